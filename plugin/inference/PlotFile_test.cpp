/*
 * Tests the envelope files from both sides: what the writers put on disk is compared byte for byte
 * and read back, and hand-made damaged text is given to the readers. The fast paths (one-pass
 * reading, the export, number parsing and formatting) are held against slower plain ones on random
 * values with fixed seeds. Other tests cover writes that fail or are refused, which must leave the
 * old file untouched, and working files that belong to one process. Calls expected to print a
 * message mostly run between BeginCapture and EndCapture, so that the text can be searched or kept
 * out of the test log.
 */
#include "PlotFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EnvelopeTestSupport.h"
#include "PlotFileTestSupport.h"
#include "UnitsAndPaths.h"
#include "FileSizeLimitTesting.h"
#include "headless.h"
#include "kdfiles.h"

namespace {

// Binary, so CR LF stays visible to the comparisons. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file, and the bytes land as given: "\n" stays a bare LF. The stream closes on
// return, so a reader may open the path at once.
void Put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A line shorter than the prefix does not match. Lines keep their '\r', which matters only to a
// prefix that reaches the line's end.
int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// Unit squares in a row: square i spans x from i to i + 1 and y from 0 to 1. Each writes its
// height pair as "30#12.5", the text the tests below look for.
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
    // Named after the running test, so tests of this fixture do not touch each other's file.
    path_ = ::testing::TempDir() + "plotfile_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
    // A run that broke off may have left the file; the tests that append or expect no file need a
    // clean start.
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

}  // namespace

// The last argument of a write is append: false starts the file, true adds to it. The two flags
// differ on purpose, 1 in the base and 0 in the interface, so a reader that took the other line's
// flag would show.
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
  // The 9 given as z was not written, so z comes back as 0.
  EXPECT_EQ(AcGePoint3d(0, 1.5, 0), lo);
  EXPECT_TRUE(cum);
  int p, b, w, m;
  double s;
  ASSERT_TRUE(f.ReadInterface(p, b, w, s, m, cum));
  EXPECT_EQ(4, w);
  EXPECT_EQ(120, m);
  EXPECT_FALSE(cum);
}

// Twelve cells need three outline lines (5, 5, 2) but a single height line, and forty-five need
// three height lines (20, 20, 5); both counts end in a line that is not full.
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
      // getline drops the LF only, so the keywords are compared with their CR.
      if (line == "#PTBEGIN\r") inside = true;
      else if (line == "#PTEND\r") inside = false;
      else if (inside) {
        ++outlineLines;
        // Overwritten for each outline line, so the last one's count remains. Trailing separators
        // are trimmed, hence cells are the '|' plus one: cells 10 and 11 give one '|' and 2.
        cellsSeen = (int)std::count(line.begin(), line.end(), '|') + 1;
      }
    }
  }
  EXPECT_EQ(3, outlineLines);
  EXPECT_EQ(2, cellsSeen);
  EXPECT_NE(std::string::npos, text.find("#PLOTBEGIN|1\r\n30#12.5|30#12.5"));

  // Written without its own outlines, so the 45 heights have to match the 12 outlines already in
  // the file. The append is accepted; the mismatch is found by the reader.
  ASSERT_TRUE(f.WriteGeneration(2, Squares(45), false, true));
  CPlotCellArray cells;
  EXPECT_FALSE(f.ReadGeneration(2, cells));  // 45 heights over 12 outlines
  // The mismatch in generation 2 does not spoil generation 1, and the highest number below still
  // counts both.
  ASSERT_TRUE(f.ReadGeneration(1, cells));
  ASSERT_EQ(12, cells.GetSize());
  EXPECT_EQ(30.0, cells[3].m_dMaxHeight);
  EXPECT_EQ(12.5, cells[3].m_dHeight);
  // Square 3 spans x from 3 to 4; its point 2 is the corner opposite the first.
  EXPECT_EQ(AcGePoint3d(4, 1, 0), cells[3].m_points[2]);
  int n = 0;
  ASSERT_TRUE(f.ReadMaxGeneration(n));
  EXPECT_EQ(2, n);

  CPlotFile g((path_ + "45").c_str());
  ASSERT_TRUE(g.WriteGeneration(1, Squares(45), false, false));
  const std::string heights = Slurp(path_ + "45");
  std::remove((path_ + "45").c_str());
  // No outlines were asked for, and each height line begins with a cell's maximum of 30, so the
  // prefix counts exactly the height lines.
  EXPECT_EQ(3, CountLines(heights, "30#")) << heights;  // 20, 20, 5 cells: 3 lines
}

