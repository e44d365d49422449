/*
 * Runs both writers to the end and inspects the files they leave. Each case builds rows, captures
 * the message boxes around the call, then reads the result back, partly as the lines of
 * ReadOfficeFile and partly as raw XML from the zip members. The environment variable
 * KDTAMBER_NO_OFFICE makes applications appear missing; the fixture clears it around each test.
 * TempPath deletes an older file of the same name, so a file found afterwards was written by the
 * call under test.
 */
#include "OfficeTables.h"

#include <unistd.h>

#include <OfficeFileChecks.h>
#include <gtest/gtest.h>
#include <headless.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string TempPath(const std::string& name) {
  // One folder per process: the cases run in parallel programs.
  fs::path dir = fs::temp_directory_path() / ("kdoffice_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Without this a file left by an earlier case would satisfy the exists checks, or break those
  // that expect no file.
  fs::remove(dir / name);
  return (dir / name).string();
}

// Rows may differ in length, which the cases use to make short rows.
CTableTextRows Rows(std::initializer_list<std::initializer_list<const char*>> rows) {
  CTableTextRows t;
  for (auto& r : rows) {
    CStringArray a;
    for (const char* c : r) a.Add(c);
    t.Add(a);
  }
  return t;
}

std::string Member(const std::string& path, const char* name) {
  std::string s;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failure the caller goes on with whatever s holds.
  EXPECT_TRUE(oleauto::ReadZipEntry(path, name, s)) << name;
  return s;
}

// Cell texts of a docx table in document order.
std::vector<std::string> DocxTexts(const std::string& xml, size_t from) {
  std::vector<std::string> texts;
  const std::string open = "<w:t xml:space=\"preserve\">";
  // Searching from i + 1 finds the next opening tag; the text runs from the end of the tag to the
  // next closing one.
  for (size_t i = xml.find(open, from); i != std::string::npos; i = xml.find(open, i + 1)) {
    size_t a = i + open.size();
    texts.push_back(xml.substr(a, xml.find("</w:t>", a) - a));
  }
  return texts;
}

class OfficeTables : public testing::Test {
 protected:
  // Cleared before as well as after, so that a value from the calling shell does not hide an
  // application.
  void SetUp() override { unsetenv("KDTAMBER_NO_OFFICE"); }
  void TearDown() override { unsetenv("KDTAMBER_NO_OFFICE"); }
};

