/*
 * Runs the modeless single-point window: it checks the typed height and margin, sends commands to
 * AutoCAD and lists the results that a run hands back. Pressing the pick button validates the
 * input, sets m_bPicking and types the command; the run then reports through InsertResultRow and
 * SetResultTexts. A separate run flag tells a real pick from one whose command never started, so
 * the button handlers call ClearStalePicking before they trust m_bPicking. g_pSinglePointDlg holds
 * the one open window, and closing goes through CloseSinglePointDlg, which also brings the main
 * panel back.
 */
#include "SinglePointDlg.h"

#include "Refusal.h"

#include <climits>
#include <new>

#include "DocEvents.h"
#include "FileBeside.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "StoreyLimits.h"
#include "TypedValues.h"
#include "acdocman.h"
#include "razod60.h"
#include "rxmfcapi.h"

CSinglePointDlg* g_pSinglePointDlg = nullptr;

namespace {

// Kept apart from m_bPicking, which the window sets as soon as it types the command, before a run
// exists.
bool g_bRunActive = false;

// Shared by the data exchange and the direct check, so both name the margin alike when they refuse
// it.
const char kSafetyName[] = "安全值";

// Hidden statics and check boxes: no WS_VISIBLE.
#define SP_HIDDEN_TEXT(text, id, x, y, cx, cy) {WC_STATIC, text, id, x, y, cx, cy, SS_LEFT, 0}

// The dialog is described in code, in dialog units. The start, end and edge-point items lack
// WS_VISIBLE, yet they must exist because DoDataExchange attaches members to them.
const AFX_DLGITEM kItems[] = {
    DLG_CONTROL("", CSinglePointDlg::IDC_LIST, WC_LISTVIEW,
                WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 1, 3, 296, 83),
    DLG_LTEXT("静态", CSinglePointDlg::IDC_DISPLAY, 300, 4, 75, 81, SS_SUNKEN),
    DLG_CONTROL("", CSinglePointDlg::IDC_SEPARATOR, WC_STATIC, SS_ETCHEDHORZ, 1, 89, 375, 1),
    DLG_LTEXT("测试点高(米):", CSinglePointDlg::IDC_HEIGHT_LABEL, 3, 96, 56, 11, 0),
    DLG_EDITTEXT(CSinglePointDlg::IDC_HEIGHT, 60, 93, 36, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("安全值(分钟):", CSinglePointDlg::IDC_SAFETY, 115, 95, 67, 10, 0),
    DLG_EDITTEXT(CSinglePointDlg::IDC_SAFETY_MINUTES, 184, 93, 36, 13, ES_AUTOHSCROLL),
    DLG_DEFPUSHBUTTON("选点", CSinglePointDlg::IDC_PICK, 249, 93, 30, 14, 0),
    DLG_PUSHBUTTON("绘表", CSinglePointDlg::IDC_DRAW_TABLE, 281, 93, 30, 14, 0),
    DLG_PUSHBUTTON("导出", CSinglePointDlg::IDC_EXPORT, 313, 93, 30, 14, 0),
    DLG_PUSHBUTTON("退出", CSinglePointDlg::IDC_CLOSE, 345, 93, 30, 14, 0),
    SP_HIDDEN_TEXT("开始时间：", CSinglePointDlg::IDC_START_LABEL, 0, 50, 73, 8),
    SP_HIDDEN_TEXT("", CSinglePointDlg::IDC_START_TEXT, 77, 51, 92, 8),
    SP_HIDDEN_TEXT("结束时间：", CSinglePointDlg::IDC_END_LABEL, 180, 51, 73, 8),
    SP_HIDDEN_TEXT("", CSinglePointDlg::IDC_END_TEXT, 264, 51, 92, 8),
    {WC_BUTTON, "边线点", CSinglePointDlg::IDC_EDGE_POINT, 298, 65, 40, 10, WS_TABSTOP | BS_AUTOCHECKBOX, 0},
};

const AFX_DLGTEMPLATE kTemplate = {
    CSinglePointDlg::IDD, "单点分析", 0, 0, 378, 110,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0, "宋体", 9, 0,
    DLG_ITEMS(kItems)};

// The static flag lets the constructor call this for each new window while the template is
// registered once.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

// Resize rules, all at 100 %.
DLGCTLINFO kResize[] = {
    {CSinglePointDlg::IDC_LIST, ELASTICXY, 100},
    {CSinglePointDlg::IDC_DISPLAY, ELASTICXY, 100},
    {CSinglePointDlg::IDC_SEPARATOR, ELASTICX, 100},
    {CSinglePointDlg::IDC_SEPARATOR, MOVEY, 100},
    {CSinglePointDlg::IDC_HEIGHT_LABEL, MOVEY, 100},
    {CSinglePointDlg::IDC_HEIGHT, MOVEY, 100},
    {CSinglePointDlg::IDC_SAFETY, MOVEXY, 100},
    {CSinglePointDlg::IDC_SAFETY_MINUTES, MOVEXY, 100},
    {CSinglePointDlg::IDC_PICK, MOVEXY, 100},
    {CSinglePointDlg::IDC_DRAW_TABLE, MOVEXY, 100},
    {CSinglePointDlg::IDC_EXPORT, MOVEXY, 100},
    {CSinglePointDlg::IDC_CLOSE, MOVEXY, 100},
    {CSinglePointDlg::IDC_START_LABEL, MOVEY, 100},
    {CSinglePointDlg::IDC_START_TEXT, MOVEY, 100},
    {CSinglePointDlg::IDC_END_LABEL, MOVEXY, 100},
    {CSinglePointDlg::IDC_END_TEXT, MOVEXY, 100},
};

// text padded on the right with blanks to at least width bytes.
CString PadRight(const CString& text, int width) {
  // Text already wider than the column is kept whole, not cut.
  CString out = text;
  while (out.GetLength() < width) out += ' ';
  return out;
}

}  // namespace

bool IsSinglePointRunActive() { return g_bRunActive; }
void SetSinglePointRunActive(bool active) { g_bRunActive = active; }

IMPLEMENT_DYNAMIC(CSinglePointDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CSinglePointDlg, CAcUiDialog)
  ON_BN_CLICKED(IDC_DRAW_TABLE, OnDrawTable)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_EN_SETFOCUS(IDC_HEIGHT, OnSetfocusHeight)
  ON_BN_CLICKED(IDC_SAFETY, OnSafetyCheck)
  ON_BN_CLICKED(IDC_EDGE_POINT, OnEdgePoint)
  ON_WM_SIZE()
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CSinglePointDlg::CSinglePointDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_bPicking(0),
      m_bKeepFocus(1),
      m_bSolarTime(0),
      m_bShowCumulative(1),
      m_strTestHeight("1.35"),
      m_bSafety(0),
      m_nSafetyMinutes(0),
      m_hIcon(NULL),
      m_docTie([] { CloseSinglePointDlg(); }) {
  // Done in the constructor so that the template is known before the window is created from it.
  RegisterTemplate();
  m_obstructionIds.setLogicalLength(0);
  m_obstructionIds.setGrowLength(8);
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDI_DIALOG);
}

void CSinglePointDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SAFETY_MINUTES, m_editSafety);
  DDX_Control(pDX, IDC_HEIGHT, m_editHeight);
  DDX_Control(pDX, IDC_START_TEXT, m_staticStart);
  DDX_Control(pDX, IDC_END_TEXT, m_staticEnd);
  DDX_Control(pDX, IDC_HEIGHT_LABEL, m_labelHeight);
  DDX_Control(pDX, IDC_EDGE_POINT, m_checkEdge);
  DDX_Control(pDX, IDC_LIST, m_list);
  DDX_Control(pDX, IDC_DISPLAY, m_display);
  // The height is exchanged as plain text, so its range is not checked here; OnOK does that before
  // it calls UpdateData.
  DDX_Text(pDX, IDC_HEIGHT, m_strTestHeight);
  DDX_Check(pDX, IDC_SAFETY, m_bSafety);
  auto margin = [&] {
    DDX_NamedInt(pDX, IDC_SAFETY_MINUTES, m_nSafetyMinutes, -kMaxSafetyMinutes, kMaxSafetyMinutes, kSafetyName);
  };
  if (pDX->m_bSaveAndValidate && !m_bSafety) {
    // A margin that does not apply is taken when it reads and refused without
    // a word: its edit is disabled, so a refusal could not be mended.
    KdQuietExchange quiet;
    margin();
  } else {
    margin();
  }
}