TEST_F(PlotFileTest, MissingAndEmptySections) {
  CPlotFile f(path_.c_str());
  headless::BeginCapture();
  // Appending needs a file that is already there: the write fails, tells so, and must not create
  // one.
  EXPECT_FALSE(f.WriteGeneration(1, Squares(2), true, true));
  const std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("无法打开文件!")));
  EXPECT_FALSE(std::ifstream(path_).good());
  // Empty arrays are refused even by a write that would start a new file.
  EXPECT_FALSE(f.WriteGeneration(1, CPlotCellArray(), true, false));
  EXPECT_FALSE(f.WriteSteps(CSolarStepArray(), false));

  ASSERT_TRUE(f.WriteBase(AcGePoint3d(), AcGePoint3d(), 0, true, false));
  CPlotCellArray cells;
  // A file with neither outlines nor heights is read successfully as no cells. Compare generation
  // 3 further down, where outlines exist without heights for it, and the reading fails.
  EXPECT_TRUE(f.ReadGeneration(1, cells));
  EXPECT_EQ(0, cells.GetSize());
  // Starts at 7 so that the 0 below can only come from the reader.
  int n = 7;
  EXPECT_TRUE(f.ReadMaxGeneration(n));
  EXPECT_EQ(0, n);
  ASSERT_TRUE(f.WriteGeneration(1, Squares(2), true, true));
  headless::BeginCapture();
  EXPECT_FALSE(f.ReadGeneration(3, cells));
  EXPECT_NE(std::string::npos, headless::EndCapture().find("HeightArr size is not equal to ptArrArr!"));
}

// Three kinds of block in one file, each found by its own reader whatever stands before it.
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
  // A window without lit intervals writes a blank line between its keywords; it must come back as
  // no interval, not as one from 0 to 0.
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
  // Reals are written to six decimals, so a computed cotangent comes back near, not equal.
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

// Keywords in lower case and lines ended by LF alone must read like the writer's own form.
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

