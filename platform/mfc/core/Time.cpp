// CTime (seconds since 1970, local time) and CTimeSpan.
#include "afx.h"

#include <cstring>
#include <ctime>

#include "TimeFormat.h"
#include "headless.h"

namespace {
struct tm Local(long long t) {
  struct tm r;
  // When the conversion fails all fields are zero, so the getters report year 1900, month 1 and
  // day 0.
  if (!headless::LocalTime(t, r)) memset(&r, 0, sizeof r);
  return r;
}
}  // namespace

CTime CTime::GetCurrentTime() { return CTime(headless::Now()); }

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  struct tm t;
  memset(&t, 0, sizeof t);
  // struct tm counts years from 1900 and months from 0, so 2024 and 3 are stored as 124 and 2.
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMin;
  t.tm_sec = nSec;
  // As in the C library, a negative value, the default, means it is not known whether daylight
  // saving applies.
  t.tm_isdst = nDST;
  m_time = headless::MakeLocalTime(t);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

// Each getter converts m_time afresh; no broken-down time is kept in the object.
int CTime::GetYear() const { return Local(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return Local(m_time).tm_mon + 1; }
int CTime::GetDay() const { return Local(m_time).tm_mday; }
int CTime::GetHour() const { return Local(m_time).tm_hour; }
int CTime::GetMinute() const { return Local(m_time).tm_min; }
int CTime::GetSecond() const { return Local(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return Local(m_time).tm_wday + 1; }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  struct tm t = Local(m_time);
  st.wYear = (WORD)(t.tm_year + 1900);
  st.wMonth = (WORD)(t.tm_mon + 1);
  // SYSTEMTIME counts weekdays from 0 for Sunday, so there is no +1 as in GetDayOfWeek.
  st.wDayOfWeek = (WORD)t.tm_wday;
  st.wDay = (WORD)t.tm_mday;
  st.wHour = (WORD)t.tm_hour;
  st.wMinute = (WORD)t.tm_min;
  st.wSecond = (WORD)t.tm_sec;
  st.wMilliseconds = 0;
  return TRUE;
}

CString CTime::Format(LPCSTR pFormat) const { return CString(KdStrftime(pFormat, Local(m_time))); }

CString CTime::FormatGmt(LPCSTR pFormat) const {
  struct tm r;
  time_t tt = (time_t)m_time;
  if (gmtime_r(&tt, &r) == nullptr) memset(&r, 0, sizeof r);
  return CString(KdStrftime(pFormat, r));
}

CString CTimeSpan::Format(LPCSTR pFormat) const {
  CString out, part;
  for (const char* p = pFormat ? pFormat : ""; *p; ++p) {
    // A percent sign at the very end is copied as text, which keeps the switch from reading the
    // terminator as a code.
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'D': part.Format("%ld", GetDays()); out += part; break;
      // Hours, minutes and seconds are what the larger units leave over: 90061 seconds with "%D
      // %H:%M:%S" gives "1 01:01:01".
      case 'H': part.Format("%02d", GetHours()); out += part; break;
      case 'M': part.Format("%02d", GetMinutes()); out += part; break;
      case 'S': part.Format("%02d", GetSeconds()); out += part; break;
      case '%': out += '%'; break;
      default: out += '%'; out += *p; break;
    }
  }
  return out;
}
