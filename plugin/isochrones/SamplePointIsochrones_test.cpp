#include "SamplePointIsochrones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "IsochroneEntries.h"
#include "IsochroneTestSupport.h"
#include "PanelTestSupport.h"
#include "RegionPointIsochrones.h"
#include "RegionPhases.h"
#include "RingTests.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "SysSettings.h"
#include "TestDrawing.h"
#include "dbpl.h"
#include "accmd.h"
#include "dbregion.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;
using namespace isochrones_test;

namespace {

AcGePoint3dArray Ring(std::initializer_list<AcGePoint2d> pts) {
  AcGePoint3dArray r;
  for (const AcGePoint2d& p : pts) r.append(AcGePoint3d(p.x, p.y, 0));
  r.append(r[0]);
  return r;
}

AcGePoint3dArray Square(double x0, double y0, double x1, double y1) {
  return Ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Per ground point: the minutes that the run's rule (the point record's
// durations in the steps' own basis) gives the steps at which the engine's
// point test shades it; -1 when shaded at every step but the last. longest:
// the longest lit run instead of the total.
std::vector<int> StepReference(const AcDbObjectIdArray& obstructions,
                               const std::vector<AcGePoint3d>& pts, bool longest = false) {
  const RunSteps run = PanelRunSteps([](CAnalysisParams& p, int& span) { return AdjustSamplePointPeriod(p, 30, span); });
  return isochrones_test::StepReference(obstructions, pts, run, longest, Tally::kPointRecord);
}

// Every point away from the lines lies inside the lines of v exactly when its
// reference is below v; answers how many points were checked.
int CheckLinesAgainstReference(const std::map<int, std::vector<const Isochrone*>>& byValue,
                               const std::vector<AcGePoint3d>& pts, const std::vector<int>& ref) {
  const LineCheck check = CheckLines(byValue, pts, ref);
  EXPECT_EQ(0, check.wrong) << check.first;
  return check.checked;
}

void CmdMapLine() { CMDMAPLINE(); }
void DivMapLine() { DIVMAPLINE(); }

class SamplePointIsochronesTest : public PanelHostTest {
 protected:
  SamplePointIsochronesTest() : PanelHostTest("isopoint") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_ISOPT_TEST", "CMDMAPLINE", "CMDMAPLINE", ACRX_CMD_MODAL, CmdMapLine);
    acedRegCmds->addCommand("KD_ISOPT_TEST", "DIVMAPLINE", "DIVMAPLINE", ACRX_CMD_MODAL, DivMapLine);
    g_dLastPlaneHeight = 1.35;
  }
};

}  // namespace

TEST(SamplePointPeriod, IntervalFollowsTheLevelStepAndTheBeijingEndIsCut) {
  const struct {
    int interval, level;
    bool beijing;
    int end, wantStep, wantEnd, wantSpan;
  } cases[] = {
      {40, 60, true, 960, 60, 960, 480},  // no interval check: 40 raised to 60
      {40, 30, true, 960, 30, 960, 480},
      {20, 60, true, 970, 20, 960, 480},   // 16:10 cut to 16:00
      {20, 60, false, 970, 20, 960, 480},  // also in the true-solar basis
  };
  for (const auto& c : cases) {
    CAnalysisParams p;
    p.m_bBeijingTime = c.beijing;
    p.m_nStartMinBj = 480, p.m_nEndMinBj = c.end;
    p.m_nStartMinSolar = 467, p.m_nEndMinSolar = 957;
    p.m_nStep = c.interval;
    int span = -1;
    ASSERT_TRUE(AdjustSamplePointPeriod(p, c.level, span)) << c.interval;
    EXPECT_EQ(c.wantStep, p.m_nStep) << c.interval << "/" << c.level;
    EXPECT_EQ(c.wantEnd, p.m_nEndMinBj) << c.interval;
    EXPECT_EQ(957, p.m_nEndMinSolar);
    EXPECT_EQ(c.wantSpan, span);
  }
  CAnalysisParams shortDay;
  shortDay.m_nStartMinBj = 480, shortDay.m_nEndMinBj = 530, shortDay.m_nStep = 10;
  int span = 0;
  headless::BeginCapture();
  EXPECT_FALSE(AdjustSamplePointPeriod(shortDay, 60, span));
  EXPECT_TRUE(Has(headless::EndCapture(), u8"有效日照时段太小，无法绘制日照等时线!"));
}

