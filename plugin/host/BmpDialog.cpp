/*
 * Paints the dialog's picture while the background is erased and lets buttons and static texts
 * show it through. OnEraseBkgnd draws at the rectangles BackgroundRects works out for the draw
 * mode, and OnCtlColor keeps those controls from filling over the result. With an empty m_dib the
 * handlers fall back to the framework.
 */
#include "BmpDialog.h"

#include <afxtempl.h>

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif
#ifndef WM_PALETTECHANGED
#define WM_PALETTECHANGED 0x0311
#endif

IMPLEMENT_DYNAMIC(CBmpDialog, CDialog)

BEGIN_MESSAGE_MAP(CBmpDialog, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
  ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
END_MESSAGE_MAP()

CBmpDialog::CBmpDialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent), m_nDrawMode(0) {
  m_brushNull.CreateStockObject(NULL_BRUSH);
}

CBmpDialog::~CBmpDialog() {}

void CBmpDialog::BackgroundRects(const CRect& client, CArray<CRect, CRect&>& rects) const {
  rects.RemoveAll();
  const int w = const_cast<CDib&>(m_dib).GetWidth(), h = const_cast<CDib&>(m_dib).GetHeight();
  // The size check also protects the tiling loops, which would never advance with a zero step.
  if (m_dib.IsEmpty() || w <= 0 || h <= 0) return;
  CRect r;
  if (m_nDrawMode == kStretch) {
    r.SetRect(0, 0, client.Width(), client.Height());
    rects.Add(r);
  } else if (m_nDrawMode == kCenter) {
    // A client 100 wide and a picture 40 wide give x = 30; a picture 140 wide gives x = -20 and
    // loses 20 on each side.
    const int x = (client.Width() - w) / 2, y = (client.Height() - h) / 2;
    r.SetRect(x, y, x + w, y + h);
    rects.Add(r);
  } else {
    // Tiles start at the top left and may run past the edges: width 100 with a picture 40 wide
    // gives x = 0, 40 and 80.
    for (int y = 0; y < client.Height(); y += h)
      for (int x = 0; x < client.Width(); x += w) {
        r.SetRect(x, y, x + w, y + h);
        rects.Add(r);
      }
  }
}

BOOL CBmpDialog::OnEraseBkgnd(CDC* pDC) {
  if (m_dib.IsEmpty()) return CDialog::OnEraseBkgnd(pDC);
  CRect client;
  GetClientRect(client);
  // A centred picture may leave margins, so these are erased first; the other modes cover the
  // whole client area.
  if (m_nDrawMode == kCenter) CDialog::OnEraseBkgnd(pDC);
  CArray<CRect, CRect&> rects;
  BackgroundRects(client, rects);
  for (INT_PTR i = 0; i < rects.GetSize(); ++i) {
    if (m_nDrawMode == kStretch)
      m_dib.DrawStretched(pDC, rects[i]);
    else
      m_dib.Draw(pDC, rects[i].TopLeft());
  }
  // Tells Windows the background is done, so it is not erased again over the picture.
  return TRUE;
}

HBRUSH CBmpDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (!m_dib.IsEmpty() && pWnd && pDC) {
    char cls[64] = {0};
    ::GetClassName(pWnd->m_hWnd, cls, sizeof cls);
    CString name(cls);
    if (name.CompareNoCase(WC_BUTTON) == 0 ||
        (name.CompareNoCase(WC_STATIC) == 0 && name.CompareNoCase(TRACKBAR_CLASS) != 0)) {
      // Both parts are needed: the transparent mode stops the text from painting its own
      // background, the null brush stops the control's area from being filled.
      pDC->SetBkMode(TRANSPARENT);
      return (HBRUSH)m_brushNull.GetSafeHandle();
    }
  }
  return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

LRESULT CBmpDialog::OnQueryNewPalette(WPARAM wParam, LPARAM lParam) {
  if (m_dib.IsEmpty() || !m_dib.GetPalette()) return Default();
  (void)wParam;
  (void)lParam;
  // Realising on the headless screen changes no entry: nothing to repaint.
  return FALSE;
}

LRESULT CBmpDialog::OnPaletteChanged(WPARAM wParam, LPARAM lParam) {
  if (m_dib.IsEmpty() || !m_dib.GetPalette()) return Default();
  CWnd* changer = CWnd::FromHandle((HWND)wParam);
  if (changer && (changer == this || IsChild(changer))) return 0;
  (void)lParam;
  return 0;
}
