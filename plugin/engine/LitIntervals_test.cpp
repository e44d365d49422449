/*
 * Checks how shaded step minutes become lit runs, and how run lists are sorted and intersected.
 * The interval tests build a grid of steps, add shaded minutes to a new sample point, run the
 * computation and compare its results with literal minutes. A new point per case matters, since
 * one test shows that an old value can outlive the call.
 */
#include "LitIntervals.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
typedef std::vector<std::pair<int, int>> Runs;

Runs ToRuns(const CMinutePairArray& a) {
  Runs r;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) r.emplace_back(a[i].m_nStart, a[i].m_nEnd);
  return r;
}

// Both ends are included: 480 to 960 by 5 gives 97 steps. The altitude keeps its default, which
// the cases expecting light rely on.
CSolarStepArray Steps(int from, int to, int step) {
  CSolarStepArray steps;
  CSolarStep s;
  for (int m = from; m <= to; m += step) {
    s.m_dMinute = m;
    steps.Add(s);
  }
  return steps;
}

CAnalysisParams Params(int start, int end) {
  CAnalysisParams p;
  p.m_nStartMinBj = start, p.m_nEndMinBj = end, p.m_nStep = 5;
  return p;
}
}  // namespace

// A run ends at the first shaded step and the next starts at the first lit step after it. Shading
// at 600, 605 and 700 gives 120 + 90 + 255 = 465 minutes. Light at step 960 alone would have zero
// length, so no run is expected for it.
TEST(LitIntervals, RunsFromShadedMinutes) {
  struct Case {
    const char* name;
    std::vector<int> shaded;
    Runs want;
    int total, longest;
  } cases[] = {
      {"never shaded", {}, {{480, 960}}, 480, 480},
      {"first step shaded", {480}, {{485, 960}}, 475, 475},
      {"last step shaded", {960}, {{480, 960}}, 480, 480},
      {"lit only at the last step", {950, 955}, {{480, 950}}, 470, 470},
      {"two runs", {600, 605, 700}, {{480, 600}, {610, 700}, {705, 960}}, 465, 255},
  };
  CAnalysisParams p = Params(480, 960);
  CSolarStepArray steps = Steps(480, 960, 5);
  for (const Case& c : cases) {
    CSamplePoint pt;
    for (int m : c.shaded) pt.m_shadedMinutes.Add(m);
    ASSERT_TRUE(ComputeLitIntervals(p, steps, pt));
    EXPECT_EQ(c.want, ToRuns(pt.m_litIntervals)) << c.name;
    EXPECT_EQ(c.total, pt.m_nTotalLit) << c.name;
    EXPECT_EQ(c.longest, pt.m_nLongestLit) << c.name;
  }
}

TEST(LitIntervals, ShadedEverywhereKeepsTheOldLongestRun) {
  CAnalysisParams p = Params(480, 500);
  CSolarStepArray steps = Steps(480, 500, 5);
  CSamplePoint pt;
  // A marker outside the window: with nothing lit, the list and both counts become 0 but this pair
  // stays untouched.
  pt.m_longest = CMinutePair(1, 2);
  for (int m = 480; m <= 500; m += 5) pt.m_shadedMinutes.Add(m);
  ComputeLitIntervals(p, steps, pt);
  EXPECT_EQ(0, pt.m_litIntervals.GetSize());
  EXPECT_EQ(0, pt.m_nTotalLit);
  EXPECT_EQ(0, pt.m_nLongestLit);
  EXPECT_EQ(1, pt.m_longest.m_nStart);
}

// Steps with the sun below the horizon light nothing, whatever the records
// say: all of them (polar night), or those before sunrise when a window is
// not clipped to the sunlit day.
TEST(LitIntervals, StepsBelowTheHorizonAreNeverLit) {
  struct Case {
    const char* name;
    int darkUntil;  // steps before this minute have the sun below the horizon
    std::vector<int> shaded;
    Runs want;
    int total;
  } cases[] = {
      {"polar night", 961, {}, {}, 0},
      {"polar night, some shaded too", 961, {600, 605}, {}, 0},
      {"dark until 8:30", 510, {}, {{510, 960}}, 450},
      {"dark until 8:30, then shaded", 510, {510, 700}, {{515, 700}, {705, 960}}, 440},
  };
  CAnalysisParams p = Params(480, 960);
  for (const Case& c : cases) {
    CSolarStepArray steps = Steps(480, 960, 5);
    // 961 lies past the last step, so it darkens them all. With 510 dark and shaded minutes 510
    // and 700, the runs last 185 + 255 = 440.
    for (INT_PTR k = 0; k < steps.GetSize(); ++k) steps[k].m_dAltitude = steps[k].m_dMinute < c.darkUntil ? -0.3 : 0.3;
    CSamplePoint pt;
    for (int m : c.shaded) pt.m_shadedMinutes.Add(m);
    ASSERT_TRUE(ComputeLitIntervals(p, steps, pt));
    EXPECT_EQ(c.want, ToRuns(pt.m_litIntervals)) << c.name;
    EXPECT_EQ(c.total, pt.m_nTotalLit) << c.name;
  }
}

