/*
 * Shows the sunlight on the selected windows, storey by storey, in a modeless dialog. Window
 * records read from drawing blocks go into m_windows, are sorted, and become a tree of result
 * rows; the grid is filled from that tree. An analysis run rebuilds the rows and writes lit times
 * into the storey rows, while a display option refills the grid from the rows as they stand.
 * Parameters and solar steps are read in OnInitDialog, and the columns and root row must exist
 * before rows can be built. Grid items hold plain pointers to rows, so the grid is refilled
 * whenever the rows are replaced.
 */
#include "WindowAnalysisDlg.h"

#include "Refusal.h"

#include <new>

#include "AssayLog.h"
#include "AssayLogRecords.h"
#include "DocEvents.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "TypedValues.h"
#include "ShowAtEnd.h"
#include "ModuleResources.h"
#include "ModelEntries.h"
#include "SamplePoints.h"
#include "UnitsAndPaths.h"
#include "WindowAnalysisRun.h"
#include "WindowAnalysisStart.h"
#include "WindowBackAtIdle.h"
#include "acdocman.h"
#include "acedads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "vuruve60.h"

// Null while no window is open. The hooks at the end read it afresh on each call instead of
// keeping a copy, so they follow a window that is closed and opened again.
CWindowAnalysisDlg* g_pWindowAnalysisDlg = nullptr;

