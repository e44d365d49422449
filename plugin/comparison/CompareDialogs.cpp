/*
 * Runs two modeless AutoCAD windows that compare sunlight hours before and after construction, one
 * along sampling lines and one at single points. CCompareDlgBase holds what they share: typed
 * fields, storey table, results, grid and settings file, while a CCompareDlgIds record and a few
 * overrides supply the differences. Typed values pass through CommitTyped before a command is sent
 * to AutoCAD, and FillGridSource hands the results to the grid fillers. A normal closing commits
 * first and can be refused, while a forced one keeps the last saved value of each bad edit. Each
 * window lives on the heap, is reached through a global pointer, and deletes itself in
 * PostNcDestroy.
 */
#include "CompareDialogs.h"

#include <kdactscope.h>

#include "Refusal.h"

#include <cmath>
#include <new>

#include "AssayLogRecords.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PickKeyword.h"
#include "TableExport.h"
#include "TypedTake.h"
#include "acedads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"

// Null means that the window is not open. OpenCompareDlg passes these by reference as the slot for
// the new window, and ReleaseGlobal sets them back to null while the window is being destroyed.
CSetMLayParaDlg* g_pLineCompareDlg = nullptr;
CSetMLayParaPTDlg* g_pPointCompareDlg = nullptr;

namespace {

typedef CCompareDlgBase B;

// Rows both templates hold at the same places.
#define FILTER_ITEMS(Dlg)                                                                   \
  DLG_LTEXT("显示选项：", -1, 4, 46, 46, 9, 0),                                              \
      DLG_COMBOBOX(Dlg::IDC_FILTER, 52, 44, 100, 100, CBS_DROPDOWNLIST | WS_VSCROLL),        \
      DLG_CHECKBOX("显示时间段", Dlg::IDC_SHOW_PERIODS, 160, 46, 60, 9, 0),                  \
      DLG_CHECKBOX("显示建设前后相同日照", Dlg::IDC_SHOW_SAME, 224, 46, 124, 9, 0)
#define STOREY_GROUP_ITEMS                                                                  \
  DLG_GROUPBOX("建筑物层参数", -1, 4, 62, 352, 40, 0), DLG_LTEXT("层数：", -1, 8, 80, 28, 9, 0), \
      DLG_EDITTEXT(B::IDC_STOREY_COUNT, 36, 78, 30, 12, ES_AUTOHSCROLL),                     \
      DLG_LTEXT("层高：", -1, 72, 80, 28, 9, 0),                                             \
      DLG_EDITTEXT(B::IDC_STOREY_HEIGHT, 100, 78, 30, 12, ES_AUTOHSCROLL),                   \
      DLG_LTEXT("窗台高：", -1, 136, 80, 36, 9, 0),                                          \
      DLG_EDITTEXT(B::IDC_SILL, 172, 78, 30, 12, ES_AUTOHSCROLL),                            \
      DLG_LTEXT("室内外高差：", -1, 208, 80, 54, 9, 0),                                      \
      DLG_EDITTEXT(B::IDC_INDOOR_OUTDOOR, 262, 78, 30, 12, ES_AUTOHSCROLL)

// The result grid is not a template item: OnCreate makes it, and PlaceOnFrame lays it over
// IDC_GRID_FRAME, so moving that static moves the grid.
const AFX_DLGITEM kLineItems[] = {
    DLG_LTEXT("现状建筑:", -1, 4, 10, 40, 9, 0),
    DLG_EDITTEXT(B::IDC_EXISTING_COUNT, 46, 8, 30, 12, ES_READONLY),
    DLG_CONTROL("", B::IDC_PICK_EXISTING, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 78, 8, 14, 12),
    DLG_LTEXT("拟建建筑:", -1, 100, 10, 40, 9, 0),
    DLG_EDITTEXT(B::IDC_PROPOSED_COUNT, 142, 8, 30, 12, ES_READONLY),
    DLG_CONTROL("", B::IDC_PICK_PROPOSED, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 174, 8, 14, 12),
    DLG_LTEXT("采样沿线:", -1, 196, 10, 40, 9, 0),
    DLG_EDITTEXT(B::IDC_LINE_COUNT, 238, 8, 30, 12, ES_READONLY),
    DLG_CONTROL("", B::IDC_PICK_LINES, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 270, 8, 14, 12),
    DLG_LTEXT("采样间距：", -1, 4, 28, 46, 9, 0),
    DLG_EDITTEXT(B::IDC_SPACING, 52, 26, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("控制小时数：", -1, 100, 28, 58, 9, 0),
    DLG_EDITTEXT(B::IDC_CONTROL_HOURS, 160, 26, 30, 12, ES_AUTOHSCROLL),
    FILTER_ITEMS(CSetMLayParaDlg),
    STOREY_GROUP_ITEMS,
    DLG_PUSHBUTTON("修改参数", CSetMLayParaDlg::IDC_MODIFY, 300, 76, 50, 14, 0),
    {WC_STATIC, "", B::IDC_GRID_FRAME, 4, 108, 340, 160, 0, 0},
    {WC_STATIC, "", B::IDC_FOLD, 348, 108, 8, 160, SS_NOTIFY, 0},
    DLG_PUSHBUTTON("分析", B::IDC_ANALYSE, 4, 274, 50, 14, 0),
    DLG_PUSHBUTTON("导出数据", B::IDC_EXPORT, 60, 274, 50, 14, 0),
    DLG_PUSHBUTTON("绘制表格", B::IDC_DRAW_TABLE, 116, 274, 50, 14, 0),
    {PROGRESS_CLASS, "", CSetMLayParaDlg::IDC_PROGRESS, 172, 274, 120, 14, WS_VISIBLE, 0},
    DLG_PUSHBUTTON("关闭", B::IDC_CLOSE, 300, 274, 50, 14, 0),
};

// The hidden controls still have work to do. The shared DoDataExchange binds IDC_LINE_COUNT in
// both windows and would fail in MFC if the control were absent. The grid and the point list both
// take the rectangle of IDC_GRID_FRAME, and ShowPointList decides which one is seen.
const AFX_DLGITEM kPointItems[] = {
    DLG_LTEXT("现状建筑物:", -1, 4, 10, 46, 9, 0),
    DLG_EDITTEXT(B::IDC_EXISTING_COUNT, 52, 8, 30, 12, ES_READONLY),
    DLG_CONTROL("", B::IDC_PICK_EXISTING, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 84, 8, 14, 12),
    DLG_LTEXT("拟建建筑物:", -1, 106, 10, 46, 9, 0),
    DLG_EDITTEXT(B::IDC_PROPOSED_COUNT, 154, 8, 30, 12, ES_READONLY),
    DLG_CONTROL("", B::IDC_PICK_PROPOSED, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 186, 8, 14, 12),
    // Kept from the line window's layout, never shown.
    {WC_EDIT, "", B::IDC_LINE_COUNT, 238, 8, 30, 12, ES_READONLY | WS_BORDER, 0},
    {WC_STATIC, "采样点间距(米):", -1, 4, 28, 60, 9, 0, 0},
    {WC_EDIT, "", B::IDC_SPACING, 66, 26, 30, 12, ES_AUTOHSCROLL | WS_BORDER, 0},
    {WC_BUTTON, "边线点", 223, 100, 28, 40, 9, BS_AUTOCHECKBOX, 0},
    {WC_BUTTON, "追加", 506, 144, 26, 30, 14, BS_PUSHBUTTON, 0},
    {WC_BUTTON, "另选", B::IDC_PICK_LINES, 178, 26, 30, 14, BS_PUSHBUTTON, 0},
    DLG_LTEXT("控制小时数：", -1, 212, 10, 58, 9, 0),
    DLG_EDITTEXT(B::IDC_CONTROL_HOURS, 272, 8, 30, 12, ES_AUTOHSCROLL),
    FILTER_ITEMS(CSetMLayParaPTDlg),
    STOREY_GROUP_ITEMS,
    DLG_PUSHBUTTON("修改参数", CSetMLayParaPTDlg::IDC_MODIFY, 300, 76, 50, 14, 0),
    {WC_STATIC, "", B::IDC_GRID_FRAME, 4, 108, 340, 160, 0, 0},
    {WC_STATIC, "", B::IDC_FOLD, 348, 108, 8, 160, SS_NOTIFY, 0},
    DLG_PUSHBUTTON("选点", B::IDC_INSERT_POINTS, 4, 274, 40, 14, 0),
    DLG_PUSHBUTTON("分析", B::IDC_ANALYSE, 48, 274, 40, 14, 0),
    DLG_PUSHBUTTON("导出数据", B::IDC_EXPORT, 92, 274, 46, 14, 0),
    DLG_PUSHBUTTON("绘制表格", B::IDC_DRAW_TABLE, 142, 274, 46, 14, 0),
    {PROGRESS_CLASS, "", CSetMLayParaPTDlg::IDC_PROGRESS, 192, 274, 100, 14, WS_VISIBLE, 0},
    DLG_PUSHBUTTON("关闭", B::IDC_CLOSE, 300, 274, 50, 14, 0),
};

const DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

const AFX_DLGTEMPLATE kLineTemplate = {CSetMLayParaDlg::IDD, "多层沿线比较分析", 0, 0, 360, 294,
                                       kDialogStyle, 0, "宋体", 9, 0, DLG_ITEMS(kLineItems)};
const AFX_DLGTEMPLATE kPointTemplate = {CSetMLayParaPTDlg::IDD, "多层单点比较分析", 0, 0, 360, 294,
                                        kDialogStyle, 0, "宋体", 9, 0, DLG_ITEMS(kPointItems)};

const AFX_MENUITEM kPointMenu[] = {
    {MF_POPUP, 0, "删除"},
    {MF_STRING, CSetMLayParaPTDlg::ID_DELETE_POINTS, "删除"},
    {MF_END, 0, nullptr},
};

// Called from the base constructor, so the templates are registered before a window is created
// from them. The static flag keeps a second window from registering them again.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kLineTemplate);
  AfxRegisterDialogTemplate(&kPointTemplate);
  AfxRegisterMenu(CSetMLayParaPTDlg::IDM_POINT_MENU, kPointMenu, (int)(sizeof kPointMenu / sizeof kPointMenu[0]));
}

// The last text is a format whose %d receives the number worked out in Pick. Adding proposed
// buildings gives "(SETMLAYPARASEL 3)" and replacing them gives "(SETMLAYPARASEL 4)".
const CCompareDlgIds kLineIds = {
    CSetMLayParaDlg::IDD, CSetMLayParaDlg::IDC_FILTER, CSetMLayParaDlg::IDC_SHOW_SAME,
    CSetMLayParaDlg::IDC_SHOW_PERIODS, CSetMLayParaDlg::IDC_PROGRESS, CSetMLayParaDlg::IDC_MODIFY, 1,
    "多层沿线比较分析", "smlp.dat", "TAMBERCMDLINECOMPAREANALYZE\n", "MLSPDLGDRAWTABLE\n",
    "(SETMLAYPARASEL %d)\n"};
const CCompareDlgIds kPointIds = {
    CSetMLayParaPTDlg::IDD, CSetMLayParaPTDlg::IDC_FILTER, CSetMLayParaPTDlg::IDC_SHOW_SAME,
    CSetMLayParaPTDlg::IDC_SHOW_PERIODS, CSetMLayParaPTDlg::IDC_PROGRESS, CSetMLayParaPTDlg::IDC_MODIFY, 2,
    "多层单点比较分析", "mptcmp.dat", "TAMBERCMDPTCOMPAREANALYZE\n", "MPTDLGDRAWTABLE\n",
    "(SETMPTPARASEL %d)\n"};

// The position in this list is the value kept in m_nFilter, and OnFilterChanged tests positions 0
// to 4 by number. A new or moved entry therefore needs the same change there and wherever
// m_nFilter is read.
const char* const kFilters[] = {"全部", "建后不满足", "建前满足,建后满足", "建前满足,建后不满足",
                                "建前不满足,建后不满足"};

void HidePanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
}

}  // namespace

