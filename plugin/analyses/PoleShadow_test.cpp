/*
 * Runs the two commands in a scripted host and compares the drawing they leave with the expected
 * geometry. The tests without the fixture call the text and angle helpers directly. The fixture
 * registers the commands, its Period sets the panel, and a script answers the prompts in order, an
 * empty string standing for Enter and ^C for Esc. Expected sun values come from PanelSteps, so the
 * tests check the drawing against the step table and not the sun position itself.
 */
#include "PoleShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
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
#include "dbregion.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

void ShadeLineCommand() { SHADELINE(); }
void RegionToHatchCommand() { REGIONTOHATCH(); }

struct Text {
  CString text;
  AcGePoint3d at;
  double height = 0, rotation = 0, width = 0;
};

// The result keeps the order of the layer query, and the diagram test relies on it: legend lines
// first, then one label a step.
std::vector<Text> Texts() {
  std::vector<Text> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SHADLINE", ids, "TEXT");
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    Text x;
    x.text = t->textStringConst();
    // These texts are justified, so the alignment point is the place the label was given; the
    // insertion point would shift with the text width.
    x.at = t->alignmentPoint();
    x.height = t->height();
    x.rotation = t->rotation();
    x.width = t->widthFactor();
    t->close();
    out.push_back(x);
  }
  return out;
}

std::vector<AcDbObjectId> Lines() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_SHADLINE", ids, "LINE");
  return std::vector<AcDbObjectId>(ids.asArrayPtr(), ids.asArrayPtr() + ids.length());
}

class PoleShadowTest : public PanelHostTest {
 protected:
  PoleShadowTest() : PanelHostTest("pole") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so this one has to stop by
    // itself before it registers commands.
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_POLE_TEST", "SHADELINE", "SHADELINE", ACRX_CMD_MODAL, ShadeLineCommand);
    acedRegCmds->addCommand("KD_POLE_TEST", "REGIONTOHATCH", "REGIONTOHATCH", ACRX_CMD_MODAL,
                            RegionToHatchCommand);
  }
  void Period(bool beijing, const char* start, const char* end, int interval) {
    SetPanelPeriod(*host_, beijing, start, end, interval, "2026-12-22");
  }
};

}  // namespace

TEST(PoleShadowTexts, TimesAndAltitudesWithLeadingZeros) {
  // The 545.9 case shows that a fraction of a minute is cut and not rounded: it stays at minute 5,
  // and the 7 seconds are those passed in.
  struct {
    double minute;
    int seconds;
    const char* text;
  } times[] = {{545, 0, "09:05:00"}, {545.9, 7, "09:05:07"}, {725, 30, "12:05:30"}, {60, 0, "01:00:00"}};
  for (const auto& c : times)
    EXPECT_STREQ(c.text, (const char*)PoleShadowTimeText(c.minute, c.seconds)) << c.minute;
  // 30 degrees checks the zero padding of both lower parts, and -45.5 that the sign is dropped:
  // half a degree is 30 minutes.
  struct {
    double degrees;
    const char* text;
  } altitudes[] = {{8.052, "08°03'07 〞"}, {30, "30°00'00 〞"}, {-45.5, "45°30'00 〞"}};
  for (const auto& c : altitudes)
    EXPECT_STREQ(c.text, (const char*)PoleShadowAltitudeText(c.degrees * M_PI / 180)) << c.degrees;
}

TEST(PoleShadowGeometry, TipAndLabelRotation) {
  // A 10 m pole at 30 degrees altitude casts 10 sqrt(3) along the shadow azimuth.
  CSolarStep step;
  step.m_dShadowAzimuth = M_PI / 3;
  step.m_dAltitude = M_PI / 6;
  step.m_dCotAltitude = 1 / std::tan(step.m_dAltitude);
  // The tip distance must grow with the pole height, 17.3205 at scale 1 and 17320.5 at 1000, while
  // the direction stays the same.
  for (double scale : {1.0, 1000.0}) {
    AcGePoint3d tip = PoleShadowTip(AcGePoint3d(5, 5, 0), 10 * scale, step);
    EXPECT_NEAR(17.3205 * scale, tip.distanceTo(AcGePoint3d(5, 5, 0)), 1e-4 * scale);
    EXPECT_NEAR(M_PI / 3, std::atan2(tip.y - 5, tip.x - 5), 1e-12);
  }
  EXPECT_DOUBLE_EQ(1.0 - M_PI, PoleShadowLabelRotation(1.0, 12.0, 12.0));
  EXPECT_DOUBLE_EQ(1.0 - M_PI, PoleShadowLabelRotation(1.0, 11.9, 12.1));
  EXPECT_DOUBLE_EQ(1.0, PoleShadowLabelRotation(1.0, 12.0, 11.9));
}

