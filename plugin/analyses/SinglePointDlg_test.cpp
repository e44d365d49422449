#include "SinglePointDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DocEvents.h"
#include "FileSizeLimitTesting.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "headless.h"

using namespace analyses_test;

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string G(const char* utf8) { return headless::Utf8ToGbk(utf8); }

class SinglePointDlgTest : public PanelHostTest {
 protected:
  SinglePointDlgTest() : PanelHostTest("spdlg") {}
  void TearDown() override {
    CloseSinglePointDlg();
    SetSinglePointRunActive(false);
    PanelHostTest::TearDown();
  }
  CSinglePointDlg* Open() {
    headless::BeginCapture();
    EXPECT_EQ(1, OpenSinglePointDlg());
    headless::EndCapture();
    return g_pSinglePointDlg;
  }
  // Adds rows as the run does (newest on top).
  void AddRow(int n, const char* cumulative, const char* longest) {
    int row = g_pSinglePointDlg->InsertResultRow(n);
    g_pSinglePointDlg->SetResultTexts(row, G(cumulative).c_str(), G(longest).c_str(), "1.35");
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
};

TEST_F(SinglePointDlgTest, OpensWithThePanelsTimeBasisAndDisplayMode) {
  struct Case {
    BYTE beijing;
    int statMode;
    const char* caption;
    int solar;
    BYTE cumulative;
  } cases[] = {
      {1, 0, u8"单点分析(北京时)", 0, 0},
      {0, 1, u8"单点分析(太阳时)", 1, 1},
  };
  for (const Case& c : cases) {
    g_pMainDlg->m_bBeijingTime = c.beijing;
    g_pMainDlg->m_nStatMode = c.statMode;
    g_pMainDlg->ShowWindow(SW_SHOW);
    CSinglePointDlg* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(dlg, Open());  // one at a time
    CString caption;
    dlg->GetWindowText(caption);
    EXPECT_EQ(c.caption, U(caption));
    EXPECT_EQ(c.solar, dlg->m_bSolarTime);
    EXPECT_EQ(c.cumulative, dlg->m_bShowCumulative);
    EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
    EXPECT_TRUE(dlg->IsWindowVisible());
    CloseSinglePointDlg();
    EXPECT_EQ(nullptr, g_pSinglePointDlg);
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  }
  // The unload destroys the window left open.
  Open();
  DestroyModelessWindows();
  EXPECT_EQ(nullptr, g_pSinglePointDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pSinglePointDlg));
}

TEST_F(SinglePointDlgTest, LayoutOfListAndDisplayBox) {
  CSinglePointDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CString label;
  dlg->GetDlgItemText(CSinglePointDlg::IDC_HEIGHT_LABEL, label);
  EXPECT_EQ(u8"测试点高(米)：", U(label));
  EXPECT_EQ("1.35", std::string((LPCSTR)dlg->m_strTestHeight));
  CString height;
  dlg->GetDlgItemText(CSinglePointDlg::IDC_HEIGHT, height);
  EXPECT_EQ("1.35", std::string((LPCSTR)height));

  // Client width 296: w = 49.
  const char* headers[] = {u8"编号", u8"累计日照", u8"最大连续日照", u8"测试点高"};
  int widths[] = {40, 98, 98, 60};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMN item = {};
    char text[64] = {};
    item.mask = LVCF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(dlg->m_list.GetColumn(i, &item));
    EXPECT_EQ(headers[i], headless::GbkToUtf8(text)) << i;
    EXPECT_EQ(widths[i], dlg->m_list.GetColumnWidth(i)) << i;
  }
  CRect box;
  dlg->m_display.GetWindowRect(&box);
  dlg->ScreenToClient(&box);
  EXPECT_EQ(CRect(302, 3, 373, 86), box);
  CString boxText;
  dlg->m_display.GetWindowText(boxText);
  EXPECT_TRUE(boxText.IsEmpty());

  // Wider and taller: the list grows, columns 1 to 3 and the box follow.
  dlg->MoveWindow(CRect(0, 0, 378 + 60, 110 + 20));
  CRect list;
  dlg->m_list.GetClientRect(&list);
  EXPECT_EQ(356, list.Width());
  EXPECT_EQ(118, dlg->m_list.GetColumnWidth(1));
  EXPECT_EQ(356 - 4 * 59 - 40, dlg->m_list.GetColumnWidth(3));
  dlg->m_display.GetWindowRect(&box);
  dlg->ScreenToClient(&box);
  EXPECT_EQ(CRect(362, 3, 433, 106), box);
}

