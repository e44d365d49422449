// The height inference window in-process: opening from the panel, the picks
// with their repeats and plane heights, the bad-input messages, gdts.dat,
// the analysis with its labels and log entry (equal to the plain reference
// run), a line that fails its pre-test, the break key and the unit question.
#include "HeightInferenceDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysesTestSupport.h"
#include "AssayLogInference.h"
#include "DictStorage.h"
#include "FileSizeLimitTesting.h"
#include "TypedClickTesting.h"
#include "FailurePointsTesting.h"
#include "HeightResults.h"
#include "InferenceEntries.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "PanelEntries.h"
#include "TestDrawing.h"
#include "BuildingRecord.h"
#include "WindowGroup.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

int JzwgdfxFn() { return c_jzwgdfx(); }
const TestLispFn kFns[] = {{"c:jzwgdfx", JzwgdfxFn},
                           {"gdtsSelEnt", gdtsSelEnt},
                           {"gdtsBldgH", gdtsBldgH},
                           {"logHeightAssay", logHeightAssay}};
AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

std::vector<std::string> Labels() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_TSFX", ids, "TEXT");
  std::vector<std::string> out;
  for (int i = 0; i < ids.length(); ++i) {
    CString text;
    int colour = 0;
    GetEntData(ids[i], 1, text);
    GetEntData(ids[i], 62, colour);
    out.push_back(U(text) + "/" + std::to_string(colour));
  }
  return out;
}

void EraseEntity(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, id, AcDb::kForWrite));
  ent->erase();
  ent->close();
}

class HeightInferenceTest : public PanelHostTest {
 protected:
  HeightInferenceTest() : PanelHostTest("gdts") {}
  void PrepareInstall() override {
    WriteSysset(install_);
    std::remove((install_ + "gdts.dat").c_str());
  }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    SetDayPeriod(g_pMainDlg, true, 1);
    ASSERT_TRUE(kdhost::LoadApplication("gdtstest", TestEntry));
  }
  void TearDown() override {
    if (g_pHeightInferenceDlg != nullptr) g_pHeightInferenceDlg->m_bCloseAllowed = true;
    CloseHeightInferenceDlg();
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  CGdtsDlg* Open() {
    std::string out = Run({"jzwgdfx"});
    EXPECT_NE(nullptr, g_pHeightInferenceDlg) << out;
    return g_pHeightInferenceDlg;
  }
  // A pick through a select button: the keyword answer, then the selection.
  std::string Pick(int button, const char* keyword, std::vector<std::string> selection) {
    std::vector<std::string> lines = {"@dlg CGdtsDlg click " + std::to_string(button), keyword};
    lines.insert(lines.end(), selection.begin(), selection.end());
    return Run(lines);
  }
  // An existing block with its facade line 2 m south of it; two proposed
  // buildings 28 m further south.
  void Scene() {
    existing_ = AddBox(0, 0, 30, 12, 0, 24);
    line_ = AddLine(AcGePoint3d(1, -2, 0), AcGePoint3d(29, -2, 0), 0, "0");
    p1_ = AddBox(0, -42, 30, -30, 0, 10);
    p2_ = AddBox(40, -42, 70, -30, 0, 10);
  }
  void PickScene(CGdtsDlg* dlg) {
    Pick(592, "", {"C", "-1,-1", "31,13", ""});
    Pick(565, "R", {"C", "-1,-43", "71,-29", ""});
    Pick(594, "", {"15,-2", "", ""});
    ASSERT_EQ(1, dlg->m_nExistingBldgCount);
    ASSERT_EQ(2, dlg->m_nProposedBldgCount);
    ASSERT_EQ(1, dlg->m_nSampleObjCount);
  }
  // The scene with a window group of one floor at x = 5, 15 and 25 on the
  // existing block's south side (numbers x + numberBase), the window mode on
  // and the three picked; the open window.
  CGdtsDlg* OpenOnThreeWindows(int numberBase, double heightDiff) {
    Scene();
    for (double x : {5.0, 15.0, 25.0}) {
      AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(x, -0.1, 0), AcDbObjectId());
      CWindowGroup g;
      g.m_strAppName = "KD_TAMBERWIN";
      g.m_nNumber = (int)x + numberBase;
      g.m_nFloorCount = 1;
      g.m_dHeightDiff = heightDiff;
      g.m_dFloorHeight = 3.0;
      g.m_dSillHeight = 0.9;
      g.m_dWindowWidth = 1.5;
      g.m_dAngle = -M_PI / 2;
      g.m_ptInsert = AcGePoint3d(x, -0.1, 0);
      g.m_idBlock = AddEntity(ref, "KD_RZ_WINGRP");
      WriteWindowGroupXdata(g);
    }
    CGdtsDlg* dlg = Open();
    if (!dlg) return nullptr;
    Pick(592, "", {"C", "-1,-1", "31,13", ""});
    Pick(565, "", {"C", "-1,-43", "71,-29", ""});
    Run({"@dlg CGdtsDlg click 606"});
    Pick(594, "", {"C", "0,-1", "30,1", ""});
    return dlg;
  }
  AcDbObjectId existing_, line_, p1_, p2_;
};