// Damaged numbers and shapes, each refused whole by its reader with the line named.
TEST_F(PlotFileTest, DamagedInputsNameTheirLine) {
  const std::string cells = "#PTBEGIN\n0#0*1#0*1#1\n#PTEND\n";
  struct Case {
    const char* name;
    std::string text;
    int reader;  // 0 ranges, 1 windows, 2 steps, 3 generation 1, 4 interface, 5 base, 6 highest, 7 whole
    // Counted from 1, blank lines included. 0 stands for a fault of the file as a whole, such as
    // fewer generations than #PLOTCOUNT declares; a block without its end names the last line
    // read.
    int line;
    const char* reason;
  };
  // The reasons separate unreadable from out of bounds. As a minute, 2000000000 fits an int and is
  // out of range, while a step of 1e10 fits no int and is an invalid number. Text, nan and inf are
  // invalid too; a finite 1e300 is out of range.
  const Case cases[] = {
      {"negative point count", "#PTARRBEGIN\n-1|30|0#0|1#0\n#PTARREND\n", 0, 2, "数目与内容不符"},
      {"count beyond fields", "#PTARRBEGIN\n9|30|0#0|1#0|1#1\n#PTARREND\n", 0, 2, "数目与内容不符"},
      {"count beyond int", "#PTARRBEGIN\n1e10|30|0#0|1#0\n#PTARREND\n", 0, 2, "数值无效"},
      {"bad coordinate", "#PTARRBEGIN\n3|30|0#0|x#0|1#1\n#PTARREND\n", 0, 2, "数值无效"},
      {"step below one", "#WINBEGIN|0|0|3|1|0\n480|600\n#WINEND\n", 1, 1, "数值超出范围"},
      {"step beyond int", "#WINBEGIN|0|0|3|1|1e10\n480|600\n#WINEND\n", 1, 1, "数值无效"},
      {"interval ends first", "#WINBEGIN|0|0|3|1|5\n600|480\n#WINEND\n", 1, 2, "时段次序错误"},
      {"text minute", "#WINBEGIN|0|0|3|1|5\n480|noon\n#WINEND\n", 1, 2, "数值无效"},
      {"minute not a number", "#WINBEGIN|0|0|3|1|5\n480|nan\n#WINEND\n", 1, 2, "数值无效"},
      {"text in a step", "#TAMBERBEGIN\n1#2#x#4\n#TAMBEREND\n", 2, 2, "数值无效"},
      {"text height", cells + "#PLOTBEGIN|1\n9#high\n#PLOTEND\n", 3, 5, "数值无效"},
      {"text spacing", "#INTERFACE|1|1|1|wide|120|1\n", 4, 1, "数值无效"},
      {"interval of two billion minutes", "#WINBEGIN|0|0|3|1|5\n0|2000000000\n#WINEND\n", 1, 2, "数值超出范围"},
      {"interval before the day", "#WINBEGIN|0|0|3|1|5\n-5|600\n#WINEND\n", 1, 2, "数值超出范围"},
      {"intervals overlapping", "#WINBEGIN|0|0|3|1|5\n480|600|590|700\n#WINEND\n", 1, 2, "时段次序错误"},
      {"window without its end", "#WINBEGIN|0|0|3|1|5\n480|600\n", 1, 2, "文件不完整"},
      {"window point infinite", "#WINBEGIN|inf|0|3|1|5\n480|600\n#WINEND\n", 1, 1, "数值无效"},
      {"base extent 5e7", "#BASE|0|0|50000000|10|30|1\n", 5, 1, "数值超出范围"},
      {"base height nan", "#BASE|0|0|60|40|nan|1\n", 5, 1, "数值无效"},
      {"base corners swapped", "\n#BASE|60|0|0|40|30|1\n", 5, 2, "数值超出范围"},
      {"interface spacing inf", "#INTERFACE|1|1|1|inf|120|1\n", 4, 1, "数值无效"},
      {"interface minutes beyond the edit", "#INTERFACE|1|1|1|2|20000|1\n", 4, 1, "数值超出范围"},
      {"plot height nan", "#PTARRBEGIN\n3|nan|0#0|1#0|1#1\n#PTARREND\n", 0, 2, "数值无效"},
      {"plot point 1e300", "#PTARRBEGIN\n3|30|0#0|1e300#0|1#1\n#PTARREND\n", 0, 2, "数值超出范围"},
      {"plots without their end", "#PTARRBEGIN\n3|30|0#0|1#0|1#1\n", 0, 2, "文件不完整"},
      {"step azimuth 1e300", "#TAMBERBEGIN\n1e300#1#480#0.5\n#TAMBEREND\n", 2, 2, "数值超出范围"},
      {"step minute after the day", "#TAMBERBEGIN\n1#1#1500#0.5\n#TAMBEREND\n", 2, 2, "数值超出范围"},
      {"cell height inf", cells + "#PLOTBEGIN|1\n30#inf\n#PLOTEND\n", 3, 5, "数值无效"},
      {"cell height 1e10", cells + "#PLOTBEGIN|1\n1e10#3\n#PLOTEND\n", 3, 5, "数值超出范围"},
      {"cell point nan", "#PTBEGIN\n0#0*nan#0*1#1\n#PTEND\n#PLOTBEGIN|1\n30#3\n#PLOTEND\n", 3, 2, "数值无效"},
      {"heights without their end", cells + "#PLOTBEGIN|1\n30#3\n", 3, 5, "文件不完整"},
      {"outlines without their end", "#PTBEGIN\n0#0*1#0*1#1\n", 3, 2, "文件不完整"},
      {"generation two billion", cells + "#PLOTBEGIN|2000000000\n30#3\n#PLOTEND\n", 6, 0, "数目与内容不符"},
      {"generation number 1e10", cells + "#PLOTBEGIN|1e10\n30#3\n#PLOTEND\n", 6, 4, "数值无效"},
      {"fewer generations than counted", "#PLOTCOUNT|2\n" + cells + "#PLOTBEGIN|1\n30#3\n#PLOTEND\n", 7, 0,
       "文件不完整"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(path_, c.text);
    // A new object for each case, so the error checked below cannot be left over from the one
    // before.
    CPlotFile f(path_.c_str());
    CPlotOutlineArray o;
    CPlotHeightArray h;
    CEnvelopeWindowArray w;
    CSolarStepArray steps;
    CPlotCellArray cellsRead;
    CPlotFileContents all;
    AcGePoint3d lo, hi;
    int a, b, d, m;
    double sp, height;
    bool cum;
    headless::BeginCapture();
    // Starts as true: a case whose reader number matches no branch would fail below instead of
    // passing unnoticed.
    bool read = true;
    switch (c.reader) {
      case 0: read = f.ReadPlotRanges(o, h); break;
      case 1: read = f.ReadWindows(w); break;
      case 2: read = f.ReadSteps(steps); break;
      case 3: read = f.ReadGeneration(1, cellsRead); break;
      case 4: read = f.ReadInterface(a, b, d, sp, m, cum); break;
      case 5: read = f.ReadBase(lo, hi, height, cum); break;
      case 6: read = f.ReadMaxGeneration(a); break;
      case 7: read = f.ReadAll(all); break;
    }
    const std::string printed = headless::EndCapture();
    EXPECT_FALSE(read);
    EXPECT_EQ(c.line, f.Error().line);
    EXPECT_EQ(CString(c.reason), f.Error().reason);
    EXPECT_NE(std::string::npos, printed.find(path_)) << printed;
    // A refused file leaves no partial result, even when the damage comes after sound lines.
    EXPECT_EQ(0, o.GetSize() + w.GetSize() + steps.GetSize() + cellsRead.GetSize());
    // The whole file is refused by the one-pass reader too.
    EXPECT_FALSE(CPlotFile(path_.c_str()).ReadAll(all));
  }
}

namespace {

// A working file of gens generations of count cells, heights drawn at random.
void WriteRandomGenerations(const std::string& path, int gens, int count, std::mt19937& rng) {
  // The range starts just below zero, so a small negative current height is possible as well.
  std::uniform_real_distribution<double> height(-0.001, 45);
  CPlotFile f(path.c_str());
  // A failed ASSERT leaves this helper, not the calling test, which would then go on with an
  // incomplete file.
  ASSERT_TRUE(f.WriteBase(AcGePoint3d(-3.5, 0, 0), AcGePoint3d(60.25, 40, 0), 45, false, false));
  CPlotCellArray cells = Squares(count);
  for (int g = 1; g <= gens; ++g) {
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
      cells[i].m_dMaxHeight = 45;
      cells[i].m_dHeight = height(rng);
    }
    // Generation 1 alone carries the outlines; the later ones are heights over the same cells.
    ASSERT_TRUE(f.WriteGeneration(g, cells, g == 1, true));
  }
}

// The export as the sections were written before: each read from the
// working file and appended to the project, generation after generation.
bool PlainExport(const CString& working, const CString& project, const CEnvelopeProjectHead& head) {
  // The slow reference for ExportEnvelopeProject. The test compares bytes, so sections, order and
  // number format all have to agree with the export: a section added there is needed here too.
  CPlotFile in(working), out(project);
  AcGePoint3d lo, hi;
  double height;
  bool cumulative;
  int n = 0;
  if (!in.ReadBase(lo, hi, height, cumulative) || !in.ReadMaxGeneration(n)) return false;
  // WriteBase starts the file and the rest append. The || chain keeps the sections in this order
  // and stops at the first failure.
  if (!out.WriteBase(lo, hi, height, cumulative, false) ||
      !out.WriteInterface(head.plots, head.buildings, head.windows, head.spacing, head.minutes, cumulative, true) ||
      !out.WriteGenerationCount(n, true) || !out.WritePlotRanges(*head.outlines, *head.heightsMetres, true) ||
      !out.WriteSteps(*head.steps, true) || !out.WriteWindows(*head.envelopeWindows, true))
    return false;
  for (int g = 1; g <= n; ++g) {
    CPlotCellArray cells;
    if (!in.ReadGeneration(g, cells) || !out.WriteGeneration(g, cells, g == 1, true)) return false;
  }
  return true;
}

}  // namespace

