#include "IsochroneEntries.h"

#include "ShadowIsochrones.h"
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

void RegisterIsochroneBodies() { RegisterShadowIsochrones(); }
