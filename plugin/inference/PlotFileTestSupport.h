// Test support of the envelope files (header only, built into the tests
// alone): random projects and blocks over the range the envelope window and
// the search write, for the codecs' round-trip property test.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "Codec.h"
#include "PlotFile.h"
#include "UnitsAndPaths.h"

// A random project over the range the envelope window and the search write.
inline CEnvelopeProjectData RandomEnvelopeProject(std::mt19937_64& random) {
  const double unit = GetUnitScale();
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const double top = kPlotMaxHeightMetres * unit;
  CEnvelopeProjectData p;
  // The plots' rectangle: drawing coordinates, at most the largest site.
  const double x0 = real(-1e7, 1e7) * unit, y0 = real(-1e7, 1e7) * unit;
  const double w = real(0, kPlotMaxSiteMetres) * unit, h = real(0, kPlotMaxSiteMetres) * unit;
  p.baseMin.set(x0, y0, 0);
  p.baseMax.set(x0 + w, y0 + h, 0);
  p.baseHeight = real(0, top);
  p.cumulative = whole(0, 1) == 1;
  p.plots = whole(0, kPlotMaxCount);
  p.buildings = whole(0, kPlotMaxCount);
  p.windows = whole(0, kPlotMaxCount);
  p.spacing = real(kEnvelopeMinSpacingMetres, kPlotMaxSpacingMetres);
  p.minutes = whole(0, kPlotMaxMinutes);
  auto outline = [&](int points) {
    AcGePoint3dArray pts;
    for (int k = 0; k < points; ++k) pts.append(AcGePoint3d(x0 + real(0, 1) * w, y0 + real(0, 1) * h, 0));
    return pts;
  };
  for (int i = whole(1, 4); i > 0; --i) {
    p.outlines.Add(outline(whole(3, 8)));
    p.heightsMetres.Add(real(0, kPlotMaxHeightMetres));
  }
  for (int i = whole(1, 60); i > 0; --i) {
    CSolarStep st;
    st.m_dShadowAzimuth = real(-kPlotMaxAzimuth, kPlotMaxAzimuth);
    st.m_dCotAltitude = real(-kPlotMaxCotangent, kPlotMaxCotangent);
    st.m_dMinute = real(0, kMinutesPerDay);
    st.m_dAltitude = real(-M_PI / 2, M_PI / 2);
    p.steps.Add(st);
  }
  for (int i = whole(1, 5); i > 0; --i) {
    CMinutePairArray lit;
    int at = 0;
    for (int k = whole(0, 12); k > 0 && at <= kMinutesPerDay; --k) {
      const int start = whole(at, kMinutesPerDay), end = whole(start, kMinutesPerDay);
      CMinutePair pair(start, end);
      lit.Add(pair);
      at = end;
    }
    CEnvelopeWindow window(AcGePoint3d(real(-1e7, 1e7) * unit, real(-1e7, 1e7) * unit, real(0, top)), lit,
                           whole(0, 1) == 1, whole(1, kMinutesPerDay));
    window.BuildMinuteLists();
    p.envelopeWindows.Add(window);
  }
  const int cells = whole(1, 30);
  CPlotOutlineArray grid;
  std::vector<double> max;
  for (int k = 0; k < cells; ++k) {
    grid.Add(outline(whole(3, 5)));
    max.push_back(real(0, top));
  }
  p.generations.SetGrid(grid, max);
  for (int g = whole(1, 5); g > 0; --g) {
    std::vector<double> heights, own;
    const bool mine = whole(0, 3) == 0;
    for (int k = 0; k < cells; ++k) {
      own.push_back(mine ? real(0, top) : max[(size_t)k]);
      // Below the maximum: by the clearance under a ray at most below the
      // ground, or under a window as deep as a file holds one.
      heights.push_back(whole(0, 7) == 0 ? real(-(kPlotMaxCoordinate + top), own.back()) : real(-0.001 * unit, own.back()));
    }
    p.generations.AddHeights(std::move(heights), std::move(own), 0);
  }
  p.generations.ComputeVolumes(unit);
  return p;
}

