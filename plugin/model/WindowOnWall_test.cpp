/*
 * Checks the wall directions directly and the WINDEFINE command by script: the strings given to
 * Run are entered in order, an empty one ends a prompt or the command, and lines starting with
 * @dlg act on the dialog. The tests then read back what the drawing and the dialog hold: records,
 * labels, drawing groups, highlights and the next number. Most start from a box from (0,0) to
 * (20,10) whose south wall is picked at (10,0), so expected points and facings can be read off its
 * sides.
 */
#include "WindowOnWall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GeomHelpers.h"
#include "WindowTestSupport.h"
#include "dbdict.h"
#include "dbgroup.h"
#include "DxfCheck.h"
#include "acedhost.h"
#include "kdhostfailures.h"

using namespace window_test;
using building_test::Has;
using building_test::TextOf;
using engine_test::AddBox;
using engine_test::AddEntity;
using engine_test::AddPline;

namespace {

// Run passes the lines to the host as typed input and returns the command-line text, which the
// tests search for prompts and messages.
class WindowOnWallTest : public WindowHost {
 protected:
  std::string Run(std::vector<std::string> lines) { return m_host.Run(lines); }
};

// An object that cannot be opened counts as not highlighted, so a false result does not show that
// the object exists.
bool Highlighted(const AcDbObjectId& id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  bool on = ent->isHighlighted();
  ent->close();
  return on;
}

double Deg(double radians) { return radians * 180 / kPi; }

// Members of the drawing's groups, one list per group.
std::vector<AcDbObjectIdArray> DrawingGroups() {
  std::vector<AcDbObjectIdArray> out;
  AcDbDictionary* dict = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(dict, AcDb::kForRead) !=
      Acad::eOk)
    return out;
  // The caller owns the iterator and must delete it; each group opened in the loop is closed
  // before the next, and the dictionary last.
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; !it->done(); it->next()) {
    AcDbGroup* g = nullptr;
    if (acdbOpenObject(g, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    AcDbObjectIdArray ids;
    g->allEntityIds(ids);
    out.push_back(ids);
    g->close();
  }
  delete it;
  dict->close();
  return out;
}

}  // namespace

// The host fixture comes first because the table's entries are created in its drawing. Both boxes
// describe the same walls, one of them clockwise, so their south walls must agree: the clockwise
// side runs from (20,0) to (0,0) at 180 degrees and has to be turned.
TEST(WallDirections, ByOutlineKind) {
  kdhost::HostFixture host;
  struct Case {
    const char* what;
    AcDbObjectId id;
    AcGePoint3d at;
    double wall, outward;  // degrees
  } cases[] = {
      {"line", AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0)), "KD_RZ_LK"),
       AcGePoint3d(0, 5, 0), 90, 180},
      {"arc", AddEntity(new AcDbArc(AcGePoint3d(0, 0, 0), 5, 0, kPi), "KD_RZ_LK"),
       AcGePoint3d(0, 5, 0), 0, 90},
      {"circle", AddEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5), "KD_RZ_LK"),
       AcGePoint3d(-5, 0, 0), 90, 180},
      {"counter-clockwise box, south wall", AddBox(0, 0, 20, 10, 0, 9), AcGePoint3d(5, 0, 0), 0, -90},
      {"counter-clockwise box, west wall", AddBox(0, 0, 20, 10, 0, 9), AcGePoint3d(0, 5, 0), 270, 180},
      {"clockwise box, south wall", AddPline({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, true, 0, 9),
       AcGePoint3d(5, 0, 0), 0, -90},
  };
  for (const Case& c : cases) {
    // Start values that no case expects, so an output left unwritten fails the comparison.
    double wall = 99, outward = 99;
    ASSERT_TRUE(GetWallDirectionsAtPoint(c.id, c.at, &wall, &outward)) << c.what;
    EXPECT_NEAR(c.wall, Deg(NormalizeAngle(wall)), 1e-9) << c.what;
    EXPECT_NEAR(NormalizeAngle(c.outward * kPi / 180), NormalizeAngle(outward), 1e-9) << c.what;
  }

  // A polyline with a bulged east side (a half circle bulging out).
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  // The bulge belongs to the side from this vertex to the next. A bulge of 1 is a half circle,
  // here of radius 5 about (10,5), so its outermost point is (15,5).
  pl->addVertexAt(1, AcGePoint2d(10, 0), 1.0);
  pl->addVertexAt(2, AcGePoint2d(10, 10));
  pl->addVertexAt(3, AcGePoint2d(0, 10));
  pl->setClosed(true);
  AcDbObjectId bulged = AddEntity(pl, "KD_RZ_LK");
  double wall = 0, outward = 0;
  ASSERT_TRUE(GetWallDirectionsAtPoint(bulged, AcGePoint3d(15, 5, 0), &wall, &outward));
  EXPECT_NEAR(0, Deg(NormalizeAngle(outward)), 1e-9);
  EXPECT_NEAR(270, Deg(NormalizeAngle(wall)), 1e-9);

  // Off the outline, or no outline kind.
  EXPECT_FALSE(GetWallDirectionsAtPoint(bulged, AcGePoint3d(5, 5, 0), &wall, &outward));
  AcDbObjectId point = AddEntity(new AcDbPoint(AcGePoint3d(0, 0, 0)), "KD_RZ_LK");
  EXPECT_FALSE(GetWallDirectionsAtPoint(point, AcGePoint3d(0, 0, 0), &wall, &outward));
}

