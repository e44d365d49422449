/*
 * Tests the run parameters from the inside out. The first tests feed explicit panel values, option
 * files and a fake sun to the functions that need no dialog, checking clipping, step counts,
 * minutes and shadow angles. The fixture tests at the end go through the real main panel, where
 * the location edits and the minimum altitude switch decide what reaches those functions. Expected
 * minutes are mostly worked out by hand, so a change in rounding or in the order of clipping shows
 * up here.
 */
#include "AnalysisParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "headless.h"
#include "radove60.h"

namespace {
// True solar minutes are set 15 below the Beijing ones, which is the offset the step table later
// removes. The minimum altitude's hours stay at NaN, so only sunrise and sunset clip unless a test
// sets them.
CPanelTimes Panel(int start, int end, double sunrise, double sunset, const char* interval) {
  CPanelTimes p;
  p.nStartMinBj = start;
  p.nEndMinBj = end;
  p.nStartMinSolar = start - 15;
  p.nEndMinSolar = end - 15;
  p.dSunriseHour = sunrise;
  p.dSunsetHour = sunset;
  p.strInterval = interval;
  return p;
}
}  // namespace

TEST(AnalysisParams, ClipsToTheSunlitDayAndCountsSteps) {
  // Two rows show a window closing from either side. 990-1000 with a fall at 971.3 keeps its
  // start, has its end pulled to 970 and then raised to 990. With both altitude times at 728.5 the
  // start becomes 729 and the end 727, which closes to 729-729.
  struct Case {
    int start, end;
    double sunrise, sunset;
    const char* interval;
    bool ok;
    int wantStart, wantEnd, wantSpan, wantSteps;
    double rise = std::nan(""), fall = std::nan("");  // the minimum altitude's hours
  } cases[] = {
      {444, 600, 444.6 / 60, 1011.9 / 60, "5", true, 445, 600, 155, 31},
      {445, 600, 444.6 / 60, 1011.9 / 60, "5", true, 445, 600, 155, 31},
      {480, 1011, 444.6 / 60, 1011.9 / 60, "5", true, 480, 1010, 530, 106},
      {300, 400, 444.6 / 60, 1011.9 / 60, "5", true, 445, 445, 0, 0},
      {480, 540, 6.0, 18.0, "20", true, 480, 540, 60, 3},
      {480, 541, 6.0, 18.0, "20", true, 480, 541, 61, 4},
      {480, 541, 6.0, 18.0, "abc", false, 480, 541, 61, 0},
      {480, 541, 6.0, 18.0, "0", false, 480, 541, 61, 0},
      // Read as every typed number is: "1 20" is no interval, "+20" is 20.
      {480, 541, 6.0, 18.0, "1 20", false, 480, 541, 61, 0},
      {480, 541, 6.0, 18.0, "20abc", false, 480, 541, 61, 0},
      {480, 541, 6.0, 18.0, "99999999999", false, 480, 541, 61, 0},
      {480, 541, 6.0, 18.0, " +20", true, 480, 541, 61, 4},
      // No sunrise or sunset (polar night, midnight sun): nothing to clip to.
      {60, 1380, std::nan(""), std::nan(""), "10", true, 60, 1380, 1320, 132},
      // The minimum altitude's times clip as sunrise and sunset do, inside
      // them; a window beside them closes; without them (NaN) only the day.
      {480, 960, 444.6 / 60, 1011.9 / 60, "10", true, 520, 960, 440, 44, 519.4 / 60, 971.3 / 60},
      {519, 972, 444.6 / 60, 1011.9 / 60, "10", true, 520, 970, 450, 45, 519.4 / 60, 971.3 / 60},
      {520, 970, 444.6 / 60, 1011.9 / 60, "10", true, 520, 970, 450, 45, 519.4 / 60, 971.3 / 60},
      {444, 1011, 444.6 / 60, 1011.9 / 60, "10", true, 520, 970, 450, 45, 519.4 / 60, 971.3 / 60},
      {400, 500, 444.6 / 60, 1011.9 / 60, "10", true, 520, 520, 0, 0, 519.4 / 60, 971.3 / 60},
      {990, 1000, 444.6 / 60, 1011.9 / 60, "10", true, 990, 990, 0, 0, 519.4 / 60, 971.3 / 60},
      // A sun that never reaches the altitude: both times at noon.
      {480, 960, 444.6 / 60, 1011.9 / 60, "10", true, 729, 729, 0, 0, 728.5 / 60, 728.5 / 60},
      {800, 960, 444.6 / 60, 1011.9 / 60, "10", true, 800, 800, 0, 0, 728.5 / 60, 728.5 / 60},
      // Midnight sun above the altitude all day: nothing clips.
      {60, 1380, std::nan(""), std::nan(""), "10", true, 60, 1380, 1320, 132, std::nan(""), std::nan("")},
  };
  for (const Case& c : cases) {
    CAnalysisParams p;
    CPanelTimes panel = Panel(c.start, c.end, c.sunrise, c.sunset, c.interval);
    panel.dAltitudeRiseHour = c.rise;
    panel.dAltitudeFallHour = c.fall;
    EXPECT_EQ(c.ok, FillAnalysisParams(p, panel, 1.0)) << c.start << "-" << c.end << " " << c.interval;
    // Rows with a bad interval are checked too: the window and span are settled before the
    // interval is read, so they hold clipped values while the step count stays 0.
    EXPECT_EQ(c.wantStart, p.m_nStartMinBj);
    EXPECT_EQ(c.wantEnd, p.m_nEndMinBj);
    EXPECT_EQ(c.wantSpan, p.m_nSpan);
    EXPECT_EQ(c.wantSteps, p.m_nSteps);
    EXPECT_EQ(c.start - 15, p.m_nStartMinSolar);  // not clipped
  }
}

