// CCheckListCtrl: a report-view list that draws check boxes in chosen cells
// and types "LOGDLGANSWERCHECKLIST\n" on the host command line after every
// click that changed a box; the host command then reads the clicked row,
// column and texts.
//
// Every row's item data points to an array owned by the control, one
// CHECKLIST_CELL per header column. SetCellCheck creates a row's array when
// the row has none; the array is freed with the row.
#pragma once

#include <afxcmn.h>

struct CHECKLIST_CELL {
  int nData1;   // for the owner
  int nData2;   // for the owner
  int nCheck;   // 0 no box, 1 ticked, 2 unticked
};

class CCheckListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CCheckListCtrl)
 public:
  CCheckListCtrl();
  ~CCheckListCtrl() override;

  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();

  // Box state of a cell (0 when the row has no array or the column is outside).
  int GetCellCheck(int nItem, int nCol) const;
  // Sets a cell's box state (0, 1 or 2); false for a cell outside the list.
  BOOL SetCellCheck(int nItem, int nCol, int nCheck);
  CHECKLIST_CELL* GetCells(int nItem) const;

  CString m_strText;      // kept for the owner
  CString m_strRowText;   // column-1 text of the clicked row
  CString m_strCellText;  // text of the clicked cell
  int m_nRow;             // clicked row, -1 until the first click
  int m_nCol;             // clicked column, -1 when the click hit none
  int m_nToggle;          // 1: the last click ticked a box, 0: it unticked one

 protected:
  afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnDestroy();
  void FreeRow(int nItem);
  void DrawCheckCell(CDC* pDC, int nItem, int nCol, UINT uItemState);
  DECLARE_MESSAGE_MAP()
};
