// Showing a window again when the command it hid itself for ends.
#pragma once

#include <afxwin.h>

// Shows the window the pointer names when the scope ends, however it ends (a
// failure the command's guard catches included). The pointer is read then, so
// a window closed meanwhile is left alone.
template <class Wnd>
class ShowWindowAtEnd {
 public:
  explicit ShowWindowAtEnd(Wnd*& window) : m_window(window) {}
  ShowWindowAtEnd(const ShowWindowAtEnd&) = delete;
  ShowWindowAtEnd& operator=(const ShowWindowAtEnd&) = delete;
  ~ShowWindowAtEnd() {
    try {
      if (m_window != nullptr && m_window->m_hWnd != NULL) m_window->ShowWindow(SW_SHOW);
    } catch (...) {
    }
  }

 private:
  Wnd*& m_window;
};
