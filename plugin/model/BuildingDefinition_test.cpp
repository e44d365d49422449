/*
 * Runs the building command and its two companion LISP functions in a scripted host session and
 * checks what they leave in the drawing. A test first draws its curves, then hands the host a list
 * of answers, taken in order by the prompts: selection points, an Enter that closes the selection,
 * heights and bases, and a last Enter that ends the next cycle. Small readers then fetch
 * thickness, elevation, unit mark, groups and layers straight from the database. The answer lists
 * depend on how many outlines come out of the selection, because one outline and several outlines
 * are asked different prompts.
 */
#include "BuildingDefinition.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "BuildingRecord.h"
#include "BuildingTestSupport.h"
#include "HeightLabel.h"
#include "ModelEntries.h"
#include "TestDrawing.h"
#include "acutads.h"
#include "dbapserv.h"
#include "dbdict.h"
#include "rxdefs.h"
#include "DxfCheck.h"

using namespace building_test;
using engine_test::AddBox;
using engine_test::AddEntity;
using engine_test::AddLine;
using engine_test::AddPline;

namespace {

// The last entity's name, as the outside routines hand names over.
int LastEntityName() {
  ads_name last;
  // Leaves the LISP result unset when the drawing holds no entity, so a test has to draw something
  // before calling it.
  if (acdbEntLast(last) == RTNORM) acedRetName(last, RTENAME);
  return RTNORM;
}

// The entries under test, defined as the plug-in's LISP table does.
const TestLispFn kFns[] = {{"c:jzg", c_jzg},
                           {"definebuildhigh", definebuildhigh},
                           {"modientelv", modientelv},
                           {"testlastent", LastEntityName}};

AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

// Gives each test a host with the entries loaded and known system variables. The base set-up has
// to run first.
class DefineTest : public PanelHost {
 protected:
  void SetUp() override {
    PanelHost::SetUp();
    ASSERT_TRUE(kdhost::LoadApplication("buildingtest", TestEntry));
    SetSysVar("CLAYER", "0");
    // A non-zero snap mode, so that a test can see whether the command put it back after switching
    // snaps off.
    SetSysVar("OSMODE", 37);
  }
};

double Thickness(const AcDbObjectId& id) {
  // Starts at -1, a value no test expects, so a failed read shows up as a mismatch instead of
  // passing for zero.
  double v = -1;
  GetEntData(id, 39, v);
  return v;
}

double Elevation(const AcDbObjectId& id) {
  double v = -1;
  GetEntData(id, 38, v);
  return v;
}

// True only when the mark is present and holds exactly "5.5"; a missing record and a different
// value both count as unmarked.
bool Marked(const AcDbObjectId& id) {
  CString mark;
  return GetXdata(id, "KDENTVER", 10001, 1000, mark) && mark == "5.5";
}

int Groups() {
  AcDbDictionary* dict = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(dict, AcDb::kForRead);
  int n = (int)dict->numEntries();
  dict->close();
  return n;
}

CString CurrentLayer() {
  CString layer;
  GetSysVar("CLAYER", layer);
  return layer;
}

// A closed ring of two lines and a quarter arc around (60, 0).
void AddRing() {
  AddLine({40, 0, 0}, {60, 0, 0}, 0, "0");
  AddLine({60, 0, 0}, {60, 20, 0}, 0, "0");
  AcDbObjectId arc;
  // The middle point lies at 45 degrees on the circle of radius 20, about (45.858, 14.142), so the
  // arc ends exactly where the first line starts and the three pieces can be joined.
  MakeArc(AcGePoint3d(60, 20, 0), AcGePoint3d(60 - 20 * 0.70710678, 20 * 0.70710678, 0),
          AcGePoint3d(40, 0, 0), arc);
}

}  // namespace

