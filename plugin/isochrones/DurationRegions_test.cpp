#include "DurationRegions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "dbents.h"
#include "dbregion.h"
#include "IsochroneTestSupport.h"
#include "RegionPhases.h"
#include "TestDrawing.h"

namespace {

// A w x h rectangle ring (metres, in millimetres) with its lower-left corner.
AcGePoint3dArray Rect(double x0, double y0, double w, double h) {
  AcGePoint3dArray r;
  r.append(AcGePoint3d(x0 * 1000, y0 * 1000, 0));
  r.append(AcGePoint3d((x0 + w) * 1000, y0 * 1000, 0));
  r.append(AcGePoint3d((x0 + w) * 1000, (y0 + h) * 1000, 0));
  r.append(AcGePoint3d(x0 * 1000, (y0 + h) * 1000, 0));
  r.append(AcGePoint3d(x0 * 1000, y0 * 1000, 0));
  return r;
}

double Area(const AcDbRegion* r) {
  double a = 0;
  r->getArea(a);
  return a;
}

// 8:00 - 10:00 Beijing time in steps of an hour (480, 540, 600), internal
// unit scale, total lit minutes.
struct Day {
  CAnalysisParams params;
  CSolarStepArray steps;
  Day() {
    params.m_nStartMinBj = params.m_nStartMinSolar = 480;
    params.m_nEndMinBj = params.m_nEndMinSolar = 600;
    params.m_nStep = 60;
    params.m_nSpan = 120;
    params.m_nSteps = 3;
    params.m_bBeijingTime = true;
    params.m_bCumulative = true;
    params.m_dUnitScale = 1000;
    BuildStepMinutes(params, steps);
  }
};

// Total length (metres) of the lines, and whether every line lies on one of
// the rings' sides.
double Length(const CLineList& lines) {
  double sum = 0;
  for (int i = 0; i < lines.length(); ++i)
    if (lines[i] != nullptr) sum += lines[i]->startPoint().distanceTo(lines[i]->endPoint());
  return sum / 1000;
}

}  // namespace

TEST(DurationRegionsHelpers, RingRegionBoxAndOffsets) {
  AcDbRegion* r = MakeRegionFromRing(Rect(0, 0, 4, 3));
  ASSERT_NE(nullptr, r);
  EXPECT_NEAR(12e6, Area(r), 1e-3);
  delete r;
  AcGePoint3dArray two;
  two.append(AcGePoint3d(0, 0, 0));
  two.append(AcGePoint3d(1, 0, 0));
  EXPECT_EQ(nullptr, MakeRegionFromRing(two));

  const AcGePoint3d lo(0, 0, 0), hi(2, 1, 0);
  EXPECT_TRUE(IsPointInBox(AcGePoint3d(2, 1, 5), lo, hi));  // closed, z ignored
  EXPECT_TRUE(IsPointInBox(AcGePoint3d(0, 0.5, 0), lo, hi));
  EXPECT_FALSE(IsPointInBox(AcGePoint3d(2.001, 0.5, 0), lo, hi));

  AcGePoint3dArray ring = Rect(0, 0, 1, 1);
  OffsetRing(-5, 2, ring);
  EXPECT_TRUE(ring[0].isEqualTo(AcGePoint3d(5, -2, 0)));
  AcGePoint3d p(1, 1, 1);
  OffsetPoint(1, 1, p);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(0, 0, 1)));
}

