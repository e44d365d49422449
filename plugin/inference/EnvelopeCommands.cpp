// The LISP functions of the envelope inference: opening the window, defining

#include "ActVars.h"// and picking plots, buildings and windows, and the three outputs.
#include <cmath>
#include <cstdlib>

#include "AskAgain.h"
#include "ColorTable.h"
#include "DrawingRoutines.h"
#include "EnvelopeDlg.h"
#include "EnvelopeRecords.h"
#include "EnvelopeOutput.h"
#include "FileBeside.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "IdIndex.h"
#include "LayerTools.h"
#include "ParameterChecks.h"
#include "PickKeyword.h"
#include "PlotFile.h"
#include "Refusal.h"
#include "RoofFaces.h"
#include "ShowAtEnd.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

// DefinePlots puts a plot on this layer, and the pick of mode 3 looks for its polylines here, so
// both must name the same layer.
const char* const kPlotLayer = "KD_RZ_PLOT";
const char* const kResultLayer = "KD_RZ_BLT";

// Picks with the filter; kNone, kCanceled... as the set answers.
ArxDbgSelSet::SelSetStatus Pick(const char* prompt, resbuf* filter, AcDbObjectIdArray& ids) {
  // Cleared before the pick, so a cancelled or empty one leaves the caller an empty array and not
  // the ids of an earlier pick.
  ids.removeAll();
  ArxDbgSelSet set;
  const ArxDbgSelSet::SelSetStatus status = set.userSelect(prompt, nullptr, filter);
  // The filter list is released here, which lets the callers build it inside the call; none of
  // them may use or free it afterwards.
  acutRelRb(filter);
  if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  return status;
}

// Closed polylines picked and given the plot layer, colour and height: 1
// when some were defined (ids), 0 when none was left or the height was
// cancelled, -1 when nothing was picked.
int DefinePlots(const char* heightPrompt, AcDbObjectIdArray& ids) {
  // The polylines are moved to the plot layer and coloured there.
  if (RefusedOnLockedLayer({kPlotLayer})) {
    ids.removeAll();
    return -1;
  }
  // The status is not needed: Enter, Esc and a pick that finds nothing all leave ids empty, and
  // that is what gives -1.
  Pick("\n回车退出 / 选择闭合的多段线:", acutBuildList(RTDXF0, "*POLYLINE", RTNONE), ids);
  if (ids.isEmpty()) return -1;
  AcDbObjectIdArray closed;
  for (int i = 0; i < ids.length(); ++i)
    if (IsClosedCurve(ids[i])) closed.append(ids[i]);
  if (closed.length() != ids.length()) {
    // Refused when none is closed; else those are left out.
    CString text;
    // With five picked and three closed the text reports 2 and the three go on; with none closed
    // the text is a refusal and the function ends with 0.
    text.Format("有%d多段线没有闭合!", ids.length() - closed.length());
    if (closed.isEmpty())
      TellRefusal(text);
    else
      TellNote("\n%s", (const char*)text);
  }
  ids = closed;
  if (ids.isEmpty()) return 0;
  double height = 100;
  for (;;) {
    // acedInitGet holds for the next input only, so it is repeated in each round. Null input is
    // not barred, which is how Enter comes back as RTNONE.
    acedInitGet(RSG_NONEG | RSG_NOZERO, nullptr);
    const int rc = acedGetReal(heightPrompt, &height);
    // A refused height is still in the variable, so Enter in a later round has to set 100 again.
    if (rc == RTNONE)
      height = 100;
    else if (rc != RTNORM)
      return 0;
    if (height < kPlotMinHeightMetres) {
      CString text;
      text.Format("包络体最大高度不能小于%g米!", kPlotMinHeightMetres);
      AskAgain(text);
      continue;
    }
    if (height <= kPlotMaxHeightMetres) break;
    CString text;
    text.Format("包络体最大高度不能大于%g米!", kPlotMaxHeightMetres);
    AskAgain(text);
  }
  // A polyline whose height does not read back stays as it was.
  AcDbObjectIdArray defined;
  for (int i = 0; i < ids.length(); ++i) {
    if (!KdWriteXdataItem(kPlotHeightRecord, ids[i], height)) {
      TellFailure(PrintedText("\n多段线<%s>的包络体最大高度 %f 米数据有误，未写入！", (LPCSTR)HandleText(ids[i]), height));
      continue;
    }
    // A later pick asks for the layer and the height record together, so the layer is set only
    // once the record is written.
    SetEntData(ids[i], 8, kPlotLayer);
    SetEntData(ids[i], 62, 2);
    defined.append(ids[i]);
  }
  ids = defined;
  // 0 also stands for a run in which no height could be written. The callers take only a negative
  // result as an error.
  return ids.isEmpty() ? 0 : 1;
}

