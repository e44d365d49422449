/*
 * Turns a point's shaded step minutes into lit intervals with their total and longest. One pass
 * walks the steps and the shaded minutes together, opening a run at a lit step and closing it at
 * the next dark one; the run-count and minimum-length settings then decide what is kept. A point
 * with no shade and no dark step skips the pass and gets the whole window. Overlaps of two
 * interval lists go through the same two settings.
 */
#include "LitIntervals.h"

#include <algorithm>

namespace {
int Length(const CMinutePair& p) { return p.m_nEnd - p.m_nStart; }
}  // namespace

// Quicksort in place, longest first, over lo to hi inclusive; an empty list arrives as hi = -1 and
// is left alone.
void SortIntervalsByLength(CMinutePairArray& list, int lo, int hi) {
  while (lo < hi) {
    CMinutePair pivot = list[lo];
    int p = Length(pivot);
    int i = lo, j = hi;
    while (i < j) {
      while (i < j && Length(list[j]) < p) --j;
      // The pivot is held aside, so its slot is free: each move fills the hole and opens one where
      // the item came from.
      list[i] = list[j];
      while (i < j && Length(list[i]) >= p) ++i;
      list[j] = list[i];
    }
    list[i] = pivot;
    // Recurse into the smaller side, loop on the other (same result).
    if (i - lo < hi - i) {
      // Recursing only into the smaller side keeps the stack depth logarithmic even on sorted
      // input.
      SortIntervalsByLength(list, lo, i - 1);
      lo = i + 1;
    } else {
      SortIntervalsByLength(list, i + 1, hi);
      hi = i - 1;
    }
  }
}

bool ComputeLitIntervals(const CAnalysisParams& params, const CSolarStepArray& steps,
                         CSamplePoint& point) {
  const int nShaded = (int)point.m_shadedMinutes.GetSize();
  // Steps with the sun below the horizon count as shaded.
  bool anyDark = false;
  for (INT_PTR s = 0; s < steps.GetSize() && !anyDark; ++s) anyDark = steps[s].BelowHorizon();
  if (nShaded == 0 && !anyDark) {
    int span = params.m_nEndMinBj - params.m_nStartMinBj;
    point.m_nTotalLit = point.m_nLongestLit = span;
    CMinutePair run(params.m_nStartMinBj, params.m_nEndMinBj);
    if (!params.m_bBeijingTime) {
      // The first and last step minutes already carry the basis offset.
      if (steps.GetSize() > 0) {
        // With a window start of 480 and a first step at 465 the offset is 15, so 480-960 becomes
        // 465-945.
        int offset = params.m_nStartMinBj - (int)steps[0].m_dMinute;
        run = CMinutePair(run.m_nStart - offset, run.m_nEnd - offset);
      }
    }
    point.m_longest = run;
    point.m_litIntervals.RemoveAll();
    point.m_litIntervals.Add(run);
    return true;
  }

  CMinutePairArray runs;
  int k = 0;
  bool inRun = false;
  int runStart = 0;
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    int m = (int)steps[s].m_dMinute;
    bool shaded = false;
    // Shaded minutes must be in step order, since k only moves forward; it stops on the last entry
    // to stay in range.
    if (nShaded > 0 && m == point.m_shadedMinutes[k]) {
      shaded = true;
      if (k < nShaded - 1) ++k;
    }
    if (shaded || steps[s].BelowHorizon()) {
      if (inRun) {
        // A run ends at the first dark step: lit from 480 and shaded at 630 gives 480-630.
        CMinutePair run(runStart, m);
        runs.Add(run);
        inRun = false;
      }
    } else if (!inRun) {
      runStart = m;
      inRun = true;
    }
  }
  if (inRun && steps.GetSize() > 0) {
    int last = (int)steps[steps.GetSize() - 1].m_dMinute;
    // A run that opens on the last step has no length and is dropped.
    if (runStart != last) {
      CMinutePair run(runStart, last);
      runs.Add(run);
    }
  }

  point.m_nTotalLit = 0;
  point.m_nLongestLit = 0;
  point.m_litIntervals.RemoveAll();
  // Sorting first makes the count limit keep the longest runs; the stored intervals are then in
  // length order, not time order.
  if (params.m_bMaxRunsCheck) SortIntervalsByLength(runs, 0, (int)runs.GetSize() - 1);
  for (INT_PTR j = 0; j < runs.GetSize(); ++j) {
    if (params.m_bMaxRunsCheck && j >= params.m_nMaxRuns) break;
    int len = Length(runs[j]);
    if (!params.m_bMinRunCheck || len >= params.m_nMinRunMinutes) {
      point.m_nTotalLit += len;
      point.m_litIntervals.Add(runs[j]);
    }
    if (len > point.m_nLongestLit) {
      point.m_nLongestLit = len;
      point.m_longest = runs[j];
    }
  }
  return true;
}

bool ComputeLitIntervalsForPoints(const CAnalysisParams& params, const CSolarStepArray& steps,
                                  CSamplePointArray& points) {
  for (INT_PTR i = 0; i < points.GetSize(); ++i) ComputeLitIntervals(params, steps, points[i]);
  return true;
}

int IntersectLitIntervals(const CAnalysisParams& params, const CMinutePairArray& a,
                          const CMinutePairArray& b, CMinutePairArray& out) {
  out.RemoveAll();
  int total = 0;
  CMinutePairArray collected;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    for (INT_PTR j = 0; j < b.GetSize(); ++j) {
      int s = std::max(a[i].m_nStart, b[j].m_nStart);
      int e = std::min(a[i].m_nEnd, b[j].m_nEnd);
      // Intervals that only touch, such as 500-600 and 600-700, give s == e and no overlap.
      if (s < e && (!params.m_bMinRunCheck || e - s >= params.m_nMinRunMinutes)) {
        CMinutePair p(s, e);
        collected.Add(p);
        total += e - s;
      }
    }
  }
  if (params.m_bMaxRunsCheck) {
    // Counted again, because the limit may drop some of the overlaps already summed.
    total = 0;
    SortIntervalsByLength(collected, 0, (int)collected.GetSize() - 1);
    for (INT_PTR i = 0; i < collected.GetSize() && i < params.m_nMaxRuns; ++i) {
      out.Add(collected[i]);
      total += Length(collected[i]);
    }
  } else {
    out.Append(collected);
  }
  return total;
}
