/*
 * Runs the modeless window that searches for the heights proposed buildings may reach under a
 * sunlight standard in minutes. A pick button stores an action number and sends a command to the
 * host; SelectEntities later acts on that number and fills the id lists. OnAnalyse checks the
 * typed values, drops erased picks, copies the selection into m_places and runs CHeightSearch,
 * whose results land in m_decidedIds and m_decidedHeights before the label command is sent. Typed
 * values pass from the edits to the members and to gdts.dat, with m_saved and m_inFile remembering
 * what was last kept.
 */
#include "HeightInferenceDlg.h"

#include <kdactscope.h>

#include "Refusal.h"

#include <kdfirstfailure.h>

#include "PickKeyword.h"

#include "TypedSizes.h"
#include "ModelessFocus.h"
#include "ShowAtEnd.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <tuple>
#include <vector>

#include "BuildingRecord.h"
#include "DynamicRun.h"
#include "ErasedPicks.h"
#include "FileBeside.h"
#include "InferenceLimits.h"
#include "StoreyLimits.h"
#include "HeightSearch.h"
#include "IdIndex.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "acdocman.h"
#include "acedads.h"
#include "razod60.h"
#include "radove60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"
#include "Failure.h"

// Null while no window is open. Opening, closing, picking and the panel hook test it, which keeps
// the window to a single instance.
CGdtsDlg* g_pHeightInferenceDlg = nullptr;

namespace {

// The progress bar shares the row at y 168 with the two buttons, so OnAnalyse hides the buttons
// while the bar is shown and swaps them back afterwards.
const AFX_DLGITEM kItems[] = {
    DLG_GROUPBOX("现状", -1, 4, 2, 139, 44, 0),
    DLG_LTEXT("现状建筑物：", -1, 10, 14, 52, 9, 0),
    DLG_EDITTEXT(CGdtsDlg::IDC_EXISTING_COUNT, 66, 12, 46, 12, ES_READONLY),
    DLG_CONTROL("", CGdtsDlg::IDC_PICK_EXISTING, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 116, 12, 14, 12),
    DLG_CONTROL("采样沿线：", CGdtsDlg::IDC_MODE_LABEL, WC_STATIC, SS_NOTIFY, 10, 30, 52, 9),
    DLG_EDITTEXT(CGdtsDlg::IDC_SAMPLE_COUNT, 66, 28, 46, 12, ES_READONLY),
    DLG_CONTROL("", CGdtsDlg::IDC_PICK_SAMPLES, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 116, 28, 14, 12),
    DLG_GROUPBOX("拟建", -1, 4, 48, 139, 44, 0),
    DLG_LTEXT("拟建建筑物：", -1, 10, 60, 52, 9, 0),
    DLG_EDITTEXT(CGdtsDlg::IDC_PROPOSED_COUNT, 66, 58, 46, 12, ES_READONLY),
    DLG_CONTROL("", CGdtsDlg::IDC_PICK_PROPOSED, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 116, 58, 14, 12),
    DLG_LTEXT("采样沿线：", -1, 10, 76, 52, 9, 0),
    DLG_EDITTEXT(CGdtsDlg::IDC_LINE_COUNT, 66, 74, 46, 12, ES_READONLY),
    DLG_CONTROL("", CGdtsDlg::IDC_PICK_LINES, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 116, 74, 14, 12),
    DLG_GROUPBOX("控制参数", -1, 4, 94, 139, 70, 0),
    DLG_LTEXT("采样间隔(米)：", -1, 10, 106, 70, 9, 0),
    DLG_EDITTEXT(CGdtsDlg::IDC_STEP, 84, 104, 52, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("日照控制标准(分钟)：", -1, 10, 122, 74, 9, 0),
    DLG_EDITTEXT(CGdtsDlg::IDC_CONTROL_MINUTES, 84, 120, 52, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("最大控制高度(米)：", -1, 10, 138, 74, 9, 0),
    DLG_EDITTEXT(CGdtsDlg::IDC_MAX_HEIGHT, 84, 136, 52, 12, ES_AUTOHSCROLL),
    {WC_STATIC, "推算精度(米)：", -1, 10, 152, 70, 9, SS_LEFT, 0},
    {WC_EDIT, "", CGdtsDlg::IDC_PRECISION, 84, 150, 52, 12, WS_BORDER | ES_AUTOHSCROLL, 0},
    DLG_DEFPUSHBUTTON("分析", CGdtsDlg::IDC_ANALYSE, 20, 168, 50, 14, 0),
    DLG_PUSHBUTTON("退出", CGdtsDlg::IDC_CLOSE, 78, 168, 50, 14, 0),
    {PROGRESS_CLASS, "", CGdtsDlg::IDC_PROGRESS, 4, 168, 139, 14, 0, 0},
};

const AFX_DLGTEMPLATE kTemplate = {
    CGdtsDlg::IDD, "建筑物高度推算", 0, 0, 147, 187,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Called by each construction of the dialog; the static flag keeps the template from being
// registered twice in one process.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

const char kSettingsFile[] = "gdts.dat";
// The prompt in AskPlaneHeight spells this value out as <1.35>, so the two have to change
// together.
const double kDefaultPlaneHeight = 1.35;
const double kUnitSpan = 1000.0;

// Removes from s the ids found in any of the lists; answers how many.
int RemoveFound(AcDbObjectIdArray& s, std::initializer_list<const AcDbObjectIdArray*> lists) {
  // Each list is indexed once before the scan, so an id of s is looked up instead of compared with
  // whole lists. The ids that remain keep their order. With five ids in s of which two are found,
  // s ends with three and the answer is 2.
  std::vector<CIdIndex> indexes;
  for (const AcDbObjectIdArray* list : lists) indexes.emplace_back(*list);
  AcDbObjectIdArray kept;
  for (int i = 0; i < s.length(); ++i) {
    bool found = false;
    for (const CIdIndex& index : indexes) found = found || index.Contains(s[i]);
    if (!found) kept.append(s[i]);
  }
  const int removed = s.length() - kept.length();
  s = kept;
  return removed;
}

// Keeps the lines (with their heights) for which keep(i) holds; heights past
// the end of the lines stay.
template <class Keep>
void KeepLines(AcDbObjectIdArray& lines, CHeightArray& heights, Keep keep) {
  // The results are collected in new arrays and assigned at the end, because keep(i) may read the
  // old list by index while the loop runs, as the callers' lambdas do.
  AcDbObjectIdArray keptLines;
  CHeightArray keptHeights;
  for (int i = 0; i < lines.length(); ++i) {
    if (!keep(i)) continue;
    keptLines.append(lines[i]);
    if (i < heights.GetSize()) keptHeights.Add(heights[i]);
  }
  // Keeping the surplus leaves a mismatch of lengths visible to the checks in SelectEntities and
  // PrepareAnalysis: 3 lines with 4 heights, less one line, become 2 and 3.
  for (INT_PTR i = lines.length(); i < heights.GetSize(); ++i) keptHeights.Add(heights[i]);
  lines = keptLines;
  heights.Copy(keptHeights);
}

// Removes the ids of s from the line list with their heights.
void RemoveLines(const AcDbObjectIdArray& s, AcDbObjectIdArray& lines, CHeightArray& heights) {
  const CIdIndex removed(s);
  KeepLines(lines, heights, [&](int i) { return !removed.Contains(lines[i]); });
}

// The plane height question with the picks highlighted; false on Esc.
bool AskPlaneHeight(const AcDbObjectIdArray& picks, double& height) {
  // The highlight shows which picks the height is for. It is taken off before the answer is
  // judged, so Esc leaves no entity highlighted.
  HighLight(picks);
  height = kDefaultPlaneHeight;
  const int rc = GetTypedReal(TypedSize::kPlaneHeight, "受影面高度(米)<1.35>:", height, RSG_NONEG);
  // RTNONE is a bare Enter and means the default. It is set again here so that the result does not
  // depend on what the question left in height.
  if (rc == RTNONE) height = kDefaultPlaneHeight;
  UnHighLight(picks);
  return rc == RTNORM || rc == RTNONE;
}

// Starting the command while the window is open reuses that window and counts as success.
// Otherwise the 1 or 0 of OpenHeightInferenceDlg becomes RTNORM or RTERROR.
int HeightInferenceBody() {
  if (g_pHeightInferenceDlg != nullptr) {
    WindowOnCurrentDrawing(g_pHeightInferenceDlg);
    return RTNORM;
  }
  return OpenHeightInferenceDlg() == 1 ? RTNORM : RTERROR;
}

// The panel's "高度推算" opens the window through its hook.
const bool g_registered = (SetPanelBody(kBodyHeightInference, HeightInferenceBody), true);

}  // namespace

// The mode label can be clicked because its template item carries SS_NOTIFY; without that style a
// static control sends no STN_CLICKED. The exit button has no entry here: WindowProc names its id
// to m_docTie.
BEGIN_MESSAGE_MAP(CGdtsDlg, CAcUiDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_ANALYSE, OnAnalyse)
  ON_BN_CLICKED(IDC_PICK_EXISTING, OnSelectExistingBuildings)
  ON_BN_CLICKED(IDC_PICK_PROPOSED, OnSelectProposedBuildings)
  ON_BN_CLICKED(IDC_PICK_SAMPLES, OnSelectSampleObjects)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
  ON_STN_CLICKED(IDC_MODE_LABEL, OnToggleMode)
  ON_BN_CLICKED(IDC_PICK_LINES, OnSelectProposedLines)
END_MESSAGE_MAP()

CGdtsDlg::CGdtsDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_nExistingBldgCount(0),
      m_nProposedBldgCount(0),
      m_nSampleObjCount(0),
      m_dSampleStep(1.0),
      m_nControlMinutes(120),
      m_dMaxHeight(100.0),
      m_dPrecision(0.1),
      m_nProposedLineCount(0),
      m_dTextHeight(1.0),
      m_bCloseAllowed(true),
      m_bWindowMode(false),
      m_nSelectAction(1),
      m_bMouseInside(0),
      m_bRunReady(false),
      m_nProgressPos(0),
      m_nProgressRange(0),
      m_docTie([] { CloseHeightInferenceDlg(); }) {
  RegisterTemplate();
  ResetResults();
}

// gdts.dat is written by the close (CloseHeightInferenceDlg), never here.
CGdtsDlg::~CGdtsDlg() { ResetResults(); }

// UpdateData(FALSE) rewrites every edit from the members, so a handler that calls it has to take
// the typed text first or the text is lost.
void CGdtsDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_EXISTING_COUNT, m_nExistingBldgCount);
  DDX_Text(pDX, IDC_PROPOSED_COUNT, m_nProposedBldgCount);
  DDX_Text(pDX, IDC_SAMPLE_COUNT, m_nSampleObjCount);
  DDX_Text(pDX, IDC_LINE_COUNT, m_nProposedLineCount);
  DDX_Text(pDX, IDC_CONTROL_MINUTES, m_nControlMinutes);
  DDX_Text(pDX, IDC_STEP, m_dSampleStep);
  DDX_Text(pDX, IDC_MAX_HEIGHT, m_dMaxHeight);
  DDX_Text(pDX, IDC_PRECISION, m_dPrecision);
  // These bindings are made in the first exchange, which the base OnInitDialog runs. Until then
  // the controls have a null m_hWnd, which ShowModeLabel and StepProgress test for.
  DDX_Control(pDX, IDC_PICK_EXISTING, m_btnExisting);
  DDX_Control(pDX, IDC_PICK_PROPOSED, m_btnProposed);
  DDX_Control(pDX, IDC_PICK_SAMPLES, m_btnSamples);
  DDX_Control(pDX, IDC_PICK_LINES, m_btnLines);
  DDX_Control(pDX, IDC_STEP, m_editStep);
  DDX_Control(pDX, IDC_CONTROL_MINUTES, m_editMinutes);
  DDX_Control(pDX, IDC_MAX_HEIGHT, m_editMaxHeight);
  DDX_Control(pDX, IDC_PRECISION, m_editPrecision);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_MODE_LABEL, m_modeLabel);
}

