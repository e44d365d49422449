/*
 * Runs the settings readers and writers on real files in a scratch folder that the registry names
 * as the install folder. The tests put exact bytes in place or let the code write them, then
 * compare the values handed out, the bytes on disk and the text shown. A file size limit plays the
 * part of a full disk.
 */
#include "SettingsFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FileSizeLimitTesting.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

class SettingsFilesTest : public ::testing::Test {
 protected:
  // The registry's storage file lies in the folder that is wiped first, so neither it nor a
  // settings file carries over from the test before. The storage is set before the key is opened,
  // so that the path is recorded there.
  void SetUp() override {
    dir_ = ::testing::TempDir() + "kdtamber_settings/";
    std::string cmd = "rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    RegSetStorageFile(dir_ + "registry.txt");
    CKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
    key.SetStringValue(dir_.c_str(), "Path");
  }
  // A missing file reads as an empty string, so comparing with "" also covers a file that was
  // never left behind.
  std::string Read(const char* name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const char* name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the code under test reads it.
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  // The line that names a file whose defaults are used.
  std::string Told(const char* name) const {
    return headless::GbkToUtf8("\n文件") + dir_ + name + headless::GbkToUtf8("不能使用，将使用默认值\n");
  }
  std::string dir_;
};

// Two numbers in an archive, for a settings file of a test's own.
bool ParseNumbers(const std::string& bytes, std::pair<int, int>& out, CString& why) {
  why = "short";
  return KdArchiveLoad(bytes, [&](CArchive& ar) { ar >> out.first >> out.second; });
}
std::string FormatNumbers(const std::pair<int, int>& v) {
  return KdArchiveBytes([&](CArchive& ar) { ar << v.first << v.second; });
}
bool SameNumbers(const std::pair<int, int>& a, const std::pair<int, int>& b) { return a == b; }
const KdCodec<std::pair<int, int>> kNumbers = {"window.dat", ParseNumbers, FormatNumbers, SameNumbers};

}  // namespace

TEST_F(SettingsFilesTest, AFullDiskKeepsThePreviousFiles) {
  ASSERT_EQ(1, SaveDefaultIsochroneHours(90));
  std::pair<int, int> numbers(1, 2);
  const CString settings = (dir_ + "window.dat").c_str();
  ASSERT_TRUE(KdWriteSettingsFile(kNumbers, numbers, settings));
  const std::string hours = Read("lsthn.sbd"), stored = Read("window.dat");
  // The new values differ from the stored ones, so a write that got through would show in the
  // comparison below.
  numbers.first = 3;
  headless::BeginCapture();
  {
    // Each file needs 8 bytes, so neither fits in 4. The block ends before the files are read back
    // and compared.
    FileSizeLimit full(4);
    EXPECT_EQ(0, SaveDefaultIsochroneHours(45));
    EXPECT_FALSE(KdWriteSettingsFile(kNumbers, numbers, settings));
  }
  const std::string shown = headless::EndCapture();
  EXPECT_EQ(hours, Read("lsthn.sbd"));
  EXPECT_EQ(stored, Read("window.dat"));
  EXPECT_NE(std::string::npos, shown.find(headless::GbkToUtf8(("文件" + dir_ + "lsthn.sbd保存失败!").c_str())))
      << shown;
}

TEST_F(SettingsFilesTest, IsochroneHoursFile) {
  // A value the loader would not give here, so the 0 below proves that the call wrote it.
  int v = 7;
  headless::BeginCapture();
  EXPECT_EQ(0, LoadDefaultIsochroneHours(&v));  // missing: silent
  EXPECT_EQ("", headless::EndCapture());
  EXPECT_EQ(0, v);
  ASSERT_EQ(1, SaveDefaultIsochroneHours(90));
  // The length is given because the literal holds NUL bytes, at which a plain C string would end;
  // 0x5A is 90.
  EXPECT_EQ(std::string("\x01\0\0\0\x5A\0\0\0", 8), Read("lsthn.sbd"));
  EXPECT_EQ(1, LoadDefaultIsochroneHours(&v));
  EXPECT_EQ(90, v);

  // Short or corrupt files, or minutes no day holds: defaults, no half-read
  // array, one line naming the file.
  struct { const char* name; std::string bytes; } bad[] = {
      {"short", std::string("\x01\0\0", 3)},
      {"count beyond the data", std::string("\x03\0\0\0\x05\0\0\0\x06\0\0\0", 12)},
      {"huge count", std::string("\xFF\xFF\xFF\x7F\x05\0\0\0", 8)},
      {"no values", std::string("\0\0\0\0", 4)},
      {"1441 minutes", std::string("\x01\0\0\0\xA1\x05\0\0", 8)},
      {"-1 minutes", std::string("\x01\0\0\0\xFF\xFF\xFF\xFF", 8)},
  };
  // Each case has different bytes, so each is told anew; the same bytes twice running would print
  // nothing the second time. The huge count has to fail at the end of the data, and 0x05A1 is
  // 1441, one minute past the limit.
  for (const auto& b : bad) {
    Write("lsthn.sbd", b.bytes);
    v = 7;
    headless::BeginCapture();
    EXPECT_EQ(0, LoadDefaultIsochroneHours(&v)) << b.name;
    EXPECT_EQ(Told("lsthn.sbd"), headless::EndCapture()) << b.name;
    EXPECT_EQ(0, v) << b.name;
  }
  // 0x05A0 is 1440, the largest duration accepted.
  Write("lsthn.sbd", std::string("\x01\0\0\0\xA0\x05\0\0", 8));
  EXPECT_EQ(1, LoadDefaultIsochroneHours(&v));
  EXPECT_EQ(1440, v);
  CKdIntArray values;
  values.Add(1);
  // The count says 3 but one value follows. The 1 added before must go as well, since the array is
  // emptied even when the load fails.
  Write("lsthn.sbd", std::string("\x03\0\0\0\x05\0\0\0", 8));
  EXPECT_EQ(0, ArchiveIntArray(CString((dir_ + "lsthn.sbd").c_str()), &values, 1));
  EXPECT_EQ(0, values.GetSize());
}

