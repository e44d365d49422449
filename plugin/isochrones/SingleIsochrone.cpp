#include "SingleIsochrone.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AskAgain.h"
#include "AssayLog.h"
#include "DictStorage.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "PanelHooks.h"
#include "ParameterChecks.h"
#include "PartialIsochrones.h"
#include "RegionPhases.h"
#include "SettingsFiles.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbregion.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"

int g_nDefaultIsochroneMinutes = 0;

namespace {
// The duration lsthn.sbd held when it was read; -1 when it was missing or
// could not be used; the value last written after it.
int g_nReadIsochroneMinutes = -1;

// The duration stored as soon as it is taken (read, or accepted), where the
// file does not hold it already, so that a quit that cannot store it (memory
// short to its end) finds it stored. A failed write tells nothing (the unload
// writes again, and tells); memory running short is thrown.
void StoreTakenIsochroneDefault() {
  if (g_nReadIsochroneMinutes >= 0 && g_nDefaultIsochroneMinutes == g_nReadIsochroneMinutes) return;
  const CString path = IsochroneHoursFile();
  if (path.IsEmpty()) return;
  if (KdWriteSettingsFile(kLsthnCodec, g_nDefaultIsochroneMinutes, path))
    g_nReadIsochroneMinutes = g_nDefaultIsochroneMinutes;
}
}  // namespace

void LoadIsochroneDefault() {
  int minutes = 0;
  const bool read = LoadDefaultIsochroneHours(&minutes) != 0;
  if (!read) minutes = 0;
  g_nDefaultIsochroneMinutes = minutes;
  g_nReadIsochroneMinutes = read ? minutes : -1;
  try {
    StoreTakenIsochroneDefault();
  } catch (const std::bad_alloc&) {  // the load goes on; the unload stores it
  }
}

bool SaveIsochroneDefault() {
  // The file already holds the value: it stays as it is.
  if (g_nReadIsochroneMinutes >= 0 && g_nDefaultIsochroneMinutes == g_nReadIsochroneMinutes) return true;
  if (SaveDefaultIsochroneHours(g_nDefaultIsochroneMinutes) == 0) return false;
  g_nReadIsochroneMinutes = g_nDefaultIsochroneMinutes;
  return true;
}

bool IsochroneDurationPrompt(int span, int storedMinutes, int& bound, double& defaultHours) {
  bound = span / 60;
  // The remembered duration stays what it is; only the default offered
  // lies within today's period, as an entry must.
  const int offered = std::min(std::max(storedMinutes, 0), std::max(span, 0));
  defaultHours = offered / 60.0;
  return offered == storedMinutes;
}

int HoursToMinutes(double hours) {
  // Beyond any day, or not a number: -1, which the range check refuses.
  if (!(std::fabs(hours) < 1e6)) return -1;
  return int(std::lround(hours * 60));
}

namespace {

bool IsEmptyRegion(AcDbRegion* region) {
  if (region == nullptr || region->isNull()) return true;
  double area = 0;
  return region->getArea(area) != Acad::eOk || area <= 0;
}

// The duration in minutes, or false on Cancel.
bool AskDuration(int span, int& minutes) {
  int bound = 0;
  double hours = 0;
  IsochroneDurationPrompt(span, g_nDefaultIsochroneMinutes, bound, hours);
  CString prompt;
  prompt.Format("\n请输入所求等时线小时数(0-%d)<%.1f小时>:", bound, hours);
  double entry = hours;
  int rc = acedGetReal(prompt, &entry);
  if (rc != RTNORM && rc != RTNONE) return false;
  int D = HoursToMinutes(entry);
  while (D > span || D < 0) {
    AskAgain();
    prompt.Format("\n时间错误，请输入所求等时线小时数(0-%d)<%.1f小时>:", bound, hours);
    rc = acedGetReal(prompt, &entry);
    if (rc != RTNORM && rc != RTNONE) return false;
    D = HoursToMinutes(entry);
  }
  g_nDefaultIsochroneMinutes = D;
  StoreTakenIsochroneDefault();
  minutes = D;
  return true;
}

// The window schemes' outer bound and inner core for D: the core drawn when
// the band between them is empty, the no-data box when there is no bound.
// True when the run ends there.
bool DrawCoreOrRefuse(const CStepShadows& shadows, const CShadowRunFrame& run, int D) {
  const CAnalysisParams& p = run.m_params;
  AcDbRegion* bound =
      UniteEndShadowRegions(shadows.m_steps, p.m_nStartMinBj, p.m_nEndMinBj, p.m_nStep, D);
  if (IsEmptyRegion(bound)) TellNote("数据不足或等时线不存在!");  // the cause of the run's failure box
  AcDbRegion* core =
      (g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 0)
          ? UniteEndShadowRegions2(shadows.m_steps, p.m_nStartMinBj, p.m_nEndMinBj, p.m_nStep, D)
          : IntersectShadowWindows(shadows.m_steps, p.m_nStartMinBj, p.m_nEndMinBj, p.m_nStep,
                                   D);
  if (!IsEmptyRegion(bound) && !IsEmptyRegion(core)) {
    AcDbRegion* band = static_cast<AcDbRegion*>(bound->clone());
    if (band != nullptr && band->booleanOper(AcDb::kBoolSubtract, core) == Acad::eOk &&
        IsEmptyRegion(band)) {
      AcDbRegion* copy = static_cast<AcDbRegion*>(core->clone());
      run.DrawRegionRings(copy, D);
      delete copy;
      delete band;
      delete bound;
      delete core;
      return true;
    }
    delete band;
  }
  const bool noBand = IsEmptyRegion(bound);
  delete bound;
  delete core;
  if (noBand) AfxMessageBox("\n数据不足，无法生成日照等时线，程序退出!", MB_OK | MB_ICONSTOP);
  return noBand;
}

}  // namespace

