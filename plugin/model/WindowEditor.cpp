/*
 * Runs the modeless window that edits the window groups of one drawing. A selection loads each
 * group's record twice, into m_groups as the working copy and m_savedGroups as the drawing has it,
 * and the grid shows a root row per group with a child row per floor. Index i means the same group
 * in both arrays and in the root rows, so they have to be filled, sorted and cleared together.
 * Typed values stay grid text until CommitGrid parses them into m_groups; SaveChanges then writes
 * the groups that differ from their saved copy. Picking and renumbering go to the host as command
 * text, after the user has been asked about unsaved edits.
 */
#include "WindowEditor.h"

#include "Refusal.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "DocEvents.h"
#include "FloorParaDlg.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "ShowAtEnd.h"
#include "StoreyLimits.h"
#include "TamberNames.h"
#include "TypedValues.h"
#include "UnitsAndPaths.h"
#include "WindowDefine.h"
#include "WindowBackAtIdle.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "vuruve60.h"

// Null while no editor is open. Code that has let the host run its prompt must test it again
// before use.
CDlgEditWin* g_pEditWinDlg = nullptr;

namespace {

// The first item is an empty static that only reserves a rectangle: OnInitDialog hides it and
// PlaceGrid lays the grid over it.
const AFX_DLGITEM kItems[] = {
    DLG_LTEXT("", CDlgEditWin::IDC_PLACEHOLDER, 7, 7, 330, 180, 0),
    DLG_PUSHBUTTON("选择窗户", CDlgEditWin::IDC_SELECT, 7, 193, 50, 14, 0),
    DLG_PUSHBUTTON("修改高差", CDlgEditWin::IDC_HEIGHT_DIFF, 62, 193, 50, 14, 0),
    DLG_PUSHBUTTON("同层修改", CDlgEditWin::IDC_SAME_FLOOR, 117, 193, 50, 14, 0),
    DLG_PUSHBUTTON("窗号重排", CDlgEditWin::IDC_RENUMBER, 172, 193, 50, 14, 0),
    DLG_PUSHBUTTON("保存修改", CDlgEditWin::IDC_SAVE, 227, 193, 50, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 287, 193, 50, 14, 0),
    // The hidden default button: Enter does nothing.
    {WC_BUTTON, "OK", IDOK, 0, 0, 1, 1, BS_DEFPUSHBUTTON, 0},
};

const AFX_DLGTEMPLATE kTemplate = {
    CDlgEditWin::IDD, "编辑窗户", 0, 0, 344, 214,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0, "宋体", 9, 0,
    DLG_ITEMS(kItems)};

// The outer popup entry is there because a context menu is shown from a submenu: OnGridRClick
// takes GetSubMenu(0), so the title "floor" is not displayed.
const AFX_MENUITEM kFloorMenu[] = {
    {MF_POPUP, 0, "floor"},
    {MF_STRING, CDlgEditWin::ID_DELETE_FLOOR, "删除当前层"},
    {MF_STRING, CDlgEditWin::ID_ADD_FLOOR, "添加新层"},
    {MF_END, 0, NULL},
};

// Runs from every constructor; the static flag lets only the first call register the template and
// the menu.
void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterMenu(CDlgEditWin::IDM_FLOOR_MENU, kFloorMenu, (int)(sizeof kFloorMenu / sizeof kFloorMenu[0]));
}

// CommitGrid compares cell text with this same formatting to find untouched cells, so the display
// and that comparison must change together.
CString Trimmed(double value) { return FormatTrimmed3(value); }

