// c:lmzk: lays facade isochrones (mode L) or facade point results (mode P)
// flat into the plan. A copy of every facade stays in place; the facade's own
// entities are turned about the vertical until they run along X, folded down
// about X, marked "PM" 10000 and placed left to right from a picked point.
#pragma once

#include <afx.h>

int RunFacadeUnfold();

// The gap after a facade of W x H (drawing units) with n entities, in metres:
// 2 * int(sqrt((W/u) * (H/u) / n) + 1).
int FacadeUnfoldGap(double width, double height, int count, double unitScale);
