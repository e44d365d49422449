/*
 * Turns drawn objects into window groups and runs the modeless dialog that holds the parameters
 * those groups receive. Typed values go from the edits into the dialog's members, are gathered by
 * GetParams into a CWindowDefineParams, and from there go into a group by ApplyTo or into
 * defwindow.dat through kDefWindowCodec. FieldFault is the range rule shared by the file reader
 * and the edit-by-edit taking, so a stored value is also a usable one. The functions meet through
 * g_pWinDefineDlg, and GetParams sees fresh text only after CommitTyped or one of the Take methods
 * has run. For one object the block comes first, then the group's record, which needs the block's
 * id, and the label last.
 */
#include "WindowDefine.h"

#include "AskAgain.h"
#include "Refusal.h"

#include <cmath>
#include <new>
#include <vector>

#include "ActVars.h"
#include "DrawingRoutines.h"
#include "DrawingToolHooks.h"
#include "FileBeside.h"
#include "GeomHelpers.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "SettingsFiles.h"
#include "StoreyLimits.h"
#include "TamberNames.h"
#include "TextSpec.h"
#include "TypedTake.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "radove60.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"

// Null while there is no dialog. The pointer can be set while the window handle is still NULL, so
// code that touches the controls tests m_hWnd as well.
CWinDefineDlg* g_pWinDefineDlg = nullptr;

