/*
 * Tests the height marks and the text-height change against a live drawing host. The fixture loads
 * a small LISP table and registers KDTEXTH, so the code under test is reached partly by direct
 * calls and partly by typed command lines. FakeMaker stands in for the model's label maker and
 * records what it was given in g_calls, along with the system variables in force at that moment.
 * The tests then compare g_calls, the entities in the drawing and the prompts printed by the host.
 * g_calls is shared by the whole file, so it is emptied before each count.
 */
#include "HeightMarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "accmd.h"
#include "acdb.h"
#include "acedads.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using engine_test::AddBox;
using engine_test::AddEntity;
using engine_test::MarkDrawingUnits;

namespace {

// What the stand-in label maker saw, one entry per call.
struct MakerCall {
  AcDbObjectId building;
  AcGePoint3d pick;
  double h, b;
  CString layer;
  int aperture, pickbox;
};
std::vector<MakerCall> g_calls;

// Draws a text at the pick on the current layer with the label rule of the
// building model (base shown above 0.001 m), as the model's maker does.
bool FakeMaker(AcDbObjectId building, const AcGePoint3d* pick, double h, double b,
               AcDbObjectId* text, AcDbObjectId* insert) {
  // A null pick is recorded as (-1,-1,-1), a point none of the tests expects.
  MakerCall c{building, pick ? *pick : AcGePoint3d(-1, -1, -1), h, b, "", 0, 0};
  GetSysVar("CLAYER", c.layer);
  c.aperture = GetSysVar("APERTURE");
  c.pickbox = GetSysVar("PICKBOX");
  g_calls.push_back(c);
  CString label;
  // Stricter than the 1e-7 rule of the marks: a base of exactly 0.001 gets no bracket here, so a
  // bracket in the finished mark must come from the code under test.
  if (b > 0.001)
    label.Format("%.3f(%.3f)", h, b);
  else
    label.Format("%.3f", h);
  AcDbObjectId id;
  if (!MakeText(*pick, label, 2.5, 0, id)) return false;
  if (text) *text = id;
  if (insert) *insert = AcDbObjectId();
  return true;
}

int TestMarks() { return MarkSelectedBuildings(FakeMaker); }

// Every entity on KD_RZ_LK as a selection set.
int AllBuildings() {
  // Group code 8 filters by layer name. The set is handed on to LISP and not freed here, because
  // the function that receives it as its argument frees it.
  resbuf* filter = acutBuildList(8, "KD_RZ_LK", RTNONE);
  ads_name ss;
  if (acedSSGet("X", nullptr, nullptr, filter, ss) == RTNORM) acedRetName(ss, RTPICKS);
  acutRelRb(filter);
  return RTNORM;
}

const TestLispFn kFns[] = {{"kdtestmarks", TestMarks}, {"testallbuildings", AllBuildings}};

AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

CString TextOf(const AcDbObjectId& id) {
  CString t;
  GetEntData(id, 1, t);
  return t;
}

// A failed read answers -1, which no test expects as a height, so it cannot pass for a match.
double HeightOf(const AcDbObjectId& id) {
  double h = -1;
  GetEntData(id, 40, h);
  return h;
}

AcDbObjectId AddText(double x, double y, double height, const char* layer) {
  AcDbText* t = new AcDbText(AcGePoint3d(x, y, 0), "AB", AcDbObjectId::kNull, height, 0);
  return AddEntity(t, layer);
}

class MarksTest : public StandInPanelTest {
 protected:
  void SetUp() override {
    g_calls.clear();
    StandInPanelTest::SetUp();
    ASSERT_TRUE(kdhost::LoadApplication("markstest", TestEntry));
    acedRegCmds->addCommand("KD_MARKS_TEST", "KDTEXTH", "KDTEXTH", ACRX_CMD_MODAL, ChangeTextHeight);
    // Known starting values: the tests compare the layer, pick box and aperture with these after
    // marking to see that they were put back.
    SetSysVar("CLAYER", "0");
    SetSysVar("PICKBOX", 3);
    SetSysVar("APERTURE", 10);
  }
  void TearDown() override {
    acedRegCmds->removeGroup("KD_MARKS_TEST");
    StandInPanelTest::TearDown();
  }
};

// Circle: centre (10,10), radius 5, top at (10,15). Arc: the chord from (10,0) to (0,10) has its
// middle at (5,5). The box gives the middle of its first side, (10,0), and the line its midpoint,
// (2,1). Starting p at (9,9,9) shows that the null id also resets it to the origin.
TEST_F(MarksTest, MarkPointOfCircleArcAndPolyline) {
  AcDbObjectId circle = AddEntity(new AcDbCircle(AcGePoint3d(10, 10, 0), AcGeVector3d::kZAxis, 5), "KD_RZ_LK");
  AcDbObjectId arc = AddEntity(new AcDbArc(AcGePoint3d(0, 0, 0), 10, 0, 3.14159265358979323846 / 2), "KD_RZ_LK");
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 2, 0)), "KD_RZ_LK");
  const struct {
    AcDbObjectId id;
    int rc;
    double x, y;
  } cases[] = {{circle, 1, 10, 15}, {arc, 1, 5, 5}, {box, 1, 10, 0}, {line, 1, 2, 1}, {AcDbObjectId(), 0, 0, 0}};
  for (const auto& c : cases) {
    AcGePoint3d p(9, 9, 9);
    EXPECT_EQ(c.rc, GetHeightMarkPoint(c.id, p));
    EXPECT_NEAR(c.x, p.x, 1e-9);
    EXPECT_NEAR(c.y, p.y, 1e-9);
    EXPECT_EQ(0, p.z);
  }
}