TEST_F(WindowOnWallTest, LineOutsideTheSouthWallBecomesAGroupOnTheWall) {
  AddBox(0, 0, 20, 10, 0, 9);
  AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(4, -3, 0), AcGePoint3d(6, -3, 0)), "WIN");
  std::string out = Run({"WINDEFINE", "10,0", "5,-3", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择窗户所在的建筑物:")) << out;
  ASSERT_NE(nullptr, g_pWinDefineDlg);

  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(1u, groups.size()) << out;
  const CWindowGroup& g = groups[0];
  EXPECT_EQ(1, g.m_nNumber);
  // The middle of the line, (5,-3), has its nearest wall point at (5,0), and that becomes the
  // insertion point.
  EXPECT_TRUE(g.m_ptInsert.isEqualTo(AcGePoint3d(5, 0, 0)));
  EXPECT_NEAR(-kPi / 2, g.m_dAngle, 1e-9);  // faces south, as written
  CString header;
  GetXdata(g.m_idBlock, "KD_TAMBERWIN", 10000, 1000, header);
  // The first field is the window number; the seventh is the facing, -pi/2 written with nine
  // decimals.
  EXPECT_STREQ("1|7|3|0.45|0.9|1.5|-1.570796327|1.8|8.0", header);

  // Label south of the wall, along it, the panel's text height.
  AcDbObjectIdArray labels = Labels();
  ASSERT_EQ(1, labels.length());
  AcDbText* text = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(text, labels[0], AcDb::kForRead));
  EXPECT_STREQ("C1", text->textStringConst());
  // 3.5 below the wall is the text height of 2.5 plus a gap of 1.
  EXPECT_TRUE(text->alignmentPoint().isEqualTo(AcGePoint3d(5, -3.5, 0), AcGeTol()));
  EXPECT_DOUBLE_EQ(2.5, text->height());
  EXPECT_NEAR(0, text->rotation(), 1e-12);
  EXPECT_EQ(7, text->colorIndex());
  text->close();

  // Block and label in one anonymous group; the number edit moves on.
  std::vector<AcDbObjectIdArray> sets = DrawingGroups();
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ(2, sets[0].length());
  EXPECT_TRUE(sets[0].contains(g.m_idBlock) && sets[0].contains(labels[0]));
  EXPECT_EQ(2, g_pWinDefineDlg->GetWindowNumber());
  EXPECT_FALSE(Highlighted(line));
}