// The base call comes first because it creates and binds the controls used below. The settings
// come last: they replace the constructor's values and are shown by another UpdateData. When the
// file cannot be read, the constructor's 1.0 m, 120 minutes, 100 m and 0.1 m stay.
BOOL CGdtsDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName("CGdtsDlg");
  m_docTie.TieToCurrent();
  SetKeldarwareIcon(this);
  // This is the coarse range of all four edits; the tighter bounds of each value are in
  // HeightFieldFault.
  for (CKDNumEdit* edit : {&m_editStep, &m_editMinutes, &m_editMaxHeight, &m_editPrecision})
    edit->SetRange(0, 10000);
  ShowModeLabel();
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_progress.ShowWindow(SW_HIDE);
  m_places.m_bCumulative = g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 1;
  if (g_pMainDlg != nullptr) m_dTextHeight = g_pMainDlg->m_dTextHeight;
  // Parameters and sun steps are read once, when the window opens, and reused by each analysis.
  // The step table is built from the parameters, hence the order.
  const bool params = GetAnalysisParams(m_places.m_params);
  if (!params) AfxMessageBox("提取基础参数错误!", MB_OK | MB_ICONSTOP);
  const bool steps = BuildSolarStepTable(m_places.m_params, m_places.m_steps);
  if (!steps) AfxMessageBox("设置太阳位置参数错误!", MB_OK | MB_ICONSTOP);
  // An empty step table counts as not ready even when both calls succeeded. The window still
  // opens, but OnAnalyse then refuses to search.
  m_bRunReady = params && steps && m_places.m_steps.GetSize() > 0;
  LoadSaveSettings(true);
  return TRUE;
}

