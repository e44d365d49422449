/*
 * Drives the ridge-line commands with scripted answers in a test host, then checks the resulting
 * drawing and the prompts they printed. Each script is consumed in prompt order, so inserting or
 * dropping a question in a command shifts the meaning of every later answer; an empty string is
 * Enter and "^C" is Esc. Results are read back as text: line ends, the roof point, the unit
 * marker, colour and layer. Entities come in drawing order, so the checks that use an index rely
 * on the order in which a test creates its lines.
 */
#include "RidgeLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BuildingRecord.h"
#include "ModelEntries.h"
#include "PanelHooks.h"
#include "TestDrawing.h"
#include "aced.h"
#include "UnitsAndPaths.h"
#include "WallFacesTestSupport.h"
#include "adscodes.h"

using namespace roof_test;

namespace {

// Every LINE of model space as "start>end", drawing order.
std::vector<std::string> Lines() {
  std::vector<std::string> out;
  AcDbObjectIdArray ids = EntitiesOf("LINE");
  for (int i = 0; i < ids.length(); ++i) out.push_back(LineText(ids[i]));
  return out;
}

// Checks together what a finished ridge line must carry, since the roof readers depend on the data
// as well as the geometry. The marker is a parameter because lines drawn over a building take it
// only when the building has it.
void ExpectRidgeData(AcDbObjectId line, const std::string& point, bool unitMark) {
  EXPECT_EQ(point, RoofPoint(line));
  EXPECT_EQ(unitMark, HasUnitMark(line));
  int colour = 0;
  GetEntData(line, 62, colour);
  EXPECT_EQ(1, colour);
  CString layer;
  GetEntData(line, 8, layer);
  EXPECT_EQ(CString("KD_RZ_WD"), layer);
}

// Sets the unit scale to 1000 while an object lives; the destructor clears the source again, so
// the following case is back in metres.
class Millimetres {
 public:
  Millimetres() { SetPanelUnitScaleSource(&kValue); }
  ~Millimetres() { SetPanelUnitScaleSource(nullptr); }

 private:
  // Static because its address, not its value, is handed over as the source.
  static constexpr int kValue = 1000;
};

}  // namespace

TEST(RidgeLines, DrawnChains) {
  // A script gives the base, then a point and its height in turn. Stored z is (height + base) x
  // scale, so in the first case base 12 with heights 3 and 0 gives z 15 and 12. One Enter at a
  // next-point prompt ends the chain, and another at the start-point prompt ends the command.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> drawn;
    // The first part of the point is 0 and the last is the base, whatever heights were typed: base
    // 2 gives "0,0,2" even for a line that drops to z 0.
    std::string point;  // KD_RZ_WDDG of every line
    // Fragments that must occur somewhere in the output; neither their order nor other text is
    // checked.
    std::vector<std::string> shown;
  } cases[] = {
      {"base 12, heights 3 and 0",
       {"12", "0,0", "3", "10,0", "0", "", ""},
       {"0,0,15>10,0,12"},
       "0,0,12",
       {u8"\n输入基高(m)<0>", u8"\n回车退出 /指定屋脊线起点:", u8"\n输入该点相对高度(m)<0>",
        u8"\n回车新起点 /下一顶点:", u8"\n输入该点相对高度(m)<3>",
        u8"\n回车新起点 /回退U /下一顶点:"}},
      {"a chain closed with C, then Enter starts a new one",
       {"", "0,0", "1", "10,0", "1", "10,10", "2", "C", "20,20", "2", "30,20", "", "", ""},
       {"0,0,1>10,0,1", "10,0,1>10,10,2", "10,10,2>0,0,1", "20,20,2>30,20,2"},
       "0,0,0",
       {u8"\n回车新起点 /回退U /闭合C /下一顶点:"}},
      {"U takes back the last line and its point",
       {"", "0,0", "1", "10,0", "1", "10,10", "1", "U", "20,10", "4", "", ""},
       {"0,0,1>10,0,1", "10,0,1>20,10,4"},
       "0,0,0",
       {}},
      {"U with one point and C with two are no input; a height below the base is refused",
       {"2", "0,0", "1", "U", "10,0", "-3", "-2", "C", "", ""},
       {"0,0,3>10,0,0"},
       "0,0,2",
       {u8"\n无效输入!", u8"\n无效高度!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    // The command makes the roof layer for its lines, so a known current layer is set first to
    // show at the end that it was put back.
    SetSysVar("CLAYER", "0");
    std::string out = RunCommand(host, DrawSimpleRoof, c.lines);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(out, s)) << s << "\n" << out;
    EXPECT_EQ(RTNORM, Result());
    EXPECT_EQ(c.drawn, Lines()) << out;
    AcDbObjectIdArray lines = EntitiesOf("LINE");
    for (int i = 0; i < lines.length(); ++i) ExpectRidgeData(lines[i], c.point, true);
    // Compares the whole inventory with the expected lines, so a leftover entity of another kind
    // fails the case too.
    EXPECT_EQ(c.drawn.size(), Inventory().size()) << out;  // markers gone
    CString layer;
    GetSysVar("CLAYER", layer);
    EXPECT_EQ(CString("0"), layer);
  }
}

