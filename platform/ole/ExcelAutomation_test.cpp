#include "ExcelAutomation.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "KdDirs.h"
#include "MappedBytesTesting.h"
#include "OfficeFileChecks.h"
#include "PlantedBesideTesting.h"

namespace fs = std::filesystem;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
#endif

namespace {

std::string TempPath(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / "kdole_xl";
  fs::create_directories(dir);
  return (dir / name).string();
}

bool Throws(const std::function<void()>& fn) {
  try {
    fn();
  } catch (COleDispatchException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// The substitute started, with a new workbook.
struct NewWorkbook {
  Excel::_Application app;
  Excel::Workbooks books;
  Excel::_Workbook book;
  bool started = false;
  NewWorkbook() {
    unsetenv("KDTAMBER_NO_OFFICE");
    started = app.CreateDispatch("Excel.Application");
    if (!started) return;
    books.AttachDispatch(app.GetWorkbooks());
    book.AttachDispatch(books.Add(COleVariant((long)DISP_E_PARAMNOTFOUND, VT_ERROR)));
  }
  // SaveAs in the normal format.
  void Save(const COleVariant& name) {
    COleVariant format((long)Excel::xlWorkbookNormal), empty(""), zero((short)0);
    book.SaveAs(name, format, empty, empty, zero, zero, 0, zero, zero, zero, zero);
  }
  // Saved, the file removed first; then Quit.
  void SaveAndQuit(const std::string& path) {
    fs::remove(path);
    Save(COleVariant(path.c_str()));
    app.Quit();
  }
};

// The calls of a table writer: sheet-wide centring, window state, text
// values, column widths, SaveAs; then what the workbook holds.
TEST(ExcelAutomation, CentredTextCellsAndWidthsReachTheWorkbook) {
  NewWorkbook w;
  ASSERT_TRUE(w.started);
  Excel::_Application& app = w.app;
  Excel::Workbooks& books = w.books;
  Excel::Worksheets sheets(w.book.GetWorksheets());
  EXPECT_EQ(3, sheets.GetCount());
  Excel::_Worksheet sheet(sheets.GetItem(COleVariant((short)1)));
  EXPECT_STREQ("Sheet1", sheet.GetName());
  Excel::Range cells(sheet.GetCells());
  cells.SetHorizontalAlignment(COleVariant((long)Excel::xlCenter));
  cells.SetVerticalAlignment(COleVariant((long)Excel::xlCenter));
  Excel::Window window(app.GetActiveWindow());
  window.SetWindowState(Excel::xlMaximized);
  const char* rows[2][3] = {{"编号", "日照时间", ""}, {"12", "1:30", "a<b&c"}};
  for (long r = 1; r <= 2; ++r)
    for (long c = 1; c <= 3; ++c) {
      Excel::Range fresh(sheet.GetCells());
      fresh.SetItem(COleVariant(r), COleVariant(c), COleVariant(rows[r - 1][c - 1]));
    }
  double widths[] = {4, 8, 0};
  for (long c = 1; c <= 3; ++c) {
    Excel::Range cell(cells.GetItem(COleVariant(1L), COleVariant(c)));
    cell.SetColumnWidth(COleVariant(widths[c - 1]));
  }
  Excel::Range b2(cells.GetItem(COleVariant(2L), COleVariant(2L)));
  EXPECT_STREQ("1:30", b2.GetValue().bstrVal);  // texts stay texts
  EXPECT_EQ(Excel::xlCenter, COleVariant(b2.GetVerticalAlignment()).lVal);
  EXPECT_TRUE(Throws([&] { b2.SetColumnWidth(COleVariant(256.0)); }));
  EXPECT_TRUE(Throws([&] { b2.SetHorizontalAlignment(COleVariant(7L)); }));

  std::string path = TempPath("table.xls");
  w.SaveAndQuit(path);
  EXPECT_TRUE(Throws([&] { books.GetCount(); }));

  EXPECT_NE(0, oleauto::ConvertsWithSoffice(path, "csv"));
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(path);
  ASSERT_TRUE(read.ok) << read.text;
  std::vector<std::string> want = {"sheet Sheet1",
                                   "column A width 4.71094",
                                   "column B width 8.71094",
                                   "column C width 0 hidden",
                                   "column D:IV width 9.14062",
                                   u8"cell A1 [center/center]: 编号",
                                   u8"cell B1 [center/center]: 日照时间",
                                   "cell A2 [center/center]: 12",
                                   "cell B2 [center/center]: 1:30",
                                   "cell C2 [center/center]: a<b&c",
                                   "sheet Sheet2",
                                   "sheet Sheet3"};
  EXPECT_EQ(want, read.lines) << read.text;
  // The same whatever the machine's settings of the readers or of Python:
  // packages on the user's or a variable's path that would stand for them,
  // the parsers openpyxl would choose from variables and what is installed.
  const fs::path machine = TempPath("machine");
  fs::remove_all(machine);
  for (const char* module : {"openpyxl", "docx"}) {
    fs::create_directories(machine / "path" / module);
    std::ofstream(machine / "path" / module / "__init__.py") << "raise SystemExit('another reader')\n";
    for (const auto& e : fs::directory_iterator("/usr/lib"))
      if (e.path().filename().string().rfind("python3.", 0) == 0) {
        const fs::path site = machine / "home/.local/lib" / e.path().filename() / "site-packages" / module;
        fs::create_directories(site);
        std::ofstream(site / "__init__.py") << "raise SystemExit('a user\\'s reader')\n";
      }
  }
  const std::string m = KdShellQuoted(machine.string());
  for (const std::string& before : {"PYTHONPATH=" + m + "/path ", "HOME=" + m + "/home ",
                                    std::string("OPENPYXL_LXML=False OPENPYXL_DEFUSEDXML=True "),
                                    std::string("PYTHONWARNINGS=error ")}) {
    oleauto::OfficeContent again = oleauto::ReadOfficeFile(path, before);
    EXPECT_TRUE(again.ok) << before << again.text;
    EXPECT_EQ(want, again.lines) << before << again.text;
  }
  fs::remove_all(machine);
  std::string strings, sheet1, styles;
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/sharedStrings.xml", strings));
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/worksheets/sheet1.xml", sheet1));
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/styles.xml", styles));
  // Shared strings in the order written; the empty text is no cell.
  size_t at = 0;
  for (const char* s : {u8"编号", u8"日照时间", "1:30", "a&lt;b&amp;c"}) {
    size_t i = strings.find(std::string("<t>") + s + "</t>", at);
    EXPECT_NE(std::string::npos, i) << s;
    at = i;
  }
  for (const char* ref : {"A1", "B1", "A2", "B2", "C2"})
    EXPECT_NE(std::string::npos, sheet1.find(std::string("r=\"") + ref + "\"") ) << ref;
  EXPECT_EQ(std::string::npos, sheet1.find("r=\"C1\""));
  EXPECT_NE(std::string::npos, sheet1.find("t=\"s\""));
  EXPECT_EQ(std::string::npos, strings.find("<t>12</t>"));  // a number, below
  EXPECT_NE(std::string::npos, sheet1.find("<col min=\"1\" max=\"1\" width=\"4.7109375\""));
  EXPECT_NE(std::string::npos, sheet1.find("<col min=\"3\" max=\"3\" width=\"0\""));
  EXPECT_NE(std::string::npos, styles.find("horizontal=\"center\" vertical=\"center\""));
  std::string sheet3;
  EXPECT_TRUE(oleauto::ReadZipEntry(path, "xl/worksheets/sheet3.xml", sheet3));
}

// A text set as a value is kept as the number it reads as when it is a
// plain decimal number; every other text stays a text. Checked on the value
// read back and on the types openpyxl reads in the saved file.
TEST(ExcelAutomation, TextsThatReadAsPlainNumbersAreStoredAsNumbers) {
  struct Case {
    const char* text;
    bool number;
    double value;
  };
  const Case cases[] = {
      {"3", true, 3},          {"1.35", true, 1.35},     {"-1.5", true, -1.5},
      {"+2", true, 2},         {".5", true, 0.5},        {"4.", true, 4},
      {"007", true, 7},        {"-0", true, 0},          {"1.500", true, 1.5},
      {"123456789012345", true, 123456789012345.0},      {"1200000000000000000000", true, 1.2e21},
      {"1234567890123456", false, 0},                    {"0.1234567890123456", false, 0},
      {"1e3", false, 0},       {" 12", false, 0},        {"12 ", false, 0},
      {"1,000", false, 0},     {"50%", false, 0},        {"1:30", false, 0},
      {"2006-12-22", false, 0}, {"1.2.3", false, 0},     {"+-1", false, 0},
      {".", false, 0},         {"-", false, 0},          {"0x10", false, 0},
      {"C1-1", false, 0},      {"第3层", false, 0},
  };
  NewWorkbook w;
  ASSERT_TRUE(w.started);
  Excel::Worksheets sheets(w.book.GetWorksheets());
  Excel::_Worksheet sheet(sheets.GetItem(COleVariant((short)1)));
  Excel::Range cells(sheet.GetCells());
  std::string want;
  long row = 0;
  for (const Case& c : cases) {
    ++row;
    cells.SetItem(COleVariant(row), COleVariant(1L), COleVariant(c.text));
    Excel::Range cell(cells.GetItem(COleVariant(row), COleVariant(1L)));
    const COleVariant v(cell.GetValue());
    if (c.number) {
      EXPECT_EQ(VT_R8, v.vt) << c.text;
      EXPECT_EQ(c.value, v.dblVal) << c.text;
      EXPECT_EQ(std::signbit(c.value), std::signbit(v.dblVal)) << c.text;  // "-0" is 0
    } else {
      EXPECT_EQ(VT_BSTR, v.vt) << c.text;
      EXPECT_STREQ(c.text, v.bstrVal) << c.text;
    }
    want += "A" + std::to_string(row) + (c.number ? " n\n" : " s\n");
  }
  std::string path = TempPath("numbers.xls");
  w.SaveAndQuit(path);
  const std::string script =
      "import sys; sys.path.insert(0, sys.argv[1]); import outsidereaders; outsidereaders.office()\n"
      "import openpyxl\n"
      "for row in openpyxl.load_workbook(open(sys.argv[2], 'rb')).worksheets[0].iter_rows():\n"
      "    for c in row: print(c.coordinate, c.data_type)\n";
  const KdOutsideRun run = KdRunOutside(KdPython() + " -c " + KdShellQuoted(script) + " " +
                                        KdShellQuoted(KdSourceDir() + "/scripts") + " " + KdShellQuoted(path));
  ASSERT_EQ(0, run.status) << run.Report();
  EXPECT_EQ(want, run.out);
}

TEST(ExcelAutomation, RefusedSavesWriteNothing) {
  unsetenv("KDTAMBER_NO_OFFICE");
  Excel::_Application app;
  ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), empty(""), zero((short)0), format(-4143L);
  EXPECT_TRUE(Throws([&] { Excel::Window w(app.GetActiveWindow()); }));  // no workbook yet
  Excel::Workbooks books(app.GetWorkbooks());
  EXPECT_TRUE(Throws([&] { books.Add(COleVariant("template.xlt")); }));
  Excel::_Workbook book(books.Add(missing));
  std::string path = TempPath("secret.xls");
  COleVariant name(path.c_str()), pw("pw"), bad(TempPath("no-folder/x.xls").c_str());
  EXPECT_TRUE(Throws([&] { book.SaveAs(name, format, pw, empty, zero, zero, 0, zero, zero, zero, zero); }));
  EXPECT_TRUE(Throws([&] { book.SaveAs(bad, format, empty, empty, zero, zero, 0, zero, zero, zero, zero); }));
  EXPECT_FALSE(fs::exists(path));
  app.Quit();
}


#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A saved workbook of text cells with their own alignment; its file's bytes
// ("" when there is none).
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FillBook(Excel::_Workbook& book) {
  Excel::Worksheets sheets(book.GetWorksheets());
  Excel::_Worksheet sheet(sheets.GetItem(COleVariant((short)1)));
  Excel::Range cells(sheet.GetCells());
  for (long r = 1; r <= 6; ++r)
    for (long c = 1; c <= 4; ++c) {
      Excel::Range cell(cells.GetItem(COleVariant(r), COleVariant(c)));
      cell.SetItem(COleVariant(1L), COleVariant(1L), COleVariant(c % 2 ? "日照" : "1:30"));
      if (r == c) cell.SetHorizontalAlignment(COleVariant((long)Excel::xlRight));
    }
}

// A new workbook that FillBook filled.
struct FilledBook : NewWorkbook {
  FilledBook() {
    if (started) FillBook(book);
  }
};

// A save builds what it hands over to the writer's process here: an
// allocation of this process failing at any point of a save, or no room to
// start the writer, is std::bad_alloc with the earlier file as it was and
// nothing beside it; or the save is whole.
TEST(ExcelAutomation, ASaveShortOfMemoryIsBadAllocAndLeavesTheEarlierFile) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  Excel::_Application& app = filled.app;
  const std::string path = TempPath("short.xls");
  const fs::path dir = fs::path(path).parent_path();
  { std::ofstream(path, std::ios::binary) << "earlier"; }
  const auto folderNames = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  };
  const std::vector<std::string> before = folderNames();
  COleVariant name(path.c_str());
  const auto save = [&] { filled.Save(name); };
  int failed = 0;
  for (long n = 1;; ++n) {
    g_failIn = n;
    bool threw = false;
    try {
      save();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const bool ranThrough = g_failIn.exchange(0) > 0;
    if (!threw) {
      ASSERT_NE("earlier", ReadAll(path)) << n;
      ASSERT_TRUE(ranThrough) << "allocation " << n << " failed unseen";
      break;
    }
    ++failed;
    ASSERT_EQ("earlier", ReadAll(path)) << n;
    ASSERT_EQ(before, folderNames()) << n;
  }
  EXPECT_GT(failed, 10);
  // No room for the writer: the same, before it starts.
  { std::ofstream(path, std::ios::binary) << "earlier"; }
  const auto saveWithoutRoom = [&] {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_AS, &none);
    try {
      save();
    } catch (const std::bad_alloc&) {
      _exit(ReadAll(path) == "earlier" && folderNames() == before ? 0 : 1);
    }
    _exit(2);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(saveWithoutRoom(), ::testing::ExitedWithCode(0), "");
  app.Quit();
}

// The writer's process ending otherwise than by its answer is told by its
// cause, naming the file, with the earlier file as it was and nothing beside
// it: stopped (its wait bounded), killed, crashed, or its file past the
// file size limit.
TEST(ExcelAutomation, AWriterEndedOtherwiseIsToldByItsCause) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  const std::string path = TempPath("ended.xls");
  COleVariant name(path.c_str());
  struct Case {
    const char* signal;   // raised by the writer at its start
    rlim_t fileSize;      // the file size limit, or none
    const char* reason;
  } cases[] = {
      {"19", RLIM_INFINITY, "写入进程无响应"},  // SIGSTOP
      {"9", RLIM_INFINITY, "写入进程被终止"},   // SIGKILL
      {"11", RLIM_INFINITY, "写入进程被终止"},  // SIGSEGV, with no allocation failed
      {nullptr, 2048, "文件超出大小限制"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    { std::ofstream(path, std::ios::binary) << "earlier"; }
    if (c.signal) setenv("KD_XLSX_SIGNAL", c.signal, 1);
    setenv("KD_XLSX_TIMEOUT", "1", 1);
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit limit = before;
    limit.rlim_cur = c.fileSize;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    std::string told;
    try {
      filled.Save(name);
    } catch (COleDispatchException* e) {
      told = (LPCSTR)e->m_strDescription;
      e->Delete();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    unsetenv("KD_XLSX_SIGNAL");
    unsetenv("KD_XLSX_TIMEOUT");
    EXPECT_EQ("无法访问“" + path + "” (" + c.reason + ")。", told);
    EXPECT_EQ("earlier", ReadAll(path));
    EXPECT_TRUE(planted::Beside(path).empty());
  }
  // And the next save is whole.
  fs::remove(path);
  filled.Save(name);
  std::string sheet;
  EXPECT_TRUE(oleauto::ReadZipEntry(path, "xl/worksheets/sheet1.xml", sheet));
  filled.app.Quit();
}

// What a save told: "" when whole, the dispatch exception's text, or
// "bad_alloc".
std::string SaveTold(FilledBook& filled, COleVariant& name) {
  try {
    filled.Save(name);
  } catch (COleDispatchException* e) {
    const std::string told = (LPCSTR)e->m_strDescription;
    e->Delete();
    return told;
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  }
  return "";
}

// A save refused: told want, the earlier file as it was, nothing beside it.
void ExpectRefusedKeepingTheEarlier(const std::string& told, const std::string& want, const std::string& path) {
  EXPECT_EQ(want, told);
  EXPECT_EQ("earlier", ReadAll(path));
  EXPECT_TRUE(planted::Beside(path).empty());
}

// The writer is bounded by its own standstill, not by the time between its
// answers: a save that works longer than the bound without entering a cell
// (a slow machine's save) is waited for and whole; a writer stopped in it is
// killed and told.
TEST(ExcelAutomation, AWriterThatWorksIsWaitedForAStoppedOneIsNot) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  const std::string path = TempPath("slow.xls");
  COleVariant name(path.c_str());
  setenv("KD_XLSX_TIMEOUT", "1", 1);
  setenv("KD_XLSX_SLOW_CLOSE", "2500", 1);
  { std::ofstream(path, std::ios::binary) << "earlier"; }
  EXPECT_EQ("", SaveTold(filled, name));
  std::string sheet;
  EXPECT_TRUE(oleauto::ReadZipEntry(path, "xl/worksheets/sheet1.xml", sheet));
  setenv("KD_XLSX_SIGNAL", "19:close", 1);
  { std::ofstream(path, std::ios::binary) << "earlier"; }
  ExpectRefusedKeepingTheEarlier(SaveTold(filled, name), "无法访问“" + path + "” (写入进程无响应)。", path);
  unsetenv("KD_XLSX_SIGNAL");
  unsetenv("KD_XLSX_SLOW_CLOSE");
  unsetenv("KD_XLSX_TIMEOUT");
  filled.app.Quit();
}

// The writer that cannot start is named, not the workbook (missing, not
// executable); no descriptor left at any step of the writer's set-up is told
// as that, never as memory. The earlier file stays, nothing beside it.
TEST(ExcelAutomation, AWriterNotStartedIsToldByItsCause) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  const std::string path = TempPath("unstarted.xls");
  COleVariant name(path.c_str());
  const std::string missing = TempPath("no_such_writer"), plain = TempPath("not_executable");
  fs::remove(missing);
  { std::ofstream(plain) << "#!/bin/sh\n"; }
  ASSERT_EQ(0, chmod(plain.c_str(), 0644));
  const struct {
    std::string program, cause;
  } writers[] = {{missing, "找不到程序"}, {plain, "程序不可执行"}};
  for (const auto& w : writers) {
    { std::ofstream(path, std::ios::binary) << "earlier"; }
    setenv("KD_XLSX_PROGRAM", w.program.c_str(), 1);
    const std::string told = SaveTold(filled, name);
    unsetenv("KD_XLSX_PROGRAM");
    ExpectRefusedKeepingTheEarlier(told, "无法启动“" + w.program + "” (" + w.cause + ")。", path);
  }
  // With 0 to 7 descriptors free.
  struct rlimit before {};
  getrlimit(RLIMIT_NOFILE, &before);
  for (int left = 0; left < 8; ++left) {
    SCOPED_TRACE(left);
    { std::ofstream(path, std::ios::binary) << "earlier"; }
    struct rlimit few = before;
    few.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &few));
    std::vector<int> taken;
    for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < left && !taken.empty(); ++i) {
      close(taken.back());
      taken.pop_back();
    }
    const std::string told = SaveTold(filled, name);
    for (int fd : taken) close(fd);
    setrlimit(RLIMIT_NOFILE, &before);
    if (told.empty()) continue;  // whole
    ExpectRefusedKeepingTheEarlier(told, "无法访问“" + path + "” (打开的文件太多)。", path);
  }
  fs::remove(plain);
  filled.app.Quit();
}

