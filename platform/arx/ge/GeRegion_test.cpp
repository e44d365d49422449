/*
 * Checks region Booleans, transforms and the building of regions from curves against GEOS, against
 * areas worked out by hand, and against Clipper's own nesting. Small builders make boxes, disks
 * and line sets; regions and curves are then written as WKT, which the Geos wrapper reads to
 * compute reference areas. Booleans change both operands, so the tests work on copies wherever an
 * input is needed again. Random cases use fixed seeds, which lets a failure be repeated from the
 * seed or site in its message.
 */
#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GeRegion.h"

using geregion::BoolOp;
using geregion::Curve;
using geregion::Edge;
using geregion::Face;
using geregion::Loop;
using geregion::Nesting;
using geregion::Region;
using geregion::Status;

namespace {

const double kPi = 3.14159265358979323846;
typedef std::vector<AcGePoint2d> Pts;

// The last point is joined to the first, so point lists name each corner once.
Loop loopOf(const Pts& pts) {
  Loop l;
  for (size_t i = 0; i < pts.size(); ++i) l.edges.push_back(Edge{pts[i], pts[(i + 1) % pts.size()], 0.0});
  return l;
}
Pts box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
// One face: the first list is the outer loop, the others holes.
Region regionOf(const std::vector<Pts>& loops) {
  // The list must hold at least the outer loop. Normalizing turns the holes clockwise, so callers
  // can write all boxes in the same direction.
  Region r;
  Face f;
  f.outer = loopOf(loops[0]);
  for (size_t i = 1; i < loops.size(); ++i) f.holes.push_back(loopOf(loops[i]));
  r.addFace(f);
  r.normalize();
  return r;
}
Region disk(double cx, double cy, double rad) {
  std::vector<Region> out;
  // EXPECT doesn't stop the test, so a failure here goes on with an empty region instead of
  // reading out[0] of an empty list.
  EXPECT_EQ(geregion::FromCurves({Curve::circle(AcGePoint3d(cx, cy, 0), rad)}, out), Status::kOk);
  return out.empty() ? Region() : out[0];
}

// ---- GEOS, the reference
class Geos {
 public:
  // The reader is created on the context handle, so the handle has to be initialised first;
  // members are initialised in the order they are declared below.
  Geos() : h_(GEOS_init_r()), reader_(GEOSWKTReader_create_r(h_)) {}
  ~Geos() {
    // The reader still needs its context, so it goes before the handle.
    GEOSWKTReader_destroy_r(h_, reader_);
    GEOS_finish_r(h_);
  }
  // The caller owns the geometry and must hand it back to destroy.
  GEOSGeometry* read(const std::string& wkt) { return GEOSWKTReader_read_r(h_, reader_, wkt.c_str()); }
  double area(const GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(h_, g, &a);
    return a;
  }
  void destroy(GEOSGeometry* g) { GEOSGeom_destroy_r(h_, g); }
  // Area of a (op) b.
  double opArea(const std::string& a, const std::string& b, BoolOp op) {
    GEOSGeometry* ga = read(a);
    GEOSGeometry* gb = read(b);
    GEOSGeometry* r = op == BoolOp::kUnite       ? GEOSUnion_r(h_, ga, gb)
                      : op == BoolOp::kIntersect ? GEOSIntersection_r(h_, ga, gb)
                                                 : GEOSDifference_r(h_, ga, gb);
    double v = area(r);
    destroy(r);
    destroy(ga);
    destroy(gb);
    return v;
  }
  // Areas of the faces that the line work bounds, ascending.
  std::vector<double> faceAreas(const std::string& lines) {
    GEOSGeometry* g = read(lines);
    // Polygonizing needs lines that meet only at their ends. The unary union splits them at the
    // crossings and merges overlapping stretches.
    GEOSGeometry* noded = GEOSUnaryUnion_r(h_, g);
    const GEOSGeometry* in[1] = {noded};
    GEOSGeometry* polys = GEOSPolygonize_r(h_, in, 1);
    std::vector<double> out;
    // The parts still belong to the collection, so they are measured and not destroyed one by one.
    for (int i = 0; i < GEOSGetNumGeometries_r(h_, polys); ++i) out.push_back(area(GEOSGetGeometryN_r(h_, polys, i)));
    std::sort(out.begin(), out.end());
    destroy(polys);
    destroy(noded);
    destroy(g);
    return out;
  }

