#include "FloorParaDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildingTestSupport.h"
#include "headless.h"

using building_test::Has;

namespace {

class FloorParaDlgTest : public ::testing::Test {
 protected:
  // Runs the dialog with the script lines; answers its result and the output.
  INT_PTR Run(CDialog& dlg, const std::vector<std::string>& lines, std::string* out = nullptr) {
    kdhost::FeedLines(lines);
    headless::BeginCapture();
    INT_PTR r = dlg.DoModal();
    std::string text = headless::EndCapture();
    if (out != nullptr) *out = text;
    return r;
  }
  kdhost::HostFixture m_host;
};

struct Owner : CMlayParaOwner {
  CStoreyRowArray table;
  int rechecks = 0;
  CStoreyRowArray& StoreyTable() override { return table; }
  void RecheckStoreys() override { ++rechecks; }
};

std::string Cells(CMlayPara& dlg, int row) {
  std::string s;
  for (int c = 0; c < 4; ++c) s += std::string(c ? "|" : "") + (const char*)dlg.m_list.GetItemText(row, c);
  return s;
}

}  // namespace

TEST_F(FloorParaDlgTest, FloorParametersAreCheckedInOrderWhetherTickedOrNot) {
  const struct {
    const char* floor;
    const char* height;
    const char* sill;
    const char* message;  // empty: accepted
  } cases[] = {
      {"0", "3", "0.9", u8"楼层号必须为大于零的整数!"},
      {"a", "3", "0.9", u8"楼层号必须为大于零的整数!"},
      {"2", "x", "0.9", u8"层高大于零的实数!"},
      {"2", "0", "0.9", u8"层高必须为大于零的实数!"},
      {"2", "3", "-0.1", u8"窗台高必须为大于等于零的实数!"},
      // beyond what a window group's record holds
      {"10001", "3", "0.9", u8"楼层号不能大于10000!"},
      {"99999999999", "3", "0.9", u8"楼层号不能大于10000!"},
      {"2", "10001", "0.9", u8"层高不能大于10000!"},
      {"2", "3", "10000.5", u8"窗台高不能大于10000!"},
      // a floor number is whole: 2.5 is not floor 2
      {"2.5", "3.3", "1", u8"楼层号必须为大于零的整数!"},
      // numbers read as the exchange reads them: whole for the floor
      {"\"\"", "3.3", "1", u8"楼层号必须为大于零的整数!"},
      {"2.", "3.3", "1", u8"楼层号必须为大于零的整数!"},
      {"2e0", "3.3", "1", u8"楼层号必须为大于零的整数!"},
      {"0x2", "3.3", "1", u8"楼层号必须为大于零的整数!"},
      {"2", "0x3", "1", u8"层高大于零的实数!"},
      {"2", "3,3", "1", u8"层高大于零的实数!"},
      {"2", ".0", "1", u8"层高必须为大于零的实数!"},
      {"2", "3.3", "1e400", u8"窗台高必须为大于等于零的实数!"},
      // no more digits than the record keeps, and a floor height it keeps above 0
      {"2", "2.9996", "1", u8"层高最多三位小数!"},
      {"2", "0.0004", "0", u8"层高必须为大于零的实数!"},
      {"2", "3.3", "0.9996", u8"窗台高最多三位小数!"},
      {"2", "3.3", "1e-400", u8"窗台高必须为大于等于零的实数!"},
      {"+2", "3.3", "1", ""},
      {"2", "3.3", "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor + std::string(" ") + c.height + " " + c.sill);
    CFloorParaDlg dlg;
    std::string out;
    // The sill edit is enabled only once its box is ticked.
    std::vector<std::string> lines = {
        std::string("@dlg CFloorParaDlg set 486 ") + c.floor, std::string("@dlg CFloorParaDlg set 212 ") + c.height,
        "@dlg CFloorParaDlg check 636 1", std::string("@dlg CFloorParaDlg set 213 ") + c.sill,
        "@dlg CFloorParaDlg click IDOK"};
    if (*c.message) lines.push_back("@dlg CFloorParaDlg click IDCANCEL");
    INT_PTR r = Run(dlg, lines, &out);
    if (*c.message) {
      EXPECT_EQ(IDCANCEL, r);
      EXPECT_TRUE(Has(out, c.message)) << out;
    } else {
      EXPECT_EQ(IDOK, r) << out;
      EXPECT_EQ(2, dlg.m_nFloor);
      EXPECT_EQ(3.3, dlg.m_dFloorHeight);
      EXPECT_STREQ("3.3", dlg.m_strFloorHeight);
      EXPECT_STREQ("1.500", dlg.m_strWindowWidth);
      EXPECT_EQ(1, dlg.m_bFloorHeight);
      EXPECT_EQ(1, dlg.m_bSillHeight);
      EXPECT_EQ(0, dlg.m_bWindowWidth);
      EXPECT_EQ(1.8, dlg.m_dWindowHeight);
    }
  }

  // A window width below 0.02 is refused also when its box is not ticked.
  CFloorParaDlg narrow;
  narrow.m_dWindowWidth = 0.01;
  std::string out;
  EXPECT_EQ(IDCANCEL, Run(narrow, {"@dlg CFloorParaDlg click IDOK", "@dlg CFloorParaDlg click IDCANCEL"}, &out));
  EXPECT_TRUE(Has(out, u8"窗宽必须为大于等于 0.02 的实数!")) << out;
  CFloorParaDlg wide;
  wide.m_dWindowWidth = 10001;
  EXPECT_EQ(IDCANCEL, Run(wide, {"@dlg CFloorParaDlg click IDOK", "@dlg CFloorParaDlg click IDCANCEL"}, &out));
  EXPECT_TRUE(Has(out, u8"窗宽不能大于10000!")) << out;
  CFloorParaDlg digits;
  EXPECT_EQ(IDCANCEL, Run(digits, {"@dlg CFloorParaDlg check 637 1", "@dlg CFloorParaDlg set 214 1.5004",
                                   "@dlg CFloorParaDlg click IDOK", "@dlg CFloorParaDlg click IDCANCEL"},
                          &out));
  EXPECT_TRUE(Has(out, u8"窗宽最多三位小数!")) << out;

  // The window height takes what a group's record keeps, and a refusal names
  // the field.
  const struct {
    const char* text;
    double taken;  // < 0: refused
  } heights[] = {{"5000", 5000}, {"10000", 10000}, {"0.0000004", 0.0000004}, {"", -1}, {".", -1}};
  for (const auto& h : heights) {
    SCOPED_TRACE(h.text);
    CFloorParaDlg dlg;
    std::vector<std::string> lines = {"@dlg CFloorParaDlg check 638 1",
                                      std::string("@dlg CFloorParaDlg set 519 \"") + h.text + "\"",
                                      "@dlg CFloorParaDlg click IDOK"};
    if (h.taken < 0) lines.push_back("@dlg CFloorParaDlg click IDCANCEL");
    const INT_PTR r = Run(dlg, lines, &out);
    if (h.taken < 0) {
      EXPECT_EQ(IDCANCEL, r);
      EXPECT_TRUE(Has(out, u8"窗高: 请输入一个在 0 和 10000 之间的数字。")) << out;
    } else {
      EXPECT_EQ(IDOK, r) << out;
      EXPECT_EQ(h.taken, dlg.m_dWindowHeight) << out;
    }
  }
}

TEST_F(FloorParaDlgTest, DifferenceDialogListsGroupsAndChangesOnlyNewValues) {
  CWindowGroup groups[2];
  groups[0].m_nNumber = 4;
  groups[0].m_dHeightDiff = 0.45;
  groups[1].m_nNumber = 9;
  groups[1].m_dHeightDiff = 0.3;
  CWinGroupDiffDlg dlg;
  dlg.m_pGroups = groups;
  dlg.m_nGroups = 2;
  std::vector<std::string> shown;
  std::string value = "0.6";
  headless::RegisterVerb("kdgroupdiff", [&](const std::string&, std::string&) {
    CStringArray names, values;
    dlg.m_propList.GetAllNames(names);
    dlg.m_propList.GetAllValues(values);
    shown.clear();
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
      shown.push_back(headless::GbkToUtf8((const char*)(names[i] + "=" + values[i])));
    dlg.m_propList.SetPropValue(2, value.c_str());
    return true;
  });
  // A negative value or text that is no number keeps the dialog open and
  // the old value.
  for (const char* bad : {"-1", "abc", ""}) {
    value = bad;
    std::string out;
    EXPECT_EQ(IDCANCEL, Run(dlg, {"@kdgroupdiff", "@dlg CWinGroupDiffDlg click IDOK",
                                  "@dlg CWinGroupDiffDlg click IDCANCEL"},
                            &out));
    EXPECT_TRUE(Has(out, u8"室内外高差必须为大于等于零的实数")) << bad << out;
    EXPECT_EQ((std::vector<std::string>{u8"窗组编号=室内外高差(m)", "C4=0.450", "C9=0.300"}), shown);
    EXPECT_EQ(0.3, groups[1].m_dHeightDiff);
    EXPECT_FALSE(groups[1].m_bModified);
  }

  // Beyond what the group's record holds.
  value = "10001";
  std::string out;
  EXPECT_EQ(IDCANCEL, Run(dlg, {"@kdgroupdiff", "@dlg CWinGroupDiffDlg click IDOK",
                                "@dlg CWinGroupDiffDlg click IDCANCEL"},
                          &out));
  EXPECT_TRUE(Has(out, u8"室内外高差不能大于10000")) << out;
  EXPECT_FALSE(groups[1].m_bModified);

  // A value of more decimals than shown is kept when its text is not edited.
  groups[0].m_dHeightDiff = 0.4567;
  value = "0.6";
  EXPECT_EQ(IDOK, Run(dlg, {"@kdgroupdiff", "@dlg CWinGroupDiffDlg click IDOK"}));
  EXPECT_EQ(u8"C4=0.457", shown[1]);
  EXPECT_FALSE(groups[0].m_bModified);
  EXPECT_EQ(0.4567, groups[0].m_dHeightDiff);
  EXPECT_TRUE(groups[1].m_bModified);
  EXPECT_EQ(0.6, groups[1].m_dHeightDiff);
}

TEST_F(FloorParaDlgTest, StoreyTableEditsMoveAbsoluteHeights) {
  Owner owner;
  for (int i = 0; i < 4; ++i) {
    CStoreyRow row;
    row.m_nFloor = i + 1;
    row.m_dFloorHeight = 3.0;
    row.m_dSillHeight = 0.9;
    row.m_dAbsHeight = 0.45 + 3.0 * i + 0.9;
    owner.table.Add(row);
  }
  CMlayPara dlg;
  dlg.m_nMode = 2;
  dlg.m_pOwner = &owner;
  std::vector<std::string> rows;
  headless::RegisterVerb("kdstoreys", [&](const std::string&, std::string&) {
    EXPECT_EQ("1|3|0.9|1.35", Cells(dlg, 0));
    dlg.OnCellEdited(1, 1, "3.5");
    // A sill not below the floor height is refused.
    dlg.OnCellEdited(2, 2, "3");
    dlg.OnCellEdited(0, 2, "1.2");
    // Floor heights of 0 or less or too small to show (0.0001 shows as 0)
    // or beyond any storey, negative sills and text that is no number keep
    // the old values (they would shift every absolute height above).
    // A floor height at or below its sill (0.9) too, as the sill cell refuses the pair.
    for (const char* bad : {"0", "0.0001", "0.5", "0.9", "10000.5", "-3", "abc"}) dlg.OnCellEdited(2, 1, bad);
    for (const char* bad : {"-0.5", "x"}) dlg.OnCellEdited(3, 2, bad);
    for (int r = 0; r < 4; ++r) rows.push_back(Cells(dlg, r));
    return true;
  });
  std::string out;
  EXPECT_EQ(IDOK, Run(dlg, {"@kdstoreys", "@dlg CMlayPara click IDOK"}, &out));
  EXPECT_TRUE(Has(out, u8"窗台高必须小于层高")) << out;
  EXPECT_TRUE(Has(out, u8"层高必须为大于零的实数!")) << out;
  EXPECT_TRUE(Has(out, u8"窗台高必须为大于等于零的实数!")) << out;
  EXPECT_EQ((std::vector<std::string>{"1|3|1.2|1.65", "2|3.5|0.9|4.35", "3|3|0.9|7.85", "4|3|0.9|10.85"}), rows);
  EXPECT_EQ(1, owner.rechecks);
  EXPECT_EQ(3.5, owner.table[1].m_dFloorHeight);
  EXPECT_NEAR(7.85, owner.table[2].m_dAbsHeight, 1e-12);

  // Cancel changes nothing; the list's own cell editor reaches the dialog.
  CMlayPara again;
  again.m_nMode = 2;
  again.m_pOwner = &owner;
  headless::RegisterVerb("kdstoreys", [&](const std::string&, std::string&) {
    CCellEdit* edit = again.m_list.EditSubItem(3, 1);
    if (edit == nullptr) return false;
    edit->SetWindowText("4");
    again.m_list.SetFocus();  // leaving the cell ends the edit
    rows = {Cells(again, 3)};
    return true;
  });
  EXPECT_EQ(IDCANCEL, Run(again, {"@kdstoreys", "@dlg CMlayPara click IDCANCEL"}));
  EXPECT_EQ((std::vector<std::string>{"4|4|0.9|10.85"}), rows);
  EXPECT_EQ(3.0, owner.table[3].m_dFloorHeight);
  EXPECT_EQ(1, owner.rechecks);
}

// A cell refused by the table is told once: neither Enter's move nor the
// button that follows (确定, 取消) tells it again; nothing is taken.
TEST_F(FloorParaDlgTest, ARefusedStoreyCellIsToldOnce) {
  for (const char* button : {"IDOK", "IDCANCEL"}) {
    for (int row : {1, 3}) {  // a row with one below it, the last row
      SCOPED_TRACE(std::string(button) + " row " + std::to_string(row));
      Owner owner;
      for (int i = 0; i < 4; ++i) owner.table.Add({i + 1, 3.0, 0.9, 0.45 + 3.0 * i + 0.9});
      CMlayPara dlg;
      dlg.m_nMode = 1;
      dlg.m_pOwner = &owner;
      const std::string cell = std::to_string(row) + " 1";
      std::string out;
      Run(dlg, {"@dlg CMlayPara click 607 " + cell, "@dlg CMlayPara type 1001 0.5", "@dlg CMlayPara key enter",
                std::string("@dlg CMlayPara click ") + button},
          &out);
      size_t told = 0;
      for (size_t at = out.find(u8"窗台高必须小于层高"); at != std::string::npos;
           at = out.find(u8"窗台高必须小于层高", at + 1))
        ++told;
      EXPECT_EQ(1u, told) << out;
      EXPECT_EQ(3.0, owner.table[row].m_dFloorHeight);
      EXPECT_NEAR(0.45 + 3.0 * 3 + 0.9, owner.table[3].m_dAbsHeight, 1e-12);
    }
  }
}

TEST_F(FloorParaDlgTest, SameFloorDialogChecks) {
  const struct {
    const char* floor;
    const char* start;
    bool untickAll;
    const char* message;
  } cases[] = {
      {"2", "3.5", false, u8"窗台高必须小于等于层高!"},
      {"0", "0.9", false, u8"层号必须大于0小于等于5!"},
      {"6", "0.9", false, u8"层号必须大于0小于等于5!"},
      {"5", "0.9", true, u8"至少需要选择一个复选框!"},
      // the exchange names the field it refuses
      {"\"\"", "0.9", false, u8"层号: 请输入一个在 0 和 10000 之间的整数。"},
      {"5", ".", false, u8"起点高: 请输入一个在 0 和 10000 之间的数字。"},
      {"5", "0.9", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor);
    CSameFloorModifyDlg dlg;
    dlg.m_nMaxFloor = 5;
    std::vector<std::string> lines = {std::string("@dlg CSameFloorModifyDlg set 518 ") + c.floor,
                                      std::string("@dlg CSameFloorModifyDlg set 524 ") + c.start};
    if (c.untickAll)
      for (const char* box : {"532", "533", "534"}) lines.push_back(std::string("@dlg CSameFloorModifyDlg check ") + box + " 0");
    lines.push_back("@dlg CSameFloorModifyDlg click IDOK");
    if (*c.message) lines.push_back("@dlg CSameFloorModifyDlg click IDCANCEL");
    std::string out;
    INT_PTR r = Run(dlg, lines, &out);
    if (*c.message) {
      EXPECT_EQ(IDCANCEL, r);
      EXPECT_TRUE(Has(out, c.message)) << out;
    } else {
      EXPECT_EQ(IDOK, r) << out;
      EXPECT_EQ(5, dlg.m_nFloor);
      EXPECT_EQ(0.45, dlg.m_dHeightDiff);
    }
  }
}
