/*
 * Checks height labels from the bare arithmetic up to the interactive command. The first two tests
 * call the layout and text functions alone; the others build boxes in a test drawing, label them
 * through MakeHeightLabel or the scripted KDLABEL command, and read the result back from the
 * entities on KD_RZ_JZBG. Expected positions on the boxes follow from the layout cases with u at
 * 1, so a change to the layout distances shows up in both places. The command tests feed picks, U
 * and an empty answer in order, and each script depends on what the answers before it left behind.
 */
#include "HeightLabel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BuildingTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acutads.h"
#include "dbents.h"

using namespace building_test;
using engine_test::AddBox;

namespace {

const double kPi = 3.14159265358979323846;

// Brings an angle into one turn before comparing, so that 380 and 20 degrees count as the same
// direction. fmod keeps the sign of its input, hence the added 360: -10 gives 350.
double Deg(double rad) {
  double d = std::fmod(rad * 180 / kPi, 360.0);
  return d < 0 ? d + 360 : d;
}

// World position of a text or an insert.
AcGePoint3d PositionOf(const AcDbObjectId& id) {
  // The start value is far from every expected position, so an id that cannot be opened, or an
  // entity that is neither text nor insert, fails the comparison instead of passing as the origin.
  AcGePoint3d p(-999, -999, -999);
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return p;
  if (AcDbText* t = AcDbText::cast(ent)) p = t->position();
  if (AcDbBlockReference* r = AcDbBlockReference::cast(ent)) p = r->position();
  ent->close();
  return p;
}

void LabelCommand() { LabelBuildingHeights(); }

}  // namespace

// The table gives theta and the text rotation separately, because they part at 270: the triangle
// stays at 270 while the text reads at 90. In the first row alpha 0 reversed gives 180, which is
// flipped to 360. The text point is 3.5 u along the text direction plus an offset across it, 1 u
// or 4 u depending on the side the text has to stand on.
TEST(HeightLabelLayout, AnglesFlipsAndTextPoints) {
  const struct {
    double alphaDeg;
    bool reversed;
    double u, theta;
    bool flipped;
    double textRotDeg, tx, ty;
  } cases[] = {
      // Outline running along x, interior on the left (counter-clockwise).
      {0, true, 1, 360, true, 0, 3.5, 1},
      // Interior on the right (clockwise): no flip.
      {0, false, 1, 0, false, 0, 3.5, -4},
      // 200 degrees is drawn at 20 with the triangle mirrored.
      {200, false, 1, 380, true, 20, 3.5 * std::cos(20 * kPi / 180) - std::cos(290 * kPi / 180),
       3.5 * std::sin(20 * kPi / 180) - std::sin(290 * kPi / 180)},
      // 270: the text at 90 degrees beside the point.
      {270, false, 1, 270, false, 90, -1, 3.5},
      // Above 2 pi the angle comes down by one turn first.
      {350, true, 1, 350, true, 350, 3.5 * std::cos(350 * kPi / 180) - std::cos(620 * kPi / 180),
       3.5 * std::sin(350 * kPi / 180) - std::sin(620 * kPi / 180)},
      // Millimetre drawing: distances times u.
      {0, true, 1000, 360, true, 0, 3500, 1000},
  };
  for (const auto& c : cases) {
    HeightLabelLayout lay =
        LayOutHeightLabel(AcGePoint3d(0, 0, 0), c.alphaDeg * kPi / 180, c.reversed, c.u);
    SCOPED_TRACE(c.alphaDeg);
    EXPECT_NEAR(c.theta, lay.angleDeg, 1e-9);
    EXPECT_EQ(c.flipped, lay.flipped);
    // The rotation goes through Deg but theta does not: theta is expected as 360 or 380 after a
    // flip, not reduced to one turn.
    EXPECT_NEAR(c.textRotDeg, Deg(lay.textRotation), 1e-9);
    EXPECT_NEAR(c.tx, lay.textAt.x, 1e-6);
    EXPECT_NEAR(c.ty, lay.textAt.y, 1e-6);
  }
}

