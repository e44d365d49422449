// Tree grid: a report-style list whose rows form a tree of root rows with
// child rows. Every row carries a CItemInfo (main text, sub-item texts, per
// column a control type and, for list cells, the choices).
//
// Rows start collapsed: a row's children appear in the list when it is
// expanded. Rows are reached as CTreeItem pointers; list indexes (NodeToIndex,
// GetTreeItem) count the visible rows only. Editing a cell in place is
// EditCell (the in-place editor's end), which goes through
// OnUpdateListViewItem as the editor would.
#pragma once

#include <afxcmn.h>

#include <map>
#include <vector>

class CItemInfo {
public:
  enum CONTROLTYPE { edit = 0, combobox = 1, datecontrol = 2, spinbutton = 3, readonly = 4 };

  CItemInfo();
  void SetItemText(const CString& text) { m_strText = text; }
  const CString& GetItemText() const { return m_strText; }
  // Sub-items are the columns after the first, indexed from 0.
  void AddSubItemText(const CString& text, int image = -1);
  void SetSubItemText(int index, const CString& text, int image = -1);
  CString GetSubItem(int index) const;
  int GetItemCount() const { return (int)m_subItems.size(); }
  void SetControlType(CONTROLTYPE type, int column = -1);  // column -1: every column
  int GetControlType(int column) const;
  void SetListData(int column, const CStringList* choices);
  BOOL GetListData(int column, CStringList*& choices);
  void SetImage(int image) { m_nImage = image; }
  int GetImage() const { return m_nImage; }
  int GetSubItemImage(int index) const;
  void SetItemData(LPARAM data) { m_lParam = data; }
  LPARAM GetItemData() const { return m_lParam; }
  void CopyFrom(const CItemInfo& other);

private:
  CString m_strText;
  std::vector<CString> m_subItems;
  std::vector<int> m_subImages;
  std::map<int, int> m_controlTypes;
  int m_defaultType;
  std::map<int, CStringList*> m_lists;
  int m_nImage;
  LPARAM m_lParam;

public:
  ~CItemInfo();
  CItemInfo(const CItemInfo&) = delete;
  CItemInfo& operator=(const CItemInfo&) = delete;
};

class CSuperGridCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CSuperGridCtrl)
public:
  class CTreeItem {
  public:
    CTreeItem* m_pParent = nullptr;
    std::vector<CTreeItem*> m_children;
    CItemInfo* m_pData = nullptr;
    BOOL m_bCollapsed = TRUE;
    int m_nIndent = 0;
  };

  CSuperGridCtrl();
  ~CSuperGridCtrl() override;

  // ---- Building ----
  CTreeItem* InsertRootItem(CItemInfo* lpInfo);  // takes ownership
  CTreeItem* InsertItem(CTreeItem* pParent, CItemInfo* lpInfo, BOOL bUpdate = FALSE);
  void DeleteAll();
  BOOL DeleteItemEx(CTreeItem* pItem, int nItem = -1);
  void UpdateData(CTreeItem* pItem, CItemInfo* lpInfo);  // replaces the row's data

  // ---- Walking ----
  int GetRootCount() const { return (int)m_roots.size(); }
  CTreeItem* GetRootItem(int index) const;
  int NumChildren(const CTreeItem* pItem) const;
  BOOL ItemHasChildren(const CTreeItem* pItem) const { return NumChildren(pItem) > 0; }
  POSITION GetHeadPosition(CTreeItem* pItem) const;
  CTreeItem* GetNextChild(CTreeItem* pItem, POSITION& pos) const;
  CTreeItem* GetParentItem(const CTreeItem* pItem) const { return pItem ? pItem->m_pParent : nullptr; }
  BOOL IsRoot(const CTreeItem* pItem) const { return pItem && !pItem->m_pParent; }
  CItemInfo* GetData(const CTreeItem* pItem) const { return pItem ? pItem->m_pData : nullptr; }
  int GetIndent(const CTreeItem* pItem) const { return pItem ? pItem->m_nIndent : 0; }

  // ---- Visible rows ----
  int GetVisibleCount() const { return (int)m_rows.size(); }
  CTreeItem* GetTreeItem(int index) const;
  int NodeToIndex(const CTreeItem* pItem) const;  // -1 when not shown
  int GetSelectedItem() const;                    // -1 for none
  void SelectNode(CTreeItem* pItem);
  void SetSelectedItem(int index);
  int GetCurSubItem() const { return m_nCurSubItem; }
  void SetCurSubItem(int column) { m_nCurSubItem = column; }
  BOOL IsCollapsed(const CTreeItem* pItem) const { return pItem ? pItem->m_bCollapsed : TRUE; }
  void Expand(CTreeItem* pItem, int index = -1);
  void Collapse(CTreeItem* pItem);
  void ExpandAll();
  void InvalidateItem(CTreeItem* pItem);
  void InvalidateItemRect(int index);
  CString GetCellText(int index, int column) const;

  // ---- Editing ----
  // Ends an in-place edit of the cell with the text (OnUpdateListViewItem).
  BOOL EditCell(int index, int column, LPCSTR text);

  // ---- Overridables ----
  virtual CItemInfo* CopyData(CItemInfo* lpSrc);
  virtual int GetIcon(const CTreeItem* pItem);
  virtual COLORREF GetCellRGB();
  virtual BOOL OnUpdateListViewItem(CTreeItem* lpItem, LV_ITEM* plvItem);
  virtual void OnControlLButtonDown(UINT nFlags, CPoint point, LVHITTESTINFO& ht);
  virtual CImageList* CreateDragImageEx(int nItem);
  virtual BOOL OnItemExpanding(CTreeItem* pItem, int iItem);
  virtual BOOL OnItemExpanded(CTreeItem* pItem, int iItem);
  virtual BOOL OnCollapsing(CTreeItem* pItem);
  virtual BOOL OnItemCollapsed(CTreeItem* pItem);
  virtual BOOL OnDeleteItem(CTreeItem* pItem, int nIndex);
  virtual BOOL OnVkReturn();
  virtual BOOL OnItemLButtonDown(LVHITTESTINFO& ht);

  void SetSubItemImageList(CImageList* images) { m_pSubItemImages = images; }
  CImageList* GetSubItemImageList() const { return m_pSubItemImages; }

protected:
  // A click sets the current column; a double click on a row with children
  // opens or closes it. The list's label edit (EditLabel, the script's
  // "@dlg <window> edit <list> <row> <text>") edits the current column of the
  // row through OnUpdateListViewItem.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

private:
  std::vector<CTreeItem*> m_roots;
  std::vector<CTreeItem*> m_rows;  // visible rows in list order
  int m_nCurSubItem;
  int m_nSelected;
  CImageList* m_pSubItemImages;
  void Rebuild();
  void AddVisible(CTreeItem* pItem);
  void FreeItem(CTreeItem* pItem);
  void ShowRow(int index);
};

typedef CSuperGridCtrl::CTreeItem CTreeItem;

// In-place list of choices on a tree grid cell. Choosing ends the edit:
// the grid receives the text through OnUpdateListViewItem.
class CComboInListView : public CComboBox {
  DECLARE_DYNAMIC(CComboInListView)
public:
  CComboInListView(int iItem, int iSubItem, CStringList* plstItems);
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Ends the edit with the current choice (or without a change when cancelled).
  void EndEdit(BOOL cancel = FALSE);
  int GetItemIndex() const { return m_iItem; }
  int GetSubItemIndex() const { return m_iSubItem; }

protected:
  // Created with new by the grid; deletes itself when its window is destroyed.
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnSelEndOk();
  DECLARE_MESSAGE_MAP()

private:
  int m_iItem, m_iSubItem;
  CStringList m_choices;
  BOOL m_bEnded;
};
