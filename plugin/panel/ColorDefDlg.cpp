/*
 * Edits a table of height bands in a modal dialog and writes it back to its file on OK. The dialog
 * holds the two heights last accepted, the grid holds the bands in its own table, and the rows are
 * redrawn from that table. Accepted heights flow from the edits through CheckHeights and
 * TakeHeights into a rebuild, while a cell edit rebalances the existing bands instead. Saving
 * copies the dialog's heights into the grid's table and takes each colour from its cell, so
 * dialog, table and cells must agree by then.
 */
#include "ColorDefDlg.h"

#include "Refusal.h"

#include <cmath>
#include <cstdlib>

#include "SettingsFiles.h"
#include "kdnumtext.h"
#include "aced.h"
#include "acedads.h"

namespace {

// Slack for comparing heights: a hundredth of 0.001, the smallest step three decimals can show, so
// two different accepted heights never count as equal.
const double kTol = 0.00001;
// The file's limits, which the reader holds the table to.
const char kTooManyBands[] = "最大高度不能超过100000，且最多分10000层！";
const COLORREF kCellBack = RGB(255, 255, 224);

const AFX_DLGITEM kColorItems[] = {
    DLG_LTEXT("", CColorTableDlg::IDC_GRID_PLACE, 8, 8, 180, 150, 0),
    DLG_GROUPBOX("采样", -1, 8, 162, 180, 30, 0),
    DLG_LTEXT("最大高度：", -1, 14, 174, 40, 10, 0),
    DLG_EDITTEXT(CColorTableDlg::IDC_MAX_HEIGHT, 56, 172, 40, 12, ES_AUTOHSCROLL),
    DLG_LTEXT("层高：", -1, 102, 174, 26, 10, 0),
    DLG_EDITTEXT(CColorTableDlg::IDC_BAND_HEIGHT, 130, 172, 40, 12, ES_AUTOHSCROLL),
    DLG_DEFPUSHBUTTON("确定", IDOK, 40, 198, 50, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 106, 198, 50, 14, 0),
};

const AFX_DLGTEMPLATE kColorTemplate = {
    CColorTableDlg::IDD, "高度颜色表", 0, 0, 196, 220,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kColorItems)};

// The template has to be registered before the dialog is created from its IDD; the flag makes
// later constructions skip it.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kColorTemplate);
}

// The edit's text as a number, read as every typed number is; false when it
// is none.
bool EditValue(CWnd* dlg, int id, double& value) {
  CString text;
  dlg->GetDlgItemText(id, text);
  return KdReadRealText(text, value);
}

// As the BEGIN line keeps it ("%f"), without trailing zeros.
void ShowValue(CWnd* dlg, int id, double value) {
  CString text;
  text.Format("%f", value);
  text.TrimRight('0');
  text.TrimRight('.');
  dlg->SetDlgItemText(id, text);
}

}  // namespace

COLORREF GetAciColor(int aci) {
  CAcUiColorComboBox box;
  return box.GetColorFromIndex(aci);
}

// Several indexes can share one colour, so an index turned into a colour and back may come out
// different: 10 returns as 1, the same red.
int GetColorAci(COLORREF colour) {
  CAcUiColorComboBox box;
  return box.GetColorIndex(colour);
}