// A window height as its record keeps it: nine decimals, no trailing zeros.
CString TrimmedWindowHeight(double value) {
  CString s;
  s.Format("%.*f", int(kWindowHeightDecimals), value);
  // Zeros go first, then a point left bare: 1.8 is "1.800000000" and becomes "1.8", 10 becomes
  // "10." and then "10". The point stops the first trim from eating the zero of 10.
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

CString FloorLabel(int number, int floor) {
  CString s;
  s.Format("C%d-%d", number, floor);
  return s;
}

// The item text is column 0, so sub-item k is grid column k + 1. The order height, sill, window
// height, width is the one kCellValues and CommitGrid index by; the width comes last here too.
CItemInfo* FloorRow(int number, int floor, double height, double sill, double winHeight,
                    double width) {
  CItemInfo* info = new CItemInfo;
  info->SetItemText(FloorLabel(number, floor));
  info->AddSubItemText(Trimmed(height));
  info->AddSubItemText(Trimmed(sill));
  info->AddSubItemText(TrimmedWindowHeight(winHeight));
  info->AddSubItemText(Trimmed(width));
  return info;
}

// Brings back the main panel that OpenEditWinDlg hid, if it still has a window.
void ShowPanel() {
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL) g_pMainDlg->ShowAgain();
}

// The floor cells' columns 1 to 4, in the grid's order.
const WindowValue kCellValues[4] = {WindowValue::kFloorHeight, WindowValue::kSillHeight,
                                    WindowValue::kWindowHeight, WindowValue::kWindowWidth};

// A function-local static exists from its first use on, so the setter works however early it is
// called. The function is empty until set.
std::function<void()>& WindowAnalysisSaveEdits() {
  static std::function<void()> saveEdits;
  return saveEdits;
}

}  // namespace

BOOL CEditWinGrid::OnDeleteItem(CTreeItem*, int) { return TRUE; }

// A negative value is told in the grid's words; any other text the floor
// does not take (no number, a floor height of 0, a window 1 cm wide) by
// the rule 同层修改 uses.
CString CEditWinGrid::CellFault(int column, const CString& text) {
  // The base grid's verdict comes first. Column 0, the label, has no entry in kCellValues and gets
  // no further check; columns 1 to 4 map to entries 0 to 3.
  CString fault = CStoreyGrid::CellFault(column, text);
  if (!fault.IsEmpty() || column < 1 || column > 4) return fault;
  double v = 0;
  // NAN stands for text that is no number, so the one rule below refuses it together with numbers
  // out of range.
  if (!ParseRealText(text, v)) v = NAN;
  return WindowValueFault(kCellValues[column - 1], v);
}

IMPLEMENT_DYNAMIC(CDlgEditWin, CAcUiDialog)

BEGIN_MESSAGE_MAP(CDlgEditWin, CAcUiDialog)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_SELECT, OnSelectWindows)
  ON_BN_CLICKED(IDC_HEIGHT_DIFF, OnHeightDiff)
  ON_BN_CLICKED(IDC_SAME_FLOOR, OnSameFloor)
  ON_BN_CLICKED(IDC_RENUMBER, OnRenumber)
  ON_BN_CLICKED(IDC_SAVE, OnSave)
  ON_COMMAND(ID_DELETE_FLOOR, OnDeleteFloor)
  ON_COMMAND(ID_ADD_FLOOR, OnAddFloor)
  ON_COMMAND(IDCLOSE, OnCloseCommand)
  ON_NOTIFY(NM_RCLICK, IDC_GRID, OnGridRClick)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
  ON_MESSAGE(WM_DOC_CREATED, OnDocCreated)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocToBeDestroyed)
END_MESSAGE_MAP()

CDlgEditWin::CDlgEditWin(CWnd* pParent)
    : CAcUiDialog(IDD, pParent), m_strUnit(UnitLabel(true)), m_bMouseInside(false) {
  // The template must be registered before the window is created from IDD.
  RegisterResources();
}

void CDlgEditWin::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  // Gives m_placeholder its window handle; until then PlaceGrid and OnSize return early on the
  // null handle.
  DDX_Control(pDX, IDC_PLACEHOLDER, m_placeholder);
}

// WM_CREATE comes before the template's controls exist, so the grid starts with an empty rectangle
// and gets its place in OnInitDialog. Returning -1 makes the window creation fail.
int CDlgEditWin::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CAcUiDialog::OnCreate(lpCreateStruct) == -1) return -1;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  if (!m_grid.Create(style, CRect(0, 0, 0, 0), this, IDC_GRID)) return -1;
  m_grid.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
  m_grid.m_nEditMode = 3;
  return 0;
}