// With the marker and scale 1000, 18000 becomes 18.000 and an elevation of 1 becomes 0.001.
// Without the marker 18 and 2 stay as stored, although the scale is still 1000.
TEST_F(MarksTest, ValuesInMetresAndTheMarkText) {
  const struct {
    int unitScale;
    bool marker;
    double thickness, elevation;
    const char* text;
  } cases[] = {
      {1000, true, 18000, 0, "18.000"},
      {1, true, 18, 1e-7, "18.000"},                  // 1e-7 m: height alone
      {1000, true, 18000, 1, "18.000(0.001)"},        // the model alone would not show it
      {1000, false, 18, 2, "18.000(2.000)"},          // no marker: stored values are metres
      {1, true, 24, 3, "24.000(3.000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m_panel.m_nUnitScale = c.unitScale;
    g_calls.clear();
    AcDbObjectId box = AddBox(0, 0, 20, 10, c.elevation, c.thickness, "KD_RZ_LK");
    if (c.marker) MarkDrawingUnits(box);
    SetSysVar("CLAYER", "0");
    AcDbObjectIdArray ids;
    ids.append(box);
    MarkBuildingHeights(ids, FakeMaker);
    ASSERT_EQ(1u, g_calls.size());
    // Recorded inside the maker: the mark layer is current and the aperture is 3 only while the
    // label is being drawn. The checks after the loop expect the old values again.
    EXPECT_EQ(std::string("KD_RZ_JZBG"), std::string(g_calls[0].layer));
    EXPECT_EQ(3, g_calls[0].aperture);
    AcDbObjectId last;
    ASSERT_TRUE(GetLastEnt(last));
    EXPECT_EQ(std::string(c.text), std::string(TextOf(last)));
  }
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ(std::string("0"), std::string(layer));
  EXPECT_EQ(10, GetSysVar("APERTURE"));
  EXPECT_EQ(3, GetSysVar("PICKBOX"));
}

// Runs the whole path through LISP: the set goes in as the argument, and the maker must be called
// once per outline with the point GetHeightMarkPoint gives. A missing argument, a number in place
// of a set and a null panel must each lead to no call.
TEST_F(MarksTest, LispFunctionMarksEveryOutlineOfTheSet) {
  AcDbObjectId a = AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  AcDbObjectId circle = AddEntity(new AcDbCircle(AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, 5), "KD_RZ_LK");
  std::string out = m_host.Run("(kdtestmarks (testallbuildings))");
  ASSERT_EQ(2u, g_calls.size()) << out;
  EXPECT_EQ(a, g_calls[0].building);
  EXPECT_EQ(AcGePoint3d(10, 0, 0), g_calls[0].pick);
  EXPECT_EQ(circle, g_calls[1].building);
  EXPECT_EQ(AcGePoint3d(50, 55, 0), g_calls[1].pick);

  // Without a set, or without the panel, nothing is marked.
  g_calls.clear();
  m_host.Run("(kdtestmarks)");
  m_host.Run("(kdtestmarks 12)");
  g_pMainDlg = nullptr;
  m_host.Run("(kdtestmarks (testallbuildings))");
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(MarksTest, TextHeightByLayerOrPickedTexts) {
  // Picked texts lie inside the window 0,0 - 100,10.
  AcDbObjectId a1 = AddText(10, 2, 2.5, "A");
  AcDbObjectId b1 = AddText(50, 2, 2.5, "B");
  AcDbObjectId a2 = AddText(10, 200, 3.5, "A");  // not picked, same layer
  AcDbObjectId c1 = AddText(10, 400, 2.5, "C");  // not picked, other layer
  // The window picks a1 and b1, and S widens the choice to every text on layers A and B, which
  // adds a2. Their heights are 2.5, 2.5 and 3.5, so the prompt can offer no common value.
  std::string out = m_host.Run({"KDTEXTH", "0,0", "100,10", "", "S", "4"});
  EXPECT_NE(std::string::npos, out.find(u8"输入文本高度:")) << out;  // heights differ: no default
  EXPECT_EQ(4, HeightOf(a1));
  EXPECT_EQ(4, HeightOf(b1));
  EXPECT_EQ(4, HeightOf(a2));
  EXPECT_EQ(2.5, HeightOf(c1));

  // Picked only; equal heights offer their value and Enter keeps it.
  out = m_host.Run({"KDTEXTH", "0,0", "100,10", "", "P", ""});
  EXPECT_NE(std::string::npos, out.find(u8"输入文本高度(4.00):")) << out;
  EXPECT_EQ(4, HeightOf(a1));
  // Zero, negative and unwritable heights are refused and asked again.
  out = m_host.Run({"KDTEXTH", "0,0", "100,10", "", "", "0", "-2", "1e308", "1.25"});
  EXPECT_NE(std::string::npos, out.find(u8"尺寸应大于0且不大于1000000,请重新输入!")) << out;
  size_t asked = 0;
  for (size_t at = out.find(u8"输入文本高度(4.00):"); at != std::string::npos;
       at = out.find(u8"输入文本高度(4.00):", at + 1))
    ++asked;
  // The first prompt and one more after each of the three refused values make four; 1.25 is then
  // accepted.
  EXPECT_EQ(4u, asked) << out;
  EXPECT_EQ(1.25, HeightOf(a1));
  EXPECT_EQ(1.25, HeightOf(b1));
  EXPECT_EQ(4, HeightOf(a2));
}

// Four ways to leave without a change: Enter at the height prompt when 2.5 and 3.5 give no
// default, Esc at the S/P prompt, Esc at the height prompt, and an empty selection.
TEST_F(MarksTest, TextHeightLeavesUnequalTextsOnEnterOrEsc) {
  AcDbObjectId a = AddText(10, 2, 2.5, "A");
  AcDbObjectId b = AddText(50, 2, 3.5, "A");
  for (std::vector<std::string> lines : {std::vector<std::string>{"KDTEXTH", "0,0", "100,10", "", "P", ""},
                                         std::vector<std::string>{"KDTEXTH", "0,0", "100,10", "", "^C"},
                                         std::vector<std::string>{"KDTEXTH", "0,0", "100,10", "", "S", "^C"},
                                         std::vector<std::string>{"KDTEXTH", ""}}) {
    SCOPED_TRACE(lines.back());
    m_host.Run(lines);
    EXPECT_EQ(2.5, HeightOf(a));
    EXPECT_EQ(3.5, HeightOf(b));
  }
}

}  // namespace
