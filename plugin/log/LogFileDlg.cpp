/*
 * Shows the analysis log of the working drawing in one modeless window and lets the user read,
 * highlight, export, insert and delete its entries. FillCheckList reads the stored entries into
 * one vector per record class and adds a list row for each; the list's row map ties a row to its
 * entry number, and the kind text in column 1 selects the vector. Buttons, menu items and
 * selection changes mostly send a command string to the host, which comes back through the LogDlg
 * routines at the end and works on g_pLogFileDlg. Pointers to records stay good only until the
 * next fill.
 */
#include "LogFileDlg.h"

#include <afxdlgs.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "DictStorage.h"
#include "DrawingRecords.h"
#include "FileBeside.h"
#include "DocEvents.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelHooks.h"
#include "ShowAtEnd.h"
#include "acedads.h"
#include "adscodes.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "Failure.h"
#include "kdregistry.h"
#include "CommandLine.h"

// The one open window, or null. Commands can arrive after it has closed, so the routines that use
// it test it first.
CTamberAllLogFileDlg* g_pLogFileDlg = nullptr;

// Used for reading and writing alike, so a stored text that is no whole number from -32767 to
// 32767 is refused.
const KdCodec<int> kLogWindowCoordinateCodec = KdWholeNumberCodec<-32767, 32767>("xpos/ypos");

// x and y are set only when both values are good: with xpos "100" and ypos "abc" the answer is
// false and the caller's values stay as they were.
bool ReadLogWindowCorner(int& x, int& y) {
  int read[2] = {0, 0};
  const char* names[2] = {"xpos", "ypos"};
  for (int i = 0; i < 2; ++i) {
    CString text, why;
    if (!ReadSettingString(names[i], text) ||
        !kLogWindowCoordinateCodec.parse(std::string((const char*)text), read[i], why))
      return false;
  }
  x = read[0];
  y = read[1];
  return true;
}

// The calls are nested so that both checked texts are at hand when the single registry write is
// made.
bool WriteLogWindowCorner(int x, int y) {
  if (!KdTakesBack(kLogWindowCoordinateCodec, x) || !KdTakesBack(kLogWindowCoordinateCodec, y)) return false;
  // Both in one write of the registry: never one without the other.
  return KdWriteChecked<int>(kLogWindowCoordinateCodec, x, [y](const std::string& xText) {
    return KdWriteChecked<int>(kLogWindowCoordinateCodec, y, [&xText](const std::string& yText) {
      return KdRegSetStrings(HKEY_LOCAL_MACHINE, kSettingKey, {{"xpos", xText}, {"ypos", yText}}) ==
             ERROR_SUCCESS;
    });
  });
}

namespace {

const char* const kTotalDict = "Log_TotalCmdNumber";
const char* const kNotesLayer = "KD_RZ_FXSM";

// The row of buttons ends at 130 + 18 = 148 and the detail box starts at 152, so a window cut off
// at the bottom of OK hides just the detail box. The icon labels need SS_NOTIFY, since a static
// control otherwise sends no click to the dialog.
const AFX_DLGITEM kItems[] = {
    DLG_CONTROL("", CTamberAllLogFileDlg::IDC_LIST, WC_LISTVIEW,
                WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 5, 5, 330, 120),
    DLG_LTEXT("相关参数：", -1, 5, 133, 50, 10, 0),
    DLG_CHECKBOX("自动恢复视图", CTamberAllLogFileDlg::IDC_AUTO_RESTORE, 120, 131, 70, 12, 0),
    DLG_CONTROL("", CTamberAllLogFileDlg::IDC_INSERT, WC_STATIC, SS_NOTIFY, 200, 129, 16, 16),
    DLG_CONTROL("", CTamberAllLogFileDlg::IDC_EXPORT, WC_STATIC, SS_NOTIFY, 222, 129, 16, 16),
    DLG_CONTROL("", CTamberAllLogFileDlg::IDC_FOLD, WC_STATIC, SS_NOTIFY, 244, 129, 16, 16),
    {WC_BUTTON, "弹出显示", CTamberAllLogFileDlg::IDC_POPUP, 266, 130, 36, 14, WS_TABSTOP | BS_PUSHBUTTON, 0},
    {WC_BUTTON, "OK", IDOK, 304, 130, 30, 18, WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    DLG_EDITTEXT(CTamberAllLogFileDlg::IDC_DETAIL, 5, 152, 330, 120,
                 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL),
};

const AFX_DLGTEMPLATE kTemplate = {
    CTamberAllLogFileDlg::IDD, "分析日志：", 0, 0, 340, 277,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, "宋体", 9, 0, DLG_ITEMS(kItems)};

// The first item is the popup that holds the two commands; OnListRClick fetches it with
// GetSubMenu(0).
const AFX_MENUITEM kMenu[] = {{MF_POPUP, 0, "LOGFILEDLGPOP"},
                              {MF_STRING, CTamberAllLogFileDlg::ID_DELETE, "删除"},
                              {MF_STRING, CTamberAllLogFileDlg::ID_DELETE_ALL, "全部删除"},
                              {MF_END, 0, NULL}};

// Runs from every constructor, but registers the template and the menu only the first time.
void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kTemplate);
  AfxRegisterMenu(CTamberAllLogFileDlg::IDM_POPUP, kMenu, (int)(sizeof kMenu / sizeof kMenu[0]));
}

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// Answers a pointer into the vector, or null. It dangles once the vector is cleared or grows.
template <class Record>
const Record* FindIn(const std::vector<Record>& list, int entryNumber) {
  for (const Record& record : list)
    if (record.m_nTotalNumber == entryNumber) return &record;
  return nullptr;
}

