/*
 * Sorts points by distance, joins and compares segments, finds a representative point for a point
 * list or drawing entity, and filters segments against an area or another segment list. The
 * routines keep no shared state: results go into arguments passed by the caller, and the
 * collecting functions empty their output list before they read their inputs. GetEntityAnchorPoint
 * hands polylines on to GetPointListAnchor, CSegmentItem::SortPoints uses SortPointsByDistance,
 * and CollectSegmentsInArea uses SegmentOverlapsRing to drop pieces that run along the border.
 */
#include "SegmentRoutines.h"

#include <cstring>
#include <vector>

#include "GeomHelpers.h"
#include "dbents.h"
#include "dbpl.h"
#include "razod60.h"

namespace {
// Sets only the point tolerance; the vector tolerance keeps the library default.
AcGeTol PointTol(double tol) {
  AcGeTol t;
  t.setEqualPoint(tol);
  return t;
}
}  // namespace

template <>
struct CHeapKey<CSweepEdge> {
  static bool Less(const CSweepEdge& a, const CSweepEdge& b) { return a < b; }
};

// Heap sort, nearest point first, measured in 3D. The order of points at equal distance is not
// fixed.
void SortPointsByDistance(AcGePoint3d ref, AcGePoint3dArray& points) {
  const int n = points.length();
  if (n <= 1) return;
  std::vector<CSweepEdge> items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) items.emplace_back(points[i], points[i].distanceTo(ref));
  CHeap<CSweepEdge> heap(items.data(), n, true);
  heap.Build();
  // The heap works inside items. Pop returns the farthest point still in it and frees slot i for
  // that point, so the array fills from the back. The nearest point is left in slot 0, which is
  // why the loop stops at 1.
  for (int i = n - 1; i >= 1; --i) items[i] = heap.Pop();
  for (int i = 0; i < n; ++i) points[i] = items[i].first;
}

CSegmentItem::CSegmentItem()
    : m_start(0, 0, 0), m_end(0, 0, 0), m_points(0, 8), m_nKind(1), m_nIndex(-1) {}

CSegmentItem::CSegmentItem(const CSegmentItem& other) : CSegmentItem() { *this = other; }

CSegmentItem& CSegmentItem::operator=(const CSegmentItem& other) {
  // Without this check, self-assignment would empty m_points before copying from it.
  if (this == &other) return *this;
  m_start = other.m_start;
  m_end = other.m_end;
  m_nKind = other.m_nKind;
  m_nIndex = other.m_nIndex;
  m_points.removeAll();
  m_points.append(other.m_points);
  return *this;
}

CSegmentItem::~CSegmentItem() {
  m_nIndex = -1;
  m_points.removeAll();
}

// Replaces the whole point list with the two ends, so points collected earlier are lost. Kind and
// index stay as they were.
void CSegmentItem::SetSegment(AcGePoint3d a, AcGePoint3d b) {
  m_start = a;
  m_end = b;
  m_points.removeAll();
  m_points.append(a);
  m_points.append(b);
}

