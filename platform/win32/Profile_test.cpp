/*
 * Runs the profile calls against a real INI file in a fresh temporary directory, and checks what
 * they return and the exact bytes they leave on disk. The fixture plants the file before a test
 * and removes the directory after it. Reads go through the API by a backslash path, while the byte
 * checks open the same file directly by its slash path. The last test makes allocations fail one
 * after another to show that a write is all or nothing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

#include "PlantedBesideTesting.h"
#include "windows.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Set to n just before the call under test and back to 0 right after it, so that the test's own
// allocations are not the ones to fail.
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
#endif

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dirName = ::testing::TempDir() + "kdiniXXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's writable storage; m_dir then
  // copies the finished name.
  char* dir = &dirName[0];
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before any
    // call reads the file. Binary mode keeps the bytes exactly as spelled here.
    std::ofstream(m_dir + "/kdtamber.ini", std::ios::binary)
        << "; settings\r\n"
           "[kdtamberpara]\r\n"
           "iUnit = 1000 \r\n"
           "time_continuerz=\"\xC1\xAC\xD0\xF8\"\r\n"
           "neg=-12abc\r\n"
           "huge=99999999999999999999\r\n"
           "\r\n"
           "[Other]\r\n"
           "iUnit=5\r\n"
           "[KDTAMBERPARA]\r\n"
           "late=1\r\n"
           "[\xB0\x5D]\r\n"
           "k=gbk\r\n";
    m_ini = m_dir + "\\kdtamber.ini";   // the system's backslash path
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  // Drops the returned length and stops at the first zero byte, so it suits single values; the
  // name lists below need the raw call.
  std::string Get(const char* section, const char* key, const char* def = "") {
    char buf[128];
    GetPrivateProfileString(section, key, def, buf, sizeof buf, m_ini.c_str());
    return buf;
  }
  std::string m_dir, m_ini;
};

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  EXPECT_EQ(Get("kdtamberpara", "iUnit"), "1000");
  EXPECT_EQ(Get("KDTAMBERPARA", "IUNIT"), "1000");
  EXPECT_EQ(Get("kdtamberpara", "time_continuerz"), "\xC1\xAC\xD0\xF8");   // quotes removed
  EXPECT_EQ(Get("kdtamberpara", "late", "none  "), "none");   // only the first section of a name counts
  EXPECT_EQ(Get("Other", "iUnit"), "5");
  EXPECT_EQ(Get("Missing", "x", "dflt"), "dflt");
  EXPECT_EQ(Get("\xB0\x5D", "k"), "gbk");   // a trail byte 0x5D is not the closing bracket
  EXPECT_EQ(GetPrivateProfileInt("kdtamberpara", "iUnit", 1, m_ini.c_str()), 1000u);
  // Digits stop at 'a', leaving 12; 0 - 12 wraps as unsigned and reads as -12 once cast to int.
  EXPECT_EQ((int)GetPrivateProfileInt("kdtamberpara", "neg", 1, m_ini.c_str()), -12);
  EXPECT_EQ(GetPrivateProfileInt("kdtamberpara", "none", 7, m_ini.c_str()), 7u);
  // Too many digits for any integer: they wrap, nothing overflows.
  EXPECT_EQ(GetPrivateProfileInt("kdtamberpara", "huge", 7, m_ini.c_str()), 1661992959u);
  EXPECT_EQ(GetPrivateProfileInt("kdtamberpara", "iUnit", 7, (m_dir + "/absent.ini").c_str()), 7u);

  char buf[6];
  // Size 3 leaves room for two characters and the zero byte, so "1000" is cut to "10" and the
  // answer is 2.
  EXPECT_EQ(GetPrivateProfileString("kdtamberpara", "iUnit", "", buf, 3, m_ini.c_str()), 2u);
  EXPECT_STREQ(buf, "10");
  char list[64];
  DWORD n = GetPrivateProfileString("kdtamberpara", NULL, "", list, sizeof list, m_ini.c_str());
  // The explicit length keeps the embedded zero bytes: 6 + 16 + 4 + 5 = 31. The list's extra final
  // zero is not counted.
  EXPECT_EQ(std::string(list, n), std::string("iUnit\0time_continuerz\0neg\0huge\0", 31));
  n = GetPrivateProfileString(NULL, NULL, "", list, sizeof list, m_ini.c_str());
  EXPECT_EQ(std::string(list, n), std::string("kdtamberpara\0Other\0KDTAMBERPARA\0\xB0\x5D\0", 35));
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
  EXPECT_TRUE(WritePrivateProfileString("Other", "iUnit", "6", m_ini.c_str()));
  // A new key goes in before the blank lines that close its section, hence "added" directly after
  // "huge" in the expected text.
  EXPECT_TRUE(WritePrivateProfileString("kdtamberpara", "added", "x y", m_ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("New", "k", "v", m_ini.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("kdtamberpara", "neg", NULL, m_ini.c_str()));
  EXPECT_EQ(Get("Other", "iUnit"), "6");
  EXPECT_EQ(Get("kdtamberpara", "added"), "x y");
  EXPECT_EQ(Get("New", "k"), "v");
  EXPECT_EQ(Get("kdtamberpara", "neg", "gone"), "gone");
  std::ifstream in(m_dir + "/kdtamber.ini", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // Untouched lines keep their spacing ("iUnit = 1000 "), while a replaced one is rewritten as
  // plain key=value.
  EXPECT_EQ(ss.str(),
            "; settings\r\n[kdtamberpara]\r\niUnit = 1000 \r\ntime_continuerz=\"\xC1\xAC\xD0\xF8\"\r\nhuge=99999999999999999999\r\nadded=x y\r\n\r\n"
            "[Other]\r\niUnit=6\r\n[KDTAMBERPARA]\r\nlate=1\r\n[\xB0\x5D]\r\nk=gbk\r\n[New]\r\nk=v\r\n");
  // A NULL key removes the whole section, header included.
  EXPECT_TRUE(WritePrivateProfileString("Other", NULL, NULL, m_ini.c_str()));
  EXPECT_EQ(Get("Other", "iUnit", "-"), "-");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A write that finds no memory, at any of its allocations, throws and leaves
// the file as it was: never the lines read before the failure alone.
TEST(Profile, AWriteGoesPastANameHeldBesideTheFile) {
  planted::WritesPastHeldNames(
      "kdtamber.ini",
      [](const std::string& ini) { return WritePrivateProfileString("s", "k", "v", ini.c_str()) != FALSE; },
      [](const std::string& ini) { EXPECT_EQ("[s]\r\nk=v\r\n", planted::Slurp(ini)); });
}

TEST_F(ProfileTest, AWriteThatFindsNoMemoryLeavesTheFileWhole) {
  const std::string file = m_dir + "/kdtamber.ini";
  auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = read();
  // Has no fixed bound: it ends at the first n beyond the write's last allocation, when nothing
  // throws. Each failed round must leave the file unchanged, so the next one starts from the same
  // state.
  for (long n = 1;; ++n) {
    bool threw = false;
    g_failIn = n;
    try {
      WritePrivateProfileString("New", "k", "v", m_ini.c_str());
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_failIn = 0;
    if (!threw) {
      EXPECT_EQ(before + "[New]\r\nk=v\r\n", read()) << n;
      break;
    }
    ASSERT_EQ(before, read()) << "allocation " << n << " failed";
  }
}
#endif

}  // namespace
