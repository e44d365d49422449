/*
 * Checks the envelope records by hand-worked values and the fast cut by a plain second
 * implementation. Small builders make cells and minute intervals and turn chosen periods into
 * text, so expectations read as literals. The window tests build the minute lists before they
 * choose periods, and set the random states directly so that a draw can be repeated. The last test
 * joins the stages: periods are chosen for a window, solar steps selected from them, and the cells
 * cut by both routes. The clock override and the pinned host clock outlive a test, so the test
 * that sets them also undoes them.
 */
#include "EnvelopeRecords.h"

#include <gtest/gtest.h>

#include "EnvelopeTestSupport.h"
#include "headless.h"

namespace {

// A right triangle with legs 4k and 3k, thus of area 6k², and a height that scales with k too. Its
// volume at unit scale k is therefore 6 x height cubic metres for every k.
CPlotCell Triangle(double k, double height) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 0, 0));
  pts.append(AcGePoint3d(4 * k, 0, 0));
  pts.append(AcGePoint3d(0, 3 * k, 0));
  return CPlotCell(pts, height * k);
}

CMinutePairArray Pairs(std::initializer_list<std::pair<int, int>> list) {
  CMinutePairArray out;
  for (const auto& p : list) {
    CMinutePair m(p.first, p.second);
    out.Add(m);
  }
  return out;
}

std::string Text(const CMinutePairArray& a) {
  std::string s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    // Two ints of at most 11 characters with three punctuation marks and the terminator need 26
    // bytes.
    char buf[32];
    snprintf(buf, sizeof buf, "(%d,%d)", a[i].m_nStart, a[i].m_nEnd);
    s += buf;
  }
  return s;
}

}  // namespace

TEST(EnvelopeCell, VolumeAreaAndCentreInBothUnits) {
  CPlotCell metre = Triangle(1, 10);
  EXPECT_DOUBLE_EQ(60.0, metre.ComputeVolume(1));
  EXPECT_DOUBLE_EQ(60.0, metre.m_dVolume);
  CPlotCell clockwise = metre;
  // Reversing the ring flips the sign of its shoelace area, so the volume has to come from the
  // absolute value.
  clockwise.m_points.reverse();
  EXPECT_DOUBLE_EQ(60.0, clockwise.ComputeVolume(1));
  CPlotCell milli = Triangle(1000, 10);
  // 6,000,000 x 10,000 / 1000³ = 60: the area takes two factors of the scale and the height the
  // third.
  EXPECT_NEAR(60.0, milli.ComputeVolume(1000), 1e-9);
  EXPECT_NEAR(6.0, milli.GetArea(1000), 1e-12);
  // The centre is that of the bounding rectangle, 4 by 3; the triangle's centroid would be (4/3,
  // 1).
  EXPECT_EQ(AcGePoint2d(2, 1.5), metre.GetCentre());
  CPlotCell empty;
  EXPECT_EQ(0.0, empty.ComputeVolume(1));
  EXPECT_EQ(0.0, empty.GetArea(1));
}

TEST(EnvelopeRecords, TrimmedRealsAndBestGeneration) {
  EXPECT_EQ(CString("3"), TrimmedReal(3.0));
  EXPECT_EQ(CString("0.5"), TrimmedReal(0.5));
  EXPECT_EQ(CString("-2.25"), TrimmedReal(-2.25));
  EXPECT_EQ(CString("0"), TrimmedReal(0.0));
  // Zeros are trimmed only down to the point: "100.000000" becomes "100." and then "100", keeping
  // the zeros of the whole part.
  EXPECT_EQ(CString("100"), TrimmedReal(100.0));

  CEnvelopeGenerationArray gens;
  for (double v : {5.0, 9.0, 9.0, 3.0}) {
    CEnvelopeGeneration g;
    g.m_dVolume = v;
    g.m_cells.Add(Triangle(1, v));
    gens.Add(g);
  }
  CEnvelopeGeneration best;
  // The volume 9 stands at indices 1 and 2, and the earlier one wins the tie.
  EXPECT_EQ(1, FindBestGeneration(gens, best));
  EXPECT_EQ(9.0, best.m_dVolume);
  EXPECT_EQ(9.0, best.m_cells[0].m_dHeight);
  CEnvelopeGenerationArray none;
  EXPECT_EQ(-1, FindBestGeneration(none, best));
}

