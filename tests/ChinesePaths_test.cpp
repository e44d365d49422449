// Chinese names with blanks wherever a planner may put them: the install
// folder (named by a registry file in UTF-8 or in GBK), the drawing opened,
// the script, the drawings saved and the table exported; the settings files
// and the report are written into that install folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "headless.h"

namespace fs = std::filesystem;

namespace {

TEST(ChinesePathsInCadhost, SamplesRunWithChineseFolderAndFileNames) {
  const struct {
    const char* encoding;
    bool gbk;
  } cases[] = {{"UTF-8", false}, {"GBK", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("registry file in ") + c.encoding);
    const fs::path top = fs::path(testing::TempDir()) / ("kd_e2e_" + std::to_string(::getpid()) + "_chinese");
    const fs::path root = top / u8"北京 项目", work = root / u8"日照 分析", installDir = root / u8"安装 目录";
    fs::remove_all(top);
    fs::create_directories(work);
    fs::copy(ShippedInstallFolder(), installDir, fs::copy_options::recursive);
    const std::string install = installDir.string() + "/";
    std::string registry = "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"" + install + "\"\n";
    if (c.gbk) registry = headless::Utf8ToGbk(registry);
    std::ofstream(root / u8"注册 表.txt", std::ios::binary) << registry;

    const std::string drawing = (work / u8"场地 图.dxf").string(), table = (work / u8"单点 结果.txt").string(),
                      saved = (work / u8"结果 图.dxf").string(), copy = (work / u8"副本 图.dxf").string(),
                      script = (work / u8"单点 分析.scr").string();
    fs::copy_file(SourceFile("samples/site.dxf"), drawing);
    // The single-point sample exporting its table under a Chinese name, the
    // report sample (its report goes into the install folder's TamberTemp/),
    // and a save by the script.
    std::vector<std::string> lines = SampleScriptAnsweringFiles("samples/single-point.scr", table);
    for (const std::string& l : ReadLines(SourceFile("samples/report.scr"))) lines.push_back(l);
    lines.push_back("@save " + copy);
    {
      std::ofstream out(script, std::ios::binary);
      for (const std::string& l : lines) out << l << "\n";
    }
    CadhostRun run = RunCadhostIn(work.string(), {"--registry", (root / u8"注册 表.txt").string(), "--plugin",
                                                  PluginPath(), "--open", drawing, "--script", script, "--save",
                                                  saved});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("does not exist")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("279 SysListView32 \"\" rows=3\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("[Word] visible: ")) << run.output;
    for (const std::string& dxf : {saved, copy}) EXPECT_EQ("", DxfCheck(dxf)) << dxf;
    EXPECT_GT(fs::file_size(table), 0u);
    for (const char* name : {"kdTamber.sbd", "lsthn.sbd"}) EXPECT_TRUE(fs::exists(installDir / name)) << name;
    EXPECT_TRUE(fs::exists(installDir / "TamberTemp" / u8"某规划设计院日照分析报告书.doc")) << run.output;
  }
}

}  // namespace