// ---- Result grid ----

BEGIN_MESSAGE_MAP(CCompareGrid, CStoreyGrid)
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CCompareGrid::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // Only a double click on a root row goes on. One on a child row or on empty space is swallowed.
  // The call names CSuperGridCtrl directly, so it bypasses any handling of the message in
  // CStoreyGrid.
  LVHITTESTINFO ht = {};
  ht.pt = point;
  const int index = HitTest(&ht);
  if (index < 0 || !IsRoot(GetTreeItem(index))) return;
  CSuperGridCtrl::OnLButtonDblClk(nFlags, point);
}

// ---- Shared part of the two windows ----

BEGIN_MESSAGE_MAP(CCompareDlgBase, CAcUiDialog)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_PICK_EXISTING, OnPickExisting)
  ON_BN_CLICKED(IDC_PICK_PROPOSED, OnPickProposed)
  ON_BN_CLICKED(IDC_PICK_LINES, OnPickLines)
  ON_BN_CLICKED(IDC_ANALYSE, OnAnalyse)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_BN_CLICKED(IDC_DRAW_TABLE, OnDrawTable)
  ON_BN_CLICKED(IDC_CLOSE, OnCloseButton)
  ON_BN_CLICKED(CSetMLayParaDlg::IDC_MODIFY, OnModifyStoreys)
  ON_BN_CLICKED(CSetMLayParaPTDlg::IDC_MODIFY, OnModifyStoreys)
  ON_CBN_SELCHANGE(CSetMLayParaDlg::IDC_FILTER, OnFilterChanged)
  ON_CBN_SELCHANGE(CSetMLayParaPTDlg::IDC_FILTER, OnFilterChanged)
  ON_BN_CLICKED(CSetMLayParaDlg::IDC_SHOW_SAME, OnShowSameClicked)
  ON_BN_CLICKED(CSetMLayParaPTDlg::IDC_SHOW_SAME, OnShowSameClicked)
  ON_BN_CLICKED(CSetMLayParaDlg::IDC_SHOW_PERIODS, OnShowPeriodsClicked)
  ON_BN_CLICKED(CSetMLayParaPTDlg::IDC_SHOW_PERIODS, OnShowPeriodsClicked)
  ON_EN_CHANGE(IDC_CONTROL_HOURS, OnControlHoursChanged)
  ON_EN_KILLFOCUS(IDC_STOREY_COUNT, OnKillFocusStoreyCount)
  ON_EN_KILLFOCUS(IDC_STOREY_HEIGHT, OnKillFocusStoreyHeight)
  ON_EN_KILLFOCUS(IDC_SILL, OnKillFocusSill)
  ON_EN_KILLFOCUS(IDC_INDOOR_OUTDOOR, OnKillFocusIndoorOutdoor)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CCompareDlgBase::CCompareDlgBase(const CCompareDlgIds& ids, CWnd* pParent)
    : CAcUiDialog(ids.templateId, pParent),
      m_bCumulative(0),
      m_nStoreyCount(m_storey.m_fields.m_nStoreyCount),
      m_dStoreyHeight(m_storey.m_fields.m_dStoreyHeight),
      m_dIndoorOutdoorDiff(m_storey.m_fields.m_dIndoorOutdoorDiff),
      m_dSillHeight(m_storey.m_fields.m_dSillHeight),
      m_dSpacing(m_storey.m_fields.m_dSpacing),
      m_nControlHours(m_storey.m_fields.m_nControlHours),
      m_storeyRows(m_storey.m_rows),
      m_bRowsPending(m_storey.m_bRowsPending),
      m_nExistingCount(0),
      m_nLineCount(0),
      m_nProposedCount(0),
      m_bShowSame(0),
      m_bShowPeriods(0),
      m_nFilter(0),
      m_bMouseInside(0),
      m_strFileName(ids.settingsFile),
      m_docTie([this] { CloseForced(); }),
      m_ids(ids),
      m_nRefusedId(0) {
  RegisterTemplates();
  // Fills the edit texts from the initial fields, so that the two halves of m_storey agree even
  // before a settings file is read.
  m_storey.ShowFields();
}

