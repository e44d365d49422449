// The stage search driven by a fake host: each proposed building has one
// threshold height (a set passes while every building in it stands at or
// below its threshold), lines pass or fail their pre-test as told, and the
// break key is pressed at a chosen poll.
#include "HeightSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class FakeHost : public IHeightSearchHost {
 public:
  explicit FakeHost(std::vector<double> thresholds) : thresholds_(std::move(thresholds)) {}
  bool TakeBaseline() override { return baseline_; }
  int PreTestLine(int line, const std::vector<bool>& undecided) override {
    passMasks_.push_back(undecided);
    return lineVerdicts_[line];
  }
  bool TakeLineReferences(const std::vector<int>& lines, const std::vector<bool>&) override {
    referenced_ = lines;
    return true;
  }
  bool TestHeights(const std::vector<double>& heights) override {
    tested_.push_back(heights);
    events_ += 'T';
    for (size_t i = 0; i < heights.size(); ++i)
      if (heights[i] >= 0 && heights[i] > thresholds_[i] + 1e-9) return false;
    return true;
  }
  bool UserBreak() override {
    events_ += 'B';
    return ++polls_ == breakAt_;
  }
  void ShowProgress(int pos) override { shown_.push_back(pos); }

  std::vector<double> thresholds_;
  bool baseline_ = true;
  std::vector<int> lineVerdicts_;
  std::vector<std::vector<bool>> passMasks_;
  std::vector<int> referenced_;
  std::vector<std::vector<double>> tested_;
  int polls_ = 0, breakAt_ = -1;
  std::vector<int> shown_;
  std::string events_;  // T a test, B a poll of the break key
};

std::vector<double> Round(const std::vector<double>& v) {
  std::vector<double> out;
  for (double x : v) out.push_back(std::round(x * 1000) / 1000);
  return out;
}

}  // namespace

TEST(HeightSearch, Helpers) {
  EXPECT_TRUE(MeetsHeightStandard(90, 90, 120));
  EXPECT_FALSE(MeetsHeightStandard(90, 89, 120));
  EXPECT_TRUE(MeetsHeightStandard(150, 120, 120));
  EXPECT_FALSE(MeetsHeightStandard(150, 119, 120));
  // Candidates carry one decimal as "%.1f" prints them.
  EXPECT_DOUBLE_EQ(50.0, RoundToTenth((0 + 100) / 2.0));
  EXPECT_DOUBLE_EQ(75.0, RoundToTenth((50.0 + 0.1 + 100) / 2));
  EXPECT_DOUBLE_EQ(24.9, RoundToTenth((0 + 50.0 - 0.1) / 2));
  struct Case { double lo, hi; bool goes; } cases[] = {
      {0, 100, true}, {50, 50, true}, {50, 50.05, false}, {50.1, 50, false}, {50, 50.1, true}};
  for (const Case& c : cases) EXPECT_EQ(c.goes, BisectionContinues(c.lo, c.hi, 0.1)) << c.lo << " " << c.hi;
  // Decided heights come back on the grid: 20 m is not logged as 19.999.
  double drift = 0;
  for (int i = 0; i < 200; ++i) drift += 0.1;
  EXPECT_NE(20.0, drift);
  EXPECT_EQ(20.0, SnapToGrid(drift, 0.1));
  EXPECT_EQ(55.55, SnapToGrid(55.55, 0.1));
  EXPECT_EQ(11, HeightProgressRange(100, 0.1, 1));
  EXPECT_EQ(33, HeightProgressRange(100, 0.1, 3));
  EXPECT_EQ(33, NextProgressPos(32, 33));
  EXPECT_EQ(0, NextProgressPos(33, 33));
}