 private:
  GEOSContextHandle_t h_;
  GEOSWKTReader* reader_;
};

std::string ring(const Loop& l) {
  std::ostringstream s;
  // Seventeen significant digits bring a double back unchanged from text, so GEOS gets the same
  // vertices.
  s.precision(17);
  // Arcs are written with the chords that the Booleans also use, so chording adds no difference
  // between the two results. The loop must have an edge, as v[0] is repeated to close the ring.
  Pts v = l.vertices(true);
  s << "(";
  for (const AcGePoint2d& p : v) s << p.x << " " << p.y << ", ";
  s << v[0].x << " " << v[0].y << ")";
  return s.str();
}
std::string wkt(const Region& r) {
  if (r.isEmpty()) return "MULTIPOLYGON EMPTY";
  std::string s = "MULTIPOLYGON(";
  for (size_t i = 0; i < r.faces().size(); ++i) {
    const Face& f = r.faces()[i];
    // Within a polygon WKT expects the outer ring first and then its holes, the order in which a
    // face stores them.
    s += (i ? ",(" : "(") + ring(f.outer);
    for (const Loop& h : f.holes) s += "," + ring(h);
    s += ")";
  }
  return s + ")";
}

// Line work of curves for GEOS (arcs as the same chords the regions use).
std::string lineWkt(const std::vector<Curve>& curves) {
  std::ostringstream s;
  s << std::fixed;
  s.precision(12);  // arc ends computed by cos/sin meet the lines exactly
  s << "MULTILINESTRING(";
  bool first = true;
  auto add = [&](const Pts& p) {
    s << (first ? "(" : ",(");
    first = false;
    for (size_t i = 0; i < p.size(); ++i) s << (i ? ", " : "") << p[i].x << " " << p[i].y;
    s << ")";
  };
  for (const Curve& c : curves) {
    // Just x and y are written, so the curves must lie in a plane parallel to world XY.
    if (c.kind == Curve::kLine) {
      add({{c.start.x, c.start.y}, {c.end.x, c.end.y}});
      continue;
    }
    double a0 = c.kind == Curve::kCircle ? 0 : c.startAngle;
    double sw = c.kind == Curve::kCircle ? 2 * kPi : c.endAngle - c.startAngle;
    // An arc that runs through angle zero ends at a smaller angle than it starts. From 3 pi / 2 to
    // pi / 2 the difference is -pi, and the added turn makes it pi.
    if (sw <= 0) sw += 2 * kPi;
    Pts p;
    // With 2000 chords the polygon of a unit circle falls short of pi by about 5e-6, which stays
    // below the tolerance of FacesAgreeWithGeos.
    const int n = 2000;
    for (int k = 0; k <= n; ++k)
      p.emplace_back(c.center.x + c.radius * std::cos(a0 + sw * k / n), c.center.y + c.radius * std::sin(a0 + sw * k / n));
    // The cosine and sine of a full turn can miss the starting point by rounding; copying the
    // first point closes the ring exactly.
    if (c.kind == Curve::kCircle) p.back() = p.front();
    add(p);
  }
  s << ")";
  return s.str();
}

Curve ln(double x0, double y0, double x1, double y1) { return Curve::line(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)); }
// Four separate lines in counter-clockwise order, each beginning where the previous one ends.
std::vector<Curve> boxLines(double x0, double y0, double x1, double y1) {
  return {ln(x0, y0, x1, y0), ln(x1, y0, x1, y1), ln(x1, y1, x0, y1), ln(x0, y1, x0, y0)};
}
std::vector<Curve> join(std::vector<Curve> a, const std::vector<Curve>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------- Booleans
struct BoolCase {
  const char* name;
  Region a, b;
};

TEST(RegionBoolean, AgreesWithGeosOnArea) {
  // A frame with area 16 - 4 = 12. Its hole lets the cases cover a clip that crosses the hole's
  // edge and one that fills the hole exactly.
  Region holed = regionOf({box(0, 0, 4, 4), box(1, 1, 3, 3)});
  const BoolCase cases[] = {
      {"overlapping squares", regionOf({box(0, 0, 2, 2)}), regionOf({box(1, 1, 3, 3)})},
      {"square across a hole", holed, regionOf({box(2, 2, 5, 5)})},
      {"hole filled exactly", holed, regionOf({box(1, 1, 3, 3)})},
      {"shared edge", regionOf({box(0, 0, 1, 1)}), regionOf({box(1, 0, 2, 1)})},
      {"shared corner", regionOf({box(0, 0, 1, 1)}), regionOf({box(1, 1, 2, 2)})},
      {"partly shared edge", regionOf({box(0, 0, 2, 2)}), regionOf({box(2, 1, 3, 5)})},
      {"disjoint", regionOf({box(0, 0, 1, 1)}), regionOf({box(5, 5, 6, 6)})},
      {"inside", regionOf({box(0, 0, 10, 10)}), regionOf({box(2, 2, 3, 3)})},
      {"disk and square", disk(0.5, 0.5, 1), regionOf({box(0, 0, 2, 2)})},
  };
  Geos geos;
  for (const BoolCase& c : cases) {
    for (BoolOp op : {BoolOp::kUnite, BoolOp::kIntersect, BoolOp::kSubtract}) {
      // The Boolean replaces a and empties b, so each operation starts from fresh copies of the
      // case.
      Region a = c.a, b = c.b;
      double expected = geos.opArea(wkt(c.a), wkt(c.b), op);
      // Clipper rounds vertices to 1e-6 units: the area may move by that much along the boundary.
      double tol = 1e-6 * (c.a.perimeter() + c.b.perimeter()) + 1e-12;
      ASSERT_EQ(a.booleanOper(op, b), Status::kOk) << c.name;
      EXPECT_TRUE(b.isEmpty()) << c.name;
      EXPECT_NEAR(a.area(), expected, tol) << c.name << " op " << static_cast<int>(op);
      GEOSGeometry* result = geos.read(wkt(a));  // the result must be a valid polygon set
      EXPECT_NEAR(geos.area(result), a.area(), tol) << c.name;
      geos.destroy(result);
      // Operands that share just an edge or a corner intersect in a line or point without area.
      // The region must then have no faces at all, not one of zero size.
      if (expected == 0) {
        EXPECT_TRUE(a.isEmpty()) << c.name;
      }
    }
  }
}

TEST(RegionBoolean, KeepsMicronsFarFromTheOrigin) {
  // Clipper works on integers around a local origin. At this distance the test would show if
  // scaling were done before the shift to that origin.
  const double o = 1e7;
  const struct {
    BoolOp op;
    double area;
  } cases[] = {{BoolOp::kUnite, 2e-6}, {BoolOp::kIntersect, 5e-7}, {BoolOp::kSubtract, 5e-7}};
  for (const auto& c : cases) {
    Region a = regionOf({box(o, o, o + 1e-3, o + 1e-3)});
    // The squares span 0 to 1e-3 and 5e-4 to 2e-3 in x, both 1e-3 high. The union is 2e-3 * 1e-3 =
    // 2e-6, and the overlap as well as the remainder is 5e-4 * 1e-3 = 5e-7.
    Region b = regionOf({box(o + 5e-4, o, o + 2e-3, o + 1e-3)});
    ASSERT_EQ(a.booleanOper(c.op, b), Status::kOk);
    // Doubles near 1e7 are 1.9e-9 apart: that, times the side, is all the error allowed.
    EXPECT_NEAR(a.area(), c.area, 4e-12) << static_cast<int>(c.op);
  }
}

TEST(RegionBoolean, ResultShapeAndBoundaryOrder) {
  Region a = regionOf({box(0, 0, 10, 10)});
  Region b = regionOf({box(2, 2, 3, 3)});
  ASSERT_EQ(a.booleanOper(BoolOp::kSubtract, b), Status::kOk);
  ASSERT_EQ(a.faces().size(), 1u);
  ASSERT_EQ(a.faces()[0].holes.size(), 1u);
  const Loop& outer = a.faces()[0].outer;
  const Loop& hole = a.faces()[0].holes[0];
  // The signs, the starting corners and the directions checked here are the standard form that
  // normalize sets up after a Boolean.
  EXPECT_GT(outer.signedArea(), 0);
  EXPECT_LT(hole.signedArea(), 0);
  EXPECT_TRUE(outer.edges[0].start.isEqualTo(AcGePoint2d(0, 0)));
  EXPECT_TRUE(outer.edges[0].end.isEqualTo(AcGePoint2d(10, 0)));  // counter-clockwise
  EXPECT_TRUE(hole.edges[0].start.isEqualTo(AcGePoint2d(2, 2)));
  EXPECT_TRUE(hole.edges[0].end.isEqualTo(AcGePoint2d(2, 3)));  // clockwise
  // Lists come face by face, the outer loop before its holes, so walk[1] is the hole.
  std::vector<std::vector<AcGePoint3d>> walk = a.loopPoints();
  ASSERT_EQ(walk.size(), 2u);
  EXPECT_EQ(walk[0].size(), 4u);
  EXPECT_TRUE(walk[1][0].isEqualTo(AcGePoint3d(2, 2, 0)));
  // 40 around the outside and 4 around the hole; both count towards the perimeter.
  EXPECT_NEAR(a.perimeter(), 44, 1e-9);

  // Unite with an empty region keeps arcs; intersect with it empties.
  Region d = disk(0, 0, 1), none;
  // An empty operand bypasses Clipper. Had the disk gone through it, the area would be that of a
  // polygon and miss pi by far more than 1e-12.
  ASSERT_EQ(d.booleanOper(BoolOp::kUnite, none), Status::kOk);
  EXPECT_NEAR(d.area(), kPi, 1e-12);
  ASSERT_EQ(d.booleanOper(BoolOp::kIntersect, none), Status::kOk);
  EXPECT_TRUE(d.isEmpty());
}

TEST(RegionBoolean, PlanesMustAgree) {
  Region a = regionOf({box(0, 0, 2, 2)});
  Region up(AcGeVector3d::kZAxis, 1.0);
  up.addFace(regionOf({box(1, 1, 3, 3)}).faces()[0]);
  EXPECT_EQ(a.booleanOper(BoolOp::kUnite, up), Status::kNotCoplanar);
  // A refusal must leave both operands as they were.
  EXPECT_NEAR(a.area(), 4, 1e-12);
  EXPECT_FALSE(up.isEmpty());
  // The same plane seen from below: the other region's coordinates are mirrored.
  Region below(-AcGeVector3d::kZAxis, 0.0);
  below.addFace(Face{loopOf({{-1, 1}, {-1, 3}, {-3, 3}, {-3, 1}}), {}});  // world x 1..3
  // In the plane coordinates of -Z, x runs the other way, so -1..-3 is world 1..3. Against the
  // square 0..2 that leaves an overlap of 1 by 1.
  ASSERT_EQ(a.booleanOper(BoolOp::kIntersect, below), Status::kOk);
  EXPECT_NEAR(a.area(), 1, 1e-9);
}

TEST(RegionBoolean, RefusesWhatClipperCannotHold) {
  const double nan = std::nan("");
  // A hole far outside its outer loop (as a damaged file may hold) counts as well.
  const Region bad[] = {regionOf({box(-1e13, -1e13, 1e13, 1e13)}), regionOf({box(0, 0, nan, 1)}),
                        regionOf({box(0, 0, 1, 1), box(1e15, 1e15, 1e15 + 1, 1e15 + 1)})};
  // The three regions fail for different reasons: one is too large for the integer range, one has
  // a coordinate that isn't a number, and one is stretched by its far-off hole.
  for (const Region& b : bad) {
    Region a = regionOf({box(0, 0, 2, 2)});
    Region other = b;
    EXPECT_EQ(a.booleanOper(BoolOp::kUnite, other), Status::kInvalidInput);
    EXPECT_NEAR(a.area(), 4, 1e-12);  // nothing lost
    EXPECT_FALSE(other.isEmpty());
  }
}

TEST(RegionBoolean, UniteAllAtOnce) {
  std::vector<Region> cells;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      if (!(i == 10 && j == 10)) cells.push_back(regionOf({box(i, j, i + 1, j + 1)}));
  std::vector<const Region*> ptrs;
  for (const Region& r : cells) ptrs.push_back(&r);
  Region out;
  ASSERT_EQ(geregion::UniteAll(ptrs, out), Status::kOk);
  ASSERT_EQ(out.faces().size(), 1u);
  EXPECT_EQ(out.faces()[0].holes.size(), 1u);
  EXPECT_NEAR(out.area(), 399, 1e-9);
  EXPECT_EQ(out.faces()[0].outer.edges.size(), 4u);  // collinear vertices cleaned away
}

// Random cell sets: unit squares touching side to side and corner to corner,
// frames (a square with a square hole) with islands in their holes, and
// rectangles overlapping them off the grid. Every Boolean nests its result's
// loops as Clipper's own tree does (the same faces, holes and order), and
// the cells united at once cover the ground of the one-at-a-time union.
TEST(RegionBoolean, NestingAgreesWithClippersTree) {
  std::mt19937 rnd(11);
  std::uniform_real_distribution<double> u(0, 1);
  // Faces, holes per face, and every loop's points.
  auto shape = [](const Region& r) {
    std::ostringstream s;
    // The shapes are compared as text, so the digits must be enough to tell any two different
    // doubles apart.
    s.precision(17);
    for (const Face& f : r.faces()) {
      s << "face " << f.holes.size() << ":";
      for (const AcGePoint2d& p : f.outer.vertices()) s << " " << p.x << "," << p.y;
      for (const Loop& h : f.holes) {
        s << " |";
        for (const AcGePoint2d& p : h.vertices()) s << " " << p.x << "," << p.y;
      }
      s << "\n";
    }
    return s.str();
  };
  for (int site = 0; site < 8; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    std::vector<Region> cells;
    for (int i = 0; i < 14; ++i)
      for (int j = 0; j < 14; ++j) {
        const double pick = u(rnd);
        // Of the grid places about 35 percent get a square, 7 percent a frame, 5 percent a loose
        // rectangle, and the rest stay empty.
        if (pick < 0.35) {
          cells.push_back(regionOf({box(i, j, i + 1, j + 1)}));
        } else if (pick < 0.42) {
          cells.push_back(regionOf({box(i, j, i + 1, j + 1), box(i + 0.2, j + 0.2, i + 0.8, j + 0.8)}));
          // An island sits in the frame's hole without touching it, which gives nesting three
          // levels deep: outer, hole, outer.
          if (u(rnd) < 0.5) cells.push_back(regionOf({box(i + 0.4, j + 0.4, i + 0.6, j + 0.6)}));
        } else if (pick < 0.47) {
          const double x = i + u(rnd), y = j + u(rnd);
          cells.push_back(regionOf({box(x, y, x + 0.3 + 2 * u(rnd), y + 0.3 + 2 * u(rnd))}));
        }
      }
    std::string shapes[2];
    Region united[2];
    for (int plain = 0; plain < 2; ++plain) {
      // The indexed nesting runs first, because the area comparison below reads united[0] in that
      // same round.
      const Nesting nesting = plain == 1 ? Nesting::kClipperTree : Nesting::kIndexed;
      Region all, inter = regionOf({box(2.5, 2.5, 11.5, 11.5)}), diff = regionOf({box(-1, -1, 15, 15)});
      for (const Region& c : cells) {
        // Two copies, since each Boolean empties the region it is given.
        Region a = c, b = c;
        ASSERT_EQ(all.booleanOper(BoolOp::kUnite, a, nesting), Status::kOk);
        ASSERT_EQ(diff.booleanOper(BoolOp::kSubtract, b, nesting), Status::kOk);
      }
      // The intersection would empty all, which is still needed for the text and the area check.
      Region whole = all;
      ASSERT_EQ(inter.booleanOper(BoolOp::kIntersect, whole, nesting), Status::kOk);
      std::vector<const Region*> ptrs;
      for (const Region& c : cells) ptrs.push_back(&c);
      ASSERT_EQ(geregion::UniteAll(ptrs, united[plain], nesting), Status::kOk);
      shapes[plain] = shape(all) + "--\n" + shape(inter) + "--\n" + shape(diff) + "--\n" + shape(united[plain]);
      if (plain == 0) {
        // At once and one at a time: the same ground.
        int holes = 0;
        for (const Face& f : all.faces()) holes += int(f.holes.size());
        // Makes sure that the random site has holes to nest; without them the comparison would
        // prove little.
        EXPECT_GT(holes, 3);
        Region a = all, b = united[0], c = united[0], d = all;
        // Both differences are needed: one alone would miss ground that only the other union
        // covers. Areas are compared instead of text because the two ways may keep different
        // vertices.
        ASSERT_EQ(a.booleanOper(BoolOp::kSubtract, b), Status::kOk);
        ASSERT_EQ(c.booleanOper(BoolOp::kSubtract, d), Status::kOk);
        EXPECT_LT(a.area() + c.area(), 1e-9);
        EXPECT_GT(all.area(), 50);
      }
    }
    EXPECT_EQ(shapes[1], shapes[0]);
  }
}

TEST(RegionTransform, SimilarityKeepsArcsOthersChord) {
  Region d = disk(1, 0, 1);
  // A quarter turn about X carries the normal Z to -Y, so the disk stands in the plane y = 0.
  ASSERT_EQ(d.transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kXAxis)), Status::kOk);
  EXPECT_TRUE(d.normal().isEqualTo(AcGeVector3d(0, -1, 0), [] {
    AcGeTol t;
    t.setEqualVector(1e-12);
    return t;
  }()));
  // This precision is reachable just with true arcs, so it shows that the rotation didn't turn
  // them into chords.
  EXPECT_NEAR(d.area(), kPi, 1e-12);
  EXPECT_NEAR(d.perimeter(), 2 * kPi, 1e-12);
  for (const auto& loop : d.loopPoints(true))
    for (const AcGePoint3d& p : loop) EXPECT_NEAR(p.y, 0, 1e-12);

  Region m = regionOf({box(0, 0, 2, 1)});
  // The mirror flips the plane's normal, and in the new plane coordinates the outer loop still has
  // to run counter-clockwise.
  ASSERT_EQ(m.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))), Status::kOk);
  EXPECT_GT(m.faces()[0].outer.signedArea(), 0);
  EXPECT_NEAR(m.area(), 2, 1e-12);

  Region s = disk(0, 0, 1);
  AcGeMatrix3d stretch;
  // Scaling x alone makes an ellipse of area 3 pi, which the region can hold as chords only.
  stretch.entry[0][0] = 3;
  ASSERT_EQ(s.transformBy(stretch), Status::kOk);
  EXPECT_NEAR(s.area(), 3 * kPi, 3 * kPi * 3e-3);  // chords at 1e-3 from the arc
  for (const Edge& e : s.faces()[0].outer.edges) EXPECT_FALSE(e.isArc());

  AcGeMatrix3d flat;
  // Scaling y to zero squeezes the plane to a line, so no normal can be formed and the call must
  // refuse.
  flat.entry[1][1] = 0;
  EXPECT_EQ(s.transformBy(flat), Status::kInvalidInput);
}

