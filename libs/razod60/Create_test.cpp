// Creation routines on a headless drawing; the written drawing passes the
// outside reader's audit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "acedhost.h"
#include "razod60.h"
#include "DxfCheck.h"

namespace {

// GoogleTest builds a new fixture for each test, so each gets its own host object.
class Create : public testing::Test {
protected:
  kdhost::HostFixture host;
};

int g_sent = 0;
// Were the commands run at once, their counts would be overwritten and g_sent would end at -1. Run
// afterwards, they take it from -1 to 1.
void SendTwice() {
  SendMsgToAutoCAD("TCOUNT\n");
  SendMsgToAutoCAD("TCOUNT\n");
  g_sent = -1;  // the queued commands run after this handler
}
void Count() { g_sent += 1; }

}  // namespace

TEST_F(Create, ArcTextHatchAndWidths) {
  AcDbObjectId arc;
  // Three points on the unit circle: the centre comes out as (0,0) and the sweep as a half turn.
  ASSERT_TRUE(MakeArc(AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(-1, 0, 0), arc));
  AcDbArc* a = nullptr;
  ASSERT_EQ(acdbOpenObject(a, arc, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(a->center().isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_NEAR(a->radius(), 1, 1e-12);
  EXPECT_NEAR(a->totalAngle(), M_PI, 1e-12);
  a->close();
  // Clockwise through the points: the same arc the other way round.
  ASSERT_TRUE(MakeArc(AcGePoint3d(-1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(1, 0, 0), arc));
  ASSERT_EQ(acdbOpenObject(a, arc, AcDb::kForRead), Acad::eOk);
  // The start angle is that of (1,0), the last point given, because the ends were swapped.
  EXPECT_NEAR(a->startAngle(), 0, 1e-12);
  a->close();
  // Points on one line have no circle through them.
  EXPECT_FALSE(MakeArc(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0), AcGePoint3d(2, 2, 0), arc));

  AcDbObjectId text;
  ASSERT_TRUE(MakeText(AcGePoint3d(5, 5, 0), "\xBD\xA8\xD6\xFE", 2.0, 0, text, "mc"));
  AcDbText* t = nullptr;
  ASSERT_EQ(acdbOpenObject(t, text, AcDb::kForRead), Acad::eOk);
  // The two letters are read apart: "m" sets the vertical mode and "c" the horizontal one.
  EXPECT_EQ(t->horizontalMode(), AcDb::kTextCenter);
  EXPECT_EQ(t->verticalMode(), AcDb::kTextVertMid);
  EXPECT_TRUE(t->alignmentPoint().isEqualTo(AcGePoint3d(5, 5, 0)));
  t->close();
  EXPECT_GT(GetTextWid(text), 0);
  EXPECT_GT(GetPickBoxHeight(), 0);

  AcDbObjectId circle, hatch;
  ASSERT_TRUE(MakeCircle(AcGePoint3d(20, 0, 0), 2, circle));
  AcDbObjectIdArray boundary;
  boundary.append(circle);
  ASSERT_TRUE(MakeHatch(boundary, "solid", 1.0, 0.0, hatch));
  AcDbHatch* h = nullptr;
  ASSERT_EQ(acdbOpenObject(h, hatch, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(h->numLoops(), 1);
  EXPECT_TRUE(h->isSolidFill());
  double area = 0;
  h->getArea(area);
  // The circle becomes two half-circle segments with bulge 1. Losing the bulges would leave a flat
  // loop of area 0 instead of pi * 2 * 2.
  EXPECT_NEAR(area, M_PI * 4, 1e-6);
  h->close();
  // An empty boundary yields no loop, so no hatch is made.
  EXPECT_FALSE(MakeHatch(AcDbObjectIdArray(), "solid", 1.0, 0.0, hatch));

  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 20, 0));
  pts.append(AcGePoint3d(10, 20, 0));
  AcDbObjectId pl;
  ASSERT_TRUE(CreatePline(pts, pl, 0, 0.5));

  std::string path = testing::TempDir() + "/razod60_create.dxf";
  // Written last, so the check covers the entities made above together.
  ASSERT_EQ(host.Database()->dxfOut(path.c_str()), Acad::eOk);
  EXPECT_EQ("", KdDxfCheck(path));
}

TEST_F(Create, TypedTextRunsAfterTheHandler) {
  acedRegCmds->addCommand("RAZOD_SEND", "TSEND", "TSEND", ACRX_CMD_MODAL, SendTwice);
  acedRegCmds->addCommand("RAZOD_SEND", "TCOUNT", "TCOUNT", ACRX_CMD_MODAL, Count);
  host.Run(std::vector<std::string>{"TSEND"});
  EXPECT_EQ(g_sent, 1);  // -1 set by the handler, then two runs
  // Takes the commands out of the registry again, so that they do not outlast this test.
  acedRegCmds->removeGroup("RAZOD_SEND");
}
