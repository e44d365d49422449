// The ends of a command's scopes: steps that may fail, and showing a window
// again when the command it hid itself for ends.
#pragma once

#include <afxwin.h>
#include <headless.h>

#include <new>

#include <utility>

// A step of a scope's end (a destructor) that may fail, short of memory: what
// it throws is dropped here, as a destructor neither throws nor stops the
// ones after it, and noted for the guard of the command or window act around
// it, which fails that act whole (undone, told once) when it ends.
template <class Step>
void AtScopeEnd(const Step& step) noexcept {
  try {
    step();
  } catch (const std::bad_alloc&) {
    headless::NoteScopeEndFailure(true);
  } catch (CException* e) {
    e->Delete();
    headless::NoteScopeEndFailure(false);
  } catch (...) {
    headless::NoteScopeEndFailure(false);
  }
}

// Runs a step when the scope ends, however it ends (a return, a refusal, a
// failure): what an act switched, hid or disabled for its run, put back.
template <class Step>
class AtEnd {
 public:
  explicit AtEnd(Step step) : m_step(std::move(step)) {}
  AtEnd(const AtEnd&) = delete;
  AtEnd& operator=(const AtEnd&) = delete;
  ~AtEnd() { AtScopeEnd(m_step); }

 private:
  Step m_step;
};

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
    AtScopeEnd([this] {
      if (m_window != nullptr && m_window->m_hWnd != NULL) m_window->ShowWindow(SW_SHOW);
    });
  }

 private:
  Wnd*& m_window;
};
