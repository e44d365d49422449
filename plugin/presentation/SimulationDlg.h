// The simulation window: the site in 3D with the shadows of every time step,
// a time bar with play, camera gestures, and picture and video capture.
#pragma once

#include <afxcmn.h>
#include <afxext.h>

#include "AnalysisParams.h"
#include "DateTimeCtrlEx.h"
#include "DocumentTie.h"
#include "IconButton.h"
#include "SimGLView.h"
#include "acui.h"
#include "dezad60.h"

// The trackbar of the time steps with hour labels.
class CTimeScaleCtrl : public CSliderCtrl {
  DECLARE_DYNAMIC(CTimeScaleCtrl)
 public:
  ~CTimeScaleCtrl() override {}
  CStringArray m_labels;
  CRect m_client, m_channel, m_thumb;
  bool m_bPressed = false;
  int m_nSpan = 0;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Hour labels of the period start..end (minutes): the end time last, the label
// before it empty when the period is not whole hours. Answers the hour count.
int BuildTimeLabels(int start, int end, CStringArray& labels);
// The step edit's rules: empty or not above 0 -> 1, above 60 -> 60, else the
// largest divisor of 60 not above the value.
int CorrectStepMinutes(const CString& text);
// "北京时:  %d:%02d - %d:%02d" or "太阳时:  ..." of the period.
CString PeriodStatusText(bool beijing, int start, int end);

// "%d-%02d" of the step's minute of day: the picture's name without extension.
CString StepPictureName(const CSolarStep& step);

class CSimulationDlg : public CAcUiDialog {
 public:
  enum { IDD = 602 };
  enum {
    IDC_VIEW = 1000, IDC_TIMEBAR = 32931, IDC_PLAY = 201, IDC_PICKER = 203, IDC_STEP = 211,
    IDC_SELECT = 616, IDC_REFRESH = 615, IDC_PAN = 606, IDC_ORBIT = 612, IDC_ZOOMWIN = 607,
    IDC_ZOOMRT = 608, IDC_EXTENTS = 609, IDC_CAPTURE = 613, IDC_VIDEO = 614,
    IDM_VIEW_MENU = 130, ID_PAN = 32771, ID_ORBIT = 32774, ID_ZOOMWIN = 32772, ID_EXTENTS = 32773,
    ID_ZOOMRT = 32782, IDM_CAPTURE_MENU = 375, ID_CAPTURE_ONE = 376, ID_CAPTURE_ALL = 378,
    ID_PANE_READY = 32928, ID_PANE_PROGRESS = 32927, ID_PANE_PERIOD = 32930
  };
  // What the GDI overlay shows over the last frame.
  struct Overlay {
    bool band = false;    // rubber band from (x0, y0) to (x1, y1)
    bool orbit = false;   // circle around the centre with four boxes
    CRect rect;           // the band
    CPoint centre;
    int radius = 0;
    CRect boxes[4];       // left, right, top, bottom, 14 x 14
  };

  explicit CSimulationDlg(CWnd* pParent = NULL);
  ~CSimulationDlg() override;

  CPen m_penBand, m_penOrbit;
  CSimGLView* m_pView = nullptr;
  bool m_bReady = false;
  bool m_bDragging = false;
  bool m_bBand = false;
  HICON m_hIcon = NULL;
  bool m_bBeijingTime = true;
  int m_nStartX = 0, m_nStartY = 0, m_nMouseX = 0, m_nMouseY = 0, m_nCornerX = 0, m_nCornerY = 0;
  HCURSOR m_hPanCursor = NULL, m_hOrbitCursor = NULL, m_hZoomWinCursor = NULL, m_hZoomCursor = NULL;
  CAnalysisParams m_params;
  int m_nViewMode = 0;  // 0 none, 1 pan, 2 window zoom, 3 realtime zoom, 4 orbit
  CTimeScaleCtrl m_timeBar;
  CDateTimeCtrlEx m_picker;
  CStatusBar m_statusBar;
  CIconButton m_buttons[10];
  CProgressCtrl m_progress;
  BYTE m_bMouseInside = 1;
  CKDNumEdit m_stepEdit;
  Overlay m_overlay;

  // Size of the view control.
  CSize ViewSize();
  // Draws the frame of the current step when a view exists.
  void DrawFrame();
  // Moves the view and the bar to the step and draws it.
  void ShowStep(int step);
  // Rebuilds the view after an import or a selection.
  void RebuildView();
  void SetProgress(int pos);
  void ShowProgress(bool show);
  void SetReadyText(const CString& text);
  // The pixels of the viewport (width rounded down to 4) into a BMP file;
  // false when it cannot be written, std::bad_alloc when memory runs short.
  bool WriteGLViewBmp(const char* path);
  // Handlers, public for the commands and tests.
  void OnRefresh();
  void OnPlay();
  void OnCapture();
  void OnPackAvi();
  void OnZoomExtents();
  void SetViewMode(int mode);
  // Closes the window when its drawing closes; refuses the buttons that
  // read the drawing (refresh, select) while another drawing is current.
  CDocumentTie m_docTie{[this] { OnClose(); }};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
  afx_msg void OnMouseMove(UINT flags, CPoint pt);
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnLButtonUp(UINT flags, CPoint pt);
  afx_msg void OnRButtonDown(UINT flags, CPoint pt);
  afx_msg void OnPan() { SetViewMode(1); }
  afx_msg void OnOrbit() { SetViewMode(4); }
  afx_msg void OnZoomWindow() { SetViewMode(2); }
  afx_msg void OnZoomRealtime() { SetViewMode(3); }
  afx_msg void OnSelect();
  afx_msg void OnTimeBarDraw(NMHDR* nm, LRESULT* result);
  afx_msg void OnStepChange();
  afx_msg void OnStepKillFocus();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Labels, picker range and status text of the window's parameters.
  void ApplyPeriod(const CSolarStepArray& steps, bool setPicker);
  // The cursor point relative to the view control; false outside it.
  bool ToView(CPoint dialogPt, CPoint& viewPt);
  void DrawOverlay();
  void AfterZoom();
  bool m_bInitDone = false;
};

extern CSimulationDlg* g_pSimulationDlg;

int OpenSimulationDlg();
int CloseSimulationDlg();
