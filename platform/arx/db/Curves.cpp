// Curve queries (parameters, distances, closest points, areas, offsets) and
// intersections in the plan.
#include <algorithm>
#include <cmath>
#include <limits>
#include "DbInternal.h"

namespace {
const double kPi = 3.14159265358979323846;
// The exact comparison is on purpose: it only skips the matrix when the OCS is the world system. A
// normal that is off by rounding still gets the right result through OcsToWcs.
bool IsZ(const AcGeVector3d& n) { return n.x == 0 && n.y == 0 && n.z == 1; }
// World direction of the OCS X axis (i = 0) or Y axis (i = 1) for normal n.
AcGeVector3d Axis(const AcGeVector3d& n, int i) {
  AcGeVector3d v(i == 0 ? 1 : 0, i == 1 ? 1 : 0, 0);
  if (!IsZ(n)) v.transformBy(dbi::OcsToWcs(n));
  return v;
}
// fmod keeps the sign of its dividend, so a negative remainder gets one turn added: -kPi/2 becomes
// 3*kPi/2. A tiny negative angle lands just below a full turn, or rounds to it, which callers
// comparing with a sweep must allow for.
double Norm2Pi(double a) {
  a = std::fmod(a, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  return a;
}
const double kOnTol = 1e-6;
}  // namespace

namespace dbi {

// f is a fraction of the piece, 0 at its start and 1 at its end. It is not clamped: outside that
// range a straight piece runs on along its line and an arc along its circle, which the extended
// searches rely on.
AcGePoint3d Seg::at(double f) const {
  if (!arc) return a + (b - a) * f;
  double t = a0 + sweep * f;
  return c + Axis(n, 0) * (r * std::cos(t)) + Axis(n, 1) * (r * std::sin(t));
}

// Derivative by the fraction f, not by length or angle, hence the factor sweep for arcs.
// AcDbCurve::getFirstDeriv rescales it to the curve's own parameter.
AcGeVector3d Seg::deriv(double f) const {
  if (!arc) return b - a;
  double t = a0 + sweep * f;
  return (Axis(n, 0) * (-r * std::sin(t)) + Axis(n, 1) * (r * std::cos(t))) * sweep;
}

// The sweep is negative for clockwise arcs, so the absolute value is needed.
double Seg::length() const { return arc ? std::fabs(r * sweep) : a.distanceTo(b); }

// Builds the piece between two OCS points at height elev, in world coordinates. The bulge is the
// tangent of a quarter of the sweep, positive for counter-clockwise. From (0,0) to (10,0) with
// bulge 1: theta is kPi, the radius 5, the centre (5,0) and a0 kPi, so the arc passes through
// (5,-5).
Seg BulgeSeg(const AcGePoint2d& p, const AcGePoint2d& q, double bulge, double elev, const AcGeVector3d& n) {
  Seg s;
  AcGeMatrix3d m = IsZ(n) ? AcGeMatrix3d() : OcsToWcs(n);
  s.n = n;
  s.a = m * AcGePoint3d(p.x, p.y, elev);
  s.b = m * AcGePoint3d(q.x, q.y, elev);
  // Both cases stay straight: a zero bulge would divide by sin(0) below, and equal points give no
  // chord direction to normalize.
  if (bulge == 0 || p.isEqualTo(q)) return s;
  double theta = 4 * std::atan(bulge);
  double chord = p.distanceTo(q);
  double r = chord / (2 * std::sin(std::fabs(theta) / 2));
  AcGeVector2d half = (q - p) / 2;
  AcGeVector2d perp(-half.y, half.x);
  perp.normalize();
  // Signed distance from the chord's middle to the centre. Beyond a half turn the cosine turns
  // negative, which moves the centre to the other side of the chord without a separate case.
  double h = r * std::cos(theta / 2);
  AcGePoint2d c = p + half + perp * (theta > 0 ? h : -h);
  s.arc = true;
  s.r = r;
  s.c = m * AcGePoint3d(c.x, c.y, elev);
  s.a0 = std::atan2(p.y - c.y, p.x - c.x);
  s.sweep = theta;
  return s;
}

// Breaks an entity into straight and arc pieces in world coordinates, and returns how its
// parameter is measured: by length, angle or piece index. kNone means the entity has no curve
// parameter, though it may still have pieces, as regions, faces and solids do.
ParamKind Segments(const AcDbEntity* ent, std::vector<Seg>& segs, bool& closed) {
  segs.clear();
  closed = false;
  if (auto* l = AcDbLine::cast(ent)) {
    Seg s;
    s.a = l->startPoint();
    s.b = l->endPoint();
    segs.push_back(s);
    return ParamKind::kLength;
  }
  if (auto* a = AcDbArc::cast(ent)) {
    Seg s;
    s.arc = true;
    s.c = a->center();
    s.r = a->radius();
    s.n = a->normal();
    // Only the start is brought into one turn. The end parameter is a0 plus the sweep and may
    // exceed 2*kPi: a half turn starting at 3*kPi/2 ends at 5*kPi/2.
    s.a0 = Norm2Pi(a->startAngle());
    s.sweep = a->totalAngle();
    s.a = s.at(0);
    s.b = s.at(1);
    segs.push_back(s);
    return ParamKind::kAngle;
  }
  if (auto* c = AcDbCircle::cast(ent)) {
    Seg s;
    s.arc = true;
    s.c = c->center();
    s.r = c->radius();
    s.n = c->normal();
    s.a0 = 0;
    s.sweep = 2 * kPi;
    s.a = s.b = s.at(0);
    segs.push_back(s);
    closed = true;
    return ParamKind::kAngle;
  }
  if (auto* pl = AcDbPolyline::cast(ent)) {
    unsigned n = pl->numVerts();
    closed = pl->isClosed();
    // A closed polyline has one piece per vertex, the last leading back to vertex 0; an open one
    // has one less. The test on n keeps the unsigned subtraction from wrapping. The loop's n > 1
    // leaves a single vertex without pieces, a case the point queries handle themselves.
    unsigned count = closed ? n : (n ? n - 1 : 0);
    for (unsigned i = 0; i < count && n > 1; ++i) {
      AcGePoint2d p, q;
      double b = 0;
      pl->getPointAt(i, p);
      pl->getPointAt((i + 1) % n, q);
      pl->getBulgeAt(i, b);
      segs.push_back(BulgeSeg(p, q, b, pl->elevation(), pl->normal()));
    }
    return ParamKind::kIndex;
  }
  if (auto* vp = AcDbVertexOwnerPolyline::cast(ent)) {
    std::vector<AcGePoint3d> pts;
    std::vector<double> bulges;
    vp->vertexData(pts, bulges);
    closed = vp->isClosed();
    size_t count = closed ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
    auto* p2 = AcDb2dPolyline::cast(ent);
    for (size_t i = 0; i < count && pts.size() > 1; ++i) {
      const AcGePoint3d& a = pts[i];
      const AcGePoint3d& b = pts[(i + 1) % pts.size()];
      if (p2 && bulges[i] != 0) {
        // The vertices are in world coordinates while BulgeSeg wants OCS ones, so they are taken
        // into the OCS here and BulgeSeg brings them back. The first point's OCS z serves as the
        // elevation.
        AcGeMatrix3d w2o = IsZ(p2->normal()) ? AcGeMatrix3d() : WcsToOcs(p2->normal());
        AcGePoint3d oa = w2o * a, ob = w2o * b;
        segs.push_back(BulgeSeg(AcGePoint2d(oa.x, oa.y), AcGePoint2d(ob.x, ob.y), bulges[i], oa.z, p2->normal()));
      } else {
        Seg s;
        s.a = a;
        s.b = b;
        segs.push_back(s);
      }
    }
    return ParamKind::kIndex;
  }
  if (auto* rg = AcDbRegion::cast(ent)) {
    const geregion::Region& r = rg->region();
    for (const auto& face : r.faces()) {
      // The outer loop and the holes of every face go into one flat list, so neighbouring pieces
      // need not join where one loop ends and the next begins.
      std::vector<const geregion::Loop*> loops{&face.outer};
      for (const auto& h : face.holes) loops.push_back(&h);
      for (const auto* loop : loops)
        for (const auto& e : loop->edges) {
          Seg s;
          s.a = r.toWorld(e.start);
          s.b = r.toWorld(e.end);
          if (e.isArc()) {
            AcGePoint2d c = e.center();
            s.arc = true;
            s.c = r.toWorld(c);
            s.r = e.radius();
            s.n = r.normal();
            // Angles in the OCS of the normal: the region's plane axes are that OCS.
            s.a0 = std::atan2(e.start.y - c.y, e.start.x - c.x);
            s.sweep = e.sweep();
          }
          segs.push_back(s);
        }
    }
    closed = true;
    return ParamKind::kNone;
  }
  AcGePoint3d q[4];
  int nq = 0;
  if (auto* f = AcDbFace::cast(ent)) {
    for (int i = 0; i < 4; ++i) f->getVertexAt(Adesk::UInt16(i), q[i]);
    nq = 4;
  } else if (auto* so = AcDbSolid::cast(ent)) {
    AcGePoint3d p[4];
    for (int i = 0; i < 4; ++i) so->getPointAt(Adesk::UInt16(i), p[i]);
    q[0] = p[0];
    q[1] = p[1];
    // A solid stores its corners in zigzag order; swapping the last two makes the list run round
    // the outline instead of crossing it.
    q[2] = p[3];
    q[3] = p[2];
    nq = 4;
  }
  for (int i = 0; i < nq; ++i) {
    Seg s;
    s.a = q[i];
    s.b = q[(i + 1) % nq];
    // Repeated corners give no piece, so a face whose fourth corner equals its third yields a
    // triangle of three pieces.
    if (!s.a.isEqualTo(s.b)) segs.push_back(s);
  }
  // An entity of a type not handled above arrives here with nq at 0 and returns no pieces, not
  // closed.
  closed = nq > 0;
  return ParamKind::kNone;
}

}  // namespace dbi

using dbi::ParamKind;
using dbi::Seg;

namespace {

// The pieces of a curve together with the mapping between its parameter and a piece index plus
// fraction. The methods read segs[0] without a check, so use them only after Load has returned
// true.
struct CurveData {
  std::vector<Seg> segs;
  bool closed = false;
  ParamKind kind = ParamKind::kNone;
  double startParam() const { return kind == ParamKind::kAngle ? segs[0].a0 : 0; }
  // A line ends at its length, an arc or circle at its end angle, a polyline at its number of
  // pieces: an open one with three vertices runs from 0 to 2.
  double endParam() const {
    if (kind == ParamKind::kLength) return segs[0].length();
    if (kind == ParamKind::kAngle) return segs[0].a0 + segs[0].sweep;
    return double(segs.size());
  }
  // Piece index and fraction of a parameter; false when outside.
  bool locate(double p, size_t& i, double& f) const {
    // The tolerance grows with the end parameter. A value slightly outside is accepted and then
    // clamped, so the fraction does not leave the piece through rounding.
    double s = startParam(), e = endParam(), tol = 1e-9 * std::max(1.0, std::fabs(e));
    if (p < s - tol || p > e + tol) return false;
    p = std::min(std::max(p, s), e);
    if (kind == ParamKind::kLength) {
      i = 0;
      f = segs[0].length() > 0 ? p / segs[0].length() : 0;
    } else if (kind == ParamKind::kAngle) {
      i = 0;
      f = segs[0].sweep != 0 ? (p - segs[0].a0) / segs[0].sweep : 0;
    } else {
      // A whole number belongs to the piece that starts there. The end parameter has no such
      // piece, so min keeps the last one: with two pieces, 2 gives i = 1 and f = 1.
      i = std::min(size_t(p), segs.size() - 1);
      f = p - double(i);
    }
    return true;
  }
  // Inverse of locate. The end of one polyline piece and the start of the next give the same
  // parameter.
  double paramOf(size_t i, double f) const {
    if (kind == ParamKind::kLength) return f * segs[0].length();
    if (kind == ParamKind::kAngle) return segs[0].a0 + f * segs[0].sweep;
    return double(i) + f;
  }
};

// True only if there is at least one piece and a parameter kind, which is what the CurveData
// methods need.
bool Load(const AcDbCurve* c, CurveData& d) {
  d.kind = dbi::Segments(c, d.segs, d.closed);
  return d.kind != ParamKind::kNone && !d.segs.empty();
}

// Closest point of a piece: fraction f (may leave [0, 1] when extended).
double ClosestOnSeg(const Seg& s, const AcGePoint3d& p, bool extend) {
  if (!s.arc) {
    AcGeVector3d d = s.b - s.a;
    double l2 = d.lengthSqrd();
    // A piece of no length has no direction to project on; its start stands for all of it.
    if (l2 == 0) return 0;
    double f = (p - s.a).dotProduct(d) / l2;
    return extend ? f : std::min(1.0, std::max(0.0, f));
  }
  AcGeVector3d v = p - s.c;
  // Taking only the components along the arc's two axes drops the height above its plane, so the
  // angle is that of the point's projection.
  double x = v.dotProduct(Axis(s.n, 0)), y = v.dotProduct(Axis(s.n, 1));
  double ang = std::atan2(y, x);
  // Fraction along the sweep of that angle.
  double rel = s.sweep >= 0 ? Norm2Pi(ang - s.a0) : Norm2Pi(s.a0 - ang);
  double sw = std::fabs(s.sweep);
  if (rel <= sw + 1e-12) return sw > 0 ? rel / sw : 0;
  // Runs on round the circle in the direction of the sweep. For a quarter arc from angle 0 and a
  // point at angle kPi, the fraction is 2, and at(2) lands on kPi.
  if (extend) return rel / sw;
  // Outside the arc: the nearer end.
  return s.at(0).distanceTo(p) <= s.at(1).distanceTo(p) ? 0.0 : 1.0;
}

}  // namespace

Acad::ErrorStatus AcDbCurve::getStartParam(double& p) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  p = d.startParam();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getEndParam(double& p) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  p = d.endParam();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d& pt) const {
  CurveData d;
  if (!Load(this, d)) {
    // A polyline of one vertex starts and ends there.
    if (auto* pl = AcDbPolyline::cast(this))
      if (pl->numVerts() == 1) return pl->getPointAt(0, pt);
    return Acad::eDegenerateGeometry;
  }
  pt = d.segs.front().at(0);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d& pt) const {
  CurveData d;
  if (!Load(this, d)) {
    if (auto* pl = AcDbPolyline::cast(this))
      if (pl->numVerts() == 1) return pl->getPointAt(0, pt);
    return Acad::eDegenerateGeometry;
  }
  // For a closed polyline the last piece leads back to the first vertex, so this equals the start
  // point.
  pt = d.segs.back().at(1);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getPointAtParam(double p, AcGePoint3d& pt) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  size_t i;
  double f;
  if (!d.locate(p, i, f)) return Acad::eInvalidInput;
  pt = d.segs[i].at(f);
  return Acad::eOk;
}
// Takes the nearest point over all pieces, then accepts it only if it lies within tolerance. p may
// have been written even when eInvalidInput is returned.
Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d& pt, double& p) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  double best = std::numeric_limits<double>::max();
  for (size_t i = 0; i < d.segs.size(); ++i) {
    double f = ClosestOnSeg(d.segs[i], pt, false);
    double dist = d.segs[i].at(f).distanceTo(pt);
    // The margin lets the earlier piece win a tie at a shared vertex. On a closed polyline the
    // start point therefore gives parameter 0 rather than the end parameter.
    if (dist < best - 1e-12) {
      best = dist;
      p = d.paramOf(i, f);
    }
  }
  // The tolerance grows with the size of the coordinates: when their absolute values add up to
  // 1000, the point may be 0.001 away.
  double scale = std::max(1.0, std::fabs(pt.x) + std::fabs(pt.y) + std::fabs(pt.z));
  return best <= kOnTol * scale ? Acad::eOk : Acad::eInvalidInput;
}
Acad::ErrorStatus AcDbCurve::getDistAtParam(double p, double& dist) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  size_t i;
  double f;
  if (!d.locate(p, i, f)) return Acad::eInvalidInput;
  dist = 0;
  for (size_t k = 0; k < i; ++k) dist += d.segs[k].length();
  // The fraction can multiply the length directly because both lines and arcs are run through at
  // constant speed.
  dist += d.segs[i].length() * f;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getParamAtDist(double dist, double& p) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  double total = 0;
  for (const Seg& s : d.segs) total += s.length();
  if (dist < -1e-9 || dist > total * (1 + 1e-12) + 1e-9) return Acad::eInvalidInput;
  double acc = 0;
  for (size_t i = 0; i < d.segs.size(); ++i) {
    double l = d.segs[i].length();
    // The last piece also takes a distance that rounding put slightly above the total; the clamp
    // below then gives its end. With lengths 3 and 4, distance 5 falls in the second piece at
    // fraction 0.5, so a polyline gives parameter 1.5.
    if (dist <= acc + l || i + 1 == d.segs.size()) {
      double f = l > 0 ? std::min(1.0, std::max(0.0, (dist - acc) / l)) : 0;
      p = d.paramOf(i, f);
      return Acad::eOk;
    }
    acc += l;
  }
  return Acad::eInvalidInput;
}
Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& pt, double& dist) const {
  double p;
  Acad::ErrorStatus es = getParamAtPoint(pt, p);
  if (es != Acad::eOk) return es;
  return getDistAtParam(p, dist);
}
Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& pt) const {
  double p;
  Acad::ErrorStatus es = getParamAtDist(dist, p);
  if (es != Acad::eOk) return es;
  return getPointAtParam(p, pt);
}
Acad::ErrorStatus AcDbCurve::getFirstDeriv(double p, AcGeVector3d& v) const {
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  size_t i;
  double f;
  if (!d.locate(p, i, f)) return Acad::eInvalidInput;
  v = d.segs[i].deriv(f);
  // deriv is per fraction of the piece. Dividing by the length gives a unit vector for lines,
  // dividing by the sweep a vector per radian for arcs. For polylines one piece is one unit of
  // parameter, so nothing changes.
  if (d.kind == ParamKind::kLength) {
    double l = d.segs[0].length();
    if (l > 0) v /= l;
  } else if (d.kind == ParamKind::kAngle && d.segs[0].sweep != 0) {
    v /= d.segs[0].sweep;
  }
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getFirstDeriv(const AcGePoint3d& pt, AcGeVector3d& v) const {
  double p;
  Acad::ErrorStatus es = getParamAtPoint(pt, p);
  if (es != Acad::eOk) return es;
  return getFirstDeriv(p, v);
}
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& out, bool extend) const {
  CurveData d;
  if (!Load(this, d)) {
    if (auto* pl = AcDbPolyline::cast(this))
      if (pl->numVerts() == 1) return pl->getPointAt(0, out);
    return Acad::eDegenerateGeometry;
  }
  double best = std::numeric_limits<double>::max();
  for (size_t i = 0; i < d.segs.size(); ++i) {
    // Extension applies only to a curve of a single piece; with more pieces each search stays
    // within its piece.
    bool ext = extend && d.segs.size() == 1;
    double f = ClosestOnSeg(d.segs[i], given, ext);
    AcGePoint3d q = d.segs[i].at(f);
    double dist = q.distanceTo(given);
    if (dist < best) {
      best = dist;
      out = q;
    }
  }
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& given, const AcGeVector3d& dir, AcGePoint3d& out,
                                               bool extend) const {
  // Projection along dir onto the curve's plane is not needed by the system: the
  // closest point in the plane perpendicular to dir is taken.
  AcGeVector3d n = dir;
  // With no direction to look along, the ordinary closest point is taken.
  if (n.length() == 0) return getClosestPointTo(given, out, extend);
  n.normalize();
  CurveData d;
  if (!Load(this, d)) return Acad::eDegenerateGeometry;
  // Distance from the given point measured across dir (in the plane perpendicular to it).
  auto across = [&](const AcGePoint3d& q) {
    AcGeVector3d v = q - given;
    v -= n * v.dotProduct(n);
    return v.length();
  };
  double best = std::numeric_limits<double>::max();
  for (const Seg& s : d.segs) {
    double f = 0;
    if (!s.arc) {
      // Straight piece: the exact foot in the projected plane, kept on the piece.
      AcGePoint3d a = s.at(0), b = s.at(1);
      // Both vectors lose their part along dir, so the foot is found in projection. For a =
      // (0,0,0), b = (10,0,0), given (4,3,7) and dir along Z: ag is (-4,-3,0), f is 40/100 and the
      // point (4,0,0).
      AcGeVector3d ab = b - a, ag = a - given;
      ab -= n * ab.dotProduct(n);
      ag -= n * ag.dotProduct(n);
      double len2 = ab.dotProduct(ab);
      // A piece parallel to dir projects to a single point, so every fraction is equally near and
      // its start is taken.
      f = len2 > 0 ? std::min(1.0, std::max(0.0, -ag.dotProduct(ab) / len2)) : 0;
    } else {
      // Arc: the best of 256 pieces, then narrowed around it.
      double bestK = 0, bestD = std::numeric_limits<double>::max();
      // Seen at a slant an arc can have more than one local minimum of distance. The samples
      // choose which one to refine, since the narrowing below finds just one.
      for (int k = 0; k <= 256; ++k) {
        double dk = across(s.at(k / 256.0));
        if (dk < bestD) bestD = dk, bestK = k / 256.0;
      }
      double lo = std::max(0.0, bestK - 1 / 256.0), hi = std::min(1.0, bestK + 1 / 256.0);
      // Each round drops a third of the interval, which starts at most 2/256 wide; after 60 rounds
      // about 2e-13 of the sweep is left.
      for (int it = 0; it < 60; ++it) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (across(s.at(m1)) < across(s.at(m2))) hi = m2; else lo = m1;
      }
      f = (lo + hi) / 2;
    }
    AcGePoint3d q = s.at(f);
    double dq = across(q);
    if (dq < best) {
      best = dq;
      out = q;
    }
  }
  return Acad::eOk;
}

