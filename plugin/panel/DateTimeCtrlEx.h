// CDateTimeCtrlEx: a date and time picker that also steps its field with the
// mouse wheel (forward: Up arrow, otherwise Down arrow).
#pragma once

#include <afxcmn.h>

class CDateTimeCtrlEx : public CDateTimeCtrl {
  DECLARE_DYNAMIC(CDateTimeCtrlEx)
 protected:
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()
};
