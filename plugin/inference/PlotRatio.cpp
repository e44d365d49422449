/*
 * Computes the plot-ratio table from cells alone, with no window or file involved. MaxCellHeight
 * gives the top that FillStoreyHeights cuts into storeys, DensityColumns samples the densities,
 * and ComputePlotRatioRows joins the two into rows. Cell heights are divided by unitScale to give
 * metres.
 */
#include "PlotRatio.h"

#include <algorithm>
#include <cmath>

bool IsStoreyHeight(double metres) { return metres >= kPlotMinStorey && metres <= kPlotMaxStorey; }

bool IsDensity(double percent) { return percent >= 0 && percent <= 100; }

bool IsDensityStep(double percent) {
  return (percent >= 0 && percent < 1e-7) || (percent >= kPlotMinDensityStep && percent <= 100);
}

void FillStoreyHeights(double storey, double maxHeight, CStoreyHeightArray& out) {
  out.RemoveAll();
  if (storey < 1e-5) return;
  // A storey of 3 under a maximum of 10 gives levels 3, 6 and 9; the last metre gets no storey.
  for (double level = storey; level < maxHeight || std::fabs(level - maxHeight) < 1e-5; level += storey)
    out.Add(storey);
}

std::vector<double> DensityColumns(double start, double end, double step) {
  std::vector<double> out;
  double d = start;
  while (d < end) {
    out.push_back(d);
    d += step;
    if (step < 1e-7) return out;
  }
  // From 15 to 40 by 10 the loop gives 15, 25 and 35, then 45 is cut back to 40.
  if (d > end || std::fabs(d - end) < 1e-7) out.push_back(d > end ? end : d);
  return out;
}

CString DensityHeader(double density) { return "密度" + TrimmedReal(density) + "%"; }

double MaxCellHeight(const CPlotCellArray& cells, double unitScale) {
  double top = 0;
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) top = std::max(top, cells[i].m_dHeight / unitScale);
  return top;
}

double BaseArea(const CPlotCellArray& cells, double unitScale) {
  double area = 0;
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) area += cells[i].GetArea(unitScale);
  return area;
}

std::vector<CPlotRatioRow> ComputePlotRatioRows(const CPlotCellArray& cells, const CStoreyHeightArray& storeys,
                                                const std::vector<double>& densities, double unitScale) {
  std::vector<CPlotRatioRow> rows;
  const double base = BaseArea(cells, unitScale);
  if (base <= 0) return rows;
  std::vector<double> sums(densities.size(), 0.0);
  double level = 0;
  for (INT_PTR k = 0; k < storeys.GetSize(); ++k) {
    level += storeys[k];
    double area = 0;
    bool counted = false;
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
      const double h = cells[i].m_dHeight / unitScale;
      if (h > level || std::fabs(h - level) < 1e-7) {
        area += cells[i].GetArea(unitScale);
        counted = true;
      }
    }
    // Levels rise with positive storeys, so no later storey can be reached either.
    if (!counted) break;
    CPlotRatioRow row;
    row.storey = storeys[k];
    row.level = level;
    row.area = area;
    for (size_t c = 0; c < densities.size(); ++c) {
      const double limit = densities[c] / 100.0;
      // On a base of 1000 a storey of 400 at density 30 counts as 300; the sums carry upward from
      // storey to storey.
      sums[c] += area / base > limit ? limit * base : area;
      row.ratios.push_back(sums[c] / base);
    }
    rows.push_back(row);
  }
  return rows;
}
