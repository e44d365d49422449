// The panel an analysis hides comes back however the analysis ends: refused
// (its result layer locked) or failed (an allocation failing inside it), the
// panel is shown again and its menu answers.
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

INSTANTIATE_TEST_SUITE_P(Analyses, PanelBack, ::testing::ValuesIn(kAnalyses),
                         [](const ::testing::TestParamInfo<Analysis>& info) { return std::string(info.param.name); });

}  // namespace
