// Building definition: closed outlines on KD_RZ_LK whose thickness is the
// height and whose elevation is the base, marked with KDENTVER "5.5" (values
// in drawing units: metres times the unit scale). The engine reads them with
// GetEntityHeight and GetEntityBaseElevation.
//
// c:jzg turns selected curves into buildings in selection cycles, asks the
// heights and labels them; definebuildhigh and modientelv serve the outside
// LISP routines.
#pragma once

#include "dbid.h"

namespace building_def {
constexpr const char* kWindowGroupLayer = "KD_RZ_WINGRP";
}  // namespace building_def

// Writes the unit mark (kUnitMarkRecord, KDENTVER "5.5") on the entity; false
// after the line naming the entity (what it is, "建筑物" by default) when it
// was not written.
bool WriteUnitMarker(AcDbObjectId id, const char* what = "建筑物");

// c:jzg; answers 0 on every path.
int DefineBuildings();
// definebuildhigh: the selected outlines as a list of entity names, or nil.
int SelectBuildingOutlines();
// modientelv (entity name, real elevation): T when set, else nil.
int ModifyEntityElevation();
