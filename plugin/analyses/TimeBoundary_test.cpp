// The time boundary along a wall: the marks of one stretch, the arc lengths,
// the wall pick on an outline, and the run end to end on small drawings
// (stretches against the engine's point test, one class, never lit, outline
// walls, millimetres, the early ends).
#include "TimeBoundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "ParameterChecks.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

const double kPi = 3.14159265358979323846;

struct Mark {
  AcGePoint3d ext1[2], ext2[2], dim[2];
  std::string classText, lengthText;  // UTF-8
  AcGePoint3d classPos, lengthPos;
  double height = 0, rotation = 0;
};

// The marks on the layer, three lines and two texts per stretch in order.
std::vector<Mark> Marks() {
  AcDbObjectIdArray lines, texts;
  GetObjIdArrOnLayer(kTimeBoundaryLayer, lines, "LINE");
  GetObjIdArrOnLayer(kTimeBoundaryLayer, texts, "TEXT");
  std::vector<Mark> out;
  EXPECT_EQ(lines.length() * 2, texts.length() * 3);
  for (int k = 0; k + 2 < lines.length() && 2 * (k / 3) + 1 < texts.length(); k += 3) {
    Mark m;
    AcGePoint3d* ends[3] = {m.ext1, m.ext2, m.dim};
    for (int j = 0; j < 3; ++j) {
      AcDbLine* l = nullptr;
      if (acdbOpenObject(l, lines[k + j], AcDb::kForRead) != Acad::eOk) continue;
      ends[j][0] = l->startPoint(), ends[j][1] = l->endPoint();
      l->close();
    }
    for (int j = 0; j < 2; ++j) {
      AcDbText* t = nullptr;
      if (acdbOpenObject(t, texts[2 * (k / 3) + j], AcDb::kForRead) != Acad::eOk) continue;
      (j == 0 ? m.classText : m.lengthText) = headless::GbkToUtf8(t->textStringConst());
      (j == 0 ? m.classPos : m.lengthPos) = t->alignmentPoint();
      m.height = t->height(), m.rotation = t->rotation();
      t->close();
    }
    out.push_back(m);
  }
  return out;
}

int CountOnLayer(const char* layer, const char* type = "*") {
  AcDbObjectIdArray ids;
  return GetObjIdArrOnLayer(layer, ids, type);
}

void ExpectPlan(double x, double y, const AcGePoint3d& p, const char* what) {
  EXPECT_NEAR(x, p.x, 1e-9) << what;
  EXPECT_NEAR(y, p.y, 1e-9) << what;
}

void TbCommand() { RunTimeBoundary(); }
void MlfxnCommand() { c_mlfxn(); }

// A panel with its own install folder; 08:00-16:00 Beijing time at 5 minutes.
class BoundaryRun : public PanelHostTest {
 protected:
  BoundaryRun() : PanelHostTest("boundary") {}
  void PrepareInstall() override {
    WriteSysset(install_);
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    Ctamberdlg* dlg = g_pMainDlg;
    SetDayPeriod(dlg);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    dlg->m_dTextHeight = 2.5;
    dlg->m_nStatMode = 1;
    SetSysVar("PICKBOX", 3);
    RegisterAnalysesBodies();
    acedRegCmds->addCommand("KD_TB_TEST", "KDTB", "KDTB", ACRX_CMD_MODAL, TbCommand);
    acedRegCmds->addCommand("KD_TB_TEST", "KDMLFXN", "KDMLFXN", ACRX_CMD_MODAL, MlfxnCommand);
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }

  // Cumulative lit minutes of the points by the engine's own point test.
  std::vector<int> Reference(const AcDbObjectIdArray& obstructions,
                             const std::vector<AcGePoint3d>& pts) {
    std::vector<int> out;
    for (const auto& lit : EngineReference(obstructions, pts)) out.push_back(lit.first);
    return out;
  }
};

std::string ClassText(int hours) {
  char text[32];
  std::snprintf(text, sizeof text, hours > 0 ? u8"满足%d小时" : u8">=%d小时", hours);
  return text;
}

}  // namespace

