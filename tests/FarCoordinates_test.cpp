// The sample analyses on the site moved far from the origin. Up to the plan
// limit every analysis gives what it gives at the origin (its labels, tables,
// window dumps and shadow outlines, moved back); past it the buildings and
// calculation points are named and skipped, never given hours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BuildingRecord.h"
#include "Cadhost.h"
#include "acedhost.h"
#include "dbents.h"
#include "razod60.h"

namespace {

// The script run on its drawing moved by (dx, dy) first, its typed points moved with it.
std::vector<std::string> MovedBy(const char* sample, double dx, double dy, const std::string& saved) {
  std::vector<std::string> script = ScriptOnMovedSite(sample, dx, dy);
  script.push_back("@save " + saved);
  return script;
}

struct Group {
  const char* name;
  const char* script;
  const char* drawing;
  std::vector<const char*> layers;  // whose texts are compared
  bool survey;                      // also moved to survey millimetres (5e8, 4.4e9)
};

void PrintTo(const Group& g, std::ostream* os) { *os << g.name; }

// One script per analysis group.
const Group kGroups[] = {
    {"single_point", "samples/single-point.scr", "samples/site.dxf", {"KD_RZ_SFX"}, false},
    {"along_line", "samples/along-line.scr", "samples/site.dxf", {"KD_RZ_MFX"}, false},
    {"area", "samples/area.scr", "samples/site.dxf", {"KD_RZ_MFX"}, false},
    {"facade", "samples/facade.scr", "samples/site.dxf", {"KD_RZ_MFX"}, false},
    {"windows", "samples/windows.scr", "samples/site.dxf", {"KD_RZ_WINFX"}, false},
    {"isochrones", "samples/isochrones.scr", "samples/site.dxf", {"KD_RZ_MFX", "KD_RZ_SML_NETWORK"}, false},
    {"facade_isochrones", "samples/facade-isochrones.scr", "samples/site.dxf", {"KD_RZ_SML", "KD_RZ_SML_NETWORK"}, false},
    {"shadows", "samples/shadows.scr", "samples/site.dxf", {"KD_RZ_SHADE"}, true},
    {"multifloor", "samples/multifloor.scr", "samples/site.dxf", {"KD_RZ_DIMLINECMP", "KD_RZ_DCDDCMP"}, false},
    {"obstruction", "samples/obstruction.scr", "samples/site.dxf", {"KD_RZ_ZDFX"}, false},
    {"position", "samples/position-inference.scr", "samples/site.dxf", {}, false},  // its window's dumps
    {"height", "samples/height.scr", "samples/height-site.dxf", {"KD_RZ_TSFX"}, false},
};

// The shadow outlines of a drawing moved back by (dx, dy), by area.
struct Outline {
  double area;
  int vertices;  // less those within a micrometre-scale step of the one before
  AcGePoint3d low;
};

double RingArea(const AcGePoint3dArray& p) {
  double a = 0;
  for (int i = 0, n = p.length(); i < n; ++i) a += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  return std::fabs(a) / 2;
}

std::vector<Outline> ShadowOutlines(const std::string& drawing, double dx, double dy) {
  kdhost::HostFixture host(drawing);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SHADE", ids, "LWPOLYLINE");
  std::vector<Outline> outlines;
  for (int i = 0; i < ids.length(); ++i) {
    AcGePoint3dArray pts;
    EXPECT_TRUE(GetPlPtb(ids[i], pts));
    AcGePoint3dArray back;
    Outline o{0, 0, AcGePoint3d(1e300, 1e300, 0)};
    for (int k = 0; k < pts.length(); ++k) {
      const AcGePoint3d p(pts[k].x - dx, pts[k].y - dy, 0);
      if (back.length() > 0 && p.distanceTo(back.last()) < 1e-3) continue;
      back.append(p);
      if (p.x < o.low.x || (p.x == o.low.x && p.y < o.low.y)) o.low = p;
    }
    o.area = RingArea(back);
    o.vertices = back.length();
    outlines.push_back(o);
  }
  std::sort(outlines.begin(), outlines.end(), [](const Outline& a, const Outline& b) { return a.area < b.area; });
  return outlines;
}

// What a run gives, placed back at the origin: its output less the typed
// points' echoes and the coordinates the windows list, and the texts on the
// group's layers.
struct Results {
  int exitCode = -1;
  std::string output;
  std::vector<std::string> lines;
  std::vector<std::string> texts;
  std::vector<Outline> outlines;
};

Results RunMoved(const Group& g, double dx, double dy, const std::string& tag) {
  const std::string saved = ::testing::TempDir() + "kd_far_" + g.name + "_" + tag + ".dxf";
  std::remove(saved.c_str());
  CadhostRun run = RunCadhost(MovedBy(g.script, dx, dy, saved), {SourceFile(g.drawing)});
  Results r;
  r.exitCode = run.exitCode;
  r.output = run.output;
  static const std::regex coordinates(R"(-?\d+(\.\d+)?\s*,\s*-?\d+(\.\d+)?)");
  bool moving = dx != 0 || dy != 0;
  std::istringstream in(run.output);
  for (std::string l; std::getline(in, l);) {
    if (moving) {  // the MOVE's own lines, up to the first command of the sample
      if (l.rfind(u8"命令: ", 0) != 0 || l.find("MOVE") != std::string::npos) continue;
      moving = false;
    }
    if (!std::regex_search(l, coordinates) && l.find("kd_far_") == std::string::npos) r.lines.push_back(l);
  }
  if (run.exitCode != 0) return r;
  r.outlines = ShadowOutlines(saved, dx, dy);
  kdhost::HostFixture host(saved);
  for (const char* layer : g.layers) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(layer, ids, "TEXT");
    for (int i = 0; i < ids.length(); ++i) {
      CString text;
      GetEntData(ids[i], 1, text);
      r.texts.push_back(std::string(layer) + " " + (LPCSTR)text);
    }
  }
  std::sort(r.texts.begin(), r.texts.end());
  return r;
}

