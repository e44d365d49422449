/*
 * Runs the naming and numbering commands in a headless host with scripted prompt answers, then
 * checks the resulting records, label texts, positions and restored settings. BuildingNamesTest
 * loads the commands and builds rows of boxes as buildings, and small helpers read names and
 * positions back from the drawing. Some tests call GetMaxNumberLabel directly on texts they have
 * marked themselves, to cover records the commands would not write. Table-driven tests erase the
 * drawing between cases, since labels left over would change the counts and the next number.
 */
#include "BuildingNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "BuildingTestSupport.h"
#include "ModelEntries.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "dbents.h"
#include "headless.h"
#include "DxfCheck.h"

using namespace building_test;
using engine_test::AddBox;

namespace {

const TestLispFn kFns[] = {{"c:kdNameJzw", c_kdNameJzw}, {"c:kdDimJzw", c_kdDimJzw}};

AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

// Gives a marker text for an outline without a name, which keeps it apart from one whose name is
// empty.
std::string NameOf(const AcDbObjectId& id) {
  CString name;
  if (!ReadBuildingName(id, name)) return "<none>";
  return headless::GbkToUtf8((const char*)name);
}

// A set, because the tests check which names were given and not which outline got which; equal
// names would collapse and show up as a missing entry.
std::set<std::string> Names(const std::vector<AcDbObjectId>& ids) {
  std::set<std::string> names;
  for (const AcDbObjectId& id : ids) names.insert(NameOf(id));
  return names;
}

// Reads the alignment point, which is where a centred text is anchored; the insertion point would
// shift with the text's width. An entity that does not open gives (-1,-1,-1), which no expected
// label position equals.
AcGePoint3d PositionOf(const AcDbObjectId& id) {
  AcGePoint3d p(-1, -1, -1);
  AcDbText* text = nullptr;
  if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) return p;
  p = text->alignmentPoint();
  text->close();
  return p;
}

// Fixture with the commands loaded, layer 0 current and a known object snap, so each test can
// check that a command put them back.
class BuildingNamesTest : public PanelHost {
 protected:
  void SetUp() override {
    PanelHost::SetUp();
    ASSERT_TRUE(kdhost::LoadApplication("buildingnamestest", TestEntry));
    acedRegCmds->addCommand("KD_NAMES_TEST", "BZJZWN", "BZJZWN", ACRX_CMD_MODAL, BZJZWN);
    SetSysVar("CLAYER", "0");
    // Not zero, so a snap setting that was switched off and not restored is noticed.
    SetSysVar("OSMODE", 37);
  }
  // Three buildings in a row at x = 0, 30, 60.
  std::vector<AcDbObjectId> AddRow(int count = 3) {
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < count; ++i) ids.push_back(AddBox(30 * i, 0, 30 * i + 20, 10, 2, 10));
    return ids;
  }
  // Runs kdNameJzw with a window from (-10,-10) to the corner; the empty line ends the selection
  // and the answers follow. The corner 60,30 encloses a row of two, the default 100,30 a row of
  // three.
  std::string Name(const std::vector<std::string>& answers, const char* corner = "100,30") {
    std::vector<std::string> lines = {"kdNameJzw", "-10,-10", corner, ""};
    lines.insert(lines.end(), answers.begin(), answers.end());
    return m_host.Run(lines);
  }
};

}  // namespace

TEST(BuildingNamePrefix, BlanksThenTrailingDashesGo) {
  // The case "-x-" shows that only trailing dashes go, and the blank one that the result may be
  // empty.
  const struct {
    const char* typed;
    const char* prefix;
  } cases[] = {{" B- ", "B"}, {"f2", "f2"}, {"A--", "A"}, {"-x-", "-x"}, {"  ", ""}};
  for (const auto& c : cases) EXPECT_EQ(c.prefix, std::string(NamePrefix(c.typed))) << c.typed;
}

