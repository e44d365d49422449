// COleDateTime and COleDateTimeSpan of the framework.
//
// COleDateTime is a double of days since 1899-12-30 (day 0) with the time as
// the fraction (for days before day 0 the fraction counts forwards from the
// day, as the framework's). Conversions to and from year/month/day/hour/
// minute/second are the framework's own (years 100 to 9999, rounded to the
// second). SetDate/SetTime/SetDateTime answer 0 and make the value valid, or
// answer 1 and make it invalid when a part is out of range (hour 24 included).
// Getters answer -1 (AFX_OLE_DATETIME_ERROR) for an invalid or null value.
//
// Format(pFormat) takes the C runtime's strftime codes in its "C" locale
// (%a %A %b %B %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %%, '#' drops
// leading zeros); an invalid value formats as "Invalid DateTime", a null one
// as "". Format() without a format writes the locale form of a Chinese
// system: "2024-3-5 8:05:09", the date alone at midnight, the time alone on
// day 0 (VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY keep only that part).
#pragma once

#include "afx.h"

#include <ctime>

typedef double DATE;

#define AFX_OLE_DATETIME_ERROR (-1)
#define AFX_OLE_DATETIME_HALFSECOND (1.0 / (2.0 * (60.0 * 60.0 * 24.0)))
#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LANG_USER_DEFAULT 0x0400

class COleDateTimeSpan;

class COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  static COleDateTime GetCurrentTime();   // local time, to the second

  COleDateTime() : m_dt(0), m_status(valid) {}
  COleDateTime(DATE dtSrc) : m_dt(dtSrc), m_status(valid) {}
  COleDateTime(time_t timeSrc) { *this = timeSrc; }
  COleDateTime(const SYSTEMTIME& systimeSrc) { *this = systimeSrc; }
  COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
  }

  COleDateTime& operator=(DATE dtSrc) { m_dt = dtSrc; m_status = valid; return *this; }
  COleDateTime& operator=(time_t timeSrc);           // local time
  COleDateTime& operator=(const SYSTEMTIME& systimeSrc);

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  operator DATE() const { return m_dt; }
  BOOL GetAsSystemTime(SYSTEMTIME& st) const;

  int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
  int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;   // 1 = Sunday
  int GetDayOfYear() const;   // 1 = 1 January

  bool operator==(const COleDateTime& d) const { return m_status == d.m_status && m_dt == d.m_dt; }
  bool operator!=(const COleDateTime& d) const { return !(*this == d); }
  bool operator<(const COleDateTime& d) const;
  bool operator>(const COleDateTime& d) const;
  bool operator<=(const COleDateTime& d) const;
  bool operator>=(const COleDateTime& d) const;

  COleDateTime operator+(const COleDateTimeSpan& dateSpan) const;
  COleDateTime operator-(const COleDateTimeSpan& dateSpan) const;
  COleDateTime& operator+=(const COleDateTimeSpan& dateSpan);
  COleDateTime& operator-=(const COleDateTimeSpan& dateSpan);
  COleDateTimeSpan operator-(const COleDateTime& date) const;

  CString Format(DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT) const;
  CString Format(LPCSTR pFormat) const;
  // Reads "2024-3-5", "2024/03/05", "2024-3-5 8:05:09", "8:05", "8:05:09 PM"...
  // FALSE and invalid when it cannot.
  BOOL ParseDateTime(LPCSTR lpszDate, DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT);

  DATE m_dt;
  DateTimeStatus m_status;
};

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() : m_span(0), m_status(valid) {}
  COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc), m_status(valid) {}
  COleDateTimeSpan(long lDays, int nHours, int nMins, int nSecs) { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }
  void SetDateTimeSpan(long lDays, int nHours, int nMins, int nSecs);
  operator double() const { return m_span; }

  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const;
  double GetTotalMinutes() const;
  double GetTotalSeconds() const;
  long GetDays() const;      // whole days (towards zero)
  long GetHours() const;     // 0..23 (negative spans: 0..-23)
  long GetMinutes() const;
  long GetSeconds() const;

  COleDateTimeSpan operator+(const COleDateTimeSpan& s) const { return COleDateTimeSpan(m_span + s.m_span); }
  COleDateTimeSpan operator-(const COleDateTimeSpan& s) const { return COleDateTimeSpan(m_span - s.m_span); }
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& s) { m_span += s.m_span; return *this; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& s) { m_span -= s.m_span; return *this; }
  COleDateTimeSpan operator-() const { return COleDateTimeSpan(-m_span); }
  bool operator==(const COleDateTimeSpan& s) const { return m_status == s.m_status && m_span == s.m_span; }
  bool operator!=(const COleDateTimeSpan& s) const { return !(*this == s); }
  bool operator<(const COleDateTimeSpan& s) const { return m_span < s.m_span; }
  bool operator>(const COleDateTimeSpan& s) const { return m_span > s.m_span; }
  bool operator<=(const COleDateTimeSpan& s) const { return m_span <= s.m_span; }
  bool operator>=(const COleDateTimeSpan& s) const { return m_span >= s.m_span; }

  // %D days, %H hours, %M minutes, %S seconds (two digits), %% percent.
  CString Format(LPCSTR pFormat) const;

  double m_span;
  DateTimeSpanStatus m_status;
};

// Archive form: the status as 4 bytes, then the value as a double.
CArchive& operator<<(CArchive& ar, const COleDateTime& dateSrc);
CArchive& operator>>(CArchive& ar, COleDateTime& dateSrc);
CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& spanSrc);
CArchive& operator>>(CArchive& ar, COleDateTimeSpan& spanSrc);
