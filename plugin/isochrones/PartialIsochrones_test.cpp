#include "PartialIsochrones.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "BoundaryInput.h"
#include "IsochroneEntries.h"
#include "PanelEntries.h"
#include "PanelTestSupport.h"
#include "SegmentRoutines.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

struct Line {
  AcDbObjectId id;
  int value = -1;
  int colour = 0;
  AcGePoint3dArray pts;
};

std::vector<Line> Isochrones(int selector) {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SML", ids);
  std::vector<Line> out;
  for (int i = 0; i < ids.length(); ++i) {
    Line l;
    l.id = ids[i];
    GetXdata(ids[i], "TAMBER_MAPLINE", selector, 1070, l.value);
    GetEntData(ids[i], 62, l.colour);
    GetPlPtb(ids[i], l.pts);
    AcDbPolyline* pl = nullptr;
    if (acdbOpenObject(pl, ids[i], AcDb::kForRead) == Acad::eOk) {
      if (pl->isClosed() && l.pts.length() > 2 && !l.pts[0].isEqualTo(l.pts.last()))
        l.pts.append(l.pts[0]);
      pl->close();
    }
    out.push_back(l);
  }
  return out;
}

// Segments of every polyline of a value.
std::map<int, std::vector<AcGeLineSeg3d>> Segments(const std::vector<Line>& lines) {
  std::map<int, std::vector<AcGeLineSeg3d>> out;
  for (const Line& l : lines)
    for (int i = 0; i + 1 < l.pts.length(); ++i)
      out[l.value].push_back(AcGeLineSeg3d(l.pts[i], l.pts[i + 1]));
  return out;
}

double Distance(const AcGePoint3d& p, const std::vector<AcGeLineSeg3d>& segs) {
  double best = 1e300;
  for (const AcGeLineSeg3d& s : segs)
    best = std::min(best, s.distanceTo(AcGePoint3d(p.x, p.y, s.startPoint().z)));
  return best;
}

void EraseAll() {
  AcDbObjectIdArray all;
  GetObjIdArrOnLayer("*", all);
  EraseSs(all);
}

void PartMapLineCommand() { PARTMAPLINE(); }
void NewTimeLineCommand() { NEWTIMELINE(); }

class PartialIsochronesTest : public PanelHostTest {
 protected:
  PartialIsochronesTest() : PanelHostTest("isopart") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_ISOPART_TEST", "PARTMAPLINE", "PARTMAPLINE", ACRX_CMD_MODAL,
                            PartMapLineCommand);
    acedRegCmds->addCommand("KD_ISOPART_TEST", "NEWTIMELINE", "NEWTIMELINE", ACRX_CMD_MODAL,
                            NewTimeLineCommand);
    RegisterIsochroneBodies();
    g_dLastPlaneHeight = 1.35;
    SetPanelPeriod(*host_, true, "08:00:00", "10:00:00", 30);
    g_pMainDlg->m_nStatMode = 1;
  }
};

TEST(AnalysisPolygon, RectangleCornersInEitherOrder) {
  const double corners[][4] = {{5, 50, -45, 5}, {-45, 5, 5, 50}, {5, 5, -45, 50}};
  for (const auto& c : corners) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(c[0], c[1], 0));
    pts.append(AcGePoint3d(c[2], c[3], 0));
    AnalysisPolygon(kRegionRectangle, pts);
    ASSERT_EQ(5, pts.length());
    EXPECT_TRUE(pts[0].isEqualTo(pts[4]));
    std::set<std::pair<double, double>> got;
    for (int i = 0; i < 4; ++i) got.insert({pts[i].x, pts[i].y});
    EXPECT_EQ((std::set<std::pair<double, double>>{{-45, 5}, {-45, 50}, {5, 5}, {5, 50}}), got);
    for (int i = 0; i < 4; ++i)  // sides are axis-parallel
      EXPECT_TRUE(pts[i].x == pts[i + 1].x || pts[i].y == pts[i + 1].y) << i;
  }
  AcGePoint3dArray chain;  // a picked boundary stays as it is
  chain.append(AcGePoint3d(0, 0, 0));
  chain.append(AcGePoint3d(1, 0, 0));
  chain.append(AcGePoint3d(0, 1, 0));
  chain.append(AcGePoint3d(0, 0, 0));
  AnalysisPolygon(kRegionPicked, chain);
  EXPECT_EQ(4, chain.length());
}

