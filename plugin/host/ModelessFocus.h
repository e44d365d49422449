// The keep-focus question the host asks a plug-in's modeless window.
#pragma once

#include <afxwin.h>

#include "acdocman.h"
#include "TypedValues.h"

// The answer is the mouse-inside flag as it stood; when the cursor has left
// the window's client area the flag is cleared and the window's values taken
// quietly from its controls (the host asks this often: it never shows a box).
inline LRESULT AnswerKeepFocus(CWnd& wnd, BYTE& mouseInside) {
  LRESULT answer = mouseInside;
  POINT cursor;
  if (GetCursorPos(&cursor)) {
    CRect client;
    wnd.GetClientRect(&client);
    wnd.ClientToScreen(&client);
    if (!client.PtInRect(CPoint(cursor.x, cursor.y))) {
      mouseInside = 0;
      TakeTypedValuesQuietly(wnd);
    }
  }
  return answer;
}

// On a mouse move: a window under the cursor activates itself and sets the
// flag; elsewhere the flag is cleared.
inline void TrackMouseInside(CWnd& wnd, BYTE& mouseInside, const MSG* msg) {
  if (msg == nullptr || msg->message != WM_MOUSEMOVE) return;
  CRect rect;
  wnd.GetWindowRect(&rect);
  POINT cursor;
  if (GetCursorPos(&cursor) && rect.PtInRect(CPoint(cursor.x, cursor.y))) {
    wnd.SetActiveWindow();
    mouseInside = 1;
  } else {
    mouseInside = 0;
  }
}

// The document messages of a modeless window: shown when a document is
// created, hidden when the last document is about to close.
inline LRESULT ShowOnDocCreated(CWnd& wnd) {
  wnd.ShowWindow(SW_SHOW);
  return 1;
}
inline LRESULT HideOnLastDocClosing(CWnd& wnd) {
  if (acDocManager != nullptr && acDocManager->documentCount() == 1) wnd.ShowWindow(SW_HIDE);
  return 1;
}
