#include "IsochroneEntries.h"

#include "acedads.h"

void LMDSX() {}

void CMDMAPLINE() {}

void DIMMAPLINE() {}

void DIVMAPLINE() {}

int mapline() {
  return RTNORM;
}

int c_lmzk() {
  return RTNORM;
}
