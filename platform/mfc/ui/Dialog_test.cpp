// A modeless dialog with a template, a message map, data exchange and a timer,
// driven through the script verbs and through direct calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "afxpriv.h"
#include "afxwin.h"
#include "headless.h"
#include "kdnumtext.h"
#include "kdquietdx.h"

#include <new>
#include <string>
#include <vector>

// The C++ library's demangler out of memory, on demand: this program's stands
// before the library's.
bool g_noDemangleMemory = false;

extern "C" char* __cxa_demangle(const char* name, char* out, size_t* length, int* status) {
  using Demangle = char* (*)(const char*, char*, size_t*, int*);
  static const Demangle real = reinterpret_cast<Demangle>(dlsym(RTLD_NEXT, "__cxa_demangle"));
  if (g_noDemangleMemory) {
    if (status) *status = -1;
    return nullptr;
  }
  return real(name, out, length, status);
}

namespace {

enum {
  IDD_TEST = 9001,
  IDC_INTERVAL = 1001,
  IDC_HEIGHT = 1002,
  IDC_ALT_ON = 1003,
  IDC_METRE = 1004,
  IDC_MM = 1005,
  IDC_TERM = 1006,
  IDC_APPLY = 1007,
  IDC_NAME = 1008,
  WM_TEST_PROGRESS = WM_APP + 1,
};

const AFX_DLGITEM kItems[] = {
    DLG_EDITTEXT(IDC_INTERVAL, 10, 10, 40, 14, ES_AUTOHSCROLL),
    DLG_EDITTEXT(IDC_HEIGHT, 10, 30, 40, 14, ES_AUTOHSCROLL),
    DLG_CHECKBOX("有效太阳高度角", IDC_ALT_ON, 10, 50, 80, 10, 0),
    DLG_RADIOBUTTON("米", IDC_METRE, 10, 70, 30, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("毫米", IDC_MM, 50, 70, 30, 10, 0),
    DLG_COMBOBOX(IDC_TERM, 10, 90, 60, 80, CBS_DROPDOWNLIST | WS_GROUP),
    DLG_PUSHBUTTON("应用", IDC_APPLY, 10, 110, 40, 14, 0),
    DLG_EDITTEXT(IDC_NAME, 60, 110, 40, 14, 0),
    {WC_BUTTON, "OK", IDOK, 0, 0, 6, 6, BS_DEFPUSHBUTTON, 0},   // hidden, as the panel's
    {WC_BUTTON, "Cancel", IDCANCEL, 8, 0, 6, 6, BS_PUSHBUTTON, 0},
};
const AFX_DLGTEMPLATE kTemplate = {IDD_TEST, "测试", 100, 50, 150, 130, WS_POPUP | WS_CAPTION, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

class CTestDlg;
CTestDlg* g_pTestDlg = nullptr;
bool g_deleted = false;

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(IDD_TEST) {}
  ~CTestDlg() override { g_deleted = true; }

  int m_nInterval = 10;
  double m_dHeight = 2.5;
  int m_bAltOn = 0;
  int m_nUnit = 0;
  CString m_strTerm = "冬至";
  CString m_strName;
  std::vector<std::string> events;
  int timerTicks = 0;
  int progress = 0;
  bool shortOfMemory = false;  // the exchange runs short of memory after the first control

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CComboBox* combo = (CComboBox*)GetDlgItem(IDC_TERM);
    combo->AddString("冬至");
    combo->AddString("大寒");
    combo->AddString("小寒");
    UpdateData(FALSE);
    SetTimer(1, 100, NULL);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_INTERVAL, m_nInterval);
    DDV_MinMaxInt(pDX, m_nInterval, 1, 120);
    if (shortOfMemory) throw std::bad_alloc();
    DDX_Text(pDX, IDC_HEIGHT, m_dHeight);
    DDV_MinMaxDouble(pDX, m_dHeight, 0, 90);
    DDX_Check(pDX, IDC_ALT_ON, m_bAltOn);
    DDX_Radio(pDX, IDC_METRE, m_nUnit);
    DDX_CBString(pDX, IDC_TERM, m_strTerm);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 4);
  }
  void PostNcDestroy() override { delete this; }

  afx_msg void OnApply() { events.push_back(UpdateData(TRUE) ? "apply ok" : "apply failed"); }
  afx_msg void OnChangeInterval() { events.push_back("change"); }
  afx_msg void OnKillFocusInterval() { events.push_back("killfocus"); }
  afx_msg void OnTermChange() {
    CComboBox* combo = (CComboBox*)GetDlgItem(IDC_TERM);
    CString s;
    combo->GetLBText(combo->GetCurSel(), s);
    events.push_back(std::string("term ") + (LPCSTR)s);
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == 1) ++timerTicks;
  }
  afx_msg void OnClose() {
    KillTimer(1);
    if (DestroyWindow()) g_pTestDlg = nullptr;   // the object is gone now
  }
  afx_msg LRESULT OnProgress(WPARAM w, LPARAM) {
    progress = (int)w;
    return 1;
  }
  void OnCancel() override { events.push_back("cancel"); CDialog::OnCancel(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_BN_CLICKED(IDC_APPLY, OnApply)
  ON_EN_CHANGE(IDC_INTERVAL, OnChangeInterval)
  ON_EN_KILLFOCUS(IDC_INTERVAL, OnKillFocusInterval)
  ON_CBN_SELCHANGE(IDC_TERM, OnTermChange)
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_TEST_PROGRESS, OnProgress)
END_MESSAGE_MAP()

std::string Verb(const std::string& line) {
  std::string error;
  if (!headless::RunVerb(line, error)) return "error: " + error;
  return "";
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxRegisterDialogTemplate(&kTemplate);
    AfxRegisterScriptVerbs();
    headless::ClearAnswers();
    g_deleted = false;
    g_pTestDlg = new CTestDlg;
    ASSERT_TRUE(g_pTestDlg->Create(IDD_TEST, NULL));
    g_pTestDlg->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    AfxResetWindows();
    g_pTestDlg = nullptr;
    headless::ClearAnswers();
  }
  CTestDlg* dlg() { return g_pTestDlg; }
  std::string Text(int id) {
    CString s;
    dlg()->GetDlgItemText(id, s);
    return (LPCSTR)s;
  }
};

