#include "MovedBuildings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysesEntries.h"
#include "MainDialog.h"
#include "PanelEntries.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

void DynamicCommand() { DYNAMIC(); }

typedef std::tuple<long, long, std::string> Label;  // x, y in mm, text

std::vector<Label> Labels() {
  std::vector<Label> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_MFX", ids, "TEXT");
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint3d p = t->alignmentPoint();
    out.emplace_back(std::lround(p.x * 1000), std::lround(p.y * 1000), std::string(t->textStringConst()));
    t->close();
  }
  std::sort(out.begin(), out.end());
  return out;
}

void ClearLabels() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_MFX", ids);
  EraseSs(ids);
}

AcGePoint3d FirstVertex(AcDbObjectId id) {
  AcDbPolyline* pl = nullptr;
  AcGePoint3d p;
  if (acdbOpenObject(pl, id, AcDb::kForRead) != Acad::eOk) return p;
  pl->getPointAt(0, p);
  pl->close();
  return p;
}

// A tall building south of (20..30, 0..10) shades that place, never the
// place 500 further south where the building to move stands (winter day).
class MovedBuildingsTest : public PanelHostTest {
 protected:
  MovedBuildingsTest() : PanelHostTest("moved") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_MOVED_TEST", "DYNAMIC", "DYNAMIC", ACRX_CMD_MODAL, DynamicCommand);
    g_pMainDlg->m_bBeijingTime = 1;
    host_->Run({"@dlg Ctamberdlg set 203 2026-12-22", "@dlg Ctamberdlg set 201 08:00:00",
                "@dlg Ctamberdlg set 202 16:00:00", "@dlg Ctamberdlg set 1020 10"});
    AddNewLayer("0");
    tower_ = AddBox(15, -15, 35, -5, 0, 100);
    moved_ = AddBox(20, -500, 30, -490, 0, 10);  // the last entity
  }
  // The run up to its base point: obstructions all, the last entity moved.
  std::vector<std::string> Start() { return {"DYNAMIC", "ALL", "", "L", "", "-2", "0.3"}; }
  std::vector<std::string> With(std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
  }

  AcDbObjectId tower_, moved_;
};

}  // namespace

TEST(MoveAnalysisPoints, MovesInPlanAndResetsResults) {
  CAnalysisPointRecordArray points;
  CAnalysisPointRecord r;
  r.m_pt.set(1, 2, 5);
  CMinutePair shaded(1, 480);
  r.m_events.Add(shaded);
  r.m_nReserved2 = 1;
  r.m_nTotalLit = 300;
  r.m_nLongestLit = 200;
  r.m_nStartMin = 480;
  r.m_nEndMin = 960;
  r.m_nIndex1 = 4;
  r.m_nIndex2 = 7;
  r.m_nStep = 10;
  points.Add(r);
  MoveAnalysisPoints(AcGePoint3d(10, 10, 0), AcGePoint3d(13, 14, 3), points);
  const CAnalysisPointRecord& p = points[0];
  EXPECT_NEAR(4, p.m_pt.x, 1e-12);
  EXPECT_NEAR(6, p.m_pt.y, 1e-12);
  EXPECT_EQ(0, p.m_pt.z);
  EXPECT_EQ(0, p.m_events.GetSize());
  EXPECT_EQ(0, p.m_nReserved2);
  EXPECT_EQ(0, p.m_nTotalLit + p.m_nLongestLit + p.m_nStartMin + p.m_nEndMin);
  EXPECT_EQ(-1, p.m_nIndex1);
  EXPECT_EQ(-1, p.m_nIndex2);
  EXPECT_EQ(1, p.m_nStep);
}

// Dragging and clicking keeps the building at the clicked place with the
// labels a run there gives (1 m spacing for 0.3: 40 points around 40 m); a
// move below a millimetre is not analysed. The panel stays hidden; the
// current layer, the command echo and the snaps come back.
TEST_F(MovedBuildingsTest, DragThenClickKeepsBuildingAndLabels) {
  SetSysVar("CMDECHO", 1);
  SetSysVar("OSMODE", 4133);
  CString before;
  GetSysVar("clayer", before);
  std::vector<Label> origin;
  host_->Run(With(Start(), {""}));  // Enter at the base point keeps the first labels
  origin = Labels();
  ASSERT_EQ(40u, origin.size());
  ClearLabels();

  std::string out =
      host_->Run(With(Start(), {"0,0", "@drag 0,100", "@drag 0,100.0004", "@drag 0,300", "0,500"}));
  EXPECT_TRUE(Has(out, u8"请选择移动的基点:")) << out;
  EXPECT_TRUE(FirstVertex(moved_).isEqualTo(AcGePoint3d(20, 0, 0)));
  EXPECT_TRUE(FirstVertex(tower_).isEqualTo(AcGePoint3d(15, -15, 0)));
  std::vector<Label> moved = Labels();
  ASSERT_EQ(40u, moved.size());
  for (const Label& l : moved) {
    EXPECT_GE(std::get<0>(l), 20000);
    EXPECT_LE(std::get<0>(l), 30000);
    EXPECT_GE(std::get<1>(l), 0);
    EXPECT_LE(std::get<1>(l), 10000);
  }
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ(before, layer);
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
  EXPECT_EQ(4133, GetSysVar("OSMODE"));

  // A fresh run at the new place gives the same labels, and the tower's
  // shadow makes them differ from those of the first place.
  ClearLabels();
  host_->Run(With(Start(), {""}));
  EXPECT_EQ(moved, Labels());
  std::vector<std::string> texts, originTexts;
  for (const Label& l : moved) texts.push_back(std::get<2>(l));
  for (const Label& l : origin) originTexts.push_back(std::get<2>(l));
  EXPECT_NE(originTexts, texts);
}

// Esc puts the building back and removes the labels, right after the base
// point or after dragging; the panel shows again, the current layer and the
// variables come back.
TEST_F(MovedBuildingsTest, EscapePutsTheBuildingBack) {
  SetSysVar("CMDECHO", 1);
  SetSysVar("OSMODE", 4133);
  CString before;
  GetSysVar("clayer", before);
  for (auto tail : std::vector<std::vector<std::string>>{{"0,0", "^C"}, {"0,0", "@drag 5,200", "^C"}}) {
    std::vector<std::string> lines = Start();
    lines.insert(lines.end(), tail.begin(), tail.end());
    host_->Run(lines);
    EXPECT_TRUE(FirstVertex(moved_).isEqualTo(AcGePoint3d(20, -500, 0))) << tail.size();
    EXPECT_TRUE(Labels().empty()) << tail.size();
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << tail.size();
    CString layer;
    GetSysVar("clayer", layer);
    EXPECT_STREQ(before, layer) << tail.size();
    EXPECT_EQ(1, GetSysVar("CMDECHO")) << tail.size();
    EXPECT_EQ(4133, GetSysVar("OSMODE")) << tail.size();
  }
}

TEST_F(MovedBuildingsTest, MissingSelectionsAreReported) {
  struct {
    std::vector<std::string> lines;
    const char* box;
  } cases[] = {{{"DYNAMIC", "", ""}, u8"请选择有效的建筑物"},
               {{"DYNAMIC", "ALL", "", ""}, u8"请选择有效的移动建筑物"}};
  for (const auto& c : cases) {
    std::string out = host_->Run(c.lines);
    EXPECT_TRUE(Has(out, c.box)) << out;
    EXPECT_TRUE(Labels().empty());
  }
}
