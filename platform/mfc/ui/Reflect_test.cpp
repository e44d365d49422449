// Notifications reflected to subclassed controls, and typing into edits.
#include <gtest/gtest.h>

#include "afxcmn.h"
#include "afxwin.h"
#include "headless.h"

#include <string>
#include <vector>

namespace {

// Both the controls and the parent write here, so the order of entries shows who saw a
// notification first.
std::vector<std::string> g_log;

class CNumEdit : public CEdit {
 public:
  // The test switches this to cover both outcomes of the reflected handler.
  BOOL m_bPassOn = TRUE;
  afx_msg BOOL OnChange() {
    g_log.push_back("edit sees change");
    return !m_bPassOn;   // FALSE: the parent gets the notification too
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

class CCheckList : public CListCtrl {
 public:
  afx_msg void OnClick(NMHDR* hdr, LRESULT*) {
    g_log.push_back("list sees click " + std::to_string(((NMITEMACTIVATE*)hdr)->iItem));
  }
  DECLARE_MESSAGE_MAP()
};
// Without the _EX form a handled notification stops at the control, so "parent sees click" must
// not appear in the log although CParentDlg maps the same click.
BEGIN_MESSAGE_MAP(CCheckList, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

enum { IDD = 9500, IDC_NUM = 10, IDC_LIST = 11, IDC_TEXT = 12, IDC_COMBO = 13 };
const AFX_DLGITEM kItems[] = {
    DLG_EDITTEXT(IDC_NUM, 0, 0, 50, 14, ES_NUMBER),
    {WC_LISTVIEW, "", IDC_LIST, 0, 20, 100, 80, WS_VISIBLE | LVS_REPORT, 0},
    DLG_EDITTEXT(IDC_TEXT, 60, 0, 50, 14, ES_AUTOHSCROLL),
    DLG_COMBOBOX(IDC_COMBO, 120, 0, 50, 60, CBS_DROPDOWN),
};
const AFX_DLGTEMPLATE kTemplate = {IDD, "反射", 0, 0, 200, 120, WS_POPUP | WS_VISIBLE, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

class CParentDlg : public CDialog {
 public:
  CParentDlg() : CDialog(IDD) {}
  CNumEdit m_num;
  CCheckList m_list;
  void DoDataExchange(CDataExchange* pDX) override {
    // DDX_Control attaches the member to the dialog's control; until that has happened the
    // reflected handlers of CNumEdit cannot run.
    DDX_Control(pDX, IDC_NUM, m_num);
    DDX_Control(pDX, IDC_LIST, m_list);
  }
  afx_msg void OnNumChange() { g_log.push_back("parent sees change"); }
  afx_msg void OnListClick(NMHDR*, LRESULT*) { g_log.push_back("parent sees click"); }
  // Reads the text inside the notification, since afterwards the combo already shows the new item.
  afx_msg void OnComboChange() {
    CString text;
    GetDlgItemText(IDC_COMBO, text);
    g_log.push_back(std::string("combo text during selchange: ") + (LPCSTR)text);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParentDlg, CDialog)
  ON_EN_CHANGE(IDC_NUM, OnNumChange)
  ON_NOTIFY(NM_CLICK, IDC_LIST, OnListClick)
  ON_CBN_SELCHANGE(IDC_COMBO, OnComboChange)
END_MESSAGE_MAP()

std::string Verb(const std::string& line) {
  // Success gives an empty string, so a failing EXPECT_EQ prints the verb's own error.
  std::string error;
  return headless::RunVerb(line, error) ? "" : "error: " + error;
}

TEST(Reflection, SubclassedControlsSeeTheirNotificationsFirst) {
  // The template must be registered before Create asks for IDD, and the verbs before the first
  // Verb call.
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  g_log.clear();
  CParentDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD, NULL));
  EXPECT_EQ(&dlg.m_num, CWnd::FromHandle(dlg.GetDlgItem(IDC_NUM)->m_hWnd));   // the member is the window's object
  dlg.m_list.InsertColumn(0, "A", LVCFMT_LEFT, 80);
  dlg.m_list.InsertItem(0, "x");

  // Two keys give two changes, each seen by edit and parent: four entries. The next set adds two
  // from the edit alone, and the click one more, seven in all.
  EXPECT_EQ("", Verb("dlg CParentDlg set 10 12"));
  dlg.m_num.m_bPassOn = FALSE;
  EXPECT_EQ("", Verb("dlg CParentDlg set 10 13"));
  EXPECT_EQ("", Verb("dlg CParentDlg click 11 0"));
  // One change per typed key: the parent sees them while the edit passes them on.
  std::vector<std::string> want = {"edit sees change", "parent sees change", "edit sees change", "parent sees change",
                                   "edit sees change", "edit sees change",   "list sees click 0"};
  EXPECT_EQ(want, g_log);

  // Typing goes through the control's own rules: digits only, the limit, two-byte characters.
  g_log.clear();
  // The earlier set moved the focus away, so typing selects the old "13" and replaces it.
  // ES_NUMBER drops the "a", and "456" just fits the limit of three.
  dlg.m_num.LimitText(3);
  dlg.m_num.m_bPassOn = TRUE;
  EXPECT_EQ("", Verb("dlg CParentDlg type 10 4a56"));
  CString s;
  dlg.m_num.GetWindowText(s);
  EXPECT_EQ("456", std::string((LPCSTR)s));
  // The bytes of these characters belong to no key, so TypeChar sends each one as a WM_CHAR
  // without key down or up.
  EXPECT_EQ("", Verb("dlg CParentDlg type 12 北京"));
  dlg.GetDlgItemText(IDC_TEXT, s);
  EXPECT_EQ("北京", std::string((LPCSTR)s));
  // The edit still has the focus from typing, so FocusAsTab leaves the caret at the end. Were the
  // whole text selected again, backspace would delete both characters.
  EXPECT_EQ("", Verb("dlg CParentDlg key backspace 12"));
  headless::Pump();
  dlg.GetDlgItemText(IDC_TEXT, s);
  EXPECT_EQ("北", std::string((LPCSTR)s));   // one character, two bytes

  // An editable combo's text follows the selection only after CBN_SELCHANGE, as the real one.
  CComboBox* combo = (CComboBox*)dlg.GetDlgItem(IDC_COMBO);
  combo->AddString("冬至");
  combo->AddString("大寒");
  // This text matches no item, so the log can tell the old text from the chosen one.
  combo->SetWindowText("今天不是节气");
  g_log.clear();
  // The verb sets the selection, puts the old text back, sends CBN_SELCHANGE and only then shows
  // the item's text.
  EXPECT_EQ("", Verb("dlg CParentDlg choose 13 大寒"));
  // ASSERT rather than EXPECT, because the next line reads g_log[0]; the count also proves that
  // the parent was notified exactly once.
  ASSERT_EQ(1u, g_log.size());
  EXPECT_EQ("combo text during selchange: 今天不是节气", g_log[0]);
  combo->GetWindowText(s);
  EXPECT_EQ("大寒", std::string((LPCSTR)s));
  // The window goes while dlg and its member controls still exist.
  dlg.DestroyWindow();
  AfxResetWindows();
}

}  // namespace