TEST_F(DefineTest, SeveralOutlinesGetOneHeightAndBaseAndGroupedLabels) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 0, "0");
  AddRing();
  // Two outlines lead to the shared prompts: 18 is the height and 3 the base for both, and the
  // last Enter ends the second cycle.
  std::string out = m_host.Run({"jzg", "-10,-10", "100,30", "", "18", "3", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 选取建筑轮廓线:")) << out;
  EXPECT_TRUE(Has(out, u8"退出E / 分别定义F / 输入建筑高度(m)<0>:")) << out;
  EXPECT_TRUE(Has(out, u8"输入建筑基底标高(m) <0>:")) << out;

  AcDbObjectIdArray buildings = OnLayer("KD_RZ_LK");
  ASSERT_EQ(2, buildings.length());  // the ring became one polyline
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(18, Thickness(buildings[i]));
    EXPECT_EQ(3, Elevation(buildings[i]));
    EXPECT_TRUE(Marked(buildings[i]));
    CString type;
    GetEntData(buildings[i], 0, type);
    EXPECT_EQ("LWPOLYLINE", std::string(type));
  }
  EXPECT_EQ(0, OnLayer("0", "LINE,ARC").length());
  // The box is already one polyline and keeps its id through the joining; the ring's polyline is
  // the new entity.
  EXPECT_TRUE(OnLayer("KD_RZ_LK").contains(box));

  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(2, texts.length());
  for (int i = 0; i < 2; ++i) EXPECT_EQ("18.000(3.000)", std::string(TextOf(texts[i])));
  EXPECT_EQ(2, OnLayer("KD_RZ_JZBG", "INSERT").length());
  // One group per new label, holding its text and its insert.
  EXPECT_EQ(2, Groups());

  // What the engine reads is what was typed.
  double h = 0, b = 0;
  EXPECT_TRUE(GetEntityHeight(box, h));
  EXPECT_TRUE(GetEntityBaseElevation(box, b));
  EXPECT_EQ(18, h);
  EXPECT_EQ(3, b);

  EXPECT_EQ("0", std::string(CurrentLayer()));
  EXPECT_EQ(37, GetSysVar("OSMODE"));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));

  // Labelling a grouped label again takes its emptied group along; the
  // drawing saves clean.
  ASSERT_TRUE(MakeHeightLabel(box, nullptr, 18, 3));
  // Drops from two to one because the box's old label is replaced, while the new one stays
  // ungrouped: grouping is done by the command's cycle, not by MakeHeightLabel.
  EXPECT_EQ(1, Groups());
  std::string path = ::testing::TempDir() + "kd_jzg_labels.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(m_host.Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

TEST_F(DefineTest, EnterAtTheCombinedPromptChangesElevationsOrOnlyMarkers) {
  AcDbObjectId a = AddBox(0, 0, 20, 10, 1, 7, "0");
  AcDbObjectId b = AddBox(30, 0, 50, 10, 1, 9, "0");
  m_host.Run({"jzg", "-10,-10", "100,30", "", "", "4", ""});
  // The prompt shows <0>, yet Enter there skips the thickness write, so 7 and 9 survive while the
  // typed base 4 goes to both.
  EXPECT_EQ(7, Thickness(a));
  EXPECT_EQ(9, Thickness(b));
  EXPECT_EQ(4, Elevation(a));
  EXPECT_EQ(4, Elevation(b));
  EXPECT_TRUE(Marked(a));

  AcDbObjectId c = AddBox(60, 0, 70, 10, 2, 5, "0");
  AcDbObjectId d = AddBox(80, 0, 90, 10, 2, 6, "0");
  // The window starts at x = 55, past the first two boxes, so only c and d are selected. With
  // Enter at both prompts, just the mark is written.
  m_host.Run({"jzg", "55,-10", "100,30", "", "", "", ""});
  EXPECT_EQ(5, Thickness(c));
  EXPECT_EQ(6, Thickness(d));
  EXPECT_EQ(2, Elevation(c));
  EXPECT_TRUE(Marked(c));
  EXPECT_TRUE(Marked(d));
}

TEST_F(DefineTest, LabelledOutlineKeepsItsLabel) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 10, "KD_RZ_LK");
  AcDbObjectId text, insert;
  ASSERT_TRUE(MakeHeightLabel(box, nullptr, 10, 0, &text, &insert));
  SetSysVar("CLAYER", "0");
  // The point picks the right edge of the box. A single outline is asked with its own current
  // values as defaults, here 10 and 0.
  std::string out = m_host.Run({"jzg", "20,5", "", "24", "2", ""});
  EXPECT_TRUE(Has(out, u8"输入建筑高度(m) <10.000>:")) << out;
  EXPECT_TRUE(Has(out, u8"输入建筑基底标高(m) <0.000>:")) << out;
  EXPECT_EQ(24, Thickness(box));
  EXPECT_EQ(2, Elevation(box));
  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(1, texts.length());
  EXPECT_EQ(text, texts[0]);
  EXPECT_EQ("24.000(2.000)", std::string(TextOf(text)));
  // A labelled outline has its existing text rewritten and skips the grouping step, so the
  // ungrouped label made above stays ungrouped.
  EXPECT_EQ(0, Groups());
}

TEST_F(DefineTest, MillimetreDrawingStoresDrawingUnits) {
  m_panel.m_nUnitScale = 1000;
  AcDbObjectId box = AddBox(0, 0, 20000, 10000, 0, 0, "0");
  SetSysVar("PICKBOX", 3);
  m_host.Run({"jzg", "-1000,-1000", "30000,30000", "", "18", "", ""});
  // 18 m times the scale of 1000 is stored as 18000; the label and the engine's reader divide it
  // back to 18.
  EXPECT_EQ(18000, Thickness(box));
  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(1, texts.length());
  EXPECT_EQ("18.000", std::string(TextOf(texts[0])));
  double h = 0;
  EXPECT_TRUE(GetEntityHeight(box, h));
  EXPECT_EQ(18, h);
}

