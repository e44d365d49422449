/*
 * Turns each document event into a fixed series of synchronous messages and window closings. The
 * registration routines fill a table of slots and a monitor factory; every event then looks a
 * window up afresh through DocWindow, so an empty slot or a closed window drops out of the series.
 * The created, current and activated events first see to the document's monitor, and read the
 * north angle between the main panel's message and those of the other windows.
 */
#include "DocEvents.h"

#include "DocData.h"
#include "TipPointMonitor.h"

namespace {

struct Slot {
  DocWindowGetter window = nullptr;
  DocWindowDestroyer destroy = nullptr;
};
Slot g_slots[kDocWndSlotCount];
TipMonitorFactory g_factory = nullptr;

void Send(int slot, UINT message) {
  // SendMessage returns only when the window has handled the message, so the order of these calls
  // is the order in which the windows work.
  if (CWnd* w = DocWindow((DocWindowSlot)slot)) w->SendMessage(message, 0, 0);
}

void Destroy(DocWindowSlot slot) {
  CWnd* w = DocWindow(slot);
  if (w == nullptr) return;
  // The registered routine also clears the owner's pointer, which a bare DestroyWindow leaves as
  // it is.
  if (g_slots[slot].destroy != nullptr) {
    g_slots[slot].destroy();
  } else {
    w->DestroyWindow();
  }
}

void EnsureMonitor(AcApDocument* doc) {
  if (doc == nullptr || g_factory == nullptr) return;
  CDocData& data = g_DocDataManager.DocData(doc);
  // Several events may reach one document; the null test keeps it to a single monitor.
  if (data.m_pMonitor == nullptr) data.m_pMonitor = g_factory(doc);
}

template <class F>
void ForEachDocument(F f) {
  if (acDocManager == nullptr) return;
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  if (it == nullptr) return;
  for (; !it->done(); it->step()) f(it->document());
  // The caller owns the iterator that the document manager hands out.
  delete it;
}

void BecameCurrentOrActivated(AcApDocument* doc, bool current) {
  if (doc == nullptr) return;
  EnsureMonitor(doc);
  Send(kDocWndMainPanel, WM_DOC_ACTIVATED);
  RefreshNorthAngle();
  for (int s = kDocWndBuildingHeight; s <= kDocWndWindowAnalysis; ++s) Send(s, WM_DOC_ACTIVATED);
  // On becoming current the log window gets the closing message in place of the activation one; on
  // mere activation it gets nothing.
  if (current) Send(kDocWndAnalysisLog, WM_DOC_TO_BE_DESTROYED);
  for (int s = kDocWndSinglePointStorey; s <= kDocWndSimulation; ++s) Send(s, WM_DOC_ACTIVATED);
}

}  // namespace

void RegisterDocWindow(DocWindowSlot slot, DocWindowGetter window, DocWindowDestroyer destroy) {
  if (slot <= 0 || slot >= kDocWndSlotCount) return;
  g_slots[slot].window = window;
  g_slots[slot].destroy = destroy;
}

void UnregisterDocWindow(DocWindowSlot slot) {
  if (slot > 0 && slot < kDocWndSlotCount) g_slots[slot] = Slot();
}

CWnd* DocWindow(DocWindowSlot slot) {
  if (slot <= 0 || slot >= kDocWndSlotCount || g_slots[slot].window == nullptr) return nullptr;
  CWnd* w = g_slots[slot].window();
  // A window object can outlive its window, so one without a handle counts as closed.
  return w != nullptr && w->m_hWnd != NULL ? w : nullptr;
}

void SetTipMonitorFactory(TipMonitorFactory factory) { g_factory = factory; }

void GiveOpenDocumentsTheirMonitors() { ForEachDocument(EnsureMonitor); }

void RemoveTipMonitors() {
  ForEachDocument([](AcApDocument* doc) {
    // DocData would create a record here just to find it empty.
    if (!g_DocDataManager.HasRecord(doc)) return;
    CDocData& data = g_DocDataManager.DocData(doc);
    CTipPointMonitor* monitor = data.m_pMonitor;
    // Cleared before the delete, so neither the monitor's destructor nor the record's can reach
    // the pointer again.
    data.m_pMonitor = nullptr;
    delete monitor;
  });
}

void OnDocumentCreated(AcApDocument* doc) {
  if (doc == nullptr) return;
  EnsureMonitor(doc);
  Send(kDocWndMainPanel, WM_DOC_CREATED);
  RefreshNorthAngle();
  Send(kDocWndBuildingHeight, WM_DOC_CREATED);
  // The window still receives its message and is closed after it, before slots 3 to 12 hear of the
  // new drawing.
  Destroy(kDocWndBuildingHeight);
  for (int s = kDocWndSinglePoint; s <= kDocWndSimulation; ++s) Send(s, WM_DOC_CREATED);
}

void OnDocumentToBeDestroyed(AcApDocument* doc) {
  if (doc == nullptr) return;
  for (int s = kDocWndMainPanel; s <= kDocWndAnalysisLog; ++s) Send(s, WM_DOC_TO_BE_DESTROYED);
  Destroy(kDocWndTextSettings);
  Destroy(kDocWndSysSettings);
  for (int s = kDocWndSinglePointStorey; s <= kDocWndSimulation; ++s) Send(s, WM_DOC_TO_BE_DESTROYED);
}

void OnDocumentBecameCurrent(AcApDocument* doc) { BecameCurrentOrActivated(doc, true); }

void OnDocumentActivated(AcApDocument* doc) { BecameCurrentOrActivated(doc, false); }
