/*
 * Keeps an array of cell states behind each row that has boxes, draws those boxes itself and
 * toggles them on a click. SetCellCheck creates the array, custom draw and the click handler read
 * it through GetCells, and FreeRow releases it before the row or the window goes. A click stores
 * its row, column and texts in the members first, since the host command it then triggers reads
 * them.
 */
#include "CheckListCtrl.h"

#include "razod60.h"

IMPLEMENT_DYNAMIC(CCheckListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CCheckListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CCheckListCtrl::CCheckListCtrl() : m_nRow(-1), m_nCol(-1), m_nToggle(0) {}

CCheckListCtrl::~CCheckListCtrl() {}

// NULL means either a row outside the list or a row that has no array yet, so callers that create
// one check the range themselves.
CHECKLIST_CELL* CCheckListCtrl::GetCells(int nItem) const {
  if (nItem < 0 || nItem >= GetItemCount()) return NULL;
  return (CHECKLIST_CELL*)GetItemData(nItem);
}

int CCheckListCtrl::GetCellCheck(int nItem, int nCol) const {
  CHECKLIST_CELL* cells = GetCells(nItem);
  CHeaderCtrl* header = const_cast<CCheckListCtrl*>(this)->GetHeaderCtrl();
  if (!cells || nCol < 0 || !header || nCol >= header->GetItemCount()) return 0;
  return cells[nCol].nCheck;
}

BOOL CCheckListCtrl::SetCellCheck(int nItem, int nCol, int nCheck) {
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  if (nItem < 0 || nItem >= GetItemCount() || nCol < 0 || nCol >= columns) return FALSE;
  CHECKLIST_CELL* cells = GetCells(nItem);
  if (!cells) {
    // The parentheses zero the array, so the row's other cells start without a box. Its length is
    // the column count of this moment and does not grow: insert the columns before setting the
    // first check.
    cells = new CHECKLIST_CELL[columns]();
    SetItemData(nItem, (DWORD_PTR)cells);
  }
  cells[nCol].nCheck = nCheck;
  return TRUE;
}

void CCheckListCtrl::FreeRow(int nItem) {
  CHECKLIST_CELL* cells = GetCells(nItem);
  if (cells) {
    // Cleared before the delete, so the row never points to freed memory.
    SetItemData(nItem, 0);
    delete[] cells;
  }
}

BOOL CCheckListCtrl::DeleteItem(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
  // The pointer lives in the item data and is lost with the row, so it is freed first. The base
  // method is not virtual: delete rows through this class.
  FreeRow(nItem);
  return CListCtrl::DeleteItem(nItem);
}

BOOL CCheckListCtrl::DeleteAllItems() {
  for (int i = 0; i < GetItemCount(); ++i) FreeRow(i);
  return CListCtrl::DeleteAllItems();
}

// The rows are freed here and not in the destructor because reading them needs the list window,
// which still exists at this point.
void CCheckListCtrl::OnDestroy() {
  for (int i = 0; i < GetItemCount(); ++i) FreeRow(i);
  CListCtrl::OnDestroy();
}

void CCheckListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVCUSTOMDRAW* cd = (NMLVCUSTOMDRAW*)pNMHDR;
  *pResult = CDRF_DODEFAULT;
  const DWORD stage = cd->nmcd.dwDrawStage;
  // The notify value for items and for sub-items is the same number, so one answer asks for the
  // item stage first and then for each cell.
  if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
    *pResult = CDRF_NOTIFYSUBITEMDRAW;
    return;
  }
  if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
    const int item = (int)cd->nmcd.dwItemSpec;
    const int col = cd->iSubItem;
    // Cells without a box keep the default drawing; for the others the default is skipped, so
    // DrawCheckCell must paint background, box and text.
    if (GetCellCheck(item, col) != 0) {
      DrawCheckCell(CDC::FromHandle(cd->nmcd.hdc), item, col, cd->nmcd.uItemState);
      *pResult = CDRF_SKIPDEFAULT;
    }
  }
}

