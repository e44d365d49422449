#include "MainDialog.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DocEvents.h"
#include "ModelessRegistry.h"
#include "UnitsAndPaths.h"
#include "ParameterChecks.h"
#include "PanelEntries.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"
#include "PanelCommands.h"
#include "SolarDay.h"
#include "TimeText.h"

namespace {

// A panel in a fresh host whose install folder (a temporary one) unlocks
// every parameter group.
class PanelTest : public PanelHostTest {
 protected:
  PanelTest() : PanelHostTest("panel") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    panel_ = g_pMainDlg;
  }
  void TearDown() override {
    DestroyMainDialog();
    EXPECT_EQ(nullptr, g_pMainDlg);
    PanelHostTest::TearDown();
  }
  // Runs a guard and answers what it showed.
  std::string Check(int* rc) {
    headless::BeginCapture();
    *rc = checktamberpara();
    return headless::EndCapture();
  }

  Ctamberdlg* panel_ = nullptr;
};

TEST_F(PanelTest, OpensOnTheDefaultsAndTheGuardCommitsTheTimeWindow) {
  EXPECT_EQ(std::string::npos, opening_.find("Failed")) << opening_;
  EXPECT_TRUE(panel_->IsWindowVisible());
  CString text;
  panel_->m_editLatitude.GetWindowText(text);
  EXPECT_STREQ("39:57:00.000", text);
  panel_->m_editLongitude.GetWindowText(text);
  EXPECT_STREQ("116:19:00.000", text);
  panel_->GetDlgItemText(IDC_CITY_NAME, text);
  EXPECT_STREQ("北京", text);
  panel_->m_lblStart.GetWindowText(text);
  EXPECT_STREQ("开始太阳时:", text);
  EXPECT_EQ(8, panel_->m_comboSolarTerm.GetCount() / 3);
  EXPECT_EQ(1, panel_->m_nUnitScale);
  EXPECT_EQ(0, panel_->m_bBeijingTime);

  // True solar basis, 9:00:00 to 15:00:00 on 1987-12-22 in Beijing.
  int rc = 0;
  std::string out = Check(&rc);
  EXPECT_EQ(RTNORM, rc) << out;
  EXPECT_EQ(552, panel_->m_nStartMinBj);
  EXPECT_EQ(52, panel_->m_nStartSecBj);
  EXPECT_EQ(912, panel_->m_nEndMinBj);
  EXPECT_EQ(540, panel_->m_nStartMinSolar);
  EXPECT_EQ(0, panel_->m_nStartSecSolar);
  EXPECT_EQ(900, panel_->m_nEndMinSolar);
  EXPECT_EQ(0, panel_->m_nEndSecSolar);
  EXPECT_EQ(10, panel_->m_nInterval);
  EXPECT_EQ(60, panel_->m_nContinuousStd);
  EXPECT_GT(panel_->m_dSunriseHour, 7.0);
  EXPECT_LT(panel_->m_dSunsetHour, 17.5);
  EXPECT_FALSE(panel_->IsWindowVisible());
  EXPECT_EQ(0, panel_->m_bMouseInside);

  // The same day in Beijing basis: 9:00:00 Beijing is 8:47:09 true solar.
  panel_->m_bBeijingTime = 1;
  out = Check(&rc);
  EXPECT_EQ(RTNORM, rc) << out;
  EXPECT_EQ(527, panel_->m_nStartMinSolar);
  EXPECT_EQ(9, panel_->m_nStartSecSolar);
  EXPECT_EQ(540, panel_->m_nStartMinBj);
  EXPECT_EQ(0, panel_->m_nStartSecBj);
}

// What a person does: latitude, longitude, date and times through the
// panel's controls, then the guard.
TEST_F(PanelTest, ScriptSetsTheControlsAndTheGuardUsesThem) {
  std::string out = host_->Run({
      // Typed over the whole text: a blank or "m" moves to the minutes.
      "@dlg Ctamberdlg type 1021 \"31 14\"",
      "@dlg Ctamberdlg type 1023 121m28",
      // A new year keeps the selected term (winter solstice of 2003); the
      // second pick, in the same year, takes the day as it is.
      "@dlg Ctamberdlg set 203 2003-01-20",
      "@dlg Ctamberdlg set 203 2003-01-20",
      "@dlg Ctamberdlg set 201 08:00:00",
      "@dlg Ctamberdlg set 202 16:30:00",
      "@dlg Ctamberdlg set 1020 1",
  });
  CString text;
  panel_->m_editLatitude.GetWindowText(text);
  EXPECT_STREQ("31:14:00.000", text) << out;
  panel_->m_editLongitude.GetWindowText(text);
  EXPECT_STREQ("121:28:00.000", text) << out;
  int rc = 0;
  out = Check(&rc);
  ASSERT_EQ(RTNORM, rc) << out;
  EXPECT_NEAR(31 + 14 / 60.0, panel_->m_editLatitude.GetDegrees(), 1e-12);
  EXPECT_EQ(2003, panel_->m_date.GetYear());
  EXPECT_EQ(20, panel_->m_date.GetDay());
  EXPECT_EQ(480, panel_->m_nStartMinSolar);
  EXPECT_EQ(990, panel_->m_nEndMinSolar);
  EXPECT_EQ(1, panel_->m_nInterval);
  // East of 120 degrees the longitude term is -5.87 minutes; January 20 has
  // an equation of time of -10.77 minutes: 8:00 solar is 8:04:54 Beijing.
  EXPECT_EQ(8 * 60 + 4, panel_->m_nStartMinBj);
}

