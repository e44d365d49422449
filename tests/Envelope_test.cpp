// The envelope inference in cadhost: samples/envelope.scr on samples/site.dxf
// defines a window and two plots, picks them through the window's buttons,
// runs and stops the search through the pump, outputs walls, plan and table,
// exports, closes, reopens, imports and continues. The saved drawing passes
// the outside reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "OfficeFileChecks.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

std::vector<std::string> Script(const std::string& project) {
  return SampleScriptAnsweringFiles("samples/envelope.scr", project);
}


// The script with each run left to itself: the wait for generations and the
// Stop after it give way to the wait for the run's own end.
std::vector<std::string> LeftRunning(const std::vector<std::string>& script) {
  std::vector<std::string> out;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i].rfind("@pump until CEnvelopeDlg 530 lines", 0) == 0 && i + 1 < script.size() &&
        script[i + 1] == "@dlg CEnvelopeDlg click 532") {
      ++i;
      continue;
    }
    out.push_back(script[i]);
  }
  return out;
}

// A whole project of generations of 216 cells, about bytes long.
void WriteProject(const std::string& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string head =
      "#BASE|0.000000|0.000000|24.000000|9.000000|30.000000|0\r\n"
      "#INTERFACE|1|1|1|1.000000|120|0\r\n";
  std::string cells = "#PTBEGIN\r\n";
  for (int i = 0; i < 216; ++i) {
    const int x = i % 24, y = i / 24;
    cells += std::to_string(x) + "#" + std::to_string(y) + "*" + std::to_string(x + 1) + "#" + std::to_string(y) + "*" +
             std::to_string(x + 1) + "#" + std::to_string(y + 1) + "*" + std::to_string(x) + "#" + std::to_string(y + 1);
    cells += i % 5 == 4 || i == 215 ? "\r\n" : "|";
  }
  cells += "#PTEND\r\n";
  std::string heights;
  for (int i = 0; i < 216; ++i) heights += std::string(i % 20 ? "|" : "") + "30#12.5" + (i % 20 == 19 || i == 215 ? "\r\n" : "");
  const std::string block = heights + "#PLOTEND\r\n";
  const size_t count = bytes / (block.size() + 20) + 1;
  out << head << "#PLOTCOUNT|" << count << "\r\n"
      << "#PTARRBEGIN\r\n4|30|0#0|24#0|24#9|0#9\r\n#PTARREND\r\n"
      << "#TAMBERBEGIN\r\n1#1#480#0.5\r\n#TAMBEREND\r\n"
      << "#WINBEGIN|12|20|3|0|10\r\n480|600\r\n#WINEND\r\n" << cells;
  for (size_t g = 1; g <= count; ++g) out << "#PLOTBEGIN|" << g << "\r\n" << block;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// The sample with both runs left running, under a small budget and bounded
// memory: each run stops itself with its line, as a Stop would, and the
// outputs, export, import and continuation go on. Before the import, a
// project far larger than the reading may hold (60 MB, which a whole
// reading would have turned into gigabytes) is refused naming the file.
TEST(EnvelopeInCadhost, RunsLeftRunningStopAtTheirBudgetAndABigProjectIsRefused) {
  const std::string dir = ::testing::TempDir();
  const std::string project = dir + "kd_budget_project.dat", big = dir + "kd_budget_big.dat";
  std::remove(project.c_str());
  WriteProject(big, 60u << 20);
  std::vector<std::string> script = LeftRunning(Script(project));
  // The refused import, just before the sample's own.
  const auto second = std::find(std::find(script.begin(), script.end(), "@file " + project) + 1, script.end(),
                                "@file " + project);
  ASSERT_NE(script.end(), second);
  script.insert(second, {"@file " + big, "@dlg CEnvelopeDlg click 541"});
  setenv("KD_ENVELOPE_BUDGET", "200000", 1);
  CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 1536ull << 20);
  unsetenv("KD_ENVELOPE_BUDGET");
  std::remove(big.c_str());
  // Exit 7: the one failure box, the refused import's.
  ASSERT_EQ(7, run.exitCode) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
  EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 failure box was shown")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@pump")) << run.output;
  EXPECT_EQ(2, Occurrences(run.output, u8"记录的各代已达上限(195 KB)，推算已停止。")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"文件导入不成功!")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(big + u8": 文件过大")) << run.output;

  const std::vector<int> counts = ListBoxItemCounts(run.output, 530);
  ASSERT_EQ(3u, counts.size()) << run.output;
  EXPECT_GT(counts[0], 3) << run.output;
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_GE(counts[2], counts[1]);
  std::remove(project.c_str());
}

