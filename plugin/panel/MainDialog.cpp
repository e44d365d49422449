/*
 * Puts up the modeless panel that holds the place, date, time span and display settings of a
 * sunlight analysis, and hands its menu and toolbar commands on. The values exist twice: in the
 * controls with their working fields, and in the m_sv block, which mirrors the parameter file.
 * OnInitDialog reads the file into the block and PushSavedBlock shows it; CollectParams goes the
 * other way and keeps the old value where a typed one cannot be used. CreateMainDialog must run
 * before g_pMainDlg is of use, and DestroyMainDialog collects and writes the values as the window
 * goes. Escape and close just hide the panel, so its state lives on between uses.
 */
#include "MainDialog.h"

#include <kdactscope.h>

#include "ModelessFocus.h"

#include "AboutDlg.h"
#include "CityDlg.h"
#include "LockParaDlg.h"
#include "PanelLimits.h"
#include "ParameterChecks.h"
#include "ParamFile.h"
#include "PictureDialogs.h"
#include "SysSetDlg.h"
#include "TextSetDlg.h"
#include "SysSettings.h"
#include "TextTools.h"
#include "TimeConverterDlg.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "headless.h"

#include "DocData.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ShowAtEnd.h"
#include "ModuleResources.h"
#include "UnitsAndPaths.h"
#include "acdocman.h"
#include "afxpriv.h"
#include "radove60.h"
#include "rxmfcapi.h"
#include "kdfirstfailure.h"
#include "Refusal.h"

// The one panel of the process. CreateMainDialog returns early while it is set, and the free
// functions here test both the pointer and its window handle, since the object can exist before
// its window does.
Ctamberdlg* g_pMainDlg = nullptr;