TEST(EnvelopeWindow, MinuteListsRandomStatesAndDraws) {
  CEnvelopeWindow w(AcGePoint3d(1, 2, 3), Pairs({{480, 545}}), false, 10);
  w.BuildMinuteLists();
  ASSERT_EQ(1u, w.m_minuteLists.size());
  // The interval's end, 545, is not on the 10 minute grid, so the list stops at 540.
  EXPECT_EQ((std::vector<unsigned>{480, 490, 500, 510, 520, 530, 540}), w.m_minuteLists[0]);
  // Intervals outside the day have no minutes, and no periods come of them.
  for (bool cumulative : {false, true}) {
    CEnvelopeWindow wide(AcGePoint3d(), Pairs({{0, 2000000000}, {-2000000000, 2000000000}}), cumulative, 1);
    wide.BuildMinuteLists();
    // A rejected interval still keeps its own empty list, so lists and intervals stay aligned by
    // index. The interval from 0 overlaps the day, yet it is dropped whole and not clipped to it.
    ASSERT_EQ(2u, wide.m_minuteLists.size());
    EXPECT_TRUE(wide.m_minuteLists[0].empty());
    EXPECT_TRUE(wide.m_minuteLists[1].empty());
    CMinutePairArray periods;
    EXPECT_FALSE(wide.ChoosePeriods(120, periods));
  }

  SetEnvelopeClock([] { return (time_t)1234; });
  CEnvelopeWindow target;
  EXPECT_EQ(1234u, target.m_randomA);
  EXPECT_EQ(1u, (unsigned)target.m_nStep);
  // States unlike the target's 1234 show whether the assignment carries them over.
  w.m_randomA = 5;
  w.m_randomB = 6;
  target = w;
  EXPECT_EQ(1234u, target.m_randomA);
  EXPECT_EQ(1234u, target.m_randomB);
  EXPECT_EQ(10, target.m_nStep);
  EXPECT_EQ(1u, target.m_minuteLists.size());
  SetEnvelopeClock(nullptr);
  // Without a test clock the seeds are the host's calendar time, which a
  // script can pin.
  headless::PinClock(1800408600LL);
  // The seeds are taken in the constructor, so the clock has to be pinned before the window is
  // made.
  CEnvelopeWindow pinned(AcGePoint3d(0, 0, 0), CMinutePairArray(), true, 10);
  EXPECT_EQ(1800408600u, pinned.m_randomA);
  EXPECT_EQ(1800408600u, pinned.m_randomB);
  headless::UnpinClock();

  uint32_t s = 1;
  // The expected side uses the literal 1 because Draw changes s. The new state is 1194224038, its
  // upper part 18222, and the draw 18222 % 7 = 1.
  EXPECT_EQ(((1u * 1194211693u + 12345u) >> 16) % 7, CEnvelopeWindow::Draw(s, 7));
  EXPECT_EQ(1u * 1194211693u + 12345u, s);
}

