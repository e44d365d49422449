// The window analysis window's storey edits: pending window heights, the
// same-storey and height-difference edits of the grid, the check of the
// edited rows and the save into the blocks.
#include "WindowStoreyEdits.h"

#include "FloorParaDlg.h"
#include "WindowResultExportTestSupport.h"

using namespace winexport_test;

namespace {

std::vector<std::string> Texts(const CStringArray& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.GetSize(); ++i) out.push_back((const char*)a[i]);
  return out;
}

TEST(PendingStoreyEdits, OnePerStorey) {
  CStringArray edits;
  edits.Add("x|y|z");  // not a pending edit: kept
  PutStoreyEdit(edits, 3, 1.8);
  PutStoreyEdit(edits, 1, 2.0);
  PutStoreyEdit(edits, 3, 2.5);
  EXPECT_EQ((std::vector<std::string>{"x|y|z", "1|2", "3|2.5"}), Texts(edits));
}

// The pending text keeps every digit of the window height ("%f" kept six
// decimals: 0.0000004 became 0, 999.999999999 became 1000).
TEST(PendingStoreyEdits, KeepTheWindowHeightsDigits) {
  const struct {
    double height;
    const char* text;
  } cases[] = {{0, "4|0"},           {2, "4|2"},         {1.05, "4|1.05"},   {0.0000004, "4|0.0000004"},
               {1e-9, "4|0.000000001"}, {999.999999999, "4|999.999999999"}, {1000, "4|1000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CString text = StoreyEditText(4, c.height);
    EXPECT_STREQ(c.text, text);
    EXPECT_EQ(c.height, atof((const char*)text + 2));
  }
}

class StoreyEditsTest : public WindowDlgTest {
 protected:
  StoreyEditsTest() : WindowDlgTest("winstorey") {}
  void SetUp() override {
    WindowDlgTest::SetUp();
    if (HasFatalFailure()) return;
    ids_[0] = AddWindowGroup(1, 0, 0, 1, 2.8);             // one storey
    ids_[1] = AddWindowGroup(2, 30, 0, 2, 3.0, 1, 1.2);    // storey 1 with its own sill
    ids_[2] = AddWindowGroup(3, 60, 0, 2, 0.0);            // no standard storey height
    dlg_ = Open();
    ASSERT_NE(nullptr, dlg_);
  }
  CWindowGroup Stored(int i) {
    CWindowGroup g;
    ReadWindowGroupXdata(ids_[i], g);
    return g;
  }
  std::vector<std::string> Cells(const char* row) {
    CItemInfo* info = dlg_->m_grid.GetData(RowNamed(row));
    std::vector<std::string> out;
    for (int c = 0; c < 3; ++c) out.push_back(U(info->GetSubItem(c)));
    return out;
  }
  // The same-storey edit of storey 2: storey height 3.3, sill 1, window
  // height 2.
  std::string SameStoreyTwo() {
    return Drive({"@dlg CFloorParaDlg set 486 2", "@dlg CFloorParaDlg set 212 3.3",
                  "@dlg CFloorParaDlg check 636 1", "@dlg CFloorParaDlg set 213 1",
                  "@dlg CFloorParaDlg check 638 1", "@dlg CFloorParaDlg set 519 2",
                  "@dlg CFloorParaDlg click IDOK"},
                 [&] { Click(CWindowAnalysisDlg::IDC_SAME_STOREY); });
  }
  // The hidden buttons are pressed by their notification.
  void Click(int id) { dlg_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  AcDbObjectId ids_[3];
  CWindowAnalysisDlg* dlg_ = nullptr;
};

TEST_F(StoreyEditsTest, SameStoreyEditThenSaveWritesTheBlocks) {
  std::string out = SameStoreyTwo();
  EXPECT_EQ((std::vector<std::string>{"2|2"}), Texts(dlg_->m_arrStoreyEdits)) << out;
  EXPECT_EQ((std::vector<std::string>{"3.3", "1", "1.500"}), Cells("C2-2"));  // as typed
  EXPECT_EQ((std::vector<std::string>{"3", "1.2", "1.5"}), Cells("C2-1"));
  // Storey height 0: its storey rows are left alone.
  CSuperGridCtrl::CTreeItem* c3 = RowNamed("C3");
  POSITION pos = dlg_->m_grid.GetHeadPosition(c3);
  dlg_->m_grid.GetNextChild(c3, pos);
  EXPECT_EQ("0", U(dlg_->m_grid.GetData(dlg_->m_grid.GetNextChild(c3, pos))->GetSubItem(0)));

  out = Drive({}, [&] { dlg_->SaveEdits(); });
  EXPECT_TRUE(Has(out, u8"修改参数完成!")) << out;
  EXPECT_TRUE(Has(out, u8"Keldar提示")) << out;
  CWindowGroup c2 = Stored(1);
  ASSERT_EQ(2, c2.m_floors.GetSize());
  const CWindowGroupFloor& f = c2.m_floors[1];
  EXPECT_EQ(2, f.m_nFloor);
  EXPECT_DOUBLE_EQ(3.3, f.m_dFloorHeight);
  EXPECT_DOUBLE_EQ(1.0, f.m_dSillHeight);
  EXPECT_DOUBLE_EQ(1.5, f.m_dWindowWidth);
  EXPECT_DOUBLE_EQ(2.0, f.m_dWindowHeight);
  // Fewer storeys than 2, or no standard storey height: untouched.
  EXPECT_EQ(0, Stored(0).m_floors.GetSize());
  EXPECT_EQ(0, Stored(2).m_floors.GetSize());
  EXPECT_FALSE(dlg_->m_windows[1].m_bModified);

  // A second save updates the override in place; the pending edit stays.
  Drive({}, [&] { dlg_->SaveEdits(); });
  EXPECT_EQ(2, Stored(1).m_floors.GetSize());
  EXPECT_EQ(1, dlg_->m_arrStoreyEdits.GetSize());
}

// The window height typed in the same-storey edit reaches the block's
// record as typed.
TEST_F(StoreyEditsTest, TypedWindowHeightIsSavedWithItsDigits) {
  const struct {
    const char* typed;
    double saved;
  } cases[] = {{"0.0000004", 0.0000004}, {"999.999999999", 999.999999999}, {"1.05", 1.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string out = Drive({"@dlg CFloorParaDlg set 486 2", "@dlg CFloorParaDlg check 638 1",
                             std::string("@dlg CFloorParaDlg set 519 ") + c.typed, "@dlg CFloorParaDlg click IDOK"},
                            [&] { Click(CWindowAnalysisDlg::IDC_SAME_STOREY); });
    out += Drive({}, [&] { dlg_->SaveEdits(); });
    EXPECT_TRUE(Has(out, u8"修改参数完成!")) << out;
    CWindowGroup c2 = Stored(1);
    ASSERT_EQ(2, c2.m_floors.GetSize()) << out;
    EXPECT_EQ(2, c2.m_floors[1].m_nFloor);
    EXPECT_EQ(c.saved, c2.m_floors[1].m_dWindowHeight);
  }
}

// A group whose record would pass the 16383 bytes one object holds (here
// 700 storey overrides) is named with the reason; its block keeps its record
// and the group stays marked, unsaved. The other groups are saved.
TEST_F(StoreyEditsTest, RefusedRecordIsNamedAndStaysUnsaved) {
  SameStoreyTwo();
  CWindowGroup& c1 = dlg_->m_windows[0];
  ASSERT_EQ(1, c1.m_nNumber);
  c1.m_nFloorCount = 1000;
  for (int k = 3; k < 703; ++k) {
    CWindowGroupFloor f;
    f.m_nFloor = k;
    f.m_dFloorHeight = 3.3;
    c1.m_floors.Add(f);
  }
  c1.m_bModified = true;
  std::string out = Drive({}, [&] { dlg_->SaveEdits(); });
  EXPECT_TRUE(Has(out, u8"写入窗户参数出错，修改未保存！")) << out;
  EXPECT_TRUE(Has(out, u8"窗户C1的窗户组数据未保存：")) << out;
  EXPECT_TRUE(Has(out, "16383")) << out;
  EXPECT_EQ(1, Stored(0).m_nFloorCount);
  EXPECT_EQ(0, Stored(0).m_floors.GetSize());
  EXPECT_TRUE(dlg_->m_windows[0].m_bModified);
  EXPECT_EQ(2, Stored(1).m_floors.GetSize());
}

TEST_F(StoreyEditsTest, RefilledGridDropsCellEditsButKeepsWindowHeights) {
  SameStoreyTwo();
  Run({"@dlg CWindowAnalysisDlg check 642 0"});
  EXPECT_EQ((std::vector<std::string>{"3", "0.9", "1.5"}), Cells("C2-2"));
  Drive({}, [&] { dlg_->SaveEdits(); });
  CWindowGroup c2 = Stored(1);
  ASSERT_EQ(2, c2.m_floors.GetSize());
  EXPECT_DOUBLE_EQ(3.0, c2.m_floors[1].m_dFloorHeight);
  EXPECT_DOUBLE_EQ(0.9, c2.m_floors[1].m_dSillHeight);
  EXPECT_DOUBLE_EQ(2.0, c2.m_floors[1].m_dWindowHeight);
}

TEST_F(StoreyEditsTest, CheckMarksOnlyGroupsThatDiffer) {
  // Unchanged rows: the group with an override of its own is marked (and
  // rewritten unchanged), the others are not.
  EXPECT_TRUE(dlg_->CollectGridEdits());
  EXPECT_FALSE(dlg_->m_windows[0].m_bModified);
  EXPECT_TRUE(dlg_->m_windows[1].m_bModified);
  EXPECT_EQ(1, dlg_->m_windows[1].m_floors.GetSize());
}

TEST_F(StoreyEditsTest, BadCellStopsTheSave) {
  struct Case {
    int column;
    const char* text;
    const char* message;
  } cases[] = {{0, "abc", u8"加亮行层高必须为大于等于零的实数!"},
               {0, "1 20", u8"加亮行层高必须为大于等于零的实数!"},
               {1, "0x1", u8"加亮行窗台高高必须为大于等于零的实数!"},
               {1, "-1", u8"加亮行窗台高高必须为大于等于零的实数!"},
               {2, "", u8"加亮行窗宽必须为大于等于零的实数!"},
               // beyond what the group's record holds
               {0, "10001", u8"加亮行层高不能大于10000!"},
               {1, "10000.001", u8"加亮行窗台高不能大于10000!"},
               {2, "1000000000", u8"加亮行窗宽不能大于10000!"},
               // a value no record holds by the floor rule 同层修改 uses
               {0, "0", u8"加亮行层高必须为大于零的实数!"},
               {2, "0.01", u8"加亮行窗宽必须为大于等于 0.02 的实数!"}};
  for (const Case& c : cases) {
    CSuperGridCtrl::CTreeItem* row = RowNamed("C1-1");
    CItemInfo* info = dlg_->m_grid.GetData(row);
    const CString kept = info->GetSubItem(c.column);
    info->SetSubItemText(c.column, c.text);
    std::string out = Drive({}, [&] { dlg_->SaveEdits(); });
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_FALSE(Has(out, u8"修改参数完成!")) << out;
    EXPECT_EQ(dlg_->m_grid.NodeToIndex(row), dlg_->m_grid.GetSelectedItem());
    info->SetSubItemText(c.column, kept);
  }
  EXPECT_EQ(1, Stored(1).m_floors.GetSize());
  // A number written another way is the number: a sign, an exponent, blanks around.
  CItemInfo* info = dlg_->m_grid.GetData(RowNamed("C1-1"));
  info->SetSubItemText(0, " +3.5e0 ");
  std::string out = Drive({}, [&] { dlg_->SaveEdits(); });
  EXPECT_TRUE(Has(out, u8"修改参数完成!")) << out;
  ASSERT_EQ(1, Stored(0).m_floors.GetSize());
  EXPECT_DOUBLE_EQ(3.5, Stored(0).m_floors[0].m_dFloorHeight);
}

TEST_F(StoreyEditsTest, HeightDifferenceEditRewritesGroupRows) {
  headless::RegisterVerb("kdwindiff", [](const std::string&, std::string&) {
    CWinGroupDiffDlg* d = dynamic_cast<CWinGroupDiffDlg*>(CWnd::GetActiveWindow());
    if (d != nullptr) d->m_propList.SetPropValue(2, "0.45");
    return d != nullptr;
  });
  std::string out = Drive({"@kdwindiff", "@dlg CWinGroupDiffDlg click IDOK"},
                          [&] { Click(CWindowAnalysisDlg::IDC_HEIGHT_DIFF); });
  EXPECT_EQ("3    +0.45", U(dlg_->m_grid.GetData(RowNamed("C2"))->GetSubItem(0))) << out;
  EXPECT_EQ("2.8    +0.3", U(dlg_->m_grid.GetData(RowNamed("C1"))->GetSubItem(0)));
  EXPECT_EQ("0    +0.3", U(dlg_->m_grid.GetData(RowNamed("C3"))->GetSubItem(0)));
  Drive({}, [&] { dlg_->SaveEdits(); });
  EXPECT_DOUBLE_EQ(0.45, Stored(1).m_dHeightDiff);
  EXPECT_DOUBLE_EQ(0.3, Stored(0).m_dHeightDiff);
}

}  // namespace