// "定义" takes what was typed before it shows the values again and starts the
// command: a pass uses the typed values, and a refused value starts nothing.
TEST_F(WindowOnWallTest, DefineClickTakesTypedValues) {
  AddBox(0, 0, 20, 10, 0, 9);
  AddEntity(new AcDbLine(AcGePoint3d(4, -3, 0), AcGePoint3d(6, -3, 0)), "WIN");
  // This run only opens the dialog; the empty answer leaves at the building prompt.
  Run({"WINDEFINE", ""});
  ASSERT_NE(nullptr, g_pWinDefineDlg);
  // The click on control 3 starts the command, so the points that follow answer the prompts of
  // WINDEFINE. The typed 9 and 1.2 show up as the second and fifth fields of the record.
  std::string out = Run({"@dlg CWinDefineDlg set 212 9", "@dlg CWinDefineDlg set 214 1.2",
                         "@dlg CWinDefineDlg click 3", "10,0", "5,-3", ""});
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(1u, groups.size()) << out;
  CString header;
  GetXdata(groups[0].m_idBlock, "KD_TAMBERWIN", 10000, 1000, header);
  EXPECT_STREQ("1|9|3|0.45|1.2|1.5|-1.570796327|1.8|8.0", header);

  // 5000 is above the upper limit of 1000 for this edit, so the click must not reach the building
  // prompt.
  out = Run({"@dlg CWinDefineDlg set 212 5000", "@dlg CWinDefineDlg click 3"});
  EXPECT_TRUE(Has(out, u8"之间的")) << out;
  EXPECT_FALSE(Has(out, u8"选择窗户所在的建筑物")) << out;
  EXPECT_EQ(9, g_pWinDefineDlg->m_nFloorCount);
  // The refused text stays, selected, for the person to put right.
  CString shown;
  g_pWinDefineDlg->GetDlgItemText(CWinDefineDlg::IDC_FLOOR_COUNT, shown);
  EXPECT_STREQ("5000", shown);
  EXPECT_EQ(CWinDefineDlg::IDC_FLOOR_COUNT, CWnd::GetFocus()->GetDlgCtrlID());
}

// A value refused while the command waits for the objects ends the pass,
// told once naming the field; nothing is made and the refused text stays in
// its edit (it was shown again as the last good value).
TEST_F(WindowOnWallTest, RefusedValueEndsThePass) {
  AddBox(0, 0, 20, 10, 0, 9);
  AddEntity(new AcDbLine(AcGePoint3d(4, -3, 0), AcGePoint3d(6, -3, 0)), "WIN");
  ASSERT_TRUE(OpenWinDefineDlg());
  g_pWinDefineDlg->SetWindowNumber(3);
  // typed is the argument of the dialog line and shown the text expected in the edit afterwards;
  // they differ for an empty text, which is entered as two quotes. good is a value the edit
  // accepts again.
  const struct {
    int id;
    const char* typed;
    const char* shown;
    const char* message;
    const char* good;
  } cases[] = {
      {CWinDefineDlg::IDC_FLOOR_COUNT, "0", "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。", "7"},
      {CWinDefineDlg::IDC_WINDOW_HEIGHT, ".", ".", u8"窗高: 请输入一个在 0 和 1000 之间的数字。", "1.8"},
      {CWinDefineDlg::IDC_NUMBER, "\"\"", "", u8"编号: 请输入一个在 1 和 9999999 之间的整数。", "3"},
      {CWinDefineDlg::IDC_NUMBER, "2.5", "2.5", u8"编号: 请输入一个在 1 和 9999999 之间的整数。", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    // The edit changes between the building pick and the object pick, so the bad value is met only
    // when the pass commits the dialog. No empty answer follows, because the command has to end by
    // itself.
    std::string out = Run({"WINDEFINE", "10,0", "@dlg CWinDefineDlg set " + std::to_string(c.id) + " " + c.typed,
                           "5,-3"});
    EXPECT_FALSE(Has(out, "@dlg")) << out;
    size_t told = 0;
    for (size_t at = out.find(c.message); at != std::string::npos; at = out.find(c.message, at + 1)) ++told;
    EXPECT_EQ(1u, told) << out;
    EXPECT_EQ(0u, Groups().size()) << out;
    EXPECT_TRUE(kdhost::IsQuiescent());
    CString shown;
    g_pWinDefineDlg->GetDlgItemText(c.id, shown);
    EXPECT_STREQ(c.shown, shown);
    // Puts an accepted value back, so the next case fails on its own field alone.
    Run({"@dlg CWinDefineDlg set " + std::to_string(c.id) + " " + c.good});
  }
}

// Class selection takes its type and layer from the picked sample. The fourth point lies on
// another layer and must be left out, or a fourth new group would appear.
TEST_F(WindowOnWallTest, ClassSelectionNumbersAroundTakenNumbers) {
  AddBox(0, 0, 20, 10, 0, 9);
  AddGroup(7, 100);
  for (double x : {2.0, 6.0, 10.0}) AddEntity(new AcDbPoint(AcGePoint3d(x, 12, 0)), "WP");
  AddEntity(new AcDbPoint(AcGePoint3d(14, 12, 0)), "OTHER");
  ASSERT_TRUE(OpenWinDefineDlg());
  g_pWinDefineDlg->SetWindowNumber(6);
  // D asks for a sample, here the point at (2,12); ALL and the first empty answer make the
  // selection, and the second empty one ends the command.
  std::string out = Run({"WINDEFINE", "10,0", "D", "2,12", "ALL", "", ""});
  EXPECT_TRUE(Has(out, u8"该类图形为WP层的POINT,请选择编辑范围:")) << out;

  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(4u, groups.size()) << out;  // C7 and three new ones on the north wall
  // 7 is taken, so after 6 the count jumps to one past the largest number, 8, and goes on to 9.
  int want[] = {6, 8, 9};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(want[i], groups[i + 1].m_nNumber);
    EXPECT_TRUE(groups[i + 1].m_ptInsert.isEqualTo(AcGePoint3d(2 + 4 * i, 10, 0)));
    EXPECT_NEAR(kPi / 2, groups[i + 1].m_dAngle, 1e-9);
  }
  EXPECT_EQ(10, g_pWinDefineDlg->GetWindowNumber());
  // The north wall runs from east to west: its labels are turned upright.
  AcDbObjectIdArray labels = Labels();
  ASSERT_EQ(3, labels.length());
  double r = 0;  // a text at rotation 0 has no group 50
  GetEntData(labels[0], 50, r);
  EXPECT_NEAR(0, NormalizeAngle(r), 1e-9);
}