TEST_F(PanelTest, BadInputShowsTheMessageAndStops) {
  struct Case {
    const char* continuous;
    int startMinute, endMinute;  // of 9 h, Beijing basis
    const char* message;         // empty: passes
    const char* interval = "10";
  } cases[] = {
      {"60", 0, 0, ""},
      {"180", 0, 0, ""},
      {"59", 0, 0, "连续日照时间应在60分钟和180分钟之间。"},
      {"181", 0, 0, "连续日照时间应在60分钟和180分钟之间。"},
      {"60", 1, 0, "开始时间应小于结束时间!"},
      // A number out of the edit's range is refused, 0 as well (not taken
      // for an empty edit).
      {"0", 0, 0, "连续日照时间应在60分钟和180分钟之间。"},
      {"60", 0, 0, "分析采样间隔应在1分钟和120分钟之间。", "0"},
      {"60", 0, 0, "分析采样间隔应在1分钟和120分钟之间。", "00"},
      {"60", 0, 0, "分析采样间隔应在1分钟和120分钟之间。", "0.5"},
      {"60", 0, 0, "分析采样间隔应在1分钟和120分钟之间。", "121"},
      // A step the analyses would take as 5 is no interval the edit shows.
      {"60", 0, 0, "分析采样间隔应在1分钟和120分钟之间。", "5.5"},
      {"60", 0, 0, "", "1"},
      {"60", 0, 0, "", "120"},
  };
  panel_->m_bBeijingTime = 1;
  for (const Case& c : cases) {
    panel_->ShowWindow(SW_SHOW);
    panel_->m_btnCity.SetFocus();
    panel_->m_editInterval.SetWindowText(c.interval);
    panel_->m_editContinuousStd.SetWindowText(c.continuous);
    panel_->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, 9, c.startMinute, 0));
    panel_->m_dtpEnd.SetTime(COleDateTime(1899, 12, 30, 9, c.endMinute, 59));
    int rc = 0;
    std::string out = Check(&rc);
    if (*c.message) {
      EXPECT_EQ(3, rc) << c.continuous << " " << c.interval;
      EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8(c.message))) << out;
      EXPECT_TRUE(panel_->IsWindowVisible());
    } else {
      EXPECT_EQ(RTNORM, rc) << c.continuous << " " << c.interval << out;
      EXPECT_FALSE(panel_->IsWindowVisible());
    }
  }
  // The menu items' twin refuses an interval of 0 the same way, typing nothing.
  panel_->ShowWindow(SW_SHOW);
  panel_->m_editInterval.SetWindowText("0");
  headless::BeginCapture();
  panel_->CheckAndSend("redraw\n");
  kdhost::Run();
  const std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("分析采样间隔应在1分钟和120分钟之间。"))) << out;
  EXPECT_EQ(std::string::npos, out.find("redraw")) << out;
  EXPECT_TRUE(panel_->IsWindowVisible());
}

TEST_F(PanelTest, EmptyOrNonNumericIntervalsTakeTheirDefaults) {
  panel_->m_editInterval.SetWindowText("abc");
  panel_->m_editContinuousStd.SetWindowText("");
  panel_->m_btnCity.SetFocus();
  int rc = 0;
  std::string out = Check(&rc);
  EXPECT_EQ(RTNORM, rc) << out;
  EXPECT_STREQ("5", panel_->m_strInterval);
  EXPECT_EQ(5, panel_->m_nInterval);
  EXPECT_STREQ("60", panel_->m_strContinuousStd);

  // While the interval is being typed it is left alone, and the guard stops.
  panel_->ShowWindow(SW_SHOW);
  panel_->m_editInterval.SetFocus();
  panel_->m_editInterval.SetWindowText("abc");
  out = Check(&rc);
  EXPECT_EQ(3, rc);
  EXPECT_STREQ("abc", panel_->m_strInterval);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("分析采样间隔"))) << out;
}

