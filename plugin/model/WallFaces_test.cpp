/*
 * Runs the wall commands with scripted answers and checks what stays in the drawing and what was
 * printed. The two table tests give each case a fresh host and feed its lines to the prompts in
 * order; the later tests set up a roof, a plain line or a millimetre scale of their own. The last
 * one reads a drawn wall back as a roof record and tests its shadow.
 */
#include "WallFaces.h"

#include <gtest/gtest.h>

#include "BuildingRecord.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "WallFacesTestSupport.h"
#include "adscodes.h"

using namespace roof_test;

namespace {

int Absolute() { return DrawWalls(false); }
int Relative() { return DrawWalls(true); }

// The wall mark and the layer are spelled out as literals, so a changed constant in the engine
// names shows up as a failure.
void ExpectWallData(AcDbObjectId face) {
  EXPECT_TRUE(HasUnitMark(face));
  CString wall;
  EXPECT_TRUE(GetXdata(face, "WALL", 10002, 1000, wall));
  EXPECT_EQ(CString("WALL"), wall);
  EXPECT_EQ("0,0,0", RoofPoint(face));
  CString layer;
  GetEntData(face, 8, layer);
  EXPECT_EQ(CString("KD_RZ_WD"), layer);
}

}  // namespace

// Walls that are made: the drawing holds one face with these corners and
// its data, nothing temporary, and the host settings are back.
TEST(WallFaces, MadeWalls) {
  // In the first case the bottom is min(3, 5) - 0 = 3, so one lower corner falls on the first top
  // and three corners remain. In the second, depth 0 is refused under level tops and 6 gives 4 - 6
  // = -2. In the third, base 10 is added to every height: tops 13 and 14, bottom 10.
  struct Case {
    const char* name;
    bool relative;
    std::vector<std::string> lines;
    // Sorted as text, as Corners returns them, so "0,0,-2" stands before "0,0,4" and a corner met
    // twice is listed once.
    std::vector<std::string> corners;
    std::vector<std::string> shown;
  } cases[] = {
      {"tops at 3 and 5 with no depth: the bottom edge lies at 3",
       false,
       {"0,0", "3", "10,0", "5", "", ""},
       {"0,0,3", "10,0,3", "10,0,5"},
       {u8"\n 回车退出 / 选择线S / 指定起点：", u8"\n 输入该点高度(m)<0>:",
        u8"\n 回车退出 / 下一点：", u8"\n 输入该点高度(m)<3>:", u8"\n 输入悬高(m)<0>:"}},
      {"a level top needs a depth; a depth beyond the lower top reaches below 0",
       false,
       {"0,0", "4", "0,10", "", "0", "6", ""},
       {"0,0,-2", "0,0,4", "0,10,-2", "0,10,4"},
       {u8"\n无效悬高!", u8"\n 输入该点高度(m)<4>:"}},
      {"base 10, tops 3 and 4, bottom 0",
       true,
       {"10", "0,0", "3", "10,0", "4", "0", ""},
       {"0,0,10", "0,0,13", "10,0,10", "10,0,14"},
       {u8"\n输入基底高度(m)<0>:", u8"\n 回车退出 / 选择立壁线S / 请点取立壁第一点：",
        u8"\n 请输入该点高度(m)<0>:", u8"\n 回车退出 / 请点取立壁第二点：",
        u8"\n 请输入该点高度(m)<3>:", u8"\n 请输入墙底高度(m)<0>:"}},
      {"a bottom above both tops, then one level with both, are refused",
       true,
       {"0", "0,0", "2", "10,0", "", "5", "2", "-1", ""},
       {"0,0,-1", "0,0,2", "10,0,-1", "10,0,2"},
       {u8"\n 墙底高度不能大于等于第一点和第二点的高度!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    // Known values set before the run, so a setting the command changes and does not put back
    // shows in the checks below.
    SetSysVar("CLAYER", "0");
    SetSysVar("OSMODE", 37);
    SetSysVar("CMDECHO", 1);
    std::string out = RunCommand(host, c.relative ? Relative : Absolute, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    EXPECT_EQ(RTNORM, Result());
    AcDbObjectIdArray faces = EntitiesOf("REGION");
    ASSERT_EQ(1, faces.length()) << out;
    EXPECT_EQ(c.corners, Corners(faces[0])) << out;
    ExpectWallData(faces[0]);
    // The whole drawing is compared, so a leftover outline polyline or marker circle fails the
    // case too.
    EXPECT_EQ(std::vector<std::string>{"REGION@KD_RZ_WD"}, Inventory()) << out;
    EXPECT_EQ(37, GetSysVar("OSMODE"));
    EXPECT_EQ(1, GetSysVar("CMDECHO"));
    CString layer;
    GetSysVar("CLAYER", layer);
    EXPECT_EQ(CString("0"), layer);
  }
}

// Runs that end without a wall, and what they say.
TEST(WallFaces, NoWall) {
  // In the first case bottom 4 is not above both tops, so the prompt takes it; the depth becomes 3
  // - 4 = -1 and the bottom lies strictly between 3 and 5, which gives no region. Only a cancel at
  // the base height yields RTERROR; later exits return RTNORM.
  struct Case {
    const char* name;
    bool relative;
    std::vector<std::string> lines;
    std::vector<std::string> shown;
    int rc;
  } cases[] = {
      {"a bottom between the two tops makes the outline cross itself",
       true,
       {"0", "0,0", "3", "10,0", "5", "4", ""},
       {u8"\n多段线各点可能不共面!"},
       RTNORM},
      {"typed text at the second point goes back to the start",
       false,
       {"0,0", "3", "abc", ""},
       {u8"\n无效输入!", u8"\n 回车退出 / 选择线S / 指定起点："},
       RTNORM},
      {"Esc at a height goes back to the start prompt",
       false,
       {"0,0", "^C", "^C"},
       {u8"\n 回车退出 / 选择线S / 指定起点："},
       RTNORM},
      {"Esc at the base height", true, {"^C"}, {}, RTERROR},
      {"Enter at the relative second point ends the command",
       true,
       {"", "0,0", "3", ""},
       {},
       RTNORM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    std::string out = RunCommand(host, c.relative ? Relative : Absolute, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    EXPECT_EQ(c.rc, Result());
    EXPECT_EQ(0u, Inventory().size()) << out;
  }
}

// "S": a roof face's edge keeps its heights and asks only the depth; a plain
// line asks both end heights with markers, defaulting to the model's heights.
TEST(WallFaces, WallUnderPickedSegment) {
  kdhost::HostFixture host;
  // The roof slopes from 6 at y = 0 to 9 at y = 10, so its east edge has two different heights to
  // keep.
  AcDbObjectId roof = engine_test::AddRegion(
      {AcGePoint3d(0, 0, 6), AcGePoint3d(10, 0, 6), AcGePoint3d(10, 10, 9), AcGePoint3d(0, 10, 9)},
      engine_names::kRoofLayer);
  ASSERT_FALSE(roof.isNull());
  // The pick lies by the east edge (10,0)-(10,10).
  std::string out = RunCommand(host, Absolute, {"S", "10.05,5", "6", "", ""});
  EXPECT_TRUE(Has(out, u8"\n 回车返回 / 选择线:")) << out;
  EXPECT_FALSE(Has(out, u8"输入标注点高度")) << out;
  AcDbObjectIdArray faces = EntitiesOf("REGION");
  // The roof is itself a region and comes first in drawing order, so the new wall is faces[1].
  ASSERT_EQ(2, faces.length()) << out;
  EXPECT_EQ((std::vector<std::string>{"10,0,0", "10,0,6", "10,10,0", "10,10,9"}),
            Corners(faces[1]));
  ExpectWallData(faces[1]);

  // A plain line on layer 0 whose west end touches the roof's corner (0,0,6).
  engine_test::AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(-10, 0, 0), 0, "0");
  // The end at the roof's corner takes the offered 6, the other gets 4, and depth 1 puts the
  // bottom at min(6, 4) - 1 = 3. The last two answers leave the line prompt and then the command.
  out = RunCommand(host, Relative, {"", "S", "-5,0.05", "", "4", "1", "", ""});
  EXPECT_TRUE(Has(out, u8"\n 输入标注点高度(m)<6>:")) << out;
  faces = EntitiesOf("REGION");
  ASSERT_EQ(3, faces.length()) << out;
  EXPECT_EQ((std::vector<std::string>{"-10,0,3", "-10,0,4", "0,0,3", "0,0,6"}),
            Corners(faces[2]));
  EXPECT_EQ(0, EntitiesOf("CIRCLE").length());
}

TEST(WallFaces, MillimetreDrawing) {
  kdhost::HostFixture host;
  static const int kMillimetres = 1000;
  // The source is passed as a pointer, hence the static constant; it is withdrawn after the run so
  // that later tests do not use this scale.
  SetPanelUnitScaleSource(&kMillimetres);
  std::string out = RunCommand(host, Absolute, {"0,0", "3", "10000,0", "3", "3", ""});
  SetPanelUnitScaleSource(nullptr);
  AcDbObjectIdArray faces = EntitiesOf("REGION");
  ASSERT_EQ(1, faces.length()) << out;
  // Points are typed in millimetres but heights in metres: 3 becomes 3000, and depth 3 brings the
  // bottom to 0.
  EXPECT_EQ((std::vector<std::string>{"0,0,0", "0,0,3000", "10000,0,0", "10000,0,3000"}),
            Corners(faces[0]));
  ExpectWallData(faces[0]);
}

// The engine reads a drawn wall as a roof obstacle and it shades the ground
// behind it.
TEST(WallFaces, WallShadesInThePointTest) {
  kdhost::HostFixture host;
  // Level tops at 10 with depth 10 give a wall standing on the ground along the x axis.
  RunCommand(host, Absolute, {"0,0", "10", "10,0", "10", "10", ""});
  AcDbObjectIdArray faces = EntitiesOf("REGION");
  ASSERT_EQ(1, faces.length());
  AcDbObjectIdArray buildings, roofs;
  SplitRoofEntities(faces, buildings, roofs);
  ASSERT_EQ(1, roofs.length());
  CRoofRecord wall;
  ASSERT_TRUE(wall.ReadFromEntity(roofs[0]));
  // Sun in the south at 45 degrees: the wall from 0 to 10 high throws its
  // shadow 10 to the north.
  CSolarStep step;
  step.m_dShadowAzimuth = M_PI / 2;
  step.m_dCotAltitude = 1.0;
  // The shadow is 10 * 1.0 = 10 long towards +y: y = 5 lies in it, y = 12 beyond its end and y =
  // -5 on the sunny side.
  EXPECT_TRUE(wall.IsPointShaded(AcGePoint3d(5, 5, 0), step));
  EXPECT_FALSE(wall.IsPointShaded(AcGePoint3d(5, 12, 0), step));
  EXPECT_FALSE(wall.IsPointShaded(AcGePoint3d(5, -5, 0), step));
}
