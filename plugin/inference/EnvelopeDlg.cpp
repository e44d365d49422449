/*
 * Drives a modeless window around one worker thread that records generations of an envelope in a
 * working file. Picks and drawing outputs leave as command strings to the host, whose LISP
 * functions then read and fill the window's fields. An analysis prepares grid cells and window
 * sunlight once, copies them into the worker's inputs and starts it; the worker's results come
 * back as effects queued under a lock and shown on the window's own thread. The window's state
 * decides which buttons can be used. The worker must be joined before the working file is removed
 * or the window destroyed.
 */
#include "EnvelopeDlg.h"

#include "Refusal.h"

#include <afxdlgs.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "BuildingRecord.h"
#include "ColorDefDlg.h"
#include "DocEvents.h"
#include "EnvelopeOutput.h"
#include "InferenceLimits.h"
#include "EnvelopePreview.h"
#include "FileBeside.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PlotFile.h"
#include "UnitsAndPaths.h"
#include "WindowSamplePoints.h"
#include "acedads.h"
#include "acutads.h"
#include "headless.h"
#include "kdnumtext.h"
#include "razod60.h"
#include "CommandLine.h"

// Null while no window is open. PostNcDestroy clears it before the object deletes itself, so the
// commands must test it before each use.
CEnvelopeDlg* g_pEnvelopeDlg = nullptr;

namespace {

// Carries no data: it only tells the window that m_effects has something to show.
const UINT WM_ENVELOPE_EFFECTS = WM_APP + 0x312;

// The last two buttons are one unit in size and serve the keyboard: Esc reaches OnCancel through
// IDCANCEL, and Enter goes to the default button IDOK, whose handler does nothing.
const AFX_DLGITEM kItems[] = {
    DLG_GROUPBOX("选择对象", IDC_STATIC, 7, 4, 168, 62, 0),
    DLG_LTEXT("包络体基底：", IDC_STATIC, 13, 17, 56, 10, 0),
    DLG_EDITTEXT(CEnvelopeDlg::IDC_PLOTS, 72, 15, 60, 12, ES_READONLY),
    DLG_PUSHBUTTON("", CEnvelopeDlg::IDC_PICK_PLOTS, 138, 14, 16, 14, 0),
    DLG_LTEXT("现状建筑物：", IDC_STATIC, 13, 33, 56, 10, 0),
    DLG_EDITTEXT(CEnvelopeDlg::IDC_BUILDINGS, 72, 31, 60, 12, ES_READONLY),
    DLG_PUSHBUTTON("", CEnvelopeDlg::IDC_PICK_BUILDINGS, 138, 30, 16, 14, 0),
    DLG_LTEXT("窗户：", IDC_STATIC, 13, 49, 56, 10, 0),
    DLG_EDITTEXT(CEnvelopeDlg::IDC_WINDOWS, 72, 47, 60, 12, ES_READONLY),
    DLG_PUSHBUTTON("", CEnvelopeDlg::IDC_PICK_WINDOWS, 138, 46, 16, 14, 0),
    DLG_GROUPBOX("参数", IDC_STATIC, 7, 68, 168, 44, 0),
    DLG_LTEXT("网格采样间距：", IDC_STATIC, 13, 80, 60, 10, 0),
    DLG_EDITTEXT(CEnvelopeDlg::IDC_SPACING, 80, 78, 50, 12, 0),
    DLG_LTEXT("米", IDC_STATIC, 134, 80, 20, 10, 0),
    DLG_LTEXT("最小连续时间：", CEnvelopeDlg::IDC_MINUTES_LABEL, 13, 96, 64, 10, 0),
    DLG_EDITTEXT(CEnvelopeDlg::IDC_MINUTES, 80, 94, 50, 12, 0),
    DLG_LTEXT("分钟", IDC_STATIC, 134, 96, 20, 10, 0),
    DLG_GROUPBOX("控制：", IDC_STATIC, 7, 114, 168, 30, 0),
    DLG_PUSHBUTTON("分析", CEnvelopeDlg::IDC_ANALYSE, 13, 125, 48, 14, 0),
    DLG_PUSHBUTTON("暂停", CEnvelopeDlg::IDC_PAUSE, 66, 125, 48, 14, 0),
    DLG_PUSHBUTTON("停止", CEnvelopeDlg::IDC_STOP, 119, 125, 48, 14, 0),
    DLG_GROUPBOX("输出结果：", IDC_STATIC, 7, 146, 168, 128, 0),
    DLG_LISTBOX(CEnvelopeDlg::IDC_LIST, 13, 157, 140, 80, WS_VSCROLL),
    DLG_CONTROL("", CEnvelopeDlg::IDC_PROGRESS, PROGRESS_CLASS, PBS_VERTICAL, 157, 157, 12, 80),
    DLG_LTEXT("运算次数：", IDC_STATIC, 13, 241, 44, 10, 0),
    DLG_LTEXT("", CEnvelopeDlg::IDC_COUNTER, 58, 241, 110, 10, 0),
    DLG_LTEXT("最大体积：", IDC_STATIC, 13, 255, 44, 10, 0),
    DLG_LTEXT("", CEnvelopeDlg::IDC_BEST, 58, 255, 110, 10, 0),
    DLG_LTEXT("", CEnvelopeDlg::IDC_PREVIEW, 181, 7, 170, 222, SS_BLACKFRAME),
    DLG_PUSHBUTTON("导入工程", CEnvelopeDlg::IDC_IMPORT, 181, 235, 40, 14, 0),
    DLG_PUSHBUTTON("导出工程", CEnvelopeDlg::IDC_EXPORT, 224, 235, 40, 14, 0),
    DLG_PUSHBUTTON("输出平面", CEnvelopeDlg::IDC_OUTPUT_PLAN, 267, 235, 40, 14, 0),
    DLG_PUSHBUTTON("输出三维", CEnvelopeDlg::IDC_OUTPUT_3D, 310, 235, 40, 14, 0),
    DLG_PUSHBUTTON("容积率", CEnvelopeDlg::IDC_PLOT_RATIO, 181, 255, 40, 14, 0),
    DLG_PUSHBUTTON("绘制报表", CEnvelopeDlg::IDC_DRAW_TABLE, 224, 255, 40, 14, 0),
    DLG_PUSHBUTTON("输出报表", CEnvelopeDlg::IDC_REPORT, 267, 255, 40, 14, 0),
    DLG_PUSHBUTTON("颜色表", CEnvelopeDlg::IDC_COLOR_TABLE, 310, 255, 40, 14, 0),
    {WC_BUTTON, "关 闭", IDCANCEL, 0, 0, 1, 1, BS_PUSHBUTTON, 0},
    {WC_BUTTON, "", IDOK, 0, 0, 1, 1, BS_DEFPUSHBUTTON, 0},
};

const AFX_DLGTEMPLATE kTemplate = {
    CEnvelopeDlg::IDD, "包络体推算", 0, 0, 358, 281,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// Called from the constructor, so the template is known before the window is created from it; the
// flag keeps later windows from registering it again.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

void Sleep100() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// Bounding rectangle of every outline point.
void OutlineBounds(const CPlotSet& plots, AcGePoint3d& lo, AcGePoint3d& hi) {
  // The first point seeds both corners, so no artificial start values are needed. Without outline
  // points lo and hi keep what the caller passed.
  bool first = true;
  for (INT_PTR i = 0; i < plots.m_outlines.GetSize(); ++i)
    for (int k = 0; k < plots.m_outlines[i].length(); ++k) {
      const AcGePoint3d& p = plots.m_outlines[i][k];
      if (first) {
        lo = hi = AcGePoint3d(p.x, p.y, 0);
        first = false;
      }
      lo.x = std::min(lo.x, p.x);
      lo.y = std::min(lo.y, p.y);
      hi.x = std::max(hi.x, p.x);
      hi.y = std::max(hi.y, p.y);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CEnvelopeDlg, CAcUiDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_ANALYSE, OnAnalyseClicked)
  ON_BN_CLICKED(IDC_PAUSE, OnPauseClicked)
  ON_BN_CLICKED(IDC_STOP, OnStopClicked)
  ON_BN_CLICKED(IDC_PICK_BUILDINGS, OnPickBuildings)
  ON_BN_CLICKED(IDC_PICK_WINDOWS, OnPickWindows)
  ON_BN_CLICKED(IDC_PICK_PLOTS, OnPickPlots)
  ON_BN_CLICKED(IDC_OUTPUT_3D, On3D)
  ON_BN_CLICKED(IDC_OUTPUT_PLAN, OnPlan)
  ON_BN_CLICKED(IDC_DRAW_TABLE, OnTable)
  ON_BN_CLICKED(IDC_REPORT, OnReport)
  ON_BN_CLICKED(IDC_PLOT_RATIO, OnRatio)
  ON_BN_CLICKED(IDC_COLOR_TABLE, OnColors)
  ON_BN_CLICKED(IDC_IMPORT, OnImport)
  ON_BN_CLICKED(IDC_EXPORT, OnExport)
  ON_EN_CHANGE(IDC_SPACING, OnSpacing)
  ON_LBN_SELCHANGE(IDC_LIST, OnListChanged)
  ON_LBN_DBLCLK(IDC_LIST, OnListChanged)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_ENVELOPE_EFFECTS, OnEffects)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CEnvelopeDlg::CEnvelopeDlg(CWnd* pParent) : CAcUiDialog(IDD, pParent) { RegisterTemplate(); }

// The worker delivers its effects to this object, so it must have ended before the members go.
// Closing paths join earlier; the join here covers an object destroyed by another way.
CEnvelopeDlg::~CEnvelopeDlg() { m_search.StopAndJoin(); }

void CEnvelopeDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_LIST, m_list);
  DDX_Control(pDX, IDC_MINUTES, m_minutesEdit);
  DDX_Control(pDX, IDC_SPACING, m_spacingEdit);
  DDX_Text(pDX, IDC_MINUTES, m_nRequired);
  // Each range check follows its own DDX_Text directly, because MFC puts the focus on the control
  // exchanged last when the check fails. UpdateData then returns FALSE, and the callers stop
  // there.
  DDV_MinMaxInt(pDX, m_nRequired, 0, 10000);
  DDX_Text(pDX, IDC_SPACING, m_dSpacing);
  DDV_MinMaxDouble(pDX, m_dSpacing, 0, 10000);
  DDX_Text(pDX, IDC_BUILDINGS, m_nBuildingCount);
  DDX_Text(pDX, IDC_PLOTS, m_nPlotCount);
  DDX_Text(pDX, IDC_WINDOWS, m_nWindowCount);
}

