#include "SysSetDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "DocEvents.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "PanelEntries.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

// The panel in a host whose install folder is a temporary one without
// sysset.dat; the settings window opened through SETMPOINTDIS.
// A click in the roof note, named by its caption (literals here are GBK).
std::string Note(const char* button) { return headless::GbkToUtf8("@dlg 注意 click ") + button; }

class SysSetDlgTest : public PanelHostTest {
 protected:
  SysSetDlgTest() : PanelHostTest("sysset") {}
  void PrepareInstall() override { std::remove(File().c_str()); }
  void TearDown() override {
    DestroySysSettingsDlg();
    PanelHostTest::TearDown();
  }
  std::string File() const { return install_ + "sysset.dat"; }
  std::string Items() const {
    CStringArray items;
    if (!Getline(File().c_str(), items)) return "none";
    std::string s;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) s += std::string((LPCSTR)items[i]) + "|";
    return s;
  }
  CSelDis* Open() {
    SETMPOINTDIS();
    return g_pSysSettingsDlg;
  }
};

TEST_F(SysSetDlgTest, OpensOnTheDefaultsOnceAndOkWritesThem) {
  CSelDis* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg, Open());  // a second SETMPOINTDIS changes nothing
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_ROOF_3D));
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_WINDOW_ENDS));
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_DISPLAY_SIMPLE));
  EXPECT_EQ((UINT)CSelDis::IDB_DISPLAY_SIMPLE, dlg->m_nPictureBitmap);
  EXPECT_FALSE(dlg->GetDlgItem(CSelDis::IDC_MAX_RUNS)->IsWindowEnabled());
  CString text;
  dlg->GetDlgItemText(CSelDis::IDC_INCIDENCE, text);
  EXPECT_EQ(0.0, atof(text));
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  std::string out = host_->Run("@dlg CSelDis click IDOK");
  EXPECT_EQ(nullptr, g_pSysSettingsDlg) << out;
  EXPECT_EQ("0|0|0|0|0|2|0|0.00|1|", Items());
}

TEST_F(SysSetDlgTest, OkRefusesBadCountsAndAngles) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;  // empty: accepted
    const char* items;
  } cases[] = {
      {{"@dlg CSelDis check 650 1", "@dlg CSelDis set 539 0", "@dlg CSelDis check 650 0"}, "最大连续时间段数必须大于0!", "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 89.991"}, "最小入射角必须在0-89.99之间!", "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 89.99", "@dlg CSelDis check 237",
        "@dlg CSelDis check 239", "@dlg CSelDis check 651 1", "@dlg CSelDis set 521 30"},
       "", "1|0|1|30|0|2|1|89.99|0|"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 -1", "@dlg CSelDis check 487 0"}, "", "0|0|0|0|0|2|0|-1.00|1|"},
      // What the file could not hold: a NaN angle, a minimum time beyond a day.
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 nan"}, "最小入射角必须在0-89.99之间!", "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 inf", "@dlg CSelDis check 487 0"},
       "最小入射角必须在0-89.99之间!", "none"},
      {{"@dlg CSelDis check 651 1", "@dlg CSelDis set 521 -30"}, "请输入一个在 0 和 1440 之间的整数。", "none"},
      {{"@dlg CSelDis check 651 1", "@dlg CSelDis set 521 1441"}, "请输入一个在 0 和 1440 之间的整数。", "none"},
      {{"@dlg CSelDis check 651 1", "@dlg CSelDis set 521 1440"}, "", "0|0|1|1440|0|2|0|0.00|1|"},
      // The file keeps two decimals: more are refused, not dropped (0.004 would be 0).
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 0.004"}, "最小入射角最多两位小数!", "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 12.345"}, "最小入射角最多两位小数!", "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 1e-7", "@dlg CSelDis check 487 0"}, "最小入射角最多两位小数!",
       "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 0.01"}, "", "0|0|0|0|0|2|1|0.01|1|"},
  };
  for (const Case& c : cases) {
    std::remove(File().c_str());
    CSelDis* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    std::vector<std::string> lines = c.lines;
    lines.push_back("@dlg CSelDis click IDOK");
    std::string out = host_->Run(lines);
    EXPECT_EQ(c.items, Items()) << out;
    if (*c.message) {
      EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8(c.message))) << out;
      EXPECT_EQ(dlg, g_pSysSettingsDlg);
      // The refused edit has the focus, its whole text selected.
      CWnd* focus = CWnd::GetFocus();
      ASSERT_NE(nullptr, focus) << c.message;
      int from = -1, to = -1;
      ((CEdit*)focus)->GetSel(from, to);
      EXPECT_TRUE(focus->GetDlgCtrlID() == 486 || focus->GetDlgCtrlID() == 521 || focus->GetDlgCtrlID() == 539);
      EXPECT_EQ(0, from);
      EXPECT_EQ(focus->GetWindowTextLength(), to);
      DestroySysSettingsDlg();
    } else {
      EXPECT_EQ(nullptr, g_pSysSettingsDlg) << out;
    }
  }
}

