// A sample drawing with one building outline beyond what the geometry takes:
// far too high (its thickness), or far from the origin (a vertex). The sample
// scripts run to their end: the building is named, the host goes on, and the
// drawing is saved and passes the DXF check. A site moved to survey
// coordinates gives the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

struct RangeCase {
  const char* name;
  const char* script;  // a sample script
  int line;            // the line of samples/site.dxf changed
  const char* was;     // what it holds there
  const char* value;
  const char* message;  // what the run says
  int exitCode;
  bool answerYes;  // the shadow runs' unit question (a site wider than 10 km) answered "yes"
  const char* layer;  // where the run draws its results when it goes on
  const char* types;
  int flatLine;  // > 0: the refused building's thickness, made 0: the run must
                 // say and draw what it does on that site (less the line)
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

const char* const kHeightRefused = u8"建筑物<2F>的高度超出±10000000米，数据有误，已跳过！";

const char* const kFarRefused = u8"建筑物<32>的平面坐标超出±100000000000，数据有误，已跳过！";
const char* const kFar2FRefused = u8"建筑物<2F>的平面坐标超出±100000000000，数据有误，已跳过！";
const char* const kTowerRefused = u8"建筑物<31>的平面坐标超出±100000000000，数据有误，已跳过！";

// Building 2F: its thickness (group 39) on line 1066, its first x on line 1068.
// Building 32 (55..75 x 10..22): its thickness on line 1192, the x and y of its
// third vertex on lines 1202 and 1204. The tower 31: its thickness on line
// 1150, the x of its third vertex on line 1160.
const RangeCase kRangeCases[] = {
    {"height_1e12_shadows", "samples/shadows.scr", 1066, "18.0", "1e12", kHeightRefused, 0, false, "KD_RZ_SHADE", "LWPOLYLINE", 0},
    {"height_1e12_demo", "samples/demo.scr", 1066, "18.0", "1e12", kHeightRefused, 0, false, "KD_RZ_SHADE", "LWPOLYLINE", 0},
    {"height_1e10_shadows", "samples/shadows.scr", 1066, "18.0", "1e10", kHeightRefused, 0, false, "KD_RZ_SHADE", "LWPOLYLINE", 0},
    {"height_1e20_shadows", "samples/shadows.scr", 1066, "18.0", "1e20", kHeightRefused, 0, false, "KD_RZ_SHADE", "LWPOLYLINE", 0},
    {"height_minus_1e12_shadows", "samples/shadows.scr", 1066, "18.0", "-1e12", kHeightRefused, 0, false, "KD_RZ_SHADE", "LWPOLYLINE", 0},
    // Past the plan limit the building is named and skipped; the others' shadows are drawn.
    {"vertex_1e15_shadows", "samples/shadows.scr", 1068, "0.0", "1e15", kFar2FRefused, 0, false, "KD_RZ_SHADE", "LWPOLYLINE", 0},
    // A vertex no grid of the point test could hold (the host ended in
    // std::length_error), either sign, either axis.
    {"vertex_1e308_facade", "samples/facade.scr", 1204, "22.0", "1e308", kFarRefused, 0, false, "KD_RZ_MFX", "TEXT", 1192},
    {"vertex_minus_1e308_facade", "samples/facade.scr", 1204, "22.0", "-1e308", kFarRefused, 0, false, "KD_RZ_MFX", "TEXT", 1192},
    {"vertex_x_1e307_facade", "samples/facade.scr", 1202, "75.0", "1e307", kFarRefused, 0, false, "KD_RZ_MFX", "TEXT", 1192},
    {"vertex_x_minus_1e307_facade", "samples/facade.scr", 1202, "75.0", "-1e307", kFarRefused, 0, false, "KD_RZ_MFX", "TEXT", 1192},
    {"vertex_1e308_position", "samples/position-inference.scr", 1204, "22.0", "1e308", kFarRefused, 0, false, nullptr, nullptr, 1192},
    {"vertex_x_minus_1e308_position", "samples/position-inference.scr", 1202, "75.0", "-1e308", kFarRefused, 0, false, nullptr, nullptr, 1192},
    // A tower reaching 1e300 gave 0:00 at every point without a word.
    {"tower_1e300_single_point", "samples/single-point.scr", 1160, "30.0", "1e300", kTowerRefused, 0, false, "KD_RZ_SFX", "TEXT", 1150},
    {"tower_1e50_single_point", "samples/single-point.scr", 1160, "30.0", "1e50", kTowerRefused, 0, false, "KD_RZ_SFX", "TEXT", 1150},
};

// The sample drawing with one line changed, written where the test can open it.
std::string ChangedSite(const std::string& name, int line, const char* value) {
  std::vector<std::string> dxf = ReadLines(SourceFile("samples/site.dxf"));
  if (line > 0) dxf[line - 1] = value;
  const std::string drawing = ::testing::TempDir() + "kd_range_" + name + ".dxf";
  std::ofstream out(drawing, std::ios::binary);
  for (const std::string& l : dxf) out << l << "\r\n";
  return drawing;
}

class GeometryRange : public ::testing::TestWithParam<RangeCase> {};

// The sample script with the shadow runs' unit question answered, saving the
// drawing at its end.
std::vector<std::string> RangeScript(const RangeCase& c, const std::string& saved) {
  std::vector<std::string> script;
  const std::vector<std::string> sample = ReadLines(SourceFile(c.script));
  for (size_t i = 0; i < sample.size(); ++i) {
    // The plane height's answer of yyfx and kdMSR is followed by the question.
    if (c.answerYes && sample[i] == "0" && i > 0 && sample[i - 1].find(u8"受影面高度") != std::string::npos)
      script.push_back("@answer yes");
    script.push_back(sample[i]);
  }
  script.push_back("@save " + saved);
  return script;
}

// The lines of an output but one, blank ones and those naming the test's files.
std::vector<std::string> LinesWithout(const std::string& output, const std::string& line) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l != line && l.find("kd_range_") == std::string::npos) lines.push_back(l);
  return lines;
}