TEST(AnalysisParams, StepMinutesNeverDuplicateTheEnd) {
  // In the first row the step after 490 would be 495, past the end, so 492 closes the list as a
  // shorter interval. An empty window still yields its one minute.
  struct Case {
    int start, end, step;
    std::vector<int> minutes;
  } cases[] = {
      {480, 492, 5, {480, 485, 490, 492}},
      {480, 480, 5, {480}},
      {480, 540, 20, {480, 500, 520, 540}},
      {480, 541, 20, {480, 500, 520, 540, 541}},
  };
  for (const Case& c : cases) {
    CAnalysisParams p;
    // These three fields are all that BuildStepMinutes reads; the rest keep their defaults.
    p.m_nStartMinBj = c.start, p.m_nEndMinBj = c.end, p.m_nStep = c.step;
    CSolarStepArray steps;
    BuildStepMinutes(p, steps);
    std::vector<int> got;
    for (INT_PTR i = 0; i < steps.GetSize(); ++i) got.push_back((int)steps[i].m_dMinute);
    EXPECT_EQ(c.minutes, got) << c.start << "-" << c.end << "/" << c.step;
  }
}

TEST(AnalysisParams, SyssetOptions) {
  std::string path = ::testing::TempDir() + "sysset_engine.dat";
  // The nine items stand in the order the options are read. The good rows end in 0, which turns
  // the simple display off; its default is on, so a value that was read can be told from one that
  // was not.
  struct Case {
    std::vector<const char*> items;
    bool read;
    int windowRule, minRun, maxRuns;
    bool roofs, minCheck, maxCheck, incidence, simple;
    double minInc;
  } cases[] = {
      {{"1", "0", "1", "30", "1", "2", "0", "0.00", "0"}, true, 1, 30, 2, false, true, true, false, false, 0.0},
      {{"1", "1", "1", "5", "1", "3", "1", "12.5", "0"}, true, 1, 5, 3, true, true, true, true, false, 12.5},
      // A switch other than 0 or 1: the defaults whole.
      {{"00", "0.0", "O", "5", "x", "3", "1", "12.5", "0"}, false, 0, 0, 2, false, false, false, false, true, 0.0},
      {{"1", "1", "1"}, false, 0, 0, 2, false, false, false, false, true, 0.0},
  };
  for (const Case& c : cases) {
    CStringArray items;
    for (const char* s : c.items) items.Add(s);
    ASSERT_EQ(1, Writeline(path.c_str(), items));
    // A new object for each row, so that after a refused file the checks see the constructor's
    // defaults and not the previous row's options.
    CAnalysisParams p;
    EXPECT_EQ(c.read, ReadSyssetOptions(p, path.c_str()));
    EXPECT_EQ(c.windowRule, p.m_nWindowRule);
    EXPECT_EQ(c.roofs, p.m_bSimplifiedRoofs);
    EXPECT_EQ(c.minCheck, p.m_bMinRunCheck);
    EXPECT_EQ(c.minRun, p.m_nMinRunMinutes);
    EXPECT_EQ(c.maxCheck, p.m_bMaxRunsCheck);
    EXPECT_EQ(c.maxRuns, p.m_nMaxRuns);
    EXPECT_EQ(c.incidence, p.m_bIncidenceCheck);
    EXPECT_DOUBLE_EQ(c.minInc, p.m_dMinIncidenceDeg);
    EXPECT_EQ(c.simple, p.m_bSimpleDisplay);
  }
  // With the file gone the same path now tests the missing-file case, and 2 is the default number
  // of runs.
  std::remove(path.c_str());
  CAnalysisParams p;
  EXPECT_FALSE(ReadSyssetOptions(p, path.c_str()));
  EXPECT_EQ(2, p.m_nMaxRuns);
}

