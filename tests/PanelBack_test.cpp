// The panel an analysis hides comes back however the analysis ends: refused
// (its result layer locked), failed (an allocation failing inside it), whole
// or cancelled, the panel is shown again and its menu answers; so does the
// panel a window hides when the window closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "KdDirs.h"
#include "OutsideProgram.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

struct Analysis {
  const char* name;
  const char* sample;   // its lines before `cut` set the panel (and lay what the analysis reads)
  const char* drawing;
  const char* cut;
  std::vector<std::string> lines;  // the analysis and its answers
  const char* layer;               // the result layer locked
  std::vector<std::string> after = {};  // the window it opened closed (the panel shown with it)
};

void PrintTo(const Analysis& a, std::ostream* os) { *os << a.name; }

const Analysis kAnalyses[] = {
    {"spfx", "samples/single-point.scr", "samples/site.dxf", "spfx", {"spfx", "ALL", "", "10,40", ""}, "KD_RZ_SFX",
     {"@dlg CSinglePointDlg close"}},
    {"mlfx", "samples/along-line.scr", "samples/site.dxf", "mlfx",
     {"mlfx", "ALL", "", "2", "C", "1,39.5", "3,40.5", "", "1.35", ""}, "KD_RZ_MFX"},
    {"mpfx", "samples/area.scr", "samples/site.dxf", "mpfx", {"mpfx", "ALL", "", "2", "0,20", "40,38", "1.35", ""},
     "KD_RZ_MFX"},
    {"LMAREAPT", "samples/facade.scr", "samples/site.dxf", "LMAREAPT",
     {"LMAREAPT", "ALL", "", "0,40", "40,40", "0", "18", "2"}, "KD_RZ_MFX"},
    {"dsx", "samples/isochrones.scr", "samples/site.dxf", "dsx",
     {"dsx", "ALL", "", "0,20", "40,38", "1.35", "1", "60"}, "KD_RZ_MFX"},
    {"LOCMAPLINE", "samples/isochrones.scr", "samples/site.dxf", "dsx", {"LOCMAPLINE", "2", "ALL", "", "1.35"},
     "KD_RZ_SML"},
    {"NEWTIMELINE", "samples/isochrones.scr", "samples/site.dxf", "dsx", {"NEWTIMELINE", "60", "ALL", "", "1.35"},
     "KD_RZ_SML"},
    {"PARTMAPLINE", "samples/isochrones.scr", "samples/site.dxf", "dsx",
     {"PARTMAPLINE", "60", "ALL", "", "1.35", "0,20", "40,38"}, "KD_RZ_SML"},
    {"chfx", "samples/windows.scr", "samples/site.dxf", "chfx", {"chfx", "ALL", "", "ALL", ""}, "KD_RZ_WINFX",
     {"@dlg CWindowAnalysisDlg close"}},
    {"jzwgdfx", "samples/height.scr", "samples/height-site.dxf", "@menu 32845", {"jzwgdfx"}, "KD_RZ_TSFX",
     {"@dlg CGdtsDlg close"}},
    // The panel's items that hide it and type their command: its return waits
    // for the typed command's end.
    {"menu_chfx", "samples/windows.scr", "samples/site.dxf", "chfx", {"@menu 32843", "ALL", "", "ALL", ""},
     "KD_RZ_WINFX", {"@dlg CWindowAnalysisDlg close"}},
    {"menu_yyfx", "samples/shadows.scr", "samples/site.dxf", "yyfx", {"@menu 32839", "ALL", "", "0"},
     "KD_RZ_SHADE"},
    {"menu_bfx", "samples/single-point.scr", "samples/site.dxf", "spfx", {"@menu 32831", "50,50", "90"}, "0"},
};

// The sample's lines before the cut, then `inside` around the analysis, the
// window closed, the panel dumped and its 单点分析 menu item chosen.
std::vector<std::string> Script(const Analysis& a, const std::string& before, const std::string& after) {
  std::vector<std::string> script = ReadLines(SourceFile(a.sample));
  script.erase(std::find(script.begin(), script.end(), a.cut), script.end());
  if (!before.empty()) script.push_back(before);
  script.insert(script.end(), a.lines.begin(), a.lines.end());
  if (!after.empty()) script.push_back(after);
  script.insert(script.end(), a.after.begin(), a.after.end());
  script.insert(script.end(), {"@dlg Ctamberdlg dump", "@menu 32840"});
  return script;
}