BOOL CDlgEditWin::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  // Binds the window to the drawing current at opening; SaveChanges later asks this tie before it
  // writes.
  m_docTie.TieToCurrent();
  m_placeholder.ShowWindow(SW_HIDE);
  PlaceGrid();
  CRect rect;
  m_grid.GetClientRect(&rect);
  // Five columns of two tenths each: a client width of 503 gives 100 per column and leaves 3
  // pixels over. The width is only meaningful after PlaceGrid, as the grid was created empty.
  int w = rect.Width() * 2 / 10;
  m_grid.InsertColumn(0, "编号", LVCFMT_LEFT, w);
  m_grid.InsertColumn(1, "层高" + m_strUnit, LVCFMT_LEFT, w);
  m_grid.InsertColumn(2, "窗台高" + m_strUnit, LVCFMT_LEFT, w);
  m_grid.InsertColumn(3, "窗高" + m_strUnit, LVCFMT_LEFT, w);
  m_grid.InsertColumn(4, "窗宽" + m_strUnit, LVCFMT_LEFT, w);
  return TRUE;
}

// A hidden window keeps its rectangle, so the placeholder can still be measured. GetWindowRect
// answers in screen coordinates, while MoveWindow on a child wants the parent's client
// coordinates.
void CDlgEditWin::PlaceGrid() {
  if (m_grid.m_hWnd == NULL || m_placeholder.m_hWnd == NULL) return;
  CRect rect;
  m_placeholder.GetWindowRect(&rect);
  ScreenToClient(&rect);
  m_grid.MoveWindow(&rect);
}

// The placeholder takes the client area above the button row, which stays
// at the bottom; the grid follows the placeholder.
void CDlgEditWin::OnSize(UINT nType, int cx, int cy) {
  CAcUiDialog::OnSize(nType, cx, cy);
  // Sizes arrive during creation too, before the placeholder is attached, and a minimised window
  // reports no useful client area.
  if (m_placeholder.m_hWnd == NULL || nType == SIZE_MINIMIZED) return;
  static const int kButtons[] = {IDC_SELECT, IDC_HEIGHT_DIFF, IDC_SAME_FLOOR, IDC_RENUMBER, IDC_SAVE, IDCANCEL};
  const int margin = 7, buttonHeight = 14;
  int buttonTop = cy - margin - buttonHeight;
  for (int id : kButtons) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr) continue;
    CRect rect;
    button->GetWindowRect(&rect);
    ScreenToClient(&rect);
    button->MoveWindow(rect.left, buttonTop, rect.Width(), rect.Height());
  }
  // Both edges are held at the margin or beyond, so a very small window gives the placeholder a
  // width or height of 0, not a negative one: cx = 10 gives right = 7.
  int right = cx - margin > margin ? cx - margin : margin;
  int bottom = buttonTop - 6 > margin ? buttonTop - 6 : margin;
  m_placeholder.MoveWindow(margin, margin, right - margin, bottom - margin);
  PlaceGrid();
}

void CDlgEditWin::ClearGroups() {
  m_groups.RemoveAll();
  m_savedGroups.RemoveAll();
  m_grid.DeleteAll();
}

// Replaces what the editor holds without asking about unsaved edits; OnSelectWindows asks before
// the command is sent. Blocks whose record cannot be read are left out of both arrays.
void CDlgEditWin::LoadSelection(const AcDbObjectIdArray& blocks) {
  m_groups.RemoveAll();
  m_savedGroups.RemoveAll();
  for (int i = 0; i < blocks.length(); ++i) {
    CWindowGroup group;
    if (!ReadWindowGroupXdata(blocks[i], group)) continue;
    m_groups.Add(group);
    m_savedGroups.Add(group);
  }
  // A heap sort: groups are popped and stored from the last index down, so the first one popped
  // ends up last. Both arrays start equal and go through the same steps, which keeps their indices
  // matched.
  for (CWindowGroupArray* groups : {&m_groups, &m_savedGroups}) {
    int n = (int)groups->GetSize();
    CHeap<CWindowGroup> heap(groups->GetData(), n, true);
    heap.Build();
    for (int k = n - 1; k >= 0; --k) {
      CWindowGroup top = heap.Pop();
      (*groups)[k] = top;
    }
  }
  m_grid.DeleteAll();
  FillGrid();
}

