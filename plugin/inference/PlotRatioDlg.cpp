/*
 * Runs the modeless window that lists the plot ratios of one generation. The cells, the storey
 * heights and the four settings are members, and RebuildTable makes the list from them. Typed
 * values enter through the change handlers while a person types, or through TakeTyped when a
 * button or the close needs them; both use ChangeAndRebuild, which puts the members back when
 * something throws. Settings are kept in volume.dat through kVolumeCodec. Opening hides the
 * envelope window and ClosePlotRatioDlg shows it again.
 */
#include "PlotRatioDlg.h"

#include <kdactscope.h>

#include "Refusal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <tuple>

#include "DocEvents.h"
#include "FileBeside.h"
#include "InferenceLimits.h"
#include "EnvelopeDlg.h"
#include "EnvelopePreview.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessFocus.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelEntries.h"
#include "PlotFile.h"
#include "SettingsFiles.h"
#include "ShowAtEnd.h"
#include "StoreyLimits.h"
#include "TableExport.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "WindowBackAtIdle.h"
#include "acdocman.h"
#include "acedads.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

// The single open window, or null. Code that can run after the window has gone tests this pointer
// first.
CPlotRatioDlg* g_pPlotRatioDlg = nullptr;

namespace {

const char* const kZeroStorey = "输入层高为0米，请重新输入！";
const char* const kStoreyRange = "层高应在1到10000米之间，请重新输入！";
const char* const kDensityRange = "密度应在0到100之间，请重新输入！";
const char* const kDensityStepRange = "密度步长应为0或在0.1到100之间，请重新输入！";
const char* const kStoreyAboveTop = "层高超出包络体最大高度，请重新输入！";

// The order in which TakeTyped looks for faults: with two bad values, the storey is told before
// the densities.
const int kSettingEdits[] = {CPlotRatioDlg::IDC_STOREY, CPlotRatioDlg::IDC_DENSITY_START,
                             CPlotRatioDlg::IDC_DENSITY_END, CPlotRatioDlg::IDC_DENSITY_STEP};

// Picks the setting that belongs to an edit. It is a template so that const settings give a const
// reference and others a writable one. An id other than the first three yields the density step.
template <class V>
auto& Field(V& v, int edit) {
  return edit == CPlotRatioDlg::IDC_STOREY          ? v.storey
         : edit == CPlotRatioDlg::IDC_DENSITY_START ? v.densityStart
         : edit == CPlotRatioDlg::IDC_DENSITY_END   ? v.densityEnd
                                                    : v.densityStep;
}

// Why volume.dat would not keep the value of edit as the window shows it (a
// storey of 0 would come back as 3.0), or empty.
CString PlotFieldFault(const CPlotRatioSettings& v, int edit) {
  const double x = Field(v, edit);
  switch (edit) {
    case CPlotRatioDlg::IDC_STOREY:
      // Zero and negative heights get the zero message, while 0.5 or 20000 get the range message.
      return IsStoreyHeight(x) ? "" : std::fabs(x) < 1e-5 || x < 0 ? kZeroStorey : kStoreyRange;
    case CPlotRatioDlg::IDC_DENSITY_STEP:
      return IsDensityStep(x) ? "" : kDensityStepRange;
    default:
      return IsDensity(x) ? "" : kDensityRange;
  }
}

// The close button has id 2, which is IDCANCEL, so it arrives in OnCancel and takes the same path
// as the caption's close box.
const AFX_DLGITEM kItems[] = {
    DLG_CONTROL("", CPlotRatioDlg::IDC_TABLE, WC_LISTVIEW, WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 4, 4,
                372, 160),
    DLG_LTEXT("层高(米)：", 570, 6, 172, 40, 9, 0),
    DLG_EDITTEXT(CPlotRatioDlg::IDC_STOREY, 48, 170, 36, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("密度(%)：", 571, 92, 172, 36, 9, 0),
    DLG_EDITTEXT(CPlotRatioDlg::IDC_DENSITY_START, 130, 170, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("至", 572, 162, 172, 10, 9, 0),
    DLG_EDITTEXT(CPlotRatioDlg::IDC_DENSITY_END, 174, 170, 30, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("步长", 573, 208, 172, 18, 9, 0),
    DLG_EDITTEXT(CPlotRatioDlg::IDC_DENSITY_STEP, 228, 170, 30, 12, ES_AUTOHSCROLL),
    DLG_PUSHBUTTON("按高度显示", CPlotRatioDlg::IDC_SHOW_BY_HEIGHT, 300, 170, 10, 10, 0),
    DLG_PUSHBUTTON("导出表格", CPlotRatioDlg::IDC_EXPORT, 4, 188, 56, 14, 0),
    DLG_PUSHBUTTON("绘制表格", CPlotRatioDlg::IDC_DRAW_TABLE, 64, 188, 56, 14, 0),
    DLG_PUSHBUTTON("等高线", CPlotRatioDlg::IDC_CONTOURS, 124, 188, 56, 14, 0),
    DLG_PUSHBUTTON("图例", CPlotRatioDlg::IDC_LEGEND, 184, 188, 56, 14, 0),
    DLG_PUSHBUTTON("关闭", 2, 320, 188, 56, 14, 0),
};

const AFX_DLGTEMPLATE kTemplate = {CPlotRatioDlg::IDD, "计算容积率", 0, 0, 380, 206,
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, "宋体", 9, 0,
                                   DLG_ITEMS(kItems)};

// The constructor calls this for each window, and the flag keeps the template from being
// registered twice.
void RegisterTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
}

// The working file and generation of the window being opened.
CString& PendingFile() {
  // Carries the path from OpenPlotRatioDlg to the constructor, since CreateModelessWindow is
  // passed only the window pointer, the template id and a callback.
  static CString file;
  return file;
}
int& PendingGeneration() {
  static int generation = 1;
  return generation;
}

void ShowEnvelopeWindow() {
  if (g_pEnvelopeDlg != nullptr && g_pEnvelopeDlg->m_hWnd != NULL) g_pEnvelopeDlg->ShowWindow(SW_SHOW);
}

}  // namespace

// ---- Table edits ----

void CPlotRatioList::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* info = (NMLVDISPINFO*)pNMHDR;
  *pResult = 0;
  // The list control passes a null text when the edit was cancelled, so the cell stays as it is.
  if (info->item.pszText == NULL) return;
  // The cell is written before StoreyEdited runs, because that method reads the new heights back
  // from the cells.
  SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
  if (g_pPlotRatioDlg == nullptr || GetItemCount() == 0) return;
  g_pPlotRatioDlg->StoreyEdited(info->item.iItem, info->item.pszText);
}

// Takes a height typed into one row, keeps the other rows' heights and fits the stack to the
// envelope's top again. With a top of 10 and storeys 3, 3, 3, changing the first to 1 gives 1, 3,
// 3 and leaves 3 metres, so a further storey of 3 is added. Changing it to 6 gives levels 6, 9 and
// 12, and the row at 12 drops out.
void CPlotRatioDlg::StoreyEdited(int row, const CString& text) {
  // The heights are read from the cells below: a table a failed rebuild left
  // part built is built again from the members first, the edited cell showing
  // the text.
  if (!m_tableWhole) {
    RebuildTable();
    if (row < m_table.GetItemCount()) m_table.SetItemText(row, 1, text);
  }
  m_tableWhole = false;  // the cell shows the text
  // A refused height is told; the row shows its old value again.
  double v = 0;
  const bool number = ParseRealText(text, v);
  if (!number || std::fabs(v) < 1e-5 || v < 0) {
    TellRefusal(kZeroStorey, {});
    RebuildTable();
    return;
  }
  if (!IsStoreyHeight(v)) {
    TellRefusal(kStoreyRange, {});
    RebuildTable();
    return;
  }
  double below = 0;
  // Sums the storeys under the edited one. With a top of 10 and 3 metres below, 7 is accepted and
  // 7.5 is refused.
  for (int k = 0; k < row && k < m_storeyHeights.GetSize(); ++k) below += m_storeyHeights[k];
  if (v > m_dMaxHeight || v + below > m_dMaxHeight) {
    TellRefusal(kStoreyAboveTop, {});
    RebuildTable();
    return;
  }
  ChangeAndRebuild([&] {
    m_storeyHeights.RemoveAll();
    for (int r = 0; r < m_table.GetItemCount(); ++r) {
      if (atof(m_table.GetItemText(r, 2)) > m_dMaxHeight) break;
      m_storeyHeights.Add(atof(m_table.GetItemText(r, 1)));
    }
    // This rebuild brings the level column up to date, so that the gap to the top can be measured
    // below. ChangeAndRebuild then rebuilds once more to show any storeys added.
    RebuildTable();
    const int rows = m_table.GetItemCount();
    if (rows > 0) {
      const double last = atof(m_table.GetItemText(rows - 1, 2));
      if (last < m_dMaxHeight) {
        double remaining = m_dMaxHeight - last;
        // The list is taken again from the rows shown, because the array may still hold storeys
        // that no cell reaches and that got no row.
        m_storeyHeights.RemoveAll();
        for (int r = 0; r < rows; ++r) m_storeyHeights.Add(atof(m_table.GetItemText(r, 1)));
        // Fills the gap with storeys of the window's own height; a rest smaller than that height
        // stays without a storey. The tolerance keeps an exact fit from being lost to rounding.
        while (remaining > m_dStoreyHeight || std::fabs(remaining - m_dStoreyHeight) < 1e-5) {
          m_storeyHeights.Add(m_dStoreyHeight);
          remaining -= m_dStoreyHeight;
        }
      }
    }
  });
}

// Runs a change to the members and shows its result, or undoes it. The old storeys and settings
// are copied before the change; if the change or the rebuild throws, they are put back, the table
// is marked as not whole, and the exception goes on to the caller.
void CPlotRatioDlg::ChangeAndRebuild(const std::function<void()>& change) {
  const CStoreyHeightArray storeys(m_storeyHeights);
  const CPlotRatioSettings v{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
  try {
    change();
    RebuildTable();
  } catch (...) {
    // The array kept its room (clearing keeps it): nothing is allocated.
    m_storeyHeights.Copy(storeys);
    m_dStoreyHeight = v.storey;
    m_dDensityStart = v.densityStart;
    m_dDensityEnd = v.densityEnd;
    m_dDensityStep = v.densityStep;
    m_tableWhole = false;
    throw;
  }
}

// ---- The window ----

BEGIN_MESSAGE_MAP(CPlotRatioDlg, CAcUiDialog)
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_SHOW_BY_HEIGHT, OnShowByHeight)
  ON_BN_CLICKED(IDC_EXPORT, OnExportTable)
  ON_BN_CLICKED(IDC_DRAW_TABLE, OnDrawTable)
  ON_BN_CLICKED(IDC_CONTOURS, OnContours)
  ON_BN_CLICKED(IDC_LEGEND, OnLegend)
  ON_EN_CHANGE(IDC_STOREY, OnStoreyHeightChange)
  ON_EN_CHANGE(IDC_DENSITY_START, OnDensityChange)
  ON_EN_CHANGE(IDC_DENSITY_END, OnDensityChange)
  ON_EN_CHANGE(IDC_DENSITY_STEP, OnDensityChange)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CPlotRatioDlg::CPlotRatioDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_bMouseInside(1),
      m_nColumnCount(5),
      m_nGeneration(1),
      m_dMaxHeight(0),
      m_strSettingsFile("volume.dat"),
      m_dStoreyHeight(3.0),
      m_dDensityStart(15.0),
      m_dDensityEnd(40.0),
      m_dDensityStep(5.0) {
  // OpenPlotRatioDlg must set both pending values before the window object is made, as they are
  // read here and used by OnInitDialog.
  m_strWorkingFile = PendingFile();
  m_nGeneration = PendingGeneration();
  RegisterTemplate();
}

// The exchange tests no ranges; that is left to PlotFieldFault at the point where a value is
// taken.
void CPlotRatioDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TABLE, m_table);
  DDX_Control(pDX, IDC_STOREY, m_editStorey);
  DDX_Text(pDX, IDC_STOREY, m_dStoreyHeight);
  DDX_Control(pDX, IDC_DENSITY_START, m_editStart);
  DDX_Text(pDX, IDC_DENSITY_START, m_dDensityStart);
  DDX_Control(pDX, IDC_DENSITY_END, m_editEnd);
  DDX_Text(pDX, IDC_DENSITY_END, m_dDensityEnd);
  DDX_Control(pDX, IDC_DENSITY_STEP, m_editStep);
  DDX_Text(pDX, IDC_DENSITY_STEP, m_dDensityStep);
}

