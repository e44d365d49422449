// Test support of the shadow-method isochrones: the lines a run left on
// KD_RZ_SML, the minutes the engine's point test gives ground points under a
// run's own period and counting rule, the check of the lines against them,
// and samples/site.dxf opened with the panel of samples/isochrones.scr.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DurationRegions.h"
#include "IsochroneEntries.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "PanelTestSupport.h"
#include "SamplePoint.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbpl.h"
#include "headless.h"
#include "razod60.h"

namespace isochrones_test {

struct Isochrone {
  AcDbObjectId id;
  int value = -1;  // minutes under the selector
  int colour = 0;
  AcGePoint3dArray pts;
};

inline std::vector<Isochrone> Isochrones(int selector) {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SML", ids);
  std::vector<Isochrone> out;
  for (int i = 0; i < ids.length(); ++i) {
    Isochrone iso;
    iso.id = ids[i];
    GetXdata(ids[i], "TAMBER_MAPLINE", selector, 1070, iso.value);
    GetEntData(ids[i], 62, iso.colour);
    GetPlPtb(ids[i], iso.pts);
    out.push_back(iso);
  }
  return out;
}

inline std::map<int, std::vector<const Isochrone*>> ByValue(const std::vector<Isochrone>& isos) {
  std::map<int, std::vector<const Isochrone*>> out;
  for (const Isochrone& iso : isos) out[iso.value].push_back(&iso);
  return out;
}

inline void EraseIsochrones() {
  AcDbObjectIdArray old;
  GetObjIdArrOnLayer("KD_RZ_SML", old);
  EraseSs(old);
}

// Plan distance from p to the closed chain.
inline double DistanceToChain(const AcGePoint3d& p, const AcGePoint3dArray& ring) {
  double best = 1e300;
  const int n = ring.length();
  for (int i = 0; i < n; ++i) {
    AcGeLineSeg3d s(ring[i], ring[(i + 1) % n]);
    best = std::min(best, s.distanceTo(AcGePoint3d(p.x, p.y, ring[i].z)));
  }
  return best;
}

// The panel's parameters and steps after a run's own period rule.
struct RunSteps {
  CAnalysisParams params;
  CSolarStepArray steps;
};
inline RunSteps PanelRunSteps(const std::function<bool(CAnalysisParams&, int&)>& adjust) {
  RunSteps out;
  EXPECT_TRUE(GetAnalysisParams(out.params));
  int span = 0;
  EXPECT_TRUE(adjust(out.params, span));
  EXPECT_TRUE(BuildSolarStepTable(out.params, out.steps));
  return out;
}

// How a run counts the lit minutes of the steps that shade a point: the
// engine's lit intervals (NEWTIMELINE, PARTMAPLINE, LOCMAPLINE) or the point
// record's durations over the steps' own minutes (CMDMAPLINE, DIVMAPLINE).
enum class Tally { kLitIntervals, kPointRecord };

// A reference for a point inside a building standing above it: no ground.
const int kNotGround = -1000000;

// Per ground point: the minutes the run's tally gives to the steps at which
// the engine's point test finds it shaded or the sun is below the horizon;
// -1 when that is every step but the last (the 0-minute ground). longest:
// the longest lit run instead of the total.
inline std::vector<int> StepReference(const AcDbObjectIdArray& obstructions,
                                      const std::vector<AcGePoint3d>& pts, const RunSteps& run,
                                      bool longest, Tally tally) {
  const CSolarStepArray& steps = run.steps;
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  EXPECT_GT(ReadObstructionRecords(obstructions, buildings, roofs), 0);
  std::vector<int> out;
  const INT_PTR n = steps.GetSize();
  // The points go through the point test a block at a time, in one array.
  const size_t block = 4096;
  std::vector<int> dark;  // a point's shaded or dark step minutes, in step order
  CAnalysisPointRecord record;
  CSamplePointArray points;
  points.SetSize(INT_PTR(std::min(block, pts.size())));
  for (size_t i = 0; i < pts.size(); ++i) {
    CSamplePoint& point = points[INT_PTR(i % block)];
    if (i % block == 0) {
      const size_t count = std::min(block, pts.size() - i);
      points.SetSize(INT_PTR(count));
      for (size_t j = 0; j < count; ++j) {
        points[INT_PTR(j)].m_pt = pts[i + j];
        points[INT_PTR(j)].m_shadedMinutes.RemoveAll();
      }
      TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, points);
    }
    bool ground = true;
    for (INT_PTR b = 0; b < buildings.GetSize() && ground; ++b) {
      const CBuildingRecord& r = buildings[b];
      ground = !(r.m_outline.length() > 2 && r.m_dBase <= pts[i].z && pts[i].z < r.m_dBase + r.m_dHeight &&
                 kdPtInArea(pts[i], r.m_outline, true));
    }
    if (!ground) {
      out.push_back(kNotGround);
      continue;
    }
    dark.clear();
    INT_PTR k = 0;
    const CEngineIntArray& shaded = point.m_shadedMinutes;
    for (INT_PTR s = 0; s < n; ++s) {
      const int m = int(steps[s].m_dMinute);
      while (k < shaded.GetSize() && shaded[k] < m) ++k;
      if (steps[s].BelowHorizon() || (k < shaded.GetSize() && shaded[k] == m)) dark.push_back(m);
    }
    int early = 0;
    for (int m : dark)
      if (n > 0 && m < int(steps[n - 1].m_dMinute)) ++early;
    if (n > 0 && early == n - 1) {
      out.push_back(-1);
      continue;
    }
    if (tally == Tally::kLitIntervals) {
      ComputeLitIntervals(run.params, steps, point);
      out.push_back(longest ? point.m_nLongestLit : point.m_nTotalLit);
    } else {
      CAnalysisPointRecord& r = record;
      r.m_nStartMin = int(steps[0].m_dMinute);
      r.m_nEndMin = int(steps[n - 1].m_dMinute);
      r.m_nStep = run.params.m_nStep;
      r.m_events.RemoveAll();
      for (int m : dark) {
        CMinutePair e(1, m);
        r.m_events.Add(e);
      }
      r.ComputeDurations(true);
      out.push_back(longest ? r.m_nLongestLit : r.m_nTotalLit);
    }
  }
  return out;
}

