/*
 * Decides whether the panel's typed values can feed an analysis, works out the sun times and the
 * start and end times from them, and starts the commands that use them. checktamberpara and
 * CheckAndSend take the same path: fill in missing intervals, stop at the first refused field,
 * compute sunrise and sunset, convert the times, refuse a start after the end, store the
 * parameters, hide the panel. Results are left in the panel's members for the analysis to read, so
 * a refusal can leave some of them already updated. The command functions at the end put this
 * check, where they need it, in front of typed text or a panel body.
 */
#include "ParameterChecks.h"

#include "Refusal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "MainDialog.h"
#include "ModuleResources.h"
#include "PanelBackAtIdle.h"
#include "PanelEntries.h"
#include "PanelHooks.h"
#include "ParamFile.h"
#include "SolarDay.h"
#include "TextSpec.h"
#include "TimeText.h"
#include "TypedValues.h"
#include "acedads.h"
#include "ActVars.h"
#include "WindowBackAtIdle.h"
#include "razod60.h"

namespace {

// The limits are written out in these texts, so a change to kPanelContinuousStd or kPanelInterval
// needs the same change here.
const char kContinuousRange[] = "连续日照时间应在60分钟和180分钟之间。";
const char kStartAfterEnd[] = "开始时间应小于结束时间!";
const char kNoSunrise[] = "该地该日太阳不升不落，日出日落时间保持不变。";
const char kIntervalBad[] = "分析采样间隔应在1分钟和120分钟之间。";

double HoursOf(const COleDateTime& t, double half) {
  return t.GetHour() + t.GetMinute() / 60.0 + (t.GetSecond() + half) / 3600.0;
}

bool FocusOn(Ctamberdlg* panel, int id) {
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr && focus->m_hWnd != NULL && focus->m_hWnd == panel->GetDlgItem(id)->m_hWnd;
}

// The fields' own refusals, where the system has none for them.
const char kLatitudeBad[] = "纬度: 请输入一个在 0 和 90 之间的度数。";
const char kLongitudeBad[] = "经度: 请输入一个在 0 和 180 之间的度数。";
const char kMinAltitudeBad[] = "有效太阳高度角（度）: 请输入一个在 0 和 90 之间的数字。";

// A whole number of the edit's range (its value as an analysis takes it).
bool WholeInRange(CKDNumEdit& edit, const PanelLimit& limit) {
  CString text;
  edit.GetWindowText(text);
  int v = 0;
  return PanelWholeNumber(text, limit, &v);
}

// An edit that holds no number (empty, or no digits) takes its default; a
// number, 0 among them, is checked against the edit's range instead.
bool NoNumber(const CString& text) {
  // strtod leaves end at the start of the text when it converts nothing, as for "" or "abc". "5x"
  // counts as a number here, so it gets no default and is left for PanelWholeNumber to refuse.
  const char* p = text;
  char* end = nullptr;
  std::strtod(p, &end);
  return end == p;
}

// Sunrise and sunset of the panel's day; the previous values stay (with a
// message) where the sun neither rises nor sets.
void UpdateSunriseSunset(Ctamberdlg* panel, CSolarDay& day) {
  day.Calc();
  // A polar day only brings the message; the callers carry on with their check.
  if (day.IsPolar()) {
    AfxMessageBox(kNoSunrise, MB_OK | MB_ICONINFORMATION);  // the previous times stay
    return;
  }
  panel->m_dSunriseHour = day.m_dSunriseBeijing;
  panel->m_dSunsetHour = day.m_dSunsetBeijing;
}

}  // namespace

// Takes blanks around the number but nothing else: " 15 " gives 15, "5x" is refused. *value is
// written only on success, so a caller's earlier value survives a refusal.
bool PanelWholeNumber(const char* text, const PanelLimit& limit, int* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  // Read in 64 bits so that 99999999999 arrives whole and is refused by the limit, before the cast
  // to int could change it.
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || !limit.Holds(v)) return false;
  *value = (int)v;
  return true;
}

