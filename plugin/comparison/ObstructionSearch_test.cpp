// The obstruction search over in-memory records: the ring and circle tests,
// the wedge, a small site under a sun of two fixed positions, and the search
// against the plain reference on random small sites.
#include "ObstructionSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ObstructionTestSupport.h"

using namespace obstruction_test;

namespace {

AcGePoint3dArray Ring(std::initializer_list<std::pair<double, double>> pts) {
  AcGePoint3dArray r;
  for (auto& p : pts) r.append(AcGePoint3d(p.first, p.second, 0));
  if (r.length() > 0) r.append(r[0]);
  return r;
}

AcGePoint3dArray Square(double x0, double y0, double x1, double y1) {
  return Ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

CSolarStep Step(double azimuth, double cot = 1.0) {
  CSolarStep s;
  s.m_dShadowAzimuth = azimuth;
  s.m_dCotAltitude = cot;
  s.m_dAltitude = std::atan(1 / cot);
  return s;
}

std::vector<AcDbObjectId> IdsOf(const CBuildingRecordArray& list) {
  std::vector<AcDbObjectId> ids;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) ids.push_back(list[i].m_id);
  return ids;
}

AcDbObjectId Id(int n) {
  AcDbObjectId id;
  id.setFromOldId(n);
  return id;
}

}  // namespace

