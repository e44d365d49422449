#include "DocumentTie.h"

#include "Refusal.h"

#include <cstring>

#include "DocEvents.h"
#include "afxpriv.h"

namespace {

AcApDocument* CurrentDocument() { return acDocManager != nullptr ? acDocManager->curDocument() : nullptr; }

// How a message is judged while another drawing is current.
enum class Event { kPasses, kSilent, kAct };

// A command of the window: a menu item's or an accelerator's, or a control's
// notification. Focus changes and what only follows a choice are silent.
Event CommandEvent(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) return Event::kAct;
  HWND from = (HWND)lParam;
  char kind[32] = "";
  ::GetClassName(from, kind, sizeof kind);
  const UINT code = HIWORD(wParam);
  if (std::strcmp(kind, WC_EDIT) == 0)
    return code == EN_SETFOCUS || code == EN_KILLFOCUS || code == EN_UPDATE ? Event::kSilent : Event::kAct;
  if (std::strcmp(kind, WC_COMBOBOX) == 0)
    return code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == CBN_DBLCLK ? Event::kAct : Event::kSilent;
  if (std::strcmp(kind, WC_LISTBOX) == 0)
    return code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_SELCANCEL ? Event::kSilent : Event::kAct;
  return code == BN_SETFOCUS || code == BN_KILLFOCUS ? Event::kSilent : Event::kAct;
}

Event NotifyEvent(const NMHDR* nm) {
  if (nm == nullptr) return Event::kPasses;
  switch (nm->code) {
    // Painting, texts asked for, tips and headers: nothing of the window's work.
    case NM_CUSTOMDRAW:
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW:
    case TVN_GETDISPINFOA:
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW:
    case TTN_SHOW:
    case TTN_POP:
    case NM_HOVER:
    case LVN_HOTTRACK:
    case HDN_BEGINTRACKA:
    case HDN_TRACKA:
    case HDN_ENDTRACKA:
    case HDN_ITEMCHANGINGA:
    case HDN_ITEMCHANGEDA:
      return Event::kPasses;
    case NM_SETFOCUS:
    case NM_KILLFOCUS:
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case TVN_SELCHANGINGA:
      return Event::kSilent;
    default:
      return Event::kAct;
  }
}

// What a refused notification answers: a label edit, a state or selection
// change and a spin refused where the control asks.
LRESULT RefusedNotifyAnswer(const NMHDR* nm) {
  if (nm == nullptr) return 0;
  switch (nm->code) {
    case LVN_BEGINLABELEDITA:
    case LVN_BEGINLABELEDITW:
    case TVN_BEGINLABELEDITA:
    case LVN_ITEMCHANGING:
    case TVN_SELCHANGINGA:
    case UDN_DELTAPOS:
      return TRUE;
    default:
      return 0;
  }
}

bool Passing(UINT id, std::initializer_list<UINT> passing) {
  for (UINT p : passing)
    if (p == id) return true;
  return false;
}

// The command the dialog manager makes of Enter or Esc pressed on a control
// that does not take the key itself; 0 when the key stays a key.
UINT KeyCommand(CWnd& window, const MSG& in) {
  if (in.wParam != VK_RETURN && in.wParam != VK_ESCAPE) return 0;
  const LRESULT code = ::SendMessage(in.hwnd, WM_GETDLGCODE, in.wParam, (LPARAM)&in);
  if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return 0;
  if (in.wParam == VK_ESCAPE) return IDCANCEL;
  if (in.hwnd != window.m_hWnd && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
    return (UINT)::GetDlgCtrlID(in.hwnd);
  CDialog* dialog = dynamic_cast<CDialog*>(&window);
  return dialog != nullptr ? LOWORD(dialog->GetDefID()) : IDOK;
}

// A person's input on the window or one of its controls, before it acts
// (WM_QUERYINPUT): keys, characters, buttons pressed and the wheel are acts;
// what only follows one (a key or button released) is silent. Input on a
// button of a passing command, Enter and Esc that become a passing command
// pass (the command is judged when it comes), and so do moves (tool tips).
Event InputEvent(CWnd& window, const MSG* in, std::initializer_list<UINT> passing) {
  if (in == nullptr) return Event::kPasses;
  char kind[32] = "";
  if (::GetParent(in->hwnd) == window.m_hWnd && ::GetClassName(in->hwnd, kind, sizeof kind) > 0 &&
      std::strcmp(kind, WC_BUTTON) == 0 && Passing((UINT)::GetDlgCtrlID(in->hwnd), passing))
    return Event::kPasses;
  switch (in->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const UINT command = KeyCommand(window, *in);
      return command != 0 && Passing(command, passing) ? Event::kPasses : Event::kAct;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      return Event::kAct;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      return Event::kSilent;
    default:
      return Event::kPasses;
  }
}

}  // namespace

