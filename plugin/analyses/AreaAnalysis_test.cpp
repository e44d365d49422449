// The area run end to end on small drawings: prompts, the grid and the
// buildings it leaves out, heights per area, labels, the log entry and the
// ends of the input.
#include "AreaAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "DictStorage.h"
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

typedef PointLabel Label;

// The labels by x, then y.
std::vector<Label> Labels() {
  std::vector<Label> out = MultiPointLabels();
  std::sort(out.begin(), out.end(), [](const Label& a, const Label& b) {
    return a.at.x != b.at.x ? a.at.x < b.at.x : a.at.y < b.at.y;
  });
  return out;
}

std::vector<std::pair<double, double>> Positions() {
  std::vector<std::pair<double, double>> out;
  for (const Label& l : Labels()) out.emplace_back(l.at.x, l.at.y);
  return out;
}

int LogCount() { return analyses_test::LogCount("多点区域分析"); }

size_t Count(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
  return n;
}

void AreaCommand() { c_tamberAreaAnalyse(); }
void MpfxCommand() { c_mpfx(); }

// A panel with its own install folder; 08:00-16:00 Beijing time at 5 minutes.
class AreaRun : public MultiPointRunTest {
 protected:
  AreaRun() : MultiPointRunTest("area", true) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAnalysesBodies();
    acedRegCmds->addCommand("KD_AREA_TEST", "KDAREA", "KDAREA", ACRX_CMD_MODAL, AreaCommand);
    acedRegCmds->addCommand("KD_AREA_TEST", "KDMPFX", "KDMPFX", ACRX_CMD_MODAL, MpfxCommand);
  }
};

}  // namespace

// A rectangle from (0.5, 0.5) to (3, 3) at spacing 1 gives the grid points
// with x and y in {1, 2}; they are tested at the affected height and
// labelled at z 0 with the point test's minutes; the log entry is written.
TEST_F(AreaRun, GridLabelsMatchThePointTest) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(-2, -30, 4, -20, 0, 60));
  AddNewLayer("walls");  // current
  std::string out = Run({"KDAREA", "ALL", "", "1", "0.5,0.5", "3,3", "", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"采样点间距(米)<1.0>:"));
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:"));
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:"));
  EXPECT_TRUE(Has(out, u8"回车分析 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:"));
  EXPECT_TRUE(Has(out, u8"正在分析，请等候......"));
  EXPECT_TRUE(Has(out, u8"正在分析............OK!"));
  EXPECT_TRUE(Has(out, u8"正在输出结果，请等候............OK!"));
  EXPECT_EQ(1, LogCount());

  std::vector<Label> labels = Labels();
  ASSERT_EQ(4u, labels.size()) << out;
  std::vector<AcGePoint3d> at;
  for (const Label& l : labels) at.emplace_back(l.at.x, l.at.y, 1.35);
  auto want = EngineReference(obstructions, at);
  const double xy[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
  for (int i = 0; i < 4; ++i) {
    const Label& l = labels[i];
    EXPECT_DOUBLE_EQ(xy[i][0], l.at.x);
    EXPECT_DOUBLE_EQ(xy[i][1], l.at.y);
    EXPECT_DOUBLE_EQ(0, l.at.z);
    EXPECT_DOUBLE_EQ(0.2, l.height);  // 1 x 0.2
    EXPECT_EQ(want[i].first, l.total) << i;
    EXPECT_EQ(want[i].second, l.longest) << i;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", l.longest / 60, l.longest % 60);
    EXPECT_EQ(text, l.text);
    EXPECT_EQ(l.longest / 60 == 0 ? 254 : l.longest / 60, l.colour);
  }
  EXPECT_LT(labels[0].total, 480);  // the box shades the grid for a while
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ("walls", layer);
}

// A grid point inside a building whose base and top enclose the affected
// height is left out; one inside a building above that height is not. A
// corner on a multiple of the spacing gives no point on that edge.
TEST_F(AreaRun, BuildingsSpanningTheHeightTakeNoPoint) {
  AddBox(1.5, 0.5, 2.5, 1.5, 0, 10);  // spans 1.35: (2, 1) dropped
  AddBox(0.5, 1.5, 1.5, 2.5, 5, 5);   // 5 to 10: (1, 2) kept
  Run({"KDAREA", "ALL", "", "1", "0,0", "3,3", "", ""});
  std::vector<std::pair<double, double>> want = {{1, 1}, {1, 2}, {2, 2}};
  EXPECT_EQ(want, Positions());
}

