/*
 * Turns the fields of a struct tm into English text by the format codes of the Microsoft C
 * runtime. KdStrftime walks the format once, takes names from the fixed tables and numbers through
 * Num, and calls itself for the composite codes. It reads neither locale nor clock, so the result
 * depends on its two arguments alone.
 */
#include "TimeFormat.h"

#include <cstdio>

namespace {
const char* const kDayAbbr[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayFull[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonAbbr[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonFull[] = {"January", "February", "March", "April", "May", "June",
                                "July", "August", "September", "October", "November", "December"};

// digits is a minimum width filled with zeros; noZeros, set by the '#' flag, drops them, so day 5
// prints as "5" instead of "05".
void Num(std::string& out, int v, int digits, bool noZeros) {
  char buf[16];
  if (noZeros)
    snprintf(buf, sizeof buf, "%d", v);
  else
    snprintf(buf, sizeof buf, "%0*d", digits, v);
  out += buf;
}

// The remainder of a negative v is negative in C++, so m is added: -1 with m 7 gives 6. This keeps
// the table indexes in range.
int Mod(int v, int m) { return ((v % m) + m) % m; }
}  // namespace

std::string KdStrftime(const char* format, const struct tm& t) {
  std::string out;
  if (!format) return out;
  int wday = Mod(t.tm_wday, 7), mon = Mod(t.tm_mon, 12);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    bool alt = false;
    if (*p == '#') {
      alt = true;
      ++p;
    }
    // A format that ends in "%" or "%#" must stop here, or the loop's step would pass the
    // terminator.
    if (!*p) break;
    switch (*p) {
      case 'a': out += kDayAbbr[wday]; break;
      case 'A': out += kDayFull[wday]; break;
      case 'b': out += kMonAbbr[mon]; break;
      case 'B': out += kMonFull[mon]; break;
      case 'c':
        out += alt ? KdStrftime("%A, %B %#d, %Y, %H:%M:%S", t) : KdStrftime("%m/%d/%y %H:%M:%S", t);
        break;
      case 'd': Num(out, t.tm_mday, 2, alt); break;
      case 'H': Num(out, t.tm_hour, 2, alt); break;
      // Hours 0 and 12 both print as 12, and 13 prints as 1.
      case 'I': Num(out, (t.tm_hour % 12) == 0 ? 12 : t.tm_hour % 12, 2, alt); break;
      case 'j': Num(out, t.tm_yday + 1, 3, alt); break;
      case 'm': Num(out, t.tm_mon + 1, 2, alt); break;
      case 'M': Num(out, t.tm_min, 2, alt); break;
      case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
      case 'S': Num(out, t.tm_sec, 2, alt); break;
      // Days before the first Sunday are week 0. If the year starts on a Wednesday, day 0 gives (0
      // + 7 - 3) / 7 = 0 and Sunday, day 4, gives 11 / 7 = 1.
      case 'U': Num(out, (t.tm_yday + 7 - wday) / 7, 2, alt); break;
      case 'w': Num(out, wday, 1, alt); break;
      // The shift by 6 makes Monday day 0 of the week and Sunday day 6.
      case 'W': Num(out, (t.tm_yday + 7 - ((wday + 6) % 7)) / 7, 2, alt); break;
      case 'x': out += alt ? KdStrftime("%A, %B %#d, %Y", t) : KdStrftime("%m/%d/%y", t); break;
      case 'X': out += KdStrftime("%H:%M:%S", t); break;
      case 'y': Num(out, Mod(t.tm_year + 1900, 100), 2, alt); break;
      case 'Y': Num(out, t.tm_year + 1900, 4, alt); break;
      case 'z':
      case 'Z': break;   // no time zone name
      case '%': out += '%'; break;
      default: break;
    }
  }
  return out;
}
