// The brep walk over regions: face, loop and edge order, loop direction,
// vertices shared by neighbouring edges, curves of straight and arc edges.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "brbftrav.h"
#include "brfltrav.h"
#include "brletrav.h"
#include "brlvtrav.h"
#include "dball.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
#endif

namespace {

using geregion::Curve;
using P = AcGePoint3d;

std::unique_ptr<AcDbRegion> RegionOf(const std::vector<Curve>& curves) {
  std::vector<geregion::Region> out;
  EXPECT_EQ(geregion::Status::kOk, geregion::FromCurves(curves, out));
  auto r = std::make_unique<AcDbRegion>();
  geregion::Region all = out.at(0);
  for (size_t i = 1; i < out.size(); ++i) all.booleanOper(geregion::BoolOp::kUnite, out[i]);
  r->setRegion(all);
  return r;
}

std::vector<Curve> Rect(double x0, double y0, double x1, double y1, double z = 0) {
  P a(x0, y0, z), b(x1, y0, z), c(x1, y1, z), d(x0, y1, z);
  return {Curve::line(a, b), Curve::line(b, c), Curve::line(c, d), Curve::line(d, a)};
}

struct LoopWalk {
  AcBr::LoopType type = AcBr::kUnclassified;
  std::vector<P> points;   // first vertex of every edge, in loop order
};

// Walks faces → loops → edges as the engine does, checking on the way that
// each edge's second vertex is the next edge's first.
std::vector<std::vector<LoopWalk>> Walk(const AcDbEntity& entity) {
  std::vector<std::vector<LoopWalk>> faces;
  AcBrBrep brep;
  EXPECT_EQ(AcBr::eOk, brep.set(entity));
  AcBrBrepFaceTraverser ft;
  EXPECT_EQ(AcBr::eOk, ft.setBrep(brep));
  for (; !ft.done(); ft.next()) {
    faces.emplace_back();
    AcBrFaceLoopTraverser lt;
    EXPECT_EQ(AcBr::eOk, lt.setFace(ft));
    for (; !lt.done(); lt.next()) {
      LoopWalk walk;
      AcBrLoop loop;
      EXPECT_EQ(AcBr::eOk, lt.getLoop(loop));
      EXPECT_EQ(AcBr::eOk, loop.getType(walk.type));
      AcBrLoopEdgeTraverser et;
      EXPECT_EQ(AcBr::eOk, et.setLoop(lt));
      AcBrVertex prevEnd;
      for (; !et.done(); et.next()) {
        AcBrEdge edge;
        AcBrVertex v1, v2;
        EXPECT_EQ(AcBr::eOk, et.getEdge(edge));
        EXPECT_EQ(AcBr::eOk, edge.getVertex1(v1));
        EXPECT_EQ(AcBr::eOk, edge.getVertex2(v2));
        if (!prevEnd.isNull()) {
          EXPECT_TRUE(prevEnd.isEqualTo(&v1));
        }
        prevEnd = v2;
        P p;
        EXPECT_EQ(AcBr::eOk, v1.getPoint(p));
        walk.points.push_back(p);
      }
      // The vertex traverser gives the same points.
      AcBrLoopVertexTraverser vt;
      EXPECT_EQ(AcBr::eOk, vt.setLoop(loop));
      size_t i = 0;
      for (; !vt.done(); vt.next(), ++i) {
        AcBrVertex v;
        P p;
        EXPECT_EQ(AcBr::eOk, vt.getVertex(v));
        EXPECT_EQ(AcBr::eOk, v.getPoint(p));
        EXPECT_TRUE(i < walk.points.size() && p.isEqualTo(walk.points[i]));
      }
      EXPECT_EQ(walk.points.size(), i);
      faces.back().push_back(walk);
    }
  }
  return faces;
}

void ExpectPoints(const std::vector<P>& expected, const std::vector<P>& got) {
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(got[i].isEqualTo(expected[i])) << i << ": " << got[i].x << "," << got[i].y << "," << got[i].z;
}

TEST(Brep, SquareIsOneCounterClockwiseLoopFromItsLowestLeftCorner) {
  auto r = RegionOf(Rect(0, 0, 10, 10));
  auto faces = Walk(*r);
  ASSERT_EQ(1u, faces.size());
  ASSERT_EQ(1u, faces[0].size());
  EXPECT_EQ(AcBr::kLoopExterior, faces[0][0].type);
  ExpectPoints({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)}, faces[0][0].points);

  AcBrBrep brep;
  ASSERT_EQ(AcBr::eOk, brep.set(*r));
  double area = 0, perimeter = 0;
  EXPECT_EQ(AcBr::eOk, brep.getSurfaceArea(area));
  EXPECT_EQ(AcBr::eOk, brep.getPerimeterLength(perimeter));
  EXPECT_DOUBLE_EQ(100, area);
  EXPECT_DOUBLE_EQ(40, perimeter);
}

