#include "StoreyLimits.h"

#include <climits>
#include <cmath>

#include "kdnumtext.h"

namespace {

bool Within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

bool IsStoreyCountValue(double v) { return Within(v, 0, kMaxStoreyCount); }
bool IsStoreyHeightValue(double v) { return Within(v, kMinStoreyHeight, kMaxStoreyLength); }
bool IsStoreyOffsetValue(double v) { return Within(v, 0, kMaxStoreyLength); }
bool IsSpacingValue(double v) { return Within(v, kMinSpacing, kMaxStoreyLength); }
bool IsControlHoursValue(double v) { return Within(v, 0, kMaxControlHours); }
bool IsPointNumberValue(double v) { return Within(v, 1, kMaxPointNumber); }
bool IsPlaneHeightValue(double v) { return Within(v, 0, kMaxPlaneHeight); }

bool ParseRealText(const CString& text, double& out) { return KdReadRealText(text, out); }

bool ParseWholeText(const CString& text, int& out) {
  long long v = 0;
  if (!KdReadWholeText(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  return true;
}
