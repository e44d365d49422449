#include "WindowEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "FloorParaDlg.h"
#include "ModelessRegistry.h"
#include "WindowEditorTestSupport.h"
#include "acdocman.h"
#include "acedads.h"
#include "headless.h"
#include "razod60.h"

using namespace wineditor_test;
using building_test::Has;

namespace {

std::string U(const CString& gbk) { return headless::GbkToUtf8((const char*)gbk); }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A grid row as "label|c1|c2|c3|c4".
std::string RowText(CTreeItem* item) {
  CItemInfo* info = g_pEditWinDlg->m_grid.GetData(item);
  std::string s = U(info->GetItemText());
  for (int c = 0; c < 4; ++c) s += "|" + U(info->GetSubItem(c));
  return s;
}

// The group row and its floor rows.
std::vector<std::string> GroupRows(int group) {
  CEditWinGrid& grid = g_pEditWinDlg->m_grid;
  CTreeItem* root = grid.GetRootItem(group);
  std::vector<std::string> rows = {RowText(root)};
  POSITION pos = grid.GetHeadPosition(root);
  while (pos != NULL) rows.push_back(RowText(grid.GetNextChild(root, pos)));
  return rows;
}

CTreeItem* FloorItem(int group, int floor) {
  CEditWinGrid& grid = g_pEditWinDlg->m_grid;
  CTreeItem* root = grid.GetRootItem(group);
  POSITION pos = grid.GetHeadPosition(root);
  CTreeItem* item = nullptr;
  for (int j = 1; pos != NULL && j <= floor; ++j) item = grid.GetNextChild(root, pos);
  return item;
}

// Sets a floor row's cell as the in-place editor ends (the row shown first).
void EditFloorCell(int group, int floor, int column, const char* text) {
  CEditWinGrid& grid = g_pEditWinDlg->m_grid;
  grid.Expand(grid.GetRootItem(group));
  ASSERT_TRUE(grid.EditCell(grid.NodeToIndex(FloorItem(group, floor)), column, text));
}

std::vector<std::string> Overrides(const AcDbObjectId& id) {
  std::vector<std::string> items;
  for (int key = 10001; key < 10020; ++key) {
    CString s;
    if (GetXdata(id, "KD_TAMBERWIN", key, 1000, s)) items.push_back((const char*)s);
  }
  return items;
}

class WindowEditorTest : public EditorHost {
 protected:
  // Opens the editor and selects every window group through its button.
  std::string OpenAndSelectAll() {
    return Run({"kdEditWin", "@dlg CDlgEditWin click 631", "-100,-100", "200,200", ""});
  }
  std::string Run(const std::vector<std::string>& lines) { return m_host.Run(lines); }
  std::string Save() { return Run({"@dlg CDlgEditWin click 567"}); }
};

}  // namespace

