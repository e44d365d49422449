// The window analysis window's export, zoom and choice of windows, on a small
// drawing of window groups.
#include "WindowResultExport.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "WindowResultExportTestSupport.h"
#include "WindowStoreyEdits.h"
#include "acedads.h"

using namespace winexport_test;

namespace {

// Callers take n as the column's width plus the gap of 4, less the text's own bytes in GBK, where
// a Chinese character counts two. The number column is 6 + 4 = 10 bytes wide, so "C1" gets 8
// blanks and "编号" gets 6.
std::string Blanks(const std::string& text, int n) { return text + std::string((size_t)n, ' '); }

// Binary mode keeps each "\r\n" as it stands in the file, and the expected text spells them out. A
// file that cannot be opened reads as an empty string, so the test fails at its comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> Cells(const CStringArray& row) {
  std::vector<std::string> out;
  for (int i = 0; i < row.GetSize(); ++i) out.push_back(U(row[i]));
  return out;
}

class WindowExportTest : public WindowDlgTest {
 protected:
  WindowExportTest() : WindowDlgTest("winexport") {}
  // Must run before Open, which picks the groups already in the drawing. Group 2 is added first
  // while the expected rows begin with C1, so the tests also pin the order of the groups.
  void Draw() {
    AddWindowGroup(2, 30, 0, 2, 3.0, 2, 1.2);  // storey 2 with a sill of its own
    AddWindowGroup(1, 0, 0, 1, 2.8);
  }
};

TEST_F(WindowExportTest, TextFilePadsColumnsAndCarriesSillLevels) {
  Draw();
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  const std::string path = ::testing::TempDir() + "winexport_out";  // no point: ".txt" is added
  // A file left by an earlier run could otherwise pass for this run's export.
  std::remove((path + ".txt").c_str());
  // The file answer stands ahead of the click because the export asks for its path while the click
  // is still being handled.
  std::string out = Run({"@file " + path + "|type=1", "@dlg CWindowAnalysisDlg click 300"});
  std::string text = headless::GbkToUtf8(ReadFile(path + ".txt"));
  // Widths: 6, 11, 10, 8, 8, 8, 14 bytes plus 4 each = 93; the title is 12.
  const std::string dashes(40, '-');
  // Half of the remaining width goes to each side of the title: (93 - 12) / 2 = 40.5, cut to 40
  // dashes.
  std::string want = dashes + u8"窗户分析报表" + dashes + "\r\n\r\n" +
                     Blanks(u8"编号", 6) + Blanks(u8"层高(米)", 7) + Blanks(u8"窗台高(米)", 4) +
                     Blanks(u8"窗宽(米)", 4) + Blanks(u8"左端日照", 4) + Blanks(u8"右端日照", 4) +
                     Blanks(u8"满窗日照(累计)", 4) + "\r\n";
  // The three sunlight cells of a storey row are empty here but still padded: 12 + 12 + 18 = 42
  // blanks. Group rows stop after their fourth cell and get none.
  const std::string empties(42, ' ');
  want += Blanks("C1", 8) + Blanks("2.8    +0.3", 4) + Blanks("0.9", 11) + Blanks("1.5", 9) + "\r\n";
  // The sill level is the height difference plus the sill, 0.3 + 0.9 = 1.20; the group row above
  // keeps the plain 0.9.
  want += Blanks("  C1-1", 4) + Blanks("2.8", 12) + Blanks("1.20", 10) + Blanks("1.5", 9) + empties + "\r\n";
  want += Blanks("C2", 8) + Blanks("3    +0.3", 6) + Blanks("0.9", 11) + Blanks("1.5", 9) + "\r\n";
  want += Blanks("  C2-1", 4) + Blanks("3", 14) + Blanks("1.20", 10) + Blanks("1.5", 9) + empties + "\r\n";
  // Storey 2 adds the storey below and uses its own sill: 0.3 + 3.0 + 1.2 = 4.50.
  want += Blanks("  C2-2", 4) + Blanks("3", 14) + Blanks("4.50", 10) + Blanks("1.5", 9) + empties + "\r\n";
  EXPECT_EQ(want, text) << out;
}