TEST(RingsOverlap, Cases) {
  const AcGePoint3dArray a = Square(0, 0, 10, 10);
  struct Case {
    const char* what;
    AcGePoint3dArray b;
    bool want;
  } cases[] = {
      {"vertex inside", Square(2, 2, 4, 4), true},
      {"apart", Square(20, 20, 30, 30), false},
      {"shared edge only", Square(10, 0, 15, 10), false},
      {"corner to corner", Square(10, 10, 20, 20), false},
      {"edges cross, no vertex inside", Square(-5, 4, 15, 6), true},
      {"vertex on an edge", Square(5, 10, 15, 20), false},
      {"empty", AcGePoint3dArray(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, RingsOverlap(a, c.b)) << c.what;
    EXPECT_EQ(c.want, RingsOverlap(c.b, a)) << c.what << " (swapped)";
  }
}

TEST(RingsOverlap, CollinearStretchEndsTheTestsOfThatEdge) {
  // b covers part of the thin a, but each edge of a that b's edges cross
  // first runs along one of them; every vertex lies outside or on a boundary.
  const AcGePoint3dArray a = Square(0, 0, 10, 1);
  const AcGePoint3dArray b = Ring({{2, 0}, {4, 0}, {4, -5}, {6, -5}, {6, 1}, {8, 1}, {8, 8}, {2, 8}});
  EXPECT_FALSE(RingsOverlap(a, b));
}

TEST(ObstructionGeometry, WorkedValues) {
  // Shadow circle: box centre, radius to the (min x, min y) corner.
  CPolygonList rings;
  rings.Add(Square(0, 0, 4, 2));
  rings.Add(Square(6, 4, 8, 6));
  AcGeCircArc2d c = ShadowCircle(rings);
  EXPECT_DOUBLE_EQ(4, c.center().x);
  EXPECT_DOUBLE_EQ(3, c.center().y);
  EXPECT_DOUBLE_EQ(5, c.radius());

  // Disjoint only when r1 + r2 < distance.
  AcGeCircArc2d unit(AcGePoint2d(0, 0), 1);
  EXPECT_TRUE(CirclesDisjoint(unit, AcGeCircArc2d(AcGePoint2d(3.01, 0), 2)));
  EXPECT_FALSE(CirclesDisjoint(unit, AcGeCircArc2d(AcGePoint2d(3, 0), 2)));

  // Apex distance R / sin(|a1 - a2| / 2), on the shadow or the solar side.
  CSolarStepArray steps;
  steps.Add(Step(M_PI / 2 + 0.5));
  steps.Add(Step(M_PI / 2));
  steps.Add(Step(M_PI / 2 - 0.5));
  AcGeCircArc2d circle(AcGePoint2d(10, 20), 3);
  AcGePoint3d apex;
  double b1 = 0, b2 = 0;
  ASSERT_TRUE(GetSearchWedge(circle, steps, true, apex, b1, b2));
  EXPECT_NEAR(10, apex.x, 1e-9);
  EXPECT_NEAR(20 + 3 / std::sin(0.5), apex.y, 1e-9);
  EXPECT_DOUBLE_EQ(M_PI / 2 - 0.5 + M_PI, b1);
  EXPECT_DOUBLE_EQ(M_PI / 2 + 0.5 + M_PI, b2);
  ASSERT_TRUE(GetSearchWedge(circle, steps, false, apex, b1, b2));
  EXPECT_NEAR(20 - 3 / std::sin(0.5), apex.y, 1e-9);
  EXPECT_DOUBLE_EQ(M_PI / 2 - 0.5, b1);

  // Progress divisor (chosen x steps) / 100, at least 1.
  struct {
    int chosen, steps, want;
  } divisors[] = {{1, 1, 1}, {3, 33, 1}, {3, 34, 1}, {50, 97, 48}, {7, 481, 33}};
  for (auto& d : divisors) EXPECT_EQ(d.want, ProgressDivisor(d.chosen, d.steps)) << d.chosen << "x" << d.steps;
}

TEST(ObstructionGeometry, WedgeIsSkippedWithoutASweep) {
  AcGeCircArc2d circle(AcGePoint2d(0, 0), 5);
  AcGePoint3d apex;
  double b1 = 0, b2 = 0;
  CSolarStepArray one;
  one.Add(Step(M_PI / 2));
  EXPECT_FALSE(GetSearchWedge(circle, one, true, apex, b1, b2));
  CSolarStepArray same;
  same.Add(Step(1.0));
  same.Add(Step(0.2));
  same.Add(Step(1.0));
  EXPECT_FALSE(GetSearchWedge(circle, same, true, apex, b1, b2));

  // Every candidate is kept: a building south of the chosen one shades it at
  // the one step, however the azimuths stand.
  CBuildingRecordArray all;
  all.Add(BoxRecord(1, 0, 0, 10, 10, 0, 10));
  all.Add(BoxRecord(2, 2, -20, 8, -15, 0, 30));
  CBuildingRecordArray chosen;
  chosen.Add(all[0]);
  CHeightArray heights;
  heights.Add(0.0);
  CRelatedLists out;
  ASSERT_TRUE(SearchObstructions(chosen, heights, all, 1.0, one, true, out));
  EXPECT_EQ(std::vector<AcDbObjectId>{Id(2)}, IdsOf(out[0]));
  CSolarStepArray sameNorth;
  sameNorth.Add(Step(M_PI / 2));
  sameNorth.Add(Step(M_PI / 2));
  ASSERT_TRUE(SearchObstructions(chosen, heights, all, 1.0, sameNorth, true, out));
  EXPECT_EQ(std::vector<AcDbObjectId>{Id(2)}, IdsOf(out[0]));
}

// C (chosen, 10 m), W west and S south of it (30 m), T touching its east
// side (5 m), L touching its south side (2 m). Shadows fall north at the
// first step and east at the second, at 45 degrees.
class ObstructionSite : public ::testing::Test {
 protected:
  void SetUp() override {
    all.Add(BoxRecord(1, 0, 0, 10, 10, 0, 10));       // C
    all.Add(BoxRecord(2, -20, 2, -15, 8, 0, 30));     // W
    all.Add(BoxRecord(3, 10, 0, 15, 10, 0, 5));       // T
    all.Add(BoxRecord(4, 3, -3, 7, 0, 0, 2));         // L
    all.Add(BoxRecord(5, 2, -20, 8, -15, 0, 30));     // S
    steps.Add(Step(M_PI / 2));
    steps.Add(Step(0));
  }
  std::vector<std::vector<AcDbObjectId>> Search(std::vector<int> chosenIndexes, double height,
                                                bool obstructed) {
    CBuildingRecordArray chosen;
    CHeightArray heights;
    for (int i : chosenIndexes) {
      chosen.Add(all[i]);
      heights.Add(height);
    }
    CRelatedLists out;
    EXPECT_TRUE(SearchObstructions(chosen, heights, all, 1.0, steps, obstructed, out));
    std::vector<std::vector<AcDbObjectId>> want;
    ReferenceSearch(chosen, heights, all, 1.0, steps, obstructed, want);
    EXPECT_EQ(want, Ids(out));
    return Ids(out);
  }
  CBuildingRecordArray all;
  CSolarStepArray steps;
};

TEST_F(ObstructionSite, ObstructedListsInOrderOfFirstShadow) {
  // L and S at the first step (input order), W at the second; T touches only.
  EXPECT_EQ((std::vector<AcDbObjectId>{Id(4), Id(5), Id(2)}), Search({0}, 0.0, true)[0]);
  // L's top lies below a 2.5 m plane.
  EXPECT_EQ((std::vector<AcDbObjectId>{Id(5), Id(2)}), Search({0}, 2.5, true)[0]);
}

TEST_F(ObstructionSite, ObstructingListsAndChosenAmongRelated) {
  EXPECT_EQ((std::vector<AcDbObjectId>{Id(1), Id(4)}), Search({4}, 0.0, false)[0]);
  // S chosen with C still shades it; nothing shades S.
  auto lists = Search({0, 4}, 0.0, true);
  EXPECT_EQ((std::vector<AcDbObjectId>{Id(4), Id(5), Id(2)}), lists[0]);
  EXPECT_TRUE(lists[1].empty());
  // A chosen building whose top is below the plane shades nothing.
  EXPECT_TRUE(Search({3}, 3.0, false)[0].empty());
}

TEST_F(ObstructionSite, OneBuildingAndRefusals) {
  CBuildingRecordArray out;
  EXPECT_TRUE(SearchOneBuilding(all[0], 2.5, all, steps, true, out));
  EXPECT_EQ((std::vector<AcDbObjectId>{Id(5), Id(2)}), IdsOf(out));
  EXPECT_FALSE(SearchOneBuilding(all[0], -1.0, all, steps, true, out));
  EXPECT_EQ(0, out.GetSize());

  CBuildingRecordArray chosen;
  chosen.Add(all[0]);
  CHeightArray heights, none;
  heights.Add(0.0);
  CRelatedLists lists;
  lists.SetSize(3);
  EXPECT_FALSE(SearchObstructions(chosen, none, all, 1.0, steps, true, lists));
  EXPECT_EQ(0, lists.GetSize());
  EXPECT_FALSE(SearchObstructions(chosen, heights, CBuildingRecordArray(), 1.0, steps, true, lists));
  EXPECT_FALSE(SearchObstructions(chosen, heights, all, 1.0, CSolarStepArray(), true, lists));
}

// A step with the sun below the horizon (cot < 0: a "shadow" thrown towards
// the sun, which would carry T's onto C) relates nothing: with it first, every
// search finds what the sunlit steps alone find, and with it alone nothing.
TEST_F(ObstructionSite, StepsBelowTheHorizonRelateNothing) {
  CSolarStepArray withDark, darkOnly;
  withDark.Add(Step(0.3, -1));
  withDark.Append(steps);
  darkOnly.Add(Step(0.3, -1));
  CBuildingRecordArray chosen, others;
  chosen.Add(all[0]);
  for (int i : {1, 2, 3, 4}) others.Add(all[i]);
  CHeightArray heights;
  heights.Add(0.0);
  const struct {
    const CSolarStepArray* steps;
    std::vector<AcDbObjectId> found;
  } cases[] = {{&steps, {Id(4), Id(5), Id(2)}}, {&withDark, {Id(4), Id(5), Id(2)}}, {&darkOnly, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps->GetSize());
    CRelatedLists lists;
    ASSERT_TRUE(SearchObstructions(chosen, heights, all, 1.0, *c.steps, true, lists));
    ASSERT_EQ(1, lists.GetSize());
    EXPECT_EQ(c.found, IdsOf(lists[0]));
    CBuildingRecordArray one;
    ASSERT_TRUE(SearchOneBuilding(all[0], 0.0, all, *c.steps, true, one));
    EXPECT_EQ(c.found, IdsOf(one));
    AcDbObjectIdArray ids;
    ASSERT_TRUE(SearchRelatedIds(chosen, heights, CRoofRecordArray(), CHeightArray(), others,
                                 CRoofRecordArray(), 1.0, *c.steps, true, ids));
    EXPECT_EQ(c.found, std::vector<AcDbObjectId>(ids.asArrayPtr(), ids.asArrayPtr() + ids.length()));
  }
}

TEST_F(ObstructionSite, HighlightingSearchLeavesChosenBuildingsOut) {
  CBuildingRecordArray chosen, others;
  chosen.Add(all[0]);
  chosen.Add(all[4]);
  for (int i : {1, 2, 3}) others.Add(all[i]);
  CHeightArray heights;
  heights.Add(0.0);
  heights.Add(0.0);
  AcDbObjectIdArray ids;
  ASSERT_TRUE(SearchRelatedIds(chosen, heights, CRoofRecordArray(), CHeightArray(), others,
                               CRoofRecordArray(), 1.0, steps, true, ids));
  ASSERT_EQ(2, ids.length());  // L then W for C; S is chosen, so no candidate
  EXPECT_EQ(Id(4), ids[0]);
  EXPECT_EQ(Id(2), ids[1]);
  EXPECT_FALSE(SearchRelatedIds(chosen, heights, CRoofRecordArray(), CHeightArray(),
                                CBuildingRecordArray(), CRoofRecordArray(), 1.0, steps, true, ids));

  // A roof line south of C, 20 m with its band down to 10 m: its shadow
  // reaches C at the first step, after the buildings of that step.
  CRoofRecord roof;
  roof.m_id = Id(9);
  roof.m_bLine = 1;
  roof.m_dRoofLevel = 10;
  roof.m_points.append(AcGePoint3d(2, -12, 20));
  roof.m_points.append(AcGePoint3d(8, -12, 20));
  roof.m_circle = AcGeCircArc2d(AcGePoint2d(5, -12), 3);
  CRoofRecordArray roofs;
  roofs.Add(roof);
  chosen.RemoveAt(1);
  heights.RemoveAt(1);
  ASSERT_TRUE(SearchRelatedIds(chosen, heights, CRoofRecordArray(), CHeightArray(), others, roofs, 1.0,
                               steps, true, ids));
  ASSERT_EQ(3, ids.length());
  EXPECT_EQ(Id(4), ids[0]);
  EXPECT_EQ(Id(9), ids[1]);
  EXPECT_EQ(Id(2), ids[2]);
  // The roof chosen as obstructing: C and L in input order.
  ASSERT_TRUE(SearchRelatedIds(CBuildingRecordArray(), CHeightArray(), roofs, heights, all,
                               CRoofRecordArray(), 1.0, steps, false, ids));
  ASSERT_EQ(2, ids.length());
  EXPECT_EQ(Id(1), ids[0]);
  EXPECT_EQ(Id(4), ids[1]);
}

// The search with its pre-filters gives exactly the reference's lists on
// random small sites, with winter days and sweeps of other lengths.
TEST(ObstructionSearchReference, RandomSmallSites) {
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> u(0, 1);
  for (int round = 0; round < 60; ++round) {
    CBuildingRecordArray all;
    const int n = 5 + (int)(u(rng) * 8);
    for (int i = 0; i < n; ++i) {
      double x = u(rng) * 80, y = u(rng) * 80, w = 3 + u(rng) * 15, d = 3 + u(rng) * 15;
      all.Add(BoxRecord(i + 1, x, y, x + w, y + d, u(rng) < 0.2 ? u(rng) * 5 : 0, 2 + u(rng) * 40));
    }
    CSolarStepArray steps;
    if (round % 3 == 0) {
      WinterSteps(480, 960, 10 + (int)(u(rng) * 50), steps);
    } else {
      const double sweep = u(rng) * 1.95 * M_PI, start = u(rng) * 2 * M_PI;
      const int count = 2 + (int)(u(rng) * 20);
      for (int k = 0; k < count; ++k)
        steps.Add(Step(start - sweep * k / (count - 1), 0.3 + u(rng) * 2.5));
    }
    CBuildingRecordArray chosen;
    CHeightArray heights;
    for (int i = 0; i < n; ++i)
      if (u(rng) < 0.5) {
        chosen.Add(all[i]);
        heights.Add(u(rng) < 0.7 ? 1.35 : u(rng) * 10);
      }
    if (chosen.GetSize() == 0) continue;
    for (bool obstructed : {true, false}) {
      CRelatedLists out;
      ASSERT_TRUE(SearchObstructions(chosen, heights, all, 1.0, steps, obstructed, out));
      std::vector<std::vector<AcDbObjectId>> want;
      ReferenceSearch(chosen, heights, all, 1.0, steps, obstructed, want);
      ASSERT_EQ(want, Ids(out)) << "round " << round << (obstructed ? " obstructed" : " obstructing");
    }
  }
}
