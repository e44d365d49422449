// The obstruction analysis window "遮挡分析" (dialog 383): modeless, one at a
// time through g_pObstructionDlg, on the host frame; the main panel is hidden
// while it is open. Its buttons type ZdfxSelBldg (pick obstructed, mode 0, or
// obstructing buildings, mode 1), ZdfxDynamicAnaSel (the highlighting view,
// modes 2 and 3) and ZdfxDrawtable; "导出" writes the list as text. The list's
// height column is edited in place and recomputes its row; a label edit of a
// row (the host's script verb) edits the same cell.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DocumentTie.h"
#include "EditListCtrl.h"
#include "ObstructionSearch.h"
#include "ObstructionTable.h"
#include "acui.h"
#include "dbid.h"

class CObstructionList : public CEditListCtrl {
 public:
  CObstructionList() : CEditListCtrl("Some Text"), m_bLabelEdit(false) {}

 protected:
  bool m_bLabelEdit;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) override;
  DECLARE_MESSAGE_MAP()
};

class CZdfxDlg : public CAcUiDialog {
 public:
  enum { IDD = 383 };
  enum {
    IDC_LIST = 624,
    IDC_PICK_OBSTRUCTED = 627,
    IDC_PICK_OBSTRUCTING = 625,
    IDC_VIEW = 628,
    IDC_TABLE = 626,
    IDC_EXPORT = 567,
    IDC_PROGRESS = 634,
  };

  explicit CZdfxDlg(CWnd* pParent = NULL);

  CProgressCtrl m_progress;
  AcDbObjectIdArray m_highlighted;
  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  CBuildingRecordArray m_preparedBuildings;
  CHeightArray m_preparedHeights;
  CRoofRecordArray m_preparedRoofs;
  CObstructionRecordArray m_rows;
  int m_nMode;
  AcDbObjectIdArray m_pickedIds;
  CHeightArray m_pickedHeights;
  AcDbObjectIdArray m_viewIds;
  CHeightArray m_viewHeights;
  BYTE m_bMouseInside;
  CObstructionList m_list;
  // Closes the window when its drawing closes; refuses its buttons while
  // another drawing is current.
  CDocumentTie m_docTie;

  BOOL Create(CWnd* pParent) { return CAcUiDialog::Create(IDD, pParent); }
  using CAcUiDialog::Create;

  bool PrepareAnalysis();
  bool RunAnalysis();
  bool ShowRelated();
  void InitListColumns();
  void FillList();
  bool AnalyseAll(const CBuildingRecordArray& chosen, const CHeightArray& heights,
                  const CBuildingRecordArray& all, CRelatedLists& out, bool obstructedChosen);
  bool AnalyseRow(CBuildingRecord building, double planeHeight, CBuildingRecordArray& out,
                  bool obstructedRow);
  bool FindRelated(const AcDbObjectIdArray& ids, const CHeightArray& heights,
                   AcDbObjectIdArray& out, bool obstructedChosen);
  // A height typed into row's height cell: refused with a box, or kept to
  // the millimetre the cell shows.
  void OnHeightEdited(int row, const CString& text);
  // The list as displayed.
  CObstructionTable ListTable();
  void ExportText();

  // Bodies of c:ZdfxSelBldg, c:ZdfxDynamicAnaSel and c:ZdfxDrawtable.
  int SelectBuildings();
  int ViewRelated();
  int DrawTable();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnPickObstructed();
  afx_msg void OnPickObstructing();
  afx_msg void OnView();
  afx_msg void OnDrawTable();
  afx_msg void OnExport();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CImageList m_rowHeight;
  void ShowProgress(bool show);
};

extern CZdfxDlg* g_pObstructionDlg;

// 1 when the window exists afterwards; 0 after the creation's message box.
// The template id is for tests (a missing template makes creation fail).
int OpenObstructionDlg(UINT templateId = CZdfxDlg::IDD);
int CloseObstructionDlg();

// The height cell: "%.3f" without trailing zeros and point.
CString FormatRowHeight(double metres);
// The related names joined by ",", or the empty-list text of the row's kind.
CString RelatedNamesText(const CObstructionRecord& row);

// Bodies of the four LISP functions.
int ZdfxCommand();
int ZdfxSelBldgCommand();
int ZdfxDynamicAnaSelCommand();
int ZdfxDrawtableCommand();
