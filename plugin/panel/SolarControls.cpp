// The panel's date, solar term, time and location handlers and its solar
// information display.
#include "MainDialog.h"

#include "Refusal.h"

#include <cmath>
#include <cstdlib>

#include "ModuleResources.h"
#include "ParameterChecks.h"
#include "ParamFile.h"
#include "SolarDay.h"
#include "TamberDate.h"
#include "TimeText.h"
#include "TypedValues.h"
#include "acedads.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

const char kTermYears[] = "节气只能计算1901--2050年!";
const double kDegreesPerRadian = 57.29577951308232;

// Term number 1..24 of a name, 0 when none.
int TermOfName(const CString& name) {
  // The comparison is exact, so padded or unknown text gives 0, which callers treat as "no term".
  for (int i = 1; i <= 24; ++i)
    if (tamberGetTermdayStr((TAMBER_TERMDAY)i) == name) return i;
  return 0;
}

// Aims at the middle of the clock second: 9:00:00 becomes 9.000139 hours. A tiny rounding error in
// a later conversion then cannot slip into the neighbouring second, as it could from an exact
// whole second.
double ClockHours(int h, int m, int s) { return h + m / 60.0 + (s + 0.5) / 3600.0; }

COleDateTime PickerTime(double hours) {
  int h = 0, m = 0, s = 0;
  SplitHours(hours, &h, &m, &s);
  // December 30, 1899 is day zero of COleDateTime, so the value carries a time of day only.
  return COleDateTime(1899, 12, 30, h, m, s);
}

// "23°05' 09〞", "-5°00' 00〞", "0°00' 00〞".
CString AngleText(double degrees) {
  int d = 0, m = 0, s = 0;
  // Degrees divide by 60 twice just as hours do, so the time splitter serves here. It gets the
  // absolute value and the sign is added separately; otherwise -0.5 would lose its minus, as its
  // whole degrees are 0.
  SplitHours(std::fabs(degrees), &d, &m, &s);
  CString text, part;
  text.Format(degrees > 0 ? "%d" : degrees < 0 ? "-%d" : "%d", d);
  text += "°";
  part.Format(m < 10 ? "0%d" : "%d", m);
  text += part + "'";
  part.Format(s < 10 ? " 0%d〞" : " %d〞", s);
  return text + part;
}

// The selected entry's text of the term combo; false without a selection.
bool SelectedTerm(CComboBox& combo, CString* text) {
  int sel = combo.GetCurSel();
  if (sel < 0) return false;
  combo.GetLBText(sel, *text);
  return true;
}

}  // namespace

// Finds the day on which a term falls in the given year and month. It writes *day only on success;
// a year outside 1901 to 2050 is told to the user, while the other failures are silent.
bool Ctamberdlg::SolarTermDay(unsigned short year, unsigned short term, unsigned short month, short* day) {
  if (year <= 1900 || year > 2050) {
    TellRefusal(kTermYears, {});
    return false;
  }
  // Each month holds two terms, 2 * month - 1 and 2 * month: month 12 takes terms 23 and 24, and
  // any other pairing is refused.
  if (2 * month != term + 1 && term != 2 * month) return false;
  CTamberDate date;
  unsigned short m = 0, d = 0;
  if (!date.GetMonthDay(year, term, m, d) || m != month) return false;
  *day = (short)d;
  return true;
}

void Ctamberdlg::ShowTermOfDate(int year, int month, int day) {
  // The text of entry 0 is set first, so it stands when the year is out of range or the date is
  // not accepted.
  m_strSolarTerm = tamberGetTermdayStr((TAMBER_TERMDAY)0);
  if (year < 1901 || year > 2050) return;
  CTamberDate date;
  if (!date.SetDate((unsigned short)year, (unsigned short)month, (unsigned short)day)) return;
  date.GetTermDay(m_strSolarTerm);
}

