/*
 * Prepares a polyline as a building outline in a fixed order. Repeated vertices go first, then
 * crossings are sought among the sides as drawn plus a straight chord between first and last
 * vertex. Only then is the polyline closed and the ring tested for sides running along each other
 * and for vertices resting on other sides. Refusals after closing set the closed flag back,
 * whereas removed vertices stay removed.
 */
#include "OutlineCheck.h"

#include <cmath>
#include <vector>

#include "GeomHelpers.h"
#include "UnitsAndPaths.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

const double kDelta = 0.001;  // distance tests, drawing units
const double kPointTol = 1e-6;

AcGeTol PointTol(double v) {
  AcGeTol t;
  t.setEqualPoint(v);
  return t;
}

enum SideKind { kNone, kStraight, kArcSide };

// line is set only for kStraight and arc only for kArcSide; with kNone, for instance a side of
// zero length, neither may be used.
struct Side {
  SideKind kind = kNone;
  AcGePoint2d s, e;
  AcGeLineSeg2d line;
  AcGeCircArc2d arc;
};

Side SideAt(const AcDbPolyline* pl, unsigned i) {
  Side side;
  unsigned n = pl->numVerts();
  pl->getPointAt(i, side.s);
  pl->getPointAt((i + 1) % n, side.e);
  AcDbPolyline::SegType t = pl->segType(i);
  if (t == AcDbPolyline::kLine) {
    side.kind = kStraight;
    side.line.set(side.s, side.e);
  } else if (t == AcDbPolyline::kArc) {
    double bulge = 0;
    pl->getBulgeAt(i, bulge);
    side.kind = kArcSide;
    side.arc.set(side.s, side.e, bulge, true);
  }
  return side;
}

// Intersection points of two sides (up to two).
int Intersect(const Side& a, const Side& b, AcGePoint2d pts[2], const AcGeTol& tol) {
  int n = 0;
  if (a.kind == kStraight && b.kind == kStraight) {
    if (a.line.intersectWith(b.line, pts[0], tol)) n = 1;
  } else if (a.kind == kArcSide && b.kind == kStraight) {
    if (!a.arc.intersectWith(b.line, n, pts[0], pts[1], tol)) n = 0;
  } else if (a.kind == kStraight && b.kind == kArcSide) {
    if (!b.arc.intersectWith(a.line, n, pts[0], pts[1], tol)) n = 0;
  } else if (a.kind == kArcSide && b.kind == kArcSide) {
    if (!a.arc.intersectWith(b.arc, n, pts[0], pts[1], tol)) n = 0;
  }
  return n;
}

// Points within kDelta of an end do not count, so neighbours meeting at their common vertex pass.
// A vertex touching the middle of another side passes here too and is left to the vertex test in
// MergeOutlineSegments.
bool IsCrossing(const AcGePoint2d& p, const Side& a, const Side& b) {
  return p.distanceTo(a.s) > kDelta && p.distanceTo(a.e) > kDelta && p.distanceTo(b.s) > kDelta &&
         p.distanceTo(b.e) > kDelta;
}

bool AnyCrossing(const Side& a, const Side& b, const AcGeTol& tol) {
  AcGePoint2d pts[2];
  int n = Intersect(a, b, pts, tol);
  for (int j = 0; j < n && j < 2; ++j)
    if (IsCrossing(pts[j], a, b)) return true;
  return false;
}

AcGeLineSeg3d Seg3d(const Side& s) {
  return AcGeLineSeg3d(AcGePoint3d(s.s.x, s.s.y, 0), AcGePoint3d(s.e.x, s.e.y, 0));
}

}  // namespace

bool SegmentsOverlap(AcGeLineSeg3d a, AcGeLineSeg3d b, double tol) {
  AcGePoint3d a0 = a.startPoint(), a1 = a.endPoint(), b0 = b.startPoint(), b1 = b.endPoint();
  a0.z = a1.z = b0.z = b1.z = 0;
  a.set(a0, a1);
  b.set(b0, b1);
  AcGeLinearEnt3d* common = nullptr;
  if (a.overlap(b, common, PointTol(tol))) {
    delete common;
    return true;
  }
  // The library test reported no stretch, so both ends of a are projected on b. For a from (0,
  // 0.0005) to (10, 0) and b from (5, 0) to (15, 0), only the second foot is on b, both distances
  // are below 0.001 and (10, 0) is no end of b: true.
  const AcGePoint3d ends[2] = {a0, a1};
  double dist[2];
  bool onB[2];
  for (int i = 0; i < 2; ++i) {
    AcGePoint3d foot;
    FootOfPerpendicular(ends[i], b0, b1, &foot);
    dist[i] = ends[i].distanceTo(foot);
    onB[i] = b.isOn(foot);
  }
  bool near = dist[0] < tol && dist[1] < tol;
  if (onB[0] && onB[1]) return near;
  if (!onB[0] && !onB[1]) return false;
  // With one foot on b, an end that equals an end of b is mere end-to-end contact.
  const AcGePoint3d& end = onB[0] ? ends[0] : ends[1];
  return near && !end.isEqualTo(b0) && !end.isEqualTo(b1);
}

