// The obstruction search on a generated site: 400 buildings (a 20 x 20 grid
// of 12 x 40 m blocks, 9-60 m high), 50 chosen buildings at 1.35 m, the 97
// five-minute steps of 08:00-16:00 on the winter solstice at 40 N, both
// directions. Before timing, the lists of a few chosen buildings are checked
// against the plain reference.
#include <benchmark/benchmark.h>

#include "ObstructionTestSupport.h"

namespace {

using namespace obstruction_test;

struct Site {
  CBuildingRecordArray all, chosen;
  CHeightArray heights;
  CSolarStepArray steps;
};

Site& TheSite() {
  static Site site;
  if (site.all.GetSize() > 0) return site;
  GridSite(site.all);
  for (INT_PTR i = 0; i < site.all.GetSize() && site.chosen.GetSize() < 50; i += 8) {
    site.chosen.Add(site.all[i]);
    site.heights.Add(1.35);
  }
  WinterSteps(480, 960, 5, site.steps);
  return site;
}

// The search equals the reference for the first chosen buildings.
bool MatchesReference(bool obstructed) {
  Site& site = TheSite();
  CBuildingRecordArray few;
  CHeightArray heights;
  for (int i = 0; i < 3; ++i) {
    few.Add(site.chosen[i * 16]);
    heights.Add(site.heights[i * 16]);
  }
  CRelatedLists out;
  SearchObstructions(few, heights, site.all, 1.0, site.steps, obstructed, out);
  std::vector<std::vector<AcDbObjectId>> want;
  ReferenceSearch(few, heights, site.all, 1.0, site.steps, obstructed, want);
  return want == Ids(out);
}

void BM_AnalyseAll(benchmark::State& state) {
  const bool obstructed = state.range(0) != 0;
  if (!MatchesReference(obstructed)) {
    state.SkipWithError("the search differs from the reference");
    return;
  }
  Site& site = TheSite();
  INT_PTR related = 0;
  for (auto _ : state) {
    CRelatedLists out;
    SearchObstructions(site.chosen, site.heights, site.all, 1.0, site.steps, obstructed, out);
    related = 0;
    for (INT_PTR i = 0; i < out.GetSize(); ++i) related += out[i].GetSize();
    benchmark::DoNotOptimize(out.GetData());
  }
  state.counters["related"] = (double)related;
  state.counters["steps"] = (double)site.steps.GetSize();
}
BENCHMARK(BM_AnalyseAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