TEST(LitIntervals, TrueSolarBasisShiftsTheWholeDay) {
  CAnalysisParams p = Params(480, 960);
  p.m_bBeijingTime = false;
  // They start 15 minutes before the window in the parameters, and the expected run follows the
  // steps, not the window.
  CSolarStepArray steps = Steps(465, 945, 5);  // step minutes already in true solar time
  CSamplePoint pt;
  ComputeLitIntervals(p, steps, pt);
  EXPECT_EQ((Runs{{465, 945}}), ToRuns(pt.m_litIntervals));
  EXPECT_EQ(465, pt.m_longest.m_nStart);
  EXPECT_EQ(480, pt.m_nTotalLit);
}

TEST(LitIntervals, CountingOptions) {
  // Runs of 20, 45 and 45 minutes.
  CSolarStepArray steps = Steps(480, 600, 5);
  std::vector<int> shaded = {500, 550, 600};
  auto run = [&](CAnalysisParams p) {
    CSamplePoint pt;
    for (int m : shaded) pt.m_shadedMinutes.Add(m);
    ComputeLitIntervals(p, steps, pt);
    return pt;
  };
  CAnalysisParams p = Params(480, 600);
  p.m_bMaxRunsCheck = true, p.m_nMaxRuns = 2;
  CSamplePoint a = run(p);
  EXPECT_EQ(90, a.m_nTotalLit);
  EXPECT_EQ(2, a.m_litIntervals.GetSize());
  EXPECT_EQ(45, a.m_nLongestLit);
  EXPECT_EQ(a.m_litIntervals[0].m_nStart, a.m_longest.m_nStart);

  p = Params(480, 600);
  // No run reaches 50 minutes, so none is counted, yet the longest is still reported. Of the two
  // 45-minute runs the earlier one wins.
  p.m_bMinRunCheck = true, p.m_nMinRunMinutes = 50;
  CSamplePoint b = run(p);
  EXPECT_EQ(0, b.m_nTotalLit);
  EXPECT_EQ(0, b.m_litIntervals.GetSize());
  EXPECT_EQ(45, b.m_nLongestLit);
  EXPECT_EQ((std::pair<int, int>(505, 550)), std::make_pair(b.m_longest.m_nStart, b.m_longest.m_nEnd));
}

TEST(LitIntervals, SortByLengthLongestFirst) {
  CMinutePairArray list;
  int runs[][2] = {{0, 20}, {100, 145}, {200, 210}, {300, 345}, {400, 460}};
  for (auto& r : runs) {
    CMinutePair p(r[0], r[1]);
    list.Add(p);
  }
  SortIntervalsByLength(list, 0, (int)list.GetSize() - 1);
  // The two 45-minute runs come out in reverse input order, so ties must not be expected to stay
  // in time order.
  EXPECT_EQ((Runs{{400, 460}, {300, 345}, {100, 145}, {0, 20}, {200, 210}}), ToRuns(list));
}

// Runs that only meet, as at 540, give no entry. One run may overlap several: 500-700 yields 100 +
// 40 = 140.
TEST(LitIntervals, Intersection) {
  struct Case {
    Runs a, b, want;
    int total;
  } cases[] = {
      {{{480, 600}}, {{570, 720}}, {{570, 600}}, 30},
      {{{480, 540}}, {{540, 600}}, {}, 0},
      {{{480, 600}, {660, 720}}, {{500, 700}}, {{500, 600}, {660, 700}}, 140},
  };
  CAnalysisParams p;
  for (const Case& c : cases) {
    CMinutePairArray a, b, out;
    for (auto& r : c.a) {
      CMinutePair m(r.first, r.second);
      a.Add(m);
    }
    for (auto& r : c.b) {
      CMinutePair m(r.first, r.second);
      b.Add(m);
    }
    EXPECT_EQ(c.total, IntersectLitIntervals(p, a, b, out));
    EXPECT_EQ(c.want, ToRuns(out));
  }
}