TEST_F(WindowEditorTest, LoadListsGroupsByNumberWithTrimmedValues) {
  AddGroup(12, 2, 0, 0);
  CWindowGroup odd = MakeGroup(3, 2, 10, 0);
  CWindowGroupFloor f;
  f.m_nFloor = 2;
  f.m_dFloorHeight = 3.25;
  f.m_dSillHeight = 1;
  f.m_dWindowWidth = 2.4;
  f.m_dWindowHeight = 1.5;
  odd.m_floors.Add(f);
  WriteWindowGroupXdata(odd);
  // A header holding more decimals than the writer keeps.
  CString header = FormatWindowGroupHeader(odd);
  header.Replace("|0.9|", "|0.9004|");
  SetXdata(odd.m_idBlock, "KD_TAMBERWIN", 10000, 1000, (const char*)header);
  AddGroup(7, 1, 20, 0);

  std::string out = OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg) << out;
  EXPECT_TRUE(Has(out, u8"选择窗户:")) << out;
  EXPECT_TRUE(g_pEditWinDlg->IsWindowVisible());
  ASSERT_EQ(3, g_pEditWinDlg->m_grid.GetRootCount());
  // Floor 2 shows its override, floor 1 the standard values (sill trimmed).
  EXPECT_EQ((std::vector<std::string>{"C3|3    +0.45|||", "C3-1|3|0.9|1.8|1.5", "C3-2|3.25|1|1.5|2.4"}),
            GroupRows(0));
  EXPECT_EQ((std::vector<std::string>{"C7|3    +0.45|||", "C7-1|3|0.9|1.8|1.5"}), GroupRows(1));
  EXPECT_EQ("C12|3    +0.45|||", GroupRows(2)[0]);

  // Column captions carry the unit label.
  headless::BeginCapture();
  Run({"@dlg CDlgEditWin dump"});
  out = headless::EndCapture();
  EXPECT_TRUE(Has(out, u8"窗台高(米)")) << out;

  // Saving without edits: the shown 0.9 stands for the stored 0.9004, so
  // nothing is rewritten (the stale key of C12 stays).
  AcDbObjectId c12 = g_pEditWinDlg->m_groups[2].m_idBlock;
  SetXdata(c12, "KD_TAMBERWIN", 10005, 1000, "stale");
  out = Save();
  EXPECT_TRUE(Has(out, u8"[Keldar提示] 修改参数完成!")) << out;
  CWindowGroup c3 = ReadGroup(odd.m_idBlock);
  ASSERT_EQ(1, c3.m_floors.GetSize());
  EXPECT_EQ(2, c3.m_floors[0].m_nFloor);
  EXPECT_EQ(0.9004, c3.m_dSillHeight);
  EXPECT_EQ(1u, Overrides(c12).size());

  // A real edit of floor 1's window width: the record would round the
  // group's sill of 0.9004, so the group is not written (told) and keeps
  // its record whole.
  EditFloorCell(0, 1, 4, "1.6");
  out = Save();
  EXPECT_TRUE(Has(out, u8"写入窗户参数出错，修改未保存！")) << out;
  c3 = ReadGroup(odd.m_idBlock);
  ASSERT_EQ(1, c3.m_floors.GetSize());
  EXPECT_EQ(2, c3.m_floors[0].m_nFloor);
  EXPECT_EQ(0.9004, c3.m_dSillHeight);
}

// A group whose record the reader refuses (and names) is not listed, and a
// save leaves its record as it was.
TEST_F(WindowEditorTest, RefusedGroupIsNotListedNorWritten) {
  AddGroup(7, 1, 20, 0);
  const AcDbObjectId damaged = AddGroup(8, 1, 40, 0);
  const char* header = "8|1|3|0.45|0.9|1.5|1e400|1.8|8.0";
  SetXdata(damaged, "KD_TAMBERWIN", 10000, 1000, header);
  std::string out = OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg) << out;
  EXPECT_TRUE(Has(out, u8"的窗户组数据有误，已跳过！")) << out;
  ASSERT_EQ(1, g_pEditWinDlg->m_grid.GetRootCount());
  EXPECT_EQ("C7|3    +0.45|||", GroupRows(0)[0]);
  EditFloorCell(0, 1, 4, "1.6");
  Save();
  CString after;
  GetXdata(damaged, "KD_TAMBERWIN", 10000, 1000, after);
  EXPECT_STREQ(header, after);
  EXPECT_TRUE(Overrides(damaged).empty());
}

