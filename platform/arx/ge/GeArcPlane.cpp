// The plane and circular arcs (2D and 3D).
#include <algorithm>
#include <cmath>
#include "gecurves.h"

namespace {
// Represents planes as an origin, two in-plane axes and a normal, and circular arcs as a centre,
// radius, reference direction and angle range. Constructors that take arguments hand over to the
// set overloads, which bring the input to that form. An arc's paramOf counts from the arc's own
// start angle, so its result compares directly with the stored end. closestPointTo builds on that,
// and distanceTo and isOn build on closestPointTo. Arc intersections find candidate points first
// and then filter them with isOn. The 3D arc maps into a plane and uses the 2D arc for
// circumcentres and in-plane line hits.
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;

// a reduced into [from, from + 2pi).
double wrapFrom(double a, double from) {
  // fmod keeps the sign of its first argument, so r starts in (-2pi, 2pi). With from = 0, a =
  // -pi/2 gives r = -pi/2 and then 3pi/2.
  double r = std::fmod(a - from, kTwoPi);
  if (r < 0) r += kTwoPi;
  // Adding 2pi to a tiny negative remainder can round to exactly 2pi, which would break the
  // half-open range.
  if (r >= kTwoPi) r = 0;
  return from + r;
}
// Leaves start alone and moves end so that the sweep lies in (0, 2pi]. For start = 3pi/2 and end =
// pi/2 the sweep is -pi, becomes pi, and end becomes 5pi/2.
void normalizeAngles(double& start, double& end) {
  double sweep = end - start;
  if (sweep > kTwoPi) sweep = kTwoPi;
  else if (sweep <= 0) {
    sweep = std::fmod(sweep, kTwoPi);
    // Equal angles, or angles a whole number of turns backwards, leave no remainder and so become
    // a full circle instead of an empty arc.
    if (sweep <= 0) sweep += kTwoPi;
  }
  end = start + sweep;
}
}  // namespace

// ---------------------------------------------------------------- plane
const AcGePlane AcGePlane::kXYPlane(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0));
// The axis order sets the side the normal points to: y cross z gives +x here, and z cross x gives
// +y for the next plane.
const AcGePlane AcGePlane::kYZPlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), AcGeVector3d(0, 0, 1));
const AcGePlane AcGePlane::kZXPlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 0));

AcGePlane::AcGePlane() : m_origin(0, 0, 0), m_u(1, 0, 0), m_v(0, 1, 0), m_normal(0, 0, 1) {}
AcGePlane::AcGePlane(const AcGePoint3d& o, const AcGeVector3d& n) { set(o, n); }
AcGePlane::AcGePlane(const AcGePoint3d& pu, const AcGePoint3d& o, const AcGePoint3d& pv) { set(pu, o, pv); }
AcGePlane::AcGePlane(const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v) { set(o, u, v); }
AcGePlane::AcGePlane(double a, double b, double c, double d) { set(a, b, c, d); }

