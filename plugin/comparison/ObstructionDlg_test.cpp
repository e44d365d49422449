// The obstruction window in-process: opening once, picks with their heights
// and Esc, the naming prompt, the height edits, the highlighting view, the
// table and the export, and a failed creation.
#include "ObstructionDlg.h"

#include <gtest/gtest.h>

#include <atomic>

#include <fstream>
#include <sstream>

#include "BuildingNames.h"
#include "ComparisonEntries.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "accmd.h"
#include "dbents.h"
#include "acedhost.h"
#include "razod60.h"

using namespace engine_test;

namespace {

int g_lastResult = 0;
void ZdfxCmd() { g_lastResult = c_Zdfx(); }
void SelCmd() { g_lastResult = c_ZdfxSelBldg(); }
void ViewCmd() { g_lastResult = c_ZdfxDynamicAnaSel(); }
void TableCmd() { g_lastResult = c_ZdfxDrawtable(); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Cell(int row, int column) {
  return headless::GbkToUtf8((const char*)g_pObstructionDlg->m_list.GetItemText(row, column));
}

CString NameOf(AcDbObjectId id) {
  CString name;
  ReadBuildingName(id, name);
  return name;
}

// South block S (18 m) with the block N north of it (18 m) and a low shed E
// far east (3 m): in winter S shades N.
class ObstructionDlgTest : public PanelHostTest {
 protected:
  ObstructionDlgTest() : PanelHostTest("zdfx") {}
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 1);
    g_pMainDlg->m_date = COleDateTime(2026, 12, 22, 0, 0, 0);
    g_pMainDlg->UpdateData(FALSE);
    ASSERT_EQ(RTNORM, CheckPanelQuietly());
    acedRegCmds->addCommand("KD_ZD_TEST", "ZDFX", "ZDFX", ACRX_CMD_MODAL, ZdfxCmd);
    acedRegCmds->addCommand("KD_ZD_TEST", "ZDFXSELBLDG", "ZDFXSELBLDG", ACRX_CMD_MODAL, SelCmd);
    acedRegCmds->addCommand("KD_ZD_TEST", "ZDFXDYNAMICANASEL", "ZDFXDYNAMICANASEL", ACRX_CMD_MODAL, ViewCmd);
    acedRegCmds->addCommand("KD_ZD_TEST", "ZDFXDRAWTABLE", "ZDFXDRAWTABLE", ACRX_CMD_MODAL, TableCmd);
    s = AddBox(0, 0, 20, 10, 0, 18);
    n = AddBox(0, 30, 20, 40, 0, 18);
    e = AddBox(200, 0, 205, 5, 0, 3);
  }
  void TearDown() override {
    CloseObstructionDlg();
    acedRegCmds->removeGroup("KD_ZD_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // Opens the window and picks N as obstructed at the default height,
  // naming the related buildings.
  std::string PickNorthBlock() {
    return Run({"ZDFX", "@dlg CZdfxDlg click 627", "10,40", "", "", "", "@dlg CZdfxTipDlg click 630"});
  }
  AcDbObjectId s, n, e;
};

}  // namespace

TEST_F(ObstructionDlgTest, OpensOncePicksAndNamesTheRelatedBuildings) {
  std::string out = Run({"ZDFX"});
  ASSERT_NE(nullptr, g_pObstructionDlg) << out;
  CZdfxDlg* dlg = g_pObstructionDlg;
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pObstructionDlg));
  Run({"ZDFX"});
  EXPECT_EQ(dlg, g_pObstructionDlg);
  EXPECT_EQ(RTNORM, g_lastResult);

  // Two selections with their own heights; the naming prompt names the
  // chosen and related buildings from the top down.
  out = Run({"@dlg CZdfxDlg click 627", "10,40", "", "", "10,10", "", "2.5", "", "@dlg CZdfxTipDlg dump",
             "@dlg CZdfxTipDlg click 630"});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择被遮挡建筑物:")) << out;
  EXPECT_TRUE(Has(out, u8"请输入受影面高度(米)<1.35>:")) << out;
  EXPECT_TRUE(Has(out, u8"[window] CZdfxTipDlg \"Keldar提示\"")) << out;
  EXPECT_TRUE(Has(out, "633 Edit \"A\"")) << out;
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ("A-1", NameOf(n));
  EXPECT_EQ("A-2", NameOf(s));
  EXPECT_EQ("", NameOf(e));
  ASSERT_EQ(2, dlg->m_list.GetItemCount());
  EXPECT_EQ("A-1", Cell(0, 0));
  EXPECT_EQ("1.35", Cell(0, 1));
  EXPECT_EQ("A-2", Cell(0, 2));
  EXPECT_EQ("A-2", Cell(1, 0));
  EXPECT_EQ("2.5", Cell(1, 1));
  EXPECT_EQ(u8"没有遮挡建筑物", Cell(1, 2));

  // One Esc ends the pick, at the buildings prompt as at a height prompt:
  // the rows stay and the window is back, its buttons working.
  for (const char* esc : {"^C", "10,10\n\n^C", "10,10\n\n3\n10,40\n\n^C"}) {
    std::vector<std::string> lines = {"@dlg CZdfxDlg click 625"};
    std::string rest = esc;
    for (size_t at; (at = rest.find('\n')) != std::string::npos; rest = rest.substr(at + 1))
      lines.push_back(rest.substr(0, at));
    lines.push_back(rest);
    out = Run(lines);
    SCOPED_TRACE(esc);
    EXPECT_EQ(RTERROR, g_lastResult);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(0, dlg->m_pickedIds.length());
    EXPECT_EQ(2, dlg->m_list.GetItemCount());
    EXPECT_EQ("A-1", Cell(0, 0));
  }
  out = Run({"@dlg CZdfxDlg click 627", ""});
  EXPECT_FALSE(Has(out, "@dlg")) << out;
  EXPECT_EQ(RTNORM, g_lastResult);
  // A height above every building is asked again.
  out = Run({"@dlg CZdfxDlg click 627", "10,40", "", "1001", "^C"});
  EXPECT_TRUE(Has(out, u8"受影面高度应在0到1000米之间,请重新输入!")) << out;
  EXPECT_EQ(2, Count(out, u8"请输入受影面高度(米)<1.35>:")) << out;
  // Enter at once: no analysis.
  Run({"@dlg CZdfxDlg click 625", ""});
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_EQ("A-1", Cell(0, 0));
  EXPECT_TRUE(dlg->IsWindowVisible());

  // Obstructing: S shades N; the columns follow the mode.
  Run({"@dlg CZdfxDlg click 625", "10,10", "", "", ""});
  ASSERT_EQ(1, dlg->m_list.GetItemCount());
  EXPECT_EQ("A-2", Cell(0, 0));
  EXPECT_EQ("A-1", Cell(0, 2));
  CObstructionTable table = dlg->ListTable();
  EXPECT_EQ("遮挡建筑物", table.m_titles[0]);
  EXPECT_EQ("被遮挡建筑物", table.m_titles[2]);

  Run({"@dlg CZdfxDlg click 1"});
  EXPECT_EQ(nullptr, g_pObstructionDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pObstructionDlg));
}