// With L = 60: 0 is level 0, 59 level 1 (v = 60), 60 level 2 (v = 120); from
// (last - 1) x L on, no level.
TEST(DurationRegionsLevels, DurationsToLevels) {
  Day run;
  CDurationRegions d(run.params, run.steps, 10701, 60, 240);
  EXPECT_EQ(4, d.LastLevel());
  const struct {
    int duration, level;
  } cases[] = {{0, 0}, {1, 1}, {59, 1}, {60, 2}, {119, 2}, {120, 3}, {179, 3}, {180, -1}, {240, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.level, d.LevelOf(c.duration)) << c.duration;
}

// A 100 m x 20 m shadow at one step: the grown box gives 3 x 1 cells.
TEST(DurationRegionsGrid, CellCountsFromTheGrownBox) {
  Day run;
  CStepShadows shadows;
  AddStepRegion(shadows, MakeRegionFromRing(Rect(-50, -10, 100, 20)), 480);
  CDurationRegions d(run.params, run.steps, 10701, 30, 120);
  ASSERT_EQ(kDurationsDone, d.Compute(shadows));
  EXPECT_EQ(3, d.CellColumns());
  EXPECT_EQ(1, d.CellRows());
}

TEST(DurationRegionsGrid, NoEdgesNoArrangement) {
  Day run;
  CStepShadows shadows;
  CDurationRegions d(run.params, run.steps, 10701, 30, 120);
  EXPECT_EQ(kDurationsNoEdges, d.Compute(shadows));
}

// One step's shadow at 8:00: a 60 m square with a 27 m x 25 m courtyard
// holding a 9 m x 7 m island (off-centre, so that no interior-point scan line
// runs along an edge). The square and the island are shaded at 8:00 (lit 9:00 -
// 10:00, 60 minutes), the courtyard and the open ground are lit all along
// (120). The micro-regions tile the grown box; with L = 30 the lines of
// v = 90 bound the shaded ground: 240 + 104 + 32 m of sides.
TEST(DurationRegionsCourtyard, HoleIsLitIslandIsShaded) {
  Day run;
  AcDbRegion* shadow = MakeRegionFromRing(Rect(-30, -30, 60, 60));
  AcDbRegion* yard = MakeRegionFromRing(Rect(-13, -11, 27, 25));
  AcDbRegion* island = MakeRegionFromRing(Rect(-4, -3, 9, 7));
  ASSERT_EQ(Acad::eOk, shadow->booleanOper(AcDb::kBoolSubtract, yard));
  ASSERT_EQ(Acad::eOk, shadow->booleanOper(AcDb::kBoolUnite, island));
  delete yard;
  delete island;
  CStepShadows shadows;
  AddStepRegion(shadows, shadow, 480);
  ASSERT_EQ(3, shadows.m_rings.length());
  EXPECT_EQ(0, shadows.m_holes[0]);  // island (smallest)
  EXPECT_EQ(1, shadows.m_holes[1]);  // courtyard
  EXPECT_EQ(0, shadows.m_holes[2]);  // outline

  CDurationRegions d(run.params, run.steps, 10701, 30, 120);
  ASSERT_EQ(kDurationsDone, d.Compute(shadows));
  EXPECT_EQ(2, d.CellColumns());
  EXPECT_EQ(2, d.CellRows());
  std::map<int, double> areaByDuration;  // square metres
  double total = 0;
  for (int i = 0; i < d.MicroRegions().length(); ++i) {
    const CMicroRegion& m = d.MicroRegions()[i];
    const double a = Area(m.m_pRegion) / 1e6;
    areaByDuration[m.m_nDuration] += a;
    total += a;
  }
  EXPECT_NEAR(62.0 * 62.0, total, 1e-3);
  EXPECT_NEAR(3600 - 675 + 63, areaByDuration[60], 1e-3);
  EXPECT_NEAR(62.0 * 62.0 - 2988, areaByDuration[120], 1e-3);
  EXPECT_EQ(2u, areaByDuration.size());

  d.StartLevelLines();
  EXPECT_NEAR(0, Length(d.CurrentLines()), 1e-9);
  d.NextLevelLines(1);
  EXPECT_NEAR(0, Length(d.CurrentLines()), 1e-9);  // empty levels carry over
  d.NextLevelLines(2);
  EXPECT_NEAR(0, Length(d.CurrentLines()), 1e-9);
  d.NextLevelLines(3);
  EXPECT_NEAR(376, Length(d.CurrentLines()), 1e-6);
}

// A 60 m square shaded at 8:00 and, at 9:00, a 4 m square inside it that
// touches no other line: in its grid cell the lines make the square's face
// and the island's, and the face must not cover the island. The square's
// ground gets 60 minutes, the island 0 (lit at the last step only), the open
// ground 120; with L = 30 the lines of v = 90 are the square's outline alone.
TEST(DurationRegionsIsland, FaceAroundAnIslandLeavesItOut) {
  Day run;
  CStepShadows shadows;
  AddStepRegion(shadows, MakeRegionFromRing(Rect(-30, -30, 60, 60)), 480);
  AddStepRegion(shadows, MakeRegionFromRing(Rect(-17, -17, 4, 4)), 540);
  AddEmptyStep(shadows);
  CDurationRegions d(run.params, run.steps, 10701, 30, 120);
  ASSERT_EQ(kDurationsDone, d.Compute(shadows));
  ASSERT_EQ(2, d.CellColumns());  // the island lies inside one cell
  std::map<int, double> areaByDuration;  // square metres
  for (int i = 0; i < d.MicroRegions().length(); ++i)
    areaByDuration[d.MicroRegions()[i].m_nDuration] += Area(d.MicroRegions()[i].m_pRegion) / 1e6;
  EXPECT_EQ(3u, areaByDuration.size());
  EXPECT_NEAR(16, areaByDuration[0], 1e-3);
  EXPECT_NEAR(3600 - 16, areaByDuration[60], 1e-3);
  EXPECT_NEAR(62.0 * 62.0 - 3600, areaByDuration[120], 1e-3);
  d.StartLevelLines();
  EXPECT_NEAR(16, Length(d.CurrentLines()), 1e-6);
  for (int j = 1; j <= 2; ++j) d.NextLevelLines(j);
  EXPECT_NEAR(16, Length(d.CurrentLines()), 1e-6);
  d.NextLevelLines(3);
  EXPECT_NEAR(240, Length(d.CurrentLines()), 1e-6);
}

// The interior point of a face with holes lies outside them, also where the
// outer ring's middle line runs through a hole; one ring gives the ring's own.
TEST(DurationRegionsHelpers, InteriorPointOutsideTheHoles) {
  CRingList rings;
  rings.append(Rect(0, 0, 10, 10));
  AcGePoint3d p;
  ASSERT_GT(RegionInteriorPoint(rings, p), 0);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(5000, 5000, 0)));
  rings.append(Rect(3, 4, 4, 2));  // across the middle line
  rings.append(Rect(0.5, 4.5, 1, 1));
  ASSERT_GT(RegionInteriorPoint(rings, p), 0);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(250, 5000, 0)));
  AcGePoint3d untouched(7, 7, 7);
  EXPECT_EQ(0, RegionInteriorPoint(CRingList(), untouched));
  EXPECT_EQ(7.0, untouched.z);
}

