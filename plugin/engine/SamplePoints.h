// Sample points: evenly spaced points along curves (with the curve's
// direction at each point) and square grids over analysis regions.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "dbid.h"
#include "gearrays.h"

// Points every spacing along each curve, in curve order; anglesDeg needs one
// entry per curve. Empties points first; true when it holds a point after.
// A spacing of zero or less is refused with a message.
bool SampleBoundaryPoints(const AcDbObjectIdArray& curves, const CArray<double>& anglesDeg,
                          CArray<CSamplePoint>& points, double spacing);

// Positions along one curve and, for lines, arcs, circles and polylines, the
// direction at each (-1 at corners and ends). Both lists are emptied first.
void SampleCurve(AcDbObjectId curve, double spacing, AcGePoint3dArray& positions,
                 CArray<double>& directions);

// The first grid coordinate above minimum: the smallest multiple of spacing
// strictly greater than it, for either sign (an edge on a multiple gets no node).
double FirstGridNode(double minimum, double spacing);

// Grid points inside the region (kind 4: two corners; 1 or 2: a closed ring)
// and outside every building that spans the receiving plane. Appends to
// points; false for a ring of three points or fewer or a spacing of zero or
// less (with a message).
bool BuildAreaGridPoints(int regionKind, double spacing, const AcGePoint3dArray& region,
                         const CBuildingRecordArray& buildings, CArray<CSamplePoint>& points,
                         double planeHeightMetres);

// Some element equals p (default tolerance).
bool IsPointInArray(AcGePoint3d p, const AcGePoint3dArray& list);
