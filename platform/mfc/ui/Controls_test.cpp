// Message boxes, menus, list and tree views, trackbar, tool tips and the common
// dialogs, each driven as a person would through the script.
#include <gtest/gtest.h>

#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxext.h"
#include "afxwin.h"
#include "headless.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Captured output is UTF-8; the literals here are GBK.
std::string U(const std::string& gbk) { return headless::GbkToUtf8(gbk); }

// Runs one script line and gives "" when it succeeds. A failure gets the "error: " prefix, so it
// is never equal to "" and the text shows up in the failed expectation.
std::string Verb(const std::string& line) {
  std::string error;
  return headless::RunVerb(line, error) ? "" : "error: " + error;
}

// The cases cover an answer by English word ("no"), by button caption ("取消") and by button id ("7"
// is IDNO). With nothing queued the default button is taken, which MB_DEFBUTTON2 moves to 否. An
// answer that fits no button also falls back to the default, and the printed line says so.
TEST(MessageBoxTest, PrintsAndTakesTheAnswerOrTheDefaultButton) {
  AfxRegisterScriptVerbs();
  struct Case {
    UINT type;
    const char* answer;   // nullptr: none queued
    int result;
    const char* printed;
  } cases[] = {
      {MB_OK, nullptr, IDOK, "[AutoCAD] 完成\n[确定] -> 确定\n"},
      {MB_YESNO, "no", IDNO, "[AutoCAD] 完成\n[是(Y)] [否(N)] -> 否(N)\n"},
      {MB_YESNO | MB_DEFBUTTON2, nullptr, IDNO, "[AutoCAD] 完成\n[是(Y)] [否(N)] -> 否(N)\n"},
      {MB_OKCANCEL, "取消", IDCANCEL, "[AutoCAD] 完成\n[确定] [取消] -> 取消\n"},
      {MB_YESNOCANCEL, "7", IDNO, "[AutoCAD] 完成\n[是(Y)] [否(N)] [取消] -> 否(N)\n"},
      {MB_OK, "yes", IDOK, "[AutoCAD] 完成\n[确定] -> 确定 (answer \"yes\" is not a button of this box)\n"},
  };
  for (const Case& c : cases) {
    // An answer left over from an earlier case would be taken by the next box, so the queue starts
    // empty each time.
    headless::ClearAnswers();
    if (c.answer) {
      EXPECT_EQ("", Verb(std::string("answer ") + c.answer));
    }
    headless::BeginCapture();
    EXPECT_EQ(c.result, AfxMessageBox("完成", c.type));
    EXPECT_EQ(U(c.printed), headless::EndCapture());
  }
  headless::BeginCapture();
  // The plain API call brings its own caption, which is printed in place of the application's
  // name. The line break in the text is printed as it stands.
  EXPECT_EQ(IDOK, ::MessageBox(NULL, "两行\n文字", "标题", MB_OK | MB_ICONWARNING));
  EXPECT_EQ(U("[标题] 两行\n文字\n[确定] -> 确定\n"), headless::EndCapture());
}