TEST_F(DialogTest, InitialisationFillsControlsWithoutNotifying) {
  EXPECT_EQ("10", Text(IDC_INTERVAL));
  EXPECT_EQ("2.5", Text(IDC_HEIGHT));
  EXPECT_EQ(1u, dlg()->IsDlgButtonChecked(IDC_METRE));
  EXPECT_EQ("冬至", Text(IDC_TERM));
  // The edits' EN_CHANGE during UpdateData(FALSE) is locked out.
  EXPECT_TRUE(dlg()->events.empty());
  // Hidden OK button exists; Enter still reaches IDOK through the dialog manager.
  EXPECT_FALSE(dlg()->GetDlgItem(IDOK)->IsWindowVisible());
}

// An exchange that runs short of memory, either way, leaves the controls'
// notifications reaching their handlers again.
TEST_F(DialogTest, AnExchangeThatFailsLetsNotificationsThroughAgain) {
  for (BOOL save : {FALSE, TRUE}) {
    dlg()->events.clear();
    dlg()->shortOfMemory = true;
    EXPECT_THROW(dlg()->UpdateData(save), std::bad_alloc);
    dlg()->shortOfMemory = false;
    EXPECT_EQ("", Verb("dlg CTestDlg set 1001 30"));
    EXPECT_EQ("", Verb("dlg CTestDlg choose 1006 大寒"));
    const std::vector<std::string> want = {"change", "change", "killfocus", "term 大寒"};
    EXPECT_EQ(want, dlg()->events) << save;
    EXPECT_EQ("", Verb("dlg CTestDlg choose 1006 冬至"));
  }
}

TEST_F(DialogTest, ScriptDrivesControlsAndValidatesWithTheFrameworksMessages) {
  EXPECT_EQ("", Verb("dlg CTestDlg set 1001 30"));
  EXPECT_EQ("", Verb("dlg CTestDlg choose 1006 大寒"));
  EXPECT_EQ("", Verb("dlg CTestDlg check 1003"));
  EXPECT_EQ("", Verb("dlg CTestDlg click 1005"));
  EXPECT_EQ("", Verb("dlg CTestDlg click 1007"));
  // "30" is typed key by key, then the field is left.
  std::vector<std::string> want = {"change", "change", "killfocus", "term 大寒", "apply ok"};
  EXPECT_EQ(want, dlg()->events);
  EXPECT_EQ(30, dlg()->m_nInterval);
  EXPECT_EQ(1, dlg()->m_bAltOn);
  EXPECT_EQ(1, dlg()->m_nUnit);
  EXPECT_EQ(0u, dlg()->IsDlgButtonChecked(IDC_METRE));   // the automatic radio group
  EXPECT_EQ("大寒", std::string((LPCSTR)dlg()->m_strTerm));

  struct Case {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {IDC_INTERVAL, "abc", "请输入一个整数。"},
      {IDC_INTERVAL, "", "请输入一个整数。"},
      {IDC_INTERVAL, "12x", "请输入一个整数。"},
      {IDC_INTERVAL, "500", "请输入一个在 1 和 120 之间的整数。"},
      // Beyond what the field holds: no number it takes (it wrapped to 30).
      {IDC_INTERVAL, "4294967326", "请输入一个整数。"},
      {IDC_INTERVAL, "99999999999999999999", "请输入一个整数。"},
      {IDC_HEIGHT, "1.2.3", "请输入一个数字。"},
      {IDC_HEIGHT, "abc", "请输入一个数字。"},
      {IDC_HEIGHT, "90.5", "请输入一个在 0 和 90 之间的数字。"},
      {IDC_NAME, "abcde", "请输入不超过 4 个字符。"},
  };
  for (const Case& c : cases) {
    dlg()->SetDlgItemText(IDC_INTERVAL, "30");
    dlg()->SetDlgItemText(IDC_HEIGHT, "2.5");
    dlg()->SetDlgItemText(IDC_NAME, "");
    dlg()->SetDlgItemText(c.id, c.text);
    dlg()->events.clear();
    headless::BeginCapture();
    EXPECT_EQ("", Verb("dlg CTestDlg click 1007"));
    std::string out = headless::EndCapture();
    EXPECT_EQ(headless::GbkToUtf8(std::string("[AutoCAD] ") + c.message + "\n[确定] -> 确定\n"), out) << c.text;
    EXPECT_EQ("apply failed", dlg()->events.back()) << c.text;
    EXPECT_EQ(dlg()->GetDlgItem(c.id), CWnd::GetFocus()) << c.text;   // the failing control gets the focus
  }
  EXPECT_EQ(30, dlg()->m_nInterval);   // a failed exchange keeps the last good values

  // Typed, the edit's own limit refuses the fifth character: the verb says so.
  dlg()->SetDlgItemText(IDC_NAME, "");
  EXPECT_EQ("error: control 1008 of CTestDlg shows \"abcd\" after typing \"abcde\"",
            Verb("dlg CTestDlg set 1008 abcde"));
  // An empty text clears the edit.
  EXPECT_EQ("", Verb("dlg CTestDlg set 1008 \"\""));
  EXPECT_EQ("", Text(IDC_NAME));

  // Enter presses a focused push button rather than the default one.
  dlg()->SetDlgItemText(IDC_NAME, "");
  dlg()->events.clear();
  EXPECT_EQ("", Verb("dlg CTestDlg key enter 1007"));
  ASSERT_FALSE(dlg()->events.empty());
  EXPECT_EQ("apply ok", dlg()->events.back());

  // A disabled or hidden control cannot be used by a person.
  dlg()->GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
  EXPECT_NE(std::string::npos, Verb("dlg CTestDlg click 1007").find("is disabled"));
  EXPECT_NE(std::string::npos, Verb("dlg CTestDlg click 1").find("is hidden"));
  EXPECT_NE(std::string::npos, Verb("dlg CNoSuchDlg click 1").find("no open window"));
  EXPECT_NE(std::string::npos, Verb("dlg CTestDlg choose 1006 立春").find("no item"));
}

