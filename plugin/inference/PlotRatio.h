// The plot-ratio table of an envelope generation: storeys cut from the ground
// up to the highest cell, the floor area of each storey (cells reaching its
// level) and, for every density of a sampled range, the plot ratio up to it.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <vector>

#include "EnvelopeRecords.h"

typedef CArray<double, double> CStoreyHeightArray;

// What the window's edits and volume.dat may hold: a storey of 1 to 10000
// m (no storey is lower), densities of 0 to 100 %, a density step of 0 (one
// column) or 0.1 to 100 % (at most 1001 columns).
const double kPlotMinStorey = 1;
const double kPlotMaxStorey = 10000;
const double kPlotMinDensityStep = 0.1;
bool IsStoreyHeight(double metres);
bool IsDensity(double percent);
bool IsDensityStep(double percent);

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
