/*
 * Edits the cells of a report-view list in place, one at a time, in a child edit window made for
 * each edit. A click or a key leads to EditSubItem, which checks the cell, brings it into view and
 * creates a CCellEdit that takes the focus. The editor that had the focus then reports its text to
 * the list's parent and destroys its window; MFC reflects the report back to OnEndLabelEdit, which
 * stores it. Editors are often destroyed inside their own handlers, so a depth count puts off the
 * delete until the outermost message is done.
 */
#include "EditListCtrl.h"

namespace {
const UINT kEditorId = 1001;
// Tab past this column goes to column 0 of the next row, and Shift+Tab from column 0 of row 5 goes
// to column 2 of row 4.
const int kLastEditableColumn = 2;   // Tab walks columns 0 to 2
}  // namespace

// ============================ CCellEdit ============================
IMPLEMENT_DYNAMIC(CCellEdit, CKDNumEdit)

BEGIN_MESSAGE_MAP(CCellEdit, CKDNumEdit)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_CHAR()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CCellEdit::CCellEdit(CEditListCtrl* pList, int nItem, int nSubItem, const CString& strInitText)
    : m_pList(pList), m_nItem(nItem), m_nSubItem(nSubItem), m_strInitText(strInitText), m_bEscape(FALSE) {}

CCellEdit::~CCellEdit() {}

// Messages nest here: moving to another cell inside OnKeyDown brings WM_KILLFOCUS and the window's
// destruction while the key is still being handled. Only the outermost call, where the depth
// returns to 0, may delete the object, and nothing after that delete may use a member; the result
// is a local for this reason.
LRESULT CCellEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ++m_nDepth;
  LRESULT r = 0;
  try {
    r = CKDNumEdit::WindowProc(message, wParam, lParam);
  } catch (...) {
    // A handler that failed leaves its depth too, or the editor is never freed.
    if (--m_nDepth == 0 && m_bDeletePending) delete this;
    throw;
  }
  if (--m_nDepth == 0 && m_bDeletePending) delete this;
  return r;
}

void CCellEdit::PostNcDestroy() {
  // Destroyed from inside one of its own handlers (moving to another cell):
  // deleted when that handler has returned.
  if (m_nDepth > 0)
    m_bDeletePending = TRUE;
  else
    delete this;
}

// Sends these keys straight to the editor so the dialog does not use them for navigation.
// TranslateMessage has to stay: it posts the WM_CHAR by which OnChar receives Tab, Enter and
// Escape. With Ctrl held (a negative key state) every key goes this way. The dispatch may free the
// editor, so no member is used after it.
BOOL CCellEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    const WPARAM k = pMsg->wParam;
    if (k == VK_TAB || k == VK_RETURN || k == VK_ESCAPE || k == VK_UP || k == VK_DOWN || k == VK_DELETE ||
        ::GetKeyState(VK_CONTROL) < 0) {
      ::TranslateMessage(pMsg);
      ::DispatchMessage(pMsg);
      return TRUE;
    }
  }
  return CKDNumEdit::PreTranslateMessage(pMsg);
}

int CCellEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKDNumEdit::OnCreate(lpCreateStruct) == -1) return -1;
  SetFont(m_pList->GetFont());
  SetWindowText(m_strInitText);
  // Takes the focus from the previous editor, which reports and destroys itself while this window
  // is still being created.
  SetFocus();
  SetSel(0, -1);
  SetSel(-1, -1);   // caret into view
  SetSel(0, -1);
  return 0;
}

// Sends the cell's text to the list's parent at most once. The mark is set before sending because
// the handler may open a window, and the loss of focus would come back here through OnKillFocus.
void CCellEdit::ReportEnd() {
  if (m_bReported || !m_pList || !::IsWindow(m_pList->m_hWnd)) return;
  m_bReported = TRUE;
  CString text;
  GetWindowText(text);
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = m_pList->m_hWnd;
  info.hdr.idFrom = (UINT_PTR)m_pList->GetDlgCtrlID();
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = m_nItem;
  info.item.iSubItem = m_nSubItem;
  // No text tells OnEndLabelEdit to leave the cell as it was.
  info.item.pszText = m_bEscape ? NULL : text.GetBuffer();
  info.item.cchTextMax = m_bEscape ? 0 : text.GetLength();
  CWnd* parent = m_pList->GetParent();
  try {
    if (parent)
      parent->SendMessage(WM_NOTIFY, (WPARAM)m_pList->GetDlgCtrlID(), (LPARAM)&info);
    else
      m_pList->SendMessage(WM_NOTIFY + WM_REFLECT_BASE, (WPARAM)m_pList->GetDlgCtrlID(), (LPARAM)&info);
  } catch (...) {
    // A report that failed was not taken: the edit reports again at its end.
    m_bReported = FALSE;
    throw;
  }
  if (!m_bEscape) text.ReleaseBuffer();
}