namespace plot_file_test {

// Random blocks over what the search and the window write (drawing units at
// the current unit scale).
class CRandomBlocks {
 public:
  explicit CRandomBlocks(std::mt19937_64& random) : m_random(random), m_unit(GetUnitScale()) {}
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
  int Whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
  // A coordinate of any size a file holds, from near the origin to the largest.
  double Coordinate(double room) {
    const double far = std::min(kPlotMaxCoordinate - room, std::pow(10.0, Real(-3, 12)));
    return Real(-far, far);
  }
  // The corner and size of a site the window takes.
  void Site(double& x0, double& y0, double& w, double& h) {
    const double site = kPlotMaxSiteMetres * m_unit;
    w = Whole(0, 9) == 0 ? site : Real(0, site);
    h = Whole(0, 9) == 0 ? site : Real(0, site);
    x0 = Coordinate(site);
    y0 = Coordinate(site);
  }
  AcGePoint3dArray Outline(double x0, double y0, double w, double h, int points) {
    AcGePoint3dArray pts;
    for (int k = 0; k < points; ++k) pts.append(AcGePoint3d(x0 + Real(0, 1) * w, y0 + Real(0, 1) * h, 0));
    return pts;
  }
  // A height up to the highest plot; a current one below it, down to a
  // clearance under a window as deep as a file holds one.
  double MaxHeight() { return Whole(0, 9) == 0 ? Top() : Real(0, Top()); }
  double CurrentHeight(double max) {
    switch (Whole(0, 3)) {
      case 0: return max;
      case 1: return Real(-(kPlotMaxCoordinate + Top()), max);
      default: return Real(-0.001 * m_unit, max);
    }
  }
  double Top() const { return kPlotMaxHeightMetres * m_unit; }
  double Unit() const { return m_unit; }

