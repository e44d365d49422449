/*
 * Implements four modal dialogs for storey and window values: one floor's parameters, the height
 * difference of each window group, a storey table, and one storey changed across buildings of the
 * same floor. Their templates are built in memory and registered by whichever constructor runs
 * first. CFloorParaDlg and CSameFloorModifyDlg leave accepted values in their members for the
 * caller to read after IDOK, whereas CWinGroupDiffDlg writes into the caller's groups and
 * CMlayPara edits a copy of its owner's table. A refused value brings a message and keeps the
 * dialog open.
 */
#include "FloorParaDlg.h"

#include "Refusal.h"

#include <cmath>
#include <cstdlib>

#include "StoreyLimits.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "vuruve60.h"

namespace {

// Each tick box shares a row with the edit it switches on. The ids tie the controls to
// DoDataExchange and the message map, so a control added here needs its entry there too.
const AFX_DLGITEM kFloorItems[] = {
    DLG_LTEXT("层号：", IDC_STATIC, 7, 9, 40, 8, 0),
    DLG_EDITTEXT(CFloorParaDlg::IDC_FLOOR_NUMBER, 60, 7, 60, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("层高：", CFloorParaDlg::IDC_TICK_FLOOR_HEIGHT, 7, 27, 50, 10, 0),
    DLG_EDITTEXT(CFloorParaDlg::IDC_FLOOR_HEIGHT, 60, 25, 60, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("窗台高：", CFloorParaDlg::IDC_TICK_SILL_HEIGHT, 7, 45, 50, 10, 0),
    DLG_EDITTEXT(CFloorParaDlg::IDC_SILL_HEIGHT, 60, 43, 60, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("窗宽：", CFloorParaDlg::IDC_TICK_WINDOW_WIDTH, 7, 63, 50, 10, 0),
    DLG_EDITTEXT(CFloorParaDlg::IDC_WINDOW_WIDTH, 60, 61, 60, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("窗高：", CFloorParaDlg::IDC_TICK_WINDOW_HEIGHT, 7, 81, 50, 10, 0),
    DLG_EDITTEXT(CFloorParaDlg::IDC_WINDOW_HEIGHT, 60, 79, 60, 13, ES_AUTOHSCROLL),
    DLG_DEFPUSHBUTTON("确定", IDOK, 130, 7, 40, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 130, 25, 40, 14, 0),
};
// The size follows from the items: the buttons end at 130 + 40 = 170, and a margin of 7 makes the
// width 177. Moving an item outwards means enlarging the template.
const AFX_DLGTEMPLATE kFloorTemplate = {
    CFloorParaDlg::IDD, "修改某层参数", 0, 0, 177, 100,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kFloorItems)};

const AFX_DLGITEM kDiffItems[] = {
    DLG_LISTBOX(CWinGroupDiffDlg::IDC_PROPLIST, 7, 7, 160, 120, WS_VSCROLL),
    DLG_DEFPUSHBUTTON("确定", IDOK, 40, 132, 40, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 95, 132, 40, 14, 0),
};
// Width 7 + 160 + 7 = 174 and height 132 + 14 + 7 = 153, from the list and the button row.
const AFX_DLGTEMPLATE kDiffTemplate = {
    CWinGroupDiffDlg::IDD, "修改室内外高差", 0, 0, 174, 153,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kDiffItems)};

const AFX_DLGITEM kMlayItems[] = {
    DLG_CONTROL("", CMlayPara::IDC_FLOOR_LIST, WC_LISTVIEW, WS_BORDER | WS_TABSTOP | LVS_REPORT, 7, 7,
                210, 150),
    DLG_DEFPUSHBUTTON("确定", IDOK, 60, 162, 40, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 125, 162, 40, 14, 0),
};
// Width 7 + 210 + 7 = 224 and height 162 + 14 + 7 = 183. OnInitDialog takes its column widths from
// the list's real client area, so they follow a change of size.
const AFX_DLGTEMPLATE kMlayTemplate = {
    CMlayPara::IDD, "修改参数", 0, 0, 224, 183,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kMlayItems)};

const AFX_DLGITEM kSameItems[] = {
    DLG_LTEXT("层号:", IDC_STATIC, 7, 9, 70, 8, 0),
    DLG_EDITTEXT(CSameFloorModifyDlg::IDC_FLOOR_NUMBER, 80, 7, 50, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("层高(米):", CSameFloorModifyDlg::IDC_TICK_FLOOR_HEIGHT, 7, 27, 70, 10, 0),
    DLG_EDITTEXT(CSameFloorModifyDlg::IDC_FLOOR_HEIGHT, 80, 25, 50, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("室内外高差(米):", CSameFloorModifyDlg::IDC_TICK_HEIGHT_DIFF, 7, 45, 70, 10, 0),
    DLG_EDITTEXT(CSameFloorModifyDlg::IDC_HEIGHT_DIFF, 80, 43, 50, 13, ES_AUTOHSCROLL),
    DLG_CHECKBOX("起点高(米):", CSameFloorModifyDlg::IDC_TICK_START_HEIGHT, 7, 63, 70, 10, 0),
    DLG_EDITTEXT(CSameFloorModifyDlg::IDC_START_HEIGHT, 80, 61, 50, 13, ES_AUTOHSCROLL),
    DLG_DEFPUSHBUTTON("确定", IDOK, 140, 7, 40, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 140, 25, 40, 14, 0),
};
const AFX_DLGTEMPLATE kSameTemplate = {
    CSameFloorModifyDlg::IDD, "同层修改", 0, 0, 187, 82,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "宋体", 9, 0, DLG_ITEMS(kSameItems)};

// Called from each constructor, since a dialog's template has to be known before the dialog can be
// created. One flag covers all the templates, so later calls do nothing.
void RegisterTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kFloorTemplate);
  AfxRegisterDialogTemplate(&kDiffTemplate);
  AfxRegisterDialogTemplate(&kMlayTemplate);
  AfxRegisterDialogTemplate(&kSameTemplate);
}

CString Format(const char* format, double value) {
  CString s;
  s.Format(format, value);
  return s;
}

}  // namespace

// Lies outside the unnamed namespace so that other source files can link to it.
CString FormatTrimmed3(double value) { return StrTrim0(Format("%.3f", value)); }

namespace {

// How the difference dialog shows a group's difference.
CString ShownDifference(double value) { return Format("%.3f", value); }

}  // namespace

// ---------------------------------------------------------------------------
// CFloorParaDlg
// ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFloorParaDlg, CDialog)

BEGIN_MESSAGE_MAP(CFloorParaDlg, CDialog)
  ON_BN_CLICKED(IDC_TICK_FLOOR_HEIGHT, OnTick)
  ON_BN_CLICKED(IDC_TICK_SILL_HEIGHT, OnTick)
  ON_BN_CLICKED(IDC_TICK_WINDOW_WIDTH, OnTick)
  ON_BN_CLICKED(IDC_TICK_WINDOW_HEIGHT, OnTick)
END_MESSAGE_MAP()

CFloorParaDlg::CFloorParaDlg(CWnd* pParent)
    : CDialog(IDD, pParent),
      m_bFloorHeight(1),
      m_bSillHeight(0),
      m_bWindowWidth(0),
      m_bWindowHeight(0),
      m_dWindowHeight(1.8),
      m_nFloor(1),
      m_dFloorHeight(3.0),
      m_dSillHeight(0.9),
      m_dWindowWidth(1.5) {
  RegisterTemplates();
}

// Only the window height passes through a number exchange. The floor number and the other three
// lengths are bound as controls and read as text in OnOK, which has its own message for each of
// them.
void CFloorParaDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FLOOR_HEIGHT, m_editFloorHeight);
  DDX_Control(pDX, IDC_WINDOW_WIDTH, m_editWindowWidth);
  DDX_Control(pDX, IDC_SILL_HEIGHT, m_editSillHeight);
  DDX_Control(pDX, IDC_FLOOR_NUMBER, m_editFloorNumber);
  DDX_Check(pDX, IDC_TICK_FLOOR_HEIGHT, m_bFloorHeight);
  DDX_Check(pDX, IDC_TICK_SILL_HEIGHT, m_bSillHeight);
  DDX_Check(pDX, IDC_TICK_WINDOW_WIDTH, m_bWindowWidth);
  DDX_Check(pDX, IDC_TICK_WINDOW_HEIGHT, m_bWindowHeight);
  DDX_Control(pDX, IDC_WINDOW_HEIGHT, m_editWindowHeight);
  // What a window group's record keeps, as the other three lengths.
  DDX_NamedDouble(pDX, IDC_WINDOW_HEIGHT, m_dWindowHeight, 0, kMaxWindowLength, "窗高");
}

