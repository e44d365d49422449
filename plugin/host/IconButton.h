// CIconButton: an owner-drawn flat push button with two icons (one while the
// mouse is over it or it is pressed, one otherwise) and an optional drop-down
// menu (TrackMenu).
#pragma once

#include <afxwin.h>

class CIconButton : public CButton {
  DECLARE_DYNAMIC(CIconButton)
 public:
  CIconButton();
  ~CIconButton() override;

  void SetIcons(UINT nIconId, UINT nOtherIconId, BYTE cxIcon, BYTE cyIcon);
  // The command chosen from the first submenu of menu nMenuId, or 0.
  UINT TrackMenu(UINT nMenuId);

  BOOL IsMouseOver() const { return m_bMouseOver; }
  HICON GetShownIcon(BOOL bActive) const { return bActive ? m_hIconIn : m_hIconOut; }
  COLORREF GetActiveBkColor() const { return m_crActiveBk; }

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

  int m_nAlign;         // 0 icon left of the text, 1 icon above it
  int m_bShowText;
  int m_bDrawBorder;
  int m_bIsFlat;
  int m_bMouseOver;
  int m_bDrawFlatFocus;
  HCURSOR m_hCursor;
  HICON m_hIconIn;      // mouse over or pressed
  HICON m_hIconOut;     // otherwise
  BYTE m_cyIcon;
  BYTE m_cxIcon;
  COLORREF m_crInactiveBk, m_crInactiveFg, m_crActiveBk, m_crActiveFg;

 protected:
  void PreSubclassWindow() override;
  void CancelHover();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()
};
