// The two multi-floor comparison windows: "多层沿线比较分析" (dialog 288,
// points sampled along analysis lines) and "多层单点比较分析" (dialog 289,
// comparison points placed in the drawing). Both are modeless, one at a time
// through g_pLineCompareDlg / g_pPointCompareDlg, and hide the main panel
// while open. They compute nothing themselves: picks, runs, point placement
// and tables are commands typed into the host, which read and fill the
// window through its global.
//
// The storey model (count, storey height, sill, indoor/outdoor difference
// and the storey table) is a CStoreyTableState; the storey edits are bound to
// its texts and committed to its fields by the storey routines. The typed
// fields (storey edits, spacing, control hours) are not in the data
// exchange: the window commits them itself (CommitTyped), so that no
// exchange rewrites what a person is typing; the counts and check boxes are
// exchanged.
//
// Closing by 关闭 or the close box commits every typed field first: a refused
// one is told once (one box naming it), selected, and the window stays open
// with nothing written. Closing with the drawing or at unload cannot stay
// open: every field that holds a good value is saved, a refused one keeps the
// value last read from or written to the file (a line names it). The
// commands the window starts (分析, the picks, 选点) do not start while a
// typed field is refused.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include <functional>

#include "ComparePoints.h"
#include "CompareGridFill.h"
#include "DocumentTie.h"
#include "FloorParaDlg.h"
#include "SamplePoint.h"
#include "StoreyGrid.h"
#include "StoreyTableFiles.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"

// The result grid: read-only; a double click opens or closes a storey row,
// on a point row it does nothing.
class CCompareGrid : public CStoreyGrid {
 public:
  CCompareGrid() { m_nEditMode = 0; }

 protected:
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// What the two windows share; the along-line and point windows differ in the
// ids and texts of this table and in a few handlers.
struct CCompareDlgIds {
  UINT templateId;
  UINT filterCombo, showSame, showPeriods, progress, modify;
  int floorMode;         // mode of the floor parameter dialog
  const char* caption;   // "多层沿线比较分析" / "多层单点比较分析"
  const char* settingsFile;
  const char* analyseCommand;
  const char* tableCommand;
  const char* pickFunction;  // "(SETMLAYPARASEL %d)\n"
};

typedef CArray<CCmpPt, const CCmpPt&> CCmpPtArray;
inline void SerializeElements(CArchive&, CCmpPt*, INT_PTR) { AfxThrowNotSupportedException(); }

class CCompareDlgBase : public CAcUiDialog, public CMlayParaOwner {
 public:
  enum {
    IDC_GRID = 104,
    IDC_STOREY_COUNT = 494, IDC_STOREY_HEIGHT = 495, IDC_INDOOR_OUTDOOR = 496, IDC_SILL = 497,
    IDC_EXISTING_COUNT = 498, IDC_PROPOSED_COUNT = 499, IDC_LINE_COUNT = 500,
    IDC_PICK_EXISTING = 502, IDC_PICK_PROPOSED = 504, IDC_PICK_LINES = 505,
    IDC_INSERT_POINTS = 508, IDC_ANALYSE = 509, IDC_CLOSE = 510, IDC_GRID_FRAME = 515,
    IDC_EXPORT = 517, IDC_DRAW_TABLE = 518, IDC_FOLD = 519, IDC_SPACING = 520, IDC_CONTROL_HOURS = 521,
  };

  CCompareDlgBase(const CCompareDlgIds& ids, CWnd* pParent);

