#include "IsochroneLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "IsochroneEntries.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace {

TEST(IsochroneLabelGeometry, ShelfSideAndSize) {
  struct Case {
    double qx, qy, u;
    double rx, ry;  // shelf end
  } cases[] = {
      {-3, 4, 1, -8, 4},         // upper left: shelf to the left
      {0, 4, 1, 5, 4},           // straight above (pi/2): right
      {0, -4, 1, 5, -4},         // straight below (3 pi/2): right
      {-3, -4, 1, -8, -4},       // lower left: left
      {3, -4, 1, 8, -4},         // lower right: right
      {3, 4, 1000, 5003, 4},     // millimetre drawing: 5000 long
  };
  for (const Case& c : cases) {
    AcGePoint3d r, t;
    IsochroneLabelGeometry(AcGePoint3d(0, 0, 0), AcGePoint3d(c.qx, c.qy, 0), c.u, r, t);
    EXPECT_NEAR(c.rx, r.x, 1e-9) << c.qx << "," << c.qy;
    EXPECT_NEAR(c.ry, r.y, 1e-9) << c.qx << "," << c.qy;
    EXPECT_NEAR((c.qx + c.rx) / 2, t.x, 1e-9) << c.qx << "," << c.qy;
    EXPECT_NEAR(c.qy + 1.2 * c.u, t.y, 1e-9) << c.qx << "," << c.qy;
  }
}

class IsochroneLabelsTest : public StandInPanelTest {
 protected:
  void SetUp() override {
    StandInPanelTest::SetUp();
    acedRegCmds->addCommand("KD_DIMISO_TEST", "DIMMAPLINE", "DIMMAPLINE", ACRX_CMD_MODAL,
                            DIMMAPLINE);
  }
  void TearDown() override {
    acedRegCmds->removeGroup("KD_DIMISO_TEST");
    StandInPanelTest::TearDown();
  }
  // A tagged isochrone line on KD_RZ_SML; key < 0 leaves it untagged.
  AcDbObjectId Isochrone(AcGePoint3d a, AcGePoint3d b, int colour, int key, int minutes) {
    AcDbObjectId id = engine_test::AddLine(a, b, 0, "KD_RZ_SML");
    SetEntData(id, 62, colour);
    if (key > 0) SetXdata(id, "TAMBER_MAPLINE", key, 1070, minutes);
    return id;
  }
  struct Label {
    int lines = 0;
    std::string text;
    int colour = -1;
    double height = 0;
    AcGePoint3d at;
  };
  Label Labels() {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer("KD_RZ_DIMSML", ids);
    Label out;
    for (int i = 0; i < ids.length(); ++i) {
      CString type;
      GetEntData(ids[i], 0, type);
      if (type == "LINE") ++out.lines;
      if (type != "TEXT") continue;
      CString text;
      GetEntData(ids[i], 1, text);
      out.text += (const char*)text;
      GetEntData(ids[i], 62, out.colour);
      GetEntData(ids[i], 40, out.height);
      GetEntData(ids[i], 11, out.at);
    }
    return out;
  }
};

// Key 10701 wins over 10702; the text takes the line's colour, the panel's
// text height and sits above the middle of a left-going shelf; the layer
// and the pick variables come back.
TEST_F(IsochroneLabelsTest, LabelsThePickedLine) {
  SetXdata(Isochrone({0, 0, 0}, {20, 0, 0}, 3, 10701, 90), "TAMBER_MAPLINE", 10702, 1070, 30);
  AddNewLayer("walls");
  SetSysVar("CLAYER", "walls");
  SetSysVar("PICKBOX", 5);
  SetSysVar("APERTURE", 12);
  std::string out = m_host.Run({"DIMMAPLINE", "10,0", "7,4", ""});
  EXPECT_NE(std::string::npos, out.find(u8"选择要标注的日照等时线:")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"点取标注位置:")) << out;
  Label label = Labels();
  EXPECT_EQ(2, label.lines);
  EXPECT_EQ("1:30", label.text);
  EXPECT_EQ(3, label.colour);
  EXPECT_DOUBLE_EQ(2.5, label.height);
  EXPECT_NEAR(4.5, label.at.x, 1e-9);
  EXPECT_NEAR(5.2, label.at.y, 1e-9);
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ("walls", layer);
  EXPECT_EQ(5, GetSysVar("PICKBOX"));
  EXPECT_EQ(12, GetSysVar("APERTURE"));
}

// The 10702 fallback, a cancelled position that abandons only that label,
// and "U" taking back the newest label.
TEST_F(IsochroneLabelsTest, FallbackKeyCancelledPositionAndUndo) {
  Isochrone({0, 0, 0}, {20, 0, 0}, 5, 10702, 540);
  m_host.Run({"DIMMAPLINE", "10,0", "", "10,0", "12,3", ""});
  Label label = Labels();
  EXPECT_EQ("9:00", label.text);
  EXPECT_EQ(2, label.lines);

  m_host.Run({"DIMMAPLINE", "10,0", "14,3", "U", ""});
  label = Labels();
  EXPECT_EQ("9:00", label.text);
  EXPECT_EQ(2, label.lines);
}

// A millimetre drawing: text 1000 x the panel's height, 1200 above a shelf of
// 5000.
TEST_F(IsochroneLabelsTest, MillimetreDrawing) {
  m_panel.m_nUnitScale = 1000;
  Isochrone({0, 0, 0}, {20000, 0, 0}, 2, 10701, 0);
  m_host.Run({"DIMMAPLINE", "10000,0", "13000,4000", ""});
  Label label = Labels();
  EXPECT_EQ("0:00", label.text);
  EXPECT_DOUBLE_EQ(2500, label.height);
  EXPECT_NEAR(15500, label.at.x, 1e-6);
  EXPECT_NEAR(5200, label.at.y, 1e-6);
}

// A line whose minutes no day holds (below 0 or above 24 hours) is named
// and left unlabelled; 24 hours is labelled.
TEST_F(IsochroneLabelsTest, MinutesOutsideADayAreRefused) {
  const struct {
    int minutes;
    const char* text;  // nullptr: refused
  } cases[] = {{-5, nullptr}, {1441, nullptr}, {32767, nullptr}, {1440, "24:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    for (const char* layer : {"KD_RZ_DIMSML", "KD_RZ_SML"}) {
      AcDbObjectIdArray old;
      GetObjIdArrOnLayer(layer, old);
      EraseSs(old);
    }
    Isochrone({0, 0, 0}, {20, 0, 0}, 3, 10701, c.minutes);
    const std::string out = c.text ? m_host.Run({"DIMMAPLINE", "10,0", "7,4", ""})
                                   : m_host.Run({"DIMMAPLINE", "10,0", ""});
    const std::string refusal = u8"该等时线的时长 " + std::to_string(c.minutes) + u8" 分钟不在 0 ~ 1440 之内，未标注。";
    EXPECT_EQ(c.text == nullptr, out.find(refusal) != std::string::npos) << out;
    EXPECT_EQ(c.text ? c.text : "", Labels().text);
  }
}

// Without the main panel nothing is asked.
TEST_F(IsochroneLabelsTest, NoPanelDoesNothing) {
  g_pMainDlg = nullptr;
  Isochrone({0, 0, 0}, {20, 0, 0}, 3, 10701, 90);
  std::string out = m_host.Run({"DIMMAPLINE", "10,0", "7,4", ""});
  EXPECT_EQ(std::string::npos, out.find(u8"选择要标注的日照等时线")) << out;
  EXPECT_EQ(0, Labels().lines);
}

}  // namespace