namespace {

// An item given exactly the style passed, with no WS_VISIBLE added: it is created hidden and stays
// so until code shows it, as ShowIdleControls does with the progress bar.
#define WA_HIDDEN(kind, text, id, x, y, cx, cy, style) {kind, text, id, x, y, cx, cy, style, 0}

const AFX_DLGITEM kItems[] = {
    WA_HIDDEN(WC_STATIC, "", CWindowAnalysisDlg::IDC_GRID_FRAME, 2, 2, 468, 102, SS_LEFT),
    DLG_PUSHBUTTON("选择", CWindowAnalysisDlg::IDC_SELECT, 3, 109, 33, 14, 0),
    DLG_PUSHBUTTON("分析", CWindowAnalysisDlg::IDC_ANALYSE, 38, 109, 33, 14, 0),
    DLG_PUSHBUTTON("导出", CWindowAnalysisDlg::IDC_EXPORT, 73, 109, 33, 14, 0),
    DLG_PUSHBUTTON("表格", CWindowAnalysisDlg::IDC_TABLE, 108, 109, 33, 14, 0),
    DLG_PUSHBUTTON("立面", CWindowAnalysisDlg::IDC_ELEVATION, 143, 109, 33, 14, 0),
    DLG_PUSHBUTTON("退 出", CWindowAnalysisDlg::IDC_EXIT, 436, 109, 36, 14, 0),
    {WC_BUTTON, "显示时间段", CWindowAnalysisDlg::IDC_SHOW_SPANS, 364, 112, 56, 9,
     WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    WA_HIDDEN(PROGRESS_CLASS, "", CWindowAnalysisDlg::IDC_PROGRESS, 1, 109, 326, 14, 0),
    WA_HIDDEN(WC_BUTTON, "控制时间(分钟)", CWindowAnalysisDlg::IDC_CONTROL_TIME, 184, 112, 67, 10,
              WS_TABSTOP | BS_AUTOCHECKBOX),
    WA_HIDDEN(WC_EDIT, "", CWindowAnalysisDlg::IDC_CONTROL_MINUTES, 255, 109, 29, 13,
              WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
    WA_HIDDEN(WC_BUTTON, "最小入射角", CWindowAnalysisDlg::IDC_MIN_INCIDENCE_CHECK, 347, 112, 51, 8,
              WS_TABSTOP | BS_AUTOCHECKBOX),
    WA_HIDDEN(WC_EDIT, "", CWindowAnalysisDlg::IDC_MIN_INCIDENCE, 402, 109, 29, 13,
              WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | WS_DISABLED),
    WA_HIDDEN(WC_BUTTON, "切换视图", CWindowAnalysisDlg::IDC_SWITCH_VIEW, 2, 80, 48, 10,
              WS_TABSTOP | BS_AUTOCHECKBOX),
    WA_HIDDEN(WC_BUTTON, "布置窗户", CWindowAnalysisDlg::IDC_LAY_WINDOWS, 5, 99, 15, 9, WS_DISABLED),
    WA_HIDDEN(WC_BUTTON, "修改高差", CWindowAnalysisDlg::IDC_HEIGHT_DIFF, 6, 88, 10, 14, 0),
    WA_HIDDEN(WC_BUTTON, "同层修改", CWindowAnalysisDlg::IDC_SAME_STOREY, 15, 90, 9, 14, 0),
    WA_HIDDEN(WC_BUTTON, "保存修改", CWindowAnalysisDlg::IDC_SAVE_EDITS, 24, 88, 6, 14, 0),
    WA_HIDDEN(WC_BUTTON, "分析所选", CWindowAnalysisDlg::IDC_ANALYSE_SELECTED, 34, 91, 11, 14, 0),
};

const AFX_DLGTEMPLATE kTemplate = {
    CWindowAnalysisDlg::IDD, "窗户分析", 0, 0, 472, 125,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
        WS_MAXIMIZEBOX,
    0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Called from the constructor, so the template is registered before the dialog can be created; the
// flag makes every later opening skip the registration.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

// How each control follows a resize. The progress bar has two entries because it both widens and
// moves down with the bottom edge; the grid frame stretches both ways, and PlaceGrid then copies
// its rectangle to the grid.
DLGCTLINFO kResize[] = {
    {CWindowAnalysisDlg::IDC_GRID_FRAME, ELASTICXY, 100},
    {CWindowAnalysisDlg::IDC_PROGRESS, ELASTICX, 100},
    {CWindowAnalysisDlg::IDC_PROGRESS, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_LAY_WINDOWS, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_SELECT, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_ANALYSE, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_ELEVATION, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_EXPORT, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_TABLE, MOVEY, 100},
    {CWindowAnalysisDlg::IDC_MIN_INCIDENCE_CHECK, MOVEXY, 100},
    {CWindowAnalysisDlg::IDC_MIN_INCIDENCE, MOVEXY, 100},
    {CWindowAnalysisDlg::IDC_SWITCH_VIEW, MOVEXY, 100},
    {CWindowAnalysisDlg::IDC_CONTROL_TIME, MOVEXY, 100},
    {CWindowAnalysisDlg::IDC_SHOW_SPANS, MOVEXY, 100},
    {CWindowAnalysisDlg::IDC_CONTROL_MINUTES, MOVEXY, 100},
    {CWindowAnalysisDlg::IDC_EXIT, MOVEXY, 100},
};

// Rounds to three decimals before StrTrim0 sees the text: 2.89996 is handed on as "2.900".
CString Metres(double v) {
  CString s;
  s.Format("%.3f", v);
  return StrTrim0(s);
}

// Makes a grid item from the first texts of a row, columns counting the name. The item keeps the
// row's address, not a copy, so the row must outlive it.
CItemInfo* NewItem(const CWinResultRow* row, int columns) {
  CItemInfo* info = new CItemInfo();
  info->SetItemText(row->m_texts[0]);
  for (int i = 1; i < columns; ++i) info->AddSubItemText(row->m_texts[i]);
  info->SetItemData((LPARAM)row);
  return info;
}

}  // namespace

// ---- Result rows ----

CWinResultRow::~CWinResultRow() {
  // Deletes the whole subtree, since each child deletes its own children in turn. The row is not
  // taken out of its parent's array, so whoever deletes a single row must clear that entry too.
  for (INT_PTR i = 0; i < m_children.GetSize(); ++i) delete m_children[i];
}

// Frees the former tree first, so every row pointer taken before this call is dead, including
// those kept as grid item data.
CWinResultRow* CWinResultTree::SetRoot(const CWinRowTexts& texts) {
  Clear();
  m_pRoot = new CWinResultRow(texts, nullptr);
  return m_pRoot;
}

CWinResultRow* CWinResultTree::AddChild(CWinResultRow* parent, const CWinRowTexts& texts) {
  if (parent == nullptr) return nullptr;
  CWinResultRow* row = new CWinResultRow(texts, parent);
  parent->m_children.Add(row);
  return row;
}

void CWinResultTree::Clear() {
  delete m_pRoot;
  m_pRoot = nullptr;
}

// A floor height of 0.00001 or less counts as not given: the lengths stay empty and just the name,
// such as "C3", is set. The lit times, texts 4 to 6, are left empty here.
CWinRowTexts WindowGroupRowTexts(const CWindowGroup& group) {
  CWinRowTexts t;
  t[0].Format("C%d", group.m_nNumber);
  if (group.m_dFloorHeight > 0.00001) {
    t[1] = Metres(group.m_dFloorHeight) + "    +" + Metres(group.m_dHeightDiff);
    t[2] = Metres(group.m_dSillHeight);
    t[3] = Metres(group.m_dWindowWidth);
  }
  return t;
}

// A storey with its own floor record shows that record's lengths; the others take the group's. In
// group 2 with a record for storey 3 alone, "C2-3" shows the record and "C2-1" the group values.
CWinRowTexts WindowStoreyRowTexts(const CWindowGroup& group, int storey) {
  CWinRowTexts t;
  // Without a floor height the storey number is left out, so the storey row bears the same name as
  // its group row.
  if (group.m_dFloorHeight > 0.00001)
    t[0].Format("C%d-%d", group.m_nNumber, storey);
  else
    t[0].Format("C%d", group.m_nNumber);
  CWindowGroupFloor floor;
  if (group.FindFloor(storey, floor)) {
    t[1] = Metres(floor.m_dFloorHeight);
    t[2] = Metres(floor.m_dSillHeight);
    t[3] = Metres(floor.m_dWindowWidth);
  } else {
    t[1] = Metres(group.m_dFloorHeight);
    t[2] = Metres(group.m_dSillHeight);
    t[3] = Metres(group.m_dWindowWidth);
  }
  return t;
}

// ---- Grid ----

BEGIN_MESSAGE_MAP(CWinResultGrid, CStoreyGrid)
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CWinResultGrid::OnLButtonDblClk(UINT, CPoint) { SendMsgToAutoCAD("TamberWinZoom\n"); }

// ---- Dialog ----

IMPLEMENT_DYNAMIC(CWindowAnalysisDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CWindowAnalysisDlg, CAcUiDialog)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_EXIT, OnExit)
  ON_BN_CLICKED(IDC_ANALYSE, OnAnalyse)
  ON_BN_CLICKED(IDC_SELECT, OnSelect)
  ON_BN_CLICKED(IDC_TABLE, OnTable)
  ON_BN_CLICKED(IDC_ELEVATION, OnElevation)
  ON_BN_CLICKED(IDC_LAY_WINDOWS, OnLayWindows)
  ON_BN_CLICKED(IDC_SAVE_EDITS, OnSaveEditsButton)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_BN_CLICKED(IDC_SAME_STOREY, SameStoreyModify)
  ON_BN_CLICKED(IDC_HEIGHT_DIFF, OnModifyHeightDiff)
  ON_BN_CLICKED(IDC_SHOW_SPANS, OnDisplayOption)
  ON_BN_CLICKED(IDC_CONTROL_TIME, OnDisplayOption)
  ON_EN_CHANGE(IDC_CONTROL_MINUTES, OnControlMinutesChange)
  ON_BN_CLICKED(IDC_MIN_INCIDENCE_CHECK, OnMinIncidenceCheck)
  ON_NOTIFY(NM_DBLCLK, IDC_GRID, OnGridDblClk)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CWindowAnalysisDlg::CWindowAnalysisDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_nCumulative(1),
      m_hIcon(NULL),
      m_bMouseInside(1),
      m_dUnitScale(1.0),
      m_nMaxLeftIntervals(1),
      m_nMaxRightIntervals(1),
      m_nMaxFullIntervals(1),
      m_bMinIncidence(0),
      m_dMinIncidence(0.0),
      m_bShowSpans(1),
      m_bControlTime(0),
      m_bSolarTime(0),
      m_dDistTolerance(0.01),
      m_docTie([] { CloseWindowAnalysisDlg(); }) {
  RegisterTemplate();
  // Cumulative counting is the default and also holds without a main panel; any statistics mode
  // other than 1 switches to continuous. The column title and the analysis both read this flag.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode != 1) m_nCumulative = 0;
  m_editMinIncidence.SetRange(0, 89.999999999999);
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDI_DIALOG);
}

// The tree's own destructor would clear it again; that does no harm, because Clear leaves the root
// null.
CWindowAnalysisDlg::~CWindowAnalysisDlg() {
  m_regions.Clear();
  m_resultTree.Clear();
}

void CWindowAnalysisDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONTROL_MINUTES, m_editControlMinutes);
  DDX_Control(pDX, IDC_MIN_INCIDENCE, m_editMinIncidence);
  DDX_Control(pDX, IDC_MIN_INCIDENCE_CHECK, m_btnMinIncidence);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_GRID_FRAME, m_staticGridFrame);
  DDX_Control(pDX, IDC_SWITCH_VIEW, m_btnSwitchView);
  DDX_Check(pDX, IDC_MIN_INCIDENCE_CHECK, m_bMinIncidence);
  DDX_Text(pDX, IDC_MIN_INCIDENCE, m_dMinIncidence);
  // Must directly follow the DDX_Text of the same field, so that a refusal returns the focus to
  // that edit. A refusal throws inside UpdateData, which then answers FALSE, and the two check
  // boxes below keep their former values.
  DDV_MinMaxDouble(pDX, m_dMinIncidence, 0, 90);
  DDX_Check(pDX, IDC_SHOW_SPANS, m_bShowSpans);
  DDX_Check(pDX, IDC_CONTROL_TIME, m_bControlTime);
}

