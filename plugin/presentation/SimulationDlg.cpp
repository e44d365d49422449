/*
 * Runs the modeless window that shows the site in 3D with its shadows at successive minutes of the
 * day. Opening it reads the analysis parameters, builds the table of sun steps, creates the OpenGL
 * view and starts a timer that sends the import command to AutoCAD. The trackbar position is an
 * index into the view's step table, so bar range, table and current step have to change together.
 * m_bReady holds back bar-driven and deferred drawing while a new scene is awaited. Mouse gestures
 * alter the view's camera according to m_nViewMode, after which the frame is rendered and a GDI
 * overlay is drawn over it.
 */
#include "SimulationDlg.h"

#include <cmath>

#include "DocEvents.h"
#include "EngineUtils.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "acdocman.h"
#include "kdnumtext.h"
#include "razod60.h"
#include "rxmfcapi.h"

CSimulationDlg* g_pSimulationDlg = nullptr;

namespace {

// The position of a control here is also its place in the tab order. The ids are used again by the
// data exchange, by the resize rules in OnInitDialog and by the message map, so a changed id has
// to be changed there too.
const AFX_DLGITEM kItems[] = {
    DLG_CONTROL("", CSimulationDlg::IDC_VIEW, WC_STATIC, SS_BLACKFRAME, 3, 29, 416, 278),
    DLG_CONTROL("", CSimulationDlg::IDC_TIMEBAR, TRACKBAR_CLASS, WS_TABSTOP | TBS_AUTOTICKS | TBS_BOTH, 67, 308,
                356, 21),
    DLG_PUSHBUTTON("", CSimulationDlg::IDC_PLAY, 3, 310, 20, 20, BS_OWNERDRAW),
    {DATETIMEPICK_CLASS, "", CSimulationDlg::IDC_PICKER, 25, 328, 40, 12, DTS_UPDOWN | DTS_TIMEFORMAT, 0},
    DLG_EDITTEXT(CSimulationDlg::IDC_STEP, 32, 313, 30, 14, ES_AUTOHSCROLL),
    DLG_PUSHBUTTON("选择", CSimulationDlg::IDC_SELECT, 8, 5, 40, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("刷新", CSimulationDlg::IDC_REFRESH, 52, 5, 40, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("", CSimulationDlg::IDC_PAN, 101, 5, 20, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("", CSimulationDlg::IDC_ORBIT, 123, 5, 20, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("", CSimulationDlg::IDC_ZOOMWIN, 148, 5, 20, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("", CSimulationDlg::IDC_ZOOMRT, 168, 5, 20, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("", CSimulationDlg::IDC_EXTENTS, 188, 5, 20, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("抓图", CSimulationDlg::IDC_CAPTURE, 212, 5, 40, 22, BS_OWNERDRAW),
    DLG_PUSHBUTTON("打包", CSimulationDlg::IDC_VIDEO, 256, 5, 40, 22, BS_OWNERDRAW),
    DLG_CONTROL("", 611, WC_STATIC, SS_ETCHEDHORZ, 0, 1, 423, 2),
    DLG_CONTROL("", 619, WC_STATIC, SS_ETCHEDHORZ, 0, 27, 423, 2),
};

const AFX_DLGTEMPLATE kTemplate = {CSimulationDlg::IDD, "日照仿真", 0, 0, 423, 345,
                                   WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

// The commands sit under a first popup entry because OnRButtonDown shows GetSubMenu(0), not the
// menu itself. Their handlers are the same ones the toolbar buttons call.
const AFX_MENUITEM kViewMenu[] = {
    {MF_POPUP, 0, "视图"},
    {MF_STRING, CSimulationDlg::ID_PAN, "实时平移(&P)"},
    {MF_STRING, CSimulationDlg::ID_ORBIT, "旋转视图(&O)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSimulationDlg::ID_ZOOMWIN, "窗口缩放(&W)"},
    {MF_STRING, CSimulationDlg::ID_EXTENTS, "范围缩放(&E)"},
    {MF_STRING, CSimulationDlg::ID_ZOOMRT, "实时缩放(&R)"},
    {MF_END, 0, nullptr},
};

const AFX_MENUITEM kCaptureMenu[] = {
    {MF_POPUP, 0, "抓图"},
    {MF_STRING, CSimulationDlg::ID_CAPTURE_ONE, "单张抓图"},
    {MF_STRING, CSimulationDlg::ID_CAPTURE_ALL, "连续抓图"},
    {MF_END, 0, nullptr},
};

void RegisterResources() {
  static bool done = false;
  // The static flag lets each new window call this from its constructor while the template, menus
  // and strings are registered once per process.
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterMenu(CSimulationDlg::IDM_VIEW_MENU, kViewMenu, (int)(sizeof kViewMenu / sizeof kViewMenu[0]));
  AfxRegisterMenu(CSimulationDlg::IDM_CAPTURE_MENU, kCaptureMenu,
                  (int)(sizeof kCaptureMenu / sizeof kCaptureMenu[0]));
  AfxSetResourceString(CSimulationDlg::ID_PANE_READY, "就绪            ");
  // SetIndicators sizes a pane by the text of its string, so these 60 spaces are what gives the
  // progress bar its width.
  AfxSetResourceString(CSimulationDlg::ID_PANE_PROGRESS, CString(' ', 60));
  AfxSetResourceString(CSimulationDlg::ID_PANE_PERIOD, "北京时： 08:00 - 16:00  ");
}

// Pane order matters: SetReadyText writes pane 0, the progress bar lies over pane 1 and
// ApplyPeriod writes pane 2.
const UINT kIndicators[] = {CSimulationDlg::ID_PANE_READY, CSimulationDlg::ID_PANE_PROGRESS,
                            CSimulationDlg::ID_PANE_PERIOD};

// Pairs a button's control id with its icon id. Entry i belongs to m_buttons[i] both in
// DoDataExchange and in OnInitDialog, and both loops run to 10.
const struct {
  UINT id, icon;
} kButtonIcons[10] = {{616, 391}, {615, 396}, {606, 392}, {607, 394}, {608, 395},
                      {609, 393}, {612, 397}, {613, 398}, {614, 400}, {201, 399}};

// The date is a fixed filler, since the picker shows hours and minutes only, but range and time
// must share it to compare properly. Minute 485 gives 08:05; values must stay within 0 to 1439,
// because hour 24 is no valid time.
COleDateTime PickerTime(int minute) {
  return COleDateTime(2006, 1, 1, minute / 60, minute % 60, 0);
}

}  // namespace

// ---- Pure rules ----

int BuildTimeLabels(int start, int end, CStringArray& labels) {
  int span = end - start;
  int hours = span / 60;
  bool whole = span % 60 == 0;
  // A part hour counts as a full one, and an empty period still gets one interval. For 510 to 960
  // the span is 450 minutes: 7 whole hours and a rest, so 8 intervals and 9 labels.
  if (hours == 0 || !whole) ++hours;
  labels.RemoveAll();
  for (int i = 0; i <= hours; ++i) {
    CString s;
    // The end is tested first so that the last label is the exact end time. In the 510 to 960 case
    // label 7 would be 15:30, only half an hour before 16:00, so it is left blank.
    if (i == hours)
      s.Format("%d:%02d", end / 60, end % 60);
    else if (i == hours - 1 && !whole)
      s = "";
    else
      s.Format("%d:%02d", (start + 60 * i) / 60, (start + 60 * i) % 60);
    labels.Add(s);
  }
  return hours;
}

int CorrectStepMinutes(const CString& text) {
  // Read as every typed number is; no number is no step.
  double typed = 0;
  // Written as a negated comparison so that a NaN also falls back to 1, together with 0, 0.5 and
  // negative numbers.
  if (!KdReadRealText(text, typed) || !(typed >= 1)) return 1;
  // The cap has to come before the cast, as a huge typed number would not fit an int.
  if (typed > 60) return 60;
  // The fraction is dropped, then the value walks down to a divisor of 60: 7 becomes 6, 25 becomes
  // 20, 45 becomes 30. The walk ends at 1 at the latest. A divisor is needed so that the hour
  // ticks set in ApplyPeriod fall on whole steps.
  int v = (int)typed;
  while (60 % v != 0) --v;
  return v;
}

CString PeriodStatusText(bool beijing, int start, int end) {
  CString s;
  s.Format(beijing ? "北京时:  %d:%02d - %d:%02d" : "太阳时:  %d:%02d - %d:%02d", start / 60, start % 60, end / 60,
           end % 60);
  return s;
}

// ---- The time bar ----

IMPLEMENT_DYNAMIC(CTimeScaleCtrl, CSliderCtrl)

BEGIN_MESSAGE_MAP(CTimeScaleCtrl, CSliderCtrl)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CTimeScaleCtrl::OnPaint() {
  // The control paints itself first; the rectangles are measured afterwards, from the state just
  // painted.
  Default();
  GetClientRect(&m_client);
  GetChannelRect(&m_channel);
  GetThumbRect(&m_thumb);
  int t = m_thumb.top, b = m_thumb.bottom;
  // The lower third of the thumb's height is kept as the thumb and the rest becomes the channel.
  // With a thumb from 0 to 30, k3 is 10, the channel runs from 0 to 19 and the thumb starts at 20.
  int k3 = (b - t) / 3;
  int cb = b - k3 - 1;
  m_channel.top = t;
  m_channel.bottom = cb;
  m_thumb.top = cb + 1;
}

void CTimeScaleCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect thumb;
  // The thumb is measured afresh because OnPaint cuts m_thumb down to its lower part, which would
  // miss clicks on the upper part.
  GetThumbRect(&thumb);
  if (thumb.PtInRect(point)) m_bPressed = true;
  CSliderCtrl::OnLButtonDown(nFlags, point);
}

void CTimeScaleCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  m_bPressed = false;
  CSliderCtrl::OnLButtonUp(nFlags, point);
}

// ---- The window ----

BEGIN_MESSAGE_MAP(CSimulationDlg, CAcUiDialog)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_MOUSEWHEEL()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(ID_PAN, OnPan)
  ON_COMMAND(ID_ORBIT, OnOrbit)
  ON_COMMAND(ID_ZOOMWIN, OnZoomWindow)
  ON_COMMAND(ID_EXTENTS, OnZoomExtents)
  ON_COMMAND(ID_ZOOMRT, OnZoomRealtime)
  ON_BN_CLICKED(IDC_PAN, OnPan)
  ON_BN_CLICKED(IDC_ORBIT, OnOrbit)
  ON_BN_CLICKED(IDC_ZOOMWIN, OnZoomWindow)
  ON_BN_CLICKED(IDC_ZOOMRT, OnZoomRealtime)
  ON_BN_CLICKED(IDC_EXTENTS, OnZoomExtents)
  ON_BN_CLICKED(IDC_PLAY, OnPlay)
  ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
  ON_BN_CLICKED(IDC_SELECT, OnSelect)
  ON_BN_CLICKED(IDC_CAPTURE, OnCapture)
  ON_BN_CLICKED(IDC_VIDEO, OnPackAvi)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_TIMEBAR, OnTimeBarDraw)
  ON_EN_CHANGE(IDC_STEP, OnStepChange)
  ON_EN_KILLFOCUS(IDC_STEP, OnStepKillFocus)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CSimulationDlg::CSimulationDlg(CWnd* pParent) : CAcUiDialog(IDD, pParent) {
  RegisterResources();
  m_penBand.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  m_penOrbit.CreatePen(PS_SOLID, 1, RGB(220, 202, 0));
}

CSimulationDlg::~CSimulationDlg() {
  // The window owns the view that OnInitDialog creates.
  delete m_pView;
  m_pView = nullptr;
}

void CSimulationDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TIMEBAR, m_timeBar);
  DDX_Control(pDX, IDC_PICKER, m_picker);
  DDX_Control(pDX, IDC_STEP, m_stepEdit);
  for (int i = 0; i < 10; ++i) DDX_Control(pDX, kButtonIcons[i].id, m_buttons[i]);
}

int CSimulationDlg::OnCreate(LPCREATESTRUCT cs) {
  if (CAcUiDialog::OnCreate(cs) == -1) return -1;
  if (m_statusBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 0xE801))
    m_statusBar.SetIndicators(kIndicators, 3);
  RepositionBars(0xE800, 0xE8FF, 0);
  CRect pane;
  m_statusBar.GetItemRect(1, &pane);
  // The progress bar is a child of the status bar, placed over pane 1. The status bar does not
  // move it along, so OnSize has to place it again.
  m_progress.Create(WS_CHILD | WS_VISIBLE, pane, &m_statusBar, 1);
  m_progress.SetRange(0, 100);
  m_progress.SetStep(1);
  return 0;
}

// Answers 0 x 0 when the control does not exist, so a caller that divides by the size must guard
// against zero.
CSize CSimulationDlg::ViewSize() {
  CRect r;
  if (CWnd* v = GetDlgItem(IDC_VIEW)) v->GetClientRect(&r);
  return CSize(r.Width(), r.Height());
}

// Reads m_params, which must already hold the parameters the steps were built from. The picker's
// time is set only when the window opens; a refresh leaves it alone.
void CSimulationDlg::ApplyPeriod(const CSolarStepArray& steps, bool setPicker) {
  if (g_pMainDlg != nullptr) m_bBeijingTime = g_pMainDlg->m_bBeijingTime != 0;
  int start = m_params.m_nStartMinBj, end = m_params.m_nEndMinBj;
  int span = end - start;
  int stepMinutes = m_params.m_nStep > 0 ? m_params.m_nStep : 1;
  m_timeBar.m_nSpan = span;
  // Bar positions run from 0 to the last index of the table: 08:00 to 16:00 every 10 minutes is 49
  // steps, so the maximum is 48.
  m_timeBar.SetRange(0, (int)steps.GetSize() - 1);
  m_timeBar.SetLineSize(1);
  // One tick an hour: with a step of 10 minutes that is every sixth position.
  m_timeBar.SetTicFreq(60 / stepMinutes);
  // The parameters are in Beijing time. When solar time is chosen, start and end are converted
  // here, so the picker, labels and status text below all use the same basis.
  if (!m_bBeijingTime) {
    int s = start, e = end;
    ConvertMinuteBasis(s, start);
    ConvertMinuteBasis(e, end);
  }
  m_picker.SetFormat("HH:mm");
  COleDateTime lo = PickerTime(start), hi = PickerTime(end);
  m_picker.SetRange(&lo, &hi);
  if (setPicker) m_picker.SetTime(lo);
  BuildTimeLabels(start, end, m_timeBar.m_labels);
  if (m_statusBar.m_hWnd) m_statusBar.SetPaneText(2, PeriodStatusText(m_bBeijingTime, start, end));
}

BOOL CSimulationDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName("CSimulationDlg");
  m_docTie.TieToCurrent();
  // Resize rules by control id: the view grows both ways, the separator lines and the time bar
  // widen, and the bottom row moves down with the window's edge.
  DLGCTLINFO rules[] = {{1000, ELASTICX, 100}, {1000, ELASTICY, 100}, {201, MOVEY, 100},
                        {611, ELASTICX, 100},  {619, ELASTICX, 100},  {32931, ELASTICX, 100},
                        {32931, MOVEY, 100},   {203, MOVEY, 100},     {211, MOVEY, 100}};
  SetControlProperty(rules, sizeof rules / sizeof rules[0]);
  m_hPanCursor = AfxGetApp()->LoadCursor(132);
  m_hOrbitCursor = AfxGetApp()->LoadCursor(201);
  m_hZoomWinCursor = ::LoadCursor(NULL, IDC_CROSS);
  m_hZoomCursor = AfxGetApp()->LoadCursor(133);
  m_hIcon = AfxGetApp()->LoadIcon(402);
  SetIcon(m_hIcon, FALSE);
  // Both failure exits below leave m_pView null and the import timer unset, which is one reason
  // the handlers test m_pView before using it.
  if (!GetAnalysisParams(m_params)) {
    AfxMessageBox("设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  CSolarStepArray steps;
  if (!BuildSolarStepTable(m_params, steps)) {
    AfxMessageBox("得不到太阳位置参数!", MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  ApplyPeriod(steps, true);
  for (int i = 0; i < 10; ++i) m_buttons[i].SetIcons(kButtonIcons[i].icon, 0, 32, 32);
  m_progress.ShowWindow(SW_HIDE);
  CWnd* viewCtrl = GetDlgItem(IDC_VIEW);
  // The view keeps the control's device context for its life.
  HDC dc = ::GetDC(viewCtrl->m_hWnd);
  m_pView = new CSimGLView;
  m_pView->m_bBeijingTime = m_bBeijingTime;
  m_pView->m_steps.Append(steps);
  // Without a context the view object remains, but it is neither initialised nor sized here.
  if (m_pView->CreateContext(dc)) {
    m_pView->InitGL();
    CSize size = ViewSize();
    m_pView->Reshape(size.cx, size.cy);
  }
  // The import waits for a timer so that it is asked for only after this function has returned.
  SetTimer(1, 10, NULL);
  m_stepEdit.SetRange(1, 60);
  CString t;
  t.Format("%d", m_params.m_nStep);
  // Setting the text fires OnStepChange, which does nothing yet because m_bInitDone is still
  // false. Setting that flag earlier would start a refresh in the middle of the set-up.
  m_stepEdit.SetWindowText(t);
  CRect client;
  GetClientRect(&client);
  // The width of 10000 simply exceeds the window's, so the bar reaches the right edge at whatever
  // size.
  m_statusBar.MoveWindow(0, client.bottom - 20, 10000, 20);
  m_bInitDone = true;
  return TRUE;
}

void CSimulationDlg::DrawFrame() {
  if (m_pView == nullptr) return;
  m_pView->RenderFrame();
  // The overlay has to follow the frame, because rendering covers whatever GDI drew before.
  DrawOverlay();
}

void CSimulationDlg::OnTimer(UINT_PTR id) {
  if (id == 1) {
    // Timer 1 fires once: it is stopped before the command is sent, so the import is not asked for
    // again.
    KillTimer(1);
    SendMsgToAutoCAD("kdInputRenderModel\n");
  } else if (id == 2) {
    // Deferred repaints are skipped until the scene is ready, whereas DrawFrame needs only a view.
    if (m_pView != nullptr && m_bReady) {
      m_pView->RenderFrame();
      DrawOverlay();
    }
    KillTimer(2);
  }
}

void CSimulationDlg::OnPaint() {
  // Validating the client area ends the paint request without drawing. The frame follows 10 ms
  // later from timer 2; further paints restart that same timer, so a burst of them ends in one
  // rendering.
  ValidateRect(NULL);
  SetTimer(2, 10, NULL);
}

void CSimulationDlg::OnSize(UINT type, int cx, int cy) {
  // A minimised window has no useful client area, so neither the control layout nor the viewport
  // is adapted to it.
  if (type == SIZE_MINIMIZED) {
    CWnd::OnSize(type, cx, cy);
    return;
  }
  // The base class moves the controls first; ViewSize below must read the new size of the view
  // control.
  CAcUiDialog::OnSize(type, cx, cy);
  if (m_pView != nullptr) {
    CSize size = ViewSize();
    m_pView->Reshape(size.cx, size.cy);
    DrawFrame();
  }
  if (m_statusBar.m_hWnd) {
    m_statusBar.MoveWindow(0, cy - 20, 10000, 20);
    CRect pane;
    m_statusBar.GetItemRect(1, &pane);
    if (m_progress.m_hWnd) m_progress.MoveWindow(&pane);
  }
}

void CSimulationDlg::OnTimeBarDraw(NMHDR*, LRESULT* result) {
  *result = 0;
  // While m_bReady is false the bar may already have the range of a new table, so its position is
  // not applied.
  if (m_pView == nullptr || !m_bReady) return;
  int pos = m_timeBar.GetPos();
  if (m_pView->StepInTable()) m_picker.SetTime(PickerTime((int)m_pView->m_steps[m_pView->m_nCurrentStep].m_dMinute));
  // Custom draw arrives at each repaint of the bar, so only a changed position costs a new frame.
  // This comparison also stops the drawing from repeating itself.
  if (pos != m_pView->m_nCurrentStep) {
    m_pView->m_nCurrentStep = pos;
    m_pView->m_bShadowsDirty = true;
    DrawFrame();
  }
}

// Sets bar and view to the same index, so that the bar's next custom draw finds no difference.
// Unlike OnTimeBarDraw it draws even when the step is unchanged.
void CSimulationDlg::ShowStep(int step) {
  m_timeBar.SetPos(step);
  if (m_pView == nullptr) return;
  m_pView->m_nCurrentStep = step;
  m_pView->m_bShadowsDirty = true;
  DrawFrame();
}

void CSimulationDlg::OnPlay() {
  // Drops a pending deferred repaint, which would only draw again after the last step.
  KillTimer(2);
  if (m_pView == nullptr) return;
  int n = (int)m_pView->m_steps.GetSize();
  for (int i = 0; i < n; ++i) {
    // Each position redraws the bar, whose custom draw shows the step.
    m_timeBar.SetPos(i);
    LRESULT r;
    // Called directly so that the step is drawn now and not when the bar next repaints. The null
    // header does no harm, as the handler ignores it.
    OnTimeBarDraw(nullptr, &r);
  }
}

void CSimulationDlg::OnSelect() { SendMsgToAutoCAD("kdSelectRenderModel\n"); }

// New parameters and steps are built in local variables and stored only when both calls have
// succeeded, so a failure leaves the shown period as it was.
void CSimulationDlg::OnRefresh() {
  if (m_pView == nullptr) return;
  CString text;
  m_stepEdit.GetWindowText(text);
  int step = CorrectStepMinutes(text);
  CString shown;
  shown.Format("%d", step);
  // Writing the text fires OnStepChange, which calls back into this function. The comparison ends
  // that, since the second pass finds the text already corrected.
  if (shown != text) m_stepEdit.SetWindowText(shown);
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    AfxMessageBox("设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return;
  }
  // The step typed in this window replaces the interval read with the other parameters.
  params.m_nStep = step;
  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    AfxMessageBox("得不到太阳位置参数!", MB_OK | MB_ICONSTOP);
    return;
  }
  m_params = params;
  ApplyPeriod(steps, false);
  // Keeps the bar and the deferred repaint from drawing the new steps over the old scene while the
  // import sent below is awaited.
  m_bReady = false;
  m_pView->m_bBeijingTime = m_bBeijingTime;
  m_pView->m_steps.RemoveAll();
  m_pView->m_steps.Append(steps);
  // A coarser step shortens the table: from index 80 of 81 steps a change to 17 steps moves to
  // index 16.
  if (m_pView->m_nCurrentStep >= steps.GetSize()) m_pView->m_nCurrentStep = (int)steps.GetSize() - 1;
  SendMsgToAutoCAD("kdInputRenderModel\n");
}

void CSimulationDlg::OnStepChange() {
  if (!m_bInitDone) return;
  // Only a step the edit shows as it is used refreshes; any other text
  // (half typed, or one the step rules change) waits for the edit to be
  // left, so that the text being typed is never rewritten.
  CString text;
  m_stepEdit.GetWindowText(text);
  CString shown;
  shown.Format("%d", CorrectStepMinutes(text));
  if (shown != text) return;
  // A position means another time once the step changes: from 08:00, position 12 is 10:00 at 10
  // minutes but 14:00 at 30. The bar therefore starts again at the first step.
  m_timeBar.SetPos(0);
  OnRefresh();
}

// Finishes what OnStepChange left waiting. Typing 45 applies 4 at the first key and ignores 45; on
// leaving, the edit shows 30 and, as 30 differs from the step in use, one refresh follows. Leaving
// an unchanged edit refreshes nothing.
void CSimulationDlg::OnStepKillFocus() {
  CString text;
  m_stepEdit.GetWindowText(text);
  const int step = CorrectStepMinutes(text);
  CString shown;
  shown.Format("%d", step);
  if (shown != text) {
    m_bInitDone = false;  // a correction is no new value
    m_stepEdit.SetWindowText(shown);
    m_bInitDone = true;
  }
  // The step shown is the one in use.
  if (m_pView != nullptr && step != m_params.m_nStep) {
    m_timeBar.SetPos(0);
    OnRefresh();
  }
}

bool CSimulationDlg::ToView(CPoint dialogPt, CPoint& viewPt) {
  CWnd* v = GetDlgItem(IDC_VIEW);
  if (v == nullptr) return false;
  // The point is copied first because the mapping works in place; viewPt holds the mapped point
  // even when the answer is false.
  viewPt = dialogPt;
  ::MapWindowPoints(m_hWnd, v->m_hWnd, &viewPt, 1);
  CRect r;
  v->GetClientRect(&r);
  return r.PtInRect(viewPt) != FALSE;
}

void CSimulationDlg::SetViewMode(int mode) {
  m_nViewMode = mode;
  m_bBand = false;
  // Orbit mode shows its circle at once over the last frame, without waiting for a mouse move.
  if (mode == 4) DrawOverlay();
}

// Callers must have checked m_pView. The pan base follows the half-extent so that a pixel of
// panning covers a distance that suits the new zoom; Reshape then applies the new extent to the
// viewport.
void CSimulationDlg::AfterZoom() {
  m_pView->m_dPanBase = m_pView->m_dHalfExtent;
  CSize size = ViewSize();
  m_pView->Reshape(size.cx, size.cy);
}

void CSimulationDlg::OnZoomExtents() {
  if (m_pView == nullptr) return;
  m_pView->m_dHalfExtent = m_pView->m_dInitialHalfExtent;
  m_pView->m_dPanBase = m_pView->m_dHalfExtent;
  m_pView->ZoomExtents(m_pView->m_sceneMin, m_pView->m_sceneMax);
  CSize size = ViewSize();
  m_pView->Reshape(size.cx, size.cy);
  DrawFrame();
}

void CSimulationDlg::OnRButtonDown(UINT flags, CPoint pt) {
  CPoint v;
  if (!ToView(pt, v)) {
    CAcUiDialog::OnRButtonDown(flags, pt);
    return;
  }
  // With a mode active the right button only ends it. The timer then renders a frame that no
  // longer carries the band or the circle; the menu needs another click.
  if (m_nViewMode != 0) {
    m_nViewMode = 0;
    m_bBand = false;
    SetTimer(2, 50, NULL);
    return;
  }
  {
    ResourceScope resources;
    CMenu menu;
    if (menu.LoadMenu(IDM_VIEW_MENU)) {
      CPoint screen = pt;
      ClientToScreen(&screen);
      if (CMenu* sub = menu.GetSubMenu(0)) sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
      menu.DestroyMenu();
    }
  }
  // TrackPopupMenu returns once the menu is closed, so this repaint restores the picture beneath
  // it.
  SetTimer(2, 50, NULL);
}

void CSimulationDlg::OnLButtonDown(UINT flags, CPoint pt) {
  CPoint v;
  if (!ToView(pt, v)) {
    CAcUiDialog::OnLButtonDown(flags, pt);
    return;
  }
  m_nStartX = v.x;
  m_nStartY = v.y;
  m_bDragging = true;
  // Taking the focus from the step edit also triggers OnStepKillFocus, so a half-typed step is
  // settled before the gesture goes on.
  GetDlgItem(IDC_VIEW)->SetFocus();
  if (m_nViewMode != 2) return;
  // Window zoom takes two clicks: the first stores a corner and starts the band, the second closes
  // it and zooms.
  if (!m_bBand) {
    m_bBand = true;
    m_nCornerX = v.x;
    m_nCornerY = v.y;
    return;
  }
  m_bBand = false;
  if (m_pView == nullptr) return;
  int x0 = std::min(m_nCornerX, v.x), y0 = std::min(m_nCornerY, v.y);
  int w = std::abs(v.x - m_nCornerX), h = std::abs(v.y - m_nCornerY);
  CSize size = ViewSize();
  int W = std::max(1, (int)size.cx), H = std::max(1, (int)size.cy);
  // Moves the centre of the band to the centre of the view, with y turned round because pixels
  // count downwards. In a 400 x 300 view, corners (100,100) and (200,150) give Pan(-50, 25).
  m_pView->Pan(x0 + w / 2.0 - W / 2.0, H / 2.0 - (y0 + h / 2.0));
  // The smaller of the two ratios counts, widened by 1.4. In the same example these are 0.25 and
  // 0.167, so a half-extent of 30 becomes 7.
  m_pView->m_dHalfExtent = std::min((double)w / W, (double)h / H) * m_pView->m_dHalfExtent * 1.4;
  AfterZoom();
  DrawFrame();
}

void CSimulationDlg::OnLButtonUp(UINT flags, CPoint pt) {
  m_bDragging = false;
  CAcUiDialog::OnLButtonUp(flags, pt);
}

void CSimulationDlg::OnMouseMove(UINT flags, CPoint pt) {
  CPoint v;
  if (!ToView(pt, v)) {
    CAcUiDialog::OnMouseMove(flags, pt);
    return;
  }
  // Indexed by m_nViewMode, so the order must match the mode numbers; mode 0 has no cursor of its
  // own.
  HCURSOR cursors[5] = {NULL, m_hPanCursor, m_hZoomWinCursor, m_hZoomCursor, m_hOrbitCursor};
  if (m_nViewMode > 0 && m_nViewMode < 5 && cursors[m_nViewMode]) ::SetCursor(cursors[m_nViewMode]);
  m_nMouseX = v.x;
  m_nMouseY = v.y;
  if (m_pView == nullptr) return;
  if (m_bDragging) {
    if (m_nViewMode == 1) {
      // Pans against the mouse, so the scene follows the cursor: a drag of 10 pixels to the right
      // gives -10 along x.
      m_pView->Pan(m_nStartX - v.x, v.y - m_nStartY);
    } else if (m_nViewMode == 3) {
      // Only the direction counts, not the distance: a move up by 1 or by 10 pixels shrinks the
      // half-extent by the same factor of 1.01.
      if (v.y < m_nStartY)
        m_pView->m_dHalfExtent *= 1 / 1.01;
      else if (v.y > m_nStartY)
        m_pView->m_dHalfExtent *= 1.01;
      AfterZoom();
    } else if (m_nViewMode == 4) {
      CSimGLView& g = *m_pView;
      double d = (g.m_eye - g.m_target).Length();
      CVector3d f = g.m_target - g.m_eye, u = g.m_up, right;
      f.Normalize();
      u.Normalize();
      right.Cross(f, u);
      right.Normalize();
      // Shifts the eye sideways and along the up vector by 0.015 of its distance per pixel. The
      // lines below put it back at distance d from the target, so orbiting never zooms. A
      // horizontal drag of 20 pixels shifts it by 0.3 d, a turn of about 17 degrees.
      CVector3d eye = g.m_eye + (right * (m_nStartX - v.x) + u * (v.y - m_nStartY)) * (0.015 * d);
      CVector3d dir = eye - g.m_target;
      dir.Normalize();
      g.m_eye = g.m_target + dir * d;
    }
    // The start point moves along, so each message applies only the movement since the one before.
    m_nStartX = v.x;
    m_nStartY = v.y;
    DrawFrame();
  } else if (m_nViewMode == 2) {
    // A new frame wipes the band drawn for the previous mouse position; without it the rectangles
    // would pile up.
    DrawFrame();
  }
  DrawOverlay();
}

BOOL CSimulationDlg::OnMouseWheel(UINT, short delta, CPoint pt) {
  CWnd* ctrl = GetDlgItem(IDC_VIEW);
  if (m_pView == nullptr || ctrl == nullptr) return TRUE;
  CPoint v = pt;
  // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
  ctrl->ScreenToClient(&v);
  CRect r;
  ctrl->GetClientRect(&r);
  if (!r.PtInRect(v)) return TRUE;
  // Only a single notch zooms; another delta, such as 240, just redraws.
  if (delta == 120 || delta == -120) {
    double dx = r.Width() / 2.0 - v.x, dy = r.Height() / 2.0 - v.y;
    double len = std::sqrt(dx * dx + dy * dy);
    double ux = 1, uy = 1;
    // Scales the vector from cursor to centre to 15 pixels. With the cursor exactly at the centre
    // the length is 0, so the division is skipped and a shift of one pixel remains.
    if (len > 0) {
      ux = 15 * dx / len;
      uy = 15 * dy / len;
    }
    if (delta == 120) {
      // Zooming in moves towards the cursor and zooming out away from it: 40 pixels right of the
      // centre gives Pan(15, 0) and Pan(-15, 0). The pan comes first and so still uses the base of
      // the old zoom.
      m_pView->Pan(-ux, uy);
      m_pView->m_dHalfExtent /= m_pView->m_dWheelZoom;
    } else {
      m_pView->Pan(ux, -uy);
      m_pView->m_dHalfExtent *= m_pView->m_dWheelZoom;
    }
  }
  AfterZoom();
  DrawFrame();
  return TRUE;
}

void CSimulationDlg::DrawOverlay() {
  // m_overlay records what this call draws, so it is cleared first; an ended band or circle must
  // not linger in it.
  m_overlay = Overlay();
  CWnd* ctrl = GetDlgItem(IDC_VIEW);
  if (ctrl == nullptr) return;
  CClientDC dc(ctrl);
  // With no fill brush the shapes are outlines and the frame stays visible inside them.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  if (m_bBand) {
    m_overlay.band = true;
    // The corners are stored as they come, so the rectangle is not normalised when the mouse is
    // left of or above the first click.
    m_overlay.rect = CRect(m_nCornerX, m_nCornerY, m_nMouseX, m_nMouseY);
    CPen* old = dc.SelectObject(&m_penBand);
    dc.Rectangle(&m_overlay.rect);
    // The pens are members that outlive this device context, so they are taken out of it before it
    // goes.
    dc.SelectObject(old);
  }
  if (m_nViewMode == 4) {
    CRect r;
    ctrl->GetClientRect(&r);
    m_overlay.orbit = true;
    m_overlay.centre = r.CenterPoint();
    // Two fifths of the shorter side: a 400 x 300 view gives a radius of 120.
    m_overlay.radius = 2 * std::min(r.Width(), r.Height()) / 5;
    CPoint c = m_overlay.centre;
    int rad = m_overlay.radius;
    CPoint at[4] = {CPoint(c.x - rad, c.y), CPoint(c.x + rad, c.y), CPoint(c.x, c.y - rad), CPoint(c.x, c.y + rad)};
    CPen* old = dc.SelectObject(&m_penOrbit);
    dc.Ellipse(c.x - rad, c.y - rad, c.x + rad, c.y + rad);
    for (int i = 0; i < 4; ++i) {
      m_overlay.boxes[i] = CRect(at[i].x - 7, at[i].y - 7, at[i].x + 7, at[i].y + 7);
      dc.Rectangle(&m_overlay.boxes[i]);
      dc.MoveTo(at[i].x - 7, at[i].y);
      dc.LineTo(at[i].x + 7, at[i].y);
      dc.MoveTo(at[i].x, at[i].y - 7);
      dc.LineTo(at[i].x, at[i].y + 7);
    }
    dc.SelectObject(old);
  }
  if (oldBrush) dc.SelectObject(oldBrush);
}

// Renders without the overlay; a band or circle returns with the next DrawOverlay.
void CSimulationDlg::RebuildView() {
  if (m_pView == nullptr) return;
  m_pView->InitGL();
  CSize size = ViewSize();
  m_pView->Reshape(size.cx, size.cy);
  m_pView->RenderFrame();
}

void CSimulationDlg::SetProgress(int pos) {
  if (m_progress.m_hWnd) m_progress.SetPos(pos);
}

void CSimulationDlg::ShowProgress(bool show) {
  if (!m_progress.m_hWnd) return;
  if (show) {
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
  }
  m_progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSimulationDlg::SetReadyText(const CString& text) {
  if (m_statusBar.m_hWnd) m_statusBar.SetPaneText(0, text);
}

LRESULT CSimulationDlg::OnKeepFocus(WPARAM, LPARAM) { return AnswerKeepFocus(*this, m_bMouseInside); }

// Sees mouse moves meant for the child controls too, before they are dispatched. The window is
// activated only when the cursor enters it, not on each move inside.
BOOL CSimulationDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) {
    CRect r;
    GetWindowRect(&r);
    if (r.PtInRect(pMsg->pt)) {
      if (!m_bMouseInside) SetActiveWindow();
      m_bMouseInside = 1;
    } else {
      m_bMouseInside = 0;
    }
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CSimulationDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CSimulationDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

void CSimulationDlg::OnClose() {
  // Stops an import that has not been sent yet, as its window is about to go.
  KillTimer(1);
  // The context is released while the view control and its device context still exist.
  // CloseSimulationDlg may release it again, so ReleaseContext has to stand a second call.
  if (m_pView != nullptr) m_pView->ReleaseContext();
  // The qualified call goes to the base class; an unqualified one would reach the override below
  // and loop back here.
  CAcUiDialog::OnCancel();
  CloseSimulationDlg();
}

void CSimulationDlg::OnCancel() { OnClose(); }

LRESULT CSimulationDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // m_docTie sees each message first and gets the normal handling as a callback, so it can decide
  // whether the dialog acts on it.
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDCANCEL},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CSimulationDlg::PostNcDestroy() {
  // The object deletes itself here if ReleaseModelessWindow answers false, so nothing may use its
  // members after this line.
  if (!ReleaseModelessWindow(this, g_pSimulationDlg)) delete this;
}

int OpenSimulationDlg() {
  // There is one window at a time: a second call brings the existing one back, even from hidden,
  // and counts as success.
  if (g_pSimulationDlg != nullptr) {
    if (!g_pSimulationDlg->IsWindowVisible()) g_pSimulationDlg->ShowWindow(SW_SHOW);
    WindowOnCurrentDrawing(g_pSimulationDlg);
    return 1;
  }
  ResourceScope resources;
  // Failure returns before the main panel is hidden, so the user is not left without a window.
  if (!CreateModelessWindow(g_pSimulationDlg, CSimulationDlg::IDD, [] { CloseSimulationDlg(); })) return 0;
  // The reactor shows the window on a new document and hides it when the last one closes.
  RegisterDocWindow(kDocWndSimulation, [] { return (CWnd*)g_pSimulationDlg; }, [] { CloseSimulationDlg(); });
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowWindow(SW_HIDE);
  g_pSimulationDlg->ShowWindow(SW_SHOW);
  return 1;
}

// Having nothing to close counts as success. Otherwise the callback frees the GL context, and
// ShowMainPanelWindow is handed over to bring back the panel hidden on opening.
int CloseSimulationDlg() {
  if (g_pSimulationDlg == nullptr) return 1;
  return CloseModelessWindow(
             g_pSimulationDlg,
             [](CSimulationDlg& dlg) {
               if (dlg.m_pView != nullptr) dlg.m_pView->ReleaseContext();
             },
             ShowMainPanelWindow)
             ? 1
             : 0;
}
