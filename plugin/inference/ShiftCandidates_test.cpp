// The candidate test of the position inference: the harm rule, the values of
// single points and window pairs before construction, and, on a small
// generated site, that the search driven by the fast candidate test gives the
// same four distances and texts as the plain test of every point, step and
// record; the before pass against the old step loop and every candidate
// distance against the plain test.
#include "ShiftCandidates.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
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

TEST(ShiftCandidates, AnswersFoundAheadOnEveryCoreWalkAsThePlainTest) {
  // Random sites: the walk with the answers found ahead (a scan distance per
  // core, the refinement's next brackets at once) asks the same distances
  // and ends on the same ranges as the walk of the plain test on one thread.
  std::mt19937 random(20261214);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const double precisions[] = {0.5, 1, 1.5, 2.5, 3, 7};
  int prefetched = 0, found = 0;
  for (int site = 0; site < 8; ++site) {
    SCOPED_TRACE(site);
    CShiftInputs in;
    SiteSize size;
    size.columns = 4, size.rows = 3, size.roofedBlocks = 2, size.facadeBlocks = 3;
    size.spacing = 3, size.stepMinutes = 10, size.proposedHeight = uniform(8, 40);
    BuildSite(in, size);
    if (random() % 2) in.proposedPoints.RemoveAll();
    in.pairs = random() % 2 == 0;
    in.cumulative = random() % 2 == 0;
    in.standard = 60 + (int)(random() % 120);
    const double direction = uniform(0, 360);
    const int maxShift = 10 + (int)(random() % 30);
    const double precision = precisions[random() % 6];
    CPlainShiftTest plain(in);
    CShiftTester fast(in);
    ASSERT_TRUE(fast.BeforePass(nullptr, nullptr));
    fast.BeforeValues();
    std::vector<double> askedPlain, askedAhead;
    const CShiftRun want = RunShiftDirections(in, direction, maxShift, precision, true, [&](double a, double d) {
      askedPlain.push_back(d);
      return plain.Acceptable(a, d);
    }, nullptr, nullptr);
    CShiftAnswers answers(fast);
    const CShiftRun got = RunShiftDirections(
        in, direction, maxShift, precision, true,
        [&](double a, double d) {
          askedAhead.push_back(d);
          return answers.Acceptable(a, d);
        },
        nullptr, nullptr, nullptr, [&](double a, const std::vector<double>& ds) { answers.Prefetch(a, ds); });
    EXPECT_EQ(askedPlain, askedAhead);
    for (auto pair : {std::make_pair(&want.forward, &got.forward), std::make_pair(&want.backward, &got.backward)}) {
      EXPECT_EQ(pair.first->start, pair.second->start);
      EXPECT_EQ(pair.first->end, pair.second->end);
      EXPECT_EQ(pair.first->found, pair.second->found);
      if (pair.first->found) ++found;
    }
    prefetched += answers.m_nPrefetched;
  }
  EXPECT_GT(prefetched, 0);
  EXPECT_GE(found, 4);
}

// ---- The before pass and the candidate test against the old step loops ----

namespace {

// The old before pass, kept here as the reference: step by step, each point
// asking its last shading building and roof first.
bool OldShade(CShiftPoint& point, double unitScale, const CSolarStep& step, const CBuildingRecordArray& buildings,
              const CRoofRecordArray& roofs) {
  const AcGePoint3d at = point.TestPoint(unitScale);
  const int nb = (int)buildings.GetSize(), nr = (int)roofs.GetSize();
  const int lastB = point.m_nLastBuilding, lastR = point.m_nLastRoof;
  const bool askedB = lastB >= 0 && lastB < nb, askedR = lastR >= 0 && lastR < nr;
  bool hit = askedB && buildings[lastB].IsPointShaded(at, step);
  if (!hit && askedR) hit = roofs[lastR].IsPointShaded(at, step);
  for (int i = 0; i < nb && !hit; ++i) {
    if (askedB && i == lastB) continue;
    if (buildings[i].IsPointShaded(at, step)) {
      hit = true;
      point.m_nLastBuilding = i;
    }
  }
  for (int i = 0; i < nr && !hit; ++i) {
    if (askedR && i == lastR) continue;
    if (roofs[i].IsPointShaded(at, step)) {
      hit = true;
      point.m_nLastRoof = i;
    }
  }
  if (hit) {
    CShadedStep s;
    s.m_nMinute = StepMinute(step);
    point.m_shaded.Add(s);
  }
  return hit;
}

bool OldBeforePass(CShiftInputs& in, const std::function<void()>& advance, const std::function<bool()>& userBreak) {
  const CRoofRecordArray noRoofs;
  for (INT_PTR s = 0; s < in.steps.GetSize(); ++s) {
    if (advance) advance();
    if (userBreak && userBreak()) return false;
    for (INT_PTR i = 0; i < in.existingPoints.GetSize(); ++i)
      OldShade(in.existingPoints[i], in.params.m_dUnitScale, in.steps[s], in.existing, in.roofs);
    for (INT_PTR i = 0; i < in.proposedPoints.GetSize(); ++i)
      OldShade(in.proposedPoints[i], in.params.m_dUnitScale, in.steps[s], in.proposed, noRoofs);
  }
  return true;
}

std::string ShadedText(const CShiftPointArray& points) {
  std::string text;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    text += std::to_string(i) + ":";
    for (INT_PTR k = 0; k < points[i].m_shaded.GetSize(); ++k)
      text += " " + std::to_string(points[i].m_shaded[k].m_nFlag) + "/" +
              std::to_string(points[i].m_shaded[k].m_nMinute);
    text += "\n";
  }
  return text;
}

