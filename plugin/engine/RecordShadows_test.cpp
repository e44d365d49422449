/*
 * Checks the shadow outlines against rings worked out by hand. Entities are added to a drawing
 * under the host fixture, read into records and projected with North(), whose cot of 1 makes every
 * shift equal to the height above the plane. The cases cover planes level with the top, raised
 * bases, single walls, roof lines and a sloped face cut by the plane.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BuildingRecord.h"
#include "TestDrawing.h"
#include "acedhost.h"

using namespace engine_test;

namespace {
// Shadows fall due north, cot 1: a point d above the plane moves d north.
CSolarStep North() {
  CSolarStep s;
  s.m_dShadowAzimuth = M_PI / 2;
  s.m_dCotAltitude = 1.0;
  return s;
}

// Order and starting point matter, not just the shape. The length is asserted first because the
// loop indexes want by got's length.
void ExpectRing(const std::vector<AcGePoint3d>& want, const AcGePoint3dArray& got, const char* name) {
  ASSERT_EQ((int)want.size(), got.length()) << name;
  for (int i = 0; i < got.length(); ++i)
    EXPECT_TRUE(got[i].isEqualTo(want[i], [] { AcGeTol t; t.setEqualPoint(1e-9); return t; }()))
        << name << " point " << i << ": " << got[i].x << "," << got[i].y;
}
}  // namespace

TEST(RecordShadows, BuildingPolygons) {
  kdhost::HostFixture host;
  CBuildingRecord box, raised, wall;
  ASSERT_TRUE(box.ReadFromEntity(AddBox(0, 0, 10, 10, 0, 30)));
  ASSERT_TRUE(raised.ReadFromEntity(AddBox(0, 0, 10, 10, 10, 20)));
  ASSERT_TRUE(wall.ReadFromEntity(
      AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 30, engine_names::kBuildingLayer)));
  CPolygonList out;
  EXPECT_FALSE(box.GetShadowPolygons(30, North(), out));
  EXPECT_FALSE(box.GetShadowPolygons(29.99999, North(), out));
  ASSERT_TRUE(box.GetShadowPolygons(0, North(), out));
  EXPECT_EQ(5, out.GetSize());  // four walls and the top
  ExpectRing({{0, 30, 0}, {10, 30, 0}, {10, 0, 0}, {0, 0, 0}, {0, 30, 0}}, out[0], "south wall");
  ASSERT_TRUE(raised.GetShadowPolygons(0, North(), out));
  // Base 10 and height 20: the top edge moves 30 and the lower edge 10.
  ExpectRing({{0, 30, 0}, {10, 30, 0}, {10, 10, 0}, {0, 10, 0}, {0, 30, 0}}, out[0], "raised wall");
  ASSERT_TRUE(wall.GetShadowPolygons(0, North(), out));
  EXPECT_EQ(1, out.GetSize());
}

TEST(RecordShadows, RoofOutlines) {
  kdhost::HostFixture host;
  const char* roof = engine_names::kRoofLayer;
  AcDbObjectId ridge = AddLine(AcGePoint3d(0, 0, 35), AcGePoint3d(10, 0, 40), 0, roof);
  SetRoofHeight(ridge, AcGePoint3d(0, 0, 30));
  CRoofRecord r;
  ASSERT_TRUE(r.ReadFromEntity(ridge));
  AcGePoint3dArray out;
  ASSERT_TRUE(r.GetShadowOutline(0, North(), out));
  ExpectRing({{0, 35, 0}, {10, 40, 0}, {10, 30, 0}, {0, 30, 0}, {0, 35, 0}}, out, "band");

  AcDbObjectId low = AddLine(AcGePoint3d(0, 0, 2), AcGePoint3d(10, 0, -1), 0, roof);
  CRoofRecord l;
  ASSERT_TRUE(l.ReadFromEntity(low));
  ASSERT_TRUE(l.GetShadowOutline(0, North(), out));
  // The line falls from 2 to -1, reaching the plane at x = 10 x 2/3.
  ExpectRing({{0, 2, 0}, {0, 0, 0}, {20.0 / 3, 0, 0}, {0, 2, 0}}, out, "crossing");

  CRoofRecord face;
  ASSERT_TRUE(face.ReadFromEntity(AddRegion({{0, 0, -5}, {10, 0, -5}, {10, 10, 5}, {0, 10, 5}}, roof)));
  ASSERT_TRUE(face.GetShadowOutline(0, North(), out));
  for (int i = 0; i < out.length(); ++i) EXPECT_GE(out[i].y, 5 - 1e-9) << i;  // cut at y 5
  // The face's highest vertex is at 5, below this plane.
  EXPECT_FALSE(face.GetShadowOutline(6, North(), out));
}
