// A person's act in a window is one scope: every act of a window, failed at
// each of its allocations, leaves the window (controls, members) and what it
// stored as before the act, told once; or it ends whole.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "headless.h"
#include "kdactscope.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

extern std::atomic<long> g_failIn, g_failBurst;   // FailingNew_test.cpp

namespace {

enum {
  IDD_ACTS = 9101,
  IDC_ON = 1101,
  IDC_VALUE = 1102,
  IDC_TERM = 1103,
  IDC_DATE = 1104,
  IDC_BASIS = 1105,
  IDC_STORE = 1106,
};

const AFX_DLGITEM kItems[] = {
    DLG_CHECKBOX("最小高度角", IDC_ON, 10, 10, 80, 10, 0),
    DLG_EDITTEXT(IDC_VALUE, 10, 30, 40, 14, ES_AUTOHSCROLL),
    DLG_COMBOBOX(IDC_TERM, 10, 50, 60, 80, CBS_DROPDOWNLIST),
    DLG_EDITTEXT(IDC_DATE, 10, 70, 60, 14, ES_AUTOHSCROLL),
    DLG_LTEXT("北京时", IDC_BASIS, 10, 90, 40, 10, SS_NOTIFY),
    DLG_PUSHBUTTON("保存", IDC_STORE, 10, 110, 40, 14, 0),
};
const AFX_DLGTEMPLATE kTemplate = {IDD_ACTS, "动作", 100, 50, 150, 130, WS_POPUP | WS_CAPTION, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

// What the window stored: a settings file as the act scope sees it.
std::string g_stored = "stored 0";

void Store(const std::string& text) {
  std::string before = g_stored;
  KdActNote(&g_stored, [before](bool failed) mutable {
    if (failed) g_stored.swap(before);
  });
  g_stored = text;
}

// A window whose handlers change its controls, its members (taken by the
// exchange and set directly, named for its acts) and what it stores, in
// several steps each.
class CActsDlg : public CDialog {
 public:
  CActsDlg() : CDialog(IDD_ACTS) {}
  int m_bOn = 1;
  double m_dValue = 20;
  CString m_strTerm = "冬至";
  CString m_strDate = "12-22";
  int m_nBasis = 0;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    KdActMembers(m_hWnd, m_bOn, m_dValue, m_strTerm, m_strDate, m_nBasis);
    CComboBox* combo = (CComboBox*)GetDlgItem(IDC_TERM);
    combo->AddString("冬至");
    combo->AddString("大寒");
    UpdateData(FALSE);
    GetDlgItem(IDC_DATE)->SetWindowText(m_strDate);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Check(pDX, IDC_ON, m_bOn);
    DDX_Text(pDX, IDC_VALUE, m_dValue);
    DDX_CBString(pDX, IDC_TERM, m_strTerm);
  }
  void PostNcDestroy() override { delete this; }

  afx_msg void OnSwitch() {
    m_bOn = IsDlgButtonChecked(IDC_ON);
    GetDlgItem(IDC_VALUE)->EnableWindow(m_bOn);
    Store("on " + std::to_string(m_bOn));
    GetDlgItem(IDC_VALUE)->ShowWindow(m_bOn ? SW_SHOW : SW_HIDE);
  }
  afx_msg void OnTerm() {
    UpdateData(TRUE);
    m_strDate = m_strTerm == "大寒" ? "01-20" : "12-22";
    Store(std::string("term ") + (LPCSTR)m_strTerm);
    GetDlgItem(IDC_DATE)->SetWindowText(m_strDate);
  }
  afx_msg void OnValue() {
    if (!UpdateData(TRUE)) return;
    Store("value " + std::to_string(m_dValue));
  }
  afx_msg void OnBasis() {
    m_nBasis = !m_nBasis;
    GetDlgItem(IDC_BASIS)->SetWindowText(m_nBasis ? "太阳时" : "北京时");
    Store("basis " + std::to_string(m_nBasis));
  }
  afx_msg void OnStore() {
    if (UpdateData(TRUE)) Store("all " + std::string((LPCSTR)m_strTerm) + " " + std::to_string(m_dValue));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CActsDlg, CDialog)
  ON_BN_CLICKED(IDC_ON, OnSwitch)
  ON_CBN_SELCHANGE(IDC_TERM, OnTerm)
  ON_EN_CHANGE(IDC_VALUE, OnValue)
  ON_STN_CLICKED(IDC_BASIS, OnBasis)
  ON_BN_CLICKED(IDC_STORE, OnStore)
END_MESSAGE_MAP()

// The window as a person sees it, its members and what it stored.
std::string State(CActsDlg* dlg) {
  std::string s;
  for (int id : {IDC_ON, IDC_VALUE, IDC_TERM, IDC_DATE, IDC_BASIS}) {
    CWnd* c = dlg->GetDlgItem(id);
    CString text;
    c->GetWindowText(text);
    s += std::to_string(id) + "=" + (LPCSTR)text + (c->IsWindowEnabled() ? "" : " disabled") +
         (c->IsWindowVisible() ? "" : " hidden") + " ";
  }
  s += "check=" + std::to_string(dlg->IsDlgButtonChecked(IDC_ON));
  s += " sel=" + std::to_string(((CComboBox*)dlg->GetDlgItem(IDC_TERM))->GetCurSel());
  s += " members=" + std::to_string(dlg->m_bOn) + "," + std::to_string(dlg->m_dValue) + "," +
       (LPCSTR)dlg->m_strTerm + "," + (LPCSTR)dlg->m_strDate + "," + std::to_string(dlg->m_nBasis);
  return s + " stored=" + g_stored;
}

struct ActRun {
  std::string before, after, error;
  std::vector<std::string> boxes;
  bool thrown = false, failed = false;
};

// The act on a fresh window, the n-th allocation inside it failing (0: none;
// burst: that many more after it).
ActRun Act(const std::string& line, long n, long burst = 0) {
  g_stored = "stored 0";
  auto* dlg = new CActsDlg;
  EXPECT_TRUE(dlg->Create(IDD_ACTS, NULL));
  dlg->ShowWindow(SW_SHOW);
  ActRun r;
  r.before = State(dlg);
  headless::ClearFailureBoxes();
  headless::BeginCapture();
  g_failBurst = burst;
  g_failIn = n;
  try {
    if (!headless::RunVerb("dlg CActsDlg " + line, r.error)) r.failed = true;
  } catch (const std::bad_alloc&) {
    r.thrown = true;
  }
  r.failed = r.failed || g_failIn == 0;   // the armed allocation was reached
  g_failIn = 0;
  g_failBurst = 0;
  headless::EndCapture();
  r.after = State(dlg);
  r.boxes = headless::FailureBoxes();
  if (headless::UnshownFailureBoxes() > 0) r.boxes.push_back("(the line standing for a box)");
  headless::ClearFailureBoxes();
  AfxResetWindows();
  return r;
}

}  // namespace

// Every act of the window, failed at each of its allocations and by bursts
// from each: a failure told (or thrown on) leaves the window, its members and
// what it stored as before the act, told once; an act no failure reached is
// whole.
TEST(ActScope, EveryActFailedAnywhereIsWholeOrAsBefore) {
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterScriptVerbs();
  for (const char* line : {"check 1101 0", "choose 1103 大寒", "set 1102 35", "click 1105", "click 1106"}) {
    SCOPED_TRACE(line);
    const ActRun whole = Act(line, 0);
    ASSERT_TRUE(whole.boxes.empty()) << whole.error;
    ASSERT_NE(whole.before, whole.after);
    int told = 0;
    long allocations = 0;   // the act's, found by the single failures
    for (long burst : {0L, 5L}) {
      for (long n = 1; burst == 0 || n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failing, " + std::to_string(burst) + " more after it");
        const ActRun r = Act(line, n, burst);
        if (burst == 0 && !r.failed) {
          EXPECT_EQ(whole.after, r.after);
          allocations = n - 1;
          break;
        }
        if (r.boxes.empty() && !r.thrown) {
          EXPECT_TRUE(r.after == whole.after || r.after == r.before) << r.after;   // a failure handled in the act
          continue;
        }
        EXPECT_LE(r.boxes.size(), 1u);
        EXPECT_EQ(r.before, r.after);
        ++told;
      }
    }
    EXPECT_GT(told, 0);
  }
}

#endif

namespace {

// A window counting the posted messages its handler took, and a handler whose
// scope's end fails (as the plug-in's AtScopeEnd notes a failed step).
class CPostedDlg : public CDialog {
 public:
  CPostedDlg() : CDialog(IDD_POSTED) {}
  enum { IDD_POSTED = 9102, WM_COUNTED = WM_USER + 71, WM_ENDFAILS = WM_USER + 72 };
  int m_nTaken = 0;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COUNTED) {
      ++m_nTaken;
      return 0;
    }
    if (msg == WM_ENDFAILS) {
      ++m_nTaken;
      headless::NoteScopeEndFailure(true);
      return 0;
    }
    return CDialog::WindowProc(msg, w, l);
  }
};
const AFX_DLGTEMPLATE kPostedTemplate = {CPostedDlg::IDD_POSTED, "投递", 100, 50, 150, 130, WS_POPUP | WS_CAPTION, 0,
                                         "宋体", 9, 0, nullptr, 0};

