/*
 * Fixes the time window and options of an analysis run, then turns the window into a table of sun
 * positions. FillAnalysisParams resets every field first, so ReadSyssetOptions and the north angle
 * must follow it or their values are lost. The table builder takes its minutes from
 * BuildStepMinutes and asks the geometry about each one. Minutes stay in Beijing time until the
 * last step, which shifts them when the run is in true solar time.
 */
#include "AnalysisParams.h"

#include <cmath>
#include <cstdlib>

#include "SysSettings.h"
#include "TimeText.h"
#include "afxwin.h"
#include "kdnumtext.h"
#include "radove60.h"

void CAnalysisParams::SetDefaults() {
  m_nStartMinSolar = m_nEndMinSolar = m_nStartSecSolar = 0;
  m_dUnitScale = 1.0;
  m_nSpan = m_nSteps = 0;
  m_dPlaneHeight = 0.0;
  m_dNorthAngle = 0.0;
  m_nStartMinBj = m_nEndMinBj = m_nStartSecBj = 0;
  m_nStep = 0;
  m_bBeijingTime = true;
  m_bCumulative = true;
  m_nWindowRule = 0;
  m_bSimplifiedRoofs = false;
  m_bMinRunCheck = false;
  m_nMinRunMinutes = 0;
  m_bMaxRunsCheck = false;
  m_nMaxRuns = 2;
  m_bIncidenceCheck = false;
  m_dMinIncidenceDeg = 0.0;
  m_bSimpleDisplay = true;
}

namespace {

// The Beijing window starts after the minute of rise and ends before the
// minute of fall (decimal hours; NaN: no clipping).
void ClipWindow(CAnalysisParams& out, double riseHour, double fallHour) {
  if (std::isnan(riseHour) || std::isnan(fallHour)) return;
  // Truncation drops the part minute: a rise at 444.6 gives 444 and a start of 445, a fall at
  // 1011.9 gives 1011 and an end of 1010. Limits already inside stay as they are, so repeated
  // clipping can only narrow the window.
  int riseMin = (int)(riseHour * 60.0);
  int fallMin = (int)(fallHour * 60.0);
  if (out.m_nStartMinBj <= riseMin) out.m_nStartMinBj = riseMin + 1;
  if (out.m_nEndMinBj >= fallMin) out.m_nEndMinBj = fallMin - 1;
}

}  // namespace

bool FillAnalysisParams(CAnalysisParams& out, const CPanelTimes& panel, double unitScale) {
  out.SetDefaults();
  out.m_bCumulative = panel.nStatMode != 0;
  out.m_bBeijingTime = panel.bBeijingTime;
  out.m_nStartMinBj = panel.nStartMinBj;
  out.m_nEndMinBj = panel.nEndMinBj;
  out.m_nStartSecBj = panel.nStartSecBj;
  out.m_nStartMinSolar = panel.nStartMinSolar;
  out.m_nEndMinSolar = panel.nEndMinSolar;
  out.m_nStartSecSolar = panel.nStartSecSolar;
  out.m_dUnitScale = unitScale;

  ClipWindow(out, panel.dSunriseHour, panel.dSunsetHour);
  ClipWindow(out, panel.dAltitudeRiseHour, panel.dAltitudeFallHour);
  // A window wholly outside the sunlit hours comes out reversed, e.g. 300-400 becomes 445-400; it
  // is closed to the single minute 445 so that the span is never negative.
  if (out.m_nEndMinBj < out.m_nStartMinBj) out.m_nEndMinBj = out.m_nStartMinBj;
  out.m_nSpan = out.m_nEndMinBj - out.m_nStartMinBj;

  // The interval as every typed number is read: whole minutes, none beyond a day.
  long long step = 0;
  if (!KdReadWholeText(panel.strInterval, step) || step < 1 || step > 1440) return false;
  out.m_nStep = (int)step;
  // Rounded up, so a short last interval counts: a span of 61 with step 20 gives 4.
  out.m_nSteps = out.m_nSpan / out.m_nStep + (out.m_nSpan % out.m_nStep != 0 ? 1 : 0);
  return true;
}

