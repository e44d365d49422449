/*
 * Draws the lit-time results of the open analysis window as a table in the drawing. The two entry
 * points look for the window and hand over to one shared routine, which asks for a corner or a
 * selection of groups, counts the entities, sizes the columns and then draws header, rows, frame
 * and hour lines. Two lines of seven points kept in the dialog act as a cursor: the bottom line is
 * lowered from the top, a row is drawn between them, and the top then moves down to the bottom.
 * Widths must be set before the points are laid out, and the points before a cell centre is asked
 * for.
 */
#include "WindowTable.h"

#include "Refusal.h"

#include <cstdlib>
#include <set>

#include "DrawingRoutines.h"
#include "GeomHelpers.h"
#include "IdIndex.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "ShowAtEnd.h"
#include "TamberNames.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "WindowAnalysisDlg.h"
#include "WindowAnalysisRun.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbapserv.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"

const char* const KD_RZ_WINFX = "KD_RZ_WINFX";

namespace {

const double kPi = 3.14159265358979323846;

// An interval is written as "10:00 - 11:00", so the dashes count the intervals: "2:30(09:30 -
// 10:00 11:00 - 12:00 13:00 - 14:00)" gives 3.
int CountDashes(const CString& text) {
  int n = 0;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == '-') ++n;
  return n;
}

CWinResultRow* RowOf(CWinResultGrid& grid, CTreeItem* item) {
  CItemInfo* info = grid.GetData(item);
  return info != nullptr ? (CWinResultRow*)info->GetItemData() : nullptr;
}

// Every storey row of the grid, in grid order.
template <class F>
void ForEachStoreyRow(CWinResultGrid& grid, F f) {
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    CTreeItem* root = grid.GetRootItem(i);
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) f(grid.GetData(grid.GetNextChild(root, pos)));
  }
}

void Line(const AcGePoint3d& a, const AcGePoint3d& b, int colour = 256) {
  AcDbObjectId id;
  MakeLine(a, b, id, colour);
}

// The group rows listed in selection mode: false when the command ends.
bool SelectListedGroups(CWindowAnalysisDlg& dlg, AcDbObjectIdArray& listed) {
  // Limits the pick to block references on the group layer that carry KD_TAMBERWIN extended data.
  // The list has to live until userSelect has used it and is freed right after the pick.
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, (const char*)KD_RZ_WINGRP, -3, 1001,
                                 (const char*)KD_TAMBERWIN, 0);
  ArxDbgSelSet set;
  AcDbObjectIdArray picked;
  if (set.userSelect("\n选择要绘制表格的窗户:", "", filter) == ArxDbgSelSet::kSelected)
    set.asArray(picked);
  acutRelRb(filter);
  const CIdIndex pickedIds(picked);
  // insert().second is false for an id already taken, so a block that two grid rows point to is
  // listed once and the counts in the note stay right.
  std::set<AcDbObjectId> inList(listed.begin(), listed.end());
  CWinResultGrid& grid = dlg.m_grid;
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    CWinResultRow* row = RowOf(grid, grid.GetRootItem(i));
    if (row == nullptr || row->m_nWindow < 0 || row->m_nWindow >= dlg.m_windows.GetSize()) continue;
    const AcDbObjectId id = dlg.m_windows[row->m_nWindow].m_idBlock;
    if (pickedIds.Contains(id) && inList.insert(id).second) listed.append(id);
  }
  if (listed.isEmpty()) {
    TellRefusal("选择的所有窗户不在列表中，无法绘制表格!");
    return false;
  }
  if (listed.length() < picked.length())
    TellNote("\n共选择%d个窗户，%d个不在列表中!", picked.length(),
               picked.length() - listed.length());
  return true;
}

