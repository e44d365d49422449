/*
 * Plain geometry on points and angles: intersecting lines, dropping a point onto a line, bringing
 * an angle into one turn and boxing a set of points. The two projection functions share Project
 * and differ only in how short a line they treat as a point. The functions keep no state between
 * calls.
 */
#include "GeomHelpers.h"

#include <cmath>

#include "gecurves.h"
#include "gegbl.h"

namespace {
const double kTwoPi = 6.283185307179586;

// The limit is compared with the squared length, so 1e-12 means a length of 1e-6; below it the
// result is a, which avoids dividing by almost zero. t is not clamped, so the foot may lie outside
// a-b. For p (3,4,0), a (0,0,0), b (10,0,0): t = 30/100 and the foot is (3,0,0).
void Project(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b, AcGePoint3d* out,
             double limit) {
  double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  double len2 = dx * dx + dy * dy + dz * dz;
  if (len2 < limit) {
    *out = a;
    return;
  }
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2;
  *out = AcGePoint3d(a.x + t * dx, a.y + t * dy, a.z + t * dz);
}
}  // namespace

bool IntersectLines(const AcGePoint3d& a1, const AcGePoint3d& a2, const AcGePoint3d& b1,
                    const AcGePoint3d& b2, AcGePoint3d* out, bool bounded) {
  // A local result keeps *out unchanged when nothing is hit; out may be null when only the answer
  // matters.
  AcGePoint3d hit;
  bool found;
  if (bounded) {
    AcGeLineSeg3d a(a1, a2), b(b1, b2);
    found = a.intersectWith(b, hit, AcGeContext::gTol);
  } else {
    AcGeLine3d a(a1, a2), b(b1, b2);
    found = a.intersectWith(b, hit, AcGeContext::gTol);
  }
  if (found && out != nullptr) *out = hit;
  return found;
}

void ProjectPointOntoLine(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b,
                          AcGePoint3d* out) {
  Project(p, a, b, out, 1e-12);
}

void FootOfPerpendicular(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b,
                         AcGePoint3d* out) {
  Project(p, a, b, out, 1e-9);
}

// Brings -pi/2 to 3*pi/2; infinities and NaN give NaN.
double NormalizeAngle(double radians) {
  if (!std::isfinite(radians)) return std::nan("");
  // A far-off angle first comes within a turn (the loops would take ever
  // longer, or never end); nearer ones keep the loops' arithmetic.
  if (std::fabs(radians) > 64 * kTwoPi) radians = std::fmod(radians, kTwoPi);
  while (radians < 0.0 && std::fabs(radians) >= 1e-6) radians += kTwoPi;
  while (radians > kTwoPi) radians -= kTwoPi;
  // Angles within 1e-6 of zero or of a full turn become exactly 0, so -1e-7 does not end up near
  // 2*pi.
  if (std::fabs(radians) < 1e-6 || std::fabs(radians - kTwoPi) < 1e-6) radians = 0.0;
  return radians;
}

// Takes ownership of points, which must come from new[]: it is deleted on every return path, and
// the caller must not use it afterwards. With fewer than two points out is left untouched.
bool BoundingRectangle(AcGePoint3d* points, int count, AcGePoint3dArray& out) {
  if (points == nullptr || count < 2) {
    delete[] points;
    return false;
  }
  double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < count; ++i) {
    minX = std::fmin(minX, points[i].x);
    maxX = std::fmax(maxX, points[i].x);
    minY = std::fmin(minY, points[i].y);
    maxY = std::fmax(maxY, points[i].y);
  }
  delete[] points;
  // Earlier contents are dropped; the corners then run clockwise from the top left, at z = 0.
  out.setLogicalLength(0);
  out.append(AcGePoint3d(minX, maxY, 0.0));
  out.append(AcGePoint3d(maxX, maxY, 0.0));
  out.append(AcGePoint3d(maxX, minY, 0.0));
  out.append(AcGePoint3d(minX, minY, 0.0));
  return true;
}
