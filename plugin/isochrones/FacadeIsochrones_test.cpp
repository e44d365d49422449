#include "FacadeIsochrones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "BuildingRecord.h"
#include "GridIsochrones.h"
#include "GridTracer.h"
#include "IsochroneEntries.h"
#include "LitIntervals.h"
#include "SettingsFiles.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

struct Label {
  AcDbObjectId id;
  AcGePoint3d at;
  AcGeVector3d normal;
  double height;
  std::string text;
  int colour;
};

std::vector<Label> FacadeLabels() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SML_NETWORK", ids, "TEXT");
  std::vector<Label> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    out.push_back({ids[i], t->position(), t->normal(), t->height(),
                   headless::GbkToUtf8(t->textStringConst()), t->colorIndex()});
    t->close();
  }
  return out;
}

AcDbObjectIdArray All(const char* layer, const char* types = "*") {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids, types);
  return ids;
}

std::string Str(const AcDbObjectId& id, const char* app, int key) {
  CString v;
  if (!GetXdata(id, app, key, 1000, v)) return "none";
  return (LPCSTR)v;
}

std::string HandleText(const AcDbObjectId& id) {
  char buf[20] = {0};
  id.handle().getIntoAsciiBuffer(buf, sizeof buf);
  return buf;
}

// Total and longest lit minutes of the point test (any obstruction).
std::pair<int, int> Reference(const AcDbObjectIdArray& obstructions, const AcGePoint3d& p) {
  CAnalysisParams params;
  EXPECT_TRUE(GetAnalysisParams(params));
  CSolarStepArray steps;
  EXPECT_TRUE(BuildSolarStepTable(params, steps));
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  ReadObstructionRecords(obstructions, buildings, roofs);
  CSamplePoint s;
  s.m_pt = p;
  for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
    bool shaded = false;
    for (INT_PTR i = 0; i < buildings.GetSize(); ++i)
      shaded = shaded || buildings[i].IsPointShaded(p, steps[k]);
    if (shaded) s.m_shadedMinutes.Add(GridStepMinute(steps[k].m_dMinute));
  }
  ComputeLitIntervals(params, steps, s);
  return {s.m_nTotalLit, s.m_nLongestLit};
}

void LmdsxCommand() { LMDSX(); }

class FacadeIsoRun : public MultiPointRunTest {
 protected:
  FacadeIsoRun() : MultiPointRunTest("facadeiso", false) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_FACADE_ISO_TEST", "KDLMDSX", "KDLMDSX", ACRX_CMD_MODAL,
                            LmdsxCommand);
  }
};

}  // namespace

TEST(FacadeIsochroneGrid, CountsAndLastColumnAtTheEnd) {
  const struct {
    double length, spacing;
    int count;
  } cases[] = {{10, 1, 11}, {10.4, 1, 12}, {10.2, 1, 11}, {18, 1, 19}, {0, 1, 1}, {6.9, 3, 3}, {7, 3, 4}};
  for (const auto& c : cases) EXPECT_EQ(c.count, FacadeGridCount(c.length, c.spacing)) << c.length;

  // A 10.2 m wall at 45 degrees from (1, 1), 0 to 18 m: the column at 10 m
  // is replaced by the end, the last row stands for 18.
  const double k = std::sqrt(0.5);
  const AcGePoint3d p0(1, 1, 0), p1(1 + 10.2 * k, 1 + 10.2 * k, 0);
  CSampleGrid grid;
  int rows = 0, cols = 0;
  BuildFacadeIsochroneGrid(p0, p1, 0, 18, 1, 1, grid, rows, cols);
  EXPECT_EQ(19, rows);
  EXPECT_EQ(11, cols);
  ASSERT_EQ(19, grid.GetSize());
  EXPECT_TRUE(grid[18][10].m_pt.isEqualTo(p1));
  EXPECT_NEAR(1 + 9 * k, grid[3][9].m_pt.x, 1e-9);
  EXPECT_EQ(3, grid[3][9].m_nRow);
  EXPECT_EQ(9, grid[3][9].m_nCol);
  EXPECT_EQ(-1, grid[3][9].m_nIndex);

  // Millimetres: the wall length counts in metres.
  BuildFacadeIsochroneGrid(AcGePoint3d(0, 0, 0), AcGePoint3d(10400, 0, 0), 5, 5, 1, 1000, grid,
                           rows, cols);
  EXPECT_EQ(1, rows);
  EXPECT_EQ(12, cols);
  EXPECT_NEAR(10000, grid[0][10].m_pt.x, 1e-9);
}

