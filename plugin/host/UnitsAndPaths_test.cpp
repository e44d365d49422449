/*
 * Checks the number helpers against tables of cases, the unit scale against a registered variable,
 * and the install folder against a registry kept in a temporary file.
 */
#include "UnitsAndPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "radove60.h"

TEST(NumberText, NumbersAndColourWrap) {
  struct { const char* text; bool number; } cases[] = {
      {"-1.5", true}, {"12", true}, {" 3 ", true}, {"1-2", false}, {"1.2.3", false},
      {"-", false},   {".", false}, {"", false},   {"1a", false},  {"--1", false}};
  for (const auto& c : cases) EXPECT_EQ(c.number, IsNumberText(c.text)) << c.text;

  // 12 becomes 1, not 6, since 12 % 6 is 0 and 0 is raised to 1.
  struct { int n, wrapped; } wraps[] = {{1, 1}, {6, 6}, {7, 1}, {11, 5}, {12, 1}, {0, 1}, {-3, 1}};
  for (const auto& w : wraps) EXPECT_EQ(w.wrapped, WrapTo1To6(w.n)) << w.n;
}

TEST(UnitScale, FollowsTheRegisteredPanelField) {
  SetPanelUnitScaleSource(nullptr);
  EXPECT_EQ(1.0, GetUnitScale());
  EXPECT_EQ(0.0, ScaleRatio(1, 2, 3));
  int scale = 1000;
  SetPanelUnitScaleSource(&scale);
  EXPECT_EQ(1000.0, GetUnitScale());
  EXPECT_DOUBLE_EQ(1.5, ScaleRatio(1, 2, 3));
  // The field is read at each call, so a change shows without registering again.
  scale = 1;
  EXPECT_EQ(1.0, GetUnitScale());
  // The source is global and scale is a local: left registered, the pointer would outlive it.
  SetPanelUnitScaleSource(nullptr);
  EXPECT_STREQ("(m)", (const char*)UnitLabel(false));
}

TEST(InstallPath, AsStoredOrEmpty) {
  std::string registry = ::testing::TempDir() + "kdtamber_units_registry.txt";
  // A file left by an earlier run could already hold a Path and break the first check.
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  EXPECT_STREQ("", (const char*)GetInstallPath());
  CKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
  key.SetStringValue("C:\\Tamber\\", "Path");
  key.Close();
  EXPECT_STREQ("C:\\Tamber\\", (const char*)GetInstallPath());
}
