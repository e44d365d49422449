#include "SolarCone.h"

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
#include "dbgroup.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

int g_coneResult = 0;
void ConeCommand() { g_coneResult = c_TamberCone(); }

struct Ray {
  CString type, text;
  int colour = 0;
  AcGePoint3d apex, end;       // the face's first and third points, the line's ends
  AcGePoint3d start;           // the face's second point
  bool visible[4] = {false, false, false, false};
};

std::vector<Ray> Rays() {
  std::vector<Ray> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_CONE", ids);
  for (int i = 0; i < ids.length(); ++i) {
    Ray r;
    GetEntData(ids[i], 0, r.type);
    GetEntData(ids[i], 62, r.colour);
    GetXdata(ids[i], "tambercone", 10000, 1000, r.text);
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    if (AcDbFace* f = AcDbFace::cast(ent)) {
      f->getVertexAt(0, r.apex);
      f->getVertexAt(1, r.start);
      f->getVertexAt(2, r.end);
      for (int e = 0; e < 4; ++e) f->isEdgeVisibleAt((Adesk::UInt16)e, r.visible[e]);
    } else if (AcDbLine* l = AcDbLine::cast(ent)) {
      r.apex = l->startPoint();
      r.end = l->endPoint();
    }
    ent->close();
    out.push_back(r);
  }
  return out;
}

class SolarConeTest : public PanelHostTest {
 protected:
  SolarConeTest() : PanelHostTest("cone") {}
  void PrepareInstall() override { std::remove((install_ + "kdTamber.sbd").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_CONE_TEST", "TAMBERCONE", "TAMBERCONE", ACRX_CMD_MODAL, ConeCommand);
    g_coneResult = 0;
  }
  void Period(bool beijing, const char* start, const char* end, int interval) {
    SetPanelPeriod(*host_, beijing, start, end, interval, "2026-12-22");
  }
};

}  // namespace

TEST(SolarConeStepText, TimeBasisClockAndResult) {
  struct {
    bool beijing;
    int minute;
    bool blocked;
    const char* text;
  } cases[] = {{true, 570, false, "北京时9:30的光线;日照"},
               {false, 485, true, "太阳时8:05的光线;遮挡"},
               {true, 720, true, "北京时12:00的光线;遮挡"}};
  for (const auto& c : cases)
    EXPECT_STREQ(c.text, (const char*)SolarConeStepText(c.beijing, c.minute, c.blocked)) << c.minute;
}

// Three steps with nothing near: two yellow faces (8:00, 8:30) and a yellow
// line (9:00); each ray ends at plan distance r toward the sun, r tan(altitude)
// above the apex, which stands at the entered height. KD_RZ_BLT is on after.
TEST_F(SolarConeTest, FreeFanOfThreeSteps) {
  Period(true, "08:00:00", "09:00:00", 30);
  AddNewLayer("KD_RZ_BLT");
  AddNewLayer("0");
  SetLayerOnOff("KD_RZ_BLT", true);
  AddBox(1000, 1000, 1010, 1010, 0, 50);  // far away

  std::string out = host_->Run({"TAMBERCONE", "100,200", "2", "50"});
  EXPECT_NE(std::string::npos, out.find(u8"日照圆锥面绘制点:")) << out;
  EXPECT_EQ(RTNORM, g_coneResult);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  CSolarStepArray steps = PanelSteps();
  ASSERT_EQ(3, steps.GetSize());
  std::vector<Ray> rays = Rays();
  ASSERT_EQ(3u, rays.size());
  const char* texts[] = {"北京时8:00的光线;日照", "北京时8:30的光线;日照", "北京时9:00的光线;日照"};
  for (int i = 0; i < 3; ++i) {
    const Ray& r = rays[i];
    EXPECT_STREQ(i < 2 ? "3DFACE" : "LINE", r.type) << i;
    EXPECT_STREQ(texts[i], r.text) << i;
    EXPECT_EQ(2, r.colour) << i;
    EXPECT_TRUE(r.apex.isEqualTo(AcGePoint3d(100, 200, 2))) << i;
    // The end of step i + 1 (faces) or of the last step (line).
    const CSolarStep& s = steps[i < 2 ? i + 1 : 2];
    const double sunward = s.m_dShadowAzimuth + M_PI;
    EXPECT_NEAR(100 + 50 * std::cos(sunward), r.end.x, 1e-9) << i;
    EXPECT_NEAR(200 + 50 * std::sin(sunward), r.end.y, 1e-9) << i;
    EXPECT_NEAR(2 + 50 * std::tan(s.m_dAltitude), r.end.z, 1e-6) << i;
  }
  // Faces run from the previous ray to their own; edges 0 and 1 visible only.
  EXPECT_TRUE(rays[1].start.isEqualTo(rays[0].end));
  EXPECT_TRUE(rays[0].visible[0] && rays[0].visible[1] && !rays[0].visible[2] && !rays[0].visible[3]);
  EXPECT_EQ(1, GroupCount());

  AcDbLayerTableRecord* blt = nullptr;
  AcDbObjectId bltId;
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForRead));
  ASSERT_EQ(Acad::eOk, table->getAt("KD_RZ_BLT", blt, AcDb::kForRead));
  table->close();
  EXPECT_FALSE(blt->isOff());
  blt->close();
}