// A box south of a 6 m wall along X, point input, defaults but spacing 3:
// 7 rows by 3 columns of labels standing in the wall plane with the point
// test's minutes at their nodes; every entity carries the wall key (handle of
// the first network line) and the direction; one log entry.
TEST_F(FacadeIsoRun, PointWallLabelsAndKeys) {
  AcDbObjectIdArray obstructions;
  obstructions.append(AddBox(1, -12, 4, -8, 0, 12));
  g_pMainDlg->m_nStatMode = 1;
  const std::string out =
      Run({"KDLMDSX", "ALL", "", "0,0", "0,0", "6,0", "", "", "", "3", ""});
  for (const char* prompt :
       {u8"选择投影壁 X / 请指定投影壁起点:", u8"指定下一点:", u8"两点相等！",
        u8"回车完成 / 指定下一点:", u8"输入底标高(米)<0>", u8"输入顶标高(米)<18>",
        u8"输入网格间距(米)<1>:", u8"等时线阶差(分钟)<60>:"})
    EXPECT_TRUE(Has(out, prompt)) << prompt << "\n" << out;
  EXPECT_EQ(1, LogCount("立面等时线"));
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  const std::vector<Label> labels = FacadeLabels();
  ASSERT_EQ(21u, labels.size());
  std::set<std::pair<int, int>> seen;
  for (const Label& l : labels) {
    EXPECT_NEAR(0, l.at.y, 1e-6);
    EXPECT_NEAR(0.3, l.height, 1e-9);
    EXPECT_NEAR(1, std::fabs(l.normal.y), 1e-9);
    const int x = int(std::lround(l.at.x - 0.06)), z = int(std::lround(l.at.z - 0.06));
    seen.insert({x, z});
    const std::pair<int, int> ref = Reference(obstructions, AcGePoint3d(x, 0, z));
    EXPECT_EQ(headless::GbkToUtf8((LPCSTR)FormatDurationLabel(ref.first)), l.text)
        << x << "," << z;
  }
  EXPECT_EQ(21u, seen.size());
  EXPECT_EQ(1u, seen.count({6, 18}));

  AcDbObjectIdArray network = All("KD_RZ_SML_NETWORK", "LINE");
  ASSERT_EQ(10, network.length());  // 7 rows, 3 columns
  const std::string key = HandleText(network[0]);
  AcDbObjectIdArray every = network;
  for (const Label& l : labels) every.append(l.id);
  AcDbObjectIdArray isos = All("KD_RZ_SML");
  EXPECT_GT(isos.length(), 0);
  every.append(isos);
  for (int i = 0; i < every.length(); ++i) {
    EXPECT_EQ(key, Str(every[i], kFacadeFlagApp, kFacadeFlagKey));
    EXPECT_EQ("0.000000", Str(every[i], "TAMBER_MAPLINE", kFacadeAngleKey));
  }
  for (int i = 0; i < network.length(); ++i) {
    AcGePoint3d a, b;
    GetEntData(network[i], 10, a);
    GetEntData(network[i], 11, b);
    EXPECT_NEAR(0, a.y, 1e-9);
    EXPECT_NEAR(0, b.y, 1e-9);
    EXPECT_GE(std::min(a.z, b.z), -1e-9);
    EXPECT_LE(std::max(a.z, b.z), 18 + 1e-9);
  }
  for (int i = 0; i < isos.length(); ++i) {
    int level = -1;
    EXPECT_TRUE(GetXdata(isos[i], "TAMBER_MAPLINE", kSelectorTotal, 1070, level));
    AcGePoint3d a;
    GetEntData(isos[i], 10, a);
    EXPECT_NEAR(0, a.y, 1e-9);
  }
}

// Picking a wall entity at elevation 3 with thickness 24 at 90 degrees:
// defaults 3 and 27, the picture stands on the wall line from 3 to 27 and
// carries the direction; a top below the bottom is swapped.
TEST_F(FacadeIsoRun, PickedWallElevationsAndPlacement) {
  AddBox(-12, 1, -8, 4, 0, 30);
  AddNewLayer("wall");
  AddLine(AcGePoint3d(0, 0, 3), AcGePoint3d(0, 8, 3), 24, "wall");
  std::string out = Run({"KDLMDSX", "ALL", "", "X", "20,20", "0,4", "", "", "", "4", ""});
  EXPECT_TRUE(Has(out, u8"没有选中投影壁，请选择line或pline!")) << out;
  EXPECT_TRUE(Has(out, u8"回车完成 / 请点取下一投影壁:")) << out;
  EXPECT_TRUE(Has(out, u8"输入底标高(米)<3>")) << out;
  EXPECT_TRUE(Has(out, u8"输入顶标高(米)<27>")) << out;
  std::vector<Label> labels = FacadeLabels();
  ASSERT_EQ(3u * 7u, labels.size());  // 0, 4, 8 along; 3 ... 27 every 4
  for (const Label& l : labels) {
    EXPECT_NEAR(0, l.at.x, 1e-6);  // in the wall plane x = 0, offset along the wall
    EXPECT_GE(l.at.y, 0.08 - 1e-9);
    EXPECT_LE(l.at.y, 8.08 + 1e-9);
    EXPECT_GE(l.at.z, 3 - 1e-9);
    EXPECT_LE(l.at.z, 27.08 + 1e-9);
    EXPECT_NEAR(1, std::fabs(l.normal.x), 1e-9);
    CString angle;
    GetXdata(l.id, "TAMBER_MAPLINE", kFacadeAngleKey, 1000, angle);
    EXPECT_NEAR(M_PI / 2, std::atof(angle), 1e-6);
  }

  // Top 2 below bottom 10 on a point wall: rows from 2 to 10.
  const int before = int(FacadeLabels().size());
  Run({"KDLMDSX", "ALL", "", "20,0", "20,4", "", "10", "2", "4", ""});
  labels = FacadeLabels();
  ASSERT_EQ(before + 2 * 3, int(labels.size()));
  double lo = 1e9, hi = -1e9;
  for (const Label& l : labels)
    if (l.at.x > 19) lo = std::min(lo, l.at.z), hi = std::max(hi, l.at.z);
  EXPECT_NEAR(2.08, lo, 1e-6);
  EXPECT_NEAR(10.08, hi, 1e-6);
}

