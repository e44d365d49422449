// Plan geometry, point lists and the stop watch.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "razod60.h"

namespace {
// Answers plan questions about points, lines and rings, converts point lists to and from resbuf
// chains, and keeps a simple timer. Most tests work in x and y only, built on the cross product in
// Cross and the clamped distance in SegDist; GetPrjPt and EraseSamePt also use z. Lengths are
// compared with the drawing library's global tolerance, apart from this fixed band. The timer
// shares its start time between TIME_0 and TIME_1, so TIME_0 has to run first.
const double kBoundary = 1e-6;  // kdPtInArea's band around the ring

// Positive when b points to the left of a, negative to the right, zero when parallel: (1,0) with
// (0,1) gives 1.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Plan distance from p to segment a-b.
double SegDist(const AcGePoint3d& p, const AcGePoint3d& a, const AcGePoint3d& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // t is the position along the segment, 0 at a and 1 at b. A segment of no length uses 0, which
  // makes this the distance to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  // Clamping makes points beyond an end measure to that end.
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Plan test: do segments a-b and c-d meet (touching included)?
bool SegsMeet(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c,
              const AcGePoint3d& d, double tol) {
  double d1 = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
  double d2 = Cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y);
  double d3 = Cross(d.x - c.x, d.y - c.y, a.x - c.x, a.y - c.y);
  double d4 = Cross(d.x - c.x, d.y - c.y, b.x - c.x, b.y - c.y);
  // Each segment has the other's ends strictly on opposite sides, a true crossing. Touching ends
  // and overlapping collinear segments give zeros here and are caught by the distances below.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return SegDist(c, a, b) <= tol || SegDist(d, a, b) <= tol || SegDist(a, c, d) <= tol ||
         SegDist(b, c, d) <= tol;
}

std::chrono::steady_clock::time_point g_start;
bool g_started = false;
}  // namespace

void Polar(const AcGePoint3d& from, double angle, double distance, AcGePoint3d& out) {
  // The angle is in radians and the height of from is kept.
  out.set(from.x + distance * std::cos(angle), from.y + distance * std::sin(angle), from.z);
}

AcGePoint3d Polar(const AcGePoint3d& from, double angle, double distance) {
  AcGePoint3d out;
  Polar(from, angle, distance, out);
  return out;
}

void Polar(const AcGePoint2d& from, double angle, double distance, AcGePoint2d& out) {
  out.set(from.x + distance * std::cos(angle), from.y + distance * std::sin(angle));
}

