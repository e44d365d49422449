/*
 * Runs the editing routines on small drawings in a headless host and reads the entities back from
 * the database. Each test creates its own host fixture, so no drawing carries over to the next.
 * Entities are closed again before the next routine is called on them, since those routines open
 * them for write or pass them to host commands.
 */
#include "EntityEditing.h"

#include <gtest/gtest.h>

#include "TestDrawing.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbents.h"
#include "headless.h"

using namespace engine_test;

namespace {

// False also when the id does not open as a lightweight polyline; verts is then left unset.
bool IsClosedPline(const AcDbObjectId& id, unsigned* verts = nullptr) {
  AcDbPolyline* pl = nullptr;
  if (acdbOpenObject(pl, id, AcDb::kForRead) != Acad::eOk) return false;
  bool closed = pl->isClosed();
  if (verts) *verts = pl->numVerts();
  pl->close();
  return closed;
}

// Four separate lines that share corners, the last one leading back to the first corner.
void AddSquareOfLines(AcDbObjectIdArray& ids, double x, double y) {
  const AcGePoint3d p[4] = {{x, y, 0}, {x + 10, y, 0}, {x + 10, y + 10, 0}, {x, y + 10, 0}};
  for (int i = 0; i < 4; ++i) ids.append(AddLine(p[i], p[(i + 1) % 4], 0, "0"));
}

}  // namespace

TEST(EntityEditing, JoinCurvesToPolyline) {
  kdhost::HostFixture host;
  AcDbObjectIdArray curves, polylines;
  AcDbObjectId box = AddBox(50, 50, 60, 60, 0, 0, "0");
  AcDbObjectId circle = AddEntity(new AcDbCircle(AcGePoint3d(80, 80, 0), AcGeVector3d::kZAxis, 3), "0");
  curves.append(box);
  curves.append(circle);
  AddSquareOfLines(curves, 0, 0);
  AddSquareOfLines(curves, 100, 0);
  JoinCurvesToPolyline(curves, polylines);
  ASSERT_EQ(4, polylines.length());
  EXPECT_EQ(circle, polylines[0]);  // taken over, last first
  EXPECT_EQ(box, polylines[1]);
  // The eight line ids stay in curves after the join; only the box and the circle are removed from
  // it.
  EXPECT_EQ(8, curves.length());
  for (int i = 2; i < 4; ++i) {
    unsigned n = 0;
    EXPECT_TRUE(IsClosedPline(polylines[i], &n)) << i;
    // Four vertices, not five: the outline is closed by its flag and does not repeat the first
    // corner.
    EXPECT_EQ(4u, n) << i;
  }
}

TEST(EntityEditing, RegionWhereTheCurveIs) {
  kdhost::HostFixture host;
  AcDbObjectId curve = AddBox(1000, 2000, 1010, 2005, 0, 0, "0");
  AcDbObjectId region;
  ASSERT_TRUE(MakeRegionAndMove(curve, region));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, region, AcDb::kForRead));
  EXPECT_TRUE(AcDbRegion::cast(ent) != nullptr);
  AcDbExtents ext;
  ent->getGeomExtents(ext);
  ent->close();
  // The region is built around the origin and moved by (1005, 2002.5), so the least x of -5
  // returns to 1000 and the greatest y of 2.5 to 2005.
  EXPECT_NEAR(1000, ext.minPoint().x, 1e-9);
  EXPECT_NEAR(2005, ext.maxPoint().y, 1e-9);
  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, curve, AcDb::kForRead));
  AcGePoint2d first;
  pl->getPointAt(0, first);
  pl->close();
  // The curve made the trip to the origin and back, so its first corner must be where it was
  // drawn.
  EXPECT_TRUE(first.isEqualTo(AcGePoint2d(1000, 2000)));
}

TEST(EntityEditing, SetEntityElevation) {
  kdhost::HostFixture host;
  // The ends start at different heights, 1 and 5, to show that both are set.
  AcDbObjectId line = AddLine({0, 0, 1}, {5, 0, 5}, 0, "0");
  EXPECT_TRUE(SetEntityElevation(line, 3));
  AcDbLine* l = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(l, line, AcDb::kForRead));
  EXPECT_EQ(3, l->startPoint().z);
  EXPECT_EQ(3, l->endPoint().z);
  l->close();
  AcDbObjectId pline = AddBox(0, 0, 1, 1, 0, 0, "0");
  EXPECT_TRUE(SetEntityElevation(pline, 7));
  AcDbObjectId text = AddEntity(new AcDbText(AcGePoint3d(0, 0, 0), "x", AcDbObjectId(), 1, 0), "0");
  AcDbObjectId poly3d = AddEntity(new AcDb3dPolyline, "0");
  // Text and 3D polylines are refused: the call answers false and shows the message.
  for (AcDbObjectId id : {text, poly3d}) {
    headless::BeginCapture();
    EXPECT_FALSE(SetEntityElevation(id, 2));
    EXPECT_NE(std::string::npos, headless::EndCapture().find(u8"实体不能修改标高!"));
  }
}

TEST(EntityEditing, ClearEntityXdataApp) {
  kdhost::HostFixture host;
  AcDbObjectId plain = AddLine({0, 0, 0}, {1, 0, 0}, 0, "0");
  SetXdata(plain, "OTHERAPP", 1, 1000, "keep");
  // Removing an application the entity does not carry still counts as success, and the other
  // application's data stays.
  EXPECT_TRUE(ClearEntityXdataApp(plain, "KD_TAMBERWIN"));
  CString kept;
  EXPECT_TRUE(GetXdata(plain, "OTHERAPP", 1, 1000, kept));
  EXPECT_EQ(CString("keep"), kept);
  SetXdata(plain, "KD_TAMBERWIN", 1, 1000, "old");
  EXPECT_TRUE(ClearEntityXdataApp(plain, "KD_TAMBERWIN"));
  CString gone;
  EXPECT_FALSE(GetXdata(plain, "KD_TAMBERWIN", 1, 1000, gone));
  EXPECT_TRUE(GetXdata(plain, "OTHERAPP", 1, 1000, kept));
  // A null id is the failing case.
  EXPECT_FALSE(ClearEntityXdataApp(AcDbObjectId(), "KD_TAMBERWIN"));
}