void CCompareDlgBase::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SPACING, m_editSpacing);
  DDX_Control(pDX, IDC_CONTROL_HOURS, m_editControlHours);
  DDX_Control(pDX, IDC_SILL, m_editSill);
  DDX_Control(pDX, IDC_INDOOR_OUTDOOR, m_editIndoorOutdoor);
  DDX_Control(pDX, IDC_STOREY_HEIGHT, m_editStoreyHeight);
  DDX_Control(pDX, IDC_STOREY_COUNT, m_editStoreyCount);
  DDX_Control(pDX, m_ids.filterCombo, m_comboFilter);
  DDX_Control(pDX, m_ids.progress, m_progress);
  DDX_Control(pDX, IDC_PICK_EXISTING, m_btnExisting);
  DDX_Control(pDX, IDC_PICK_PROPOSED, m_btnProposed);
  // In the point template this id belongs to a hidden plain push button and not to an owner-drawn
  // one, so it is left unbound there.
  if (IsLineWindow()) DDX_Control(pDX, IDC_PICK_LINES, m_btnLines);
  // The counts go both ways, so a caller that changes a count member must write it out with
  // UpdateData(FALSE) before the next UpdateData(TRUE) reads the old text back. Spacing, control
  // hours and the storey values are left out on purpose of this exchange: ShowTyped writes them
  // and CommitTyped reads them with its own checks.
  DDX_Text(pDX, IDC_EXISTING_COUNT, m_nExistingCount);
  DDX_Text(pDX, IDC_PROPOSED_COUNT, m_nProposedCount);
  DDX_Text(pDX, IDC_LINE_COUNT, m_nLineCount);
  DDX_Check(pDX, m_ids.showSame, m_bShowSame);
  DDX_Check(pDX, m_ids.showPeriods, m_bShowPeriods);
}

// WM_CREATE comes before the template's controls exist, so the grid starts with an empty rectangle
// and OnInitDialog places it later. Returning -1 makes the creation of the whole window fail.
int CCompareDlgBase::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CAcUiDialog::OnCreate(lpCreateStruct) == -1) return -1;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  if (!m_grid.Create(style, CRect(0, 0, 0, 0), this, IDC_GRID)) return -1;
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
  m_grid.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  return 0;
}

// The frame's rectangle is read in screen coordinates and must be turned into client ones, because
// MoveWindow on a child counts from the parent's client area. Without the frame or a created
// window nothing moves.
void CCompareDlgBase::PlaceOnFrame(CWnd& wnd) {
  CWnd* frame = GetDlgItem(IDC_GRID_FRAME);
  if (frame == nullptr || wnd.m_hWnd == NULL) return;
  CRect rect;
  frame->GetWindowRect(&rect);
  ScreenToClient(&rect);
  wnd.MoveWindow(&rect);
}

// The order matters. The base call creates and binds the controls, the settings are loaded before
// anything is shown, and the storey rows are built from the loaded texts. The columns come after
// PlaceOnFrame because their widths are taken from the grid's size.
BOOL CCompareDlgBase::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName(IsLineWindow() ? "CSetMLayParaDlg" : "CSetMLayParaPTDlg");
  m_docTie.TieToCurrent();
  SetKeldarwareIcon(this);
  // What the window's acts change besides its controls: the filter and the
  // switches the grid is filled by, put back with them when an act fails.
  KdActMembers(m_hWnd, m_nFilter, m_bShowSame, m_bShowPeriods, m_nControlHours);
  const bool panel = g_pMainDlg != nullptr;
  // Both modes are read from the main panel once, at opening. Without a panel both tests are
  // false, so the line window's caption becomes 多层沿线比较分析(北京时,连续).
  m_bCumulative = panel && g_pMainDlg->m_nStatMode == 1 ? 1 : 0;
  const bool solar = panel && g_pMainDlg->m_bBeijingTime == 0;
  CString caption;
  caption.Format("%s(%s,%s)", m_ids.caption, solar ? "太阳时" : "北京时", m_bCumulative ? "累计" : "连续");
  SetWindowText(caption);
  // These ranges belong to the edit controls themselves. The limits of the single values, such as
  // a spacing of at least 0.1, are checked again in CommitTyped.
  for (CKDNumEdit* e : {&m_editSpacing, &m_editSill, &m_editIndoorOutdoor, &m_editStoreyHeight}) {
    e->SetRange(0, 10000);
    e->m_nDecimals = -1;
  }
  m_editStoreyCount.SetRange(0, 10000);
  m_editStoreyCount.m_nDecimals = 0;
  m_editControlHours.SetRange(0, 10);
  m_editControlHours.m_nDecimals = 0;
  PlaceOnFrame(m_grid);
  SetFourColumns(IsLineWindow() ? LVCFMT_LEFT : LVCFMT_CENTER);
  // Row texts an older writer left are not what a closing writes.
  m_bFileKnown = LoadStoreySettings(StoreySettingsPath(m_strFileName), m_storey) == kStoreySettingsRead;
  // m_saved is what a bad edit falls back to at a forced closing. m_inFile is what StoreTyped
  // compares with to see whether the file already holds the values. That comparison counts only
  // while m_bFileKnown is true, so after a failed read the values are not taken as already stored.
  KdActSet(m_saved, m_storey.m_fields);
  m_inFile = m_saved;
  UpdateData(FALSE);
  // Must follow the load, since UpdateData(FALSE) above does not cover these edits.
  ShowTyped();
  for (const char* text : kFilters) m_comboFilter.AddString(text);
  m_comboFilter.SetDroppedWidth(170);
  m_comboFilter.SetCurSel(0);
  OnFilterChanged();
  m_progress.ShowWindow(SW_HIDE);
  // The lengths are taken from the edit texts, so the rows match what the window shows.
  BuildUniformStoreyTable(m_nStoreyCount, atof(m_storey.m_edits.m_strStoreyHeight),
                          atof(m_storey.m_edits.m_strSill), atof(m_storey.m_edits.m_strIndoorOutdoor),
                          m_storeyRows);
  ResetFilter();
  return TRUE;
}

