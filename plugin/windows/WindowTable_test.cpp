// The window insolation table: its hour scale and row colours, and the table
// drawn from a window analysis window in both layouts, with and without
// time spans, and the ways out of its prompts.
#include "WindowTable.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "TextSpec.h"
#include "WindowTableTestSupport.h"
#include "DxfCheck.h"

using namespace windraw_test;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Left undefined under a sanitizer, where the failed-allocation test skips itself.
#define KD_FAILING_NEW 1
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;
#endif

namespace {

const double kHead = 12.0 / 7;  // header height for U = 1

// The cases cover the rounding steps: 8:00-15:30 counts 7 hours, then 8 for the broken one, and is
// even already. An empty period on a full hour must stay at 0 hours.
TEST(WindowTableRules, HourScale) {
  struct Case {
    int s, e, h0, b;
  } cases[] = {
      {480, 960, 8, 8},  // 8:00-16:00
      {570, 910, 9, 8},  // 9:30-15:10: 6, +1 broken hour, +1 even
      {720, 720, 12, 0}, // same whole hour
      {480, 900, 8, 8},  // 8:00-15:00: 7 made even
      {480, 930, 8, 8},  // 8:00-15:30: 7 + 1
  };
  for (const Case& c : cases) {
    CWindowHourScale s = WindowTableHourScale(c.s, c.e);
    EXPECT_EQ(c.h0, s.m_nFirstHour) << c.s << "-" << c.e;
    EXPECT_EQ(c.b, s.m_nHours) << c.s << "-" << c.e;
  }
}

TEST(WindowTableRules, RowColour) {
  CUIntArray colours;
  // Hour h gets 100 + h, so an expected colour names the hour it came from: 102 is hour 2 and 123
  // the last entry. No entry is 0, so 0 can stand for a text without a duration.
  for (int h = 0; h < 24; ++h) colours.Add(h == 0 ? 254 : 100 + h);
  struct Case {
    const char* text;
    int colour;
  } cases[] = {
      {"0", 254}, {"", 0}, {"2:05(10:00 - 12:05)", 102}, {"125", 102},
      {"0:59", 254}, {"(08:00 - 09:00)", 0}, {"30:00", 123},  // past the table: last colour
  };
  for (const Case& c : cases) EXPECT_EQ(c.colour, LitTextColour(c.text, colours)) << c.text;
}

class WindowTableTest : public WindowDrawTest {
 protected:
  WindowTableTest() : WindowDrawTest("wintable") {}
  // C1 with two storeys, C2 with one, U = 1, title height 2, Beijing time.
  CWindowAnalysisDlg* OpenTwoGroups(int start, int end, bool withDot = true) {
    AddWindowGroup(1, 0, 2);
    AddWindowGroup(2, 30, 1);
    CWindowAnalysisDlg* dlg = Open();
    if (dlg == nullptr) return nullptr;
    // Text height and unit scale of 1 make the table's unit 1, so expected widths and offsets can
    // be read straight off the factors in the drawing code.
    g_pMainDlg->m_dTextHeight = 1;
    g_pMainDlg->m_dTitleTextHeight = 2;
    dlg->m_dUnitScale = 1;
    dlg->m_bSolarTime = 0;
    dlg->m_nCumulative = 1;
    // The Beijing pair is enough, because with m_bSolarTime at 0 the table does not read the solar
    // minutes.
    dlg->m_params.m_nStartMinBj = start;
    dlg->m_params.m_nEndMinBj = end;
    if (withDot) {
      EnsureLinetype("dot");
      SetSysVar("CELTYPE", "ByLayer");
    }
    return dlg;
  }
};

// The corner is (0, 100), so y falls from 100 by the header's 12/7 and then by 1.6 a row; row
// centres lie 0.8, 2.4 and 4.0 under the header. The period 9:30-15:10 gives a scale of 8 hours
// from 9:00.
TEST_F(WindowTableTest, BothEndsWithSpans) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(570, 910);
  ASSERT_NE(nullptr, dlg);
  dlg->m_bShowSpans = 1;
  // The last text of a row sets its colour and bars: 0:30 is hour 0, 2:05 is hour 2 and the empty
  // one gives colour 0. The three left-end intervals widen their column but give no bars.
  SetTexts(0, 0, "2:30(09:30 - 10:00 11:00 - 12:00 13:00 - 14:00)", "1:00(10:00 - 11:00)",
           "0:30(09:30 - 10:00)");
  SetTexts(0, 1, "0", "", "2:05(10:00 - 12:05)");
  SetTexts(1, 0, "", "", "");
  std::string out = Run({"KDWINTABLE", "0,100"});
  EXPECT_TRUE(Has(out, u8"回车退出 / 选择窗户S / 指定表格左上角位置：")) << out;
  EXPECT_TRUE(dlg->IsWindowVisible());

