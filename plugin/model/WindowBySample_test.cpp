/*
 * Runs the sample command from scripted input and checks the window groups and labels it leaves in
 * the drawing. A script answers the prompts in order: the building, the sample, the selection and
 * the empty line that closes it, then a facing point for each window where the outline encloses
 * nothing. The cases cover closed and open outlines, refused dialog values and selections that
 * yield no window.
 */
#include "WindowBySample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GeomHelpers.h"
#include "WindowFreeLayoutTestSupport.h"

using namespace winlayout_test;
using engine_test::AddBox;
using engine_test::AddLine;

namespace {

const double kPi = 3.14159265358979323846;

class BySampleTest : public LayoutTest {
 protected:
  BySampleTest() : LayoutTest("bysample") {}
  void SetUp() override {
    LayoutTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it must be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // The dialog has to exist before any test, as the command does nothing without it.
    Run({"bzch"});
    ASSERT_NE(nullptr, g_pLayWindowDlg);
  }
  // The layer matters: the command selects by the sample's type and layer, so these lines are
  // found together and the building is left out.
  static AcDbObjectId WindowLine(double x0, double y0, double x1, double y1) {
    return AddLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0), 0, "WIN");
  }
};

// Each line lies 1 m outside a wall, and its middle is carried to the nearest wall point: (5,-1)
// to (5,0) and (15,11) to (15,10).
TEST_F(BySampleTest, ClosedOutlinesFaceWindowsOutWithoutAsking) {
  AddBox(0, 0, 20, 10, 0, 9);
  WindowLine(4, -1, 6, -1);
  WindowLine(14, 11, 16, 11);
  // The highest number in the drawing is 12, so the new windows must become 13 and 14, whatever
  // the dialog's 40 says.
  AddWindowGroup(12, 50, 50);
  g_pLayWindowDlg->SetWindowNumber(40);
  std::string out = Run({"LAYWINDOWBTNDEF", "0,5", "5,-1", "ALL", ""});
  EXPECT_FALSE(Has(out, u8"点示窗户朝向")) << out;
  std::vector<Laid> w = LaidWindows();
  ASSERT_EQ(3u, w.size());
  struct Expect {
    int number;
    AcGePoint3d at;
    double facing;
  } expect[] = {{13, {5, 0, 0}, 1.5 * kPi}, {14, {15, 10, 0}, 0.5 * kPi}};
  AcDbObjectIdArray labels = Labels();
  ASSERT_EQ(2, labels.length());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Entry 0 is the group numbered 12 that was there before, so the new ones start at 1.
    const Laid& g = w[i + 1];
    EXPECT_EQ(expect[i].number, g.group.m_nNumber);
    EXPECT_TRUE(g.group.m_ptInsert.isEqualTo(expect[i].at));
    EXPECT_NEAR(expect[i].facing, NormalizeAngle(g.group.m_dAngle), 1e-9);
    EXPECT_DOUBLE_EQ(1.5, g.scaleX);
    AcGePoint3d p = TextPoint(labels[i]);
    // The south window faces 3 pi/2, which puts its label at (5,-1.9).
    EXPECT_NEAR(expect[i].at.x + 1.9 * std::cos(expect[i].facing), p.x, 1e-9);
    EXPECT_NEAR(expect[i].at.y + 1.9 * std::sin(expect[i].facing), p.y, 1e-9);
    // Both labels read at angle 0 although the windows face opposite ways: the text follows the
    // wall, not the facing.
    EXPECT_NEAR(0, NormalizeAngle(TextAngle(labels[i])), 1e-9);
    double h = 0;
    GetEntData(labels[i], 40, h);
    EXPECT_DOUBLE_EQ(1.8, h);
  }
  EXPECT_EQ(40, g_pLayWindowDlg->GetWindowNumber());
  EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
}