// The menu items' twin of the guard: the command is typed only when the
// values pass; the start-before-sunrise test takes the saved start.
TEST_F(PanelTest, CheckAndSendAndStartBeforeSunrise) {
  panel_->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, 16, 0, 0));
  std::string out = host_->Run(std::vector<std::string>{});
  headless::BeginCapture();
  panel_->CheckAndSend("redraw\n");
  kdhost::Run();
  out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("开始时间应小于结束时间!"))) << out;
  EXPECT_TRUE(panel_->IsWindowVisible());

  panel_->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, 9, 0, 0));
  headless::BeginCapture();
  panel_->CheckAndSend("redraw\n");
  kdhost::Run();
  out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find("redraw")) << out;
  EXPECT_FALSE(panel_->IsWindowVisible());
  EXPECT_EQ(552, panel_->m_nStartMinBj);  // without the half second: 9:12:51 as well
  EXPECT_EQ(52, panel_->m_nStartSecBj);

  // Sunrise on the solstice in Beijing is at 7:24 true solar time (minute 444).
  struct {
    int hour, minute;
    bool before;
  } cases[] = {{7, 0, true}, {7, 23, true}, {7, 24, false}, {9, 0, false}};
  for (auto& c : cases) {
    panel_->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, c.hour, c.minute, 0));
    EXPECT_EQ(c.before, panel_->StartBeforeSunrise()) << c.hour << ":" << c.minute;
  }
}

TEST_F(PanelTest, SunlessDayKeepsThePreviousSunriseWithAMessage) {
  int rc = 0;
  Check(&rc);
  double sunrise = panel_->m_dSunriseHour;
  panel_->m_editLatitude.SetDms(0, 80, 0, 0);
  std::string out = Check(&rc);
  EXPECT_EQ(RTNORM, rc);
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("日出日落时间保持不变"))) << out;
  EXPECT_EQ(sunrise, panel_->m_dSunriseHour);
}

TEST_F(PanelTest, DocumentMessagesAndKeepFocus) {
  AcApDocument* second = kdhost::NewDocument();
  panel_->SendMessage(WM_DOC_TO_BE_DESTROYED);
  EXPECT_TRUE(panel_->IsWindowVisible());
  kdhost::CloseDocument(second);
  panel_->SendMessage(WM_DOC_TO_BE_DESTROYED);
  EXPECT_FALSE(panel_->IsWindowVisible());
  panel_->SendMessage(WM_DOC_CREATED);
  EXPECT_TRUE(panel_->IsWindowVisible());

  // Cursor outside: the first query still answers TRUE and clears the flag.
  ::SetCursorPos(-1000, -1000);
  panel_->m_bMouseInside = 1;
  EXPECT_EQ(TRUE, panel_->SendMessage(WM_HOST_KEEPFOCUS));
  EXPECT_EQ(FALSE, panel_->SendMessage(WM_HOST_KEEPFOCUS));
}

// The reactor's routines reach the panel through its registration.
TEST_F(PanelTest, DocumentEventsReachThePanel) {
  panel_->ShowWindow(SW_HIDE);
  AcApDocument* second = kdhost::NewDocument();
  OnDocumentCreated(second);
  EXPECT_TRUE(panel_->IsWindowVisible());
  OnDocumentToBeDestroyed(second);
  EXPECT_TRUE(panel_->IsWindowVisible());  // two documents open
  kdhost::CloseDocument(second);
  OnDocumentToBeDestroyed(host_->Document());
  EXPECT_FALSE(panel_->IsWindowVisible());
  OnDocumentBecameCurrent(host_->Document());
  EXPECT_FALSE(panel_->IsWindowVisible());  // nobody handles 1005
}

TEST_F(PanelTest, CollapseReturnsToTheHeightBeforeIt) {
  CRect before, rc;
  panel_->GetWindowRect(&before);
  panel_->ToggleCollapse();
  panel_->GetWindowRect(&rc);
  EXPECT_LT(rc.Height(), before.Height());
  panel_->OnFoldToggle();  // unfolds meanwhile
  panel_->ToggleCollapse();
  panel_->GetWindowRect(&rc);
  EXPECT_EQ(before.Height(), rc.Height());
}

