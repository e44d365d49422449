// Union of many small regions in one pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "ClipperCall.h"
#include "GeRegion.h"

namespace {

// n slightly rotated quadrilaterals on a grid, overlapping their neighbours.
std::vector<geregion::Region> quads(int n) {
  std::vector<geregion::Region> out;
  int side = 1;
  while (side * side < n) ++side;
  for (int i = 0; i < n; ++i) {
    double x = (i % side) * 0.9, y = (i / side) * 0.9;
    std::vector<AcGePoint2d> p = {{x, y}, {x + 1, y + 0.05}, {x + 1.02, y + 1}, {x - 0.03, y + 0.97}};
    geregion::Loop l;
    for (int k = 0; k < 4; ++k) l.edges.push_back({p[k], p[(k + 1) % 4], 0.0});
    geregion::Region r;
    r.addFace({l, {}});
    out.push_back(r);
  }
  return out;
}

void BM_UniteQuads(benchmark::State& state) {
  std::vector<geregion::Region> regions = quads(static_cast<int>(state.range(0)));
  std::vector<const geregion::Region*> ptrs;
  for (const auto& r : regions) ptrs.push_back(&r);
  for (auto _ : state) {
    geregion::Region out;
    geregion::UniteAll(ptrs, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_UniteQuads)->Arg(5000)->Unit(benchmark::kMillisecond);
// A small Boolean (two quadrilaterals), its reserve included.
BENCHMARK(BM_UniteQuads)->Arg(2)->Unit(benchmark::kMicrosecond);

// The reserve alone of a call over a small Boolean's points: mapped and
// given back.
void BM_RoomOfASmallCall(benchmark::State& state) {
  for (auto _ : state) {
    geregion::ClipperCall call(8);
    benchmark::DoNotOptimize(&call);
  }
}
BENCHMARK(BM_RoomOfASmallCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
