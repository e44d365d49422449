/*
 * Runs the modeless dialog that takes the storey and window measures and starts the two window
 * lay-out commands. A value passes from the edits to the members, which hold the last good ones,
 * and from there to WindowPara.dat; m_inFile remembers what the file holds. Commit moves
 * everything or nothing and speaks up on a refusal, while TakeWhatCanBeTaken moves field by field
 * and keeps the old value where one is refused. One window exists at a time, held by
 * g_pLayWindowDlg. Closing by the user can be refused by a bad value; destruction by the program
 * cannot, and both end in SaveAndDestroy.
 */
#include "LayWindowDlg.h"

#include "Refusal.h"

#include "ModelessFocus.h"

#include <new>

#include "DocEvents.h"
#include "FileBeside.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelEntries.h"
#include "SettingsFiles.h"
#include "StoreyLimits.h"
#include "TypedTake.h"
#include "TypedValues.h"
#include "ParameterChecks.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowGroup.h"
#include "acdocman.h"
#include "adscodes.h"
#include "radove60.h"
#include "razod60.h"
#include "rxmfcapi.h"

// Null while no window is open. Opening, closing and PostNcDestroy all work on this same slot, so
// code that keeps a copy must read it again after a close.
CLayWindow* g_pLayWindowDlg = nullptr;