TEST(Brep, HoleComesAfterTheOuterLoopAndRunsClockwise) {
  auto r = RegionOf(Rect(0, 0, 10, 10));
  auto hole = RegionOf(Rect(3, 3, 6, 6));
  ASSERT_EQ(Acad::eOk, r->booleanOper(AcDb::kBoolSubtract, hole.get()));
  auto faces = Walk(*r);
  ASSERT_EQ(1u, faces.size());
  ASSERT_EQ(2u, faces[0].size());
  EXPECT_EQ(AcBr::kLoopExterior, faces[0][0].type);
  EXPECT_EQ(AcBr::kLoopInterior, faces[0][1].type);
  ExpectPoints({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)}, faces[0][0].points);
  ExpectPoints({P(3, 3, 0), P(3, 6, 0), P(6, 6, 0), P(6, 3, 0)}, faces[0][1].points);
}

TEST(Brep, TwoFacesInOrderWithTheirElevation) {
  std::vector<Curve> curves = Rect(5, 0, 6, 1, 3);
  for (const Curve& c : Rect(0, 0, 1, 2, 3)) curves.push_back(c);
  auto r = RegionOf(curves);
  ASSERT_EQ(2, r->numFaces());
  auto faces = Walk(*r);
  ASSERT_EQ(2u, faces.size());
  ExpectPoints({P(0, 0, 3), P(1, 0, 3), P(1, 2, 3), P(0, 2, 3)}, faces[0][0].points);
  ExpectPoints({P(5, 0, 3), P(6, 0, 3), P(6, 1, 3), P(5, 1, 3)}, faces[1][0].points);

  AcBrBrep brep;
  ASSERT_EQ(AcBr::eOk, brep.set(*r));
  AcBrBrepFaceTraverser ft;
  ft.setBrep(brep);
  ft.next();
  AcBrFace face;
  double area = 0;
  ASSERT_EQ(AcBr::eOk, ft.getFace(face));
  EXPECT_EQ(AcBr::eOk, face.getSurfaceArea(area));
  EXPECT_DOUBLE_EQ(1, area);
}

TEST(Brep, EdgeCurvesAreSegmentsAndArcsAlongTheLoop) {
  // Half disc: the diameter from (0,0) to (10,0), then the arc back over (5,5).
  auto r = RegionOf({Curve::line(P(0, 0, 0), P(10, 0, 0)), Curve::arc(P(5, 0, 0), 5, 0, 3.14159265358979323846)});
  AcBrBrep brep;
  ASSERT_EQ(AcBr::eOk, brep.set(*r));
  AcBrBrepFaceTraverser ft;
  AcBrFaceLoopTraverser lt;
  AcBrLoopEdgeTraverser et;
  ASSERT_EQ(AcBr::eOk, ft.setBrep(brep));
  ASSERT_EQ(AcBr::eOk, lt.setFace(ft));
  ASSERT_EQ(AcBr::eOk, et.setLoop(lt));

  AcBrEdge edge;
  AcGeCurve3d* curve = nullptr;
  ASSERT_EQ(AcBr::eOk, et.getEdge(edge));
  ASSERT_EQ(AcBr::eOk, edge.getCurve(curve));
  std::unique_ptr<AcGeCurve3d> line(curve);
  auto* seg = dynamic_cast<AcGeLineSeg3d*>(curve);
  ASSERT_NE(nullptr, seg);
  EXPECT_TRUE(seg->startPoint().isEqualTo(P(0, 0, 0)));
  EXPECT_TRUE(seg->endPoint().isEqualTo(P(10, 0, 0)));

  ASSERT_EQ(AcBr::eOk, et.next());
  ASSERT_EQ(AcBr::eOk, et.getEdge(edge));
  for (int oriented = 0; oriented < 2; ++oriented) {
    curve = nullptr;
    ASSERT_EQ(AcBr::eOk, oriented ? et.getOrientedCurve(curve) : edge.getCurve(curve));
    std::unique_ptr<AcGeCurve3d> owned(curve);
    auto* arc = dynamic_cast<AcGeCircArc3d*>(curve);
    ASSERT_NE(nullptr, arc);
    EXPECT_TRUE(arc->center().isEqualTo(P(5, 0, 0)));
    EXPECT_NEAR(5, arc->radius(), 1e-9);
    EXPECT_TRUE(arc->startPoint().isEqualTo(P(10, 0, 0)));
    EXPECT_TRUE(arc->endPoint().isEqualTo(P(0, 0, 0)));
    EXPECT_TRUE(arc->isOn(P(5, 5, 0)));
  }
  AcBrVertex v2;
  P end;
  ASSERT_EQ(AcBr::eOk, edge.getVertex2(v2));
  ASSERT_EQ(AcBr::eOk, v2.getPoint(end));
  EXPECT_TRUE(end.isEqualTo(P(0, 0, 0)));

  ASSERT_EQ(AcBr::eOk, et.next());
  EXPECT_TRUE(et.done());
}