BOOL CFloorParaDlg::OnInitDialog() {
  // Set before the base call, because CDialog::OnInitDialog copies the members into the controls.
  // Set afterwards, the boxes would show the ticks of the previous run.
  m_bFloorHeight = 1;
  m_bSillHeight = m_bWindowWidth = m_bWindowHeight = 0;
  CDialog::OnInitDialog();
  m_editWindowHeight.SetRange(0, kMaxWindowLength);
  // The edits can be filled only now, since the base call is what attaches them to their windows.
  CString s;
  s.Format("%d", m_nFloor);
  m_editFloorNumber.SetWindowText(s);
  m_editFloorHeight.SetWindowText(Format("%.3f", m_dFloorHeight));
  m_editSillHeight.SetWindowText(Format("%.3f", m_dSillHeight));
  m_editWindowWidth.SetWindowText(Format("%.3f", m_dWindowWidth));
  EnableEdits();
  return TRUE;
}

// Asks the boxes themselves and not the members, which are stale after a click until the next
// UpdateData(TRUE).
void CFloorParaDlg::EnableEdits() {
  m_editFloorHeight.EnableWindow(IsDlgButtonChecked(IDC_TICK_FLOOR_HEIGHT) != 0);
  m_editSillHeight.EnableWindow(IsDlgButtonChecked(IDC_TICK_SILL_HEIGHT) != 0);
  m_editWindowWidth.EnableWindow(IsDlgButtonChecked(IDC_TICK_WINDOW_WIDTH) != 0);
  m_editWindowHeight.EnableWindow(IsDlgButtonChecked(IDC_TICK_WINDOW_HEIGHT) != 0);
}

