#include "PanelEntries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DocData.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "ParameterChecks.h"
#include "acdocman.h"
#include "acedads.h"
#include "acedhost.h"
#include "acutads.h"
#include <cmath>
#include "headless.h"
#include "radove60.h"
#include "rxdefs.h"

namespace {

// The few LISP entries under test, defined as the plug-in's table would.
const TestLispFn kFns[] = {{"typtbpx", typtbpx},
                           {"kdvisib", kdvisib},
                           {"getunit", getunit},
                           {"return_tamberdlg_northang", return_tamberdlg_northang},
                           {"c:bfx", c_bfx}};

AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

class EntriesTest : public PanelHostTest {
 protected:
  EntriesTest() : PanelHostTest("entries") { open_panel_ = false; }
  void PrepareInstall() override { std::remove((install_ + "tamber_north_ang.dxf").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kdhost::LoadApplication("paneltest", TestEntry));
  }
};

TEST_F(EntriesTest, RzCreatesThenTogglesAndGuardsCreateOnDemand) {
  EXPECT_EQ(nullptr, g_pMainDlg);
  EXPECT_NE(std::string::npos, host_->Run("(getunit)").find("1.0"));
  EXPECT_EQ(RTNORM, confirmtamberstart());
  ASSERT_NE(nullptr, g_pMainDlg);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  RZ();
  EXPECT_FALSE(g_pMainDlg->IsWindowVisible());
  RZ();
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  g_pMainDlg->ShowWindow(SW_MINIMIZE);
  RZ();
  EXPECT_FALSE(g_pMainDlg->IsIconic());
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());

  g_pMainDlg->m_nUnitScale = 1000;
  EXPECT_NE(std::string::npos, host_->Run("(getunit)").find("1000.0"));
}

TEST_F(EntriesTest, PointPairsFollowTheBaseLine) {
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      // Three points or fewer come back unchanged.
      {"(typtbpx '(5.0 0.0 0.0) '(0.0 0.0 0.0) '(9.0 0.0 0.0))", "((5.0 0.0 0.0) (0.0 0.0 0.0) (9.0 0.0 0.0))"},
      // Pairs keep together and the order starts at the first point's end.
      {"(typtbpx '(12.0 0.0 0.0) '(10.0 0.0 0.0) '(4.0 1.0 0.0) '(6.0 1.0 0.0))",
       "((12.0 0.0 0.0) (10.0 0.0 0.0) (6.0 1.0 0.0) (4.0 1.0 0.0))"},
      // A vertical base line orders by y.
      {"(typtbpx '(0.0 0.0 0.0) '(0.0 2.0 0.0) '(1.0 8.0 0.0) '(1.0 5.0 0.0))",
       "((0.0 0.0 0.0) (0.0 2.0 0.0) (1.0 5.0 0.0) (1.0 8.0 0.0))"},
  };
  for (const Case& c : cases) {
    std::string out = host_->Run(c.call);
    EXPECT_NE(std::string::npos, out.find(c.result)) << c.call << "\n" << out;
  }
}

TEST_F(EntriesTest, NorthAngleBridgeAndVisibility) {
  ASSERT_EQ(RTNORM, confirmtamberstart());
  g_pMainDlg->ShowWindow(SW_HIDE);
  host_->Run("(return_tamberdlg_northang 0.5 0)");
  EXPECT_DOUBLE_EQ(1.5707963267948966, g_DocDataManager.Current().m_dNorthAngle);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  host_->Run("(return_tamberdlg_northang 0.5 1)");
  EXPECT_DOUBLE_EQ(0.5, g_DocDataManager.Current().m_dNorthAngle);

  std::string out = host_->Run("(kdvisib)");
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("没有传实体!"))) << out;
}

// Number of north-arrow inserts in the current drawing.
long NorthArrows() {
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 2, "TAMBER_NORTH_ANG", RTNONE);
  ads_name ss;
  long n = 0;
  if (acedSSGet("X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    acedSSFree(ss);
  }
  acutRelRb(filter);
  return n;
}

TEST_F(EntriesTest, NorthArrowReplacesTheOldOnesAndSetsTheAngle) {
  // Without the block file the drawing is left alone.
  std::string out = host_->Run({"(c:bfx)", "10,10", "30"});
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("原指北针保持不变"))) << out;
  EXPECT_EQ(0, NorthArrows());

  // The arrow block, saved as the install folder's drawing.
  AcApDocument* site = host_->Document();
  AcApDocument* block = kdhost::NewDocument();
  host_->Run({"line", "0,0", "0,5", ""});
  std::string error;
  ASSERT_TRUE(kdhost::SaveDocument(block, install_ + "tamber_north_ang.dxf", error)) << error;
  kdhost::CloseDocument(block);
  ASSERT_EQ(site, acDocManager->curDocument());

  out = host_->Run({"(c:bfx)", "10,10", "30"});
  EXPECT_EQ(1, NorthArrows()) << out;
  EXPECT_NEAR(M_PI / 6, g_DocDataManager.Current().m_dNorthAngle, 1e-9);
  EXPECT_TRUE(g_pMainDlg->IsWindowVisible());
  // Enter at the angle prompt changes nothing.
  host_->Run({"(c:bfx)", "30,30", ""});
  EXPECT_EQ(1, NorthArrows());
  EXPECT_NEAR(M_PI / 6, g_DocDataManager.Current().m_dNorthAngle, 1e-9);
  // An angle of many turns (1e308 degrees) is one of the first turn: the
  // arrow and the north angle hold it, and the drawing saves.
  out = host_->Run({"(c:bfx)", "30,30", "1e308"});
  EXPECT_EQ(1, NorthArrows()) << out;
  const double north = g_DocDataManager.Current().m_dNorthAngle;
  EXPECT_TRUE(north >= 0 && north < 2 * M_PI) << north;
  ASSERT_TRUE(kdhost::SaveDocument(site, install_ + "north_saved.dxf", error)) << error;
  host_->Run({"(c:bfx)", "10,10", "30"});

  // The angle read back from the drawing's one arrow.
  g_DocDataManager.Current().m_dNorthAngle = 0;
  RefreshNorthAngle();
  EXPECT_NEAR(M_PI / 6, g_DocDataManager.Current().m_dNorthAngle, 1e-9);
  // Two arrows: the message with the count, and the default.
  host_->Run({"copy", "all", "", "0,0", "50,50"});
  ASSERT_EQ(2, NorthArrows());
  headless::BeginCapture();
  RefreshNorthAngle();
  out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("图中有 2 个指北针"))) << out;
  EXPECT_DOUBLE_EQ(M_PI / 2, g_DocDataManager.Current().m_dNorthAngle);
}

}  // namespace
