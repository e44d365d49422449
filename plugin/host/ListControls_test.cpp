// The check-box list and the editable list in a dialog of the headless host.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "CheckListCtrl.h"
#include "EditListCtrl.h"
#include "acedhost.h"
#include "headless.h"
#include "rxregsvc.h"
#include "aced.h"

namespace {

enum { IDD_LISTS = 9610, IDC_LISTA = 300 };
const AFX_DLGITEM kItems[] = {
    {WC_LISTVIEW, "", IDC_LISTA, 0, 0, 200, 120, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0},
};
const AFX_DLGTEMPLATE kTemplate = {IDD_LISTS, "lists", 0, 0, 220, 140, WS_POPUP | WS_VISIBLE, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

// Counts how often the command typed by the check list really ran. It is shared by the whole
// program, so a test sets it to 0 before counting.
int g_answers = 0;
void CountAnswer() { ++g_answers; }

// Row 0 spans y 17-32 under the header, row 1 y 33-48; columns 60 wide.
CPoint Cell(int row, int col) { return CPoint(col * 60 + 30, 17 + row * 16 + 8); }

// A dialog with a list of three rows and three columns for one test. Row r holds "r", "a" + r and
// "b" + r, so cell (1, 2) reads "b1" and any mix-up of row and column shows in the text.
template <class List>
struct ListDialog {
  CDialog dlg;
  List list;
  ListDialog() {
    AfxRegisterDialogTemplate(&kTemplate);
    EXPECT_TRUE(dlg.Create(IDD_LISTS));
    // Ties the list object to the control the template has already created; the columns and rows
    // below need that window.
    EXPECT_TRUE(list.SubclassDlgItem(IDC_LISTA, &dlg));
    // Cell relies on the width of 60: Cell(1, 2) is the point (150, 41), inside column 2 (120 to
    // 180) and row 1 (33 to 48).
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, "c", LVCFMT_LEFT, 60);
    for (int r = 0; r < 3; ++r) {
      list.InsertItem(r, std::to_string(r).c_str());
      list.SetItemText(r, 1, ("a" + std::to_string(r)).c_str());
      list.SetItemText(r, 2, ("b" + std::to_string(r)).c_str());
    }
  }
  // The body runs before the members are destroyed, so the window goes while the list object
  // attached to it still exists.
  ~ListDialog() { dlg.DestroyWindow(); }
  void Click(CPoint p) { list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
};

// Gives null when no edit is open: a missing child yields a null handle, and a cast of a null
// pointer stays null. The tests use this both to reach the editor and to prove that it has closed.
CCellEdit* Editor(CListCtrl& list) {
  return dynamic_cast<CCellEdit*>(CWnd::FromHandlePermanent(::GetDlgItem(list.m_hWnd, 1001)));
}

void Type(CWnd* w, const char* text) {
  // The step through unsigned char keeps a byte above 127 from being sign-extended into a huge
  // character code.
  for (const char* p = text; *p; ++p) w->SendMessage(WM_CHAR, (WPARAM)(unsigned char)*p, 1);
}

}  // namespace

TEST(CheckListCtrl, ClickTogglesBoxesAndTypesTheCommandOnce) {
  kdhost::HostFixture host;
  acedRegCmds->addCommand("KD_CHECKLIST_TEST", "LOGDLGANSWERCHECKLIST", "LOGDLGANSWERCHECKLIST", ACRX_CMD_MODAL,
                          CountAnswer);
  g_answers = 0;
  {
    // The inner block destroys the dialog before the test command is removed.
    ListDialog<CCheckListCtrl> d;
    CCheckListCtrl& list = d.list;
    EXPECT_EQ(list.m_nRow, -1);
    EXPECT_EQ(list.m_nCol, -1);
    // Box states as this test uses them: 0 is no box, 1 ticked, 2 unticked. Rows and columns run
    // from 0 to 2, so the two calls after this one, with column 3 and row 3, are refused.
    ASSERT_TRUE(list.SetCellCheck(1, 2, 1));
    EXPECT_FALSE(list.SetCellCheck(1, 3, 1));
    EXPECT_FALSE(list.SetCellCheck(3, 0, 1));

    d.Click(Cell(1, 2));   // ticked -> unticked
    // The click only queues the command text. Running an empty script lets the host work it off,
    // and g_answers can rise only then.
    host.Run(std::vector<std::string>{});
    EXPECT_EQ(list.GetCellCheck(1, 2), 2);
    EXPECT_EQ(list.m_nToggle, 0);
    EXPECT_EQ(list.m_nRow, 1);
    EXPECT_EQ(list.m_nCol, 2);
    // The row text comes from column 1, whichever column was clicked; the cell text is that of the
    // clicked cell.
    EXPECT_EQ(std::string(list.m_strRowText), "a1");
    EXPECT_EQ(std::string(list.m_strCellText), "b1");
    EXPECT_EQ(g_answers, 1);

    d.Click(Cell(1, 2));   // and back
    host.Run(std::vector<std::string>{});
    EXPECT_EQ(list.GetCellCheck(1, 2), 1);
    EXPECT_EQ(list.m_nToggle, 1);
    EXPECT_EQ(g_answers, 2);

    // A cell without a box keeps the click but types nothing.
    d.Click(Cell(2, 1));
    host.Run(std::vector<std::string>{});
    EXPECT_EQ(list.m_nRow, 2);
    EXPECT_EQ(list.m_nCol, 1);
    EXPECT_EQ(std::string(list.m_strCellText), "a2");
    EXPECT_EQ(list.m_nToggle, 1);
    EXPECT_EQ(g_answers, 2);

    // Below the rows: no row, no column.
    d.Click(CPoint(30, 110));
    // The last row ends at y 64, so the click at 110 hits none, and both indexes return to their
    // starting value of -1.
    EXPECT_EQ(list.m_nRow, -1);
    EXPECT_EQ(list.m_nCol, -1);

    EXPECT_FALSE(list.DeleteItem(3));
    EXPECT_FALSE(list.DeleteItem(-1));
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(list.GetItemCount(), 2);
    // The former row 2, which never had a box, has moved up to row 1. A 1 here would mean that the
    // deleted row's tick had stayed behind.
    EXPECT_EQ(list.GetCellCheck(1, 2), 0);
    list.SetCellCheck(0, 0, 2);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
  }
  acedRegCmds->removeGroup("KD_CHECKLIST_TEST");
}

TEST(EditListCtrl, EditStoresTheTextWhenTheCellIsLeft) {
  ListDialog<CEditListCtrl> d;
  CEditListCtrl& list = d.list;
  d.Click(Cell(0, 1));
  CCellEdit* edit = Editor(list);
  ASSERT_NE(edit, nullptr);
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(std::string(text), "a0");
  EXPECT_EQ(CWnd::GetFocus(), edit);
  // Emptied first, so the typed text replaces "a0" instead of being added to it.
  edit->SetWindowText("");
  Type(edit, "12.5");
  list.SetFocus();   // leaving the cell ends the edit
  EXPECT_EQ(Editor(list), nullptr);
  EXPECT_EQ(std::string(list.GetItemText(0, 1)), "12.5");

  // Escape keeps the old text.
  edit = list.EditSubItem(1, 2);
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText("");
  Type(edit, "9");
  // Escape must drop the "9" typed above, so the cell still reads "b1" afterwards.
  edit->SendMessage(WM_CHAR, VK_ESCAPE, 1);
  EXPECT_EQ(Editor(list), nullptr);
  EXPECT_EQ(std::string(list.GetItemText(1, 2)), "b1");
}

TEST(EditListCtrl, TabAndEnterMoveBetweenCells) {
  ListDialog<CEditListCtrl> d;
  CEditListCtrl& list = d.list;
  CCellEdit* edit = list.EditSubItem(0, 0);
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText("");
  Type(edit, "7");
  edit->SendMessage(WM_CHAR, VK_TAB, 1);   // next column, text stored
  EXPECT_EQ(std::string(list.GetItemText(0, 0)), "7");
  edit = Editor(list);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetItem(), 0);
  EXPECT_EQ(edit->GetSubItem(), 1);

