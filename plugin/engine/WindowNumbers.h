// Window group numbers in the drawing and the facade direction at a window.
#pragma once

#include <functional>

#include "dbid.h"
#include "gepnt3d.h"

// Reads the window number of a window-group insert; false when its record
// cannot be read. The building model supplies it.
using WindowNumberReader = std::function<bool(const AcDbObjectId& insert, int& number)>;

// The largest window number of the drawing's window groups, 0 for none.
int NextFreeWindowNumber(const WindowNumberReader& read);
// Whether some window group of the drawing has this number.
bool FindWindowBlockByNumber(int number, const WindowNumberReader& read);

// Wall angle and outward normal angle (radians) at point on the facade
// entity; false only when the entity cannot be read. Angles of a point on no
// piece, or of another kind of entity, stay as they were.
bool DivideCurveForWindows(AcDbObjectId facade, AcGePoint3d point, double& wallAngle,
                           double& normalAngle);
