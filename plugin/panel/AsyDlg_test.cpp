/*
 * Drives the analysis-description dialog with queued script lines and a hook that looks at the
 * filled controls, then compares the settings file byte for byte. One test stores texts with OK,
 * sees them again on a second opening and cancels an edit; the other starts from a file cut short
 * and expects an empty text and a notice.
 */
#include "AsyDlg.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }
std::string A(const std::string& rest) { return U("@dlg 分析说明： ") + rest; }

class Looked : public CAnaDescDlg {
 public:
  std::function<void(Looked&)> look;
  BOOL OnInitDialog() override {
    CAnaDescDlg::OnInitDialog();
    if (look) look(*this);
    return TRUE;
  }
};

class AsyDlgTest : public PanelHostTest {
 protected:
  AsyDlgTest() : PanelHostTest("asy") { open_panel_ = false; }
  void PrepareInstall() override { std::remove(File().c_str()); }
  std::string File() const { return install_ + "zTamberAsy.dat"; }
  std::string Read() {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the dialog with the lines; answers its result.
  INT_PTR Run(Looked& dlg, const std::vector<std::string>& lines) {
    // The lines are queued before DoModal, which returns once one of them closes the dialog, so a
    // script ends with a click on IDOK or IDCANCEL.
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    INT_PTR r = dlg.DoModal();
    shown_ = headless::EndCapture();
    return r;
  }
  std::string shown_;  // what the last run showed
};

TEST_F(AsyDlgTest, StoresTheSixTextsAndShowsThemAgain) {
  // Starts as "x" so that the empty text expected below also proves that the hook ran.
  std::string shown = "x";
  Looked first;
  first.look = [&](Looked& d) {
    CString s;
    d.GetDlgItemText(CAnaDescDlg::IDC_CALC_BASIS, s);
    shown = (LPCSTR)s;
    // Several lines in the result, a long basic-data text.
    d.SetDlgItemText(CAnaDescDlg::IDC_RESULT, "第一行\r\n第二行");
    d.SetDlgItemText(CAnaDescDlg::IDC_BASIC_DATA, CString('b', 300));
  };
  EXPECT_EQ(IDOK, Run(first, {A("set 489 GB50180"), A("set 491 " + U("大寒日")), A("click IDOK")}));
  EXPECT_EQ("", shown);
  // Six archive strings: a one-byte length, or 0xFF and a 16-bit length.
  std::string lines = "第一行\r\n第二行";
  // GB50180 is 7 bytes, an untouched text is a single 0, and 300 does not fit one byte: 0xFF, then
  // 0x012C low byte first.
  std::string expected = std::string("\x07GB50180") + '\0' + (char)lines.size() + lines + "\xff\x2c\x01" +
                         std::string(300, 'b') + '\0' + "\x06大寒日";
  EXPECT_EQ(expected, Read());

  CString result, day;
  Looked second;
  second.look = [&](Looked& d) {
    d.GetDlgItemText(CAnaDescDlg::IDC_RESULT, result);
    d.GetDlgItemText(CAnaDescDlg::IDC_STANDARD_DAY, day);
    d.SetDlgItemText(CAnaDescDlg::IDC_LOCATION, "edited");
  };
  EXPECT_EQ(IDCANCEL, Run(second, {A("click IDCANCEL")}));
  EXPECT_STREQ("第一行\r\n第二行", result);
  EXPECT_STREQ("大寒日", day);
  EXPECT_EQ(expected, Read());  // cancel stores nothing
}

TEST_F(AsyDlgTest, ShortFileGivesEmptyTexts) {
  // The second string announces five bytes and has two. The first is whole, yet its text must come
  // out empty too. "\x03" stands apart from "abc", whose letters would otherwise join the hex
  // escape.
  std::ofstream(File(), std::ios::binary) << "\x03" "abc" "\x05" "de";
  CString basis = "x";
  Looked dlg;
  dlg.look = [&](Looked& d) { d.GetDlgItemText(CAnaDescDlg::IDC_CALC_BASIS, basis); };
  Run(dlg, {A("click IDCANCEL")});
  EXPECT_STREQ("", basis);
  EXPECT_NE(std::string::npos, shown_.find(U("\n文件") + File() + U("不能使用，将使用默认值"))) << shown_;
}

}  // namespace