namespace {

// Dialog template 200 (dialog units; the toolbars take the top rows, the
// parameter frame 343 starts below them, line 500 ends the folded panel).
const AFX_DLGITEM kPanelItems[] = {
    DLG_GROUPBOX("", IDC_PARAM_FRAME, 2, 30, 145, 170, 0),
    DLG_LTEXT("纬度:", IDC_LBL_LAT, 6, 40, 30, 10, 0),
    {WC_EDIT, "", IDC_LATITUDE, 40, 38, 80, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
    DLG_LTEXT("经度:", IDC_LBL_LON, 6, 54, 30, 10, 0),
    {WC_EDIT, "", IDC_LONGITUDE, 40, 52, 80, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
    DLG_PUSHBUTTON("城市", IDC_CITY, 122, 38, 22, 26, 0),
    DLG_CTEXT("", IDC_CITY_NAME, 6, 66, 138, 10, 0),
    DLG_LTEXT("阳历日期:", IDC_LBL_DATE, 6, 80, 54, 10, 0),
    DLG_CONTROL("", IDC_DATE, DATETIMEPICK_CLASS, WS_TABSTOP, 62, 78, 82, 12),
    DLG_LTEXT("阴历节气:", IDC_LBL_TERM, 6, 94, 54, 10, 0),
    DLG_COMBOBOX(IDC_SOLAR_TERM, 62, 92, 82, 120, CBS_DROPDOWN | WS_VSCROLL),
    DLG_LTEXT("开始北京时:", IDC_LBL_START, 6, 108, 54, 10, SS_NOTIFY),
    DLG_CONTROL("", IDC_TIME_START, DATETIMEPICK_CLASS, WS_TABSTOP | DTS_TIMEFORMAT, 62, 106, 82, 12),
    DLG_LTEXT("结束北京时:", IDC_LBL_END, 6, 122, 54, 10, SS_NOTIFY),
    DLG_CONTROL("", IDC_TIME_END, DATETIMEPICK_CLASS, WS_TABSTOP | DTS_TIMEFORMAT, 62, 120, 82, 12),
    DLG_CHECKBOX("有效太阳高度角（度）:", IDC_MIN_ALTITUDE_ON, 6, 136, 100, 10, 0),
    DLG_EDITTEXT(IDC_MIN_ALTITUDE, 108, 134, 36, 12, 0),
    DLG_LTEXT("图形单位:", IDC_LBL_UNIT, 6, 150, 54, 10, 0),
    DLG_RADIOBUTTON("米", IDC_UNIT_METRE, 62, 150, 30, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("毫米", IDC_UNIT_MM, 96, 150, 40, 10, 0),
    DLG_LTEXT("日照时间图面表示:", -1, 6, 162, 54, 10, 0),
    DLG_RADIOBUTTON("连续", IDC_STAT_CONTINUOUS, 62, 162, 30, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("累计", IDC_STAT_CUMULATIVE, 96, 162, 40, 10, 0),
    DLG_LTEXT("分析采样间隔(分钟):", IDC_LBL_INTERVAL, 6, 178, 96, 10, 0),
    DLG_EDITTEXT(IDC_INTERVAL, 108, 176, 36, 12, ES_AUTOHSCROLL),
    {WC_STATIC, "日照时间控制标准（分钟）:", IDC_LBL_CONTINUOUS, 6, 178, 96, 10, SS_LEFT, 0},
    {WC_EDIT, "", IDC_CONTINUOUS_STD, 108, 176, 36, 12, WS_TABSTOP | WS_BORDER | WS_DISABLED, 0},
    {WC_STATIC, "0", IDC_FOLD, 130, 202, 14, 12, WS_VISIBLE | SS_NOTIFY, 0},
    {WC_STATIC, "0", IDC_COLLAPSE, 130, 16, 14, 12, WS_VISIBLE | SS_NOTIFY, 0},
    {WC_STATIC, "", IDC_FOLD_LINE, 2, 214, 145, 1, WS_VISIBLE | SS_ETCHEDHORZ, 0},
    DLG_LTEXT("日出时间:", IDC_LBL_SUNRISE, 6, 218, 50, 10, 0),
    DLG_LTEXT("", IDC_SUNRISE, 58, 218, 88, 10, 0),
    DLG_LTEXT("日落时间:", IDC_LBL_SUNSET, 6, 230, 50, 10, 0),
    DLG_LTEXT("", IDC_SUNSET, 58, 230, 88, 10, 0),
    DLG_LTEXT("高度角:", -1, 6, 242, 36, 10, 0),
    DLG_LTEXT("", IDC_ALTITUDE, 42, 242, 36, 10, 0),
    DLG_LTEXT("方位角:", -1, 78, 242, 36, 10, 0),
    DLG_LTEXT("", IDC_AZIMUTH, 112, 242, 34, 10, 0),
    {WC_BUTTON, "OK", IDOK, 0, 0, 6, 6, BS_DEFPUSHBUTTON, 0},
    {WC_BUTTON, "Cancel", IDCANCEL, 8, 0, 6, 6, BS_PUSHBUTTON, 0},
};

// The height of 255 units is that of the unfolded panel. OnInitDialog measures the window at this
// size before it folds it, so the template has to describe the full layout.
const AFX_DLGTEMPLATE kPanelTemplate = {
    IDD_TAMBERDLG, "Keldar日照分析", 0, 0, 149, 255,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0, "宋体", 9,
    IDR_PANEL_MENU, DLG_ITEMS(kPanelItems)};

// The panel's menu: its first popup "参数" takes the roof submenu at the end.
const AFX_MENUITEM kPanelMenu[] = {
    {MF_POPUP, 0, "参数"},
    {MF_STRING, 32831, "指北针"},
    {MF_STRING, 32908, "系统设置"},
    {MF_STRING, 32838, "建筑高度"},
    {MF_STRING, 32932, "建筑命名"},
    {MF_STRING, 32836, "布置窗户"},
    {MF_STRING, 32904, "定义窗户"},
    {MF_STRING, 32935, "编辑窗户"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "分析"},
    {MF_STRING, 32933, "遮挡分析"},
    {MF_POPUP, 0, "阴影分析"},
    {MF_STRING, 32839, "逐时阴影"},
    {MF_STRING, 32917, "轮廓阴影"},
    {MF_STRING, 382, "阴影差集"},
    {MF_END, 0, NULL},
    {MF_STRING, 32840, "单点分析"},
    {MF_STRING, 32843, "窗户分析"},
    {MF_STRING, 32841, "沿线分析"},
    {MF_STRING, 32842, "平面区域分析"},
    {MF_STRING, 32893, "立面区域分析"},
    {MF_POPUP, 0, "等时线"},
    {MF_STRING, 32886, "单小时阴影法平面等时线"},
    {MF_STRING, 32887, "阴影法局部等时线"},
    {MF_STRING, 32844, "阴影法平面等时线"},
    {MF_STRING, 32873, "网格法平面等时线"},
    {MF_STRING, 32868, "立面等时线"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "比较分析"},
    {MF_STRING, 32928, "窗户比较"},
    {MF_STRING, 32898, "多层单点比较"},
    {MF_STRING, 32897, "多层沿线比较"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "推算"},
    {MF_STRING, 32846, "位置推算"},
    {MF_STRING, 32845, "高度推算"},
    {MF_STRING, 32914, "包络体推算"},
    {MF_END, 0, NULL},
    {MF_STRING, 32872, "棒影图例"},
    {MF_STRING, 32907, "日照仿真"},
    {MF_STRING, 32911, "日照圆锥面"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "工具"},
    {MF_STRING, 32870, "锁定/解锁参数"},
    {MF_STRING, 32832, "设颜色表"},
    {MF_STRING, 32905, "文字设置"},
    {MF_POPUP, 0, "标注"},
    {MF_STRING, 32847, "单点"},
    {MF_STRING, 32869, "等时线"},
    {MF_STRING, 32906, "日照时界"},
    {MF_STRING, 32884, "屋顶高度"},
    {MF_STRING, 32835, "建筑高度"},
    {MF_STRING, 32896, "建筑名称"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "显示"},
    {MF_STRING, 32849, "逐时显示多点"},
    {MF_STRING, 32850, "逐时显示阴影"},
    {MF_STRING, 32851, "时段显示多点"},
    {MF_STRING, 32852, "时段显示阴影"},
    {MF_STRING, 32858, "恢复显示"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "清除"},
    {MF_STRING, 32855, "图面清除"},
    {MF_STRING, 32909, "区域清除"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "辅助"},
    {MF_STRING, 32892, "时间转换器"},
    {MF_STRING, 32865, "图层管理"},
    {MF_STRING, 32854, "插入图框"},
    {MF_STRING, 32877, "图块放缩"},
    {MF_STRING, 32876, "分类编辑"},
    {MF_STRING, 32903, "文字修改"},
    {MF_END, 0, NULL},
    {MF_STRING, 32853, "三维效果"},
    {MF_STRING, 32927, "立面展开"},
    {MF_STRING, 32910, "屋顶调整"},
    {MF_STRING, 32848, "单点分析表"},
    {MF_STRING, 32890, "图例"},
    {MF_STRING, 32889, "图面说明"},
    {MF_STRING, 32867, "分析报告"},
    {MF_STRING, 32891, "分析日志"},
    {MF_END, 0, NULL},
    {MF_POPUP, 0, "帮助"},
    {MF_STRING, 32856, "TAMBER帮助"},
    {MF_STRING, 32857, "关于TAMBER"},
    {MF_STRING, 32874, "合作单位"},
    {MF_STRING, 32866, "相关规范条例"},
    {MF_END, 0, NULL},
};

// Drop-down menus of the toolbar buttons.
const AFX_MENUITEM kDropShadow[] = {{MF_POPUP, 0, "阴影分析"}, {MF_STRING, 32936, "轮廓阴影"},
                                    {MF_STRING, 32929, "阴影差集"}, {MF_END, 0, NULL}};
const AFX_MENUITEM kDropMulti[] = {{MF_POPUP, 0, "多点分析"}, {MF_STRING, 32923, "多点区域分析"},
                                   {MF_END, 0, NULL}};
const AFX_MENUITEM kDropInfer[] = {{MF_POPUP, 0, "推算"}, {MF_STRING, 32938, "位置推算"},
                                   {MF_STRING, 32939, "包罗体推算"}, {MF_END, 0, NULL}};
const AFX_MENUITEM kDropClear[] = {{MF_POPUP, 0, "清除"}, {MF_STRING, 32945, "区域清除"}, {MF_END, 0, NULL}};
const AFX_MENUITEM kDropLines[] = {{MF_POPUP, 0, "等时线"}, {MF_STRING, 32919, "阴影法局部等时线"},
                                   {MF_STRING, 32920, "网格法平面等时线"}, {MF_END, 0, NULL}};
const AFX_MENUITEM kDropCompare[] = {{MF_POPUP, 0, "比较分析"}, {MF_STRING, 32942, "窗户比较分析"},
                                     {MF_STRING, 32943, "单点比较分析"}, {MF_END, 0, NULL}};

// Button -> drop-down menu resource.
const struct {
  // Command id of the toolbar button, compared with iItem of the drop-down notification.
  UINT button;
  // Id under which RegisterPanelResources registers the rows and OnToolBarDropDown loads them
  // again.
  UINT menu;
  const AFX_MENUITEM* items;
  // Number of rows in items, counting the opening MF_POPUP and the closing MF_END: kDropMulti has
  // one command and counts 3. It has to be changed together with the array.
  int count;
} kDropDowns[] = {{32839, 403, kDropShadow, 4}, {32841, 320, kDropMulti, 3}, {32845, 404, kDropInfer, 4},
                  {32855, 406, kDropClear, 3},  {32886, 318, kDropLines, 4}, {32897, 405, kDropCompare, 4}};

// Both button arrays hold seven ids, and that count is passed as a literal 7 where they are
// registered; adding a button means changing both places.
const UINT kToolBarAnalysis[] = {32838, 32839, 32840, 32841, 32843, 32886, 32924};
const UINT kToolBarTools[] = {32845, 32897, 32921, 32891, 32853, 32855, 32926};

// Makes the template, menus and toolbars known under their ids, so that creating the dialog and
// LoadMenu can find them. The static flag lets each new panel call it while the registration runs
// once per process.
void RegisterPanelResources() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kPanelTemplate);
  AfxRegisterMenu(IDR_PANEL_MENU, kPanelMenu, sizeof kPanelMenu / sizeof kPanelMenu[0]);
  for (const auto& d : kDropDowns) AfxRegisterMenu(d.menu, d.items, d.count);
  AfxRegisterToolBar(IDR_TOOLBAR_ANALYSIS, kToolBarAnalysis, 7);
  AfxRegisterToolBar(IDR_TOOLBAR_TOOLS, kToolBarTools, 7);
}

// Choices of the solar term box. The box also accepts typed text, and the panel saves its text and
// not an index, so changing a string here changes what matches values saved earlier.
const char* const kSolarTerms[24] = {"冬至", "大寒", "小寒", "立春", "雨水", "惊蛰", "春分", "清明",
                                     "谷雨", "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋",
                                     "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪"};

}  // namespace

IMPLEMENT_DYNCREATE(Ctamberdlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(Ctamberdlg, CAcUiDialog)
  ON_WM_CLOSE()
  ON_COMMAND(ID_PANEL_RELOAD_PARAMS, OnReloadFromDrawing)
  ON_COMMAND(ID_PANEL_HIDE, OnHideCommand)
  ON_COMMAND(ID_PANEL_COLLAPSE, OnCollapseCommand)
  ON_STN_CLICKED(IDC_FOLD, OnFoldClicked)
  ON_STN_CLICKED(IDC_COLLAPSE, OnCollapseClicked)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_QUERYINPUT, OnQueryInput)
  ON_EN_KILLFOCUS(IDC_MIN_ALTITUDE, OnMinAltitudeLeft)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
  ON_COMMAND_RANGE(104, 112, OnMenuCommand)
  ON_COMMAND_RANGE(382, 382, OnMenuCommand)
  ON_COMMAND_RANGE(32830, 32945, OnMenuCommand)
  ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_CONTROLBAR_FIRST, OnToolBarDropDown)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_DATE, OnDateNotify)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIME_START, OnStartNotify)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIME_END, OnEndNotify)
  ON_NOTIFY(NM_SETFOCUS, IDC_TIME_END, OnEndSetFocus)
  ON_NOTIFY(NM_KILLFOCUS, IDC_TIME_END, OnEndKillFocus)
  ON_CBN_SELCHANGE(IDC_SOLAR_TERM, OnSolarTermChange)
  ON_STN_CLICKED(IDC_LBL_START, ToggleTimeBasis)
  ON_STN_CLICKED(IDC_LBL_END, ToggleTimeBasis)
  ON_EN_CHANGE(IDC_LATITUDE, OnLatitudeChange)
  ON_EN_CHANGE(IDC_LONGITUDE, OnLongitudeChange)
  ON_EN_SETFOCUS(IDC_CONTINUOUS_STD, OnContinuousStdFocus)
  ON_EN_CHANGE(IDC_CONTINUOUS_STD, OnContinuousStdChange)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_UNIT_METRE, IDC_STAT_CUMULATIVE, OnUnitOrStatRadio)
  ON_BN_CLICKED(IDC_MIN_ALTITUDE_ON, OnMinAltitudeCheck)
  ON_BN_CLICKED(IDC_CITY, OnCityButton)