 private:
  std::mt19937_64& m_random;
  double m_unit;
};

inline CPlotBaseBlock RandomBase(std::mt19937_64& random) {
  CRandomBlocks r(random);
  double x0, y0, w, h;
  r.Site(x0, y0, w, h);
  CPlotBaseBlock b;
  b.lo.set(x0, y0, 0);
  b.hi.set(x0 + w, y0 + h, 0);
  b.height = r.MaxHeight();
  b.cumulative = r.Whole(0, 1) == 1;
  return b;
}

inline CPlotInterfaceBlock RandomInterface(std::mt19937_64& random) {
  CRandomBlocks r(random);
  CPlotInterfaceBlock b;
  b.plots = r.Whole(0, kPlotMaxCount);
  b.buildings = r.Whole(0, kPlotMaxCount);
  b.windows = r.Whole(0, kPlotMaxCount);
  b.spacing = r.Whole(0, 9) == 0 ? kEnvelopeMinSpacingMetres : r.Real(kEnvelopeMinSpacingMetres, kPlotMaxSpacingMetres);
  b.minutes = r.Whole(0, kPlotMaxMinutes);
  b.cumulative = r.Whole(0, 1) == 1;
  return b;
}

inline CPlotCountBlock RandomCount(std::mt19937_64& random) {
  CPlotCountBlock b;
  b.count = CRandomBlocks(random).Whole(0, INT_MAX);
  return b;
}

inline CPlotRangesBlock RandomRanges(std::mt19937_64& random) {
  CRandomBlocks r(random);
  double x0, y0, w, h;
  r.Site(x0, y0, w, h);
  CPlotRangesBlock b;
  for (int i = r.Whole(1, 4); i > 0; --i) {
    b.outlines.Add(r.Outline(x0, y0, w, h, r.Whole(1, 40)));
    b.heightsMetres.Add(r.Real(0.001, kPlotMaxHeightMetres));
  }
  return b;
}

inline CPlotStepsBlock RandomSteps(std::mt19937_64& random) {
  CRandomBlocks r(random);
  CPlotStepsBlock b;
  for (int i = r.Whole(0, 9) == 0 ? kPlotMaxSteps : r.Whole(1, 60); i > 0; --i) {
    CSolarStep st;
    st.m_dShadowAzimuth = r.Real(-kPlotMaxAzimuth, kPlotMaxAzimuth);
    st.m_dCotAltitude = r.Real(-kPlotMaxCotangent, kPlotMaxCotangent);
    st.m_dMinute = r.Real(0, kMinutesPerDay);
    st.m_dAltitude = r.Real(-M_PI / 2, M_PI / 2);
    b.steps.Add(st);
  }
  return b;
}

inline CPlotWindowsBlock RandomWindows(std::mt19937_64& random) {
  CRandomBlocks r(random);
  CPlotWindowsBlock b;
  for (int i = r.Whole(1, 5); i > 0; --i) {
    CMinutePairArray lit;
    int at = 0;
    for (int k = r.Whole(0, 12); k > 0 && at <= kMinutesPerDay; --k) {
      const int start = r.Whole(at, kMinutesPerDay), end = r.Whole(start, kMinutesPerDay);
      CMinutePair pair(start, end);
      lit.Add(pair);
      at = end;
    }
    // A storey's elevation, within the levels the drawing's readers take.
    const double level = 1e7 * r.Unit();
    CEnvelopeWindow window(AcGePoint3d(r.Coordinate(0), r.Coordinate(0), r.Real(-level, level)), lit,
                           r.Whole(0, 1) == 1, r.Whole(1, kMinutesPerDay));
    b.windows.Add(window);
  }
  return b;
}

inline CPlotGenerationBlock RandomGeneration(std::mt19937_64& random) {
  CRandomBlocks r(random);
  double x0, y0, w, h;
  r.Site(x0, y0, w, h);
  CPlotGenerationBlock b;
  b.number = r.Whole(0, 3) == 0 ? r.Whole(1, INT_MAX) : r.Whole(1, 100);
  b.withOutlines = r.Whole(0, 1) == 1;
  for (int k = r.Whole(1, 60); k > 0; --k) {
    if (b.withOutlines) b.outlines.Add(r.Outline(x0, y0, w, h, r.Whole(1, 6)));
    b.max.push_back(r.MaxHeight());
    b.current.push_back(r.CurrentHeight(b.max.back()));
  }
  return b;
}

}  // namespace plot_file_test

// The project codec first, then the working file's block codecs.
inline void AddEnvelopeCodecs(std::vector<KdCodecEntry>& entries) {
  entries.push_back(KdMakeCodecEntry<CEnvelopeProjectData>(EnvelopeProjectCodec(), RandomEnvelopeProject));
  entries.push_back(KdMakeCodecEntry<CPlotBaseBlock>(PlotBaseCodec(), plot_file_test::RandomBase));
  entries.push_back(KdMakeCodecEntry<CPlotInterfaceBlock>(PlotInterfaceCodec(), plot_file_test::RandomInterface));
  entries.push_back(KdMakeCodecEntry<CPlotCountBlock>(PlotCountCodec(), plot_file_test::RandomCount));
  entries.push_back(KdMakeCodecEntry<CPlotRangesBlock>(PlotRangesCodec(), plot_file_test::RandomRanges));
  entries.push_back(KdMakeCodecEntry<CPlotStepsBlock>(PlotStepsCodec(), plot_file_test::RandomSteps));
  entries.push_back(KdMakeCodecEntry<CPlotWindowsBlock>(PlotWindowsCodec(), plot_file_test::RandomWindows));
  entries.push_back(KdMakeCodecEntry<CPlotGenerationBlock>(PlotGenerationCodec(), plot_file_test::RandomGeneration));
}
