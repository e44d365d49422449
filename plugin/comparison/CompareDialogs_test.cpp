// The two multi-floor comparison windows in-process: opening and captions,
// the display filter, the storey edits, the selection call-backs, the point
// list and its single-scheme grid.
#include "CompareDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <tuple>

#include "CompareSelection.h"
#include "CompareTestSupport.h"
#include "ModelessRegistry.h"
#include "dbents.h"

using namespace compare_test;
using namespace engine_test;

namespace {

class CompareDialogsTest : public CompareHostTest {
 protected:
  CompareDialogsTest() : CompareHostTest("mlcmpdlg") {}
};

// A point's result of one storey, without interval texts.
CCompareRecord OneStorey(int number, int before, int after) {
  CCompareRecord r;
  r.number = number;
  r.beforeValues.Add(before);
  r.afterValues.Add(after);
  r.beforeTexts.Add("");
  r.afterTexts.Add("");
  return r;
}

TEST_F(CompareDialogsTest, CaptionsByTimeBasisAndStatisticsMode) {
  struct Case {
    bool beijing;
    int stat;
    const char* line;
    const char* point;
  } cases[] = {
      {true, 0, u8"多层沿线比较分析(北京时,连续)", u8"多层单点比较分析(北京时,连续)"},
      {true, 1, u8"多层沿线比较分析(北京时,累计)", u8"多层单点比较分析(北京时,累计)"},
      {false, 0, u8"多层沿线比较分析(太阳时,连续)", u8"多层单点比较分析(太阳时,连续)"},
      {false, 1, u8"多层沿线比较分析(太阳时,累计)", u8"多层单点比较分析(太阳时,累计)"},
  };
  for (const Case& c : cases) {
    g_pMainDlg->m_bBeijingTime = c.beijing ? 1 : 0;
    g_pMainDlg->m_nStatMode = c.stat;
    CString caption;
    ASSERT_NE(nullptr, OpenLine());
    g_pLineCompareDlg->GetWindowText(caption);
    EXPECT_EQ(c.line, U(caption));
    EXPECT_EQ(c.stat, g_pLineCompareDlg->m_bCumulative);
    ASSERT_NE(nullptr, OpenPoint());
    g_pPointCompareDlg->GetWindowText(caption);
    EXPECT_EQ(c.point, U(caption));
    EXPECT_TRUE(CloseLineCompareDlg());
    EXPECT_TRUE(ClosePointCompareDlg());
    EXPECT_EQ(nullptr, g_pLineCompareDlg);
    EXPECT_FALSE(IsModelessWindowRegistered(&g_pLineCompareDlg));
  }
}

TEST_F(CompareDialogsTest, OpensOnceHidesThePanelAndStaysOpenOnEnterAndEscape) {
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pLineCompareDlg));
  // Minimised, a second opening restores it instead of making another.
  dlg->ShowWindow(SW_MINIMIZE);
  EXPECT_EQ(1, OpenLineCompareDlg());
  EXPECT_EQ(dlg, g_pLineCompareDlg);
  EXPECT_FALSE(dlg->IsIconic());
  Run({"@dlg CSetMLayParaDlg key enter", "@dlg CSetMLayParaDlg key escape"});
  EXPECT_EQ(dlg, g_pLineCompareDlg);
  // Keep-focus: a mouse move over the window takes it; the query answers the
  // flag as it stood and clears it once the cursor has left.
  Run({"@mouse CSetMLayParaDlg 509"});
  EXPECT_EQ(1, dlg->m_bMouseInside);
  Run({"@mouse 3000,3000"});
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  EXPECT_EQ(0, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  // Grid columns of a fresh window; the unit is the grid's width / 17.
  EXPECT_EQ((std::vector<std::string>{u8"层(绝对高) ● 编号", u8"建设前(小时)", u8"建设后(小时)", u8"差值(小时)"}),
            Headers(dlg->m_grid));
  CRect rect;
  dlg->m_grid.GetWindowRect(&rect);
  EXPECT_EQ(4 * (rect.Width() / 17), dlg->m_grid.GetColumnWidth(0));
  // Closing saves the settings and shows the panel again.
  Run({"@dlg CSetMLayParaDlg set 520 2.5", "@dlg CSetMLayParaDlg click 510"});
  EXPECT_EQ(nullptr, g_pLineCompareDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  CStoreySettings saved;
  EXPECT_EQ(kStoreySettingsRead, LoadStoreySettings(StoreySettingsPath("smlp.dat"), saved));
  EXPECT_EQ(2.5, saved.m_dSpacing);
  ASSERT_NE(nullptr, OpenLine());
  EXPECT_EQ("2.5", Text(g_pLineCompareDlg, 520));
}

TEST_F(CompareDialogsTest, AWindowThatCannotBeCreatedIsFreed) {
  // No template under this id: the object is made, its window is not.
  headless::BeginCapture();
  EXPECT_EQ(0, OpenLineCompareDlg(9999));
  EXPECT_EQ(0, OpenPointCompareDlg(9999));
  const std::string shown = headless::EndCapture();
  EXPECT_TRUE(Has(shown, u8"不能创建对话框.")) << shown;
  EXPECT_EQ(nullptr, g_pLineCompareDlg);
  EXPECT_EQ(nullptr, g_pPointCompareDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pLineCompareDlg));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

TEST_F(CompareDialogsTest, FilterChoicesEnableTheirControls) {
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(dlg->m_comboFilter.IsWindowEnabled());
  ASSERT_EQ(5, dlg->m_comboFilter.GetCount());
  const char* names[] = {u8"全部", u8"建后不满足", u8"建前满足,建后满足", u8"建前满足,建后不满足",
                         u8"建前不满足,建后不满足"};
  dlg->m_comboFilter.EnableWindow(TRUE);
  struct Case {
    int filter;
    bool showSame, controlHours;
  } cases[] = {{0, false, false}, {1, true, true}, {2, true, true}, {3, false, true}, {4, true, true}};
  for (const Case& c : cases) {
    CString text;
    dlg->m_comboFilter.GetLBText(c.filter, text);
    EXPECT_EQ(names[c.filter], U(text));
    Run({"@dlg CSetMLayParaDlg choose 579 #" + std::to_string(c.filter)});
    EXPECT_EQ(c.filter, dlg->m_nFilter);
    EXPECT_EQ(c.showSame, dlg->GetDlgItem(523)->IsWindowEnabled() != FALSE) << c.filter;
    EXPECT_EQ(c.controlHours, dlg->GetDlgItem(521)->IsWindowEnabled() != FALSE) << c.filter;
  }
  // The control hours without results change nothing in the grid.
  Run({"@dlg CSetMLayParaDlg set 521 5"});
  EXPECT_EQ(5, dlg->m_nControlHours);
  EXPECT_EQ(0, dlg->m_grid.GetRootCount());
  dlg->ResetFilter();
  EXPECT_EQ(0, dlg->m_nFilter);
  EXPECT_FALSE(dlg->m_comboFilter.IsWindowEnabled());
}

TEST_F(CompareDialogsTest, StoreyEditsRebuildTheTableWhenTheyLoseTheFocus) {
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  ASSERT_EQ(7, dlg->m_storeyRows.GetSize());
  EXPECT_DOUBLE_EQ(1.35, dlg->m_storeyRows[0].m_dAbsHeight);
  // An analysis line with its own table follows every check of the window.
  CStoreyParaRecord table;
  table.objectId = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 0, "0");
  dlg->m_lineStoreyParas.Add(table);
  Leave(dlg, 494, "10");
  ASSERT_EQ(10, dlg->m_storeyRows.GetSize());
  const double added[] = {22.35, 25.35, 28.35};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(added[i], dlg->m_storeyRows[7 + i].m_dAbsHeight, 1e-9);
  ASSERT_EQ(10, dlg->m_lineStoreyParas[0].heights.GetSize());
  EXPECT_NEAR(28.35, dlg->m_lineStoreyParas[0].heights[9], 1e-9);
  // A per-storey edit survives a count change and unchanged edits...
  dlg->m_storeyRows[1].m_dAbsHeight = 5.0;
  Leave(dlg, 494, "5");
  Leave(dlg, 497, "0.9");
  ASSERT_EQ(5, dlg->m_storeyRows.GetSize());
  EXPECT_DOUBLE_EQ(5.0, dlg->m_storeyRows[1].m_dAbsHeight);
  // ...and a changed sill rebuilds the whole table.
  Leave(dlg, 497, "1.2");
  EXPECT_NEAR(4.65, dlg->m_storeyRows[1].m_dAbsHeight, 1e-9);
  EXPECT_NEAR(1.2, dlg->m_dSillHeight, 1e-12);
  // A text that is not a number, or a value outside its limits: the box
  // names it, the edit shows its field again, nothing else changes.
  const struct {
    int id;
    const char* text;
    const char* box;
    const char* shown;
  } refused[] = {
      {495, "abc", u8"参数无效,请重新输入", "3"},
      {495, "0", u8"层高应在0.001到10000之间,请重新输入", "3"},
      {494, "10000", u8"层数应在0到200之间,请重新输入", "5"},
  };
  for (const auto& r : refused) {
    headless::BeginCapture();
    Leave(dlg, r.id, r.text);
    const std::string shown = headless::EndCapture();
    EXPECT_TRUE(Has(shown, r.box)) << shown;
    EXPECT_EQ(r.shown, Text(dlg, r.id));
    EXPECT_DOUBLE_EQ(3.0, dlg->m_dStoreyHeight);
    EXPECT_EQ(5, dlg->m_nStoreyCount);
    ASSERT_EQ(5, dlg->m_storeyRows.GetSize());
    EXPECT_NEAR(4.65, dlg->m_storeyRows[1].m_dAbsHeight, 1e-9);
  }
  // Typed as a person types: the same box, the script line refused.
  const std::string typed = Run({"@dlg CSetMLayParaDlg set 494 10000"});
  EXPECT_TRUE(Has(typed, u8"层数应在0到200之间,请重新输入")) << typed;
  EXPECT_EQ(5, dlg->m_storeyRows.GetSize());
}