int MergeOutlineSegments(const AcDbObjectId& outline) {
  CString type;
  if (!GetEntData(outline, 0, type) || type != "LWPOLYLINE") return 0;
  AcDbPolyline* pl = nullptr;
  if (acdbOpenObject(pl, outline, AcDb::kForWrite) != Acad::eOk || pl == nullptr) return -1;

  const AcGeTol repeatTol = PointTol(kPointTol);
  bool found = true;
  while (found && pl->numVerts() > 1) {
    found = false;
    for (unsigned k = 0; k + 1 < pl->numVerts(); ++k) {
      AcGePoint2d p, q;
      pl->getPointAt(k, p);
      pl->getPointAt(k + 1, q);
      if (p.isEqualTo(q, repeatTol)) {
        // Dropping the earlier of the two keeps the later vertex with the bulge of the side that
        // follows. Indices shift, so the scan starts again.
        pl->removeVertexAt(k);
        found = true;
        break;
      }
    }
  }
  const unsigned n = pl->numVerts();
  if (n <= 1) {
    pl->close();
    return -2;
  }
  if (n == 2) {
    pl->close();
    return 0;
  }

  const double eps = 0.001 * GetUnitScale();
  AcGePoint2d first, last;
  pl->getPointAt(0, first);
  pl->getPointAt(n - 1, last);

  if (n >= 4) {
    std::vector<Side> sides;
    for (unsigned i = 0; i + 1 < n; ++i) sides.push_back(SideAt(pl, i));
    Side chord;
    chord.s = first;
    chord.e = last;
    const bool useChord = first.distanceTo(last) > kDelta;
    if (useChord) {
      chord.kind = kStraight;
      chord.line.set(first, last);
    }
    for (size_t i = 0; i < sides.size(); ++i) {
      bool crossing = false;
      if (useChord && sides[i].kind != kNone)
        crossing = AnyCrossing(sides[i], chord,
                               sides[i].kind == kStraight ? PointTol(eps) : AcGeContext::gTol);
      for (size_t k = 0; k < sides.size() && !crossing; ++k)
        if (k != i && sides[i].kind != kNone && sides[k].kind != kNone)
          crossing = AnyCrossing(sides[i], sides[k], AcGeContext::gTol);
      if (crossing) {
        pl->close();
        return 1;
      }
    }
  }

  const bool wasOpen = !pl->isClosed();
  if (wasOpen) {
    // A last vertex within kDelta is moved onto the first, which leaves a closing side of zero
    // length that the later tests skip as kNone.
    if (last.distanceTo(first) < kDelta) pl->setPointAt(n - 1, first);
    pl->setBulgeAt(n - 1, 0);
    pl->setClosed(true);
  }

  std::vector<Side> all;
  for (unsigned i = 0; i < n; ++i) all.push_back(SideAt(pl, i));

  std::vector<AcGeLineSeg3d> straight;
  for (const Side& s : all)
    if (s.kind == kStraight && s.s.distanceTo(s.e) > kDelta) straight.push_back(Seg3d(s));
  // Both orders of a pair are tried because SegmentsOverlap is not symmetric. This must precede
  // the vertex test: a triangle folded flat, (0, 0), (10, 0), (5, 0), would otherwise yield 1
  // instead of -1.
  for (size_t k = 0; k < straight.size(); ++k)
    for (size_t l = 0; l < straight.size(); ++l)
      if (k != l && SegmentsOverlap(straight[k], straight[l], eps)) {
        if (wasOpen) pl->setClosed(false);
        pl->close();
        return -1;
      }

  AcGePoint2d v0, vLast;
  pl->getPointAt(0, v0);
  pl->getPointAt(n - 1, vLast);
  const bool h = v0.isEqualTo(vLast);
  int lastSide = -1;
  for (int i = int(n) - 1; i >= 0; --i)
    if (all[i].kind != kNone) {
      lastSide = i;
      break;
    }
  if (lastSide > 0) {
    for (unsigned k = 0; k < n; ++k) {
      if (all[k].kind == kNone) continue;
      for (unsigned l = 0; l < n; ++l) {
        // Skips the side's own ends. When the first and last vertices coincide, side 0 also starts
        // at vertex n - 1, and the last side that has a length also ends at vertex 0.
        if (l == k || l == k + 1 || (h && k == 0 && l == n - 1) || (int(k) == lastSide && l == 0))
          continue;
        AcGePoint2d v;
        pl->getPointAt(l, v);
        bool on = all[k].kind == kStraight ? all[k].line.isOn(v)
                                           : all[k].arc.isOn(v, PointTol(kPointTol));
        if (on) {
          if (wasOpen) pl->setClosed(false);
          pl->close();
          return 1;
        }
      }
    }
  }
  pl->close();
  return 0;
}
