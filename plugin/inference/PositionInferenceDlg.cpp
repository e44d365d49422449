/*
 * Runs the modeless window that searches how far the picked proposed buildings can be shifted
 * along a direction, then draws the result. A pick button commits the typed values, notes a mode
 * and sends a command; Select, entered through WztsSelectCommand, prompts and copies the picked
 * lists into the window. Analyse turns those lists into records and sample points, lets
 * RunShiftDirections walk the distances, keeps the ranges in members and sends a second command
 * for the arrows and the log entry. Typed values are judged field by field in PositionFieldFault,
 * for the settings file and the analysis alike. The global pointer marks the live window, and code
 * that has prompted compares against it before touching the object.
 */
#include "PositionInferenceDlg.h"

#include "ActVars.h"
#include <kdactscope.h>

#include "Refusal.h"

#include <kdfirstfailure.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <tuple>
#include <vector>

#include "TypedSizes.h"
#include "ShowAtEnd.h"
#include "AnalysisParams.h"
#include "AssayLog.h"
#include "AssayLogInference.h"
#include "BuildingRecord.h"
#include "DocEvents.h"
#include "ErasedPicks.h"
#include "FileBeside.h"
#include "SettingsFiles.h"
#include "InferenceLimits.h"
#include "GeomHelpers.h"
#include "HotLabel.h"
#include "IdIndex.h"
#include "LayerTools.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "PendingEntry.h"
#include "PickKeyword.h"
#include "PositionSearch.h"
#include "ShiftCandidates.h"
#include "UnitsAndPaths.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "radove60.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "vuruve60.h"
#include "CommandLine.h"
#include "Failure.h"

// Null while no window is open. Select and OnClose compare this pointer with their own object to
// learn whether that object is still the registered window.
CWztsDlg* g_pPositionInferenceDlg = nullptr;