TEST_F(PanelTest, ToolbarTipsFollowTheCollapseState) {
  NMTTDISPINFOA info{};
  info.hdr.idFrom = ID_PANEL_COLLAPSE;
  info.hdr.code = TTN_NEEDTEXTA;
  info.hdr.hwndFrom = panel_->m_toolBarAnalysis.m_hWnd;
  panel_->SendMessage(WM_NOTIFY, ID_PANEL_COLLAPSE, (LPARAM)&info);
  EXPECT_STREQ("点击此处折叠对话框", info.lpszText);
  panel_->ToggleCollapse();
  info = NMTTDISPINFOA{};
  info.hdr.idFrom = ID_PANEL_COLLAPSE;
  info.hdr.code = TTN_NEEDTEXTA;
  info.hdr.hwndFrom = panel_->m_toolBarAnalysis.m_hWnd;
  panel_->SendMessage(WM_NOTIFY, ID_PANEL_COLLAPSE, (LPARAM)&info);
  EXPECT_STREQ("点击此处恢复对话框", info.lpszText);
  // Ids outside the list get no answer.
  info = NMTTDISPINFOA{};
  info.hdr.idFrom = 40000;
  info.hdr.code = TTN_NEEDTEXTA;
  info.hdr.hwndFrom = panel_->m_toolBarAnalysis.m_hWnd;
  panel_->SendMessage(WM_NOTIFY, 40000, (LPARAM)&info);
  EXPECT_EQ(nullptr, info.lpszText);
}

TEST(PanelLocks, WithoutTheLockFileEveryParameterIsLocked) {
  std::string registry = ::testing::TempDir() + "kdtamber_panel_registry2.txt";
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  CKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
  std::string empty = ::testing::TempDir() + "kdtamber_no_locks/";
  key.SetStringValue(empty.c_str(), "Path");
  key.Close();
  kdhost::HostFixture host;
  ASSERT_TRUE(CreateMainDialog());
  Ctamberdlg* panel = g_pMainDlg;
  for (int id : {IDC_LATITUDE, IDC_LONGITUDE, IDC_CITY, IDC_DATE, IDC_SOLAR_TERM, IDC_TIME_START,
                 IDC_TIME_END, IDC_MIN_ALTITUDE_ON, IDC_UNIT_METRE, IDC_UNIT_MM, IDC_STAT_CONTINUOUS,
                 IDC_STAT_CUMULATIVE, IDC_INTERVAL})
    EXPECT_FALSE(panel->GetDlgItem(id)->IsWindowEnabled()) << id;
  EXPECT_EQ(0, panel->m_bStartPickerUnlocked);
  // A second creation keeps the one panel.
  EXPECT_TRUE(CreateMainDialog());
  EXPECT_EQ(panel, g_pMainDlg);
  DestroyMainDialog();
  EXPECT_EQ(nullptr, g_pMainDlg);
}

}  // namespace

namespace {

// Every command id of a menu and its submenus.
void CollectMenuIds(CMenu* menu, std::vector<UINT>* ids) {
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = menu->GetSubMenu(i))
      CollectMenuIds(sub, ids);
    else if (menu->GetMenuItemID(i) != 0)
      ids->push_back(menu->GetMenuItemID(i));
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

}  // namespace

TEST_F(PanelTest, EveryMenuItemTypesItsCommand) {
  std::vector<UINT> ids;
  CollectMenuIds(panel_->GetMenu(), &ids);
  int typed = 0;
  for (UINT id : ids) {
    const PanelCommand* c = FindPanelCommand(id);
    if (c == nullptr) continue;
    panel_->ShowWindow(SW_SHOW);
    std::string out = host_->Run(std::vector<std::string>{"@menu Ctamberdlg " + std::to_string(id)});
    EXPECT_NE(std::string::npos, Lower(out).find(Lower(c->command))) << id << ": " << out;
    // An item that hides the panel gets it back when its command has ended
    // (here refused: no command is loaded).
    EXPECT_TRUE(panel_->IsWindowVisible()) << id;
    ++typed;
  }
  EXPECT_GE(typed, 55);
}

// Hidden or minimised for its typed command, the panel comes back once that
// command has ended, not before.
TEST_F(PanelTest, AnItemThatHidesThePanelGetsItBackWhenItsCommandEnds) {
  for (UINT id : {32849u, 32837u, 32843u, 32839u}) {
    const PanelCommand* c = FindPanelCommand(id);
    ASSERT_NE(nullptr, c);
    SCOPED_TRACE(c->command);
    panel_->ShowWindow(SW_SHOW);
    headless::BeginCapture();
    panel_->RunPanelCommand(id);
    EXPECT_TRUE(!panel_->IsWindowVisible() || panel_->IsIconic());
    kdhost::Run();
    const std::string out = headless::EndCapture();
    EXPECT_NE(std::string::npos, Lower(out).find(Lower(c->command))) << out;
    EXPECT_TRUE(panel_->IsWindowVisible() && !panel_->IsIconic()) << out;
  }
}

