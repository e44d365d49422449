// Folding per-step shadow regions into isochrone regions: plain unions and
// intersections over a region list and the three window schemes for a
// required lit duration. All minutes are integers; divisions truncate.
// Results are new regions owned by the caller, or null.
#pragma once

#include <cstddef>

#include "RingTests.h"  // CRegionPtrList

// Folds items 0 .. n-1 into item 0: join(i, j) folds item j into item i.
// Each block of `block` items is folded one at a time into its first item,
// then the blocks pairwise (block 0 takes block 1, block 2 block 3, ...,
// then block 0 block 2, and so on). Every join then meets a partner of at
// most its own size: n items cost n log n where folding all of them one at
// a time into the first costs n squared, as each join walks everything
// folded before. Up to `block` items are folded exactly as one at a time
// (the Boolean operations round crossings to their grid, so another grouping
// may move a vertex by that grid). False as soon as a join answers false.
const size_t kFoldBlock = 256;
template <class Join>
bool FoldPairwise(size_t n, Join join, size_t block = kFoldBlock) {
  if (block == 0) block = 1;
  for (size_t b = 0; b < n; b += block)
    for (size_t j = b + 1; j < n && j < b + block; ++j)
      if (!join(b, j)) return false;
  for (size_t width = block; width < n; width *= 2)
    for (size_t i = 0; i + width < n; i += 2 * width)
      if (!join(i, i + width)) return false;
  return true;
}

int StepsForDuration(int duration, int step, int start, int end);
int CountSteps(unsigned span, unsigned step);

// Fold in place: the first non-null region absorbs every further non-null
// one, pairwise (FoldPairwise; each merged region is deleted); the list is emptied and the folded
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
