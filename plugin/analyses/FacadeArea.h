// The facade area analysis (LMAREAPT): the insolation of the points of a
// grid laid on a vertical projection wall between two picked points, from a
// bottom to a top elevation. One upright label per grid point on KD_RZ_MFX,
// all labels of a run in one anonymous group, and one log entry of the kind
// "立面多点区域", written before the obstructions are read.
//
// It runs in the sampling frame of the multi-point analyses
// (LineAnalysisFrame.h) with its own differences: no unit check, no
// incidence test, each sample keeps its own building cache while the roof
// cache is shared, step minutes are rounded, and the break is polled per row
// and step.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "gepnt3d.h"

// Default elevations and spacing of the wall, metres.
constexpr double kFacadeDefaultBottom = 0.0;
constexpr double kFacadeDefaultTop = 18.0;
constexpr double kFacadeDefaultSpacing = 1.0;

// The grid on the wall: rows of samples, row after row. Each sample holds
// its row (m_nRow) and column (m_nCol) and its own building cache (m_nIndex,
// -1 at first); z is set per row during the sweep.
struct CFacadeGrid {
  int m_nRows = 0;
  int m_nCols = 0;
  CArray<double, double> m_rowElevations;  // metres
  CSamplePointArray m_samples;
};

// Rows and columns before the one-third rule: rows = int((top - bottom) / g)
// + 1, columns = int(length / g / unitScale) + 1 (length in drawing units).
// False (both 0) when the grid, with a row and a column more, would hold more
// than kMaxSamplePoints points or the counts are not finite.
bool CountFacadeGrid(double bottom, double top, double spacing, double length, double unitScale,
                     int& rows, int& cols);

// The grid with the one-third rule: a further row (column) when the rest
// beyond the last regular one is at least g / 3. Column k lies at p1 + k g
// along the wall (drawing units), the last exactly at p2; row j at bottom +
// j g, the last exactly at top. p1 and p2 are taken with z 0. The progress
// meter advances per sample. Empty when CountFacadeGrid refuses the counts.
void BuildFacadeGrid(const AcGePoint3d& p1, const AcGePoint3d& p2, double angle, double length,
                     double bottom, double top, double spacing, double unitScale,
                     CFacadeGrid& grid);

// Step minute of the facade sweep: rounded to the nearest minute.
inline int FacadeStepMinute(double minute) { return (int)(minute + 0.5); }

// The sweep: for each step, for each row (break polled first; meter per row
// and step) the row's z is set to its elevation times the unit scale and each
// sample's first hit appends the step minute: its own cached building, the
// shared cached roof, the other buildings, the other roofs. False on a break.
// The shaded steps are found first for all samples on every core (the break
// polled once before); the records are then searched only at those steps,
// so minutes and caches end as with a search at every step.
bool RunFacadeSweep(CFacadeGrid& grid, const CSolarStepArray& steps,
                    const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                    double unitScale);

// The run behind LMAREAPT (after its guards); answers RTNORM.
int RunFacadeAreaAnalysis();
