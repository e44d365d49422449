// Test points of a window group: one multi-storey point at the window centre
// (centre rule) or one at each window end (two-ends rule). An engine routine
// that sits here because it builds CMlPt columns from CWindowGroup records,
// both of which live above the engine.
#pragma once

#include "MlPt.h"
#include "WindowGroup.h"

// Centre rule: first = the column at the insertion point. Two-ends rule:
// first and second = the columns half the window width (times the unit scale)
// to either side, first along angle - pi/2, second along angle + pi/2. Each
// column is numbered with the window number, has the group's floors with
// their overrides, and the direction angle + 1.5707963. second is untouched
// under the centre rule. False when first has no storeys (or, with two ends,
// second has not as many).
bool BuildWindowSamplePoints(CWindowGroup group, CMlPt& first, CMlPt& second, bool centreRule);
