// The fast per-step run against the plain one on random sites: every point
// and step must decide alike, whatever the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <system_error>
#include <vector>

#include "BuildingRecord.h"
#include "ParallelRun.h"
#include "TestDrawing.h"

namespace {
using engine_test::WinterSun;

AcGeCircArc2d BoundingCircle(const AcGePoint3dArray& pts) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < pts.length(); ++i) {
    x0 = std::min(x0, pts[i].x), y0 = std::min(y0, pts[i].y);
    x1 = std::max(x1, pts[i].x), y1 = std::max(y1, pts[i].y);
  }
  AcGePoint2d c((x0 + x1) / 2, (y0 + y1) / 2);
  return AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
}

// The steps of 08:00-16:00 (or from the first minute to as long before
// midnight) on the winter solstice, every interval minutes, with the
// drawing's north at the given angle.
CSolarStepArray WinterSteps(const char* interval, double north, int first = 480) {
  CAnalysisParams params;
  CPanelTimes panel;
  panel.nStartMinBj = first, panel.nEndMinBj = 1440 - first;
  panel.nStartMinSolar = first, panel.nEndMinSolar = 1440 - first;
  panel.dSunriseHour = 7.3, panel.dSunsetHour = 16.7;
  panel.strInterval = interval;
  FillAnalysisParams(params, panel, 1.0);
  params.m_dNorthAngle = north;
  WinterSun sun;
  CStepInputs in;
  in.nHour = 8;
  CSolarStepArray steps;
  BuildSolarStepTable(params, in, sun, steps);
  return steps;
}

struct Site {
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  CSolarStepArray steps;
  CSamplePointArray points;
  double limit = 0, facade = 0;
};

