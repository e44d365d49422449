/*
 * Checks building loading, shadow rings, level crossings and roof extraction against coordinates
 * worked out by hand. The ring tests throw every shadow towards +y, so a point h above the plane
 * lands h times the cotangent away and the expected values follow from the heights. Tests that
 * read entities first create a HostFixture, then draw with the helpers and load by id; the roof
 * item test fills its records directly and needs no drawing.
 */
#include "ShadowRings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "acedhost.h"

using namespace engine_test;

namespace {
// An azimuth of pi/2 points along +y. With the default cotangent a height of 30 gives a shadow 30
// long; with 0.5 it gives 15.
CSolarStep North(double cot = 1.0) {
  CSolarStep s;
  s.m_dShadowAzimuth = M_PI / 2;
  s.m_dCotAltitude = cot;
  return s;
}
AcGeTol Tol() {
  AcGeTol t;
  t.setEqualPoint(1e-9);
  return t;
}
void ExpectRing(const std::vector<AcGePoint3d>& want, const AcGePoint3dArray& got, const char* name) {
  // A wrong count leaves only this helper, not the calling test, and keeps the loop from indexing
  // past the end of want.
  ASSERT_EQ((int)want.size(), got.length()) << name;
  for (int i = 0; i < got.length(); ++i) {
    // The expected z is copied in, so only x and y are compared; a wrong z in the ring goes
    // unnoticed here.
    AcGePoint3d g(got[i].x, got[i].y, want[i].z);
    EXPECT_TRUE(g.isEqualTo(want[i], Tol())) << name << " point " << i << ": " << got[i].x << "," << got[i].y;
  }
}
}  // namespace

TEST(ShadowBuilding, Loaders) {
  kdhost::HostFixture host;
  CShadowBuilding line;
  AcDbObjectId lineId = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 30, engine_names::kBuildingLayer);
  ASSERT_TRUE(line.LoadFromEntity(lineId));
  // This loader adds the midpoint of a line, then closes the ring on the start. The millimetre
  // loader below gives no midpoint and does not set the line-like flag.
  ExpectRing({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 0, 0}}, line.m_outline, "line");
  EXPECT_TRUE(line.m_bLineLike);
  EXPECT_EQ(line.m_outline, line.m_boxRing);
  CShadowBuilding mm;
  ASSERT_TRUE(mm.LoadFromEntityMm(lineId));
  ExpectRing({{0, 0, 0}, {10000, 0, 0}, {0, 0, 0}}, mm.m_outline, "line in millimetres");
  EXPECT_FALSE(mm.m_bLineLike);
  EXPECT_EQ(mm.m_outline, mm.m_boxRing);

  CShadowBuilding rect;
  ASSERT_TRUE(rect.LoadFromEntity(AddBox(0, 0, 20, 10, 2, 28)));
  EXPECT_FALSE(rect.m_bLineLike);
  // Elevation 2 plus thickness 28.
  EXPECT_EQ(30.0, rect.m_dTop);
  ASSERT_EQ(5, rect.m_boxRing.length());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rect.ContainsPoint(rect.m_boxRing[i], true)) << i;

  CShadowBuilding zigzag;
  // Four vertices that double back along one axis enclose no area, so the outline still counts as
  // a line.
  ASSERT_TRUE(zigzag.LoadFromEntity(AddPline({{0, 0}, {10, 0}, {5, 0}, {20, 0}}, false, 0, 10)));
  EXPECT_TRUE(zigzag.m_bLineLike);

  CShadowBuilding ell;
  ASSERT_TRUE(ell.LoadFromEntity(AddPline({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {0, 20}}, true, 0, 10)));
  // Along the longest edge (east): back corners on the west side first.
  ExpectRing({{0, 20, 0}, {0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}}, ell.m_boxRing, "L box");

  AcGePoint3d p(1.5, -2, 7);
  ScalePointToMm(&p);
  ScalePointToMetres(&p);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1.5, -2, 7), Tol()));

  AcGePoint3dArray square;
  for (auto q : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(0, 0, 0)})
    square.append(q);
  // The bottom edge of the square has its outside towards -y, which is 3/2 pi. Swapping the edge's
  // ends, as the next check does, must not turn the answer inwards.
  EXPECT_NEAR(3 * M_PI / 2, GetEdgeOutwardAngle(square[0], square[1], square, 1), 1e-12);
  EXPECT_NEAR(3 * M_PI / 2, GetEdgeOutwardAngle(square[1], square[0], square, 1000), 1e-12);
}

