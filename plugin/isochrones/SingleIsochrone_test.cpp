#include "SingleIsochrone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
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
#include "dbcurve.h"
#include "IsochroneTestSupport.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;
using namespace isochrones_test;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SingleIsochronePrompt, BoundDefaultAndMinutes) {
  // A stored duration beyond the period is offered limited to it (an entry
  // beyond it is refused); the stored value itself is not judged.
  struct Case {
    int span, stored, bound;
    double hours;
    bool taken;
  } cases[] = {{480, 0, 8, 0.0, true},   {480, 90, 8, 1.5, true},  {480, 600, 8, 8.0, false},
               {490, 540, 8, 490 / 60.0, false}, {490, 485, 8, 485 / 60.0, true}, {60, 0, 1, 0.0, true},
               {480, -30, 8, 0.0, false}, {480, 1144, 8, 8.0, false}, {360, 480, 6, 6.0, false}};
  for (const Case& c : cases) {
    int bound = -1;
    double hours = -1;
    EXPECT_EQ(c.taken, IsochroneDurationPrompt(c.span, c.stored, bound, hours)) << c.span << "/" << c.stored;
    EXPECT_EQ(c.bound, bound) << c.span << "/" << c.stored;
    EXPECT_DOUBLE_EQ(c.hours, hours) << c.span << "/" << c.stored;
  }
  const double entries[][2] = {{2.99, 179}, {0.5, 30}, {1, 60}, {0, 0}, {8, 480},
                                 {2.05, 123}, {8.2, 492}, {0.999, 60}, {-0.5, -30},
                                 // an entry that no minute count holds is refused
                                 {1e300, -1}, {-1e300, -1}, {HUGE_VAL, -1}, {NAN, -1}};
  for (const auto& e : entries) EXPECT_EQ(int(e[1]), HoursToMinutes(e[0])) << e[0];
}

void LocMapLineCommand() { LOCMAPLINE(); }

class SingleIsochroneTest : public PanelHostTest {
 protected:
  SingleIsochroneTest() : PanelHostTest("isosingle") {}
  void PrepareInstall() override {
    std::remove((install_ + "kdTamber.sbd").c_str());
    std::remove((install_ + "lsthn.sbd").c_str());
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_ISOSINGLE_TEST", "LOCMAPLINE", "LOCMAPLINE", ACRX_CMD_MODAL,
                            LocMapLineCommand);
    RegisterIsochroneBodies();
    g_dLastPlaneHeight = 2.0;
    SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  }
};

// One box, 8:00 - 10:00 every 30 minutes. For each entered duration and
// statistics mode the drawn line, tagged and coloured by its minutes, holds
// inside exactly the ground points that the engine's own point test gives
// less than D minutes (no minutes at all for D = 0).
TEST_F(SingleIsochroneTest, LineMatchesThePointTest) {
  struct Case {
    const char* hours;
    int statMode, minutes;
  } cases[] = {{"2", 1, 120}, {"0", 1, 0}, {"1", 1, 60}, {"1.5", 1, 90}, {"1", 0, 60}};
  CUIntArray colours;
  LoadHourColours(colours);
  for (const Case& c : cases) {
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
    g_pMainDlg->m_nStatMode = c.statMode;
    AcDbObjectIdArray obstructions;
    obstructions.append(AddBox(0, 0, 10, 10, 0, 20));
    std::string out = host_->Run({"LOCMAPLINE", c.hours, "ALL", "", ""});
    EXPECT_TRUE(Has(out, u8"请输入所求等时线小时数(0-2)<")) << out;
    EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:")) << out;
    EXPECT_FALSE(Has(out, u8"微区")) << out;
    EXPECT_EQ(c.minutes, g_nDefaultIsochroneMinutes);
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

    const int selector = c.statMode ? 10701 : 10702;
    std::vector<Isochrone> rings = Isochrones(selector);
    ASSERT_FALSE(rings.empty()) << c.hours << out;
    for (const Isochrone& r : rings) {
      EXPECT_EQ(c.minutes, r.value) << c.hours;
      EXPECT_EQ(int(colours[c.minutes / 60]), r.colour) << c.hours;
    }
    std::vector<AcGePoint3d> pts;
    for (double x = -60; x <= 70; x += 2.5)
      for (double y = -10; y <= 90; y += 2.5) pts.push_back(AcGePoint3d(x + 0.13, y + 0.17, 1.35));
    std::vector<std::pair<int, int>> ref = EngineReference(obstructions, pts);
    int checked = 0, below = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      bool near = false;
      int inside = 0;
      for (const Isochrone& r : rings) {
        if (DistanceToChain(pts[i], r.pts) < 0.05) near = true;
        if (kdPtInArea(pts[i], r.pts, false)) ++inside;
      }
      if (near) continue;
      const int d = c.statMode ? ref[i].first : ref[i].second;
      const bool want = c.minutes == 0 ? d == 0 : d < c.minutes;
      EXPECT_EQ(want, inside % 2 == 1)
          << c.hours << "h at " << pts[i].x << "," << pts[i].y << " engine " << d;
      ++checked;
      if (want) ++below;
    }
    EXPECT_GT(checked, 1000) << c.hours;
    EXPECT_GT(below, 5) << c.hours;
  }
  EXPECT_EQ(5, LogCount("单时阴影法等时线"));
  EXPECT_DOUBLE_EQ(2.0, g_dLastPlaneHeight);
}

