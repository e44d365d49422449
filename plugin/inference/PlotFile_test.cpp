#include "PlotFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "EnvelopeTestSupport.h"
#include "headless.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

CPlotCellArray Squares(int count) {
  CPlotCellArray cells;
  for (int i = 0; i < count; ++i) {
    CPlotCell c(envelope_test::Rect(i, 0, i + 1, 1), 30);
    c.m_dHeight = 12.5;
    cells.Add(c);
  }
  return cells;
}

class PlotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "plotfile_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

}  // namespace

TEST_F(PlotFileTest, BaseAndInterfaceKeepSixDecimalsAndCrLf) {
  CPlotFile f(path_.c_str());
  ASSERT_TRUE(f.WriteBase(AcGePoint3d(0, 1.5, 9), AcGePoint3d(60, 40, 0), 100, true, false));
  ASSERT_TRUE(f.WriteInterface(2, 3, 4, 2.0, 120, false, true));
  EXPECT_EQ("#BASE|0.000000|1.500000|60.000000|40.000000|100.000000|1\r\n"
            "#INTERFACE|2|3|4|2.000000|120|0\r\n",
            Slurp(path_));
  AcGePoint3d lo, hi;
  double h;
  bool cum;
  ASSERT_TRUE(f.ReadBase(lo, hi, h, cum));
  EXPECT_EQ(AcGePoint3d(0, 1.5, 0), lo);
  EXPECT_TRUE(cum);
  int p, b, w, m;
  double s;
  ASSERT_TRUE(f.ReadInterface(p, b, w, s, m, cum));
  EXPECT_EQ(4, w);
  EXPECT_EQ(120, m);
  EXPECT_FALSE(cum);
}

TEST_F(PlotFileTest, GenerationsPackAndReadBack) {
  CPlotFile f(path_.c_str());
  ASSERT_TRUE(f.WriteBase(AcGePoint3d(), AcGePoint3d(), 0, true, false));
  ASSERT_TRUE(f.WriteGeneration(1, Squares(12), true, true));
  const std::string text = Slurp(path_);
  // Outline lines of 5, 5 and 2 cells, one height line.
  EXPECT_NE(std::string::npos, text.find("#PTBEGIN\r\n0#0*1#0*1#1*0#1|1#0*2#0*2#1*1#1|"));
  int outlineLines = 0, cellsSeen = 0;
  {
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line == "#PTBEGIN\r") inside = true;
      else if (line == "#PTEND\r") inside = false;
      else if (inside) {
        ++outlineLines;
        cellsSeen = (int)std::count(line.begin(), line.end(), '|') + 1;
      }
    }
  }
  EXPECT_EQ(3, outlineLines);
  EXPECT_EQ(2, cellsSeen);
  EXPECT_NE(std::string::npos, text.find("#PLOTBEGIN|1\r\n30#12.5|30#12.5"));

  ASSERT_TRUE(f.WriteGeneration(2, Squares(45), false, true));
  CPlotCellArray cells;
  EXPECT_FALSE(f.ReadGeneration(2, cells));  // 45 heights over 12 outlines
  ASSERT_TRUE(f.ReadGeneration(1, cells));
  ASSERT_EQ(12, cells.GetSize());
  EXPECT_EQ(30.0, cells[3].m_dMaxHeight);
  EXPECT_EQ(12.5, cells[3].m_dHeight);
  EXPECT_EQ(AcGePoint3d(4, 1, 0), cells[3].m_points[2]);
  int n = 0;
  ASSERT_TRUE(f.ReadMaxGeneration(n));
  EXPECT_EQ(2, n);

  CPlotFile g((path_ + "45").c_str());
  ASSERT_TRUE(g.WriteGeneration(1, Squares(45), false, false));
  const std::string heights = Slurp(path_ + "45");
  std::remove((path_ + "45").c_str());
  EXPECT_EQ(3, CountLines(heights, "30#")) << heights;  // 20, 20, 5 cells: 3 lines
}

TEST_F(PlotFileTest, MissingAndEmptySections) {
  CPlotFile f(path_.c_str());
  headless::BeginCapture();
  EXPECT_FALSE(f.WriteGeneration(1, Squares(2), true, true));
  const std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("无法打开文件!")));
  EXPECT_FALSE(std::ifstream(path_).good());
  EXPECT_FALSE(f.WriteGeneration(1, CPlotCellArray(), true, false));
  EXPECT_FALSE(f.WriteSteps(CSolarStepArray(), false));

  ASSERT_TRUE(f.WriteBase(AcGePoint3d(), AcGePoint3d(), 0, true, false));
  CPlotCellArray cells;
  EXPECT_TRUE(f.ReadGeneration(1, cells));
  EXPECT_EQ(0, cells.GetSize());
  int n = 7;
  EXPECT_TRUE(f.ReadMaxGeneration(n));
  EXPECT_EQ(0, n);
  ASSERT_TRUE(f.WriteGeneration(1, Squares(2), true, true));
  headless::BeginCapture();
  EXPECT_FALSE(f.ReadGeneration(3, cells));
  EXPECT_NE(std::string::npos, headless::EndCapture().find("HeightArr size is not equal to ptArrArr!"));
}

