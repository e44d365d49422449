/*
 * Runs a modeless window that finds which buildings shade which, lists the result and draws or
 * exports it as a table. The buttons type commands, whose bodies at the end of the file find the
 * window through g_pObstructionDlg and call back into it. Picked ids and heights go through
 * PrepareAnalysis, which reads the parameters, builds the sun steps and reads the outlines; a
 * search then fills m_rows, and FillList shows them. Editing a height reuses the parameters and
 * steps of the last preparation to search one row again. m_nMode steers the prompts, the columns
 * and the direction of the search, so it must be set before any of these run.
 */
#include "ObstructionDlg.h"

#include "Refusal.h"

#include <cmath>
#include <cstdlib>

#include <afxdlgs.h>

#include "AskAgain.h"
#include "BuildingNames.h"
#include "BuildingNaming.h"
#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "FileBeside.h"
#include "IdIndex.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "ShowAtEnd.h"
#include "StoreyLimits.h"
#include "acedads.h"
#include "acutads.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"

CZdfxDlg* g_pObstructionDlg = nullptr;

namespace {

// The progress bar covers the export and close buttons exactly (284 + 105 = 339 + 50 = 389), so
// ShowProgress must show either the bar or the two buttons.
const AFX_DLGITEM kItems[] = {
    DLG_CONTROL("", CZdfxDlg::IDC_LIST, WC_LISTVIEW,
                WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 7, 7, 382, 96),
    DLG_PUSHBUTTON("选择被遮挡", CZdfxDlg::IDC_PICK_OBSTRUCTED, 7, 109, 50, 14, 0),
    DLG_PUSHBUTTON("选择遮挡", CZdfxDlg::IDC_PICK_OBSTRUCTING, 62, 109, 50, 14, 0),
    DLG_PUSHBUTTON("查看", CZdfxDlg::IDC_VIEW, 117, 109, 50, 14, 0),
    DLG_PUSHBUTTON("绘表", CZdfxDlg::IDC_TABLE, 172, 109, 50, 14, 0),
    DLG_PUSHBUTTON("导出", CZdfxDlg::IDC_EXPORT, 284, 109, 50, 14, 0),
    DLG_DEFPUSHBUTTON("关闭", IDOK, 339, 109, 50, 14, 0),
    {PROGRESS_CLASS, "", CZdfxDlg::IDC_PROGRESS, 284, 109, 105, 14, 0, 0},
};

const AFX_DLGTEMPLATE kTemplate = {
    CZdfxDlg::IDD, "遮挡分析", 0, 0, 396, 130,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, "MS Shell Dlg", 8, 0, DLG_ITEMS(kItems)};

// The template lives in this code and not in a resource, so it has to be registered before a
// window with its id is created. The flag keeps repeated constructions from registering it twice.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

const char* const kBuildingTypes = "*POLYLINE,LINE,ARC,CIRCLE";

// Every building outline of the drawing that reads, in drawing order, less
// the ids to leave out.
void ReadBuildingOutlines(CBuildingRecordArray& out, const AcDbObjectIdArray& leaveOut = AcDbObjectIdArray()) {
  out.RemoveAll();
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(engine_names::kBuildingLayer, ids);
  const CIdIndex left(leaveOut);
  for (int i = 0; i < ids.length(); ++i) {
    if (left.Contains(ids[i])) continue;
    CBuildingRecord r;
    if (r.ReadFromEntity(ids[i])) out.Add(r);
  }
}

// The receiving-plane height: metres, not negative, Enter takes 1.35; a
// height above every building is asked again. False after Esc.
bool AskPlaneHeight(double& height) {
  for (;;) {
    height = kDefaultAffectedHeight;
    // acedInitGet holds for the next acedGet call only, so it is repeated on every pass. Null
    // input is not forbidden, which lets Enter come back as RTNONE.
    acedInitGet(RSG_NONEG, nullptr);
    const int rc = acedGetReal("\n请输入受影面高度(米)<1.35>:", &height);
    if (rc == RTNONE) height = kDefaultAffectedHeight;
    if (rc != RTNORM && rc != RTNONE) return false;
    if (IsPlaneHeightValue(height)) return true;
    AskAgain(kPlaneHeightText);
  }
}

// The host's status-bar meter over the chosen entities' steps.
class CStatusBarMeter : public CSearchMeter {
 public:
  // The divisor maps the total number of steps onto the meter's range of 0 to 100.
  CStatusBarMeter(int chosen, int steps) : m_nDivisor(ProgressDivisor(chosen, steps)) {
    acedSetStatusBarProgressMeter("正在分析...", 0, 100);
    acedSetStatusBarProgressMeterPos(0);
  }
  ~CStatusBarMeter() override {
    // Tied to the meter's lifetime, so a search that returns early also gives the status bar back.
    AtScopeEnd([] {
      acedSetStatusBarProgressMeterPos(100);
      acedRestoreStatusBar();
    });
  }
  void Step() override {
    // The meter moves only on every m_nDivisor-th step. With a divisor of 5, steps 5, 10 and 15
    // set positions 1, 2 and 3, and the steps between cost no redraw.
    if (++m_nCounter % m_nDivisor == 0) acedSetStatusBarProgressMeterPos(m_nCounter / m_nDivisor);
  }

