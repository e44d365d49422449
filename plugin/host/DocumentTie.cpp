#include "DocumentTie.h"

#include <cstring>

#include "DocEvents.h"

namespace {

AcApDocument* CurrentDocument() { return acDocManager != nullptr ? acDocManager->curDocument() : nullptr; }

// A click that acts: a push button's (not a check box, a radio button or a
// label), a menu item's or an accelerator's.
bool IsActingCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) return true;
  if (HIWORD(wParam) != BN_CLICKED) return false;
  char kind[32] = "";
  ::GetClassName((HWND)lParam, kind, sizeof kind);
  if (std::strcmp(kind, WC_BUTTON) != 0) return false;
  const LONG type = ::GetWindowLong((HWND)lParam, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

}  // namespace

CDocumentTie::CDocumentTie(std::function<void()> close) : m_close(std::move(close)) {}

CDocumentTie::~CDocumentTie() { Untie(); }

void CDocumentTie::TieToCurrent() {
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
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  if (window.m_hWnd != NULL && !window.IsWindowVisible()) window.ShowWindow(SW_SHOW);
  return false;
}

bool CDocumentTie::RefusesCommand(CWnd& window, WPARAM wParam, LPARAM lParam,
                                  std::initializer_list<UINT> passing) const {
  if (IsCurrent() || !IsActingCommand(wParam, lParam)) return false;
  for (UINT id : passing)
    if (LOWORD(wParam) == id) return false;
  return !ConfirmCurrent(window);
}

void CDocumentTie::documentToBeDestroyed(AcApDocument* doc) {
  if (doc == nullptr || doc != m_pDoc) return;
  const bool last = acDocManager->documentCount() <= 1;
  // The routine destroys the window and with it this tie: nothing of this
  // object is used once it has run. A window that stays is tied to none.
  const std::function<void()> close = m_close;
  Untie();
  close();
  if (!last) return;
  if (CWnd* panel = DocWindow(kDocWndMainPanel)) panel->ShowWindow(SW_HIDE);
}