// Becomes the longest segment between any two of the four end points. The item's own segment is
// tried first and only a strictly longer pair replaces it, so it wins ties. The ends are copied
// into pts first because SetSegment overwrites them.
void CSegmentItem::SpanWith(const CSegmentItem& other) {
  const AcGePoint3d pts[4] = {m_start, m_end, other.m_start, other.m_end};
  static const int pairs[6][2] = {{0, 1}, {2, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
  int best = 0;
  double bestLen = -1.0;
  for (int k = 0; k < 6; ++k) {
    double len = pts[pairs[k][0]].distanceTo(pts[pairs[k][1]]);
    if (len > bestLen) bestLen = len, best = k;
  }
  SetSegment(pts[pairs[best][0]], pts[pairs[best][1]]);
}

void CSegmentItem::SortPoints() { SortPointsByDistance(m_start, m_points); }

// Returns the number of points given, and leaves out untouched when that is 0. With more than four
// points only the first four count.
int GetPointListAnchor(AcGePoint3d& out, const AcGePoint3dArray& points) {
  const int n = points.length();
  if (n == 0) return 0;
  if (n == 1) {
    out = points[0];
  } else if (n == 2) {
    out = GetMidPt(points[0], points[1]);
  } else if (n == 3) {
    AcGePoint3d x;
    // Two medians of the triangle are crossed, which gives its centroid. For (0,0), (6,0), (0,6)
    // the lines (0,6)-(3,0) and (0,0)-(3,3) meet at (2,2).
    if (IntersectLines(points[2], GetMidPt(points[0], points[1]), points[0],
                       GetMidPt(points[2], points[1]), &x, true))
      out = x;
    else
      out = GetMidPt(points[0], points[1]);
  } else {
    AcGePoint3d x;
    // The diagonals 0-2 and 1-3 are crossed; if they do not meet, the middle of the first one is
    // used.
    if (IntersectLines(points[0], points[2], points[1], points[3], &x, true))
      out = x;
    else
      out = GetMidPt(points[0], points[2]);
  }
  return n;
}

bool GetEntityAnchorPoint(AcGePoint3d& out, AcDbObjectId id) {
  CString type;
  if (!GetEntData(id, 0, type)) return false;
  if (type.CompareNoCase("INSERT") == 0 || type.CompareNoCase("CIRCLE") == 0 ||
      type.CompareNoCase("POINT") == 0)
    return GetEntData(id, 10, out);
  if (type.CompareNoCase("LINE") == 0) {
    AcGePoint3d a, b;
    if (!GetEntData(id, 10, a) || !GetEntData(id, 11, b)) return false;
    out = GetMidPt(a, b);
    return true;
  }
  if (type.CompareNoCase("ARC") == 0) {
    AcGePoint3dArray pts;
    // An arc is represented by the centre of the box around its division points, at z 0, not by
    // the centre of its circle.
    DivideEnt(id, pts, 8);
    if (pts.isEmpty()) return false;
    AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
    GetPointListBounds(lo, hi, pts);
    out.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
    return true;
  }
  if (type.CompareNoCase("LWPOLYLINE") == 0 || type.CompareNoCase("POLYLINE") == 0) {
    AcGePoint3dArray pts;
    GetPlPtb(id, pts);
    return GetPointListAnchor(out, pts) > 0;
  }
  return false;
}

// Vertices outside the area are skipped and the remaining ones are joined directly, in their
// order. outId is written only on success.
int DrawWidePolylineInArea(const AcGePoint3dArray& points, AcDbObjectId* outId,
                           const AcGePoint3dArray& area, double width) {
  if (points.isEmpty()) return 0;
  AcDbPolyline* pline = new AcDbPolyline;
  pline->setDatabaseDefaults();
  int n = 0;
  for (int i = 0; i < points.length(); ++i)
    if (kdPtInArea(points[i], area, true))
      pline->addVertexAt(n++, AcGePoint2d(points[i].x, points[i].y), 0.0, width, width);
  pline->setConstantWidth(width);
  // A polyline needs two vertices; fewer add nothing.
  if (n < 2) {
    delete pline;
    return 0;
  }
  AcDbObjectId id;
  if (AddToDb(pline, id) != Acad::eOk) {
    // The database takes ownership only when the add succeeds; until then the polyline must be
    // deleted here.
    delete pline;
    return 0;
  }
  if (outId != nullptr) *outId = id;
  return 1;
}

// Only a shared collinear stretch counts, not a crossing at an angle. The ring must repeat its
// first point, or its closing edge is not tested.
int SegmentOverlapsRing(AcGePoint3d a, AcGePoint3d b, const AcGePoint3dArray& ring) {
  AcGeLineSeg3d seg(a, b);
  for (int i = 0; i + 1 < ring.length(); ++i) {
    AcGeLinearEnt3d* overlap = nullptr;
    if (seg.overlap(AcGeLineSeg3d(ring[i], ring[i + 1]), overlap)) {
      // The library allocates the overlap result and leaves it to the caller to delete.
      delete overlap;
      return 1;
    }
  }
  return 0;
}

int CollectSegmentsInArea(const AcGePoint3dArray& points, const AcGePoint3dArray& area,
                          CRingList& out) {
  out.removeAll();
  for (int i = 0; i + 1 < points.length(); ++i) {
    if (kdPtInArea(points[i], area, true) && kdPtInArea(points[i + 1], area, true) &&
        SegmentOverlapsRing(points[i], points[i + 1], area) == 0) {
      AcGePoint3dArray ring;
      ring.append(points[i]);
      ring.append(points[i + 1]);
      out.append(ring);
    }
  }
  return out.length();
}

// A segment is covered only when a single segment of b holds both its ends within 0.01; two
// segments of b that meet in the middle do not add up. out must be a different list from a and b,
// since it is emptied first.
bool CollectUncoveredSegments(const CSegmentList& a, const CSegmentList& b, CSegmentList& out) {
  out.removeAll();
  AcGeTol tol = PointTol(0.01);
  for (int i = 0; i < a.length(); ++i) {
    bool covered = false;
    for (int j = 0; j < b.length() && !covered; ++j)
      covered = b[j].isOn(a[i].startPoint(), tol) && b[j].isOn(a[i].endPoint(), tol);
    if (!covered) out.append(a[i]);
  }
  return true;
}

// Both ends must lie on the same polyline segment, so a stretch that turns a vertex gives false.
bool IsSegmentOnPolyline(AcGePoint3d a, AcGePoint3d b, const AcGePoint3dArray& points) {
  AcGeTol tol = PointTol(0.001);
  for (int i = 0; i + 1 < points.length(); ++i) {
    AcGeLineSeg3d seg(points[i], points[i + 1]);
    if (seg.isOn(a, tol) && seg.isOn(b, tol)) return true;
  }
  return false;
}

void SetIdentityMatrix(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = m[5] = m[10] = m[15] = 1.0;
}
