// CBmpDialog: a dialog that can paint a CDib as its background (stretched,
// centred or tiled) and make static texts and buttons transparent over it.
// Without a picture every message gets the framework's default handling, so
// the dialog behaves exactly as a plain one.
#pragma once

#include <afxwin.h>

#include "Dib.h"

class CBmpDialog : public CDialog {
  DECLARE_DYNAMIC(CBmpDialog)
 public:
  enum { kStretch = 1, kCenter = 2 };   // any other draw mode tiles

  explicit CBmpDialog(UINT nIDTemplate, CWnd* pParent = NULL);
  ~CBmpDialog() override;

  BOOL LoadBackground(LPCSTR lpszFileName) { return m_dib.Load(lpszFileName); }
  CDib& GetBackground() { return m_dib; }
  void SetDrawMode(int nMode) { m_nDrawMode = nMode; }
  // Where the background is drawn for a client area (one rectangle per tile).
  void BackgroundRects(const CRect& client, CArray<CRect, CRect&>& rects) const;

  CDib m_dib;
  int m_nDrawMode;
  CBrush m_brushNull;   // the stock null brush

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg LRESULT OnQueryNewPalette(WPARAM, LPARAM);
  afx_msg LRESULT OnPaletteChanged(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()
};