// R replaces the list, A appends the new ids and reports the repeated ones.
void MergeIds(AcDbObjectIdArray& list, const AcDbObjectIdArray& picked, bool replace) {
  // Replacing takes the picked ids as they are: an R pick that ends without a cancel but finds
  // nothing empties the list, while an A pick of nothing leaves it unchanged.
  if (replace) {
    list = picked;
    return;
  }
  // With four ids in the list and three picked, one of them already there, the list grows to six
  // and the line tells 3 picked, 1 repeated.
  const int repeated = AppendNewIds(list, picked);
  if (repeated > 0) TellResult("\n共选择<%d>个对象，<%d>个重复!", picked.length(), repeated);
}

// Whether a pick ended at Esc: the list stays as it was.
bool Cancelled(ArxDbgSelSet::SelSetStatus status) {
  return status == ArxDbgSelSet::kCanceled || status == ArxDbgSelSet::kRejected;
}

}  // namespace

// A window that exists is not opened a second time: the command ends with RTERROR before the start
// and parameter checks. If opening fails, the main panel is shown again so the user is not left
// without a window.
int CalVolumeCommand() {
  PanelBackAtEnd back;
  if (g_pEnvelopeDlg != nullptr) {
    WindowOnCurrentDrawing(g_pEnvelopeDlg);
    return RTERROR;
  }
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return RTERROR;
  if (!OpenEnvelopeDlg()) ShowMainPanelWindow();
  return RTNORM;
}

// The ids are dropped because the drawing itself keeps the result, as layer, colour and height
// record; a later pick of mode 3 finds the plots by these. A cancelled height still gives RTNORM.
int DefPlotCommand() {
  AcDbObjectIdArray ids;
  return DefinePlots("\n输入包络体最大高度(m)<100>", ids) < 0 ? RTERROR : RTNORM;
}

