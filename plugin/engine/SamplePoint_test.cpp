/*
 * Checks the interval arithmetic of CAnalysisPointRecord against a table of expected minutes and
 * texts, then checks that copies of both point classes share no list storage with their source.
 */
#include "SamplePoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The minute goes into m_nEnd, the half of the pair that the interval code reads.
CAnalysisPointRecord Record(int S, int E, int st, std::vector<int> events) {
  CAnalysisPointRecord r;
  r.m_nStartMin = S, r.m_nEndMin = E, r.m_nStep = st;
  for (int m : events) {
    CMinutePair e(1, m);
    r.m_events.Add(e);
  }
  return r;
}
}  // namespace

// Events 610 and 600 are given out of order, so the case depends on the sort. The gap between them
// runs from 605 to 605 and is dropped, leaving 480-595 and 615-960, the longer being 345 minutes.
TEST(AnalysisPointRecord, DurationsFromShadedSteps) {
  struct Case {
    const char* name;
    int S, E, st;
    std::vector<int> events;
    int total, longest;
    const char* intervals;
    const char* longestText;
  } cases[] = {
      {"no events", 480, 960, 5, {}, 480, 480, "(08:00 - 16:00)", "(08:00 - 16:00)"},
      {"event at S", 480, 960, 5, {480}, 475, 475, "(08:05 - 16:00)", "(08:05 - 16:00)"},
      {"event at E, remainder 3", 480, 963, 5, {963}, 480, 480, "(08:00 - 16:00)", "(08:00 - 16:00)"},
      {"events 610 and 600", 480, 960, 5, {610, 600}, 470, 345, "(08:00 - 09:55 10:15 - 16:00)",
       "(10:15 - 16:00)"},
      {"events 600 and 615", 480, 960, 5, {600, 615}, 470, 340,
       "(08:00 - 09:55 10:05 - 10:10 10:20 - 16:00)", "(10:20 - 16:00)"},
      {"every step", 480, 490, 5, {480, 485, 490}, 0, 0, "", ""},
      {"remainder left", 480, 492, 5, {480, 485, 490, 492}, 0, 0, "", ""},
      {"positive remainder", 480, 491, 5, {485, 491}, 5, 0, "()", ""},
  };
  for (const Case& c : cases) {
    CAnalysisPointRecord r = Record(c.S, c.E, c.st, c.events);
    r.ComputeDurations(true);
    EXPECT_EQ(c.total, r.m_nTotalLit) << c.name;
    EXPECT_EQ(c.longest, r.m_nLongestLit) << c.name;
    EXPECT_STREQ(c.intervals, (LPCSTR)r.m_strIntervals) << c.name;
    EXPECT_STREQ(c.longestText, (LPCSTR)r.m_strLongest) << c.name;
  }
}

TEST(AnalysisPointRecord, CopiesAreIndependent) {
  CAnalysisPointRecord a;
  for (int i = 0; i < 1000; ++i) {
    CMinutePair e(1, i);
    a.m_events.Add(e);
  }
  for (auto& l : a.m_lists) l.Add(7u);
  a.m_strIntervals = "(08:00 - 09:00)";
  CAnalysisPointRecord b(a);
  b.m_events[0].m_nEnd = -1;
  // Index 8 is the last of the nine lists, so this also shows that the copy loop reaches the end.
  b.m_lists[8][0] = 9u;
  b.m_strIntervals = "x";
  EXPECT_EQ(0, a.m_events[0].m_nEnd);
  EXPECT_EQ(7u, a.m_lists[8][0]);
  EXPECT_STREQ("(08:00 - 09:00)", (LPCSTR)a.m_strIntervals);
  EXPECT_EQ(1000, b.m_events.GetSize());
  // Self-assignment must leave the events in place; copying a list onto itself would empty it.
  b = b;
  EXPECT_EQ(1000, b.m_events.GetSize());

  CSamplePoint p;
  EXPECT_EQ(-1, p.m_nRow);
  p.m_shadedMinutes.Add(480);
  CSamplePoint q(p);
  q.m_shadedMinutes[0] = 1;
  EXPECT_EQ(480, p.m_shadedMinutes[0]);
}
