/*
 * Exercises the shared entity routines against a headless drawing database. Each test starts a
 * HostFixture first, adds entities through Add and hands their ids or names to the routine under
 * test. Results are judged by reopening entities, counting a selection, comparing ids or reading
 * extended data back.
 */
#include "EntityHelpers.h"

#include <gtest/gtest.h>

#include <string>

#include "ModelRecords.h"
#include "acdb.h"
#include "acedads.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "headless.h"
#include "razod60.h"

namespace {
// Uses EXPECT, since gtest's ASSERT macros cannot stand in a function that returns a value; after
// a failed add the test is marked failed but still runs on with the id.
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

  // An open line encloses no area, so the call that succeeded for the circle must answer false;
  // the null id below covers a curve that cannot be opened.
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObjectId none;
  EXPECT_FALSE(MakeRegionFromEntity(line, &none));
  EXPECT_FALSE(MakeRegionFromEntity(AcDbObjectId(), &none));
}

TEST(EntityHelpers, ExplodeSelectionCollectsThePieces) {
  kdhost::HostFixture host;
  // This line is only a marker: it must exist before the polyline, because ExplodeSelection
  // collects what follows the entity in last.
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0)));
  ads_name last;
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  // Four vertices without the closed flag make three segments, (0,0)-(10,0), (10,0)-(10,10) and
  // (10,10)-(0,10), hence the count of 3 below.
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
  // From a, b, a, c the first a goes, leaving b, a, c; then c goes, leaving b, a. The second a
  // survives because remove names a only once.
  EXPECT_EQ(2, RemoveIds(ids, remove));
  EXPECT_TRUE(ids[0] == b);
  EXPECT_TRUE(ids[1] == a);
}

// The roof point is stored bit for bit and the application's other items
// stay; a level beyond what every roof reader takes back is refused whole and
// named on the command line (it used to be written, and then skipped by every
// reader).
TEST(EntityHelpers, RoofPointStoredExactlyOrRefusedWhole) {
  kdhost::HostFixture host;
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  ads_name en;
  ASSERT_EQ(Acad::eOk, acdbGetAdsName(en, line));
  ASSERT_TRUE(SetXdata(line, "KD_RZ_WDDG", 10001, 1000, "other"));
  // The sum 0.1 + 0.2 is not the double nearest 0.3, so a value rounded on its way would fail the
  // exact comparison; z sits on the limit itself, which must still be accepted.
  const AcGePoint3d exact(0, 0.1 + 0.2, kMaxStoredRoofLevel);
  ASSERT_TRUE(SetRoofPointXdata(en, exact));
  char handle[32] = "";
  line.handle().getIntoAsciiBuffer(handle, sizeof handle);
  // The bad coordinate is z once and y twice, once negative, so testing z alone or only the upper
  // side would not pass.
  for (const AcGePoint3d& beyond : {AcGePoint3d(0, 0, 1.5e10), AcGePoint3d(0, -2e10, 3), AcGePoint3d(0, 1e300, 0)}) {
    headless::BeginCapture();
    EXPECT_FALSE(SetRoofPointXdata(en, beyond));
    const std::string out = headless::EndCapture();
    EXPECT_NE(std::string::npos, out.find(std::string(u8"屋顶<") + handle + u8">的屋顶高度点数据有误，未写入！")) << out;
  }
  // Read after the three refusals, so it also shows that they left the earlier point in place.
  AcGePoint3d p;
  ASSERT_TRUE(GetXdata(line, "KD_RZ_WDDG", 10101, 1010, p));
  EXPECT_EQ(exact.x, p.x);
  EXPECT_EQ(exact.y, p.y);
  EXPECT_EQ(exact.z, p.z);
  CString other;
  EXPECT_TRUE(GetXdata(line, "KD_RZ_WDDG", 10001, 1000, other));
  EXPECT_EQ(CString("other"), other);
}