// The duration remembered in lsthn.sbd is the file's value, whatever
// today's period: one beyond it is offered limited to the period, nothing is
// told, and a cancelled prompt leaves the file as it was.
TEST_F(SingleIsochroneTest, StoredDurationBeyondThePeriodIsKeptAndOfferedWithinIt) {
  AddBox(0, 0, 10, 10, 0, 20);
  const std::string file = install_ + "lsthn.sbd";
  const struct {
    int stored;
    const char* offered;
  } cases[] = {{1144, u8"(0-2)<2.0小时>:"}, {121, u8"(0-2)<2.0小时>:"}, {120, u8"(0-2)<2.0小时>:"},
               {90, u8"(0-2)<1.5小时>:"}};
  for (const auto& c : cases) {
    ASSERT_EQ(1, SaveDefaultIsochroneHours(c.stored));
    const std::string before = ReadBytes(file);
    LoadIsochroneDefault();  // as the plug-in loads
    const std::string out = host_->Run(std::vector<std::string>{"LOCMAPLINE", "^C"}) +
                            host_->Run(std::vector<std::string>{"LOCMAPLINE", "^C"});
    EXPECT_TRUE(Has(out, c.offered)) << c.stored << out;
    EXPECT_FALSE(Has(out, u8"不能使用")) << c.stored << out;
    EXPECT_EQ(c.stored, g_nDefaultIsochroneMinutes);
    EXPECT_TRUE(SaveIsochroneDefault());  // as the plug-in unloads
    EXPECT_EQ(before, ReadBytes(file)) << c.stored;
  }
  // Enter takes the offered value: a run that is stored.
  ASSERT_EQ(1, SaveDefaultIsochroneHours(480));
  LoadIsochroneDefault();
  host_->Run({"LOCMAPLINE", "", "ALL", "", ""});
  EXPECT_EQ(120, g_nDefaultIsochroneMinutes);
  EXPECT_TRUE(SaveIsochroneDefault());
  LoadIsochroneDefault();
  EXPECT_EQ(120, g_nDefaultIsochroneMinutes);
}

// A duration beyond the period asks again in the error form; Enter there
// keeps the rejected value; Cancel ends without touching the stored default
// or the log.
TEST_F(SingleIsochroneTest, RejectedAndCancelledDuration) {
  g_nDefaultIsochroneMinutes = 90;
  AddBox(0, 0, 10, 10, 0, 20);
  std::string out = host_->Run({"LOCMAPLINE", "3", "", "^C"});
  EXPECT_TRUE(Has(out, u8"请输入所求等时线小时数(0-2)<1.5小时>:")) << out;
  const std::string again = u8"时间错误，请输入所求等时线小时数(0-2)<1.5小时>:";
  const size_t first = out.find(again);
  ASSERT_NE(std::string::npos, first) << out;
  EXPECT_NE(std::string::npos, out.find(again, first + 1)) << out;
  EXPECT_EQ(90, g_nDefaultIsochroneMinutes);
  EXPECT_EQ(0, LogCount("单时阴影法等时线"));
  EXPECT_TRUE(Isochrones(10701).empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// The same box drawn in millimetres gives the same lines a thousand times
// larger, for a refined line and for the whole-period outline.
TEST_F(SingleIsochroneTest, MillimetreDrawingScalesTheLine) {
  g_pMainDlg->m_nStatMode = 1;
  for (const char* hours : {"1", "2"}) {
    double area[2] = {0, 0};
    for (int mm = 0; mm < 2; ++mm) {
      g_pMainDlg->m_nUnitScale = mm ? 1000 : 1;
      const double f = mm ? 1000 : 1;
      AcDbObjectId box = AddBox(0, 0, 10 * f, 10 * f, 0, 20 * f);
      if (mm) MarkDrawingUnits(box);
      host_->Run({"LOCMAPLINE", hours, "ALL", "", ""});
      AcDbObjectIdArray ids;
      GetObjIdArrOnLayer("KD_RZ_SML", ids);
      for (int i = 0; i < ids.length(); ++i) {
        AcDbCurve* curve = nullptr;
        double a = 0;
        if (acdbOpenObject(curve, ids[i], AcDb::kForRead) == Acad::eOk) {
          curve->getArea(a);
          curve->close();
        }
        area[mm] += a / (f * f);
      }
      AcDbObjectIdArray all;
      GetObjIdArrOnLayer("*", all);
      EraseSs(all);
    }
    EXPECT_GT(area[0], 100.0) << hours;
    EXPECT_NEAR(area[0], area[1], 1e-6 * area[0]) << hours;
  }
}

// The default is stored in lsthn.sbd and read back.
TEST_F(SingleIsochroneTest, DefaultRoundTrip) {
  g_nDefaultIsochroneMinutes = 150;
  ASSERT_TRUE(SaveIsochroneDefault());
  g_nDefaultIsochroneMinutes = 0;
  LoadIsochroneDefault();
  EXPECT_EQ(150, g_nDefaultIsochroneMinutes);
  std::remove((install_ + "lsthn.sbd").c_str());
  LoadIsochroneDefault();
  EXPECT_EQ(0, g_nDefaultIsochroneMinutes);
}

}  // namespace
