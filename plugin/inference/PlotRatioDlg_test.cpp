// The plot-ratio window in-process: opening on a generation of a working
// file, volume.dat, the storey and density edits, storey heights edited in
// the table, the drawn table, the show command and the failures.
#include "PlotRatioDlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DxfCheck.h"
#include "InferenceEntries.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "PlotFile.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace {

int g_result = 0;
void DrawVolTableCmd() { g_result = c_kdDrawVolTable(); }
void ShowCmd() { g_result = c_kdShowDgxStepByStep(); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteVolume(const std::string& path, double storey, double start, double end, double step) {
  std::ofstream f(path, std::ios::binary);
  for (double v : {storey, start, end, step}) f.write((const char*)&v, 8);
}

// Ten cells of 10 x 10 m side by side, the given heights (metres).
CPlotCellArray Cells(double height) {
  CPlotCellArray cells;
  for (int i = 0; i < 10; ++i) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(i * 10, 0, 0));
    pts.append(AcGePoint3d(i * 10 + 10, 0, 0));
    pts.append(AcGePoint3d(i * 10 + 10, 10, 0));
    pts.append(AcGePoint3d(i * 10, 10, 0));
    cells.Add(CPlotCell(pts, height));
  }
  return cells;
}

class PlotRatioDlgTest : public PanelHostTest {
 protected:
  PlotRatioDlgTest() : PanelHostTest("plotratio") { clear_install_ = true; }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    acedRegCmds->addCommand("KD_PR_TEST", "KDDRAWVOLTABLE", "KDDRAWVOLTABLE", ACRX_CMD_MODAL, DrawVolTableCmd);
    acedRegCmds->addCommand("KD_PR_TEST", "KDSHOWDGX", "KDSHOWDGX", ACRX_CMD_MODAL, ShowCmd);
    working_ = install_ + "PlotInfo.dat";
    CPlotFile file(working_.c_str());
    ASSERT_TRUE(file.WriteBase(AcGePoint3d(), AcGePoint3d(100, 10, 0), 30, true, false));
    ASSERT_TRUE(file.WriteGeneration(1, Cells(30), true, true));
  }
  void TearDown() override {
    ClosePlotRatioDlg();
    acedRegCmds->removeGroup("KD_PR_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  std::string Open(int generation = 1, UINT templ = CPlotRatioDlg::IDD) {
    headless::BeginCapture();
    OpenPlotRatioDlg(working_.c_str(), generation, templ);
    return headless::EndCapture();
  }
  CPlotRatioList& Table() { return g_pPlotRatioDlg->m_table; }
  // Types a storey height into row r of the table's column 1 and ends with Enter.
  std::string EditStorey(int row, const std::string& text) {
    return Run({"@dlg CPlotRatioDlg click 509 " + std::to_string(row) + " 1", "@dlg CPlotRatioDlg type 1001 " + text,
                "@dlg CPlotRatioDlg key enter"});
  }
  std::string Cell(int row, int col) { return (const char*)Table().GetItemText(row, col); }
  std::string working_;
};

}  // namespace

TEST_F(PlotRatioDlgTest, OpensOnTheGenerationWithItsDefaultsAndKeepsThemInVolumeDat) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  CString caption;
  g_pPlotRatioDlg->GetWindowText(caption);
  EXPECT_EQ(CString("计算容积率-第1代的基底总面积1000.0平方米"), caption);
  EXPECT_EQ(1, OpenPlotRatioDlg("other", 2));  // one window only
  ASSERT_EQ(10, Table().GetItemCount());
  EXPECT_EQ(10, g_pPlotRatioDlg->m_nColumnCount);
  EXPECT_EQ("10", Cell(9, 0));
  EXPECT_EQ("3", Cell(9, 1));
  EXPECT_EQ("30", Cell(9, 2));
  EXPECT_EQ("1000.0", Cell(9, 3));
  EXPECT_EQ("0.150", Cell(0, 4));
  EXPECT_EQ("4.000", Cell(9, 9));  // 40 % of every storey
  LVCOLUMN column = {};
  char title[64] = {0};
  column.mask = LVCF_TEXT;
  column.pszText = title;
  column.cchTextMax = 63;
  ASSERT_TRUE(Table().GetColumn(4, &column));
  EXPECT_STREQ("密度15%", title);
  EXPECT_TRUE(Table().IsReadOnlyColumn(0));
  EXPECT_FALSE(Table().IsReadOnlyColumn(1));

  Run({"@dlg CPlotRatioDlg set 549 20"});
  Run({"@dlg CPlotRatioDlg close"});
  EXPECT_EQ(nullptr, g_pPlotRatioDlg);
  const std::string bytes = Slurp(install_ + "volume.dat");
  ASSERT_EQ(32u, bytes.size());
  const double* v = (const double*)bytes.data();
  EXPECT_EQ(3.0, v[0]);
  EXPECT_EQ(20.0, v[1]);
  EXPECT_EQ(40.0, v[2]);
  EXPECT_EQ(5.0, v[3]);
}

TEST_F(PlotRatioDlgTest, VolumeDatReadWithAZeroStoreyAsThree) {
  WriteVolume(install_ + "volume.dat", 1e-6, 10, 30, 10);
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  EXPECT_EQ(3.0, g_pPlotRatioDlg->m_dStoreyHeight);
  EXPECT_EQ(7, g_pPlotRatioDlg->m_nColumnCount);  // 10, 20, 30
}

