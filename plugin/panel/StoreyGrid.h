// CStoreyGrid: the tree grid of per-storey window parameters (floor height,
// sill height, window height, window width). The owner's edit mode decides
// which columns a double click edits and whether edits are validated.
#pragma once

#include "SuperGridCtrl.h"

enum {
  IDB_STOREY_ITEMS = 153,
  IDB_STOREY_SUBITEMS = 150,
  IDC_STOREY_LIST = 4661,
};

class CStoreyGrid : public CSuperGridCtrl {
 public:
  CStoreyGrid();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Opens the drop-down list of choices on a cell (null when none opened).
  CComboBox* ShowList(int nItem, int nCol, CStringList* lstItems);

  // Why the text typed into a cell is refused (empty: taken). In edit mode 3
  // a negative value of columns 1 to 4; owners judge their own values.
  virtual CString CellFault(int column, const CString& text);

  CItemInfo* CopyData(CItemInfo* lpSrc) override;
  int GetIcon(const CTreeItem* pItem) override;
  COLORREF GetCellRGB() override;
  BOOL OnUpdateListViewItem(CTreeItem* lpItem, LV_ITEM* plvItem) override;
  void OnControlLButtonDown(UINT nFlags, CPoint point, LVHITTESTINFO& ht) override;
  CImageList* CreateDragImageEx(int nItem) override;
  BOOL OnItemExpanding(CTreeItem* pItem, int iItem) override;
  BOOL OnItemExpanded(CTreeItem* pItem, int iItem) override;
  BOOL OnCollapsing(CTreeItem* pItem) override;
  BOOL OnItemCollapsed(CTreeItem* pItem) override;
  BOOL OnDeleteItem(CTreeItem* pItem, int nIndex) override;
  BOOL OnVkReturn() override;
  BOOL OnItemLButtonDown(LVHITTESTINFO& ht) override;

  CString m_strSavedText;   // the cell's text at the last double click
  CImageList m_image;
  int m_bClicked;
  int m_nEditMode;          // -1, 0, 1, 2 or 3 (set by the owner)
  int m_bDrag;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CImageList m_subImages;
  // Opens the list on the current cell when its control type is a list.
  BOOL OpenListIfCombo(int index, int column);
};
