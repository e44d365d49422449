/*
 * Drives the exporters on real grid and list controls and compares the answers, the built tables
 * and the files on disk. A dialog takes its reply from the headless queue, so PushAnswer has to
 * come before the export; with nothing queued it ends in a cancel. Dialogs and message boxes are
 * checked through the text between BeginCapture and EndCapture. The files share one temporary
 * folder that outlives the run, so a case that depends on a file being absent removes it first.
 */
#include "TableExport.h"

#include <OfficeFileChecks.h>
#include <SuperGridCtrl.h>
#include <adscodes.h>
#include <gtest/gtest.h>
#include <headless.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileSizeLimitTesting.h"

namespace fs = std::filesystem;

namespace {

std::string TempDir() {
  fs::path dir = fs::temp_directory_path() / "kdexport";
  fs::create_directories(dir);
  return dir.string();
}

// Read in binary so that line ends are compared as stored. A missing file gives an empty string,
// not an error.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A second, separate padding for the expected texts, so that an error in the exporter's own does
// not cancel out. It counts bytes, as the exporter does.
std::string Pad(const std::string& s, size_t w) { return s.size() < w ? s + std::string(w - s.size(), ' ') : s; }

// Plain nested vectors let one EXPECT_EQ compare the whole table, row lengths included.
std::vector<std::vector<std::string>> Cells(const CTableTextRows& t) {
  std::vector<std::vector<std::string>> v;
  for (int r = 0; r < t.GetSize(); ++r) {
    v.emplace_back();
    for (int c = 0; c < t[r].GetSize(); ++c) v.back().push_back((LPCSTR)t[r][c]);
  }
  return v;
}

// The sub texts stand for the columns from the second on. The tests pass the raw pointer straight
// to the grid and do not delete it themselves.
CItemInfo* Row(const char* text, std::initializer_list<const char*> subs) {
  CItemInfo* info = new CItemInfo;
  info->SetItemText(text);
  for (const char* s : subs) info->AddSubItemText(s);
  return info;
}

// GoogleTest makes a new fixture object per test, so the controls start without columns or rows
// and a test fills just the one it needs.
class TableExport : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("KDTAMBER_NO_OFFICE");
    // Answers left over from another test would be taken by the first dialog here.
    headless::ClearAnswers();
    // The parent has to exist before the controls are created in it. A fatal failure in SetUp
    // keeps the test body from running.
    ASSERT_TRUE(parent.CreateEx(0, NULL, "test", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, NULL, NULL));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 100));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 101));
  }
  void TearDown() override {
    headless::ClearAnswers();
    // Destroying the parent window destroys the grid and list windows with it.
    parent.DestroyWindow();
  }
  // Column indexes count from 0, so the control must have no columns yet.
  void Columns(CListCtrl& l, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* n : names) l.InsertColumn(i++, n, LVCFMT_LEFT, 60);
  }
  // Window comparison: columns 8, 10 and 10 bytes wide, 40 with the gap of 4.
  void FillWindowCompare() {
    Columns(grid, {"编号", "建前", "建后"});
    // This row has no sub texts and the last one has empty ones; both must come out as blank
    // cells.
    CTreeItem* a = grid.InsertRootItem(Row("A栋", {}));
    grid.InsertItem(a, Row("窗户01", {"0123456789", "2:05"}));
    grid.InsertItem(a, Row("窗户02", {"1:00", "abcdefghij"}));
    grid.InsertRootItem(Row("B栋", {"", ""}));
  }
  CWnd parent;
  CSuperGridCtrl grid;
  CListCtrl list;
};