TEST_F(PlotRatioDlgTest, DensityRangesRebuildTheColumns) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  Run({"@dlg CPlotRatioDlg set 551 0"});
  EXPECT_EQ(5, g_pPlotRatioDlg->m_nColumnCount);
  EXPECT_EQ(10, Table().GetItemCount());
  Run({"@dlg CPlotRatioDlg set 551 7"});
  EXPECT_EQ(9, g_pPlotRatioDlg->m_nColumnCount);
  // A range smaller than the step: no rows, the columns as they were.
  Run({"@dlg CPlotRatioDlg set 549 20", "@dlg CPlotRatioDlg set 550 20"});
  EXPECT_EQ(0, Table().GetItemCount());
  EXPECT_EQ(Table().GetHeaderCtrl()->GetItemCount(), g_pPlotRatioDlg->m_nColumnCount);
}

TEST_F(PlotRatioDlgTest, StoreyHeightsEditedInTheTable) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  std::string out = EditStorey(1, "5");
  EXPECT_FALSE(Has(out, "@dlg")) << out;
  ASSERT_EQ(9, Table().GetItemCount());
  EXPECT_EQ("5", Cell(1, 1));
  EXPECT_EQ("8", Cell(1, 2));
  EXPECT_EQ("11", Cell(2, 2));
  EXPECT_EQ("29", Cell(8, 2));
  EditStorey(1, "3");
  ASSERT_EQ(10, Table().GetItemCount());
  EXPECT_EQ("30", Cell(9, 2));
  // Zero, negative, or past the maximum: the table as it was.
  for (const char* bad : {"0", "-2", "31", "28"}) {
    EditStorey(1, bad);
    ASSERT_EQ(10, Table().GetItemCount()) << bad;
    EXPECT_EQ("3", Cell(1, 1)) << bad;
  }
}

TEST_F(PlotRatioDlgTest, StoreyHeightZeroRefusedWhenLeftNotWhileTyping) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  std::string out = Run({"@dlg CPlotRatioDlg set 519 0.5"});
  EXPECT_FALSE(Has(out, u8"输入层高为0米，请重新输入！")) << out;
  EXPECT_EQ(60, Table().GetItemCount());
  out = Run({"@dlg CPlotRatioDlg set 519 4"});
  EXPECT_EQ(7, Table().GetItemCount());
  EXPECT_EQ("28", Cell(6, 2));
  out = Run({"@dlg CPlotRatioDlg set 519 0"});
  EXPECT_TRUE(Has(out, u8"输入层高为0米，请重新输入！")) << out;
  EXPECT_EQ(4.0, g_pPlotRatioDlg->m_dStoreyHeight);
  EXPECT_EQ(7, Table().GetItemCount());
}

TEST_F(PlotRatioDlgTest, DrawsTheTableOnItsLayer) {
  g_pMainDlg->m_dTitleTextHeight = 5;
  g_pMainDlg->m_dTextHeight = 2.5;
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  Run({"@dlg CPlotRatioDlg set 549 30"});  // columns 30, 35, 40
  AcDbObjectIdArray ids;
  Run({"KDDRAWVOLTABLE", "\x1b"});
  EXPECT_EQ(RTERROR, g_result);
  EXPECT_EQ(0, GetObjIdArrOnLayer("KD_RZ_BLT", ids));
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());

  Run({"KDDRAWVOLTABLE", "100,200"});
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
  // 11 rules, the left border, 7 column edges and the bottom line.
  EXPECT_EQ(20, GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LINE"));
  // The title and 7 texts on each of 11 lines.
  ASSERT_EQ(78, GetObjIdArrOnLayer("KD_RZ_BLT", ids, "TEXT"));
  const double W = 70 + 20 * 4;
  bool title = false;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* text = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(text, ids[i], AcDb::kForRead));
    if (CString(text->textString()) == "容 积 率 表") {
      title = true;
      EXPECT_NEAR(100 + W / 2, text->alignmentPoint().x, 1e-9);
      EXPECT_NEAR(210, text->alignmentPoint().y, 1e-9);
      EXPECT_DOUBLE_EQ(5, text->height());
    }
    text->close();
  }
  EXPECT_TRUE(title);
  const std::string saved = ::testing::TempDir() + "kd_plotratio_table.dxf";
  ASSERT_EQ(Acad::eOk, host_->Database()->dxfOut(saved.c_str()));
  EXPECT_EQ("", KdDxfCheck(saved));
}

TEST_F(PlotRatioDlgTest, ShowCommandAnswersWhetherTheWindowWasShown) {
  Run({"KDSHOWDGX"});
  EXPECT_EQ(RTERROR, g_result);
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  Run({"@dlg CPlotRatioDlg click 552"});
  EXPECT_FALSE(g_pPlotRatioDlg->IsWindowVisible());
  Run({"KDSHOWDGX"});
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
}

TEST_F(PlotRatioDlgTest, FailuresLeaveNoWindowOrAnEmptyTable) {
  std::string out = Open(1, 9999);
  EXPECT_TRUE(Has(out, "Unable to create the dialog.")) << out;
  EXPECT_EQ(nullptr, g_pPlotRatioDlg);
  Run({"KDDRAWVOLTABLE", "0,0"});
  EXPECT_EQ(RTERROR, g_result);
  out = Open(7);
  EXPECT_TRUE(Has(out, u8"出现未处理异常!")) << out;
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  EXPECT_EQ(0, Table().GetItemCount());
  Run({"KDDRAWVOLTABLE", "0,0"});
  EXPECT_EQ(RTERROR, g_result);
}