END_MESSAGE_MAP()

Ctamberdlg::Ctamberdlg(CWnd* pParent)
    : CAcUiDialog(IDD_TAMBERDLG, pParent),
      m_bStartPickerUnlocked(1),
      m_bEndPickerUnlocked(1),
      m_dTextHeight(2.5),
      m_dTitleTextHeight(3.5),
      m_nReserved(0),
      m_strParamFile("kdTamber.sbd"),
      m_nCityLatDeg(0), m_nCityLatMin(0), m_nCityLonDeg(0), m_nCityLonMin(0),
      m_nStartHour(0), m_nStartMinute(0), m_nStartSecond(0),
      m_nEndHour(0), m_nEndMinute(0), m_nEndSecond(0),
      m_bLoading(0),
      m_nExpandedHeight(0),
      m_bCollapsed(0),
      m_dUnitsPerMm(0),
      m_nAreaMode(0),
      m_dSunsetHour(0), m_dSunriseHour(0),
      m_nInterval(0),
      m_nStatMode(0),
      m_date(COleDateTime::GetCurrentTime()),
      m_strContinuousStd("60"),
      m_nUnitScale(1),
      m_dMinAltitudeInput(0),
      m_bMinAltitudeChecked(0),
      m_dMinAltitude(0),
      m_nStartMinBj(0), m_nEndMinBj(0), m_nStartSecBj(0),
      m_nStartMinSolar(0), m_nEndMinSolar(0), m_nStartSecSolar(0), m_nEndSecSolar(0),
      m_bMouseInside(1),
      m_bBeijingTime(0),
      m_nContinuousStd(0),
      m_strVersion("2002_09_26"),
      m_bSavedLoaded(0),
      m_bReady(1),
      m_nFullHeight(0),
      m_nFoldedHeight(0),
      m_bFolded(1),
      m_hIconOpen(NULL),
      m_hIconFolded(NULL),
      m_pRoofMenu(nullptr),
      m_nRoofMenuMode(-1) {
  // The template must be registered before the window is created from IDD_TAMBERDLG, and the
  // constructor is the last step of this class that surely runs before that.
  RegisterPanelResources();
  // Cuts the current time down to midnight, so that the date carries no time of day.
  m_date = COleDateTime(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay(), 0, 0, 0);
  // DATE 0 is midnight on 30 December 1899, the same day PushSavedBlock gives to the time pickers;
  // start and end thus differ by their time of day alone.
  m_timeStart = COleDateTime((DATE)0);
  m_timeEnd = COleDateTime((DATE)0);
  // The initialiser list leaves the m_sv block out, so it gets its first values here, before a
  // file has been read.
  LoadDefaults();
}

// Covers a panel whose roof menu was not taken out by RemoveRoofMenu. After that call the pointer
// is null and the delete does nothing.
Ctamberdlg::~Ctamberdlg() {
  delete m_pRoofMenu;
  m_pRoofMenu = nullptr;
}

BOOL Ctamberdlg::Create(CWnd* pParent) { return CAcUiDialog::Create(IDD_TAMBERDLG, pParent); }

// The first pass, started by the base OnInitDialog, attaches the control members to their windows;
// before it they must not be used. Latitude, longitude and the radio buttons are attached without
// a value exchange, so UpdateData does not carry them: CollectParams and PushSavedBlock read and
// write them directly.
void Ctamberdlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COLLAPSE, m_lblCollapse);
  DDX_Control(pDX, IDC_FOLD, m_lblFold);
  DDX_Control(pDX, IDC_UNIT_MM, m_btnUnitMillimetre);
  DDX_Control(pDX, IDC_STAT_CUMULATIVE, m_btnCumulative);
  DDX_Control(pDX, IDC_STAT_CONTINUOUS, m_btnContinuous);
  DDX_Control(pDX, IDC_UNIT_METRE, m_btnUnitMetre);
  DDX_Control(pDX, IDC_MIN_ALTITUDE, m_editMinAltitude);
  DDX_Control(pDX, IDC_MIN_ALTITUDE_ON, m_chkMinAltitude);
  DDX_Control(pDX, IDC_DATE, m_dtpDate);
  DDX_Control(pDX, IDC_TIME_END, m_dtpEnd);
  DDX_Control(pDX, IDC_TIME_START, m_dtpStart);
  DDX_Control(pDX, IDC_LBL_END, m_lblEnd);
  DDX_Control(pDX, IDC_LBL_START, m_lblStart);
  DDX_Control(pDX, IDC_LONGITUDE, m_editLongitude);
  DDX_Control(pDX, IDC_LATITUDE, m_editLatitude);
  DDX_Control(pDX, IDC_CONTINUOUS_STD, m_editContinuousStd);
  DDX_Control(pDX, IDC_CITY, m_btnCity);
  DDX_Control(pDX, IDC_SOLAR_TERM, m_comboSolarTerm);
  DDX_Control(pDX, IDC_INTERVAL, m_editInterval);
  DDX_DateTimeCtrl(pDX, IDC_TIME_START, m_timeStart);
  DDX_DateTimeCtrl(pDX, IDC_TIME_END, m_timeEnd);
  DDX_DateTimeCtrl(pDX, IDC_DATE, m_date);
  DDX_Text(pDX, IDC_INTERVAL, m_strInterval);
  DDX_CBString(pDX, IDC_SOLAR_TERM, m_strSolarTerm);
  DDX_Text(pDX, IDC_CONTINUOUS_STD, m_strContinuousStd);
  DDX_Text(pDX, IDC_SUNSET, m_strSunsetText);
  DDX_Text(pDX, IDC_SUNRISE, m_strSunriseText);
  // Edit 268 is not exchanged: showing a typed value again ("1." as "1")
  // would put the caret at the start of the edit being typed. Its text is
  // taken when accepted (TakeMinAltitude) and nothing writes it back.
  DDX_Check(pDX, IDC_MIN_ALTITUDE_ON, m_bMinAltitudeChecked);
}

// Fills the saved block with Beijing at 39°57' by 116°19', 22 December 1987, 9:00 to 15:00 in
// solar time, drawing unit metre and continuous sunlight. It touches no control; PushSavedBlock
// has to follow for the panel to show these values. The unit flags and the two statistics flags
// are pairs of which exactly one is 1.
void Ctamberdlg::LoadDefaults() {
  m_svCity = "北京";
  m_svLatDeg = 39;
  m_svLatMin = 57;
  m_svLonDeg = 116;
  m_svLonMin = 19;
  m_svLatSec = 0;
  m_svLonSec = 0;
  m_svYear = 1987;
  m_svMonth = 12;
  m_svDay = 22;
  m_svSolarTerm = "冬至";
  m_svStartHour = 9;
  m_svStartMinute = 0;
  m_svStartSecond = 0;
  m_svEndHour = 15;
  m_svEndMinute = 0;
  m_svEndSecond = 0;
  m_svMinAltitudeOn = 0;
  m_svMinAltitude = 0.0;
  m_svUnitMetre = 1;
  m_svUnitMillimetre = 0;
  m_svContinuous = 1;
  m_svCumulative = 0;
  m_svContinuousStd = 60;
  m_svInterval = 10;
  m_svBeijingTime = 0;
  m_nReserved = 0;
  m_strReserved.Empty();
}