namespace {

const double kPi = 3.14159265358979323846;
const char* const kExistingLinesLabel = "现状采样线：";
const char* const kExistingWindowsLabel = "现状窗户：";
const char* const kKindTip = "点击此处可切换选择采样线和窗户";

// The pick buttons are owner-drawn, so they are painted by the button objects that DoDataExchange
// attaches. SS_NOTIFY on the kind label is what makes the static control send the click that
// OnToggleExistingKind handles. Tab order follows the order of the entries.
const AFX_DLGITEM kItems[] = {
    DLG_GROUPBOX("选择对象", -1, 4, 2, 232, 74, 0),
    DLG_LTEXT("现状建筑物：", 555, 10, 14, 56, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_EXISTING_COUNT, 68, 12, 40, 12, ES_READONLY),
    DLG_CONTROL("", CWztsDlg::IDC_PICK_EXISTING, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 110, 12, 14, 12),
    DLG_LTEXT("现状采样线：", CWztsDlg::IDC_EXISTING_KIND, 10, 30, 56, 9, SS_NOTIFY),
    DLG_EDITTEXT(CWztsDlg::IDC_EXISTING_SIDE_COUNT, 68, 28, 40, 12, ES_READONLY),
    DLG_CONTROL("", CWztsDlg::IDC_PICK_EXISTING_SIDE, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 110, 28, 14, 12),
    DLG_LTEXT("拟建建筑物：", 556, 10, 46, 56, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_PROPOSED_COUNT, 68, 44, 40, 12, ES_READONLY),
    DLG_CONTROL("", CWztsDlg::IDC_PICK_PROPOSED, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 110, 44, 14, 12),
    DLG_LTEXT("拟建采样线：", 557, 10, 62, 56, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_PROPOSED_LINE_COUNT, 68, 60, 40, 12, ES_READONLY),
    DLG_CONTROL("", CWztsDlg::IDC_PICK_PROPOSED_LINES, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 110, 60, 14, 12),
    DLG_GROUPBOX("推算参数", -1, 4, 78, 232, 90, 0),
    DLG_LTEXT("日照标准(分钟)：", 558, 10, 90, 70, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_STANDARD, 82, 88, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("沿线采样间隔(米)：", 559, 10, 106, 70, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_INTERVAL, 82, 104, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("推算精度(米)：", 560, 10, 122, 70, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_PRECISION, 82, 120, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("最大平移距离(米)：", 561, 10, 138, 70, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_MAX_SHIFT, 82, 136, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("平移方向：", 562, 10, 154, 70, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_DIRECTION, 82, 152, 40, 12, ES_AUTOHSCROLL),
    DLG_CONTROL("", CWztsDlg::IDC_PICK_DIRECTION, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 124, 152, 14, 12),
    DLG_CHECKBOX("双向分析", CWztsDlg::IDC_TWO_WAY, 150, 154, 60, 9, 0),
    DLG_GROUPBOX("推算结果", -1, 4, 170, 232, 40, 0),
    DLG_LTEXT("正向平移距离(米)：", 563, 10, 182, 76, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_FORWARD, 88, 180, 142, 12, ES_READONLY | ES_AUTOHSCROLL),
    DLG_LTEXT("反向平移距离(米)：", 564, 10, 196, 76, 9, 0),
    DLG_EDITTEXT(CWztsDlg::IDC_BACKWARD, 88, 194, 142, 12, ES_READONLY | ES_AUTOHSCROLL),
    {PROGRESS_CLASS, "", CWztsDlg::IDC_PROGRESS, 4, 214, 232, 10, 0, 0},
    DLG_PUSHBUTTON("分析", CWztsDlg::IDC_ANALYSE, 120, 228, 50, 14, 0),
    DLG_PUSHBUTTON("退出", CWztsDlg::IDC_EXIT, 184, 228, 50, 14, 0),
};

const AFX_DLGTEMPLATE kTemplate = {CWztsDlg::IDD, "建筑物位置推算", 0, 0, 240, 246,
                                   WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

// The constructor calls this, so the template is known before the window is created from it. The
// flag keeps later windows from registering the same template again.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

// "%f" without trailing zeros and point.
CString TrimmedReal(double value) {
  // Six decimals are kept, so 1.35 is formatted as 1.350000 before the zeros go.
  CString text;
  text.Format("%f", value);
  return StrTrim0(text);
}

// The status-bar meter (0 to 100) over a count of steps, restored when it
// goes out of scope.
class CStatusMeter {
 public:
  // A total of zero or less becomes 1, so Step can divide by it.
  explicit CStatusMeter(int total) : m_nTotal(total > 0 ? total : 1) {
    acedSetStatusBarProgressMeter("正在分析，请稍候...", 0, 100);
    acedSetStatusBarProgressMeterPos(0);
  }
  ~CStatusMeter() { AtScopeEnd([] { acedRestoreStatusBar(); }); }
  void Step() {
    ++m_nDone;
    // The product is taken in 64 bits so that a long run cannot overflow it, and the result is
    // capped in case more steps come than were announced. With a total of 250, the second step
    // gives 0 and the third gives 1.
    const int pos = (int)std::min<long long>(100, 100LL * m_nDone / m_nTotal);
    // The status bar is called only when the whole percent changes, which keeps runs of many
    // thousand steps from redrawing it each time.
    if (pos != m_nPos) acedSetStatusBarProgressMeterPos(m_nPos = pos);
  }

 private:
  int m_nTotal, m_nDone = 0, m_nPos = 0;
};

// The wildcard takes both LWPOLYLINE and POLYLINE entities. There is no layer condition, unlike
// the building filters.
resbuf* CurveFilter() { return acutBuildList(RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", RTNONE); }

}  // namespace

// Tooltip text can be asked for in the ANSI or the wide form; both arrive at one handler, which
// tells them apart by the notification code.
BEGIN_MESSAGE_MAP(CWztsDlg, CAcUiDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_ANALYSE, OnAnalyseClicked)
  ON_BN_CLICKED(IDC_PICK_EXISTING, OnPickExisting)
  ON_BN_CLICKED(IDC_PICK_EXISTING_SIDE, OnPickExistingSide)
  ON_BN_CLICKED(IDC_PICK_PROPOSED, OnPickProposed)
  ON_BN_CLICKED(IDC_PICK_PROPOSED_LINES, OnPickProposedLines)
  ON_BN_CLICKED(IDC_PICK_DIRECTION, OnPickDirection)
  ON_STN_CLICKED(IDC_EXISTING_KIND, OnToggleExistingKind)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CWztsDlg::CWztsDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_nExistingLineCount(0),
      m_nExistingWindowCount(0),
      m_nLineMode(1),
      m_bBusy(0),
      m_dForwardStart(0),
      m_dForwardEnd(0),
      m_dBackwardStart(0),
      m_dBackwardEnd(0),
      m_strSettingsFile("wzts.dat"),
      m_bCumulative(1),
      m_bMouseInside(0),
      m_nSelectMode(-1),
      m_nExistingCount(0),
      m_nProposedCount(0),
      m_nExistingSideCount(0),
      m_nProposedLineCount(0),
      m_nStandard(120),
      m_dInterval(1.0),
      m_dPrecision(1.0),
      m_nMaxShift(100),
      m_dDirection(90.0),
      m_bTwoWay(1),
      m_docTie([this] {
        // ClosePositionInferenceDlg does nothing while the busy mark is set, so the mark goes
        // first. The registered window then closes with each typed value judged on its own and the
        // settings saved.
        m_bBusy = 0;
        if (g_pPositionInferenceDlg != this) return CloseNow();
        ClosePositionInferenceDlg(true, true);
      }) {
  // This reserves room for eight ids in each list; the logical lengths stay 0.
  for (AcDbObjectIdArray* ids : {&m_existingBuildingIds, &m_existingLineIds, &m_existingWindowIds,
                                 &m_proposedBuildingIds, &m_proposedLineIds})
    ids->setPhysicalLength(8);
  RegisterTemplate();
}

// Moves values both ways between members and controls. Each edit is attached before its text is
// exchanged. No range is checked here: a number that parses may still be refused by
// PositionFieldFault.
void CWztsDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PICK_EXISTING, m_btnExisting);
  DDX_Control(pDX, IDC_PICK_PROPOSED, m_btnProposed);
  DDX_Control(pDX, IDC_PICK_EXISTING_SIDE, m_btnExistingSide);
  DDX_Control(pDX, IDC_PICK_PROPOSED_LINES, m_btnProposedLines);
  DDX_Control(pDX, IDC_PICK_DIRECTION, m_btnDirection);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Text(pDX, IDC_EXISTING_COUNT, m_nExistingCount);
  DDX_Text(pDX, IDC_PROPOSED_COUNT, m_nProposedCount);
  DDX_Text(pDX, IDC_EXISTING_SIDE_COUNT, m_nExistingSideCount);
  DDX_Text(pDX, IDC_PROPOSED_LINE_COUNT, m_nProposedLineCount);
  DDX_Control(pDX, IDC_STANDARD, m_editStandard);
  DDX_Text(pDX, IDC_STANDARD, m_nStandard);
  DDX_Control(pDX, IDC_INTERVAL, m_editInterval);
  DDX_Text(pDX, IDC_INTERVAL, m_dInterval);
  DDX_Control(pDX, IDC_PRECISION, m_editPrecision);
  DDX_Text(pDX, IDC_PRECISION, m_dPrecision);
  DDX_Control(pDX, IDC_MAX_SHIFT, m_editMaxShift);
  DDX_Text(pDX, IDC_MAX_SHIFT, m_nMaxShift);
  DDX_Control(pDX, IDC_DIRECTION, m_editDirection);
  DDX_Text(pDX, IDC_DIRECTION, m_dDirection);
  DDX_Check(pDX, IDC_TWO_WAY, m_bTwoWay);
  DDX_Text(pDX, IDC_FORWARD, m_strForward);
  DDX_Text(pDX, IDC_BACKWARD, m_strBackward);
  DDX_Control(pDX, IDC_EXISTING_KIND, m_labelExistingKind);
}

// The base call comes first because it runs DoDataExchange, which attaches the edits, label and
// progress bar used below. LoadSettings must run before the label text is set, since it fills
// m_nLineMode.
BOOL CWztsDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName("CWztsDlg");
  m_docTie.TieToCurrent();
  SetKeldarwareIcon(this);
  // The mode is read from the main panel once, as the window opens. Without a panel the
  // constructor's value, cumulative, stands.
  if (g_pMainDlg != nullptr) m_bCumulative = g_pMainDlg->m_nStatMode == 1 ? 1 : 0;
  SetWindowText(m_bCumulative ? "建筑物位置推算(累计)" : "建筑物位置推算(连续)");
  // These ranges are wider than what the analysis accepts: a standard of 0 fits the edit but is
  // refused by PositionFieldFault.
  for (CKDNumEdit* edit : {&m_editStandard, &m_editInterval, &m_editPrecision, &m_editMaxShift})
    edit->SetRange(0, 10000);
  m_editDirection.SetRange(0, 360);
  m_progress.ShowWindow(SW_HIDE);
  LoadSettings();
  m_labelExistingKind.SetTextColor(RGB(0, 0, 128));
  m_labelExistingKind.SetLink(TRUE, TRUE);
  m_labelExistingKind.SetLinkCursor(::LoadCursor(NULL, IDC_HAND));
  m_labelExistingKind.SetText(m_nLineMode ? kExistingLinesLabel : kExistingWindowsLabel);
  return TRUE;
}

// ---- Settings ----


namespace {

// The edit of the first value that does not hold, with the reason; 0 when all hold.
int PositionSettingsFault(const CPositionSettings& v, CString* why) {
  using inference_limits::kDirectionMax;
  using inference_limits::kEditMax;
  // This table holds plain ranges, in which 0 is allowed for each number. The stricter lower
  // limits are added by PositionFieldFault. It also holds the tests of the two flags, which have
  // no typed edit.
  struct Check {
    bool holds;
    int edit;
    const char* text;
  } checks[] = {
      {v.standard >= 0 && v.standard <= kEditMax, CWztsDlg::IDC_STANDARD, "日照标准必须在0到10000之间!"},
      {FiniteIn(v.interval, 0, kEditMax), CWztsDlg::IDC_INTERVAL, "沿线采样间隔必须在0到10000之间!"},
      {FiniteIn(v.precision, 0, kEditMax), CWztsDlg::IDC_PRECISION, "推算精度必须在0到10000之间!"},
      {v.maxShift >= 0 && v.maxShift <= kEditMax, CWztsDlg::IDC_MAX_SHIFT, "最大平移距离不能大于10000米！"},
      {FiniteIn(v.direction, 0, kDirectionMax), CWztsDlg::IDC_DIRECTION, "平移方向必须在0到360度之间！"},
      {v.twoWay == 0 || v.twoWay == 1, CWztsDlg::IDC_TWO_WAY, "双向标志必须为0或1!"},
      {v.lineMode == 0 || v.lineMode == 1, CWztsDlg::IDC_EXISTING_KIND, "现状类别必须为0或1!"},
  };
  // The first failing row decides both the message and the control, so the order of the table is
  // the order in which faults are told.
  for (const Check& c : checks) {
    if (c.holds) continue;
    if (why) *why = c.text;
    return c.edit;
  }
  return 0;
}

// The order in which the typed numbers are judged. The two-way flag and the line mode are absent,
// so loops over this list do not check them.
const int kSettingEdits[] = {CWztsDlg::IDC_STANDARD, CWztsDlg::IDC_INTERVAL, CWztsDlg::IDC_PRECISION,
                             CWztsDlg::IDC_MAX_SHIFT, CWztsDlg::IDC_DIRECTION};

// Tells which of the two accessors below fits an edit: these two fields are integers, the other
// three are reals.
bool IsWholeEdit(int edit) { return edit == CWztsDlg::IDC_STANDARD || edit == CWztsDlg::IDC_MAX_SHIFT; }
// Any edit other than the standard yields the shift, so ask IsWholeEdit first. V may be const or
// not, so one function serves reading and writing.
template <class V>
auto& WholeField(V& v, int edit) {
  return edit == CWztsDlg::IDC_STANDARD ? v.standard : v.maxShift;
}
// Any edit that is neither the spacing nor the precision yields the direction, so a new real field
// needs its own branch here.
template <class V>
auto& RealField(V& v, int edit) {
  return edit == CWztsDlg::IDC_INTERVAL ? v.interval : edit == CWztsDlg::IDC_PRECISION ? v.precision : v.direction;
}

// Why the window neither stores nor analyses the value of edit in v, or
// empty: one rule for wzts.dat and the analysis. Out of the edit's range, or
// below what the analysis takes (a standard of a minute to a day, a shift of
// 1 at least, a spacing of 1 cm, a precision that the shortest shift, 1 m,
// holds at most a million times). What depends on other values (the
// standard within the panel's period, the precision within the shift) the
// analysis checks.
const char* const kPrecisionTooSmall = "推算精度太小：最大平移距离不能超过推算精度的1000000倍！";

// Judges one value in two stages: the limits of the analysis first, then the plain range of its
// edit. The direction has no case in the switch and is judged by the second stage alone.
CString PositionFieldFault(const CPositionSettings& v, int edit) {
  using namespace inference_limits;
  CString why;
  switch (edit) {
    case CWztsDlg::IDC_STANDARD:
      // Zero and negative standards get their own message; anything from one minute up goes to the
      // check against a day.
      why = v.standard < 1 ? CString("日照标准必须大于0!") : CheckStandardOfADay(v.standard, "日照标准");
      break;
    case CWztsDlg::IDC_INTERVAL: why = CheckLength(v.interval, "沿线采样间隔", kMinSpacing, kEditMax); break;
    case CWztsDlg::IDC_PRECISION:
      why = CheckLength(v.precision, "推算精度", 0, kEditMax);
      // A precision of 0.001 gives 1000 steps per metre and passes; 0.0000001 gives ten million
      // and is refused. The quotient is taken only when the length check found nothing, so its
      // message is not overwritten.
      if (why.IsEmpty() && 1 / v.precision > kMaxShiftSteps) why = kPrecisionTooSmall;
      break;
    case CWztsDlg::IDC_MAX_SHIFT: why = v.maxShift < 1 ? CString("最大平移距离必须大于0！") : CString(); break;
  }
  if (!why.IsEmpty()) return why;
  // Checking v as a whole could report a fault of another field under this edit. Among valid
  // defaults, only the copied value can fail.
  CPositionSettings alone;  // the defaults, which hold, with the one value
  if (IsWholeEdit(edit))
    WholeField(alone, edit) = WholeField(v, edit);
  else
    RealField(alone, edit) = RealField(v, edit);
  // The returned control id is not needed, since the one that can fail is edit itself. The text
  // stays empty when the value holds.
  PositionSettingsFault(alone, &why);
  return why;
}

// Returns the first fault in the order of kSettingEdits. The control id is written only together
// with a fault, so a caller must not read it after an empty answer.
CString PositionSaveFault(const CPositionSettings& v, int* control) {
  for (int edit : kSettingEdits) {
    const CString why = PositionFieldFault(v, edit);
    if (why.IsEmpty()) continue;
    if (control) *control = edit;
    return why;
  }
  return CString();
}

// The values are read into a local and copied to out at the end, so a refused file leaves the
// caller's values, such as the defaults in LoadSettings, as they were.
bool ParseWzts(const std::string& bytes, CPositionSettings& out, CString& why) {
  CPositionSettings v;
  // The fields are read in the same order and types as FormatWzts writes them.
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        ar >> v.standard >> v.interval >> v.precision >> v.maxShift >> v.direction >> v.twoWay >> v.lineMode;
      })) {
    why = "文件不完整";
    return false;
  }
  // This pass comes first and is the one that covers the two flags; the loop after it adds the
  // stricter limits of the five numbers.
  if (PositionSettingsFault(v, &why) != 0) return false;
  // Each value the window takes, by its rule.
  for (int edit : kSettingEdits) {
    why = PositionFieldFault(v, edit);
    if (!why.IsEmpty()) return false;
  }
  out = v;
  return true;
}

// The fields are written bare, with no version or name between them. Changing the order, the count
// or a type makes existing files read wrongly, so ParseWzts must change in step.
std::string FormatWzts(const CPositionSettings& v) {
  return KdArchiveBytes([&](CArchive& ar) {
    ar << v.standard << v.interval << v.precision << v.maxShift << v.direction << v.twoWay << v.lineMode;
  });
}

// The reals are compared exactly. That suits its use, which is to tell whether the values differ
// from the copy last read or written; a tolerance would hide a small edit.
bool SameWzts(const CPositionSettings& a, const CPositionSettings& b) {
  return a.standard == b.standard && a.interval == b.interval && a.precision == b.precision &&
         a.maxShift == b.maxShift && a.direction == b.direction && a.twoWay == b.twoWay && a.lineMode == b.lineMode;
}

}  // namespace

// Loading, saving and storing on focus changes all go through this one entry, so they share the
// format and its rules.
const KdCodec<CPositionSettings> kWztsCodec = {"wzts.dat", ParseWzts, FormatWzts, SameWzts};

// True when the plain ranges hold, which is weaker than fit for analysis: a standard of 0 holds
// here.
bool CPositionSettings::Holds() const { return PositionSettingsFault(*this, nullptr) == 0; }

// The path may be empty; SaveSettings treats that as having nowhere to keep the values, not as a
// failure.
CString CWztsDlg::SettingsPath() const {
  return InstallFilePath(m_strSettingsFile);
}

void CWztsDlg::LoadSettings() {
  // A short file or any value out of its edit's range gives the defaults whole.
  CPositionSettings v;
  const KdFileRead read = KdReadSettingsFile(kWztsCodec, SettingsPath(), v);
  // Only a damaged file is reported to the user. Any result but a successful read clears
  // m_bSavedInFile, so StoreTyped does not take the values as already on disk.
  if (read == KdFileRead::Damaged) ReportSettingsDefaults(SettingsPath());
  KdActSet(m_bSavedInFile, read == KdFileRead::Read);
  m_nStandard = v.standard;
  m_dInterval = v.interval;
  m_dPrecision = v.precision;
  m_nMaxShift = v.maxShift;
  m_dDirection = v.direction;
  m_bTwoWay = v.twoWay;
  m_nLineMode = v.lineMode;
  KdActSet(m_saved, v);
  // Without a window the members alone are set.
  if (m_hWnd != NULL) UpdateData(FALSE);
}

// Takes all edits or refuses with the control at fault. With runLimits the rules joining two
// values apply as well, as picks and analyses need; closing passes false, so a precision of 200
// with a shift of 100 can be kept though it cannot be analysed. Without a window there is nothing
// to take, which counts as success.
bool CWztsDlg::TakeTyped(bool runLimits) {
  if (m_hWnd == NULL) return true;
  return TakeTypedFields(*this, std::tie(m_nStandard, m_dInterval, m_dPrecision, m_nMaxShift, m_dDirection, m_bTwoWay),
                         [&](int* control) {
                           CString message = runLimits ? CheckTypedValues(control) : CString();
                           if (message.IsEmpty()) message = PositionSaveFault(TypedSettings(), control);
                           return message;
                         });
}

// Judges each edit on its own, so one refused value does not hold back the others, and reports the
// refused ones through notKept. The result is a copy; the members stay unchanged until a caller
// such as TakeEachTyped assigns them.
CPositionSettings CWztsDlg::EachTyped(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) const {
  CPositionSettings taken = TypedSettings();
  CWztsDlg& window = const_cast<CWztsDlg&>(*this);  // read only
  TakeEachTypedEdit(window,
                    {{IDC_STANDARD, "日照标准(分钟)", true},
                     {IDC_INTERVAL, "沿线采样间隔(米)", false},
                     {IDC_PRECISION, "推算精度(米)", false},
                     {IDC_MAX_SHIFT, "最大平移距离(米)", true},
                     {IDC_DIRECTION, "平移方向(度)", false}},
                    m_saved, taken, [](CPositionSettings& v, int edit) -> int& { return WholeField(v, edit); },
                    [](CPositionSettings& v, int edit) -> double& { return RealField(v, edit); },
                    [](const CPositionSettings& v, int edit) { return PositionFieldFault(v, edit); }, notKept);
  // The check box is read straight from the control, because it has no text that could be refused.
  taken.twoWay = window.IsDlgButtonChecked(IDC_TWO_WAY) == BST_CHECKED ? 1 : 0;
  return taken;
}

// Used for closings that cannot wait for the user to correct a value. The line mode is not copied,
// since the label's toggle sets that member at once.
void CWztsDlg::TakeEachTyped() {
  if (m_hWnd == NULL) return;
  const CPositionSettings taken = EachTyped(PrintNotKept);
  m_nStandard = taken.standard;
  m_dInterval = taken.interval;
  m_dPrecision = taken.precision;
  m_nMaxShift = taken.maxShift;
  m_dDirection = taken.direction;
  m_bTwoWay = taken.twoWay;
}

// A snapshot of the members, not of the edits: text typed since the last exchange is not in it.
CPositionSettings CWztsDlg::TypedSettings() const {
  CPositionSettings v;
  v.standard = m_nStandard;
  v.interval = m_dInterval;
  v.precision = m_dPrecision;
  v.maxShift = m_nMaxShift;
  v.direction = m_dDirection;
  v.twoWay = m_bTwoWay;
  v.lineMode = m_nLineMode;
  return v;
}

bool CWztsDlg::SaveSettings() {
  const CPositionSettings v = TypedSettings();
  CString why;
  // The settings are tried through the codec before the file is touched; if it does not take them
  // back, the reason is printed and nothing is written.
  if (!KdTakesBack(kWztsCodec, v, &why)) {
    TellFailure(PrintedText("\n%s未保存: %s\n", (LPCSTR)SettingsPath(), (LPCSTR)why));
    return false;
  }
  if (SettingsPath().IsEmpty() || KdWriteSettingsFile(kWztsCodec, v, SettingsPath())) {  // none: nothing kept
    KdActSet(m_saved, v);
    // With an empty path the call succeeds, but the values are marked as not in a file.
    KdActSet(m_bSavedInFile, !SettingsPath().IsEmpty());
    return true;
  }
  ReportFileNotSaved(SettingsPath());
  return false;
}

// Stores what is typed without closing the window or changing the value members. It runs at each
// focus query of the host, so the comparison with m_saved matters: it tells that the file already
// holds these values. After a write, m_saved and its flag are brought up to date for the next
// comparison.
void CWztsDlg::StoreTyped(bool quiet) {
  if (m_hWnd == NULL) return;
  StoreTypedAsClosing(
      quiet, [&] { return SettingsPath(); },
      [&](const std::function<void(const char*, const CString&, const CString&)>& refused) {
        return EachTyped(refused);
      },
      [&](const CPositionSettings& v) { return m_bSavedInFile && SameWzts(v, m_saved); },
      [](const CString& path, const CPositionSettings& v) { return KdWriteSettingsFile(kWztsCodec, v, path); },
      [&](const CPositionSettings& v) {
        KdActSet(m_saved, v);
        KdActSet(m_bSavedInFile, true);
      });
}

// ---- Window behaviour ----

void CWztsDlg::OnCancel() { OnClose(); }

LRESULT CWztsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDC_EXIT},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