// Builds orthonormal axes from the normal alone. Because v is n cross u, u cross v gives n back,
// which agrees with how the overload taking two axes derives its normal.
AcGePlane& AcGePlane::set(const AcGePoint3d& o, const AcGeVector3d& n) {
  m_origin = o;
  m_normal = n.normal();
  m_u = acgeArbitraryXAxis(m_normal);
  m_v = m_normal.crossProduct(m_u);
  return *this;
}
// The differences become the axes at their full length, so pu has plane coordinates (1, 0) and pv
// has (0, 1).
AcGePlane& AcGePlane::set(const AcGePoint3d& pu, const AcGePoint3d& o, const AcGePoint3d& pv) {
  return set(o, pu - o, pv - o);
}
// The axes are stored as given, neither scaled to unit length nor made perpendicular. Code that
// reads plane coordinates must allow for that; just the normal is normalized.
AcGePlane& AcGePlane::set(const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v) {
  m_origin = o;
  m_u = u;
  m_v = v;
  m_normal = u.crossProduct(v).normal();
  return *this;
}
AcGePlane& AcGePlane::set(double a, double b, double c, double d) {
  AcGeVector3d n(a, b, c);
  double l2 = n.lengthSqrd();
  // Picks the point of ax + by + cz + d = 0 nearest the origin. For (0, 0, 2, -6), l2 is 4 and o
  // is (0, 0, 3). A zero normal would divide by zero, so the origin is used instead.
  AcGePoint3d o = l2 > 0 ? AcGePoint3d::kOrigin + n * (-d / l2) : AcGePoint3d::kOrigin;
  return set(o, n);
}
void AcGePlane::getCoordSystem(AcGePoint3d& o, AcGeVector3d& a1, AcGeVector3d& a2) const {
  o = m_origin;
  a1 = m_u;
  a2 = m_v;
}
// The coefficients come from the normalized normal, so they may be a multiple of those passed to
// set: (0, 0, 2, -6) comes back as (0, 0, 1, -3).
void AcGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
  a = m_normal.x;
  b = m_normal.y;
  c = m_normal.z;
  d = -m_normal.dotProduct(m_origin.asVector());
}
// Positive on the side the normal points to. The dot product is a true distance because the normal
// has unit length.
double AcGePlane::signedDistanceTo(const AcGePoint3d& p) const { return (p - m_origin).dotProduct(m_normal); }
double AcGePlane::distanceTo(const AcGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }
bool AcGePlane::isOn(const AcGePoint3d& p, const AcGeTol& tol) const { return distanceTo(p) <= tol.equalPoint(); }
AcGePoint3d AcGePlane::closestPointTo(const AcGePoint3d& p) const { return p - m_normal * signedDistanceTo(p); }
bool AcGePlane::intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& pnt, const AcGeTol& tol) const {
  AcGeVector3d d = line.direction();
  double dn = d.dotProduct(m_normal);
  // A line parallel to the plane is rejected before the division by dn. This includes a line lying
  // in the plane, which has no single hit point.
  if (std::fabs(dn) <= tol.equalVector()) return false;
  AcGePoint3d p0 = line.pointOnLine();
  AcGePoint3d hit = p0 - d * (signedDistanceTo(p0) / dn);
  // The hit was computed on the unbounded carrier line, so a bounded entity may not reach it. pnt
  // is written after this test and keeps its old value on failure.
  if (!line.isOn(hit, tol)) return false;
  pnt = hit;
  return true;
}
bool AcGePlane::intersectWith(const AcGePlane& o, AcGeLine3d& line, const AcGeTol& tol) const {
  AcGeVector3d dir = m_normal.crossProduct(o.m_normal);
  // For unit normals this length is the sine of the angle between the planes, so parallel and
  // coincident planes both return false.
  if (dir.length() <= tol.equalVector()) return false;
  // Point on both planes nearest the origin: a combination of the two normals.
  double d1 = m_normal.dotProduct(m_origin.asVector()), d2 = o.m_normal.dotProduct(o.m_origin.asVector());
  // Solves c1 + c2 * n12 = d1 and c1 * n12 + c2 = d2. For the planes z = 3 and x = 2, n12 is 0, c1
  // is 3 and c2 is 2, giving the point (2, 0, 3).
  double n12 = m_normal.dotProduct(o.m_normal);
  double det = 1 - n12 * n12;
  double c1 = (d1 - d2 * n12) / det, c2 = (d2 - d1 * n12) / det;
  line.set(AcGePoint3d::kOrigin + m_normal * c1 + o.m_normal * c2, dir.normal());
  return true;
}
bool AcGePlane::isParallelTo(const AcGePlane& o, const AcGeTol& tol) const {
  return m_normal.isParallelTo(o.m_normal, tol);
}
bool AcGePlane::isPerpendicularTo(const AcGePlane& o, const AcGeTol& tol) const {
  return m_normal.isPerpendicularTo(o.m_normal, tol);
}
// Opposite normals count as parallel, so two planes facing opposite ways can be coplanar.
bool AcGePlane::isCoplanarTo(const AcGePlane& o, const AcGeTol& tol) const {
  return isParallelTo(o, tol) && isOn(o.m_origin, tol);
}
// Compares the origin and axes, not the set of points covered. The same plane described with
// another origin or rotated axes is not equal.
bool AcGePlane::isEqualTo(const AcGePlane& o, const AcGeTol& tol) const {
  return m_origin.isEqualTo(o.m_origin, tol) && m_u.isEqualTo(o.m_u, tol) && m_v.isEqualTo(o.m_v, tol);
}
AcGePoint3d AcGePlane::evalPoint(const AcGePoint2d& p) const { return m_origin + m_u * p.x + m_v * p.y; }
AcGePoint2d AcGePlane::paramOf(const AcGePoint3d& p, const AcGeTol&) const {
  AcGeVector3d d = p - m_origin;
  // The axes may be skewed or scaled, so plain dot products are not the coordinates and a 2x2
  // system is solved. With u = (2,0,0), v = (1,1,0) and p - origin = (3,1,0), du is 6, dv is 4 and
  // det is 4, giving (1, 1). An offset along the normal drops out of du and dv.
  double uu = m_u.dotProduct(m_u), uv = m_u.dotProduct(m_v), vv = m_v.dotProduct(m_v);
  double du = d.dotProduct(m_u), dv = d.dotProduct(m_v);
  double det = uu * vv - uv * uv;
  // Parallel or zero axes span no plane, so there is no unique answer and (0, 0) is returned.
  if (det == 0) return {0, 0};
  return {(du * vv - dv * uv) / det, (dv * uu - du * uv) / det};
}
// The normal is derived again from the moved axes instead of being transformed itself, which keeps
// it perpendicular to them under uneven scaling.
AcGePlane& AcGePlane::transformBy(const AcGeMatrix3d& m) {
  return set(m * m_origin, m * m_u, m * m_v);
}