// 8:00 - 12:00 hourly, shaded at 9:00 only: lit 8:00 - 9:00 and 10:00 -
// 12:00, so 180 minutes in total and a longest run of 120.
TEST(DurationRegionsSelector, LongestRunAgainstTotal) {
  Day run;
  run.params.m_nEndMinBj = run.params.m_nEndMinSolar = 720;  // 8:00 - 12:00
  BuildStepMinutes(run.params, run.steps);
  CStepShadows shadows;
  AddStepRegion(shadows, MakeRegionFromRing(Rect(-10, -10, 20, 20)), 540);
  for (int selector : {10701, 10702}) {
    CDurationRegions d(run.params, run.steps, selector, 60, 240);
    ASSERT_EQ(kDurationsDone, d.Compute(shadows));
    int inside = -1;
    for (int i = 0; i < d.MicroRegions().length(); ++i) {
      const AcGePoint3d p = d.MicroRegions()[i].m_ptInterior;
      if (std::fabs(p.x) < 10000 && std::fabs(p.y) < 10000) inside = d.MicroRegions()[i].m_nDuration;
    }
    EXPECT_EQ(selector == 10701 ? 180 : 120, inside) << selector;
  }
}

// Steps without shadow keep their place: the whole-period and 0-minute
// regions leave out the last time step, not the last shadow.
TEST(DurationRegionsPeriod, StepsWithoutShadowCount) {
  Day run;  // 480, 540, 600
  CStepShadows none;
  ASSERT_TRUE(BuildStepShadows(run.params, run.steps, CShadowBuildingList(), CRoofEdgeList(), 0.1,
                               none));
  EXPECT_EQ(3, none.m_steps.length());
  EXPECT_EQ(0, none.m_regions.length());
  EXPECT_EQ(nullptr, WholePeriodRegion(none));

  struct Case {
    const char* name;
    bool shaded[3];
    double whole, zero;  // m2
  } cases[] = {
      {"shadows at the first two steps", {true, true, false}, 200, 0},
      {"empty step between", {true, false, true}, 100, 0},
      {"shaded at all but the last", {true, true, true}, 200, 0},
      {"same shadow twice", {true, true, false}, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool same = c.zero > 0;
    CStepShadows shadows;
    for (int s = 0; s < 3; ++s) {
      if (!c.shaded[s])
        AddEmptyStep(shadows);
      else
        AddStepRegion(shadows, MakeRegionFromRing(Rect(same ? 0 : 20 * s, 0, 10, 10)), 480 + 60 * s);
    }
    ASSERT_EQ(3, shadows.m_steps.length());
    for (auto [region, want] : {std::make_pair(WholePeriodRegion(shadows), c.whole),
                                std::make_pair(ZeroMinuteRegion(shadows), c.zero)}) {
      EXPECT_NEAR(want, region == nullptr ? 0 : Area(region) / 1e6, 1e-6);
      delete region;
    }
  }
}

// Random sites (millimetres): three hourly steps, each the union of random
// quadrilaterals, a long sliver and a small square inside a cell (an island
// that the face around it leaves out). The fast pair, cell and nesting loops
// and the indexed line searches give the same micro-regions, durations and
// level lines as the plain ones.
TEST(DurationRegionsFastPaths, MatchThePlainLoopsOnRandomSites) {
  isochrones_test::RandomSite rnd(11);
  for (int site = 0; site < 4; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    Day run;
    CStepShadows shadows;
    for (int s = 0; s < 3; ++s) {
      CRegionPtrList parts;
      rnd.AddQuads(parts, 4, 60, 40, 30, 1000);
      const double x = rnd(-60, 0);
      parts.append(MakeRegionFromRing(Rect(x, rnd(-60, 60), 70, 0.2)));
      parts.append(MakeRegionFromRing(Rect(4.3 + s, 4.4, 0.8, 0.9)));  // an island inside a cell
      AcDbRegion* step = UniteRegionList(parts);
      ASSERT_NE(nullptr, step);
      AddStepRegion(shadows, step, 480 + 60 * s);
    }
    CDurationRegions plain(run.params, run.steps, 10701, 30, 120);
    CDurationRegions fast(run.params, run.steps, 10701, 30, 120);
    plain.m_bPlain = true;
    ASSERT_EQ(kDurationsDone, plain.Compute(shadows));
    ASSERT_EQ(kDurationsDone, fast.Compute(shadows));
    ASSERT_EQ(plain.MicroRegions().length(), fast.MicroRegions().length());
    EXPECT_GT(plain.MicroRegions().length(), 30);
    for (int m = 0; m < plain.MicroRegions().length(); ++m) {
      EXPECT_EQ(plain.MicroRegions()[m].m_ptInterior, fast.MicroRegions()[m].m_ptInterior) << m;
      EXPECT_EQ(plain.MicroRegions()[m].m_nDuration, fast.MicroRegions()[m].m_nDuration) << m;
    }
    plain.StartLevelLines();
    fast.StartLevelLines();
    for (int j = 1; j <= plain.LastLevel(); ++j) {
      plain.NextLevelLines(j);
      fast.NextLevelLines(j);
      ASSERT_EQ(plain.CurrentLines().length(), fast.CurrentLines().length()) << j;
      for (int i = 0; i < plain.CurrentLines().length(); ++i) {
        const AcDbLine* a = plain.CurrentLines()[i];
        const AcDbLine* b = fast.CurrentLines()[i];
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a == nullptr) continue;
        EXPECT_EQ(a->startPoint(), b->startPoint());
        EXPECT_EQ(a->endPoint(), b->endPoint());
      }
    }
  }
}

