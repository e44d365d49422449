// Lines, rays and segments in 2D and 3D. Both dimensions share one
// implementation on 3D data (2D entities lie in z = 0).
#include <algorithm>
#include <cmath>
#include <limits>
#include "gecurves.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// An entity is the points p + v * t for t from lo() to hi(). The vector is not normalized: a
// segment ends at t = 1, so parameters count lengths of v and must be multiplied by v.length()
// before being compared with a distance.
struct Lin {
  int kind;  // 0 line, 1 ray, 2 segment (the Kind values of both classes)
  AcGePoint3d p;
  AcGeVector3d v;
  double lo() const { return kind == 0 ? -kInf : 0.0; }
  double hi() const { return kind == 2 ? 1.0 : kInf; }
  AcGePoint3d at(double t) const { return p + v * t; }
  // Only segments can be degenerate here; a line or ray with a tiny direction vector still counts
  // as having a direction.
  bool degenerate(const AcGeTol& tol) const { return kind == 2 && v.length() <= tol.equalPoint(); }
  // Projects q onto the unbounded line, so the result may fall outside lo() to hi(). A zero vector
  // yields 0 instead of a division by zero, which makes p the nearest point.
  double rawParam(const AcGePoint3d& q) const {
    double l2 = v.lengthSqrd();
    return l2 > 0 ? (q - p).dotProduct(v) / l2 : 0.0;
  }
  double clampParam(double t) const { return std::min(std::max(t, lo()), hi()); }
  AcGePoint3d closest(const AcGePoint3d& q) const { return at(clampParam(rawParam(q))); }
  double lineDistance(const AcGePoint3d& q) const { return q.distanceTo(at(rawParam(q))); }
  bool on(const AcGePoint3d& q, const AcGeTol& tol) const { return q.distanceTo(closest(q)) <= tol.equalPoint(); }
  // Whether parameter t lies in the range, allowing equalPoint beyond an end.
  bool inRange(double t, const AcGeTol& tol) const {
    // The overshoot is turned from parameter into distance. For a segment of length 2, t = 1.01 is
    // 0.01 past the end, or 0.02 in space. Inside the range the difference is 0.
    double c = clampParam(t);
    return std::fabs(c - t) * v.length() <= tol.equalPoint();
  }
};

Lin lift(int kind, const AcGePoint2d& p, const AcGeVector2d& v) { return {kind, {p.x, p.y, 0}, {v.x, v.y, 0}}; }
AcGePoint2d flat(const AcGePoint3d& p) { return {p.x, p.y}; }

// Two segments get a second chance when their directions differ: if all four ends are within
// equalPoint of the other's line, they count as parallel. Degenerate segments are kept out, since
// their direction says too little to define a line.
bool parallel(const Lin& a, const Lin& b, const AcGeTol& tol) {
  if (a.v.isParallelTo(b.v, tol)) return true;
  if (a.kind == 2 && b.kind == 2 && !a.degenerate(tol) && !b.degenerate(tol)) {
    return a.lineDistance(b.p) <= tol.equalPoint() && a.lineDistance(b.at(1)) <= tol.equalPoint() &&
           b.lineDistance(a.p) <= tol.equalPoint() && b.lineDistance(a.at(1)) <= tol.equalPoint();
  }
  return false;
}

// Once the two are parallel, one point of b close to the line of a is enough to place b on it.
bool colinear(const Lin& a, const Lin& b, const AcGeTol& tol) {
  return parallel(a, b, tol) && a.lineDistance(b.p) <= tol.equalPoint();
}

// Parameters of the closest points of the two unbounded lines (not parallel).
void lineLineParams(const Lin& a, const Lin& b, double& s, double& t) {
  AcGeVector3d w = a.p - b.p;
  double aa = a.v.dotProduct(a.v), bb = a.v.dotProduct(b.v), cc = b.v.dotProduct(b.v);
  double d = a.v.dotProduct(w), e = b.v.dotProduct(w);
  double den = aa * cc - bb * bb;
  // The determinant vanishes for exactly parallel lines or a zero vector. Then s stays at the
  // start of a, and t is that point's projection onto b.
  if (den == 0) {
    s = 0;
    t = cc > 0 ? e / cc : 0;
    return;
  }
  s = (bb * e - cc * d) / den;
  t = (aa * e - bb * d) / den;
}

