/*
 * Drives one run from the user's picks to a filled analysis window, sharing only g_target between
 * its functions. The picks go into local arrays first, because the target's lists are valid only
 * while its window exists and that window may not be opened until both selections are over.
 * Records and the unit check come next, then regions, tolerance and window groups. A run that
 * reads no records or is cancelled at the unit check closes the window again.
 */
#include "WindowAnalysisStart.h"

#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "Refusal.h"
#include "ShowAtEnd.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"

namespace {

// Null until a target is registered; not owned, so nothing here deletes it.
CWindowAnalysisTarget* g_target = nullptr;

CWnd* TargetWindow() {
  if (g_target == nullptr) return nullptr;
  // A CWnd object can exist without a window, so the handle is tested too.
  CWnd* w = g_target->Window();
  return w != nullptr && w->m_hWnd != NULL ? w : nullptr;
}

// Selection of the window groups; the ids when something was selected.
int SelectWindowGroups(AcDbObjectIdArray& ids) {
  ids.removeAll();
  // Group code -3 takes no value; the 1001 after it narrows the picks to inserts carrying that
  // application's extended data.
  resbuf* filter = acutBuildList(-4, "<AND", RTDXF0, "INSERT", 8, kWindowGroupLayer, -3, 1001,
                                 kWindowGroupApp, -4, "AND>", 0);
  ArxDbgSelSet set;
  int status = set.userSelect("\n选择要分析的窗户:", nullptr, filter);
  acutRelRb(filter);
  if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  return status;
}

void ClearIds() {
  g_target->ObstructionIds().removeAll();
  g_target->WindowIds().removeAll();
}

void CloseAndShowPanel() {
  g_target->Close();
  ShowMainPanelAfterRun();
}

}  // namespace

void SetWindowAnalysisTarget(CWindowAnalysisTarget* target) { g_target = target; }

int RunWindowAnalysis() {
  PanelBackAtEnd back;
  if (g_target == nullptr) return RTNORM;
  if (TargetWindow() != nullptr && !g_target->OnCurrentDrawing()) return RTNORM;
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    HideMainPanelForRun();
  // The window hidden for the picks is shown again however the run ends.
  bool hidden = false;
  // Looks the window up again at the end, since the run may have closed it after hiding it.
  const AtEnd shown([&hidden] {
    if (CWnd* w = hidden ? TargetWindow() : nullptr)
      if (!w->IsWindowVisible()) w->ShowWindow(SW_SHOW);
  });
  if (CWnd* w = TargetWindow())
    if (w->IsWindowVisible()) {
      w->ShowWindow(SW_HIDE);
      hidden = true;
    }

  CAnalysisParams params;
  GetAnalysisParams(params);
  AcDbObjectIdArray obstructions;
  const int selected =
      SelectObstructions("\n回车退出 / 请选择遮挡建筑物及屋顶:", params.m_bSimplifiedRoofs, obstructions);
  if (selected != ArxDbgSelSet::kSelected) {
    TellNothingSelected(selected == ArxDbgSelSet::kCanceled, "没有选择遮挡建筑物!");
    ShowMainPanelAfterRun();
    // Also shows a window that was already hidden before the run, which the guard above leaves
    // alone.
    if (CWnd* w = TargetWindow())
      if (!w->IsWindowVisible()) w->ShowWindow(SW_SHOW);
    return RTNORM;
  }
  AcDbObjectIdArray windows;
  // Cancelling this pick does not end the run: the obstructions are still loaded and only
  // LoadWindows is skipped.
  const int windowStatus = SelectWindowGroups(windows);

  if (CWnd* w = TargetWindow()) {
    if (w->IsIconic()) {
      w->SetForegroundWindow();
      w->ShowWindow(SW_RESTORE);
    } else if (!w->IsWindowVisible()) {
      w->ShowWindow(SW_SHOW);
    }
  } else {
    g_target->Open();
    if (TargetWindow() == nullptr) {
      ResourceScope resources;
      ShowMainPanelAfterRun();
      return RTNORM;
    }
  }

  ClearIds();
  g_target->ObstructionIds().append(obstructions);
  g_target->WindowIds().append(windows);
  g_target->Buildings().RemoveAll();
  g_target->Roofs().RemoveAll();
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  if (ReadObstructionRecords(obstructions, buildings, roofs) <= 0) {
    ClearIds();
    CloseAndShowPanel();
    return RTNORM;
  }
  g_target->Buildings().Append(buildings);
  g_target->Roofs().Append(roofs);

  switch (CheckDrawingUnits(g_target->Buildings(), g_target->Roofs(), g_target->UnitScale())) {
    case kUnitsMillimetres:
      g_target->UnitScale() = 1000;
      break;
    case kUnitsCancelled:
      // Emptied before Close, while the references are still valid.
      g_target->Buildings().RemoveAll();
      g_target->Roofs().RemoveAll();
      ClearIds();
      CloseAndShowPanel();
      return RTNORM;
    case kUnitsKept:
      break;
  }
  g_target->Regions().FillFromEntities(obstructions);
  g_target->DistTolerance() = GetUnitScale() * 0.01;
  if (windowStatus == ArxDbgSelSet::kSelected) g_target->LoadWindows(windows);
  HideMainPanelForRun();
  return RTNORM;
}