// Random step shadows for comparing a fast path with its plain reference:
// a generator of its own (the same sequence everywhere) and random
// quadrilaterals, united with whatever the test adds into one step's shadow.
class RandomSite {
 public:
  explicit RandomSite(unsigned seed) : m_seed(seed) {}
  double operator()(double lo, double hi) {
    m_seed = m_seed * 1103515245u + 12345u;
    return lo + (hi - lo) * double((m_seed >> 8) & 0xFFFF) / 65535.0;
  }
  // count quadrilaterals as regions: each from a corner within +-reach of
  // the origin, 5 to along long and 5 to across deep, askew by up to 5; all
  // coordinates times scale.
  void AddQuads(CRegionPtrList& parts, int count, double reach, double along, double across,
                double scale = 1) {
    for (int k = 0; k < count; ++k) {
      // Drawn in a fixed order: x then y of each corner in turn.
      const double lo[4][2] = {{0, 0}, {5, -5}, {5, 5}, {-5, 5}};
      const double hi[4][2] = {{0, 0}, {along, 5}, {along, across}, {5, across}};
      const double x = (*this)(-reach, reach);
      const double y = (*this)(-reach, reach);
      AcGePoint3dArray q;
      for (int c = 0; c < 4; ++c) {
        const double dx = c == 0 ? 0 : (*this)(lo[c][0], hi[c][0]);
        const double dy = c == 0 ? 0 : (*this)(lo[c][1], hi[c][1]);
        q.append(AcGePoint3d((x + dx) * scale, (y + dy) * scale, 0));
      }
      q.append(q[0]);
      parts.append(MakeRegionFromRing(q));
    }
  }

