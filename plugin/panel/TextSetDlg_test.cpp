#include "TextSetDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "DocEvents.h"
#include "DrawingToolHooks.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "PanelTestSupport.h"
#include "TextTools.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"
#include "razod60.h"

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
  // The file keeps one decimal: 2.56 is refused by name, not rounded.
  std::string out = host_->Run({T("set 211 2.56"), T("click IDOK")});
  ASSERT_NE(nullptr, g_pTextSettingsDlg) << out;
  EXPECT_NE(std::string::npos, out.find(U("标准字高: 请输入一个在 0.1 和 1000000 之间、最多一位小数的数字。"))) << out;
  EXPECT_FALSE(FileExist(File().c_str()));
  out = host_->Run({T("set 211 2.6"), T("click IDOK")});
  EXPECT_EQ(nullptr, g_pTextSettingsDlg) << out;
  EXPECT_EQ("宋体;2.6;3.5;TAMBERTXT;\r\n", Read());
  EXPECT_STREQ("宋体", g_pMainDlg->m_strFontName);
  EXPECT_DOUBLE_EQ(2.6, g_pMainDlg->m_dTextHeight);  // what the file holds
  EXPECT_DOUBLE_EQ(3.5, g_pMainDlg->m_dTitleTextHeight);
  Open();
  EXPECT_EQ(2.6, g_pTextSettingsDlg->m_dHeight);
}