// Area enclosed by the curve (closed by its chord when open), positive.
Acad::ErrorStatus AcDbCurve::getArea(double& area) const {
  area = 0;
  CurveData d;
  // A curve without pieces counts as area 0 and is not an error.
  if (!Load(this, d)) return Acad::eOk;
  if (auto* c = AcDbCircle::cast(this)) {
    area = kPi * c->radius() * c->radius();
    return Acad::eOk;
  }
  // Shoelace in the plane of the first piece (plan for lines), plus arc segments.
  AcGeVector3d n = d.segs[0].arc ? d.segs[0].n : AcGeVector3d::kZAxis;
  // A polyline may begin with a straight piece, which says nothing about the plane, so its own
  // normal takes precedence.
  if (auto* pl = AcDbPolyline::cast(this)) n = pl->normal();
  if (auto* p2 = AcDb2dPolyline::cast(this)) n = p2->normal();
  AcGeMatrix3d toPlane = IsZ(n) ? AcGeMatrix3d() : dbi::WcsToOcs(n);
  double sum = 0;
  std::vector<AcGePoint3d> pts;
  for (const Seg& s : d.segs) {
    AcGePoint3d a = toPlane * s.at(0), b = toPlane * s.at(1);
    sum += a.x * b.y - b.x * a.y;
    // The chord alone misses the area between it and the arc. The sign follows the sweep, so an
    // arc bulging inwards subtracts. For (0,0) to (10,0) with bulge 1 the chords give 0 and this
    // term 25*kPi, which halves to the area of the half disc.
    if (s.arc) sum += s.r * s.r * (s.sweep - std::sin(s.sweep));  // twice the segment area, signed
  }
  // Closes an open curve by its chord. When the ends coincide the term vanishes.
  AcGePoint3d a = toPlane * d.segs.back().at(1), b = toPlane * d.segs.front().at(0);
  sum += a.x * b.y - b.x * a.y;
  area = std::fabs(sum) / 2;
  return Acad::eOk;
}

