#include "SysSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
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
      EXPECT_EQ(headless::GbkToUtf8("\n文件") + path + headless::GbkToUtf8("不能使用，将使用默认值"), out)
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

}  // namespace
