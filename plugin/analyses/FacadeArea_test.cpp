// The facade area run: its grid, the labels against the engine's point test,
// the log entry, the group, and the ends before the analysis.
#include "FacadeArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "AssayLogRecords.h"
#include "DictStorage.h"
#include "LineAnalysisFrame.h"
#include "LitIntervals.h"
#include "MainDialog.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "ParameterChecks.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbgroup.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {
std::string S(const CString& gbk) { return std::string((LPCSTR)gbk); }
}  // namespace

TEST(FacadeGrid, RowsColumnsAndTheirPlaces) {
  struct Case {
    const char* name;
    double bottom, top, spacing, length, unitScale;
    int rows, cols;
    double lastRow, rowBeforeLast;
  } cases[] = {
      {"top 18", 0, 18, 1, 10, 1, 19, 11, 18, 17},
      {"top 18.5 adds a row", 0, 18.5, 1, 10, 1, 20, 11, 18.5, 18},
      {"top 18.2 replaces the last row", 0, 18.2, 1, 10, 1, 19, 11, 18.2, 17},
      {"wall 10.5 adds a column", 0, 3, 1, 10.5, 1, 4, 12, 3, 2},
      {"wall 10.2", 0, 3, 1, 10.2, 1, 4, 11, 3, 2},
      {"millimetres", 2, 8, 2, 10500, 1000, 4, 6, 8, 6},
  };
  for (const Case& c : cases) {
    const double angle = 0.5;
    const AcGePoint3d p1(100, 200, 7);
    const AcGePoint3d p2(p1.x + c.length * std::cos(angle), p1.y + c.length * std::sin(angle), 3);
    CFacadeGrid grid;
    BuildFacadeGrid(p1, p2, angle, c.length, c.bottom, c.top, c.spacing, c.unitScale, grid);
    ASSERT_EQ(c.rows, grid.m_nRows) << c.name;
    ASSERT_EQ(c.cols, grid.m_nCols) << c.name;
    ASSERT_EQ((INT_PTR)c.rows * c.cols, grid.m_samples.GetSize()) << c.name;
    EXPECT_DOUBLE_EQ(c.bottom, grid.m_rowElevations[0]) << c.name;
    EXPECT_DOUBLE_EQ(c.lastRow, grid.m_rowElevations[c.rows - 1]) << c.name;
    EXPECT_NEAR(c.rowBeforeLast, grid.m_rowElevations[c.rows - 2], 1e-9) << c.name;
    // Columns along the wall at the spacing, the last exactly at p2, z 0.
    const double step = c.spacing * c.unitScale;
    for (int j : {0, c.rows - 1}) {
      const CSamplePoint& first = grid.m_samples[(INT_PTR)j * c.cols];
      const CSamplePoint& second = grid.m_samples[(INT_PTR)j * c.cols + 1];
      const CSamplePoint& last = grid.m_samples[(INT_PTR)j * c.cols + c.cols - 1];
      EXPECT_EQ(AcGePoint3d(p1.x, p1.y, 0), first.m_pt) << c.name;
      EXPECT_NEAR(p1.x + step * std::cos(angle), second.m_pt.x, 1e-9) << c.name;
      EXPECT_NEAR(p1.y + step * std::sin(angle), second.m_pt.y, 1e-9) << c.name;
      EXPECT_EQ(AcGePoint3d(p2.x, p2.y, 0), last.m_pt) << c.name;
      EXPECT_EQ(j, last.m_nRow);
      EXPECT_EQ(c.cols - 1, last.m_nCol);
      EXPECT_EQ(-1, last.m_nIndex);
    }
  }
  // Before the one-third rule: what the run refuses.
  int rows = 0, cols = 0;
  CountFacadeGrid(0, 0.8, 1, 0.8, 1, rows, cols);
  EXPECT_EQ(1, rows);
  EXPECT_EQ(1, cols);
  CountFacadeGrid(0, 1, 1, 800, 1000, rows, cols);
  EXPECT_EQ(2, rows);
  EXPECT_EQ(1, cols);
  EXPECT_EQ(541, FacadeStepMinute(540.5));
  EXPECT_EQ(540, FacadeStepMinute(540.49));
}

