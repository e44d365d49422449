#include "ColorDefDlg.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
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
  std::string out = Run({L("set 590 25"), L("click IDOK")});
  EXPECT_EQ(Read(),
            "BEGIN|100.000000|25.000000\r\nCOLORBEGIN|1|25|1\r\nCOLORBEGIN|2|25|6\r\n"
            "COLORBEGIN|3|25|11\r\nCOLORBEGIN|4|25|16\r\n") << out;
}

// Keys typed into the band height: the edit shows what was typed, never a
// value written back into it; a value the table cannot take is refused when
// the window closes, by name, with the edit selected and the file as it was.
TEST_F(ColorDefDlgTest, TypedBandHeightIsThePersonsUntilTheWindowCloses) {
  struct Case {
    const char* typed;
    const char* refused;  // nullptr: taken
    int bands;
  } cases[] = {
      {"-0.5", "层高大于0且小于最大高度！", 0}, {"1e308", "层高大于0且小于最大高度！", 0},
      {"0", "层高大于0且小于最大高度！", 0},    {"nan", "层高大于0且小于最大高度！", 0},
      {"", "层高大于0且小于最大高度！", 0},     {"0.0004", "层高最多三位小数！", 0},
      {"1.2345", "层高最多三位小数！", 0},      {"0.001", "最大高度不能超过100000，且最多分10000层！", 0},
      {"1.5", nullptr, 66},                     {"12.5", nullptr, 8},
      {"0.053", nullptr, 1886},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::remove(File().c_str());
    struct Looking : CColorTableDlg {
      std::string shown;
      int focus = 0;
      bool whole = false;
      void OnOK() override {
        CString text;
        GetDlgItemText(IDC_BAND_HEIGHT, text);
        shown = (LPCSTR)text;
        CColorTableDlg::OnOK();
        CWnd* f = CWnd::GetFocus();
        focus = f && f->GetParent() == this ? f->GetDlgCtrlID() : 0;
        int from = -1, to = -1;
        if (focus == IDC_BAND_HEIGHT) ((CEdit*)f)->GetSel(from, to);
        whole = from == 0 && to == f->GetWindowTextLength();
      }
    } dlg;
    // The default table is written when the window opens on no file.
    // type gives the edit the focus with its whole text selected, as Tab.
    std::vector<std::string> lines = {*c.typed ? L(std::string("type 590 ") + c.typed) : L("key delete 590"),
                                      L("click IDOK")};
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    dlg.DoModal();
    const std::string out = headless::EndCapture();
    EXPECT_EQ(c.typed, dlg.shown) << out;
    CColorBandArray bands;
    double m = 0, b = 0;
    bool begin = false;
    headless::BeginCapture();
    ASSERT_TRUE(ReadColorDefFile(ColorDefPath(), bands, &m, &b, &begin));
    headless::EndCapture();
    if (c.refused) {
      const size_t at = out.find(U(c.refused));
      EXPECT_NE(std::string::npos, at) << out;
      EXPECT_EQ(CColorTableDlg::IDC_BAND_HEIGHT, dlg.focus) << out;
      EXPECT_TRUE(dlg.whole);
      EXPECT_FALSE(begin) << "the default table stays as it was";
    } else {
      EXPECT_EQ(std::string::npos, out.find("[AutoCAD]")) << out;
      EXPECT_TRUE(begin);
      EXPECT_EQ(std::atof(c.typed), b);
      EXPECT_EQ(c.bands, bands.GetSize());
    }
  }
}

// 取消 and the close box write nothing, whatever was typed or edited in the
// grid, taken or refused: the file stays byte for byte and the next opening
// shows its heights.
TEST_F(ColorDefDlgTest, CancelAndCloseKeepTheFile) {
  const std::string saved = "BEGIN|10|3\r\nCOLORBEGIN|1|3|7\r\nCOLORBEGIN|2|7|2\r\n";
  struct Edits : CColorTableDlg {
    bool grid = false;
    std::string shown;
    BOOL OnInitDialog() override {
      CColorTableDlg::OnInitDialog();
      if (grid) m_grid.EditCell(1, 1, "2");
      return TRUE;
    }
    void OnCancel() override {
      CString max, band;
      GetDlgItemText(IDC_MAX_HEIGHT, max);
      GetDlgItemText(IDC_BAND_HEIGHT, band);
      shown = std::string((LPCSTR)max) + " " + (LPCSTR)band;
      CColorTableDlg::OnCancel();
    }
  };
  const std::vector<std::vector<std::string>> typed = {
      {},
      {L("set 590 5")},                     // taken while typed
      {L("type 589 12"), L("key tab 589")}, // taken when the edit loses the focus
      {L("set 589 2"), L("set 590 5")},     // refused: a band above the maximum
      {L("set 589 10.0005")},               // refused: digits the file drops
      {L("type 590 -0.5")},
  };
  for (const char* route : {"click IDCANCEL", "close"}) {
    for (size_t k = 0; k <= typed.size(); ++k) {
      SCOPED_TRACE(std::string(route) + " " + std::to_string(k));
      std::ofstream(File(), std::ios::binary) << saved;
      Edits dlg;
      dlg.grid = k == typed.size();  // a band edited in the grid
      std::vector<std::string> lines = k < typed.size() ? typed[k] : std::vector<std::string>{};
      lines.push_back(L(route));
      kdhost::FeedLines(lines);
      headless::BeginCapture();
      dlg.DoModal();
      const std::string out = headless::EndCapture();
      EXPECT_EQ(saved, Read()) << out;
      EXPECT_EQ(std::string::npos, out.find("[AutoCAD]")) << out;
      Edits again;
      kdhost::FeedLines({L("click IDCANCEL")});
      headless::BeginCapture();
      again.DoModal();
      headless::EndCapture();
      EXPECT_EQ("10 3", again.shown);
    }
  }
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
      m_grid.EditCell(1, 1, "2.0005");  // more than the cell keeps: refused, not rounded
      m_grid.EditCell(1, 1, "nan");
      m_grid.EditCell(2, 1, "1");  // 3, 1, 6 split into 3, 1, 3, 3
      return TRUE;
    }
  } dlg;
  kdhost::FeedLines({L("click IDOK")});
  headless::BeginCapture();
  dlg.DoModal();
  std::string out = headless::EndCapture();
  EXPECT_NE(out.find(U("输入的层高小于或等于0！")), std::string::npos) << out;
  EXPECT_NE(out.find(U("层高最多三位小数！")), std::string::npos) << out;
  EXPECT_NE(out.find(U("输入的层高不是数字！")), std::string::npos) << out;
  EXPECT_EQ(Read(),
            "BEGIN|10.000000|3.000000\r\nCOLORBEGIN|1|3|7\r\nCOLORBEGIN|2|1|2\r\n"
            "COLORBEGIN|3|3|5\r\nCOLORBEGIN|4|3|1\r\n");  // 10 is stored as 1: same red
}