 private:
  int m_nDivisor;
  int m_nCounter = 0;
};

// The window's bar over the candidates tested at every step of one row.
class CRowMeter : public CSearchMeter {
 public:
  CRowMeter(CProgressCtrl& bar, int steps) : m_bar(bar), m_nSteps(steps) {}
  void Candidates(INT_PTR count) override {
    // One position for each candidate at each step: 60 steps over 40 candidates give a range of
    // 2400. The 32-bit call is needed because the older SetRange stops at 32767.
    m_bar.SetRange32(0, (int)(m_nSteps * count));
    m_bar.SetPos(0);
  }
  void Candidate() override { m_bar.SetPos(++m_nPos); }

 private:
  CProgressCtrl& m_bar;
  int m_nSteps;
  int m_nPos = 0;
};

// Collects a building without a name once, compared by id. A building that shades three chosen
// ones stands in three result lists but must be named a single time.
void AppendUnnamed(const CBuildingRecord& r, CBuildingRecordArray& to) {
  if (!r.m_strName.IsEmpty()) return;
  for (INT_PTR i = 0; i < to.GetSize(); ++i)
    if (to[i].m_id == r.m_id) return;
  to.Add(r);
}

void ReadNameAgain(CBuildingRecord& r) {
  // Emptied first, so that an old name cannot survive a read that finds none.
  r.m_strName.Empty();
  ReadBuildingName(r.m_id, r.m_strName);
}

}  // namespace

// ---- The list ----

BEGIN_MESSAGE_MAP(CObstructionList, CEditListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, OnBeginLabelEdit)
END_MESSAGE_MAP()

void CObstructionList::OnLButtonDown(UINT nFlags, CPoint point) {
  int column = -1;
  const int row = HitTestEx(point, &column);
  // Only a click in the height column reaches the base class, which does the in-place editing;
  // clicks on the name columns or beside the rows end here.
  if (row < 0 || column != 1) return;
  CEditListCtrl::OnLButtonDown(nFlags, point);
}

void CObstructionList::OnBeginLabelEdit(NMHDR*, LRESULT* pResult) {
  // Remembers that the coming end notification belongs to a label edit, which always reports
  // column 0. The zero result lets the edit go ahead.
  m_bLabelEdit = true;
  *pResult = 0;
}

void CObstructionList::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* info = (NMLVDISPINFO*)pNMHDR;
  if (m_bLabelEdit) {
    m_bLabelEdit = false;
    // Turns the label edit into an edit of the height column. This must come before the base
    // handler and the column test below, both of which get the same structure.
    info->item.iSubItem = 1;
  }
  CEditListCtrl::OnEndLabelEdit(pNMHDR, pResult);
  // A null text means the edit was cancelled, so the row keeps its height.
  if (info->item.pszText == NULL) return;
  const int row = info->item.iItem;
  if (info->item.iSubItem != 1 || row < 0 || row >= GetItemCount()) return;
  if (g_pObstructionDlg == nullptr || g_pObstructionDlg->m_hWnd == NULL) return;
  // The text is copied into a CString because OnHeightEdited may delete and rebuild the list's
  // items while it still works.
  g_pObstructionDlg->OnHeightEdited(row, CString(info->item.pszText));
}

// ---- The window ----

