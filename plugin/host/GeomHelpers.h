// Small geometry routines shared by the subsystems: line intersection, foot
// of a perpendicular, angle normalisation, bounding rectangle.
#pragma once

#include "gearrays.h"
#include "gebasic.h"

// Intersection of the segments a1-a2 and b1-b2 (bounded) or of the infinite
// lines through them, with the host's global tolerance.
bool IntersectLines(const AcGePoint3d& a1, const AcGePoint3d& a2, const AcGePoint3d& b1,
                    const AcGePoint3d& b2, AcGePoint3d* out, bool bounded);
// Foot of the perpendicular from p on the infinite line a-b; a when a and b
// coincide (|b - a|^2 below 1e-12).
void ProjectPointOntoLine(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b,
                          AcGePoint3d* out);
// The same with the degenerate limit 1e-9.
void FootOfPerpendicular(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b,
                         AcGePoint3d* out);
// An angle in [0, 2 pi); within 1e-6 of 0 or of 2 pi it becomes 0. Not a
// number for an infinite or undefined angle.
double NormalizeAngle(double radians);
// The four corners (min x, max y), (max x, max y), (max x, min y),
// (min x, min y) at z = 0; false below two points. Takes over the point
// buffer (allocated with new[]) and frees it in every case.
bool BoundingRectangle(AcGePoint3d* points, int count, AcGePoint3dArray& out);
