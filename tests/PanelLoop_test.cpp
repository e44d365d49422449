// Texts are compared with the UTF-8 output, so their literals are u8.
// The main panel's fields through the whole loop, as a person lives it in
// cadhost: keys typed into the controls, the host quitting (the panel's file
// written), the next start (the file read, the controls set), and what the
// single-point analysis uses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// samples/single-point.scr up to its first "spfx": the panel for Beijing on
// 大寒, 08:00-16:00 Beijing time, every 10 minutes.
std::vector<std::string> Preamble() {
  std::vector<std::string> lines;
  for (const std::string& l : ReadLines(SourceFile("samples/single-point.scr"))) {
    if (l == "spfx") break;
    lines.push_back(l);
  }
  return lines;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The row of point n as the single-point list shows it ("" when none).
std::string ListRow(const std::string& output, int n) {
  const size_t at = output.find("[window] CSinglePointDlg");
  if (at == std::string::npos) return "";
  std::istringstream in(output.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.rfind("[window]", 0) == 0) break;
    int k = 0;
    if (line.rfind("    ", 0) == 0 && sscanf(line.c_str(), " %d |", &k) == 1 && k == n) return line;
  }
  return "";
}

// The panel's lines of its last dump in output for the given controls.
// With values: the combo's selection is left out and the minimum altitude
// edit's number is given as a number ("0" and "0.000" are one value).
std::vector<std::string> PanelLines(const std::string& output, const std::vector<std::string>& ids,
                                    bool values = false) {
  const size_t at = output.rfind("[window] Ctamberdlg");
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  std::istringstream in(output.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) != 0) break;
    for (const std::string& id : ids) {
      if (line.rfind("  " + id + " ", 0) != 0) continue;
      if (values && id == "222") line = line.substr(0, line.find(" sel="));
      if (values && id == "268") {
        const size_t quote = line.find('"');
        char number[64];
        snprintf(number, sizeof number, "%.17g", atof(line.c_str() + quote + 1));
        line = line.substr(0, quote) + number + line.substr(line.find('"', quote + 1) + 1);
      }
      lines.push_back(line);
    }
  }
  return lines;
}

const std::vector<std::string> kSinglePoint = {"spfx", "ALL", "", "10,40", "", "@dlg CSinglePointDlg dump",
                                               "@dlg CSinglePointDlg close"};

