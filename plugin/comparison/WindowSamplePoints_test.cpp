/*
 * Checks the columns built from a six-storey window group under both rules: where they stand, how
 * floor overrides shift the storeys above, and when the build reports failure. SixFloors supplies
 * the group and ExpectColumn holds what every unturned column must show. The unit scale is set
 * only where a test creates a PanelUnits.
 */
#include "WindowSamplePoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "UnitsAndPaths.h"

namespace {

CWindowGroup SixFloors() {
  CWindowGroup g;
  g.m_nNumber = 21;
  g.m_nFloorCount = 6;
  g.m_dHeightDiff = 0.45;
  g.m_dFloorHeight = 3.0;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.8;
  g.m_ptInsert.set(100, 50, 0);
  return g;
}

// The panel's unit scale for one test (millimetre drawings).
struct PanelUnits {
  // The address of this member is what gets registered, so the object must outlive every build
  // that reads the scale; the destructor clears the pointer before the member goes away.
  int scale;
  explicit PanelUnits(int s) : scale(s) { SetPanelUnitScaleSource(&scale); }
  ~PanelUnits() { SetPanelUnitScaleSource(nullptr); }
};

void ExpectColumn(const CMlPt& p, const AcGePoint3d& at, const char* what) {
  EXPECT_EQ(21, p.key) << what;
  EXPECT_EQ(1.5707963, p.facingAngle) << what;
  EXPECT_NEAR(at.x, p.basePoint.x, 1e-9) << what;
  EXPECT_NEAR(at.y, p.basePoint.y, 1e-9) << what;
  EXPECT_EQ(at.z, p.basePoint.z) << what;
  EXPECT_EQ(0.45, p.baseElevation) << what;
  EXPECT_EQ(6, p.storeys.GetSize()) << what;
}

}  // namespace

TEST(WindowSamplePoints, TwoEndsInMetreAndMillimetreDrawings) {
  struct Case {
    int scale;
    double half;
  } cases[] = {{1, 0.75}, {1000, 750}};
  for (const Case& c : cases) {
    PanelUnits units(c.scale);
    CMlPt first, second;
    // A stale value is planted so that the check below proves the whole column is replaced, not
    // just its storeys.
    first.flag = 1;
    ASSERT_TRUE(BuildWindowSamplePoints(SixFloors(), first, second, false)) << c.scale;
    ExpectColumn(first, AcGePoint3d(100, 50 - c.half, 0), "first end");
    ExpectColumn(second, AcGePoint3d(100, 50 + c.half, 0), "second end");
    EXPECT_EQ(0, first.flag);  // a fresh column
    // The sixth test point lies above five full storeys: 0.45 + 15.0 + 0.9 = 16.35. It stays in
    // metres even at scale 1000, where only the plan offset is scaled.
    EXPECT_NEAR(0.45 + 5 * 3.0 + 0.9, first.storeys[5].elevation, 1e-12);
  }
  // A facade facing +Y puts the ends along X.
  CWindowGroup turned = SixFloors();
  // The first end now points along angle 0, thus 100 + 0.75, and the second along pi, thus 100 -
  // 0.75.
  turned.m_dAngle = 1.5707963267948966;
  CMlPt first, second;
  ASSERT_TRUE(BuildWindowSamplePoints(turned, first, second, false));
  EXPECT_NEAR(100.75, first.basePoint.x, 1e-12);
  EXPECT_NEAR(99.25, second.basePoint.x, 1e-12);
  EXPECT_EQ(1.5707963267948966 + 1.5707963, second.facingAngle);
}

TEST(WindowSamplePoints, CentreRuleLeavesSecondAlone) {
  CMlPt first;
  // Every value differs from what the group would produce, so any write to second would show.
  CMlPt second(42, AcGePoint3d(7, 7, 7), 2, 2.5, 0.5, 1);
  second.facingAngle = 9;
  ASSERT_TRUE(BuildWindowSamplePoints(SixFloors(), first, second, true));
  ExpectColumn(first, AcGePoint3d(100, 50, 0), "centre");
  EXPECT_EQ(42, second.key);
  EXPECT_EQ(9, second.facingAngle);
  EXPECT_EQ(2, second.storeys.GetSize());
  EXPECT_TRUE(second.basePoint.isEqualTo(AcGePoint3d(7, 7, 7)));
}

TEST(WindowSamplePoints, OverridesApplyToBothColumns) {
  CWindowGroup g = SixFloors();
  CWindowGroupFloor taller;
  taller.m_nFloor = 3;
  taller.m_dFloorHeight = 4.2;
  taller.m_dSillHeight = 1.2;
  g.m_floors.Add(taller);
  CWindowGroupFloor outside;  // no such floor: ignored
  outside.m_nFloor = 9;
  outside.m_dFloorHeight = 5;
  g.m_floors.Add(outside);
  // Storey 3 starts at 6.45 and takes its own sill, 6.45 + 1.2 = 7.65. Storey 4 starts 4.2 higher,
  // at 10.65, and has the common sill again: 11.55.
  const double want[] = {1.35, 4.35, 7.65, 11.55, 14.55, 17.55};
  for (bool centre : {true, false}) {
    CMlPt first, second;
    ASSERT_TRUE(BuildWindowSamplePoints(g, first, second, centre));
    std::vector<CMlPt*> columns = {&first};
    if (!centre) columns.push_back(&second);
    for (CMlPt* p : columns) {
      ASSERT_EQ(6, p->storeys.GetSize());
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(want[i], p->storeys[i].elevation, 1e-12) << centre << " storey " << i + 1;
    }
  }
  // A sill higher than its floor's override height is refused, as by the column.
  CWindowGroup high = SixFloors();
  CWindowGroupFloor bad;
  bad.m_nFloor = 2;
  bad.m_dFloorHeight = 1.0;
  bad.m_dSillHeight = 1.5;
  high.m_floors.Add(bad);
  CMlPt first, second;
  ASSERT_TRUE(BuildWindowSamplePoints(high, first, second, true));
  // The sill of 1.5 was refused but the height of 1.0 was taken, so the two halves of one override
  // succeed or fail separately.
  EXPECT_EQ(0.9, first.storeys[1].sillHeight);
  EXPECT_EQ(1.0, first.storeys[1].storeyHeight);
}

TEST(WindowSamplePoints, NoFloorsGiveNoPoints) {
  CWindowGroup g = SixFloors();
  // With two ends both columns are empty and their counts agree, so it is the test for more than
  // zero storeys that makes the result false.
  g.m_nFloorCount = 0;
  for (bool centre : {true, false}) {
    CMlPt first, second;
    EXPECT_FALSE(BuildWindowSamplePoints(g, first, second, centre)) << centre;
    EXPECT_EQ(0, first.storeys.GetSize());
  }
}