TEST_F(DefineTest, RefusedOutlinesEndTheCommand) {
  // Three equal points shrink to a single vertex, and the second outline crosses itself at (5, 5).
  // Both are refused before the layer change and the height prompt, so the answer 18 is never
  // taken as a height.
  const struct {
    std::vector<AcGePoint2d> pts;
    const char* message;
  } cases[] = {
      {{{5, 5}, {5, 5}, {5, 5}}, u8"多段线只有一个顶点，无法定义为建筑物！"},
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, u8"无法定义建筑物,可能有自交情况!"},
  };
  for (const auto& c : cases) {
    AcDbObjectId pl = AddPline(c.pts, true, 0, 0, "0");
    std::string out = m_host.Run({"jzg", "-20,-20", "30,30", "", "18"});
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_FALSE(Has(out, u8"输入建筑高度")) << out;
    EXPECT_EQ(0, OnLayer("KD_RZ_LK").length());
    EXPECT_EQ("0", std::string(CurrentLayer()));
    EXPECT_EQ(1, GetSysVar("CMDECHO"));
    EXPECT_EQ(37, GetSysVar("OSMODE"));
    AcDbObjectIdArray gone;
    // Both cases use the same window, so the refused outline must go before the next one is drawn.
    gone.append(pl);
    EraseSs(gone);
  }
}

TEST_F(DefineTest, ExitAndEscapeUndoTheCycle) {
  for (const char* answer : {"E", "^C"}) {
    AddRing();
    // A second outline is needed because only the prompt for several outlines offers the keyword
    // E.
    AddBox(100, 0, 110, 10, 0, 0, "0");
    m_host.Run({"jzg", "30,-10", "120,30", "", answer});
    // The joined ring is back as its three pieces, nothing is a building.
    EXPECT_EQ(3, OnLayer("0", "LINE,ARC").length()) << answer;
    EXPECT_EQ(0, OnLayer("KD_RZ_JZBG").length()) << answer;
    EXPECT_EQ(1, GetSysVar("CMDECHO"));
    EXPECT_EQ("0", std::string(CurrentLayer()));
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
  }
}

TEST_F(DefineTest, EachOutlineOnItsOwn) {
  AcDbObjectId a = AddBox(0, 0, 20, 10, 1, 7, "0");
  AcDbObjectId b = AddBox(30, 0, 50, 10, 0, 9, "0");
  // After F, b keeps its height 9 by Enter and gets base 5; then a gets height 12 and keeps base 1
  // by Enter.
  std::string out = m_host.Run({"jzg", "-10,-10", "60,30", "", "F", "", "5", "12", "", ""});
  // Closed outlines come out of the joining last first: b is asked first.
  EXPECT_TRUE(Has(out, u8"输入建筑基底标高(m) <1.000>:")) << out;
  EXPECT_EQ(9, Thickness(b));
  EXPECT_EQ(5, Elevation(b));
  EXPECT_EQ(12, Thickness(a));
  EXPECT_EQ(1, Elevation(a));
  EXPECT_TRUE(Marked(a));
  EXPECT_TRUE(Marked(b));
}

// Heights and bases the building readers would refuse are asked again, so
// every outline the command writes is read back by the analyses.
TEST_F(DefineTest, LevelsTheReadersRefuseAreAskedAgain) {
  // The limit is 10000000 m and is itself accepted: 1e12, 2e7, 1e8 and 1e300 are asked again,
  // while 1e7 passes as a base. The third case answers height and base separately for each
  // outline.
  struct Case {
    std::vector<std::string> answers;
    double height, base;
  } cases[] = {
      {{"jzg", "-10,-10", "60,30", "", "1e12", "18", "2e7", "3", ""}, 18, 3},
      // A negative height over several outlines is refused as over one
      // (a negative thickness casts no shadow), whatever its size.
      {{"jzg", "-10,-10", "60,30", "", "-45", "-1e8", "1e8", "7", "", ""}, 7, 0},
      {{"jzg", "-10,-10", "60,30", "", "F", "1e300", "12", "1e7", "12", "1e7", ""}, 12, 1e7},
  };
  for (const Case& c : cases) {
    AcDbObjectId a = AddBox(0, 0, 20, 10, 0, 0, "0");
    AcDbObjectId b = AddBox(30, 0, 50, 10, 0, 0, "0");
    std::string out = m_host.Run(c.answers);
    EXPECT_TRUE(Has(out, u8"高度和标高不能大于10000000米!")) << out;
    // Index 4 is the first answer after the selection, and only the second case has a negative
    // number there, so only that case may show the host's message.
    EXPECT_EQ(c.answers[4][0] == '-', Has(out, u8"值必须为正。")) << out;
    for (AcDbObjectId id : {a, b}) {
      double h = -1, base = -1;
      EXPECT_TRUE(GetEntityHeight(id, h)) << c.answers[4];
      EXPECT_TRUE(GetEntityBaseElevation(id, base)) << c.answers[4];
      EXPECT_EQ(c.height, h) << c.answers[4];
      EXPECT_EQ(c.base, base) << c.answers[4];
    }
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
  }
}