// An exception reports in the application's message box, answered from the
// script; without an icon of the caller's, with the error icon, so it counts
// among the failure boxes.
TEST(MessageBoxTest, ExceptionsReportInAFailureBox) {
  AfxRegisterScriptVerbs();
  struct Case {
    UINT type;
    const char* answer;
    int result;
    const char* buttons;
    bool failure;
  } cases[] = {
      {0, nullptr, IDOK, "[确定] -> 确定\n", true},
      {MB_OK | MB_ICONSTOP, nullptr, IDOK, "[确定] -> 确定\n", true},
      {MB_RETRYCANCEL, "Cancel", IDCANCEL, "[重试(R)] [取消] -> 取消\n", true},
      {MB_OK | MB_ICONWARNING, nullptr, IDOK, "[确定] -> 确定\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    headless::ClearAnswers();
    // The count checked below is exactly 1 or 0, so boxes from earlier cases have to go first.
    headless::ClearFailureBoxes();
    if (c.answer) {
      EXPECT_EQ("", Verb(std::string("answer ") + c.answer));
    }
    // The exception lives on the heap because Delete() below frees it, as MFC expects of an
    // exception made with new.
    CFileException* e = new CFileException(CFileException::diskFull, -1, "日照.doc");
    headless::BeginCapture();
    EXPECT_EQ(c.result, e->ReportError(c.type));
    EXPECT_EQ(U(std::string("[AutoCAD] 访问 日照.doc 时磁盘已满。\n") + c.buttons), headless::EndCapture());
    e->Delete();
    EXPECT_EQ(c.failure ? 1u : 0u, headless::FailureBoxes().size());
  }
  headless::ClearFailureBoxes();
}

// ---- A window holding the controls, recording what reaches it ----
const UINT ID_PARAM = 32800, ID_ROOF = 32801, ID_HELP_ITEM = 32802, ID_NEW = 32803, ID_TOOL_A = 32850,
           ID_TOOL_B = 32851;
// MF_POPUP opens a sub-menu and MF_END closes it, so the top level has two entries. The first
// sub-menu counts three items, the separator among them at position 1.
const AFX_MENUITEM kMenu[] = {
    {MF_POPUP, 0, "参数"},
    {MF_STRING, ID_PARAM, "参数设置"},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING | MF_GRAYED, ID_ROOF, "屋顶"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "帮助"},
    {MF_STRING, ID_HELP_ITEM, "帮助主题"},
    {MF_END, 0, NULL},
};
// The 0 is MFC's separator id and takes a position of its own, so ID_TOOL_B is at index 2, not 1.
// OnInitDialog therefore finds the button through CommandToIndex.
const UINT kToolBar[] = {ID_TOOL_A, 0, ID_TOOL_B};
enum { IDD_HOST = 9200, IDC_LIST = 300, IDC_SLIDER = 301, IDC_TREE = 302, IDC_LABEL = 303 };
const AFX_DLGITEM kItems[] = {
    {WC_LISTVIEW, "", IDC_LIST, 0, 40, 200, 100, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0},
    {TRACKBAR_CLASS, "", IDC_SLIDER, 0, 150, 200, 20, WS_VISIBLE | TBS_AUTOTICKS, 0},
    {WC_TREEVIEW, "", IDC_TREE, 210, 40, 100, 100, WS_VISIBLE | TVS_HASBUTTONS, 0},
    DLG_LTEXT("城市", IDC_LABEL, 210, 150, 40, 10, 0),
};
// The 9300 is the id under which kMenu gets registered. Both dialog classes here are built from
// this template, so it and the menu are registered before any Create.
const AFX_DLGTEMPLATE kTemplate = {IDD_HOST, "主面板", 0, 0, 320, 180, WS_POPUP | WS_VISIBLE, 0, "宋体", 9, 9300,
                                   DLG_ITEMS(kItems)};