TEST(ShadowRings, BuildingRings) {
  kdhost::HostFixture host;
  CAnalysisParams params;
  CShadowBuilding box, raised;
  ASSERT_TRUE(box.LoadFromEntity(AddBox(0, 0, 10, 10, 0, 30)));
  ASSERT_TRUE(raised.LoadFromEntity(AddBox(0, 0, 10, 10, 10, 20)));
  CRingList rings;
  AcGePoint3dArray ring;

  // The top is at 0 + 30, level with the plane, so nothing stands above it to cast a shadow.
  params.m_dPlaneHeight = 30;
  EXPECT_FALSE(GetWallShadows(params, box, North(), rings));
  EXPECT_FALSE(GetTopOutlineShadow(1, box, params, North(), ring));
  EXPECT_FALSE(GetTopShadowRing(&params, North(), box, ring));
  EXPECT_FALSE(GetBoxShadows(&params, North(), box, rings));
  EXPECT_FALSE(GetBoxSweepShadow(&params, North(), box, ring));

  params.m_dPlaneHeight = 0;
  ASSERT_TRUE(GetWallShadows(params, box, North(), rings));
  ASSERT_EQ(4, rings.length());
  ExpectRing({{0, 30, 0}, {10, 30, 0}, {10, 0, 0}, {0, 0, 0}, {0, 30, 0}}, rings[0], "wall on the plane");
  ASSERT_TRUE(GetWallShadows(params, raised, North(), rings));
  // Base 10 and top 30 land 10 and 30 away from the wall, so the ring starts clear of y = 0.
  ExpectRing({{0, 30, 0}, {10, 30, 0}, {10, 10, 0}, {0, 10, 0}, {0, 30, 0}}, rings[0], "raised wall");
  ASSERT_TRUE(GetTopShadowRing(&params, North(), box, ring));
  EXPECT_EQ(5, ring.length());
  ASSERT_TRUE(GetBoxShadows(&params, North(), box, rings));
  EXPECT_EQ(5, rings.length());

  // Sweep: the top's shadow beyond the far side of the box.
  ASSERT_TRUE(GetBoxSweepShadow(&params, North(), box, ring));
  EXPECT_EQ(5, ring.length());
  // The top at 30 moves 30 * 0.5 = 15, while the far side of the base's shadow is at 10 + 10 * 0.5
  // = 15. No gap is left between them, so the call succeeds with an empty ring.
  ASSERT_TRUE(GetBoxSweepShadow(&params, North(0.5), raised, ring));  // 15 <= 10 + 5
  EXPECT_EQ(0, ring.length());

  // A line loaded in millimetres keeps its three-point ring as its box: the
  // sweep refuses it before reading corners.
  CShadowBuilding line;
  ASSERT_TRUE(line.LoadFromEntityMm(AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 30, "0")));
  EXPECT_FALSE(GetBoxSweepShadow(&params, North(), line, ring));
  EXPECT_TRUE(ring.isEmpty());
  CShadowBuilding point;
  EXPECT_FALSE(point.LoadFromEntity(AddPline({{0, 0}}, false, 0, 30)));
}

TEST(ShadowRings, RoofItemsAndCrossings) {
  CAnalysisParams params;
  CRoofEdge line;
  line.m_nKind = 2;
  line.m_start.set(0, 0, 0);
  line.m_end.set(10, 0, 0);
  line.m_dBase = 0, line.m_dHeight = 30, line.m_dStartRise = 3, line.m_dEndRise = 5;
  AcGePoint3dArray ring;
  ASSERT_TRUE(GetRoofEdgeShadow(1, params, line, North(), ring));
  // The upper side lies at 30 + 3 = 33 and 30 + 5 = 35, the lower at 30. This ring has four points
  // and does not repeat its first, unlike the wall rings.
  ExpectRing({{0, 33, 0}, {10, 35, 0}, {10, 30, 0}, {0, 30, 0}}, ring, "roof line");

  CRoofEdge along = line;
  // Both directions along y are tried, because an edge parallel to the shadow collapses to a line.
  along.m_end.set(0, 10, 0);
  EXPECT_FALSE(GetRoofEdgeShadow(1, params, along, North(), ring));
  along.m_end.set(0, -10, 0);
  EXPECT_FALSE(GetRoofEdgeShadow(1, params, along, North(), ring));

  // One end 2 above the plane, the other 1 below.
  CRoofEdge cut;
  cut.m_nKind = 2;
  cut.m_start.set(0, 0, 0);
  cut.m_end.set(9, 0, 0);
  cut.m_dHeight = 10, cut.m_dStartRise = 2, cut.m_dEndRise = -1;
  params.m_dPlaneHeight = 10;
  ASSERT_TRUE(GetWallSegmentShadow(params, cut, North(), ring));
  // The top falls from 2 above the plane to 1 below over a length of 9, so it meets the plane at 9
  // * 2 / 3 = 6. Only the triangle up to there casts a shadow.
  ExpectRing({{0, 2, 0}, {0, 0, 0}, {6, 0, 0}, {0, 2, 0}}, ring, "crossing wall");

  AcGePoint3d x;
  ASSERT_TRUE(ClipWallShadow(AcGePoint3d(0, 0, 0), AcGePoint3d(8, 0, 0), 10, 2, 5, &x));
  EXPECT_TRUE(x.isEqualTo(AcGePoint3d(5, 0, 0), Tol()));  // 3/8 of the way from p2 to p1
  ASSERT_TRUE(GetPlaneCrossing(AcGePoint3d(4, 5, 0), AcGePoint3d(4, 5, 10), 3, &x));
  EXPECT_TRUE(x.isEqualTo(AcGePoint3d(4, 5, 3), Tol()));
  // The level only touches the upper end, which is not counted as a crossing.
  EXPECT_FALSE(GetPlaneCrossing(AcGePoint3d(4, 5, 0), AcGePoint3d(4, 5, 10), 10, &x));

  CRoofEdge face;
  face.m_nKind = 2;
  face.m_bSloped = true;
  for (auto p : {AcGePoint3d(0, 0, 1), AcGePoint3d(5, 0, 1), AcGePoint3d(5, 5, 2)}) face.m_points.append(p);
  // The highest point of the face is at z = 2, below the plane, so both routines must refuse it.
  params.m_dPlaneHeight = 3;
  EXPECT_FALSE(GetSlopedFaceShadow(params, face, North(), ring));
  EXPECT_FALSE(GetRoofEdgeShadow(1, params, face, North(), ring));
}

