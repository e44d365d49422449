// The envelope inference's files, each through the routines the system reads
// it with: a project (the import, and the section readers), the working
// file (the report rows, the preview's base and generation, the plot-ratio
// window's generation) and the plot-ratio window's volume.dat. Whatever is
// taken holds the limits the readers promise.
#include "FuzzTarget.h"

#include <cmath>

#include "PlotFile.h"
#include "PlotRatio.h"
#include "PlotRatioDlg.h"

namespace {

void RequireCells(const CPlotCellArray& cells) {
  KD_FUZZ_REQUIRE(cells.GetSize() <= kPlotMaxCells);
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
    KD_FUZZ_REQUIRE(std::isfinite(cells[i].m_dHeight) && std::isfinite(cells[i].m_dMaxHeight));
    KD_FUZZ_REQUIRE(cells[i].m_dMaxHeight >= 0 && cells[i].m_dMaxHeight <= kPlotMaxHeightMetres);
  }
}

}  // namespace

KD_FUZZ_TARGET(envelope_project) {
  const CString path = kdfuzz::WriteInstallFile("project.dat", data, size).c_str();
  CEnvelopeProjectData project;
  CString message;
  if (ReadEnvelopeProject(path, 1.0, project, message)) {
    KD_FUZZ_REQUIRE(project.generations.GetSize() > 0);
    KD_FUZZ_REQUIRE(project.steps.GetSize() <= kPlotMaxSteps);
    for (int g = 0; g < project.generations.GetSize(); ++g) {
      CPlotCellArray cells;
      KD_FUZZ_REQUIRE(project.generations.Cells(g, cells));
      RequireCells(cells);
    }
    for (INT_PTR w = 0; w < project.envelopeWindows.GetSize(); ++w) {
      size_t minutes = 0;
      for (const auto& list : project.envelopeWindows[w].m_minuteLists) minutes += list.size();
      // Ascending intervals of one day: a minute each at most, and one per interval.
      KD_FUZZ_REQUIRE(minutes <= (size_t)kMinutesPerDay + 1 + (size_t)project.envelopeWindows[w].m_litIntervals.GetSize());
      CMinutePairArray periods;
      project.envelopeWindows[w].ChoosePeriods(project.minutes, periods);
    }
  } else {
    KD_FUZZ_REQUIRE(!message.IsEmpty());
  }
  // The section readers the window's steps are named after.
  CPlotFile file(path);
  int plots, buildings, windows, minutes;
  double spacing;
  bool cumulative;
  file.ReadInterface(plots, buildings, windows, spacing, minutes, cumulative);
  CPlotOutlineArray outlines;
  CPlotHeightArray heights;
  file.ReadPlotRanges(outlines, heights);
  CSolarStepArray steps;
  file.ReadSteps(steps);
  CEnvelopeWindowArray envelopeWindows;
  if (file.ReadWindows(envelopeWindows))
    for (INT_PTR w = 0; w < envelopeWindows.GetSize(); ++w) envelopeWindows[w].BuildMinuteLists();
  return 0;
}

KD_FUZZ_TARGET(plotinfo) {
  const CString path = kdfuzz::WriteInstallFile("PlotInfo.dat", data, size).c_str();
  CPlotFile file(path);
  AcGePoint3d lo, hi;
  double height = 0;
  bool cumulative = false;
  if (file.ReadBase(lo, hi, height, cumulative)) {
    // The preview's ground grid: a bounded number of lines.
    KD_FUZZ_REQUIRE(std::max(hi.x - lo.x, hi.y - lo.y) <= kPlotMaxSiteMetres);
  }
  CStringArray rows;
  int failed = 0;
  ReadGenerationVolumes(file, 1.0, rows, failed);
  // The one-pass reading and the reading of one generation agree.
  CPlotFileContents all;
  if (file.ReadAll(all)) {
    KD_FUZZ_REQUIRE(all.maxGeneration <= (int)all.generations.size());
    for (int g = 1; g <= std::min(all.maxGeneration, 3); ++g) {
      CPlotCellArray fast, plain;
      const bool a = all.Cells(g, fast), b = file.ReadGeneration(g, plain);
      KD_FUZZ_REQUIRE(a == b && fast.GetSize() == plain.GetSize());
      RequireCells(fast);
    }
  }
  int highest = 0;
  file.ReadMaxGeneration(highest);
  return 0;
}

KD_FUZZ_TARGET(volume) {
  kdfuzz::WriteInstallFile("volume.dat", data, size);
  CPlotRatioDlg dlg;
  dlg.LoadSettings();
  KD_FUZZ_REQUIRE(IsStoreyHeight(dlg.m_dStoreyHeight));
  KD_FUZZ_REQUIRE(IsDensity(dlg.m_dDensityStart) && IsDensity(dlg.m_dDensityEnd));
  KD_FUZZ_REQUIRE(IsDensityStep(dlg.m_dDensityStep));
  // What the window builds from them stays small.
  CStoreyHeightArray storeys;
  FillStoreyHeights(dlg.m_dStoreyHeight, kPlotMaxHeightMetres, storeys);
  KD_FUZZ_REQUIRE(storeys.GetSize() <= 1000);
  KD_FUZZ_REQUIRE(DensityColumns(dlg.m_dDensityStart, dlg.m_dDensityEnd, dlg.m_dDensityStep).size() <= 1001);
  return 0;
}