using engine_test::FakeSun;

TEST(AnalysisParams, StepTableInBothTimeBases) {
  CAnalysisParams p;
  // The window gives the minutes 720, 735 and 750, which lie evenly around the fake sun's noon at
  // 12:15.
  ASSERT_TRUE(FillAnalysisParams(p, Panel(720, 750, 6.0, 18.0, "15"), 1.0));
  // A north angle other than zero shows that the signed azimuth is subtracted from it: the morning
  // step lands above pi/2 and the afternoon step equally far below.
  p.m_dNorthAngle = M_PI / 2;
  FakeSun sun;
  CStepInputs in;
  in.nHour = 12, in.nMinute = 0, in.nSecond = 0;
  in.nPanelStartMinBj = 720, in.nPanelStartMinSolar = 705;
  CSolarStepArray steps;
  ASSERT_TRUE(BuildSolarStepTable(p, in, sun, steps));
  ASSERT_EQ(3, steps.GetSize());
  EXPECT_EQ(720, steps[0].m_dMinute);
  EXPECT_NEAR(M_PI / 2 + 3.75 * M_PI / 180, steps[0].m_dShadowAzimuth, 1e-12);  // morning
  EXPECT_NEAR(M_PI / 2, steps[1].m_dShadowAzimuth, 1e-12);  // 12:15 exactly: not negated
  EXPECT_NEAR(M_PI / 2 - 3.75 * M_PI / 180, steps[2].m_dShadowAzimuth, 1e-12);
  EXPECT_NEAR(1.0, steps[0].m_dCotAltitude, 1e-12);

  p.m_bBeijingTime = false;
  in.nHour = 11, in.nMinute = 45;  // the start picker holds true solar time
  // The geometry is still asked at the same Beijing times, so the middle step keeps its noon
  // azimuth; only the reported minutes move, by 720 - 705 = 15.
  ASSERT_TRUE(BuildSolarStepTable(p, in, sun, steps));
  EXPECT_EQ(705, steps[0].m_dMinute);
  EXPECT_EQ(735, steps[2].m_dMinute);
  EXPECT_NEAR(M_PI / 2, steps[1].m_dShadowAzimuth, 1e-12);

  // In floating point 1 / tan(pi/2) is tiny but not zero, so the exact comparison below holds only
  // through the special case for a sun overhead.
  sun.altitude = M_PI / 2;
  ASSERT_TRUE(BuildSolarStepTable(p, in, sun, steps));
  EXPECT_EQ(0.0, steps[0].m_dCotAltitude);
}

TEST(AnalysisParams, AltitudeWithoutCotangentStopsTheTable) {
  CAnalysisParams p;
  ASSERT_TRUE(FillAnalysisParams(p, Panel(720, 750, 6.0, 18.0, "15"), 1.0));
  FakeSun sun;
  // Half the tolerance of 1e-5, so the altitude counts as zero although its tangent is not.
  sun.altitude = 5e-6;
  CSolarStepArray steps;
  // Capturing must begin before the call, since the message box opens inside it.
  headless::BeginCapture();
  EXPECT_FALSE(BuildSolarStepTable(p, CStepInputs(), sun, steps));
  std::string shown = headless::EndCapture();
  EXPECT_NE(std::string::npos, shown.find(headless::GbkToUtf8("高度角不能取ctg值!"))) << shown;
  // The minutes are laid out before any altitude is checked, so a failed table is not empty;
  // callers have to go by the return value and not by the size.
  EXPECT_EQ(3, steps.GetSize());
  EXPECT_EQ(750, steps[2].m_dMinute);
}

