// The window analysis window in-process: the run that fills it, its rows, the
// analysis of every storey, the display options, the log entry, the document
// messages and closing.
#include "WindowAnalysisDlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AnalysesTestSupport.h"
#include "AssayLogRecords.h"
#include "AssayLogTestSupport.h"
#include "DocEvents.h"
#include "MainDialog.h"
#include "ModelEntries.h"
#include "ModelessRegistry.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "WindowEntries.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

constexpr double kSouth = -1.5707963267948966;

void WinAnalyseCommand() { winanalyse(); }

// A window group block on KD_RZ_WINGRP facing south.
AcDbObjectId AddWindowGroup(int number, double x, double y, int storeys, double storeyHeight,
                            double width = 1.5) {
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), AcDbObjectId());
  CWindowGroup g;
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = number;
  g.m_nFloorCount = storeys;
  g.m_dHeightDiff = 0.3;
  g.m_dFloorHeight = storeyHeight;
  g.m_dSillHeight = 0.9;
  g.m_dWindowWidth = width;
  g.m_dWindowHeight = 1.5;
  g.m_dAngle = kSouth;
  g.m_idBlock = AddEntity(ref, "KD_RZ_WINGRP");
  WriteWindowGroupXdata(g);
  return g.m_idBlock;
}

typedef std::vector<std::string> Row;

// The grid's rows in order, a storey row's first cell prefixed with "  ".
std::vector<Row> GridRows() {
  std::vector<Row> out;
  CWinResultGrid& grid = g_pWindowAnalysisDlg->m_grid;
  auto add = [&](CSuperGridCtrl::CTreeItem* item, const char* indent) {
    CItemInfo* info = grid.GetData(item);
    Row r{indent + U(info->GetItemText())};
    for (int i = 0; i < info->GetItemCount(); ++i) r.push_back(U(info->GetSubItem(i)));
    out.push_back(r);
  };
  for (int i = 0; i < grid.GetRootCount(); ++i) {
    CSuperGridCtrl::CTreeItem* root = grid.GetRootItem(i);
    add(root, "");
    POSITION pos = grid.GetHeadPosition(root);
    while (pos != nullptr) add(grid.GetNextChild(root, pos), "  ");
  }
  return out;
}

int Minutes(const std::string& text) { return ParseLitMinutes(CString(text.c_str())); }

class WindowAnalysisTest : public PanelHostTest {
 protected:
  WindowAnalysisTest() : PanelHostTest("winana") {}
  void PrepareInstall() override { WriteRule(0); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 1);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    RegisterWindowBodies();
    acedRegCmds->addCommand("KD_WA_TEST", "KDWINANA", "KDWINANA", ACRX_CMD_MODAL, WinAnalyseCommand);
    acedRegCmds->addCommand("KD_WA_TEST", "SAVEWINDOWASSAYLOG", "SAVEWINDOWASSAYLOG",
                            ACRX_CMD_MODAL, SAVEWINDOWASSAYLOG);
  }
  void TearDown() override {
    CloseWindowAnalysisDlg();
    acedRegCmds->removeGroup("KD_WA_TEST");
    PanelHostTest::TearDown();
  }
  // sysset.dat with the window rule: 0 both ends, 1 the centre.
  void WriteRule(int rule) {
    std::ofstream f(install_ + "sysset.dat");
    f << rule << "\r\n0\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n0\r\n";
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // Obstructions: everything; windows: everything.
  std::string Open() { return Run({"KDWINANA", "ALL", "", "ALL", ""}); }
};

TEST_F(WindowAnalysisTest, RunListsTheGroupsStoreyByStorey) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AddWindowGroup(2, 0, 0, 2, 3.0);
  AddWindowGroup(1, 30, 0, 1, 2.8);
  AddWindowGroup(3, 60, 0, 1, 0.0);  // no standard storey height
  std::string out = Open();
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_TRUE(Has(out, u8"选择要分析的窗户:")) << out;
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  CWindowAnalysisDlg* dlg = g_pWindowAnalysisDlg;
  EXPECT_EQ(u8"窗户分析(北京时)", U([&] { CString s; dlg->GetWindowText(s); return s; }()));
  EXPECT_EQ(1, dlg->m_buildings.GetSize());
  EXPECT_EQ(1, dlg->m_obstructionIds.length());
  EXPECT_EQ(3, dlg->m_windowIds.length());
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pWindowAnalysisDlg));

  std::vector<Row> want = {
      {"C1", "2.8    +0.3", "0.9", "1.5"},
      {"  C1-1", "2.8", "0.9", "1.5", "", "", ""},
      {"C2", "3    +0.3", "0.9", "1.5"},
      {"  C2-1", "3", "0.9", "1.5", "", "", ""},
      {"  C2-2", "3", "0.9", "1.5", "", "", ""},
      {"C3", "", "", ""},
      {"  C3", "0", "0.9", "1.5", "", "", ""},
  };
  EXPECT_EQ(want, GridRows());
  // Two-end layout: seven columns, the full window cumulative.
  EXPECT_EQ(7, dlg->m_grid.GetHeaderCtrl()->GetItemCount());
}

