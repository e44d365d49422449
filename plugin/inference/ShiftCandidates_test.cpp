// The candidate test of the position inference: the harm rule, the values of
// single points and window pairs before construction, and, on a small
// generated site, that the search driven by the fast candidate test gives the
// same four distances and texts as the plain test of every point, step and
// record.
#include "ShiftCandidates.h"

#include <gtest/gtest.h>

#include <string>

#include "ShiftSiteSupport.h"
#include "headless.h"

using namespace shift_test;

namespace {

void ShadeMinutes(CShiftPoint& p, int from, int to) {
  for (int m = from; m <= to; m += 10) {
    CShadedStep s;
    s.m_nMinute = m;
    p.m_shaded.Add(s);
  }
}

CShiftPoint At(double x, int fromShaded, int toShaded) {
  CShiftPoint p;
  p.m_pt = AcGePoint3d(x, 0, 0);
  if (fromShaded <= toShaded) ShadeMinutes(p, fromShaded, toShaded);
  return p;
}

std::string U(const CString& s) { return headless::GbkToUtf8((const char*)s); }

}  // namespace

TEST(ShiftCandidates, HarmRule) {
  struct Case {
    int value, before;
    bool harmed;
  } cases[] = {
      {120, 150, false}, {119, 150, true},  // may drop to the standard
      {90, 90, false},   {89, 90, true},    // below the standard: not below before
      {200, 300, false}, {0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.harmed, IsShiftHarm(c.value, c.before, 120)) << c.value << " " << c.before;
}

// Steps every 10 minutes from 08:00 to 16:00.
TEST(ShiftCandidates, BeforeValuesOfPointsAndWindowPairs) {
  CShiftInputs in;
  SiteSize size;
  size.stepMinutes = 10;
  BuildSite(in, size);
  in.existingPoints.RemoveAll();
  in.proposedPoints.RemoveAll();
  // Pair 1: one end lit in the morning, the other in the afternoon only.
  in.existingPoints.Add(At(0, 480, 690));
  in.existingPoints.Add(At(1, 700, 960));
  // Pair 2: both ends lit together 10:00-13:20.
  in.existingPoints.Add(At(2, 480, 590));
  in.existingPoints.Add(At(3, 800, 960));
  in.proposedPoints.Add(At(4, 480, 960));  // never lit
  in.proposedPoints.Add(At(5, 600, 650));  // lit 08:00-10:00 and 11:00-16:00
  for (bool cumulative : {false, true}) {
    SCOPED_TRACE(cumulative);
    EXPECT_EQ(200, ShiftPairValue(in.params, in.steps, in.existingPoints[2], in.existingPoints[3], cumulative));
    EXPECT_EQ(cumulative ? 420 : 300, ShiftPointValue(in.params, in.steps, in.proposedPoints[1], cumulative));
  }
  CShiftInputs pairs = in;
  pairs.pairs = true;
  CShiftTester tester(pairs);
  tester.BeforeValues();
  ASSERT_EQ(2, pairs.existingPoints.GetSize());  // the pair never lit together is not protected
  EXPECT_EQ(2.0, pairs.existingPoints[0].m_pt.x);
  EXPECT_EQ(200, pairs.existingPoints[0].m_nBefore);
  EXPECT_EQ(200, pairs.existingPoints[1].m_nBefore);
  EXPECT_EQ(0, pairs.existingPoints[0].m_shaded.GetSize());
  ASSERT_EQ(1, pairs.proposedPoints.GetSize());
  EXPECT_EQ(5.0, pairs.proposedPoints[0].m_pt.x);
  EXPECT_EQ(300, pairs.proposedPoints[0].m_nBefore);
  // Single points: each point by itself.
  CShiftInputs single = in;
  CShiftTester(single).BeforeValues();
  EXPECT_EQ(4, single.existingPoints.GetSize());
  EXPECT_EQ(260, single.existingPoints[0].m_nBefore);
}

// Proposed lines are judged before construction against the proposed
// buildings only: an existing block right in front of them changes nothing.
TEST(ShiftCandidates, ProposedLinesBeforeConstructionSeeOnlyTheProposedBuildings) {
  CShiftInputs in;
  SiteSize size;
  size.stepMinutes = 10;
  BuildSite(in, size);
  in.existingPoints.RemoveAll();
  in.existing.Add(Block(40, 20, 20, 6, 60));  // tall, just south of the first proposed block
  CShiftTester tester(in);
  ASSERT_TRUE(tester.BeforePass(nullptr, nullptr));
  for (INT_PTR i = 0; i < in.proposedPoints.GetSize(); ++i) EXPECT_EQ(0, in.proposedPoints[i].m_shaded.GetSize());
}

TEST(ShiftCandidates, FastTestGivesThePlainTestsResults) {
  struct Case {
    const char* name;
    double direction;
    int maxShift;
    double precision;
    bool pairs, cumulative;
    int standard;
    double height;
    bool proposedLines;
  } cases[] = {
      {"east-west, lines", 0, 40, 3, false, false, 120, 36, true},
      {"north, existing lines, cumulative", 80, 30, 1, false, true, 150, 14, false},
      {"north-west, pairs", 100, 25, 2, true, false, 90, 10, false},
      {"south, pairs, cumulative", 270, 20, 1.5, true, true, 180, 12, true},
  };
  int refined = 0, found = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CShiftInputs in;
    SiteSize size;
    size.columns = 4, size.rows = 3, size.roofedBlocks = 2, size.facadeBlocks = 3;
    size.spacing = 3, size.stepMinutes = 10, size.proposedHeight = c.height;
    BuildSite(in, size);
    if (!c.proposedLines) in.proposedPoints.RemoveAll();
    in.pairs = c.pairs;
    in.cumulative = c.cumulative;
    in.standard = c.standard;
    CPlainShiftTest plain(in);
    CShiftTester fast(in);
    ASSERT_TRUE(fast.BeforePass(nullptr, nullptr));
    fast.BeforeValues();
    ASSERT_EQ(plain.existingPoints.GetSize(), in.existingPoints.GetSize());
    ASSERT_EQ(plain.proposedPoints.GetSize(), in.proposedPoints.GetSize());
    const CShiftRun a = RunShiftDirections(in, c.direction, c.maxShift, c.precision, true,
                                           [&](double angle, double d) { return fast.Acceptable(angle, d); },
                                           nullptr, nullptr);
    const CShiftRun b = RunShiftDirections(in, c.direction, c.maxShift, c.precision, true,
                                           [&](double angle, double d) { return plain.Acceptable(angle, d); },
                                           nullptr, nullptr);
    EXPECT_EQ(b.forward.start, a.forward.start);
    EXPECT_EQ(b.forward.end, a.forward.end);
    EXPECT_EQ(b.backward.start, a.backward.start);
    EXPECT_EQ(b.backward.end, a.backward.end);
    EXPECT_EQ(U(FormatShiftRange(b.forward)), U(FormatShiftRange(a.forward)));
    EXPECT_EQ(U(FormatShiftRange(b.backward)), U(FormatShiftRange(a.backward)));
    for (const CShiftSearchResult* r : {&a.forward, &a.backward}) {
      if (r->found) ++found;
      auto offGrid = [&](double v) { return std::fabs(v / c.precision - std::round(v / c.precision)) > 1e-6; };
      if (offGrid(r->start) || (offGrid(r->end) && r->end != c.maxShift)) ++refined;
    }
  }
  // The site gives real ranges, some of them refined.
  EXPECT_GE(found, 4);
  EXPECT_GE(refined, 2);
}