namespace {

const double kPi = 3.14159265358979323846;
const double kHalfPi = 1.5707963267948966;
// What a define dialog and defwindow.dat take: floors as the lay-out
// dialog's, lengths as the window height edit's.
const int kMaxDefineFloors = 1000;
const double kMaxDefineLength = 1000.0;
// The number edit's range.
const int kMaxDefineNumber = 9999999;

// The edit ids here are also the keys of kLengthEdits and FieldFault, and the button id 3 is the
// one the message map ties to OnDefine, so a changed id must be changed in those places too.
const AFX_DLGITEM kItems[] = {
    DLG_GROUPBOX("窗户参数", CWinDefineDlg::IDC_PARAMS_BOX, 7, 4, 150, 118, 0),
    DLG_LTEXT("层数：", IDC_STATIC, 14, 18, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_FLOOR_COUNT, 90, 16, 60, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("层高(米)：", IDC_STATIC, 14, 33, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_FLOOR_HEIGHT, 90, 31, 60, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("室内外高差(米)：", IDC_STATIC, 14, 48, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_HEIGHT_DIFF, 90, 46, 60, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("窗台高(米)：", IDC_STATIC, 14, 63, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_SILL_HEIGHT, 90, 61, 60, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("窗宽(米)：", IDC_STATIC, 14, 78, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_WINDOW_WIDTH, 90, 76, 60, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("窗高(米)：", IDC_STATIC, 14, 93, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_WINDOW_HEIGHT, 90, 91, 60, 13, ES_AUTOHSCROLL),
    DLG_LTEXT("编号：", IDC_STATIC, 14, 108, 70, 8, 0),
    DLG_EDITTEXT(CWinDefineDlg::IDC_NUMBER, 90, 106, 60, 13, ES_AUTOHSCROLL),
    DLG_PUSHBUTTON("定义", 3, 30, 128, 45, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 90, 128, 45, 14, 0),
};

const AFX_DLGTEMPLATE kTemplate = {
    CWinDefineDlg::IDD, "定义窗户", 0, 0, 164, 148,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Called from the dialog's constructor, so the template is known before the window is created; the
// static flag keeps later dialogs from registering it again.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

void HideMainPanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
}

void ShowMainPanelAgain() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowAgain();
}

void ShowDialogIfHidden() {
  if (g_pWinDefineDlg != nullptr && g_pWinDefineDlg->m_hWnd != NULL &&
      !g_pWinDefineDlg->IsWindowVisible())
    g_pWinDefineDlg->ShowWindow(SW_SHOW);
}

// The unload: what can be taken is saved, then the dialog goes.
void DestroyFromRegistry() { DestroyWinDefineDlg(); }

// Gives DXF group 0, such as LINE or INSERT. It is trimmed because the callers compare it for
// exact equality and also put it into a selection filter.
CString TypeName(AcDbObjectId id) {
  CString type;
  GetEntData(id, 0, type);
  type.Trim();
  return type;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameters and their file
// ---------------------------------------------------------------------------

CWindowDefineParams::CWindowDefineParams()
    : m_nFloorCount(7),
      m_dFloorHeight(3.0),
      m_dHeightDiff(0.45),
      m_dSillHeight(0.9),
      m_dWindowWidth(1.5),
      m_dWindowHeight(1.8) {}

// Fills the six shared values alone; the number, angle, insertion point and block id differ for
// each window and are set by DefineWindowFromEntity.
void CWindowDefineParams::ApplyTo(CWindowGroup& group) const {
  group.m_nFloorCount = m_nFloorCount;
  group.m_dFloorHeight = m_dFloorHeight;
  group.m_dHeightDiff = m_dHeightDiff;
  group.m_dSillHeight = m_dSillHeight;
  group.m_dWindowWidth = m_dWindowWidth;
  group.m_dWindowHeight = m_dWindowHeight;
}

bool CWindowDefineParams::InRange() const { return FirstOutOfRange() == 0; }

namespace {

// The lengths of the parameters by their edits (shared by the lay-out and
// definition windows), with their floor rule.
const struct {
  // Ties an edit to its member, its rule and its label, so checking, taking and finding faults can
  // loop over one table. The floor count is handled apart because it is an int and the member
  // pointer is to a double.
  int edit;
  double CWindowDefineParams::*member;
  WindowValue which;
  const char* label;
} kLengthEdits[] = {
    {CWinDefineDlg::IDC_FLOOR_HEIGHT, &CWindowDefineParams::m_dFloorHeight, WindowValue::kFloorHeight, "层高"},
    {CWinDefineDlg::IDC_HEIGHT_DIFF, &CWindowDefineParams::m_dHeightDiff, WindowValue::kHeightDiff, "室内外高差"},
    {CWinDefineDlg::IDC_SILL_HEIGHT, &CWindowDefineParams::m_dSillHeight, WindowValue::kSillHeight, "窗台高"},
    {CWinDefineDlg::IDC_WINDOW_WIDTH, &CWindowDefineParams::m_dWindowWidth, WindowValue::kWindowWidth, "窗宽"},
    {CWinDefineDlg::IDC_WINDOW_HEIGHT, &CWindowDefineParams::m_dWindowHeight, WindowValue::kWindowHeight, "窗高"},
};

}  // namespace

// An empty string means no fault. The floor count passes from 1 to 1000, so 0 and 1001 are
// refused; a length must pass the plain range first and then the floor rule of its kind.
CString CWindowDefineParams::FieldFault(int edit) const {
  if (edit == CWinDefineDlg::IDC_FLOOR_COUNT)
    return m_nFloorCount >= 1 && m_nFloorCount <= kMaxDefineFloors ? CString() : CString("层数应在1到1000之间!");
  for (const auto& l : kLengthEdits) {
    if (l.edit != edit) continue;
    const double v = this->*l.member;
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= 0 && v <= kMaxDefineLength)) return "尺寸应在0到1000米之间!";
    // What the buttons refuse is never stored either.
    const char* fault = WindowValueFault(l.which, v);
    return fault != nullptr ? CString(fault) : CString();
  }
  // An id that is none of the six edits has nothing to refuse.
  return CString();
}

// Goes through the edits in the order they stand in the dialog, so the topmost fault is the one
// reported. why is left as it was when there is no fault.
int CWindowDefineParams::FirstOutOfRange(CString* why) const {
  // Edit ids shared by the lay-out and definition windows.
  for (int edit : {CWinDefineDlg::IDC_FLOOR_COUNT, CWinDefineDlg::IDC_FLOOR_HEIGHT, CWinDefineDlg::IDC_HEIGHT_DIFF,
                   CWinDefineDlg::IDC_SILL_HEIGHT, CWinDefineDlg::IDC_WINDOW_WIDTH, CWinDefineDlg::IDC_WINDOW_HEIGHT}) {
    const CString fault = FieldFault(edit);
    if (fault.IsEmpty()) continue;
    if (why) *why = fault;
    return edit;
  }
  return 0;
}

// Pairs the lengths in p with their edits, so a refusal can select the right one. It judges the
// values passed in, not the text now in the window, and leaves out the floor count.
bool CheckWindowParamEdits(CWnd& window, const CWindowDefineParams& p, const char* floorMessage) {
  std::vector<WindowEditValue> edits;
  for (const auto& l : kLengthEdits) edits.push_back({l.which, p.*l.member, l.edit});
  return CheckWindowEdits(window, edits, floorMessage);
}

CWindowDefineParams TakeWindowParamEdits(
    CWnd& window, const CWindowDefineParams& saved,
    const std::function<void(const char*, const CString&, const CString&)>& notKept) {
  std::vector<EachTypedEdit> edits = {{CWinDefineDlg::IDC_FLOOR_COUNT, "层数", true}};
  for (const auto& l : kLengthEdits) edits.push_back({l.edit, l.label, false});
  // Starts as a copy of the saved values, so an edit that is refused simply leaves its field
  // alone.
  CWindowDefineParams taken = saved;
  // The two lambdas turn an edit id into a reference to its field, the floor count for the int and
  // a kLengthEdits lookup for the doubles. An empty notKept is replaced by a function that does
  // nothing, because calling an empty std::function throws.
  TakeEachTypedEdit(
      window, edits, saved, taken, [](CWindowDefineParams& p, int) -> int& { return p.m_nFloorCount; },
      [](CWindowDefineParams& p, int edit) -> double& {
        for (const auto& l : kLengthEdits)
          if (l.edit == edit) return p.*l.member;
        return p.m_dFloorHeight;  // not reached: every real edit is listed
      },
      [](const CWindowDefineParams& p, int edit) { return p.FieldFault(edit); },
      notKept ? notKept : std::function<void(const char*, const CString&, const CString&)>(
                              [](const char*, const CString&, const CString&) {}));
  return taken;
}

bool CWindowDefineParams::operator==(const CWindowDefineParams& o) const {
  // Exact comparison without a tolerance is enough for the codec: the archive stores the bytes of
  // each double, so an unchanged value comes back identical.
  return m_nFloorCount == o.m_nFloorCount && m_dFloorHeight == o.m_dFloorHeight && m_dHeightDiff == o.m_dHeightDiff &&
         m_dSillHeight == o.m_dSillHeight && m_dWindowWidth == o.m_dWindowWidth && m_dWindowHeight == o.m_dWindowHeight;
}

namespace {

// Reads into a local first, so out keeps its old values when the bytes run short or a value is out
// of range.
bool ParseDefWindow(const std::string& bytes, CWindowDefineParams& out, CString& why) {
  CWindowDefineParams read;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        // The file order is not the member order: the floor count sits at byte 8, between two
        // doubles, and the sill height and width come before the height difference. It makes 8 + 4
        // + 4 * 8 = 44 bytes and must stay in step with FormatDefWindow, or old files would be
        // read into the wrong fields.
        ar >> read.m_dFloorHeight >> read.m_nFloorCount >> read.m_dSillHeight >> read.m_dWindowWidth >>
            read.m_dHeightDiff >> read.m_dWindowHeight;
      })) {
    why = "文件不完整";
    return false;
  }
  // A file of the right length can still hold unusable values; one bad value rejects the whole
  // file, with FieldFault's text as the reason.
  if (read.FirstOutOfRange(&why) != 0) return false;
  out = read;
  return true;
}

std::string FormatDefWindow(const CWindowDefineParams& p) {
  return KdArchiveBytes([&](CArchive& ar) {
    ar << p.m_dFloorHeight << p.m_nFloorCount << p.m_dSillHeight << p.m_dWindowWidth << p.m_dHeightDiff
       << p.m_dWindowHeight;
  });
}

bool SameDefWindow(const CWindowDefineParams& a, const CWindowDefineParams& b) { return a == b; }

}  // namespace

const KdCodec<CWindowDefineParams> kDefWindowCodec = {"defwindow.dat", ParseDefWindow, FormatDefWindow, SameDefWindow};

// Callers pass params already holding what they want on failure, since a false answer leaves it
// alone. A file that is simply absent is passed over silently, while one that is there but of no
// use is reported.
bool ReadDefWindowFile(const CString& path, CWindowDefineParams& params) {
  if (path.IsEmpty()) return false;
  switch (KdReadSettingsFile(kDefWindowCodec, path, params)) {
    case KdFileRead::Read:
      return true;
    case KdFileRead::Damaged:
      ReportSettingsDefaults(path);
      return false;
    case KdFileRead::Missing:
      if (FileExist(path)) ReportSettingsDefaults(path);  // there but unreadable
      return false;
  }
  return false;
}

bool WriteDefWindowFile(const CString& path, const CWindowDefineParams& params) {
  // An empty path comes from SettingsPath when there is no install folder; nothing is tried and
  // the caller gets false.
  if (path.IsEmpty()) return false;
  return KdWriteSettingsFile(kDefWindowCodec, params, path);
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinDefineDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CWinDefineDlg, CAcUiDialog)
  ON_BN_CLICKED(3, OnDefine)
  ON_EN_CHANGE(IDC_WINDOW_WIDTH, OnWidthChange)
  ON_COMMAND(IDCLOSE, OnCloseCommand)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CWinDefineDlg::CWinDefineDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_strFileName("defwindow.dat"),
      m_nFloorCount(7),
      m_dFloorHeight(3.0),
      m_dHeightDiff(0.45),
      m_dSillHeight(0.9),
      m_dWindowWidth(1.5),
      m_dWindowHeight(0),
      m_bMouseInside(true),
      m_hIcon(NULL) {
  // Must come before the window is created, because creation looks the template up by its id.
  RegisterTemplate();
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDI_DIALOG);
}

