#include "DocumentTie.h"

#include "MainDialog.h"

CDocumentTie::CDocumentTie(std::function<void()> close) : m_close(std::move(close)) {}

CDocumentTie::~CDocumentTie() { Untie(); }

void CDocumentTie::TieToCurrent() {
  m_pDoc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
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

void CDocumentTie::documentToBeDestroyed(AcApDocument* doc) {
  if (doc == nullptr || doc != m_pDoc) return;
  const bool last = acDocManager->documentCount() <= 1;
  // The routine destroys the window and with it this tie: nothing of this
  // object is used once it has run.
  const std::function<void()> close = m_close;
  close();
  if (last && g_pMainDlg != nullptr && g_pMainDlg->GetSafeHwnd() != NULL) g_pMainDlg->ShowWindow(SW_HIDE);
}