// The grid is not in the template, so it is made here, empty-sized, before the template's controls
// exist. PlaceGrid gives it its place later. Answering -1 makes the creation of the whole dialog
// fail.
int CWindowAnalysisDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CAcUiDialog::OnCreate(lpCreateStruct) == -1) return -1;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  if (!m_grid.Create(style, CRect(0, 0, 0, 0), this, IDC_GRID)) return -1;
  m_grid.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
  m_grid.m_nEditMode = -1;
  return 0;
}

BOOL CWindowAnalysisDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  m_docTie.TieToCurrent();
  const bool beijing = g_pMainDlg != nullptr && g_pMainDlg->m_bBeijingTime != 0;
  SetWindowText(beijing ? "窗户分析(北京时)" : "窗户分析(太阳时)");
  GetAnalysisParams(m_params);
  // A failure is told but does not stop the window from opening.
  if (!BuildSolarStepTable(m_params, m_steps)) AfxMessageBox("得不到太阳位置参数!", MB_OK | MB_ICONSTOP);
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowWindow(SW_HIDE);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  m_bSolarTime = g_pMainDlg != nullptr && g_pMainDlg->m_bBeijingTime == 0 ? 1 : 0;
  m_strUnitLabel = UnitLabel(true);
  m_dUnitScale = GetUnitScale();
  SetControlProperty(kResize, sizeof kResize / sizeof kResize[0]);
  // The order counts from here: the grid must have its size before InitGrid derives column widths
  // from it, and InitGrid must have set the root before BuildRows, which does nothing without one.
  PlaceGrid();
  m_staticGridFrame.ShowWindow(SW_HIDE);
  InitGrid();
  BuildRows();
  m_editMinIncidence.EnableWindow(FALSE);
  SetTimer(kTimerZoom, 100, NULL);
  m_editControlMinutes.SetRange(0, 10000);
  return TRUE;
}