// One header and three storey rows make 4. Group rows appear in the text only, and the table's
// names lack the two leading blanks they have there.
TEST_F(WindowExportTest, TableHoldsHeaderAndStoreyRowsOnly) {
  Draw();
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CTableExportContent content;
  BuildWindowResultExport(*dlg, "T", 4, dlg->m_grid, content);
  ASSERT_EQ(4, content.table.GetSize());
  EXPECT_EQ((std::vector<std::string>{u8"编号", u8"层高(米)", u8"窗台高(米)", u8"窗宽(米)", u8"左端日照",
                                      u8"右端日照", u8"满窗日照(累计)"}),
            Cells(content.table[0]));
  EXPECT_EQ((std::vector<std::string>{"C1-1", "2.8", "1.20", "1.5", "", "", ""}), Cells(content.table[1]));
  EXPECT_EQ((std::vector<std::string>{"C2-2", "3", "4.50", "1.5", "", "", ""}),
            Cells(content.table[3]));
  // A title longer than the columns goes without dashes.
  const CString longTitle(std::string(200, 'x').c_str());
  // The same content object is filled again. Finding the title at position 0 shows both that no
  // dashes precede it and that the new text replaced the old one.
  BuildWindowResultExport(*dlg, longTitle, 4, dlg->m_grid, content);
  EXPECT_EQ(0, content.text.Find(longTitle + "\n\n"));
}

// The two failures must stay distinguishable: a cancelled file dialog gives RTERROR without a
// file, an uncreatable file gives -1 and a message. The second path fails because its directory
// does not exist.
TEST_F(WindowExportTest, CancelAndUncreatableFile) {
  Draw();
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  int r = 0;
  headless::PushAnswer(headless::Answer::FileDialog, "cancel");
  r = dlg->ExportTable("T", "tamberTemp.txt", 4, dlg->m_grid);
  EXPECT_EQ(RTERROR, r);
  const std::string bad = ::testing::TempDir() + "winexport_no_dir/a.txt";
  headless::PushAnswer(headless::Answer::FileDialog, bad + "|type=1");
  std::string out = Drive({}, [&] { r = dlg->ExportTable("T", "tamberTemp.txt", 4, dlg->m_grid); });
  EXPECT_EQ(-1, r);
  EXPECT_TRUE(Has(out, u8"创建文件失败!")) << out;
}

TEST_F(WindowExportTest, DisplayFilterLimitsTheRows) {
  // The box stands 20 to 30 south of group 2 and spans its x of 30, so the south-facing windows
  // lose sun; group 1 at x = 200 is out of its reach.
  engine_test::AddBox(24, -30, 36, -20, 0, 60);  // shades group 2
  AddWindowGroup(2, 30, 0, 2, 3.0, 2, 1.2);
  AddWindowGroup(1, 200, 0, 1, 2.8);              // in the open: 8 hours
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  Run({"@dlg CWindowAnalysisDlg click 4"});
  dlg->m_editControlMinutes.ShowWindow(SW_SHOW);
  dlg->GetDlgItem(CWindowAnalysisDlg::IDC_CONTROL_TIME)->ShowWindow(SW_SHOW);
  Run({"@dlg CWindowAnalysisDlg check 643 1", "@dlg CWindowAnalysisDlg set 644 480"});
  CTableExportContent content;
  BuildWindowResultExport(*dlg, "T", 4, dlg->m_grid, content);
  // With the limit at 480 minutes, group 1 drops out and the header plus two storeys of group 2
  // remain.
  ASSERT_EQ(3, content.table.GetSize());
  EXPECT_EQ("C2-1", Cells(content.table[1])[0]);
  EXPECT_EQ("1.20", Cells(content.table[1])[2]);
  EXPECT_EQ("4.50", Cells(content.table[2])[2]);
  // Searching the whole text covers the group row too, which the table would not reveal.
  EXPECT_EQ(-1, content.text.Find("C1"));
}

class WindowExportCentreTest : public WindowDlgTest {
 protected:
  WindowExportCentreTest() : WindowDlgTest("winexportc", 1) {}
};

// The centre rule leaves one sunlight cell after the four dimensions, where the rule of both ends
// has three. The sill level of storey 2 is 0.3 + 3.0 + 0.9 = 4.20.
TEST_F(WindowExportCentreTest, CentreRuleRowsHaveFiveCells) {
  AddWindowGroup(4, 0, 0, 2, 3.0);
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CTableExportContent content;
  BuildWindowResultExport(*dlg, "T", 4, dlg->m_grid, content);
  ASSERT_EQ(3, content.table.GetSize());
  EXPECT_EQ((std::vector<std::string>{"C4-2", "3", "4.20", "1.5", ""}), Cells(content.table[2]));
}

