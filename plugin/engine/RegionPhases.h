// Folding per-step shadow regions into isochrone regions: plain unions and
// intersections over a region list and the three window schemes for a
// required lit duration. All minutes are integers; divisions truncate.
// Results are new regions owned by the caller, or null.
#pragma once

#include "RingTests.h"  // CRegionPtrList

int StepsForDuration(int duration, int step, int start, int end);
int CountSteps(unsigned span, unsigned step);

// Fold in place: the first non-null region absorbs every further non-null
// one (each merged region is deleted); the list is emptied and the folded
// region returned. Null when nothing is left or a Boolean operation fails.
AcDbRegion* UniteRegionList(CRegionPtrList& regions);
AcDbRegion* IntersectRegionList(CRegionPtrList& regions);

// regions holds one entry per time step, null for a step without shadow.
// Clones of regions[0 .. count-2] folded: the last step is left out (shade at
// the run's end minute shortens no lit run); a single step is taken itself.
// An empty step adds nothing to the union and makes the intersection null.
AcDbRegion* UniteRegions(const CRegionPtrList& regions);
AcDbRegion* IntersectRegions(const CRegionPtrList& regions);

// Window schemes. Null for a window that does not fit the list, any index
// outside it, and after a failed Boolean operation.
AcDbRegion* IntersectShadowWindows(const CRegionPtrList& regions, int start, int end, int step, int duration);
AcDbRegion* UniteEndShadowRegions(const CRegionPtrList& regions, int start, int end, int step, int duration);
AcDbRegion* UniteEndShadowRegions2(const CRegionPtrList& regions, int start, int end, int step, int duration);