TEST_F(DefineTest, LispFunctions) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 0, "7");
  std::string out = m_host.Run({"(definebuildhigh)", "20,5", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 /请选取要定义高度的建筑外轮廓线:")) << out;
  EXPECT_FALSE(Has(out, "nil")) << out;
  out = m_host.Run(std::vector<std::string>{"(definebuildhigh)", ""});
  EXPECT_TRUE(Has(out, "nil")) << out;

  out = m_host.Run("(modientelv (testlastent) 2.5)");
  EXPECT_EQ(2.5, Elevation(box)) << out;
  EXPECT_TRUE(Has(out, "T")) << out;
  // Refused in turn for a first argument that is no entity name, an integer where a real is
  // required, and no arguments at all; the elevation stays 2.5.
  for (const char* bad : {"(modientelv 1 2.5)", "(modientelv (testlastent) 2)", "(modientelv)"}) {
    out = m_host.Run(bad);
    EXPECT_TRUE(Has(out, "USage:modientelv(ent elevation)")) << out;
  }
  EXPECT_EQ(2.5, Elevation(box));
}

TEST_F(DefineTest, OldPolylinesAndSlopedLinesBecomeOutlines) {
  // A closed 2D polyline is exploded and joined again as a lightweight one.
  AcGePoint3dArray square;
  for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0),
                               AcGePoint3d(0, 10, 0)})
    square.append(p);
  AddEntity(new AcDb2dPolyline(AcDb::k2dSimplePoly, square, 0, true), "0");
  m_host.Run({"jzg", "-5,-5", "15,15", "", "6", "", ""});
  AcDbObjectIdArray buildings = OnLayer("KD_RZ_LK");
  ASSERT_EQ(1, buildings.length());
  CString type;
  GetEntData(buildings[0], 0, type);
  EXPECT_EQ("LWPOLYLINE", std::string(type));
  EXPECT_EQ(6, Thickness(buildings[0]));
  EXPECT_EQ(0, OnLayer("*", "POLYLINE").length());

  // A line rising from 0 to 5 is levelled at 5 first, so the ring joins at 5.
  AddLine({40, 0, 0}, {60, 0, 5}, 0, "0");
  AddLine({60, 0, 5}, {60, 20, 5}, 0, "0");
  AddLine({60, 20, 5}, {40, 0, 5}, 0, "0");
  std::string out = m_host.Run({"jzg", "35,-5", "65,25", "", "9", "", ""});
  // The single-outline prompt offers the start point's z as default, which shows the levelling
  // came before the joining; Enter then keeps 5.
  EXPECT_TRUE(Has(out, u8"输入建筑基底标高(m) <5.000>:")) << out;
  buildings = OnLayer("KD_RZ_LK");
  ASSERT_EQ(2, buildings.length());
  EXPECT_EQ(5, Elevation(buildings[1]));
  EXPECT_EQ(0, OnLayer("0", "LINE").length());
}

TEST_F(DefineTest, TheSelectionTakesOnlyCurvesOffTheWindowLayer) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 0, "0");
  AcDbObjectId windowLine = AddLine({2, 2, 0}, {8, 2, 0}, 0, "KD_RZ_WINGRP");
  AcDbObjectId note;
  ASSERT_TRUE(MakeText(AcGePoint3d(5, 5, 0), "note", 1, 0, note));
  CString noteLayer, layer;
  ASSERT_TRUE(GetEntData(note, 8, noteLayer));
  // The window covers all three entities, but the filter drops the text by type and the line by
  // layer. One outline is left, so 12 and 0 answer its own height and base prompts.
  m_host.Run({"jzg", "-10,-10", "100,30", "", "12", "0", ""});
  EXPECT_EQ(12, Thickness(box));
  // Neither the window-group line nor the text became a building.
  ASSERT_TRUE(GetEntData(windowLine, 8, layer));
  EXPECT_EQ("KD_RZ_WINGRP", std::string(layer));
  EXPECT_FALSE(Marked(windowLine));
  ASSERT_TRUE(GetEntData(note, 8, layer));
  // Compared with the layer read before the run, since MakeText was given no layer.
  EXPECT_EQ(std::string(noteLayer), std::string(layer));
  EXPECT_FALSE(Marked(note));
}
