// The shadow-method isochrones on samples/site.dxf as samples/isochrones.scr
// runs them (plane 1.35 m, lines every hour, the longest lit run).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsochroneTestSupport.h"
#include "ShadowIsochrones.h"

using namespace isochrones_test;

// Along every row of a dense grid, the lines of v are crossed between two
// ground points exactly when the engine's point test puts one of them below
// v and the other not: over the whole site, and finer over the strip between
// the tower and the blocks, where the tower's, the blocks' and the low
// building's shadows meet (the partial run takes that strip as its area).
// Every piece of the lines, the teeth that the discrete steps' shadow edges
// make included, separates ground below its value from ground above it.
TEST(ShadowIsochronesSite, LinesSeparateTheStepDurations) {
  SampleSiteHost host("isoshadow");
  RegisterShadowMethodCommands("KD_ISOSHADOW_SITE");
  g_pMainDlg->m_nStatMode = 0;
  const AcDbObjectIdArray obstructions = SiteObstructions();
  const GroundGrid site = MakeGrid(-60, -10, 140, 140, 0.5, 1.35);
  const GroundGrid strip = MakeGrid(0, 30, 80, 45, 0.05, 1.35);
  const GroundGrid area = MakeGrid(0.02, 30.02, 79.98, 44.98, 0.05, 1.35);
  const struct Case {
    const char* name;
    std::vector<std::string> script;
    std::vector<const GroundGrid*> grids;
    size_t values;  // isochrone values drawn
  } cases[] = {
      {"NEWTIMELINE", {"NEWTIMELINE", "60", "ALL", "", "1.35"}, {&site, &strip}, 9},
      {"LOCMAPLINE", {"LOCMAPLINE", "2", "ALL", "", "1.35"}, {&site, &strip}, 1},
      {"PARTMAPLINE", {"PARTMAPLINE", "60", "ALL", "", "1.35", "0,30", "80,45"}, {&area}, 7},
  };
  std::vector<std::vector<int>> refs;
  auto refOf = [&](const GroundGrid* g) -> const std::vector<int>& {
    return refs[g == &site ? 0 : g == &strip ? 1 : 2];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EraseIsochrones();
    host.Run(c.script);
    if (refs.empty()) {  // the panel's period as the first run's guard committed it
      const RunSteps run =
          PanelRunSteps([](CAnalysisParams& p, int& span) { return AdjustIsochronePeriod(p, 60, span); });
      for (const GroundGrid* g : {&site, &strip, &area})
        refs.push_back(StepReference(obstructions, g->pts, run, true, Tally::kLitIntervals));
    }
    const std::vector<Isochrone> isos = Isochrones(10702);
    const auto byValue = ByValue(isos);
    EXPECT_EQ(c.values, byValue.size());
    for (const GroundGrid* g : c.grids) {
      const LineCheck check = CheckLineCrossings(byValue, *g, refOf(g));
      EXPECT_EQ(0, check.wrong) << check.checked << " pairs checked" << check.first;
      EXPECT_GT(check.checked, int(g->pts.size()) / 2);
    }
    const RunSteps run =
        PanelRunSteps([](CAnalysisParams& p, int& span) { return AdjustIsochronePeriod(p, 60, span); });
    const LineCheck pieces = CheckLinePieces(isos, obstructions, run, true, Tally::kLitIntervals, 1.35);
    EXPECT_EQ(0, pieces.wrong) << pieces.checked << " pieces checked" << pieces.first;
    EXPECT_GT(pieces.checked, 100);
  }
}
