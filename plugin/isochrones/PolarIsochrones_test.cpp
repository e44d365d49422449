// The five shadow-method isochrone commands on days without sunrise or
// sunset (latitude 80°): in the polar night every step has the sun below the
// horizon, so no ground is ever lit and no line is drawn; under the midnight
// sun the lines separate the durations that the engine's point test gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsochroneTestSupport.h"
#include "SamplePointIsochrones.h"
#include "ShadowIsochrones.h"
#include "TestDrawing.h"

using namespace isochrones_test;
using namespace engine_test;

namespace {

class PolarIsochrones : public PanelHostTest {
 protected:
  PolarIsochrones() : PanelHostTest("polariso") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }

  // The panel at latitude 80° on the term, every 20 minutes over the period.
  void SetDay(const char* term, const char* start, const char* end) {
    const std::string out = host_->Run(
        {"@dlg Ctamberdlg set 1021 \"39 54 00\"", "@dlg Ctamberdlg set 1023 \"116 23 00\"",
         "@dlg Ctamberdlg set 203 2027-01-01", std::string("@dlg Ctamberdlg choose 222 ") + term,
         u8"@dlg Ctamberdlg if 254 开始太阳时: click 254", std::string("@dlg Ctamberdlg set 201 ") + start,
         std::string("@dlg Ctamberdlg set 202 ") + end, "@dlg Ctamberdlg set 1020 20",
         "@dlg Ctamberdlg set 1021 \"80 00 00\""});
    ASSERT_EQ(std::string::npos, out.find("no item")) << out;
  }
};

struct PolarRun {
  const char* name;
  std::vector<std::string> script;  // "H": the hours of the one line
  Tally tally;
  bool open;  // lines cut to the area -40,-40 .. 50,40
};

const PolarRun kRuns[] = {
    {"NEWTIMELINE", {"NEWTIMELINE", "60", "ALL", "", "1.35"}, Tally::kLitIntervals, false},
    {"LOCMAPLINE", {"LOCMAPLINE", "H", "ALL", "", "1.35"}, Tally::kLitIntervals, false},
    {"PARTMAPLINE", {"PARTMAPLINE", "60", "ALL", "", "1.35", "-40,-40", "50,40"}, Tally::kLitIntervals, true},
    {"CMDMAPLINE", {"CMDMAPLINE", "60", "ALL", "", "1.35"}, Tally::kPointRecord, false},
    {"DIVMAPLINE", {"DIVMAPLINE", "60", "ALL", "", "1.35", "-40,-40", "50,40"}, Tally::kPointRecord, true},
};

std::vector<std::string> Script(const PolarRun& r, const char* hours) {
  std::vector<std::string> out = r.script;
  for (std::string& s : out)
    if (s == "H") s = hours;
  return out;
}

// Two boxes; shadows all around them as the sun circles the sky.
void AddSite() {
  AddBox(0, 0, 10, 10, 0, 20);
  AddBox(30, 0, 40, 5, 0, 8);
}

TEST_F(PolarIsochrones, PolarNightDrawsNoLine) {
  RegisterShadowMethodCommands("KD_POLARISO_NIGHT");
  AddSite();
  SetDay(u8"冬至", "08:00:00", "16:00:00");
  for (const PolarRun& r : kRuns) {
    SCOPED_TRACE(r.name);
    EraseIsochrones();
    const std::string out = host_->Run(Script(r, "2"));
    EXPECT_NE(std::string::npos, out.find(u8"分析时段内太阳始终在地平线以下，各处日照均为0，没有等时线可绘制。")) << out;
    EXPECT_TRUE(Isochrones(10702).empty());
  }
}

TEST_F(PolarIsochrones, MidnightSunLinesSeparateTheStepDurations) {
  RegisterShadowMethodCommands("KD_POLARISO_SUN");
  AddSite();
  SetDay(u8"夏至", "02:00:00", "22:00:00");
  g_pMainDlg->m_nStatMode = 0;
  AcDbObjectIdArray obstructions;
  GetObjIdArrOnLayer("KD_RZ_LK", obstructions);
  const GroundGrid whole = MakeGrid(-120, -120, 150, 120, 0.5, 1.35);
  const GroundGrid area = MakeGrid(-39.98, -39.98, 49.98, 39.98, 0.25, 1.35);
  for (const PolarRun& r : kRuns) {
    SCOPED_TRACE(r.name);
    EraseIsochrones();
    host_->Run(Script(r, "12"));
    const RunSteps run = PanelRunSteps([&r](CAnalysisParams& p, int& span) {
      return r.tally == Tally::kPointRecord ? AdjustSamplePointPeriod(p, 60, span)
                                             : AdjustIsochronePeriod(p, 60, span);
    });
    ASSERT_GT(run.steps.GetSize(), 1);
    const std::vector<Isochrone> isos = Isochrones(10702);
    EXPECT_FALSE(isos.empty());
    const GroundGrid& grid = r.open ? area : whole;
    const LineCheck check =
        CheckLineCrossings(ByValue(isos), grid, StepReference(obstructions, grid.pts, run, true, r.tally));
    EXPECT_EQ(0, check.wrong) << check.checked << " pairs checked" << check.first;
    EXPECT_GT(check.checked, int(grid.pts.size()) / 2);
  }
}

}  // namespace