// One straight stretch: offsets 2 th u and 0.2 th u, the dimension line
// overshooting both extension lines, texts by the spacing.
TEST(TimeBoundaryMarks, StraightStretch) {
  struct Case {
    double spacing, unit, height, classOff, lengthOff;
  } cases[] = {
      {0.3, 1, 0.2, 0.4, 0.2},   // u / 2 reaches the spacing: basis u
      {2.0, 1, 0.6, 1.4, 0.6},   // else the spacing
      {0.5, 1, 0.2, 0.4, 0.2},
      {1000, 1000, 300, 700, 300},
  };
  for (const Case& c : cases) {
    const double th = 2.5, L = 10 * c.unit;
    CTimeBoundarySizes sizes(th, c.unit, c.spacing);
    CTimeBoundaryMark m = LineStretchMark(AcGePoint3d(0, 0, 0), AcGePoint3d(L, 0, 0), kPi / 2, sizes);
    const double e = 2 * th * c.unit, f = 0.2 * th * c.unit;
    EXPECT_DOUBLE_EQ(L, m.m_dLength);
    ExpectPlan(0, 0, m.m_ext1From, "ext1 from");
    ExpectPlan(0, e + f, m.m_ext1To, "ext1 to");  // 2.2 th u from the wall
    ExpectPlan(L, e + f, m.m_ext2To, "ext2 to");
    ExpectPlan(-f, e, m.m_dimFrom, "dim from");
    ExpectPlan(L + f, e, m.m_dimTo, "dim to");
    EXPECT_NEAR(0, m.m_dRotation, 1e-12);
    EXPECT_DOUBLE_EQ(c.height, m.m_dTextHeight) << c.spacing;
    ExpectPlan(L / 2, e + c.classOff, m.m_classPos, "class");
    ExpectPlan(L / 2, e + c.lengthOff, m.m_lengthPos, "length");
  }
  // A stretch running west reads left to right: the text angle turns by pi,
  // and the texts stand on the other side of the dimension line.
  CTimeBoundaryMark m = LineStretchMark(AcGePoint3d(10, 0, 0), AcGePoint3d(0, 0, 0), -kPi / 2,
                                        CTimeBoundarySizes(2.5, 1, 1));
  EXPECT_NEAR(0, m.m_dRotation, 1e-12);
  ExpectPlan(5, -5 + 0.7, m.m_classPos, "west class");
  ExpectPlan(10 + 0.5, -5, m.m_dimFrom, "west dim");
}

// Arc pieces: the piece holding the stretch's samples, across 0 degrees too.
TEST(TimeBoundaryMarks, ArcStretch) {
  const double deg = kPi / 180;
  struct Case {
    double a1, a2, inside, sweep;
  } cases[] = {
      {350, 10, -1, 20},   // counter-clockwise across 0
      {350, 10, 0, 20},
      {350, 10, 355, 20},
      {10, 350, 180, 340},
      {30, 90, -1, 60},
      {90, 30, 60, 60},    // samples between: the short piece
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.sweep * deg, ArcStretchSweep(c.a1 * deg, c.a2 * deg, c.inside < 0 ? -1 : c.inside * deg),
                1e-12)
        << c.a1 << "-" << c.a2;

  const double r = 10;
  const AcGePoint3d centre(0, 0, 0);
  const AcGePoint3d p1(r * std::cos(350 * deg), r * std::sin(350 * deg), 0);
  const AcGePoint3d p2(r * std::cos(10 * deg), r * std::sin(10 * deg), 0);
  CTimeBoundaryMark m = ArcStretchMark(p1, p2, centre, r, ArcStretchSweep(350 * deg, 10 * deg, -1),
                                       CTimeBoundarySizes(2.5, 1, 1));
  EXPECT_NEAR(r * kPi / 9, m.m_dLength, 1e-12);
  // Radially outward: 5 then 0.5 beyond.
  ExpectPlan(15.5 * std::cos(350 * deg), 15.5 * std::sin(350 * deg), m.m_ext1To, "ext1");
  ExpectPlan(15.5 * std::cos(10 * deg), 15.5 * std::sin(10 * deg), m.m_ext2To, "ext2");
  // The chord from beyond A2 to beyond A1 (north to south), text upright.
  EXPECT_NEAR(15 * std::sin(10 * deg) + 0.5, m.m_dimFrom.y, 1e-9);
  EXPECT_NEAR(-15 * std::sin(10 * deg) - 0.5, m.m_dimTo.y, 1e-9);

  // 350 to 30 degrees: the chord runs at 100 degrees, the dimension line
  // back along it at 280, which already reads left to right.
  const AcGePoint3d p3(r * std::cos(30 * deg), r * std::sin(30 * deg), 0);
  m = ArcStretchMark(p1, p3, centre, r, ArcStretchSweep(350 * deg, 30 * deg, -1),
                     CTimeBoundarySizes(2.5, 1, 1));
  EXPECT_NEAR(r * 40 * deg, m.m_dLength, 1e-12);
  EXPECT_NEAR(280 * deg, m.m_dRotation, 1e-9);
}

