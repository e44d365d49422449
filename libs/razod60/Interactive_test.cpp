// Picks, selections with prompts and undo brackets inside commands run by the
// host from script lines.
#include <gtest/gtest.h>

#include <vector>

#include "acedhost.h"
#include "razod60.h"

namespace {

// The command functions take no arguments and return nothing, so they report to the tests through
// these globals.
std::vector<int> g_results;
AcDbObjectId g_picked;
CString g_keyword;

// Records each answer and asks again after a hit, a miss or a keyword; 0 is what ends the loop, so
// the script must finish with an empty answer.
void PickLoop() {
  CKDEntsel sel;
  for (;;) {
    int r = sel.KDEntsel("\n选择要标注的日照等时线:", "*POLYLINE,LINE", "KD_RZ_SML", "TAMBER_MAPLINE", "U");
    g_results.push_back(r);
    if (r == 1) g_picked = sel.m_id;
    if (r == 2) g_keyword = sel.m_strKword;
    if (r == 0) break;
  }
}

void UndoSteps() {
  AcDbObjectId id;
  KdUndoInit();
  KdUndoBegin();
  MakeLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), id);
  MakeLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), id);
  KdUndoEnd();
  KdUndoBegin();
  MakeLine(AcGePoint3d(0, 2, 0), AcGePoint3d(1, 2, 0), id);
  KdUndoEnd();
  // The first group drew two lines and the second one, so two lines remain.
  KdUndoStep();  // takes back the last group only
}

void UserSelect() {
  // Pushes two values, the status and then the count, in the order the test reads them.
  ArxDbgSelSet ss;
  resbuf* filter = acutBuildList(RTDXF0, "LINE", 0);
  g_results.push_back(ss.userSelect("\n请选择建筑物:", nullptr, filter));
  g_results.push_back((int)ss.length());
  acutRelRb(filter);
}

int CountEntities() {
  ArxDbgSelSet all;
  // No filter, so everything in the drawing is counted.
  all.allSelect();
  return (int)all.length();
}

class Interactive : public testing::Test {
protected:
  void SetUp() override {
    // Globals outlive a fixture, so results of an earlier test must be cleared here.
    g_results.clear();
    g_picked = AcDbObjectId::kNull;
    g_keyword.Empty();
    acedRegCmds->addCommand("RAZOD_TEST", "TPICK", "TPICK", ACRX_CMD_MODAL, PickLoop);
    acedRegCmds->addCommand("RAZOD_TEST", "TUNDO", "TUNDO", ACRX_CMD_MODAL, UndoSteps);
    acedRegCmds->addCommand("RAZOD_TEST", "TSEL", "TSEL", ACRX_CMD_MODAL, UserSelect);
  }
  // Removes the whole group, including a command that a test added on its own.
  void TearDown() override { acedRegCmds->removeGroup("RAZOD_TEST"); }
  // A member is built before SetUp and destroyed after TearDown, so it outlives the registered
  // commands.
  kdhost::HostFixture host;
};

}  // namespace

TEST_F(Interactive, PickAnswersByWhatIsUnderThePoint) {
  AcDbObjectId onLayer, otherLayer, noData;
  MakeLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), onLayer);
  SetLayer(onLayer, "KD_RZ_SML");
  SetXdata(onLayer, "TAMBER_MAPLINE", 10701, 1070, 60);
  MakeLine(AcGePoint3d(0, 50, 0), AcGePoint3d(10, 50, 0), otherLayer);
  SetXdata(otherLayer, "TAMBER_MAPLINE", 10701, 1070, 60);
  MakeLine(AcGePoint3d(0, 100, 0), AcGePoint3d(10, 100, 0), noData);
  SetLayer(noData, "KD_RZ_SML");
  // The answers in order: a match, a wrong layer, no extended data, empty space, the keyword, and
  // Enter to leave the loop.
  host.Run(std::vector<std::string>{"TPICK", "5,0", "5,50", "5,100", "5,200", "U", ""});
  ASSERT_EQ(g_results, (std::vector<int>{1, -1, -1, -1, 2, 0}));
  EXPECT_EQ(g_picked, onLayer);
  EXPECT_STREQ((LPCTSTR)g_keyword, "U");
}

TEST_F(Interactive, UserSelectTakesFilteredEntities) {
  AcDbObjectId line, circle;
  MakeLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), line);
  MakeCircle(AcGePoint3d(5, 5, 0), 1, circle);
  // (5,6) lies on the circle's edge, so both entities are picked and the filter has to drop the
  // circle.
  host.Run(std::vector<std::string>{"TSEL", "5,0", "5,6", ""});
  ASSERT_EQ(g_results.size(), 2u);
  EXPECT_EQ(g_results[0], ArxDbgSelSet::kSelected);
  EXPECT_EQ(g_results[1], 1);
}

TEST_F(Interactive, UndoStepTakesBackTheLastGroup) {
  host.Run(std::vector<std::string>{"TUNDO"});
  EXPECT_EQ(CountEntities(), 2);
}

namespace {
std::vector<int> g_counters;
// Pushes seven numbers. The count goes from 0 to 2 with two marks, drops to 1 after one step back,
// and a third UndoBack finds no mark and fails.
void Marks() {
  AcDbObjectId id;
  g_counters.push_back(UndoCtrl());
  UndoMark();
  MakeLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), id);
  UndoMark();
  MakeLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), id);
  g_counters.push_back(UndoCtrl());
  g_counters.push_back(UndoBack() ? 1 : 0);
  g_counters.push_back(UndoCtrl());
  g_counters.push_back(UndoBack() ? 1 : 0);
  g_counters.push_back(UndoBack() ? 1 : 0);  // nothing left
  KdUndoInit();
  g_counters.push_back(KdUndoStep() ? 1 : 0);  // no bracket opened since
}
}  // namespace

TEST_F(Interactive, MarksCountAndUndoBack) {
  acedRegCmds->addCommand("RAZOD_TEST", "TMARK", "TMARK", ACRX_CMD_MODAL, Marks);
  // Set before the run, since the last check looks for undo commands echoed to the output.
  SetSysVar("CMDECHO", 0);
  std::string out = host.Run(std::vector<std::string>{"TMARK"});
  EXPECT_EQ(g_counters, (std::vector<int>{0, 2, 1, 1, 1, 0, 0}));
  EXPECT_EQ(CountEntities(), 0);
  EXPECT_EQ(out.find("UNDO"), std::string::npos) << out;  // quiet with the echo off
}
