#include "EntityHelpers.h"

#include <gtest/gtest.h>

#include "acdb.h"
#include "acedads.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "razod60.h"

namespace {
AcDbObjectId Add(AcDbEntity* ent) {
  AcDbObjectId id;
  EXPECT_EQ(Acad::eOk, AddToDb(ent, id));
  return id;
}
}  // namespace

TEST(EntityHelpers, RegionFromClosedCurveOnly) {
  kdhost::HostFixture host;
  AcDbObjectId circle = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 5.0));
  AcDbObjectId region;
  ASSERT_TRUE(MakeRegionFromEntity(circle, &region));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, region, AcDb::kForRead));
  EXPECT_NE(nullptr, AcDbRegion::cast(ent));
  ent->close();

  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObjectId none;
  EXPECT_FALSE(MakeRegionFromEntity(line, &none));
  EXPECT_FALSE(MakeRegionFromEntity(AcDbObjectId(), &none));
}

TEST(EntityHelpers, ExplodeSelectionCollectsThePieces) {
  kdhost::HostFixture host;
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0)));
  ads_name last;
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  AcDbPolyline* pline = new AcDbPolyline;
  pline->addVertexAt(0, AcGePoint2d(0, 0));
  pline->addVertexAt(1, AcGePoint2d(10, 0));
  pline->addVertexAt(2, AcGePoint2d(10, 10));
  pline->addVertexAt(3, AcGePoint2d(0, 10));
  AcDbObjectId plineId = Add(pline);
  ads_name name, ss, out;
  ASSERT_EQ(Acad::eOk, acdbGetAdsName(name, plineId));
  ASSERT_EQ(RTNORM, acedSSAdd(name, nullptr, ss));

  ASSERT_TRUE(ExplodeSelection(ss, out, last));
  long count = 0;
  ASSERT_EQ(RTNORM, acedSSLength(out, &count));
  EXPECT_EQ(3, count);
  AcDbEntity* ent = nullptr;
  EXPECT_NE(Acad::eOk, acdbOpenAcDbEntity(ent, plineId, AcDb::kForRead));  // erased
  acedSSFree(out);
}

TEST(EntityHelpers, RemoveIdsTakesTheFirstMatchOnly) {
  kdhost::HostFixture host;
  AcDbObjectId a = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObjectId b = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)));
  AcDbObjectId c = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 0, 0)));
  AcDbObjectIdArray ids, remove;
  ids.append(a);
  ids.append(b);
  ids.append(a);
  ids.append(c);
  remove.append(a);
  remove.append(c);
  EXPECT_EQ(2, RemoveIds(ids, remove));
  EXPECT_TRUE(ids[0] == b);
  EXPECT_TRUE(ids[1] == a);
}
