// Points of curves: division, measuring, vertices, nearest points, extents.
#include <cmath>
#include <vector>

#include "razod60.h"

namespace {

// Opens an entity by id and turns its shape into point lists or simple answers about it. The
// public functions go through WithEntity, which opens for reading, checks the type, runs a
// callback and closes again. Polylines of either kind are first copied into a Poly by ReadPoly,
// and Divide then expands bulged segments with ArcPoints. Output arrays are emptied on entry, so a
// call replaces earlier contents. Whether a closed shape repeats its first point depends on the
// function and the kind of entity, so callers must not assume it.
const double kTwoPi = 2 * M_PI;

// False means a null id, a failed open, the wrong type, or a callback that answered false; callers
// can't tell these apart. The entity is closed before returning, so the callback must copy out
// what it needs and not keep the pointer.
template <typename T, typename F>
bool WithEntity(const AcDbObjectId& id, F use) {
  AcDbEntity* ent = nullptr;
  if (id.isNull() || acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk || !ent) return false;
  T* typed = T::cast(ent);
  bool ok = typed && use(typed);
  ent->close();
  return ok;
}

// Vertices, bulges, heights and closure of a polyline of any kind.
struct Poly {
  std::vector<AcGePoint3d> pts;
  std::vector<double> bulges;
  bool closed = false;
};

// An empty polyline still answers true, so callers test pts themselves.
bool ReadPoly(AcDbEntity* ent, Poly& poly) {
  if (AcDbPolyline* p = AcDbPolyline::cast(ent)) {
    for (unsigned i = 0; i < p->numVerts(); ++i) {
      AcGePoint2d q;
      double b = 0;
      p->getPointAt(i, q);
      p->getBulgeAt(i, b);
      poly.pts.push_back(AcGePoint3d(q.x, q.y, p->elevation()));
      poly.bulges.push_back(b);
    }
    poly.closed = p->isClosed();
    return true;
  }
  if (AcDbVertexOwnerPolyline* vp = AcDbVertexOwnerPolyline::cast(ent)) {
    vp->vertexData(poly.pts, poly.bulges);
    // Keeps one bulge per vertex, because Divide indexes bulges with the vertex number.
    poly.bulges.resize(poly.pts.size(), 0.0);
    poly.closed = vp->isClosed();
    return true;
  }
  return false;
}

// Interior points of the arc segment p -> q with the bulge, in n pieces.
void ArcPoints(const AcGePoint3d& p, const AcGePoint3d& q, double bulge, int n,
               AcGePoint3dArray& out) {
  // The bulge must not be 0, since k divides by it; Divide checks that first. The endpoints are
  // left to the caller.
  double dx = q.x - p.x, dy = q.y - p.y;
  double d = std::hypot(dx, dy);
  if (d <= 0 || n < 2) return;
  // The bulge is the tangent of a quarter of the swept angle, positive for counterclockwise. From
  // (2,2) to (0,2) with bulge 1, theta is pi, k is 0 and the centre is (1,2) with radius 1; with n
  // = 2 the single interior point lies at angle pi/2, which is (1,3).
  double theta = 4 * std::atan(bulge);
  double k = (1 - bulge * bulge) / (4 * bulge);
  double cx = (p.x + q.x) / 2 - dy * k, cy = (p.y + q.y) / 2 + dx * k;
  double r = std::hypot(p.x - cx, p.y - cy);
  double a0 = std::atan2(p.y - cy, p.x - cx);
  for (int i = 1; i < n; ++i) {
    double t = (double)i / n;
    double a = a0 + theta * t;
    // Height runs linearly from p to q along the sweep.
    out.append(AcGePoint3d(cx + r * std::cos(a), cy + r * std::sin(a), p.z + (q.z - p.z) * t));
  }
}

// The pieces apply to an arc, a circle or each bulged segment, while straight parts give just
// their ends. Other kinds of entity fail.
bool Divide(const AcDbObjectId& id, AcGePoint3dArray& pts, int pieces, bool keepZ) {
  pts.setLogicalLength(0);
  if (pieces < 1) pieces = 1;
  bool ok = WithEntity<AcDbEntity>(id, [&](AcDbEntity* ent) {
    if (AcDbLine* l = AcDbLine::cast(ent)) {
      pts.append(l->startPoint());
      pts.append(l->endPoint());
      return true;
    }
    if (AcDbArc::cast(ent) || AcDbCircle::cast(ent)) {
      AcDbCurve* c = AcDbCurve::cast(ent);
      double s = 0, e = 0;
      c->getStartParam(s);
      c->getEndParam(e);
      // A full turn is set from the start parameter, so the loop goes right round the circle.
      if (AcDbCircle::cast(ent)) e = s + kTwoPi;
      for (int i = 0; i <= pieces; ++i) {
        AcGePoint3d q;
        c->getPointAtParam(s + (e - s) * i / pieces, q);
        pts.append(q);
      }
      // Copies the first point over the last, so rounding in the angle cannot leave the ring
      // slightly open.
      if (AcDbCircle::cast(ent)) pts[pieces] = pts[0];
      return true;
    }
    Poly poly;
    if (!ReadPoly(ent, poly) || poly.pts.empty()) return false;
    size_t n = poly.pts.size();
    for (size_t i = 0; i < n; ++i) {
      pts.append(poly.pts[i]);
      bool last = i + 1 == n;
      // The last vertex of an open polyline starts no segment, so its bulge is ignored. A closed
      // one goes on to the segment back to vertex 0, without adding vertex 0 again.
      if (last && !poly.closed) break;
      const AcGePoint3d& next = poly.pts[last ? 0 : i + 1];
      if (poly.bulges[i] != 0) ArcPoints(poly.pts[i], next, poly.bulges[i], pieces, pts);
    }
    return true;
  });
  if (ok && !keepZ)
    for (int i = 0; i < pts.length(); ++i) pts[i].z = 0;
  return ok && pts.length() > 0;
}

}  // namespace

