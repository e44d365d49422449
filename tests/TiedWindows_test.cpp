// Every modeless window that works on a drawing belongs to it. Each window is
// opened on a sample drawing (the beginning of its sample script) and a second
// drawing is made current: the window's buttons, the keys, clicks and choices
// on its edits, lists, check boxes and other controls, and the commands that
// reach the window typed there, refuse with a box naming the window's drawing
// (the exact number of boxes) and leave every control as it was (its dump
// after each is the one before); a timer does nothing. Then
// the window's drawing is closed: the window goes with it, and its buttons are
// no more. The second drawing gets nothing of the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "DocumentTie.h"
#include "EditListCtrl.h"
#include "LatLonEdit.h"
#include "acedhost.h"
#include "afxcmn.h"
#include "headless.h"
#include "razod60.h"

namespace {

struct TiedWindow {
  const char* name;
  const char* drawing;
  const char* sample;    // its lines up to the first one equal to cutAfter
  const char* cutAfter;  // open the window with results
  std::vector<std::string> more;
  const char* window;
  std::vector<std::string> presses;  // buttons and the answers of their prompts
  std::vector<std::string> typed;    // commands that reach the window
  const char* layer;                 // where they draw ("": nothing)
  size_t refusals;                   // boxes the presses and commands show
  // Notifications of each kind the window handles (typing into an edit: a box
  // a key; a check box, a choice in a list or combo box, a list edit, a
  // trackbar, a label clicked: one box each) and a timer (none).
  std::vector<std::pair<std::string, size_t>> notices = {};
};

void PrintTo(const TiedWindow& w, std::ostream* os) { *os << w.name; }

const TiedWindow kWindows[] = {
    {"window_analysis", "samples/site.dxf", "samples/windows.scr", "@dlg CWindowAnalysisDlg dump", {},
     "CWindowAnalysisDlg",
     {"@dlg CWindowAnalysisDlg click 301", "100,60", "@dlg CWindowAnalysisDlg click 303", "-150,0",
      "@dlg CWindowAnalysisDlg click 4"},
     {"(winmodi_drawtable)", "100,60", "WINANAVDRAW", "-150,0", "chfx", "ALL", ""},
     "KD_RZ_WINFX", 6, {{"@dlg CWindowAnalysisDlg click 642", 1}}},
    {"window_compare", "samples/site.dxf", "samples/windows.scr", "@dlg CLayWindow click 2",
     {"kdWinCompare", "@dlg CWindowCompareDlg click 564", "R", "C", "-1,39", "81,60", "",
      "@dlg CWindowCompareDlg click 565", "R", "C", "9,-1", "31,16", "", "@dlg CWindowCompareDlg click 566",
      "R", "ALL", "", "@dlg CWindowCompareDlg click 567"},
     "CWindowCompareDlg",
     {"@dlg CWindowCompareDlg click 525", "100,60"},
     {"WincompareTable", "100,60"},
     "KD_RZ_WINFX", 2, {{"@dlg CWindowCompareDlg choose 222 #1", 1}}},
    {"single_point", "samples/site.dxf", "samples/single-point.scr", "60,40", {""}, "CSinglePointDlg",
     {"@dlg CSinglePointDlg click 1", "80,40", ""},
     {"spfx", "80,40", ""},
     "KD_RZ_SFX", 2, {{"@dlg CSinglePointDlg click 495", 1}, {"@dlg CSinglePointDlg type 278 25", 2}, {"@dlg CSinglePointDlg key tab", 1}}},
    {"obstruction", "samples/site.dxf", "samples/obstruction.scr", "@dlg CZdfxDlg dump", {}, "CZdfxDlg",
     {"@dlg CZdfxDlg click 626", "100,60"},
     {"ZDFXDRAWTABLE", "100,60"},
     "KD_RZ_ZDFX", 2, {{"@dlg CZdfxDlg edit 624 1 20", 1}}},
    {"line_compare", "samples/site.dxf", "samples/multifloor.scr", "@dlg CSetMLayParaDlg dump", {},
     "CSetMLayParaDlg",
     {"@dlg CSetMLayParaDlg click 518", "150,60", "@dlg CSetMLayParaDlg click 509"},
     {"MLSPDLGDRAWTABLE", "150,60"},
     "KD_RZ_DIMLINECMP", 3, {{"@dlg CSetMLayParaDlg choose 579 #1", 1}, {"@dlg CSetMLayParaDlg click 574", 1}, {"@dlg CSetMLayParaDlg type 494 3", 1}}},
    {"point_compare", "samples/site.dxf", "samples/multifloor.scr", "@dlg CSetMLayParaPTDlg dump", {},
     "CSetMLayParaPTDlg",
     {"@dlg CSetMLayParaPTDlg click 518", "150,-60", "@dlg CSetMLayParaPTDlg click 508", "80,39", ""},
     {"MPTDLGDRAWTABLE", "150,-60"},
     "KD_RZ_DCDDCMP", 3, {{"@dlg CSetMLayParaPTDlg choose 588 #1", 1}, {"@dlg CSetMLayParaPTDlg click 587", 1}}},
    {"height_inference", "samples/height-site.dxf", "samples/height.scr", "@dlg CGdtsDlg set 602 100",
     {"@dlg CGdtsDlg click 592", "R", "C", "-1,-1", "101,13", "", "@dlg CGdtsDlg click 565", "R", "C",
      "-1,-46", "101,-32", "", "@dlg CGdtsDlg click 594", "R", "20,-2", "", ""},
     "CGdtsDlg",
     {"@dlg CGdtsDlg click 601"},
     {"(gdtsBldgH)"},
     "KD_RZ_TSFX", 2, {{"@dlg CGdtsDlg type 604 5", 1}, {"@dlg CGdtsDlg click 606", 1}, {"@dlg CGdtsDlg type 571 60", 2}}},
    {"position_inference", "samples/site.dxf", "samples/position-inference.scr", "@dlg CWztsDlg set 597 5", {},
     "CWztsDlg",
     {"@dlg CWztsDlg click 601"},
     {"wztsOutput"},
     "KD_RZ_TSFX", 2, {{"@dlg CWztsDlg type 571 5", 1}, {"@dlg CWztsDlg click 604", 1}}},
    {"envelope", "samples/site.dxf", "samples/envelope.scr", "@timer", {"@dlg CEnvelopeDlg choose 530 #0"},
     "CEnvelopeDlg",
     {"@dlg CEnvelopeDlg click 531", "@dlg CEnvelopeDlg click 545", "100,100", "@dlg CEnvelopeDlg click 4",
      "180,100"},
     {"DrawPlot", "DrawGeneTable", "180,100"},
     "KD_RZ_BLT", 5, {{"@dlg CEnvelopeDlg choose 530 #0", 1}}},
    // The search still running when the drawing closes: it stops with the
    // window (its output buttons wait for the search).
    {"envelope_running", "samples/site.dxf", "samples/envelope.scr", "@pump until CEnvelopeDlg 530 lines 3", {},
     "CEnvelopeDlg",
     {"@dlg CEnvelopeDlg click 531"},
     {"DrawPlot"},
     "KD_RZ_BLT", 1},
    {"plot_ratio", "samples/site.dxf", "samples/envelope.scr", "@timer",
     {"@dlg CEnvelopeDlg choose 530 #0", "@dlg CEnvelopeDlg click 546"},
     "CPlotRatioDlg",
     {"@dlg CPlotRatioDlg click 525", "300,100", "@dlg CPlotRatioDlg click 588", "530,100"},
     {"kdDrawVolTable", "300,100", "kdgdtl", "530,100"},
     "KD_RZ_BLT", 4, {{"@dlg CPlotRatioDlg type 519 3", 1}, {"@dlg CPlotRatioDlg click 509 1 1", 1}}},
    {"simulation", "samples/site.dxf", "samples/simulation.scr", "@dlg CSimulationDlg dump", {}, "CSimulationDlg",
     {"@dlg CSimulationDlg click 616", "ALL", ""},
     {"kdSelectRenderModel", "ALL", ""},
     "", 2, {{"@dlg CSimulationDlg set 32931 3", 1}, {"@dlg CSimulationDlg type 211 5", 1}, {"@dlg CSimulationDlg click 201", 1}}},
};

// The sample's lines up to the first one equal to the given one.
std::vector<std::string> SampleUpTo(const char* sample, const std::string& last) {
  std::vector<std::string> lines = ReadLines(SourceFile(sample));
  auto end = std::find(lines.begin(), lines.end(), last);
  EXPECT_NE(lines.end(), end) << sample << ": " << last;
  if (end != lines.end()) lines.erase(end + 1, lines.end());
  return lines;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The window's dumps in the output, in order: its line (which may follow a
// prompt) and its controls' lines.
std::vector<std::string> Dumps(const std::string& output, const std::string& window) {
  std::vector<std::string> dumps;
  bool in = false;
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(from, end - from);
    from = end + 1;
    const size_t at = line.find("[window] " + window + " ");
    if (at != std::string::npos) {
      dumps.push_back(line.substr(at) + "\n");
      in = true;
    } else if (in && line.rfind("  ", 0) == 0) {
      dumps.back() += line + "\n";
    } else {
      in = false;
    }
  }
  return dumps;
}

class TiedWindowTest : public ::testing::TestWithParam<TiedWindow> {};

TEST_P(TiedWindowTest, NothingOfItReachesAnotherDrawing) {
  const TiedWindow& w = GetParam();
  std::vector<std::string> script = SampleUpTo(w.sample, w.cutAfter);
  Append(script, w.more);
  script.push_back("@new");
  const std::string dump = std::string("@dlg ") + w.window + " dump";
  script.push_back(dump);
  Append(script, w.presses);
  Append(script, w.typed);
  script.push_back(dump);
  size_t refusals = w.refusals;
  for (const auto& notice : w.notices) {
    script.push_back(notice.first);
    script.push_back(dump);
    refusals += notice.second;
  }
  script.push_back("@timer");
  script.push_back("@doc 1");
  script.push_back("@close");
  Append(script, w.presses);
  const std::string saved = ::testing::TempDir() + "kd_tied_" + w.name + ".dxf";
  CadhostRun run = RunCadhost(script, {SourceFile(w.drawing)}, saved);

  // Refused in the second drawing with the window's drawing named.
  std::string drawing = w.drawing;
  drawing = drawing.substr(drawing.rfind('/') + 1);
  EXPECT_EQ(refusals, Count(run.output, u8"”属于图形" + drawing + u8",请切换到该图形后再操作!")) << run.output;
  // Each refused act left the window as it was: every control's text and state.
  std::vector<std::string> dumps = Dumps(run.output, w.window);
  ASSERT_LE(w.notices.size() + 2, dumps.size()) << run.output;
  dumps.erase(dumps.begin(), dumps.end() - (w.notices.size() + 2));   // those of the other drawing
  EXPECT_EQ(dumps[0], dumps[1]) << "the buttons and commands";
  for (size_t i = 0; i < w.notices.size(); ++i) EXPECT_EQ(dumps[0], dumps[i + 2]) << w.notices[i].first;
  // Closed with its drawing.
  size_t presses = 0;
  for (const std::string& line : w.presses) presses += line.rfind("@dlg ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(presses, Count(run.output, std::string("no open window \"") + w.window + "\"")) << run.output;

  ASSERT_EQ("", DxfCheck(saved)) << run.output;
  kdhost::HostFixture host(saved);
  if (*w.layer != 0) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(w.layer, ids);
    EXPECT_EQ(0, ids.length()) << w.layer << "\n" << run.output;
  }
}