// Refreshes only the root row's height cell, for example "3    +0.45"; floor rows keep their text,
// typed or not.
void CDlgEditWin::SetGroupRowText(int index) {
  CTreeItem* root = m_grid.GetRootItem(index);
  CItemInfo* info = m_grid.GetData(root);
  if (info == nullptr || index >= m_groups.GetSize()) return;
  const CWindowGroup& g = m_groups[index];
  info->SetSubItemText(0, Trimmed(g.m_dFloorHeight) + "    +" + Trimmed(g.m_dHeightDiff));
  m_grid.InvalidateItem(root);
}

// Expects an empty grid, as it only adds rows. Roots go in by group index, because later code
// finds a root's group by its position.
void CDlgEditWin::FillGrid() {
  for (INT_PTR i = 0; i < m_groups.GetSize(); ++i) {
    const CWindowGroup& g = m_groups[i];
    CItemInfo* info = new CItemInfo;
    CString label;
    label.Format("C%d", g.m_nNumber);
    info->SetItemText(label);
    info->AddSubItemText(Trimmed(g.m_dFloorHeight) + "    +" + Trimmed(g.m_dHeightDiff));
    for (int k = 0; k < 3; ++k) info->AddSubItemText("");
    CTreeItem* root = m_grid.InsertRootItem(info);
    // A floor with an override shows its own four values, any other floor the group's standard
    // ones; CommitGrid does the reverse.
    for (int floor = 1; floor <= g.m_nFloorCount; ++floor) {
      CWindowGroupFloor f;
      CItemInfo* row;
      if (g.FindFloor(floor, f))
        row = FloorRow(g.m_nNumber, floor, f.m_dFloorHeight, f.m_dSillHeight, f.m_dWindowHeight,
                       f.m_dWindowWidth);
      else
        row = FloorRow(g.m_nNumber, floor, g.m_dFloorHeight, g.m_dSillHeight, g.m_dWindowHeight,
                       g.m_dWindowWidth);
      m_grid.InsertItem(root, row);
    }
  }
}