// The panel shown after the analysis (its last dump not hidden) and its menu
// answering: 单点分析 types spfx.
void ExpectPanelBack(const CadhostRun& run) {
  const std::string window = u8"[window] Ctamberdlg \"Keldar日照分析\"";
  const size_t dump = run.output.rfind(window);
  ASSERT_NE(std::string::npos, dump) << run.output;
  EXPECT_EQ("\n", run.output.substr(dump + window.size(), 1)) << run.output.substr(dump, 200);
  EXPECT_EQ(std::string::npos, run.output.find("no window shows command 32840")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"命令: spfx", dump)) << run.output.substr(dump);
}

class PanelBack : public ::testing::TestWithParam<Analysis> {};

TEST_P(PanelBack, ARefusedAnalysisShowsThePanelAgain) {
  const Analysis& a = GetParam();
  const std::string locked = ::testing::TempDir() + "kd_panel_back_" + a.name + ".dxf";
  std::remove(locked.c_str());
  {
    kdhost::HostFixture host(SourceFile(a.drawing));
    ASSERT_TRUE(CKDLayer::MakeLayer(a.layer, 7, "Continuous", -3));
    ASSERT_TRUE(CKDLayer::SetIsLocked(a.layer, true));
    host.Run({"@save " + locked});
  }
  const CadhostRun run = RunCadhost(Script(a, "", ""), {locked});
  EXPECT_NE(std::string::npos, run.output.find(u8"图层" + std::string(a.layer) + u8"已锁定，命令未执行！")) << run.output;
  ExpectPanelBack(run);
  std::remove(locked.c_str());
}

TEST_P(PanelBack, AFailedAnalysisShowsThePanelAgain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#endif
  const Analysis& a = GetParam();
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  // The analysis's allocations counted, then one of them failing at a few
  // points through it.
  const CadhostRun counted =
      RunCadhostThrough(preload, Script(a, "@failalloc count", "@failalloc count"), {SourceFile(a.drawing)});
  // The second count's line (the first starts the count; the last line is the
  // allocator's word at exit).
  long count = -1;
  const std::regex line("failalloc: ([0-9]+) allocations");
  for (auto it = std::sregex_iterator(counted.output.begin(), counted.output.end(), line);
       it != std::sregex_iterator(); ++it)
    count = std::stol((*it)[1]);
  ASSERT_LT(100, count) << counted.output;
  for (long n : {count / 8, count / 2}) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
    const CadhostRun run =
        RunCadhostThrough(preload, Script(a, "@failalloc " + std::to_string(n), "@failalloc off"),
                          {SourceFile(a.drawing)});
    // Told as memory, unless a library's reserve answered the failure and
    // the analysis ended whole (the allocator tells the reserves taken).
    const bool reserveAnswered = std::regex_search(run.output, std::regex("at exit [0-9]+ failed, [0-9]+ refused, [1-9]"));
    EXPECT_TRUE(reserveAnswered || run.output.find(u8"内存不足") != std::string::npos) << run.output;
    ExpectPanelBack(run);
  }
}

// Whole, and cancelled at its first prompt.
TEST_P(PanelBack, AWholeOrCancelledAnalysisShowsThePanelAgain) {
  const Analysis& a = GetParam();
  std::vector<std::vector<std::string>> runs = {a.lines};
  if (a.lines.size() > 1) runs.push_back({a.lines.front(), "^C"});
  for (const std::vector<std::string>& lines : runs) {
    SCOPED_TRACE(lines.size() == a.lines.size() ? "whole" : "cancelled");
    Analysis run = a;
    run.lines = lines;
    if (lines.size() != a.lines.size()) run.after.clear();   // no window was opened
    ExpectPanelBack(RunCadhost(Script(run, "", ""), {SourceFile(a.drawing)}));
  }
}

INSTANTIATE_TEST_SUITE_P(Analyses, PanelBack, ::testing::ValuesIn(kAnalyses),
                         [](const ::testing::TestParamInfo<Analysis>& info) { return std::string(info.param.name); });