CString FormatRgb(COLORREF colour) {
  CString s;
  s.Format("RGB(%d,%d,%d)", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return s;
}

CColorGrid::CColorGrid() {}

// Only stores the heights; the bands and the rows stay as they are until RebuildBands and
// ShowBands run.
void CColorGrid::SetHeights(double maxHeight, double bandHeight) {
  m_table.m_dMaxHeight = maxHeight;
  m_table.m_dBandHeight = bandHeight;
}

// Row 0 is the heading, so band i sits in row i + 1. Number and colour cells are read-only, which
// leaves the height as the one column to type in. Before the grid has a window this does nothing,
// and m_table still keeps the bands.
void CColorGrid::ShowBands() {
  if (!GetSafeHwnd()) return;
  SetRowCount(1 + (int)m_table.m_bands.GetSize());
  for (int i = 0; i < m_table.m_bands.GetSize(); ++i) {
    const CColorBand& b = m_table.m_bands[i];
    int row = i + 1;
    CString num;
    num.Format("%d", b.nNumber);
    SetItemText(row, 0, num);
    SetItemState(row, 0, GVIS_READONLY);
    SetItemText(row, 1, FormatBandHeight(b.dHeight));
    COLORREF c = GetAciColor(b.nAci);
    SetItemBkColour(row, 2, c);
    SetItemFgColour(row, 2, RGB(0, 0, 0));
    SetItemText(row, 2, FormatRgb(c));
    SetItemState(row, 2, GVIS_READONLY);
  }
  Refresh();
}

void CColorGrid::AppendBand(int number, double height, int aci) {
  m_table.AppendBand(number, height, aci);
  ShowBands();
}

// The last column takes what the division by ten leaves over, less 5 pixels: a width of 205 gives
// 40, 60 and 100.
void CColorGrid::ResetColumnWidths() {
  if (!GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  int w = rc.Width() / 10;
  SetColumnWidth(0, 2 * w);
  SetColumnWidth(1, 3 * w);
  SetColumnWidth(2, rc.Width() - 5 * w - 5);
}

// The old height has to be caught here, before typing replaces the cell's text, because the
// rebalancing needs both values.
void CColorGrid::OnEditCell(int row, int col, UINT nChar) {
  CKDGridCtrl::OnEditCell(row, col, nChar);
  m_dOldHeight = std::atof(GetItemText(row, 1));
}

void CColorGrid::OnEndEditCell(int row, int col, CString text) {
  CKDGridCtrl::OnEndEditCell(row, col, text);
  // A cell keeps three decimals: a text that is no number, or has more
  // digits, is refused and the band keeps its height.
  double typed = 0;
  const CString message = ReadBandHeightText(GetItemText(row, 1), typed);
  if (!message.IsEmpty()) {
    Refuse(message);
    // The refused text never reached m_table, so redrawing from it puts the former height back in
    // the cell.
    ShowBands();
    return;
  }
  m_dNewHeight = typed;
  m_nEditRow = row;
  RebalanceAfterEdit();
}

// Bands 3, 3, 4 under a maximum of 10, with the second set to 1, become 3, 1, 3, 3. The row count
// can change, so the whole grid is redrawn, also after a refusal.
void CColorGrid::RebalanceAfterEdit() {
  CString msg = m_table.RebalanceAfterEdit(m_nEditRow, m_dOldHeight, m_dNewHeight);
  if (!msg.IsEmpty()) Refuse(msg);
  ShowBands();
}

namespace {
const UINT kRefusalOver = WM_APP + 0x31;
}

BEGIN_MESSAGE_MAP(CColorGrid, CKDGridCtrl)
  ON_MESSAGE(kRefusalOver, OnRefusalOver)
END_MESSAGE_MAP()

void CColorGrid::Refuse(const CString& message) {
  // The act ends before posted messages are delivered: the flag lasts as long.
  m_bRefused = true;
  PostMessage(kRefusalOver);
  TellRefusal(message, {});
}

LRESULT CColorGrid::OnRefusalOver(WPARAM, LPARAM) {
  m_bRefused = false;
  return 0;
}

// Reading clears the flag, so one refused cell holds back one press of OK and the next press goes
// through.
bool CColorGrid::TakeRefusal() {
  const bool refused = m_bRefused;
  m_bRefused = false;
  return refused;
}

BEGIN_MESSAGE_MAP(CColorTableDlg, CAcUiDialog)
  ON_EN_CHANGE(IDC_BAND_HEIGHT, OnBandHeightChange)
  ON_EN_KILLFOCUS(IDC_MAX_HEIGHT, OnMaxHeightKillFocus)
  ON_NOTIFY(NM_CLICK, IDC_GRID, OnGridClick)
END_MESSAGE_MAP()

CColorTableDlg::CColorTableDlg(CWnd* pParent) : CAcUiDialog(IDD, pParent) { RegisterTemplates(); }

BOOL CColorTableDlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  CRect rc(0, 0, 100, 100);
  if (CWnd* place = GetDlgItem(IDC_GRID_PLACE)) {
    place->GetWindowRect(&rc);
    ScreenToClient(&rc);
    place->ShowWindow(SW_HIDE);
  }
  // The grid needs its window before LoadColorFile, since ShowBands skips a grid without one.
  m_grid.Create(rc, this, IDC_GRID);
  m_grid.SetListMode(TRUE);
  m_grid.SetTextBkColor(kCellBack);
  m_grid.SetColumnCount(3);
  m_grid.SetFixedRowCount(1);
  m_grid.SetFixedColumnCount(1);
  m_grid.SetRowCount(1);
  m_grid.SetItemText(0, 0, "层号");
  m_grid.SetItemText(0, 1, "层高");
  m_grid.SetItemText(0, 2, "颜色");
  m_grid.ResetColumnWidths();
  // Shows the default heights first, so the edits are filled even when the load fails.
  ShowHeights();
  LoadColorFile(ColorDefPath());
  m_grid.SetHeights(m_dMaxHeight, m_dBandHeight);
  return TRUE;
}

void CColorTableDlg::ShowHeights() {
  ShowValue(this, IDC_MAX_HEIGHT, m_dMaxHeight);
  ShowValue(this, IDC_BAND_HEIGHT, m_dBandHeight);
}

// Loads into a local table, so a failed load leaves dialog and grid untouched. The members are set
// before ShowHeights because filling the band edit raises OnBandHeightChange, which must find the
// heights unchanged or it would rebuild over the loaded bands.
bool CColorTableDlg::LoadColorFile(const CString& path) {
  CColorBandTable t;
  t.m_dMaxHeight = m_dMaxHeight;
  t.m_dBandHeight = m_dBandHeight;
  if (!t.Load(path)) return false;
  m_dMaxHeight = t.m_dMaxHeight;
  m_dBandHeight = t.m_dBandHeight;
  m_grid.m_table = t;
  m_grid.ShowBands();
  ShowHeights();
  return true;
}

bool CColorTableDlg::SaveColorFile(const CString& path) {
  m_grid.m_table.m_dMaxHeight = m_dMaxHeight;
  m_grid.m_table.m_dBandHeight = m_dBandHeight;
  // The colour stored is the index of the cell's background.
  if (m_grid.GetSafeHwnd())
    for (int i = 0; i < m_grid.m_table.m_bands.GetSize(); ++i)
      if (i + 1 < m_grid.GetRowCount())
        m_grid.m_table.m_bands[i].nAci = GetColorAci(m_grid.GetItemBkColour(i + 1, 2));
  return m_grid.m_table.Save(path);
}

void CColorTableDlg::AppendBand(int number, double height, int aci) {
  m_grid.AppendBand(number, height, aci);
}

void CColorTableDlg::RebuildBands() {
  // Written as a negated test so that NaN is turned away along with zero and negative heights.
  if (!(m_dMaxHeight > 0 && m_dBandHeight > 0)) return;
  m_grid.SetHeights(m_dMaxHeight, m_dBandHeight);
  m_grid.m_table.RebuildBands();
  m_grid.ShowBands();
  m_grid.ResetColumnWidths();
}

CString CColorTableDlg::CheckHeights(double maxHeight, double bandHeight, int* field) const {
  // A height the edit shows unchanged is taken as it is; a new one keeps at
  // most three decimals, as the grid's bands do.
  auto digits = [](double typed, double kept) {
    return ColorTableHeightAsWritten(typed) == kept || BandHeightKept(typed);
  };
  // A band above the maximum is the fault of the one that was changed (the
  // band when both were).
  const bool maxChanged = ColorTableHeightAsWritten(maxHeight) != m_dMaxHeight;
  const bool bandChanged = ColorTableHeightAsWritten(bandHeight) != m_dBandHeight;
  // Negated so that NaN counts as crossed. With 10 and 3 accepted, typing a maximum of 2 blames
  // the maximum; typing 2 and 5 blames the band.
  const bool crossed = !(bandHeight <= maxHeight + kTol);
  *field = IDC_MAX_HEIGHT;
  if (!(maxHeight > kTol) || (crossed && maxChanged && !bandChanged)) return "最大高度应大于0且大于层高！";
  if (!(maxHeight <= kMaxColorTableHeight)) return kTooManyBands;
  if (!digits(maxHeight, m_dMaxHeight)) return "最大高度最多三位小数！";
  *field = IDC_BAND_HEIGHT;
  if (!(bandHeight > kTol) || crossed) return "层高大于0且小于最大高度！";
  if (!digits(bandHeight, m_dBandHeight)) return "层高最多三位小数！";
  // Needs both heights valid, so it comes last: 30000 with 3 makes 10000 bands and passes, 30000
  // with 2.9 is refused.
  if (!ColorTableHeightsFit(maxHeight, bandHeight)) return kTooManyBands;
  return CString();
}

void CColorTableDlg::TakeHeights(double maxHeight, double bandHeight) {
  maxHeight = ColorTableHeightAsWritten(maxHeight);
  bandHeight = ColorTableHeightAsWritten(bandHeight);
  // Unchanged heights must stop here: OK always comes through this method, and a rebuild would
  // replace bands edited in the grid.
  if (std::fabs(maxHeight - m_dMaxHeight) < kTol && std::fabs(bandHeight - m_dBandHeight) < kTol) return;
  m_dMaxHeight = maxHeight;
  m_dBandHeight = bandHeight;
  RebuildBands();
}

// Reads both edits afresh, because Enter triggers OK without taking the focus from the maximum
// edit, so OnMaxHeightKillFocus may not have run.
bool CColorTableDlg::CommitHeights() {
  double maxHeight = 0, bandHeight = 0;
  int field = IDC_MAX_HEIGHT;
  CString message;
  if (!EditValue(this, IDC_MAX_HEIGHT, maxHeight)) {
    message = "最大高度应大于0且大于层高！";
  } else if (!EditValue(this, IDC_BAND_HEIGHT, bandHeight)) {
    message = "层高大于0且小于最大高度！";
    field = IDC_BAND_HEIGHT;
  } else {
    message = CheckHeights(maxHeight, bandHeight, &field);
  }
  if (!message.IsEmpty()) {
    TellRefusal(message, {});
    if (CEdit* edit = (CEdit*)GetDlgItem(field)) {
      edit->SetFocus();
      edit->SetSel(0, -1);
    }
    return false;
  }
  TakeHeights(maxHeight, bandHeight);
  return true;
}

// The heights must be committed before saving, since that can rebuild the bands and sets the
// members SaveColorFile copies.
void CColorTableDlg::OnOK() {
  // A refused height keeps the window open with its edit selected, and the
  // file as it was; so do a cell refused as OK ended its edit and a table
  // that cannot be written.
  if (m_grid.TakeRefusal() || !CommitHeights() || !SaveColorFile(ColorDefPath())) return;
  CAcUiDialog::OnOK();
}

// Checks against the last accepted maximum, not the text in the other edit. Each acceptable prefix
// rebuilds: with a maximum of 100, typing 12.5 passes through 1, which makes 100 bands, and ends
// with 8.
void CColorTableDlg::OnBandHeightChange() {
  // Taken while typed when it can be; otherwise left to OK, which
  // names it. The edit's text is the person's alone.
  double band = 0;
  int field = 0;
  if (EditValue(this, IDC_BAND_HEIGHT, band) && CheckHeights(m_dMaxHeight, band, &field).IsEmpty())
    TakeHeights(m_dMaxHeight, band);
}

// A maximum that fails the check stays in the edit without a message until OK.
void CColorTableDlg::OnMaxHeightKillFocus() {
  double maxHeight = 0;
  int field = 0;
  if (EditValue(this, IDC_MAX_HEIGHT, maxHeight) && CheckHeights(maxHeight, m_dBandHeight, &field).IsEmpty())
    TakeHeights(maxHeight, m_dBandHeight);
}

void CColorTableDlg::OnGridClick(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  NM_GRIDVIEW* nm = reinterpret_cast<NM_GRIDVIEW*>(pNMHDR);
  // Skips the heading, the other columns and rows with no band behind them, so the index iRow - 1
  // below is valid.
  if (!nm || nm->iRow < 1 || nm->iColumn != 2 || nm->iRow > m_grid.m_table.m_bands.GetSize()) return;
  CColorBand& band = m_grid.m_table.m_bands[nm->iRow - 1];
  int aci = band.nAci;
  if (!acedSetColorDialog(aci, false, 256) || aci == band.nAci) return;
  band.nAci = aci;
  COLORREF c = GetAciColor(aci);
  // The background carries the choice as well as nAci: SaveColorFile recomputes the index from it,
  // so an unpainted cell would bring the old colour back.
  m_grid.SetItemBkColour(nm->iRow, 2, c);
  m_grid.SetItemFgColour(nm->iRow, 2, RGB(0, 0, 0));
  m_grid.SetItemText(nm->iRow, 2, FormatRgb(c));
  m_grid.Refresh();
}