CDocumentTie::CDocumentTie(std::function<void()> close) : m_close(std::move(close)) {}

CDocumentTie::~CDocumentTie() {
  *m_alive = false;
  Untie();
}

void CDocumentTie::TieToCurrent() {
  m_bTied = true;
  m_pDoc = CurrentDocument();
  if (m_pDoc != nullptr && !m_bListening) {
    acDocManager->addReactor(this);
    m_bListening = true;
  }
}

void CDocumentTie::Untie() {
  if (m_bListening && acDocManager != nullptr) acDocManager->removeReactor(this);
  m_bListening = false;
  m_pDoc = nullptr;
}

bool CDocumentTie::IsCurrent() const { return m_pDoc != nullptr && m_pDoc == CurrentDocument(); }

bool CDocumentTie::ConfirmCurrent(CWnd& window) const {
  if (IsCurrent()) return true;
  CString caption, text;
  if (window.m_hWnd != NULL) window.GetWindowText(caption);
  if (m_pDoc != nullptr)
    text.Format("窗口“%s”属于图形%s,请切换到该图形后再操作!", (LPCSTR)caption, m_pDoc->docTitle());
  else
    text.Format("窗口“%s”不属于当前图形,请关闭后重新打开!", (LPCSTR)caption);
  TellRefusal(text, {MB_OK | MB_ICONEXCLAMATION});
  if (window.m_hWnd != NULL && !window.IsWindowVisible()) window.ShowWindow(SW_SHOW);
  return false;
}

bool CDocumentTie::Refuses(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam,
                           std::initializer_list<UINT> passing, LRESULT& result) const {
  result = 0;
  if (!m_bTied || m_bClosing || m_nOwnMessages > 0 || IsCurrent()) return false;
  Event event = Event::kPasses;
  switch (message) {
    case WM_COMMAND:
      if (Passing(LOWORD(wParam), passing)) return false;
      event = CommandEvent(wParam, lParam);
      break;
    case WM_NOTIFY:
      event = NotifyEvent((const NMHDR*)lParam);
      if (event != Event::kPasses) result = RefusedNotifyAnswer((const NMHDR*)lParam);
      break;
    case WM_QUERYINPUT:
      event = InputEvent(window, (const MSG*)lParam, passing);
      result = TRUE;
      break;
    case WM_CLOSE:
      if (Passing(IDCANCEL, passing)) return false;
      event = Event::kAct;
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE || Passing(IDCANCEL, passing)) return false;
      event = Event::kAct;
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      event = LOWORD(wParam) == SB_ENDSCROLL ? Event::kSilent : Event::kAct;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_KEYDOWN:
    case WM_CHAR:
      event = Event::kAct;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_KEYUP:
    case WM_TIMER:
      event = Event::kSilent;
      break;
    default:
      return false;
  }
  if (event == Event::kPasses) return false;
  // A window only asked whether it takes input tells the person nothing.
  if (event == Event::kAct && !(message == WM_QUERYINPUT && wParam != 0)) ConfirmCurrent(window);
  return true;
}

void CDocumentTie::documentToBeDestroyed(AcApDocument* doc) {
  if (doc == nullptr || doc != m_pDoc) return;
  const bool last = acDocManager->documentCount() <= 1;
  // The routine destroys the window and with it this tie: nothing of this
  // object is used once it has run. A window that stays is tied to none.
  const std::function<void()> close = m_close;
  const std::shared_ptr<bool> alive = m_alive;
  Untie();
  m_bClosing = true;
  close();
  if (*alive) m_bClosing = false;
  if (!last) return;
  if (CWnd* panel = DocWindow(kDocWndMainPanel)) panel->ShowWindow(SW_HIDE);
}