// Writes out only on success. Parallel entities, collinear ones included, have no single crossing
// and return false; overlapRange deals with shared stretches.
bool intersect(const Lin& a, const Lin& b, AcGePoint3d& out, const AcGeTol& tol) {
  // This comes before the parallel test because a segment shorter than the tolerance has no
  // dependable direction. It is treated as its start point, which must lie on the other entity.
  if (a.degenerate(tol) || b.degenerate(tol)) {
    const Lin& pt = a.degenerate(tol) ? a : b;
    const Lin& other = a.degenerate(tol) ? b : a;
    if (!other.on(pt.p, tol)) return false;
    out = pt.p;
    return true;
  }
  if (parallel(a, b, tol)) return false;
  double s, t;
  lineLineParams(a, b, s, t);
  AcGePoint3d pa = a.at(s), pb = b.at(t);
  // In space two lines can pass without meeting, so the gap between their closest points decides.
  if (pa.distanceTo(pb) > tol.equalPoint()) return false;
  if (!a.inRange(s, tol) || !b.inRange(t, tol)) return false;
  // The point is taken from a and is not clamped, so it can lie up to the tolerance past an end,
  // and swapping the arguments can move it slightly.
  out = pa;
  return true;
}

// The shared stretch of two collinear entities as a parameter range of a.
bool overlapRange(const Lin& a, const Lin& b, double& lo, double& hi, const AcGeTol& tol) {
  if (!colinear(a, b, tol)) return false;
  // Tells whether b runs with or against a, so that an open end of b is mapped to the correct
  // infinity. Projecting an infinite point instead would give NaN.
  double dir = a.v.dotProduct(b.v) >= 0 ? 1.0 : -1.0;
  double b0 = std::isinf(b.lo()) ? -dir * kInf : a.rawParam(b.at(b.lo()));
  double b1 = std::isinf(b.hi()) ? dir * kInf : a.rawParam(b.at(b.hi()));
  // An opposed b yields its ends in falling order. With a from 0 to 4 and b from 5 to 1, the
  // values are 1.25 and 0.25; after the swap the shared range is 0.25 to 1, or 3 units of length.
  if (b0 > b1) std::swap(b0, b1);
  lo = std::max(a.lo(), b0);
  hi = std::min(a.hi(), b1);
  // Written as a negation so that NaN is rejected too, along with empty ranges and ends that just
  // touch.
  if (!(hi > lo)) return false;
  if (std::isinf(lo) || std::isinf(hi)) return true;
  // The width is turned into a distance here, so a shared stretch no longer than equalPoint is a
  // touch and not an overlap.
  return (hi - lo) * a.v.length() > tol.equalPoint();
}

// Clamping the two line parameters separately need not give the nearest pair, since moving one
// point changes the best partner for the other. The clamped pair is therefore only a first
// candidate, replaced whenever a strictly shorter one turns up.
void closestPair(const Lin& a, const Lin& b, AcGePoint3d& pa, AcGePoint3d& pb) {
  double s, t;
  lineLineParams(a, b, s, t);
  s = a.clampParam(s);
  t = b.clampParam(t);
  pa = a.at(s);
  pb = b.at(t);
  double best = pa.distanceTo(pb);
  auto consider = [&](const AcGePoint3d& x, const AcGePoint3d& y) {
    double d = x.distanceTo(y);
    if (d < best) { best = d; pa = x; pb = y; }
  };
  // Alternate projections from the clamped pair, then the bounded ends.
  AcGePoint3d qa = pa, qb = pb;
  // Each projection goes to the nearest point of the other entity, so the distance cannot grow
  // from one step to the next.
  for (int i = 0; i < 4; ++i) {
    qb = b.closest(qa);
    qa = a.closest(qb);
    consider(qa, qb);
  }
  // If the minimum is not between the ends of both entities, one of them is at an end and the
  // other at its projection. Trying each finite end covers those cases; open ends have no point to
  // try.
  if (!std::isinf(a.lo())) consider(a.at(a.lo()), b.closest(a.at(a.lo())));
  if (!std::isinf(a.hi())) consider(a.at(a.hi()), b.closest(a.at(a.hi())));
  if (!std::isinf(b.lo())) consider(a.closest(b.at(b.lo())), b.at(b.lo()));
  if (!std::isinf(b.hi())) consider(a.closest(b.at(b.hi())), b.at(b.hi()));
}

}  // namespace