TEST_F(PanelTest, DropDownItemsTypeTheirCommands) {
  struct {
    UINT button, item;
    const char* command;
  } cases[] = {{32839, 32936, "kdmsr"}, {32839, 32929, "subtractshadow"}, {32841, 32923, "mpfx"},
               {32845, 32939, "calvolume"}, {32855, 32945, "kdclear"}, {32886, 32920, "dsx"},
               {32897, 32943, "tambercmdptcompare"}};
  // The notification is sent as the toolbar sends it (the script's drop verb
  // finds these ids in the menu first).
  for (auto& c : cases) {
    headless::PushAnswer(headless::Answer::PopupMenu, std::to_string(c.item));
    CToolBar& bar = (c.button == 32845 || c.button == 32855 || c.button == 32897) ? panel_->m_toolBarTools
                                                                                  : panel_->m_toolBarAnalysis;
    NMTOOLBAR nm{};
    nm.hdr.hwndFrom = bar.m_hWnd;
    nm.hdr.idFrom = AFX_IDW_CONTROLBAR_FIRST;
    nm.hdr.code = TBN_DROPDOWN;
    nm.iItem = (int)c.button;
    headless::BeginCapture();
    panel_->SendMessage(WM_NOTIFY, AFX_IDW_CONTROLBAR_FIRST, (LPARAM)&nm);
    kdhost::Run();
    std::string out = headless::EndCapture();
    EXPECT_NE(std::string::npos, Lower(out).find(c.command)) << c.button << ": " << out;
  }
}

TEST_F(PanelTest, ShadowCommandStopsBeforeSunrise) {
  panel_->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, 7, 0, 0));
  std::string out = host_->Run(std::vector<std::string>{"@menu Ctamberdlg 32839"});
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("开始时间小于当地的日出时间"))) << out;
  EXPECT_EQ(std::string::npos, Lower(out).find("yyfx")) << out;
  EXPECT_TRUE(panel_->IsWindowVisible());
}

TEST_F(PanelTest, TermOfADate) {
  struct {
    int y, m, d;
    const char* term;
  } cases[] = {{1987, 12, 22, "冬至"}, {1987, 12, 21, "今天不是节气"}, {1987, 12, 7, "大雪"},
               {1900, 1, 6, "今天不是节气"}, {2051, 1, 5, "今天不是节气"}};
  for (auto& c : cases) {
    panel_->ShowTermOfDate(c.y, c.m, c.d);
    EXPECT_STREQ(c.term, panel_->m_strSolarTerm) << c.y << "-" << c.m << "-" << c.d;
  }
  short day = 0;
  headless::BeginCapture();
  EXPECT_FALSE(panel_->SolarTermDay(2051, 24, 12, &day));
  EXPECT_NE(std::string::npos, headless::EndCapture().find(headless::GbkToUtf8("节气只能计算1901--2050年!")));
  EXPECT_FALSE(panel_->SolarTermDay(1987, 24, 11, &day));
}

TEST_F(PanelTest, SolarTermSetsDateAndWindowAndANewYearKeepsIt) {
  panel_->m_dtpDate.SetTime(COleDateTime(2006, 3, 1, 0, 0, 0));
  panel_->OnDateChange();
  panel_->m_comboSolarTerm.SelectString(-1, "冬至");
  panel_->OnSolarTermChange();
  EXPECT_EQ(2006, panel_->m_date.GetYear());
  EXPECT_EQ(12, panel_->m_date.GetMonth());
  EXPECT_EQ(22, panel_->m_date.GetDay());
  EXPECT_EQ(9, panel_->m_timeStart.GetHour());
  EXPECT_EQ(15, panel_->m_timeEnd.GetHour());
  EXPECT_EQ(0, panel_->m_timeEnd.GetMinute());

  panel_->m_dtpDate.SetTime(COleDateTime(2007, 12, 22, 0, 0, 0));
  panel_->OnDateChange();
  EXPECT_EQ(2007, panel_->m_date.GetYear());
  EXPECT_EQ(12, panel_->m_date.GetMonth());
  EXPECT_STREQ("冬至", panel_->m_strSolarTerm);

  panel_->m_comboSolarTerm.SelectString(-1, "大寒");
  panel_->OnSolarTermChange();
  EXPECT_EQ(8, panel_->m_nStartHour);
  EXPECT_EQ(16, panel_->m_nEndHour);
  EXPECT_EQ(1, panel_->m_date.GetMonth());
}

