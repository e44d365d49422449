// The envelope project's export and import against the size of the working
// file: 6,000 generations of 300 cells (about 60 MB of lines), written once
// before timing. The plain export reads the working file once per generation
// (as the export did before); its times grow with the square of the count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "EnvelopeTestSupport.h"
#include "PlotFile.h"

namespace {

const int kCells = 300;

std::string Folder() { return "/tmp/kd_plotfile_bench_"; }

// A working file of gens generations; the path.
CString WorkingFile(int gens) {
  const CString path = (Folder() + std::to_string(gens) + ".dat").c_str();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> height(0, 45);
  CPlotCellArray cells;
  for (int i = 0; i < kCells; ++i) cells.Add(CPlotCell(envelope_test::Rect(i % 20 * 2.0, i / 20 * 2.0, i % 20 * 2.0 + 2, i / 20 * 2.0 + 2), 45));
  CEnvelopeGenerationArray all;
  for (int g = 0; g < gens; ++g) {
    CEnvelopeGeneration gen;
    gen.m_cells.Copy(cells);
    for (INT_PTR i = 0; i < gen.m_cells.GetSize(); ++i) gen.m_cells[i].m_dHeight = height(rng);
    all.Add(gen);
  }
  int failed = 0;
  RewriteWorkingFile(path, AcGePoint3d(0, 0, 0), AcGePoint3d(40, 30, 0), 45, false, all, failed);
  return path;
}

// Export, then import: the project read whole and the working file rebuilt.
void BM_ExportAndImport(benchmark::State& state) {
  const int gens = (int)state.range(0);
  const CString working = WorkingFile(gens);
  const CString project = (Folder() + "project.dat").c_str();
  const CString rebuilt = (Folder() + "rebuilt.dat").c_str();
  envelope_test::ProjectHead h(envelope_test::Rect(0, 0, 40, 30), 45, 10);
  h.head.plots = 1, h.head.buildings = 2, h.head.windows = 10, h.head.spacing = 2, h.head.minutes = 120;
  for (auto _ : state) {
    CString message;
    if (!ExportEnvelopeProject(working, project, h.head, message)) state.SkipWithError("export");
    CEnvelopeProjectData data;
    if (!ReadEnvelopeProject(project, 1, data, message)) state.SkipWithError("import");
    int failed = 0;
    if (!RewriteWorkingFile(rebuilt, data.baseMin, data.baseMax, data.baseHeight, data.cumulative, data.generations,
                            failed))
      state.SkipWithError("rewrite");
  }
  std::remove(working);
  std::remove(project);
  std::remove(rebuilt);
}
BENCHMARK(BM_ExportAndImport)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The three parts apart: export, the working file read whole, import.
void BM_Parts(benchmark::State& state) {
  const CString working = WorkingFile(6000);
  const CString project = (Folder() + "project.dat").c_str();
  envelope_test::ProjectHead h(envelope_test::Rect(0, 0, 40, 30), 45, 10);
  h.head.plots = 1, h.head.buildings = 2, h.head.windows = 10, h.head.spacing = 2, h.head.minutes = 120;
  CString message;
  for (auto _ : state) {
    if (state.range(0) == 0) ExportEnvelopeProject(working, project, h.head, message);
    if (state.range(0) == 1) {
      CPlotFileContents c;
      CPlotFile(working).ReadAll(c);
    }
    if (state.range(0) == 2) {
      CEnvelopeProjectData data;
      ReadEnvelopeProject(project, 1, data, message);
    }
  }
  if (state.range(0) == 2) {
    std::remove(working);
    std::remove(project);
  }
}
BENCHMARK(BM_Parts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The export as it was: one reading of the working file per generation.
void BM_PlainExport(benchmark::State& state) {
  const int gens = (int)state.range(0);
  const CString working = WorkingFile(gens);
  const CString project = (Folder() + "plain.dat").c_str();
  for (auto _ : state) {
    CPlotFile in(working), out(project);
    AcGePoint3d lo, hi;
    double height;
    bool cumulative;
    int n = 0;
    in.ReadBase(lo, hi, height, cumulative);
    in.ReadMaxGeneration(n);
    out.WriteBase(lo, hi, height, cumulative, false);
    for (int g = 1; g <= n; ++g) {
      CPlotCellArray cells;
      in.ReadGeneration(g, cells);
      out.WriteGeneration(g, cells, g == 1, true);
    }
  }
  std::remove(working);
  std::remove(project);
}
BENCHMARK(BM_PlainExport)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
