// A window that hides itself while a typed entry it started runs comes back
// at the end of that entry, however it ends (whole, refused, failed,
// cancelled), through the host's idle call that also shows the panel.
#pragma once

#include <afxwin.h>

#include <functional>

// Runs the step at the host's next idle call, once everything typed before has
// ended. Throws (short of memory) before anything is handed over.
void AtHostIdle(std::function<void()> step);

// Hides the window the pointer names and hands it over to the host's idle
// call: shown again then, unless it was closed meanwhile. Called before the
// entry is typed, so that an entry that never runs is ended too.
template <class Wnd>
void HideUntilHostIdle(Wnd*& window) {
  AtHostIdle([&window] {
    if (window != nullptr && window->m_hWnd != NULL && !window->IsWindowVisible()) window->ShowWindow(SW_SHOW);
  });
  if (window != nullptr && window->m_hWnd != NULL) window->ShowWindow(SW_HIDE);
}
