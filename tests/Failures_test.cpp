// A failure the plug-in tells on the command line (an act it could not do,
// no input refused) ends the run with the failure status 7, the text told
// once on the command line and listed by cadhost at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbsymtb.h"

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

// The building-height window's 定义 on an outline whose elevation cannot be
// set (a 3D polyline): the outline stays on the buildings' layer with its
// label, and the failure counts.
TEST(Failures, AnOutlineThatTakesNoElevationIsAFailedDefinition) {
  const std::string drawing = ::testing::TempDir() + "kd_failures_3dpoly.dxf";
  {
    kdhost::HostFixture host;
    AcGePoint3dArray corners;
    for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0), AcGePoint3d(20, 10, 0),
                                 AcGePoint3d(0, 10, 0)})
      corners.append(p);
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(Acad::eOk, host.Database()->getBlockTable(table, AcDb::kForRead));
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(Acad::eOk, table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite));
    table->close();
    AcDbObjectId id;
    auto* outline = new AcDb3dPolyline(AcDb::k3dSimplePoly, corners, true);
    ASSERT_EQ(Acad::eOk, model->appendAcDbEntity(id, outline));
    outline->close();
    model->close();
    host.Run({"@save " + drawing});
  }
  const CadhostRun run = RunCadhost(
      {"gjzg", "@dlg CJzwHeight set 245 30", "@dlg CJzwHeight click 246", "ALL", ""}, {drawing});
  EXPECT_EQ(7, run.exitCode) << run.output;
  for (const std::string told : {u8"实体不能修改标高!", u8"有 1 个建筑物高度没定义成功!"}) {
    EXPECT_EQ(2u, Count(run.output, told)) << run.output;  // on the command line and in the list
    EXPECT_NE(std::string::npos, run.output.find("cadhost:   " + told)) << run.output;
  }
}

}  // namespace