TEST(Brep, RefusalsAndEndsOfTraversal) {
  AcBrBrep brep;
  AcDbLine line(P(0, 0, 0), P(1, 1, 0));
  EXPECT_EQ(AcBr::eWrongObjectType, brep.set(line));
  AcDbRegion empty;
  EXPECT_EQ(AcBr::eMissingTopology, brep.set(empty));
  EXPECT_TRUE(brep.isNull());

  AcBrBrepFaceTraverser ft;
  EXPECT_TRUE(ft.done());
  EXPECT_EQ(AcBr::eUninitialisedObject, ft.next());
  EXPECT_EQ(AcBr::eUninitialisedObject, ft.setBrep(brep));
  AcBrFace face;
  EXPECT_EQ(AcBr::eUninitialisedObject, ft.getFace(face));

  // The brep keeps the region as it was when set.
  auto r = RegionOf(Rect(0, 0, 2, 2));
  ASSERT_EQ(AcBr::eOk, brep.set(*r));
  r.reset();
  ASSERT_EQ(AcBr::eOk, ft.setBrep(brep));
  ASSERT_EQ(AcBr::eOk, ft.next());
  EXPECT_TRUE(ft.done());
  EXPECT_EQ(AcBr::eOutOfRange, ft.next());
  EXPECT_EQ(AcBr::eOutOfRange, ft.getFace(face));
  EXPECT_TRUE(face.isNull());
  ASSERT_EQ(AcBr::eOk, ft.restart());
  ASSERT_EQ(AcBr::eOk, ft.getFace(face));
  double area = 0;
  EXPECT_EQ(AcBr::eOk, face.getSurfaceArea(area));
  EXPECT_DOUBLE_EQ(4, area);
}

// A region's SAT text whose chains run in circles is refused: a coedge chain
// that never comes back to its start, a loop or a face that follows itself.
// (Followed to a limit, such a text made a region of a million edges.)
TEST(RegionSat, ChainsThatRunInCirclesAreRefused) {
  const std::string sat = AcDbRegion::toSat(RegionOf(Rect(0, 0, 1, 1))->region());
  geregion::Region read;
  ASSERT_TRUE(AcDbRegion::fromSat(sat, read));
  ASSERT_EQ(1u, read.faces().size());
  EXPECT_EQ(4u, read.faces()[0].outer.edges.size());
  // Records: 3 face, 5 loop, 6 and 11 the first two coedges; the next one of a
  // face, a loop or a coedge is its fourth field.
  struct Case {
    const char* name;
    const char* from;  // a record's start and fourth field as toSat writes them
    const char* to;
  } cases[] = {
      {"coedge back to the second", "coedge $-1 -1 $-1 $16 ", "coedge $-1 -1 $-1 $11 "},
      {"loop after itself", "loop $-1 -1 $-1 $-1 ", "loop $-1 -1 $-1 $5 "},
      {"face after itself", "face $-1 -1 $-1 $-1 ", "face $-1 -1 $-1 $3 "},
  };
  for (const Case& c : cases) {
    std::string bad = sat;
    size_t at = bad.find(c.from);
    ASSERT_NE(std::string::npos, at) << c.name;
    bad.replace(at, std::string(c.from).size(), c.to);
    EXPECT_FALSE(AcDbRegion::fromSat(bad, read)) << c.name;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A region's SAT text, written or read, with an allocation failing at each
// point: it throws, or gives the whole text and the whole region; never a
// text cut short nor a text taken for a bad one.
TEST(RegionSat, AFailedAllocationThrowsAndNeverCutsTheText) {
  const geregion::Region region = RegionOf(Rect(0, 0, 1, 1))->region();
  const std::string sat = AcDbRegion::toSat(region);
  const struct {
    const char* name;
    std::function<bool()> whole;   // the run gave all it should
  } cases[] = {
      {"write", [&] { return AcDbRegion::toSat(region) == sat; }},
      {"read", [&] {
         geregion::Region read;
         return AcDbRegion::fromSat(sat, read) && read.faces().size() == 1 && read.faces()[0].outer.edges.size() == 4;
       }},
  };
  for (const auto& c : cases)
    for (long n = 1;; ++n) {
      g_failIn = n;
      try {
        const bool whole = c.whole();
        const bool reached = g_failIn == 0;
        g_failIn = 0;
        EXPECT_TRUE(whole) << c.name << ": allocation " << n << " failed";
        if (!reached) break;
      } catch (const std::bad_alloc&) {
        g_failIn = 0;
      }
    }
}
#endif

}  // namespace
