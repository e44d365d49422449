// Small routines that change drawing entities for the building model and the
// isochrone boundaries.
#pragma once

#include <afx.h>

#include "dbid.h"

// Closed polylines and circles in curves are taken over as they are (and
// removed from curves); lines, arcs and open polylines are joined into
// polylines with the host's polyline edit.
void JoinCurvesToPolyline(AcDbObjectIdArray& curves, AcDbObjectIdArray& polylines);
// A REGION from the closed curve, where the curve lies; the curve stays put.
bool MakeRegionAndMove(AcDbObjectId curve, AcDbObjectId& region);
// New elevation of a line, arc, circle, lightweight or 2D polyline.
bool SetEntityElevation(AcDbObjectId entity, double elevation);
// Removes the application's extended data from the entity.
bool ClearEntityXdataApp(AcDbObjectId entity, CString application);