TEST_F(CompareDialogsTest, BuildingSelectionsAppendReplaceAndDropRepeats) {
  std::vector<AcDbObjectId> boxes;
  for (int i = 0; i < 6; ++i) boxes.push_back(AddBox(20 * i, 0, 20 * i + 10, 10, 0, 10));
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  // Two of five already held (one existing, one proposed): 3 added.
  dlg->m_existingIds.append(boxes[0]);
  dlg->m_proposedIds.append(boxes[1]);
  dlg->m_nExistingCount = dlg->m_nProposedCount = 1;
  dlg->UpdateData(FALSE);
  std::string out = Select("(SETMLAYPARASEL 1)", "-1,-1", "91,11");
  EXPECT_TRUE(Has(out, u8"选中<5>个，其中<2>个重复!")) << out;
  EXPECT_EQ(4, dlg->m_nExistingCount);
  EXPECT_EQ("4", Text(dlg, 498));
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_TRUE(dlg->m_comboFilter.IsWindowEnabled());
  // Replacing the proposed buildings drops the existing ones picked.
  out = Select("(setmlayparasel 4)", "-1,-1", "111,11");
  EXPECT_EQ(2, dlg->m_nProposedCount);
  EXPECT_TRUE(dlg->m_proposedIds.contains(boxes[1]));
  EXPECT_TRUE(dlg->m_proposedIds.contains(boxes[5]));
  // Replacing with an empty selection empties the list.
  Select("(SETMLAYPARASEL 4)", "");
  EXPECT_EQ(0, dlg->m_nProposedCount);
  EXPECT_FALSE(dlg->m_comboFilter.IsWindowEnabled());
  // Lines: a uniform table per line from the committed storey fields.
  AddLine(AcGePoint3d(0, -5, 0), AcGePoint3d(50, -5, 0), 0, "0");
  Leave(dlg, 494, "3");
  Select("(SETMLAYPARASEL 6)", "1,-4", "2,-6");
  ASSERT_EQ(1, dlg->m_nLineCount);
  ASSERT_EQ(1, dlg->m_lineStoreyParas.GetSize());
  const CArray<double, double>& h = dlg->m_lineStoreyParas[0].heights;
  ASSERT_EQ(3, h.GetSize());
  EXPECT_NEAR(1.35, h[0], 1e-9);
  EXPECT_NEAR(4.35, h[1], 1e-9);
  EXPECT_NEAR(7.35, h[2], 1e-9);
  // A bad argument is reported; the window shows again.
  for (const char* bad : {"(SETMLAYPARASEL 7)", "(SETMLAYPARASEL 0)", "(SETMLAYPARASEL \"a\")", "(SETMLAYPARASEL)"}) {
    dlg->ShowWindow(SW_HIDE);
    out = Run({bad});
    EXPECT_TRUE(Has(out, u8"内部调用错误!")) << bad << out;
    EXPECT_TRUE(dlg->IsWindowVisible()) << bad;
  }
  EXPECT_EQ(4, dlg->m_nExistingCount);
  EXPECT_EQ(0, dlg->m_nProposedCount);
  EXPECT_EQ(1, dlg->m_nLineCount);
  // With the windows closed the call-backs touch nothing.
  CloseLineCompareDlg();
  EXPECT_EQ(RTERROR, SetLineCompareSelection());
  EXPECT_EQ(RTERROR, SetPointCompareSelection());
}

