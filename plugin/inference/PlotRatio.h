// The plot-ratio table of an envelope generation: storeys cut from the ground
// up to the highest cell, the floor area of each storey (cells reaching its
// level) and, for every density of a sampled range, the plot ratio up to it.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <vector>

#include "EnvelopeRecords.h"

typedef CArray<double, double> CStoreyHeightArray;

// Storeys of the height from the ground while the level stays below the
// maximum or within 1e-5 of it; out emptied first.
void FillStoreyHeights(double storey, double maxHeight, CStoreyHeightArray& out);

// The density columns of start .. end by step (percent); one column when the
// step is below 1e-7, the end added when the steps pass it.
std::vector<double> DensityColumns(double start, double end, double step);

// Column header of a density: "密度15%".
CString DensityHeader(double density);

// The greatest current height of the cells in metres (0 for none).
double MaxCellHeight(const CPlotCellArray& cells, double unitScale);
// The plan area of all cells in square metres.
double BaseArea(const CPlotCellArray& cells, double unitScale);

struct CPlotRatioRow {
  double storey = 0;          // metres
  double level = 0;           // metres, top of the storey
  double area = 0;            // square metres of the cells reaching the level
  std::vector<double> ratios; // one per density column
};

// One row per storey while some cell reaches the storey's level.
std::vector<CPlotRatioRow> ComputePlotRatioRows(const CPlotCellArray& cells, const CStoreyHeightArray& storeys,
                                                const std::vector<double>& densities, double unitScale);