// Boundary lines of regions whose sides lie within the tolerance of more than
// one earlier line (x = 10, 10.03 and then 10.015, in millimetres): the
// indexed searches cancel the same first line as the engine's, in either
// direction, so the lines left are the same.
TEST(DurationRegionsFastPaths, IndexedLineSearchesTakeTheFirstMatch) {
  auto box = [](double x0, double y0, double x1, double y1) {
    AcGePoint3dArray r;
    for (const AcGePoint2d& p : {AcGePoint2d(x0, y0), AcGePoint2d(x1, y0), AcGePoint2d(x1, y1),
                                 AcGePoint2d(x0, y1), AcGePoint2d(x0, y0)})
      r.append(AcGePoint3d(p.x, p.y, 0));
    return r;
  };
  const std::vector<std::vector<AcGePoint3dArray>> cases = {
      {box(0, 0, 10, 10), box(10.03, 0, 20, 10), box(10.015, 0, 5, 10)},
      {box(10.03, 0, 20, 10), box(0, 0, 10, 10), box(5, 0, 10.015, 10)},
      {box(0, 0, 10, 10), box(0, 0, 10, 10), box(0, 0, 10.01, 10.01), box(-5, -5, 10, 10)},
  };
  auto ends = [](const CLineList& lines) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < lines.length(); ++i) {
      if (lines[i] == nullptr) {
        out.push_back({});
        continue;
      }
      const AcGePoint3d s = lines[i]->startPoint(), e = lines[i]->endPoint();
      out.push_back({s.x, s.y, e.x, e.y});
    }
    return out;
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    std::vector<std::vector<std::vector<double>>> got[2];
    for (bool plain : {true, false}) {
      CRegionPtrList regions;
      for (const AcGePoint3dArray& r : cases[c]) regions.append(MakeRegionFromRing(r));
      CLineList lines, again;
      RegionBoundaryLines(regions, lines, 0.02, plain);
      got[plain].push_back(ends(lines));
      // The same lines cancelled against the last region's own.
      CRegionPtrList last;
      last.append(regions[regions.length() - 1]);
      RegionBoundaryLines(last, again, 0.02, plain);
      CancelSharedBoundaryLines(lines, again, 0.02, plain);
      got[plain].push_back(ends(again));
      FreeLines(lines);
      FreeLines(again);
      for (int i = 0; i < regions.length(); ++i) delete regions[i];
    }
    EXPECT_EQ(got[1], got[0]);
  }
}