TEST_F(WindowAnalysisTest, AnalysisFillsEveryStoreyAndLogsTheRun) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AddWindowGroup(1, 0, 0, 2, 3.0);       // behind the building
  AddWindowGroup(2, 200, 0, 1, 3.0);     // in the open
  AddWindowGroup(3, 400, 0, 1, 3.0, 0);  // no window width: not analysed
  Open();
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  std::string out = Run({"@dlg CWindowAnalysisDlg click 4"});
  EXPECT_EQ(1, LogCount("窗户分析")) << out;
  // The entry keeps the obstruction, the window groups and their sill levels.
  CWindowAssayLog entry;
  ASSERT_TRUE(assaylog_test::ReadEntry("窗户分析", 1, entry));
  EXPECT_EQ(1, entry.m_analysed.length());
  EXPECT_EQ(3, entry.m_extra.length());
  ASSERT_EQ(3, entry.m_numbers.length());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i + 1, entry.m_numbers[i]);
    EXPECT_DOUBLE_EQ(1.2, entry.m_heights[i]);
  }
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(7u, rows.size());
  const Row& open = rows[4];
  EXPECT_EQ("  C2-1", open[0]);
  // Nothing shades the open window: every text is the whole period.
  for (int c = 4; c <= 6; ++c) EXPECT_EQ("8:00(08:00 - 16:00)", open[c]) << c;
  for (int r : {1, 2}) {
    const Row& row = rows[r];
    const int left = Minutes(row[4]), right = Minutes(row[5]), full = Minutes(row[6]);
    EXPECT_LT(full, 480) << row[0];
    EXPECT_LE(full, std::min(left, right)) << row[0];
  }
  // The higher storey sees at least as much sun.
  EXPECT_GE(Minutes(rows[2][6]), Minutes(rows[1][6]));
  EXPECT_EQ((Row{"  C3-1", "3", "0.9", "0", "", "", ""}), rows[6]);

  // Spans off: durations only.
  Run({"@dlg CWindowAnalysisDlg check 642 0"});
  EXPECT_EQ("8:00", GridRows()[4][6]);
  // Control minutes 480: the open window reaches them and its group goes;
  // the unanalysed storey stays listed.
  g_pWindowAnalysisDlg->m_editControlMinutes.ShowWindow(SW_SHOW);
  g_pWindowAnalysisDlg->GetDlgItem(CWindowAnalysisDlg::IDC_CONTROL_TIME)->ShowWindow(SW_SHOW);
  Run({"@dlg CWindowAnalysisDlg check 643 1", "@dlg CWindowAnalysisDlg set 644 480"});
  rows = GridRows();
  ASSERT_EQ(5u, rows.size());
  EXPECT_EQ("C1", rows[0][0]);
  EXPECT_EQ("C3", rows[3][0]);
  // The minutes are read as every typed number is: a text that is none
  // filters as an empty edit does, whatever number it starts with.
  g_pWindowAnalysisDlg->SetDlgItemText(CWindowAnalysisDlg::IDC_CONTROL_MINUTES, "");
  const std::vector<Row> none = GridRows();
  for (const char* text : {"480abc", "4 80", "1e400"}) {
    g_pWindowAnalysisDlg->SetDlgItemText(CWindowAnalysisDlg::IDC_CONTROL_MINUTES, text);
    EXPECT_EQ(none, GridRows()) << text;
  }
  g_pWindowAnalysisDlg->SetDlgItemText(CWindowAnalysisDlg::IDC_CONTROL_MINUTES, " +4.8e2 ");
  EXPECT_EQ(rows, GridRows());
}

TEST_F(WindowAnalysisTest, CentreRuleInContinuousMode) {
  WriteRule(1);
  g_pMainDlg->m_nStatMode = 0;
  AddWindowGroup(1, 200, 0, 1, 3.0);
  AddBox(-6, -30, 6, -20, 0, 60);
  Open();
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  EXPECT_EQ(0, g_pWindowAnalysisDlg->m_nCumulative);
  EXPECT_EQ(5, g_pWindowAnalysisDlg->m_grid.GetHeaderCtrl()->GetItemCount());
  CListCtrl& grid = g_pWindowAnalysisDlg->m_grid;
  EXPECT_EQ(150, grid.GetColumnWidth(0));
  g_pWindowAnalysisDlg->Analyse();
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ((Row{"  C1-1", "3", "0.9", "1.5", "8:00(08:00 - 16:00)"}), rows[1]);
  // Resizing takes the two-end widths whatever the rule.
  g_pWindowAnalysisDlg->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(900, 300));
  EXPECT_EQ(100, grid.GetColumnWidth(0));
  EXPECT_EQ(2 * grid.GetColumnWidth(1), grid.GetColumnWidth(4));
}