bool DivideEnt(const AcDbObjectId& id, AcGePoint3dArray& pts, int pieces) {
  return Divide(id, pts, pieces, false);
}

bool DivideEntZ(const AcDbObjectId& id, AcGePoint3dArray& pts, int pieces) {
  return Divide(id, pts, pieces, true);
}

// Gives count + 1 points at equal distances along the curve, both ends included. Use pts only on
// success: a failure midway leaves the points found so far.
bool DividePlineAll(const AcDbObjectId& id, AcGePoint3dArray& pts, int count) {
  pts.setLogicalLength(0);
  if (count < 1) return false;
  return WithEntity<AcDbCurve>(id, [&](AcDbCurve* c) {
    double endParam = 0, len = 0;
    if (c->getEndParam(endParam) != Acad::eOk || c->getDistAtParam(endParam, len) != Acad::eOk ||
        !(len > 0))
      return false;
    for (int i = 0; i <= count; ++i) {
      AcGePoint3d q;
      // The end is asked for directly, as a rounded distance could fall just past the curve's
      // length.
      if (i == count)
        c->getEndPoint(q);
      else if (c->getPointAtDist(len * i / count, q) != Acad::eOk)
        return false;
      pts.append(q);
    }
    if (c->isClosed()) pts[count] = pts[0];
    return true;
  });
}

bool MeasurePline(const AcDbObjectId& id, AcGePoint3dArray& pts, double spacing) {
  pts.setLogicalLength(0);
  if (!(spacing > 0)) return false;
  return WithEntity<AcDbCurve>(id, [&](AcDbCurve* c) {
    double endParam = 0, len = 0;
    if (c->getEndParam(endParam) != Acad::eOk || c->getDistAtParam(endParam, len) != Acad::eOk)
      return false;
    // A step landing within this tolerance of the end is dropped, because the end point is
    // appended separately and would otherwise appear twice. Length 30 with spacing 10 gives 0, 10,
    // 20 and the end.
    const double tol = 1e-9 * std::max(1.0, len);
    for (int i = 0;; ++i) {
      // Multiplying rather than adding up keeps rounding errors from growing with the number of
      // steps.
      double d = spacing * i;
      if (d > len - tol) break;
      AcGePoint3d q;
      if (c->getPointAtDist(d, q) != Acad::eOk) return false;
      pts.append(q);
    }
    AcGePoint3d end;
    c->getEndPoint(end);
    if (c->isClosed()) {
      AcGePoint3d start;
      c->getStartPoint(start);
      end = start;
    }
    pts.append(end);
    return true;
  });
}

// Vertices only: bulges are dropped and a closed polyline does not repeat its first point, unlike
// in GetEntPtb.
bool GetPlPtb(const AcDbObjectId& id, AcGePoint3dArray& pts) {
  pts.setLogicalLength(0);
  return WithEntity<AcDbEntity>(id, [&](AcDbEntity* ent) {
    Poly poly;
    if (!ReadPoly(ent, poly)) return false;
    for (const AcGePoint3d& p : poly.pts) pts.append(p);
    return !poly.pts.empty();
  });
}

// 0 also covers an id that cannot be opened or is not a curve.
int IsPlineClosed(const AcDbObjectId& id) {
  return WithEntity<AcDbCurve>(id, [](AcDbCurve* c) { return c->isClosed(); }) ? 1 : 0;
}

