/*
 * Runs the settings window from file to file. The constructor copies the stored options into
 * members, the controls show them, and OK collects them through UpdateData and Shown, writes them
 * in Store and ends in Close. Edits reach their members only in the data exchange, while the
 * window rule, roof and switch handlers update theirs on each click. A change of roof mode must
 * first be confirmed in a note. Cancel runs the exchange without OK's checks and writes nothing.
 */
#include "SysSetDlg.h"

#include "Refusal.h"

#include <cmath>
#include <cstdlib>

#include "DocEvents.h"
#include "FileBeside.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "SysSettings.h"
#include "dezad60.h"
#include "kdactscope.h"
#include "radove60.h"
#include "rxmfcapi.h"

// Null while no window is open; OpenSysSettingsDlg tests it to keep to a single window.
CSelDis* g_pSysSettingsDlg = nullptr;

namespace {

// WS_GROUP on the first radio button of a pair starts a new arrow-key group, which keeps the
// window, roof and display choices apart.
const AFX_DLGITEM kSysSetItems[] = {
    DLG_GROUPBOX("满窗设置", -1, 6, 4, 188, 36, 0),
    DLG_RADIOBUTTON("左右端同时照到为满窗", CSelDis::IDC_WINDOW_ENDS, 14, 14, 170, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("窗户中心点照到为满窗", CSelDis::IDC_WINDOW_CENTRE, 14, 26, 170, 10, 0),
    DLG_GROUPBOX("屋顶设置", -1, 6, 44, 188, 26, 0),
    DLG_RADIOBUTTON("简化屋顶", CSelDis::IDC_ROOF_SIMPLE, 14, 54, 80, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("三维屋顶", CSelDis::IDC_ROOF_3D, 100, 54, 80, 10, 0),
    DLG_GROUPBOX("有效时间设置", -1, 6, 74, 188, 62, 0),
    DLG_CHECKBOX("最小连续时间", CSelDis::IDC_MIN_RUN_ON, 14, 86, 80, 10, 0),
    DLG_EDITTEXT(CSelDis::IDC_MIN_RUN, 100, 84, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("分钟", -1, 144, 86, 30, 10, 0),
    DLG_CHECKBOX("最大时间段数", CSelDis::IDC_MAX_RUNS_ON, 14, 102, 80, 10, 0),
    DLG_EDITTEXT(CSelDis::IDC_MAX_RUNS, 100, 100, 40, 12, ES_AUTOHSCROLL),
    DLG_CHECKBOX("最小入射角：", CSelDis::IDC_INCIDENCE_ON, 14, 118, 80, 10, 0),
    DLG_EDITTEXT(CSelDis::IDC_INCIDENCE, 100, 116, 40, 12, ES_AUTOHSCROLL),
    DLG_GROUPBOX("多点分析显示方式", -1, 6, 140, 188, 60, 0),
    DLG_RADIOBUTTON("简化", CSelDis::IDC_DISPLAY_SIMPLE, 14, 152, 40, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("精确", CSelDis::IDC_DISPLAY_EXACT, 14, 166, 40, 10, 0),
    DLG_PUSHBUTTON("", CSelDis::IDC_PICTURE, 70, 150, 118, 46, BS_OWNERDRAW),
    DLG_DEFPUSHBUTTON("确定", IDOK, 40, 206, 50, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 110, 206, 50, 14, 0),
};

const AFX_DLGTEMPLATE kSysSetTemplate = {
    CSelDis::IDD, "参数设置", 0, 0, 200, 226,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kSysSetItems)};

const AFX_DLGITEM kNoteItems[] = {
    DLG_LTEXT("简化和三维屋面两种方式不能兼容!", -1, 10, 10, 180, 10, 0),
    DLG_LTEXT("即：简化屋面在三维设置状态下分析无效", -1, 10, 24, 180, 10, 0),
    DLG_LTEXT("三维屋面在简化设置状态下分析无效", -1, 10, 38, 180, 10, 0),
    DLG_DEFPUSHBUTTON("确认", IDOK, 40, 56, 50, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 110, 56, 50, 14, 0),
};

const AFX_DLGTEMPLATE kNoteTemplate = {
    CRoofModeNoteDlg::IDD, "注意", 0, 0, 200, 78,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kNoteItems)};

// Both dialog constructors call this, so the templates are known before either window is created.
// The flag makes later calls do nothing.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kSysSetTemplate);
  AfxRegisterDialogTemplate(&kNoteTemplate);
}

}  // namespace

CRoofModeNoteDlg::CRoofModeNoteDlg(CWnd* pParent) : CDialog(IDD, pParent) { RegisterTemplates(); }

IMPLEMENT_DYNAMIC(CSelDis, CAcUiDialog)

BEGIN_MESSAGE_MAP(CSelDis, CAcUiDialog)
  ON_BN_CLICKED(IDC_DISPLAY_SIMPLE, OnDisplaySimple)
  ON_BN_CLICKED(IDC_DISPLAY_EXACT, OnDisplayExact)
  ON_BN_CLICKED(IDC_WINDOW_ENDS, OnWindowEnds)
  ON_BN_CLICKED(IDC_WINDOW_CENTRE, OnWindowCentre)
  ON_BN_CLICKED(IDC_ROOF_SIMPLE, OnRoofSimple)
  ON_BN_CLICKED(IDC_ROOF_3D, OnRoof3d)
  ON_BN_CLICKED(IDC_MIN_RUN_ON, OnSwitches)
  ON_BN_CLICKED(IDC_MAX_RUNS_ON, OnSwitches)
  ON_BN_CLICKED(IDC_INCIDENCE_ON, OnSwitches)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CSelDis::CSelDis(CWnd* pParent, HINSTANCE hInstance)
    : CAcUiDialog(IDD, pParent, hInstance), m_nPictureBitmap(0), m_nRoofRadio(2) {
  // The starting m_nRoofRadio of 2 is provisional: AcceptRoof replaces it in OnInitDialog.
  RegisterTemplates();
  // The file as it is (the panel's interval decides what an analysis
  // takes, not what the file holds); the defaults without one.
  CSysSettings s;
  ReadSysSettings(s, SysSettingsPath());
  m_nWindowRule = s.nWindowRule;
  m_nRoofMode = s.nRoofMode;
  m_bMinRunCheck = s.bMinRunCheck;
  m_nMinRunMinutes = s.nMinRunMinutes;
  m_bMaxRunsCheck = s.bMaxRunsCheck;
  m_nMaxRuns = s.nMaxRuns;
  m_bIncidenceCheck = s.bIncidenceCheck;
  m_dMinIncidence = s.dMinIncidenceDeg;
  m_nDisplayMode = s.nDisplayMode;
}

// Runs in both directions. Fail throws, so the first refusal ends the exchange, and the focus goes
// to the edit prepared last. Each check must therefore stay directly after the DDX_Text of its own
// field. A refused number is already in its member by then.
void CSelDis::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_INCIDENCE_ON, m_bIncidenceCheck);
  DDX_Check(pDX, IDC_MIN_RUN_ON, m_bMinRunCheck);
  DDX_Check(pDX, IDC_MAX_RUNS_ON, m_bMaxRunsCheck);
  DDX_Text(pDX, IDC_MIN_RUN, m_nMinRunMinutes);
  DDV_MinMaxInt(pDX, m_nMinRunMinutes, kMinRunLimits.lo, kMinRunLimits.hi);  // within a day, as the file is read
  DDX_Text(pDX, IDC_MAX_RUNS, m_nMaxRuns);
  // OK's checks of what it stores; Cancel stores nothing and runs the
  // exchange alone.
  const bool storing = pDX->m_bSaveAndValidate && !m_bDiscarding;
  // At least one period, whether its switch is on or off.
  if (storing && m_nMaxRuns < kMaxRunsLimits.lo) {
    TellRefusal("最大连续时间段数必须大于0!", {});
    // The angle is neither read nor checked after this.
    pDX->Fail();
  }
  DDX_Text(pDX, IDC_INCIDENCE, m_dMinIncidence);
  if (storing) {
    // Any finite angle while its switch is off (what the file may hold then).
    if (!std::isfinite(m_dMinIncidence) ||
        (m_bIncidenceCheck && !(m_dMinIncidence >= kIncidenceLimits.lo && m_dMinIncidence <= kIncidenceLimits.hi))) {
      // With the switch on, 89.99 passes and 89.991 is refused; with it off, -1 is accepted.
      TellRefusal("最小入射角必须在0-89.99之间!", {});
      pDX->Fail();
    }
    // The file keeps two decimals: 0.004 would be kept as 0.
    if (IncidenceAsWritten(m_dMinIncidence) != m_dMinIncidence) {
      // This applies with the switch on or off: 12.345 comes back changed and is refused, 0.01
      // comes back the same and passes.
      TellRefusal("最小入射角最多两位小数!", {});
      pDX->Fail();
    }
  }
}