// The diagram of the default 10 m pole with its legend: one red line per step
// from P, length 10 / tan(altitude) along the shadow azimuth, a label 8 t past
// the tip, the six legend lines 1.5 t apart from 5 t left and 1.5 t below P;
// the legend is one group and each step another; the layer is set back.
TEST_F(PoleShadowTest, DiagramWithLegend) {
  // From 8 to 16 hours at 60 minutes makes 9 steps, both ends included.
  Period(true, "08:00:00", "16:00:00", 60);
  // A current layer other than the diagram's own, so that the check below can tell whether it
  // comes back.
  AddNewLayer("walls");
  std::string out = host_->Run({"SHADELINE", "100,50", "", ""});
  EXPECT_TRUE(Has(out, u8"点取图例基点:")) << out;
  EXPECT_TRUE(Has(out, u8"是否需要文字说明(Y)/(N),<Y>:")) << out;
  EXPECT_TRUE(Has(out, u8"输入杆高(m)<10.00>:")) << out;
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ("walls", layer);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  const CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(9, steps.GetSize());
  const AcGePoint3d p(100, 50, 0);
  const double t = g_pMainDlg->m_dTextHeight;
  std::vector<AcDbObjectId> lines = Lines();
  ASSERT_EQ(9u, lines.size());
  std::vector<Text> texts = Texts();
  ASSERT_EQ(15u, texts.size());
  for (int i = 0; i < 9; ++i) {
    const CSolarStep& s = steps[i];
    AcDbLine* line = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(line, lines[i], AcDb::kForRead));
    AcGePoint3d a = line->startPoint(), tip = line->endPoint();
    int colour = line->colorIndex();
    line->close();
    EXPECT_EQ(1, colour);
    EXPECT_TRUE(a.isEqualTo(p));
    EXPECT_NEAR(10 / std::tan(s.m_dAltitude), a.distanceTo(tip), 1e-6) << i;
    EXPECT_NEAR(std::cos(s.m_dShadowAzimuth), (tip.x - p.x) / a.distanceTo(tip), 1e-9) << i;

    // The first six texts are the legend, so the label of step i is at 6 + i.
    const Text& label = texts[6 + i];
    CString want;
    want.Format("%02d:00:00  高度角:%s", 8 + i, (const char*)PoleShadowAltitudeText(s.m_dAltitude));
    EXPECT_STREQ(want, label.text) << i;
    EXPECT_NEAR(a.distanceTo(tip) + 8 * t, label.at.distanceTo(p), 1e-6) << i;
    EXPECT_DOUBLE_EQ(0.7, label.width);
    EXPECT_DOUBLE_EQ(t, label.height);
  }
  // Morning labels turn by the azimuth - pi, afternoon ones by the azimuth.
  EXPECT_NEAR(0, std::remainder(steps[0].m_dShadowAzimuth - M_PI - texts[6].rotation, 2 * M_PI), 1e-9);
  // The remainder takes out whole turns, since angles a full turn apart show the same rotation.
  // Step 8 has its label at 6 + 8 = 14.
  EXPECT_NEAR(0, std::remainder(steps[8].m_dShadowAzimuth - texts[14].rotation, 2 * M_PI), 1e-9);

  const char* legend[] = {"经度：", "纬度：", "分析日：", "节气：", "杆高(m)：10.00", "分析采样间隔(分钟)：60"};
  // North is up here, so a t of 2 would put the lines at x 90 and at y 47, 44, 41 and so on.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(0, texts[i].text.Find(legend[i])) << i;
    EXPECT_NEAR(p.x - 5 * t, texts[i].at.x, 1e-9) << i;
    EXPECT_NEAR(p.y - 1.5 * t * (i + 1), texts[i].at.y, 1e-9) << i;
    EXPECT_NEAR(0, texts[i].rotation, 1e-9) << i;
  }
  EXPECT_EQ(10, GroupCount());
}

