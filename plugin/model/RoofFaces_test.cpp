/*
 * Tests the roof face routines directly, without the drawing commands, and the entity picks of
 * RoofPicks through small commands registered for the purpose. The geometric checks are tables of
 * inputs and expected results; those on entities build their own drawing in a fresh host. Output
 * parameters are preset to -1 where a refusal has to leave them unchanged. The pick commands
 * return their results through global variables, which the last test reads after each scripted
 * run.
 */
#include "RoofFaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineNames.h"
#include "RoofPicks.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acdb.h"
#include "acedads.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbents.h"
#include "razod60.h"

namespace {

AcGePoint3dArray Points(const std::vector<AcGePoint3d>& pts) {
  AcGePoint3dArray a;
  for (const AcGePoint3d& p : pts) a.append(p);
  return a;
}

// Counts entities by their DXF type name (group 0), so the tests can tell whether a construction
// polyline stayed behind.
int CountOf(const char* type) {
  AcDbObjectIdArray ids;
  GetSsFromLastEnt(AcDbObjectId(), ids);
  int n = 0;
  for (int i = 0; i < ids.length(); ++i) {
    CString t;
    if (GetEntData(ids[i], 0, t) && t == type) ++n;
  }
  return n;
}

}  // namespace

TEST(RoofFaces, PlaneHeightAt) {
  // The first plane rises 10 over y 0 to 10, so y = 5 gives 10 + 5 = 15 whatever x is. The last
  // two cases have their points on one line in space, one level and one sloping, and neither shows
  // a message box.
  struct Case {
    AcGePoint3d p1, p2, p3;
    bool ok;
    double z;
  } cases[] = {
      {{0, 0, 10}, {10, 0, 10}, {10, 10, 20}, true, 15},  // z = 10 + y at (3, 5)
      {{0, 0, 1}, {4, 0, 1}, {0, 4, 1}, true, 1},         // flat
      {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, false, -1},     // collinear in space
      {{0, 0, 0}, {10, 0, 5}, {20, 0, 10}, false, -1},    // collinear, sloping
  };
  for (const Case& c : cases) {
    // The preset z of -1 is also the expected value of the failing cases, which proves that q is
    // not touched on refusal.
    AcGePoint3d q(3, 5, -1);
    EXPECT_EQ(c.ok, PlaneHeightAt(c.p1, c.p2, c.p3, q));
    EXPECT_NEAR(c.z, q.z, 1e-9);
  }
  // A vertical plane is refused with a message box.
  kdhost::HostFixture host;
  kdhost::BeginCapture();
  AcGePoint3d q(3, 5, -1);
  // The third point stands 4 above the line of the first two, so the points are not collinear and
  // the test reaches the check for a vertical plane.
  EXPECT_FALSE(PlaneHeightAt(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(5, 0, 4), q));
  std::string out = kdhost::EndCapture();
  EXPECT_NE(std::string::npos, out.find(u8"所画的面为立壁，请选择“画立壁”命令！")) << out;
  EXPECT_EQ(-1, q.z);
}

TEST(RoofFaces, CrossesEarlierEdges) {
  // Four vertices without a repeated start, so the new edge runs from (0, 10) and the edges tested
  // are the first two.
  const AcGePoint3dArray square =
      Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  // The edge from (0, 10) to (5, -5) passes y = 0 near x = 3.33, inside the first edge. In the
  // overlap case the new edge runs back from x = 15 to 5 along the first edge; its z of 9 makes no
  // difference, since the test is in plan.
  struct Case {
    AcGePoint3d point;
    AcGePoint3dArray vertices;
    bool crosses;
  } cases[] = {
      {{5, -5, 0}, square, true},                                   // crosses the first edge
      {{-5, 5, 0}, square, false},                                  // outside, no crossing
      {{5, 5, 0}, square, false},                                   // inside
      {{5, -5, 0}, Points({{0, 0, 0}, {10, 0, 0}}), false},        // two vertices: no test
      {{5, 0, 9}, Points({{0, 0, 0}, {10, 0, 0}, {15, 0, 0}}), true},  // overlaps in plan
      {{5, 5, 0}, Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), false},  // last edge untested
  };
  // The cases have no names, so the index is printed to tell which one failed.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].crosses, CrossesEarlierEdges(cases[i].point, cases[i].vertices)) << i;
}

