// The window analysis window "窗户分析" (dialog 248): modeless, one at a time
// through g_pWindowAnalysisDlg. It holds the selected window groups, the
// obstructions and their records, the parameters and solar steps taken when
// it opened, and the result rows: one group row per window group, under it
// one storey row per storey. Its grid shows those rows under the display
// options (time spans, control minutes).
//
// Every grid row carries (as its item data) the result row it shows; a result
// row knows its window record and storey, so nothing goes by grid position.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DocumentTie.h"
#include "RegionArray.h"
#include "ShowAtEnd.h"
#include "StoreyGrid.h"
#include "WindowAnalysisRun.h"
#include "WindowEditor.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"
#include "gepnt3d.h"
#include "razod60.h"

// The seven texts of a result row: 0 name, 1 storey height, 2 sill height,
// 3 window width, 4 left-end, 5 right-end, 6 full-window lit time.
struct CWinRowTexts {
  CString m_texts[7];
  CString& operator[](int i) { return m_texts[i]; }
  const CString& operator[](int i) const { return m_texts[i]; }
};

class CWinResultRow;
typedef CArray<CWinResultRow*, CWinResultRow*> CWinRowArray;

class CWinResultRow {
 public:
  CWinResultRow(const CWinRowTexts& texts, CWinResultRow* parent)
      : m_texts(texts), m_pParent(parent) {}
  ~CWinResultRow();
  CWinResultRow(const CWinResultRow&) = delete;
  CWinResultRow& operator=(const CWinResultRow&) = delete;

  CWinRowTexts m_texts;
  CWinResultRow* m_pParent;  // null for the root
  CWinRowArray m_children;   // owned
  int m_nWindow = -1;        // index into the window records (group and storey rows)
  int m_nStorey = 0;         // storey number of a storey row, 0 otherwise
};

class CWinResultTree {
 public:
  CWinResultTree() : m_pRoot(nullptr) {}
  virtual ~CWinResultTree() { Clear(); }
  CWinResultTree(const CWinResultTree&) = delete;
  CWinResultTree& operator=(const CWinResultTree&) = delete;

  CWinResultRow* GetRoot() const { return m_pRoot; }
  CWinResultRow* SetRoot(const CWinRowTexts& texts);
  // Appended to the parent's children; null (nothing) without a parent.
  CWinResultRow* AddChild(CWinResultRow* parent, const CWinRowTexts& texts);
  CWinRowTexts GetTexts(const CWinResultRow* row) const { return row->m_texts; }
  void SetTexts(CWinResultRow* row, const CWinRowTexts& texts) { row->m_texts = texts; }
  void Clear();

 private:
  CWinResultRow* m_pRoot;
};

