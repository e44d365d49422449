#include "ShadowIsochrones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "IsochroneEntries.h"
#include "PanelEntries.h"
#include "PanelTestSupport.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "IsochroneTestSupport.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;
using namespace isochrones_test;

namespace {

bool IsPolyline(const AcDbObjectId& id) {
  CString type;
  return GetEntData(id, 0, type) && type == "LWPOLYLINE";
}

// Every grid point away from the lines lies inside the lines of v exactly
// when the engine's point test gives it less than v minutes (0 minutes for
// the 0-minute line).
void CheckAgainstPointTest(std::map<int, std::vector<const Isochrone*>>& byValue,
                           const AcDbObjectIdArray& obstructions, int minChecked) {
  std::vector<AcGePoint3d> pts;
  for (double x = -60; x <= 70; x += 2.5)
    for (double y = -10; y <= 90; y += 2.5) pts.push_back(AcGePoint3d(x + 0.13, y + 0.17, 1.35));
  std::vector<std::pair<int, int>> ref = EngineReference(obstructions, pts);
  ASSERT_EQ(pts.size(), ref.size());
  int checked = 0;
  for (const auto& kv : byValue) {
    const int v = kv.first;
    for (size_t i = 0; i < pts.size(); ++i) {
      bool nearLine = false;
      int inside = 0;
      for (const Isochrone* iso : kv.second) {
        if (DistanceToChain(pts[i], iso->pts) < 0.05) nearLine = true;
        if (kdPtInArea(pts[i], iso->pts, false)) ++inside;
      }
      if (nearLine) continue;
      const int d = ref[i].first;
      const bool want = v == 0 ? d == 0 : d < v;
      EXPECT_EQ(want, inside % 2 == 1) << "v " << v << " at " << pts[i].x << "," << pts[i].y
                                       << " engine " << d;
      ++checked;
    }
  }
  EXPECT_GT(checked, minChecked);
}

void NewTimeLineCommand() { NEWTIMELINE(); }

class ShadowIsochronesTest : public PanelHostTest {
 protected:
  ShadowIsochronesTest() : PanelHostTest("isoshadow") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_ISO_TEST", "NEWTIMELINE", "NEWTIMELINE", ACRX_CMD_MODAL,
                            NewTimeLineCommand);
    RegisterIsochroneBodies();
    g_dLastPlaneHeight = 1.35;
  }
};

}  // namespace

TEST(ShadowIsochronesPrompt, LevelStepIsClampedToTenToSixty) {
  const int cases[][2] = {{5, 10}, {10, 10}, {45, 45}, {60, 60}, {90, 60}};
  for (const auto& c : cases) EXPECT_EQ(c[1], ClampLevelStep(c[0])) << c[0];
}