// Old cells are dropped before the read, and a generation without cells counts as a failure. The
// maximum height is replaced only on success, in metres, from the cells just read.
bool CPlotRatioDlg::LoadGeneration(const CString& workingFile, int generation) {
  m_cells.RemoveAll();
  m_nGeneration = generation;
  CPlotFile file(workingFile);
  if (!file.ReadGeneration(generation, m_cells) || m_cells.GetSize() == 0) return false;
  m_dMaxHeight = MaxCellHeight(m_cells, GetUnitScale());
  return true;
}

BOOL CPlotRatioDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  SetScriptName("CPlotRatioDlg");
  m_docTie.TieToCurrent();
  SetKeldarwareIcon(this);
  // The window still opens after a failed load. Without cells it has no area in its caption and
  // RebuildTable leaves the list empty.
  if (!LoadGeneration(m_strWorkingFile, m_nGeneration)) AfxMessageBox("出现未处理异常!", MB_OK | MB_ICONSTOP);
  if (m_cells.GetSize() > 0) {
    CString caption;
    caption.Format("计算容积率-第%d代的基底总面积%.1f平方米", m_nGeneration, BaseArea(m_cells, GetUnitScale()));
    SetWindowText(caption);
  }
  // The edit's range begins at 0 although a storey must be at least 1 metre; PlotFieldFault
  // refuses what lies between.
  m_editStorey.SetRange(0, 10000);
  for (CKDNumEdit* edit : {&m_editStart, &m_editEnd, &m_editStep}) edit->SetRange(0, 100);
  m_table.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  const struct {
    const char* title;
    int width;
  } columns[] = {{"层数", 50}, {"层高", 50}, {"绝对高", 50}, {"层建筑面积", 80}, {"容积率", 80}};
  // Five columns match the constructor's m_nColumnCount. The first four stay for good, while the
  // fifth is a placeholder that RebuildTable replaces with the density columns.
  for (int c = 0; c < 5; ++c) m_table.InsertColumn(c, columns[c].title, LVCFMT_LEFT, columns[c].width);
  // The order matters: the settings fill the edits and members, the storeys are cut from them, and
  // the table is built from the storeys.
  LoadSettings();
  UpdateData(TRUE);
  RebuildStoreys();
  RebuildTable();
  MarkReadOnlyColumns();
  return TRUE;
}