// Closing is refused while an analysis runs, since that run still uses this object and its
// controls.
void CWztsDlg::OnClose() {
  if (m_bBusy) return;
  if (!TakeTyped(false)) return;  // a refused value keeps the window open, nothing written
  if (g_pPositionInferenceDlg != this) return CloseNow();
  ClosePositionInferenceDlg(true);
}

// With no registered window, the base class closes this one directly; otherwise the closing goes
// through the shared function.
void CWztsDlg::CloseNow() {
  if (g_pPositionInferenceDlg == nullptr) {
    // The base version is called by name. This class's own OnCancel leads to OnClose and from
    // there back here, without end.
    CAcUiDialog::OnCancel();
    return;
  }
  ClosePositionInferenceDlg();
}

void CWztsDlg::PostNcDestroy() {
  // Once the helper reports the window as released, this object is not touched again.
  if (ReleaseModelessWindow(this, g_pPositionInferenceDlg)) return;
  CAcUiDialog::PostNcDestroy();
}

BOOL CWztsDlg::PreTranslateMessage(MSG* pMsg) {
  // Keeps m_bMouseInside current for OnKeepFocus, which answers the host from it.
  TrackMouseInside(*this, m_bMouseInside, pMsg);
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CWztsDlg::OnKeepFocus(WPARAM, LPARAM) {
  // The answer is worked out before the typed values are stored, then returned unchanged.
  const LRESULT answer = AnswerKeepFocus(*this, m_bMouseInside);
  StoreTyped(true);
  return answer;
}

LRESULT CWztsDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CWztsDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

BOOL CWztsDlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  UINT_PTR id = pNMHDR->idFrom;
  // The flags lie at different offsets in the two structures, because the text buffer before them
  // holds char in one and wchar_t in the other. The notification code must therefore pick the
  // structure.
  const UINT flags = pNMHDR->code == TTN_NEEDTEXTA ? ((NMTTDISPINFOA*)pNMHDR)->uFlags
                                                   : ((NMTTDISPINFOW*)pNMHDR)->uFlags;
  // When this flag is set, idFrom carries a window handle and has to be turned into a control id
  // before the comparison.
  if (flags & TTF_IDISHWND) id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
  // FALSE leaves the tips of other controls to further handling.
  if (id != IDC_EXISTING_KIND) return FALSE;
  *pResult = 0;
  FillToolTipText(pNMHDR, kKindTip);
  return TRUE;
}

