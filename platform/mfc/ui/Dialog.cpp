// Resources (dialog templates, tool bars, symbols), CDialog with its modal loop,
// the dialog manager's keyboard handling, frames and the application object.
#include "WndImpl.h"

#include "headless.h"
#include "kdturn.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_resMx;
std::map<UINT, const AFX_DLGTEMPLATE*>& Templates() {
  static std::map<UINT, const AFX_DLGTEMPLATE*> m;
  return m;
}
std::map<UINT, std::vector<UINT>>& ToolBars() {
  static std::map<UINT, std::vector<UINT>> m;
  return m;
}
std::map<std::string, int>& Symbols() {
  static std::map<std::string, int> m;
  return m;
}
std::function<BOOL()> g_modalHook;
HINSTANCE g_resource = (HINSTANCE)0x400000;

}  // namespace

using namespace kdui;

void AfxRegisterDialogTemplate(const AFX_DLGTEMPLATE* pTemplate) {
  std::lock_guard<std::mutex> lock(g_resMx);
  Templates()[pTemplate->nID] = pTemplate;
}
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID) {
  std::lock_guard<std::mutex> lock(g_resMx);
  auto it = Templates().find(nID);
  return it == Templates().end() ? nullptr : it->second;
}
void AfxRegisterToolBar(UINT nID, const UINT* pButtons, int nButtons) {
  std::lock_guard<std::mutex> lock(g_resMx);
  ToolBars()[nID] = std::vector<UINT>(pButtons, pButtons + nButtons);
}
BOOL AfxFindToolBar(UINT nID, CUIntArray& buttons) {
  std::lock_guard<std::mutex> lock(g_resMx);
  auto it = ToolBars().find(nID);
  if (it == ToolBars().end()) return FALSE;
  buttons.RemoveAll();
  for (UINT id : it->second) buttons.Add(id);
  return TRUE;
}
void AfxRegisterImageResource(UINT) {}
void AfxRegisterResourceSymbol(LPCSTR lpszName, int nID) {
  std::lock_guard<std::mutex> lock(g_resMx);
  Symbols()[Lower(lpszName)] = nID;
}
BOOL AfxLookupResourceSymbol(LPCSTR lpszName, int& nID) {
  static const std::pair<const char*, int> builtin[] = {
      {"idok", IDOK}, {"idcancel", IDCANCEL}, {"idabort", IDABORT}, {"idretry", IDRETRY},
      {"idignore", IDIGNORE}, {"idyes", IDYES}, {"idno", IDNO}, {"idhelp", IDHELP}};
  std::string key = Lower(lpszName ? lpszName : "");
  std::lock_guard<std::mutex> lock(g_resMx);
  auto it = Symbols().find(key);
  if (it != Symbols().end()) {
    nID = it->second;
    return TRUE;
  }
  for (auto& b : builtin)
    if (key == b.first) {
      nID = b.second;
      return TRUE;
    }
  return FALSE;
}

HINSTANCE AfxGetResourceHandle() { return g_resource; }
void AfxSetResourceHandle(HINSTANCE h) { g_resource = h; }
HINSTANCE AfxGetInstanceHandle() { return (HINSTANCE)0x400000; }
HINSTANCE AfxFindResourceHandle(LPCSTR, LPCSTR) { return g_resource; }

void AfxSetModalLoopHook(std::function<BOOL()> hook) { g_modalHook = std::move(hook); }
std::function<BOOL()> AfxGetModalLoopHook() { return g_modalHook; }

