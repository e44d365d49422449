// The whole height search on a generated site: 60 existing blocks and 6 roof
// faces, 3 proposed buildings, two facade lines sampled at 1 m (150 places),
// 08:00-16:00 at 1 minute on the winter solstice at 40 N, maximum 100 m,
// precision 0.1 m. Before timing, the decided heights are checked against
// the same search driven by the plain test.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "HeightTestSite.h"

namespace {

void RunSearch(CHeightPlaces& site, std::vector<int>& order, std::vector<double>& heights) {
  CHeightSearch search(site, (int)site.m_proposedBuildings.size(), {}, site.m_dMaxHeight, 0.1,
                       HeightProgressRange(site.m_dMaxHeight, 0.1, 3));
  search.Run();
  order = search.m_decided;
  heights = search.m_heights;
}

void CheckAgainstPlain() {
  CHeightPlaces fast, plain;
  height_test::MakeSite(fast);
  height_test::MakeSite(plain);
  plain.m_bPlain = true;
  std::vector<int> a, b;
  std::vector<double> ha, hb;
  RunSearch(fast, a, ha);
  RunSearch(plain, b, hb);
  if (a != b || ha != hb) {
    fprintf(stderr, "decided heights differ from the plain reference\n");
    std::exit(1);
  }
  for (size_t i = 0; i < ha.size(); ++i) fprintf(stderr, "building %d: %.1f m\n", a[i], ha[i]);
}

}  // namespace

static void BM_HeightSearch(benchmark::State& state) {
  static bool checked = (CheckAgainstPlain(), true);
  benchmark::DoNotOptimize(checked);
  for (auto _ : state) {
    CHeightPlaces site;
    height_test::MakeSite(site);
    std::vector<int> order;
    std::vector<double> heights;
    RunSearch(site, order, heights);
    benchmark::DoNotOptimize(heights.data());
  }
}
BENCHMARK(BM_HeightSearch)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