TEST_F(CompareDialogsTest, DefinedLinesStartWithoutHeights) {
  const AcDbObjectId line = AddLine(AcGePoint3d(0, -5, 0), AcGePoint3d(50, -5, 0), 0, "0");
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  Run({"DEFINEMLAYPARABUILD", "C", "1,-4", "2,-6", ""});
  ASSERT_EQ(1, dlg->m_lineStoreyParas.GetSize());
  EXPECT_EQ(line, dlg->m_lineStoreyParas[0].objectId);
  EXPECT_EQ(0, dlg->m_lineStoreyParas[0].heights.GetSize());
  EXPECT_EQ(0, dlg->m_nLineCount);
  EXPECT_TRUE(dlg->IsWindowVisible());
  // 分析 and 关闭 commit the typed fields without a storey check when every
  // storey edit shows its field: the line keeps no heights.
  Run({"@dlg CSetMLayParaDlg click 509"});
  EXPECT_EQ(0, dlg->m_lineStoreyParas[0].heights.GetSize());
}

TEST_F(CompareDialogsTest, PointListKeepsNumberOrderAndDeletes) {
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(dlg->m_listPoints.IsWindowVisible());
  EXPECT_FALSE(dlg->m_grid.IsWindowVisible());
  AcDbObjectId a = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, "0");
  AcDbObjectId b = AddLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), 0, "0");
  dlg->SetPoint(2, a, 20.5, 7.25);
  CCmpPtArray added;
  CCmpPt three, one;
  three.number = 3;
  three.insertionPoint = AcGePoint3d(30, 3, 5);
  one.number = 1;
  one.entityId = b;
  one.insertionPoint = AcGePoint3d(10, 1, 0);
  added.Add(three);
  added.Add(one);
  dlg->AddComparisonPoints(added);
  ASSERT_EQ(3, added.GetSize());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(i + 1, added[i].number);
    EXPECT_EQ(i + 1, dlg->m_points[i].m_nIndex);
  }
  EXPECT_EQ(a, dlg->m_points[1].m_idSource);
  EXPECT_EQ(0.0, dlg->m_points[2].m_pt.z);
  const char* rows[][2] = {{"3", "(30.000, 3.000)"}, {"2", "(20.500, 7.250)"}, {"1", "(10.000, 1.000)"}};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(rows[r][0], U(dlg->m_listPoints.GetItemText(r, 0)));
    EXPECT_EQ(rows[r][1], U(dlg->m_listPoints.GetItemText(r, 1)));
  }
  EXPECT_EQ(2, dlg->FindPointRow(1));
  EXPECT_EQ(-1, dlg->FindPointRow(4));
  // The same number again moves the point and takes the new block.
  CCmpPtArray again;
  CCmpPt moved;
  moved.number = 2;
  moved.entityId = b;
  moved.insertionPoint = AcGePoint3d(1, 2, 0);
  again.Add(moved);
  dlg->AddComparisonPoints(again);
  ASSERT_EQ(3, dlg->m_points.GetSize());
  EXPECT_EQ(b, dlg->m_points[1].m_idSource);
  EXPECT_EQ("( 1.000, 2.000)", U(dlg->m_listPoints.GetItemText(1, 1)));
  // Nothing selected: the delete changes nothing.
  dlg->OnDeletePoints();
  EXPECT_EQ(3, dlg->m_points.GetSize());
  // Point 3 deleted through the list's pop-up menu...
  const std::string out = Run({"@popup 32900", "@dlg CSetMLayParaPTDlg rclick 507 0"});
  EXPECT_TRUE(Has(out, u8"删除")) << out;
  ASSERT_EQ(2, dlg->m_points.GetSize());
  EXPECT_EQ("( 1.000, 2.000, 0.000)", U(dlg->m_listPoints.GetItemText(0, 1)));
  // ...then two rows selected and deleted (the menu's command).
  dlg->m_listPoints.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  dlg->m_listPoints.SetItemState(1, LVIS_SELECTED, 0);
  dlg->SendMessage(WM_COMMAND, CSetMLayParaPTDlg::ID_DELETE_POINTS, 0);
  ASSERT_EQ(1, dlg->m_points.GetSize());
  EXPECT_EQ(1, dlg->m_points[0].m_nIndex);
  ASSERT_EQ(1, dlg->m_listPoints.GetItemCount());
  EXPECT_EQ("(10.000, 1.000, 0.000)", U(dlg->m_listPoints.GetItemText(0, 1)));
}

