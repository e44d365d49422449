// A modeless window's tie to the drawing it works on. Its picks, rows and
// results belong to that drawing:
// - when the drawing is about to close the window's close routine runs (the
//   window then saves what it saves on closing). When that drawing is the
//   last one, the main panel stays hidden as the panel itself does; the next
//   drawing shows it again;
// - while another drawing is current, the window's buttons and the commands
//   that reach it refuse with a box naming its drawing, so that nothing of
//   it is drawn into, or read from, another drawing.
#pragma once

#include <afxwin.h>

#include <functional>
#include <initializer_list>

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

  // The window's drawing is the current one.
  bool IsCurrent() const;
  // True when the window's drawing is current; otherwise the box saying
  // which drawing the window works on, the window shown again, and false.
  bool ConfirmCurrent(CWnd& window) const;
  // For the window's OnCommand: true (the command taken) when a push button
  // or a menu command is used while another drawing is current, after the
  // box of ConfirmCurrent. The buttons given always pass: the closing ones,
  // and those that touch no drawing but must answer at any time.
  bool RefusesCommand(CWnd& window, WPARAM wParam, LPARAM lParam,
                      std::initializer_list<UINT> passing = {IDCANCEL}) const;

  void documentToBeDestroyed(AcApDocument* doc) override;

 private:
  std::function<void()> m_close;
  AcApDocument* m_pDoc = nullptr;
  bool m_bListening = false;
};

// For the commands that reach a tied window: the window when it is open on
// the current drawing; null when it is closed, or open on another drawing
// (after the box of ConfirmCurrent).
template <class Dlg>
Dlg* WindowOnCurrentDrawing(Dlg* dlg) {
  return dlg != nullptr && dlg->m_docTie.ConfirmCurrent(*dlg) ? dlg : nullptr;
}
