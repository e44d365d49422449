// A generated site for the position inference's tests and benchmark (header
// only): rows of existing blocks with gable roof faces on some, proposed
// blocks in the street south of a row, sample points along the south
// facades, and the steps of 08:00-16:00 on the winter solstice at 40 N.
#pragma once

#include <algorithm>
#include <cmath>

#include "AnalysisParams.h"
#include "ShiftCandidates.h"
#include "ShiftPoints.h"
#include "TestDrawing.h"

namespace shift_test {

using engine_test::WinterSun;

inline CBuildingRecord Block(double x0, double y0, double w, double d, double height) {
  CBuildingRecord b;
  b.m_outline.append(AcGePoint3d(x0, y0, 0));
  b.m_outline.append(AcGePoint3d(x0 + w, y0, 0));
  b.m_outline.append(AcGePoint3d(x0 + w, y0 + d, 0));
  b.m_outline.append(AcGePoint3d(x0, y0 + d, 0));
  b.m_dBase = 0;
  b.m_dHeight = height;
  const AcGePoint2d c(x0 + w / 2, y0 + d / 2);
  b.m_circle = AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
  return b;
}

// One sloped face from eaves (y0, height eaves) to ridge (y1, height ridge).
inline CRoofRecord Face(double x0, double x1, double y0, double y1, double eaves, double ridge) {
  CRoofRecord r;
  r.m_bLine = 0;
  r.m_points.append(AcGePoint3d(x0, y0, eaves));
  r.m_points.append(AcGePoint3d(x1, y0, eaves));
  r.m_points.append(AcGePoint3d(x1, y1, ridge));
  r.m_points.append(AcGePoint3d(x0, y1, ridge));
  r.m_points.append(AcGePoint3d(x0, y0, eaves));
  const AcGePoint2d c((x0 + x1) / 2, (y0 + y1) / 2);
  r.m_circle = AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
  return r;
}

inline void AddFacadePoints(CShiftPointArray& out, double x0, double x1, double y, double spacing,
                            double height) {
  for (double x = x0; x <= x1 + 1e-9; x += spacing) {
    CShiftPoint p;
    p.m_pt = AcGePoint3d(x, y - 0.1, 0);
    p.m_dHeight = height;
    out.Add(p);
  }
}

struct SiteSize {
  int columns = 10, rows = 6;  // existing blocks
  int roofedBlocks = 3;        // the first blocks of row 0 carry two faces each
  int facadeBlocks = 5;        // blocks of row 1 sampled along their south facades
  double spacing = 1.0;        // facade sample spacing
  int stepMinutes = 1;
  double proposedHeight = 36;  // the first proposed block; the second is 6 m lower
};

// Blocks 30 x 12 m every 50 m along x and every 60 m along y; the proposed
// blocks (20 x 10 m, 36 and 30 m high unless set) stand in the street south of row 1.
inline void BuildSite(CShiftInputs& in, const SiteSize& size = SiteSize()) {
  for (int j = 0; j < size.rows; ++j)
    for (int i = 0; i < size.columns; ++i) {
      const bool roofed = j == 0 && i < size.roofedBlocks;
      const double height = roofed ? 9 : 12 + (i * 7 + j * 11) % 40;
      in.existing.Add(Block(i * 50.0, j * 60.0, 30, 12, height));
      if (roofed) {
        in.roofs.Add(Face(i * 50.0, i * 50.0 + 30, 0, 6, 9, 12));
        in.roofs.Add(Face(i * 50.0, i * 50.0 + 30, 12, 6, 9, 12));
      }
    }
  in.proposed.Add(Block(40, 28, 20, 10, size.proposedHeight));
  in.proposed.Add(Block(140, 28, 20, 10, size.proposedHeight - 6));
  for (int i = 0; i < size.facadeBlocks; ++i)
    AddFacadePoints(in.existingPoints, i * 50.0, i * 50.0 + 30, 60.0, size.spacing, 1.35 + 3 * (i % 2));
  AddFacadePoints(in.proposedPoints, 40, 59, 28.0, size.spacing, 1.35);
  AddFacadePoints(in.proposedPoints, 140, 159, 28.0, size.spacing, 1.35);

  CPanelTimes panel;
  panel.nStartMinBj = 480, panel.nEndMinBj = 960;
  panel.nStartMinSolar = 480, panel.nEndMinSolar = 960;
  panel.dSunriseHour = 7.3, panel.dSunsetHour = 16.7;
  panel.strInterval.Format("%d", size.stepMinutes);
  FillAnalysisParams(in.params, panel, 1.0);
  in.params.m_dNorthAngle = M_PI / 2;
  WinterSun sun;
  CStepInputs steps;
  steps.nHour = 8;
  BuildSolarStepTable(in.params, steps, sun, in.steps);
  in.standard = 120;
}

}  // namespace shift_test