TEST_F(CompareDialogsTest, SingleSchemeGridLeavesMissingValuesEmpty) {
  CSetMLayParaPTDlg* dlg = OpenPoint();
  ASSERT_NE(nullptr, dlg);
  CCompareRecordArray records;
  CCompareRecord r1, r2;
  r1.number = 4;
  r2.number = 9;
  for (int v : {90, 100, 110}) {
    r1.beforeValues.Add(v);
    r1.beforeTexts.Add("(08:00  - 09:30)");
  }
  r1.afterValues.Add(30);
  r1.afterTexts.Add("(08:00 - 08:30)");
  r2.beforeValues.Add(480);
  r2.beforeTexts.Add("(08:00 - 16:00)");
  records.Add(r1);
  records.Add(r2);
  // Two storeys in the table, three values in a record: no third storey row;
  // the second record has no value for storey 2: an empty cell.
  Leave(dlg, 494, "2");
  dlg->SetSingleSchemeColumns();
  EXPECT_EQ((std::vector<std::string>{u8"层 (绝对高)● 编号", u8"日照"}), Headers(dlg->m_grid));
  dlg->m_bShowPeriods = 1;
  dlg->UpdateData(FALSE);
  dlg->FillSingleSchemeGrid(records, 2);
  EXPECT_EQ(2, dlg->m_nSingleScheme);
  const std::vector<Row> before = {{"F1:(1.35) "}, {"  4", " 1:30(08:00 - 09:30)"}, {"  9", " 8:00(08:00 - 16:00)"},
                                   {"F2:(4.35) "}, {"  4", " 1:40(08:00 - 09:30)"}, {"  9", ""}};
  EXPECT_EQ(before, GridRows(dlg->m_grid));
  dlg->FillSingleSchemeGrid(records, 1);
  const std::vector<Row> after = {{"F1:(1.35) "}, {"  4", " 0:30(08:00 - 08:30)"}, {"  9", ""}};
  EXPECT_EQ(after, GridRows(dlg->m_grid));
  // No values for the scheme at all: the grid stays empty.
  CCompareRecordArray none;
  none.Add(r2);
  dlg->FillSingleSchemeGrid(none, 1);
  EXPECT_EQ(0, dlg->m_grid.GetRootCount());
}

