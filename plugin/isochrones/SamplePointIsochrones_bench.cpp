// The sample-point isochrones (CMDMAPLINE over the whole sample site,
// DIVMAPLINE over the rectangle of samples/isochrones.scr) in process with the
// main panel, and samples/isochrones.scr end to end in cadhost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "IsochroneEntries.h"
#include "PanelTestSupport.h"
#include "SamplePointIsochrones.h"
#include "accmd.h"
#include "headless.h"
#include "razod60.h"

namespace {
// The plain loops in the commands' runs: set by the benchmark that registers them.
bool g_plain = false;
void CmdMapLine() { RunSamplePointIsochronesIn(false, g_plain); }
void DivMapLine() { RunSamplePointIsochronesIn(true, g_plain); }

// The panel as the sample scripts set it.
const std::vector<std::string> kPanel = {
    "@dlg Ctamberdlg set 1021 \"39 54 00\"", "@dlg Ctamberdlg set 1023 \"116 23 00\"",
    "@dlg Ctamberdlg set 203 2027-01-01",    "@dlg Ctamberdlg choose 222 大寒",
    "@dlg Ctamberdlg if 254 开始太阳时: click 254", "@dlg Ctamberdlg set 201 08:00:00",
    "@dlg Ctamberdlg set 202 16:00:00",      "@dlg Ctamberdlg set 1020 10"};

void RunOnSite(benchmark::State& state, const std::vector<std::string>& command) {
  const std::string dir = "/tmp/kdtamber_isopt_bench_" + std::to_string(getpid()) + "/";
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  std::ofstream(dir + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
  PointRegistryAt(dir, dir + "registry.txt");
  kdhost::HostFixture host(std::string(KD_SOURCE_DIR_VALUE) + "/samples/site.dxf");
  headless::BeginCapture();
  CreateMainDialog();
  host.Run(kPanel);
  headless::EndCapture();
  acedRegCmds->addCommand("KD_ISOPT_BENCH", "KDCMDMAPLINE", "KDCMDMAPLINE", ACRX_CMD_MODAL, CmdMapLine);
  acedRegCmds->addCommand("KD_ISOPT_BENCH", "KDDIVMAPLINE", "KDDIVMAPLINE", ACRX_CMD_MODAL, DivMapLine);
  for (auto _ : state) {
    headless::BeginCapture();
    host.Run(command);
    headless::EndCapture();
  }
  AcDbObjectIdArray lines;
  GetObjIdArrOnLayer("KD_RZ_SML", lines);
  state.counters["lines"] = lines.length();
  acedRegCmds->removeGroup("KD_ISOPT_BENCH");
  DestroyMainDialog();
  std::system(("rm -rf " + dir).c_str());
}
}  // namespace

// Argument 1: the plain loops and the one by one union.
static void BM_CmdMapLineSite(benchmark::State& state) {
  g_plain = state.range(0) != 0;
  RunOnSite(state, {"KDCMDMAPLINE", "60", "ALL", "", "0"});
}
BENCHMARK(BM_CmdMapLineSite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_DivMapLineSite(benchmark::State& state) {
  g_plain = state.range(0) != 0;
  RunOnSite(state, {"KDDIVMAPLINE", "60", "ALL", "", "0", "0,20", "40,38"});
}
BENCHMARK(BM_DivMapLineSite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// samples/isochrones.scr on samples/site.dxf, as a planner runs it.
static void BM_IsochronesScript(benchmark::State& state) {
  const std::string build = KD_BUILD_DIR_VALUE, source = KD_SOURCE_DIR_VALUE;
  const std::string command = build + "/host/cadhost --registry " + build + "/registry.txt --plugin " +
                              build + "/plugin/kdtamber.so --open " + source +
                              "/samples/site.dxf --script " + source +
                              "/samples/isochrones.scr > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cadhost failed");
}
BENCHMARK(BM_IsochronesScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
