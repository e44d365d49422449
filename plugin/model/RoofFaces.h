// Roof drawing data and the routines that make roof faces.
//
// Roofs, wall faces and ridge lines are entities on the layer KD_RZ_WD
// (engine_names::kRoofLayer) carrying extended data:
// - roof face: REGION; KDENTVER 10001/1000 "5.5"; KD_RZ_WDDG 10101/1010 (0, 0, 0);
//   its vertex z are absolute heights in drawing units.
// - wall face: REGION; as a roof face plus WALL 10002/1000 "WALL".
// - ridge line: LINE of colour 1; KD_RZ_WDDG 10101/1010 (0, a, b), a + b the
//   level of the roof surface under it; KDENTVER "5.5" where its maker sets it.
// The point (0, 0, 0) on faces carries no value: it lets them pass the
// engine's obstacle filter.
#pragma once

#include <afx.h>

#include "DrawingRecords.h"

#include "dbid.h"
#include "gearrays.h"
#include "gepnt3d.h"

namespace roof_names {
constexpr const char* kWallApp = "WALL";
constexpr int kWallKey = 10002;
constexpr const char* kWallValue = "WALL";
}  // namespace roof_names

// The wall mark WALL 10002 (group 1000) "WALL" of a wall face; any other text
// is not the mark (read as Damaged).
extern const KdXdataItem<KdMark> kWallMarkRecord;

// A closed (or open) simple 3D polyline through the points, given in the
// current UCS, on the current layer. 1 when it was added, else 0 (fewer than
// two points, or the database refused it).
int MakeClosed3dPolyline(AcGePoint3dArray points, AcDbObjectId& out, bool closed);

// A roof face through the vertices (z = absolute height in drawing units) on
// KD_RZ_WD with its extended data; the construction polyline is erased. In a
// millimetre drawing the face is built at metre size and scaled by 1000 about
// the origin. False, with a message, when no face could be made; fewer than
// three vertices make nothing.
bool MakeRoofFace(AcGePoint3dArray vertices);

// Sets q.z on the plane through p1, p2, p3. False when the three points are
// on one line (1e-6), and, after a message box, when the plane is vertical.
bool PlaneHeightAt(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3, AcGePoint3d& q);

// z of the first roof line or roof face vertex (layer KD_RZ_WD) that equals p
// in plan, searched within the pick box around p. False, z unchanged, when
// there is none.
bool GetRoofVertexHeight(AcGePoint3d p, double& z);

// More than two points, first and last equal within 0.001.
bool IsClosedCurve(AcDbObjectId id);

// Whether the new edge from point to the last vertex crosses, in plan, one of
// the edges before the last one. False with two vertices or fewer.
bool CrossesEarlierEdges(AcGePoint3d point, const AcGePoint3dArray& vertices);

// Strips "%f" of trailing zeros and then of the point: 2.500000 -> "2.5".
CString FormatHeightText(double value);
