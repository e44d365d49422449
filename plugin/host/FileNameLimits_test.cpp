#include "FileNameLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CString Repeat(const char* piece, int n) {
  CString s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// Chinese text takes 3 bytes a character in the file system's names (2 in
// the program's text), so a name of 80 characters does not fit where 60 do.
TEST(FileNameLimits, NamesAndPathsWithRoomForTheTemporaryFile) {
  struct Case {
    CString path;
    bool fits;
  } cases[] = {
      {"C:\\kd\\TamberTemp\\" + Repeat("院", 60) + "日照分析报告书.doc", true},
      {"C:\\kd\\TamberTemp\\" + Repeat("院", 80) + "日照分析报告书.doc", false},
      {"/tmp/" + Repeat("a", 231), true},
      {"/tmp/" + Repeat("a", 232), false},
      {"/tmp/" + Repeat("d/", 2000) + "x.txt", true},
      {"/tmp/" + Repeat("d/", 2040) + "x.txt", false},
      {"", false},
      {"C:\\kd\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fits, FileNameFits(c.path)) << c.path.GetLength();
}

}  // namespace
