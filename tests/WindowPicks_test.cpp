// Picks through a window's buttons and the acts a window refuses.
// Esc at a pick ends it in every window that picks: at the keyword question,
// at the selection after 重选 and at a line's height, nothing is typed after
// it (no pick prompt follows) and no list changes (the window's dump is the
// one before). An act that a window's tie refuses (another drawing current)
// is a refused script line: cadhost exits 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

struct PickWindow {
  const char* name;
  const char* drawing;
  const char* sample;    // its lines up to the first one equal to cutAfter
  const char* cutAfter;  // the window open with its lists picked
  std::vector<std::string> more;
  const char* window;
  std::vector<std::vector<std::string>> escapes;  // each: a pick ended at Esc
  std::vector<std::string> prompts;               // the window's pick prompts
};

void PrintTo(const PickWindow& w, std::ostream* os) { *os << w.name; }

const PickWindow kWindows[] = {
    {"height_inference", "samples/height-site.dxf", "samples/height.scr", "@dlg CGdtsDlg click 601", {},
     "CGdtsDlg",
     {{"@dlg CGdtsDlg click 565", "^C"},
      {"@dlg CGdtsDlg click 592", "^C"},
      {"@dlg CGdtsDlg click 565", "R", "^C"},
      {"@dlg CGdtsDlg click 594", "R", "20,-2", "", "^C"},
      {"@dlg CGdtsDlg click 594", "A", "20,-2", "", "^C"}},
     {u8"请选择要追加的", u8"请选择建筑物！", u8"请选择现状沿线！", u8"请选择窗户！", u8"请选择拟建沿线！"}},
    {"position_inference", "samples/site.dxf", "samples/position-inference.scr", "@dlg CWztsDlg set 597 5", {},
     "CWztsDlg",
     {{"@dlg CWztsDlg click 565", "^C"},
      {"@dlg CWztsDlg click 565", "R", "^C"},
      {"@dlg CWztsDlg click 602", "R", "15,40", "", "^C"},
      {"@dlg CWztsDlg click 603", "R", "^C"}},
     {u8"选择现状建筑:", u8"选择拟建建筑:", u8"选择现状采样线:", u8"选择拟建采样线:", u8"选择窗户:"}},
    {"envelope", "samples/site.dxf", "samples/envelope.scr", "calvolume",
     {"@dlg CEnvelopeDlg click 582", "R", "20,-2", "65,8", "", "@dlg CEnvelopeDlg click 537", "R", "20,52", "65,52",
      ""},
     "CEnvelopeDlg",
     {{"@dlg CEnvelopeDlg click 582", "^C"},
      {"@dlg CEnvelopeDlg click 582", "R", "^C"},
      {"@dlg CEnvelopeDlg click 537", "R", "^C"},
      {"@dlg CEnvelopeDlg click 566", "R", "^C"}},
     {u8"选择现状建筑:", u8"选择窗户:", u8"选择包络体基底:"}},
    {"line_compare", "samples/site.dxf", "samples/multifloor.scr", "@dlg CSetMLayParaDlg set 494 3", {},
     "CSetMLayParaDlg",
     {{"@dlg CSetMLayParaDlg click 502", "^C"},
      {"@dlg CSetMLayParaDlg click 502", "R", "^C"},
      {"@dlg CSetMLayParaDlg click 505", "R", "^C"}},
     {u8"选择要追加的", u8"选择建筑物:", u8"选择分析沿线:"}},
    {"point_compare", "samples/site.dxf", "samples/multifloor.scr", "@dlg CSetMLayParaPTDlg set 494 7", {},
     "CSetMLayParaPTDlg",
     {{"@dlg CSetMLayParaPTDlg click 502", "^C"}, {"@dlg CSetMLayParaPTDlg click 504", "R", "^C"}},
     {u8"选择要追加的", u8"选择建筑物:"}},
    {"window_compare", "samples/site.dxf", "samples/windows.scr", "@dlg CLayWindow click 2",
     {"kdWinCompare", "@dlg CWindowCompareDlg click 564", "R", "C", "-1,39", "81,60", "",
      "@dlg CWindowCompareDlg click 565", "R", "C", "9,-1", "31,16", "", "@dlg CWindowCompareDlg click 566", "R",
      "ALL", ""},
     "CWindowCompareDlg",
     {{"@dlg CWindowCompareDlg click 564", "^C"},
      {"@dlg CWindowCompareDlg click 564", "R", "^C"},
      {"@dlg CWindowCompareDlg click 566", "R", "^C"}},
     {u8"选择现状建筑:", u8"选择拟建建筑:", u8"选择窗户:"}},
};