namespace {

// The two mode radio buttons form one group: WS_GROUP on the first opens it and WS_GROUP on the
// next push button ends it. DDX_Radio counts within that group, so their order fixes the stored
// mode, 0 for the middle and 1 for the ends. Labels with an id of their own can be reached by
// code; the others share IDC_STATIC.
const AFX_DLGITEM kItems[] = {
    DLG_GROUPBOX("窗户参数", CLayWindow::IDC_PARAMS_BOX, 4, 2, 150, 128, 0),
    DLG_LTEXT("编号：", IDC_STATIC, 10, 16, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_NUMBER, 82, 14, 66, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("层数：", CLayWindow::IDC_FLOOR_COUNT_LABEL, 10, 30, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_FLOOR_COUNT, 82, 28, 66, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("层高(米)：", CLayWindow::IDC_FLOOR_HEIGHT_LABEL, 10, 44, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_FLOOR_HEIGHT, 82, 42, 66, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("室内外高差(米)：", CLayWindow::IDC_DIFF_LABEL, 10, 58, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_HEIGHT_DIFF, 82, 56, 66, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("窗台高(米)：", CLayWindow::IDC_SILL_LABEL, 10, 72, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_SILL_HEIGHT, 82, 70, 66, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("窗高(米)：", IDC_STATIC, 10, 86, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_WINDOW_HEIGHT, 82, 84, 66, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("窗宽(米)：", CLayWindow::IDC_WIDTH_LABEL, 10, 100, 70, 8, 0),
    DLG_EDITTEXT(CLayWindow::IDC_WINDOW_WIDTH, 82, 98, 66, 12, ES_AUTOHSCROLL),
    // Hidden in the template: no WS_VISIBLE.
    {WC_BUTTON, "布置独立窗户", CLayWindow::IDC_INDEPENDENT, 10, 114, 80, 10,
     WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    DLG_GROUPBOX("窗户布置方式", CLayWindow::IDC_MODE_BOX, 4, 134, 150, 26, 0),
    DLG_RADIOBUTTON("中点定位", CLayWindow::IDC_MODE_MIDDLE, 12, 145, 60, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("端点定位", CLayWindow::IDC_MODE_ENDS, 82, 145, 60, 10, 0),
    DLG_PUSHBUTTON("精确布置", CLayWindow::IDC_LAY_EXACT, 4, 166, 46, 14, WS_GROUP),
    DLG_DEFPUSHBUTTON("任意布置", CLayWindow::IDC_LAY_FREE, 56, 166, 46, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 108, 166, 46, 14, 0),
};

const AFX_DLGTEMPLATE kTemplate = {
    CLayWindow::IDD, "布置窗户", 0, 0, 158, 186,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Called by each constructor, but registers on the first call only; the template has to be known
// before a window is created from it.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

// The panel object can exist without a window, so the handle is tested before IsWindowVisible,
// which needs one.
void HidePanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
}

// Handed to the registry instead of the pointer itself: it reads the slot at the moment of the
// call and so follows the window being opened and closed.
CWnd* LayWindowOfSlot() { return g_pLayWindowDlg; }

// The edits' ranges: those of WindowPara.dat (CWindowDefineParams::InRange)
// and of the number edit.
const int kMaxFloors = 1000;
// In metres. SetRange in OnInitDialog and the exchange in DoDataExchange share it; change one
// alone and the edits would accept what the commit refuses.
const double kMaxLength = 1000.0;
const int kMaxNumber = 9999999;

}  // namespace

// The schema number has no bearing on WindowPara.dat: FormatWindowPara writes plain values, not
// this object.
IMPLEMENT_SERIAL(CLayWindow, CAcUiDialog, 2)

BEGIN_MESSAGE_MAP(CLayWindow, CAcUiDialog)
  ON_BN_CLICKED(IDC_MODE_MIDDLE, OnModeMiddle)
  ON_BN_CLICKED(IDC_MODE_ENDS, OnModeEnds)
  ON_BN_CLICKED(IDC_LAY_EXACT, OnLayExact)
  ON_BN_CLICKED(IDC_LAY_FREE, OnLayFree)
  ON_BN_CLICKED(IDC_INDEPENDENT, OnIndependent)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CLayWindow::CLayWindow(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_bRunning(0),
      m_nMode(0),
      m_dFloorHeight(3.0),
      m_nFloorCount(2),
      m_dSillHeight(0.9),
      m_dWindowWidth(1.5),
      m_dHeightDiff(0.45),
      m_dWindowHeight(1.8),
      m_bIndependent(0),
      m_strFileName("WindowPara.dat"),
      m_bMouseInside(true),
      m_hIcon(NULL) {
  RegisterTemplate();
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDI_DIALOG);
}

// The same figures as in the constructor, to be kept in step with it. The number and the
// independent flag are not covered, as they are not part of the settings.
void CLayWindow::SetDefaults() {
  m_nMode = kModeMiddle;
  m_dFloorHeight = 3.0;
  m_nFloorCount = 2;
  m_dSillHeight = 0.9;
  m_dWindowWidth = 1.5;
  m_dHeightDiff = 0.45;
  m_dWindowHeight = 1.8;
}

namespace {

// Works on a local copy and assigns out only after the last check, so a caller's values survive a
// damaged file. On false, why holds the reason to be shown.
bool ParseWindowPara(const std::string& bytes, CLayWindowSettings& out, CString& why) {
  CLayWindowSettings v;
  CWindowDefineParams& p = v.params;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        ar >> v.mode >> p.m_dFloorHeight >> p.m_nFloorCount >> p.m_dSillHeight >> p.m_dWindowWidth >>
            p.m_dHeightDiff >> p.m_dWindowHeight;
      })) {
    why = "文件不完整";
    return false;
  }
  // The mode is tested here because FirstOutOfRange sees only the measures.
  if (v.mode != CLayWindow::kModeMiddle && v.mode != CLayWindow::kModeEnds) {
    why = "布置方式应为0或1!";
    return false;
  }
  if (p.FirstOutOfRange(&why) != 0) return false;
  out = v;
  return true;
}

// The values go out without names, so their order and types are the file format: they must match
// the reading in ParseWindowPara, and a change to either makes existing files unreadable or
// misread.
std::string FormatWindowPara(const CLayWindowSettings& v) {
  const CWindowDefineParams& p = v.params;
  return KdArchiveBytes([&](CArchive& ar) {
    ar << v.mode << p.m_dFloorHeight << p.m_nFloorCount << p.m_dSillHeight << p.m_dWindowWidth << p.m_dHeightDiff
       << p.m_dWindowHeight;
  });
}

bool SameWindowPara(const CLayWindowSettings& a, const CLayWindowSettings& b) {
  return a.mode == b.mode && a.params == b.params;
}

}  // namespace

// Reading, writing and the check before closing all go through this one table, so a value that the
// next start would reject is already caught by KdTakesBack.
const KdCodec<CLayWindowSettings> kWindowParaCodec = {"WindowPara.dat", ParseWindowPara, FormatWindowPara,
                                                      SameWindowPara};

// Copies the members, not what stands in the edits; typed text counts only after Commit or
// TakeWhatCanBeTaken.
CLayWindowSettings CLayWindow::GetSettings() const {
  CLayWindowSettings v;
  v.mode = m_nMode;
  v.params.m_nFloorCount = m_nFloorCount;
  v.params.m_dFloorHeight = m_dFloorHeight;
  v.params.m_dHeightDiff = m_dHeightDiff;
  v.params.m_dSillHeight = m_dSillHeight;
  v.params.m_dWindowWidth = m_dWindowWidth;
  v.params.m_dWindowHeight = m_dWindowHeight;
  return v;
}

// Empty when there is no install folder, which readers and writers take as having no file at all.
CString CLayWindow::SettingsPath() const {
  CString folder = GetInstallPath();
  if (folder.IsEmpty()) return CString();
  // Reading the last character needs a non-empty folder, assured by the return above. Either slash
  // counts as a separator, so none is doubled.
  if (folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/') folder += '\\';
  return folder + m_strFileName;
}

// True only when the file was read and accepted. Otherwise the members stay as they were, and
// OnInitDialog falls back on SetDefaults.
bool CLayWindow::ReadSettings() {
  const CString path = SettingsPath();
  if (path.IsEmpty()) return false;
  CLayWindowSettings v;
  switch (KdReadSettingsFile(kWindowParaCodec, path, v)) {
    case KdFileRead::Missing:
      if (FileExist(path)) ReportSettingsDefaults(path);  // there but unreadable
      return false;
    case KdFileRead::Damaged:
      // A short file or a value out of what the edits accept: the values as they were.
      ReportSettingsDefaults(path);
      return false;
    case KdFileRead::Read:
      break;
  }
  // Remembered so that StoreSettings can tell whether a commit changes anything in the file.
  m_inFile = v;
  m_bFileKnown = true;
  SetSettings(v);
  return true;
}

// Sets the members only. The edits keep their text until UpdateData(FALSE), which lets Commit put
// back the old values while the refused text stays visible for correction.
void CLayWindow::SetSettings(const CLayWindowSettings& v) {
  m_nMode = v.mode;
  m_nFloorCount = v.params.m_nFloorCount;
  m_dFloorHeight = v.params.m_dFloorHeight;
  m_dSillHeight = v.params.m_dSillHeight;
  m_dWindowWidth = v.params.m_dWindowWidth;
  m_dHeightDiff = v.params.m_dHeightDiff;
  m_dWindowHeight = v.params.m_dWindowHeight;
}

// Writes even when nothing changed, unlike StoreSettings. False also covers the empty path, so a
// caller that reports the failure has to tell the two apart.
bool CLayWindow::WriteSettings() {
  const CString path = SettingsPath();
  const CLayWindowSettings v = GetSettings();
  if (path.IsEmpty() || !KdWriteSettingsFile(kWindowParaCodec, v, path)) return false;
  m_inFile = v;
  m_bFileKnown = true;
  return true;
}

// Called on each successful commit, so equal values are skipped. A failed write is not told and
// leaves m_inFile alone; the next commit therefore tries again, and closing reports a failure that
// lasts.
void CLayWindow::StoreSettings() {
  const CString path = SettingsPath();
  const CLayWindowSettings v = GetSettings();
  if (path.IsEmpty() || (m_bFileKnown && SameWindowPara(v, m_inFile))) return;
  if (!KdWriteSettingsFile(kWindowParaCodec, v, path)) return;
  m_inFile = v;
  m_bFileKnown = true;
}

// Read straight from the edit, outside the exchange: Commit does not check the number, which is
// why StartLayout calls CheckWindowNumber as well.
int CLayWindow::GetWindowNumber() const { return (int)m_editNumber.GetValue(); }

void CLayWindow::SetWindowNumber(int number) { m_editNumber.SetValue(number, 0); }

void CLayWindow::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HEIGHT_DIFF, m_editHeightDiff);
  DDX_Control(pDX, IDC_DIFF_LABEL, m_labelDiff);
  DDX_Control(pDX, IDC_FLOOR_COUNT, m_editFloorCount);
  DDX_Control(pDX, IDC_SILL_LABEL, m_labelSill);
  DDX_Control(pDX, IDC_WIDTH_LABEL, m_labelWidth);
  DDX_Control(pDX, IDC_FLOOR_COUNT_LABEL, m_labelFloorCount);
  DDX_Control(pDX, IDC_FLOOR_HEIGHT_LABEL, m_labelFloorHeight);
  DDX_Control(pDX, IDC_SILL_HEIGHT, m_editSill);
  DDX_Control(pDX, IDC_WINDOW_WIDTH, m_editWidth);
  DDX_Control(pDX, IDC_FLOOR_HEIGHT, m_editFloorHeight);
  // The mode is exchanged before the measures, so it has already changed when a later field is
  // refused. That is why Commit lists it among the values to be kept.
  DDX_Radio(pDX, IDC_MODE_MIDDLE, m_nMode);
  // What WindowPara.dat and a window group's record keep.
  DDX_NamedDouble(pDX, IDC_FLOOR_HEIGHT, m_dFloorHeight, 0, kMaxLength, "层高");
  DDX_NamedInt(pDX, IDC_FLOOR_COUNT, m_nFloorCount, 1, kMaxFloors, "层数");
  DDX_NamedDouble(pDX, IDC_SILL_HEIGHT, m_dSillHeight, 0, kMaxLength, "窗台高");
  DDX_NamedDouble(pDX, IDC_WINDOW_WIDTH, m_dWindowWidth, 0, kMaxLength, "窗宽");
  DDX_NamedDouble(pDX, IDC_HEIGHT_DIFF, m_dHeightDiff, 0, kMaxLength, "室内外高差");
  DDX_Control(pDX, IDC_WINDOW_HEIGHT, m_editWindowHeight);
  DDX_NamedDouble(pDX, IDC_WINDOW_HEIGHT, m_dWindowHeight, 0, kMaxLength, "窗高");
  DDX_Check(pDX, IDC_INDEPENDENT, m_bIndependent);
  DDX_Control(pDX, IDC_NUMBER, m_editNumber);
}

BOOL CLayWindow::OnInitDialog() {
  // The base call runs the first exchange, which attaches the edit members to their controls. The
  // SetRange calls below need that and cannot come earlier.
  CAcUiDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_nMode = kModeMiddle;
  m_editHeightDiff.SetRange(0, kMaxLength);
  m_editFloorCount.SetRange(1, kMaxFloors);
  m_editSill.SetRange(0, kMaxLength);
  m_editWidth.SetRange(0, kMaxLength);
  m_editFloorHeight.SetRange(0, kMaxLength);
  m_editWindowHeight.SetRange(0, kMaxLength);
  m_editNumber.SetRange(1, kMaxNumber);
  // Proposes the next number: with 7 as the highest, the edit shows 8. It stays editable.
  SetWindowNumber(GetMaxWindowNumber() + 1);
  if (!ReadSettings()) SetDefaults();
  // Not kept in WindowPara.dat, so each opening starts with it off.
  m_bIndependent = 0;
  m_editWidth.EnableWindow(m_nMode == kModeMiddle);
  // The exchange in the base call showed the constructor's values; this one shows those just read
  // or defaulted.
  UpdateData(FALSE);
  return TRUE;
}

// Returns FALSE with the user already told. A failed write of the file does not count as a
// refusal.
BOOL CLayWindow::Commit() {
  // All or nothing: a value the exchange or the buttons' floor rule refuses
  // (told naming the field, its edit selected) leaves the last good values,
  // and nothing is stored.
  const CLayWindowSettings kept = GetSettings();
  // The independent flag is not part of CLayWindowSettings, so it needs its own copy for the way
  // back.
  const int keptIndependent = m_bIndependent;
  if (!CommitTypedValues(*this, std::tie(m_nMode, m_dFloorHeight, m_nFloorCount, m_dSillHeight, m_dWindowWidth,
                                         m_dHeightDiff, m_dWindowHeight, m_bIndependent)))
    return FALSE;
  // Stricter than the exchange, which has already overwritten the members: a storey height of 0
  // lies in the range 0 to 1000 and passes there, but is refused here, so the old values must be
  // put back by hand.
  if (!CheckFloorValues()) {
    SetSettings(kept);
    m_bIndependent = keptIndependent;
    return FALSE;
  }
  StoreSettings();
  return TRUE;
}

void CLayWindow::TakeWhatCanBeTaken(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) {
  // Taken before the quiet exchange, which may put a value into the members that the buttons' rule
  // refuses. With 3 as the last good storey height and 0 typed, the fallback passed on below is
  // still 3.
  CLayWindowSettings v = GetSettings();
  TakeTypedValuesQuietly(*this);  // the mode as well
  v.mode = m_nMode;
  // The lengths and the storeys by the rule of the buttons: a value they
  // refuse keeps its last good one.
  v.params = TakeWindowParamEdits(*this, v.params, notKept);
  SetSettings(v);
}

bool CLayWindow::CheckWindowNumber() {
  return KdCheckNamedIntEdit(*this, m_editNumber, 1, kMaxNumber, "编号");
}

// By now the click has already moved the radio button, and Commit reads the new mode from it; on a
// refusal the button has to be set back to match m_nMode.
void CLayWindow::ModeChanged(bool widthEnabled) {
  if (!Commit()) {
    // The mode stays while a value is refused (told, its edit selected).
    CheckRadioButton(IDC_MODE_MIDDLE, IDC_MODE_ENDS, m_nMode == kModeEnds ? IDC_MODE_ENDS : IDC_MODE_MIDDLE);
    return;
  }
  // Makes GetKeepFocus answer 0, so the focus can go to the drawing until the mouse next moves
  // over the dialog.
  m_bMouseInside = false;
  m_editWidth.EnableWindow(widthEnabled);
  // The new mode takes effect at the next start of a lay-out command.
  if (m_bRunning) CancelCommandLine();
}

void CLayWindow::OnModeMiddle() { ModeChanged(true); }

void CLayWindow::OnModeEnds() { ModeChanged(false); }

bool CLayWindow::CheckFloorValues() {
  // The width too in the ends mode (where it is picked): WindowPara.dat keeps
  // it for the middle mode.
  return CheckWindowParamEdits(*this, GetSettings().params, "层高必须大于零!");
}

// The command text must end in a newline, which enters it on the command line. Commit comes first
// because it brings the members and WindowPara.dat up to date before the command runs.
void CLayWindow::StartLayout(const char* command) {
  // A refused value starts nothing, told once naming its field.
  if (!Commit() || !CheckWindowNumber() || !CheckFloorValues()) return;
  // Rewrites the edits from the members, so what is shown is what was taken.
  UpdateData(FALSE);
  SendMsgToAutoCAD(command);
}

void CLayWindow::OnLayExact() { StartLayout("DEPLOYWINDOW\n"); }

void CLayWindow::OnLayFree() { StartLayout("LAYWINDOWBTNLAY\n"); }

void CLayWindow::OnIndependent() {
  Commit();
  bool on = m_bIndependent != 0;
  // With the box on, the sill is entered as an absolute height, and the storey count, storey
  // height and level difference are greyed out. Greyed edits still take part in the exchange and
  // are stored.
  m_labelSill.SetWindowText(on ? "窗台绝对高（米）：" : "窗台高（米）：");
  m_editFloorCount.EnableWindow(!on);
  m_editFloorHeight.EnableWindow(!on);
  m_editHeightDiff.EnableWindow(!on);
}

// Left empty on purpose of the modeless window: the base version would end the dialog, which only
// hides a window not run as modal.
void CLayWindow::OnOK() {}

void CLayWindow::OnCancel() { CloseLayWindowDlg(); }

// The last message the window gets. The object is deleted here only if ReleaseModelessWindow
// answers false, and nothing may touch a member afterwards.
void CLayWindow::PostNcDestroy() {
  if (!ReleaseModelessWindow(this, g_pLayWindowDlg)) delete this;
}

LRESULT CLayWindow::GetKeepFocus() {
  // Taken before the cursor is looked at: the first poll after the mouse has left still answers 1,
  // and the next one 0.
  LRESULT answer = m_bMouseInside ? 1 : 0;
  POINT cursor;
  if (GetCursorPos(&cursor)) {
    CPoint pt(cursor.x, cursor.y);
    ScreenToClient(&pt);
    CRect client;
    GetClientRect(&client);
    // The client area leaves out the caption, so a cursor on the title bar counts as outside. The
    // typed values are taken on each such poll, not just on the first.
    if (!client.PtInRect(pt)) {
      m_bMouseInside = false;
      // Without a word: a refused value is told by the route that uses it.
      TakeWhatCanBeTaken();
    }
  }
  return answer;
}

LRESULT CLayWindow::OnKeepFocus(WPARAM, LPARAM) { return GetKeepFocus(); }

LRESULT CLayWindow::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CLayWindow::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

BOOL CLayWindow::PreTranslateMessage(MSG* pMsg) {
  // Messages for the child controls pass through here too, so moving over an edit counts as being
  // inside. The flag limits the activation to the first move after leaving.
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseInside) {
    SetActiveWindow();
    m_bMouseInside = true;
  }
  // Enter neither commits nor presses the default button.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

// Answers 1 when a window is open afterwards, including one that was open before, and 0 when it
// could not be created.
int OpenLayWindowDlg(UINT templateId) {
  if (g_pLayWindowDlg != nullptr) return 1;
  // Must stand before the creation, since the dialog's resources are looked up while it is in
  // scope.
  ResourceScope resources;
  // The rest of the system expects the pointer to be null or to hold a whole window.
  if (!CreateModelessWindow(g_pLayWindowDlg, templateId, DestroyLayWindowDlg)) return 0;
  // Registered and the panel hidden only after the creation has succeeded, so a failure leaves the
  // panel on screen.
  RegisterLayWindowDlg();
  HidePanel();
  return 1;
}

namespace {

// Cancels a running lay-out command, writes WindowPara.dat (a failure told
// naming the file), destroys the dialog and clears the pointer; then after().
template <class After>
void SaveAndDestroy(After after) {
  CloseModelessWindow(
      g_pLayWindowDlg,
      [](CLayWindow& dlg) {
        if (dlg.m_bRunning) {
          CancelCommandLine();
          dlg.m_bRunning = 0;
        }
        // Asked again for the path because WriteSettings also fails without an install folder, and
        // then there is no file to name.
        if (!dlg.WriteSettings() && !dlg.SettingsPath().IsEmpty()) ReportFileNotSaved(dlg.SettingsPath());
      },
      after);
}

}  // namespace

// Answers 0 when the window stays open. A window object without a handle skips the checks, as
// there are no edits to read.
int CloseLayWindowDlg() {
  CLayWindow* dlg = g_pLayWindowDlg;
  if (dlg != nullptr && dlg->m_hWnd != NULL) {
    // A value the exchange refuses (its message shown, its edit selected) or
    // one WindowPara.dat would not take back keeps the window open, nothing written.
    if (!dlg->Commit()) return 0;
    CString why;
    if (!KdTakesBack(kWindowParaCodec, dlg->GetSettings(), &why)) {
      TellRefusal(why, {MB_ICONEXCLAMATION});
      // FirstOutOfRange answers the id of the offending edit, or 0 when the measures are in order,
      // and then the focus stays put.
      if (const int edit = dlg->GetSettings().params.FirstOutOfRange()) dlg->GotoDlgCtrl(dlg->GetDlgItem(edit));
      return 0;
    }
  }
  CancelCommandLine();
  if (dlg == nullptr) {
    ShowMainPanelWindow();
    return 1;
  }
  SaveAndDestroy(ShowMainPanelWindow);
  // Reads the slot again: dlg may point to a deleted object by now.
  return g_pLayWindowDlg == nullptr ? 1 : 0;
}

// The counterpart of CloseLayWindowDlg for when the window has to go: it asks nothing, cannot be
// refused and does not bring the panel back.
void DestroyLayWindowDlg() {
  CLayWindow* dlg = g_pLayWindowDlg;
  if (dlg == nullptr) return;
  // The valid values typed are kept; a refused one keeps its last good value,
  // named on the command line.
  if (dlg->m_hWnd != NULL) dlg->TakeWhatCanBeTaken(PrintNotKept);
  SaveAndDestroy([] {});
  // Gone also when the destruction failed: the pointer never outlives this.
  g_pLayWindowDlg = nullptr;
  UnregisterModelessWindow(&g_pLayWindowDlg);
}

// Answers RTNORM on every path, so a failed check beforehand or a window already open ends the
// command without an error.
int OpenLayWindowCommand() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM) return RTNORM;
  if (checktamberpara() != RTNORM) return RTNORM;
  if (g_pLayWindowDlg != nullptr) return RTNORM;
  // A successful opening hides the panel, so it is shown here only when no window came up.
  if (!OpenLayWindowDlg()) ShowMainPanelWindow();
  return RTNORM;
}

// Passes functions, not the window, so the entry stays good whichever window the slot holds.
void RegisterLayWindowDlg() {
  RegisterDocWindow(kDocWndLayWindow, LayWindowOfSlot, DestroyLayWindowDlg);
}