// The one-pass reader and export against the section readers, generation by
// generation, on random heights.
TEST_F(PlotFileTest, OnePassReadingAndExportEqualThePlainOnes) {
  std::mt19937 rng(7);
  // 23 cells fill neither a height line (20 and 3) nor the last outline line (5, 5, 5, 5 and 3),
  // so line breaks are part of the comparison.
  WriteRandomGenerations(path_, 40, 23, rng);
  CPlotFile file(path_.c_str());
  CPlotFileContents all;
  ASSERT_TRUE(file.ReadAll(all));
  ASSERT_EQ(40, all.maxGeneration);
  for (int g = 1; g <= 40; ++g) {
    CPlotCellArray fast, plain;
    ASSERT_TRUE(all.Cells(g, fast));
    ASSERT_TRUE(file.ReadGeneration(g, plain));
    ASSERT_EQ(plain.GetSize(), fast.GetSize());
    for (INT_PTR i = 0; i < plain.GetSize(); ++i) {
      // Exact equality is right here: both readers parse the same digits.
      EXPECT_EQ(plain[i].m_dHeight, fast[i].m_dHeight);
      EXPECT_EQ(plain[i].m_dMaxHeight, fast[i].m_dMaxHeight);
      EXPECT_TRUE(plain[i].m_points == fast[i].m_points);
    }
  }

  envelope_test::ProjectHead h(envelope_test::Rect(-3.5, 0, 60.25, 40), 45, 3);
  CEnvelopeProjectHead& head = h.head;
  head.plots = 1, head.buildings = 2, head.windows = 3, head.spacing = 2, head.minutes = 90;
  const std::string fast = path_ + ".fast", plain = path_ + ".plain";
  CString message;
  std::vector<int> progress;
  ASSERT_TRUE(ExportEnvelopeProject(path_.c_str(), fast.c_str(), head, message, [&](int p) { progress.push_back(p); }))
      << (const char*)message;
  ASSERT_TRUE(PlainExport(path_.c_str(), plain.c_str(), head));
  EXPECT_EQ(Slurp(plain), Slurp(fast));
  // The callback gets each of six steps once and in order; a change to the export's steps has to
  // change this list.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), progress);

  // Read back whole: the project's generations are the working file's.
  CEnvelopeProjectData project;
  ASSERT_TRUE(ReadEnvelopeProject(fast.c_str(), 1, project, message)) << (const char*)message;
  ASSERT_EQ(40, project.generations.GetSize());
  EXPECT_EQ(3, project.envelopeWindows.GetSize());
  // The window block holds a point, a flag, a step and intervals but no minute lists, so the
  // import has to build them.
  EXPECT_FALSE(project.envelopeWindows[0].m_minuteLists.empty());
  for (int g = 1; g <= 40; ++g) {
    CPlotCellArray cells;
    ASSERT_TRUE(all.Cells(g, cells));
    // Generations are numbered from 1 in the file and from 0 in the list. The tolerance allows for
    // sums rounded differently.
    EXPECT_NEAR(SumCellVolumes(cells, 1), project.generations.Volume(g - 1), 1e-9);
  }
  std::remove(fast.c_str());
  std::remove(plain.c_str());
}

