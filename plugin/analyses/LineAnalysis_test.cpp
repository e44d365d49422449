// The along-line run end to end on small drawings: prompts, picks, heights,
// the unit question, labels, the log entry and the break.
#include "LineAnalysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DictStorage.h"
#include "DrawingRoutines.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "LitLabels.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "ParameterChecks.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

typedef PointLabel Label;

std::vector<Label> Labels() { return MultiPointLabels(); }

std::string HeightOf(const AcDbObjectId& id) {
  CString v;
  if (!GetXdata(id, kAffectedHeightApp, kAffectedHeightKey, 1000, v)) return "none";
  return (const char*)v;
}

int LogCount() { return analyses_test::LogCount("多点沿线分析"); }

void LineCommand() { lineanalyse(); }
void MlfxCommand() { c_mlfx(); }

// A panel with its own install folder; 08:00-16:00 Beijing time at 5 minutes.
class LineRun : public MultiPointRunTest {
 protected:
  LineRun() : MultiPointRunTest("line", true) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_LINE_TEST", "KDLINE", "KDLINE", ACRX_CMD_MODAL, LineCommand);
    acedRegCmds->addCommand("KD_LINE_TEST", "KDMLFX", "KDMLFX", ACRX_CMD_MODAL, MlfxCommand);
  }

  // Incidence option and angle, simplified display.
  void Sysset(bool incidence, double angle, bool simple) {
    WriteSysset(install_, incidence, angle, simple);
  }
};

}  // namespace

// A tall box south of a 10-unit line on layer 0: spacing 5 gives the samples
// at x = -5, 0, 5; their minutes are those of the engine's point test at the
// affected height; texts, colours, heights and the log entry follow.
TEST_F(LineRun, LabelsMatchThePointTest) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(-6, -30, 6, -20, 0, 60));
  AcDbObjectId line = AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  std::string out = Run({"KDLINE", "ALL", "", "5", "2,0", "", "", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"采样点间距(米)<1.0>:"));
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择要计算日照时间的线:"));
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:"));
  EXPECT_TRUE(Has(out, u8"回车分析 / 选择要计算日照时间的线:"));
  EXPECT_TRUE(Has(out, u8"正在分析，请等候......"));
  EXPECT_EQ("1.35", HeightOf(line));
  EXPECT_EQ(1, LogCount());

  std::vector<Label> labels = Labels();
  ASSERT_EQ(3u, labels.size()) << out;
  auto want = EngineReference(obstructions, {{-5, 0, 1.35}, {0, 0, 1.35}, {5, 0, 1.35}});
  const double xs[] = {-5, 0, 5};
  for (int i = 0; i < 3; ++i) {
    const Label& l = labels[i];
    EXPECT_DOUBLE_EQ(xs[i], l.at.x);
    EXPECT_DOUBLE_EQ(0, l.at.y);
    EXPECT_DOUBLE_EQ(1.0, l.height);  // 5 x 0.2
    EXPECT_EQ(want[i].first, l.total) << i;
    EXPECT_EQ(want[i].second, l.longest) << i;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", l.longest / 60, l.longest % 60);
    EXPECT_EQ(text, l.text);
    const int hours = l.longest / 60;
    EXPECT_EQ(hours == 0 ? 254 : hours, l.colour);
  }
  // The box shades the middle of the line longer than its ends.
  EXPECT_LT(labels[1].total, labels[0].total);
  EXPECT_LT(labels[1].total, 480);
  // The current layer is back.
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ("0", layer);
}

// The panel's c:mlfx runs the same analysis after its guards.
TEST_F(LineRun, PanelEntryReachesTheRun) {
  AddBox(-6, -30, 6, -20, 0, 60);
  std::string out = Run({"KDMLFX", "^C"});
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择遮挡建筑物及屋顶:")) << out;
  EXPECT_EQ(0, LogCount());
}

