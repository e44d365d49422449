/*
 * Checks the render model on small shapes whose results can be worked out by hand. Helpers build
 * point arrays and measure triangles, and the tests then go from vector arithmetic through single
 * faces to the outline, plot and wall builders and the ear cutting beneath them. Most checks look
 * at properties that hold whichever way a shape is cut, such as face counts, total area and the
 * direction of normals. A few rely on the order in which a builder appends its vertices and faces,
 * so changing that order breaks them. The colour and view direction test needs a host fixture,
 * while the rest work on plain values.
 */
#include "RenderModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "acedhost.h"
#include "dbents.h"
#include "razod60.h"

namespace kdhost {
// Declared by hand for the view direction test, which uses it to put a chosen VIEWDIR into the
// host.
void SetSysVarPoint(const std::string& name, const AcGePoint3d& pt);
}

namespace {

AcGePoint3dArray Pts(std::initializer_list<AcGePoint3d> pts) {
  AcGePoint3dArray a;
  for (const auto& p : pts) a.append(p);
  return a;
}

// All points get the same height. The ring stays open unless the caller repeats the first point,
// which is how the tests choose between open and closed outlines.
AcGePoint3dArray Ring(std::initializer_list<std::pair<double, double>> xy, double z = 0) {
  AcGePoint3dArray a;
  for (const auto& p : xy) a.append(AcGePoint3d(p.first, p.second, z));
  return a;
}

// Signed area in plan: positive when a, b, c run counter-clockwise, negative when clockwise.
// (0,0), (4,0), (0,3) gives (4 * 3 - 0 * 0) / 2 = 6.
double TriangleArea(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) {
  return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

int CountKind(const CRenderMesh& m, int kind) {
  int n = 0;
  for (const CRenderFace& f : m.m_faces) n += f.kind == kind;
  return n;
}

// Mean of the face's corners. A triangle's fourth index is filler, so counting it would pull the
// centre towards an unrelated vertex.
CVector3d Centre(const CRenderMesh& m, const CRenderFace& f) {
  CVector3d c;
  int n = f.kind == 7 ? 4 : 3;
  for (int k = 0; k < n; ++k) c += m.m_vertices[f.index[k]];
  c /= n;
  return c;
}

TEST(RenderVector, NormalizeAndCross) {
  // A length of 1e-8 lies under the 1e-7 limit, so the result must be exactly zero and not a
  // blown-up unit vector.
  CVector3d v(0, 0, 1e-8);
  v.Normalize();
  EXPECT_EQ(0, v.x);
  EXPECT_EQ(0, v.z);
  v.Set(3, 0, 4);
  v.Normalize();
  EXPECT_DOUBLE_EQ(0.6, v.x);
  EXPECT_DOUBLE_EQ(0.8, v.z);
  CVector3d c;
  c.Cross(CVector3d(1, 0, 0), CVector3d(0, 1, 0));
  EXPECT_EQ(1, c.z);
  // The difference is (3, 4, 0), whose length is 5.
  EXPECT_DOUBLE_EQ(5, CVector3d(1, 1, 1).Distance(CVector3d(4, 5, 1)));
}

TEST(RenderMesh, FacePlaneAndNormal) {
  CRenderMesh m;
  m.m_vertices = {CVector3d(1, 1, 2), CVector3d(3, 1, 2), CVector3d(3, 4, 5)};
  // Kind 4 is a triangle, so the fourth index, 0, is a filler and names no further corner.
  m.AddFace(CVector3d(1, 2, 3), 0, 1, 2, 0, 4);
  const CRenderFace& f = m.m_faces[0];
  // (B - A) x (C - A) = (2, 0, 0) x (2, 3, 3) = (0, -6, 6); d = -(0 - 6 + 12).
  EXPECT_DOUBLE_EQ(0, f.plane[0]);
  EXPECT_DOUBLE_EQ(-6, f.plane[1]);
  EXPECT_DOUBLE_EQ(6, f.plane[2]);
  EXPECT_DOUBLE_EQ(-6, f.plane[3]);
  // (B - A) x (C - B) = (2, 0, 0) x (0, 3, 3), normalised.
  EXPECT_DOUBLE_EQ(0, f.normal.x);
  EXPECT_NEAR(-std::sqrt(0.5), f.normal.y, 1e-12);
  EXPECT_NEAR(std::sqrt(0.5), f.normal.z, 1e-12);
  EXPECT_EQ(4, f.kind);
  EXPECT_EQ(3, f.colour.z);
}

TEST(RenderMesh, ExtrudedSquareFromEitherWindingAndWithClosingPoint) {
  const CVector3d side(10, 20, 30);
  // The same square twice: counter-clockwise and open, then clockwise with its first point
  // repeated. Both must give the same solid.
  AcGePoint3dArray ccw = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  AcGePoint3dArray cw = Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  for (AcGePoint3dArray* ring : {&ccw, &cw}) {
    // Taken before the call because the builder gets the outline by non-const reference and may
    // change it while working.
    int len = ring->length();
    CRenderMesh m;
    ASSERT_TRUE(AddOutlineToMesh(*ring, 0, 20, side, m));
    // The caller's outline keeps its length (its closing point goes back at the end).
    EXPECT_EQ(len, ring->length());
    if (len == 5) {
      EXPECT_TRUE((*ring)[len - 1].isEqualTo(AcGePoint3d(0, 0, 0)));
    }
    ASSERT_EQ(8u, m.m_vertices.size());
    // One top and four sides; this builder makes no bottom.
    ASSERT_EQ(5u, m.m_faces.size());
    EXPECT_EQ(5, CountKind(m, 7));
    const CRenderFace& top = m.m_faces[0];
    EXPECT_EQ(128, top.colour.x);
    EXPECT_EQ(223, top.colour.y);
    EXPECT_EQ(255, top.colour.z);
    EXPECT_DOUBLE_EQ(1, top.normal.z);
    for (size_t i = 1; i < m.m_faces.size(); ++i) {
      const CRenderFace& f = m.m_faces[i];
      EXPECT_EQ(30, f.colour.z);
      // Side normals point away from the centre (5, 5).
      CVector3d c = Centre(m, f);
      // The dot product of the normal with the offset from the middle is positive for an outward
      // side. The side on y = 0 has its centre at (5, 0), offset (0, -5), and the normal (0, -1),
      // which gives 5.
      EXPECT_GT(f.normal.x * (c.x - 5) + f.normal.y * (c.y - 5), 0) << i;
      EXPECT_NEAR(0, f.normal.z, 1e-12);
    }
    // The lower ring comes first and the upper ring after it, so with four corners index 4 is the
    // first point at full height.
    EXPECT_EQ(0, m.m_vertices[0].z);
    EXPECT_EQ(20, m.m_vertices[4].z);
  }
}

TEST(RenderMesh, OutlineShapes) {
  struct Case {
    const char* name;
    AcGePoint3dArray ring;
    int vertices, triangles, quads;
  } cases[] = {
      {"triangle", Ring({{0, 0}, {4, 0}, {0, 3}}), 6, 1, 3},
      {"L", Ring({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}}), 12, 4, 6},
      {"two points", Ring({{0, 0}, {4, 0}}), 4, 0, 2},
  };
  // An outline of n points gives 2n vertices and n side quads. The six-point L therefore has 12
  // vertices and 6 quads, and its top is cut into 6 - 2 = 4 triangles. Two points enclose nothing,
  // so they leave two sides and no top.
  for (Case& c : cases) {
    CRenderMesh m;
    ASSERT_TRUE(AddOutlineToMesh(c.ring, 1, 3, CVector3d(), m)) << c.name;
    EXPECT_EQ(c.vertices, (int)m.m_vertices.size()) << c.name;
    EXPECT_EQ(c.triangles, CountKind(m, 4)) << c.name;
    EXPECT_EQ(c.quads, CountKind(m, 7)) << c.name;
  }
  CRenderMesh m;
  AcGePoint3dArray one = Ring({{1, 1}});
  EXPECT_FALSE(AddOutlineToMesh(one, 0, 3, CVector3d(), m));
}

TEST(RenderTriangulation, CoversThePolygonWithoutLeavingIt) {
  struct Case {
    const char* name;
    AcGePoint3dArray ring;
    size_t triangles;
    double area;
  } cases[] = {
      {"L", Ring({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}}), 4, 175},
      {"U", Ring({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}), 6, 500},
      {"collinear run", Ring({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {15, 10}, {0, 10}}), 2, 150},
      {"closed square", Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 2, 100},
  };
  // Expected areas: the L is 20 * 5 + 5 * 15 = 175, and the U is 30 * 20 less its 10 * 10 notch,
  // 500. The collinear run has six points but gives two triangles, because the points at 5 and 10
  // lie on a straight edge.
  for (Case& c : cases) {
    // Cutting consumes its outline, so it works on a copy; the original ring is needed below for
    // the inside test.
    AcGePoint3dArray ring(c.ring), tris;
    TriangulatePolygon(ring, tris);
    ASSERT_EQ(c.triangles * 3, (size_t)tris.length()) << c.name;
    double area = 0;
    for (int t = 0; t < tris.length(); t += 3) {
      double a = TriangleArea(tris[t], tris[t + 1], tris[t + 2]);
      // Each triangle must come out counter-clockwise and must not be flat.
      EXPECT_GT(a, 0) << c.name;
      area += a;
      AcGePoint3d mid((tris[t].x + tris[t + 1].x + tris[t + 2].x) / 3,
                      (tris[t].y + tris[t + 1].y + tris[t + 2].y) / 3, 0);
      // The total area alone could match if one triangle lay in a notch while an equal part was
      // left uncovered. The centroid shows that each piece is on the polygon's side.
      EXPECT_TRUE(kdPtInArea(mid, c.ring, false)) << c.name << " triangle " << t / 3;
    }
    EXPECT_NEAR(c.area, area, 1e-9) << c.name;
  }
}