// ---------------------------------------------------------------- FromCurves
struct CurveCase {
  const char* name;
  std::vector<Curve> curves;
};

TEST(RegionFromCurves, FacesAgreeWithGeos) {
  const CurveCase cases[] = {
      {"square", boxLines(0, 0, 1, 1)},
      {"overlapping squares", join(boxLines(0, 0, 2, 2), boxLines(1, 1, 3, 3))},
      {"squares sharing part of an edge", join(boxLines(0, 0, 2, 2), boxLines(2, 1, 3, 3))},
      {"crossing grid lines", {ln(-1, 0, 3, 0), ln(-1, 1, 3, 1), ln(0, -1, 0, 3), ln(1, -1, 1, 3)}},
      {"triangle with a tail", {ln(0, 0, 4, 0), ln(4, 0, 0, 3), ln(0, 3, 0, 0), ln(4, 0, 6, -1)}},
      {"circle", {Curve::circle(AcGePoint3d(2, 3, 0), 1.5)}},
      {"circle cut by a line", {Curve::circle(AcGePoint3d(0, 0, 0), 1), ln(-2, 0.5, 2, 0.5)}},
      {"two crossing circles", {Curve::circle(AcGePoint3d(0, 0, 0), 1), Curve::circle(AcGePoint3d(1, 0, 0), 1)}},
      {"arc closed by a chord", {Curve::arc(AcGePoint3d(0, 0, 0), 1, 0, kPi), ln(-1, 0, 1, 0)}},
      {"circle inscribed in a square", join(boxLines(0, 0, 2, 2), {Curve::circle(AcGePoint3d(1, 1, 0), 1)})},
      {"arc tangent to a square", join(boxLines(0, 0, 2, 2), {Curve::arc(AcGePoint3d(1, 3, 0), 1, kPi, 2 * kPi)})},
  };
  Geos geos;
  for (const CurveCase& c : cases) {
    std::vector<Region> out;
    ASSERT_EQ(geregion::FromCurves(c.curves, out), Status::kOk) << c.name;
    std::vector<double> ours;
    for (const Region& r : out) {
      // Each bounded area comes back as a region of its own with one counter-clockwise face and no
      // holes.
      ASSERT_EQ(r.faces().size(), 1u) << c.name;
      EXPECT_TRUE(r.faces()[0].holes.empty()) << c.name;
      EXPECT_GT(r.faces()[0].outer.signedArea(), 0) << c.name;
      ours.push_back(r.area());
    }
    // The two libraries find faces in different orders, so both lists are sorted by area before
    // they are compared pair by pair.
    std::sort(ours.begin(), ours.end());
    std::vector<double> ref = geos.faceAreas(lineWkt(c.curves));
    // The assertion ends the test on unequal counts, which keeps the loop below within both lists.
    ASSERT_EQ(ours.size(), ref.size()) << c.name << " " << (ours.empty() ? -1 : ours[0]) << " " << (ref.empty() ? -1 : ref[0]);
    for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(ours[i], ref[i], 1e-5 * std::max(1.0, ref[i])) << c.name;
  }
}