void CWztsDlg::OnToggleExistingKind() {
  // Typed text is taken first, because the UpdateData(FALSE) at the end writes the members over
  // the edits.
  CommitTyped();
  if (m_nLineMode) {
    KdActSet(m_nLineMode, 0);
    // Both lists are kept when the kind changes; only the count on show is swapped, so toggling
    // back brings the earlier selection into use again.
    KdActSet(m_nExistingSideCount, m_nExistingWindowCount);
    m_labelExistingKind.SetText(kExistingWindowsLabel);
  } else {
    KdActSet(m_nLineMode, 1);
    KdActSet(m_nExistingSideCount, m_nExistingLineCount);
    m_labelExistingKind.SetText(kExistingLinesLabel);
  }
  UpdateData(FALSE);
}

// ---- Picking ----

void CWztsDlg::StartPick(int mode) {
  if (!CommitTyped()) return;  // no pick while a typed value is refused
  // The mode is set before the command is sent, because Select reads it to know what to prompt
  // for.
  m_nSelectMode = mode;
  SendMsgToAutoCAD("wztsSelect\n");
}

// The modes are 1 existing buildings, 2 existing lines, 3 existing windows, 4 proposed buildings,
// 5 proposed lines and 6 direction. Select and the pick functions branch on these numbers.
void CWztsDlg::OnPickExisting() { StartPick(1); }
void CWztsDlg::OnPickExistingSide() { StartPick(m_nLineMode ? 2 : 3); }
void CWztsDlg::OnPickProposed() { StartPick(4); }
void CWztsDlg::OnPickProposedLines() { StartPick(5); }
void CWztsDlg::OnPickDirection() { StartPick(6); }
void CWztsDlg::OnAnalyseClicked() {
  // A run that fails on the way leaves the window idle: it closes and runs again.
  KdFirstFailure steps;
  steps.Run([this] { Analyse(); });
  // A run that ended by itself has already cleared the mark, so this step is for one that failed
  // between hiding the buttons and EndBusy.
  if (m_bBusy) steps.Run([this] { EndBusy(); });
  m_bBusy = 0;
  // The failure is passed on after the window is usable again.
  steps.Rethrow();
}

