/*
 * Forwards the host commands and LISP functions to their feature bodies and passes on the result
 * codes unchanged.
 */
#include "WindowEntries.h"

#include "WindowAnalysisDlg.h"
#include "WindowCompareDlg.h"
#include "WindowCompareTable.h"
#include "WindowElevation.h"
#include "WindowTable.h"
#include "WindowResultExport.h"
#include "acedads.h"

void WINANAVDRAW() { DrawWindowElevation(); }

int winmodi_drawtable() { return DrawWindowTable(); }

int winmodi_selwin() { return SelectWindowsForAnalysis(); }

int c_TamberWinZoom() { return ZoomToSelectedWindow(); }

int c_kdWinCompare() { return WinCompareCommand(); }

int c_kdSelEnt() { return SelectEntitiesCommand(); }

int c_WincompareTable() { return WinCompareTableCommand(); }

void RegisterWindowBodies() {
  // Both windows are registered together, so the one call at load covers analysis and comparison.
  RegisterWindowAnalysisDlg();
  RegisterWindowCompareDlg();
}
