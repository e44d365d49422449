// The panel forms of GetAnalysisParams and BuildSolarStepTable.
#include "AnalysisParams.h"

#include <cmath>

#include "DocData.h"
#include "MainDialog.h"
#include "SolarDay.h"
#include "SysSettings.h"
#include "UnitsAndPaths.h"

namespace {
class CSolarDayGeometry : public ISolarGeometry {
 public:
  explicit CSolarDayGeometry(CSolarDay& day) : m_day(day) {}
  double SolarToBeijing(double solarHours) override { return m_day.SolarToBeijing(solarHours); }
  void GetAltitudeAzimuth(int hour, int minute, int second, double& altitude,
                          double& azimuth) override {
    m_day.GetAltitudeAzimuth(hour, minute, second, altitude, azimuth);
  }

 private:
  CSolarDay& m_day;
};
// The Beijing hours between which the sun stands above the minimum altitude:
// on a day it never reaches it, both at true solar noon (nothing is lit); on
// a day it never falls below it, none (NaN).
void MinAltitudeHours(CSolarDay& day, double degrees, CPanelTimes& panel) {
  day.TimesOfAltitude(degrees);
  if (!day.AltitudeUnreached()) {
    panel.dAltitudeRiseHour = day.SolarToBeijing(day.m_dAltitudeMorning);
    panel.dAltitudeFallHour = day.SolarToBeijing(day.m_dAltitudeAfternoon);
  } else if (std::sin(degrees * M_PI / 180) >
             day.m_dSinLatitude * day.m_dSinDeclination + day.m_dCosLatitude * day.m_dCosDeclination) {
    panel.dAltitudeRiseHour = panel.dAltitudeFallHour = day.SolarToBeijing(12.0);
  }
}

}  // namespace

bool GetAnalysisParams(CAnalysisParams& out) {
  Ctamberdlg* dlg = g_pMainDlg;
  if (dlg == nullptr) return false;
  // A location edit that shows no angle is not read as 0 degrees.
  if (dlg->m_hWnd != NULL && (!dlg->m_editLatitude.HasAngle() || !dlg->m_editLongitude.HasAngle()))
    return false;
  CPanelTimes panel;
  panel.nStatMode = dlg->m_nStatMode;
  panel.bBeijingTime = dlg->m_bBeijingTime != 0;
  panel.nStartMinBj = dlg->m_nStartMinBj;
  panel.nEndMinBj = dlg->m_nEndMinBj;
  panel.nStartSecBj = dlg->m_nStartSecBj;
  panel.nStartMinSolar = dlg->m_nStartMinSolar;
  panel.nEndMinSolar = dlg->m_nEndMinSolar;
  panel.nStartSecSolar = dlg->m_nStartSecSolar;
  panel.dSunriseHour = dlg->m_dSunriseHour;
  panel.dSunsetHour = dlg->m_dSunsetHour;
  // Where the sun neither rises nor sets the panel keeps the last place's
  // sunrise and sunset: the day is not clipped to them.
  CSolarDay day(dlg->m_editLatitude.GetDegrees(), dlg->m_editLongitude.GetDegrees(), dlg->m_date);
  day.Calc();
  if (day.IsPolar()) panel.dSunriseHour = panel.dSunsetHour = std::nan("");
  // While the minimum altitude is switched on, no minute below it counts,
  // whatever times the pickers hold.
  if (dlg->m_svMinAltitudeOn != 0) MinAltitudeHours(day, dlg->m_dMinAltitude, panel);
  panel.strInterval = dlg->m_strInterval;
  if (!FillAnalysisParams(out, panel, GetUnitScale())) return false;
  RefreshNorthAngle();
  out.m_dNorthAngle = g_DocDataManager.Current().m_dNorthAngle;
  ReadSyssetOptions(out, SysSettingsPath());
  return true;
}

bool BuildSolarStepTable(const CAnalysisParams& params, CSolarStepArray& out) {
  Ctamberdlg* dlg = g_pMainDlg;
  if (dlg == nullptr) return false;
  CSolarDay day(dlg->m_editLatitude.GetDegrees(), dlg->m_editLongitude.GetDegrees(), dlg->m_date);
  day.Calc();
  CSolarDayGeometry geometry(day);
  CStepInputs inputs;
  inputs.nHour = dlg->m_timeStart.GetHour();
  inputs.nMinute = dlg->m_timeStart.GetMinute();
  inputs.nSecond = dlg->m_timeStart.GetSecond();
  inputs.nPanelStartMinBj = dlg->m_nStartMinBj;
  inputs.nPanelStartMinSolar = dlg->m_nStartMinSolar;
  return BuildSolarStepTable(params, inputs, geometry, out);
}