namespace {

// The working copies of what a pick changes.
struct PickLists {
  // Select fills these from the members and copies back only the list of its mode after a
  // completed pick, which is how Esc leaves the selection unchanged.
  AcDbObjectIdArray existingBuildings, existingLines, existingWindows, proposedBuildings, proposedLines;
  // Each height belongs to the line at the same index, so the two arrays must grow and shrink
  // together.
  CArray<double, double> existingHeights, proposedHeights;
};

// Buildings of mode 1 (existing) or 4 (proposed); ids of the other kind
// and ids already listed count as repeated. false at Esc.
bool PickBuildings(int mode, bool replace, bool simplifiedRoofs, PickLists& lists) {
  // The existing filter is an OR of two groups: curves on the outline layer, or roof entities on
  // their own layer that carry extended data of the named application. Roofs are LINE or REGION
  // depending on the simplified setting. Proposed buildings take curves alone.
  resbuf* filter =
      mode == 1 ? acutBuildList(-4, "<OR", -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", -4,
                                "AND>", -4, "<AND", RTDXF0, simplifiedRoofs ? "LINE" : "REGION", 8, "KD_RZ_WD",
                                -3, 1001, "KD_RZ_WDDG", -4, "AND>", -4, "OR>", RTNONE)
                : acutBuildList(RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", RTNONE);
  AcDbObjectIdArray picked;
  if (!PickIds(mode == 1 ? "\n选择现状建筑:" : "\n选择拟建建筑:", filter, picked)) return false;
  AcDbObjectIdArray& mine = mode == 1 ? lists.existingBuildings : lists.proposedBuildings;
  const AcDbObjectIdArray& other = mode == 1 ? lists.proposedBuildings : lists.existingBuildings;
  int repeats = 0;
  AcDbObjectIdArray rest;
  // A building cannot be existing and proposed at once. The index over the other list avoids
  // scanning it for each picked id.
  const CIdIndex others(other);
  for (int i = 0; i < picked.length(); ++i) {
    if (others.Contains(picked[i]))
      ++repeats;
    else
      rest.append(picked[i]);
  }
  // Replacing takes the filtered pick whole, so a pick with nothing left empties the list. When
  // appending, ids already listed are counted too: five picked, one of the other kind and one
  // already listed, report 5 and 2.
  if (replace) {
    mine = rest;
  } else {
    repeats += AppendNewIds(mine, rest);
  }
  if (repeats > 0) TellResult("\n共选择<%d>个对象,<%d>个重复!", picked.length(), repeats);
  return true;
}

// Sample lines of mode 2 (existing) or 5 (proposed), pass after pass, each
// pass with its receiving height. Esc at a pick or a height ends the passes
// and drops that pass; false when no pass was taken before it.
bool PickLines(int mode, bool replace, PickLists& lists) {
  AcDbObjectIdArray& mine = mode == 2 ? lists.existingLines : lists.proposedLines;
  CArray<double, double>& heights = mode == 2 ? lists.existingHeights : lists.proposedHeights;
  const AcDbObjectIdArray& other = mode == 2 ? lists.proposedLines : lists.existingLines;
  // This clears the working copies; if Esc then ends the first pass, Select discards them and the
  // window keeps its old lines.
  if (replace) {
    mine.removeAll();
    heights.RemoveAll();
  }
  // The first pass offers 1.35 m, and later passes offer the height last typed.
  double height = 1.35;
  for (bool taken = false;; taken = true) {
    AcDbObjectIdArray picked;
    if (!PickIds(mode == 2 ? "\n选择现状采样线:" : "\n选择拟建采样线:", CurveFilter(), picked)) return taken;
    // An empty pick is the normal end of the passes. It returns true even on the first one, so
    // choosing to replace and then picking nothing leaves an empty list.
    if (picked.length() == 0) return true;
    CString prompt;
    prompt.Format("\n输入受影面高度(米)<%s>", (const char*)TrimmedReal(height));
    double value = 0;
    const int rc = GetTypedReal(TypedSize::kPlaneHeight, prompt, value);
    // A typed number replaces the offered height, and plain Enter keeps it. Esc returns before the
    // picked lines are added.
    if (rc == RTNORM)
      height = value;
    else if (rc == RTCAN)
      return taken;
    else if (rc != RTNONE)
      continue;
    const CIdIndex others(other);
    // Lets a line picked again be found by its index, whether it was listed before or added in
    // this pass.
    std::map<AcDbObjectId, int> at;  // the first index of each listed line
    for (int i = 0; i < mine.length(); ++i) at.emplace(mine[i], i);
    for (int i = 0; i < picked.length(); ++i) {
      // A line listed under the other kind is skipped without a message.
      if (others.Contains(picked[i])) continue;
      // The index offered is the length before appending. With three lines listed, a new one is
      // entered at 3 and then appended there. A line already known is not listed twice; it just
      // gets the new height.
      auto listed = at.emplace(picked[i], mine.length());
      if (!listed.second)
        heights[listed.first->second] = height;
      else {
        mine.append(picked[i]);
        heights.Add(height);
      }
    }
  }
}

// Windows need no height prompt and no comparison with another list, as there is no list of
// proposed windows.
bool PickWindows(bool replace, PickLists& lists) {
  AcDbObjectIdArray picked;
  if (!PickIds("\n选择窗户:", acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_WINGRP", -3, 1001, "KD_TAMBERWIN", RTNONE),
               picked))
    return false;
  if (replace)
    lists.existingWindows = picked;
  else
    AppendNewIds(lists.existingWindows, picked);
  return true;
}

}  // namespace

int CWztsDlg::Select() {
  CWztsDlg* const dlg = this;
  // The window can be closed while a prompt waits. This test compares pointers without reading the
  // object, so it works even after the object is gone.
  auto alive = [dlg] { return g_pPositionInferenceDlg == dlg; };
  ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CWztsDlg> shown(g_pPositionInferenceDlg);
  const int mode = m_nSelectMode;
  if (mode == 6) {
    ads_point base, to;
    // The test for a live window comes last in the condition, after both prompts, because the next
    // lines write a member.
    if (acedGetPoint(nullptr, "\n指定基点：", base) == RTNORM &&
        acedGetPoint(base, "\n指定方向点：", to) == RTNORM && alive()) {
      CString text;
      // The angle is rounded to three decimals through text, so the member equals what the edit
      // shows. From (0,0) to (1,1) it becomes 45.000.
      text.Format("%.3f", acutAngle(base, to) * 180.0 / kPi);
      m_dDirection = atof(text);
    }
  } else if (mode >= 1 && mode <= 5) {
    CAnalysisParams params;
    GetAnalysisParams(params);
    PickLists lists;
    lists.existingBuildings = m_existingBuildingIds;
    lists.existingLines = m_existingLineIds;
    lists.existingWindows = m_existingWindowIds;
    lists.proposedBuildings = m_proposedBuildingIds;
    lists.proposedLines = m_proposedLineIds;
    lists.existingHeights.Copy(m_existingLineHeights);
    lists.proposedHeights.Copy(m_proposedLineHeights);
    // A key of 0 means Esc; any other answer but R appends.
    const char key = AskPickKeyword("R A", "\n重选(R) / 追加(A)<A>:");
    const bool replace = key == 'R';
    // Esc at the keyword, a pick or a height ends the pick; no list changes.
    bool picked = false;
    if (key != 0 && (mode == 1 || mode == 4))
      picked = PickBuildings(mode, replace, params.m_bSimplifiedRoofs, lists);
    else if (key != 0 && (mode == 2 || mode == 5))
      picked = PickLines(mode, replace, lists);
    else if (key != 0)
      picked = PickWindows(replace, lists);
    if (!picked) {
      // Here too the pointer is tested first, since asking a destroyed window whether it is
      // visible would read a dead object.
      if (alive() && !IsWindowVisible()) ShowWindow(SW_SHOW);
      return RTERROR;
    }
    // A completed pick is dropped as well when the window went away during it.
    if (!alive()) return RTERROR;
    if (mode == 1) {
      m_existingBuildingIds = lists.existingBuildings;
      m_nExistingCount = m_existingBuildingIds.length();
    } else if (mode == 4) {
      m_proposedBuildingIds = lists.proposedBuildings;
      m_nProposedCount = m_proposedBuildingIds.length();
    } else if (mode == 2) {
      m_existingLineIds = lists.existingLines;
      m_existingLineHeights.Copy(lists.existingHeights);
      m_nExistingLineCount = m_existingLineIds.length();
      // The count on show can be set without testing the line mode, because the button asks for
      // mode 2 only while lines are chosen.
      m_nExistingSideCount = m_nExistingLineCount;
    } else if (mode == 5) {
      m_proposedLineIds = lists.proposedLines;
      m_proposedLineHeights.Copy(lists.proposedHeights);
      m_nProposedLineCount = m_proposedLineIds.length();
    } else {
      m_existingWindowIds = lists.existingWindows;
      m_nExistingWindowCount = m_existingWindowIds.length();
      if (!m_nLineMode) m_nExistingSideCount = m_nExistingWindowCount;
      // Analyse reads the groups and not the ids, so they must be rebuilt each time the window
      // list changes.
      RebuildWindowGroups();
    }
  }
  if (!alive()) return RTERROR;
  // The new counts and direction are written to the controls before the window appears again.
  UpdateData(FALSE);
  ShowWindow(SW_SHOW);
  return RTNORM;
}

// ---- Output ----

int CWztsDlg::Output() {
  // The arrows of an earlier output are erased and the new ones coloured there.
  if (RefusedOnLockedLayer({"KD_RZ_TSFX"})) return RTERROR;
  // The outer object stays until the function returns, while the inner block puts back its own
  // settings first.
  ActVars act;
  act.Quiet();
  {
    ActVars vars;
    vars.KeepSettings();
    const double unit = GetUnitScale();
    // The form name=path makes INSERT define the block from the file, even when the drawing
    // already has one of that name.
    const CString block = "darrow=" + GetInstallPath() + "darrow.dwg";

    resbuf* filter = acutBuildList(RTDXF0, "INSERT", 2, "darrow", RTNONE);
    ads_name old;
    // The X mode searches the whole drawing without asking the user, and the filter narrows it to
    // inserts of the arrow block.
    if (acedSSGet("X", nullptr, nullptr, filter, old) == RTNORM) {
      acedCommand(RTSTR, "_.erase", RTPICKS, old, RTSTR, "", RTNONE);
      acedSSFree(old);
    }
    acutRelRb(filter);

    AcDbObjectIdArray ids;
    bool haveBase = false;
    AcGePoint3d base;
    // Without a proposed building, or without one usable outline point, nothing new is drawn and
    // the command still ends normally.
    if (m_proposedBuildingIds.length() > 0) {
      for (const AcDbObjectIdArray* list : {&m_proposedBuildingIds, &m_proposedLineIds})
        for (int i = 0; i < list->length(); ++i) {
          const AcDbObjectId id = (*list)[i];
          // Objects may have been erased since the analysis, so each id is checked again before it
          // enters the selection.
          if (id.isNull() || !id.isValid() || id.isErased()) continue;
          ids.append(id);
          AcGePoint3dArray pts;
          // The first point of the first readable object becomes the common base: the arrow stands
          // there and the copy distances are measured from it.
          if (!haveBase && GetEntPtb(id, pts) && pts.length() > 0) {
            base = pts[0];
            haveBase = true;
          }
        }
    }
    if (haveBase) {
      ads_name set;
      ObjIdArr2Ss(ids, set);
      ActVars arrows;
      // Running object snap could pull the points given to the commands onto nearby geometry, so
      // it is off while the arrow and copies are made. INSUNITS 6 stands for metres.
      arrows.Set("OSMODE", 0);
      arrows.Set("INSUNITS", 6);
      arrows.Set("ORTHOMODE", 1);
      arrows.UseLayer("KD_RZ_TSFX");
      ads_point at = {base.x, base.y, base.z};
      // The rotation is passed in degrees, while the angle used for the copies below is in
      // radians.
      acedCommand(RTSTR, "-insert", RTSTR, (const char*)block, RT3DPOINT, at, RTREAL, unit, RTREAL, unit, RTREAL,
                  m_dDirection, RTNONE);
      AcDbObjectId last;
      // Marks the newest entity before the copies start, so that whatever comes after it can be
      // recognised as a copy.
      GetLastEnt(last);
      auto copyTo = [&](double angle, double distance, int colour) {
        // Distances are in metres and the scale turns them into drawing units: with a scale of
        // 1000, a shift of 12.5 m moves the copy by 12500.
        const AcGePoint3d target = Polar(base, angle, distance * unit);
        ads_point to = {target.x, target.y, target.z};
        acedCommand(RTSTR, ".copy", RTPICKS, set, RTSTR, "", RT3DPOINT, at, RT3DPOINT, to, RTNONE);
        AcDbObjectIdArray made;
        GetSsFromLastEnt(last, made);
        for (int i = 0; i < made.length(); ++i) {
          SetLayer(made[i], "KD_RZ_TSFX");
          SetEntData(made[i], 62, colour);
        }
        // The mark moves past this copy; otherwise the next call would recolour it along with its
        // own.
        GetLastEnt(last);
      };
      auto copies = [&](double angle, double start, double end) {
        // A range from 3 to 12 m gives a magenta copy at 3 and a red one at 12. When the range
        // starts at 0, the near end is where the buildings already stand, so just the far copy is
        // drawn.
        if (start > 1e-7) copyTo(angle, start, 6);
        copyTo(angle, end, 1);
      };
      const double angle = m_dDirection * kPi / 180.0;
      // An end within 1e-7 m of zero means no shift was found in that direction.
      if (m_dForwardEnd > 1e-7) copies(angle, m_dForwardStart, m_dForwardEnd);
      // The backward range is stored as positive distances, so the angle is turned by half a
      // circle.
      if (m_bTwoWay && m_dBackwardEnd > 1e-7) copies(angle + kPi, m_dBackwardStart, m_dBackwardEnd);
      acedSSFree(set);
    }
  }
  return RTNORM;
}

// ---- Analysis ----

void CWztsDlg::EndBusy() {
  m_bBusy = 0;
  // This exchange is also what puts the result texts on show, so they must be set or cleared
  // before EndBusy is called.
  UpdateData(FALSE);
  m_progress.ShowWindow(SW_HIDE);
  for (int id : {IDC_ANALYSE, IDC_EXIT}) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr) continue;
    button->EnableWindow(TRUE);
    button->ShowWindow(SW_SHOW);
  }
}

