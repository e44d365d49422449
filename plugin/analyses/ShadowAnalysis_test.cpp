#include "ShadowAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysisParams.h"
#include "ClipperCall.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "doDeraraz15.h"
#include "acedhost.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

struct Outline {
  AcDbObjectId id;
  int colour = 0;
  CString layer;
  int minute = -1;
  CString times;
  CString maxText;
  double area = 0;
  double minX = 0;
};

std::vector<Outline> Outlines() {
  std::vector<Outline> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SHADE", ids, "LWPOLYLINE");
  for (int i = 0; i < ids.length(); ++i) {
    Outline o;
    o.id = ids[i];
    GetEntData(ids[i], 62, o.colour);
    GetEntData(ids[i], 8, o.layer);
    GetXdata(ids[i], "TamberShadeTime", 10701, 1070, o.minute);
    GetXdata(ids[i], "BjAndTamberTime", 10000, 1000, o.times);
    GetXdata(ids[i], "MaxShadow", 10000, 1000, o.maxText);
    AcDbCurve* curve = nullptr;
    if (acdbOpenObject(curve, ids[i], AcDb::kForRead) == Acad::eOk) {
      curve->getArea(o.area);
      curve->close();
    }
    AcGePoint3d lo, hi;
    GetGeomExtents(ids[i], lo, hi);
    o.minX = lo.x;
    out.push_back(o);
  }
  return out;
}

// Shadow vector of a top `height` above the plane at a step.
AcGeVector2d ShadowVector(const CSolarStep& s, double height) {
  double d = height * s.m_dCotAltitude;
  return AcGeVector2d(d * std::cos(s.m_dShadowAzimuth), d * std::sin(s.m_dShadowAzimuth));
}

// A w x d rectangle swept along v covers w d + |vx| d + |vy| w.
double SweptBoxArea(double w, double d, const AcGeVector2d& v) {
  return w * d + std::fabs(v.x) * d + std::fabs(v.y) * w;
}

void YyfxCommand() { YYFX(); }
void KdmsrCommand() { c_kdMSR(); }
void SubtractCommand() { c_SubtractShadow(); }

// A panel in a fresh host (temporary install folder, every parameter group
// unlocked) and the three entries as commands.
class ShadowTest : public PanelHostTest {
 protected:
  ShadowTest() : PanelHostTest("shadow") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_SHADOW_TEST", "YYFX", "YYFX", ACRX_CMD_MODAL, YyfxCommand);
    acedRegCmds->addCommand("KD_SHADOW_TEST", "KDMSR", "KDMSR", ACRX_CMD_MODAL, KdmsrCommand);
    acedRegCmds->addCommand("KD_SHADOW_TEST", "SUBTRACTSHADOW", "SUBTRACTSHADOW", ACRX_CMD_MODAL,
                            SubtractCommand);
    g_dLastPlaneHeight = 1.35;
  }
  // The analysis period on the panel (times "hh:mm:00", interval in minutes).
  void Period(bool beijing, const char* start, const char* end, int interval) {
    SetPanelPeriod(*host_, beijing, start, end, interval);
  }
};

}  // namespace