TEST_F(HeightInferenceTest, OpensOnceFromThePanelAndKeepsSettings) {
  std::ofstream(install_ + "gdts.dat", std::ios::binary) << "1|2.5|90|60|0.5";
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  EXPECT_TRUE(dlg->IsWindowVisible());
  Run({"jzwgdfx"});
  EXPECT_EQ(dlg, g_pHeightInferenceDlg);
  EXPECT_TRUE(dlg->m_bWindowMode);
  EXPECT_EQ(2.5, dlg->m_dSampleStep);
  EXPECT_EQ(90, dlg->m_nControlMinutes);
  EXPECT_EQ(60, dlg->m_dMaxHeight);
  EXPECT_EQ(0.1, dlg->m_dPrecision);
  EXPECT_EQ(u8"窗户：", U(CString([&] {
              CString t;
              dlg->m_modeLabel.GetWindowText(t);
              return t;
            }())));
  // A click on the label toggles the mode.
  Run({"@dlg CGdtsDlg click 606"});
  EXPECT_FALSE(dlg->m_bWindowMode);
  // No close while the search runs.
  dlg->m_bCloseAllowed = false;
  Run({"@dlg CGdtsDlg close"});
  EXPECT_EQ(dlg, g_pHeightInferenceDlg);
  dlg->m_bCloseAllowed = true;
  Run({"@dlg CGdtsDlg set 571 100", "@dlg CGdtsDlg click 2"});
  EXPECT_EQ(nullptr, g_pHeightInferenceDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  std::ifstream in(install_ + "gdts.dat", std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("0|2.500000|100|60.000000|0.100000", line);

  // Defaults without a file; a file of four fields is ignored.
  std::ofstream(install_ + "gdts.dat", std::ios::binary) << "1|2.5|90|60";
  dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(dlg->m_bWindowMode);
  EXPECT_EQ(120, dlg->m_nControlMinutes);
  CloseHeightInferenceDlg();
  std::ifstream again(install_ + "gdts.dat", std::ios::binary);
  std::string defaults((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ("0|1.000000|120|100.000000|0.100000", defaults);
}

TEST_F(HeightInferenceTest, PicksDropRepeatsAndMissingSelectionsAreNamed) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  std::string out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"请选择建筑物！")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());

  out = Pick(565, "", {"C", "-1,-43", "31,-29", ""});
  EXPECT_TRUE(Has(out, u8"重选(R) / 追加(A)<A>:")) << out;
  EXPECT_TRUE(Has(out, u8"请选择要追加的建筑物！")) << out;
  EXPECT_EQ(1, dlg->m_nProposedBldgCount);
  // The existing pick crosses the proposed building too: it is dropped.
  out = Pick(592, "A", {"C", "-1,-43", "31,13", ""});
  EXPECT_TRUE(Has(out, u8"选中<2>,其中<1>个重复！")) << out;
  EXPECT_EQ(1, dlg->m_nExistingBldgCount);
  EXPECT_EQ(existing_, dlg->m_existingBldgIds[0]);

  out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"请选择现状沿线！")) << out;
  Run({"@dlg CGdtsDlg click 606"});
  out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"请选择窗户！")) << out;
  Run({"@dlg CGdtsDlg click 606"});

  // Esc at the keyword question ends the pick: the window is shown again,
  // nothing is typed after it and the list stays as it was.
  out = Run({"@dlg CGdtsDlg click 592", "^C"});
  EXPECT_FALSE(Has(out, u8"请选择")) << out;
  EXPECT_FALSE(Has(out, "nil")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(1, dlg->m_nExistingBldgCount);

  // Esc at the height question keeps the count.
  out = Pick(594, "", {"15,-2", "", "^C"});
  EXPECT_TRUE(Has(out, u8"受影面高度(米)<1.35>:")) << out;
  EXPECT_FALSE(Has(out, "nil")) << out;
  EXPECT_EQ(0, dlg->m_nSampleObjCount);
  EXPECT_TRUE(dlg->IsWindowVisible());
  // A plane height beyond 1000 m is asked again.
  out = Pick(594, "", {"15,-2", "", "1e308", "1000.5", "3"});
  EXPECT_TRUE(Has(out, u8"受影面高度应在0到1000米之间,请重新输入!")) << out;
  EXPECT_EQ(1, dlg->m_nSampleObjCount);
  ASSERT_EQ(1, dlg->m_existingLineHeights.GetSize());
  EXPECT_EQ(3.0, dlg->m_existingLineHeights[0]);

  // A proposed line must be a chosen proposed building.
  Pick(566, "", {"55,-42", "", ""});
  EXPECT_EQ(0, dlg->m_nProposedLineCount);
  Pick(566, "", {"15,-42", "", ""});
  EXPECT_EQ(1, dlg->m_nProposedLineCount);

  // Reselecting nothing as proposed empties the list and the lines on it.
  Pick(565, "R", {""});
  EXPECT_EQ(0, dlg->m_nProposedBldgCount);
  EXPECT_EQ(0, dlg->m_nProposedLineCount);
  out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"拟建建筑物不存在，请选择拟建建筑物！")) << out;
  EXPECT_EQ(0, dlg->m_decidedIds.length());
  EXPECT_TRUE(Labels().empty());
}