namespace {

typedef PointLabel Label;

std::vector<Label> Labels() { return MultiPointLabels(); }

// Entity counts of the drawing's groups.
std::vector<int> Groups() {
  std::vector<int> out;
  AcDbDictionary* dict = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(dict, AcDb::kForRead) !=
      Acad::eOk)
    return out;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbGroup* g = nullptr;
    if (acdbOpenObject(g, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    out.push_back((int)g->numEntities());
    g->close();
  }
  delete it;
  dict->close();
  return out;
}

const char* const kKind = "立面多点区域";

int LogCount() { return analyses_test::LogCount(kKind); }

bool ReadLog(int k, CFacadeAssayLog& out) {
  resbuf* chain = nullptr;
  CString key;
  key.Format("%d", k);
  if (!GetDictXrecord(kKind, key, &chain, nullptr)) return false;
  resbuf* cursor = chain;
  const bool ok = out.FromRb(&cursor) == 1;
  acutRelRb(chain);
  return ok;
}

void FacadeCommand() { LMAREAPT(); }

// A panel with its own install folder; 08:00-16:00 Beijing time at 5 minutes.
class FacadeRun : public MultiPointRunTest {
 protected:
  FacadeRun() : MultiPointRunTest("facade", false) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_FACADE_TEST", "KDLMAREA", "KDLMAREA", ACRX_CMD_MODAL,
                            FacadeCommand);
  }

  // A box building south-west of the wall and a sloped roof face south-east.
  AcDbObjectIdArray AddSite() {
    AcDbObjectIdArray ids;
    ids.append(AddBox(-14, -22, -6, -14, 0, 12));
    AcDbObjectId roof =
        AddRegion({{3, -20, 6}, {12, -20, 6}, {12, -12, 14}, {3, -12, 14}}, engine_names::kRoofLayer);
    SetRoofHeight(roof, AcGePoint3d(0, 0, 0));
    ids.append(roof);
    return ids;
  }

  // Lit minutes of the engine's point test at the points: any obstruction
  // that shades a point at a step shades it; minutes rounded.
  std::vector<std::pair<int, int>> Reference(const AcDbObjectIdArray& obstructions,
                                             const std::vector<AcGePoint3d>& pts) {
    CAnalysisParams params;
    EXPECT_TRUE(GetAnalysisParams(params));
    CSolarStepArray steps;
    EXPECT_TRUE(BuildSolarStepTable(params, steps));
    CBuildingRecordArray buildings;
    CRoofRecordArray roofs;
    EXPECT_EQ(2, ReadObstructionRecords(obstructions, buildings, roofs));
    std::vector<std::pair<int, int>> out;
    for (const AcGePoint3d& p : pts) {
      CSamplePoint s;
      s.m_pt = p;
      for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
        bool shaded = false;
        for (INT_PTR i = 0; i < buildings.GetSize(); ++i)
          shaded = shaded || buildings[i].IsPointShaded(p, steps[k]);
        for (INT_PTR i = 0; i < roofs.GetSize(); ++i)
          shaded = shaded || roofs[i].IsPointShaded(p, steps[k]);
        if (shaded) s.m_shadedMinutes.Add((int)(steps[k].m_dMinute + 0.5));
      }
      ComputeLitIntervals(params, steps, s);
      out.emplace_back(s.m_nTotalLit, s.m_nLongestLit);
    }
    return out;
  }
};

}  // namespace