// SetCurSel sends no CBN_SELCHANGE, so the handler is called by hand to bring m_nFilter and the
// dependent controls into line. With filter 0 that also disables the control hours edit. The combo
// itself is left disabled.
void CCompareDlgBase::ResetFilter() {
  m_comboFilter.SetCurSel(0);
  OnFilterChanged();
  m_comboFilter.EnableWindow(FALSE);
}

// Column widths are multiples of a seventeenth of the grid's width, rounded down. A grid 340
// pixels wide gives a unit of 20: four columns of 4 units take 320 pixels and leave 20 free at the
// right.
int CCompareDlgBase::GridUnit() {
  CRect rect;
  m_grid.GetWindowRect(&rect);
  return rect.Width() / 17;
}

// Deleting column 0 moves the next one into its place, so ten rounds remove up to ten columns.
// Rounds beyond the last column just fail without effect. The rows are not removed here.
void CCompareDlgBase::ClearColumns() {
  for (int i = 0; i < 10; ++i) m_grid.DeleteColumn(0);
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
}

// Expects a grid without columns, as the new ones go in at positions 0 to 3 and would push old
// ones to the right. The number of columns also carries meaning: the refill handlers take more
// than two as a before-and-after table.
void CCompareDlgBase::SetFourColumns(int format) {
  const int unit = GridUnit();
  const char* const titles[] = {"层(绝对高) ● 编号", "建设前(小时)", "建设后(小时)", "差值(小时)"};
  for (int i = 0; i < 4; ++i) m_grid.InsertColumn(i, titles[i], format, 4 * unit);
}

void CCompareDlgBase::SetProgressRange(int low, int high) { m_progress.SetRange32(low, high); }