TEST_F(ObstructionDlgTest, CancelledNamingKeepsTheRows) {
  WriteBuildingName(n, "N");
  std::string out = Run({"ZDFX", "@dlg CZdfxDlg click 627", "10,40", "", "", "", "@dlg CZdfxTipDlg click 2"});
  ASSERT_NE(nullptr, g_pObstructionDlg) << out;
  EXPECT_EQ(0, g_pObstructionDlg->m_list.GetItemCount());
  EXPECT_EQ("", NameOf(s));
  // All named: no prompt.
  WriteBuildingName(s, "S");
  out = Run({"@dlg CZdfxDlg click 627", "10,40", "", "", ""});
  EXPECT_FALSE(Has(out, "CZdfxTipDlg")) << out;
  ASSERT_EQ(1, g_pObstructionDlg->m_list.GetItemCount());
  EXPECT_EQ("S", Cell(0, 2));
}

TEST_F(ObstructionDlgTest, BuildingPickedTwiceGivesTwoRowsAndOneName) {
  std::string out = Run({"ZDFX", "@dlg CZdfxDlg click 627", "10,40", "", "", "10,40", "", "3", "",
                         "@dlg CZdfxTipDlg click 630"});
  ASSERT_NE(nullptr, g_pObstructionDlg) << out;
  ASSERT_EQ(2, g_pObstructionDlg->m_list.GetItemCount());
  EXPECT_EQ("A-1", Cell(0, 0));
  EXPECT_EQ("A-1", Cell(1, 0));
  EXPECT_EQ("3", Cell(1, 1));
  EXPECT_EQ("A-2", NameOf(s));
  AcDbObjectIdArray labels;
  EXPECT_EQ(2, GetObjIdArrOnLayer("KD_RZ_JZBG", labels, "TEXT"));
}