TEST_F(HeightInferenceTest, AnalysisLabelsLogsAndEqualsThePlainRun) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  SetSysVar("CLAYER", "0");
  std::string out = Run({"@dlg CGdtsDlg click 601"});
  ASSERT_EQ(2, dlg->m_decidedIds.length()) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ("0", std::string((LPCSTR)layer));
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  std::vector<double> fast;
  std::vector<std::string> want;
  for (int i = 0; i < 2; ++i) {
    fast.push_back(dlg->m_decidedHeights[i]);
    EXPECT_GT(fast.back(), 0) << out;
    EXPECT_LT(fast.back(), 100) << out;
  }
  // The building in front of the line is the lower one.
  EXPECT_EQ(p1_, dlg->m_decidedIds[0]);
  for (int i = 0; i < 2; ++i) want.push_back(U(FormatBuildableLabel(fast[i])) + "/1");
  EXPECT_EQ(want, Labels());

  CHeightAssayLog entry;
  resbuf* chain = nullptr;
  ASSERT_TRUE(GetDictXrecord("高度推算", "1", &chain, nullptr)) << out;
  resbuf* cursor = chain;
  ASSERT_EQ(1, entry.FromRb(&cursor));
  acutRelRb(chain);
  EXPECT_TRUE(entry.m_params.m_bFifth);
  ASSERT_EQ(2, entry.m_params.m_heights.length());
  // Heights follow the proposed buildings as written.
  EXPECT_EQ(dlg->m_decidedHeights[dlg->m_decidedIds.find(dlg->m_proposedBldgIds[0])],
            entry.m_params.m_heights[0]);
  EXPECT_TRUE(Has(U(entry.GetText()), u8"采样间隔(米):1\r\n日照控制标准(分钟):120")) << U(entry.GetText());

  // The plain run gives the same heights and replaces the labels.
  dlg->m_places.m_bPlain = true;
  Run({"@dlg CGdtsDlg click 601"});
  ASSERT_EQ(2, dlg->m_decidedHeights.GetSize());
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(fast[i], dlg->m_decidedHeights[i], 1e-9);
  EXPECT_EQ(want, Labels());
  EXPECT_EQ(RTNORM, gdtsBldgH());
  EXPECT_EQ(2u, Labels().size());
}

TEST_F(HeightInferenceTest, LineFailingItsPreTestCannotBeBuilt) {
  Scene();
  // A tall existing block right in front of the second proposed building.
  AddBox(40, -60, 70, -48, 0, 60);
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  Pick(592, "", {"C", "39,-61", "71,-47", ""});
  Pick(566, "", {"55,-42", "", ""});
  ASSERT_EQ(1, dlg->m_nProposedLineCount);
  std::string out = Run({"@dlg CGdtsDlg click 601"});
  ASSERT_EQ(2, dlg->m_decidedIds.length()) << out;
  EXPECT_EQ(p2_, dlg->m_decidedIds[0]);
  EXPECT_EQ(0.0, dlg->m_decidedHeights[0]);
  std::vector<std::string> labels = Labels();
  EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), u8"可建0(米)/1"));
}