void RunShadowIsochroneSingleHour() {
  PanelBackAtEnd back;
  // 1. Guards again.
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return;

  // 2-3. Parameters, interval and period with L = 60.
  CShadowRunFrame run;
  if (!run.Prepare(60)) return ShowMainPanelWindow();
  const int S = run.m_nSpan;

  // 4. Duration.
  int D = 0;
  if (!AskDuration(S, D)) return ShowMainPanelWindow();

  // 5. Selection.
  if (!run.Select()) return ShowMainPanelWindow();

  // 6. Receiving height, this run only.
  double plane = 1.35;
  int rc = GetTypedReal(TypedSize::kPlaneHeight, "\n受影面高度(米)<1.35>:", plane);
  if (rc != RTNORM && rc != RTNONE) return ShowMainPanelWindow();
  run.m_params.m_dPlaneHeight = plane;

  // 7-8. Start and log entry.
  run.Start();
  if (g_pMainDlg != nullptr) {
    AcDbHandleArray handles, related;
    IdArrToHandleArr(handles, run.m_selected);
    ClearPairArr(related);
    LogSingleHourIsochrone(handles, related, GetAssayKindName(1, ASSAY_SINGLE_HOUR_ISO),
                           g_pMainDlg, plane, D);
  }

  // 9. Obstructions, unit check, centring, layer, step shadows.
  if (!run.LoadObstructions(nullptr)) return ShowMainPanelWindow();
  if (!run.MakeResultLayer()) return ShowMainPanelWindow();
  CStepShadows shadows;
  if (!BuildStepShadows(run.m_params, run.m_steps, run.m_buildings, run.m_roofs,
                        GetUnitScale() * 1e-7, shadows)) {
    CPhaseProgress::Close();
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }
  CPhaseProgress::Close();
  if (shadows.AllDark()) return run.EndWithoutSun();
  if (shadows.m_regions.isEmpty()) {
    AfxMessageBox("影子的数量为0,程序无法继续!", MB_OK | MB_ICONSTOP);
    return run.RestoreLayer();
  }

  // 10. The whole period and 0 hours: outlines of the union / intersection.
  if (D == S || D == 0) {
    AcDbRegion* region = D == S ? WholePeriodRegion(shadows) : ZeroMinuteRegion(shadows);
    run.DrawRegionRings(region, D);
    delete region;
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }

  // 11-12. Outer bound and inner core; an empty band draws the core. The
  // window schemes read a step without region as lit: with the sun below
  // the horizon at some step every duration comes from the micro-regions.
  if (!shadows.AnyDark() && DrawCoreOrRefuse(shadows, run, D)) {
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }

  // 13-19. The ground below D: micro-regions of the step shadows with the
  // levels 0, D, 2D, so that level 1's lines bound every duration below D.
  CDurationRegions durations(run.m_params, run.m_steps, run.m_nSelector, D, std::max(S, 2 * D));
  DurationStatus status = durations.Compute(shadows);
  if (status != kDurationsDone) {
    ReportDurationFailure(status);
    ShowMainPanelWindow();
    return run.RestoreLayer();
  }

  // 20. Drawing.
  TellProgress("\n绘制......\n");
  {
    ActVars vars;
    vars.KeepSettings();
    KdUndoInit();
    KdUndoBegin();
    durations.StartLevelLines();
    durations.NextLevelLines(1);
    run.DrawJoinedLines(durations.CurrentLines(), D);
    CPhaseProgress::Close();
    KdUndoEnd();
  }
  TIME_1(true);
  ShowMainPanelWindow();
  run.RestoreLayer();
}

namespace {
int SingleIsochroneBody() {
  RunShadowIsochroneSingleHour();
  return RTNORM;
}
}  // namespace

void RegisterSingleIsochrone() {
  LoadIsochroneDefault();
  SetPanelBody(kBodyIsochroneSingleHour, SingleIsochroneBody);
}
