// Point-in-shadow tests of building and roof records, and the per-step run
// over many points.
#include <cmath>
#include <vector>

#include "BuildingRecord.h"
#include "GeomHelpers.h"
#include "ShadowRings.h"
#include "razod60.h"

namespace {
const double kOnEdge = 1e-6;   // point on an edge, crossing at a vertex, height band
const double kInters = 1e-10;  // the host's global tolerance for crossings

double PlanDist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// Plan distance from P to the segment A-B.
double SegDist(double px, double py, const AcGePoint3d& a, const AcGePoint3d& b) {
  double ex = b.x - a.x, ey = b.y - a.y;
  double len2 = ex * ex + ey * ey;
  double t = len2 > 0 ? ((px - a.x) * ex + (py - a.y) * ey) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return PlanDist(px, py, a.x + t * ex, a.y + t * ey);
}

// Crossing of the ray from P along (c, s) (length < 0: unbounded, else that
// plan length) with the segment A-B; parallel lines never cross.
bool CrossRay(double px, double py, double c, double s, double length, const AcGePoint3d& a,
              const AcGePoint3d& b, double& xx, double& xy) {
  double ex = b.x - a.x, ey = b.y - a.y;
  double elen = std::hypot(ex, ey);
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

bool NearPoint(double x, double y, const AcGePoint3d& p) { return PlanDist(x, y, p.x, p.y) <= kOnEdge; }

// kdPtInArea (boundary outside) of the outline moved by shift along angle.
bool InMovedRing(const AcGePoint3d& point, const AcGePoint3dArray& pts, double angle,
                 double shift) {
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

bool IsPointInRoofShadow(AcGePoint3d point, double shadowAzimuth, double cotAltitude,
                         double pointZ, const AcGePoint3dArray& outline, double top) {
  if (outline.length() < 3) return false;
  return InMovedRing(point, outline, shadowAzimuth, (top - pointZ) * cotAltitude);
}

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
      if (i >= 1 && GetPlaneCrossing(points[i - 1], v, planeZ, &x)) ring.append(AcGePoint3d(x.x, x.y, 0));
      if (i + 1 < n && GetPlaneCrossing(v, points[i + 1], planeZ, &x))
        ring.append(AcGePoint3d(x.x, x.y, 0));
    }
  }
  if (ring.isEmpty()) return false;
  ring.append(ring[0]);
  if (ring.length() < 3) return false;
  return kdPtInArea(AcGePoint3d(point.x, point.y, 0), ring, false);
}

bool CBuildingRecord::TestRay(double px, double py, double z, double c, double s, double bearing,
                              double cot, double length) const {
  const int n = m_outline.length();
  const double top = m_dBase + m_dHeight;
  const double lower = std::max(z, m_dBase);
  double xx = 0, xy = 0;
  if (n == 2) {
    const AcGePoint3d& a = m_outline[0];
    const AcGePoint3d& b = m_outline[1];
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
    crossedOutside = true;
  }
  if (!crossedOutside) return false;
  return IsPointInRoofShadow(AcGePoint3d(px, py, 0), NormalizeAngle(bearing - M_PI), cot, z,
                             m_outline, top);
}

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
  return TestRay(point.x, point.y, z, std::cos(bearing), std::sin(bearing), bearing, cotAltitude,
                 reach < 0 ? 0.0 : reach);
}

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

namespace {
// What a step gives every point.
struct StepData {
  int minute;
  double bearing, c, s, cot, az;
  bool grazing;  // the facade limit shades the step whatever the records
};

// A record's plan reach: centre, radius and the highest level that can shade.
struct Reach {
  double cx, cy, r, top, slack;  // slack: extra rise (face vertices within 1e-5 of the plane)
};

const double kReachMargin = 1e-4;

// A record cannot shade a point at plan distance d from its circle's centre
// at a step whose cotangent is cot when d > r + (top - z) x cot: its walls,
// roof lines and the shadow of its top all lie within that distance.
}  // namespace