void CWinDefineDlg::DoDataExchange(CDataExchange* pDX) {
  // The two controls are attached on the first exchange, which the base OnInitDialog runs, so
  // SetRange and SetValue may be used on them after that. The number edit has no member here;
  // CheckWindowNumber and GetWindowNumber read it directly.
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WINDOW_HEIGHT, m_editWindowHeight);
  DDX_Control(pDX, IDC_NUMBER, m_editNumber);
  // The ranges a window group's record and defwindow.dat keep (a group of
  // more floors would be refused when read back).
  DDX_NamedInt(pDX, IDC_FLOOR_COUNT, m_nFloorCount, 1, kMaxDefineFloors, "层数");
  DDX_NamedDouble(pDX, IDC_FLOOR_HEIGHT, m_dFloorHeight, 0, kMaxDefineLength, "层高");
  DDX_NamedDouble(pDX, IDC_HEIGHT_DIFF, m_dHeightDiff, 0, kMaxDefineLength, "室内外高差");
  DDX_NamedDouble(pDX, IDC_SILL_HEIGHT, m_dSillHeight, 0, kMaxDefineLength, "窗台高");
  DDX_NamedDouble(pDX, IDC_WINDOW_WIDTH, m_dWindowWidth, 0, kMaxDefineLength, "窗宽");
  DDX_NamedDouble(pDX, IDC_WINDOW_HEIGHT, m_dWindowHeight, 0, kMaxDefineLength, "窗高");
}

