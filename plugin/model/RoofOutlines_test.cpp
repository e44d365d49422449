/*
 * Drives the outline commands with scripted answers and inspects what is left in the drawing. Two
 * tables hold most cases: runs that must replace the outline by one face with given corners, and
 * runs that must leave the drawing as it was. Further tests cover the wall data filter, the choice
 * between overlapping outlines, the two vertex routines, the shading engine's reading of a
 * finished face and drawings in millimetres. The scripted lists follow the order of the prompts,
 * so a changed prompt sequence shifts the answers after it.
 */
#include "RoofOutlines.h"

#include <gtest/gtest.h>

#include "BuildingRecord.h"
#include "EntityEditing.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "WallFacesTestSupport.h"
#include "adscodes.h"

using namespace roof_test;

namespace {

// RunCommand takes a callable without arguments, so the two modes are wrapped here.
int Absolute() { return DefineRoofs(false); }
int Relative() { return DefineRoofs(true); }

// Corners of the plane that rises from 10 at y = 0 to 13 at y = 10. They are listed in text order,
// not in the order of the outline; that is why "5,0,10" comes last in the five-corner cases.
const std::vector<std::string> kSlopedSquare = {"0,0,10", "0,10,13", "10,0,10", "10,10,13"};

AcDbObjectId AddSquare(const char* layer = "0") {
  return engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 0, 0, layer);
}

}  // namespace