// Leaves only column 1, the storey height, open to editing. The list is made anew from
// m_nColumnCount, so that count has to be current.
void CPlotRatioDlg::MarkReadOnlyColumns() {
  m_table.m_readOnlyCols.RemoveAll();
  for (int c = 0; c < m_nColumnCount; ++c)
    if (c != 1) m_table.m_readOnlyCols.Add(c);
}

// The table from the members; the edits are the person's and are not shown again.
void CPlotRatioDlg::RebuildTable() {
  // Stays false if anything below throws, which tells later code that the rows may be incomplete.
  // Both normal ways out set it to true, the one with an empty table too.
  m_tableWhole = false;
  m_table.DeleteAllItems();
  // Settings that give no table leave it empty without a message. Densities 15 to 17 by 5 stop
  // here, since the span of 2 is less than one step; 15 to 15 by 0 goes on and gives one column.
  if (m_cells.GetSize() == 0 || m_storeyHeights.GetSize() == 0 || m_dStoreyHeight > m_dMaxHeight ||
      m_dDensityEnd < m_dDensityStart || m_dDensityEnd - m_dDensityStart < m_dDensityStep) {
    m_tableWhole = true;
    return;
  }
  const std::vector<double> densities = DensityColumns(m_dDensityStart, m_dDensityEnd, m_dDensityStep);
  // Deleted from the right, so the indices of the columns still to go do not shift.
  for (int c = m_nColumnCount - 1; c >= 4; --c) m_table.DeleteColumn(c);
  for (size_t c = 0; c < densities.size(); ++c)
    m_table.InsertColumn(4 + (int)c, DensityHeader(densities[c]), LVCFMT_LEFT, 60);
  // Set before MarkReadOnlyColumns runs, which loops up to this count.
  m_nColumnCount = 4 + (int)densities.size();
  // Density columns added later stay read-only too.
  if (m_table.m_readOnlyCols.GetSize() > 0) MarkReadOnlyColumns();
  const std::vector<CPlotRatioRow> rows = ComputePlotRatioRows(m_cells, m_storeyHeights, densities, GetUnitScale());
  for (size_t k = 0; k < rows.size(); ++k) {
    CString text;
    text.Format("%d", (int)k + 1);
    const int item = m_table.InsertItem((int)k, text);
    m_table.SetItemText(item, 1, TrimmedReal(rows[k].storey));
    m_table.SetItemText(item, 2, TrimmedReal(rows[k].level));
    text.Format("%.1f", rows[k].area);
    m_table.SetItemText(item, 3, text);
    for (size_t c = 0; c < rows[k].ratios.size(); ++c) {
      text.Format("%.3f", rows[k].ratios[c]);
      m_table.SetItemText(item, 4 + (int)c, text);
    }
  }
  m_tableWhole = true;
}

