// The report in cadhost: TAMBERREPORT opens the report dialog; the script
// fetches the panel's parameters, ticks schemes, saves and reopens the
// parameters, and generates the Word report, which the outside reader opens.
#include <gtest/gtest.h>

#include <OfficeFileChecks.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "KdDirs.h"
#include "OutsideProgram.h"

namespace {

std::string D(const std::string& rest) { return u8"@dlg 日照分析报告书 " + rest; }

TEST(ReportInCadhost, FetchSaveReopenAndGenerate) {
  // The install folder RunCadhost makes for this test.
  std::string install = testing::TempDir() + "kd_e2e_" + std::to_string(::getpid()) +
                        "_FetchSaveReopenAndGenerate/install/";
  std::string params = install + "mine.srp";
  CadhostRun run = RunCadhost({
      "tamberreport",
      D(u8"set 353 委托单位"),
      D("set 357 10 00 01"),
      D("set 367 200002"),
      D("set 244 1.5"),
      D("click 422"),
      D("check 388 1"),
      D("check 387 1"),
      D("check 398"),
      D(u8"set 397 满足日照要求"),
      "@file " + params,
      D("click 420"),
      D(u8"set 353 改过"),
      "@file " + params,
      D("click 421"),
      D(u8"set 430 规划院"),
      u8"@dlg 规划院日照分析报告书 click 3",
      u8"@dlg 规划院日照分析报告书 click IDCANCEL",
  });
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(install, run.install);
  EXPECT_NE(std::string::npos, run.output.find(u8"数据成功保存!")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("[Word] visible: ")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("AutoWrap()")) << run.output;
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(install + u8"TamberTemp/规划院日照分析报告书.doc");
  ASSERT_TRUE(read.ok) << read.text << run.output;
  EXPECT_TRUE(read.Has(u8"field m_szCompany: 委托单位")) << read.text;  // reopened from the file
  EXPECT_TRUE(read.Has("field m_szZip: 100001")) << read.text;
  EXPECT_TRUE(read.Has(u8"field m_szOwner: 规划院")) << read.text;
  EXPECT_EQ((std::vector<std::string>{u8"field m_szScheme: 阴影分析", u8"field m_szScheme: 等时线"}),
            read.Starting("field m_szScheme"));
  EXPECT_EQ(2u, read.Starting("field m_szHeight: 1.5").size());
  EXPECT_EQ(2u, read.Starting(u8"field m_iRadMeet: ■ 满足").size());
  EXPECT_EQ(2u, read.Starting(u8"field m_szConclusion: 满足日照要求").size());
  // Parameters from the panel: its standard and its time window reach the pages.
  EXPECT_EQ(2u, read.Starting("field m_szStandard: ").size());
  EXPECT_TRUE(read.Starting("field m_szStandard: ")[0] != "field m_szStandard: ") << read.text;
  EXPECT_EQ(2u, read.Starting("field m_szValidTime: ").size());
  EXPECT_EQ(std::string::npos, read.text.find("Error!")) << read.text;
}

// 提取参数 with one allocation failing inside it: the window then shows what it
// showed before the act or what the whole act shows, never part of it.
TEST(ReportInCadhost, AFailedFetchIsWholeOrNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#endif
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  const std::string fetch = "@dlg CReportDlg click 422";
  // The sample up to its fetch, `around` it, the window's fields dumped.
  auto script = [&](const std::string& before, const std::string& after, bool act) {
    std::vector<std::string> lines = ReadLines(SourceFile("samples/report.scr"));
    lines.erase(std::find(lines.begin(), lines.end(), fetch), lines.end());
    if (act) lines.insert(lines.end(), {before, fetch, after});
    lines.insert(lines.end(), {"@dlg CReportDlg dump", "@dlg CReportDlg click IDCANCEL"});
    return lines;
  };
  const std::string site = SourceFile("samples/site.dxf");
  // The window as its dump shows it.
  auto shown = [](const CadhostRun& run) {
    const size_t at = run.output.rfind("[window] CReportDlg");
    if (at == std::string::npos) return std::string();
    // The window's line and its controls' lines after it.
    size_t end = run.output.find('\n', at);
    while (end != std::string::npos && run.output.compare(end + 1, 2, "  ") == 0) end = run.output.find('\n', end + 1);
    return run.output.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  const CadhostRun without = RunCadhost(script("", "", false), {site});
  const CadhostRun whole = RunCadhostThrough(preload, script("@failalloc count", "@failalloc count", true), {site});
  ASSERT_EQ(0, whole.exitCode) << whole.output;
  ASSERT_NE("", shown(without)) << without.output;
  ASSERT_NE(shown(without), shown(whole)) << "the fetch changed nothing\n" << whole.output;
  // The second count: the act's allocations.
  const std::string mark = "failalloc: ";
  const size_t at = whole.output.rfind(mark, whole.output.find("[window] CReportDlg"));
  ASSERT_NE(std::string::npos, at) << whole.output;
  const long count = std::stol(whole.output.substr(at + mark.size()));
  ASSERT_LT(20, count) << whole.output;
  // The act's own allocations are the last of those counted (the host taking
  // the line and the verb that clicks come first, and their failure fails
  // the act as it begins, the window going on): each failing alone.
  for (long n = count - 1; n >= 1; --n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
    const CadhostRun run =
        RunCadhostThrough(preload, script("@failalloc " + std::to_string(n), "@failalloc off", true), {site});
    const std::string after = shown(run);
    if (after == shown(whole)) continue;   // a failure the act took in its stride
    EXPECT_NE(std::string::npos, run.output.find(u8"内存不足，操作已中止。")) << run.output;
    EXPECT_EQ(shown(without), after) << "\n--- whole:\n" << shown(whole) << "\n" << run.output;
  }
}

// The solar base data table on a copy of the install folder as shipped,
// which has no work folder: the command makes it and writes the table.
TEST(ReportInCadhost, SolarBaseDataOnAFreshInstall) {
  ASSERT_FALSE(std::filesystem::exists(ShippedInstallFolder() + "/TamberTemp"));
  CadhostRun run = RunCadhost({"tamberbasedata", "2"}, {SourceFile("samples/site.dxf")});
  ASSERT_EQ(0, run.exitCode) << run.output;
  std::ifstream table(run.install + "TamberTemp/tamberData1.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(table)), {});
  EXPECT_NE(std::string::npos, text.find("2.000\r\n")) << run.output;
  // The path handed to Notepad as the platform writes paths.
  EXPECT_NE(std::string::npos, run.output.find("notepad.exe " + run.install + "TamberTemp/tamberData1.txt"))
      << run.output;
}

}  // namespace