TEST_F(OfficeTables, WordDocumentHasCentredTitleThenCentredTable) {
  std::string path = TempPath("wincompare.doc");
  CTableTextRows rows = Rows({{"编号", "建前", "建后"}, {"1", "2:05", "1:10"}, {"2", "", "0:40"}});
  headless::BeginCapture();
  WriteTableToWord("窗户比较分析", 3, 3, rows, path.c_str());
  // An empty capture means that no box was shown.
  EXPECT_EQ("", headless::EndCapture());
  ASSERT_TRUE(fs::exists(path));
  EXPECT_NE(0, oleauto::ConvertsWithSoffice(path, "txt"));
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(path);
  ASSERT_TRUE(read.ok) << read.text;
  std::vector<std::string> seen = {u8"paragraph [center]: 窗户比较分析", "table [center] 3x3",
                                   u8"row: 编号 | 建前 | 建后", "row: 1 | 2:05 | 1:10", "row: 2 |  | 0:40"};
  // ASSERT, because the next line builds a range of seen.size() lines and would run past the end
  // of a shorter list. Lines after those five are not compared.
  ASSERT_GE(read.lines.size(), seen.size()) << read.text;
  EXPECT_EQ(seen, std::vector<std::string>(read.lines.begin(), read.lines.begin() + seen.size())) << read.text;

  std::string xml = Member(path, "word/document.xml");
  EXPECT_NE(std::string::npos, Member(path, "word/settings.xml").find("<w:view w:val=\"normal\"/>"));
  size_t body = xml.find("<w:body>"), tbl = xml.find("<w:tbl>");
  // tbl serves as an offset below, so the test cannot go on without it.
  ASSERT_NE(std::string::npos, tbl);
  // Everything from the body's start to the first paragraph end.
  std::string title = xml.substr(body, xml.find("</w:p>", body) - body);
  EXPECT_NE(std::string::npos, title.find("<w:jc w:val=\"center\"/>"));
  // WordprocessingML gives font sizes in half points: 32 is size 16.
  EXPECT_NE(std::string::npos, title.find("<w:sz w:val=\"32\"/>"));
  EXPECT_NE(std::string::npos, title.find(u8"窗户比较分析"));
  // Were the first paragraph end inside a table cell, this piece would reach beyond the table's
  // start and be longer than tbl - body.
  EXPECT_LT(title.size(), tbl - body);  // the title paragraph comes first
  std::string tblPr = xml.substr(tbl, xml.find("</w:tblPr>", tbl) - tbl);
  EXPECT_NE(std::string::npos, tblPr.find("<w:jc w:val=\"center\"/>"));
  int tableRows = 0;
  // The closing bracket in the pattern keeps row property tags such as <w:trPr> out of the count.
  for (size_t i = xml.find("<w:tr>"); i != std::string::npos; i = xml.find("<w:tr>", i + 1)) ++tableRows;
  EXPECT_EQ(3, tableRows);
  // Starting at the table leaves out the title's text: nine cells, one of them empty, give eight
  // texts.
  std::vector<std::string> cells = DocxTexts(xml, tbl);
  std::vector<std::string> want = {u8"编号", u8"建前", u8"建后", "1", "2:05", "1:10", "2", "0:40"};
  EXPECT_EQ(want, cells);  // the empty cell has no text run
}

// What each writer tells the user, and whether a file is left, per table.
TEST_F(OfficeTables, RefusalsAndTheirMessages) {
  // One input goes through both writers, since they differ in what they refuse: Word checks the
  // counts, while Excel fills gaps with empty cells.
  struct Case {
    const char* what;
    const char* off;  // KDTAMBER_NO_OFFICE
    CTableTextRows rows;
    int R, C;
    const char* wordMessage;  // nullptr: the file is written
    const char* excelMessage;
  } cases[] = {
      {"header row only", nullptr, Rows({{"编号", "时间"}}), 1, 2, u8"绘制标格时出错！", nullptr},
      {"fewer rows than R", nullptr, Rows({{"a", "b"}, {"1", "2"}}), 3, 2, u8"绘制标格时出错！", nullptr},
      {"row 0 not C wide", nullptr, Rows({{"a"}, {"1", "2"}}), 2, 2, u8"绘制标格时出错！", nullptr},
      {"no office", "1", Rows({{"a", "b"}, {"1", "2"}}), 2, 2, u8"您没有安装OFFICE，此功能不能执行！",
       "create excel faild!"},
      {"no word", "Word.Application", Rows({{"a", "b"}, {"1", "2"}}), 2, 2,
       u8"您没有安装OFFICE，此功能不能执行！", nullptr},
  };
  for (Case& c : cases) {
    // Set or cleared in each round, so that one case's setting does not reach the next.
    if (c.off)
      setenv("KDTAMBER_NO_OFFICE", c.off, 1);
    else
      unsetenv("KDTAMBER_NO_OFFICE");
    // The file names repeat from case to case; TempPath removes what the previous round wrote.
    std::string doc = TempPath("t.doc"), xls = TempPath("t.xls");
    headless::BeginCapture();
    WriteTableToWord("T", c.R, c.C, c.rows, doc.c_str());
    std::string wordOut = headless::EndCapture();
    headless::BeginCapture();
    WriteTableToExcel("T", c.R, c.C, c.rows, xls.c_str());
    std::string excelOut = headless::EndCapture();
    if (c.wordMessage) {
      EXPECT_NE(std::string::npos, wordOut.find(c.wordMessage)) << c.what << ": " << wordOut;
      EXPECT_FALSE(fs::exists(doc)) << c.what;
    } else {
      EXPECT_TRUE(fs::exists(doc)) << c.what;
    }
    if (c.excelMessage) {
      EXPECT_NE(std::string::npos, excelOut.find(c.excelMessage)) << c.what << ": " << excelOut;
      EXPECT_FALSE(fs::exists(xls)) << c.what;
    } else {
      EXPECT_EQ("", excelOut) << c.what;
      EXPECT_TRUE(fs::exists(xls)) << c.what;
    }
  }
}

