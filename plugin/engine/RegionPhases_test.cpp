#include "RegionPhases.h"

#include <gtest/gtest.h>

#include <memory>

#include "dbents.h"
#include "dbregion.h"

namespace {

// regions[i] is the strip x in [i, i + width], y in [0, 10], so the extents of
// a fold tell which indices went into it: a union spans [lo, hi + width], an
// intersection [hi, lo + width].
struct Strips {
  CRegionPtrList list;
  explicit Strips(int count, double width = 1000) {
    for (int i = 0; i < count; ++i) {
      AcGePoint3d p[4] = {{double(i), 0, 0}, {i + width, 0, 0}, {i + width, 10, 0}, {double(i), 10, 0}};
      AcDbVoidPtrArray curves, regions;
      for (int k = 0; k < 4; ++k) curves.append(new AcDbLine(p[k], p[(k + 1) % 4]));
      EXPECT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
      for (int k = 0; k < curves.length(); ++k) delete static_cast<AcDbLine*>(curves[k]);
      list.append(static_cast<AcDbRegion*>(regions[0]));
    }
  }
  ~Strips() {
    for (int i = 0; i < list.length(); ++i) delete list[i];
  }
};

// {min x, max x} of a result, or {-1, -1} for null.
std::pair<double, double> Span(AcDbRegion* r) {
  std::unique_ptr<AcDbRegion> own(r);
  if (!r) return {-1, -1};
  AcDbExtents ext;
  EXPECT_EQ(Acad::eOk, r->getGeomExtents(ext));
  return {ext.minPoint().x, ext.maxPoint().x};
}

}  // namespace

TEST(RegionPhases, StepCounts) {
  EXPECT_EQ(8, StepsForDuration(120, 60, 480, 960));
  EXPECT_EQ(2, StepsForDuration(120, 60, 480, 560));
  EXPECT_EQ(-1, StepsForDuration(0, 60, 480, 960));
  EXPECT_EQ(-1, StepsForDuration(120, 60, 960, 480));
  EXPECT_EQ(-1, CountSteps(0, 60));
  EXPECT_EQ(-1, CountSteps(480, 0));
  EXPECT_EQ(9, CountSteps(480, 60));
}

TEST(RegionPhases, ListFolds) {
  Strips s(4);
  EXPECT_EQ(std::make_pair(0.0, 1002.0), Span(UniteRegions(s.list)));      // 0..2, last left out
  EXPECT_EQ(std::make_pair(2.0, 1000.0), Span(IntersectRegions(s.list)));
  CRegionPtrList two;
  two.append(s.list[0]);
  two.append(s.list[1]);
  EXPECT_EQ(std::make_pair(0.0, 1000.0), Span(UniteRegions(two)));        // a copy of the first
  EXPECT_EQ(nullptr, UniteRegions(CRegionPtrList()));
  CRegionPtrList one;
  one.append(s.list[3]);
  EXPECT_EQ(std::make_pair(3.0, 1003.0), Span(IntersectRegions(one)));  // a single step itself

  // Steps without shadow stay in the list: the last step is dropped, not the
  // last shadow; an empty step empties the intersection.
  CRegionPtrList gaps;
  gaps.append(s.list[0]);
  gaps.append(s.list[2]);
  gaps.append(nullptr);
  EXPECT_EQ(std::make_pair(0.0, 1002.0), Span(UniteRegions(gaps)));
  EXPECT_EQ(std::make_pair(2.0, 1000.0), Span(IntersectRegions(gaps)));
  gaps[2] = s.list[3];
  gaps.insertAt(1, nullptr);
  EXPECT_EQ(std::make_pair(0.0, 1002.0), Span(UniteRegions(gaps)));
  EXPECT_EQ(nullptr, IntersectRegions(gaps));

  CRegionPtrList owned;
  owned.append(nullptr);
  for (int i = 0; i < 3; ++i) owned.append(static_cast<AcDbRegion*>(s.list[i]->clone()));
  EXPECT_EQ(std::make_pair(0.0, 1002.0), Span(UniteRegionList(owned)));
  EXPECT_EQ(0, owned.length());
  EXPECT_EQ(nullptr, IntersectRegionList(owned));
}