// The exchange reads a typed number as KdReadRealText / KdReadWholeText do,
// and they as the plain rule: blanks around, a sign, decimal digits with one
// point at most, an exponent; finite.
TEST_F(DialogTest, TheExchangeReadsNumbersAsEveryReaderOfTypedNumbers) {
  const struct {
    const char* text;
    bool real;      // a number
    double value;
    bool whole;     // a whole number
  } cases[] = {
      {"0", true, 0, true},          {".0", true, 0, false},       {"-0", true, 0, true},
      {"-.0", true, 0, false},       {"+1", true, 1, true},         {" 1\t", true, 1, true},
      {"1.", true, 1, false},        {"1e2", true, 100, false},     {"1E+2", true, 100, false},
      {"0x10", false, 0, false},     {"\xA3\xB1", false, 0, false}, {"1,5", false, 0, false},
      {"", false, 0, false},         {" ", false, 0, false},        {".", false, 0, false},
      {"-", false, 0, false},        {"1e", false, 0, false},       {"inf", false, 0, false},
      {"nan", false, 0, false},      {"1e400", false, 0, false},    {"1 2", false, 0, false},
      {"1e-400", false, 0, false},   {"-1e-400", false, 0, false},  {"1e-310", true, 1e-310, false},
      {"0e-400", true, 0, false},    {"2.2250738585072014e-308", true, 2.2250738585072014e-308, false},
      {"99999999999999999999", true, 1e20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    double real = -1;
    EXPECT_EQ(c.real, KdReadRealText(c.text, real));
    if (c.real) {
      EXPECT_EQ(c.value, real);
    }
    long long whole = -1;
    EXPECT_EQ(c.whole, KdReadWholeText(c.text, whole));
    if (c.whole) {
      EXPECT_EQ((long long)c.value, whole);
    }
    // The exchange: the height (a double) and the interval (an int, 1 to 120).
    dlg()->m_dHeight = 2.5;
    dlg()->m_nInterval = 10;
    dlg()->SetDlgItemText(IDC_HEIGHT, c.text);
    dlg()->SetDlgItemText(IDC_INTERVAL, "30");
    headless::BeginCapture();
    const BOOL heightTaken = dlg()->UpdateData(TRUE);
    const std::string heightOut = headless::EndCapture();
    // A number is taken (past 90 the range check refuses it then).
    EXPECT_EQ(c.real && c.value <= 90, heightTaken != FALSE) << heightOut;
    EXPECT_EQ(!c.real, heightOut.find(u8"请输入一个数字。") != std::string::npos) << heightOut;
    EXPECT_EQ(c.real ? c.value : 2.5, dlg()->m_dHeight);
    dlg()->SetDlgItemText(IDC_HEIGHT, "2.5");
    dlg()->SetDlgItemText(IDC_INTERVAL, c.text);
    headless::BeginCapture();
    const BOOL intervalTaken = dlg()->UpdateData(TRUE);
    const std::string intervalOut = headless::EndCapture();
    EXPECT_EQ(!c.whole, intervalOut.find(u8"请输入一个整数。") != std::string::npos) << intervalOut;
    if (!c.whole) {
      EXPECT_FALSE(intervalTaken);
    }
  }
}

// The members a quiet exchange changed get their values from before back,
// once, for a check of what was typed.
TEST_F(DialogTest, QuietTakesArePutBackOnce) {
  dlg()->SetDlgItemText(IDC_HEIGHT, "4.5");
  dlg()->SetDlgItemText(IDC_INTERVAL, "20");
  {
    KdQuietDataExchange quiet;
    dlg()->UpdateData(TRUE);
  }
  dlg()->SetDlgItemText(IDC_HEIGHT, "5.5");
  {
    KdQuietDataExchange quiet;
    dlg()->UpdateData(TRUE);
  }
  EXPECT_EQ(5.5, dlg()->m_dHeight);
  EXPECT_EQ(20, dlg()->m_nInterval);
  KdPutBackQuietTakes(dlg()->m_hWnd);
  EXPECT_EQ(2.5, dlg()->m_dHeight);  // the value before the first quiet take
  EXPECT_EQ(10, dlg()->m_nInterval);
  dlg()->m_dHeight = 7;
  KdPutBackQuietTakes(dlg()->m_hWnd);  // nothing noted since
  EXPECT_EQ(7, dlg()->m_dHeight);
  // An exchange that tells its refusals notes nothing.
  EXPECT_TRUE(dlg()->UpdateData(TRUE));
  KdPutBackQuietTakes(dlg()->m_hWnd);
  EXPECT_EQ(5.5, dlg()->m_dHeight);
}

// A quiet exchange takes every field that reads; a refused one keeps its last
// good value (a range check puts back what was just taken); no box, and the
// focus and selection stay where they were.
TEST_F(DialogTest, QuietExchangeTakesWhatReadsAndKeepsRefusedFieldsWithoutABox) {
  struct Case {
    const char* interval;
    const char* height;
    const char* name;
    int refused;
    int wantInterval;
    double wantHeight;
    const char* wantName;
  } cases[] = {
      {"30", "4.5", "ab", 0, 30, 4.5, "ab"},
      {"", "4.5", "ab", 1, 10, 4.5, "ab"},       // no integer: the rest still read
      {"500", "4.5", "ab", 1, 10, 4.5, "ab"},    // past the range: put back
      {"30", "abc", "ab", 1, 30, 2.5, "ab"},
      {"30", "90.5", "abcde", 2, 30, 2.5, ""},   // past the range, too long
      {"x", "-1", "abcde", 3, 10, 2.5, ""},
  };
  for (const Case& c : cases) {
    dlg()->m_nInterval = 10;
    dlg()->m_dHeight = 2.5;
    dlg()->m_strName = "";
    dlg()->SetDlgItemText(IDC_INTERVAL, c.interval);
    dlg()->SetDlgItemText(IDC_HEIGHT, c.height);
    dlg()->SetDlgItemText(IDC_NAME, c.name);
    CEdit* name = (CEdit*)dlg()->GetDlgItem(IDC_NAME);
    name->SetFocus();
    name->SetSel(1, 1);
    const std::string what = std::string(c.interval) + "|" + c.height + "|" + c.name;
    headless::BeginCapture();
    int refused = -1;
    BOOL ok = FALSE;
    {
      KdQuietDataExchange quiet;
      ok = dlg()->UpdateData(TRUE);
      refused = quiet.Refused();
    }
    EXPECT_EQ("", headless::EndCapture()) << what;
    EXPECT_TRUE(ok) << what;
    EXPECT_EQ(c.refused, refused) << what;
    EXPECT_EQ(c.wantInterval, dlg()->m_nInterval) << what;
    EXPECT_EQ(c.wantHeight, dlg()->m_dHeight) << what;
    EXPECT_EQ(std::string(c.wantName), std::string((LPCSTR)dlg()->m_strName)) << what;
    EXPECT_EQ(name, CWnd::GetFocus()) << what;
    int start = -1, end = -1;
    name->GetSel(start, end);
    EXPECT_EQ(1, start) << what;
    EXPECT_EQ(1, end) << what;
    EXPECT_EQ(std::string(c.interval), Text(IDC_INTERVAL)) << what;   // the texts stay as typed
  }
  // Outside the scope the exchange tells again.
  dlg()->SetDlgItemText(IDC_INTERVAL, "");
  headless::BeginCapture();
  EXPECT_FALSE(dlg()->UpdateData(TRUE));
  EXPECT_NE("", headless::EndCapture());
}

TEST_F(DialogTest, TypedTextReachesTheEditExactlyAsWritten) {
  // Shifted keys give their own character and nothing else; GBK bytes and
  // blanks pass as they are.
  const char* const texts[] = {
      "A!B@C#D$E%F^G&H*I(J)K",
      "(1)#2",
      "a@b.cn",
      "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
      "Tom's \"x\" ~ 5% <b> a_b+c=d",
      "北京市 朝阳区 100020",
      "a b  c",
  };
  for (const char* text : texts) {
    for (const char* verb : {"set", "type"}) {
      SCOPED_TRACE(std::string(verb) + " " + text);
      dlg()->SetDlgItemText(IDC_HEIGHT, "old");
      EXPECT_EQ("", Verb(std::string("dlg CTestDlg ") + verb + " 1002 " + text));
      EXPECT_EQ(text, Text(IDC_HEIGHT));
    }
  }
  // A key pressed with Shift held gives the shifted character.
  dlg()->SetDlgItemText(IDC_HEIGHT, "");
  EXPECT_EQ("", Verb("dlg CTestDlg key shift+1 1002"));
  EXPECT_EQ("", Verb("dlg CTestDlg key 1 1002"));
  EXPECT_EQ("", Verb("dlg CTestDlg key shift+a 1002"));
  EXPECT_EQ("!1A", Text(IDC_HEIGHT));
}

// Keys into the edit that has the focus go on from where the last key left
// it; a verb that gives an edit the focus selects its whole text, as Tab does,
// and set always enters the whole value.
TEST_F(DialogTest, KeysGoOnInTheFocusedEditAndANewFocusSelectsTheWholeText) {
  // The dialog manager gave the first edit the focus with its text selected.
  ASSERT_EQ(dlg()->GetDlgItem(IDC_INTERVAL), CWnd::GetFocus());
  EXPECT_EQ(MAKELONG(0, 2), (LONG)dlg()->GetDlgItem(IDC_INTERVAL)->SendMessage(EM_GETSEL));
  EXPECT_EQ("", Verb("dlg CTestDlg type 1001 3"));
  EXPECT_EQ("3", Text(IDC_INTERVAL));

  struct Case {
    std::vector<std::string> lines;  // after "dlg CTestDlg ", the height edit showing "2.5", the focus elsewhere
    const char* shown;
  } cases[] = {
      {{"type 1002 7"}, "7"},
      {{"type 1002 12", "type 1002 34"}, "1234"},
      {{"type 1002 12", "key left", "type 1002 5"}, "152"},
      {{"type 1002 12", "key backspace", "type 1002 3"}, "13"},
      {{"type 1002 12", "key backspace 1002", "type 1002 3"}, "13"},
      {{"key backspace 1002"}, ""},
      {{"key 9 1002", "type 1002 1"}, "91"},
      {{"type 1002 4", "set 1002 6"}, "6"},
      {{"set 1002 8", "type 1002 1"}, "1"},
      {{"type 1002 4", "type 1002 \"\""}, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    dlg()->SetDlgItemText(IDC_HEIGHT, "2.5");
    dlg()->GetDlgItem(IDC_APPLY)->SetFocus();
    for (const std::string& line : c.lines) EXPECT_EQ("", Verb("dlg CTestDlg " + line)) << line;
    EXPECT_EQ(c.shown, Text(IDC_HEIGHT));
  }
  // The program's moves to the next or previous control select as Tab does.
  dlg()->SetDlgItemText(IDC_HEIGHT, "2.5");
  dlg()->GetDlgItem(IDC_INTERVAL)->SetFocus();
  dlg()->NextDlgCtrl();
  EXPECT_EQ("", Verb("dlg CTestDlg type 1002 5"));
  EXPECT_EQ("5", Text(IDC_HEIGHT));
  dlg()->SetDlgItemText(IDC_INTERVAL, "10");
  dlg()->PrevDlgCtrl();
  EXPECT_EQ("", Verb("dlg CTestDlg type 1001 6"));
  EXPECT_EQ("6", Text(IDC_INTERVAL));

  // The focus verb names the control that has the focus and an edit's selection.
  dlg()->SetDlgItemText(IDC_HEIGHT, "2.5");
  headless::BeginCapture();
  EXPECT_EQ("", Verb("dlg CTestDlg set 1001 5"));   // Tab on to the height edit: its text selected
  EXPECT_EQ("", Verb("dlg CTestDlg focus"));
  EXPECT_EQ("", Verb("dlg CTestDlg type 1002 1"));
  EXPECT_EQ("", Verb("dlg CTestDlg focus"));
  EXPECT_EQ("[focus] CTestDlg 1002 sel=0,3\n[focus] CTestDlg 1002 sel=1,1\n", headless::EndCapture());
}

TEST_F(DialogTest, TimersAndPostsGoThroughThePump) {
  EXPECT_EQ("", Verb("timer"));
  EXPECT_EQ("", Verb("timer CTestDlg 1"));
  EXPECT_EQ(2, dlg()->timerTicks);
  EXPECT_EQ(1, dlg()->SendMessage(WM_TEST_PROGRESS, 7));
  EXPECT_EQ(7, dlg()->progress);
  dlg()->PostMessage(WM_TEST_PROGRESS, 9);
  EXPECT_EQ(7, dlg()->progress);
  headless::Pump();
  EXPECT_EQ(9, dlg()->progress);
  dlg()->KillTimer(1);
  EXPECT_EQ(0, AfxFireTimers(dlg()));
}

TEST_F(DialogTest, EscapeEndsHidingAndCloseDestroysClearingThePointer) {
  EXPECT_EQ("", Verb("dlg CTestDlg key escape"));
  EXPECT_EQ("cancel", dlg()->events.back());
  EXPECT_FALSE(dlg()->IsWindowVisible());   // a modeless dialog's ending only hides it
  ASSERT_NE(nullptr, g_pTestDlg);
  EXPECT_NE(std::string::npos, Verb("dlg CTestDlg click 1007").find("hidden"));
  dlg()->ShowWindow(SW_SHOW);
  HWND h = dlg()->m_hWnd;
  EXPECT_EQ("", Verb("dlg CTestDlg close"));
  EXPECT_EQ(nullptr, g_pTestDlg);
  EXPECT_TRUE(g_deleted);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(0, AfxFireTimers());
}

TEST_F(DialogTest, WindowLookupAndGeometry) {
  // A window without a handler answers 0 to a message it does not know.
  EXPECT_EQ(0, dlg()->SendMessage(0x7101));
  EXPECT_EQ(dlg(), AfxFindScriptWindow("ctestdlg"));
  EXPECT_EQ(dlg(), AfxFindScriptWindow("测试"));
  dlg()->SetScriptName("panel");
  EXPECT_EQ(dlg(), AfxFindScriptWindow("panel"));
  // A class name that cannot be made for memory is memory, not a window that
  // is not there.
  g_noDemangleMemory = true;
  EXPECT_THROW(AfxFindScriptWindow("ctestdlg"), std::bad_alloc);
  g_noDemangleMemory = false;
  CRect r;
  dlg()->GetWindowRect(&r);
  EXPECT_EQ(CRect(100, 50, 250, 180), r);
  dlg()->GetDlgItem(IDC_APPLY)->GetWindowRect(&r);
  EXPECT_EQ(CRect(110, 160, 150, 174), r);
}

// ---- Modal dialogs ----
class CModalDlg : public CDialog {
 public:
  CModalDlg() : CDialog(IDD_TEST) {}
  int m_nInterval = 5;
  double m_dHeight = 1;
  int m_bAltOn = 0, m_nUnit = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_INTERVAL, m_nInterval);
    DDV_MinMaxInt(pDX, m_nInterval, 1, 120);
  }
};