  // Enter goes from (0, 1) to (1, 0): down one row and back to the first column, not straight
  // down.
  edit->SendMessage(WM_CHAR, VK_RETURN, 1);   // column 0 of the next row
  edit = Editor(list);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetItem(), 1);
  EXPECT_EQ(edit->GetSubItem(), 0);

  // Tab from column 2 of the last row is refused: the editor stays.
  list.SetFocus();
  edit = list.EditSubItem(2, 2);
  ASSERT_NE(edit, nullptr);
  // Cell (2, 2) is the last one, so Tab has no next cell and must leave the same editor open with
  // the focus.
  edit->SendMessage(WM_CHAR, VK_TAB, 1);
  EXPECT_EQ(Editor(list), edit);
  EXPECT_EQ(CWnd::GetFocus(), edit);
  // Arrow keys produce no character, so this goes as WM_KEYDOWN, unlike Tab and Enter. The column
  // is kept: (2, 2) becomes (1, 2).
  edit->SendMessage(WM_KEYDOWN, VK_UP, 1);   // the row above
  edit = Editor(list);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetItem(), 1);
  EXPECT_EQ(edit->GetSubItem(), 2);
}

TEST(EditListCtrl, KeysFromTheScriptReachTheEditor) {
  ListDialog<CEditListCtrl> d;
  CEditListCtrl& list = d.list;
  // The verbs have to be registered before RunVerb can carry out the "dlg" lines below.
  AfxRegisterScriptVerbs();
  std::string error;
  ASSERT_NE(list.EditSubItem(0, 0), nullptr);
  ASSERT_TRUE(headless::RunVerb("dlg lists key tab", error)) << error;
  CCellEdit* edit = Editor(list);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetSubItem(), 1);
  // Ctrl+End moves to the last row but keeps the column, from (0, 1) to (2, 1).
  ASSERT_TRUE(headless::RunVerb("dlg lists key ctrl+end", error)) << error;
  edit = Editor(list);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetItem(), 2);
  EXPECT_EQ(edit->GetSubItem(), 1);
  ASSERT_TRUE(headless::RunVerb("dlg lists key escape", error)) << error;
  EXPECT_EQ(Editor(list), nullptr);
  EXPECT_TRUE(d.dlg.IsWindowVisible());   // Escape ended the edit, not the dialog
}

