#include "SysSettings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <random>
#include <string>

#include "headless.h"
#include "radove60.h"

namespace {

std::string Joined(const CStringArray& items) {
  std::string s;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) s += std::string((LPCSTR)items[i]) + "|";
  return s;
}

TEST(SysSettings, ItemsAsTheWindowWritesThem) {
  CStringArray items;
  SysSettingsItems(CSysSettings(), items);
  EXPECT_EQ("0|0|0|0|0|2|0|0.00|1|", Joined(items));

  CSysSettings s;
  s.nWindowRule = 5;
  s.nRoofMode = 2;  // only exactly 1 is simplified
  s.bMinRunCheck = 1;
  s.nMinRunMinutes = 30;
  s.nMaxRuns = 3;
  s.dMinIncidenceDeg = -1;
  s.nDisplayMode = 0;
  SysSettingsItems(s, items);
  EXPECT_EQ("1|0|1|30|0|3|0|-1.00|0|", Joined(items));
}

// Written items read back; eight items count as a missing file and leave the
// values as they were.
TEST(SysSettings, ReadsNineItemsOrNothing) {
  std::string path = ::testing::TempDir() + "sysset_panel.dat";
  CSysSettings s;
  s.nRoofMode = 1;
  s.bIncidenceCheck = 1;
  s.dMinIncidenceDeg = 89.99;
  s.nMaxRuns = 4;
  CStringArray items;
  SysSettingsItems(s, items);
  ASSERT_EQ(1, Writeline(path.c_str(), items));
  CSysSettings got;
  ASSERT_TRUE(ReadSysSettings(got, path.c_str()));
  EXPECT_EQ(1, got.nRoofMode);
  EXPECT_EQ(1, got.bIncidenceCheck);
  EXPECT_DOUBLE_EQ(89.99, got.dMinIncidenceDeg);
  EXPECT_EQ(4, got.nMaxRuns);
  EXPECT_EQ(1, got.nDisplayMode);

  items.RemoveAt(8);
  ASSERT_EQ(1, Writeline(path.c_str(), items));
  CSysSettings kept;
  kept.nMaxRuns = 7;
  headless::BeginCapture();  // the line that names the file
  EXPECT_FALSE(ReadSysSettings(kept, path.c_str()));
  EXPECT_NE("", headless::EndCapture());
  EXPECT_EQ(7, kept.nMaxRuns);
  std::remove(path.c_str());
  EXPECT_FALSE(ReadSysSettings(kept, path.c_str()));
  EXPECT_FALSE(ReadSysSettings(kept, ""));
}

// A file with a value the settings window would refuse gives the defaults
// whole, and one line names the file; a missing file is silent.
TEST(SysSettings, ValuesOutOfTheWindowsRangesGiveTheDefaults) {
  const std::string path = ::testing::TempDir() + "sysset_bad.dat";
  struct {
    const char* items;  // '|' between the nine items
    bool read;
  } cases[] = {
      {"1|0|1|-30|1|0|1|nan|1", false},
      {"0|0|1|-30|0|2|0|0.00|1", false},   // minimum continuous time below 0
      {"0|0|1|1441|0|2|0|0.00|1", false},  // beyond a day
      {"0|0|0|0|1|0|0|0.00|1", false},     // no period
      {"0|0|0|0|0|0|0|0.00|1", false},     // refused by the window with its switch off too
      {"0|0|0|0|0|2|1|nan|1", false},
      {"0|0|0|0|0|2|0|inf|1", false},       // not finite, even with its switch off
      {"0|0|0|0|0|2|1|89.991|1", false},
      {"0|0|0|0|0|2|1|-0.01|1", false},
      {"0|0|0|12abc|0|2|0|0.00|1", false},  // not a number as a whole
      {"0|0|0|99999999999|0|2|0|0.00|1", false},
      {"0|0|0|0|0|2|0|1e400|1", false},
      {"0|0|0| |0|2|0|0.00|1", false},
      // Switch items are 0 or 1: anything else is no switch at all.
      {"0|nan|0|0|0|2|0|0.00|1", false},
      {"0|x|0|0|0|2|0|0.00|1", false},
      {"0|-1|0|0|0|2|0|0.00|1", false},
      {"2|0|0|0|0|2|0|0.00|1", false},
      {"0|0|on|0|0|2|0|0.00|1", false},
      {"0|0|0|0|1.0|2|0|0.00|1", false},
      {"0|0|0|0|0|2|O|0.00|1", false},
      {"0|0|0|0|0|2|0|0.00|", false},
      {"0|0|0|0|0|2|0|-1.00|1", true},  // any angle while its switch is off
      {"1|1|1|1440|1|2147483647|1|89.99|0", true},
      {"0|0|1|0|1|1|1|0|1", true},
  };
  for (const auto& c : cases) {
    CStringArray items;
    Str2StrArr(c.items, items, '|');
    ASSERT_EQ(9, items.GetSize());
    ASSERT_EQ(1, Writeline(path.c_str(), items));
    CSysSettings got;
    got.nMaxRuns = 7;  // untouched when refused
    headless::BeginCapture();
    const bool read = ReadSysSettings(got, path.c_str());
    const std::string out = headless::EndCapture();
    EXPECT_EQ(c.read, read) << c.items;
    if (!c.read) {
      EXPECT_EQ(7, got.nMaxRuns) << c.items;
      EXPECT_EQ(headless::GbkToUtf8("\n文件") + path + headless::GbkToUtf8("不能使用，将使用默认值\n"), out)
          << c.items;
    } else {
      EXPECT_EQ("", out) << c.items;
    }
  }
  // Missing: silent.
  std::remove(path.c_str());
  CSysSettings got;
  headless::BeginCapture();
  EXPECT_FALSE(ReadSysSettings(got, path.c_str()));
  EXPECT_EQ("", headless::EndCapture());
}