TEST_F(ObstructionDlgTest, HeightEditsRecomputeTheRow) {
  PickNorthBlock();
  ASSERT_NE(nullptr, g_pObstructionDlg);
  CZdfxDlg* dlg = g_pObstructionDlg;
  ASSERT_EQ("A-2", Cell(0, 2));
  // The cell shows millimetres: a height is kept as the cell shows it, so a
  // change below half a millimetre recomputes nothing and shows the height
  // kept, not the typed text.
  for (const char* typed : {"1.350001", "1.3504", "1.35"}) {
    Run({std::string("@dlg CZdfxDlg edit 624 0 ") + typed});
    EXPECT_EQ("1.35", Cell(0, 1)) << typed;
    EXPECT_EQ(1.35, dlg->m_rows[0].m_dHeight) << typed;
  }
  Run({"@dlg CZdfxDlg edit 624 0 1.3505"});
  EXPECT_EQ("1.351", Cell(0, 1));
  EXPECT_EQ(1.351, dlg->m_rows[0].m_dHeight);
  // Above every top: no obstruction; the bar is hidden again.
  Run({"@dlg CZdfxDlg edit 624 0 20"});
  EXPECT_EQ("20", Cell(0, 1));
  EXPECT_EQ(u8"没有遮挡建筑物", Cell(0, 2));
  EXPECT_FALSE(dlg->m_progress.IsWindowVisible());
  EXPECT_TRUE(dlg->GetDlgItem(567)->IsWindowVisible());
  Run({"@dlg CZdfxDlg edit 624 0 2.000"});
  EXPECT_EQ("2", Cell(0, 1));
  EXPECT_EQ("A-2", Cell(0, 2));
  // Not a height: the box names it, the cell shows the row's height again
  // and nothing is recomputed.
  for (const char* typed : {"-10", "abc", "\"\"", "2x", "1001", "nan"}) {
    SCOPED_TRACE(typed);
    std::string shown = Run({std::string("@dlg CZdfxDlg edit 624 0 ") + typed});
    EXPECT_TRUE(Has(shown, u8"受影面高度应在0到1000米之间,请重新输入!")) << shown;
    EXPECT_EQ("2", Cell(0, 1));
    EXPECT_DOUBLE_EQ(2, dlg->m_rows[0].m_dHeight);
    EXPECT_EQ("A-2", Cell(0, 2));
  }
  // Esc in the cell editor leaves the row; clicks outside column 1 edit nothing.
  Run({"@dlg CZdfxDlg click 624 0 1", "@dlg CZdfxDlg type 1001 7", "@dlg CZdfxDlg key escape 1001"});
  EXPECT_EQ("2", Cell(0, 1));
  EXPECT_DOUBLE_EQ(2, dlg->m_rows[0].m_dHeight);
  std::string out = Run({"@dlg CZdfxDlg click 624 0 0", "@dlg CZdfxDlg type 1001 7"});
  EXPECT_TRUE(Has(out, "1001")) << out;  // no editor to type into
}

TEST_F(ObstructionDlgTest, HighlightingViewFindsTheShadingBuildings) {
  Run({"ZDFX"});
  ASSERT_NE(nullptr, g_pObstructionDlg);
  CZdfxDlg* dlg = g_pObstructionDlg;
  dlg->m_nMode = 2;
  dlg->m_viewIds.append(n);
  dlg->m_viewHeights.Add(1.35);
  ASSERT_TRUE(dlg->ShowRelated());
  ASSERT_EQ(1, dlg->m_highlighted.length());
  EXPECT_EQ(s, dlg->m_highlighted[0]);
  // The height given with the pick: at 30 m, above the south block, nothing
  // shades the north one.
  dlg->m_viewHeights[0] = 30;
  dlg->ShowRelated();
  EXPECT_EQ(0, dlg->m_highlighted.length());
  dlg->m_viewHeights[0] = 1.35;
  dlg->m_nMode = 3;
  dlg->m_viewIds.removeAll();
  dlg->m_viewIds.append(s);
  ASSERT_TRUE(dlg->ShowRelated());
  ASSERT_EQ(1, dlg->m_highlighted.length());
  EXPECT_EQ(n, dlg->m_highlighted[0]);

  // The command: keyword, selection, height, Enter; the list is untouched.
  std::string out = Run({"@dlg CZdfxDlg click 628", "P", "10,10", "", "", ""});
  EXPECT_TRUE(Has(out, u8"遮挡建筑物及屋顶(P) / 被遮挡建筑物(B):<B>")) << out;
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择遮挡建筑物及屋顶:")) << out;
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_EQ(3, dlg->m_nMode);
  EXPECT_EQ(0, dlg->m_highlighted.length());
  EXPECT_EQ(0, dlg->m_list.GetItemCount());
  EXPECT_TRUE(dlg->IsWindowVisible());

  // One Esc at the height prompt ends the view: highlights gone, the window
  // back and its buttons working.
  out = Run({"@dlg CZdfxDlg click 628", "", "10,40", "", "", "10,40", "", "^C"});
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_EQ(0, dlg->m_highlighted.length());
  EXPECT_TRUE(dlg->IsWindowVisible()) << out;
  out = Run({"@dlg CZdfxDlg click 628", "^C"});
  EXPECT_FALSE(Has(out, "@dlg")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());
}

