// The area analysis: the insolation of the points of a square grid laid over
// one or more areas (rectangle, picked polyline or a boundary drawn on the
// spot), each area at its own affected height, labelled on KD_RZ_MFX with
// the plan result labels. It runs in the sampling frame of
// LineAnalysisFrame.h, without the incidence test and without polling the
// user break in the sweep.
//
// The grid spacing must be above zero and at most 10000 m, each affected
// height 0 to 1000 m: the prompts refuse other answers and ask again.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "gearrays.h"

// The areas of a run in input order: three parallel arrays (boundary points,
// affected height in metres, area kind as SelectAnalysisBoundary answers it).
class CAnalysisAreaList {
 public:
  void Add(const AcGePoint3dArray& boundary, double height, int kind);
  int GetCount() const { return (int)m_heights.GetSize(); }

  CArray<AcGePoint3dArray, const AcGePoint3dArray&> m_boundaries;
  CArray<double> m_heights;
  CArray<int> m_kinds;
};

// The grid samples of every area, area after area, z at the area's height
// times the unit scale; none, with a message, when the areas' grids would
// hold more than kMaxSamplePoints nodes in all (false).
bool MakeAreaSamples(const CAnalysisAreaList& areas, double spacing, double unitScale,
                     const CBuildingRecordArray& buildings, CSamplePointArray& samples);

// The sweep of the area run: every sample at every step (no incidence test,
// no user break; the samples tested on every core); a shaded step appends its
// minute (truncated). The progress meter is set to the end.
void RunAreaSweep(CSamplePointArray& samples, const CSolarStepArray& steps,
                  const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs);

// The run behind c:tamberAreaAnalyse and the panel's c:mpfx; always RTNORM.
int RunAreaAnalysis();