TEST(RegionFromCurves, RandomLineArrangementsAgreeWithGeos) {
  // Segments between random grid points: many crossings, shared vertices and
  // collinear overlaps. GEOS also reports slivers of about 1e-16 where three
  // lines nearly meet; those are one vertex here and are left out.
  Geos geos;
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coord(0, 20);
    std::vector<Curve> curves;
    // Between 3 and 27 segments, depending on the seed; draws whose ends coincide are skipped and
    // not replaced.
    for (unsigned i = 0; i < 3 + seed % 25; ++i) {
      // Initialisers in one declaration are evaluated from left to right, so each seed gives a
      // fixed set of segments. Drawn as arguments of ln, their order would be left to the
      // compiler.
      double x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
      if (x0 != x1 || y0 != y1) curves.push_back(ln(x0, y0, x1, y1));
    }
    std::vector<double> ref;
    for (double a : geos.faceAreas(lineWkt(curves)))
      if (a > 1e-9) ref.push_back(a);
    std::vector<Region> out;
    Status st = geregion::FromCurves(curves, out);
    // Line work that bounds nothing is an error for FromCurves, not a success with an empty list.
    if (ref.empty()) {
      EXPECT_EQ(st, Status::kInvalidInput) << seed;
      continue;
    }
    std::vector<double> ours;
    for (const Region& r : out) ours.push_back(r.area());
    std::sort(ours.begin(), ours.end());
    ASSERT_EQ(ours.size(), ref.size()) << "seed " << seed;
    for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(ours[i], ref[i], 1e-6) << "seed " << seed;
  }
}

