/*
 * Draws the storeys listed in the window analysis grid as a schematic elevation, working in metre
 * layout throughout. The pick fixes the origin of the first column, a caption goes below it, and
 * the grid is then walked root by root to the right and storey by storey upwards. Texts and
 * rectangles take their colour from the storey's full-window cell. Every entity made is collected
 * by id, so that a millimetre drawing can be scaled in one step at the end.
 */
#include "WindowElevation.h"

#include <cmath>

#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "SettingsFiles.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowAnalysisDlg.h"
#include "WindowTable.h"
#include "acedads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"
#include "vuruve60.h"
#include "Failure.h"

namespace {

CString Metres(double v) {
  CString s;
  s.Format("%.3f", v);
  return StrTrim0(s);
}

}  // namespace

CWindowElevationSizes WindowElevationSizes(double h) {
  // Truncation keeps the layout on whole units: at h = 3 the gap is 4.8 cut to 4 and the rectangle
  // 21.6 cut to 21. The half height is truncated by itself, so it need not be exactly half the
  // rectangle.
  CWindowElevationSizes s;
  s.m_dColumnPitch = std::trunc(20 * h);
  s.m_dGap = std::trunc(1.6 * h);
  s.m_dRectHeight = std::trunc(7.2 * h);
  s.m_dHalfRect = std::trunc(3.6 * h);
  return s;
}

