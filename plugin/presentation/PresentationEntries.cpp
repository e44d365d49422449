#include "PresentationEntries.h"

#include "ReportDlg.h"
#include "SolarBaseTable.h"
#include "acedads.h"

void TAMBERREPORT() { RunReportDialog(); }

void TAMBERBASEDATA() { RunSolarBaseData(); }

int c_kdEmluator() {
  return RTNORM;
}

int c_kdInputRenderModel() {
  return RTNORM;
}

int c_kdSelectRenderModel() {
  return RTNORM;
}