TEST_F(SettingsFilesTest, HourColours) {
  CUIntArray colours;
  headless::BeginCapture();
  LoadHourColours(colours);  // missing file: silent
  EXPECT_EQ("", headless::EndCapture());
  ASSERT_EQ(24, colours.GetSize());
  EXPECT_EQ(254u, colours[0]);
  EXPECT_EQ(23u, colours[23]);

  std::string lines;
  // 100 to 123 differ from the default at every hour, so a default slipping in would show.
  for (int h = 0; h < 24; ++h) lines += std::to_string(100 + h) + "\r\n";
  Write("clrchg.dat", lines);
  LoadHourColours(colours);
  ASSERT_EQ(24, colours.GetSize());
  EXPECT_EQ(100u, colours[0]);
  EXPECT_EQ(123u, colours[23]);

  // 23 lines, or one line that is not a colour index: the defaults whole.
  std::string lastLine = lines.substr(0, lines.rfind("123"));
  // lastLine holds the first 23 lines and alone is one short; the other entries add a bad 24th:
  // letters, above 256, negative, trailing letters, overflow, a fraction. The good lines before it
  // must be discarded too, which hours 0 and 1 show.
  for (const std::string& bad : {lastLine, lastLine + "abc\r\n", lastLine + "300\r\n", lastLine + "-1\r\n",
                                 lastLine + "12abc\r\n", lastLine + "99999999999\r\n", lastLine + "1.5\r\n"}) {
    Write("clrchg.dat", bad);
    headless::BeginCapture();
    LoadHourColours(colours);
    EXPECT_EQ(Told("clrchg.dat"), headless::EndCapture()) << bad.substr(lastLine.size());
    ASSERT_EQ(24, colours.GetSize()) << bad.substr(lastLine.size());
    EXPECT_EQ(254u, colours[0]) << bad.substr(lastLine.size());
    EXPECT_EQ(1u, colours[1]) << bad.substr(lastLine.size());
    EXPECT_EQ(23u, colours[23]) << bad.substr(lastLine.size());
  }
  Write("clrchg.dat", lastLine + " 256 \r\n");  // blanks around a number, ByLayer
  LoadHourColours(colours);
  EXPECT_EQ(122u, colours[22]);
  EXPECT_EQ(256u, colours[23]);
}

TEST_F(SettingsFilesTest, DefaultHeightColourTable) {
  // Written where there is none: a table there (another host's, written
  // since the file was looked for) is kept.
  Write("colorDef.dat", "old");
  // True although nothing is written: a table already there counts as success, whatever its
  // content.
  ASSERT_TRUE(WriteDefaultHeightColorTable(10, 3));
  EXPECT_EQ("old", Read("colorDef.dat"));
  std::remove((dir_ + "colorDef.dat").c_str());
  ASSERT_TRUE(WriteDefaultHeightColorTable(10, 3));
  EXPECT_EQ(
      "COLORBEGIN|1|3.000000|1\r\n"
      "COLORBEGIN|2|3.000000|6\r\n"
      "COLORBEGIN|3|4.000000|11\r\n",
      Read("colorDef.dat"));

  std::remove((dir_ + "colorDef.dat").c_str());
  // 100 / 3 gives 33 bands. The last takes 100 - 32 * 3 = 4 and the colour 1 + 5 * 32 = 161.
  ASSERT_TRUE(WriteDefaultHeightColorTable(100, 3));
  CStringArray lines;
  ASSERT_EQ(33, ReadData((dir_ + "colorDef.dat").c_str(), lines));
  EXPECT_STREQ("COLORBEGIN|32|3.000000|156", (const char*)lines[31]);
  EXPECT_STREQ("COLORBEGIN|33|4.000000|161", (const char*)lines[32]);

  kdhost::HostFixture host;
  kdhost::BeginCapture();
  // A band height of 0 is refused before the file is touched, so the 33 lines written above stay.
  EXPECT_FALSE(WriteDefaultHeightColorTable(10, 0));
  EXPECT_NE(std::string::npos, kdhost::EndCapture().find(u8"默认文件创建失败！"));
  EXPECT_EQ(33, ReadData((dir_ + "colorDef.dat").c_str(), lines));  // left as it was

  // A file that cannot be written: a failure box naming it; nothing left.
  std::remove((dir_ + "colorDef.dat").c_str());
  headless::ClearFailureBoxes();
  {
    // The first line alone takes 25 bytes, so the table cannot be written within 10.
    FileSizeLimit full(10);
    EXPECT_FALSE(WriteDefaultHeightColorTable(10, 3));
  }
  // Copied and cleared before the asserts, so that a failing one does not leave its boxes to a
  // later test.
  const std::vector<std::string> boxes = headless::FailureBoxes();
  headless::ClearFailureBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("默认文件创建失败！\n" + dir_ + "colorDef.dat")) << boxes[0];
  EXPECT_EQ("", Read("colorDef.dat"));
}