void CWindowAnalysisDlg::PlaceGrid() {
  // A size message can come before the grid is created or before the frame is attached by the
  // first data exchange; there is nothing to place then.
  if (m_grid.m_hWnd == NULL || m_staticGridFrame.m_hWnd == NULL) return;
  CRect rect;
  m_staticGridFrame.GetWindowRect(&rect);
  ScreenToClient(&rect);
  m_grid.MoveWindow(&rect);
}

// The width left for the columns after the first: the scroll bar and 105 pixels are taken off, 100
// for the name column and 5 spare. A grid 905 wide with a 17-pixel scroll bar gives 783.
int CWindowAnalysisDlg::GridBaseWidth() {
  CRect rect;
  m_grid.GetWindowRect(&rect);
  return rect.Width() - GetSystemMetrics(SM_CXVSCROLL) - 105;
}

void CWindowAnalysisDlg::InitGrid() {
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
  const int W = GridBaseWidth();
  const bool twoEnds = m_params.m_nWindowRule == 0;
  // With both ends shown the width is cut in nine parts, one for each of three lengths and two for
  // each of three lit times. From 783, w is 87 and a lit column 174, together 783 again.
  const int w = twoEnds ? W / 9 : W / 5;
  const CString full = m_nCumulative == 1 ? "满窗日照(累计)" : "满窗日照(连续)";
  m_grid.InsertColumn(0, "编号", LVCFMT_LEFT, twoEnds ? 100 : 150);
  m_grid.InsertColumn(1, CString("层高") + "(米)", LVCFMT_LEFT, w);
  m_grid.InsertColumn(2, CString("窗台高") + "(米)", LVCFMT_LEFT, w);
  m_grid.InsertColumn(3, CString("窗宽") + "(米)", LVCFMT_LEFT, w);
  if (twoEnds) {
    m_grid.InsertColumn(4, "左端日照", LVCFMT_LEFT, 2 * w);
    m_grid.InsertColumn(5, "右端日照", LVCFMT_LEFT, 2 * w);
    m_grid.InsertColumn(6, full, LVCFMT_LEFT, 2 * w);
  } else {
    m_grid.InsertColumn(4, full, LVCFMT_LEFT, w);
  }
  // The root carries all seven titles, whichever columns are shown, so its texts keep the same
  // indexes as those of the rows below it.
  CWinRowTexts titles;
  const char* names[7] = {"编号", "层高", "窗台高", "窗宽", "左端日照", "右端日照", "满窗日照"};
  for (int i = 0; i < 7; ++i) titles[i] = names[i];
  m_resultTree.SetRoot(titles);
}