// Highlights (or not) the handles; answers the handles without an object
// plus the entities that could not be opened.
int Highlight(const AcDbHandleArray& handles, int ticked) {
  AcDbObjectIdArray ids;
  int missing = HandleArrToIdArr(ids, handles);
  // The two failures are added up: of five handles, one without an object and one that cannot be
  // opened give 2.
  return missing + (ticked ? HighlightIdArr(ids) : UnhighlightIdArr(ids));
}

// Cursor and window rectangle are both in screen coordinates. A failed cursor query counts as
// outside.
bool CursorInside(CWnd* wnd) {
  POINT cursor;
  if (!GetCursorPos(&cursor)) return false;
  CRect rect;
  wnd->GetWindowRect(&rect);
  return rect.PtInRect(CPoint(cursor.x, cursor.y)) != FALSE;
}

}  // namespace

// ---- CLogListCtrl ----

void CLogListCtrl::InitColumns() {
  CRect rect;
  GetWindowRect(&rect);
  // The widths are shares of the window's width in whole pixels: 720 gives 48, 237, 260 and 135,
  // together 680, which leaves 40 spare.
  const int w = rect.Width();
  InsertColumn(0, "序", LVCFMT_LEFT, w / 18 + 8);
  InsertColumn(1, "分析类别", LVCFMT_LEFT, 6 * w / 18 - 3);
  InsertColumn(2, "分析时间", LVCFMT_CENTER, 13 * w / 36);
  InsertColumn(3, "相关实体", LVCFMT_LEFT, 7 * w / 36 - 5);
}

// m_rowMap runs parallel to the rows, so both must lose the same index. With entries 3, 7, 9,
// deleting row 1 leaves 3, 9, and row 1 then stands for entry 9.
BOOL CLogListCtrl::DeleteItem(int nItem) {
  if (nItem >= 0 && nItem < m_rowMap.GetSize()) m_rowMap.RemoveAt(nItem);
  return CCheckListCtrl::DeleteItem(nItem);
}

BOOL CLogListCtrl::DeleteAllItems() {
  m_rowMap.RemoveAll();
  return CCheckListCtrl::DeleteAllItems();
}

// Rewrites only the position shown in column 0, counted from 1. The entry numbers in m_rowMap do
// not change.
void CLogListCtrl::Renumber(int from) {
  for (int row = from < 0 ? 0 : from; row < GetItemCount(); ++row)
    SetItemText(row, 0, Decimal(row + 1));
}

// For a row outside the map the answer is false and *number is left alone.
bool CLogListCtrl::GetEntryNumber(int row, int* number) const {
  if (row < 0 || row >= m_rowMap.GetSize()) return false;
  *number = m_rowMap[row];
  return true;
}

int CLogListCtrl::FirstSelectedRow() const {
  POSITION pos = GetFirstSelectedItemPosition();
  return pos == NULL ? -1 : GetNextSelectedItem(pos);
}

// ---- CTamberAllLogFileDlg ----

IMPLEMENT_DYNAMIC(CTamberAllLogFileDlg, CDialog)

