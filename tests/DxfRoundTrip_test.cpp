// DXF regression inputs through cadhost: each is opened and saved three times;
// the second and third saves are byte-identical and every save passes the
// outside reader. Damaged inputs are refused with the line number.
#include "KdDirs.h"
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "dbents.h"
#include "dbmain.h"
#include "dbregion.h"
#include "dbsymtb.h"
#include "DxfCheck.h"

namespace {

std::string Temp(const std::string& name) { return ::testing::TempDir() + "kd_dxfrt_" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

// cadhost --open in --save out: the exit code and what it printed.
int OpenAndSave(const std::string& in, const std::string& out, std::string& printed) {
  std::string command = std::string("'") + KD_CADHOST_PATH + "' --open '" + in + "' --save '" + out + "' 2>&1";
  printed.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) printed.append(buf, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A region turned onto a tilted plane (its text drifted in the last bits on each save).
std::string WriteRegionDrawing() {
  std::string path = Temp("region.dxf");
  AcDbDatabase db(true, true);
  AcDbVoidPtrArray curves, regions;
  AcGePoint3d p[3] = {AcGePoint3d(0.1, 0.7, 0), AcGePoint3d(13.37, 2.0 / 3.0, 0), AcGePoint3d(5.5, 9.1, 0)};
  for (int k = 0; k < 3; ++k) curves.append(new AcDbLine(p[k], p[(k + 1) % 3]));
  curves.append(new AcDbCircle(AcGePoint3d(6, 3, 0), AcGeVector3d::kZAxis, 0.7));
  EXPECT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
  for (int k = 0; k < curves.length(); ++k) delete static_cast<AcDbEntity*>(curves[k]);
  AcGeMatrix3d turn = AcGeMatrix3d::rotation(0.7, AcGeVector3d(1.0 / 3.0, -0.7, 2.0 / 7.0), AcGePoint3d(1.1, 2.2, 3.3));
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
  for (int k = 0; k < regions.length(); ++k) {
    auto* r = static_cast<AcDbRegion*>(regions[k]);
    r->transformBy(turn);
    ms->appendAcDbEntity(r);
    r->close();
  }
  ms->close();
  EXPECT_EQ(Acad::eOk, db.dxfOut(path.c_str()));
  return path;
}

}  // namespace

TEST(DxfRoundTrip, RegressionInputsSaveStablyThroughCadhost) {
  const std::string dir = KdSourceDir() + "/platform/arx/db/testdata/regress/";
  std::vector<std::string> inputs;
  for (const char* name : {"enums_out_of_range.dxf", "group_without_tables.dxf", "unknown_entities.dxf",
                           "handseed_at_the_top.dxf"})
    inputs.push_back(dir + name);
  inputs.push_back(WriteRegionDrawing());
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    std::string saves[3] = {Temp("save1.dxf"), Temp("save2.dxf"), Temp("save3.dxf")};
    std::string from = in, printed;
    for (const std::string& out : saves) {
      ASSERT_EQ(0, OpenAndSave(from, out, printed)) << printed;
      EXPECT_EQ("", KdDxfCheck(out)) << out;
      from = out;
    }
    EXPECT_TRUE(ReadAll(saves[1]) == ReadAll(saves[2])) << "second and third saves differ";
    for (const std::string& s : saves) std::remove(s.c_str());
  }
}

TEST(DxfRoundTrip, DamagedInputsAreRefusedWithTheLine) {
  struct Case {
    const char* name;
    const char* content;  // or a file of the regression inputs, by name
    const char* message;
  } cases[] = {
      {"float_in_int", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n1e300\n0\nENDSEC\n0\nEOF\n", "line 8"},
      {"code_65536", "0\nSECTION\n2\nENTITIES\n0\nLINE\n65536\n1\n0\nENDSEC\n0\nEOF\n", "line 7"},
      {"long_handle", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n10000000000000001\n0\nENDSEC\n0\nEOF\n", "line 8"},
      // The sample site cut in its blocks: none of its 15 entities would be saved.
      {"site_cut_short.dxf", nullptr, "line 770: the file ends without EOF"},
      // Handle B made 1A: model space's layout would point at another object.
      {"site_handle_twice.dxf", nullptr, "line 1932: handle 1A already used at line 1764"},
  };
  const std::string regress = KdSourceDir() + "/platform/arx/db/testdata/regress/";
  for (const Case& c : cases) {
    std::string in = c.content ? Temp(std::string(c.name) + ".dxf") : regress + c.name;
    std::string out = Temp(std::string(c.name) + "_out.dxf"), printed;
    if (c.content) std::ofstream(in) << c.content;
    EXPECT_EQ(3, OpenAndSave(in, out, printed)) << c.name;
    EXPECT_NE(std::string::npos, printed.find(c.message)) << c.name << ": " << printed;
    EXPECT_FALSE(std::ifstream(out).good()) << c.name;
    if (c.content) std::remove(in.c_str());
  }
}
