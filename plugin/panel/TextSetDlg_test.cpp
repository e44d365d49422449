#include "TextSetDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "DrawingToolHooks.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }
std::string T(const char* rest) { return U("@dlg 文字设置 ") + rest; }

class TextSetDlgTest : public PanelHostTest {
 protected:
  TextSetDlgTest() : PanelHostTest("font") {}
  void PrepareInstall() override { std::remove(File().c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterTextSettingsWindow();
  }
  void TearDown() override {
    DestroyTextSettingsDlg();
    PanelHostTest::TearDown();
  }
  std::string File() const { return install_ + "kdfont.dat"; }
  std::string Read() {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  CSetFontDlg* Open() {
    GetTextSettingsOpener()();
    return g_pTextSettingsDlg;
  }
  std::string Text(int id) {
    CString s;
    g_pTextSettingsDlg->GetDlgItemText(id, s);
    return (LPCSTR)s;
  }
  std::string Font() {
    CString s;
    g_pTextSettingsDlg->m_comboFont.GetWindowText(s);
    return (LPCSTR)s;
  }
};

TEST_F(TextSetDlgTest, MissingFileProposesDefaultsAndOkStoresThem) {
  CSetFontDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ(dlg, Open());
  EXPECT_EQ("宋体", Font());
  EXPECT_EQ(3.5, dlg->m_dTitleHeight);
  EXPECT_EQ("TAMBERTXT", Text(CSetFontDlg::IDC_STYLE));
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  std::string out = host_->Run({T("set 211 2.56"), T("click IDOK")});
  EXPECT_EQ(nullptr, g_pTextSettingsDlg) << out;
  EXPECT_EQ("宋体;2.6;3.5;TAMBERTXT;\r\n", Read());
  EXPECT_STREQ("宋体", g_pMainDlg->m_strFontName);
  EXPECT_DOUBLE_EQ(2.56, g_pMainDlg->m_dTextHeight);
  EXPECT_DOUBLE_EQ(3.5, g_pMainDlg->m_dTitleTextHeight);
  // Read back with one decimal.
  Open();
  EXPECT_EQ(2.6, g_pTextSettingsDlg->m_dHeight);
}

TEST_F(TextSetDlgTest, FileValuesUnknownFontAndUnreadableFile) {
  std::ofstream(File(), std::ios::binary) << "Arial;3.0;6.0;MYSTYLE;\r\n";
  CSetFontDlg* dlg = Open();
  EXPECT_EQ(6.0, dlg->m_dTitleHeight);
  EXPECT_EQ("MYSTYLE", Text(CSetFontDlg::IDC_STYLE));
  std::string arial = Font();
  EXPECT_EQ(0, strncasecmp(arial.c_str(), "arial", 5)) << arial;
  DestroyTextSettingsDlg();

  std::ofstream(File(), std::ios::binary) << "NoSuchFaceAnywhere;3.0;6.0;S;\r\n";
  Open();
  CString first;
  g_pTextSettingsDlg->m_comboFont.GetLBText(0, first);
  EXPECT_EQ(std::string(first), Font());
  DestroyTextSettingsDlg();

  // A file that exists but cannot be read: title height 5.0.
  ASSERT_EQ(0, system(("chmod 000 " + File()).c_str()));
  FILE* probe = fopen(File().c_str(), "rb");
  if (probe == nullptr) {
    Open();
    EXPECT_EQ(5.0, g_pTextSettingsDlg->m_dTitleHeight);
    DestroyTextSettingsDlg();
  } else {
    fclose(probe);  // running as root: permissions do not apply
  }
  system(("chmod 644 " + File()).c_str());
}

TEST_F(TextSetDlgTest, LongStyleIsRefusedAndCancelKeepsTheFile) {
  Open();
  // Longer than a person can type into the edit: the program puts it there.
  g_pTextSettingsDlg->SetDlgItemText(231, std::string(256, 'S').c_str());
  std::string out = host_->Run({T("click IDOK")});
  ASSERT_NE(nullptr, g_pTextSettingsDlg) << out;
  EXPECT_FALSE(FileExist(File().c_str()));
  host_->Run({T("click IDCANCEL")});
  EXPECT_EQ(nullptr, g_pTextSettingsDlg);
  EXPECT_FALSE(FileExist(File().c_str()));
}

}  // namespace