void CWindowAnalysisDlg::OnSize(UINT nType, int cx, int cy) {
  // A minimised window bypasses the dialog's layout and the column widths, which would otherwise
  // be worked out from a collapsed size.
  if (nType == SIZE_MINIMIZED) {
    CWnd::OnSize(nType, cx, cy);
    return;
  }
  CAcUiDialog::OnSize(nType, cx, cy);
  if (m_grid.m_hWnd == NULL) return;
  // Comes after the base call, which has moved the frame by then, and before the widths, which are
  // measured on the grid.
  PlaceGrid();
  const int w = GridBaseWidth() / 9;
  m_grid.SetColumnWidth(0, 100);
  for (int c = 1; c <= 3; ++c) m_grid.SetColumnWidth(c, w);
  for (int c = 4; c <= 6; ++c) m_grid.SetColumnWidth(c, 2 * w);
  Invalidate();
}

void CWindowAnalysisDlg::LoadWindows(const AcDbObjectIdArray& blocks) {
  m_windows.RemoveAll();
  for (int i = 0; i < blocks.length(); ++i) {
    CWindowGroup group;
    // A block whose read answers false adds no record, so a record's index need not match the
    // index of its block.
    if (ReadWindowGroupXdata(blocks[i], group)) m_windows.Add(group);
  }
  // The items are dropped while the rows they point to still exist; BuildRows deletes those rows.
  m_grid.DeleteAll();
  BuildRows();
}

void CWindowAnalysisDlg::LoadWindows(ArxDbgSelSet& selection) {
  AcDbObjectIdArray ids;
  selection.asArray(ids);
  LoadWindows(ids);
}

// Makes every row anew, so lit times from an earlier analysis are lost. The root stays, as it
// holds the titles.
void CWindowAnalysisDlg::BuildRows() {
  if (m_hWnd != NULL) UpdateData(TRUE);
  CWinResultRow* root = m_resultTree.GetRoot();
  if (root == nullptr) return;
  for (INT_PTR i = 0; i < root->m_children.GetSize(); ++i) delete root->m_children[i];
  root->m_children.RemoveAll();
  const int n = (int)m_windows.GetSize();
  if (n > 1) {
    CHeap<CWindowGroup> heap(m_windows.GetData(), n, true);
    heap.Build();
    // The array is filled from its end: with three records the first one popped goes to slot 2 and
    // the last to slot 0.
    for (int k = n - 1; k >= 0; --k) {
      CWindowGroup top = heap.Pop();
      m_windows[k] = top;
    }
  }
  for (INT_PTR i = 0; i < m_windows.GetSize(); ++i) {
    const CWindowGroup& group = m_windows[i];
    CWinResultRow* g = m_resultTree.AddChild(root, WindowGroupRowTexts(group));
    // The index is taken after the sort and holds until m_windows is reordered or reloaded, so
    // either change must be followed by another BuildRows.
    g->m_nWindow = (int)i;
    for (int k = 1; k <= group.m_nFloorCount; ++k) {
      CWinResultRow* s = m_resultTree.AddChild(g, WindowStoreyRowTexts(group, k));
      s->m_nWindow = (int)i;
      s->m_nStorey = k;
    }
  }
  FillGrid();
}

// Reads the rows without changing them, so it can be repeated after each change of an option.
void CWindowAnalysisDlg::FillGrid() {
  if (m_grid.m_hWnd == NULL) return;
  m_grid.DeleteAll();
  m_grid.Invalidate();
  CWinResultRow* root = m_resultTree.GetRoot();
  if (root == nullptr) return;
  const bool twoEnds = m_params.m_nWindowRule == 0;
  // The control minutes as every typed number is read, within the edit's
  // range; no number is none.
  double minutes = 0;
  if (m_editControlMinutes.m_hWnd != NULL) {
    CString text;
    m_editControlMinutes.GetWindowText(text);
    if (!KdReadTypedDouble(text, 0, 10000, minutes)) minutes = 0;
  }
  // Fractions are dropped, not rounded: 59.9 typed means 59 minutes.
  const int control = (int)minutes;
  for (INT_PTR i = 0; i < root->m_children.GetSize(); ++i) {
    CWinResultRow* group = root->m_children[i];
    CTreeItem* groupItem = nullptr;
    for (INT_PTR j = 0; j < group->m_children.GetSize(); ++j) {
      CWinResultRow* row = group->m_children[j];
      const CString& full = row->m_texts[6];
      if (!IsStoreyListed(m_bControlTime != 0, full, control)) continue;
      // The group item is made at its first listed storey, so a group whose storeys are all
      // filtered out does not appear at all.
      if (groupItem == nullptr) groupItem = m_grid.InsertRootItem(NewItem(group, 4));
      CItemInfo* info = new CItemInfo();
      info->SetItemText(row->m_texts[0]);
      for (int c = 1; c <= 3; ++c) info->AddSubItemText(row->m_texts[c]);
      // Under the full-window rule the grid has five columns, so text 6 goes into column 4 and the
      // two end texts are passed over. Column and text numbers therefore differ there.
      const int first = twoEnds ? 4 : 6;
      for (int c = first; c <= 6; ++c)
        info->AddSubItemText(m_bShowSpans == 1 ? row->m_texts[c] : CutLitSpans(row->m_texts[c]));
      info->SetItemData((LPARAM)row);
      m_grid.InsertItem(groupItem, info);
    }
  }
  m_grid.Invalidate();
}