// Buildings of 3-6 sides (some rotated boxes, some L shapes), free walls of
// two points, sloped faces and roof lines on some buildings, and points
// placed on walls, at corners, on roof edges at roof height, inside
// outlines and at random. scale 1000 makes a millimetre drawing.
Site MakeSite(unsigned seed) {
  std::mt19937 rng(seed);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
  Site site;
  const double scale = seed % 4 == 3 ? 1000.0 : 1.0;
  const int nb = 10 + pick(16);
  std::vector<double> tops;
  for (int i = 0; i < nb; ++i) {
    CBuildingRecord b;
    double cx = uni(-120, 120), cy = uni(-120, 120), rot = pick(3) == 0 ? 0.0 : uni(0, M_PI);
    double w = uni(4, 30), d = uni(4, 20);
    std::vector<AcGePoint2d> local;
    int kind = pick(5);
    if (kind == 0) {
      local = {{-w / 2, 0}, {w / 2, 0}};  // a wall of two points
    } else if (kind == 1) {
      local = {{0, 0}, {w, 0}, {w, d / 2}, {w / 2, d / 2}, {w / 2, d}, {0, d}};  // L shape
    } else if (kind == 2) {
      for (int k = 0; k < 5; ++k) {
        double a = k * 2 * M_PI / 5 + uni(-0.3, 0.3);
        local.push_back({w / 2 * std::cos(a), d / 2 * std::sin(a)});
      }
    } else {
      local = {{0, 0}, {w, 0}, {w, d}, {0, d}};
    }
    for (const AcGePoint2d& p : local) {
      double x = cx + p.x * std::cos(rot) - p.y * std::sin(rot);
      double y = cy + p.x * std::sin(rot) + p.y * std::cos(rot);
      b.m_outline.append(AcGePoint3d(x * scale, y * scale, 0));
    }
    if (local.size() > 2) b.m_outline.append(b.m_outline[0]);
    b.m_dBase = (pick(4) == 0 ? uni(0, 10) : 0.0) * scale;
    b.m_dHeight = (pick(5) == 0 ? (double)(3 + pick(4)) * 3 : uni(3, 60)) * scale;
    b.m_circle = BoundingCircle(b.m_outline);
    tops.push_back(b.m_dBase + b.m_dHeight);
    site.buildings.Add(b);
  }
  // Roofs on some box and L buildings: a sloped face over the first three
  // corners, and a ridge line.
  for (int i = 0; i < nb; ++i) {
    const AcGePoint3dArray& o = site.buildings[i].m_outline;
    if (o.length() < 4 || pick(3) != 0) continue;
    double top = tops[i], rise = uni(1, 6) * scale;
    CRoofRecord face;
    face.m_bLine = 0;
    face.m_points.append(AcGePoint3d(o[0].x, o[0].y, top));
    face.m_points.append(AcGePoint3d(o[1].x, o[1].y, top));
    face.m_points.append(AcGePoint3d(o[2].x, o[2].y, top + rise));
    if (pick(2)) face.m_points.append(AcGePoint3d(o[3].x, o[3].y, top + rise));
    face.m_points.append(face.m_points[0]);
    face.m_circle = BoundingCircle(face.m_points);
    site.roofs.Add(face);
    CRoofRecord line;
    line.m_bLine = 1;
    AcGePoint3d a((o[1].x + o[2].x) / 2, (o[1].y + o[2].y) / 2, top + rise);
    AcGePoint3d c((o[0].x + o[3].x) / 2, (o[0].y + o[3].y) / 2, top + uni(0, 2) * rise);
    line.m_points.append(a);
    line.m_points.append(c);
    line.m_dRoofLevel = pick(3) == 0 ? top + rise / 2 : top;
    line.m_circle = BoundingCircle(line.m_points);
    site.roofs.Add(line);
  }
  auto addPoint = [&](double x, double y, double z) {
    CSamplePoint p;
    p.m_pt.set(x, y, z);
    site.points.Add(p);
  };
  for (int k = 0; k < 160; ++k) {
    int i = pick(nb);
    const CBuildingRecord& b = site.buildings[i];
    const AcGePoint3dArray& o = b.m_outline;
    int v = pick(o.length() - 1 > 0 ? o.length() - 1 : 1);
    const AcGePoint3d& a = o[v];
    const AcGePoint3d& c = o[(v + 1) % o.length()];
    double top = tops[i], t = uni(0, 1);
    switch (k % 8) {
      case 0: addPoint(a.x + t * (c.x - a.x), a.y + t * (c.y - a.y), uni(0, top)); break;  // wall
      case 1: addPoint(a.x, a.y, pick(2) ? 0.0 : uni(0, top)); break;                      // corner
      case 2: addPoint(a.x, a.y, top); break;                                             // roof corner
      case 3: addPoint((a.x + c.x) / 2, (a.y + c.y) / 2, top); break;                     // roof edge
      case 4: addPoint(b.m_circle.center().x, b.m_circle.center().y, uni(0, top)); break;  // inside
      case 5: addPoint(a.x + t * (c.x - a.x), a.y + t * (c.y - a.y), b.m_dBase); break;   // wall foot
      default: addPoint(uni(-150, 150) * scale, uni(-150, 150) * scale, uni(0, 20) * scale);
    }
  }
  for (int r = 0; r < site.roofs.GetSize(); ++r) {  // on roof lines and sloped faces
    const AcGePoint3dArray& pts = site.roofs[r].m_points;
    addPoint(pts[0].x, pts[0].y, pts[0].z);
    addPoint((pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2, (pts[0].z + pts[1].z) / 2);
  }

  const char* intervals[] = {"1", "5", "10"};
  const char* interval = intervals[pick(3)];
  const double north = pick(2) ? M_PI / 2 : uni(0, 2 * M_PI);
  site.steps = WinterSteps(interval, north);
  if (seed % 5 == 1) site.limit = 15, site.facade = uni(0, 2 * M_PI);
  return site;
}

std::vector<int> Minutes(const CSamplePoint& p) {
  return std::vector<int>(p.m_shadedMinutes.GetData(),
                          p.m_shadedMinutes.GetData() + p.m_shadedMinutes.GetSize());
}

// The fast run on the points, every point's minutes checked against the
// plain run's; answers the plain run's count of shaded point-steps.
long ExpectThePlainRunsMinutes(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                               const CSolarStepArray& steps, const CSamplePointArray& points,
                               double limit = 0, double facade = 0, int threads = 1) {
  CSamplePointArray want = points, got = points;
  TestFacadePointsPerStepReference(buildings, roofs, steps, limit, facade, want);
  TestFacadePointsPerStepThreads(buildings, roofs, steps, limit, facade, got, threads);
  long shaded = 0;
  for (INT_PTR i = 0; i < got.GetSize(); ++i) {
    EXPECT_EQ(Minutes(want[i]), Minutes(got[i])) << "point " << i;
    shaded += want[i].m_shadedMinutes.GetSize();
  }
  return shaded;
}
}  // namespace