bool PanelMinAltitude(const char* text, double* value) {
  return KdReadTypedDouble(text, 0, kPanelMaxMinAltitude, *value);
}

CString MinAltitudeText(double degrees) {
  CString text;
  text.Format("%.3f", degrees);
  // Three decimals stay when they read back as the same double: 12.5 gives "12.500". Otherwise the
  // fewest significant digits that do are used: 0.12345 fails as "0.123" and ends as "0.12345" at
  // five digits. Seventeen digits are enough for every finite double.
  for (int digits = 1; digits <= 17 && std::strtod(text, nullptr) != degrees; ++digits)
    text.Format("%.*g", digits, degrees);
  return text;
}

// Answers the control id of the first refused field in the table's order, or 0 when all pass. The
// whole table is evaluated before the first message, and the altitude counts only while its switch
// is on.
int Ctamberdlg::FirstRefusedField(bool tell) {
  TakeMinAltitude();  // the commit takes the altitude typed
  double altitude = 0;
  struct Check {
    int id;
    bool refused;
    const char* message;
  } checks[] = {
      {IDC_LATITUDE, !m_editLatitude.HasAngle(), kLatitudeBad},
      {IDC_LONGITUDE, !m_editLongitude.HasAngle(), kLongitudeBad},
      {IDC_MIN_ALTITUDE, m_chkMinAltitude.GetCheck() && !MinAltitudeTyped(&altitude), kMinAltitudeBad},
      {IDC_CONTINUOUS_STD, !WholeInRange(m_editContinuousStd, kPanelContinuousStd), kContinuousRange},
      {IDC_INTERVAL, !WholeInRange(m_editInterval, kPanelInterval), kIntervalBad},
  };
  for (const Check& c : checks) {
    if (!c.refused) continue;
    if (tell) {
      TellRefusal(c.message, {});
      // The field selected, as a failed data exchange leaves it, in the panel
      // shown (a command typed while it was hidden).
      if (!IsWindowVisible()) ShowAgain();
      if (CWnd* field = GetDlgItem(c.id)) GotoDlgCtrl(field);
    }
    return c.id;
  }
  return 0;
}

// The basis the pickers are in is copied straight across and the other one is converted. With
// Beijing time, a start of 8:15:30 gives m_nStartMinBj 495 and m_nStartSecBj 30.
static void ComputeTimeWindow(Ctamberdlg* panel, CSolarDay& day) {
  const COleDateTime& start = panel->m_timeStart;
  const COleDateTime& end = panel->m_timeEnd;
  int h = 0, m = 0, s = 0;
  if (panel->m_bBeijingTime) {
    panel->m_nStartMinBj = 60 * start.GetHour() + start.GetMinute();
    panel->m_nEndMinBj = 60 * end.GetHour() + end.GetMinute();
    panel->m_nStartSecBj = start.GetSecond();
    // BeijingToSolar takes no argument and works from m_dBeijingTime, so the member is set anew
    // before each of the two calls.
    day.m_dBeijingTime = HoursOf(start, 0.5);
    SplitHours(day.BeijingToSolar(), &h, &m, &s);
    panel->m_nStartMinSolar = 60 * h + m;
    panel->m_nStartSecSolar = s;
    day.m_dBeijingTime = HoursOf(end, 0.5);
    SplitHours(day.BeijingToSolar(), &h, &m, &s);
    panel->m_nEndMinSolar = 60 * h + m;
    panel->m_nEndSecSolar = s;
  } else {
    panel->m_nStartMinSolar = 60 * start.GetHour() + start.GetMinute();
    panel->m_nStartSecSolar = start.GetSecond();
    panel->m_nEndMinSolar = 60 * end.GetHour() + end.GetMinute();
    panel->m_nEndSecSolar = end.GetSecond();
    SplitHours(day.SolarToBeijing(HoursOf(start, 0.5)), &h, &m, &s);
    panel->m_nStartSecBj = s + 1;
    panel->m_nStartMinBj = 60 * h + m;
    SplitHours(day.SolarToBeijing(HoursOf(end, 0.5)), &h, &m, &s);
    panel->m_nEndMinBj = 60 * h + m;
  }
}