// The handlers append a line to log for what reaches the dialog, and the tests compare the whole
// vector. Order and unexpected extra notifications therefore count as much as presence. A new
// handler that logs changes the expected lists of the tests.
class CHostDlg : public CDialog {
 public:
  CHostDlg() : CDialog(IDD_HOST) {}
  std::vector<std::string> log;
  CToolBar m_bar;
  CToolTipCtrl m_tip;
  // The base call comes first. The bar must exist before its buttons are loaded, and the buttons
  // before one can be restyled. LoadToolBar needs table 9400 registered by then, since this runs
  // inside Create.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_bar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS);
    m_bar.LoadToolBar(9400);
    // With this extended style the arrow is a separate part of the button: only the arrow sends
    // TBN_DROPDOWN, and the rest of the button still sends its command.
    m_bar.GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    // SetButtonStyle replaces the whole style, so the present one is read back and
    // TBSTYLE_DROPDOWN is added to it.
    m_bar.SetButtonStyle(m_bar.CommandToIndex(ID_TOOL_B), m_bar.GetButtonStyle(m_bar.CommandToIndex(ID_TOOL_B)) | TBSTYLE_DROPDOWN);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    m_tip.Create(this);
    // The callback value stores no text. The tip asks for it when it is about to show, and
    // OnNeedText answers.
    m_tip.AddTool(GetDlgItem(IDC_LABEL), LPSTR_TEXTCALLBACK);
    return TRUE;
  }
  // The tip control learns of mouse movement only from messages relayed to it, so they are passed
  // on here before the dialog handles them.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    m_tip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
  }
  // The map routes the whole range 32800 to 32851 here, so menu items and tool bar buttons share
  // this handler and any new id in between is logged too.
  afx_msg void OnCommandRange(UINT id) { log.push_back("command " + std::to_string(id)); }
  afx_msg void OnDropDown(NMHDR* hdr, LRESULT* result) {
    log.push_back("dropdown " + std::to_string(((NMTOOLBAR*)hdr)->iItem));
    *result = TBDDRET_DEFAULT;
  }
  afx_msg void OnListClick(NMHDR* hdr, LRESULT*) {
    NMITEMACTIVATE* a = (NMITEMACTIVATE*)hdr;
    log.push_back("click " + std::to_string(a->iItem) + "," + std::to_string(a->iSubItem));
  }
  // The exclusive or keeps only the bits that changed. Going from unselected to selected logs
  // "selected n=1", the way back logs "=0", and a change of focus alone logs nothing. One
  // notification can log both lines.
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT*) {
    NMLISTVIEW* v = (NMLISTVIEW*)hdr;
    if ((v->uNewState ^ v->uOldState) & LVIS_SELECTED)
      log.push_back("selected " + std::to_string(v->iItem) + "=" + ((v->uNewState & LVIS_SELECTED) ? "1" : "0"));
    // The check box is kept as a state image index: 1 is unchecked and 2 checked. Ticking a row
    // goes from 0x1000 to 0x2000, and the differing bits 0x3000 lie inside the mask.
    if ((v->uNewState ^ v->uOldState) & LVIS_STATEIMAGEMASK) log.push_back("checkbox " + std::to_string(v->iItem));
  }
  // The text pointer is null when the edit was cancelled. The TRUE result tells the list to keep
  // the new text; without it the old label would stay.
  afx_msg void OnEndLabel(NMHDR* hdr, LRESULT* result) {
    NMLVDISPINFO* d = (NMLVDISPINFO*)hdr;
    log.push_back(std::string("label ") + (d->item.pszText ? d->item.pszText : "(cancelled)"));
    *result = TRUE;
  }
  afx_msg void OnDeleteItem(NMHDR* hdr, LRESULT*) {
    log.push_back("delete data " + std::to_string(((NMLISTVIEW*)hdr)->lParam));
  }
  // A trackbar reports through WM_HSCROLL with several codes. Only SB_THUMBPOSITION is logged, so
  // the other codes of the same move add no lines.
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar*) {
    if (code == SB_THUMBPOSITION) log.push_back("scroll " + std::to_string(pos));
  }
  afx_msg void OnSliderDraw(NMHDR*, LRESULT* result) {
    log.push_back("customdraw");
    *result = 0;
  }
  // The notification identifies the new item by its handle and doesn't fill in its text, so the
  // text is read from the tree.
  afx_msg void OnTreeSel(NMHDR* hdr, LRESULT*) {
    NMTREEVIEW* t = (NMTREEVIEW*)hdr;
    CTreeCtrl* tree = (CTreeCtrl*)GetDlgItem(IDC_TREE);
    log.push_back(std::string("tree ") + (LPCSTR)tree->GetItemText(t->itemNew.hItem));
  }
  // For a tool bar button idFrom is the command id. For the label it is the window handle, because
  // AddTool was given a window, hence the second test through GetDlgCtrlID. Texts are copied into
  // the fixed szText buffer and must fit it. TRUE ends the routing of the notification.
  afx_msg BOOL OnNeedText(UINT, NMHDR* hdr, LRESULT*) {
    NMTTDISPINFOA* d = (NMTTDISPINFOA*)hdr;
    UINT id = (UINT)d->hdr.idFrom;
    if (id == ID_TOOL_A)
      strcpy(d->szText, "单点分析");
    else if (::GetDlgCtrlID((HWND)d->hdr.idFrom) == IDC_LABEL)
      strcpy(d->szText, "当前选择的城市名字");
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

// Tip requests can come with different ids, a command or a window handle, so that entry spans 0 to
// 0xFFFF and OnNeedText sorts them out. AFX_IDW_TOOLBAR is the id CreateEx gives a bar when none
// is passed.
BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
  ON_COMMAND_RANGE(ID_PARAM, ID_TOOL_B, OnCommandRange)
  ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, OnDropDown)
  ON_NOTIFY(NM_CLICK, IDC_LIST, OnListClick)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, OnItemChanged)
  ON_NOTIFY(LVN_ENDLABELEDIT, IDC_LIST, OnEndLabel)
  ON_NOTIFY(LVN_DELETEITEM, IDC_LIST, OnDeleteItem)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_SLIDER, OnSliderDraw)
  ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSel)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class ControlsTest : public ::testing::Test {
 protected:
  // Template, menu and tool bar are registered before Create, which uses all three. The symbol
  // lets a script write ID_PARAM in place of 32800. If Create fails, the ASSERT keeps the test
  // body from running.
  void SetUp() override {
    AfxRegisterDialogTemplate(&kTemplate);
    AfxRegisterMenu(9300, kMenu, sizeof kMenu / sizeof kMenu[0]);
    AfxRegisterToolBar(9400, kToolBar, 3);
    AfxRegisterResourceSymbol("ID_PARAM", ID_PARAM);
    AfxRegisterScriptVerbs();
    headless::ClearAnswers();
    ASSERT_TRUE(dlg.Create(IDD_HOST, NULL));
  }
  // This runs before the dlg member is destroyed. Answers left unused are dropped so the next test
  // doesn't take them.
  void TearDown() override {
    AfxResetWindows();
    headless::ClearAnswers();
  }
  CHostDlg dlg;
};