void CFloorParaDlg::OnTick() { EnableEdits(); }

// Shows the message, then puts the focus on the field with its whole text selected, so that typing
// replaces it.
bool CFloorParaDlg::Refuse(int editId, const char* message) {
  TellRefusal(message, {});
  if (CEdit* edit = (CEdit*)GetDlgItem(editId)) {
    edit->SetFocus();
    edit->SetSel(0, -1);
  }
  return false;
}

// Reads everything into locals, checks it and only then stores it, so a refusal leaves the floor
// number and the three lengths of the last accepted input. The ticks and the window height are the
// exception, as UpdateData has already stored them. Values are checked whether or not their box is
// ticked.
void CFloorParaDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  CString floor, height, sill, width;
  m_editFloorNumber.GetWindowText(floor);
  m_editFloorHeight.GetWindowText(height);
  m_editSillHeight.GetWindowText(sill);
  m_editWindowWidth.GetWindowText(width);

  // A floor number is whole: "2.5" would silently become floor 2.
  long long floorNumber = 0;
  // Read as a long long, so the limit below is tested on the number as typed, before it is
  // narrowed to int.
  if (!KdReadWholeText(floor, floorNumber) || floorNumber < 1) {
    Refuse(IDC_FLOOR_NUMBER, "楼层号必须为大于零的整数!");
    return;
  }
  // The window group record's limits (WindowGroup.h).
  if (floorNumber > kMaxWindowFloorNumber) {
    Refuse(IDC_FLOOR_NUMBER, "楼层号不能大于10000!");
    return;
  }
  // Each value by the rule every window of the groups' floors uses.
  double floorHeight = 0, sillHeight = 0, windowWidth = 0;
  // The table holds references, so parsing an entry fills the local of that name. Its order
  // decides which field is reported first when several are wrong.
  const struct {
    int edit;
    const CString& text;
    double& value;
    WindowValue which;
    const char* noNumber;
  } values[] = {
      {IDC_FLOOR_HEIGHT, height, floorHeight, WindowValue::kFloorHeight, "层高大于零的实数!"},
      {IDC_SILL_HEIGHT, sill, sillHeight, WindowValue::kSillHeight, "窗台高必须为大于等于零的实数!"},
      {IDC_WINDOW_WIDTH, width, windowWidth, WindowValue::kWindowWidth, "窗宽必须为大于等于零的实数!"},
  };
  for (const auto& v : values) {
    // Two kinds of refusal: text that is no number gets the field's own message, a number outside
    // the rule gets the one from WindowValueFault.
    if (!ParseRealText(v.text, v.value)) {
      Refuse(v.edit, v.noNumber);
      return;
    }
    if (const char* fault = WindowValueFault(v.which, v.value)) {
      Refuse(v.edit, fault);
      return;
    }
  }
  // The window height as read by its exchange: its decimals too.
  if (const char* fault = WindowValueFault(WindowValue::kWindowHeight, m_dWindowHeight)) {
    Refuse(IDC_WINDOW_HEIGHT, fault);
    return;
  }
  m_nFloor = (int)floorNumber;
  m_dFloorHeight = floorHeight;
  m_dSillHeight = sillHeight;
  m_dWindowWidth = windowWidth;
  // The texts are kept as typed beside the numbers, with the decimals the user wrote.
  m_strFloorHeight = height;
  m_strSillHeight = sill;
  m_strWindowWidth = width;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// CWinGroupDiffDlg
// ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinGroupDiffDlg, CDialog)

CWinGroupDiffDlg::CWinGroupDiffDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_pGroups(nullptr), m_nGroups(0) {
  RegisterTemplates();
}

void CWinGroupDiffDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROPLIST, m_propList);
}

// Lists one row per group below a heading row. The heading is an ordinary item at index 0, which
// is why OnOK starts counting at 1.
BOOL CWinGroupDiffDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  m_propList.GetClientRect(&client);
  m_propList.SetDivider(client.Width() / 2);
  m_propList.RemoveAllItems();  // the object may run again
  m_propList.AddItem("窗组编号", "室内外高差(m)", 1);
  // A null array shows the heading alone, whatever the count says.
  for (int i = 0; i < m_nGroups && m_pGroups != nullptr; ++i) {
    CString name;
    // OnOK gets the group number back by dropping the first character, so the one-letter prefix
    // and that Mid(1) have to change together.
    name.Format("C%d", m_pGroups[i].m_nNumber);
    m_propList.AddItem(name, ShownDifference(m_pGroups[i].m_dHeightDiff), 6);
  }
  return TRUE;
}

// Works in two passes: every value is checked before any group is written, so a bad value in the
// last row leaves the groups above it unchanged as well.
void CWinGroupDiffDlg::OnOK() {
  CStringArray names, values;
  m_propList.GetAllNames(names);
  m_propList.GetAllValues(values);
  for (INT_PTR i = 1; i < values.GetSize(); ++i) {
    // By the rule of a group's values (a text shown keeps its three decimals).
    double value = NAN;
    // The value starts as NAN and not 0, because 0 could pass for a difference the user had typed.
    ParseRealText(values[i], value);
    if (const char* fault = WindowValueFault(WindowValue::kHeightDiff, value)) {
      TellRefusal(fault, {});
      return;
    }
  }
  for (INT_PTR i = 1; i < names.GetSize() && i < values.GetSize(); ++i) {
    // The name C12 gives 12. Groups are found by number, so the rows need not match the array by
    // position.
    int number = atoi(names[i].Mid(1));
    for (int g = 0; g < m_nGroups && m_pGroups != nullptr; ++g) {
      if (m_pGroups[g].m_nNumber != number) continue;
      // A value still showing its text keeps the exact value behind it (more
      // than three decimals are not taken as an edit).
      double value = m_pGroups[g].m_dHeightDiff;
      // A stored 0.4567 shows as 0.457. Left alone, it stays 0.4567 and is not rounded just by
      // opening the dialog; typing 0.45 replaces it.
      if (values[i] != ShownDifference(value)) ParseRealText(values[i], value);
      // The group is marked as modified only when its value differs, so pressing OK without an
      // edit marks nothing.
      if (m_pGroups[g].m_dHeightDiff != value) {
        m_pGroups[g].m_dHeightDiff = value;
        m_pGroups[g].m_bModified = true;
      }
      break;
    }
  }
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// CMlayPara
// ---------------------------------------------------------------------------

void CMlayParaList::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  // The result stays 0 when the dialog takes the edit, so the list control does not adopt the
  // typed text itself; OnCellEdited refills the cells from the stored rows.
  NMLVDISPINFO* info = (NMLVDISPINFO*)pNMHDR;
  *pResult = 0;
  // The control passes no text when the user cancels the edit.
  if (info->item.pszText == NULL) return;
  if (m_pDialog != nullptr)
    m_pDialog->OnCellEdited(info->item.iItem, info->item.iSubItem, info->item.pszText);
  else
    CEditListCtrl::OnEndLabelEdit(pNMHDR, pResult);
}

IMPLEMENT_DYNAMIC(CMlayPara, CAcUiDialog)

CMlayPara::CMlayPara(CWnd* pParent) : CAcUiDialog(IDD, pParent), m_nMode(0), m_pOwner(nullptr) {
  RegisterTemplates();
  // Lets the list hand its edits to this dialog. Without it they would go to the base class, and
  // the absolute heights would not follow.
  m_list.m_pDialog = this;
}