namespace {
std::function<void()>& RefusalHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace
void AfxSetRefusalHook(std::function<void()> hook) { RefusalHook() = std::move(hook); }
void AfxRefusalTold() {
  if (RefusalHook()) RefusalHook()();
}

// ============================ Keyboard of dialogs ============================
// The character a key gives on the US keyboard, with or without Shift (0: none).
namespace {
const char kShiftedDigits[] = ")!@#$%^&*(";
const struct {
  int vk;
  char plain, shifted;
} kOemKeys[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
                {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
                {0xDE, '\'', '"'}};
}  // namespace

int KdCharOfKey(int vk, bool shift) {
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : vk;
  if (vk >= 'A' && vk <= 'Z') return shift ? vk : vk + 32;
  for (const auto& k : kOemKeys)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  return 0;
}

bool KdKeyOfChar(int ch, int& vk, bool& shift) {
  shift = false;
  if (ch == ' ') return vk = VK_SPACE, true;
  if (ch >= 'a' && ch <= 'z') return vk = ch - 32, true;
  if (ch >= 'A' && ch <= 'Z') return vk = ch, shift = true, true;
  if (ch >= '0' && ch <= '9') return vk = ch, true;
  if (ch <= 0 || ch >= 0x80) return false;
  if (const char* d = strchr(kShiftedDigits, ch)) return vk = '0' + (int)(d - kShiftedDigits), shift = true, true;
  for (const auto& k : kOemKeys) {
    if (k.plain == ch) return vk = k.vk, true;
    if (k.shifted == ch) return vk = k.vk, shift = true, true;
  }
  return false;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  int ch = 0;
  WPARAM vk = msg->wParam;
  if (vk == VK_RETURN) ch = '\r';
  else if (vk == VK_ESCAPE) ch = 0x1B;
  else if (vk == VK_TAB) ch = '\t';
  else if (vk == VK_BACK) ch = 8;
  else if (vk == VK_SPACE) ch = ' ';
  else ch = KdCharOfKey((int)vk, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
  if (!ch) return FALSE;
  if ((GetKeyState(VK_CONTROL) & 0x8000) && vk >= 'A' && vk <= 'Z') ch = (int)(vk - 'A' + 1);
  HWND h = msg->hwnd;
  headless::Post([h, ch]() {
    if (IsWindow(h)) ::SendMessage(h, WM_CHAR, (WPARAM)ch, 1);
  });
  return TRUE;
}

BOOL IsDialogMessage(HWND hDlg, LPMSG msg) {
  WndState* d = Find(hDlg);
  if (!d || !msg->hwnd) return FALSE;
  if (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd)) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return FALSE;
  UINT code = (UINT)::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
  if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN: {
        // A focused push button is pressed; otherwise the default push button
        // (SetDefID, else the template's BS_DEFPUSHBUTTON, else IDOK).
        int id = IDOK;
        WndState* f = Find(msg->hwnd);
        int ft = ButtonType(f);
        if (f && (ft == BS_PUSHBUTTON || ft == BS_DEFPUSHBUTTON)) {
          id = f->id;
        } else if (CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hDlg))) {
          id = (int)LOWORD(pDlg->GetDefID());
        }
        HWND btn = ::GetDlgItem(hDlg, id);
        if (btn && !IsWindowEnabled(btn)) return TRUE;
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)btn);
        return TRUE;
      }
      case VK_ESCAPE: {
        HWND btn = ::GetDlgItem(hDlg, IDCANCEL);
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)btn);
        return TRUE;
      }
      case VK_TAB:
        if (code & DLGC_WANTTAB) return FALSE;
        if (CWnd* dlg = CWnd::FromHandle(hDlg)) {
          CWnd* next = dlg->GetNextDlgTabItem(CWnd::FromHandle(msg->hwnd), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
          if (next) {
            next->SetFocus();
            // The dialog manager selects the whole text of an edit reached by Tab.
            if (next->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL) next->SendMessage(EM_SETSEL, 0, -1);
          }
        }
        return TRUE;
      case VK_UP:
      case VK_DOWN:
      case VK_LEFT:
      case VK_RIGHT:
        // Arrows on a button move the focus within its group; an automatic
        // radio button reached is chosen.
        if ((code & DLGC_WANTARROWS) || !(code & DLGC_BUTTON) || msg->hwnd == hDlg) return FALSE;
        if (CWnd* dlg = CWnd::FromHandle(hDlg)) {
          const BOOL back = msg->wParam == VK_UP || msg->wParam == VK_LEFT;
          CWnd* next = dlg->GetNextDlgGroupItem(CWnd::FromHandle(msg->hwnd), back);
          if (next && next->m_hWnd != msg->hwnd) {
            HWND to = next->m_hWnd;
            next->SetFocus();
            if (::IsWindow(to) && ButtonType(Find(to)) == BS_AUTORADIOBUTTON) ::SendMessage(to, BM_CLICK, 0, 0);
          }
        }
        return TRUE;
    }
    return FALSE;
  }
  // Characters go to the control.
  ::SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return TRUE;
}