// A wall at 250 degrees would turn its text upside down, so the label is expected at 250 - 180 =
// 70.
TEST_F(BySampleTest, ASingleLineBuildingAsksTheFacing) {
  struct Case {
    double wallDeg;
    double labelDeg;
  } cases[] = {{0, 0}, {250, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallDeg);
    const double a = c.wallDeg * kPi / 180;
    // Sets the two cases far apart, at x = 0 and x = 25000.
    const AcGePoint3d o(100 * c.wallDeg, 0, 0);
    AcGePoint3d end = Polar(o, a, 20);
    AcDbObjectId building = AddLine(o, end, 9, "KD_RZ_LK");
    // Two windows a metre to the right of the wall; the user points to the
    // right for the first and to the left for the second.
    AcGePoint3d m1 = Polar(Polar(o, a, 5), a - kPi / 2, 1), m2 = Polar(Polar(o, a, 15), a - kPi / 2, 1);
    // Half a metre to each side along the wall, so the line's middle is exactly m1.
    WindowLine(m1.x - 0.5 * std::cos(a), m1.y - 0.5 * std::sin(a), m1.x + 0.5 * std::cos(a),
               m1.y + 0.5 * std::sin(a));
    WindowLine(m2.x - 0.5 * std::cos(a), m2.y - 0.5 * std::sin(a), m2.x + 0.5 * std::cos(a),
               m2.y + 0.5 * std::sin(a));
    auto text = [](const AcGePoint3d& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    // Picks the wall midway between the windows at 5 and 15, clear of both.
    AcGePoint3d mid = Polar(o, a, 10);
    // Neither point is square to its window, as only the part across the wall should count. For
    // the wall at 0 degrees, (2,-5) seen from the window at (5,0) projects to (5,-5), which gives
    // a facing of 3 pi/2.
    AcGePoint3d right = Polar(Polar(o, a, 2), a - kPi / 2, 5), left = Polar(Polar(o, a, 2), a + kPi / 2, 5);
    std::string out = Run({"LAYWINDOWBTNDEF", text(mid), text(m1), "ALL", "", text(right), text(left)});
    EXPECT_TRUE(Has(out, u8"\n点示窗户朝向:")) << out;
    std::vector<Laid> w = LaidWindows();
    ASSERT_EQ(2u, w.size());
    EXPECT_NEAR(NormalizeAngle(a - kPi / 2), NormalizeAngle(w[0].group.m_dAngle), 1e-9);
    EXPECT_NEAR(NormalizeAngle(a + kPi / 2), NormalizeAngle(w[1].group.m_dAngle), 1e-9);
    AcDbObjectIdArray labels = Labels();
    ASSERT_EQ(2, labels.length());
    EXPECT_NEAR(c.labelDeg * kPi / 180, NormalizeAngle(TextAngle(labels[0])), 1e-9);
    // Everything is erased so that the next case again finds exactly two windows and two labels.
    AcDbObjectIdArray all, texts = Labels(), wins;
    GetObjIdArrOnLayer("KD_RZ_WINGRP", all, "INSERT");
    GetObjIdArrOnLayer("WIN", wins);
    all.append(texts);
    all.append(wins);
    all.append(building);
    EraseSs(all);
  }
}

// A value refused while the command runs makes nothing, told once naming
// the field; the refused text stays in its edit.
TEST_F(BySampleTest, RefusedValueMakesNothing) {
  AddBox(0, 0, 20, 10, 0, 9);
  WindowLine(4, -1, 6, -1);
  const struct {
    int id;
    const char* typed;
    const char* message;
  } cases[] = {
      {CLayWindow::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。"},
      {CLayWindow::IDC_WINDOW_WIDTH, "", u8"窗宽: 请输入一个在 0 和 1000 之间的数字。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The bad value is set between the building pick and the sample pick. The command reads the
    // dialog only after the selection, so the remaining prompts are still answered. An empty value
    // is passed as a pair of quotes.
    std::string out =
        Run({"LAYWINDOWBTNDEF", "0,5", "@dlg CLayWindow set " + std::to_string(c.id) + " " + (*c.typed ? c.typed : "\"\""), "5,-1", "ALL", ""});
    EXPECT_FALSE(Has(out, "@dlg")) << out;
    size_t told = 0;
    for (size_t at = out.find(c.message); at != std::string::npos; at = out.find(c.message, at + 1)) ++told;
    EXPECT_EQ(1u, told) << out;
    EXPECT_EQ(0u, LaidWindows().size()) << out;
    EXPECT_TRUE(kdhost::IsQuiescent());
    EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
    CString shown;
    g_pLayWindowDlg->GetDlgItemText(c.id, shown);
    EXPECT_STREQ(c.typed, shown);
    // Puts valid values back, so the next case is refused for its own field alone.
    Run({"@dlg CLayWindow set 212 2", "@dlg CLayWindow set 215 1.5"});
  }
}

// The text on NOTES can be picked as a sample but gives no anchor point, and the second box is too
// high for the outline reader.
TEST_F(BySampleTest, UnusableSelectionsMakeNothing) {
  AddBox(0, 0, 20, 10, 0, 9);
  WindowLine(4, -1, 6, -1);
  AddBox(40, 0, 60, 10, 0, 1e12);
  WindowLine(44, -1, 46, -1);
  AcDbObjectId text;
  AddNewLayer("NOTES");
  MakeText(AcGePoint3d(30, 30, 0), "x", 1, 0, text);
  SetLayer(text, "NOTES");
  SetSysVar("CLAYER", "0");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* expect;
    bool sampleAsked = true;
  } cases[] = {
      {"empty selection", {"LAYWINDOWBTNDEF", "0,5", "5,-1", ""}, u8"没有选择任何实体!"},
      {"no reference point", {"LAYWINDOWBTNDEF", "0,5", "30,30.3", "ALL", ""}, u8"\n加亮实体不可处理!"},
      // refused by the building reader: named, and nothing asked after it
      {"a building beyond the readers' levels", {"LAYWINDOWBTNDEF", "40,5"},
       u8"的高度超出±10000000米，数据有误，已跳过！", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = Run(c.lines);
    EXPECT_TRUE(Has(out, c.expect)) << out;
    // The sample prompt must appear in the first two cases and be absent in the third, where the
    // run ends as soon as the outline is refused.
    EXPECT_EQ(c.sampleAsked, Has(out, u8"请选择要定义的窗户中的一个作为样本")) << out;
    EXPECT_EQ(0u, LaidWindows().size());
    EXPECT_TRUE(kdhost::IsQuiescent());
  }
}

}  // namespace
