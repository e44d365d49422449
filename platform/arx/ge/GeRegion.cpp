// Planar regions: loops of lines and arcs, faces found from curves, and
// Booleans through Clipper. See GeRegion.h for the model and its rules.
#include "GeRegion.h"

#include <polyclipping/clipper.hpp>

#include "ClipperCall.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

namespace geregion {

namespace {
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;

// Positive when b points to the left of a; bulgeThrough negates it to measure to the right of a
// chord.
double cross(const AcGeVector2d& a, const AcGeVector2d& b) { return a.x * b.y - a.y * b.x; }
AcGeVector2d leftOf(const AcGeVector2d& v) { return {-v.y, v.x}; }

// Number of chords for an arc of the given radius and included angle.
int chordCount(double radius, double sweep) {
  double a = std::fabs(sweep);
  if (a <= 0 || radius <= 0) return 1;
  // A chord spanning the angle s leaves a gap of r * (1 - cos(s / 2)) to its arc, and this is that
  // formula solved for s. A radius no larger than the allowed deviation would take acos out of its
  // useful range, so it gets quarter turns instead.
  double step = kChordDeviation >= radius ? kPi / 2 : 2 * std::acos(1 - kChordDeviation / radius);
  step = std::min(step, kPi / 2);
  // The small subtraction keeps an angle that is an exact multiple of the step from gaining a
  // chord through rounding.
  int n = static_cast<int>(std::ceil(a / step - 1e-9));
  // The upper limit is 1024 chords for a full turn and the lower one a chord per quarter turn. A
  // half circle therefore gets between 2 and 512 chords, whatever its radius.
  int nMax = std::max(1, static_cast<int>(std::ceil(a / kTwoPi * 1024 - 1e-9)));
  int nMin = std::max(1, static_cast<int>(std::ceil(a / (kPi / 2) - 1e-9)));
  return std::max(nMin, std::min(n, nMax));
}

// Travelling an arc backwards puts its bow on the other side of the direction of travel, so the
// bulge changes sign along with the swap of the ends.
Edge reversed(const Edge& e) { return Edge{e.end, e.start, -e.bulge}; }

void reverseLoop(Loop& l) {
  // Both steps are needed: the reversed order alone would leave each edge pointing against its
  // neighbours, and the ends would no longer chain.
  std::reverse(l.edges.begin(), l.edges.end());
  for (Edge& e : l.edges) e = reversed(e);
}

bool lessPoint(const AcGePoint2d& a, const AcGePoint2d& b) {
  if (a.x != b.x) return a.x < b.x;
  return a.y < b.y;
}

// Orients the loop and starts it at its lowest-left vertex.
void orientLoop(Loop& l, bool ccw) {
  if (l.edges.empty()) return;
  // A positive signed area means counter-clockwise. The turn comes before the search for the first
  // vertex, because reversing changes which edge starts at which vertex.
  if ((l.signedArea() > 0) != ccw) reverseLoop(l);
  size_t best = 0;
  for (size_t i = 1; i < l.edges.size(); ++i)
    if (lessPoint(l.edges[i].start, l.edges[best].start)) best = i;
  // Rotation keeps the cyclic order, so the outline is unchanged. Lowest-left means the smallest
  // x, with y deciding between equal x.
  std::rotate(l.edges.begin(), l.edges.begin() + best, l.edges.end());
}

Loop polygonLoop(const std::vector<AcGePoint2d>& pts) {
  Loop l;
  // The modulo joins the last point back to the first, so callers pass each vertex once and don't
  // repeat the first. An empty list gives a loop without edges.
  for (size_t i = 0; i < pts.size(); ++i) l.edges.push_back(Edge{pts[i], pts[(i + 1) % pts.size()], 0.0});
  return l;
}

Loop chordedLoop(const Loop& l) { return polygonLoop(l.vertices(true)); }

// Bulge of the arc through a, m (its midpoint) and b.
double bulgeThrough(const AcGePoint2d& a, const AcGePoint2d& m, const AcGePoint2d& b) {
  AcGeVector2d chord = b - a;
  double c2 = chord.lengthSqrd();
  if (c2 == 0) return 0;
  // Distance of m from the chord, positive on its right. For a = (0,0), b = (2,0) and m = (1,-1)
  // the cross product is -2 and the distance 1, which gives a bulge of 2 * 1 / 2 = 1, a half
  // circle. A mapping that mirrors the points flips the sign here without any special case.
  double hRight = -cross(chord, m - a) / std::sqrt(c2);
  return 2 * hRight / std::sqrt(c2);
}

}  // namespace

// ---------------------------------------------------------------- Edge / Loop / Face
double Edge::sweep() const { return 4 * std::atan(bulge); }
// From chord = 2 * r * sin(sweep / 2). A chord of 2 with bulge 1 sweeps pi and has radius 1; a
// straight edge has no sine to divide by and reports 0.
double Edge::radius() const {
  double c = start.distanceTo(end);
  double s = std::sin(sweep() / 2);
  return s == 0 ? 0 : std::fabs(c / (2 * s));
}
// Steps from the middle of the chord to the left by half the chord over tan(sweep / 2). Past a
// half circle the tangent is negative and the centre moves to the right side; a negative bulge
// mirrors both cases. Straight and zero-length edges have no centre and return their start.
AcGePoint2d Edge::center() const {
  AcGeVector2d chord = end - start;
  double c = chord.length();
  double t = std::tan(sweep() / 2);
  if (c == 0 || t == 0) return start;
  return start + chord * 0.5 + leftOf(chord / c) * ((c / 2) / t);
}
double Edge::length() const {
  if (!isArc()) return start.distanceTo(end);
  return radius() * std::fabs(sweep());
}
AcGePoint2d Edge::midPoint() const {
  AcGeVector2d chord = end - start;
  AcGePoint2d mid = start + chord * 0.5;
  if (!isArc()) return mid;
  // The sagitta is bulge * chord / 2, on the right of the chord for a positive bulge.
  return mid - leftOf(chord) * (bulge / 2);
}

// Sums the shoelace terms of the chords, then adds for each arc the circular segment between arc
// and chord, r * r / 2 * (angle - sin(angle)). Two edges of bulge 1 from (0,0) to (2,0) and back
// have no chord area, and each segment adds pi / 2, which makes the disk's pi.
double Loop::signedArea() const {
  double a = 0;
  if (edges.empty()) return 0;
  // Relative to the first vertex, which keeps precision far from the origin.
  const AcGePoint2d o = edges[0].start;
  for (const Edge& e : edges) {
    double x0 = e.start.x - o.x, y0 = e.start.y - o.y, x1 = e.end.x - o.x, y1 = e.end.y - o.y;
    a += (x0 * y1 - x1 * y0) / 2;
    if (e.isArc()) {
      double th = e.sweep(), r = e.radius();
      double seg = r * r / 2 * (std::fabs(th) - std::sin(std::fabs(th)));
      // A counter-clockwise arc bows out to the right of its chord and adds area on the left-hand
      // side of travel; a clockwise one takes it away.
      a += th > 0 ? seg : -seg;
    }
  }
  return a;
}
double Loop::perimeter() const {
  double p = 0;
  for (const Edge& e : edges) p += e.length();
  return p;
}
std::vector<AcGePoint2d> Loop::vertices(bool chords) const {
  std::vector<AcGePoint2d> out;
  for (const Edge& e : edges) {
    // Only starts are stored, since the end of an edge is the start of the next one. The caller
    // closes the ring.
    out.push_back(e.start);
    if (chords && e.isArc()) {
      double th = e.sweep(), r = e.radius();
      AcGePoint2d c = e.center();
      int n = chordCount(r, th);
      double a0 = std::atan2(e.start.y - c.y, e.start.x - c.x);
      // n chords need n - 1 points between the ends. The signed sweep makes the angle run in the
      // edge's own direction, so the points come out in travel order.
      for (int k = 1; k < n; ++k) {
        double a = a0 + th * k / n;
        out.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
      }
    }
  }
  return out;
}
double Face::area() const {
  // Absolute values make the result independent of loop direction, so it also holds before
  // normalize has run.
  double a = std::fabs(outer.signedArea());
  for (const Loop& h : holes) a -= std::fabs(h.signedArea());
  return a;
}

// ---------------------------------------------------------------- Region
Region::Region() : m_normal(AcGeVector3d::kZAxis), m_elevation(0) {}
Region::Region(const AcGeVector3d& normal, double elevation) { setPlane(normal, elevation); }
void Region::setPlane(const AcGeVector3d& normal, double elevation) {
  // The other methods rely on a unit normal, because the elevation is measured along it. A
  // zero-length normal falls back to the Z axis.
  m_normal = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
  m_elevation = elevation;
}
AcGeMatrix3d Region::planeToWorld() const {
  AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(m_normal);
  // The matrix on the right acts first: it turns the plane axes into world axes through the
  // origin, then the translation lifts the result along the normal.
  return AcGeMatrix3d::translation(m_normal * m_elevation) * m;
}
AcGePlane Region::plane() const {
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  planeToWorld().getCoordSystem(o, x, y, z);
  return AcGePlane(o, x, y);
}
AcGePoint3d Region::toWorld(const AcGePoint2d& p) const { return planeToWorld() * AcGePoint3d(p.x, p.y, 0); }
AcGePoint2d Region::toPlane(const AcGePoint3d& p) const {
  // The rotated z is the height along the normal and is dropped, so a point off the plane is
  // projected onto it.
  AcGePoint3d q = AcGeMatrix3d::worldToPlane(m_normal) * p;
  return {q.x, q.y};
}
double Region::area() const {
  double a = 0;
  for (const Face& f : m_faces) a += f.area();
  return a;
}
double Region::perimeter() const {
  double p = 0;
  for (const Face& f : m_faces) {
    p += f.outer.perimeter();
    for (const Loop& h : f.holes) p += h.perimeter();
  }
  return p;
}
// Gives the faces a standard form: outer loops counter-clockwise, holes clockwise, both lists
// ordered by first vertex. Orientation must come first, since the sorting reads the starting
// vertex that orientLoop chooses.
void Region::normalize() {
  for (Face& f : m_faces) {
    orientLoop(f.outer, true);
    for (Loop& h : f.holes) orientLoop(h, false);
    std::sort(f.holes.begin(), f.holes.end(), [](const Loop& a, const Loop& b) {
      return !a.edges.empty() && !b.edges.empty() && lessPoint(a.edges[0].start, b.edges[0].start);
    });
  }
  std::sort(m_faces.begin(), m_faces.end(), [](const Face& a, const Face& b) {
    return !a.outer.edges.empty() && !b.outer.edges.empty() &&
           lessPoint(a.outer.edges[0].start, b.outer.edges[0].start);
  });
}
Status Region::transformBy(const AcGeMatrix3d& m) {
  AcGePoint3d o = toWorld({0, 0});
  // The images of the two plane axes span the new plane, and their cross product is its normal. A
  // mirror across the YZ plane sends X to -X and keeps Y, so a region with normal Z gets normal
  // -Z, and the outline keeps its direction in the new plane coordinates.
  AcGeVector3d ex = toWorld({1, 0}) - o, ey = toWorld({0, 1}) - o;
  AcGeVector3d mx = m * ex, my = m * ey;
  AcGeVector3d n2 = mx.crossProduct(my);
  // The limit is relative to the lengths of the axes, so tiny scales pass. Written as a negated
  // comparison, it also refuses NaN, and an axis shrunk to zero fails because 0 is not greater
  // than 0.
  if (!(n2.length() > 1e-12 * mx.length() * my.length())) return Status::kInvalidInput;  // flattened
  n2.normalize();
  Region r(n2, (m * o).asVector().dotProduct(n2));
  bool similar = m.isUniScaledOrtho();
  auto map = [&](const AcGePoint2d& p) { return r.toPlane(m * toWorld(p)); };
  for (const Face& f : m_faces) {
    Face nf;
    auto mapLoop = [&](const Loop& l) {
      // An arc stays a circular arc under a similarity; under other matrices it could become part
      // of an ellipse, which a bulge can't express, so the loop is turned into chords beforehand.
      Loop src = similar ? l : chordedLoop(l);
      Loop out;
      for (const Edge& e : src.edges) {
        Edge ne{map(e.start), map(e.end), 0.0};
        if (e.isArc()) ne.bulge = bulgeThrough(ne.start, map(e.midPoint()), ne.end);
        out.edges.push_back(ne);
      }
      return out;
    };
    nf.outer = mapLoop(f.outer);
    for (const Loop& h : f.holes) nf.holes.push_back(mapLoop(h));
    r.m_faces.push_back(nf);
  }
  // The mapped loops may start at another lowest-left vertex and sort differently. The region
  // itself is assigned last, because map still reads the old plane through toWorld.
  r.normalize();
  *this = r;
  return Status::kOk;
}
std::vector<std::vector<AcGePoint3d>> Region::loopPoints(bool chords) const {
  std::vector<std::vector<AcGePoint3d>> out;
  AcGeMatrix3d m = planeToWorld();
  auto add = [&](const Loop& l) {
    std::vector<AcGePoint3d> pts;
    for (const AcGePoint2d& p : l.vertices(chords)) pts.push_back(m * AcGePoint3d(p.x, p.y, 0));
    out.push_back(pts);
  };
  // Each face gives its outer loop followed by its holes, one list per loop.
  for (const Face& f : m_faces) {
    add(f.outer);
    for (const Loop& h : f.holes) add(h);
  }
  return out;
}

// ---------------------------------------------------------------- Booleans
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Whether two regions lie in one plane; sets flip when their normals are opposite.
bool samePlane(const Region& a, const Region& b) {
  AcGeVector3d na = a.normal(), nb = b.normal();
  // For unit normals the length of the cross product is the sine of the angle between them, so
  // parallel and opposite normals both pass.
  if (na.crossProduct(nb).length() > 1e-9) return false;
  // Seen from the other side the height changes sign: elevation 3 about Z and elevation -3 about
  // -Z are the same plane.
  double eb = nb.dotProduct(na) > 0 ? b.elevation() : -b.elevation();
  return std::fabs(a.elevation() - eb) <= kJoinTolerance;
}

// The faces of src expressed in the plane coordinates of dst.
std::vector<Face> facesIn(const Region& src, const Region& dst) {
  // Regions that share a plane skip the mapping, which also spares their coordinates the rounding.
  if (src.normal().isEqualTo(dst.normal()) && src.elevation() == dst.elevation()) return src.faces();
  AcGeMatrix3d m = AcGeMatrix3d::worldToPlane(dst.normal()) * src.planeToWorld();
  auto map = [&](const AcGePoint2d& p) {
    AcGePoint3d q = m * AcGePoint3d(p.x, p.y, 0);
    return AcGePoint2d(q.x, q.y);
  };
  std::vector<Face> out;
  for (const Face& f : src.faces()) {
    Face nf;
    auto mapLoop = [&](const Loop& l) {
      Loop r;
      for (const Edge& e : l.edges) {
        Edge ne{map(e.start), map(e.end), 0.0};
        // Opposite normals mirror the coordinates. Taking the bulge from the mapped midpoint
        // follows that mirror; copying e.bulge would bend the arc to the wrong side. The reversed
        // loop direction is put right later by cleanPaths.
        if (e.isArc()) ne.bulge = bulgeThrough(ne.start, map(e.midPoint()), ne.end);
        r.edges.push_back(ne);
      }
      return r;
    };
    nf.outer = mapLoop(f.outer);
    for (const Loop& h : f.holes) nf.holes.push_back(mapLoop(h));
    out.push_back(nf);
  }
  return out;
}

// Origin of the integer coordinates that one Clipper run uses. Every set in that run must share
// it, or their paths would be shifted against each other; ok is false when the coordinates don't
// fit.
struct Frame {
  double ox = 0, oy = 0;
  bool ok = true;
};

Frame frameFor(const std::vector<const std::vector<Face>*>& sets) {
  Frame fr;
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  // Holes count too: a region read from a file may hold one outside its outer loop.
  auto addLoop = [&](const Loop& l) {
    for (const Edge& e : l.edges) {
      if (!std::isfinite(e.start.x) || !std::isfinite(e.start.y) || !std::isfinite(e.bulge)) fr.ok = false;
      AcGePoint2d lo = e.start, hi = e.start;
      if (e.isArc()) {  // the whole circle bounds the arc
        AcGePoint2d c = e.center();
        double r = e.radius();
        lo.set(c.x - r, c.y - r);
        hi.set(c.x + r, c.y + r);
      }
      minX = std::min(minX, lo.x);
      maxX = std::max(maxX, hi.x);
      minY = std::min(minY, lo.y);
      maxY = std::max(maxY, hi.y);
    }
  };
  for (const auto* faces : sets)
    for (const Face& f : *faces) {
      addLoop(f.outer);
      for (const Loop& h : f.holes) addLoop(h);
    }
  // With no edges the limits stay at infinity, crossed over, and the default origin serves.
  if (!fr.ok || minX > maxX) return fr;
  // Centring on the data leaves small offsets for scaling, and a whole-number origin leaves whole
  // coordinates whole after the shift.
  fr.ox = std::round((minX + maxX) / 2);
  fr.oy = std::round((minY + maxY) / 2);
  double reach = std::max({maxX - fr.ox, fr.ox - minX, maxY - fr.oy, fr.oy - minY}) + 1;
  // The extra unit in reach leaves room for the rounding of the origin, and half of Clipper's
  // range is kept free.
  fr.ok = std::isfinite(reach) && reach * kClipperScale < static_cast<double>(ClipperLib::hiRange) / 2;
  return fr;
}

// Subtracts the origin before scaling, so far-away geometry keeps its fine digits. Arcs enter as
// chords, and points are rounded to the integer grid.
Path toPath(const Loop& l, const Frame& fr) {
  Path p;
  for (const AcGePoint2d& v : l.vertices(true))
    p.emplace_back(static_cast<cInt>(std::llround((v.x - fr.ox) * kClipperScale)),
                   static_cast<cInt>(std::llround((v.y - fr.oy) * kClipperScale)));
  return p;
}

size_t pointCount(const Paths& ps) {
  size_t n = 0;
  for (const Path& p : ps) n += p.size();
  return n;
}

// One region's loops as cleaned, consistently oriented Clipper paths.
Paths cleanPaths(const std::vector<Face>& faces, const Frame& fr) {
  Paths ps;
  for (const Face& f : faces) {
    ps.push_back(toPath(f.outer, fr));
    for (const Loop& h : f.holes) ps.push_back(toPath(h, fr));
  }
  ClipperCall call(pointCount(ps));
  call.Run([&] {
    ClipperLib::CleanPolygons(ps);
    // Even-odd filling over all loops of one region recognises a hole by being inside another
    // loop, whatever its direction. The output has outers and holes in opposite directions, which
    // the non-zero filling in runClipper depends on.
    ClipperLib::SimplifyPolygons(ps, ClipperLib::pftEvenOdd);
  });
  call.Finish();
  return ps;
}

// Undoes the shift and scale of toPath. The edges are straight, so arcs that went through Clipper
// come back as their chords.
Loop fromPath(const Path& p, const Frame& fr) {
  std::vector<AcGePoint2d> pts;
  for (const IntPoint& q : p) pts.emplace_back(q.X / kClipperScale + fr.ox, q.Y / kClipperScale + fr.oy);
  return polygonLoop(pts);
}

void collectFaces(const ClipperLib::PolyNode& node, const Frame& fr, std::vector<Face>& out) {
  // Levels of the tree alternate between outers and holes, so each call handles one level of
  // outers together with the holes directly under them.
  for (const ClipperLib::PolyNode* outer : node.Childs) {
    if (outer->Contour.size() < 3) continue;
    Face f;
    f.outer = fromPath(outer->Contour, fr);
    for (const ClipperLib::PolyNode* hole : outer->Childs) {
      if (hole->Contour.size() >= 3) f.holes.push_back(fromPath(hole->Contour, fr));
      collectFaces(*hole, fr, out);  // islands inside the hole
    }
    out.push_back(f);
  }
}

// Whether inner lies in outer: decided by the first of inner's points that
// is not on outer's boundary (inside when all of them are).
bool pathInPath(const Path& inner, const Path& outer) {
  for (const IntPoint& p : inner) {
    // PointInPolygon answers 1 for inside, 0 for outside and -1 for on the boundary. One point off
    // the boundary is enough because result paths may touch but don't cross.
    const int res = ClipperLib::PointInPolygon(p, outer);
    if (res >= 0) return res > 0;
  }
  return true;
}

// The faces of Clipper's result paths, as collectFaces takes them from the
// tree Clipper would build: each hole in the smallest outer holding it, each
// outer in the smallest hole holding it (none: a face of the top level);
// children in path order, and a hole's islands before the face it is a hole
// of. The candidates are the paths of the other kind whose box holds the
// path's box, found through a grid of the boxes; a hole always lies in an
// outer, so the largest candidate of a hole holds it without a test.
void nestedFaces(const Paths& all, const Frame& fr, std::vector<Face>& out) {
  Paths paths;
  for (const Path& p : all)
    if (p.size() >= 3) paths.push_back(p);
  const int n = int(paths.size());
  struct Box {
    cInt x0, y0, x1, y1;
  };
  std::vector<Box> boxes(n);
  std::vector<double> areas(n);
  std::vector<char> outer(n);
  Box total{0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    Box b{paths[i][0].X, paths[i][0].Y, paths[i][0].X, paths[i][0].Y};
    for (const IntPoint& q : paths[i]) {
      b.x0 = std::min(b.x0, q.X), b.x1 = std::max(b.x1, q.X);
      b.y0 = std::min(b.y0, q.Y), b.y1 = std::max(b.y1, q.Y);
    }
    boxes[i] = b;
    areas[i] = std::fabs(ClipperLib::Area(paths[i]));
    // Clipper gives outers a positive orientation and holes a negative one, so direction alone
    // tells the two kinds apart.
    outer[i] = ClipperLib::Orientation(paths[i]) ? 1 : 0;
    if (i == 0) total = b;
    total.x0 = std::min(total.x0, b.x0), total.x1 = std::max(total.x1, b.x1);
    total.y0 = std::min(total.y0, b.y0), total.y1 = std::max(total.y1, b.y1);
  }
  // About as many cells as paths: 100 paths give a 10 by 10 grid.
  const int side = std::max(1, int(std::sqrt(double(n))));
  const double cw = std::max(1.0, (double(total.x1) - double(total.x0) + 1) / side);
  const double ch = std::max(1.0, (double(total.y1) - double(total.y0) + 1) / side);
  auto column = [&](cInt x) { return std::min(side - 1, std::max(0, int((double(x) - double(total.x0)) / cw))); };
  auto row = [&](cInt y) { return std::min(side - 1, std::max(0, int((double(y) - double(total.y0)) / ch))); };
  std::vector<std::vector<int>> cells(size_t(side) * side);
  // Each path is entered in all cells that its box touches. A box that holds another also covers
  // its lower corner, so the search below needs just the one cell with that corner.
  for (int i = 0; i < n; ++i)
    for (int c = column(boxes[i].x0); c <= column(boxes[i].x1); ++c)
      for (int r = row(boxes[i].y0); r <= row(boxes[i].y1); ++r) cells[size_t(c) * side + r].push_back(i);
  std::vector<int> parent(n, -1), candidates;
  for (int i = 0; i < n; ++i) {
    const Box& b = boxes[i];
    candidates.clear();
    for (int k : cells[size_t(column(b.x0)) * side + row(b.y0)]) {
      const Box& o = boxes[k];
      if (k != i && outer[k] != outer[i] && o.x0 <= b.x0 && b.x1 <= o.x1 && o.y0 <= b.y0 && b.y1 <= o.y1)
        candidates.push_back(k);
    }
    // Smallest area first makes the first hit the direct parent. Equal areas fall back to path
    // order, which keeps the result repeatable.
    std::sort(candidates.begin(), candidates.end(),
              [&](int a, int c) { return areas[a] != areas[c] ? areas[a] < areas[c] : a < c; });
    for (size_t k = 0; k < candidates.size(); ++k) {
      const bool last = k + 1 == candidates.size();
      if ((last && !outer[i]) || pathInPath(paths[i], paths[candidates[k]])) {
        parent[i] = candidates[k];
        break;
      }
    }
  }
  std::vector<std::vector<int>> children(n);
  std::vector<int> roots;
  // Paths are visited by index, so both lists stay in path order. An outer that found no hole
  // around it becomes a root.
  for (int i = 0; i < n; ++i) (parent[i] < 0 ? roots : children[parent[i]]).push_back(i);
  std::function<void(const std::vector<int>&)> collect = [&](const std::vector<int>& level) {
    for (int o : level) {
      Face f;
      f.outer = fromPath(paths[o], fr);
      for (int h : children[o]) {
        f.holes.push_back(fromPath(paths[h], fr));
        // Islands are added while their surrounding face is still being built, so they precede it
        // in out, the same order as collectFaces gives.
        collect(children[h]);
      }
      out.push_back(f);
    }
  };
  collect(roots);
}

// Runs Clipper on subject and clip face sets (all in one plane frame).
Status runClipper(ClipperLib::ClipType ct, const std::vector<std::vector<Face>>& subjects,
                  const std::vector<Face>* clip, Nesting nesting, std::vector<Face>& result) {
  std::vector<const std::vector<Face>*> all;
  for (const auto& s : subjects) all.push_back(&s);
  if (clip) all.push_back(clip);
  // One frame over subjects and clip together, so that equal coordinates become equal integers in
  // all sets.
  Frame fr = frameFor(all);
  if (!fr.ok) return Status::kInvalidInput;
  // A failed allocation reaches the caller as std::bad_alloc; only the
  // library's own refusal (its range) is an answer.
  try {
    std::vector<Paths> subjectPaths;
    size_t points = 0;
    for (const auto& s : subjects) {
      subjectPaths.push_back(cleanPaths(s, fr));
      points += pointCount(subjectPaths.back());
    }
    Paths clipPaths;
    if (clip) clipPaths = cleanPaths(*clip, fr);
    points += pointCount(clipPaths);
    ClipperCall call(points);
    ClipperLib::Clipper c;
    // Clipper's tree costs a containment test against every ring of the
    // result whenever a ring splits off a hole; the paths cost none.
    const bool tree = nesting == Nesting::kClipperTree;
    ClipperLib::PolyTree nodes;
    Paths paths;
    bool ok = false;
    call.Run([&] {
      for (const Paths& s : subjectPaths) c.AddPaths(s, ClipperLib::ptSubject, true);
      if (clip) c.AddPaths(clipPaths, ClipperLib::ptClip, true);
      // Non-zero filling lets subjects overlap: where two squares cover the same spot the winding
      // is 2, which is still filled. Even-odd would cut that spot out.
      ok = tree ? c.Execute(ct, nodes, ClipperLib::pftNonZero, ClipperLib::pftNonZero)
                : c.Execute(ct, paths, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    });
    call.Finish();
    if (!ok) return Status::kInvalidInput;
    result.clear();
    if (tree)
      collectFaces(nodes, fr, result);
    else
      nestedFaces(paths, fr, result);
  } catch (const ClipperLib::clipperException&) {  // the library's refusal (its range)
    return Status::kInvalidInput;
  }
  return Status::kOk;
}

}  // namespace

Status Region::booleanOper(BoolOp op, Region& other, Nesting nesting) {
  // The other region is emptied on success, so an operation with itself would destroy its own
  // result.
  if (&other == this) return Status::kInvalidInput;
  // Handled before the plane test, so an empty operand may lie in any plane, and without Clipper,
  // so arcs survive. Intersecting leaves nothing, uniting into an empty region takes over the
  // other one, plane included, and subtracting leaves this region as it was.
  if (other.isEmpty() || isEmpty()) {
    if (op == BoolOp::kIntersect) m_faces.clear();
    else if (op == BoolOp::kUnite && isEmpty() && !other.isEmpty()) *this = other;
    other.clear();
    return Status::kOk;
  }
  if (!samePlane(*this, other)) return Status::kNotCoplanar;
  std::vector<Face> theirs = facesIn(other, *this);
  ClipperLib::ClipType ct = op == BoolOp::kUnite ? ClipperLib::ctUnion
                            : op == BoolOp::kIntersect ? ClipperLib::ctIntersection
                                                        : ClipperLib::ctDifference;
  std::vector<Face> result;
  // Clipper writes to a separate list, so on failure both regions keep their faces.
  Status st = runClipper(ct, {m_faces}, &theirs, nesting, result);
  if (st != Status::kOk) return st;
  m_faces = std::move(result);
  normalize();
  other.clear();
  return Status::kOk;
}

// Unites all regions in a single Clipper run, in the plane of the first one that has faces. Null
// and empty entries are skipped, and nothing but empty entries gives an empty result.
Status UniteAll(const std::vector<const Region*>& regions, Region& out, Nesting nesting) {
  const Region* first = nullptr;
  for (const Region* r : regions)
    if (r && !r->isEmpty()) {
      first = r;
      break;
    }
  if (!first) {
    out.clear();
    return Status::kOk;
  }
  std::vector<std::vector<Face>> subjects;
  for (const Region* r : regions) {
    if (!r || r->isEmpty()) continue;
    if (!samePlane(*first, *r)) return Status::kNotCoplanar;
    subjects.push_back(facesIn(*r, *first));
  }
  std::vector<Face> result;
  Status st = runClipper(ClipperLib::ctUnion, subjects, nullptr, nesting, result);
  if (st != Status::kOk) return st;
  // The result is built apart and assigned last, so out keeps its old content when an error is
  // returned.
  Region r(first->normal(), first->elevation());
  r.faces() = std::move(result);
  r.normalize();
  out = std::move(r);
  return Status::kOk;
}

}  // namespace geregion