TEST_F(ObstructionDlgTest, TableAndExport) {
  // Nothing to draw or export yet: the buttons say so, the window stays up.
  std::string empty = Run({"ZDFX", "@dlg CZdfxDlg click 626"});
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_TRUE(Has(empty, u8"没有可绘制的分析结果！")) << empty;
  EXPECT_FALSE(Has(empty, u8"指定表格左上角位置")) << empty;
  empty = Run({"@dlg CZdfxDlg click 567"});
  EXPECT_TRUE(Has(empty, u8"没有可导出的分析结果！")) << empty;
  EXPECT_TRUE(g_pObstructionDlg->IsWindowVisible());
  PickNorthBlock();
  ASSERT_NE(nullptr, g_pObstructionDlg);
  // No point: nothing drawn, the window back.
  Run({"@dlg CZdfxDlg click 626", "^C"});
  EXPECT_EQ(RTERROR, g_lastResult);
  EXPECT_TRUE(g_pObstructionDlg->IsWindowVisible());
  AcDbObjectIdArray ids;
  EXPECT_EQ(0, GetObjIdArrOnLayer("KD_RZ_ZDFX", ids));
  Run({"@dlg CZdfxDlg click 626", "100,100"});
  EXPECT_EQ(RTNORM, g_lastResult);
  EXPECT_EQ(1 + 3 + 3 + 1 + 1 + 1 + 4, GetObjIdArrOnLayer("KD_RZ_ZDFX", ids));
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_NE("KD_RZ_ZDFX", layer);

  const std::string bad = ::testing::TempDir() + "no/such/folder/zdfx.txt";
  std::string out = Run({"@file " + bad, "@dlg CZdfxDlg click 567"});
  EXPECT_TRUE(Has(out, u8"不能创建文件！\n" + bad)) << out;
  const std::string good = ::testing::TempDir() + "kd_zdfx_dlg.txt";
  std::remove(good.c_str());
  Run({"@file " + good, "@dlg CZdfxDlg click 567"});
  std::ifstream in(good, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(headless::Utf8ToGbk(std::string(16, ' ') + u8"遮挡分析表\r\n" + u8"被遮挡建筑物     受影面高度(米)     遮挡建筑物     \r\n" +
                                u8"A-1" + std::string(14, ' ') + "1.35" + std::string(15, ' ') + "A-2     \r\n"),
            bytes.str());

  CloseObstructionDlg();
  EXPECT_EQ(RTERROR, c_ZdfxDrawtable());
  EXPECT_EQ(RTERROR, c_ZdfxSelBldg());
  EXPECT_EQ(RTERROR, c_ZdfxDynamicAnaSel());
}

TEST_F(ObstructionDlgTest, UnreadableOutlinesAndTheUnitQuestion) {
  // A 3D polyline on the outline layer is picked but dropped with its height.
  AcGePoint3dArray vertices;
  vertices.append(AcGePoint3d(300, 300, 0));
  vertices.append(AcGePoint3d(310, 300, 5));
  AddEntity(new AcDb3dPolyline(AcDb::k3dSimplePoly, vertices), "KD_RZ_LK");
  WriteBuildingName(n, "N");
  WriteBuildingName(s, "S");
  WriteBuildingName(e, "E");
  std::string out = Run({"ZDFX", "@dlg CZdfxDlg click 627", "305,300", "", "4", "10,40", "", "", ""});
  ASSERT_NE(nullptr, g_pObstructionDlg) << out;
  CZdfxDlg* dlg = g_pObstructionDlg;
  ASSERT_EQ(1, dlg->m_list.GetItemCount()) << out;
  EXPECT_EQ("N", Cell(0, 0));
  EXPECT_EQ("1.35", Cell(0, 1));

  // A building 20 km away: the drawing looks like millimetres. Cancel stops
  // the run; No runs it at a scale of 1000 for this window only.
  AcDbObjectId far = AddBox(20000, 0, 20010, 10, 0, 3);
  WriteBuildingName(far, "F");
  out = Run({"@dlg CZdfxDlg click 627", "20005,10", "10,40", "", "", "@answer cancel", ""});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_EQ(1, dlg->m_list.GetItemCount());
  EXPECT_EQ("N", Cell(0, 0));
  out = Run({"@dlg CZdfxDlg click 627", "20005,10", "10,40", "", "", "@answer no", ""});
  EXPECT_DOUBLE_EQ(1000.0, dlg->m_params.m_dUnitScale);
  EXPECT_EQ(1.0, GetUnitScale());
  ASSERT_EQ(2, dlg->m_list.GetItemCount());
  EXPECT_EQ("F", Cell(0, 0));
  // The plane is 1350 drawing units up: above every top of this drawing.
  EXPECT_EQ(u8"没有遮挡建筑物", Cell(1, 2));
}

TEST_F(ObstructionDlgTest, FailedCreationShowsItsTexts) {
  headless::BeginCapture();
  EXPECT_EQ(0, OpenObstructionDlg(9999));
  std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, "Unable to create dialog!")) << out;
  EXPECT_TRUE(Has(out, u8"启动对话框失败!")) << out;
  EXPECT_EQ(nullptr, g_pObstructionDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pObstructionDlg));
}

