// The whole position inference on a generated site: 60 existing blocks with
// 6 roof faces, 2 proposed blocks, about 150 existing and 40 proposed sample
// points, 08:00-16:00 at 1-minute steps on the winter solstice at 40 N,
// shifts up to 60 m at 1 m along x, both ways.
#include <benchmark/benchmark.h>

#include "ShiftCandidates.h"
#include "ShiftSiteSupport.h"

static void BM_PositionInference(benchmark::State& state) {
  long candidates = 0;
  for (auto _ : state) {
    CShiftInputs in;
    shift_test::BuildSite(in);
    CShiftTester tester(in);
    tester.BeforePass(nullptr, nullptr);
    tester.BeforeValues();
    CShiftRun run = RunShiftDirections(in, 0.0, 60, 1.0, true,
                                       [&](double a, double d) {
                                         ++candidates;
                                         return tester.Acceptable(a, d);
                                       },
                                       nullptr, nullptr);
    // The input-only form: the read-write one can hand a double through an
    // integer register and back, garbling it.
    const CShiftRun& kept = run;
    benchmark::DoNotOptimize(kept);
    state.counters["existing_points"] = (double)in.existingPoints.GetSize();
    state.counters["proposed_points"] = (double)in.proposedPoints.GetSize();
    state.counters["forward_end"] = run.forward.end;
    state.counters["backward_end"] = run.backward.end;
  }
  state.counters["candidates"] = (double)candidates / state.iterations();
}
BENCHMARK(BM_PositionInference)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