 private:
  unsigned m_seed;
};

// The points checked and those that disagree (a few described).
struct LineCheck {
  int checked = 0;
  int wrong = 0;
  std::string first;  // the first disagreements
};

// Every point farther than nearBand from the lines of v lies inside them (an
// odd number of closed lines around it) exactly when its reference is below
// v (for v = 0: when it is -1).
inline LineCheck CheckLines(const std::map<int, std::vector<const Isochrone*>>& byValue,
                            const std::vector<AcGePoint3d>& pts, const std::vector<int>& ref,
                            double nearBand = 0.05) {
  LineCheck out;
  std::ostringstream first;
  for (const auto& kv : byValue) {
    const int v = kv.first;
    std::vector<AcGePoint3d> lo, hi;  // each line's box grown by the near band
    for (const Isochrone* iso : kv.second) {
      AcGePoint3d a, b;
      GetPointListBounds(a, b, iso->pts);
      lo.push_back(AcGePoint3d(a.x - nearBand, a.y - nearBand, 0));
      hi.push_back(AcGePoint3d(b.x + nearBand, b.y + nearBand, 0));
    }
    for (size_t i = 0; i < pts.size(); ++i) {
      bool nearLine = false;
      int inside = 0;
      for (size_t l = 0; l < kv.second.size(); ++l) {
        const Isochrone* iso = kv.second[l];
        if (!IsPointInBox(pts[i], lo[l], hi[l])) continue;
        if (!nearLine && DistanceToChain(pts[i], iso->pts) < nearBand) nearLine = true;
        if (kdPtInArea(pts[i], iso->pts, false)) ++inside;
      }
      if (nearLine || ref[i] == kNotGround) continue;
      ++out.checked;
      const bool want = v == 0 ? ref[i] < 0 : ref[i] < v;
      if (want == (inside % 2 == 1)) continue;
      if (++out.wrong <= 10)
        first << "\n  v " << v << " at " << pts[i].x << "," << pts[i].y << " reference " << ref[i];
    }
  }
  out.first = first.str();
  return out;
}

// A grid of ground points, row by row (rows of equal y, x ascending); the
// offsets keep the rows off the lines' vertices.
struct GroundGrid {
  int columns = 0, rows = 0;
  std::vector<AcGePoint3d> pts;
};
inline GroundGrid MakeGrid(double x0, double y0, double x1, double y1, double step, double z) {
  GroundGrid g;
  g.columns = int((x1 - x0) / step) + 1;
  g.rows = int((y1 - y0) / step) + 1;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c)
      g.pts.push_back(AcGePoint3d(x0 + c * step + 0.0013, y0 + r * step + 0.0017, z));
  return g;
}