TEST_F(SinglePointDlgTest, SafetyCheckEnablesItsEdit) {
  CSinglePointDlg* dlg = Open();
  CWnd* minutes = dlg->GetDlgItem(CSinglePointDlg::IDC_SAFETY_MINUTES);
  EXPECT_FALSE(minutes->IsWindowEnabled());
  Run({"@dlg CSinglePointDlg check 495 1"});
  EXPECT_TRUE(minutes->IsWindowEnabled());
  EXPECT_EQ(1, dlg->m_bSafety);
  Run({"@dlg CSinglePointDlg set 496 30", "@dlg CSinglePointDlg check 495 0"});
  EXPECT_FALSE(minutes->IsWindowEnabled());
  EXPECT_EQ(0, dlg->m_bSafety);
  EXPECT_EQ(30, dlg->m_nSafetyMinutes);
  // A margin that is none: nothing told while the box is cleared, told once
  // and selected when it is ticked again.
  Run({"@dlg CSinglePointDlg check 495 1"});
  dlg->SetDlgItemText(CSinglePointDlg::IDC_SAFETY_MINUTES, "");
  std::string out = Run({"@dlg CSinglePointDlg check 495 0"});
  EXPECT_EQ(std::string::npos, out.find(u8"安全值")) << out;
  out = Run({"@dlg CSinglePointDlg check 495 1"});
  EXPECT_EQ(1u, Count(out, u8"安全值: 请输入一个在 -1440 和 1440 之间的整数。")) << out;
  EXPECT_TRUE(minutes->IsWindowEnabled());
  EXPECT_EQ(minutes, CWnd::GetFocus());
  EXPECT_EQ(30, dlg->m_nSafetyMinutes);
}

TEST_F(SinglePointDlgTest, ExportWritesOldestFirstWithPaddedCells) {
  g_pMainDlg->m_bBeijingTime = 1;
  CSinglePointDlg* dlg = Open();
  std::string path = install_ + "export.txt";
  std::remove(path.c_str());

  // An empty list: the empty line and the time-basis line.
  Run({"@file " + path, "@dlg CSinglePointDlg click 3"});
  EXPECT_EQ(G(u8"\r\n(时间段为北京时)\r\n"), Read(path));

  AddRow(1, "4:25(08:00 - 10:30 14:05 - 16:00)", "2:30(08:00 - 10:30)");
  AddRow(2, "0:00", "0:00");
  // 5 intervals: 61 bytes, written unpadded.
  AddRow(10, "5:00(08:00 - 08:10 09:00 - 09:10 10:00 - 10:10 11:00 - 11:10 12:00 - 16:00)",
         "4:00(12:00 - 16:00)");
  ASSERT_EQ(3, dlg->m_list.GetItemCount());
  EXPECT_EQ("10", std::string((LPCSTR)dlg->m_list.GetItemText(0, 0)));
  Run({"@file " + path, "@dlg CSinglePointDlg click 3"});
  std::string want =
      u8"\r\n(时间段为北京时)\r\n"
      "1     4:25(08:00 - 10:30 14:05 - 16:00)               2:30(08:00 - 10:30)\r\n"
      "2     0:00                                            0:00\r\n"
      "10    5:00(08:00 - 08:10 09:00 - 09:10 10:00 - 10:10 11:00 - 11:10 12:00 - 16:00)"
      "4:00(12:00 - 16:00)\r\n";
  EXPECT_EQ(G(want.c_str()), Read(path));

  // Cancel writes nothing; a file that cannot be created says so.
  std::remove(path.c_str());
  Run({"@file cancel", "@dlg CSinglePointDlg click 3"});
  EXPECT_EQ("", Read(path));
  std::string out = Run({"@file " + install_ + "no/such/folder/x.txt", "@dlg CSinglePointDlg click 3"});
  EXPECT_NE(std::string::npos, out.find(u8"创建文件失败!\n" + install_ + "no/such/folder/x.txt")) << out;

  // A full disk: the earlier export stays whole and the failure is told.
  Run({"@file " + path, "@dlg CSinglePointDlg click 3"});
  {
    FileSizeLimit full(64);
    out = Run({"@file " + path, "@dlg CSinglePointDlg click 3"});
  }
  EXPECT_NE(std::string::npos, out.find(u8"创建文件失败!")) << out;
  EXPECT_EQ(G(want.c_str()), Read(path));
}

TEST_F(SinglePointDlgTest, SolarWindowKeepsItsBasisForExport) {
  g_pMainDlg->m_bBeijingTime = 0;
  Open();
  g_pMainDlg->m_bBeijingTime = 1;
  std::string path = install_ + "solar.txt";
  Run({"@file " + path, "@dlg CSinglePointDlg click 3"});
  EXPECT_EQ(G(u8"\r\n(时间段为真太阳时)\r\n"), Read(path));
}