// The progress bar lies over the place of the run buttons, so one is shown when the others are
// hidden. Exit is hidden as well while busy.
void CWindowAnalysisDlg::ShowIdleControls(bool idle) {
  const int ids[] = {IDC_SELECT, IDC_ANALYSE, IDC_EXPORT, IDC_TABLE, IDC_EXIT};
  for (int id : ids)
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(idle ? SW_SHOW : SW_HIDE);
  m_progress.ShowWindow(idle ? SW_HIDE : SW_SHOW);
}

// Checks the amount of work first, then runs through the storey rows one by one and stores their
// lit texts. Both refusals come before the rows are rebuilt, so a refused run leaves the former
// results in the grid.
void CWindowAnalysisDlg::Analyse() {
  // A value the exchange refuses ends the run here, before anything is changed.
  if (!UpdateData(TRUE)) return;
  if (!SampleCountFits(WindowAnalysisWork(m_windows, m_params.m_nWindowRule != 0))) {
    TellRefusal(kTooManyWindowPointsText, {});
    ShowWindow(SW_SHOW);
    return;
  }
  if (!WindowRowsFit(WindowAnalysisRows(m_windows))) {
    const CString text = WindowRowsRefusal();
    TellRefusal(text, {});
    ShowWindow(SW_SHOW);
    return;
  }
  // Empties the grid before BuildRows frees the rows its items point to. BuildRows fills it again
  // with rows whose lit times are blank.
  m_grid.DeleteAll();
  BuildRows();
  ShowIdleControls(false);
  // The buttons come back however the run ends (a failed allocation too).
  struct IdleAtEnd {
    CWindowAnalysisDlg* dlg;
    ~IdleAtEnd() {
      AtScopeEnd([this] { dlg->ShowIdleControls(true); });
    }
  } idleAtEnd{this};
  // Counts the storey rows BuildRows makes, which are none for a count of zero or less: groups
  // with 6, 0 and 3 storeys give 9 steps.
  int total = 0;
  for (INT_PTR i = 0; i < m_windows.GetSize(); ++i)
    if (m_windows[i].m_nFloorCount > 0) total += m_windows[i].m_nFloorCount;
  m_progress.SetRange32(0, total);
  m_progress.SetStep(1);
  m_progress.SetPos(0);
  // The parameters as they are now go to the run beside those taken at opening; m_params itself is
  // not replaced.
  CAnalysisParams fresh;
  GetAnalysisParams(fresh);
  CWindowRunInputs in{&m_params, &fresh, &m_steps, &m_buildings, &m_roofs, m_nCumulative};
  CWinResultRow* root = m_resultTree.GetRoot();
  CBeyondRangePoints beyond;
  for (INT_PTR i = 0; root != nullptr && i < root->m_children.GetSize(); ++i) {
    CWinResultRow* group = root->m_children[i];
    const CWindowGroup& record = m_windows[group->m_nWindow];
    // A window beyond the plan limit is named by its number (once for all); its storeys get no hours.
    const bool inRange = beyond.InRange(record.m_ptInsert, record.m_nNumber);
    for (INT_PTR j = 0; j < group->m_children.GetSize(); ++j) {
      CWinResultRow* row = group->m_children[j];
      // Stepped before the skips below, so that storeys without a result also move the bar.
      m_progress.StepIt();
      if (!inRange) continue;
      CWindowLitTexts lit;
      // A storey that gives no result keeps its three lit texts empty, and the run goes on with
      // the next.
      if (!AnalyseWindowStorey(record, row->m_nStorey, in, lit)) continue;
      CWinRowTexts texts = m_resultTree.GetTexts(row);
      texts[4] = lit.m_strLeft;
      texts[5] = lit.m_strRight;
      texts[6] = lit.m_strFull;
      m_resultTree.SetTexts(row, texts);
    }
  }
  beyond.Tell();
  FillGrid();
  m_progress.SetPos(total);
  // Sent after the results are stored. The command's body, SaveWindowAssayLog, gathers its values
  // from this window.
  SendMsgToAutoCAD("SAVEWINDOWASSAYLOG\n");
}

