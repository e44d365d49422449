// The table's measures without a drawing: row colour hours and widths.
#include "WindowCompareTable.h"

#include <gtest/gtest.h>

TEST(WindowCompareTableRules, RowHourFromTheLastText) {
  struct Case { std::vector<CString> row; int columns, hour; };
  const Case cases[] = {
      {{"C1-1", "1.2", "0"}, 3, 0},
      {{"C1-1", "1.2", "3:25"}, 3, 3},
      {{"C1-1", "1.2", "3:25(08:00 - 11:25)"}, 3, 3},
      {{"C1-1", "1.2"}, 3, -1},  // unanalysed: colour 0
  };
  for (const Case& c : cases) EXPECT_EQ(c.hour, CompareRowHour(c.row, c.columns)) << c.row.back();
}

TEST(WindowCompareTableRules, WidthsCountBytesAndIndent) {
  CCompareTableData data;
  data.headers = {"编号", "绝对高度", "满窗"};
  CCompareTableWindow w;
  w.name = "C12";
  w.rows = {{"C12-1", "1.2", "8:00(08:00 - 16:00)"}, {"C12-10", "28.2"}};
  data.windows.push_back(w);
  // column 0: "  C12-10" 8 bytes; column 1: the header's 8 bytes; column 2: 19.
  EXPECT_EQ((std::vector<int>{12, 12, 23}), CompareTableWidths(data));
}
