// The keep-focus question the host asks a plug-in's modeless window.
#pragma once

#include <afxwin.h>

// The answer is the mouse-inside flag as it stood; when the cursor has left
// the window's client area the flag is cleared and the window's data read
// back from its controls.
inline LRESULT AnswerKeepFocus(CWnd& wnd, BYTE& mouseInside) {
  LRESULT answer = mouseInside;
  POINT cursor;
  if (GetCursorPos(&cursor)) {
    CRect client;
    wnd.GetClientRect(&client);
    wnd.ClientToScreen(&client);
    if (!client.PtInRect(CPoint(cursor.x, cursor.y))) {
      mouseInside = 0;
      wnd.UpdateData(TRUE);
    }
  }
  return answer;
}

// On a mouse move: the window made active and the flag set while the cursor
// is inside its rectangle, the flag cleared outside. For PreTranslateMessage.
inline void TrackMouseInside(CWnd& wnd, const MSG* msg, BYTE& mouseInside) {
  if (msg->message != WM_MOUSEMOVE) return;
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