TEST_F(CompareDialogsTest, GridOpensStoreyRowsOnDoubleClickOnly) {
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  CCompareRecord r = OneStorey(1, 200, 100);
  dlg->m_results.Add(r);
  dlg->m_nExistingCount = dlg->m_nProposedCount = 1;
  dlg->RefillGrid(true);
  ASSERT_EQ(1, dlg->m_grid.GetItemCount());
  Run({"@dlg CSetMLayParaDlg dblclick 104 0"});
  ASSERT_EQ(2, dlg->m_grid.GetItemCount());
  Run({"@dlg CSetMLayParaDlg dblclick 104 1"});
  EXPECT_EQ(2, dlg->m_grid.GetItemCount());
  Run({"@dlg CSetMLayParaDlg dblclick 104 0"});
  EXPECT_EQ(1, dlg->m_grid.GetItemCount());
}

}  // namespace

TEST_F(CompareDialogsTest, ExportAndTableOfAnEmptyGridSaySo) {
  CCompareRecord r = OneStorey(1, 600, 330);
  ASSERT_NE(nullptr, OpenLine());
  ASSERT_NE(nullptr, OpenPoint());
  for (CCompareDlgBase* dlg : {(CCompareDlgBase*)g_pLineCompareDlg, (CCompareDlgBase*)g_pPointCompareDlg}) {
    const std::string name = dlg == g_pLineCompareDlg ? "CSetMLayParaDlg" : "CSetMLayParaPTDlg";
    SCOPED_TRACE(name);
    // A fresh window, then results that the filter hides whole (both
    // schemes satisfy one hour).
    for (bool filtered : {false, true}) {
      if (filtered) {
        dlg->m_results.Add(r);
        dlg->m_nFilter = 4;
        dlg->m_nControlHours = 1;
        dlg->RefillGrid(false);
      }
      ASSERT_EQ(0, dlg->m_grid.GetRootCount());
      const std::string out = Run({"@dlg " + name + " click 517", "@dlg " + name + " click 518"});
      EXPECT_TRUE(Has(out, u8"没有可导出的数据!")) << out;
      EXPECT_TRUE(Has(out, u8"没有可绘制的数据!")) << out;
      EXPECT_FALSE(Has(out, u8"点取表格左上角")) << out;
    }
  }
}

TEST_F(CompareDialogsTest, ASettingsFileThatCannotBeWrittenIsReported) {
  // The settings file's place is taken by a folder: nothing can replace it.
  const std::string blocked = install_ + "smlp.dat";
  ASSERT_EQ(0, system(("mkdir -p '" + blocked + "/x'").c_str()));
  ASSERT_NE(nullptr, OpenLine());
  const std::string out = Run({"@dlg CSetMLayParaDlg click 510"});
  EXPECT_TRUE(Has(out, u8"保存失败!")) << out;
  EXPECT_TRUE(Has(out, "smlp.dat")) << out;
  EXPECT_EQ(nullptr, g_pLineCompareDlg);
  ASSERT_EQ(0, system(("rm -rf '" + blocked + "'").c_str()));
}

