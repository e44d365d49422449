// The plot-ratio window in-process: opening on a generation of a working
// file, volume.dat, the storey and density edits, storey heights edited in
// the table, the drawn table, the show command and the failures.
#include "PlotRatioDlg.h"

#include "FileSizeLimitTesting.h"

#include <OfficeFileChecks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "DxfCheck.h"
#include "EnvelopeDlg.h"
#include "ModelessRegistry.h"
#include "InferenceEntries.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "PlotFile.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace {

// Holds what the last wrapped command body returned. The command table takes functions without a
// result, so the wrappers below leave the code here for a test to compare with RTNORM or RTERROR.
// It keeps its value between runs, so a test that must know whether a command ran at all sets it
// beforehand.
int g_result = 0;
void DrawVolTableCmd() { g_result = c_kdDrawVolTable(); }
void ShowCmd() { g_result = c_kdShowDgxStepByStep(); }
void DgyCmd() { g_result = c_kdDrawDgy(); }
void DgxCmd() { g_result = c_kdDrawDgx(); }
void LegendCmd() { g_result = c_kdgdtl(); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Moves on by one character after a hit, so overlapping matches would count separately.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A file that cannot be opened gives an empty string, so the tests check the size before they read
// the bytes as numbers.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Writes the four doubles raw, in the order storey, start, end, step, without going through the
// codec. That lets a test put values on disk that the window itself would refuse to save.
void WriteVolume(const std::string& path, double storey, double start, double end, double step) {
  std::ofstream f(path, std::ios::binary);
  for (double v : {storey, start, end, step}) f.write((const char*)&v, 8);
}

// Ten cells of 10 x 10 m side by side, the given heights (metres).
CPlotCellArray Cells(double height) {
  // The footprints add up to 10 x 100 = 1000 square metres, the area the caption and the table are
  // checked against. At the default storey of 3 m a height of 30 gives ten storeys.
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
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself before it uses the host.
    if (HasFatalFailure()) return;
    // The commands share one group name, which lets TearDown take them out with a single
    // removeGroup.
    acedRegCmds->addCommand("KD_PR_TEST", "KDDRAWVOLTABLE", "KDDRAWVOLTABLE", ACRX_CMD_MODAL, DrawVolTableCmd);
    acedRegCmds->addCommand("KD_PR_TEST", "KDSHOWDGX", "KDSHOWDGX", ACRX_CMD_MODAL, ShowCmd);
    acedRegCmds->addCommand("KD_PR_TEST", "KDDRAWDGY", "KDDRAWDGY", ACRX_CMD_MODAL, DgyCmd);
    acedRegCmds->addCommand("KD_PR_TEST", "KDDRAWDGX", "KDDRAWDGX", ACRX_CMD_MODAL, DgxCmd);
    acedRegCmds->addCommand("KD_PR_TEST", "KDGDTL", "KDGDTL", ACRX_CMD_MODAL, LegendCmd);
    working_ = install_ + "PlotInfo.dat";
    // The base covers the 100 x 10 footprint and 30 m height of the cells stored after it.
    // Generation 1 is the one generation written, so a test asking for another number gets the
    // failure path.
    CPlotFile file(working_.c_str());
    ASSERT_TRUE(file.WriteBase(AcGePoint3d(), AcGePoint3d(100, 10, 0), 30, true, false));
    ASSERT_TRUE(file.WriteGeneration(1, Cells(30), true, true));
  }
  void TearDown() override {
    // The window lives behind a global pointer and would outlast the test, so it is closed while
    // the commands and the host still exist.
    ClosePlotRatioDlg();
    acedRegCmds->removeGroup("KD_PR_TEST");
    PanelHostTest::TearDown();
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  std::string Open(int generation = 1, UINT templ = CPlotRatioDlg::IDD) {
    // Opening happens outside a command run, so its messages are captured here and returned as
    // text. Another template number makes the creation of the window fail.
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
  // Checks the window as it comes up without a volume.dat, then that one changed density survives
  // the close next to three untouched defaults.
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  CString caption;
  g_pPlotRatioDlg->GetWindowText(caption);
  EXPECT_EQ(CString("计算容积率-第1代的基底总面积1000.0平方米"), caption);
  // With a window already open the call answers 1 and ignores its arguments: the checks below
  // still find the ten storeys of generation 1, not anything from "other".
  EXPECT_EQ(1, OpenPlotRatioDlg("other", 2));  // one window only
  // 30 m of height divided by storeys of 3 m gives 10 rows. The columns are four fixed ones and
  // one for each density 15, 20, 25, 30, 35 and 40, which makes 10.
  ASSERT_EQ(10, Table().GetItemCount());
  EXPECT_EQ(10, g_pPlotRatioDlg->m_nColumnCount);
  EXPECT_EQ("10", Cell(9, 0));
  EXPECT_EQ("3", Cell(9, 1));
  EXPECT_EQ("30", Cell(9, 2));
  EXPECT_EQ("1000.0", Cell(9, 3));
  // The ratio is the density times the number of storeys up to that row: 0.15 x 1 = 0.150 in the
  // first row, 0.40 x 10 = 4.000 in the last.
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

// A volume.dat that cannot be written whole is told and the previous one kept.
TEST_F(PlotRatioDlgTest, AFailedSaveIsToldAndKeepsThePreviousFile) {
  Open();
  Run({"@dlg CPlotRatioDlg close"});
  const std::string before = Slurp(install_ + "volume.dat");
  ASSERT_EQ(32u, before.size());
  Open();
  Run({"@dlg CPlotRatioDlg set 549 20"});
  std::string out;
  {
    // The limit of 16 bytes is below the 32 that volume.dat needs, so the save cannot complete.
    // The block lifts the limit before the file is read back and compared.
    FileSizeLimit full(16);
    out = Run({"@dlg CPlotRatioDlg close"});
  }
  EXPECT_NE(std::string::npos, out.find(u8"保存失败")) << out;
  EXPECT_EQ(before, Slurp(install_ + "volume.dat"));
}

// Covers both ways out: Escape, which has to bring the envelope window back, and the destruction
// of the registered modeless windows, which has to clear the global pointer and the registration.
// The envelope window is destroyed at the end because TearDown closes just the plot-ratio window.
TEST_F(PlotRatioDlgTest, HidesTheEnvelopeWindowWhileOpenAndUnloadDestroysIt) {
  ASSERT_TRUE(OpenEnvelopeDlg());
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  EXPECT_FALSE(g_pEnvelopeDlg->IsWindowVisible());
  Run({"@dlg CPlotRatioDlg key escape"});
  EXPECT_EQ(nullptr, g_pPlotRatioDlg);
  EXPECT_TRUE(g_pEnvelopeDlg->IsWindowVisible());
  Open();
  ASSERT_TRUE(IsModelessWindowRegistered(&g_pPlotRatioDlg));
  DestroyModelessWindows();
  EXPECT_EQ(nullptr, g_pPlotRatioDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pPlotRatioDlg));
  DestroyEnvelopeDlg();
}

TEST_F(PlotRatioDlgTest, VolumeDatReadWithAZeroStoreyAsThree) {
  // 1e-6 lies below the 1e-5 under which a storey height reads as 3.0, so the file is still
  // accepted and its densities count: four fixed columns and three densities make 7.
  WriteVolume(install_ + "volume.dat", 1e-6, 10, 30, 10);
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  EXPECT_EQ(3.0, g_pPlotRatioDlg->m_dStoreyHeight);
  EXPECT_EQ(7, g_pPlotRatioDlg->m_nColumnCount);  // 10, 20, 30
}

TEST_F(PlotRatioDlgTest, ShortVolumeDatLeavesTheDefaults) {
  // Ten bytes are one whole double and a quarter of the next. The file is then not used at all, so
  // the storey height stays at its default too, although its eight bytes are there.
  std::ofstream(install_ + "volume.dat", std::ios::binary).write("\0\0\0\0\0\0\x10\x40\0\0", 10);
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  EXPECT_EQ(3.0, g_pPlotRatioDlg->m_dStoreyHeight);
  EXPECT_EQ(15.0, g_pPlotRatioDlg->m_dDensityStart);
  EXPECT_EQ(10, Table().GetItemCount());
}

// volume.dat with any value its edit would not take gives the defaults whole.
TEST_F(PlotRatioDlgTest, DamagedVolumeDatGivesTheDefaults) {
  // Each case spoils one value and leaves the other three acceptable, so a single bad value is
  // shown to discard the whole file: a storey of 4 beside an infinite end density still comes out
  // as 3.0. The storey 2e-5 is just above the 1e-5 limit and therefore is refused instead of being
  // read as 3.0.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const struct {
    const char* name;
    double storey, start, end, step;
  } cases[] = {
      {"end density inf", 4, 10, inf, 5},     {"storey nan", nan, 10, 30, 5},
      {"storey 2e-5", 2e-5, 10, 30, 5},       {"density step 0.0001", 4, 15, 40, 0.0001},
      {"start below 0", 4, -5, 30, 5},        {"end above 100", 4, 10, 150, 5},
      {"storey 1e300", 1e300, 10, 30, 5},     {"negative step", 4, 10, 30, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVolume(install_ + "volume.dat", c.storey, c.start, c.end, c.step);
    const std::string out = Open();
    ASSERT_NE(nullptr, g_pPlotRatioDlg);
    EXPECT_TRUE(Has(out, u8"文件" + install_ + u8"volume.dat不能使用，将使用默认值")) << out;
    EXPECT_EQ(3.0, g_pPlotRatioDlg->m_dStoreyHeight);
    EXPECT_EQ(15.0, g_pPlotRatioDlg->m_dDensityStart);
    EXPECT_EQ(40.0, g_pPlotRatioDlg->m_dDensityEnd);
    EXPECT_EQ(5.0, g_pPlotRatioDlg->m_dDensityStep);
    EXPECT_EQ(10, Table().GetItemCount());
    EXPECT_EQ(10, g_pPlotRatioDlg->m_nColumnCount);
    // The window has to go before the next round, since opening while one exists would return that
    // one and not read the new file.
    ClosePlotRatioDlg();
  }
}

// Typed values the edits let through but the table cannot take (the edits
// themselves stop letters and values beyond their ranges): the window's
// message, and the bad value is not kept.
TEST_F(PlotRatioDlgTest, TypedValuesOutsideTheirLimitsAreRefused) {
  // The storey cases get the range message, not the separate one for a height of 0 m. The step
  // 0.0001 is neither 0, which is allowed, nor at least 0.1.
  const struct {
    const char* name;
    const char* verb;
    const char* message;
  } cases[] = {
      {"density step 0.0001", "set 551 0.0001", u8"密度步长应为0或在0.1到100之间，请重新输入！"},
      {"storey 2e-5", "set 519 0.00002", u8"层高应在1到10000米之间，请重新输入！"},
      {"storey 0.5", "set 519 0.5", u8"层高应在1到10000米之间，请重新输入！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    ASSERT_NE(nullptr, g_pPlotRatioDlg);
    // Refused when used (here the close), not while typed.
    std::string out = Run({std::string("@dlg CPlotRatioDlg ") + c.verb});
    EXPECT_FALSE(Has(out, c.message)) << out;
    out = Run({"@dlg CPlotRatioDlg close"});
    EXPECT_TRUE(Has(out, c.message)) << out;
    EXPECT_NE(nullptr, g_pPlotRatioDlg);
    // The members must still hold the last good values after the refusal.
    EXPECT_GE(g_pPlotRatioDlg->m_dStoreyHeight, 1.0);
    EXPECT_TRUE(g_pPlotRatioDlg->m_dDensityStep == 0 || g_pPlotRatioDlg->m_dDensityStep >= 0.1);
    // The size limits show that the refused values never reached the table: a storey of 0.00002 m
    // would mean 30 / 0.00002 = 1,500,000 rows, and a step of 0.0001 from 15 to 40 would mean
    // 250,000 columns.
    EXPECT_LE(Table().GetItemCount(), 10);
    EXPECT_LE(g_pPlotRatioDlg->m_nColumnCount, 10);
    ClosePlotRatioDlg();
  }
  // In the table: below a metre.
  Open();
  for (const char* bad : {"0.5", "0.0001"}) {
    const std::string out = EditStorey(1, bad);
    EXPECT_TRUE(Has(out, u8"层高应在1到10000米之间，请重新输入！")) << bad << out;
    ASSERT_EQ(10, Table().GetItemCount()) << bad;
    EXPECT_EQ("3", Cell(1, 1)) << bad;
  }
}

// Each change of a density edit rebuilds the columns at once, without a button. The end density
// gets its own column even when the step does not land on it.
TEST_F(PlotRatioDlgTest, DensityRangesRebuildTheColumns) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  // A step of 0 leaves a single density column, so 4 + 1 = 5.
  Run({"@dlg CPlotRatioDlg set 551 0"});
  EXPECT_EQ(5, g_pPlotRatioDlg->m_nColumnCount);
  EXPECT_EQ(10, Table().GetItemCount());
  // From 15 in steps of 2 there are 13 densities up to 39, then the end value 40: 4 + 14 = 18
  // columns.
  Run({"@dlg CPlotRatioDlg set 551 2"});
  EXPECT_EQ(18, g_pPlotRatioDlg->m_nColumnCount);  // 15, 17, ..., 39 and 40
  EXPECT_TRUE(Table().IsReadOnlyColumn(17));  // added after the opening
  // 15, 22, 29, 36 and then the end value 40: 4 + 5 = 9 columns.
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
  // With the second storey at 5 m the sums run 3, 8, 11 and on to 29 at the ninth storey. A tenth
  // of 3 m would reach 32 and pass the 30 m maximum, so the table loses a row; setting the 5 back
  // to 3 makes room for it again.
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
  // Zero, negative, or past the maximum: the table as it was, told once
  // (the next button, 导出表格, tells nothing again).
  for (const char* bad : {"0", "-2", "31", "28"}) {
    // The cancelled file choice is queued before the click on the export button, so the export
    // ends without writing. The two outputs are joined because the count of one box has to hold
    // over both steps.
    std::string told = EditStorey(1, bad) + Run({"@file cancel", "@dlg CPlotRatioDlg click 547"});
    EXPECT_EQ(1u, Count(told, "] -> ")) << bad << told;
    ASSERT_EQ(10, Table().GetItemCount()) << bad;
    EXPECT_EQ("3", Cell(1, 1)) << bad;
  }
}

TEST_F(PlotRatioDlgTest, StoreyHeightZeroRefusedWhenUsedNotWhileTyping) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  // 30 / 1.5 gives 20 storeys. With 4 m there are 7, ending at 28 m, because an eighth would reach
  // 32.
  std::string out = Run({"@dlg CPlotRatioDlg set 519 1.5"});
  EXPECT_FALSE(Has(out, u8"输入层高为0米，请重新输入！")) << out;
  EXPECT_EQ(20, Table().GetItemCount());
  out = Run({"@dlg CPlotRatioDlg set 519 4"});
  EXPECT_EQ(7, Table().GetItemCount());
  EXPECT_EQ("28", Cell(6, 2));
  // A 0 may be the start of a number still being typed, so it brings no message and the table
  // stays on the last good height of 4 m. Control 2 below is the standard cancel button, whose
  // click makes the window use the value and refuse it.
  out = Run({"@dlg CPlotRatioDlg set 519 0"});
  EXPECT_FALSE(Has(out, u8"输入层高为0米，请重新输入！")) << out;
  EXPECT_EQ(4.0, g_pPlotRatioDlg->m_dStoreyHeight);
  EXPECT_EQ(7, Table().GetItemCount());
  out = Run({"@dlg CPlotRatioDlg click 2"});
  EXPECT_TRUE(Has(out, u8"输入层高为0米，请重新输入！")) << out;
  EXPECT_NE(nullptr, g_pPlotRatioDlg);
  EXPECT_EQ(4.0, g_pPlotRatioDlg->m_dStoreyHeight);
}

TEST_F(PlotRatioDlgTest, DrawsTheTableOnItsLayer) {
  // The drawn texts take their heights from the main window, so they are set before the command
  // runs; the title is checked for the 5 below.
  g_pMainDlg->m_dTitleTextHeight = 5;
  g_pMainDlg->m_dTextHeight = 2.5;
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  Run({"@dlg CPlotRatioDlg set 549 30"});  // columns 30, 35, 40
  AcDbObjectIdArray ids;
  // Escape at the point prompt: the command reports an error, draws nothing and still has to show
  // the window it hid.
  Run({"KDDRAWVOLTABLE", "\x1b"});
  EXPECT_EQ(RTERROR, g_result);
  EXPECT_EQ(0, GetObjIdArrOnLayer("KD_RZ_BLT", ids));
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());

  Run({"KDDRAWVOLTABLE", "100,200"});
  EXPECT_EQ(RTNORM, g_result);
  // The lines to expect come from a header and ten storeys, 11 in all, and from seven columns:
  // four fixed ones and the densities 30, 35 and 40. That gives 11 + 1 + 7 + 1 = 20 lines and 1 +
  // 7 x 11 = 78 texts.
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
  // 11 rules, the left border, 7 column edges and the bottom line.
  EXPECT_EQ(20, GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LINE"));
  // The title and 7 texts on each of 11 lines.
  ASSERT_EQ(78, GetObjIdArrOnLayer("KD_RZ_BLT", ids, "TEXT"));
  // The table is 150 wide and starts at the picked x of 100, so the centred title is expected at
  // 100 + 75 = 175, and 10 above the picked y of 200.
  const double W = 70 + 20 * 4;
  bool title = false;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* text = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(text, ids[i], AcDb::kForRead));
    if (CString(text->textStringConst()) == "容 积 率 表") {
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
  // The check answers with the text of what it objects to, so an empty string is the passing
  // result.
  EXPECT_EQ("", KdDxfCheck(saved));
}

TEST_F(PlotRatioDlgTest, ShowCommandAnswersWhetherTheWindowWasShown) {
  Run({"KDSHOWDGX"});
  EXPECT_EQ(RTERROR, g_result);
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  // The button's entry is unknown here: refused, the window comes back.
  Run({"@dlg CPlotRatioDlg click 552"});
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
  // Hidden by hand so that the command has something to do; the window was already visible after
  // the refused button.
  g_pPlotRatioDlg->ShowWindow(SW_HIDE);
  Run({"KDSHOWDGX"});
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
}

TEST_F(PlotRatioDlgTest, FailuresLeaveNoWindowOrAnEmptyTable) {
  // Two different failures: without a dialog template no window remains, whereas an unknown
  // generation leaves the window open with an empty table. The draw command must answer RTERROR in
  // both states.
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

namespace {

// Three columns of two 10 x 10 cells, 3, 6 and 9 m high from left to right.
CPlotCellArray Columns() {
  // Each height is shared by two neighbouring cells. Six cells therefore have to come out as three
  // outlines, which tells merged regions apart from cells drawn one by one.
  CPlotCellArray cells;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r) {
      AcGePoint3dArray pts;
      pts.append(AcGePoint3d(c * 10, r * 10, 0));
      pts.append(AcGePoint3d(c * 10 + 10, r * 10, 0));
      pts.append(AcGePoint3d(c * 10 + 10, r * 10 + 10, 0));
      pts.append(AcGePoint3d(c * 10, r * 10 + 10, 0));
      cells.Add(CPlotCell(pts, 3.0 * (c + 1)));
    }
  return cells;
}

// Thicknesses of the KD_RZ_BLT polylines, sorted.
std::vector<double> Thicknesses() {
  // The thickness of an outline is its height, so the list shows which levels were drawn and how
  // often. It is sorted because the order of the entities is not part of what is tested. An entity
  // that does not open is left out and shows up as a shorter list.
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LWPOLYLINE");
  std::vector<double> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbPolyline* pl = nullptr;
    if (acdbOpenObject(pl, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    out.push_back(pl->thickness());
    pl->close();
  }
  std::sort(out.begin(), out.end());
  return out;
}

class ContourTest : public PlotRatioDlgTest {
 protected:
  void SetUp() override {
    PlotRatioDlgTest::SetUp();
    if (HasFatalFailure()) return;
    // Replaces the working file the base fixture wrote. The maximum of 9 m gives three storeys of
    // 3 m, whose tops match the heights of the three columns.
    CPlotFile file(working_.c_str());
    ASSERT_TRUE(file.WriteBase(AcGePoint3d(), AcGePoint3d(30, 20, 0), 9, true, false));
    ASSERT_TRUE(file.WriteGeneration(1, Columns(), true, true));
    std::ofstream colours(install_ + "colorDef.dat", std::ios::binary);
    // Four entries with a band height of 3 each, which the legend turns into the ranges 0-3 up to
    // 9-12.
    for (int i = 1; i <= 4; ++i) colours << "COLORBEGIN|" << i << "|3|" << 10 * i << "\r\n";
  }
  // Counts entities of one type on the layer and hides the text-searching Count inside this
  // fixture. The tests pass "*" for entities of whatever type.
  int Count(const char* type) {
    AcDbObjectIdArray ids;
    return GetObjIdArrOnLayer("KD_RZ_BLT", ids, type);
  }
};

}  // namespace

TEST_F(ContourTest, WithoutTheWindowNothingIsDrawn) {
  for (const char* cmd : {"KDDRAWDGY", "KDDRAWDGX", "KDGDTL"}) {
    // Reset in each round, so that the RTERROR comes from this command and not from the one
    // before.
    g_result = 0;
    Run({cmd});
    EXPECT_EQ(RTERROR, g_result) << cmd;
  }
  EXPECT_EQ(0, Count("*"));
}

TEST_F(ContourTest, ByRegionByLevelAndPlainOutlines) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  ASSERT_EQ(3, g_pPlotRatioDlg->m_storeyHeights.GetSize());
  Run({"KDDRAWDGY", ""});  // Enter: by region
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
  EXPECT_EQ(std::vector<double>({3, 6, 9}), Thicknesses());
  EXPECT_EQ(3, Count("REGION"));  // one cap per outline, at its top
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LWPOLYLINE");
  for (int i = 0; i < ids.length(); ++i) {
    CString tag;
    EXPECT_TRUE(GetXdata(ids[i], "kdblt", 10000, 1000, tag));
  }
  int colour = -1;
  // Group 62 is the colour of an entity and 0 in it means BYBLOCK, so the outline must carry a
  // colour of its own kind.
  ASSERT_TRUE(GetEntData(ids[0], 62, colour));
  EXPECT_NE(0, colour);

  // The layer is emptied before each further command, because the thickness and region counts look
  // at everything on it.
  EraseSs(ids);
  GetObjIdArrOnLayer("KD_RZ_BLT", ids, "REGION");
  EraseSs(ids);
  Run({"KDDRAWDGY", "C", "A"});
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_EQ(std::vector<double>({3, 6, 9}), Thicknesses());

  GetObjIdArrOnLayer("KD_RZ_BLT", ids);
  EraseSs(ids);
  // 10 is above the 9 m maximum, so it is answered with the message and the prompt comes again; 6
  // is then taken and gives the single outline at that level.
  std::string out = Run({"KDDRAWDGY", "C", "S", "10", "6"});
  EXPECT_TRUE(Has(out, u8"高度值不能大于最大高度9.000000!")) << out;
  EXPECT_EQ(std::vector<double>({6}), Thicknesses());

  GetObjIdArrOnLayer("KD_RZ_BLT", ids);
  EraseSs(ids);
  out = Run({"KDDRAWDGX"});
  EXPECT_EQ(RTNORM, g_result);
  EXPECT_TRUE(Has(out, u8"输出完成!")) << out;
  EXPECT_EQ(std::vector<double>({3, 6, 9}), Thicknesses());
  EXPECT_EQ(0, Count("REGION"));

  const std::string saved = ::testing::TempDir() + "kd_plotratio_contours.dxf";
  ASSERT_EQ(Acad::eOk, host_->Database()->dxfOut(saved.c_str()));
  EXPECT_EQ("", KdDxfCheck(saved));
}

TEST_F(ContourTest, CancelledPromptsDrawNothing) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  // Leaves the command at each depth of its prompts. An empty answer differs by prompt: at the
  // first it chooses drawing by region, at the height it cancels like Escape.
  for (std::vector<std::string> lines : {std::vector<std::string>{"KDDRAWDGY", "\x1b"},
                                         {"KDDRAWDGY", "C", "\x1b"},
                                         {"KDDRAWDGY", "C", "S", "\x1b"},
                                         {"KDDRAWDGY", "C", "S", ""}}) {
    g_result = 0;
    Run(lines);
    EXPECT_EQ(RTERROR, g_result) << lines.size();
    EXPECT_TRUE(g_pPlotRatioDlg->IsWindowVisible());
  }
  EXPECT_EQ(0, Count("*"));
}

