// Cleaning and checking a building outline before it is defined as a building.
#pragma once

#include "dbid.h"
#include "gelnsg3d.h"

// Removes repeated vertices of a lightweight polyline, closes it and refuses
// crossing, touching or coincident sides. 0 usable (or no lightweight
// polyline), 1 crossing or touching, -1 coincident sides or not openable,
// -2 one vertex or none left.
int MergeOutlineSegments(const AcDbObjectId& outline);

// Whether straight segment a runs along b over a stretch (not symmetric).
bool SegmentsOverlap(AcGeLineSeg3d a, AcGeLineSeg3d b, double tol);
