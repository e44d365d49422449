// The grid isochrones (dsx) end to end on a 250 m square of a residential
// site (six-storey slabs and towers, metres), 0.5 m spacing, 08:00-16:00 at
// 5 minutes: 251,001 nodes. The host runs in process with the main panel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "IsochroneEntries.h"
#include "PanelEntries.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "headless.h"

namespace {
void DsxCommand() { c_dsx(); }

// Slabs 60 x 12 m, 18 m high, in rows 45 m apart, and a 45 m tower in every
// other row; the square 0..250 holds the nodes, buildings reach past it.
void AddSite() {
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 4; ++col) {
      double x0 = -20 + col * 75 + (row % 2) * 20, y0 = -10 + row * 45;
      if (row % 2 == 1 && col == 2)
        engine_test::AddBox(x0, y0, x0 + 20, y0 + 15, 0, 45);
      else
        engine_test::AddBox(x0, y0, x0 + 60, y0 + 12, 0, 18);
    }
}
}  // namespace

static void BM_Dsx(benchmark::State& state) {
  const std::string dir = "/tmp/kdtamber_dsx_bench_" + std::to_string(getpid()) + "/";
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  std::ofstream(dir + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
  {
    std::ofstream f(dir + "sysset.dat");
    f << "0\r\n0\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n0\r\n";
  }
  PointRegistryAt(dir, dir + "registry.txt");
  kdhost::HostFixture host;
  headless::BeginCapture();
  CreateMainDialog();
  headless::EndCapture();
  SetDayPeriod(g_pMainDlg, true, 0);
  acedRegCmds->addCommand("KD_GRID_BENCH", "KDDSX", "KDDSX", ACRX_CMD_MODAL, DsxCommand);
  RegisterIsochroneBodies();
  AddSite();
  const double spacing = state.range(0) / 10.0;
  char spacingText[16];
  std::snprintf(spacingText, sizeof spacingText, "%g", spacing);
  for (auto _ : state) {
    headless::BeginCapture();
    host.Run({"KDDSX", "ALL", "", "0,0", "250,250", "", spacingText, ""});
    headless::EndCapture();
  }
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_MFX", labels, "TEXT");
  state.counters["labels"] = labels.length();
  DestroyMainDialog();
  std::system(("rm -rf " + dir).c_str());
}
// Spacing in tenths of a metre.
BENCHMARK(BM_Dsx)->Arg(5)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Dsx)->Arg(20)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
