/*
 * Builds the dialog that compares the sunlight of windows before and after construction, and turns
 * picks in the drawing into its data. A pick button stores a mode and sends kdSelEnt to the
 * command line; SelectEntities then refreshes the parameters and solar steps, asks whether to
 * replace or append, and runs SelectBuildings or SelectWindows. A window pick goes on to
 * OnEntitiesSelected, which lays paired before and after points and refills the grid. UpdateData
 * carries values between controls and members, so a new count has to be written to its control
 * before anything reads the controls back.
 */
#include "WindowCompareDlg.h"

#include "Refusal.h"

#include <new>

#include "DocEvents.h"
#include "Heap.h"
#include "IdIndex.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "PickKeyword.h"
#include "CompareRuns.h"
#include "SamplePoints.h"
#include "ShowAtEnd.h"
#include "WindowSamplePoints.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"

CWindowCompareDlg* g_pWindowCompareDlg = nullptr;

namespace {

// The frame with IDC_GRID_FRAME is a placeholder: OnInitDialog hides it and PlaceGrid gives its
// rectangle to the grid, which is not in this template because OnCreate makes it.
const AFX_DLGITEM kItems[] = {
    DLG_GROUPBOX("选择对象", 555, 4, 2, 444, 26, 0),
    DLG_LTEXT("现状建筑物：", 556, 10, 13, 48, 9, 0),
    DLG_EDITTEXT(CWindowCompareDlg::IDC_EXISTING_COUNT, 58, 11, 30, 12, ES_READONLY),
    DLG_CONTROL("", CWindowCompareDlg::IDC_PICK_EXISTING, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 90, 11, 14, 12),
    DLG_LTEXT("拟建建筑物：", 557, 112, 13, 48, 9, 0),
    DLG_EDITTEXT(CWindowCompareDlg::IDC_PROPOSED_COUNT, 160, 11, 30, 12, ES_READONLY),
    DLG_CONTROL("", CWindowCompareDlg::IDC_PICK_PROPOSED, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 192, 11, 14, 12),
    DLG_LTEXT("窗户：", 558, 214, 13, 26, 9, 0),
    DLG_EDITTEXT(CWindowCompareDlg::IDC_WINDOW_COUNT, 240, 11, 30, 12, ES_READONLY),
    DLG_CONTROL("", CWindowCompareDlg::IDC_PICK_WINDOWS, WC_BUTTON, WS_TABSTOP | BS_OWNERDRAW, 272, 11, 14, 12),
    DLG_GROUPBOX("显示过滤", -1, 4, 30, 444, 26, 0),
    DLG_LTEXT("选项：", 579, 10, 41, 24, 9, 0),
    DLG_COMBOBOX(CWindowCompareDlg::IDC_OPTIONS, 34, 39, 90, 80, CBS_DROPDOWNLIST | WS_VSCROLL),
    DLG_LTEXT("控制时间：", 560, 130, 41, 40, 9, 0),
    DLG_EDITTEXT(CWindowCompareDlg::IDC_CONTROL_MINUTES, 170, 39, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("分钟", 561, 202, 41, 18, 9, 0),
    DLG_CHECKBOX("显示建设前后相同日照", CWindowCompareDlg::IDC_SHOW_EQUAL, 226, 41, 96, 9, 0),
    DLG_CHECKBOX("显示时间段", CWindowCompareDlg::IDC_SHOW_SPANS, 328, 41, 56, 9, 0),
    {WC_BUTTON, "", CWindowCompareDlg::IDC_GRID_FRAME, 4, 58, 444, 96, BS_GROUPBOX, 0},
    DLG_PUSHBUTTON("分析", CWindowCompareDlg::IDC_ANALYSE, 4, 160, 40, 14, 0),
    DLG_PUSHBUTTON("绘表", CWindowCompareDlg::IDC_TABLE, 48, 160, 40, 14, 0),
    DLG_PUSHBUTTON("导出", CWindowCompareDlg::IDC_EXPORT, 92, 160, 40, 14, 0),
    {PROGRESS_CLASS, "", CWindowCompareDlg::IDC_PROGRESS, 136, 160, 260, 14, 0, 0},
    DLG_PUSHBUTTON("关闭", CWindowCompareDlg::IDC_CLOSE, 404, 160, 44, 14, 0),
};

const AFX_DLGTEMPLATE kTemplate = {
    CWindowCompareDlg::IDD, "窗户比较分析", 0, 0, 452, 178,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
        WS_MAXIMIZEBOX,
    0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Each entry moves or stretches a control along the named axis, so the close button needs two
// entries to follow the bottom right corner. The hidden frame is the stretching one, and the grid
// follows it through PlaceGrid.
DLGCTLINFO kResize[] = {
    {CWindowCompareDlg::IDC_GRID_FRAME, ELASTICXY, 100},
    {CWindowCompareDlg::IDC_ANALYSE, MOVEY, 100},
    {CWindowCompareDlg::IDC_TABLE, MOVEY, 100},
    {CWindowCompareDlg::IDC_EXPORT, MOVEY, 100},
    {CWindowCompareDlg::IDC_PROGRESS, MOVEY, 100},
    {CWindowCompareDlg::IDC_CLOSE, MOVEX, 100},
    {CWindowCompareDlg::IDC_CLOSE, MOVEY, 100},
};

// The combo box is filled in this order and has no CBS_SORT style, so a text's position here is
// its selection index: 0 shows everything, 3 is met before and not met after. Reordering the texts
// changes what a selection means.
const char* const kOptions[] = {"全部", "建后不满足", "建前满足，建后满足", "建前满足，建后不满足",
                                "建前不满足，建后不满足"};

// Runs from each constructor, but the template is registered only the first time. It has to be
// registered before the dialog is created from its IDD.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWindowCompareDlg, CAcUiDialog)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_PICK_EXISTING, OnSelectExisting)
  ON_BN_CLICKED(IDC_PICK_PROPOSED, OnSelectProposed)
  ON_BN_CLICKED(IDC_PICK_WINDOWS, OnSelectWindows)
  ON_BN_CLICKED(IDC_ANALYSE, OnAnalyseClicked)
  ON_BN_CLICKED(IDC_TABLE, OnDrawTable)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_CBN_SELCHANGE(IDC_OPTIONS, OnOptionChanged)
  ON_BN_CLICKED(IDC_SHOW_EQUAL, OnCheckChanged)
  ON_BN_CLICKED(IDC_SHOW_SPANS, OnCheckChanged)
  ON_EN_CHANGE(IDC_CONTROL_MINUTES, OnControlMinutesChanged)
  ON_EN_KILLFOCUS(IDC_CONTROL_MINUTES, OnControlMinutesKillFocus)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CWindowCompareDlg::CWindowCompareDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_nSelectMode(0),
      m_nCumulative(1),
      m_bCentreRule(0),
      m_bMouseInside(0),
      m_nExistingCount(0),
      m_nProposedCount(0),
      m_nWindowCount(0),
      m_nControlMinutes(120),
      m_bShowSpans(0),
      m_bShowEqual(0),
      m_docTie([] { CloseWindowCompareDlg(); }) {
  RegisterTemplate();
}

void CWindowCompareDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EXISTING_COUNT, m_editExisting);
  DDX_Text(pDX, IDC_EXISTING_COUNT, m_nExistingCount);
  DDX_Control(pDX, IDC_PROPOSED_COUNT, m_editProposed);
  DDX_Text(pDX, IDC_PROPOSED_COUNT, m_nProposedCount);
  DDX_Control(pDX, IDC_WINDOW_COUNT, m_editWindows);
  DDX_Text(pDX, IDC_WINDOW_COUNT, m_nWindowCount);
  // The control minutes are committed by their own handlers, never by the
  // exchange, which would rewrite them while they are typed.
  DDX_Control(pDX, IDC_CONTROL_MINUTES, m_editControlMinutes);
  DDX_Check(pDX, IDC_SHOW_EQUAL, m_bShowEqual);
  DDX_Check(pDX, IDC_SHOW_SPANS, m_bShowSpans);
  DDX_Control(pDX, IDC_GRID_FRAME, m_staticFrame);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_OPTIONS, m_comboOptions);
  DDX_Control(pDX, IDC_PICK_WINDOWS, m_btnWindows);
  DDX_Control(pDX, IDC_PICK_PROPOSED, m_btnProposed);
  DDX_Control(pDX, IDC_PICK_EXISTING, m_btnExisting);
}