// The routines an outside LISP routine starts with (the analysis guard alone,
// or the guard and the routine typed): the panel they hide comes back when
// the typed entry ends, here refused as the routine is not loaded.
TEST(PanelBackAtIdle, AGuardThatHandsOverShowsThePanelWhenTheEntryEnds) {
  for (const char* entry : {"yylk", "winfx", "YYFX2", "kdMSR2", "(c:kdMSR2)"}) {
    SCOPED_TRACE(entry);
    Analysis a = kAnalyses[0];
    a.lines = {entry};
    a.after.clear();
    ExpectPanelBack(RunCadhost(Script(a, "", ""), {SourceFile(a.drawing)}));
  }
}

// The windows that hide the panel while open show it at their close, however
// they are closed: the close box, Escape, their drawing closing.
TEST(PanelBackAtIdle, AWindowShowsThePanelAtItsCloseWhateverClosesIt) {
  struct Window {
    const char* name;
    const char* sample;
    const char* cut;
    std::vector<std::string> open;
  } windows[] = {
      {"CZdfxDlg", "samples/obstruction.scr", "Zdfx", {"Zdfx"}},
      {"CWindowAnalysisDlg", "samples/windows.scr", "chfx", {"chfx", "ALL", "", "ALL", ""}},
      {"CWindowCompareDlg", "samples/windows.scr", "chfx", {"kdWinCompare"}},
      {"CSimulationDlg", "samples/simulation.scr", "kdEmluator", {"kdEmluator", "@timer CSimulationDlg"}},
  };
  for (const Window& w : windows) {
    const std::string dlg = std::string("@dlg ") + w.name;
    for (const std::vector<std::string>& close :
         {std::vector<std::string>{dlg + " close"}, {dlg + " key escape"}, {"@new", "@doc 1", "@close"}}) {
      SCOPED_TRACE(std::string(w.name) + ": " + close.back());
      Analysis a = {w.name, w.sample, "samples/site.dxf", w.cut, w.open, "", close};
      a.lines.push_back(dlg + " dump");
      const CadhostRun run = RunCadhost(Script(a, "", ""), {SourceFile(a.drawing)});
      EXPECT_NE(std::string::npos, run.output.find(u8"[window] " + std::string(w.name))) << run.output;
      ExpectPanelBack(run);
    }
  }
}

// The windows that hide themselves while a typed entry they start runs show
// themselves again however the entry ends: whole, cancelled at its prompt,
// refused (typed while a command waits at a point prompt, so that it never
// runs), failed (an allocation failing in the act or the entry).
struct OwnHide {
  const char* name;
  const char* window;
  std::vector<std::string> (*open)();   // opens the window
  std::string click;
  std::vector<std::string> answers;      // the entry's answers when it runs whole
};

void PrintTo(const OwnHide& h, std::ostream* os) { *os << h.name; }

std::vector<std::string> SampleUpTo(const char* sample, const std::string& last, const std::string& project = "") {
  std::vector<std::string> lines;
  for (std::string& line : ReadLines(SourceFile(sample))) {
    if (line.rfind("@file project.dat", 0) == 0) line = "@file " + project;
    lines.push_back(line);
    if (line == last) break;
  }
  return lines;
}

std::vector<std::string> WindowEditor() {
  std::vector<std::string> lines = SampleUpTo("samples/windows.scr", "@dlg CLayWindow click 2");
  lines.push_back("kdEditWin");
  return lines;
}

std::vector<std::string> WindowAnalysis() {
  std::vector<std::string> lines = SampleUpTo("samples/windows.scr", "chfx");
  lines.insert(lines.end(), {"ALL", "", "ALL", ""});
  return lines;
}

// One a test: the tests may run at once.
std::string PlotRatioProject() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return ::testing::TempDir() + "kd_own_hides_" + name + ".dat";
}

std::vector<std::string> PlotRatio() {
  std::vector<std::string> lines = SampleScriptAnsweringFiles("samples/envelope.scr", PlotRatioProject());
  const std::vector<std::string> ratio =
      SampleUpTo("samples/plotratio.scr", "@dlg CEnvelopeDlg click 546", PlotRatioProject());
  lines.insert(lines.end(), ratio.begin(), ratio.end());
  return lines;
}