void CGdtsDlg::ShowModeLabel() {
  // LoadSaveSettings also allows for a dialog without a window, where the label is not bound yet.
  if (m_modeLabel.m_hWnd == NULL) return;
  m_modeLabel.SetText(m_bWindowMode ? "窗户：" : "现状沿线：");
  m_modeLabel.SetTextColor(RGB(0, 0, 255));
  m_modeLabel.SetLink(TRUE, TRUE);
  m_modeLabel.SetLinkCursor(::LoadCursor(NULL, IDC_ARROW));
}

void CGdtsDlg::OnCancel() {
  // The flag is down while SearchHeights runs, so a close request arriving during the search is
  // ignored and the dialog the search works on stays alive.
  if (!m_bCloseAllowed) return;
  // An instance that is not the registered modeless window ends like an ordinary dialog, without
  // touching the settings file.
  if (g_pHeightInferenceDlg != this) {
    CAcUiDialog::OnCancel();
    return;
  }
  // Passing false leaves out the limits that depend on the run parameters. A standard longer than
  // the panel's period stops an analysis but not the closing of the window.
  if (!TakeTyped(false)) return;  // the window stays open, nothing written
  CloseHeightInferenceDlg();
}

void CGdtsDlg::OnClose() { OnCancel(); }

// Each message goes through m_docTie first, which receives the normal handling as a callback. The
// lambda captures the arguments by reference, so it is valid only until Dispatch returns.
LRESULT CGdtsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDC_CLOSE},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CGdtsDlg::PostNcDestroy() {
  // Once ReleaseModelessWindow has answered true, nothing more is done with this object, the base
  // call included.
  if (ReleaseModelessWindow(this, g_pHeightInferenceDlg)) return;
  CAcUiDialog::PostNcDestroy();
}

LRESULT CGdtsDlg::OnKeepFocus(WPARAM, LPARAM) {
  // The answer is taken before the cursor test. The first message after the cursor has left the
  // client area therefore still answers 1, and the next one 0.
  const LRESULT answer = m_bMouseInside;
  POINT cursor;
  if (GetCursorPos(&cursor)) {
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (!client.PtInRect(CPoint(cursor.x, cursor.y))) m_bMouseInside = 0;
  }
  // Typed values are also stored on this message, without waiting for a button. StoreTyped
  // compares them with what the file holds, so repeated messages need not write it again.
  StoreTyped(true);
  return answer;
}