  // Fields (metres, hours); the storey ones live in m_storey.
  BYTE m_bCumulative;
  CKDNumEdit m_editSpacing, m_editControlHours, m_editSill, m_editIndoorOutdoor, m_editStoreyHeight,
      m_editStoreyCount;
  CStoreyTableState m_storey;
  int& m_nStoreyCount;
  double& m_dStoreyHeight;
  double& m_dIndoorOutdoorDiff;
  double& m_dSillHeight;
  double& m_dSpacing;
  int& m_nControlHours;
  CStoreyRowArray& m_storeyRows;
  BYTE& m_bRowsPending;
  int m_nExistingCount;
  int m_nLineCount;
  int m_nProposedCount;
  BOOL m_bShowSame;
  BOOL m_bShowPeriods;
  CMlayPara m_floorDlg;
  CAcUiSelectButton m_btnExisting, m_btnProposed, m_btnLines;
  CComboBox m_comboFilter;
  CProgressCtrl m_progress;
  CCompareGrid m_grid;
  int m_nFilter;
  BYTE m_bMouseInside;
  AcDbObjectIdArray m_existingIds, m_proposedIds, m_lineIds;
  CStoreyParaArray m_lineStoreyParas;
  CCompareRecordArray m_results;
  CString m_strFileName;
  // Closes the window as its close button does when its drawing closes;
  // refuses its buttons while another drawing is current.
  CDocumentTie m_docTie;

  // CMlayParaOwner
  CStoreyRowArray& StoreyTable() override { return m_storeyRows; }
  // Validates the storey edits and refreshes the table (the along-line
  // window also hands it to its lines' storey tables).
  void RecheckStoreys() override;

  // Filter 0 chosen, applied, the combo disabled.
  void ResetFilter();
  // Refills the grid from m_results with the window's settings.
  void RefillGrid(bool keepEqual);
  // The grid's unit: its window width / 17, truncated.
  int GridUnit();
  // Deletes every column (ten deletions of column 0).
  void ClearColumns();
  // The four columns of a before/after comparison.
  void SetFourColumns(int format);
  // Width in units and the range: SetProgressRange of the runs.
  void SetProgressRange(int low, int high);
  // Results and settings as the log's grid fillers read them.
  void FillGridSource(CCompareGridSource& out);
  // The three selections, counts and storey values for the log.
  void FillAssaySource(struct CCompareAssaySource& out);
  // Shows or hides the buttons that a running analysis takes away.
  void ShowRunButtons(bool show);

  const CCompareDlgIds& m_ids;

  // Commits the typed fields: the storey edit with the focus runs its
  // routine, then every storey edit, the spacing and the control hours are
  // checked. False (told once, the field selected, nothing changed beyond
  // the storey routine's own) when one is refused, also when a storey edit
  // was refused by the focus change of the act that asks.
  bool CommitTyped();
  // Shows the committed typed fields in their edits.
  void ShowTyped();
  // Saves what the closing that cannot stay open keeps (see above); true
  // when the file was written.
  bool SaveOnForcedClose();
  // What SaveOnForcedClose would write, written now without a word when the
  // file does not hold it and no typed field is refused (the keep-focus
  // answer, a commit), so that a quit whose memory runs short to its end
  // finds it stored; a failed write leaves the file for the closing to write
  // and tell. Memory running short is thrown, unless quiet (the keep-focus
  // answer, which shows no box).
  void StoreTyped(bool quiet);
  // The settings as last read from or written to the file.
  CStoreySettings m_saved;
  // The storey edit refused by the focus change of the current act (a
  // click's or key's), 0 when none.
  int m_nRefusedId;

  afx_msg void OnFilterChanged();
  afx_msg void OnShowSameClicked();
  afx_msg void OnShowPeriodsClicked();
  afx_msg void OnControlHoursChanged();
  afx_msg void OnKillFocusStoreyCount();
  afx_msg void OnKillFocusStoreyHeight();
  afx_msg void OnKillFocusSill();
  afx_msg void OnKillFocusIndoorOutdoor();
  afx_msg void OnModifyStoreys();
  afx_msg void OnExport();
  afx_msg void OnDrawTable();
  afx_msg void OnAnalyse();
  afx_msg void OnPickExisting();
  afx_msg void OnPickProposed();
  afx_msg void OnPickLines();
  afx_msg void OnClose();
  afx_msg void OnCloseButton();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  // Window-specific steps.
  virtual bool IsLineWindow() const = 0;
  virtual void FillGrid(bool keepEqual) = 0;
  virtual void PeriodsRefill() = 0;
  virtual void BeforeAnalyse() {}
  virtual void AfterStoreyRecheck() {}
  virtual void Close() = 0;
  // Clears the window's global when it holds this window; false otherwise.
  virtual bool ReleaseGlobal() = 0;