// The name is appended without a separator, so the install path has to end in one. An empty result
// tells the reader and the writer that there is no place for the file.
CString CWinDefineDlg::SettingsPath() const {
  CString folder = GetInstallPath();
  if (folder.IsEmpty()) return CString();
  return folder + m_strFileName;
}

BOOL CWinDefineDlg::OnInitDialog() {
  // Has to run first: it attaches the number and window height controls used below.
  CAcUiDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_editNumber.SetRange(1, kMaxDefineNumber);
  // Proposes one above the highest number in use: with 12 as the highest, the edit shows 13.
  SetWindowNumber(GetMaxWindowNumber() + 1);
  m_editWindowHeight.SetRange(0, kMaxDefineLength);
  ShowSavedMembers();
  // The values read become the first accepted ones, so a refusal before any commit falls back to
  // the file's values or the defaults.
  m_accepted = GetParams();
  UpdateData(FALSE);
  // Set last, after the edits are filled: from here on closing may write the file.
  m_bValuesShown = true;
  return TRUE;
}

// Reads the members, not the edits; text typed since the last commit or take is not in it.
CWindowDefineParams CWinDefineDlg::GetParams() const {
  CWindowDefineParams p;
  p.m_nFloorCount = m_nFloorCount;
  p.m_dFloorHeight = m_dFloorHeight;
  p.m_dHeightDiff = m_dHeightDiff;
  p.m_dSillHeight = m_dSillHeight;
  p.m_dWindowWidth = m_dWindowWidth;
  p.m_dWindowHeight = m_dWindowHeight;
  return p;
}

int CWinDefineDlg::GetWindowNumber() const { return int(m_editNumber.GetValue()); }

void CWinDefineDlg::SetWindowNumber(int number) { m_editNumber.SetValue(number, 0); }

bool CWinDefineDlg::CheckWindowNumber() {
  return KdCheckNamedIntEdit(*this, m_editNumber, 1, kMaxDefineNumber, "编号");
}

// Works on the members, so it is called after the edits have been taken into them. The null floor
// message means that no special wording is given for a low floor height.
bool CWinDefineDlg::CheckFloorValues() { return CheckWindowParamEdits(*this, GetParams(), nullptr); }

void CWinDefineDlg::OnDefine() {
  // What was typed is taken first; a refused value (told, its edit selected)
  // starts nothing.
  if (!CommitTyped() || !CheckWindowNumber() || !CheckFloorValues()) return;
  // Shows the committed values again, so the edits have the same form as the numbers that will be
  // used.
  UpdateData(FALSE);
  // The work is typed to the host as a command instead of being done in the button handler, so its
  // prompts run as a normal command.
  if (IsWindowVisible()) SendMsgToAutoCAD("WINDEFINE\n");
}

void CWinDefineDlg::OnWidthChange() {
  // The values that can be taken are; the edit being typed keeps its text
  // (showing it again would put the caret first: "1.5" would become 51).
  // None is accepted yet: "1e3" on the way to "1e308" is no value to keep.
  TakeWhatCanBeTaken();
}