// Takes the values as they stand in the controls at this moment. The group list is emptied first,
// so a reused target does not collect duplicates.
void CWindowAnalysisDlg::FillAssaySource(CWindowAssaySource& out) {
  if (m_hWnd != NULL) UpdateData(TRUE);
  out.m_obstructions = m_obstructionIds;
  out.m_windows = m_windowIds;
  out.m_dMinIncidence = m_dMinIncidence;
  out.m_nLimitIncidence = m_bMinIncidence;
  out.m_groups.RemoveAll();
  for (INT_PTR i = 0; i < m_windows.GetSize(); ++i) {
    CWindowGroupValues v;
    v.m_nNumber = m_windows[i].m_nNumber;
    v.m_dIndoorDiff = m_windows[i].m_dHeightDiff;
    v.m_dSill = m_windows[i].m_dSillHeight;
    out.m_groups.Add(v);
  }
}

// Enter arrives here as IDOK. The base handler would call EndDialog, which just hides a modeless
// window and leaves it undestroyed.
void CWindowAnalysisDlg::OnOK() {}

// Exit, Escape and the title bar's close button all end here; IDC_EXIT has the value of IDCANCEL.
// The result of UpdateData is ignored, so a refused number cannot keep the window open. The object
// may be deleted by the closing call, so no member may be touched after it.
void CWindowAnalysisDlg::CloseFromUser() {
  KillTimer(kTimerZoom);
  UpdateData(TRUE);
  CloseWindowAnalysisDlg();
}

void CWindowAnalysisDlg::OnCancel() { CloseFromUser(); }
// The drawing tie gets every message first and is handed the normal handling as a function. That
// function captures the arguments by reference and is valid just during this call.
LRESULT CWindowAnalysisDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDOK, IDC_EXIT},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}
void CWindowAnalysisDlg::OnClose() { CloseFromUser(); }
void CWindowAnalysisDlg::OnExit() { CloseFromUser(); }
void CWindowAnalysisDlg::OnAnalyse() { Analyse(); }

void CWindowAnalysisDlg::OnSelect() {
  HideUntilHostIdle(g_pWindowAnalysisDlg);
  SendMsgToAutoCAD("(winmodi_selwin)\n");
}

void CWindowAnalysisDlg::OnTable() {
  HideUntilHostIdle(g_pWindowAnalysisDlg);
  SendMsgToAutoCAD("(winmodi_drawtable)\n");
}

void CWindowAnalysisDlg::OnElevation() { SendMsgToAutoCAD("WINANAVDRAW\n"); }
void CWindowAnalysisDlg::OnLayWindows() { SendMsgToAutoCAD("bzch\n"); }
void CWindowAnalysisDlg::OnSaveEditsButton() { SendMsgToAutoCAD("(winmodi_modiwin)\n"); }

// No new analysis is needed: the rows keep the full lit texts, and the time spans are cut from the
// copies put in the grid.
void CWindowAnalysisDlg::OnDisplayOption() {
  UpdateData(TRUE);
  FillGrid();
}

// The exchange does not carry the minutes; FillGrid reads them from the edit itself, so each
// keystroke filters the list at once.
void CWindowAnalysisDlg::OnControlMinutesChange() {
  CWaitCursor wait;
  UpdateData(TRUE);
  FillGrid();
}

// Reads the button directly, as m_bMinIncidence still holds the value of the last exchange.
void CWindowAnalysisDlg::OnMinIncidenceCheck() {
  m_editMinIncidence.EnableWindow(m_btnMinIncidence.GetCheck() == BST_CHECKED);
}

void CWindowAnalysisDlg::OnGridDblClk(NMHDR*, LRESULT* pResult) { *pResult = 0; }

// Runs every 100 milliseconds. The zoom command is sent when the grid reports a click and the view
// switch is checked; otherwise the tick does nothing here.
void CWindowAnalysisDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerZoom && m_grid.m_bClicked && m_btnSwitchView.m_hWnd != NULL &&
      m_btnSwitchView.GetCheck() == BST_CHECKED)
    SendMsgToAutoCAD("TamberWinZoom\n");
  CAcUiDialog::OnTimer(nIDEvent);
}

LRESULT CWindowAnalysisDlg::OnKeepFocus(WPARAM, LPARAM) { return AnswerKeepFocus(*this, m_bMouseInside); }