BOOL CEnvelopeDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName("CEnvelopeDlg");
  m_docTie.TieToCurrent();
  SetKeldarwareIcon(this);
  // Read once at opening. A change in the main panel afterwards does not reach this window, while
  // an import replaces the value with the project's.
  if (g_pMainDlg != nullptr) m_bCumulative = g_pMainDlg->m_nStatMode == 1;
  SetDlgItemText(IDC_MINUTES_LABEL, m_bCumulative ? "最小累计时间:" : "最小连续时间:");
  m_minutesEdit.SetRange(0, 10000);
  m_spacingEdit.SetRange(0, 10000);
  SetState(kOpened);
  if (EnvelopePreview().create) EnvelopePreview().create(GetDlgItem(IDC_PREVIEW));
  // Timer 2 draws the preview once and stops itself; timer 1 runs until the window is destroyed
  // and handles list selections and effects left over.
  SetTimer(2, 50, nullptr);
  SetTimer(1, 50, nullptr);
  return TRUE;
}

void CEnvelopeDlg::Enable(int id, bool on) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

// Controls a state does not name keep what they had, so the cases rely on where they come from:
// kRunning leaves the minutes edit to StartRun, and kImported leaves the analysis button as it
// was.
void CEnvelopeDlg::SetState(State state) {
  m_state = state;
  const int outputs[] = {IDC_OUTPUT_3D, IDC_OUTPUT_PLAN, IDC_DRAW_TABLE, IDC_REPORT, IDC_EXPORT, IDC_PLOT_RATIO};
  switch (state) {
    case kOpened:
    case kFailedPrepare:
      Enable(IDC_ANALYSE, true);
      Enable(IDC_IMPORT, true);
      Enable(IDC_PAUSE, false);
      Enable(IDC_STOP, false);
      for (int id : outputs) Enable(id, false);
      if (state == kFailedPrepare) {
        Enable(IDC_SPACING, true);
        Enable(IDC_MINUTES, true);
      }
      break;
    case kRunning:
      Enable(IDC_STOP, true);
      Enable(IDC_PAUSE, true);
      Enable(IDC_ANALYSE, false);
      Enable(IDC_IMPORT, false);
      for (int id : outputs) Enable(id, false);
      break;
    case kPaused: {
      // A paused run can be output only when at least one generation has been listed. Table,
      // reports and export stay off until the run has ended.
      const bool lines = m_list.GetCount() > 0;
      Enable(IDC_ANALYSE, true);
      Enable(IDC_OUTPUT_3D, lines);
      Enable(IDC_OUTPUT_PLAN, lines);
      Enable(IDC_PLOT_RATIO, lines);
      Enable(IDC_PAUSE, false);
      Enable(IDC_STOP, false);
      Enable(IDC_DRAW_TABLE, false);
      Enable(IDC_REPORT, false);
      Enable(IDC_IMPORT, false);
      Enable(IDC_EXPORT, false);
      if (m_bImported) Enable(IDC_MINUTES, false);
      break;
    }
    case kIdle:
      Enable(IDC_ANALYSE, true);
      Enable(IDC_IMPORT, true);
      for (int id : outputs) Enable(id, true);
      Enable(IDC_PAUSE, false);
      Enable(IDC_STOP, false);
      // After an import the minutes stay locked, because they belong to the project that was read.
      if (!m_bImported) Enable(IDC_MINUTES, true);
      break;
    case kImported:
      Enable(IDC_IMPORT, true);
      for (int id : outputs) Enable(id, true);
      Enable(IDC_MINUTES, false);
      Enable(IDC_SPACING, false);
      break;
  }
}

