/*
 * Exercises the controls of the library on headless windows: every test creates its control under
 * a parent window, drives it by sent messages or direct calls, and compares the resulting text,
 * selection, return values or notifications. Text filters are reached through WM_CHAR, clicks
 * through mouse messages, and console effects such as the beep through a capture around a single
 * message. Grid tests put a counting window in the parent's place, because edits and clicks are
 * reported to the parent. Each test builds on the state its earlier steps left, so reordering
 * steps changes the expected numbers.
 */
#include <gtest/gtest.h>

#include "afxpriv.h"
#include "dezad60.h"
#include "headless.h"

namespace {

// A top-level window to hold the controls.
class Controls : public testing::Test {
protected:
  // A fatal failure here makes gtest skip the test body, so no test goes on to create controls
  // under a missing parent.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, NULL, "test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, NULL, NULL));
  }
  // The controls are locals of the test body, so they are already destructed when this runs.
  void TearDown() override { parent.DestroyWindow(); }
  // Sends one WM_CHAR per byte, so each character meets the control's key filter separately and a
  // refused one does not stop those after it. The unsigned cast keeps bytes above 127 from being
  // sign-extended into WPARAM.
  void Type(CWnd& wnd, const char* text) {
    for (const char* p = text; *p; ++p) wnd.SendMessage(WM_CHAR, (WPARAM)(unsigned char)*p, 1);
  }
  CString Text(CWnd& wnd) {
    CString s;
    wnd.GetWindowText(s);
    return s;
  }
  CWnd parent;
};

// Parent window that counts what a grid reports. Each notification is read as an NM_GRIDVIEW
// whatever its code, so only controls that send that structure belong under it.
struct NotifySink : public CWnd {
  int clicks = 0, lastRow = -1, lastCol = -1, edits = 0;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    NM_GRIDVIEW* nm = (NM_GRIDVIEW*)lParam;
    if (nm->hdr.code == (UINT)NM_CLICK) ++clicks;
    if (nm->hdr.code == (UINT)GVN_ENDLABELEDIT) ++edits;
    // Set for every code, so an ended edit overwrites the cell of an earlier click and the other
    // way round.
    lastRow = nm->iRow;
    lastCol = nm->iColumn;
    return TRUE;
  }
};

}  // namespace

TEST_F(Controls, NumEditRefusesWhatLeavesNumberOrRange) {
  CKDNumEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 1022));
  edit.SetRange(60, 180);
  // The range 60 to 180 is checked per key: "181" passes as 1 and 18, though both are below 60,
  // and only the third key is dropped because 181 exceeds 180. "9.5.1" loses its second point and
  // the 1 still lands, giving 9.51, so two decimals must be allowed by default.
  struct Case { const char* typed; const char* shown; } cases[] = {
      {"120", "120"},   // in range
      {"181", "18"},    // the last digit would pass the upper bound
      {"6", "6"},       // short of the lower bound: the owner checks it later
      {"1a2", "12"},    // letters refused
      {"-5", "5"},      // no negative values in this range
      {"9.5.1", "9.51"},  // one point only
  };
  for (const Case& c : cases) {
    edit.SetWindowText("");
    Type(edit, c.typed);
    EXPECT_STREQ((LPCTSTR)Text(edit), c.shown) << c.typed;
  }
  edit.SetWindowText("150");
  EXPECT_DOUBLE_EQ(edit.GetValue(), 150);
  // Read as every typed number is: no leading number of a longer text.
  for (const char* none : {"", "1 50", "150abc", "0x10", "nan"}) {
    edit.SetWindowText(none);
    EXPECT_EQ(0, edit.GetValue()) << none;
  }
  // Surrounding blanks, a plus sign and an exponent are valid when the whole text is read,
  // although the exponent key is refused while typing in the next test.
  edit.SetWindowText(" +1.5e2 ");
  EXPECT_DOUBLE_EQ(edit.GetValue(), 150);
  EXPECT_TRUE(edit.IsInRange());
  edit.SetWindowText("6");
  EXPECT_FALSE(edit.IsInRange());
  // The text is still "6", below 60: only switching the range off makes it pass. That also lets
  // "-1.2" through below, while "1.25" fails for having two decimals where one is allowed.
  edit.m_bRange = FALSE;
  EXPECT_TRUE(edit.IsInRange());
  edit.m_nDecimals = 1;
  EXPECT_FALSE(edit.IsAcceptable("1.25"));
  EXPECT_TRUE(edit.IsAcceptable("-1.2"));
}