TEST(ModalDialog, RunsTheHookUntilEndedOrCancelsWithoutInput) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  // The first Enter is a commit the dialog refuses (its box, still open): the verb fails.
  const std::vector<std::pair<std::string, bool>> script = {{"dlg CModalDlg set 1001 0", true},
                                                            {"answer ok", true},
                                                            {"dlg CModalDlg key enter", false},
                                                            {"dlg CModalDlg set 1001 42", true},
                                                            {"dlg CModalDlg key enter", true}};
  size_t next = 0;
  AfxSetModalLoopHook([&]() -> BOOL {
    if (next >= script.size()) return FALSE;
    std::string error;
    const auto& line = script[next++];
    EXPECT_EQ(line.second, headless::RunVerb(line.first, error)) << line.first << ": " << error;
    if (!line.second) {
      EXPECT_EQ("CModalDlg refused it: it told why and stayed open", error);
    }
    return TRUE;
  });
  CModalDlg d;
  headless::BeginCapture();
  EXPECT_EQ(IDOK, d.DoModal());
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("请输入一个在 1 和 120 之间的整数。")));
  EXPECT_EQ(42, d.m_nInterval);
  EXPECT_EQ(NULL, d.m_hWnd);

  AfxSetModalLoopHook(nullptr);
  CModalDlg e;
  EXPECT_EQ(IDCANCEL, e.DoModal());
  EXPECT_EQ(5, e.m_nInterval);
  AfxResetWindows();
}