TEST_F(CompareDialogsTest, WindowsCloseWithTheirDrawing) {
  // Both windows on a second drawing; the first drawing closes: they stay.
  // Their own drawing closes: they close as by their close button (the
  // settings saved), and with the last drawing gone the panel stays hidden.
  Run({"@new"});
  ASSERT_NE(nullptr, OpenLine());
  ASSERT_NE(nullptr, OpenPoint());
  Run({"@dlg CSetMLayParaDlg set 520 2.5"});
  Run({"@doc 1", "@close"});
  EXPECT_NE(nullptr, g_pLineCompareDlg);
  EXPECT_NE(nullptr, g_pPointCompareDlg);
  const std::string out = Run({"@close"});
  EXPECT_EQ(nullptr, g_pLineCompareDlg) << out;
  EXPECT_EQ(nullptr, g_pPointCompareDlg) << out;
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pLineCompareDlg));
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  CStoreySettings saved;
  EXPECT_EQ(kStoreySettingsRead, LoadStoreySettings(StoreySettingsPath("smlp.dat"), saved));
  EXPECT_EQ(2.5, saved.m_dSpacing);
}

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST_F(CompareDialogsTest, ARefusedFieldKeepsTheWindowOpenToldOnceAndWritesNothing) {
  const std::string path = install_ + "smlp.dat";
  // A file saved before: spacing 2.5, 12 storeys.
  ASSERT_NE(nullptr, OpenLine());
  Run({"@dlg CSetMLayParaDlg set 520 2.5", "@dlg CSetMLayParaDlg set 494 12", "@dlg CSetMLayParaDlg click 510"});
  ASSERT_EQ(nullptr, g_pLineCompareDlg);
  const std::string saved = FileBytes(path);
  ASSERT_FALSE(saved.empty());
  CStoreySettings before;
  ASSERT_EQ(kStoreySettingsRead, LoadStoreySettings(path.c_str(), before));
  const auto Fields = [](const CStoreySettings& f) {
    return std::make_tuple(f.m_dSpacing, f.m_nControlHours, f.m_nStoreyCount, f.m_dStoreyHeight,
                           f.m_dIndoorOutdoorDiff, f.m_dSillHeight);
  };
  const struct {
    int id;
    const char* typed;
    const char* box;
  } refused[] = {
      {520, "0.05", u8"采样间距应在0.1到10000之间,请重新输入!"},
      {520, "0.099", u8"采样间距应在0.1到10000之间,请重新输入!"},
      {520, "0", u8"采样间距应在0.1到10000之间,请重新输入!"},
      {520, "", u8"采样间距应在0.1到10000之间,请重新输入!"},
      {520, ".", u8"采样间距应在0.1到10000之间,请重新输入!"},
      {521, "", u8"控制小时数应在0到10之间,请重新输入!"},
      {495, "0", u8"层高应在0.001到10000之间,请重新输入"},
      {494, "201", u8"层数应在0到200之间,请重新输入"},
      {497, "", u8"参数无效,请重新输入"},
  };
  for (const char* route : {"click 510", "close"}) {
    for (const auto& r : refused) {
      SCOPED_TRACE(std::string(route) + " " + std::to_string(r.id) + " \"" + r.typed + "\"");
      CSetMLayParaDlg* dlg = OpenLine();
      ASSERT_NE(nullptr, dlg);
      // A good value typed first, stored as it is taken, then the refused
      // one: that is not written.
      dlg->m_comboFilter.EnableWindow(TRUE);  // the control hours in use
      Run({"@dlg CSetMLayParaDlg choose 579 #1", "@dlg CSetMLayParaDlg set 496 0.6"});
      const std::string id = std::to_string(r.id);
      Run({*r.typed ? "@dlg CSetMLayParaDlg type " + id + " " + r.typed : "@dlg CSetMLayParaDlg key delete " + id});
      const std::string out = Run({"@dlg CSetMLayParaDlg " + std::string(route)});
      EXPECT_EQ(1u, Count(out, r.box)) << out;
      ASSERT_EQ(dlg, g_pLineCompareDlg);  // still open
      CWnd* focus = CWnd::GetFocus();
      EXPECT_TRUE(focus != nullptr && focus->GetDlgCtrlID() == r.id);
      CStoreySettings kept;
      ASSERT_EQ(kStoreySettingsRead, LoadStoreySettings(path.c_str(), kept));
      EXPECT_EQ(0.6, kept.m_dIndoorOutdoorDiff);
      kept.m_dIndoorOutdoorDiff = before.m_dIndoorOutdoorDiff;
      EXPECT_EQ(Fields(before), Fields(kept));
      // A good value then closes it: the others typed are kept.
      dlg->SetDlgItemText(r.id, r.id == 520 ? "0.1" : r.id == 521 ? "10" : r.id == 494 ? "200" : "1");
      const std::string closed = Run({"@dlg CSetMLayParaDlg " + std::string(route)});
      EXPECT_EQ(nullptr, g_pLineCompareDlg) << closed;
      CStoreySettings f;
      ASSERT_EQ(kStoreySettingsRead, LoadStoreySettings(path.c_str(), f));
      EXPECT_EQ(0.6, f.m_dIndoorOutdoorDiff);
      if (r.id == 520) {
        EXPECT_EQ(0.1, f.m_dSpacing);
      }
      // The file as it was for the next case.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << saved;
    }
  }
}