namespace {

class AnalysisParamsPanelTest : public PanelHostTest {
 protected:
  AnalysisParamsPanelTest() : PanelHostTest("analysisparams") {}
  // Removes a kdTamber.sbd from the install folder, so the tests do not depend on one that happens
  // to be there.
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
};

// A location edit that shows no angle is not read as 0 degrees.
TEST_F(AnalysisParamsPanelTest, NoParametersFromAnEmptyLocationEdit) {
  CAnalysisParams params;
  // Must succeed first, or the failures below could have a cause other than the emptied edit.
  ASSERT_TRUE(GetAnalysisParams(params));
  for (CDmsEdit* edit : {(CDmsEdit*)&g_pMainDlg->m_editLatitude, (CDmsEdit*)&g_pMainDlg->m_editLongitude}) {
    edit->SetWindowText("");
    EXPECT_FALSE(GetAnalysisParams(params));
    // Refilling the edit proves that the refusal is not lasting, and lets the longitude pass start
    // with a valid latitude. 40 degrees is in range for both.
    ASSERT_EQ(1, edit->SetDms(0, 40, 0, 0.0f));
    EXPECT_TRUE(GetAnalysisParams(params));
  }
}

// While switched on, the minimum altitude clips the window as sunrise and
// sunset do; switched off, a value still in force (as a reload of saved
// parameters leaves it) clips nothing. A sun that never reaches it leaves one
// step just after true solar noon (12:12:51 at 116°19' E on 12-22); a sun that
// never falls below it leaves the window as typed.
TEST_F(AnalysisParamsPanelTest, MinimumAltitudeClipsOnlyWhileSwitchedOn) {
  Ctamberdlg* dlg = g_pMainDlg;
  dlg->m_strInterval = "10";
  // Sets every panel value that varies between cases and types the window 420-1020 anew, because
  // the dialog lives through the whole test. The result is the window after clipping.
  auto window = [&](int latitude, int month, int on, double degrees) {
    EXPECT_EQ(1, dlg->m_editLatitude.SetDms(0, latitude, 0, 0.0f));
    dlg->m_date = COleDateTime(1987, month, 22, 0, 0, 0);
    dlg->m_nStartMinBj = 420;
    dlg->m_nEndMinBj = 1020;
    dlg->m_svMinAltitudeOn = on;
    dlg->m_dMinAltitude = degrees;
    CAnalysisParams p;
    EXPECT_TRUE(GetAnalysisParams(p));
    return std::make_pair(p.m_nStartMinBj, p.m_nEndMinBj);
  };
  // Serves as the yardstick for the rows below. The strict comparisons make sure that sunrise and
  // sunset really cut both ends, without fixing the exact minutes.
  const std::pair<int, int> day = window(39, 12, 0, 0);  // sunrise and sunset only
  EXPECT_LT(420, day.first);
  EXPECT_GT(1020, day.second);
  // In December the noon sun at 39 degrees north stands near 27.6 degrees, below 40, so both hours
  // fall on noon, 12:12:51. That is minute 732, hence a start of 733 and an end of 731 raised to
  // 733. In June at 80 degrees north the sun sinks only to about 13.4 degrees, above the 5 asked
  // for, so nothing clips.
  struct Case {
    const char* name;
    int latitude, month, on;
    double degrees;
    std::pair<int, int> want;
  } cases[] = {
      {"off, a value left in force", 39, 12, 0, 40, day},
      {"on, above the noon sun", 39, 12, 1, 40, {733, 733}},
      {"on, polar night", 80, 12, 1, 5, {733, 733}},
      {"on, midnight sun above it all day", 80, 6, 1, 5, {420, 1020}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, window(c.latitude, c.month, c.on, c.degrees)) << c.name;
  const std::pair<int, int> ten = window(39, 12, 1, 10);
  // The sun passes 10 degrees after it rises and again before it sets, so this window must lie
  // strictly inside the sunlit one.
  EXPECT_LT(day.first, ten.first);
  EXPECT_GT(day.second, ten.second);
}

}  // namespace