// The longitude 116°23'59.999" (typed, or reached by Down on 0 seconds) is
// kept through a quit and shown again at the next start; the single point
// (10,40) is lit there as in the run that typed it (5:00, 08:20-09:50 and
// 12:30-16:00), not as at 0 degrees east (0:00).
TEST(PanelLoopInCadhost, LongitudeSecondsAtTheEditsLimitComeBackAndAreUsed) {
  const struct {
    const char* what;
    std::vector<std::string> keys;
  } cases[] = {
      {"typed", {"@dlg Ctamberdlg set 1023 \"116 23 59.999\""}},
      {"Down on 0 seconds",
       {"@dlg Ctamberdlg set 1023 \"116 23 00\"", "@dlg Ctamberdlg key x 1023", "@dlg Ctamberdlg key down"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CadhostRun same = RunCadhost(With(Preamble(), With(c.keys, kSinglePoint)), {SourceFile("samples/site.dxf")});
    ASSERT_EQ(0, same.exitCode) << same.output;
    const std::string typed = ListRow(same.output, 1);
    EXPECT_NE(std::string::npos, typed.find("| 5:00(08:20 - 09:50 12:30 - 16:00) |")) << same.output;
    CadhostRun first = RunCadhost(With(Preamble(), With(c.keys, {"@dlg Ctamberdlg dump"})));
    ASSERT_EQ(0, first.exitCode) << first.output;
    ASSERT_EQ(std::vector<std::string>{"  1023 Edit \"116:23:59.999\""}, PanelLines(first.output, {"1023"}))
        << first.output;
    CadhostRun next = RunCadhost(With({"@dlg Ctamberdlg dump"}, kSinglePoint), {SourceFile("samples/site.dxf")}, "",
                                 true);
    ASSERT_EQ(0, next.exitCode) << next.output;
    const size_t panel = next.output.find("[window] Ctamberdlg");
    ASSERT_NE(std::string::npos, panel) << next.output;
    EXPECT_NE(std::string::npos, next.output.find("  1023 Edit \"116:23:59.999\"\n", panel)) << next.output;
    EXPECT_EQ(typed, ListRow(next.output, 1)) << next.output;
    EXPECT_EQ(std::string::npos, next.output.find(u8"不能使用")) << next.output;
  }
}

// An emptied minimum altitude (switched on) is named and the analysis does
// not run; at quit the value saved before is kept and named.
TEST(PanelLoopInCadhost, AnEmptiedFieldIsNamedAndTheAnalysisDoesNotRun) {
  CadhostRun first = RunCadhost(Preamble());
  ASSERT_EQ(0, first.exitCode) << first.output;
  CadhostRun run = RunCadhost({"@dlg Ctamberdlg check 439 1", "@dlg Ctamberdlg set 268 \"\"", "spfx",
                               "@dlg Ctamberdlg dump"},
                              {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(6, run.exitCode) << run.output;
  const std::string told = u8"[AutoCAD] 有效太阳高度角（度）: 请输入一个在 0 和 90 之间的数字。";
  const size_t at = run.output.find(told);
  ASSERT_NE(std::string::npos, at) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(told, at + 1)) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("CSinglePointDlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"回车退出")) << run.output;  // no prompt of the run
  EXPECT_NE(std::string::npos, run.output.find(u8"有效太阳高度角（度）“”不能使用，保存原值0.000")) << run.output;
  // The next start shows the value kept.
  CadhostRun next = RunCadhost({"@dlg Ctamberdlg dump"}, {}, "", true);
  ASSERT_EQ(0, next.exitCode) << next.output;
  EXPECT_NE(std::string::npos, next.output.find("  268 Edit \"0.000\"\n")) << next.output;
}

// The interval 0, 5.5 or empty: the close box refuses it (one box, the panel
// stays, the field has the focus); at quit the interval saved before stays
// in the file, told, and the next start shows it.
TEST(PanelLoopInCadhost, RefusedIntervalKeepsThePanelOpenAndTheFileAsItWas) {
  for (const char* typed : {"0", "5.5", ""}) {
    SCOPED_TRACE(typed);
    CadhostRun first = RunCadhost({});
    ASSERT_EQ(0, first.exitCode) << first.output;
    const std::string file = first.install + "kdTamber.sbd";
    const std::string before = ReadBytes(file);
    ASSERT_FALSE(before.empty());
    CadhostRun run = RunCadhost({"@dlg Ctamberdlg set 1020 \"" + std::string(typed) + "\"", "@dlg Ctamberdlg close",
                                 "@dlg Ctamberdlg dump"},
                                {}, "", true);
    ASSERT_EQ(6, run.exitCode) << run.output;  // the refused close
    const std::string told = u8"[AutoCAD] 分析采样间隔应在1分钟和120分钟之间。";
    const size_t at = run.output.find(told);
    ASSERT_NE(std::string::npos, at) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(told, at + 1)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(u8"Keldar日照分析\" hidden", at)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(u8"分析采样间隔(分钟)“" + std::string(typed) + u8"”不能使用，保存原值10"))
        << run.output;
    EXPECT_EQ(before, ReadBytes(file));
    CadhostRun next = RunCadhost({"@dlg Ctamberdlg dump"}, {}, "", true);
    EXPECT_NE(std::string::npos, next.output.find("  1020 Edit \"10\"\n")) << next.output;
  }
}

// Minimum altitudes typed key by key stay as typed and come back at the next
// start with the value typed.
TEST(PanelLoopInCadhost, MinimumAltitudeKeysKeepTheirNumber) {
  const struct {
    const char* typed;
    const char* next;
  } cases[] = {{"1.05", "1.050"}, {"12.5", "12.500"}, {"1.23456", "1.23456"}, {"90", "90.000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CadhostRun run = RunCadhost({"@dlg Ctamberdlg check 439 1", std::string("@dlg Ctamberdlg type 268 ") + c.typed,
                                 "@dlg Ctamberdlg dump"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::vector<std::string>{"  268 Edit \"" + std::string(c.typed) + "\""}, PanelLines(run.output, {"268"}))
        << run.output;
    CadhostRun next = RunCadhost({"@dlg Ctamberdlg dump"}, {}, "", true);
    ASSERT_EQ(0, next.exitCode) << next.output;
    EXPECT_EQ(std::vector<std::string>{"  268 Edit \"" + std::string(c.next) + "\""}, PanelLines(next.output, {"268"}))
        << next.output;
  }
}

// Typed key by key with the minimum altitude switched on, an altitude the
// sun never reaches on 大寒 in Beijing (29.8° at noon) leaves the times as
// they were, told once: its first key (3°, 4°, 9°) never moves them. Checked
// in the pickers, the single point's analysis (never lit), its log entry and
// the next start.
TEST(PanelLoopInCadhost, AnAltitudeTheSunDoesNotReachLeavesTheTimes) {
  for (const char* typed : {"35", "45", "90"}) {
    SCOPED_TRACE(typed);
    const std::vector<std::string> keys = {"@dlg Ctamberdlg check 439 1", "@dlg Ctamberdlg dump", "@dlg KDMARK dump",
                                           std::string("@dlg Ctamberdlg type 268 ") + typed};
    CadhostRun run = RunCadhost(With(Preamble(), With(keys, With(kSinglePoint, {"@dlg Ctamberdlg dump", "DISPHISTORY",
                                                                                "@dlg CTamberAllLogFileDlg click 490 0",
                                                                                "@dlg CTamberAllLogFileDlg dump"}))),
                                {SourceFile("samples/site.dxf")});
    ASSERT_EQ(6, run.exitCode) << run.output;  // the marker's line, refused
    const size_t mark = run.output.find("KDMARK");
    ASSERT_NE(std::string::npos, mark) << run.output;
    const std::vector<std::string> before = PanelLines(run.output.substr(0, mark), {"201", "202"});
    ASSERT_EQ(2u, before.size()) << run.output;
    EXPECT_EQ(before, PanelLines(run.output, {"201", "202"})) << run.output;
    EXPECT_EQ(1, Count(run.output, std::string(u8"太阳高度角达不到") + typed + u8"度")) << run.output;
    EXPECT_NE(std::string::npos, ListRow(run.output, 1).find("| 0:00")) << run.output;
    // The log entry's times are the pickers'.
    for (const std::string& line : before) {
      const size_t quote = line.find('"');
      std::string clock = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
      if (clock.size() == 7) clock = "0" + clock;
      EXPECT_NE(std::string::npos, run.output.find(u8"(北京时): " + clock, mark)) << clock << run.output;
    }
    CadhostRun next = RunCadhost({"@dlg Ctamberdlg dump"}, {}, "", true);
    ASSERT_EQ(0, next.exitCode) << next.output;
    EXPECT_EQ(before, PanelLines(next.output, {"201", "202"})) << next.output;
    EXPECT_EQ(std::vector<std::string>{"  268 Edit \"" + std::string(typed) + ".000\""}, PanelLines(next.output, {"268"}))
        << next.output;
  }
}

// Every value-bearing control of the panel shows at the next start what it
// showed at quit: location at the edits' limits, dates and times at their
// edges, both time bases, a term, both units and statistics, the interval
// at its bounds.
TEST(PanelLoopInCadhost, EveryFieldShowsAtTheNextStartWhatItShowedAtQuit) {
  const std::vector<std::string> ids = {"1021", "1023", "267", "203", "222", "201", "202", "254", "255",
                                        "439",  "268",  "435", "436", "437", "438", "1020"};
  const std::vector<std::vector<std::string>> cases = {
      {"@dlg Ctamberdlg set 1021 \"89 59 59.999\"", "@dlg Ctamberdlg set 1023 \"179 59 59.999\"",
       "@dlg Ctamberdlg set 203 2050-12-22", "@dlg Ctamberdlg set 201 00:00:01", "@dlg Ctamberdlg set 202 23:59:59",
       "@dlg Ctamberdlg click 254", "@dlg Ctamberdlg set 1020 120", "@dlg Ctamberdlg check 436",
       "@dlg Ctamberdlg check 438"},
      {"@dlg Ctamberdlg set 1021 \"0 0 0.001\"", "@dlg Ctamberdlg set 1023 180", "@dlg Ctamberdlg set 203 1901-01-06",
       u8"@dlg Ctamberdlg choose 222 小寒", "@dlg Ctamberdlg set 1020 1", "@dlg Ctamberdlg check 439 1",
       "@dlg Ctamberdlg set 268 0.001", "@mouse 1020,760"},  // the altitude taken as the cursor leaves
      {"@dlg Ctamberdlg set 1021 90", "@dlg Ctamberdlg set 1023 \"0 0 0\"", "@dlg Ctamberdlg set 203 2027-06-21",
       u8"@dlg Ctamberdlg choose 222 夏至", "@dlg Ctamberdlg click 254", "@dlg Ctamberdlg click 254"},
  };
  for (const auto& keys : cases) {
    SCOPED_TRACE(keys.front());
    CadhostRun run = RunCadhost(With(Preamble(), With(keys, {"@dlg Ctamberdlg dump"})));
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> shown = PanelLines(run.output, ids, true);
    ASSERT_EQ(ids.size(), shown.size()) << run.output;
    CadhostRun next = RunCadhost({"@dlg Ctamberdlg dump"}, {}, "", true);
    ASSERT_EQ(0, next.exitCode) << next.output;
    EXPECT_EQ(shown, PanelLines(next.output, ids, true)) << next.output;
  }
}

// The single-hour isochrone's remembered 8 hours (from 08:00-16:00) are not
// judged by a next run's 09:00-15:00: the prompt offers 6 hours, nothing is
// told, and a cancelled prompt leaves lsthn.sbd as it was.
TEST(PanelLoopInCadhost, RememberedIsochroneHoursBeyondTodaysPeriodAreKept) {
  CadhostRun first = RunCadhost(With(Preamble(), {"LOCMAPLINE", "8", "^C"}), {SourceFile("samples/site.dxf")});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const std::string file = first.install + "lsthn.sbd";
  const std::string before = ReadBytes(file);
  ASSERT_EQ(8u, before.size());
  EXPECT_EQ(480, *reinterpret_cast<const int*>(before.data() + 4));
  CadhostRun run = RunCadhost({"@dlg Ctamberdlg set 201 09:00:00", "@dlg Ctamberdlg set 202 15:00:00", "LOCMAPLINE",
                               "^C"},
                              {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"请输入所求等时线小时数(0-6)<6.0小时>:")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"不能使用")) << run.output;
  EXPECT_EQ(before, ReadBytes(file));
}

}  // namespace