// The interval and period rules, with the answer to the short-interval
// question where it is asked.
TEST_F(ShadowIsochronesTest, IntervalAndPeriodRules) {
  struct Case {
    int interval, level;
    const char* answer;  // to the < 5 minutes question
    bool ok;
    int want;
  } cases[] = {{20, 30, nullptr, true, 30}, {40, 60, nullptr, false, 0}, {4, 60, "yes", true, 4},
               {4, 10, "yes", true, 5},     {1, 60, "yes", true, 3},     {2, 10, "yes", true, 5},
               {20, 10, nullptr, true, 10}, {4, 60, "no", false, 0}};
  for (const Case& c : cases) {
    CAnalysisParams p;
    p.m_bBeijingTime = true;
    p.m_nStartMinBj = 480, p.m_nEndMinBj = 960;
    p.m_nStartMinSolar = 467, p.m_nEndMinSolar = 947;
    p.m_nStep = c.interval;
    if (c.answer) headless::PushAnswer(headless::Answer::MessageBox, c.answer);
    headless::BeginCapture();
    int span = -1;
    EXPECT_EQ(c.ok, AdjustIsochronePeriod(p, c.level, span)) << c.interval << "/" << c.level;
    std::string shown = headless::EndCapture();
    if (c.ok) {
      EXPECT_EQ(c.want, p.m_nStep) << c.interval << "/" << c.level;
    }
    if (c.interval > 30) {
      EXPECT_TRUE(Has(shown, u8"请输入 < 30 分钟的时间间隔!")) << shown;
    }
    if (c.interval < 5) {
      EXPECT_TRUE(Has(shown, u8"处理时间较长,是否继续!")) << shown;
    }
  }

  // 08:00 - 16:10 with L = 60: the end of the basis in use is cut.
  CAnalysisParams bj;
  bj.m_bBeijingTime = true;
  bj.m_nStartMinBj = 480, bj.m_nEndMinBj = 970, bj.m_nStartMinSolar = 467, bj.m_nEndMinSolar = 957;
  bj.m_nStep = 10;
  int span = 0;
  ASSERT_TRUE(AdjustIsochronePeriod(bj, 60, span));
  EXPECT_EQ(960, bj.m_nEndMinBj);
  EXPECT_EQ(957, bj.m_nEndMinSolar);
  EXPECT_EQ(480, span);
  CAnalysisParams solar = bj;
  solar.m_bBeijingTime = false;
  solar.m_nEndMinBj = 970;
  ASSERT_TRUE(AdjustIsochronePeriod(solar, 60, span));
  EXPECT_EQ(970, solar.m_nEndMinBj);
  EXPECT_EQ(947, solar.m_nEndMinSolar);
  EXPECT_EQ(490, span);

  CAnalysisParams shortDay = bj;
  shortDay.m_nEndMinBj = 530;
  headless::BeginCapture();
  EXPECT_FALSE(AdjustIsochronePeriod(shortDay, 60, span));
  EXPECT_TRUE(Has(headless::EndCapture(), u8"有效日照时段太小，无法绘制日照等时线!"));
}