// Both layouts; centre is the centre-point layout.
int DrawTable(CWindowAnalysisDlg& dlg, bool centre) {
  // However the command ends, the window comes back and the drawing's
  // settings are restored.
  ShowAnalysisWindowAtEnd shown;
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();
  auto finish = [&]() { return RTNORM; };

  ads_point pick;
  // The keyword S makes acedGetPoint return RTKWORD instead of a point, and Enter alone ends the
  // command through the RTNORM test below. The setting holds for one prompt, so the second point
  // prompt takes no keyword.
  acedInitGet(0, "S");
  int rc = acedGetPoint(NULL, "\n 回车退出 / 选择窗户S / 指定表格左上角位置：", pick);
  bool selecting = false;
  AcDbObjectIdArray listed;
  if (rc == RTKWORD) {
    char kw[64] = "";
    acedGetInput(kw);
    if (CString(kw).CompareNoCase("S") != 0) return finish();
    selecting = true;
    if (!SelectListedGroups(dlg, listed)) return finish();
    const char* prompt = centre ? "\n点取窗户日照表左上角:" : "\n请点取窗户日照表左上角:";
    if (acedGetPoint(NULL, prompt, pick) != RTNORM) return finish();
  } else if (rc != RTNORM) {
    return finish();
  }
  const CIdIndex listedIds(listed);
  const AcGePoint3d P(pick[0], pick[1], pick[2]);

  // The table counted before anything is drawn.
  {
    const int fullItem = centre ? 3 : 5;
    int rows = 0;
    double entities = 0;
    CWinResultGrid& grid = dlg.m_grid;
    for (int i = 0; i < grid.GetRootCount(); ++i) {
      CTreeItem* root = grid.GetRootItem(i);
      CWinResultRow* groupRow = RowOf(grid, root);
      // The skips here and in the drawing loop must stay alike, or the count would not match the
      // table that is drawn.
      if (groupRow == nullptr || groupRow->m_nWindow < 0 || groupRow->m_nWindow >= dlg.m_windows.GetSize())
        continue;
      if (selecting && !listedIds.Contains(dlg.m_windows[groupRow->m_nWindow].m_idBlock)) continue;
      POSITION pos = grid.GetHeadPosition(root);
      while (pos != nullptr) {
        CItemInfo* info = grid.GetData(grid.GetNextChild(root, pos));
        ++rows;
        entities += WindowTableRowEntities(info->GetSubItem(fullItem), centre);
      }
    }
    if (!WindowTableFits(entities)) {
      const CString text = WindowTableRefusal(rows, entities);
      TellRefusal(text, {});
      return finish();
    }
  }

  Ctamberdlg* panel = g_pMainDlg;
  const double k = dlg.m_dUnitScale;
  const double U = k * (panel != nullptr ? panel->m_dTextHeight : 0.0);
  const double T = k * (panel != nullptr ? panel->m_dTitleTextHeight : 0.0);

  // Column widths.
  double* w = dlg.m_dTableColWidth;
  w[0] = 6 * U;
  w[1] = 8 * U;
  if (centre) {
    CountTableIntervalsCentre(dlg);
    // The count is already one more than the dashes, so two intervals make it 3 and the column (3
    // + 1) * 8 U = 32 U wide.
    w[2] = (dlg.m_nMaxLeftIntervals + 1) * 8 * U;
    // Zero widths fold the two unused columns away, so the seven points, x0 and W need no case of
    // their own for this layout.
    w[3] = w[4] = 0;
  } else {
    if (dlg.m_bShowSpans)
      CountTableIntervals(dlg);
    else
      dlg.m_nMaxLeftIntervals = dlg.m_nMaxRightIntervals = dlg.m_nMaxFullIntervals = 1;
    w[2] = (dlg.m_nMaxLeftIntervals + 1) * 8 * U;
    w[3] = (dlg.m_nMaxRightIntervals + 1) * 8 * U;
    w[4] = (dlg.m_nMaxFullIntervals + 1) * 8 * U;
  }
  dlg.m_dTableRowHeight = 1.6 * U;
  dlg.m_dTableTextHeight = U;
  const double headerHeight = 12 * U / 7;

  // Hour scale.
  const bool solar = dlg.m_bSolarTime != 0;
  const int s = solar ? dlg.m_params.m_nStartMinSolar : dlg.m_params.m_nStartMinBj;
  const int e = solar ? dlg.m_params.m_nEndMinSolar : dlg.m_params.m_nEndMinBj;
  const CWindowHourScale scale = WindowTableHourScale(s, e);
  const int H0 = scale.m_nFirstHour, b = scale.m_nHours;
  // An hour takes 1.2 U, with 0.4 U free at both ends: 8 hours give 9.6 + 0.8 = 10.4 U.
  w[5] = 1.2 * b * U + 0.8 * U;
  // W leaves out the sill column, so the right edge of the table lies at P.x + W + w[1]. The
  // centre title adds w[1] back; the other title and the unit note go by W alone.
  const double W = w[0] + w[2] + w[3] + w[4] + w[5];
  dlg.m_dTableRefWidth = W;
  const double x0 = P.x + w[0] + w[1] + w[2] + w[3] + w[4] + 0.4 * U;

  vars.UseLayer(KD_RZ_WINFX);

  // Title and unit note.
  CString title = centre ? "窗户日照分析表" : "窗 户 日 照 分 析 表";
  title += dlg.m_nCumulative == 1 ? (centre ? "(累计" : " (累计") : (centre ? "(连续" : " (连续");
  title += solar ? "、太阳时" : "、北京时";
  title += centre ? "、中心点)" : "、左右端)";
  if (centre)
    MakeCenteredText(AcGePoint3d(P.x + (W + w[1]) / 2, P.y + 2.5 * T, P.z), title, T, 0.0, nullptr);
  else
    MakeCenteredText(AcGePoint3d(P.x + W / 2, P.y + 1.25 * T, P.z), title, T, 0.0, nullptr);
  MakeCenteredText(AcGePoint3d(P.x + W + 0.1 * w[5], P.y + 1.25 * T, P.z),
                   centre ? "(单位:小时)" : "(单位: 小时)", U, 0.0, nullptr);

  // Header.
  AcGePoint3d* top = dlg.m_ptTableTop;
  AcGePoint3d* bottom = dlg.m_ptTableBottom;
  top[0] = P;
  LayOutTableTop(dlg);
  Line(top[0], top[6]);
  LowerTableLine(dlg, headerHeight);
  Line(bottom[0], bottom[6]);
  const char* heads[5] = {"编号", "窗台高", "左端日照时间", "右端日照时间", "满窗日照时间"};
  if (centre) heads[2] = "满窗日照时间";
  for (int c = 0; c < (centre ? 3 : 5); ++c) {
    AcGePoint3d at;
    GetTableCellCentre(dlg, c, at);
    MakeCenteredText(at, heads[c], U, 0.0, nullptr);
  }

  // Hour scale in the header of column 5.
  const double yb = bottom[0].y + 0.4 * U;
  for (int j = 0; j <= 2 * b; ++j) {
    const AcGePoint3d foot(x0 + 0.6 * U * j, yb, P.z);
    AcDbObjectId id;
    MakeLine(foot, Polar(foot, kPi / 2, j % 2 == 0 ? 0.72 * U : 0.4 * U), id, 2);
  }
  // Labels go to every second hour mark, starting one hour in: from 9 over 8 hours these are
  // 10:00, 12:00, 14:00 and 16:00. A scale of 0 hours gets none.
  for (int i = 0; 2 * i + 1 <= b - 1; ++i) {
    CString label;
    label.Format("%d", H0 + 1 + 2 * i);
    label += ":00";
    MakeCenteredText(AcGePoint3d(x0 + 1.2 * U + 2.4 * U * i, yb + 1.08 * U, P.z), label, 0.32 * U,
                     0.0, nullptr);
  }
  {
    AcDbObjectId id;
    MakeLine(AcGePoint3d(x0, yb, P.z), AcGePoint3d(x0 + 1.2 * b * U, yb, P.z), id, 2);
  }

  // Rows.
  CUIntArray colours;
  LoadHourColours(colours);
  CopyTableLine(dlg, true);
  const int fullItem = centre ? 3 : 5;
  CWinResultGrid& grid = dlg.m_grid;
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    CTreeItem* root = grid.GetRootItem(i);
    CWinResultRow* groupRow = RowOf(grid, root);
    if (groupRow == nullptr || groupRow->m_nWindow < 0 ||
        groupRow->m_nWindow >= dlg.m_windows.GetSize())
      continue;
    const CWindowGroup group = dlg.m_windows[groupRow->m_nWindow];
    if (selecting && !listedIds.Contains(group.m_idBlock)) continue;
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) {
      CItemInfo* info = grid.GetData(grid.GetNextChild(root, pos));
      const CWinResultRow* row = (const CWinResultRow*)info->GetItemData();
      const int storey = row != nullptr ? row->m_nStorey : 0;
      const double sill = group.GetSillLevel(storey);
      // Cell centres and the height of the bars are read from both lines, so the new bottom line
      // has to be in place before them.
      LowerTableLine(dlg, dlg.m_dTableRowHeight);
      Line(bottom[0], bottom[6]);
      const CString full = info->GetSubItem(fullItem);
      const int c = LitTextColour(full, colours);

      CString texts[5];
      texts[0] = info->GetItemText();
      texts[1].Format("%.3f", sill);
      if (centre) {
        texts[2] = full;
      } else {
        texts[2] = info->GetSubItem(3);
        texts[3] = info->GetSubItem(4);
        texts[4] = full;
      }
      for (int col = 0; col < (centre ? 3 : 5); ++col) {
        AcGePoint3d at;
        GetTableCellCentre(dlg, col, at);
        MakeCenteredTextOnLayer(at, texts[col], U, 0.0, c, nullptr);
      }

      CUIntArray minutes;
      ParseIntervalText(full, minutes);
      const double ym = (top[0].y + bottom[0].y) / 2;
      // Minutes come in start and end pairs; an odd one left over is passed by. A minute is 0.02
      // U, so on a scale from 9:00 a start of 9:30 (570) lies (570 - 540) * 0.02 = 0.6 U right of
      // x0.
      for (INT_PTR j = 0; 2 * j + 1 < minutes.GetSize(); ++j) {
        AcGePoint3dArray pts;
        // The cast to int keeps a time before the first hour negative; in unsigned arithmetic the
        // difference would wrap to a huge x.
        pts.append(AcGePoint3d(x0 + ((int)minutes[2 * j] - 60 * H0) * 0.02 * U, ym, P.z));
        pts.append(AcGePoint3d(x0 + ((int)minutes[2 * j + 1] - 60 * H0) * 0.02 * U, ym, P.z));
        AcDbObjectId bar;
        if (CreatePline(pts, bar, 0, 1.2 * U)) SetEntData(bar, 62, 1);
      }
      // LowerTableLine measures from the top line, so without this step the rows would be drawn
      // over one another.
      CopyTableLine(dlg, true);
    }
  }

  // Frame.
  CopyTableLine(dlg, false);
  // The top line went down with the rows, so it is laid out from P again while the bottom stays
  // under the last row; the verticals then span the whole table. In the centre layout three of the
  // seven coincide.
  top[0] = P;
  LayOutTableTop(dlg);
  for (int j = 0; j <= 6; ++j) Line(top[j], bottom[j]);

  // Dotted hour lines; a drawing without "dot" gets it from the host's
  // standard line types first.
  LoadLinetype("dot");
  const double lastBottom = bottom[0].y;
  for (int j = 0; j <= b; ++j) {
    const double x = x0 + 1.2 * U * j;
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(x, P.y - headerHeight, P.z));
    pts.append(AcGePoint3d(x, lastBottom, P.z));
    AcDbObjectId id;
    ads_name ename;
    if (!CreatePline(pts, id, 0, 0.0) || acdbGetAdsName(ename, id) != Acad::eOk) continue;
    // The leading dot calls the built-in CHPROP even where the name is redefined. The first empty
    // string closes the selection, the last one the property prompt, and RTNONE ends the argument
    // list.
    acedCommand(RTSTR, ".chprop", RTENAME, ename, RTSTR, "", RTSTR, "LT", RTSTR, "dot", RTSTR, "s",
                RTREAL, 0.05 * k, RTSTR, "c", RTSHORT, 251, RTSTR, "", RTNONE);
  }
  return finish();
}

}  // namespace

