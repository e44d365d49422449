// COleDateTime and COleDateTimeSpan with the framework's own day arithmetic.
#include "afxdisp.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "TimeFormat.h"
#include "headless.h"

namespace {
const long kMinDate = -657434L;   // about year 100
const long kMaxDate = 2958465L;   // about year 9999
// Half a second as a fraction of a day: 1 / (2 * 86400).
const double kHalfSecond = 1.0 / 172800.0;
const long kMaxDaysInSpan = 3615897L;
// Days before each month in a common year: entry m - 1 is the total before month m and entry m the
// total through its end. Leap days are handled by the callers.
const int kMonthDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The framework's internal tm: full year, month 1-12, day of week 1 = Sunday,
// day of year 1-366.
struct OleTm {
  int year, mon, mday, hour, min, sec, wday, yday;
};

// Turns calendar parts into a day number plus a day fraction. dtDest is written only on success,
// so a failed call leaves the old value in place.
bool OleDateFromTm(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond,
                   DATE& dtDest) {
  if (wYear > 9999 || wMonth < 1 || wMonth > 12) return false;
  bool bLeapYear = ((wYear & 3) == 0) && ((wYear % 100) != 0 || (wYear % 400) == 0);
  // For February this is 59 - 31 = 28, and the extra day is granted only when 29 February of a
  // leap year is asked for.
  int nDaysInMonth = kMonthDays[wMonth] - kMonthDays[wMonth - 1] +
                     ((bLeapYear && wDay == 29 && wMonth == 2) ? 1 : 0);
  if (wDay < 1 || wDay > nDaysInMonth || wHour > 23 || wMinute > 59 || wSecond > 59) return false;
  // Counts days from year 0. The year / 4, / 100 and / 400 terms already include this year's leap
  // day, so dates in January and February of a leap year must give it back. For 2000-01-01: 730000
  // + 500 - 20 + 5 + 0 + 1 = 730486, less 1 is 730485, and less 693959 is 36526.
  long nDate = wYear * 365L + wYear / 4 - wYear / 100 + wYear / 400 + kMonthDays[wMonth - 1] + wDay;
  if (wMonth <= 2 && bLeapYear) --nDate;
  // 693959 is the same count for 1899-12-30, which makes that day zero.
  nDate -= 693959L;
  double dblTime = (((long)wHour * 3600L) + ((long)wMinute * 60L) + ((long)wSecond)) / 86400.;
  // The fraction is always a time counted forward from midnight, even on negative days, so it is
  // subtracted there: noon on day -1 is -1.5, not -0.5.
  dtDest = (double)nDate + ((nDate >= 0) ? dblTime : -dblTime);
  return true;
}

// Reverse of OleDateFromTm: peels off 400-year, 100-year, 4-year and single-year blocks, then
// finds the month. For 45352 the absolute day is 739311, which is 5 cycles plus 8826 days, then 6
// four-year blocks plus 60 days, so day 61 of 2024, or 1 March.
bool TmFromOleDate(DATE dtSrc, OleTm& tmDest) {
  if (!(dtSrc <= kMaxDate && dtSrc >= kMinDate)) return false;   // NaN too
  long nDaysAbsolute, nSecsInDay, nMinutesInDay, n400Years, n400Century, n4Years, n4Day, n4Yr;
  bool bLeap4 = true;
  double dblDate = dtSrc;
  // Rounds to the nearest second, because the later casts truncate. The shift goes away from zero,
  // as the size of the fraction is the time for either sign.
  dblDate += ((dtSrc > 0.0) ? kHalfSecond : -kHalfSecond);
  // The cast truncates toward zero, so -1.0 and -1.5 both land on day -1.
  nDaysAbsolute = (long)dblDate + 693959L;
  dblDate = fabs(dblDate);
  nSecsInDay = (long)((dblDate - floor(dblDate)) * 86400.);
  // Day zero gives (693959 - 1) % 7 + 1 = 7, a Saturday.
  tmDest.wday = (int)((nDaysAbsolute - 1) % 7L) + 1;
  n400Years = nDaysAbsolute / 146097L;
  nDaysAbsolute %= 146097L;
  // 146097 days make 400 years and 36524 a century without a leap day in its first year. The first
  // century of a cycle is one day longer, hence the - 1: day 36524 still belongs to century 0 and
  // day 36525 starts century 1.
  n400Century = (nDaysAbsolute - 1) / 36524L;
  if (n400Century != 0) {
    nDaysAbsolute = (nDaysAbsolute - 1) % 36524L;
    // Later centuries open with a common year, so their first four-year block has 1460 days;
    // adding 1 lines the remaining blocks up with 1461.
    n4Years = (nDaysAbsolute + 1) / 1461L;
    if (n4Years != 0) {
      n4Day = (nDaysAbsolute + 1) % 1461L;
    } else {
      // First block of such a century, as in 1900 to 1903: no leap year in it, so plain division
      // by 365 is enough.
      bLeap4 = false;
      n4Day = nDaysAbsolute;
    }
  } else {
    n4Years = nDaysAbsolute / 1461L;
    n4Day = nDaysAbsolute % 1461L;
  }
  if (bLeap4) {
    // The leap year comes first in a block and holds days 0 to 365. Subtracting 1 keeps day 365 in
    // year 0 and puts day 366 in year 1.
    n4Yr = (n4Day - 1) / 365;
    if (n4Yr != 0) n4Day = (n4Day - 1) % 365;
  } else {
    n4Yr = n4Day / 365;
    n4Day %= 365;
  }
  tmDest.yday = (int)n4Day + 1;
  tmDest.year = (int)(n400Years * 400 + n400Century * 100 + n4Years * 4 + n4Yr);
  bool feb29 = false;
  if (n4Yr == 0 && bLeap4) {
    // Zero-based day 59 of a leap year is 29 February, which the common-year table cannot express.
    // Later days move back by one so that the table fits them.
    if (n4Day == 59) {
      tmDest.mon = 2;
      tmDest.mday = 29;
      feb29 = true;
    } else if (n4Day >= 60) {
      --n4Day;
    }
  }
  if (!feb29) {
    ++n4Day;
    // Dividing by 32 gives a first guess that is never past the right month, so the loop only has
    // to step forward. Day 60 starts at month 2, and 60 > 59 moves it to 3.
    for (tmDest.mon = (int)(n4Day >> 5) + 1; n4Day > kMonthDays[tmDest.mon]; tmDest.mon++) {
    }
    tmDest.mday = (int)(n4Day - kMonthDays[tmDest.mon - 1]);
  }
  if (nSecsInDay == 0) {
    tmDest.hour = tmDest.min = tmDest.sec = 0;
  } else {
    tmDest.sec = (int)(nSecsInDay % 60L);
    nMinutesInDay = nSecsInDay / 60L;
    tmDest.min = (int)(nMinutesInDay % 60);
    tmDest.hour = (int)(nMinutesInDay / 60);
  }
  return true;
}

// Shifts the one-based month, weekday and day of year to the zero-based ranges of struct tm; -1
// leaves daylight saving undetermined.
struct tm ToStandardTm(const OleTm& o) {
  struct tm t;
  memset(&t, 0, sizeof t);
  t.tm_year = o.year - 1900;
  t.tm_mon = o.mon - 1;
  t.tm_mday = o.mday;
  t.tm_hour = o.hour;
  t.tm_min = o.min;
  t.tm_sec = o.sec;
  t.tm_wday = o.wday - 1;
  t.tm_yday = o.yday - 1;
  t.tm_isdst = -1;
  return t;
}

// Negative dates are not continuous (-1.25 is a quarter into day -1); these
// map them to a linear scale and back.
double DoubleFromDate(DATE dt) {
  if (dt >= 0) return dt;
  // For -1.25, temp is -1 and the result is -1 + 0.25 = -0.75, a quarter of a day after -1.
  double temp = ceil(dt);
  return temp - (dt - temp);
}
DATE DateFromDouble(double dbl) {
  if (dbl >= 0) return dbl;
  // For -0.75, temp is -1 and the result is -1 - 0.25 = -1.25, undoing the mapping above.
  double temp = floor(dbl);
  return temp + (temp - dbl);
}

const char kInvalidDateTime[] = "Invalid DateTime";
const char kInvalidSpan[] = "Invalid DateTimeSpan";
}  // namespace

