/*
 * Checks the band table against hand-worked height lists and the file reader against good, odd and
 * damaged files. Table builds a band table from plain heights and Heights turns one back, so that
 * a case is a row of before and after numbers. The file tests share a fixture that removes
 * colorDef.dat before a test starts; they write the file through File() and read it through
 * ColorDefPath(), so the two must name the same place.
 */
#include "ColorTable.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless.h"
#include "radove60.h"

namespace {

std::vector<double> Heights(const CColorBandTable& t) {
  std::vector<double> h;
  for (int i = 0; i < t.m_bands.GetSize(); ++i) h.push_back(t.m_bands[i].dHeight);
  return h;
}

CColorBandTable Table(double maxH, double bandH, const std::vector<double>& heights) {
  CColorBandTable t;
  t.m_dMaxHeight = maxH;
  t.m_dBandHeight = bandH;
  // Rows are numbered from 1 and coloured 10, 20, 30, so a kept colour differs from the 6, 11, 16
  // of fresh bands.
  for (size_t i = 0; i < heights.size(); ++i)
    t.AppendBand((int)i + 1, heights[i], 10 + 10 * (int)i);
  return t;
}

TEST(ColorBandTable, Rebuild) {
  struct Case {
    double maxH, bandH;
    std::vector<double> before, after;
  } cases[] = {
      {10, 3, {}, {3, 3, 4}},
      {5, 3, {}, {5}},
      {9, 3, {}, {3, 3, 3}},
      {100, 3, {}, std::vector<double>()},  // 33 bands, checked below
  };
  for (auto& c : cases) {
    CColorBandTable t = Table(c.maxH, c.bandH, c.before);
    t.RebuildBands();
    // 33 is 100 / 3 cut down: 32 bands of 3 make 96 and the last takes the other 4.
    if (c.maxH == 100) {
      ASSERT_EQ(t.m_bands.GetSize(), 33);
      EXPECT_DOUBLE_EQ(t.m_bands[32].dHeight, 4.0);
      continue;
    }
    EXPECT_EQ(Heights(t), c.after) << c.maxH << "/" << c.bandH;
  }
  // Colours: fresh bands 6, 11, 16...; a rebuild keeping the count keeps them all.
  CColorBandTable t = Table(10, 3, {});
  // The colours start at 6 because the rule adds 5 to a starting value of 1 before the first band.
  t.RebuildBands();
  EXPECT_EQ(t.m_bands[0].nAci, 6);
  EXPECT_EQ(t.m_bands[2].nAci, 16);
  EXPECT_EQ(t.m_bands[2].nNumber, 3);
  CColorBandTable u = Table(11, 3, {3, 3, 4});
  u.RebuildBands();
  ASSERT_EQ(Heights(u), (std::vector<double>{3, 3, 5}));
  EXPECT_EQ(u.m_bands[0].nAci, 10);
  EXPECT_EQ(u.m_bands[2].nAci, 30);
  // More bands than before: the new ones go on from the last kept colour.
  CColorBandTable v = Table(12, 3, {5, 7});
  // 12 by 3 makes four bands from two: rows 1 and 2 keep 10 and 20, rows 3 and 4 get 25 and 30.
  v.RebuildBands();
  ASSERT_EQ(Heights(v), (std::vector<double>{3, 3, 3, 3}));
  EXPECT_EQ(v.m_bands[2].nAci, 25);
  EXPECT_EQ(v.m_bands[3].nAci, 30);
}

TEST(ColorBandTable, RebalanceAfterEdit) {
  struct Case {
    double maxH;
    std::vector<double> before;
    int row;
    double newH;
    std::vector<double> after;
    const char* message;
  } cases[] = {
      {10, {3, 3, 4}, 2, 1, {3, 1, 3, 3}, ""},
      {10, {3, 3, 4}, 3, 2, {3, 3, 4}, ""},            // the last band keeps its height
      {12, {3, 3, 3, 3}, 1, 5, {5, 3, 4}, ""},
      {12, {3, 3, 3, 3}, 1, 5.5, {5.5, 3, 3.5}, ""},
      {10, {3, 3, 4}, 1, 3.5, {3.5, 3, 3.5}, ""},
      {12, {3, 3, 3, 3}, 3, 8, {3, 9}, ""},
      {12, {3, 3, 3, 3}, 4, 10, {12}, ""},
      {12, {3, 3, 3, 3}, 2, 9, {3, 9}, ""},           // exactly the room below
      {12, {3, 3, 3, 3}, 1, 11, {12}, ""},  // the remainder 1 joins the edited band
      {10, {3, 3, 4}, 1, 10, {10}, ""},
      {5, {5}, 1, 1, {1, 4}, ""},                      // lone band: a second one
      {10, {3, 3, 4}, 2, 0, {3, 3, 4}, "输入的层高小于或等于0！"},
      {10, {3, 3, 4}, 2, 11, {3, 3, 4}, "输入的层高大于最大高度！"},
  };
  for (auto& c : cases) {
    CColorBandTable t = Table(c.maxH, 3, c.before);
    CString msg = t.RebalanceAfterEdit(c.row, c.before[c.row - 1], c.newH);
    EXPECT_EQ(Heights(t), c.after) << "row " << c.row << " to " << c.newH;
    EXPECT_STREQ((const char*)msg, c.message);
    double sum = 0;
    for (double h : Heights(t)) sum += h;
    // The sum is checked for the refused edits too: they put the old height back, so the bands
    // still fill the maximum.
    EXPECT_NEAR(sum, c.maxH, 1e-9);
  }
  // The split numbers and colours the new bands after the one before them.
  CColorBandTable t = Table(10, 3, {3, 3, 4});
  // Gives {3, 1, 3, 3}: the last band of 6 is split, and the new row 4 takes its colour from row
  // 3.
  t.RebalanceAfterEdit(2, 3, 1);
  EXPECT_EQ(t.m_bands[3].nNumber, 4);
  EXPECT_EQ(t.m_bands[3].nAci, t.m_bands[2].nAci + 5);
}

TEST(ColorBandTable, HeightsThatWouldMakeTooManyBandsChangeNothing) {
  // 100 / 1e-5 would ask for ten million bands, and 1e300 / 1e-300 overflows to infinity, which
  // has no int value; the range check has to come before the division.
  for (double bandH : {1e-300, 1e-5}) {
    CColorBandTable t = Table(bandH == 1e-5 ? 100 : 1e300, bandH, {3, 3, 4});
    t.RebuildBands();
    EXPECT_EQ(Heights(t), (std::vector<double>{3, 3, 4})) << bandH;
    // The answer is empty although the edit is not carried out: heights out of range put the row
    // back without a message.
    EXPECT_EQ(CString(), t.RebalanceAfterEdit(2, 3, 1)) << bandH;
    EXPECT_EQ(Heights(t), (std::vector<double>{3, 3, 4})) << bandH;
  }
}

TEST(ColorBandTable, HeightsFormattedAsTheCellShowsThem) {
  EXPECT_STREQ((const char*)FormatBandHeight(3.0), "3");
  EXPECT_STREQ((const char*)FormatBandHeight(2.5), "2.5");
  EXPECT_STREQ((const char*)FormatBandHeight(1.23456), "1.235");
  // Rounds to 0.000, loses the zeros after the point and then the point itself; the 0 before it
  // stays.
  EXPECT_STREQ((const char*)FormatBandHeight(0.0004), "0");
}

class ColorDefFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = ::testing::TempDir() + "kdtamber_colordef_install/";
    ASSERT_EQ(0, system(("mkdir -p " + install_).c_str()));
    // A file left by an earlier test would hide the missing-file path.
    std::remove(File().c_str());
    ASSERT_TRUE(PointRegistryAt(install_, ::testing::TempDir() + "kdtamber_colordef_registry.txt"));
  }
  std::string File() const { return install_ + "colorDef.dat"; }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string install_;
};