// One box, 8:00 - 10:00 Beijing time every 30 minutes, L = 30: isochrones of
// 0, 30, 60, 90 and 120 minutes, tagged, coloured by hour and logged; every
// ground point away from the lines lies inside the lines of v exactly when
// the engine's own point test gives it less than v minutes (0 minutes for the
// 0-minute line).
TEST_F(ShadowIsochronesTest, OneBoxIsochronesMatchThePointTest) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  g_pMainDlg->m_nStatMode = 1;
  AddNewLayer("walls");
  AcDbObjectId box = AddBox(0, 0, 10, 10, 0, 20);
  SetSysVar("clayer", "walls");
  const int groupsBefore = GroupCount();

  std::string out = host_->Run({"NEWTIMELINE", "30", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"等时线阶差(10 ~ 60)(分钟)<60>:")) << out;
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:")) << out;
  EXPECT_TRUE(Has(out, u8"开始分析，请稍候......")) << out;
  EXPECT_TRUE(Has(out, u8"绘制...")) << out;
  EXPECT_FALSE(Has(out, u8"微区")) << out;
  EXPECT_EQ(1, LogCount("阴影法全部等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ("walls", layer);

  CUIntArray colours;
  LoadHourColours(colours);
  std::vector<Isochrone> isos = Isochrones(10701);
  std::map<int, std::vector<const Isochrone*>> byValue;
  for (const Isochrone& iso : isos) {
    ASSERT_GE(iso.value, 0) << "untagged entity on KD_RZ_SML";
    EXPECT_EQ(int(colours[iso.value / 60]), iso.colour) << iso.value;
    byValue[iso.value].push_back(&iso);
  }
  std::set<int> values;
  for (const auto& kv : byValue) values.insert(kv.first);
  EXPECT_EQ((std::set<int>{0, 30, 60, 90, 120}), values);

  AcDbObjectIdArray obstructions;
  obstructions.append(box);
  CheckAgainstPointTest(byValue, obstructions, 1000);

  // The one-ring 0-minute and whole-period outlines are not grouped; each
  // middle isochrone is a group, also of one joined polyline.
  EXPECT_EQ(groupsBefore + 3, GroupCount());
  for (int v : {30, 60, 90})
    for (const Isochrone* iso : byValue[v]) EXPECT_TRUE(IsPolyline(iso->id)) << v;
}

// A metre drawing whose obstructions lie more than 10 km apart asks about
// the unit; Cancel ends the run after its log entry, drawing nothing.
TEST_F(ShadowIsochronesTest, FarApartObstructionsAskTheUnit) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  AddBox(0, 0, 10, 10, 0, 20);
  AddBox(10020, 0, 10030, 10, 0, 20);
  headless::PushAnswer(headless::Answer::MessageBox, "cancel");
  std::string out = host_->Run({"NEWTIMELINE", "", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_EQ(1, LogCount("阴影法全部等时线"));
  EXPECT_TRUE(Isochrones(10702).empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

TEST_F(ShadowIsochronesTest, EmptySelectionAndCancelledHeight) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  std::string out = host_->Run({"NEWTIMELINE", "", ""});
  EXPECT_TRUE(Has(out, u8"没有选择建筑物!")) << out;
  EXPECT_EQ(0, LogCount("阴影法全部等时线"));

  AddBox(0, 0, 10, 10, 0, 20);
  g_dLastPlaneHeight = 2.0;
  out = host_->Run({"NEWTIMELINE", "", "ALL", "", "^C"});
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<2.00>:")) << out;
  EXPECT_DOUBLE_EQ(2.0, g_dLastPlaneHeight);
  EXPECT_EQ(0, LogCount("阴影法全部等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// A box whose top is below the receiving plane casts nothing: the run is
// logged, then ends with its message and leaves the panel hidden.
TEST_F(ShadowIsochronesTest, NoShadowAtAll) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  AddBox(0, 0, 10, 10, 0, 1);
  std::string out = host_->Run({"NEWTIMELINE", "", "ALL", "", "3.5"});
  EXPECT_TRUE(Has(out, u8"影子的数量为0,程序无法继续!")) << out;
  EXPECT_DOUBLE_EQ(3.5, g_dLastPlaneHeight);
  EXPECT_EQ(1, LogCount("阴影法全部等时线"));
  EXPECT_TRUE(Isochrones(10702).empty());
}

// The same box drawn in millimetres gives the same isochrones, a thousand
// times larger (the metre factor is not applied in a millimetre drawing).
TEST_F(ShadowIsochronesTest, MillimetreDrawingScalesTheLines) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  g_pMainDlg->m_nStatMode = 0;
  std::map<int, double> areas[2];
  for (int mm = 0; mm < 2; ++mm) {
    g_pMainDlg->m_nUnitScale = mm ? 1000 : 1;
    const double f = mm ? 1000 : 1;
    AcDbObjectId box = AddBox(0, 0, 10 * f, 10 * f, 0, 20 * f);
    if (mm) MarkDrawingUnits(box);
    host_->Run({"NEWTIMELINE", "30", "ALL", "", ""});
    for (const Isochrone& iso : Isochrones(10702)) {
      AcDbCurve* curve = nullptr;
      double a = 0;
      if (acdbOpenObject(curve, iso.id, AcDb::kForRead) == Acad::eOk) {
        curve->getArea(a);
        curve->close();
      }
      areas[mm][iso.value] += a / (f * f);
    }
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
  }
  ASSERT_EQ(5u, areas[0].size());
  for (const auto& kv : areas[0]) {
    EXPECT_GT(kv.second, 100.0) << kv.first;
    EXPECT_NEAR(kv.second, areas[1][kv.first], 1e-6 * kv.second) << kv.first;
  }
}

// Roofs only: one sloped roof face, 6 to 14 m high. Its shadow leaves the
// ground below it, so no ground is shaded all day (no 0-minute line) and the
// lines agree with the point test.
TEST_F(ShadowIsochronesTest, RoofOnlySelection) {
  WriteSysset(install_);
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  g_pMainDlg->m_nStatMode = 1;
  AcDbObjectId roof =
      AddRegion({{3, -20, 6}, {12, -20, 6}, {12, -12, 14}, {3, -12, 14}}, engine_names::kRoofLayer);
  SetRoofHeight(roof, AcGePoint3d(0, 0, 0));
  std::string out = host_->Run({"NEWTIMELINE", "30", "ALL", "", ""});
  EXPECT_FALSE(Has(out, u8"提取建筑物参数错误")) << out;
  std::vector<Isochrone> isos = Isochrones(10701);
  std::map<int, std::vector<const Isochrone*>> byValue;
  for (const Isochrone& iso : isos) byValue[iso.value].push_back(&iso);
  EXPECT_TRUE(byValue.count(120)) << out;
  AcDbObjectIdArray obstructions;
  obstructions.append(roof);
  CheckAgainstPointTest(byValue, obstructions, 500);
}