void TestFacadePointsPerStep(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                             const CSolarStepArray& steps, double minIncidenceDeg,
                             double facadeAngle, CSamplePointArray& points) {
  const int nb = (int)buildings.GetSize(), nr = (int)roofs.GetSize();
  if (nb == 0 && nr == 0) return;
  const double R = minIncidenceDeg * M_PI / 180.0;
  const bool limit = std::fabs(minIncidenceDeg) > 1e-7;

  std::vector<StepData> sd(steps.GetSize());
  double maxCot = 0.0;
  for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
    const CSolarStep& st = steps[k];
    StepData& d = sd[k];
    d.minute = (int)st.m_dMinute;
    d.az = st.m_dShadowAzimuth;
    d.bearing = NormalizeAngle(st.m_dShadowAzimuth + M_PI);
    d.c = std::cos(d.bearing);
    d.s = std::sin(d.bearing);
    d.cot = st.m_dCotAltitude;
    d.grazing = false;
    if (limit) {
      double q = std::fmod(std::fabs(st.m_dShadowAzimuth - (facadeAngle - M_PI / 2)), M_PI);
      d.grazing = R - q > 1e-7 || q - std::fabs(M_PI - R) > 1e-7;
    }
    maxCot = std::max(maxCot, std::fabs(d.cot));
  }

  std::vector<Reach> breach(nb), rreach(nr);
  for (int i = 0; i < nb; ++i) {
    const CBuildingRecord& b = buildings[i];
    breach[i] = {b.m_circle.center().x, b.m_circle.center().y, b.m_circle.radius(),
                 b.m_dBase + b.m_dHeight, 0.0};
  }
  for (int i = 0; i < nr; ++i) {
    const CRoofRecord& r = roofs[i];
    double top = r.m_bLine ? r.m_dRoofLevel : -1e300;
    for (int k = 0; k < r.m_points.length(); ++k) top = std::max(top, r.m_points[k].z);
    rreach[i] = {r.m_circle.center().x, r.m_circle.center().y, r.m_circle.radius(), top,
                 r.m_bLine ? 0.0 : 2e-5};
  }

  // A candidate record of the current point: its index, the offset from the
  // point to its circle's centre and what the reach test needs.
  struct Cand {
    int index;
    double dx, dy, d2, d;  // point -> centre
    double r, rise;        // circle radius, (top - z) clamped at 0 plus slack
  };
  std::vector<Cand> candB, candR;
  candB.reserve(nb);
  candR.reserve(nr);
  auto makeCand = [](int i, const Reach& rec, double px, double py, double z) {
    Cand c;
    c.index = i;
    c.dx = rec.cx - px, c.dy = rec.cy - py;
    c.d2 = c.dx * c.dx + c.dy * c.dy;
    c.d = std::sqrt(c.d2);
    c.r = rec.r;
    c.rise = std::max(rec.top - z, 0.0) + rec.slack;
    return c;
  };
  // Reach at a step and the ray against the circle, from the kept pieces.
  auto reaches = [](const Cand& c, double cot) {
    return !(c.d > c.r + c.rise * std::fabs(cot) + kReachMargin);
  };
  auto meetsCircle = [](const Cand& c, double cs, double sn) {
    if (c.d2 <= c.r * c.r) return true;
    double t = c.dx * cs + c.dy * sn;
    if (t < 0) return false;
    return c.d2 - t * t <= c.r * c.r + kInters;
  };
  for (INT_PTR p = 0; p < points.GetSize(); ++p) {
    CSamplePoint& sp = points[p];
    const double px = sp.m_pt.x, py = sp.m_pt.y, z = sp.m_pt.z;
    candB.clear();
    candR.clear();
    for (int i = 0; i < nb; ++i) {
      const CBuildingRecord& b = buildings[i];
      if (b.m_outline.length() < 2 || z > b.m_dBase + b.m_dHeight) continue;
      Cand c = makeCand(i, breach[i], px, py, z);
      if (reaches(c, maxCot)) candB.push_back(c);
    }
    for (int i = 0; i < nr; ++i) {
      Cand c = makeCand(i, rreach[i], px, py, z);
      if (reaches(c, maxCot)) candR.push_back(c);
    }
    if (!limit && candB.empty() && candR.empty()) continue;

    int lastB = -1, lastR = -1;  // positions in the candidate lists
    for (const StepData& d : sd) {
      bool shaded = d.grazing;
      auto testB = [&](int ci) {
        const Cand& c = candB[ci];
        if (!reaches(c, d.cot)) return false;
        const CBuildingRecord& b = buildings[c.index];
        if (b.m_outline.length() > 2 && !meetsCircle(c, d.c, d.s)) return false;
        return b.TestRay(px, py, z, d.c, d.s, d.bearing, d.cot, -1.0);
      };
      auto testR = [&](int ci) {
        const Cand& c = candR[ci];
        if (!reaches(c, d.cot)) return false;
        const CRoofRecord& r = roofs[c.index];
        if (r.m_bLine) return r.TestLine(px, py, z, d.c, d.s, d.cot, -1.0);
        if (!meetsCircle(c, d.c, d.s)) return false;
        return IsPointInSlopedShadow(sp.m_pt, d.az, d.cot, z, r.m_points);
      };
      if (!shaded && lastB >= 0) shaded = testB(lastB);
      if (!shaded && lastR >= 0) shaded = testR(lastR);
      for (int ci = 0; !shaded && ci < (int)candB.size(); ++ci)
        if (ci != lastB && testB(ci)) shaded = true, lastB = ci;
      for (int ci = 0; !shaded && ci < (int)candR.size(); ++ci)
        if (ci != lastR && testR(ci)) shaded = true, lastR = ci;
      if (shaded) sp.m_shadedMinutes.Add(d.minute);
    }
  }
}
