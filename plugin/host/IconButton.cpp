/*
 * Draws a push button by hand and follows the mouse by holding the capture. In flat mode a mouse
 * move takes the capture and sets m_bMouseOver; moving out, losing the focus or losing the capture
 * clears it through CancelHover. Each change of the flag invalidates the window, and DrawItem then
 * chooses colours, edge and icon from the flag and the pressed state.
 */
#include "IconButton.h"

IMPLEMENT_DYNAMIC(CIconButton, CButton)

BEGIN_MESSAGE_MAP(CIconButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
  ON_WM_CAPTURECHANGED()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {
COLORREF Brighter(COLORREF c) {
  return RGB((GetRValue(c) + 10) % 256, (GetGValue(c) + 10) % 256, (GetBValue(c) + 10) % 256);
}
}  // namespace

CIconButton::CIconButton()
    : m_nAlign(0),
      m_bShowText(1),
      m_bDrawBorder(1),
      m_bIsFlat(1),
      m_bMouseOver(0),
      m_bDrawFlatFocus(0),
      m_hCursor(NULL),
      m_hIconIn(NULL),
      m_hIconOut(NULL),
      m_cyIcon(0),
      m_cxIcon(0) {
  m_crInactiveBk = ::GetSysColor(COLOR_BTNFACE);
  m_crInactiveFg = ::GetSysColor(COLOR_BTNTEXT);
  m_crActiveBk = Brighter(::GetSysColor(COLOR_BTNFACE));
  m_crActiveFg = ::GetSysColor(COLOR_BTNTEXT);
}

CIconButton::~CIconButton() {
  if (m_hIconIn) ::DestroyIcon(m_hIconIn);
  // Without a second icon SetIcons stores the same handle in both members, and it must not be
  // destroyed twice.
  if (m_hIconOut && m_hIconOut != m_hIconIn) ::DestroyIcon(m_hIconOut);
  if (m_hCursor) ::DestroyCursor(m_hCursor);
}

void CIconButton::PreSubclassWindow() {
  // The system asks for drawing through DrawItem only when the button has the owner-draw style.
  SetButtonStyle(GetButtonStyle() | BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

void CIconButton::SetIcons(UINT nIconId, UINT nOtherIconId, BYTE cxIcon, BYTE cyIcon) {
  HINSTANCE inst = AfxGetResourceHandle();
  m_hIconIn = ::LoadIcon(inst, MAKEINTRESOURCE(nIconId));
  if (nOtherIconId != 0) {
    m_hIconOut = ::LoadIcon(inst, MAKEINTRESOURCE(nOtherIconId));
  } else {
    m_hIconOut = m_hIconIn;
  }
  m_cxIcon = cxIcon;
  m_cyIcon = cyIcon;
  RedrawWindow();
}

UINT CIconButton::TrackMenu(UINT nMenuId) {
  // Cleared before the capture is released, so OnCaptureChanged, which runs during the release,
  // finds no hover to cancel.
  m_bMouseOver = 0;
  ::ReleaseCapture();
  Invalidate();
  // Paints the normal look at once, because TrackPopupMenu does not return until the menu closes.
  UpdateWindow();
  CMenu menu;
  if (!menu.LoadMenu(nMenuId)) return 0;
  UINT chosen = 0;
  if (CMenu* sub = menu.GetSubMenu(0)) {
    CRect rc;
    GetWindowRect(rc);
    // TPM_RETURNCMD makes the result the chosen command, and TPM_NONOTIFY suppresses its message,
    // so the caller has to act on the returned id.
    chosen = (UINT)sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, rc.left, rc.bottom, this);
  }
  menu.DestroyMenu();
  return chosen;
}

void CIconButton::CancelHover() {
  if (m_bMouseOver) {
    m_bMouseOver = 0;
    Invalidate();
  }
}

void CIconButton::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);
  if (!m_bIsFlat) return;
  // A drag that began elsewhere with the button held does not light up this one.
  if ((nFlags & MK_LBUTTON) && !m_bMouseOver) return;
  if (GetCapture() != this) {
    m_bMouseOver = 1;
    // Without the capture, moves outside the window would not arrive and the hover would stay on.
    SetCapture();
    Invalidate();
  } else {
    CRect rc;
    GetClientRect(rc);
    if (!rc.PtInRect(point)) {
      CancelHover();
      // While the left button is down the capture also serves the press in progress, so it is
      // kept.
      if (!(nFlags & MK_LBUTTON)) ::ReleaseCapture();
    }
  }
}

void CIconButton::OnKillFocus(CWnd* pNewWnd) {
  CButton::OnKillFocus(pNewWnd);
  CancelHover();
}