// ---- COleDateTime ----
COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime((time_t)headless::Now()); }

COleDateTime& COleDateTime::operator=(time_t timeSrc) {
  struct tm t;
  if (!headless::LocalTime(timeSrc, t)) {
    m_dt = 0;
    m_status = invalid;
    return *this;
  }
  SetDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return *this;
}

// Leaves st untouched on FALSE. The weekday becomes zero-based with Sunday as 0, and milliseconds
// are 0 because decoding rounds to whole seconds.
BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
  OleTm t;
  if (m_status != valid || !TmFromOleDate(m_dt, t)) return FALSE;
  st.wYear = (WORD)t.year;
  st.wMonth = (WORD)t.mon;
  st.wDayOfWeek = (WORD)(t.wday - 1);
  st.wDay = (WORD)t.mday;
  st.wHour = (WORD)t.hour;
  st.wMinute = (WORD)t.min;
  st.wSecond = (WORD)t.sec;
  st.wMilliseconds = 0;
  return TRUE;
}

// Returns 0 on success and 1 on failure. The range tests must run before the casts, since a WORD
// cast would turn an hour of 65537 into 1. A failure changes only the status; m_dt keeps its
// earlier value.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  // The parts are taken as unsigned 16-bit values: a negative part is out of range.
  bool ok = nYear >= 0 && nMonth >= 0 && nDay >= 0 && nHour >= 0 && nMin >= 0 && nSec >= 0 &&
            nYear <= 0xFFFF && nMonth <= 0xFFFF && nDay <= 0xFFFF && nHour <= 0xFFFF &&
            nMin <= 0xFFFF && nSec <= 0xFFFF &&
            OleDateFromTm((WORD)nYear, (WORD)nMonth, (WORD)nDay, (WORD)nHour, (WORD)nMin, (WORD)nSec, m_dt);
  m_status = ok ? valid : invalid;
  return m_status == valid ? 0 : 1;
}