// A modeless window whose button runs a modal dialog that is its member, and
// that deletes itself when destroyed.
class COwnerDlg : public CDialog {
 public:
  COwnerDlg() : CDialog(IDD_TEST) {}
  ~COwnerDlg() override { g_deleted = true; }
  CModalDlg m_child;
  static INT_PTR s_result;   // the object may be gone when DoModal returns
  afx_msg void OnApply() { s_result = m_child.DoModal(); }
  afx_msg void OnClose() { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()
};

INT_PTR COwnerDlg::s_result = 0;

BEGIN_MESSAGE_MAP(COwnerDlg, CDialog)
  ON_BN_CLICKED(IDC_APPLY, OnApply)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

// The window whose button opened a dialog without a parent is its owner: a
// person cannot use or close it while the dialog runs (the dialog, its
// member, would go under its own loop), and it is usable again afterwards.
// Deleted by the program under the loop, the dialog ends and its loop reads
// nothing of it (the address sanitizer sees every such read).
TEST(ModalDialog, OwnerOfAParentlessDialogWaitsForIt) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  g_deleted = false;
  COwnerDlg* owner = new COwnerDlg;
  ASSERT_TRUE(owner->Create(IDD_TEST, NULL));
  owner->ShowWindow(SW_SHOW);
  const HWND hOwner = owner->m_hWnd;
  std::vector<std::string> errors;
  std::vector<std::string> script = {"dlg COwnerDlg close", "dlg COwnerDlg click 1007", "dlg CModalDlg key escape"};
  size_t next = 0;
  AfxSetModalLoopHook([&]() -> BOOL {
    if (next >= script.size()) return FALSE;
    std::string error;
    errors.push_back(headless::RunVerb(script[next++], error) ? "" : error);
    return TRUE;
  });
  EXPECT_EQ("", Verb("dlg COwnerDlg click 1007"));
  ASSERT_TRUE(::IsWindow(hOwner));
  EXPECT_FALSE(g_deleted);
  EXPECT_EQ(IDCANCEL, COwnerDlg::s_result);
  EXPECT_EQ((std::vector<std::string>{"COwnerDlg is disabled", "COwnerDlg is disabled", ""}), errors);
  EXPECT_TRUE(::IsWindowEnabled(hOwner));

