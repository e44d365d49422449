// One pass of the envelope search on the test site: two 60 x 40 m plots at
// 2 m (1,200 cells), 40 window points (centre rule), 08:00-16:00 at 5
// minutes on the winter solstice at 40 N; every window chooses its periods
// and cuts the plots, the pass keeps the lowest height of every cell. Before
// timing, the cuts of one pass are checked against the plain reference.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "EnvelopeTestSupport.h"

namespace {

struct Site {
  CPlotSet plots;
  CEnvelopeWindowArray windows;
};

Site& TheSite() {
  static Site site;
  if (site.plots.m_cells.GetSize() > 0) return site;
  envelope_test::TwoPlots(site.plots);
  envelope_test::NorthWindows(40, false, site.windows);
  return site;
}

bool MatchesReference() {
  Site& site = TheSite();
  CEnvelopeWindowArray windows;
  envelope_test::NorthWindows(40, false, windows);
  for (INT_PTR i = 0; i < windows.GetSize(); ++i) {
    CMinutePairArray periods;
    if (!windows[i].ChoosePeriods(120, periods)) return false;
    CSelectedStepList steps;
    site.plots.SelectSteps(periods, steps);
    std::vector<double> fast, plain;
    if (site.plots.CutForWindow(windows[i].m_point, periods, fast) !=
            ReferenceCutForWindow(site.plots.m_cells, steps, windows[i].m_point, 1.0, plain) ||
        fast != plain)
      return false;
  }
  return true;
}

void BM_EnvelopePass(benchmark::State& state) {
  if (!MatchesReference()) {
    state.SkipWithError("the cut differs from the reference");
    return;
  }
  Site& site = TheSite();
  std::vector<double> current, cut;
  CMinutePairArray periods;
  for (auto _ : state) {
    current.assign((size_t)site.plots.m_cells.GetSize(), 0.0);
    for (INT_PTR k = 0; k < site.plots.m_cells.GetSize(); ++k) current[(size_t)k] = site.plots.m_cells[k].m_dMaxHeight;
    for (INT_PTR i = 0; i < site.windows.GetSize(); ++i) {
      site.windows[i].ChoosePeriods(120, periods);
      if (site.plots.CutForWindow(site.windows[i].m_point, periods, cut) != 1) continue;
      for (size_t k = 0; k < current.size(); ++k) current[k] = std::min(current[k], cut[k]);
    }
    benchmark::DoNotOptimize(current.data());
  }
  state.counters["passes/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnvelopePass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