// Reads the controls into the saved block, the reverse of PushSavedBlock. Fields that fail their
// check keep what the block held, and a line for each is added to kept; a null kept drops the
// lines but not the protection. Without a window it returns at once and leaves the block as it
// was.
void Ctamberdlg::CollectParams(CString* kept) {
  if (!m_hWnd) return;
  // The minimum altitude typed is taken first: the pickers then show its times.
  const bool altitudeTaken = TakeMinAltitude();
  // The city is taken from the label on the panel and not from m_strCity, so whoever changes the
  // city must also update the label.
  CString city;
  GetDlgItemText(IDC_CITY_NAME, city);
  m_svCity = city;
  // A value the panel cannot use keeps the one last saved, and is named in
  // kept: "\n<field>“<text>”不能使用，保存原值<saved>".
  auto keep = [kept](const char* field, const CString& text, const CString& saved) {
    if (kept == nullptr) return;
    CString line;
    line.Format("\n%s“%s”不能使用，保存原值%s", field, (const char*)text, (const char*)saved);
    *kept += line;
  };
  // Shows an angle the way the edits are saved: 39, 57 and 0 give "39:57:00.000" with the latitude
  // format, since %06.3f pads the seconds to two digits before the point.
  auto angle = [](const char* format, int d, int m, float s) {
    CString text;
    text.Format(format, d, m, (double)s);
    return text;
  };
  // GetDms needs somewhere to put the hemisphere, but the saved block has no field for it, and
  // PushSavedBlock passes 0 back to SetDms.
  int hemisphere = 0;
  // GetDms writes straight into the saved fields, so it is called when the edit holds an angle and
  // skipped otherwise; the degrees, minutes and seconds saved before then survive together.
  if (m_editLatitude.HasAngle())
    m_editLatitude.GetDms(&hemisphere, &m_svLatDeg, &m_svLatMin, &m_svLatSec);
  else
    keep("纬度", "", angle("%02d:%02d:%06.3f", m_svLatDeg, m_svLatMin, m_svLatSec));
  if (m_editLongitude.HasAngle())
    m_editLongitude.GetDms(&hemisphere, &m_svLonDeg, &m_svLonMin, &m_svLonSec);
  else
    keep("经度", "", angle("%03d:%02d:%06.3f", m_svLonDeg, m_svLonMin, m_svLonSec));
  // One variable serves three pickers in turn. The date picker gives year, month and day, and the
  // two time pickers give just their time of day; the day they carry is ignored.
  COleDateTime t;
  m_dtpDate.GetTime(t);
  m_svYear = t.GetYear();
  m_svMonth = t.GetMonth();
  m_svDay = t.GetDay();
  m_comboSolarTerm.GetWindowText(m_svSolarTerm);
  m_dtpStart.GetTime(t);
  m_svStartHour = t.GetHour();
  m_svStartMinute = t.GetMinute();
  m_svStartSecond = t.GetSecond();
  m_dtpEnd.GetTime(t);
  m_svEndHour = t.GetHour();
  m_svEndMinute = t.GetMinute();
  m_svEndSecond = t.GetSecond();
  m_svMinAltitudeOn = m_chkMinAltitude.GetCheck();
  m_svUnitMetre = m_btnUnitMetre.GetCheck();
  m_svUnitMillimetre = m_btnUnitMillimetre.GetCheck();
  m_svContinuous = m_btnContinuous.GetCheck();
  m_svCumulative = m_btnCumulative.GetCheck();
  // An edit whose text the panel would refuse (empty, not a whole number, out
  // of its range) keeps the value last saved: the file never holds it.
  auto take = [&](const char* field, CKDNumEdit& edit, const PanelLimit& limit, int& saved) {
    // The number is parsed into v and copied to saved on success alone. With 60 saved and the edit
    // emptied, m_svContinuousStd stays 60 and kept gains "日照时间控制标准（分钟）“”不能使用，保存原值60" on a line of
    // its own.
    CString text;
    edit.GetWindowText(text);
    int v = 0;
    if (PanelWholeNumber(text, limit, &v)) {
      saved = v;
      return;
    }
    CString old;
    old.Format("%d", saved);
    keep(field, text, old);
  };
  take("日照时间控制标准（分钟）", m_editContinuousStd, kPanelContinuousStd, m_svContinuousStd);
  take("分析采样间隔(分钟)", m_editInterval, kPanelInterval, m_svInterval);
  // A minimum altitude it cannot take while switched on is named.
  if (!altitudeTaken && m_chkMinAltitude.GetCheck()) {
    CString text;
    m_editMinAltitude.GetWindowText(text);
    keep("有效太阳高度角（度）", text, MinAltitudeText(m_svMinAltitude));
  }
}

// The saved block into the controls and their fields (time basis, place,
// date and times, minimum altitude, the two edits, the radios).
void Ctamberdlg::PushSavedBlock() {
  // The labels and m_bBeijingTime change together, because the times put into the pickers below
  // are shown as saved, without conversion, and mean nothing without the right basis.
  if (m_svBeijingTime) {
    m_lblStart.SetWindowText("开始北京时:");
    m_lblEnd.SetWindowText("结束北京时:");
    m_bBeijingTime = 1;
  } else {
    m_lblStart.SetWindowText("开始太阳时:");
    m_lblEnd.SetWindowText("结束太阳时:");
    m_bBeijingTime = 0;
  }

  m_editLongitude.SetDms(0, m_svLonDeg, m_svLonMin, m_svLonSec);
  m_editLatitude.SetDms(0, m_svLatDeg, m_svLatMin, m_svLatSec);
  m_nCityLatDeg = m_svLatDeg;
  m_nCityLatMin = m_svLatMin;
  m_nCityLonDeg = m_svLonDeg;
  m_nCityLonMin = m_svLonMin;
  SetDlgItemText(IDC_CITY_NAME, m_svCity);
  m_strCity = m_svCity;

  // The day is set at midnight here, and the two times below go on 30 December 1899, the zero day
  // of COleDateTime, which matches the start values set in the constructor.
  m_dtpDate.SetTime(COleDateTime(m_svYear, m_svMonth, m_svDay, 0, 0, 0));
  m_comboSolarTerm.SetWindowText(m_svSolarTerm);
  m_dtpStart.SetTime(COleDateTime(1899, 12, 30, m_svStartHour, m_svStartMinute, m_svStartSecond));
  m_dtpEnd.SetTime(COleDateTime(1899, 12, 30, m_svEndHour, m_svEndMinute, m_svEndSecond));
  // The working copies must agree with the pickers. SetTime changes the control alone, so they are
  // filled here by hand.
  m_nStartHour = m_svStartHour;
  m_nStartMinute = m_svStartMinute;
  m_nStartSecond = m_svStartSecond;
  m_nEndHour = m_svEndHour;
  m_nEndMinute = m_svEndMinute;
  m_nEndSecond = m_svEndSecond;

  CString text;
  m_editMinAltitude.SetWindowText(MinAltitudeText(m_svMinAltitude));
  m_dMinAltitudeInput = m_svMinAltitude;
  // m_dMinAltitudeInput remembers the number in the edit, while m_dMinAltitude is the one in
  // force. With 10 saved and the box unchecked, the edit shows 10 and the input field is 10, but
  // the value in force is 0.
  m_dMinAltitude = m_svMinAltitudeOn ? m_svMinAltitude : 0;
  m_chkMinAltitude.SetCheck(m_svMinAltitudeOn);
  // With the minimum altitude switched on, its edit is open and both time pickers are closed, as
  // the start and end then follow from the altitude; switched off, it is the other way round.
  m_editMinAltitude.EnableWindow(m_svMinAltitudeOn != 0);
  m_dtpStart.EnableWindow(m_svMinAltitudeOn == 0);
  m_dtpEnd.EnableWindow(m_svMinAltitudeOn == 0);

  text.Format("%d", m_svContinuousStd);
  m_editContinuousStd.SetWindowText(text);
  text.Format("%d", m_svInterval);
  m_editInterval.SetWindowText(text);

  m_btnUnitMetre.SetCheck(m_svUnitMetre);
  m_btnUnitMillimetre.SetCheck(m_svUnitMillimetre);
  // Scale 1 stands for metres and 1000 for millimetres, so 3 m correspond to 3000 drawing units in
  // the second case. Code outside the panel reads this field through the pointer given to
  // SetPanelUnitScaleSource.
  m_nUnitScale = m_svUnitMetre == 1 ? 1 : 1000;
  m_btnContinuous.SetCheck(m_svContinuous);
  m_btnCumulative.SetCheck(m_svCumulative);
  // 0 means continuous and 1 cumulative sunlight; a saved flag other than 1 falls to cumulative.
  m_nStatMode = m_svContinuous == 1 ? 0 : 1;
}

