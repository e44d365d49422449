// The sampling frame: obstruction filter, unit check, height default text,
// incidence test, shading caches and the hour-colour clamp of the labels.
#include "LineAnalysisFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LitLabels.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace engine_test;

namespace {

const double kPi = 3.14159265358979323846;

bool g_simplifiedRoofs = false;
void SelectCommand() {
  AcDbObjectIdArray ids;
  int status = SelectObstructions("\n选择:", g_simplifiedRoofs, ids);
  acutPrintf("\n<status=%d n=%d>", status, ids.length());
}

CBuildingRecord Box(double x0, double y0, double x1, double y1, double height) {
  CBuildingRecord b;
  EXPECT_TRUE(b.ReadFromEntity(AddBox(x0, y0, x1, y1, 0, height)));
  return b;
}

}  // namespace

// Outlines of every kind on KD_RZ_LK; roofs on KD_RZ_WD only with the
// roof-height data and as the roof mode says (lines or regions).
TEST(LineAnalysisFrame, ObstructionFilter) {
  struct Case {
    bool simplified;
    int want;
  } cases[] = {{false, 4}, {true, 5}};
  for (const Case& c : cases) {
    kdhost::HostFixture host;
    AddBox(0, 0, 10, 10, 0, 10);                                              // in
    AddLine(AcGePoint3d(20, 0, 0), AcGePoint3d(30, 0, 0), 10, "KD_RZ_LK");     // in
    AddEntity(new AcDbCircle(AcGePoint3d(40, 0, 0), AcGeVector3d::kZAxis, 3), "KD_RZ_LK");  // in
    AddEntity(new AcDbText(AcGePoint3d(50, 0, 0), "x", AcDbObjectId::kNull, 1, 0), "KD_RZ_LK");
    AddLine(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0), 0, "0");
    AcDbObjectId roofLine = AddLine(AcGePoint3d(0, 30, 5), AcGePoint3d(10, 30, 5), 0, "KD_RZ_WD");
    SetRoofHeight(roofLine, AcGePoint3d(0, 1, 4));
    AcDbObjectId ridge = AddLine(AcGePoint3d(0, 35, 5), AcGePoint3d(10, 35, 5), 0, "kd_rz_wd");
    SetRoofHeight(ridge, AcGePoint3d(0, 1, 4));
    AddLine(AcGePoint3d(0, 40, 5), AcGePoint3d(10, 40, 5), 0, "KD_RZ_WD");  // no roof data
    AcDbObjectId face = AddRegion({{0, 50, 0}, {10, 50, 0}, {10, 60, 0}}, "KD_RZ_WD");
    SetRoofHeight(face, AcGePoint3d(0, 50, 3));
    g_simplifiedRoofs = c.simplified;
    acedRegCmds->addCommand("KD_FRAME_TEST", "KDSEL", "KDSEL", ACRX_CMD_MODAL, SelectCommand);
    std::string out = host.Run({"KDSEL", "ALL", ""});
    EXPECT_NE(std::string::npos, out.find("<status=0 n=" + std::to_string(c.want) + ">"))
        << c.simplified << out;
    out = host.Run(std::vector<std::string>{"KDSEL", ""});
    EXPECT_NE(std::string::npos, out.find("<status=1 n=0>")) << out;
    out = host.Run(std::vector<std::string>{"KDSEL", "^C"});
    EXPECT_NE(std::string::npos, out.find("<status=2 n=0>")) << out;
  }
}

// The question is due above 10000 units of span in x or y, in a metre run.
TEST(LineAnalysisFrame, UnitQuestionIsDue) {
  kdhost::HostFixture host;
  struct Case {
    double x1, y1;
    double scale;
    bool roofFar;
    bool want;
  } cases[] = {
      {10, 10, 1, false, false},       {9999, 10, 1, false, false},
      {10001, 10, 1, false, true},     {10, 10001, 1, false, true},
      {10001, 10, 999, false, false},  {10001, 10, 998.9, false, true},
      {10, 10, 1, true, true},  // a roof point far away counts too
  };
  for (const Case& c : cases) {
    CBuildingRecordArray buildings;
    buildings.Add(Box(0, 0, c.x1, c.y1, 10));
    CRoofRecordArray roofs;
    if (c.roofFar) {
      CRoofRecord r;
      r.m_points.append(AcGePoint3d(-10500, 0, 0));
      roofs.Add(r);
    }
    EXPECT_EQ(c.want, NeedsUnitQuestion(buildings, roofs, c.scale)) << c.x1 << " " << c.y1;
  }
  EXPECT_FALSE(NeedsUnitQuestion(CBuildingRecordArray(), CRoofRecordArray(), 1));
}

