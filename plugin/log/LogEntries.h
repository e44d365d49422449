// Entry points of the analysis log window.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code. Entries whose features are not built yet do nothing.
#pragma once

// Refills the analysis-log list.
void LOGDLGFILLCHECKLIST();
// Shows the selected log entry.
void LOGDLGANSWERCHECKLIST();
// Inserts the selected log entry as analysis notes.
void LOGDLGINSERTPARA();
// Deletes the selected log entry.
void LOGDLGDELITEM();
// Restores the named view of a log entry.
void SHOWOPERATEVIEW();
// c:kdDelAllLogItem: deletes all log entries shown in the log window.
int c_kdDelAllLogItem();

// Registers this subsystem's panel bodies (legend, drawing notes) and the
// text-height change with the lower layers; called once at load.
void RegisterLogBodies();
