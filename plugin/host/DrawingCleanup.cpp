#include "DrawingCleanup.h"

#include "acedads.h"

void CLEARSCR() {}

void STARTCLEAR() {}

int c_kdClear() {
  return RTNORM;
}
