#include "WndImpl.h"

#include "kdkeepfocus.h"

using namespace kdui;

int KdAskKeepFocus() {
  const UINT kKeepFocus = WM_USER + 0x6D01;
  int asked = 0;
  for (HWND h : TopLevelWindows()) {
    WndState* w = Find(h);
    if (w == nullptr || w->destroying || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
    ::SendMessage(h, kKeepFocus, 0, 0);
    ++asked;
  }
  return asked;
}

void KdCursorCameTo(HWND target) {
  // The drawing is what the frame shows where none of its panes lies.
  const bool drawing = target == NULL || (::GetParent(target) == NULL &&
                                          dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(target)) != nullptr);
  if (drawing) KdAskKeepFocus();
}
