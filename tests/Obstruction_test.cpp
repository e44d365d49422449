// The obstruction analysis in cadhost: samples/obstruction.scr on
// samples/site.dxf picks both blocks, names every building, edits a height,
// picks the tower as obstructing, runs the highlighting view, draws the table
// and exports the list. The lists, the export's bytes and the saved drawing
// are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "headless.h"
#include "razod60.h"

namespace {

std::vector<std::string> ScriptWithExport(const std::string& exportPath) {
  return SampleScriptAnsweringFiles("samples/obstruction.scr", exportPath);
}

// The list rows of every dump of the window, in order.
std::vector<std::vector<std::string>> Dumps(const std::string& output) {
  std::vector<std::vector<std::string>> dumps;
  std::istringstream in(output);
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (line.find(u8"[window] CZdfxDlg") != std::string::npos) {
      dumps.emplace_back();
      inList = false;
    } else if (line.rfind("  624 ", 0) == 0) {
      inList = true;
    } else if (inList && line.rfind("    ", 0) == 0) {
      dumps.back().push_back(line.substr(4));
    } else {
      inList = false;
    }
  }
  return dumps;
}

}  // namespace

TEST(ObstructionInCadhost, SampleSiteListsTableAndExport) {
  const std::string exportPath = ::testing::TempDir() + "kd_obstruction_export.txt";
  const std::string saved = ::testing::TempDir() + "kd_obstruction_result.dxf";
  std::remove(exportPath.c_str());
  CadhostRun run = RunCadhost(ScriptWithExport(exportPath), {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("@dlg")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"未知命令")) << run.output;

  // Names from the top down: the two blocks (left first), the low building,
  // the tower. Lists in the order the shading starts.
  std::vector<std::vector<std::string>> dumps = Dumps(run.output);
  ASSERT_EQ(3u, dumps.size()) << run.output;
  EXPECT_EQ((std::vector<std::string>{u8"被遮挡建筑物 | 受影面高度(米) | 遮挡建筑物", "A-1 | 1.35 | A-2,A-3,A-4",
                                      "A-2 | 3 | A-3,A-4,A-1"}),
            dumps[0]);
  // Raised to 20 m only the 45 m tower still shades the second block.
  EXPECT_EQ("A-2 | 20 | A-4", dumps[1].at(2));
  EXPECT_EQ((std::vector<std::string>{u8"遮挡建筑物 | 受影面高度(米) | 被遮挡建筑物", "A-4 | 1.35 | A-1,A-2,A-3"}),
            dumps[2]);
  EXPECT_NE(std::string::npos, run.output.find(u8"遮挡建筑物及屋顶(P) / 被遮挡建筑物(B):<B>")) << run.output;

  std::ifstream in(exportPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string want = std::string(16, ' ') + u8"遮挡分析表\r\n" +
                           u8"遮挡建筑物     受影面高度(米)     被遮挡建筑物     \r\n" + "A-4" + std::string(14, ' ') +
                           "1.35" + std::string(15, ' ') + "A-1,A-2,A-3     \r\n";
  EXPECT_EQ(headless::Utf8ToGbk(want), bytes.str());

  EXPECT_EQ("", DxfCheck(saved));
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray ids;
  // One name label per building beside the site's height labels.
  GetObjIdArrOnLayer("KD_RZ_JZBG", ids, "TEXT");
  std::multiset<std::string> labels;
  for (int i = 0; i < ids.length(); ++i) {
    CString text;
    GetEntData(ids[i], 1, text);
    if (text.Left(2) == "A-") labels.insert((const char*)text);
  }
  EXPECT_EQ((std::multiset<std::string>{"A-1", "A-2", "A-3", "A-4"}), labels);
  EXPECT_EQ(7, GetObjIdArrOnLayer("KD_RZ_ZDFX", ids, "TEXT"));
  EXPECT_EQ(7, GetObjIdArrOnLayer("KD_RZ_ZDFX", ids, "LINE"));
  GetObjIdArrOnLayer("KD_RZ_LK", ids);
  std::vector<std::string> names;
  for (int i = 0; i < ids.length(); ++i) {
    CString name;
    GetXdata(ids[i], "jzwname", 10001, 1000, name);
    names.push_back((const char*)name);
  }
  EXPECT_EQ((std::vector<std::string>{"A-1", "A-2", "A-4", "A-3"}), names);
}
