// The envelope inference in cadhost: samples/envelope.scr on samples/site.dxf
// defines a window and two plots, picks them through the window's buttons,
// runs and stops the search through the pump, outputs walls, plan and table,
// exports, closes, reopens, imports and continues. The saved drawing passes
// the outside reader.
#include <gtest/gtest.h>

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

// The item count of list box 530 in every dump of the window.
std::vector<int> ListCounts(const std::string& output) {
  std::vector<int> counts;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("530 ListBox ") == std::string::npos) continue;
    const size_t at = line.find("items=");
    if (at != std::string::npos) counts.push_back(std::atoi(line.c_str() + at + 6));
  }
  return counts;
}

}  // namespace

TEST(EnvelopeInCadhost, SampleSiteRunOutputsExportAndImport) {
  const std::string project = ::testing::TempDir() + "kd_envelope_project.dat";
  const std::string saved = ::testing::TempDir() + "kd_envelope_result.dxf";
  std::remove(project.c_str());
  CadhostRun run = RunCadhost(Script(project), {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"输出完成!")) << run.output;

  const std::vector<int> counts = ListCounts(run.output);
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