// Protected periods by the rules, with the random state fixed.
TEST(EnvelopeWindow, ChoosePeriodsTable) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, int>> lit;
    bool cumulative;
    int step, required;
    uint32_t a, b;
    const char* expected;
  };
  // With step 10 and 120 required, a choice has twelve entries, and from 480 the twelfth is 590.
  // In the third case the intervals last 50, 60 and 60 minutes, so the earlier of the two longest
  // is taken, less one step. In the last, 40 + 60 minutes stay within 120, so both intervals are
  // kept and only the final end loses a step.
  const Case cases[] = {
      // pos 0 of 25: the first twelve steps, end reduced.
      {"continuous from the start", {{480, 720}}, false, 10, 120, 0, 0, "(480,590)"},
      {"required equals step", {{480, 720}}, false, 10, 10, 0, 0, "(480,480)"},
      {"all too short: first longest", {{480, 530}, {600, 660}, {700, 760}}, false, 10, 120, 0, 0,
       "(600,650)"},
      {"cumulative total within required", {{480, 520}, {600, 660}}, true, 10, 120, 0, 0,
       "(480,520)(600,650)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEnvelopeWindow w(AcGePoint3d(), Pairs(c.lit), c.cumulative, c.step);
    w.BuildMinuteLists();
    w.m_randomA = c.a;
    w.m_randomB = c.b;
    // pos 0 needs a state whose first draw is 0: search one.
    if (!c.cumulative) {
      // The 25 is the number of entries from 480 to 720 at step 10. Draw advances its argument, so
      // each trial works on a copy and the untouched seed is stored. State 0 already fits: (12345
      // >> 16) % 25 = 0.
      for (uint32_t seed = 0;; ++seed) {
        uint32_t t = seed;
        if (CEnvelopeWindow::Draw(t, 25) == 0) {
          w.m_randomA = seed;
          break;
        }
      }
    }
    CMinutePairArray periods;
    ASSERT_TRUE(w.ChoosePeriods(c.required, periods));
    EXPECT_EQ(std::string(c.expected), Text(periods));
  }
  CEnvelopeWindow none(AcGePoint3d(), CMinutePairArray(), false, 10);
  CMinutePairArray periods;
  EXPECT_FALSE(none.ChoosePeriods(120, periods));
  CEnvelopeWindow below(AcGePoint3d(), Pairs({{480, 720}}), false, 10);
  below.BuildMinuteLists();
  // A required time of 5 is shorter than one step of 10, so no period can be formed.
  EXPECT_FALSE(below.ChoosePeriods(5, periods));
}

// Every cumulative choice covers the required time less one step, in lit
// time only, whatever the draw.
TEST(EnvelopeWindow, CumulativeChoiceCoversRequiredTime) {
  // The lit time is 60 + 100 + 140 = 300 minutes, well above the 120 required, so the draw has a
  // real choice to make.
  CEnvelopeWindow w(AcGePoint3d(), Pairs({{480, 540}, {600, 700}, {760, 900}}), true, 10);
  w.BuildMinuteLists();
  for (uint32_t seed = 0; seed < 200; ++seed) {
    // Setting the state anew each round makes a failing seed reproducible on its own, whatever the
    // earlier calls left behind.
    w.m_randomB = seed * 7919u;
    CMinutePairArray periods;
    ASSERT_TRUE(w.ChoosePeriods(120, periods));
    int sum = 0;
    for (INT_PTR i = 0; i < periods.GetSize(); ++i) {
      ASSERT_LE(periods[i].m_nStart, periods[i].m_nEnd) << seed;
      bool inside = false;
      // A period must fit into a single lit interval; one that bridged a dark gap would fail here.
      for (INT_PTR k = 0; k < w.m_litIntervals.GetSize(); ++k)
        inside |= w.m_litIntervals[k].m_nStart <= periods[i].m_nStart &&
                  periods[i].m_nEnd <= w.m_litIntervals[k].m_nEnd;
      EXPECT_TRUE(inside) << seed << Text(periods);
      sum += periods[i].m_nEnd - periods[i].m_nStart;
    }
    // 120 less one step of 10, exactly: the step is lost once for the whole choice, not once for
    // each period.
    EXPECT_EQ(110, sum) << seed << " " << Text(periods);
  }
}

TEST(EnvelopePlotSet, SelectStepsMarksPeriodEnds) {
  CPlotSet plots;
  for (int m = 480; m <= 560; m += 10) {
    CSolarStep s;
    // The fraction shows that steps are matched by their whole minute: 480.4 counts as 480.
    s.m_dMinute = m + 0.4;
    plots.m_steps.Add(s);
  }
  CSelectedStepList out;
  ASSERT_TRUE(plots.SelectSteps(Pairs({{490, 510}, {530, 540}}), out));
  std::string got;
  for (const auto& s : out) got += std::to_string((int)s.step.m_dMinute) + (s.endsPeriod ? "e " : " ");
  EXPECT_EQ("490 500 510e 530 540e ", got);
  ASSERT_TRUE(plots.SelectSteps(Pairs({{480, 480}}), out));
  // One entry after the five of the call before: the list is replaced, not appended to.
  EXPECT_EQ(1u, out.size());
  // No step has the minute 485, so the period has no opening step and the selection fails,
  // although 490 and 500 lie inside it.
  EXPECT_FALSE(plots.SelectSteps(Pairs({{485, 500}}), out));

  // The sun below the horizon from 530 on: no ray of those steps is kept
  // free, and 520 closes the period that 530 closed.
  for (INT_PTR i = 5; i < plots.m_steps.GetSize(); ++i) plots.m_steps[i].m_dAltitude = -0.01;
  ASSERT_TRUE(plots.SelectSteps(Pairs({{490, 530}, {540, 550}}), out));
  got.clear();
  for (const auto& s : out) got += std::to_string((int)s.step.m_dMinute) + (s.endsPeriod ? "e " : " ");
  EXPECT_EQ("490 500 510 520e ", got);
}