// Wall (-4,0)-(4,0) from 0 to 3 at spacing 1: 4 rows by 9 columns, labels
// upright on the wall, minutes of the point test, one group, one log entry.
TEST_F(FacadeRun, LabelsMatchThePointTest) {
  AcDbObjectIdArray obstructions = AddSite();
  CString layerBefore;
  GetSysVar("CLAYER", layerBefore);
  const std::string out =
      Run({"KDLMAREA", "ALL", "", "-4,0,2.5", "4,0", "0", "3", "1"});
  for (const char* prompt :
       {u8"回车退出 / 请选择遮挡建筑物及屋顶:", u8"请点取投影壁第一点:", u8"请点取投影壁第二点:",
        u8"输入投影壁底标高(米)<0.0>", u8"输入投影壁顶标高(米)<18>:", u8"输入网格间距(米)<1>:",
        u8"正在分析，请稍候..."})
    EXPECT_TRUE(Has(out, prompt)) << prompt << "\n" << out;

  std::vector<Label> labels = Labels();
  ASSERT_EQ(36u, labels.size()) << out;
  std::vector<AcGePoint3d> pts;
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 9; ++k) pts.emplace_back(-4 + k, 0, j);
  const auto want = Reference(obstructions, pts);
  int distinct = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const Label& l = labels[i];
    EXPECT_TRUE(l.at.isEqualTo(pts[i], AcGeTol())) << i << " at " << l.at.x << "," << l.at.z;
    EXPECT_TRUE(l.normal.isParallelTo(AcGeVector3d::kYAxis)) << i;
    EXPECT_DOUBLE_EQ(0.2, l.height);
    EXPECT_EQ(want[i].first, l.total) << i;
    EXPECT_EQ(want[i].second, l.longest) << i;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", l.longest / 60, l.longest % 60);
    EXPECT_EQ(text, l.text) << i;
    const int hours = l.longest / 60;
    EXPECT_EQ(hours == 0 ? 254 : hours, l.colour) << i;
    if (i > 0 && l.total != labels[0].total) ++distinct;
  }
  EXPECT_GT(distinct, 0) << "the site shades the grid unevenly";
  EXPECT_EQ(std::vector<int>{36}, Groups());

  ASSERT_EQ(1, LogCount());
  CFacadeAssayLog log;
  ASSERT_TRUE(ReadLog(1, log));
  EXPECT_EQ(AcGePoint3d(-4, 0, 2.5), log.m_wall1);  // as picked
  EXPECT_EQ(AcGePoint3d(4, 0, 0), log.m_wall2);
  EXPECT_DOUBLE_EQ(0, log.m_dBottom);
  EXPECT_DOUBLE_EQ(3, log.m_dTop);
  EXPECT_DOUBLE_EQ(1, log.m_dSpacing);
  EXPECT_EQ(60, log.m_nStep);
  EXPECT_EQ(1, log.m_nSecond);  // continuous statistics
  EXPECT_EQ(0, log.m_nThird);
  EXPECT_EQ(2, log.m_analysed.length());
  EXPECT_NE(std::string::npos, S(log.GetText()).find("\r\n等时线阶差(分钟): 60\r\n\r\n"));

  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ(S(layerBefore), S(layer));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  // A second run makes a second group; a cumulative panel logs 0.
  g_pMainDlg->m_nStatMode = 1;
  Run({"KDLMAREA", "ALL", "", "-4,0", "4,0", "", "1", ""});
  EXPECT_EQ((std::vector<int>{36, 2 * 9}), Groups());
  ASSERT_TRUE(ReadLog(2, log));
  EXPECT_EQ(0, log.m_nSecond);
}

// A wall in another direction: the labels stand in its plane; the sweep on
// steps made by hand.
TEST_F(FacadeRun, TurnedWallAndSweep) {
  AcDbObjectIdArray obstructions = AddSite();
  Run({"KDLMAREA", "ALL", "", "0,0", "0,-3", "", "1", "1"});
  std::vector<Label> labels = Labels();
  ASSERT_EQ(2u * 4, labels.size());
  for (const Label& l : labels) EXPECT_TRUE(l.normal.isParallelTo(AcGeVector3d::kXAxis));

  // The sweep itself, on steps made by hand: a tall box just north of a
  // short wall shades it while the sun is in the north (the minute rounded)
  // and not while it is in the south; each sample then caches the box.
  const AcDbObjectId north = AddBox(-2, 1, 2, 3, 0, 100);
  CBuildingRecordArray buildings;
  CBuildingRecord box;
  ASSERT_TRUE(box.ReadFromEntity(north));
  buildings.Add(box);
  CSolarStepArray steps;
  CSolarStep s;
  s.m_dCotAltitude = 1;
  s.m_dMinute = 600.5;
  s.m_dShadowAzimuth = 1.5 * M_PI;  // shadows fall south
  steps.Add(s);
  s.m_dMinute = 610.4;
  s.m_dShadowAzimuth = 0.5 * M_PI;  // shadows fall north
  steps.Add(s);
  for (bool withBox : {false, true}) {
    CFacadeGrid grid;
    BuildFacadeGrid(AcGePoint3d(-0.5, 0, 0), AcGePoint3d(0.5, 0, 0), 0, 1, 0, 1, 1, 1, grid);
    ASSERT_EQ(4, grid.m_samples.GetSize());
    ASSERT_TRUE(RunFacadeSweep(grid, steps, withBox ? buildings : CBuildingRecordArray(),
                               CRoofRecordArray(), 1));
    for (INT_PTR i = 0; i < grid.m_samples.GetSize(); ++i) {
      const CSamplePoint& p = grid.m_samples[i];
      EXPECT_DOUBLE_EQ(p.m_nRow, p.m_pt.z) << i;
      if (!withBox) {
        EXPECT_EQ(0, p.m_shadedMinutes.GetSize()) << i;
        EXPECT_EQ(-1, p.m_nIndex) << i;
        continue;
      }
      ASSERT_EQ(1, p.m_shadedMinutes.GetSize()) << i;
      EXPECT_EQ(601, p.m_shadedMinutes[0]) << i;
      EXPECT_EQ(0, p.m_nIndex) << i;
    }
  }
}

