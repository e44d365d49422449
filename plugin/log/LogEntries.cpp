#include "LogEntries.h"

#include "DrawingNotes.h"
#include "DrawingToolHooks.h"
#include "HeightMarks.h"
#include "PanelHooks.h"
#include "acedads.h"

void LOGDLGFILLCHECKLIST() {}

void LOGDLGANSWERCHECKLIST() {}

void LOGDLGINSERTPARA() {}

void LOGDLGDELITEM() {}

void SHOWOPERATEVIEW() {}

int c_kdDelAllLogItem() {
  return RTNORM;
}

void RegisterLogBodies() {
  SetPanelBody(kBodyLegend, RunInsertLegend);
  SetPanelBody(kBodyDrawingNotes, RunInsertDrawingNotes);
  SetTextHeightChanger(ChangeTextHeight);
}
