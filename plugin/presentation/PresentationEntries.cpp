/*
 * Forwards each host command and LISP function to its feature's own routine; the LISP functions
 * return that routine's result code unchanged.
 */
#include "PresentationEntries.h"

#include "ReportDlg.h"
#include "SolarBaseTable.h"
#include "acedads.h"

void TAMBERREPORT() { RunReportDialog(); }

void TAMBERBASEDATA() { RunSolarBaseData(); }

#include "SimulationCommands.h"

int c_kdEmluator() {
  return RunSimulationCommand();
}

int c_kdInputRenderModel() {
  return ImportRenderModel();
}

int c_kdSelectRenderModel() {
  return SelectRenderModel();
}
