/*
 * Runs the free window layout command through scripted input and checks what ends up in the
 * drawing. A test draws a box as the building, passes Run the dialog actions and the picked points
 * in order, and then compares the laid windows, their labels and the state of the dialog. The
 * first point after the start click picks the building and later points place windows. The tests
 * reach the dialog and its settings through global pointers, so the fixture has to open it before
 * a test body starts, and values typed in one step stay for the next.
 */
#include "WindowFreeLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GeomHelpers.h"
#include "WindowFreeLayoutTestSupport.h"

using namespace winlayout_test;
using engine_test::AddBox;

namespace {

const double kPi = 3.14159265358979323846;

class FreeLayoutTest : public LayoutTest {
 protected:
  FreeLayoutTest() : LayoutTest("freelayout") {}
  void SetUp() override {
    LayoutTest::SetUp();
    // A fatal failure in the base SetUp merely returns from that function, so without this check
    // the command would run on a fixture that is not ready.
    if (HasFatalFailure()) return;
    Run({"bzch"});
    // The test bodies use this pointer unchecked; a fatal failure here keeps them from being run.
    ASSERT_NE(nullptr, g_pLayWindowDlg);
  }
  // Gives -1 when the dictionary cannot be opened, so that a failed read is not mistaken for a
  // drawing with no groups.
  int Groups() {
    AcDbDictionary* dict = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(
            dict, AcDb::kForRead) != Acad::eOk)
      return -1;
    int n = dict->numEntries();
    dict->close();
    return n;
  }
};

TEST_F(FreeLayoutTest, MiddlePointsGoOntoTheNearestWallAndFaceOut) {
  AddBox(0, 0, 20, 10, 0, 9);  // counter-clockwise
  const double th = g_pMainDlg->m_dTextHeight;
  // "0,5" lies on the left wall and picks the building. "5,-3" is nearest the bottom wall and
  // lands on (5,0); "12,8" is inside the box, 2 from the top wall and 8 from the bottom and right
  // ones, and lands on (12,10). The empty line ends the run.
  Run({"@dlg CLayWindow set 215 1.2", "@dlg CLayWindow set 635 7",
       "@dlg CLayWindow click 484", "0,5", "5,-3", "12,8", ""});
  std::vector<Laid> w = LaidWindows();
  ASSERT_EQ(2u, w.size());
  struct Expect {
    int number;
    AcGePoint3d at;
    double facing;
  } expect[] = {{7, {5, 0, 0}, 1.5 * kPi}, {8, {12, 10, 0}, 0.5 * kPi}};
  AcDbObjectIdArray labels = Labels();
  ASSERT_EQ(2, labels.length());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expect[i].number, w[i].group.m_nNumber);
    EXPECT_TRUE(w[i].group.m_ptInsert.isEqualTo(expect[i].at));
    // Normalized first, so that a facing stored as -0.5 pi would still match 1.5 pi.
    EXPECT_NEAR(expect[i].facing, NormalizeAngle(w[i].group.m_dAngle), 1e-9);
    EXPECT_DOUBLE_EQ(1.2, w[i].group.m_dWindowWidth);
    EXPECT_DOUBLE_EQ(1.2, w[i].scaleX);
    // The script sets neither the floor count nor the height difference; these are the values the
    // dialog already held.
    EXPECT_EQ(2, w[i].group.m_nFloorCount);
    EXPECT_DOUBLE_EQ(0.45, w[i].group.m_dHeightDiff);
    // Label outside the wall, reading along it.
    AcGePoint3d p = TextPoint(labels[i]);
    // The label stands th + 1 from the window along its facing: at (5, -(th + 1)) for C7 and at
    // (12, 10 + th + 1) for C8.
    EXPECT_NEAR(expect[i].at.x + std::cos(expect[i].facing) * (th + 1), p.x, 1e-9);
    EXPECT_NEAR(expect[i].at.y + std::sin(expect[i].facing) * (th + 1), p.y, 1e-9);
    // The bottom and top walls run in opposite directions round the box, yet neither text may be
    // upside down.
    EXPECT_NEAR(0, TextAngle(labels[i]), 1e-9);
    EXPECT_EQ("C" + std::to_string(expect[i].number), Utf8(TextOf(labels[i])));
  }
  // Two windows from 7 on take 7 and 8, so the edit already offers 9.
  EXPECT_EQ(9, g_pLayWindowDlg->GetWindowNumber());
  EXPECT_EQ(2, Groups());
  EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
}