TEST_F(ControlsTest, MenusFromTablesAndTheMenuVerb) {
  CMenu* menu = dlg.GetMenu();
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(2u, menu->GetMenuItemCount());
  CMenu* first = menu->GetSubMenu(0);
  EXPECT_EQ(3u, first->GetMenuItemCount());
  EXPECT_EQ(0u, first->GetMenuItemID(1));   // separator
  EXPECT_EQ((UINT)MF_GRAYED, first->GetMenuState(ID_ROOF, MF_BYCOMMAND) & MF_GRAYED);

  EXPECT_EQ("", Verb("menu ID_PARAM"));
  // A grey item is refused with an error and sends no command. The same id works two lines down,
  // once it is enabled.
  EXPECT_NE(std::string::npos, Verb("menu 32801").find("is grey"));
  first->EnableMenuItem(ID_ROOF, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_EQ("", Verb("menu CHostDlg 32801"));
  // A sub-menu built at run time and inserted after the last item, then removed.
  CMenu sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, ID_NEW, "绘制屋顶");
  // Position 11 is past the end of the three items, so the sub-menu lands last, at position 3,
  // which is where RemoveMenu finds it.
  EXPECT_TRUE(first->InsertMenu(11, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sub.m_hMenu, "三维屋顶"));
  EXPECT_EQ(4u, first->GetMenuItemCount());
  EXPECT_EQ("", Verb("menu 32803"));
  EXPECT_TRUE(first->RemoveMenu(3, MF_BYPOSITION));
  EXPECT_NE(std::string::npos, Verb("menu 32803").find("no window shows"));
  // CheckMenuItem returns the state before the call, so unchecked is expected here although the
  // item is checked afterwards.
  EXPECT_EQ(MF_UNCHECKED, (UINT)first->CheckMenuItem(ID_PARAM, MF_CHECKED));
  EXPECT_EQ((UINT)MF_CHECKED, first->GetMenuState(ID_PARAM, MF_BYCOMMAND) & MF_CHECKED);
  // RemoveMenu only detaches a sub-menu, so its handle is still valid and has to be destroyed
  // here.
  sub.DestroyMenu();

  // Tool bar buttons: a click, and the drop-down arrow.
  EXPECT_EQ("", Verb("menu 32850"));
  EXPECT_EQ("", Verb("menu 32851 drop"));
  EXPECT_NE(std::string::npos, Verb("menu 32850 drop").find("no drop-down"));
  // The refused calls (the grey item, the removed item, the drop on a button without an arrow)
  // leave no entry. The arrow of 32851 logs a drop-down and no command.
  std::vector<std::string> want = {"command 32800", "command 32801", "command 32803", "command 32850",
                                   "dropdown 32851"};
  EXPECT_EQ(want, dlg.log);

  // Pop-up menus answer from the script.
  CMenu popup;
  popup.LoadMenu(9300);
  EXPECT_EQ("", Verb("popup 32802"));
  headless::BeginCapture();
  // TPM_RETURNCMD makes the call return the chosen id instead of sending it as a command. The one
  // queued answer is used up here, so the next call returns 0.
  EXPECT_EQ((BOOL)ID_HELP_ITEM, popup.GetSubMenu(1)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &dlg));
  EXPECT_EQ(0, popup.GetSubMenu(1)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &dlg));   // nothing queued: dismissed
  EXPECT_EQ(U("[popup menu] 32802 帮助主题 -> 32802 帮助主题\n[popup menu] 32802 帮助主题 -> none\n"),
            headless::EndCapture());
  popup.DestroyMenu();
}

