// A modeless window's tie to the drawing it works on. Its picks, rows and
// results belong to that drawing:
// - when the drawing is about to close the window's close routine runs (the
//   window then saves what it saves on closing). When that drawing is the
//   last one, the main panel stays hidden as the panel itself does; the next
//   drawing shows it again;
// - while another drawing is current, every event a person gives the window
//   and the commands that reach it are refused with a box naming its drawing,
//   so that nothing of it is drawn into, or read from, another drawing. The
//   window's WindowProc hands each message to Dispatch, which refuses a
//   person's input on the window or any of its controls before it acts
//   (WM_QUERYINPUT, asked by the framework before each key, character,
//   button pressed or wheel turned and before each change a script verb
//   makes for a person), so a refused act leaves every control as it was:
//   one box a key, click or choice; keys and buttons released silently;
//   input on a passing command's button, and Enter and Esc that become a
//   passing command, pass (the command is judged). It refuses too: commands
//   (buttons, check boxes, menus, accelerators, Enter), control
//   notifications (edits, list and grid edits, clicks, selection and check
//   changes), scroll bars and trackbars, the mouse buttons and wheel on the
//   window, and closing it (WM_CLOSE, the system menu's Close and Esc as its
//   Cancel). One box tells each act: the notifications that only follow one
//   (focus changes, a list item's state, a combo box's drop-down, a button
//   or the mouse released, moves) and timers are refused without a box.
//   What passes: the commands given as passing (the closing ones that save
//   nothing, and those that touch no drawing but must answer at any time),
//   painting and tool tips, the window's own messages (WM_USER and above,
//   with all they send on) and everything while the window's close routine
//   runs.
#pragma once

#include <afxwin.h>

#include <functional>
#include <initializer_list>
#include <memory>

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
  // For the window's WindowProc: a message refused while another drawing is
  // current (after the box of ConfirmCurrent where it is an act) answers
  // what the control waits for (a label edit or a state change refused);
  // every other one goes to handle(). IDCANCEL among the passing ids lets
  // the window close (WM_CLOSE, Close, Esc).
  // Allocates nothing of its own (a window being destroyed dispatches too).
  template <class Handle>
  LRESULT Dispatch(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam, std::initializer_list<UINT> passing,
                   Handle&& handle) {
    LRESULT refused = 0;
    if (Refuses(window, message, wParam, lParam, passing, refused)) return refused;
    if (message < WM_USER) return handle();
    // The window's own message (a worker's effects, a drawing's news): what
    // it sends on while handling it passes too.
    const std::shared_ptr<bool> alive = m_alive;
    ++m_nOwnMessages;
    const LRESULT result = handle();
    if (*alive) --m_nOwnMessages;
    return result;
  }
  // Whether Dispatch refuses the message; result: the answer of a refusal.
  bool Refuses(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam,
               std::initializer_list<UINT> passing, LRESULT& result) const;

  void documentToBeDestroyed(AcApDocument* doc) override;

 private:
  std::function<void()> m_close;
  AcApDocument* m_pDoc = nullptr;
  bool m_bListening = false;
  bool m_bTied = false;      // TieToCurrent has run: events are judged
  bool m_bClosing = false;   // the close routine runs
  int m_nOwnMessages = 0;    // depth of the window's own messages
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// For the commands that reach a tied window: the window when it is open on
// the current drawing; null when it is closed, or open on another drawing
// (after the box of ConfirmCurrent).
template <class Dlg>
Dlg* WindowOnCurrentDrawing(Dlg* dlg) {
  return dlg != nullptr && dlg->m_docTie.ConfirmCurrent(*dlg) ? dlg : nullptr;
}
