/*
 * Runs both drawing commands through scripted command lines in a test host and checks the printed
 * prompts, the return code and what is left in model space. Script registers the commands and
 * plays the answers; DrawAbsolute and DrawRelative put the result into g_rc, where the tests read
 * it. Two tables cover faces that end well and points or faces that are refused, and the remaining
 * tests cover vertical planes, default heights, millimetre drawings and the shading done with a
 * drawn face.
 */
#include "RoofDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BuildingRecord.h"
#include "EngineNames.h"
#include "RingTests.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "WallFacesTestSupport.h"
#include "accmd.h"
#include "acdb.h"
#include "acedads.h"
#include "acedhost.h"
#include "acutads.h"
#include "razod60.h"

namespace {

// Command functions return nothing, so the result of DrawRoofFaces is passed to the tests through
// this variable.
int g_rc = 0;

void DrawAbsolute() { g_rc = DrawRoofFaces(false); }
void DrawRelative() { g_rc = DrawRoofFaces(true); }

std::string Script(kdhost::HostFixture& host, const std::vector<std::string>& lines) {
  acedRegCmds->addCommand("ROOF_TEST", "TROOF", "TROOF", ACRX_CMD_MODAL, DrawAbsolute);
  acedRegCmds->addCommand("ROOF_TEST", "TROOFR", "TROOFR", ACRX_CMD_MODAL, DrawRelative);
  // Cleared first, so a command that did not run cannot leave an earlier RTNORM behind.
  g_rc = 0;
  return host.Run(lines);
}

using roof_test::Corners;
using roof_test::Has;

// Type@layer of every entity of model space, in drawing order.
std::vector<std::string> Entities() { return roof_test::Inventory(); }

// Ids of the regions in model space.
AcDbObjectIdArray Faces() { return roof_test::EntitiesOf("REGION"); }

// Checks the unit marker, the roof point and the layer that MakeRoofFace gives a region.
void ExpectFaceData(AcDbObjectId face) {
  CString mark;
  EXPECT_TRUE(GetXdata(face, engine_names::kUnitMarkApp, engine_names::kTextKey, 1000, mark));
  EXPECT_EQ(CString("5.5"), mark);
  // Starts away from the origin, so the comparison with (0, 0, 0) passes only if the read filled
  // it in.
  AcGePoint3d p(1, 1, 1);
  EXPECT_TRUE(GetXdata(face, engine_names::kRoofHeightApp, engine_names::kRoofHeightKey, 1010, p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(0, 0, 0)));
  CString layer;
  GetEntData(face, 8, layer);
  EXPECT_EQ(CString(engine_names::kRoofLayer), layer);
}

}  // namespace