TEST_F(WindowOnWallTest, TakenNumberRefusesThePass) {
  AddBox(0, 0, 20, 10, 0, 9);
  AddGroup(5, 100);
  AddGroup(12, 110);
  AddEntity(new AcDbLine(AcGePoint3d(4, -3, 0), AcGePoint3d(6, -3, 0)), "WIN");
  ASSERT_TRUE(OpenWinDefineDlg());
  g_pWinDefineDlg->SetWindowNumber(5);
  std::string out = Run({"WINDEFINE", "10,0", "5,-3"});
  EXPECT_TRUE(Has(out, u8"此窗户编号已经存在！")) << out;
  EXPECT_EQ(2u, Groups().size());
  // 12 is the largest number in the drawing, so the edit offers 13.
  EXPECT_EQ(13, g_pWinDefineDlg->GetWindowNumber());
}

TEST_F(WindowOnWallTest, WallAt200DegreesGetsItsLabelAt20) {
  double a = 200 * kPi / 180;
  AcGePoint3d end(10 * std::cos(a), 10 * std::sin(a), 0);
  AcDbObjectId wall = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), end), "KD_RZ_LK");
  AcGePoint3d mid(end.x / 2, end.y / 2, 0);
  // The object lies to the right of the line, at 110 degrees from its middle, yet the window faces
  // 290: the side comes from the line's direction, not from the object.
  AcGePoint3d off = Polar(mid, a - kPi / 2, 2);
  AddEntity(new AcDbPoint(off), "WP");
  std::string out = Run({"WINDEFINE", (std::to_string(end.x * 0.8) + "," + std::to_string(end.y * 0.8)),
                         (std::to_string(off.x) + "," + std::to_string(off.y)), ""});
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(1u, groups.size()) << out;
  EXPECT_TRUE(groups[0].m_ptInsert.isEqualTo(mid, AcGeTol())) << out;
  // A line's outward side is its left: 290 degrees (the record holds the
  // angle to 1e-9 radians).
  EXPECT_NEAR(290, Deg(NormalizeAngle(groups[0].m_dAngle)), 1e-6);
  double r = -1;
  ASSERT_TRUE(GetEntData(Labels()[0], 50, r));
  // At 200 degrees the label would read upside down, so it is turned by 180.
  EXPECT_NEAR(20, Deg(r), 1e-9);
  EXPECT_FALSE(Highlighted(wall));
}