// Trimmed reals written fast equal "%f" trimmed, near halves, zeros and
// large values included.
TEST(PlotFileNumbers, FastTrimmedRealsEqualTheFormattedOnes) {
  std::mt19937_64 rng(11);
  // Picked for the branches of AppendTrimmedReal: 0.0000005 is a half of the sixth decimal,
  // 999999.9999995 sits at the carry into a million, 1e6 is the first value past the fast path,
  // and -0.0 and -1e-7 must keep their minus.
  std::vector<double> values = {0, -0.0, 3, 0.5, -2.25, 12.5, 100, 0.0000005, 0.0000015, 2.5e-7, -1e-7,
                                999999.9999995, 999999.999999, 1e6, 1e6 + 0.5, 123456.7890125, 4e9, -3.5e9};
  std::uniform_real_distribution<double> any(-2e6, 2e6), small(-1, 1);
  // In millionths: the bounds are plus and minus two million, so values fall on both sides of the
  // fast path's limit.
  std::uniform_int_distribution<long long> micro(-2000000000000LL, 2000000000000LL);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(any(rng));
    values.push_back(small(rng));
    values.push_back((double)micro(rng) / 1e6);            // six decimals
    values.push_back(((double)micro(rng) + 0.5) / 1e6);    // half of the sixth
  }
  for (double v : values) {
    std::string fast;
    AppendTrimmedReal(fast, v);
    // Stops at the first mismatch, since one wrong digit rule could otherwise print thousands of
    // failures.
    ASSERT_EQ(std::string((const char*)TrimmedReal(v)), fast) << v;
  }
}

// Numbers read fast equal strtod's, short decimals and others.
TEST(PlotFileNumbers, FastNumbersEqualStrtod) {
  std::mt19937_64 rng(5);
  // 9007199254740993 is 2^53 + 1, which no double holds, so the reader must round as strtod does.
  // Fifteen and sixteen digits, an exponent, spaces around a number and a point at either end are
  // there for their own parsing paths.
  std::vector<std::string> texts = {"0", "-0", "12.5", "-2.25", "0.1", "123456789012345", "1234567890123456",
                                    "0.000000000000001", "9007199254740993", "1e5", " 7 ", "3.", ".5", "-.5"};
  std::uniform_int_distribution<int> digits(1, 17), point(0, 17), sign(0, 1);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 50000; ++i) {
    std::string t = sign(rng) ? "-" : "";
    const int n = digits(rng), at = point(rng);
    for (int k = 0; k < n; ++k) {
      // A point position of n or more is never reached and leaves a whole number; position 0 gives
      // forms such as ".25".
      if (k == at) t += '.';
      t += (char)('0' + digit(rng));
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    double fast = 0;
    ASSERT_TRUE(ReadPlotReal(t.c_str(), fast)) << t;
    const double plain = std::strtod(t.c_str(), nullptr);
    ASSERT_EQ(plain, fast) << t;
    // 0 and -0 compare equal, so the sign needs its own check.
    ASSERT_EQ(std::signbit(plain), std::signbit(fast)) << t;
  }
  double v;
  // strtod would accept "nan" and "inf", turn "1e400" into infinity and stop early at "1..2" and
  // "1-2"; ReadPlotReal has to refuse them all.
  for (const char* bad : {"", "-", ".", "nan", "inf", "1e400", "1..2", "1-2", "x"}) EXPECT_FALSE(ReadPlotReal(bad, v)) << bad;
}


// A full disk: an append fails and leaves the file as it was; a file
// written anew keeps the previous one; the project export writes nothing.
TEST_F(PlotFileTest, FullDiskKeepsThePreviousFile) {
  CPlotFile f(path_.c_str());
  ASSERT_TRUE(f.WriteBase(AcGePoint3d(), AcGePoint3d(10, 10, 0), 30, true, false));
  ASSERT_TRUE(f.WriteGeneration(1, Squares(3), true, true));
  const std::string before = Slurp(path_);
  {
    // Room for 100 bytes more, while 400 pairs of "30#12.5" with separators take over 3000. The
    // append therefore fails in the middle of its block, not before it.
    FileSizeLimit limit(before.size() + 100);
    headless::BeginCapture();
    EXPECT_FALSE(f.WriteGeneration(2, Squares(400), false, true));
    // The same limit for a write that replaces the file: the old content has to survive, though
    // this call does not append.
    EXPECT_FALSE(f.WriteGeneration(9, Squares(400), true, false));
    headless::EndCapture();
  }
  EXPECT_EQ(before, Slurp(path_));
  int n = 0;
  // The highest number is still 1: no heading of the failed generation 2 was left behind.
  ASSERT_TRUE(f.ReadMaxGeneration(n));
  EXPECT_EQ(1, n);

  envelope_test::ProjectHead h(envelope_test::Rect(0, 0, 10, 10), 30, 2);
  CEnvelopeProjectHead& head = h.head;
  // A spacing of 0 is refused as out of range, which would fail the export for a reason other than
  // the disk.
  head.spacing = 2;
  const std::string project = path_ + ".project";
  Put(project, "old project");
  CString message;
  {
    FileSizeLimit limit(200);
    headless::BeginCapture();
    EXPECT_FALSE(ExportEnvelopeProject(path_.c_str(), project.c_str(), head, message));
    headless::EndCapture();
  }
  EXPECT_NE(-1, message.Find("导出工程失败!"));
  EXPECT_EQ("old project", Slurp(project));
  std::remove(project.c_str());
}

