#include "SysSetDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DocEvents.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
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
      // no number to the exchange
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 nan"}, "请输入一个数字。", "none"},
      {{"@dlg CSelDis check 487 1", "@dlg CSelDis set 486 inf", "@dlg CSelDis check 487 0"}, "请输入一个数字。",
       "none"},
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

  // Reopened from the file: simplified roofs; cancel writes nothing.
  dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_ROOF_SIMPLE));
  std::remove(File().c_str());
  out = host_->Run("@dlg CSelDis click IDCANCEL");
  EXPECT_EQ(nullptr, g_pSysSettingsDlg) << out;
  EXPECT_EQ("none", Items());
}

// Every way out but OK is a discard: 取消, the close box, a closing document
// and unloading close the window and leave sysset.dat byte for byte, and the
// next opening shows the saved values. 取消 and the close box run the
// exchange first, so a field that holds no number draws the framework's
// prompt; OK's own refusals are not shown. The window opens on the file's
// values whatever the panel's interval.
TEST_F(SysSetDlgTest, EveryRouteButOkWritesNothing) {
  const std::string saved = "0\r\n0\r\n1\r\n30\r\n1\r\n2\r\n1\r\n5.00\r\n1\r\n";
  auto bytes = [this] {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<std::vector<std::string>> typed = {
      {"@dlg CSelDis set 521 45", "@dlg CSelDis set 486 12.5", "@dlg CSelDis check 650 0", "@dlg CSelDis check 237"},
      {"@dlg CSelDis set 539 0"},     // OK refuses: fewer than one period
      {"@dlg CSelDis set 486 0.004"}, // OK refuses: digits the file drops
      {"@dlg CSelDis set 486 95"},    // OK refuses: beyond 89.99 with its switch on
      {"@dlg CSelDis set 521 abc"},   // no number: the exchange's prompt
  };
  const char* okOnly[] = {"最大连续时间段数必须大于0!", "最小入射角最多两位小数!", "最小入射角必须在0-89.99之间!"};
  g_pMainDlg->m_strInterval = "0";  // an analysis would not read the file now
  // Last: the document's closing takes the panel too.
  for (const std::string route : {"@dlg CSelDis click IDCANCEL", "@dlg CSelDis close", "unload", "document"}) {
    for (size_t k = 0; k < typed.size(); ++k) {
      SCOPED_TRACE(route + " " + typed[k][0]);
      std::ofstream(File(), std::ios::binary) << saved;
      ASSERT_NE(nullptr, Open());
      std::string out = host_->Run(typed[k]);
      kdhost::BeginCapture();
      if (route == "document")
        OnDocumentToBeDestroyed(host_->Document());
      else if (route == "unload")
        DestroyModelessWindows();
      out += kdhost::EndCapture();
      if (route != "document" && route != "unload") out += host_->Run(route);
      EXPECT_EQ(nullptr, g_pSysSettingsDlg) << out;
      EXPECT_EQ(saved, bytes()) << out;
      for (const char* message : okOnly) EXPECT_EQ(std::string::npos, out.find(headless::GbkToUtf8(message))) << out;
      const bool prompted = out.find(headless::GbkToUtf8("请输入一个整数。")) != std::string::npos;
      EXPECT_EQ(k == 4 && route.find("@dlg") == 0, prompted) << out;
      // Reopened: the saved values.
      CSelDis* dlg = Open();
      ASSERT_NE(nullptr, dlg);
      CString text;
      dlg->GetDlgItemText(CSelDis::IDC_MIN_RUN, text);
      EXPECT_STREQ("30", text);
      dlg->GetDlgItemText(CSelDis::IDC_INCIDENCE, text);
      EXPECT_EQ(5.0, atof(text));
      EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_MAX_RUNS_ON));
      EXPECT_TRUE(dlg->IsDlgButtonChecked(CSelDis::IDC_DISPLAY_SIMPLE));
      DestroySysSettingsDlg();
    }
  }
}

TEST_F(SysSetDlgTest, ClosingADocumentClosesTheWindow) {
  ASSERT_NE(nullptr, Open());
  OnDocumentToBeDestroyed(host_->Document());
  EXPECT_EQ(nullptr, g_pSysSettingsDlg);
}

}  // namespace