void Ctamberdlg::OnDateChange() {
  if (!m_bReady) return;
  // The year must be saved before DefaultIntervals, since the test below compares m_date before
  // and after that call. Within the same year the term follows the date; when the year changes,
  // the selected term is kept and the date moves to that term's day in the new year.
  int oldYear = m_date.GetYear();
  DefaultIntervals();
  if (m_date.GetYear() == oldYear) {
    ShowTermOfDate(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay());
    UpdateData(FALSE);
  } else {
    CString text;
    if (SelectedTerm(m_comboSolarTerm, &text)) {
      int term = TermOfName(text);
      short day = 0;
      // Gives the month of a term by integer division: term 1 gives 0 / 2 + 1 = 1 and term 24
      // gives 23 / 2 + 1 = 12.
      if (term != 0 && SolarTermDay((unsigned short)m_date.GetYear(), (unsigned short)term,
                                    (unsigned short)((term - 1) / 2 + 1), &day)) {
        m_strSolarTerm = text;
        m_date.SetDate(m_date.GetYear(), (term - 1) / 2 + 1, day);
      }
    }
    UpdateData(FALSE);
  }
  UpdateData(FALSE);
  DefaultIntervals();
  UpdateSolarInfo();
}

// A named term moves the date to its day in the current year; any other entry sets today's date.
// The start and end times are reset in either case, even when the term's day could not be found
// and the date stays.
void Ctamberdlg::OnSolarTermChange() {
  if (!m_bReady) return;
  UpdateData(TRUE);
  CString text;
  SelectedTerm(m_comboSolarTerm, &text);
  int term = TermOfName(text);
  if (term != 0) {
    int month = (term - 1) / 2 + 1;
    short day = 0;
    if (SolarTermDay((unsigned short)m_date.GetYear(), (unsigned short)term, (unsigned short)month, &day)) {
      m_strSolarTerm = text;
      m_date.SetDate(m_date.GetYear(), month, day);
    }
  } else {
    m_strSolarTerm = text;
    COleDateTime now = COleDateTime::GetCurrentTime();
    m_date.SetDate(now.GetYear(), now.GetMonth(), now.GetDay());
  }
  // These are true solar hours: 8 to 16 for this one term, 9 to 15 for all other entries.
  int startHour = text == "大寒" ? 8 : 9;
  int endHour = text == "大寒" ? 16 : 15;
  if (m_bBeijingTime) {
    CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
    day.Calc();
    // 1 / 7200 hour is half a second, the same mid-second aim as in ClockHours. For Beijing on
    // December 22, solar 9:00 becomes about 9:12:51 Beijing time.
    SplitHours(day.SolarToBeijing(startHour + 1 / 7200.0), &m_nStartHour, &m_nStartMinute, &m_nStartSecond);
    SplitHours(day.SolarToBeijing(endHour + 1 / 7200.0), &m_nEndHour, &m_nEndMinute, &m_nEndSecond);
  } else {
    m_nStartHour = startHour;
    m_nEndHour = endHour;
    m_nStartMinute = m_nStartSecond = m_nEndMinute = m_nEndSecond = 0;
  }
  m_timeStart.SetDateTime(1899, 12, 30, m_nStartHour, m_nStartMinute, m_nStartSecond);
  m_timeEnd.SetDateTime(1899, 12, 30, m_nEndHour, m_nEndMinute, m_nEndSecond);
  // The new values must reach the controls before UpdateSolarInfo, which starts with
  // UpdateData(TRUE) and would otherwise read the old ones back over them.
  UpdateData(FALSE);
  DefaultIntervals();
  UpdateSolarInfo();
  m_comboSolarTerm.SetFocus();
  StorePanelParamsAsTaken(*this);
}

void Ctamberdlg::OnStartTimeChange() {
  if (!m_bReady) return;
  UpdateData(TRUE);
  m_nStartHour = m_timeStart.GetHour();
  m_nStartMinute = m_timeStart.GetMinute();
  m_nStartSecond = m_timeStart.GetSecond();
  DefaultIntervals();
  UpdateSolarInfo();
}

