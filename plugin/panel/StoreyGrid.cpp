/*
 * Narrows and extends the tree grid for storey rows. A double click or key press is filtered by
 * row, column and edit mode before the base class may start editing. Finished text arrives in
 * OnUpdateListViewItem, which asks CellFault and passes either the new or the earlier text on.
 * Cells whose control type is a combo box take another path: a click or Enter goes through
 * OpenListIfCombo to ShowList, which builds the drop-down over the cell.
 */
#include "StoreyGrid.h"

#include "Refusal.h"

#include <cstdlib>

#ifndef CB_SETHORIZONTALEXTENT
#define CB_SETHORIZONTALEXTENT 0x015E
#endif

BEGIN_MESSAGE_MAP(CStoreyGrid, CSuperGridCtrl)
  ON_WM_CREATE()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CStoreyGrid::CStoreyGrid() : m_bClicked(0), m_nEditMode(0), m_bDrag(0) {}

int CStoreyGrid::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CSuperGridCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  // The bitmap strip is cut into 16-pixel images, with cyan as the transparent colour. Returning
  // -1 makes window creation fail.
  if (!m_image.Create(IDB_STOREY_ITEMS, 16, 1, RGB(0, 255, 255))) return -1;
  SetImageList(&m_image, LVSIL_SMALL);
  if (!m_subImages.Create(IDB_STOREY_SUBITEMS, 16, 1, RGB(0, 255, 255))) return -1;
  SetSubItemImageList(&m_subImages);
  return 0;
}

// Works on the selected row and current column, not on the point. Root rows go to the base class
// in every mode; on storey rows column 4 passes in mode 3 but is ignored in mode 1.
void CStoreyGrid::OnLButtonDblClk(UINT nFlags, CPoint point) {
  int index = GetSelectedItem();
  CTreeItem* item = GetTreeItem(index);
  if (!item) return;
  if (IsRoot(item)) {
    CSuperGridCtrl::OnLButtonDblClk(nFlags, point);
    return;
  }
  int c = GetCurSubItem();
  int last = 0;
  switch (m_nEditMode) {
    case 1: last = 3; break;
    case 2: last = 2; break;
    case 3:
      m_strSavedText = GetCellText(index, c);
      last = 4;
      break;
    default: return;
  }
  if (c >= 1 && c <= last) CSuperGridCtrl::OnLButtonDblClk(nFlags, point);
}

BOOL CStoreyGrid::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_F2) &&
      ::GetFocus() == m_hWnd) {
    CTreeItem* item = GetTreeItem(GetSelectedItem());
    int c = GetCurSubItem();
    // TRUE ends the message here, so neither key starts an edit. Only keys typed while the grid
    // itself has the focus are tested; those meant for a child control pass on.
    if (!item || IsRoot(item) || c < 1 || c > 3) return TRUE;
  }
  return CSuperGridCtrl::PreTranslateMessage(pMsg);
}

CItemInfo* CStoreyGrid::CopyData(CItemInfo* lpSrc) {
  if (!lpSrc) return nullptr;
  CItemInfo* copy = new CItemInfo;
  copy->CopyFrom(*lpSrc);
  return copy;
}

int CStoreyGrid::GetIcon(const CTreeItem* pItem) {
  if (!pItem) return 0;
  CItemInfo* data = GetData(pItem);
  // An image set on the row wins over the tree state; -1 means none is set.
  if (data && data->GetImage() != -1) return data->GetImage();
  if (!ItemHasChildren(pItem)) return 2;
  return IsCollapsed(pItem) ? 1 : 0;
}

COLORREF CStoreyGrid::GetCellRGB() { return RGB(192, 0, 0); }

CString CStoreyGrid::CellFault(int column, const CString& text) {
  static const char* const kMessages[] = {"层高不能小于零", "窗台高不能小于零", "窗高不能小于零", "窗宽不能小于零"};
  // Column 2 picks kMessages[1], the sill height. Zero passes, and so does text without a leading
  // number, which atof reads as 0.
  if (m_nEditMode == 3 && column >= 1 && column <= 4 && atof(text) < 0) return kMessages[column - 1];
  return CString();
}