// A nonzero window rule in the dialog leads to the centre layout from here too. With no window on
// the current drawing nothing is asked or drawn.
int DrawWindowTable() {
  CWindowAnalysisDlg* dlg = WindowOnCurrentDrawing(g_pWindowAnalysisDlg);
  if (dlg == nullptr) return RTNORM;
  if (dlg->m_params.m_nWindowRule != 0) return DrawWindowTableCentre();
  return DrawTable(*dlg, false);
}

int DrawWindowTableCentre() {
  CWindowAnalysisDlg* dlg = WindowOnCurrentDrawing(g_pWindowAnalysisDlg);
  if (dlg == nullptr) return RTNORM;
  return DrawTable(*dlg, true);
}

void LayOutTableTop(CWindowAnalysisDlg& dlg) {
  double x = dlg.m_ptTableTop[0].x;
  for (int j = 1; j <= 6; ++j) {
    x += dlg.m_dTableColWidth[j - 1];
    dlg.m_ptTableTop[j] = AcGePoint3d(x, dlg.m_ptTableTop[0].y, dlg.m_ptTableTop[0].z);
  }
}

// Works from the top line, so a repeated call gives the same bottom line; moving on by a row takes
// CopyTableLine.
void LowerTableLine(CWindowAnalysisDlg& dlg, double rowHeight) {
  for (int j = 0; j <= 6; ++j) {
    dlg.m_ptTableBottom[j] = dlg.m_ptTableTop[j];
    dlg.m_ptTableBottom[j].y -= rowHeight;
  }
}

