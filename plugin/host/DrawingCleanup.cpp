/*
 * Erases analysis results from the drawing and switches their layers, driven by one category
 * table. In the window, ticking a row types a layer call, while the erase button stores filter
 * chains in m_filters and types the ClearScr command. That command takes the joined chain, selects
 * and erases the matches, then queues a call that shows the result layers again. The keyword
 * function builds its chain from the same table or from two extra filters, and applies it to what
 * the user selects. Row numbers tie the texts, the table, the list box and the keyword branches
 * together, so they must change together.
 */
#include "DrawingCleanup.h"

#include "Refusal.h"

#include "DrawingToolHooks.h"
#include "HostCommandLine.h"
#include "ModelessCreate.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "ShowAtEnd.h"
#include "acdocman.h"
#include "acedads.h"
#include "acutads.h"
#include "dezad60.h"
#include "razod60.h"
#include "rxmfcapi.h"

CClearScr* g_pClearScrDlg = nullptr;

const char* const kClearCategoryTexts[kClearCategoryCount] = {
    "棒影",     "阴影分析",     "窗户分析",     "单点分析",           "多点分析",
    "遮挡分析", "等时线",       "等时线网格",   "包络体推算",         "高度推算，位置推算",
    "多层单点比较", "多层沿线比较", "圆锥面",   "建筑物标注",         "图例",
    "图面说明", "分析说明"};