// These axes have unit vectors, so a parameter along them equals a distance from the origin.
const AcGeLine2d AcGeLine2d::kXAxis(AcGePoint2d(0, 0), AcGeVector2d(1, 0));
const AcGeLine2d AcGeLine2d::kYAxis(AcGePoint2d(0, 0), AcGeVector2d(0, 1));
const AcGeLine3d AcGeLine3d::kXAxis(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0));
const AcGeLine3d AcGeLine3d::kYAxis(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0));
const AcGeLine3d AcGeLine3d::kZAxis(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1));

// ---------------------------------------------------------------- 2D
#define L2(e) lift((e).m_kind, (e).m_p, (e).m_v)

// The result goes through a local point, so intPnt keeps its old value when there is no crossing.
bool AcGeLinearEnt2d::intersectWith(const AcGeLinearEnt2d& line, AcGePoint2d& intPnt, const AcGeTol& tol) const {
  AcGePoint3d r;
  if (!intersect(L2(*this), L2(line), r, tol)) return false;
  intPnt = flat(r);
  return true;
}
bool AcGeLinearEnt2d::overlap(const AcGeLinearEnt2d& line, AcGeLinearEnt2d*& out, const AcGeTol& tol) const {
  // Cleared first, so a failed call leaves null. On success the caller owns the new object.
  out = nullptr;
  Lin a = L2(*this);
  double lo, hi;
  if (!overlapRange(a, L2(line), lo, hi, tol)) return false;
  // The open ends of the range choose the type: both open gives a line, one gives a ray and none a
  // segment. When only the low end is open, the ray starts at the high end and runs along -m_v.
  if (std::isinf(lo) && std::isinf(hi)) out = new AcGeLine2d(m_p, m_v);
  else if (std::isinf(hi)) out = new AcGeRay2d(flat(a.at(lo)), m_v);
  else if (std::isinf(lo)) out = new AcGeRay2d(flat(a.at(hi)), -m_v);
  else out = new AcGeLineSeg2d(flat(a.at(lo)), flat(a.at(hi)));
  return true;
}
bool AcGeLinearEnt2d::isOn(const AcGePoint2d& pnt, const AcGeTol& tol) const {
  return L2(*this).on({pnt.x, pnt.y, 0}, tol);
}
// The parameter is set only on success. It is not clamped, so a point accepted just past the end
// of a segment gives a value slightly above 1.
bool AcGeLinearEnt2d::isOn(const AcGePoint2d& pnt, double& param, const AcGeTol& tol) const {
  if (!isOn(pnt, tol)) return false;
  param = paramOf(pnt, tol);
  return true;
}
bool AcGeLinearEnt2d::isParallelTo(const AcGeLinearEnt2d& line, const AcGeTol& tol) const {
  return parallel(L2(*this), L2(line), tol);
}
bool AcGeLinearEnt2d::isPerpendicularTo(const AcGeLinearEnt2d& line, const AcGeTol& tol) const {
  return m_v.isPerpendicularTo(line.m_v, tol);
}
bool AcGeLinearEnt2d::isColinearTo(const AcGeLinearEnt2d& line, const AcGeTol& tol) const {
  return colinear(L2(*this), L2(line), tol);
}
AcGeVector2d AcGeLinearEnt2d::direction() const { return m_v.normal(); }
void AcGeLinearEnt2d::getLine(AcGeLine2d& line) const { line.set(m_p, m_v); }
AcGePoint2d AcGeLinearEnt2d::closestPointTo(const AcGePoint2d& pnt, const AcGeTol&) const {
  return flat(L2(*this).closest({pnt.x, pnt.y, 0}));
}
double AcGeLinearEnt2d::distanceTo(const AcGePoint2d& pnt, const AcGeTol& tol) const {
  return pnt.distanceTo(closestPointTo(pnt, tol));
}
double AcGeLinearEnt2d::paramOf(const AcGePoint2d& pnt, const AcGeTol&) const {
  return L2(*this).rawParam({pnt.x, pnt.y, 0});
}
// Lines are equal when they share a carrier, whatever their base points or senses. Rays need the
// same start and sense but not the same vector length, and segments must match end for end, so a
// reversed one differs.
bool AcGeLinearEnt2d::isEqualTo(const AcGeLinearEnt2d& o, const AcGeTol& tol) const {
  if (m_kind != o.m_kind) return false;
  if (m_kind == kLine) return colinear(L2(*this), L2(o), tol);
  if (m_kind == kRay) return m_p.isEqualTo(o.m_p, tol) && m_v.isCodirectionalTo(o.m_v, tol);
  return m_p.isEqualTo(o.m_p, tol) && (m_p + m_v).isEqualTo(o.m_p + o.m_v, tol);
}
AcGeLinearEnt2d& AcGeLinearEnt2d::rotateBy(double angle, const AcGePoint2d& w) {
  m_p.rotateBy(angle, w);
  // The vector is a displacement, so it turns without the centre that the point needs.
  m_v.rotateBy(angle);
  return *this;
}
AcGeLinearEnt2d& AcGeLinearEnt2d::scaleBy(double f, const AcGePoint2d& w) {
  m_p.scaleBy(f, w);
  // A negative factor also reverses the vector, in step with the ends swapping sides about the
  // centre.
  m_v *= f;
  return *this;
}
void AcGeLineSeg2d::getBisector(AcGeLine2d& line) const {
  // The vector (-y, x) is the segment's own turned a quarter to the left; (4, 0) becomes (0, 4).
  line.set(midPoint(), AcGeVector2d(-m_v.y, m_v.x));
}