void DrawWindowElevation() {
  CWindowAnalysisDlg* dlg = WindowOnCurrentDrawing(g_pWindowAnalysisDlg);
  if (dlg == nullptr) return;
  dlg->ShowWindow(SW_HIDE);
  ShowAnalysisWindowAtEnd shown;
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();

  const bool showSpans = dlg->m_bShowSpans != 0;
  vars.UseLayer(KD_RZ_WINFX);
  auto leave = [&]() { dlg->ShowWindow(SW_SHOW); };

  ads_point pick;
  if (acedGetPoint(NULL, "\n请点取窗户立面图左下角:", pick) != RTNORM) {
    leave();
    return;
  }
  const AcGePoint3d P(pick[0], pick[1], pick[2]);

  Ctamberdlg* panel = g_pMainDlg;
  const double h = panel != nullptr ? panel->m_dTextHeight : 0.0;
  const CWindowElevationSizes size = WindowElevationSizes(h);
  const double h1 = size.m_dGap, h2 = size.m_dRectHeight, h3 = size.m_dHalfRect;
  AcGePoint3d O(P.x + ScaleRatio(20, 2.5, h), P.y, P.z);
  // O moves right with each column, so the first column's origin is kept here as the fixed point
  // of the final scaling.
  const AcGePoint3d base = O;
  const bool centre = dlg->m_params.m_nWindowRule != 0;
  AcDbObjectIdArray made;

  // Caption.
  CString caption = dlg->m_nCumulative == 1 ? "(累计日照时间" : "(最大连续日照时间";
  caption += dlg->m_bSolarTime ? "、太阳时" : "、北京时";
  caption += centre ? "、中心点)" : "、左右端)";
  {
    CTextSpec spec(AcGePoint3d(O.x, O.y - 2 * h, O.z), caption, h, 0.0, 0.7, 7);
    AcDbObjectId id;
    if (spec.MakeText(&id)) made.append(id);
  }

  CUIntArray colours;
  LoadHourColours(colours);
  if (!CKDLayer::MakeLayer(KD_RZ_WINFX, 7, "continuous", -3.0)) {
    TellFailure("\n创建图层错误，程序无法继续!");
    leave();
    return;
  }

  CTextSpec spec(O, "", h, 0.0, 0.7, 7);
  // One text specification serves all storey texts, with position and content replaced on each
  // call. The colour is set on the finished entity through group code 62, and a text that could
  // not be made is not collected.
  auto text = [&](double x, double y, const CString& s, int colour) {
    spec.SetPosition(x, y, O.z);
    spec.SetText(s);
    AcDbObjectId id;
    if (!spec.MakeText(&id)) return;
    SetEntData(id, 62, colour);
    made.append(id);
  };
  // Index of the full-window sub-item, which moves from 5 to 3 under the centre rule. Sub-items
  // are counted after the item text, so this is one less than the grid column.
  const int fullItem = centre ? 3 : 5;
  CWinResultGrid& grid = dlg->m_grid;
  // The column step is in the loop header, so a root skipped by continue still leaves its place
  // empty.
  for (int i = 0; i < grid.GetRootCount(); ++i, O.x += size.m_dColumnPitch) {
    CTreeItem* root = grid.GetRootItem(i);
    CItemInfo* groupInfo = grid.GetData(root);
    const CWinResultRow* groupRow =
        groupInfo != nullptr ? (const CWinResultRow*)groupInfo->GetItemData() : nullptr;
    // The row holds an index into the dialog's windows, which must be checked before it is used.
    if (groupRow == nullptr || groupRow->m_nWindow < 0 ||
        groupRow->m_nWindow >= dlg->m_windows.GetSize())
      continue;
    const CWindowGroup group = dlg->m_windows[groupRow->m_nWindow];
    AcGePoint3d Q = O;
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) {
      CItemInfo* info = grid.GetData(grid.GetNextChild(root, pos));
      const CWinResultRow* row = (const CWinResultRow*)info->GetItemData();
      const int storey = row != nullptr ? row->m_nStorey : 0;
      const double sill = group.GetSillLevel(storey);
      CWindowGroupFloor floor;
      // A storey with its own record uses that record's width, the others the group's.
      const double width = group.FindFloor(storey, floor) ? floor.m_dWindowWidth
                                                           : group.m_dWindowWidth;
      // Half of ten units per metre: a 1.5 m window reaches 7.5 to each side of the column axis.
      const double half = 5 * width;
      const CString full = info->GetSubItem(fullItem);
      // The colour is found from the whole cell text, before the spans are cut off for display.
      const int c = LitTextColour(full, colours);
      const int cut = full.Find('(');
      // With spans off the text ends before the bracket, so "2:05(10:00 - 12:05)" becomes "2:05".
      text(Q.x, Q.y, showSpans || cut < 0 ? full : full.Left(cut), c);

      // Q climbs through the storey. At h = 2.5 with the time at 0, the rectangle runs from 4 to
      // 22, the width stands at 9, the sill at 13 and the number at 17. The last step then takes Q
      // from 13 to 30, where the next storey starts.
      Q.y += h1;
      AcGePoint3dArray pts;
      pts.append(AcGePoint3d(Q.x - half, Q.y, Q.z));
      pts.append(AcGePoint3d(Q.x + half, Q.y, Q.z));
      pts.append(AcGePoint3d(Q.x + half, Q.y + h2, Q.z));
      pts.append(AcGePoint3d(Q.x - half, Q.y + h2, Q.z));
      AcDbObjectId rect;
      if (CreatePline(pts, rect, 1, 0.0)) {
        SetEntData(rect, 62, c);
        made.append(rect);
      }

      Q.y += h3;
      text(Q.x, Q.y, "窗台高:" + Metres(sill), c);
      text(Q.x, Q.y + h1, info->GetItemText(), c);
      text(Q.x, Q.y - h1, "窗宽: " + Metres(width), c);
      Q.y += h3 + 2 * h1;
    }
  }

  if (panel != nullptr && panel->m_nUnitScale == 1000 && !made.isEmpty()) {
    ads_name ss;
    ads_point basePt = {base.x, base.y, base.z};
    if (ObjIdArr2Ss(made, ss)) {
      // The empty string ends the command's object selection, after which base point and factor
      // follow. Entities left out of made would keep their metre size.
      acedCommand(RTSTR, "scale", RTPICKS, ss, RTSTR, "", RT3DPOINT, basePt, RTREAL,
                  1000.0, RTNONE);
      acedSSFree(ss);
    }
  }

  dlg->ShowWindow(SW_SHOW);
}