// Heights typed into the window: what it takes and writes, the reader reads
// back equal and untold; what the reader would refuse (over 100000, more than
// 10000 bands) the window refuses with a box and keeps out of the file.
TEST_F(ColorDefDlgTest, WhatTheWindowWritesReadsBackEqual) {
  struct Case {
    std::string max, band;
    bool bandFirst, taken;
  };
  std::vector<Case> cases = {
      {"50000", "3", false, false},    {"100001", "50000", false, false}, {"1e300", "1e299", false, false},
      {"30000", "3", false, true},     {"100000", "10", true, true},      {"30000", "2.9", false, false},
      {"20000", "2", false, true},     {"12.345", "1.234", true, true},
  };
  // Random heights the window takes: a band its first table holds, then a
  // maximum (the band edit takes each key, so a band below 1 cannot be typed).
  std::mt19937 random(51);
  for (int i = 0; i < 16; ++i) {
    const double band = std::pow(10.0, std::uniform_real_distribution<double>(0, 2)(random));
    const double max = std::min(100000.0, band * std::uniform_real_distribution<double>(1, 500)(random));
    char m[64], b[64];
    std::snprintf(m, sizeof m, "%.3f", max);
    std::snprintf(b, sizeof b, "%.4g", band);
    cases.push_back({m, b, true, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max + " " + c.band);
    std::remove(File().c_str());
    const std::string max = L("set 589 " + c.max), band = L("set 590 " + c.band);
    const std::string out = Run({c.bandFirst ? band : max, c.bandFirst ? max : band, L("click IDOK")});
    CColorBandArray bands;
    double m = 0, b = 0;
    bool begin = false;
    headless::BeginCapture();
    ASSERT_TRUE(ReadColorDefFile(ColorDefPath(), bands, &m, &b, &begin));
    EXPECT_EQ("", headless::EndCapture()) << Read().substr(0, 80);
    if (!c.taken) {  // refused when the window closes: the default table stays
      EXPECT_FALSE(begin);
      EXPECT_NE(std::string::npos, out.find(U("最大高度不能超过100000，且最多分10000层！"))) << out;
      continue;
    }
    ASSERT_TRUE(begin) << out;
    EXPECT_EQ(std::atof(c.max.c_str()), m) << out;
    EXPECT_EQ(std::atof(c.band.c_str()), b) << out;
    double sum = 0;
    for (INT_PTR k = 0; k < bands.GetSize(); ++k) sum += bands[k].dHeight;
    EXPECT_NEAR(m, sum, 0.001 * bands.GetSize());
  }
}

// A table the reader would refuse (here one band too many after edits) is
// never written: a box names the file, which keeps what it held.
TEST_F(ColorDefDlgTest, ATableTheReaderWouldRefuseIsNotSaved) {
  std::ofstream(File(), std::ios::binary) << "BEGIN|10|3\r\nCOLORBEGIN|1|10|7\r\n";
  const std::string before = Read();
  CColorBandTable t;
  t.m_dMaxHeight = 10000.5;
  t.m_dBandHeight = 1;
  for (int i = 1; i <= kMaxHeightColorBands + 1; ++i) t.AppendBand(i, i == 1 ? 0.001 : 1, 1);
  EXPECT_FALSE(t.WithinLimits());
  headless::BeginCapture();
  EXPECT_FALSE(t.Save(ColorDefPath()));
  const std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(File())) << out;
  EXPECT_EQ(before, Read());
  t.m_bands.RemoveAt(kMaxHeightColorBands);  // the last band
  EXPECT_TRUE(t.WithinLimits());
}

}  // namespace