// The grid is created with an empty rectangle because the template's controls do not exist yet at
// WM_CREATE; OnInitDialog places it later. Returning -1 makes the creation of the whole window
// fail.
int CWindowCompareDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CAcUiDialog::OnCreate(lpCreateStruct) == -1) return -1;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  if (!m_grid.Create(style, CRect(0, 0, 0, 0), this, IDC_GRID)) return -1;
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
  m_grid.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  return 0;
}

BOOL CWindowCompareDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName("CWindowCompareDlg");  // the class has no run-time class information
  m_docTie.TieToCurrent();
  SetKeldarwareIcon(this);
  GetAnalysisParams(m_params);
  // Rule 0 tests both ends of a window, which gives two points per window; any other value tests
  // the centre, which gives one. OnEntitiesSelected and the work count in SelectWindows both
  // depend on this flag.
  m_bCentreRule = m_params.m_nWindowRule != 0 ? 1 : 0;
  const bool panel = g_pMainDlg != nullptr;
  // Without the main panel the constructor's default of 1, cumulative, stays, and the caption
  // names Beijing time.
  if (panel) m_nCumulative = g_pMainDlg->m_nStatMode == 1 ? 1 : 0;
  const bool solar = panel && g_pMainDlg->m_bBeijingTime == 0;
  if (solar)
    SetWindowText(m_nCumulative ? "窗户比较分析(太阳时,累计)" : "窗户比较分析(太阳时,连续)");
  else
    SetWindowText(m_nCumulative ? "窗户比较分析(北京时,累计)" : "窗户比较分析(北京时,连续)");
  SetControlProperty(kResize, sizeof kResize / sizeof kResize[0]);
  m_editControlMinutes.SetRange(0, 10000);
  m_editControlMinutes.m_nDecimals = 0;  // whole minutes
  CString minutes;
  minutes.Format("%d", m_nControlMinutes);
  m_editControlMinutes.SetWindowText(minutes);
  PlaceGrid();
  m_staticFrame.ShowWindow(SW_HIDE);
  SetupColumns(true);
  m_grid.ShowWindow(SW_SHOW);
  m_progress.ShowWindow(SW_HIDE);
  for (const char* text : kOptions) m_comboOptions.AddString(text);
  m_comboOptions.SetDroppedWidth(140);
  m_comboOptions.SetCurSel(0);
  OnOptionChanged();
  ResetOption();
  return TRUE;
}