// While a person types, a text that is a storey height is taken and the
// table follows ("1." on the way to 1.5 is taken as 1); any other text
// (empty, 0 on the way to 0.5) waits for its use: the close and the buttons
// refuse it with its message. The edit's text is never written here.
void CPlotRatioDlg::OnStoreyHeightChange() {
  double v = 0;
  // A text that changes without changing the value, such as 3 to 3.0, stops here. Going on would
  // cut the storeys anew and lose heights edited in the table.
  if (!ReadEditReal(*this, IDC_STOREY, v) || !IsStoreyHeight(v) || std::fabs(v - m_dStoreyHeight) < 1e-7) return;
  ChangeAndRebuild([&] {
    m_dStoreyHeight = v;
    RebuildStoreys();
  });
}

// As the storey: each density edit whose text is a value it takes is taken;
// the others wait for their use. No edit is written here.
void CPlotRatioDlg::OnDensityChange() {
  CPlotRatioSettings v{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
  bool changed = false;
  for (int edit : {IDC_DENSITY_START, IDC_DENSITY_END, IDC_DENSITY_STEP}) {
    // Each edit is tried on a copy, so a refused text leaves v untouched and the remaining edits
    // are still looked at.
    CPlotRatioSettings typed = v;
    if (!ReadEditReal(*this, edit, Field(typed, edit)) || !PlotFieldFault(typed, edit).IsEmpty()) continue;
    if (std::fabs(Field(typed, edit) - Field(v, edit)) < 1e-7) continue;
    Field(v, edit) = Field(typed, edit);
    changed = true;
  }
  if (!changed) return;
  // The accepted values are set together, so several changes cost one rebuild. The storeys are not
  // cut again, as they do not depend on the densities.
  ChangeAndRebuild([&] {
    m_dDensityStart = v.densityStart;
    m_dDensityEnd = v.densityEnd;
    m_dDensityStep = v.densityStep;
  });
}


void CPlotRatioDlg::OnShowByHeight() {
  ResourceScope resources;
  HideUntilHostIdle(g_pPlotRatioDlg);
  SendMsgToAutoCAD("kdShowDgxStepByStep\n");
}

// The buttons that use the table or the storeys start nothing while a typed
// value is refused.
void CPlotRatioDlg::OnExportTable() {
  // Comes first because taking a typed value may rebuild the very list that is handed to the
  // export.
  if (!TakeTyped()) return;
  UseWholeTable();
  ExportVolumeRatioTable(&m_table, "容积率报表");
}

void CPlotRatioDlg::OnDrawTable() {
  // The drawing is left to a command sent to the host instead of being done inside the button's
  // handler.
  if (TakeTyped()) SendMsgToAutoCAD("kdDrawVolTable\n");
}

void CPlotRatioDlg::OnContours() {
  if (!TakeTyped()) return;
  // Without storeys or cells no command is sent, though typed values have been taken by then.
  if (m_storeyHeights.GetSize() > 0 && m_cells.GetSize() > 0) SendMsgToAutoCAD("kdDrawDgy\n");
}

void CPlotRatioDlg::OnLegend() {
  if (TakeTyped()) SendMsgToAutoCAD("kdgdtl\n");
}

void CPlotRatioDlg::OnSize(UINT nType, int cx, int cy) {
  CAcUiDialog::OnSize(nType, cx, cy);
  // The size message also arrives while the window is being created, before the table has a
  // handle, and on minimising, when the client size is of no use.
  if (nType == SIZE_MINIMIZED || m_table.m_hWnd == NULL) return;
  CRect table;
  m_table.GetWindowRect(&table);
  ScreenToClient(&table);
  // Keeps the right margin equal to the left one and the height unchanged. With the table at 6 in
  // a client width of 400 it becomes 388 wide, and never less than 10.
  m_table.MoveWindow(table.left, table.top, std::max(cx - 2 * table.left, 10), table.Height());
  Invalidate();
}

// ---- Settings ----

namespace {

// Reads four doubles in the order storey, start, end, step. The result goes to out only after
// every check has passed, so a refused file leaves the caller's values alone.
bool ParseVolume(const std::string& bytes, CPlotRatioSettings& out, CString& why) {
  CPlotRatioSettings v;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) { ar >> v.storey >> v.densityStart >> v.densityEnd >> v.densityStep; })) {
    why = "文件不完整";
    return false;
  }
  // A stored storey of 0 is read as 3.0, and this happens before the range check, which would
  // refuse 0.
  if (std::fabs(v.storey) < 1e-5) v.storey = 3.0;
  if (!IsStoreyHeight(v.storey)) {
    why = kStoreyRange;
    return false;
  }
  if (!IsDensity(v.densityStart) || !IsDensity(v.densityEnd)) {
    why = kDensityRange;
    return false;
  }
  if (!IsDensityStep(v.densityStep)) {
    why = kDensityStepRange;
    return false;
  }
  out = v;
  return true;
}