// Two host processes on one install folder: each its own working file.
TEST(PlotFileWorking, EveryProcessHasItsOwn) {
  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  // The child works out its path under its own process number and sends it through the pipe, since
  // its memory is not shared with the parent.
  const pid_t child = fork();
  if (child == 0) {
    const CString path = WorkingFilePath();
    (void)!write(pipeEnds[1], (const char*)path, (size_t)path.GetLength());
    RemoveWorkingFile();  // _exit runs no destructor: its mark goes here
    // Leaves at once, so the child neither goes on with the remaining tests nor reports results of
    // its own.
    _exit(0);
  }
  // With the parent's write end open, read would wait for ever if the child ended without writing.
  close(pipeEnds[1]);
  char buf[1024] = {0};
  // One byte less than the zeroed buffer, so the text stays terminated.
  const ssize_t n = read(pipeEnds[0], buf, sizeof buf - 1);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buf), std::string((const char*)WorkingFilePath()));
  RemoveWorkingFile();
}

// A killed host's working file and its writer's file go, by their marks; a
// running host's stays (this one's), and so do a person's files whose names
// carry numbers and a link.
TEST(PlotFileWorking, StaleFilesOfEndedProcessesAreRemoved) {
  const std::string dir = ::testing::TempDir() + "kd_stale_working/";
  mkdir(dir.c_str(), 0755);
  int pipeEnds[2];
  ASSERT_EQ(0, pipe2(pipeEnds, O_CLOEXEC));
  const pid_t child = fork();
  if (child == 0) {  // killed: nothing of it ended
    // The parent can rebuild this name from the child's number. The name of the file beside it is
    // chosen by KdCreateBeside, so that one is sent through the pipe.
    const std::string working = dir + "PlotInfo." + std::to_string(getpid()) + ".dat";
    std::string temp;
    const bool made = KdMakeMarked(working) >= 0 && KdCreateBeside(working, &temp) >= 0;
    _exit(made && write(pipeEnds[1], temp.data(), temp.size()) == (ssize_t)temp.size() ? 0 : 1);
  }
  close(pipeEnds[1]);
  char buf[1024] = {0};
  const ssize_t n = read(pipeEnds[0], buf, sizeof buf - 1);
  close(pipeEnds[0]);
  int status = 0;
  // Has to come before the removal: files of a process that still runs are kept, so the child must
  // have ended by then.
  waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  const std::string gone = dir + "PlotInfo." + std::to_string(child) + ".dat", goneTemp = buf;
  // Carries this process's number, so it counts as in use although it has a mark like the child's.
  const std::string mine = dir + "PlotInfo." + std::to_string(getpid()) + "-2.dat";
  ASSERT_LE(0, KdMakeMarked(mine));
  // These fit the name pattern but have no mark, which is what must protect them.
  const std::vector<std::string> persons = {dir + "PlotInfo.20251217.dat", dir + "PlotInfo.1.dat",
                                            dir + "PlotInfo.dat"};
  for (const std::string& p : persons) Put(p, "x");
  // The link points to a person's file; following it would destroy that file's content.
  ASSERT_EQ(0, symlink(persons[0].c_str(), (dir + "PlotInfo.2.dat").c_str()));
  // The exact count also shows that the link was not removed.
  EXPECT_EQ(4, RemoveStaleWorkingFiles(dir.c_str()));  // two files, two marks
  EXPECT_FALSE(std::ifstream(gone).good());
  EXPECT_FALSE(std::ifstream(goneTemp).good());
  EXPECT_TRUE(std::ifstream(mine).good());
  for (const std::string& p : persons) EXPECT_EQ("x", Slurp(p)) << p;
  KdRemoveBeside(mine);
  EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
  EXPECT_NE(std::string::npos, std::string((const char*)WorkingFilePath()).find("PlotInfo." + std::to_string(getpid()) + ".dat"));
  RemoveWorkingFile();
}