BOOL CGdtsDlg::PreTranslateMessage(MSG* pMsg) {
  // Only the first mouse move after an absence activates the window. The flag then holds until
  // OnKeepFocus finds the cursor outside, which avoids an activation at every move.
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseInside) {
    SetActiveWindow();
    m_bMouseInside = 1;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CGdtsDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CGdtsDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

void CGdtsDlg::OnToggleMode() {
  // Typed text is taken before the switch because the UpdateData(FALSE) at the end would overwrite
  // it with the members.
  CommitTyped();
  KdActSet(m_bWindowMode, !m_bWindowMode);
  ShowModeLabel();
  // Windows and existing lines keep separate lists, so switching loses neither; the one count
  // field just shows the length of the list now in use.
  KdActSet(m_nSampleObjCount, m_bWindowMode ? m_windowIds.length() : m_existingLineIds.length());
  UpdateData(FALSE);
}

// ---- Settings ----

namespace {

// The order matters: HeightSaveFault reports the first fault in this order and selects that edit.
const int kSettingEdits[] = {CGdtsDlg::IDC_STEP, CGdtsDlg::IDC_CONTROL_MINUTES, CGdtsDlg::IDC_MAX_HEIGHT,
                             CGdtsDlg::IDC_PRECISION};

// The member of v that edit shows (the real ones).
template <class V>
auto& RealField(V& v, int edit) {
  // Any edit other than the spacing and the height ends at the precision, so IDC_CONTROL_MINUTES
  // must not be passed here. The auto& result is const when v is const.
  return edit == CGdtsDlg::IDC_STEP ? v.step : edit == CGdtsDlg::IDC_MAX_HEIGHT ? v.maxHeight : v.precision;
}

// Why the window neither stores nor analyses the value of edit in v, or
// empty: one rule for gdts.dat and the analysis. The analysis's bounds (a
// spacing of at least 1 cm, a standard of a minute to a day, a precision of
// 0.1 m and a height not below it, the precision edit being fixed at 0.1),
// the edit's range, and for the spacing and the height the six decimals "%f"
// writes. What depends on other values (the standard within
// the panel's period, the precision within the height) the analysis checks.
CString HeightFieldFault(const CHeightSettings& v, int edit) {
  namespace lim = inference_limits;
  CString why;
  switch (edit) {
    case CGdtsDlg::IDC_STEP:
      why = CheckLength(v.step, "采样间隔", lim::kMinSpacing, lim::kEditMax);
      return why.IsEmpty() ? CheckSixDecimals(v.step, "采样间隔") : why;
    // The tests run from coarse to fine so that the message fits the value: 10001 gets the range
    // message, 0 the one about being above zero, and 1500 passes both and is judged by the day
    // limit.
    case CGdtsDlg::IDC_CONTROL_MINUTES:
      if (v.minutes > lim::kEditMax) return "控制时间必须在0到10000之间!";
      if (v.minutes < 1) return "日照控制标准必须大于0！";
      return CheckStandardOfADay(v.minutes, "日照控制标准");
    case CGdtsDlg::IDC_MAX_HEIGHT:
      why = CheckLength(v.maxHeight, "最大控制高度", lim::kMinHeightPrecision, lim::kEditMax);
      return why.IsEmpty() ? CheckSixDecimals(v.maxHeight, "最大控制高度") : why;
    // The precision lands here. It gets the length check but no test of six decimals.
    default:
      return CheckLength(v.precision, "推算精度", lim::kMinHeightPrecision, lim::kEditMax);
  }
}

// The first fault of HeightFieldFault, with its edit.
CString HeightSaveFault(const CHeightSettings& v, int* control) {
  for (int edit : kSettingEdits) {
    const CString why = HeightFieldFault(v, edit);
    if (why.IsEmpty()) continue;
    // The edit is written only when there is a fault; without one the caller's value stays as it
    // was. A null control is accepted.
    if (control) *control = edit;
    return why;
  }
  return CString();
}

// Reads "mode|spacing|minutes|height|precision", such as "0|1.000000|120|100.000000|0.100000" for
// line mode, 1 m, 120 minutes, 100 m and 0.1 m. On failure out is untouched and why holds the
// reason, which is the format message until a value is judged by its range.
bool ParseGdts(const std::string& bytes, CHeightSettings& out, CString& why) {
  why = "格式错误";
  // Only the first line counts; without a line feed the whole text is taken. A carriage return
  // left at its end is trimmed so that the last number parses.
  CString text(bytes.substr(0, bytes.find('\n')).c_str());
  text.TrimRight("\r\n");
  if (text.IsEmpty()) return false;
  std::vector<CString> fields;
  int start = 0;
  for (;;) {
    const int bar = text.Find('|', start);
    // Empty fields are kept, so the count below is strict: "0|1|120|100|0.1|" has a sixth, empty
    // field and is refused.
    fields.push_back(bar < 0 ? text.Mid(start) : text.Mid(start, bar - start));
    if (bar < 0) break;
    start = bar + 1;
  }
  if (fields.size() != 5) return false;
  CHeightSettings v;
  int mode = 0;
  if (!ParseWholeText(fields[0], mode) || (mode != 0 && mode != 1) || !ParseRealText(fields[1], v.step) ||
      !ParseWholeText(fields[2], v.minutes) || !ParseRealText(fields[3], v.maxHeight) ||
      !ParseRealText(fields[4], v.precision))
    return false;
  // The values the window takes, by its rule (the precision read is not
  // used: within the edit's range).
  for (int edit : {CGdtsDlg::IDC_STEP, CGdtsDlg::IDC_CONTROL_MINUTES, CGdtsDlg::IDC_MAX_HEIGHT}) {
    // A value that passes empties why again, so no stale format message is left after a successful
    // read.
    why = HeightFieldFault(v, edit);
    if (!why.IsEmpty()) return false;
  }
  // The precision has a looser rule than in the window because loading replaces it with 0.1. A
  // stored 0.05 therefore does not cost the user the other values.
  if (!FiniteIn(v.precision, 0, inference_limits::kEditMax)) {
    why = "推算精度必须在0到10000之间!";
    return false;
  }
  v.windowMode = mode == 1;
  out = v;
  return true;
}

// The field order and count must match ParseGdts. A spacing of 0.5 is written as 0.500000, which
// is why the spacing and the height are checked for six decimals before they are kept.
std::string FormatGdts(const CHeightSettings& v) {
  CString line;
  line.Format("%d|%f|%d|%f|%f", v.windowMode ? 1 : 0, v.step, v.minutes, v.maxHeight, v.precision);
  return std::string((LPCSTR)line, (size_t)line.GetLength());
}

// Real values are compared in the form the file gives them, so that a difference the six decimals
// cannot hold, such as 1.0 against 1.0000001, does not count as a change.
bool SameGdts(const CHeightSettings& a, const CHeightSettings& b) {
  return a.windowMode == b.windowMode && a.minutes == b.minutes && KdSameAsWritten(a.step, b.step, "%f") &&
         KdSameAsWritten(a.maxHeight, b.maxHeight, "%f") && KdSameAsWritten(a.precision, b.precision, "%f");
}

}  // namespace

// Reading, writing and the check before saving share this codec, so a change of format has to be
// made in the parser, the formatter and the comparison together.
const KdCodec<CHeightSettings> kGdtsCodec = {"gdts.dat", ParseGdts, FormatGdts, SameGdts};

bool ReadHeightSettings(const CString& path, CHeightSettings& out) {
  return KdReadSettingsFile(kGdtsCodec, path, out) == KdFileRead::Read;
}

// Reads the members, not the edits. Text typed since the last exchange appears here only after
// TakeTyped or TakeEachTyped has moved it into the members.
CHeightSettings CGdtsDlg::TypedSettings() const {
  CHeightSettings v;
  v.windowMode = m_bWindowMode != 0;
  v.step = m_dSampleStep;
  v.minutes = m_nControlMinutes;
  v.maxHeight = m_dMaxHeight;
  v.precision = m_dPrecision;
  return v;
}

// Takes the edits all together or refuses them with one message, which suits buttons that can be
// declined. Without a window there is nothing to take and the answer is true.
bool CGdtsDlg::TakeTyped(bool runLimits) {
  if (m_hWnd == NULL) return true;
  return TakeTypedFields(*this, std::tie(m_dSampleStep, m_nControlMinutes, m_dMaxHeight, m_dPrecision),
                         [&](int* control) {
                           // Without run parameters the standard cannot be checked; the analysis refuses.
                           CString message = runLimits && m_bRunReady ? CheckValues(control) : CString();
                           // Still needed when CheckValues was skipped, for a close or without run
                           // parameters: it applies the rules of the file, so nothing is accepted
                           // that gdts.dat would refuse.
                           if (message.IsEmpty()) message = HeightSaveFault(TypedSettings(), control);
                           return message;
                         });
}

CHeightSettings CGdtsDlg::EachTyped(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) const {
  // Starts from the members and lets each edit replace its own value, judged alone. A refused
  // entry goes to notKept and does not hold back the others. The flag true marks the minutes as
  // the whole number, reached through the int accessor; the other three go through RealField.
  CHeightSettings taken = TypedSettings();
  TakeEachTypedEdit(const_cast<CGdtsDlg&>(*this),  // read only
                    {{IDC_STEP, "采样间隔(米)", false},
                     {IDC_CONTROL_MINUTES, "日照控制标准(分钟)", true},
                     {IDC_MAX_HEIGHT, "最大控制高度(米)", false},
                     {IDC_PRECISION, "推算精度(米)", false}},
                    m_saved, taken, [](CHeightSettings& v, int) -> int& { return v.minutes; },
                    [](CHeightSettings& v, int edit) -> double& { return RealField(v, edit); },
                    [](const CHeightSettings& v, int edit) { return HeightFieldFault(v, edit); }, notKept);
  return taken;
}

// The counterpart of TakeTyped for a close that cannot be declined: what is acceptable goes into
// the members and the rest is named on the command line.
void CGdtsDlg::TakeEachTyped() {
  if (m_hWnd == NULL) return;
  const CHeightSettings taken = EachTyped(PrintNotKept);
  m_dSampleStep = taken.step;
  m_nControlMinutes = taken.minutes;
  m_dMaxHeight = taken.maxHeight;
  m_dPrecision = taken.precision;
}

// One method for both directions: true reads gdts.dat into the members, false writes the members
// to it. Either way false is answered when the file was not read or not written.
bool CGdtsDlg::LoadSaveSettings(bool load) {
  const CString path = InstallFilePath(kSettingsFile);
  if (load) {
    CHeightSettings v;
    if (KdReadSettingsFile(kGdtsCodec, path, v) != KdFileRead::Read) {
      // A file that does not exist yet is no reason for a message. Only an existing file that
      // could not be read is reported, and the current values stay.
      if (FileExist(path)) ReportSettingsDefaults(path);
      return false;
    }
    // m_inFile keeps what the file really holds, its precision included, while m_saved below takes
    // the window's values with 0.1. A file with another precision therefore differs from the typed
    // settings at the next StoreTyped.
    m_inFile = v;
    m_bFileKnown = true;
    m_bWindowMode = v.windowMode;
    m_dSampleStep = v.step;
    m_nControlMinutes = v.minutes;
    m_dMaxHeight = v.maxHeight;
    m_dPrecision = 0.1;  // the stored precision is not used
    KdActSet(m_saved, TypedSettings());
    ShowModeLabel();
    if (m_hWnd != NULL) UpdateData(FALSE);
    return true;
  }
  // A value the file would refuse is named on the command line and nothing
  // is written.
  CString why;
  if (!KdTakesBack(kGdtsCodec, TypedSettings(), &why)) {
    TellFailure(PrintedText("\n%s未保存: %s\n", (LPCSTR)path, (LPCSTR)why));
    return false;
  }
  if (path.IsEmpty() || KdWriteSettingsFile(kGdtsCodec, TypedSettings(), path)) {  // none: nothing kept
    KdActSet(m_saved, TypedSettings());
    m_inFile = m_saved;
    // With an empty path no file was written, so m_inFile must not pass for the content of one;
    // StoreTyped checks this flag before it compares.
    m_bFileKnown = !path.IsEmpty();
    return true;
  }
  ReportFileNotSaved(path);
  return false;
}

void CGdtsDlg::StoreTyped(bool quiet) {
  if (m_hWnd == NULL) return;
  // The callbacks give the path, the acceptable typed values, the test for unchanged content, the
  // write and the note of what was written. The members behind the edits are not changed here,
  // only m_saved and m_inFile.
  StoreTypedAsClosing(
      quiet, [] { return InstallFilePath(kSettingsFile); },
      [&](const std::function<void(const char*, const CString&, const CString&)>& refused) {
        return EachTyped(refused);
      },
      [&](const CHeightSettings& v) { return m_bFileKnown && SameGdts(v, m_inFile); },
      [](const CString& path, const CHeightSettings& v) { return KdWriteSettingsFile(kGdtsCodec, v, path); },
      [&](const CHeightSettings& v) {
        KdActSet(m_saved, v);
        m_inFile = v;
        m_bFileKnown = true;
      });
}

// Meant for the start and end of the dialog's life. It also empties the step table, which only
// OnInitDialog fills, so a call on an open window would leave the next analysis without sun steps.
void CGdtsDlg::ResetResults() {
  m_places.m_steps.RemoveAll();
  for (AcDbObjectIdArray* ids : {&m_existingBldgIds, &m_proposedBldgIds, &m_existingLineIds,
                                 &m_windowIds, &m_proposedLineIds, &m_decidedIds, &m_labelIds,
                                 &m_labelOwnerIds})
    ids->setLogicalLength(0);
  m_existingLineHeights.RemoveAll();
  m_proposedLineHeights.RemoveAll();
  m_decidedHeights.RemoveAll();
  CHeightPlaces& p = m_places;
  for (CSamplePointArray* points : {&p.m_existingLinePoints, &p.m_windowPoints,
                                    &p.m_proposedLinePoints, &p.m_testPoints})
    points->RemoveAll();
  for (CHeightArray* heights : {&p.m_existingLinePointHeights, &p.m_windowPointHeights,
                                &p.m_proposedLinePointHeights, &p.m_testPointHeights,
                                &p.m_proposedLineHeights})
    heights->RemoveAll();
  p.m_existingBuildings.RemoveAll();
  p.m_existingRoofs.RemoveAll();
  p.m_proposedBuildings.clear();
  p.m_proposedRoofs.clear();
  p.m_proposedLineIds.setLogicalLength(0);
  p.m_lineOwners.clear();
  p.m_refMinutes.RemoveAll();
}

// ---- Picking ----

void CGdtsDlg::AskSelection(int appendAction, int reselectAction) {
  CancelCommandLine();
  // Checked while the window is still visible, so that a refused value can be corrected in its
  // edit.
  if (!CommitTyped()) return;  // no pick while a typed value is refused
  ShowWindow(SW_HIDE);
  const char key = AskPickKeyword("A R", "重选(R) / 追加(A)<A>:");
  if (key == 0) {
    ShowWindow(SW_SHOW);  // Esc ends the pick: nothing is typed after it
    return;
  }
  // Anything but R means append, Enter included. The number has to be set before the command is
  // sent because SelectEntities has no other way to know which button was pressed.
  m_nSelectAction = key == 'R' ? reselectAction : appendAction;
  SendMsgToAutoCAD("(gdtsSelEnt)\n");
}

// Each pair is append, then reselect: odd numbers append and even ones replace. SelectEntities
// relies on this parity and uses the number less one as the index of its prompt.
void CGdtsDlg::OnSelectExistingBuildings() { AskSelection(1, 2); }
void CGdtsDlg::OnSelectProposedBuildings() { AskSelection(3, 4); }
void CGdtsDlg::OnSelectSampleObjects() {
  if (m_bWindowMode)
    AskSelection(7, 8);
  else
    AskSelection(5, 6);
}
void CGdtsDlg::OnSelectProposedLines() { AskSelection(9, 10); }

// Has to follow each change of m_windowIds: PrepareAnalysis takes the sample points from the
// groups, not from the ids.
void CGdtsDlg::RebuildWindowGroups() { ReadWindowGroups(m_windowIds, m_windowGroups); }

// A proposed line is the outline of a proposed building itself, recognised by the same id. When a
// building leaves the selection, its line and height have to leave as well.
void CGdtsDlg::DropStrayProposedLines() {
  const CIdIndex buildings(m_proposedBldgIds);
  KeepLines(m_proposedLineIds, m_proposedLineHeights,
            [&](int i) { return buildings.Contains(m_proposedLineIds[i]); });
  m_nProposedLineCount = m_proposedLineIds.length();
}

int CGdtsDlg::SelectEntities() {
  // The window hid itself for the pick (AskSelection).
  ShowWindowAtEnd<CGdtsDlg> shown(g_pHeightInferenceDlg);
  CAnalysisParams options;
  // The options are read afresh for each pick because the filter for buildings depends on the
  // simplified roofs setting.
  GetAnalysisParams(options);
  const int action = m_nSelectAction;
  static const char* const kPrompts[] = {
      "请选择要追加的建筑物！", "请选择建筑物！", "请选择要追加的建筑物！", "请选择建筑物！",
      "请选择要追加的现状沿线！", "请选择现状沿线！", "请选择要追加的窗户！", "请选择窗户！",
      "请选择要追加的拟建沿线！", "请选择拟建沿线！"};
  // The number indexes kPrompts below, so anything outside 1 to 10 has to stop here.
  if (action < 1 || action > 10) return RTERROR;
  // The lists built below pair a DXF code with a value: 0 is the entity type, 8 the layer, and -3
  // with 1001 an application name in the extended data. Windows, for example, are block inserts on
  // one layer that carry such data.
  resbuf* filter = nullptr;
  if (action <= 2)
    filter = BuildObstructionFilter(options.m_bSimplifiedRoofs);
  else if (action == 5 || action == 6)
    filter = acutBuildList(RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", RTNONE);
  else if (action == 7 || action == 8)
    filter = acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_WINGRP", -3, 1001, "KD_TAMBERWIN", RTNONE);
  else
    filter = acutBuildList(RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", RTNONE);
  ArxDbgSelSet set;
  const ArxDbgSelSet::SelSetStatus status = set.userSelect(kPrompts[action - 1], "", filter);
  // Released right after the pick, ahead of every return below, so that no path leaks the list.
  acutRelRb(filter);
  auto showAgain = [this] {
    UpdateData(FALSE);
    ShowWindow(SW_SHOW);
  };
  // A cancelled pick changes no list, even when reselecting.
  if (status == ArxDbgSelSet::kCanceled || status == ArxDbgSelSet::kRejected) {
    showAgain();
    return RTNORM;
  }
  AcDbObjectIdArray s;
  if (status == ArxDbgSelSet::kSelected) set.asArray(s);
  const int n = s.length();
  // An append with nothing picked has nothing to do. A reselect of buildings or windows goes on
  // with an empty s and so clears its list.
  if (n == 0 && action % 2 == 1) {
    showAgain();
    return RTNORM;
  }
  if (n == 0 && (action == 6 || action == 10)) {
    // Reselecting no line empties the list without the height question.
    (action == 6 ? m_existingLineIds : m_proposedLineIds).setLogicalLength(0);
    (action == 6 ? m_existingLineHeights : m_proposedLineHeights).RemoveAll();
    (action == 6 ? m_nSampleObjCount : m_nProposedLineCount) = 0;
    showAgain();
    return RTNORM;
  }
  int removed = 0;
  switch (action) {
    case 1:
      // A building is either existing or proposed, so an append drops what stands in either list.
      removed = RemoveFound(s, {&m_existingBldgIds, &m_proposedBldgIds});
      if (s.length() > 0) m_existingBldgIds.append(s), m_nExistingBldgCount = m_existingBldgIds.length();
      break;
    case 2:
      // Only the other list is checked, since the own list is about to be replaced and picking its
      // members again is no duplicate.
      removed = RemoveFound(s, {&m_proposedBldgIds});
      m_existingBldgIds = s;
      m_nExistingBldgCount = s.length();
      break;
    case 3:
      removed = RemoveFound(s, {&m_existingBldgIds, &m_proposedBldgIds});
      if (s.length() > 0) m_proposedBldgIds.append(s), m_nProposedBldgCount = m_proposedBldgIds.length();
      break;
    case 4:
      removed = RemoveFound(s, {&m_existingBldgIds});
      m_proposedBldgIds = s;
      m_nProposedBldgCount = s.length();
      // The earlier lines may belong to buildings that are no longer selected.
      DropStrayProposedLines();
      break;
    case 7:
      removed = RemoveFound(s, {&m_windowIds});
      if (s.length() > 0) {
        m_windowIds.append(s);
        m_nSampleObjCount = m_windowIds.length();
        RebuildWindowGroups();
      }
      break;
    case 8:
      m_windowIds = s;
      m_nSampleObjCount = s.length();
      RebuildWindowGroups();
      break;
    default: {
      // Lines: 5, 6 existing, 9, 10 proposed.
      const bool existing = action <= 6;
      const bool replace = action == 6 || action == 10;
      AcDbObjectIdArray& lines = existing ? m_existingLineIds : m_proposedLineIds;
      CHeightArray& heights = existing ? m_existingLineHeights : m_proposedLineHeights;
      if (existing) {
        // Keeps an entity from being an existing and a proposed line at once. These removals are
        // not counted in the message at the end.
        RemoveFound(s, {&m_proposedLineIds});
      } else {
        RemoveFound(s, {&m_existingLineIds});
        // A proposed line is accepted only when its entity is already in the list of proposed
        // buildings, so the buildings have to be picked first.
        const CIdIndex buildings(m_proposedBldgIds);
        AcDbObjectIdArray onBuildings;
        for (int i = 0; i < s.length(); ++i)
          if (buildings.Contains(s[i])) onBuildings.append(s[i]);
        s = onBuildings;
      }
      // Lines and heights are matched by index. Appending to lists of unequal length would give
      // the new lines wrong heights, so both are emptied and the pick ends with an error.
      if (!replace && lines.length() != heights.GetSize()) {
        lines.setLogicalLength(0);
        heights.RemoveAll();
        (existing ? m_nSampleObjCount : m_nProposedLineCount) = 0;
        showAgain();
        return RTERROR;
      }
      // Esc at the height leaves the list as it was.
      double height = kDefaultPlaneHeight;
      if (!AskPlaneHeight(s, height)) {
        ShowWindow(SW_SHOW);
        return RTNORM;
      }
      if (replace) {
        lines.setLogicalLength(0);
        heights.RemoveAll();
      } else {
        // A line picked again takes the new height instead of appearing twice: with A and B at
        // 1.35, appending B at 3 gives A at 1.35 and B at 3.
        RemoveLines(s, lines, heights);
      }
      for (int i = 0; i < s.length(); ++i) {
        lines.append(s[i]);
        heights.Add(height);
      }
      (existing ? m_nSampleObjCount : m_nProposedLineCount) = lines.length();
      break;
    }
  }
  // n is the number picked before the filtering: five picked with two already listed reads as 5
  // and 2. Replaced windows and all lines are left out of this message.
  if (removed > 0 && (action <= 4 || action == 7)) TellResult("\n选中<%d>,其中<%d>个重复！", n, removed);
  showAgain();
  return RTNORM;
}

// ---- Analysis ----

void CGdtsDlg::StepProgress() {
  m_nProgressPos = NextProgressPos(m_nProgressPos, m_nProgressRange);
  if (m_progress.m_hWnd != NULL) m_progress.SetPos(m_nProgressPos);
}

void CGdtsDlg::OnAnalyse() {
  // A refused value is told once with its edit selected; nothing runs.
  if (!CommitTyped()) return;
  // The bar takes the place of the two buttons, which also keeps a second run from being started
  // with the mouse.
  m_progress.ShowWindow(SW_SHOW);
  GetDlgItem(IDC_ANALYSE)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_CLOSE)->ShowWindow(SW_HIDE);
  // Whatever the run ends with (a failure too), the window is idle after it:
  // it closes and runs again.
  KdFirstFailure steps;
  steps.Run([this] {
    int control = 0;
    const CString refusal = m_bRunReady ? CheckValues(&control) : CString();
    if (!m_bRunReady) {
      // Without steps every building would pass at the maximum height.
      AfxMessageBox("提取基础参数错误!", MB_OK | MB_ICONSTOP);
    } else if (!refusal.IsEmpty()) {
      TellRefusal(refusal, {});
      SelectControl(*this, control);
    } else {
      // Comes before PrepareAnalysis, which reads the drawing entities behind these ids.
      DropErasedSelections();
      if (PrepareAnalysis()) {
        // Closing is blocked only for the search itself; a refusal in PrepareAnalysis never lowers
        // the flag.
        m_bCloseAllowed = false;
        SearchHeights();
      }
    }
  });
  // Stands outside the guarded steps so that it is reached after a failed search too; otherwise
  // the window could not be closed any more.
  m_bCloseAllowed = true;
  steps.Run([this] {
    GetDlgItem(IDC_ANALYSE)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_CLOSE)->ShowWindow(SW_SHOW);
    m_nProgressPos = 0;
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_HIDE);
  });
  // The failure is passed on only now, when buttons and bar are back in their idle state.
  steps.Rethrow();
}

