// No value a window's validation refuses makes the window fail. Each window is
// opened as its sample opens it and dumped; then every edit it shows is given
// the values its rules refuse (empty, letters, out of range, negative), and
// every cell of every list is clicked after them (an editor opened while a
// field refuses to be left). cadhost must end as it ends a script (its own
// statuses), never on a signal, with the window still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "TypedFieldsSupport.h"

namespace {

using typed::Lines;

struct Opened {
  const char* name;
  const char* drawing;
  const char* sample;    // its lines up to the first one equal to cutAfter
  const char* cutAfter;
  std::vector<std::string> more;
  const char* window;
};

void PrintTo(const Opened& w, std::ostream* os) { *os << w.name; }

const Opened kOpened[] = {
    {"window_analysis", "samples/site.dxf", "samples/windows.scr", "@dlg CWindowAnalysisDlg dump", {},
     "CWindowAnalysisDlg"},
    {"single_point", "samples/site.dxf", "samples/single-point.scr", "60,40", {""}, "CSinglePointDlg"},
    {"obstruction", "samples/site.dxf", "samples/obstruction.scr", "@dlg CZdfxDlg dump", {}, "CZdfxDlg"},
    {"line_compare", "samples/site.dxf", "samples/multifloor.scr", "@dlg CSetMLayParaDlg dump", {},
     "CSetMLayParaDlg"},
    {"point_compare", "samples/site.dxf", "samples/multifloor.scr", "@dlg CSetMLayParaPTDlg dump", {},
     "CSetMLayParaPTDlg"},
    {"height_inference", "samples/height-site.dxf", "samples/height.scr", "@dlg CGdtsDlg set 602 100", {},
     "CGdtsDlg"},
    {"position_inference", "samples/site.dxf", "samples/position-inference.scr", "@dlg CWztsDlg set 597 5", {},
     "CWztsDlg"},
    {"envelope", "samples/site.dxf", "samples/envelope.scr", "@timer", {"@dlg CEnvelopeDlg choose 530 #0"},
     "CEnvelopeDlg"},
    {"plot_ratio", "samples/site.dxf", "samples/envelope.scr", "@timer",
     {"@dlg CEnvelopeDlg choose 530 #0", "@dlg CEnvelopeDlg click 546"}, "CPlotRatioDlg"},
    {"simulation", "samples/site.dxf", "samples/simulation.scr", "@dlg CSimulationDlg dump", {}, "CSimulationDlg"},
};

const char* const kRefused[] = {"\"\"", "abc", "99999999", "-5"};

std::vector<std::string> Opening(const Opened& w) {
  std::vector<std::string> lines = ReadLines(SourceFile(w.sample));
  auto end = std::find(lines.begin(), lines.end(), w.cutAfter);
  EXPECT_NE(lines.end(), end) << w.sample << ": " << w.cutAfter;
  if (end != lines.end()) lines.erase(end + 1, lines.end());
  lines.insert(lines.end(), w.more.begin(), w.more.end());
  return lines;
}

size_t Dumps(const std::string& output, const std::string& window) {
  const std::vector<std::string> lines = Lines(output);
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find("[window] " + window + " ") != std::string::npos;   // may follow a prompt
  });
}

// From the window's last dump: the lines that give its edits the refused
// values, each followed by clicks on the cells of the first two rows of its
// lists (the field refusing to be left), and then those that click each cell.
std::vector<std::string> Refusals(const std::string& output, const std::string& window) {
  const std::vector<std::string> lines = Lines(output);
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("[window] " + window + " ") != std::string::npos) at = i;   // may follow a prompt
  std::vector<std::string> edits, firstClicks, clicks;
  for (size_t i = at + 1; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
    const std::string& line = lines[i];
    if (line.rfind("    ", 0) == 0) continue;   // a list's columns and rows
    const std::string id = line.substr(2, line.find(' ', 2) - 2);
    const bool usable = line.find(" hidden") == std::string::npos && line.find(" disabled") == std::string::npos;
    if (!usable) continue;
    const std::string prefix = "@dlg " + window + " ";
    if (line.find(" Edit \"") != std::string::npos) {
      for (const char* value : kRefused) edits.push_back(prefix + "set " + id + " " + value);
    } else if (line.find(" SysListView32 ") != std::string::npos) {
      const size_t rows = line.find(" rows=");
      const int count = rows == std::string::npos ? 0 : std::stoi(line.substr(rows + 6));
      size_t columns = 1;
      if (i + 1 < lines.size() && lines[i + 1].rfind("    ", 0) == 0) {
        const std::string& head = lines[i + 1];
        for (size_t p = head.find(" | "); p != std::string::npos; p = head.find(" | ", p + 3)) ++columns;
      }
      for (int r = 0; r < count; ++r)
        for (size_t c = 0; c < columns; ++c) {
          const std::string click = prefix + "click " + id + " " + std::to_string(r) + " " + std::to_string(c);
          clicks.push_back(click);
          if (r < 2) firstClicks.push_back(click);
        }
    }
  }
  std::vector<std::string> script;
  for (const std::string& edit : edits) {
    script.push_back(edit);
    script.insert(script.end(), firstClicks.begin(), firstClicks.end());
  }
  script.insert(script.end(), clicks.begin(), clicks.end());
  return script;
}

class RefusedValuesTest : public ::testing::TestWithParam<Opened> {};

TEST_P(RefusedValuesTest, NoRefusedValueMakesTheWindowFail) {
  const Opened& w = GetParam();
  const std::string dump = std::string("@dlg ") + w.window + " dump";
  std::vector<std::string> script = Opening(w);
  script.push_back(dump);
  const CadhostRun opened = RunCadhost(script, {SourceFile(w.drawing)});
  const std::vector<std::string> refusals = Refusals(opened.output, w.window);
  ASSERT_FALSE(refusals.empty()) << opened.output;

  script.insert(script.end(), refusals.begin(), refusals.end());
  script.push_back(dump);
  const CadhostRun run = RunCadhost(script, {SourceFile(w.drawing)});
  // 0, or a refused line or failure box: a script's own ends, not a signal.
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 6 || run.exitCode == 7) << run.exitCode << "\n" << run.output;
  // The window dumped once more at the end: still there.
  EXPECT_EQ(Dumps(opened.output, w.window) + 1, Dumps(run.output, w.window)) << run.output;
}

std::string Name(const ::testing::TestParamInfo<Opened>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Windows, RefusedValuesTest, ::testing::ValuesIn(kOpened), Name);

}  // namespace
