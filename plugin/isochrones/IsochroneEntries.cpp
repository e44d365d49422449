#include "IsochroneEntries.h"

#include "IsochroneLabels.h"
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

void LMDSX() { RunFacadeIsochrones(); }

void CMDMAPLINE() { RunSamplePointIsochrones(); }

void DIMMAPLINE() { RunIsochroneLabels(); }

void DIVMAPLINE() { RunRegionPointIsochrones(); }

int mapline() { return RunPointContours(); }

int c_lmzk() { return RunFacadeUnfold(); }

void RegisterIsochroneBodies() {
  RegisterPartialIsochrones();
  RegisterSingleIsochrone();
  RegisterShadowIsochrones();
  RegisterGridIsochrones();
}
