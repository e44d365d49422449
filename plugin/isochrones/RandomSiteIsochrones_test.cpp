// The five shadow-method isochrone commands on random sites: turned blocks
// of random size and height, on the ground and above it, in both statistics.
// Along every row of a fine grid, the lines of v are crossed between two
// ground points exactly when one of them has a duration below v and the
// other not, as the engine's point test and each run's counting rule give
// them (the lit intervals for NEWTIMELINE, LOCMAPLINE and PARTMAPLINE, the
// point record's for CMDMAPLINE and DIVMAPLINE).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "BuildingRecord.h"
#include "IsochroneTestSupport.h"
#include "SamplePointIsochrones.h"
#include "ShadowIsochrones.h"
#include "TestDrawing.h"
#include "headless.h"

using namespace analyses_test;
using namespace engine_test;
using namespace isochrones_test;

namespace {

class RandomSiteIsochrones : public PanelHostTest {
 protected:
  RandomSiteIsochrones() : PanelHostTest("randomiso") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
};

struct SiteRun {
  const char* name;
  Tally tally;
  bool open;  // lines cut to the area
};

const SiteRun kRuns[] = {
    {"NEWTIMELINE", Tally::kLitIntervals, false}, {"LOCMAPLINE", Tally::kLitIntervals, false},
    {"PARTMAPLINE", Tally::kLitIntervals, true},  {"CMDMAPLINE", Tally::kPointRecord, false},
    {"DIVMAPLINE", Tally::kPointRecord, true},
};

// Blocks within 20 m of the origin, each turned by its own angle.
AcDbObjectIdArray AddRandomBlocks(RandomSite& rnd, int count) {
  AcDbObjectIdArray ids;
  for (int b = 0; b < count; ++b) {
    const double cx = rnd(-20, 20), cy = rnd(-20, 20), w = rnd(4, 24), d = rnd(4, 14);
    const double a = rnd(0, 3.14159), h = rnd(6, 20);
    const double c = std::cos(a), s = std::sin(a);
    std::vector<AcGePoint2d> pts;
    for (const auto& k : {std::make_pair(-1, -1), std::make_pair(1, -1), std::make_pair(1, 1), std::make_pair(-1, 1)}) {
      const double x = k.first * w / 2, y = k.second * d / 2;
      pts.push_back(AcGePoint2d(cx + x * c - y * s, cy + x * s + y * c));
    }
    ids.append(AddPline(pts, true, 0, h));

  }
  return ids;
}

TEST_F(RandomSiteIsochrones, LinesSeparateTheDurationsOfEachRunsRule) {
  RegisterShadowMethodCommands("KD_RANDOMISO");
  RandomSite rnd(2027);
  for (int site = 0; site < 3; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer("KD_RZ_LK", old);
    EraseSs(old);
    const AcDbObjectIdArray obstructions = AddRandomBlocks(rnd, 3 + site);
    SetPanelPeriod(*host_, true, "10:00:00", "14:00:00", 10);
    const int mode = site % 2;  // the longest run, then the total
    g_pMainDlg->m_nStatMode = mode;
    const int selector = mode ? 10701 : 10702;
    const char* plane = site == 2 ? "1.35" : "0";
    const double z = site == 2 ? 1.35 : 0;
    const std::string hours = std::to_string(1 + site) + ".5";
    const std::string lo = "-25,-5", hi = "35,45";
    const std::map<std::string, std::vector<std::string>> scripts = {
        {"NEWTIMELINE", {"NEWTIMELINE", "30", "ALL", "", plane}},
        {"LOCMAPLINE", {"LOCMAPLINE", hours, "ALL", "", plane}},
        {"PARTMAPLINE", {"PARTMAPLINE", "30", "ALL", "", plane, lo, hi}},
        {"CMDMAPLINE", {"CMDMAPLINE", "30", "ALL", "", plane}},
        {"DIVMAPLINE", {"DIVMAPLINE", "30", "ALL", "", plane, lo, hi}},
    };
    const GroundGrid whole = MakeGrid(-70, -30, 70, 75, 0.25, z);
    const GroundGrid area = MakeGrid(-24.98, -4.98, 34.98, 44.98, 0.2, z);
    std::map<std::pair<int, bool>, std::vector<int>> refs;  // by tally and grid
    for (const SiteRun& r : kRuns) {
      SCOPED_TRACE(r.name);
      EraseIsochrones();
      host_->Run(scripts.at(r.name));
      const std::vector<Isochrone> isos = Isochrones(selector);
      ASSERT_FALSE(isos.empty());
      const GroundGrid& grid = r.open ? area : whole;
      const int L = 30;
      const RunSteps run = PanelRunSteps([&r](CAnalysisParams& p, int& span) {
        return r.tally == Tally::kPointRecord ? AdjustSamplePointPeriod(p, L, span)
                                               : AdjustIsochronePeriod(p, L, span);
      });
      std::vector<int>& ref = refs[{int(r.tally), r.open}];
      if (ref.empty()) ref = StepReference(obstructions, grid.pts, run, mode == 0, r.tally);
      const LineCheck check = CheckLineCrossings(ByValue(isos), grid, ref);
      EXPECT_EQ(0, check.wrong) << check.checked << " pairs checked" << check.first;
      EXPECT_GT(check.checked, int(grid.pts.size()) / 2);
    }
  }
}

// Two blocks so far apart that the arrangement's grid would hold more than a
// million cells (up to the plan limit, where the shadow method's millimetres
// are beyond the Boolean operations and it ends with no shadow first): after
// the unit question the run ends with its message and draws no line beyond
// the 0-minute one.
TEST_F(RandomSiteIsochrones, ASiteBeyondTheGridIsRefused) {
  RegisterShadowMethodCommands("KD_RANDOMISO_FAR");
  SetPanelPeriod(*host_, true, "10:00:00", "14:00:00", 10);
  const struct {
    double far;
    const char* command;
    const char* first;  // the level step or the hours
  } cases[] = {{1e8, "NEWTIMELINE", "60"}, {1e8, "LOCMAPLINE", "2"}, {1e8, "CMDMAPLINE", "60"},
               {kMaxPlanCoordinate - 10, "CMDMAPLINE", "60"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.far));
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer("KD_RZ_LK", old);
    EraseSs(old);
    AddBox(0, 0, 10, 10, 0, 20);
    AddBox(c.far, 0, c.far + 10, 10, 0, 20);
    EraseIsochrones();
    headless::PushAnswer(headless::Answer::MessageBox, "yes");  // the drawing is in metres
    const std::string out = host_->Run({c.command, c.first, "ALL", "", "0"});
    EXPECT_NE(std::string::npos, out.find(u8"分析范围过大，无法生成日照等时线，程序退出!")) << out.substr(0, 2000);
    for (const Isochrone& iso : Isochrones(10702)) EXPECT_EQ(0, iso.value);
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  }
}

}  // namespace