void CWindowCompareDlg::PlaceGrid() {
  // WM_SIZE can arrive before OnInitDialog has attached the frame to m_staticFrame, so both
  // handles are tested before the frame's rectangle is read.
  if (m_grid.m_hWnd == NULL || m_staticFrame.m_hWnd == NULL) return;
  CRect rect;
  m_staticFrame.GetWindowRect(&rect);
  ScreenToClient(&rect);
  m_grid.MoveWindow(&rect);
}

void CWindowCompareDlg::OnSize(UINT nType, int cx, int cy) {
  // A minimised window has no useful client size, so the base dialog's own size handling is passed
  // over and only the plain window handler runs.
  if (nType == SIZE_MINIMIZED)
    CWnd::OnSize(nType, cx, cy);
  else
    CAcUiDialog::OnSize(nType, cx, cy);
  PlaceGrid();
  Invalidate();
}

// Goes back to showing everything and locks the filter, which needs both an existing and a
// proposed pick. UpdateData(TRUE) comes first so that the final UpdateData(FALSE) does not undo
// check boxes changed since the last exchange.
void CWindowCompareDlg::ResetOption() {
  UpdateData(TRUE);
  m_comboOptions.SetCurSel(0);
  OnOptionChanged();
  m_comboOptions.EnableWindow(FALSE);
  UpdateData(FALSE);
}

// Esc is sent the same way as the close button, since the base OnCancel would only end the dialog
// and hide a modeless window without destroying it.
void CWindowCompareDlg::OnCancel() { OnClose(); }

LRESULT CWindowCompareDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDC_CLOSE},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CWindowCompareDlg::OnClose() {
  if (g_pWindowCompareDlg == nullptr) {
    CAcUiDialog::OnClose();
    return;
  }
  UpdateData(TRUE);
  CloseWindowCompareDlg();
}

// The mode is stored before the command is sent because kdSelEnt takes no argument: SelectEntities
// reads m_nSelectMode to learn which list the pick is for. The two handlers below work alike.
void CWindowCompareDlg::OnSelectExisting() {
  m_nSelectMode = 1;
  SendMsgToAutoCAD("kdSelEnt\n");
}

