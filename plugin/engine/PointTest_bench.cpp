// The point test on a generated site: 400 buildings, 10,000 sample points and
// the 481 one-minute steps of 08:00-16:00 on the winter solstice at 40 N.
// Reports point-steps per second on one core and on every core, the peak
// resident memory and, when built with Embree 3, its two single-thread modes
// on the same site and the ratios.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#ifdef KD_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "LitIntervals.h"
#include "ParallelRun.h"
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
// Point-steps per second of the runs below, for the closing ratios. One
// thread's runs are timed by that thread's CPU clock (steady under load), the
// run on every core by the wall clock.
double g_oneCore = 0, g_allCores = 0, g_embreeBest = 0;

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}


// The whole site: 10,000 points x 481 steps, on one thread or every core.
// The rate is the point test's; the lit intervals are timed apart.
void WholeSite(benchmark::State& state, int threads, double& rate) {
  Site& site = TheSite();
  long shaded = 0;
  double seconds = 0, intervalSeconds = 0;
  auto now = [threads] {
    return threads == 1 ? ThreadSeconds()
                        : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  {
    // One run before timing (as the ray tracer's scene is built before its
    // timing): the heap then holds the minute arrays' pages.
    CSamplePointArray pts = Points(0, 10000);
    TestFacadePointsPerStepThreads(site.buildings, site.roofs, site.steps, 0.0, 0.0, pts, threads);
  }
  for (auto _ : state) {
    CSamplePointArray pts = Points(0, 10000);
    double t0 = now();
    TestFacadePointsPerStepThreads(site.buildings, site.roofs, site.steps, 0.0, 0.0, pts, threads);
    double t1 = now();
    ComputeLitIntervalsForPoints(site.params, site.steps, pts);
    seconds += t1 - t0;
    intervalSeconds += now() - t1;
    shaded = 0;
    for (INT_PTR i = 0; i < pts.GetSize(); ++i) shaded += pts[i].m_shadedMinutes.GetSize();
  }
  double pointSteps = 10000.0 * site.steps.GetSize() * state.iterations();
  rate = pointSteps / seconds;
  state.counters["point_steps_per_s"] = rate;
  // With the lit intervals built afterwards (one thread), for scale.
  state.counters["with_intervals_point_steps_per_s"] = pointSteps / (seconds + intervalSeconds);
  state.counters["shaded_point_steps"] = (double)shaded;
  state.counters["threads"] = ParallelThreadCount(threads);
  state.counters["peak_rss_kb"] = (double)PeakKb();
}
}  // namespace

static void BM_PointTest(benchmark::State& state) { WholeSite(state, 1, g_oneCore); }
BENCHMARK(BM_PointTest)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_PointTestAllCores(benchmark::State& state) { WholeSite(state, 0, g_allCores); }
BENCHMARK(BM_PointTestAllCores)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain run on 200 points of the site, for scale.
static void BM_PointTestReference(benchmark::State& state) {
  Site& site = TheSite();
  for (auto _ : state) {
    CSamplePointArray pts = Points(0, 200);
    TestFacadePointsPerStepReference(site.buildings, site.roofs, site.steps, 0.0, 0.0, pts);
    benchmark::DoNotOptimize(pts[0].m_shadedMinutes.GetSize());
  }
  state.counters["point_steps_per_s"] = benchmark::Counter(
      200.0 * site.steps.GetSize() * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PointTestReference)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KD_HAVE_EMBREE
namespace {
// The site's buildings as triangles (walls and flat tops) in one scene.
struct EmbreeSite {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  EmbreeSite() {
    Site& site = TheSite();
    device = rtcNewDevice("threads=1");
    scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    std::vector<float> v;
    std::vector<unsigned> tri;
    for (INT_PTR i = 0; i < site.buildings.GetSize(); ++i) {
      const CBuildingRecord& b = site.buildings[i];
      unsigned first = (unsigned)(v.size() / 3);
      int n = b.m_outline.length() - 1;  // closed outline
      for (int k = 0; k < n; ++k)
        for (double z : {b.m_dBase, b.m_dBase + b.m_dHeight})
          v.insert(v.end(), {(float)b.m_outline[k].x, (float)b.m_outline[k].y, (float)z});
      for (int k = 0; k < n; ++k) {
        unsigned a0 = first + 2 * k, a1 = a0 + 1, b0 = first + 2 * ((k + 1) % n), b1 = b0 + 1;
        tri.insert(tri.end(), {a0, b0, b1, a0, b1, a1});
      }
      for (int k = 1; k + 1 < n; ++k)
        tri.insert(tri.end(), {first + 1, first + 2 * k + 1, first + 2 * (k + 1) + 1});
    }
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* vb = (float*)rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                3 * sizeof(float), v.size() / 3);
    std::copy(v.begin(), v.end(), vb);
    unsigned* ib = (unsigned*)rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                      3 * sizeof(unsigned), tri.size() / 3);
    std::copy(tri.begin(), tri.end(), ib);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);
  }
  ~EmbreeSite() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
};

