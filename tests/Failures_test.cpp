// A failure the plug-in tells on the command line (an act it could not do,
// no input refused) ends the run with the failure status 7, the text told
// once on the command line and listed by cadhost at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The single-point sample's settings of the panel: its lines before spfx.
std::vector<std::string> PanelSet() {
  std::vector<std::string> lines = ReadLines(SourceFile("samples/single-point.scr"));
  lines.erase(std::find(lines.begin(), lines.end(), "spfx"), lines.end());
  return lines;
}

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(Failures, AMissingShippedFileIsToldOnceAndEndsWithTheFailureStatus) {
  const struct {
    const char* name;
    const char* removed;  // from the private install folder
    std::vector<std::string> script;
    std::string told;     // its line, after the install folder's path
  } cases[] = {
      {"the single-point marker", "sptamber.dxf", With(PanelSet(), {"spfx", "ALL", ""}),
       u8"所需要的块文件不存在!"},
      {"the legend", "tln.dxf", With(PanelSet(), {"INSERTCOLOR", "0,0"}), u8"未找到所需文件，操作失败!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CadhostRun fresh = RunCadhost({""});
    ASSERT_TRUE(fs::remove(fresh.install + c.removed));
    const CadhostRun run = RunCadhost(c.script, {SourceFile("samples/site.dxf")}, "", true);
    EXPECT_EQ(7, run.exitCode) << run.output;
    EXPECT_EQ(2u, Count(run.output, c.told)) << run.output;  // on the command line and in the list
    EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 failure was told on the command line:\ncadhost:   " +
                                                 c.told))
        << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("failure box")) << run.output;
  }
}

}  // namespace