// A pole below 1 m is drawn as 1 m; N switches the legend off.
TEST_F(PoleShadowTest, ShortPoleWithoutLegend) {
  // True solar time this time, with steps at 10, 12 and 14 hours.
  Period(false, "10:00:00", "14:00:00", 120);
  // The small n checks that a lower-case keyword works too.
  host_->Run({"SHADELINE", "0,0", "n", "0.5"});
  const CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(3, steps.GetSize());
  std::vector<AcDbObjectId> lines = Lines();
  ASSERT_EQ(3u, lines.size());
  for (int i = 0; i < 3; ++i) {
    AcDbLine* line = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(line, lines[i], AcDb::kForRead));
    // The expected length is that of a 1 m pole; 0.5 taken as typed would give half of it.
    EXPECT_NEAR(1 / std::tan(steps[i].m_dAltitude), line->startPoint().distanceTo(line->endPoint()), 1e-6);
    line->close();
  }
  std::vector<Text> texts = Texts();
  ASSERT_EQ(3u, texts.size());
  EXPECT_EQ(0, texts[0].text.Find("10:00:00  高度角:"));
  EXPECT_EQ(3, GroupCount());
}

// Every early end draws nothing and shows the panel again.
TEST_F(PoleShadowTest, EarlyEndsDrawNothing) {
  Period(true, "08:00:00", "16:00:00", 60);
  // Each script cancels one prompt later than the one before: base point, legend, pole height. The
  // script length in the failure text tells which one went wrong.
  for (auto lines : std::vector<std::vector<std::string>>{
           {"SHADELINE", "^C"}, {"SHADELINE", "0,0", "^C"}, {"SHADELINE", "0,0", "", "^C"}}) {
    host_->Run(lines);
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible()) << lines.size();
    EXPECT_TRUE(Lines().empty()) << lines.size();
    EXPECT_TRUE(Texts().empty()) << lines.size();
  }
}

// Light-spot regions are hatched on their layer and the hatches made counted; the current
// layer is set back; nothing selected ends without a message.
TEST_F(PoleShadowTest, RegionsToHatches) {
  AddNewLayer("walls");
  AddRegion({AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0)}, "KD_RZ_OSRESULT");
  AddRegion({AcGePoint3d(20, 0, 0), AcGePoint3d(30, 0, 0), AcGePoint3d(30, 10, 0)}, "KD_RZ_OSRESULT");
  // This one is on another layer, so the selection filter has to leave it out although the answer
  // is ALL.
  AddRegion({AcGePoint3d(40, 0, 0), AcGePoint3d(50, 0, 0), AcGePoint3d(50, 10, 0)}, "other");
  // A region without a loop gives the hatch command nothing to fill.
  AcDbRegion* empty = new AcDbRegion();
  empty->setLayer("KD_RZ_OSRESULT");
  ASSERT_EQ(Acad::eOk, AddToDb(empty));
  empty->close();
  SetSysVar("clayer", "walls");
  std::string out = host_->Run({"REGIONTOHATCH", "ALL", ""});
  EXPECT_TRUE(Has(out, u8"选择要转换的光斑:")) << out;
  EXPECT_TRUE(Has(out, u8"成功转换<2>个光斑图!")) << out;  // hatches made, not regions picked
  AcDbObjectIdArray hatches;
  EXPECT_EQ(2, GetObjIdArrOnLayer("KD_RZ_OSRESULT", hatches, "HATCH"));
  CString layer;
  GetSysVar("clayer", layer);
  EXPECT_STREQ("walls", layer);
  AcDbObjectIdArray regions;
  // The two hatched regions and the empty one are still there; the fourth lies on the other layer.
  EXPECT_EQ(3, GetObjIdArrOnLayer("KD_RZ_OSRESULT", regions, "REGION"));

  out = host_->Run(std::vector<std::string>{"REGIONTOHATCH", ""});
  EXPECT_FALSE(Has(out, u8"成功转换")) << out;
}

// The diagram's lines, texts and groups pass an outside reader.
TEST_F(PoleShadowTest, DrawingWithDiagramPassesTheOutsideAudit) {
  // Steps at 9, 11, 13 and 15 hours give the four lines asserted below.
  Period(true, "09:00:00", "15:00:00", 120);
  host_->Run({"SHADELINE", "0,0", "", ""});
  ASSERT_EQ(4u, Lines().size());
  std::string path = ::testing::TempDir() + "kdtamber_poleshadow.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  // The check returns its complaints as text, so an empty string is a pass.
  EXPECT_EQ("", KdDxfCheck(path));
}
