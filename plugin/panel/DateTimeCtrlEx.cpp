/*
 * Turns a wheel message into a posted arrow key press, which the picker handles after the wheel
 * handler returns.
 */
#include "DateTimeCtrlEx.h"

IMPLEMENT_DYNAMIC(CDateTimeCtrlEx, CDateTimeCtrl)

BEGIN_MESSAGE_MAP(CDateTimeCtrlEx, CDateTimeCtrl)
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CDateTimeCtrlEx::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  PostMessage(WM_KEYDOWN, zDelta > 0 ? VK_UP : VK_DOWN, 0);
  return CDateTimeCtrl::OnMouseWheel(nFlags, zDelta, pt);
}