TEST(RenderTriangulation, SegmentCrossing) {
  AcGePoint3dArray sq = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The diagonal meets the ring at its own two ends, which does not count as a crossing.
  EXPECT_FALSE(SegmentCrossesPolygon(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0), sq));
  EXPECT_TRUE(SegmentCrossesPolygon(AcGePoint3d(5, 5, 0), AcGePoint3d(15, 5, 0), sq));
  // The closing edge counts.
  EXPECT_TRUE(SegmentCrossesPolygon(AcGePoint3d(-5, 5, 0), AcGePoint3d(5, 5, 0), sq));
  EXPECT_FALSE(SegmentCrossesPolygon(AcGePoint3d(2, 2, 0), AcGePoint3d(8, 8, 0), sq));
}

TEST(RenderMesh, PlotOutlineIsCentredWithBottomFacingDown) {
  // Clockwise and closed, and far from the origin. Subtracting the centre (105, 205) must leave
  // every corner at plus or minus 5.
  AcGePoint3dArray sq = Ring({{100, 200}, {100, 210}, {110, 210}, {110, 200}, {100, 200}});
  CRenderMesh m;
  ASSERT_TRUE(AddPlotOutlineToMesh(sq, AcGePoint3d(105, 205, 0), CVector3d(1, 2, 3), 12, m));
  EXPECT_EQ(5, sq.length());
  ASSERT_EQ(8u, m.m_vertices.size());
  // Unlike a building, a plot cell also has a bottom: bottom, top and four sides.
  ASSERT_EQ(6u, m.m_faces.size());
  CVector3d sum;
  for (const CVector3d& v : m.m_vertices) {
    EXPECT_EQ(5, std::fabs(v.x));
    EXPECT_EQ(5, std::fabs(v.y));
    sum += v;
  }
  EXPECT_EQ(0, sum.x);
  EXPECT_EQ(0, sum.y);
  EXPECT_EQ(12, m.m_vertices[4].z);
  EXPECT_DOUBLE_EQ(-1, m.m_faces[0].normal.z);
  EXPECT_DOUBLE_EQ(1, m.m_faces[1].normal.z);
  for (const CRenderFace& f : m.m_faces) EXPECT_EQ(2, f.colour.y);
  AcGePoint3dArray l = Ring({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}});
  // The mesh still holds the square here. Face 4 of the square was an upright side, so finding an
  // upward normal there shows the old faces were cleared. The L adds four bottom triangles, then
  // four top ones.
  ASSERT_TRUE(AddPlotOutlineToMesh(l, AcGePoint3d(), CVector3d(), 3, m));
  EXPECT_EQ(8, CountKind(m, 4));
  EXPECT_DOUBLE_EQ(-1, m.m_faces[0].normal.z);
  EXPECT_DOUBLE_EQ(1, m.m_faces[4].normal.z);
}