void CMlayPara::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FLOOR_LIST, m_list);
}

BOOL CMlayPara::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  CRect client;
  m_list.GetClientRect(&client);
  // The widths are sevenths of the client area: one for the floor number and two for each of the
  // other three columns.
  int w = client.Width();
  m_list.InsertColumn(0, "层号", LVCFMT_LEFT, w / 7);
  m_list.InsertColumn(1, "层高", LVCFMT_LEFT, w * 2 / 7);
  m_list.InsertColumn(2, "窗台高", LVCFMT_LEFT, w * 2 / 7);
  m_list.InsertColumn(3, "绝对高", LVCFMT_LEFT, w * 2 / 7);
  // Emptied first, because the same object may be shown again and would collect the entries twice.
  // The floor number and the absolute height cannot be typed: the latter follows from the other
  // two columns.
  m_list.m_readOnlyCols.RemoveAll();
  m_list.m_readOnlyCols.Add(0);
  m_list.m_readOnlyCols.Add(3);
  // The dialog edits its own copy, so Cancel leaves the owner's table alone. In other modes, or
  // without an owner, the rows already held are shown.
  if ((m_nMode == 1 || m_nMode == 2) && m_pOwner != nullptr) m_rows.Copy(m_pOwner->StoreyTable());
  FillList();
  return TRUE;
}

// Rebuilds the whole list, because one edit can change the absolute height of many rows. Without a
// window there is nothing to fill.
void CMlayPara::FillList() {
  if (m_list.m_hWnd == NULL) return;
  m_list.DeleteAllItems();
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) {
    const CStoreyRow& row = m_rows[i];
    CString floor;
    floor.Format("%d", row.m_nFloor);
    int item = m_list.InsertItem((int)i, floor);
    m_list.SetItemText(item, 1, FormatTrimmed3(row.m_dFloorHeight));
    m_list.SetItemText(item, 2, FormatTrimmed3(row.m_dSillHeight));
    m_list.SetItemText(item, 3, FormatTrimmed3(row.m_dAbsHeight));
  }
}

// Takes an edit of floor height (column 1) or sill height (column 2) and carries it into the
// absolute heights. Rows run from the lowest storey up, and an absolute height is the storey's
// base plus its sill.
void CMlayPara::OnCellEdited(int row, int column, const CString& text) {
  if (row < 0 || row >= m_rows.GetSize() || (column != 1 && column != 2)) return;
  // The storey with the edited value, judged whole: text that is no number,
  // a floor height or sill outside what the comparison windows take, or a
  // sill at or above the floor height (whichever cell changed) keeps the
  // old values: each would shift the absolute heights above.
  CStoreyRow edited = m_rows[row];
  double value = 0;
  if (!ParseRealText(text, value)) value = NAN;  // refused as the value of that cell
  (column == 1 ? edited.m_dFloorHeight : edited.m_dSillHeight) = value;
  if (const char* fault = StoreyRowFault(edited.m_dFloorHeight, edited.m_dSillHeight)) {
    TellRefusal(fault, {});
  } else if (column == 1) {
    // Taken before the old height is overwritten. Raising a storey from 3.0 to 3.3 lifts each
    // later row by 0.3; its own absolute height stays, since its base has not moved.
    const double delta = value - m_rows[row].m_dFloorHeight;
    m_rows[row].m_dFloorHeight = value;
    for (INT_PTR i = row + 1; i < m_rows.GetSize(); ++i) m_rows[i].m_dAbsHeight += delta;
  } else {
    // Needs the old sill, so it comes before the assignment. A sill going from 0.9 to 1.0 raises
    // this row alone by 0.1.
    m_rows[row].m_dAbsHeight += value - m_rows[row].m_dSillHeight;
    m_rows[row].m_dSillHeight = value;
  }
  // Also runs after a refusal, so the cell shows the stored value again.
  FillList();
}

void CMlayPara::OnOK() {
  if ((m_nMode == 1 || m_nMode == 2) && m_pOwner != nullptr) {
    // The table has to be in place before RecheckStoreys, which is called on the owner to look at
    // the new rows.
    m_pOwner->StoreyTable().Copy(m_rows);
    m_pOwner->RecheckStoreys();
  }
  CAcUiDialog::OnOK();
}

// ---------------------------------------------------------------------------
// CSameFloorModifyDlg
// ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSameFloorModifyDlg, CAcUiDialog)