// The edit with the focus is left alone, so an entry still being typed is not overwritten; if it
// is empty, the field check refuses it afterwards. The controls are read first because
// UpdateData(FALSE) writes every exchanged member back to them.
int Ctamberdlg::DefaultIntervals() {
  UpdateData(TRUE);
  if (NoNumber(m_strInterval) && !FocusOn(this, IDC_INTERVAL)) m_strInterval = "5";
  if (NoNumber(m_strContinuousStd) && !FocusOn(this, IDC_CONTINUOUS_STD)) m_strContinuousStd = "60";
  UpdateData(FALSE);
  return 1;
}

// Answers RTNORM when the analysis may run and 3 otherwise, including when there is no panel
// window.
int checktamberpara() {
  Ctamberdlg* panel = g_pMainDlg;
  if (panel == nullptr || panel->m_hWnd == NULL) return 3;
  panel->DefaultIntervals();
  if (!panel->UpdateData(TRUE)) return 3;
  // An empty or unusable field is named; the analysis does not run on it.
  if (panel->FirstRefusedField(true) != 0) return 3;
  // atoi is enough here, since FirstRefusedField has already held both texts to whole numbers
  // within their limits.
  panel->m_nContinuousStd = atoi(panel->m_strContinuousStd);
  panel->m_nInterval = atoi(panel->m_strInterval);
  CSolarDay day(panel->m_editLatitude.GetDegrees(), panel->m_editLongitude.GetDegrees(),
                panel->m_date);
  UpdateSunriseSunset(panel, day);
  ComputeTimeWindow(panel, day);
  // Beijing minutes are compared whichever basis the pickers use: 15:00 to 9:00 gives 900 - 540 =
  // 360 and is refused.
  if (panel->m_nStartMinBj - panel->m_nEndMinBj >= 1) {
    TellRefusal(kStartAfterEnd, {});
    return 3;
  }
  StorePanelParamsAsTaken(*panel);
  panel->HideForPick();
  return RTNORM;
}

// Unlike checktamberpara, this sets neither the solar start and end members nor m_nContinuousStd;
// they keep what an earlier check left.
void Ctamberdlg::CheckAndSend(CString command) {
  DefaultIntervals();
  if (FirstRefusedField(true) != 0) return;
  m_nInterval = atoi(m_strInterval);
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  UpdateSunriseSunset(this, day);
  int h = 0, m = 0, s = 0;
  if (m_bBeijingTime) {
    m_nStartMinBj = 60 * m_timeStart.GetHour() + m_timeStart.GetMinute();
    m_nEndMinBj = 60 * m_timeEnd.GetHour() + m_timeEnd.GetMinute();
    m_nStartSecBj = m_timeStart.GetSecond();
  } else {
    SplitHours(day.SolarToBeijing(HoursOf(m_timeStart, 0)), &h, &m, &s);
    m_nStartSecBj = s + 1;
    m_nStartMinBj = 60 * h + m;
    SplitHours(day.SolarToBeijing(HoursOf(m_timeEnd, 0)), &h, &m, &s);
    m_nEndMinBj = 60 * h + m;
  }
  if (m_nEndMinBj < m_nStartMinBj) {
    TellRefusal(kStartAfterEnd, {});
    return;
  }
  StorePanelParamsAsTaken(*this);
  ResourceScope resources;
  ShowWindow(SW_HIDE);
  m_bMouseInside = 0;
  SendMsgToAutoCAD(command);
}