// The farthest a sample's drawing reaches from the origin (its tables at x 150).
constexpr double kSiteReach = 200;

class FarCoordinates : public ::testing::TestWithParam<Group> {};

// Outlines the same after moving back: as many, each of the same area and
// corners (a step far shorter than the drawing's own precision there aside).
void ExpectSameOutlines(const std::vector<Outline>& origin, const std::vector<Outline>& far) {
  ASSERT_EQ(origin.size(), far.size());
  for (size_t i = 0; i < origin.size(); ++i) {
    EXPECT_NEAR(origin[i].area, far[i].area, 1e-3 * std::max(1.0, origin[i].area)) << i;
    EXPECT_EQ(origin[i].vertices, far[i].vertices) << i;
    EXPECT_LT(origin[i].low.distanceTo(far[i].low), 1e-3) << i;
  }
}

TEST_P(FarCoordinates, AtTheLimitTheOriginsResults) {
  const Group& g = GetParam();
  const Results origin = RunMoved(g, 0, 0, "origin");
  ASSERT_EQ(0, origin.exitCode) << origin.output;
  if (!g.layers.empty()) {
    ASSERT_FALSE(origin.texts.empty() && origin.outlines.empty()) << origin.output;
  }
  const double d = kMaxPlanCoordinate - kSiteReach;
  const Results far = RunMoved(g, d, d, "limit");
  ASSERT_EQ(0, far.exitCode) << far.output;
  EXPECT_EQ(origin.lines, far.lines);
  EXPECT_EQ(origin.texts, far.texts);
  ExpectSameOutlines(origin.outlines, far.outlines);
  if (!g.survey) return;
  // Survey coordinates in millimetres' magnitudes: the hour shadows and the
  // day's range are the outlines they are at the origin, no piece more.
  const Results survey = RunMoved(g, 5e8, 4.4e9, "survey");
  ASSERT_EQ(0, survey.exitCode) << survey.output;
  EXPECT_EQ(origin.lines, survey.lines);
  ExpectSameOutlines(origin.outlines, survey.outlines);
}