EmbreeSite& TheEmbreeSite() {
  static EmbreeSite site;
  return site;
}

// A step's unit direction towards the sun, worked out once per run.
struct SunDir {
  float x, y, z;
};

std::vector<SunDir> SunDirs(const CSolarStepArray& steps) {
  std::vector<SunDir> dirs;
  for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
    double b = steps[k].m_dShadowAzimuth + M_PI;
    double cot = steps[k].m_dCotAltitude;
    double len = std::sqrt(1 + cot * cot);
    dirs.push_back({(float)(std::cos(b) * cot / len), (float)(std::sin(b) * cot / len), (float)(1 / len)});
  }
  return dirs;
}

void SetRay(RTCRay& ray, const AcGePoint3d& p, const SunDir& d) {
  ray.org_x = (float)p.x, ray.org_y = (float)p.y, ray.org_z = (float)p.z;
  ray.dir_x = d.x, ray.dir_y = d.y, ray.dir_z = d.z;
  ray.tnear = 1e-3f, ray.tfar = INFINITY;
  ray.time = 0, ray.mask = 0xFFFFFFFF, ray.id = 0, ray.flags = 0;
}

// mode 0: one occlusion ray at a time; 1: a point's rays streamed at once.
void EmbreeRun(benchmark::State& state, int mode) {
  Site& site = TheSite();
  EmbreeSite& es = TheEmbreeSite();
  CSamplePointArray pts = Points(0, 10000);
  const int ns = (int)site.steps.GetSize();
  std::vector<RTCRay> rays(ns);
  const std::vector<SunDir> dirs = SunDirs(site.steps);
  long shaded = 0;
  double seconds = 0;
  for (auto _ : state) {
    shaded = 0;
    double c0 = ThreadSeconds();
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    if (mode == 1) ctx.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    for (INT_PTR i = 0; i < pts.GetSize(); ++i) {
      if (mode == 0) {
        for (int k = 0; k < ns; ++k) {
          RTCRay ray;
          SetRay(ray, pts[i].m_pt, dirs[k]);
          rtcOccluded1(es.scene, &ctx, &ray);
          shaded += ray.tfar < 0;
        }
      } else {
        for (int k = 0; k < ns; ++k) SetRay(rays[k], pts[i].m_pt, dirs[k]);
        rtcOccluded1M(es.scene, &ctx, rays.data(), ns, sizeof(RTCRay));
        for (int k = 0; k < ns; ++k) shaded += rays[k].tfar < 0;
      }
    }
    seconds += ThreadSeconds() - c0;
  }
  double rate = 10000.0 * ns * state.iterations() / seconds;
  g_embreeBest = std::max(g_embreeBest, rate);
  state.counters["point_steps_per_s"] = rate;
  state.counters["shaded_point_steps"] = (double)shaded;
}
}  // namespace

static void BM_EmbreeOneRay(benchmark::State& state) { EmbreeRun(state, 0); }
BENCHMARK(BM_EmbreeOneRay)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_EmbreeStreamed(benchmark::State& state) { EmbreeRun(state, 1); }
BENCHMARK(BM_EmbreeStreamed)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// The point test against the fastest single-thread ray-tracing mode above.
static void BM_Ratio(benchmark::State& state) {
  const double& rate = g_oneCore;
  for (auto _ : state) benchmark::DoNotOptimize(rate);
  state.counters["one_core_point_steps_per_s"] = g_oneCore;
  state.counters["all_cores_point_steps_per_s"] = g_allCores;
  if (g_embreeBest > 0) {
    state.counters["embree_best_point_steps_per_s"] = g_embreeBest;
    state.counters["ratio_one_core"] = g_oneCore / g_embreeBest;
    state.counters["ratio_all_cores"] = g_allCores / g_embreeBest;
  }
}
BENCHMARK(BM_Ratio)->Iterations(1);

BENCHMARK_MAIN();
