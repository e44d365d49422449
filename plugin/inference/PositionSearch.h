// The scan-and-refine walk of the position inference over shift distances,
// apart from the geometry: it asks an acceptability test and an overlap test
// at the distances it chooses. The scan runs 0, precision, 2 x precision, ...,
// maximum shift; the first acceptable distance is the start, later ones move
// the end; the first refusal after an acceptance (or the end of the scan)
// starts refining the start edge and then the end edge in 0.1 m steps.
#pragma once

#include <afx.h>

#include <functional>
#include <vector>

struct CShiftSearchHooks {
  // The candidate evaluation at a distance (metres).
  std::function<bool(double)> acceptable;
  // Whether the moved proposed outlines cross an existing one at a distance.
  std::function<bool(double)> overlaps;
  // Polled once per search step, before its distance; true cancels.
  std::function<bool()> userBreak;
  // Called once per search step (the progress bar).
  std::function<void()> advance;
  // Optional: the distances the walk may ask next, to be answered ahead (on
  // every core) before the walk asks them one by one; the walk and its
  // results are the same with it or without it. Called with up to
  // lookahead scan distances, and while refining with the middles of the
  // next few brackets whichever way the tests go.
  std::function<void(const std::vector<double>&)> prefetch;
  int lookahead = 16;
};

struct CShiftSearchResult {
  double start = 0.0;
  double end = 0.0;
  bool found = false;      // an acceptable distance was met in the scan
  bool cancelled = false;  // the user broke off
};

// Number of scan steps N: maximum / precision truncated, plus one when the
// maximum differs from N x precision truncated to a whole number.
int ShiftScanSteps(int maxShift, double precision);

CShiftSearchResult SearchShiftRange(int maxShift, double precision, const CShiftSearchHooks& hooks);

// "没有合适位置" when the end is below 1e-7 and nothing was found; otherwise
// "start - end" with both as trimmed reals.
CString FormatShiftRange(const CShiftSearchResult& result);