// The two functions differ at a base of 0.001: a new label leaves it out since it is not above the
// limit, an updated one shows it since it is not 0. 0.0015 passes the limit and prints rounded as
// 0.002. A negative base appears only in the updated form here.
TEST(HeightLabelText, BaseShownAboveAMillimetreOrWhenNotZero) {
  EXPECT_EQ("18.000", std::string(NewLabelText(18, 0.001)));
  EXPECT_EQ("18.000(0.002)", std::string(NewLabelText(18, 0.0015)));
  EXPECT_EQ("18.000(0.001)", std::string(UpdatedLabelText(18, 0.001)));
  EXPECT_EQ("18.000", std::string(UpdatedLabelText(18, 0)));
  EXPECT_EQ("24.000(-1.000)", std::string(UpdatedLabelText(24, -1)));
}

class HeightLabelTest : public PanelHost {};

// The outline is 60 long, so one of eight segments is 7.5 and its middle lies at x 3.75 on the
// lower edge, where the insert goes. The text stands 3.5 further along and 1 inside: (7.25, 1), as
// in the first layout case.
TEST_F(HeightLabelTest, NewLabelOnTheFirstSegmentInsideTheOutline) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  CString handle = BuildingHandleText(box);
  ASSERT_FALSE(handle.IsEmpty());
  EXPECT_FALSE(IsBuildingLabelled(box));

  AcDbObjectId text, insert;
  ASSERT_TRUE(MakeHeightLabel(box, nullptr, 18, 0, &text, &insert));
  ASSERT_FALSE(insert.isNull());
  EXPECT_TRUE(IsBuildingLabelled(box));
  EXPECT_EQ("18.000", std::string(TextOf(text)));
  EXPECT_TRUE(LabelBelongsTo(text, handle));
  // MakeLower changes handle itself, so from here on it holds the lower-case form; the check shows
  // that the comparison ignores case.
  EXPECT_TRUE(LabelBelongsTo(insert, handle.MakeLower()));
  EXPECT_TRUE(PositionOf(text).isEqualTo(AcGePoint3d(7.25, 1, 0)));
  EXPECT_TRUE(PositionOf(insert).isEqualTo(AcGePoint3d(3.75, 0, 0)));

  // The mirrored triangle lies inside the outline, above its edge.
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, insert, AcDb::kForRead));
  AcDbExtents ext;
  ent->getGeomExtents(ext);
  ent->close();
  EXPECT_NEAR(0, ext.minPoint().y, 1e-6);
  EXPECT_GT(ext.maxPoint().y, 1);

  // Only the label entities are on the label layer; labelling again replaces them.
  EXPECT_EQ(2, OnLayer("KD_RZ_JZBG").length());
  // The ids are overwritten with those of the new pair. The count staying at 2 proves that the
  // first text and insert were erased, not merely covered.
  ASSERT_TRUE(MakeHeightLabel(box, nullptr, 18, 3, &text, &insert));
  EXPECT_EQ(2, OnLayer("KD_RZ_JZBG").length());
  EXPECT_EQ("18.000(3.000)", std::string(TextOf(text)));
}

// Changes the building behind the label's back, then updates. The second box shows that only
// labels carrying the first one's handle are touched.
TEST_F(HeightLabelTest, UpdateRewritesTextAndHeightButNotThePlan) {
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  AcDbObjectId other = AddBox(40, 0, 60, 10, 0, 9, "KD_RZ_LK");
  AcDbObjectId text, insert, otherText;
  ASSERT_TRUE(MakeHeightLabel(box, nullptr, 18, 0, &text, &insert));
  ASSERT_TRUE(MakeHeightLabel(other, nullptr, 9, 0, &otherText));
  AcGePoint3d before = PositionOf(text);

  SetEntThickness(box, 24);
  // Group 38 is the elevation; together with the thickness it is what UpdateHeightLabels reads, so
  // no height is passed in.
  SetEntData(box, 38, 3.0);
  // One, not two: the insert moves in z as well but only texts are counted.
  EXPECT_EQ(1, UpdateHeightLabels(box));
  EXPECT_EQ("24.000(3.000)", std::string(TextOf(text)));
  AcGePoint3d after = PositionOf(text);
  EXPECT_TRUE(after.isEqualTo(AcGePoint3d(before.x, before.y, 3)));
  EXPECT_NEAR(3, PositionOf(insert).z, 1e-12);
  EXPECT_EQ("9.000", std::string(TextOf(otherText)));

  // With textsOnly the text follows the elevation back to 0 and loses its brackets, while z keeps
  // the 3 of the update before.
  SetEntData(box, 38, 0.0);
  EXPECT_EQ(1, UpdateHeightLabels(box, true));
  EXPECT_EQ("24.000", std::string(TextOf(text)));
  EXPECT_NEAR(3, PositionOf(text).z, 1e-12);
}

