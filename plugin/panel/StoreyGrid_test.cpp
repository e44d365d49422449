/*
 * Drives a real grid window holding one root and one storey row, and checks edit refusal, list
 * opening, icons and key filtering. Each test sets the edit mode, row and column that the grid
 * reads, then calls or messages it directly.
 */
#include "StoreyGrid.h"

#include <gtest/gtest.h>

#include <string>

#include "acedhost.h"
#include "headless.h"

namespace {
// The texts fill columns from 1 on, so the second one lands in column 2.
CItemInfo* Row(const char* text, std::initializer_list<const char*> subs) {
  CItemInfo* info = new CItemInfo;
  info->SetItemText(text);
  for (const char* s : subs) info->AddSubItemText(s);
  return info;
}

class StoreyGridTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, NULL, "test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, NULL, NULL));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 380, 200), &parent, 1001));
    for (int c = 0; c < 5; ++c) grid.InsertColumn(c, "c", LVCFMT_LEFT, 60);
    root = grid.InsertRootItem(Row("1#", {}));
    CItemInfo* storey = Row("1", {"3.0", "0.9", "1.5", "1.2"});
    storey->SetControlType(CItemInfo::combobox, 2);
    choices.AddTail("0.9");
    choices.AddTail("1.0");
    // The list is passed by address, so choices is a fixture member that outlasts the test body.
    storey->SetListData(2, &choices);
    child = grid.InsertItem(root, storey);
    // The storey row must be showing for its node to have a row index.
    grid.Expand(root, 0);
  }
  void TearDown() override { parent.DestroyWindow(); }
  CString Cell(int column) { return grid.GetCellText(grid.NodeToIndex(child), column); }

  // Declared first, so the host exists before the windows and is destroyed after them.
  kdhost::HostFixture host;
  CWnd parent;
  CStoreyGrid grid;
  CStringList choices;
  CTreeItem* root = nullptr;
  CTreeItem* child = nullptr;
};
}  // namespace

// Covers both sides of the limit: -1 is refused and 0.9 comes back, while 0 is taken.
TEST_F(StoreyGridTest, ModeThreeRefusesNegativeValues) {
  grid.m_nEditMode = 3;
  int row = grid.NodeToIndex(child);
  grid.SetSelectedItem(row);
  grid.SetCurSubItem(2);
  // The handler saves the text of the selected cell, so the point does not affect it.
  grid.SendMessage(WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_STREQ("0.9", (const char*)grid.m_strSavedText);

  headless::BeginCapture();
  grid.EditCell(row, 2, "-1");
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(u8"窗台高不能小于零")) << out;
  EXPECT_STREQ("0.9", (const char*)Cell(2));
  grid.EditCell(row, 2, "0");
  EXPECT_STREQ("0", (const char*)Cell(2));

  // Other modes take any value.
  grid.m_nEditMode = 1;
  // Column 4 would refuse -2 in mode 3.
  grid.EditCell(row, 4, "-2");
  EXPECT_STREQ("-2", (const char*)Cell(4));
}

TEST_F(StoreyGridTest, EnterOpensTheListOnlyOnListCellsAndNotInModeMinusOne) {
  int row = grid.NodeToIndex(child);
  grid.SetSelectedItem(row);
  grid.SetCurSubItem(2);
  grid.m_nEditMode = -1;
  // TRUE with no list window: mode -1 consumes the key without opening anything.
  EXPECT_TRUE(grid.OnVkReturn());
  EXPECT_EQ(nullptr, grid.GetDlgItem(IDC_STOREY_LIST));
  grid.m_nEditMode = 0;
  grid.SetCurSubItem(1);
  // Column 1 has no combo box type, so Enter is left unhandled.
  EXPECT_FALSE(grid.OnVkReturn());
  grid.SetCurSubItem(2);
  EXPECT_TRUE(grid.OnVkReturn());
  EXPECT_NE(nullptr, grid.GetDlgItem(IDC_STOREY_LIST));
}

TEST_F(StoreyGridTest, IconsAndJokeText) {
  EXPECT_EQ(2, grid.GetIcon(child));
  EXPECT_EQ(0, grid.GetIcon(root));   // expanded
  grid.Collapse(root);
  EXPECT_EQ(1, grid.GetIcon(root));
  EXPECT_EQ(0, grid.GetIcon(nullptr));
  grid.EditCell(grid.NodeToIndex(root), 0, "Bugs: Impossible");
  // The suffix must reach the row's data, not just the visible cell.
  EXPECT_STREQ("Bugs: Impossible ( ya right )", (const char*)grid.GetData(root)->GetItemText());
}

TEST_F(StoreyGridTest, EnterAndF2SwallowedOutsideEditableCells) {
  // Without the focus the grid's filter would let the keys through.
  grid.SetFocus();
  auto swallowed = [this](WPARAM key) {
    MSG msg = {};
    msg.hwnd = grid.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    return grid.PreTranslateMessage(&msg);
  };
  grid.SetSelectedItem(grid.NodeToIndex(child));
  // The columns just outside the accepted range 1 to 3.
  for (int column : {0, 4}) {
    grid.SetCurSubItem(column);
    EXPECT_TRUE(swallowed(VK_RETURN)) << column;
    EXPECT_TRUE(swallowed(VK_F2)) << column;
  }
  grid.SetCurSubItem(3);
  EXPECT_FALSE(swallowed(VK_RETURN));
  EXPECT_FALSE(swallowed(VK_F2));
  grid.SetSelectedItem(grid.NodeToIndex(root));
  EXPECT_TRUE(swallowed(VK_RETURN));
}
