#include "TextSetDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "DrawingToolHooks.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "TextTools.h"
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
  EXPECT_DOUBLE_EQ(2.6, g_pMainDlg->m_dTextHeight);  // what the file holds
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

// What the window accepts reads back equal through the one reader, for the
// panel as for the file; what lies just outside the limits, and a style the
// file could not hold, the window refuses and writes nothing.
TEST_F(TextSetDlgTest, WhatTheWindowWritesReadsBackEqual) {
  std::mt19937 random(51);
  std::uniform_real_distribution<double> height(0, kMaxFontStandardHeight);
  for (int i = 0; i < 40; ++i) {
    const double h = i == 0 ? kMaxFontStandardHeight : i == 1 ? 0 : height(random) / (i % 2 ? 1 : 1e5);
    const double t = i == 0 ? kMaxFontTitleHeight : height(random) / (i % 3 ? 1e5 : 1);
    const std::string style = "S" + std::to_string(i) + std::string(i % 5 == 0 ? kMaxFontStyleLength - 3 : 0, 'x');
    Open();
    char typed[96];
    std::snprintf(typed, sizeof typed, "set 211 %.17g", h);
    std::string out = host_->Run({T(typed)});
    std::snprintf(typed, sizeof typed, "set 230 %.17g", t);
    out += host_->Run({T(typed)});
    g_pTextSettingsDlg->SetDlgItemText(CSetFontDlg::IDC_STYLE, style.c_str());
    out += host_->Run({T("click IDOK")});
    ASSERT_EQ(nullptr, g_pTextSettingsDlg) << h << " " << t << out;
    FontFile got;
    ASSERT_EQ(FontFileRead::Read, ReadFontFile(got)) << Read();
    EXPECT_EQ(g_pMainDlg->m_dTextHeight, got.standardHeight) << Read();
    EXPECT_EQ(g_pMainDlg->m_dTitleTextHeight, got.titleHeight) << Read();
    EXPECT_NEAR(h, got.standardHeight, 0.05);
    EXPECT_NEAR(t, got.titleHeight, 0.05);
    EXPECT_EQ(style, std::string(got.style));
    EXPECT_EQ(std::string(g_pMainDlg->m_strFontName), std::string(got.face));
  }
  const std::string kept = Read();
  struct {
    const char* height;
    const char* title;
    const char* style;
  } refused[] = {
      {"1000000.1", "5", "S"}, {"-0.1", "5", "S"}, {"2.5", "1000000.1", "S"}, {"2.5", "-0.1", "S"},
      {"1e52", "5", "S"},      {"2.5", "5", ""},   {"2.5", "5", "A;B"},
  };
  for (const auto& c : refused) {
    Open();
    host_->Run({T((std::string("set 211 ") + c.height).c_str()), T((std::string("set 230 ") + c.title).c_str())});
    g_pTextSettingsDlg->SetDlgItemText(CSetFontDlg::IDC_STYLE, c.style);
    const std::string out = host_->Run({T("click IDOK")});
    EXPECT_NE(nullptr, g_pTextSettingsDlg) << c.height << " " << c.title << " " << c.style << out;
    EXPECT_EQ(kept, Read());
    DestroyTextSettingsDlg();
  }
}

}  // namespace
