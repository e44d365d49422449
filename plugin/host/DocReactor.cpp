/*
 * Hands each document-manager event to its routine in DocEvents and remembers whether it
 * registered itself.
 */
#include "DocReactor.h"

#include "DocEvents.h"

CDocReactor* g_pDocReactor = nullptr;

CDocReactor::CDocReactor(bool autoAttach) : m_bAttached(0) {
  if (autoAttach && acDocManager != nullptr) {
    acDocManager->addReactor(this);
    m_bAttached = 1;
  }
}

CDocReactor::~CDocReactor() { Detach(); }

void CDocReactor::Detach() {
  // The flag is cleared below, so an explicit Detach followed by the destructor removes the
  // reactor only once.
  if (m_bAttached && acDocManager != nullptr) acDocManager->removeReactor(this);
  m_bAttached = 0;
}

void CDocReactor::documentCreated(AcApDocument* doc) { OnDocumentCreated(doc); }
void CDocReactor::documentToBeDestroyed(AcApDocument* doc) { OnDocumentToBeDestroyed(doc); }
void CDocReactor::documentBecameCurrent(AcApDocument* doc) { OnDocumentBecameCurrent(doc); }
void CDocReactor::documentActivated(AcApDocument* doc) { OnDocumentActivated(doc); }