// The gate in front of picks and analyses: the full rule first, then the file. StoreTyped gives no
// answer, so a file that cannot be written does not stop the caller.
bool CGdtsDlg::CommitTyped() {
  if (!TakeTyped(true)) return false;
  StoreTyped(false);
  return true;
}

CString CGdtsDlg::CheckValues(int* control) const {
  namespace lim = inference_limits;
  const struct {
    CString message;
    int edit;
  } checks[] = {
      // Each value by the rule its store keeps as well.
      {HeightFieldFault(TypedSettings(), IDC_STEP), IDC_STEP},
      {HeightFieldFault(TypedSettings(), IDC_CONTROL_MINUTES), IDC_CONTROL_MINUTES},
      {CheckStandardMinutes(m_nControlMinutes, m_places.m_params, "日照控制标准"), IDC_CONTROL_MINUTES},
      {HeightFieldFault(TypedSettings(), IDC_MAX_HEIGHT), IDC_MAX_HEIGHT},
      {HeightFieldFault(TypedSettings(), IDC_PRECISION), IDC_PRECISION},
      {m_dPrecision > m_dMaxHeight ? CString("推算精度不能大于最大控制高度！") : CString(), IDC_MAX_HEIGHT},
  };
  // All messages are already computed and the first one in table order wins, so the general rule
  // for the minutes comes before the one about the period. A precision of 5 with a height of 3 can
  // pass the single rules and is caught by the last entry, which selects the height edit.
  for (const auto& c : checks) {
    if (c.message.IsEmpty()) continue;
    if (control) *control = c.edit;
    return c.message;
  }
  return CString();
}