TEST_F(OfficeTables, ExcelCellsCentredNoTitleColumnsAsWideAsBytes) {
  std::string path = TempPath("ratio.xls");
  // The second row has two texts for three columns, which leaves C2 without a value.
  CTableTextRows rows = Rows({{"建筑名称", "层数", "x"}, {"A", "12"}, {"B座", "3", "long text"}});
  headless::BeginCapture();
  WriteTableToExcel("容积率报表", 3, 3, rows, path.c_str());
  EXPECT_EQ("", headless::EndCapture());
  ASSERT_TRUE(fs::exists(path));
  EXPECT_NE(0, oleauto::ConvertsWithSoffice(path, "csv"));
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(path);
  ASSERT_TRUE(read.ok) << read.text;
  // Each width is the longest byte count plus 0.7109375, rounded in this listing: 8 gives 8.71094.
  std::vector<std::string> want = {"column A width 8.71094", "column B width 4.71094", "column C width 9.71094",
                                   u8"cell A1 [center/center]: 建筑名称", u8"cell B1 [center/center]: 层数",
                                   "cell C1 [center/center]: x", "cell A2 [center/center]: A",
                                   "cell B2 [center/center]: 12", u8"cell A3 [center/center]: B座",
                                   "cell B3 [center/center]: 3", "cell C3 [center/center]: long text"};
  for (const std::string& w : want) EXPECT_TRUE(read.Has(w)) << w << "\n" << read.text;
  EXPECT_TRUE(read.Starting("cell C2").empty());  // the short row's missing cell stays empty
  std::string strings = Member(path, "xl/sharedStrings.xml"), sheet = Member(path, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(std::string::npos, strings.find(u8"容积率报表"));  // no title in the workbook
  EXPECT_NE(std::string::npos, strings.find(u8"<t>建筑名称</t>"));
  EXPECT_LT(sheet.find("r=\"A1\""), sheet.find("r=\"B1\""));
  EXPECT_EQ(std::string::npos, sheet.find("r=\"C2\""));  // the short row's missing cell stays empty
  // Widths in bytes: four Chinese characters give 8, "层数" 4, "long text" 9.
  EXPECT_NE(std::string::npos, sheet.find("<col min=\"1\" max=\"1\" width=\"8.7109375\"")) << sheet;
  EXPECT_NE(std::string::npos, sheet.find("<col min=\"2\" max=\"2\" width=\"4.7109375\"")) << sheet;
  EXPECT_NE(std::string::npos, sheet.find("<col min=\"3\" max=\"3\" width=\"9.7109375\"")) << sheet;
  EXPECT_NE(std::string::npos, Member(path, "xl/styles.xml").find("horizontal=\"center\" vertical=\"center\""));
}

TEST_F(OfficeTables, ExcelErrorIsToldAndNoFileLeft) {
  // A column wider than the spreadsheet allows (255 characters).
  std::string path = TempPath("wide.xls");
  // The column takes the larger of 1 and 300, which is over the limit.
  CTableTextRows rows = Rows({{"a"}, {std::string(300, 'x').c_str()}});
  headless::BeginCapture();
  WriteTableToExcel("T", 2, 1, rows, path.c_str());
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find("ColumnWidth")) << out;
  // Column widths are set before SaveAs, so the error comes while nothing is on disk.
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