TEST(RoofFaces, FormatHeightText) {
  EXPECT_EQ(CString("2.5"), FormatHeightText(2.5));
  // Guards against trimming the zero that belongs to the number itself.
  EXPECT_EQ(CString("10"), FormatHeightText(10));
  EXPECT_EQ(CString("0"), FormatHeightText(0));
  EXPECT_EQ(CString("-3.125"), FormatHeightText(-3.125));
}

TEST(RoofFaces, IsClosedCurve) {
  kdhost::HostFixture host;
  // Its three corners differ, so the closing flag alone has to make the first point come back at
  // the end of the point list.
  AcDbObjectId closed = engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}}, true, 0, 0, "0");
  AcDbObjectId open = engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}}, false, 0, 0, "0");
  // The end lies about 0.0007 from the start, within the limit of 0.001, although the closing flag
  // is off.
  AcDbObjectId nearly =
      engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}, {0.0005, 0.0005}}, false, 0, 0, "0");
  // Both ends coincide, so the distance alone would call it closed; the point count has to rule it
  // out.
  AcDbObjectId line = engine_test::AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), 0, "0");
  EXPECT_TRUE(IsClosedCurve(closed));
  EXPECT_FALSE(IsClosedCurve(open));
  EXPECT_TRUE(IsClosedCurve(nearly));
  EXPECT_FALSE(IsClosedCurve(line));  // two points only
}

TEST(RoofFaces, MakeRoofFaceFailures) {
  kdhost::HostFixture host;
  kdhost::BeginCapture();
  EXPECT_FALSE(MakeRoofFace(Points({{0, 0, 0}, {1, 0, 0}})));
  // Four vertices off one plane: no face, and the polyline is gone again.
  EXPECT_FALSE(MakeRoofFace(Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 0}})));
  std::string out = kdhost::EndCapture();
  EXPECT_NE(std::string::npos, out.find(u8"\n顶点高不符合共面要求,不能生成面，请重新画!")) << out;
  EXPECT_EQ(0, CountOf("POLYLINE"));
  EXPECT_EQ(0, CountOf("REGION"));
  // A face leaves OSMODE as it was and only the region behind.
  SetSysVar("OSMODE", 33);
  // Coplanar this time: z is half of y at every corner.
  EXPECT_TRUE(MakeRoofFace(Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 5}})));
  EXPECT_EQ(33, GetSysVar("OSMODE"));
  EXPECT_EQ(0, CountOf("POLYLINE"));
  EXPECT_EQ(1, CountOf("REGION"));
}

TEST(RoofFaces, GetRoofVertexHeight) {
  kdhost::HostFixture host;
  engine_test::AddBox(0, 0, 10, 10, 0, 12);
  engine_test::AddLine(AcGePoint3d(40, 0, 3), AcGePoint3d(50, 0, 4), 0, engine_names::kRoofLayer);
  engine_test::AddRegion({AcGePoint3d(20, 0, 7), AcGePoint3d(30, 0, 8), AcGePoint3d(30, 10, 9)},
                         engine_names::kRoofLayer);
  // The model holds a box, a line and a region. The line and the region are on the roof layer, so
  // their vertices may answer; the box corner at (0, 0) must not.
  struct Case {
    AcGePoint3d p;
    bool found;
    double z;
  } cases[] = {
      {{20, 0, 0}, true, 7},    // a face vertex
      {{30, 10, 99}, true, 9},  // plan comparison
      {{50, 0, 0}, true, 4},    // a roof line end
      {{0, 0, 0}, false, -1},   // a building corner is no roof vertex
      {{25, 0, 0}, false, -1},  // on an edge, not at a vertex
  };
  for (const Case& c : cases) {
    // Preset so that the cases without a match also show that z was left alone.
    double z = -1;
    EXPECT_EQ(c.found, GetRoofVertexHeight(c.p, z)) << c.p.x << "," << c.p.y;
    EXPECT_EQ(c.z, z);
  }
}