// One box, 8:00 - 10:00 every 30 minutes, L = 30, an area cutting through
// its shadows. Inside the area the partial lines are the whole-selection
// lines of the same value; nothing is drawn along the area's sides or outside
// it; no 0-minute line; the whole-period outline is drawn as two-point pieces.
TEST_F(PartialIsochronesTest, LinesInsideTheAreaMatchTheWholeRun) {
  AddBox(0, 0, 10, 10, 0, 20);
  host_->Run({"NEWTIMELINE", "30", "ALL", "", ""});
  std::map<int, std::vector<AcGeLineSeg3d>> full = Segments(Isochrones(10701));
  ASSERT_EQ(5u, full.size());
  EraseAll();

  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(0, 0, 10, 10, 0, 20));
  const int groupsBefore = GroupCount();
  std::string out =
      host_->Run({"PARTMAPLINE", "30", "ALL", "", "", "5,50", "-45,5"});
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:")) << out;
  EXPECT_TRUE(Has(out, u8"选择边界 X / 任意区域 R / 请点取矩形区域一角点:")) << out;
  EXPECT_FALSE(Has(out, u8"绘制...")) << out;
  EXPECT_EQ(1, LogCount("阴影法局部等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  CUIntArray colours;
  LoadHourColours(colours);
  std::vector<Line> lines = Isochrones(10701);
  ASSERT_FALSE(lines.empty()) << out;
  for (const Line& l : lines) {
    ASSERT_GE(l.value, 0) << "untagged entity on KD_RZ_SML";
    EXPECT_EQ(int(colours[l.value / 60]), l.colour) << l.value;
    if (l.value == 120) {
      EXPECT_EQ(2, l.pts.length());
    }
  }
  std::map<int, std::vector<AcGeLineSeg3d>> part = Segments(lines);
  std::set<int> values;
  for (const auto& kv : part) values.insert(kv.first);
  EXPECT_EQ((std::set<int>{30, 60, 90, 120}), values);

  const double x0 = -45, y0 = 5, x1 = 5, y1 = 50, eps = 1e-6;
  for (const auto& kv : part) {
    for (const AcGeLineSeg3d& s : kv.second) {
      const AcGePoint3d a = s.startPoint(), b = s.endPoint();
      const AcGePoint3d mid = a + (b - a) / 2;
      for (const AcGePoint3d& p : {a, b}) {
        EXPECT_TRUE(p.x > x0 - eps && p.x < x1 + eps && p.y > y0 - eps && p.y < y1 + eps)
            << kv.first << " at " << p.x << "," << p.y;
      }
      const bool alongSide = (std::fabs(a.x - b.x) < eps && (std::fabs(a.x - x0) < eps || std::fabs(a.x - x1) < eps)) ||
                             (std::fabs(a.y - b.y) < eps && (std::fabs(a.y - y0) < eps || std::fabs(a.y - y1) < eps));
      EXPECT_FALSE(alongSide) << kv.first << " " << a.x << "," << a.y << " - " << b.x << "," << b.y;
      // The point test puts the two sides of the line on either side of v.
      const AcGeVector3d n = (b - a).normal().perpVector() * 0.2;
      std::vector<std::pair<int, int>> sides = EngineReference(
          obstructions, {AcGePoint3d(mid.x + n.x, mid.y + n.y, 1.35),
                         AcGePoint3d(mid.x - n.x, mid.y - n.y, 1.35)});
      if (kv.first < 120) {
        EXPECT_NE(sides[0].first < kv.first, sides[1].first < kv.first)
            << kv.first << " sides " << sides[0].first << " " << sides[1].first << " at " << mid.x
            << "," << mid.y;
      }
      EXPECT_LT(Distance(mid, full[kv.first]), 0.01) << kv.first << " at " << mid.x << "," << mid.y
          << " seg " << a.x << "," << a.y << " - " << b.x << "," << b.y;
    }
  }
  // The other way round: whole-run lines well inside the area are drawn.
  int inside = 0;
  for (int v : {30, 60, 90, 120}) {
    for (const AcGeLineSeg3d& s : full[v]) {
      for (double t : {0.25, 0.5, 0.75}) {
        const AcGePoint3d p = s.startPoint() + (s.endPoint() - s.startPoint()) * t;
        if (p.x < x0 + 0.5 || p.x > x1 - 0.5 || p.y < y0 + 0.5 || p.y > y1 - 0.5) continue;
        EXPECT_LT(Distance(p, part[v]), 0.01) << v << " at " << p.x << "," << p.y;
        ++inside;
      }
    }
  }
  EXPECT_GT(inside, 10);
  // Every middle value is a group; the whole-period pieces one more.
  EXPECT_EQ(groupsBefore + 4, GroupCount());
}

// The same box and area in a millimetre drawing give the same lines a
// thousand times larger (the area is scaled with the drawing, not by the
// metre factor).
TEST_F(PartialIsochronesTest, MillimetreDrawingScalesTheLines) {
  std::map<int, double> length[2];
  for (int mm = 0; mm < 2; ++mm) {
    g_pMainDlg->m_nUnitScale = mm ? 1000 : 1;
    const double f = mm ? 1000 : 1;
    AcDbObjectId box = AddBox(0, 0, 10 * f, 10 * f, 0, 20 * f);
    if (mm) MarkDrawingUnits(box);
    const std::string a = std::to_string(int(5 * f)) + "," + std::to_string(int(50 * f));
    const std::string b = std::to_string(int(-45 * f)) + "," + std::to_string(int(5 * f));
    host_->Run({"PARTMAPLINE", "30", "ALL", "", "", a, b});
    for (const auto& kv : Segments(Isochrones(10701)))
      for (const AcGeLineSeg3d& s : kv.second) length[mm][kv.first] += s.length() / f;
    EraseAll();
  }
  ASSERT_EQ(4u, length[0].size());
  for (const auto& kv : length[0]) {
    EXPECT_GT(kv.second, 5.0) << kv.first;
    EXPECT_NEAR(kv.second, length[1][kv.first], 1e-6 * kv.second) << kv.first;
  }
}

// A picked boundary with slanted sides: lines only inside it, none along
// its sides, each with the point test's sides of v on its two sides.
TEST_F(PartialIsochronesTest, PickedBoundary) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(0, 0, 10, 10, 0, 20));
  AcGePoint3dArray area;
  for (const AcGePoint3d& p : {AcGePoint3d(-45, 10, 0), AcGePoint3d(0, 5, 0),
                               AcGePoint3d(5, 45, 0), AcGePoint3d(-35, 50, 0)})
    area.append(p);
  AddPline({{-45, 10}, {0, 5}, {5, 45}, {-35, 50}}, true, 0, 0, "0");
  area.append(area[0]);
  std::string out = host_->Run({"PARTMAPLINE", "30", "ALL", "", "", "X", "-22.5,7.5"});
  EXPECT_EQ(1, LogCount("阴影法局部等时线")) << out;
  std::map<int, std::vector<AcGeLineSeg3d>> part = Segments(Isochrones(10701));
  EXPECT_EQ(4u, part.size()) << out;
  for (const auto& kv : part) {
    for (const AcGeLineSeg3d& s : kv.second) {
      const AcGePoint3d a = s.startPoint(), b = s.endPoint(), mid = a + (b - a) / 2;
      EXPECT_TRUE(kdPtInArea(mid, area, true)) << kv.first << " at " << mid.x << "," << mid.y;
      EXPECT_FALSE(IsSegmentOnPolyline(a, b, area)) << kv.first << " at " << mid.x << "," << mid.y;
      if (kv.first == 120) continue;
      const AcGeVector3d n = (b - a).normal().perpVector() * 0.2;
      std::vector<std::pair<int, int>> sides = EngineReference(
          obstructions, {AcGePoint3d(mid.x + n.x, mid.y + n.y, 1.35),
                         AcGePoint3d(mid.x - n.x, mid.y - n.y, 1.35)});
      EXPECT_NE(sides[0].first < kv.first, sides[1].first < kv.first)
          << kv.first << " at " << mid.x << "," << mid.y;
    }
  }
}