// Each getter decodes the whole date again and returns AFX_OLE_DATETIME_ERROR when the status is
// not valid or the value is out of range.
#define KD_OLE_GET(name, field)                                              \
  int COleDateTime::name() const {                                           \
    OleTm t;                                                                 \
    if (m_status == valid && TmFromOleDate(m_dt, t)) return t.field;         \
    return AFX_OLE_DATETIME_ERROR;                                           \
  }
KD_OLE_GET(GetYear, year)
KD_OLE_GET(GetMonth, mon)
KD_OLE_GET(GetDay, mday)
KD_OLE_GET(GetHour, hour)
KD_OLE_GET(GetMinute, min)
KD_OLE_GET(GetSecond, sec)
KD_OLE_GET(GetDayOfWeek, wday)
KD_OLE_GET(GetDayOfYear, yday)
#undef KD_OLE_GET

bool COleDateTime::operator<(const COleDateTime& d) const { return DoubleFromDate(m_dt) < DoubleFromDate(d.m_dt); }
// Raw values order wrongly within a negative day: -1.75 is later than -1.25. On the linear scale
// they become -0.25 and -0.75. The status is not consulted.
bool COleDateTime::operator>(const COleDateTime& d) const { return DoubleFromDate(m_dt) > DoubleFromDate(d.m_dt); }
bool COleDateTime::operator<=(const COleDateTime& d) const { return DoubleFromDate(m_dt) <= DoubleFromDate(d.m_dt); }
bool COleDateTime::operator>=(const COleDateTime& d) const { return DoubleFromDate(m_dt) >= DoubleFromDate(d.m_dt); }