TEST(RegionFromCurves, HostRulesAndErrors) {
  std::vector<Region> out;
  EXPECT_EQ(geregion::FromCurves({}, out), Status::kInvalidInput);
  // Three sides of a square leave it open, so there is no face.
  EXPECT_EQ(geregion::FromCurves({ln(0, 0, 1, 0), ln(1, 0, 1, 1), ln(1, 1, 0, 1)}, out), Status::kInvalidInput);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(geregion::FromCurves({ln(0, 0, 1, 0), ln(2, 0, 5, 0)}, out), Status::kInvalidInput);  // collinear
  std::vector<Curve> skew = boxLines(0, 0, 1, 1);
  // A single line rising along Z is enough to take the set out of the common plane.
  skew.push_back(Curve::line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 1)));
  EXPECT_EQ(geregion::FromCurves(skew, out), Status::kNotCoplanar);
  EXPECT_TRUE(out.empty());

  // Nested circles without contact: two full disks, no hole.
  ASSERT_EQ(geregion::FromCurves({Curve::circle(AcGePoint3d::kOrigin, 2), Curve::circle(AcGePoint3d::kOrigin, 1)}, out),
            Status::kOk);
  ASSERT_EQ(out.size(), 2u);
  // 4 pi and pi. Were the inner circle cut out of the outer one, the sum would be 4 pi.
  EXPECT_NEAR(out[0].area() + out[1].area(), 5 * kPi, 1e-9);

  // Ends that miss each other by less than the join tolerance still close.
  ASSERT_EQ(geregion::FromCurves({ln(0, 0, 1, 0), ln(1, 1e-8, 1, 1), ln(1, 1, 0, 1), ln(0, 1, 0, 2e-8)}, out),
            Status::kOk);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].area(), 1, 1e-7);

  // A square in a tilted plane keeps its size; the normal points up.
  AcGeVector3d n = AcGeVector3d(0, -1, 1).normal();
  AcGeMatrix3d toTilted = AcGeMatrix3d::planeToWorld(n);
  std::vector<Curve> tilted;
  // Taken by value, because the ends are moved in place. Lines need nothing but their two ends
  // transformed.
  for (Curve c : boxLines(0, 0, 2, 3)) {
    c.start.transformBy(toTilted);
    c.end.transformBy(toTilted);
    tilted.push_back(c);
  }
  ASSERT_EQ(geregion::FromCurves(tilted, out), Status::kOk);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].area(), 6, 1e-9);
  EXPECT_TRUE(out[0].normal().isEqualTo(n, [] {
    AcGeTol t;
    t.setEqualVector(1e-12);
    return t;
  }()));
  // The corner at the plane's origin is the lowest-left one, so the loop has to start there.
  EXPECT_TRUE(out[0].loopPoints()[0][0].isEqualTo(toTilted * AcGePoint3d(0, 0, 0), [] {
    AcGeTol t;
    t.setEqualPoint(1e-12);
    return t;
  }()));
}