TEST(RegionPhases, WindowSchemes) {
  struct Case {
    const char* name;
    AcDbRegion* (*fn)(const CRegionPtrList&, int, int, int, int);
    int count, start, end, step, duration;
    double lo, hi;  // -1, -1: null
  } cases[] = {
      // n = 8, m = 9, k = 0: R1 = 0..7, R2 = 8..1, R3 = 0..7.
      {"windows", IntersectShadowWindows, 9, 480, 960, 60, 120, 7.0, 1001.0},
      {"windows, too few regions", IntersectShadowWindows, 8, 480, 960, 60, 120, -1, -1},
      // n = 3 > m = 2 would read regions[-1].
      {"windows, duration below step", IntersectShadowWindows, 5, 480, 580, 60, 30, -1, -1},
      // total 9, w = 3: U1 0..2, U2 8..6, U3 3..5.
      {"end union", UniteEndShadowRegions, 9, 480, 960, 60, 120, 6.0, 1002.0},
      // w = 1: regions 0, 8 and 4.
      {"end union, one-step windows", UniteEndShadowRegions, 9, 480, 960, 60, 30, 8.0, 1000.0},
      {"end union, window covers all", UniteEndShadowRegions, 3, 480, 600, 60, 120, 0.0, 1002.0},
      {"end union, too few regions", UniteEndShadowRegions, 8, 480, 960, 60, 120, -1, -1},
      // e = 11, c = 5: X = 11..55, Y = 49..5.
      {"continuous", UniteEndShadowRegions2, 61, 480, 1080, 10, 120, 49.0, 1011.0},
      {"continuous, step equals duration", UniteEndShadowRegions2, 61, 480, 1080, 10, 10, -1, -1},
      {"continuous, duration below step", UniteEndShadowRegions2, 61, 480, 1080, 10, 5, -1, -1},
      // e = 8, c = 3 would read regions[24] of 24.
      {"continuous, past the end", UniteEndShadowRegions2, 24, 480, 640, 7, 60, -1, -1},
      // span 100 < 2 x 60, total 11, e = 5: union of regions 5..5.
      {"continuous, short span", UniteEndShadowRegions2, 11, 480, 580, 10, 60, 5.0, 1005.0},
      // span 150 a multiple of 50: total 16, e = 5, c = 2, X = regions 5 and 10 alone.
      {"continuous, even span", UniteEndShadowRegions2, 16, 480, 630, 10, 60, 10.0, 1005.0},
  };
  for (const Case& c : cases) {
    Strips s(c.count);
    EXPECT_EQ(std::make_pair(c.lo, c.hi), Span(c.fn(s.list, c.start, c.end, c.step, c.duration))) << c.name;
  }
}

// Steps without shadow are null entries that keep every later step at its
// index: unions pass over them, intersections over them are empty.
TEST(RegionPhases, WindowSchemesOverStepsWithoutShadow) {
  Strips s(9);
  CRegionPtrList steps = s.list;
  steps[0] = nullptr;
  // R1 = 0..7 empty, R2 = 8..1 and R3 = 0..7 too: R2 alone.
  EXPECT_EQ(std::make_pair(8.0, 1001.0), Span(IntersectShadowWindows(steps, 480, 960, 60, 120)));
  steps[0] = s.list[0];
  steps[4] = nullptr;
  // w = 3: U1 0..2, U2 8..6, U3 3..5 without 4.
  EXPECT_EQ(std::make_pair(6.0, 1002.0), Span(UniteEndShadowRegions(steps, 480, 960, 60, 120)));
  // w = 1: regions 0, 8 and 4, the last empty.
  EXPECT_EQ(std::make_pair(-1.0, -1.0), Span(UniteEndShadowRegions(steps, 480, 960, 60, 30)));
}
