#include "SysSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
  EXPECT_FALSE(ReadSysSettings(kept, path.c_str()));
  EXPECT_EQ(7, kept.nMaxRuns);
  std::remove(path.c_str());
  EXPECT_FALSE(ReadSysSettings(kept, path.c_str()));
  EXPECT_FALSE(ReadSysSettings(kept, ""));
}

}  // namespace