TEST_F(HeightInferenceTest, BreakDiscardsAndUnitCancelShowsThePanel) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  Run({"@dlg CGdtsDlg click 601", "@break"});
  EXPECT_EQ(0, dlg->m_decidedIds.length());
  EXPECT_TRUE(Labels().empty());
  resbuf* chain = nullptr;
  EXPECT_FALSE(GetDictXrecord("高度推算", "1", &chain, nullptr));

  // A far block makes the drawing look like millimetres.
  AddBox(2000, 0, 2010, 10, 0, 10);
  Pick(592, "", {"C", "1999,-1", "2011,11", ""});
  std::string out = Run({"@answer cancel", "@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  EXPECT_EQ(0, dlg->m_decidedIds.length());
  // "No" turns the window to millimetres for good: no second question.
  g_pMainDlg->ShowWindow(SW_HIDE);
  out = Run({"@answer no", "@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_EQ(1000, dlg->m_places.m_params.m_dUnitScale);
  EXPECT_EQ(1000, dlg->m_places.m_dSampleSpacing);
  out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_FALSE(Has(out, u8"程序分析认为您的图中单位可能为毫米(mm)")) << out;
  EXPECT_EQ(1000, dlg->m_places.m_dSampleSpacing);
}

TEST_F(HeightInferenceTest, TwoEndsWindowsAreLoggedPerEnd) {
  CGdtsDlg* dlg = OpenOnThreeWindows(0, 0.3);
  ASSERT_NE(nullptr, dlg);
  ASSERT_EQ(3, dlg->m_nSampleObjCount);
  ASSERT_EQ(3, dlg->m_windowGroups.GetSize());
  std::string out = Run({"@dlg CGdtsDlg click 601"});
  ASSERT_EQ(2, dlg->m_decidedIds.length()) << out;
  resbuf* chain = nullptr;
  ASSERT_TRUE(GetDictXrecord("高度推算", "1", &chain, nullptr)) << out;
  CHeightAssayLog entry;
  resbuf* cursor = chain;
  ASSERT_EQ(1, entry.FromRb(&cursor));
  acutRelRb(chain);
  EXPECT_TRUE(entry.m_params.m_bWindowMode);
  EXPECT_EQ(6, entry.m_params.m_nResultCount);
  ASSERT_EQ(6, entry.m_params.m_results.length());
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(1.2, entry.m_params.m_results[i], 1e-9);
  EXPECT_EQ(3, entry.m_params.m_lists[2].length());
  EXPECT_EQ(0, entry.m_params.m_lists[3].length());
}

// A window beyond the plan limit is judged by its insertion point and named
// by its window number, as the window runs name it; the others are analysed.
TEST_F(HeightInferenceTest, WindowsBeyondThePlanLimitAreNamedByNumber) {
  CGdtsDlg* dlg = OpenOnThreeWindows(100, 0);
  ASSERT_NE(nullptr, dlg);
  ASSERT_EQ(3, dlg->m_windowGroups.GetSize());
  // The third window (number 125) moved past the limit after its pick.
  const int far = dlg->m_windowGroups[2].m_nNumber;
  ASSERT_EQ(125, far);
  dlg->m_windowGroups[2].m_ptInsert.x = kMaxPlanCoordinate * 1.0000001;
  const std::string out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_NE(std::string::npos, out.find(u8"\n计算点<125>超出可计算的范围，已跳过！")) << out;
  EXPECT_EQ(out.find(u8"超出可计算的范围"), out.rfind(u8"超出可计算的范围")) << out;
  EXPECT_EQ(4, dlg->m_places.m_windowPoints.GetSize()) << out;  // two ends of each of the other two
}

TEST_F(HeightInferenceTest, NoRunParametersNoAnalysis) {
  Scene();
  g_pMainDlg->m_strInterval = "0";
  headless::BeginCapture();
  ASSERT_EQ(1, OpenHeightInferenceDlg());
  const std::string opening = headless::EndCapture();
  EXPECT_TRUE(Has(opening, u8"提取基础参数错误!")) << opening;
  CGdtsDlg* dlg = g_pHeightInferenceDlg;
  PickScene(dlg);
  // Without steps every building would pass at the maximum: nothing runs.
  std::string out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"提取基础参数错误!")) << out;
  EXPECT_EQ(0, dlg->m_decidedIds.length());
  EXPECT_TRUE(Labels().empty());
}

TEST_F(HeightInferenceTest, FailedCreationLeavesNoWindow) {
  EXPECT_EQ(0, OpenHeightInferenceDlg(9999));
  EXPECT_EQ(nullptr, g_pHeightInferenceDlg);
  EXPECT_EQ(RTERROR, gdtsSelEnt());
  EXPECT_EQ(RTERROR, gdtsBldgH());
  EXPECT_EQ(RTERROR, logHeightAssay());
}

TEST_F(HeightInferenceTest, DamagedSettingsFileGivesTheDefaults) {
  // Any value that is not a number within its edit's range or that the
  // analysis refuses, or a wrong flag, and the window opens with the
  // defaults whole.
  const char* lines[] = {"0|1|120|inf|0.1",   "1|2.5|90|nan|0.1", "1|nan|90|60|0.1", "2|2.5|90|60|0.1",
                         "1|2.5|abc|60|0.1",   "1|2.5|-5|60|0.1",  "1|2.5|90|1e5|0.1", "1|2.5|90|60|nan",
                         "1|2.5|90000000000|60|0.1", "1|-2.5|90|60|0.1",
                         // Values the analysis refuses: a spacing below 1 cm, no standard.
                         "1|0.0004|90|60|0.1", "1|2.5|0|60|0.1"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::ofstream(install_ + "gdts.dat", std::ios::binary) << line;
    const std::string out = Run({"jzwgdfx"});
    CGdtsDlg* dlg = g_pHeightInferenceDlg;
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(dlg->m_bWindowMode);
    EXPECT_EQ(1.0, dlg->m_dSampleStep);
    EXPECT_EQ(120, dlg->m_nControlMinutes);
    EXPECT_EQ(100.0, dlg->m_dMaxHeight);
    // One line names the file.
    EXPECT_TRUE(Has(out, u8"文件" + install_ + u8"gdts.dat不能使用，将使用默认值")) << out;
    CloseHeightInferenceDlg();
    std::remove((install_ + "gdts.dat").c_str());  // the close wrote it
  }
  // A missing file gives the defaults without a word.
  const std::string out = Run({"jzwgdfx"});
  EXPECT_FALSE(Has(out, u8"将使用默认值")) << out;
}

TEST_F(HeightInferenceTest, SettingsThatCannotBeWrittenKeepThePreviousFile) {
  std::ofstream(install_ + "gdts.dat", std::ios::binary) << "1|2.5|90|60|0.5";
  std::string out;
  {
    FileSizeLimit full(10);  // from the opening: every write of the window fails
    CGdtsDlg* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    Run({"@dlg CGdtsDlg set 571 100"});
    out = Run({"@dlg CGdtsDlg click 2"});
  }
  EXPECT_EQ(nullptr, g_pHeightInferenceDlg);
  EXPECT_TRUE(Has(out, u8"文件" + install_ + u8"gdts.dat保存失败!")) << out;  // a failure box
  std::ifstream in(install_ + "gdts.dat", std::ios::binary);
  EXPECT_EQ("1|2.5|90|60|0.5", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

TEST_F(HeightInferenceTest, TypedValuesOutOfTheirLimitsAreRefusedByName) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  ASSERT_EQ(480, dlg->m_places.m_params.m_nSpan);
  struct Case { int control; const char* value; const char* message; } cases[] = {
      {604, "0", u8"采样间隔必须大于0！"},
      {604, "0.001", u8"采样间隔不能小于0.01米！"},
      {571, "600", u8"日照控制标准(600分钟)不能大于分析时段的480分钟！"},
      {571, "0", u8"日照控制标准必须大于0！"},
      {602, "0", u8"最大控制高度必须大于0！"},
      {571, "5000", u8"日照控制标准(5000分钟)不能大于一天的1440分钟！"},
      {602, "0.05", u8"最大控制高度不能小于0.1米！"},  // the hidden precision's 0.1
      // The precision's edit is hidden; its value still passes the checks.
      {597, "0.01", u8"推算精度不能小于0.1米！"},
      {597, "nan", u8"请输入一个数字。"},  // no number to the exchange
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + "=" + c.value);
    Run({"@dlg CGdtsDlg set 604 1", "@dlg CGdtsDlg set 571 120", "@dlg CGdtsDlg set 602 100"});
    dlg->SetDlgItemText(597, c.control == 597 ? c.value : "0.1");
    if (c.control != 597) Run({"@dlg CGdtsDlg set " + std::to_string(c.control) + " " + c.value});
    std::string out = Run({"@dlg CGdtsDlg click 601"});
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_FALSE(Has(out, u8"请检查绘图单位")) << out;
    EXPECT_EQ(0, dlg->m_decidedIds.length());
    EXPECT_TRUE(Labels().empty());
  }
  resbuf* chain = nullptr;
  EXPECT_FALSE(GetDictXrecord("高度推算", "1", &chain, nullptr));
}

// A click on the mode label takes what was typed first, with the window's
// limits: a refused value shows its message and the last good one comes back;
// the mode changes all the same.
TEST_F(HeightInferenceTest, ModeClickTakesTypedValuesWithTheirLimits) {
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  ASSERT_TRUE(dlg->m_bRunReady);
  ASSERT_EQ(480, dlg->m_places.m_params.m_nSpan);
  // Step, standard, maximum height, precision.
  const std::vector<typed_test::Case> cases = {
      {604, "2.5", nullptr, {2.5, 120, 100, 0.1}},
      {571, "90", nullptr, {2.5, 90, 100, 0.1}},
      {602, "60", nullptr, {2.5, 90, 60, 0.1}},
      {597, "0.5", nullptr, {2.5, 90, 60, 0.5}},
      {604, "0", u8"采样间隔必须大于0！", {2.5, 90, 60, 0.5}},
      {571, "600", u8"日照控制标准(600分钟)不能大于分析时段的480分钟！", {2.5, 90, 60, 0.5}},
      {602, "0.2", u8"推算精度不能大于最大控制高度！", {2.5, 90, 60, 0.5}},
      {571, "", u8"请输入一个整数。", {2.5, 90, 60, 0.5}},
      {597, "abc", u8"请输入一个数字。", {2.5, 90, 60, 0.5}},
  };
  const bool mode = dlg->m_bWindowMode;
  typed_test::ExpectClickTakesTyped(
      *dlg, [&](const std::string& line) { return Run({line}); }, "@dlg CGdtsDlg click 606", {604, 571, 602, 597},
      [&] {
        return std::vector<double>{dlg->m_dSampleStep, double(dlg->m_nControlMinutes), dlg->m_dMaxHeight,
                                   dlg->m_dPrecision};
      },
      cases);
  EXPECT_EQ(cases.size() % 2 == 1 ? !mode : mode, dlg->m_bWindowMode);  // every click changed the mode
  // Nothing typed: no message, even for a stored value the analysis would refuse.
  dlg->m_dSampleStep = 0;
  dlg->UpdateData(FALSE);
  const std::string out = Run({"@dlg CGdtsDlg click 606"});
  EXPECT_FALSE(Has(out, "[")) << out;
}

TEST_F(HeightInferenceTest, ErasedProposedBuildingIsDroppedAndNotLabelled) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  Pick(566, "", {"55,-42", "", ""});
  ASSERT_EQ(1, dlg->m_nProposedLineCount);
  EraseEntity(p2_);
  std::string out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"拟建建筑物<")) << out;
  EXPECT_TRUE(Has(out, u8"已被删除，不参与分析。")) << out;
  ASSERT_EQ(1, dlg->m_decidedIds.length()) << out;
  EXPECT_EQ(p1_, dlg->m_decidedIds[0]);
  EXPECT_EQ(1, dlg->m_nProposedBldgCount);
  EXPECT_EQ(0, dlg->m_nProposedLineCount);
  // One label, over the building that stands; none at the origin.
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_TSFX", labels, "TEXT");
  ASSERT_EQ(1, labels.length());
  AcGePoint3d at;
  GetEntData(labels[0], 11, at);
  EXPECT_NEAR(15, at.x, 1e-6);
  EXPECT_NEAR(-36, at.y, 1e-6);

  // Every proposed building erased: nothing to search.
  EraseEntity(p1_);
  out = Run({"@dlg CGdtsDlg click 601"});
  EXPECT_TRUE(Has(out, u8"拟建建筑物不存在，请选择拟建建筑物！")) << out;
}