CString CWztsDlg::CheckValues() const {
  using namespace inference_limits;
  if (m_nProposedCount < 1) return "请选择拟建建筑物!";
  if (m_nLineMode && m_nExistingLineCount < 1 && m_nProposedLineCount < 1)
    return "现状采样线和拟建采样线至少需要选择一类!";
  // Only the kind in force counts. With windows chosen, five listed lines do not help when there
  // are no windows and no proposed lines.
  if (!m_nLineMode && m_nExistingWindowCount < 1 && m_nProposedLineCount < 1)
    return "现状窗户和拟建采样线至少需要选择一类!";
  return CheckTypedValues();
}

CString CWztsDlg::CheckTypedValues(int* control) const {
  using namespace inference_limits;
  // Each row is evaluated before the loop starts. The first five rely on their message alone,
  // empty when the value holds; the last two compare shift and precision. Single-value faults are
  // therefore told before faults of the pair.
  const struct {
    bool fails;
    CString message;
    int edit;
  } checks[] = {
      // Each value by the rule its store keeps as well.
      {true, PositionFieldFault(TypedSettings(), IDC_STANDARD), IDC_STANDARD},
      {true, PositionFieldFault(TypedSettings(), IDC_INTERVAL), IDC_INTERVAL},
      {true, PositionFieldFault(TypedSettings(), IDC_PRECISION), IDC_PRECISION},
      {true, PositionFieldFault(TypedSettings(), IDC_MAX_SHIFT), IDC_MAX_SHIFT},
      {true, PositionFieldFault(TypedSettings(), IDC_DIRECTION), IDC_DIRECTION},
      {m_nMaxShift < m_dPrecision, "推算精度必须小于最大平移距离!", IDC_PRECISION},
      {m_nMaxShift / m_dPrecision > kMaxShiftSteps, kPrecisionTooSmall, IDC_PRECISION},
  };
  // For a shift of 100, a precision of 0.00005 passes its own rule with 20000 steps per metre, but
  // fails the last row, which counts 2000000 for the whole shift.
  for (const auto& c : checks) {
    if (!c.fails || c.message.IsEmpty()) continue;
    if (control) *control = c.edit;
    return c.message;
  }
  return CString();
}