BOOL CSelDis::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  // The picture button must be attached before ShowPicture loads a bitmap into it.
  m_btnPicture.SubclassDlgItem(IDC_PICTURE, this);
  SetKeldarwareIcon(this);
  if (m_nDisplayMode != 0) {
    CheckRadioButton(IDC_DISPLAY_SIMPLE, IDC_DISPLAY_EXACT, IDC_DISPLAY_SIMPLE);
    ShowPicture(IDB_DISPLAY_SIMPLE);
  } else {
    CheckRadioButton(IDC_DISPLAY_SIMPLE, IDC_DISPLAY_EXACT, IDC_DISPLAY_EXACT);
    ShowPicture(IDB_DISPLAY_EXACT);
  }
  CheckDlgButton(IDC_WINDOW_CENTRE, m_nWindowRule != 0);
  CheckDlgButton(IDC_WINDOW_ENDS, m_nWindowRule == 0);
  // Any stored mode other than 1 is treated as 3D. This also sets the accepted radio that the roof
  // handlers compare with.
  AcceptRoof(m_nRoofMode == 1 ? 1 : 0);
  // Reads the check boxes, so it has to follow the exchange in the base OnInitDialog.
  EnableEdits();
  return TRUE;
}

void CSelDis::ShowPicture(UINT bitmap) {
  // One bitmap serves all states of the button.
  m_btnPicture.LoadBitmaps(bitmap);
  KdActSet(m_nPictureBitmap, bitmap);
}