// A project the reading cannot hold is refused before it grows, with a
// message naming the file: one larger than the largest project, one whose
// parsed heights would pass the reading's budget, a line past the longest
// line, counts declared far beyond the blocks.
TEST_F(PlotFileTest, ProjectsBeyondTheReadingAreRefusedNamingTheFile) {
  envelope_test::BudgetScope scope(64 * 1024);
  // The reading's budget comes out as twice the project size set above. The sizes of the cases
  // below depend on both figures.
  ASSERT_EQ((size_t)128 * 1024, PlotReadBudget());
  // Sound sections up to the heights, so each refusal comes from what a case adds and not from a
  // missing block.
  const std::string head =
      "#BASE|0.000000|0.000000|10.000000|10.000000|30.000000|0\r\n"
      "#INTERFACE|1|1|1|2.000000|120|0\r\n"
      "#PTARRBEGIN\r\n4|30|0#0|10#0|10#10|0#10\r\n#PTARREND\r\n"
      "#TAMBERBEGIN\r\n1#1#480#0.5\r\n#TAMBEREND\r\n"
      "#WINBEGIN|0|20|3|0|10\r\n480|600\r\n#WINEND\r\n"
      "#PTBEGIN\r\n0#0*1#0*1#1\r\n#PTEND\r\n";
  // Each line is 41 bytes for ten pairs, so about 100 KB of text holds some 25,000 cells. As two
  // doubles each they take about 400 KB, past the 128 KB budget, though the text itself is smaller
  // than that.
  std::string heights = "#PLOTBEGIN|1\r\n";
  while (heights.size() < 100 * 1024) heights += "0#0|0#0|0#0|0#0|0#0|0#0|0#0|0#0|0#0|0#0\r\n";
  heights += "#PLOTEND\r\n";
  // Whole blocks are repeated until the text passes 300 KB, well over the 64 KB set as the largest
  // project.
  std::string big = head;
  while (big.size() < 300 * 1024) big += heights;
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"larger than the largest project", big, "文件过大"},
      {"heights past the reading's budget", head + heights, "文件过大"},
      {"a line past the longest", head + std::string(kPlotMaxLineBytes + 10, '7') + "\r\n", "文件过大"},
      {"declared counts far beyond the blocks", head + "#PLOTCOUNT|2000000000\r\n#PLOTBEGIN|2000000000\r\n0#0\r\n#PLOTEND\r\n",
       "数目与内容不符"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(path_, c.text);
    CEnvelopeProjectData data;
    CString message;
    EXPECT_FALSE(ReadEnvelopeProject(path_.c_str(), 1, data, message));
    EXPECT_NE(-1, message.Find(path_.c_str())) << (const char*)message;
    EXPECT_NE(-1, message.Find(c.reason)) << (const char*)message;
    // Nothing of the sound sections' generations may remain after a refusal.
    EXPECT_EQ(0, data.generations.GetSize());
    // The same refusal, and its line, in the working file's readers.
    CPlotFile file(path_.c_str());
    CPlotFileContents contents;
    headless::BeginCapture();
    EXPECT_FALSE(file.ReadAll(contents));
    headless::EndCapture();
    EXPECT_EQ(CString(c.reason), file.Error().reason);
  }
}

// The project codec and the working file's block codecs: random values over
// the range the window and the search write read back equal, and so do
// damaged bytes each takes.
TEST(EnvelopeCodecs, ProjectsAndBlocksRoundTrip) {
  std::vector<KdCodecEntry> entries;
  AddEnvelopeCodecs(entries);
  ASSERT_FALSE(entries.empty());
  // The project codec comes first in the list; code that takes entries[0] relies on that place.
  EXPECT_STREQ(EnvelopeProjectCodec().name, entries[0].name);
  std::mt19937_64 random(56);
  for (const KdCodecEntry& codec : entries) {
    SCOPED_TRACE(codec.name);
    // The random values come from the codec itself, so a codec added to the list is tested here
    // without further code.
    for (int i = 0; i < 300; ++i) {
      CString why;
      ASSERT_TRUE(codec.roundTripRandomValue(random, why)) << i << ": " << (const char*)why;
    }
    // Drawn as int, because the standard distribution is not defined for char types.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 300; ++i) {
      std::string bytes = codec.formatRandomValue(random);
      std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
      // Overwrites one to four bytes, by i % 4, at places that may repeat. Such damage often
      // breaks a keyword or a number, so the check below must also hold for bytes the codec
      // refuses.
      for (int k = i % 4; k >= 0; --k) bytes[at(random)] = (char)byte(random);
      CString why;
      ASSERT_TRUE(codec.roundTripBytes(bytes, why)) << i << ": " << (const char*)why;
    }
  }
}

