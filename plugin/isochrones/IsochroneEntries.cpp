/*
 * Connects the isochrone commands to the routines that run them, asking RefusedOnLockedLayer first
 * where a command names layers, so that a refusal ends it before its routine starts.
 */
#include "IsochroneEntries.h"

#include "IsochroneLabels.h"
#include "LayerTools.h"
#include "PartialIsochrones.h"
#include "PointContours.h"
#include "RegionPointIsochrones.h"
#include "SamplePointIsochrones.h"
#include "FacadeIsochrones.h"
#include "FacadeUnfold.h"
#include "GridIsochrones.h"
#include "ShadowIsochrones.h"
#include "SingleIsochrone.h"
#include "acedads.h"

void LMDSX() {
  if (!RefusedOnLockedLayer({"KD_RZ_SML", "KD_RZ_SML_NETWORK", "KD_RZ_MFX"})) RunFacadeIsochrones();
}

void CMDMAPLINE() {
  if (!RefusedOnLockedLayer({"KD_RZ_SML", "KD_RZ_DIMSML"})) RunSamplePointIsochrones();
}

void DIMMAPLINE() {
  if (!RefusedOnLockedLayer({"KD_RZ_DIMSML"})) RunIsochroneLabels();
}

void DIVMAPLINE() {
  if (!RefusedOnLockedLayer({"KD_RZ_SML", "KD_RZ_DIMSML"})) RunRegionPointIsochrones();
}

// Each line is made on the current layer, then given its layer and minutes.
int mapline() {
  if (!RefusedOnLockedLayer({"KD_RZ_SML"})) return RunPointContours();
  // A refused LISP call still needs a result, so it answers nil with RTNORM; otherwise
  // RunPointContours supplies the host code.
  acedRetNil();
  return RTNORM;
}

int c_lmzk() { return RunFacadeUnfold(); }

void RegisterIsochroneBodies() {
  RegisterPartialIsochrones();
  RegisterSingleIsochrone();
  RegisterShadowIsochrones();
  RegisterGridIsochrones();
}