BEGIN_MESSAGE_MAP(CZdfxDlg, CAcUiDialog)
  ON_BN_CLICKED(IDC_PICK_OBSTRUCTED, OnPickObstructed)
  ON_BN_CLICKED(IDC_PICK_OBSTRUCTING, OnPickObstructing)
  ON_BN_CLICKED(IDC_VIEW, OnView)
  ON_BN_CLICKED(IDC_TABLE, OnDrawTable)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CZdfxDlg::CZdfxDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent), m_nMode(0), m_bMouseInside(0), m_docTie([] { CloseObstructionDlg(); }) {
  RegisterTemplate();
}

void CZdfxDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST, m_list);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CZdfxDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_list and m_progress to their controls;
  // both are used below and must not be touched earlier.
  CAcUiDialog::OnInitDialog();
  SetScriptName("CZdfxDlg");
  SetKeldarwareIcon(this);
  m_docTie.TieToCurrent();
  InitListColumns();
  m_progress.ShowWindow(SW_HIDE);
  return TRUE;
}

LRESULT CZdfxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message goes through the document tie first. The normal window procedure is handed over
  // as a callback, so the tie decides whether it runs.
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDOK, IDCANCEL},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CZdfxDlg::OnOK() {
  // For a modeless dialog the base call merely hides the window; CloseObstructionDlg does the real
  // closing. Keep it last, as this object may be gone when it returns.
  CAcUiDialog::OnOK();
  CloseObstructionDlg();
}

void CZdfxDlg::OnCancel() {
  CAcUiDialog::OnCancel();
  CloseObstructionDlg();
}

void CZdfxDlg::PostNcDestroy() {
  // The base version runs only when the helper reports that it has not dealt with the window.
  if (ReleaseModelessWindow(this, g_pObstructionDlg)) return;
  CAcUiDialog::PostNcDestroy();
}

BOOL CZdfxDlg::PreTranslateMessage(MSG* pMsg) {
  // The first mouse move activates the window and sets the flag that OnKeepFocus passes on; later
  // moves skip this.
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseInside) {
    SetActiveWindow();
    m_bMouseInside = 1;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CZdfxDlg::OnKeepFocus(WPARAM, LPARAM) { return AnswerKeepFocus(*this, m_bMouseInside); }

void CZdfxDlg::OnPickObstructed() {
  // The mode is set before the command is typed, because SelectBuildings reads it to choose its
  // prompt and RunAnalysis to choose the direction of the search.
  m_nMode = 0;
  SendMsgToAutoCAD("ZdfxSelBldg\n");
}

void CZdfxDlg::OnPickObstructing() {
  m_nMode = 1;
  SendMsgToAutoCAD("ZdfxSelBldg\n");
}

void CZdfxDlg::OnView() { SendMsgToAutoCAD("ZdfxDynamicAnaSel\n"); }

void CZdfxDlg::OnDrawTable() { SendMsgToAutoCAD("ZdfxDrawtable\n"); }

void CZdfxDlg::OnExport() { ExportText(); }

void CZdfxDlg::ShowProgress(bool show) {
  m_progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_EXPORT)->ShowWindow(show ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDOK)->ShowWindow(show ? SW_HIDE : SW_SHOW);
}

// ---- The list's columns and rows ----

void CZdfxDlg::InitListColumns() {
  // Modes 2 and 3 belong to the highlighting view, which has no list, so the columns and rows of
  // the last analysis stay as they are.
  if (m_nMode != 0 && m_nMode != 1) return;
  m_list.DeleteAllItems();
  // Deleting column 0 shifts the others down, so the loop ends when no column is left.
  while (m_list.DeleteColumn(0)) {
  }
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                          LVS_EX_GRIDLINES);
  // In report view the row height follows the small image list, so an image 18 pixels high makes
  // taller rows. It is created once and reused, since the columns are rebuilt on every fill.
  if (m_rowHeight.GetSafeHandle() == NULL) m_rowHeight.Create(1, 18, ILC_COLOR24, 1, 1);
  m_list.SetImageList(&m_rowHeight, LVSIL_SMALL);
  CRect client;
  m_list.GetClientRect(&client);
  const int w = client.Width() / 10;
  m_list.InsertColumn(0, m_nMode == 0 ? "被遮挡建筑物" : "遮挡建筑物", LVCFMT_LEFT, 2 * w);
  m_list.InsertColumn(1, "受影面高度(米)", LVCFMT_LEFT, 2 * w);
  // The last column takes what the integer division leaves over: a client width of 605 gives 120,
  // 120 and 365.
  m_list.InsertColumn(2, m_nMode == 0 ? "遮挡建筑物" : "被遮挡建筑物", LVCFMT_LEFT, client.Width() - 4 * w);
}

