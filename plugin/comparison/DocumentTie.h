// A modeless window's tie to the drawing it works on. Its picks, rows and
// results belong to that drawing, so when the drawing is about to close the
// window's close routine runs (the window then saves what it saves on
// closing). When that drawing is the last one, the main panel stays hidden
// as the panel itself does; the next drawing shows it again.
#pragma once

#include <functional>

#include "acdocman.h"

class CDocumentTie : public AcApDocManagerReactor {
 public:
  explicit CDocumentTie(std::function<void()> close);
  ~CDocumentTie() override;
  CDocumentTie(const CDocumentTie&) = delete;
  CDocumentTie& operator=(const CDocumentTie&) = delete;

  // Ties the window to the current drawing (to none when there is none).
  void TieToCurrent();
  void Untie();
  AcApDocument* Document() const { return m_pDoc; }

  void documentToBeDestroyed(AcApDocument* doc) override;

 private:
  std::function<void()> m_close;
  AcApDocument* m_pDoc = nullptr;
  bool m_bListening = false;
};