TEST(RenderMesh, WallsAndRoofFaces) {
  const CVector3d c(128, 223, 255);
  CRenderMesh m;
  AcGePoint3dArray wall = Pts({AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 5),
                               AcGePoint3d(0, 0, 5), AcGePoint3d(0, 0, 0)});
  // The fifth point repeats the first, leaving four distinct corners and so one quad for each side
  // of the wall.
  ASSERT_TRUE(AddWallToMesh(wall, c, m, true));
  ASSERT_EQ(2u, m.m_faces.size());
  EXPECT_NEAR(-m.m_faces[0].normal.y, m.m_faces[1].normal.y, 1e-12);
  EXPECT_NE(0, m.m_faces[0].normal.y);
  AcGePoint3dArray five = Ring({{0, 0}, {10, 0}, {12, 5}, {5, 9}, {0, 5}});
  EXPECT_FALSE(AddWallToMesh(five, c, m, true));
  // The two faces of the wall above were still in the mesh, so a refused wall must also empty it.
  EXPECT_TRUE(m.m_faces.empty());
  EXPECT_TRUE(m.m_vertices.empty());
  // A roof face keeps its vertex heights and is made counter-clockwise.
  AcGePoint3dArray roof = Pts({AcGePoint3d(0, 0, 3), AcGePoint3d(0, 10, 6), AcGePoint3d(5, 12, 7),
                               AcGePoint3d(10, 10, 6), AcGePoint3d(10, 0, 3)});
  // The roof's points run clockwise in plan, so the upward normals below depend on the order being
  // reversed.
  ASSERT_TRUE(AddWallToMesh(roof, c, m, false));
  EXPECT_EQ(3, CountKind(m, 4));
  for (const CRenderFace& f : m.m_faces) EXPECT_GT(f.normal.z, 0);
  // Both end points are at height 3 and the middle one at 7, so these two checks hold whether or
  // not the five points are reversed.
  EXPECT_EQ(3, m.m_vertices[0].z);
  EXPECT_EQ(7, m.m_vertices[2].z);
  AcGePoint3dArray two = Ring({{0, 0}, {1, 1}});
  EXPECT_FALSE(AddWallToMesh(two, c, m, false));
}