// Ends before the labels: message, log entry, panel.
TEST_F(FacadeRun, EarlyEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    const char* message;  // UTF-8, or null
    int log;
  } cases[] = {
      {"no obstruction", {"KDLMAREA", ""}, u8"没有选择遮挡建筑物!", 0},
      {"no first point", {"KDLMAREA", "ALL", "", ""}, u8"没有选择投影壁,程序退出!", 0},
      {"Esc at the second point", {"KDLMAREA", "ALL", "", "0,0", "^C"}, u8"没有选择投影壁,程序退出!", 0},
      {"Esc at the bottom", {"KDLMAREA", "ALL", "", "0,0", "4,0", "^C"}, nullptr, 0},
      {"Esc at the top", {"KDLMAREA", "ALL", "", "0,0", "4,0", "", "^C"}, nullptr, 0},
      {"Esc at the spacing", {"KDLMAREA", "ALL", "", "0,0", "4,0", "", "", "^C"},
       u8" into (iRetCode == RTCAN)", 0},
      {"wall too low", {"KDLMAREA", "ALL", "", "0,0", "4,0", "2", "2.5", "1"},
       u8"投影壁太低，无法绘制等时线!", 0},
      {"wall too short", {"KDLMAREA", "ALL", "", "0,0", "0.8,0", "", "", ""},
       u8"投影壁太短，无法绘制等时线!", 0},
      {"break in the sweep", {"KDLMAREA", "ALL", "", "0,0", "4,0", "", "", "", "@break"}, nullptr,
       1},
  };
  for (const Case& c : cases) {
    Run(std::vector<std::string>{"ERASE", "ALL", ""});
    AddSite();
    const int before = LogCount();
    const std::string out = Run(c.script);
    if (c.message) {
      EXPECT_TRUE(Has(out, c.message)) << c.name << "\n" << out;
    }
    EXPECT_EQ(c.log, LogCount() - before) << c.name << "\n" << out;
    EXPECT_EQ(0u, Labels().size()) << c.name;
    EXPECT_TRUE(Groups().empty()) << c.name;
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << c.name;
  }
}

// Bottom above top is swapped; zero and negative spacings are asked again.
TEST_F(FacadeRun, SwappedElevationsAndRefusedSpacing) {
  AddSite();
  const std::string out = Run({"KDLMAREA", "ALL", "", "0,0", "2,0", "3", "1", "0", "-1", "1"});
  EXPECT_TRUE(Has(out, u8"值必须非零。")) << out;
  EXPECT_TRUE(Has(out, u8"值必须为正。")) << out;
  CFacadeAssayLog log;
  ASSERT_TRUE(ReadLog(1, log));
  EXPECT_DOUBLE_EQ(1, log.m_dBottom);
  EXPECT_DOUBLE_EQ(3, log.m_dTop);
  std::vector<Label> labels = Labels();
  ASSERT_EQ(3u * 3, labels.size());
  EXPECT_DOUBLE_EQ(1, labels.front().at.z);
  EXPECT_DOUBLE_EQ(3, labels.back().at.z);
}

// Upright labels, their group and the log entry pass an outside reader's
// audit.
TEST_F(FacadeRun, DrawingPassesTheOutsideAudit) {
  AddSite();
  Run({"KDLMAREA", "ALL", "", "-2,0", "2,0", "", "2", "1"});
  ASSERT_EQ(3u * 5, Labels().size());
  std::string path = ::testing::TempDir() + "kdtamber_facade.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

namespace {

// The sweep as it was before the shaded steps were found in one run: every
// record asked at every step, with the same caches.
void PlainFacadeSweep(CFacadeGrid& grid, const CSolarStepArray& steps,
                      const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                      double unitScale) {
  const int nb = (int)buildings.GetSize(), nr = (int)roofs.GetSize();
  const int cols = grid.m_nCols;
  int roofCache = -1;
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    const CSolarStep& step = steps[s];
    const int minute = FacadeStepMinute(step.m_dMinute);
    for (int j = 0; j < grid.m_nRows; ++j) {
      const double z = grid.m_rowElevations[j] * unitScale;
      for (int k = 0; k < cols; ++k) {
        CSamplePoint& sample = grid.m_samples[(INT_PTR)j * cols + k];
        sample.m_pt.z = z;
        const int own = sample.m_nIndex >= 0 && sample.m_nIndex < nb ? sample.m_nIndex : -1;
        const int roof = roofCache >= 0 && roofCache < nr ? roofCache : -1;
        bool shaded = (own >= 0 && buildings[own].IsPointShaded(sample.m_pt, step)) ||
                      (roof >= 0 && roofs[roof].IsPointShaded(sample.m_pt, step));
        for (int i = 0; !shaded && i < nb; ++i) {
          if (i == own || !buildings[i].IsPointShaded(sample.m_pt, step)) continue;
          sample.m_nIndex = i;
          shaded = true;
        }
        for (int i = 0; !shaded && i < nr; ++i) {
          if (i == roof || !roofs[i].IsPointShaded(sample.m_pt, step)) continue;
          roofCache = i;
          shaded = true;
        }
        if (shaded) sample.m_shadedMinutes.Add(minute);
      }
    }
  }
}

std::vector<int> Minutes(const CSamplePoint& p) {
  return std::vector<int>(p.m_shadedMinutes.GetData(),
                          p.m_shadedMinutes.GetData() + p.m_shadedMinutes.GetSize());
}

}  // namespace