void CZdfxDlg::FillList() {
  if (m_nMode != 0 && m_nMode != 1) return;
  if (m_rows.GetSize() == 0) return;
  m_list.DeleteAllItems();
  InitListColumns();
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) {
    // The list has no sort style, so item i shows m_rows[i]. OnHeightEdited relies on this when it
    // uses the list row as an index.
    const int item = m_list.InsertItem((int)i, m_rows[i].m_building.m_strName);
    m_list.SetItemText(item, 1, FormatRowHeight(m_rows[i].m_dHeight));
    m_list.SetItemText(item, 2, RelatedNamesText(m_rows[i]));
  }
}

CString FormatRowHeight(double metres) {
  CString text;
  text.Format("%.3f", metres);
  // Zeros go first and the point second: 1.350 becomes 1.35 and 10.000 becomes 10. The point
  // shields the zeros of the whole number, so 10 does not shrink to 1.
  text.TrimRight('0');
  text.TrimRight('.');
  return text;
}

CString RelatedNamesText(const CObstructionRecord& row) {
  if (row.m_related.GetSize() == 0) return row.m_bObstructed ? "没有遮挡建筑物" : "没有被遮挡建筑物";
  CString text;
  for (INT_PTR i = 0; i < row.m_related.GetSize(); ++i) {
    if (i > 0) text += ",";
    text += row.m_related[i].m_strName;
  }
  return text;
}

void CZdfxDlg::OnHeightEdited(int row, const CString& text) {
  if (row < 0 || row >= m_rows.GetSize()) return;
  CObstructionRecord& record = m_rows[row];
  double height = 0;
  if (!ParseRealText(text, height) || !IsPlaneHeightValue(height)) {
    // The edit may already have changed the cell, so the stored height is written back before the
    // message.
    m_list.SetItemText(row, 1, FormatRowHeight(record.m_dHeight));
    TellRefusal(kPlaneHeightText, {});
    return;
  }
  // The list shows millimetres: the height kept is the one the cell shows.
  height = std::round(height * 1000) / 1000;
  m_list.SetItemText(row, 1, FormatRowHeight(height));
  // An unchanged height needs no new search, which would read every building outline of the
  // drawing again.
  if (height == record.m_dHeight) return;
  record.m_dHeight = height;
  CBuildingRecordArray related;
  // AnalyseRow takes drawing units while the record holds metres: 1.35 at a scale of 1000 is
  // passed as 1350.
  AnalyseRow(record.m_building, height * m_params.m_dUnitScale, related, record.m_bObstructed);
  record.m_related.Copy(related);
  // A view may have left the mode at 2 or 3, in which FillList does nothing. The row's own kind
  // restores the mode that fits the list and its titles.
  m_nMode = record.m_bObstructed ? 0 : 1;
  FillList();
}

// ---- Preparation and the three searches ----