// ---------------------------------------------------------------- 3D
#define L3(e) Lin{(e).m_kind, (e).m_p, (e).m_v}

bool AcGeLinearEnt3d::intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& intPnt, const AcGeTol& tol) const {
  return intersect(L3(*this), L3(line), intPnt, tol);
}
bool AcGeLinearEnt3d::intersectWith(const AcGePlane& plane, AcGePoint3d& intPnt, const AcGeTol& tol) const {
  return plane.intersectWith(*this, intPnt, tol);
}
bool AcGeLinearEnt3d::overlap(const AcGeLinearEnt3d& line, AcGeLinearEnt3d*& out, const AcGeTol& tol) const {
  out = nullptr;
  Lin a = L3(*this);
  double lo, hi;
  if (!overlapRange(a, L3(line), lo, hi, tol)) return false;
  if (std::isinf(lo) && std::isinf(hi)) out = new AcGeLine3d(m_p, m_v);
  else if (std::isinf(hi)) out = new AcGeRay3d(a.at(lo), m_v);
  else if (std::isinf(lo)) out = new AcGeRay3d(a.at(hi), -m_v);
  else out = new AcGeLineSeg3d(a.at(lo), a.at(hi));
  return true;
}
bool AcGeLinearEnt3d::isOn(const AcGePoint3d& pnt, const AcGeTol& tol) const { return L3(*this).on(pnt, tol); }
bool AcGeLinearEnt3d::isOn(const AcGePoint3d& pnt, double& param, const AcGeTol& tol) const {
  if (!isOn(pnt, tol)) return false;
  param = paramOf(pnt, tol);
  return true;
}
bool AcGeLinearEnt3d::isOn(const AcGePlane& plane, const AcGeTol& tol) const {
  // A base point in the plane plus a direction at right angles to the normal puts the whole
  // carrier in the plane. Using the unit direction keeps the angle test independent of the
  // vector's length.
  return plane.isOn(m_p, tol) && std::fabs(direction().dotProduct(plane.normal())) <= tol.equalVector();
}
bool AcGeLinearEnt3d::isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
  return parallel(L3(*this), L3(line), tol);
}
bool AcGeLinearEnt3d::isParallelTo(const AcGePlane& plane, const AcGeTol& tol) const {
  // Checks direction alone, so an entity lying in the plane counts as parallel as well.
  return m_v.isPerpendicularTo(plane.normal(), tol);
}
bool AcGeLinearEnt3d::isPerpendicularTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
  return m_v.isPerpendicularTo(line.m_v, tol);
}
bool AcGeLinearEnt3d::isColinearTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
  return colinear(L3(*this), L3(line), tol);
}
AcGeVector3d AcGeLinearEnt3d::direction() const { return m_v.normal(); }
void AcGeLinearEnt3d::getLine(AcGeLine3d& line) const { line.set(m_p, m_v); }
void AcGeLinearEnt3d::getPerpPlane(const AcGePoint3d& pnt, AcGePlane& plane) const { plane.set(pnt, direction()); }
AcGePoint3d AcGeLinearEnt3d::closestPointTo(const AcGePoint3d& pnt, const AcGeTol&) const {
  return L3(*this).closest(pnt);
}
AcGePoint3d AcGeLinearEnt3d::closestPointTo(const AcGeLinearEnt3d& other, AcGePoint3d& pntOnOther,
                                            const AcGeTol&) const {
  AcGePoint3d pa;
  // The argument order matters: the returned point belongs to this entity, and pntOnOther to the
  // other.
  closestPair(L3(*this), L3(other), pa, pntOnOther);
  return pa;
}
double AcGeLinearEnt3d::distanceTo(const AcGePoint3d& pnt, const AcGeTol& tol) const {
  return pnt.distanceTo(closestPointTo(pnt, tol));
}
double AcGeLinearEnt3d::distanceTo(const AcGeLinearEnt3d& other, const AcGeTol& tol) const {
  AcGePoint3d q;
  AcGePoint3d p = closestPointTo(other, q, tol);
  return p.distanceTo(q);
}
double AcGeLinearEnt3d::paramOf(const AcGePoint3d& pnt, const AcGeTol&) const { return L3(*this).rawParam(pnt); }
bool AcGeLinearEnt3d::isEqualTo(const AcGeLinearEnt3d& o, const AcGeTol& tol) const {
  if (m_kind != o.m_kind) return false;
  if (m_kind == kLine) return colinear(L3(*this), L3(o), tol);
  if (m_kind == kRay) return m_p.isEqualTo(o.m_p, tol) && m_v.isCodirectionalTo(o.m_v, tol);
  return m_p.isEqualTo(o.m_p, tol) && (m_p + m_v).isEqualTo(o.m_p + o.m_v, tol);
}
AcGeLinearEnt3d& AcGeLinearEnt3d::transformBy(const AcGeMatrix3d& m) {
  // The far point must be transformed before m_p is overwritten. Taking the new vector as a
  // difference of two transformed points cancels any translation, and scaling or mirroring carries
  // through.
  AcGePoint3d q = m * (m_p + m_v);
  m_p = m * m_p;
  m_v = q - m_p;
  return *this;
}
AcGeLinearEnt3d& AcGeLinearEnt3d::rotateBy(double angle, const AcGeVector3d& axis, const AcGePoint3d& w) {
  return transformBy(AcGeMatrix3d::rotation(angle, axis, w));
}
AcGeLinearEnt3d& AcGeLinearEnt3d::mirror(const AcGePlane& plane) { return transformBy(AcGeMatrix3d::mirroring(plane)); }
AcGeLinearEnt3d& AcGeLinearEnt3d::scaleBy(double f, const AcGePoint3d& w) {
  return transformBy(AcGeMatrix3d::scaling(f, w));
}
// The plane passes through the midpoint with the segment as its normal, so its points are equally
// far from both ends.
void AcGeLineSeg3d::getBisector(AcGePlane& plane) const { plane.set(midPoint(), direction()); }