double GetDist2d(const AcGePoint3d& a, const AcGePoint3d& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

void GetMidPt(const AcGePoint3d& a, const AcGePoint3d& b, AcGePoint3d& out) {
  out.set((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

AcGePoint3d GetMidPt(const AcGePoint3d& a, const AcGePoint3d& b) {
  AcGePoint3d out;
  GetMidPt(a, b, out);
  return out;
}

double GetDisFromPtToLine(const AcGePoint3d& pt, const AcGePoint3d& a, const AcGePoint3d& b) {
  double len = GetDist2d(a, b);
  // Without a direction there is no line, so the distance to the point a is used.
  if (len <= 0) return GetDist2d(pt, a);
  // The cross product is the area of a parallelogram, and dividing by its base gives its height.
  // The line is endless: for (20,3) against (0,0)-(10,0) this gives 30 / 10 = 3, although the
  // segment itself is farther away.
  return std::fabs(Cross(b.x - a.x, b.y - a.y, pt.x - a.x, pt.y - a.y)) / len;
}

bool IsPtOnLine(const AcGePoint3d& pt, const AcGePoint3d& a, const AcGePoint3d& b,
                bool onSegment, double tol) {
  if (onSegment) return SegDist(pt, a, b) <= tol;
  return GetDisFromPtToLine(pt, a, b) <= tol;
}

bool GetIpt(const AcGePoint3d& a1, const AcGePoint3d& a2, const AcGePoint3d& b1,
            const AcGePoint3d& b2, AcGePoint3d& out, bool bLine) {
  double rx = a2.x - a1.x, ry = a2.y - a1.y;
  double sx = b2.x - b1.x, sy = b2.y - b1.y;
  double den = Cross(rx, ry, sx, sy);
  double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
  // den / scale is the sine of the angle between the lines, so this rejects parallel lines
  // regardless of their lengths. Lines of no length have scale 0 and fail too.
  if (scale <= 0 || std::fabs(den) <= scale * AcGeContext::gTol.equalVector()) return false;
  // t and u are the positions of the crossing along a1-a2 and b1-b2, from 0 to 1 within each
  // segment.
  double t = Cross(b1.x - a1.x, b1.y - a1.y, sx, sy) / den;
  double u = Cross(b1.x - a1.x, b1.y - a1.y, rx, ry) / den;
  if (!bLine) {
    // Ends count: allow the equal-point tolerance along each segment.
    double ta = AcGeContext::gTol.equalPoint() / std::hypot(rx, ry);
    // Dividing by the length turns a distance tolerance into one for the parameter.
    double tb = AcGeContext::gTol.equalPoint() / std::hypot(sx, sy);
    if (t < -ta || t > 1 + ta || u < -tb || u > 1 + tb) return false;
  }
  // The height comes from the first line only. For (0,0,0)-(10,0,10) crossed by (5,-5)-(5,5), t is
  // 50 / 100 = 0.5 and z is 5, whatever the heights of the second line.
  out.set(a1.x + t * rx, a1.y + t * ry, a1.z + t * (a2.z - a1.z));
  return true;
}

bool IsParallel2Line(const AcGePoint3d& a1, const AcGePoint3d& a2, const AcGePoint3d& b1,
                     const AcGePoint3d& b2, const AcGeTol& tol) {
  double la = GetDist2d(a1, a2), lb = GetDist2d(b1, b2);
  // A line of no length is parallel to nothing.
  if (la <= 0 || lb <= 0) return false;
  double c = Cross((a2.x - a1.x) / la, (a2.y - a1.y) / la, (b2.x - b1.x) / lb, (b2.y - b1.y) / lb);
  // With unit directions the cross product is the sine of the angle; its absolute value lets
  // opposite directions count as parallel.
  return std::fabs(c) <= tol.equalVector();
}

AcGePoint3d GetPrjPt(const AcGePoint3d& pt, const AcGePoint3d& a, const AcGePoint3d& b) {
  AcGeVector3d d = b - a;
  double len2 = d.x * d.x + d.y * d.y + d.z * d.z;
  if (len2 <= 0) return a;
  // Works in space, heights included, and is not clamped, so the result may lie beyond a or b.
  double t = ((pt.x - a.x) * d.x + (pt.y - a.y) * d.y + (pt.z - a.z) * d.z) / len2;
  return a + d * t;
}

bool kdPtInArea(const AcGePoint3d& pt, const AcGePoint3dArray& ring, bool flag) {
  int n = ring.length();
  // A repeated closing point is left out, so rings with and without it give the same answer.
  if (n > 1 && GetDist2d(ring[0], ring[n - 1]) <= AcGeContext::gTol.equalPoint()) --n;
  if (n < 3) return false;
  // The boundary is settled first, with flag as the answer, because the crossing count below is
  // unreliable for points right on an edge.
  for (int i = 0; i < n; ++i)
    if (SegDist(pt, ring[i], ring[(i + 1) % n]) <= kBoundary) return flag;
  bool inside = false;
  // j trails i by one, so the first edge tested is the closing one.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const AcGePoint3d& a = ring[i];
    const AcGePoint3d& b = ring[j];
    // Counts an end exactly at pt.y on one side only, so a ray through a vertex is not counted
    // twice. It also skips horizontal edges, which keeps the division below from dividing by zero.
    if ((a.y > pt.y) != (b.y > pt.y)) {
      double x = a.x + (pt.y - a.y) * (b.x - a.x) / (b.y - a.y);
      // Only crossings to the right of pt toggle the state. In a square from (0,0) to (4,4), the
      // point (1,1) meets x = 4 but not x = 0, so one toggle leaves it inside.
      if (pt.x < x) inside = !inside;
    }
  }
  return inside;
}

bool IsPtInRect(const AcGePoint3d& pt, const AcGePoint3d& corner, const AcGePoint3d& opposite) {
  const double tol = AcGeContext::gTol.equalPoint();
  // The corners may come in any order.
  return pt.x >= std::min(corner.x, opposite.x) - tol && pt.x <= std::max(corner.x, opposite.x) + tol &&
         pt.y >= std::min(corner.y, opposite.y) - tol && pt.y <= std::max(corner.y, opposite.y) + tol;
}

int EraseSamePt(AcGePoint3dArray& pts) {
  AcGePoint3dArray kept;
  for (int i = 0; i < pts.length(); ++i) {
    bool seen = false;
    // Compares heights too, so points above one another are both kept. The first of each group
    // stays in place: A, B, A, C becomes A, B, C and 1 is returned.
    for (int k = 0; k < kept.length() && !seen; ++k) seen = kept[k].isEqualTo(pts[i]);
    if (!seen) kept.append(pts[i]);
  }
  int removed = pts.length() - kept.length();
  pts = kept;
  return removed;
}

bool PolyIsClockWise(const AcGePoint3dArray& ring) {
  double area = 0;
  int n = ring.length();
  for (int i = 0; i < n; ++i) {
    const AcGePoint3d& a = ring[i];
    const AcGePoint3d& b = ring[(i + 1) % n];
    // Adds up twice the signed area. (0,0), (0,4), (4,4), (4,0) gives -32, so clockwise. A
    // repeated closing point adds nothing, and an empty ring gives false.
    area += Cross(a.x, a.y, b.x, b.y);
  }
  return area < 0;
}

bool Ptbjc(const AcGePoint3dArray& chain) {
  int n = chain.length();
  int sides = n - 1;
  // Fewer than three sides have no pair that is not adjacent. This also returns for an empty chain
  // before its points are indexed.
  if (sides < 3) return false;
  bool closed = GetDist2d(chain[0], chain[n - 1]) <= AcGeContext::gTol.equalPoint();
  const double tol = AcGeContext::gTol.equalPoint();
  for (int i = 0; i < sides; ++i) {
    // Starts two sides on, because neighbouring sides share a vertex and would always meet.
    for (int j = i + 2; j < sides; ++j) {
      // In a closed chain the first and last sides are neighbours as well.
      if (closed && i == 0 && j == sides - 1) continue;
      if (SegsMeet(chain[i], chain[i + 1], chain[j], chain[j + 1], tol)) return true;
    }
  }
  return false;
}

void KdUtils::PtbSortX(AcGePoint3dArray& pts) {
  std::stable_sort(pts.asArrayPtr(), pts.asArrayPtr() + pts.length(),
                   [](const AcGePoint3d& a, const AcGePoint3d& b) {
                     // Equal x falls back to y. Points equal in both keep their order, as height
                     // is not compared.
                     return a.x < b.x || (a.x == b.x && a.y < b.y);
                   });
}

void KdUtils::PtbSortY(AcGePoint3dArray& pts) {
  std::stable_sort(pts.asArrayPtr(), pts.asArrayPtr() + pts.length(),
                   [](const AcGePoint3d& a, const AcGePoint3d& b) {
                     return a.y < b.y || (a.y == b.y && a.x < b.x);
                   });
}

void RemoveAllPt3dArr(AcArray<AcGePoint3dArray>& arr) { arr.setLogicalLength(0); }

bool Resbuf2PtArray(const resbuf* rb, AcGePoint3dArray& pts) {
  pts.setLogicalLength(0);
  for (; rb; rb = rb->rbnext) {
    // Other entries in the list are skipped, and a 2D point gets height 0.
    if (rb->restype == RTPOINT || rb->restype == RT3DPOINT)
      pts.append(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1],
                             rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0));
  }
  return pts.length() > 0;
}

// The caller owns the returned list and releases it with acutRelRb. An empty array gives null.
resbuf* Pt3dArr2RbList(const AcGePoint3dArray& pts) {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (int i = 0; i < pts.length(); ++i) {
    resbuf* rb = acutNewRb(RT3DPOINT);
    rb->resval.rpoint[0] = pts[i].x;
    rb->resval.rpoint[1] = pts[i].y;
    rb->resval.rpoint[2] = pts[i].z;
    if (tail)
      tail->rbnext = rb;
    else
      head = rb;
    tail = rb;
  }
  return head;
}

void TIME_0() {
  // The steady clock is not affected by changes to the system time.
  g_start = std::chrono::steady_clock::now();
  g_started = true;
}

double TIME_1(bool) {
  // Gives 0 until TIME_0 has run. Reading does not stop the watch, so repeated calls return
  // growing seconds from the same start.
  if (!g_started) return 0.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}
