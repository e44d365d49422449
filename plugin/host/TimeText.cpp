/*
 * Converts times between minutes of day, decimal hours, hours.minutes numbers and display texts.
 * FormatMinutesClock builds on SplitMinutes and TimeTextBefore on DotTimeToMinutes.
 * ParseIntervalText cuts its text with SplitAtBlanks and checks each part before anything reaches
 * the caller's array.
 */
#include "TimeText.h"

#include <afxdisp.h>

#include <cerrno>
#include <cstdlib>

CString FormatMinutes(int minutes) {
  CString text;
  int rest = minutes % 60;
  if (rest > 9)
    text.Format("%d:%d", minutes / 60, rest);
  else
    text.Format("%d:0%d", minutes / 60, rest);
  return text;
}

void SplitMinutes(int minutes, int* hours, int* rest) {
  if (minutes > 0) {
    *hours = minutes / 60;
    *rest = minutes % 60;
  } else {
    *hours = 0;
    *rest = 0;
  }
}

void FormatMinutesClock(CString& out, int minutes) {
  int hours = 0, rest = 0;
  SplitMinutes(minutes, &hours, &rest);
  CString h, m;
  h.Format("%2d:", hours);
  if (rest < 10)
    m.Format("0%d", rest);
  else
    m.Format("%2d", rest);
  out = h + m;
}

// hours has to lie from 0 to below 24, because COleDateTime accepts hours 0 to 23 only.
CString FormatHoursHms(double hours) {
  int h = (int)hours;
  double fraction = hours - h;
  int m = (int)(fraction * 60.0);
  int s = (int)((fraction - m / 60.0) * 3600.0);
  // A time of day on the framework's day 0 (1899-12-30).
  COleDateTime time(1899, 12, 30, h, m, s);
  return time.Format("%H:%M:%S");
}

// The addend is half a second in hours. 8.99999 is 0.036 s short of nine, so h becomes 9; the tiny
// negative remainder then truncates to 0 minutes and 0 seconds.
void SplitHours(double hours, int* h, int* m, int* s) {
  *h = (int)(hours + 1.0 / 7200.0);
  *m = (int)((hours - *h) * 60.0);
  *s = (int)((hours - *h - *m / 60.0) * 3600.0);
}

int DotTimeToMinutes(double hhmm) {
  int hours = (int)hhmm;
  double fraction = hhmm - hours;
  // Binary fractions can fall just short: (8.29 - 8) * 100 lands slightly under 29, and truncation
  // without the 0.1 would lose a minute.
  return hours * 60 + (int)(fraction * 100.0 + 0.1);
}

// Minutes need both digits, since "8:05" is read as the number 8.05, which is 485 minutes.
bool TimeTextBefore(CString time, int limit) {
  time.Replace(":", ".");
  return DotTimeToMinutes(atof(time)) < limit;
}

// out is not emptied, and the count returned includes what it held before.
int SplitAtBlanks(CString text, CStringArray& out) {
  text.Trim();
  while (!text.IsEmpty()) {
    int blank = text.Find(' ');
    if (blank < 0) {
      out.Add(text);
      break;
    }
    out.Add(text.Left(blank));
    // The rest still starts with the blank just found; TrimLeft drops the whole run, so no empty
    // part arises.
    text = text.Mid(blank);
    text.TrimLeft();
  }
  return (int)out.GetSize();
}

namespace {

// A part "h:mm" (or "h") of an interval text as minutes of day: hours and
// minutes read as atoi does (their leading number), hours 0..24, minutes
// 0..59, at most 24:00. False for anything beyond the day.
bool IntervalPartMinutes(const CString& part, unsigned& out) {
  const char* text = part;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
  // refuse a good number.
  errno = 0;
  const long hours = std::strtol(text, &end, 10);
  if (errno == ERANGE || hours < 0 || hours > 24) return false;
  long minutes = 0;
  const int colon = part.Find(':');
  if (colon >= 0) {
    errno = 0;
    minutes = std::strtol(text + colon + 1, &end, 10);
    if (errno == ERANGE || minutes < 0 || minutes > 59) return false;
  }
  // 24:01 passes both field checks and is stopped only by the total, while 24:00 gives 1440 and
  // stays.
  const long total = hours * 60 + minutes;
  if (total > 24 * 60) return false;
  out = (unsigned)total;
  return true;
}

}  // namespace

bool ParseIntervalText(CString text, CUIntArray& out) {
  int open = text.Find('(');
  if (open < 0) return true;
  // Whatever stands before the parenthesis is dropped: "4:00(8:00 - 9:30)" yields 480 and 570
  // only.
  text = text.Mid(open);
  text.Remove('(');
  text.Remove(')');
  text.Replace("-", " ");
  CStringArray parts;
  int count = SplitAtBlanks(text, parts);
  if (count <= 0 || count % 2 != 0) return true;
  // Collected apart, so a refused part leaves the caller's array as it was.
  CUIntArray minutes;
  for (int i = 0; i < count; ++i) {
    unsigned m = 0;
    if (!IntervalPartMinutes(parts[i], m)) return false;
    minutes.Add(m);
  }
  out.Append(minutes);
  return true;
}
