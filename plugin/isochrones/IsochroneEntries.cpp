#include "IsochroneEntries.h"

#include "IsochroneLabels.h"
#include "ShadowIsochrones.h"
#include "acedads.h"

void LMDSX() {}

void CMDMAPLINE() {}

void DIMMAPLINE() { RunIsochroneLabels(); }

void DIVMAPLINE() {}

int mapline() {
  return RTNORM;
}

int c_lmzk() {
  return RTNORM;
}

void RegisterIsochroneBodies() { RegisterShadowIsochrones(); }
