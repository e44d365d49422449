// CAnalysisParams: the frozen parameters of one analysis run; CSolarStep and
// CSolarStepArray: the time steps of the run with their shadow direction and
// the cotangent of the solar altitude.
//
// GetAnalysisParams and the one-argument BuildSolarStepTable read the main
// panel; both stand on forms with explicit inputs (CPanelTimes, the
// sysset.dat path, a solar geometry) that callers and tests use without it.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <cmath>

#include "SolarStep.h"

class CAnalysisParams {
 public:
  CAnalysisParams() { SetDefaults(); }
  void SetDefaults();

  int m_nStartMinSolar;
  int m_nEndMinSolar;
  int m_nStartSecSolar;
  double m_dUnitScale;
  int m_nSpan;
  int m_nSteps;
  double m_dPlaneHeight;
  double m_dNorthAngle;
  int m_nStartMinBj;
  int m_nEndMinBj;
  int m_nStartSecBj;
  int m_nStep;
  bool m_bBeijingTime;
  bool m_bCumulative;
  int m_nWindowRule;
  bool m_bSimplifiedRoofs;
  bool m_bMinRunCheck;
  int m_nMinRunMinutes;
  bool m_bMaxRunsCheck;
  int m_nMaxRuns;
  bool m_bIncidenceCheck;
  double m_dMinIncidenceDeg;
  bool m_bSimpleDisplay;
};

// CSolarStep and CSolarStepArray come with the main panel, which keeps the
// step table of the single-point and dynamic runs.


// What the panel holds for a run, as its parameter check left it.
struct CPanelTimes {
  int nStartMinBj = 0, nEndMinBj = 0, nStartSecBj = 0;
  int nStartMinSolar = 0, nEndMinSolar = 0, nStartSecSolar = 0;
  // Beijing decimal hours; NaN on a day without sunrise and sunset (polar
  // night or midnight sun), when the window is not clipped.
  double dSunriseHour = 0.0, dSunsetHour = 0.0;
  // Beijing decimal hours at which the sun rises to and falls below the
  // minimum altitude in force; NaN when none is in force (or the sun stays
  // above it all day). The window is clipped to them as to sunrise and sunset.
  double dAltitudeRiseHour = std::nan(""), dAltitudeFallHour = std::nan("");
  CString strInterval;                            // the interval edit's text
  bool bBeijingTime = true;
  int nStatMode = 0;  // 0 continuous, 1 cumulative
};

// The solar geometry of the analysis day (the panel's CSolarDay after Calc).
class ISolarGeometry {
 public:
  virtual ~ISolarGeometry() {}
  // Beijing decimal hours of a true solar time.
  virtual double SolarToBeijing(double solarHours) = 0;
  // Altitude and unsigned azimuth from south, radians, at a Beijing clock time.
  virtual void GetAltitudeAzimuth(int hour, int minute, int second, double& altitude,
                                  double& azimuth) = 0;
};

// What the step table needs of the panel besides the geometry.
struct CStepInputs {
  int nHour = 0, nMinute = 0, nSecond = 0;  // the start picker's time
  int nPanelStartMinBj = 0;                 // as the parameter check left them
  int nPanelStartMinSolar = 0;
};

// Fills out from explicit panel values (steps 2 to 7 of the panel reader):
// defaults, times, clipping to the sunlit day (none without a sunrise: a
// step with the sun below the horizon is never lit) and to the times of the
// minimum altitude, span, step and step count.
// False when the interval is below 1 (fields up to the step count are set).
bool FillAnalysisParams(CAnalysisParams& out, const CPanelTimes& panel, double unitScale);

// Reads the nine options of sysset.dat into out; false (defaults kept) when
// the file is missing, unreadable or short.
bool ReadSyssetOptions(CAnalysisParams& out, const CString& path);

// The panel form: false without the panel or when a location edit of its
// window shows no angle (the record untouched), or with an interval below 1
// (the fields up to the north angle set, options default).
bool GetAnalysisParams(CAnalysisParams& out);

// Step minutes in Beijing time: start, start + step, ... below the end, then
// the end unless it equals the start.
void BuildStepMinutes(const CAnalysisParams& params, CSolarStepArray& out);

// The step table from a solar geometry; false after the box "高度角不能取ctg值!"
// when an altitude admits no cotangent.
bool BuildSolarStepTable(const CAnalysisParams& params, const CStepInputs& inputs,
                         ISolarGeometry& geometry, CSolarStepArray& out);

// The panel form: its place, date and start time through CSolarDay. False
// without the panel.
bool BuildSolarStepTable(const CAnalysisParams& params, CSolarStepArray& out);