  // The program deletes the owner, and the dialog with it, while the dialog runs.
  next = 0;
  script = {"dlg CModalDlg dump"};
  AfxSetModalLoopHook([&]() -> BOOL {
    if (next++ == 0) {
      owner->DestroyWindow();
      return TRUE;
    }
    ADD_FAILURE() << "the loop went on after its dialog was deleted";
    return FALSE;
  });
  COwnerDlg::s_result = 0;
  EXPECT_EQ("", Verb("dlg COwnerDlg click 1007"));
  EXPECT_EQ(IDCANCEL, COwnerDlg::s_result);
  EXPECT_TRUE(g_deleted);
  EXPECT_FALSE(::IsWindow(hOwner));
  AfxSetModalLoopHook(nullptr);
  AfxResetWindows();
}

}  // namespace

// ---- A dialog whose initialisation fails ----
// It throws from OnInitDialog (as a failed allocation would) and frees itself
// when destroyed.
class CFailingInitDlg : public CDialog {
 public:
  CFailingInitDlg() : CDialog(IDD_TEST) {}
  ~CFailingInitDlg() override { g_deleted = true; }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    throw std::bad_alloc();
  }
  void PostNcDestroy() override { delete this; }
};

// A modeless one is made whole or not at all: Create throws on, and neither
// the window nor the object stays.
TEST(FailingDialog, AModelessOneIsTakenBackWhole) {
  AfxRegisterDialogTemplate(&kTemplate);
  g_deleted = false;
  ASSERT_EQ(NULL, ::FindWindow(NULL, "测试"));
  CFailingInitDlg* dlg = new CFailingInitDlg;
  EXPECT_THROW(dlg->Create(IDD_TEST, NULL), std::bad_alloc);
  EXPECT_TRUE(g_deleted);
  EXPECT_EQ(NULL, ::FindWindow(NULL, "测试"));
  AfxResetWindows();
}