TEST_F(SinglePointDlgTest, CloseIsRefusedOnlyWhileARunPicks) {
  CSinglePointDlg* dlg = Open();
  CWnd* pick = dlg->GetDlgItem(CSinglePointDlg::IDC_PICK);
  // A run's picking loop holds the window.
  SetSinglePointRunActive(true);
  dlg->m_bPicking = 1;
  Run({"@dlg CSinglePointDlg click 2"});
  EXPECT_EQ(dlg, g_pSinglePointDlg);
  Run({"@dlg CSinglePointDlg close"});
  EXPECT_EQ(dlg, g_pSinglePointDlg);
  SetSinglePointRunActive(false);

  // "选点" types spfx; here no command of that name starts the run, so the
  // flag it set is stale and the window still closes.
  std::string out = Run({"@dlg CSinglePointDlg click 1"});
  EXPECT_NE(std::string::npos, out.find("spfx")) << out;
  EXPECT_EQ(1, dlg->m_bPicking);
  EXPECT_FALSE(pick->IsWindowEnabled());
  EXPECT_EQ(0, dlg->m_bKeepFocus);
  Run({"@dlg CSinglePointDlg click 2"});
  EXPECT_EQ(nullptr, g_pSinglePointDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

TEST_F(SinglePointDlgTest, DrawTableEndsAPendingPick) {
  CSinglePointDlg* dlg = Open();
  SetSinglePointRunActive(true);
  dlg->m_bPicking = 1;
  std::string out = Run({"@dlg CSinglePointDlg click 4"});
  EXPECT_EQ(0, dlg->m_bPicking);
  EXPECT_NE(std::string::npos, out.find("hrzb")) << out;
  SetSinglePointRunActive(false);
}

TEST_F(SinglePointDlgTest, FocusAndDocumentMessages) {
  CSinglePointDlg* dlg = Open();
  CWnd* pick = dlg->GetDlgItem(CSinglePointDlg::IDC_PICK);
  pick->EnableWindow(FALSE);
  dlg->m_bKeepFocus = 0;
  Run({"@dlg CSinglePointDlg set 278 2.5"});
  EXPECT_EQ(1, dlg->m_bKeepFocus);
  EXPECT_TRUE(pick->IsWindowEnabled());

  // The host's keep-focus query: the answer, then the focus is given back
  // once the cursor has left; a mouse move over the window takes it again.
  Run({"@mouse 3000,3000"});
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  EXPECT_EQ(0, dlg->m_bKeepFocus);
  EXPECT_EQ(0, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  Run({"@mouse CSinglePointDlg 279"});
  EXPECT_EQ(1, dlg->m_bKeepFocus);

  // The reactor's messages: shown on a new document, hidden only when the
  // last one goes.
  EXPECT_EQ(1, dlg->SendMessage(WM_DOC_TO_BE_DESTROYED));
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(1, DocWindow(kDocWndSinglePoint)->SendMessage(WM_DOC_CREATED));
  EXPECT_TRUE(dlg->IsWindowVisible());
  AcApDocument* second = kdhost::NewDocument();
  EXPECT_EQ(1, dlg->SendMessage(WM_DOC_TO_BE_DESTROYED));
  EXPECT_TRUE(dlg->IsWindowVisible());
  kdhost::CloseDocument(second);
}

// The window cannot be made: the message box, nothing left behind, and the
// next opening works.
TEST_F(SinglePointDlgTest, FailedCreationLeavesNoWindow) {
  headless::BeginCapture();
  EXPECT_EQ(0, OpenSinglePointDlg(0x7FFF));
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find("Unable to create the dialog.")) << out;
  EXPECT_EQ(nullptr, g_pSinglePointDlg);
  EXPECT_NE(nullptr, Open());
}

}  // namespace

namespace {

TEST_F(SinglePointDlgTest, AnUnusableTestHeightStartsNoRunAndAFailedCommitKeepsTheWindow) {
  CSinglePointDlg* dlg = Open();
  // Empty, a lone point, beyond the edit's range: told, selected, no spfx.
  for (const char* height : {"", ".", "8848.5"}) {
    SCOPED_TRACE(height);
    dlg->SetDlgItemText(CSinglePointDlg::IDC_HEIGHT, height);
    const std::string out = Run({"@dlg CSinglePointDlg click 1"});
    EXPECT_NE(std::string::npos, out.find(u8"测试点高应在0到8848米之间,请重新输入!")) << out;
    EXPECT_EQ(std::string::npos, out.find("spfx")) << out;
    EXPECT_EQ(0, dlg->m_bPicking);
    CWnd* focus = CWnd::GetFocus();
    EXPECT_TRUE(focus != nullptr && focus->GetDlgCtrlID() == CSinglePointDlg::IDC_HEIGHT);
  }
  // Safety minutes that are no number: 退出 tells it and the window stays.
  dlg->SetDlgItemText(CSinglePointDlg::IDC_HEIGHT, "0");
  Run({"@dlg CSinglePointDlg check 495 1"});
  dlg->SetDlgItemText(CSinglePointDlg::IDC_SAFETY_MINUTES, "");
  Run({"@dlg CSinglePointDlg click 2"});
  EXPECT_EQ(dlg, g_pSinglePointDlg);
  dlg->SetDlgItemText(CSinglePointDlg::IDC_SAFETY_MINUTES, "5");
  Run({"@dlg CSinglePointDlg click 2"});
  EXPECT_EQ(nullptr, g_pSinglePointDlg);
}

}  // namespace
