/*
 * Checks that a line, a region and a circle give two boundaries without a region reader and three
 * with one, in the order of the ids.
 */
#include "RegionArray.h"

#include <gtest/gtest.h>

#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "razod60.h"

namespace {
bool ThreePoints(AcDbObjectId, AcGePoint3dArray& out) {
  out.append(AcGePoint3d(0, 0, 1));
  out.append(AcGePoint3d(1, 0, 1));
  out.append(AcGePoint3d(0, 1, 1));
  return true;
}
}  // namespace

TEST(RegionArray, OneBoundaryPerEntityWithPoints) {
  kdhost::HostFixture host;
  AcDbObjectId line, circle, region;
  ASSERT_EQ(Acad::eOk, AddToDb(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)), line));
  AcDbCircle* c = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 2.0);
  AcDbVoidPtrArray curves, regions;
  curves.append(c);
  ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
  ASSERT_EQ(Acad::eOk, AddToDb(c, circle));
  ASSERT_EQ(1, regions.length());
  ASSERT_EQ(Acad::eOk, AddToDb(static_cast<AcDbRegion*>(regions[0]), region));

  AcDbObjectIdArray ids;
  ids.append(line);
  ids.append(region);
  ids.append(circle);
  CRegionArray list;
  SetRegionBoundaryReader(nullptr);
  list.FillFromEntities(ids);
  EXPECT_EQ(2, list.GetSize());  // the region gives nothing without a reader

  SetRegionBoundaryReader(ThreePoints);
  // The second fill starts by clearing the two boundaries of the first, so three are left and not
  // five.
  list.FillFromEntities(ids);
  ASSERT_EQ(3, list.GetSize());
  EXPECT_EQ(3, list.Boundary(1)->length());
  EXPECT_GE(list.Boundary(2)->length(), 12);
  // The reader is a global of the process; it goes back to null so that a later test does not
  // inherit it.
  SetRegionBoundaryReader(nullptr);
}
