#include "GridIsochrones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "BuildingRecord.h"
#include "GridTracer.h"
#include "IsochroneEntries.h"
#include "PanelEntries.h"
#include "SettingsFiles.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

struct NodeLabel {
  AcGePoint3d at;
  double height;
  std::string text;
  int colour;
};

std::vector<NodeLabel> NodeLabels() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_MFX", ids, "TEXT");
  std::vector<NodeLabel> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    out.push_back({t->position(), t->height(), headless::GbkToUtf8(t->textStringConst()),
                   t->colorIndex()});
    t->close();
  }
  return out;
}

int CountOn(const char* layer) {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids);
  return ids.length();
}

void EraseLayers() {
  for (const char* layer : {"KD_RZ_MFX", "KD_RZ_SML", "KD_RZ_SML_NETWORK"}) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(layer, ids);
    for (int i = 0; i < ids.length(); ++i) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, ids[i], AcDb::kForWrite) != Acad::eOk) continue;
      e->erase();
      e->close();
    }
  }
}

std::string Text(int minutes) { return headless::GbkToUtf8((LPCSTR)FormatDurationLabel(minutes)); }

void DsxCommand() { c_dsx(); }

class GridRun : public MultiPointRunTest {
 protected:
  GridRun() : MultiPointRunTest("grid", false) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_GRID_TEST", "KDDSX", "KDDSX", ACRX_CMD_MODAL, DsxCommand);
    RegisterIsochroneBodies();
  }
};

}  // namespace

TEST(GridIsochroneHelpers, LevelsLabelsAndColours) {
  EXPECT_EQ(8, GridLevelCount(480, 900, 60));
  EXPECT_EQ(9, GridLevelCount(480, 900, 50));
  EXPECT_EQ(9, GridLevelCount(480, 960, 60));
  const struct {
    int minutes;
    const char* text;
    int hour;
  } cases[] = {{0, "0:00", 0}, {59, "0:59", 0}, {60, "1:00", 1}, {605, "10:05", 10}};
  CUIntArray colours;
  for (int i = 0; i < 24; ++i) colours.Add(100 + i);
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Text(c.minutes));
    EXPECT_EQ(100 + c.hour, HourColourOf(colours, c.minutes)) << c.minutes;
  }
  EXPECT_EQ(123, HourColourOf(colours, 30 * 60));
  EXPECT_EQ(541, GridStepMinute(540.5));
  EXPECT_EQ(540, GridStepMinute(540.49));
}