// A greyed edit still takes part in the exchange: a period count of 0 is refused even with its
// switch off.
void CSelDis::EnableEdits() {
  GetDlgItem(IDC_MIN_RUN)->EnableWindow(IsDlgButtonChecked(IDC_MIN_RUN_ON));
  GetDlgItem(IDC_MAX_RUNS)->EnableWindow(IsDlgButtonChecked(IDC_MAX_RUNS_ON));
  GetDlgItem(IDC_INCIDENCE)->EnableWindow(IsDlgButtonChecked(IDC_INCIDENCE_ON));
}

// Moves the buttons, the mode and the accepted radio together: mode 1 gives radio 1, mode 0 gives
// radio 2. The click handlers rely on the three agreeing.
void CSelDis::AcceptRoof(int mode) {
  CheckDlgButton(IDC_ROOF_SIMPLE, mode == 1);
  CheckDlgButton(IDC_ROOF_3D, mode != 1);
  KdActSet(m_nRoofMode, mode);
  KdActSet(m_nRoofRadio, mode == 1 ? 1 : 2);
}

// m_nDisplayMode is left alone here, because Shown reads the display choice from the radio
// buttons.
void CSelDis::OnDisplaySimple() {
  CheckDlgButton(IDC_DISPLAY_EXACT, 0);
  ShowPicture(IDB_DISPLAY_SIMPLE);
  Invalidate();
}

void CSelDis::OnDisplayExact() {
  CheckDlgButton(IDC_DISPLAY_SIMPLE, 0);
  ShowPicture(IDB_DISPLAY_EXACT);
  Invalidate();
}

void CSelDis::OnWindowEnds() {
  CheckDlgButton(IDC_WINDOW_CENTRE, 0);
  // Shown takes the window rule from this member, not from the buttons, so each click must record
  // it.
  KdActSet(m_nWindowRule, 0);
}

void CSelDis::OnWindowCentre() {
  CheckDlgButton(IDC_WINDOW_ENDS, 0);
  KdActSet(m_nWindowRule, 1);
}

void CSelDis::OnRoofSimple() {
  // Asks only when 3D is the accepted mode; clicking the mode already in force brings up no note.
  if (m_nRoofRadio != 2) return;
  CRoofModeNoteDlg note(this);
  if (note.DoModal() == IDOK) {
    AcceptRoof(1);
  } else {
    // The click has already moved the selection, so a declined note puts it back. m_nRoofRadio
    // stays 2, and the next click asks again.
    CheckDlgButton(IDC_ROOF_3D, 1);
    CheckDlgButton(IDC_ROOF_SIMPLE, 0);
    KdActSet(m_nRoofMode, 0);
  }
}

void CSelDis::OnRoof3d() {
  // The reverse of OnRoofSimple: asks only when simplified roofs are accepted, and declining
  // restores them with m_nRoofRadio still 1.
  if (m_nRoofRadio != 1) return;
  CRoofModeNoteDlg note(this);
  if (note.DoModal() == IDOK) {
    AcceptRoof(0);
  } else {
    CheckDlgButton(IDC_ROOF_SIMPLE, 1);
    CheckDlgButton(IDC_ROOF_3D, 0);
    KdActSet(m_nRoofMode, 1);
  }
}