BEGIN_MESSAGE_MAP(CTamberAllLogFileDlg, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, OnListItemChanged)
  ON_NOTIFY(NM_RCLICK, IDC_LIST, OnListRClick)
  ON_COMMAND(IDC_INSERT, OnInsert)
  ON_COMMAND(IDC_FOLD, OnFold)
  ON_COMMAND(IDC_EXPORT, OnExportLog)
  ON_COMMAND(IDC_POPUP, OnPopup)
  ON_COMMAND(ID_DELETE, OnDeleteItem)
  ON_COMMAND(ID_DELETE_ALL, OnDeleteAll)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_DOC_CREATED, OnDocMessage)
  ON_MESSAGE(WM_DOC_TO_BE_DESTROYED, OnDocMessage)
  ON_MESSAGE(WM_HOST_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CTamberAllLogFileDlg::CTamberAllLogFileDlg(CWnd* pParent)
    : CDialog(IDD, pParent),
      m_hIcon(NULL),
      m_bMouseInside(false),
      m_nNotify(1),
      m_bAutoRestore(1),
      m_hIcons{NULL, NULL, NULL, NULL},
      m_bExpanded(0),
      m_nFullHeight(0),
      m_nFoldedHeight(0),
      m_bDeleting(0),
      m_bRemembered(0),
      m_pRemembered(nullptr) {
  RegisterResources();
  // ClassOfKind compares against these lists, so they must be filled before any entry is loaded.
  GetAssayKindLists(m_kinds1, m_kinds2);
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDI_SMALL);
}

void CTamberAllLogFileDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INSERT, m_labelInsert);
  DDX_Control(pDX, IDC_FOLD, m_labelFold);
  DDX_Control(pDX, IDC_LIST, m_list);
  DDX_Control(pDX, IDC_EXPORT, m_labelExport);
  DDX_Text(pDX, IDC_DETAIL, m_strDetail);
  DDX_Check(pDX, IDC_AUTO_RESTORE, m_bAutoRestore);
}

BOOL CTamberAllLogFileDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches the list and the labels to their controls;
  // none of them can be used before it.
  CDialog::OnInitDialog();
  m_labelFold.SetTipText("折叠恢复对话框");
  m_labelInsert.SetTipText("插入相关参数");
  m_labelExport.SetTipText("导出日志");
  SetIcon(m_hIcon, FALSE);

  m_list.SetRedraw(FALSE);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                          LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
  m_list.InitColumns();
  m_list.SetRedraw(TRUE);

  if (CWinApp* app = AfxGetApp()) {
    m_hIcons[0] = app->LoadIcon(IDI_UNFOLDED);
    m_hIcons[1] = app->LoadIcon(IDI_FOLDED);
    m_hIcons[2] = app->LoadIcon(IDI_INSERT);
    m_hIcons[3] = app->LoadIcon(IDI_EXPORT);
  }
  // A static control shows an icon only with SS_ICON, so the style comes before the SetIcon calls.
  for (CHotLabel* label : {&m_labelFold, &m_labelInsert, &m_labelExport})
    label->ModifyStyle(0, SS_ICON | SS_CENTERIMAGE);
  m_labelFold.SetIcon(m_hIcons[1]);
  m_labelInsert.SetIcon(m_hIcons[2]);
  m_labelExport.SetIcon(m_hIcons[3]);

  CRect window;
  GetWindowRect(&window);
  m_nFullHeight = window.Height();
  if (CWnd* ok = GetDlgItem(IDOK)) {
    CRect button;
    ok->GetWindowRect(&button);
    // Measured from the window's top to the bottom of OK, both in screen coordinates: a top of 100
    // and a bottom of 340 give 240. Without the button, folding changes nothing.
    m_nFoldedHeight = button.bottom - window.top;
  } else {
    m_nFoldedHeight = m_nFullHeight;
  }
  m_bExpanded = 0;

  // A position no screen has (a damaged value) leaves the window where it is.
  int x = 0, y = 0;
  // Moves the rectangle by the difference: a window at (50,60) with a stored corner of (300,200)
  // shifts by (250,140). It then opens folded.
  if (ReadLogWindowCorner(x, y)) window.OffsetRect(x - window.left, y - window.top);
  MoveWindow(window.left, window.top, window.Width(), m_nFoldedHeight);

  // The list is not filled directly here; the request goes to the host as a command and reaches
  // FillCheckList through LogDlgFillCheckList.
  SendMsgToAutoCAD("LOGDLGFILLCHECKLIST\n");
  UpdateData(FALSE);
  return TRUE;
}

// Only the height changes; corner and width stay. Icon 0 belongs to the unfolded window, icon 1 to
// the folded one.
void CTamberAllLogFileDlg::OnFold() {
  m_bExpanded = m_bExpanded ? 0 : 1;
  m_labelFold.SetIcon(m_bExpanded ? m_hIcons[0] : m_hIcons[1]);
  CRect window;
  GetWindowRect(&window);
  MoveWindow(window.left, window.top, window.Width(),
             m_bExpanded ? m_nFullHeight : m_nFoldedHeight);
}