// Reading stops at the first character after the digits, be it a dash, a blank or Chinese text; an
// empty text gives 0.
TEST(WindowRowNumber, ReadsTheNumberAfterTheFirstCharacter) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {{"C12", 12}, {"C12-3", 12}, {"C7单窗", 7}, {"C7 单窗  ", 7}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.number, WindowNumberOfRowText(c.text)) << c.text;
}

class WindowZoomTest : public WindowDlgTest {
 protected:
  WindowZoomTest() : WindowDlgTest("winzoom") {}
  // The view's centre and height.
  void View(double& x, double& y, double& h) {
    // One buffer serves both variables, so the centre must be copied out before VIEWSIZE
    // overwrites it.
    resbuf rb;
    acedGetVar("VIEWCTR", &rb);
    x = rb.resval.rpoint[0];
    y = rb.resval.rpoint[1];
    acedGetVar("VIEWSIZE", &rb);
    h = rb.resval.rreal;
  }
};

TEST_F(WindowZoomTest, ZoomsOncePerClickToTheRowsGroup) {
  AddWindowGroup(1, 0, 0, 2, 3.0);
  AddWindowGroup(5, 100, 40, 2, 3.0);
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  CWinResultGrid& grid = dlg->m_grid;
  // RowNamed also finds collapsed rows, so the storey rows are put on display before one is
  // selected.
  grid.ExpandAll();
  // No row selected: error, the click is spent.
  grid.SetSelectedItem(-1);
  // Setting the flag stands in for a mouse click; the zoom has to clear it even when it fails.
  grid.m_bClicked = 1;
  EXPECT_EQ(RTERROR, ZoomToSelectedWindow());
  EXPECT_EQ(0, grid.m_bClicked);

  // A storey row zooms to its group: a window 1.5 wide and 9 tall around it.
  grid.SelectNode(RowNamed("C5-2"));
  grid.m_bClicked = 1;
  EXPECT_EQ(RTNORM, ZoomToSelectedWindow());
  double x, y, h;
  View(x, y, h);
  EXPECT_NEAR(100, x, 1e-9);
  EXPECT_NEAR(40, y, 1e-9);
  EXPECT_NEAR(9, h, 1e-9);
  EXPECT_EQ(0, grid.m_bClicked);

  // Without a new click nothing moves.
  grid.SelectNode(RowNamed("C1"));
  EXPECT_EQ(RTNORM, ZoomToSelectedWindow());
  View(x, y, h);
  EXPECT_NEAR(100, x, 1e-9);
  grid.m_bClicked = 1;
  EXPECT_EQ(RTNORM, ZoomToSelectedWindow());
  View(x, y, h);
  EXPECT_NEAR(0, x, 1e-9);

  // Without the window: error.
  CloseWindowAnalysisDlg();
  EXPECT_EQ(RTERROR, c_TamberWinZoom());
}

TEST_F(WindowZoomTest, ChoosingWindowsReplacesRowsAndPendingEdits) {
  AddWindowGroup(1, 0, 0, 2, 3.0);
  CWindowAnalysisDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  // The edit is planted directly, without the dialog, to see whether a new choice of windows drops
  // it.
  PutStoreyEdit(dlg->m_arrStoreyEdits, 2, 1.8);
  // Added after Open, so the window knows nothing of group 3 until the next choice.
  AddWindowGroup(3, 50, 0, 1, 3.0);

  // Cancelled: nothing changes, the window comes back.
  dlg->ShowWindow(SW_HIDE);
  std::string out = Drive({"^C"}, [] { EXPECT_EQ(RTNORM, winmodi_selwin()); });
  EXPECT_TRUE(Has(out, u8"选择要分析的窗户:")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(1, dlg->m_windows.GetSize());
  EXPECT_EQ(1, dlg->m_arrStoreyEdits.GetSize());

  // The choice replaces the list, it does not add to it: groups 1 and 3 give 2 entries, not 3.
  Drive({"ALL", ""}, [] { EXPECT_EQ(RTNORM, winmodi_selwin()); });
  ASSERT_EQ(2, dlg->m_windows.GetSize());
  EXPECT_EQ(3, dlg->m_windows[1].m_nNumber);
  EXPECT_NE(nullptr, RowNamed("C3-1"));
  EXPECT_EQ(0, dlg->m_arrStoreyEdits.GetSize());
  EXPECT_EQ(1, dlg->m_windowIds.length());  // the log keeps the first choice

  // Without the window this call still answers RTNORM, unlike the zoom, which gives RTERROR.
  CloseWindowAnalysisDlg();
  EXPECT_EQ(RTNORM, winmodi_selwin());
}

}  // namespace
