// The one reading of a number typed into an edit, shared by the data exchange
// and every program that reads an edit's text apart from it.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kd_numtext {

inline const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
inline bool Digit(char c) { return c >= '0' && c <= '9'; }
inline const char* Digits(const char* p) {
  while (Digit(*p)) ++p;
  return p;
}

}  // namespace kd_numtext

// A decimal number with blanks (spaces, tabs) around it at most: an optional
// sign, digits with at most one point (a digit on either side of it at least,
// so ".5", "5." and "-.0"), an optional exponent; a double holds it: not
// beyond one ("1e400"), nor so small that it would read as 0 ("1e-400").
// Anything else is no number: an empty text, "0x10", "inf", "nan", "1,5",
// full-width digits.
inline bool KdReadRealText(const char* text, double& out) {
  using namespace kd_numtext;
  if (text == nullptr) return false;
  const char* s = SkipBlanks(text);
  const char* p = s;
  if (*p == '+' || *p == '-') ++p;
  const char* whole = p;
  p = Digits(p);
  bool digits = p != whole;
  if (*p == '.') {
    const char* fraction = ++p;
    p = Digits(p);
    digits = digits || p != fraction;
  }
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    const char* exponent = q;
    q = Digits(q);
    if (q == exponent) return false;
    p = q;
  }
  if (*SkipBlanks(p) != 0) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end != p || !std::isfinite(v) || (v == 0 && errno == ERANGE)) return false;
  out = v;
  return true;
}

// A whole number the same way: an optional sign and digits, blanks around;
// false beyond the range of long long.
inline bool KdReadWholeText(const char* text, long long& out) {
  using namespace kd_numtext;
  if (text == nullptr) return false;
  const char* s = SkipBlanks(text);
  const char* p = s;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  p = Digits(p);
  if (p == digits || *SkipBlanks(p) != 0) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (end != p || errno == ERANGE) return false;
  out = v;
  return true;
}
