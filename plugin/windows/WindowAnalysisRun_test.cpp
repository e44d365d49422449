#include "WindowAnalysisRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExcelAutomation.h"
#include "SamplePoints.h"
#include "WindowEditor.h"
#include "headless.h"

namespace {

std::string U(const CString& s) { return headless::GbkToUtf8(std::string((LPCSTR)s)); }

CSamplePoint Lit(std::vector<std::pair<int, int>> runs) {
  CSamplePoint p;
  p.m_nTotalLit = 0;
  p.m_nLongestLit = 0;
  for (auto& r : runs) {
    CMinutePair pair(r.first, r.second);
    p.m_litIntervals.Add(pair);
    p.m_nTotalLit += r.second - r.first;
    if (r.second - r.first > p.m_nLongestLit) {
      p.m_nLongestLit = r.second - r.first;
      p.m_longest = pair;
    }
  }
  return p;
}

TEST(WindowLitTexts, TwoEndRule) {
  CAnalysisParams params;
  params.m_bMinRunCheck = false;
  params.m_bMaxRunsCheck = false;
  struct Case {
    std::vector<std::pair<int, int>> left, right;
    int cumulative;
    const char *textLeft, *textRight, *textFull;
  } cases[] = {
      // ends lit 08:00-10:00 and 09:00-11:00: the window is lit where both are
      {{{480, 600}}, {{540, 660}}, 1, "2:00(08:00 - 10:00)", "2:00(09:00 - 11:00)", "1:00(09:00 - 10:00)"},
      // common runs of 30 and 50 minutes: continuous shows the longest only
      {{{480, 510}, {600, 650}}, {{450, 700}}, 0, "1:20(08:00 - 08:30 10:00 - 10:50)",
       "4:10(07:30 - 11:40)", "0:50(10:00 - 10:50)"},
      {{{480, 510}, {600, 650}}, {{450, 700}}, 1, "1:20(08:00 - 08:30 10:00 - 10:50)",
       "4:10(07:30 - 11:40)", "1:20(08:00 - 08:30 10:00 - 10:50)"},
      // ends lit at different times: the window never is
      {{{480, 540}}, {{600, 660}}, 0, "1:00(08:00 - 09:00)", "1:00(10:00 - 11:00)", "0"},
      {{}, {}, 1, "0", "0", "0"},
  };
  for (const Case& c : cases) {
    CWindowLitTexts t = TwoEndRuleTexts(Lit(c.left), Lit(c.right), params, c.cumulative);
    EXPECT_EQ(c.textLeft, U(t.m_strLeft));
    EXPECT_EQ(c.textRight, U(t.m_strRight));
    EXPECT_EQ(c.textFull, U(t.m_strFull));
  }
}

TEST(WindowLitTexts, CentreRuleLeavesTheEndsEmpty) {
  CSamplePoint p = Lit({{480, 540}, {600, 665}});
  CWindowLitTexts cumulative = CentreRuleTexts(p, 1);
  EXPECT_EQ("2:05(08:00 - 09:00 10:00 - 11:05)", U(cumulative.m_strFull));
  EXPECT_TRUE(cumulative.m_strLeft.IsEmpty());
  EXPECT_TRUE(cumulative.m_strRight.IsEmpty());
  EXPECT_EQ("1:05(10:00 - 11:05)", U(CentreRuleTexts(p, 0).m_strFull));
  EXPECT_EQ("0", U(CentreRuleTexts(Lit({}), 0).m_strFull));
}

TEST(WindowLitTexts, DisplayAndControlFilter) {
  EXPECT_EQ("2:05", U(CutLitSpans("2:05(08:00 - 09:00 10:00 - 11:05)")));
  EXPECT_EQ("0", U(CutLitSpans("0")));
  struct Case {
    bool control;
    const char* text;
    int minutes;
    bool listed;
  } cases[] = {
      {true, "1:00(09:00 - 10:00)", 60, false},
      {true, "0:59(09:00 - 09:59)", 60, true},
      {true, "0", 1, true},
      {true, "0", 0, false},
      {true, "", 60, true},  // not analysed
      {false, "5:00(08:00 - 13:00)", 60, true},
      {true, "12:30", 800, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.listed, IsStoreyListed(c.control, c.text, c.minutes)) << c.text << " " << c.minutes;
}

TEST(WindowStoreyPoints, EndsSitAcrossTheFacingAtTheSill) {
  CWindowGroup g;
  g.m_nNumber = 1;
  g.m_nFloorCount = 3;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 2.0;
  g.m_dAngle = -1.5707963267948966;  // facing south
  g.m_ptInsert = AcGePoint3d(10, 5, 0);
  CWindowGroupFloor f;
  f.m_nFloor = 2;
  f.m_dFloorHeight = 3.0;
  f.m_dSillHeight = 0.9;
  f.m_dWindowWidth = 0.0;  // no window on storey 2
  g.m_floors.Add(f);

  CAnalysisParams params;
  params.m_dUnitScale = 1000;
  params.m_nWindowRule = 0;
  CSamplePointArray pts;
  ASSERT_TRUE(BuildStoreyPoints(g, 3, params, pts));
  ASSERT_EQ(2, pts.GetSize());
  const double z = g.GetSillLevel(3) * 1000;
  EXPECT_NEAR(10 - 1000, pts[0].m_pt.x, 1e-6);  // facing - 90 degrees: west
  EXPECT_NEAR(10 + 1000, pts[1].m_pt.x, 1e-6);
  EXPECT_NEAR(5, pts[0].m_pt.y, 1e-6);
  EXPECT_NEAR(z, pts[0].m_pt.z, 1e-6);
  EXPECT_NEAR(z, pts[1].m_pt.z, 1e-6);

  EXPECT_FALSE(BuildStoreyPoints(g, 2, params, pts));
  params.m_nWindowRule = 1;
  ASSERT_TRUE(BuildStoreyPoints(g, 1, params, pts));
  ASSERT_EQ(1, pts.GetSize());
  EXPECT_NEAR(10, pts[0].m_pt.x, 1e-9);
  EXPECT_NEAR(g.GetSillLevel(1) * 1000, pts[0].m_pt.z, 1e-6);
}

// Every storey of every window counts one point under the centre rule and
// its two ends otherwise, against the cap of a run's points.
TEST(WindowRunWork, StoreysTimesPointsAgainstTheCap) {
  CArray<CWindowGroup, const CWindowGroup&> windows;
  CWindowGroup g;
  g.m_nFloorCount = kMaxWindowFloors;
  for (int i = 0; i < 500; ++i) windows.Add(g);
  g.m_nFloorCount = 0;  // counts none
  windows.Add(g);
  EXPECT_EQ(5e5, WindowAnalysisWork(windows, true));
  EXPECT_EQ(1e6, WindowAnalysisWork(windows, false));
  EXPECT_TRUE(SampleCountFits(WindowAnalysisWork(windows, false)));
  g.m_nFloorCount = 1;
  windows.Add(g);
  EXPECT_FALSE(SampleCountFits(WindowAnalysisWork(windows, false)));
  EXPECT_TRUE(SampleCountFits(WindowAnalysisWork(windows, true)));
}

// The storey rows a run holds, at the most and one past it: the memory
// budget's, or fewer, what the export's worksheet holds below its header row
// (128 windows of 512 storeys, within the budget, are refused).
TEST(WindowRunWork, StoreyRowsAgainstTheMemoryBudgetAndTheWorksheet) {
  const int most = (int)std::min(kWindowWorkBudget / kWindowRowBytes, (double)Excel::kSheetRows - 1);
  EXPECT_EQ(Excel::kSheetRows, 1 + most);
  EXPECT_FALSE(WindowRowsFit(128 * 512));
  CArray<CWindowGroup, const CWindowGroup&> windows;
  CWindowGroup g;
  g.m_nFloorCount = kMaxWindowFloors;
  for (int i = 0; i < most / kMaxWindowFloors; ++i) windows.Add(g);
  g.m_nFloorCount = most % kMaxWindowFloors;
  windows.Add(g);
  ASSERT_EQ(most, WindowAnalysisRows(windows));
  EXPECT_TRUE(WindowRowsFit(WindowAnalysisRows(windows)));
  g.m_nFloorCount = 1;
  windows.Add(g);
  EXPECT_FALSE(WindowRowsFit(WindowAnalysisRows(windows)));
  // Far fewer than the points' cap: 76 windows of 1000 storeys are refused.
  EXPECT_FALSE(WindowRowsFit(76 * 1000));
  EXPECT_NE(-1, WindowRowsRefusal().Find(std::to_string(most).c_str())) << (const char*)WindowRowsRefusal();
}

// A table row draws its line, its texts and a bar per lit interval; the
// table's entities against the memory budget.
TEST(WindowTableWork, EntitiesPerRowAndTheBudget) {
  const struct {
    const char* full;
    bool centre;
    int entities;
  } cases[] = {
      {"", true, 4},
      {"", false, 6},
      {"0", false, 6},
      {"2:00(08:00 - 10:00)", true, 5},
      {"3:00(08:00 - 09:00 12:00 - 14:00)", false, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(c.entities, WindowTableRowEntities(c.full, c.centre)) << c.full;
  const double most = kWindowWorkBudget / kWindowTableEntityBytes;
  EXPECT_TRUE(WindowTableFits(most));
  EXPECT_FALSE(WindowTableFits(most + 1));
  const CString text = WindowTableRefusal(20000, most + 1);
  EXPECT_NE(-1, text.Find("20000")) << (const char*)text;
}

}  // namespace
