// Control bars: tool bar and status bar.
#include "WndImpl.h"

#include "afxext.h"

#include <algorithm>

using namespace kdui;

// Tool bars and status bars keep their buttons and panes in the WndState record that Find returns
// for the window handle, and the methods here read and change that record directly. Create makes
// the window and sets CBRS_ bits aside in m_dwStyle; SetButtons or SetIndicators then fills the
// record, which the index-based accessors need. Before creation, or with an index out of range,
// the lookups find nothing and the accessors fall back to a default or do nothing.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
int CControlBar::GetCount() const {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  return IsClass(w, STATUSCLASSNAME) ? (int)w->panes.size() : (int)w->buttons.size();
}
// Both layout flags are ignored: the answer is the window's present size, or an empty size without
// a window.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
  WndState* w = Find(m_hWnd);
  return w ? CSize(w->rect.Width(), w->rect.Height()) : CSize();
}

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}
BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
  // CBRS_ bits overlap the low style bits that a tool bar control reads as its own, so they are
  // kept in m_dwStyle and masked out of the window style below.
  m_dwStyle = dwStyle & CBRS_ALL;
  int width = 0;
  if (WndState* p = Find(KdSafeHwnd(pParentWnd))) width = p->rect.Width();
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAME, NULL, (dwStyle & ~CBRS_ALL) | WS_CHILD | dwCtrlStyle, 0, 0, width, 26,
                      KdSafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID))
    return FALSE;
  if (WndState* w = Find(m_hWnd)) w->owner = KdSafeHwnd(pParentWnd);
  return TRUE;
}
BOOL CToolBar::LoadToolBar(UINT nIDResource) {
  CUIntArray ids;
  if (!AfxFindToolBar(nIDResource, ids)) return FALSE;
  return SetButtons(ids.GetData(), (int)ids.GetSize());
}
// Only numeric ids packed into the pointer by MAKEINTRESOURCE are supported; a real name string
// gives FALSE.
BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  return IS_INTRESOURCE(lpszResourceName) ? LoadToolBar((UINT)(ULONG_PTR)lpszResourceName) : FALSE;
}
// Replaces all buttons. A null array gives nIDCount separators, because the id then becomes 0,
// which is ID_SEPARATOR.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  w->buttons.clear();
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    TbButton b;
    b.id = lpIDArray ? lpIDArray[i] : 0;
    b.style = b.id == ID_SEPARATOR ? TBSTYLE_SEP : TBSTYLE_BUTTON;
    // Separators use up no picture, so the ids {10, ID_SEPARATOR, 11} get images 0, 0 and 1.
    b.image = b.id == ID_SEPARATOR ? 0 : image++;
    w->buttons.push_back(b);
  }
  return TRUE;
}
int CToolBar::CommandToIndex(UINT nIDFind) const { return GetToolBarCtrl().CommandToIndex(nIDFind); }
UINT CToolBar::GetItemID(int nIndex) const {
  WndState* w = Find(m_hWnd);
  return (w && nIndex >= 0 && nIndex < (int)w->buttons.size()) ? w->buttons[nIndex].id : 0;
}
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const { GetToolBarCtrl().GetItemRect(nIndex, lpRect); }
// Packs the style in the low word and the state in the high word with the enabled bit flipped, so
// a plain enabled button reads as 0 there. Checked and enabled is state 1|4 = 5, and 5^4 gives 1.
UINT CToolBar::GetButtonStyle(int nIndex) const {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->buttons.size()) return 0;
  const TbButton& b = w->buttons[nIndex];
  return MAKELONG(b.style, (b.state ^ TBSTATE_ENABLED));
}
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->buttons.size()) return;
  TbButton& b = w->buttons[nIndex];
  // The exact inverse of GetButtonStyle: the second flip restores the enabled bit. Only the low
  // byte of the style is kept.
  b.style = LOWORD(nStyle) & 0xFF;
  b.state = (BYTE)(HIWORD(nStyle) ^ TBSTATE_ENABLED);
}
// On a bad index the three outputs stay untouched, so callers should set them beforehand.
void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->buttons.size()) return;
  nID = w->buttons[nIndex].id;
  nStyle = GetButtonStyle(nIndex);
  iImage = w->buttons[nIndex].image;
}
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->buttons.size()) return;
  w->buttons[nIndex].id = nID;
  w->buttons[nIndex].image = iImage;
  SetButtonStyle(nIndex, nStyle);
}

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }
BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  WndState* p = Find(KdSafeHwnd(pParentWnd));
  int width = p ? p->rect.Width() : 0, height = p ? p->rect.Height() : 0;
  // The bar is 20 high and sits at the parent's bottom edge: a parent 400 high puts it at y = 380.
  // The max keeps it at 0 when the parent is shorter than the bar or absent.
  if (!CWnd::CreateEx(0, STATUSCLASSNAME, NULL, (dwStyle & ~CBRS_ALL) | WS_CHILD | dwCtrlStyle, 0,
                      std::max(0, height - 20), width, 20, KdSafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID))
    return FALSE;
  return TRUE;
}
// Rebuilds four parallel vectors, which must stay the same length since the accessors check one
// and index another. An id without a string still gets an empty pane, but the result becomes
// FALSE.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  WndState* w = Find(m_hWnd);
  if (!w) return FALSE;
  w->panes.clear();
  w->paneIds.clear();
  w->paneStyles.clear();
  w->paneWidths.clear();
  BOOL ok = TRUE;
  int x = 0;
  for (int i = 0; i < nIDCount; ++i) {
    UINT id = lpIDArray ? lpIDArray[i] : 0;
    std::string text;
    if (id != ID_SEPARATOR) {
      CString s;
      if (s.LoadString(id))
        text = (LPCSTR)s;
      else
        ok = FALSE;
    }
    w->paneIds.push_back(id);
    w->paneStyles.push_back(i == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL);
    int cx = TextWidth(text);
    // paneWidths holds running right edges, not widths: texts 40 and 30 wide give 46 and 82, with
    // 6 added per pane.
    x += cx + 6;
    w->paneWidths.push_back(x);
    w->panes.push_back(text);
  }
  return ok;
}
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL) {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->panes.size()) return FALSE;
  w->panes[nIndex] = lpszNewText ? lpszNewText : "";
  return TRUE;
}
CString CStatusBar::GetPaneText(int nIndex) const {
  WndState* w = Find(m_hWnd);
  return (w && nIndex >= 0 && nIndex < (int)w->panes.size()) ? CString(w->panes[nIndex].c_str()) : CString();
}
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->panes.size()) return;
  w->paneIds[nIndex] = nID;
  w->paneStyles[nIndex] = nStyle;
  // Turns the wanted width into a right edge, then shifts this edge and the later ones by the same
  // amount so the following panes keep their widths. With edges 46 and 82, giving pane 0 width 60
  // makes them 66 and 102.
  int left = nIndex == 0 ? 0 : w->paneWidths[nIndex - 1];
  int delta = (left + cxWidth + 6) - w->paneWidths[nIndex];
  for (size_t i = nIndex; i < w->paneWidths.size(); ++i) w->paneWidths[i] += delta;
}
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->panes.size()) return;
  nID = w->paneIds[nIndex];
  nStyle = w->paneStyles[nIndex];
  // Undoes the running sum: edges 46 and 82 give pane 1 a width of 82 - 46 - 6 = 30.
  int left = nIndex == 0 ? 0 : w->paneWidths[nIndex - 1];
  cxWidth = w->paneWidths[nIndex] - left - 6;
}
UINT CStatusBar::GetPaneStyle(int nIndex) const {
  UINT id, style;
  int cx;
  GetPaneInfo(nIndex, id, style, cx);
  return style;
}
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  WndState* w = Find(m_hWnd);
  if (w && nIndex >= 0 && nIndex < (int)w->paneStyles.size()) w->paneStyles[nIndex] = nStyle;
}
// Returns the first pane with this id, so among several separators only the first can be found.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  for (int i = 0; i < (int)w->paneIds.size(); ++i)
    if (w->paneIds[i] == nIDFind) return i;
  return -1;
}
UINT CStatusBar::GetItemID(int nIndex) const {
  WndState* w = Find(m_hWnd);
  return (w && nIndex >= 0 && nIndex < (int)w->paneIds.size()) ? w->paneIds[nIndex] : 0;
}
void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->paneWidths.size()) {
    ::SetRectEmpty(lpRect);
    return;
  }
  // The pane starts 2 pixels after the previous right edge: with edges 46 and 82, pane 1 spans 48
  // to 82.
  int left = nIndex == 0 ? 0 : w->paneWidths[nIndex - 1];
  ::SetRect(lpRect, left + 2, 2, w->paneWidths[nIndex], w->rect.Height() - 2);
}

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)