// Long rings as united shadows make them: combs of long slanted teeth (many
// sides through each slab), star-shaped rings, a ring crossing itself; points
// anywhere in the box, at the vertices' heights and on the sides.
TEST(DurationRegionsFastPaths, RingRayAnswersAsTheRayTest) {
  isochrones_test::RandomSite rnd(5);
  std::vector<AcGePoint3dArray> rings;
  for (int teeth : {9, 40, 200}) {
    AcGePoint3dArray comb;
    comb.append(AcGePoint3d(0, 0, 0));
    for (int t = 0; t < teeth; ++t) {
      const double x = 10.0 * t, lean = rnd(0, 30);
      comb.append(AcGePoint3d(x + 2 + lean, rnd(80, 120), 0));
      comb.append(AcGePoint3d(x + 6 + lean, rnd(80, 120), 0));
      comb.append(AcGePoint3d(x + 10, 0.5 * (t % 2), 0));
    }
    comb.append(AcGePoint3d(10.0 * teeth, -20, 0));
    comb.append(AcGePoint3d(0, -20, 0));
    comb.append(comb[0]);
    rings.push_back(comb);
  }
  for (int n : {40, 400}) {
    AcGePoint3dArray star;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n, r = rnd(20, 100);
      star.append(AcGePoint3d(4.5e5 + r * std::cos(a), 3.1e6 + r * std::sin(a), 0));
    }
    star.append(star[0]);
    rings.push_back(star);
  }
  AcGePoint3dArray crossed;
  for (int k = 0; k < 60; ++k) crossed.append(AcGePoint3d(rnd(0, 50), rnd(0, 50), 0));
  crossed.append(crossed[0]);
  rings.push_back(crossed);
  for (size_t r = 0; r < rings.size(); ++r) {
    const AcGePoint3dArray& ring = rings[r];
    CRingRay ray(ring);
    CPlanBox box;
    box.SetRing(ring);
    std::vector<AcGePoint3d> points;
    for (int k = 0; k < 3000; ++k)
      points.push_back(AcGePoint3d(rnd(box.x0 - 1, box.x1 + 1), rnd(box.y0 - 1, box.y1 + 1), 0));
    for (int i = 0; i + 1 < ring.length(); ++i) {
      points.push_back(AcGePoint3d(rnd(box.x0, box.x1), ring[i].y, 0));
      points.push_back(ring[i]);
      points.push_back(ring[i] + (ring[i + 1] - ring[i]) * 0.5);
    }
    int inside = 0;
    for (const AcGePoint3d& p : points) {
      const bool want = IsPointInPolygonByRay(p, ring);
      inside += want ? 1 : 0;
      ASSERT_EQ(want, ray.Holds(p)) << "ring " << r << " at " << p.x << ", " << p.y;
    }
    EXPECT_GT(inside, 100) << r;
  }
}