// Null takes precedence over invalid when the operands differ in status.
COleDateTime COleDateTime::operator+(const COleDateTimeSpan& dateSpan) const {
  COleDateTime r;
  if (m_status == null || dateSpan.m_status == COleDateTimeSpan::null) {
    r.m_status = null;
    return r;
  }
  if (m_status == invalid || dateSpan.m_status == COleDateTimeSpan::invalid) {
    r.m_status = invalid;
    return r;
  }
  // The sum is taken on the linear scale: -1.5 becomes -0.5, and adding one day gives 0.5, noon on
  // day zero.
  r.m_dt = DateFromDouble(DoubleFromDate(m_dt) + dateSpan.m_span);
  // Written as a negated range test so that a NaN also ends up invalid.
  if (!(r.m_dt <= kMaxDate && r.m_dt >= kMinDate)) r.m_status = invalid;
  return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& dateSpan) const { return *this + (-dateSpan); }

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& dateSpan) {
  *this = *this + dateSpan;
  return *this;
}

COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& dateSpan) {
  *this = *this - dateSpan;
  return *this;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const {
  COleDateTimeSpan r;
  if (m_status == null || date.m_status == null) {
    r.m_status = COleDateTimeSpan::null;
    return r;
  }
  if (m_status == invalid || date.m_status == invalid) {
    r.m_status = COleDateTimeSpan::invalid;
    return r;
  }
  // Both dates go through the linear scale, so a difference across day zero comes out right.
  r.m_span = DoubleFromDate(m_dt) - DoubleFromDate(date.m_dt);
  if (r.m_span < -kMaxDaysInSpan || r.m_span > kMaxDaysInSpan) r.m_status = COleDateTimeSpan::invalid;
  return r;
}

CString COleDateTime::Format(LPCSTR pFormat) const {
  if (m_status == null) return CString();
  OleTm t;
  if (m_status != valid || !TmFromOleDate(m_dt, t)) return CString(kInvalidDateTime);
  return CString(KdStrftime(pFormat, ToStandardTm(t)));
}

// Uses a fixed year-month-day layout whatever the locale. Without flags, day zero counts as "no
// date" and midnight as "no time"; the date is tested first, so midnight on day zero prints as
// 0:00:00.
CString COleDateTime::Format(DWORD dwFlags, LCID) const {
  if (m_status == null) return CString();
  OleTm t;
  if (m_status != valid || !TmFromOleDate(m_dt, t)) return CString(kInvalidDateTime);
  CString date, time;
  date.Format("%d-%d-%d", t.year, t.mon, t.mday);
  time.Format("%d:%02d:%02d", t.hour, t.min, t.sec);
  bool hasTime = t.hour || t.min || t.sec;
  bool hasDate = !(t.year == 1899 && t.mon == 12 && t.mday == 30);
  if (dwFlags & VAR_DATEVALUEONLY) return date;
  if (dwFlags & VAR_TIMEVALUEONLY) return time;
  if (!hasDate) return time;
  if (!hasTime) return date;
  return date + " " + time;
}

// Accepts a year-first date, a time, or both in that order. Missing parts default to day zero and
// midnight.
BOOL COleDateTime::ParseDateTime(LPCSTR lpszDate, DWORD dwFlags, LCID) {
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
  bool gotDate = false, gotTime = false;
  const char* p = lpszDate ? lpszDate : "";
  auto skipSpace = [&p]() { while (*p == ' ' || *p == '\t') ++p; };
  auto number = [&p](int& v) {
    if (*p < '0' || *p > '9') return false;
    v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return true;
  };
  skipSpace();
  const char* start = p;
  int a;
  // The first number is only tentatively a year. In "2:30 PM" it is followed by a colon, so p goes
  // back to the start and the text is read as a time.
  if (number(a) && (*p == '-' || *p == '/')) {
    char sep = *p++;
    int b, c;
    // Both separators must match, so "2024-3/5" fails. The increment may step past the terminator,
    // but that mismatch goes to bad without reading p again.
    if (!number(b) || *p++ != sep || !number(c)) goto bad;
    y = a, mo = b, d = c;
    gotDate = true;
    skipSpace();
  } else {
    p = start;
  }
  if (*p) {
    if (!number(h) || *p++ != ':' || !number(mi)) goto bad;
    if (*p == ':') {
      ++p;
      if (!number(s)) goto bad;
    }
    skipSpace();
    if ((p[0] == 'P' || p[0] == 'p') && (p[1] == 'M' || p[1] == 'm')) {
      // 2 PM becomes 14 while 12 PM stays 12; below, 12 AM becomes 0.
      if (h < 12) h += 12;
      p += 2;
    } else if ((p[0] == 'A' || p[0] == 'a') && (p[1] == 'M' || p[1] == 'm')) {
      if (h == 12) h = 0;
      p += 2;
    }
    skipSpace();
    if (*p) goto bad;
    gotTime = true;
  }
  if (!gotDate && !gotTime) goto bad;
  // The flags apply after parsing, so the dropped part must still be well formed, though its range
  // is no longer checked.
  if (dwFlags & VAR_TIMEVALUEONLY) y = 1899, mo = 12, d = 30;
  if (dwFlags & VAR_DATEVALUEONLY) h = mi = s = 0;
  if (SetDateTime(y, mo, d, h, mi, s) != 0) goto bad;
  return TRUE;
bad:
  // Unlike a failed SetDateTime, a failed parse also resets the value to zero.
  m_dt = 0;
  m_status = invalid;
  return FALSE;
}

// ---- COleDateTimeSpan ----
void COleDateTimeSpan::SetDateTimeSpan(long lDays, int nHours, int nMins, int nSecs) {
  // Parts are simply summed without range limits, so 36 hours gives 1.5 days.
  m_span = lDays + ((double)nHours) / 24 + ((double)nMins) / (24 * 60) + ((double)nSecs) / (24 * 60 * 60);
  m_status = valid;
}

double COleDateTimeSpan::GetTotalHours() const { return m_span * 24; }
double COleDateTimeSpan::GetTotalMinutes() const { return m_span * 24 * 60; }
double COleDateTimeSpan::GetTotalSeconds() const { return m_span * 24 * 60 * 60; }

namespace {
// The span in whole seconds, rounded to the nearest second.
long long SpanSeconds(double span) { return llround(span * 86400.0); }
}  // namespace

long COleDateTimeSpan::GetDays() const { return (long)(SpanSeconds(m_span) / 86400); }
long COleDateTimeSpan::GetHours() const { return (long)(SpanSeconds(m_span) / 3600 % 24); }
long COleDateTimeSpan::GetMinutes() const { return (long)(SpanSeconds(m_span) / 60 % 60); }
long COleDateTimeSpan::GetSeconds() const { return (long)(SpanSeconds(m_span) % 60); }

CString COleDateTimeSpan::Format(LPCSTR pFormat) const {
  if (m_status == null) return CString();
  if (m_status != valid) return CString(kInvalidSpan);
  CString out, part;
  for (const char* p = pFormat ? pFormat : ""; *p; ++p) {
    // A percent sign at the very end has no specifier and is copied as it stands.
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'D': part.Format("%ld", GetDays()); out += part; break;
      case 'H': part.Format("%02ld", GetHours()); out += part; break;
      case 'M': part.Format("%02ld", GetMinutes()); out += part; break;
      case 'S': part.Format("%02ld", GetSeconds()); out += part; break;
      case '%': out += '%'; break;
      // Unknown specifiers are kept in the output together with their percent sign.
      default: out += '%'; out += *p; break;
    }
  }
  return out;
}

// ---- Archive form ----
CArchive& operator<<(CArchive& ar, const COleDateTime& dateSrc) {
  // Status first, as a LONG, then the value; operator>> reads in the same order, so the two must
  // change together.
  return ar << (LONG)dateSrc.m_status << dateSrc.m_dt;
}
CArchive& operator>>(CArchive& ar, COleDateTime& dateSrc) {
  LONG status;
  ar >> status >> dateSrc.m_dt;
  dateSrc.m_status = (COleDateTime::DateTimeStatus)status;
  return ar;
}
CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& spanSrc) {
  return ar << (LONG)spanSrc.m_status << spanSrc.m_span;
}
CArchive& operator>>(CArchive& ar, COleDateTimeSpan& spanSrc) {
  LONG status;
  ar >> status >> spanSrc.m_span;
  spanSrc.m_status = (COleDateTimeSpan::DateTimeSpanStatus)status;
  return ar;
}