TEST_F(ContourTest, LegendOfTheColourBands) {
  g_pMainDlg->m_dTitleTextHeight = 1;  // heights - 1 of 0: the defaults
  g_pMainDlg->m_dTextHeight = 0.5;
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  Run({"KDGDTL", "\x1b"});
  EXPECT_EQ(RTERROR, g_result);
  EXPECT_EQ(0, Count("*"));
  Run({"KDGDTL", "0,0"});
  EXPECT_EQ(RTNORM, g_result);
  // 6 rules, 3 verticals and 4 swatches.
  EXPECT_EQ(13, Count("LWPOLYLINE"));
  EXPECT_EQ(4, Count("HATCH"));
  AcDbObjectIdArray ids;
  ASSERT_EQ(7, GetObjIdArrOnLayer("KD_RZ_BLT", ids, "TEXT"));
  // Keyed by the text itself, so each position and height can be looked up whatever order the
  // entities were drawn in.
  std::map<std::string, AcGePoint3d> texts;
  std::map<std::string, double> heights;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* text = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(text, ids[i], AcDb::kForRead));
    texts[text->textStringConst()] = text->alignmentPoint();
    heights[text->textStringConst()] = text->height();
    text->close();
  }
  ASSERT_TRUE(texts.count("高度图例"));
  // The title is centred over a grid 25 wide, hence 12.5. The 15 of height is split by 6 rules
  // into five rows of 3; the first row is the heading, so the band 0-3 lies between -3 and -6 with
  // its middle at -4.5.
  EXPECT_NEAR(12.5, texts["高度图例"].x, 1e-9);
  EXPECT_NEAR(5, texts["高度图例"].y, 1e-9);
  EXPECT_DOUBLE_EQ(3.0, heights["高度图例"]);
  ASSERT_TRUE(texts.count("0-3"));
  EXPECT_NEAR(17, texts["0-3"].x, 1e-9);
  EXPECT_NEAR(-4.5, texts["0-3"].y, 1e-9);
  EXPECT_DOUBLE_EQ(1.5, heights["0-3"]);
  EXPECT_TRUE(texts.count("9-12"));
  // The grid: 25 wide, 15 high.
  AcDbExtents box;
  GetObjIdArrOnLayer("KD_RZ_BLT", ids, "LWPOLYLINE");
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[i], AcDb::kForRead));
    AcDbExtents ext;
    if (e->getGeomExtents(ext) == Acad::eOk) box.addExt(ext);
    e->close();
  }
  EXPECT_NEAR(25, box.maxPoint().x - box.minPoint().x, 1e-9);
  EXPECT_NEAR(15, box.maxPoint().y - box.minPoint().y, 1e-9);
}

