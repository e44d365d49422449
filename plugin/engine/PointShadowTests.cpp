// Point-in-shadow tests of building and roof records, and the plain per-step
// run over many points that asks every record at every step (the fast run,
// FastPointRun.cpp, must give its answers).
#include <algorithm>
#include <cmath>
#include <vector>

#include "BuildingRecord.h"
#include "GeomHelpers.h"
#include "PointTestPrimitives.h"
#include "ShadowRings.h"
#include "razod60.h"

using namespace pointtest;

namespace {
// (c, s) must be a unit vector, so that t is the distance along the ray to the point nearest the
// centre. A point inside the circle passes at once; otherwise a centre behind the point rules the
// circle out. From (0, 0) along (1, 0), centre (10, 3) with radius 5 gives t 10 and perp2 109 -
// 100 = 9, within 25: met.
bool RayMeetsCircle(double px, double py, double c, double s, const AcGeCircArc2d& circle) {
  AcGePoint2d cc = circle.center();
  double r = circle.radius();
  double dx = cc.x - px, dy = cc.y - py;
  double d2 = dx * dx + dy * dy;
  if (d2 <= r * r) return true;
  double t = dx * c + dy * s;
  if (t < 0) return false;
  double perp2 = d2 - t * t;
  return perp2 <= r * r + kInters;
}

// kdPtInArea (boundary outside) of the outline moved by shift along angle.
bool InMovedRing(const AcGePoint3d& point, const AcGePoint3dArray& pts, double angle,
                 double shift) {
  // One buffer per thread, emptied on each call, so that parallel callers do not share it.
  thread_local AcGePoint3dArray ring;
  ring.removeAll();
  for (int i = 0; i < pts.length(); ++i) {
    AcGePoint3d p(pts[i].x, pts[i].y, 0);
    ring.append(Polar(p, angle, shift));
  }
  ring.append(ring[0]);
  return kdPtInArea(AcGePoint3d(point.x, point.y, 0), ring, false);
}
}  // namespace

// The outline is moved as a whole because the top is level: top 30, point at 10 and cot 2 move it
// by 40.
bool IsPointInRoofShadow(AcGePoint3d point, double shadowAzimuth, double cotAltitude,
                         double pointZ, const AcGePoint3dArray& outline, double top) {
  if (outline.length() < 3) return false;
  return InMovedRing(point, outline, shadowAzimuth, (top - pointZ) * cotAltitude);
}

// Each vertex has its own height and so its own shift, d x cot; those below the plane cast nothing
// on it and are replaced by the points where their edges pass through it.
bool IsPointInSlopedShadow(AcGePoint3d point, double shadowAzimuth, double cotAltitude,
                           double planeZ, const AcGePoint3dArray& points) {
  const int n = points.length();
  if (n < 3) return false;
  thread_local AcGePoint3dArray ring;
  ring.removeAll();
  for (int i = 0; i < n; ++i) {
    const AcGePoint3d& v = points[i];
    double d = v.z - planeZ;
    if (d > 0 || std::fabs(d) < 1e-5) {
      ring.append(Polar(AcGePoint3d(v.x, v.y, 0), shadowAzimuth, d * cotAltitude));
    } else {
      AcGePoint3d x;
      // Only neighbours in the list are cut, so the closing edge counts when the list ends with
      // its first point again.
      if (i >= 1 && GetPlaneCrossing(points[i - 1], v, planeZ, &x)) ring.append(AcGePoint3d(x.x, x.y, 0));
      if (i + 1 < n && GetPlaneCrossing(v, points[i + 1], planeZ, &x))
        ring.append(AcGePoint3d(x.x, x.y, 0));
    }
  }
  if (ring.isEmpty()) return false;
  ring.append(ring[0]);
  // The length includes the closing point, so a single crossing stops here.
  if (ring.length() < 3) return false;
  return kdPtInArea(AcGePoint3d(point.x, point.y, 0), ring, false);
}

