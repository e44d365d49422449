// The comparison rules without a window: the view by counts,
// the five filter options and the cell texts.
#include "WindowCompareRun.h"

#include <gtest/gtest.h>

#include <vector>

#include "SamplePoints.h"
#include "WindowEditor.h"

TEST(WindowCompareRules, ViewByCounts) {
  // Only a before count of zero with an after count above zero gives view 2, so two empty drawings
  // fall back to view 1.
  EXPECT_EQ(3, CompareViewByCounts(1, 2));
  EXPECT_EQ(1, CompareViewByCounts(1, 0));
  EXPECT_EQ(2, CompareViewByCounts(0, 1));
  EXPECT_EQ(1, CompareViewByCounts(0, 0));
}

TEST(WindowCompareRules, FilterOptions) {
  struct Case { int option, before, after; bool equal, kept; };
  // Columns are option, minutes before, minutes after, show-equal flag and expected answer, all
  // against 120 control minutes. Option 1 keeps 200 to 100, which ends below 120, and drops 200 to
  // 130. Option 2 keeps 130 to 125, a loss that stays at or above 120. Option 3 needs a before
  // value of at least 120, so 120 itself counts as meeting it. Option 4 needs a row already below
  // 120 that loses more.
  const Case cases[] = {
      {0, 0, 0, false, true},
      {1, 60, 60, false, false},   // equal rows hidden even below the standard
      {1, 60, 60, true, true},
      {1, 200, 100, false, true},
      {1, 200, 130, false, false},
      {2, 130, 125, false, true},
      {2, 130, 130, false, false},
      {2, 130, 119, false, false},
      {3, 120, 119, false, true},
      {3, 119, 100, true, false},
      {4, 100, 90, false, true},
      {4, 100, 100, false, false},
      {4, 100, 120, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.kept, CompareRowKept(c.option, c.before, c.after, 120, c.equal))
        << c.option << " " << c.before << " " << c.after << " " << c.equal;
}

TEST(WindowCompareRules, CellTexts) {
  // Zero minutes drop the stored text even with spans on.
  EXPECT_EQ("0", CompareCellText(0, "(x)", true));
  EXPECT_EQ("3:25", CompareCellText(205, "(08:00 - 11:25)", false));
  EXPECT_EQ("3:25(08:00 - 11:25)", CompareCellText(205, "(08:00 - 11:25)", true));
  CMinutePairArray list;
  CMinutePair a(480, 545), b(600, 660);
  list.Add(a);
  EXPECT_EQ("0", CompareFullCellText(0, list, true));
  // 545 - 480 is 65 minutes, shown as 1:05. The hour is unpadded here, while the list of all
  // intervals below pads it to 08:00.
  EXPECT_EQ("1:05(8:00 - 9:05)", CompareFullCellText(65, list, true));
  EXPECT_EQ("", CompareAllIntervalsText(CMinutePairArray()));
  list.Add(b);
  EXPECT_EQ("(08:00 - 09:05 10:00 - 11:00)", CompareAllIntervalsText(list));
  EXPECT_EQ("1.2", CompareElevationText(1.2));
  EXPECT_EQ("4", CompareElevationText(4.0));
}

// Both results are held: every storey of every window, one point under the
// centre rule and two ends otherwise, counts twice.
TEST(WindowCompareRules, WorkAgainstTheCap) {
  CArray<CWindowGroup, const CWindowGroup&> windows;
  CWindowGroup g;
  g.m_nFloorCount = kMaxWindowFloors;
  for (int i = 0; i < 250; ++i) windows.Add(g);
  EXPECT_EQ(5e5, WindowCompareWork(windows, true));
  // 250 windows of kMaxWindowFloors storeys held twice make 5e5 at one point each, and double that
  // for two ends.
  EXPECT_EQ(1e6, WindowCompareWork(windows, false));
  EXPECT_TRUE(SampleCountFits(WindowCompareWork(windows, false)));
  // One more single-storey window adds 2 x 2 = 4 points, so 1,000,004 is refused while exactly 1e6
  // still fits.
  g.m_nFloorCount = 1;
  windows.Add(g);
  EXPECT_FALSE(SampleCountFits(WindowCompareWork(windows, false)));
  EXPECT_TRUE(SampleCountFits(WindowCompareWork(windows, true)));
}