void CWindowCompareDlg::OnSelectProposed() {
  m_nSelectMode = 2;
  SendMsgToAutoCAD("kdSelEnt\n");
}

void CWindowCompareDlg::OnSelectWindows() {
  m_nSelectMode = 3;
  SendMsgToAutoCAD("kdSelEnt\n");
}

void CWindowCompareDlg::OnAnalyseClicked() { Analyse(); }

void CWindowCompareDlg::OnDrawTable() {
  if (m_grid.GetItemCount() > 0) SendMsgToAutoCAD("WincompareTable\n");
}

LRESULT CWindowCompareDlg::OnKeepFocus(WPARAM, LPARAM) { return AnswerKeepFocus(*this, m_bMouseInside); }

// Mouse messages of the child controls pass here too, so the cursor is tested against the whole
// window in screen coordinates. The result is kept in m_bMouseInside for OnKeepFocus to answer
// with.
BOOL CWindowCompareDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) {
    CRect rect;
    GetWindowRect(&rect);
    POINT cursor;
    if (GetCursorPos(&cursor) && rect.PtInRect(CPoint(cursor.x, cursor.y))) {
      SetActiveWindow();
      m_bMouseInside = 1;
    } else {
      m_bMouseInside = 0;
    }
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CWindowCompareDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CWindowCompareDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

void CWindowCompareDlg::PostNcDestroy() {
  if (ReleaseModelessWindow(this, g_pWindowCompareDlg)) return;
  CAcUiDialog::PostNcDestroy();
}

// ---- Window points ----

void CWindowCompareDlg::OnEntitiesSelected(bool append) {
  if (m_hWnd != NULL) UpdateData(TRUE);
  m_grid.DeleteAll();
  const int n = (int)m_windows.GetSize();
  if (n == 0) return;
  if (n > 1) {
    // The heap gives up its greatest window first and the array is filled from the back, which
    // leaves the windows in ascending number. The merge below relies on that order.
    CHeap<CWindowGroup> heap(m_windows.GetData(), n, true);
    heap.Build();
    for (int k = n - 1; k >= 0; --k) m_windows[k] = heap.Pop();
  }
  // Adds one point under the centre rule and two otherwise, or none when the window's points
  // cannot be built.
  auto pointsOf = [&](const CWindowGroup& w, CMlPtArray& out) {
    CMlPt first, second;
    if (!BuildWindowSamplePoints(w, first, second, m_bCentreRule != 0)) return;
    out.Add(first);
    if (!m_bCentreRule) out.Add(second);
  };
  const int have = (int)m_beforePoints.GetSize();
  if (append && have > 0 && have == (int)m_afterPoints.GetSize()) {
    // Both arrays are sorted alike so that one index still means the same window in each, and so
    // that the keys ascend as the merge needs.
    SortMlPts(m_beforePoints, 0, have - 1);
    SortMlPts(m_afterPoints, 0, have - 1);
    CMlPtArray before, after;
    // Merges old points with the window list by number, keeping results already computed. With
    // two-point keys 1 1 3 3 and windows 1 2 3, the points of 1 are copied, 2 gets two fresh
    // points, and those of 3 are copied. The bounds are tested before either array is indexed, as
    // one side may run out first.
    int p = 0, w = 0;
    while (p < have || w < n) {
      if (w >= n || (p < have && m_beforePoints[p].key <= m_windows[w].m_nNumber)) {
        if (w < n && m_beforePoints[p].key == m_windows[w].m_nNumber) {
          // this window already has points: copy all of them, pass it over
          const int key = m_beforePoints[p].key;
          while (p < have && m_beforePoints[p].key == key) {
            before.Add(m_beforePoints[p]);
            after.Add(m_afterPoints[p]);
            ++p;
          }
          ++w;
        } else {
          // No window in the list has this number, but its points are kept, since an append never
          // drops results.
          before.Add(m_beforePoints[p]);
          after.Add(m_afterPoints[p]);
          ++p;
        }
      } else {
        CMlPtArray fresh;
        pointsOf(m_windows[w], fresh);
        for (INT_PTR i = 0; i < fresh.GetSize(); ++i) {
          // The same fresh point goes into both arrays, which keeps them equal in length and
          // order.
          before.Add(fresh[i]);
          after.Add(fresh[i]);
        }
        ++w;
      }
    }
    m_beforePoints.Copy(before);
    m_afterPoints.Copy(after);
  } else if (!append || have == 0) {
    // A replacing pick, or a first one, starts from nothing, so earlier results are lost and every
    // window has to be analysed again.
    m_beforePoints.RemoveAll();
    m_afterPoints.RemoveAll();
    for (int w = 0; w < n; ++w) {
      CMlPtArray fresh;
      pointsOf(m_windows[w], fresh);
      for (INT_PTR i = 0; i < fresh.GetSize(); ++i) {
        m_beforePoints.Add(fresh[i]);
        m_afterPoints.Add(fresh[i]);
      }
    }
  }
  FillGrid(m_beforePoints, m_afterPoints, ViewByCounts());
}

// ---- Picking ----

namespace {

}  // namespace

int CWindowCompareDlg::SelectBuildings(int mode, bool replace) {
  // Accepts building outlines on KD_RZ_LK, or roof entities on KD_RZ_WD that carry KD_RZ_WDDG
  // extended data: lines when roofs are simplified, regions otherwise. The wildcard lets both old
  // and lightweight polylines through.
  resbuf* filter = acutBuildList(
      -4, "<OR", -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", -4, "AND>", -4,
      "<AND", RTDXF0, m_params.m_bSimplifiedRoofs ? "LINE" : "REGION", 8, "KD_RZ_WD", -3, 1001,
      "KD_RZ_WDDG", -4, "AND>", -4, "OR>", RTNONE);
  AcDbObjectIdArray picked;
  if (!PickIds(mode == 1 ? "\n选择现状建筑:" : "\n选择拟建建筑:", filter, picked)) return RTCAN;
  AcDbObjectIdArray& mine = mode == 1 ? m_existingIds : m_proposedIds;
  const AcDbObjectIdArray& other = mode == 1 ? m_proposedIds : m_existingIds;
  int repeats = 0;
  AcDbObjectIdArray kept;
  // An object may not be both existing and proposed, so ids held by the other list are dropped and
  // counted as repeats. Picking three objects of which two are already existing buildings leaves
  // one proposed and reports two repeats.
  const CIdIndex others(other);
  for (int i = 0; i < picked.length(); ++i) {
    if (others.Contains(picked[i]))
      ++repeats;
    else
      kept.append(picked[i]);
  }
  if (replace)
    mine = kept;
  else
    repeats += AppendNewIds(mine, kept);
  (mode == 1 ? m_nExistingCount : m_nProposedCount) = mine.length();
  if (repeats > 0) TellResult("\n共选择<%d>个对象,<%d>个重复!", picked.length(), repeats);
  CBuildingRecordArray& buildings = mode == 1 ? m_existingBuildings : m_proposedBuildings;
  CRoofRecordArray& roofs = mode == 1 ? m_existingRoofs : m_proposedRoofs;
  // The records are read again from the whole id list, not just the new ids, so an append also
  // picks up changes made to buildings picked earlier.
  buildings.RemoveAll();
  roofs.RemoveAll();
  AcDbObjectIdArray buildingIds, roofIds;
  SplitRoofEntities(mine, buildingIds, roofIds);
  int failed = 0;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord r;
    if (r.ReadFromEntity(buildingIds[i]))
      buildings.Add(r);
    else
      ++failed;
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofIds[i]))
      roofs.Add(r);
    else
      ++failed;
  }
  if (failed > 0) TellNote("\n有<%d>个实体无法取得数据!", failed);
  return RTNORM;
}

