/*
 * Checks the time texts in both directions: minutes and decimal hours into text, and interval
 * lists from FormatIntervals back through ParseIntervalText. A small pair struct in a CArray is
 * enough for the template, which needs only the two members, GetSize and indexing.
 */
#include "TimeText.h"

#include <gtest/gtest.h>

#include <afxtempl.h>

#include <vector>

namespace {
struct Pair {
  int m_nStart;
  int m_nEnd;
};
typedef CArray<Pair, Pair&> PairArray;

// Drops the parser's result, so an empty vector can mean a text without intervals as well as a
// refused one. The refusal cases therefore call ParseIntervalText themselves.
std::vector<unsigned> Parsed(const char* text) {
  CUIntArray out;
  ParseIntervalText(text, out);
  std::vector<unsigned> v;
  for (int i = 0; i < out.GetSize(); ++i) v.push_back(out[i]);
  return v;
}
}  // namespace

TEST(TimeText, FormatMinutesAndClock) {
  // The -5 row shows the difference below zero: FormatMinutes keeps the sign of the remainder,
  // giving "0:0-5", while the clock form sets 0 or less to 0:00.
  struct { int minutes; const char* text; const char* clock; } cases[] = {
      {545, "9:05", " 9:05"}, {630, "10:30", "10:30"}, {0, "0:00", " 0:00"},
      {59, "0:59", " 0:59"},  {600, "10:00", "10:00"}, {485, "8:05", " 8:05"},
      {750, "12:30", "12:30"}, {-5, "0:0-5", " 0:00"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.text, (const char*)FormatMinutes(c.minutes)) << c.minutes;
    CString clock;
    FormatMinutesClock(clock, c.minutes);
    EXPECT_STREQ(c.clock, (const char*)clock) << c.minutes;
  }
}

TEST(TimeText, IntervalsFormatAndParseBack) {
  PairArray pairs;
  EXPECT_STREQ("", (const char*)FormatIntervals(pairs));
  // Named variables are needed because the array's argument type is Pair&, which does not bind to
  // a temporary.
  Pair a = {480, 570}, b = {785, 900};
  pairs.Add(a);
  pairs.Add(b);
  CString text = FormatIntervals(pairs);
  EXPECT_STREQ("(8:00 - 9:30 13:05 - 15:00)", (const char*)text);
  EXPECT_EQ((std::vector<unsigned>{480, 570, 785, 900}), Parsed(text));

  EXPECT_EQ((std::vector<unsigned>{480, 570}), Parsed("(8:00 - 9:30)"));
  EXPECT_EQ((std::vector<unsigned>{480, 570}), Parsed("4:00(8:00 - 9:30)"));
  EXPECT_TRUE(Parsed("8:00 - 9:30").empty());
  // Three parts cannot form pairs, so the whole text is dropped and the sound first pair is not
  // kept.
  EXPECT_TRUE(Parsed("(8:00 - 9:30 10:00)").empty());
  EXPECT_TRUE(Parsed("()").empty());

  CUIntArray kept;
  // The 7 already in the array shows that results are appended after existing elements.
  kept.Add(7);
  EXPECT_TRUE(ParseIntervalText("(8:00 - 9:30)", kept));
  EXPECT_EQ(3, kept.GetSize());
  EXPECT_EQ(7u, kept[0]);

  // The whole day and no more: a part beyond it refuses the text, and
  // nothing of it is appended.
  EXPECT_EQ((std::vector<unsigned>{0, 1440}), Parsed("(0:00 - 24:00)"));
  // The rows reach different checks: 25:00 the hours, 8:60 the minutes, 24:01 the total. 40000000
  // hours times 60 is 2400000000, more than a 32-bit int holds, so it must be refused before the
  // multiplication.
  const char* beyond[] = {"(0:00-40000000:00)", "(0:00-35791394:00)", "(8:00 - 24:01)",
                          "(8:00 - 25:00)",     "(8:60 - 9:00)",      "(8:00 - 9:99999999999)",
                          "(99999999999 - 1)"};
  for (const char* text : beyond) {
    CUIntArray out;
    out.Add(7);
    EXPECT_FALSE(ParseIntervalText(text, out)) << text;
    EXPECT_EQ(1, out.GetSize()) << text;
  }
}

TEST(TimeText, HoursAndDotTimes) {
  struct { double hours; int h, m, s; } split[] = {
      {8.99999, 9, 0, 0}, {8.5, 8, 30, 0}, {0.0, 0, 0, 0}, {12.25, 12, 15, 0}};
  for (const auto& c : split) {
    // Starting from -1 proves that each output is written, also where the expected value is 0.
    int h = -1, m = -1, s = -1;
    SplitHours(c.hours, &h, &m, &s);
    EXPECT_EQ(c.h, h) << c.hours;
    EXPECT_EQ(c.m, m) << c.hours;
    EXPECT_EQ(c.s, s) << c.hours;
  }
  EXPECT_EQ(510, DotTimeToMinutes(8.30));
  EXPECT_EQ(485, DotTimeToMinutes(8.05));
  EXPECT_EQ(720, DotTimeToMinutes(12.0));
  // The comparison is strict: 8:30 is minute 510, which is before 511 but not before 510.
  EXPECT_TRUE(TimeTextBefore("8:30", 511));
  EXPECT_FALSE(TimeTextBefore("8:30", 510));
  EXPECT_STREQ("08:30:00", (const char*)FormatHoursHms(8.5));
  EXPECT_STREQ("13:15:00", (const char*)FormatHoursHms(13.25));

  int hours = -1, rest = -1;
  SplitMinutes(-10, &hours, &rest);
  EXPECT_EQ(0, hours);
  EXPECT_EQ(0, rest);
}

TEST(TimeText, SplitAtBlanks) {
  CStringArray parts;
  EXPECT_EQ(3, SplitAtBlanks("  8:00   9:30 x ", parts));
  EXPECT_STREQ("8:00", (const char*)parts[0]);
  EXPECT_STREQ("9:30", (const char*)parts[1]);
  EXPECT_STREQ("x", (const char*)parts[2]);
  CStringArray none;
  EXPECT_EQ(0, SplitAtBlanks("   ", none));
}
