#include "IsochroneEntries.h"

#include "IsochroneLabels.h"
#include "PartialIsochrones.h"
#include "ShadowIsochrones.h"
#include "SingleIsochrone.h"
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

void RegisterIsochroneBodies() {
  RegisterPartialIsochrones();
  RegisterSingleIsochrone();
  RegisterShadowIsochrones();
}