// A refused key is told (a beep) and leaves the text, caret and selection as
// they were; an accepted key is silent.
TEST_F(Controls, NumEditTellsARefusedKeyAndKeepsTextAndCaret) {
  CKDNumEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 1023));
  // Start state, key and verdict. In the selection case 1 to 3 covers "2." of "12.5", which an
  // accepted key would have replaced.
  struct Case {
    double min, max;
    int decimals;
    const char* text;
    int selStart, selEnd;
    char key;
    bool refused;
  } cases[] = {
      {0, 10000, 0, "5", 1, 1, '.', true},        // storey count: no point
      {0, 10, 0, "1", 1, 1, '1', true},           // control hours: 11 is past the range
      {0, 10000, -1, "1", 1, 1, 'e', true},       // spacing: no exponent
      {0, 10000, -1, "1", 1, 1, '-', true},       // nor a sign
      {0, 10000, -1, "12.5", 1, 3, 'x', true},    // a selection stays selected
      {0, 10000, -1, "12.5", 0, 0, '-', true},    // no negative values in the range
      {-90, 90, -1, "12", 0, 0, '-', false},      // a sign first where the range has negatives
      {0, 10000, -1, "1", 1, 1, '.', false},
  };
  for (const Case& c : cases) {
    // One edit serves all cases, so range, decimals, text and selection are set anew each time;
    // the selection comes last because it refers to the new text.
    edit.SetRange(c.min, c.max);
    edit.m_nDecimals = c.decimals;
    edit.SetWindowText(c.text);
    edit.SetSel(c.selStart, c.selEnd);
    // The capture spans the key message alone, so an exact comparison with one beep or with
    // nothing is possible.
    headless::BeginCapture();
    edit.SendMessage(WM_CHAR, (WPARAM)(unsigned char)c.key, 1);
    const std::string out = headless::EndCapture();
    int start = -1, end = -1;
    edit.GetSel(start, end);
    const std::string what = std::string(c.text) + " + " + c.key;
    if (c.refused) {
      EXPECT_EQ("[beep]\n", out) << what;
      EXPECT_STREQ(c.text, (LPCTSTR)Text(edit)) << what;
      EXPECT_EQ(c.selStart, start) << what;
      EXPECT_EQ(c.selEnd, end) << what;
    } else {
      EXPECT_EQ("", out) << what;
      EXPECT_NE(std::string(c.text), std::string((LPCTSTR)Text(edit))) << what;
    }
  }
}

TEST_F(Controls, LabelLinkNotifiesParentAndIconIsSet) {
  CLabel label;
  ASSERT_TRUE(label.Create("现状窗户：", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 604));
  // Without parent notification the click takes the shell path, which only records the label's
  // text; the capture is searched for it.
  label.SetLink(TRUE, FALSE);
  headless::BeginCapture();
  label.SendMessage(WM_LBUTTONDOWN, 0, 0);
  std::string out = headless::EndCapture();
  EXPECT_NE(out.find(u8"现状窗户"), std::string::npos) << out;
  SetKeldarwareIcon(&parent);
  EXPECT_NE(parent.GetIcon(TRUE), (HICON)NULL);
  SetKeldarwareIcon(nullptr);  // harmless
}

