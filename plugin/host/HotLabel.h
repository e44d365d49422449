// CHotLabel: a static text with its own tooltip (one tool, id 1001, over the
// whole label) and a hand cursor while the mouse is over it.
#pragma once

#include <afxcmn.h>

class CHotLabel : public CStatic {
  DECLARE_DYNAMIC(CHotLabel)
 public:
  CHotLabel();
  ~CHotLabel() override;

  void SetTipText(const char* text);
  const CString& GetTipText() const { return m_strTip; }
  CToolTipCtrl& GetToolTip() { return m_tip; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

  CString m_strTip;
  HCURSOR m_hHand;
  HCURSOR m_hArrow;
  CToolTipCtrl m_tip;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnNeedText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

// Answers a tooltip's text request (TTN_NEEDTEXTA or TTN_NEEDTEXTW) with a
// GBK text, cut to the request's own buffer.
void FillToolTipText(NMHDR* pNMHDR, const char* text);
