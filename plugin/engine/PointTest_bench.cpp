// The point test on a generated site: 400 buildings, 10,000 sample points and
// the 481 one-minute steps of 08:00-16:00 on the winter solstice at 40 N.
// Reports point-steps per second and the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "LitIntervals.h"
#include "TestDrawing.h"

namespace {
using engine_test::WinterSun;

struct Site {
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  CSolarStepArray steps;
  CAnalysisParams params;
};

Site& TheSite() {
  static Site site;
  if (site.buildings.GetSize() > 0) return site;
  // 20 x 20 blocks 60 m apart, 24-36 m long, 12 m deep, 10-80 m high.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      CBuildingRecord b;
      double x0 = i * 60.0, y0 = j * 60.0, w = 24 + (i * 7 + j * 3) % 13, d = 12;
      b.m_outline.append(AcGePoint3d(x0, y0, 0));
      b.m_outline.append(AcGePoint3d(x0 + w, y0, 0));
      b.m_outline.append(AcGePoint3d(x0 + w, y0 + d, 0));
      b.m_outline.append(AcGePoint3d(x0, y0 + d, 0));
      b.m_outline.append(AcGePoint3d(x0, y0, 0));
      b.m_dBase = 0;
      b.m_dHeight = 10 + (i * 13 + j * 29) % 71;
      AcGePoint2d c(x0 + w / 2, y0 + d / 2);
      b.m_circle = AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
      site.buildings.Add(b);
    }
  CPanelTimes panel;
  panel.nStartMinBj = 480, panel.nEndMinBj = 960;
  panel.nStartMinSolar = 480, panel.nEndMinSolar = 960;
  panel.dSunriseHour = 7.3, panel.dSunsetHour = 16.7;
  panel.strInterval = "1";
  FillAnalysisParams(site.params, panel, 1.0);
  site.params.m_dNorthAngle = M_PI / 2;
  WinterSun sun;
  CStepInputs in;
  in.nHour = 8;
  BuildSolarStepTable(site.params, in, sun, site.steps);
  return site;
}

// Sample points on a 100 x 100 grid over the site, between the buildings.
CSamplePointArray Points(int first, int count) {
  CSamplePointArray pts;
  pts.SetSize(count);
  for (int k = 0; k < count; ++k) {
    int n = first + k;
    pts[k].m_pt.set((n % 100) * 12.0 + 3.0, (n / 100) * 12.0 + 13.0, (n % 7) * 3.0);
  }
  return pts;
}

long PeakKb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
}  // namespace

// A slice of 500 points per iteration.
static void BM_PointTest(benchmark::State& state) {
  Site& site = TheSite();
  int first = 0;
  long pointSteps = 0;
  for (auto _ : state) {
    CSamplePointArray pts = Points(first, 500);
    TestFacadePointsPerStep(site.buildings, site.roofs, site.steps, 0.0, 0.0, pts);
    ComputeLitIntervalsForPoints(site.params, site.steps, pts);
    benchmark::DoNotOptimize(pts[0].m_nTotalLit);
    pointSteps += 500L * site.steps.GetSize();
    first = (first + 500) % 10000;
  }
  state.counters["point_steps_per_s"] =
      benchmark::Counter((double)pointSteps, benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = (double)PeakKb();
}
BENCHMARK(BM_PointTest)->Unit(benchmark::kMillisecond);

// The whole site once: 10,000 points x 481 steps.
static void BM_WholeSite(benchmark::State& state) {
  Site& site = TheSite();
  long shaded = 0;
  for (auto _ : state) {
    CSamplePointArray pts = Points(0, 10000);
    TestFacadePointsPerStep(site.buildings, site.roofs, site.steps, 0.0, 0.0, pts);
    ComputeLitIntervalsForPoints(site.params, site.steps, pts);
    shaded = 0;
    for (INT_PTR i = 0; i < pts.GetSize(); ++i) shaded += pts[i].m_shadedMinutes.GetSize();
  }
  state.counters["point_steps_per_s"] = benchmark::Counter(
      10000.0 * site.steps.GetSize() * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["shaded_point_steps"] = (double)shaded;
  state.counters["peak_rss_kb"] = (double)PeakKb();
}
BENCHMARK(BM_WholeSite)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
