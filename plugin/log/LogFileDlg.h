// The analysis log window "分析日志：" (dialog 282) and the in-memory log
// store: modeless, at most one (g_pLogFileDlg), owned by the host frame; it
// does not hide the main panel.
//
// The list shows one row per entry of the drawing's log in the order the
// analyses ran, as the last refill (LOGDLGFILLCHECKLIST) loaded it; the row
// map keeps each row's total entry number. Selecting rows shows their detail
// texts in edit 491 and (auto-restore on) restores the view of the last one;
// ticking a row's box highlights its entities. Every change to the drawing is
// typed as a host command: LOGDLGINSERTPARA (notes), LOGDLGDELITEM and
// kdDelAllLogItem (deletion), SHOWOPERATEVIEW (view).
//
// The record lists are emptied before every refill. The window closes on the
// document messages 1003 and 1004 and remembers its top-left corner in the
// settings "xpos" and "ypos"; it always opens folded.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include <vector>

#include "AssayLog.h"
#include "AssayLogInference.h"
#include "AssayLogRecords.h"
#include "CheckListCtrl.h"
#include "Codec.h"
#include "HotLabel.h"

// Each coordinate of the window's top-left corner kept in the registry
// settings "xpos" and "ypos": a whole number of pixels a screen has
// (-32767..32767). The one codec of the writer (at keep-focus answers, when
// it moved, and at closing) and the reader at opening.
extern const KdCodec<int> kLogWindowCoordinateCodec;
// The corner as stored; false when either value is missing or refused (the
// window then stays where it opens).
bool ReadLogWindowCorner(int& x, int& y);
// Stores both in one registry write, or neither when either would not read
// back the same or the write fails.
bool WriteLogWindowCorner(int x, int y);

// The log list: a check list whose row map holds each row's total entry
// number.
class CLogListCtrl : public CCheckListCtrl {
 public:
  // The four columns, widths from the list window's width.
  void InitColumns();
  // Row map element removed with the row.
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  // Column 0 of the rows from `from` on gets their 1-based positions.
  void Renumber(int from);
  // The row's total entry number; false when the map has none.
  bool GetEntryNumber(int row, int* number) const;
  // First selected row, -1 when none.
  int FirstSelectedRow() const;

  CArray<int, int> m_rowMap;
};

class CTamberAllLogFileDlg : public CDialog {
  DECLARE_DYNAMIC(CTamberAllLogFileDlg)
 public:
  enum { IDD = 282 };
  enum {
    IDC_LIST = 490,
    IDC_DETAIL = 491,
    IDC_POPUP = 492,
    IDC_AUTO_RESTORE = 493,
    IDC_INSERT = 494,
    IDC_FOLD = 496,
    IDC_EXPORT = 589,
  };
  enum { IDI_SMALL = 329, IDI_UNFOLDED = 286, IDI_FOLDED = 285, IDI_INSERT = 287, IDI_EXPORT = 771 };
  enum { IDM_POPUP = 288, ID_DELETE = 32892, ID_DELETE_ALL = 32929 };

  explicit CTamberAllLogFileDlg(CWnd* pParent = NULL);

  // Record class of a kind: list 2 position by position, then list 1.
  enum RecordClass { kNone, kGeneral, kFacade, kPos, kHeight, kWindow, kCompare };
  RecordClass ClassOfKind(const CString& kind) const;

  // Every entry of the drawing; 0 when the total counter is missing.
  int LoadAll();
  // One entry; 0 when it cannot be loaded.
  int LoadEntry(int n);
  // Empties the list and the record lists, forgets the remembered entry and
  // loads again.
  void FillCheckList();

  // The first loaded record of the kind's class with that entry number.
  const CAssayLog* FindRecord(const CString& kind, int entryNumber) const;
  // Detail text of a loaded record (the general kinds with their labels).
  CString DetailText(const CString& kind, const CAssayLog* record) const;

  int ShowSelectedEntry();
  void HighlightEntry(const CString& kind, int entryNumber, int column, int ticked);
  void ShowOperateView();
  // Deletes the row and its entry (when loaded); false without an entry number.
  bool DeleteRow(int row);
  void DeleteSelected();
  void DeleteAll();

  HICON m_hIcon;
  bool m_bMouseInside;
  int m_nNotify;
  CHotLabel m_labelInsert;   // 494
  CHotLabel m_labelFold;     // 496
  CLogListCtrl m_list;       // 490
  CString m_strDetail;       // 491
  int m_bAutoRestore;        // 493
  CHotLabel m_labelExport;   // 589
  CStringArray m_kinds1, m_kinds2;
  std::vector<CGeneralAssayLog> m_general;
  std::vector<CFacadeAssayLog> m_facade;
  std::vector<CPosAssayLog> m_pos;
  std::vector<CHeightAssayLog> m_height;
  std::vector<CWindowAssayLog> m_window;
  std::vector<CSpareAssayLog> m_spare;
  std::vector<CCompareAssayLog> m_compare;
  HICON m_hIcons[4];         // 286, 285, 287, 771
  int m_bExpanded;
  int m_nFullHeight, m_nFoldedHeight;
  CString m_strDelKind, m_strDelKey, m_strDelView;
  int m_bDeleting;
  int m_bRemembered;
  const CAssayLog* m_pRemembered;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnListRClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnInsert();
  afx_msg void OnFold();
  afx_msg void OnExportLog();
  afx_msg void OnPopup();
  afx_msg void OnDeleteItem();
  afx_msg void OnDeleteAll();
  afx_msg void OnClose();
  afx_msg LRESULT OnDocMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

extern CTamberAllLogFileDlg* g_pLogFileDlg;

// 1 when the window exists afterwards. The template id is for tests (a
// missing template is the way creation fails here).
int OpenLogFileDlg(UINT templateId = CTamberAllLogFileDlg::IDD);
// 1 when no window is left.
int CloseLogFileDlg();
// The body of DISPHISTORY: opens the window, or shows it and refills it.
int OpenLogChecklist();

// The analysis notes "分析说明": the detail text of the open log window as
// lines of TEXT on KD_RZ_FXSM at a picked point. Nothing without the window.
void InsertAnalysisNotes();

// Host command bodies.
void LogDlgFillCheckList();
void LogDlgAnswerCheckList();
void LogDlgInsertPara();
void LogDlgDeleteItem();
void LogShowOperateView();
int LogDeleteAllItems();

// The panel body of DISPHISTORY and the document messages reach the window.
void RegisterLogWindow();