TEST_F(WindowEditorTest, SaveWritesOnlyTheChangedFloorAndDropsStaleKeys) {
  CWindowGroup g = MakeGroup(1, 5, 0, 0);
  CWindowGroupFloor f;
  f.m_nFloor = 5;
  f.m_dFloorHeight = 4;
  f.m_dSillHeight = 0.5;
  f.m_dWindowWidth = 1.5;
  f.m_dWindowHeight = 1.8;
  g.m_floors.Add(f);
  WriteWindowGroupXdata(g);
  SetXdata(g.m_idBlock, "KD_TAMBERWIN", 10004, 1000, "stale");
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);

  // Floor 5 back to the standard values, floor 3's sill changed through the
  // grid as a person edits it.
  EditFloorCell(0, 5, 1, "3");
  EditFloorCell(0, 5, 2, "0.9");
  int row = g_pEditWinDlg->m_grid.NodeToIndex(FloorItem(0, 3));
  Run({"@dlg CDlgEditWin click 103 " + std::to_string(row) + " 2",
              "@dlg CDlgEditWin edit 103 " + std::to_string(row) + " 1.2"});
  EXPECT_EQ("C1-3|3|1.2|1.8|1.5", RowText(FloorItem(0, 3)));
  Save();
  EXPECT_EQ((std::vector<std::string>{"3|3|1.2|1.5|1.8"}), Overrides(g.m_idBlock));
  CWindowGroup read = ReadGroup(g.m_idBlock);
  EXPECT_EQ(5, read.m_nFloorCount);
  EXPECT_EQ(0.9, read.m_dSillHeight);  // standard values never change

  // Adding a floor stores the count without an override for it.
  g_pEditWinDlg->m_grid.SelectNode(FloorItem(0, 2));
  g_pEditWinDlg->OnAddFloor();
  EXPECT_EQ("C1-6|3|0.9|1.8|1.5", RowText(FloorItem(0, 6)));
  Save();
  read = ReadGroup(g.m_idBlock);
  EXPECT_EQ(6, read.m_nFloorCount);
  ASSERT_EQ(1, read.m_floors.GetSize());
  EXPECT_EQ(3, read.m_floors[0].m_nFloor);

  // Deleting floor 2 renumbers the rows below it; the override moves up
  // with its row.
  g_pEditWinDlg->m_grid.SelectNode(FloorItem(0, 2));
  g_pEditWinDlg->OnDeleteFloor();
  EXPECT_EQ("C1-2|3|1.2|1.8|1.5", RowText(FloorItem(0, 2)));
  EXPECT_EQ("C1-5|3|0.9|1.8|1.5", RowText(FloorItem(0, 5)));
  Save();
  EXPECT_EQ((std::vector<std::string>{"2|3|1.2|1.5|1.8"}), Overrides(g.m_idBlock));
  EXPECT_EQ(5, ReadGroup(g.m_idBlock).m_nFloorCount);
}