// A 4 x 4 box of 10 units in a 12 x 12 window, Enter at every prompt: the
// nodes (-5 ... 5, one past each window corner) outside the box are labelled with the point test's minutes at 1.35 m
// (the longest run in continuous mode, the total in cumulative mode), the
// nodes inside are not; network, labels and isochrones land on their layers
// in groups; one log entry per run; layer and panel come back.
TEST_F(GridRun, LabelsMatchThePointTestInBothModes) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(-2, -2, 2, 2, 0, 10));
  AddNewLayer("walls");
  SetSysVar("clayer", "walls");
  std::vector<AcGePoint3d> nodes;
  for (int x = -5; x <= 5; ++x)
    for (int y = -5; y <= 5; ++y)
      if (std::abs(x) > 2 || std::abs(y) > 2) nodes.push_back(AcGePoint3d(x, y, 1.35));

  for (int mode : {0, 1}) {
    EraseLayers();
    g_pMainDlg->m_nStatMode = mode;
    const int groupsBefore = GroupCount();
    const std::string out = Run({"KDDSX", "ALL", "", "-6,-6", "6,6", "", "", ""});
    for (const char* prompt :
         {u8"回车退出 / 请选择遮挡建筑物及屋顶:", u8"回车退出 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:",
          u8"受影面高度(米)<1.35>:", u8"采样点间距(米)<1>:", u8"等时线阶差（分钟）<60>:",
          u8"正在分析，请等候......"})
      EXPECT_TRUE(Has(out, prompt)) << prompt << "\n" << out;
    EXPECT_EQ(mode + 1, LogCount("网格法等时线"));
    // The panel's parameters are committed by the run's guards.
    const std::vector<std::pair<int, int>> ref = EngineReference(obstructions, nodes);
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
    CString layer;
    GetSysVar("clayer", layer);
    EXPECT_STREQ("walls", layer);

    CUIntArray colours;
    LoadHourColours(colours);
    std::map<std::pair<int, int>, NodeLabel> byNode;
    for (const NodeLabel& l : NodeLabels()) {
      EXPECT_NEAR(0.1, l.height, 1e-9);
      byNode[{int(std::lround(l.at.x - 0.02)), int(std::lround(l.at.y - 0.02))}] = l;
    }
    ASSERT_EQ(nodes.size(), byNode.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      const auto it = byNode.find({int(nodes[i].x), int(nodes[i].y)});
      ASSERT_NE(byNode.end(), it) << nodes[i].x << "," << nodes[i].y;
      const int v = mode == 0 ? ref[i].second : ref[i].first;
      EXPECT_EQ(Text(v), it->second.text) << nodes[i].x << "," << nodes[i].y;
      EXPECT_EQ(HourColourOf(colours, v), it->second.colour);
      EXPECT_NEAR(0.02, it->second.at.x - nodes[i].x, 1e-9);
    }

    AcDbObjectIdArray network;
    GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", network);
    ASSERT_GT(network.length(), 22);  // rows and columns through the box are cut
    for (int i = 0; i < network.length(); ++i) {
      int colour = 0;
      GetEntData(network[i], 62, colour);
      EXPECT_EQ(8, colour);
      AcGePoint3d a, b;
      GetEntData(network[i], 10, a);
      GetEntData(network[i], 11, b);
      const AcGePoint3d mid((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
      EXPECT_FALSE(std::fabs(mid.x) < 1.99 && std::fabs(mid.y) < 1.99) << mid.x << "," << mid.y;
    }
    AcDbObjectIdArray isos;
    GetObjIdArrOnLayer("KD_RZ_SML", isos);
    EXPECT_GT(isos.length(), 0);
    std::map<int, int> levels;
    for (int i = 0; i < isos.length(); ++i) {
      int value = -1;
      EXPECT_TRUE(GetXdata(isos[i], "TAMBER_MAPLINE", mode == 0 ? kSelectorLongest : kSelectorTotal,
                           1070, value));
      EXPECT_EQ(0, value % 60) << value;
      ++levels[value];
    }
    EXPECT_EQ(groupsBefore + 2 + int(levels.size()), GroupCount());
  }
}

// Spacing 2: nodes at -4 ... 4, those on or in the box left out, labels 0.2
// high; interval 50 tags levels on multiples of 50.
TEST_F(GridRun, EnteredSpacingAndInterval) {
  AddBox(-2, -2, 2, 2, 0, 10);
  g_pMainDlg->m_nStatMode = 1;
  Run({"KDDSX", "ALL", "", "-6,-6", "6,6", "1.35", "2", "50"});
  const std::vector<NodeLabel> labels = NodeLabels();
  EXPECT_EQ(16u, labels.size());
  for (const NodeLabel& l : labels) EXPECT_NEAR(0.2, l.height, 1e-9);
  AcDbObjectIdArray isos;
  GetObjIdArrOnLayer("KD_RZ_SML", isos);
  for (int i = 0; i < isos.length(); ++i) {
    int value = -1;
    GetXdata(isos[i], "TAMBER_MAPLINE", kSelectorTotal, 1070, value);
    EXPECT_EQ(0, value % 50) << value;
  }
  EXPECT_GT(isos.length(), 0);
}

// A site 20000 units wide while the panel says metres: No makes the run's
// spacing 1000 units and the labels 100 high; Cancel draws nothing but keeps
// the log entry.
TEST_F(GridRun, UnitQuestion) {
  AddBox(-10000, -2000, -8000, 2000, 0, 10000);
  AddBox(8000, -2000, 10000, 2000, 0, 10000);
  headless::PushAnswer(headless::Answer::MessageBox, "no");
  std::string out = Run({"KDDSX", "ALL", "", "-3000,-3000", "3000,3000", "", "", ""});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  std::vector<NodeLabel> labels = NodeLabels();
  EXPECT_EQ(25u, labels.size());
  for (const NodeLabel& l : labels) EXPECT_NEAR(100, l.height, 1e-6);

  EraseLayers();
  headless::PushAnswer(headless::Answer::MessageBox, "cancel");
  Run({"KDDSX", "ALL", "", "-3000,-3000", "3000,3000", "", "", ""});
  EXPECT_EQ(0, CountOn("KD_RZ_MFX") + CountOn("KD_RZ_SML_NETWORK") + CountOn("KD_RZ_SML"));
  EXPECT_EQ(2, LogCount("网格法等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// Early ends: nothing selected, no boundary, a break in the point tests; the
// log entry is written only once the inputs are complete, and stays after a
// break that draws nothing.
TEST_F(GridRun, EarlyEndsAndBreak) {
  AddBox(-2, -2, 2, 2, 0, 10);
  std::string out = Run({"KDDSX", ""});
  EXPECT_TRUE(Has(out, u8"没选择任何遮挡建筑物，程序退出!")) << out;
  Run({"KDDSX", "ALL", "", ""});
  Run({"KDDSX", "ALL", "", "-6,-6", "6,6", "^C"});
  EXPECT_EQ(0, LogCount("网格法等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  Run({"KDDSX", "ALL", "", "-6,-6", "6,6", "", "", "", "@break"});
  EXPECT_EQ(1, LogCount("网格法等时线"));
  EXPECT_EQ(0, CountOn("KD_RZ_MFX") + CountOn("KD_RZ_SML_NETWORK") + CountOn("KD_RZ_SML"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// A window across the plan limit: the nodes past it are named and left out
// (no label there), the nodes within it are labelled.
TEST_F(GridRun, NodesPastThePlanLimitAreNamedAndLeftOut) {
  AddBox(-2, -2, 2, 2, 0, 10);
  char a[64], b[64];
  std::snprintf(a, sizeof a, "%.17g,-3", kMaxPlanCoordinate - 2.5);
  std::snprintf(b, sizeof b, "%.17g,3", kMaxPlanCoordinate + 2.5);
  const std::string out = Run({"KDDSX", "ALL", "", a, b, "", "", ""});
  // One line for all of them.
  const std::string told = u8"超出可计算的范围，已跳过！";
  EXPECT_TRUE(Has(out, told)) << out;
  EXPECT_EQ(out.find(told), out.rfind(told)) << out;
  AcDbObjectIdArray texts;
  GetObjIdArrOnLayer("KD_RZ_MFX", texts, "TEXT");
  int within = 0;
  for (int i = 0; i < texts.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, texts[i], AcDb::kForRead) != Acad::eOk) continue;
    EXPECT_LT(t->position().x, kMaxPlanCoordinate + 0.5) << i;
    ++within;
    t->close();
  }
  EXPECT_GT(within, 0);
}