void CWindowCompareDlg::SelectWindows(bool replace) {
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_WINGRP", -3, 1001, "KD_TAMBERWIN",
                                 RTNONE);
  AcDbObjectIdArray picked;
  if (!PickIds("\n选择窗户:", filter, picked)) return;
  // Works on a copy, so that a refusal further down leaves m_windowIds untouched.
  AcDbObjectIdArray ids = replace ? picked : m_windowIds;
  if (!replace) AppendNewIds(ids, picked);
  CArray<CWindowGroup, const CWindowGroup&> groups;
  for (int i = 0; i < ids.length(); ++i) {
    CWindowGroup g;
    if (ReadWindowGroupXdata(ids[i], g)) groups.Add(g);
  }
  // the points of both results are laid below: counted first, the pick
  // refused beyond the cap with the windows as they were
  if (!SampleCountFits(WindowCompareWork(groups, m_bCentreRule != 0))) {
    // Each storey costs its points twice, before and after. With both ends tested, 300 windows of
    // 1000 storeys make 2 x 2 x 300,000 = 1,200,000 points, over the cap of one million.
    TellRefusal(kTooMuchCompareWorkText, {});
    return;
  }
  m_windowIds = ids;
  m_nWindowCount = m_windowIds.length();
  // OnEntitiesSelected begins by reading the controls back, so the new count must already be in
  // its edit box; otherwise the old figure would overwrite m_nWindowCount.
  UpdateData(FALSE);
  m_windows.Copy(groups);
  OnEntitiesSelected(!replace);
}