// ============================ CDialog ============================
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() {}
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
  m_nIDHelp = nIDTemplate;
}
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDTemplate = (UINT)(ULONG_PTR)lpszTemplateName;
}
namespace {
// The modal loops running on this thread, innermost first: a dialog object
// destroyed under its own loop (its owner deleted it) is marked gone, and the
// loop then touches nothing of it. Plain pointers, so that a dialog destroyed
// late in the thread's end still finds the list whole.
// A frame is on the list exactly as long as it lives, however its loop ends
// (a throw out of the loop included). Its constructor and destructor are
// calls of their own: inlined into the loop's unwinding, the compiler let the
// pop be skipped on one way out, leaving a frame of a returned loop listed.
class ModalFrame {
 public:
  explicit ModalFrame(CDialog* d);
  ~ModalFrame();
  ModalFrame(const ModalFrame&) = delete;
  ModalFrame& operator=(const ModalFrame&) = delete;

  CDialog* const dialog;
  bool gone = false;
  ModalFrame* outer;
};
thread_local ModalFrame* t_modal = nullptr;

__attribute__((noinline)) ModalFrame::ModalFrame(CDialog* d) : dialog(d), outer(t_modal) { t_modal = this; }
__attribute__((noinline)) ModalFrame::~ModalFrame() {
  // Frames end innermost first; one ending out of order is taken out where it is.
  for (ModalFrame** f = &t_modal; *f; f = &(*f)->outer)
    if (*f == this) {
      *f = outer;
      break;
    }
}

// The window a dialog without a parent is owned by: as the framework takes
// the active window, the top-level window whose message is being handled
// (the one the person used to open the dialog), else none.
HWND ModalOwner(HWND parent, const MSG* current) {
  if (parent) return parent;
  HWND h = current->hwnd;
  while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  return ::IsWindow(h) ? h : NULL;
}
}  // namespace

// The loops running on this thread (tests).
int KdModalLoopsRunning() {
  int n = 0;
  for (ModalFrame* f = t_modal; f; f = f->outer) ++n;
  return n;
}

CDialog::~CDialog() {
  for (ModalFrame* f = t_modal; f; f = f->outer)
    if (f->dialog == this) f->gone = true;
  if (m_hWnd) DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  if (!m_nIDHelp) m_nIDHelp = nIDTemplate;
  const AFX_DLGTEMPLATE* t = AfxFindDialogTemplate(nIDTemplate);
  if (!t) return FALSE;
  return CreateFromTemplate(t, pParentWnd ? pParentWnd : m_pParentWnd);
}
BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  if (!IS_INTRESOURCE(lpszTemplateName)) return FALSE;
  return Create((UINT)(ULONG_PTR)lpszTemplateName, pParentWnd);
}
BOOL CDialog::CreateIndirect(const AFX_DLGTEMPLATE* pTemplate, CWnd* pParentWnd) {
  return pTemplate ? CreateFromTemplate(pTemplate, pParentWnd) : FALSE;
}

namespace {
// A dialog is created whole or not at all, modal or modeless: while it is
// made, what a handler throws passes on to Create or DoModal, which take the
// window back (a modal one never runs half set up).
class WholeCreation {
 public:
  explicit WholeCreation(bool on) : on_(on) {
    if (on_) ++t_wholeCreation;
  }
  ~WholeCreation() { End(); }
  void End() {
    if (on_) --t_wholeCreation;
    on_ = false;
  }
  bool On() const { return on_; }

 private:
  bool on_;
};
}  // namespace

BOOL CDialog::CreateFromTemplate(const AFX_DLGTEMPLATE* t, CWnd* pParentWnd) {
  if (m_hWnd) return FALSE;
  WholeCreation whole(true);
  HWND made = NULL;
  try {
    return MakeFromTemplate(t, pParentWnd, made);
  } catch (...) {
    const bool wasWhole = whole.On();
    whole.End();
    // The half-made window goes (its handlers guarded again; the object may
    // free itself then, so nothing of it is touched after).
    if (wasWhole && made != NULL && Find(made)) ::DestroyWindow(made);
    throw;
  }
}