// The export writes only what its import takes: a project that does not
// read back (here, a plot outline on a line past the longest line) leaves
// the old file and says why.
TEST_F(PlotFileTest, ExportWritesOnlyWhatReadsBack) {
  CPlotFile f(path_.c_str());
  ASSERT_TRUE(f.WriteBase(AcGePoint3d(), AcGePoint3d(10, 10, 0), 30, true, false));
  ASSERT_TRUE(f.WriteGeneration(1, Squares(3), true, true));
  AcGePoint3dArray huge;
  // An outline is written on one line. Each point gives about 18 characters, such as
  // "0.123456#5.654321" and its separator, so 300,000 of them make a line of over 5 MB.
  for (int i = 0; i < 300000; ++i) huge.append(AcGePoint3d(i * 1e-5 + 0.123456, 5.654321, 0));
  envelope_test::ProjectHead h(huge, 30, 2);
  h.head.spacing = 2;
  const std::string project = path_ + ".project";
  Put(project, "old project");
  CString message;
  EXPECT_FALSE(ExportEnvelopeProject(path_.c_str(), project.c_str(), h.head, message));
  EXPECT_NE(-1, message.Find("导出工程失败!"));
  // The same reason that an import gives for a line past the longest, here found before the old
  // file is replaced.
  EXPECT_NE(-1, message.Find("文件过大")) << (const char*)message;
  EXPECT_EQ("old project", Slurp(project));
  std::remove(project.c_str());
}

// A block its reader would refuse is not written: the working file stays as
// it was (a whole write keeps the old file, an append adds nothing) and the
// reason is told. A current height as deep as a low window's cut is written
// and read back.
TEST_F(PlotFileTest, RefusedBlocksLeaveTheWorkingFileAsItWas) {
  // The limits are in metres and the cells in drawing units, hence the scale.
  const double top = kPlotMaxHeightMetres * GetUnitScale();
  const double site = kPlotMaxSiteMetres * GetUnitScale();
  CPlotFile f(path_.c_str());
  ASSERT_TRUE(f.WriteBase(AcGePoint3d(), AcGePoint3d(10, 10, 0), 30, true, false));
  ASSERT_TRUE(f.WriteGeneration(1, Squares(3), true, true));
  const std::string before = Slurp(path_);
  // Three squares with one cell's heights and one point's x replaced. The x counts only in the
  // cases that write outlines.
  const auto cells = [](double max, double current, double x) {
    CPlotCellArray c = Squares(3);
    c[1].m_dMaxHeight = max;
    c[1].m_dHeight = current;
    c[2].m_points[1].x = x;
    return c;
  };
  const struct {
    const char* name;
    // Run in the loop below, not while the table is built, so each write happens inside its own
    // capture. It refers to f, which must outlive the table.
    std::function<bool()> write;
    const char* reason;
  } cases[] = {
      // "1.#QNAN" holds a '#': the reader would lose the cell.
      {"current height not a number", [&] { return f.WriteGeneration(2, cells(30, NAN, 1), false, true); }, "读回不同"},
      {"maximum above the highest plot", [&] { return f.WriteGeneration(2, cells(2 * top, 1, 1), false, true); }, "数值超出范围"},
      {"outline point beyond any coordinate", [&] { return f.WriteGeneration(2, cells(30, 1, 1e13), true, true); }, "数值超出范围"},
      {"outline point infinite", [&] { return f.WriteGeneration(2, cells(30, 1, INFINITY), true, true); }, "读回不同"},
      {"base wider than a site", [&] { return f.WriteBase(AcGePoint3d(), AcGePoint3d(2 * site, 1, 0), 30, true, false); }, "数值超出范围"},
      {"base height negative", [&] { return f.WriteBase(AcGePoint3d(), AcGePoint3d(10, 10, 0), -1, true, false); }, "数值超出范围"},
      {"negative generation count", [&] { return f.WriteGenerationCount(-1, true); }, "数值超出范围"},
      {"spacing below the finest", [&] { return f.WriteInterface(1, 1, 1, 0, 60, true, true); }, "数值超出范围"},
      {"rebuilt with a base wider than a site",
       [&] {
         // No generations at all, so the refusal can only come from the base.
         CGenerationList none;
         int failed = -1;
         return RewriteWorkingFile(path_.c_str(), AcGePoint3d(), AcGePoint3d(2 * site, 1, 0), 30, true, none, failed);
       },
       "数值超出范围"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headless::BeginCapture();
    EXPECT_FALSE(c.write());
    const std::string told = headless::EndCapture();
    EXPECT_NE(std::string::npos, told.find(headless::GbkToUtf8(c.reason))) << told;
    // Checked after each case: a write that slipped through is caught at once and named by its
    // trace.
    EXPECT_EQ(before, Slurp(path_));
  }

  // The search's record size is the bytes the codec writes.
  CPlotCellArray deep = cells(30, -5e6 * GetUnitScale(), 1);
  // Two ways to the same text. If they drift apart, a size worked out from one no longer fits the
  // bytes written by the other.
  EXPECT_EQ(GenerationBlockText(2, deep, false), PlotGenerationCodec().format(GenerationBlockOf(2, deep, false)));
  // Five million metres below zero is accepted as a current height, while a base height of -1 was
  // refused above: the two have different lower bounds.
  ASSERT_TRUE(f.WriteGeneration(2, deep, false, true));
  CPlotFileContents all;
  ASSERT_TRUE(f.ReadAll(all)) << (const char*)f.Error().reason;
  CPlotCellArray back;
  ASSERT_TRUE(all.Cells(2, back));
  EXPECT_EQ(-5e6 * GetUnitScale(), back[1].m_dHeight);
}