// The box's answers; with no answer queued its default, Cancel.
TEST(LineAnalysisFrame, UnitQuestionAnswers) {
  kdhost::HostFixture host;
  CBuildingRecordArray buildings;
  buildings.Add(Box(0, 0, 20000, 10, 10));
  CRoofRecordArray roofs;
  struct Case {
    const char* answer;
    UnitCheckResult want;
  } cases[] = {{"yes", kUnitsKept}, {"no", kUnitsMillimetres}, {"cancel", kUnitsCancelled},
               {nullptr, kUnitsCancelled}};
  for (const Case& c : cases) {
    if (c.answer) headless::PushAnswer(headless::Answer::MessageBox, c.answer);
    headless::BeginCapture();
    EXPECT_EQ(c.want, CheckDrawingUnits(buildings, roofs, 1)) << (c.answer ? c.answer : "none");
    std::string shown = headless::EndCapture();
    EXPECT_NE(std::string::npos, shown.find(u8"这可能会引起严重的问题!\n\n如果您确认图中单位为米(m)"))
        << shown;
  }
  // Not due: no box, the units kept.
  headless::BeginCapture();
  EXPECT_EQ(kUnitsKept, CheckDrawingUnits(buildings, roofs, 1000));
  EXPECT_EQ("", headless::EndCapture());
}

TEST(LineAnalysisFrame, HeightDefaultText) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {{1.35, "1.35"}, {2.0, "2"}, {0.0, "0"}, {10.0, "10"}, {0.5, "0.5"},
               {12.125, "12.125"}, {-3.0, "-3"}};
  for (const Case& c : cases) EXPECT_STREQ(c.want, FormatHeightDefault(c.value)) << c.value;
}

TEST(LineAnalysisFrame, LabelHeight) {
  EXPECT_DOUBLE_EQ(0.5, MultiPointLabelHeight(1, true));
  EXPECT_DOUBLE_EQ(200, MultiPointLabelHeight(1000, false));
}

// Rays within the minimum angle of the line's direction (either way) count
// as shading; a sample without direction and a zero minimum never do.
TEST(LineAnalysisFrame, IncidenceTest) {
  const double deg = kPi / 180;
  struct Case {
    double direction, azimuth, minDeg;
    bool want;
  } cases[] = {
      {0, 10 * deg, 15, true},          {0, 20 * deg, 15, false},
      {0, 170 * deg, 15, true},         {0, 190 * deg, 15, true},
      {0, 90 * deg, 15, false},         {0, 270 * deg, 15, false},
      {kPi / 2, 100 * deg, 15, true},   {kPi / 2, 0, 15, false},
      {-1, 0, 15, false},               {0, 0, 0, false},
      {0, 0, 1e-6, false},              {0, 0, 1e-3, true},
      {0, 15 * deg, 15, false},  // on the limit: not shaded
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, IsShadedByIncidence(c.direction, c.azimuth, c.minDeg))
        << c.direction << " " << c.azimuth / deg << " " << c.minDeg;
}

// The building that shaded last is tried first and a hit elsewhere moves the
// cache; a lit sample leaves it.
TEST(LineAnalysisFrame, ShadingCache) {
  kdhost::HostFixture host;
  CBuildingRecordArray buildings;
  buildings.Add(Box(-5, -20, 5, -10, 50));  // south of the origin
  buildings.Add(Box(95, -20, 105, -10, 50));  // south of (100, 0)
  CRoofRecordArray roofs;
  CSolarStep noon;
  noon.m_dShadowAzimuth = kPi / 2;  // shadows fall north
  noon.m_dCotAltitude = 1;
  CSamplePoint a, b, lit;
  a.m_pt = AcGePoint3d(0, 0, 1);
  b.m_pt = AcGePoint3d(100, 0, 1);
  lit.m_pt = AcGePoint3d(50, 0, 1);
  CShadeCache cache;
  EXPECT_TRUE(IsSampleShaded(b, noon, buildings, roofs, 0, cache));
  EXPECT_EQ(1, cache.m_nBuilding);
  EXPECT_TRUE(IsSampleShaded(a, noon, buildings, roofs, 0, cache));
  EXPECT_EQ(0, cache.m_nBuilding);
  EXPECT_FALSE(IsSampleShaded(lit, noon, buildings, roofs, 0, cache));
  EXPECT_EQ(0, cache.m_nBuilding);
  EXPECT_EQ(-1, cache.m_nRoof);
  // Incidence first: shaded without touching the cache.
  lit.m_dDirection = kPi / 2;
  EXPECT_TRUE(IsSampleShaded(lit, noon, buildings, roofs, 10, cache));
  EXPECT_EQ(0, cache.m_nBuilding);
}