bool CZdfxDlg::PrepareAnalysis() {
  // Parameters come first because the step table is built from them. Both stay in the members
  // afterwards, where the searches, the height edit and DrawTable read them.
  if (!GetAnalysisParams(m_params)) {
    AfxMessageBox("\n 设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return false;
  }
  m_steps.RemoveAll();
  if (!BuildSolarStepTable(m_params, m_steps)) {
    AfxMessageBox("\n 设置太阳位置参数错误!", MB_OK | MB_ICONSTOP);
    return false;
  }
  m_preparedBuildings.RemoveAll();
  m_preparedHeights.RemoveAll();
  m_preparedRoofs.RemoveAll();
  if (m_nMode == 0 || m_nMode == 1) {
    // Ids and heights are parallel arrays, so a difference in length means the pairs cannot be
    // trusted.
    if (m_pickedIds.isEmpty() || m_pickedIds.length() != m_pickedHeights.GetSize()) return false;
    for (int i = 0; i < m_pickedIds.length(); ++i) {
      CBuildingRecord r;
      // An entity that cannot be read is dropped together with its height, which keeps the two
      // prepared arrays in step.
      if (!r.ReadFromEntity(m_pickedIds[i])) continue;
      m_preparedBuildings.Add(r);
      m_preparedHeights.Add(m_pickedHeights[i]);
    }
    if (m_preparedBuildings.GetSize() == 0) return false;
  } else {
    if (m_viewIds.isEmpty() || m_viewIds.length() != m_viewHeights.GetSize()) return false;
    if (ReadObstructionRecords(m_viewIds, m_preparedBuildings, m_preparedRoofs) < 0) {
      AfxMessageBox("提取建筑物错误！", MB_OK | MB_ICONSTOP);
      return false;
    }
    if (m_preparedBuildings.GetSize() == 0 && m_preparedRoofs.GetSize() == 0) return false;
  }
  // Only the first record of each kind is tested for points; one kind with points is enough to go
  // on.
  const bool buildingPoints = m_preparedBuildings.GetSize() > 0 && m_preparedBuildings[0].m_outline.length() > 0;
  const bool roofPoints = m_preparedRoofs.GetSize() > 0 && m_preparedRoofs[0].m_points.length() > 0;
  if (!buildingPoints && !roofPoints) {
    AfxMessageBox("\n提取建筑物参数错误，程序结束!", MB_OK | MB_ICONSTOP);
    return false;
  }
  // The unit check needs the records read above. Choosing millimetres replaces the scale from the
  // parameters with 1000 units per metre, and this holds until the next preparation reads the
  // parameters again.
  switch (CheckDrawingUnits(m_preparedBuildings, m_preparedRoofs, m_params.m_dUnitScale, 10000.0)) {
    case kUnitsCancelled:
      return false;
    case kUnitsMillimetres:
      m_params.m_dUnitScale = 1000.0;
      break;
    default:
      break;
  }
  return true;
}

bool CZdfxDlg::AnalyseAll(const CBuildingRecordArray& chosen, const CHeightArray& heights,
                          const CBuildingRecordArray& all, CRelatedLists& out, bool obstructedChosen) {
  out.RemoveAll();
  if (chosen.GetSize() == 0 || chosen.GetSize() != heights.GetSize() || all.GetSize() == 0 ||
      m_steps.GetSize() == 0)
    return false;
  // Created after the checks, so refused input never touches the status bar.
  CStatusBarMeter meter((int)chosen.GetSize(), (int)m_steps.GetSize());
  // Heights go in as metres along with the scale, unlike AnalyseRow, whose height is already in
  // drawing units.
  return SearchObstructions(chosen, heights, all, m_params.m_dUnitScale, m_steps, obstructedChosen, out,
                            &meter);
}

bool CZdfxDlg::AnalyseRow(CBuildingRecord building, double planeHeight, CBuildingRecordArray& out,
                          bool obstructedRow) {
  out.RemoveAll();
  if (planeHeight < 0) return false;
  AcDbObjectIdArray self;
  self.append(building.m_id);
  CBuildingRecordArray others;
  // The outlines are read afresh, so changes to the drawing since the last analysis count. The
  // row's own building is left out so that it cannot be found as its own neighbour.
  ReadBuildingOutlines(others, self);
  ShowProgress(true);
  CRowMeter meter(m_progress, (int)m_steps.GetSize());
  const bool done = SearchOneBuilding(building, planeHeight, others, m_steps, obstructedRow, out, &meter);
  ShowProgress(false);
  return done;
}

bool CZdfxDlg::FindRelated(const AcDbObjectIdArray& ids, const CHeightArray& heights,
                           AcDbObjectIdArray& out, bool obstructedChosen) {
  out.removeAll();
  AcDbObjectIdArray buildingIds, roofIds;
  if (!SplitRoofEntities(ids, buildingIds, roofIds)) {
    AfxMessageBox("提取建筑物错误！", MB_OK | MB_ICONSTOP);
    return false;
  }
  const CIdIndex picked(ids);
  // Splitting the ids into buildings and roofs loses their positions in the heights array, so each
  // height is looked up by id. An id without one gets the default height.
  auto heightOf = [&](const AcDbObjectId& id) {
    const int at = picked.Find(id);
    return at >= 0 && at < heights.GetSize() ? heights[at] : kDefaultAffectedHeight;
  };
  CBuildingRecordArray chosenBuildings, others;
  CRoofRecordArray chosenRoofs, roofs;
  CHeightArray buildingHeights, roofHeights;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CBuildingRecord r;
    if (!r.ReadFromEntity(buildingIds[i])) continue;
    chosenBuildings.Add(r);
    buildingHeights.Add(heightOf(buildingIds[i]));
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (!r.ReadFromEntity(roofIds[i])) continue;
    chosenRoofs.Add(r);
    roofHeights.Add(heightOf(roofIds[i]));
  }
  ReadBuildingOutlines(others, buildingIds);
  AcDbObjectIdArray roofEntities;
  // The entity type to look for on the roof layer depends on the parameter: lines for simplified
  // roofs, regions otherwise.
  GetObjIdArrOnLayer(engine_names::kRoofLayer, roofEntities, m_params.m_bSimplifiedRoofs ? "LINE" : "REGION");
  for (int i = 0; i < roofEntities.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofEntities[i])) roofs.Add(r);
  }
  if (others.GetSize() == 0 && roofs.GetSize() == 0) return false;
  CStatusBarMeter meter((int)(chosenBuildings.GetSize() + chosenRoofs.GetSize()), (int)m_steps.GetSize());
  return SearchRelatedIds(chosenBuildings, buildingHeights, chosenRoofs, roofHeights, others, roofs,
                          m_params.m_dUnitScale, m_steps, obstructedChosen, out, &meter);
}