TEST_F(ControlsTest, ListViewThroughTheScript) {
  CListCtrl* list = (CListCtrl*)dlg.GetDlgItem(IDC_LIST);
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  list->InsertColumn(0, "编号", LVCFMT_LEFT, 50);
  list->InsertColumn(1, "层高", LVCFMT_LEFT, 60);
  // Row data is 100 plus the row index, so the later "delete data 101" shows that it was row 1
  // that went.
  for (int i = 0; i < 3; ++i) {
    int row = list->InsertItem(i, ("C" + std::to_string(i + 1)).c_str());
    list->SetItemText(row, 1, "3.0");
    list->SetItemData(row, 100 + i);
  }
  EXPECT_EQ("3.0", std::string((LPCSTR)list->GetItemText(2, 1)));
  // Asking for a column that doesn't exist gives an empty string.
  EXPECT_EQ(CString(""), list->GetItemText(2, 5));
  EXPECT_EQ(2, list->GetHeaderCtrl()->GetItemCount());

  EXPECT_EQ("", Verb("dlg CHostDlg click 300 1 1"));
  EXPECT_EQ("", Verb("dlg CHostDlg click 300 2 0"));
  EXPECT_EQ("", Verb("dlg CHostDlg check 300 0 1"));
  // Selection changes come before the click that caused them, and the old row is deselected before
  // the new one is selected. Ticking row 0 also selects it: 2 goes off, 0 goes on, then the check
  // box changes and the click follows.
  std::vector<std::string> want = {"selected 1=1", "click 1,1", "selected 1=0", "selected 2=1", "click 2,0",
                                   "selected 2=0", "selected 0=1", "checkbox 0", "click 0,0"};
  EXPECT_EQ(want, dlg.log);
  EXPECT_TRUE(list->GetCheck(0));
  EXPECT_EQ(1u, list->GetSelectedCount());
  POSITION pos = list->GetFirstSelectedItemPosition();
  // The call returns the row and moves pos on; with a single row selected pos is then NULL.
  EXPECT_EQ(0, list->GetNextSelectedItem(pos));
  EXPECT_EQ(NULL, pos);

  // The clicks were checked above; clearing leaves only the edit and the deletion for want2.
  dlg.log.clear();
  EXPECT_EQ("", Verb("dlg CHostDlg edit 300 1 C9"));
  EXPECT_EQ("C9", std::string((LPCSTR)list->GetItemText(1, 0)));
  EXPECT_TRUE(list->DeleteItem(1));
  // Two rows are left, so row 5 is refused, and no delete notification is logged for it.
  EXPECT_FALSE(list->DeleteItem(5));
  std::vector<std::string> want2 = {"label C9", "delete data 101"};
  EXPECT_EQ(want2, dlg.log);
  EXPECT_NE(std::string::npos, Verb("dlg CHostDlg click 300 7").find("no row"));

  // The dump shows the column titles and every row under the list.
  headless::BeginCapture();
  EXPECT_EQ("", Verb("dlg CHostDlg dump"));
  std::string dump = headless::EndCapture();
  EXPECT_NE(std::string::npos, dump.find(U("rows=2\n    编号 | 层高\n    C1 | 3.0\n    C3 | 3.0\n"))) << dump;

  // Hit testing by the report view's geometry.
  LVHITTESTINFO hit{};
  // The first column is 50 wide and the second 60, so x = 70 falls between 50 and 110, in column
  // 1.
  hit.pt = CPoint(70, 17 + 16 + 3);
  EXPECT_EQ(1, list->SubItemHitTest(&hit));
  EXPECT_EQ(1, hit.iSubItem);
}

