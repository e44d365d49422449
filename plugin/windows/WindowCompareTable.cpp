#include "WindowCompareTable.h"

#include <cstdlib>

#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowCompareDlg.h"
#include "acedads.h"
#include "radove60.h"
#include "razod60.h"

namespace {

void Line(double xa, double ya, double xb, double yb) {
  AcDbObjectId id;
  MakeLine(AcGePoint3d(xa, ya, 0), AcGePoint3d(xb, yb, 0), id);
}

void Text(double x, double y, const CString& text, double h, int colour) {
  AcDbObjectId id;
  MakeCenteredText(AcGePoint3d(x, y, 0), text, h, 0, &id);
  if (colour >= 0 && !id.isNull()) SetEntData(id, 62, colour);
}

}  // namespace

void ReadCompareTableData(CSuperGridCtrl& grid, CCompareTableData& out) {
  out.headers.clear();
  out.windows.clear();
  if (CHeaderCtrl* header = grid.GetHeaderCtrl()) {
    for (int i = 0; i < header->GetItemCount(); ++i) {
      char buffer[257] = "";
      HDITEM item = {};
      item.mask = HDI_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 256;
      header->GetItem(i, &item);
      out.headers.push_back(buffer);
    }
  }
  for (int r = 0; r < grid.GetRootCount(); ++r) {
    CSuperGridCtrl::CTreeItem* root = grid.GetRootItem(r);
    CCompareTableWindow w;
    w.name = grid.GetData(root)->GetItemText();
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) {
      CItemInfo* info = grid.GetData(grid.GetNextChild(root, pos));
      std::vector<CString> row{info->GetItemText()};
      for (int i = 0; i < info->GetItemCount(); ++i) row.push_back(info->GetSubItem(i));
      w.rows.push_back(row);
    }
    out.windows.push_back(w);
  }
}

std::vector<int> CompareTableWidths(const CCompareTableData& data) {
  std::vector<int> widths(data.headers.size(), 0);
  for (size_t c = 0; c < widths.size(); ++c) widths[c] = data.headers[c].GetLength();
  for (const CCompareTableWindow& w : data.windows) {
    if (!widths.empty() && w.name.GetLength() > widths[0]) widths[0] = w.name.GetLength();
    for (const std::vector<CString>& row : w.rows)
      for (size_t c = 0; c < row.size() && c < widths.size(); ++c) {
        const int len = row[c].GetLength() + (c == 0 ? 2 : 0);
        if (len > widths[c]) widths[c] = len;
      }
  }
  for (int& v : widths) v += 4;
  return widths;
}

int CompareRowHour(const std::vector<CString>& row, int columnCount) {
  if (columnCount < 2 || (int)row.size() != columnCount) return -1;
  CStringArray pieces;
  Str2StrArr(row.back(), pieces, '(');
  if (pieces.GetSize() == 0) return -1;
  CStringArray parts;
  Str2StrArr(pieces[0], parts, ':');
  if (parts.GetSize() == 0) return -1;
  return std::atoi(parts[0]);
}

void DrawCompareTable(const CCompareTableData& data, double x0, double y0, double h, double H) {
  const std::vector<int> widths = CompareTableWidths(data);
  const int columns = (int)widths.size();
  int total = 0;
  for (int v : widths) total += v;
  int storeyRows = 0;
  for (const CCompareTableWindow& w : data.windows) storeyRows += (int)w.rows.size();
  const int rows = storeyRows + 1;
  const double rh = 1.6 * h;

  CString title = "窗户比较分析表";
  if (title.GetLength() < total) {
    const int n = (total - title.GetLength()) / 2;
    title = CString(' ', n) + title + CString(' ', n);
  }
  Text(x0 + total * h * 0.5, y0 + 1.25 * H, title, H, -1);

  std::vector<double> centreX(columns);
  double left = x0;
  for (int c = 0; c < columns; ++c) {
    centreX[c] = left + widths[c] * h * 0.5 + (c == 0 ? 2 * h : 0);
    left += widths[c] * h;
  }
  auto centreY = [&](int r) { return y0 - (r * rh + 0.8 * h); };

  const double right = x0 + total * h;
  for (int i = 0; i <= rows; ++i) {
    const double y = y0 - i * rh;
    const bool full = i == 0 || i == 1 || i == rows;
    Line(full ? x0 : x0 + 4 * h, y, right, y);
    if (i < rows - 1) Line(x0 + 4 * h, y0 - (i + 1) * rh, x0 + 4 * h, y0 - (i + 2) * rh);
  }
  Line(x0, y0, x0, y0 - rows * rh);
  double x = x0;
  for (int c = 0; c < columns; ++c) {
    x += widths[c] * h;
    Line(x, y0, x, y0 - rows * rh);
  }
  for (int c = 0; c < columns; ++c) Text(centreX[c], centreY(0), data.headers[c], h, -1);

  CUIntArray colours;
  LoadHourColours(colours);
  int row = 1;
  for (const CCompareTableWindow& w : data.windows) {
    for (const std::vector<CString>& cells : w.rows) {
      const int hour = CompareRowHour(cells, columns);
      int colour = 0;
      if (hour >= 0 && hour < colours.GetSize()) colour = (int)colours[hour];
      for (int c = 0; c < columns; ++c)
        Text(centreX[c], centreY(row), c < (int)cells.size() ? cells[c] : CString(" "), h, colour);
      ++row;
    }
    const double yb = y0 - row * rh;
    Line(x0, yb, x0 + 4 * h, yb);
    Text(x0 + 2 * h, yb + w.rows.size() * 0.8 * h, w.name, h, -1);
  }
}

int WinCompareTableCommand() {
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  if (dlg == nullptr) return RTNORM;
  dlg->ShowWindow(SW_HIDE);
  const CString layer = Set0();
  MakePanelTextStyleCurrent();
  auto finish = [&](int rc) {
    dlg->ShowWindow(SW_SHOW);
    Set1(layer);
    return rc;
  };
  ads_point corner;
  if (acedGetPoint(nullptr, "\n点取表格左上角:", corner) != RTNORM) return finish(RTCAN);
  AddNewLayer("KD_RZ_WINFX");
  if (dlg->m_grid.GetRootCount() == 0) return finish(0);
  CCompareTableData data;
  ReadCompareTableData(dlg->m_grid, data);
  const double scale = GetUnitScale();
  const double h = scale * (g_pMainDlg != nullptr ? g_pMainDlg->m_dTextHeight : 0);
  const double H = scale * (g_pMainDlg != nullptr ? g_pMainDlg->m_dTitleTextHeight : 0);
  DrawCompareTable(data, corner[X], corner[Y], h, H);
  acedCommand(RTSTR, "REDRAW", RTNONE);
  return finish(RTNORM);
}
