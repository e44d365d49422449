// Every modeless window that works on a drawing belongs to it. Each window is
// opened on a sample drawing (the beginning of its sample script) and a second
// drawing is made current: the window's buttons, the notifications of its
// edits, lists, check boxes and other controls, and the commands that reach
// the window typed there, refuse with a box naming the window's drawing (the
// exact number of boxes); a timer does nothing. Then
// the window's drawing is closed: the window goes with it, and its buttons are
// no more. The second drawing gets nothing of the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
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
     "KD_RZ_SFX", 2, {{"@dlg CSinglePointDlg click 495", 1}, {"@dlg CSinglePointDlg type 278 25", 2}}},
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
     "KD_RZ_TSFX", 2, {{"@dlg CGdtsDlg type 604 5", 1}, {"@dlg CGdtsDlg click 606", 1}}},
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
     "KD_RZ_BLT", 4, {{"@dlg CPlotRatioDlg type 519 3", 1}}},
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

class TiedWindowTest : public ::testing::TestWithParam<TiedWindow> {};

TEST_P(TiedWindowTest, NothingOfItReachesAnotherDrawing) {
  const TiedWindow& w = GetParam();
  std::vector<std::string> script = SampleUpTo(w.sample, w.cutAfter);
  Append(script, w.more);
  script.push_back("@new");
  Append(script, w.presses);
  Append(script, w.typed);
  size_t refusals = w.refusals;
  for (const auto& notice : w.notices) {
    script.push_back(notice.first);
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
