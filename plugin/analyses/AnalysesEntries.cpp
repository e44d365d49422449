/*
 * Command and LISP entry points that hand straight over to the run functions; the int ones pass
 * that run's result code back unchanged. LMAREAPT alone adds its own guards before the run.
 * RegisterAnalysesBodies binds the same run functions to the panel's entries, so a command and a
 * panel button can reach one body.
 */
#include "AnalysesEntries.h"

#include "FacadeArea.h"
#include "LayerTools.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "AreaAnalysis.h"
#include "LineAnalysis.h"
#include "MovedBuildings.h"
#include "PanelHooks.h"
#include "ShadowDisplay.h"
#include "PoleShadow.h"
#include "SerialRecords.h"
#include "ShadowAnalysis.h"
#include "SinglePointDlg.h"
#include "SinglePointRun.h"
#include "SolarCone.h"
#include "SinglePointTable.h"
#include "TimeBoundary.h"
#include "WindowAnalysisStart.h"
#include "acedads.h"

void SHADELINE() {
  RunPoleShadowDiagram();
}

void REGIONTOHATCH() {
  RunRegionToHatch();
}

void DYNAMIC() {
  RunMovedBuildingsAnalysis();
}

void LMAREAPT() {
  // Declared first, so its destructor runs on each return below, refused starts included.
  PanelBackAtEnd back;
  // Both checks must answer RTNORM; a refused start skips the parameter check.
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return;
  if (RefusedOnLockedLayer({"KD_RZ_MFX"})) return;
  RunFacadeAreaAnalysis();
}

int c_ssshow() {
  return ShowShadowsHourByHour();
}

int c_smshow() {
  return ShowShadowsInPeriod();
}

int c_reshow() {
  return ReshowShadowsAndResults();
}

int c_hrzb() {
  return RunSinglePointTable();
}

int ptanalyse() {
  return RunSinglePointAnalysis();
}

int lineanalyse() {
  return RunLineAnalysis();
}

int winanalyse() {
  return RunWindowAnalysis();
}

int c_TamberCone() {
  return RunSolarCone();
}

int c_tamberAreaAnalyse() {
  return RunAreaAnalysis();
}

void RegisterAnalysesBodies() {
  RegisterSerialRecords();
  SetPanelBody(kBodyLineAnalysis, RunLineAnalysis);
  SetPanelBody(kBodyWindowAnalysis, RunWindowAnalysis);
  RegisterSinglePointWindow();
  RegisterShadowAnalyses();
  SetPanelBody(kBodyTimeBoundary, RunTimeBoundary);
  SetPanelBody(kBodyAreaAnalysis, RunAreaAnalysis);
}