void CGdtsDlg::DropErasedSelections() {
  DropErasedPicks(m_existingBldgIds, "现状建筑物");
  DropErasedPicks(m_proposedBldgIds, "拟建建筑物");
  // The heights go along so that an erased line takes its own height with it and the later lines
  // keep theirs.
  DropErasedPicks(m_existingLineIds, "现状沿线", &m_existingLineHeights);
  if (DropErasedPicks(m_windowIds, "窗户") > 0) RebuildWindowGroups();
  DropErasedPicks(m_proposedLineIds, "拟建沿线", &m_proposedLineHeights);
  // Runs after both lists were cleaned, since dropping an erased building can leave its line
  // without an owner.
  DropStrayProposedLines();
  m_nExistingBldgCount = m_existingBldgIds.length();
  m_nProposedBldgCount = m_proposedBldgIds.length();
  m_nSampleObjCount = m_bWindowMode ? m_windowIds.length() : m_existingLineIds.length();
  UpdateData(FALSE);
}

bool CGdtsDlg::PrepareAnalysis() {
  CHeightPlaces& p = m_places;
  // Metres become drawing units here: a spacing of 2 m is 2 at a scale of 1 and 2000 at a scale of
  // 1000.
  p.m_dSampleSpacing = m_dSampleStep * p.m_params.m_dUnitScale;
  // Read again for each run because the statistics mode of the main panel may have changed since
  // the window was opened.
  if (g_pMainDlg != nullptr) p.m_bCumulative = g_pMainDlg->m_nStatMode == 1;
  // Cleared before the first possible refusal, so a run that does not start leaves no heights of
  // an earlier one behind.
  m_decidedIds.setLogicalLength(0);
  m_decidedHeights.RemoveAll();
  p.m_existingBuildings.RemoveAll();
  p.m_existingRoofs.RemoveAll();
  // One slot for each proposed building, with the same index as in m_proposedBldgIds. Line owners
  // and search results use that index too, so an entity that yields no record still keeps its
  // slot.
  p.m_proposedBuildings.assign(m_proposedBldgIds.length(), CBuildingRecordArray());
  p.m_proposedRoofs.assign(m_proposedBldgIds.length(), CRoofRecordArray());
  ReadObstructionRecords(m_existingBldgIds, p.m_existingBuildings, p.m_existingRoofs);
  // The combined arrays serve only the check for an empty selection and the question about units;
  // the search gets the existing and proposed records separately.
  CBuildingRecordArray allBuildings;
  CRoofRecordArray allRoofs;
  allBuildings.Copy(p.m_existingBuildings);
  allRoofs.Copy(p.m_existingRoofs);
  for (int i = 0; i < m_proposedBldgIds.length(); ++i) {
    AcDbObjectIdArray one;
    one.append(m_proposedBldgIds[i]);
    ReadObstructionRecords(one, p.m_proposedBuildings[i], p.m_proposedRoofs[i]);
    allBuildings.Append(p.m_proposedBuildings[i]);
    allRoofs.Append(p.m_proposedRoofs[i]);
  }
  if (allBuildings.GetSize() == 0 && allRoofs.GetSize() == 0) {
    TellRefusal("请选择建筑物！", {});
    return false;
  }
  switch (CheckDrawingUnits(allBuildings, allRoofs, p.m_params.m_dUnitScale, kUnitSpan)) {
    case kUnitsCancelled:
      ShowMainPanelWindow();
      return false;
    case kUnitsMillimetres:
      // Kept for the window's life: later analyses do not ask again.
      p.m_params.m_dUnitScale = 1000;
      // The spacing was computed with the old scale above and has to follow: 2 m at a scale of 1
      // becomes 2000. The next run starts from the new scale at once.
      p.m_dSampleSpacing *= 1000;
      break;
    case kUnitsKept:
      break;
  }
  p.m_bWindowMode = m_bWindowMode;
  // Both kinds of points are cleared whatever the mode, so that none from a run in the other mode
  // reach the search.
  p.m_windowPoints.RemoveAll();
  p.m_windowPointHeights.RemoveAll();
  p.m_existingLinePoints.RemoveAll();
  p.m_existingLinePointHeights.RemoveAll();
  if (m_bWindowMode) {
    p.m_bCentreRule = p.m_params.m_nWindowRule != 0;
    if (m_windowIds.length() == 0) {
      TellRefusal("请选择窗户！", {});
      return false;
    }
    // A window beyond the plan limit (by its insertion point) is named by its
    // number, once for all of them, and left out.
    CArray<CWindowGroup, const CWindowGroup&> inRange;
    CBeyondRangePoints beyond;
    for (INT_PTR g = 0; g < m_windowGroups.GetSize(); ++g)
      if (beyond.InRange(m_windowGroups[g].m_ptInsert, m_windowGroups[g].m_nNumber)) inRange.Add(m_windowGroups[g]);
    beyond.Tell();
    CHeightPlaces::BuildWindowPoints(inRange, p.m_windowPoints, p.m_bCentreRule);
    // Window points bring their own height as z, while points on lines take the height typed for
    // the line. Either way the height array runs parallel to the points.
    for (INT_PTR i = 0; i < p.m_windowPoints.GetSize(); ++i)
      p.m_windowPointHeights.Add(p.m_windowPoints[i].m_pt.z);
    if (p.m_windowPoints.GetSize() == 0) return false;
  } else {
    if (m_existingLineIds.length() == 0) {
      TellRefusal("请选择现状沿线！", {});
      return false;
    }
    int number = 0;
    CBeyondRangePoints beyond;  // named once for all the lines
    // The lines are measured one at a time because the points of each need that line's height.
    for (int i = 0; i < m_existingLineIds.length(); ++i) {
      AcDbObjectIdArray one;
      one.append(m_existingLineIds[i]);
      CSamplePointArray points;
      if (!MeasureCurvesToSamplePoints(one, points, p.m_dSampleSpacing)) {
        // Points already found out of range are named before the refusal, since the return below
        // skips the common notice.
        beyond.Tell();
        TellRefusal("没有得到采样点，请检查绘图单位是否与该图相匹配！");
        return false;
      }
      // Named by their number over all the lines.
      const int dropped = DropPointsBeyondRange(points, number + 1, beyond);
      // Dropped points count too, so numbers match the positions along the lines: if the first
      // line gives 10 points and 2 are dropped, the second starts at 11.
      number += int(points.GetSize()) + dropped;
      p.m_existingLinePoints.Append(points);
      // The 0.0 only avoids reading past the end of the heights; lists of unequal length make the
      // method return false after the loop.
      const double h = i < m_existingLineHeights.GetSize() ? m_existingLineHeights[i] : 0.0;
      for (INT_PTR k = 0; k < points.GetSize(); ++k) p.m_existingLinePointHeights.Add(h);
    }
    beyond.Tell();
    if (p.m_existingLinePoints.GetSize() == 0 ||
        m_existingLineIds.length() != m_existingLineHeights.GetSize())
      return false;
  }
  if (m_proposedBldgIds.length() == 0) {
    TellRefusal("拟建建筑物不存在，请选择拟建建筑物！", {});
    return false;
  }
  // Proposed lines whose entity is not a proposed building take no part.
  p.m_proposedLineIds.setLogicalLength(0);
  p.m_proposedLineHeights.RemoveAll();
  p.m_lineOwners.clear();
  const CIdIndex buildings(m_proposedBldgIds);
  for (int i = 0; i < m_proposedLineIds.length() && i < m_proposedLineHeights.GetSize(); ++i) {
    // The position of the building in m_proposedBldgIds, or negative when it is not there. Ids,
    // heights and owners are added together, so the three arrays keep the same index.
    const int owner = buildings.Find(m_proposedLineIds[i]);
    if (owner < 0) continue;
    p.m_proposedLineIds.append(m_proposedLineIds[i]);
    p.m_proposedLineHeights.Add(m_proposedLineHeights[i]);
    p.m_lineOwners.push_back(owner);
  }
  p.m_nControlMinutes = m_nControlMinutes;
  p.m_dMaxHeight = m_dMaxHeight;
  // The range depends on the height, the precision and the number of buildings, so it is computed
  // anew for each run, after all refusals.
  m_nProgressRange = HeightProgressRange(m_dMaxHeight, m_dPrecision, m_proposedBldgIds.length());
  m_progress.SetRange(0, (short)m_nProgressRange);
  return true;
}