TEST(HeightLabels, TextsTrimZeros) {
  struct Case { double h; const char* text; } cases[] = {
      {24.5, u8"可建24.5(米)"}, {30, u8"可建30(米)"}, {0, u8"可建0(米)"}, {49.9, u8"可建49.9(米)"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, U(FormatBuildableLabel(c.h)));
}

}  // namespace


namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Message boxes in an output: each prints its buttons and the one chosen.
int Boxes(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("] -> "); at != std::string::npos; at = out.find("] -> ", at + 1)) ++n;
  return n;
}

int FocusedControl() {
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

}  // namespace

// 退出, the close box and Esc take every typed value; one they refuse keeps
// the window open with its edit selected after one box, gdts.dat untouched.
TEST_F(HeightInferenceTest, CloseRoutesTakeTypedValuesOrStayOpenOnARefusedOne) {
  const std::string before = "0|2.500000|90|60.000000|0.100000";
  const struct {
    int control;
    const char* typed;
    const char* message;
  } refused[] = {
      {571, "", u8"请输入一个整数。"},
      {571, "5.5", u8"请输入一个整数。"},
      {604, "", u8"请输入一个数字。"},
      {602, "", u8"请输入一个数字。"},
      {604, "0", u8"采样间隔必须大于0！"},
      {602, "0", u8"最大控制高度必须大于0！"},
      {604, "2.0000004", u8"采样间隔最多保留6位小数！"},
      {604, "0.0004", u8"采样间隔不能小于0.01米！"},  // what the analysis refuses
      {602, "45.0000001", u8"最大控制高度最多保留6位小数！"},
      // What the analysis refuses whatever the other fields hold.
      {602, "0.05", u8"最大控制高度不能小于0.1米！"},
      {571, "1441", u8"日照控制标准(1441分钟)不能大于一天的1440分钟！"},
  };
  for (const char* route : {"click 2", "close", "key escape"}) {
    for (const auto& r : refused) {
      SCOPED_TRACE(std::string(route) + ": " + std::to_string(r.control) + "=" + r.typed);
      std::ofstream(install_ + "gdts.dat", std::ios::binary) << before;
      ASSERT_NE(nullptr, Open());
      // A valid value typed first in another edit.
      const int other = r.control == 604 ? 602 : 604;
      Run({"@dlg CGdtsDlg set " + std::to_string(other) + " 3.5",
           "@dlg CGdtsDlg set " + std::to_string(r.control) + " " + r.typed});
      std::string out = Run({std::string("@dlg CGdtsDlg ") + route});
      EXPECT_NE(nullptr, g_pHeightInferenceDlg);
      EXPECT_TRUE(Has(out, r.message)) << out;
      EXPECT_EQ(1, Boxes(out)) << out;
      EXPECT_EQ(r.control, FocusedControl());
      EXPECT_EQ(before, Slurp(install_ + "gdts.dat"));
      // Put right, the same route closes with both values.
      Run({"@dlg CGdtsDlg set " + std::to_string(r.control) + (r.control == 571 ? " 100" : " 7.25")});
      out = Run({std::string("@dlg CGdtsDlg ") + route});
      EXPECT_EQ(nullptr, g_pHeightInferenceDlg) << out;
      const std::string step = other == 604 ? "3.500000" : r.control == 604 ? "7.250000" : "2.500000";
      const std::string height = other == 602 ? "3.500000" : r.control == 602 ? "7.250000" : "60.000000";
      EXPECT_EQ("0|" + step + "|" + (r.control == 571 ? "100" : "90") + "|" + height + "|0.100000",
                Slurp(install_ + "gdts.dat"));
      CloseHeightInferenceDlg();
    }
  }
}