TEST_F(Controls, PropertyListKeepsNamesAndValues) {
  CPropertyList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 100));
  list.AddItem("层高", "3.0");
  list.AddItem("方式", "A", PIT_COMBO, "A|B");
  // The combo row accepts B from "A|B" and refuses C without losing B, as the values read below
  // show. Index 5 lies beyond the two rows.
  EXPECT_TRUE(list.SetPropValue(1, "B"));
  EXPECT_FALSE(list.SetPropValue(1, "C"));
  EXPECT_FALSE(list.SetPropValue(5, "x"));
  CStringArray names, values;
  list.GetAllNames(names);
  list.GetAllValues(values);
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_STREQ((LPCTSTR)names[0], "层高");
  EXPECT_STREQ((LPCTSTR)values[1], "B");
  // The list box's own row count has to stay in step with the stored properties.
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(Controls, GridEditsCellsAndNotifies) {
  NotifySink sink;
  ASSERT_TRUE(sink.CreateEx(0, NULL, "sink", WS_POPUP, 0, 0, 300, 300, NULL, NULL));
  CKDGridCtrl grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 240, 200), &sink, 32930));
  grid.SetColumnCount(3);
  // Expected to bring a row into being on a grid that starts with none: the heading goes into row
  // 0, the inserted row becomes row 1 and the count reaches 2.
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetItemText(0, 1, "层高");
  int row = grid.InsertRow("1");
  grid.SetItemText(row, 1, "3");
  EXPECT_EQ(grid.GetRowCount(), 2);
  EXPECT_EQ(grid.GetTextBkColor(), RGB(255, 255, 224));

  EXPECT_TRUE(grid.EditCell(row, 1, "4.5"));
  EXPECT_STREQ((LPCTSTR)grid.GetItemText(row, 1), "4.5");
  EXPECT_EQ(sink.edits, 1);
  EXPECT_FALSE(grid.EditCell(0, 1, "x"));    // fixed row
  EXPECT_FALSE(grid.EditCell(row, 0, "x"));  // fixed column
  grid.SetItemState(row, 2, GVIS_READONLY);
  EXPECT_FALSE(grid.EditCell(row, 2, "x"));
  EXPECT_FALSE(grid.EditCell(9, 9, "x"));

  // A click at (100, 25) is row 1, column 1 (80 by 20 cells).
  grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 25));
  EXPECT_EQ(sink.clicks, 1);
  EXPECT_EQ(sink.lastRow, 1);
  EXPECT_EQ(sink.lastCol, 1);
  EXPECT_TRUE(grid.DeleteRow(row));
  EXPECT_EQ(grid.GetRowCount(), 1);
  // The sink is a top-level window of its own, which the fixture's TearDown does not reach.
  sink.DestroyWindow();
}

// The in-place editors of the grid and the property list: opened over the
// cell with its text selected; Enter and leaving take the text, Escape drops
// it; captions, fixed and read-only cells open none.
TEST_F(Controls, InPlaceEditorsTakeWhatTheyEndWith) {
  NotifySink sink;
  ASSERT_TRUE(sink.CreateEx(0, NULL, "sink", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, NULL, NULL));
  CKDGridCtrl grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 240, 200), &sink, 32930));
  grid.SetColumnCount(3);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetRowCount(2);
  grid.SetItemText(1, 1, "3");
  grid.SetItemState(1, 2, GVIS_READONLY);
  CPropertyList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &sink, 487));
  list.SetDivider(100);
  list.AddItem("窗组编号", "室内外高差(m)", PIT_CAPTION);
  list.AddItem("C1", "0.450", PIT_NUMBER);
  // Exists only to take the focus away from an open editor.
  CButton other;
  ASSERT_TRUE(other.Create("x", WS_CHILD | WS_VISIBLE, CRect(250, 250, 290, 290), &sink, 1));

  struct Ending {
    const char* how;
    UINT key;  // 0: the focus leaves
    bool taken;
  };
  for (const Ending& e : {Ending{"Enter", VK_RETURN, true}, Ending{"Escape", VK_ESCAPE, false},
                          Ending{"leaving", 0, true}}) {
    SCOPED_TRACE(e.how);
    // Control 0 is the grid and 1 the property list, so three endings give six rounds.
    for (int control = 0; control < 2; ++control) {
      // The sink's counter runs on across rounds, so each round compares with its value at the
      // start.
      const int edits = sink.edits;
      ASSERT_TRUE(control == 0 ? grid.BeginEditCell(1, 1) : list.EditValue(1));
      // The editor is not exposed by its owner; it is found through the focus it takes on opening.
      CWnd* editor = CWnd::GetFocus();
      ASSERT_NE(nullptr, editor);
      EXPECT_EQ((int)kInPlaceEditId, editor->GetDlgCtrlID());
      int from = -1, to = -1;
      ((CEdit*)editor)->GetSel(from, to);
      EXPECT_EQ(0, from);
      // The whole text is selected: one character for "3", five for "0.450".
      EXPECT_EQ(control == 0 ? 1 : 5, to);
      editor->SetWindowText("-7");
      if (e.key) {
        editor->SendMessage(WM_KEYDOWN, e.key, 1);
      } else {
        other.SetFocus();
      }
      // GetDlgItem looks among direct children, so each window that could have been the editor's
      // parent is asked.
      EXPECT_EQ(nullptr, sink.GetDlgItem(kInPlaceEditId));
      EXPECT_EQ(nullptr, grid.GetDlgItem(kInPlaceEditId));
      EXPECT_EQ(nullptr, list.GetDlgItem(kInPlaceEditId));
      const CString shown = control == 0 ? grid.GetItemText(1, 1) : list.GetPropItem(1)->m_curValue;
      EXPECT_STREQ(e.taken ? "-7" : (control == 0 ? "3" : "0.450"), (LPCTSTR)shown) << control;
      if (control == 0) {
        // Exactly one notification for a taken edit and none for Escape; an ending reported twice
        // would show here.
        EXPECT_EQ(edits + (e.taken ? 1 : 0), sink.edits);
      }
      // Restores the starting texts, on which the next round's selection lengths and the Escape
      // comparison depend.
      grid.SetItemText(1, 1, "3");
      list.SetPropValue(1, "0.450");
    }
  }
  EXPECT_FALSE(grid.BeginEditCell(0, 1));  // fixed
  EXPECT_FALSE(grid.BeginEditCell(1, 2));  // read-only
  EXPECT_FALSE(list.EditValue(0));         // caption
  // The script reaches cells by their rectangles.
  RECT r{};
  EXPECT_TRUE(grid.SendMessage(WM_KDCELLRECT, MAKEWPARAM(1, 1), (LPARAM)&r));
  // With cells of 80 by 20, column 1 spans 80 to 160 and row 1 spans 20 to 40.
  EXPECT_EQ(CRect(80, 20, 160, 40), CRect(r));
  EXPECT_FALSE(grid.SendMessage(WM_KDCELLRECT, MAKEWPARAM(5, 1), (LPARAM)&r));
  EXPECT_TRUE(list.SendMessage(WM_KDCELLRECT, MAKEWPARAM(1, 1), (LPARAM)&r));
  // The value part starts at the divider set above. The rectangle last held the grid's 80, so 100
  // shows that the list filled it in.
  EXPECT_EQ(100, r.left);
  sink.DestroyWindow();
}

