// Test and benchmark support of the envelope search (header only): a site of
// two 60 x 40 m plots meshed at 2 m with 40 window points north of them,
// under the winter sun at 40 N, 08:00-16:00 at 5 minutes.
#pragma once

#include <cstdlib>
#include <string>

#include "EnvelopeRecords.h"
#include "PlotFile.h"
#include "Meshing.h"
#include "ObstructionTestSupport.h"

namespace envelope_test {

// KD_ENVELOPE_BUDGET set to bytes while it lives.
class BudgetScope {
 public:
  explicit BudgetScope(size_t bytes) { setenv("KD_ENVELOPE_BUDGET", std::to_string(bytes).c_str(), 1); }
  ~BudgetScope() { unsetenv("KD_ENVELOPE_BUDGET"); }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;
};

inline AcGePoint3dArray Rect(double x0, double y0, double x1, double y1) {
  AcGePoint3dArray r;
  r.append(AcGePoint3d(x0, y0, 0));
  r.append(AcGePoint3d(x1, y0, 0));
  r.append(AcGePoint3d(x1, y1, 0));
  r.append(AcGePoint3d(x0, y1, 0));
  return r;
}

// Cells of the two plots (height 60 and 45 m), the winter steps.
inline void TwoPlots(CPlotSet& plots) {
  plots.Clear();
  plots.m_dUnitScale = 1.0;
  plots.m_dSpacing = 2.0;
  obstruction_test::WinterSteps(480, 960, 5, plots.m_steps);
  const double heights[2] = {60, 45};
  for (int p = 0; p < 2; ++p) {
    const AcGePoint3dArray outline = Rect(p * 70.0, 0, p * 70.0 + 60, 40);
    plots.m_outlines.Add(outline);
    plots.m_maxHeights.Add(heights[p]);
    CKdOutlineArray pieces;
    MeshPolygonGrid(outline, 2.0, pieces);
    for (int k = 0; k < pieces.length(); ++k) plots.m_cells.Add(CPlotCell(pieces[k], heights[p]));
  }
}

// count windows along y = 70 at 3 m, lit all day; the step 5.
inline void NorthWindows(int count, bool cumulative, CEnvelopeWindowArray& out) {
  out.RemoveAll();
  for (int i = 0; i < count; ++i) {
    CMinutePairArray lit;
    CMinutePair p(480, 960);
    lit.Add(p);
    CEnvelopeWindow w(AcGePoint3d(i * 130.0 / std::max(1, count - 1), 70, 3), lit, cumulative, 5);
    w.m_randomA = 1000u + (unsigned)i;
    w.m_randomB = 7000u + 3u * (unsigned)i;
    w.BuildMinuteLists();
    out.Add(w);
  }
}

// The window's part of a project: one plot, the winter steps at 10 minutes,
// windows north of the plots.
struct ProjectHead {
  ProjectHead(const AcGePoint3dArray& plot, double metresHigh, int windowCount) {
    outlines.Add(plot);
    metres.Add(metresHigh);
    obstruction_test::WinterSteps(480, 960, 10, steps);
    NorthWindows(windowCount, false, windows);
    head.outlines = &outlines;
    head.heightsMetres = &metres;
    head.steps = &steps;
    head.envelopeWindows = &windows;
  }
  CPlotOutlineArray outlines;
  CPlotHeightArray metres;
  CSolarStepArray steps;
  CEnvelopeWindowArray windows;
  CEnvelopeProjectHead head;
};

}  // namespace envelope_test