// The casts give all the ids one type, which the braced list in the loop needs. A control that is
// absent is skipped.
void CCompareDlgBase::ShowRunButtons(bool show) {
  for (UINT id : {m_ids.modify, (UINT)IDC_ANALYSE, (UINT)IDC_EXPORT, (UINT)IDC_DRAW_TABLE})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Copies the values out of the dialog, so the grid fillers work without knowing the window class.
// Both lists are emptied first, so a source that is used again does not collect old rows. The
// storey heights come from the current storey rows, not from the results.
void CCompareDlgBase::FillGridSource(CCompareGridSource& out) {
  out.m_storeyHeights.RemoveAll();
  for (INT_PTR i = 0; i < m_storeyRows.GetSize(); ++i) out.m_storeyHeights.Add(m_storeyRows[i].m_dAbsHeight);
  out.m_nFilter = m_nFilter;
  out.m_nControlHours = m_nControlHours;
  out.m_nExistingCount = m_nExistingCount;
  out.m_nProposedCount = m_nProposedCount;
  out.m_points.RemoveAll();
  for (INT_PTR i = 0; i < m_results.GetSize(); ++i) {
    const CCompareRecord& r = m_results[i];
    CCompareGridPoint p;
    p.m_nNumber = r.number;
    p.m_after.Copy(r.afterValues);
    p.m_before.Copy(r.beforeValues);
    p.m_afterTexts.Copy(r.afterTexts);
    p.m_beforeTexts.Copy(r.beforeTexts);
    out.m_points.Add(p);
  }
}

// The places in m_lists are fixed: 0 for existing buildings, 1 for proposed ones, 2 for sampling
// lines. That is the same order as the pick numbers 1, 3 and 5.
void CCompareDlgBase::FillAssaySource(CCompareAssaySource& out) {
  out.m_lists[0] = m_existingIds;
  out.m_lists[1] = m_proposedIds;
  out.m_lists[2] = m_lineIds;
  out.m_nControlHours = m_nControlHours;
  out.m_nStoreys = m_nStoreyCount;
  out.m_dSpacing = m_dSpacing;
  out.m_dStoreyHeight = m_dStoreyHeight;
  out.m_dIndoorDiff = m_dIndoorOutdoorDiff;
  out.m_dSill = m_dSillHeight;
}

void CCompareDlgBase::RefillGrid(bool keepEqual) { FillGrid(keepEqual); }

// No selection counts as filter 0. The box for equal hours is enabled for filters 1, 2 and 4.
// Under filter 3, met before but not after, the two values cannot be equal, so the box has nothing
// to decide.
void CCompareDlgBase::OnFilterChanged() {
  const int sel = m_comboFilter.GetCurSel();
  m_nFilter = sel < 0 ? 0 : sel;
  if (CWnd* same = GetDlgItem(m_ids.showSame)) same->EnableWindow(sel == 1 || sel == 2 || sel == 4);
  m_editControlHours.EnableWindow(m_nFilter != 0);
  // Filter 0 keeps equal rows whatever the box says, and filter 3 drops them. With the box ticked,
  // filter 2 passes true and filter 3 passes false. A grid of two columns shows a single scheme
  // and has no pairs to filter, so it is left alone.
  if (m_grid.GetHeaderCtrl()->GetItemCount() > 2 && m_results.GetSize() > 0)
    RefillGrid(m_nFilter == 0 || (m_bShowSame && m_nFilter != 3));
}

// OnFilterChanged enables this box under filters 1, 2 and 4, so here its state alone decides
// whether equal rows are kept.
void CCompareDlgBase::OnShowSameClicked() {
  m_bShowSame = IsDlgButtonChecked(m_ids.showSame) ? 1 : 0;
  if (m_grid.GetHeaderCtrl()->GetItemCount() > 2 && m_results.GetSize() > 0) RefillGrid(m_bShowSame != 0);
}

// The periods concern single-scheme tables too, so the columns are not tested here. PeriodsRefill
// lets each window choose how to rebuild its grid.
void CCompareDlgBase::OnShowPeriodsClicked() {
  m_bShowPeriods = IsDlgButtonChecked(m_ids.showPeriods) ? 1 : 0;
  if (m_results.GetSize() > 0) PeriodsRefill();
}

// Runs at each change of the text, so the grid follows the hours while they are typed. Windows
// also sends the notice when SetDlgItemText writes the edit, as ShowTyped does, and then the
// number read is the one already held.
void CCompareDlgBase::OnControlHoursChanged() {
  CString text;
  GetDlgItemText(IDC_CONTROL_HOURS, text);
  // Only this field is committed, and its text is left as typed; a
  // half-typed value (empty while retyping) waits for the next change.
  int hours = 0;
  if (!ParseWholeText(text, hours) || !IsControlHoursValue(hours)) return;
  m_nControlHours = hours;
  if (m_grid.GetHeaderCtrl()->GetItemCount() > 2 && m_results.GetSize() > 0) RefillGrid(m_bShowSame != 0);
}

// The storey edits get the texts kept in m_storey, while spacing and hours are formatted from
// their numbers. Writing the hours sets off OnControlHoursChanged.
void CCompareDlgBase::ShowTyped() {
  const struct {
    int id;
    const CString& text;
  } storeys[] = {{IDC_STOREY_COUNT, m_storey.m_edits.m_strCount},
                 {IDC_STOREY_HEIGHT, m_storey.m_edits.m_strStoreyHeight},
                 {IDC_INDOOR_OUTDOOR, m_storey.m_edits.m_strIndoorOutdoor},
                 {IDC_SILL, m_storey.m_edits.m_strSill}};
  for (const auto& e : storeys) SetDlgItemText(e.id, e.text);
  SetDlgItemText(IDC_SPACING, FormatStoreyNumber(m_dSpacing));
  CString hours;
  hours.Format("%d", m_nControlHours);
  SetDlgItemText(IDC_CONTROL_HOURS, hours);
}

// Always returns false, so a check can tell the refusal and leave in one statement. The control
// hours edit is disabled under filter 0 but is still checked by CommitTyped, and a disabled edit
// could not take the focus.
bool CCompareDlgBase::RefuseField(int id, const char* box) {
  TellRefusal(box, {});
  if (CWnd* edit = GetDlgItem(id)) {
    if (!edit->IsWindowEnabled()) edit->EnableWindow(TRUE);  // so that it can be corrected
    GotoDlgCtrl(edit);
  }
  return false;
}

// Takes everything typed into the fields, or returns false after moving to the edit at fault. The
// storey edits go first through their own routine, then spacing and hours are checked. Each act
// that uses the values calls this before it goes on, so a refused value stops analysing, picking
// and closing alike.
bool CCompareDlgBase::CommitTyped() {
  // Already told by the focus change of this act (a click on a button).
  if (m_nRefusedId != 0) {
    if (CWnd* edit = GetDlgItem(m_nRefusedId)) GotoDlgCtrl(edit);
    return false;
  }
  // The storey edit with the focus commits as when it is left (a closing
  // by the close box moves no focus); a storey text not committed otherwise
  // is checked as leaving the storey height does. Nothing runs when every
  // storey edit shows its field.
  CWnd* focus = GetFocus();
  // Stays 0 when the focus is on nothing or on a window that is not a direct child. The texts are
  // then compared below to see whether a check is needed.
  const int focusId = focus != nullptr && focus->GetParent() == this ? focus->GetDlgCtrlID() : 0;
  int (*leave)(CStoreyTableState&) = focusId == IDC_STOREY_COUNT    ? ::OnKillFocusStoreyCount
                                     : focusId == IDC_SILL           ? ::OnKillFocusSill
                                     : focusId == IDC_INDOOR_OUTDOOR ? ::OnKillFocusIndoorOutdoor
                                     : focusId == IDC_STOREY_HEIGHT  ? ::RecheckStoreys
                                                                     : nullptr;
  if (leave == nullptr) {
    // A scratch state turns the committed fields into the texts they would show. Comparing texts
    // and not numbers means that another spelling of the same number also leads to a recheck,
    // which does no harm.
    CStoreyTableState committed;
    committed.m_fields = m_storey.m_fields;
    committed.ShowFields();
    const struct {
      int id;
      const CString& text;
    } storeys[] = {{IDC_STOREY_COUNT, committed.m_edits.m_strCount},
                   {IDC_STOREY_HEIGHT, committed.m_edits.m_strStoreyHeight},
                   {IDC_INDOOR_OUTDOOR, committed.m_edits.m_strIndoorOutdoor},
                   {IDC_SILL, committed.m_edits.m_strSill}};
    for (const auto& e : storeys) {
      CString text;
      GetDlgItemText(e.id, text);
      if (text != e.text) leave = ::RecheckStoreys;
    }
  }
  // A positive result is the id of the refused edit. -1 means that a storey routine is already
  // running, so there is no edit to go to, but the act is stopped all the same.
  const int refused = leave == nullptr ? 0 : RunStoreyRoutine(leave);
  if (refused != 0) {
    if (refused > 0)
      if (CWnd* edit = GetDlgItem(refused)) GotoDlgCtrl(edit);
    return false;
  }
  CString text;
  GetDlgItemText(IDC_SPACING, text);
  double spacing = 0;
  if (!ParseRealText(text, spacing) || !IsSpacingValue(spacing))
    return RefuseField(IDC_SPACING, "采样间距应在0.1到10000之间,请重新输入!");
  GetDlgItemText(IDC_CONTROL_HOURS, text);
  int hours = 0;
  if (!ParseWholeText(text, hours) || !IsControlHoursValue(hours))
    return RefuseField(IDC_CONTROL_HOURS, "控制小时数应在0到10之间,请重新输入!");
  // Both values are set only after both have passed, so a wrong hours text does not leave a new
  // spacing behind. The storey fields may already have been taken by then.
  m_dSpacing = spacing;
  m_nControlHours = hours;
  StoreTyped(false);
  return true;
}

// Reads the edits without changing any member. Each edit is judged on its own and starts from
// m_saved, so one bad text does not cost the others. StoreTyped uses the same reading while the
// window stays open.
CStoreySettings CCompareDlgBase::ForcedCloseFields(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) const {
  // The storey count is read as the other edits (a whole number such as
  // "2.0" is a count, as the committing routes read it).
  struct Typed {
    // The count is a double so that it can share one accessor with the lengths. The hours are an
    // int and have their own.
    double count, storey, diff, sill, spacing;
    int hours;
  };
  const Typed saved{(double)m_saved.m_nStoreyCount, m_saved.m_dStoreyHeight, m_saved.m_dIndoorOutdoorDiff,
                    m_saved.m_dSillHeight, m_saved.m_dSpacing, m_saved.m_nControlHours};
  Typed taken = saved;
  auto real = [](Typed& t, int id) -> double& {
    switch (id) {
      case IDC_STOREY_COUNT: return t.count;
      case IDC_STOREY_HEIGHT: return t.storey;
      case IDC_INDOOR_OUTDOOR: return t.diff;
      case IDC_SILL: return t.sill;
      default: return t.spacing;
    }
  };
  // An empty text means that the value is good, and any other text means refusal. The count must
  // equal its own floor, so 2.0 passes as 2 and 2.5 is refused.
  auto fault = [&](Typed& t, int id) -> CString {
    bool good = true;
    switch (id) {
      case IDC_STOREY_COUNT: good = t.count == std::floor(t.count) && IsStoreyCountValue(t.count); break;
      case IDC_STOREY_HEIGHT: good = IsStoreyHeightValue(t.storey); break;
      case IDC_INDOOR_OUTDOOR: good = IsStoreyOffsetValue(t.diff); break;
      case IDC_SILL: good = IsStoreyOffsetValue(t.sill); break;
      case IDC_SPACING: good = IsSpacingValue(t.spacing); break;
      default: good = IsControlHoursValue(t.hours);
    }
    // The point window's lengths go into the points' records, which keep
    // three decimals: a length they would round is refused as its edit does.
    if (good && m_storey.m_bRecorded &&
        (id == IDC_STOREY_HEIGHT || id == IDC_INDOOR_OUTDOOR || id == IDC_SILL))
      good = CmpPtRecordKeeps(real(t, id));
    return good ? CString() : CString("outside");
  };
  // The flag at the end of each entry marks a whole-number edit. It is true just for the hours,
  // which go through the int accessor. The others go through real.
  TakeEachTypedEdit(const_cast<CCompareDlgBase&>(*this),  // read only
                    {{IDC_STOREY_COUNT, "层数", false},
                     {IDC_STOREY_HEIGHT, "层高", false},
                     {IDC_INDOOR_OUTDOOR, "室内外高差", false},
                     {IDC_SILL, "窗台高", false},
                     {IDC_SPACING, "采样间距", false},
                     {IDC_CONTROL_HOURS, "控制小时数", true}},
                    saved, taken, [](Typed& t, int) -> int& { return t.hours; }, real, fault, notKept);
  // Starting from m_saved keeps any setting that has no edit here. The cast of the count loses
  // nothing, because fault lets only whole numbers through.
  CStoreySettings f = m_saved;
  f.m_nStoreyCount = (int)taken.count;
  f.m_dStoreyHeight = taken.storey;
  f.m_dIndoorOutdoorDiff = taken.diff;
  f.m_dSillHeight = taken.sill;
  f.m_dSpacing = taken.spacing;
  f.m_nControlHours = taken.hours;
  return f;
}

// Without a window there are no edits to read, so nothing is saved. A refused edit is told by name
// and text: a bad storey height "abc" in the line window gives 多层沿线比较分析: 层高"abc"不能保存,保留上次保存的值。
bool CCompareDlgBase::SaveOnForcedClose() {
  if (m_hWnd == NULL) return false;
  return SaveWithBox(ForcedCloseFields([&](const char* name, const CString& text, const CString&) {
    TellRefusal(PrintedText("\n%s: %s\"%s\"不能保存,保留上次保存的值。\n", m_ids.caption, name, (const char*)text));
  }));
}

namespace {

// Compares exactly, because a false difference costs no more than one extra write. A setting added
// to CStoreySettings must be added here too, or a change in it alone would look as if it were
// already in the file.
bool SameStoreySettings(const CStoreySettings& a, const CStoreySettings& b) {
  return a.m_dSpacing == b.m_dSpacing && a.m_nControlHours == b.m_nControlHours &&
         a.m_nStoreyCount == b.m_nStoreyCount && a.m_dStoreyHeight == b.m_dStoreyHeight &&
         a.m_dIndoorOutdoorDiff == b.m_dIndoorOutdoorDiff && a.m_dSillHeight == b.m_dSillHeight;
}

}  // namespace

// Saves while the window stays open. The helper gets its steps as callbacks: the path, the reading
// of the edits, the test against m_inFile, the writing, and the update after a write. That last
// step must set all three members, or later comparisons would use old values.
void CCompareDlgBase::StoreTyped(bool quiet) {
  if (m_hWnd == NULL) return;
  StoreTypedAsClosing(
      quiet, [&] { return StoreySettingsPath(m_strFileName); },
      [&](const std::function<void(const char*, const CString&, const CString&)>& refused) {
        return ForcedCloseFields(refused);
      },
      [&](const CStoreySettings& f) { return m_bFileKnown && SameStoreySettings(f, m_inFile); },
      [](const CString& path, const CStoreySettings& f) { return SaveStoreySettings(path, f); },
      [&](const CStoreySettings& f) {
        KdActSet(m_saved, f);
        m_inFile = f;
        m_bFileKnown = true;
      });
}

// Used at closing, and unlike StoreTyped it writes even when nothing has changed. The members
// follow only after a successful write, so m_inFile does not claim values that did not reach the
// file. An empty path returns false without a box.
bool CCompareDlgBase::SaveWithBox(const CStoreySettings& fields) {
  const CString path = StoreySettingsPath(m_strFileName);
  if (path.IsEmpty()) return false;
  if (SaveStoreySettings(path, fields)) {
    KdActSet(m_saved, fields);
    m_inFile = fields;
    m_bFileKnown = true;
    return true;
  }
  CString text;
  text.Format("设置文件%s保存失败!", (const char*)path);
  AfxMessageBox(text, MB_ICONERROR);
  return false;
}

// Copies the edit texts into m_storey, runs the routine on them and shows what it changed. Returns
// 0 when all is accepted, the id of the refused edit, or -1 when a round is already under way. The
// flag is static, so it covers both windows together.
int CCompareDlgBase::RunStoreyRoutine(int (*routine)(CStoreyTableState&)) {
  static bool running = false;  // a box shown inside must not start another round
  if (running) return -1;
  running = true;
  const struct {
    int id;
    CString* text;
  } edits[] = {{IDC_STOREY_COUNT, &m_storey.m_edits.m_strCount},
               {IDC_STOREY_HEIGHT, &m_storey.m_edits.m_strStoreyHeight},
               {IDC_INDOOR_OUTDOOR, &m_storey.m_edits.m_strIndoorOutdoor},
               {IDC_SILL, &m_storey.m_edits.m_strSill}};
  for (const auto& e : edits) GetDlgItemText(e.id, *e.text);
  const int rc = routine(m_storey);
  for (const auto& e : edits) {
    CString shown;
    GetDlgItemText(e.id, shown);
    // An edit whose text is unchanged is not written, since setting the text would put its caret
    // back to the start.
    if (shown != *e.text) SetDlgItemText(e.id, *e.text);
  }
  // Only accepted rows are passed on to data that is derived from them.
  if (rc == 0) AfterStoreyRecheck();
  running = false;
  return rc;
}

// Keeps the refused id so that the click which moved the focus does not report the same fault
// twice: CommitTyped finds it and stops. A result of 0 clears an earlier refusal, and -1 leaves
// the value as it was.
void CCompareDlgBase::LeaveStoreyEdit(int (*routine)(CStoreyTableState&)) {
  const int rc = RunStoreyRoutine(routine);
  if (rc >= 0) m_nRefusedId = rc;
}

// The :: is needed throughout these handlers, because the bare name would mean the member function
// and not the free routine. Leaving the storey height runs the full recheck, as it has no routine
// of its own.
void CCompareDlgBase::RecheckStoreys() { RunStoreyRoutine(::RecheckStoreys); }
void CCompareDlgBase::OnKillFocusStoreyCount() { LeaveStoreyEdit(::OnKillFocusStoreyCount); }
void CCompareDlgBase::OnKillFocusStoreyHeight() { LeaveStoreyEdit(::RecheckStoreys); }
void CCompareDlgBase::OnKillFocusSill() { LeaveStoreyEdit(::OnKillFocusSill); }
void CCompareDlgBase::OnKillFocusIndoorOutdoor() { LeaveStoreyEdit(::OnKillFocusIndoorOutdoor); }

// The mode, 1 for lines and 2 for points, and the owner must be set before DoModal, which returns
// only when the storey dialog is closed. The resource scope lasts for that whole time.
void CCompareDlgBase::OnModifyStoreys() {
  m_floorDlg.m_nMode = m_ids.floorMode;
  m_floorDlg.m_pOwner = this;
  ResourceScope resources;
  m_floorDlg.DoModal();
}

// The grid is exported as it stands, with the current filter applied, while the point list holds
// the position of every result. The test is on the grid's root rows, so an empty filtered table
// counts as nothing to export even when results exist.
void CCompareDlgBase::OnExport() {
  if (m_grid.GetRootCount() == 0) {
    TellRefusal("没有可导出的数据!", {MB_ICONINFORMATION});
    return;
  }
  CCompareExportPoints points;
  for (INT_PTR i = 0; i < m_results.GetSize(); ++i) {
    CCompareExportPoint p;
    p.m_nNumber = m_results[i].number;
    p.m_x = m_results[i].position.x;
    p.m_y = m_results[i].position.y;
    points.Add(p);
  }
  ExportMultiFloorTable(m_ids.caption, "", 2, &m_grid, &points);
}

void CCompareDlgBase::OnDrawTable() {
  if (m_grid.GetRootCount() > 0)
    SendMsgToAutoCAD(m_ids.tableCommand);
  else
    TellRefusal("没有可绘制的数据!", {MB_ICONINFORMATION});
}

// BeforeAnalyse has to come before the command is sent, because in the point window it cancels the
// command line and would otherwise hit the new command.
void CCompareDlgBase::OnAnalyse() {
  if (!CommitTyped() || !UpdateData(TRUE)) return;  // what is wrong has been shown
  BeforeAnalyse();
  SendMsgToAutoCAD(m_ids.analyseCommand);
}

// Each kind of object has a pair of numbers: the odd one adds to the list and the next one
// replaces it. Pick(5) sends 5 for A and 6 for R. The window is hidden so that the drawing is free
// for picking, and comes back at once if the question is cancelled.
void CCompareDlgBase::Pick(int appendArg) {
  if (!CommitTyped()) return;
  UpdateData(TRUE);
  ShowWindow(SW_HIDE);
  const char key = AskPickKeyword("A R", "重选(R) / 追加(A)<A>:");
  if (key == 0) {
    ShowWindow(SW_SHOW);
    return;
  }
  const bool replace = key == 'R';
  CString typed;
  typed.Format(m_ids.pickFunction, replace ? appendArg + 1 : appendArg);
  SendMsgToAutoCAD(typed);
}

void CCompareDlgBase::OnPickExisting() { Pick(1); }
void CCompareDlgBase::OnPickProposed() { Pick(3); }
void CCompareDlgBase::OnPickLines() {
  if (IsLineWindow()) Pick(5);
}

// The focus question is answered first, then the typed values are stored in quiet mode.
LRESULT CCompareDlgBase::OnKeepFocus(WPARAM, LPARAM) {
  const LRESULT answer = AnswerKeepFocus(*this, m_bMouseInside);
  StoreTyped(true);
  return answer;
}

// The order of one click shows why the reset is here. The press clears m_nRefusedId, the focus
// change it causes may set it again, and the button's handler then finds it in CommitTyped. A
// later press starts anew, so the person can try again after a correction.
BOOL CCompareDlgBase::PreTranslateMessage(MSG* pMsg) {
  // A new act of the person: a refusal by an earlier focus change is told.
  switch (pMsg->message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      m_nRefusedId = 0;
  }
  TrackMouseInside(*this, m_bMouseInside, pMsg);
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

// Every message passes through m_docTie first. The normal handling is given to it as a callback,
// so it runs only if Dispatch calls it. A new button that closes the window belongs in the list of
// ids.
LRESULT CCompareDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDC_CLOSE, IDOK, IDCANCEL},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CCompareDlgBase::OnClose() {
  m_nRefusedId = 0;  // the close box moves no focus: the fields are checked anew
  OnCloseButton();
}

// A failed write is told in a box and the closing goes on. Close must stay last: destroying the
// window ends in PostNcDestroy, which deletes this object, so no member may be used after it.
void CCompareDlgBase::OnCloseButton() {
  if (!CommitTyped()) return;  // stays open on the refused field, nothing written
  SaveWithBox(m_storey.m_fields);
  ShowMainPanelWindow();
  Close();
}

// Called through m_docTie when the window cannot stay open. It does not ask CommitTyped, so a bad
// edit cannot stop it and keeps its last saved value. Close is last here for the same reason as in
// OnCloseButton.
void CCompareDlgBase::CloseForced() {
  SaveOnForcedClose();
  ShowMainPanelWindow();
  Close();
}

// A window held by its global pointer owns itself and is deleted here, after its last message. One
// that the global does not name is left to whoever made it. Nothing may touch the object after the
// delete.
void CCompareDlgBase::PostNcDestroy() {
  if (ReleaseGlobal()) {
    delete this;
    return;
  }
  CAcUiDialog::PostNcDestroy();
}

// ---- Along-line window ----

CSetMLayParaDlg::CSetMLayParaDlg(CWnd* pParent) : CCompareDlgBase(kLineIds, pParent) {}

// One kind of building alone gives one scheme and two columns; both kinds, or neither, give the
// four comparison columns. With 3 existing and 0 proposed the test is true, with 3 and 2 it is
// false.
void CSetMLayParaDlg::SetResultColumns() {
  m_grid.DeleteAll();
  while (m_grid.DeleteColumn(0)) {
  }
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
  const int unit = GridUnit();
  if ((m_nExistingCount > 0) != (m_nProposedCount > 0)) {
    m_grid.InsertColumn(0, "层(绝对高) ● 编号", LVCFMT_LEFT, 4 * unit);
    m_grid.InsertColumn(1, "日照(小时)", LVCFMT_LEFT, 6 * unit);
  } else {
    SetFourColumns(LVCFMT_LEFT);
  }
}

void CSetMLayParaDlg::FillGrid(bool keepEqual) {
  CCompareGridSource source;
  FillGridSource(source);
  FillFloorResultGridLine(source, &m_grid, keepEqual, m_bShowPeriods != 0);
}

void CSetMLayParaDlg::PeriodsRefill() { RefillGrid(m_bShowSame != 0); }

// The heights kept for each sampling line come from the storey rows, so they are worked out again
// whenever a storey check succeeds. Otherwise an analysis would use the old elevations.
void CSetMLayParaDlg::AfterStoreyRecheck() {
  for (INT_PTR i = 0; i < m_lineStoreyParas.GetSize(); ++i)
    StoreyElevations(m_storeyRows, m_nStoreyCount, m_lineStoreyParas[i].heights);
}

void CSetMLayParaDlg::Close() { CloseLineCompareDlg(); }

// True means that this was the window in the global, which tells PostNcDestroy to delete it. The
// registry entry is keyed by the address of the global and must go at the same time.
bool CSetMLayParaDlg::ReleaseGlobal() {
  if (g_pLineCompareDlg != this) return false;
  g_pLineCompareDlg = nullptr;
  UnregisterModelessWindow(&g_pLineCompareDlg);
  return true;
}

// ---- Point window (its point list is in ComparePointList.cpp) ----

BEGIN_MESSAGE_MAP(CSetMLayParaPTDlg, CCompareDlgBase)
  ON_WM_CREATE()
  ON_NOTIFY(NM_RCLICK, IDC_POINT_LIST, OnPointListRightClick)
  ON_COMMAND(ID_DELETE_POINTS, OnDeletePoints)
  ON_BN_CLICKED(IDC_INSERT_POINTS, OnInsertPoints)
END_MESSAGE_MAP()

CSetMLayParaPTDlg::CSetMLayParaPTDlg(CWnd* pParent) : CCompareDlgBase(kPointIds, pParent), m_nSingleScheme(1) {
  m_storey.m_bRecorded = true;  // the points' records keep the storey values
}

// Unlike the grid, the list is made without LVS_SINGLESEL, so several points can be selected and
// deleted together. The base call comes first and makes the grid.
int CSetMLayParaPTDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CCompareDlgBase::OnCreate(lpCreateStruct) == -1) return -1;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
  if (!m_listPoints.Create(style, CRect(0, 0, 0, 0), this, IDC_POINT_LIST)) return -1;
  m_listPoints.SetExtendedStyle(m_listPoints.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_listPoints.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  return 0;
}

