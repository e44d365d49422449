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
constexpr const char* kUnitMarkValue = "5.5";
}  // namespace building_def

// Writes KDENTVER "5.5" (key 10001, group 1000) on the entity.
bool WriteUnitMarker(AcDbObjectId id);

// c:jzg; answers 0 on every path.
int DefineBuildings();
// definebuildhigh: the selected outlines as a list of entity names, or nil.
int SelectBuildingOutlines();
// modientelv (entity name, real elevation): T when set, else nil.
int ModifyEntityElevation();