// Returns false at the first cell it refuses, with that row selected and the reason told. Groups
// before it have then already been taken into m_groups, which changes nothing in the drawing.
bool CDlgEditWin::CommitGrid() {
  static const char* const kMessages[4] = {
      "加亮行层高必须为大于等于零的实数!", "加亮行窗台高高必须为大于等于零的实数!",
      "加亮行窗高必须为大于等于零的实数!", "加亮行窗宽必须为大于等于零的实数!"};
  int roots = m_grid.GetRootCount();
  for (int i = 0; i < roots && i < m_groups.GetSize(); ++i) {
    CTreeItem* root = m_grid.GetRootItem(i);
    int floors = m_grid.NumChildren(root);
    if (floors == 0) continue;
    // Works on a copy: a refused cell leaves m_groups[i] as it was, and the old overrides can
    // still be looked up there while the copy's list is rebuilt from nothing.
    CWindowGroup group = m_groups[i];
    bool modified = m_groups[i].m_bModified;
    group.m_nFloorCount = floors;
    group.m_floors.RemoveAll();
    POSITION pos = m_grid.GetHeadPosition(root);
    for (int j = 1; pos != NULL; ++j) {
      CTreeItem* child = m_grid.GetNextChild(root, pos);
      CItemInfo* info = m_grid.GetData(child);
      // What the row showed: the floor's override, else the standard values.
      // A cell still showing that text keeps the exact value behind it, so
      // values with more than three decimals are not taken as edits.
      CWindowGroupFloor old;
      const bool hadOld = m_groups[i].FindFloor(j, old);
      const double shown[4] = {hadOld ? old.m_dFloorHeight : group.m_dFloorHeight,
                               hadOld ? old.m_dSillHeight : group.m_dSillHeight,
                               hadOld ? old.m_dWindowHeight : group.m_dWindowHeight,
                               hadOld ? old.m_dWindowWidth : group.m_dWindowWidth};
      double v[4] = {0, 0, 0, 0};  // floor height, sill, window height, width
      for (int c = 0; c < 4; ++c) {
        CString text = info != nullptr ? info->GetSubItem(c) : CString();
        // Cell 2, the window height, is shown with nine decimals, so it is compared in that form;
        // against the shorter text an untouched 1.23456 would look edited.
        if (text == (c == 2 ? TrimmedWindowHeight(shown[c]) : Trimmed(shown[c]))) {
          v[c] = shown[c];
          continue;
        }
        // A changed cell by the rule of its value (the record's limits included).
        double typed = 0;
        // A NaN fails typed >= 0 as well. Text that is no number or is negative gets the fixed
        // message of its column; a number the rule refuses gets the rule's own words.
        const bool number = ParseRealText(text, typed) && typed >= 0;
        const char* fault = number ? WindowValueFault(kCellValues[c], typed) : nullptr;
        if (!number || fault != nullptr) {
          // The index is asked for only after expanding, since that changes which rows are listed.
          m_grid.Expand(root);
          int index = m_grid.NodeToIndex(child);
          m_grid.EnsureVisible(index, FALSE);
          m_grid.SelectNode(child);
          TellRefusal(number ? CString("加亮行") + fault : CString(kMessages[c]), {});
          return false;
        }
        v[c] = typed;
      }
      // Exact comparison works because untouched cells carry their exact old value. With standards
      // 3, 0.9, 1.8 and 1.5, typing window height 2.1 on floor 5 stores an override with all four
      // values; typing 1.8 again drops it. Whether a group gets saved is decided by IsSameParams,
      // not by the modified flag.
      if (v[0] != group.m_dFloorHeight || v[1] != group.m_dSillHeight ||
          v[2] != group.m_dWindowHeight || v[3] != group.m_dWindowWidth) {
        CWindowGroupFloor f;
        f.m_nFloor = j;
        f.m_dFloorHeight = v[0];
        f.m_dSillHeight = v[1];
        f.m_dWindowWidth = v[3];
        f.m_dWindowHeight = v[2];
        group.m_floors.Add(f);
        modified = true;
      }
    }
    m_groups[i] = group;
    m_groups[i].m_bModified = modified;
  }
  return true;
}

// False means only that the window's drawing is not confirmed as current. A refused cell or a
// failed write shows its own message and still returns true. withMessage governs just the success
// box.
bool CDlgEditWin::SaveChanges(bool withMessage) {
  // The groups are blocks of the window's drawing: written only while it is
  // the current one (and so the one locked).
  if (!m_docTie.ConfirmCurrent(*this)) return false;
  // A modeless window's handlers run outside any command, so the document has to be locked before
  // its blocks are written.
  AcApDocument* doc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
  bool locked = doc != nullptr &&
                acDocManager->lockDocument(doc, AcAp::kWrite, NULL, NULL, true) == Acad::eOk;
  if (CommitGrid()) {
    CString failed;
    for (INT_PTR i = 0; i < m_groups.GetSize() && i < m_savedGroups.GetSize(); ++i) {
      const CWindowGroup& g = m_groups[i];
      if (g.IsSameParams(m_savedGroups[i])) continue;
      // The writer replaces the application whole, or refuses before
      // anything is written: a refused group keeps its old record, and the
      // edit stays unsaved in the grid.
      CString why;
      if (WriteWindowGroupXdata(g, &why)) {
        // Updated group by group, so after a partial failure the next save tries only the groups
        // that were refused.
        m_savedGroups[i] = g;
        continue;
      }
      failed += "\n" + WindowGroupNotSavedText(g, why);
    }
    if (!failed.IsEmpty())
      AfxMessageBox("写入窗户参数出错，修改未保存！" + failed, MB_OK | MB_ICONSTOP);
    else if (withMessage)
      MessageBox("修改参数完成!", "Keldar提示", MB_OK | MB_ICONINFORMATION);
  }
  // Reached also when CommitGrid refused a cell, so a lock that was obtained is given back on both
  // paths.
  if (locked) acDocManager->unlockDocument(doc);
  return true;
}