namespace {
// Results of the pick commands below, which as command functions cannot return anything.
int g_pickRc = 0;
AcDbObjectIdArray g_picked;
AcDbObjectId g_one;

void PickAll() {
  resbuf* filter = acutBuildList(RTDXF0, "LINE", RTNONE);
  AcGePoint3d pick;
  // The filter list is built and released here, after the pick has used it.
  g_pickRc = PickFilteredEntities(g_picked, pick, "\n选择:", filter);
  acutRelRb(filter);
}
void PickFirst() {
  resbuf* filter = acutBuildList(RTDXF0, "LINE", RTNONE);
  AcGePoint3d pick;
  g_pickRc = PickFilteredEntity(g_one, pick, "\n选择:", filter);
  acutRelRb(filter);
}
void PickLayer() {
  resbuf* filter = acutBuildList(RTDXF0, "LINE", RTNONE);
  AcGePoint3d pick;
  // The layer is given in lower case although the line is drawn on KD_RZ_WD, so the test also
  // requires a match that ignores case.
  g_pickRc = PickEntityPreferLayer(g_one, pick, "\n选择:", filter, "kd_rz_wd");
  acutRelRb(filter);
}
}  // namespace

TEST(RoofFaces, PicksWithACrossingSquare) {
  kdhost::HostFixture host;
  acedRegCmds->addCommand("ROOF_PICK_TEST", "TPICKALL", "TPICKALL", ACRX_CMD_MODAL, PickAll);
  acedRegCmds->addCommand("ROOF_PICK_TEST", "TPICKONE", "TPICKONE", ACRX_CMD_MODAL, PickFirst);
  acedRegCmds->addCommand("ROOF_PICK_TEST", "TPICKLAYER", "TPICKLAYER", ACRX_CMD_MODAL, PickLayer);
  // Three lines with the same plan position at z 0, 5 and 9. One pick at (5, 0) crosses all of
  // them, so the order drawn and the layer decide which one is returned.
  AcDbObjectId wall =
      engine_test::AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 0, "0");
  AcDbObjectId roof =
      engine_test::AddLine(AcGePoint3d(0, 0, 5), AcGePoint3d(10, 0, 5), 0, engine_names::kRoofLayer);
  AcDbObjectId other =
      engine_test::AddLine(AcGePoint3d(0, 0, 9), AcGePoint3d(10, 0, 9), 0, "0");
  // Gives the pick at (5, 20) something to hit that is not a LINE.
  engine_test::AddBox(0, 20, 10, 30, 0, 3);

  host.Run(std::vector<std::string>{"TPICKALL", "5,0"});
  EXPECT_EQ(RTNORM, g_pickRc);
  ASSERT_EQ(3, g_picked.length());
  // The first line drawn comes first in the selection, and the single pick below returns the same
  // one.
  EXPECT_EQ(wall, g_picked[0]);
  host.Run(std::vector<std::string>{"TPICKONE", "5,0"});
  EXPECT_EQ(RTNORM, g_pickRc);
  EXPECT_EQ(wall, g_one);
  host.Run(std::vector<std::string>{"TPICKLAYER", "5,0"});
  // The roof line wins although another line was drawn before it.
  EXPECT_EQ(roof, g_one);
  // Esc at the pick: the pick's own answer; a picked outline that the filter
  // rejects and a pick of nothing: told and refused, RTREJ (asked again).
  host.Run(std::vector<std::string>{"TPICKONE", "^C"});
  EXPECT_EQ(RTCAN, g_pickRc);
  // Taken as a starting count, so the later check measures just the two refusals that follow.
  const int refused = kdhost::RefusedLines();
  std::string out = host.Run(std::vector<std::string>{"TPICKONE", "5,20"});
  EXPECT_EQ(RTREJ, g_pickRc);
  out += host.Run(std::vector<std::string>{"TPICKONE", "50,50"});
  EXPECT_EQ(RTREJ, g_pickRc);
  EXPECT_EQ(refused + 2, kdhost::RefusedLines());
  EXPECT_NE(std::string::npos, out.find(u8"未选中指定实体，请重选!")) << out;
  (void)other;
}