void CopyTableLine(CWindowAnalysisDlg& dlg, bool down) {
  for (int j = 0; j <= 6; ++j) {
    if (down)
      dlg.m_ptTableTop[j] = dlg.m_ptTableBottom[j];
    else
      dlg.m_ptTableBottom[j] = dlg.m_ptTableTop[j];
  }
}

void GetTableCellCentre(const CWindowAnalysisDlg& dlg, int column, AcGePoint3d& out) {
  out = AcGePoint3d::kOrigin;
  if (column < 0 || column > 4) return;
  const AcGePoint3d* t = dlg.m_ptTableTop;
  const AcGePoint3d* b = dlg.m_ptTableBottom;
  AcGePoint3d at;
  // The diagonals join top right to bottom left and bottom right to top left. When no crossing is
  // found, out stays at the origin.
  if (IntersectLines(t[column + 1], b[column], b[column + 1], t[column], &at, true)) out = at;
}

// Storey rows of groups that a selection leaves out are counted as well, so the widths depend on
// the whole grid. Empty texts give 1.
void CountTableIntervals(CWindowAnalysisDlg& dlg) {
  int n[3] = {0, 0, 0};
  ForEachStoreyRow(dlg.m_grid, [&](CItemInfo* info) {
    for (int i = 0; i < 3; ++i) {
      const int d = CountDashes(info->GetSubItem(3 + i));
      if (d > n[i]) n[i] = d;
    }
  });
  dlg.m_nMaxLeftIntervals = n[0] + 1;
  dlg.m_nMaxRightIntervals = n[1] + 1;
  dlg.m_nMaxFullIntervals = n[2] + 1;
}