// The base must run first, since it places the grid from which GridUnit takes the width. The
// window opens on the point list, and the grid takes over in BeforeAnalyse.
BOOL CSetMLayParaPTDlg::OnInitDialog() {
  CCompareDlgBase::OnInitDialog();
  PlaceOnFrame(m_listPoints);
  const int unit = GridUnit();
  m_listPoints.InsertColumn(0, "编号", LVCFMT_CENTER, 4 * unit);
  m_listPoints.InsertColumn(1, "  坐        标 (X,Y)", LVCFMT_CENTER, 8 * unit);
  ShowPointList(true);
  return TRUE;
}

// Both controls cover the same rectangle, so one is always hidden when the other is shown.
void CSetMLayParaPTDlg::ShowPointList(bool list) {
  m_grid.ShowWindow(list ? SW_HIDE : SW_SHOW);
  m_listPoints.ShowWindow(list ? SW_SHOW : SW_HIDE);
}

void CSetMLayParaPTDlg::FillGrid(bool keepEqual) {
  CCompareGridSource source;
  FillGridSource(source);
  FillFloorResultGridPt(source, &m_grid, keepEqual, m_bShowPeriods != 0);
}

// Two columns mean that the grid shows a single scheme, which has its own filler and needs
// m_nSingleScheme. Anything else is refilled as a comparison.
void CSetMLayParaPTDlg::PeriodsRefill() {
  if (m_grid.GetHeaderCtrl()->GetItemCount() == 2) {
    SetSingleSchemeColumns();
    FillSingleSchemeGrid(m_results, m_nSingleScheme);
  } else {
    RefillGrid(m_bShowSame != 0);
  }
}