// The second area's height prompt offers the height entered for the first;
// each area's points are tested at its own height.
TEST_F(AreaRun, HeightPerAreaAndItsDefault) {
  AddBox(100, 100, 101, 101, 0, 1);  // never shading
  std::string out = Run({"KDAREA", "ALL", "", "1", "0.5,0.5", "1.5,1.5", "2.5", "10.5,0.5",
                         "11.5,1.5", "", ""});
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<2.5>:")) << out;
  std::vector<std::pair<double, double>> want = {{1, 1}, {11, 1}};
  EXPECT_EQ(want, Positions());
  for (const Label& l : Labels()) EXPECT_EQ(480, l.total);
}

// Ends of the input: Enter or Esc at the first area prompt, Esc at a later
// one; a zero spacing is asked again; no obstruction. None writes a log entry.
TEST_F(AreaRun, InputEndsWithoutAnalysis) {
  AddBox(-2, -30, 4, -20, 0, 60);
  struct Case {
    std::vector<std::string> script;
    const char* message;
  } cases[] = {
      {{"KDAREA", "ALL", "", "", ""}, nullptr},
      {{"KDAREA", "ALL", "", "1", "^C"}, nullptr},
      {{"KDAREA", "ALL", "", "1", "0,0", "3,3", "", "^C"}, nullptr},
      {{"KDAREA", "", }, u8"没选择任何遮挡建筑物，程序退出!"},
  };
  for (const Case& c : cases) {
    std::string out = Run(c.script);
    if (c.message != nullptr) {
      EXPECT_TRUE(Has(out, c.message)) << out;
    }
    EXPECT_EQ(0, LogCount()) << out;
    EXPECT_TRUE(Labels().empty());
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << out;
  }
  std::string out = Run({"KDAREA", "ALL", "", "0", "-1", "2", ""});
  EXPECT_EQ(3u, Count(out, u8"采样点间距(米)<1.0>:")) << out;
  EXPECT_EQ(0, LogCount());
}

// Esc at a height prompt drops that area; the later prompt stays. A polyline
// boundary that is refused ends the input like Enter: the analysis starts
// with the areas so far.
TEST_F(AreaRun, DroppedAreaAndRefusedBoundary) {
  AddBox(100, 100, 101, 101, 0, 1);
  AddPline({{20, 0}, {30, 10}, {30, 0}, {20, 10}}, true, 0, 0, "0");  // crosses itself
  std::string out = Run({"KDAREA", "ALL", "", "1", "10.5,0.5", "11.5,1.5", "^C", "0.5,0.5",
                         "1.5,1.5", "", "X", "30,5"});
  EXPECT_TRUE(Has(out, u8"所选边界区域有交叉,无法进行分析!")) << out;
  std::vector<std::pair<double, double>> want = {{1, 1}};
  EXPECT_EQ(want, Positions());
  EXPECT_EQ(1, LogCount());
  // On the first prompt the refused boundary ends the run.
  out = Run({"KDAREA", "ALL", "", "1", "X", "30,5"});
  EXPECT_EQ(1, LogCount()) << out;
}

// Areas without a grid point: the message, the log entry stays. A unit
// check answered Cancel also keeps the entry and draws nothing.
TEST_F(AreaRun, LogEntryStaysWhenNothingIsDrawn) {
  AddBox(-2, -30, 4, -20, 0, 60);
  std::string out = Run({"KDAREA", "ALL", "", "5", "1,1", "2,2", "", ""});
  EXPECT_TRUE(Has(out, u8"没有得到计算点，请检查图形单位的设置与当前图是否匹配!")) << out;
  EXPECT_EQ(1, LogCount());
  AddBox(20000, 0, 20010, 10, 0, 10);
  out = Run({"@answer cancel", "KDAREA", "ALL", "", "1", "0,0", "3,3", "", ""});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_EQ(2, LogCount());
  EXPECT_TRUE(Labels().empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// The panel's c:mpfx reaches the run after its guards.
TEST_F(AreaRun, PanelEntryReachesTheRun) {
  AddBox(-2, -30, 4, -20, 0, 60);
  std::string out = Run({"KDMPFX", "^C"});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_EQ(0, LogCount());
}

// A closed polyline picked with X bounds the grid by its outline: only the
// points inside the triangle are sampled.
TEST_F(AreaRun, PickedPolylineBoundsTheGrid) {
  AddBox(100, 100, 101, 101, 0, 1);
  AddPline({{0, 0}, {4, 0}, {0, 4}}, true, 0, 0, "0");
  std::string out = Run({"KDAREA", "ALL", "", "1", "X", "2,0", "", ""});
  std::vector<std::pair<double, double>> want = {{1, 1}, {1, 2}, {2, 1}};
  EXPECT_EQ(want, Positions()) << out;
  EXPECT_EQ(1, LogCount());
}