void CEnvelopeDlg::SetCount(int id, int value) { SetDlgItemInt(id, value); }

void CEnvelopeDlg::AddListLine(const CString& text) { m_list.AddString(text); }

// ---- Worker effects ----

void CEnvelopeDlg::Deliver(const CEnvelopeEffect& effect) {
  bool post = false;
  {
    std::lock_guard<std::mutex> guard(m_effectsLock);
    const bool replaceable = effect.kind == CEnvelopeEffect::kCounter || effect.kind == CEnvelopeEffect::kProgress;
    if (replaceable) {
      // The latest counter or progress replaces one still queued after the last other effect.
      for (auto it = m_effects.rbegin(); it != m_effects.rend(); ++it) {
        if (it->kind == effect.kind) {
          *it = effect;
          return;
        }
        // The search goes back only to the last effect of another sort, so the display order
        // holds. With counter 10, a new line and counter 11 queued, counter 12 replaces 11 and
        // leaves 10 before the line.
        if (it->kind != CEnvelopeEffect::kCounter && it->kind != CEnvelopeEffect::kProgress &&
            it->kind != CEnvelopeEffect::kRange)
          break;
      }
    }
    m_effects.push_back(effect);
    // One message serves the whole queue, so a fast worker does not flood the window; m_bPosted
    // stays set until RunEffects finds the queue empty or gives up.
    post = !m_bPosted;
    m_bPosted = true;
  }
  if (post) PostMessage(WM_ENVELOPE_EFFECTS);
}

LRESULT CEnvelopeDlg::OnEffects(WPARAM, LPARAM) {
  RunEffects();
  return 0;
}

// The first effect is copied under the lock, shown without it and removed only once shown. Holding
// the lock while showing would block the worker for as long as a message box is open.
void CEnvelopeDlg::RunEffects() {
  for (;;) {
    CEnvelopeEffect e;
    try {
      std::lock_guard<std::mutex> guard(m_effectsLock);
      if (m_effects.empty()) {
        // Cleared under the same lock as the test for empty, so an effect delivered right after it
        // finds no message pending and posts a new one.
        m_bPosted = false;
        return;
      }
      e = m_effects.front();
    } catch (const std::bad_alloc&) {
      LeaveEffectsToTimer();
      return;
    }
    try {
      ShowEffect(e);
    } catch (const std::bad_alloc&) {
      // Not shown (each effect is shown whole or not at all): it stays
      // first, and the timer shows it when memory allows.
      LeaveEffectsToTimer();
      return;
    } catch (...) {
      // Other exceptions go on to the caller, but first the queue is handed to the timer;
      // otherwise m_bPosted would stay set and no later delivery would post.
      LeaveEffectsToTimer();
      throw;
    }
    std::lock_guard<std::mutex> guard(m_effectsLock);
    m_effects.pop_front();
  }
}

// Runs inside catch blocks, so it must not throw. Clearing m_bPosted lets the next delivery post
// again, and m_bEffectsLeft makes timer 1 try even if no delivery follows.
void CEnvelopeDlg::LeaveEffectsToTimer() noexcept {
  std::lock_guard<std::mutex> guard(m_effectsLock);
  m_bPosted = false;
  m_bEffectsLeft = !m_effects.empty();
}

void CEnvelopeDlg::ShowEffect(const CEnvelopeEffect& e) {
  switch (e.kind) {
    case CEnvelopeEffect::kCounter:
      SetDlgItemText(IDC_COUNTER, e.text);
      break;
    case CEnvelopeEffect::kBest:
      SetDlgItemText(IDC_BEST, e.text);
      break;
    case CEnvelopeEffect::kAddLine:
      AddListLine(e.text);
      break;
    case CEnvelopeEffect::kSelectLine:
      // Only noted here: OnTimer selects the line once the list holds it.
      m_nLineToSelect = e.number;
      break;
    case CEnvelopeEffect::kRange:
      m_progress.SetRange32(0, e.number);
      break;
    case CEnvelopeEffect::kProgress:
      m_progress.SetPos(e.number);
      break;
    case CEnvelopeEffect::kMessage:
      AfxMessageBox(e.text, MB_OK | MB_ICONSTOP);
      break;
    case CEnvelopeEffect::kPrint:
      TellNote("%s", (const char*)e.text);  // a stop, or the cause of the failure box after it
      break;
    case CEnvelopeEffect::kPreview:
      ShowInPreview(e.number);
      break;
    case CEnvelopeEffect::kStopped:
      // The run stopped itself: the window as after Stop.
      OnStop();
      // Set after OnStop, so the next analysis asks before it deletes what was recorded up to the
      // limit.
      m_bBudgetStopped = true;
      break;
    case CEnvelopeEffect::kEnded:
      SetState(kIdle);
      if (m_bImported) Enable(IDC_MINUTES, false);
      break;
  }
}

