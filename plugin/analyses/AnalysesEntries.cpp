#include "AnalysesEntries.h"

#include "LineAnalysis.h"
#include "MovedBuildings.h"
#include "PanelHooks.h"
#include "SerialRecords.h"
#include "PoleShadow.h"
#include "ShadowAnalysis.h"
#include "SinglePointDlg.h"
#include "SinglePointRun.h"
#include "SolarCone.h"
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

void LMAREAPT() {}

int c_ssshow() {
  return RTNORM;
}

int c_smshow() {
  return RTNORM;
}

int c_reshow() {
  return RTNORM;
}

int c_hrzb() {
  return RTNORM;
}

int ptanalyse() {
  return RunSinglePointAnalysis();
}

int lineanalyse() {
  return RunLineAnalysis();
}

int winanalyse() {
  return RTNORM;
}

int c_TamberCone() {
  return RunSolarCone();
}

int c_tamberAreaAnalyse() {
  return RTNORM;
}

void RegisterAnalysesBodies() {
  RegisterSerialRecords();
  SetPanelBody(kBodyLineAnalysis, RunLineAnalysis);
  RegisterSinglePointWindow();
  RegisterShadowAnalyses();
}