TEST_F(PanelTest, BeijingBasisWindowAndToggleRoundTrip) {
  panel_->ToggleTimeBasis();  // true solar -> Beijing
  EXPECT_EQ(1, panel_->m_bBeijingTime);
  CString text;
  panel_->m_lblStart.GetWindowText(text);
  EXPECT_STREQ("开始北京时:", text);
  EXPECT_EQ(9, panel_->m_nStartHour);
  EXPECT_EQ(12, panel_->m_nStartMinute);
  EXPECT_EQ(51, panel_->m_nStartSecond);

  panel_->m_comboSolarTerm.SelectString(-1, "冬至");
  panel_->OnSolarTermChange();
  EXPECT_STREQ("9:12:51", panel_->m_timeStart.Format("%#H:%M:%S"));
  EXPECT_EQ(15, panel_->m_nEndHour);
  EXPECT_EQ(12, panel_->m_nEndMinute);
  EXPECT_EQ(51, panel_->m_nEndSecond);

  panel_->ToggleTimeBasis();
  panel_->ToggleTimeBasis();
  int start = panel_->m_nStartHour * 3600 + panel_->m_nStartMinute * 60 + panel_->m_nStartSecond;
  EXPECT_NEAR(9 * 3600 + 12 * 60 + 51, start, 1);
  EXPECT_EQ(1, panel_->m_svBeijingTime);
}

TEST_F(PanelTest, SolarDisplayForBeijingOnTheSolstice) {
  panel_->UpdateSolarInfo();
  CString sunrise;
  panel_->GetDlgItemText(IDC_SUNRISE, sunrise);
  int bh, bm, bs, sh, sm, ss;
  ASSERT_EQ(6, sscanf(sunrise, "%d:%d:%d(%d:%d:%d)", &bh, &bm, &bs, &sh, &sm, &ss)) << (const char*)sunrise;
  int diff = (bh * 3600 + bm * 60 + bs) - (sh * 3600 + sm * 60 + ss);
  EXPECT_NEAR(12 * 60 + 51, diff, 1);
  EXPECT_EQ(7, sh);
  EXPECT_EQ(24, sm);

  // True solar 9:00:00 and Beijing 9:12:51 are the same instant.
  CString altSolar, aziSolar, alt, azi;
  panel_->GetDlgItemText(IDC_ALTITUDE, altSolar);
  panel_->GetDlgItemText(IDC_AZIMUTH, aziSolar);
  EXPECT_EQ('-', aziSolar[0]) << (const char*)aziSolar;  // morning
  panel_->ToggleTimeBasis();
  panel_->UpdateSolarInfo();
  panel_->GetDlgItemText(IDC_ALTITUDE, alt);
  panel_->GetDlgItemText(IDC_AZIMUTH, azi);
  EXPECT_STREQ(altSolar, alt);
  EXPECT_STREQ(aziSolar, azi);

  // From the Beijing time of true solar noon on the azimuth is on the
  // afternoon side; a second before it, on the morning side.
  CSolarDay day(panel_->m_editLatitude.GetDegrees(), panel_->m_editLongitude.GetDegrees(), panel_->m_date);
  day.Calc();
  int noon = (int)std::ceil(day.SolarToBeijing(12.0) * 3600);
  panel_->ShowAltitudeAzimuth(COleDateTime(1899, 12, 30, noon / 3600, noon / 60 % 60, noon % 60));
  panel_->GetDlgItemText(IDC_AZIMUTH, azi);
  EXPECT_NE('-', azi[0]) << (const char*)azi;
  noon -= 2;
  panel_->ShowAltitudeAzimuth(COleDateTime(1899, 12, 30, noon / 3600, noon / 60 % 60, noon % 60));
  panel_->GetDlgItemText(IDC_AZIMUTH, azi);
  EXPECT_EQ('-', azi[0]) << (const char*)azi;
}

TEST_F(PanelTest, LocationEditsKeepOrClearTheCity) {
  panel_->m_editLatitude.SetDms(0, 39, 57, 30.0f);
  panel_->OnLatitudeChange();
  EXPECT_STREQ("北京", panel_->m_strCity);
  panel_->m_editLatitude.SetDms(0, 39, 58, 0.0f);
  panel_->OnLatitudeChange();
  EXPECT_STREQ("", panel_->m_strCity);
  CString text;
  panel_->GetDlgItemText(IDC_CITY_NAME, text);
  EXPECT_STREQ("", text);
}