TEST_F(BuildingNamesTest, AutomaticNamesSkipNamesInUseAndGetLabels) {
  // Lies outside the selection window, so it is not renamed, but its lower-case name must still
  // block B-2.
  AcDbObjectId named = AddBox(200, 0, 220, 10, 0, 10);
  WriteBuildingName(named, "b-2");
  std::vector<AcDbObjectId> row = AddRow();
  SetSysVar("CLAYER", "0");
  std::string out = Name({" B- "});
  EXPECT_TRUE(Has(out, u8"退出 E/分别定义 F/ 输入建筑物编号(字母或数字)<A>:")) << out;
  EXPECT_EQ((std::set<std::string>{"B-1", "B-3", "B-4"}), Names(row));
  EXPECT_EQ("b-2", NameOf(named));

  // One label per outline, at the centre of its box and its elevation, with
  // the panel's text height; the current layer, object snap and echo stay.
  AcDbObjectIdArray labels = OnLayer("KD_RZ_JZBG", "TEXT");
  ASSERT_EQ(3, labels.length());
  for (int i = 0; i < labels.length(); ++i) {
    AcGePoint3d at = PositionOf(labels[i]);
    // Works out the building from the label's x, so the test does not depend on the order of the
    // labels: centres lie at 30k + 10, and x = 40 gives k = 1.
    int k = (int)((at.x - 10) / 30 + 0.5);
    ASSERT_TRUE(k >= 0 && k < 3) << at.x;
    EXPECT_TRUE(at.isEqualTo(AcGePoint3d(30 * k + 10, 5, 2))) << at.x;
    EXPECT_EQ(NameOf(row[k]), std::string(TextOf(labels[i])));
    double h = 0;
    GetEntData(labels[i], 40, h);
    EXPECT_EQ(2.5, h);
  }
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ("0", std::string(layer));
  EXPECT_EQ(37, GetSysVar("OSMODE"));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
}

