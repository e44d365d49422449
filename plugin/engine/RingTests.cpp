/*
 * Turns the loops of a region into closed point rings, loose segments or lines, and answers planar
 * questions about such rings. A ring repeats its first point at the end; area and crossing loops
 * walk the pairs i, i + 1 and would miss the last side of an open ring. ForEachLoop feeds both the
 * ring and the segment extraction, and the boundary functions build on the rings. Nesting needs
 * the rings sorted by area first. The ring tests look at x and y alone.
 */
#include "RingTests.h"

#include <cmath>

#include "SegmentRoutines.h"
#include "acedads.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {
// The loops of a region, each as its edges' (first vertex, second vertex).
template <class Fn>
bool ForEachLoop(const AcDbEntity* entity, Fn fn) {
  const AcDbRegion* region = AcDbRegion::cast(entity);
  if (region == nullptr) return false;
  const geregion::Region& r = region->region();
  // The outer loop of a face comes before its holes, and an edge is reduced to its two ends in
  // world coordinates.
  for (const geregion::Face& face : r.faces()) {
    std::vector<const geregion::Loop*> loops;
    loops.push_back(&face.outer);
    for (const geregion::Loop& hole : face.holes) loops.push_back(&hole);
    for (const geregion::Loop* loop : loops) {
      std::vector<std::pair<AcGePoint3d, AcGePoint3d>> edges;
      for (const geregion::Edge& e : loop->edges)
        edges.emplace_back(r.toWorld(e.start), r.toWorld(e.end));
      fn(edges);
    }
  }
  return true;
}

bool Same(const AcGePoint3d& a, const AcGePoint3d& b) { return a.isEqualTo(b); }
bool Same(const AcGePoint3d& a, const AcGePoint3d& b, double tol) {
  AcGeTol t;
  t.setEqualPoint(tol);
  return a.isEqualTo(b, t);
}
}  // namespace

// Chains the edges of each loop into a closed ring, whichever way each edge runs. F and S are the
// ends of the first edge, C the open end of the chain. Null, or an entity that is no region, gives
// 0 and an empty list.
int GetBrepLoopRings(const AcDbEntity* entity, CRingList& out) {
  for (int i = 0; i < out.length(); ++i) out[i].removeAll();
  out.removeAll();
  if (entity == nullptr) return 0;
  ForEachLoop(entity, [&out](const std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& edges) {
    AcGePoint3dArray ring;
    AcGePoint3d F, S, C;
    int taken = 0;
    for (const auto& e : edges) {
      const AcGePoint3d& P = e.first;
      const AcGePoint3d& Q = e.second;
      if (taken == 0) {
        ring.append(P);
        F = P;
        S = Q;
        C = P;
        taken = 1;
      } else if (taken == 1) {
        // The first edge has no direction until the second shows which end they share; that end
        // goes in the middle. With edges (1,0)-(0,0) and (1,0)-(1,1), P equals F and the ring
        // starts (0,0), (1,0), (1,1).
        ring.removeAll();
        if (Same(P, F)) {
          ring.append(S), ring.append(F), ring.append(Q), C = Q;
        } else if (Same(Q, F)) {
          ring.append(S), ring.append(F), ring.append(P), C = P;
        } else if (Same(P, S)) {
          ring.append(F), ring.append(S), ring.append(Q), C = Q;
        } else if (Same(Q, S)) {
          ring.append(F), ring.append(S), ring.append(P), C = P;
        } else {
          ring.append(F);  // skipped edge: keep the first edge's start
          continue;
        }
        taken = 2;
      } else {
        // From here an edge joins only where one of its ends meets C; its other end becomes the
        // new C.
        if (Same(P, C)) {
          ring.append(Q), C = Q;
        } else if (Same(Q, C)) {
          ring.append(P), C = P;
        }
      }
    }
    // Closes the ring unless the last edge already came back to the start; fewer than three points
    // make no ring.
    if (ring.length() > 0 && !Same(ring.last(), ring.first())) ring.append(ring.first());
    if (ring.length() > 2) out.append(ring);
  });
  return out.length();
}

int GetBrepEdgeSegments(const AcDbEntity* entity, CSegmentList& out) {
  out.removeAll();
  if (entity == nullptr) return 0;
  ForEachLoop(entity, [&out](const std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& edges) {
    for (const auto& e : edges) out.append(AcGeLineSeg3d(e.first, e.second));
  });
  return out.length();
}