// The preview functions are optional and tested before each call. Generations count from 1 here,
// while list lines count from 0.
void CEnvelopeDlg::ShowInPreview(int generation) {
  if (EnvelopePreview().show) EnvelopePreview().show(WorkingFilePath(), generation);
}

void CEnvelopeDlg::OnTimer(UINT_PTR id) {
  if (id == 1) {
    // Effects a failure left queued (a delivery that could not be shown).
    if (m_bEffectsLeft.exchange(false)) RunEffects();
    // -1 means nothing is waiting. A line the list does not hold yet stays noted and is tried
    // again at the next tick.
    const int line = m_nLineToSelect.load();
    if (line >= 0 && line < m_list.GetCount()) {
      m_list.SetCurSel(line);
      m_nLineToSelect = -1;
    }
  } else if (id == 2) {
    if (EnvelopePreview().draw) EnvelopePreview().draw();
    KillTimer(2);
  }
}

void CEnvelopeDlg::OnPaint() {
  CPaintDC dc(this);
  // The preview is drawn from timer 2 shortly after the paint and not within it; several paints in
  // a row restart the same timer and end in one drawing.
  SetTimer(2, 10, nullptr);
}

// Messages are pumped between the looks at the flag, so the window stays alive while the worker
// finishes with the file. There is no time limit.
void CEnvelopeDlg::WaitWhileFileBusy() {
  while (g_bPlotFileBusy.load()) {
    headless::Pump();
    Sleep100();
  }
}

// Effects are shown while the join waits, and once more after it for those delivered just before
// the worker ended. Callers can then reset the list without old lines arriving later.
void CEnvelopeDlg::StopWorker() {
  m_search.StopAndJoin([this] {
    headless::Pump();
    RunEffects();
  });
  RunEffects();
}

// ---- Control ----

void ShadeWindowFloors(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       const CSolarStepArray& steps, double unitScale, CMlPtArray& points) {
  // Points and storeys are laid out in one list so the shading is found in a single call;
  // elevations are turned from metres into drawing units on the way.
  std::vector<AcGePoint3d> at;
  for (INT_PTR p = 0; p < points.GetSize(); ++p)
    for (INT_PTR f = 0; f < points[p].storeys.GetSize(); ++f)
      at.push_back(AcGePoint3d(points[p].basePoint.x, points[p].basePoint.y,
                               points[p].storeys[f].elevation * unitScale));
  std::vector<std::vector<int>> shaded;
  FindShadedSteps(buildings, roofs, steps, at, shaded);
  // Walks in the same nesting as the loop that filled the list, so i meets its own storey: points
  // with two and three storeys take 0-1 and 2-4. Changing one loop means changing the other.
  size_t i = 0;
  for (INT_PTR p = 0; p < points.GetSize(); ++p)
    for (INT_PTR f = 0; f < points[p].storeys.GetSize(); ++f, ++i)
      for (int k : shaded[i]) points[p].storeys[f].shadedMinutes.Add((int)steps[k].m_dMinute);
}

