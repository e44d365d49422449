// Window definition on building walls: WINDEFINE turns drawn objects into
// window groups on the nearest point of one picked building outline, facing
// out of it, numbered from the define-window dialog's number edit
// (WindowDefine.h). Each group is a window block on KD_RZ_WINGRP with its
// KD_TAMBERWIN data and a "C<n>" label, both in one anonymous group. A group
// whose record is refused is named on the command line and its block erased
// (WriteNewWindowGroup); its object stays highlighted as one not usable.
#pragma once

#include "dbid.h"
#include "gepnt3d.h"

// Directions of an outline at a point on it (radians): LINE: wall = start to
// end, outward = wall + pi/2; ARC, CIRCLE: outward = centre to point, wall =
// outward - pi/2; LWPOLYLINE: the segment holding the point; straight: wall =
// segment direction (turned by pi when the outline runs clockwise), outward =
// wall - pi/2; arc segment as an ARC. False for other kinds or a point off
// the polyline.
bool GetWallDirectionsAtPoint(AcDbObjectId outline, AcGePoint3d point, double* wallDirection,
                              double* outwardDirection);

// WINDEFINE. Does nothing without the main panel.
void DefineWindowsOnWall();