void Ctamberdlg::OnEndTimeChange() {
  if (!m_bReady) return;
  UpdateData(TRUE);
  m_nEndHour = m_timeEnd.GetHour();
  m_nEndMinute = m_timeEnd.GetMinute();
  m_nEndSecond = m_timeEnd.GetSecond();
  // Only the angles are shown again: sunrise and sunset depend on place and date, not on this
  // time.
  ShowAltitudeAzimuth(m_timeEnd);
}

// The angle display follows the end time while its picker has the focus and returns to the start
// time when the focus leaves.
void Ctamberdlg::OnEndFocus(BOOL gained) {
  if (!m_bReady) return;
  if (gained) {
    UpdateData(TRUE);
    ShowAltitudeAzimuth(m_timeEnd);
  } else {
    ShowAltitudeAzimuth(m_timeStart);
  }
}

// Rewrites both times in the other time base, so they still name the same moments. Both must be
// converted before the pickers' values are overwritten below, because s and e refer to those
// members.
void Ctamberdlg::ToggleTimeBasis() {
  ResourceScope resources;
  UpdateData(TRUE);
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  day.Calc();
  double start, end;
  const COleDateTime& s = m_timeStart;
  const COleDateTime& e = m_timeEnd;
  if (m_bBeijingTime) {
    // BeijingToSolar takes its input from this member, so it is set anew before each call;
    // SolarToBeijing takes an argument instead.
    day.m_dBeijingTime = ClockHours(s.GetHour(), s.GetMinute(), s.GetSecond());
    start = day.BeijingToSolar();
    day.m_dBeijingTime = ClockHours(e.GetHour(), e.GetMinute(), e.GetSecond());
    end = day.BeijingToSolar();
    m_lblStart.SetWindowText("开始太阳时:");
    m_lblEnd.SetWindowText("结束太阳时:");
    m_svBeijingTime = 0;
  } else {
    start = day.SolarToBeijing(ClockHours(s.GetHour(), s.GetMinute(), s.GetSecond()));
    end = day.SolarToBeijing(ClockHours(e.GetHour(), e.GetMinute(), e.GetSecond()));
    m_lblStart.SetWindowText("开始北京时:");
    m_lblEnd.SetWindowText("结束北京时:");
    m_svBeijingTime = 1;
  }
  SplitHours(start, &m_nStartHour, &m_nStartMinute, &m_nStartSecond);
  SplitHours(end, &m_nEndHour, &m_nEndMinute, &m_nEndSecond);
  m_timeStart.SetDateTime(1899, 12, 30, m_nStartHour, m_nStartMinute, m_nStartSecond);
  m_timeEnd.SetDateTime(1899, 12, 30, m_nEndHour, m_nEndMinute, m_nEndSecond);
  // Flipped only now, because the branch above needs the old base.
  m_bBeijingTime = !m_bBeijingTime;
  UpdateData(FALSE);
  StorePanelParamsAsTaken(*this);
}

void Ctamberdlg::OnLatitudeChange() {
  if (!m_bReady) return;
  UpdateSolarInfo();
  // While values are being loaded the angles are refreshed but the city name stays.
  if (m_bLoading) return;
  // Only degrees and minutes are compared with the chosen city, so a change of seconds alone keeps
  // its name.
  if (m_editLatitude.m_nDegrees != m_nCityLatDeg || m_editLatitude.m_nMinutes != m_nCityLatMin) {
    m_strCity.Empty();
    SetDlgItemText(IDC_CITY_NAME, "");
  }
}

void Ctamberdlg::OnLongitudeChange() {
  if (!m_bReady) return;
  UpdateSolarInfo();
  if (m_bLoading) return;
  // Same rule as for the latitude: leaving the city's degrees or minutes drops the name.
  if (m_editLongitude.m_nDegrees != m_nCityLonDeg || m_editLongitude.m_nMinutes != m_nCityLonMin) {
    m_strCity.Empty();
    SetDlgItemText(IDC_CITY_NAME, "");
  }
}