namespace {

const char kSfxApp[] = "ztamberspbh";

// One alternative of a category: every given test must hold.
struct FilterLine {
  const char* types;     // group 0, null: any type
  const char* layer;     // group 8
  const char* block;     // group 2, null: any
  int appTest;           // 1: carries kSfxApp, -1: does not, 0: no test
  const char* notTypes;  // types excluded, null: none
};

// A category matches when one of its lines does. Entries past lineCount are zeroed and have a null
// layer, so they must not reach AddLine.
struct Category {
  const char* layers;  // layer text for showing and hiding
  FilterLine lines[3];
  int lineCount;
};

// Row 3 shows why the lines are split: TEXT on KD_RZ_SFX matches with the application data (second
// line) or without it (third line), but a polyline carrying that data matches neither and stays.
const Category kCategories[kClearCategoryCount] = {
    {"KD_RZ_SHADLINE", {{"*POLYLINE,TEXT,LINE,INSERT", "KD_RZ_SHADLINE", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_SHADE", {{"LWPOLYLINE", "KD_RZ_SHADE", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_WINFX;KD_RZ_WINGRP;",
     {{"*POLYLINE,TEXT,LINE", "KD_RZ_WINFX", nullptr, 0, nullptr},
      {"INSERT", "KD_RZ_WINFX", "tambertimeb", 0, nullptr},
      {"*POLYLINE,TEXT,LINE,INSERT", "KD_RZ_WINGRP", nullptr, 0, nullptr}},
     3},
    {"KD_RZ_SFX",
     {{"INSERT", "KD_RZ_SFX", "sptamber", 0, nullptr},
      {"TEXT", "KD_RZ_SFX", nullptr, 1, nullptr},
      {"*POLYLINE,TEXT,HATCH,INSERT", "KD_RZ_SFX", nullptr, -1, nullptr}},
     3},
    {"KD_RZ_MFX;KD_RZ_RZSJBZ",
     {{"TEXT,LINE", "KD_RZ_MFX", nullptr, 0, nullptr},
      {"*polyline,TEXT,LINE", "KD_RZ_RZSJBZ", nullptr, 0, nullptr}},
     2},
    {"KD_RZ_ZDFX", {{"TEXT,LINE", "KD_RZ_ZDFX", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_SML;KD_RZ_DIMSML",
     {{"*polyline,TEXT,LINE", "KD_RZ_SML", nullptr, 0, nullptr},
      {"*polyline,TEXT,LINE", "KD_RZ_DIMSML", nullptr, 0, nullptr}},
     2},
    {"KD_RZ_SML_NETWORK", {{"*polyline,TEXT,LINE", "KD_RZ_SML_NETWORK", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_BLT", {{"*POLYLINE,LINE,TEXT,3DFACE,REGION,HATCH", "KD_RZ_BLT", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_TSFX", {{"INSERT,*POLYLINE,TEXT,LINE", "KD_RZ_TSFX", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_DCDDCMP", {{"*POLYLINE,TEXT,LINE,INSERT", "KD_RZ_DCDDCMP", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_DIMLINECMP",
     {{"*POLYLINE,TEXT,LINE,INSERT,CIRCLE", "KD_RZ_DIMLINECMP", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_CONE", {{"TEXT,3DFACE,LINE", "KD_RZ_CONE", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_JZBG", {{nullptr, "KD_RZ_JZBG", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_TL",
     {{"*POLYLINE,TEXT,LINE,INSERT,CIRCLE,HATCH,MTEXT", "KD_RZ_TL", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_TMSM", {{"*POLYLINE,TEXT,LINE,INSERT,CIRCLE", "KD_RZ_TMSM", nullptr, 0, nullptr}}, 1},
    {"KD_RZ_FXSM", {{"*POLYLINE,TEXT,LINE,INSERT,CIRCLE", "KD_RZ_FXSM", nullptr, 0, nullptr}}, 1},
};

// The keyword-only filters of c:kdClear.
const FilterLine kNotInsertOnSfx = {nullptr, "KD_RZ_SFX", nullptr, 0, "INSERT"};
// Commas separate alternatives in a selection filter pattern, unlike the semicolons in
// Category.layers, which go to SETLAYERONOFF.
const FilterLine kIsochroneLayers = {nullptr, "KD_RZ_SML,KD_RZ_SML_NETWORK,KD_RZ_MFX,KD_RZ_DIMSML",
                                     nullptr, 0, nullptr};

// Chain under construction: appends to the tail.
class ChainBuilder {
 public:
  // Takes a single node or a whole chain. Null is skipped, so a row without a filter adds nothing.
  void Add(resbuf* rb) {
    if (rb == nullptr) return;
    if (m_head == nullptr) m_head = rb;
    else m_tail->rbnext = rb;
    // A category filter arrives as many linked nodes. The tail must move to the last one, or the
    // next Add would overwrite a link and lose the rest.
    m_tail = rb;
    while (m_tail->rbnext != nullptr) m_tail = m_tail->rbnext;
  }
  // A plain 0 ends the argument list of acutBuildList, so group 0 has to be passed as RTDXF0.
  void Text(int code, const char* text) { Add(acutBuildList(code == 0 ? RTDXF0 : code, text, 0)); }
  void Operator(const char* op) { Text(-4, op); }
  // Hands the chain to the caller and leaves the builder empty. The builder has no destructor that
  // frees nodes, so what was added must be taken and released.
  resbuf* Take() {
    resbuf* head = m_head;
    m_head = m_tail = nullptr;
    return head;
  }

 private:
  resbuf* m_head = nullptr;
  resbuf* m_tail = nullptr;
};

// Row 2's second line becomes "<AND", 0 INSERT, 8 KD_RZ_WINFX, 2 tambertimeb, "AND>". Null or zero
// tests add no node.
void AddLine(ChainBuilder& chain, const FilterLine& line) {
  chain.Operator("<AND");
  if (line.types != nullptr) chain.Text(0, line.types);
  chain.Text(8, line.layer);
  if (line.block != nullptr) chain.Text(2, line.block);
  if (line.notTypes != nullptr) {
    chain.Operator("<NOT");
    chain.Text(0, line.notTypes);
    chain.Operator("NOT>");
  }
  if (line.appTest != 0) {
    if (line.appTest < 0) chain.Operator("<NOT");
    // -3 opens the extended data part and 1001 names the application. For -1 the pair stands
    // between "<NOT" and "NOT>".
    chain.Add(acutBuildList(-3, 1001, kSfxApp, 0));
    if (line.appTest < 0) chain.Operator("NOT>");
  }
  chain.Operator("AND>");
}

resbuf* OperatorChain(const char* op) { return acutBuildList(-4, op, 0); }

// Cancels the command the host waits in.
void CancelWaitingCommand() {
  if (IsHostCommandActive()) CancelCommandLine();
}

// Sent to the current document without echo.
void SendToCurrentDocument(const CString& text) {
  AcApDocument* doc = acDocManager->curDocument();
  // The text is queued and runs after the current command has returned, so layers are switched
  // once the erase is over.
  if (doc != nullptr) acDocManager->sendStringToExecute(doc, text, true, false, false);
}

// CCheckListBox needs the owner-draw and has-strings styles. Without LBS_SORT the rows keep the
// order in which they are added.
const AFX_DLGITEM kClearScrItems[] = {
    {WC_LISTBOX, "", IDC_CLEAR_LIST, 2, 2, 144, 169,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
         LBS_HASSTRINGS,
     0},
    DLG_PUSHBUTTON("彻底清除", IDC_CLEAR_ERASE, 18, 176, 45, 14, 0),
    DLG_PUSHBUTTON("退出", IDCANCEL, 86, 176, 45, 14, 0),
    {WC_BUTTON, "", IDC_CLEAR_TOGGLE, 1, 183, 8, 10, WS_TABSTOP | BS_AUTOCHECKBOX, 0},
};

const AFX_DLGTEMPLATE kClearScrTemplate = {
    IDD_CLEAR_SCR, "图面清除", 0, 0, 148, 193,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, "宋体", 9, 0, DLG_ITEMS(kClearScrItems)};

void RegisterClearScrTemplate() {
  static bool done = false;
  if (done) return;
  done = true;
  AfxRegisterDialogTemplate(&kClearScrTemplate);
}

}  // namespace

const char* ClearCategoryLayers(int row) {
  return row >= 0 && row < kClearCategoryCount ? kCategories[row].layers : "";
}

// The groups stand side by side with no outer operator. Callers must put "<OR" and "OR>" around
// them, because neighbouring groups are otherwise combined with AND and row 2 would need all three
// at once.
resbuf* ClearCategoryFilter(int row) {
  if (row < 0 || row >= kClearCategoryCount) return nullptr;
  ChainBuilder chain;
  for (int i = 0; i < kCategories[row].lineCount; ++i) AddLine(chain, kCategories[row].lines[i]);
  return chain.Take();
}

// Modes as used here: 0 hides and 1 shows a single layer, 4 and 5 do the same for a semicolon
// list, and 2 and 3 hide and show the result layers with the text ALL.
CString LayerSwitchCall(const CString& text, int mode) {
  CString call;
  call.Format("(SETLAYERONOFF \"%s\" %d)\n", (LPCSTR)text, mode);
  return call;
}

IMPLEMENT_DYNAMIC(CClearScr, CAdUiDialog)

BEGIN_MESSAGE_MAP(CClearScr, CAdUiDialog)
  ON_LBN_SELCHANGE(IDC_CLEAR_LIST, OnSelChange)
  ON_LBN_DBLCLK(IDC_CLEAR_LIST, OnDblClk)
  ON_BN_CLICKED(IDC_CLEAR_ERASE, OnErase)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

CClearScr::CClearScr(CWnd* pParent) : CAdUiDialog(IDD_CLEAR_SCR, pParent), m_nToggleAll(1) {}

// Frees chains still stored when the window goes before CLEARSCR has taken them.
CClearScr::~CClearScr() { ReleaseFilters(); }

void CClearScr::DoDataExchange(CDataExchange* pDX) {
  CAdUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CLEAR_LIST, m_list);
  DDX_Check(pDX, IDC_CLEAR_TOGGLE, m_nToggleAll);
}

BOOL CClearScr::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_list. Rows can be added only after it.
  CAdUiDialog::OnInitDialog();
  SetKeldarwareIcon(this);
  for (int row = 0; row < kClearCategoryCount; ++row) m_list.AddString(kClearCategoryTexts[row]);
  return TRUE;
}

void CClearScr::ReleaseFilters() {
  for (int i = 0; i < m_filters.GetSize(); ++i) acutRelRb(m_filters[i]);
  m_filters.RemoveAll();
}

resbuf* CClearScr::TakeJoinedFilter() {
  ChainBuilder chain;
  for (int i = 0; i < m_filters.GetSize(); ++i) chain.Add(m_filters[i]);
  // Emptied without acutRelRb, since the nodes now belong to the joined chain and a later
  // ReleaseFilters would free them twice.
  m_filters.RemoveAll();
  return chain.Take();
}

void CClearScr::OnSelChange() {
  int row = m_list.GetCurSel();
  if (row < 0 || row >= kClearCategoryCount) return;
  bool ticked = m_list.GetCheck(row) != 0;
  CancelWaitingCommand();
  // These rows name two layers and need the list modes. Row 6 ticked sends mode 4, row 0 unticked
  // sends mode 1. A row that gains a second layer must be added here.
  bool list = row == 2 || row == 4 || row == 6;
  int mode = list ? (ticked ? 4 : 5) : (ticked ? 0 : 1);
  SendMsgToAutoCAD(LayerSwitchCall(kCategories[row].layers, mode));
}

void CClearScr::OnDblClk() {
  UpdateData(TRUE);
  bool all = m_nToggleAll != 0;
  for (int row = 0; row < m_list.GetCount(); ++row) m_list.SetCheck(row, all ? 1 : 0);
  CancelWaitingCommand();
  SendMsgToAutoCAD(LayerSwitchCall("ALL", all ? 2 : 3));
  m_nToggleAll = all ? 0 : 1;
  // Writes the flipped value back to the check box. Otherwise the next UpdateData(TRUE) would read
  // the old one and repeat the same direction.
  UpdateData(FALSE);
}

// Leaves m_filters as "<OR", one chain per ticked row, "OR>". With rows 1 and 13 ticked that is
// four entries.
void CClearScr::OnErase() {
  ReleaseFilters();
  m_filters.Add(OperatorChain("<OR"));
  for (int row = 0; row < m_list.GetCount() && row < kClearCategoryCount; ++row) {
    if (m_list.GetCheck(row)) m_filters.Add(ClearCategoryFilter(row));
  }
  // One entry means just the opening "<OR", so nothing was ticked. It is released so that
  // HasFilter turns false and CLEARSCR does nothing.
  if (m_filters.GetSize() == 1) {
    ReleaseFilters();
    TellRefusal("没有选择要清除的类别!", {});
    return;
  }
  m_filters.Add(OperatorChain("OR>"));
  CancelWaitingCommand();
  // Keeps a second click from rebuilding the stored chains before the typed command has taken
  // them.
  GetDlgItem(IDC_CLEAR_ERASE)->EnableWindow(FALSE);
  SendMsgToAutoCAD("ClearScr\n");
}

void CClearScr::OnCancel() {
  CancelWaitingCommand();
  // Ticked rows may have hidden layers, so they are shown again before the window goes.
  SendMsgToAutoCAD(LayerSwitchCall("ALL", 3));
  EndDialog(IDCANCEL);
  // Must stay last, because destroying the window leads to PostNcDestroy, which can delete this
  // object.
  DestroyClearScr();
}

void CClearScr::OnClose() { OnCancel(); }

// AutoCAD asks modeless dialogs with this message; TRUE keeps the focus in the window.
LRESULT CClearScr::OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

void CClearScr::PostNcDestroy() {
  if (!ReleaseModelessWindow(this, g_pClearScrDlg)) delete this;
}

void DestroyClearScr() {
  CloseModelessWindow(g_pClearScrDlg, [](CClearScr&) {}, [] { ShowMainPanel(); });
}

// A second call just shows the existing window, with its ticks as they were.
void STARTCLEAR() {
  if (g_pClearScrDlg != nullptr) {
    g_pClearScrDlg->ShowWindow(SW_SHOW);
    return;
  }
  RegisterClearScrTemplate();
  ResourceScope resources;
  if (MakeModelessWindow(g_pClearScrDlg, IDD_CLEAR_SCR, [] { DestroyClearScr(); },
                         [] { return new CClearScr(acedGetAcadFrame()); }) != ModelessMade::kWhole)
    return;
  g_pClearScrDlg->ShowWindow(SW_SHOW);
}

namespace {

// The cleanup window comes back with its erase button enabled however the
// erase ends.
struct ClearScrBackAtEnd : ShowWindowAtEnd<CClearScr> {
  ClearScrBackAtEnd() : ShowWindowAtEnd(g_pClearScrDlg) {}
  ~ClearScrBackAtEnd() {
    AtScopeEnd([] {
      // The pointer is read again because the window may have gone during the erase.
      if (g_pClearScrDlg != nullptr && g_pClearScrDlg->m_hWnd != NULL)
        if (CWnd* erase = g_pClearScrDlg->GetDlgItem(IDC_CLEAR_ERASE)) erase->EnableWindow(TRUE);
    });
  }
};

}  // namespace

void CLEARSCR() {
  CClearScr* dlg = g_pClearScrDlg;
  // Without a stored filter the selection would take in the whole drawing, so the command stops
  // here.
  if (dlg == nullptr || !dlg->HasFilter()) return;
  CWaitCursor wait;
  // Created before the window is hidden, so a failure in any later step still brings it back.
  ClearScrBackAtEnd back;
  dlg->ShowWindow(SW_HIDE);
  dlg->GetDlgItem(IDC_CLEAR_ERASE)->EnableWindow(FALSE);
  // The window's list is now empty and this function owns the chain, so running the command again
  // erases nothing.
  resbuf* filter = dlg->TakeJoinedFilter();
  AcDbObjectIdArray ids;
  {
    ArxDbgSelSet set;
    set.allSelect(filter);
    set.asArray(ids);
  }
  acutRelRb(filter);
  if (ids.length() > 0) EraseSs(ids);
  // Sent even when nothing matched, since ticking rows may have left layers hidden.
  SendToCurrentDocument(LayerSwitchCall("ALL", 3));
}

int c_kdClear() {
  acedInitGet(0, "Y W M S B D G L C H");
  char answer[134] = "";
  int rc = acedGetKword(
      "\n阴影线Y/窗户分析W/多点M/单点S/单点标注B/等时线D/建筑标注G/多层单点比较L/比较沿线点C/<"
      "回车 全部>",
      answer);
  // Enter gives RTNONE and means all categories. Other results, such as a cancel, end the function
  // with nothing erased.
  if (rc != RTNORM && rc != RTNONE) return RTNORM;
  CString key = answer;
  key.MakeUpper();
  bool all = rc == RTNONE;
  ChainBuilder chain;
  chain.Operator("<OR");
  if (all) {
    for (int row = 0; row < kClearCategoryCount; ++row) chain.Add(ClearCategoryFilter(row));
  } else if (key == "Y") {
    chain.Add(ClearCategoryFilter(1));
  } else if (key == "W") {
    chain.Add(ClearCategoryFilter(2));
  } else if (key == "M") {
    chain.Add(ClearCategoryFilter(4));
  } else if (key == "S") {
    chain.Add(ClearCategoryFilter(3));
  } else if (key == "B") {
    // Unlike S, this leaves block references on the layer alone.
    AddLine(chain, kNotInsertOnSfx);
  } else if (key == "D") {
    AddLine(chain, kIsochroneLayers);
  } else if (key == "G") {
    chain.Add(ClearCategoryFilter(13));
  } else if (key == "L") {
    chain.Add(ClearCategoryFilter(10));
  } else if (key == "C") {
    chain.Add(ClearCategoryFilter(11));
  } else {
    // "H" and anything else has no filter: never select unfiltered.
    acutRelRb(chain.Take());
    return RTNORM;
  }
  chain.Operator("OR>");
  resbuf* filter = chain.Take();
  AcDbObjectIdArray ids;
  {
    ArxDbgSelSet set;
    // If the user selects nothing, ids stays empty. The filter is still released below, and the
    // function returns without erasing or switching layers.
    if (set.userSelect("\n 回车退出 / 选择要删除的部分", nullptr, filter) == ArxDbgSelSet::kSelected)
      set.asArray(ids);
  }
  acutRelRb(filter);
  if (ids.length() == 0) return RTNORM;
  EraseSs(ids);
  // An erase by keyword leaves the layer states as they are.
  if (all) SendToCurrentDocument(LayerSwitchCall("ALL", 3));
  return RTNORM;
}