int CWindowCompareDlg::SelectEntities() {
  const int mode = m_nSelectMode;
  ShowWindow(SW_HIDE);
  // Brings the window back even when an exception, such as a failed allocation, leaves this method
  // before showAgain has run.
  ShowWindowAtEnd<CWindowCompareDlg> shown(g_pWindowCompareDlg);
  auto showAgain = [this] {
    UpdateData(FALSE);
    ShowWindow(SW_SHOW);
  };
  // Parameters are read afresh at each pick, and the solar step table is built from them, so this
  // order matters. A failure of either ends the pick before any list is changed.
  if (!GetAnalysisParams(m_params)) {
    AfxMessageBox("设置基础参数出错!", MB_OK | MB_ICONSTOP);
    showAgain();
    return RTERROR;
  }
  m_steps.RemoveAll();
  if (!BuildSolarStepTable(m_params, m_steps)) {
    AfxMessageBox("\n得不到太阳位置参数!", MB_OK | MB_ICONSTOP);
    showAgain();
    return RTERROR;
  }
  const char key = AskPickKeyword("R A", "\n重选(R) / 追加(A)<A>:");
  if (key == 0) {
    showAgain();
    return RTERROR;
  }
  // Only R replaces; a plain Enter takes the offered default and appends.
  const bool replace = key == 'R';
  bool cancelled = false;
  if (mode == 1 || mode == 2)
    cancelled = SelectBuildings(mode, replace) == RTCAN;
  else if (mode == 3)
    SelectWindows(replace);
  // Must come before ResetOption below: showAgain writes the new counts to the edit boxes, and
  // ResetOption reads those boxes back into the members.
  if (!IsWindowVisible()) showAgain();
  if ((mode == 1 || mode == 2) && !cancelled) {
    if (m_nExistingCount > 0 && m_nProposedCount > 0)
      m_comboOptions.EnableWindow(TRUE);
    else
      ResetOption();
  }
  return RTNORM;
}

// ---- Opening and closing ----

int OpenWindowCompareDlg(UINT templateId) {
  if (g_pWindowCompareDlg != nullptr) return 1;
  ResourceScope resources;
  if (!CreateModelessWindow(g_pWindowCompareDlg, templateId, [] { CloseWindowCompareDlg(); })) return 0;
  CWindowCompareDlg* dlg = g_pWindowCompareDlg;
  dlg->ShowWindow(SW_SHOW);
  // The main panel is hidden only once the window exists, so a failed creation does not hide it
  // here.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  return 1;
}

int CloseWindowCompareDlg() {
  if (g_pWindowCompareDlg == nullptr) return 1;
  return CloseModelessWindow(g_pWindowCompareDlg, [](CWindowCompareDlg&) {}, ShowMainPanelWindow) ? 1 : 0;
}

int WinCompareCommand() {
  // Declared first so that its destructor runs on every return below, including the refused
  // starts.
  PanelBackAtEnd back;
  if (g_pWindowCompareDlg != nullptr) {
    WindowOnCurrentDrawing(g_pWindowCompareDlg);
    return RTERROR;
  }
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return RTERROR;
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  OpenWindowCompareDlg();
  return RTNORM;
}

int SelectEntitiesCommand() {
  CWindowCompareDlg* dlg = WindowOnCurrentDrawing(g_pWindowCompareDlg);
  return dlg != nullptr ? dlg->SelectEntities() : RTERROR;
}

void RegisterWindowCompareDlg() {
  // The lambdas read the global pointer when called, so registration can take place before any
  // window is open and stays valid as windows come and go.
  RegisterDocWindow(kDocWndWindowCompare, [] { return (CWnd*)g_pWindowCompareDlg; },
                    [] { CloseWindowCompareDlg(); });
}
