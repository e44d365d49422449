/*
 * A static label that carries its own tooltip control. PreSubclassWindow creates the tooltip once
 * the label has a window, and WindowProc then relays messages to it before the label handles them,
 * which is how the tooltip notices hovering. SetTipText hands over the text directly, while
 * OnNeedText answers requests by notification from the same m_strTip.
 */
#include "HotLabel.h"

#include <cstring>
#include <string>

#include "headless.h"

namespace {
const UINT kToolId = 1001;
const UINT kHandCursor = 244;
const int kTipChars = 80;
}  // namespace

IMPLEMENT_DYNAMIC(CHotLabel, CStatic)

BEGIN_MESSAGE_MAP(CHotLabel, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnNeedText)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnNeedText)
END_MESSAGE_MAP()

CHotLabel::CHotLabel() {
  // LoadCursor returns shared cursors, which must not be destroyed, so the destructor has nothing
  // to release.
  m_hHand = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHandCursor));
  m_hArrow = ::LoadCursor(NULL, IDC_ARROW);
}

CHotLabel::~CHotLabel() {}

void CHotLabel::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  m_tip.Create(this);
  CRect rc;
  GetClientRect(rc);
  m_tip.AddTool(this, "", rc, kToolId);
  m_tip.ShowWindow(SW_HIDE);
}

void CHotLabel::SetTipText(const char* text) {
  m_strTip = text ? text : "";
  if (m_tip.m_hWnd) m_tip.UpdateTipText(m_strTip, this, kToolId);
}

LRESULT CHotLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages also arrive before the tooltip is created, when there is nothing to relay to.
  if (m_tip.m_hWnd) {
    MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    m_tip.RelayEvent(&msg);
  }
  return CStatic::WindowProc(message, wParam, lParam);
}

void CHotLabel::OnMouseMove(UINT nFlags, CPoint point) {
  CRect rc;
  GetClientRect(rc);
  ::SetCursor(rc.PtInRect(point) ? m_hHand : m_hArrow);
  CStatic::OnMouseMove(nFlags, point);
}

void CHotLabel::OnMouseLeave() {
  ::SetCursor(m_hArrow);
}

void CHotLabel::OnLButtonDown(UINT nFlags, CPoint point) {
  CStatic::OnLButtonDown(nFlags, point);
}

BOOL CHotLabel::OnNeedText(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  (void)id;
  *pResult = 0;
  // FALSE lets the notification go on to other handlers.
  if (m_strTip.IsEmpty()) return FALSE;
  FillToolTipText(pNMHDR, m_strTip);
  return TRUE;
}

INT_PTR CHotLabel::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CRect rc;
  GetClientRect(rc);
  if (!rc.PtInRect(point)) return -1;
  pTI->hwnd = m_hWnd;
  pTI->uId = (UINT_PTR)m_hWnd;
  // With this flag uId is read as a window handle, not as a number.
  pTI->uFlags |= TTF_IDISHWND;
  pTI->lpszText = LPSTR_TEXTCALLBACK;
  pTI->rect = rc;
  return GetDlgCtrlID();
}

void FillToolTipText(NMHDR* pNMHDR, const char* text) {
  if (pNMHDR->code == TTN_NEEDTEXTA) {
    NMTTDISPINFOA* info = (NMTTDISPINFOA*)pNMHDR;
    std::strncpy(info->szText, text, kTipChars - 1);
    // strncpy leaves out the terminator when the text fills the 79 bytes it may copy.
    info->szText[kTipChars - 1] = '\0';
    info->lpszText = info->szText;
    return;
  }
  NMTTDISPINFOW* info = (NMTTDISPINFOW*)pNMHDR;
  const std::string utf8 = headless::GbkToUtf8(std::string(text));
  int n = 0;
  for (size_t i = 0; i < utf8.size() && n < kTipChars - 1;) {
    unsigned c = (unsigned char)utf8[i];
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask strips the length bits of the lead byte. For E4 BD A0, extra is 2 and the mask
    // 0x0F, giving 4, then 0x13D, then 0x4F60.
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | ((unsigned char)utf8[i + k] & 0x3F);
    i += 1 + extra;
    info->szText[n++] = (WCHAR)c;
  }
  info->szText[n] = 0;
  info->lpszText = info->szText;
}
