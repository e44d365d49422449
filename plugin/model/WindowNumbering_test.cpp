#include "WindowNumbering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WindowEditorTestSupport.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace wineditor_test;
using building_test::Has;
using building_test::OnLayer;
using building_test::TextOf;

namespace {

std::vector<int> NumbersOf(const std::vector<AcDbObjectId>& ids) {
  std::vector<int> numbers;
  for (const AcDbObjectId& id : ids) numbers.push_back(ReadGroup(id).m_nNumber);
  return numbers;
}

AcDbObjectId AddLabel(const char* text, double x, double y) {
  AcDbObjectId id;
  MakeText(AcGePoint3d(x, y, 0), text, 1.0, 0.0, id);
  SetEntData(id, 8, "KD_RZ_WINGRP");
  return id;
}

class WindowNumberingTest : public EditorHost {
 protected:
  std::string Run(const std::vector<std::string>& lines) { return m_host.Run(lines); }
};

}  // namespace

TEST(WindowPlanOrder, LeftToRightThenBottomToTop) {
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> selected;  // in selection order
    std::vector<int> order;                           // selection indexes in plan order
  } cases[] = {
      {"x 10 30 20", {{10, 0}, {30, 0}, {20, 0}}, {0, 2, 1}},
      {"same x, lower second", {{5, 5}, {5, 2}}, {1, 0}},
      {"same point keeps selection order", {{5, 2}, {5, 2}}, {0, 1}},
      {"same x, equal y third", {{1, 0}, {5, 2}, {5, 2}}, {0, 1, 2}},
      {"same x, higher third", {{1, 0}, {5, 2}, {5, 7}}, {0, 1, 2}},
      {"smallest x last", {{10, 0}, {20, 0}, {30, 0}, {0, 0}}, {3, 0, 1, 2}},
      {"x between", {{10, 0}, {30, 0}, {40, 0}, {20, 0}}, {0, 3, 1, 2}},
      {"lower window behind a larger x", {{10, 5}, {20, 0}, {10, 2}}, {2, 0, 1}},
      {"column picked top down", {{0, 9}, {0, 6}, {0, 3}, {0, 0}}, {3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CWindowGroup> groups(c.selected.size());
    CArray<CWindowGroup*, CWindowGroup*> selected, ordered;
    for (size_t i = 0; i < groups.size(); ++i) {
      groups[i].m_ptInsert = AcGePoint3d(c.selected[i].first, c.selected[i].second, 0);
      selected.Add(&groups[i]);
    }
    OrderGroupsInPlan(selected, ordered);
    std::vector<int> order;
    for (INT_PTR i = 0; i < ordered.GetSize(); ++i) order.push_back(int(ordered[i] - &groups[0]));
    EXPECT_EQ(c.order, order);
  }
}

TEST(WindowPlanOrder, NumbersJumpPastTheGroupsKept) {
  const struct {
    int start;
    std::vector<int> others;  // ascending
    std::vector<int> numbers;
  } cases[] = {
      {1, {}, {1, 2, 3}},
      {1, {1, 2}, {3, 4, 5}},
      {1, {2, 9}, {1, 10, 11}},
      {5, {1, 2}, {5, 6, 7}},
  };
  for (const auto& c : cases) {
    CArray<int, int> others, numbers;
    for (int n : c.others) others.Add(n);
    AssignWindowNumbers(c.start, others, numbers, 3);
    std::vector<int> got(numbers.GetData(), numbers.GetData() + numbers.GetSize());
    EXPECT_EQ(c.numbers, got) << c.start;
  }
}

TEST_F(WindowNumberingTest, RenumbersSelectedGroupsAndTheirLabels) {
  // Kept: C1 and C2 (not selected). Selected in the order x = 10, 30, 20.
  AcDbObjectId kept1 = AddGroup(1, 1, 100, 0);
  AcDbObjectId kept2 = AddGroup(2, 1, 110, 0);
  std::vector<AcDbObjectId> picked = {AddGroup(7, 1, 10, 0), AddGroup(9, 1, 30, 0), AddGroup(8, 1, 20, 0)};
  AcDbObjectId label9 = AddLabel("C9", 30, 5);
  AcDbObjectId label1 = AddLabel("C1", 100, 5);
  ASSERT_TRUE(OpenEditWinDlg());

  // Default start: the smaller of the largest number (9) and the smallest
  // selected (7). Start 1 collides with C1: 3, 4, 5 in plan order.
  std::string out = Run({"kdEditWinDlg_ReNameWin", "10,0", "30,0", "20,0", "", "1", ""});
  EXPECT_TRUE(Has(out, u8"将选择的窗户按从左到右，从下到上的顺序重新排号，选择窗户:")) << out;
  EXPECT_TRUE(Has(out, u8"输入窗户的起始编号：<7>")) << out;
  EXPECT_EQ((std::vector<int>{3, 5, 4}), NumbersOf(picked));
  EXPECT_EQ((std::vector<int>{1, 2}), NumbersOf({kept1, kept2}));
  EXPECT_EQ("C5", std::string(TextOf(label9)));
  EXPECT_EQ("C1", std::string(TextOf(label1)));
  // The empty selection shows the editor again and echo is back on.
  EXPECT_TRUE(g_pEditWinDlg->IsWindowVisible());
  EXPECT_EQ(1, GetSysVar("CMDECHO"));

  // Zero is refused by the prompt; Enter takes the default.
  out = Run({"kdEditWinDlg_ReNameWin", "10,0", "", "0", "", ""});
  EXPECT_TRUE(Has(out, u8"输入窗户的起始编号：<3>")) << out;
  EXPECT_EQ(3, ReadGroup(picked[0]).m_nNumber);
}

TEST_F(WindowNumberingTest, SwappingTwoNumbersSwapsTheirLabels) {
  AcDbObjectId left = AddGroup(2, 1, 0, 0);
  AcDbObjectId right = AddGroup(1, 1, 10, 0);
  AcDbObjectId leftLabel = AddLabel("C2", 0, 5);
  AcDbObjectId rightLabel = AddLabel("C1", 10, 5);
  ASSERT_TRUE(OpenEditWinDlg());
  Run({"kdEditWinDlg_ReNameWin", "-5,-5", "15,5", "", "1", ""});
  EXPECT_EQ((std::vector<int>{1, 2}), NumbersOf({left, right}));
  EXPECT_EQ("C1", std::string(TextOf(leftLabel)));
  EXPECT_EQ("C2", std::string(TextOf(rightLabel)));
  // One renumbering is one undo step.
  Run({"_U"});
  EXPECT_EQ((std::vector<int>{2, 1}), NumbersOf({left, right}));
  EXPECT_EQ("C2", std::string(TextOf(leftLabel)));
}

// A group whose record the reader refuses (and names) keeps its record:
// renumbering skips it, and it is neither labelled nor counted as taken.
TEST_F(WindowNumberingTest, RefusedGroupsKeepTheirRecords) {
  AcDbObjectId good = AddGroup(7, 1, 10, 0);
  AcDbObjectId damaged = AddGroup(9, 1, 30, 0);
  AcDbObjectId elsewhere = AddGroup(1, 1, 100, 0);
  const char* header = "9|1|3|0.45|0.9|inf|-1.5707963|1.8|8.0";
  for (const AcDbObjectId& id : {damaged, elsewhere}) SetXdata(id, "KD_TAMBERWIN", 10000, 1000, header);
  ASSERT_TRUE(OpenEditWinDlg());
  std::string out = Run({"kdEditWinDlg_ReNameWin", "10,0", "30,0", "", "1", ""});
  EXPECT_TRUE(Has(out, u8"的窗户组数据有误，已跳过！")) << out;
  EXPECT_EQ(1, ReadGroup(good).m_nNumber);  // 1 is not taken by the refused group
  for (const AcDbObjectId& id : {damaged, elsewhere}) {
    CString after;
    GetXdata(id, "KD_TAMBERWIN", 10000, 1000, after);
    EXPECT_STREQ(header, after);
  }
  // Only refused groups picked: nothing to renumber, the next selection.
  out = Run({"kdEditWinDlg_ReNameWin", "30,0", "", ""});
  EXPECT_FALSE(Has(out, u8"输入窗户的起始编号")) << out;

  const int before = OnLayer("KD_RZ_WINGRP", "LINE,TEXT").length();
  out = Run({"WINDIM", "30,0", ""});
  EXPECT_FALSE(Has(out, u8"点取标注位置:")) << out;
  EXPECT_EQ(before, OnLayer("KD_RZ_WINGRP", "LINE,TEXT").length());
}

// A group whose record cannot be written again (it would pass the 16383 bytes
// one object holds) keeps its record, number and label, named on the command
// line with the reason; the others are numbered around it.
TEST_F(WindowNumberingTest, RefusedRecordKeepsItsNumberAndLabel) {
  AcDbObjectId other = AddGroup(2, 1, 10, 0);
  CWindowGroup full = MakeGroup(1, 1000, 20, 0);
  const std::vector<std::string> stored = StoreRecordAtTheLimit(full);
  AcDbObjectId otherLabel = AddLabel("C2", 10, 5);
  AcDbObjectId fullLabel = AddLabel("C1", 20, 5);
  ASSERT_TRUE(OpenEditWinDlg());
  std::string out = Run({"kdEditWinDlg_ReNameWin", "10,0", "20,0", "", "1", ""});
  EXPECT_TRUE(Has(out, u8"\n窗户C1的窗户组数据未保存：")) << out;
  EXPECT_TRUE(Has(out, "16383")) << out;
  EXPECT_EQ(stored, StoredTexts(full.m_idBlock));
  EXPECT_EQ("C1", std::string(TextOf(fullLabel)));
  // 1 stays held by the refused group.
  EXPECT_EQ(2, ReadGroup(other).m_nNumber);
  EXPECT_EQ("C2", std::string(TextOf(otherLabel)));
}

TEST_F(WindowNumberingTest, RenumberingNeedsTheEditor) {
  AcDbObjectId id = AddGroup(5, 1, 0, 0);
  std::string out = Run({"kdEditWinDlg_ReNameWin"});
  EXPECT_FALSE(Has(out, u8"重新排号")) << out;
  EXPECT_EQ(5, ReadGroup(id).m_nNumber);
}

TEST_F(WindowNumberingTest, LabelsRunToTheSideOfThePickedPoint) {
  AddGroup(3, 1, 0, 0);
  AddGroup(4, 1, 50, 0);
  AddGroup(5, 1, 100, 0);
  const struct {
    const char* window;
    const char* point;
    double px, py, ex;
    const char* text;
  } cases[] = {
      {"0,0", "-10,0", -10, 0, -13, "C3"},  // 180 degrees: to the left
      {"50,0", "50,10", 50, 10, 53, "C4"},  // 90 degrees: to the right
      {"100,0", "110,-10", 110, -10, 113, "C5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    AcDbObjectIdArray before = OnLayer("KD_RZ_WINGRP", "LINE,TEXT");
    std::string out = Run({"WINDIM", c.window, c.point, ""});
    EXPECT_TRUE(Has(out, u8"空选结束 / 选择要分析的窗户:")) << out;
    EXPECT_TRUE(Has(out, u8"点取标注位置:")) << out;
    AcDbObjectIdArray lines = OnLayer("KD_RZ_WINGRP", "LINE"), texts = OnLayer("KD_RZ_WINGRP", "TEXT");
    ASSERT_EQ(before.length() + 3, lines.length() + texts.length());
    AcGePoint3d s, e;
    AcDbObjectId shortLine = lines[lines.length() - 1];
    GetEntData(shortLine, 10, s);
    GetEntData(shortLine, 11, e);
    EXPECT_TRUE(s.isEqualTo(AcGePoint3d(c.px, c.py, 0)));
    EXPECT_TRUE(e.isEqualTo(AcGePoint3d(c.ex, c.py, 0))) << e.x << "," << e.y;
    AcDbObjectId text = texts[texts.length() - 1];
    EXPECT_EQ(c.text, std::string(TextOf(text)));
    AcGePoint3d at;
    GetEntData(text, 11, at);
    EXPECT_TRUE(at.isEqualTo(AcGePoint3d((c.px + c.ex) / 2, c.py + 1.2, 0))) << at.x << "," << at.y;
    double height = 0, width = 0;
    GetEntData(text, 40, height);
    GetEntData(text, 41, width);
    EXPECT_EQ(1.8, height);
    EXPECT_EQ(0.7, width);
  }
  // Esc at the label point skips the window; an empty pick ends.
  AcDbObjectIdArray before = OnLayer("KD_RZ_WINGRP", "LINE,TEXT");
  Run({"WINDIM", "100.5,0", "^C"});
  EXPECT_EQ(before.length(), OnLayer("KD_RZ_WINGRP", "LINE,TEXT").length());

  // The labelled drawing with its window groups saves clean.
  std::string path = ::testing::TempDir() + "kd_window_labels.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(m_host.Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

// The labels are moved to the windows' layer once made: with it locked the
// command refuses before its first question, naming the layer, and draws
// nothing.
TEST_F(WindowNumberingTest, LabelsRefuseOnALockedLayer) {
  AddGroup(3, 1, 0, 0);
  ASSERT_TRUE(CKDLayer::SetIsLocked("KD_RZ_WINGRP", true));
  const int before = OnLayer("KD_RZ_WINGRP", "LINE,TEXT").length();
  std::string out = Run({"WINDIM", "0,0", "-10,0", ""});
  EXPECT_TRUE(Has(out, u8"图层KD_RZ_WINGRP已锁定，命令未执行！")) << out;
  EXPECT_FALSE(Has(out, u8"点取标注位置:")) << out;
  EXPECT_EQ(before, OnLayer("KD_RZ_WINGRP", "LINE,TEXT").length());
  CKDLayer::SetIsLocked("KD_RZ_WINGRP", false);
}
