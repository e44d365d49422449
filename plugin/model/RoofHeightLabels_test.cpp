/*
 * Checks the roof height labels at two levels. The layout test calls the pure function with edges
 * in several directions, while the fixture tests feed typed picks to the command through the
 * panel's body table and then read back the texts and blocks found on the label layer. Positions,
 * turns and sizes are compared with values worked out from the pick, the edge and the panel's unit
 * factor. The last test draws the other roof and wall kinds too and checks the saved file.
 */
#include "RoofHeightLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "BuildingTestSupport.h"
#include "ModelEntries.h"
#include "PanelHooks.h"
#include "RidgeLines.h"
#include "RoofOutlines.h"
#include "WallFaces.h"
#include "TestDrawing.h"
#include "WallFacesTestSupport.h"
#include "dbents.h"
#include "DxfCheck.h"

using building_test::OnLayer;
using building_test::PanelHost;
using building_test::TextOf;

namespace {

const double kPi = 3.14159265358979323846;

// fmod keeps the sign of its argument, hence the added 360. An angle a rounding error below a full
// turn is returned as 0, so that it compares equal to an unturned entity.
double Deg(double rad) {
  double d = std::fmod(rad * 180 / kPi, 360.0);
  if (d < 0) d += 360;
  return std::fabs(d - 360) < 1e-9 ? 0 : d;
}

// The default turn of -1 lies outside the range of Deg, so an entity that could not be read fails
// the angle checks.
struct Placed {
  AcGePoint3d at;
  double rotationDeg = -1;
  double scale = 0;
  double height = 0;
};

// Serves both halves of a label: a text fills height, a block reference fills scale, and the other
// field stays 0. The entity has to be closed again before later commands can open it for writing.
Placed PlacementOf(const AcDbObjectId& id) {
  Placed p;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return p;
  if (AcDbText* t = AcDbText::cast(ent)) {
    p.at = t->position();
    p.rotationDeg = Deg(t->rotation());
    p.height = t->height();
  }
  if (AcDbBlockReference* r = AcDbBlockReference::cast(ent)) {
    p.at = r->position();
    p.rotationDeg = Deg(r->rotation());
    p.scale = r->scaleFactors().sx;
  }
  ent->close();
  return p;
}

class RoofHeightLabelsTest : public PanelHost {
 protected:
  // Runs the command as the panel's ABNROOFDIM does, through its body.
  std::string Label(const std::vector<std::string>& lines) {
    // Comes before RunPanelBody, which is given only the body's id and depends on the command
    // being registered.
    RegisterModelBodies();
    return roof_test::RunCommand(m_host, [] { return RunPanelBody(kBodyRoofHeightLabels); },
                                 lines);
  }
  AcDbObjectIdArray Texts() { return OnLayer(roof_label::kLabelLayer, "TEXT"); }
  AcDbObjectIdArray Inserts() { return OnLayer(roof_label::kLabelLayer, "INSERT"); }
};

}  // namespace