BOOL CWindowAnalysisDlg::PreTranslateMessage(MSG* pMsg) {
  // The first mouse move after the flag was cleared makes the window active. Setting the flag
  // again keeps later moves from repeating it.
  if (pMsg->message == WM_MOUSEMOVE && m_bMouseInside == 0) {
    SetActiveWindow();
    m_bMouseInside = 1;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CWindowAnalysisDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CWindowAnalysisDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

void CWindowAnalysisDlg::PostNcDestroy() {
  // Tested before the release below, which is handed the global pointer and may change it. A
  // window that is not the current one leaves the hook alone.
  if (g_pWindowAnalysisDlg == this) SetWindowAnalysisSaveEdits(nullptr);
  // The object deletes itself just when the release answers false, so it must not be used after
  // this line.
  if (!ReleaseModelessWindow(this, g_pWindowAnalysisDlg)) delete this;
}

// A window already open counts as success and is left as it is. When creation fails, the save hook
// is not set.
int OpenWindowAnalysisDlg(UINT templateId) {
  if (g_pWindowAnalysisDlg != nullptr) return 1;
  ResourceScope resources;
  if (!CreateModelessWindow(g_pWindowAnalysisDlg, templateId, [] { CloseWindowAnalysisDlg(); })) return 0;
  // The hook looks the window up when it is called, so it does nothing when there is none on the
  // current drawing.
  SetWindowAnalysisSaveEdits([] {
    if (CWindowAnalysisDlg* dlg = WindowOnCurrentDrawing(g_pWindowAnalysisDlg)) dlg->SaveEdits();
  });
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  return 1;
}

int CloseWindowAnalysisDlg() {
  if (g_pWindowAnalysisDlg == nullptr) return 1;
  // The save hook is dropped when the pointer is null afterwards, that is, when the window has
  // really gone. If it is still there, the hook stays in use.
  return CloseModelessWindow(g_pWindowAnalysisDlg, [](CWindowAnalysisDlg&) {}, [] {
           if (g_pWindowAnalysisDlg == nullptr) SetWindowAnalysisSaveEdits(nullptr);
           ShowMainPanelWindow();
         })
             ? 1
             : 0;
}

// Answers 0 without writing when the main panel is missing or no analysis window belongs to the
// current drawing.
int SaveWindowAssayLog() {
  if (g_pMainDlg == nullptr) return 0;
  CWindowAnalysisDlg* dlg = WindowOnCurrentDrawing(g_pWindowAnalysisDlg);
  if (dlg == nullptr) return 0;
  CWindowAssaySource source;
  dlg->FillAssaySource(source);
  return WriteWindowAssayLog(GetAssayKindName(2, ASSAY_WINDOW), g_pMainDlg, &source);
}

// ---- Hooks ----

namespace {

// The way other code reaches the window. The accessors from ObstructionIds on dereference the
// global pointer, so a window must be open when they are called, and the references they give end
// with it. Window, OnCurrentDrawing, Open and Close need none.
class CWindowAnalysisTargetImpl : public CWindowAnalysisTarget {
 public:
  CWnd* Window() override { return g_pWindowAnalysisDlg; }
  bool OnCurrentDrawing() override { return WindowOnCurrentDrawing(g_pWindowAnalysisDlg) != nullptr; }
  int Open() override { return OpenWindowAnalysisDlg(); }
  int Close() override { return CloseWindowAnalysisDlg(); }
  AcDbObjectIdArray& ObstructionIds() override { return g_pWindowAnalysisDlg->m_obstructionIds; }
  AcDbObjectIdArray& WindowIds() override { return g_pWindowAnalysisDlg->m_windowIds; }
  CBuildingRecordArray& Buildings() override { return g_pWindowAnalysisDlg->m_buildings; }
  CRoofRecordArray& Roofs() override { return g_pWindowAnalysisDlg->m_roofs; }
  // This is the scale inside the parameters handed to the analysis, not the dialog's own
  // m_dUnitScale.
  double& UnitScale() override { return g_pWindowAnalysisDlg->m_params.m_dUnitScale; }
  CRegionArray& Regions() override { return g_pWindowAnalysisDlg->m_regions; }
  double& DistTolerance() override { return g_pWindowAnalysisDlg->m_dDistTolerance; }
  void LoadWindows(const AcDbObjectIdArray& blocks) override {
    g_pWindowAnalysisDlg->LoadWindows(blocks);
  }
};

void SaveWindowAssayLogCommand() { SaveWindowAssayLog(); }

}  // namespace

void RegisterWindowAnalysisDlg() {
  // Static because its address is handed out and must stay valid after this function returns.
  static CWindowAnalysisTargetImpl target;
  SetWindowAnalysisTarget(&target);
  SetWindowAssayLogWriter(SaveWindowAssayLogCommand);
}