// Turns the picked entities and parameters into grid cells and lit windows for the worker. Input
// checks come before the costly steps, and m_bPrepared is set at the very end, so a refused
// attempt starts from the beginning next time.
bool CEnvelopeDlg::Prepare() {
  if (!UpdateData(TRUE)) return false;
  if (m_bPrepared) return true;
  // Finer than the project file holds is no grid.
  if (m_dSpacing < kEnvelopeMinSpacingMetres) {
    TellRefusal("网格间距必须大于0!", {});
    SelectControl(*this, IDC_SPACING);
    return false;
  }
  // The project file keeps six decimals.
  const CString digits = CheckSixDecimals(m_dSpacing, "网格间距");
  if (!digits.IsEmpty()) {
    TellRefusal(digits, {});
    SelectControl(*this, IDC_SPACING);
    return false;
  }
  if (m_buildingIds.isEmpty()) {
    TellRefusal("请选择现状建筑物!", {});
    return false;
  }
  if (m_plotIds.isEmpty()) {
    TellRefusal("请选择包络体基底!", {});
    return false;
  }
  if (m_windowIds.isEmpty()) {
    TellRefusal("请选择窗户!", {});
    return false;
  }
  // The grid counted before anything of it is built.
  const double cells = EnvelopeGridCells(m_plotSet.m_outlines, m_dSpacing * GetUnitScale());
  // The count is held as a real number, so a very fine spacing still gives a value that can be
  // compared. The refusal also names the finest spacing that would fit.
  if (!EnvelopeGridFits(cells)) {
    const CString text = EnvelopeGridRefusal(cells, FinestFittingSpacing(m_plotSet.m_outlines, GetUnitScale()));
    TellRefusal(text, {});
    SelectControl(*this, IDC_SPACING);
    return false;
  }
  if (!GetAnalysisParams(m_params)) {
    AfxMessageBox("设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return false;
  }
  // Emptied first because a second preparation would otherwise add to the steps of the one before.
  m_steps.RemoveAll();
  if (!BuildSolarStepTable(m_params, m_steps)) {
    AfxMessageBox("得不到太阳位置参数!", MB_OK | MB_ICONSTOP);
    return false;
  }
  // Sunlight is sampled in steps, so a requirement below one step cannot be told apart: with a
  // step of 4 minutes, 3 is refused and 4 accepted.
  if (m_nRequired < m_params.m_nStep) {
    TellRefusal("最小日照时间必须大于等于分析采样间隔!", {});
    return false;
  }
  if (!m_plotSet.BuildCells(m_steps, m_dSpacing)) {
    TellRefusal("无法设置地块，请检查图形单位和网格间距是否正确!", {});
    return false;
  }
  // Keeps the spacing of the grid just built, in metres, while m_dSpacing follows the edit. Label
  // size, export and the test in OnSpacingChange go by this one.
  m_dGridSpacing = m_dSpacing;
  AcDbObjectIdArray outlineIds, roofIds;
  if (!SplitRoofEntities(m_buildingIds, outlineIds, roofIds)) {
    AfxMessageBox("提取建筑物参数错误!", MB_OK | MB_ICONSTOP);
    return false;
  }
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  // Outlines and roofs whose record cannot be read are left out, and the analysis goes on with the
  // others.
  for (int i = 0; i < outlineIds.length(); ++i) {
    CBuildingRecord r;
    if (r.ReadFromEntity(outlineIds[i])) buildings.Add(r);
  }
  for (int i = 0; i < roofIds.length(); ++i) {
    CRoofRecord r;
    if (r.ReadFromEntity(roofIds[i])) roofs.Add(r);
  }
  // A nonzero window rule samples each window once at its centre; rule 0 samples both ends, and
  // then only time in which both are lit counts.
  const bool centre = m_params.m_nWindowRule != 0;
  const double scale = GetUnitScale();
  CMlPtArray points;  // one per group (centre) or two (ends)
  CBeyondRangePoints beyond;
  for (INT_PTR g = 0; g < m_windowGroups.GetSize(); ++g) {
    // A window beyond the plan limit is named by its number (once for all) and left out.
    if (!beyond.InRange(m_windowGroups[g].m_ptInsert, m_windowGroups[g].m_nNumber)) continue;
    CMlPt first, second;
    if (!BuildWindowSamplePoints(m_windowGroups[g], first, second, centre)) continue;
    points.Add(first);
    // Nothing is added until the group was built whole, so in the rule with two ends the points
    // stay in pairs at 2k and 2k + 1, as the loop further down expects.
    if (!centre) points.Add(second);
  }
  beyond.Tell();
  ShadeWindowFloors(buildings, roofs, m_steps, scale, points);
  CAnalysisParams lit = m_params;
  // With two ends the minimum run is not applied to one end alone; it stays in m_params, which
  // IntersectLitIntervals gets for the common time. Ends lit 9:00-10:00 and 9:30-11:00 share
  // 9:30-10:00.
  if (!centre) lit.m_nMinRunMinutes = 0;
  for (INT_PTR p = 0; p < points.GetSize(); ++p)
    for (INT_PTR f = 0; f < points[p].storeys.GetSize(); ++f) {
      CMlPtFloor& floor = points[p].storeys[f];
      CSamplePoint sample;
      sample.m_shadedMinutes.Copy(floor.shadedMinutes);
      ComputeLitIntervals(lit, m_steps, sample);
      floor.litIntervals.Copy(sample.m_litIntervals);
    }
  m_envelopeWindows.RemoveAll();
  auto add = [&](const CMlPt& column, const CMlPtFloor& floor, const CMinutePairArray& intervals) {
    CEnvelopeWindow w(AcGePoint3d(column.basePoint.x, column.basePoint.y, floor.elevation * scale), intervals,
                      m_bCumulative, m_params.m_nStep);
    // The lists are built before the window goes into the array, since the array keeps a copy of
    // this local object.
    w.BuildMinuteLists();
    m_envelopeWindows.Add(w);
  };
  // Floors without a lit interval are not added, so the worker gets only windows that have
  // sunlight to keep.
  if (centre) {
    for (INT_PTR p = 0; p < points.GetSize(); ++p)
      for (INT_PTR f = 0; f < points[p].storeys.GetSize(); ++f)
        if (points[p].storeys[f].litIntervals.GetSize() > 0) add(points[p], points[p].storeys[f], points[p].storeys[f].litIntervals);
  } else {
    // Takes the two ends of one window at a time and only the storeys both have. Each end is added
    // with the common intervals, so a storey gives two entries or none.
    for (INT_PTR p = 0; p + 1 < points.GetSize(); p += 2)
      for (INT_PTR f = 0; f < points[p].storeys.GetSize() && f < points[p + 1].storeys.GetSize(); ++f) {
        CMinutePairArray both;
        IntersectLitIntervals(m_params, points[p].storeys[f].litIntervals, points[p + 1].storeys[f].litIntervals, both);
        if (both.GetSize() == 0) continue;
        add(points[p], points[p].storeys[f], both);
        add(points[p + 1], points[p + 1].storeys[f], both);
      }
  }
  m_bPrepared = true;
  return true;
}

// Starts the worker on copies of the prepared data, so it does not share the window's arrays while
// they may change. Only a new run fills in bounds and greatest height; a resumed one leaves them
// unset.
bool CEnvelopeDlg::StartRun(bool resume) {
  CEnvelopeRunInputs in;
  in.windows.Copy(m_envelopeWindows);
  in.plots.m_cells.Copy(m_plotSet.m_cells);
  in.plots.m_steps.Copy(m_plotSet.m_steps);
  in.plots.m_dUnitScale = GetUnitScale();
  in.requiredMinutes = m_nRequired;
  // The minutes of this run are kept apart from the edit, so a later export writes what the run
  // really used.
  m_nRunMinutes = m_nRequired;
  in.unitScale = GetUnitScale();
  in.workingPath = WorkingFilePath();
  in.cumulative = m_bCumulative;
  if (!resume) {
    OutlineBounds(m_plotSet, in.minPt, in.maxPt);
    double highest = 0;
    for (int i = 0; i < m_plotSet.m_plotIds.length(); ++i) {
      double metres = 0;
      if (!ReadPlotHeight(m_plotSet.m_plotIds[i], metres)) {
        AfxMessageBox("不能得到地块的高度数据!", MB_OK | MB_ICONSTOP);
        // A plot without a readable height is reported and skipped. The greatest of the others
        // counts: 60 and 80 metres at a scale of 1000 give 80000 drawing units.
        continue;
      }
      highest = std::max(highest, metres * GetUnitScale());
    }
    in.maxHeight = highest;
  }
  // What may fail comes before the worker starts, which cannot be taken
  // back: the window shows the run, and the quit knows its worker.
  Enable(IDC_MINUTES, false);
  SetState(kRunning);
  RegisterWorkerThread(&m_search, [this] { StopWorker(); });
  if (!m_search.Start(in, resume, this)) {
    AfxMessageBox("创建线程失败!", MB_OK | MB_ICONSTOP);
    // kIdle gives the buttons back and, unless a project was imported, also frees the minutes edit
    // locked above.
    SetState(kIdle);
    if (m_bImported) Enable(IDC_MINUTES, false);
    return false;
  }
  return true;
}

// Takes one of three ways: a paused worker goes on, an imported project is continued from its
// generations, or everything is cleared and a new run prepared. The step is checked before all of
// them.
void CEnvelopeDlg::OnAnalyse() {
  if (!UpdateData(TRUE)) return;
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    AfxMessageBox("读取系统参数出错!", MB_OK | MB_ICONSTOP);
    return;
  }
  const int span = params.m_nEndMinBj - params.m_nStartMinBj;
  // The zero test comes first because the remainder would divide by it. From 8:00 to 16:00 there
  // are 480 minutes: a step of 4 divides them, a step of 7 leaves 4 and is refused.
  if (params.m_nStep <= 0 || span % params.m_nStep != 0) {
    TellRefusal("分析采样间隔不能被全天日照时间数整除\n\n不能进行推算,请修改采样时间间隔!", {});
    return;
  }
  // Clearing the pause flag is enough here: the same worker continues with the inputs it was
  // started with, and nothing is prepared again.
  if (m_search.m_bPause.load() && m_search.m_bRun.load() && m_search.HasWorker()) {
    m_search.m_bPause = false;
    SetState(kRunning);
    return;
  }
  if (m_bImported) {
    // An earlier worker is joined before the file and the generations are touched, since it could
    // still be writing them.
    if (m_search.HasWorker()) {
      WaitWhileFileBusy();
      StopWorker();
    }
    // Set by OnStop: after a stop the analysis begins again from the imported generations. With 10
    // imported and 14 recorded, the question that follows a stop at the limit names 4 to delete.
    if (m_bRestoreImported) {
      if (!DropAfterBudgetStop(m_search.GenerationCount() - m_importedGenerations.GetSize(), true)) return;
      // The working file goes back to the imported generations with the list.
      int failed = 0;
      // The file comes before the list and the generations in memory, so a failed write leaves
      // both as they were.
      if (!RewriteWorkingFile(WorkingFilePath(), m_baseMin, m_baseMax, m_dBaseHeight, m_bCumulative,
                              m_importedGenerations, failed)) {
        ReportFileFailure("文件导入不成功!", WorkingFilePath());
        return;
      }
      m_list.ResetContent();
      m_search.SetGenerations(m_importedGenerations);
      for (int i = 0; i < m_importedGenerations.GetSize(); ++i)
        AddListLine(GenerationLine((int)i + 1, m_importedGenerations.Volume((int)i)));
    }
    m_nResumeStart = m_search.GenerationCount();
    // Stopping clears m_bRun and pausing sets m_bPause, so both are set afresh before the new
    // worker starts.
    m_search.m_bRun = true;
    m_search.m_bPause = false;
    StartRun(true);
    return;
  }
  // Asked before anything is cleared: with No, the list and the recorded generations stay.
  if (!DropAfterBudgetStop(m_search.GenerationCount(), false)) return;
  m_progress.SetPos(0);
  if (m_search.HasWorker()) {
    WaitWhileFileBusy();
    StopWorker();
  }
  m_list.ResetContent();
  m_search.SetGenerations(CEnvelopeGenerationArray());
  m_search.m_bRun = true;
  m_search.m_bPause = false;
  if (!Prepare()) {
    // The old results are already gone at this point, so this state turns the outputs off and
    // frees both edits for a correction.
    SetState(kFailedPrepare);
    return;
  }
  StartRun(false);
}