TEST(EnvelopePlotSet, CutLowersBelowTheRayAndNeverAtTheZenith) {
  CPlotSet plots;
  // Set by hand because the cells are added directly, without BuildCells, which otherwise takes
  // the scale.
  plots.m_dUnitScale = 1;
  plots.m_cells.Add(CPlotCell(envelope_test::Rect(-1, -12, 1, -8), 50));
  CSolarStep s;
  s.m_dMinute = 720;
  s.m_dShadowAzimuth = M_PI / 2;  // sun due south (-y)
  s.m_dCotAltitude = 1;           // 45 degrees
  plots.m_steps.Add(s);
  std::vector<double> heights;
  const AcGePoint3d w(0, 0, 3);
  EXPECT_EQ(1, plots.CutForWindow(w, Pairs({{720, 720}}), heights));
  ASSERT_EQ(1u, heights.size());
  // At 45 degrees the ray rises 8 over a run of 8 from the window's height of 3, and the cell
  // stays 0.001 beneath it: 10.999. The far edge at 12 would allow 15, so the nearest crossing
  // decides.
  EXPECT_NEAR(3 + 8 - 0.001, heights[0], 1e-9);  // nearest crossing at 8 m

  // With a cotangent of 0 the ray goes straight up from the window and does not reach the cell, so
  // the height stays at 50.
  plots.m_steps[0].m_dCotAltitude = 0;
  EXPECT_EQ(2, plots.CutForWindow(w, Pairs({{720, 720}}), heights));
  EXPECT_EQ(50.0, heights[0]);
  // No step falls on minute 700, which gives the failure code and not "none lowered".
  EXPECT_EQ(0, plots.CutForWindow(w, Pairs({{700, 700}}), heights));
}

// The cut equals the plain reference on the benchmark's site for every
// window's chosen periods, pass after pass.
TEST(EnvelopePlotSet, CutEqualsReferenceOnTheSite) {
  CPlotSet plots;
  envelope_test::TwoPlots(plots);
  ASSERT_EQ(1200, plots.m_cells.GetSize());
  CEnvelopeWindowArray windows;
  for (bool cumulative : {false, true}) {
    envelope_test::NorthWindows(40, cumulative, windows);
    int lowered = 0;
    // The windows keep their random states between passes, so the second pass can compare other
    // periods than the first.
    for (int pass = 0; pass < 2; ++pass)
      for (INT_PTR i = 0; i < windows.GetSize(); ++i) {
        CMinutePairArray periods;
        ASSERT_TRUE(windows[i].ChoosePeriods(120, periods));
        std::vector<double> fast, plain;
        CSelectedStepList steps;
        // The reference takes selected steps while the fast cut takes periods, so the selection is
        // made here from the same periods.
        ASSERT_TRUE(plots.SelectSteps(periods, steps));
        const int rc = plots.CutForWindow(windows[i].m_point, periods, fast);
        EXPECT_EQ(rc, ReferenceCutForWindow(plots.m_cells, steps, windows[i].m_point, 1.0, plain));
        ASSERT_EQ(plain.size(), fast.size());
        // The heights are compared without a tolerance, so a change to the fast cut that alters
        // even the rounding fails here.
        for (size_t k = 0; k < fast.size(); ++k) ASSERT_EQ(plain[k], fast[k]) << i << " " << k;
        lowered += rc == 1;
      }
    // Two cuts that lowered nothing would agree trivially; at least one window in each mode must
    // lower a cell.
    EXPECT_GT(lowered, 0);
  }
}