// The gate before picking, renumbering and closing: false tells the caller to stop. Answering no
// returns true and writes nothing.
bool CDlgEditWin::AskToSaveChanges() {
  if (!CommitGrid()) return false;
  // Without equal sizes the groups cannot be compared by index; the error is told and the caller
  // may go on.
  if (m_groups.GetSize() != m_savedGroups.GetSize()) {
    AfxMessageBox("编辑窗户出错！", MB_OK | MB_ICONSTOP);
    return true;
  }
  // The first changed group raises the question and the loop ends there, since SaveChanges writes
  // all changed groups at once.
  for (INT_PTR i = 0; i < m_groups.GetSize(); ++i) {
    if (m_groups[i].IsSameParams(m_savedGroups[i])) continue;
    // A save refused (another drawing current) keeps the window and its edits.
    if (AfxMessageBox("窗户参数被修改，请选择是否保存修改！", MB_YESNO) == IDYES && !SaveChanges(false)) return false;
    break;
  }
  return true;
}

// The window steps aside and the picking runs as a command; the newline ends the command text as
// Enter would.
void CDlgEditWin::OnSelectWindows() {
  if (!AskToSaveChanges()) return;
  HideUntilHostIdle(g_pEditWinDlg);
  SendMsgToAutoCAD("kdEditWinDlg_SelWin\n");
}

void CDlgEditWin::OnRenumber() {
  if (!AskToSaveChanges()) return;
  // Groups read before a renumbering would still hold their old numbers, and a later save could
  // write those back. Clearing also drops edits, so the question has to come first.
  ClearGroups();
  HideUntilHostIdle(g_pEditWinDlg);
  SendMsgToAutoCAD("kdEditWinDlg_ReNameWin\n");
}

void CDlgEditWin::OnSave() { SaveChanges(true); }

// The dialog works on the buffer of m_groups itself, so the array must not be resized while it is
// open. The drawing changes only at the next save; CommitGrid keeps the new difference because it
// starts from a copy of the group.
void CDlgEditWin::OnHeightDiff() {
  CWinGroupDiffDlg dlg(this);
  dlg.m_pGroups = m_groups.GetData();
  dlg.m_nGroups = (int)m_groups.GetSize();
  if (dlg.DoModal() != IDOK) return;
  for (int i = 0; i < m_grid.GetRootCount(); ++i) SetGroupRowText(i);
}

// Puts the chosen values as text into the row of that floor in every group, as if typed, so
// CommitGrid still has to accept them. A group of 2 floors is left alone when floor 3 is chosen.
void CDlgEditWin::OnSameFloor() {
  CFloorParaDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  // Every digit the window height was given with ("%f" kept six decimals:
  // 0.0000004 became 0), as a number the grid takes.
  const CString winHeight = KdFormatFixedExact(dlg.m_dWindowHeight);
  for (int i = 0; i < m_grid.GetRootCount(); ++i) {
    CTreeItem* root = m_grid.GetRootItem(i);
    POSITION pos = m_grid.GetHeadPosition(root);
    for (int j = 1; pos != NULL; ++j) {
      CTreeItem* child = m_grid.GetNextChild(root, pos);
      if (j != dlg.m_nFloor) continue;
      CItemInfo* info = m_grid.GetData(child);
      if (info == nullptr) break;
      if (dlg.m_bFloorHeight) info->SetSubItemText(0, dlg.m_strFloorHeight);
      if (dlg.m_bSillHeight) info->SetSubItemText(1, dlg.m_strSillHeight);
      if (dlg.m_bWindowHeight) info->SetSubItemText(2, winHeight);
      if (dlg.m_bWindowWidth) info->SetSubItemText(3, dlg.m_strWindowWidth);
      m_grid.InvalidateItem(child);
      break;
    }
  }
}