TEST_F(WindowOnWallTest, UnusableObjectsStayHighlightedAndNoPanelDoesNothing) {
  AddBox(0, 0, 20, 10, 0, 9);
  AcDbObjectId text = AddEntity(new AcDbText(AcGePoint3d(5, -3, 0), "x", AcDbObjectId(), 1, 0), "WIN");
  AddEntity(new AcDbLine(AcGePoint3d(4, -5, 0), AcGePoint3d(6, -5, 0)), "WIN");
  const int refused = kdhost::RefusedLines();
  const size_t failures = kdhost::FailuresTold().size();
  std::string out = Run({"WINDEFINE", "10,0", "5.2,-2.5", "5,-5", ""});
  EXPECT_TRUE(Has(out, u8"加亮实体不可处理!")) << out;
  EXPECT_TRUE(Highlighted(text));
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(1u, groups.size()) << out;  // the pass after it goes on
  // The refused text used up no number, so the line picked after it still becomes C1.
  EXPECT_EQ(1, groups[0].m_nNumber);
  // An object that gives no window is a wrong pick: refused, no failure.
  EXPECT_EQ(refused + 1, kdhost::RefusedLines()) << out;
  EXPECT_EQ(failures, kdhost::FailuresTold().size()) << out;

  g_pMainDlg = nullptr;
  out = Run({"WINDEFINE"});
  EXPECT_FALSE(Has(out, u8"选择窗户所在的建筑物")) << out;
}

TEST_F(WindowOnWallTest, ABuildingPickOfALabelOrOfNothingIsAskedAgain) {
  AddBox(0, 0, 20, 10, 0, 9);
  AddEntity(new AcDbText(AcGePoint3d(2, 1, 0), "18.000", AcDbObjectId(), 1, 0), "KD_RZ_JZBG");
  AddEntity(new AcDbLine(AcGePoint3d(4, -3, 0), AcGePoint3d(6, -3, 0)), "WIN");
  const int refused = kdhost::RefusedLines();
  // The first pick hits the label, the second the empty middle of the box, and the third its south
  // wall.
  std::string out = Run({"WINDEFINE", "3,1.5", "10,5", "10,0", "5,-3", ""});
  // Each asked again, told and refused; the third pick takes the building.
  EXPECT_TRUE(Has(out, u8"未选中指定实体，请重选!")) << out;
  EXPECT_EQ(refused + 2, kdhost::RefusedLines()) << out;
  EXPECT_EQ(1u, Groups().size()) << out;
}

TEST_F(WindowOnWallTest, FacingsSurviveSavingAndOpeningTheDrawing) {
  AddBox(0, 0, 20, 10, 0, 9);
  AddEntity(new AcDbLine(AcGePoint3d(4, -3, 0), AcGePoint3d(6, -3, 0)), "WIN");
  AddEntity(new AcDbCircle(AcGePoint3d(40, 0, 0), AcGeVector3d::kZAxis, 1), "WIN");
  std::string path = ::testing::TempDir() + "window_define.dxf";
  // Two commands make the groups: WINDEFINE faces the first one south, and DEFINEWIN gives the
  // second the typed 200 degrees. Saving and opening in the same script means the groups below are
  // read from what the file kept.
  std::string out = Run({"WINDEFINE", "10,0", "5,-3", "", "DEFINEWIN", "41,0", "200",
                         "@save " + path, "@open " + path});
  std::vector<CWindowGroup> groups = Groups();
  ASSERT_EQ(2u, groups.size()) << out;
  // The rotation goes through the file in degrees.
  EXPECT_NEAR(270, Deg(NormalizeAngle(groups[0].m_dAngle)), 1e-6);
  EXPECT_NEAR(200, Deg(NormalizeAngle(groups[1].m_dAngle)), 1e-6);

  EXPECT_EQ("", KdDxfCheck(path));
}