bool CSinglePointDlg::TakeSafetyMinutes(bool tell) {
  // Reads the controls directly instead of calling UpdateData, so the height and other members
  // stay as they are. Without a window or edit there is nothing to read, and the stored values
  // stand.
  CWnd* edit = m_hWnd != NULL ? GetDlgItem(IDC_SAFETY_MINUTES) : nullptr;
  if (edit == nullptr) return true;
  m_bSafety = IsDlgButtonChecked(IDC_SAFETY) == BST_CHECKED ? 1 : 0;
  // An unticked box makes the edit irrelevant: its text is not read and m_nSafetyMinutes keeps its
  // value.
  if (!m_bSafety) return true;
  CString text;
  edit->GetWindowText(text);
  if (KdReadTypedInt(text, -kMaxSafetyMinutes, kMaxSafetyMinutes, m_nSafetyMinutes)) return true;
  if (tell) KdCheckNamedIntEdit(*this, *edit, -kMaxSafetyMinutes, kMaxSafetyMinutes, kSafetyName);
  return false;
}

int WithSafetyMargin(int minutes, int margin) {
  // Summed in 64 bits so that two large ints cannot overflow before the clamp. For example, 100
  // lit minutes with a margin of -150 give 0, and with 30 they give 130.
  const long long sum = (long long)minutes + margin;
  return sum < 0 ? 0 : sum > INT_MAX ? INT_MAX : (int)sum;
}

BOOL CSinglePointDlg::OnInitDialog() {
  // The base class runs the first data exchange, which attaches the control members. The calls on
  // them below depend on that.
  CAcUiDialog::OnInitDialog();
  m_docTie.TieToCurrent();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_labelHeight.SetWindowText(CString("测试点高") + "(米)" + "：");
  m_editHeight.SetRange(0, 8848);
  // No decimals, since the margin is read back as a whole number of minutes.
  m_editSafety.m_nDecimals = 0;
  m_editSafety.SetRange(-kMaxSafetyMinutes, kMaxSafetyMinutes);
  SetControlProperty(kResize, sizeof kResize / sizeof kResize[0]);

  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
  CRect client;
  m_list.GetClientRect(&client);
  // The four columns fill the client width exactly: at 600 pixels w is 100, giving 40, 200, 200
  // and 160.
  int w = client.Width() / 6;
  m_list.InsertColumn(0, "编号", LVCFMT_LEFT, 40);
  m_list.InsertColumn(1, "累计日照", LVCFMT_LEFT, 2 * w);
  m_list.InsertColumn(2, "最大连续日照", LVCFMT_LEFT, 2 * w);
  m_list.InsertColumn(3, "测试点高", LVCFMT_LEFT, client.Width() - 4 * w - 40);

  // Without a main panel the window works in Beijing time, and the cursor display keeps the
  // constructor's cumulative setting.
  m_bSolarTime = g_pMainDlg != nullptr && g_pMainDlg->m_bBeijingTime == 0 ? 1 : 0;
  m_editSafety.EnableWindow(m_bSafety == 1);
  if (g_pMainDlg != nullptr) m_bShowCumulative = g_pMainDlg->m_nStatMode == 1 ? 1 : 0;
  SetWindowText(m_bSolarTime == 1 ? "单点分析(太阳时)" : "单点分析(北京时)");
  LayoutListAndDisplay();
  // Removes the template's caption from the display box, so it stays blank until there is a
  // read-out.
  m_display.SetWindowText("");
  return TRUE;
}

void CSinglePointDlg::LayoutListAndDisplay() {
  // WM_SIZE can arrive while the dialog is still being created, before the list and display are
  // attached.
  if (m_list.m_hWnd == NULL || m_display.m_hWnd == NULL) return;
  CRect list, client;
  m_list.GetWindowRect(&list);
  // GetWindowRect answers screen coordinates, while MoveWindow on a child expects those of the
  // parent's client area.
  ScreenToClient(&list);
  GetClientRect(&client);
  m_display.MoveWindow(CRect(list.right + 5, list.top, client.right - 5, list.bottom));
  CRect listClient;
  m_list.GetClientRect(&listClient);
  int w = listClient.Width() / 6;
  m_list.SetColumnWidth(1, 2 * w);
  m_list.SetColumnWidth(2, 2 * w);
  // The last column takes what remains after the two result columns and the 40 pixels given to
  // column 0 at creation.
  m_list.SetColumnWidth(3, listClient.Width() - 4 * w - 40);
}