void CCellEdit::OnKillFocus(CWnd* pNewWnd) {
  CKDNumEdit::OnKillFocus(pNewWnd);
  // The report reads the window's text, so it must come before DestroyWindow.
  ReportEnd();
  DestroyWindow();
}

// A successful EditSubItem moves the focus, so this editor's window is gone when the call returns;
// nothing may touch it afterwards. Down on the last row is refused by the row check, and the edit
// stays where it is.
void CCellEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
  if (nChar == VK_END && ctrl) {
    m_pList->EditSubItem(m_pList->GetItemCount() - 1, m_nSubItem);
  } else if (nChar == VK_HOME && ctrl) {
    m_pList->EditSubItem(0, m_nSubItem);
  } else if (nChar == VK_UP) {
    if (m_nItem > 0) m_pList->EditSubItem(m_nItem - 1, m_nSubItem);
  } else if (nChar == VK_DOWN) {
    m_pList->EditSubItem(m_nItem + 1, m_nSubItem);
  } else {
    CKDNumEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

// Page keys stop at the first and last rows. With 10 rows a page and 20 rows in all, Page Up from
// row 3 gives -7 and so row 0; Page Down from row 15 gives 25 and so row 19.
void CCellEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_PRIOR) {
    int row = m_nItem - m_pList->GetCountPerPage();
    m_pList->EditSubItem(row < 0 ? 0 : row, m_nSubItem);
  } else if (nChar == VK_NEXT) {
    int row = m_nItem + m_pList->GetCountPerPage();
    const int last = m_pList->GetItemCount() - 1;
    m_pList->EditSubItem(row > last ? last : row, m_nSubItem);
  } else {
    CKDNumEdit::OnKeyUp(nChar, nRepCnt, nFlags);
  }
}

// Tab towards a read-only column is refused by EditSubItem, so the edit stays in its cell rather
// than skipping that column.
void CCellEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_TAB) {
    if (::GetKeyState(VK_SHIFT) < 0) {
      if (m_nSubItem > 0)
        m_pList->EditSubItem(m_nItem, m_nSubItem - 1);
      else if (m_nItem > 0)
        m_pList->EditSubItem(m_nItem - 1, kLastEditableColumn);
    } else {
      if (m_nSubItem < kLastEditableColumn)
        m_pList->EditSubItem(m_nItem, m_nSubItem + 1);
      else
        m_pList->EditSubItem(m_nItem + 1, 0);
    }
    return;
  }
  if (nChar == VK_RETURN) {
    // Reported once: the next row's first cell takes the edit, or (the last
    // row, a read-only column) the edit ends here.
    ReportEnd();
    if (!::IsWindow(m_hWnd)) return;  // the report closed the list
    if (m_pList->EditSubItem(m_nItem + 1, 0) == NULL && ::IsWindow(m_hWnd)) m_pList->SetFocus();
    return;
  }
  if (nChar == VK_ESCAPE) {
    // Set before the focus moves, because the loss of focus runs ReportEnd, which reads it.
    m_bEscape = TRUE;
    m_pList->SetFocus();
    return;
  }
  CKDNumEdit::OnChar(nChar, nRepCnt, nFlags);
  Widen();
}

// Grows the editor to its text and never shrinks it. With an editor 60 pixels wide inside and a
// text of 78, 83 are needed, so the right edge moves out, but no further than the list's own right
// edge. OnChar calls this after the base class has inserted the character.
void CCellEdit::Widen() {
  CString text;
  GetWindowText(text);
  CClientDC dc(m_pList);
  CFont* old = dc.SelectObject(m_pList->GetFont());
  CSize size = dc.GetTextExtent(text);
  dc.SelectObject(old);
  size.cx += 5;
  CRect rect, parentRect;
  GetClientRect(rect);
  m_pList->GetClientRect(parentRect);
  if (size.cx > rect.Width()) {
    rect.right = rect.left + size.cx;
    ClientToScreen(rect);
    m_pList->ScreenToClient(rect);
    if (rect.right > parentRect.right) rect.right = parentRect.right;
    MoveWindow(rect);
  }
}

