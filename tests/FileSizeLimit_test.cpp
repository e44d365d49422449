// cadhost under a file size limit set on it alone, as a user's shell or a
// container sets one, with SIGXFSZ at its default: a write past the limit
// fails and is told naming its file, the earlier file kept and nothing left
// beside it; neither the host nor the spreadsheet writer it starts dies by
// the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a sample script up to the first that starts with `stop`
// (that line too when `with`).
std::vector<std::string> SampleUpTo(const std::string& sample, const std::string& stop, bool with) {
  std::vector<std::string> lines;
  for (const std::string& line : ReadLines(SourceFile(sample))) {
    const bool last = line.rfind(stop, 0) == 0;
    if (!last || with) lines.push_back(line);
    if (last) break;
  }
  return lines;
}

}  // namespace

TEST(FileSizeLimitInCadhost, AWritePastTheLimitIsToldAndTheEarlierFileKept) {
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
  struct sigaction now {};
  ASSERT_EQ(0, sigaction(SIGXFSZ, nullptr, &now));
  ASSERT_EQ(SIG_DFL, now.sa_handler);  // what cadhost gets, as from a user's shell
  const std::string site = SourceFile("samples/site.dxf");
  const CadhostRun first = RunCadhost({""}, {site});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path install = first.install, dir = install.parent_path().parent_path();
  ASSERT_TRUE(fs::exists(install / "kdTamber.sbd"));
  std::vector<std::string> exportXls = SampleUpTo("samples/multifloor.scr", "@dlg CSetMLayParaDlg click 509", true);
  exportXls.insert(exportXls.end(), {"@file " + (dir / "line.xls").string() + "|type=3",
                                     "@dlg CSetMLayParaDlg click 517", "@dlg CSetMLayParaDlg click 510"});
  struct Case {
    const char* what;
    std::vector<std::string> script;
    std::string save;   // cadhost's --save
    fs::path file;      // the file the write past the limit is for
    int limit, status;
    std::string told;
  } cases[] = {
      {"the drawing saved (about 16.6 kB)", {""}, "result.dxf", dir / "result.dxf", 10000, 5,
       u8"cadhost: 无法保存图形 \"result.dxf\": 写入未完成"},
      {"the panel's settings stored as its values are taken",
       SampleUpTo("samples/report.scr", "tamberreport", false), "", install / "kdTamber.sbd", 40, 7,
       u8"[AutoCAD] 文件" + first.install + u8"kdTamber.sbd保存失败!"},
      {"a workbook the spreadsheet writer writes", exportXls, "", dir / "line.xls", 2000, 7,
       u8"[AutoCAD] 无法访问“" + (dir / "line.xls").string() + u8"” (文件超出大小限制)。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!fs::exists(c.file)) std::ofstream(c.file) << "earlier";
    const std::string earlier = ReadAll(c.file);
    const CadhostRun run =
        RunCadhostThrough("prlimit --fsize=" + std::to_string(c.limit) + " --", c.script, {site}, c.save, true);
    EXPECT_EQ(c.status, run.exitCode) << run.output;  // 153: killed by the signal
    EXPECT_NE(std::string::npos, run.output.find(c.told)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(u8"内存不足")) << run.output;
    EXPECT_EQ(earlier, ReadAll(c.file));
    for (const fs::path& folder : {dir, install})
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp")) << e.path() << " left";
  }
}