// True means go on, without a question if the last run did not stop at the limit or recorded
// nothing. Yes clears the flag so the question is not repeated; No keeps it for the next attempt.
bool CEnvelopeDlg::DropAfterBudgetStop(int generations, bool imported) {
  if (!m_bBudgetStopped || generations <= 0) return true;
  CString text;
  if (imported)
    text.Format("推算已在记录上限处停止。继续分析将从导入的各代重新开始，删除其后记录的%d代结果。\n\n是否继续?",
                generations);
  else
    text.Format("推算已在记录上限处停止。重新分析将删除已记录的%d代结果。\n\n是否重新分析?", generations);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  m_bBudgetStopped = false;
  return true;
}

// Only asks the worker to end and does not wait, so the window stays usable; the change to kIdle
// comes with the worker's kEnded effect.
void CEnvelopeDlg::OnStop() {
  m_search.m_bRun = false;
  if (m_bImported) {
    m_bRestoreImported = true;
    Enable(IDC_MINUTES, false);
  }
  Enable(IDC_PAUSE, false);
}

void CEnvelopeDlg::OnPause() {
  m_search.m_bPause = true;
  Enable(IDC_STOP, false);
  // The outputs that kPaused enables may read the working file, so the state changes only after
  // the worker has let go of it.
  if (m_search.HasWorker()) WaitWhileFileBusy();
  if (m_bImported) Enable(IDC_MINUTES, false);
  SetState(kPaused);
}

void CEnvelopeDlg::OnSpacingChange() {
  // Change messages can arrive while the dialog is still being created, before DDX_Control has
  // attached the edit.
  if (m_spacingEdit.m_hWnd == NULL) return;
  // A text being typed is no spacing yet (the exchange takes it when a
  // button uses it); one that is not the prepared grid's makes the next
  // analysis prepare again.
  CString text;
  GetDlgItemText(IDC_SPACING, text);
  double typed = 0;
  // Text counts by its value: with a grid of 3, typing 3.0 keeps the preparation. Once cleared,
  // the flag stays so even when the old value is typed again.
  if (!KdReadRealText(text, typed) || std::fabs(typed - m_dGridSpacing) > 1e-7) m_bPrepared = false;
}

void CEnvelopeDlg::OnPick(int mode) {
  if (m_bImported) {
    TellRefusal("当前为导入工程，不能选择实体", {});
    return;
  }
  // No pick while a typed value is refused (the exchange told it).
  if (!UpdateData(TRUE)) return;
  // Stored before the command is sent, because GeneSelEntCommand learns from it what to pick.
  m_nSelectMode = mode;
  SendMsgToAutoCAD("kdGeneSelEnt\n");
}

void CEnvelopeDlg::OnListSelect() {
  // Ignored while a run is under way; a paused or ended one lets the user look at its generations.
  if (m_search.m_bRun.load() && !m_search.m_bPause.load()) return;
  if (m_search.m_bBusy.load()) return;
  const int line = m_list.GetCurSel();
  if (line < 0 || line >= m_list.GetCount()) return;
  if (EnvelopePreview().show && !EnvelopePreview().show(WorkingFilePath(), line + 1))
    ReportFileFailure("请检查PlotInfo.dat文件是否存在!", WorkingFilePath());
}

