// Ctamberdlg: the modeless main panel and the live store of every analysis
// parameter (site, date, solar term, time window and basis, interval,
// continuous standard, unit, statistics mode, minimum altitude, text style).
// One instance behind g_pMainDlg; every field is public and read by the
// engine and the analyses on the user-interface thread.
//
// Here: dialog template 200 is a table registered on first construction; the
// saved parameter file, the menu commands, the settings dialogs and the
// solar information display belong to other files and are reached through
// the members named below (LoadDefaults, CollectParams).
#pragma once

#include <afxcmn.h>
#include <afxdisp.h>
#include <afxext.h>
#include <afxwin.h>

#include "DateTimeCtrlEx.h"
#include "DocEvents.h"
#include "LatLonEdit.h"
#include "RegionArray.h"
#include "SolarStep.h"
#include "acui.h"
#include "dezad60.h"

// Control and resource ids of the panel.
enum {
  IDD_TAMBERDLG = 200,
  IDC_TIME_START = 201,
  IDC_TIME_END = 202,
  IDC_DATE = 203,
  IDC_SUNRISE = 205,
  IDC_SUNSET = 206,
  IDC_SOLAR_TERM = 222,
  IDC_CITY = 226,
  IDC_LBL_LAT = 248,
  IDC_LBL_LON = 249,
  IDC_LBL_DATE = 252,
  IDC_LBL_TERM = 253,
  IDC_LBL_START = 254,
  IDC_LBL_END = 255,
  IDC_LBL_INTERVAL = 256,
  IDC_LBL_CONTINUOUS = 257,
  IDC_LBL_SUNRISE = 260,
  IDC_LBL_SUNSET = 261,
  IDC_LBL_UNIT = 262,
  IDC_CITY_NAME = 267,
  IDC_MIN_ALTITUDE = 268,
  IDC_PARAM_FRAME = 343,
  IDC_UNIT_METRE = 435,
  IDC_UNIT_MM = 436,
  IDC_STAT_CONTINUOUS = 437,
  IDC_STAT_CUMULATIVE = 438,
  IDC_MIN_ALTITUDE_ON = 439,
  IDC_ALTITUDE = 497,
  IDC_AZIMUTH = 498,
  IDC_FOLD = 499,
  IDC_FOLD_LINE = 500,
  IDC_COLLAPSE = 509,
  IDC_INTERVAL = 1020,
  IDC_LATITUDE = 1021,
  IDC_CONTINUOUS_STD = 1022,
  IDC_LONGITUDE = 1023,
  IDR_PANEL_MENU = 254,
  IDR_TOOLBAR_ANALYSIS = 219,
  IDR_TOOLBAR_TOOLS = 283,
  IDI_PANEL_FOLDED = 285,
  IDI_PANEL_OPEN = 286,
  ID_PANEL_HIDE = 32833,
  ID_PANEL_COLLAPSE = 32861,
  ID_PANEL_RELOAD_PARAMS = 32888,
};

// Messages of the document reactor (WM_DOC_CREATED ...) come from DocEvents.h.
// The host's keep-focus query.
#define WM_HOST_KEEPFOCUS 0x7101

class Ctamberdlg : public CAcUiDialog {
  DECLARE_DYNCREATE(Ctamberdlg)
 public:
  explicit Ctamberdlg(CWnd* pParent = NULL);
  ~Ctamberdlg() override;

  BOOL Create(CWnd* pParent);
  using CAcUiDialog::Create;

