// Wall faces: vertical four-sided faces hanging under a roof edge, on
// KD_RZ_WD with KDENTVER "5.5", WALL 10002/1000 "WALL" and the KD_RZ_WDDG
// point (0, 0, 0) (see RoofFaces.h).
//
// c:drawwall asks two top points with absolute heights and a hanging depth
// below the lower one; c:drawwallrelative a base height, two top points with
// heights relative to it and the height of the wall's bottom. Both offer "S",
// a wall under a picked segment of a line, polyline or region.
//
// The face routine saves and restores the command echo, object snap and
// current layer by itself, so the commands' own saved state survives it.
#pragma once

#include "gepnt3d.h"

// The face A, B, B', A' where B' and A' lie at min(A.z, B.z) - d (points in
// the current UCS, z and d in drawing units). In a millimetre drawing it is
// built at metre size and scaled by 1000 about the origin. When the outline
// gives no region, "\n多段线各点可能不共面!" and nothing is left. Always true.
bool MakeWallFace(double d, AcGePoint3d a, AcGePoint3d b);

// "S": walls under picked segments until Enter or Esc; a segment of a roof
// line or face keeps its own end heights, any other asks them.
void DrawWallFromLine();

// c:drawwall (relative false) and c:drawwallrelative. RTNORM; RTERROR when
// the base-height prompt of the relative command is cancelled.
int DrawWalls(bool relative);
