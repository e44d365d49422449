// Typed values of the inference windows kept across runs: cadhost types
// into the height inference window as a person would and the run ends with
// the window open (the host quitting closes its drawing); the next start
// shows what the window showed, a value gdts.dat cannot keep told and left
// as last saved.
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

// samples/height.scr up to the line that opens the window, then the lines.
std::vector<std::string> HeightWindowScript(const std::vector<std::string>& lines) {
  std::vector<std::string> script;
  for (const std::string& line : ReadLines(SourceFile("samples/height.scr"))) {
    script.push_back(line);
    if (line == "@menu 32845") break;
  }
  script.insert(script.end(), lines.begin(), lines.end());
  return script;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(InferenceTypedFields, HeightValuesTypedBeforeQuittingComeBackAtTheNextStart) {
  const std::string drawing = SourceFile("samples/height-site.dxf");
  // Keys typed into the edits; the maximum height has a digit "%f" cannot keep.
  CadhostRun run = RunCadhost(HeightWindowScript({"@dlg CGdtsDlg set 604 1", "@dlg CGdtsDlg set 571 120",
                                                  "@dlg CGdtsDlg set 602 100", "@dlg CGdtsDlg click 2", "@menu 32845",
                                                  "@dlg CGdtsDlg type 604 2.5", "@dlg CGdtsDlg set 571 90",
                                                  "@dlg CGdtsDlg set 602 0.0000004"}),
                              {drawing});
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ("0|2.500000|90|100.000000|0.100000", Slurp(run.install + "gdts.dat")) << run.output;
  EXPECT_TRUE(Has(run.output, u8"最大控制高度(米)\"0.0000004\"未保存：最大控制高度最多保留6位小数！")) << run.output;
  // The next start shows them.
  run = RunCadhost(HeightWindowScript({"@dlg CGdtsDlg dump"}), {drawing}, "", true);
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(Has(run.output, "604 Edit \"2.5\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "571 Edit \"90\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "602 Edit \"100\"")) << run.output;
}