TEST_F(FreeLayoutTest, EndPointsGiveTheWidthInMetresInEitherUnit) {
  struct Case {
    int scale;
  } cases[] = {{1}, {1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const double u = c.scale;
    g_pMainDlg->m_nUnitScale = c.scale;
    AcDbObjectId box = AddBox(0, 0, 20 * u, 10 * u, 0, 9 * u);
    auto pt = [u](double x, double y) {
      return std::to_string(x * u) + "," + std::to_string(y * u);
    };
    // The ends lie at different distances from the wall, which shows that the width is measured
    // along it: 5.4 - 3 = 2.4, where the straight distance between the points would be 2.6.
    Run({"@dlg CLayWindow check 287", "@dlg CLayWindow click 484", pt(0, 5), pt(3, -1),
         pt(5.4, -2), ""});
    std::vector<Laid> w = LaidWindows();
    ASSERT_EQ(1u, w.size());
    EXPECT_NEAR(2.4, w[0].group.m_dWindowWidth, 1e-9);
    EXPECT_NEAR(2.4, w[0].scaleX, 1e-9);
    // The middle of the projected ends, (3 + 5.4) / 2 = 4.2, is in drawing units, so it is 4200 at
    // scale 1000 while the width stays 2.4.
    EXPECT_TRUE(w[0].group.m_ptInsert.isEqualTo(AcGePoint3d(4.2 * u, 0, 0)));
    // A clean drawing for the next case.
    AcDbObjectIdArray all, texts = Labels();
    GetObjIdArrOnLayer("KD_RZ_WINGRP", all, "INSERT");
    all.append(texts);
    all.append(box);
    EraseSs(all);
  }
}

TEST_F(FreeLayoutTest, UndoTakesBackTheLastWindowsAndTheirNumbers) {
  AddBox(0, 0, 20, 10, 0, 9);
  // A group the run did not lay: undo must leave it alone, and its number decides what the edit
  // shows once the run's own windows are gone.
  AddWindowGroup(20, 50, 50);
  // After each step: the number edit and the groups in the drawing.
  std::vector<std::pair<int, size_t>> seen;
  // The verb lets the script take a reading in the middle of the running command, between two
  // answers to its prompts.
  headless::RegisterVerb("wl", [&](const std::string&, std::string&) {
    seen.push_back({g_pLayWindowDlg->GetWindowNumber(), LaidWindows().size()});
    return true;
  });
  // Windows 3, 4 and 5 leave the edit at 6. Two undos take back 5 and 4, the third takes back 3,
  // and the fourth finds nothing left, so the last two readings are equal.
  std::string out = Run({"@dlg CLayWindow set 635 3", "@dlg CLayWindow click 484", "0,5", "2,-1",
                         "6,-1", "10,-1", "@wl", "U", "U", "@wl", "U", "@wl", "U", "@wl", ""});
  ASSERT_EQ(4u, seen.size());
  EXPECT_EQ(std::make_pair(6, size_t(4)), seen[0]);   // C3, C4, C5 and C20
  EXPECT_EQ(std::make_pair(4, size_t(2)), seen[1]);   // the second window's number
  EXPECT_EQ(std::make_pair(21, size_t(1)), seen[2]);  // the largest left + 1
  EXPECT_EQ(std::make_pair(21, size_t(1)), seen[3]);
  EXPECT_TRUE(Has(out, u8"无法回退！")) << out;
  EXPECT_EQ(0, Labels().length());
}

TEST_F(FreeLayoutTest, RefusalsEndTheRun) {
  struct Case {
    const char* what;
    const char* number;
    const char* width;
    const char* expect;
    // A number in use moves the edit past the largest one, 20 + 1 = 21; a refused width leaves the
    // typed number as it was.
    int numberAfter;
  } cases[] = {
      {"number in use", "20", "1.5", u8"此窗户编号已经存在！", 21},
      // A width no floor of a group takes starts nothing (the floor rule).
      {"zero width", "5", "0", u8"窗宽必须为大于等于 0.02 的实数!", 5},
      {"a width of 1 cm", "5", "0.01", u8"窗宽必须为大于等于 0.02 的实数!", 5},
  };
  AddBox(0, 0, 20, 10, 0, 9);
  AddWindowGroup(20, 50, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No empty line closes the script: the refusal itself has to end the run.
    std::string out = Run({std::string("@dlg CLayWindow set 635 ") + c.number,
                           std::string("@dlg CLayWindow set 215 ") + c.width,
                           "@dlg CLayWindow click 484", "0,5", "2,-1"});
    EXPECT_TRUE(Has(out, c.expect)) << out;
    EXPECT_EQ(c.numberAfter, g_pLayWindowDlg->GetWindowNumber());
    // Just the group added before the loop.
    EXPECT_EQ(1u, LaidWindows().size());
    EXPECT_TRUE(kdhost::IsQuiescent());
    EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
  }
}

// A value refused while the command runs ends it before the next window,
// told once naming the field; the refused text stays in its edit.
TEST_F(FreeLayoutTest, RefusedValueEndsTheRunTold) {
  AddBox(0, 0, 20, 10, 0, 9);
  const std::string set = "@dlg CLayWindow set ";
  const struct Case {
    const char* what;
    std::vector<std::string> lines;
    int id;
    const char* shown;
    const char* message;
    // Windows laid before the refusal stay in the drawing.
    size_t windows;
  } cases[] = {
      {"before the building is picked",
       {"@dlg CLayWindow click 484", set + "212 0", "0,5", "2,-1"},
       CLayWindow::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。", 0},
      {"between middle points",
       {"@dlg CLayWindow click 484", "0,5", "2,-1", set + "212 0", "6,-1"},
       CLayWindow::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。", 1},
      {"between the ends",
       {"@dlg CLayWindow check 287", "@dlg CLayWindow click 484", "0,5", "1,-1", set + "213 .", "3,-1"},
       CLayWindow::IDC_FLOOR_HEIGHT, ".", u8"层高: 请输入一个在 0 和 1000 之间的数字。", 0},
      {"the number emptied",
       {"@dlg CLayWindow check 285", "@dlg CLayWindow click 484", "0,5", "2,-1", set + "635 \"\"", "6,-1"},
       CLayWindow::IDC_NUMBER, "", u8"编号: 请输入一个在 1 和 9999999 之间的整数。", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dialog stays open between cases and still holds the refused text of the last one, so
    // good values are put back first.
    Run({set + "212 2", set + "213 3", set + "635 1"});
    // Windows of the previous case would spoil the count and occupy number 1.
    AcDbObjectIdArray old = Labels();
    GetObjIdArrOnLayer("KD_RZ_WINGRP", old, "INSERT");
    if (!old.isEmpty()) EraseSs(old);
    std::string out = Run(c.lines);
    EXPECT_FALSE(Has(out, "@dlg")) << out;
    size_t told = 0;
    // Counts every occurrence, so a message given twice fails as well.
    for (size_t at = out.find(c.message); at != std::string::npos; at = out.find(c.message, at + 1)) ++told;
    EXPECT_EQ(1u, told) << out;
    EXPECT_EQ(c.windows, LaidWindows().size()) << out;
    for (const Laid& w : LaidWindows()) EXPECT_EQ(2, w.group.m_nFloorCount);
    EXPECT_TRUE(kdhost::IsQuiescent());
    EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
    CString shown;
    g_pLayWindowDlg->GetDlgItemText(c.id, shown);
    EXPECT_STREQ(c.shown, shown);
  }
}

// Ends 10002 m apart: a width the group's record cannot hold. The window is
// named with the reason, its block erased, and the run ends.
TEST_F(FreeLayoutTest, RefusedRecordLeavesNoBlock) {
  AddBox(0, 0, 20000, 10, 0, 9);
  std::string out = Run({"@dlg CLayWindow set 635 7", "@dlg CLayWindow check 287",
                         "@dlg CLayWindow click 484", "0,5", "1,-1", "10003,-2"});
  EXPECT_TRUE(Has(out, u8"\n窗户C7的窗户组数据未保存：")) << out;
  AcDbObjectIdArray blocks;
  // Counted by layer and not through their records, so a block left behind without a record would
  // show up.
  GetObjIdArrOnLayer("KD_RZ_WINGRP", blocks, "INSERT");
  EXPECT_EQ(0, blocks.length());
  EXPECT_EQ(0, Labels().length());
  // The number was not used up, since no window was kept.
  EXPECT_EQ(7, g_pLayWindowDlg->GetWindowNumber());
  EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
}

// Ends 1 cm apart: narrower than any floor of a group takes; nothing laid.
TEST_F(FreeLayoutTest, EndsCloserThanTheNarrowestWindowEndTheRun) {
  AddBox(0, 0, 20, 10, 0, 9);
  // The ends project to x = 1 and x = 1.01, a width of 0.01 against the minimum of 0.02 that the
  // dialog's message names.
  std::string out = Run({"@dlg CLayWindow set 635 7", "@dlg CLayWindow check 287", "@dlg CLayWindow click 484",
                         "0,5", "1,-1", "1.01,-1"});
  EXPECT_TRUE(Has(out, u8"窗宽太小,不能布窗")) << out;
  EXPECT_TRUE(LaidWindows().empty());
  EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
}

TEST_F(FreeLayoutTest, ChangingTheModeOrClosingTheDialogEndsTheRun) {
  AddBox(0, 0, 20, 10, 0, 9);
  std::vector<int> running;
  headless::RegisterVerb("wl", [&](const std::string&, std::string&) {
    // Closing the dialog clears the pointer, which is recorded as -1.
    running.push_back(g_pLayWindowDlg ? g_pLayWindowDlg->m_bRunning : -1);
    return true;
  });
  // Readings in order: running after a window is laid, stopped by the mode change, running again
  // once restarted, and no dialog after the close. The window laid before the mode change is kept.
  std::string out = Run({"@dlg CLayWindow click 484", "0,5", "2,-1", "@wl",
                         "@dlg CLayWindow check 287", "@wl", "@dlg CLayWindow click 484", "0,5",
                         "@wl", "@dlg CLayWindow click 2", "@wl"});
  EXPECT_EQ((std::vector<int>{1, 0, 1, -1}), running) << out;
  EXPECT_EQ(nullptr, g_pLayWindowDlg);
  EXPECT_EQ(1u, LaidWindows().size());
}

}  // namespace