TEST_F(CompareDialogsTest, CommandsDoNotStartWhileAFieldIsRefused) {
  CSetMLayParaDlg* line = OpenLine();
  ASSERT_NE(nullptr, line);
  line->SetDlgItemText(520, "0.05");
  std::string out = Run({"@dlg CSetMLayParaDlg click 509"});
  EXPECT_EQ(1u, Count(out, u8"采样间距应在0.1到10000之间,请重新输入!")) << out;
  EXPECT_FALSE(Has(out, u8"请选择现状建筑物或拟建建筑物中的一种")) << out;  // the run did not start
  out = Run({"@dlg CSetMLayParaDlg click 502"});
  EXPECT_FALSE(Has(out, u8"重选(R) / 追加(A)<A>:")) << out;
  EXPECT_TRUE(line->IsWindowVisible());
  // A storey value refused as the click leaves its edit: one box, no run.
  line->SetDlgItemText(520, "1");
  Run({"@dlg CSetMLayParaDlg type 495 0"});
  out = Run({"@dlg CSetMLayParaDlg click 509"});
  EXPECT_EQ(1u, Count(out, u8"层高应在0.001到10000之间,请重新输入")) << out;
  EXPECT_FALSE(Has(out, u8"请选择现状建筑物或拟建建筑物中的一种")) << out;
  CWnd* focus = CWnd::GetFocus();
  EXPECT_TRUE(focus != nullptr && focus->GetDlgCtrlID() == 495);
  // The next click finds the field shown again and runs.
  out = Run({"@dlg CSetMLayParaDlg click 509"});
  EXPECT_TRUE(Has(out, u8"请选择现状建筑物或拟建建筑物中的一种")) << out;
  // The point window's 选点 the same.
  CSetMLayParaPTDlg* point = OpenPoint();
  ASSERT_NE(nullptr, point);
  point->SetDlgItemText(521, "");
  out = Run({"@dlg CSetMLayParaPTDlg click 508"});
  EXPECT_EQ(1u, Count(out, u8"控制小时数应在0到10之间,请重新输入!")) << out;
  EXPECT_FALSE(Has(out, u8"INSERTCMPPT")) << out;
}

// The point window's storey lengths go into its points' records, which keep
// three decimals: more is refused as the value is taken (one box, the edit
// shows its field again, no point placed), and so is such a value kept in
// its settings file at 选点. The line window takes them.
TEST_F(CompareDialogsTest, ThePointWindowRefusesStoreyLengthsItsRecordsWouldRound) {
  const struct {
    int id;
    const char* typed;
    const char* box;
    const char* shown;
  } refused[] = {
      {495, "2.9996", u8"层高最多三位小数!", "3"},
      {496, "0.4504", u8"室内外高差最多三位小数!", "0.45"},
      {497, "0.9996", u8"窗台高最多三位小数!", "0.9"},
  };
  CSetMLayParaPTDlg* point = OpenPoint();
  ASSERT_NE(nullptr, point);
  for (const auto& r : refused) {
    SCOPED_TRACE(r.typed);
    Run({"@dlg CSetMLayParaPTDlg type " + std::to_string(r.id) + " " + r.typed});
    const std::string out = Run({"@dlg CSetMLayParaPTDlg click 508"});
    EXPECT_EQ(1u, Count(out, r.box)) << out;
    EXPECT_FALSE(Has(out, u8"INSERTCMPPT")) << out;
    CWnd* focus = CWnd::GetFocus();
    EXPECT_TRUE(focus != nullptr && focus->GetDlgCtrlID() == r.id);
    CString shown;
    point->GetDlgItemText(r.id, shown);
    EXPECT_STREQ(r.shown, shown);
  }
  Run({"@dlg CSetMLayParaPTDlg click 510"});
  ASSERT_EQ(nullptr, g_pPointCompareDlg);
  // Kept in the settings file (written before, or by hand).
  CStoreySettings f;
  ASSERT_EQ(kStoreySettingsRead, LoadStoreySettings((install_ + "mptcmp.dat").c_str(), f));
  f.m_dSillHeight = 0.9996;
  ASSERT_TRUE(SaveStoreySettings((install_ + "mptcmp.dat").c_str(), f));
  ASSERT_NE(nullptr, OpenPoint());
  std::string out = Run({"@dlg CSetMLayParaPTDlg click 508"});
  EXPECT_EQ(1u, Count(out, u8"窗台高最多三位小数!")) << out;
  EXPECT_FALSE(Has(out, u8"INSERTCMPPT")) << out;
  Run({"@dlg CSetMLayParaPTDlg set 497 0.999"});
  Run({"@dlg CSetMLayParaPTDlg click 510"});
  ASSERT_EQ(nullptr, g_pPointCompareDlg);

  // The line window keeps no point's record.
  ASSERT_NE(nullptr, OpenLine());
  out = Run({"@dlg CSetMLayParaDlg type 495 2.9996", "@dlg CSetMLayParaDlg click 510"});
  EXPECT_FALSE(Has(out, u8"最多三位小数")) << out;
  EXPECT_EQ(nullptr, g_pLineCompareDlg) << out;
  ASSERT_EQ(kStoreySettingsRead, LoadStoreySettings((install_ + "smlp.dat").c_str(), f));
  EXPECT_EQ(2.9996, f.m_dStoreyHeight);
}

