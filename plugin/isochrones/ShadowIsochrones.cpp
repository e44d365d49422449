/*
 * Draws shadow-duration contour lines for a selection of obstructions, one line per multiple of a
 * level step. The run asks for the step, the selection and the plane height, writes its log entry,
 * then turns the obstructions into one set of step shadows. The 0-minute rings, the durations and
 * the whole-period outline all come from that set. The period rules edit the parameter block in
 * place, so they must be applied before any shadow is built. Drawing goes into two undo groups,
 * one before the durations are computed and one after.
 */
#include "ShadowIsochrones.h"

#include "Refusal.h"

#include <algorithm>
#include <cmath>

#include "AssayLog.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DurationRegions.h"
#include "EngineNames.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "PartialIsochrones.h"
#include "PanelHooks.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"

int ClampLevelStep(int minutes) { return std::min(60, std::max(10, minutes)); }

// Edits params as it goes, so a false result can still leave m_nStep changed.
bool AdjustIsochronePeriod(CAnalysisParams& params, int levelStep, int& span) {
  const int L = levelStep;
  if (params.m_nStep > 30) {
    TellRefusal("请输入 < 30 分钟的时间间隔!", {MB_OK, "注意"});
    return false;
  }
  if (params.m_nStep < 5) {
    if (::MessageBox(NULL, " < 5 分钟的时间间隔,处理时间较长,是否继续!", "注意", MB_YESNO) != IDYES)
      return false;
    // Also lifts a zero or negative interval, which would break the remainder test below.
    if (params.m_nStep < 3) params.m_nStep = 3;
  }
  // The interval must divide the level step so that each level falls on a sampled step. With L =
  // 30, 20 climbs to 30; with L = 10, 4 becomes 5. The loop stops at L at the latest.
  if (L < params.m_nStep)
    params.m_nStep = L;
  else
    while (L % params.m_nStep != 0) ++params.m_nStep;
  // Tested before the cut: 480 to 530 is 50 minutes and is refused for L = 60, while 480 to 970
  // passes and is cut to 960.
  if (params.m_nEndMinBj - params.m_nStartMinBj < L) {
    TellRefusal("\n有效日照时段太小，无法绘制日照等时线!", {});
    return false;
  }
  if (params.m_bBeijingTime) {
    while ((params.m_nEndMinBj - params.m_nStartMinBj) % L != 0) --params.m_nEndMinBj;
  } else {
    while ((params.m_nEndMinSolar - params.m_nStartMinSolar) % L != 0) --params.m_nEndMinSolar;
  }
  span = params.m_nEndMinBj - params.m_nStartMinBj;
  return true;
}

void RunShadowIsochronesAll() {
  PanelBackAtEnd back;
  // 1. Level step.
  CString prompt;
  prompt.Format("\n等时线阶差(10 ~ 60)(分钟)<%d>:", 60);
  // Bits 2 and 4 refuse zero and negative input. Other values outside the range reach the clamp,
  // so 90 becomes 60.
  acedInitGet(6, nullptr);
  int L = 60;
  int rc = acedGetInt(prompt, &L);
  if (rc == RTCAN) return ShowMainPanelWindow();
  if (rc == RTNONE) L = 60;
  else if (rc != RTNORM) return ShowMainPanelWindow();
  L = ClampLevelStep(L);

  // 2-6. Parameters, period, steps, colours, selection.
  CShadowRunFrame run;
  if (!run.Prepare(L) || !run.Select()) return ShowMainPanelWindow();

  // 7. Receiving plane.
  CString heightPrompt;
  heightPrompt.Format("\n受影面高度(米)<%.2f>:", g_dLastPlaneHeight);
  double plane = g_dLastPlaneHeight;
  rc = GetTypedReal(TypedSize::kPlaneHeight, heightPrompt, plane);
  g_dLastPlaneHeight = plane;
  if (rc != RTNORM && rc != RTNONE) return ShowMainPanelWindow();
  run.m_params.m_dPlaneHeight = plane;

  // 8-9. Start and log entry.
  run.Start();
  // Logged only once selection and height are accepted; later failures keep the entry.
  AcDbHandleArray handles, related;
  IdArrToHandleArr(handles, run.m_selected);
  ClearPairArr(related);
  if (g_pMainDlg != nullptr)
    LogFullIsochrone(handles, related, GetAssayKindName(1, ASSAY_FULL_ISO), g_pMainDlg, plane, L);

  // 10-12. Obstructions, unit check over every obstruction point, centring.
  if (!run.LoadObstructions(nullptr)) return ShowMainPanelWindow();

  // 13. Layer.
  if (!run.MakeResultLayer()) return ShowMainPanelWindow();

  // 14-15. Step shadows.
  CStepShadows shadows;
  // The tolerance grows with the drawing unit, keeping its proportion to the geometry.
  if (!BuildStepShadows(run.m_params, run.m_steps, run.m_buildings, run.m_roofs,
                        GetUnitScale() * 1e-7, shadows)) {
    CPhaseProgress::Close();
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }
  if (shadows.AllDark()) return run.EndWithoutSun();
  // Happens, for example, when a 1 m high box meets a plane at 3.5 m.
  if (shadows.m_regions.isEmpty()) {
    CPhaseProgress::Close();
    AfxMessageBox("影子的数量为0,程序无法继续!", MB_OK | MB_ICONSTOP);
    return run.RestoreLayer();
  }

  // 16. The 0-minute isochrone, its own undo step.
  {
    {
      // This group closes before the durations are computed, so a failure there comes after the
      // 0-minute rings are drawn.
      ActVars vars;
      vars.KeepSettings();
      KdUndoInit();
      KdUndoBegin();
      AcDbRegion* zero = ZeroMinuteRegion(shadows);
      run.DrawRegionRings(zero, 0);
      // The caller owns the returned region.
      delete zero;
      KdUndoEnd();
    }
  }

  // 17. Micro-regions and durations.
  CDurationRegions durations(run.m_params, run.m_steps, run.m_nSelector, L, run.m_nSpan);
  DurationStatus status = durations.Compute(shadows);
  if (status != kDurationsDone) {
    ReportDurationFailure(status);
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }

  // 18. Drawing.
  TellProgress("\n绘制...\n");
  {
    ActVars vars;
    vars.KeepSettings();
    KdUndoInit();
    KdUndoBegin();
    // Levels are taken in ascending order after StartLevelLines. The last one is left to the
    // whole-period outline: 120 minutes with L = 30 gives joined lines at 30, 60 and 90, then
    // rings at 120.
    const int last = durations.LastLevel();
    durations.StartLevelLines();
    for (int j = 1; j < last; ++j) {
      durations.NextLevelLines(j);
      run.DrawJoinedLines(durations.CurrentLines(), j * L);
    }
    const int V = last * L;
    AcDbRegion* whole = WholePeriodRegion(shadows);
    run.DrawRegionRings(whole, V);
    delete whole;

    // 19. End.
    CPhaseProgress::Close();
    KdUndoEnd();
  }
  TIME_1(true);
  ShowMainPanelWindow();
  run.RestoreLayer();
}

namespace {
// Reports RTNORM however the run ended, since the run returns nothing.
int ShadowIsochronesAllBody() {
  RunShadowIsochronesAll();
  return RTNORM;
}
}  // namespace

void RegisterShadowIsochrones() { SetPanelBody(kBodyIsochronesAll, ShadowIsochronesAllBody); }