TEST(IrregularRoofs, Extraction) {
  kdhost::HostFixture host;
  const char* roof = engine_names::kRoofLayer;
  AcDbObjectIdArray ids;
  CRoofEdgeList out;
  EXPECT_EQ(0, ExtractIrregularRoofs(ids, out));

  AcDbObjectId ridge = AddLine(AcGePoint3d(0, 0, 33), AcGePoint3d(10, 0, 35), 0, roof);
  // The stored z of 30 is the level the rises are measured from: 33 - 30 = 3 and 35 - 30 = 5.
  SetRoofHeight(ridge, AcGePoint3d(0, 0, 30));
  ids.append(ridge);
  ids.append(AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 0, 6, roof));
  ids.append(AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, 0, 6, roof));
  ids.append(AddRegion({{0, 0, 0}, {5, 0, 0}, {5, 5, 1}}, roof));
  ids.append(AddRegion({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, "OTHER"));  // no divided points
  // One line, four edges of the closed outline, three of the open one and one region. The results
  // keep the order of the ids, which puts the region at index 8.
  ASSERT_EQ(1 + 4 + 3 + 1, ExtractIrregularRoofs(ids, out));
  EXPECT_EQ(2, out[0].m_nKind);
  EXPECT_EQ(3.0, out[0].m_dStartRise);
  EXPECT_EQ(5.0, out[0].m_dEndRise);
  EXPECT_EQ(30.0, out[0].m_dHeight);
  // Edge ends are flattened to z = 0; the heights live in the height and rise fields.
  EXPECT_EQ(0.0, out[0].m_end.z);
  EXPECT_EQ(1, out[1].m_nKind);
  EXPECT_EQ(6.0, out[1].m_dHeight);
  EXPECT_TRUE(out[8].m_bSloped);

  int scale = 1000;
  SetPanelUnitScaleSource(&scale);
  AcDbObjectId mm = AddLine(AcGePoint3d(0, 0, 33000), AcGePoint3d(10000, 0, 35000), 0, roof);
  SetRoofHeight(mm, AcGePoint3d(0, 0, 30000));
  // With the mark set and a scale of 1000, lengths are divided down: (33000 - 30000) / 1000 = 3.
  MarkDrawingUnits(mm);
  AcDbObjectIdArray one;
  one.append(mm);
  ASSERT_EQ(1, ExtractIrregularRoofs(one, out));
  EXPECT_DOUBLE_EQ(3.0, out[0].m_dStartRise);
  EXPECT_DOUBLE_EQ(5.0, out[0].m_dEndRise);
  EXPECT_DOUBLE_EQ(30.0, out[0].m_dHeight);
  // Drops the address of the local before it goes out of scope.
  SetPanelUnitScaleSource(nullptr);

  ASSERT_EQ(1, ExtractIrregularRoofsMm(one, out));
  // The millimetre version multiplies by 1000 even for the marked entity: 10000 becomes 10000000.
  EXPECT_EQ(10000000.0, out[0].m_end.x);
}