TEST(RegionFromCurves, PolylineSegmentsWithBulges) {
  // A stadium: two straight sides and two half-circle ends, clockwise as drawn.
  std::vector<Curve> c = {
      Curve::segment({0, 0}, {4, 0}, 0, 5), Curve::segment({4, 0}, {4, 2}, 1, 5),
      Curve::segment({4, 2}, {0, 2}, 0, 5), Curve::segment({0, 2}, {0, 0}, 1, 5)};
  std::vector<Region> out;
  ASSERT_EQ(geregion::FromCurves(c, out), Status::kOk);
  ASSERT_EQ(out.size(), 1u);
  // A rectangle of 4 by 2 plus two half disks of radius 1 gives 8 + pi; the outline is two sides
  // of 4 and a full circle, 8 + 2 pi.
  EXPECT_NEAR(out[0].area(), 8 + kPi, 1e-9);
  EXPECT_NEAR(out[0].perimeter(), 8 + 2 * kPi, 1e-9);
  EXPECT_NEAR(out[0].elevation(), 5, 1e-12);
  // Edges back as world curves: arcs run counter-clockwise between the edge ends.
  const Region& st = out[0];
  for (const Edge& e : st.faces()[0].outer.edges) {
    Curve w = Curve::segment(e.start, e.end, e.bulge, st.elevation(), st.normal());
    if (w.kind == Curve::kLine) {
      EXPECT_TRUE(w.start.isEqualTo(st.toWorld(e.start)));
      continue;
    }
    // World x and y serve directly as plane coordinates because this region faces up, at elevation
    // 5.
    AcGePoint3d first(w.center.x + w.radius * std::cos(w.startAngle), w.center.y + w.radius * std::sin(w.startAngle), 5);
    // A positive bulge runs counter-clockwise, so the arc's first angle is at the edge's start;
    // with a negative bulge it is at the end.
    EXPECT_TRUE(first.isEqualTo(st.toWorld(e.bulge > 0 ? e.start : e.end), [] {
      AcGeTol t;
      t.setEqualPoint(1e-12);
      return t;
    }()));
  }
  // Seen from below (normal -Z) the same loop gives the same region.
  std::vector<Curve> under;
  for (const Curve& k : c) {
    Curve m = k;
    if (m.kind == Curve::kArc) {
      // The OCS of -Z mirrors x: an arc about -Z from the mirrored angles.
      m.normal = -AcGeVector3d::kZAxis;
      // The centre is rewritten in the mirrored coordinates and brought back to world by the
      // matrix below, so it ends where it began. What changes is the normal and the angles
      // measured about it.
      m.center.x = -m.center.x;
      m.center.z = -m.center.z;
      // World angle t reads as pi - t from below, and the direction of rotation turns round, so
      // the ends swap. An arc from -pi / 2 to pi / 2 becomes pi / 2 to 3 pi / 2, the same half
      // circle.
      double s = kPi - m.endAngle, e = kPi - m.startAngle;
      m.startAngle = s;
      m.endAngle = e;
      m.center = AcGeMatrix3d::planeToWorld(m.normal) * m.center;
    }
    under.push_back(m);
  }
  ASSERT_EQ(geregion::FromCurves(under, out), Status::kOk);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].area(), 8 + kPi, 1e-9);
}

}  // namespace
