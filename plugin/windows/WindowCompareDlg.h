// The window comparison window "窗户比较分析" (dialog 323): modeless, one at a
// time through g_pWindowCompareDlg. It holds the picked existing and
// proposed obstructions and the picked window groups, turns the windows into
// per-storey points (a before and an after array of equal length and order)
// and shows their results in a tree grid. Picking goes through the typed
// function kdSelEnt, which calls back into the window (selection mode 1
// existing, 2 proposed, 3 windows). Nothing is kept in the drawing.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DocumentTie.h"
#include "StoreyGrid.h"
#include "WindowCompareRun.h"
#include "WindowEditor.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"

class CWindowCompareDlg : public CAcUiDialog {
 public:
  enum { IDD = 323 };
  enum {
    IDC_GRID = 32913,
    IDC_GRID_FRAME = 523,
    IDC_PICK_WINDOWS = 566,
    IDC_PICK_PROPOSED = 565,
    IDC_PICK_EXISTING = 564,
    IDC_EXISTING_COUNT = 568,
    IDC_PROPOSED_COUNT = 569,
    IDC_WINDOW_COUNT = 570,
    IDC_CONTROL_MINUTES = 571,
    IDC_SHOW_SPANS = 574,
    IDC_SHOW_EQUAL = 572,
    IDC_PROGRESS = 501,
    IDC_OPTIONS = 222,
    IDC_ANALYSE = 567,
    IDC_TABLE = 525,
    IDC_EXPORT = 547,
    IDC_CLOSE = 2,
  };

  explicit CWindowCompareDlg(CWnd* pParent = NULL);

  CBuildingRecordArray m_existingBuildings;
  CRoofRecordArray m_existingRoofs;
  CBuildingRecordArray m_proposedBuildings;
  CRoofRecordArray m_proposedRoofs;
  CArray<CWindowGroup, const CWindowGroup&> m_windows;
  CMlPtArray m_beforePoints;
  CMlPtArray m_afterPoints;
  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  int m_nSelectMode;
  int m_nCumulative;
  int m_bCentreRule;
  CStoreyGrid m_grid;
  BYTE m_bMouseInside;
  CStatic m_staticFrame;
  CAcUiSelectButton m_btnWindows, m_btnProposed, m_btnExisting;
  CKDNumEdit m_editExisting, m_editProposed, m_editWindows;
  int m_nExistingCount, m_nProposedCount, m_nWindowCount;
  CKDNumEdit m_editControlMinutes;
  int m_nControlMinutes;
  int m_bShowSpans;
  int m_bShowEqual;
  CProgressCtrl m_progress;
  CComboBox m_comboOptions;
  // The picked ids in pick order (buildings and roofs together), kept so
  // that counts include ids whose records fail to read.
  AcDbObjectIdArray m_existingIds, m_proposedIds, m_windowIds;

  // Window points of the window records (after every window pick).
  void OnEntitiesSelected(bool append);
  void Analyse();
  void FillGrid(CMlPtArray& before, CMlPtArray& after, int view);
  void SetupColumns(bool twoResults);
  void ResetOption();
  int ViewByCounts() const { return CompareViewByCounts(m_nExistingCount, m_nProposedCount); }
  // Body of kdSelEnt.
  int SelectEntities();
  // Closes the window when its drawing closes; refuses its buttons while
  // another drawing is current.
  CDocumentTie m_docTie;

  afx_msg void OnOptionChanged();
  afx_msg void OnCheckChanged();
  afx_msg void OnControlMinutesChanged();
  afx_msg void OnControlMinutesKillFocus();
  afx_msg void OnExport();
  afx_msg void OnDrawTable();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnSelectExisting();
  afx_msg void OnSelectProposed();
  afx_msg void OnSelectWindows();
  afx_msg void OnAnalyseClicked();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void PlaceGrid();
  // Each pick leaves its lists as they were at Esc (SelectBuildings: RTCAN).
  int SelectBuildings(int mode, bool replace);
  void SelectWindows(bool replace);
};

extern CWindowCompareDlg* g_pWindowCompareDlg;

// 1 when the window exists afterwards, 0 after the window's message box.
// The template id is for tests (a missing template makes creation fail).
int OpenWindowCompareDlg(UINT templateId = CWindowCompareDlg::IDD);
int CloseWindowCompareDlg();
// Bodies of c:kdWinCompare and c:kdSelEnt.
int WinCompareCommand();
int SelectEntitiesCommand();
// Hooks the window to the document reactor's window slots.
void RegisterWindowCompareDlg();