// Outlines that become faces: the outline is gone, one face with these
// corners and the roof data is left.
TEST(RoofOutlines, FacesFromOutlines) {
  // One run per case. In the first point mode case 9,9 takes (10,10), 0.5,0.5 takes (0,0), 0.2,0.1
  // finds (0,0) again and is refused before a height is asked, and 10.5,-1 takes (10,0). The
  // corner (0,10) is never picked and gets 13 from the plane.
  struct Case {
    const char* name;
    bool relative;
    std::function<void()> drawing;
    std::vector<std::string> lines;
    std::vector<std::string> corners;
    std::vector<std::string> shown;
  } cases[] = {
      {"heights 10, 10, 13 on a rectangle: the fourth corner gets 13",
       false,
       [] { AddSquare(); },
       {"5,0.05", "10", "", "13", ""},
       kSlopedSquare,
       {u8"\n回车退出 / 选择闭合的多段线或域:", u8"\n返回E /指定点P /输入第一点绝对高度(m)<0>:",
        u8"\n返回E /输入第二点绝对高度(m)<10>:", u8"\n返回E /输入第三点绝对高度(m)<10>:"}},
      {"a last vertex repeating the first is dropped",
       false,
       [] {
         // Drawn as an open polyline whose ends coincide. It has to pass the closed test, and then
         // Define must drop the fifth vertex.
         engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false, 0, 0, "0");
       },
       {"5,0.05", "10", "10", "13", ""},
       kSlopedSquare,
       {}},
      {"relative heights over a base",
       true,
       [] { AddSquare(); },
       {"2", "5,0.05", "8", "", "11", ""},
       kSlopedSquare,
       {u8"\n输入基高(m)<0>:", u8"\n返回E /指定点P /输入第一点相对高度(m)<0>:",
        u8"\n返回E /输入第二点相对高度(m)<8>:"}},
      {"point mode: nearest vertices, a repeated one refused",
       false,
       [] { AddSquare(); },
       {"5,0.05", "P", "9,9", "13", "0.5,0.5", "10", "0.2,0.1", "10.5,-1", "10", ""},
       kSlopedSquare,
       {u8"\n回车返回 /指定第一点:", u8"\n输入该点绝对高度(m)<0>:", u8"\n回车返回 /指定第二点:",
        u8"\n该点重复!", u8"\n回车返回 /指定第三点:"}},
      {"point mode after a first height; three points on a line refused",
       true,
       [] {
         // The first height goes to (0,0) in vertex mode, and P then picks (5,0) as the second
         // point. (10,0) lies in line with both and is refused after its height was entered, so
         // (10,10) becomes the third.
         engine_test::AddPline({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 0, 0, "0");
       },
       {"", "5,0.05", "10", "P", "5,0", "10", "10,0", "10", "10,10", "13", ""},
       {"0,0,10", "0,10,13", "10,0,10", "10,10,13", "5,0,10"},
       {u8"\n回车返回 /指定第二点:", u8"\n输入该点相对高度(m)<10>:", u8"\n三点共线,重新点取!"}},
      {"vertex mode skips a vertex on the line of the first two",
       false,
       [] {
         // After (0,0) and (5,0) the vertex (10,0) is skipped, so the answer 13 goes to (10,10).
         // The skipped vertex gets 10 from the plane.
         engine_test::AddPline({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 0, 0, "0");
       },
       {"5,0.05", "10", "10", "13", ""},
       {"0,0,10", "0,10,13", "10,0,10", "10,10,13", "5,0,10"},
       {}},
      {"an existing face offers its own heights and is replaced",
       false,
       [] {
         // The region lies on the roof layer, so its own z values 6, 6 and 9 are offered instead
         // of the last height entered.
         engine_test::AddRegion({AcGePoint3d(0, 0, 6), AcGePoint3d(10, 0, 6),
                                 AcGePoint3d(10, 10, 9), AcGePoint3d(0, 10, 9)},
                                engine_names::kRoofLayer);
       },
       {"5,0.05", "10", "10", "13", ""},
       kSlopedSquare,
       {u8"第一点绝对高度(m)<6>:", u8"第二点绝对高度(m)<6>:", u8"第三点绝对高度(m)<9>:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case, so that no entity or setting carries over.
    kdhost::HostFixture host;
    c.drawing();
    std::string out = RunCommand(host, c.relative ? Relative : Absolute, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    // The closing Enter must stay silent, because an outline was already handed on to the
    // definition.
    EXPECT_FALSE(Has(out, u8"没选择任何实体")) << out;
    EXPECT_EQ(RTNORM, Result());
    // A single entry also proves that the outline is gone.
    EXPECT_EQ(std::vector<std::string>{"REGION@KD_RZ_WD"}, Inventory()) << out;
    AcDbObjectIdArray faces = EntitiesOf("REGION");
    ASSERT_EQ(1, faces.length());
    EXPECT_EQ(c.corners, Corners(faces[0])) << out;
    EXPECT_TRUE(HasUnitMark(faces[0]));
    EXPECT_EQ("0,0,0", RoofPoint(faces[0]));
  }
}

// Runs that make no face leave the drawing as it was.
TEST(RoofOutlines, NoFace) {
  // In the first case (20,0) lies on the line through the first two vertices, so the vertices run
  // out with two plane points and the definition ends without a face. The other cases leave at a
  // prompt or never get an accepted outline.
  struct Case {
    const char* name;
    bool relative;
    std::function<void()> drawing;
    std::vector<std::string> lines;
    std::vector<std::string> shown;
  } cases[] = {
      {"all vertices after the first two on their line",
       false,
       [] { engine_test::AddPline({{0, 0}, {10, 0}, {20, 0}}, true, 0, 0, "0"); },
       {"5,0.05", "1", "1", ""},
       {}},
      {"E at a height", false, [] { AddSquare(); }, {"5,0.05", "E", ""}, {}},
      {"Esc at a height", false, [] { AddSquare(); }, {"5,0.05", "1", "^C", ""}, {}},
      {"Enter at a point prompt", false, [] { AddSquare(); }, {"5,0.05", "P", "", ""}, {}},
      {"an open polyline",
       false,
       [] { engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}}, false, 0, 0, "0"); },
       {"5,0.05", "abc", ""},
       {u8"\n多段线没有闭合!", u8"\n无效输入!", u8"\n没选择任何实体，程序退出!"}},
      {"only a building outline under the pick",
       false,
       [] { AddSquare("KD_RZ_LK"); },
       {"5,0.05"},
       {u8"\n没选择任何实体，程序退出!"}},
      {"Esc at the base height", true, [] { AddSquare(); }, {"^C"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    c.drawing();
    // Taken before the command, so the comparison catches both an erased outline and an added
    // face.
    std::vector<std::string> before = Inventory();
    std::string out = RunCommand(host, c.relative ? Relative : Absolute, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    EXPECT_EQ(RTNORM, Result());
    EXPECT_EQ(before, Inventory()) << out;
  }
}

TEST(RoofOutlines, WallFacesAreNoCandidates) {
  kdhost::HostFixture host;
  // The face lies on the roof layer, so the extended data alone can keep it from being a
  // candidate.
  AcDbObjectId wall = engine_test::AddRegion(
      {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 5), AcGePoint3d(0, 0, 5)},
      engine_names::kRoofLayer);
  ASSERT_FALSE(wall.isNull());
  SetXdata(wall, "WALL", 10002, 1000, "WALL");
  std::string out = RunCommand(host, Absolute, {"5,0.05"});
  EXPECT_TRUE(Has(out, u8"\n没选择任何实体，程序退出!")) << out;
  // The same face without the wall data is one.
  ClearEntityXdataApp(wall, "WALL");
  // E leaves at the first height; reaching that prompt is enough to show that the face was
  // accepted.
  out = RunCommand(host, Absolute, {"5,0.05", "E", ""});
  EXPECT_TRUE(Has(out, u8"\n返回E /指定点P /输入第一点绝对高度(m)<0>:")) << out;
}

// Two outlines under the pick: "N" steps to the next (the last is taken
// without asking), Enter takes the current one.
TEST(RoofOutlines, SeveralCandidates) {
  for (bool next : {false, true}) {
    SCOPED_TRACE(next ? "N" : "Enter");
    kdhost::HostFixture host;
    AcDbObjectId north = AddSquare();
    AcDbObjectId south =
        engine_test::AddPline({{0, -10}, {10, -10}, {10, 0}, {0, 0}}, true, 0, 0, "0");
    // The pick lies by the shared edge y = 0, so both squares are found. The three equal heights
    // give a flat face, which is enough to have the chosen outline erased.
    std::string out = RunCommand(host, Absolute, {"5,0.05", next ? "N" : "", "1", "1", "1", ""});
    EXPECT_TRUE(Has(out, u8"\n有2个闭合实体,选择一个!")) << out;
    EXPECT_TRUE(Has(out, u8"\n下一个N /回车确认:")) << out;
    // Enter takes the first candidate, north, which is then erased; N moves on to south, and north
    // survives.
    EXPECT_EQ(next, north.isErased() == false) << out;
    EXPECT_EQ(next, south.isErased()) << out;
    EXPECT_EQ(1, EntitiesOf("REGION").length());
  }
}

TEST(RoofOutlines, VertexRoutines) {
  AcGePoint3dArray v;
  AcGePoint3d out;
  EXPECT_FALSE(NearestVertexInPlan(AcGePoint3d(0, 0, 0), v, out));
  v.append(AcGePoint3d(0, 0, 1));
  v.append(AcGePoint3d(10, 0, 2));
  v.append(AcGePoint3d(10, 0, 3));
  v.append(AcGePoint3d(0, 0.00005, 4));
  // Ties keep the earlier vertex; z plays no part.
  ASSERT_TRUE(NearestVertexInPlan(AcGePoint3d(6, 0, 100), v, out));
  EXPECT_EQ("10,0,2", PointText(out));
  ASSERT_TRUE(NearestVertexInPlan(AcGePoint3d(5, 0, 0), v, out));
  EXPECT_EQ("0,0,1", PointText(out));
  // Every vertex within 1e-4 in plan takes the point.
  EXPECT_TRUE(SetVertexHeightInPlan(AcGePoint3d(0, 0, 7), v));
  EXPECT_EQ("0,0,7", PointText(v[0]));
  // This vertex lay 0.00005 away, within the tolerance, and takes x and y as well as z.
  EXPECT_EQ("0,0,7", PointText(v[3]));
  EXPECT_EQ("10,0,2", PointText(v[1]));
  EXPECT_FALSE(SetVertexHeightInPlan(AcGePoint3d(5, 5, 7), v));
}

// A face defined from an outline is what the engine reads as a sloped roof.
TEST(RoofOutlines, DefinedFaceShadesInThePointTest) {
  kdhost::HostFixture host;
  AddSquare();
  // Enter repeats the 10 at the second and third point, so the face is flat at z = 10.
  RunCommand(host, Absolute, {"5,0.05", "10", "", "", ""});
  AcDbObjectIdArray faces = EntitiesOf("REGION");
  ASSERT_EQ(1, faces.length());
  AcDbObjectIdArray buildings, roofs;
  SplitRoofEntities(faces, buildings, roofs);
  ASSERT_EQ(1, roofs.length());
  CRoofRecord roof;
  ASSERT_TRUE(roof.ReadFromEntity(roofs[0]));
  CSolarStep step;
  step.m_dShadowAzimuth = M_PI / 2;
  step.m_dCotAltitude = 1.0;
  // With a cotangent of 1 a height of 10 casts a shadow 10 long, here towards +y. The face ends at
  // y = 10, so the shadow reaches y = 20: 15 is inside, 22 is not.
  EXPECT_TRUE(roof.IsPointShaded(AcGePoint3d(5, 15, 0), step));
  EXPECT_FALSE(roof.IsPointShaded(AcGePoint3d(5, 22, 0), step));
}

// In a millimetre drawing heights are asked in metres and stored in
// millimetres; an existing face offers its own heights in metres.
TEST(RoofOutlines, MillimetreDrawing) {
  kdhost::HostFixture host;
  // Static because the unit source is handed over by address and read while the commands run.
  static const int kMillimetres = 1000;
  SetPanelUnitScaleSource(&kMillimetres);
  engine_test::AddPline({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, true, 0, 0, "0");
  // Over base 1 the answers 9 and 12 mean 10 and 13 metres, stored as 10000 and 13000.
  std::string out = RunCommand(host, Relative, {"1", "5000,0.05", "9", "", "12", ""});
  AcDbObjectIdArray faces = EntitiesOf("REGION");
  ASSERT_EQ(1, faces.length()) << out;
  EXPECT_EQ((std::vector<std::string>{"0,0,10000", "0,10000,13000", "10000,0,10000",
                                      "10000,10000,13000"}),
            Corners(faces[0]));
  // The second run picks the face just made: its z of 10000 and 13000 must be offered as 10 and
  // 13. E then leaves it unchanged.
  out = RunCommand(host, Absolute, {"5000,0.05", "", "", "E", ""});
  SetPanelUnitScaleSource(nullptr);
  EXPECT_TRUE(Has(out, u8"\n返回E /指定点P /输入第一点绝对高度(m)<10>:")) << out;
  EXPECT_TRUE(Has(out, u8"\n返回E /输入第三点绝对高度(m)<13>:")) << out;
}
