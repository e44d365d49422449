// CEditListCtrl: a report-view list whose cells are edited in place with a
// small numeric editor, CCellEdit, that moves between cells with Tab, Enter,
// the arrow keys and Page Up / Page Down.
//
// Leaving a cell (or Enter, which then edits the next row's first cell or
// ends the edit) reports the end of the edit, once, to the list's parent as
// LVN_ENDLABELEDIT with the list's control id (item = row, sub-item = column,
// the text, or no text after Escape); the list's reflected handler stores the
// text. Subclasses replace OnEndLabelEdit to write the value into their own
// records.
//
// The editor's numeric settings: no range in force (m_bRange cleared), any
// number of decimals (m_nDecimals -1), bounds 0 and 10000.
#pragma once

#include <afxcmn.h>

#include "dezad60.h"

class CEditListCtrl;

class CCellEdit : public CKDNumEdit {
  DECLARE_DYNAMIC(CCellEdit)
 public:
  CCellEdit(CEditListCtrl* pList, int nItem, int nSubItem, const CString& strInitText);
  ~CCellEdit() override;

  int GetItem() const { return m_nItem; }
  int GetSubItem() const { return m_nSubItem; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  friend class CEditListCtrl;   // holds the editor while creating it

  CEditListCtrl* m_pList;  // not owned
  int m_nItem;
  int m_nSubItem;
  CString m_strInitText;
  BYTE m_bEscape;
  BOOL m_bReported = FALSE;
  int m_nDepth = 0;            // messages being handled, and its creation
  BOOL m_bDeletePending = FALSE;

  void ReportEnd();
  void Widen();
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()
};

class CEditListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CEditListCtrl)
 public:
  explicit CEditListCtrl(const CString& strText = CString());
  ~CEditListCtrl() override;

  // Starts editing a cell; NULL when refused (read-only or missing column, a
  // column 4 pixels wide or narrower, a row outside the list).
  CCellEdit* EditSubItem(int nItem, int nSubItem);
  // The row under the point or -1; the column through pCol (-1 when none).
  int HitTestEx(CPoint point, int* pCol) const;
  BOOL IsReadOnlyColumn(int nCol) const;

  CString m_strText;          // kept for the owner
  CUIntArray m_readOnlyCols;  // columns never edited
  BYTE m_bSkipClick;          // the next click starts no editor

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg virtual void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