BOOL CDialog::MakeFromTemplate(const AFX_DLGTEMPLATE* t, CWnd* pParentWnd, HWND& made) {
  m_pParentWnd = pParentWnd;
  m_bEnded = FALSE;
  m_nModalResult = -1;
  DWORD style = t->dwStyle;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  HWND parent = KdSafeHwnd(pParentWnd);
  if ((style & WS_CHILD) && !Find(parent)) return FALSE;
  HWND h = NewWindow("#32770", t->lpszCaption, style & ~WS_VISIBLE, t->dwExStyle,
                     CRect(t->x, t->y, t->x + t->cx, t->y + t->cy), parent, 0);
  made = h;
  Attach(h);
  if (t->nMenuID) {
    CMenu menu;
    if (menu.LoadMenu(t->nMenuID)) ::SetMenu(h, menu.Detach());
  }
  CREATESTRUCT cs{};
  cs.hwndParent = parent;
  cs.x = t->x;
  cs.y = t->y;
  cs.cx = t->cx;
  cs.cy = t->cy;
  cs.style = (LONG)style;
  cs.lpszName = t->lpszCaption;
  cs.lpszClass = "#32770";
  if (::SendMessage(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    ::DestroyWindow(h);
    return FALSE;
  }
  if (!Find(h)) return FALSE;
  // The system sends the size before the controls exist.
  ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(t->cx, t->cy));
  if (!Find(h)) return FALSE;
  for (int i = 0; i < t->nItems; ++i) {
    const AFX_DLGITEM& it = t->pItems[i];
    HWND c = NewWindow(it.lpszClass ? it.lpszClass : "Static", it.lpszText, it.dwStyle | WS_CHILD, it.dwExStyle,
                       CRect(it.x, it.y, it.x + it.cx, it.y + it.cy), h, it.nID);
    (void)c;
  }
  HWND focus = NULL;
  if (WndState* w = Find(h)) {
    for (HWND c : w->children) {
      WndState* cw = Find(c);
      if (cw && (cw->style & WS_TABSTOP) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) {
        focus = c;
        break;
      }
    }
  }
  BOOL setFocus = (BOOL)::SendMessage(h, WM_INITDIALOG, (WPARAM)focus, 0);
  if (!Find(h)) return FALSE;
  if (setFocus && focus && Find(focus)) {
    ChangeFocus(focus);
    // As on Tab, the dialog manager selects the whole text of an edit it gives the focus.
    if (Find(focus) && ::GetFocus() == focus && (::SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
      ::SendMessage(focus, EM_SETSEL, 0, -1);
  }
  if (t->dwStyle & WS_VISIBLE) ::ShowWindow(h, SW_SHOWNORMAL);
  return Find(h) != nullptr;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bEnded = TRUE;
  // Ending hides the window; a modal loop then destroys it.
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL KdWndAccess::EndModal(CDialog* d, int r) {
  d->EndDialog(r);
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  const AFX_DLGTEMPLATE* t = AfxFindDialogTemplate(m_nIDTemplate);
  if (!t) return -1;
  CWnd* parent = m_pParentWnd;
  // The owner is disabled while the dialog runs, so nothing a person does can
  // close it under the loop.
  const HWND hOwner = ModalOwner(KdSafeHwnd(parent), GetCurrentMessage());
  const BOOL ownerEnabled = hOwner && ::IsWindowEnabled(hOwner);
  if (ownerEnabled) ::EnableWindow(hOwner, FALSE);
  // The owner enabled again however the dialog ends (a throw out of the loop
  // included); on the ways out it is enabled before the dialog goes, and a
  // failure of the owner's handler goes on from there. The destructor runs
  // only while a failure of the loop goes out: the owner is enabled, and its
  // handler's failure gives way to that one.
  struct OwnerBack {
    HWND owner;
    BOOL enabled;
    void Now() {
      const BOOL was = enabled;
      enabled = FALSE;
      if (was && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    }
    ~OwnerBack() {
      try {
        Now();
      } catch (...) {
        // the loop's own failure is the one told
      }
    }
  } ownerBack{hOwner, ownerEnabled};
  m_bModal = TRUE;
  AFX_DLGTEMPLATE visible = *t;
  visible.dwStyle |= WS_VISIBLE;
  ModalFrame frame(this);
  // Not made, or failed while made: the owner back as it was.
  const auto unmade = [&] {
    if (!frame.gone) m_bModal = FALSE;
    ownerBack.Now();
  };
  BOOL made = FALSE;
  try {
    made = CreateFromTemplate(&visible, parent);
  } catch (...) {
    unmade();
    throw;
  }
  if (!made) {
    unmade();
    return -1;
  }
  const HWND h = m_hWnd;
  // After each call out, the object itself may be gone: nothing of it is read then.
  auto ended = [&] { return frame.gone || !::IsWindow(h) || m_bEnded; };
  while (!ended()) {
    // Each step of the loop is an act of its own, not one of the handler that opened it.
    headless::NewTurn turn;
    headless::PumpHost();
    if (ended()) break;
    std::function<BOOL()> hook = g_modalHook;
    if (!hook || !hook()) {
      // No more input: the dialog is cancelled as Escape would.
      if (!ended()) ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      if (!frame.gone && !m_bEnded) m_nModalResult = IDCANCEL, m_bEnded = TRUE;
    }
  }
  ownerBack.Now();
  if (frame.gone) {
    if (::IsWindow(h)) ::DestroyWindow(h);
    return IDCANCEL;
  }
  int result = m_nModalResult;
  if (::IsWindow(h)) ::DestroyWindow(h);
  if (!frame.gone) m_bModal = FALSE;
  return result;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) return ::IsDialogMessage(m_hWnd, pMsg);
  return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

DWORD CDialog::GetDefID() const {
  if (m_nDefID != IDOK) return m_nDefID;
  if (WndState* w = Find(m_hWnd))
    for (HWND c : w->children)
      if (ButtonType(Find(c)) == BS_DEFPUSHBUTTON) return (DWORD)Find(c)->id;
  return IDOK;
}

// As Tab: an edit reached has its whole text selected.
static void FocusDlgCtrl(CWnd* pWndCtrl) {
  pWndCtrl->SetFocus();
  if (IsEdit(Find(pWndCtrl->m_hWnd))) pWndCtrl->SendMessage(EM_SETSEL, 0, -1);
}
void CDialog::NextDlgCtrl() const {
  CWnd* next = GetNextDlgTabItem(CWnd::GetFocus(), FALSE);
  if (next) FocusDlgCtrl(next);
}
void CDialog::PrevDlgCtrl() const {
  CWnd* prev = GetNextDlgTabItem(CWnd::GetFocus(), TRUE);
  if (prev) FocusDlgCtrl(prev);
}
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) FocusDlgCtrl(pWndCtrl);
}

// ============================ Frames and the application ============================
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)
const CRect CFrameWnd::rectDefault(0, 0, 1024, 768);

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, void*) {
  HMENU menu = NULL;
  if (lpszMenuName && IS_INTRESOURCE(lpszMenuName)) {
    CMenu m;
    if (m.LoadMenu((UINT)(ULONG_PTR)lpszMenuName)) menu = m.Detach();
  }
  if (!CWnd::CreateEx(dwExStyle, lpszClassName ? lpszClassName : "AfxFrameOrView", lpszWindowName,
                      dwStyle & ~WS_CHILD, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      KdSafeHwnd(pParentWnd), NULL))
    return FALSE;
  if (menu) ::SetMenu(m_hWnd, menu);
  return TRUE;
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

static CWinApp*& CurrentApp() {
  static CWinApp* app = nullptr;
  return app;
}
CWinApp::CWinApp(LPCSTR lpszAppName) {
  m_strAppName = lpszAppName ? lpszAppName : "";
  m_pszAppName = lpszAppName ? (LPCSTR)m_strAppName : NULL;
  m_bAutoDelete = FALSE;
  m_hInstance = AfxGetInstanceHandle();
  CurrentApp() = this;
}
CWinApp::~CWinApp() {
  if (CurrentApp() == this) CurrentApp() = nullptr;
}
CWinApp* AfxGetApp() {
  if (!CurrentApp()) {
    static CWinApp host("AutoCAD");
    CurrentApp() = &host;
  }
  return CurrentApp();
}
LPCSTR AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  if (!app->m_pszAppName) {
    // As the framework: the string AFX_IDS_APP_TITLE, else the program's name.
    static std::string name;
    CString title;
    if (title.LoadString(AFX_IDS_APP_TITLE)) {
      name = (LPCSTR)title;
    } else {
      char path[MAX_PATH] = "";
      ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
      name = n > 0 ? std::string(path, n) : std::string("app");
      name = name.substr(name.find_last_of('/') + 1);
      name = name.substr(0, name.find('.'));
    }
    return name.c_str();
  }
  return app->m_pszAppName;
}
CWnd* AfxGetMainWnd() { return AfxGetApp()->m_pMainWnd; }
HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(nIDResource)); }
HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const { return ::LoadIcon(m_hInstance, lpszResourceName); }
HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIcon(NULL, lpszIconName); }
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const { return ::LoadCursor(m_hInstance, MAKEINTRESOURCE(nIDResource)); }
HCURSOR CWinApp::LoadCursor(LPCSTR lpszResourceName) const { return ::LoadCursor(m_hInstance, lpszResourceName); }
HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursor(NULL, lpszCursorName); }
HCURSOR CWinApp::LoadOEMCursor(UINT nIDCursor) const { return ::LoadCursor(NULL, MAKEINTRESOURCE(nIDCursor)); }
int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
  CWnd* main = m_pMainWnd;
  return ::MessageBox(KdSafeHwnd(main), lpszPrompt, AfxGetAppName(), nType);
}
