// The building height inference window "建筑物高度推算" (dialog 332):
// modeless, one at a time through g_pHeightInferenceDlg, the main panel
// hidden while it is open. It holds the picked existing buildings and roofs,
// proposed buildings, existing sample lines or windows and proposed sample
// lines (each line with its receiving-plane height), the control parameters
// (remembered in gdts.dat of the install folder) and the run parameters
// captured when it opened. Picking goes through the typed function
// gdtsSelEnt; "分析" prepares the protected places and runs the stage search
// (CHeightSearch over CHeightPlaces), whose decided heights the typed
// functions gdtsBldgH and logHeightAssay label and log.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include <functional>

#include "AnalysisParams.h"
#include "Codec.h"
#include "DocumentTie.h"
#include "HeightPlaces.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dbid.h"
#include "dezad60.h"

// The values of gdts.dat.
struct CHeightSettings {
  bool windowMode = false;
  double step = 1.0;
  int minutes = 120;
  double maxHeight = 100.0;
  double precision = 0.1;  // written, not used when read
};
// gdts.dat: one line "mode|step|minutes|max height|precision" ("%d|%f|%d|%f|%f",
// no line end), taken whole only when it has five fields, each a number
// within its edit's range (the mode 0 or 1); reals compare as "%f" writes them.
extern const KdCodec<CHeightSettings> kGdtsCodec;
// The file read through kGdtsCodec: false (nothing taken) when it is missing
// or refused.
bool ReadHeightSettings(const CString& path, CHeightSettings& out);

class CGdtsDlg : public CAcUiDialog {
 public:
  enum { IDD = 332 };
  enum {
    IDC_EXISTING_COUNT = 568,
    IDC_PICK_EXISTING = 592,
    IDC_MODE_LABEL = 606,
    IDC_SAMPLE_COUNT = 591,
    IDC_PICK_SAMPLES = 594,
    IDC_PROPOSED_COUNT = 569,
    IDC_PICK_PROPOSED = 565,
    IDC_LINE_COUNT = 570,
    IDC_PICK_LINES = 566,
    IDC_STEP = 604,
    IDC_CONTROL_MINUTES = 571,
    IDC_MAX_HEIGHT = 602,
    IDC_PRECISION = 597,
    IDC_ANALYSE = 601,
    IDC_CLOSE = 2,
    IDC_PROGRESS = 605,
  };

  explicit CGdtsDlg(CWnd* pParent = NULL);
  ~CGdtsDlg() override;

  int m_nExistingBldgCount;
  int m_nProposedBldgCount;
  int m_nSampleObjCount;
  CAcUiSelectButton m_btnExisting, m_btnProposed, m_btnSamples;
  double m_dSampleStep;
  int m_nControlMinutes;
  double m_dMaxHeight;
  double m_dPrecision;
  CKDNumEdit m_editStep, m_editMinutes, m_editMaxHeight, m_editPrecision;
  CProgressCtrl m_progress;
  CLabel m_modeLabel;
  int m_nProposedLineCount;
  CAcUiSelectButton m_btnLines;
  CArray<CWindowGroup, const CWindowGroup&> m_windowGroups;
  double m_dTextHeight;
  bool m_bCloseAllowed;
  bool m_bWindowMode;
  int m_nSelectAction;
  BYTE m_bMouseInside;
  // Run parameters and steps as captured at opening; false when either
  // could not be built (an analysis then runs nothing).
  bool m_bRunReady;
  AcDbObjectIdArray m_existingBldgIds, m_proposedBldgIds, m_existingLineIds, m_windowIds,
      m_proposedLineIds;
  CHeightArray m_existingLineHeights, m_proposedLineHeights;
  // The search's records, places and run (m_places.m_params, m_steps).
  CHeightPlaces m_places;
  int m_nProgressPos, m_nProgressRange;
  // The result, in the order decided.
  AcDbObjectIdArray m_decidedIds;
  CHeightArray m_decidedHeights;
  // Labels drawn by gdtsBldgH and the building of each.
  AcDbObjectIdArray m_labelIds, m_labelOwnerIds;
  // An analysis done whose log entry gdtsBldgH writes with its labels.
  bool m_bLogPending = false;

  // The message for the first control value out of its limits, or empty;
  // control gets its edit.
  CString CheckValues(int* control = nullptr) const;
  // The typed control values taken with those limits; false, the last good
  // values kept, after the message of one refused with its edit selected.
  bool CommitTyped();
  // The same with the limits of gdts.dat alone (closing with 退出 or the
  // close box): the exchange's own refusal, or a value "%f" would not keep.
  // Values that did not change are not checked.
  bool TakeTyped(bool runLimits);
  // For the routes that cannot stay open (the drawing closing, the unload):
  // every edit read alone; a value gdts.dat keeps is taken, a refused one
  // keeps its last saved value, with a line naming it.
  void TakeEachTyped();
  // What the close would write, written now without a word when gdts.dat
  // does not hold it and no typed value is refused (the keep-focus answer, a
  // commit), so that a quit that cannot write it (memory short to its end)
  // finds it stored; a failed write leaves the file for the close to write
  // and tell. Memory running short is thrown, unless quiet (the keep-focus
  // answer, which shows no box).
  void StoreTyped(bool quiet);
  // The values gdts.dat last gave or took (the defaults without a file).
  CHeightSettings m_saved;
  // Picks erased since they were made leave their lists, each with a line.
  void DropErasedSelections();
  bool PrepareAnalysis();
  bool SearchHeights();
  void StepProgress();
  bool LoadSaveSettings(bool load);
  CHeightSettings TypedSettings() const;
  void ResetResults();
  // Body of gdtsSelEnt.
  int SelectEntities();
  // Closes the window when its drawing closes; refuses its buttons while
  // another drawing is current.
  CDocumentTie m_docTie;

  afx_msg void OnAnalyse();
  afx_msg void OnToggleMode();
  afx_msg void OnSelectExistingBuildings();
  afx_msg void OnSelectProposedBuildings();
  afx_msg void OnSelectSampleObjects();
  afx_msg void OnSelectProposedLines();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnClose();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void AskSelection(int appendAction, int reselectAction);
  void ShowModeLabel();
  void RebuildWindowGroups();
  // Keeps only the proposed sample lines that are proposed buildings.
  void DropStrayProposedLines();
  // The values the close takes: each typed edit alone, a refused one keeping
  // its saved value and told by notKept.
  CHeightSettings EachTyped(const std::function<void(const char*, const CString&, const CString&)>& notKept) const;
  // What gdts.dat holds as read or last written, while m_bFileKnown.
  CHeightSettings m_inFile;
  bool m_bFileKnown = false;
};

extern CGdtsDlg* g_pHeightInferenceDlg;

// 1 when the window exists afterwards, 0 after the window's message box.
// The template id is for tests (a missing template makes creation fail).
int OpenHeightInferenceDlg(UINT templateId = CGdtsDlg::IDD);
int CloseHeightInferenceDlg();
// Body of gdtsSelEnt.
int HeightInferenceSelect();
// Types "(gdtsBldgH)\n": the labels and, after an analysis, its log entry in one step.
void SendHeightLabelCommand();