// Zero and negative spacings are asked again, never divided by.
TEST_F(LineRun, SpacingOfZeroOrLessIsAskedAgain) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  std::string out = Run({"KDLINE", "ALL", "", "0", "-2", "10", "2,0", "", "", ""});
  EXPECT_TRUE(Has(out, u8"值必须非零。")) << out;
  EXPECT_TRUE(Has(out, u8"值必须为正。")) << out;
  std::vector<Label> labels = Labels();
  ASSERT_EQ(2u, labels.size());  // 0 and the end point
  EXPECT_DOUBLE_EQ(2.0, labels[0].height);
}

// Ends before the analysis: nothing labelled, the log only once the lines
// are accepted.
TEST_F(LineRun, EarlyEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    int log;
  } cases[] = {
      {"no obstruction", {"KDLINE", ""}, 0},
      {"Esc at the spacing", {"KDLINE", "ALL", "", "^C"}, 0},
      {"first Enter at the line prompt", {"KDLINE", "ALL", "", "", ""}, 0},
      {"Esc at the line prompt after a pass", {"KDLINE", "ALL", "", "", "2,0", "", "", "^C"}, 0},
      {"break during the sweep", {"KDLINE", "ALL", "", "", "2,0", "", "", "", "@break"}, 1},
  };
  for (const Case& c : cases) {
    host_->Run(std::vector<std::string>{"ERASE", "ALL", ""});
    AddBox(-6, -30, 6, -20, 0, 60);
    AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
    const int before = LogCount();
    std::string out = Run(c.script);
    EXPECT_EQ(c.log, LogCount() - before) << c.name << out;
    EXPECT_EQ(0u, Labels().size()) << c.name;
    EXPECT_FALSE(Has(out, u8"正在输出结果")) << c.name;  // broken off in the sweep
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << c.name;
  }
}

// Obstructions of which no record reads: the box, the heights stay written,
// no log entry, the panel back.
TEST_F(LineRun, NoReadableObstruction) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(-6, -30, 0));
  pts.append(AcGePoint3d(6, -30, 0));
  pts.append(AcGePoint3d(6, -20, 10));
  AddEntity(new AcDb3dPolyline(AcDb::k3dSimplePoly, pts, true), "KD_RZ_LK");
  AcDbObjectId line = AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  std::string out = Run({"KDLINE", "ALL", "", "", "2,0", "", "", ""});
  EXPECT_TRUE(Has(out, u8"提取建筑物参数错误，程序结束!")) << out;
  EXPECT_EQ("1.35", HeightOf(line));
  EXPECT_EQ(0, LogCount());
  EXPECT_EQ(0u, Labels().size());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// Two passes over the same line keep one entry with the second height; both
// write shadowh. Esc at a height prompt drops that pass only.
TEST_F(LineRun, HeightsOfRepeatedPicks) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AcDbObjectId line = AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  AcDbObjectId other = AddLine(AcGePoint3d(-5, 10, 0), AcGePoint3d(5, 10, 0), 0, "0");
  std::string out =
      Run({"KDLINE", "ALL", "", "5", "2,0", "", "2", "2,10", "", "^C", "2,0", "", "3", ""});
  EXPECT_EQ("3.00", HeightOf(line));
  EXPECT_EQ("none", HeightOf(other));
  EXPECT_EQ(3u, Labels().size()) << out;  // one line, three samples
  EXPECT_EQ(1, LogCount());
}

// A typed height outside the plane limits is asked for again, so that a
// line never carries a height its reader would refuse.
TEST_F(LineRun, HeightOutsideThePlaneLimitsIsAskedAgain) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AcDbObjectId line = AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  std::string out = Run({"KDLINE", "ALL", "", "5", "2,0", "", "-2", "1000.5", "12", "", ""});
  const std::string refused = u8"受影面高度应在0到1000米之间,请重新输入!";
  int times = 0;
  for (size_t at = out.find(refused); at != std::string::npos; at = out.find(refused, at + 1)) ++times;
  EXPECT_EQ(2, times) << out;
  EXPECT_EQ("12.00", HeightOf(line));
  EXPECT_EQ(3u, Labels().size()) << out;
}