// ---------------------------------------------------------------- 2D arc
AcGeCircArc2d::AcGeCircArc2d() { set(AcGePoint2d::kOrigin, 1.0); }
AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& c, double r) { set(c, r); }
AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& c, double r, double s, double e, const AcGeVector2d& ref, bool cw) {
  set(c, r, s, e, ref, cw);
}
AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& a, const AcGePoint2d& p, const AcGePoint2d& b) { set(a, p, b); }
AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& a, const AcGePoint2d& b, double value, bool bulgeFlag) {
  set(a, b, value, bulgeFlag);
}
AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& c, double r) { return set(c, r, 0.0, kTwoPi); }
AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& c, double r, double s, double e, const AcGeVector2d& ref,
                                  bool cw) {
  m_center = c;
  m_radius = r;
  // evalPoint scales this vector by the radius, so it must have unit length; a zero vector falls
  // back to the X axis.
  m_ref = ref.isZeroLength() ? AcGeVector2d::kXAxis : ref.normal();
  m_cw = cw;
  return setAngles(s, e);
}
AcGeCircArc2d& AcGeCircArc2d::setAngles(double s, double e) {
  m_start = s;
  m_end = e;
  normalizeAngles(m_start, m_end);
  return *this;
}
// Angles are measured from the reference vector, so changing it turns the arc about its centre. A
// zero vector is ignored.
AcGeCircArc2d& AcGeCircArc2d::setRefVec(const AcGeVector2d& v) {
  if (!v.isZeroLength()) m_ref = v.normal();
  return *this;
}
namespace {
// Angle of direction d from ref, counter-clockwise (clockwise when cw), in [0, 2pi).
double angleFromRef(const AcGeVector2d& ref, const AcGeVector2d& d, bool cw) {
  // The cross product gives the sine part and the dot product the cosine part. Negating for
  // clockwise arcs makes parameters grow in the direction of travel either way.
  double a = std::atan2(ref.x * d.y - ref.y * d.x, ref.dotProduct(d));
  if (cw) a = -a;
  return wrapFrom(a, 0.0);
}
}  // namespace
AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& a, const AcGePoint2d& p, const AcGePoint2d& b) {
  // Circumcentre of the three points.
  double ax = a.x, ay = a.y, bx = p.x, by = p.y, cx = b.x, cy = b.y;
  // Four times the signed area of the triangle, so it vanishes when the points are collinear. For
  // (1,0), (0,1), (-1,0) it is 4 and the centre comes out as (0, 0).
  double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  if (std::fabs(d) <= 1e-300) {
    // Collinear points: a degenerate arc of radius 0 at the start point.
    return set(a, 0.0, 0.0, 0.0);
  }
  double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  AcGePoint2d c((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
                (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d);
  // A right turn at the middle point means the path from a through p to b runs clockwise.
  bool cw = (p - a).x * (b - p).y - (p - a).y * (b - p).x < 0;
  m_center = c;
  m_radius = c.distanceTo(a);
  m_ref = AcGeVector2d::kXAxis;
  m_cw = cw;
  // Both angles are in [0, 2pi), so e can be below s; setAngles then moves it up. A clockwise
  // quarter from (0,1) to (1,0) about the origin has s = 3pi/2 and e = 0, and ends at 2pi.
  double s = angleFromRef(m_ref, a - c, cw);
  double e = angleFromRef(m_ref, b - c, cw);
  return setAngles(s, e);
}
AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& a, const AcGePoint2d& b, double value, bool bulgeFlag) {
  // A bulge is the tangent of a quarter of the included angle, so a bulge of 1 is a half circle.
  // Without the flag, value is the included angle itself; a negative one runs clockwise.
  double theta = bulgeFlag ? 4 * std::atan(value) : value;
  AcGeVector2d chord = b - a;
  double c = chord.length();
  if (theta == 0 || c == 0) return set(a, 0.0, 0.0, 0.0);
  AcGeVector2d left(-chord.y / c, chord.x / c);
  AcGePoint2d mid = a + chord * 0.5;
  // The centre lies on the chord's perpendicular bisector. From (0,0) to (2,0) with theta = pi/2
  // the offset is 1 to the left, giving (1, 1). Beyond a half turn the tangent changes sign and
  // moves the centre to the other side.
  AcGePoint2d center = mid + left * ((c / 2) / std::tan(theta / 2));
  bool cw = theta < 0;
  m_center = center;
  m_radius = center.distanceTo(a);
  m_ref = AcGeVector2d::kXAxis;
  m_cw = cw;
  double s = angleFromRef(m_ref, a - center, cw);
  // The end comes from the known sweep and not from b, which avoids an ambiguous wrap. The
  // direction is already held in m_cw, so the magnitude is used.
  return setAngles(s, s + std::fabs(theta));
}
bool AcGeCircArc2d::isClosed(const AcGeTol& tol) const { return startPoint().isEqualTo(endPoint(), tol); }
AcGePoint2d AcGeCircArc2d::evalPoint(double param) const {
  AcGeVector2d d = m_ref;
  d.rotateBy(m_cw ? -param : param);
  return m_center + d * m_radius;
}
// The result lies in [m_start, m_start + 2pi) and may be past m_end when the point faces the gap
// of the arc.
double AcGeCircArc2d::paramOf(const AcGePoint2d& p, const AcGeTol&) const {
  return wrapFrom(angleFromRef(m_ref, p - m_center, m_cw), m_start);
}
bool AcGeCircArc2d::isOnAngle(double param, double angTol) const {
  double a = wrapFrom(param, m_start);
  // The second test accepts a parameter slightly before the start, which wrapping has moved to
  // nearly m_start + 2pi.
  return a <= m_end + angTol || a >= m_start + kTwoPi - angTol;
}
AcGePoint2d AcGeCircArc2d::closestPointTo(const AcGePoint2d& p, const AcGeTol&) const {
  // The centre is equally far from the whole circle and gives no direction, so the start point is
  // chosen.
  if (p.distanceTo(m_center) == 0) return startPoint();
  double a = paramOf(p);
  if (isOnAngle(a, 0)) return m_center + (p - m_center).normal() * m_radius;
  // The point faces the gap, so the nearest place is one of the ends; a tie goes to the start.
  AcGePoint2d s = startPoint(), e = endPoint();
  return p.distanceTo(s) <= p.distanceTo(e) ? s : e;
}
double AcGeCircArc2d::distanceTo(const AcGePoint2d& p, const AcGeTol& tol) const {
  return p.distanceTo(closestPointTo(p, tol));
}
bool AcGeCircArc2d::isOn(const AcGePoint2d& p, const AcGeTol& tol) const { return distanceTo(p, tol) <= tol.equalPoint(); }
// Tests against the full disc and ignores the angle range.
bool AcGeCircArc2d::isInside(const AcGePoint2d& p, const AcGeTol& tol) const {
  return p.distanceTo(m_center) <= m_radius + tol.equalPoint();
}
bool AcGeCircArc2d::intersectWith(const AcGeLinearEnt2d& line, int& intn, AcGePoint2d& p1, AcGePoint2d& p2,
                                  const AcGeTol& tol) const {
  intn = 0;
  AcGeVector2d dir = line.direction();
  AcGePoint2d base = line.pointOnLine();
  // This is the foot of the perpendicular from the centre if dir has unit length, since nothing
  // divides by its length.
  double tFoot = (m_center - base).dotProduct(dir);
  AcGePoint2d foot = base + dir * tFoot;
  double d = foot.distanceTo(m_center);
  AcGePoint2d cand[2];
  int n = 0;
  if (d > m_radius + tol.equalPoint()) return false;
  // Near tangency the two roots would nearly coincide, so the foot is used as one hit. Otherwise h
  // is half the chord: radius 5 and d = 3 give h = 4.
  if (std::fabs(d - m_radius) <= tol.equalPoint()) {
    cand[n++] = foot;
  } else {
    double h = std::sqrt(std::max(0.0, m_radius * m_radius - d * d));
    cand[n++] = foot - dir * h;
    cand[n++] = foot + dir * h;
  }
  AcGePoint2d found[2];
  // The candidates lie on the full circle and the unbounded line, so both ranges are checked here.
  // Accepted points keep their order along dir.
  for (int i = 0; i < n; ++i)
    if (isOn(cand[i], tol) && line.isOn(cand[i], tol)) found[intn++] = cand[i];
  if (intn > 0) p1 = found[0];
  if (intn > 1) p2 = found[1];
  return intn > 0;
}
bool AcGeCircArc2d::intersectWith(const AcGeCircArc2d& arc, int& intn, AcGePoint2d& p1, AcGePoint2d& p2,
                                  const AcGeTol& tol) const {
  intn = 0;
  double t = tol.equalPoint();
  double r1 = m_radius, r2 = arc.m_radius;
  AcGeVector2d cc = arc.m_center - m_center;
  double d = cc.length();
  // Coincident circles have no isolated crossing points, so they report none even where the arcs
  // overlap.
  if (d <= t && std::fabs(r1 - r2) <= t) return false;  // coincident circles
  if (d > r1 + r2 + t || d < std::fabs(r1 - r2) - t || d == 0) return false;
  AcGeVector2d u = cc / d, perp(-u.y, u.x);
  // Distance from this centre along u to the line through both crossings. With both radii 5 and d
  // = 6, a is 3 and h is 4.
  double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  AcGePoint2d cand[2];
  int n = 0;
  if (std::fabs(d - (r1 + r2)) <= t || std::fabs(d - std::fabs(r1 - r2)) <= t) {
    // A negative a means this circle touches the larger one from inside, on the side away from its
    // centre. Radii 1 and 3 with d = 2 give a = -1.
    cand[n++] = m_center + u * (a >= 0 ? r1 : -r1);
  } else {
    double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    cand[n++] = m_center + u * a + perp * h;
    cand[n++] = m_center + u * a - perp * h;
  }
  AcGePoint2d found[2];
  for (int i = 0; i < n; ++i)
    if (isOn(cand[i], tol) && arc.isOn(cand[i], tol)) found[intn++] = cand[i];
  if (intn > 0) p1 = found[0];
  if (intn > 1) p2 = found[1];
  return intn > 0;
}

// ---------------------------------------------------------------- 3D arc
AcGeCircArc3d::AcGeCircArc3d() { set(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 1.0); }
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& c, const AcGeVector3d& n, double r) { set(c, n, r); }
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& ref, double r,
                             double s, double e) {
  set(c, n, ref, r, s, e);
}
AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& a, const AcGePoint3d& p, const AcGePoint3d& b) { set(a, p, b); }
AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& c, const AcGeVector3d& n, double r) {
  AcGeVector3d nn = n.normal();
  return set(c, nn, acgeArbitraryXAxis(nn), r, 0.0, kTwoPi);
}
AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& ref, double r,
                                  double s, double e) {
  m_center = c;
  m_normal = n.normal();
  // The reference must lie in the arc's plane, so its part along the normal is removed. If nothing
  // is left, it was parallel to the normal and a substitute axis is taken.
  AcGeVector3d rr = ref.orthoProject(m_normal);
  m_ref = rr.isZeroLength() ? acgeArbitraryXAxis(m_normal) : rr.normal();
  m_radius = r;
  return setAngles(s, e);
}
AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& a, const AcGePoint3d& p, const AcGePoint3d& b) {
  // Crossing the successive chords orients the normal so that the arc runs counter-clockwise from
  // a through p to b.
  AcGeVector3d n = (p - a).crossProduct(b - p);
  if (n.isZeroLength()) {
    m_center = a;
    m_normal = AcGeVector3d::kZAxis;
    m_ref = AcGeVector3d::kXAxis;
    m_radius = 0;
    // Assigned directly, because setAngles would turn equal angles into a full circle.
    m_start = m_end = 0;
    return *this;
  }
  n.normalize();
  // This plane has orthonormal axes, so the circumcentre found in its coordinates can be mapped
  // straight back to space.
  AcGePlane pl(a, n);
  AcGeCircArc2d arc(a.convert2d(pl), p.convert2d(pl), b.convert2d(pl));
  AcGePoint3d c = pl.evalPoint(arc.center());
  m_center = c;
  m_normal = n;
  m_radius = c.distanceTo(a);
  // Pointing the reference at a makes the start angle 0, and the end is then the angle from a to b
  // about n.
  m_ref = (a - c).normal();
  m_start = 0;
  m_end = (a - c).angleTo(b - c, n);
  if (m_end <= 0) m_end = kTwoPi;
  return *this;
}
AcGeCircArc3d& AcGeCircArc3d::setAngles(double s, double e) {
  m_start = s;
  m_end = e;
  normalizeAngles(m_start, m_end);
  return *this;
}
void AcGeCircArc3d::getPlane(AcGePlane& plane) const { plane.set(m_center, m_ref, yAxis()); }
AcGePoint3d AcGeCircArc3d::evalPoint(double a) const {
  return m_center + (m_ref * std::cos(a) + yAxis() * std::sin(a)) * m_radius;
}
// The dot products ignore height above the arc's plane, so a point gets the parameter of its
// projection.
double AcGeCircArc3d::paramOf(const AcGePoint3d& p, const AcGeTol&) const {
  AcGeVector3d d = p - m_center;
  double a = std::atan2(d.dotProduct(yAxis()), d.dotProduct(m_ref));
  return wrapFrom(a, m_start);
}
bool AcGeCircArc3d::isClosed(const AcGeTol& tol) const { return startPoint().isEqualTo(endPoint(), tol); }
AcGePoint3d AcGeCircArc3d::closestPointTo(const AcGePoint3d& p, const AcGeTol&) const {
  AcGeVector3d d = (p - m_center).orthoProject(m_normal);
  if (d.length() == 0) return startPoint();
  double a = paramOf(p);
  // paramOf already guarantees a is at least m_start, so the upper bound is the one left to check.
  if (a <= m_end) return m_center + d.normal() * m_radius;
  AcGePoint3d s = startPoint(), e = endPoint();
  return p.distanceTo(s) <= p.distanceTo(e) ? s : e;
}
double AcGeCircArc3d::distanceTo(const AcGePoint3d& p, const AcGeTol& tol) const {
  return p.distanceTo(closestPointTo(p, tol));
}
bool AcGeCircArc3d::isOn(const AcGePoint3d& p, const AcGeTol& tol) const { return distanceTo(p, tol) <= tol.equalPoint(); }
bool AcGeCircArc3d::intersectWith(const AcGeLinearEnt3d& line, int& intn, AcGePoint3d& p1, AcGePoint3d& p2,
                                  const AcGeTol& tol) const {
  intn = 0;
  AcGePlane pl;
  getPlane(pl);
  AcGeVector3d dir = line.direction();
  if (std::fabs(dir.dotProduct(m_normal)) <= tol.equalVector()) {
    if (!pl.isOn(line.pointOnLine(), tol)) return false;
    // In the arc's plane: intersect in its 2D coordinates, then check the
    // bounds of the linear entity in space.
    AcGeCircArc2d a2(AcGePoint2d(0, 0), m_radius, m_start, m_end);
    // The plane has its origin at the arc's centre and m_ref as first axis, so the arc keeps its
    // angles there. This line is unbounded, hence the later check against the original entity.
    AcGeLine2d l2(line.pointOnLine().convert2d(pl), dir.convert2d(pl));
    int n = 0;
    AcGePoint2d q1, q2;
    if (!a2.intersectWith(l2, n, q1, q2, tol)) return false;
    AcGePoint3d c[2] = {pl.evalPoint(q1), pl.evalPoint(q2)};
    AcGePoint3d found[2];
    for (int i = 0; i < n; ++i)
      if (line.isOn(c[i], tol)) found[intn++] = c[i];
    if (intn > 0) p1 = found[0];
    if (intn > 1) p2 = found[1];
    return intn > 0;
  }
  AcGePoint3d hit;
  // A line that is not parallel to the plane meets it at one point, which must then fall on the
  // arc.
  if (!pl.intersectWith(line, hit, tol) || !isOn(hit, tol)) return false;
  intn = 1;
  p1 = hit;
  return true;
}
bool AcGeCircArc3d::transformBy(const AcGeMatrix3d& m) {
  // Uneven scaling would turn the circle into an ellipse, so it is refused and the arc is left
  // unchanged.
  if (!m.isUniScaledOrtho()) return false;
  // Both axes are read before the members they depend on are overwritten. Rebuilding the normal
  // from them keeps the start and end angles valid, even for a mirroring matrix.
  AcGeVector3d x = m * m_ref, y = m * yAxis();
  m_center = m * m_center;
  m_radius *= x.length();
  m_ref = x.normal();
  m_normal = x.crossProduct(y).normal();
  return true;
}