TEST_F(ColorDefFileTest, MissingFileGivesTheDefaultTable) {
  CColorBandTable t;
  ASSERT_TRUE(t.Load(ColorDefPath()));
  ASSERT_EQ(t.m_bands.GetSize(), 33);
  EXPECT_DOUBLE_EQ(t.m_dMaxHeight, 100.0);
  EXPECT_DOUBLE_EQ(t.m_dBandHeight, 3.0);
  // The file's default colours begin at 1, so band 2 has 1 + 5 = 6, where a rebuild gives 6 to
  // band 1.
  EXPECT_EQ(t.m_bands[1].nAci, 6);
  CColorEntryArray entries;
  // Depends on the Load above, which had the file written: LoadHeightColorTable does not create
  // one.
  ASSERT_TRUE(LoadHeightColorTable(ColorDefPath(), entries));
  ASSERT_EQ(entries.GetSize(), 33);
  EXPECT_DOUBLE_EQ(entries[1].dLower, 3.0);
  EXPECT_DOUBLE_EQ(entries[32].dUpper, 100.0);
}

TEST_F(ColorDefFileTest, SaveAndReadBack) {
  // The heights sum to 10, the maximum, which the reader asks of a file with a BEGIN line.
  CColorBandTable t = Table(10, 2.5, {3, 2.5, 4.5});
  ASSERT_TRUE(t.Save(ColorDefPath()));
  EXPECT_EQ(Read(),
            "BEGIN|10.000000|2.500000\r\nCOLORBEGIN|1|3|10\r\nCOLORBEGIN|2|2.5|20\r\n"
            "COLORBEGIN|3|4.5|30\r\n");
  CColorBandTable back;
  ASSERT_TRUE(back.Load(ColorDefPath()));
  EXPECT_EQ(Heights(back), (std::vector<double>{3, 2.5, 4.5}));
  EXPECT_DOUBLE_EQ(back.m_dBandHeight, 2.5);
}

