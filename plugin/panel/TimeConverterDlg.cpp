/*
 * Builds a dialog from an in-memory template and converts a clock time between true solar and
 * Beijing time through CSolarDay. Changes to the place, date or input time, and clicks on the
 * captions, end in Convert, which reads the controls into the members, computes and writes the
 * result back. The free functions at the end run the Beijing-to-solar half without a window, the
 * last one for the main panel's place and date.
 */
#include "TimeConverterDlg.h"

#include <afxwin.h>

#include "MainDialog.h"
#include "SolarDay.h"
#include "TimeText.h"

namespace {

// The two caption items start blank because UpdateLabels fills them by direction. They need
// SS_NOTIFY, without which a static control sends no STN_CLICKED and the swap would not work.
const AFX_DLGITEM kItems[] = {
    DLG_LTEXT("纬度：", -1, 8, 10, 36, 10, 0),
    DLG_EDITTEXT(CTimeConvertDlg::IDC_LATITUDE, 48, 8, 90, 12, 0),
    DLG_LTEXT("经度：", -1, 8, 26, 36, 10, 0),
    DLG_EDITTEXT(CTimeConvertDlg::IDC_LONGITUDE, 48, 24, 90, 12, 0),
    DLG_LTEXT("日期：", -1, 8, 42, 36, 10, 0),
    DLG_CONTROL("", CTimeConvertDlg::IDC_DATE, DATETIMEPICK_CLASS, WS_TABSTOP, 48, 40, 90, 12),
    DLG_LTEXT("", CTimeConvertDlg::IDC_LABEL_INPUT, 8, 58, 40, 10, SS_NOTIFY),
    DLG_CONTROL("", CTimeConvertDlg::IDC_TIME_INPUT, DATETIMEPICK_CLASS, WS_TABSTOP | DTS_TIMEFORMAT, 48, 56, 90,
                12),
    DLG_LTEXT("", CTimeConvertDlg::IDC_LABEL_OUTPUT, 8, 74, 40, 10, SS_NOTIFY),
    DLG_CONTROL("", CTimeConvertDlg::IDC_TIME_OUTPUT, DATETIMEPICK_CLASS, WS_DISABLED | DTS_TIMEFORMAT, 48, 72, 90,
                12),
    {WC_BUTTON, "", CTimeConvertDlg::IDC_CONVERT, 0, 0, 1, 1, BS_PUSHBUTTON, 0},  // hidden
};

const AFX_DLGTEMPLATE kTemplate = {
    CTimeConvertDlg::IDD, "时间转换", 0, 0, 146, 92,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// The flag limits registration to one time however many dialogs are constructed. The template has
// static storage, so its address stays valid afterwards.
void RegisterTemplate() {
  static bool done = false;
  if (!done) AfxRegisterDialogTemplate(&kTemplate);
  done = true;
}

// Half a second is added so that a result a hair below a whole second is not cut to the one
// before: 12:31:30 becomes 12 + 31/60 + 30.5/3600 = 12.52514.
double HoursOf(const COleDateTime& t) {
  return t.GetHour() + t.GetMinute() * (1.0 / 60) + (t.GetSecond() + 0.5) * (1.0 / 3600);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTimeConvertDlg, CDialog)
  ON_STN_CLICKED(IDC_LABEL_INPUT, OnSwapDirection)
  ON_STN_CLICKED(IDC_LABEL_OUTPUT, OnSwapDirection)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_DATE, OnTimeChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIME_INPUT, OnTimeChange)
  ON_EN_CHANGE(IDC_LATITUDE, OnConvert)
  ON_EN_CHANGE(IDC_LONGITUDE, OnConvert)
  ON_BN_CLICKED(IDC_CONVERT, OnConvert)
END_MESSAGE_MAP()

CTimeConvertDlg::CTimeConvertDlg(CWnd* pParent) : CDialog(IDD, pParent), m_bSolarInput(1) {
  RegisterTemplate();
  m_date = COleDateTime::GetCurrentTime();
  m_timeInput = m_date;
  // 1899-12-30 is day zero of COleDateTime, so the value is a bare time of day, here midnight.
  m_timeOutput.SetDateTime(1899, 12, 30, 0, 0, 0);
}

// The two coordinate edits are only bound as controls here; their values are read with GetDegrees
// when needed. The date and times do travel between controls and members.
void CTimeConvertDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LATITUDE, m_editLatitude);
  DDX_Control(pDX, IDC_LONGITUDE, m_editLongitude);
  DDX_Control(pDX, IDC_LABEL_INPUT, m_labelInput);
  DDX_Control(pDX, IDC_LABEL_OUTPUT, m_labelOutput);
  DDX_DateTimeCtrl(pDX, IDC_DATE, m_date);
  DDX_DateTimeCtrl(pDX, IDC_TIME_INPUT, m_timeInput);
  DDX_DateTimeCtrl(pDX, IDC_TIME_OUTPUT, m_timeOutput);
}

