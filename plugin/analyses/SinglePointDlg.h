// The single-point window "单点分析" (dialog 245): modeless, one at a time
// through g_pSinglePointDlg. It lists the points picked since it opened
// (newest on top), holds the test height and the safety margin, shows the
// live read-out at the cursor in its display box (606) and offers "选点",
// "绘表", "导出" and "退出". It never changes the drawing: its buttons type
// commands, and the single-point run fills it.
//
// The time basis and the cursor display are taken from the main panel when
// the window opens and kept for its life.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "DocumentTie.h"
#include "DynamicSinglePoint.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"

class CSinglePointDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CSinglePointDlg)
 public:
  enum { IDD = 245 };
  enum {
    IDC_PICK = 1,  // "选点" (the default button)
    IDC_CLOSE = 2,
    IDC_EXPORT = 3,
    IDC_DRAW_TABLE = 4,
    IDC_HEIGHT_LABEL = 275,
    IDC_HEIGHT = 278,
    IDC_LIST = 279,
    IDC_START_TEXT = 280,
    IDC_END_TEXT = 281,
    IDC_SEPARATOR = 282,
    IDC_START_LABEL = 283,
    IDC_END_LABEL = 284,
    IDC_EDGE_POINT = 494,
    IDC_SAFETY = 495,
    IDC_SAFETY_MINUTES = 496,
    IDC_DISPLAY = 606,
  };
  enum { IDI_DIALOG = 0x101 };

  explicit CSinglePointDlg(CWnd* pParent = NULL);

  // One row per point accepted since the window opened, in order of acceptance.
  CSinglePointRowArray m_rows;
  // 1 while a pick typed by the window or the run's picking loop is going on.
  int m_bPicking;
  BYTE m_bKeepFocus;
  // The obstructions of the open window (set by the first run).
  AcDbObjectIdArray m_obstructionIds;
  int m_bSolarTime;         // 1 true solar time, 0 Beijing time
  BYTE m_bShowCumulative;   // cursor display: 1 cumulative, 0 longest run
  CKDNumEdit m_editSafety;  // 496
  CKDNumEdit m_editHeight;  // 278, 0 to 8848
  CStatic m_staticStart;    // 280
  CStatic m_staticEnd;      // 281
  CStatic m_labelHeight;    // 275
  CButton m_checkEdge;      // 494
  CListCtrl m_list;         // 279
  CStatic m_display;        // 606
  CString m_strTestHeight;  // "1.35"
  int m_bSafety;
  int m_nSafetyMinutes;     // -kMaxSafetyMinutes to kMaxSafetyMinutes
  HICON m_hIcon;
  // Closes the window when its drawing closes; refuses its buttons (and a
  // later run) while another drawing is current.
  CDocumentTie m_docTie;

  // Inserts a row at the top: the number in cell 0. Answers the row.
  int InsertResultRow(int number);
  // Fills cells 1 to 3 of a row.
  void SetResultTexts(int row, const char* cumulative, const char* longest, const char* height);
  // Marks the row selected (and focused).
  void SelectRow(int row);
  // Clears the picking flag left by a typed "选点" whose command did not
  // start the run (a guard of the main panel refused it, or the text went to
  // another command): without a run in progress the flag is stale. Button 1
  // is enabled again with it.
  void ClearStalePicking();

  // The safety margin as the window shows it, for a run and each pick: true
  // when the box is not ticked, or when the edit holds a whole number of
  // minutes within the range (taken into m_nSafetyMinutes). A refused text
  // keeps the last margin and is told (the edit selected) when `tell`.
  bool TakeSafetyMinutes(bool tell);

  // Writes the export file: an empty line, the time-basis line, then one
  // line per row from the oldest to the newest. False when the file cannot
  // be created.
  bool WriteExport(const CString& path);

  // Places the display box to the right of the list and sets the widths of
  // columns 1 to 3 from the list's client width.
  void LayoutListAndDisplay();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnDrawTable();
  afx_msg void OnExport();
  afx_msg void OnSetfocusHeight();
  afx_msg void OnSafetyCheck();
  afx_msg void OnEdgePoint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

extern CSinglePointDlg* g_pSinglePointDlg;

// A margin of minutes within a day either way: every total it is added to
// lies within a day too.
constexpr int kMaxSafetyMinutes = 1440;

// Lit minutes with the safety margin added: never below 0 (nor beyond int).
int WithSafetyMargin(int minutes, int margin);

// Creates the window when none is open (hiding the main panel when it is
// visible). 1 when the window exists afterwards, 0 after the window's own
// message box. The template id is for tests (a missing template is the way
// creation fails here).
int OpenSinglePointDlg(UINT templateId = CSinglePointDlg::IDD);
// Destroys the open window (whatever its picking flag), clears the pointer
// and shows the main panel.
void CloseSinglePointDlg();
// Hooks the window to the panel's "spfx" body, the document events and the
// unload.
void RegisterSinglePointWindow();

// A run's picking loop is in progress (set and cleared by the run).
bool IsSinglePointRunActive();
void SetSinglePointRunActive(bool active);