// Builds the panel in an order that matters: the base call attaches the controls, then come the
// roof menu, toolbars and edit ranges, then the values, then the locks, which may close controls
// opened before. The window is measured and folded near the end, when its full layout stands.
BOOL Ctamberdlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  // What the panel's acts change besides its controls: put back with them
  // when an act fails.
  KdActMembers(m_hWnd, m_bStartPickerUnlocked, m_bEndPickerUnlocked, m_nCityLatDeg, m_nCityLatMin, m_nCityLonDeg,
               m_nCityLonMin, m_nStartHour, m_nStartMinute, m_nStartSecond, m_nEndHour, m_nEndMinute, m_nEndSecond,
               m_nAreaMode, m_dSunsetHour, m_dSunriseHour, m_nInterval, m_nStatMode, m_timeStart, m_timeEnd, m_date,
               m_strInterval, m_strSolarTerm, m_strContinuousStd, m_strSunsetText, m_strSunriseText, m_nUnitScale,
               m_dMinAltitudeInput, m_bMinAltitudeChecked, m_dMinAltitude, m_nStartMinBj, m_nEndMinBj, m_nStartSecBj,
               m_nStartMinSolar, m_nEndMinSolar, m_nStartSecSolar, m_nEndSecSolar, m_strCity, m_bBeijingTime,
               m_nContinuousStd, m_svCity, m_svLatDeg, m_svLatMin, m_svLonDeg, m_svLonMin, m_svLatSec, m_svLonSec,
               m_svYear, m_svMonth, m_svDay, m_svSolarTerm, m_svStartHour, m_svStartMinute, m_svStartSecond,
               m_svEndHour, m_svEndMinute, m_svEndSecond, m_svMinAltitudeOn, m_svMinAltitude, m_svUnitMetre,
               m_svUnitMillimetre, m_svContinuous, m_svCumulative, m_svContinuousStd, m_svInterval, m_svBeijingTime);
  // Mode -1 equals neither of the two modes BuildRoofMenu works with, and the null pointer alone
  // already makes it build, so a new window gets its own submenu.
  m_pRoofMenu = nullptr;
  m_nRoofMenuMode = -1;
  BuildRoofMenu();
  // Filling the edits sends change notifications as if a person had typed. With m_bReady at 0,
  // OnContinuousStdChange does not recompute from half-filled controls, and OnMinAltitudeLeft
  // stores nothing while either flag says the panel is loading.
  m_bLoading = 1;
  m_bReady = 0;
  // OnMenuCommand puts a help file name directly behind this path, without adding a separator.
  m_strInstallPath = GetInstallPath();

  // Toolbars.
  struct {
    CToolBar* bar;
    UINT id;
    // Buttons that get a drop-down arrow. Each id needs a row in kDropDowns, or its arrow opens
    // nothing.
    UINT drops[3];
  } bars[2] = {{&m_toolBarAnalysis, IDR_TOOLBAR_ANALYSIS, {32886, 32841, 32839}},
               {&m_toolBarTools, IDR_TOOLBAR_TOOLS, {32845, 32855, 32897}}};
  for (auto& b : bars) {
    // Both bars get the same child id, so the single TBN_DROPDOWN entry in the message map serves
    // them both. A bar that fails is reported and skipped, and the panel opens without it.
    if (!b.bar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                         CRect(0, 0, 0, 0), AFX_IDW_CONTROLBAR_FIRST) ||
        !b.bar->LoadToolBar(b.id)) {
      AfxMessageBox("Failed to Create Dialog Toolbar\n", MB_OK | MB_ICONSTOP);
      continue;
    }
    // Draws the arrow as a separate part of the button: a click on the face still sends the
    // command, and a click on the arrow sends TBN_DROPDOWN.
    b.bar->GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    for (UINT cmd : b.drops) {
      // CommandToIndex gives -1 for an id that is not on the bar. The new style is added to the
      // old one, which keeps the button's other bits.
      int index = b.bar->CommandToIndex(cmd);
      if (index >= 0) b.bar->SetButtonStyle(index, b.bar->GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    }
  }
  // Lays the bars out along the top edge; it has to come after both have been created.
  RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

  SetKeldarwareIcon(this);
  m_editLatitude.SetFont(10, "Courier New");
  m_editLatitude.SetBkColor(RGB(255, 255, 255));
  m_editLatitude.SetTextColor(RGB(0, 0, 0));
  m_editLongitude.SetFont(10, "Courier New");
  m_editLongitude.SetBkColor(RGB(255, 255, 255));
  m_editLongitude.SetTextColor(RGB(0, 0, 0));

  for (const char* term : kSolarTerms) m_comboSolarTerm.AddString(term);

  // The same limits are applied by CollectParams when it saves, so the edits and the file agree on
  // what a valid number is.
  m_editInterval.SetRange(kPanelInterval.lo, kPanelInterval.hi);
  m_editContinuousStd.SetRange(kPanelContinuousStd.lo, kPanelContinuousStd.hi);
  m_editMinAltitude.SetRange(0, kPanelMaxMinAltitude);

  // The labels look and act like links. SS_NOTIFY in the template lets a click reach the panel as
  // STN_CLICKED, which the message map sends to ToggleTimeBasis.
  m_lblStart.SetTextColor(RGB(0, 0, 128));
  m_lblStart.SetLink(TRUE, TRUE);
  m_lblEnd.SetTextColor(RGB(0, 0, 128));
  m_lblEnd.SetLink(TRUE, TRUE);

  // Serves the tips of the panel's own controls, with messages relayed from PreTranslateMessage.
  // The toolbar tips take another way and ask for their text through OnToolTipText.
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  struct {
    int id;
    const char* text;
  } tips[] = {{IDC_CITY, "主要城市地理位置"},
              {IDC_SUNRISE, "日出北京时间(括号中为真太阳时)"},
              {IDC_SUNSET, "日落北京时间(括号中为真太阳时)"},
              {IDC_CITY_NAME, "当前选择的城市名字"},
              {IDC_LBL_START, "点击此处可以在北京时间与真太阳时之间切换"},
              {IDC_LBL_END, "点击此处可以在北京时间与真太阳时之间切换"},
              {IDC_LBL_INTERVAL, "分析时间间隔，一般情况下，阴影分析时取30，单点分析可取1,多点分析可取5"},
              {IDC_LBL_CONTINUOUS, "最小连续日照时间范围为60~180分钟"},
              {IDC_SOLAR_TERM, "可通过选择阴历的节气来确定分析的日期"}};
  for (auto& t : tips)
    if (CWnd* w = GetDlgItem(t.id)) m_tooltip.AddTool(w, t.text);

  // Commands for which OnToolTipText supplies a text; a toolbar button missing here gets none from
  // it. The list is just searched for a match, so an id that stands in it twice does no harm.
  static const UINT kTipIds[] = {32838, 32839, 32840, 32841, 32842, 32843, 32844, 32845, 32846,
                                 32861, 32865, 32886, 32835, 32870, 32855, 32891, 32890, 32892,
                                 32889, 32856, 32873, 32898, 32897, 32853, 32887, 32873, 32926,
                                 32924, 32921, 32922};
  m_tipCommandIds.RemoveAll();
  for (UINT id : kTipIds) m_tipCommandIds.Add(id);

  // If m_bSavedLoaded is still 0 after the read, the block is reset as a whole, so that
  // PushSavedBlock does not show a mix of read and older values.
  ReadPanelParamFile(*this);
  if (!m_bSavedLoaded) LoadDefaults();

  PushSavedBlock();

  m_editLatitude.EnableWindow(TRUE);
  m_editLongitude.EnableWindow(TRUE);
  m_btnCity.EnableWindow(TRUE);

  // PushSavedBlock wrote to the controls directly, so the exchanged members such as m_timeStart,
  // m_date and m_strInterval are brought level with them here.
  UpdateData(TRUE);
  RefreshNorthAngle();

  m_bLoading = 0;
  m_bReady = 1;
  // Runs after the enabling above and after PushSavedBlock, because it sets the enabled state anew
  // and has the last word on what can be edited.
  ApplyLocks();
  // A missing or unusable file gets the values the panel opened with.
  StorePanelParamsQuietly(*this);

  m_hIconOpen = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_PANEL_OPEN) : NULL;
  m_hIconFolded = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_PANEL_FOLDED) : NULL;
  // The two static controls start as text in the template. SS_ICON turns them into icon controls,
  // without which SetIcon would have nothing to show.
  m_lblFold.ModifyStyle(0, SS_ICON | SS_CENTERIMAGE);
  m_lblCollapse.ModifyStyle(0, SS_ICON | SS_CENTERIMAGE);
  m_lblFold.SetIcon(m_hIconOpen);
  m_lblCollapse.SetIcon(m_hIconOpen);

  CRect window, line;
  GetWindowRect(&window);
  GetDlgItem(IDC_FOLD_LINE)->GetWindowRect(&line);
  m_nFullHeight = window.Height();
  // The folded panel ends 4 pixels below the etched line. With the window top at 100 and the
  // bottom of the line at 480, the folded height is 480 - 100 + 4 = 384. Both heights are taken
  // before ShowFoldState resizes the window.
  m_nFoldedHeight = line.bottom - window.top + 4;
  m_bFolded = 1;
  ShowFoldState();

  // Text style of everything the program draws: "face;height;title height;style;".
  FontFile font;
  // What the font structure holds after the read replaces the heights 2.5 and 3.5 set by the
  // constructor.
  ReadFontFile(font);
  m_strFontName = font.face;
  m_dTextHeight = font.standardHeight;
  m_dTitleTextHeight = font.titleHeight;
  m_strTextStyle = font.style;
  return TRUE;
}

