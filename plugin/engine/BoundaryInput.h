// Asking the user for the region an area analysis covers: a rectangle, a
// picked polyline or a boundary drawn on the spot.
#pragma once
#include <afx.h>
#include "dbid.h"
#include "gearrays.h"

// Region kinds answered by InputAnalysisRegion and SelectAnalysisBoundary.
enum {
  kRegionNone = 0,
  kRegionPicked = 1,
  kRegionDrawn = 2,
  kRegionRectangle = 4,
};

int InputAnalysisRegion(AcGePoint3dArray& points);
// As InputAnalysisRegion with the caller's first prompt; Esc there answers RTCAN.
int SelectAnalysisBoundary(CString prompt, AcGePoint3dArray& points);
// Draws a closed boundary of lines and arcs; true with the joined polyline and
// the point chain (first point repeated at the end).
bool InputBoundaryPolyline(AcDbObjectId& polylineId, AcGePoint3dArray& points, CString startPrompt);