// Handler entries that fail, short of memory, as the host's noting of an act can.
int g_entriesToFail = 0;
void FailingEntry(int, bool) {
  if (g_entriesToFail > 0) {
    --g_entriesToFail;
    throw std::bad_alloc();
  }
}
void NoLeave(int, bool) noexcept {}

}  // namespace

// A handler the host could not enter (a posted one here) is entered once more,
// untold; failing again, it is told once. A step of a handler's scope end that
// failed fails the handler: told.
TEST(ActScope, AHandlerNotEnteredIsEnteredOnceMoreAndAFailedScopeEndIsTold) {
  AfxRegisterDialogTemplate(&kPostedTemplate);
  for (int failing : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(failing) + " entries failing");
    std::unique_ptr<CPostedDlg> dlg(new CPostedDlg);
    ASSERT_TRUE(dlg->Create(CPostedDlg::IDD_POSTED, NULL));
    headless::ClearFailureBoxes();
    headless::SetHandlerHooks(FailingEntry, NoLeave);
    g_entriesToFail = failing;
    ::PostMessage(dlg->m_hWnd, CPostedDlg::WM_COUNTED, 0, 0);
    headless::Pump();
    headless::SetHandlerHooks(nullptr, nullptr);
    EXPECT_EQ(failing < 2 ? 1 : 0, dlg->m_nTaken);
    EXPECT_EQ(failing < 2 ? 0u : 1u, headless::FailureBoxes().size() + headless::UnshownFailureBoxes());
    dlg->DestroyWindow();
  }
  std::unique_ptr<CPostedDlg> dlg(new CPostedDlg);
  ASSERT_TRUE(dlg->Create(CPostedDlg::IDD_POSTED, NULL));
  headless::ClearFailureBoxes();
  ::SendMessage(dlg->m_hWnd, CPostedDlg::WM_ENDFAILS, 0, 0);
  EXPECT_EQ(1, dlg->m_nTaken);
  ASSERT_EQ(1u, headless::FailureBoxes().size());
  EXPECT_NE(std::string::npos, headless::FailureBoxes()[0].find("\xc4\xda\xb4\xe6"));   // 内存, in GBK
  headless::ClearFailureBoxes();
  dlg->DestroyWindow();
}

// A failure ended in an act inside two others (a verb's act inside the
// act of a window's line, inside the click that opened the window) is the
// innermost act's alone: the acts around it end whole.
TEST(ActScope, AFailureTwoActsDownIsTheInnermostsAlone) {
  std::string opened = "before";
  {
    KdActScope click(false);
    KdActSet(opened, std::string("opened"));
    {
      KdActScope line(false);
      {
        KdActScope verb(false);
        KdEndActFailure(std::make_exception_ptr(std::bad_alloc()));
      }
    }
  }
  EXPECT_EQ("opened", opened);
  headless::ClearFailureBoxes();
}