TEST_F(ColorDefFileTest, ReadingRules) {
  // Mixes letter case, a blank line, an unknown first field, a lone LF, and a BEGIN line after the
  // bands. The heights 2 and 3 sum to its 5. The temporary stream closes at the end of the
  // statement, so the file is complete before it is read.
  std::ofstream(File(), std::ios::binary)
      << "colorbegin|1|2|7\r\n\r\nOTHER|1|2|3\nColorBegin|2|3\r\nbegin|5|4\r\n";
  CColorBandArray bands;
  double m = 0, b = 0;
  bool begin = false;
  ASSERT_TRUE(ReadColorDefFile(ColorDefPath(), bands, &m, &b, &begin));
  ASSERT_EQ(bands.GetSize(), 2);
  EXPECT_EQ(bands[0].nAci, 7);
  EXPECT_EQ(bands[1].nAci, 6);  // no colour field: the default table's colour
  EXPECT_DOUBLE_EQ(bands[1].dHeight, 3.0);
  EXPECT_TRUE(begin);
  EXPECT_DOUBLE_EQ(m, 5.0);
  EXPECT_DOUBLE_EQ(b, 4.0);
}

TEST_F(ColorDefFileTest, ABadValueGivesTheDefaultTableWhole) {
  std::string tooMany;
  for (int i = 1; i <= kMaxHeightColorBands + 1; ++i) tooMany += "COLORBEGIN|1|0.01|7\r\n";
  const std::string cases[] = {
      "COLORBEGIN|666666666|\r\n",  // the number's default colour would overflow
      "COLORBEGIN|0|3|7\r\n",         "COLORBEGIN|x|3|7\r\n",         "COLORBEGIN|99999999999|3|7\r\n",
      "COLORBEGIN|1|abc|7\r\n",       "COLORBEGIN|1|nan|7\r\n",       "COLORBEGIN|1|-3|7\r\n",
      "COLORBEGIN|1|1e300|7\r\n",     "COLORBEGIN|1|3|7x\r\n",        "COLORBEGIN|1|3|-1\r\n",
      "COLORBEGIN|1|3|99999999999\r\n", "BEGIN|1e300|1e-300\r\n",     "BEGIN|100|0\r\n",
      "BEGIN|10|20\r\n",               "BEGIN|100|0.001\r\n",         "BEGIN|inf|3\r\n",
      tooMany,
      // Bands not numbered 1, 2, 3 ... in order, a second BEGIN line, bands
      // that do not sum to the BEGIN line's maximum (a table doubled).
      "COLORBEGIN|2|3|7\r\n",       "COLORBEGIN|1|3|7\r\nCOLORBEGIN|3|3|7\r\n",
      "COLORBEGIN|1|3|7\r\nCOLORBEGIN|1|3|7\r\n",
      "BEGIN|6|3\r\nCOLORBEGIN|1|3|1\r\nCOLORBEGIN|2|3|6\r\nBEGIN|6|3\r\n",
      "BEGIN|6|3\r\nCOLORBEGIN|1|3|1\r\n", "BEGIN|6|3\r\nCOLORBEGIN|1|3|1\r\nCOLORBEGIN|2|5|6\r\n",
      // A cut line: fewer than three fields.
      "short|1\r\n",                  "COLORBEGIN|3\r\n",           "BEGIN|20\r\n",
      "|\r\n",                         "x\r\n",
      // The dialog's BEGIN limits: at most 100000, at most 10000 bands.
      "BEGIN|50000|3\r\n",             "BEGIN|100000.5|50000\r\n",
  };
  // Files that hold no band at all.
  const std::string whole[] = {"", "x", "\r\n", "\n\n", "COLORBEGIN|1\r\n", "BEGIN|20|4\r\n", "OTHER|1|2|3\r\n"};
  std::vector<std::string> files;
  // The lines around the bad one fit together, numbers 1 and 2 with 5 + 15 = 20, so the refusal is
  // due to the line between them.
  for (const std::string& bad : cases) files.push_back("BEGIN|20|4\r\nCOLORBEGIN|1|5|7\r\n" + bad + "COLORBEGIN|2|15|9\r\n");
  for (const std::string& bad : whole) files.push_back(bad);
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 60));
    std::ofstream(File(), std::ios::binary) << file;
    CColorBandArray bands;
    double m = 0, b = 0;
    // Starts as true so that the check below proves the reader cleared it.
    bool begin = true;
    headless::BeginCapture();
    ASSERT_TRUE(ReadColorDefFile(ColorDefPath(), bands, &m, &b, &begin));
    EXPECT_EQ(headless::GbkToUtf8("\n文件") + File() + headless::GbkToUtf8("不能使用，将使用默认值\n"),
              headless::EndCapture());
    ASSERT_EQ(bands.GetSize(), 33);
    EXPECT_EQ(bands[0].nAci, 1);
    EXPECT_DOUBLE_EQ(bands[0].dHeight, 3.0);
    EXPECT_EQ(bands[32].nAci, 161);
    EXPECT_DOUBLE_EQ(bands[32].dHeight, 4.0);
    EXPECT_DOUBLE_EQ(m, 100.0);
    EXPECT_DOUBLE_EQ(b, 3.0);
    EXPECT_FALSE(begin);
    CColorEntryArray entries;
    // This second read reports the file again; the capture keeps that message out of the test
    // output.
    headless::BeginCapture();
    ASSERT_TRUE(LoadHeightColorTable(ColorDefPath(), entries));
    headless::EndCapture();
    ASSERT_EQ(entries.GetSize(), 33);
    EXPECT_DOUBLE_EQ(entries[32].dUpper, 100.0);
  }
}

}  // namespace