TEST(SamplePointCells, LargerOfTwoNestedMicroRegionsLeavesUse) {
  kdhost::HostFixture host;
  CSamplePointCells cells;
  const AcGePoint3dArray rings[] = {Square(0, 0, 10, 10), Square(2, 2, 4, 4), Square(20, 0, 22, 2)};
  for (const AcGePoint3dArray& r : rings) {
    CMicroRegion m;
    m.m_pRegion = MakeRegionFromRing(r);
    ASSERT_NE(nullptr, m.m_pRegion);
    GetPolygonInteriorPoint(m.m_ptInterior, r);
    cells.m_micro.append(m);
    cells.m_first.append(r);
  }
  ASSERT_TRUE(cells.Overlaps());
  // The big square holds the small one's point.
  const int want[] = {0, 1, 1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(want[i], cells.m_micro[i].m_bInUse) << i;
}

// One step's shadow with a courtyard (hole) holding an island: the courtyard
// is lit, the island and the ring are shaded; the step is counted once.
TEST(SamplePointCells, CourtyardIsLitAndIslandShaded) {
  kdhost::HostFixture host;
  CRingList rings;
  AcArray<int> minutes;
  for (const AcGePoint3dArray& r :
       {Square(0, 0, 30, 30), Square(5, 5, 25, 25), Square(12, 12, 18, 18)}) {
    rings.append(r);
    minutes.append(540);
  }
  rings.append(Square(100, 100, 101, 101));  // another step, far away
  minutes.append(570);
  const struct {
    double x, y;
    int total;
  } cases[] = {{2, 2, 90}, {8, 8, 120}, {15, 15, 90}, {50, 50, 120}};
  CSamplePointCells cells;
  for (const auto& c : cases) {
    CMicroRegion m;
    m.m_ptInterior.set(c.x, c.y, 0);
    cells.m_micro.append(m);
    cells.m_first.append(Square(c.x - 0.1, c.y - 0.1, c.x + 0.1, c.y + 0.1));
  }
  // 08:00 - 10:00 every 30 minutes; the 09:00 step is shaded.
  ASSERT_TRUE(cells.Durations(rings, minutes, 480, 600, 30, true));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].total, cells.m_micro[int(i)].m_nDuration) << cases[i].x;
}

