// Texts in which times of day and lit intervals are shown and read back.
// Minutes of day are ints, decimal hours doubles. Rounding is truncation
// toward zero unless a routine names an addend.
#pragma once

#include <afx.h>
#include <afxcoll.h>

// "9:05" for 545, "10:30" for 630.
CString FormatMinutes(int minutes);

// "(8:00 - 9:30 13:05 - 15:00)"; an empty list gives "". Takes any array of
// minute pairs (members m_nStart, m_nEnd; GetSize and operator[]), as the
// engine's lit-interval lists are.
template <class PairArray>
CString FormatIntervals(const PairArray& pairs) {
  CString text;
  const int count = (int)pairs.GetSize();
  if (count <= 0) return text;
  text = "(";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += " ";
    text += FormatMinutes(pairs[i].m_nStart);
    text += " - ";
    text += FormatMinutes(pairs[i].m_nEnd);
  }
  text += ")";
  return text;
}

// " 8:05", "12:30"; 0 or less gives " 0:00".
void FormatMinutesClock(CString& out, int minutes);
// hours = minutes / 60, rest = minutes % 60 when minutes > 0, else both 0.
void SplitMinutes(int minutes, int* hours, int* rest);
// Decimal hours as a time of day "%H:%M:%S" (all parts truncated).
CString FormatHoursHms(double hours);
// Hours, minutes, seconds of decimal hours; less than half a second below a
// full hour rounds up to it.
void SplitHours(double hours, int* h, int* m, int* s);
// A time written as hours.minutes: 8.30 gives 510, 8.05 gives 485.
int DotTimeToMinutes(double hhmm);
// "hh:mm" before limit (minutes of day)?
bool TimeTextBefore(CString time, int limit);
// Reads a text written by FormatIntervals; appends start, end, ... to out
// (out is not emptied); a text without "(" or with an odd number of parts
// appends nothing. False, with nothing appended, when a part is not a time
// of the day (hours above 24, minutes above 59, beyond 24:00).
bool ParseIntervalText(CString text, CUIntArray& out);
// Splits at blanks (runs of blanks count once); returns out's count.
int SplitAtBlanks(CString text, CStringArray& out);