// Must write the same four values in the same order as ParseVolume reads them, with 0 turned into
// 3.0 here as well.
std::string FormatVolume(const CPlotRatioSettings& v) {
  const double storey = std::fabs(v.storey) < 1e-5 ? 3.0 : v.storey;
  return KdArchiveBytes([&](CArchive& ar) { ar << storey << v.densityStart << v.densityEnd << v.densityStep; });
}

bool SameVolume(const CPlotRatioSettings& a, const CPlotRatioSettings& b) {
  auto storey = [](double s) { return std::fabs(s) < 1e-5 ? 3.0 : s; };
  return storey(a.storey) == storey(b.storey) && a.densityStart == b.densityStart &&
         a.densityEnd == b.densityEnd && a.densityStep == b.densityStep;
}

}  // namespace

const KdCodec<CPlotRatioSettings> kVolumeCodec = {"volume.dat", ParseVolume, FormatVolume, SameVolume};

CString CPlotRatioDlg::SettingsPath() const {
  return InstallFilePath(m_strSettingsFile);
}

// When the file is missing or damaged the current values stay and are noted as saved, but
// m_bSavedInFile is not set. StoreTyped therefore does not take them as already stored and may
// write the file even if nothing changed.
void CPlotRatioDlg::LoadSettings() {
  CPlotRatioSettings v;
  switch (KdReadSettingsFile(kVolumeCodec, SettingsPath(), v)) {
    case KdFileRead::Missing:
      KdActSet(m_saved, CPlotRatioSettings{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep});
      return;
    case KdFileRead::Damaged:
      // A short or damaged file leaves the values as they were.
      ReportSettingsDefaults(SettingsPath());
      KdActSet(m_saved, CPlotRatioSettings{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep});
      return;
    case KdFileRead::Read:
      break;
  }
  m_dStoreyHeight = v.storey;
  m_dDensityStart = v.densityStart;
  m_dDensityEnd = v.densityEnd;
  m_dDensityStep = v.densityStep;
  KdActSet(m_saved, v);
  KdActSet(m_bSavedInFile, true);
  // Shows the loaded values in the edits; OnInitDialog then reads them back with UpdateData(TRUE).
  if (m_hWnd != NULL) UpdateData(FALSE);
}