// Opens or closes the controls by nine lock flags, 0 for open and other values for locked. The
// flags stand for, in order: place, date, solar term, start, end, minimum altitude, drawing unit,
// sunlight statistics and sampling interval. They are preset to 1 so that a failed read locks the
// panel instead of opening it. The result is 1 in every case.
int Ctamberdlg::ApplyLocks() {
  int flags[9];
  for (int& f : flags) f = 1;
  ReadLockParaFile(InstallFilePath("lockpara.dat"), flags);  // all locked when missing or damaged
  m_editLatitude.EnableWindow(flags[0] == 0);
  m_editLongitude.EnableWindow(flags[0] == 0);
  m_btnCity.EnableWindow(flags[0] == 0);
  m_dtpDate.EnableWindow(flags[1] == 0);
  m_comboSolarTerm.EnableWindow(flags[2] == 0);
  m_dtpStart.EnableWindow(flags[3] == 0);
  m_dtpEnd.EnableWindow(flags[4] == 0);
  m_chkMinAltitude.EnableWindow(flags[5] == 0);
  // With the box unchecked the edit stays closed, as PushSavedBlock left it, even if the lock is
  // open.
  if (m_chkMinAltitude.GetCheck()) m_editMinAltitude.EnableWindow(flags[5] == 0);
  m_btnUnitMetre.EnableWindow(flags[6] == 0);
  m_btnUnitMillimetre.EnableWindow(flags[6] == 0);
  m_btnContinuous.EnableWindow(flags[7] == 0);
  m_btnCumulative.EnableWindow(flags[7] == 0);
  m_editInterval.EnableWindow(flags[8] == 0);
  // The lock state of the pickers is kept apart from their enabled state, because the minimum
  // altitude also enables and disables them.
  m_bStartPickerUnlocked = flags[3] == 0;
  m_bEndPickerUnlocked = flags[4] == 0;
  return 1;
}

// Keeps the roof submenu of the first popup in step with the system settings. It can be called
// again after a change: the submenu is replaced if the mode differs and left alone otherwise.
void Ctamberdlg::BuildRoofMenu() {
  // Second item of sysset.dat: 1 simplified roofs, else 3D roofs.
  CSysSettings settings;
  ReadSysSettings(settings, SysSettingsPath());
  int mode = settings.nRoofMode == 1 ? 1 : 0;
  if (mode == m_nRoofMenuMode && m_pRoofMenu != nullptr) return;
  CMenu* menu = m_hWnd ? GetMenu() : nullptr;
  CMenu* first = menu ? menu->GetSubMenu(0) : nullptr;
  // Without a window or menu there is nowhere to insert. If no submenu has been built yet, the
  // pointer stays null, so the early return above does not hold back a later call.
  if (first == nullptr) {
    m_nRoofMenuMode = mode;
    return;
  }
  if (m_pRoofMenu != nullptr) {
    // Runs from the last item down, so removing one does not shift those still to be checked.
    // Handles are compared because GetSubMenu returns a temporary object and not m_pRoofMenu
    // itself. RemoveMenu detaches the submenu without destroying it, which leaves the handle valid
    // for DestroyMenu.
    for (int i = (int)first->GetMenuItemCount() - 1; i >= 0; --i)
      if (first->GetSubMenu(i) != nullptr && first->GetSubMenu(i)->m_hMenu == m_pRoofMenu->m_hMenu)
        first->RemoveMenu(i, MF_BYPOSITION);
    m_pRoofMenu->DestroyMenu();
    delete m_pRoofMenu;
    m_pRoofMenu = nullptr;
  }
  m_nRoofMenuMode = mode;
  m_pRoofMenu = new CMenu;
  m_pRoofMenu->CreatePopupMenu();
  if (mode == 1) {
    // The ids used in either mode lie within 104 to 112, the range the message map sends to
    // OnMenuCommand; a new entry outside it would do nothing.
    m_pRoofMenu->AppendMenu(MF_STRING, 104, "绘制脊线");
    m_pRoofMenu->AppendMenu(MF_STRING, 105, "定义脊线");
  } else {
    m_pRoofMenu->AppendMenu(MF_STRING, 106, "绘制屋顶");
    m_pRoofMenu->AppendMenu(MF_STRING, 107, "定义屋顶");
    m_pRoofMenu->AppendMenu(MF_STRING, 112, "绘制立壁");
  }
  // The popup has seven items of its own, so position 11 lies past them and the submenu lands at
  // the end.
  first->InsertMenu(11, MF_BYPOSITION | MF_POPUP, (UINT_PTR)m_pRoofMenu->m_hMenu,
                    mode == 1 ? "屋面绘制" : "三维屋顶");
}

// Detaches the submenu before destroying it. A submenu left attached would be destroyed along with
// the panel's menu bar, while m_pRoofMenu still held its handle. It has to run while the window
// lives, since the menu is reached through it.
void Ctamberdlg::RemoveRoofMenu() {
  if (m_pRoofMenu == nullptr) return;
  CMenu* menu = m_hWnd ? GetMenu() : nullptr;
  CMenu* first = menu ? menu->GetSubMenu(0) : nullptr;
  if (first != nullptr)
    for (int i = (int)first->GetMenuItemCount() - 1; i >= 0; --i)
      if (first->GetSubMenu(i) != nullptr && first->GetSubMenu(i)->m_hMenu == m_pRoofMenu->m_hMenu)
        first->RemoveMenu(i, MF_BYPOSITION);
  m_pRoofMenu->DestroyMenu();
  delete m_pRoofMenu;
  m_pRoofMenu = nullptr;
  if (m_nRoofMenuMode == 1) m_nRoofMenuMode = -1;
}

// Gives the window the height of its fold state; SWP_NOMOVE keeps the position, so the left and
// top passed are ignored. It relies on the two heights measured in OnInitDialog.
void Ctamberdlg::ShowFoldState() {
  CRect rc;
  GetWindowRect(&rc);
  int height = m_bFolded == 1 ? m_nFoldedHeight : m_nFullHeight;
  SetWindowPos(NULL, rc.left, rc.top, rc.Width(), height, SWP_NOZORDER | SWP_NOMOVE);
  m_lblFold.SetIcon(m_bFolded == 1 ? m_hIconFolded : m_hIconOpen);
  // The sunrise row starts at 218, just 3 units under the etched line, close to the folded edge,
  // and is hidden outright. The rows from 230 down lie beyond that edge and are cut off by the
  // window itself.
  int show = m_bFolded == 1 ? SW_HIDE : SW_SHOW;
  if (CWnd* w = GetDlgItem(IDC_LBL_SUNRISE)) w->ShowWindow(show);
  if (CWnd* w = GetDlgItem(IDC_SUNRISE)) w->ShowWindow(show);
}

void Ctamberdlg::OnFoldToggle() {
  m_bFolded = m_bFolded == 1 ? 0 : 1;
  ShowFoldState();
}