bool CWztsDlg::CommitTyped() {
  // A refused value stops here, before anything is stored, and the callers give up their pick or
  // analysis.
  if (!TakeTyped(true)) return false;
  StoreTyped(false);
  return true;
}

// The groups are derived from the id list and must be refreshed whenever it changes.
void CWztsDlg::RebuildWindowGroups() { ReadWindowGroups(m_existingWindowIds, m_windowGroups); }

void CWztsDlg::DropErasedSelections() {
  // The counts follow their lists when something left them.
  if (DropErasedPicks(m_existingBuildingIds, "现状建筑物") > 0) m_nExistingCount = m_existingBuildingIds.length();
  // The heights are passed along so that they lose the same entries as the ids; otherwise the
  // lines after an erased one would get a neighbour's height.
  if (DropErasedPicks(m_existingLineIds, "现状采样线", &m_existingLineHeights) > 0)
    m_nExistingLineCount = m_existingLineIds.length();
  if (DropErasedPicks(m_existingWindowIds, "现状窗户") > 0) {
    m_nExistingWindowCount = m_existingWindowIds.length();
    RebuildWindowGroups();
  }
  if (DropErasedPicks(m_proposedBuildingIds, "拟建建筑物") > 0) m_nProposedCount = m_proposedBuildingIds.length();
  if (DropErasedPicks(m_proposedLineIds, "拟建采样线", &m_proposedLineHeights) > 0)
    m_nProposedLineCount = m_proposedLineIds.length();
  m_nExistingSideCount = m_nLineMode ? m_nExistingLineCount : m_nExistingWindowCount;
  // This writes the members over the edits, which is why Analyse commits the typed values before
  // dropping erased picks.
  UpdateData(FALSE);
}

void CWztsDlg::Analyse() {
  // A refused value is told once with its edit selected; nothing runs.
  if (!CommitTyped()) return;
  // Earlier results are cleared before any check can refuse, so a stopped run leaves no old range
  // for Output to draw.
  m_dForwardStart = m_dForwardEnd = m_dBackwardStart = m_dBackwardEnd = 0;
  m_strForward.Empty();
  m_strBackward.Empty();

  // Erased picks go before CheckValues, which judges by the counts.
  DropErasedSelections();
  const CString refusal = CheckValues();
  if (!refusal.IsEmpty()) {
    TellRefusal(refusal, {});
    return;
  }

  CShiftInputs in;
  if (!GetAnalysisParams(in.params)) {
    AfxMessageBox("设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return;
  }
  // The upper limit depends on the panel's period, so it is tested here and not in the field rule.
  // With a period of 480 minutes, a standard of 500 is refused.
  if (m_nStandard > PeriodMinutes(in.params)) {
    TellRefusal(CheckStandardMinutes(m_nStandard, in.params, "日照标准"), {});
    return;
  }
  if (!BuildSolarStepTable(in.params, in.steps)) {
    AfxMessageBox("得不到太阳位置参数!", MB_OK | MB_ICONSTOP);
    return;
  }
  AcDbObjectIdArray buildingIds, roofIds;
  // The existing list can hold outlines and roof entities together, as its filter accepts both;
  // they are read into different records.
  if (!SplitRoofEntities(m_existingBuildingIds, buildingIds, roofIds)) {
    AfxMessageBox("提取建筑物参数错误!", MB_OK | MB_ICONSTOP);
    return;
  }

  // Busy first: a failure while the buttons are hidden shows them again (EndBusy).
  m_bBusy = 1;
  for (int id : {IDC_ANALYSE, IDC_EXIT}) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr) continue;
    button->EnableWindow(FALSE);
    button->ShowWindow(SW_HIDE);
  }
  m_progress.ShowWindow(SW_SHOW);

  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord r;
    // An entity that cannot be read is left out and the run goes on without it. The roofs and
    // proposed buildings below are treated the same way.
    if (r.ReadFromEntity(buildingIds[i])) in.existing.Add(r);
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofIds[i])) in.roofs.Add(r);
  }
  for (int i = 0; i < m_proposedBuildingIds.length(); ++i) {
    CBuildingRecord r;
    if (r.ReadFromEntity(m_proposedBuildingIds[i])) in.proposed.Add(r);
  }
  const double unit = in.params.m_dUnitScale;
  // The kind chosen on the label decides the source of the existing points, though both lists may
  // be filled. Proposed lines are added in either case.
  if (m_nLineMode)
    MeasureCurvesToShiftPoints(m_existingLineIds, m_existingLineHeights, m_dInterval * unit, in.existingPoints);
  else
    WindowGroupsToShiftPoints(m_windowGroups, in.params.m_nWindowRule != 0, in.existingPoints);
  if (m_proposedLineIds.length() > 0)
    MeasureCurvesToShiftPoints(m_proposedLineIds, m_proposedLineHeights, m_dInterval * unit, in.proposedPoints);
  // Pairs arise only from windows under rule 0. Proposed points come from lines, so they are
  // passed below as not paired.
  in.pairs = !m_nLineMode && in.params.m_nWindowRule == 0;
  // Points beyond the plan limit are named (existing first, the proposed
  // numbered on) and left out.
  const int existingCount = int(in.existingPoints.GetSize());
  CBeyondRangePoints beyond;  // named once for both kinds
  DropShiftPointsBeyondRange(in.existingPoints, in.pairs, 1, beyond);
  // The count was taken before points were dropped, so numbers refer to the full lists: with 40
  // existing points, the proposed ones start at 41.
  DropShiftPointsBeyondRange(in.proposedPoints, false, existingCount + 1, beyond);
  beyond.Tell();
  in.cumulative = m_bCumulative != 0;
  in.standard = m_nStandard;

  // Shared by both places where the user can break off. The numeric ranges are still zero there,
  // so clearing the texts is enough.
  auto cancel = [this] {
    m_strForward.Empty();
    m_strBackward.Empty();
    m_progress.SetPos(0);
    EndBusy();
  };
  // The window's bar and the status-bar meter of the long runs: the steps
  // of the before pass, then the scan steps of each direction.
  const int n = ShiftScanSteps(m_nMaxShift, m_dPrecision);
  // One meter covers the whole run. With 96 sun steps, n of 100 and both directions, the total is
  // 96 + 101 * 2 = 298.
  CStatusMeter meter((int)in.steps.GetSize() + (n + 1) * (m_bTwoWay ? 2 : 1));
  auto advance = [this, &meter] {
    m_progress.StepIt();
    meter.Step();
  };
  auto userBreak = [] { return acedUsrBrk() != 0; };

  CShiftTester tester(in);
  m_progress.SetRange32(0, (int)in.steps.GetSize());
  m_progress.SetStep(1);
  m_progress.SetPos(0);
  TIME_0();
  // The state before the proposed buildings is worked out first; the tests of shifted positions
  // come after it.
  if (!tester.BeforePass(advance, userBreak)) {
    cancel();
    return;
  }
  tester.BeforeValues();
  m_progress.SetPos((int)in.steps.GetSize());
  // With no point in either list there is nothing to hold against the standard, so the run ends
  // before the scan.
  if (in.existingPoints.GetSize() == 0 && in.proposedPoints.GetSize() == 0) {
    TellRefusal("现状采样线和拟建采样线上建前没有日照!", {});
    m_progress.SetPos(0);
    EndBusy();
    return;
  }

  const double angle = NormalizeAngle(m_dDirection * kPi / 180.0);
  m_progress.SetRange32(0, n);
  m_progress.SetStep(1);
  // The distance 0 tests the buildings where they stand now. If they already cut an existing
  // outline, no scan is started.
  if (OutlinesIntersect(in.existing, in.proposed, angle, 0)) {
    TellRefusal("拟建建筑物与现状建筑物相交!", {});
    TIME_1(true);
    EndBusy();
    return;
  }

  // The candidates the walk asks next are tested ahead, one per core.
  CShiftAnswers answers(tester);
  // The walk asks for one distance at a time and names the ones it expects next, which the answers
  // object can work out together. The direction goes in as degrees here, while the callbacks
  // receive the angle the walk passes them.
  const CShiftRun run = RunShiftDirections(
      in, m_dDirection, m_nMaxShift, m_dPrecision, m_bTwoWay != 0,
      [&](double a, double d) { return answers.Acceptable(a, d); }, userBreak, advance,
      [&](int direction) {
        // The window's bar restarts for the second direction, whereas the status-bar meter runs
        // on.
        if (direction == 1) m_progress.SetPos(0);
      },
      [&](double a, const std::vector<double>& distances) { answers.Prefetch(a, distances); });
  // Results are copied only after this test, so a cancelled run leaves no partial range.
  if (run.cancelled) {
    cancel();
    return;
  }
  m_dForwardStart = run.forward.start;
  m_dForwardEnd = run.forward.end;
  m_strForward = FormatShiftRange(run.forward);
  m_progress.SetPos(n);
  // For a one-way run the backward range keeps the zeros set at the start.
  if (m_bTwoWay) {
    m_dBackwardStart = run.backward.start;
    m_dBackwardEnd = run.backward.end;
    m_strBackward = FormatShiftRange(run.backward);
  }
  TIME_1(true);
  EndBusy();
  // The arrows and the log entry are one command: undone together, or both stand.
  m_bLogPending = true;
  // With a range to draw, the output command draws and then writes the pending entry; without one,
  // just the entry is written. The threshold matches the one in Output, so that command is not
  // sent for an empty drawing.
  SendMsgToAutoCAD(m_dForwardEnd > 1e-7 || (m_bTwoWay && m_dBackwardEnd > 1e-7) ? "wztsOutput\n"
                                                                                 : "(save_wzts_log)\n");
}

