// The obstruction result as it leaves the window: a ruled table drawn into the
// drawing and a padded text file. Both take the list as displayed (three
// column titles and the cell texts, row by row). Widths count GBK bytes.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "gepnt3d.h"

class CObstructionTable {
 public:
  CString m_titles[3];
  CStringArray m_cells[3];  // one array per column, equally long
  int GetRowCount() const { return (int)m_cells[0].GetSize(); }
};

// Characters n of a column: the largest of the minimum and every cell's byte
// length (minimums 12, 14 and 12).
int TableColumnChars(const CObstructionTable& table, int column);
// Width of a column of n characters at text height th: the width of a
// temporary TEXT of n "0" (erased again) plus th.
double TableColumnWidth(int chars, double textHeight);

// Draws the table with its upper left corner at the point, unit scale u
// (text height 4u, row height 6u) on the current layer; nothing for an empty
// table.
void DrawObstructionTable(const CObstructionTable& table, const AcGePoint3d& corner, double unitScale);

// The export's content, line breaks as "\n": the title line, the titles each
// followed by five blanks, then the rows (cells padded to 12, 14 and 0 bytes,
// then five blanks).
CString ObstructionExportText(const CObstructionTable& table);
// Writes it in text mode (CR LF) beside the path and moves it there when
// written whole; false, the previous file kept, otherwise.
bool WriteObstructionExport(const CString& path, const CObstructionTable& table);