// A narrow tall building due south blocks the noon ray only; a building
// beyond the square around the point is not considered, though it shades.
// A radius beyond the largest is refused as a radius and asked again.
TEST_F(SolarConeTest, BlockedRayIsRedOnlyWithinTheRadius) {
  Period(false, "11:00:00", "13:00:00", 60);
  AddBox(-2, -30, 2, -20, 0, 100);
  struct {
    const char* radius;
    int colours[3];
    const char* refused;  // answered first, nullptr for none
  } cases[] = {{"50", {2, 1, 2}, nullptr}, {"15", {2, 2, 2}, nullptr}, {"15", {2, 2, 2}, "2e7"}};
  for (const auto& c : cases) {
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer("KD_RZ_CONE", old);
    EraseSs(old);
    std::vector<std::string> lines = {"TAMBERCONE", "0,0", ""};
    if (c.refused) lines.push_back(c.refused);
    lines.push_back(c.radius);
    const std::string out = host_->Run(lines);
    EXPECT_EQ(c.refused != nullptr, out.find(u8"\n半径不能大于10000000米!") != std::string::npos) << out;
    EXPECT_EQ(std::string::npos, out.find(u8"高度和标高")) << out;
    std::vector<Ray> rays = Rays();
    ASSERT_EQ(3u, rays.size()) << c.radius;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.colours[i], rays[i].colour) << c.radius << " ray " << i;
    EXPECT_EQ(c.colours[1] == 1 ? CString("太阳时12:00的光线;遮挡") : CString("太阳时12:00的光线;日照"),
              rays[1].text);
  }
}

// Latitude 80° with nothing near: in the polar night the sun stays below the
// horizon, so every ray is blocked (red); under the midnight sun none is.
TEST_F(SolarConeTest, PolarNightBlocksEveryRay) {
  const struct {
    const char* term;
    const char* start;
    const char* end;
    int colour;
    const char* result;
  } days[] = {{u8"冬至", "08:00:00", "16:00:00", 1, "遮挡"}, {u8"夏至", "02:00:00", "22:00:00", 2, "日照"}};
  for (const auto& d : days) {
    SCOPED_TRACE(d.term);
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer("KD_RZ_CONE", old);
    EraseSs(old);
    host_->Run({"@dlg Ctamberdlg set 1021 \"39 54 00\"", std::string("@dlg Ctamberdlg choose 222 ") + d.term});
    SetPanelPeriod(*host_, true, d.start, d.end, 120);
    host_->Run("@dlg Ctamberdlg set 1021 \"80 00 00\"");
    const std::string out = host_->Run({"TAMBERCONE", "0,0", "", "50"});
    EXPECT_NE(std::string::npos, out.find(u8"该地该日太阳不升不落，日出日落时间保持不变。")) << out;
    const std::vector<Ray> rays = Rays();
    ASSERT_GT(rays.size(), 2u);
    for (size_t i = 0; i < rays.size(); ++i) {
      EXPECT_EQ(d.colour, rays[i].colour) << i;
      EXPECT_EQ(d.result, std::string((const char*)rays[i].text).substr(rays[i].text.GetLength() - 4)) << i;
    }
  }
}

// An ended input returns RTERROR, draws nothing and shows the panel again.
TEST_F(SolarConeTest, EndedInputDrawsNothing) {
  Period(true, "08:00:00", "09:00:00", 30);
  for (auto lines : std::vector<std::vector<std::string>>{{"TAMBERCONE", "^C"},
                                                          {"TAMBERCONE", "0,0", "^C"},
                                                          {"TAMBERCONE", "0,0", "", "^C"}}) {
    g_coneResult = 0;
    host_->Run(lines);
    EXPECT_EQ(RTERROR, g_coneResult) << lines.size();
    EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
    EXPECT_TRUE(Rays().empty());
  }
}

// Faces, line, their extended data and the group pass an outside reader.
TEST_F(SolarConeTest, DrawingWithConePassesTheOutsideAudit) {
  Period(true, "08:00:00", "10:00:00", 30);
  AddBox(-2, -30, 2, -20, 0, 100);
  host_->Run({"TAMBERCONE", "0,0", "1.5", "50"});
  ASSERT_EQ(5u, Rays().size());
  std::string path = ::testing::TempDir() + "kdtamber_cone.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}
