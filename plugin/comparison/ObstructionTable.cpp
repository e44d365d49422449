/*
 * Lays out a three-column result in two forms: ruled lines and texts in the drawing, and one
 * string for a text file. For the drawing, the column widths are measured first because the x
 * positions are summed from them, then the rows step down from the corner. For the file, the whole
 * text is built in memory before it is written, and the final commit decides the result.
 */
#include "ObstructionTable.h"

#include <algorithm>

#include "FileBeside.h"
#include "razod60.h"

namespace {

const int kMinimumChars[3] = {12, 14, 12};
const int kPaddedBytes[3] = {12, 14, 0};
const char* const kTitle = "遮挡分析表";

void Text(double x, double y, const CString& text, double height, const char* justify) {
  AcDbObjectId id;
  MakeText(AcGePoint3d(x, y, 0), text, height, 0.0, id, justify);
}

void Line(double x0, double y0, double x1, double y1) {
  AcDbObjectId id;
  MakeLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0), id);
}

}  // namespace

int TableColumnChars(const CObstructionTable& table, int column) {
  int n = kMinimumChars[column];
  // A 19-byte cell in column 0 raises its count from 12 to 19; shorter cells leave the minimum
  // standing.
  for (INT_PTR i = 0; i < table.m_cells[column].GetSize(); ++i)
    n = std::max(n, table.m_cells[column][i].GetLength());
  return n;
}

double TableColumnWidth(int chars, double textHeight) {
  AcDbObjectId id;
  // Without a text to measure, the column is only the margin wide.
  if (!MakeText(AcGePoint3d(0, 0, 0), CString('0', chars), textHeight, 0.0, id)) return textHeight;
  const double width = GetTextWid(id);
  AcDbObjectIdArray ids;
  ids.append(id);
  EraseSs(ids);
  return width + textHeight;
}

void DrawObstructionTable(const CObstructionTable& table, const AcGePoint3d& corner, double u) {
  // Column 0 alone sets the row count, so the other two columns must hold at least as many cells.
  const int rows = table.GetRowCount();
  if (rows == 0) return;
  const double th = 4 * u, rh = 6 * u;
  double w[3];
  for (int c = 0; c < 3; ++c) w[c] = TableColumnWidth(TableColumnChars(table, c), th);
  const double x0 = corner.x, y0 = corner.y;
  const double x1 = x0 + w[0], x2 = x1 + w[1], x3 = x2 + w[2];
  Line(x0, y0, x3, y0);
  // The title stands above the corner: with u = 1 and y0 = 200 its middle is at 205.
  Text((x0 + x3) / 2, y0 + 2 * u + rh / 2, kTitle, th, "mc");
  double y = y0 - rh;
  Line(x0, y, x3, y);
  Text(x0 + w[0] / 2, y + rh / 2, table.m_titles[0], th, "mc");
  Text(x1 + w[1] / 2, y + rh / 2, table.m_titles[1], th, "mc");
  Text(x2 + w[2] / 2, y + rh / 2, table.m_titles[2], th, "mc");
  for (int r = 0; r < rows; ++r) {
    y -= rh;
    Line(x0, y, x3, y);
    Text(x0 + w[0] / 2, y + rh / 2, table.m_cells[0][r], th, "mc");
    Text(x1 + w[1] / 2, y + rh / 2, table.m_cells[1][r], th, "mc");
    // Left on the baseline: the text stands from y + rh/2 - th/2 to
    // y + rh/2 + th/2, centred like the middle-centred cells.
    Text(x2 + 2 * u, y + rh / 2 - th / 2, table.m_cells[2][r], th, "");
  }
  // Must follow the row loop, which leaves y on the bottom line: from 200 with u = 1, two rows end
  // at 182.
  for (double x : {x0, x1, x2, x3}) Line(x, y0, x, y);
}

CString ObstructionExportText(const CObstructionTable& table) {
  CString out = CString(' ', 16) + kTitle + "\n";
  for (int c = 0; c < 3; ++c) out += table.m_titles[c] + "     ";
  out += "\n";
  for (int r = 0; r < table.GetRowCount(); ++r) {
    for (int c = 0; c < 3; ++c) {
      const CString& cell = table.m_cells[c][r];
      out += cell;
      // "A-1" in column 0 gets 9 blanks; the test keeps the blank count from going negative for
      // longer cells.
      if (cell.GetLength() < kPaddedBytes[c]) out += CString(' ', kPaddedBytes[c] - cell.GetLength());
      out += "     ";
    }
    out += "\n";
  }
  return out;
}

bool WriteObstructionExport(const CString& path, const CObstructionTable& table) {
  // output: read by other programs
  CFileBeside out(path);
  if (!out.Open(CFile::typeText)) return false;
  out.WriteString(ObstructionExportText(table));
  return out.Commit() != FALSE;
}