TEST(EnvelopeInCadhost, SampleSiteRunOutputsExportAndImport) {
  const std::string project = ::testing::TempDir() + "kd_envelope_project.dat";
  const std::string saved = ::testing::TempDir() + "kd_envelope_result.dxf";
  std::remove(project.c_str());
  CadhostRun run = RunCadhost(Script(project), {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"输出完成!")) << run.output;

  const std::vector<int> counts = ListBoxItemCounts(run.output, 530);
  ASSERT_EQ(3u, counts.size()) << run.output;
  EXPECT_GT(counts[0], 0) << run.output;
  // The import lists the exported generations; the continuation adds to them.
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_GE(counts[2], counts[1]);
  EXPECT_NE(std::string::npos, run.output.find(u8"586 Static \"第")) << run.output;

  std::ifstream in(project, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(0u, bytes.str().find("#BASE|8.000000|-2.000000|77.000000|24.000000|30.000000|")) << bytes.str().substr(0, 200);

  EXPECT_EQ("", DxfCheck(saved));
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray ids;
  EXPECT_EQ(2, GetObjIdArrOnLayer("KD_RZ_PLOT", ids));
  EXPECT_GT(GetObjIdArrOnLayer("KD_RZ_BLT", ids, "3DFACE"), 0);
  EXPECT_GT(GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LWPOLYLINE"), 0);
  EXPECT_GT(GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LINE"), 0);
}

// Continued: the project imported again, a generation previewed and turned,
// the plot-ratio window with a storey edited, exported as XLS and TXT, the
// table drawn, the contours by level and by region and the legend.
TEST(EnvelopeInCadhost, PlotRatiosContoursAndLegendOfAGeneration) {
  const std::string dir = ::testing::TempDir();
  const std::string project = dir + "kd_ratio_project.dat", xls = dir + "kd_ratio.xls", txt = dir + "kd_ratio.txt";
  const std::string saved = dir + "kd_ratio_result.dxf";
  for (const std::string& f : {project, xls, txt}) std::remove(f.c_str());
  std::vector<std::string> script = Script(project);
  for (std::string& line : ReadLines(SourceFile("samples/plotratio.scr"))) {
    if (line == "@file project.dat") line = "@file " + project;
    if (line.rfind("@file ratio.xls", 0) == 0) line = "@file " + xls + "|type=3";
    if (line.rfind("@file ratio.txt", 0) == 0) line = "@file " + txt + "|type=1";
    script.push_back(line);
  }
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@mouse")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"计算容积率-第1代的基底总面积")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"密度15%")) << run.output;

  std::ifstream in(txt, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("容积率报表")) << text.str();
  EXPECT_NE(std::string::npos, text.str().find("密度40%")) << text.str();
  oleauto::OfficeContent sheet = oleauto::ReadOfficeFile(xls);
  EXPECT_TRUE(sheet.ok) << sheet.text;
  bool header = false;
  for (const std::string& line : sheet.lines) header |= line.find(u8"密度15%") != std::string::npos;
  EXPECT_TRUE(header);

  EXPECT_EQ("", DxfCheck(saved));
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray ids;
  EXPECT_GT(GetObjIdArrOnLayer("KD_RZ_BLT", ids, "TEXT"), 0);
  EXPECT_GT(GetObjIdArrOnLayer("KD_RZ_BLT", ids, "REGION"), 0);
  EXPECT_GT(GetObjIdArrOnLayer("KD_RZ_BLT", ids, "HATCH"), 0);
  // Contour outlines carry their tag.
  int tagged = 0;
  GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LWPOLYLINE");
  for (int i = 0; i < ids.length(); ++i) {
    CString tag;
    tagged += GetXdata(ids[i], "kdblt", 10000, 1000, tag) ? 1 : 0;
  }
  EXPECT_GT(tagged, 0);
}

// The plot ratios with memory short from early in calvolume to the end of the
// process (the colour table's modal window returning while it is): the host
// ends with its message and a failure's status, never a signal.
TEST(EnvelopeInCadhost, PlotRatiosShortOfMemoryToTheEndEndWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the failing allocator's verbs are left out of the sanitizer builds";
#else
  const std::string project = ::testing::TempDir() + "kd_ratio_short_project.dat";
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  for (const int n : {8000, 9100}) {
    SCOPED_TRACE(n);
    std::remove(project.c_str());
    std::vector<std::string> script = Script(project);
    for (std::string& line : ReadLines(SourceFile("samples/plotratio.scr"))) {
      if (line == "@file project.dat") line = "@file " + project;
      if (line == "calvolume") script.push_back("@failalloc " + std::to_string(n) + " on");
      script.push_back(line);
    }
    const CadhostRun run = RunCadhostThrough(preload, script, {SourceFile("samples/site.dxf")});
    const std::string tail = run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_TRUE(run.exitCode == 5 || run.exitCode == 7) << run.exitCode << "\n" << tail;
    EXPECT_NE(std::string::npos, run.output.find(u8"内存不足")) << tail;
  }
  std::remove(project.c_str());
#endif
}
