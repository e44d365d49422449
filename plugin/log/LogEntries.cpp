/*
 * Forwards the log window's host commands and its LISP function to the routines behind them, and
 * at load registers the bodies and the text-height change that lower layers call without knowing
 * this module.
 */
#include "LogEntries.h"

#include "DrawingNotes.h"
#include "DrawingToolHooks.h"
#include "HeightMarks.h"
#include "LogFileDlg.h"
#include "PanelHooks.h"
#include "acedads.h"

void LOGDLGFILLCHECKLIST() { LogDlgFillCheckList(); }

void LOGDLGANSWERCHECKLIST() { LogDlgAnswerCheckList(); }

void LOGDLGINSERTPARA() { LogDlgInsertPara(); }

void LOGDLGDELITEM() { LogDlgDeleteItem(); }

void SHOWOPERATEVIEW() { LogShowOperateView(); }

int c_kdDelAllLogItem() { return LogDeleteAllItems(); }

void RegisterLogBodies() {
  SetPanelBody(kBodyLegend, RunInsertLegend);
  SetPanelBody(kBodyDrawingNotes, RunInsertDrawingNotes);
  SetTextHeightChanger(ChangeTextHeight);
  RegisterLogWindow();
}