bool CZdfxDlg::RunAnalysis() {
  if (m_pickedIds.isEmpty() || m_pickedIds.length() != m_pickedHeights.GetSize()) return false;
  if (!PrepareAnalysis()) return false;
  CBuildingRecordArray all;
  // This is the whole building layer, chosen buildings included; NameAllBuildings below needs the
  // full set too.
  ReadBuildingOutlines(all);
  CRelatedLists lists;
  const bool obstructed = m_nMode == 0;
  if (!AnalyseAll(m_preparedBuildings, m_preparedHeights, all, lists, obstructed)) return false;

  // Both the chosen and the found buildings appear by name in the list, so either kind can call
  // for the naming dialog.
  CBuildingRecordArray unnamed;
  for (INT_PTR i = 0; i < m_preparedBuildings.GetSize(); ++i) AppendUnnamed(m_preparedBuildings[i], unnamed);
  for (INT_PTR i = 0; i < lists.GetSize(); ++i)
    for (INT_PTR k = 0; k < lists[i].GetSize(); ++k) AppendUnnamed(lists[i][k], unnamed);
  if (unnamed.GetSize() > 0) {
    CZdfxTipDlg tip;
    {
      ResourceScope resources;
      tip.DoModal();
    }
    // Cancelling leaves m_rows untouched, so the list keeps the previous result.
    if (tip.m_bCancelled) return false;
    if (tip.m_bRelatedOnly)
      NameRelatedBuildings(unnamed, all, tip.m_strStartName);
    else
      NameAllBuildings(all, tip.m_strStartName);
    // These records were copied before the naming, so the new names have to be fetched from the
    // entities. Chosen buildings are all read again, found ones only where the name is still
    // empty.
    for (INT_PTR i = 0; i < m_preparedBuildings.GetSize(); ++i) ReadNameAgain(m_preparedBuildings[i]);
    for (INT_PTR i = 0; i < lists.GetSize(); ++i)
      for (INT_PTR k = 0; k < lists[i].GetSize(); ++k)
        if (lists[i][k].m_strName.IsEmpty()) ReadNameAgain(lists[i][k]);
  }

  m_rows.RemoveAll();
  for (INT_PTR i = 0; i < m_preparedBuildings.GetSize(); ++i) {
    CObstructionRecord row;
    row.m_building = m_preparedBuildings[i];
    row.m_dHeight = m_preparedHeights[i];
    // lists[i] holds the result for prepared building i, so the loop pairs them by index.
    row.m_related.Copy(lists[i]);
    row.m_bObstructed = obstructed;
    m_rows.Add(row);
  }
  FillList();
  return true;
}

bool CZdfxDlg::ShowRelated() {
  if (m_viewIds.isEmpty() || m_viewIds.length() != m_viewHeights.GetSize()) return false;
  // FindRelated uses the parameters and sun steps that this call sets up, so it cannot run first.
  if (!PrepareAnalysis()) return false;
  if (m_nMode != 2 && m_nMode != 3) return false;
  // Finding nothing is no failure here: nothing is highlighted and the result is still true.
  if (FindRelated(m_viewIds, m_viewHeights, m_highlighted, m_nMode == 2)) HighLight(m_highlighted);
  return true;
}

// ---- Commands typed by the buttons ----

