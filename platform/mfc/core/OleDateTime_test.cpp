/*
 * Checks the calendar conversion, arithmetic, formatting and parsing of the OLE date types, and
 * then CTime and the platform clock. Dates go in through setters, constructors or the parser and
 * come back through getters or Format, so both directions of the day arithmetic are exercised
 * against fixed expected values. The first tests do not depend on the current time. The last one
 * pins the clock, which is shared state, and has to unpin it before it ends.
 */
#include <gtest/gtest.h>

#include "afxdisp.h"
#include "headless.h"
#include "windows.h"

namespace {

TEST(OleDateTime, DayZeroAndKnownDays) {
  COleDateTime zero;
  EXPECT_EQ(zero.m_dt, 0.0);
  EXPECT_EQ(zero.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(std::string(zero.Format("%Y-%m-%d %H:%M:%S")), "1899-12-30 00:00:00");
  EXPECT_EQ(zero.GetDayOfWeek(), 7);   // a Saturday

  COleDateTime d;
  EXPECT_EQ(d.SetDate(2000, 1, 1), 0);
  EXPECT_EQ(d.m_dt, 36526.0);
  // The rows sit around the leap-day branches: 1 March is day 61 in 2024 but day 60 in 2023 and
  // 1900. The 1900 row takes the path for a century that opens with a common year.
  struct Case {
    int y, m, day, yday, wday;
  } cases[] = {
      {2024, 3, 1, 61, 6},     // leap year, a Friday
      {2023, 3, 1, 60, 4},     // a Wednesday
      {2024, 12, 31, 366, 3},
      {1900, 3, 1, 60, 5},     // 1900 is not a leap year
      {2000, 2, 29, 60, 3},
  };
  for (const Case& c : cases) {
    // ASSERT ends the test on a rejected date, as the getters would then return only the error
    // value.
    ASSERT_EQ(d.SetDate(c.y, c.m, c.day), 0) << c.y << "-" << c.m << "-" << c.day;
    EXPECT_EQ(d.GetDayOfYear(), c.yday) << c.y << "-" << c.m << "-" << c.day;
    EXPECT_EQ(d.GetDayOfWeek(), c.wday) << c.y << "-" << c.m << "-" << c.day;
    EXPECT_EQ(d.GetYear(), c.y);
    EXPECT_EQ(d.GetMonth(), c.m);
    EXPECT_EQ(d.GetDay(), c.day);
  }
}

TEST(OleDateTime, InvalidPartsMakeAnInvalidValue) {
  struct Case {
    int y, m, d, h, mi, s;
  } bad[] = {
      {2023, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
      {1899, 12, 30, 24, 0, 0}, {1899, 12, 30, 0, 60, 0}, {1899, 12, 30, 0, 0, 60}, {1899, 12, 30, -1, 0, 0},
      {10000, 1, 1, 0, 0, 0},
  };
  // Each row breaks a single part, and a fresh object per row keeps an earlier status from hiding
  // a failure.
  for (const Case& c : bad) {
    COleDateTime d;
    EXPECT_EQ(d.SetDateTime(c.y, c.m, c.d, c.h, c.mi, c.s), 1);
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(d.GetYear(), AFX_OLE_DATETIME_ERROR);
    EXPECT_EQ(std::string(d.Format("%H:%M")), "Invalid DateTime");
  }
  COleDateTime t;
  EXPECT_EQ(t.SetTime(23, 59, 59), 0);
  // A bare time sits on day zero, 1899-12-30, hence day 30.
  EXPECT_EQ(t.GetDay(), 30);
  EXPECT_EQ(t.GetSecond(), 59);
  COleDateTime n;
  n.SetStatus(COleDateTime::null);
  // Null formats as empty text, in contrast to the message given for invalid.
  EXPECT_EQ(std::string(n.Format("%H")), "");
}

TEST(OleDateTime, Formats) {
  COleDateTime d(2024, 3, 5, 8, 5, 9);
  EXPECT_EQ(std::string(d.Format("%y-%m-%d %H:%M:%S")), "24-03-05 08:05:09");
  // The # flag drops the leading zero, and %j is 31 + 29 + 5 = 65, padded to three digits.
  EXPECT_EQ(std::string(d.Format("%#m/%#d %I %p %j %a %B %%")), "3/5 08 AM 065 Tue March %");
  EXPECT_EQ(std::string(d.Format("%c")), "03/05/24 08:05:09");
  EXPECT_EQ(std::string(d.Format()), "2024-3-5 8:05:09");
  // Midnight drops the time from the default format, and day zero drops the date.
  COleDateTime dateOnly(2024, 3, 5, 0, 0, 0), timeOnly(1899, 12, 30, 14, 0, 1);
  EXPECT_EQ(std::string(dateOnly.Format()), "2024-3-5");
  EXPECT_EQ(std::string(timeOnly.Format()), "14:00:01");
  EXPECT_EQ(std::string(d.Format(VAR_DATEVALUEONLY)), "2024-3-5");
}

TEST(OleDateTime, ArithmeticAcrossDayZero) {
  COleDateTime d(1899, 12, 29, 12, 0, 0);   // before day 0: -1.5
  EXPECT_EQ(d.m_dt, -1.5);
  EXPECT_EQ(d.GetHour(), 12);
  // Plain addition to the stored -1.5 would give -0.5; the linear scale is what yields 0.5.
  COleDateTime next = d + COleDateTimeSpan(1, 0, 0, 0);
  EXPECT_EQ(next.GetDay(), 30);
  EXPECT_EQ(next.GetHour(), 12);
  EXPECT_EQ(next.m_dt, 0.5);
  // 1899-12-28 is day -2, so the span is 0.5 + 2 = 2.5 days.
  COleDateTimeSpan span = next - COleDateTime(1899, 12, 28, 0, 0, 0);
  EXPECT_DOUBLE_EQ(span.GetTotalDays(), 2.5);
  EXPECT_EQ(span.GetDays(), 2);
  EXPECT_EQ(span.GetHours(), 12);
  EXPECT_EQ(std::string(span.Format("%D %H:%M:%S")), "2 12:00:00");
  EXPECT_TRUE(d < next);
  EXPECT_TRUE(next > d);
  COleDateTime a(2024, 1, 31, 23, 0, 0);
  // Crosses midnight and the end of the month together: 23:00 plus 2:30 is 01:30 on 1 February.
  a += COleDateTimeSpan(0, 2, 30, 0);
  EXPECT_EQ(std::string(a.Format("%Y-%m-%d %H:%M")), "2024-02-01 01:30");
  a -= COleDateTimeSpan(1.0);
  EXPECT_EQ(a.GetDay(), 31);
  COleDateTime bad;
  bad.SetDate(2023, 2, 30);
  EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, SecondsRoundAndParse) {
  COleDateTime d(45000.0 + 0.49999 / 86400);
  EXPECT_EQ(d.GetSecond(), 0);
  // 59.6 seconds rounds to 60, which must carry into the minute instead of showing as second 60.
  COleDateTime e(45000.0 + 59.6 / 86400);
  EXPECT_EQ(e.GetMinute(), 1);
  EXPECT_EQ(e.GetSecond(), 0);

  COleDateTime p;
  EXPECT_TRUE(p.ParseDateTime("2024-3-5 8:05:09"));
  EXPECT_EQ(p, COleDateTime(2024, 3, 5, 8, 5, 9));
  EXPECT_TRUE(p.ParseDateTime("2:30 PM"));
  EXPECT_EQ(p.GetHour(), 14);
  EXPECT_TRUE(p.ParseDateTime("2024/03/05", VAR_DATEVALUEONLY));
  EXPECT_EQ(p.GetDay(), 5);
  EXPECT_FALSE(p.ParseDateTime("yesterday"));
  EXPECT_EQ(p.GetStatus(), COleDateTime::invalid);
  // Well formed, so it passes the parser and is rejected by the range check in SetDateTime.
  EXPECT_FALSE(p.ParseDateTime("2023-2-29"));
}

TEST(Time, LocalPartsAndFormat) {
  CTime t(2024, 3, 5, 8, 5, 9);
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetDayOfWeek(), 3);
  EXPECT_EQ(std::string(t.Format("%Y%m%d-%H%M%S")), "20240305-080509");
  CTimeSpan s = CTime(2024, 3, 6, 9, 6, 10) - t;
  // One day, hour, minute and second: 86400 + 3600 + 60 + 1.
  EXPECT_EQ(s.GetTotalSeconds(), 90061);
  EXPECT_EQ(std::string(s.Format("%D:%H:%M:%S")), "1:01:01:01");
  COleDateTime now = COleDateTime::GetCurrentTime();
  EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
  // The clock is not pinned here, so only a lower bound can be checked.
  EXPECT_GE(now.GetYear(), 2024);
}


// Every current time reads the platform's clock, and local parts come in the
// pinned zone: 2027-01-20 01:30:00 UTC is 09:30 in Beijing.
TEST(Time, CurrentTimesReadThePinnedClockAndZone) {
  headless::PinClock(1800408600LL);
  // The zone is given in minutes: 480 is eight hours ahead of UTC.
  headless::PinZone(480);
  const CTime now = CTime::GetCurrentTime();
  EXPECT_EQ(now.GetTime(), 1800408600LL);
  EXPECT_EQ(std::string(now.Format("%Y-%m-%d %H:%M:%S")), "2027-01-20 09:30:00");
  // Building from local parts has to undo the zone offset and reach the same instant.
  EXPECT_EQ(CTime(2027, 1, 20, 9, 30, 0).GetTime(), 1800408600LL);
  const COleDateTime ole = COleDateTime::GetCurrentTime();
  EXPECT_EQ(std::string(ole.Format("%Y-%m-%d %H:%M:%S")), "2027-01-20 09:30:00");
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  EXPECT_EQ(local.wHour, 9);
  EXPECT_EQ(utc.wHour, 1);
  EXPECT_EQ(local.wMilliseconds, 0);
  // Unpinning comes before the last check, which confirms that the clock has left the pinned
  // value.
  headless::UnpinClock();
  EXPECT_NE(CTime::GetCurrentTime().GetTime(), 1800408600LL);
}

}  // namespace
