// c:lmzk: lays facade isochrones (mode L) or facade point results (mode P)
// flat into the plan. A copy of every facade stays in place; the facade's own
// entities are turned about the vertical until they run along X, folded down
// about X, marked "PM" 10000 and placed left to right from a picked point.
#pragma once

#include <afx.h>

#include "dbid.h"

int RunFacadeUnfold();

// The facade angle of an entity (key 10703 of app, radians, read as atof
// reads it: an unreadable text is 0). False for an angle that is not finite
// or beyond a full turn either way: such a facade is named and left as it
// is, before anything of the run changes.
bool ReadFacadeAngle(const AcDbObjectId& id, const char* app, double& radians);

// The gap after a facade of W x H (drawing units) with n entities, in metres:
// 2 * int(sqrt((W/u) * (H/u) / n) + 1).
int FacadeUnfoldGap(double width, double height, int count, double unitScale);