// Areas that some steps' shadows miss (their clipped shadow is empty): the
// whole-period line inside them is the whole run's, so the steps that miss
// still count and the last time step, not the last shadow, is left out.
TEST_F(PartialIsochronesTest, StepsWhoseShadowMissesTheArea) {
  AddBox(0, 0, 10, 10, 0, 20);
  host_->Run({"NEWTIMELINE", "30", "ALL", "", ""});
  std::map<int, std::vector<AcGeLineSeg3d>> full = Segments(Isochrones(10701));
  ASSERT_FALSE(full[120].empty());
  EraseAll();
  AddBox(0, 0, 10, 10, 0, 20);
  // Shadows reach the first area at 8:00 and 8:30 only, the second from
  // 8:00 to 9:00.
  const char* const areas[][2] = {{"-65,25", "-45,45"}, {"-60,35", "-40,50"}};
  for (const auto& a : areas) {
    SCOPED_TRACE(std::string(a[0]) + " " + a[1]);
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer("KD_RZ_SML", old);
    EraseSs(old);
    std::string out = host_->Run({"PARTMAPLINE", "30", "ALL", "", "", a[0], a[1]});
    std::map<int, std::vector<AcGeLineSeg3d>> part = Segments(Isochrones(10701));
    int n = 0;
    for (const AcGeLineSeg3d& s : part[120]) {
      const AcGePoint3d mid = s.startPoint() + (s.endPoint() - s.startPoint()) / 2;
      EXPECT_LT(Distance(mid, full[120]), 0.01) << mid.x << "," << mid.y;
      ++n;
    }
    EXPECT_GT(n, 0) << out;
  }
}

// An area that no shadow reaches: logged, then the run's message.
TEST_F(PartialIsochronesTest, AreaWithoutShadow) {
  AddBox(0, 0, 10, 10, 0, 20);
  std::string out = host_->Run({"PARTMAPLINE", "", "ALL", "", "", "100,-100", "120,-80"});
  EXPECT_TRUE(Has(out, u8"影子的数量为0,程序无法继续!")) << out;
  EXPECT_EQ(1, LogCount("阴影法局部等时线"));
  EXPECT_TRUE(Isochrones(10701).empty());
}

// Enter at the area prompt: nothing drawn, no log entry, the panel shown;
// the fixed height default is offered whatever the last plane height.
TEST_F(PartialIsochronesTest, NoAreaChosen) {
  AddBox(0, 0, 10, 10, 0, 20);
  g_dLastPlaneHeight = 2.0;
  std::string out = host_->Run({"PARTMAPLINE", "", "ALL", "", "3", ""});
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:")) << out;
  EXPECT_DOUBLE_EQ(2.0, g_dLastPlaneHeight);
  EXPECT_EQ(0, LogCount("阴影法局部等时线"));
  EXPECT_TRUE(Isochrones(10701).empty());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

}  // namespace