const OwnHide kOwnHides[] = {
    {"editor_select", "CDlgEditWin", WindowEditor, "@dlg CDlgEditWin click 631", {"ALL", ""}},
    {"editor_renumber", "CDlgEditWin", WindowEditor, "@dlg CDlgEditWin click 632", {"ALL", "", "", ""}},
    {"plot_ratio_by_height", "CPlotRatioDlg", PlotRatio, "@dlg CPlotRatioDlg click 552", {}},
    {"analysis_select", "CWindowAnalysisDlg", WindowAnalysis, "@dlg CWindowAnalysisDlg click 6", {"ALL", ""}},
    {"analysis_table", "CWindowAnalysisDlg", WindowAnalysis, "@dlg CWindowAnalysisDlg click 301", {"100,60"}},
};

// The window's last dump shows it.
void ExpectWindowBack(const OwnHide& h, const CadhostRun& run) {
  const std::string window = "[window] " + std::string(h.window) + " \"";
  const size_t dump = run.output.rfind(window);
  ASSERT_NE(std::string::npos, dump) << run.output;
  const std::string line = run.output.substr(dump, run.output.find('\n', dump) - dump);
  EXPECT_EQ(std::string::npos, line.find(" hidden")) << run.output.substr(dump > 3000 ? dump - 3000 : 0);
}

class OwnHideBack : public ::testing::TestWithParam<OwnHide> {};

TEST_P(OwnHideBack, TheWindowComesBackHoweverTheEntryEnds) {
  const OwnHide& h = GetParam();
  const std::string dump = std::string("@dlg ") + h.window + " dump";
  std::vector<std::vector<std::string>> ends = {h.answers, {"LINE", "100,100", h.click, "110,100", ""}};
  ends.front().insert(ends.front().begin(), h.click);
  if (!h.answers.empty()) ends.push_back({h.click, "^C"});
  for (std::vector<std::string>& end : ends) {
    SCOPED_TRACE(end.front() + " .. " + end.back());
    std::vector<std::string> script = h.open();
    script.insert(script.end(), end.begin(), end.end());
    script.push_back(dump);
    ExpectWindowBack(h, RunCadhost(script, {SourceFile("samples/site.dxf")}));
  }
}

TEST_P(OwnHideBack, TheWindowComesBackWhenAnAllocationFails) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#endif
  const OwnHide& h = GetParam();
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  auto script = [&](const std::string& before, const std::string& after) {
    std::vector<std::string> lines = h.open();
    lines.push_back(before);
    lines.push_back(h.click);
    lines.insert(lines.end(), h.answers.begin(), h.answers.end());
    lines.insert(lines.end(), {after, std::string("@dlg ") + h.window + " dump"});
    return lines;
  };
  const CadhostRun counted = RunCadhostThrough(preload, script("@failalloc count", "@failalloc count"),
                                               {SourceFile("samples/site.dxf")});
  long count = -1;
  const std::regex line("failalloc: ([0-9]+) allocations");
  for (auto it = std::sregex_iterator(counted.output.begin(), counted.output.end(), line);
       it != std::sregex_iterator(); ++it)
    count = std::stol((*it)[1]);
  ASSERT_LT(0, count) << counted.output;
  // A failure in the host's own reading of the script stops the script: no
  // dump follows, that run shows nothing of the window.
  int shown = 0;
  for (long n = count / 16 + 1; n <= count; n += count / 16 + 1) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
    const CadhostRun run = RunCadhostThrough(preload, script("@failalloc " + std::to_string(n), "@failalloc off"),
                                             {SourceFile("samples/site.dxf")});
    if (run.output.find(u8"脚本已中止") != std::string::npos) continue;
    ++shown;
    ExpectWindowBack(h, run);
  }
  EXPECT_LT(0, shown);
}

INSTANTIATE_TEST_SUITE_P(Windows, OwnHideBack, ::testing::ValuesIn(kOwnHides),
                         [](const ::testing::TestParamInfo<OwnHide>& info) { return std::string(info.param.name); });

}  // namespace
