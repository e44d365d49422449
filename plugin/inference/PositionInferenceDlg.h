// The building position inference window "建筑物位置推算" (dialog 163):
// modeless, one at a time through g_pPositionInferenceDlg. It holds the
// existing buildings, the existing sample lines or windows (label 604
// switches between them, both selections stay), the proposed buildings and
// the proposed sample lines with their receiving heights, and the control
// parameters, which outlive it in wzts.dat. Picking goes through the typed
// command wztsSelect; an analysis types wztsOutput (arrows and moved copies,
// then its log entry in the same step) or, with no range, (save_wzts_log).
#pragma once

#include <functional>

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "Codec.h"
#include "DocumentTie.h"
#include "ShiftPoints.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"

// The values of wzts.dat, with the window's defaults.
struct CPositionSettings {
  int standard = 120;
  double interval = 1.0;
  double precision = 1.0;
  int maxShift = 100;
  double direction = 90.0;
  int twoWay = 1;
  int lineMode = 1;
  // Every value within its edit's range (flags 0 or 1).
  bool Holds() const;
};
// wzts.dat: the seven values in a framework archive (40 bytes), each within
// its edit's range; a short file or any value out of range is refused whole.
extern const KdCodec<CPositionSettings> kWztsCodec;

class CWztsDlg : public CAcUiDialog {
 public:
  enum { IDD = 163 };
  enum {
    IDC_PROGRESS = 501,
    IDC_INTERVAL = 551,
    IDC_PICK_PROPOSED = 565,
    IDC_PICK_DIRECTION = 567,
    IDC_EXISTING_COUNT = 568,
    IDC_PROPOSED_COUNT = 569,
    IDC_STANDARD = 571,
    IDC_MAX_SHIFT = 584,
    IDC_PICK_EXISTING = 592,
    IDC_EXISTING_SIDE_COUNT = 593,
    IDC_DIRECTION = 595,
    IDC_PROPOSED_LINE_COUNT = 596,
    IDC_PRECISION = 597,
    IDC_TWO_WAY = 598,
    IDC_FORWARD = 599,
    IDC_BACKWARD = 600,
    IDC_ANALYSE = 601,
    IDC_PICK_EXISTING_SIDE = 602,
    IDC_PICK_PROPOSED_LINES = 603,
    IDC_EXISTING_KIND = 604,
    IDC_EXIT = 2,
  };

  explicit CWztsDlg(CWnd* pParent = NULL);
  ~CWztsDlg() override {}

  CWindowGroupArray m_windowGroups;
  int m_nExistingLineCount;
  int m_nExistingWindowCount;
  int m_nLineMode;  // 1 sample lines, 0 windows
  BYTE m_bBusy;
  double m_dForwardStart, m_dForwardEnd, m_dBackwardStart, m_dBackwardEnd;
  CString m_strSettingsFile;
  BYTE m_bCumulative;
  BYTE m_bMouseInside;
  int m_nSelectMode;
  CArray<double, double> m_existingLineHeights;
  CArray<double, double> m_proposedLineHeights;
  AcDbObjectIdArray m_existingBuildingIds, m_existingLineIds, m_existingWindowIds, m_proposedBuildingIds,
      m_proposedLineIds;
  CAcUiSelectButton m_btnExisting, m_btnProposed, m_btnExistingSide, m_btnProposedLines, m_btnDirection;
  CProgressCtrl m_progress;
  int m_nExistingCount, m_nProposedCount, m_nExistingSideCount, m_nProposedLineCount;
  CKDNumEdit m_editStandard, m_editInterval, m_editPrecision, m_editMaxShift, m_editDirection;
  int m_nStandard;
  double m_dInterval;
  double m_dPrecision;
  int m_nMaxShift;
  double m_dDirection;
  int m_bTwoWay;
  CString m_strForward, m_strBackward;
  // An analysis done whose log entry wztsOutput writes with its arrows.
  bool m_bLogPending = false;
  CLabel m_labelExistingKind;

  void LoadSettings();
  // Writes the members through kWztsCodec; false (nothing written) after the
  // reason, or after the failure box.
  bool SaveSettings();
  // Closes whatever the save answered (the window's drawing is closing).
  void CloseNow();
  // The members as wzts.dat keeps them.
  CPositionSettings TypedSettings() const;
  CString SettingsPath() const;
  // The typed values taken when wzts.dat keeps them (closing with 退出 or the
  // close box), with the checks of an analysis too when runLimits; false, the
  // last good values kept, after the exchange's refusal or one message with
  // the edit selected. Values that did not change are not checked.
  bool TakeTyped(bool runLimits);
  // For the routes that cannot stay open (the drawing closing, the unload):
  // every edit read alone; a value wzts.dat keeps is taken, a refused one
  // keeps its last saved value, with a line naming it.
  void TakeEachTyped();
  // What the close would write, written now without a word when wzts.dat
  // does not hold it and no typed value is refused (the keep-focus answer, a
  // commit), so that a quit that cannot write it (memory short to its end)
  // finds it stored; a failed write leaves the file for the close to write
  // and tell. Memory running short is thrown, unless quiet (the keep-focus
  // answer, which shows no box).
  void StoreTyped(bool quiet);
  // The values wzts.dat last gave or took (the defaults without a file).
  CPositionSettings m_saved;
  // Whether wzts.dat holds m_saved (read from it or written).
  bool m_bSavedInFile = false;

  void Analyse();
  // Body of c:wztsSelect.
  int Select();
  // Body of c:wztsOutput.
  int Output();

  afx_msg void OnToggleExistingKind();
  // The typed control values taken with their checks; false, the last good
  // values kept, after the message of one refused.
  bool CommitTyped();
  afx_msg void OnClose();
  // Closes the window when its drawing closes; refuses its buttons while
  // another drawing is current.
  CDocumentTie m_docTie;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnPickExisting();
  afx_msg void OnPickExistingSide();
  afx_msg void OnPickProposed();
  afx_msg void OnPickProposedLines();
  afx_msg void OnPickDirection();
  afx_msg void OnAnalyseClicked();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void StartPick(int mode);
  void SelectBuildings(bool replace);
  void SelectLines(bool replace);
  void SelectWindows(bool replace);
  void RebuildWindowGroups();
  // The message of the first check of an analysis that fails, or empty.
  CString CheckValues() const;
  // Its checks of the control values alone; control gets the edit.
  CString CheckTypedValues(int* control = nullptr) const;
  // Picks erased since they were made leave their lists, each with a line.
  void DropErasedSelections();
  // The controls back after an analysis (or its end on a check).
  void EndBusy();
  // The values the close takes: each typed edit alone, a refused one keeping
  // its saved value and told by notKept.
  CPositionSettings EachTyped(const std::function<void(const char*, const CString&, const CString&)>& notKept) const;
};

extern CWztsDlg* g_pPositionInferenceDlg;

// 1 when the window exists afterwards, 0 after the window's message box.
// The template id is for tests (a missing template makes creation fail).
int OpenPositionInferenceDlg(UINT templateId = CWztsDlg::IDD);
// 0 while an analysis runs; else the window destroyed, the panel shown.
// save: wzts.dat written first; takeEach: before that, each typed edit taken
// alone (the routes that cannot stay open). The window goes and the panel is
// shown even when that fails (the failure is thrown on after).
int ClosePositionInferenceDlg(bool save = false, bool takeEach = false);
// Bodies of c:wztsSelect, c:wztsOutput and save_wzts_log.
int WztsSelectCommand();
int WztsOutputCommand();
int SaveWztsLogCommand();
// Hooks the window to the panel's menu body and the document reactor.
void RegisterPositionInference();