// (c, s) points towards the sun, opposite to the shadow; a negative length leaves the ray
// unbounded. At each crossed wall the ray has risen by plan distance / cot: from z 0 with cot 2, a
// wall 20 away is met at height 10 and shades if that lies between base and top.
bool CBuildingRecord::TestRay(double px, double py, double z, double c, double s, double bearing,
                              double cot, double length) const {
  const int n = m_outline.length();
  const double top = m_dBase + m_dHeight;
  const double lower = std::max(z, m_dBase);
  double xx = 0, xy = 0;
  if (n == 2) {
    const AcGePoint3d& a = m_outline[0];
    const AcGePoint3d& b = m_outline[1];
    // A wall does not shade a point standing on it.
    if (SegDist(px, py, a, b) <= kOnEdge) return false;
    if (!CrossRay(px, py, c, s, length, a, b, xx, xy)) return false;
    if (NearPoint(xx, xy, a) || NearPoint(xx, xy, b)) return false;
    double h = z + PlanDist(px, py, xx, xy) / cot;
    return h - lower > kOnEdge && top - h > kOnEdge;
  }
  bool crossedOutside = false;
  for (int i = 1; i < n; ++i) {
    const AcGePoint3d& a = m_outline[i - 1];
    const AcGePoint3d& b = m_outline[i];
    if (SegDist(px, py, a, b) <= kOnEdge) continue;
    if (!CrossRay(px, py, c, s, length, a, b, xx, xy)) continue;
    if (NearPoint(xx, xy, a) || NearPoint(xx, xy, b)) continue;
    double h = z + PlanDist(px, py, xx, xy) / cot;
    if (lower + kOnEdge < h && h < top - kOnEdge) return true;
    // The ray passed this wall above or below its height, yet may still go through the building.
    // With base 10, top 30, depth 30 and cot 1, a ray from z 0 starting 5 in front enters at
    // height 5 and leaves at 35, missing both walls; the top's shadow, moved by 30, covers the
    // point.
    crossedOutside = true;
  }
  if (!crossedOutside) return false;
  return IsPointInRoofShadow(AcGePoint3d(px, py, 0), NormalizeAngle(bearing - M_PI), cot, z,
                             m_outline, top);
}

// The circle is a cheap first test and must enclose the outline, or shadows would be lost. A
// two-point wall goes without it.
bool CBuildingRecord::IsPointShaded(AcGePoint3d point, CSolarStep step) const {
  const int n = m_outline.length();
  if (n < 2) return false;
  double bearing = NormalizeAngle(step.m_dShadowAzimuth + M_PI);
  double c = std::cos(bearing), s = std::sin(bearing);
  if (n > 2 && !RayMeetsCircle(point.x, point.y, c, s, m_circle)) return false;
  if (point.z > m_dBase + m_dHeight) return false;
  return TestRay(point.x, point.y, point.z, c, s, bearing, step.m_dCotAltitude, -1.0);
}

bool CBuildingRecord::IsPointShadedWithinReach(AcGePoint3d point, double z, double shadowAzimuth,
                                               double cotAltitude, double reach) const {
  if (z > m_dBase + m_dHeight) return false;
  if (m_outline.length() < 2) return false;
  double bearing = NormalizeAngle(shadowAzimuth + M_PI);
  // A negative reach becomes 0, since TestRay would take it as unbounded. Reach limits the wall
  // crossings only, not the test of the top that may follow.
  return TestRay(point.x, point.y, z, std::cos(bearing), std::sin(bearing), bearing, cotAltitude,
                 reach < 0 ? 0.0 : reach);
}

