/*
 * Checks the conversion against known clock times, first through the free functions and then
 * through a created dialog driven by the messages its controls would send. The dialog test keeps
 * one window and its direction flag throughout, so its steps depend on their order.
 */
#include "TimeConverterDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "MainDialog.h"
#include "acedhost.h"
#include "headless.h"

namespace {
std::string Hms(const COleDateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
  return buf;
}
COleDateTime Clock(int h, int m, int s) { return COleDateTime(1899, 12, 30, h, m, s); }
}  // namespace

// At 120 degrees longitude plays no part, so the 5 min 28 s in the second case come from the date
// alone. In the first, 7 degrees 34 minutes west of 120 account for 30 min 16 s of the 31 min 30
// s.
TEST(TimeConverter, BeijingToSolar) {
  struct {
    double lon;
    int month, day;
    COleDateTime beijing;
    const char* solar;
  } cases[] = {
      {112 + 26 / 60.0, 6, 22, Clock(12, 31, 30), "12:00:00"},
      {120, 1, 6, Clock(12, 0, 0), "11:54:32"},
  };
  for (const auto& c : cases) {
    // Starting at -1 keeps untouched outputs from passing as a midnight result.
    int h = -1, m = -1, s = -1;
    BeijingToSolarParts(40, c.lon, COleDateTime(2026, c.month, c.day, 0, 0, 0), c.beijing, &h, &m, &s);
    EXPECT_EQ(c.solar, Hms(Clock(h, m, s))) << c.lon;
  }
  // Nonzero starting values show that the failing call itself clears the parts. This half expects
  // g_pMainDlg to be null.
  int h = 1, m = 1, s = 1;
  headless::BeginCapture();
  EXPECT_EQ(0, ConvertClockTime(Clock(12, 0, 0), &h, &m, &s));
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(u8"主对话框不存在!")) << out;
  EXPECT_EQ(0, h + m + s);
}

TEST(TimeConverter, DialogConvertsBothWays) {
  kdhost::HostFixture host;
  CTimeConvertDlg dlg;
  ASSERT_TRUE(dlg.Create(CTimeConvertDlg::IDD));
  EXPECT_EQ(1, dlg.m_bSolarInput);
  CString caption;
  dlg.GetDlgItemText(CTimeConvertDlg::IDC_LABEL_INPUT, caption);
  EXPECT_STREQ("太阳时：", (const char*)caption);

  dlg.m_editLatitude.SetDms(0, 40, 0, 0);
  dlg.m_editLongitude.SetDms(0, 112, 26, 0);
  dlg.m_date = COleDateTime(2026, 6, 22, 0, 0, 0);
  dlg.m_timeInput = Clock(12, 0, 0);
  // Convert reads the controls first, so members set by hand must be pushed into them or they
  // would be lost.
  dlg.UpdateData(FALSE);
  dlg.Convert();
  EXPECT_EQ("12:31:30", Hms(dlg.m_timeOutput));

  auto click = [&dlg](int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), 0); };
  click(CTimeConvertDlg::IDC_LABEL_OUTPUT);
  EXPECT_EQ(0, dlg.m_bSolarInput);
  dlg.GetDlgItemText(CTimeConvertDlg::IDC_LABEL_OUTPUT, caption);
  EXPECT_STREQ("太阳时：", (const char*)caption);
  EXPECT_EQ("11:28:30", Hms(dlg.m_timeOutput));
  click(CTimeConvertDlg::IDC_LABEL_INPUT);
  EXPECT_EQ(1, dlg.m_bSolarInput);
  EXPECT_EQ("12:31:30", Hms(dlg.m_timeOutput));

  // This third click leaves Beijing time as the input, so the expected value is the inverse of the
  // first conversion.
  click(CTimeConvertDlg::IDC_LABEL_INPUT);
  dlg.m_timeInput = Clock(12, 31, 30);
  dlg.UpdateData(FALSE);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CTimeConvertDlg::IDC_CONVERT, BN_CLICKED), 0);
  EXPECT_EQ("12:00:00", Hms(dlg.m_timeOutput));
  dlg.DestroyWindow();
}