TEST_F(WindowEditorTest, FloorRowMenuDeletesOnlyWhenMoreThanOneFloor) {
  AddGroup(1, 2, 0, 0);
  AddGroup(2, 1, 10, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  CEditWinGrid& grid = g_pEditWinDlg->m_grid;
  grid.Expand(grid.GetRootItem(0));
  grid.Expand(grid.GetRootItem(1));
  std::string c1 = std::to_string(grid.NodeToIndex(FloorItem(0, 1)));
  std::string c2 = std::to_string(grid.NodeToIndex(FloorItem(1, 1)));
  std::string out = Run({"@popup 32920", "@dlg CDlgEditWin rclick 103 " + c1 + " 0"});
  EXPECT_TRUE(Has(out, u8"删除当前层")) << out;
  EXPECT_EQ(1, grid.NumChildren(grid.GetRootItem(0)));
  EXPECT_EQ("C1-1|3|0.9|1.8|1.5", RowText(FloorItem(0, 1)));
  // The last floor of a group cannot be deleted.
  c2 = std::to_string(grid.NodeToIndex(FloorItem(1, 1)));
  out = Run({"@popup 32920", "@dlg CDlgEditWin rclick 103 " + c2 + " 0"});
  EXPECT_EQ(1, grid.NumChildren(grid.GetRootItem(1)));
  out = Run({"@popup 32922", "@dlg CDlgEditWin rclick 103 " + c2 + " 0"});
  EXPECT_EQ(2, grid.NumChildren(grid.GetRootItem(1)));
  EXPECT_EQ("C2-2|3|0.9|1.8|1.5", RowText(FloorItem(1, 2)));
}

TEST_F(WindowEditorTest, BadCellStopsTheSaveAndSelectsTheRow) {
  AcDbObjectId id = AddGroup(4, 3, 0, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  std::string before = (const char*)FormatWindowGroupHeader(ReadGroup(id));
  const struct {
    int column;
    const char* text;
    const char* message;
  } cases[] = {
      {1, "abc", u8"加亮行层高必须为大于等于零的实数!"},
      {2, "", u8"加亮行窗台高高必须为大于等于零的实数!"},
      {3, "1..2", u8"加亮行窗高必须为大于等于零的实数!"},
      // Negative values cannot be typed into the grid; set directly.
      {4, "-1", u8"加亮行窗宽必须为大于等于零的实数!"},
      // Beyond what the group's record holds: saved, the window would drop
      // out of every analysis.
      {1, "10001", u8"加亮行层高不能大于10000!"},
      {2, "10000.5", u8"加亮行窗台高不能大于10000!"},
      {3, "99999", u8"加亮行窗高不能大于10000!"},
      {4, "20000", u8"加亮行窗宽不能大于10000!"},
  };
  CEditWinGrid& grid = g_pEditWinDlg->m_grid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    grid.Collapse(grid.GetRootItem(0));
    CItemInfo* info = grid.GetData(FloorItem(0, 2));
    CString old = info->GetSubItem(c.column - 1);
    info->SetSubItemText(c.column - 1, c.text);
    std::string out = Save();
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_FALSE(Has(out, u8"修改参数完成")) << out;
    EXPECT_FALSE(grid.IsCollapsed(grid.GetRootItem(0)));
    EXPECT_EQ(grid.NodeToIndex(FloorItem(0, 2)), grid.GetSelectedItem());
    EXPECT_TRUE(Overrides(id).empty());
    EXPECT_EQ(before, std::string(FormatWindowGroupHeader(ReadGroup(id))));
    // Leaving refuses too: the editor stays.
    Run({"@dlg CDlgEditWin click IDCANCEL"});
    EXPECT_NE(nullptr, g_pEditWinDlg);
    info->SetSubItemText(c.column - 1, old);
  }
  // Text in a group row is never read.
  CItemInfo* group = grid.GetData(grid.GetRootItem(0));
  group->SetSubItemText(0, "x");
  group->SetSubItemText(2, "-5");
  std::string out = Save();
  EXPECT_TRUE(Has(out, u8"修改参数完成!")) << out;
  EXPECT_TRUE(Overrides(id).empty());
}

TEST_F(WindowEditorTest, SameFloorChangeReachesOnlyGroupsWithThatFloor) {
  AcDbObjectId six = AddGroup(1, 6, 0, 0);
  AcDbObjectId eight = AddGroup(2, 8, 10, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  // Floor 7: sill and window height ticked.
  Run({"@dlg CDlgEditWin click 633", "@dlg CFloorParaDlg set 486 7",
              "@dlg CFloorParaDlg check 636 1", "@dlg CFloorParaDlg set 213 1.10",
              "@dlg CFloorParaDlg check 638 1", "@dlg CFloorParaDlg set 519 2.25",
              "@dlg CFloorParaDlg click IDOK"});
  // The entered text goes in as typed, the window height with its digits.
  // (The floor height box is ticked from the start.)
  EXPECT_EQ("C2-7|3.000|1.10|2.25|1.5", RowText(FloorItem(1, 7)));
  EXPECT_EQ("C2-6|3|0.9|1.8|1.5", RowText(FloorItem(1, 6)));
  EXPECT_EQ("C1-6|3|0.9|1.8|1.5", RowText(FloorItem(0, 6)));
  Save();
  EXPECT_TRUE(Overrides(six).empty());
  EXPECT_EQ((std::vector<std::string>{"7|3|1.1|1.5|2.25"}), Overrides(eight));

  // Every digit reaches the cell: "%f" made 0.0000004 a window height of 0.
  Run({"@dlg CDlgEditWin click 633", "@dlg CFloorParaDlg set 486 7", "@dlg CFloorParaDlg check 638 1",
       "@dlg CFloorParaDlg set 519 0.0000004", "@dlg CFloorParaDlg click IDOK"});
  EXPECT_EQ("C2-7|3.000|1.10|0.0000004|1.5", RowText(FloorItem(1, 7)));
}

TEST_F(WindowEditorTest, HeightDifferenceDialogMarksOnlyChangedGroups) {
  AcDbObjectId a = AddGroup(1, 2, 0, 0);
  AcDbObjectId b = AddGroup(2, 2, 10, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  headless::RegisterVerb("kddiff", [](const std::string&, std::string&) {
    CWinGroupDiffDlg* dlg = DYNAMIC_DOWNCAST(CWinGroupDiffDlg, CWnd::GetActiveWindow());
    if (dlg == nullptr) return false;
    dlg->m_propList.SetPropValue(1, "0.450");  // unchanged
    dlg->m_propList.SetPropValue(2, "0.6");
    return true;
  });
  std::string out = Run({"@dlg CDlgEditWin click 634", "@kddiff", "@dlg CWinGroupDiffDlg click IDOK"});
  EXPECT_FALSE(g_pEditWinDlg->m_groups[0].m_bModified);
  EXPECT_TRUE(g_pEditWinDlg->m_groups[1].m_bModified);
  EXPECT_EQ("C2|3    +0.6|||", GroupRows(1)[0]);
  Save();
  EXPECT_EQ(0.45, ReadGroup(a).m_dHeightDiff);
  EXPECT_EQ(0.6, ReadGroup(b).m_dHeightDiff);
}

// A write that does not take is reported, not announced as done; the edit
// stays unsaved, so leaving asks again.
TEST_F(WindowEditorTest, FailedWriteIsReportedAndKeepsTheOldValues) {
  AcDbObjectId id = AddGroup(1, 2, 0, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  EditFloorCell(0, 1, 4, "2");
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, id, AcDb::kForWrite));
  ent->erase();
  ent->close();
  std::string out = Save();
  EXPECT_TRUE(Has(out, u8"写入窗户参数出错，修改未保存！")) << out;
  EXPECT_FALSE(Has(out, u8"修改参数完成!")) << out;
  EXPECT_EQ(0, g_pEditWinDlg->m_savedGroups[0].m_floors.GetSize());
  out = Run({"@answer no", "@dlg CDlgEditWin click IDCANCEL"});
  EXPECT_TRUE(Has(out, u8"窗户参数被修改，请选择是否保存修改！")) << out;
}

// A group whose record the writer refuses (one that would pass the 16383
// bytes one object holds) keeps its record whole, even though it cannot be
// written back either; the box names the window and the reason, and the edit
// stays unsaved.
TEST_F(WindowEditorTest, RefusedRecordIsNamedAndKeptWhole) {
  CWindowGroup g = MakeGroup(1, 1000, 0, 0);
  const std::vector<std::string> stored = StoreRecordAtTheLimit(g);
  ASSERT_GT(stored.size(), 500u);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  EditFloorCell(0, 900, 4, "2");
  std::string out = Save();
  EXPECT_TRUE(Has(out, u8"写入窗户参数出错，修改未保存！")) << out;
  EXPECT_TRUE(Has(out, u8"窗户C1的窗户组数据未保存：")) << out;
  EXPECT_TRUE(Has(out, "16383")) << out;
  EXPECT_FALSE(Has(out, u8"修改参数完成!")) << out;
  EXPECT_EQ(stored, StoredTexts(g.m_idBlock));
  EXPECT_EQ(int(stored.size()) - 1, g_pEditWinDlg->m_savedGroups[0].m_floors.GetSize());
  out = Run({"@answer no", "@dlg CDlgEditWin click IDCANCEL"});
  EXPECT_TRUE(Has(out, u8"窗户参数被修改，请选择是否保存修改！")) << out;
  EXPECT_EQ(stored, StoredTexts(g.m_idBlock));
}

TEST_F(WindowEditorTest, LeavingWithChangesAsksToSave) {
  AcDbObjectId id = AddGroup(1, 2, 0, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  EditFloorCell(0, 1, 4, "2");
  std::string out = Run({"@answer no", "@dlg CDlgEditWin click IDCANCEL"});
  EXPECT_TRUE(Has(out, u8"窗户参数被修改，请选择是否保存修改！")) << out;
  EXPECT_EQ(nullptr, g_pEditWinDlg);
  EXPECT_TRUE(Overrides(id).empty());

  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  EditFloorCell(0, 1, 4, "2");
  out = Run({"@answer yes", "@dlg CDlgEditWin close"});
  EXPECT_EQ(nullptr, g_pEditWinDlg);
  EXPECT_FALSE(Has(out, u8"修改参数完成")) << out;
  EXPECT_EQ((std::vector<std::string>{"1|3|0.9|2|1.8"}), Overrides(id));
}

TEST_F(WindowEditorTest, OnlyOneEditorAndTheModiwinBridge) {
  EXPECT_TRUE(OpenEditWinDlg());
  CDlgEditWin* first = g_pEditWinDlg;
  Run({"kdEditWin"});
  EXPECT_EQ(first, g_pEditWinDlg);
  // Resizing lays the grid over the placeholder above the buttons.
  first->SetWindowPos(NULL, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  CRect grid, placeholder, save;
  first->m_grid.GetWindowRect(&grid);
  first->m_placeholder.GetWindowRect(&placeholder);
  first->GetDlgItem(CDlgEditWin::IDC_SAVE)->GetWindowRect(&save);
  EXPECT_EQ(placeholder, grid);
  first->ScreenToClient(&grid);
  first->ScreenToClient(&save);
  EXPECT_EQ(CRect(7, 7, 493, 373), grid);
  EXPECT_EQ(379, save.top);
  EXPECT_TRUE(CloseEditWinDlg());
  EXPECT_EQ(nullptr, g_pEditWinDlg);
  // A missing template fails with the message.
  headless::BeginCapture();
  EXPECT_FALSE(OpenEditWinDlg(9999));
  std::string out = headless::EndCapture();
  EXPECT_TRUE(Has(out, "Unable to create the dialog.")) << out;
  EXPECT_EQ(nullptr, g_pEditWinDlg);

  int runs = 0;
  Run({"(winmodi_modiwin)"});
  SetWindowAnalysisSaveEdits([&] { ++runs; });
  Run({"(winmodi_modiwin)"});
  SetWindowAnalysisSaveEdits(nullptr);
  Run({"(winmodi_modiwin)"});
  EXPECT_EQ(1, runs);
}

TEST_F(WindowEditorTest, TheEditorBelongsToItsDrawing) {
  AcDbObjectId first = AddGroup(1, 2, 0, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  EditFloorCell(0, 1, 4, "1.6");
  Run({"@new"});
  AcDbObjectId second = AddGroup(2, 2, 0, 0);
  // In another drawing its save and its picks refuse; nothing is written.
  std::string out = Run({"@dlg CDlgEditWin click 567", "@dlg CDlgEditWin click 631", "(c:kdEditWinDlg_SelWin)"});
  size_t refusals = 0;
  for (size_t at = out.find(u8"”属于图形"); at != std::string::npos; at = out.find(u8"”属于图形", at + 1)) ++refusals;
  EXPECT_EQ(3u, refusals) << out;
  EXPECT_TRUE(Overrides(first).empty());
  ASSERT_EQ(1, g_pEditWinDlg->m_grid.GetRootCount());
  EXPECT_EQ(first, g_pEditWinDlg->m_groups[0].m_idBlock);
  // Its drawing closes: the editor goes without asking, the edit dropped.
  out = Run({"@doc 1", "@close"});
  EXPECT_EQ(nullptr, g_pEditWinDlg) << out;
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pEditWinDlg));
  EXPECT_TRUE(Overrides(second).empty());
}

// On another drawing every event of the editor is refused with the box
// naming its drawing: its buttons, the grid's cell edit and right-click menu,
// typing; closing with Esc or Cancel that would save is refused as well (the
// edits and the window stay, nothing is written), while closing without a
// save passes. Neither drawing changes.
TEST_F(WindowEditorTest, AnotherDrawingCurrentRefusesEveryEventAndTheSavingClose) {
  AcDbObjectId id = AddGroup(1, 2, 0, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  EditFloorCell(0, 1, 4, "2");
  const std::string title = U(acDocManager->curDocument()->docTitle());
  const std::string box = u8"窗口“" + U([] {
                            CString caption;
                            g_pEditWinDlg->GetWindowText(caption);
                            return caption;
                          }()) + u8"”属于图形" + title + u8",请切换到该图形后再操作!";
  Run({"@new"});
  AcDbDatabase* other = acDocManager->curDocument()->database();
  const int row = g_pEditWinDlg->m_grid.NodeToIndex(FloorItem(0, 1));
  struct Case {
    std::vector<std::string> lines;
    int boxes;  // the tie's boxes shown
  } cases[] = {
      {{"@dlg CDlgEditWin click 567"}, 1},                                           // save
      {{"@dlg CDlgEditWin click 633"}, 1},                                           // same floor
      {{"@dlg CDlgEditWin click 634"}, 1},                                           // height difference
      {{"@dlg CDlgEditWin click 632"}, 1},                                           // renumber
      {{"@dlg CDlgEditWin click 631"}, 1},                                           // select
      {{"@dlg CDlgEditWin edit 103 " + std::to_string(row) + " 7"}, 1},             // grid cell edit
      {{"@popup 32922", "@dlg CDlgEditWin rclick 103 " + std::to_string(row) + " 0"}, 1},  // floor menu
      {{"@timer"}, 0},
      {{"@answer yes", "@dlg CDlgEditWin key escape"}, 1},                          // Esc, saving
      {{"@answer yes", "@dlg CDlgEditWin click IDCANCEL"}, 1},                      // Cancel, saving
      {{"@answer yes", "@dlg CDlgEditWin close"}, 1},                               // closed, saving
  };
  for (const Case& c : cases) {
    const std::string out = Run(c.lines);
    EXPECT_EQ((size_t)c.boxes, Count(out, box)) << c.lines.back() << "\n" << out;
    ASSERT_NE(nullptr, g_pEditWinDlg) << c.lines.back();
  }
  EXPECT_TRUE(Overrides(id).empty());
  EXPECT_EQ("C1-1|3|0.9|1.8|2", RowText(FloorItem(0, 1)));
  // The other drawing, still current, holds nothing.
  ASSERT_EQ(other, acDocManager->curDocument()->database());
  ads_name all;
  EXPECT_NE(RTNORM, acedSSGet("X", nullptr, nullptr, nullptr, all));

  // Closing that saves nothing passes.
  std::string out = Run({"@answer no", "@dlg CDlgEditWin click IDCANCEL"});
  EXPECT_EQ(0u, Count(out, box)) << out;
  EXPECT_EQ(nullptr, g_pEditWinDlg);
  EXPECT_TRUE(Overrides(id).empty());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_editFailAt = 0;
int (*g_editFailBody)() = nullptr;
void FailingEditorCmd() {
  g_failIn = g_editFailAt;
  g_editFailBody();
  g_failIn = 0;
}

// Whichever allocation of the selection or of the renumbering fails, the
// command's guard ends it and the editor that hid itself is shown again.
TEST_F(WindowEditorTest, AFailedAllocationInASelectionOrRenumberingShowsTheEditorAgain) {
  AddGroup(12, 2, 0, 0);
  AddGroup(7, 1, 20, 0);
  Run({"kdEditWin"});
  CDlgEditWin* dlg = g_pEditWinDlg;
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_WINEDIT_TEST", "KDEDITFAIL", "KDEDITFAIL", ACRX_CMD_MODAL, FailingEditorCmd);
  struct Case {
    const char* name;
    int (*body)();
    std::vector<std::string> answers;
  };
  for (const Case& c : {Case{"select", c_kdEditWinDlg_SelWin, {"-100,-100", "200,200", ""}},
                        Case{"renumber", c_kdEditWinDlg_ReNameWin, {"-100,-100", "200,200", "", "1", ""}}}) {
    g_editFailBody = c.body;
    int guarded = 0;
    for (g_editFailAt = 1; g_editFailAt < 1000000; g_editFailAt = g_editFailAt * 3 / 2 + 1) {
      dlg->ShowWindow(SW_HIDE);  // as its button leaves it
      std::vector<std::string> lines{"KDEDITFAIL"};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      g_failIn = 0;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.name << " " << g_editFailAt << "\n" << out;
    }
    EXPECT_GE(guarded, 3) << c.name;
    EXPECT_TRUE(dlg->IsWindowVisible()) << c.name;
  }
}

}  // namespace
#endif

// One rule per floor value: a text typed into a floor cell is taken exactly
// when 同层修改 takes it. A refused cell is told once (not again by the
// save) and shows its own value from before, whatever another cell's double
// click saved; the save then writes nothing.
TEST_F(WindowEditorTest, CellsAndSameFloorJudgeEachValueAlike) {
  const AcDbObjectId id = AddGroup(1, 2, 0, 0);
  OpenAndSelectAll();
  ASSERT_NE(nullptr, g_pEditWinDlg);
  CEditWinGrid& grid = g_pEditWinDlg->m_grid;
  grid.Expand(grid.GetRootItem(0));
  const std::string standard = "C1-1|3|0.9|1.8|1.5";
  const struct {
    int column;
    const char* tick;  // 同层修改's box ("" for the floor height: ticked from the start) and edit
    const char* edit;
    const char* text;
    bool taken;
  } cases[] = {
      {1, "", "212", "0", false},       {1, "", "212", "0.001", true},    {1, "", "212", "-1", false},
      {1, "", "212", "0.0004", false},  {1, "", "212", "2.9996", false},  {2, "636", "213", "0.9996", false},
      {4, "637", "214", "1.5004", false}, {3, "638", "519", "1.8000000001", false},
      {3, "638", "519", "1.800000001", true},
      {1, "", "212", "10001", false},   {1, "", "212", "abc", false},     {2, "636", "213", "-1", false},
      {2, "636", "213", "0", true},     {2, "636", "213", "1 .3", false}, {4, "637", "214", "0.01", false},
      {4, "637", "214", "0.02", true},  {4, "637", "214", "", false},
  };
  auto boxes = [](const std::string& out) { return Count(out, "] -> ") - Count(out, u8"修改参数完成"); };
  for (const bool doubleClicked : {false, true})  // none yet in the first round
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" in column " + std::to_string(c.column) +
                 (doubleClicked ? " after a double click" : ""));
    const std::string row = std::to_string(grid.NodeToIndex(FloorItem(0, 1)));
    // Another cell double clicked first (the grid saves that cell's text), or none.
    const std::string other = c.column == 4 ? "2" : "4";
    std::vector<std::string> editing = {"@dlg CDlgEditWin click 103 " + row + " " + std::to_string(c.column),
                                        "@dlg CDlgEditWin edit 103 " + row + " \"" + c.text + "\""};
    if (doubleClicked) editing.insert(editing.begin(), "@dlg CDlgEditWin dblclick 103 " + row + " " + other);
    std::string out = Run(editing);
    out += Save();
    if (c.taken) {
      EXPECT_EQ(c.text, U(grid.GetData(FloorItem(0, 1))->GetSubItem(c.column - 1))) << out;
      EXPECT_EQ(0u, boxes(out)) << out;
    } else {
      EXPECT_EQ(standard, RowText(FloorItem(0, 1))) << out;
      EXPECT_EQ(1u, boxes(out)) << out;
      EXPECT_TRUE(Overrides(id).empty()) << out;
    }
    // The same text through 同层修改 on floor 1.
    std::vector<std::string> lines = {"@dlg CDlgEditWin click 633"};
    if (*c.tick) lines.push_back(std::string("@dlg CFloorParaDlg check ") + c.tick + " 1");
    lines.push_back(std::string("@dlg CFloorParaDlg set ") + c.edit + " \"" + c.text + "\"");
    lines.push_back("@dlg CFloorParaDlg click IDOK");
    if (!c.taken) lines.push_back("@dlg CFloorParaDlg click IDCANCEL");  // open after its refusal
    out = Run(lines);
    EXPECT_EQ(c.taken ? 0u : 1u, boxes(out)) << out;
    if (c.taken) {
      EXPECT_EQ(c.text, U(grid.GetData(FloorItem(0, 1))->GetSubItem(c.column - 1))) << out;
    }
    // Back to the standard values.
    CItemInfo* info = grid.GetData(FloorItem(0, 1));
    const char* const texts[4] = {"3", "0.9", "1.8", "1.5"};
    for (int col = 0; col < 4; ++col) info->SetSubItemText(col, texts[col]);
    Save();
  }
}