bool CGdtsDlg::SearchHeights() {
  CHeightPlaces& p = m_places;
  p.m_userBreak = [] { return acedUsrBrk() != 0; };
  // Captures this, and m_places keeps the callback beyond the call, so both callbacks are reset as
  // soon as the search returns.
  p.m_showProgress = [this](int pos) {
    m_nProgressPos = pos;
    if (m_progress.m_hWnd != NULL) m_progress.SetPos(pos);
  };
  TIME_0();
  CHeightSearch search(p, m_proposedBldgIds.length(), p.m_lineOwners, m_dMaxHeight, m_dPrecision,
                       m_nProgressRange);
  // The position is handed to the search and taken back afterwards, so that the bar and the member
  // agree on where it stands.
  search.m_nProgressPos = m_nProgressPos;
  const CHeightSearch::Result result = search.Run();
  m_nProgressPos = search.m_nProgressPos;
  p.m_userBreak = nullptr;
  p.m_showProgress = nullptr;
  m_decidedIds.setLogicalLength(0);
  m_decidedHeights.RemoveAll();
  for (size_t k = 0; k < search.m_decided.size(); ++k) {
    // m_decided holds positions in m_proposedBldgIds, not ids. With decided {2, 0} and heights
    // {30, 45}, the third building gets 30 and the first 45.
    m_decidedIds.append(m_proposedBldgIds[search.m_decided[k]]);
    m_decidedHeights.Add(search.m_heights[k]);
  }
  // After a search that did not finish, the buildings decided so far stay in the two lists, but no
  // labels are requested.
  if (result != CHeightSearch::kDone) return false;
  // The labels and the entry are one command: undone together, or both stand.
  m_bLogPending = true;
  SendHeightLabelCommand();
  TIME_1(true);
  return true;
}

