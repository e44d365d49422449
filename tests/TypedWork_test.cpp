// Typed work counted before it runs: a window analysis or table of more
// storey rows than their memory holds and an envelope grid of more cells are
// refused with what to change; a search that stopped at its record budget
// asks before its generations are dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string Tail(const std::string& out) { return out.substr(out.size() > 4000 ? out.size() - 4000 : 0); }

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// samples/windows.scr up to its lay-out, then windows of the given storeys
// laid 0.25 m apart along the first block's south wall, all of them chosen
// for the window analysis, and the lines after.
std::vector<std::string> WindowRun(int windows, int storeys, const std::vector<std::string>& after) {
  std::vector<std::string> out;
  for (const std::string& l : ReadLines(SourceFile("samples/windows.scr"))) {
    if (l == "bzch") break;
    out.push_back(l);
  }
  for (const char* l : {"bzch", "@dlg CLayWindow check 285", "@dlg CLayWindow set 213 3", "@dlg CLayWindow set 216 0.45",
                        "@dlg CLayWindow set 214 0.9", "@dlg CLayWindow set 519 1.8", "@dlg CLayWindow set 215 1.5"})
    out.push_back(l);
  out.push_back("@dlg CLayWindow set 212 " + std::to_string(storeys));
  out.push_back("@dlg CLayWindow click 484");
  out.push_back("10,40");
  for (int i = 0; i < windows; ++i) {
    char at[32];
    std::snprintf(at, sizeof at, "%.2f,40", 9 + 0.25 * i);
    out.push_back(at);
  }
  for (const char* l : {"", "@dlg CLayWindow click 2", "chfx", "ALL", "", "ALL", ""}) out.push_back(l);
  out.insert(out.end(), after.begin(), after.end());
  return out;
}


}  // namespace

// 66 windows of 1000 storeys, far below the points' cap: the analysis and
// then the table are refused with their counts, each told once in its box,
// before anything is computed or drawn, and the window is shown after each.
TEST(TypedWork, WindowRowsAndTableBeyondTheirMemoryAreRefused) {
  const std::vector<std::string> script =
      WindowRun(66, 1000,
                {"@dlg CWindowAnalysisDlg click 4", "@dlg CWindowAnalysisDlg click 301", "100,60",
                 "@dlg CWindowAnalysisDlg close"});
  const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 1ull << 30);
  EXPECT_EQ(6, run.exitCode) << Tail(run.output);
  EXPECT_EQ(1, Occurrences(run.output, u8"窗户楼层过多：窗户数×楼层数多于65535个，请减少窗户数!")) << Tail(run.output);
  EXPECT_EQ(1, Occurrences(run.output, u8"表格过大：66000行共")) << Tail(run.output);
  EXPECT_TRUE(Has(run.output, u8"请选择窗户(S)减少要绘制的窗户!")) << Tail(run.output);
  // Nothing analysed or logged, nothing drawn, and the window answers.
  EXPECT_FALSE(Has(run.output, "SAVEWINDOWASSAYLOG")) << Tail(run.output);
  EXPECT_FALSE(Has(run.output, u8"窗 户 日 照 分 析 表")) << Tail(run.output);
  EXPECT_FALSE(Has(run.output, "is hidden")) << Tail(run.output);
}

// The sample's envelope: a grid of 0.05 m on its plots is refused once naming
// the spacing to use, nothing prepared; at 2 m under a small record budget the
// run stops itself; 分析 then asks, "No" keeps every generation and starts
// nothing, "Yes" starts again.
TEST(TypedWork, EnvelopeGridCountedAndABudgetStopAsksBeforeDropping) {
  std::vector<std::string> script;
  for (const std::string& l : ReadLines(SourceFile("samples/envelope.scr"))) {
    if (l == "@dlg CEnvelopeDlg click 526") break;
    script.push_back(l);
  }
  for (const char* l : {"@dlg CEnvelopeDlg set 584 0.05", "@dlg CEnvelopeDlg click 526", "@dlg CEnvelopeDlg set 584 2",
                        "@dlg CEnvelopeDlg click 526", "@pump until CEnvelopeDlg 526 enabled", "@timer",
                        "@dlg CEnvelopeDlg dump", "@answer no", "@dlg CEnvelopeDlg click 526", "@timer",
                        "@dlg CEnvelopeDlg dump", "@answer yes", "@dlg CEnvelopeDlg click 526",
                        "@pump until CEnvelopeDlg 526 enabled", "@timer", "@dlg CEnvelopeDlg dump",
                        "@dlg CEnvelopeDlg close"})
    script.push_back(l);
  setenv("KD_ENVELOPE_BUDGET", "200000", 1);
  const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 1536ull << 20);
  unsetenv("KD_ENVELOPE_BUDGET");
  EXPECT_EQ(6, run.exitCode) << Tail(run.output);
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << Tail(run.output);
  EXPECT_EQ(std::string::npos, run.output.find("@pump")) << Tail(run.output);
  EXPECT_EQ(1, Occurrences(run.output, u8"网格采样间距过小：包络体基底将分成337662个网格，多于781个，请将网格采样间距设为"))
      << Tail(run.output);
  EXPECT_EQ(2, Occurrences(run.output, u8"记录的各代已达上限(195 KB)，推算已停止。")) << Tail(run.output);
  EXPECT_EQ(2, Occurrences(run.output, u8"重新分析将删除已记录的")) << Tail(run.output);
  const std::vector<int> counts = ListBoxItemCounts(run.output, 530);
  ASSERT_EQ(3u, counts.size()) << Tail(run.output);
  EXPECT_GT(counts[0], 1);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_GT(counts[2], 1);
}
