// Lit intervals of sample points from their shaded step minutes, under the
// two counting options (minimum run length, maximum number of runs).
#pragma once

#include "AnalysisParams.h"
#include "MinutePair.h"
#include "SamplePoint.h"

bool ComputeLitIntervals(const CAnalysisParams& params, const CSolarStepArray& steps,
                         CSamplePoint& point);
bool ComputeLitIntervalsForPoints(const CAnalysisParams& params, const CSolarStepArray& steps,
                                  CSamplePointArray& points);
// Overlaps of two lit-interval lists under the same options; answers their total.
int IntersectLitIntervals(const CAnalysisParams& params, const CMinutePairArray& a,
                          const CMinutePairArray& b, CMinutePairArray& out);
// list[lo..hi] by length, longest first (quicksort, first element as pivot).
void SortIntervalsByLength(CMinutePairArray& list, int lo, int hi);
