#include "LogEntries.h"

#include "acedads.h"

void LOGDLGFILLCHECKLIST() {}

void LOGDLGANSWERCHECKLIST() {}

void LOGDLGINSERTPARA() {}

void LOGDLGDELITEM() {}

void SHOWOPERATEVIEW() {}

int c_kdDelAllLogItem() {
  return RTNORM;
}