  // Parameter checks (ParameterChecks.cpp).
  int DefaultIntervals();
  void CheckAndSend(CString command);
  bool StartBeforeSunrise();
  // Saved block.
  void LoadDefaults();
  // The controls into the saved block. A field whose text the panel cannot
  // use (an empty location edit, an interval or standard that is no whole
  // number in its range, a minimum altitude that is no number 0 to 90 while
  // switched on) keeps the value last saved; with kept, one line for each
  // is appended there.
  void CollectParams(CString* kept = nullptr);
  // The first typed field of the panel that an analysis or the file cannot
  // use: the location edits, the minimum altitude while switched on, the
  // continuous standard and the interval (ParameterChecks.cpp). 0 when
  // there is none; else its control id, and with tell after one box that
  // names it, with the field selected.
  int FirstRefusedField(bool tell);
  // The minimum altitude edit's text as a number 0 to 90; false for an
  // empty text or anything else.
  bool MinAltitudeTyped(double* value) const;
  // The minimum altitude's text taken, when it is accepted (its edit left,
  // before any other control of the panel acts, the keep-focus answer, the
  // panel's commits), never while it is typed: a number 0 to 90 other than
  // the one in force becomes it and the pickers show its times
  // (ApplyMinAltitudeWindow). False, nothing taken, for any other text.
  bool TakeMinAltitude();
  // The parameter Xrecord of the drawing (ParamFile.cpp): read into the saved
  // block, pushed into the controls; ReloadFromDrawing does both.
  int LoadFromDrawing();
  int ApplyLoadedParams();
  int ReloadFromDrawing();
  // The saved block into the controls, as at start-up.
  void PushSavedBlock();
  // Window state.
  int ApplyLocks();
  void BuildRoofMenu();
  void RemoveRoofMenu();
  void OnFoldToggle();
  void ShowFoldState();
  void ToggleCollapse();
  // Hides the panel for picking in the drawing (clears m_bMouseInside).
  void HideForPick();
  // Shows the panel again after an outside routine (sets m_bMouseInside).
  void ShowAgain();
  // Menu, toolbar and drop-down commands (PanelCommands.cpp).
  void RunPanelCommand(UINT id);
  // Date, term, time and location controls and the solar display
  // (SolarControls.cpp).
  bool SolarTermDay(unsigned short year, unsigned short term, unsigned short month, short* day);
  void ShowTermOfDate(int year, int month, int day);
  void ApplyMinAltitudeWindow();
  void ShowCityName();
  void UpdateSolarInfo();
  void ShowAltitudeAzimuth(COleDateTime clock);
  void OnDateChange();
  void OnSolarTermChange();
  void OnStartTimeChange();
  void OnEndTimeChange();
  void OnEndFocus(BOOL gained);
  void ToggleTimeBasis();
  void OnLatitudeChange();
  void OnLongitudeChange();
  void OnMinAltitudeCheck();
  void OnUnitOrStatRadio(UINT id);