namespace {
// Validation in an override, as a window's grid does.
struct CheckedGrid : public CSuperGridCtrl {
  // Counts refused updates too, since it is raised before the check.
  int updates = 0;
  BOOL OnUpdateListViewItem(CTreeItem* item, LV_ITEM* lv) override {
    ++updates;
    // Column 1 is sub-item 0 of the row's data. Returning before the base call leaves the stored
    // text as it was.
    if (lv->iSubItem == 1 && atof(lv->pszText) < 0) return FALSE;
    return CSuperGridCtrl::OnUpdateListViewItem(item, lv);
  }
};

// Builds a row on the heap: text for column 0, subs for the columns from 1 on. The tests hand it
// to the grid and do not delete it, as InsertRootItem takes ownership.
CItemInfo* Row(const char* text, std::initializer_list<const char*> subs) {
  CItemInfo* info = new CItemInfo;
  info->SetItemText(text);
  for (const char* s : subs) info->AddSubItemText(s);
  return info;
}
}  // namespace

TEST_F(Controls, TreeGridHoldsRootAndChildRowsWithEditableCells) {
  CheckedGrid grid;
  ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 32913));
  for (int c = 0; c < 3; ++c) grid.InsertColumn(c, "c", LVCFMT_LEFT, 60);
  CTreeItem* a = grid.InsertRootItem(Row("A", {"1", "2"}));
  CTreeItem* b = grid.InsertRootItem(Row("B", {"3"}));
  CTreeItem* a1 = grid.InsertItem(a, Row("a1", {"10", "20"}));
  CTreeItem* a2 = grid.InsertItem(a, Row("a2", {"11"}));
  EXPECT_EQ(grid.GetRootCount(), 2);
  EXPECT_EQ(grid.GetRootItem(1), b);
  EXPECT_EQ(grid.NumChildren(a), 2);
  EXPECT_EQ(grid.GetParentItem(a1), a);

  // Children in order through the position walk.
  POSITION pos = grid.GetHeadPosition(a);
  // Each call returns the child at the position and moves it on; after the last child the position
  // is null, which ends a walk.
  EXPECT_EQ(grid.GetNextChild(a, pos), a1);
  EXPECT_EQ(grid.GetNextChild(a, pos), a2);
  EXPECT_EQ(pos, (POSITION)NULL);
  EXPECT_EQ(grid.GetHeadPosition(b), (POSITION)NULL);

  // Collapsed at first; expanding shows the children below their row.
  EXPECT_TRUE(grid.IsCollapsed(a));
  EXPECT_EQ(grid.NodeToIndex(a1), -1);
  EXPECT_EQ(grid.GetItemCount(), 2);
  // The visible order becomes A, a1, a2, B, which gives the indexes 1 and 3 and the count of 4
  // below.
  grid.Expand(a, grid.NodeToIndex(a));
  EXPECT_FALSE(grid.IsCollapsed(a));
  EXPECT_EQ(grid.NodeToIndex(a1), 1);
  EXPECT_EQ(grid.NodeToIndex(b), 3);
  EXPECT_EQ(grid.GetItemCount(), 4);
  EXPECT_STREQ((LPCTSTR)grid.GetItemText(1, 2), "20");

  // Editable cells go through the override.
  EXPECT_EQ(grid.GetSelectedItem(), -1);
  grid.SetSelectedItem(2);
  EXPECT_EQ(grid.GetSelectedItem(), 2);
  EXPECT_TRUE(grid.EditCell(2, 1, "12.5"));
  EXPECT_STREQ((LPCTSTR)grid.GetData(a2)->GetSubItem(0), "12.5");
  EXPECT_STREQ((LPCTSTR)grid.GetItemText(2, 1), "12.5");
  EXPECT_FALSE(grid.EditCell(2, 1, "-1"));
  EXPECT_STREQ((LPCTSTR)grid.GetData(a2)->GetSubItem(0), "12.5");
  EXPECT_TRUE(grid.EditCell(0, 0, "A*"));
  EXPECT_STREQ((LPCTSTR)grid.GetData(a)->GetItemText(), "A*");
  // Three calls: "12.5", the refused "-1" and "A*".
  EXPECT_EQ(grid.updates, 3);

  // The list's label edit ends in the column last clicked.
  CRect cell;
  // The click point is derived from the cell's rectangle, so it hits column 2 wherever the list
  // places its rows.
  ASSERT_TRUE(grid.GetSubItemRect(1, 2, LVIR_BOUNDS, cell));
  grid.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(cell.left + 5, cell.top + 2));
  EXPECT_EQ(grid.GetCurSubItem(), 2);
  CEdit* label = grid.EditLabel(1);
  ASSERT_NE(label, nullptr);
  label->SetWindowText("21");
  grid.CancelEditLabel();  // ended without the text
  EXPECT_STREQ((LPCTSTR)grid.GetData(a1)->GetSubItem(1), "20");
  // Cancelling ended the first edit, so a new one is opened and its pointer fetched again. Enter
  // then stores the text in sub-item 1, the current column, and the row's main text stays "a1".
  label = grid.EditLabel(1);
  ASSERT_NE(label, nullptr);
  label->SetWindowText("21");
  label->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_STREQ((LPCTSTR)grid.GetData(a1)->GetSubItem(1), "21");
  EXPECT_STREQ((LPCTSTR)grid.GetData(a1)->GetItemText(), "a1");

  // Icons by state, data copies, deletion.
  EXPECT_EQ(grid.GetIcon(a), 0);
  EXPECT_EQ(grid.GetIcon(b), 2);
  grid.GetData(a1)->SetControlType(CItemInfo::combobox, 2);
  CItemInfo* copy = grid.CopyData(grid.GetData(a1));
  EXPECT_EQ(copy->GetControlType(2), 1);
  EXPECT_STREQ((LPCTSTR)copy->GetSubItem(1), "21");
  // The copy belongs to the caller, not to the grid.
  delete copy;
  // Takes a1 out of the tree, so the pointer is not used from here on; a2 remains until the
  // collapse hides it, leaving A and B.
  EXPECT_TRUE(grid.DeleteItemEx(a1));
  EXPECT_EQ(grid.NumChildren(a), 1);
  grid.Collapse(a);
  EXPECT_EQ(grid.GetItemCount(), 2);
  grid.DeleteAll();
  EXPECT_EQ(grid.GetRootCount(), 0);
  EXPECT_EQ(grid.GetItemCount(), 0);
}