TEST_F(ControlsTest, TrackbarTreeAndTips) {
  CSliderCtrl* bar = (CSliderCtrl*)dlg.GetDlgItem(IDC_SLIDER);
  bar->SetRange(0, 48);
  bar->SetTicFreq(6);
  EXPECT_EQ(9u, bar->GetNumTics());   // one per hour of 8 hours at 10-minute steps, ends included
  EXPECT_EQ("", Verb("dlg CHostDlg set 301 12"));
  EXPECT_EQ(12, bar->GetPos());
  CTreeCtrl* tree = (CTreeCtrl*)dlg.GetDlgItem(IDC_TREE);
  HTREEITEM root = tree->InsertItem("方案一");
  tree->InsertItem("1号楼", root);
  HTREEITEM b2 = tree->InsertItem("2号楼", root);
  // The first child's next sibling is the item added second, so children keep their order of
  // insertion.
  EXPECT_EQ(b2, tree->GetNextSiblingItem(tree->GetChildItem(root)));
  // The path gives the item texts from the root down, parted by slashes. Choosing the item raises
  // TVN_SELCHANGED, which logs the last entry expected below.
  EXPECT_EQ("", Verb("dlg CHostDlg choose 302 方案一/2号楼"));
  EXPECT_EQ(b2, tree->GetSelectedItem());
  std::vector<std::string> want = {"scroll 12", "customdraw", "tree 2号楼"};
  // Compared before the next choose, which would add another tree line.
  EXPECT_EQ(want, dlg.log);
  // By position: the first item of each level.
  EXPECT_EQ("", Verb("dlg CHostDlg choose 302 #0/#0"));
  EXPECT_EQ(tree->GetChildItem(root), tree->GetSelectedItem());
  // Positions count from 0 and the root has two children, so #2 is out of range.
  EXPECT_NE("", Verb("dlg CHostDlg choose 302 #0/#2"));

  headless::BeginCapture();
  // The move reaches PreTranslateMessage, which relays it to the tip. The tip then asks OnNeedText
  // for the text that is printed.
  EXPECT_EQ("", Verb("mouse CHostDlg 303"));
  EXPECT_EQ("", Verb("mouse CHostDlg 303"));   // resting on the same tool shows it once
  EXPECT_EQ("", Verb("mouse CHostDlg 32850"));
  EXPECT_EQ(U("[tip] 当前选择的城市名字\n[tip] 单点分析\n"), headless::EndCapture());
}

