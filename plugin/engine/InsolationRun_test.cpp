// A point's insolation from end to end: drawing -> records -> steps -> point
// test -> lit intervals, in both time bases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "PanelTestSupport.h"
#include "ParameterChecks.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

using namespace engine_test;

namespace {
typedef std::vector<std::pair<int, int>> Runs;

struct Result {
  Runs runs;
  int total, longest;
  std::pair<int, int> longestRun;
};

// Splits the selection, reads the records and runs one point.
Result RunPoint(const AcDbObjectIdArray& selection, const AcGePoint3d& pt,
                const CAnalysisParams& params, const CSolarStepArray& steps) {
  AcDbObjectIdArray buildingIds, roofIds;
  SplitRoofEntities(selection, buildingIds, roofIds);
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord b;
    if (b.ReadFromEntity(buildingIds[i])) buildings.Add(b);
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofIds[i])) roofs.Add(r);
  }
  CSamplePointArray points;
  CSamplePoint p;
  p.m_pt = pt;
  points.Add(p);
  TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, points);
  ComputeLitIntervalsForPoints(params, steps, points);
  Result r;
  for (INT_PTR i = 0; i < points[0].m_litIntervals.GetSize(); ++i)
    r.runs.emplace_back(points[0].m_litIntervals[i].m_nStart, points[0].m_litIntervals[i].m_nEnd);
  r.total = points[0].m_nTotalLit;
  r.longest = points[0].m_nLongestLit;
  r.longestRun = {points[0].m_longest.m_nStart, points[0].m_longest.m_nEnd};
  return r;
}
}  // namespace

// A tall box 20 wide, 20 south of the point: the sun is behind it while its
// azimuth is within atan(10 / 20) of south, i.e. from 10:30 to 14:00 Beijing
// time at 5-minute steps: lit 08:00-10:30 and 14:05-16:00. The same day is 15
// minutes earlier in true solar time.
TEST(InsolationRun, BoxSouthOfAPointInBothTimeBasesAndUnits) {
  struct Case {
    const char* name;
    int unitScale;
    double k;  // drawing units per metre of the drawing's coordinates
    bool marked;
    bool beijing;
    Runs want;
  } cases[] = {
      {"metres, Beijing time", 1, 1, false, true, {{480, 630}, {845, 960}}},
      {"metres, true solar time", 1, 1, false, false, {{465, 615}, {830, 945}}},
      {"millimetres marked 5.5", 1000, 1000, true, true, {{480, 630}, {845, 960}}},
      {"millimetres, heights in metres", 1000, 1000, false, true, {{480, 630}, {845, 960}}},
  };
  for (const Case& c : cases) {
    kdhost::HostFixture host;
    int scale = c.unitScale;
    SetPanelUnitScaleSource(&scale);
    double hk = c.marked ? c.k : 1.0;  // heights as stored
    AcDbObjectIdArray sel;
    AcDbObjectId box = AddBox(-10 * c.k, -30 * c.k, 10 * c.k, -20 * c.k, 0, 100 * hk);
    if (c.marked) MarkDrawingUnits(box);
    sel.append(box);
    // A low roof line far north changes nothing.
    AcDbObjectId ridge = AddLine(AcGePoint3d(0, 50 * c.k, 5 * hk), AcGePoint3d(10 * c.k, 50 * c.k, 5 * hk), 0,
                                 engine_names::kRoofLayer);
    SetRoofHeight(ridge, AcGePoint3d(0, 0, 4 * hk));
    sel.append(ridge);

    CPanelTimes panel;
    panel.nStartMinBj = 480, panel.nEndMinBj = 960;
    panel.nStartMinSolar = 465, panel.nEndMinSolar = 945;
    panel.dSunriseHour = 6.5, panel.dSunsetHour = 17.5;
    panel.strInterval = "5";
    panel.bBeijingTime = c.beijing;
    CAnalysisParams params;
    ASSERT_TRUE(FillAnalysisParams(params, panel, GetUnitScale())) << c.name;
    params.m_dNorthAngle = M_PI / 2;
    CStepInputs in;
    in.nHour = c.beijing ? 8 : 7, in.nMinute = c.beijing ? 0 : 45;
    in.nPanelStartMinBj = 480, in.nPanelStartMinSolar = 465;
    FakeSun sun;
    CSolarStepArray steps;
    ASSERT_TRUE(BuildSolarStepTable(params, in, sun, steps));
    ASSERT_EQ(97, steps.GetSize());

    Result r = RunPoint(sel, AcGePoint3d(0, 0, 0), params, steps);
    EXPECT_EQ(c.want, r.runs) << c.name;
    EXPECT_EQ(265, r.total) << c.name;
    EXPECT_EQ(150, r.longest) << c.name;
    EXPECT_EQ(c.want[0], r.longestRun) << c.name;

    // A point above the box is never shaded; one on its roof lies in the
    // shadow of the top face itself.
    Result above = RunPoint(sel, AcGePoint3d(0, -25 * c.k, 101 * c.k), params, steps);
    EXPECT_EQ(480, above.total) << c.name;
    Result onTop = RunPoint(sel, AcGePoint3d(0, -25 * c.k, 100 * c.k), params, steps);
    EXPECT_EQ(0, onTop.total) << c.name;
    SetPanelUnitScaleSource(nullptr);
  }
}