TEST(FastPointRun, MatchesThePlainRunOnRandomSites) {
  long shaded = 0, pointSteps = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    Site site = MakeSite(seed);
    CSamplePointArray want = site.points;
    TestFacadePointsPerStepReference(site.buildings, site.roofs, site.steps, site.limit,
                                     site.facade, want);
    // threads 0: each point run alone, which takes the points one by one
    // rather than a group of nearby points at once.
    for (int threads : {1, 4, 0}) {
      CSamplePointArray got = site.points;
      if (threads > 0) {
        TestFacadePointsPerStepThreads(site.buildings, site.roofs, site.steps, site.limit,
                                       site.facade, got, threads);
      } else {
        for (INT_PTR i = 0; i < got.GetSize(); ++i) {
          CSamplePointArray one;
          one.Add(got[i]);
          TestFacadePointsPerStepThreads(site.buildings, site.roofs, site.steps, site.limit,
                                         site.facade, one, 1);
          got[i] = one[0];
        }
      }
      int differing = 0;
      for (INT_PTR i = 0; i < got.GetSize(); ++i)
        if (Minutes(got[i]) != Minutes(want[i])) {
          ++differing;
          ADD_FAILURE() << "site " << seed << " threads " << threads << " point " << i << " ("
                        << got[i].m_pt.x << ", " << got[i].m_pt.y << ", " << got[i].m_pt.z << ")";
        }
      EXPECT_EQ(0, differing) << "site " << seed;
    }
    for (INT_PTR i = 0; i < want.GetSize(); ++i) shaded += want[i].m_shadedMinutes.GetSize();
    pointSteps += want.GetSize() * site.steps.GetSize();
  }
  // The sites must shade a fair share of the point-steps, or the check is idle.
  EXPECT_GT(shaded, pointSteps / 10);
  EXPECT_LT(shaded, pointSteps * 9 / 10);
}

// Steps in no order (their bearings no longer turn one way and |cot| no
// longer falls then rises, so the run can use neither) and steps from
// before sunrise to after sunset (the sun below the horizon: cot < 0).
TEST(FastPointRun, MatchesThePlainRunWithStepsInNoOrderOrAtNight) {
  for (unsigned seed = 30; seed < 36; ++seed) {
    Site site = MakeSite(seed);
    std::mt19937 rng(seed);
    CSolarStepArray steps;
    if (seed < 34) {
      std::vector<INT_PTR> order(site.steps.GetSize());
      for (size_t k = 0; k < order.size(); ++k) order[k] = (INT_PTR)k;
      std::shuffle(order.begin(), order.end(), rng);
      for (INT_PTR k : order) steps.Add(site.steps[k]);
    } else {
      steps = WinterSteps("5", M_PI / 2, 420);
      EXPECT_LT(steps[0].m_dCotAltitude, 0);
    }
    SCOPED_TRACE(testing::Message() << "site " << seed);
    EXPECT_GT(ExpectThePlainRunsMinutes(site.buildings, site.roofs, steps, site.points, site.limit,
                                        site.facade, 2),
              0);
  }
}