TEST(CommonDialogs, FileAndFolderAnswersFromTheScript) {
  AfxRegisterScriptVerbs();
  headless::ClearAnswers();
  // mkdtemp writes over the XXXXXX in place, so it needs a writable buffer, and dirName then holds
  // the real path.
  std::string dirName = ::testing::TempDir() + "kdui_dlgXXXXXX";
  char* dir = &dirName[0];
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string existing = std::string(dir) + "/a.txt";
  FILE* f = fopen(existing.c_str(), "w");
  fputs("x", f);
  fclose(f);

  // Answers are taken in the order queued. The first DoModal gets the missing file, which
  // OFN_FILEMUSTEXIST turns into a cancel, and the second gets the existing one.
  EXPECT_EQ("", Verb("file " + std::string(dir) + "/missing.txt"));
  EXPECT_EQ("", Verb("file " + existing));
  CFileDialog open(TRUE, "txt", NULL, OFN_FILEMUSTEXIST, "文本文件 (*.txt)|*.txt||");
  headless::BeginCapture();
  EXPECT_EQ(IDCANCEL, open.DoModal());
  EXPECT_EQ(IDOK, open.DoModal());
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find("-> cancel (file not found"));
  EXPECT_EQ(existing, std::string((LPCSTR)open.GetPathName()));
  EXPECT_EQ("txt", std::string((LPCSTR)open.GetFileExt()));
  EXPECT_EQ("a", std::string((LPCSTR)open.GetFileTitle()));

  CFileDialog save(FALSE, "doc");
  // The name has no extension, so the dialog's default "doc" is added, giving 报告.doc.
  EXPECT_EQ("", Verb("file " + std::string(dir) + "/报告"));
  headless::BeginCapture();
  EXPECT_EQ(IDOK, save.DoModal());
  EXPECT_EQ(IDCANCEL, save.DoModal());   // nothing queued
  headless::EndCapture();
  // Read after the cancelled second run, so this also shows that a cancel leaves the earlier path
  // in place.
  EXPECT_EQ(std::string(dir) + "/报告.doc", std::string((LPCSTR)save.GetPathName()));
  EXPECT_EQ(1u, save.m_ofn.nFilterIndex);   // the first type when none was chosen

  // "type=N" chooses a file type of the filter.
  CFileDialog typed(FALSE, "txt", NULL, 0, "文本 (*.txt)|*.txt|文档 (*.doc)|*.doc|表格 (*.xls)|*.xls||");
  // The part after the bar is split off the path. Filter types count from 1, so 3 is the *.xls
  // entry.
  EXPECT_EQ("", Verb("file " + std::string(dir) + "/表.xls|type=3"));
  headless::BeginCapture();
  EXPECT_EQ(IDOK, typed.DoModal());
  EXPECT_NE(std::string::npos, headless::EndCapture().find("(type 3)"));
  EXPECT_EQ(3u, typed.m_ofn.nFilterIndex);
  EXPECT_EQ(std::string(dir) + "/表.xls", std::string((LPCSTR)typed.GetPathName()));

  // The folder picker calls back like the shell's, with status texts.
  struct State {
    std::string selected;
  } state;
  BROWSEINFO bi{};
  char display[MAX_PATH];
  bi.pszDisplayName = display;
  bi.lpszTitle = "当前选择";
  bi.ulFlags = BIF_STATUSTEXT;
  bi.lParam = (LPARAM)&state;
  // A lambda without captures can serve as a plain callback pointer, so the State object travels
  // through lParam and comes back as data. With BFFM_SELCHANGED the lParam is an item id list,
  // which has to be turned into a path.
  bi.lpfn = [](HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) -> int {
    State* s = (State*)data;
    if (msg == BFFM_INITIALIZED) ::SendMessage(hwnd, BFFM_SETSTATUSTEXT, 0, (LPARAM) "/init");
    if (msg == BFFM_SELCHANGED) {
      char path[MAX_PATH];
      SHGetPathFromIDList((LPCITEMIDLIST)lParam, path);
      s->selected = path;
    }
    return 0;
  };
  EXPECT_EQ("", Verb(std::string("folder ") + dir));
  headless::BeginCapture();
  LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
  out = headless::EndCapture();
  ASSERT_NE(nullptr, pidl);
  EXPECT_EQ(U(std::string("[folder dialog] \"当前选择\"\n[folder dialog] status: /init\n[folder dialog] -> ") + dir + "\n"), out);
  EXPECT_EQ(dir, state.selected);
  LPMALLOC shell = nullptr;
  SHGetMalloc(&shell);
  // The returned id list belongs to the caller and is freed with the shell's allocator.
  shell->Free(pidl);
  headless::BeginCapture();
  EXPECT_EQ(nullptr, SHBrowseForFolder(&bi));
  headless::EndCapture();
  // rmdir removes only an empty directory, so the file goes first.
  remove(existing.c_str());
  rmdir(dir);
}

}  // namespace