TEST_F(ObstructionDlgTest, TheWindowClosesWithItsDrawing) {
  // Picked and named in the first drawing; a second drawing opened and the
  // first closed: the window and its rows go with the first drawing, and
  // nothing of them can be drawn into the second.
  PickNorthBlock();
  ASSERT_NE(nullptr, g_pObstructionDlg);
  ASSERT_EQ(1, g_pObstructionDlg->m_list.GetItemCount());
  std::string out = Run({"@new", "@doc 1", "@close"});
  EXPECT_EQ(nullptr, g_pObstructionDlg) << out;
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pObstructionDlg));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  out = Run({"ZDFXDRAWTABLE", "100,100"});
  EXPECT_EQ(RTERROR, g_lastResult);
  AcDbObjectIdArray ids;
  EXPECT_EQ(0, GetObjIdArrOnLayer("KD_RZ_ZDFX", ids));
  // Another drawing closing leaves an open window alone.
  Run({"ZDFX", "@new", "@doc 1"});
  ASSERT_NE(nullptr, g_pObstructionDlg);
  Run({"@doc 2", "@close"});
  EXPECT_NE(nullptr, g_pObstructionDlg);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_zdFailAt = 0;
int (*g_zdFailing)() = nullptr;
void FailingZdCommand() {
  g_failIn = g_zdFailAt;
  g_zdFailing();
  g_failIn = 0;
}

// Whichever allocation of a command the window hides itself for fails (the
// picks, the table), the window is shown again.
TEST_F(ObstructionDlgTest, AFailedAllocationInAPickOrTheTableShowsTheWindowAgain) {
  PickNorthBlock();
  CZdfxDlg* dlg = g_pObstructionDlg;
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_ZD_TEST", "KDZDFAIL", "KDZDFAIL", ACRX_CMD_MODAL, FailingZdCommand);
  struct Case {
    const char* name;
    int (*command)();
    std::vector<std::string> answers;
  };
  const Case cases[] = {{"view", c_ZdfxDynamicAnaSel, {"B", "10,40", ""}}, {"table", c_ZdfxDrawtable, {"0,0"}}};
  for (const Case& c : cases) {
    g_zdFailing = c.command;
    int guarded = 0;
    for (g_zdFailAt = 1; g_zdFailAt < 1000000; g_zdFailAt = g_zdFailAt * 3 / 2 + 1) {
      std::vector<std::string> lines{"KDZDFAIL"};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      g_failIn = 0;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.name << " " << g_zdFailAt << "\n" << out;
      if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
    }
    EXPECT_GE(guarded, 2) << c.name;
  }
}

}  // namespace
#endif
