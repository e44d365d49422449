#include "DocReactor.h"

CDocReactor* g_pDocReactor = nullptr;

CDocReactor::CDocReactor(bool autoAttach) : m_bAttached(0) {
  if (autoAttach && acDocManager != nullptr) {
    acDocManager->addReactor(this);
    m_bAttached = 1;
  }
}

CDocReactor::~CDocReactor() { Detach(); }

void CDocReactor::Detach() {
  if (m_bAttached && acDocManager != nullptr) acDocManager->removeReactor(this);
  m_bAttached = 0;
}

void CDocReactor::documentCreated(AcApDocument*) {}
void CDocReactor::documentToBeDestroyed(AcApDocument*) {}
void CDocReactor::documentBecameCurrent(AcApDocument*) {}
void CDocReactor::documentActivated(AcApDocument*) {}