// The window and the style it makes current leave the person's own
// variables as they were, however the window ends.
TEST_F(TextSetDlgTest, EveryWayOutLeavesTheVariablesAsBefore) {
  for (const char* way : {"click IDOK", "click IDCANCEL", "close"}) {
    SetSysVar("CMDECHO", 1);
    SetSysVar("OSMODE", 4133);
    Open();
    const std::string out = host_->Run({T(way), "(princ)"});
    EXPECT_EQ(nullptr, g_pTextSettingsDlg) << way << out;
    EXPECT_EQ(1, GetSysVar("CMDECHO")) << way << out;
    EXPECT_EQ(4133, GetSysVar("OSMODE")) << way << out;
  }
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

// OK refuses a height the file cannot keep by its field's name, told once,
// with that edit selected and the file as it was.
TEST_F(TextSetDlgTest, OkRefusesByNameWithTheFieldSelected) {
  const std::string saved = "宋体;2.5;5.0;OLD;\r\n";
  struct Case {
    const char *height, *title;
    int field;
    const char* refused;
  } cases[] = {
      {"0", "5", CSetFontDlg::IDC_HEIGHT, "标准字高: 请输入一个在 0.1 和 1000000 之间、最多一位小数的数字。"},
      {"1.05", "5", CSetFontDlg::IDC_HEIGHT, "标准字高: 请输入"},
      {"2.5", "0.04", CSetFontDlg::IDC_TITLE_HEIGHT, "标题字高: 请输入一个在 0.1 和 1000000 之间、最多一位小数的数字。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.height) + " " + c.title);
    std::ofstream(File(), std::ios::binary) << saved;
    Open();
    const std::string out = host_->Run({T((std::string("set 211 ") + c.height).c_str()),
                                        T((std::string("set 230 ") + c.title).c_str()), T("click IDOK")});
    EXPECT_EQ(saved, Read()) << out;
    ASSERT_NE(nullptr, g_pTextSettingsDlg) << out;
    const size_t at = out.find(U(c.refused));
    EXPECT_NE(std::string::npos, at) << out;
    EXPECT_EQ(std::string::npos, out.find(U(c.refused), at + 1)) << "told once\n" << out;
    CWnd* focus = CWnd::GetFocus();
    ASSERT_NE(nullptr, focus);
    EXPECT_EQ(g_pTextSettingsDlg, focus->GetParent());
    EXPECT_EQ(c.field, focus->GetDlgCtrlID());
    int from = -1, to = -1;
    ((CEdit*)focus)->GetSel(from, to);
    EXPECT_EQ(0, from);
    EXPECT_EQ(focus->GetWindowTextLength(), to);
    DestroyTextSettingsDlg();
  }
}

// Every way out but OK is a discard: 退出, the close box, unloading and a
// closing document close the window without a word, leave kdfont.dat byte
// for byte and the panel's text values as they were, valid values typed or
// not; the next opening shows the saved values.
TEST_F(TextSetDlgTest, EveryRouteButOkWritesNothing) {
  const std::string saved = "宋体;2.5;5.0;OLD;\r\n";
  struct Typed {
    const char *height, *title, *style;
  } typed[] = {{"3.5", "7", "NEW"}, {"2.5", "0.04", "A|B"}, {"abc", "1.05", "?"}};
  // Last: the document's closing takes the panel too.
  for (const std::string route : {"click IDCANCEL", "close", "unload", "document"}) {
    for (const Typed& t : typed) {
      SCOPED_TRACE(route + " " + t.height + " " + t.title + " " + t.style);
      std::ofstream(File(), std::ios::binary) << saved;
      Open();
      const double panelHeight = g_pMainDlg ? g_pMainDlg->m_dTextHeight : 0;
      std::string out = host_->Run({T((std::string("set 211 ") + t.height).c_str()),
                                    T((std::string("set 230 ") + t.title).c_str()),
                                    T((std::string("set 231 ") + t.style).c_str())});
      kdhost::BeginCapture();
      if (route == "document")
        OnDocumentToBeDestroyed(host_->Document());
      else if (route == "unload")
        DestroyModelessWindows();
      out += kdhost::EndCapture();
      if (route != "document" && route != "unload") out += host_->Run({T(route.c_str())});
      EXPECT_EQ(nullptr, g_pTextSettingsDlg) << out;
      EXPECT_EQ(saved, Read()) << out;
      EXPECT_EQ(std::string::npos, out.find(U("请输入"))) << out;
      EXPECT_EQ(std::string::npos, out.find(U("字型名不能为空"))) << out;
      if (g_pMainDlg) {
        EXPECT_EQ(panelHeight, g_pMainDlg->m_dTextHeight);
      }
      // Reopened: the saved values.
      ASSERT_NE(nullptr, Open());
      EXPECT_EQ(2.5, g_pTextSettingsDlg->m_dHeight);
      EXPECT_EQ(5.0, g_pTextSettingsDlg->m_dTitleHeight);
      EXPECT_EQ("OLD", Text(CSetFontDlg::IDC_STYLE));
      DestroyTextSettingsDlg();
    }
  }
}

// Style names the host cannot create are refused in the window, the style
// field selected, before anything is saved; a € is a name it takes.
TEST_F(TextSetDlgTest, StyleNamesTheHostRefusesAreRefusedInTheWindow) {
  for (const char* style : {"?", "A<B", "A|B", "\\", " A", "A ", "A*", "A\"B", "A=B"}) {
    SCOPED_TRACE(style);
    std::remove(File().c_str());
    Open();
    g_pTextSettingsDlg->SetDlgItemText(CSetFontDlg::IDC_STYLE, style);
    const std::string out = host_->Run({T("click IDOK")});
    ASSERT_NE(nullptr, g_pTextSettingsDlg) << out;
    EXPECT_NE(std::string::npos, out.find(U("字型名不能为空，首尾不能有空格"))) << out;
    EXPECT_EQ(std::string::npos, out.find(U("创建字型失败"))) << out;
    EXPECT_FALSE(FileExist(File().c_str()));
    CWnd* focus = CWnd::GetFocus();
    EXPECT_EQ(CSetFontDlg::IDC_STYLE, focus ? focus->GetDlgCtrlID() : 0);
    DestroyTextSettingsDlg();
  }
  for (const char* style : {"A B", "\x80", "样式-1"}) {
    SCOPED_TRACE(style);
    Open();
    g_pTextSettingsDlg->SetDlgItemText(CSetFontDlg::IDC_STYLE, style);
    const std::string out = host_->Run({T("click IDOK")});
    EXPECT_EQ(nullptr, g_pTextSettingsDlg) << out;
    EXPECT_EQ(std::string::npos, out.find(U("创建字型失败"))) << out;
    FontFile got;
    ASSERT_EQ(FontFileRead::Read, ReadFontFile(got));
    EXPECT_EQ(std::string(style), std::string(got.style));
  }
}

// What the window accepts reads back equal through the one reader, for the
// panel as for the file; what lies just outside the limits, and a style the
// file could not hold, the window refuses and writes nothing.
TEST_F(TextSetDlgTest, WhatTheWindowWritesReadsBackEqual) {
  std::mt19937 random(51);
  std::uniform_real_distribution<double> height(0, kMaxFontStandardHeight);
  // Heights of one decimal, as the file keeps them.
  auto tenths = [](double v) { return std::max(0.1, std::round(v * 10) / 10); };
  for (int i = 0; i < 40; ++i) {
    const double h = i == 0 ? kMaxFontStandardHeight : i == 1 ? 0.1 : tenths(height(random) / (i % 2 ? 1 : 1e5));
    const double t = i == 0 ? kMaxFontTitleHeight : tenths(height(random) / (i % 3 ? 1e5 : 1));
    const std::string style = "S" + std::to_string(i) + std::string(i % 5 == 0 ? kMaxFontStyleLength - 3 : 0, 'x');
    Open();
    char typed[96];
    std::snprintf(typed, sizeof typed, "set 211 %.1f", h);
    std::string out = host_->Run({T(typed)});
    std::snprintf(typed, sizeof typed, "set 230 %.1f", t);
    out += host_->Run({T(typed)});
    g_pTextSettingsDlg->SetDlgItemText(CSetFontDlg::IDC_STYLE, style.c_str());
    out += host_->Run({T("click IDOK")});
    ASSERT_EQ(nullptr, g_pTextSettingsDlg) << h << " " << t << out;
    FontFile got;
    ASSERT_EQ(FontFileRead::Read, ReadFontFile(got)) << Read();
    EXPECT_EQ(g_pMainDlg->m_dTextHeight, got.standardHeight) << Read();
    EXPECT_EQ(g_pMainDlg->m_dTitleTextHeight, got.titleHeight) << Read();
    EXPECT_EQ(h, got.standardHeight);
    EXPECT_EQ(t, got.titleHeight);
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
      // Digits the file drops, and heights it would keep as 0.
      {"1.05", "5", "S"},      {"2.5", "0.04", "S"}, {"0", "5", "S"}, {"2.5", "1e-7", "S"}, {"nan", "5", "S"},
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