// The drawing closing and the unload cannot stay open: every value gdts.dat
// keeps is taken, a refused one keeps its saved value, named on a line.
TEST_F(HeightInferenceTest, DrawingClosingAndUnloadSaveEveryValueTheyCanTake) {
  for (bool drawing : {true, false}) {
    SCOPED_TRACE(drawing ? "drawing closes" : "unload");
    std::ofstream(install_ + "gdts.dat", std::ios::binary) << "0|2.500000|90|60.000000|0.100000";
    ASSERT_NE(nullptr, Open());
    Run({"@dlg CGdtsDlg set 604 3.25", "@dlg CGdtsDlg set 571 100", "@dlg CGdtsDlg set 602 0.0000004"});
    std::string out;
    if (drawing) {
      out = Run({"@new", "@doc 1", "@close"});
    } else {
      headless::BeginCapture();
      DestroyModelessWindows();
      out = headless::EndCapture();
    }
    EXPECT_EQ(nullptr, g_pHeightInferenceDlg);
    EXPECT_EQ("0|3.250000|100|60.000000|0.100000", Slurp(install_ + "gdts.dat"));
    EXPECT_TRUE(Has(out, u8"最大控制高度(米)\"0.0000004\"未保存：最大控制高度不能小于0.1米！")) << out;
    // Empty edits keep their saved values too.
    ASSERT_NE(nullptr, Open());
    Run({"@dlg CGdtsDlg set 571 "});
    if (drawing)
      Run({"@new", "@doc 1", "@close"});
    else
      DestroyModelessWindows();
    EXPECT_EQ("0|3.250000|100|60.000000|0.100000", Slurp(install_ + "gdts.dat"));
  }
}