// The segment of an outline nearest to the pick with its foot on it; arcs by
// their chords; nothing qualifying fails and adds nothing.
TEST_F(BoundaryRun, PickedWallPart) {
  // Box 0..20 x 0..10 with a half-circle bulging east on its east side.
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(20, 0), 1.0);
  pl->addVertexAt(2, AcGePoint2d(20, 10));
  pl->addVertexAt(3, AcGePoint2d(0, 10));
  pl->setClosed(true);
  AcDbObjectId outline = AddEntity(pl, "KD_RZ_LK");
  AcDbObjectId plain = AddBox(100, 0, 120, 10, 0, 10);
  struct Case {
    AcDbObjectId outline;
    double x, y;
    bool ok;
    int kind;
    double sx, sy, ex, ey;  // the line's ends
  } cases[] = {
      {outline, 10, -1, true, 1, 0, 0, 20, 0},
      {outline, 1, 4, true, 1, 0, 10, 0, 0},
      {outline, 12, 9, true, 1, 20, 10, 0, 10},
      {outline, 26, 5.8, true, 2, 0, 0, 0, 0},  // within the chord 0 - 15 degrees
      {outline, 26, 5, true, 1, 0, 10, 0, 0},   // beyond the chords' ends at 0 degrees
      {plain, 95, -5, false, 0, 0, 0, 0, 0},    // beyond both ends of every segment
  };
  for (const Case& c : cases) {
    const int before = CountOnLayer("KD_RZ_LK");
    AcDbObjectId part;
    int kind = 0;
    AcGePoint3d centre(-1, -1, -1);
    EXPECT_EQ(c.ok, GetPickedWallPart(c.outline, AcGePoint3d(c.x, c.y, 0), part, kind, centre))
        << c.x << "," << c.y;
    EXPECT_EQ(before + (c.ok ? 1 : 0), CountOnLayer("KD_RZ_LK"));
    if (!c.ok) continue;
    EXPECT_EQ(c.kind, kind);
    if (kind == 1) {
      AcGePoint3d s, e;
      GetEntData(part, 10, s);
      GetEntData(part, 11, e);
      ExpectPlan(c.sx, c.sy, s, "start");
      ExpectPlan(c.ex, c.ey, e, "end");
    } else {
      ExpectPlan(20, 5, centre, "centre");
      EXPECT_DOUBLE_EQ(0, centre.z);
    }
    AcDbObjectIdArray erase;
    erase.append(part);
    EraseSs(erase);
  }
  // Not a curve: nothing to explode.
  AcDbObjectId text;
  MakeText(AcGePoint3d(50, 50, 0), "x", 1, 0, text);
  AcDbObjectId part;
  int kind = 0;
  AcGePoint3d centre;
  EXPECT_FALSE(GetPickedWallPart(text, AcGePoint3d(50, 50, 0), part, kind, centre));
}