// A second run on a minimised window restores it and replaces its windows.
TEST_F(WindowAnalysisTest, RunRestoresAndRefillsAMinimisedWindow) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AddWindowGroup(1, 0, 0, 1, 3.0);
  Open();
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  CWindowAnalysisDlg* dlg = g_pWindowAnalysisDlg;
  dlg->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(dlg->IsIconic());
  AcDbObjectId second = AddWindowGroup(5, 50, 0, 1, 3.0);
  Run({"KDWINANA", "ALL", "", "50,0", ""});
  ASSERT_EQ(dlg, g_pWindowAnalysisDlg);
  EXPECT_FALSE(dlg->IsIconic());
  EXPECT_TRUE(dlg->IsWindowVisible());
  ASSERT_EQ(1, dlg->m_windowIds.length());
  EXPECT_EQ(second, dlg->m_windowIds[0]);
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("C5", rows[0][0]);
}

TEST_F(WindowAnalysisTest, RunWithoutObstructionsOrWindows) {
  // No obstruction: the message, the panel back, no window.
  std::string out = Run({"KDWINANA", ""});
  EXPECT_TRUE(Has(out, u8"没有选择遮挡建筑物!")) << out;
  EXPECT_EQ(nullptr, g_pWindowAnalysisDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  // Enter at the window prompt: the window opens with obstructions, no windows.
  AddBox(-6, -30, 6, -20, 0, 60);
  AddWindowGroup(1, 0, 0, 1, 3.0);
  Run({"KDWINANA", "ALL", "", ""});
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  EXPECT_EQ(1, g_pWindowAnalysisDlg->m_buildings.GetSize());
  EXPECT_EQ(0, g_pWindowAnalysisDlg->m_windows.GetSize());
  EXPECT_TRUE(GridRows().empty());
}

TEST_F(WindowAnalysisTest, MillimetreAnswerScalesTheWindowOnly) {
  AddBox(0, -30000, 12000, -20000, 0, 60000);
  AddWindowGroup(1, 6000, 0, 1, 3.0);
  Run({"KDWINANA", "ALL", "", "ALL", "@answer No", ""});
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  EXPECT_EQ(1000, g_pWindowAnalysisDlg->m_params.m_dUnitScale);
  EXPECT_EQ(1, GetUnitScale());
  // A window that already analyses in millimetres asks no more.
  std::string out = Run({"KDWINANA", "ALL", "", "ALL", ""});
  EXPECT_FALSE(Has(out, u8"毫米")) << out;
  // Cancel (on a fresh window) closes it again.
  CloseWindowAnalysisDlg();
  Run({"@answer Cancel", "KDWINANA", "ALL", "", "ALL", ""});
  EXPECT_EQ(nullptr, g_pWindowAnalysisDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// A block without a group, or with a group record the reader refuses (named
// by it), is no window of the list.
TEST_F(WindowAnalysisTest, UnreadableBlocksListNoRow) {
  AddBox(-6, -30, 6, -20, 0, 60);
  Open();
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  AcDbObjectIdArray blocks;
  blocks.append(AddEntity(new AcDbBlockReference(AcGePoint3d(0, 0, 0), AcDbObjectId()), "0"));
  blocks.append(AddWindowGroup(4, 0, 0, 1, 3.0));
  const AcDbObjectId damaged = AddWindowGroup(5, 5, 0, 1, 3.0);
  SetXdata(damaged, "KD_TAMBERWIN", 10000, 1000, "5|1|nan|0.3|0.9|1.5|-1.5707963|1.5|8.0");
  blocks.append(damaged);
  headless::BeginCapture();
  g_pWindowAnalysisDlg->LoadWindows(blocks);
  const std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, u8"的窗户组数据有误，已跳过！")) << out;
  ASSERT_EQ(1, g_pWindowAnalysisDlg->m_windows.GetSize());
  EXPECT_EQ(4, g_pWindowAnalysisDlg->m_windows[0].m_nNumber);
  std::vector<Row> rows = GridRows();
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("  C4-1", rows[1][0]);
}

// A run whose points pass the cap is refused before anything is laid: the
// message printed and in a box, the grid as it was, nothing logged.
TEST_F(WindowAnalysisTest, RunBeyondThePointCapIsRefused) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AddWindowGroup(1, 0, 0, 1, 3.0);
  Open();
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  CWindowAnalysisDlg* dlg = g_pWindowAnalysisDlg;
  const std::vector<Row> before = GridRows();
  CWindowGroup g = dlg->m_windows[0];
  g.m_nFloorCount = kMaxWindowFloors;
  dlg->m_windows.RemoveAll();
  for (int i = 0; i < 501; ++i) dlg->m_windows.Add(g);  // two ends: 1,002,000 points
  headless::BeginCapture();
  dlg->Analyse();
  std::string out = headless::EndCapture();
  out += Run({""});
  EXPECT_TRUE(Has(out, u8"计算点过多：点数×楼层数多于100万个，请减少窗户数!")) << out;
  EXPECT_FALSE(Has(out, "SAVEWINDOWASSAYLOG")) << out;
  EXPECT_EQ(before, GridRows());
  EXPECT_TRUE(dlg->IsWindowVisible());
}