void CountTableIntervalsCentre(CWindowAnalysisDlg& dlg) {
  int n = 0;
  ForEachStoreyRow(dlg.m_grid, [&](CItemInfo* info) {
    const int d = CountDashes(info->GetSubItem(3));
    if (d > n) n = d;
  });
  dlg.m_nMaxLeftIntervals = n + 1;
}

CWindowHourScale WindowTableHourScale(int startMinute, int endMinute) {
  CWindowHourScale out;
  out.m_nFirstHour = startMinute / 60;
  // For 9:30 to 15:10 (570, 910) the hours give 15 - 9 = 6, the broken last hour makes 7 and the
  // even rule 8, so the scale runs from 9 to 17. Equal times on a full hour give 0.
  int b = endMinute / 60 - startMinute / 60;
  if (endMinute % 60 != 0) ++b;
  if (b % 2 != 0) ++b;
  out.m_nHours = b;
  return out;
}

int LitTextColour(const CString& fullText, const CUIntArray& hourColours) {
  // The part before the bracket decides: "2:05(10:00 - 12:05)" becomes 2 * 60 + 5 = 125 minutes
  // and so index 2, as does a plain "125".
  const int at = fullText.Find('(');
  const CString part = at < 0 ? fullText : fullText.Left(at);
  // The test for an empty colour table also keeps the clamp below from ending at index -1.
  if (part.IsEmpty() || hourColours.GetSize() == 0) return 0;
  const int colon = part.Find(':');
  const int minutes = colon < 0 ? std::atoi(part)
                                : std::atoi(part.Left(colon)) * 60 + std::atoi(part.Mid(colon + 1));
  INT_PTR hour = minutes / 60;
  if (hour < 0) hour = 0;
  if (hour >= hourColours.GetSize()) hour = hourColours.GetSize() - 1;
  return (int)hourColours[hour];
}