void Ctamberdlg::ShowCityName() {
  CString text = m_strCity;
  // Centres short names in 8 bytes. GetLength counts bytes, and a Chinese character takes two in
  // GBK: two characters are 4 + 2 + 2, three are 6 + 1 + 1.
  if (text.GetLength() == 4)
    text = "  " + text + "  ";
  else if (text.GetLength() == 6)
    text = " " + text + " ";
  SetDlgItemText(IDC_CITY_NAME, text);
}

// Moves the pickers to the times when the sun stands at the minimum altitude, or back to the
// stored start and end times when the option is off. It does not write the stored hour, minute and
// second members, which is what makes the way back possible.
void Ctamberdlg::ApplyMinAltitudeWindow() {
  m_dMinAltitude = m_chkMinAltitude.GetCheck() ? m_svMinAltitude : 0;
  m_dtpDate.GetTime(m_date);
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  COleDateTime start, end;
  if (m_svMinAltitudeOn) {
    // Calc must run first: TimesOfAltitude uses the sines and cosines it stores.
    day.Calc();
    day.TimesOfAltitude(m_dMinAltitude);
    // An altitude the sun never reaches that day leaves the pickers as they
    // are, told on the command line (a keep-focus answer shows no box).
    if (day.AltitudeUnreached()) {
      TellNote("\n太阳高度角达不到%s度,开始和结束时间不变。", (const char*)KdFormatExact(m_dMinAltitude));
      return;
    }
    double morning = day.m_dAltitudeMorning, afternoon = day.m_dAltitudeAfternoon;
    // TimesOfAltitude answers in true solar hours, so they are converted when the panel shows
    // Beijing time.
    if (m_svBeijingTime) {
      morning = day.SolarToBeijing(morning);
      afternoon = day.SolarToBeijing(afternoon);
    }
    start = PickerTime(morning);
    end = PickerTime(afternoon);
  } else {
    start.SetDateTime(1899, 12, 30, m_nStartHour, m_nStartMinute, m_nStartSecond);
    end.SetDateTime(1899, 12, 30, m_nEndHour, m_nEndMinute, m_nEndSecond);
  }
  // Only the controls change here. Callers go on to UpdateSolarInfo, whose UpdateData(TRUE) brings
  // the new times into the members.
  m_dtpStart.SetTime(start);
  m_dtpEnd.SetTime(end);
}

void Ctamberdlg::OnMinAltitudeCheck() {
  UpdateData(TRUE);
  // Set before ApplyMinAltitudeWindow, which chooses its branch by this flag.
  m_svMinAltitudeOn = m_chkMinAltitude.GetCheck();
  if (m_svMinAltitudeOn) {
    m_editMinAltitude.EnableWindow(TRUE);
    // The edit's text, or its last value taken (a text it cannot take is
    // refused when the panel's values are committed).
    double typed = 0;
    if (MinAltitudeTyped(&typed)) m_dMinAltitudeInput = typed;
    m_svMinAltitude = m_dMinAltitudeInput;
    if (!m_bStartPickerUnlocked) m_dtpStart.EnableWindow(FALSE);
    if (!m_bEndPickerUnlocked) m_dtpEnd.EnableWindow(FALSE);
  } else {
    m_editMinAltitude.EnableWindow(FALSE);
    if (m_bStartPickerUnlocked) m_dtpStart.EnableWindow(TRUE);
    if (m_bEndPickerUnlocked) m_dtpEnd.EnableWindow(TRUE);
  }
  ApplyMinAltitudeWindow();
  UpdateSolarInfo();
  StorePanelParamsAsTaken(*this);
}

// Returns false, with nothing changed, when the edit holds no number from 0 to 90.
bool Ctamberdlg::TakeMinAltitude() {
  double value = 0;
  if (!MinAltitudeTyped(&value)) return false;
  m_dMinAltitudeInput = value;
  if (value == m_svMinAltitude) return true;  // in force already: nothing moves, nothing told again
  m_svMinAltitude = value;
  // Switched off, the pickers keep the times typed.
  if (m_chkMinAltitude.GetCheck()) {
    ApplyMinAltitudeWindow();
    UpdateSolarInfo();
  }
  return true;
}