// Faces that end well: the drawing holds exactly one face with these corners,
// its data, and nothing temporary.
TEST(RoofDrawing, DrawnFaces) {
  // Each line answers one prompt, and an empty line is Enter. In the relative case base 3 with
  // heights 0, 2 and -1 gives 3, 5 and 2; the plane rises 2 along x and falls 3 along y, so the
  // fourth vertex at (0, 10) lies at 0, shown as -3 relative to the base.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Listed in text order, not in the order drawn, so "0,10,10" stands before "10,0,10".
    std::vector<std::string> corners;
    std::vector<std::string> shown;  // texts the run must print
  } cases[] = {
      {"triangle closed with Enter, defaults carried over",
       {"TROOF", "0,0", "", "10,0", "10", "0,10", "", "", ""},
       {"0,0,0", "0,10,10", "10,0,10"},
       {u8"\n回车退出 /指定起点:", u8"\n输入该点绝对高度(m):<0>", u8"\n回车返回 /下一顶点:",
        u8"\n输入该点绝对高度(m):<10>", u8"\n回车返回 /回退U /下一顶点:",
        u8"\n回车闭合 /回退U /下一顶点:"}},
      {"fourth vertex on the plane, closed at the start point",
       {"TROOF", "0,0", "10", "10,0", "10", "10,10", "20", "0,10", "0,0", ""},
       {"0,0,10", "0,10,20", "10,0,10", "10,10,20"},
       {u8"\n该顶点绝对高度为20米"}},
      {"the same face closed with Enter",
       {"TROOF", "0,0", "10", "10,0", "10", "10,10", "20", "0,10", "", ""},
       {"0,0,10", "0,10,20", "10,0,10", "10,10,20"},
       {}},
      {"fractional height shown stripped",
       {"TROOF", "0,0", "2.5", "10,0", "2.5", "10,10", "3", "0,10", "", ""},
       {"0,0,2.5", "0,10,3", "10,0,2.5", "10,10,3"},
       {u8"\n该顶点绝对高度为3米", u8"<2.5>"}},
      {"U takes back the last edge; U at the start point takes back nothing",
       {"TROOF", "0,0", "5", "10,0", "5", "U", "u", "20,0", "7", "20,20", "", "", ""},
       {"0,0,5", "20,0,7", "20,20,7"},
       {u8"\n回车返回 /下一顶点:"}},
      {"relative heights on a base, a negative one allowed",
       {"TROOFR", "3", "0,0", "", "10,0", "2", "10,10", "-1", "0,10", "", ""},
       {"0,0,3", "0,10,0", "10,0,5", "10,10,2"},
       {u8"\n输入基高(m)<0>:", u8"\n输入该点相对高度(m):<0>", u8"\n输入该点相对高度(m):<2>",
        u8"\n该顶点相对高度为-3米"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    // Set to a known layer because MakeRoofFace makes the roof layer current; the check at the end
    // of the loop expects "0" again after the command.
    SetSysVar("CLAYER", "0");
    std::string out = Script(host, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    EXPECT_EQ(RTNORM, g_rc);
    AcDbObjectIdArray faces = Faces();
    // Must stop the test when it fails, since faces[0] is read next.
    ASSERT_EQ(1, faces.length()) << out;
    EXPECT_EQ(c.corners, Corners(faces[0])) << out;
    ExpectFaceData(faces[0]);
    // Compares the whole of model space, so a leftover temporary edge or construction polyline
    // fails the case too.
    EXPECT_EQ(std::vector<std::string>{"REGION@KD_RZ_WD"}, Entities()) << out;
    CString layer;
    GetSysVar("CLAYER", layer);
    EXPECT_EQ(CString("0"), layer);
  }
}

// Runs that refuse points or drop the face: what they say, and that nothing
// is left behind.
TEST(RoofDrawing, RefusedPointsAndDroppedFaces) {
  // How some cases work: (0.0005, 0) is within the 0.001 tolerance of the start and counts as
  // repeated. The edge from (0, 10) to (5, -5) meets the first edge near x = 3.33. After Esc at
  // its height prompt (10, 0) can be picked again, because the point had not been stored.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // Faces expected at the end; a refused point can still leave one, since the script goes on and
    // closes the face with the vertices it has.
    int faces;
    std::vector<std::string> shown;
  } cases[] = {
      {"typed text at the start and vertex prompts",
       {"TROOF", "abc", "0,0", "1", "xyz", "^C", ""},
       0,
       {u8"\n无效输入!", u8"无效输入!"}},
      {"repeated point with fewer than three vertices",
       {"TROOF", "0,0", "1", "0.0005,0", "^C", ""},
       0,
       {u8"\n重复点，请重新指定!"}},
      {"an earlier vertex other than the start",
       {"TROOF", "0,0", "1", "10,0", "1", "10,10", "1", "10,0", "", ""},
       1,
       {u8"\n指定起点或回车闭合!"}},
      {"a crossing edge",
       {"TROOF", "0,0", "1", "10,0", "1", "10,10", "1", "0,10", "5,-5", "", ""},
       1,
       {u8"\n不能交叉!"}},
      {"three collinear vertices",
       {"TROOF", "0,0", "0", "10,0", "0", "20,0", "0", "20,10", "^C", ""},
       0,
       {u8"\n三点共线，请重新指定!"}},
      {"Enter with two vertices drops them",
       {"TROOF", "0,0", "1", "10,0", "1", "", ""},
       0,
       {}},
      {"Esc at a vertex prompt drops the face and its edges",
       {"TROOF", "0,0", "1", "10,0", "1", "10,10", "1", "^C", ""},
       0,
       {}},
      {"Esc at a height prompt keeps the vertices drawn so far",
       {"TROOF", "0,0", "1", "10,0", "^C", "10,0", "1", "10,10", "1", "", ""},
       1,
       {}},
      {"Esc at the start height goes back to the start prompt",
       {"TROOF", "0,0", "^C", "^C"},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    std::string out = Script(host, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    EXPECT_EQ(RTNORM, g_rc);
    EXPECT_EQ(c.faces, Faces().length()) << out;
    // Model space may hold the finished faces and nothing else, which also covers edges of dropped
    // faces.
    EXPECT_EQ(size_t(c.faces), Entities().size()) << out;
  }
}

// The plane is first needed at the fourth pick, so the vertical one shows up there and not when
// the third vertex is entered. U then removes (20, 0, 4), and (20, 10) with height 4 takes its
// place as a new third vertex with a typed height.
TEST(RoofDrawing, VerticalPlaneAndUndoOfTheThirdVertex) {
  kdhost::HostFixture host;
  // The third vertex stands above the first edge: the plane is a wall.
  std::string out = Script(host, {"TROOF", "0,0", "0", "10,0", "0", "20,0", "4", "20,10", "U",
                                  "20,10", "4", "", ""});
  EXPECT_TRUE(Has(out, u8"所画的面为立壁，请选择“画立壁”命令！")) << out;
  EXPECT_TRUE(Has(out, u8"\n三点共线，请重新指定!"));
  AcDbObjectIdArray faces = Faces();
  ASSERT_EQ(1, faces.length()) << out;
  EXPECT_EQ((std::vector<std::string>{"0,0,0", "10,0,0", "20,10,4"}), Corners(faces[0]));
}

// The two modes look up their default in different places: roof vertices for absolute heights,
// picked outlines and roof entities for relative ones. The box top is at 12 and the roof region at
// 7, so the number in the prompt tells which source was used.
TEST(RoofDrawing, HeightDefaultsFromTheModel) {
  kdhost::HostFixture host;
  engine_test::AddBox(0, 0, 10, 10, 0, 12);
  AcDbObjectId roof = engine_test::AddRegion(
      {AcGePoint3d(20, 0, 7), AcGePoint3d(30, 0, 7), AcGePoint3d(30, 10, 7)},
      engine_names::kRoofLayer);
  ASSERT_FALSE(roof.isNull());
  // Absolute: a roof vertex gives its height; a building corner does not count.
  std::string out = Script(host, {"TROOF", "0,0", "", "20,0", "^C", ""});
  EXPECT_TRUE(Has(out, u8"\n输入该点绝对高度(m):<0>")) << out;
  EXPECT_TRUE(Has(out, u8"\n输入该点绝对高度(m):<7>")) << out;
  // Relative: the building top less the base.
  out = Script(host, {"TROOFR", "2", "0,0", "^C", ""});
  EXPECT_TRUE(Has(out, u8"\n输入该点相对高度(m):<10>")) << out;
  // Esc at the base height ends the command at once.
  Script(host, {"TROOFR", "^C"});
  // This return comes before the start prompt, unlike Esc at the start point, which gives RTNORM.
  EXPECT_EQ(RTERROR, g_rc);
}

TEST(RoofDrawing, MillimetreDrawing) {
  kdhost::HostFixture host;
  // Static, so the address handed to SetPanelUnitScaleSource stays valid during the run.
  static const int kMillimetres = 1000;
  SetPanelUnitScaleSource(&kMillimetres);
  std::string out = Script(host, {"TROOF", "0,0", "10", "10000,0", "10", "10000,10000", "12",
                                  "0,10000", "", ""});
  // Reset before the checks, so a failed ASSERT cannot leave the millimetre scale to later tests.
  SetPanelUnitScaleSource(nullptr);
  EXPECT_TRUE(Has(out, u8"\n该顶点绝对高度为12米")) << out;
  AcDbObjectIdArray faces = Faces();
  ASSERT_EQ(1, faces.length()) << out;
  // Plan coordinates are typed in drawing units but heights in metres: 10 becomes 10000, and the
  // plane height 12000 is shown as 12.
  EXPECT_EQ((std::vector<std::string>{"0,0,10000", "0,10000,12000", "10000,0,10000",
                                      "10000,10000,12000"}),
            Corners(faces[0]));
  ExpectFaceData(faces[0]);
}

// A drawn face is what the engine reads as a roof, and it shades as one.
TEST(RoofDrawing, DrawnFaceShadesInThePointTest) {
  kdhost::HostFixture host;
  Script(host, {"TROOF", "0,0", "10", "10,0", "10", "10,10", "10", "0,10", "", ""});
  AcDbObjectIdArray faces = Faces();
  ASSERT_EQ(1, faces.length());
  AcDbObjectIdArray buildings, roofs;
  // The drawn region has to land among the roofs, not the buildings, before it can be read as a
  // roof record.
  SplitRoofEntities(faces, buildings, roofs);
  ASSERT_EQ(1, roofs.length());
  CRoofRecord roof;
  ASSERT_TRUE(roof.ReadFromEntity(roofs[0]));
  // Sun in the south at 45 degrees: the shadow of the face at height 10 falls
  // 10 further north on the ground.
  CSolarStep step;
  step.m_dShadowAzimuth = M_PI / 2;
  // With cotangent 1 a shadow is as long as the height, so the face over y 0 to 10 shades the
  // ground from y 10 to 20. The points at 15 and 12 lie inside, 22 lies beyond and 5 is under the
  // face itself.
  step.m_dCotAltitude = 1.0;
  EXPECT_TRUE(roof.IsPointShaded(AcGePoint3d(5, 15, 0), step));
  EXPECT_TRUE(roof.IsPointShaded(AcGePoint3d(5, 12, 0), step));
  EXPECT_FALSE(roof.IsPointShaded(AcGePoint3d(5, 22, 0), step));
  EXPECT_FALSE(roof.IsPointShaded(AcGePoint3d(5, 5, 0), step));
  // A point above the face is not shaded by it.
  EXPECT_FALSE(roof.IsPointShaded(AcGePoint3d(5, 15, 11), step));
}