// Worker threads that cannot be started (the process limit reached): the
// run goes on with those that did, down to the calling thread, and every
// point's minutes are those of the run where all started.
TEST(FastPointRun, SameMinutesWhenThreadsCannotStart) {
  for (unsigned seed = 40; seed < 44; ++seed) {
    Site site = MakeSite(seed);
    CSamplePointArray normal = site.points;
    TestFacadePointsPerStepThreads(site.buildings, site.roofs, site.steps, site.limit, site.facade, normal, 8);
    for (int refused : {1, 2, 5}) {
      CSamplePointArray got = site.points;
      {
        // The hook is cleared however the run ends.
        struct HookScope {
          ~HookScope() { SetParallelStartHookForTest(nullptr); }
        } scope;
        SetParallelStartHookForTest([refused](int n) {
          if (n >= refused) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
        TestFacadePointsPerStepThreads(site.buildings, site.roofs, site.steps, site.limit, site.facade, got, 8);
      }
      for (INT_PTR i = 0; i < got.GetSize(); ++i)
        EXPECT_EQ(Minutes(normal[i]), Minutes(got[i])) << "site " << seed << " refused from " << refused
                                                       << " point " << i;
    }
  }
}

// Minutes already in a point's list stay first; the run appends.
TEST(FastPointRun, AppendsToTheMinutesHeld) {
  Site site = MakeSite(2);
  CSamplePointArray want = site.points, got = site.points;
  for (INT_PTR i = 0; i < want.GetSize(); ++i) want[i].m_shadedMinutes.Add(1), got[i].m_shadedMinutes.Add(1);
  TestFacadePointsPerStepReference(site.buildings, site.roofs, site.steps, 0, 0, want);
  TestFacadePointsPerStep(site.buildings, site.roofs, site.steps, 0, 0, got);
  for (INT_PTR i = 0; i < got.GetSize(); ++i) ASSERT_EQ(Minutes(want[i]), Minutes(got[i])) << i;
}

// Points whose ray at some step passes exactly through a corner or meets a
// wall exactly at its top (and a hair off either), on boxes, an L shape, a
// raised box, a crossed outline and an open one, with the steps in either
// order: the cases the fast run's margins are for.
TEST(FastPointRun, MatchesThePlainRunOnGrazingRays) {
  auto outline = [](std::vector<AcGePoint2d> pts, bool close) {
    AcGePoint3dArray o;
    for (const AcGePoint2d& p : pts) o.append(AcGePoint3d(p.x, p.y, 0));
    if (close) o.append(o[0]);
    return o;
  };
  struct Shape {
    AcGePoint3dArray o;
    double base, height;
  };
  std::vector<Shape> shapes = {
      {outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true), 0, 30},
      {outline({{40, 0}, {60, 0}, {60, 5}, {50, 5}, {50, 12}, {40, 12}}, true), 0, 18},
      {outline({{0, 40}, {12, 40}, {12, 52}, {0, 52}}, true), 6, 12},
      {outline({{60, 40}, {80, 60}, {80, 40}, {60, 60}}, true), 0, 20},  // crossed
      {outline({{-30, -30}, {-10, -30}, {-10, -20}}, false), 0, 15},      // open
  };
  CSolarStepArray steps = WinterSteps("1", M_PI / 2);
  CBuildingRecordArray buildings;
  for (const Shape& s : shapes) {
    CBuildingRecord b;
    b.m_outline = s.o;
    b.m_dBase = s.base, b.m_dHeight = s.height;
    b.m_circle = BoundingCircle(s.o);
    buildings.Add(b);
  }
  CSamplePointArray points;
  for (const Shape& s : shapes) {
    const double top = s.base + s.height;
    for (int v = 0; v + 1 < s.o.length(); ++v) {
      AcGePoint3d corner = s.o[v], mid((s.o[v].x + s.o[v + 1].x) / 2, (s.o[v].y + s.o[v + 1].y) / 2, 0);
      for (INT_PTR k = 7; k < steps.GetSize(); k += 59) {
        const double b = steps[k].m_dShadowAzimuth + M_PI, cot = steps[k].m_dCotAltitude;
        for (double t : {4.0, 23.7}) {
          for (const AcGePoint3d& at : {corner, mid}) {
            double x = at.x - t * std::cos(b), y = at.y - t * std::sin(b);
            for (double dz : {0.0, 1e-7, -1e-7, 3e-6, -3e-6}) {
              CSamplePoint p;
              p.m_pt.set(x, y, top - t / cot + dz);
              points.Add(p);
            }
            CSamplePoint p;
            p.m_pt.set(x + 1e-7, y, s.base);
            points.Add(p);
          }
        }
      }
    }
  }
  for (bool reversed : {false, true}) {
    CSolarStepArray order;
    for (INT_PTR k = 0; k < steps.GetSize(); ++k)
      order.Add(steps[reversed ? steps.GetSize() - 1 - k : k]);
    CSamplePointArray want = points, got = points;
    TestFacadePointsPerStepReference(buildings, CRoofRecordArray(), order, 0, 0, want);
    TestFacadePointsPerStepThreads(buildings, CRoofRecordArray(), order, 0, 0, got, 1);
    long shaded = 0;
    for (INT_PTR i = 0; i < got.GetSize(); ++i) {
      EXPECT_EQ(Minutes(want[i]), Minutes(got[i]))
          << (reversed ? "reversed " : "") << "point " << i << " (" << got[i].m_pt.x << ", "
          << got[i].m_pt.y << ", " << got[i].m_pt.z << ")";
      shaded += want[i].m_shadedMinutes.GetSize();
    }
    EXPECT_GT(shaded, (long)points.GetSize() * steps.GetSize() / 10);
  }
}

// Groups of nearby points share the search for the records that can shade
// them: points spread about the tip of a tower's longest shadow, whose
// centre lies beyond its reach while the nearer points are shaded.
TEST(FastPointRun, MatchesThePlainRunAtTheTipsOfLongShadows) {
  CSolarStepArray steps = WinterSteps("5", M_PI / 2);
  CBuildingRecordArray buildings;
  CSamplePointArray points;
  const INT_PTR last = steps.GetSize() - 1;
  for (int i = 0; i < 4; ++i) {
    // Slim towers far apart, each with points about the tip of its shadow
    // at the first or the last step.
    const double x0 = (i % 2) * 900.0, y0 = (i / 2) * 900.0, height = 40 + 10 * i;
    CBuildingRecord b;
    for (AcGePoint2d c : {AcGePoint2d(0, 0), AcGePoint2d(4, 0), AcGePoint2d(4, 4), AcGePoint2d(0, 4), AcGePoint2d(0, 0)})
      b.m_outline.append(AcGePoint3d(x0 + c.x, y0 + c.y, 0));
    b.m_dBase = 0, b.m_dHeight = height;
    b.m_circle = BoundingCircle(b.m_outline);
    buildings.Add(b);
    const CSolarStep& step = steps[i % 2 ? last : 0];
    const double bearing = step.m_dShadowAzimuth, reach = height * step.m_dCotAltitude;
    const double cs = std::cos(bearing), sn = std::sin(bearing);
    for (int a = -12; a <= 12; ++a)
      for (int c = -2; c <= 2; ++c) {
        const double along = reach + 8 + 1.5 * a, across = 0.3 * c;
        CSamplePoint p;
        p.m_pt.set(x0 + 2 + along * cs - across * sn, y0 + 2 + along * sn + across * cs, 0);
        points.Add(p);
      }
  }
  EXPECT_GT(ExpectThePlainRunsMinutes(buildings, CRoofRecordArray(), steps, points), 0);
}

// A crowded site: a small group of points with hundreds of records in the
// reach of the longest shadow is run point by point, a large one together,
// and many points at one place a few at a time.
TEST(FastPointRun, MatchesThePlainRunOnACrowdedSite) {
  const CSolarStepArray steps = WinterSteps("10", M_PI / 2);
  CBuildingRecordArray buildings;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      CBuildingRecord b;
      const double x0 = i * 30.0, y0 = j * 30.0, w = 12 + (i * 7 + j * 3) % 9;
      for (AcGePoint2d c : {AcGePoint2d(0, 0), AcGePoint2d(w, 0), AcGePoint2d(w, 8), AcGePoint2d(0, 8), AcGePoint2d(0, 0)})
        b.m_outline.append(AcGePoint3d(x0 + c.x, y0 + c.y, 0));
      b.m_dBase = 0, b.m_dHeight = 10 + (i * 13 + j * 29) % 50;
      b.m_circle = BoundingCircle(b.m_outline);
      buildings.Add(b);
    }
  CSamplePointArray points;
  auto add = [&](double x, double y, double z) {
    CSamplePoint p;
    p.m_pt.set(x, y, z);
    points.Add(p);
  };
  for (int k = 0; k < 5; ++k) add(301 + 2 * k, 312, k);                       // a small group
  for (int k = 0; k < 40; ++k) add(241 + (k % 8) * 3, 402 + (k / 8) * 3, 0);  // a large one
  for (int k = 0; k < 100; ++k) add(455.5, 287.25, 2);                        // one place, many times
  EXPECT_GT(ExpectThePlainRunsMinutes(buildings, CRoofRecordArray(), steps, points), 0);
}