// A modal one never runs half set up: DoModal throws on before its loop, the
// window goes and its owner is enabled again.
TEST(FailingDialog, AModalOneNeverRunsHalfSetUp) {
  struct CFailingModalDlg : public CDialog {
    explicit CFailingModalDlg(CWnd* owner) : CDialog(IDD_TEST, owner) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      throw std::bad_alloc();
    }
  };
  AfxRegisterDialogTemplate(&kTemplate);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 200, 200, NULL, NULL));
  bool looped = false;
  AfxSetModalLoopHook([&]() -> BOOL {
    looped = true;
    return FALSE;
  });
  CFailingModalDlg dlg(&owner);
  EXPECT_THROW(dlg.DoModal(), std::bad_alloc);
  AfxSetModalLoopHook(nullptr);
  EXPECT_FALSE(looped);
  EXPECT_EQ(NULL, ::FindWindow(NULL, "测试"));
  EXPECT_EQ(NULL, dlg.m_hWnd);
  EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
  owner.DestroyWindow();
  AfxResetWindows();
}

int KdModalLoopsRunning();   // Dialog.cpp

// A modal loop that a throw leaves (its hook short of memory) leaves the
// owner usable again, and no loop listed as running, with an owner or
// without one (a dialog opened from the command line).
TEST(ModalDialog, AThrowOutOfTheLoopEnablesTheOwnerAgain) {
  AfxRegisterDialogTemplate(&kTemplate);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 200, 200, NULL, NULL));
  AfxSetModalLoopHook([]() -> BOOL { throw std::bad_alloc(); });
  for (CWnd* parent : {&owner, static_cast<CWnd*>(nullptr)}) {
    SCOPED_TRACE(parent ? "owned" : "without an owner");
    {
      CDialog dlg(IDD_TEST, parent);
      EXPECT_THROW(dlg.DoModal(), std::bad_alloc);
      EXPECT_EQ(0, KdModalLoopsRunning());
      EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    }
    // A loop run afterwards ends as usual.
    AfxSetModalLoopHook(nullptr);
    CDialog next(IDD_TEST, parent);
    EXPECT_EQ(IDCANCEL, next.DoModal());
    EXPECT_EQ(0, KdModalLoopsRunning());
    AfxSetModalLoopHook([]() -> BOOL { throw std::bad_alloc(); });
  }
  AfxSetModalLoopHook(nullptr);
  owner.DestroyWindow();
  AfxResetWindows();
}

// The owner's handler failing too as a throw out of the loop gives it back
// (memory short to the end), the dialog opened by the owner's own handler:
// the loop's failure goes on to that handler, whose guard tells it once; the
// owner is usable again and the process goes on.
TEST(ModalDialog, AnOwnerFailingAsTheLoopsFailureGivesItBackEndsNothing) {
  struct COwner : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_ENABLE && wParam) throw std::bad_alloc();
      if (message == WM_USER) {
        CDialog dlg(IDD_TEST, this);
        return dlg.DoModal();
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  AfxRegisterDialogTemplate(&kTemplate);
  COwner owner;
  ASSERT_TRUE(owner.CreateEx(0, NULL, "", WS_VISIBLE, 0, 0, 200, 200, NULL, NULL));
  AfxSetModalLoopHook([]() -> BOOL { throw std::bad_alloc(); });
  headless::ClearFailureBoxes();
  owner.SendMessage(WM_USER);
  AfxSetModalLoopHook(nullptr);
  EXPECT_EQ(std::vector<std::string>{"[AutoCAD] 内存不足，操作已中止。"}, headless::FailureBoxes());
  EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
  EXPECT_EQ(0, KdModalLoopsRunning());
  owner.DestroyWindow();
  AfxResetWindows();
}

// ---- A failure inside a nested send ----
namespace {

// Controls that cannot answer while `failing` (their handler short of memory).
class CFailingCheck : public CButton {
 public:
  bool failing = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (failing && message == BM_GETCHECK) throw std::bad_alloc();
    return CButton::WindowProc(message, wParam, lParam);
  }
};

// A number edit that reads its own text before it takes a key, as the
// system's number edits do; its read fails at the key `failAt` (1-based).
class CReadingEdit : public CEdit {
 public:
  int failAt = 0, keys = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CHAR && wParam >= 0x20) {
      ++keys;
      CString text;
      GetWindowText(text);
    }
    if (message == WM_GETTEXTLENGTH && failAt != 0 && keys == failAt) {
      failAt = 0;   // once
      throw std::bad_alloc();
    }
    return CEdit::WindowProc(message, wParam, lParam);
  }
};

class CNestedDlg : public CDialog {
 public:
  CNestedDlg() : CDialog(IDD_TEST) {}
  CFailingCheck m_check;
  CReadingEdit m_edit;
  int m_bAltOn = 1;
  bool applied = false;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_ALT_ON, m_check);
    DDX_Control(pDX, IDC_INTERVAL, m_edit);
    if (pDX->m_bSaveAndValidate) DDX_Check(pDX, IDC_ALT_ON, m_bAltOn);
  }
  afx_msg void OnApply() {
    UpdateData(TRUE);
    applied = true;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestedDlg, CDialog)
  ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

std::vector<std::string> Boxes() { return headless::FailureBoxes(); }
const std::vector<std::string> kOneMemoryBox = {"[AutoCAD] 内存不足，操作已中止。"};

}  // namespace

