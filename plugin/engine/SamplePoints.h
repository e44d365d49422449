// Sample points: evenly spaced points along curves (with the curve's
// direction at each point) and square grids over analysis regions.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "dbid.h"
#include "gearrays.h"

// The most points one run's sampling lays (points along curves, nodes of a
// grid): a million, a square kilometre at 1 m, far beyond a site's analysis.
// Each point holds about half a kilobyte before its minutes, so a run's
// points stay within a few hundred megabytes, and every count within an int.
const double kMaxSamplePoints = 1e6;
// The message of a spacing that would lay more points than kMaxSamplePoints.
extern const char* const kTooManySamplesText;
// Whether count (maybe not finite) is a number of points a run may lay: at
// least 0 and at most limit.
bool SampleCountFits(double count, double limit = kMaxSamplePoints);
// How many times a loop from first by spacing runs while below end (0 when
// first is not below end); not finite for a spacing the values cannot hold.
double GridStepCount(double first, double end, double spacing);

// How many points SampleCurve lays along the curves at most (curves it cannot
// measure count none); not finite for a spacing of zero or less.
double CurveSampleCount(const AcDbObjectIdArray& curves, double spacing);

// Points every spacing along each curve, in curve order; anglesDeg needs one
// entry per curve. Empties points first; true when it holds a point after.
// A spacing of zero or less is refused with a message, and so are curves
// that would give more than kMaxSamplePoints points in all (kTooManySamplesText).
bool SampleBoundaryPoints(const AcDbObjectIdArray& curves, const CArray<double>& anglesDeg,
                          CArray<CSamplePoint>& points, double spacing);

// The line told when sampling the curves gave no point: a spacing longer than
// every curve is named with the longest curve's length, both in metres at
// unitScale drawing units a metre ("\n采样点间距(300米)大于线长(20米)，没有得到计算点!");
// otherwise the unit-check line.
CString NoSampleText(const AcDbObjectIdArray& curves, double spacing, double unitScale);

// Positions along one curve and, for lines, arcs, circles and polylines, the
// direction at each (-1 at corners and ends). Both lists are emptied first.
// False (nothing laid) when the curve would give more than maxPoints points.
bool SampleCurve(AcDbObjectId curve, double spacing, AcGePoint3dArray& positions,
                 CArray<double>& directions, double maxPoints = kMaxSamplePoints);

// The first grid coordinate above minimum: the smallest multiple of spacing
// strictly greater than it, for either sign (an edge on a multiple gets no node).
double FirstGridNode(double minimum, double spacing);

// Grid points inside the region (kind 4: two corners; 1 or 2: a closed ring)
// and outside every building that spans the receiving plane. Appends to
// points; false for a ring of three points or fewer or a spacing of zero or
// less (with a message), or when the grid over the region's box would hold
// more than kMaxSamplePoints nodes, or either axis alone more steps
// (kTooManySamplesText; nothing appended),
// or on a user break (polled once a column).
bool BuildAreaGridPoints(int regionKind, double spacing, const AcGePoint3dArray& region,
                         const CBuildingRecordArray& buildings, CArray<CSamplePoint>& points,
                         double planeHeightMetres);
// The nodes of the grid over the region's box that BuildAreaGridPoints tests
// (0 without a box; not finite for a spacing of zero or less, or when either
// axis alone walks more than kMaxSamplePoints steps, a flat box included).
double AreaGridNodeCount(int regionKind, double spacing, const AcGePoint3dArray& region);

// Some element equals p (default tolerance).
bool IsPointInArray(AcGePoint3d p, const AcGePoint3dArray& list);