BOOL CTimeConvertDlg::OnInitDialog() {
  // The base call runs the first data exchange, which attaches the edit and label members to their
  // windows; the styling below needs that.
  CDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  CDmsEdit* edits[] = {&m_editLatitude, &m_editLongitude};
  for (CDmsEdit* e : edits) {
    e->SetFont(10, "Courier New");
    e->SetBkColor(RGB(255, 255, 255));
    e->SetTextColor(RGB(0, 0, 0));
  }
  CLabel* labels[] = {&m_labelInput, &m_labelOutput};
  for (CLabel* l : labels) {
    l->SetLink(TRUE, TRUE);
    l->SetTextColor(RGB(0, 0, 128));
  }
  UpdateLabels();
  if (g_pMainDlg) {
    int hemisphere = 0, degrees = 0, minutes = 0;
    float seconds = 0;
    g_pMainDlg->m_editLongitude.GetDms(&hemisphere, &degrees, &minutes, &seconds);
    m_editLongitude.SetDms(hemisphere, degrees, minutes, seconds);
    g_pMainDlg->m_editLatitude.GetDms(&hemisphere, &degrees, &minutes, &seconds);
    m_editLatitude.SetDms(hemisphere, degrees, minutes, seconds);
    m_date = g_pMainDlg->m_date;
    // Convert starts by reading the controls, so the panel's date must be in the picker first or
    // m_date would be overwritten by the date still shown there.
    UpdateData(FALSE);
    Convert();
  }
  UpdateData(FALSE);
  return TRUE;
}

void CTimeConvertDlg::UpdateLabels() {
  m_labelInput.SetText(m_bSolarInput ? "太阳时：" : "北京时：");
  m_labelOutput.SetText(m_bSolarInput ? "北京时：" : "太阳时：");
}

void CTimeConvertDlg::Convert() {
  UpdateData(TRUE);
  CSolarDay day(m_editLatitude.GetDegrees(), m_editLongitude.GetDegrees(), m_date);
  day.Calc();
  const double c = HoursOf(m_timeInput);
  double result;
  if (m_bSolarInput) {
    result = day.SolarToBeijing(c);
  } else {
    // BeijingToSolar takes its input from this member, while SolarToBeijing takes it as an
    // argument.
    day.m_dBeijingTime = c;
    result = day.BeijingToSolar();
  }
  while (result < 0) result += 24;
  while (result >= 24) result -= 24;
  int h = 0, m = 0, s = 0;
  SplitHours(result, &h, &m, &s);
  // Catches an hour of 24 from the split, which SetDateTime would reject as invalid.
  if (h >= 24) h -= 24;
  m_timeOutput.SetDateTime(1899, 12, 30, h, m, s);
  UpdateData(FALSE);
}

// The typed time stays and only its meaning changes: 12:00:00 solar giving 12:31:30 Beijing turns
// into 12:00:00 Beijing giving 11:28:30 solar.
void CTimeConvertDlg::OnSwapDirection() {
  m_bSolarInput = !m_bSolarInput;
  UpdateLabels();
  Convert();
}

void CTimeConvertDlg::OnTimeChange(NMHDR*, LRESULT* pResult) {
  Convert();
  if (pResult) *pResult = 0;
}

void CTimeConvertDlg::OnConvert() { Convert(); }

// The result is handed on as CSolarDay gives it, without the wrap into 0 to 24 hours that Convert
// applies.
double BeijingToSolarHours(double latitudeDeg, double longitudeDeg, COleDateTime date, COleDateTime clock) {
  CSolarDay day(latitudeDeg, longitudeDeg, date);
  day.Calc();
  day.m_dBeijingTime = HoursOf(clock);
  return day.BeijingToSolar();
}

void BeijingToSolarParts(double latitudeDeg, double longitudeDeg, COleDateTime date, COleDateTime clock, int* hour,
                         int* minute, int* second) {
  SplitHours(BeijingToSolarHours(latitudeDeg, longitudeDeg, date, clock), hour, minute, second);
}

// The three pointers are written before anything is checked, so none may be null. Latitude and
// longitude come from the panel's edits, the date from its member.
int ConvertClockTime(COleDateTime clock, int* hour, int* minute, int* second) {
  *hour = *minute = *second = 0;
  if (!g_pMainDlg) {
    AfxMessageBox("主对话框不存在!", MB_OK | MB_ICONSTOP);
    return 0;
  }
  BeijingToSolarParts(g_pMainDlg->m_editLatitude.GetDegrees(), g_pMainDlg->m_editLongitude.GetDegrees(),
                      g_pMainDlg->m_date, clock, hour, minute, second);
  return 1;
}