BEGIN_MESSAGE_MAP(CSameFloorModifyDlg, CAcUiDialog)
  ON_BN_CLICKED(IDC_TICK_FLOOR_HEIGHT, OnTick)
  ON_BN_CLICKED(IDC_TICK_START_HEIGHT, OnTick)
  ON_BN_CLICKED(IDC_TICK_HEIGHT_DIFF, OnTick)
END_MESSAGE_MAP()

CSameFloorModifyDlg::CSameFloorModifyDlg(CWnd* pParent)
    : CAcUiDialog(IDD, pParent),
      m_bStartHeight(1),
      m_bHeightDiff(1),
      m_bFloorHeight(1),
      m_nFloor(1),
      m_dFloorHeight(3.0),
      m_dHeightDiff(0.45),
      m_dStartHeight(0.9),
      m_nMaxFloor(0) {
  RegisterTemplates();
}

// All four values have a number exchange here, so OnOK only has to check how they relate to each
// other. The exchange lets floor 0 through; OnOK refuses it.
void CSameFloorModifyDlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_TICK_START_HEIGHT, m_bStartHeight);
  DDX_Check(pDX, IDC_TICK_HEIGHT_DIFF, m_bHeightDiff);
  DDX_Check(pDX, IDC_TICK_FLOOR_HEIGHT, m_bFloorHeight);
  DDX_Control(pDX, IDC_FLOOR_NUMBER, m_editFloorNumber);
  DDX_Control(pDX, IDC_FLOOR_HEIGHT, m_editFloorHeight);
  DDX_Control(pDX, IDC_HEIGHT_DIFF, m_editHeightDiff);
  DDX_Control(pDX, IDC_START_HEIGHT, m_editStartHeight);
  DDX_NamedInt(pDX, IDC_FLOOR_NUMBER, m_nFloor, 0, 10000, "层号");
  DDX_NamedDouble(pDX, IDC_FLOOR_HEIGHT, m_dFloorHeight, 0, 10000, "层高");
  DDX_NamedDouble(pDX, IDC_HEIGHT_DIFF, m_dHeightDiff, 0, 10000, "室内外高差");
  DDX_NamedDouble(pDX, IDC_START_HEIGHT, m_dStartHeight, 0, 10000, "起点高");
}

BOOL CSameFloorModifyDlg::OnInitDialog() {
  // Each run starts with all boxes ticked; as in CFloorParaDlg, this must precede the base call
  // that copies the members to the controls.
  m_bStartHeight = m_bHeightDiff = m_bFloorHeight = 1;
  CAcUiDialog::OnInitDialog();
  // The same limits as in DoDataExchange; the two places have to be changed together.
  m_editFloorNumber.SetRange(0, 10000);
  m_editFloorHeight.SetRange(0, 10000);
  m_editHeightDiff.SetRange(0, 10000);
  m_editStartHeight.SetRange(0, 10000);
  EnableEdits();
  return TRUE;
}

void CSameFloorModifyDlg::EnableEdits() {
  m_editFloorHeight.EnableWindow(IsDlgButtonChecked(IDC_TICK_FLOOR_HEIGHT) != 0);
  m_editHeightDiff.EnableWindow(IsDlgButtonChecked(IDC_TICK_HEIGHT_DIFF) != 0);
  m_editStartHeight.EnableWindow(IsDlgButtonChecked(IDC_TICK_START_HEIGHT) != 0);
}

void CSameFloorModifyDlg::OnTick() { EnableEdits(); }

void CSameFloorModifyDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Equal values pass: a start height of 3.0 in a storey of 3.0 is accepted. The two are compared
  // even when their boxes are not ticked.
  if (m_dStartHeight > m_dFloorHeight) {
    TellRefusal("窗台高必须小于等于层高!", {});
    return;
  }
  // The caller has to set m_nMaxFloor before showing the dialog. At its initial 0 no floor number
  // satisfies both conditions, so OK would refuse every input.
  if (m_nFloor <= 0 || m_nFloor > m_nMaxFloor) {
    CString message;
    message.Format("层号必须大于0小于等于%d!", m_nMaxFloor);
    TellRefusal(message, {});
    return;
  }
  // With no box ticked there would be nothing for the caller to change.
  if (!m_bStartHeight && !m_bHeightDiff && !m_bFloorHeight) {
    TellRefusal("至少需要选择一个复选框!", {});
    return;
  }
  // Closes directly, since UpdateData has already brought the values into the members.
  EndDialog(IDOK);
}