// Long rings (a toothed outline with a toothed courtyard, of a step; a
// star of another) and points on a fine grid, on their vertices and sides,
// and just off them within and beyond the ring test's band: the fast point
// loop shades each at the same steps as the plain one.
TEST(SamplePointCells, LongRingsShadeAsThePlainLoop) {
  kdhost::HostFixture host;
  auto toothed = [](double x0, double y0, double x1, int teeth, double depth) {
    AcGePoint3dArray r;
    const double w = (x1 - x0) / teeth;
    for (int k = 0; k < teeth; ++k) {
      r.append(AcGePoint3d(x0 + k * w, y0, 0));
      r.append(AcGePoint3d(x0 + (k + 0.5) * w, y0 - depth, 0));
    }
    r.append(AcGePoint3d(x1, y0, 0));
    r.append(AcGePoint3d(x1, y0 + (x1 - x0), 0));
    r.append(AcGePoint3d(x0, y0 + (x1 - x0), 0));
    r.append(r[0]);
    return r;
  };
  AcGePoint3dArray star;
  for (int k = 0; k < 90; ++k) {
    const double a = k * 3.14159265358979 / 45, rad = k % 2 ? 9 : 25;
    star.append(AcGePoint3d(30 + rad * std::cos(a), 20 + rad * std::sin(a), 0));
  }
  CRingList rings;
  AcArray<int> minutes;
  rings.append(toothed(0, 0, 40, 40, 3)), minutes.append(540);
  rings.append(toothed(10, 10, 30, 25, 2)), minutes.append(540);
  rings.append(star), minutes.append(570);
  CSamplePointCells plain, fast;
  plain.m_bPlain = true;
  std::vector<AcGePoint3d> pts;
  for (double x = -6; x <= 56; x += 0.7)
    for (double y = -6; y <= 46; y += 0.7) pts.push_back(AcGePoint3d(x + 0.013, y + 0.017, 0));
  for (int r = 0; r < rings.length(); ++r)
    for (int k = 0; k + 1 < rings[r].length(); k += 3) {
      const AcGePoint3d a = rings[r][k], b = rings[r][k + 1];
      const AcGePoint3d mid((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
      for (double off : {0.0, 5e-7, -5e-7, 3e-6, -3e-6}) {
        pts.push_back(AcGePoint3d(a.x + off, a.y, 0));
        pts.push_back(AcGePoint3d(mid.x, mid.y + off, 0));
      }
    }
  for (CSamplePointCells* cells : {&plain, &fast})
    for (const AcGePoint3d& p : pts) {
      CMicroRegion m;
      m.m_ptInterior = p;
      cells->m_micro.append(m);
      cells->m_first.append(Square(p.x - 0.1, p.y - 0.1, p.x + 0.1, p.y + 0.1));
    }
  ASSERT_TRUE(plain.Durations(rings, minutes, 480, 600, 30, true));
  ASSERT_TRUE(fast.Durations(rings, minutes, 480, 600, 30, true));
  std::set<int> seen;
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(plain.m_micro[int(i)].m_nDuration, fast.m_micro[int(i)].m_nDuration)
        << pts[i].x << "," << pts[i].y;
    seen.insert(plain.m_micro[int(i)].m_nDuration);
  }
  EXPECT_EQ((std::set<int>{60, 90, 120}), seen);  // under both, one, neither
}

// Two steps whose top sides lie half a tolerance apart (they merge into one
// line) and a side of the later shadow that ends on its own top, now half a
// tolerance short of the merged line: the side still splits the faces, so
// that the ground under the first shadow alone, under both and under the
// second alone each keep their own duration. In both arrangements: the
// sample-point run's (metres, tolerance 1 mm) and the shadow-method runs'
// (millimetres, tolerance 0.02 mm).
TEST(ArrangementPieces, EndJustShortOfAMergedLineStillBoundsTheFaces) {
  kdhost::HostFixture host;
  // 08:00, 09:00, 10:00; total lit minutes.
  const struct {
    double x, y;
    int total;
  } probes[] = {{0.5, 5, 60}, {10, 5, 0}, {20.5, 5, 60}, {-0.5, 5, 120}, {10, 10.6, 120}};
  for (const double scale : {1.0, 1000.0}) {
    SCOPED_TRACE(scale == 1 ? "sample points" : "shadow method");
    const double gap = scale == 1 ? 0.0005 : 0.00001;  // half of each tolerance, in metres
    auto at = [scale](double x0, double y0, double x1, double y1) {
      return Square(x0 * scale, y0 * scale, x1 * scale, y1 * scale);
    };
    AcDbRegion* first = MakeRegionFromRing(at(0, 0, 20, 10 + gap));
    AcDbRegion* second = MakeRegionFromRing(at(1, 0, 21, 10));
    std::vector<int> durations;  // per probe: the micro-region's that holds it
    if (scale == 1) {
      CSegmentList edges;
      CRingList rings;
      AcArray<int> minutes;
      int minute = 480;
      for (AcDbRegion* step : {first, second}) {
        CSegmentList e;
        GetBrepEdgeSegments(step, e);
        edges.append(e);
        CRingList r;
        GetBrepLoopRings(step, r);
        for (int i = 0; i < r.length(); ++i) rings.append(r[i]), minutes.append(minute);
        minute += 60;
        delete step;
      }
      CSamplePointCells cells;
      ASSERT_TRUE(cells.Arrange(edges, 1.0, 0.001));
      ASSERT_TRUE(cells.Overlaps());
      ASSERT_TRUE(cells.Durations(rings, minutes, 480, 600, 60, true));
      for (const auto& p : probes) {
        int d = -1;
        for (int m = 0; m < cells.m_micro.length(); ++m)
          if (cells.m_micro[m].m_bInUse && kdPtInArea(AcGePoint3d(p.x, p.y, 0), cells.m_first[m], false))
            d = cells.m_micro[m].m_nDuration;
        durations.push_back(d);
      }
    } else {
      CAnalysisParams params;
      params.m_nStartMinBj = params.m_nStartMinSolar = 480;
      params.m_nEndMinBj = params.m_nEndMinSolar = 600;
      params.m_nStep = 60, params.m_nSpan = 120, params.m_nSteps = 2;
      params.m_dUnitScale = 1000;
      CSolarStepArray steps;
      BuildStepMinutes(params, steps);
      CStepShadows shadows;
      AddStepRegion(shadows, first, 480);
      AddStepRegion(shadows, second, 540);
      AddEmptyStep(shadows);
      CDurationRegions d(params, steps, 10701, 60, 120);
      ASSERT_EQ(kDurationsDone, d.Compute(shadows));
      for (const auto& p : probes) {
        int found = -1;
        for (int m = 0; m < d.MicroRegions().length(); ++m) {
          CRingList rings;
          GetBrepLoopRings(d.MicroRegions()[m].m_pRegion, rings);
          if (!rings.isEmpty() && kdPtInArea(AcGePoint3d(p.x * scale, p.y * scale, 0), rings[0], false))
            found = d.MicroRegions()[m].m_nDuration;
        }
        durations.push_back(found);
      }
    }
    for (size_t i = 0; i < durations.size(); ++i)
      EXPECT_EQ(probes[i].total, durations[i]) << probes[i].x << "," << probes[i].y;
  }
}

// The meter passes the same positions whether the work is counted one by one
// or in bulk: a mark after every chunk shows where it stood then (the host
// prints every tenth).
TEST(PhaseProgress, AdvanceMovesTheMeterAsTicksDo) {
  kdhost::HostFixture host;
  const struct {
    double total;
    std::vector<int> chunks;
  } cases[] = {
      {1000, {99, 1, 0, 99, 1, 5, 295, 500}},  // one short of a tenth, then on it
      {1000, {199, 2, 898, 1, 5000}},          // past the end: held at 100
      {57, {3, 50, 10}},                       // below 100: a move per count
      {250000, {24999, 1, 100000, 125000}},
  };
  for (const auto& c : cases) {
    std::string transcripts[2];
    for (int bulk = 0; bulk < 2; ++bulk) {
      headless::BeginCapture();
      CPhaseProgress progress;
      progress.Open("meter", c.total);
      for (size_t k = 0; k < c.chunks.size(); ++k) {
        if (bulk) {
          progress.Advance(c.chunks[k]);
        } else {
          for (int t = 0; t < c.chunks[k]; ++t) progress.Tick();
        }
        acutPrintf("\nmark %d\n", int(k));
      }
      CPhaseProgress::Close();
      transcripts[bulk] = headless::EndCapture();
    }
    EXPECT_TRUE(Has(transcripts[0], "meter 100%") || c.total == 57) << transcripts[0];
    EXPECT_EQ(transcripts[0], transcripts[1]) << c.total;
  }
}

// The same shadow at many steps beside a small one of each step's own: all
// but the last copy of each of its edges merge away, and the crossings'
// meter counts the pairs of the edges left alone, as the plain loops do,
// with the same faces.
TEST(SamplePointCells, MergedEdgesLeaveTheMeterAsThePlainLoops) {
  kdhost::HostFixture host;
  CSegmentList edges;
  const AcGePoint3dArray square = Square(3, 4, 33, 29);
  for (int step = 0; step < 12; ++step) {
    // A small shadow of its own first, so that merged edges lie between
    // those left.
    const AcGePoint3dArray own = Square(5 + 2 * step, 6, 6 + 2 * step, 7);
    for (int k = 0; k + 1 < own.length(); ++k) edges.append(AcGeLineSeg3d(own[k], own[k + 1]));
    for (int k = 0; k + 1 < square.length(); ++k) edges.append(AcGeLineSeg3d(square[k], square[k + 1]));
  }
  std::string meters[2];
  CSamplePointCells plain, fast;
  plain.m_bPlain = true;
  for (CSamplePointCells* cells : {&plain, &fast}) {
    headless::BeginCapture();
    ASSERT_TRUE(cells->Arrange(edges, 1.0, 0.001));
    std::istringstream lines(headless::EndCapture());
    for (std::string line; std::getline(lines, line);)
      if (line.find(u8"分析<五>") == std::string::npos) meters[cells == &fast] += line + "\n";
  }
  EXPECT_EQ(meters[0], meters[1]);
  ASSERT_EQ(plain.m_micro.length(), fast.m_micro.length());
  for (int m = 0; m < plain.m_micro.length(); ++m) EXPECT_EQ(plain.m_first[m], fast.m_first[m]) << m;
}

// Random sites: a few steps, each the union of random quadrilaterals, long
// slivers and small squares that lie inside a cell without touching it (so
// that nested micro-regions occur). The fast pair and point loops and the
// faces formed on every core give the same micro-regions, flags and
// durations as the plain ones; the levels united pairwise give the ground of
// the one by one union to the grid of the Boolean operations (1e-6).
TEST(SamplePointCells, FastPathsMatchThePlainOnesOnRandomSites) {
  kdhost::HostFixture host;
  isochrones_test::RandomSite rnd(7);
  for (int site = 0; site < 6; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    CSegmentList edges;
    CRingList rings;
    AcArray<int> minutes;
    const int steps = 3 + site % 3;
    CRegionPtrList shaded;  // the steps' shadows, folded into the ground shaded at every step
    for (int s = 0; s < steps; ++s) {
      CRegionPtrList parts;
      rnd.AddQuads(parts, 4, 40, 30, 25);
      const double x = rnd(-40, 40), y = rnd(-40, 40);
      parts.append(MakeRegionFromRing(Ring({{x, y}, {x + 30, y + 0.05}, {x + 30, y + 0.3}})));
      parts.append(MakeRegionFromRing(Square(4.3 + s, 4.4, 5.1 + s, 5.3)));  // inside a cell
      AcDbRegion* step = UniteRegionList(parts);
      ASSERT_NE(nullptr, step);
      CSegmentList e;
      GetBrepEdgeSegments(step, e);
      edges.append(e);
      CRingList r;
      GetBrepLoopRings(step, r);
      for (int i = 0; i < r.length(); ++i) {
        rings.append(r[i]);
        minutes.append(480 + 30 * s);
      }
      shaded.append(step);
    }
    AcDbRegion* allDay = IntersectRegionList(shaded);
    CSamplePointCells plain, fast;
    plain.m_bPlain = true;
    std::string meters[2];  // the meter's tenths but for the cells' phase
    for (CSamplePointCells* cells : {&plain, &fast}) {
      headless::BeginCapture();
      ASSERT_TRUE(cells->Arrange(edges, 1.0, 0.001));
      ASSERT_TRUE(cells->Overlaps());
      ASSERT_TRUE(cells->Durations(rings, minutes, 480, 480 + 30 * (steps - 1), 30, site % 2 == 0));
      std::istringstream lines(headless::EndCapture());
      for (std::string line; std::getline(lines, line);)
        if (line.find(u8"分析<五>") == std::string::npos) meters[cells == &fast] += line + "\n";
    }
    EXPECT_EQ(meters[0], meters[1]);
    ASSERT_EQ(plain.m_micro.length(), fast.m_micro.length());
    int unused = 0;
    for (int m = 0; m < plain.m_micro.length(); ++m) {
      const CMicroRegion& a = plain.m_micro[m];
      const CMicroRegion& b = fast.m_micro[m];
      EXPECT_EQ(a.m_ptInterior, b.m_ptInterior) << m;
      EXPECT_EQ(a.m_bInUse, b.m_bInUse) << m;
      EXPECT_EQ(a.m_nDuration, b.m_nDuration) << m;
      EXPECT_EQ(plain.m_first[m], fast.m_first[m]) << m;
      unused += a.m_bInUse ? 0 : 1;
    }
    EXPECT_GT(plain.m_micro.length(), 50);
    EXPECT_GT(unused, 0);  // the nested squares took part

    // Every level's region, one by one and pairwise: the same ground but
    // for less than a band one grid step wide along the lines.
    std::vector<std::vector<AcDbRegion*>> levels(2);
    for (CSamplePointCells* cells : {&plain, &fast}) {
      cells->Sort();
      AcDbRegion* zone = allDay == nullptr ? nullptr : static_cast<AcDbRegion*>(allDay->clone());
      std::vector<AcDbRegion*>& out = levels[cells == &fast];
      ASSERT_TRUE(cells->UniteLevels(zone, 30, 30 * (steps - 1), [&](int, bool) {
        out.push_back(zone == nullptr ? nullptr : static_cast<AcDbRegion*>(zone->clone()));
      }));
      delete zone;
    }
    ASSERT_EQ(size_t(steps - 1), levels[0].size());
    ASSERT_EQ(size_t(steps - 1), levels[1].size());
    for (size_t v = 0; v < levels[0].size(); ++v) {
      AcDbRegion* a = levels[0][v];
      AcDbRegion* b = levels[1][v];
      ASSERT_TRUE(a != nullptr && b != nullptr) << "level " << v;
      double perimeter = 0;
      a->getPerimeter(perimeter);
      double apart = 0;
      for (auto [from, to] : {std::make_pair(a, b), std::make_pair(b, a)}) {
        AcDbRegion* rest = static_cast<AcDbRegion*>(from->clone());
        AcDbRegion* other = static_cast<AcDbRegion*>(to->clone());
        ASSERT_EQ(Acad::eOk, rest->booleanOper(AcDb::kBoolSubtract, other));
        apart += rest->region().area();
        delete rest;
        delete other;
      }
      EXPECT_GT(a->region().area(), 1.0) << "level " << v;
      EXPECT_LT(apart, 1e-6 * perimeter) << "level " << v;
      delete a;
      delete b;
    }
    delete allDay;
  }
}

TEST(RegionPointIsochrones, RectangleAndTheLargeRunQuestion) {
  for (bool swap : {false, true}) {
    AcGePoint3d p(0, 0, 0), q(10, 5, 0);
    if (swap) std::swap(p, q);
    AcGePoint3dArray r;
    MakeRectangleRing(p, q, r);
    ASSERT_EQ(5, r.length());
    EXPECT_EQ(p, r[0]);
    EXPECT_EQ(p, r[4]);
    EXPECT_EQ(q, r[2]);
    EXPECT_DOUBLE_EQ(50.0, std::fabs(GetPolygonArea(r)));
  }
  headless::BeginCapture();
  EXPECT_TRUE(ConfirmMicroRegionCount(5500));
  EXPECT_EQ(std::string::npos, headless::EndCapture().find(u8"当前数据量较大"));
  headless::PushAnswer(headless::Answer::MessageBox, "no");
  headless::BeginCapture();
  EXPECT_FALSE(ConfirmMicroRegionCount(5501));
  EXPECT_TRUE(Has(headless::EndCapture(), u8"当前数据量较大，运行时间可能较长，是否继续?"));
  headless::PushAnswer(headless::Answer::MessageBox, "yes");
  EXPECT_TRUE(ConfirmMicroRegionCount(5501));
}

// One box, 08:00 - 10:00 every 30 minutes, L = 30, plane at 0 m: lines of 0,
// 30, 60, 90 and 120 minutes. Every ground point away from the lines lies
// inside the 0-minute line exactly when the engine's point test shades it at
// every step but the last (shade at the end minute shortens no lit run), and
// inside the lines of v exactly when the steps the engine
// shades it at give it less than v lit minutes.
TEST_F(SamplePointIsochronesTest, OneBoxMatchesThePointTest) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  g_pMainDlg->m_nStatMode = 1;
  AddNewLayer("walls");
  AcDbObjectId box = AddBox(0, 0, 10, 10, 0, 20);
  SetSysVar("clayer", "walls");
  const int groupsBefore = GroupCount();

  std::string out = host_->Run({"CMDMAPLINE", "30", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<0.0>:")) << out;
  EXPECT_TRUE(Has(out, u8"开始分析，请稍候......")) << out;
  EXPECT_DOUBLE_EQ(1.35, g_dLastPlaneHeight);
  EXPECT_EQ(0, LogCount("阴影法全部等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ("walls", layer);

  CUIntArray colours;
  LoadHourColours(colours);
  std::vector<Isochrone> isos = Isochrones(10701);
  std::map<int, std::vector<const Isochrone*>> byValue;
  for (const Isochrone& iso : isos) {
    ASSERT_GE(iso.value, 0) << "untagged entity on KD_RZ_SML";
    EXPECT_EQ(int(colours[iso.value / 60]), iso.colour) << iso.value;
    byValue[iso.value].push_back(&iso);
  }
  std::set<int> values;
  for (const auto& kv : byValue) values.insert(kv.first);
  EXPECT_EQ((std::set<int>{0, 30, 60, 90, 120}), values);

  std::vector<AcGePoint3d> pts;
  for (double x = -60; x <= 70; x += 2.5)
    for (double y = -10; y <= 90; y += 2.5) pts.push_back(AcGePoint3d(x + 0.13, y + 0.17, 0));
  AcDbObjectIdArray obstructions;
  obstructions.append(box);
  std::vector<int> ref = StepReference(obstructions, pts);
  const int checked = CheckLinesAgainstReference(byValue, pts, ref);
  EXPECT_GT(checked, 1000);
  // One ring per value: nothing grouped.
  EXPECT_EQ(groupsBefore, GroupCount());
}

// Both time bases and both statistics: every ground point lies inside the
// line of v exactly when its shading steps give it less than v minutes,
// counted in the steps' own minutes (in true solar time the step minutes and
// the period's ends move together).
TEST_F(SamplePointIsochronesTest, DurationsInTheStepsOwnBasis) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(0, 0, 10, 10, 0, 20));
  std::vector<AcGePoint3d> pts;
  for (double x = -60; x <= 70; x += 2.5)
    for (double y = -10; y <= 90; y += 2.5) pts.push_back(AcGePoint3d(x + 0.13, y + 0.17, 0));
  const struct {
    bool beijing;
    int statMode;
  } cases[] = {{true, 1}, {false, 1}, {false, 0}, {true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.beijing ? "Beijing" : "true solar") + (c.statMode ? " total" : " longest"));
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer("KD_RZ_SML", old);
    EraseSs(old);
    SetPanelPeriod(*host_, c.beijing, "08:00:00", "11:00:00", 30);
    g_pMainDlg->m_nStatMode = c.statMode;
    host_->Run({"CMDMAPLINE", "30", "ALL", "", ""});
    const std::vector<Isochrone> isos = Isochrones(c.statMode ? 10701 : 10702);
    std::map<int, std::vector<const Isochrone*>> byValue;
    for (const Isochrone& iso : isos) byValue[iso.value].push_back(&iso);
    ASSERT_EQ(7u, byValue.size());
    const int checked =
        CheckLinesAgainstReference(byValue, pts, StepReference(obstructions, pts, c.statMode == 0));
    EXPECT_GT(checked, 1000);
  }
}

TEST_F(SamplePointIsochronesTest, NothingSelectedOrNoShadow) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  std::string out = host_->Run({"CMDMAPLINE", "", ""});
  EXPECT_TRUE(Has(out, u8"没有选择遮挡建筑物!")) << out;

  AddBox(0, 0, 10, 10, 0, 1);
  out = host_->Run({"CMDMAPLINE", "", "ALL", "", "3.5"});
  EXPECT_TRUE(Has(out, u8"数据不足，无法生成日照等时线，程序退出!")) << out;
  EXPECT_TRUE(Isochrones(10702).empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// In a region: no 0-minute line, only two-vertex pieces inside the region,
// none along its edge; a region no shadow reaches draws nothing.
TEST_F(SamplePointIsochronesTest, RegionRunDrawsPiecesInsideTheRegion) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  g_pMainDlg->m_nStatMode = 1;
  AddBox(0, 0, 10, 10, 0, 20);
  const int groupsBefore = GroupCount();
  std::string out = host_->Run({"DIVMAPLINE", "30", "ALL", "", "", "-20,-5", "30,40"});
  std::vector<Isochrone> isos = Isochrones(10701);
  ASSERT_FALSE(isos.empty()) << out;
  const AcGePoint3dArray area = Square(-20, -5, 30, 40);
  std::set<int> values;
  for (const Isochrone& iso : isos) {
    values.insert(iso.value);
    ASSERT_EQ(2, iso.pts.length()) << iso.value;
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(kdPtInArea(iso.pts[k], area, true));
    const AcGePoint3d mid((iso.pts[0].x + iso.pts[1].x) / 2, (iso.pts[0].y + iso.pts[1].y) / 2, 0);
    EXPECT_GT(DistanceToChain(mid, area), 1e-6) << "piece along the region's edge";
  }
  EXPECT_EQ(0u, values.count(0));
  EXPECT_TRUE(values.count(30)) << out;
  // The pieces of one value form one group.
  std::map<int, int> pieces;
  for (const Isochrone& iso : isos) ++pieces[iso.value];
  int groups = 0;
  for (const auto& kv : pieces) groups += kv.second > 1 ? 1 : 0;
  EXPECT_EQ(groupsBefore + groups, GroupCount());

  AcDbObjectIdArray all;
  GetObjIdArrOnLayer("KD_RZ_SML", all);
  EraseSs(all);
  out = host_->Run({"DIVMAPLINE", "30", "ALL", "", "", "200,200", "220,220"});
  EXPECT_TRUE(Has(out, u8"数据不足，无法生成日照等时线，程序退出!")) << out;
  EXPECT_TRUE(Isochrones(10701).empty());

  // Cancelling the region draws nothing and shows the panel.
  out = host_->Run({"DIVMAPLINE", "30", "ALL", "", "", "^C"});
  EXPECT_TRUE(Isochrones(10701).empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// A metre drawing spanning more than 10000 units asks about the unit (Cancel
// ends the run with nothing drawn); a millimetre drawing is never asked.
TEST_F(SamplePointIsochronesTest, FarApartObstructionsAskTheUnitInMetresOnly) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  AcDbObjectIdArray boxes;
  boxes.append(AddBox(0, 0, 10, 10, 0, 20));
  boxes.append(AddBox(10020, 0, 10030, 10, 0, 20));
  headless::PushAnswer(headless::Answer::MessageBox, "cancel");
  std::string out = host_->Run({"CMDMAPLINE", "", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_TRUE(Isochrones(10702).empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  EraseSs(boxes);
  g_pMainDlg->m_nUnitScale = 1000;
  g_pMainDlg->m_nStatMode = 1;
  MarkDrawingUnits(AddBox(0, 0, 10000, 10000, 0, 20000));
  MarkDrawingUnits(AddBox(30000, 0, 40000, 10000, 0, 20000));
  out = host_->Run({"CMDMAPLINE", "60", "ALL", "", ""});
  EXPECT_FALSE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_FALSE(Isochrones(10701).empty()) << out;
}

// Roofs are taken as LINEs with roof-height data only; REGION roofs are not
// selected.
// Roofs come in the form the settings choose, as for the other runs: roof
// faces (REGION) by default, roof lines (LINE) with simplified roofs.
TEST_F(SamplePointIsochronesTest, RoofsInTheSettingsForm) {
  SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
  AcDbObjectId region =
      AddRegion({{3, -20, 6}, {12, -20, 6}, {12, -12, 14}, {3, -12, 14}}, engine_names::kRoofLayer);
  SetRoofHeight(region, AcGePoint3d(0, 0, 0));
  AcDbObjectId line = AddLine(AcGePoint3d(0, 0, 10), AcGePoint3d(10, 0, 10), 0,
                              engine_names::kRoofLayer);
  SetRoofHeight(line, AcGePoint3d(0, 0, 10));  // base 0, top 10 m
  std::string out = host_->Run({"CMDMAPLINE", "", "ALL", "", ""});
  EXPECT_FALSE(Has(out, u8"没有选择遮挡建筑物!")) << out;
  EXPECT_FALSE(Has(out, u8"数据不足")) << out;
  EXPECT_FALSE(Isochrones(10701).empty()) << out;  // the roof face's shade

  AcDbObjectIdArray drawn;
  GetObjIdArrOnLayer("KD_RZ_SML", drawn);
  EraseSs(drawn);
  CSysSettings simplified;
  simplified.nRoofMode = 1;
  CStringArray items;
  SysSettingsItems(simplified, items);
  ASSERT_EQ(1, Writeline((install_ + "sysset.dat").c_str(), items));
  out = host_->Run({"CMDMAPLINE", "", "ALL", "", ""});
  EXPECT_FALSE(Has(out, u8"没有选择遮挡建筑物!")) << out;
  EXPECT_FALSE(Has(out, u8"提取建筑物参数错误")) << out;
  // The roof line alone: its shadow is a line without area.
  EXPECT_TRUE(Has(out, u8"数据不足，无法生成日照等时线，程序退出!")) << out;
}

// The sample site as samples/isochrones.scr runs it (whole site, ground
// level): every ring is one closed polyline, no segment is drawn twice in a
// level, none has zero length, no line turns back on itself, and every
// ground point away from the lines lies inside the lines of v exactly when
// the steps at which the engine's point test shades it give it less than v
// minutes by the point record's count (a shaded step's shade reaches one
// step either side: ground that the single-point analysis gives exactly v,
// lit up to a shaded step, has v - 10 here and lies inside). The
// slivers north of the gap between the blocks, the small triangles in the
// gap, the strip beside the first block's all-day wedge and the teeth of the
// lines are the ground's own durations at the 10-minute steps. The same
// for DIVMAPLINE over the script's rectangle.
TEST(SamplePointIsochronesSite, LinesFollowTheStepDurations) {
  SampleSiteHost host("isopt");
  acedRegCmds->addCommand("KD_ISOPT_SITE", "CMDMAPLINE", "CMDMAPLINE", ACRX_CMD_MODAL, CmdMapLine);
  {
    const int mode = 0;  // the longest lit run, as the sample's panel says
    g_pMainDlg->m_nStatMode = mode;
    EraseIsochrones();
    host.Run({"CMDMAPLINE", "60", "ALL", "", "0"});
    const std::vector<Isochrone> isos = Isochrones(mode ? 10701 : 10702);
    std::map<int, std::vector<const Isochrone*>> byValue;
    std::map<int, std::set<std::pair<std::pair<double, double>, std::pair<double, double>>>> segments;
    for (const Isochrone& iso : isos) {
      byValue[iso.value].push_back(&iso);
      AcDbEntity* e = nullptr;
      ASSERT_EQ(Acad::eOk, acdbOpenObject(e, iso.id, AcDb::kForRead));
      const AcDbPolyline* pl = AcDbPolyline::cast(e);
      EXPECT_TRUE(pl != nullptr && pl->isClosed());
      e->close();
      const int n = iso.pts.length();
      for (int k = 0; k < n; ++k) {
        std::pair<double, double> a(iso.pts[k].x, iso.pts[k].y), b(iso.pts[(k + 1) % n].x, iso.pts[(k + 1) % n].y);
        if (b < a) std::swap(a, b);
        EXPECT_TRUE(segments[iso.value].insert({a, b}).second) << "repeated at v " << iso.value;
        // No zero-length segment, and no spike: a vertex where the line
        // turns back on itself.
        const AcGePoint3d& p = iso.pts[(k + n - 1) % n];
        const AcGePoint3d& q = iso.pts[k];
        const AcGePoint3d& r = iso.pts[(k + 1) % n];
        const AcGeVector3d in = p - q, out = r - q;
        EXPECT_GT(out.length(), 1e-6) << "zero-length segment at v " << iso.value << " at (" << q.x << ", " << q.y << ")";
        const double sine = std::fabs(in.x * out.y - in.y * out.x) / (in.length() * out.length());
        EXPECT_FALSE(in.dotProduct(out) > 0 && sine < 1e-3)
            << "spike at v " << iso.value << " at (" << q.x << ", " << q.y << ")";
      }
    }
    EXPECT_EQ(9u, byValue.size());
    const AcDbObjectIdArray obstructions = SiteObstructions();
    std::vector<AcGePoint3d> pts;
    for (double x = -40; x <= 130; x += 2.5)
      for (double y = -10; y <= 130; y += 2.5) pts.push_back(AcGePoint3d(x + 0.013, y + 0.017, 0));
    // Finer where the slivers, triangles and teeth are.
    for (double x = 20; x <= 50; x += 0.3)
      for (double y = 40; y <= 90; y += 0.3) pts.push_back(AcGePoint3d(x + 0.013, y + 0.017, 0));
    EXPECT_GT(CheckLinesAgainstReference(byValue, pts, StepReference(obstructions, pts, mode == 0)),
              150000);
    // Where the tops of the 12:20 and 12:30 shadows lie half a millimetre
    // apart (they merge into one line) and a side of the 12:30 shadow stops
    // on its own top: the side still bounds the ground it shades (a sliver
    // lit 110 minutes lay outside the 120-minute line).
    const GroundGrid window = MakeGrid(54.5, 36.5, 56.5, 38.5, 0.02, 0);
    const LineCheck fine =
        CheckLineCrossings(byValue, window, StepReference(obstructions, window.pts, mode == 0), 0.01);
    EXPECT_EQ(0, fine.wrong) << fine.checked << " pairs checked" << fine.first;
  }
  // DIVMAPLINE over the rectangle of the sample script: the pieces inside
  // it separate the same durations.
  {
    acedRegCmds->addCommand("KD_ISOPT_SITE", "DIVMAPLINE", "DIVMAPLINE", ACRX_CMD_MODAL, DivMapLine);
    EraseIsochrones();
    host.Run({"DIVMAPLINE", "60", "ALL", "", "0", "0,20", "40,38"});
    const std::vector<Isochrone> isos = Isochrones(10702);
    ASSERT_FALSE(isos.empty());
    const GroundGrid area = MakeGrid(0.02, 20.02, 39.98, 37.98, 0.1, 0);
    const LineCheck check =
        CheckLineCrossings(ByValue(isos), area, StepReference(SiteObstructions(), area.pts, true));
    EXPECT_EQ(0, check.wrong) << check.checked << " pairs checked" << check.first;
    EXPECT_GT(check.checked, int(area.pts.size()));
  }
}
