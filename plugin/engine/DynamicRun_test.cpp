#include "DynamicRun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LabelRecords.h"
#include "MainDialog.h"
#include "TestDrawing.h"
#include "acedhost.h"
#include "razod60.h"

using namespace engine_test;

TEST(DynamicRun, HourLabels) {
  struct {
    int minutes;
    const char* text;
  } cases[] = {{90, "1+"}, {150, "2+"}, {149, "2"}, {0, "0"}, {29, "0"}, {30, "0+"}};
  for (const auto& c : cases) EXPECT_STREQ(c.text, (const char*)FormatDynamicLabel(c.minutes)) << c.minutes;
}

// The dynamic run over a free-standing wall (a line 30 high from (0,0) to
// (10,0)) with the panel's steps, over 08:00 to 16:00 Beijing time every
// step minutes, at a point and at (100,100), far from the wall.
namespace {
int RunOverWall(Ctamberdlg& panel, int step, bool beijing, const AcGePoint3d& point,
                CAnalysisPointRecordArray& points, AcDbObjectIdArray& labels) {
  AcDbObjectIdArray ids;
  ids.append(AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 30, engine_names::kBuildingLayer));
  CAnalysisParams params;
  params.m_nStartMinBj = 480;
  params.m_nEndMinBj = 960;
  params.m_nStep = step;
  params.m_bBeijingTime = beijing;
  points.SetSize(2);
  points[0].m_pt = point;
  points[1].m_pt = AcGePoint3d(100, 100, 0);
  g_pMainDlg = &panel;
  const int result = RunDynamicAnalysis(ids, points, 0, 2.5, labels, params);
  g_pMainDlg = nullptr;
  return result;
}
}  // namespace

// A free-standing wall (a line with a height) shades the point north of it at
// the one step whose shadow points north; the window is read in the steps'
// time basis (true solar minutes 30 behind Beijing ones).
TEST(DynamicRun, LineWallShadesInTheStepsBasis) {
  kdhost::HostFixture host;
  Ctamberdlg panel;
  panel.m_nStatMode = 0;
  for (int m = 450; m <= 930; m += 5) {
    CSolarStep s;
    s.m_dShadowAzimuth = m == 570 ? M_PI / 2 : -M_PI / 2;
    s.m_dCotAltitude = 1;
    s.m_dMinute = m;
    panel.m_solarSteps.Add(s);
  }
  CAnalysisPointRecordArray points;
  AcDbObjectIdArray labels;
  EXPECT_EQ(1, RunOverWall(panel, 5, false, AcGePoint3d(5, 10, 0), points, labels));

  ASSERT_EQ(1, points[0].m_events.GetSize());
  EXPECT_EQ(570, points[0].m_events[0].m_nEnd);
  EXPECT_EQ(355, points[0].m_nLongestLit);
  EXPECT_EQ(475, points[0].m_nTotalLit);
  EXPECT_EQ(0, points[1].m_events.GetSize());
  EXPECT_EQ(480, points[1].m_nLongestLit);

  ASSERT_EQ(2, labels.length());
  const char* want[] = {"5+", "8"};
  for (int i = 0; i < 2; ++i) {
    AcDbText* text = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(text, labels[i], AcDb::kForRead));
    EXPECT_STREQ(want[i], text->textStringConst());
    EXPECT_DOUBLE_EQ(2.5, text->height());
    text->close();
  }
  int longest = 0;
  ASSERT_EQ(KdRecordRead::Read, KdReadXdataItem(kLitLongestRecord, labels[0], longest));
  EXPECT_EQ(355, longest);
}

// Polar night: with the sun below the horizon at every step no point is
// lit, also where no building stands (the shadows of a sun below the
// horizon are not cast).
TEST(DynamicRun, NothingIsLitWithTheSunBelowTheHorizon) {
  kdhost::HostFixture host;
  Ctamberdlg panel;
  panel.m_nStatMode = 1;
  for (int m = 480; m <= 960; m += 10) {
    CSolarStep s;
    s.m_dShadowAzimuth = M_PI / 2;
    s.m_dAltitude = -0.3;
    s.m_dCotAltitude = 1 / std::tan(s.m_dAltitude);
    s.m_dMinute = m;
    panel.m_solarSteps.Add(s);
  }
  CAnalysisPointRecordArray points;
  AcDbObjectIdArray labels;
  EXPECT_EQ(1, RunOverWall(panel, 10, true, AcGePoint3d(5, -10, 0), points, labels));
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    EXPECT_EQ(0, points[i].m_nTotalLit) << i;
    EXPECT_EQ(0, points[i].m_nLongestLit) << i;
  }
}

TEST(DynamicRun, ClosedCurveEndSampledOnce) {
  kdhost::HostFixture host;
  AcDbObjectIdArray curves;
  curves.append(AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 3, 0, "0"));
  curves.append(AddLine(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0), 0, "0"));
  CAnalysisPointRecordArray records;
  ASSERT_TRUE(MeasureCurvesToAnalysisPoints(curves, records, 5));
  int closed = 0;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    EXPECT_EQ(0.0, records[i].m_pt.z);
    if (records[i].m_idEntity == curves[0]) ++closed;
  }
  EXPECT_EQ(8, closed);
  CSamplePointArray samples;
  ASSERT_TRUE(MeasureCurvesToSamplePoints(curves, samples, 5));
  ASSERT_EQ(records.GetSize(), samples.GetSize());
  EXPECT_EQ(curves[1], samples[samples.GetSize() - 1].m_idSource);
  EXPECT_FALSE(MeasureCurvesToAnalysisPoints(AcDbObjectIdArray(), records, 5));
}