// A small site whose points are shaded by different blocks, by roof faces
// alone (above the walls, below the ridge) and by the proposed blocks, at
// steps moved off whole minutes by the offset; more existing points than
// one block of the candidate test.
void BuildMixedSite(CShiftInputs& in, double offset = 0) {
  SiteSize size;
  size.columns = 6, size.rows = 3, size.roofedBlocks = 3, size.facadeBlocks = 3;
  size.spacing = 0.5, size.stepMinutes = 20, size.proposedHeight = 14;
  BuildSite(in, size);
  for (int i = 0; i < 3; ++i)
    for (double h : {1.35, 9.5, 11.0, 12.5}) AddFacadePoints(in.existingPoints, i * 50.0 - 4, i * 50.0 + 34, 15.0, 2, h);
  for (INT_PTR s = 0; s < in.steps.GetSize(); ++s) in.steps[s].m_dMinute += offset;
  // The second proposed block's line stands in the shade of a tall block.
  for (INT_PTR i = in.proposedPoints.GetSize() - 1; i >= 0; --i)
    if (in.proposedPoints[i].m_pt.x > 100) in.proposedPoints.RemoveAt(i);
}

}  // namespace

TEST(ShiftCandidates, BeforePassMatchesTheOldStepLoop) {
  CShiftInputs site;
  BuildMixedSite(site, 0.5);
  ASSERT_GT(site.existingPoints.GetSize(), 256);
  // The site shades by several blocks and by roofs where no block does.
  std::set<int> shaders;
  int roofOnly = 0;
  for (INT_PTR i = 0; i < site.existingPoints.GetSize(); ++i)
    for (INT_PTR s = 0; s < site.steps.GetSize(); ++s) {
      const AcGePoint3d at = site.existingPoints[i].TestPoint(1.0);
      int first = -1;
      for (INT_PTR b = 0; b < site.existing.GetSize() && first < 0; ++b)
        if (site.existing[b].IsPointShaded(at, site.steps[s])) first = (int)b;
      if (first >= 0) shaders.insert(first);
      bool roof = false;
      for (INT_PTR r = 0; r < site.roofs.GetSize() && !roof; ++r) roof = site.roofs[r].IsPointShaded(at, site.steps[s]);
      if (first < 0 && roof) ++roofOnly;
    }
  EXPECT_GE(shaders.size(), 4u);
  EXPECT_GT(roofOnly, 0);

  // Never broken, broken at the first poll, broken part way.
  for (int breakAt : {0, 1, 7}) {
    SCOPED_TRACE(breakAt);
    CShiftInputs oldIn = site, newIn = site;
    int oldPolls = 0, newPolls = 0, oldAdvances = 0, newAdvances = 0;
    const bool oldDone = OldBeforePass(oldIn, [&] { ++oldAdvances; }, [&] { return ++oldPolls == breakAt; });
    CShiftTester tester(newIn);
    const bool newDone = tester.BeforePass([&] { ++newAdvances; }, [&] { return ++newPolls == breakAt; });
    EXPECT_EQ(oldDone, newDone);
    EXPECT_EQ(oldAdvances, newAdvances);
    EXPECT_EQ(oldPolls, newPolls);
    EXPECT_EQ(ShadedText(oldIn.existingPoints), ShadedText(newIn.existingPoints));
    EXPECT_EQ(ShadedText(oldIn.proposedPoints), ShadedText(newIn.proposedPoints));
  }
}

TEST(ShiftCandidates, CandidateTestMatchesThePlainTestAtEveryDistance) {
  struct Case {
    const char* name;
    double direction;
    bool pairs, cumulative;
    int standard;
  } cases[] = {
      {"east, lines", 0, false, false, 120},
      {"north, lines, cumulative", 90, false, true, 150},
      {"north-west, pairs", 135, true, false, 90},
      {"south, pairs, cumulative", 270, true, true, 180},
  };
  int accepted = 0, refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CShiftInputs in;
    BuildMixedSite(in);
    in.pairs = c.pairs;
    in.cumulative = c.cumulative;
    in.standard = c.standard;
    CPlainShiftTest plain(in);
    CShiftTester fast(in);
    ASSERT_TRUE(fast.BeforePass(nullptr, nullptr));
    fast.BeforeValues();
    auto before = [](const CShiftPointArray& points) {
      std::vector<int> values;
      for (INT_PTR i = 0; i < points.GetSize(); ++i) values.push_back(points[i].m_nBefore);
      return values;
    };
    ASSERT_EQ(before(plain.existingPoints), before(in.existingPoints));
    ASSERT_EQ(before(plain.proposedPoints), before(in.proposedPoints));
    const double angle = c.direction * M_PI / 180.0;
    for (double d = 0; d <= 40; d += 2.5) {
      const bool expected = plain.Acceptable(angle, d);
      EXPECT_EQ(expected, fast.Acceptable(angle, d)) << d;
      ++(expected ? accepted : refused);
    }
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}