// A positive offset goes to the right of a line and enlarges an arc or circle, which is also the
// right side when travelling counter-clockwise. The clones are handed over as raw pointers in out,
// so the caller must take care of them.
Acad::ErrorStatus AcDbCurve::getOffsetCurves(double off, AcDbVoidPtrArray& out) const {
  if (auto* l = AcDbLine::cast(this)) {
    AcGeVector3d dir = l->endPoint() - l->startPoint();
    if (dir.length() == 0) return Acad::eDegenerateGeometry;
    AcGeVector3d side = dir.crossProduct(l->normal()).normal();  // right of the direction
    auto* c = static_cast<AcDbLine*>(l->clone());
    c->setStartPoint(l->startPoint() + side * off);
    c->setEndPoint(l->endPoint() + side * off);
    out.append(c);
    return Acad::eOk;
  }
  if (auto* a = AcDbArc::cast(this)) {
    // A radius shrunk to nothing is refused before cloning, so no object is left behind.
    if (a->radius() + off <= 0) return Acad::eInvalidOffset;
    auto* c = static_cast<AcDbArc*>(a->clone());
    c->setRadius(a->radius() + off);
    out.append(c);
    return Acad::eOk;
  }
  if (auto* ci = AcDbCircle::cast(this)) {
    if (ci->radius() + off <= 0) return Acad::eInvalidOffset;
    auto* c = static_cast<AcDbCircle*>(ci->clone());
    c->setRadius(ci->radius() + off);
    out.append(c);
    return Acad::eOk;
  }
  // Other curves, polylines among them, are refused and out stays as it was.
  return Acad::eNotImplementedYet;
}