bool Ctamberdlg::MinAltitudeTyped(double* value) const {
  CString text;
  m_editMinAltitude.GetWindowText(text);
  return PanelMinAltitude(text, value);
}

void Ctamberdlg::OnUnitOrStatRadio(UINT id) {
  switch (id) {
    case IDC_UNIT_METRE:
    case IDC_UNIT_MM:
      // Both buttons are set explicitly, so one of the pair is on and the other off whichever was
      // clicked.
      m_btnUnitMetre.SetCheck(id == IDC_UNIT_METRE);
      m_btnUnitMillimetre.SetCheck(id == IDC_UNIT_MM);
      m_nUnitScale = id == IDC_UNIT_METRE ? 1 : 1000;
      PutSym("DWGUNIT", m_nUnitScale);
      break;
    case IDC_STAT_CONTINUOUS:
    case IDC_STAT_CUMULATIVE:
      m_btnContinuous.SetCheck(id == IDC_STAT_CONTINUOUS);
      m_btnCumulative.SetCheck(id == IDC_STAT_CUMULATIVE);
      m_nStatMode = id == IDC_STAT_CONTINUOUS ? 0 : 1;
      break;
  }
  StorePanelParamsAsTaken(*this);
}

void Ctamberdlg::ShowAngles(CSolarDay& day, const COleDateTime& clock) {
  int h = clock.GetHour(), m = clock.GetMinute(), s = clock.GetSecond();
  // GetAltitudeAzimuth expects a Beijing clock time, so a solar time is converted first. The
  // caller must already have run day.Calc().
  if (!m_bBeijingTime) SplitHours(day.SolarToBeijing(ClockHours(h, m, s)), &h, &m, &s);
  double altitude = 0, azimuth = 0;
  day.GetAltitudeAzimuth(h, m, s, altitude, azimuth);
  double noon = day.SolarToBeijing(12.0);
  altitude *= kDegreesPerRadian;
  // Values under 0.001 degree, 3.6 seconds of arc, are shown as zero without a sign.
  if (std::fabs(altitude) < 0.001) altitude = 0;
  azimuth *= kDegreesPerRadian;
  // The azimuth comes from acos and has no sign, so times before true solar noon are made negative
  // here. For Beijing on December 22 that noon is about 12:12:51 by the clock, so 12:00 still
  // counts as morning.
  if (noon > h + m / 60.0 + s / 3600.0) azimuth = -azimuth;
  if (std::fabs(azimuth) < 0.001) azimuth = 0;
  SetDlgItemText(IDC_ALTITUDE, AngleText(altitude));
  SetDlgItemText(IDC_AZIMUTH, AngleText(azimuth));
}

void Ctamberdlg::UpdateSolarInfo() {
  UpdateData(TRUE);
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  day.Calc();
  // Without a sunrise the values are NaN, so the method stops and the earlier sunrise, sunset and
  // angles stay on display.
  if (day.IsPolar()) return;
  m_dSunriseHour = day.m_dSunriseBeijing;
  m_dSunsetHour = day.m_dSunsetBeijing;
  ShowAngles(day, m_timeStart);
  // Beijing time comes first, true solar time in brackets.
  m_strSunriseText = FormatHoursHms(day.m_dSunriseBeijing) + "(" + FormatHoursHms(day.m_dSunriseSolar) + ")";
  m_strSunsetText = FormatHoursHms(day.m_dSunsetBeijing) + "(" + FormatHoursHms(day.m_dSunsetSolar) + ")";
  UpdateData(FALSE);
}

// Works from the members as they stand; handlers that need fresh control values call
// UpdateData(TRUE) beforehand. There is no polar check, because altitude and azimuth do not depend
// on a sunrise.
void Ctamberdlg::ShowAltitudeAzimuth(COleDateTime clock) {
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  day.Calc();
  ShowAngles(day, clock);
  UpdateData(FALSE);
}
