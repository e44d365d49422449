// A generated height inference site in memory (header only), for the tests
// and the benchmark: the winter solstice at 40 N, 08:00-16:00 at 1 minute;
// existing blocks with sloped roof faces, two protected facade lines sampled
// at 1 m in front of two of them, and proposed buildings south of the lines.
#pragma once

#include <algorithm>
#include <cmath>

#include "HeightPlaces.h"

namespace height_test {

class SolsticeSun : public ISolarGeometry {
 public:
  double SolarToBeijing(double t) override { return t; }
  void GetAltitudeAzimuth(int h, int m, int s, double& alt, double& az) override {
    const double phi = 40 * M_PI / 180, delta = -23.44 * M_PI / 180;
    const double hour = (h + m / 60.0 + s / 3600.0 - 12) * 15 * M_PI / 180;
    const double sinAlt =
        std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hour);
    alt = std::asin(sinAlt);
    const double c = (sinAlt * std::sin(phi) - std::sin(delta)) / (std::cos(alt) * std::cos(phi));
    az = std::acos(std::max(-1.0, std::min(1.0, c)));
  }
};

inline CBuildingRecord Box(double x0, double y0, double x1, double y1, double height) {
  CBuildingRecord b;
  for (const AcGePoint3d& p : {AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y0, 0), AcGePoint3d(x1, y1, 0),
                               AcGePoint3d(x0, y1, 0), AcGePoint3d(x0, y0, 0)})
    b.m_outline.append(p);
  b.m_dBase = 0;
  b.m_dHeight = height;
  const AcGePoint2d c((x0 + x1) / 2, (y0 + y1) / 2);
  b.m_circle = AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
  return b;
}

// A face over the box sloping from z0 at its south edge to z1 at its north edge.
inline CRoofRecord Face(double x0, double y0, double x1, double y1, double z0, double z1) {
  CRoofRecord r;
  r.m_bLine = 0;
  for (const AcGePoint3d& p : {AcGePoint3d(x0, y0, z0), AcGePoint3d(x1, y0, z0),
                               AcGePoint3d(x1, y1, z1), AcGePoint3d(x0, y1, z1)})
    r.m_points.append(p);
  const AcGePoint2d c((x0 + x1) / 2, (y0 + y1) / 2);
  r.m_circle = AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
  return r;
}

// rows x 10 existing blocks (rows >= 1) (the two protected ones first), 6 roof faces,
// the first `proposed` of three proposed buildings, and `perLine` sample
// points on each facade line (1 m apart).
inline void MakeSite(CHeightPlaces& site, int rows = 6, int proposed = 3, int perLine = 75,
                     const char* interval = "1") {
  CPanelTimes panel;
  panel.nStartMinBj = 480, panel.nEndMinBj = 960;
  panel.nStartMinSolar = 480, panel.nEndMinSolar = 960;
  panel.dSunriseHour = 7.3, panel.dSunsetHour = 16.7;
  panel.strInterval = interval;
  FillAnalysisParams(site.m_params, panel, 1.0);
  site.m_params.m_dNorthAngle = M_PI / 2;
  SolsticeSun sun;
  CStepInputs in;
  in.nHour = 8;
  BuildSolarStepTable(site.m_params, in, sun, site.m_steps);
  site.m_bCumulative = true;
  site.m_nControlMinutes = 120;
  site.m_dMaxHeight = 100;
  site.m_bWindowMode = false;

  // The protected blocks, then the others: a row of low blocks to the south
  // west and south east, the rest north of the lines.
  site.m_existingBuildings.Add(Box(0, 0, 80, 12, 30));
  site.m_existingBuildings.Add(Box(100, 0, 180, 12, 30));
  for (int i = 2; i < rows * 10; ++i) {
    const int row = i / 10, col = i % 10;
    const double x = -120 + col * 45 + (row % 2) * 12, y = row == 0 ? -110 : 40 + row * 45;
    site.m_existingBuildings.Add(Box(x, y, x + 24, y + 14, 12 + (i * 17) % 40));
  }
  for (int k = 0; k < 6; ++k) {
    const CBuildingRecord& b = site.m_existingBuildings[2 + k * (rows * 10 - 2) / 6];
    const double x0 = b.m_outline[0].x, y0 = b.m_outline[0].y;
    const double top = b.m_dBase + b.m_dHeight;
    site.m_existingRoofs.Add(Face(x0, y0, x0 + 24, y0 + 14, top, top + 5));
  }
  const double proposals[3][4] = {{5, -48, 70, -36}, {110, -48, 175, -36}, {78, -70, 102, -56}};
  site.m_proposedBuildings.assign(proposed, CBuildingRecordArray());
  site.m_proposedRoofs.assign(proposed, CRoofRecordArray());
  for (int p = 0; p < proposed; ++p)
    site.m_proposedBuildings[p].Add(
        Box(proposals[p][0], proposals[p][1], proposals[p][2], proposals[p][3], 10));
  for (double x0 : {2.5, 102.5})
    for (int k = 0; k < perLine; ++k) {
      CSamplePoint p;
      p.m_pt.set(x0 + k * 75.0 / perLine, -0.5, 0);
      site.m_existingLinePoints.Add(p);
      site.m_existingLinePointHeights.Add(1.35);
    }
}

// The greatest height on the 0.1 m grid at which one proposed building (the
// only one) lets the places pass, scanning upwards from 0; 0 when none.
inline double ScanUpwards(CHeightPlaces& site) {
  double best = 0;
  for (int k = 0; k <= (int)std::lround(site.m_dMaxHeight * 10); ++k) {
    if (!site.TestHeights({k / 10.0})) break;
    best = k / 10.0;
  }
  return best;
}

}  // namespace height_test