  // Edit texts in, storey routine, texts out; the routine's answer.
  int RunStoreyRoutine(int (*routine)(CStoreyTableState&));
  // A kill-focus handler's routine: a refusal is remembered for the act.
  void LeaveStoreyEdit(int (*routine)(CStoreyTableState&));
  // Box, the field selected; false.
  bool RefuseField(int id, const char* box);
  // Saves at closing; the box of a file that cannot be written.
  bool SaveWithBox(const CStoreySettings& fields);
  // The fields the closing that cannot stay open takes: each typed edit
  // alone, a refused one keeping its saved value and told by notKept.
  CStoreySettings ForcedCloseFields(
      const std::function<void(const char*, const CString&, const CString&)>& notKept) const;
  // What the file holds as read or last written, while m_bFileKnown.
  CStoreySettings m_inFile;
  bool m_bFileKnown = false;
  // The closing that cannot stay open: saves what it keeps, shows the panel
  // (when it is not the drawing's last), closes.
  void CloseForced();
  void Pick(int appendArg);
  void PlaceOnFrame(CWnd& wnd);
};

class CSetMLayParaDlg : public CCompareDlgBase {
 public:
  enum { IDD = 288, IDC_FILTER = 579, IDC_SHOW_SAME = 523, IDC_SHOW_PERIODS = 574, IDC_PROGRESS = 592,
         IDC_MODIFY = 606 };
  explicit CSetMLayParaDlg(CWnd* pParent = NULL);

  // Deletes rows and columns; two columns when exactly one building count
  // is above 0, else four.
  void SetResultColumns();

 protected:
  bool IsLineWindow() const override { return true; }
  void FillGrid(bool keepEqual) override;
  void PeriodsRefill() override;
  void AfterStoreyRecheck() override;
  void Close() override;
  bool ReleaseGlobal() override;
};

class CSetMLayParaPTDlg : public CCompareDlgBase {
 public:
  enum { IDD = 289, IDC_FILTER = 588, IDC_SHOW_SAME = 522, IDC_SHOW_PERIODS = 587, IDC_PROGRESS = 591,
         IDC_MODIFY = 648, IDC_POINT_LIST = 507, IDM_POINT_MENU = 285, ID_DELETE_POINTS = 32900 };
  explicit CSetMLayParaPTDlg(CWnd* pParent = NULL);

  CSamplePointArray m_points;  // number in m_nIndex, block id in m_idSource
  CListCtrl m_listPoints;
  int m_nSingleScheme;         // 1 after values shown, 2 before values

  // Takes the placed or picked points; on return points holds every point
  // of the window, by number.
  void AddComparisonPoints(CCmpPtArray& points);
  // The first row from the top whose number column shows the number; -1.
  int FindPointRow(int number);
  // Puts a point (number, block, plan position) into m_points and the list.
  void SetPoint(int number, AcDbObjectId block, double x, double y);
  void SetSingleSchemeColumns();
  void FillSingleSchemeGrid(const CCompareRecordArray& results, int scheme);
  // Shows the point list (true) or the result grid.
  void ShowPointList(bool list);

  afx_msg void OnPointListRightClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeletePoints();
  afx_msg void OnInsertPoints();

 protected:
  BOOL OnInitDialog() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

  bool IsLineWindow() const override { return false; }
  void FillGrid(bool keepEqual) override;
  void PeriodsRefill() override;
  void BeforeAnalyse() override;
  void Close() override;
  bool ReleaseGlobal() override;
};

extern CSetMLayParaDlg* g_pLineCompareDlg;
extern CSetMLayParaPTDlg* g_pPointCompareDlg;

// 1 when the window exists afterwards (restored or shown when it did).
int OpenLineCompareDlg(UINT templateId = CSetMLayParaDlg::IDD);
int OpenPointCompareDlg(UINT templateId = CSetMLayParaPTDlg::IDD);
// 1 when closed or not open; the point window also cancels the running
// command.
BOOL CloseLineCompareDlg();
BOOL ClosePointCompareDlg();