TEST_F(PanelTest, MinimumAltitudeWindowAndBack) {
  panel_->m_editMinAltitude.SetWindowText("10");
  panel_->m_chkMinAltitude.SetCheck(1);
  panel_->OnMinAltitudeCheck();
  CSolarDay day(panel_->m_editLatitude.GetDegrees(), panel_->m_editLongitude.GetDegrees(), panel_->m_date);
  day.Calc();
  day.TimesOfAltitude(10);
  COleDateTime start;
  panel_->m_dtpStart.GetTime(start);
  int h, m, s;
  SplitHours(day.m_dAltitudeMorning, &h, &m, &s);
  EXPECT_EQ(h * 3600 + m * 60 + s, start.GetHour() * 3600 + start.GetMinute() * 60 + start.GetSecond());
  EXPECT_DOUBLE_EQ(10.0, panel_->m_dMinAltitude);

  panel_->m_chkMinAltitude.SetCheck(0);
  panel_->OnMinAltitudeCheck();
  panel_->m_dtpStart.GetTime(start);
  EXPECT_EQ(9, start.GetHour());
  EXPECT_EQ(0, start.GetMinute());
  EXPECT_DOUBLE_EQ(0.0, panel_->m_dMinAltitude);
}

// Keys typed into the minimum altitude edit stay as typed (the edit is not
// shown again while it is typed); the number is taken when the panel's
// values are committed, never a key at a time.
TEST_F(PanelTest, MinimumAltitudeKeepsWhatIsTyped) {
  panel_->ShowWindow(SW_SHOW);
  panel_->m_chkMinAltitude.SetCheck(1);
  panel_->OnMinAltitudeCheck();
  const struct {
    const char* keys;
    double taken;
  } cases[] = {{"1.05", 1.05}, {"12.5", 12.5}, {"0.001", 0.001}, {"90", 90}, {"7.", 7}, {"1.23456", 1.23456}};
  double before = panel_->m_svMinAltitude;
  for (const auto& c : cases) {
    panel_->GotoDlgCtrl(&panel_->m_editMinAltitude);  // all its text selected
    for (const char* k = c.keys; *k; ++k) panel_->m_editMinAltitude.SendMessage(WM_CHAR, (unsigned char)*k);
    CString text;
    panel_->m_editMinAltitude.GetWindowText(text);
    EXPECT_STREQ(c.keys, text);
    EXPECT_EQ(before, panel_->m_svMinAltitude) << c.keys;
    EXPECT_EQ(before, panel_->m_dMinAltitude) << c.keys;
    EXPECT_EQ(0, panel_->FirstRefusedField(false)) << c.keys;
    EXPECT_EQ(c.taken, panel_->m_svMinAltitude) << c.keys;
    EXPECT_EQ(c.taken, panel_->m_dMinAltitude) << c.keys;
    before = c.taken;
  }
  // The edit shows the value as the next start shows it: three decimals
  // when they hold it, all its digits otherwise.
  EXPECT_STREQ("1.050", MinAltitudeText(1.05));
  EXPECT_STREQ("90.000", MinAltitudeText(90));
  EXPECT_STREQ("1.23456", MinAltitudeText(1.23456));
  EXPECT_EQ(0.1 + 0.2, atof(MinAltitudeText(0.1 + 0.2)));
}