namespace {

AcGePoint3dArray Ring(std::initializer_list<std::pair<double, double>> pts) {
  AcGePoint3dArray r;
  for (const auto& p : pts) r.append(AcGePoint3d(p.first, p.second, 0));
  r.append(r[0]);
  return r;
}

AcGePoint3dArray Box(double x0, double y0, double x1, double y1) {
  return Ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A square frame: the outer box less the inner one.
AcDbRegion* Frame(double x0, double y0, double x1, double y1, double wall) {
  AcDbRegion* r = MakeRegionFromRing(Box(x0, y0, x1, y1));
  AcDbRegion* hole = MakeRegionFromRing(Box(x0 + wall, y0 + wall, x1 - wall, y1 - wall));
  r->booleanOper(AcDb::kBoolSubtract, hole);
  delete hole;
  return r;
}

// Every loop's coordinates, to the last bit.
std::vector<std::vector<double>> Loops(const AcDbRegion* r) {
  std::vector<std::vector<double>> out;
  for (const std::vector<AcGePoint3d>& loop : r->region().loopPoints()) {
    out.emplace_back();
    for (const AcGePoint3d& p : loop) out.back().insert(out.back().end(), {p.x, p.y});
  }
  return out;
}

// Area of a less b (copies).
double AreaLess(const AcDbRegion* a, const AcDbRegion* b) {
  AcDbRegion* x = static_cast<AcDbRegion*>(a->clone());
  AcDbRegion* y = static_cast<AcDbRegion*>(b->clone());
  x->booleanOper(AcDb::kBoolSubtract, y);
  const double area = x->isNull() ? 0 : Area(x);
  delete x;
  delete y;
  return area;
}

}  // namespace

// Regions share a point exactly when they are grouped: sides met or crossed,
// one within another, or through a third; not when only their boxes meet or
// one lies in the other's hole.
TEST(StepShadowUnions, ApartGroupsJoinRegionsThatShareAPoint) {
  using Groups = std::vector<std::vector<int>>;
  const struct Case {
    const char* name;
    std::vector<AcDbRegion*> regions;
    Groups want;
  } cases[] = {
      {"apart", {MakeRegionFromRing(Box(0, 0, 10, 10)), MakeRegionFromRing(Box(20, 0, 30, 10))}, {{0}, {1}}},
      {"a side shared",
       {MakeRegionFromRing(Box(0, 0, 10, 10)), MakeRegionFromRing(Box(10, 2, 20, 8))}, {{0, 1}}},
      {"a corner shared",
       {MakeRegionFromRing(Box(0, 0, 10, 10)), MakeRegionFromRing(Box(10, 10, 20, 20))}, {{0, 1}}},
      {"crossing sides",
       {MakeRegionFromRing(Box(0, 4, 30, 6)), MakeRegionFromRing(Box(14, -10, 16, 20))}, {{0, 1}}},
      {"one within the other, either way",
       {MakeRegionFromRing(Box(40, 40, 60, 60)), MakeRegionFromRing(Box(0, 0, 100, 100)),
        MakeRegionFromRing(Box(45, 45, 50, 50))},
       {{0, 1, 2}}},
      {"an island in a hole",
       {Frame(0, 0, 100, 100, 10), MakeRegionFromRing(Box(40, 40, 60, 60)), MakeRegionFromRing(Box(5, 5, 8, 8))},
       {{0, 2}, {1}}},
      {"slanted strips whose boxes meet",
       {MakeRegionFromRing(Ring({{0, 0}, {100, 100}, {100, 103}, {0, 3}})),
        MakeRegionFromRing(Ring({{0, 10}, {100, 110}, {100, 113}, {0, 13}}))},
       {{0}, {1}}},
      {"joined through a later one",
       {MakeRegionFromRing(Box(0, 0, 10, 10)), MakeRegionFromRing(Box(50, 0, 60, 10)),
        MakeRegionFromRing(Box(200, 0, 210, 10)), MakeRegionFromRing(Box(5, 4, 55, 6))},
       {{0, 1, 3}, {2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<const AcDbRegion*> view(c.regions.begin(), c.regions.end());
    EXPECT_EQ(c.want, ApartGroups(view));
    for (AcDbRegion* r : c.regions) delete r;
  }
}

// Random sets of overlapping and touching shadows, frames with islands in
// their holes among them, in clusters apart: the fast union is the fold one
// at a time to the last bit. A chain of shadows beyond kGroupBlock is folded
// pairwise: the same region to the grid of the Boolean operations.
TEST(StepShadowUnions, FastUnionIsTheFoldOneAtATime) {
  isochrones_test::RandomSite rnd(64);
  auto make = [&rnd](CRegionPtrList& list, int clusters, int chain) {
    for (int c = 0; c < clusters; ++c) {
      CRegionPtrList quads;
      rnd.AddQuads(quads, 1 + c % 9, 15, 30, 20, 1000);
      for (int i = 0; i < quads.length(); ++i) {
        quads[i]->transformBy(AcGeMatrix3d::translation(AcGeVector3d(c % 4 * 2e5, c / 4 * 2e5, 0)));
        list.append(quads[i]);
      }
      const double x = c % 4 * 2e5 + 60e3, y = c / 4 * 2e5;
      if (c % 3 == 0) {  // a frame with an island in its hole and a box on its side
        list.append(Frame(x, y, x + 40e3, y + 40e3, 5e3));
        list.append(MakeRegionFromRing(Box(x + 15e3, y + 15e3, x + 25e3, y + 25e3)));
        list.append(MakeRegionFromRing(Box(x + 40e3, y + 10e3, x + 50e3, y + 20e3)));
      }
    }
    for (int k = 0; k < chain; ++k) {  // askew strips, each over the one before
      const double x = 1e6 + 7e3 * k + rnd(0, 2e3), y = rnd(0, 3e3);
      list.append(MakeRegionFromRing(Ring({{x, y}, {x + 9e3, y + 1e3}, {x + 8e3, y + 6e3}, {x - 1e3, y + 5e3}})));
    }
  };
  for (int chain : {0, 3 * int(kGroupBlock)}) {
    SCOPED_TRACE("chain " + std::to_string(chain));
    CRegionPtrList lists[2];
    isochrones_test::RandomSite again = rnd;
    make(lists[0], 12, chain);
    rnd = again;
    make(lists[1], 12, chain);
    AcDbRegion* plain = UniteApartGroups(lists[0], true);
    AcDbRegion* fast = UniteApartGroups(lists[1]);
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, fast);
    EXPECT_TRUE(lists[0].isEmpty() && lists[1].isEmpty());
    if (chain == 0) {
      EXPECT_EQ(Loops(plain), Loops(fast));
    } else {
      // Crossings moved by the grid (1e-6) at most: ten grid steps along the sides.
      double perimeter = 0;
      plain->getPerimeter(perimeter);
      EXPECT_EQ(Loops(plain).size(), Loops(fast).size());
      EXPECT_LT(AreaLess(plain, fast), 1e-5 * perimeter);
      EXPECT_LT(AreaLess(fast, plain), 1e-5 * perimeter);
    }
    delete plain;
    delete fast;
  }
}

// Blocks of boxes apart (each block's shadows meeting or not, fewer than
// kGroupBlock to a block), under a low sun from three sides and a high one:
// every step's shadow built the fast way is the plain fold's, to the last bit.
TEST(StepShadowUnions, StepShadowsAreThePlainFolds) {
  kdhost::HostFixture host;
  isochrones_test::RandomSite rnd(17);
  CShadowBuildingList buildings;
  for (int block = 0; block < 6; ++block)
    for (int k = 0; k < 8; ++k) {
      const double x = block % 3 * 600 + rnd(0, 80), y = block / 3 * 600 + rnd(0, 80);
      CShadowBuilding b;
      ASSERT_TRUE(b.LoadFromEntityMm(engine_test::AddBox(x, y, x + rnd(8, 30), y + rnd(8, 20), 0, rnd(10, 60))));
      buildings.append(b);
    }
  Day run;
  CSolarStepArray steps;
  const double sun[][2] = {{0.6, 6}, {1.5, 4}, {2.6, 6}, {1.6, 0.8}};  // shadow azimuth, cot(altitude)
  for (int s = 0; s < 4; ++s) {
    CSolarStep step;
    step.m_dShadowAzimuth = sun[s][0];
    step.m_dCotAltitude = sun[s][1];
    step.m_dAltitude = std::atan(1 / sun[s][1]);
    step.m_dMinute = 480 + 60 * s;
    steps.Add(step);
  }
  CStepShadows plain, fast;
  ASSERT_TRUE(BuildStepShadows(run.params, steps, buildings, CRoofEdgeList(), 0.1, plain, true));
  ASSERT_TRUE(BuildStepShadows(run.params, steps, buildings, CRoofEdgeList(), 0.1, fast));
  ASSERT_EQ(4, plain.m_steps.length());
  ASSERT_EQ(4, fast.m_steps.length());
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(nullptr, plain.m_steps[s]);
    ASSERT_NE(nullptr, fast.m_steps[s]);
    EXPECT_EQ(Loops(plain.m_steps[s]), Loops(fast.m_steps[s])) << s;
  }
}