void CDlgEditWin::OnGridRClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  CTreeItem* item = m_grid.GetTreeItem(m_grid.GetSelectedItem());
  if (item == nullptr || m_grid.IsRoot(item)) return;
  CMenu menu;
  if (!menu.LoadMenu(IDM_FLOOR_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  // A group keeps at least one floor row. OnDeleteFloor repeats the test because the command can
  // also reach it through the message map.
  if (m_grid.NumChildren(m_grid.GetParentItem(item)) <= 1)
    popup->EnableMenuItem(ID_DELETE_FLOOR, MF_BYCOMMAND | MF_GRAYED);
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  // With TPM_RETURNCMD the choice is returned and no WM_COMMAND is sent, so the handlers are
  // called here. A dismissed menu returns 0 and matches neither.
  UINT chosen = (UINT)popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                            cursor.x, cursor.y, this);
  if (chosen == ID_DELETE_FLOOR) OnDeleteFloor();
  if (chosen == ID_ADD_FLOOR) OnAddFloor();
}

// Floor numbers are row positions, which is also how CommitGrid counts them: with C41-2 deleted,
// the row C41-3 becomes C41-2.
void CDlgEditWin::RenumberFloorRows(CTreeItem* root) {
  int index = -1;
  for (int i = 0; i < m_grid.GetRootCount(); ++i)
    if (m_grid.GetRootItem(i) == root) index = i;
  if (index < 0 || index >= m_groups.GetSize()) return;
  POSITION pos = m_grid.GetHeadPosition(root);
  for (int j = 1; pos != NULL; ++j) {
    CTreeItem* child = m_grid.GetNextChild(root, pos);
    if (CItemInfo* info = m_grid.GetData(child)) info->SetItemText(FloorLabel(m_groups[index].m_nNumber, j));
    m_grid.InvalidateItem(child);
  }
}

void CDlgEditWin::OnDeleteFloor() {
  CTreeItem* item = m_grid.GetTreeItem(m_grid.GetSelectedItem());
  if (item == nullptr || m_grid.IsRoot(item)) return;
  // Taken before the deletion, because the item cannot be asked for its parent afterwards.
  CTreeItem* root = m_grid.GetParentItem(item);
  if (m_grid.NumChildren(root) <= 1) return;
  m_grid.DeleteItemEx(item, m_grid.NodeToIndex(item));
  RenumberFloorRows(root);
}

// Works from a selected group or any of its floors. The new row has the group's standard values
// and the next number: a group C41 with 7 floors gets C41-8. m_nFloorCount follows at the next
// CommitGrid.
void CDlgEditWin::OnAddFloor() {
  CTreeItem* item = m_grid.GetTreeItem(m_grid.GetSelectedItem());
  if (item == nullptr) return;
  CTreeItem* root = m_grid.IsRoot(item) ? item : m_grid.GetParentItem(item);
  int index = -1;
  for (int i = 0; i < m_grid.GetRootCount(); ++i)
    if (m_grid.GetRootItem(i) == root) index = i;
  if (index < 0 || index >= m_groups.GetSize()) return;
  const CWindowGroup& g = m_groups[index];
  m_grid.InsertItem(root, FloorRow(g.m_nNumber, m_grid.NumChildren(root) + 1, g.m_dFloorHeight,
                                   g.m_dSillHeight, g.m_dWindowHeight, g.m_dWindowWidth));
}

void CDlgEditWin::OnOK() {}  // the hidden default button

// Does not call the base class, whose EndDialog would only hide a modeless dialog, not destroy it.
void CDlgEditWin::OnCancel() {
  if (!AskToSaveChanges()) return;
  CloseEditWinDlg();
}

void CDlgEditWin::OnCloseCommand() { OnCancel(); }

// The base class, and with it the message map, is reached only through the lambda, so m_docTie
// sees each message first.
LRESULT CDlgEditWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_docTie.Dispatch(*this, message, wParam, lParam, {IDOK, IDCANCEL, IDCLOSE},
                           [&] { return CAcUiDialog::WindowProc(message, wParam, lParam); });
}

// The last call the window makes on its object. The object deletes itself unless
// ReleaseModelessWindow has dealt with it, so nothing may touch members after this line.
void CDlgEditWin::PostNcDestroy() {
  if (!ReleaseModelessWindow(this, g_pEditWinDlg)) delete this;
}