TEST(RoofHeightLabelLayout, TextReadsFromTheLeftEnd) {
  const struct {
    AcGePoint3d a, b;
    double u;
    const char* text;
    double angle;
  } cases[] = {
      {{0, 0, 12.5}, {10, 0, 15}, 1, "12.500-15.000m", 0},     // west to east
      {{10, 0, 15}, {0, 0, 12.5}, 1, "12.500-15.000m", 0},     // east to west: d = 180
      {{0, 0, 3}, {0, 10, 4}, 1, "3.000-4.000m", 90},          // d = 90 stays
      {{0, 10, 4}, {0, 0, 3}, 1, "3.000-4.000m", 90},          // d = 270 turns back
      {{0, 0, 1}, {10, -10, 2}, 1, "1.000-2.000m", -45},       // d = 315
      {{0, 0, 15000}, {10, 0, 12000}, 1000, "15.000-12.000m", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The millimetre case divides by u = 1000, so 15000 and 12000 must read as 15.000 and 12.000.
    RoofHeightLabel label = LayOutRoofHeightLabel(c.a, c.b, c.u);
    EXPECT_EQ(CString(c.text), label.text);
    EXPECT_NEAR(c.angle, label.angleDeg, 1e-9);
  }
}

TEST_F(RoofHeightLabelsTest, LinesAndFacesLabelled) {
  engine_test::AddLine(AcGePoint3d(0, 0, 12.5), AcGePoint3d(10, 0, 15), 0, "KD_RZ_WD");
  engine_test::AddLine(AcGePoint3d(10, 20, 15), AcGePoint3d(0, 20, 12.5), 0, "KD_RZ_WD");
  // The south edge lies at 6 and the north edge at 9, so only the west and east edges have two
  // different heights.
  engine_test::AddRegion({AcGePoint3d(60, 0, 6), AcGePoint3d(70, 0, 6), AcGePoint3d(70, 10, 9),
                          AcGePoint3d(60, 10, 9)},
                         "KD_RZ_WD");
  // Not labelled: a line of another layer, a polyline of the roof layer.
  // (Picks lie well apart: a pick by a label takes the label, the topmost
  // entity.)
  engine_test::AddLine(AcGePoint3d(0, 40, 0), AcGePoint3d(10, 40, 0), 0, "0");
  engine_test::AddPline({{0, 50}, {10, 50}}, false, 3, 0, "KD_RZ_WD");
  // Five picks and an empty answer that ends the loop. The third lies 0.05 outside the edge x =
  // 70, which makes that edge the nearest segment; the last two are refused and asked again.
  std::string out = Label({"4,0.05", "6,20.05", "70.05,4", "5,40", "5,50", ""});
  EXPECT_TRUE(roof_test::Has(out, u8"\n回车退出 / 回退 U / 选择要标注标高的异型屋顶线:")) << out;
  AcDbObjectIdArray texts = Texts(), inserts = Inserts();
  ASSERT_EQ(3, texts.length()) << out;
  ASSERT_EQ(3, inserts.length()) << out;

  // The two lines: the same text, turned by 0, at the foot of the pick.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CString("12.500-15.000m"), TextOf(texts[i]));
    Placed t = PlacementOf(texts[i]), b = PlacementOf(inserts[i]);
    const double x = i == 0 ? 4 : 6, y = i == 0 ? 0 : 20;
    EXPECT_TRUE(b.at.isEqualTo(AcGePoint3d(x, y, 0))) << b.at.x << "," << b.at.y;
    EXPECT_NEAR(180, b.rotationDeg, 1e-9);
    EXPECT_NEAR(1, b.scale, 1e-12);
    // With a text height of 2.5 the offset from the foot is 1.5 heights along the edge and 0.25
    // heights across it.
    EXPECT_TRUE(t.at.isEqualTo(AcGePoint3d(x + 3.75, y + 0.625, 0))) << t.at.x << "," << t.at.y;
    EXPECT_NEAR(0, t.rotationDeg, 1e-9);
    EXPECT_NEAR(2.5, t.height, 1e-12);
  }
  // The face: its east edge, running north, turned by 90 about (70, 4).
  EXPECT_EQ(CString("6.000-9.000m"), TextOf(texts[2]));
  Placed t = PlacementOf(texts[2]), b = PlacementOf(inserts[2]);
  EXPECT_TRUE(b.at.isEqualTo(AcGePoint3d(70, 4, 0)));
  EXPECT_NEAR(270, b.rotationDeg, 1e-9);
  // The offset (3.75, 0.625) turned by 90 becomes (-0.625, 3.75), which added to (70, 4) gives
  // (69.375, 7.75).
  EXPECT_TRUE(t.at.isEqualTo(AcGePoint3d(69.375, 7.75, 0))) << t.at.x << "," << t.at.y;
  EXPECT_NEAR(90, t.rotationDeg, 1e-9);
  // Three labels of two entities; a refused pick must leave nothing on the layer.
  EXPECT_EQ(6, OnLayer(roof_label::kLabelLayer).length());
}