// Second half of CEnvelopeDlg::OnPick, which stores m_nSelectMode and sends this command: 1 picks
// buildings, 2 windows, 3 plots. A finished pick refreshes the counts and clears m_bPrepared, so
// the next analysis builds its grid and windows again.
int GeneSelEntCommand() {
  CEnvelopeDlg* dlg = WindowOnCurrentDrawing(g_pEnvelopeDlg);
  if (dlg == nullptr) return RTERROR;
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CEnvelopeDlg> shown(g_pEnvelopeDlg);
  CAnalysisParams params;
  GetAnalysisParams(params);
  // A cancel returns before m_bPrepared is cleared, so the lists and an analysis already prepared
  // from them stay valid.
  const auto cancel = [] { return RTERROR; };
  AcDbObjectIdArray picked;
  if (dlg->m_nSelectMode == 1 || dlg->m_nSelectMode == 2) {
    const char key = AskPickKeyword("R A", "\n重选(R) / 追加(A)<A>:");
    if (key == 0) return cancel();
    if (dlg->m_nSelectMode == 1) {
      // The filter depends on m_bSimplifiedRoofs, which is what the analysis parameters are read
      // for here.
      if (Cancelled(Pick("\n选择现状建筑:", BuildObstructionFilter(params.m_bSimplifiedRoofs), picked)))
        return cancel();
      MergeIds(dlg->m_buildingIds, picked, key == 'R');
      dlg->m_nBuildingCount = dlg->m_buildingIds.length();
    } else {
      if (Cancelled(Pick("\n选择窗户:",
                         acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_WINGRP", -3, 1001, "KD_TAMBERWIN", RTNONE),
                         picked)))
        return cancel();
      MergeIds(dlg->m_windowIds, picked, key == 'R');
      dlg->m_nWindowCount = dlg->m_windowIds.length();
      // The groups are read again from the whole list, so R and A need no separate handling. A
      // window whose record cannot be read counts in m_nWindowCount but adds no group.
      dlg->m_windowGroups.RemoveAll();
      for (int i = 0; i < dlg->m_windowIds.length(); ++i) {
        CWindowGroup group;
        if (ReadWindowGroupXdata(dlg->m_windowIds[i], group)) dlg->m_windowGroups.Add(group);
      }
    }
  } else if (dlg->m_nSelectMode == 3) {
    const char key = AskPickKeyword("D R A", "\n定义(D) / 重选(R) / 追加(A)<A>:");
    if (key == 0) return cancel();
    if (key == 'D') {
      const int rc = DefinePlots("\n输入包络体最大限高(m)<100>", picked);
      if (rc < 0) return cancel();
      // Defining replaces the plots and does not append. With 0, a cancelled height for instance,
      // the earlier plots stay and the code goes on to the refresh below.
      if (rc > 0) dlg->m_plotIds = picked;
    } else {
      if (Cancelled(Pick("\n选择包络体基底:",
                         acutBuildList(RTDXF0, "*POLYLINE", 8, kPlotLayer, -3, 1001, kPlotHeightRecord.app, RTNONE),
                         picked)))
        return cancel();
      MergeIds(dlg->m_plotIds, picked, key == 'R');
    }
    // Done for D, R and A alike. Prepare counts the grid from the outlines in m_plotSet before it
    // builds any cell, so the plots have to be set here.
    dlg->m_nPlotCount = dlg->m_plotIds.length();
    if (!dlg->m_plotIds.isEmpty() && !dlg->m_plotSet.SetPlots(dlg->m_plotIds))
      TellRefusal("无法设置地块，请检查图形单位和网格间距是否正确!");
  }
  dlg->UpdateData(FALSE);
  dlg->m_bPrepared = false;
  return RTNORM;
}