// A value read through a send that fails inside a handler fails that handler
// whole (one box, nothing stored), not answered 0 to it. A send outside any
// handler still ends its own failure.
TEST(NestedSend, AFailedReadFailsTheHandlerThatSentIt) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  CNestedDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST, NULL));
  dlg.ShowWindow(SW_SHOW);
  dlg.CheckDlgButton(IDC_ALT_ON, BST_CHECKED);
  dlg.m_check.failing = true;
  headless::ClearFailureBoxes();
  headless::BeginCapture();
  EXPECT_EQ("", Verb("dlg CNestedDlg click 1007"));
  EXPECT_FALSE(dlg.applied);
  EXPECT_EQ(1, dlg.m_bAltOn);
  EXPECT_EQ(kOneMemoryBox, Boxes());
  // Outside any handler: its own box, and 0.
  EXPECT_EQ(0, dlg.m_check.GetCheck());
  headless::EndCapture();
  EXPECT_EQ(2u, Boxes().size());
  dlg.m_check.failing = false;
  EXPECT_EQ("", Verb("dlg CNestedDlg click 1007"));
  EXPECT_TRUE(dlg.applied);
  dlg.DestroyWindow();
  headless::ClearFailureBoxes();
  AfxResetWindows();
}

// A typed line whose key fails is failed whole: the edit shows its text from
// before the line, later keys do not go in, the line fails; told once.
TEST(NestedSend, ATypedLineWhoseKeyFailsIsFailedWhole) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  const struct {
    const char* line;
    int failAt;
  } cases[] = {{"set 1001 123", 1}, {"set 1001 123", 2}, {"type 1001 45", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " failing at key " + std::to_string(c.failAt));
    CNestedDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST, NULL));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetDlgItemText(IDC_INTERVAL, "10");
    const int failAt = c.failAt;
    dlg.m_edit.failAt = failAt;
    headless::ClearFailureBoxes();
    headless::BeginCapture();
    const std::string error = Verb(std::string("dlg CNestedDlg ") + c.line);
    headless::EndCapture();
    EXPECT_NE(std::string::npos, error.find("shows its text from before the line")) << error;
    CString shown;
    dlg.GetDlgItemText(IDC_INTERVAL, shown);
    EXPECT_EQ("10", std::string(shown));
    EXPECT_EQ(failAt, dlg.m_edit.keys);
    EXPECT_EQ(kOneMemoryBox, Boxes());
    dlg.DestroyWindow();
  }
  headless::ClearFailureBoxes();
  AfxResetWindows();
}

namespace {

// A dialog whose answers fail on demand: its failAt-th answer whether it
// takes input, or the notice that control failFocus got the focus.
class CAskedDlg : public CNestedDlg {
 public:
  int failAt = 0, asked = 0, failFocus = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_QUERYINPUT && ++asked == failAt) throw std::bad_alloc();
    if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS && LOWORD(wParam) == failFocus) {
      failFocus = 0;
      throw std::bad_alloc();
    }
    return CNestedDlg::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// A question whose answer fails refuses the input it asks about, told once
// (its box): the click's button is not applied, the key not typed, whichever
// question failed (the verb's own, the press's, the release's). A `set` whose
// tab on to the next field fails is failed whole: the field shows its text
// from before the line.
TEST(NestedSend, AFailedQuestionRefusesItsInputToldOnce) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  const struct {
    const char* line;
    int failAt, failFocus;
    const char* error;   // in the verb's error, "" for none
  } cases[] = {
      {"click 1007", 1, 0, "was not done"},
      {"click 1007", 2, 0, ""},
      {"click 1007", 3, 0, ""},
      {"key a 1001", 1, 0, "was not done"},
      {"key a 1001", 2, 0, "was not done"},
      {"key a 1001", 3, 0, ""},
      {"set 1001 123", 0, IDC_HEIGHT, "shows its text from before the line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " failing at question " + std::to_string(c.failAt));
    CAskedDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST, NULL));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetDlgItemText(IDC_INTERVAL, "10");
    dlg.failAt = c.failAt;
    dlg.failFocus = c.failFocus;
    headless::ClearFailureBoxes();
    headless::BeginCapture();
    const std::string error = Verb(std::string("dlg CAskedDlg ") + c.line);
    headless::EndCapture();
    if (*c.error) {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    } else {
      EXPECT_EQ("", error);
    }
    EXPECT_FALSE(dlg.applied);
    CString shown;
    dlg.GetDlgItemText(IDC_INTERVAL, shown);
    EXPECT_EQ("10", std::string(shown));
    EXPECT_EQ(kOneMemoryBox, Boxes());
    dlg.DestroyWindow();
  }
  headless::ClearFailureBoxes();
  AfxResetWindows();
}

// A window whose creation fails half way is not left made: CreateEx throws
// the failure on and the window is gone, inside a handler or outside one.
TEST(NestedSend, AWindowWhoseCreationFailsIsNotLeftHalfMade) {
  struct CFailingWnd : public CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_SIZE) throw std::bad_alloc();
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  CFailingWnd wnd;
  headless::ClearFailureBoxes();
  EXPECT_THROW(wnd.CreateEx(0, NULL, "半成品", WS_POPUP, 0, 0, 10, 10, NULL, NULL), std::bad_alloc);
  EXPECT_EQ(NULL, wnd.m_hWnd);
  EXPECT_EQ(NULL, ::FindWindow(NULL, "半成品"));
  EXPECT_TRUE(headless::FailureBoxes().empty());
  AfxResetWindows();
}