// Enter at the first wall prompt or Esc in the wall input draws nothing and
// logs nothing; two walls give two pictures with their own keys.
TEST_F(FacadeIsoRun, NoWallAndTwoWalls) {
  AddBox(1, -12, 4, -8, 0, 12);
  Run({"KDLMDSX", "ALL", "", ""});
  Run({"KDLMDSX", "ALL", "", "0,0", "^C"});
  EXPECT_EQ(0, LogCount("立面等时线"));
  EXPECT_EQ(0, All("KD_RZ_SML_NETWORK").length());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  Run({"KDLMDSX", "ALL", "", "0,0", "4,0", "4,4", "", "0", "4", "4", ""});
  EXPECT_EQ(1, LogCount("立面等时线"));
  std::set<std::string> keys;
  const AcDbObjectIdArray all = All("KD_RZ_SML_NETWORK");
  for (int i = 0; i < all.length(); ++i) keys.insert(Str(all[i], kFacadeFlagApp, kFacadeFlagKey));
  EXPECT_EQ(2u, keys.size());
}

// Two walls of 601 x 1000 nodes each: each within the cap, the run beyond
// it, refused before anything is logged or drawn.
TEST_F(FacadeIsoRun, TheWholeRunIsCountedNotEachWall) {
  AddBox(1, -12, 4, -8, 0, 12);
  const std::string out = Run({"KDLMDSX", "ALL", "", "0,0", "600,0", "600,600", "", "0", "999", "1", ""});
  EXPECT_NE(std::string::npos, out.find(u8"采样点多于100万个")) << out;
  EXPECT_EQ(0, LogCount("立面等时线"));
  EXPECT_EQ(0, All("KD_RZ_SML_NETWORK").length() + All("KD_RZ_SML").length());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}

// Two walls across the plan limit: their nodes beyond it are named in one
// line for the run (not one per node nor one per wall), and no wall with such
// a node is drawn.
TEST_F(FacadeIsoRun, NodesPastThePlanLimitAreToldOnce) {
  AddBox(1, -12, 4, -8, 0, 12);
  char a[64], b[64], c[64];
  std::snprintf(a, sizeof a, "%.17g,0", kMaxPlanCoordinate - 2);
  std::snprintf(b, sizeof b, "%.17g,0", kMaxPlanCoordinate + 2);
  std::snprintf(c, sizeof c, "%.17g,4", kMaxPlanCoordinate + 2);
  const std::string out = Run({"KDLMDSX", "ALL", "", a, b, c, "", "0", "4", "1", ""});
  size_t lines = 0;
  for (size_t at = out.find(u8"超出可计算的范围"); at != std::string::npos; at = out.find(u8"超出可计算的范围", at + 1))
    ++lines;
  EXPECT_EQ(1u, lines) << out;
  EXPECT_NE(std::string::npos, out.find(u8"\n计算点<")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"等共")) << out;
  EXPECT_EQ(0, All("KD_RZ_SML").length()) << out;
}

// A break in the point tests draws nothing for the wall, keeps the log entry
// and brings the panel and the layer back.
TEST_F(FacadeIsoRun, BreakDrawsNothing) {
  AddBox(1, -12, 4, -8, 0, 12);
  AddNewLayer("walls");
  SetSysVar("clayer", "walls");
  Run({"KDLMDSX", "ALL", "", "0,0", "6,0", "", "", "", "3", "", "@break"});
  EXPECT_EQ(1, LogCount("立面等时线"));
  EXPECT_EQ(0, All("KD_RZ_SML_NETWORK").length() + All("KD_RZ_SML").length());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ("walls", layer);
}