  // Widths: three intervals in the left column give 40, one in the others 24.
  const double w[6] = {6, 8, 40, 24, 24, 10.4};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[i], dlg->m_dTableColWidth[i], 1e-9) << i;
  // 6 + 40 + 24 + 24 + 10.4; the sill column of 8 is not part of it.
  EXPECT_NEAR(104.4, dlg->m_dTableRefWidth, 1e-9);
  // Left end of the hour scale: the first five columns make 102, plus the margin of 0.4.
  const double x0 = 102.4;

  std::vector<Drawn> all = DrawnOnLayer();
  const Drawn* title = FindText(all, u8"窗 户 日 照 分 析 表 (累计、北京时、左右端)");
  ASSERT_NE(nullptr, title);
  EXPECT_TRUE(Near(title->pts[0], 52.2, 102.5));
  const Drawn* note = FindText(all, u8"(单位: 小时)");
  ASSERT_NE(nullptr, note);
  EXPECT_TRUE(Near(note->pts[0], 104.4 + 1.04, 102.5));

  // x is the middle of a column: the full-window column starts at 6 + 8 + 40 + 24 = 78 and is 24
  // wide, hence 90. Hour labels stand 0.4 + 1.08 above the foot of the header.
  struct Cell {
    const char* text;
    double x, y;
    int colour;
  } cells[] = {
      {u8"编号", 3, 100 - kHead / 2, 256},
      {u8"左端日照时间", 34, 100 - kHead / 2, 256},
      {u8"满窗日照时间", 90, 100 - kHead / 2, 256},
      {"10:00", x0 + 1.2, 100 - kHead + 1.48, 256},
      {"16:00", x0 + 8.4, 100 - kHead + 1.48, 256},
      {"C1-1", 3, 100 - kHead - 0.8, 254},
      {"1.200", 10, 100 - kHead - 0.8, 254},
      {"1:00(10:00 - 11:00)", 66, 100 - kHead - 0.8, 254},
      {"C1-2", 3, 100 - kHead - 2.4, 2},
      {"4.200", 10, 100 - kHead - 2.4, 2},
      {"2:05(10:00 - 12:05)", 90, 100 - kHead - 2.4, 2},
      {"C2-1", 3, 100 - kHead - 4.0, 0},
  };
  for (const Cell& c : cells) {
    const Drawn* t = FindText(all, c.text);
    ASSERT_NE(nullptr, t) << c.text;
    EXPECT_TRUE(Near(t->pts[0], c.x, c.y)) << c.text << " " << t->pts[0].x << "," << t->pts[0].y;
    EXPECT_EQ(c.colour, t->colour) << c.text;
  }
  // Labels start at 10:00 and go on by two hours, so these marks stay without one.
  EXPECT_EQ(nullptr, FindText(all, "9:00"));
  EXPECT_EQ(nullptr, FindText(all, "11:00"));

  // Lines: header 2, rows 3, frame 7, ticks 17 and the baseline.
  EXPECT_EQ(30, Count(all, "line"));
  int ticks = 0;
  for (const Drawn& d : all)
    if (d.kind == "line" && d.colour == 2) ++ticks;
  // The 17 ticks and the baseline share colour 2, which the frame and row lines do not have.
  EXPECT_EQ(18, ticks);

  // Bars and hour lines.
  std::vector<const Drawn*> bars, hourLines;
  for (const Drawn& d : all) {
    // Bars have a constant width and hour lines have none, which tells the two kinds of polyline
    // apart.
    if (d.kind != "pline") continue;
    (d.width > 0 ? bars : hourLines).push_back(&d);
  }
  ASSERT_EQ(2u, bars.size());
  EXPECT_TRUE(Near(bars[0]->pts[0], x0 + 0.6, 100 - kHead - 0.8));
  EXPECT_TRUE(Near(bars[0]->pts[1], x0 + 1.2, 100 - kHead - 0.8));
  // 10:00 is 60 minutes past 9:00 and 12:05 is 185; at 0.02 a minute that makes 1.2 and 3.7.
  EXPECT_TRUE(Near(bars[1]->pts[0], x0 + 1.2, 100 - kHead - 2.4));
  EXPECT_TRUE(Near(bars[1]->pts[1], x0 + 3.7, 100 - kHead - 2.4));
  for (const Drawn* b : bars) {
    EXPECT_NEAR(1.2, b->width, 1e-9);
    EXPECT_EQ(1, b->colour);
  }
  ASSERT_EQ(9u, hourLines.size());
  for (size_t j = 0; j < hourLines.size(); ++j) {
    EXPECT_TRUE(Near(hourLines[j]->pts[0], x0 + 1.2 * j, 100 - kHead)) << j;
    // The hour lines end under the third row, 3 * 1.6 = 4.8 below the header.
    EXPECT_TRUE(Near(hourLines[j]->pts[1], x0 + 1.2 * j, 100 - kHead - 4.8)) << j;
    EXPECT_EQ(251, hourLines[j]->colour);
    EXPECT_EQ("DOT", hourLines[j]->linetype);
    EXPECT_NEAR(0.05, hourLines[j]->ltscale, 1e-12);
  }
  ExpectSavesClean(host_, "kd_window_table");
}