void CSelDis::OnSwitches() {
  // The switches alone: an edit being typed is committed when the window closes.
  KdActSet(m_bMinRunCheck, IsDlgButtonChecked(IDC_MIN_RUN_ON) != 0);
  KdActSet(m_bMaxRunsCheck, IsDlgButtonChecked(IDC_MAX_RUNS_ON) != 0);
  KdActSet(m_bIncidenceCheck, IsDlgButtonChecked(IDC_INCIDENCE_ON) != 0);
  EnableEdits();
}

// The answer 1 keeps the keyboard focus in this modeless window, so typing reaches its edits.
LRESULT CSelDis::OnKeepFocus(WPARAM, LPARAM) { return 1; }

// The numbers come from the members, so UpdateData(TRUE) must have succeeded first. Flags are
// reduced to 0 or 1.
CSysSettings CSelDis::Shown() {
  CSysSettings s;
  s.nWindowRule = m_nWindowRule != 0;
  s.nRoofMode = m_nRoofMode == 1;
  s.bMinRunCheck = m_bMinRunCheck != 0;
  s.nMinRunMinutes = m_nMinRunMinutes;
  s.bMaxRunsCheck = m_bMaxRunsCheck != 0;
  s.nMaxRuns = m_nMaxRuns;
  s.bIncidenceCheck = m_bIncidenceCheck != 0;
  s.dMinIncidenceDeg = m_dMinIncidence;
  // Anything but the simplified button, including no button checked, counts as exact.
  s.nDisplayMode = GetCheckedRadioButton(IDC_DISPLAY_SIMPLE, IDC_DISPLAY_EXACT) == IDC_DISPLAY_SIMPLE;
  return s;
}

bool CSelDis::Store(const CSysSettings& s) {
  // The reader's own check: a window never writes a file it would refuse.
  if (!SysSettingsWithinLimits(s)) return false;
  CString path = SysSettingsPath();
  // The analyses read the options from the file: one that cannot be written
  // keeps the window open with the entered values.
  if (!path.IsEmpty() && !KdWriteSettingsFile(kSysSetCodec, s, path)) {
    ReportFileNotSaved(path);
    return false;
  }
  // Also reached with an empty path, where nothing was written.
  return true;
}

void CSelDis::Close() {
  // The panel's menu follows the file stored before the window goes, the
  // change that cannot be taken back, last.
  if (g_pMainDlg != nullptr) g_pMainDlg->BuildRoofMenu();
  // For a modeless window the base OnOK only hides it, so it must be destroyed separately.
  CAcUiDialog::OnOK();
  // No member may be used after this call.
  DestroySysSettingsDlg();  // deletes this window
}

void CSelDis::OnOK() {
  // A refused value keeps the window open with its field selected.
  if (!UpdateData(TRUE) || !Store(Shown())) return;
  Close();
}

void CSelDis::OnCancel() {
  // The exchange alone (a field that holds no number draws the framework's
  // prompt); nothing is written and the window closes all the same.
  m_bDiscarding = true;
  // The result is ignored, so a failed exchange does not stop the closing. Closing through
  // DestroySysSettingsDlg alone skips this exchange and its prompt.
  UpdateData(TRUE);
  DestroySysSettingsDlg();
}

void CSelDis::PostNcDestroy() {
  // The window was made with new and ends its own life here, unless ReleaseModelessWindow returns
  // true.
  if (!ReleaseModelessWindow(this, g_pSysSettingsDlg)) delete this;
}

void DestroySysSettingsDlg() { DestroyModelessWindow(g_pSysSettingsDlg); }

// Returns RTNORM on every path, also when a window is already open or could not be made whole.
int OpenSysSettingsDlg() {
  if (g_pSysSettingsDlg != nullptr) return RTNORM;
  // Stays in scope while the window is created and shown.
  ResourceScope resources;
  if (MakeModelessWindow(g_pSysSettingsDlg, CSelDis::IDD, [] { DestroySysSettingsDlg(); },
                         [] { return new CSelDis(); }) != ModelessMade::kWhole)
    return RTNORM;
  g_pSysSettingsDlg->ShowWindow(SW_SHOW);
  return RTNORM;
}

void RegisterSysSettingsWindow() {
  SetPanelBody(kBodySystemSettings, OpenSysSettingsDlg);
  // The lambda reads the pointer at each call, since windows come and go after registration.
  RegisterDocWindow(kDocWndSysSettings, [] { return (CWnd*)g_pSysSettingsDlg; },
                    DestroySysSettingsDlg);
}