// A line whose extended data is full takes no height: the run names it and
// still analyses the line at the typed height.
TEST_F(LineRun, HeightThatCannotBeWrittenIsNamed) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AcDbObjectId line = AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  ASSERT_TRUE(SetXdata(line, "KD_OTHER_APP", 10000, 1000, std::string(16383 - 26, 'x').c_str()));
  std::string out = Run({"KDLINE", "ALL", "", "5", "2,0", "", "2", "", ""});
  EXPECT_TRUE(Has(out, u8"线<" + std::string(HandleText(line)) + u8">的受影面高度2.00未写入")) << out;
  EXPECT_EQ("none", HeightOf(line));
  EXPECT_EQ(3u, Labels().size()) << out;
}

// The default height comes from the common shadowh of picked outlines on
// KD_RZ_LK; other layers never set it.
TEST_F(LineRun, DefaultHeightOfPickedLines) {
  struct Pick {
    const char* layer;
    const char* value;  // nullptr: no shadowh
    bool named = false;  // refused and named on the command line
  };
  struct Case {
    std::vector<Pick> picks;
    double want;
  } cases[] = {
      {{}, 1.35},
      {{{"KD_RZ_LK", "2.00"}}, 2.0},
      {{{"kd_rz_lk", "2.00"}, {"KD_RZ_LK", "2.00"}, {"0", "7.00"}}, 2.0},
      {{{"KD_RZ_LK", "2.00"}, {"KD_RZ_LK", "3.00"}}, 1.35},
      {{{"0", "2.00"}}, 1.35},
      {{{"KD_RZ_LK", ""}, {"KD_RZ_LK", nullptr}}, 1.35},
      // Damaged values are named and left out; the others still count.
      {{{"KD_RZ_LK", "nan", true}}, 1.35},
      {{{"KD_RZ_LK", "nan", true}, {"KD_RZ_LK", "2.00"}}, 2.0},
      {{{"KD_RZ_LK", "inf", true}}, 1.35},
      {{{"KD_RZ_LK", "1e308", true}}, 1.35},
      {{{"KD_RZ_LK", "-3.00", true}}, 1.35},
      {{{"KD_RZ_LK", "1000.01", true}}, 1.35},
      {{{"KD_RZ_LK", "1000.00"}}, 1000.0},
      {{{"KD_RZ_LK", "2.00m", true}, {"KD_RZ_LK", "3.00"}}, 3.0},
      {{{"0", "nan"}}, 1.35},
  };
  for (const Case& c : cases) {
    AcDbObjectIdArray ids;
    for (const Pick& p : c.picks) {
      AcDbObjectId id = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, p.layer);
      if (p.value) SetXdata(id, kAffectedHeightApp, kAffectedHeightKey, 1000, p.value);
      ids.append(id);
    }
    headless::BeginCapture();
    EXPECT_DOUBLE_EQ(c.want, GetDefaultAffectedHeight(ids)) << c.picks.size();
    const std::string out = headless::EndCapture();
    for (size_t i = 0; i < c.picks.size(); ++i) {
      const std::string line = u8"线<" + std::string(HandleText(ids[(int)i])) + u8">的受影面高度数据有误，已忽略！";
      EXPECT_EQ(c.picks[i].named, Has(out, line)) << c.picks[i].value << "\n" << out;
    }
  }
  // The prompt shows it stripped.
  AddBox(-6, -30, 6, -20, 0, 60);
  AcDbObjectId outline = AddPline({{-5, 0}, {5, 0}}, false, 0, 0);
  WriteAffectedHeight(outline, 2);
  std::string out = Run({"KDLINE", "ALL", "", "5", "3,0", "", "^C", "^C"});
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<2>:")) << out;
}