// A wall west-east with a long block south-east of it, lit from 8 hours at
// its west end down to under one at its east end: one stretch per class in
// order, ends at samples (the higher class at each change), lengths the
// distances, marks north of the wall.
TEST_F(BoundaryRun, StretchesFollowThePointTest) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(14, -20, 64, -12, 0, 20));
  AddLine(AcGePoint3d(-20, 0, 0), AcGePoint3d(20, 0, 0), 0, "0");
  std::string out = Run({"KDTB", "0,0", "ALL", "", "", "2"});
  EXPECT_TRUE(Has(out, u8"请选择建筑物的单壁:")) << out;
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:"));
  EXPECT_TRUE(Has(out, u8"采样点间距(米)<1.0>:"));
  EXPECT_TRUE(Has(out, u8"正在分析，请等候......"));
  EXPECT_TRUE(Has(out, u8"正在分析............OK!"));

  std::vector<AcGePoint3d> pts;
  for (int x = -20; x <= 20; x += 2) pts.push_back(AcGePoint3d(x, 0, 1.35));
  const std::vector<int> minutes = Reference(obstructions, pts);
  auto hoursAt = [&](double x) { return minutes[(int)std::lround((x + 20) / 2)] / 60; };

  std::vector<std::string> classes;
  for (int m : minutes)
    if (classes.empty() || classes.back() != ClassText(m / 60)) classes.push_back(ClassText(m / 60));
  ASSERT_GE(classes.size(), 5u);  // the drawing gives a real gradient

  std::vector<Mark> marks = Marks();
  ASSERT_EQ(classes.size(), marks.size()) << out;
  ExpectPlan(-20, 0, marks.front().ext1[0], "first");
  ExpectPlan(20, 0, marks.back().ext2[0], "last");
  for (size_t k = 0; k < marks.size(); ++k) {
    const Mark& m = marks[k];
    const double x1 = m.ext1[0].x, x2 = m.ext2[0].x;
    EXPECT_DOUBLE_EQ(1.35, m.ext1[0].z);
    EXPECT_EQ(classes[k], m.classText) << k;
    if (k > 0) {
      EXPECT_DOUBLE_EQ(marks[k - 1].ext2[0].x, x1);
    }
    // Every sample strictly inside holds the class of the text.
    for (double x = x1 + 2; x < x2 - 1e-9; x += 2) EXPECT_EQ(ClassText(hoursAt(x)), m.classText) << x;
    char length[32];
    std::snprintf(length, sizeof length, u8"%.3f米", x2 - x1);
    EXPECT_EQ(length, m.lengthText);
    // Marks on the north side (plain line: normal to the left of the
    // stretch), texts 0.6 high at spacing 2.
    EXPECT_NEAR(5.5, m.ext1[1].y, 1e-9);
    EXPECT_DOUBLE_EQ(0.6, m.height);
  }
  // Classes fall eastwards: each inner boundary is the last sample of the
  // higher class.
  for (size_t k = 1; k < marks.size(); ++k) {
    const double x = marks[k].ext1[0].x;
    EXPECT_EQ(marks[k - 1].classText, ClassText(hoursAt(x))) << x;
    EXPECT_EQ(marks[k].classText, ClassText(hoursAt(x + 2))) << x;
  }
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ("0", layer);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// One class along the whole wall gives one stretch; a wall never lit gives
// ">=0小时".
TEST_F(BoundaryRun, SingleStretches) {
  struct Case {
    const char* name;
    double y0, y1, height;  // the block south (or north) of the wall
    const char* text;
  } cases[] = {
      {"always lit", 50, 60, 10, u8"满足8小时"},
      {"never lit", -30, -1, 500, u8">=0小时"},
  };
  for (const Case& c : cases) {
    Run({"ERASE", "ALL", ""});
    AddBox(-200, c.y0, 200, c.y1, 0, c.height);
    AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
    std::string out = Run({"KDTB", "0,0", "ALL", "", "", ""});
    std::vector<Mark> marks = Marks();
    ASSERT_EQ(1u, marks.size()) << c.name << out;
    EXPECT_EQ(c.text, marks[0].classText) << c.name;
    EXPECT_EQ(u8"10.000米", marks[0].lengthText) << c.name;
    EXPECT_DOUBLE_EQ(0.3, marks[0].height);  // spacing 1 above u / 2: basis 1 x 0.3
  }
}

// A circle wall lit all round: one stretch from its first sample (angle 0)
// to its last (62 of 62.83 units round), its marks radially outward.
TEST_F(BoundaryRun, CircleWall) {
  AddBox(-100, 200, 100, 210, 0, 10);
  AcDbObjectId circle;
  SetSysVar("CLAYER", "0");
  ASSERT_TRUE(MakeCircle(AcGePoint3d(0, 0, 0), 10, circle));
  std::string out = Run({"KDTB", "0,10", "ALL", "", "", ""});
  std::vector<Mark> marks = Marks();
  ASSERT_EQ(1u, marks.size()) << out;
  EXPECT_EQ(u8"满足8小时", marks[0].classText);
  EXPECT_EQ(u8"62.000米", marks[0].lengthText);
  ExpectPlan(10, 0, marks[0].ext1[0], "first sample");
  ExpectPlan(15.5, 0, marks[0].ext1[1], "outward");
  ExpectPlan(15.5 * std::cos(6.2), 15.5 * std::sin(6.2), marks[0].ext2[1], "last outward");
}

