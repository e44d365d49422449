// Typed values of the inference windows kept across runs: cadhost types
// into the height and position inference windows as a person would and the
// run ends with the window open (the host quitting closes its drawing); the
// next start shows what the window showed, a value the file cannot keep told
// and left as last saved. A close box refusing a value tells it once and
// keeps the window open.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A sample script up to the line that opens its window, then the lines.
std::vector<std::string> WindowScript(const char* sample, const char* opening, const std::vector<std::string>& lines) {
  std::vector<std::string> script;
  for (const std::string& line : ReadLines(SourceFile(sample))) {
    script.push_back(line);
    if (line == opening) break;
  }
  script.insert(script.end(), lines.begin(), lines.end());
  return script;
}

std::vector<std::string> HeightWindowScript(const std::vector<std::string>& lines) {
  return WindowScript("samples/height.scr", "@menu 32845", lines);
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(InferenceTypedFields, HeightValuesTypedBeforeQuittingComeBackAtTheNextStart) {
  const std::string drawing = SourceFile("samples/height-site.dxf");
  // Keys typed into the edits; the maximum height has a digit "%f" cannot keep
  // (and lies below the 0.1 m precision the analysis takes).
  CadhostRun run = RunCadhost(HeightWindowScript({"@dlg CGdtsDlg set 604 1", "@dlg CGdtsDlg set 571 120",
                                                  "@dlg CGdtsDlg set 602 100", "@dlg CGdtsDlg click 2", "@menu 32845",
                                                  "@dlg CGdtsDlg type 604 2.5", "@dlg CGdtsDlg set 571 90",
                                                  "@dlg CGdtsDlg set 602 0.0000004"}),
                              {drawing});
  EXPECT_EQ(6, run.exitCode) << run.output;  // the value the quit drops is refused
  EXPECT_EQ("0|2.500000|90|100.000000|0.100000", Slurp(run.install + "gdts.dat")) << run.output;
  EXPECT_TRUE(Has(run.output, u8"最大控制高度(米)\"0.0000004\"未保存：最大控制高度不能小于0.1米！")) << run.output;
  // The next start shows them.
  run = RunCadhost(HeightWindowScript({"@dlg CGdtsDlg dump"}), {drawing}, "", true);
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(Has(run.output, "604 Edit \"2.5\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "571 Edit \"90\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "602 Edit \"100\"")) << run.output;
}

TEST(InferenceTypedFields, PositionCloseBoxRefusesOnceAndQuittingKeepsTheOthers) {
  const std::string drawing = SourceFile("samples/site.dxf");
  CadhostRun run = RunCadhost(
      WindowScript("samples/position-inference.scr", "jzwwzfx",
                   {"@dlg CWztsDlg set 571 120", "@dlg CWztsDlg set 551 1", "@dlg CWztsDlg close", "jzwwzfx",
                    "@dlg CWztsDlg type 551 2.5", "@dlg CWztsDlg set 571 5.5", "@dlg CWztsDlg close"}),
      {drawing});
  // The refused close is a refused line.
  EXPECT_EQ(6, run.exitCode) << run.output;
  EXPECT_EQ(1, Count(run.output, "@dlg CWztsDlg close: CWztsDlg refused it")) << run.output;
  // One box; the window stays open and the quit saves the spacing typed.
  EXPECT_EQ(1, Count(run.output, u8"] 请输入一个整数。")) << run.output;
  EXPECT_TRUE(Has(run.output, u8"日照标准(分钟)\"5.5\"未保存：请输入一个整数。")) << run.output;
  run = RunCadhost(WindowScript("samples/position-inference.scr", "jzwwzfx", {"@dlg CWztsDlg dump"}), {drawing}, "",
                   true);
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(Has(run.output, "551 Edit \"2.5\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "571 Edit \"120\"")) << run.output;
}

// 分析 refusing a typed value in its box is a refused line (status 6), the
// value then typed again as it was so that the quit names nothing.
TEST(InferenceTypedFields, AnalysisRefusalsToldInABoxAreRefusedLines) {
  const struct {
    std::vector<std::string> script;
    const char* drawing;
    const char* box;
  } cases[] = {
      {HeightWindowScript({"@dlg CGdtsDlg set 604 0.001", "@dlg CGdtsDlg click 601", "@dlg CGdtsDlg set 604 1"}),
       "samples/height-site.dxf", u8"采样间隔不能小于0.01米！"},
      {HeightWindowScript({"@dlg CGdtsDlg set 571 1441", "@dlg CGdtsDlg click 601", "@dlg CGdtsDlg set 571 60"}),
       "samples/height-site.dxf", u8"日照控制标准(1441分钟)不能大于"},
      {WindowScript("samples/position-inference.scr", "jzwwzfx",
                    {"@dlg CWztsDlg set 584 50", "@dlg CWztsDlg set 597 0.00001", "@dlg CWztsDlg click 601",
                     "@dlg CWztsDlg set 597 1"}),
       "samples/site.dxf", u8"推算精度太小"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    const CadhostRun run = RunCadhost(c.script, {SourceFile(c.drawing)});
    EXPECT_EQ(1, Count(run.output, c.box)) << run.output;
    EXPECT_FALSE(Has(run.output, u8"未保存")) << run.output;
    EXPECT_EQ(6, run.exitCode) << run.output;
  }
}