TEST_F(HeightLabelTest, MissingBlockFileLeavesOnlyTheText) {
  std::string empty = ::testing::TempDir() + "kd_model_no_blocks/";
  // The result is not checked: the call also fails when an earlier run left the folder, and then
  // the folder is there all the same.
  CreateDirectory(empty.c_str(), NULL);
  UseInstall(empty);
  AcDbObjectId box = AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  m_host.Run("");
  AcDbObjectId text, insert;
  EXPECT_TRUE(MakeHeightLabel(box, nullptr, 18, 0, &text, &insert));
  EXPECT_TRUE(insert.isNull());
  EXPECT_FALSE(text.isNull());
  EXPECT_EQ(1, OnLayer("KD_RZ_JZBG").length());
  CString mark;
  // The label points to the building, never the reverse, so the box itself must carry no
  // BuildHandle even on this path.
  EXPECT_FALSE(GetXdata(box, height_label::kBuildHandleApp, height_label::kHandleKey, 1000, mark));
}

TEST_F(HeightLabelTest, PickLabelsOnceAndUndoesTheLastStep) {
  acedRegCmds->addCommand("KD_LABEL_TEST", "KDLABEL", "KDLABEL", ACRX_CMD_MODAL, LabelCommand);
  AcDbObjectId box = AddBox(0, 0, 20, 10, 2, 18, "KD_RZ_LK");
  engine_test::MarkDrawingUnits(box);
  SetSysVar("CLAYER", "0");
  // The first pick hits nothing and the command asks again. The two picks at 10,0 lie on the lower
  // edge; the empty answer ends the run. The second run picks the right edge, which is why the
  // insert is expected at x 20.
  std::string out = m_host.Run({"KDLABEL", "50,50", "10,0", "10,0", "U", "", "KDLABEL", "20,5", ""});
  EXPECT_TRUE(Has(out, u8"未选中指定实体，请重选!")) << out;
  // Two picks on the same building left one label; U took back the second,
  // which gave back the first; the last pick replaced it.
  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(1, texts.length());
  EXPECT_EQ("18.000(2.000)", std::string(TextOf(texts[0])));
  EXPECT_EQ(1, OnLayer("KD_RZ_JZBG", "INSERT").length());
  AcDbObjectIdArray inserts = OnLayer("KD_RZ_JZBG", "INSERT");
  EXPECT_NEAR(20, PositionOf(inserts[0]).x, 1e-9);
  CString layer;
  GetSysVar("CLAYER", layer);
  // MakeHeightLabel leaves the label layer current, so this holds only if the command puts the
  // layer back.
  EXPECT_EQ("0", std::string(layer));
}

TEST_F(HeightLabelTest, PickUndoKeepsEarlierLabels) {
  acedRegCmds->addCommand("KD_LABEL_TEST", "KDLABEL", "KDLABEL", ACRX_CMD_MODAL, LabelCommand);
  AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  AddBox(40, 0, 60, 10, 0, 9, "KD_RZ_LK");
  // Two labels, three U: the third finds no step left and must neither fail nor end the command
  // before the empty answer.
  m_host.Run({"KDLABEL", "10,0", "50,0", "U", "U", "U", ""});
  // Only the steps of this run are taken back, one per U.
  EXPECT_EQ(0, OnLayer("KD_RZ_JZBG").length());
  m_host.Run({"KDLABEL", "10,0", "50,0", "U", ""});
  AcDbObjectIdArray texts = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(1, texts.length());
  EXPECT_EQ("18.000", std::string(TextOf(texts[0])));
}

TEST_F(HeightLabelTest, PickWithoutPanelDoesNothing) {
  acedRegCmds->addCommand("KD_LABEL_TEST", "KDLABEL", "KDLABEL", ACRX_CMD_MODAL, LabelCommand);
  AddBox(0, 0, 20, 10, 0, 18, "KD_RZ_LK");
  // The pick would hit the box, so the empty layer comes from the absent panel and not from a
  // miss.
  g_pMainDlg = nullptr;
  m_host.Run({"KDLABEL", "10,0", ""});
  EXPECT_EQ(0, OnLayer("KD_RZ_JZBG").length());
}