TEST(RenderModelHost, ViewDirectionAndEntityColours) {
  kdhost::HostFixture host;
  CVector3d v;
  GetViewDirection(v);
  EXPECT_EQ(0, v.x);
  EXPECT_EQ(-1, v.y);
  EXPECT_EQ(1, v.z);
  // An oblique direction must come back unchanged; the plan view is the one that is replaced.
  kdhost::SetSysVarPoint("VIEWDIR", AcGePoint3d(1, -1, 1));
  GetViewDirection(v);
  EXPECT_EQ(1, v.x);
  EXPECT_EQ(-1, v.y);
  EXPECT_EQ(1, v.z);
  kdhost::SetSysVarPoint("VIEWDIR", AcGePoint3d(0, 0, 1));

  AcDbLine* byLayer = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  AcDbLine* red = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
  AcDbObjectId a, b;
  ASSERT_EQ(Acad::eOk, AddToDb(byLayer, a));
  ASSERT_EQ(Acad::eOk, AddToDb(red, b));
  // Group 62 is the DXF colour number and 1 is red. The other line is left without a colour of its
  // own.
  ASSERT_TRUE(SetEntData(b, 62, 1));
  GetEntityRGB(a, v);
  EXPECT_EQ(201, v.x);
  EXPECT_EQ(201, v.y);
  EXPECT_EQ(201, v.z);
  GetEntityRGB(b, v);
  EXPECT_EQ(255, v.x);
  EXPECT_EQ(0, v.y);
  EXPECT_EQ(0, v.z);
  // A null id takes the same grey as an entity coloured by layer.
  GetEntityRGB(AcDbObjectId(), v);
  EXPECT_EQ(201, v.x);
}

TEST(RenderModel, PointsExtents) {
  double lo[2], hi[2];
  EXPECT_FALSE(GetPointsExtents(Ring({{1, 1}}), lo, hi));
  // The lowest and highest values come from different points, so both axes have to be tracked
  // separately.
  ASSERT_TRUE(GetPointsExtents(Ring({{1, 5}, {-3, 2}, {4, -1}}), lo, hi));
  EXPECT_EQ(-3, lo[0]);
  EXPECT_EQ(-1, lo[1]);
  EXPECT_EQ(4, hi[0]);
  EXPECT_EQ(5, hi[1]);
}

}  // namespace