namespace {

int Boxes(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("] -> "); at != std::string::npos; at = out.find("] -> ", at + 1)) ++n;
  return n;
}

// Gives 0 when nothing has the focus, which matches none of the control numbers the tests compare
// it with.
int FocusedControl() {
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

// A missing file gives an empty vector, which differs from any four expected values and fails the
// comparison cleanly. Bytes beyond the last whole double are dropped.
std::vector<double> Volume(const std::string& path) {
  const std::string bytes = Slurp(path);
  std::vector<double> v(bytes.size() / 8);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
  return v;
}

}  // namespace

// Keys typed as a person types: the edit shows them as typed (it is never
// written back while typed), no box comes while typing, and the close takes
// the value or, refused, stays open with the edit selected after one box.
TEST_F(PlotRatioDlgTest, KeysTypedStayAsTypedAndTheCloseTakesOrRefusesThem) {
  // The keys pass through values that would be refused if they were judged one by one: "0.15"
  // starts as 0 and 0.1, and "99.5" starts as 9, which is below the start density of 15. No box
  // may appear for these.
  const struct {
    int control;
    const char* keys;
    const char* refusal;  // the close's message; nullptr: taken
    std::vector<double> saved;
  } cases[] = {
      {551, "0.15", nullptr, {3, 15, 40, 0.15}},
      {551, "1.5", nullptr, {3, 15, 40, 1.5}},
      {551, "0.099", u8"密度步长应为0或在0.1到100之间，请重新输入！", {}},
      {519, "1.5", nullptr, {1.5, 15, 40, 5}},
      {519, "12.5", nullptr, {12.5, 15, 40, 5}},
      {519, "1.05", nullptr, {1.05, 15, 40, 5}},
      {549, "1.05", nullptr, {3, 1.05, 40, 5}},
      {550, "99.5", nullptr, {3, 15, 99.5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " typed " + c.keys);
    // An earlier case may have stored its values, so the file is removed to let each case start
    // from the defaults.
    std::remove((install_ + "volume.dat").c_str());
    Open();
    ASSERT_NE(nullptr, g_pPlotRatioDlg);
    std::string out = Run({"@dlg CPlotRatioDlg type " + std::to_string(c.control) + " " + c.keys});
    EXPECT_EQ(0, Boxes(out)) << out;
    CString shown;
    g_pPlotRatioDlg->GetDlgItemText(c.control, shown);
    EXPECT_EQ(c.keys, std::string(shown));
    out = Run({"@dlg CPlotRatioDlg close"});
    if (c.refusal != nullptr) {
      EXPECT_NE(nullptr, g_pPlotRatioDlg);
      EXPECT_TRUE(Has(out, c.refusal)) << out;
      EXPECT_EQ(1, Boxes(out)) << out;
      EXPECT_EQ(c.control, FocusedControl());
      // The values the window opened with, stored as they were taken; not the refused one.
      EXPECT_EQ((std::vector<double>{3, 15, 40, 5}), Volume(install_ + "volume.dat"));
      // The user's close was refused and left the window open; this call has to end it all the
      // same, or the next case would go on with the refused text.
      ClosePlotRatioDlg();
    } else {
      EXPECT_EQ(nullptr, g_pPlotRatioDlg) << out;
      EXPECT_EQ(c.saved, Volume(install_ + "volume.dat"));
    }
  }
}

// The drawing closing and the unload cannot stay open: every value volume.dat
// keeps is taken, a refused one keeps its saved value, named on a line.
TEST_F(PlotRatioDlgTest, DrawingClosingAndUnloadSaveEveryValueTheyCanTake) {
  for (bool drawing : {true, false}) {
    SCOPED_TRACE(drawing ? "drawing closes" : "unload");
    // The stored values differ from the defaults, so a refused edit falling back to its saved
    // value can be told from one falling back to the default. 4.5 and 12 are taken, the step 0.05
    // and the empty end density are refused, which leaves 4.5, 12, 30 and 10.
    WriteVolume(install_ + "volume.dat", 3.5, 10, 30, 10);
    Open();
    ASSERT_NE(nullptr, g_pPlotRatioDlg);
    Run({"@dlg CPlotRatioDlg type 519 4.5", "@dlg CPlotRatioDlg type 551 0.05", "@dlg CPlotRatioDlg type 549 12",
         "@dlg CPlotRatioDlg set 550 "});
    std::string out;
    if (drawing) {
      out = Run({"@new", "@doc 1", "@close"});
    } else {
      headless::BeginCapture();
      DestroyModelessWindows();
      out = headless::EndCapture();
    }
    EXPECT_EQ(nullptr, g_pPlotRatioDlg);
    EXPECT_EQ((std::vector<double>{4.5, 12, 30, 10}), Volume(install_ + "volume.dat"));
    EXPECT_TRUE(Has(out, u8"密度步长\"0.05\"未保存：密度步长应为0或在0.1到100之间，请重新输入！")) << out;
    EXPECT_TRUE(Has(out, u8"密度(%)至\"\"未保存：请输入一个数字。")) << out;
  }
}

// The buttons that use the values start nothing while one is refused.
TEST_F(PlotRatioDlgTest, RefusedValuesStartNoCommand) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  for (const char* button : {"525", "587", "588"}) {
    SCOPED_TRACE(button);
    // No command body returns into g_result while a value is refused, so the -1 has to survive the
    // click.
    g_result = -1;
    Run({"@dlg CPlotRatioDlg type 551 0.05"});
    const std::string out = Run({std::string("@dlg CPlotRatioDlg click ") + button});
    EXPECT_EQ(1, Boxes(out)) << out;
    EXPECT_EQ(-1, g_result) << out;
    EXPECT_EQ(551, FocusedControl());
    // Puts a valid step back, so that the next button meets a newly typed bad value.
    Run({"@dlg CPlotRatioDlg set 551 5"});
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_prFailAt = 0;
int (*g_prFailBody)() = nullptr;
// Armed inside the command, so allocations the host makes before it do not count. An exception
// from the body skips the last line and leaves the countdown set, which is why the tests also
// clear g_failIn after Run.
void FailingPlotRatioCmd() {
  g_failIn = g_prFailAt;
  g_result = g_prFailBody();
  g_failIn = 0;
}

// The edit of row 1's storey to 5, as the table's label edit ends, with the
// g_prFailAt-th allocation failing.
bool g_prRanThrough = false;
void FailingStoreyEdit() {
  g_prRanThrough = false;
  const CString text("5");
  // Done before the countdown starts, because a label edit has already put its text into the cell
  // when the window hears of it.
  g_pPlotRatioDlg->m_table.SetItemText(1, 1, text);
  g_failIn = g_prFailAt;
  g_pPlotRatioDlg->StoreyEdited(1, text);
  // A countdown still above 0 means the chosen allocation was never reached. The exchange reads
  // and disarms in one step; if the edit throws, this line is skipped and the flag stays false.
  g_prRanThrough = g_failIn.exchange(0) > 0;
}

// A storey edited in the table while an allocation of its rebuild fails (each
// in turn): the export that follows writes the table whole, as it was before
// the edit or as the edit made it, never the rows rebuilt before the failure.
TEST_F(PlotRatioDlgTest, AnExportAfterAFailedRebuildWritesTheWholeTable) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  const std::string xls = install_ + "ratio.xls";
  const auto exported = [&] {
    // The old file goes first, so an export that writes nothing cannot pass by leaving the
    // previous sheet to be read.
    std::remove(xls.c_str());
    Run({"@file " + xls + "|type=3", "@dlg CPlotRatioDlg click 547"});
    std::string sheet;
    EXPECT_TRUE(oleauto::ReadZipEntry(xls, "xl/worksheets/sheet1.xml", sheet));
    return sheet;
  };
  const std::string before = exported();
  EditStorey(1, "5");
  const std::string after = exported();
  // If both sheets were equal, matching either of them in the loop would prove nothing.
  ASSERT_NE(before, after);
  acedRegCmds->addCommand("KD_PR_TEST", "KDPREDIT", "KDPREDIT", ACRX_CMD_MODAL, FailingStoreyEdit);
  int failed = 0;
  // The step grows with n: 1 to 8 one by one, then 10, 12, 14, 16, 19 and so on. This tests the
  // early allocations closely and keeps the number of runs small later.
  for (long n = 1;; n += 1 + n / 8) {
    EditStorey(1, "3");
    g_prFailAt = n;
    const std::string out = Run({"KDPREDIT"});
    g_failIn = 0;
    const bool ranThrough = g_prRanThrough;
    const std::string sheet = exported();
    ASSERT_TRUE(sheet == before || sheet == after) << "allocation " << n << out;
    // Without the out-of-memory message the edit must have gone through. Either the countdown was
    // not used up, which ends the loop, or the failure was absorbed on the way and the loop goes
    // on.
    if (!Has(out, u8"内存不足")) {
      ASSERT_EQ(after, sheet) << "allocation " << n << out;
      if (ranThrough) break;
      continue;
    }
    ++failed;
  }
  EXPECT_GT(failed, 10);
}

// Row 1's cell edit ending with 4, reported to the window as the editor
// reports it, with the g_prFailAt-th allocation failing.
void FailingStoreyReport() {
  // Sends the window the same notification the table's editor would. SendMessage returns after the
  // handling is over, so the text and the structure on the stack live long enough. The countdown
  // covers the sending alone, not the building of the structure.
  CString text("4");
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = g_pPlotRatioDlg->m_table.m_hWnd;
  info.hdr.idFrom = CPlotRatioDlg::IDC_TABLE;
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = 1;
  info.item.iSubItem = 1;
  info.item.pszText = text.GetBuffer();
  info.item.cchTextMax = text.GetLength();
  g_failIn = g_prFailAt;
  g_pPlotRatioDlg->SendMessage(WM_NOTIFY, CPlotRatioDlg::IDC_TABLE, (LPARAM)&info);
  g_prRanThrough = g_failIn.exchange(0) > 0;
}

// After a storey edit failed part way (the table part built, or its cell
// showing the refused text), another row edited to the height it has leaves
// every storey as the window held it.
TEST_F(PlotRatioDlgTest, AStoreyEditAfterAFailedOneKeepsTheOtherStoreys) {
  Open();
  ASSERT_NE(nullptr, g_pPlotRatioDlg);
  acedRegCmds->addCommand("KD_PR_TEST", "KDPRREPORT", "KDPRREPORT", ACRX_CMD_MODAL, FailingStoreyReport);
  const CStoreyHeightArray& s = g_pPlotRatioDlg->m_storeyHeights;
  const auto storeys = [&] { return std::vector<double>(s.GetData(), s.GetData() + s.GetSize()); };
  int failed = 0;
  for (long n = 1;; n += 1 + n / 8) {
    EditStorey(1, "5");
    g_prFailAt = n;
    const std::string out = Run({"KDPRREPORT"});
    g_failIn = 0;
    if (g_prRanThrough) break;
    ASSERT_TRUE(Has(out, u8"内存不足")) << "allocation " << n << out;
    ++failed;
    const std::vector<double> held = storeys();
    ASSERT_TRUE(held == std::vector<double>({3, 5, 3, 3, 3, 3, 3, 3, 3}) ||
                held == std::vector<double>({3, 4, 3, 3, 3, 3, 3, 3, 3, 3}))
        << "allocation " << n << out;
    const bool edited = Table().GetItemCount() > 2;  // a row the click can edit
    // Row 2 already holds 3 m, so this edit changes nothing and the storeys must equal the copy
    // taken just before.
    EditStorey(2, "3");
    ASSERT_EQ(held, storeys()) << "allocation " << n << out;
    if (!edited) continue;
    ASSERT_EQ((int)held.size(), Table().GetItemCount()) << "allocation " << n;
    // The cell has to agree with the height the window holds, whichever of the two survived the
    // failure.
    EXPECT_EQ(held[1] == 5 ? "5" : "4", Cell(1, 1)) << "allocation " << n;
  }
  // Every allocation of the edit failed once (the window's dispatch makes none).
  EXPECT_GT(failed, 1);
}

// Whichever allocation of the drawn table, the outlines or the legend fails,
// the command's guard ends it and the window it hid is shown again.
TEST_F(ContourTest, AFailedAllocationInADrawingCommandShowsTheWindowAgain) {
  Open();
  CPlotRatioDlg* dlg = g_pPlotRatioDlg;
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_PR_TEST", "KDPRFAIL", "KDPRFAIL", ACRX_CMD_MODAL, FailingPlotRatioCmd);
  struct Case {
    const char* name;
    int (*body)();
    std::vector<std::string> answers;
  };
  for (const Case& c : {Case{"table", c_kdDrawVolTable, {"0,0"}}, Case{"outlines", c_kdDrawDgy, {"C", "A"}},
                        Case{"legend", c_kdgdtl, {"0,0"}}}) {
    g_prFailBody = c.body;
    int guarded = 0;
    // Grows by about half each round: 1, 2, 4, 7, 11, 17. The loop normally ends when a run shows
    // no out-of-memory message; the upper bound keeps a command that fails each time from looping
    // forever.
    for (g_prFailAt = 1; g_prFailAt < 1000000; g_prFailAt = g_prFailAt * 3 / 2 + 1) {
      std::vector<std::string> lines{"KDPRFAIL"};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      g_failIn = 0;
      if (!Has(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.name << " " << g_prFailAt << "\n" << out;
      // Shown by hand after a failed check, so that one missing restore is not reported again in
      // the following rounds.
      if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
    }
    // Makes sure the failures really happened; a body that ran through at once would otherwise
    // pass without testing anything.
    EXPECT_GE(guarded, 3) << c.name;
    EXPECT_TRUE(dlg->IsWindowVisible()) << c.name;
  }
}

}  // namespace
#endif
