// The plot-ratio window "计算容积率" (dialog 321): modeless, one at a time
// through g_pPlotRatioDlg, opened by the envelope window on one generation of
// its working file, which it hides while open. It lists the storeys with their
// floor areas and the plot ratios over a range of densities; the storey
// heights are edited in the table; the parameters outlive it in volume.dat.
#pragma once

#include <functional>

#include <afxcmn.h>
#include <afxwin.h>

#include "Codec.h"
#include "DocumentTie.h"
#include "EditListCtrl.h"
#include "EnvelopeRecords.h"
#include "PlotRatio.h"
#include "acui.h"
#include "dezad60.h"

// The values of volume.dat: storey height (metres), density start, end and
// step (percent), with the window's defaults.
struct CPlotRatioSettings {
  double storey = 3.0;
  double densityStart = 15.0;
  double densityEnd = 40.0;
  double densityStep = 5.0;
};
// volume.dat: four doubles of the framework's archive. A storey height below
// 1e-5 in absolute value stands for 3.0 (as read and as written); every value
// must lie within what the window takes (IsStoreyHeight, IsDensity,
// IsDensityStep).
extern const KdCodec<CPlotRatioSettings> kVolumeCodec;
// The inference windows' settings codecs (volume.dat, wzts.dat, gdts.dat) for
// the round-trip property test.
void AddInferenceSettingsCodecs(std::vector<KdCodecEntry>& out);

class CPlotRatioList : public CEditListCtrl {
 protected:
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) override;
};

class CPlotRatioDlg : public CAcUiDialog {
 public:
  enum { IDD = 321 };
  enum {
    IDC_TABLE = 509,
    IDC_STOREY = 519,
    IDC_DRAW_TABLE = 525,
    IDC_EXPORT = 547,
    IDC_DENSITY_START = 549,
    IDC_DENSITY_END = 550,
    IDC_DENSITY_STEP = 551,
    IDC_SHOW_BY_HEIGHT = 552,
    IDC_CONTOURS = 587,
    IDC_LEGEND = 588,
  };

  explicit CPlotRatioDlg(CWnd* pParent = NULL);

  CString m_strWorkingFile;
  CStoreyHeightArray m_storeyHeights;  // metres, from the ground up
  BYTE m_bMouseInside;
  int m_nColumnCount;
  int m_nGeneration;
  double m_dMaxHeight;  // metres
  CPlotCellArray m_cells;
  CString m_strSettingsFile;
  CPlotRatioList m_table;
  CKDNumEdit m_editStorey, m_editStart, m_editEnd, m_editStep;
  double m_dStoreyHeight;
  double m_dDensityStart, m_dDensityEnd, m_dDensityStep;

  bool LoadGeneration(const CString& workingFile, int generation);
  void RebuildTable();
  // False from the start of a rebuild, or of a storey edit in the table, until
  // the table is rebuilt whole: what uses the table rebuilds it first.
  bool m_tableWhole = false;
  // After a storey height of row r was edited to the text.
  void StoreyEdited(int row, const CString& text);
  void LoadSettings();
  // Writes the members to volume.dat through its codec; false (nothing
  // written) after a line with the reason, or after the failure box.
  bool SaveSettings();
  // The typed values taken when volume.dat keeps them as typed (closing, and
  // before a button uses them); false, the last good values kept, after the
  // exchange's refusal or the window's message with the edit selected.
  // Values that did not change are not checked.
  bool TakeTyped();
  // For the routes that cannot stay open (the drawing closing, the unload):
  // every edit read alone; a value volume.dat keeps is taken, a refused one
  // keeps its last saved value, with a line naming it.
  void TakeEachTyped();
  // What the close would write, written now without a word when volume.dat
  // does not hold it and no typed value is refused (the keep-focus answer, a
  // taking of the typed values), so that a quit that cannot write it (memory
  // short to its end) finds it stored; a failed write leaves the file for
  // the close to write and tell. Memory running short is thrown, unless
  // quiet (the keep-focus answer, which shows no box).
  void StoreTyped(bool quiet);
  // The values volume.dat last gave or took (the defaults without a file).
  CPlotRatioSettings m_saved;
  // Whether volume.dat holds m_saved (read from it or written).
  bool m_bSavedInFile = false;
  CString SettingsPath() const;
  // Body of c:kdDrawVolTable.
  int DrawTable();

  // Saves and closes; a refused value keeps the window open.
  afx_msg void OnClose();
  // Closes whatever the save answers (the window's drawing is closing).
  void CloseAnyway();
  // Closes the window when its drawing closes; refuses its buttons while
  // another drawing is current.
  CDocumentTie m_docTie{[this] {
    TakeEachTyped();
    SaveSettings();
    CloseAnyway();
  }};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnShowByHeight();
  afx_msg void OnExportTable();
  afx_msg void OnDrawTable();
  afx_msg void OnContours();
  afx_msg void OnLegend();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnStoreyHeightChange();
  afx_msg void OnDensityChange();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Every column but the storey heights' is read-only.
  void MarkReadOnlyColumns();
  // The values the close takes: each typed edit alone, a refused one keeping
  // its saved value and told by notKept.
  CPlotRatioSettings EachTyped(
      const std::function<void(const char*, const CString&, const CString&)>& notKept) const;
  void RebuildStoreys() { FillStoreyHeights(m_dStoreyHeight, m_dMaxHeight, m_storeyHeights); }
  // change() of the members and the table rebuilt, as one: a failure gives
  // the members back as they were and passes on, the table not whole.
  void ChangeAndRebuild(const std::function<void()>& change);
  // The table rebuilt when it is not whole (std::bad_alloc: not used).
  void UseWholeTable() {
    if (!m_tableWhole) RebuildTable();
  }
};

extern CPlotRatioDlg* g_pPlotRatioDlg;

// 1 when the window exists afterwards; 0 after the window's message box.
int OpenPlotRatioDlg(const CString& workingFile, int generation, UINT templateId = CPlotRatioDlg::IDD);
// The window destroyed and the envelope window shown; 0 when it refused.
int ClosePlotRatioDlg();
// Bodies of c:kdDrawVolTable and c:kdShowDgxStepByStep.
int DrawVolTableCommand();
int ShowDgxStepByStepCommand();
// Hooks the window to the envelope window's plot-ratio button and the document reactor.
void RegisterPlotRatio();