BOOL CStoreyGrid::OnUpdateListViewItem(CTreeItem* lpItem, LV_ITEM* plvItem) {
  if (!lpItem || !plvItem || !plvItem->pszText) return FALSE;
  CString text = plvItem->pszText;
  CItemInfo* data = GetData(lpItem);
  const CString fault = CellFault(plvItem->iSubItem, text);
  if (!fault.IsEmpty()) {
    // Told once; the cell keeps its own text from before the edit.
    TellRefusal(fault, {});
    if (data == nullptr) return FALSE;
    // Column 0 is the row's own text and sub-items count from 0, so column 2 is sub-item 1. The
    // earlier text then takes the normal path below.
    text = plvItem->iSubItem == 0 ? data->GetItemText() : data->GetSubItem(plvItem->iSubItem - 1);
  }
  if (text == "Bugs: Impossible" && data) {
    text += " ( ya right )";
    if (plvItem->iSubItem == 0)
      data->SetItemText(text);
    else
      data->SetSubItemText(plvItem->iSubItem - 1, text);
    int index = NodeToIndex(lpItem);
    // Data and cell are set directly here, without the base class's update.
    if (index >= 0 && GetSafeHwnd()) CListCtrl::SetItemText(index, plvItem->iSubItem, text);
    return TRUE;
  }
  // The base class gets a writable copy, since text may differ from what the caller's item points
  // to.
  CString buf = text;
  LV_ITEM lvi = *plvItem;
  lvi.pszText = buf.GetBuffer(buf.GetLength() + 1);
  lvi.cchTextMax = buf.GetLength() + 1;
  BOOL ok = CSuperGridCtrl::OnUpdateListViewItem(lpItem, &lvi);
  buf.ReleaseBuffer();
  return ok;
}

BOOL CStoreyGrid::OpenListIfCombo(int index, int column) {
  CItemInfo* data = GetData(GetTreeItem(index));
  if (!data || data->GetControlType(column) != CItemInfo::combobox) return FALSE;
  CStringList* choices = nullptr;
  data->GetListData(column, choices);
  ShowList(index, column, choices);
  // TRUE says the cell is a combo cell, even if ShowList opened nothing.
  return TRUE;
}

void CStoreyGrid::OnControlLButtonDown(UINT, CPoint, LVHITTESTINFO& ht) {
  OpenListIfCombo(ht.iItem, ht.iSubItem);
}

CImageList* CStoreyGrid::CreateDragImageEx(int nItem) {
  return m_bDrag ? CSuperGridCtrl::CreateDragImageEx(nItem) : nullptr;
}

BOOL CStoreyGrid::OnItemExpanding(CTreeItem*, int) { return TRUE; }
BOOL CStoreyGrid::OnItemExpanded(CTreeItem*, int) { return TRUE; }
BOOL CStoreyGrid::OnCollapsing(CTreeItem*) { return TRUE; }
BOOL CStoreyGrid::OnItemCollapsed(CTreeItem*) { return TRUE; }
BOOL CStoreyGrid::OnDeleteItem(CTreeItem*, int) { return FALSE; }

BOOL CStoreyGrid::OnVkReturn() {
  // A negative mode reports Enter as handled before any cell is looked at. Mode 0 still opens
  // lists, although double clicks on storey rows do nothing there.
  if (m_nEditMode < 0) return TRUE;
  int index = GetSelectedItem();
  int column = GetCurSubItem();
  if (index < 0 || !GetTreeItem(index) || column < 0) return FALSE;
  return OpenListIfCombo(index, column);
}

BOOL CStoreyGrid::OnItemLButtonDown(LVHITTESTINFO&) {
  m_bClicked = 1;
  return TRUE;
}

CComboBox* CStoreyGrid::ShowList(int nItem, int nCol, CStringList* lstItems) {
  if (!EnsureVisible(nItem, TRUE)) return nullptr;
  CRect rect;
  GetSubItemRect(nItem, nCol, LVIR_BOUNDS, rect);
  CRect client;
  GetClientRect(&client);
  // Horizontal scrolling is done by hand: with left at -50 the view scrolls by -50 and the
  // rectangle moves to 0.
  if (rect.left < 0 || rect.left > client.right) {
    Scroll(CSize(rect.left, 0));
    rect.OffsetRect(-rect.left, 0);
  }
  // For column 0 the bounds cover the whole row, so the right edge is taken from the column width.
  int width = GetColumnWidth(nCol);
  rect.right = rect.left + width;
  if (rect.right > client.right) rect.right = client.right;
  // A combo box's creation height includes its dropped list: a 17-pixel row gives 187.
  rect.bottom = rect.top + rect.Height() * 11;
  CComboInListView* list = new CComboInListView(nItem, nCol, lstItems);
  DWORD style = WS_BORDER | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST |
                CBS_DISABLENOSCROLL;
  if (!list->Create(style, rect, this, IDC_STOREY_LIST)) {
    delete list;
    return nullptr;
  }
  list->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  int widest = 0;
  CDC* dc = list->GetDC();
  if (dc && lstItems) {
    // A fresh DC has the system font, so the list's own font is selected for true widths and put
    // back before release.
    CFont* old = dc->SelectObject(list->GetFont());
    for (POSITION pos = lstItems->GetHeadPosition(); pos;) {
      CSize size = dc->GetTextExtent(lstItems->GetNext(pos));
      if (size.cx > widest) widest = size.cx;
    }
    dc->SelectObject(old);
  }
  if (dc) list->ReleaseDC(dc);
  list->SendMessage(CB_SETHORIZONTALEXTENT, widest + 6, 0);
  list->ShowDropDown();
  // Searches from the top for the first entry that begins with the cell's text.
  list->SelectString(-1, GetCellText(nItem, nCol));
  return list;
}
