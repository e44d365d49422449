// Sample-point isochrones inside an analysis region (DIVMAPLINE): the step
// shadows are cut to the region, no 0-minute line is drawn, a level is drawn
// only when it gained micro-regions, and only the isochrone segments inside
// the region (not along its edge) are drawn, each as its own polyline.
#pragma once

#include "gearrays.h"

// Body of DIVMAPLINE (runs the panel's guards itself).
void RunRegionPointIsochrones();

// The closed rectangle P, (Q.x, P.y), Q, (P.x, Q.y), P.
void MakeRectangleRing(const AcGePoint3d& p, const AcGePoint3d& q, AcGePoint3dArray& out);

// Above 5500 micro-regions the user is asked whether to go on.
bool ConfirmMicroRegionCount(int count);