// CollectParams has to run before the comparison, which reads the start from m_svStartHour and
// m_svStartMinute. Sunrise is cut to the whole minute: 7.5 hours gives 450, so a 7:29 start (449)
// is before it and 7:30 is not.
bool Ctamberdlg::StartBeforeSunrise() {
  UpdateData(TRUE);
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  UpdateSunriseSunset(this, day);
  CollectParams();
  bool beijing = m_bBeijingTime != 0;
  // A registered reader can replace the panel's own time basis. When it fails, the box is shown
  // and the comparison still runs.
  if (AnalysisBasisReader reader = GetAnalysisBasisReader()) {
    if (!reader(&beijing)) AfxMessageBox("提取界面参数出错!", MB_OK | MB_ICONSTOP);
  }
  double sunrise = beijing ? m_dSunriseHour : day.m_dSunriseSolar;
  // Converting a NaN to int is undefined, so a day without a sunrise is answered before the cast.
  if (std::isnan(sunrise)) return false;
  int hours = (int)sunrise;
  int minute = 60 * hours + (int)((sunrise - hours) * 60);
  return m_svStartHour * 60 + m_svStartMinute < minute;
}

int c_spbz() {
  if (confirmtamberstart() != RTNORM) return RTNORM;
  // Echo and snaps off for the outside routine typed below, back once it has
  // ended (the host's idle call).
  ActVars vars;
  vars.Quiet();
  Ctamberdlg* panel = g_pMainDlg;
  if (TextStyleExists(panel->m_strTextStyle)) {
    SetSysVar("TEXTSTYLE", panel->m_strTextStyle);
  } else {
    // The answers follow the prompts of -STYLE: name, font, height, width factor, obliquing angle,
    // then no to backwards and to upside-down. The command also makes the new style current, as
    // TEXTSTYLE does for an existing one.
    acedCommand(RTSTR, "-STYLE", RTSTR, (const char*)panel->m_strTextStyle, RTSTR,
                (const char*)panel->m_strFontName, RTREAL, panel->m_dTextHeight, RTREAL, 1.0, RTSHORT, 0,
                RTSTR, "N", RTSTR, "N", RTNONE);
  }
  SendMsgToAutoCAD("(?singlepoint_fx_bz)\n");
  AtHostIdle(vars.HandOver());
  return RTNORM;
}

// The check runs only after confirmtamberstart succeeds, as it needs the panel. RTNORM is returned
// even when a check refuses, since the user has been told by then.
int c_yylk() {
  PanelBackAtIdle back;
  if (confirmtamberstart() == RTNORM && checktamberpara() == RTNORM)
    SendMsgToAutoCAD("(?jzw_shade_fx)\n");
  return RTNORM;
}

int c_tk() {
  SendMsgToAutoCAD("insert_tk\n");
  return RTNORM;
}

int c_tmqc() {
  if (confirmtamberstart() == RTNORM) SendMsgToAutoCAD("(?clear_drawing)\n");
  return RTNORM;
}

int c_winfx() {
  PanelBackAtIdle back;
  if (confirmtamberstart() == RTNORM && checktamberpara() == RTNORM) SendMsgToAutoCAD("(?win_fx)\n");
  return RTNORM;
}

// The body is run by a call from here instead of typed text, hence PanelBackAtEnd where c_winfx
// has PanelBackAtIdle.
int c_chfx() {
  PanelBackAtEnd back;
  if (confirmtamberstart() == RTNORM && checktamberpara() == RTNORM) RunPanelBody(kBodyWindowAnalysis);
  return RTNORM;
}

int c_wdg() {
  RunPanelBody(kBodyIrregularRoof);
  return RTNORM;
}

// The LISP caller gets the scale through acedRetReal, for instance 1000.0 with millimetres chosen,
// and 1.0 without a panel; RTNORM is only the status.
int getunit() {
  acedRetReal(g_pMainDlg != nullptr ? (double)g_pMainDlg->m_nUnitScale : 1.0);
  return RTNORM;
}