// A field an analysis or the file cannot use is refused where the panel can
// stay open (the guard, the close box): one box naming it, the field
// selected, the panel shown. At unload it keeps the value saved before, named.
TEST_F(PanelTest, UnusableFieldsAreNamedAndKeptAtUnload) {
  const struct {
    int id;
    const char* text;  // for the location edits: emptied
    const char* told;
    const char* kept;  // the line CollectParams gives
  } cases[] = {
      {IDC_INTERVAL, "0", "分析采样间隔应在1分钟和120分钟之间。", "分析采样间隔(分钟)“0”不能使用，保存原值10"},
      {IDC_INTERVAL, "5.5", "分析采样间隔应在1分钟和120分钟之间。", "分析采样间隔(分钟)“5.5”不能使用，保存原值10"},
      {IDC_INTERVAL, "", "分析采样间隔应在1分钟和120分钟之间。", "分析采样间隔(分钟)“”不能使用，保存原值10"},
      {IDC_MIN_ALTITUDE, "", "有效太阳高度角（度）: 请输入一个在 0 和 90 之间的数字。",
       "有效太阳高度角（度）“”不能使用，保存原值0.000"},
      {IDC_MIN_ALTITUDE, ".", "有效太阳高度角（度）: 请输入一个在 0 和 90 之间的数字。",
       "有效太阳高度角（度）“.”不能使用，保存原值0.000"},
      {IDC_LONGITUDE, "", "经度: 请输入一个在 0 和 180 之间的度数。", "经度“”不能使用，保存原值116:19:00.000"},
      {IDC_LATITUDE, "", "纬度: 请输入一个在 0 和 90 之间的度数。", "纬度“”不能使用，保存原值39:57:00.000"},
  };
  for (const auto& c : cases) {
    panel_->m_svInterval = 10;  // a guard that ran took its default 5
    panel_->PushSavedBlock();
    panel_->m_chkMinAltitude.SetCheck(c.id == IDC_MIN_ALTITUDE);
    panel_->GetDlgItem(c.id)->SetWindowText(c.text);
    panel_->ShowWindow(SW_SHOW);
    panel_->m_btnCity.SetFocus();
    EXPECT_EQ(c.id, panel_->FirstRefusedField(false)) << c.told;

    // The close box.
    headless::BeginCapture();
    panel_->SendMessage(WM_CLOSE);
    std::string out = headless::EndCapture();
    EXPECT_TRUE(panel_->IsWindowVisible()) << c.told;
    EXPECT_EQ(panel_->GetDlgItem(c.id)->m_hWnd, CWnd::GetFocus()->m_hWnd) << c.told;
    const std::string told = headless::GbkToUtf8(c.told);
    ASSERT_NE(std::string::npos, out.find(told)) << out;
    EXPECT_EQ(std::string::npos, out.find(told, out.find(told) + 1)) << out;  // once

    // Unload: the value saved before stays, and is named.
    CString kept;
    panel_->m_svInterval = 10;
    panel_->CollectParams(&kept);
    EXPECT_STREQ(CString("\n") + c.kept, kept);
    EXPECT_EQ(10, panel_->m_svInterval);
    EXPECT_EQ(116, panel_->m_svLonDeg);
    EXPECT_EQ(57, panel_->m_svLatMin);

    // The guard, the panel hidden: the analysis does not run, and the panel
    // shows the field (an empty interval whose edit has not the focus takes
    // its default 5 there, shown).
    int rc = 0;
    panel_->m_btnCity.SetFocus();
    panel_->ShowWindow(SW_HIDE);
    out = Check(&rc);
    if (c.id == IDC_INTERVAL && !*c.text) {
      EXPECT_EQ(RTNORM, rc) << out;
      EXPECT_STREQ("5", panel_->m_strInterval);
      continue;
    }
    EXPECT_EQ(3, rc) << c.told;
    EXPECT_NE(std::string::npos, out.find(told)) << out;
    EXPECT_TRUE(panel_->IsWindowVisible());
    EXPECT_EQ(panel_->GetDlgItem(c.id)->m_hWnd, CWnd::GetFocus()->m_hWnd) << c.told;
  }
}

TEST_F(PanelTest, DialogItemsOpenTheirWindows) {
  struct {
    const char* line;
    const char* close;
  } cases[] = {{"@menu Ctamberdlg 32870", "@dlg CLockParaDlg click IDCANCEL"},
               {"@menu Ctamberdlg 32892", "@dlg CTimeConvertDlg click IDCANCEL"},
               {"@menu Ctamberdlg 32874", "@dlg CPartnersDlg close"}};
  for (auto& c : cases) {
    const char* line = c.line;
    std::string out = host_->Run(std::vector<std::string>{line, c.close});
    EXPECT_EQ(std::string::npos, out.find("error")) << line << ": " << out;
    EXPECT_EQ(std::string::npos, out.find("no open")) << line << ": " << out;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

class PanelMakingTest : public PanelHostTest {
 protected:
  PanelMakingTest() : PanelHostTest("panel_making") { open_panel_ = false; }
};

// Made while memory runs short at any point, the panel is whole (its window
// made and initialised, registered with the unload) or not there at all: no
// pointer is left to a panel without its window.
TEST_F(PanelMakingTest, APanelMadeShortOfMemoryIsWholeOrNotThere) {
  int failed = 0;
  for (long n = 1;; n = n * 3 / 2 + 1) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    g_failIn = n;
    bool made = false;
    try {
      made = CreateMainDialog();
    } catch (const std::bad_alloc&) {
    }
    const bool ranShort = g_failIn <= 0;
    g_failIn = 0;
    if (Ctamberdlg* panel = g_pMainDlg) {
      EXPECT_TRUE(made);
      EXPECT_TRUE(::IsWindow(panel->m_hWnd));
      EXPECT_TRUE(IsModelessWindowRegistered(&g_pMainDlg));
      EXPECT_EQ(1, panel->m_bReady);
      DestroyMainDialog();
    } else {
      EXPECT_FALSE(made);
      EXPECT_FALSE(IsModelessWindowRegistered(&g_pMainDlg));
      EXPECT_FALSE(PanelUnitScaleRegistered());
    }
    EXPECT_EQ(nullptr, g_pMainDlg);
    if (!ranShort) break;
    ++failed;
  }
  EXPECT_LT(2, failed);
}

}  // namespace
#endif