TEST_F(TableExport, FileTypeAndExtensionRules) {
  struct {
    DWORD index;
    // Index 0 and 4 lie outside the three filters and check the fallback to text.
    ExportFileType type;
  } types[] = {{0, kExportTxt}, {1, kExportTxt}, {2, kExportDoc}, {3, kExportXls}, {4, kExportTxt}};
  for (auto& t : types) EXPECT_EQ(t.type, ExportTypeOfFilterIndex(t.index)) << t.index;
  // Covers an extension that is added, one that is kept whatever its case, and a foreign one such
  // as ".b2" that stops the adding.
  struct {
    const char* path;
    ExportFileType type;
    const char* want;
  } paths[] = {
      {"/d/result", kExportDoc, "/d/result.doc"},
      {"/d/result", kExportXls, "/d/result.xls"},
      {"/d/result.b2", kExportDoc, "/d/result.b2"},
      {"/d/RESULT.TXT", kExportTxt, "/d/RESULT.TXT"},
      {"/d/v1.2/result", kExportTxt, "/d/v1.2/result.txt"},  // a folder's point is no extension
      {"C:\\v1.2\\result", kExportXls, "C:\\v1.2\\result.xls"},
      {"/d/v1.2/result.b2", kExportDoc, "/d/v1.2/result.b2"},
  };
  for (auto& p : paths) EXPECT_STREQ(p.want, ExportPathWithExtension(p.path, p.type)) << p.path;
}

TEST_F(TableExport, WindowCompareTextFileBytes) {
  FillWindowCompare();
  std::string base = TempDir() + "/wincompare";
  // Without this a file from an earlier run could satisfy the comparison.
  fs::remove(base + ".txt");
  // The answer has no extension, so finding the file at base + ".txt" also shows that the name was
  // completed.
  headless::PushAnswer(headless::Answer::FileDialog, base);
  headless::BeginCapture();
  EXPECT_EQ(0, ExportWindowCompareTable("比较分析表", "wincompare.txt", 4, &grid));
  std::string out = headless::EndCapture();
  EXPECT_NE(std::string::npos, out.find("(*.txt;*.doc;*.xls)")) << out;
  // The title has 10 bytes and the columns sum to 40, which leaves 15 dashes a side. The first
  // column is 12 wide: 8 bytes for an indented window name plus the gap of 4.
  std::string want = std::string(15, '-') + "比较分析表" + std::string(15, '-') + "\r\n\r\n" +
                     Pad("编号", 12) + Pad("建前", 14) + Pad("建后", 14) + "\r\n" +
                     Pad("A栋", 12) + Pad("", 14) + Pad("", 14) + "\r\n" +
                     Pad("  窗户01", 12) + Pad("0123456789", 14) + Pad("2:05", 14) + "\r\n" +
                     Pad("  窗户02", 12) + Pad("1:00", 14) + Pad("abcdefghij", 14) + "\r\n" +
                     Pad("B栋", 12) + Pad("", 14) + Pad("", 14) + "\r\n";
  EXPECT_EQ(want, Bytes(base + ".txt"));

  CTableExportContent content;
  // Built again from the same grid to check the table form, which the text file does not show.
  BuildWindowCompareExport("T", 4, &grid, content);
  std::vector<std::vector<std::string>> table = {
      {"编号", "建前", "建后"}, {"窗户01", "0123456789", "2:05"}, {"窗户02", "1:00", "abcdefghij"}};
  EXPECT_EQ(table, Cells(content.table));  // top-level rows give no table rows
}

TEST_F(TableExport, DialogEndsAndFailures) {
  // No rows: no dialog.
  headless::BeginCapture();
  // An empty capture proves that neither exporter reached the dialog.
  EXPECT_EQ(0, ExportWindowCompareTable("T", "x.txt", 4, &grid));
  ExportVolumeRatioTable(&list, "T");
  EXPECT_EQ("", headless::EndCapture());

  FillWindowCompare();
  // No answer is queued, so the dialog cancels by itself.
  headless::BeginCapture();
  EXPECT_EQ(RTERROR, ExportWindowCompareTable("T", "x.txt", 4, &grid));  // cancelled
  EXPECT_NE(std::string::npos, headless::EndCapture().find("-> cancel"));

  // The folder is never created, so the text file cannot be made. The name already ends in ".txt"
  // and is used unchanged.
  headless::PushAnswer(headless::Answer::FileDialog, TempDir() + "/no-folder/x.txt");
  headless::BeginCapture();
  EXPECT_EQ(-1, ExportWindowCompareTable("T", "x.txt", 4, &grid));
  EXPECT_NE(std::string::npos, headless::EndCapture().find(u8"创建文件失败!"));
}