TEST_F(PlotFileTest, RangesStepsAndWindowsRoundTrip) {
  CPlotFile f(path_.c_str());
  CPlotOutlineArray outlines;
  CPlotHeightArray heights;
  outlines.Add(envelope_test::Rect(0, 0, 60.25, 40));
  heights.Add(30);
  ASSERT_TRUE(f.WritePlotRanges(outlines, heights, false));
  EXPECT_NE(std::string::npos, Slurp(path_).find("4|30|0#0|60.25#0|60.25#40|0#40\r\n"));
  CSolarStepArray steps;
  obstruction_test::WinterSteps(480, 960, 30, steps);
  ASSERT_TRUE(f.WriteSteps(steps, true));
  CEnvelopeWindowArray windows;
  envelope_test::NorthWindows(2, true, windows);
  windows[1].m_litIntervals.RemoveAll();
  ASSERT_TRUE(f.WriteWindows(windows, true));
  EXPECT_NE(std::string::npos, Slurp(path_).find("#WINBEGIN|130|70|3|1|5\r\n\r\n#WINEND"));

  CPlotOutlineArray o2;
  CPlotHeightArray h2;
  ASSERT_TRUE(f.ReadPlotRanges(o2, h2));
  ASSERT_EQ(1, o2.GetSize());
  EXPECT_EQ(4, o2[0].length());
  EXPECT_EQ(30.0, h2[0]);
  CSolarStepArray s2;
  ASSERT_TRUE(f.ReadSteps(s2));
  ASSERT_EQ(steps.GetSize(), s2.GetSize());
  EXPECT_NEAR(steps[3].m_dCotAltitude, s2[3].m_dCotAltitude, 1e-6);
  CEnvelopeWindowArray w2;
  ASSERT_TRUE(f.ReadWindows(w2));
  ASSERT_EQ(2, w2.GetSize());
  EXPECT_EQ(1, w2[0].m_litIntervals.GetSize());
  EXPECT_EQ(960, w2[0].m_litIntervals[0].m_nEnd);
  EXPECT_EQ(0, w2[1].m_litIntervals.GetSize());
  EXPECT_TRUE(w2[1].m_bCumulative);
  EXPECT_EQ(5, w2[1].m_nStep);
}

TEST_F(PlotFileTest, LowerCaseKeywordsAndLfAreRead) {
  Put(path_, "#base|1|2|3|4|5|0\n#ptbegin\n0#0*1#0*1#1\n#ptend\n#plotbegin|1\n9#8\n#plotend\n");
  CPlotFile f(path_.c_str());
  AcGePoint3d lo, hi;
  double h;
  bool cum = true;
  ASSERT_TRUE(f.ReadBase(lo, hi, h, cum));
  EXPECT_FALSE(cum);
  EXPECT_EQ(5.0, h);
  CPlotCellArray cells;
  ASSERT_TRUE(f.ReadGeneration(1, cells));
  ASSERT_EQ(1, cells.GetSize());
  EXPECT_EQ(8.0, cells[0].m_dHeight);
}

// Damaged sections are refused whole.
TEST_F(PlotFileTest, DamagedSectionsAreRefused) {
  struct Case {
    const char* name;
    const char* text;
    int section;  // 0 ranges, 1 windows, 2 steps, 3 generation 1, 4 interface
  };
  const Case cases[] = {
      {"negative point count", "#PTARRBEGIN\n-1|30|0#0|1#0\n#PTARREND\n", 0},
      {"count beyond fields", "#PTARRBEGIN\n9|30|0#0|1#0|1#1\n#PTARREND\n", 0},
      {"bad coordinate", "#PTARRBEGIN\n3|30|0#0|x#0|1#1\n#PTARREND\n", 0},
      {"step below one", "#WINBEGIN|0|0|3|1|0\n480|600\n#WINEND\n", 1},
      {"interval ends first", "#WINBEGIN|0|0|3|1|5\n600|480\n#WINEND\n", 1},
      {"text minute", "#WINBEGIN|0|0|3|1|5\n480|noon\n#WINEND\n", 1},
      {"step beyond int", "#WINBEGIN|0|0|3|1|1e10\n480|600\n#WINEND\n", 1},
      {"minute not a number", "#WINBEGIN|0|0|3|1|5\n480|nan\n#WINEND\n", 1},
      {"count beyond int", "#PTARRBEGIN\n1e10|30|0#0|1#0\n#PTARREND\n", 0},
      {"text in a step", "#TAMBERBEGIN\n1#2#x#4\n#TAMBEREND\n", 2},
      {"text height", "#PTBEGIN\n0#0*1#0*1#1\n#PTEND\n#PLOTBEGIN|1\n9#high\n#PLOTEND\n", 3},
      {"text spacing", "#INTERFACE|1|1|1|wide|120|1\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(path_, c.text);
    CPlotFile f(path_.c_str());
    CPlotOutlineArray o;
    CPlotHeightArray h;
    CEnvelopeWindowArray w;
    CSolarStepArray s;
    CPlotCellArray cells;
    int a, b, d, m;
    double sp;
    bool cum;
    headless::BeginCapture();
    switch (c.section) {
      case 0: EXPECT_FALSE(f.ReadPlotRanges(o, h)); EXPECT_EQ(0, o.GetSize()); break;
      case 1: EXPECT_FALSE(f.ReadWindows(w)); EXPECT_EQ(0, w.GetSize()); break;
      case 2: EXPECT_FALSE(f.ReadSteps(s)); break;
      case 3: EXPECT_FALSE(f.ReadGeneration(1, cells)); break;
      case 4: EXPECT_FALSE(f.ReadInterface(a, b, d, sp, m, cum)); break;
    }
    headless::EndCapture();
  }
}