// A wall picked on a building outline: its segment becomes a temporary part,
// erased at the end; the marks stand outside the building.
TEST_F(BoundaryRun, OutlineWallMarksStandOutside) {
  AddBox(0, 0, 20, 10, 0, 10);
  AddBox(-100, 200, 100, 210, 0, 10);  // far north: never shades
  const int outlines = CountOnLayer("KD_RZ_LK");
  // The top edge runs east to west; its left normal points into the box.
  std::string out = Run({"KDTB", "10,10", "ALL", "", "", "5"});
  EXPECT_EQ(outlines, CountOnLayer("KD_RZ_LK"));  // the temporary part is gone
  std::vector<Mark> marks = Marks();
  ASSERT_FALSE(marks.empty()) << out;
  for (const Mark& m : marks) {
    EXPECT_NEAR(10, m.ext1[0].y, 1e-9);
    EXPECT_NEAR(15.5, m.ext1[1].y, 1e-9);
  }
}

// The unit question answered No: a millimetre run, lengths in millimetres,
// the extension lines 2.2 x 2.5 x 1000 long.
TEST_F(BoundaryRun, MillimetreRun) {
  AddBox(-20000, 50000, 20000, 60000, 0, 10000);
  AddLine(AcGePoint3d(-5000, 0, 0), AcGePoint3d(5000, 0, 0), 0, "0");
  std::string out = Run({"KDTB", "0,0", "ALL", "", "", "@answer No", ""});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  std::vector<Mark> marks = Marks();
  ASSERT_EQ(1u, marks.size()) << out;
  EXPECT_EQ(u8"10000.000毫米", marks[0].lengthText);
  EXPECT_NEAR(5500, marks[0].ext1[1].y - marks[0].ext1[0].y, 1e-9);
  EXPECT_DOUBLE_EQ(1350, marks[0].ext1[0].z);
  EXPECT_DOUBLE_EQ(300, marks[0].height);  // spacing 1000 > u / 2
}

// Ends before any mark: messages, the panel state, and the temporary wall
// part erased on every end after the pick.
TEST_F(BoundaryRun, EarlyEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    const char* message;  // nullptr: none expected
    bool panelShown;
  } cases[] = {
      // The panel the run hid comes back however it ends.
      {"Esc at the wall", {"KDTB", "^C"}, u8"发生错误,程序中止!", true},
      {"not a wall", {"KDTB", "50,50"}, u8"发生错误,程序中止!", true},
      {"no obstruction", {"KDTB", "10,0", ""}, nullptr, true},
      {"Esc at the height", {"KDTB", "10,0", "ALL", "", "^C"}, nullptr, true},
      {"Esc at the spacing", {"KDTB", "10,0", "ALL", "", "", "^C"}, nullptr, true},
      {"no sample", {"KDTB", "10,0", "ALL", "", "", "0"}, u8"没有得到计算点", true},
      // the 20 m wall gives no sample at ten times its length or more
      {"spacing beyond the wall", {"KDTB", "10,0", "ALL", "", "", "300"},
       u8"\n采样点间距(300米)大于线长(20米)，没有得到计算点!", true},
      {"break in the sweep", {"KDTB", "10,0", "ALL", "", "", "", "@break"}, nullptr, true},
  };
  for (const Case& c : cases) {
    Run({"ERASE", "ALL", ""});
    AddBox(0, 0, 20, 10, 0, 10);
    AcDbObjectId text;
    MakeText(AcGePoint3d(50, 50, 0), "x", 1, 0, text);
    g_pMainDlg->ShowWindow(SW_SHOW);
    std::string out = Run(c.script);
    if (c.message) {
      EXPECT_TRUE(Has(out, c.message)) << c.name << out;
    }
    EXPECT_FALSE(Has(out, u8"正在分析............OK!")) << c.name;
    EXPECT_EQ(c.panelShown, (bool)g_pMainDlg->IsWindowVisible()) << c.name;
    EXPECT_EQ(1, CountOnLayer("KD_RZ_LK", "LWPOLYLINE,LINE")) << c.name;
    EXPECT_EQ(0, CountOnLayer(kTimeBoundaryLayer)) << c.name;
  }
}

// The panel's c:mlfxn reaches the run after its guards.
TEST_F(BoundaryRun, PanelEntryReachesTheRun) {
  AddBox(-100, 200, 100, 210, 0, 10);
  AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  std::string out = Run({"KDMLFXN", "0,0", "ALL", "", "", ""});
  EXPECT_TRUE(Has(out, u8"请选择建筑物的单壁:")) << out;
  EXPECT_EQ(1u, Marks().size());
}