// ---- Opening, closing and the typed commands ----

int OpenPositionInferenceDlg(UINT templateId) {
  // An open window counts as success and is left as it is.
  if (g_pPositionInferenceDlg != nullptr) return 1;
  ResourceScope resources;
  if (!CreateModelessWindow(g_pPositionInferenceDlg, templateId, [] {
        // The mark is cleared first because the closing function refuses while it is set.
        if (CWztsDlg* dlg = g_pPositionInferenceDlg) dlg->m_bBusy = 0;
        ClosePositionInferenceDlg(true, true);
      }))
    return 0;
  g_pPositionInferenceDlg->ShowWindow(SW_SHOW);
  // The main panel is hidden only after this window was created, so a failed opening leaves the
  // user with the panel. Closing passes ShowMainPanelWindow to bring it back.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  return 1;
}

// With takeEach the edits are read one by one before saving; without it the save uses the members
// as they stand, which OnClose has already refreshed. Returns 0 when nothing was closed.
int ClosePositionInferenceDlg(bool save, bool takeEach) {
  if (g_pPositionInferenceDlg != nullptr && g_pPositionInferenceDlg->m_bBusy) return 0;
  const bool done = CloseModelessWindow(
      g_pPositionInferenceDlg,
      [&](CWztsDlg& dlg) {
        if (takeEach) dlg.TakeEachTyped();
        // A failed save is reported by SaveSettings itself and does not stop the closing.
        if (save) dlg.SaveSettings();
      },
      ShowMainPanelWindow);
  return done ? 1 : 0;
}

int WztsSelectCommand() {
  CWztsDlg* dlg = WindowOnCurrentDrawing(g_pPositionInferenceDlg);
  return dlg != nullptr ? dlg->Select() : RTERROR;
}

namespace {
bool WritePositionEntry(CWztsDlg* dlg) {
  // The values the analysis took (it commits what was typed first).
  CPosAssaySource source;
  // The position in the array is what tells the lists apart for the log writer, so the order must
  // stay.
  source.m_lists[0] = dlg->m_existingBuildingIds;
  source.m_lists[1] = dlg->m_existingLineIds;
  source.m_lists[2] = dlg->m_existingWindowIds;
  source.m_lists[3] = dlg->m_proposedBuildingIds;
  source.m_lists[4] = dlg->m_proposedLineIds;
  source.m_nMode = dlg->m_nLineMode;
  source.m_dInterval = dlg->m_dInterval;
  source.m_dPrecision = dlg->m_dPrecision;
  source.m_dDirection = dlg->m_dDirection;
  // While the edit exists its own value is logged; the member stands in when there is no control.
  source.m_dStandard = dlg->m_editStandard.m_hWnd != NULL ? dlg->m_editStandard.GetValue() : dlg->m_nStandard;
  source.m_dMaxShift = dlg->m_editMaxShift.m_hWnd != NULL ? dlg->m_editMaxShift.GetValue() : dlg->m_nMaxShift;
  source.m_nTwoWay = dlg->m_bTwoWay;
  source.m_strForward = dlg->m_strForward;
  source.m_strBackward = dlg->m_strBackward;
  return WritePosAssayLog(GetAssayKindName(2, ASSAY_POSITION), g_pMainDlg, &source) != 0;
}
}  // namespace

int WztsOutputCommand() {
  CWztsDlg* dlg = WindowOnCurrentDrawing(g_pPositionInferenceDlg);
  if (dlg == nullptr) return RTERROR;
  // The pending mark is passed along with both steps, so drawing and logging are handled within
  // one command.
  return DrawWithPendingEntry(
      dlg->m_bLogPending, [dlg] { return dlg->Output(); }, [dlg] { return WritePositionEntry(dlg); });
}

int SaveWztsLogCommand() {
  // The log writer is given the main panel, so the command ends early when there is none.
  if (g_pMainDlg == nullptr) return RTERROR;
  CWztsDlg* dlg = WindowOnCurrentDrawing(g_pPositionInferenceDlg);
  if (dlg == nullptr) return RTERROR;
  // The entry stays pending until it is written.
  if (!WritePositionEntry(dlg))
    AfxMessageBox("日志记录出错！", MB_OK | MB_ICONSTOP);
  else
    dlg->m_bLogPending = false;
  // A failed write has already been told in a message box, so the command itself still ends
  // normally.
  return RTNORM;
}

void RegisterPositionInference() {
  SetPanelBody(kBodyPositionInference, [] {
    // The result is not needed: the opening function looks at the global pointer afterwards, and
    // makes a new window if it is null by then.
    if (g_pPositionInferenceDlg != nullptr) WindowOnCurrentDrawing(g_pPositionInferenceDlg);
    return OpenPositionInferenceDlg();
  });
  // The pointer is read at each call and not stored, so the registration stays valid as windows
  // are closed and opened again.
  RegisterDocWindow(kDocWndPositionInference, [] { return (CWnd*)g_pPositionInferenceDlg; },
                    [] { ClosePositionInferenceDlg(); });
}