// What the window accepts, written as it writes it, reads back equal; a value
// just outside a limit is refused by the limits the window checks, and a
// file holding it is refused by the reader.
TEST(SysSettings, WhatTheWindowWritesReadsBackEqual) {
  const std::string path = ::testing::TempDir() + "sysset_round.dat";
  std::mt19937 random(51);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int i = 0; i < 300; ++i) {
    CSysSettings s;
    s.nWindowRule = pick(0, 1);
    s.nRoofMode = pick(0, 1);
    s.bMinRunCheck = pick(0, 1);
    s.nMinRunMinutes = pick(kMinRunLimits.lo, kMinRunLimits.hi);
    s.bMaxRunsCheck = pick(0, 1);
    s.nMaxRuns = i % 3 == 0 ? kMaxRunsLimits.hi - pick(0, 2) : pick(kMaxRunsLimits.lo, 100);
    s.bIncidenceCheck = pick(0, 1);
    const double angle = std::uniform_real_distribution<double>(0, kIncidenceLimits.hi)(random);
    s.dMinIncidenceDeg = IncidenceAsWritten(s.bIncidenceCheck || i % 2 ? angle : -angle * 1e5);
    s.nDisplayMode = pick(0, 1);
    ASSERT_TRUE(SysSettingsWithinLimits(s));
    CStringArray items;
    SysSettingsItems(s, items);
    ASSERT_EQ(1, Writeline(path.c_str(), items));
    CSysSettings got;
    ASSERT_TRUE(ReadSysSettings(got, path.c_str())) << i;
    EXPECT_EQ(s.nWindowRule, got.nWindowRule);
    EXPECT_EQ(s.nRoofMode, got.nRoofMode);
    EXPECT_EQ(s.bMinRunCheck, got.bMinRunCheck);
    EXPECT_EQ(s.nMinRunMinutes, got.nMinRunMinutes);
    EXPECT_EQ(s.bMaxRunsCheck, got.bMaxRunsCheck);
    EXPECT_EQ(s.nMaxRuns, got.nMaxRuns);
    EXPECT_EQ(s.bIncidenceCheck, got.bIncidenceCheck);
    EXPECT_EQ(s.dMinIncidenceDeg, got.dMinIncidenceDeg) << s.dMinIncidenceDeg;
    EXPECT_EQ(s.nDisplayMode, got.nDisplayMode);
  }
  // Just outside: refused by both.
  auto outside = [](void (*change)(CSysSettings&)) {
    CSysSettings s;
    s.bIncidenceCheck = 1;
    change(s);
    return s;
  };
  const CSysSettings beyond[] = {
      outside([](CSysSettings& s) { s.nMinRunMinutes = kMinRunLimits.hi + 1; }),
      outside([](CSysSettings& s) { s.nMinRunMinutes = kMinRunLimits.lo - 1; }),
      outside([](CSysSettings& s) { s.nMaxRuns = kMaxRunsLimits.lo - 1; }),
      outside([](CSysSettings& s) { s.dMinIncidenceDeg = IncidenceAsWritten(kIncidenceLimits.hi + 0.01); }),
      outside([](CSysSettings& s) { s.dMinIncidenceDeg = IncidenceAsWritten(kIncidenceLimits.lo - 0.01); }),
  };
  for (const CSysSettings& s : beyond) {
    EXPECT_FALSE(SysSettingsWithinLimits(s));
    CStringArray items;
    SysSettingsItems(s, items);
    ASSERT_EQ(1, Writeline(path.c_str(), items));
    CSysSettings got;
    headless::BeginCapture();
    EXPECT_FALSE(ReadSysSettings(got, path.c_str())) << Joined(items);
    headless::EndCapture();
  }
}

// One whole line a damaged file, once a run for the same bytes; a file
// damaged anew is told again.
TEST(SysSettings, ADamagedFileIsToldOnceARunOnALineOfItsOwn) {
  const std::string path = ::testing::TempDir() + "sysset_once.dat";
  const std::string line = headless::GbkToUtf8("\n文件") + path + headless::GbkToUtf8("不能使用，将使用默认值\n");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("0\r\nx\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0.00\r\n1\r\n", f);
  std::fclose(f);
  CSysSettings got;
  headless::BeginCapture();
  EXPECT_FALSE(ReadSysSettings(got, path.c_str()));
  EXPECT_FALSE(ReadSysSettings(got, path.c_str()));
  EXPECT_EQ(line, headless::EndCapture());
  f = std::fopen(path.c_str(), "wb");
  std::fputs("0\r\n0\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0.00\r\n", f);
  std::fclose(f);
  headless::BeginCapture();
  EXPECT_FALSE(ReadSysSettings(got, path.c_str()));
  EXPECT_EQ(line, headless::EndCapture());
}

}  // namespace