bool GetClosestPoint(const AcDbObjectId& id, const AcGePoint3d& pt, AcGePoint3d& closest) {
  return WithEntity<AcDbCurve>(
      id, [&](AcDbCurve* c) { return c->getClosestPointTo(pt, closest) == Acad::eOk; });
}

bool GetEntDirectionAtPoint(const AcDbObjectId& id, const AcGePoint3d& pt, AcGePoint3d& closest,
                            double& angle) {
  return WithEntity<AcDbCurve>(id, [&](AcDbCurve* c) {
    AcGeVector3d d;
    // A direction with no plan component, as on a vertical line, has no angle and fails.
    if (c->getClosestPointTo(pt, closest) != Acad::eOk ||
        c->getFirstDeriv(closest, d) != Acad::eOk || (d.x == 0 && d.y == 0))
      return false;
    angle = std::atan2(d.y, d.x);
    // Shifts atan2's negative half so the angle lies from 0 up to 2 pi: a direction of (0,-1)
    // gives 3 pi / 2.
    if (angle < 0) angle += kTwoPi;
    return true;
  });
}

bool GetGeomExtents(const AcDbObjectId& id, AcGePoint3d& minPt, AcGePoint3d& maxPt) {
  return WithEntity<AcDbEntity>(id, [&](AcDbEntity* ent) {
    AcDbExtents ext;
    if (ent->getGeomExtents(ext) != Acad::eOk) return false;
    minPt = ext.minPoint();
    maxPt = ext.maxPoint();
    return true;
  });
}

// Measures the extents box along X, so for rotated text this is not the length along the baseline.
double GetTextWid(const AcDbObjectId& id) {
  AcGePoint3d a, b;
  if (!GetGeomExtents(id, a, b)) return 0.0;
  return b.x - a.x;
}

bool IsPtInArea(const AcGePoint3d& pt, const AcDbObjectId& id, bool onBoundaryInside) {
  AcGePoint3dArray ring;
  // Arcs become 16 chords, so a point between a chord and its arc is judged by the chord. An open
  // polyline is tested as if its ends were joined.
  if (!DivideEnt(id, ring, 16) || ring.length() < 3) return false;
  return kdPtInArea(pt, ring, onBoundaryInside);
}

bool derod::GetEntPtb(const AcDbObjectId& id, AcGePoint3dArray& pts) {
  pts.setLogicalLength(0);
  // Arcs and circles are only flagged inside the callback; the division follows once the entity is
  // closed, as DivideEntZ opens it again.
  bool curved = false;
  bool ok = WithEntity<AcDbEntity>(id, [&](AcDbEntity* ent) {
    if (AcDbLine* l = AcDbLine::cast(ent)) {
      pts.append(l->startPoint());
      pts.append(l->endPoint());
      return true;
    }
    if (AcDbArc::cast(ent) || AcDbCircle::cast(ent)) {
      curved = true;
      return true;
    }
    Poly poly;
    if (ReadPoly(ent, poly)) {
      for (const AcGePoint3d& p : poly.pts) pts.append(p);
      if (poly.closed && !poly.pts.empty()) pts.append(poly.pts.front());
      return !poly.pts.empty();
    }
    if (AcDbFace* f = AcDbFace::cast(ent)) {
      for (Adesk::UInt16 i = 0; i < 4; ++i) {
        AcGePoint3d p;
        if (f->getVertexAt(i, p) == Acad::eOk) pts.append(p);
      }
      return pts.length() > 0;
    }
    if (AcDbText* t = AcDbText::cast(ent)) {
      pts.append(t->position());
      return true;
    }
    if (AcDbRegion::cast(ent)) {
      // A region's boundary: the ends of the curves it explodes into.
      AcDbVoidPtrArray pieces;
      if (ent->explode(pieces) != Acad::eOk) return false;
      for (int i = 0; i < pieces.length(); ++i) {
        AcDbCurve* c = AcDbCurve::cast(static_cast<AcDbEntity*>(pieces[i]));
        AcGePoint3d s, e;
        if (c && c->getStartPoint(s) == Acad::eOk && c->getEndPoint(e) == Acad::eOk) {
          // A start equal to the previous end is skipped, so three connected edges give four
          // points, the last closing the ring.
          if (pts.isEmpty() || !pts.last().isEqualTo(s)) pts.append(s);
          pts.append(e);
        }
        // Exploded pieces belong to the caller and are deleted whether or not they gave points.
        delete static_cast<AcDbEntity*>(pieces[i]);
      }
      return pts.length() > 0;
    }
    if (AcDbPoint* p = AcDbPoint::cast(ent)) {
      pts.append(p->position());
      return true;
    }
    return false;
  });
  if (ok && curved) return DivideEntZ(id, pts, 8);
  return ok;
}