std::vector<std::string> SampleUpTo(const char* sample, const std::string& last) {
  std::vector<std::string> lines = ReadLines(SourceFile(sample));
  auto end = std::find(lines.begin(), lines.end(), last);
  EXPECT_NE(lines.end(), end) << sample << ": " << last;
  if (end != lines.end()) lines.erase(end + 1, lines.end());
  return lines;
}

// The window's dumps in the output, in order, each with the output before it
// since the dump before (its line and its controls' lines).
struct Dump {
  std::string before;
  std::string controls;
};

std::vector<Dump> Dumps(const std::string& output, const std::string& window) {
  std::vector<Dump> dumps;
  std::string between;
  bool in = false;
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(from, end - from);
    from = end + 1;
    const size_t at = line.find("[window] " + window + " ");
    if (at != std::string::npos) {
      dumps.push_back({between + line.substr(0, at), line.substr(at) + "\n"});
      between.clear();
      in = true;
    } else if (in && line.rfind("  ", 0) == 0) {
      dumps.back().controls += line + "\n";
    } else {
      in = false;
      between += line + "\n";
    }
  }
  return dumps;
}

class PickEscTest : public ::testing::TestWithParam<PickWindow> {};

TEST_P(PickEscTest, EscEndsThePickAndChangesNoList) {
  const PickWindow& w = GetParam();
  std::vector<std::string> script = SampleUpTo(w.sample, w.cutAfter);
  script.insert(script.end(), w.more.begin(), w.more.end());
  const std::string dump = std::string("@dlg ") + w.window + " dump";
  script.push_back(dump);
  for (const auto& lines : w.escapes) {
    script.insert(script.end(), lines.begin(), lines.end());
    script.push_back(dump);
  }
  const CadhostRun run = RunCadhost(script, {SourceFile(w.drawing)});
  EXPECT_EQ(0, run.exitCode) << run.output;
  const std::vector<Dump> dumps = Dumps(run.output, w.window);
  ASSERT_EQ(w.escapes.size() + 1, dumps.size()) << run.output;
  for (size_t i = 0; i < w.escapes.size(); ++i) {
    const std::string& after = dumps[i + 1].before;
    SCOPED_TRACE(w.escapes[i].front() + " ... " + w.escapes[i].back());
    EXPECT_EQ(dumps[0].controls, dumps[i + 1].controls) << after;
    // Nothing after the Esc: no pick prompt follows it.
    const size_t esc = after.rfind(u8"*取消*");
    ASSERT_NE(std::string::npos, esc) << after;
    for (const std::string& prompt : w.prompts)
      EXPECT_EQ(std::string::npos, after.find(prompt, esc)) << prompt << "\n" << after.substr(esc);
  }
}

std::string Name(const ::testing::TestParamInfo<PickWindow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Windows, PickEscTest, ::testing::ValuesIn(kWindows), Name);

// Each kind of act on a tied window while another drawing is current: the tie
// refuses it (a box), and the script line is refused. The same act on the
// window's own drawing is taken.
TEST(TiedRefusals, EachRefusedActIsARefusedLine) {
  struct Case {
    std::vector<std::string> open;  // the window opened
    std::string act;
  };
  const Case cases[] = {
      {{"@menu 32897"}, "@dlg CSetMLayParaDlg set 494 5"},
      {{"@menu 32897"}, "@dlg CSetMLayParaDlg type 494 5"},
      {{"@menu 32897"}, "@dlg CSetMLayParaDlg check 574 1"},
      {{"@menu 32897"}, "@dlg CSetMLayParaDlg key tab 494"},
      {{"Zdfx"}, "@dlg CZdfxDlg click 627"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.act);
    std::vector<std::string> taken = c.open;
    taken.push_back(c.act);
    const CadhostRun own = RunCadhost(taken, {SourceFile("samples/site.dxf")});
    EXPECT_EQ(0, own.exitCode) << own.output;

    std::vector<std::string> refused = c.open;
    refused.push_back("@new");
    refused.push_back(c.act);
    const CadhostRun other = RunCadhost(refused, {SourceFile("samples/site.dxf")});
    EXPECT_NE(std::string::npos, other.output.find(u8",请切换到该图形后再操作!")) << other.output;
    EXPECT_NE(std::string::npos, other.output.find("cadhost: 1 script line was refused")) << other.output;
    EXPECT_EQ(6, other.exitCode) << other.output;
  }
}

}  // namespace