// A label's colour comes from its hour; 24 hours or more take the last of the
// 24 colours.
TEST(LineAnalysisFrame, LabelColourOfLongRuns) {
  kdhost::HostFixture host;
  AddNewLayer(kMultiPointLayer);
  CEngineUIntArray colours;
  for (int h = 0; h < 24; ++h) colours.Add(100 + h);
  CArray<CSamplePoint> points;
  const int minutes[] = {0, 59, 60, 23 * 60 + 59, 24 * 60, 30 * 60};
  const int want[] = {100, 100, 101, 123, 123, 123};
  for (int m : minutes) {
    CSamplePoint p;
    p.m_nTotalLit = p.m_nLongestLit = m;
    points.Add(p);
  }
  CAnalysisParams params;
  params.m_bSimpleDisplay = false;
  WriteLitTimeLabels(points, colours, 1.0, params);
  AcDbObjectIdArray ids;
  ASSERT_EQ(6, GetObjIdArrOnLayer(kMultiPointLayer, ids, "TEXT"));
  for (int i = 0; i < 6; ++i) {
    int colour = 0;
    EXPECT_TRUE(GetEntData(ids[i], 62, colour));
    EXPECT_EQ(want[i], colour) << minutes[i];
  }
}

// The sweep (records on every core, incidence merged per sample) gives every
// sample the minutes that asking it step by step gives, with and without an
// incidence limit and without any record.
TEST(LineAnalysisFrame, SweepMatchesTheSingleTest) {
  kdhost::HostFixture host;
  CBuildingRecordArray buildings;
  buildings.Add(Box(-5, -20, 5, -10, 30));
  buildings.Add(Box(20, -35, 40, -25, 60));
  buildings.Add(Box(-40, 10, -25, 18, 12));
  CSolarStepArray steps;
  for (int k = 0; k <= 96; ++k) {
    CSolarStep s;
    double t = -1 + k / 48.0;
    s.m_dShadowAzimuth = kPi / 2 - t * 1.2;
    s.m_dCotAltitude = 0.6 + 2.5 * t * t;
    s.m_dMinute = 480 + k * 5;
    steps.Add(s);
  }
  CSamplePointArray samples;
  for (int i = 0; i < 60; ++i) {
    CSamplePoint p;
    p.m_pt.set(-45 + (i % 12) * 8, -8 + (i / 12) * 9, (i % 5) * 2.0);
    p.m_dDirection = i % 3 == 0 ? -1.0 : (i % 7) * 0.9;
    if (i == 7) p.m_pt.set(-5, -15, 3);  // on a wall
    samples.Add(p);
  }
  for (bool none : {false, true})
    for (double limit : {0.0, 15.0}) {
      const CBuildingRecordArray& records = none ? CBuildingRecordArray() : buildings;
      CSamplePointArray got = samples;
      ASSERT_TRUE(RunPointTestSweep(got, steps, records, CRoofRecordArray(), limit));
      int shaded = 0;
      for (INT_PTR i = 0; i < samples.GetSize(); ++i) {
        std::vector<int> want, have;
        CShadeCache cache;
        for (INT_PTR k = 0; k < steps.GetSize(); ++k)
          if (IsSampleShaded(samples[i], steps[k], records, CRoofRecordArray(), limit, cache))
            want.push_back((int)steps[k].m_dMinute);
        for (INT_PTR k = 0; k < got[i].m_shadedMinutes.GetSize(); ++k)
          have.push_back(got[i].m_shadedMinutes[k]);
        EXPECT_EQ(want, have) << i << " limit " << limit << " none " << none;
        shaded += (int)want.size();
      }
      if (!none || limit > 0) {
        EXPECT_GT(shaded, 100) << limit;
      }
    }
}