int CZdfxDlg::SelectBuildings() {
  ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CZdfxDlg> shown(g_pObstructionDlg);
  m_pickedIds.removeAll();
  m_pickedHeights.RemoveAll();
  const char* prompt = m_nMode == 0   ? "\n回车退出 / 请选择被遮挡建筑物:"
                       : m_nMode == 1 ? "\n回车退出 / 请选择遮挡建筑物:"
                                      : nullptr;
  // The pick buttons set mode 0 or 1, so this branch is reached when the command runs after a view
  // left 2 or 3. The filter is not built yet and needs no release.
  if (prompt == nullptr) {
    ShowWindow(SW_SHOW);
    return RTERROR;
  }
  // Group code 8 restricts the selection to the building layer. The list is allocated here and
  // must be freed with acutRelRb on the way out.
  resbuf* filter = acutBuildList(RTDXF0, kBuildingTypes, 8, engine_names::kBuildingLayer, RTNONE);
  int result = RTNORM;
  for (;;) {
    ArxDbgSelSet set;
    const ArxDbgSelSet::SelSetStatus status = set.userSelect(prompt, nullptr, filter);
    double height = 0;
    // Esc at the selection or at the height prompt throws away every round picked so far, and no
    // analysis runs.
    if (status == ArxDbgSelSet::kCanceled || (status == ArxDbgSelSet::kSelected && !AskPlaneHeight(height))) {
      m_pickedIds.removeAll();
      m_pickedHeights.RemoveAll();
      result = RTERROR;
      break;
    }
    if (status == ArxDbgSelSet::kSelected) {
      AcDbObjectIdArray ids;
      set.asArray(ids);
      for (int i = 0; i < ids.length(); ++i) {
        // Rounds add up, each with its own height: three buildings at 1.35 and then two at 4.35
        // make five pairs for one analysis.
        m_pickedIds.append(ids[i]);
        m_pickedHeights.Add(height);
      }
      if (m_pickedIds.length() != m_pickedHeights.GetSize()) {
        m_pickedIds.removeAll();
        m_pickedHeights.RemoveAll();
        result = RTERROR;
        break;
      }
    } else {
      // Enter ends the picking and starts the analysis. With nothing picked, the list stays as it
      // was.
      if (!m_pickedIds.isEmpty()) RunAnalysis();
      break;
    }
  }
  acutRelRb(filter);
  ShowWindow(SW_SHOW);
  return result;
}

int CZdfxDlg::ViewRelated() {
  ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CZdfxDlg> shown(g_pObstructionDlg);
  CAnalysisParams params;
  GetAnalysisParams(params);
  // No bits are set, so Enter is accepted and returns RTNONE, which the mode choice below treats
  // as B.
  acedInitGet(0, "P B");
  char keyword[64] = "";
  const int rc = acedGetKword("\n遮挡建筑物及屋顶(P) / 被遮挡建筑物(B):<B>", keyword);
  if (rc != RTNORM && rc != RTNONE) {
    ShowWindow(SW_SHOW);
    return RTNORM;
  }
  m_nMode = rc == RTNORM && CString(keyword).CompareNoCase("P") == 0 ? 3 : 2;
  const char* prompt = m_nMode == 2 ? "\n回车退出 / 请选择被遮挡建筑物:" : "\n回车退出 / 请选择遮挡建筑物及屋顶:";
  resbuf* filter = m_nMode == 2
                       ? acutBuildList(RTDXF0, kBuildingTypes, 8, engine_names::kBuildingLayer, RTNONE)
                       : BuildObstructionFilter(params.m_bSimplifiedRoofs);
  int result = RTNORM;
  for (;;) {
    // Unlike SelectBuildings, every round starts empty and is shown by itself.
    m_viewIds.removeAll();
    m_viewHeights.RemoveAll();
    ArxDbgSelSet set;
    if (set.userSelect(prompt, nullptr, filter) != ArxDbgSelSet::kSelected) break;
    double height = 0;
    if (!AskPlaneHeight(height)) break;  // Esc ends the view
    set.asArray(m_viewIds);
    for (int i = 0; i < m_viewIds.length(); ++i) m_viewHeights.Add(height);
    if (m_viewIds.length() != m_viewHeights.GetSize()) {
      m_viewIds.removeAll();
      m_viewHeights.RemoveAll();
      result = RTERROR;
      break;
    }
    // The old highlighting must be removed before ShowRelated, because FindRelated empties this
    // array and the highlighted ids would be lost.
    UnHighLight(m_highlighted);
    m_highlighted.removeAll();
    ShowRelated();
  }
  acutRelRb(filter);
  if (result == RTNORM) {
    UnHighLight(m_highlighted);
    m_highlighted.removeAll();
  }
  ShowWindow(SW_SHOW);
  return result;
}