TEST(HeightSearch, DecidesByThresholds) {
  struct Case {
    std::string name;
    std::vector<double> thresholds;
    std::vector<int> order;
    std::vector<double> heights;
  } cases[] = {
      {"one building", {24.5}, {0}, {24.5}},
      {"one building just below a grid step", {49.95}, {0}, {49.9}},
      {"one building that may not stand", {-1}, {0}, {0}},
      {"one building at zero", {0}, {0}, {0}},
      {"tall enough everywhere", {200, 150, 100}, {0, 1, 2}, {100, 100, 100}},
      // Both shade one window: the common height is the lower threshold, the
      // building that cannot rise alone above it is fixed, the other climbs on.
      {"two share a window", {50, 30}, {1, 0}, {30, 50}},
      {"three", {70, 99.95, 12.3}, {2, 0, 1}, {12.3, 70, 99.9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(c.thresholds);
    CHeightSearch search(host, (int)c.thresholds.size(), {}, 100, 0.1,
                         HeightProgressRange(100, 0.1, (int)c.thresholds.size()));
    ASSERT_EQ(CHeightSearch::kDone, search.Run());
    EXPECT_EQ(c.order, search.m_decided);
    EXPECT_EQ(c.heights, Round(search.m_heights));
    // The full-height test comes first.
    ASSERT_FALSE(host.tested_.empty());
    EXPECT_EQ(std::vector<double>(c.thresholds.size(), 100.0), host.tested_[0]);
  }
}

TEST(HeightSearch, BisectionAndSecondStageHeights) {
  // After a pass at 50 the next candidate is 75.0, after a fail 24.9.
  for (auto c : {std::make_pair(80.0, 75.0), std::make_pair(10.0, 24.9)}) {
    FakeHost host({c.first});
    CHeightSearch search(host, 1, {}, 100, 0.1, 11);
    search.Run();
    ASSERT_GE(host.tested_.size(), 3u);
    EXPECT_EQ(50.0, host.tested_[1][0]);
    EXPECT_EQ(c.second, host.tested_[2][0]);
  }
  // The second stage: the first building stays at its height, the other is
  // tested from the first one's height upwards.
  FakeHost host({50, 30});
  CHeightSearch search(host, 2, {}, 100, 0.1, 22);
  search.Run();
  size_t last = 0;  // the critical test that fixed building 1 at 30
  for (size_t i = 0; i < host.tested_.size(); ++i)
    if (host.tested_[i][1] > 30 + 1e-6) last = i;
  ASSERT_LT(last + 1, host.tested_.size());
  EXPECT_NEAR(30.1, host.tested_[last][1], 1e-9);
  for (size_t i = last + 1; i < host.tested_.size(); ++i) {
    EXPECT_NEAR(30, host.tested_[i][1], 1e-9);
    EXPECT_GE(host.tested_[i][0], 30 - 1e-9);
  }
}

TEST(HeightSearch, FailedLinePreTestDecidesZero) {
  // Line 0 belongs to building 2 and fails; line 1 (building 0) passes.
  FakeHost host({40, 60, 80});
  host.lineVerdicts_ = {0, 1};
  CHeightSearch search(host, 3, {2, 0}, 100, 0.1, 33);
  ASSERT_EQ(CHeightSearch::kDone, search.Run());
  EXPECT_EQ((std::vector<int>{2, 0, 1}), search.m_decided);
  EXPECT_EQ((std::vector<double>{0, 40, 60}), Round(search.m_heights));
  EXPECT_EQ(1, search.m_nRemainingLines);
  // A second pass runs with building 2 decided and removes nothing.
  ASSERT_EQ(3u, host.passMasks_.size());
  EXPECT_EQ((std::vector<bool>{true, true, false}), host.passMasks_[2]);
  EXPECT_EQ(std::vector<int>{1}, host.referenced_);
  // Building 2 is not built: it is left out of every later set.
  for (const std::vector<double>& h : host.tested_) EXPECT_LT(h[2], 0);

  // Every line fails: every building is decided at 0, no set is tested.
  FakeHost none({40, 60});
  none.lineVerdicts_ = {0, 0};
  CHeightSearch all(none, 2, {0, 1}, 100, 0.1, 22);
  ASSERT_EQ(CHeightSearch::kDone, all.Run());
  EXPECT_EQ((std::vector<double>{0, 0}), all.m_heights);
  EXPECT_TRUE(none.tested_.empty());
}

TEST(HeightSearch, BreakAndFailures) {
  FakeHost host({40, 60});
  host.breakAt_ = 3;
  CHeightSearch search(host, 2, {}, 100, 0.1, 22);
  EXPECT_EQ(CHeightSearch::kCancelled, search.Run());
  EXPECT_TRUE(search.m_decided.empty());
  EXPECT_TRUE(search.m_heights.empty());
  EXPECT_EQ(0, search.m_nProgressPos);
  EXPECT_EQ(0, host.shown_.back());

  FakeHost dark({40});
  dark.baseline_ = false;
  CHeightSearch failed(dark, 1, {}, 100, 0.1, 11);
  EXPECT_EQ(CHeightSearch::kFailed, failed.Run());

  FakeHost sampling({40});
  sampling.lineVerdicts_ = {-1};
  CHeightSearch noPoints(sampling, 1, {0}, 100, 0.1, 11);
  EXPECT_EQ(CHeightSearch::kFailed, noPoints.Run());
}

TEST(HeightSearch, ProgressWrapsPastItsRange) {
  FakeHost host({12.3, 45.6, 78.9});
  CHeightSearch search(host, 3, {}, 100, 0.1, 33);
  search.Run();
  for (size_t i = 1; i < host.shown_.size(); ++i) {
    EXPECT_LE(host.shown_[i], 33);
    if (host.shown_[i] == 0) EXPECT_EQ(33, host.shown_[i - 1]);
    else EXPECT_EQ(host.shown_[i - 1] + 1, host.shown_[i]);
  }
  EXPECT_EQ(1, host.shown_[0]);
}

TEST(HeightSearch, UnboundedInputsEndAtOnce) {
  // A maximum or precision that would never end the stages (or give NaN
  // heights) is refused before any test.
  const double inf = INFINITY, nan = NAN;
  struct Case { double max, precision; } cases[] = {
      {inf, 0.1}, {nan, 0.1}, {-1, 0.1}, {100, 0}, {100, nan}, {100, inf}, {100, 1e-9},
      {100, 0.01}, {100, 0.05}, {100, 0.0999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.precision));
    EXPECT_EQ(0, HeightProgressRange(c.max, c.precision, 2));
    FakeHost host({40, 60});
    host.breakAt_ = 100000;  // a search that would not end is broken off
    CHeightSearch search(host, 2, {}, c.max, c.precision, 22);
    EXPECT_EQ(CHeightSearch::kFailed, search.Run());
    EXPECT_TRUE(host.tested_.empty());
    EXPECT_TRUE(search.m_decided.empty());
  }
}

TEST(HeightSearch, EveryPrecisionTheWindowTakesEnds) {
  // From the lowest precision the window accepts up: the candidates carry
  // 0.1 m, and every stage ends within a few tests per step of the precision.
  for (double precision : {0.1, 0.15, 0.25, 1.0, 3.3}) {
    for (double max : {0.1, 7.77, 100.0}) {
      if (precision > max) continue;
      SCOPED_TRACE(std::to_string(precision) + " " + std::to_string(max));
      FakeHost host({0.04, 12.34, max - 0.01, max});
      host.breakAt_ = 1000000;
      CHeightSearch search(host, 4, {}, max, precision, 44);
      ASSERT_EQ(CHeightSearch::kDone, search.Run());
      EXPECT_LE(host.tested_.size(), 4 * (3 * max / precision + 50));
      for (double h : search.m_heights) EXPECT_LE(h, max + 1e-9);
    }
  }
}

TEST(HeightSearch, EveryLoopPollsTheBreak) {
  // Between two polls of the break key the search tests at most one set per
  // undecided building (and the one at the maximum), in the bisection, its
  // refinement and the search for the critical building alike.
  FakeHost host({70, 99.95, 12.3});
  CHeightSearch search(host, 3, {}, 100, 0.1, 33);
  ASSERT_EQ(CHeightSearch::kDone, search.Run());
  size_t longest = 0, run = 0;
  for (char e : host.events_) {
    run = e == 'T' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 4u) << host.events_;
  // A break at any poll ends the search at once, with nothing decided.
  const int polls = host.polls_;
  for (int k = 1; k <= polls; ++k) {
    FakeHost broken({70, 99.95, 12.3});
    broken.breakAt_ = k;
    CHeightSearch again(broken, 3, {}, 100, 0.1, 33);
    ASSERT_EQ(CHeightSearch::kCancelled, again.Run()) << k;
    EXPECT_EQ('B', broken.events_.back()) << k;
    EXPECT_TRUE(again.m_decided.empty());
  }
}