// A drawing without the "dot" line type: the table loads it from the host's
// standard line types, silently, and the saved drawing defines its pattern.
TEST_F(WindowTableTest, HourLinesLoadTheDotLinetype) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(480, 960, false);
  ASSERT_NE(nullptr, dlg);
  AcDbLinetypeTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, host_->Database()->getLinetypeTable(table, AcDb::kForRead));
  // Without this check the test could pass on a line type that was there from the start.
  ASSERT_FALSE(table->has("dot"));
  table->close();
  SetTexts(0, 0, "0", "0", "3:00(08:00 - 11:00)");
  std::string out = Run({"KDWINTABLE", "0,0"});
  EXPECT_FALSE(Has(out, u8"找不到线型")) << out;
  EXPECT_FALSE(Has(out, u8"已加载")) << out;
  std::vector<const Drawn*> hourLines;
  std::vector<Drawn> all = DrawnOnLayer();
  for (const Drawn& d : all)
    if (d.kind == "pline" && d.width == 0) hourLines.push_back(&d);
  ASSERT_EQ(9u, hourLines.size());
  for (const Drawn* d : hourLines) EXPECT_EQ("DOT", d->linetype);
  ExpectSavesClean(host_, "kd_window_table_dot");
  // Group code 49 holds the pattern lengths, where 0 is a dot and a negative value a gap.
  const KdOutsideRun pattern =
      KdRunEzdxfScript("lt = ezdxf.readfile(sys.argv[1]).linetypes.get('DOT')\n"
                       "print(lt.dxf.description)\n"
                       "print([t.value for t in lt.pattern_tags.tags if t.code == 49])\n",
                       {::testing::TempDir() + "kd_window_table_dot.dxf"});
  EXPECT_EQ("Dots 5 apart\n[0.0, -5.0]\n", pattern.out) << pattern.Report();
}

TEST_F(WindowTableTest, WithoutSpansDurationsOnly) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(480, 960);
  ASSERT_NE(nullptr, dlg);
  dlg->m_bShowSpans = 0;
  // FindText compares whole texts, so finding "2:30" shows that the bracketed spans were dropped.
  // With no spans in the text there is no interval to draw, hence no bars, and the fixed count of
  // 1 makes the text columns 16 wide.
  SetTexts(0, 0, "2:30(09:30 - 10:00 11:00 - 12:00 13:00 - 14:00)", "0", "3:00(08:00 - 11:00)");
  Run({"KDWINTABLE", "0,0"});
  const double w[6] = {6, 8, 16, 16, 16, 10.4};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[i], dlg->m_dTableColWidth[i], 1e-9) << i;
  std::vector<Drawn> all = DrawnOnLayer();
  EXPECT_NE(nullptr, FindText(all, "2:30"));
  EXPECT_NE(nullptr, FindText(all, "3:00"));
  for (const char* label : {"9:00", "11:00", "13:00", "15:00"})
    EXPECT_NE(nullptr, FindText(all, label)) << label;
  for (const Drawn& d : all) EXPECT_FALSE(d.kind == "pline" && d.width > 0) << "a bar";
}