// Button and wheel gestures at a point of a control, seen by the dialog's
// pre-translation as a person's would be.
class CMouseDlg : public CDialog {
 public:
  CMouseDlg() : CDialog(IDD_HOST) {}
  std::vector<std::string> log;
  // Moves and other messages pass through unlogged, and every message still goes on to CDialog.
  BOOL PreTranslateMessage(MSG* msg) override {
    const char* name = msg->message == WM_LBUTTONDOWN ? "ldown"
                       : msg->message == WM_LBUTTONUP ? "lup"
                       : msg->message == WM_MOUSEWHEEL ? "wheel"
                                                       : nullptr;
    if (name != nullptr) {
      // msg->pt is in screen coordinates. Converted to the label's client area it matches the
      // point the script gave, so "5,4" is logged as 5,4 wherever the dialog stands.
      POINT client = msg->pt;
      ::ScreenToClient(GetDlgItem(IDC_LABEL)->m_hWnd, &client);
      std::string entry = std::string(name) + " " + std::to_string(client.x) + "," + std::to_string(client.y);
      // HIWORD is unsigned; without the cast to short a turn of -120 would be logged as 65416.
      if (msg->message == WM_MOUSEWHEEL) entry += " " + std::to_string((short)HIWORD(msg->wParam));
      log.push_back(entry);
    }
    return CDialog::PreTranslateMessage(msg);
  }
};

TEST_F(ControlsTest, MouseButtonAndWheelAtAPointOfAControl) {
  // Both dialogs come from the same template and would lie on top of each other, so the fixture's
  // one is hidden.
  dlg.ShowWindow(SW_HIDE);  // the same place
  CMouseDlg mouse;
  ASSERT_TRUE(mouse.Create(IDD_HOST, NULL));
  mouse.SetScriptName("mousedlg");
  EXPECT_EQ("", Verb("mouse mousedlg 303 5,4 ldown"));
  // No action is named, so this only moves the mouse and adds no entry to the log.
  EXPECT_EQ("", Verb("mouse mousedlg 303 9,6"));
  EXPECT_EQ("", Verb("mouse mousedlg 303 9,6 lup"));
  EXPECT_EQ("", Verb("mouse mousedlg 303 9,6 wheel -120"));
  EXPECT_EQ(std::vector<std::string>({"ldown 5,4", "lup 9,6", "wheel 9,6 -120"}), mouse.log);
  EXPECT_NE("", Verb("mouse mousedlg 303 9,6 press"));
  mouse.DestroyWindow();
}

// A script's condition on a control: lines of a list view, enabled; its
// errors name what was wrong.
TEST(ScriptCondition, ListLinesAndEnabledState) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterMenu(9300, kMenu, sizeof kMenu / sizeof kMenu[0]);
  AfxRegisterToolBar(9400, kToolBar, 3);
  CHostDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_HOST, NULL));
  CListCtrl* list = (CListCtrl*)dlg.GetDlgItem(IDC_LIST);
  std::function<bool()> lines2, enabled;
  std::string error;
  ASSERT_TRUE(AfxScriptCondition("CHostDlg 300 lines 2", lines2, error)) << error;
  ASSERT_TRUE(AfxScriptCondition("CHostDlg 303 enabled", enabled, error)) << error;
  const int before = list->GetItemCount();
  EXPECT_EQ(before >= 2, lines2());
  while (list->GetItemCount() < 2) list->InsertItem(list->GetItemCount(), "x");
  EXPECT_TRUE(lines2());
  EXPECT_TRUE(enabled());
  dlg.GetDlgItem(IDC_LABEL)->EnableWindow(FALSE);
  EXPECT_FALSE(enabled());
  // A malformed text, such as a negative or absent count or an unknown word, gives the usage line.
  // A well-formed one names what was not found or not suitable. The error string is reused, so
  // each refusal has to overwrite it.
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {"CHostDlg 303 lines 1", "control 303 (Static) has no lines"},
      {"CHostDlg 999 enabled", "no control 999 in CHostDlg"},
      {"NoSuch 300 lines 1", "no open window \"NoSuch\""},
      {"CHostDlg 300 lines -1", "usage: <window> <control> lines <n> | <window> <control> enabled"},
      {"CHostDlg 300 lines", "usage: <window> <control> lines <n> | <window> <control> enabled"},
      {"CHostDlg 300 shown", "usage: <window> <control> lines <n> | <window> <control> enabled"},
  };
  for (const Case& c : bad) {
    std::function<bool()> test;
    EXPECT_FALSE(AfxScriptCondition(c.text, test, error)) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
  }
  // A window that closed never meets the condition.
  dlg.DestroyWindow();
  // The list held two rows until the window closed, so the false comes from the window being gone
  // and not from the count.
  EXPECT_FALSE(lines2());
  AfxResetWindows();
}