void CEnvelopeDlg::OnOutput3D() {
  // The cells must be in m_outputCells before the command is sent, as DrawPlot takes them from
  // there and does not look at the list.
  if (!m_search.GenerationCells(m_list.GetCurSel(), m_outputCells)) return;
  if (CWnd* frame = acedGetAcadFrame()) frame->SetFocus();
  SendMsgToAutoCAD("DrawPlot\n");
}

void CEnvelopeDlg::OnOutputPlan() {
  if (!m_search.GenerationCells(m_list.GetCurSel(), m_outputCells)) return;
  // DrawGeneText asks for a point in the drawing, so the host's frame gets the focus first.
  if (CWnd* frame = acedGetAcadFrame()) frame->SetFocus();
  SendMsgToAutoCAD("DrawGeneText\n");
}

void CEnvelopeDlg::OnDrawTable() { SendMsgToAutoCAD("DrawGeneTable\n"); }

void CEnvelopeDlg::OnPlotRatio() {
  const int line = m_list.GetCurSel();
  if (line < 0 || line >= m_list.GetCount()) {
    TellRefusal("请在列表中选取需计算容积率的一代！", {});
    return;
  }
  if (EnvelopePreview().openPlotRatio) EnvelopePreview().openPlotRatio(WorkingFilePath(), line + 1);
}

void CEnvelopeDlg::OnColorTable() {
  ResourceScope resources;
  CColorTableDlg dlg(this);
  dlg.DoModal();
}

void CEnvelopeDlg::WriteReport() {
  CFileDialog dlg(FALSE, "dat", "BLTTab", OFN_OVERWRITEPROMPT, ".dat|*.*||", this);
  dlg.m_ofn.lpstrTitle = "输出报表";
  if (dlg.DoModal() != IDOK) return;
  CTableRows rows;
  // The file is chosen first; when the working file gives no rows, nothing is written to it.
  if (!GenerationTableRows(WorkingFilePath(), GetUnitScale(), rows)) return;
  if (!rows.WriteToFile(dlg.GetPathName())) ReportFileFailure("输出报表失败!", dlg.GetPathName());
}

bool CEnvelopeDlg::ExportProject() {
  CFileDialog dlg(FALSE, "dat", "ProjectFile", OFN_OVERWRITEPROMPT, ".dat|*.*||", this);
  dlg.m_ofn.lpstrTitle = "导出工程";
  if (dlg.DoModal() != IDOK) return false;
  Enable(IDC_IMPORT, false);
  Enable(IDC_EXPORT, false);
  m_progress.SetRange32(0, 6);
  m_progress.SetPos(0);
  CPlotHeightArray metres;
  // The heights in m_plotSet are in drawing units and the project keeps metres: 80000 at a scale
  // of 1000 is written as 80. The import multiplies again.
  for (INT_PTR i = 0; i < m_plotSet.m_maxHeights.GetSize(); ++i) metres.Add(m_plotSet.m_maxHeights[i] / GetUnitScale());
  CEnvelopeProjectHead head;
  head.plots = m_nPlotCount;
  head.buildings = m_nBuildingCount;
  head.windows = m_nWindowCount;
  head.spacing = m_dGridSpacing;
  head.minutes = m_nRunMinutes;
  // The head only points at these arrays, the local metres included, so they must live and stay
  // unchanged until the export returns.
  head.outlines = &m_plotSet.m_outlines;
  head.heightsMetres = &metres;
  head.steps = &m_plotSet.m_steps;
  head.envelopeWindows = &m_envelopeWindows;
  CString message;
  const bool done = ExportEnvelopeProject(WorkingFilePath(), dlg.GetPathName(), head, message,
                                          [this](int step) { m_progress.SetPos(step); });
  if (!done) AfxMessageBox(message, MB_OK | MB_ICONSTOP);
  // Given back after success and failure alike, since both were disabled before the export began.
  Enable(IDC_IMPORT, true);
  Enable(IDC_EXPORT, true);
  m_progress.SetPos(0);
  return done;
}

bool CEnvelopeDlg::ImportProject() {
  CFileDialog dlg(TRUE, "dat", nullptr, 0, ".dat|*.*||", this);
  dlg.m_ofn.lpstrTitle = "导入工程";
  if (dlg.DoModal() != IDOK) return false;
  Enable(IDC_IMPORT, false);
  Enable(IDC_EXPORT, false);
  // Each failure ends here, so the buttons disabled above and the progress bar are restored in one
  // place.
  auto fail = [this](const CString& text) {
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    Enable(IDC_IMPORT, true);
    Enable(IDC_EXPORT, true);
    m_progress.SetPos(0);
    return false;
  };
  // Everything is read and the working file written aside first; the
  // window's state changes only when the whole project was taken.
  const double scale = GetUnitScale();
  CEnvelopeProjectData project;
  CString message;
  if (!ReadEnvelopeProject(dlg.GetPathName(), scale, project, message)) return fail(message);
  const CGenerationList& gens = project.generations;
  const int n = gens.GetSize();
  int failed = 0;
  if (!RewriteWorkingFile(WorkingFilePath(), project.baseMin, project.baseMax, project.baseHeight, project.cumulative,
                          gens, failed)) {
    CString text;
    // The number picks the message: 0 gives the general one, 1 names the first generation, and
    // from 2 on the number itself is told.
    if (failed <= 1)
      text = failed == 0 ? "文件导入不成功!" : "导入第一代数据出错!";
    else
      text.Format("导入第%d代数据出错!", failed);
    return fail(text);
  }
  // Taken: the window's state follows the project.
  m_baseMin = project.baseMin;
  m_baseMax = project.baseMax;
  m_dBaseHeight = project.baseHeight;
  m_bCumulative = project.cumulative;
  m_nPlotCount = project.plots;
  m_nBuildingCount = project.buildings;
  m_nWindowCount = project.windows;
  m_dSpacing = m_dGridSpacing = project.spacing;
  m_nRequired = m_nRunMinutes = project.minutes;
  UpdateData(FALSE);
  m_plotSet.Clear();
  m_plotSet.m_outlines.Copy(project.outlines);
  for (INT_PTR i = 0; i < project.heightsMetres.GetSize(); ++i) m_plotSet.m_maxHeights.Add(project.heightsMetres[i] * scale);
  m_plotSet.m_steps.Copy(project.steps);
  m_plotSet.m_dUnitScale = scale;
  // The plot set holds its spacing in drawing units, unlike m_dSpacing of the window, which is in
  // metres: 3 becomes 3000 at a scale of 1000.
  m_plotSet.m_dSpacing = project.spacing * scale;
  m_steps.Copy(project.steps);
  m_envelopeWindows.Copy(project.envelopeWindows);
  m_list.ResetContent();
  m_search.SetGenerations(gens);
  m_progress.SetRange32(0, n);
  for (int g = 1; g <= n; ++g) {
    AddListLine(GenerationLine(g, gens.Volume(g - 1)));
    m_list.SetCurSel(g - 1);
    m_progress.SetPos(g);
  }
  m_importedGenerations = gens;
  m_progress.SetPos(0);
  // The cells of the last generation become the plot set's cells, which StartRun copies into a
  // resumed run; their height starts at the maximum of that generation.
  gens.Cells(n - 1, m_plotSet.m_cells);
  for (INT_PTR i = 0; i < m_plotSet.m_cells.GetSize(); ++i) m_plotSet.m_cells[i].m_dHeight = m_plotSet.m_cells[i].m_dMaxHeight;
  CEnvelopeGeneration best;
  const int at = FindBestGeneration(gens, best);
  // The best index counts from 0 as the list does, while the shown line and the preview take it
  // plus 1.
  m_list.SetCurSel(at);
  SetDlgItemText(IDC_BEST, GenerationLine(at + 1, best.m_dVolume));
  ShowInPreview(at + 1);
  // From here on picks are refused and OnAnalyse takes its way for imported projects, so this is
  // set only after all data is in place.
  m_bImported = true;
  m_bRestoreImported = false;
  m_bBudgetStopped = false;
  SetState(kImported);
  SetDlgItemText(IDC_MINUTES_LABEL, m_bCumulative ? "最小累计日照时间:" : "最小连续日照时间:");
  return true;
}