// The texts on a layer of a saved drawing, in order.
std::vector<std::string> TextsOn(const std::string& drawing, const char* layer) {
  kdhost::HostFixture host(drawing);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids, "TEXT");
  std::vector<std::string> texts;
  for (int i = 0; i < ids.length(); ++i) {
    CString text;
    GetEntData(ids[i], 1, text);
    texts.push_back((LPCSTR)text);
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST_P(GeometryRange, TheBuildingIsNamedAndTheDrawingSaved) {
  const RangeCase& c = GetParam();
  std::vector<std::string> dxf = ReadLines(SourceFile("samples/site.dxf"));
  ASSERT_GE((int)dxf.size(), c.line);
  ASSERT_EQ(c.was, dxf[c.line - 1]) << "samples/site.dxf changed: line " << c.line;
  const std::string drawing = ChangedSite(c.name, c.line, c.value);
  const std::string saved = ::testing::TempDir() + "kd_range_" + c.name + "_saved.dxf";
  std::remove(saved.c_str());

  // Within a bounded memory: the run may neither end the host nor take the machine.
  CadhostRun run = RunCadhostLimited(RangeScript(c, saved), {drawing}, 3ull << 30);
  EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("terminate")) << run.output;
  EXPECT_EQ("", DxfCheck(saved));
  // The other buildings' results are drawn when only the building was refused.
  if (c.layer != nullptr) {
    kdhost::HostFixture host(saved);
    AcDbObjectIdArray results;
    GetObjIdArrOnLayer(c.layer, results, c.types);
    EXPECT_EQ(c.exitCode == 0, results.length() > 0) << results.length();
  }
  if (c.flatLine == 0) return;
  // Skipped as if it cast no shadow: the same lines, results and labels as
  // on the site where it stands 0 high.
  ASSERT_EQ("9.0", dxf[1192 - 1]);
  ASSERT_EQ("45.0", dxf[1150 - 1]);
  const std::string flatSaved = ::testing::TempDir() + "kd_range_" + c.name + "_flat_saved.dxf";
  std::remove(flatSaved.c_str());
  CadhostRun flat = RunCadhost(RangeScript(c, flatSaved), {ChangedSite(std::string(c.name) + "_flat", c.flatLine, "0.0")});
  EXPECT_EQ(0, flat.exitCode) << flat.output;
  EXPECT_EQ(LinesWithout(flat.output, ""), LinesWithout(run.output, c.message));
  if (c.layer != nullptr) {
    EXPECT_EQ(TextsOn(flatSaved, c.layer), TextsOn(saved, c.layer));
  }
}

INSTANTIATE_TEST_SUITE_P(Drawing, GeometryRange, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// ---- Survey coordinates ----

// What a run of the site moved by (dx, dy) gives: the single points' table,
// and the facade's labels (texts) in order.
std::string HoursOfMovedSite(double dx, double dy) {
  const std::string site = SourceFile("samples/site.dxf");
  std::string hours;
  CadhostRun points = RunCadhost(ScriptOnMovedSite("samples/single-point.scr", dx, dy), {site});
  EXPECT_EQ(0, points.exitCode) << points.output;
  {
    std::ifstream in(points.install + "../points.txt", std::ios::binary);
    hours.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(std::string::npos, hours.find("08:00")) << hours;
  const std::string saved = ::testing::TempDir() + "kd_range_survey_facade.dxf";
  std::remove(saved.c_str());
  CadhostRun facade = RunCadhost(ScriptOnMovedSite("samples/facade.scr", dx, dy), {site}, saved);
  EXPECT_EQ(0, facade.exitCode) << facade.output;
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_MFX", labels, "TEXT");
  std::vector<std::string> texts;
  for (int i = 0; i < labels.length(); ++i) {
    CString text;
    GetEntData(labels[i], 1, text);
    texts.push_back((LPCSTR)text);
  }
  EXPECT_GT(texts.size(), 100u);
  std::sort(texts.begin(), texts.end());
  for (const std::string& t : texts) hours += "\n" + t;
  return hours;
}

// Site plans in survey coordinates (metres, and millimetres' magnitudes) give
// the hours they give at the origin.
TEST(SurveyCoordinates, TheSameHoursAsAtTheOrigin) {
  const std::string atOrigin = HoursOfMovedSite(0, 0);
  EXPECT_EQ(atOrigin, HoursOfMovedSite(500000, 4400000));
  EXPECT_EQ(atOrigin, HoursOfMovedSite(5e8, 4.4e9));
}

}  // namespace