TEST(ShadowStepColour, FoldsIntoTheIndexRangeAndTheLastStepIntoOneToSix) {
  struct {
    int step, count, colour;
  } cases[] = {{1, 9, 1},     {8, 9, 8},     {9, 9, 3},     {6, 6, 6},     {12, 12, 1},
               {7, 7, 1},     {255, 300, 255}, {256, 300, 1}, {257, 300, 2}, {300, 300, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(c.colour, ShadowStepColour(c.step, c.count)) << c.step << " of " << c.count;
}

TEST(MaxShadowRangeText, TwoDigitMinutesInBothBases) {
  EXPECT_STREQ("北京时8:00 - 16:00的最大阴影范围,太阳时7:47 - 15:47的最大阴影范围",
               (const char*)MaxShadowRangeText(480, 960, 467, 947));
  // The other basis before and beyond the day (a panel far west of 120 deg E).
  EXPECT_STREQ("北京时6:00 - 20:00的最大阴影范围,太阳时-0:40 - 13:20的最大阴影范围",
               (const char*)MaxShadowRangeText(360, 1200, -40, 800));
  EXPECT_STREQ("北京时0:00 - 26:05的最大阴影范围,太阳时-2:40 - 24:00的最大阴影范围",
               (const char*)MaxShadowRangeText(0, 1565, -160, 1440));
}

// One 10 x 10 box, 20 high, from 8:00 to 16:00 Beijing time every hour: nine
// step shadows, coloured 1 to 8 and 3, tagged with the step's minutes, each
// the box swept along its shadow vector; all of it one undo step.
TEST_F(ShadowTest, HourByHourShadowsAreTaggedPerStep) {
  Period(true, "08:00:00", "16:00:00", 60);
  AddNewLayer("walls");
  AddBox(0, 0, 10, 10, 0, 20);
  SetSysVar("clayer", "walls");

  std::string out = host_->Run({"YYFX", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:")) << out;
  EXPECT_TRUE(Has(out, u8"开始分析，请稍候......")) << out;
  EXPECT_TRUE(Has(out, u8"共选择<1>个实体,其中<1>个建筑物,")) << out;
  EXPECT_FALSE(Has(out, u8"异型屋顶")) << out;
  EXPECT_TRUE(Has(out, u8"正在绘制...")) << out;
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ("walls", layer);
  EXPECT_EQ(1, LogCount("阴影分析"));

  CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(9, steps.GetSize());
  std::vector<Outline> outlines = Outlines();
  ASSERT_EQ(9u, outlines.size());
  std::sort(outlines.begin(), outlines.end(),
            [](const Outline& a, const Outline& b) { return a.minute < b.minute; });
  for (int i = 0; i < 9; ++i) {
    const Outline& o = outlines[i];
    EXPECT_EQ(480 + 60 * i, o.minute);
    EXPECT_EQ(i < 8 ? i + 1 : 3, o.colour) << i;
    EXPECT_NEAR(SweptBoxArea(10, 10, ShadowVector(steps[i], 20 - 1.35)), o.area, 1e-4) << i;
  }
  // The true solar ends of the period as the panel's check derived them.
  CString first, last;
  first.Format("480,%d", g_pMainDlg->m_nStartMinSolar);
  last.Format("960,%d", g_pMainDlg->m_nEndMinSolar);
  EXPECT_STREQ(first, outlines[0].times);
  EXPECT_STREQ(last, outlines[8].times);

  host_->Run("U");
  EXPECT_TRUE(Outlines().empty());
}

// Latitude 80°: in the polar night the sun stays below the horizon, so no
// step casts a shadow (none pointing towards the sun under the horizon) and
// none of the three runs draws anything; under the midnight sun every step
// casts the box's swept shadow, as on an ordinary day.
TEST_F(ShadowTest, PolarNightDrawsNoShadowAndMidnightSunEveryStep) {
  AddBox(0, 0, 10, 10, 0, 10);
  AddBox(0, 0, 10, 10, 0, 20);  // the last entity
  const struct {
    const char* term;
    const char* start;
    const char* end;
    size_t steps;  // step shadows YYFX draws
  } days[] = {{u8"冬至", "08:00:00", "16:00:00", 0}, {u8"夏至", "02:00:00", "22:00:00", 11}};
  for (const auto& d : days) {
    SCOPED_TRACE(d.term);
    // The term and period at Beijing's latitude, then the place near the pole.
    host_->Run({"@dlg Ctamberdlg set 1021 \"39 54 00\"", std::string("@dlg Ctamberdlg choose 222 ") + d.term});
    SetPanelPeriod(*host_, true, d.start, d.end, 120);
    host_->Run("@dlg Ctamberdlg set 1021 \"80 00 00\"");
    const struct {
      std::vector<std::string> script;
      bool sweptBoxes;  // one outline per step: the 20 m box swept along its shadow
    } runs[] = {{{"YYFX", "ALL", "", ""}, true},
                {{"KDMSR", "ALL", "", ""}, false},
                {{"SUBTRACTSHADOW", "L", "", "ALL", "", ""}, false}};
    for (const auto& r : runs) {
      SCOPED_TRACE(r.script[0]);
      AcDbObjectIdArray old;
      GetObjIdArrOnLayer("KD_RZ_SHADE", old);
      EraseSs(old);
      const std::string out = host_->Run(r.script);
      EXPECT_TRUE(Has(out, u8"该地该日太阳不升不落，日出日落时间保持不变。")) << out;
      const CSolarStepArray steps = PanelSteps();  // as the run's check left the panel
      ASSERT_GT(steps.GetSize(), 1);
      for (INT_PTR i = 0; i < steps.GetSize(); ++i) EXPECT_EQ(d.steps == 0, steps[i].BelowHorizon()) << i;
      std::vector<Outline> outlines = Outlines();
      if (d.steps == 0) {
        EXPECT_TRUE(outlines.empty());
        continue;
      }
      EXPECT_FALSE(outlines.empty());
      if (!r.sweptBoxes) continue;
      ASSERT_EQ(d.steps, outlines.size());
      std::sort(outlines.begin(), outlines.end(),
                [](const Outline& a, const Outline& b) { return a.minute < b.minute; });
      for (size_t i = 0; i < outlines.size(); ++i)
        EXPECT_NEAR(SweptBoxArea(10, 10, ShadowVector(steps[i], 20 - 1.35)), outlines[i].area, 1e-3) << i;
    }
  }
}

TEST_F(ShadowTest, EnteredHeightBecomesTheNextDefault) {
  Period(true, "08:00:00", "16:00:00", 60);
  AddBox(0, 0, 10, 10, 0, 20);
  std::string out = host_->Run({"YYFX", "ALL", "", "2.5"});
  EXPECT_DOUBLE_EQ(2.5, g_dLastPlaneHeight);
  out = host_->Run({"KDMSR", "ALL", "", "^C"});
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<2.50>:")) << out;
  // A cancelled height ends the range run before its log entry.
  EXPECT_EQ(0, LogCount("最大阴影范围分析"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// Two boxes far apart, 11:00 and 13:00 true solar time: each box's range is
// its two swept boxes less their common part, the box and the triangle over
// its north side between the two sweeps.
TEST_F(ShadowTest, MaxRangeOfTwoBoxesByArea) {
  Period(false, "11:00:00", "13:00:00", 120);
  AddBox(0, 0, 10, 10, 0, 30);
  AddBox(1000, 0, 1020, 12, 0, 30);
  std::string out = host_->Run({"KDMSR", "ALL", "", ""});
  EXPECT_FALSE(Has(out, u8"开始分析")) << out;
  EXPECT_EQ(1, LogCount("最大阴影范围分析"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(2, steps.GetSize());
  std::vector<Outline> outlines = Outlines();
  ASSERT_EQ(2u, outlines.size());
  std::sort(outlines.begin(), outlines.end(),
            [](const Outline& a, const Outline& b) { return a.minX < b.minX; });
  CString text;
  text.Format("北京时%d:%02d - %d:%02d的最大阴影范围,太阳时11:00 - 13:00的最大阴影范围",
              g_pMainDlg->m_nStartMinBj / 60, g_pMainDlg->m_nStartMinBj % 60,
              g_pMainDlg->m_nEndMinBj / 60, g_pMainDlg->m_nEndMinBj % 60);
  const double sizes[2][2] = {{10, 10}, {20, 12}};
  for (int b = 0; b < 2; ++b) {
    const Outline& o = outlines[b];
    EXPECT_EQ(151, o.colour);
    EXPECT_STREQ("KD_RZ_SHADE", o.layer);
    EXPECT_STREQ(text, o.maxText);
    EXPECT_EQ(-1, o.minute);
    const double w = sizes[b][0], d = sizes[b][1];
    AcGeVector2d v1 = ShadowVector(steps[0], 30 - 1.35), v2 = ShadowVector(steps[1], 30 - 1.35);
    // Morning shadows fall north-west, afternoon ones north-east.
    ASSERT_LT(v1.x, 0);
    ASSERT_GT(v2.x, 0);
    ASSERT_GT(v1.y, 0);
    ASSERT_GT(v2.y, 0);
    double apex = w / (-v1.x / v1.y + v2.x / v2.y);
    ASSERT_LT(apex, std::min(v1.y, v2.y));
    double want = SweptBoxArea(w, d, v1) + SweptBoxArea(w, d, v2) - (w * d + w * apex / 2);
    EXPECT_NEAR(want, o.area, 1e-3) << b;
  }
}

// Shadow 1 of a 30 m box less shadow 2 of a 15 m box on the same ground: the
// far band of the taller sweep. The first box, selected again, is counted as
// repeated and used only for shadow 1.
TEST_F(ShadowTest, DifferenceOfTwoBoxesByArea) {
  Period(false, "11:00:00", "13:00:00", 120);
  AddBox(0, 0, 10, 10, 0, 15);
  AddBox(0, 0, 10, 10, 0, 30);  // the last entity
  std::string out = host_->Run({"SUBTRACTSHADOW", "L", "", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"请按此式选择建筑物:阴影差集 = 阴影1 - 阴影2")) << out;
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择产生阴影1的建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"共选择<1>个实体,其中<1>个建筑物,<0>个异型屋顶")) << out;
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择产生阴影2的建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"共选择<2>个实体,其中<1>个建筑物,<0>个异型屋顶,<1>个重复")) << out;
  EXPECT_EQ(1, LogCount("阴影差集"));
  EXPECT_EQ(0, LogCount("阴影分析"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(2, steps.GetSize());
  std::vector<Outline> outlines = Outlines();
  ASSERT_FALSE(outlines.empty());
  const double k = (15 - 1.35) / (30 - 1.35);
  for (int i = 0; i < 2; ++i) {
    const int minute = int(steps[i].m_dMinute);
    double area = 0;
    for (const Outline& o : outlines) {
      if (o.minute != minute) continue;
      area += o.area;
      EXPECT_EQ(i + 1, o.colour);
      EXPECT_STREQ("KD_RZ_SHADE", o.layer);
      EXPECT_EQ(minute, std::atoi((const char*)o.times.Mid(o.times.Find(',') + 1)));
    }
    AcGeVector2d v = ShadowVector(steps[i], 30 - 1.35);
    EXPECT_NEAR((1 - k) * (std::fabs(v.x) * 10 + std::fabs(v.y) * 10), area, 1e-3) << i;
  }
}

// The unit question: asked for a site beyond 10000 (1000 for the
// difference) in a metre run; Cancel ends without drawing.
TEST_F(ShadowTest, UnitQuestionOnLargeSites) {
  Period(true, "08:00:00", "16:00:00", 60);
  struct {
    const char* command;
    double w, d;
    bool asked;
  } cases[] = {{"YYFX", 10000, 40000, true},
               {"YYFX", 10000, 10000, false},
               {"KDMSR", 10001, 50, true},
               {"SUBTRACTSHADOW", 2000, 500, true},
               {"SUBTRACTSHADOW", 1000, 1000, false}};
  for (const auto& c : cases) {
    kdhost::NewDocument();
    AddBox(0, 0, c.w, c.d, 0, 5);
    AddBox(0, 0, 10, 10, 0, 20);  // the last entity, shadow 1 of the difference
    std::vector<std::string> lines = {c.command, "ALL", ""};
    if (std::string(c.command) == "SUBTRACTSHADOW") lines = {c.command, "L", "", "ALL", ""};
    lines.push_back("");
    if (c.asked) lines.insert(lines.begin(), "@answer cancel");
    std::string out = host_->Run(lines);
    EXPECT_EQ(c.asked, Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << c.command << " " << c.w;
    EXPECT_EQ(c.asked, Outlines().empty()) << c.command << " " << c.w << "\n" << out;
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  }
}

// Buildings whose shadows the polygon library could not hold: far from the
// origin, or near the edge of the library's range. They lie beyond the plan
// limit, so the reader names each and skips it; the run draws nothing and the
// host goes on. They used to end the program with the library's exception.
TEST_F(ShadowTest, ShadowsBeyondTheLibrarysRangeAreNamed) {
  Period(true, "08:00:00", "16:00:00", 60);
  const double edge = kdAcdbPolyGon::MaxCoordinate();
  struct {
    const char* name;
    const char* command;
    double x0, y0, height;
  } cases[] = {
      {"far away", "YYFX", 1e14, 1e14, 20},
      {"far away, the range", "KDMSR", -1e15, 0, 20},
      {"far away, the difference", "SUBTRACTSHADOW", 0, 3e12, 20},
      // The winter sun stands south: shadows run north, 40 m and more.
      {"a shadow over the edge", "YYFX", 0, edge - 40, 20},
      {"a shadow over the edge, the range", "KDMSR", 0, edge - 40, 9000},
  };
  for (const auto& c : cases) {
    kdhost::NewDocument();
    const bool difference = std::string(c.command) == "SUBTRACTSHADOW";
    if (difference) AddBox(c.x0 + 20, c.y0, c.x0 + 30, c.y0 + 10, 0, c.height);  // shadow 2
    const AcDbObjectId id = AddBox(c.x0, c.y0, c.x0 + 10, c.y0 + 10, 0, c.height);
    std::vector<std::string> lines = {c.command, "ALL", "", ""};
    if (difference) lines = {c.command, "L", "", "ALL", "", ""};
    const std::string out = host_->Run(lines);
    const std::string line =
        u8"建筑物<" + std::string(HandleText(id)) + u8">的平面坐标超出±100000000000，数据有误，已跳过！";
    EXPECT_TRUE(Has(out, line)) << c.name << "\n" << out;
    EXPECT_TRUE(Outlines().empty()) << c.name;
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << c.name;
  }
  // The host goes on: a building at the origin still gets its shadows.
  kdhost::NewDocument();
  AddBox(0, 0, 10, 10, 0, 20);
  host_->Run({"YYFX", "ALL", "", ""});
  EXPECT_EQ(9u, Outlines().size());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

// An allocation failing inside the polygon library, in the first, a middle
// and the last of its calls: the guard's memory box, no building blamed, and
// the command undone (no outline, no log entry).
TEST_F(ShadowTest, AFailedAllocationInThePolygonLibraryIsOutOfMemory) {
  Period(true, "08:00:00", "16:00:00", 60);
  AddBox(0, 0, 10, 10, 0, 20);
  AddBox(6, 4, 18, 12, 0, 35);
  AddBox(-8, 14, 3, 22, 0, 28);
  std::atomic<long> calls{0};
  long armAt = 0, failAt = 0;
  geregion::SetClipperCallHookForTest([&] {
    if (++calls == armAt) g_failIn = failAt;
  });
  struct NoHookAtEnd {
    ~NoHookAtEnd() { geregion::SetClipperCallHookForTest(nullptr); }
  } noHookAtEnd;
  host_->Run({"YYFX", "ALL", "", ""});
  const long total = calls.exchange(0);
  ASSERT_GT(total, 2);
  ASSERT_EQ(1, LogCount("阴影分析"));
  host_->Run("U");
  ASSERT_TRUE(Outlines().empty());
  ASSERT_EQ(0, LogCount("阴影分析"));
  for (long at : {1L, total / 2, total})
    for (long n : {1L, 3L, 10L, 40L}) {
      armAt = at, failAt = n;
      const std::string out = host_->Run({"YYFX", "ALL", "", ""});
      calls = 0;
      ASSERT_EQ(0, g_failIn.exchange(0)) << at << "/" << n;  // it failed
      EXPECT_TRUE(Has(out, u8"内存不足，命令 YYFX 已中止。")) << at << "/" << n << "\n" << out;
      EXPECT_FALSE(Has(out, u8"的阴影无法计算")) << at << "/" << n;
      EXPECT_TRUE(Outlines().empty()) << at << "/" << n;
      EXPECT_EQ(0, LogCount("阴影分析")) << at << "/" << n;
    }
}
#endif

// Only 3D polylines: no record reads; the hour-by-hour and range runs end
// after their log entry. An empty selection ends before it.
TEST_F(ShadowTest, NothingToReadEndsAfterTheLogEntry) {
  Period(true, "08:00:00", "16:00:00", 60);
  std::string out = host_->Run(std::vector<std::string>{"YYFX", ""});
  EXPECT_TRUE(Has(out, u8"没有选择遮挡建筑物!")) << out;
  EXPECT_EQ(0, LogCount("阴影分析"));

  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 0, 0));
  pts.append(AcGePoint3d(10, 0, 5));
  pts.append(AcGePoint3d(10, 10, 5));
  AddEntity(new AcDb3dPolyline(AcDb::k3dSimplePoly, pts, true), engine_names::kBuildingLayer);
  for (const char* command : {"YYFX", "KDMSR"}) {
    out = host_->Run(std::vector<std::string>{command, "ALL", "", ""});
    EXPECT_TRUE(Has(out, u8"提取建筑物参数错误，程序结束!")) << out;
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  }
  EXPECT_EQ(1, LogCount("阴影分析"));
  EXPECT_EQ(1, LogCount("最大阴影范围分析"));
  EXPECT_TRUE(Outlines().empty());
}

// Esc before the first shadow: nothing is drawn, the end actions run (layer
// back, panel up) and the log entries stand (the difference writes its own
// after the break).
TEST_F(ShadowTest, BreakEndsTheRunWithItsEndActions) {
  Period(true, "08:00:00", "16:00:00", 60);
  AddNewLayer("walls");
  AddBox(0, 0, 10, 10, 0, 20);
  AddBox(30, 0, 40, 10, 0, 20);
  struct {
    std::vector<std::string> lines;
    const char* kind;
  } cases[] = {{{"YYFX", "ALL", "", "", "@break"}, "阴影分析"},
               {{"KDMSR", "ALL", "", "", "@break"}, "最大阴影范围分析"},
               {{"SUBTRACTSHADOW", "L", "", "ALL", "", "", "@break"}, "阴影差集"}};
  for (const auto& c : cases) {
    SetSysVar("clayer", "walls");
    std::string out = host_->Run(c.lines);
    EXPECT_TRUE(Outlines().empty()) << c.lines[0] << "\n" << out;
    CString layer;
    GetSysVar("clayer", layer);
    EXPECT_STREQ("walls", layer) << c.lines[0];
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << c.lines[0];
    EXPECT_EQ(1, LogCount(c.kind)) << c.lines[0];
  }
}

// The outlines and their extended data survive a DXF round trip through an
// outside reader.
TEST_F(ShadowTest, DrawingWithShadowsPassesTheOutsideAudit) {
  Period(true, "08:00:00", "10:00:00", 60);
  AddBox(0, 0, 10, 10, 0, 20);
  host_->Run({"YYFX", "ALL", "", ""});
  host_->Run({"KDMSR", "ALL", "", ""});
  ASSERT_EQ(4u, Outlines().size());
  std::string path = ::testing::TempDir() + "kdtamber_shadows.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

// A flat roof face 10 m up (roof faces are regions while the simplified
// roofs are off) casts a moved copy of itself; the building count is left
// out of the selection line when there is none.
TEST_F(ShadowTest, RoofFaceShadowIsItsMovedCopy) {
  Period(true, "12:00:00", "13:00:00", 60);
  AcDbObjectId roof = AddRegion({AcGePoint3d(0, 0, 10), AcGePoint3d(8, 0, 10), AcGePoint3d(8, 5, 10),
                                 AcGePoint3d(0, 5, 10)},
                                engine_names::kRoofLayer);
  ASSERT_FALSE(roof.isNull());
  SetRoofHeight(roof, AcGePoint3d(0, 0, 10));
  std::string out = host_->Run({"YYFX", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"共选择<1>个实体,<1>个异型屋顶.")) << out;
  EXPECT_FALSE(Has(out, u8"个建筑物")) << out;
  std::vector<Outline> outlines = Outlines();
  ASSERT_EQ(2u, outlines.size());
  for (const Outline& o : outlines) EXPECT_NEAR(40.0, o.area, 1e-6);
}

namespace {

// A box's shadow on the plane: the hull of the box's outline and the same
// outline moved by v (a hexagon, or the box itself for v = 0).
AcGePoint3dArray BoxShadow(double x, double y, double w, double d, double vx, double vy) {
  std::vector<AcGePoint2d> pts;
  const double cx[4] = {x, x + w, x + w, x}, cy[4] = {y, y, y + d, y + d};
  for (int k = 0; k < 4; ++k) {
    pts.emplace_back(cx[k], cy[k]);
    pts.emplace_back(cx[k] + vx, cy[k] + vy);
  }
  std::sort(pts.begin(), pts.end(), [](const AcGePoint2d& a, const AcGePoint2d& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  auto cross = [](const AcGePoint2d& o, const AcGePoint2d& a, const AcGePoint2d& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<AcGePoint2d> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  AcGePoint3dArray ring;
  for (size_t i = 0; i + 1 < k; ++i) ring.append(AcGePoint3d(hull[i].x, hull[i].y, 0));
  return ring;
}

// Random shadows on a 0.5 grid (so that many touch along sides and at
// corners), and frames of four boxes around an empty middle (holes).
std::vector<kdAcdbPolyGon> RandomShadows(unsigned seed, int count) {
  unsigned state = seed * 2654435761u + 1;
  auto next = [&](int n) {
    state = state * 1103515245u + 12345u;
    return int((state >> 8) % unsigned(n));
  };
  std::vector<kdAcdbPolyGon> out;
  auto add = [&](const AcGePoint3dArray& ring) {
    kdAcdbPolyGon p;
    EXPECT_TRUE(p.SetPoints(ring));
    if (!p.IsEmpty()) out.push_back(p);
  };
  while (int(out.size()) < count) {
    const double x = 0.5 * next(120), y = 0.5 * next(120);
    if (next(5) == 0) {  // a frame: its middle is a hole unless something covers it
      const double s = 2 + 0.5 * next(8), t = 1 + 0.5 * next(2);
      add(BoxShadow(x, y, s, t, 0, 0));
      add(BoxShadow(x, y + s - t, s, t, 0, 0));
      add(BoxShadow(x, y, t, s, 0, 0));
      add(BoxShadow(x + s - t, y, t, s, 0, 0));
      continue;
    }
    const double w = 0.5 * (1 + next(10)), d = 0.5 * (1 + next(10));
    const double vx = next(3) == 0 ? 0 : 0.5 * (next(21) - 10), vy = next(3) == 0 ? 0 : 0.5 * (next(21) - 10);
    add(BoxShadow(x, y, w, d, vx, vy));
  }
  return out;
}

// The shadows united one at a time into the first, as the runs did.
kdAcdbPolyGon OneAtATime(const std::vector<kdAcdbPolyGon>& polygons) {
  kdAcdbPolyGon merged;
  for (const kdAcdbPolyGon& p : polygons) EXPECT_TRUE(merged.BoolOper(kdAcdbPolyGon::kUnion, p));
  return merged;
}

// Holes larger than a sliver (the library rounds crossings to its grid of
// 1e-6; another grouping rounds them otherwise).
int Contours(const kdAcdbPolyGon& p, bool holes) {
  int count = 0;
  for (int i = 0; i < p.NumContours(); ++i) {
    AcGePoint3dArray ring;
    p.GetContour(i, ring);
    double area = 0;
    for (int k = 0; k < ring.length(); ++k) {
      const AcGePoint3d& a = ring[k];
      const AcGePoint3d& b = ring[(k + 1) % ring.length()];
      area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) / 2 > 1e-4 && p.IsHole(i) == holes) ++count;
  }
  return count;
}
int Holes(const kdAcdbPolyGon& p) { return Contours(p, true); }

}  // namespace

// Pairwise (block 1), in blocks of 4 and as the runs unite (blocks of 256)
// against one at a time: the same region, holes included (their exclusive
// or no more than slivers of the library's grid; the contours themselves may
// differ, as a hole touching its outer contour at a point may be a hole or a
// part of that contour), on sets of up to 600 overlapping and touching
// shadows.
TEST(ShadowUnion, PairwiseUnionIsTheOneAtATimeRegion) {
  int holesSeen = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const int count = seed <= 4 ? 30 : seed <= 8 ? 200 : 600;
    const std::vector<kdAcdbPolyGon> shadows = RandomShadows(seed, count);
    const kdAcdbPolyGon plain = OneAtATime(shadows);
    ASSERT_FALSE(plain.IsEmpty());
    holesSeen += Holes(plain);
    for (size_t block : {size_t(1), size_t(4), size_t(256)}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << shadows.size() << " shadows, block " << block);
      std::vector<kdAcdbPolyGon> polygons = shadows;
      ASSERT_TRUE(UniteShadowPolygons(polygons, block));
      const kdAcdbPolyGon& merged = polygons[0];
      kdAcdbPolyGon difference = merged;
      ASSERT_TRUE(difference.BoolOper(kdAcdbPolyGon::kXor, plain));
      EXPECT_NEAR(merged.Area(), plain.Area(), 1e-4);
      EXPECT_LT(difference.Area(), 1e-4) << "of " << plain.Area();
      for (size_t i = 1; i < polygons.size(); ++i) EXPECT_TRUE(polygons[i].IsEmpty());
    }
  }
  EXPECT_GT(holesSeen, 5);  // the sets do make holes
}

// Up to a block of shadows the union is the one at a time union point for
// point: the drawings of small sites stay as they were.
TEST(ShadowUnion, UpToABlockTheSamePoints) {
  const std::vector<kdAcdbPolyGon> shadows = RandomShadows(99, 250);
  const kdAcdbPolyGon plain = OneAtATime(shadows);
  std::vector<kdAcdbPolyGon> polygons = shadows;
  ASSERT_TRUE(UniteShadowPolygons(polygons));
  ASSERT_EQ(plain.NumContours(), polygons[0].NumContours());
  for (int i = 0; i < plain.NumContours(); ++i) {
    AcGePoint3dArray a, b;
    plain.GetContour(i, a);
    polygons[0].GetContour(i, b);
    ASSERT_EQ(a.length(), b.length()) << "contour " << i;
    for (int k = 0; k < a.length(); ++k) EXPECT_EQ(a[k], b[k]) << "contour " << i << " point " << k;
  }
}
