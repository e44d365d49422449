#include "AnalysesEntries.h"

#include "LineAnalysis.h"
#include "PanelHooks.h"
#include "ShadowAnalysis.h"
#include "SinglePointDlg.h"
#include "SinglePointRun.h"
#include "acedads.h"

void SHADELINE() {}

void REGIONTOHATCH() {}

void DYNAMIC() {}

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
  return RTNORM;
}

int c_tamberAreaAnalyse() {
  return RTNORM;
}

void RegisterAnalysesBodies() {
  SetPanelBody(kBodyLineAnalysis, RunLineAnalysis);
  RegisterSinglePointWindow();
  RegisterShadowAnalyses();
}