namespace {
// A panel in a fresh host with a temporary install folder.
class PanelRun : public PanelHostTest {
 protected:
  PanelRun() : PanelHostTest("engine") {}
  void PrepareInstall() override { std::remove((install_ + "sysset.dat").c_str()); }

  // Sets the window (hours of the panel's basis), runs the panel's check and
  // the engine on a box south of the origin.
  Result Run(bool beijing, CAnalysisParams& params) {
    SetDayPeriod(g_pMainDlg, beijing);
    EXPECT_EQ(RTNORM, CheckPanelQuietly());
    EXPECT_TRUE(GetAnalysisParams(params));
    CSolarStepArray steps;
    EXPECT_TRUE(BuildSolarStepTable(params, steps));
    AcDbObjectIdArray sel;
    sel.append(AddBox(-10, -30, 10, -20, 0, 100));
    return RunPoint(sel, AcGePoint3d(0, 0, 0), params, steps);
  }
};
}  // namespace

TEST(InsolationRun, NoPanelNoRecord) {
  ASSERT_EQ(nullptr, g_pMainDlg);
  CAnalysisParams p;
  p.m_nStep = 77;
  EXPECT_FALSE(GetAnalysisParams(p));
  EXPECT_EQ(77, p.m_nStep);
  CSolarStepArray steps;
  EXPECT_FALSE(BuildSolarStepTable(p, steps));
}

TEST_F(PanelRun, PointDurationsFromThePanelInBothTimeBases) {
  std::ofstream(install_ + "sysset.dat") << "1\r\n0\r\n1\r\n30\r\n0\r\n3\r\n0\r\n0.00\r\n0\r\n";
  CAnalysisParams bj;
  Result b = Run(true, bj);
  EXPECT_EQ(1, bj.m_nWindowRule);
  EXPECT_EQ(30, bj.m_nMinRunMinutes);
  EXPECT_FALSE(bj.m_bMaxRunsCheck);
  EXPECT_EQ(3, bj.m_nMaxRuns);
  EXPECT_FALSE(bj.m_bSimpleDisplay);
  EXPECT_EQ(480, bj.m_nStartMinBj);
  EXPECT_EQ(5, bj.m_nStep);
  EXPECT_DOUBLE_EQ(M_PI / 2, bj.m_dNorthAngle);
  ASSERT_EQ(2u, b.runs.size());
  EXPECT_EQ(480, b.runs[0].first);
  EXPECT_EQ(960, b.runs[1].second);
  EXPECT_EQ(b.runs[0].second - 480 + 960 - b.runs[1].first, b.total);
  EXPECT_EQ(std::max(b.runs[0].second - 480, 960 - b.runs[1].first), b.longest);
  int offset = bj.m_nStartMinBj - bj.m_nStartMinSolar;  // Beijing minus true solar

  // True solar time: the window 08:00-16:00 is centred on true noon, so the
  // shade is too (within a step).
  CAnalysisParams sol;
  Result s = Run(false, sol);
  EXPECT_FALSE(sol.m_bBeijingTime);
  ASSERT_EQ(2u, s.runs.size());
  EXPECT_EQ(480, s.runs[0].first);
  EXPECT_EQ(960, s.runs[1].second);
  EXPECT_NEAR(720, (s.runs[0].second + s.runs[1].first) / 2.0, 5.0);
  // The same shade seen in Beijing time lies offset minutes later.
  EXPECT_NEAR(720 + offset, (b.runs[0].second + b.runs[1].first) / 2.0, 5.0);
  EXPECT_NEAR(b.runs[1].first - b.runs[0].second, s.runs[1].first - s.runs[0].second, 5);
}
