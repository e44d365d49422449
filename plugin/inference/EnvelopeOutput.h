// Drawing the envelope's results: vertical 3D faces of a generation's cells,
// and the ruled table of generation volumes (CTableRows keeps its rows as
// "%d|%.2f" texts, CTableDrawer draws a CTableSpec).
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "EnvelopeRecords.h"
#include "dbid.h"
#include "dbmain.h"

class CTableRows {
 public:
  virtual ~CTableRows() {}
  INT_PTR Add(const CString& row) { return m_rows.Add(row); }
  CString GetAt(INT_PTR i) const { return m_rows.GetAt(i); }
  INT_PTR GetCount() const { return m_rows.GetSize(); }
  // Every row and CR LF, the file written beside the path and renamed over
  // it; 1 when written whole, 0 (the previous file kept) otherwise.
  int WriteToFile(const CString& path) const;
  // Picks the corner and draws "包络体分析表"; 1 when drawn.
  int DrawEnvelopeTable(bool millimetre, double titleHeight, double textHeight) const;

  CStringArray m_rows;
};

struct CTableSpec {
  AcGePoint3d origin;
  CString title;
  double titleHeight = 0;
  int rowCount = 0;
  double rowHeight = 0;
  int columnCount = 0;
  CArray<double, double> columnWidths;
  CStringArray texts;
  int alignment = 0;  // 2 centred, 3 right, else left
  double textHeight = 0;
};

class CTableDrawer {
 public:
  virtual ~CTableDrawer() {}
  static Acad::ErrorStatus AddToModelSpace(AcDbEntity* ent, AcDbObjectId& id);
  static Acad::ErrorStatus AddLine(const AcGePoint3d& from, const AcGePoint3d& to);
  static Acad::ErrorStatus AddText(const CString& text, const AcGePoint3d& position, double height);
  static bool PickPoint(const char* prompt, AcGePoint3d& pt);
  static void DrawTable(const CTableSpec& spec);
  // 1.4 h per double-byte character, 0.75 h per other byte.
  static double EstimateTextWidth(const CString& text, double height);
};

// One 3D face of the first four points; colours outside 1 .. 255 become 7.
bool MakeFace3D(const AcGePoint3dArray& pts, int colour, AcDbObjectId& id);
// The walls of the cells as grouped faces on KD_RZ_BLT; answers the faces made.
int DrawCellWalls(const CPlotCellArray& cells);
// Rows of the working file's generations; false (message shown) when one
// cannot be read or the file cannot.
bool GenerationTableRows(const CString& path, double unitScale, CTableRows& rows);
