/*
 * Copies the comparison grid into plain data and draws it as a ruled table through the shared grid
 * table routines. The command hides the comparison window, asks for a corner, reads the grid and
 * hands the data on with text heights in drawing units. Drawing converts the data to the shared
 * table form, and each storey row's colour hour comes from its last cell. Because the measuring
 * and colour rules work on the copied data, they run without a window or a drawing.
 */
#include "WindowCompareTable.h"

#include "CompareTable.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "ShowAtEnd.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowCompareDlg.h"
#include "acedads.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

CGridTable ToGridTable(const CCompareTableData& data) {
  CGridTable table;
  table.headers = data.headers;
  for (const CCompareTableWindow& w : data.windows) table.roots.push_back({w.name, w.rows});
  return table;
}

// The hour of a storey row; 24 hours or more keep colour 0 here.
int StoreyRowHour(const std::vector<CString>& row, int columns) {
  // -1 is the same answer as for a row without a result, so "24:00" and an unanalysed row share a
  // colour.
  const int hour = CompareRowHour(row, columns);
  return hour >= 24 ? -1 : hour;
}

}  // namespace

void ReadCompareTableData(CSuperGridCtrl& grid, CCompareTableData& out) {
  CGridTable table;
  ReadGridTable(grid, table);
  out.headers = table.headers;
  // The headers are assigned but the windows are appended, so a reused structure must be emptied
  // first.
  out.windows.clear();
  for (const CGridTableRoot& root : table.roots) out.windows.push_back({root.name, root.rows});
}

std::vector<int> CompareTableWidths(const CCompareTableData& data) { return GridTableWidths(ToGridTable(data)); }

int CompareRowHour(const std::vector<CString>& row, int columnCount) {
  // A row with fewer cells than columns has no result yet, such as two cells in a grid of three.
  // The test also ensures that row.back() exists and is not the storey name.
  if (columnCount < 2 || (int)row.size() != columnCount) return -1;
  return HourOfTimeText(row.back());
}

void DrawCompareTable(const CCompareTableData& data, double x0, double y0, double h, double H) {
  CGridTableLayout layout;
  layout.x0 = x0;
  layout.y0 = y0;
  layout.h = h;
  layout.H = H;
  layout.mergeCells = 4;
  layout.headerOffset = true;
  layout.title = "窗户比较分析表";
  layout.rowHour = StoreyRowHour;
  DrawGridTable(ToGridTable(data), layout);
}

int WinCompareTableCommand() {
  CWindowCompareDlg* dlg = WindowOnCurrentDrawing(g_pWindowCompareDlg);
  if (dlg == nullptr) return RTNORM;
  // The window is hidden so that the drawing can be picked in; the local object declared next
  // covers the early returns as well as the normal end.
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CWindowCompareDlg> shown(g_pWindowCompareDlg);
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();
  ads_point corner;
  if (acedGetPoint(nullptr, "\n点取表格左上角:", corner) != RTNORM) return RTCAN;
  vars.UseLayer("KD_RZ_WINFX");
  if (dlg->m_grid.GetRootCount() == 0) return 0;
  CCompareTableData data;
  ReadCompareTableData(dlg->m_grid, data);
  const double scale = GetUnitScale();
  // The panel's heights are multiplied by the unit scale to suit the drawing; without a main
  // dialog both heights are 0.
  const double h = scale * (g_pMainDlg != nullptr ? g_pMainDlg->m_dTextHeight : 0);
  const double H = scale * (g_pMainDlg != nullptr ? g_pMainDlg->m_dTitleTextHeight : 0);
  DrawCompareTable(data, corner[X], corner[Y], h, H);
  acedCommand(RTSTR, "REDRAW", RTNONE);
  return RTNORM;
}
