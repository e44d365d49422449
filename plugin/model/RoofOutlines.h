// Roof faces from existing closed polylines and regions: the user gives the
// heights of three of the outline's points, the plane through them lifts
// every other vertex, the face is made with MakeRoofFace and the outline is
// erased. A roof face picked again gets a new slope.
//
// c:defroof takes absolute heights, c:defroofrelative a base height and
// heights relative to it. Building outlines (KD_RZ_LK) and wall faces
// (WALL data) are no candidates.
#pragma once

#include "dbid.h"
#include "gearrays.h"
#include "gepnt3d.h"

// relative: c:defroofrelative. RTNORM.
int DefineRoofs(bool relative);

// One outline, absolute heights / heights relative to base (metres).
// Nothing is made, and the outline stays, when the user leaves or the
// heights give no face.
void DefineRoofFromOutline(AcDbObjectId& outline);
void DefineRoofFromOutlineRelative(AcDbObjectId& outline, double base);

// The vertex nearest p in plan (the earlier of equally near ones); false for
// an empty list.
bool NearestVertexInPlan(AcGePoint3d p, const AcGePoint3dArray& vertices, AcGePoint3d& out);
// Every vertex equal to p in plan within 1e-4 becomes p; true when one did.
bool SetVertexHeightInPlan(AcGePoint3d p, AcGePoint3dArray& vertices);