// The class of a kind name, compared without regard to case. The second list is searched first, so
// a name found in both lists gets its special class and not kGeneral.
CTamberAllLogFileDlg::RecordClass CTamberAllLogFileDlg::ClassOfKind(const CString& kind) const {
  // Matched by position to m_kinds2: a change in the order of that list must be made here too, or
  // entries are read as the wrong record type.
  static const RecordClass kList2[ASSAY_KIND2_COUNT] = {kFacade, kPos, kHeight, kWindow,
                                                        kCompare, kCompare, kFacade};
  for (int i = 0; i < m_kinds2.GetSize() && i < ASSAY_KIND2_COUNT; ++i)
    if (kind.CompareNoCase(m_kinds2[i]) == 0) return kList2[i];
  for (int i = 0; i < m_kinds1.GetSize(); ++i)
    if (kind.CompareNoCase(m_kinds1[i]) == 0) return kGeneral;
  return kNone;
}

namespace {

// Reads the chain into a fresh record; on success its row and a copy.
template <class Record>
int LoadInto(resbuf* chain, CLogListCtrl& list, std::vector<Record>& store) {
  Record record;
  // A chain that cannot be read leaves both the list and the store untouched, so no row is without
  // its record.
  if (!ReadAssayLogChain(chain, record)) return 0;
  record.FillListRow(&list, &list.m_rowMap);
  store.push_back(record);
  return 1;
}

}  // namespace

// Loads entry n as a row and a record. A missing index string is told in a message box, a record
// that cannot be parsed in a note on the command line; other read failures just answer 0.
int CTamberAllLogFileDlg::LoadEntry(int n) {
  AssayLogIndex entry;
  const KdRecordRead read = ReadAssayLogIndex(n, entry);
  if (read == KdRecordRead::Missing) {
    AfxMessageBox("GetFromDictXrecord Error!", MB_OK | MB_ICONSTOP);
    return 0;
  }
  if (read != KdRecordRead::Read) return 0;
  const CString kind = entry.kind;
  resbuf* chain = ReadAssayLogRecordChain(entry);
  if (chain == nullptr) return 0;
  // Stays 1 for kNone: an entry of unknown kind adds no row and is not reported as damaged.
  int result = 1;
  switch (ClassOfKind(kind)) {
    case kFacade: result = LoadInto(chain, m_list, m_facade); break;
    case kPos: result = LoadInto(chain, m_list, m_pos); break;
    case kHeight: result = LoadInto(chain, m_list, m_height); break;
    case kWindow: result = LoadInto(chain, m_list, m_window); break;
    case kCompare: result = LoadInto(chain, m_list, m_compare); break;
    case kGeneral: result = LoadInto(chain, m_list, m_general); break;
    case kNone: break;
  }
  // The chain belongs to this method and is released whether or not the record could be read.
  acutRelRb(chain);
  if (!result) TellNote("\n分析日志第%d条(%s)的记录有误，已跳过！", n, (LPCSTR)kind);
  return result;
}