// Along every row: between two neighbouring points farther than nearBand
// from the lines of v, the lines are crossed an odd number of times exactly
// when one of the two is below v and the other not (for v = 0: -1 or not).
// Open lines (cut to an area) are checked as well as closed ones, on rows
// inside the area. Counts the pairs.
inline LineCheck CheckLineCrossings(const std::map<int, std::vector<const Isochrone*>>& byValue,
                                    const GroundGrid& grid, const std::vector<int>& ref,
                                    double nearBand = 0.05) {
  LineCheck out;
  std::ostringstream first;
  for (const auto& kv : byValue) {
    const int v = kv.first;
    std::vector<AcGeLineSeg3d> segments;
    for (const Isochrone* iso : kv.second) {
      const int n = iso->pts.length();
      AcDbEntity* e = nullptr;
      bool closed = true;
      if (acdbOpenObject(e, iso->id, AcDb::kForRead) == Acad::eOk) {
        if (const AcDbPolyline* pl = AcDbPolyline::cast(e)) closed = pl->isClosed();
        e->close();
      }
      for (int k = 0; k + 1 < n || (closed && k < n && n > 2); ++k)
        segments.push_back(AcGeLineSeg3d(iso->pts[k], iso->pts[(k + 1) % n]));
    }
    for (int r = 0; r < grid.rows; ++r) {
      const AcGePoint3d* row = &grid.pts[size_t(r) * grid.columns];
      const double y = row[0].y;
      std::vector<double> crossings;
      std::vector<std::pair<double, double>> near;  // x stretches within the band
      for (const AcGeLineSeg3d& s : segments) {
        const AcGePoint3d a = s.startPoint(), b = s.endPoint();
        if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
        // The part of the segment within the band's height, grown by the band.
        const double lo = std::max(std::min(a.y, b.y), y - nearBand);
        const double hi = std::min(std::max(a.y, b.y), y + nearBand);
        if (lo > hi) continue;
        double xa = a.x, xb = b.x;
        if (std::fabs(b.y - a.y) > 1e-12) {
          xa = a.x + (lo - a.y) / (b.y - a.y) * (b.x - a.x);
          xb = a.x + (hi - a.y) / (b.y - a.y) * (b.x - a.x);
        }
        near.emplace_back(std::min(xa, xb) - nearBand, std::max(xa, xb) + nearBand);
      }
      std::sort(crossings.begin(), crossings.end());
      auto isNear = [&near](double x) {
        for (const auto& n : near)
          if (n.first <= x && x <= n.second) return true;
        return false;
      };
      int last = -1;  // the previous far point of the row
      for (int c = 0; c < grid.columns; ++c) {
        if (ref[size_t(r) * grid.columns + c] == kNotGround || isNear(row[c].x)) continue;
        if (last >= 0) {
          const auto from = std::upper_bound(crossings.begin(), crossings.end(), row[last].x);
          const auto to = std::upper_bound(crossings.begin(), crossings.end(), row[c].x);
          const bool crossed = (to - from) % 2 == 1;
          const int ra = ref[size_t(r) * grid.columns + last], rb = ref[size_t(r) * grid.columns + c];
          const bool belowA = v == 0 ? ra < 0 : ra < v, belowB = v == 0 ? rb < 0 : rb < v;
          ++out.checked;
          if (crossed != (belowA != belowB) && ++out.wrong <= 10)
            first << "\n  v " << v << " between " << row[last].x << " and " << row[c].x << " at y " << y
                  << ": references " << ra << ", " << rb << (crossed ? ", crossed" : ", not crossed");
        }
        last = c;
      }
    }
  }
  out.first = first.str();
  return out;
}

// Every piece of the lines at least 2 cm long, probed 1 cm either side of its
// middle: the point test puts one side below the piece's value and the other
// not (pieces along a wall, with a side inside a building, are left out).
// Catches pieces that separate nothing: duplicates, slivers, stray teeth.
inline LineCheck CheckLinePieces(const std::vector<Isochrone>& isos, const AcDbObjectIdArray& obstructions,
                                 const RunSteps& run, bool longest, Tally tally, double z) {
  std::vector<AcGePoint3d> probes;
  std::vector<int> values;
  for (const Isochrone& iso : isos) {
    for (int k = 0; k + 1 < iso.pts.length(); ++k) {
      const AcGeVector3d d = iso.pts[k + 1] - iso.pts[k];
      const double len = std::hypot(d.x, d.y);
      if (len < 0.02) continue;
      const AcGePoint3d m = iso.pts[k] + d * 0.5;
      const double nx = -d.y / len * 0.01, ny = d.x / len * 0.01;
      probes.push_back(AcGePoint3d(m.x + nx, m.y + ny, z));
      probes.push_back(AcGePoint3d(m.x - nx, m.y - ny, z));
      values.push_back(iso.value);
    }
  }
  const std::vector<int> ref = StepReference(obstructions, probes, run, longest, tally);
  LineCheck out;
  std::ostringstream first;
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i], a = ref[2 * i], b = ref[2 * i + 1];
    if (a == kNotGround || b == kNotGround) continue;
    ++out.checked;
    const bool belowA = v == 0 ? a < 0 : a < v, belowB = v == 0 ? b < 0 : b < v;
    if (belowA != belowB) continue;
    if (++out.wrong <= 10)
      first << "\n  v " << v << " piece at " << (probes[2 * i].x + probes[2 * i + 1].x) / 2 << ","
            << (probes[2 * i].y + probes[2 * i + 1].y) / 2 << ": references " << a << ", " << b;
  }
  out.first = first.str();
  return out;
}

