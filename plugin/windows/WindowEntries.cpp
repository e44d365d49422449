#include "WindowEntries.h"

#include "WindowAnalysisDlg.h"
#include "acedads.h"

void WINANAVDRAW() {}

int winmodi_drawtable() {
  return RTNORM;
}

int winmodi_selwin() {
  return RTNORM;
}

int c_TamberWinZoom() {
  return RTNORM;
}

int c_kdWinCompare() {
  return RTNORM;
}

int c_kdSelEnt() {
  return RTNORM;
}

int c_WincompareTable() {
  return RTNORM;
}

void RegisterWindowBodies() { RegisterWindowAnalysisDlg(); }
