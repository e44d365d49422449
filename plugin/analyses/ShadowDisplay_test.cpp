// The shadow displays on small drawings: the period display in both time
// bases with its remembered defaults, the re-show of outlines and
// multi-point results, and the step display's entry.
#include "ShadowDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "DrawingRoutines.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "ResultLabels.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

std::vector<std::pair<AcDbObjectId, int>> g_redraws;
void Watch(AcDbObjectId id, int mode) { g_redraws.emplace_back(id, mode); }

int g_result = -1;
void SmshowCommand() { g_result = c_smshow(); }
void ReshowCommand() { g_result = c_reshow(); }
void SsshowCommand() { g_result = c_ssshow(); }

class ShadowDisplay : public PanelHostTest {
 protected:
  ShadowDisplay() : PanelHostTest("display") {}
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    g_pMainDlg->m_bBeijingTime = 1;
    g_dShadowPeriodStart = 9.0;
    g_dShadowPeriodEnd = 10.0;
    g_redraws.clear();
    g_result = -1;
    SetRedrawObserver(Watch);
    acedRegCmds->addCommand("KD_DISPLAY_TEST", "KDSMSHOW", "KDSMSHOW", ACRX_CMD_MODAL, SmshowCommand);
    acedRegCmds->addCommand("KD_DISPLAY_TEST", "KDRESHOW", "KDRESHOW", ACRX_CMD_MODAL, ReshowCommand);
    acedRegCmds->addCommand("KD_DISPLAY_TEST", "KDSSSHOW", "KDSSSHOW", ACRX_CMD_MODAL, SsshowCommand);
  }
  void TearDown() override {
    SetRedrawObserver(nullptr);
    PanelHostTest::TearDown();
  }

  // Step shadows every 20 minutes from 8:40 to 10:20 Beijing time; true
  // solar time runs 12 minutes behind. The stored minute is Beijing's.
  std::vector<AcDbObjectId> StepOutlines() {
    std::vector<AcDbObjectId> ids;
    for (int m = 520; m <= 620; m += 20) {
      AcDbObjectId id = AddPline({{0, 0}, {4, 0}, {4, 4}}, true, 0, 0, kShadeLayer);
      SetXdata(id, kShadeTimeApp, kShadeTimeKey, 1070, m);
      CString both;
      both.Format("%d,%d", m, m - 12);
      SetXdata(id, kShadeBothTimesApp, kShadeBothTimesKey, 1000, (const char*)both);
      ids.push_back(id);
    }
    return ids;
  }

  // The last mode each outline got: "1" shown, "2" blanked, "-" none.
  std::string Modes(const std::vector<AcDbObjectId>& ids) {
    std::string s;
    for (const AcDbObjectId& id : ids) {
      char c = '-';
      for (auto& r : g_redraws)
        if (r.first == id) c = char('0' + r.second);
      s += c;
    }
    return s;
  }
};

}  // namespace

TEST(PeriodValue, HoursAndTensOfMinutes) {
  struct Case {
    double value;
    int minute;
  } cases[] = {{9.0, 540}, {9.3, 570}, {9.5, 590}, {14.5, 890}, {0.1, 10}, {23.9, 1470},
               // beyond any day: within a thousand hours either way, not cast unchecked
               {1e300, 60000}, {-1e300, -60000}, {1000, 60000}, {NAN, -60000}};
  for (const Case& c : cases) EXPECT_EQ(c.minute, PeriodValueToMinute(c.value)) << c.value;
}

// Outlines of 8:40 .. 10:20: those within the period (both ends included)
// are shown, the others blanked, in the panel's time basis.
TEST_F(ShadowDisplay, PeriodKeepsTheOutlinesWithinIt) {
  struct Case {
    int beijing;
    const char *start, *end, *modes;
  } cases[] = {
      {1, "", "", "211112"},         // 9:00, 9:20, 9:40, 10:00
      {1, "9", "9.5", "211122"},     // 9.5 is 9:50
      {1, "10", "9", "222222"},      // start after end
      {0, "", "", "221112"},         // true solar 9:08, 9:28, 9:48
  };
  for (const Case& c : cases) {
    host_->Run(std::vector<std::string>{"ERASE", "ALL", ""});
    g_redraws.clear();
    g_dShadowPeriodStart = 9.0;
    g_dShadowPeriodEnd = 10.0;
    g_pMainDlg->m_bBeijingTime = c.beijing;
    std::vector<AcDbObjectId> ids = StepOutlines();
    std::string out = host_->Run({"KDSMSHOW", c.start, c.end});
    EXPECT_EQ(c.modes, Modes(ids)) << c.start << "-" << c.end << out;
    EXPECT_EQ(RTNORM, g_result);
  }
}

// The prompts name the basis and offer the last completed period, rounded to
// one decimal; a cancelled prompt answers 0 and keeps the defaults.
TEST_F(ShadowDisplay, PeriodPromptsAndDefaults) {
  std::vector<AcDbObjectId> ids = StepOutlines();
  std::string out = host_->Run({"KDSMSHOW", "9.34", "10.26"});
  EXPECT_TRUE(Has(out, u8"\n开始显示时间(北京时)<小时.分钟> <9>:")) << out;
  EXPECT_TRUE(Has(out, u8"\n结束显示时间(北京时)<小时.分钟> <10>:")) << out;
  EXPECT_EQ("222111", Modes(ids));  // 9:30 to 10:30
  g_pMainDlg->m_bBeijingTime = 0;
  g_redraws.clear();
  out = host_->Run({"KDSMSHOW", "8", "^C"});
  EXPECT_TRUE(Has(out, u8"\n开始显示时间(太阳时)<小时.分钟> <9.3>:")) << out;
  EXPECT_TRUE(Has(out, u8"\n结束显示时间(太阳时)<小时.分钟> <10.3>:")) << out;
  EXPECT_EQ(0, g_result);
  EXPECT_TRUE(g_redraws.empty());
  EXPECT_DOUBLE_EQ(9.3, g_dShadowPeriodStart);
  EXPECT_DOUBLE_EQ(10.3, g_dShadowPeriodEnd);
}