// Collapses the panel to its caption, menu and toolbars, or brings it back. The height before
// collapsing is remembered, so a folded panel returns folded and a full one full. With the window
// top at 100 and the parameter frame at 190, the collapsed height is 190 - 100 + 8 = 98.
void Ctamberdlg::ToggleCollapse() {
  CRect rc, frame;
  GetWindowRect(&rc);
  if (!m_bCollapsed) {
    m_nExpandedHeight = rc.Height();
    GetDlgItem(IDC_PARAM_FRAME)->GetWindowRect(&frame);
    SetWindowPos(NULL, rc.left, rc.top, rc.Width(), frame.top - rc.top + 8, SWP_NOZORDER | SWP_NOMOVE);
    m_bCollapsed = 1;
    m_lblCollapse.SetIcon(m_hIconFolded);
  } else {
    SetWindowPos(NULL, rc.left, rc.top, rc.Width(), m_nExpandedHeight, SWP_NOZORDER | SWP_NOMOVE);
    m_bCollapsed = 0;
    m_lblCollapse.SetIcon(m_hIconOpen);
  }
}

void Ctamberdlg::OnFoldClicked() { OnFoldToggle(); }
void Ctamberdlg::OnCollapseClicked() { ToggleCollapse(); }
void Ctamberdlg::OnCollapseCommand() { ToggleCollapse(); }

// Clears the screen for picking in the drawing. With m_bMouseInside at 0 the panel no longer asks
// to keep the focus, and the next mouse move over it activates it again.
void Ctamberdlg::HideForPick() {
  ResourceScope resources;
  ShowWindow(SW_HIDE);
  m_bMouseInside = 0;
}

// Shows the panel if it has a window. Unlike ShowAgain it leaves m_bMouseInside alone, so after
// HideForPick the first mouse move over the panel still activates it.
void ShowMainPanelWindow() {
  if (g_pMainDlg == nullptr || g_pMainDlg->GetSafeHwnd() == NULL) return;
  ResourceScope resources;
  g_pMainDlg->ShowWindow(SW_SHOW);
}

// Notes whether the panel is visible now and which modeless windows are open, so the object must
// be made before the panel is hidden.
PanelBackAtEnd::PanelBackAtEnd()
    : m_shown(g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible()),
      m_windows(ModelessWindowMark()) {}

// Brings the panel back if it was visible at the start and no modeless window has been opened
// since. The pointer and window are tested anew because the panel may have been destroyed in
// between.
PanelBackAtEnd::~PanelBackAtEnd() {
  AtScopeEnd([this] {
    if (!m_shown || ModelessWindowOpenSince(m_windows)) return;
    if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && !g_pMainDlg->IsWindowVisible())
      g_pMainDlg->ShowAgain();
  });
}

// Counterpart of HideForPick. Setting the flag makes the panel keep the focus at once, without
// waiting for a mouse move.
void Ctamberdlg::ShowAgain() {
  ResourceScope resources;
  ShowWindow(SW_SHOW);
  m_bMouseInside = 1;
}

// Enter in an edit arrives here through the invisible default button. The base method is not
// called, as it would end the dialog; the intervals are put in order instead.
void Ctamberdlg::OnOK() { DefaultIntervals(); }

// Escape, close and the hide command: commit the controls and hide; the
// panel and its window stay. A typed value the panel cannot keep holds it
// open, told once, with that field selected.
void Ctamberdlg::OnCancel() {
  // A nonzero answer means a field was refused. Returning here comes before the members and the
  // file are brought up to date and before the window is hidden.
  if (FirstRefusedField(true) != 0) return;
  UpdateData(TRUE);
  StorePanelParamsAsTaken(*this);
  ShowWindow(SW_HIDE);
}
void Ctamberdlg::OnClose() { OnCancel(); }
void Ctamberdlg::OnHideCommand() { OnCancel(); }

// The tool tip control sees mouse messages just by having them relayed, and messages can arrive
// before it has a window. The first mouse move after the flag was cleared activates the panel;
// setting the flag stops later moves from doing it again.
BOOL Ctamberdlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(pMsg);
  if (pMsg->message == WM_MOUSEMOVE && !m_bMouseInside) {
    SetActiveWindow();
    m_bMouseInside = 1;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

// Answers whether the panel wants to keep the focus, with the state from before this call. When
// the cursor leaves, the first call still returns TRUE and clears the flag, and the next one
// returns FALSE. While the cursor is outside the client area, which includes the caption and menu,
// the values are also stored.
LRESULT Ctamberdlg::OnKeepFocus(WPARAM, LPARAM) {
  BOOL was = m_bMouseInside != 0;
  POINT pt;
  ::GetCursorPos(&pt);
  CRect rc;
  GetClientRect(&rc);
  ClientToScreen(&rc);
  if (!rc.PtInRect(pt)) {
    m_bMouseInside = 0;
    TakeMinAltitude();  // a text it cannot take waits for the commit, which refuses it
    StorePanelParamsQuietly(*this);
  }
  return was;
}

// The minimum altitude typed is taken as its edit is left, and before any
// other control of the panel acts on a person's input (a picker set, a box
// checked, a label clicked): what is set after it then stands.
void Ctamberdlg::OnMinAltitudeLeft() {
  if (!m_bReady || m_bLoading) return;
  // Stored only when it moved: another field may be half typed.
  const double before = m_svMinAltitude;
  if (TakeMinAltitude() && m_svMinAltitude != before) StorePanelParamsAsTaken(*this);
}

LRESULT Ctamberdlg::OnQueryInput(WPARAM onlyAsked, LPARAM lParam) {
  const MSG* in = reinterpret_cast<const MSG*>(lParam);
  // Input meant for the altitude edit itself does not count as leaving it, so a number can be
  // typed there without being taken after each key. A nonzero onlyAsked means that nothing is to
  // be acted on.
  if (onlyAsked || in == nullptr || in->hwnd == m_editMinAltitude.m_hWnd) return 0;
  // Just keys, button presses, the wheel and the context menu count. Mouse moves are left out, so
  // passing over the panel does not take a half-typed number.
  switch (in->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      // Called directly, since a click on a label or a turn of the wheel need not move the focus,
      // and the edit would then send no EN_KILLFOCUS.
      OnMinAltitudeLeft();
      break;
    default:
      break;
  }
  return 0;  // the panel refuses no input
}

// A new drawing brings the panel back: a minimised one is restored, a hidden one shown, and a
// visible one left alone.
LRESULT Ctamberdlg::OnDocCreated(WPARAM, LPARAM) {
  if (IsIconic()) {
    SetForegroundWindow();
    ShowWindow(SW_RESTORE);
  } else if (!IsWindowVisible()) {
    ShowWindow(SW_SHOW);
  }
  return 1;
}

LRESULT Ctamberdlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

// Tool tips of the toolbar buttons: the string-table text of the command,
// for the collapse command the text of the collapse state.
BOOL Ctamberdlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  // Depending on the flags, idFrom holds either a command id or a window handle. A handle is
  // turned into its control id below before the lookup.
  UINT_PTR id = pNMHDR->idFrom;
  UINT flags = pNMHDR->code == TTN_NEEDTEXTA ? ((NMTTDISPINFOA*)pNMHDR)->uFlags
                                             : ((NMTTDISPINFOW*)pNMHDR)->uFlags;
  if (flags & TTF_IDISHWND) id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
  bool known = false;
  for (INT_PTR i = 0; i < m_tipCommandIds.GetSize(); ++i)
    if (m_tipCommandIds[i] == (UINT)id) known = true;
  // FALSE tells the framework that the notification was not handled here, so it goes on looking
  // for another handler.
  if (!known || id == 0) return FALSE;
  ResourceScope resources;
  // Starts empty, so a command without a string gives an empty tip instead of stack contents.
  char text[256] = "";
  AfxLoadString((UINT)id, text, sizeof text);
  if (id == ID_PANEL_COLLAPSE)
    strcpy(text, m_bCollapsed == 1 ? "点击此处恢复对话框" : "点击此处折叠对话框");
  if (pNMHDR->code == TTN_NEEDTEXTA) {
    NMTTDISPINFOA* info = (NMTTDISPINFOA*)pNMHDR;
    // The text is copied into the buffer of the notification, because the local array is gone once
    // the tip is drawn. The precision cuts it to leave room for the final zero.
    snprintf(info->szText, sizeof info->szText, "%.*s", (int)sizeof info->szText - 1, text);
    info->lpszText = info->szText;
  } else {
    NMTTDISPINFOW* info = (NMTTDISPINFOW*)pNMHDR;
    // UTF-8 to UTF-16 (the texts lie in the basic plane).
    std::string utf8 = headless::GbkToUtf8(text);
    // The wide buffer takes 80 characters, so the loop stops at 79 and leaves the last place for
    // the zero. Three bytes make one character here: E6 97 A5 gives 6 << 12 | 17 << 6 | 25 in
    // hexadecimal, which is U+65E5, the character 日.
    size_t n = 0;
    for (size_t i = 0; i < utf8.size() && n < 79;) {
      unsigned char c = (unsigned char)utf8[i];
      unsigned cp = c;
      int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
      if (len == 2 && i + 1 < utf8.size()) cp = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
      if (len == 3 && i + 2 < utf8.size())
        cp = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
      info->szText[n++] = (WCHAR)cp;
      i += len;
    }
    info->szText[n] = 0;
    info->lpszText = info->szText;
  }
  *pResult = 0;
  ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
  return TRUE;
}