void CSinglePointDlg::OnSize(UINT nType, int cx, int cy) {
  CAcUiDialog::OnSize(nType, cx, cy);
  // A minimized window has no useful client size, and laying out from it would collapse the
  // display box and columns.
  if (nType != SIZE_MINIMIZED) LayoutListAndDisplay();
}

void CSinglePointDlg::ClearStalePicking() {
  // During a run the flag is genuine and must stay, as it blocks a second pick and the closing of
  // the window.
  if (m_bPicking == 0 || IsSinglePointRunActive()) return;
  m_bPicking = 0;
  if (CWnd* pick = GetDlgItem(IDC_PICK)) pick->EnableWindow(TRUE);
}

// Reached from the pick button without a message map entry, because IDC_PICK equals IDOK. The base
// OnOK is not called: it would end the dialog, which is wrong for a modeless window.
void CSinglePointDlg::OnOK() {
  ClearStalePicking();
  if (m_bPicking == 1) return;  // the run's loop is waiting for a point already
  // The run reads the height as the edit shows it: never an empty or
  // unusable one as if it were 0.
  CString height;
  GetDlgItemText(IDC_HEIGHT, height);
  double h = 0;
  // Both limits are accepted, so 0 and 8848 pass. Text that does not parse is refused here, before
  // any flag changes.
  if (!ParseRealText(height, h) || h < 0 || h > 8848) {
    TellRefusal("测试点高应在0到8848米之间,请重新输入!", {});
    GotoDlgCtrl(GetDlgItem(IDC_HEIGHT));
    return;
  }
  if (!UpdateData(TRUE)) return;
  // The keep-focus answer is taken from this flag, so clearing it lets the drawing have the focus
  // for the pick. PreTranslateMessage sets it again once the mouse moves over the window.
  m_bKeepFocus = 0;
  if (CWnd* pick = GetDlgItem(IDC_PICK)) pick->EnableWindow(FALSE);
  // Set before the command is sent, so the window already counts as picking when the run begins.
  m_bPicking = 1;
  SendMsgToAutoCAD("spfx\n");
}

void CSinglePointDlg::OnDrawTable() {
  ResourceScope resources;
  ClearStalePicking();
  CWnd* frame = acedGetAcadFrame();
  if (m_bPicking) {
    // The leading Enter ends the pending pick.
    SendMsgToAutoCAD("\nhrzb\n");
    if (frame != nullptr) frame->SetForegroundWindow();
    // The pick is being ended by the typed Enter, so the window stops counting as picking at once.
    m_bPicking = 0;
  } else {
    if (frame != nullptr) frame->SetForegroundWindow();
    SendMsgToAutoCAD("hrzb\n");
  }
}

bool CSinglePointDlg::WriteExport(const CString& path) {
  // Written beside the chosen file and moved over it: a failure keeps it.
  // output: read by other programs
  CFileBeside file(path);
  // Failure to open stops here with nothing written.
  if (!file.Open(CFile::typeText)) return false;
  file.WriteString("\n");
  file.WriteString(m_bSolarTime == 1 ? "(时间段为真太阳时)" : "(时间段为北京时)");
  file.WriteString("\n");
  // New rows go in at index 0, so the highest index is the oldest point. With three points the
  // rows are written as 2, 1, 0.
  for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
    // The number fills at least 6 bytes and the cumulative text at least 48, so the last text
    // lines up. The height column is not exported.
    CString line = PadRight(m_list.GetItemText(row, 0), 6);
    line += PadRight(m_list.GetItemText(row, 1), 48);
    line += m_list.GetItemText(row, 2);
    file.WriteString(line + "\n");
  }
  // The move into place can fail as well, so success is known only after the commit.
  return file.Commit() != FALSE;
}

void CSinglePointDlg::OnExport() {
  CFileDialog dlg(FALSE, "txt", "tambertemp.txt", OFN_OVERWRITEPROMPT, NULL, this);
  // Cancelling the file dialog is not an error: nothing is written or reported.
  if (dlg.DoModal() != IDOK) return;
  if (!WriteExport(dlg.GetPathName())) ReportFileFailure("创建文件失败!", dlg.GetPathName());
}

