// The whole position inference on a generated site: 60 existing blocks with
// 6 roof faces, 2 proposed blocks, about 150 existing and 40 proposed sample
// points, 08:00-16:00 at 1-minute steps on the winter solstice at 40 N,
// shifts along x, both ways: up to 60 m at 1 m, and up to 200 m at 0.2 m.
//
// Two walks: one candidate at a time with every core on its points (as the
// search ran before), and the answers found ahead, a candidate per core
// (as the window runs it now). Both give the same ranges.
#include <benchmark/benchmark.h>

#include "ShiftCandidates.h"
#include "ShiftSiteSupport.h"

static void BM_PositionInference(benchmark::State& state) {
  const int maxShift = (int)state.range(0);
  const double precision = state.range(1) / 10.0;
  const bool ahead = state.range(2) != 0;
  long candidates = 0;
  for (auto _ : state) {
    CShiftInputs in;
    shift_test::BuildSite(in);
    CShiftTester tester(in);
    tester.BeforePass(nullptr, nullptr);
    tester.BeforeValues();
    CShiftAnswers answers(tester);
    auto acceptable = [&](double a, double d) {
      ++candidates;
      return ahead ? answers.Acceptable(a, d) : tester.Acceptable(a, d);
    };
    auto prefetch = [&](double a, const std::vector<double>& ds) { answers.Prefetch(a, ds); };
    CShiftRun run = RunShiftDirections(in, 0.0, maxShift, precision, true, acceptable, nullptr, nullptr, nullptr,
                                       ahead ? std::function<void(double, const std::vector<double>&)>(prefetch)
                                             : nullptr);
    // The input-only form: the read-write one can hand a double through an
    // integer register and back, garbling it.
    const CShiftRun& kept = run;
    benchmark::DoNotOptimize(kept);
    state.counters["existing_points"] = (double)in.existingPoints.GetSize();
    state.counters["proposed_points"] = (double)in.proposedPoints.GetSize();
    state.counters["forward_end"] = run.forward.end;
    state.counters["backward_end"] = run.backward.end;
    state.counters["found_ahead"] = answers.m_nPrefetched;
  }
  state.counters["candidates"] = (double)candidates / state.iterations();
}
// (maximum shift m, precision in 0.1 m, answers found ahead)
BENCHMARK(BM_PositionInference)
    ->Args({60, 10, 0})
    ->Args({60, 10, 1})
    ->Args({200, 2, 0})
    ->Args({200, 2, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_MAIN();