TEST_F(WindowTableTest, WaysOut) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(480, 960);
  ASSERT_NE(nullptr, dlg);
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"KDWINTABLE", ""}, nullptr},
      {{"KDWINTABLE", "X"}, nullptr},
      {{"KDWINTABLE", "S", ""}, u8"选择的所有窗户不在列表中，无法绘制表格!"},
  };
  for (const Case& c : cases) {
    // Hidden first, so that a visible window afterwards is the command's doing.
    dlg->ShowWindow(SW_HIDE);
    std::string out = Run(c.lines);
    if (c.message) {
      EXPECT_TRUE(Has(out, c.message)) << out;
    }
    EXPECT_TRUE(dlg->IsWindowVisible()) << c.lines[1];
    EXPECT_TRUE(DrawnOnLayer().empty()) << c.lines[1];
  }
}

TEST_F(WindowTableTest, SelectionReportsUnlistedWindows) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(480, 960);
  ASSERT_NE(nullptr, dlg);
  // Added after the window was opened, so the list holds two of the three blocks that ALL picks.
  AddWindowGroup(3, 60, 1);  // not in the window's list
  std::string out = Run({"KDWINTABLE", "S", "ALL", "", "0,0"});
  EXPECT_TRUE(Has(out, u8"选择要绘制表格的窗户:")) << out;
  EXPECT_TRUE(Has(out, u8"共选择3个窗户，1个不在列表中!")) << out;
  EXPECT_TRUE(Has(out, u8"请点取窗户日照表左上角:")) << out;
  std::vector<Drawn> all = DrawnOnLayer();
  EXPECT_NE(nullptr, FindText(all, "C1-2"));
  EXPECT_NE(nullptr, FindText(all, "C2-1"));
}

// No analysis window is open here, so the entry returns before its first prompt and can be called
// directly.
TEST_F(WindowTableTest, NoWindowNothingHappens) {
  EXPECT_EQ(RTNORM, winmodi_drawtable());
  EXPECT_TRUE(DrawnOnLayer().empty());
}

const TestLispFn kFns[] = {{"winmodi_drawtable", winmodi_drawtable}};
// Application entry that offers winmodi_drawtable as a LISP function once the test below has
// loaded it.
AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

// The window's buttons "表格" and "立面" reach the table and the elevation.
TEST_F(WindowTableTest, ButtonsDrawTableAndElevation) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(480, 960);
  ASSERT_NE(nullptr, dlg);
  ASSERT_TRUE(kdhost::LoadApplication("wintabletest", TestEntry));
  std::string out = Run({"@dlg CWindowAnalysisDlg click 301", "0,0"});
  EXPECT_TRUE(Has(out, u8"指定表格左上角位置：")) << out;
  EXPECT_NE(nullptr, FindText(DrawnOnLayer(), u8"满窗日照时间"));
  EXPECT_TRUE(dlg->IsWindowVisible());
  out = Run({"@dlg CWindowAnalysisDlg click 303", "0,-100"});
  EXPECT_TRUE(Has(out, u8"请点取窗户立面图左下角:")) << out;
  EXPECT_NE(nullptr, FindText(DrawnOnLayer(), u8"(累计日照时间、北京时、左右端)"));
  EXPECT_TRUE(dlg->IsWindowVisible());
}

#ifdef KD_FAILING_NEW
long g_failAt = 0;
// The table with the g_failAt-th allocation of its body made to fail.
void FailingTableCommand() {
  // Armed right before the body, so that the count starts with the table's own allocations. A
  // failure that throws passes over the reset below, which is why the test clears the counter
  // itself after the run.
  g_failIn = g_failAt;
  DrawTableCommand();
  g_failIn = 0;
}
#endif