// Outlines spanning more than 10000 units in a metre drawing: the question;
// No makes a spacing of 1 into 1000 units and lifts the samples 1000 times
// (above the 1000-unit wall here, so always lit); Cancel ends with the
// heights written and no log entry.
TEST_F(LineRun, UnitQuestion) {
  struct Case {
    const char* answer;
    const char* spacing;
    size_t labels;
    double height;
    int log;
    bool lit;
  } cases[] = {
      {"yes", "500", 4, 100, 1, false},  // -500, 0, 500, 1000
      {"no", "1", 3, 200, 1, true},      // -500, 500, 1000
      {"cancel", "1", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    host_->Run(std::vector<std::string>{"ERASE", "ALL", ""});
    AddBox(-600, -30, 1100, -20, 0, 1000);
    AddBox(20000, 0, 20010, 10, 0, 10);
    AcDbObjectId line = AddLine(AcGePoint3d(-500, 0, 0), AcGePoint3d(1000, 0, 0), 0, "0");
    const int before = LogCount();
    std::string out = Run({"KDLINE", "ALL", "", c.spacing, "C", "-1,-1", "1,1", "", "",
                           std::string("@answer ") + c.answer, ""});
    EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
    EXPECT_TRUE(Has(out, u8"请选择“否(N)”按钮")) << out;
    EXPECT_EQ("1.35", HeightOf(line)) << c.answer;
    EXPECT_EQ(c.log, LogCount() - before) << c.answer;
    std::vector<Label> labels = Labels();
    ASSERT_EQ(c.labels, labels.size()) << c.answer << out;
    for (const Label& l : labels) {
      EXPECT_DOUBLE_EQ(c.height, l.height) << c.answer;
      if (c.lit) EXPECT_EQ(480, l.total) << c.answer;
      else EXPECT_LT(l.total, 480) << c.answer;
    }
    EXPECT_DOUBLE_EQ(1.0, GetUnitScale());  // the panel's own unit is untouched
  }
}

// With the incidence option on, a sample along an east-west line is shaded
// while the sun is within the angle of the line's direction; the line's ends
// (no direction) are not.
TEST_F(LineRun, IncidenceOption) {
  Sysset(true, 80, true);
  AddBox(1000, 1000, 1001, 1001, 0, 1);  // far away, never shading
  AddLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 0, "0");
  Run({"KDLINE", "ALL", "", "5", "2,0", "", "", ""});
  std::vector<Label> labels = Labels();
  ASSERT_EQ(3u, labels.size());
  EXPECT_EQ(480, labels[0].total);
  EXPECT_EQ(480, labels[2].total);
  EXPECT_LT(labels[1].total, 480);
  EXPECT_GT(labels[1].total, 0);
  EXPECT_DOUBLE_EQ(2.5, labels[0].height);  // simplified display: 5 x 0.5
  EXPECT_EQ("8", labels[0].text);
  EXPECT_DOUBLE_EQ(80, g_dLineMinIncidence);
}

TEST(LineAnalysis, LineListKeepsFirstPlace) {
  kdhost::HostFixture host;
  CAnalysisLineList list;
  AcDbObjectId a = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, "0");
  AcDbObjectId b = AddLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), 0, "0");
  list.AddOrReplace(a, 1.0, 0);
  list.AddOrReplace(b, 2.0, 0);
  list.AddOrReplace(a, 3.0, 15);
  ASSERT_EQ(2, list.GetCount());
  EXPECT_EQ(a, list.m_ids[0]);
  EXPECT_DOUBLE_EQ(3.0, list.m_heights[0]);
  EXPECT_DOUBLE_EQ(15, list.m_incidences[0]);
  EXPECT_DOUBLE_EQ(2.0, list.m_heights[1]);
  list.AddOrReplace(b, 4.0, 0);
  ASSERT_EQ(2, list.GetCount());
  EXPECT_DOUBLE_EQ(4.0, list.m_heights[1]);
  // Emptied, the list starts again from the first place.
  list.RemoveAll();
  list.AddOrReplace(b, 5.0, 0);
  list.AddOrReplace(b, 6.0, 0);
  ASSERT_EQ(1, list.GetCount());
  EXPECT_EQ(b, list.m_ids[0]);
  EXPECT_DOUBLE_EQ(6.0, list.m_heights[0]);
}