// ---- Intersections in the plan ----
namespace {

// An intersection in the plan; its height is found afterwards by ZAt.
struct Hit {
  double x, y;
};

bool AngleIn(const Seg& s, double x, double y) {
  AcGeVector3d v(x - s.c.x, y - s.c.y, 0);
  double ang = std::atan2(v.y, v.x);
  // Plan arcs: a normal of -Z mirrors the angles.
  double a0 = s.a0, sw = s.sweep;
  // For this normal the OCS X axis is the world's -X while Y stays, so angle t appears in the plan
  // as kPi - t and the direction reverses: a quarter from 0 to kPi/2 runs from kPi down to kPi/2.
  if (s.n.z < 0) {
    a0 = kPi - a0;
    sw = -sw;
  }
  if (std::fabs(sw) >= 2 * kPi - 1e-12) return true;
  double rel = sw >= 0 ? Norm2Pi(ang - a0) : Norm2Pi(a0 - ang);
  double tol = 1e-9;
  // A point a hair before the start wraps to almost a full turn, so the upper end of the range is
  // accepted as well.
  return rel <= std::fabs(sw) + tol || rel >= 2 * kPi - tol;
}

// Expects a point already on the infinite line and checks only its position along it. The
// tolerance is a fraction of the length, not a distance.
bool OnLine(const Seg& s, double x, double y, bool bounded) {
  if (!bounded) return true;
  double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  double l2 = dx * dx + dy * dy;
  if (l2 == 0) return false;
  double t = ((x - s.a.x) * dx + (y - s.a.y) * dy) / l2;
  double tol = 1e-9;
  return t >= -tol && t <= 1 + tol;
}

// Solves for whole lines and whole circles in the plan, ignoring z, and leaves it to keep to drop
// points outside a bounded piece.
void Intersect(const Seg& p, bool pBounded, const Seg& q, bool qBounded, std::vector<Hit>& out) {
  auto keep = [&](double x, double y) {
    bool okP = p.arc ? (!pBounded || AngleIn(p, x, y)) : OnLine(p, x, y, pBounded);
    bool okQ = q.arc ? (!qBounded || AngleIn(q, x, y)) : OnLine(q, x, y, qBounded);
    if (okP && okQ) out.push_back({x, y});
  };
  if (!p.arc && !q.arc) {
    double x1 = p.a.x, y1 = p.a.y, dx1 = p.b.x - x1, dy1 = p.b.y - y1;
    double x2 = q.a.x, y2 = q.a.y, dx2 = q.b.x - x2, dy2 = q.b.y - y2;
    double den = dx1 * dy2 - dy1 * dx2;
    double scale = std::sqrt((dx1 * dx1 + dy1 * dy1) * (dx2 * dx2 + dy2 * dy2));
    // den over scale is the sine of the angle between the lines, so the test does not depend on
    // their lengths. Parallel lines give no point, even when they overlap.
    if (scale == 0 || std::fabs(den) <= 1e-12 * scale) return;
    double t = ((x2 - x1) * dy2 - (y2 - y1) * dx2) / den;
    keep(x1 + dx1 * t, y1 + dy1 * t);
    return;
  }
  if (p.arc != q.arc) {
    const Seg& l = p.arc ? q : p;
    const Seg& c = p.arc ? p : q;
    double dx = l.b.x - l.a.x, dy = l.b.y - l.a.y;
    double fx = l.a.x - c.c.x, fy = l.a.y - c.c.y;
    // Coefficients of A*t*t + B*t + C = 0, where t is the fraction along the line at which its
    // distance from the centre equals the radius.
    double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - c.r * c.r;
    if (A == 0) return;
    double disc = B * B - 4 * A * C;
    double tolDisc = 1e-12 * B * B + 1e-18;
    if (disc < -tolDisc) return;
    // Within rounding of tangency the two roots merge into one point. A line from (-10,5) to
    // (10,5) and a circle of radius 5 round the origin give A = 400, B = -400, C = 100, so t = 0.5
    // and the point (0,5).
    if (disc <= tolDisc) {
      double t = -B / (2 * A);
      keep(l.a.x + dx * t, l.a.y + dy * t);
      return;
    }
    double sq = std::sqrt(disc);
    for (double t : {(-B - sq) / (2 * A), (-B + sq) / (2 * A)}) keep(l.a.x + dx * t, l.a.y + dy * t);
    return;
  }
  double dx = q.c.x - p.c.x, dy = q.c.y - p.c.y;
  double d = std::sqrt(dx * dx + dy * dy);
  // No points for circles that share a centre, lie too far apart or lie one inside the other. The
  // small slack lets touching circles through.
  if (d == 0 || d > p.r + q.r + 1e-10 || d < std::fabs(p.r - q.r) - 1e-10) return;
  // a is the distance from p's centre to the line through both hits, h half the distance between
  // them. Radii of 5 with centres (0,0) and (6,0) give a = 3 and h = 4, hence (3,-4) and (3,4).
  double a = (p.r * p.r - q.r * q.r + d * d) / (2 * d);
  double h2 = p.r * p.r - a * a;
  double h = h2 > 0 ? std::sqrt(h2) : 0;
  double mx = p.c.x + a * dx / d, my = p.c.y + a * dy / d;
  if (h <= 1e-10 * std::max(1.0, p.r)) {
    keep(mx, my);
    return;
  }
  keep(mx + h * dy / d, my - h * dx / d);
  keep(mx - h * dy / d, my + h * dx / d);
}

double ZAt(const std::vector<Seg>& segs, double x, double y) {
  double best = std::numeric_limits<double>::max(), z = 0;
  for (const Seg& s : segs) {
    AcGePoint3d p(x, y, s.a.z);
    AcGePoint3d flat = p;
    Seg f = s;
    // Distances are compared on a flattened copy, so height does not influence the choice of
    // piece; s itself keeps the true heights.
    f.a.z = f.b.z = f.c.z = 0;
    flat.z = 0;
    double t = ClosestOnSeg(f, flat, true);
    AcGePoint3d q = f.at(t);
    double dist = std::hypot(q.x - x, q.y - y);
    if (dist < best) {
      best = dist;
      z = s.at(std::min(1.0, std::max(0.0, t))).z;
      // A straight piece uses the unclamped fraction, so an extended line keeps its slope: from
      // (0,0,0) to (10,0,5), a hit at x = 12 has t = 1.2 and z = 6.
      if (!s.arc) z = s.a.z + (s.b.z - s.a.z) * t;
    }
  }
  return z;
}

}  // namespace

Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity* other, AcDb::Intersect type, AcGePoint3dArray& points,
                                            Adesk::IntPtr, Adesk::IntPtr) const {
  if (!other) return Acad::eNullEntityPointer;
  std::vector<Seg> a, b;
  bool ca, cb;
  // The returned kind is ignored, so regions, faces and solids take part with their outlines.
  dbi::Segments(this, a, ca);
  dbi::Segments(other, b, cb);
  if (a.empty() || b.empty()) return Acad::eOk;
  // Only an entity of one piece can be extended; for the others the extend types act as if
  // bounded.
  bool extThis = (type == AcDb::kExtendThis || type == AcDb::kExtendBoth) && a.size() == 1;
  bool extArg = (type == AcDb::kExtendArg || type == AcDb::kExtendBoth) && b.size() == 1;
  std::vector<Hit> hits;
  for (const Seg& p : a)
    for (const Seg& q : b) Intersect(p, !extThis, q, !extArg, hits);
  for (const Hit& h : hits) {
    // The height comes from this entity, not from other, so swapping the two can change z.
    AcGePoint3d pt(h.x, h.y, ZAt(a, h.x, h.y));
    bool dup = false;
    // A crossing at a vertex is found once for each piece meeting there, but stored once. The
    // check also covers points the caller already had in the array, which is added to and not
    // cleared.
    for (int i = 0; i < points.length() && !dup; ++i) dup = points[i].isEqualTo(pt, AcGeTol());
    if (!dup) points.append(pt);
  }
  return Acad::eOk;
}

// Intersections are taken in the XY plan whatever plane is passed, so the result is that of the
// overload without one.
Acad::ErrorStatus AcDbEntity::intersectWith(const AcDbEntity* other, AcDb::Intersect type, const AcGePlane&,
                                            AcGePoint3dArray& points, Adesk::IntPtr a, Adesk::IntPtr b) const {
  return intersectWith(other, type, points, a, b);
}
