// The scan-and-refine walk driven by fake acceptability and overlap tests:
// the scan distances, the refined edges, the result texts and, over random
// single ranges and overlaps, that the walk ends with accepted edges no worse
// than the scan's.
#include "PositionSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "headless.h"

namespace {

struct Fake {
  double lo, hi;             // acceptable distances (lo > hi: none)
  double overLo = 1, overHi = 0;  // overlapping distances (empty by default)
};

struct Walk {
  CShiftSearchResult result;
  std::vector<double> asked;  // distances evaluated, in order
  std::string text;
  bool runaway = false;
};

Walk Search(int maxShift, double precision, const Fake& f) {
  Walk w;
  const int n = ShiftScanSteps(maxShift, precision);
  const size_t limit = (size_t)(10 * (n + precision / 0.1));
  CShiftSearchHooks hooks;
  hooks.acceptable = [&](double d) {
    w.asked.push_back(d);
    return d >= f.lo - 1e-9 && d <= f.hi + 1e-9;
  };
  hooks.overlaps = [&](double d) { return d >= f.overLo && d <= f.overHi; };
  hooks.userBreak = [&] {
    if (w.asked.size() > limit) w.runaway = true;
    return w.runaway;
  };
  w.result = SearchShiftRange(maxShift, precision, hooks);
  w.text = headless::GbkToUtf8((const char*)FormatShiftRange(w.result));
  return w;
}

bool Accepts(const Fake& f, double d) { return d >= f.lo - 1e-9 && d <= f.hi + 1e-9; }

}  // namespace

TEST(ShiftSearch, ScanStepsAndDistances) {
  struct Case {
    int maxShift;
    double precision;
    int n;
    std::vector<double> distances;  // every one acceptable
  } cases[] = {
      {10, 3, 4, {0, 3, 6, 9, 10}},
      {10, 10, 1, {0, 10}},
      {1, 0.3, 4, {0, 0.3, 0.6, 0.9, 1}},
      {100, 1, 100, {}},
  };
  // A precision that is no number, 0, or too fine for an int of steps gives
  // no scan (the window refuses such values before).
  for (double precision : {(double)NAN, 0.0, -1.0, 1e-9}) EXPECT_EQ(0, ShiftScanSteps(10000, precision));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxShift);
    EXPECT_EQ(c.n, ShiftScanSteps(c.maxShift, c.precision));
    Walk w = Search(c.maxShift, c.precision, {0, 1000});
    ASSERT_EQ((size_t)c.n + 1, w.asked.size());
    for (size_t i = 0; i < c.distances.size(); ++i) EXPECT_NEAR(c.distances[i], w.asked[i], 1e-9);
    EXPECT_EQ(0, w.result.start);
    EXPECT_EQ(c.maxShift, w.result.end);
  }
  EXPECT_EQ("0 - 100", Search(100, 1, {0, 1000}).text);
}

TEST(ShiftSearch, EdgesAndTexts) {
  struct Case {
    const char* name;
    int maxShift;
    double precision;
    Fake fake;
    std::string text;
    size_t evaluations;  // 0: not checked
  } cases[] = {
      {"refined both edges", 100, 1, {2.5, 14}, "2.5 - 14", 0},
      {"nothing acceptable", 100, 1, {200, 300}, u8"没有合适位置", 101},
      {"only 0", 100, 1, {0, 0}, "0 - 0", 0},
      {"only the maximum", 100, 1, {99.5, 100}, "100 - 100", 101},
      {"overlap before acceptance", 100, 1, {20, 100, 5, 8}, u8"没有合适位置", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w = Search(c.maxShift, c.precision, c.fake);
    EXPECT_FALSE(w.runaway);
    EXPECT_EQ(c.text, w.text);
    if (c.evaluations) {
      EXPECT_EQ(c.evaluations, w.asked.size());
    }
  }
  // Only 0: the end is refined between 0 and the precision and stays 0.
  Walk zero = Search(100, 1, {0, 0});
  EXPECT_GT(zero.asked.size(), 2u);
  for (size_t i = 2; i < zero.asked.size(); ++i) EXPECT_LT(zero.asked[i], 1.0);
  EXPECT_LT(zero.result.end, 1e-7);  // no output for this direction
  EXPECT_TRUE(zero.result.found);
  // Accepted first at the precision: the start is refined between 0 and it.
  Walk early = Search(100, 1, {0.55, 50});
  EXPECT_GE(early.result.start, 0.55);
  EXPECT_LT(early.result.start, 0.7);
  EXPECT_EQ(50, early.result.end);
  // Refining the start alone (the end reached the maximum), a middle that
  // overlaps an existing outline is refused: the start lies past the overlap.
  Walk past = Search(20, 5, {6, 20, 6.5, 8});
  EXPECT_GT(past.result.start, 8.0);
  EXPECT_LE(past.result.start, 10.0);
  EXPECT_EQ(20, past.result.end);
  // Accepted first at 0: no start refinement, all later distances beyond 50.
  Walk none = Search(100, 1, {0, 50});
  for (size_t i = 51; i < none.asked.size(); ++i) EXPECT_GT(none.asked[i], 50.0);
}

TEST(ShiftSearch, RandomRangesEndWithAcceptedEdgesNoWorseThanTheScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  const double precisions[] = {0.5, 1, 2, 3, 5};
  for (int k = 0; k < 400; ++k) {
    const int maxShift = 5 + (int)(u(rng) * 95);
    const double precision = std::min<double>(precisions[k % 5], maxShift);
    Fake f;
    f.lo = u(rng) * maxShift;
    f.hi = f.lo + u(rng) * maxShift;
    if (k % 3 == 0) {
      f.overLo = u(rng) * maxShift;
      f.overHi = f.overLo + u(rng) * 4;
    }
    SCOPED_TRACE(testing::Message() << "max " << maxShift << " precision " << precision << " range " << f.lo
                                    << ".." << f.hi << " overlap " << f.overLo << ".." << f.overHi);
    Walk w = Search(maxShift, precision, f);
    ASSERT_FALSE(w.runaway);
    // The scan's own edges: the first accepted scan distance and the last
    // of the run that follows it, unless an overlap came first.
    const int n = ShiftScanSteps(maxShift, precision);
    double scanStart = -1, scanEnd = -1;
    bool overlapFirst = false;
    for (int i = 0; i <= n; ++i) {
      const double d = i == n ? maxShift : i * precision;
      const bool over = i >= 1 && d >= f.overLo && d <= f.overHi;
      if (scanStart < 0 && over) {
        overlapFirst = true;
        break;
      }
      const bool ok = !over && Accepts(f, d);
      if (scanStart < 0 && ok) scanStart = scanEnd = d;
      else if (scanStart >= 0 && ok) scanEnd = d;
      else if (scanStart >= 0) break;
    }
    if (overlapFirst || scanStart < 0) {
      EXPECT_FALSE(w.result.found && w.result.end > 1e-7);
      continue;
    }
    ASSERT_TRUE(w.result.found);
    EXPECT_TRUE(Accepts(f, w.result.start));
    EXPECT_TRUE(Accepts(f, w.result.end));
    auto over = [&](double d) { return d > 0 && d >= f.overLo && d <= f.overHi; };
    EXPECT_FALSE(over(w.result.start));
    EXPECT_FALSE(over(w.result.end));
    EXPECT_LE(w.result.start, scanStart + 1e-9);
    EXPECT_GE(w.result.end, scanEnd - 1e-9);
  }
}