bool ReadSyssetOptions(CAnalysisParams& out, const CString& path) {
  CSysSettings s;
  // Nothing in out is written before the read succeeds, so a failure leaves all the options as
  // they were.
  if (!ReadSysSettings(s, path)) return false;
  out.m_nWindowRule = s.nWindowRule;
  out.m_bSimplifiedRoofs = s.nRoofMode != 0;
  out.m_bMinRunCheck = s.bMinRunCheck != 0;
  out.m_nMinRunMinutes = s.nMinRunMinutes;
  out.m_bMaxRunsCheck = s.bMaxRunsCheck != 0;
  out.m_nMaxRuns = s.nMaxRuns;
  out.m_bIncidenceCheck = s.bIncidenceCheck != 0;
  out.m_dMinIncidenceDeg = s.dMinIncidenceDeg;
  out.m_bSimpleDisplay = s.nDisplayMode != 0;
  return true;
}

void BuildStepMinutes(const CAnalysisParams& params, CSolarStepArray& out) {
  out.RemoveAll();
  CSolarStep step;
  int t = params.m_nStartMinBj;
  step.m_dMinute = t;
  out.Add(step);
  if (params.m_nStep >= 1) {
    t += params.m_nStep;
    // The end is left out here even when a step lands on it, since it is added once below. With a
    // step of at least 1 the array holds m_nSteps + 1 entries.
    while (t < params.m_nEndMinBj) {
      step.m_dMinute = t;
      out.Add(step);
      t += params.m_nStep;
    }
  }
  if (params.m_nEndMinBj != params.m_nStartMinBj) {
    step.m_dMinute = params.m_nEndMinBj;
    out.Add(step);
  }
}

bool BuildSolarStepTable(const CAnalysisParams& params, const CStepInputs& inputs,
                         ISolarGeometry& geometry, CSolarStepArray& out) {
  BuildStepMinutes(params, out);
  double noonBj = geometry.SolarToBeijing(12.0);
  int seconds = inputs.nSecond;
  if (!params.m_bBeijingTime) {
    // Only the seconds of the converted start time are used; h and m are dropped because hour and
    // minute come from each table entry.
    double b = geometry.SolarToBeijing(inputs.nHour + inputs.nMinute / 60.0 +
                                       (inputs.nSecond + 0.5) / 3600.0);
    int h = 0, m = 0;
    SplitHours(b, &h, &m, &seconds);
  }
  for (INT_PTR i = 0; i < out.GetSize(); ++i) {
    CSolarStep& step = out[i];
    int mi = (int)step.m_dMinute;
    int hour = mi / 60, minute = mi % 60;
    double altitude = 0.0, azimuth = 0.0;
    geometry.GetAltitudeAzimuth(hour, minute, seconds, altitude, azimuth);
    // The geometry gives an unsigned azimuth, so times before true solar noon get the minus sign
    // here; noon itself keeps its sign.
    if (hour + minute / 60.0 + seconds / 3600.0 < noonBj) azimuth = -azimuth;
    // Near 0 or pi the tangent vanishes and its reciprocal would blow up. On this exit out still
    // holds all its minutes, unshifted, and the entries from this one on have no sun values.
    if (std::fabs(altitude) <= 1e-5 || std::fabs(std::fabs(altitude) - M_PI) <= 1e-5) {
      AfxMessageBox("高度角不能取ctg值!", MB_OK | MB_ICONSTOP);
      return false;
    }
    step.m_dShadowAzimuth = params.m_dNorthAngle - azimuth;
    step.m_dCotAltitude =
        std::fabs(std::fabs(altitude) - M_PI / 2) <= 1e-5 ? 0.0 : 1.0 / std::tan(altitude);
    step.m_dAltitude = altitude;
  }
  if (!params.m_bBeijingTime) {
    // The offset uses the panel's own starts, not the clipped one, since only that pair belongs
    // together: 720 - 705 = 15 turns minute 750 into 735. It must come after the loop, because the
    // geometry expects Beijing clock times.
    int offset = inputs.nPanelStartMinBj - inputs.nPanelStartMinSolar;
    for (INT_PTR i = 0; i < out.GetSize(); ++i) out[i].m_dMinute -= offset;
  }
  return true;
}