// "U" twice removes the last two labels, both of their entities.
TEST_F(RoofHeightLabelsTest, UndoOfTheLastLabels) {
  // Picks well apart: a pick by a label takes the label, the topmost entity.
  engine_test::AddLine(AcGePoint3d(0, 0, 1), AcGePoint3d(100, 0, 2), 0, "KD_RZ_WD");
  // Labels are made at x = 20, 50 and 80, then the keyword, in either case, takes back 80 and 50.
  // The text left is the one at 20 + 3.75 = 23.75.
  std::string out = Label({"20,0.05", "50,0.05", "80,0.05", "U", "u", ""});
  AcDbObjectIdArray texts = Texts();
  ASSERT_EQ(1, texts.length()) << out;
  EXPECT_EQ(1, Inserts().length());
  EXPECT_TRUE(PlacementOf(texts[0]).at.isEqualTo(AcGePoint3d(23.75, 0.625, 0)));
}

TEST_F(RoofHeightLabelsTest, MillimetreDrawing) {
  // The factor enters twice: it scales the block and the text height (2.5 * 1000 = 2500), and the
  // heights are divided by it to give metres.
  m_panel.m_nUnitScale = 1000;
  engine_test::AddLine(AcGePoint3d(0, 0, 15000), AcGePoint3d(10000, 0, 12000), 0, "KD_RZ_WD");
  std::string out = Label({"4000,0.05", ""});
  AcDbObjectIdArray texts = Texts(), inserts = Inserts();
  ASSERT_EQ(1, texts.length()) << out;
  ASSERT_EQ(1, inserts.length()) << out;
  EXPECT_EQ(CString("15.000-12.000m"), TextOf(texts[0]));
  EXPECT_NEAR(2500, PlacementOf(texts[0]).height, 1e-9);
  EXPECT_NEAR(1000, PlacementOf(inserts[0]).scale, 1e-9);
}

TEST_F(RoofHeightLabelsTest, SettingsComeBackAndNothingWithoutAPanel) {
  SetSysVar("PICKBOX", 5);
  // The two values differ on purpose: the command copies PICKBOX into APERTURE, so a missing
  // restore would show as 5 instead of 12.
  SetSysVar("APERTURE", 12);
  engine_test::AddLine(AcGePoint3d(0, 0, 1), AcGePoint3d(10, 0, 2), 0, "KD_RZ_WD");
  Label({"4,0.05", ""});
  EXPECT_EQ(5, GetSysVar("PICKBOX"));
  EXPECT_EQ(12, GetSysVar("APERTURE"));
  EXPECT_EQ(1, Texts().length());
  // Without the panel the command returns before its first prompt, so the count stays at the one
  // label made above.
  g_pMainDlg = nullptr;
  Label({"6,0.05", ""});
  EXPECT_EQ(1, Texts().length());
}

// A drawing holding every kind made here (wall, ridge line, face from an
// outline, roof label) saves as DXF that an outside reader audits clean.
TEST_F(RoofHeightLabelsTest, DrawingSavesClean) {
  roof_test::RunCommand(m_host, [] { return DrawWalls(false); },
                        {"0,0", "3", "10,0", "5", "1", ""});
  roof_test::RunCommand(m_host, DrawSimpleRoof, {"12", "0,30", "3", "40,30", "0", "", ""});
  engine_test::AddPline({{0, 60}, {10, 60}, {10, 70}, {0, 70}}, true, 0, 0, "0");
  roof_test::RunCommand(m_host, [] { return DefineRoofs(false); },
                        {"5,60.05", "10", "", "13", ""});
  Label({"20,30.05", ""});
  // The closed polyline is absent because DefineRoofs erases an outline once its face is made; the
  // REGION after the LINE stands in its place.
  EXPECT_EQ((std::vector<std::string>{"REGION@KD_RZ_WD", "LINE@KD_RZ_WD", "REGION@KD_RZ_WD",
                                      "INSERT@KD_RZ_JZBG", "TEXT@KD_RZ_JZBG"}),
            roof_test::Inventory());
  std::string path = ::testing::TempDir() + "roofs_and_walls.dxf";
  std::string error;
  ASSERT_TRUE(kdhost::SaveDocument(m_host.Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}