// Without outlines the period display says so and answers 0; an outline
// without its minute is neither shown nor blanked.
TEST_F(ShadowDisplay, PeriodWithoutUsableOutlines) {
  std::string out = host_->Run(std::vector<std::string>{"KDSMSHOW"});
  EXPECT_TRUE(Has(out, u8"当前图没有阴影线!")) << out;
  EXPECT_EQ(0, g_result);
  AcDbObjectId bare = AddPline({{0, 0}, {4, 0}, {4, 4}}, true, 0, 0, kShadeLayer);
  SetXdata(bare, kShadeTimeApp, 10702, 1070, 0);
  std::vector<AcDbObjectId> ids = StepOutlines();
  ids.insert(ids.begin(), bare);
  host_->Run({"KDSMSHOW", "", ""});
  EXPECT_EQ("-211112", Modes(ids));
}

// An outline whose minutes are not whole minutes of the day (in the other
// basis: of the day moved by the time difference) is named and left as it
// is; the others follow the period.
TEST_F(ShadowDisplay, PeriodLeavesDamagedOutlinesAlone) {
  const struct {
    int stored;
    const char* both;
  } damaged[] = {{-5, nullptr},          {2000, nullptr},   {600, "99999999999,0"}, {600, "600,abc"},
                 {600, "1e308,0"},       {600, "1951,1429"}, {600, "nan"},          {600, "600,-511"}};
  std::vector<AcDbObjectId> ids = StepOutlines();
  std::vector<AcDbObjectId> bad;
  for (const auto& d : damaged) {
    AcDbObjectId id = AddPline({{0, 0}, {4, 0}, {4, 4}}, true, 0, 0, kShadeLayer);
    SetXdata(id, kShadeTimeApp, kShadeTimeKey, 1070, d.stored);
    if (d.both) SetXdata(id, kShadeBothTimesApp, kShadeBothTimesKey, 1000, d.both);
    bad.push_back(id);
  }
  const std::string out = host_->Run({"KDSMSHOW", "", ""});
  EXPECT_EQ("211112", Modes(ids));
  EXPECT_EQ(std::string(bad.size(), '-'), Modes(bad));
  for (const AcDbObjectId& id : bad)
    EXPECT_TRUE(Has(out, u8"阴影线<" + std::string(HandleText(id)) + u8">的时刻数据有误，已跳过！")) << out;
}

// c:reshow shows every outline again and makes the multi-point texts and
// lines visible; with neither it says so.
TEST_F(ShadowDisplay, ReshowShowsOutlinesAndResults) {
  std::string out = host_->Run(std::vector<std::string>{"KDRESHOW"});
  EXPECT_TRUE(Has(out, u8"\n当前图没有阴影线和多点")) << out;
  EXPECT_EQ(RTNORM, g_result);

  std::vector<AcDbObjectId> ids = StepOutlines();
  host_->Run({"KDSMSHOW", "", ""});
  AcDbObjectId text, line;
  AddNewLayer(kMultiPointLayer);
  MakeText(AcGePoint3d(1, 1, 0), "08:00", 1, 0, text);
  line = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, kMultiPointLayer);
  for (AcDbObjectId id : {text, line}) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
    e->setVisibility(AcDb::kInvisible);
    e->close();
  }
  g_redraws.clear();
  out = host_->Run(std::vector<std::string>{"KDRESHOW"});
  EXPECT_FALSE(Has(out, u8"当前图没有阴影线和多点")) << out;
  EXPECT_EQ("111111", Modes(ids));
  for (AcDbObjectId id : {text, line}) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    EXPECT_EQ(AcDb::kVisible, e->visibility());
    e->close();
  }

  // A locked layer of the points: refused, naming it, nothing redrawn or shown.
  for (AcDbObjectId id : {text, line}) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
    e->setVisibility(AcDb::kInvisible);
    e->close();
  }
  ASSERT_TRUE(CKDLayer::SetIsLocked(kMultiPointLayer, true));
  g_redraws.clear();
  out = host_->Run(std::vector<std::string>{"KDRESHOW"});
  EXPECT_TRUE(Has(out, u8"\n图层KD_RZ_MFX已锁定，命令未执行！")) << out;
  EXPECT_EQ("------", Modes(ids));
  for (AcDbObjectId id : {text, line}) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    EXPECT_EQ(AcDb::kInvisible, e->visibility());
    e->close();
  }
}

// c:ssshow steps through the outlines and answers RTNORM; the panel is up
// again afterwards.
TEST_F(ShadowDisplay, StepDisplayEntry) {
  std::vector<AcDbObjectId> ids = StepOutlines();
  std::string out = host_->Run({"KDSSSHOW", "ALL", "", "", "^C"});
  EXPECT_TRUE(Has(out, u8"\n  9:00(北京时)阴影区。回车显示下一时刻阴影")) << out;
  EXPECT_FALSE(Has(out, u8"9:20(北京时)")) << out;
  EXPECT_EQ("111111", Modes(ids));
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
}