void CWinDefineDlg::SetParams(const CWindowDefineParams& p) {
  // Sets the members and leaves the edits alone; the caller decides whether to follow with
  // UpdateData(FALSE).
  m_nFloorCount = p.m_nFloorCount;
  m_dFloorHeight = p.m_dFloorHeight;
  m_dHeightDiff = p.m_dHeightDiff;
  m_dSillHeight = p.m_dSillHeight;
  m_dWindowWidth = p.m_dWindowWidth;
  m_dWindowHeight = p.m_dWindowHeight;
}

// All or nothing: either the whole set of values passes both checks and becomes the accepted one,
// or the members end as they began.
bool CWinDefineDlg::CommitTyped() {
  // A value the range check or the floor rule refused (told, its edit
  // selected) leaves the last good ones: none is kept, so none is stored.
  const auto fields = std::tie(m_nFloorCount, m_dFloorHeight, m_dHeightDiff, m_dSillHeight, m_dWindowWidth,
                               m_dWindowHeight);
  // fields refers to the members themselves, while kept is a copy of their values; it must be made
  // before CommitTypedValues writes through fields.
  const auto kept = std::make_tuple(m_nFloorCount, m_dFloorHeight, m_dHeightDiff, m_dSillHeight, m_dWindowWidth,
                                    m_dWindowHeight);
  if (!CommitTypedValues(*this, fields)) return false;
  if (CheckFloorValues()) {
    m_accepted = GetParams();
    return true;
  }
  // The range check let these values through but the floor rule did not, so the members already
  // hold them and are put back.
  std::tie(m_nFloorCount, m_dFloorHeight, m_dHeightDiff, m_dSillHeight, m_dWindowWidth, m_dWindowHeight) = kept;
  return false;
}

void CWinDefineDlg::TakeWhatCanBeTaken(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) {
  // The present members serve as the fallback, and m_accepted is not touched; that is what makes
  // this usable on each keystroke.
  SetParams(TakeWindowParamEdits(*this, GetParams(), notKept));
}

void CWinDefineDlg::TakeFromAccepted(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) {
  // Going back to the accepted values first drops what OnWidthChange took in passing. With 1.5
  // accepted, if 200 was taken on the way to a refused 2000, the width returns to 1.5 and not to
  // 200.
  SetParams(m_accepted);
  TakeWhatCanBeTaken(notKept);
  m_accepted = GetParams();
}

void CWinDefineDlg::ShowSavedMembers() {
  // Starts with the defaults, which survive a failed read. This fills the members; OnInitDialog
  // shows them afterwards.
  CWindowDefineParams params;
  ReadDefWindowFile(SettingsPath(), params);  // defaults when it cannot be read
  SetParams(params);
}

void CWinDefineDlg::OnOK() {}  // Enter neither commits nor closes

// The Exit button and Esc both arrive here as IDCANCEL. The window may stay open, since
// CloseWinDefineDlg refuses to close over a bad value.
void CWinDefineDlg::OnCancel() { CloseWinDefineDlg(); }

void CWinDefineDlg::OnCloseCommand() { CloseWinDefineDlg(); }

void CWinDefineDlg::PostNcDestroy() {
  // The last call the window gets. When ReleaseModelessWindow answers false the object deletes
  // itself here, so nothing may use it afterwards.
  if (!ReleaseModelessWindow(this, g_pWinDefineDlg)) delete this;
}

LRESULT CWinDefineDlg::OnKeepFocus(WPARAM, LPARAM) {
  // The answer is fixed before the cursor is looked at: the first query after the mouse has left
  // still gives 1, and the next gives 0 unless a mouse move came in between.
  LRESULT answer = m_bMouseInside ? 1 : 0;
  POINT cursor;
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  // The client rectangle was turned into screen coordinates because GetCursorPos reports those. A
  // cursor that cannot be read counts as outside.
  if (!GetCursorPos(&cursor) || !client.PtInRect(CPoint(cursor.x, cursor.y))) {
    m_bMouseInside = false;
    // Without a word: a refused value is told by the route that uses it.
    TakeFromAccepted();
  }
  return answer;
}