TEST_F(CompareDialogsTest, ClosingsThatCannotStayOpenSaveWhatTheyCanAndKeepTheSavedSpacing) {
  const std::string path = install_ + "smlp.dat";
  for (const char* route : {"drawing", "unload"}) {
    SCOPED_TRACE(route);
    CStoreySettings before;
    before.m_dSpacing = 2.5;
    before.m_nStoreyCount = 12;
    ASSERT_TRUE(SaveStoreySettings(path.c_str(), before));
    if (std::string(route) == "drawing") Run({"@new"});
    CSetMLayParaDlg* dlg = OpenLine();
    ASSERT_NE(nullptr, dlg);
    // Typed, not left: 9 storeys, sill 1.05, the spacing refused.
    Run({"@dlg CSetMLayParaDlg set 497 1.05", "@dlg CSetMLayParaDlg type 494 9"});
    dlg->SetDlgItemText(520, "0.05");
    std::string out;
    if (std::string(route) == "drawing")
      out = Run({"@close"});
    else
      DestroyModelessWindows();
    EXPECT_EQ(nullptr, g_pLineCompareDlg);
    CStoreySettings f;
    ASSERT_EQ(kStoreySettingsRead, LoadStoreySettings(path.c_str(), f));
    EXPECT_EQ(2.5, f.m_dSpacing);
    EXPECT_EQ(9, f.m_nStoreyCount);
    EXPECT_EQ(1.05, f.m_dSillHeight);
  }
}

TEST_F(CompareDialogsTest, TypingTheControlHoursLeavesTheirTextAndTheOtherFields) {
  CSetMLayParaDlg* dlg = OpenLine();
  ASSERT_NE(nullptr, dlg);
  dlg->m_comboFilter.EnableWindow(TRUE);
  Run({"@dlg CSetMLayParaDlg choose 579 #1"});
  // Another field holds a refused text: typing the hours shows no box for it.
  dlg->SetDlgItemText(520, "abc");
  const std::string out = Run({"@dlg CSetMLayParaDlg type 521 \"\"", "@dlg CSetMLayParaDlg type 521 07"});
  EXPECT_FALSE(Has(out, u8"请输入")) << out;
  EXPECT_FALSE(Has(out, u8"采样间距")) << out;
  EXPECT_EQ("07", Text(dlg, 521));
  EXPECT_EQ(7, dlg->m_nControlHours);
  EXPECT_EQ("abc", Text(dlg, 520));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_failAt = 0;
void (*g_failing)() = nullptr;
void FailingCommand() {
  g_failIn = g_failAt;
  g_failing();
  g_failIn = 0;
}

// The window opened while an allocation fails, each in turn from its start
// (its object's own among them): a failure is told as memory, never in other
// words.
TEST_F(CompareDialogsTest, AWindowThatCannotBeAllocatedIsToldAsMemory) {
  acedRegCmds->addCommand("KD_MLCMP_TEST", "KDFAILING", "KDFAILING", ACRX_CMD_MODAL, FailingCommand);
  for (void (*open)() : {+[] { OpenLineCompareDlg(); }, +[] { OpenPointCompareDlg(); }}) {
    g_failing = open;
    int failed = 0;
    for (g_failAt = 1; g_failAt < 1000000; g_failAt += 1 + g_failAt / 16) {
      const std::string out = Run({"KDFAILING"});
      g_failIn = 0;
      CloseLineCompareDlg();
      ClosePointCompareDlg();
      ASSERT_FALSE(Has(out, "Unable to allocate")) << g_failAt << "\n" << out;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++failed;
    }
    EXPECT_GE(failed, 3);
  }
}

// Whichever allocation of a command the windows hide themselves for fails
// (a pick, a table), the command's guard ends it and the window is shown
// again.
TEST_F(CompareDialogsTest, AFailedAllocationInAPickOrATableShowsTheWindowAgain) {
  AddLine(AcGePoint3d(0, -5, 0), AcGePoint3d(50, -5, 0), 0, "0");
  acedRegCmds->addCommand("KD_MLCMP_TEST", "KDFAILING", "KDFAILING", ACRX_CMD_MODAL, FailingCommand);
  struct Case {
    const char* name;
    void (*command)();
    bool pointWindow;
    std::vector<std::string> answers;
  };
  const Case cases[] = {{"define", DefineLineStoreyTables, false, {"C", "1,-4", "2,-6", ""}},
                        {"line table", DrawLineCompareTable, false, {"0,0"}},
                        {"point table", DrawPointCompareTable, true, {"0,0"}},
                        {"points", InsertComparisonPoints, true, {"5,5", ""}}};
  for (const Case& c : cases) {
    CWnd* dlg = c.pointWindow ? static_cast<CWnd*>(OpenPoint()) : static_cast<CWnd*>(OpenLine());
    ASSERT_NE(nullptr, dlg) << c.name;
    g_failing = c.command;
    int guarded = 0, stopped = 0;  // failures, those that ended the command
    for (g_failAt = 1; g_failAt < 1000000; g_failAt = g_failAt * 3 / 2 + 1) {
      std::vector<std::string> lines{"KDFAILING"};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      g_failIn = 0;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      if (Has(out, u8"内存不足，命令 KDFAILING 已中止")) ++stopped;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.name << " " << g_failAt << "\n" << out;
      if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
    }
    EXPECT_GE(guarded, 2) << c.name;
    EXPECT_GE(stopped, 1) << c.name;
  }
}

}  // namespace
#endif