// Covers the answers to the mode question: Enter takes the prefix A, f2 is a prefix although it
// begins with the keyword F, and both e and Esc leave names and labels alone.
TEST_F(BuildingNamesTest, ModePromptAnswers) {
  const struct {
    const char* answer;
    std::set<std::string> names;
    int labels;
  } cases[] = {
      {"", {"A-1", "A-2"}, 2},
      {"f2", {"f2-1", "f2-2"}, 2},
      {"e", {"<none>"}, 0},
      {"^C", {"<none>"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<AcDbObjectId> row = AddRow(2);
    Name({c.answer}, "60,30");
    EXPECT_EQ(c.names, Names(row));
    EXPECT_EQ(c.labels, OnLayer("KD_RZ_JZBG").length());
    EXPECT_EQ(1, GetSysVar("CMDECHO"));
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
  }
}

TEST_F(BuildingNamesTest, OneByOneAsksAgainForANameInUse) {
  std::vector<AcDbObjectId> row = AddRow(2);
  // The first outline takes x1; the second is refused X1, which differs only in case, and then
  // takes y2 with its blanks trimmed.
  std::string out = Name({"F", "x1", "X1", "  y2 "}, "60,30");
  EXPECT_TRUE(Has(out, u8"输入建筑物编号(字母或数字) <A>:")) << out;
  EXPECT_TRUE(Has(out, u8"输入建筑物编号已存在，请重新输入<X1>:")) << out;
  EXPECT_EQ((std::set<std::string>{"x1", "y2"}), Names(row));
  EXPECT_EQ(2, OnLayer("KD_RZ_JZBG", "TEXT").length());

  // A single outline is asked on its own, its name as the default; Enter keeps it.
  std::string first = NameOf(row[0]);
  // The point 20,5 lies on the right edge of the first box. The first empty line ends the
  // selection and the second accepts the offered name.
  out = m_host.Run({"kdNameJzw", "20,5", "", ""});
  EXPECT_TRUE(Has(out, u8"输入建筑物编号(字母或数字) <" + first + ">:")) << out;
  EXPECT_FALSE(Has(out, u8"退出 E")) << out;
  EXPECT_EQ(first, NameOf(row[0]));

  // Esc ends the whole command without labels.
  out = m_host.Run({"kdNameJzw", "-10,-10", "60,30", "", "F", "z", "^C"});
  // Two labels from the first run and one from the single outline; the cancelled run adds none,
  // although its first outline had already been answered.
  EXPECT_EQ(3, OnLayer("KD_RZ_JZBG", "TEXT").length());
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
}

// Labels pile up from run to run, and the box on layer 0 is kept out by the selection filter. Two
// runs over two buildings give four labels.
TEST_F(BuildingNamesTest, NameLabelsAddUpAndNeedBuildings) {
  std::vector<AcDbObjectId> row = AddRow(2);
  AddBox(100, 0, 120, 10, 0, 10, "0");  // not a building
  WriteBuildingName(row[0], "N1");
  m_panel.m_dTextHeight = 3;
  for (int run = 1; run <= 2; ++run) {
    std::string out = m_host.Run({"kdDimJzw", "-10,-10", "130,30", ""});
    EXPECT_TRUE(Has(out, u8"选取要标注的建筑外轮廓线:")) << out;
    EXPECT_EQ(2 * run, OnLayer("KD_RZ_JZBG", "TEXT").length()) << out;
  }
  // A multiset, since the repeated labels have to be counted: the unnamed building contributes an
  // empty text in each run.
  std::multiset<std::string> texts;
  AcDbObjectIdArray labels = OnLayer("KD_RZ_JZBG", "TEXT");
  for (int i = 0; i < labels.length(); ++i) texts.insert(std::string(TextOf(labels[i])));
  EXPECT_EQ((std::multiset<std::string>{"", "", "N1", "N1"}), texts);
  EXPECT_EQ(37, GetSysVar("OSMODE"));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
}

// Ten points take the count past one digit, so the largest number has to be compared as a number:
// as text, 9 would rank above 10. The second scale checks that circle and text grow together.
TEST_F(BuildingNamesTest, NumberLabelsContinueAfterTheLargest) {
  const struct {
    int unitScale;
    double radius, height;
  } cases[] = {{1, 4, 5}, {1000, 4000, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unitScale);
    m_panel.m_nUnitScale = c.unitScale;
    std::vector<std::string> lines = {"BZJZWN"};
    for (int i = 0; i < 10; ++i) lines.push_back(std::to_string(100 * i) + ",0");
    lines.push_back("");
    std::string out = m_host.Run(lines);
    EXPECT_TRUE(Has(out, u8"请输入建筑物编号放置点: ")) << out;
    AcDbObjectIdArray texts = OnLayer("KD_RZ_JZWBHBZ", "TEXT");
    AcDbObjectIdArray circles = OnLayer("KD_RZ_JZWBHBZ", "CIRCLE");
    ASSERT_EQ(10, texts.length());
    ASSERT_EQ(10, circles.length());
    for (int i = 0; i < 10; ++i) {
      std::string number = std::to_string(i + 1);
      EXPECT_EQ(number, std::string(TextOf(texts[i])));
      CString mark;
      // The record is checked beside the text, because the next number is taken from the record.
      EXPECT_TRUE(GetXdata(texts[i], "kdnumtxt", 10001, 1000, mark));
      EXPECT_EQ(number, std::string(mark));
      EXPECT_TRUE(PositionOf(texts[i]).isEqualTo(AcGePoint3d(100 * i, 0, 0)));
      double h = 0, r = 0, rotation = 0;
      GetEntData(texts[i], 40, h);
      GetEntData(texts[i], 50, rotation);
      GetEntData(circles[i], 40, r);
      EXPECT_EQ(c.height, h);
      EXPECT_NEAR(6.283185, rotation, 1e-9);
      EXPECT_EQ(c.radius, r);
    }
    CString layer;
    GetSysVar("CLAYER", layer);
    EXPECT_EQ("0", std::string(layer));
    EXPECT_EQ(37, GetSysVar("OSMODE"));
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
  }
}

TEST_F(BuildingNamesTest, LargestNumberReadsOnlyMarkedNumberTexts) {
  // Starts at a value that is no label number, so a result left over from it cannot pass for one
  // that was read.
  int n = -1;
  EXPECT_EQ(0, GetMaxNumberLabel("KD_RZ_JZWBHBZ", &n));
  // The 7 should win: x does not read as a number, 40 has no record, 90 is on another layer, and
  // the lower-case layer name is the same layer but holds only 3.
  const struct {
    const char* text;
    bool marked;
    const char* layer;
  } texts[] = {{"7", true, "KD_RZ_JZWBHBZ"},
               {"x", true, "KD_RZ_JZWBHBZ"},
               {"40", false, "KD_RZ_JZWBHBZ"},
               {"90", true, "0"},
               {"3", true, "kd_rz_jzwbhbz"}};
  for (const auto& t : texts) {
    AcDbObjectId id;
    AddNewLayer(t.layer);
    ASSERT_TRUE(MakeText(AcGePoint3d(0, 0, 0), t.text, 1, 0, id));
    if (t.marked) SetXdata(id, "kdnumtxt", 10001, 1000, t.text);
  }
  EXPECT_EQ(1, GetMaxNumberLabel("KD_RZ_JZWBHBZ", &n));
  EXPECT_EQ(7, n);
  // The next number label goes on from there; a gap is not refilled.
  SetSysVar("CLAYER", "0");
  m_host.Run({"BZJZWN", "50,50", ""});
  AcDbObjectIdArray circles = OnLayer("KD_RZ_JZWBHBZ", "CIRCLE");
  ASSERT_EQ(1, circles.length());
  EXPECT_EQ(1, GetMaxNumberLabel("KD_RZ_JZWBHBZ", &n));
  // The new label continues at 8, although 4 to 6 are free.
  EXPECT_EQ(8, n);
}

// The record's number counts, not the label's text: an edited text changes
// nothing, and a record that does not read is named and left out.
TEST_F(BuildingNamesTest, LargestNumberIsTheRecordsNotTheTexts) {
  // Text and record disagree in most cases, so the result shows which of the two was used. Where
  // the record is y, the agreeing label 3 is what remains.
  const struct {
    const char* text;
    const char* record;
    int largest;  // with a label "3" whose text and record agree
    bool named;
  } cases[] = {{"90", "7", 7, false}, {"x", "12", 12, false}, {"5", "y", 3, true}, {"8", "8", 8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
    AddNewLayer("KD_RZ_JZWBHBZ");
    for (const auto& label : {std::make_pair("3", "3"), std::make_pair(c.text, c.record)}) {
      AcDbObjectId id;
      ASSERT_TRUE(MakeText(AcGePoint3d(0, 0, 0), label.first, 1, 0, id));
      SetLayer(id, "KD_RZ_JZWBHBZ");
      SetXdata(id, "kdnumtxt", 10001, 1000, label.second);
    }
    int n = -1;
    // The line about a damaged record goes to the command line, so the output is captured around
    // the call.
    headless::BeginCapture();
    EXPECT_EQ(1, GetMaxNumberLabel("KD_RZ_JZWBHBZ", &n));
    const std::string read = headless::EndCapture();
    EXPECT_EQ(c.largest, n);
    EXPECT_EQ(c.named, Has(read, u8"的编号数据有误，已跳过！")) << read;
  }
}

// A number label beyond what a number may be (an int would overflow on the
// next one, or the text would read as another number) is named and left
// out; at the last number no label is added.
TEST_F(BuildingNamesTest, NumbersBeyondTheirLimitAreNamedAndNotContinued) {
  // 4294967303 is 2^32 + 7 and would wrap to 7 in a 32-bit integer. The largest number would then
  // look right by chance, so the named column is what tells the cases apart. The last two rows
  // stand on either side of the limit: 9999998 allows one more label, 9999999 none.
  const struct {
    const char* text;
    int largest;      // what GetMaxNumberLabel gives with the text and a "7"
    bool named;
    int added;        // labels BZJZWN adds at one point
    const char* next; // the added label's text
  } cases[] = {{"2147483647", 7, true, 1, "8"},  {"4294967303", 7, true, 1, "8"},
               {"-3", 7, true, 1, "8"},          {"0", 7, true, 1, "8"},
               {"99999999999999999999", 7, true, 1, "8"},
               {"9999998", 9999998, false, 1, "9999999"},
               {"9999999", 9999999, false, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    AcDbObjectIdArray all;
    GetObjIdArrOnLayer("*", all);
    EraseSs(all);
    AddNewLayer("KD_RZ_JZWBHBZ");
    for (const char* text : {"7", c.text}) {
      AcDbObjectId id;
      ASSERT_TRUE(MakeText(AcGePoint3d(0, 0, 0), text, 1, 0, id));
      SetLayer(id, "KD_RZ_JZWBHBZ");
      SetXdata(id, "kdnumtxt", 10001, 1000, text);
    }
    int n = -1;
    headless::BeginCapture();
    EXPECT_EQ(1, GetMaxNumberLabel("KD_RZ_JZWBHBZ", &n));
    const std::string read = headless::EndCapture();
    EXPECT_EQ(c.largest, n);
    EXPECT_EQ(c.named, Has(read, u8"的编号数据有误，已跳过！(不是 1 ~ 9999999 之间的整数)")) << read;
    SetSysVar("CLAYER", "0");
    const std::string out = m_host.Run({"BZJZWN", "50,50", ""});
    AcDbObjectIdArray circles = OnLayer("KD_RZ_JZWBHBZ", "CIRCLE");
    EXPECT_EQ(c.added, circles.length()) << out;
    if (c.added == 0) {
      EXPECT_TRUE(Has(out, u8"建筑物编号已达9999999,不能再增加!")) << out;
    }
    AcDbObjectIdArray texts = OnLayer("KD_RZ_JZWBHBZ", "TEXT");
    if (c.added == 1) {
      // The 7, the case's own text and the new label, which comes last in drawing order.
      ASSERT_EQ(3, texts.length());
      EXPECT_EQ(c.next, std::string(TextOf(texts[2])));
    }
  }
}

TEST_F(BuildingNamesTest, NamedAndNumberedDrawingSavesClean) {
  std::vector<AcDbObjectId> row = AddRow(2);
  SetSysVar("CLAYER", "0");
  // The first window holds both buildings and takes the default prefix. The second, at x = 100 to
  // 110, holds nothing yet, so that kdDimJzw run adds no label. The two points then get numbers.
  m_host.Run({"kdNameJzw", "-10,-10", "60,30", "", "", "kdDimJzw", "100,-10", "110,30", "",
              "BZJZWN", "10,20", "40,20", ""});
  // The outline drawn second gets the first number, which pins down the order in which
  // NameBuildings hands names out.
  EXPECT_EQ("A-1", NameOf(row[1]));
  // A building without a name still gets its (empty) label.
  AddBox(100, 0, 120, 10, 0, 10);
  SetSysVar("CLAYER", "0");
  m_host.Run({"kdDimJzw", "90,-10", "130,30", ""});
  // Two labels from naming and the empty one just made for the unnamed box.
  EXPECT_EQ(3, OnLayer("KD_RZ_JZBG", "TEXT").length());
  EXPECT_EQ(2, OnLayer("KD_RZ_JZWBHBZ", "TEXT").length());

  std::string path = ::testing::TempDir() + "kd_building_names.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(m_host.Document(), path, error)) << error;
  // An empty result means that the checker had no complaint about the saved file.
  EXPECT_EQ("", KdDxfCheck(path));
}
