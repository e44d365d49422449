// The plot-ratio table computed apart from its window: storeys, density
// columns and the capped floor areas summed storey by storey.
#include "PlotRatio.h"

#include <gtest/gtest.h>

namespace {

// A square cell of the side (metres) and height at x.
CPlotCell Cell(double x, double side, double height) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(x, 0, 0));
  pts.append(AcGePoint3d(x + side, 0, 0));
  pts.append(AcGePoint3d(x + side, side, 0));
  pts.append(AcGePoint3d(x, side, 0));
  return CPlotCell(pts, height);
}

std::vector<double> Levels(const CStoreyHeightArray& storeys) {
  std::vector<double> out;
  double level = 0;
  for (INT_PTR i = 0; i < storeys.GetSize(); ++i) out.push_back(level += storeys[i]);
  return out;
}

}  // namespace

TEST(PlotRatio, StoreysReachTheMaximumWithinTolerance) {
  CStoreyHeightArray storeys;
  FillStoreyHeights(3.0, 30.0, storeys);
  EXPECT_EQ(10, storeys.GetSize());
  EXPECT_DOUBLE_EQ(30.0, Levels(storeys).back());
  FillStoreyHeights(3.0, 30.0 - 5e-6, storeys);
  EXPECT_EQ(10, storeys.GetSize());
  FillStoreyHeights(4.0, 30.0, storeys);
  EXPECT_EQ(7, storeys.GetSize());
  EXPECT_DOUBLE_EQ(28.0, Levels(storeys).back());
  FillStoreyHeights(0.0, 30.0, storeys);
  EXPECT_EQ(0, storeys.GetSize());
}

TEST(PlotRatio, DensityColumns) {
  const struct {
    double start, end, step;
    std::vector<double> columns;
  } cases[] = {
      {15, 40, 5, {15, 20, 25, 30, 35, 40}},
      {15, 40, 7, {15, 22, 29, 36, 40}},
      {15, 40, 0, {15}},
      {20, 20, 0, {20}},
      {20, 20, 5, {20}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.columns, DensityColumns(c.start, c.end, c.step)) << c.start << " " << c.step;
  EXPECT_EQ(CString("密度15%"), DensityHeader(15));
  EXPECT_EQ(CString("密度12.5%"), DensityHeader(12.5));
}

TEST(PlotRatio, FloorAreasAndRatiosCappedByDensity) {
  // Ten cells of 10 x 10 m, all 10 m high: 1000 m2 of base.
  CPlotCellArray cells;
  for (int i = 0; i < 10; ++i) cells.Add(Cell(i * 10, 10, 10));
  EXPECT_DOUBLE_EQ(1000, BaseArea(cells, 1));
  EXPECT_DOUBLE_EQ(10, MaxCellHeight(cells, 1));
  CStoreyHeightArray storeys;
  FillStoreyHeights(3, 30, storeys);  // more storeys than the cells reach
  const auto rows = ComputePlotRatioRows(cells, storeys, {40, 100}, 1);
  ASSERT_EQ(3u, rows.size());
  const double ratios40[] = {0.4, 0.8, 1.2}, ratios100[] = {1, 2, 3};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(3.0 * (k + 1), rows[k].level);
    EXPECT_DOUBLE_EQ(1000, rows[k].area);
    EXPECT_NEAR(ratios40[k], rows[k].ratios[0], 1e-12);
    EXPECT_NEAR(ratios100[k], rows[k].ratios[1], 1e-12);
  }
}

TEST(PlotRatio, StoreysCountCellsReachingTheirLevelInDrawingUnits) {
  // Millimetre drawing: a 20 m cell and a 6 m cell, each 10 x 10 m.
  CPlotCellArray cells;
  cells.Add(Cell(0, 10000, 20000));
  cells.Add(Cell(10000, 10000, 6000 - 1e-5));  // within 1e-7 m of the level
  CStoreyHeightArray storeys;
  FillStoreyHeights(3, 20, storeys);
  const auto rows = ComputePlotRatioRows(cells, storeys, {30}, 1000);
  ASSERT_EQ(6u, rows.size());
  EXPECT_DOUBLE_EQ(200, rows[1].area);
  EXPECT_DOUBLE_EQ(100, rows[2].area);
  // 30 % of 200 m2 caps the first two storeys at 60 m2; later ones have 100 m2 > 60.
  EXPECT_NEAR(0.3 * 6, rows[5].ratios[0], 1e-12);
  EXPECT_TRUE(ComputePlotRatioRows(CPlotCellArray(), storeys, {30}, 1).empty());
}
