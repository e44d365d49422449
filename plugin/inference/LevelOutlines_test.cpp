// Level outlines united from grid cells, by level and by region, and the
// colour of a level from the height bands.
#include "LevelOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A 10 x 10 cell with its lower left corner at (x, y).
CPlotCell Cell(double x, double y, double height) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(x, y, 0));
  pts.append(AcGePoint3d(x + 10, y, 0));
  pts.append(AcGePoint3d(x + 10, y + 10, 0));
  pts.append(AcGePoint3d(x, y + 10, 0));
  return CPlotCell(pts, height);
}

// Three columns of two cells, 3, 6 and 9 high from left to right.
CPlotCellArray Columns() {
  CPlotCellArray cells;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r) cells.Add(Cell(c * 10, r * 10, 3.0 * (c + 1)));
  return cells;
}

CStoreyHeightArray Storeys(std::initializer_list<double> heights) {
  CStoreyHeightArray out;
  for (double h : heights) out.Add(h);
  return out;
}

double MinX(const AcGePoint3dArray& pts) {
  double x = 1e300;
  for (int i = 0; i < pts.length(); ++i) x = std::min(x, pts[i].x);
  return x;
}
double MaxX(const AcGePoint3dArray& pts) {
  double x = -1e300;
  for (int i = 0; i < pts.length(); ++i) x = std::max(x, pts[i].x);
  return x;
}

// (height, min x, max x) of every outline, sorted.
std::vector<std::vector<double>> Summary(const CLevelOutlineSet& set) {
  std::vector<std::vector<double>> out;
  for (INT_PTR i = 0; i < set.m_outlines.GetSize(); ++i)
    out.push_back({set.m_outlines[i].m_dHeight, MinX(set.m_outlines[i].m_outline), MaxX(set.m_outlines[i].m_outline)});
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(LevelOutlines, ByLevelEveryCellReachingTheLevel) {
  CLevelOutlineSet set;
  set.m_dUnitScale = 1;
  ASSERT_TRUE(set.BuildHeightContours(Columns(), Storeys({3, 3, 3})));
  const std::vector<std::vector<double>> expected = {{3, 0, 30}, {6, 10, 30}, {9, 20, 30}};
  EXPECT_EQ(expected, Summary(set));
  EXPECT_FALSE(set.BuildHeightContours(Columns(), CStoreyHeightArray()));
  EXPECT_FALSE(set.BuildHeightContours(CPlotCellArray(), Storeys({3})));
}

TEST(LevelOutlines, ByRegionOneOutlinePerSnappedHeight) {
  CLevelOutlineSet set;
  set.m_dUnitScale = 1;
  ASSERT_TRUE(set.BuildHeightRegions(Columns(), Storeys({3, 3, 3})));
  const std::vector<std::vector<double>> columns = {{3, 0, 10}, {6, 10, 20}, {9, 20, 30}};
  EXPECT_EQ(columns, Summary(set));

  // 7.5 drops to 6, 12 is capped at 9, 0 is not drawn; apart cells stay apart.
  CPlotCellArray cells;
  cells.Add(Cell(0, 0, 7.5));
  cells.Add(Cell(100, 0, 12));
  cells.Add(Cell(200, 0, 0));
  ASSERT_TRUE(set.BuildHeightRegions(cells, Storeys({3, 3, 3})));
  const std::vector<std::vector<double>> snapped = {{6, 0, 10}, {9, 100, 110}};
  EXPECT_EQ(snapped, Summary(set));
}

TEST(LevelOutlines, CellsTouchingAtACornerStayApart) {
  CPlotCellArray cells;
  cells.Add(Cell(0, 0, 3));
  cells.Add(Cell(10, 10, 3));
  CLevelOutlineSet set;
  set.m_dUnitScale = 1;
  ASSERT_TRUE(set.BuildHeightContours(cells, Storeys({3})));
  EXPECT_EQ(2, set.m_outlines.GetSize());
  // The same two with an edge between them become one.
  cells[1] = Cell(10, 0, 3);
  ASSERT_TRUE(set.BuildHeightContours(cells, Storeys({3})));
  EXPECT_EQ(1, set.m_outlines.GetSize());
}

TEST(LevelOutlines, ColourOfALevelFromTheBands) {
  CColorEntryArray bands;
  for (int i = 0; i < 4; ++i) {
    CColorEntry e;
    e.dLower = 3.0 * i;
    e.dUpper = 3.0 * (i + 1);
    e.nAci = 10 + i;
    bands.Add(e);
  }
  const struct {
    double height, scale;
    int colour;
  } cases[] = {{6, 1, 12}, {5.9, 1, 11}, {0, 1, 10}, {12, 1, 0}, {6000, 1000, 12}, {5999.5, 1000, 11}};
  for (const auto& c : cases) EXPECT_EQ(c.colour, LevelColorIndex(c.height, bands, c.scale)) << c.height;
}

// Passing over outlines and sides whose boxes lie apart, and trying each pair once in
// the final merging, change nothing: the same outlines, point for point, in
// the same order as trying every one. Random heights on grids with gaps
// (holes, clusters touching only at a corner), by level and by region; from
// round 12 on the cells come in shuffled order, so that many pieces are left
// for the final merging.
TEST(LevelOutlines, BoxesPassOverOnlyWhatCannotUnite) {
  std::mt19937 random(64);
  for (int round = 0; round < 24; ++round) {
    const int k = 3 + round % 5;
    CPlotCellArray cells;
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        if (random() % 6 == 0) continue;  // a gap
        // From round 18 on some cells lie 5e-11 off the grid: their sides
        // still meet within the point tolerance.
        const double off = round >= 18 && random() % 2 ? 5e-11 : 0;
        cells.Add(Cell(i * 10 + off, j * 10, 3.0 * (1 + random() % 3)));
      }
    if (round >= 12) {
      for (INT_PTR i = cells.GetSize() - 1; i > 0; --i) {
        const INT_PTR j = (INT_PTR)(random() % (unsigned)(i + 1));
        const CPlotCell c = cells[i];
        cells[i] = cells[j];
        cells[j] = c;
      }
    }
    for (bool regions : {false, true}) {
      CLevelOutlineSet plain, fast;
      plain.m_dUnitScale = fast.m_dUnitScale = 1;
      plain.m_bPlain = true;
      const CStoreyHeightArray storeys = Storeys({3, 3, 3});
      if (regions) {
        plain.BuildHeightRegions(cells, storeys);
        fast.BuildHeightRegions(cells, storeys);
      } else {
        plain.BuildHeightContours(cells, storeys);
        fast.BuildHeightContours(cells, storeys);
      }
      ASSERT_EQ(plain.m_outlines.GetSize(), fast.m_outlines.GetSize()) << round;
      for (INT_PTR i = 0; i < plain.m_outlines.GetSize(); ++i) {
        EXPECT_EQ(plain.m_outlines[i].m_dHeight, fast.m_outlines[i].m_dHeight);
        const AcGePoint3dArray &a = plain.m_outlines[i].m_outline, &b = fast.m_outlines[i].m_outline;
        ASSERT_EQ(a.length(), b.length()) << round << " outline " << i;
        for (int p = 0; p < a.length(); ++p) EXPECT_TRUE(a[p] == b[p]) << round << " outline " << i << " point " << p;
      }
    }
  }
}