TEST(EditListCtrl, RefusedCellsAndReadOnlyClicks) {
  ListDialog<CEditListCtrl> d;
  CEditListCtrl& list = d.list;
  EXPECT_EQ(list.EditSubItem(3, 0), nullptr);    // no such row
  EXPECT_EQ(list.EditSubItem(0, 3), nullptr);    // no such column
  // Widths 4 and 5 pin the limit from both sides: at 4 the cell is refused, at 5 it can be edited.
  list.SetColumnWidth(2, 4);
  EXPECT_EQ(list.EditSubItem(0, 2), nullptr);    // too narrow
  list.SetColumnWidth(2, 5);
  EXPECT_NE(list.EditSubItem(0, 2), nullptr);
  // Closes the editor opened above, so the checks that follow start without one.
  list.SetFocus();
  list.SetColumnWidth(2, 60);

  list.m_readOnlyCols.Add(0);
  EXPECT_EQ(list.EditSubItem(1, 0), nullptr);
  d.Click(Cell(1, 0));
  EXPECT_EQ(Editor(list), nullptr);
  d.Click(Cell(1, 1));   // the next click on an editable column edits
  EXPECT_NE(Editor(list), nullptr);

  // Starts at -2, neither a real column nor the usual -1, so a value that HitTestEx never wrote
  // would be noticed.
  int col = -2;
  EXPECT_EQ(list.HitTestEx(Cell(2, 2), &col), 2);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(list.HitTestEx(CPoint(30, 110), &col), -1);
}

TEST(EditListCtrl, TypingWidensTheEditorUpToTheListEdge) {
  ListDialog<CEditListCtrl> d;
  CEditListCtrl& list = d.list;
  list.SetColumnWidth(0, 100);
  list.SetColumnWidth(1, 20);   // column 1 spans x 100-120
  CCellEdit* edit = list.EditSubItem(0, 1);
  ASSERT_NE(edit, nullptr);
  CRect before;
  edit->GetWindowRect(before);
  edit->SetWindowText("");
  // Column 1 is only 20 wide, too narrow for four digits, so the editor has to grow beyond its
  // cell.
  Type(edit, "1234");
  CRect grown;
  edit->GetWindowRect(grown);
  EXPECT_GT(grown.Width(), before.Width());
  // Nineteen characters in all would run past the list, so the right edge has to stop exactly at
  // the client area's edge.
  Type(edit, "567890123456789");
  CRect rc, client;
  edit->GetWindowRect(rc);
  // GetWindowRect answers in screen coordinates; both edges must be in the list's own before they
  // are compared.
  list.ScreenToClient(rc);
  list.GetClientRect(client);
  EXPECT_EQ(rc.right, client.right);
}

namespace {

// Its first report of an ended edit fails, short of memory.
class CFailingReportList : public CEditListCtrl {
 public:
  int reports = 0;

 protected:
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) override {
    // Throws before the base class sees the report, so the first attempt stores nothing; from the
    // second on, reports pass through as usual.
    if (++reports == 1) throw std::bad_alloc();
    CEditListCtrl::OnEndLabelEdit(pNMHDR, pResult);
  }
};

}  // namespace

// An Enter whose report failed fails whole: the editor stays with its text
// and reports it when the cell is left.
TEST(EditListCtrl, AFailedReportIsMadeAgainWhenTheCellIsLeft) {
  // Starts from no recorded boxes, so the count of one below belongs to this test alone. The same
  // call at the end keeps that box out of later tests.
  headless::ClearFailureBoxes();
  ListDialog<CFailingReportList> d;
  CFailingReportList& list = d.list;
  CCellEdit* edit = list.EditSubItem(0, 1);
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText("");
  Type(edit, "7");
  edit->SendMessage(WM_CHAR, VK_RETURN, 1);
  EXPECT_EQ(1, list.reports);
  EXPECT_EQ(1u, headless::FailureBoxes().size());
  EXPECT_EQ(Editor(list), edit);
  // The failed Enter neither stored the text nor moved on: the cell still reads "a0" while the
  // open editor holds "7".
  EXPECT_EQ(std::string(list.GetItemText(0, 1)), "a0");
  // Leaving the cell makes the second report, which succeeds, stores the "7" and closes the
  // editor.
  list.SetFocus();
  EXPECT_EQ(2, list.reports);
  EXPECT_EQ(Editor(list), nullptr);
  EXPECT_EQ(std::string(list.GetItemText(0, 1)), "7");
  headless::ClearFailureBoxes();
}
