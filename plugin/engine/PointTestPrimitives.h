// Plan primitives of the point-in-shadow tests, shared by the plain tests
// (PointShadowTests.cpp) and the fast run (FastPointRun.cpp), which must
// decide every case alike.
#pragma once

#include <cmath>

#include "gepnt3d.h"

namespace pointtest {

const double kOnEdge = 1e-6;   // point on an edge, crossing at a vertex, height band
const double kInters = 1e-10;  // the host's global tolerance for crossings

inline double PlanDist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// Plan distance from P to the segment A-B.
inline double SegDist(double px, double py, const AcGePoint3d& a, const AcGePoint3d& b) {
  double ex = b.x - a.x, ey = b.y - a.y;
  double len2 = ex * ex + ey * ey;
  double t = len2 > 0 ? ((px - a.x) * ex + (py - a.y) * ey) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return PlanDist(px, py, a.x + t * ex, a.y + t * ey);
}

// Crossing of the ray from P along (c, s) (length < 0: unbounded, else that
// plan length) with the segment A-B of plan length elen; parallel lines never
// cross.
inline bool CrossRayLen(double px, double py, double c, double s, double length, const AcGePoint3d& a,
                        const AcGePoint3d& b, double elen, double& xx, double& xy) {
  double ex = b.x - a.x, ey = b.y - a.y;
  double den = c * ey - s * ex;
  if (std::fabs(den) <= 1e-12 * (elen > 0 ? elen : 1.0)) return false;
  double wx = a.x - px, wy = a.y - py;
  double t = (wx * ey - wy * ex) / den;  // along the ray
  double u = (wx * s - wy * c) / den;    // along the edge
  if (t < -kInters) return false;
  if (length >= 0 && t > length + kInters) return false;
  double ut = elen > 0 ? kInters / elen : 0.0;
  if (u < -ut || u > 1 + ut) return false;
  xx = px + t * c;
  xy = py + t * s;
  return true;
}

inline bool CrossRay(double px, double py, double c, double s, double length, const AcGePoint3d& a,
                     const AcGePoint3d& b, double& xx, double& xy) {
  return CrossRayLen(px, py, c, s, length, a, b, std::hypot(b.x - a.x, b.y - a.y), xx, xy);
}

inline bool NearPoint(double x, double y, const AcGePoint3d& p) { return PlanDist(x, y, p.x, p.y) <= kOnEdge; }

// The incidence limit of a facade: the step counts as shaded whatever the
// records when the solar rays graze the facade.
inline bool Grazes(double shadowAzimuth, double R, double facadeAngle) {
  double q = std::fmod(std::fabs(shadowAzimuth - (facadeAngle - M_PI / 2)), M_PI);
  return R - q > 1e-7 || q - std::fabs(M_PI - R) > 1e-7;
}

}  // namespace pointtest