// Records far beyond the plan's spans: the grid's size and counts overflow
// nothing (its cells were once a product of spans, and cast before capping),
// and far records change no point's minutes at the origin.
TEST(FastPointRun, RecordsFarBeyondTheSiteChangeNothingNear) {
  const CSolarStepArray steps = WinterSteps("10", M_PI / 2);
  auto box = [](double x0, double y0, double x1, double y1, double height) {
    CBuildingRecord b;
    for (AcGePoint2d c : {AcGePoint2d(x0, y0), AcGePoint2d(x1, y0), AcGePoint2d(x1, y1), AcGePoint2d(x0, y1),
                          AcGePoint2d(x0, y0)})
      b.m_outline.append(AcGePoint3d(c.x, c.y, 0));
    b.m_dBase = 0, b.m_dHeight = height;
    b.m_circle = BoundingCircle(b.m_outline);
    return b;
  };
  CBuildingRecordArray near;
  for (int i = 0; i < 6; ++i) near.Add(box(i * 25.0, (i % 2) * 30.0, i * 25.0 + 15, (i % 2) * 30.0 + 10, 18 + 9 * i));
  CSamplePointArray points;
  for (int k = 0; k < 60; ++k) {
    CSamplePoint p;
    p.m_pt.set((k % 15) * 10.0 - 5, (k / 15) * 20.0 - 12, (k % 3) * 1.5);
    points.Add(p);
  }
  CSamplePointArray want = points;
  TestFacadePointsPerStepThreads(near, CRoofRecordArray(), steps, 0, 0, want, 1);
  const struct {
    const char* name;
    double x0, y0, x1, y1;
  } far[] = {
      {"east", 5e307, 0, 6e307, 10},
      {"north", 0, 5e307, 10, 6e307},
      {"west and south", -1e307, -1e307, -9e306, -9e306},
      {"its centre beyond any double", 1.5e308, 0, 1.7e308, 10},
  };
  for (const auto& f : far) {
    CBuildingRecordArray buildings;
    buildings.Copy(near);
    buildings.Add(box(f.x0, f.y0, f.x1, f.y1, 30));
    CSamplePointArray got = points;
    TestFacadePointsPerStepThreads(buildings, CRoofRecordArray(), steps, 0, 0, got, 1);
    for (INT_PTR i = 0; i < got.GetSize(); ++i) EXPECT_EQ(Minutes(want[i]), Minutes(got[i])) << f.name << ", point " << i;
  }
}

// Step indices for runs that judge the steps themselves: the records' own
// answers, step by step.
TEST(FastPointRun, FindsShadedStepIndices) {
  Site site = MakeSite(5);
  std::vector<AcGePoint3d> pts;
  for (INT_PTR i = 0; i < site.points.GetSize(); ++i) pts.push_back(site.points[i].m_pt);
  std::vector<std::vector<int>> got;
  FindShadedSteps(site.buildings, site.roofs, site.steps, pts, got, 2);
  ASSERT_EQ(pts.size(), got.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    std::vector<int> want;
    for (INT_PTR k = 0; k < site.steps.GetSize(); ++k) {
      bool shaded = false;
      for (INT_PTR b = 0; !shaded && b < site.buildings.GetSize(); ++b)
        shaded = site.buildings[b].IsPointShaded(pts[i], site.steps[k]);
      for (INT_PTR r = 0; !shaded && r < site.roofs.GetSize(); ++r)
        shaded = site.roofs[r].IsPointShaded(pts[i], site.steps[k]);
      if (shaded) want.push_back((int)k);
    }
    EXPECT_EQ(want, got[i]) << "point " << i;
  }
}
