#include "WindowByDistance.h"

#include <gtest/gtest.h>

#include <string>

#include "GeomHelpers.h"
#include "WindowFreeLayoutTestSupport.h"

using namespace winlayout_test;
using engine_test::AddBox;

namespace {

const double kPi = 3.14159265358979323846;

class ByDistanceTest : public LayoutTest {
 protected:
  ByDistanceTest() : LayoutTest("bydistance") {}
  void SetUp() override {
    LayoutTest::SetUp();
    if (HasFatalFailure()) return;
    Run({"bzch"});
    ASSERT_NE(nullptr, g_pLayWindowDlg);
  }
  // Window centres along the south wall (x in metres), by number.
  static std::vector<double> Centres(double u) {
    std::vector<double> x;
    for (const Laid& w : LaidWindows()) x.push_back(w.group.m_ptInsert.x / u);
    return x;
  }
};

TEST_F(ByDistanceTest, EndPointModeWalksAlongTheWallInEitherUnit) {
  for (int scale : {1, 1000}) {
    SCOPED_TRACE(scale);
    const double u = scale;
    g_pMainDlg->m_nUnitScale = scale;
    AcDbObjectId box = AddBox(0, 0, 12 * u, 8 * u, 0, 9 * u);
    auto len = [u](double m) { return std::to_string(m * u); };
    std::string out = Run({"@dlg CLayWindow check 287", "@dlg CLayWindow click 3",
                           len(3) + ",0", len(1), len(1.5), len(2), "", len(2), "", len(3),
                           "E"});
    // Windows from 1 to 2.5, 4.5 to 6 and 8 to 9.5 m from the near end; the
    // fourth distance would reach the far end.
    EXPECT_EQ((std::vector<double>{1.75, 5.25, 8.75}), Centres(u));
    for (const Laid& w : LaidWindows()) {
      EXPECT_NEAR(1.5, w.group.m_dWindowWidth, 1e-9);
      EXPECT_NEAR(1.5, w.scaleX, 1e-9);
      EXPECT_NEAR(1.5 * kPi, NormalizeAngle(w.group.m_dAngle), 1e-9);
    }
    EXPECT_TRUE(Has(out, u8"无效距离!")) << out;
    EXPECT_TRUE(Has(out, u8"\n退出E / 输入参考点到窗端点的距离:")) << out;
    EXPECT_TRUE(Has(out, u8"回退一步U / 输入参考点到窗端点的距离<" + (scale == 1 ? std::string("2")
                                                                                : "2000") + ">:"))
        << out;
    EXPECT_TRUE(Has(out, u8"输入窗宽<" + (scale == 1 ? std::string("1.5") : "1500") + ">:")) << out;
    EXPECT_EQ(0, g_pLayWindowDlg->m_bRunning);
    AcDbObjectIdArray all, texts = Labels();
    GetObjIdArrOnLayer("KD_RZ_WINGRP", all, "INSERT");
    all.append(texts);
    all.append(box);
    EraseSs(all);
  }
}

TEST_F(ByDistanceTest, MiddlePointModeStartsAtTheNearEnd) {
  AddBox(0, 0, 12, 8, 0, 9);
  // Picked near the east end of the south wall: the reference starts there
  // and walks west.
  std::string out = Run({"@dlg CLayWindow set 215 1.2", "@dlg CLayWindow click 3", "10,0", "",
                         "3", "E"});
  std::vector<Laid> w = LaidWindows();
  ASSERT_EQ(2u, w.size());
  EXPECT_TRUE(w[0].group.m_ptInsert.isEqualTo(AcGePoint3d(12, 0, 0)));
  EXPECT_TRUE(w[1].group.m_ptInsert.isEqualTo(AcGePoint3d(9, 0, 0)));
  EXPECT_DOUBLE_EQ(1.2, w[0].group.m_dWindowWidth);
  EXPECT_TRUE(Has(out, u8"\n退出E / 输入参考点到窗中点的距离:")) << out;
}

TEST_F(ByDistanceTest, UndoWalksTheReferenceBack) {
  AddBox(0, 0, 12, 8, 0, 9);
  std::string out = Run({"@dlg CLayWindow check 287", "@dlg CLayWindow click 3", "3,0", "U",
                         "1", "1.5", "2", "1.5", "U", "1", "1.5", "E"});
  // U at the first prompt has nothing to take back; after two windows it
  // removes the second, and the next distance counts from the first's end.
  EXPECT_TRUE(Has(out, u8"无法回退！")) << out;
  EXPECT_EQ((std::vector<double>{1.75, 4.25}), Centres(1));
  EXPECT_EQ(3, g_pLayWindowDlg->GetWindowNumber());
}

// A value refused while the command runs ends it before the next window,
// told once naming the field; the refused text stays in its edit.
TEST_F(ByDistanceTest, RefusedValueEndsTheRunTold) {
  AddBox(0, 0, 12, 8, 0, 9);
  const std::string set = "@dlg CLayWindow set ";
  const struct Case {
    const char* what;
    std::vector<std::string> lines;
    int id;
    const char* shown;
    const char* message;
    size_t windows;
  } cases[] = {
      {"before the wall is picked",
       {"@dlg CLayWindow click 3", set + "212 0", "3,0", "1"},
       CLayWindow::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。", 0},
      {"between distances",
       {"@dlg CLayWindow click 3", "3,0", "1", set + "212 0", "2"},
       CLayWindow::IDC_FLOOR_COUNT, "0", u8"层数: 请输入一个在 1 和 1000 之间的整数。", 1},
      {"at the width",
       {"@dlg CLayWindow check 287", "@dlg CLayWindow click 3", "3,0", "1", set + "213 .", "1.5"},
       CLayWindow::IDC_FLOOR_HEIGHT, ".", u8"层高: 请输入一个在 0 和 1000 之间的数字。", 0},
      {"the number emptied",
       {"@dlg CLayWindow check 285", "@dlg CLayWindow click 3", "3,0", "1", set + "635 \"\"", "2"},
       CLayWindow::IDC_NUMBER, "", u8"编号: 请输入一个在 1 和 9999999 之间的整数。", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run({set + "212 2", set + "213 3", set + "635 1"});
    AcDbObjectIdArray old = Labels();
    GetObjIdArrOnLayer("KD_RZ_WINGRP", old, "INSERT");
    if (!old.isEmpty()) EraseSs(old);
    std::string out = Run(c.lines);
    EXPECT_FALSE(Has(out, "@dlg")) << out;
    size_t told = 0;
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

TEST_F(ByDistanceTest, RefusalsAskAgainOrEnd) {
  AddBox(0, 0, 12, 8, 0, 9);
  AddWindowGroup(1, 50, 50);
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* expect;
    size_t windows;  // with the C1 of before
  } cases[] = {
      {"number in use", {"@dlg CLayWindow set 635 1", "@dlg CLayWindow click 3", "3,0", "1"},
       u8"此窗户编号已经存在！", 1},
      {"width to the far end",
       {"@dlg CLayWindow set 635 2", "@dlg CLayWindow check 287", "@dlg CLayWindow click 3",
        "3,0", "10", "2", "0", "0.01", "1", "E"},  // 0.01: narrower than the floor rule takes
       u8"无效窗宽!", 2},
      {"zero width in middle-point mode",
       {"@dlg CLayWindow check 285", "@dlg CLayWindow set 215 0", "@dlg CLayWindow click 3",
        "3,0", "1"},
       u8"窗宽必须为大于等于 0.02 的实数!", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = Run(c.lines);
    EXPECT_TRUE(Has(out, c.expect)) << out;
    EXPECT_EQ(c.windows, LaidWindows().size());
    EXPECT_TRUE(kdhost::IsQuiescent());
  }
  // The refused width was asked again: the window got the width 1.
  std::vector<Laid> w = LaidWindows();
  EXPECT_NEAR(1.0, w.back().group.m_dWindowWidth, 1e-9);
}

}  // namespace