void CIconButton::OnCaptureChanged(CWnd* pWnd) {
  if (m_bMouseOver) {
    ::ReleaseCapture();
    CancelHover();
  }
  CButton::OnCaptureChanged(pWnd);
}

BOOL CIconButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_hCursor) {
    ::SetCursor(m_hCursor);
    return TRUE;
  }
  return CButton::OnSetCursor(pWnd, nHitTest, message);
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  if (!dc) return;
  const BOOL pressed = (lpDIS->itemState & ODS_SELECTED) != 0;
  const BOOL focused = (lpDIS->itemState & ODS_FOCUS) != 0;
  const BOOL disabled = (lpDIS->itemState & ODS_DISABLED) != 0;
  // A press from the keyboard counts as active even with the mouse elsewhere.
  const BOOL active = m_bMouseOver || pressed;
  CRect item(lpDIS->rcItem);
  if (focused && !m_bIsFlat) {
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(item, &black);
    // All further drawing uses the smaller rectangle, so the focus frame is not painted over.
    item.DeflateRect(1, 1);
  }
  dc->SetBkMode(TRANSPARENT);
  dc->FillSolidRect(item, active ? m_crActiveBk : m_crInactiveBk);
  if (pressed) {
    if (!m_bIsFlat) {
      CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
      dc->FrameRect(item, &shadow);
    } else if (m_bDrawBorder) {
      // Shadow at the top left looks sunken; the hover edge below swaps the two colours and looks
      // raised.
      dc->Draw3dRect(item, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }
  } else if (!m_bIsFlat) {
    CRect r = item;
    dc->Draw3dRect(r, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
    r.DeflateRect(1, 1);
    dc->Draw3dRect(r, ::GetSysColor(COLOR_3DLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  } else if (m_bMouseOver && m_bDrawBorder) {
    dc->Draw3dRect(item, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  }

  CString title;
  if (m_bShowText) GetWindowText(title);
  CRect textArea = item;
  HICON icon = active ? m_hIconIn : m_hIconOut;
  if (icon) {
    CPoint at;
    if (m_nAlign == 0) {
      if (!title.IsEmpty()) {
        // With item.left 0, a height of 22 and a 16 by 16 icon, the icon lands at (3, 3) and the
        // text area starts at 19.
        at = CPoint(item.left + 3, item.top + (item.Height() - m_cyIcon) / 2);
        textArea.left += m_cxIcon + 3;
      } else {
        at = CPoint(item.left + (item.Width() - m_cxIcon) / 2, item.top + (item.Height() - m_cyIcon) / 2);
      }
    } else {
      at.x = item.left + (item.Width() - m_cxIcon) / 2;
      if (!title.IsEmpty()) {
        at.y = item.top;
        // The text gets only the space below the icon.
        textArea.top += m_cyIcon;
      } else {
        at.y = item.top + (item.Height() - m_cyIcon) / 2;
      }
    }
    if (pressed) at.Offset(1, 1);
    dc->DrawState(at, CSize(m_cxIcon, m_cyIcon), icon, (disabled ? DSS_DISABLED : DSS_NORMAL) | DST_ICON,
                  (HBRUSH)NULL);
  }
  if (!title.IsEmpty()) {
    CRect measure = textArea;
    // DT_CALCRECT draws nothing; it shrinks the rectangle to the size of the text.
    dc->DrawText(title, measure, DT_SINGLELINE | DT_CALCRECT);
    if (pressed) textArea.OffsetRect(1, 1);
    CRect placed = measure;
    // measure was copied before the pressed shift, so the differences of the corners carry that
    // one pixel. A text 50 wide in an area of 80 moves right by 30 / 15 = 2, so it stays near the
    // left edge; vertically it is centred.
    placed.OffsetRect(textArea.left - measure.left + (textArea.Width() - measure.Width()) / 15,
                      textArea.top - measure.top + (textArea.Height() - measure.Height()) / 2);
    dc->SetTextColor(active ? m_crActiveFg : m_crInactiveFg);
    if (disabled)
      dc->DrawState(placed.TopLeft(), placed.Size(), (LPCSTR)title, DSS_DISABLED | DST_PREFIXTEXT, TRUE, 0,
                    (HBRUSH)NULL);
    else
      dc->DrawText(title, placed, DT_SINGLELINE | DT_CENTER);
  }
  // A flat button shows the focus only on request, and the constructor leaves that off.
  if (focused && (!m_bIsFlat || m_bDrawFlatFocus)) {
    CRect f = item;
    f.DeflateRect(3, 3);
    dc->DrawFocusRect(f);
  }
}