// Walls shaded by turns by four boxes and two roof faces at one-minute steps:
// the sweep leaves every sample's minutes, height and building cache as the
// plain sweep does, whichever way the wall runs and in either record order.
TEST_F(FacadeRun, SweepMatchesThePlainSweep) {
  SetPanelPeriod(*host_, true, "08:00:00", "16:00:00", 1);
  ASSERT_EQ(RTNORM, CheckPanelQuietly());
  const AcDbObjectIdArray ids = AddShadingSite();
  const CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(481, steps.GetSize());
  struct Case {
    const char* name;
    AcGePoint3d p1, p2;
    double spacing;
    bool reversed;
  } cases[] = {
      {"wall facing south", {-6, 0, 0}, {6, 0, 0}, 1, false},
      {"records reversed", {-6, 0, 0}, {6, 0, 0}, 0.5, true},
      {"wall from east to west", {6, -4, 0}, {-6, 0, 0}, 0.7, false},
  };
  for (const Case& c : cases) {
    AcDbObjectIdArray order;
    for (int i = 0; i < ids.length(); ++i) order.append(ids[c.reversed ? ids.length() - 1 - i : i]);
    CBuildingRecordArray buildings;
    CRoofRecordArray roofs;
    ASSERT_EQ(6, ReadObstructionRecords(order, buildings, roofs)) << c.name;
    ASSERT_EQ(4, buildings.GetSize()) << c.name;
    const double dx = c.p2.x - c.p1.x, dy = c.p2.y - c.p1.y;
    const double angle = std::atan2(dy, dx), length = std::hypot(dx, dy);
    CFacadeGrid fast, plain;
    BuildFacadeGrid(c.p1, c.p2, angle, length, 0, 12, c.spacing, 1, fast);
    BuildFacadeGrid(c.p1, c.p2, angle, length, 0, 12, c.spacing, 1, plain);
    ASSERT_TRUE(RunFacadeSweep(fast, steps, buildings, roofs, 1)) << c.name;
    PlainFacadeSweep(plain, steps, buildings, roofs, 1);

    std::vector<AcGePoint3d> pts;
    std::set<int> caches;
    long shaded = 0;
    ASSERT_EQ(plain.m_samples.GetSize(), fast.m_samples.GetSize());
    for (INT_PTR i = 0; i < fast.m_samples.GetSize(); ++i) {
      const CSamplePoint& got = fast.m_samples[i];
      const CSamplePoint& want = plain.m_samples[i];
      EXPECT_EQ(want.m_pt, got.m_pt) << c.name << " " << i;
      EXPECT_EQ(want.m_nIndex, got.m_nIndex) << c.name << " " << i;
      EXPECT_EQ(Minutes(want), Minutes(got)) << c.name << " " << i;
      pts.push_back(want.m_pt);
      caches.insert(want.m_nIndex);
      shaded += want.m_shadedMinutes.GetSize();
    }
    // The site is not idle: every record shades, samples cache different
    // buildings, and a fair share of the point-steps is shaded.
    for (bool b : ShadingRecords(buildings, roofs, steps, pts)) EXPECT_TRUE(b) << c.name;
    EXPECT_GE(caches.size(), 3u) << c.name;
    const long all = (long)fast.m_samples.GetSize() * (long)steps.GetSize();
    EXPECT_GT(shaded, all / 10) << c.name;
    EXPECT_LT(shaded, all * 9 / 10) << c.name;
  }
}