namespace {

// The entry numbers of the index strings of the working drawing (keys of one
// to nine digits), ascending.
std::vector<int> IndexNumbers() {
  std::vector<int> numbers;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return numbers;
  AcDbObject* obj = nullptr;
  Acad::ErrorStatus es = nod->getAt(kTotalDict, obj, AcDb::kForRead);
  // obj was opened by getAt in its own right, so the parent dictionary can be closed now; obj is
  // closed after the walk.
  nod->close();
  if (es != Acad::eOk) return numbers;
  if (AcDbDictionary* totals = AcDbDictionary::cast(obj)) {
    AcDbDictionaryIterator* it = totals->newIterator();
    for (; it && !it->done(); it->next()) {
      const std::string key = it->name();
      // Nine digits keep the value within an int; ten could exceed 2147483647.
      if (!key.empty() && key.size() <= 9 && key.find_first_not_of("0123456789") == std::string::npos)
        numbers.push_back(std::atoi(key.c_str()));
    }
    delete it;
  }
  obj->close();
  // LoadAll relies on ascending numbers. As text, "10" would come before "2".
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

int CTamberAllLogFileDlg::LoadAll() {
  int total = 0;
  const KdRecordRead read = ReadAssayLogTotal(total);
  if (read == KdRecordRead::Missing) return 0;
  const std::vector<int> numbers = IndexNumbers();
  // A counter that its codec refuses (no number, or one outside the numbers'
  // range) is damage: every entry there counts.
  if (read != KdRecordRead::Read) total = numbers.empty() ? 0 : numbers.back();
  // The numbers up to the counter that have an index string are loaded; the
  // first one without is told once. A damaged store can leave the counter or
  // an index string far beyond the rest, and every number between would each
  // show the message.
  int result = 1;
  int next = 1;  // the lowest number not loaded yet
  bool gapTold = false;
  for (int n : numbers) {
    // Skips zero and repeats: the keys "1" and "01" both read as 1, and the second finds next
    // already at 2.
    if (n < next) continue;
    if (n > total) break;
    // With a counter of 6 and entries 1, 2, 5, 6, the 5 arrives while next is 3: LoadEntry(3)
    // shows the message once, then 5 and 6 load as usual.
    if (n > next && !gapTold) {
      result = LoadEntry(next);
      gapTold = true;
    }
    result = LoadEntry(n);
    next = n + 1;
  }
  // Covers a gap at the end: entries 1 to 4 with a counter of 6 lead to one try at 5. The result
  // is that of the last LoadEntry call, or 1 when there was none.
  if (next <= total && !gapTold) result = LoadEntry(next);
  return result;
}

// Rebuilds the list from the drawing. m_nNotify is 0 meanwhile, so that OnListItemChanged ignores
// the notifications caused by removing and adding rows.
void CTamberAllLogFileDlg::FillCheckList() {
  m_list.SetRedraw(FALSE);
  m_nNotify = 0;
  m_list.DeleteAllItems();
  m_bRemembered = 0;
  // Must be dropped along with the vectors, because it points into one of them.
  m_pRemembered = nullptr;
  m_general.clear();
  m_facade.clear();
  m_pos.clear();
  m_height.clear();
  m_window.clear();
  m_spare.clear();
  m_compare.clear();
  LoadAll();
  m_nNotify = 1;
  m_list.SetRedraw(TRUE);
}

// Finds the record in the vector of its kind. DeleteRow does not erase records, so the pointer
// holds until the next FillCheckList.
const CAssayLog* CTamberAllLogFileDlg::FindRecord(const CString& kind, int entryNumber) const {
  switch (ClassOfKind(kind)) {
    case kGeneral: return FindIn(m_general, entryNumber);
    case kFacade: return FindIn(m_facade, entryNumber);
    case kPos: return FindIn(m_pos, entryNumber);
    case kHeight: return FindIn(m_height, entryNumber);
    case kWindow: return FindIn(m_window, entryNumber);
    case kCompare: return FindIn(m_compare, entryNumber);
    case kNone: break;
  }
  return nullptr;
}

// The casts are right only when the record was found with this same kind, as in OnListItemChanged,
// since the kind alone decides the type.
CString CTamberAllLogFileDlg::DetailText(const CString& kind, const CAssayLog* record) const {
  if (record == nullptr) return CString();
  switch (ClassOfKind(kind)) {
    case kGeneral: return static_cast<const CGeneralAssayLog*>(record)->GetKindText();
    case kFacade: return static_cast<const CFacadeAssayLog*>(record)->GetText();
    case kPos: return static_cast<const CPosAssayLog*>(record)->GetText();
    case kHeight: return static_cast<const CHeightAssayLog*>(record)->GetText();
    case kWindow: return static_cast<const CWindowAssayLog*>(record)->GetText();
    case kCompare: return static_cast<const CCompareAssayLog*>(record)->GetText();
    case kNone: break;
  }
  return CString();
}

void CTamberAllLogFileDlg::OnListItemChanged(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  if (!m_nNotify) return;
  // Brings the state of the check box into m_bAutoRestore, which is tested at the end.
  UpdateData(TRUE);
  CString text;
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  // The texts of all selected entries are joined in row order; the last one found is remembered
  // for its view.
  while (pos != NULL) {
    const int row = m_list.GetNextSelectedItem(pos);
    int number = 0;
    if (!m_list.GetEntryNumber(row, &number)) continue;
    const CString kind = m_list.GetItemText(row, 1);
    const CAssayLog* record = FindRecord(kind, number);
    if (record == nullptr) continue;
    text += DetailText(kind, record);
    m_bRemembered = 1;
    m_pRemembered = record;
  }
  m_strDetail = text;
  SetDlgItemText(IDC_DETAIL, m_strDetail);
  if (m_bAutoRestore) SendMsgToAutoCAD("SHOWOPERATEVIEW\n");
}

// Restores the view of the remembered entry and then forgets it, so a further command finds
// nothing to do. With the check box off the entry is forgotten as well.
void CTamberAllLogFileDlg::ShowOperateView() {
  if (!m_bRemembered || m_pRemembered == nullptr) return;
  UpdateData(TRUE);
  if (m_bAutoRestore) m_pRemembered->RestoreView();
  m_bRemembered = 0;
  m_pRemembered = nullptr;
}

int CTamberAllLogFileDlg::ShowSelectedEntry() {
  const int row = m_list.FirstSelectedRow();
  if (row < 0) return 0;
  int number = 0;
  if (!m_list.GetEntryNumber(row, &number)) return 0;
  // Row text, column and tick state are those the list control recorded, while the entry number
  // comes from the current selection.
  HighlightEntry(m_list.m_strRowText, number, m_list.m_nCol, m_list.m_nToggle);
  return 1;
}

void CTamberAllLogFileDlg::HighlightEntry(const CString& kind, int entryNumber, int column,
                                          int ticked) {
  // Only column 3, the related entities, turns highlighting on or off.
  if (column != 3) return;
  auto act = [&](const AcDbHandleArray& handles) {
    int failed = Highlight(handles, ticked);
    // Missing entities are reported when highlighting only; when it is taken off the count is
    // ignored.
    if (ticked && failed > 0) {
      CString line;
      line.Format("\n警告: 有 %d 个实体未找到,可能已被删除!\n", failed);
      TellNote("%s", (const char*)line);
    }
  };
  AcDbHandleArray handles;
  auto each = [&](const auto& list, auto collect) {
    for (const auto& record : list) {
      if (record.m_nTotalNumber != entryNumber) continue;
      // The array is shared by all passes, so it is emptied first; otherwise handles of an earlier
      // record would be highlighted again.
      handles.removeAll();
      collect(record);
      act(handles);
    }
  };
  switch (ClassOfKind(kind)) {
    case kGeneral:
      each(m_general, [&](const CGeneralAssayLog& r) {
        AppendPairArr(handles, r.m_analysed);
        AppendPairArr(handles, r.m_extra);
        AppendPairArr(handles, r.m_related);
      });
      break;
    case kWindow:
      each(m_window, [&](const CWindowAssayLog& r) { r.GetHighlightHandles(handles); });
      break;
    case kFacade:
      each(m_facade, [&](const CFacadeAssayLog& r) { r.GetHighlightHandles(handles); });
      break;
    case kCompare:
      each(m_compare, [&](const CCompareAssayLog& r) { r.GetHighlightHandles(handles); });
      break;
    case kPos:
      each(m_pos, [&](const CPosAssayLog& r) { r.GetHighlightHandles(handles); });
      break;
    case kHeight:
      each(m_height, [&](const CHeightAssayLog& r) { r.GetHighlightHandles(handles); });
      break;
    case kNone: break;
  }
}

// Deletes the stored entry behind a row and then the row. False means the row has no entry number
// and nothing was removed, which the calling loops use to stop.
bool CTamberAllLogFileDlg::DeleteRow(int row) {
  int number = 0;
  if (!m_list.GetEntryNumber(row, &number)) return false;
  const CString kind = m_list.GetItemText(row, 1);
  if (const CAssayLog* record = FindRecord(kind, number)) {
    m_strDelKind = kind;
    m_strDelKey = Decimal(record->m_nKindNumber);
    m_strDelView = record->m_strViewName;
    m_bDeleting = 1;
    ShowWindow(SW_HIDE);
    // Shows the window again at the end of this block, before the row is removed, also when the
    // deletion throws.
    ShowWindowAtEnd<CTamberAllLogFileDlg> shown(g_pLogFileDlg);
    DeleteAssayLogEntry(m_strDelKind, record->m_nKindNumber, m_strDelView);
  }
  // The row goes even when no record was found for it, so the loops in DeleteSelected and
  // DeleteAll always move on.
  m_list.DeleteItem(row);
  m_list.Renumber(row);
  m_bDeleting = 0;
  return true;
}

void CTamberAllLogFileDlg::DeleteSelected() {
  // The selection is asked for anew each time because rows move up: with rows 1 and 3 selected,
  // deleting 1 turns the old 3 into 2.
  for (int row = m_list.FirstSelectedRow(); row >= 0; row = m_list.FirstSelectedRow())
    if (!DeleteRow(row)) break;
}

void CTamberAllLogFileDlg::DeleteAll() {
  while (m_list.GetItemCount() > 0)
    if (!DeleteRow(0)) break;
}

// Exports the text now shown in the detail box, which covers all selected entries. With no text
// the file dialog does not open.
void CTamberAllLogFileDlg::OnExportLog() {
  CString shown;
  GetDlgItemText(IDC_DETAIL, shown);
  if (shown.IsEmpty()) return;
  CFileDialog dlg(FALSE, "txt", "ParseLog.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, NULL, this);
  if (dlg.DoModal() != IDOK) return;
  // Written beside the chosen file and moved over it: a failure keeps it.
  // output: read by other programs
  if (!WriteFileWhole(dlg.GetPathName(), (const char*)shown, (size_t)shown.GetLength()))
    ReportFileFailure("创建文件失败!", dlg.GetPathName());
}

void CTamberAllLogFileDlg::OnInsert() {
  if (CWnd* edit = GetDlgItem(IDC_DETAIL)) edit->SetFocus();
  SendMsgToAutoCAD("LOGDLGINSERTPARA\n");
}

void CTamberAllLogFileDlg::OnPopup() {
  UpdateData(TRUE);
  AfxMessageBox(m_strDetail, MB_OK | MB_ICONINFORMATION);
}

void CTamberAllLogFileDlg::OnDeleteItem() { SendMsgToAutoCAD("LOGDLGDELITEM\n"); }

void CTamberAllLogFileDlg::OnDeleteAll() { SendMsgToAutoCAD("kdDelAllLogItem\n"); }

void CTamberAllLogFileDlg::OnListRClick(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  // Without a selected row the delete commands would have nothing to act on, so no menu appears.
  if (m_list.GetItemCount() == 0 || m_list.FirstSelectedRow() < 0) return;
  CMenu menu;
  if (!menu.LoadMenu(IDM_POPUP)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

// Empty on purpose of the modeless window: the base version calls EndDialog, which would only hide
// it. Enter therefore does nothing.
void CTamberAllLogFileDlg::OnOK() {}

void CTamberAllLogFileDlg::OnCancel() { OnClose(); }

void CTamberAllLogFileDlg::OnClose() {
  // Windows parks a minimised window at about (-32000,-32000). The codec would accept those
  // numbers, so the corner must not be saved in that state.
  if (!IsIconic()) {
    CRect window;
    GetWindowRect(&window);
    WriteLogWindowCorner(window.left, window.top);
  }
  // The window object may be deleted in this call, so no member may be touched afterwards, here or
  // in the callers.
  CloseLogFileDlg();
}

// The rows and records belong to one drawing, so the window closes when a document is created or
// about to be destroyed.
LRESULT CTamberAllLogFileDlg::OnDocMessage(WPARAM, LPARAM) {
  OnClose();
  return 1;
}

LRESULT CTamberAllLogFileDlg::OnKeepFocus(WPARAM, LPARAM) {
  // Answers with the state found at the previous check; m_bMouseInside is refreshed only further
  // down. A 1 lets the window keep the focus.
  LRESULT answer = m_bMouseInside ? 1 : 0;
  // The corner kept as it is, so that a close that cannot write loses nothing.
  if (!IsIconic()) {
    try {
      CRect window;
      GetWindowRect(&window);
      int x = 0, y = 0;
      // The host sends this message again and again, so the registry is written only when the
      // corner differs from the stored one or none can be read.
      if (!ReadLogWindowCorner(x, y) || x != window.left || y != window.top)
        WriteLogWindowCorner(window.left, window.top);
    } catch (const std::bad_alloc&) {
    }
  }
  m_bMouseInside = CursorInside(this);
  return answer;
}

// Activates the window as soon as the mouse moves over it and notes whether the cursor is inside,
// for OnKeepFocus.
BOOL CTamberAllLogFileDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE) {
    if (CursorInside(this)) {
      SetActiveWindow();
      m_bMouseInside = true;
    } else {
      m_bMouseInside = false;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// Last message of the window. The object was made with new and deletes itself here unless
// ReleaseModelessWindow has dealt with it.
void CTamberAllLogFileDlg::PostNcDestroy() {
  if (!ReleaseModelessWindow(this, g_pLogFileDlg)) delete this;
}

// ---- Global routines ----

int OpenLogFileDlg(UINT templateId) {
  // An open window counts as success; a second one is never made.
  if (g_pLogFileDlg != nullptr) return 1;
  ResourceScope resources;
  const ModelessMade made = MakeModelessWindow(g_pLogFileDlg, templateId, [] { CloseLogFileDlg(); }, [] {
    return new CTamberAllLogFileDlg(acedGetAcadFrame());
  });
  if (made != ModelessMade::kWhole) {
    TellFailure("\n不能创建对话框.\n");  // memory short is std::bad_alloc, told by the guard
    return 0;
  }
  g_pLogFileDlg->ShowWindow(SW_SHOW);
  return 1;
}

int CloseLogFileDlg() {
  return DestroyModelessWindow(g_pLogFileDlg) ? 1 : 0;
}

// Opens the window, or brings back the one that is minimised or hidden and refills it. A new
// window asks for its own fill in OnInitDialog, so that path returns early. The answer is 1 even
// when creation fails, as the user has been told.
int OpenLogChecklist() {
  CWaitCursor wait;
  if (g_pLogFileDlg == nullptr) {
    if (!OpenLogFileDlg()) AfxMessageBox("\n创建对话框失败!", MB_OK | MB_ICONSTOP);
    return 1;
  }
  if (g_pLogFileDlg->IsIconic()) {
    g_pLogFileDlg->SetForegroundWindow();
    g_pLogFileDlg->ShowWindow(SW_SHOWNORMAL);
  } else if (!g_pLogFileDlg->IsWindowVisible()) {
    g_pLogFileDlg->ShowWindow(SW_SHOW);
  }
  SendMsgToAutoCAD("LOGDLGFILLCHECKLIST\n");
  return 1;
}

void InsertAnalysisNotes() {
  CTamberAllLogFileDlg* dlg = g_pLogFileDlg;
  if (dlg == nullptr) return;
  // A copy, so the text stays the same while the user picks the point, whatever happens in the
  // window.
  CString text = dlg->m_strDetail;
  MakePanelTextStyleCurrent();
  AddNewLayer(kNotesLayer);
  text.Trim();
  if (text.IsEmpty()) return;
  CStringArray lines;
  Str2StrArr(text, lines, '\n');
  ads_point pick;
  if (acedGetPoint(NULL, "\n请输入插入点: ", pick) != RTNORM) return;
  // Text heights are multiplied by 1000 in a millimetre drawing. A title height of 5 and a text
  // height of 3 become 5000 and 3000: the first line lies 7500 below the pick and each further one
  // 4500 lower.
  const double f = g_pMainDlg != nullptr && g_pMainDlg->m_nUnitScale == 1000 ? 1000.0 : 1.0;
  const double ht = g_pMainDlg != nullptr ? f * g_pMainDlg->m_dTitleTextHeight : 0.0;
  const double hb = g_pMainDlg != nullptr ? f * g_pMainDlg->m_dTextHeight : 0.0;
  AcDbObjectId id;
  MakeText(AcGePoint3d(pick[0], pick[1], pick[2]), "分析说明", ht, 0.0, id);
  double y = pick[1] - 1.5 * ht;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CString line = lines[i];
    line.Trim();
    // Blank lines are dropped without moving y, so they leave no gap.
    if (line.IsEmpty()) continue;
    MakeText(AcGePoint3d(pick[0], y, pick[2]), line, hb, 0.0, id);
    y -= 1.5 * hb;
  }
}

// ---- Host commands ----

void LogDlgFillCheckList() {
  if (g_pLogFileDlg != nullptr && g_pLogFileDlg->m_hWnd != NULL) g_pLogFileDlg->FillCheckList();
}

void LogDlgAnswerCheckList() {
  if (g_pLogFileDlg != nullptr && g_pLogFileDlg->m_hWnd != NULL) g_pLogFileDlg->ShowSelectedEntry();
}

void LogDlgInsertPara() {
  CTamberAllLogFileDlg* dlg = g_pLogFileDlg;
  if (g_pMainDlg == nullptr || dlg == nullptr || dlg->m_hWnd == NULL) return;
  if (dlg->m_strDetail.IsEmpty()) return;
  // Hidden so that the point can be picked in the drawing; the guard below shows it again on every
  // way out, including a cancelled pick.
  dlg->ShowWindow(SW_HIDE);
  ShowWindowAtEnd<CTamberAllLogFileDlg> shown(g_pLogFileDlg);
  // Declared after the window guard and so destroyed first: the settings are back before the
  // window reappears.
  ActVars vars;
  vars.KeepSettings();
  vars.Quiet();
  InsertAnalysisNotes();
  // The notes' layer, made current by the routine, stays so.
  CString layer;
  if (GetSysVar("CLAYER", layer) && layer.CompareNoCase(kNotesLayer) == 0) vars.StayOn(kNotesLayer);
}

void LogDlgDeleteItem() {
  if (g_pLogFileDlg != nullptr && g_pLogFileDlg->m_hWnd != NULL) g_pLogFileDlg->DeleteSelected();
}

void LogShowOperateView() {
  if (g_pLogFileDlg != nullptr && g_pLogFileDlg->m_hWnd != NULL) g_pLogFileDlg->ShowOperateView();
}

// Answers RTNORM without a window and 0 after the deletion.
int LogDeleteAllItems() {
  if (g_pLogFileDlg == nullptr || g_pLogFileDlg->m_hWnd == NULL) return RTNORM;
  g_pLogFileDlg->DeleteAll();
  return 0;
}

// Registers the opener for the panel and the window for document events. The first function reads
// g_pLogFileDlg at each call, so it follows the window being opened and closed.
void RegisterLogWindow() {
  SetPanelBody(kBodyLogChecklist, OpenLogChecklist);
  RegisterDocWindow(kDocWndAnalysisLog, [] { return (CWnd*)g_pLogFileDlg; },
                    [] { CloseLogFileDlg(); });
}
