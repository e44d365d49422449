#include "StoreyLimits.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

bool Within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// The whole text (blanks around it allowed) through the C conversion; false
// when nothing or not all of it converts, or the value overflows.
template <class T, class Convert>
bool ConvertWhole(const CString& text, Convert convert, T& out) {
  CString t = text;
  t.Trim(" \t");
  if (t.IsEmpty()) return false;
  const char* s = t;
  char* end = nullptr;
  errno = 0;
  out = convert(s, &end);
  return end != s && *end == '\0' && errno != ERANGE;
}

}  // namespace

bool IsStoreyCountValue(double v) { return Within(v, 0, kMaxStoreyCount); }
bool IsStoreyHeightValue(double v) { return Within(v, kMinStoreyHeight, kMaxStoreyLength); }
bool IsStoreyOffsetValue(double v) { return Within(v, 0, kMaxStoreyLength); }
bool IsSpacingValue(double v) { return Within(v, kMinSpacing, kMaxStoreyLength); }
bool IsControlHoursValue(double v) { return Within(v, 0, kMaxControlHours); }
bool IsPointNumberValue(double v) { return Within(v, 1, kMaxPointNumber); }
bool IsPlaneHeightValue(double v) { return Within(v, 0, kMaxPlaneHeight); }

bool ParseRealText(const CString& text, double& out) {
  double v = 0;
  if (!ConvertWhole(text, [](const char* s, char** end) { return std::strtod(s, end); }, v) || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

bool ParseWholeText(const CString& text, int& out) {
  long v = 0;
  if (!ConvertWhole(text, [](const char* s, char** end) { return std::strtol(s, end, 10); }, v) || v < INT_MIN ||
      v > INT_MAX)
    return false;
  out = (int)v;
  return true;
}