// Writes the members to volume.dat after checking that the codec would read the same values back,
// so settings it would refuse never replace the file. Each failure is reported here, and the
// result tells the caller whether the values count as saved.
bool CPlotRatioDlg::SaveSettings() {
  const CPlotRatioSettings v{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
  CString why;
  if (!KdTakesBack(kVolumeCodec, v, &why)) {
    TellFailure(PrintedText("\n%s未保存: %s\n", (LPCSTR)SettingsPath(), (LPCSTR)why));
    return false;
  }
  // An empty path counts as success with nothing written; m_bSavedInFile then becomes false.
  if (SettingsPath().IsEmpty() || KdWriteSettingsFile(kVolumeCodec, v, SettingsPath())) {  // none: nothing kept
    KdActSet(m_saved, v);
    KdActSet(m_bSavedInFile, !SettingsPath().IsEmpty());
    return true;
  }
  ReportFileNotSaved(SettingsPath());
  return false;
}

// Takes the four edits together or refuses them. On refusal it returns false, and callers must
// then do nothing further. On success the table follows any change and the settings are stored.
bool CPlotRatioDlg::TakeTyped() {
  // Without a window there is no typed text, so the members stand as they are.
  if (m_hWnd == NULL) return true;
  const CPlotRatioSettings before{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
  bool changed = false;
  const bool taken =
      TakeTypedFields(*this, std::tie(m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep),
                      [&](int* control) {
                        changed = true;
                        const CPlotRatioSettings v{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
                        for (int edit : kSettingEdits) {
                          // The first fault ends the search: its edit is reported through control
                          // and its text is returned as the reason.
                          const CString why = PlotFieldFault(v, edit);
                          if (why.IsEmpty()) continue;
                          *control = edit;
                          return why;
                        }
                        return CString();
                      });
  if (!taken) return false;
  if (changed) {
    // Taken values the change handlers left; a storey height edited in the
    // table stays unless the window's storey changed.
    const CPlotRatioSettings typed{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
    // The members go back to their old values before ChangeAndRebuild, which copies them as its
    // fallback. Otherwise a failed rebuild would restore the typed values instead of the earlier
    // ones.
    m_dStoreyHeight = before.storey;
    m_dDensityStart = before.densityStart;
    m_dDensityEnd = before.densityEnd;
    m_dDensityStep = before.densityStep;
    ChangeAndRebuild([&] {
      m_dStoreyHeight = typed.storey;
      m_dDensityStart = typed.densityStart;
      m_dDensityEnd = typed.densityEnd;
      m_dDensityStep = typed.densityStep;
      // Cutting the storeys anew drops heights edited in the table, so it is done only when the
      // storey setting itself has changed.
      if (std::fabs(m_dStoreyHeight - before.storey) >= 1e-7) RebuildStoreys();
    });
  }
  StoreTyped(false);
  return true;
}

// Starts from the members and takes each edit on its own, so one refused text does not hold back
// the others. The result is returned and the members stay as they are; notKept is passed on to
// hear of values left out.
CPlotRatioSettings CPlotRatioDlg::EachTyped(
    const std::function<void(const char*, const CString&, const CString&)>& notKept) const {
  CPlotRatioSettings taken{m_dStoreyHeight, m_dDensityStart, m_dDensityEnd, m_dDensityStep};
  int noWhole = 0;
  TakeEachTypedEdit(const_cast<CPlotRatioDlg&>(*this),  // read only
                    {{IDC_STOREY, "层高(米)", false},
                     {IDC_DENSITY_START, "密度(%)", false},
                     {IDC_DENSITY_END, "密度(%)至", false},
                     {IDC_DENSITY_STEP, "密度步长", false}},
                    m_saved, taken, [&](CPlotRatioSettings&, int) -> int& { return noWhole; },
                    [](CPlotRatioSettings& v, int edit) -> double& { return Field(v, edit); },
                    [](const CPlotRatioSettings& v, int edit) { return PlotFieldFault(v, edit); }, notKept);
  return taken;
}

// Puts the acceptable typed values into the members without rebuilding the table. It serves the
// closing callback in OpenPlotRatioDlg, where the window goes away right after the save.
void CPlotRatioDlg::TakeEachTyped() {
  if (m_hWnd == NULL) return;
  const CPlotRatioSettings taken = EachTyped(PrintNotKept);
  m_dStoreyHeight = taken.storey;
  m_dDensityStart = taken.densityStart;
  m_dDensityEnd = taken.densityEnd;
  m_dDensityStep = taken.densityStep;
}

// Writes typed settings while the window stays open and leaves the members alone. TakeTyped calls
// it with quiet false, the focus message with quiet true.
void CPlotRatioDlg::StoreTyped(bool quiet) {
  if (m_hWnd == NULL) return;
  StoreTypedAsClosing(
      quiet, [&] { return SettingsPath(); },
      [&](const std::function<void(const char*, const CString&, const CString&)>& refused) {
        return EachTyped(refused);
      },
      // a value the codec would not take back is left to the close, which tells it
      [&](const CPlotRatioSettings& v) {
        // True means there is nothing to write: either the codec would refuse the values, or the
        // file already holds the same ones. The flag is needed because m_saved may hold values
        // that were never in a file.
        return !KdTakesBack(kVolumeCodec, v, nullptr) || (m_bSavedInFile && SameVolume(v, m_saved));
      },
      [](const CString& path, const CPlotRatioSettings& v) { return KdWriteSettingsFile(kVolumeCodec, v, path); },
      [&](const CPlotRatioSettings& v) {
        KdActSet(m_saved, v);
        KdActSet(m_bSavedInFile, true);
      });
}

// ---- Window behaviour ----

void CPlotRatioDlg::OnCancel() { OnClose(); }

LRESULT CPlotRatioDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The default handling is passed along as a callback, so m_docTie sees each message before the
  // dialog does.
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDCANCEL},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

void CPlotRatioDlg::OnClose() {
  if (!TakeTyped()) return;  // a refused value keeps the window open, nothing written
  // The result is not used: SaveSettings tells of a failed write itself, and the window closes all
  // the same.
  SaveSettings();
  CloseAnyway();
}

// Closes without looking at typed values. With no registered window the dialog ends through its
// base class; otherwise ClosePlotRatioDlg does it and also brings the envelope window back.
void CPlotRatioDlg::CloseAnyway() {
  if (g_pPlotRatioDlg == nullptr) {
    CAcUiDialog::OnCancel();
    return;
  }
  ClosePlotRatioDlg();
}

void CPlotRatioDlg::PostNcDestroy() {
  if (ReleaseModelessWindow(this, g_pPlotRatioDlg)) return;
  CAcUiDialog::PostNcDestroy();
}

BOOL CPlotRatioDlg::PreTranslateMessage(MSG* pMsg) {
  // Keeps m_bMouseInside current from the message stream; OnKeepFocus bases its answer on it.
  TrackMouseInside(*this, m_bMouseInside, pMsg);
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CPlotRatioDlg::OnKeepFocus(WPARAM, LPARAM) {
  // The focus answer is worked out before the settings are stored and returned unchanged, so file
  // work has no influence on it.
  const LRESULT answer = AnswerKeepFocus(*this, m_bMouseInside);
  StoreTyped(true);
  return answer;
}

LRESULT CPlotRatioDlg::OnDocCreated(WPARAM, LPARAM) { return ShowOnDocCreated(*this); }

LRESULT CPlotRatioDlg::OnDocToBeDestroyed(WPARAM, LPARAM) { return HideOnLastDocClosing(*this); }

// ---- The drawn table ----

int CPlotRatioDlg::DrawTable() {
  // Lengths below are multiplied by this scale to bring them into drawing units.
  const double u = GetUnitScale();
  const double T = g_pMainDlg->m_dTitleTextHeight * u;
  const double t = g_pMainDlg->m_dTextHeight * u;
  ShowWindow(SW_HIDE);
  // Declared before the pick, so its destructor runs on each return below. It is bound to the
  // global pointer, which shows whether the window still exists.
  ShowWindowAtEnd<CPlotRatioDlg> shown(g_pPlotRatioDlg);
  ads_point picked;
  if (acedGetPoint(nullptr, "\n点取表格左上角:", picked) != RTNORM) return RTERROR;
  // The host keeps handling messages while the point is picked, so the window may have been closed
  // meanwhile. The global pointer is tested before any member is used again.
  if (g_pPlotRatioDlg == nullptr) return RTERROR;
  UseWholeTable();
  CHeaderCtrl* header = m_table.GetHeaderCtrl();
  const int columns = header != nullptr ? header->GetItemCount() : 0;
  // The first three widths are fixed below, so a list with no column after them is not drawn.
  if (columns <= 3) return RTERROR;
  CStringArray titles;
  for (int c = 0; c < columns; ++c) {
    char buffer[257] = {0};
    LVCOLUMN column = {};
    column.mask = LVCF_TEXT;
    column.pszText = buffer;
    // One less than the buffer, which leaves room for a terminating zero.
    column.cchTextMax = 256;
    if (!m_table.GetColumn(c, &column)) {
      AfxMessageBox("无法取得列表的列标题!", MB_OK | MB_ICONSTOP);
      return RTERROR;
    }
    titles.Add(buffer);
  }
  std::vector<double> widths = {20 * u, 20 * u, 30 * u};
  for (int c = 3; c < columns; ++c) widths.push_back(20 * u);
  // The total must equal the sum of widths: 20, 20 and 30 for the first three columns and 20 for
  // each further one. Eight columns give 170 times the scale.
  const double W = 70 * u + 20 * u * (columns - 3);
  const double h = 4.3 * u;
  // Counts the heading as a row: five list rows give n = 6 and a table 25.8 times the scale high.
  const int n = m_table.GetItemCount() + 1;
  const AcGePoint3d p0(picked[0], picked[1], 0);
  // Set up after the last early return, so a cancelled pick changes neither the layer nor the
  // other settings.
  ActVars vars;
  vars.Quiet();
  vars.UseLayer("KD_RZ_BLT");
  MakeCenteredText(AcGePoint3d(p0.x + W / 2, p0.y + 2 * T, 0), "容 积 率 表", T, 0, nullptr);
  AcDbObjectId id;
  for (int j = 0; j < n; ++j) {
    const double y = p0.y - j * h;
    MakeLine(AcGePoint3d(p0.x, y, 0), AcGePoint3d(p0.x + W, y, 0), id);
    // The left edge and the column lines run the full height, so they are drawn only on the first
    // pass; each pass adds the line above its row, and the bottom line follows after the loop.
    if (j == 0) MakeLine(p0, AcGePoint3d(p0.x, p0.y - n * h, 0), id);
    double x = p0.x;
    for (int c = 0; c < columns; ++c) {
      if (j == 0) MakeLine(AcGePoint3d(x + widths[c], p0.y, 0), AcGePoint3d(x + widths[c], p0.y - n * h, 0), id);
      // Row 0 is the heading, so drawn row j shows list item j - 1.
      const CString text = j == 0 ? titles[c] : m_table.GetItemText(j - 1, c);
      MakeCenteredText(AcGePoint3d(x + widths[c] / 2, y - h / 2, 0), text, t, 0, nullptr);
      x += widths[c];
    }
  }
  MakeLine(AcGePoint3d(p0.x, p0.y - n * h, 0), AcGePoint3d(p0.x + W, p0.y - n * h, 0), id);
  return RTNORM;
}

// ---- Opening, closing and the typed commands ----

int OpenPlotRatioDlg(const CString& workingFile, int generation, UINT templateId) {
  // Only one such window exists at a time. A second call reports success and leaves the open
  // window on its own file and generation.
  if (g_pPlotRatioDlg != nullptr) return 1;
  ResourceScope resources;
  // The window reads them while it initialises.
  PendingFile() = workingFile;
  PendingGeneration() = generation;
  if (!CreateModelessWindow(g_pPlotRatioDlg, templateId, [] {
        if (CPlotRatioDlg* dlg = g_pPlotRatioDlg) {
          // This callback cannot be held up by a refused text, so it takes the edits one by one,
          // saves what is acceptable and closes.
          dlg->TakeEachTyped();
          dlg->SaveSettings();
        }
        ClosePlotRatioDlg();
      }))
    return 0;
  g_pPlotRatioDlg->ShowWindow(SW_SHOW);
  // Done last, so the envelope window stays visible when this window could not be created.
  if (g_pEnvelopeDlg != nullptr && g_pEnvelopeDlg->m_hWnd != NULL && g_pEnvelopeDlg->IsWindowVisible())
    g_pEnvelopeDlg->ShowWindow(SW_HIDE);
  return 1;
}

// Brings the envelope window back even when no plot-ratio window is open, and reports that as
// success.
int ClosePlotRatioDlg() {
  if (g_pPlotRatioDlg == nullptr) {
    ShowEnvelopeWindow();
    return 1;
  }
  return CloseModelessWindow(g_pPlotRatioDlg, [](CPlotRatioDlg&) {}, ShowEnvelopeWindow) ? 1 : 0;
}

int DrawVolTableCommand() {
  // DrawTable reads its text heights from the main dialog, so the command stops when that is gone.
  if (g_pMainDlg == nullptr) return RTERROR;
  CPlotRatioDlg* dlg = WindowOnCurrentDrawing(g_pPlotRatioDlg);
  if (dlg == nullptr || dlg->m_table.m_hWnd == NULL || dlg->m_table.GetItemCount() == 0) return RTERROR;
  return dlg->DrawTable();
}

int ShowDgxStepByStepCommand() {
  if (confirmtamberstart() != RTNORM || g_pPlotRatioDlg == nullptr || g_pPlotRatioDlg->m_hWnd == NULL)
    return RTERROR;
  g_pPlotRatioDlg->ShowWindow(SW_SHOW);
  return RTNORM;
}

void RegisterPlotRatio() {
  // Starts from the hooks already registered and replaces one of them, so the others survive the
  // new registration.
  CEnvelopePreviewHooks hooks = EnvelopePreview();
  hooks.openPlotRatio = [](const CString& path, int generation) {
    return OpenPlotRatioDlg(path, generation) == 1;
  };
  RegisterEnvelopePreview(hooks);
  // The window is looked up through the global pointer at each call, since it is created and
  // destroyed long after this registration.
  RegisterDocWindow(kDocWndPlotRatio, [] { return (CWnd*)g_pPlotRatioDlg; }, [] { ClosePlotRatioDlg(); });
}
