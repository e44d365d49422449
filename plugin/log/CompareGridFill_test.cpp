// The multi-floor comparison grids: storey rows, point rows, the five display
// filters against the control hours, single-set rows and missing storeys.
#include "CompareGridFill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "SuperGridCtrl.h"
#include "headless.h"

namespace {

using grid_test::Row;

class CompareGridFill : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, NULL, "test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, NULL, NULL));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 100));
    src.m_storeyHeights.Add(0.9);
    src.m_storeyHeights.Add(3.9);
    src.m_nExistingCount = 2;
    src.m_nProposedCount = 1;
    src.m_nControlHours = 2;
  }
  void TearDown() override { parent.DestroyWindow(); }

  // A point with (before, after) minutes per storey and texts "(b..)" "(a..)".
  void Point(int number, std::vector<std::pair<int, int>> values) {
    CCompareGridPoint p;
    p.m_nNumber = number;
    for (auto& v : values) {
      p.m_before.Add(v.first);
      p.m_after.Add(v.second);
      p.m_beforeTexts.Add("(08:00 - 10:00)");
      p.m_afterTexts.Add("(09:00  - 10:00)");
    }
    src.m_points.Add(p);
  }

  std::vector<Row> Rows() { return grid_test::GridRows(grid); }

  CWnd parent;
  CSuperGridCtrl grid;
  CCompareGridSource src;
};

TEST_F(CompareGridFill, StoreyRowsPointRowsAndDifferences) {
  Point(3, {{150, 110}, {150, 170}});
  Point(4, {{480, 480}});
  FillFloorResultGridLine(src, &grid, true, false);
  // A loss of 40 minutes shows " 0:40" (single blanks in the line window); a
  // gain shows 0:00 like no change.
  const std::vector<Row> line = {{"F1(0.90): "},
                                 {"  3", " 2:30", " 1:50", " 0:40"},
                                 {"  4", " 8:00", " 8:00", " 0:00"},
                                 {"F2(3.90): "},
                                 {"  3", " 2:30", " 2:50", " 0:00"}};
  EXPECT_EQ(line, Rows());
  FillFloorResultGridPt(src, &grid, true, false);
  EXPECT_EQ("F1:(0.90) ", Rows()[0][0]);
  EXPECT_EQ("F2:(3.90) ", Rows()[3][0]);
  EXPECT_EQ(line[1], Rows()[1]);
}

TEST_F(CompareGridFill, PeriodsFollowTheDurationsDirectly) {
  Point(1, {{150, 110}});
  // The point window keeps the texts as they are, the line window makes
  // every double blank single.
  FillFloorResultGridPt(src, &grid, true, true);
  EXPECT_EQ((Row{"  1", " 2:30(08:00 - 10:00)", " 1:50(09:00  - 10:00)", " 0:40"}), Rows()[1]);
  FillFloorResultGridLine(src, &grid, true, true);
  EXPECT_EQ((Row{"  1", " 2:30(08:00 - 10:00)", " 1:50(09:00 - 10:00)", " 0:40"}), Rows()[1]);
}

TEST_F(CompareGridFill, FilterRulesAgainstTheControlHours) {
  struct Case {
    int filter, hours;
    bool keepEqual;
    int before, after;
    bool shown;
  } cases[] = {
      {0, 0, false, 150, 150, true},   // filter 0 shows every point
      {1, 2, false, 150, 110, true},   // after below 2 h
      {1, 0, true, 150, 0, false},     // no control hours: nothing
      {1, 2, false, 150, 120, false},
      {2, 2, false, 150, 150, false},  // equal values need keepEqual
      {2, 2, true, 150, 150, true},
      {2, 2, false, 150, 130, true},
      {2, 0, true, 150, 150, false},
      {3, 2, false, 150, 100, true},   // met before, not after
      {3, 0, true, 150, 0, false},     // before >= 0 and after < 0: none
      {3, 2, false, 100, 90, false},
      {4, 2, false, 100, 90, true},    // met neither before nor after
      {4, 0, true, 100, 90, false},
      {4, 2, false, 130, 90, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, CompareFilterShows(c.filter, c.hours, c.keepEqual, c.before, c.after))
        << c.filter << " " << c.hours << " " << c.before << "/" << c.after;
}

TEST_F(CompareGridFill, AStoreyWithEveryPointFilteredHasNoRow) {
  Point(1, {{150, 150}, {150, 100}});
  Point(2, {{130, 130}, {150, 90}});
  src.m_nFilter = 3;
  FillFloorResultGridPt(src, &grid, false, false);
  const std::vector<Row> want = {{"F2:(3.90) "}, {"  1", " 2:30", " 1:40", " 0:50"}, {"  2", " 2:30", " 1:30", " 1:00"}};
  EXPECT_EQ(want, Rows());
  src.m_nFilter = 1;
  src.m_nControlHours = 0;
  FillFloorResultGridPt(src, &grid, true, false);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(CompareGridFill, SingleSetAndMissingValues) {
  // One building set: the after value alone, no filter.
  CCompareGridPoint p;
  p.m_nNumber = 7;
  p.m_after.Add(95);
  p.m_after.Add(0);
  p.m_after.Add(60);  // a third storey the table does not hold
  p.m_afterTexts.Add("(08:00  - 09:35)");
  src.m_points.Add(p);
  CCompareGridPoint q;
  q.m_nNumber = 8;
  q.m_after.Add(30);
  src.m_points.Add(q);
  src.m_nProposedCount = 0;
  src.m_nFilter = 1;
  FillFloorResultGridLine(src, &grid, false, true);
  const std::vector<Row> want = {{"F1(0.90): "}, {"  7", " 1:35(08:00 - 09:35)"}, {"  8", " 0:30"},
                                 {"F2(3.90): "}, {"  7", " 0:00"}};
  EXPECT_EQ(want, Rows());
  // Neither set: nothing to show.
  src.m_nExistingCount = 0;
  FillFloorResultGridLine(src, &grid, false, true);
  EXPECT_EQ(0, grid.GetRootCount());
}

}  // namespace