// The result grid: a storey grid whose left double click types
// "TamberWinZoom\n".
class CWinResultGrid : public CStoreyGrid {
 protected:
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

typedef CArray<CWindowGroup, const CWindowGroup&> CWindowRecordArray;

class CWindowAnalysisDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CWindowAnalysisDlg)
 public:
  enum { IDD = 248 };
  enum {
    IDC_GRID = 103,
    IDC_GRID_FRAME = 299,
    IDC_PROGRESS = 302,
    IDC_SELECT = 6,
    IDC_ANALYSE = 4,
    IDC_EXPORT = 300,
    IDC_TABLE = 301,
    IDC_ELEVATION = 303,
    IDC_EXIT = 2,
    IDC_SHOW_SPANS = 642,
    IDC_CONTROL_TIME = 643,
    IDC_CONTROL_MINUTES = 644,
    IDC_MIN_INCIDENCE_CHECK = 487,
    IDC_MIN_INCIDENCE = 486,
    IDC_SWITCH_VIEW = 639,
    IDC_LAY_WINDOWS = 7,
    IDC_HEIGHT_DIFF = 9,
    IDC_SAME_STOREY = 8,
    IDC_SAVE_EDITS = 5,
    IDC_ANALYSE_SELECTED = 3,
  };
  enum { IDI_DIALOG = 256 };
  enum { kTimerZoom = 1 };

  explicit CWindowAnalysisDlg(CWnd* pParent = NULL);
  ~CWindowAnalysisDlg() override;

  // Reads a window record from every block (a default record when it cannot
  // be read), then rebuilds the rows.
  void LoadWindows(const AcDbObjectIdArray& blocks);
  void LoadWindows(ArxDbgSelSet& selection);
  // Sorts the records by number, rebuilds the result rows and fills the grid.
  void BuildRows();
  // The analysis of every listed window storey (button 4).
  void Analyse();
  // The result rows into the grid under the display options.
  void FillGrid();
  // Storey edits (WindowStoreyEdits.cpp): button 8, button 9, the check of
  // the edited grid rows (true when all passed) and the save (body of
  // winmodi_modiwin).
  void SameStoreyModify();
  void OnModifyHeightDiff();
  bool CollectGridEdits();
  void SaveEdits();
  // Export of the grid (WindowResultExport.cpp): 0 when done or refused,
  // RTERROR when the file dialog is cancelled, -1 when the text file cannot
  // be created.
  int ExportTable(CString title, CString defaultName, int extraWidth, CWinResultGrid& grid);
  // Busy (false: run buttons hidden, progress shown) or idle state.
  void ShowIdleControls(bool idle);
  // The values the window's log entry keeps (controls committed first).
  void FillAssaySource(struct CWindowAssaySource& out);

  CWinResultTree m_resultTree;
  CStringArray m_arrStoreyEdits;
  int m_nCumulative;
  HICON m_hIcon;
  BYTE m_bMouseInside;
  double m_dUnitScale;
  // Window insolation table state, written and read by the table alone.
  double m_dTableColWidth[6] = {0, 0, 0, 0, 0, 0};
  double m_dTableRefWidth = 0, m_dTableRowHeight = 0, m_dTableTextHeight = 0;
  AcGePoint3d m_ptTableTop[7], m_ptTableBottom[7];
  int m_nMaxLeftIntervals, m_nMaxRightIntervals, m_nMaxFullIntervals;
  CKDNumEdit m_editControlMinutes;
  CKDNumEdit m_editMinIncidence;
  CButton m_btnMinIncidence;
  CProgressCtrl m_progress;
  CStatic m_staticGridFrame;
  int m_bMinIncidence;
  double m_dMinIncidence;
  CButton m_btnSwitchView;
  int m_bShowSpans;
  int m_bControlTime;
  CWinResultGrid m_grid;
  CWindowRecordArray m_windows;
  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  CString m_strUnitLabel;
  AcDbObjectIdArray m_obstructionIds;
  AcDbObjectIdArray m_windowIds;
  int m_bSolarTime;
  CBuildingRecordArray m_buildings;
  CRoofRecordArray m_roofs;
  CRegionArray m_regions;
  double m_dDistTolerance;
  // Closes the window when its drawing closes; refuses its buttons while
  // another drawing is current.
  CDocumentTie m_docTie;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnClose();
  afx_msg void OnExit();
  afx_msg void OnAnalyse();
  afx_msg void OnSelect();
  afx_msg void OnTable();
  afx_msg void OnElevation();
  afx_msg void OnLayWindows();
  afx_msg void OnSaveEditsButton();
  afx_msg void OnExport();
  afx_msg void OnDisplayOption();
  afx_msg void OnControlMinutesChange();
  afx_msg void OnMinIncidenceCheck();
  afx_msg void OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void InitGrid();
  void PlaceGrid();
  int GridBaseWidth();
  // Ends timer 1, commits the controls and closes the window.
  void CloseFromUser();
};

extern CWindowAnalysisDlg* g_pWindowAnalysisDlg;

// Shows the open window again when the command it was hidden for ends,
// however it ends (a failure the command's guard catches included).
struct ShowAnalysisWindowAtEnd : ShowWindowAtEnd<CWindowAnalysisDlg> {
  ShowAnalysisWindowAtEnd() : ShowWindowAtEnd(g_pWindowAnalysisDlg) {}
};

// Creates the window when none is open. 1 when it exists afterwards, 0 after
// the window's own message box. The template id is for tests (a missing
// template is the way creation fails here).
int OpenWindowAnalysisDlg(UINT templateId = CWindowAnalysisDlg::IDD);
// Destroys the open window, clears the pointer and shows the main panel;
// answers the destruction's result (1 without a window).
int CloseWindowAnalysisDlg();

// The group and storey row texts of a window record (lengths "%.3f" through
// StrTrim0).
CWinRowTexts WindowGroupRowTexts(const CWindowGroup& group);
CWinRowTexts WindowStoreyRowTexts(const CWindowGroup& group, int storey);

// Hooks the window to the analyses' window-analysis run, the window editor's
// save edits and the log command SAVEWINDOWASSAYLOG.
void RegisterWindowAnalysisDlg();
// Body of SAVEWINDOWASSAYLOG: the window analysis entry of the log from the
// main panel and the open window. 1 when stored.
int SaveWindowAssayLog();