// Whichever allocation of the table fails, the command's guard ends it and
// the window it was hidden for is shown again.
TEST_F(WindowTableTest, AFailedAllocationInTheTableShowsTheWindowAgain) {
#ifndef KD_FAILING_NEW
  GTEST_SKIP() << "allocations cannot be made to fail under a sanitizer";
#else
  CWindowAnalysisDlg* dlg = OpenTwoGroups(480, 960);
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_WD_TEST", "KDFAILTABLE", "KDFAILTABLE", ACRX_CMD_MODAL, FailingTableCommand);
  int guarded = 0;
  // The steps grow by about half (1, 2, 4, 7, 11, 17, ...), which samples early and late
  // allocations without a run for each. The loop ends at the first run without the abort message,
  // when the count lies past the last allocation.
  for (g_failAt = 1; g_failAt < 1000000; g_failAt = g_failAt * 3 / 2 + 1) {
    dlg->ShowWindow(SW_HIDE);
    const std::string out = Run({"KDFAILTABLE", "0,0"});
    g_failIn = 0;
    if (!Has(out, u8"内存不足，命令 KDFAILTABLE 已中止")) break;  // the whole table was drawn
    ++guarded;
    EXPECT_TRUE(dlg->IsWindowVisible()) << g_failAt << "\n" << out;
  }
  // Keeps the test from passing when the very first run already went through.
  EXPECT_GE(guarded, 5);
#endif
}

class WindowTableCentreTest : public WindowTableTest {
 protected:
  // Rule 1 in sysset.dat makes the same command draw the centre layout.
  void PrepareInstall() override { WriteRule(1); }
};

// From 12:00 to 12:00 the scale has 0 hours, yet both bars are still drawn; they run past its end
// because the drawing code does not cut them to the scale.
TEST_F(WindowTableCentreTest, CentreLayoutWithAZeroHourScale) {
  CWindowAnalysisDlg* dlg = OpenTwoGroups(720, 720);
  ASSERT_NE(nullptr, dlg);
  dlg->m_nCumulative = 0;
  dlg->m_bShowSpans = 1;
  SetTexts(0, 0, "", "", "1:00(12:00 - 12:30 12:40 - 13:10)");
  std::string out = Run({"KDWINTABLE", "S", "ALL", "", "0,0"});
  EXPECT_TRUE(Has(out, u8"点取窗户日照表左上角:")) << out;
  // The centre prompt is contained in the both-ends prompt, so the check above would pass for
  // either; this one tells them apart.
  EXPECT_FALSE(Has(out, u8"请点取窗户日照表左上角:")) << out;

  // Full column (2 intervals) 32 wide, the others empty, a 0.8 wide scale.
  const double w[6] = {6, 8, 32, 0, 0, 0.8};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[i], dlg->m_dTableColWidth[i], 1e-9) << i;
  // 6 + 32 + 0.8, without the sill column; the title adds its 8 back and stands at 46.8 / 2 =
  // 23.4.
  const double W = 38.8;
  std::vector<Drawn> all = DrawnOnLayer();
  const Drawn* title = FindText(all, u8"窗户日照分析表(连续、北京时、中心点)");
  ASSERT_NE(nullptr, title);
  EXPECT_TRUE(Near(title->pts[0], (W + 8) / 2, 5));
  EXPECT_NE(nullptr, FindText(all, u8"(单位:小时)"));
  const Drawn* full = FindText(all, u8"满窗日照时间");
  ASSERT_NE(nullptr, full);
  EXPECT_TRUE(Near(full->pts[0], 30, -kHead / 2));
  EXPECT_EQ(nullptr, FindText(all, u8"左端日照时间"));
  EXPECT_NE(nullptr, FindText(all, "1:00(12:00 - 12:30 12:40 - 13:10)"));
  // One tick, a zero baseline, no label, one hour line; the bars start at 12:00.
  int ticks = 0, hourLines = 0, bars = 0;
  for (const Drawn& d : all) {
    ticks += d.kind == "line" && d.colour == 2;
    hourLines += d.kind == "pline" && d.width == 0;
    bars += d.kind == "pline" && d.width > 0;
  }
  EXPECT_EQ(2, ticks);
  EXPECT_EQ(1, hourLines);
  EXPECT_EQ(2, bars);
}

}  // namespace