TEST(RidgeLines, HeightDefaultFromARoofVertex) {
  kdhost::HostFixture host;
  engine_test::AddRegion({AcGePoint3d(0, 0, 7), AcGePoint3d(10, 0, 7), AcGePoint3d(10, 10, 7)},
                         engine_names::kRoofLayer);
  // 7 less the base 2 is offered; a vertex below the base is not.
  std::string out = RunCommand(host, DrawSimpleRoof, {"2", "10,0", "", "20,0", "", "", ""});
  EXPECT_TRUE(Has(out, u8"\n输入该点相对高度(m)<5>")) << out;
  // No roof vertex lies at 20,0, so Enter there takes the last relative height, 5, and 5 + 2 gives
  // z 7 again.
  EXPECT_EQ(std::vector<std::string>{"10,0,7>20,0,7"}, Lines());
  // With base 9 the vertex at 7 would give -2, which is not above 0, so the default stays at the
  // initial 0. The first Esc only drops the height question and returns to the start-point prompt;
  // the second leaves the command.
  out = RunCommand(host, DrawSimpleRoof, {"9", "10,0", "^C", "^C"});
  EXPECT_TRUE(Has(out, u8"\n输入该点相对高度(m)<0>")) << out;
}

TEST(RidgeLines, DefinedFromLinesAndPolylines) {
  kdhost::HostFixture host;
  SetSysVar("CLAYER", "0");
  // Created before the polyline, so it stays the first LINE and the loop over the exploded pieces
  // can begin at index 1.
  AcDbObjectId plain = engine_test::AddLine(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0), 0, "0");
  engine_test::AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 0, 0, "0");
  std::string out = RunCommand(host, DefSimpleRoof,
                               {"12", "5,20.05", "3", "0", "5,0.05", "", "1", "abc", "", ""});
  EXPECT_TRUE(Has(out, u8"\n回车退出 /选择线:")) << out;
  EXPECT_TRUE(Has(out, u8"\n输入标注点相对高度(m)<0>")) << out;
  EXPECT_TRUE(Has(out, u8"\n无效输入!")) << out;
  ExpectRidgeData(plain, "0,0,12", true);
  EXPECT_EQ("0,20,15>10,20,12", LineText(plain));
  // The polyline is gone: its picked segment is a ridge line, the others
  // stay plain lines on its layer.
  EXPECT_EQ(0, EntitiesOf("LWPOLYLINE").length());
  AcDbObjectIdArray lines = EntitiesOf("LINE");
  // The plain line and the four sides of the closed polyline, which was exploded to reach the
  // picked side.
  ASSERT_EQ(5, lines.length()) << out;
  int ridges = 0;
  for (int i = 1; i < lines.length(); ++i) {
    CString layer;
    GetEntData(lines[i], 8, layer);
    if (layer == "KD_RZ_WD") {
      ++ridges;
      EXPECT_EQ("0,0,12>10,0,13", LineText(lines[i]));
      ExpectRidgeData(lines[i], "0,0,12", true);
    } else {
      EXPECT_EQ(CString("0"), layer);
      EXPECT_EQ("none", RoofPoint(lines[i]));
    }
  }
  EXPECT_EQ(1, ridges);

  // Picked again with another base: the defaults are the heights above it;
  // Esc at the second end leaves the line as it was.
  out = RunCommand(host, DefSimpleRoof, {"10", "5,20.05", "", "^C", ""});
  // Defaults are the stored z less the new base: 15 - 10 = 5 and 12 - 10 = 2. The command writes
  // the ends only after both answers, so the Esc at the second discards the first as well.
  EXPECT_TRUE(Has(out, u8"\n输入标注点相对高度(m)<5>")) << out;
  EXPECT_TRUE(Has(out, u8"\n输入标注点相对高度(m)<2>")) << out;
  EXPECT_EQ("0,20,15>10,20,12", LineText(plain));
  EXPECT_EQ(0, EntitiesOf("CIRCLE").length());
}