// Last call the window makes on its object. The unit scale pointer leads into this object, so it
// is cleared before the object can go. The panel deletes itself just when ReleaseModelessWindow
// answers false.
void Ctamberdlg::PostNcDestroy() {
  SetPanelUnitScaleSource(nullptr);
  if (!ReleaseModelessWindow(this, g_pMainDlg)) delete this;
}

namespace {

// What the panel keeps when it closes: a value it cannot keep is told, and
// the file keeps the one saved before.
void KeepPanel(Ctamberdlg& panel) {
  // The roof menu goes first, while the window still has its menu. The values are collected next
  // and written last, so the file gets the block with refused fields already replaced by their old
  // values.
  panel.RemoveRoofMenu();
  CString kept;
  panel.CollectParams(&kept);
  if (!kept.IsEmpty()) TellRefusal(kept + "\n");
  WritePanelParamFile(panel);
}

}  // namespace

// Creates the panel, or reports success if there is one already. The result is false, after a
// message, if no whole window came about; exceptions are passed on once the unit scale pointer has
// been cleared.
bool CreateMainDialog() {
  if (g_pMainDlg != nullptr) return true;
  ResourceScope resources;
  // The function reads g_pMainDlg when it is called and not now, so one registration holds good
  // while panels come and go.
  RegisterDocWindow(kDocWndMainPanel, [] { return (CWnd*)g_pMainDlg; });
  RegisterSysSettingsWindow();
  RegisterTextSettingsWindow();
  // The unit scale is read from the panel while it initialises.
  ModelessMade made = ModelessMade::kNotCreated;
  try {
    made = MakeModelessWindow(
        g_pMainDlg, IDD_TAMBERDLG,
        [] {
          if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) KeepPanel(*g_pMainDlg);
        },
        [] {
          Ctamberdlg* panel = new Ctamberdlg(acedGetAcadFrame());
          // This hands out an address inside the panel, valid as long as the object lives.
          // PostNcDestroy and both failure paths below therefore reset it.
          SetPanelUnitScaleSource(&panel->m_nUnitScale);
          return panel;
        });
  } catch (...) {
    SetPanelUnitScaleSource(nullptr);
    throw;
  }
  if (made == ModelessMade::kWhole) return true;
  // A panel without a window is never live: nothing of it stays.
  SetPanelUnitScaleSource(nullptr);
  AfxMessageBox("Unable to create the dialog.", MB_OK | MB_ICONSTOP);
  return false;
}

// Returns 1 when the panel is gone or there was none to close, and 0 when CloseModelessWindow
// reports failure. KeepPanel saves the values on the way.
int DestroyMainDialog() {
  if (g_pMainDlg == nullptr || g_pMainDlg->m_hWnd == NULL) return 1;
  CWnd* parent = g_pMainDlg->GetParent();
  if (parent != nullptr && parent->m_hWnd == NULL) return 1;
  // The panel closes whatever it holds; the window goes even when that runs
  // short of memory (the failure is thrown on after).
  return CloseModelessWindow(g_pMainDlg, KeepPanel, [] {}) ? 1 : 0;
}

// Common end of the menu bar, the toolbar buttons and their drop-down menus. Help files and a few
// dialogs are opened here; the remaining ids go to RunPanelCommand, so a new analysis command
// needs no case of its own here.
void Ctamberdlg::OnMenuCommand(UINT id) {
  switch (id) {
    case 32856:
    case 32866: {
      // A help file the shell cannot open shows nothing.
      CString path = m_strInstallPath + (id == 32856 ? "tamberhelp.chm" : "日照相关规范条例.chm");
      ShellExecute(m_hWnd, "open", path, NULL, NULL, SW_SHOWNORMAL);
      return;
    }
    // The menu item and the toolbar button have different ids for the same dialog.
    case 32870:
    case 32926:
      OpenLockParaDlg();
      return;
    case 32857:
      ShowAboutBox(this);
      return;
    case 32874: {
      // Has to come before the dialog is made, so that its resources are registered when DoModal
      // looks for them.
      RegisterPictureDialogs();
      CPartnersDlg dlg(this);
      dlg.DoModal();
      return;
    }
    case 32892: {
      ResourceScope resources;
      CTimeConvertDlg dlg;
      dlg.DoModal();
      return;
    }
    default:
      RunPanelCommand(id);
  }
}

// Opens the menu belonging to the arrow that was clicked. A button without a row in kDropDowns
// keeps menuId 0 and shows nothing. The chosen item comes back as an ordinary command and ends in
// OnMenuCommand.
void Ctamberdlg::OnToolBarDropDown(NMHDR* pNMHDR, LRESULT* pResult) {
  NMTOOLBAR* bar = (NMTOOLBAR*)pNMHDR;
  *pResult = TBDDRET_DEFAULT;
  UINT menuId = 0;
  for (const auto& d : kDropDowns)
    if ((UINT)bar->iItem == d.button) menuId = d.menu;
  if (menuId == 0) return;
  // These three ids are the drop-down buttons of the tools bar in OnInitDialog. A new one there
  // must be added here too, or its position is looked up on the wrong bar.
  CToolBar& toolBar = (bar->iItem == 32845 || bar->iItem == 32855 || bar->iItem == 32897) ? m_toolBarTools
                                                                                          : m_toolBarAnalysis;
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  // The loaded menu is a bar, and what can be tracked is the popup inside it. It belongs to menu,
  // which must therefore outlive the tracking.
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  CRect rect;
  // GetItemRect answers in toolbar coordinates, while the popup needs screen ones; it opens with
  // its left edge on the button's, right below it.
  toolBar.GetItemRect(toolBar.CommandToIndex(bar->iItem), &rect);
  toolBar.ClientToScreen(&rect);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_VERTICAL, rect.left, rect.bottom, this, &rect);
}

// The change is worked through before the parameters are stored, so the store sees its results.
// The two time handlers below keep the same order.
void Ctamberdlg::OnDateNotify(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  OnDateChange();
  StorePanelParamsAsTaken(*this);
}
void Ctamberdlg::OnStartNotify(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  OnStartTimeChange();
  StorePanelParamsAsTaken(*this);
}
void Ctamberdlg::OnEndNotify(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  OnEndTimeChange();
  StorePanelParamsAsTaken(*this);
}
void Ctamberdlg::OnEndSetFocus(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  OnEndFocus(TRUE);
}
void Ctamberdlg::OnEndKillFocus(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  OnEndFocus(FALSE);
}
// Focus and change events of this edit count once m_bReady is set; those caused by filling the
// panel are passed over.
void Ctamberdlg::OnContinuousStdFocus() {
  if (m_bReady) DefaultIntervals();
}
void Ctamberdlg::OnContinuousStdChange() {
  if (m_bReady) UpdateSolarInfo();
}

// Leaving the city dialog without OK changes nothing here. The name is shown before the store
// because CollectParams reads the city from that label.
void Ctamberdlg::OnCityButton() {
  if (OpenCityDlg() != IDOK) return;
  UpdateSolarInfo();
  ShowCityName();
  StorePanelParamsAsTaken(*this);
}