INSTANTIATE_TEST_SUITE_P(Samples, FarCoordinates, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.name); });

// ---- Past the limit ----

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// One step past the limit the buildings are named and skipped, and so is
// every calculation point: no point gets hours (the single points' list stays
// empty, the facade gets no label, the multi-floor comparison lists no point
// as lit, the position inference draws no shift).
TEST(FarCoordinates, PastTheLimitPointsAreNamedAndSkipped) {
  const double past = kMaxPlanCoordinate * 1.0000001;
  const Results points = RunMoved(kGroups[0], past, past, "past");
  EXPECT_EQ(0, points.exitCode) << points.output;
  EXPECT_NE(std::string::npos, points.output.find(u8"建筑物<2F>的平面坐标超出±100000000000，数据有误，已跳过！"))
      << points.output;
  EXPECT_NE(std::string::npos, points.output.find(u8"计算点<1>超出可计算的范围，已跳过！")) << points.output;
  EXPECT_NE(std::string::npos, points.output.find("rows=0")) << points.output;
  EXPECT_TRUE(points.texts.empty());

  // The facade's grid and the along-line run (a site wholly past the limit):
  // every point named in one line, none labelled, no failure.
  for (int g : {1, 3}) {
    const Results grid = RunMoved(kGroups[g], past, past, "past");
    SCOPED_TRACE(kGroups[g].name);
    EXPECT_EQ(0, grid.exitCode) << grid.output;
    EXPECT_EQ(1u, Count(grid.output, u8"超出可计算的范围，已跳过！")) << grid.output;
    EXPECT_NE(std::string::npos, grid.output.find(u8"计算点<1>、<2>、<3>、<4>、<5>等共")) << grid.output;
    EXPECT_EQ(std::string::npos, grid.output.find(u8"提取建筑物参数错误")) << grid.output;
    EXPECT_TRUE(grid.texts.empty()) << grid.texts.size();
  }

  const Results multifloor = RunMoved(kGroups[8], past, past, "past");
  // The sample's exports find nothing to take: those lines are refused (6).
  EXPECT_EQ(6, multifloor.exitCode) << multifloor.output;
  EXPECT_NE(std::string::npos, multifloor.output.find(u8"没有可导出的数据!")) << multifloor.output;
  // The three compared points, in one line.
  EXPECT_NE(std::string::npos, multifloor.output.find(u8"计算点<1>、<2>、<3>共3个超出可计算的范围，已跳过！"))
      << multifloor.output;
  // Nothing computed: no storey row holds a time.
  EXPECT_EQ(std::string::npos, multifloor.output.find("8:00(08:00 - 16:00)")) << multifloor.output;

  // The obstruction analysis takes no calculation points: its buildings are
  // named and skipped, nothing is drawn.
  const Results obstruction = RunMoved(kGroups[9], past, past, "past");
  EXPECT_NE(std::string::npos, obstruction.output.find(u8"建筑物<2F>的平面坐标超出±100000000000，数据有误，已跳过！"))
      << obstruction.output;
  EXPECT_NE(std::string::npos, obstruction.output.find(u8"没有可绘制的分析结果！")) << obstruction.output;

  // The position inference: the sample-line points named and left out, so
  // there is nothing to keep lit and no shift is drawn.
  const Results position = RunMoved(kGroups[10], past, past, "past");
  EXPECT_EQ(6, position.exitCode) << position.output;
  // The existing and the proposed points, in one line.
  EXPECT_EQ(1u, Count(position.output, u8"超出可计算的范围，已跳过！")) << position.output;
  EXPECT_NE(std::string::npos, position.output.find(u8"计算点<1>、<2>、<3>、<4>、<5>等共125个")) << position.output;
  EXPECT_NE(std::string::npos, position.output.find(u8"现状采样线和拟建采样线上建前没有日照!")) << position.output;
  EXPECT_EQ(std::string::npos, position.output.find("wztsOutput")) << position.output;

}

}  // namespace