BOOL CWinDefineDlg::PreTranslateMessage(MSG* pMsg) {
  // Moves over the edits and buttons pass through here too, before they are dispatched, so
  // entering over a control also counts. The flag keeps the window from being activated again on
  // each further move.
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseInside) {
    SetActiveWindow();
    m_bMouseInside = true;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

bool OpenWinDefineDlg(UINT templateId) {
  ResourceScope resources;
  // At most one dialog exists: a second call shows the one there is instead of creating another.
  if (g_pWinDefineDlg != nullptr) {
    if (g_pWinDefineDlg->m_hWnd != NULL) g_pWinDefineDlg->ShowWindow(SW_SHOW);
    HideMainPanel();
    return true;
  }
  const ModelessMade made = MakeModelessWindow(g_pWinDefineDlg, templateId, DestroyFromRegistry, [] {
    return new CWinDefineDlg(acedGetAcadFrame());
  });
  // Tested before the panel is hidden, so a failed creation does not take the main panel off the
  // screen.
  if (made != ModelessMade::kWhole) {
    TellFailure("\nUnable to create the dialog.\n");  // memory short is std::bad_alloc, told by the guard
    return false;
  }
  g_pWinDefineDlg->ShowWindow(SW_SHOW);
  HideMainPanel();
  return true;
}

namespace {

// Writes defwindow.dat (a failure told naming the file) when the window
// showed its values, destroys the dialog and shows the main panel again.
bool SaveAndDestroy(CWinDefineDlg*) {
  // Runs the save step on the dialog while its members still exist, and hands over the step that
  // brings the main panel back.
  return CloseModelessWindow(
      g_pWinDefineDlg,
      [](CWinDefineDlg& dlg) {
        if (dlg.m_hWnd == NULL) return;
        // An empty path skips the writing when the window never showed its values. A failed write
        // is reported but does not hold up the closing.
        const CString path = dlg.m_bValuesShown ? dlg.SettingsPath() : CString();
        if (!path.IsEmpty() && !WriteDefWindowFile(path, dlg.GetParams())) ReportFileNotSaved(path);
      },
      ShowMainPanelAgain);
}

}  // namespace

bool CloseWinDefineDlg() {
  CWinDefineDlg* dlg = g_pWinDefineDlg;
  if (dlg == nullptr) {
    ShowMainPanelAgain();
    return true;
  }
  if (dlg->m_hWnd != NULL) {
    // A refused value keeps the window open with its edit selected, told
    // once; nothing is written.
    if (!dlg->CommitTyped()) return false;
    CString why;
    // Checks with the file's own codec that what is about to be written could be read back, before
    // anything is cancelled or destroyed.
    if (!KdTakesBack(kDefWindowCodec, dlg->GetParams(), &why)) {
      TellRefusal(why, {MB_ICONEXCLAMATION});
      dlg->GotoDlgCtrl(dlg->GetDlgItem(dlg->GetParams().FirstOutOfRange()));
      return false;
    }
  }
  // Comes after the refusals, so a dialog that stays open leaves the running command alone.
  CancelCommandLine();
  return SaveAndDestroy(dlg);
}

void DestroyWinDefineDlg() {
  CWinDefineDlg* dlg = g_pWinDefineDlg;
  if (dlg == nullptr) return;
  // The valid values typed are kept; a refused one keeps the value last
  // accepted, named on the command line.
  if (dlg->m_hWnd != NULL && dlg->m_bValuesShown) dlg->TakeFromAccepted(PrintNotKept);
  SaveAndDestroy(dlg);
}

// ---------------------------------------------------------------------------
// Shared with the lay-out commands
// ---------------------------------------------------------------------------

void GetWindowBlockSpec(CString& spec, double& factor) {
  // The panel's metre radio and its unit scale go together.
  bool metres = std::fabs(GetUnitScale() - 1000.0) >= 1e-5;
  // A unit scale within 1e-5 of 1000 selects the kdwinmm block; a scale of 1, for instance,
  // selects kdwinm.
  const char* name = metres ? "kdwinm" : "kdwinmm";
  // In the "name=path" form INSERT takes the block's definition from the file, even if the drawing
  // already has a block of that name.
  spec = CString(name) + "=" + GetInstallPath() + name + ".dwg";
  factor = metres ? 1.0 : 1000.0;
}

bool InsertWindowBlock(const CString& spec, const AcGePoint3d& at, double xScale,
                       double rotation, AcDbObjectId& block) {
  AcDbObjectId before, after;
  // The last entity is noted before the command and compared afterwards, which is how success is
  // judged; the command's own result is not used.
  GetLastEnt(before);
  {
    // Lives just for this inner block, so the variable is put back as soon as the command has run.
    ActVars inserting;
    inserting.Set("INSUNITS", 6);
    ads_point p = {at.x, at.y, at.z};
    // The arguments follow INSERT's prompts: point, X scale, Y scale, rotation. The rotation is
    // converted from radians, so pi / 2 is passed as 90.
    acedCommand(RTSTR, "_.INSERT", RTSTR, (const char*)spec, RT3DPOINT, p, RTREAL, xScale, RTREAL,
                1.0, RTREAL, rotation * 180.0 / kPi, RTNONE);
  }
  // A new last entity of another type also counts as failure. block is set only past this test.
  if (!GetLastEnt(after) || after == before || TypeName(after) != "INSERT") return false;
  block = after;
  SetLayer(block, KD_RZ_WINGRP);
  return true;
}

double UprightLabelAngle(double angle) {
  // Keeps labels from reading upside down: 200 degrees becomes 380 and then 20, while 90 stays.
  // Exactly 120 and 300 degrees are left as they are.
  if (angle > 2 * kPi / 3 && angle < 5 * kPi / 3) return NormalizeAngle(angle + kPi);
  return angle;
}

void EnsureWindowGroupLayer() {
  ActVars current;  // the layer made; the current one stays
  AddNewLayer(KD_RZ_WINGRP);
}

CString WindowGroupNotSavedText(const CWindowGroup& group, const CString& why) {
  CString text;
  // The reason is cast because Format takes variable arguments, where a C string must be passed
  // for %s.
  text.Format("窗户C%d的窗户组数据未保存：%s", group.m_nNumber, (const char*)why);
  return text;
}

// The group's m_idBlock must already be set: on failure it names the block to erase.
bool WriteNewWindowGroup(const CWindowGroup& group) {
  CString why;
  if (WriteWindowGroupXdata(group, &why)) return true;
  TellFailure("\n" + WindowGroupNotSavedText(group, why));
  AcDbObjectIdArray block;
  block.append(group.m_idBlock);
  EraseSs(block);
  return false;
}

// Uses the extremes and not the average, so crowded points do not pull the centre: (0,0), (4,0),
// (4,2) give (2,1). An empty array gives the origin.
AcGePoint3d GetPointsBoxCentre(const AcGePoint3dArray& points) {
  if (points.length() == 0) return AcGePoint3d(0, 0, 0);
  double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (int i = 1; i < points.length(); ++i) {
    x0 = std::min(x0, points[i].x);
    x1 = std::max(x1, points[i].x);
    y0 = std::min(y0, points[i].y);
    y1 = std::max(y1, points[i].y);
  }
  return AcGePoint3d((x0 + x1) / 2, (y0 + y1) / 2, 0);
}

// ---------------------------------------------------------------------------
// DEFINEWIN
// ---------------------------------------------------------------------------

bool DefineWindowFromEntity(AcDbObjectId entity, bool* refused) {
  // Cleared at the start, so the caller's flag is meaningful on each path. Callers tell a refusal
  // from a failure by it, since both answer false.
  if (refused != nullptr) *refused = false;
  auto refuse = [refused] {
    if (refused != nullptr) *refused = true;
    return false;
  };
  AcDbEntity* ent = nullptr;
  // Opened just to see that the object can be read, and closed at once so the calls below can open
  // it themselves.
  if (acdbOpenAcDbEntity(ent, entity, AcDb::kForRead) != Acad::eOk) return false;
  ent->close();
  // From here on, each way out has to undo the highlight before returning.
  HighLight(entity);
  EnsureWindowGroupLayer();

  CWindowGroup group;
  group.m_strAppName = KD_TAMBERWIN;
  // Asked again for each object and not taken from the dialog's number edit, so windows made in
  // one run follow on from the records already written.
  group.m_nNumber = GetMaxWindowNumber() + 1;
  CWindowDefineParams params;
  // Without a window the defaults of CWindowDefineParams are used: the command works with no
  // dialog.
  if (g_pWinDefineDlg != nullptr && g_pWinDefineDlg->m_hWnd != NULL) {
    // A refused value (told) makes nothing.
    if (!g_pWinDefineDlg->CommitTyped() || !g_pWinDefineDlg->CheckFloorValues()) {
      UnHighLight(entity);
      return refuse();
    }
    params = g_pWinDefineDlg->GetParams();
  }
  params.ApplyTo(group);

  // Window point by the kind of object.
  CString type = TypeName(entity);
  AcGePoint3d at;
  if (type == "LINE") {
    AcGePoint3d a, b;
    GetEntData(entity, 10, a);
    GetEntData(entity, 11, b);
    at = GetMidPt(a, b);
  } else if (type == "LWPOLYLINE" || type == "POLYLINE" || type == "ARC") {
    // A curve is divided into points and the centre of their plan box is used, so for an arc the
    // window point lies off the curve, towards its inside.
    AcGePoint3dArray pts;
    if (!DivideEnt(entity, pts, 12) || pts.length() == 0) {
      UnHighLight(entity);
      return refuse();
    }
    at = GetPointsBoxCentre(pts);
  } else if (type == "INSERT" || type == "CIRCLE") {
    // Group 10 is the insertion point of a block reference and the centre of a circle.
    GetEntData(entity, 10, at);
  } else {
    TellRefusal("选择的实体有误,不能进行转换!");
    UnHighLight(entity);
    return refuse();
  }
  // Windows are placed in plan, whatever height the object was drawn at.
  at.z = 0;

  ads_point base = {at.x, at.y, 0};
  ads_real angle = 0;
  // Cancelling the angle skips this object without making a window. It answers true, so a run over
  // a selection goes on to the next one.
  if (acedGetAngle(base, "\n输入窗户的角度:", &angle) != RTNORM) {
    UnHighLight(entity);
    return true;
  }

  CString spec;
  double factor = 1;
  GetWindowBlockSpec(spec, factor);
  group.m_dAngle = NormalizeAngle(angle);
  // The label runs at right angles to the facing. Facing 90 degrees gives 0; facing 0 gives -90,
  // brought to 270, which UprightLabelAngle turns to 90.
  double label = UprightLabelAngle(NormalizeAngle(angle - kHalfPi));

  AcDbObjectId block;
  if (!InsertWindowBlock(spec, at, group.m_dWindowWidth, WindowBlockRotation(group.m_dAngle),
                         block)) {
    CString text;
    text.Format("\n不能插入窗户图块: %s", (const char*)spec);
    TellFailure(text);
    UnHighLight(entity);
    return false;
  }
  group.m_idBlock = block;
  // The point is read back from the inserted block, so the record agrees with what the drawing
  // holds.
  GetEntData(block, 10, group.m_ptInsert);
  // Done before the label is made: a refused record takes the block away again, and no label is
  // left standing alone.
  if (!WriteNewWindowGroup(group)) {
    UnHighLight(entity);
    return false;
  }

  CString text;
  text.Format("C%d", group.m_nNumber);
  AcDbObjectId textId;
  // The label stands off from the window along its facing, 1.9 units with factor 1 and 1900 with
  // factor 1000, so it looks the same in both drawing units.
  MakeCenteredTextOnLayer(Polar(at, group.m_dAngle, 1.9 * factor), text, 1.8 * factor, label, 7,
                          &textId);
  SetLayer(textId, KD_RZ_WINGRP);
  UnHighLight(entity);
  return true;
}

// Windows made before the stop remain, and the dialog is shown again whether or not the run was
// cut short.
int DefineWindowsFromSelection(const AcDbObjectIdArray& entities) {
  for (int i = 0; i < entities.length(); ++i) {
    bool refused = false;
    if (!DefineWindowFromEntity(entities[i], &refused)) {
      // The end of the run is what stopped it: a refused object or value, or
      // a window that could not be made.
      if (refused)
        TellRefusal("\n程序出错退出");
      else
        TellFailure("\n程序出错退出");
      break;
    }
  }
  ShowDialogIfHidden();
  return RTNORM;
}

void DefineWindowsCommand() {
  // Declared first so that it outlives the whole command, including the prompts and insertions
  // below.
  ActVars vars;
  vars.Quiet();
  MakePanelTextStyleCurrent();
  ResourceScope resources;
  OpenWinDefineDlg();

  CKDEntsel pick;
  int rc = PickAskingAgain(pick, "\n回车退出  / 分类选择 D / 选择要定义为窗户的对象 :", "*", "*", "", "D");
  // An answer of 1 is a picked object and 2 a keyword; other answers end the command with nothing
  // made.
  if (rc == 1) {
    DefineWindowFromEntity(pick.m_id);
    ShowDialogIfHidden();
  } else if (rc == 2 && pick.m_strKword.CompareNoCase("D") == 0) {
    CKDEntsel sample;
    if (PickAskingAgain(sample, "\n请选择某类图形:") == 1) {
      HighLight(sample.m_id);
      CString type = TypeName(sample.m_id), layerName, blockName;
      GetEntData(sample.m_id, 8, layerName);
      layerName.Trim();
      resbuf* filter = nullptr;
      // Block references are also narrowed by block name (group 2); otherwise each block on the
      // layer would match. A sample LINE on layer WALL selects by type and layer alone.
      if (type == "INSERT") {
        GetEntData(sample.m_id, 2, blockName);
        blockName.Trim();
        filter = acutBuildList(RTDXF0, (const char*)type, 8, (const char*)layerName, 2,
                               (const char*)blockName, RTNONE);
      } else {
        filter = acutBuildList(RTDXF0, (const char*)type, 8, (const char*)layerName, RTNONE);
      }
      CString prompt = "\n该类图形为" + layerName + "层的" + type + ",请选择编辑范围:";
      ArxDbgSelSet ss;
      if (ss.userSelect(prompt, nullptr, filter) == ArxDbgSelSet::kSelected) {
        AcDbObjectIdArray ids;
        ss.asArray(ids);
        DefineWindowsFromSelection(ids);
      }
      // The filter list belongs to this function and is freed after the selection, whether or not
      // something was selected.
      acutRelRb(filter);
      UnHighLight(sample.m_id);
    }
  }
}
