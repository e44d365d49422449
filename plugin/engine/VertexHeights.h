// Heights at picked corners of the building model and the solid hatch of the
// colour legends.
#pragma once

#include "dbid.h"
#include "gebasic.h"

// The height at a corner of the model near the point (pick box): the top of
// the first roof line or roof face (layer KD_RZ_WD) with a vertex there (the
// highest of that entity's vertices there), else elevation + thickness of
// the first building outline (layer KD_RZ_LK) with a vertex there. False, and
// *height untouched, when nothing matches.
bool PickOutlineAndRoofEntities(AcGePoint3d point, double* height);

// A solid hatch filling the closed boundary, in the colour index.
void MakeSolidHatch(AcDbObjectId boundary, int colourIndex, AcDbObjectId* hatch);