// Handles the exit button, since IDC_CLOSE equals IDCANCEL, and also Esc and the caption's close
// box. As with OnOK, the base version must not run on a modeless window; CloseSinglePointDlg takes
// its place.
void CSinglePointDlg::OnCancel() {
  ClearStalePicking();
  // While a run is picking, the request is ignored and the window stays, because the run still
  // fills it.
  if (m_bPicking == 1) return;
  if (!UpdateData(TRUE)) return;  // a refused value: told, selected, the window stays
  m_bPicking = 0;
  CloseSinglePointDlg();
}

LRESULT CSinglePointDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The document tie sees a message before the dialog does. The lambda is the way on to normal MFC
  // handling, so a message the tie holds back never reaches the button handlers.
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDC_CLOSE},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CSinglePointDlg::PostNcDestroy() {
  // The last message a window gets, so the object may be freed here. It deletes itself when the
  // release helper answers false, and no member may be touched after that.
  if (!ReleaseModelessWindow(this, g_pSinglePointDlg)) delete this;
}

void CSinglePointDlg::OnSetfocusHeight() {
  m_bKeepFocus = 1;
  // Makes the button usable again after OnOK disabled it. m_bPicking is left alone, so during a
  // run a press still returns early in OnOK.
  if (CWnd* pick = GetDlgItem(IDC_PICK)) pick->EnableWindow(TRUE);
}

void CSinglePointDlg::OnSafetyCheck() {
  // Enabled first: a margin refused as the box is ticked is selected for mending.
  m_editSafety.EnableWindow(IsDlgButtonChecked(IDC_SAFETY) == BST_CHECKED);
  UpdateData(TRUE);
  // The exchange reads the check box before the margin, so m_bSafety is current even when the
  // margin is refused. The edit then stays enabled for correction.
  m_editSafety.EnableWindow(m_bSafety == 1);
}

void CSinglePointDlg::OnEdgePoint() {}

LRESULT CSinglePointDlg::OnKeepFocus(WPARAM, LPARAM) { return AnswerKeepFocus(*this, m_bKeepFocus); }

LRESULT CSinglePointDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CSinglePointDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

BOOL CSinglePointDlg::PreTranslateMessage(MSG* pMsg) {
  // The first mouse move over the window after a pick was started takes activation back. Setting
  // the flag keeps later moves from repeating it.
  if (pMsg->message == WM_MOUSEMOVE && m_bKeepFocus == 0) {
    SetActiveWindow();
    m_bKeepFocus = 1;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

int CSinglePointDlg::InsertResultRow(int number) {
  CString text;
  text.Format("%d", number);
  // Inserting at 0 pushes the older rows down by one, so a row index kept from an earlier call no
  // longer names the same point.
  return m_list.InsertItem(0, text);
}

void CSinglePointDlg::SetResultTexts(int row, const char* cumulative, const char* longest,
                                     const char* height) {
  m_list.SetItemText(row, 1, cumulative);
  m_list.SetItemText(row, 2, longest);
  m_list.SetItemText(row, 3, height);
}

void CSinglePointDlg::SelectRow(int row) {
  // The second argument is the mask of bits to change; it must name both states or they would not
  // be set.
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int OpenSinglePointDlg(UINT templateId) {
  // An open window counts as success and is left as it is, with its rows and settings.
  if (g_pSinglePointDlg != nullptr) return 1;
  ResourceScope resources;
  if (!CreateModelessWindow(g_pSinglePointDlg, templateId, [] { CloseSinglePointDlg(); })) return 0;
  CSinglePointDlg* dlg = g_pSinglePointDlg;
  dlg->ShowWindow(SW_SHOW);
  // The main panel is hidden after creation has succeeded, so a failure leaves it on the screen.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  return 1;
}

void CloseSinglePointDlg() {
  if (g_pSinglePointDlg == nullptr) return;
  // Unlike OnCancel, this does not refuse during a pick, so the window can be taken down when its
  // drawing closes or the module unloads. The picking flag is dropped as part of closing.
  CloseModelessWindow(g_pSinglePointDlg, [](CSinglePointDlg& dlg) { dlg.m_bPicking = 0; }, ShowMainPanelWindow);
}