CObstructionTable CZdfxDlg::ListTable() {
  CObstructionTable table;
  // Reads by column index and not by display position, so headers the user has dragged do not
  // change the order of the table.
  for (int c = 0; c < 3; ++c) {
    char text[256] = "";
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    if (m_list.GetColumn(c, &column)) table.m_titles[c] = text;
    for (int r = 0; r < m_list.GetItemCount(); ++r) table.m_cells[c].Add(m_list.GetItemText(r, c));
  }
  return table;
}

int CZdfxDlg::DrawTable() {
  if (m_list.GetItemCount() == 0) {
    TellRefusal("没有可绘制的分析结果！", {MB_ICONINFORMATION});
    return RTNORM;
  }
  ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CZdfxDlg> shown(g_pObstructionDlg);
  ads_point picked;
  if (acedGetPoint(nullptr, "\n指定表格左上角位置：", picked) != RTNORM) {
    ShowWindow(SW_SHOW);
    return RTERROR;
  }
  {
    // The inner block ends the life of vars before the window is shown again.
    ActVars vars;
    vars.Quiet();
    MakePanelTextStyleCurrent();
    vars.UseLayer("KD_RZ_ZDFX");
    DrawObstructionTable(ListTable(), AcGePoint3d(picked[0], picked[1], picked[2]), m_params.m_dUnitScale);
  }
  ShowWindow(SW_SHOW);
  return RTNORM;
}

void CZdfxDlg::ExportText() {
  if (m_hWnd == NULL) return;
  if (m_list.GetItemCount() == 0) {
    TellRefusal("没有可导出的分析结果！", {MB_ICONINFORMATION});
    return;
  }
  CFileDialog dialog(FALSE, "txt", "zdfx", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "TXT (*.txt)|*.txt||", this);
  dialog.m_ofn.lpstrTitle = "导出";
  // Cancelling the file dialog is no error and writes nothing.
  if (dialog.DoModal() != IDOK) return;
  if (!WriteObstructionExport(dialog.GetPathName(), ListTable())) ReportFileFailure("不能创建文件！", dialog.GetPathName());
}

// ---- Opening and closing ----

int OpenObstructionDlg(UINT templateId) {
  // One window at a time: an existing one counts as success.
  if (g_pObstructionDlg != nullptr) return 1;
  ResourceScope resources;
  if (!CreateModelessWindow(g_pObstructionDlg, templateId, [] { CloseObstructionDlg(); },
                            "Unable to alloct memory !", "Unable to create dialog!", "启动对话框失败!"))
    return 0;
  g_pObstructionDlg->ShowWindow(SW_SHOW);
  // The main panel is hidden only after the window was created, so a failed creation does not hide
  // it.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  return 1;
}

int CloseObstructionDlg() {
  // Having nothing to close counts as success, so closing twice does no harm.
  if (g_pObstructionDlg == nullptr) return 1;
  return CloseModelessWindow(g_pObstructionDlg, [](CZdfxDlg&) {}, ShowMainPanelWindow) ? 1 : 0;
}

int ZdfxCommand() {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM || checktamberpara() != RTNORM) return RTNORM;
  // When the window already exists, the command brings it up for the current drawing and creates
  // no second one.
  if (g_pObstructionDlg != nullptr) {
    WindowOnCurrentDrawing(g_pObstructionDlg);
    return RTNORM;
  }
  if (!OpenObstructionDlg()) ShowMainPanelWindow();
  return RTNORM;
}

int ZdfxSelBldgCommand() {
  // Without a usable window the helper gives null and the command ends with RTERROR; the two
  // commands below work the same way.
  CZdfxDlg* dlg = WindowOnCurrentDrawing(g_pObstructionDlg);
  return dlg != nullptr ? dlg->SelectBuildings() : RTERROR;
}

int ZdfxDynamicAnaSelCommand() {
  CZdfxDlg* dlg = WindowOnCurrentDrawing(g_pObstructionDlg);
  return dlg != nullptr ? dlg->ViewRelated() : RTERROR;
}

int ZdfxDrawtableCommand() {
  CZdfxDlg* dlg = WindowOnCurrentDrawing(g_pObstructionDlg);
  return dlg != nullptr ? dlg->DrawTable() : RTERROR;
}