// The select buttons and 分析 start nothing while a typed value is refused.
TEST_F(HeightInferenceTest, RefusedValuesStartNoPickAndNoAnalysis) {
  ASSERT_NE(nullptr, Open());
  for (const char* button : {"592", "565", "594", "566", "601"}) {
    SCOPED_TRACE(button);
    Run({"@dlg CGdtsDlg set 571 5.5"});
    const std::string out = Run({std::string("@dlg CGdtsDlg click ") + button});
    EXPECT_EQ(1, Boxes(out)) << out;
    EXPECT_FALSE(Has(out, u8"重选(R)")) << out;
    EXPECT_FALSE(Has(out, u8"请选择")) << out;
    EXPECT_TRUE(g_pHeightInferenceDlg->IsWindowVisible());
    EXPECT_EQ(571, FocusedControl());
    EXPECT_EQ(120, g_pHeightInferenceDlg->m_nControlMinutes);
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// The labels and the log entry of an analysis are one step: wherever it runs
// short, the drawing keeps the earlier labels without a new entry, or the new
// labels with it.
TEST_F(HeightInferenceTest, LabelsAndTheirLogEntryStandOrFailTogether) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  const std::string out = Run({"@dlg CGdtsDlg click 601"});
  ASSERT_EQ(2, dlg->m_decidedIds.length()) << out;
  EXPECT_FALSE(Has(out, "logHeightAssay")) << out;
  ASSERT_EQ(1, LogCount("高度推算"));
  ASSERT_EQ(2, dlg->m_labelIds.length());
  acedRegCmds->addCommand("KD_GD_TEST", "KDGDSTEP", "KDGDSTEP", ACRX_CMD_MODAL, failure_points::RunRouteArmed);
  failure_points::ExpectStepStandsWithItsEntry(
      [&](const std::string& line) { return Run({line}); }, "KDGDSTEP", [] { gdtsBldgH(); }, dlg->m_bLogPending,
      [] { return LogCount("高度推算"); }, [dlg] { return dlg->m_labelIds[0]; }, [] { return Labels().size(); });
  acedRegCmds->removeGroup("KD_GD_TEST");
}

// Closed by each route while memory runs short at any point, gdts.dat is as
// it was or holds every typed value; the window is gone whole with the panel
// shown, or stays whole and registered.
TEST_F(HeightInferenceTest, AClosingThatRunsShortKeepsTheSettingsFileWhole) {
  acedRegCmds->addCommand("KD_GD_TEST", "KDGDCLOSE", "KDGDCLOSE", ACRX_CMD_MODAL, failure_points::RunRouteArmed);
  const auto open = [&] {
    std::ofstream(install_ + "gdts.dat", std::ios::binary) << "1|2.5|90|60|0.1";
    EXPECT_NE(nullptr, Open());
    Run({"@dlg CGdtsDlg set 571 100", "@dlg CGdtsDlg set 604 3.5"});
    std::ifstream in(install_ + "gdts.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  open();
  CloseHeightInferenceDlg();
  std::ifstream in(install_ + "gdts.dat", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE("1|2.5|90|60|0.1", whole);
  failure_points::ExpectClosesWhole<CGdtsDlg>(
      failure_points::CloseRoutes(g_pHeightInferenceDlg, CGdtsDlg::IDC_CLOSE), open, [&](const std::string& line) { return Run({line}); }, "KDGDCLOSE", install_ + "gdts.dat", whole,
      g_pHeightInferenceDlg, g_pMainDlg, [] { CloseHeightInferenceDlg(); });
  acedRegCmds->removeGroup("KD_GD_TEST");
}

// An analysis that runs short of memory at any point leaves the window idle:
// its buttons shown and its close allowed, so that it closes and runs again.
TEST_F(HeightInferenceTest, AnAnalysisThatRunsShortLeavesTheWindowIdle) {
  Scene();
  CGdtsDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  PickScene(dlg);
  const int failed = failure_points::SweepButton(
      dlg, CGdtsDlg::IDC_ANALYSE, [&](const std::vector<std::string>& lines) { return Run(lines); },
      [&](const std::string& out) {
        ASSERT_EQ(dlg, g_pHeightInferenceDlg) << out;
        EXPECT_TRUE(dlg->m_bCloseAllowed) << out;
        EXPECT_TRUE(dlg->GetDlgItem(CGdtsDlg::IDC_CLOSE)->IsWindowVisible()) << out;
        EXPECT_TRUE(dlg->GetDlgItem(CGdtsDlg::IDC_ANALYSE)->IsWindowVisible()) << out;
      });
  EXPECT_LT(3, failed);
}

}  // namespace
#endif