// ---- Opening and closing ----

int OpenHeightInferenceDlg(UINT templateId) {
  // An open window counts as success. 0 is answered only when the creation failed.
  if (g_pHeightInferenceDlg != nullptr) return 1;
  // Stays in force until the function returns, and so covers the creation of the window and its
  // controls.
  ResourceScope resources;
  if (!CreateModelessWindow(g_pHeightInferenceDlg, templateId, [] { CloseHeightInferenceDlg(); }))
    return 0;
  g_pHeightInferenceDlg->ShowWindow(SW_SHOW);
  // The main panel is hidden only once this window exists, so a failed creation leaves it on
  // screen. The close brings it back through ShowMainPanelWindow.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  return 1;
}

int CloseHeightInferenceDlg() {
  // Every route takes what was typed first (退出 and the close box have
  // refused what they refuse already) and writes gdts.dat.
  const bool done = CloseModelessWindow(
      g_pHeightInferenceDlg,
      [](CGdtsDlg& dlg) {
        // The order is needed: the save writes the members, so the edits have to reach them first.
        // A refused entry has been named by then and its earlier value is saved in its place.
        dlg.TakeEachTyped();
        dlg.LoadSaveSettings(false);
      },
      ShowMainPanelWindow);
  return done ? 1 : 0;
}

int HeightInferenceSelect() {
  // Without an open window there is nothing to pick for, and the command ends with RTERROR.
  CGdtsDlg* dlg = WindowOnCurrentDrawing(g_pHeightInferenceDlg);
  return dlg != nullptr ? dlg->SelectEntities() : RTERROR;
}

void SendHeightLabelCommand() { SendMsgToAutoCAD("(gdtsBldgH)\n"); }