// Brings the grid forward and resets it to four columns, even after a single-scheme table. The
// cancelling ends a command still waiting for input, such as the placing of points, before
// OnAnalyse sends the next one.
void CSetMLayParaPTDlg::BeforeAnalyse() {
  ShowPointList(false);
  ClearColumns();
  SetFourColumns(LVCFMT_CENTER);
  CancelCommandLine();
}

void CSetMLayParaPTDlg::OnInsertPoints() {
  if (!CommitTyped()) return;
  // A field kept from before (the settings file) that the points' records
  // would round is refused as a typed one.
  const CStoreySettings& f = m_storey.m_fields;
  // CommitTyped runs no storey routine while the edits show the fields unchanged, so a loaded
  // length can come this far unchecked. The recheck tells the refusal and finds the edit. No
  // insert command is sent in this branch, whatever the recheck answers.
  if (!CmpPtRecordKeeps(f.m_dStoreyHeight) || !CmpPtRecordKeeps(f.m_dIndoorOutdoorDiff) ||
      !CmpPtRecordKeeps(f.m_dSillHeight)) {
    if (const int refused = RunStoreyRoutine(::RecheckStoreys))
      if (CWnd* edit = GetDlgItem(refused)) GotoDlgCtrl(edit);
    return;
  }
  CancelCommandLine();
  SendMsgToAutoCAD("INSERTCMPPT\n");
}