namespace detail {
inline void NewTimeLine() { NEWTIMELINE(); }
inline void LocMapLine() { LOCMAPLINE(); }
inline void PartMapLine() { PARTMAPLINE(); }
inline void CmdMapLine() { CMDMAPLINE(); }
inline void DivMapLine() { DIVMAPLINE(); }
}  // namespace detail

// The five shadow-method commands in a command group of the test's own, with
// the bodies behind the panel's entries.
inline void RegisterShadowMethodCommands(const char* group) {
  RegisterIsochroneBodies();
  const std::pair<const char*, void (*)()> commands[] = {
      {"NEWTIMELINE", detail::NewTimeLine}, {"LOCMAPLINE", detail::LocMapLine},
      {"PARTMAPLINE", detail::PartMapLine}, {"CMDMAPLINE", detail::CmdMapLine},
      {"DIVMAPLINE", detail::DivMapLine}};
  for (const auto& c : commands) acedRegCmds->addCommand(group, c.first, c.first, ACRX_CMD_MODAL, c.second);
}

// Every building and roof of the drawing.
inline AcDbObjectIdArray SiteObstructions() {
  AcDbObjectIdArray obstructions, roofs;
  GetObjIdArrOnLayer("KD_RZ_LK", obstructions);
  GetObjIdArrOnLayer("KD_RZ_WD", roofs);
  obstructions.append(roofs);
  return obstructions;
}

// samples/site.dxf in a host whose panel is that of samples/isochrones.scr
// (Beijing, major cold, 08:00 - 16:00 Beijing time every 10 minutes), with
// its own install folder.
class SampleSiteHost {
 public:
  explicit SampleSiteHost(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "kdtamber_" + name + "_site/";
    EXPECT_EQ(0, system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()));
    std::ofstream(dir + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
    EXPECT_TRUE(PointRegistryAt(dir, dir + "registry.txt"));
    m_host = new kdhost::HostFixture(std::string(getenv("KD_SOURCE_DIR")) + "/samples/site.dxf");
    headless::BeginCapture();
    m_opened = CreateMainDialog();
    headless::EndCapture();
    EXPECT_TRUE(m_opened);
    const std::string panel =
        m_host->Run({"@dlg Ctamberdlg set 1021 \"39 54 00\"", "@dlg Ctamberdlg set 1023 \"116 23 00\"",
                     "@dlg Ctamberdlg set 203 2027-01-01", u8"@dlg Ctamberdlg choose 222 大寒",
                     u8"@dlg Ctamberdlg if 254 开始太阳时: click 254", "@dlg Ctamberdlg set 201 08:00:00",
                     "@dlg Ctamberdlg set 202 16:00:00", "@dlg Ctamberdlg set 1020 10"});
    EXPECT_EQ(std::string::npos, panel.find("no item")) << panel;  // every value taken
  }
  ~SampleSiteHost() {
    if (g_pMainDlg) DestroyMainDialog();
    delete m_host;
  }
  SampleSiteHost(const SampleSiteHost&) = delete;
  SampleSiteHost& operator=(const SampleSiteHost&) = delete;
  std::string Run(const std::vector<std::string>& lines) { return m_host->Run(lines); }

 private:
  kdhost::HostFixture* m_host = nullptr;
  bool m_opened = false;
};

}  // namespace isochrones_test