// The writer's room is its own process's: with little left to map in this
// one (less than the library would take), the workbook is written.
TEST(ExcelAutomation, TheWriterHasRoomOfItsOwn) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  const std::string path = TempPath("room.xls");
  COleVariant name(path.c_str());
  const auto saveWithLittleRoom = [&] {
    alarm(300);
    { std::ofstream(path, std::ios::binary) << "earlier"; }
    const rlim_t bytes = MappedBytes() + (4u << 20);
    const struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    try {
      filled.Save(name);
    } catch (const std::bad_alloc&) {
      _exit(1);
    }
    std::string sheet;
    _exit(oleauto::ReadZipEntry(path, "xl/worksheets/sheet1.xml", sheet) ? 0 : 2);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(saveWithLittleRoom(), ::testing::ExitedWithCode(0), "");
  fs::remove(path);
  filled.app.Quit();
}

// No process can start for the writer (one process for an unprivileged
// user): the library never writes in this process; the save is refused as
// memory and the earlier file stays, with nothing beside it.
TEST(ExcelAutomation, WithNoProcessToWriteInTheSaveIsRefusedAsMemory) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  Excel::_Application& app = filled.app;
  // A folder the unprivileged user may write in.
  char dir[] = "/tmp/kdole_nproc_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  ASSERT_EQ(0, chmod(dir, 0777));
  const std::string path = std::string(dir) + "/table.xls";
  { std::ofstream(path, std::ios::binary) << "earlier"; }
  ASSERT_EQ(0, chmod(path.c_str(), 0666));
  // Owned by that user, so that the process which ran as it removes it.
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(dir, 65534, 65534));
    ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
  }
  COleVariant name(path.c_str());
  const auto saveWithNoProcess = [&] {
    alarm(300);
    const struct rlimit one = {1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(3);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const pid_t started = fork();   // one that starts: nothing tested
    if (started == 0) _exit(0);
    if (started > 0) _exit(3);
    int result = 2;
    try {
      filled.Save(name);
    } catch (const std::bad_alloc&) {
      result = ReadAll(path) == "earlier" && planted::Beside(path).empty() ? 0 : 1;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    _exit(result);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(saveWithNoProcess(), ::testing::ExitedWithCode(0), "");
  fs::remove_all(dir);
  app.Quit();
}

// An allocation of the writer's process failing, at each of a save's in turn
// (the library answers a cell it could not allocate with an error, and
// crashes on some): the save throws std::bad_alloc, with the earlier file as
// it was and nothing beside it; or the workbook is whole. Never a cell
// dropped with the save told done, never a crash. A write the library
// refuses for what it holds fails the save too.
TEST(ExcelAutomation, AWriteTheLibraryFailsFailsTheSave) {
  FilledBook filled;
  ASSERT_TRUE(filled.started);
  Excel::_Application& app = filled.app;
  const std::string path = TempPath("cells.xls");
  COleVariant name(path.c_str());
  const auto save = [&] { filled.Save(name); };
  fs::remove(path);
  save();
  std::string sheet, strings;
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/worksheets/sheet1.xml", sheet));
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/sharedStrings.xml", strings));
  int failed = 0;
  // Until the failure falls past the save: twenty whole saves in a row. Each
  // of the first thirty, then every eighth (a save makes some 600).
  for (long n = 1, whole = 0; whole < 20; n += n < 30 ? 1 : 8) {
    { std::ofstream(path, std::ios::binary) << "earlier"; }
    setenv("KD_XLSX_FAIL_ALLOC", std::to_string(n).c_str(), 1);
    bool threw = false;
    try {
      save();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    unsetenv("KD_XLSX_FAIL_ALLOC");
    if (threw) {
      ++failed;
      whole = 0;
      ASSERT_EQ("earlier", ReadAll(path)) << n;
      ASSERT_TRUE(planted::Beside(path).empty()) << n;
      continue;
    }
    ++whole;
    std::string sheetNow, stringsNow;
    ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/worksheets/sheet1.xml", sheetNow)) << n;
    ASSERT_TRUE(oleauto::ReadZipEntry(path, "xl/sharedStrings.xml", stringsNow)) << n;
    ASSERT_EQ(sheet, sheetNow) << "calloc " << n;
    ASSERT_EQ(strings, stringsNow) << "calloc " << n;
  }
  // A write refused for what it holds (a text beyond the library's length).
  Excel::Worksheets sheets(filled.book.GetWorksheets());
  Excel::_Worksheet first(sheets.GetItem(COleVariant((short)1)));
  Excel::Range cells(first.GetCells());
  cells.SetItem(COleVariant(9L), COleVariant(1L), COleVariant(std::string(40000, 'x').c_str()));
  { std::ofstream(path, std::ios::binary) << "earlier"; }
  EXPECT_TRUE(Throws(save));
  EXPECT_EQ("earlier", ReadAll(path));
  EXPECT_GT(failed, 10);
  app.Quit();
}
#endif

}  // namespace
