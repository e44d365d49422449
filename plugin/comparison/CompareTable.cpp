/*
 * Draws the rows of a comparison window's tree grid as a ruled table of lines and centred texts.
 * DrawCompareTable serves both commands: it hides the window, asks for the upper-left corner,
 * copies the grid into a CGridTable and turns the main panel's text heights into a layout.
 * DrawGridTable works from those two values alone and needs no grid. GridTableWidths gives the
 * column widths in characters, and the layout's rowHour function picks the hour that HourColour
 * turns into a row's colour.
 */
#include "CompareTable.h"

#include <cstdlib>

#include "CompareDialogs.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "ShowAtEnd.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

void Line(double xa, double ya, double xb, double yb) {
  AcDbObjectId id;
  MakeLine(AcGePoint3d(xa, ya, 0), AcGePoint3d(xb, yb, 0), id);
}

// colour -1: the current colour.
void Text(double x, double y, const CString& text, double h, int colour) {
  AcDbObjectId id;
  MakeCenteredText(AcGePoint3d(x, y, 0), text, h, 0, &id);
  if (colour >= 0 && !id.isNull()) SetEntData(id, 62, colour);
}

}  // namespace

// Reads only the direct children of each root; deeper levels are left out. A row is as long as its
// item's own sub-item count makes it, which may differ from the number of headers, so later code
// checks the length.
void ReadGridTable(CSuperGridCtrl& grid, CGridTable& out) {
  out.headers.clear();
  out.roots.clear();
  if (CHeaderCtrl* header = grid.GetHeaderCtrl()) {
    for (int i = 0; i < header->GetItemCount(); ++i) {
      char buffer[256] = "";
      HDITEM item = {};
      item.mask = HDI_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 255;
      header->GetItem(i, &item);
      out.headers.push_back(buffer);
    }
  }
  for (int r = 0; r < grid.GetRootCount(); ++r) {
    CSuperGridCtrl::CTreeItem* root = grid.GetRootItem(r);
    CGridTableRoot entry;
    entry.name = grid.GetData(root)->GetItemText();
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) {
      CItemInfo* info = grid.GetData(grid.GetNextChild(root, pos));
      std::vector<CString> row{info->GetItemText()};
      for (int i = 0; i < info->GetItemCount(); ++i) row.push_back(info->GetSubItem(i));
      entry.rows.push_back(row);
    }
    out.roots.push_back(entry);
  }
}

// A child text of 9 bytes, if the longest, makes column 0 9 + 2 + 4 = 15 wide, but any other
// column 9 + 4 = 13. Cells beyond the last header are ignored.
std::vector<int> GridTableWidths(const CGridTable& data) {
  std::vector<int> widths(data.headers.size(), 0);
  for (size_t c = 0; c < widths.size(); ++c) widths[c] = data.headers[c].GetLength();
  auto atLeast = [&](size_t c, int length) {
    if (c < widths.size() && length > widths[c]) widths[c] = length;
  };
  for (const CGridTableRoot& root : data.roots) {
    atLeast(0, root.name.GetLength());
    for (const std::vector<CString>& row : root.rows)
      for (size_t c = 0; c < row.size(); ++c) atLeast(c, row[c].GetLength() + (c == 0 ? 2 : 0));
  }
  for (int& v : widths) v += 4;
  return widths;
}

// The bracket is cut first, so a colon inside it cannot count: "2:35(155)" becomes "2:35", then 2.
// Text without a leading number gives 0 through atoi.
int HourOfTimeText(const CString& text) {
  CString value = text;
  const int bracket = value.Find('(');
  if (bracket >= 0) value = value.Left(bracket);
  const int colon = value.Find(':');
  if (colon >= 0) value = value.Left(colon);
  return atoi(value);
}

int HourColour(const CUIntArray& colours, int hour) {
  if (hour < 0 || colours.GetSize() == 0) return 0;
  // With 25 colours, hour 30 takes the entry at index 24.
  if (hour >= colours.GetSize()) hour = (int)colours.GetSize() - 1;
  return (int)colours[hour];
}

int CompareTableRowHour(const std::vector<CString>& row, int columns) {
  if ((int)row.size() != columns) return -1;  // item text + C - 1 sub-items
  if (columns == 4) return HourOfTimeText(row[2]);
  if (columns == 2) return HourOfTimeText(row[1]);
  return -1;
}