// Sees mouse moves over child controls as well, before they are dispatched; moving onto the window
// activates it and sets the flag OnKeepFocus reports.
BOOL CDlgEditWin::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) {
    SetActiveWindow();
    m_bMouseInside = true;
  }
  return CAcUiDialog::PreTranslateMessage(pMsg);
}

LRESULT CDlgEditWin::OnKeepFocus(WPARAM, LPARAM) {
  // Read before the flag is cleared, so the first call after the cursor has left still answers 1
  // and the following one 0. A cursor position that cannot be read counts as outside.
  LRESULT answer = m_bMouseInside ? 1 : 0;
  POINT cursor;
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  if (!GetCursorPos(&cursor) || !client.PtInRect(CPoint(cursor.x, cursor.y))) {
    UpdateData(TRUE);
    m_bMouseInside = false;
  }
  return answer;
}

LRESULT CDlgEditWin::OnDocCreated(WPARAM, LPARAM) {
  ShowWindow(SW_SHOW);
  return 0;
}

LRESULT CDlgEditWin::OnDocToBeDestroyed(WPARAM, LPARAM) {
  // The document being destroyed is still counted, so 1 means the last one is going; OnDocCreated
  // shows the window again.
  if (acDocManager != nullptr && acDocManager->documentCount() == 1) ShowWindow(SW_HIDE);
  return 0;
}

// Answers true at once if the window is already open. The main panel is hidden only after the
// creation succeeded.
bool OpenEditWinDlg(UINT templateId) {
  if (g_pEditWinDlg != nullptr) return true;
  ResourceScope resources;
  if (!CreateModelessWindow(g_pEditWinDlg, templateId, [] {}))
    return false;
  CDlgEditWin* dlg = g_pEditWinDlg;
  if (g_pMainDlg != nullptr && g_pMainDlg->m_hWnd != NULL && g_pMainDlg->IsWindowVisible())
    g_pMainDlg->ShowWindow(SW_HIDE);
  dlg->ShowWindow(SW_SHOW);
  return true;
}

// Closes without asking about unsaved edits; OnCancel does that before calling. ShowPanel is
// handed over to bring the main panel back.
bool CloseEditWinDlg() {
  CloseModelessWindow(g_pEditWinDlg, [](CDlgEditWin&) {}, ShowPanel);
  return true;
}

int OpenEditWinCommand() {
  if (g_pEditWinDlg != nullptr) {
    WindowOnCurrentDrawing(g_pEditWinDlg);
    return RTNORM;
  }
  if (!OpenEditWinDlg()) ShowPanel();
  return RTNORM;
}

int SelectWindowsIntoEditor() {
  if (WindowOnCurrentDrawing(g_pEditWinDlg) == nullptr) return RTNORM;
  // Declared before the prompt so that its destructor acts on every way out from here, a cancelled
  // selection included.
  ShowWindowAtEnd<CDlgEditWin> shown(g_pEditWinDlg);
  // Lets through only block inserts on the window group layer that carry extended data of the
  // KD_TAMBERWIN application: -3 opens the extended data part, 1001 names the application, and the
  // last 0 ends the list. The list is freed below whether or not anything was picked.
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, (const char*)KD_RZ_WINGRP, -3, 1001,
                                 (const char*)KD_TAMBERWIN, 0);
  ArxDbgSelSet set;
  if (set.userSelect("\n选择窗户:", NULL, filter) == ArxDbgSelSet::kSelected) {
    AcDbObjectIdArray ids;
    set.asArray(ids);
    // Tested again because the window may have been closed while the prompt was waiting.
    if (g_pEditWinDlg != nullptr) g_pEditWinDlg->LoadSelection(ids);
  }
  acutRelRb(filter);
  return RTNORM;
}

void SetWindowAnalysisSaveEdits(std::function<void()> saveEdits) {
  WindowAnalysisSaveEdits() = std::move(saveEdits);
}

// Does nothing while no function is set, and reports RTNORM either way.
int RunWindowAnalysisSaveEdits() {
  if (WindowAnalysisSaveEdits()) WindowAnalysisSaveEdits()();
  return RTNORM;
}