  int m_bStartPickerUnlocked;
  int m_bEndPickerUnlocked;
  CString m_strTextStyle;
  CString m_strFontName;
  double m_dTextHeight;
  double m_dTitleTextHeight;
  int m_nReserved;
  CString m_strReserved;
  CString m_strParamFile;
  int m_nCityLatDeg, m_nCityLatMin, m_nCityLonDeg, m_nCityLonMin;
  int m_nStartHour, m_nStartMinute, m_nStartSecond, m_nEndHour, m_nEndMinute, m_nEndSecond;
  BYTE m_bLoading;
  int m_nExpandedHeight;
  BYTE m_bCollapsed;
  CRegionArray m_regionArray;
  double m_dUnitsPerMm;
  int m_nAreaMode;
  CString m_strNewCityEntry;
  CSolarStepArray m_solarSteps;
  double m_dSunsetHour, m_dSunriseHour;
  int m_nInterval;
  CToolBar m_toolBarAnalysis;
  CToolBar m_toolBarTools;
  int m_nStatMode;
  CStatic m_lblCollapse;
  CStatic m_lblFold;
  CButton m_btnUnitMillimetre;
  CButton m_btnCumulative;
  CButton m_btnContinuous;
  CButton m_btnUnitMetre;
  CKDNumEdit m_editMinAltitude;
  CButton m_chkMinAltitude;
  CDateTimeCtrlEx m_dtpDate, m_dtpEnd, m_dtpStart;
  CLabel m_lblEnd, m_lblStart;
  CLonEdit m_editLongitude;
  CLatEdit m_editLatitude;
  CKDNumEdit m_editContinuousStd;
  CButton m_btnCity;
  CComboBox m_comboSolarTerm;
  CKDNumEdit m_editInterval;
  COleDateTime m_timeStart, m_timeEnd;
  COleDateTime m_date;
  CString m_strInterval;
  CString m_strSolarTerm;
  CString m_strContinuousStd;
  CString m_strSunsetText, m_strSunriseText;
  int m_nUnitScale;
  double m_dMinAltitudeInput;
  int m_bMinAltitudeChecked;
  double m_dMinAltitude;
  int m_nStartMinBj, m_nEndMinBj, m_nStartSecBj;
  int m_nStartMinSolar, m_nEndMinSolar, m_nStartSecSolar, m_nEndSecSolar;
  CString m_strCity;
  BYTE m_bMouseInside;
  CString m_strInstallPath;
  BYTE m_bBeijingTime;
  int m_nContinuousStd;
  CToolTipCtrl m_tooltip;
  CUIntArray m_tipCommandIds;
  CString m_strVersion;
  // Saved block (kdTamber.sbd).
  CString m_svCity;
  int m_svLatDeg, m_svLatMin, m_svLonDeg, m_svLonMin;
  float m_svLatSec, m_svLonSec;
  int m_svYear, m_svMonth, m_svDay;
  CString m_svSolarTerm;
  int m_svStartHour, m_svStartMinute, m_svStartSecond;
  int m_svEndHour, m_svEndMinute, m_svEndSecond;
  int m_svMinAltitudeOn;
  double m_svMinAltitude;
  int m_svUnitMetre, m_svUnitMillimetre;
  int m_svContinuous, m_svCumulative;
  int m_svContinuousStd;
  int m_svInterval;
  int m_svBeijingTime;
  BYTE m_bSavedLoaded;
  BYTE m_bReady;
  int m_nFullHeight;
  int m_nFoldedHeight;
  int m_bFolded;
  HICON m_hIconOpen;
  HICON m_hIconFolded;
  CMenu* m_pRoofMenu;
  int m_nRoofMenuMode;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnClose();
  afx_msg void OnReloadFromDrawing();
  afx_msg void OnHideCommand();
  afx_msg void OnCollapseCommand();
  afx_msg void OnFoldClicked();
  afx_msg void OnCollapseClicked();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg LRESULT OnQueryInput(WPARAM, LPARAM);
  afx_msg void OnMinAltitudeLeft();
  afx_msg LRESULT OnDocCreated(WPARAM, LPARAM);
  afx_msg LRESULT OnDocToBeDestroyed(WPARAM, LPARAM);
  afx_msg BOOL OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnMenuCommand(UINT id);
  afx_msg void OnToolBarDropDown(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDateNotify(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnStartNotify(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndNotify(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndSetFocus(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndKillFocus(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnContinuousStdFocus();
  afx_msg void OnContinuousStdChange();
  afx_msg void OnCityButton();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowAngles(class CSolarDay& day, const COleDateTime& clock);
};

// The one main panel; null while it does not exist.
extern Ctamberdlg* g_pMainDlg;

// Creates the panel when absent (MakeModelessWindow); true when it exists
// afterwards. A panel whose window cannot be created, or whose making throws,
// is gone: the pointer stays null and nothing is registered.
// Shows the main panel (SW_SHOW) with the module's resources pushed around
// the call; nothing when there is no panel window.
void ShowMainPanelWindow();

// The panel an act hides comes back when the act ends, however it ends (a
// return, a refusal, a failure): shown again when it was shown as the act
// started, unless a window the act opened is open still (that window holds
// the panel hidden and shows it again when it closes).
class PanelBackAtEnd {
 public:
  PanelBackAtEnd();
  ~PanelBackAtEnd();
  PanelBackAtEnd(const PanelBackAtEnd&) = delete;
  PanelBackAtEnd& operator=(const PanelBackAtEnd&) = delete;

 private:
  bool m_shown;
  long m_windows;
};
bool CreateMainDialog();
// Saves the panel's parameters, closes its sub-windows, destroys it and
// clears g_pMainDlg.
int DestroyMainDialog();
