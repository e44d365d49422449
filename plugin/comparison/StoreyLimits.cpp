/*
 * Range tests and strict number parsing for storey values typed in edits or kept in files. The
 * parsers write their output only on success, so a caller's value survives a refused text.
 */
#include "StoreyLimits.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Both ends are inclusive; NaN and infinities are refused whatever the limits.
bool Within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// The text without surrounding blanks; false when nothing is left.
bool Trimmed(const CString& text, CString& out) {
  out = text;
  out.Trim(" \t");
  return !out.IsEmpty();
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
  CString t;
  if (!Trimmed(text, t)) return false;
  const char* s = t;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  // In "3m" the parse stops at the m, so *end is not the terminator and the text is refused.
  if (end == s || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseWholeText(const CString& text, int& out) {
  CString t;
  if (!Trimmed(text, t)) return false;
  const char* s = t;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  // Base 10 stops at a point, so "5.5" is refused, not cut to 5.
  if (end == s || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  return true;
}