// It takes Enter and Esc itself (PreTranslateMessage), never the dialog's OK or Cancel.
UINT CCellEdit::OnGetDlgCode() {
  return CKDNumEdit::OnGetDlgCode() | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

// ============================ CEditListCtrl ============================
IMPLEMENT_DYNAMIC(CEditListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CEditListCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
END_MESSAGE_MAP()

CEditListCtrl::CEditListCtrl(const CString& strText) : m_strText(strText), m_bSkipClick(FALSE) {}

CEditListCtrl::~CEditListCtrl() {}

BOOL CEditListCtrl::IsReadOnlyColumn(int nCol) const {
  for (INT_PTR i = 0; i < m_readOnlyCols.GetSize(); ++i)
    if ((int)m_readOnlyCols[i] == nCol) return TRUE;
  return FALSE;
}

// The checks come before any editor is made, so a refused move leaves the current editor with its
// focus and text.
CCellEdit* CEditListCtrl::EditSubItem(int nItem, int nSubItem) {
  if (IsReadOnlyColumn(nSubItem)) return NULL;
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  if (nSubItem < 0 || nSubItem >= columns || GetColumnWidth(nSubItem) < 5) return NULL;
  if (nItem < 0 || nItem >= GetItemCount() || !EnsureVisible(nItem, TRUE)) return NULL;

  int offset = 0;
  for (int i = 0; i < nSubItem; ++i) offset += GetColumnWidth(i);
  CRect rect, client;
  GetItemRect(nItem, &rect, LVIR_BOUNDS);
  GetClientRect(client);
  // Scrolls sideways when the cell starts outside the view. With columns of 100, 80 and 60 and a
  // view 150 wide, column 2 starts at 180: the list scrolls by 180, rect.left becomes -180, and
  // the editor runs from 4 to 61.
  if (offset + rect.left < 0 || offset + rect.left > client.right) {
    CSize size(offset + rect.left, 0);
    Scroll(size);
    rect.left -= size.cx;
  }
  rect.left += offset + 4;
  rect.right = rect.left + GetColumnWidth(nSubItem) - 3;
  if (rect.right > client.right) rect.right = client.right;

  LVCOLUMN column{};
  column.mask = LVCF_FMT;
  GetColumn(nSubItem, &column);
  DWORD align = ES_LEFT;
  if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
    align = ES_RIGHT;
  else if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
    align = ES_CENTER;
  const DWORD style = WS_BORDER | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align;

  CCellEdit* edit = new CCellEdit(this, nItem, nSubItem, GetItemText(nItem, nSubItem));
  edit->m_bRange = FALSE;
  edit->m_nDecimals = -1;
  edit->m_dMin = 0;
  edit->m_dMax = 10000;
  // Taking the focus can make the field that had it refuse to be left and
  // take it back: the editor then loses it, and with it its window, while it
  // is being created. Held until Create has returned, it is freed here then.
  ++edit->m_nDepth;
  BOOL created = FALSE;
  try {
    created = edit->Create(style, rect, this, kEditorId);
  } catch (...) {
    // A creation that failed destroyed what it made: the editor is freed here.
    --edit->m_nDepth;
    if (edit->m_hWnd == NULL) delete edit;
    throw;
  }
  --edit->m_nDepth;
  // Create can succeed and the window still be gone, as the focus may have been taken back.
  // PostNcDestroy then only marked the editor for deletion because of the held depth, so it is
  // deleted here.
  if (!created || edit->m_hWnd == NULL) {
    if (edit->m_hWnd != NULL)
      edit->DestroyWindow();   // frees it
    else
      delete edit;
    return NULL;
  }
  // The editor owns itself: the pointer is good only until it loses the focus.
  return edit;
}

int CEditListCtrl::HitTestEx(CPoint point, int* pCol) const {
  int column = 0;
  int row = HitTest(point, NULL);
  if (pCol) *pCol = 0;
  if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return row;
  row = GetTopIndex();
  int bottom = row + GetCountPerPage();
  if (bottom > GetItemCount()) bottom = GetItemCount();
  CHeaderCtrl* header = const_cast<CEditListCtrl*>(this)->GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  for (; row < bottom; ++row) {
    CRect rect;
    GetItemRect(row, &rect, LVIR_BOUNDS);
    if (rect.PtInRect(point)) {
      for (column = 0; column < columns; ++column) {
        const int width = GetColumnWidth(column);
        // The shared edge belongs to the left column: with widths 100 and 80 from 0, x = 100 is
        // column 0 and x = 101 is column 1.
        if (point.x >= rect.left && point.x <= rect.left + width) {
          if (pCol) *pCol = column;
          return row;
        }
        rect.left += width;
      }
    }
  }
  if (pCol) *pCol = -1;
  return -1;
}

void CEditListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CListCtrl::OnLButtonDown(nFlags, point);
  int column = -1;
  const int row = HitTestEx(point, &column);
  if (row == -1) return;
  // The flag covers one click and is used up here; a click that hits no row returns earlier and
  // leaves it set.
  if (IsReadOnlyColumn(column)) m_bSkipClick = TRUE;
  if (m_bSkipClick) {
    m_bSkipClick = FALSE;
    return;
  }
  EditSubItem(row, column);
}

void CEditListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Taking the focus ends an open edit first; its window would otherwise not match the cells once
  // they scroll.
  if (GetFocus() != this) SetFocus();
  CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CEditListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (GetFocus() != this) SetFocus();
  CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CEditListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* info = (NMLVDISPINFO*)pNMHDR;
  // The text lies in the editor's buffer, lent only for the duration of the notification, so an
  // override must copy what it keeps.
  if (info->item.pszText != NULL) SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
  *pResult = 0;
}