// The upper limit follows the slope: ends at 35 and 40 give rz 37.5 at the middle. The band starts
// at the lowest of both ends and the roof level, or at z if that is higher; with roof level 30 and
// z 0 it is 30 to 37.5.
bool CRoofRecord::TestLine(double px, double py, double z, double c, double s, double cot,
                           double length) const {
  if (m_points.length() != 2) return false;
  const AcGePoint3d& a = m_points[0];
  const AcGePoint3d& b = m_points[1];
  if (SegDist(px, py, a, b) <= kOnEdge) return false;
  double xx = 0, xy = 0;
  if (!CrossRay(px, py, c, s, length, a, b, xx, xy)) return false;
  if (NearPoint(xx, xy, a) || NearPoint(xx, xy, b)) return false;
  double ex = b.x - a.x, ey = b.y - a.y;
  double len2 = ex * ex + ey * ey;
  if (len2 <= 0) return false;
  double u = ((xx - a.x) * ex + (xy - a.y) * ey) / len2;
  double rz = a.z + u * (b.z - a.z);
  double h = z + PlanDist(px, py, xx, xy) / cot;
  if (z > rz) return false;
  double lower = std::max(z, std::min(std::min(a.z, b.z), m_dRoofLevel));
  double upper = rz;
  if (lower > upper) std::swap(lower, upper);
  return h - lower > kOnEdge && upper - h > kOnEdge;
}

bool CRoofRecord::IsPointShaded(AcGePoint3d point, CSolarStep step) const {
  double bearing = NormalizeAngle(step.m_dShadowAzimuth + M_PI);
  double c = std::cos(bearing), s = std::sin(bearing);
  if (m_bLine) return TestLine(point.x, point.y, point.z, c, s, step.m_dCotAltitude, -1.0);
  if (!RayMeetsCircle(point.x, point.y, c, s, m_circle)) return false;
  return IsPointInSlopedShadow(point, step.m_dShadowAzimuth, step.m_dCotAltitude, point.z,
                               m_points);
}

// Some outline edge must be crossed within reach before the shadow is tested, so a point under a
// roof whose edges all lie farther off is not shaded.
bool CRoofRecord::IsPointShadedWithinReach(AcGePoint3d point, double z, double shadowAzimuth,
                                           double cotAltitude, double reach) const {
  double bearing = NormalizeAngle(shadowAzimuth + M_PI);
  double c = std::cos(bearing), s = std::sin(bearing);
  if (reach < 0) reach = 0;
  if (m_bLine) return TestLine(point.x, point.y, z, c, s, cotAltitude, reach);
  bool crossed = false;
  double xx, xy;
  for (int i = 0; i + 1 < m_points.length() && !crossed; ++i)
    crossed = CrossRay(point.x, point.y, c, s, reach, m_points[i], m_points[i + 1], xx, xy);
  if (!crossed) return false;
  return IsPointInSlopedShadow(point, shadowAzimuth, cotAltitude, z, m_points);
}

// Steps are the outer loop, so each point gets its minutes in step order, at most one entry per
// step however many records shade it. Without records nothing is added, not even for the incidence
// limit.
void TestFacadePointsPerStepReference(const CBuildingRecordArray& buildings,
                                      const CRoofRecordArray& roofs, const CSolarStepArray& steps,
                                      double minIncidenceDeg, double facadeAngle,
                                      CSamplePointArray& points) {
  if (buildings.GetSize() == 0 && roofs.GetSize() == 0) return;
  const double R = minIncidenceDeg * M_PI / 180.0;
  const bool limit = std::fabs(minIncidenceDeg) > 1e-7;
  for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
    const CSolarStep& step = steps[k];
    for (INT_PTR p = 0; p < points.GetSize(); ++p) {
      CSamplePoint& sp = points[p];
      // With a limit of 15 degrees and a facade angle of 90, shadow azimuths of 10 and 170 are
      // shaded and 90 is left to the records.
      bool shaded = limit && Grazes(step.m_dShadowAzimuth, R, facadeAngle);
      for (INT_PTR i = 0; !shaded && i < buildings.GetSize(); ++i)
        shaded = buildings[i].IsPointShaded(sp.m_pt, step);
      for (INT_PTR i = 0; !shaded && i < roofs.GetSize(); ++i)
        shaded = roofs[i].IsPointShaded(sp.m_pt, step);
      if (shaded) sp.m_shadedMinutes.Add((int)step.m_dMinute);
    }
  }
}