// A wrong type leaves out as it was; a failed open leaves it empty. The rings follow each other
// without a separator, each ending where its first point recurs.
bool GetRegionBoundary(AcDbObjectId region, AcGePoint3dArray& out) {
  CString type;
  if (!GetEntData(region, 0, type) || type.CompareNoCase("REGION") != 0) return false;
  out.removeAll();
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, region, AcDb::kForRead) != Acad::eOk) {
    TellFailure("\nopen entity failed");
    return false;
  }
  CRingList rings;
  GetBrepLoopRings(ent, rings);
  for (int i = 0; i < rings.length(); ++i) out.append(rings[i]);
  ent->close();
  return out.length() > 0;
}

namespace {
bool SameEnds(const AcDbLine* line, const AcGePoint3d& a, const AcGePoint3d& b, double tol) {
  AcGePoint3d s = line->startPoint(), e = line->endPoint();
  return (Same(s, a, tol) && Same(e, b, tol)) || (Same(s, b, tol) && Same(e, a, tol));
}
}  // namespace

// Toggles each edge of the further regions against the lines gathered so far: a match deletes the
// line, otherwise a new one is added, so a side shared by two regions vanishes. Only a line with
// the same two ends matches, not a partial overlap. A single region hands its lines to out
// whatever the mode and returns null.
AcDbRegion* GetRegionBoundaryLines(CRegionPtrList& regions, int mode, CLineList& out, double tol) {
  if (regions.isEmpty()) return nullptr;
  CLineList list;
  CRingList rings;
  GetBrepLoopRings(regions[0], rings);
  for (int r = 0; r < rings.length(); ++r)
    for (int i = 0; i + 1 < rings[r].length(); ++i)
      list.append(new AcDbLine(rings[r][i], rings[r][i + 1]));
  if (regions.length() == 1) {
    out.append(list);
    return nullptr;
  }
  for (int g = 1; g < regions.length(); ++g) {
    GetBrepLoopRings(regions[g], rings);
    for (int r = 0; r < rings.length(); ++r) {
      for (int i = 0; i + 1 < rings[r].length(); ++i) {
        const AcGePoint3d& a = rings[r][i];
        const AcGePoint3d& b = rings[r][i + 1];
        bool found = false;
        for (int k = 0; k < list.length(); ++k) {
          if (list[k] != nullptr && SameEnds(list[k], a, b, tol)) {
            delete list[k];
            // The slot stays as null, so after mode 1 a reader of out must skip nulls.
            list[k] = nullptr;
            found = true;
            break;
          }
        }
        if (!found) list.append(new AcDbLine(a, b));
      }
    }
  }
  if (mode == 1) {
    out = list;
  } else {
    // Mode 2 draws the outline; any other mode keeps nothing.
    for (int k = 0; k < list.length(); ++k) {
      if (list[k] == nullptr) continue;
      AcDbObjectId id;
      if (mode == 2) list[k]->setDatabaseDefaults();
      // A line that did not get into the drawing still belongs to this function.
      if (mode != 2 || AddToDb(list[k], id) != Acad::eOk) delete list[k];
    }
  }
  return regions[0];
}

// Only lines b held on entry are compared, so copies added from a never cancel each other. The
// lines of a are left alone.
int CancelSharedLines(const CLineList& a, CLineList& b, double tol) {
  const int existing = b.length();
  for (int i = 0; i < a.length(); ++i) {
    if (a[i] == nullptr) continue;
    AcGePoint3d s = a[i]->startPoint(), e = a[i]->endPoint();
    bool found = false;
    for (int k = 0; k < existing; ++k) {
      if (b[k] != nullptr && SameEnds(b[k], s, e, tol)) {
        delete b[k];
        b[k] = nullptr;
        found = true;
        break;
      }
    }
    if (!found) b.append(new AcDbLine(s, e));
  }
  return 0;
}

double GetPolygonArea(const AcGePoint3dArray& ring) {
  const int n = ring.length();
  if (n < 3) return 0.0;
  double sum = 0.0;
  for (int i = 0; i + 1 < n; ++i) sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  return 0.5 * sum;
}

