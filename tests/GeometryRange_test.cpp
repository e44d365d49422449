// A sample drawing with one building outline beyond what the geometry takes:
// far too high (its thickness), or far from the origin (a vertex). The sample
// scripts run to their end: the building is named, the host goes on, and the
// drawing is saved and passes the DXF check.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

struct RangeCase {
  const char* name;
  const char* script;  // a sample script
  int line;            // the line of samples/site.dxf changed (building 2F)
  const char* was;     // what it holds there
  const char* value;
  const char* message;  // what the run says
  int exitCode;
  bool answerYes;  // the shadow runs' unit question (a site wider than 10 km) answered "yes"
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

const char* const kHeightRefused = u8"建筑物<2F>的高度超出±10000000米，数据有误，已跳过！";
const char* const kShadowRefused = u8"建筑物<2F>的阴影超出可计算的范围，程序结束!";

// Building 2F: its thickness (group 39) on line 1066, its first x on line 1068.
const RangeCase kRangeCases[] = {
    {"height_1e12_shadows", "samples/shadows.scr", 1066, "18.0", "1e12", kHeightRefused, 0, false},
    {"height_1e12_demo", "samples/demo.scr", 1066, "18.0", "1e12", kHeightRefused, 0, false},
    {"height_1e10_shadows", "samples/shadows.scr", 1066, "18.0", "1e10", kHeightRefused, 0, false},
    {"height_1e20_shadows", "samples/shadows.scr", 1066, "18.0", "1e20", kHeightRefused, 0, false},
    {"height_minus_1e12_shadows", "samples/shadows.scr", 1066, "18.0", "-1e12", kHeightRefused, 0, false},
    // Out there the shadow cannot enter the polygon library: the hour-by-hour
    // run ends with a failure box, the range run with a line.
    {"vertex_1e15_shadows", "samples/shadows.scr", 1068, "0.0", "1e15", kShadowRefused, 7, true},
};

class GeometryRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(GeometryRange, TheBuildingIsNamedAndTheDrawingSaved) {
  const RangeCase& c = GetParam();
  std::vector<std::string> dxf = ReadLines(SourceFile("samples/site.dxf"));
  ASSERT_GE((int)dxf.size(), c.line);
  ASSERT_EQ(c.was, dxf[c.line - 1]) << "samples/site.dxf changed: line " << c.line;
  dxf[c.line - 1] = c.value;
  const std::string drawing = ::testing::TempDir() + "kd_range_" + c.name + ".dxf";
  const std::string saved = ::testing::TempDir() + "kd_range_" + c.name + "_saved.dxf";
  {
    std::ofstream out(drawing, std::ios::binary);
    for (const std::string& l : dxf) out << l << "\r\n";
  }
  std::remove(saved.c_str());

  std::vector<std::string> script;
  const std::vector<std::string> sample = ReadLines(SourceFile(c.script));
  for (size_t i = 0; i < sample.size(); ++i) {
    // The plane height's answer of yyfx and kdMSR is followed by the question.
    if (c.answerYes && sample[i] == "0" && i > 0 && sample[i - 1].find(u8"受影面高度") != std::string::npos)
      script.push_back("@answer yes");
    script.push_back(sample[i]);
  }
  CadhostRun run = RunCadhost(script, {drawing}, saved);
  EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("terminate")) << run.output;
  EXPECT_EQ("", DxfCheck(saved));
  // The other buildings' shadows are drawn when only the height was refused.
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray shadows;
  GetObjIdArrOnLayer("KD_RZ_SHADE", shadows, "LWPOLYLINE");
  EXPECT_EQ(c.exitCode == 0, shadows.length() > 0) << shadows.length();
}

INSTANTIATE_TEST_SUITE_P(Drawing, GeometryRange, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