std::string Name(const ::testing::TestParamInfo<TiedWindow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Windows, TiedWindowTest, ::testing::ValuesIn(kWindows), Name);

}  // namespace

// ---- Every kind of control of a tied window, while another drawing is current ----
// A person's act that the tie refuses leaves the window exactly as it was:
// each case is run on a window of another drawing (its boxes counted, every
// control's text and state the same before and after) and then on the
// window's own drawing, where the same lines change what they change.

namespace {

enum {
  IDD_TIED = 9301,
  kText = 101, kNumber, kLat, kLon, kCheck, kMetre, kMillimetre, kTerm, kHours, kDays, kRows, kCells, kTrack,
  kSpin, kDate,
};

const AFX_DLGITEM kTiedItems[] = {
    DLG_EDITTEXT(kText, 10, 10, 60, 14, ES_AUTOHSCROLL),
    DLG_EDITTEXT(kNumber, 10, 30, 60, 14, ES_AUTOHSCROLL),
    DLG_EDITTEXT(kLat, 10, 50, 90, 14, 0),
    DLG_EDITTEXT(kLon, 10, 70, 90, 14, 0),
    DLG_CHECKBOX("显示", kCheck, 10, 90, 60, 10, 0),
    DLG_RADIOBUTTON("米", kMetre, 10, 105, 30, 10, WS_GROUP | WS_TABSTOP),
    DLG_RADIOBUTTON("毫米", kMillimetre, 50, 105, 30, 10, 0),
    DLG_COMBOBOX(kTerm, 10, 120, 60, 80, CBS_DROPDOWNLIST | WS_GROUP),
    DLG_COMBOBOX(kHours, 80, 120, 60, 80, CBS_DROPDOWN),
    DLG_LISTBOX(kDays, 150, 10, 60, 50, 0),
    DLG_CONTROL("", kRows, WC_LISTVIEW, LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                150, 70, 120, 60),
    DLG_CONTROL("", kCells, WC_LISTVIEW, LVS_REPORT | WS_BORDER | WS_TABSTOP, 280, 10, 200, 80),
    DLG_CONTROL("", kTrack, TRACKBAR_CLASS, WS_TABSTOP, 280, 100, 100, 20),
    DLG_CONTROL("", kSpin, UPDOWN_CLASS, 0, 390, 100, 12, 20),
    DLG_CONTROL("", kDate, DATETIMEPICK_CLASS, WS_TABSTOP, 280, 130, 100, 14),
    DLG_DEFPUSHBUTTON("确定", IDOK, 10, 150, 40, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 60, 150, 40, 14, 0),
};
const AFX_DLGTEMPLATE kTiedTemplate = {IDD_TIED, "结果", 0, 0, 500, 170, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0,
                                       "宋体", 9, 0, DLG_ITEMS(kTiedItems)};

class CTiedControlsDlg : public CDialog {
 public:
  CTiedControlsDlg() : CDialog(IDD_TIED), tie([this] { DestroyWindow(); }) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    number.SubclassDlgItem(kNumber, this);
    lat.SubclassDlgItem(kLat, this);
    lon.SubclassDlgItem(kLon, this);
    rows.SubclassDlgItem(kRows, this);
    cells.SubclassDlgItem(kCells, this);
    SetDlgItemText(kText, "120");
    number.SetValue(60);
    lat.SetDms(0, 39, 54, 27);
    lon.SetDms(0, 116, 28, 0);
    CheckDlgButton(kCheck, 1);
    CheckRadioButton(kMetre, kMillimetre, kMetre);
    auto* term = (CComboBox*)GetDlgItem(kTerm);
    auto* hours = (CComboBox*)GetDlgItem(kHours);
    auto* days = (CListBox*)GetDlgItem(kDays);
    for (const char* t : {"冬至", "大寒"}) term->AddString(t);
    term->SetCurSel(0);
    for (const char* t : {"1", "2", "3"}) hours->AddString(t);
    hours->SetWindowText("2");
    for (const char* t : {"1日", "2日", "3日"}) days->AddString(t);
    days->SetCurSel(0);
    rows.InsertColumn(0, "楼", LVCFMT_LEFT, 100);
    for (int i = 0; i < 3; ++i) rows.InsertItem(i, CString(char('A' + i)));
    for (int c = 0; c < 3; ++c) cells.InsertColumn(c, "层", LVCFMT_LEFT, 60);
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) {
        const CString text(std::to_string(10 * (i + 1) + c).c_str());
        c == 0 ? cells.InsertItem(i, text) : cells.SetItemText(i, c, text);
      }
    auto* track = (CSliderCtrl*)GetDlgItem(kTrack);
    track->SetRange(0, 10);
    track->SetPos(3);
    auto* spin = (CSpinButtonCtrl*)GetDlgItem(kSpin);
    spin->SetRange32(0, 10);
    spin->SetPos(2);
    ((CDateTimeCtrl*)GetDlgItem(kDate))->SetTime(COleDateTime(2024, 1, 20, 8, 0, 0));
    tie.TieToCurrent();
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return tie.Dispatch(*this, message, wParam, lParam, {IDCANCEL},
                        [&] { return CDialog::WindowProc(message, wParam, lParam); });
  }
  void OnOK() override {}
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const NMHDR* nm = (const NMHDR*)lParam;
    if (nm->idFrom == kRows && nm->code == LVN_ENDLABELEDIT) {   // a row's label takes the text
      *pResult = TRUE;
      return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }
  // Every control's text and state: texts, checks, choices, rows with their
  // states, positions, and the cell editor when one is open.
  std::string State() {
    std::string s;
    for (CWnd* c = GetWindow(GW_CHILD); c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
      CString text;
      c->GetWindowText(text);
      s += std::to_string(c->GetDlgCtrlID()) + " \"" + (const char*)text + "\"";
      char kind[32] = "";
      ::GetClassName(c->m_hWnd, kind, sizeof kind);
      const std::string k = kind;
      if (k == WC_BUTTON) s += " check=" + std::to_string(c->SendMessage(BM_GETCHECK));
      if (k == WC_COMBOBOX) s += " sel=" + std::to_string(c->SendMessage(CB_GETCURSEL));
      if (k == WC_LISTBOX) s += " sel=" + std::to_string(c->SendMessage(LB_GETCURSEL));
      if (k == TRACKBAR_CLASS) s += " pos=" + std::to_string(((CSliderCtrl*)c)->GetPos());
      if (k == UPDOWN_CLASS) s += " pos=" + std::to_string(((CSpinButtonCtrl*)c)->GetPos());
      if (k == WC_LISTVIEW) {
        auto* list = (CListCtrl*)c;
        for (int i = 0; i < list->GetItemCount(); ++i) {
          s += " [";
          for (int col = 0; col < 3; ++col) s += std::string(list->GetItemText(i, col)) + ",";
          s += std::to_string(list->GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED)) + "]";
        }
        for (CWnd* e = c->GetWindow(GW_CHILD); e != nullptr; e = e->GetWindow(GW_HWNDNEXT)) {
          if (auto* editor = dynamic_cast<CCellEdit*>(CWnd::FromHandlePermanent(e->m_hWnd))) {
            editor->GetWindowText(text);
            s += " editor " + std::to_string(editor->GetItem()) + "," + std::to_string(editor->GetSubItem()) + " \"" +
                 std::string(text) + "\"";
          }
        }
      }
      s += "\n";
    }
    return s;
  }
  CKDNumEdit number;
  CLatEdit lat;
  CLonEdit lon;
  CListCtrl rows;
  CEditListCtrl cells;
  CDocumentTie tie;
};

