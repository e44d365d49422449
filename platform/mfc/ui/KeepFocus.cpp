#include "WndImpl.h"

#include "kdkeepfocus.h"

using namespace kdui;

int KdAskKeepFocus() {
  int asked = 0;
  for (HWND h = NextTopLevelWindow(NULL); h != NULL; h = NextTopLevelWindow(h)) {
    WndState* w = Find(h);
    if (w == nullptr || w->destroying || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
    ::SendMessage(h, kKeepFocusMessage, 0, 0);
    ++asked;
  }
  return asked;
}

void KdCursorCameTo(HWND target) {
  // The drawing is what the host's frame shows where none of its panes lies
  // (the whole screen, where no frame was made); off the screen is nowhere.
  POINT at{0, 0};
  ::GetCursorPos(&at);
  const bool onScreen = at.x >= 0 && at.y >= 0 && at.x < ::GetSystemMetrics(SM_CXSCREEN) &&
                        at.y < ::GetSystemMetrics(SM_CYSCREEN);
  const bool drawing = target == NULL ? onScreen
                                      : ::GetParent(target) == NULL &&
                                            dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(target)) != nullptr;
  if (drawing) KdAskKeepFocus();
}