// A full disk: the export is refused in a failure box and the file of an
// earlier export stays whole, whichever the type.
TEST_F(TableExport, AFullDiskKeepsTheEarlierExport) {
  FillWindowCompare();
  CTableExportContent content;
  BuildWindowCompareExport("窗户比较分析", 4, &grid, content);
  // The text type alone answers -1. Word and Excel answer 0 even on failure, so their message is
  // the sign to look for.
  const struct {
    ExportFileType type;
    const char* name;
    int answer;
    const char* message;
  } cases[] = {
      {kExportTxt, "full.txt", -1, u8"创建文件失败!"},
      {kExportDoc, "full.doc", 0, u8"无法保存文档"},
      {kExportXls, "full.xls", 0, u8"无法访问"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempDir() + "/" + c.name;
    headless::BeginCapture();
    // Written without the limit to give the earlier export. The case stops here on failure, as the
    // later comparison would mean nothing.
    ASSERT_EQ(0, WriteExportFile(c.type, path.c_str(), "窗户比较分析", content.table, content.text));
    headless::EndCapture();
    const std::string earlier = Bytes(path);
    ASSERT_FALSE(earlier.empty());
    headless::BeginCapture();
    {
      // The limit lives in its own block, so the object is gone before the output is collected and
      // the file is read back.
      FileSizeLimit full(64);
      EXPECT_EQ(c.answer, WriteExportFile(c.type, path.c_str(), "窗户比较分析", content.table, content.text));
    }
    const std::string out = headless::EndCapture();
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    EXPECT_NE(std::string::npos, out.find(u8"[确定] -> 确定")) << out;  // told in a box
    // Byte for byte the same: a partly written new file must not have reached this name.
    EXPECT_EQ(earlier, Bytes(path));
  }
}

TEST_F(TableExport, VolumeRatioTitleCentredByBlanks) {
  Columns(list, {"建筑", "容积率"});
  list.InsertItem(0, "12345678901234567890");
  list.SetItemText(0, 1, "1.25");
  list.InsertItem(1, "B");
  // Twenty bytes here and in the first building name make both columns 20 wide, so the title is
  // centred over 40.
  list.SetItemText(1, 1, "xxxxxxxxxxxxxxxxxxxx");
  std::string path = TempDir() + "/ratio.txt";
  headless::PushAnswer(headless::Answer::FileDialog, path);
  headless::BeginCapture();
  ExportVolumeRatioTable(&list, "容积率报表");
  headless::EndCapture();
  // Half of 40 less 10 gives the 15 blanks. Each cell is followed by one blank, the last one too,
  // hence the blank before the line end.
  std::string want = std::string(15, ' ') + "容积率报表\r\n" + Pad("建筑", 20) + " " + Pad("容积率", 20) + " \r\n" +
                     "12345678901234567890 " + Pad("1.25", 20) + " \r\n" + Pad("B", 20) + " " +
                     std::string(20, 'x') + " \r\n";
  EXPECT_EQ(want, Bytes(path));

  CTableExportContent wide;
  BuildVolumeRatioExport("一个和整张表一样宽的标题文字啊啊啊啊啊啊", &list, wide);  // 40 bytes
  EXPECT_EQ(0u, wide.text.Find("一个"));  // no blanks before a title as wide as the table
}

TEST_F(TableExport, MultiFloorRowsTakeTheirPointsByNumber) {
  Columns(grid, {"楼层", "建前", "建后"});
  // Point 2 is hidden by the display filter: rows show 1, 3 and 4.
  for (const char* storey : {"F1(0.90): ", "F2(3.90): "}) {
    CTreeItem* s = grid.InsertRootItem(Row(storey, {"", ""}));
    grid.InsertItem(s, Row("1", {"2:00", "1:00"}));
    grid.InsertItem(s, Row("3", {"3:00", "3:00"}));
    grid.InsertItem(s, Row("4", {"0:30", "0:00"}));
  }
  CCompareExportPoints points;
  // Point 2 has coordinates of its own that must not appear: taking points by row position would
  // give them to row "3". The last value checks the rounding to three decimals, -23.0004 to
  // -23.000.
  double xy[][2] = {{10, 20}, {11, 21}, {12.5, 22.25}, {13, -23.0004}};
  for (int i = 0; i < 4; ++i) {
    CCompareExportPoint p;
    p.m_nNumber = i + 1;
    p.m_x = xy[i][0];
    p.m_y = xy[i][1];
    points.Add(p);
  }
  CTableExportContent content;
  BuildMultiFloorExport("多层单点比较分析", 2, &grid, &points, content);
  // The storey text stands in the first row of its group, and the numbering starts again in the
  // second storey with the same points.
  std::vector<std::vector<std::string>> table = {
      {"层(绝对高)", "编号", "建前", "建后", "坐标"},
      {"F1(0.90): ", "1", "2:00", "1:00", "10.000,20.000"},
      {"", "3", "3:00", "3:00", "12.500,22.250"},
      {"", "4", "0:30", "0:00", "13.000,-23.000"},
      {"F2(3.90): ", "1", "2:00", "1:00", "10.000,20.000"},
      {"", "3", "3:00", "3:00", "12.500,22.250"},
      {"", "4", "0:30", "0:00", "13.000,-23.000"}};
  EXPECT_EQ(table, Cells(content.table));
  // Text: columns 10+2, 4+2, 4+2; the point text unpadded after the last column.
  std::string text = (LPCSTR)content.text;
  // The second header line ends after its padded first cell; the other columns have nothing under
  // their headers.
  EXPECT_NE(std::string::npos, text.find("\n" + Pad("层(绝对高)", 12) + Pad("建前", 6) + Pad("建后", 6) + "坐标\n" +
                                         Pad("  编号", 12) + "\n"))
      << text;
  // The child row is padded with its indent counted in: "  3" fills the 12 bytes of the first
  // column.
  EXPECT_NE(std::string::npos, text.find("\n" + Pad("  3", 12) + Pad("3:00", 6) + Pad("3:00", 6) + "12.500,22.250\n"))
      << text;
}

TEST_F(TableExport, WordAndExcelFiles) {
  FillWindowCompare();
  CTableExportContent content;
  BuildWindowCompareExport("窗户比较分析", 4, &grid, content);
  std::string dir = TempDir();
  std::string doc = dir + "/result.doc", xls = dir + "/result.xls";
  // The two types start differently: the Word file is new, while the Excel file already exists
  // with other content and has to be replaced.
  fs::remove(doc);
  { std::ofstream(xls) << "old"; }
  headless::BeginCapture();
  EXPECT_EQ(0, WriteExportFile(kExportDoc, doc.c_str(), "窗户比较分析", content.table, content.text));
  EXPECT_EQ(0, WriteExportFile(kExportXls, xls.c_str(), "窗户比较分析", content.table, content.text));
  EXPECT_EQ("", headless::EndCapture());
  std::string xml, strings;
  // Reading a named zip entry shows that the files are real document packages, not text under an
  // Office extension.
  ASSERT_TRUE(oleauto::ReadZipEntry(doc, "word/document.xml", xml));
  EXPECT_LT(xml.find(u8"窗户比较分析"), xml.find(u8"窗户01"));
  ASSERT_TRUE(oleauto::ReadZipEntry(xls, "xl/sharedStrings.xml", strings));  // the old file was replaced
  oleauto::OfficeContent readDoc = oleauto::ReadOfficeFile(doc), readXls = oleauto::ReadOfficeFile(xls);
  ASSERT_TRUE(readDoc.ok) << readDoc.text;
  ASSERT_TRUE(readXls.ok) << readXls.text;
  EXPECT_EQ(u8"paragraph [center]: 窗户比较分析", readDoc.lines.front());
  // This is the last cell of the last row, so finding it with its line end shows that the table
  // was written to its end.
  EXPECT_NE(std::string::npos, readXls.text.find("abcdefghij\n")) << readXls.text;
  EXPECT_NE(std::string::npos, strings.find("abcdefghij"));

  // An Excel file that cannot be removed (here a folder of that name) is left alone.
  std::string locked = dir + "/locked.xls";
  // A folder passes the existence check but is no regular file, so the export is refused before
  // the workbook is written. The answer is still 0 and the message tells the user.
  fs::create_directories(locked);
  headless::BeginCapture();
  EXPECT_EQ(0, WriteExportFile(kExportXls, locked.c_str(), "T", content.table, content.text));
  EXPECT_NE(std::string::npos, headless::EndCapture().find(u8"文件无法替换，可能是只读文件！"));
  EXPECT_TRUE(fs::is_directory(locked));
}

}  // namespace