// A row click zooms on the timer only with check 639 on; typed once per click
// as long as the zoom command clears the flag.
TEST_F(WindowAnalysisTest, RowClickZoomsOnTheTimerWithSwitchView) {
  ASSERT_EQ(1, OpenWindowAnalysisDlg());
  CWindowAnalysisDlg* dlg = g_pWindowAnalysisDlg;
  dlg->m_grid.m_bClicked = 1;
  dlg->SendMessage(WM_TIMER, CWindowAnalysisDlg::kTimerZoom);
  EXPECT_FALSE(Has(Run({""}), "TamberWinZoom"));
  dlg->m_btnSwitchView.SetCheck(BST_CHECKED);
  dlg->SendMessage(WM_TIMER, CWindowAnalysisDlg::kTimerZoom);
  EXPECT_TRUE(Has(Run({""}), "TamberWinZoom"));
}

TEST_F(WindowAnalysisTest, CreationFailureLeavesNoWindow) {
  headless::BeginCapture();
  EXPECT_EQ(0, OpenWindowAnalysisDlg(9999));  // no such template
  std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, "Unable to create the dialog.")) << out;
  EXPECT_EQ(nullptr, g_pWindowAnalysisDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pWindowAnalysisDlg));
}

TEST_F(WindowAnalysisTest, DocumentMessagesAndClosing) {
  ASSERT_EQ(1, OpenWindowAnalysisDlg());
  CWindowAnalysisDlg* dlg = g_pWindowAnalysisDlg;
  ASSERT_EQ(1, acDocManager->documentCount());
  EXPECT_EQ(1, dlg->SendMessage(WM_DOC_TO_BE_DESTROYED));
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(1, dlg->SendMessage(WM_DOC_CREATED));
  EXPECT_TRUE(dlg->IsWindowVisible());
  // Enter does nothing; Esc closes and brings the panel back.
  Run({"@dlg CWindowAnalysisDlg key enter"});
  EXPECT_EQ(dlg, g_pWindowAnalysisDlg);
  Run({"@dlg CWindowAnalysisDlg key escape"});
  EXPECT_EQ(nullptr, g_pWindowAnalysisDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pWindowAnalysisDlg));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  // The unload destroys an open window, and the main panel with it.
  ASSERT_EQ(1, OpenWindowAnalysisDlg());
  EXPECT_EQ(2, DestroyModelessWindows());
  EXPECT_EQ(nullptr, g_pWindowAnalysisDlg);
}

}  // namespace

namespace {

// A window past the plan limit is named by its number and its storeys get no
// hours; the others are analysed as before.
TEST_F(WindowAnalysisTest, AWindowPastThePlanLimitIsNamedAndGetsNoHours) {
  AddBox(-6, -30, 6, -20, 0, 60);
  AddWindowGroup(1, 200, 0, 1, 3.0);
  AddWindowGroup(2, kMaxPlanCoordinate * 1.0000001, 0, 1, 3.0);
  Open();
  ASSERT_NE(nullptr, g_pWindowAnalysisDlg);
  const std::string out = Run({"@dlg CWindowAnalysisDlg click 4"});
  EXPECT_TRUE(Has(out, u8"计算点<2>超出可计算的范围，已跳过！")) << out;
  EXPECT_FALSE(Has(out, u8"计算点<1>")) << out;
  const std::vector<Row> rows = GridRows();
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ("  C1-1", rows[1][0]);
  EXPECT_EQ("8:00(08:00 - 16:00)", rows[1][6]);
  EXPECT_EQ("  C2-1", rows[3][0]);
  for (int c = 4; c <= 6; ++c) EXPECT_EQ("", rows[3][c]) << c;
}

}  // namespace