// Cancel in the note keeps the accepted roof; OK switches it and the panel's
// roof submenu follows at once.
TEST_F(SysSetDlgTest, RoofModeNeedsTheNoteAndReachesThePanel) {
  ASSERT_EQ(0, g_pMainDlg->m_nRoofMenuMode);
  CSelDis* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  std::string out = host_->Run(std::vector<std::string>{"@dlg CSelDis check 520", Note("IDCANCEL")});
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_ROOF_3D)) << out;
  EXPECT_FALSE(dlg->IsDlgButtonChecked(CSelDis::IDC_ROOF_SIMPLE));
  EXPECT_EQ(0, dlg->m_nRoofMode);
  out = host_->Run(std::vector<std::string>{"@dlg CSelDis check 520", Note("IDOK")});
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_ROOF_SIMPLE)) << out;
  EXPECT_EQ(1, dlg->m_nRoofMode);
  EXPECT_EQ(1, dlg->m_nRoofRadio);
  out = host_->Run("@dlg CSelDis click IDOK");
  EXPECT_EQ("0|1|0|0|0|2|0|0.00|1|", Items()) << out;
  EXPECT_EQ(1, g_pMainDlg->m_nRoofMenuMode);

  // Reopened from the file: simplified roofs; cancel without a change writes nothing.
  dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_ROOF_SIMPLE));
  std::remove(File().c_str());
  out = host_->Run("@dlg CSelDis click IDCANCEL");
  EXPECT_EQ(nullptr, g_pSysSettingsDlg) << out;
  EXPECT_EQ("none", Items());
}

// Every way out keeps what was typed: 取消 and the close box as OK (a
// refused value keeps the window open and the file as it was); a closing
// document and unloading save what can be taken and keep the saved value of
// the rest, named on the command line. The window opens on the file's values
// whatever the panel's interval.
TEST_F(SysSetDlgTest, EveryCloseRouteKeepsWhatWasTyped) {
  const char kSaved[] = "0\r\n0\r\n1\r\n30\r\n1\r\n2\r\n1\r\n5.00\r\n1\r\n";
  struct Case {
    const char* route;
    std::vector<std::string> lines;
    const char* items;    // nullptr: the file as it was
    const char* refused;  // told once
  } cases[] = {
      {"@dlg CSelDis click IDCANCEL", {"@dlg CSelDis set 521 45"}, "0|0|1|45|1|2|1|5.00|1|", nullptr},
      {"@dlg CSelDis close", {"@dlg CSelDis set 486 12.5"}, "0|0|1|30|1|2|1|12.50|1|", nullptr},
      {"@dlg CSelDis close", {"@dlg CSelDis set 486 0.004"}, nullptr, "最小入射角最多两位小数!"},
      {"@dlg CSelDis click IDCANCEL", {"@dlg CSelDis set 539 0"}, nullptr, "最大连续时间段数必须大于0!"},
      {"unload", {"@dlg CSelDis set 521 60", "@dlg CSelDis set 486 95"}, "0|0|1|60|1|2|1|5.00|1|",
       "参数设置: 最小入射角不能采用，保留原值"},
      {"document", {"@dlg CSelDis set 521 abc", "@dlg CSelDis set 539 3"}, "0|0|1|30|1|3|1|5.00|1|",
       "参数设置: 最小连续时间不能采用，保留原值"},
  };
  g_pMainDlg->m_strInterval = "0";  // an analysis would not read the file now
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    std::ofstream(File(), std::ios::binary) << kSaved;
    CSelDis* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    CString text;
    dlg->GetDlgItemText(CSelDis::IDC_MIN_RUN, text);
    EXPECT_STREQ("30", text);
    std::string out = host_->Run(c.lines);
    const std::string route = c.route;
    kdhost::BeginCapture();
    if (route == "document")
      OnDocumentToBeDestroyed(host_->Document());
    else if (route == "unload")
      CloseSysSettingsDlgSaving();  // the unload's routine for this window
    out += kdhost::EndCapture();
    if (route != "document" && route != "unload") out += host_->Run(route);
    EXPECT_EQ(c.items ? c.items : "0|0|1|30|1|2|1|5.00|1|", Items()) << out;
    const bool closed = c.items != nullptr;
    EXPECT_EQ(closed, g_pSysSettingsDlg == nullptr) << out;
    if (c.refused) {
      const size_t at = out.find(headless::GbkToUtf8(c.refused));
      EXPECT_NE(std::string::npos, at) << out;
      EXPECT_EQ(std::string::npos, out.find(headless::GbkToUtf8(c.refused), at + 1)) << "told once\n" << out;
    }
    DestroySysSettingsDlg();
  }
}

TEST_F(SysSetDlgTest, ClosingADocumentClosesTheWindow) {
  ASSERT_NE(nullptr, Open());
  OnDocumentToBeDestroyed(host_->Document());
  EXPECT_EQ(nullptr, g_pSysSettingsDlg);
}

}  // namespace