// Draws the generation that OnOutputPlan left in m_outputCells as flat outlines with height
// labels, moved to a picked point. A cancelled point or an unreadable working file gives RTERROR.
int DrawGeneTextCommand() {
  CEnvelopeDlg* dlg = WindowOnCurrentDrawing(g_pEnvelopeDlg);
  if (dlg == nullptr) return RTERROR;
  if (RefusedOnLockedLayer({kResultLayer})) return RTERROR;
  if (dlg->m_outputCells.GetSize() == 0) {
    TellRefusal("不能输出到平面!");
    return RTERROR;
  }
  // Heights of a thousand or more are labelled in thousands (compared as
  // reals: a height from the working file may lie beyond any int).
  const double divisor = std::fabs(dlg->m_outputCells[0].m_dMaxHeight / 1000) >= 1 ? 1000 : 1;
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CEnvelopeDlg> shown(g_pEnvelopeDlg);
  ActVars vars;
  vars.Quiet();
  AddNewLayer(kResultLayer);
  // The cells are moved below, so a copy is used and m_outputCells keeps its place for a later
  // output.
  CPlotCellArray cells;
  cells.Copy(dlg->m_outputCells);
  int result = RTERROR;
  ads_point picked;
  if (acedGetPoint(nullptr, "\n 回车退出 / 点取输出平面左上角:", picked) == RTNORM) {
    AcGePoint3d lo, hi;
    double height = 0;
    bool cumulative = true;
    if (!CPlotFile(WorkingFilePath()).ReadBase(lo, hi, height, cumulative)) {
      ReportFileFailure("不能读包络体基底信息!", WorkingFilePath());
    } else {
      // The upper left corner of the base goes to the picked point. A base from (100,200) to
      // (160,240) and a pick at (1000,500) give dx 900 and dy 260, which takes (100,240) to
      // (1000,500).
      const double dx = picked[0] - lo.x, dy = picked[1] - hi.y;
      // The labels fit the generation's cells, whatever the spacing edit shows since.
      const double textHeight = dlg->m_dGridSpacing * 0.5 * GetUnitScale();
      CColorEntryArray bands;
      LoadHeightColorTable(ColorDefPath(), bands);
      AcDbObjectIdArray outlines;
      for (INT_PTR c = 0; c < cells.GetSize(); ++c) {
        CPlotCell& cell = cells[c];
        for (int k = 0; k < cell.m_points.length(); ++k) {
          cell.m_points[k].x += dx;
          cell.m_points[k].y += dy;
        }
        AcDbObjectId id;
        if (CreatePline(cell.m_points, id, 1)) outlines.append(id);
        // The whole part of the height in hundredths, then of that in units;
        // + 0.0 turns a negative zero into 0.
        const double label = std::trunc(std::trunc(cell.m_dHeight / divisor * 100) * 0.01) + 0.0;
        // A height of 12345 with divisor 1000 becomes 1234.5, then 1234, then 12.34, and is
        // labelled 12.
        CString text;
        text.Format("%.0f", label);
        // Taken after the points were moved, so the label falls on the moved outline.
        const AcGePoint2d centre = cell.GetCentre();
        AcDbObjectId textId;
        if (MakeText(AcGePoint3d(centre.x, centre.y, 0), text, textHeight, 0, textId, "mc")) {
          // The colour stays 0 when no band holds the label. A band includes its lower end but not
          // its upper: 20 belongs to 20-30 and not to 10-20, and the first match wins.
          int colour = 0;
          for (INT_PTR b = 0; b < bands.GetSize(); ++b)
            if (bands[b].dLower <= label && label < bands[b].dUpper) {
              colour = bands[b].nAci;
              break;
            }
          SetEntData(textId, 62, colour);
        }
      }
      AcDbObjectId group;
      GroupEntities(outlines, group);
      result = RTNORM;
    }
  }
  return result;
}

// Draws the cells OnOutput3D chose where they stand; no point is asked for, so the window need not
// be hidden.
int DrawPlotCommand() {
  CEnvelopeDlg* dlg = WindowOnCurrentDrawing(g_pEnvelopeDlg);
  if (dlg == nullptr) return RTERROR;
  if (RefusedOnLockedLayer({kResultLayer})) return RTERROR;
  CPlotCellArray cells;
  cells.Copy(dlg->m_outputCells);
  ActVars vars;
  vars.Quiet();
  AddNewLayer(kResultLayer);
  DrawCellWalls(cells);
  TellResult("\n输出完成!");
  return RTNORM;
}

// Takes its rows from the working file and not from a list selection, so it covers the recorded
// run and needs no m_outputCells.
int DrawGeneTableCommand() {
  CEnvelopeDlg* dlg = WindowOnCurrentDrawing(g_pEnvelopeDlg);
  if (dlg == nullptr) return RTERROR;
  if (RefusedOnLockedLayer({kResultLayer})) return RTERROR;
  CTableRows rows;
  ActVars vars;
  vars.Quiet();
  AddNewLayer(kResultLayer);
  if (GenerationTableRows(WorkingFilePath(), GetUnitScale(), rows)) {
    dlg->ShowWindow(SW_HIDE);
    ShowWindowAtEnd<CEnvelopeDlg> shown(g_pEnvelopeDlg);
    if (CWnd* frame = acedGetAcadFrame()) frame->SetFocus();
    // Without the main panel the table is drawn as not in millimetres; only a unit scale of 1000
    // sets this.
    const bool millimetre = g_pMainDlg != nullptr && g_pMainDlg->m_nUnitScale == 1000;
    rows.DrawEnvelopeTable(millimetre, 5.0, 4.0);
  }
  return RTNORM;
}
