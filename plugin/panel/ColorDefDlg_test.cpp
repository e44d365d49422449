#include "ColorDefDlg.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

std::string U(const char* gbk) { return headless::GbkToUtf8(gbk); }
std::string L(const std::string& rest) { return U("@dlg 高度颜色表 ") + rest; }

class ColorDefDlgTest : public PanelHostTest {
 protected:
  ColorDefDlgTest() : PanelHostTest("colordlg") { open_panel_ = false; }
  void PrepareInstall() override { std::remove(File().c_str()); }
  std::string File() const { return install_ + "colorDef.dat"; }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Run(const std::vector<std::string>& lines) {
    CColorTableDlg dlg;
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    dlg.DoModal();
    return headless::EndCapture();
  }
};

TEST_F(ColorDefDlgTest, BandHeightRebuildsAndOkWrites) {
  std::string out = Run({L("set 590 0"), L("set 590 25"), L("click IDOK")});
  EXPECT_NE(out.find(U("层高大于0且小于最大高度！")), std::string::npos) << out;
  EXPECT_EQ(Read(),
            "BEGIN|100.000000|25.000000\r\nCOLORBEGIN|1|25|1\r\nCOLORBEGIN|2|25|6\r\n"
            "COLORBEGIN|3|25|11\r\nCOLORBEGIN|4|25|16\r\n");
}

TEST_F(ColorDefDlgTest, CancelKeepsTheFile) {
  std::ofstream(File(), std::ios::binary) << "BEGIN|10|3\r\nCOLORBEGIN|1|10|7\r\n";
  std::string before = Read();
  std::string out = Run({L("set 589 2"), L("set 590 5"), L("click IDCANCEL")});
  EXPECT_NE(out.find(U("最大高度应大于0且大于层高！")), std::string::npos) << out;
  EXPECT_EQ(Read(), before);
}

TEST_F(ColorDefDlgTest, ColourCellClickPicksAnotherIndex) {
  std::ofstream(File(), std::ios::binary) << "BEGIN|10|3\r\nCOLORBEGIN|1|3|7\r\nCOLORBEGIN|2|7|2\r\n";
  struct Clicking : CColorTableDlg {
    BOOL OnInitDialog() override {
      CColorTableDlg::OnInitDialog();
      m_grid.ClickCell(2, 1);  // the height cell: no colour dialog
      m_grid.ClickCell(2, 2);
      return TRUE;
    }
  } dlg;
  headless::PushAnswer(headless::Answer::Color, "30");
  kdhost::FeedLines({L("click IDOK")});
  headless::BeginCapture();
  dlg.DoModal();
  headless::EndCapture();
  EXPECT_EQ(Read(), "BEGIN|10.000000|3.000000\r\nCOLORBEGIN|1|3|7\r\nCOLORBEGIN|2|7|30\r\n");
}

TEST_F(ColorDefDlgTest, EditedBandHeightRebalancesTheGrid) {
  std::ofstream(File(), std::ios::binary)
      << "BEGIN|10|3\r\nCOLORBEGIN|1|3|7\r\nCOLORBEGIN|2|3|2\r\nCOLORBEGIN|3|4|5\r\n";
  struct Editing : CColorTableDlg {
    BOOL OnInitDialog() override {
      CColorTableDlg::OnInitDialog();
      m_grid.EditCell(1, 1, "0");  // refused, the cell keeps 3
      m_grid.EditCell(2, 1, "1");  // 3, 1, 6 split into 3, 1, 3, 3
      return TRUE;
    }
  } dlg;
  kdhost::FeedLines({L("click IDOK")});
  headless::BeginCapture();
  dlg.DoModal();
  std::string out = headless::EndCapture();
  EXPECT_NE(out.find(U("输入的层高小于或等于0！")), std::string::npos) << out;
  EXPECT_EQ(Read(),
            "BEGIN|10.000000|3.000000\r\nCOLORBEGIN|1|3|7\r\nCOLORBEGIN|2|1|2\r\n"
            "COLORBEGIN|3|3|5\r\nCOLORBEGIN|4|3|1\r\n");  // 10 is stored as 1: same red
}

}  // namespace