// Bubble sort in both directions, smallest absolute area first, so winding does not matter. last
// marks the final swap of a pass; without a swap lo and hi meet and the loop ends.
int SortRingsByArea(CRingList& rings) {
  int lo = 0, hi = rings.length() - 1;
  auto area = [&rings](int i) { return std::fabs(GetPolygonArea(rings[i])); };
  while (lo < hi) {
    int last = lo;
    for (int i = lo; i < hi; ++i)
      if (area(i) > area(i + 1)) {
        rings.swap(i, i + 1);
        last = i;
      }
    hi = last;
    last = hi;
    for (int i = hi; i > lo; --i)
      if (area(i - 1) > area(i)) {
        rings.swap(i - 1, i);
        last = i;
      }
    lo = last;
  }
  return 0;
}

// Expects the order of SortRingsByArea, as containers are looked for only further on in the list.
// A ring inside two larger ones flips 0, 1, 0.
int MarkNestedRings(const CRingList& rings, AcArray<int>& flags) {
  flags.removeAll();
  for (int i = 0; i < rings.length(); ++i) flags.append(0);
  for (int i = 0; i + 1 < rings.length(); ++i) {
    AcGePoint3d p(0, 0, 0);
    GetPolygonInteriorPoint(p, rings[i]);
    for (int j = i + 1; j < rings.length(); ++j)
      if (IsPointInPolygonByRay(p, rings[j])) flags[i] = 1 - flags[i];
  }
  return 0;
}

// An empty list returns 0 and leaves min and max untouched; z is never written.
int GetPointListBounds(AcGePoint3d& min, AcGePoint3d& max, const AcGePoint3dArray& points) {
  if (points.isEmpty()) return 0;
  double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (int i = 1; i < points.length(); ++i) {
    x0 = std::min(x0, points[i].x), x1 = std::max(x1, points[i].x);
    y0 = std::min(y0, points[i].y), y1 = std::max(y1, points[i].y);
  }
  min.x = x0, min.y = y0, max.x = x1, max.y = y1;
  return points.length();
}

bool IsPointInPolygonByRay(AcGePoint3d point, const AcGePoint3dArray& polygon) {
  const int n = polygon.length();
  if (n < 3) return false;
  AcGePoint3d lo, hi;
  GetPointListBounds(lo, hi, polygon);
  if (point.x > hi.x || point.x < lo.x || point.y > hi.y || point.y < lo.y) return false;
  // Crossings of the ray to the right, worked out in plain arithmetic (a
  // segment intersection with the host's tolerance misses crossings at
  // millimetre coordinates). An edge counts when one end lies above the ray
  // and the other not, so a vertex on the ray counts once with the edge that
  // leaves it upwards and an edge along the ray not at all.
  int count = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const AcGePoint3d& a = polygon[i];
    const AcGePoint3d& b = polygon[i + 1];
    if ((a.y > point.y) == (b.y > point.y)) continue;
    const double x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
    // A crossing at the point itself counts: for a square from 0 to 2, (2, 1) has one crossing and
    // is inside, (0, 1) has two and is outside.
    if (x >= point.x) ++count;
  }
  return count % 2 == 1;
}

int GetPolygonInteriorPoint(AcGePoint3d& out, const AcGePoint3dArray& polygon) {
  const int n = polygon.length();
  if (n < 3) return 0;
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
  GetPointListBounds(lo, hi, polygon);
  double my = (lo.y + hi.y) / 2;
  // s lies left of every hit on the same line, so distance from it orders the hits from left to
  // right.
  AcGePoint3d s(lo.x - 1, my, 0);
  // Crossings of the middle line, each edge taken half-open (an end on the
  // line counts with the edge that leaves it upwards), so that a vertex or a
  // level edge on the line is neither missed nor counted twice.
  AcGePoint3dArray hits;
  for (int i = 0; i + 1 < n; ++i) {
    const AcGePoint3d& a = polygon[i];
    const AcGePoint3d& b = polygon[i + 1];
    if ((a.y > my) == (b.y > my)) continue;
    double t = (my - a.y) / (b.y - a.y);
    hits.append(AcGePoint3d(a.x + t * (b.x - a.x), my, 0));
  }
  // A closed ring crosses the line an even number of times, so hits 0 and 1, 2 and 3 and so on
  // bound the inside stretches.
  SortPointsByDistance(s, hits);
  // The first stretch inside the polygon that has a length.
  for (int i = 0; i + 1 < hits.length(); i += 2) {
    if (hits[i + 1].x - hits[i].x > 1e-9) {
      out = GetMidPt(hits[i], hits[i + 1]);
      return n;
    }
  }
  return 0;
}