struct ControlCase {
  const char* what;
  std::vector<std::string> lines;
  size_t boxes;   // on a window of another drawing
  bool changes;   // on the window's own drawing
};

// Lines on the window "tied"; the angle edits' menu commands are 32513
// (纬度置0 / 经度置0) and 32514 (度置0, the degrees being the current field).
const ControlCase kControlCases[] = {
    {"characters into an edit", {"@dlg tied type 101 25"}, 2, true},
    {"Backspace in an edit", {"@dlg tied key backspace 101"}, 1, true},
    {"Delete in an edit", {"@dlg tied key home 101", "@dlg tied key delete 101"}, 2, true},
    {"an edit set", {"@dlg tied set 101 30"}, 2, true},
    {"an edit emptied", {"@dlg tied set 101 \"\""}, 1, true},
    {"paste, cut and undo keys", {"@dlg tied key ctrl+v 101", "@dlg tied key ctrl+x 101", "@dlg tied key ctrl+z 101"},
     3, false},
    {"characters into a number edit", {"@dlg tied type 102 7"}, 1, true},
    {"the latitude typed", {"@dlg tied type 103 12"}, 2, true},
    {"the longitude stepped by a key", {"@dlg tied key up 104"}, 1, true},
    {"the latitude stepped by the wheel", {"@dlg tied click 103", "@mouse tied 103 5,5 wheel -120"}, 2, true},
    {"the degrees zeroed from the latitude's menu",
     {"@dlg tied click 103", "@mouse tied 103 5,5 rdown", "@popup 32514", "@mouse tied 103 5,5 rup"}, 2, true},
    {"the longitude zeroed from its menu",
     {"@dlg tied click 104", "@mouse tied 104 5,5 rdown", "@popup 32513", "@mouse tied 104 5,5 rup"}, 2, true},
    {"a check box clicked", {"@dlg tied check 105 0"}, 1, true},
    {"a check box by the space bar", {"@dlg tied key space 105"}, 1, true},
    {"a radio button clicked", {"@dlg tied check 107"}, 1, true},
    {"a radio button by an arrow key", {"@dlg tied key up 107"}, 1, true},
    {"a combo box choice", {"@dlg tied choose 108 #1"}, 1, true},
    {"a combo box choice by keys", {"@dlg tied key up 108"}, 1, true},
    {"an editable combo box set", {"@dlg tied set 109 3"}, 1, true},
    {"an editable combo box typed", {"@dlg tied type 109 8"}, 1, true},
    {"a list box choice", {"@dlg tied choose 110 #2"}, 1, true},
    {"a list box choice by keys", {"@dlg tied key up 110"}, 1, true},
    {"a list row chosen", {"@dlg tied choose 111 2"}, 1, true},
    {"a list row's label edited", {"@dlg tied edit 111 1 Z"}, 1, true},
    {"a list cell clicked (its editor opened)", {"@dlg tied click 112 1 1"}, 1, true},
    {"a trackbar moved", {"@dlg tied set 113 7"}, 1, true},
    {"an up-down control moved", {"@dlg tied set 114 5"}, 1, true},
    {"a date picker set", {"@dlg tied set 115 2024-12-22"}, 1, true},
    {"Enter (OK does not pass)", {"@dlg tied key enter 101"}, 1, false},
};

class TiedControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxRegisterScriptVerbs();
    AfxRegisterDialogTemplate(&kTiedTemplate);
    dlg = new CTiedControlsDlg;
    ASSERT_TRUE(dlg->Create(IDD_TIED));
    dlg->SetScriptName("tied");
  }
  void TearDown() override {
    if (dlg != nullptr && dlg->m_hWnd != NULL) dlg->DestroyWindow();
    delete dlg;
  }
  kdhost::HostFixture host;
  CTiedControlsDlg* dlg = nullptr;
};

TEST_F(TiedControlsTest, ARefusedActLeavesEveryControlAsItWas) {
  const std::string title = headless::GbkToUtf8(host.Document()->docTitle());
  const std::string box = u8"窗口“结果”属于图形" + title + u8",请切换到该图形后再操作!";
  host.Run("@new");
  for (const ControlCase& c : kControlCases) {
    const std::string before = dlg->State();
    const std::string shown = host.Run(c.lines);
    EXPECT_EQ(before, dlg->State()) << c.what << "\n" << shown;
    EXPECT_EQ(c.boxes, Count(shown, box)) << c.what << "\n" << shown;
  }
  // On its own drawing each line acts (where the control has such a path).
  host.Run("@doc 1");
  for (const ControlCase& c : kControlCases) {
    const std::string before = dlg->State();
    const std::string shown = host.Run(c.lines);
    EXPECT_EQ(c.changes, before != dlg->State()) << c.what << "\n" << before << shown;
    EXPECT_EQ(0u, Count(shown, box)) << c.what << "\n" << shown;
  }
}

// An edit open when another drawing became current: its keys are refused too.
TEST_F(TiedControlsTest, AnOpenCellEditorTakesNoKeyFromAnotherDrawing) {
  const std::string title = headless::GbkToUtf8(host.Document()->docTitle());
  const std::string box = u8"窗口“结果”属于图形" + title + u8",请切换到该图形后再操作!";
  host.Run("@dlg tied click 112 0 1");
  ASSERT_NE(nullptr, dlg->cells.GetDlgItem(1001));
  host.Run("@new");
  const std::string before = dlg->State();
  const std::string shown = host.Run(std::vector<std::string>{"@dlg tied type 1001 9", "@dlg tied key enter 1001",
                                                               "@dlg tied key tab 1001", "@dlg tied key down 1001"});
  EXPECT_EQ(before, dlg->State()) << shown;
  EXPECT_EQ(4u, Count(shown, box)) << shown;
}

}  // namespace