TEST(RidgeLines, RoofLinesOnABuilding) {
  struct Case {
    const char* name;
    bool millimetres;
    // Decides the scale of typed heights in a millimetre drawing. Over a top of 10000, a height of
    // 1 gives 11000 on a marked building but 10001 on an unmarked one.
    bool unitMark;
    // In drawing units as stored; their sum is the top that heights are measured from. With 2 and
    // 10 the top is 12, so -10 reaches the base at z 2 while -11 is refused. In the last case the
    // sum is only 10, which passes the level check, yet the elevation of 2e10 cannot be stored in
    // the roof point, so the line is erased.
    double elevation, thickness;
    std::vector<std::string> lines;
    std::vector<std::string> drawn;
    std::string point;
    std::vector<std::string> shown;
  } cases[] = {
      {"metres: heights over the top, one below the base refused",
       false,
       false,
       2,
       10,
       {"3,3", "1", "4,4", "", "5,5", "-11", "-10", "", ""},
       {"3,3,13>4,4,13", "4,4,13>5,5,2"},
       "0,2,10",
       {u8"\n 回车退出 /请点取屋顶线的顶点:", u8"\n请输入该点相对于屋面的屋顶高(m):<0>",
        u8"\n 回车另取起点 /请点取屋顶线下一个顶点:", u8"\n请输入该点相对于屋面的屋顶高(m):<1.000>",
        u8"\n该点高度不能低于建筑物基底!"}},
      {"millimetres, a building without the marker: heights stay metres",
       true,
       false,
       0,
       10000,
       {"3000,3000", "1", "4000,4000", "2", "", ""},
       {"3000,3000,10001>4000,4000,10002"},
       "0,0,10000",
       {}},
      {"millimetres, a marked building: heights in millimetres and the marker",
       true,
       true,
       0,
       10000,
       {"3000,3000", "1", "4000,4000", "2", "", ""},
       {"3000,3000,11000>4000,4000,12000"},
       "0,0,10000",
       {}},
      {"a base beyond what a roof point holds: no ridge line without its data",
       false,
       false,
       2e10,
       -2e10 + 10,
       {"3,3", "1", "4,4", "2", "", ""},
       {},
       "",
       {u8"的屋顶高度点数据有误，未写入！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    std::unique_ptr<Millimetres> mm(c.millimetres ? new Millimetres : nullptr);
    // Scales plan coordinates only, keeping the building 10 m wide in either unit; the table's
    // elevation and thickness are already in drawing units.
    const double s = c.millimetres ? 1000 : 1;
    AcDbObjectId building = engine_test::AddBox(0, 0, 10 * s, 10 * s, c.elevation, c.thickness);
    if (c.unitMark) engine_test::MarkDrawingUnits(building);
    // A region on layer 0 is no building kind; a line on layer 0 is not on
    // the building layer.
    engine_test::AddRegion({AcGePoint3d(20 * s, 0, 0), AcGePoint3d(30 * s, 0, 0),
                            AcGePoint3d(30 * s, 10 * s, 0)},
                           "0");
    engine_test::AddLine(AcGePoint3d(0, 20 * s, 0), AcGePoint3d(10 * s, 20 * s, 0), 0, "0");
    char pickRegion[64], pickLine[64], pickBuilding[64];
    std::snprintf(pickRegion, sizeof pickRegion, "%g,0", 25 * s);
    std::snprintf(pickLine, sizeof pickLine, "%g,%g", 5 * s, 20 * s);
    std::snprintf(pickBuilding, sizeof pickBuilding, "%g,0", 5 * s);
    // Two wrong picks come first: the region fails the type check, and the line passes it but
    // fails the layer check. Each makes the command ask again, so the third pick is the one used.
    std::vector<std::string> lines = {pickRegion, pickLine, pickBuilding};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    // Reached through the panel's body, as c:wdg reaches it.
    RegisterModelBodies();
    std::string out =
        RunCommand(host, [] { return RunPanelBody(kBodyIrregularRoof); }, lines);
    EXPECT_TRUE(Has(out, u8"\n回车或空选退出 /请选择屋顶所在的已定义高度的建筑物:")) << out;
    EXPECT_TRUE(Has(out, u8"\n请选择定义高度的建筑物!")) << out;
    for (const std::string& t : c.shown) EXPECT_TRUE(Has(out, t)) << t << "\n" << out;
    AcDbObjectIdArray all = EntitiesOf("LINE");
    std::vector<std::string> drawn;
    // Index 0 is the layer 0 line added above as a wrong pick; the ridge lines follow it.
    for (int i = 1; i < all.length(); ++i) {
      drawn.push_back(LineText(all[i]));
      ExpectRidgeData(all[i], c.point, c.unitMark);
    }
    EXPECT_EQ(c.drawn, drawn) << out;
  }
}

TEST(RidgeLines, VertexHeightChange) {
  kdhost::HostFixture host;
  RunCommand(host, DrawSimpleRoof, {"12", "0,0", "3", "10,0", "0", "", ""});
  AcDbObjectId bare = engine_test::AddLine(AcGePoint3d(0, 10, 4), AcGePoint3d(10, 10, 6), 0,
                                           engine_names::kRoofLayer);
  // The command returns nothing, so the wrapper supplies a result code.
  auto modify = [] {
    ModifyRidgeVertexHeight();
    return RTNORM;
  };
  // The end nearer the pick; the end point when both are equally near; a
  // line without level asks absolute heights.
  std::string out = RunCommand(host, modify, {"9,0.05", "2", "1,0.05", "", "5,0.05", "-1",
                                              "1,10.05", "5", "xyz", ""});
  EXPECT_TRUE(Has(out, u8"\n回车退出 /选择屋脊线:")) << out;
  EXPECT_TRUE(Has(out, u8"\n输入该顶点相对于屋面的高度(m)<0>")) << out;
  EXPECT_TRUE(Has(out, u8"\n输入该顶点相对于屋面的高度(m)<3>")) << out;
  EXPECT_TRUE(Has(out, u8"\n输入该顶点相对于屋面的高度(m)<4>")) << out;
  EXPECT_TRUE(Has(out, u8"\n无效输入!")) << out;
  AcDbObjectIdArray lines = EntitiesOf("LINE");
  ASSERT_EQ(2, lines.length());
  // The end went from 12 to 14 with the first pick and to 11 with the third, each time as level 12
  // plus the typed height. The pick near the start took its default of 3 and left 15 unchanged.
  EXPECT_EQ("0,0,15>10,0,11", LineText(lines[0]));
  // Changing a height moves only the line's end; the level it is measured from must survive, or
  // the next default would be wrong.
  EXPECT_EQ("0,0,12", RoofPoint(lines[0]));
  EXPECT_EQ("0,10,5>10,10,6", LineText(bare));
  EXPECT_EQ(0, EntitiesOf("CIRCLE").length());
}

TEST(RidgeLines, RaisedRoofsKeepTheirLevel) {
  kdhost::HostFixture host;
  SetSysVar("OSMODE", 37);
  AcDbObjectId face = engine_test::AddRegion(
      {AcGePoint3d(0, 0, 6), AcGePoint3d(10, 0, 6), AcGePoint3d(10, 10, 9)},
      engine_names::kRoofLayer);
  AcDbObjectId ridge = engine_test::AddLine(AcGePoint3d(20, 0, 15), AcGePoint3d(30, 0, 12), 0,
                                            engine_names::kRoofLayer);
  engine_test::SetRoofHeight(ridge, AcGePoint3d(0, 0, 12));
  // On layer 0, so the selection filter passes over it even though the script answers "all"; this
  // is why only 2 entities are reported.
  AcDbObjectId other = engine_test::AddLine(AcGePoint3d(0, 20, 1), AcGePoint3d(10, 20, 1), 0, "0");
  auto raise = [] {
    RaiseRoofs();
    return RTNORM;
  };
  // The move runs in world coordinates; the user's UCS comes back.
  AcGeMatrix3d user;
  user.setCoordSystem(AcGePoint3d(5, 5, 1), AcGeVector3d(0, 1, 0), AcGeVector3d(-1, 0, 0),
                      AcGeVector3d(0, 0, 1));
  ASSERT_EQ(Acad::eOk, acedSetCurrentUCS(user));
  std::string out = RunCommand(host, raise, {"all", "", "-2.5"});
  AcGeMatrix3d after;
  acedGetCurrentUCS(after);
  EXPECT_TRUE(after.isEqualTo(user));
  EXPECT_TRUE(Has(out, u8"\n请选择需要升降的三维屋顶(或立壁)：")) << out;
  EXPECT_TRUE(Has(out, u8"\n已选择 2 个三维屋顶(或立壁)!\n")) << out;
  EXPECT_TRUE(Has(out, u8"\n请输入需要升降的高度(负值为降)(米)：")) << out;
  EXPECT_EQ((std::vector<std::string>{"0,0,3.5", "10,0,3.5", "10,10,6.5"}), Corners(face));
  EXPECT_EQ("20,0,12.5>30,0,9.5", LineText(ridge));
  // The level stays at 12 although both ends dropped by 2.5, because the move does not touch the
  // roof point.
  EXPECT_EQ("0,0,12", RoofPoint(ridge));
  EXPECT_EQ("0,20,1>10,20,1", LineText(other));
  EXPECT_EQ(37, GetSysVar("OSMODE"));

  // Enter at the height moves nothing.
  out = RunCommand(host, raise, {"all", "", ""});
  EXPECT_EQ("20,0,12.5>30,0,9.5", LineText(ridge));
  EXPECT_EQ(37, GetSysVar("OSMODE"));
}

// A drawn ridge line is what the engine reads: a vertical obstacle from the
// line down to its level.
TEST(RidgeLines, RidgeShadesInThePointTest) {
  kdhost::HostFixture host;
  RunCommand(host, DrawSimpleRoof, {"5", "0,0", "5", "10,0", "5", "", ""});
  AcDbObjectIdArray lines = EntitiesOf("LINE");
  ASSERT_EQ(1, lines.length());
  AcDbObjectIdArray buildings, roofs;
  SplitRoofEntities(lines, buildings, roofs);
  ASSERT_EQ(1, roofs.length());
  CRoofRecord ridge;
  ASSERT_TRUE(ridge.ReadFromEntity(roofs[0]));
  CSolarStep step;
  // The shadow runs along +y, and a cotangent of 1 makes it as long as the height. The three
  // points tested are within the shadow, beyond its far edge at 10, and on the sunlit side.
  step.m_dShadowAzimuth = M_PI / 2;
  step.m_dCotAltitude = 1.0;
  // The line at 10 over the level 5: on the ground its shadow falls 5 to 10
  // north of it.
  EXPECT_TRUE(ridge.IsPointShaded(AcGePoint3d(5, 8, 0), step));
  EXPECT_FALSE(ridge.IsPointShaded(AcGePoint3d(5, 12, 0), step));
  EXPECT_FALSE(ridge.IsPointShaded(AcGePoint3d(5, -3, 0), step));
}

// Typed heights whose level the roof readers would refuse (beyond 1e7 m) are
// asked again at every ridge command, so each line written is read back; a
// level of exactly 1e7 m is taken.
TEST(RidgeLines, LevelsTheReadersRefuseAreAskedAgain) {
  auto modify = [] {
    ModifyRidgeVertexHeight();
    return RTNORM;
  };
  auto raise = [] {
    RaiseRoofs();
    return RTNORM;
  };
  // The scripts are built around this limit of 1e7. With base 5, 9999995 lands exactly on it and
  // is taken, while 1e7 gives 10000005 and is asked again.
  const double top = kMaxBuildingLevel;
  struct Case {
    const char* name;
    std::function<int()> command;
    bool fromRidge;  // a ridge line 0,20,15>10,20,12 (level 12) drawn first
    std::vector<std::string> lines;
    // Counts only answers refused for their level. In the raising case both 1e7 and -1e12 are
    // refused, as the limit holds in either direction; 9999985 then lifts 15 to the limit and 12
    // to 9999997.
    int refused;                 // level lines shown
    std::vector<double> levels;  // z of the last line's ends
  } cases[] = {
      {"drawn chain: base and heights", DrawSimpleRoof, false,
       {"1e12", "5", "0,0", "1e12", "9999995", "10,0", "1e7", "-5", "", ""}, 3, {top, 0}},
      {"defined line: each end", DefSimpleRoof, false,
       {"5", "5,20.05", "1e300", "9999995", "-1e12", "0", "", ""}, 2, {top, 5}},
      {"lines on a building: the level over its top 12",
       [] { return RunPanelBody(kBodyIrregularRoof); }, false,
       {"5,0", "3,3", "1e12", "9999988", "4,4", "9999989", "1", "", ""}, 2, {top, 13}},
      {"a vertex changed", modify, true, {"9,20.05", "1e12", "9999988", ""}, 1, {15, top}},
      {"roofs raised", raise, true, {"all", "", "1e7", "-1e12", "9999985"}, 2, {top, 9999997}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kdhost::HostFixture host;
    RegisterModelBodies();
    engine_test::AddBox(0, 0, 10, 10, 2, 10);
    engine_test::AddLine(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0), 0, "0");
    if (c.fromRidge) RunCommand(host, DefSimpleRoof, {"12", "5,20.05", "3", "0", "", ""});
    std::string out = RunCommand(host, c.command, c.lines);
    int shown = 0;
    // Stepping one past each match makes the search count every occurrence once.
    for (size_t at = 0; (at = out.find(u8"\n高度和标高不能大于10000000米!", at)) != std::string::npos; ++at)
      ++shown;
    EXPECT_EQ(c.refused, shown) << out;
    AcDbObjectIdArray roofs;
    GetObjIdArrOnLayer(engine_names::kRoofLayer, roofs);
    ASSERT_FALSE(roofs.isEmpty()) << out;
    for (int i = 0; i < roofs.length(); ++i) {
      CRoofRecord record;
      EXPECT_TRUE(record.ReadFromEntity(roofs[i])) << i << "\n" << out;
    }
    // The last LINE is the one just drawn or, for the commands that edit in place, the only one in
    // the drawing.
    AcDbObjectIdArray lines = EntitiesOf("LINE");
    AcGePoint3d a, b;
    GetEntData(lines[lines.length() - 1], 10, a);
    GetEntData(lines[lines.length() - 1], 11, b);
    // Exact comparison works here because the levels are sums of whole numbers that a double holds
    // without rounding.
    EXPECT_EQ(c.levels, (std::vector<double>{a.z, b.z})) << out;
  }
}