void CSetMLayParaPTDlg::Close() { ClosePointCompareDlg(); }

bool CSetMLayParaPTDlg::ReleaseGlobal() {
  if (g_pPointCompareDlg != this) return false;
  g_pPointCompareDlg = nullptr;
  UnregisterModelessWindow(&g_pPointCompareDlg);
  return true;
}

// ---- Opening and closing ----

namespace {

// Returns 1 when the window exists or has been made, and 0 when creation failed. An open window is
// brought back only if it belongs to the current drawing. For another drawing it stays as it is,
// and the answer is still 1.
template <class Dlg>
int OpenCompareDlg(Dlg*& slot, UINT templateId, const char* allocText, BOOL (*close)()) {
  if (slot != nullptr) {
    if (slot->m_hWnd != NULL && WindowOnCurrentDrawing(slot) != nullptr) {
      if (slot->IsIconic()) {
        slot->SetForegroundWindow();
        slot->ShowWindow(SW_RESTORE);
      } else if (!slot->IsWindowVisible()) {
        slot->ShowWindow(SW_SHOW);
      }
    }
    return 1;
  }
  ResourceScope resources;
  // At unload the window saves what a closing that cannot stay open keeps.
  const auto unload = [&slot, close] {
    if (slot != nullptr) slot->SaveOnForcedClose();
    close();
  };
  // The main panel is hidden only once the new window is up. On failure it is shown again, so the
  // person is not left without a window.
  if (!CreateModelessWindow(slot, templateId, unload, allocText, "\n不能创建对话框.\n")) {
    ShowMainPanelWindow();
    return 0;
  }
  slot->ShowWindow(SW_SHOW);
  HidePanel();
  return 1;
}

}  // namespace

int OpenLineCompareDlg(UINT templateId) {
  return OpenCompareDlg(g_pLineCompareDlg, templateId, "\nUnable to allocate a CSetMLayParaDlg.\n",
                        CloseLineCompareDlg);
}

int OpenPointCompareDlg(UINT templateId) {
  return OpenCompareDlg(g_pPointCompareDlg, templateId, "\nUnable to allocate a CSetMLayParaPTDlg.\n",
                        ClosePointCompareDlg);
}

BOOL CloseLineCompareDlg() { return DestroyModelessWindow(g_pLineCompareDlg) ? TRUE : FALSE; }

// With no window open this is already a success, and the command line is left alone. A command is
// cancelled only after a window was really destroyed, since placing points may still be waiting
// for input. The line window has no such step.
BOOL ClosePointCompareDlg() {
  if (g_pPointCompareDlg == nullptr) return TRUE;
  const bool done = DestroyModelessWindow(g_pPointCompareDlg);
  if (done) CancelCommandLine();
  return done ? TRUE : FALSE;
}