void CCheckListCtrl::DrawCheckCell(CDC* pDC, int nItem, int nCol, UINT uItemState) {
  (void)uItemState;
  if (!pDC) return;
  CRect cell;
  GetSubItemRect(nItem, nCol, LVIR_BOUNDS, cell);
  COLORREF text = GetTextColor();
  COLORREF back = RGB(255, 255, 255);
  const BOOL selected = (GetItemState(nItem, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  if (selected && ((GetExtendedStyle() & LVS_EX_FULLROWSELECT) || nCol == 0)) {
    // Without the focus a selected row turns grey only if the list has LVS_SHOWSELALWAYS;
    // otherwise it is drawn as unselected.
    if (CWnd::GetFocus() == this) {
      text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      back = ::GetSysColor(COLOR_HIGHLIGHT);
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
      text = ::GetSysColor(COLOR_WINDOWTEXT);
      back = ::GetSysColor(COLOR_BTNFACE);
    }
  }
  pDC->FillSolidRect(cell, back);
  // The box follows the row height: a cell at left 0, top 0 and 17 high gives x 3 to 19 and y 0 to
  // 16, a square of 16.
  CRect box(cell.left + 3, cell.top, cell.left + cell.Height() + 2, cell.bottom - 1);
  pDC->FillSolidRect(box, ::GetSysColor(COLOR_WINDOW));
  box.left += 1;
  pDC->DrawEdge(box, EDGE_SUNKEN, BF_RECT);
  if (GetCellCheck(nItem, nCol) == 1) {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&pen);
    // The tick is seven upright strokes, 3 pixels high as LineTo omits its end point. With
    // box.left 4 and box.top 0 the long arm runs from x 13, y 3 down to x 10, y 6, and the short
    // arm from x 9, y 7 up to x 7, y 5.
    int x = box.left + 9, y = box.top + 3;
    for (int i = 0; i < 4; ++i, --x, ++y) {
      pDC->MoveTo(x, y);
      pDC->LineTo(x, y + 3);
    }
    for (int i = 0; i < 3; ++i, --x, --y) {
      pDC->MoveTo(x, y);
      pDC->LineTo(x, y + 3);
    }
    // The pen must leave the device context before it is destroyed at the end of this block.
    pDC->SelectObject(old);
  }
  CString s = GetItemText(nItem, nCol);
  if (!s.IsEmpty()) {
    CRect rc(box.right + 4, cell.top, cell.right, cell.bottom);
    pDC->SetTextColor(text);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(s, rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
}

void CCheckListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  int row = -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect rc;
    if (GetItemRect(i, rc, LVIR_BOUNDS) && rc.PtInRect(point)) {
      row = i;
      break;
    }
  }
  int col = -1;
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  if (row >= 0) {
    for (int c = 0; c < columns; ++c) {
      CRect rc;
      // LVIR_LABEL keeps column 0 to its own label; with LVIR_BOUNDS it would span the whole row
      // and win every click.
      if (GetSubItemRect(row, c, LVIR_LABEL, rc) && rc.PtInRect(point)) {
        col = c;
        break;
      }
    }
  }
  m_strRowText = row >= 0 ? GetItemText(row, 1) : CString();
  m_strCellText = (row >= 0 && col >= 0) ? GetItemText(row, col) : CString();
  m_nRow = row;
  m_nCol = col;
  if (col >= 0) {
    CHECKLIST_CELL* cells = GetCells(row);
    // Only a cell that already has a box toggles, between 1 and 2; a click elsewhere leaves
    // m_nToggle as it was.
    if (cells && cells[col].nCheck != 0) {
      if (cells[col].nCheck == 1) {
        cells[col].nCheck = 2;
        m_nToggle = 0;
      } else {
        cells[col].nCheck = 1;
        m_nToggle = 1;
      }
      // Painted at once, so the new box state shows before the host command is sent.
      RedrawItems(row, row);
      UpdateWindow();
      SendMsgToAutoCAD("LOGDLGANSWERCHECKLIST\n");
    }
  }
  // The base handler runs last, so selection changes come after the toggle and its message.
  CListCtrl::OnLButtonDown(nFlags, point);
}
