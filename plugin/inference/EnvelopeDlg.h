// The envelope inference window "包络体推算" (dialog 312): modeless, one at a
// time through g_pEnvelopeDlg, on the host frame; the main panel is hidden
// while it is open. Its buttons pick buildings, windows and plots
// (kdGeneSelEnt), start, pause and stop the search on its worker thread,
// output the chosen generation (DrawPlot, DrawGeneText, DrawGeneTable), write
// the report and export or import a project. The worker's effects arrive in
// order through a posted message.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "DocumentTie.h"
#include "EnvelopeSearch.h"
#include "MlPt.h"
#include "WindowEditor.h"
#include "WindowGroup.h"
#include "acui.h"
#include "dezad60.h"

class CEnvelopeDlg : public CAcUiDialog, public IEnvelopeSink {
 public:
  enum { IDD = 312 };
  enum {
    IDC_PROGRESS = 501,
    IDC_BUILDINGS = 528,
    IDC_LIST = 530,
    IDC_OUTPUT_3D = 531,
    IDC_STOP = 532,
    IDC_PAUSE = 535,
    IDC_MINUTES = 536,
    IDC_PICK_BUILDINGS = 537,
    IDC_MINUTES_LABEL = 540,
    IDC_IMPORT = 541,
    IDC_REPORT = 542,
    IDC_OUTPUT_PLAN = 545,
    IDC_PLOT_RATIO = 546,
    IDC_EXPORT = 547,
    IDC_PICK_WINDOWS = 566,
    IDC_WINDOWS = 570,
    IDC_PLOTS = 581,
    IDC_PICK_PLOTS = 582,
    IDC_SPACING = 584,
    IDC_COUNTER = 585,
    IDC_BEST = 586,
    IDC_PREVIEW = 641,
    IDC_COLOR_TABLE = 649,
    IDC_ANALYSE = 526,
    IDC_DRAW_TABLE = 4,
  };
  enum State { kOpened, kRunning, kPaused, kIdle, kFailedPrepare, kImported };

  explicit CEnvelopeDlg(CWnd* pParent = NULL);
  ~CEnvelopeDlg() override;

  BOOL Create(CWnd* pParent) { return CAcUiDialog::Create(IDD, pParent); }
  using CAcUiDialog::Create;

  // IEnvelopeSink, on the worker's thread: queued, latest counter and
  // progress replacing queued ones, and handed over by a posted message.
  void Deliver(const CEnvelopeEffect& effect) override;
  // Runs the queued effects now (also the posted message's handler).
  void RunEffects();
  void ShowEffect(const CEnvelopeEffect& e);
  void LeaveEffectsToTimer() noexcept;

  bool Prepare();
  void SetState(State state);
  // Waits, pumping the host, until no file operation is in progress.
  void WaitWhileFileBusy();
  void StopWorker();

  void OnAnalyse();
  void OnPause();
  void OnStop();
  void OnListSelect();
  void OnOutput3D();
  void OnOutputPlan();
  void OnDrawTable();
  void WriteReport();
  void OnPlotRatio();
  void OnColorTable();
  bool ImportProject();
  bool ExportProject();
  void OnSpacingChange();
  void OnPick(int mode);

  CWindowGroupArray m_windowGroups;
  BYTE m_bMouseInside = 1;
  int m_nResumeStart = 0;
  std::atomic<int> m_nLineToSelect{-1};
  bool m_bImported = false;
  bool m_bRestoreImported = false;
  // The last run stopped itself at the record budget: an Analyse that would
  // drop what it recorded asks first.
  bool m_bBudgetStopped = false;
  CEnvelopeSearch m_search;  // run, pause and busy flags; the generations
  CPlotSet m_plotSet;
  CPlotCellArray m_outputCells;
  CGenerationList m_importedGenerations;
  bool m_bCumulative = true;
  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  int m_nSelectMode = 1;
  bool m_bPrepared = false;
  AcDbObjectIdArray m_buildingIds, m_plotIds, m_windowIds;
  CEnvelopeWindowArray m_envelopeWindows;
  // Base block of the working file after an import.
  AcGePoint3d m_baseMin, m_baseMax;
  double m_dBaseHeight = 0;

  CProgressCtrl m_progress;
  CListBox m_list;
  CKDNumEdit m_minutesEdit, m_spacingEdit;
  int m_nRequired = 120;
  int m_nBuildingCount = 0, m_nPlotCount = 0, m_nWindowCount = 0;
  double m_dSpacing = 2.0;
  // The grid spacing (metres) and minutes the recorded generations were
  // found with (a run's or the imported project's); an export and the plan's
  // labels take these, whatever the edits show since.
  double m_dGridSpacing = 2.0;
  int m_nRunMinutes = 120;
  State m_state = kOpened;
  // Closes the window (the search stopped) when its drawing closes; refuses
  // its buttons, but for pause, stop and close, while another drawing is
  // current.
  CDocumentTie m_docTie{[this] { CloseNow(); }};


 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnEffects(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  afx_msg void OnPickBuildings() { OnPick(1); }
  afx_msg void OnPickWindows() { OnPick(2); }
  afx_msg void OnPickPlots() { OnPick(3); }
  afx_msg void OnAnalyseClicked() { OnAnalyse(); }
  afx_msg void OnPauseClicked() { OnPause(); }
  afx_msg void OnStopClicked() { OnStop(); }
  afx_msg void OnListChanged() { OnListSelect(); }
  afx_msg void On3D() { OnOutput3D(); }
  afx_msg void OnPlan() { OnOutputPlan(); }
  afx_msg void OnTable() { OnDrawTable(); }
  afx_msg void OnReport() { WriteReport(); }
  afx_msg void OnRatio() { OnPlotRatio(); }
  afx_msg void OnColors() { OnColorTable(); }
  afx_msg void OnImport() { ImportProject(); }
  afx_msg void OnExport() { ExportProject(); }
  afx_msg void OnSpacing() { OnSpacingChange(); }
  DECLARE_MESSAGE_MAP()

 private:
  bool CloseWindow();
  // The search stopped (after the file operation in progress), the working
  // file removed and the window destroyed.
  void CloseNow();
  void Enable(int id, bool on);
  void SetCount(int id, int value);
  void AddListLine(const CString& text);
  void ShowInPreview(int generation);
  bool StartRun(bool resume);
  // After a budget stop, whether the person lets an Analyse drop that many
  // recorded generations (all of them, or those after the import); true
  // when nothing would be dropped.
  bool DropAfterBudgetStop(int generations, bool imported);

  std::mutex m_effectsLock;
  std::deque<CEnvelopeEffect> m_effects;
  bool m_bPosted = false;
  std::atomic<bool> m_bEffectsLeft{false};  // queued effects a failure left to the timer
};

extern CEnvelopeDlg* g_pEnvelopeDlg;

// Appends to every storey of the window columns the truncated minutes of the
// steps at which some building or roof shades its point (base point at the
// storey's elevation times the unit scale), in step order. The geometry runs
// on every core and touches only the records and points.
void ShadeWindowFloors(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       const CSolarStepArray& steps, double unitScale, CMlPtArray& points);

bool OpenEnvelopeDlg(UINT templateId = CEnvelopeDlg::IDD);
void DestroyEnvelopeDlg();

// Bodies of the LISP functions.
int CalVolumeCommand();
int DefPlotCommand();
int GeneSelEntCommand();
int DrawGeneTextCommand();
int DrawPlotCommand();
int DrawGeneTableCommand();