void DrawGridTable(const CGridTable& data, const CGridTableLayout& L) {
  const std::vector<int> widths = GridTableWidths(data);
  const int columns = (int)widths.size();
  int total = 0;
  for (int v : widths) total += v;
  int n = 0;
  for (const CGridTableRoot& root : data.roots) n += (int)root.rows.size();
  const double h = L.h, x0 = L.x0, y0 = L.y0;
  const double merge = L.mergeCells * h, right = x0 + total * h;
  // Row 0 is the header and rows 1 to n are the children, so rowTop(n + 1) is the bottom edge of
  // the table.
  auto rowTop = [&](int i) { return y0 - i * 1.6 * h; };

  CString title = L.title;
  if (title.GetLength() < total) {
    const CString pad(' ', (total - title.GetLength()) / 2);
    title = pad + title + pad;
  }
  Text(x0 + total * h / 2, y0 + 1.25 * L.H, title, L.H, -1);

  for (int i = 0; i <= n + 1; ++i) {
    // Inner rules start right of the merged cell so that they do not cut through a root's text;
    // the rule closing each root's block is added in the last loop.
    const bool full = i == 0 || i == 1 || i == n + 1;
    Line(full ? x0 : x0 + merge, rowTop(i), right, rowTop(i));
    if (i >= 1 && i <= n) Line(x0 + merge, rowTop(i), x0 + merge, rowTop(i + 1));
  }
  Line(x0, y0, x0, rowTop(n + 1));
  std::vector<double> centre(columns);
  double left = 0;
  for (int c = 0; c < columns; ++c) {
    centre[c] = x0 + (left + widths[c] / 2.0) * h;
    left += widths[c];
    Line(x0 + left * h, y0, x0 + left * h, rowTop(n + 1));
  }
  // Half the merged width is both the centre of the merged cell and the shift that centres child
  // text in the rest of column 0.
  const double childShift = merge / 2;
  auto centreY = [&](int row) { return rowTop(row) - 0.8 * h; };
  for (int c = 0; c < columns; ++c)
    Text(centre[c] + (c == 0 && L.headerOffset ? childShift : 0), centreY(0), data.headers[c], h, -1);

  CUIntArray colours;
  LoadHourColours(colours);
  int k = 0;
  for (const CGridTableRoot& root : data.roots) {
    for (const std::vector<CString>& row : root.rows) {
      const int hour = L.rowHour != nullptr ? L.rowHour(row, columns) : -1;
      const int colour = HourColour(colours, hour);
      const int r = k + 1;
      for (int c = 0; c < columns; ++c)
        Text(centre[c] + (c == 0 ? childShift : 0), centreY(r), c < (int)row.size() ? row[c] : CString(" "), h,
             colour);
      ++k;
    }
    // k already counts this root's rows, so y is the lower edge of its block. Three rows are 4.8 h
    // high and the name goes 2.4 h up, in the middle.
    const double y = rowTop(k + 1);
    Line(x0, y, x0 + merge, y);
    Text(x0 + childShift, y + root.rows.size() * 0.8 * h, root.name, h, -1);
  }
}

namespace {

template <class Dlg>
void DrawCompareTable(Dlg*& window, const char* layer, const char* title) {
  CCompareDlgBase* dlg = WindowOnCurrentDrawing(window);
  if (dlg == nullptr) return;
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<Dlg> shown(window);
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();
  ads_point corner;
  // A cancelled pick returns before the layer is switched or anything is drawn.
  if (acedGetPoint(nullptr, "\n点取表格左上角:", corner) != RTNORM) return;
  vars.UseLayer(layer);
  if (dlg->m_grid.GetRootCount() == 0) return;
  CGridTable data;
  ReadGridTable(dlg->m_grid, data);
  const double scale = GetUnitScale();
  CGridTableLayout layout;
  layout.x0 = corner[X];
  layout.y0 = corner[Y];
  layout.h = scale * (g_pMainDlg != nullptr ? g_pMainDlg->m_dTextHeight : 0);
  layout.H = scale * (g_pMainDlg != nullptr ? g_pMainDlg->m_dTitleTextHeight : 0);
  layout.title = title;
  DrawGridTable(data, layout);
  acedCommand(RTSTR, "REDRAW", RTNONE);
}

}  // namespace

void DrawLineCompareTable() { DrawCompareTable(g_pLineCompareDlg, "KD_RZ_DIMLINECMP", "多层沿线比较分析表"); }

void DrawPointCompareTable() { DrawCompareTable(g_pPointCompareDlg, "KD_RZ_DCDDCMP", "多层单点比较分析表"); }