// ---- Closing ----

bool CEnvelopeDlg::CloseWindow() {
  // While the search is marked busy the window refuses to close, and false tells the caller so.
  if (m_search.m_bBusy.load()) return false;
  // The window deletes itself in PostNcDestroy, so no member may be used after this call.
  CloseNow();
  ShowMainPanelWindow();
  CancelCommandLine();
  CancelCommandLine();
  return true;
}

// The order matters: the worker is joined first because it writes the working file, then the file
// and the preview go, and the window is destroyed last as the object goes with it.
void CEnvelopeDlg::CloseNow() {
  if (m_search.HasWorker()) {
    WaitWhileFileBusy();
    StopWorker();
  }
  UnregisterWorkerThread(&m_search);
  RemoveWorkingFile();
  if (EnvelopePreview().release) EnvelopePreview().release();
  DestroyEnvelopeDlg();
}

// Empty so that Enter does nothing; the base handler would call EndDialog, which does not suit a
// modeless window.
void CEnvelopeDlg::OnOK() {}

LRESULT CEnvelopeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDOK, IDCANCEL, IDC_PAUSE, IDC_STOP},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CEnvelopeDlg::OnCancel() { CloseWindow(); }

void CEnvelopeDlg::OnClose() { CloseWindow(); }

void CEnvelopeDlg::OnDestroy() {
  KillTimer(1);
  // Only signals the worker, so it can begin to end while the window is taken down; PostNcDestroy
  // waits for it.
  m_search.m_bRun = false;
  CAcUiDialog::OnDestroy();
}

void CEnvelopeDlg::PostNcDestroy() {
  // The join comes before the deletion because the worker delivers to this object.
  m_search.StopAndJoin();
  UnregisterWorkerThread(&m_search);
  // Only the window held by the global pointer deletes itself; an object made elsewhere stays its
  // owner's. The pointer is cleared first, so nothing called afterwards finds a window about to
  // go.
  if (g_pEnvelopeDlg == this) {
    g_pEnvelopeDlg = nullptr;
    UnregisterModelessWindow(&g_pEnvelopeDlg);
    UnregisterDocWindow(kDocWndEnvelope);
    delete this;
    return;
  }
  CAcUiDialog::PostNcDestroy();
}

BOOL CEnvelopeDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseInside) {
    SetActiveWindow();
    m_bMouseInside = 1;
  }
  // Zoom and orbit of the preview, wherever the mouse message went.
  const UINT m = pMsg->message;
  if ((m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_MOUSEMOVE || m == WM_MOUSEWHEEL) && EnvelopePreview().mouse)
    EnvelopePreview().mouse(m, (UINT)LOWORD(pMsg->wParam), CPoint(pMsg->pt),
                            m == WM_MOUSEWHEEL ? (short)HIWORD(pMsg->wParam) : 0);
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CEnvelopeDlg::OnKeepFocus(WPARAM, LPARAM) { return AnswerKeepFocus(*this, m_bMouseInside); }

LRESULT CEnvelopeDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CEnvelopeDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

// ---- Opening ----

bool OpenEnvelopeDlg(UINT templateId) {
  // An open window counts as success, and the caller has nothing more to do.
  if (g_pEnvelopeDlg != nullptr) return true;
  ResourceScope resources;
  // The function passed here clears up a window still open when it runs: worker first, then the
  // file, then the window. It tests the pointer because the window may have been closed since.
  if (!CreateModelessWindow(g_pEnvelopeDlg, templateId, [] {
        if (g_pEnvelopeDlg == nullptr) return;
        g_pEnvelopeDlg->m_search.m_bBusy = false;
        g_pEnvelopeDlg->StopWorker();
        RemoveWorkingFile();
        DestroyEnvelopeDlg();
      }))
    return false;
  RegisterDocWindow(kDocWndEnvelope, [] { return (CWnd*)g_pEnvelopeDlg; }, DestroyEnvelopeDlg);
  // The main panel is hidden only after the window exists, so a failed creation leaves the panel
  // as it was.
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  g_pEnvelopeDlg->ShowWindow(SW_SHOW);
  return true;
}

void DestroyEnvelopeDlg() {
  // Serves the normal close and the closing through the document windows, so it joins the worker
  // itself and does not rely on the caller having done so.
  if (g_pEnvelopeDlg != nullptr) g_pEnvelopeDlg->m_search.StopAndJoin();
  DestroyModelessWindow(g_pEnvelopeDlg);
}
