/*
 * Drives insert_tk and taketk through a scripted host and checks what they leave behind: polylines
 * and a block reference in the drawing, and the bytes of tksize.txt and tkset.dat. The fixture
 * gives a scratch install folder, a unit scale the tests may change, and a counter in place of the
 * main panel. A typical test feeds typed answers to host.Run, then reads the drawing back with
 * ReadFrame and the files with ReadFile. Files and drawing carry over between the runs inside one
 * test, so later steps there depend on earlier ones.
 */
#include "KdDirs.h"
#include "DrawingFrame.h"

#include <fstream>
#include <iterator>

#include "DrawingToolHooks.h"
#include "DrawingToolsTesting.h"
#include "FileSizeLimitTesting.h"
#include "UnitsAndPaths.h"

using namespace drawtools_test;

namespace {

// Global because the panel hook takes a plain function; SetUp puts it back to 0, so a count covers
// one test only.
int g_panelShown = 0;
void CountPanelShow() { ++g_panelShown; }

// Counts occurrences that do not overlap, as the search goes on behind each hit. part must not be
// empty, or the position would never advance.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Binary mode keeps CR LF as stored, which the tkset.dat checks rely on. A file that cannot be
// opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What ReadFrame found in the drawing. The widths start at -1 so that a border never drawn cannot
// pass for the outer border's true width of 0.
struct Frame {
  std::vector<AcGePoint3d> outer, inner;
  double outerWidth = -1, innerWidth = -1;
  int polylines = 0, references = 0;
  AcGePoint3d blockAt;
  double blockScale = 0;
};

std::vector<AcGePoint3d> Vertices(AcDbPolyline* pline) {
  std::vector<AcGePoint3d> pts;
  for (unsigned i = 0; i < pline->numVerts(); ++i) {
    AcGePoint3d pt;
    pline->getPointAt(i, pt);
    pts.push_back(pt);
  }
  return pts;
}

// Tells the borders apart by order alone: the first polyline is the outer one, and each later one
// overwrites inner. With two frames in the drawing, outer is therefore from the first and inner
// from the last, while polylines counts all four.
Frame ReadFrame() {
  Frame frame;
  AcDbObjectIdArray ids;
  GetSsFromLastEnt(AcDbObjectId::kNull, ids);
  for (int i = 0; i < ids.length(); ++i) {
    AcDbPolyline* pline = nullptr;
    // Opening with a typed pointer doubles as the type test: an entity that is no polyline fails
    // here and is tried as a block reference below.
    if (acdbOpenObject(pline, ids[i], AcDb::kForRead) == Acad::eOk) {
      double width = 0;
      pline->getConstantWidth(width);
      if (frame.polylines++ == 0) {
        frame.outer = Vertices(pline);
        frame.outerWidth = width;
      } else {
        frame.inner = Vertices(pline);
        frame.innerWidth = width;
      }
      EXPECT_TRUE(pline->isClosed());
      pline->close();
      continue;
    }
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, ids[i], AcDb::kForRead) == Acad::eOk) {
      ++frame.references;
      frame.blockAt = ref->position();
      frame.blockScale = ref->scaleFactors().sx;
      ref->close();
    }
  }
  return frame;
}

// Fixture with its own install folder, so that the first insert_tk of a test finds no tksize.txt.
// The unit scale is handed over by address: a test sets m_unitScale before host.Run and the
// command sees the new value.
class DrawingFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_install = UseScratchInstallFolder();
    std::ifstream block(KdSourceDir() + "/install/tuqian.dxf", std::ios::binary);
    std::ofstream(m_install + "tuqian.dxf", std::ios::binary) << block.rdbuf();
    ASSERT_TRUE(kdhost::LoadApplication("drawtools", Entry));
    g_panelShown = 0;
    SetPanelUnitScaleSource(&m_unitScale);
    SetMainPanelShower(CountPanelShow);
  }
  // Both hooks are taken back because the scale source points into this fixture object, which is
  // gone after the test.
  void TearDown() override {
    SetMainPanelShower(nullptr);
    SetPanelUnitScaleSource(nullptr);
  }
  kdhost::HostFixture host;
  std::string m_install;
  int m_unitScale = 1;
};

}  // namespace

// The lengths sit on both sides of each step: 419.9 keeps margin 5 and 420 gets 10, while the line
// width stays 1.0 until 841 makes it 1.4. Margin and line width thus change at different lengths.
TEST(SheetSizes, CustomSheetsFollowTheLength) {
  struct Case {
    double length, lineWidth, margin;
  } cases[] = {{400, 1.0, 5}, {419.9, 1.0, 5}, {420, 1.0, 10}, {840, 1.0, 10}, {841, 1.4, 10}};
  for (const Case& c : cases) {
    SheetSize sheet = CustomSheet(c.length, 100);
    EXPECT_DOUBLE_EQ(c.lineWidth, sheet.lineWidth) << c.length;
    EXPECT_DOUBLE_EQ(c.margin, sheet.margin) << c.length;
  }
  EXPECT_DOUBLE_EQ(420.5, StandardSheet(3).length);
  EXPECT_DOUBLE_EQ(210.25, StandardSheet(4).width);
  EXPECT_DOUBLE_EQ(592, StandardSheet(7).length);  // unknown code: A2
}

// Scale 1000 multiplies every sheet measure but not the picked point: the outer corner is 100 +
// 592 * 1000, and the inner border starts 25 * 1000 to the right and 10 * 1000 up.
TEST_F(DrawingFrameTest, FirstUseDrawsAnA2FrameInMillimetres) {
  m_unitScale = 1000;
  std::string out = host.Run(Lines{"insert_tk", "", "100,200"});
  EXPECT_TRUE(Contains(out, u8"请选择图幅:自定义Z /A0 /A1 /A2 /A3 /A4 /<A2>:")) << out;
  // Enter on a standard sheet writes nothing itself; the "2" comes from ReadLastSheet, which
  // creates the missing file before the prompt.
  EXPECT_EQ("2", ReadFile(m_install + "tksize.txt"));
  Frame f = ReadFrame();
  ASSERT_EQ(2, f.polylines) << out;
  ASSERT_EQ(4u, f.outer.size());
  EXPECT_TRUE(f.outer[0] == AcGePoint3d(100, 200, 0));
  EXPECT_TRUE(f.outer[2] == AcGePoint3d(100 + 592000, 200 + 420000, 0));
  EXPECT_DOUBLE_EQ(0, f.outerWidth);
  ASSERT_EQ(4u, f.inner.size());
  EXPECT_TRUE(f.inner[0] == AcGePoint3d(100 + 25000, 200 + 10000, 0));
  EXPECT_TRUE(f.inner[2] == AcGePoint3d(100 + 592000 - 10000, 200 + 420000 - 10000, 0));
  EXPECT_DOUBLE_EQ(1000, f.innerWidth);
  EXPECT_EQ(1, f.references) << out;
  // The title block goes to the lower right corner of the inner border, here x = 582100 and y =
  // 10200.
  EXPECT_TRUE(f.blockAt == AcGePoint3d(100 + 592000 - 10000, 200 + 10000, 0));
  EXPECT_DOUBLE_EQ(1000, f.blockScale);
  EXPECT_EQ(1, g_panelShown);
}

TEST_F(DrawingFrameTest, ChosenSheetBecomesTheDefault) {
  host.Run(Lines{"insert_tk", "3", "0,0"});
  EXPECT_EQ("3", ReadFile(m_install + "tksize.txt"));
  Frame f = ReadFrame();
  ASSERT_EQ(2, f.polylines);
  EXPECT_TRUE(f.outer[2] == AcGePoint3d(420.5, 296, 0));
  EXPECT_TRUE(f.inner[0] == AcGePoint3d(25, 10, 0));

  // Escape at the placement: no border more, the panel shown again.
  std::string out = host.Run(Lines{"insert_tk", "", "^C"});
  EXPECT_TRUE(Contains(out, u8"/<A3>:")) << out;
  EXPECT_EQ(2, ReadFrame().polylines);
  // One for the finished run and one for the cancelled run, since the early end shows the panel
  // too.
  EXPECT_EQ(2, g_panelShown);
}

// A last sheet no one wrote (empty, another letter): A2 is offered, and one
// line names the file.
TEST_F(DrawingFrameTest, DamagedLastSheetOffersA2AndIsTold) {
  // "7" has the right length but is no sheet code; "2\n" and "Z2" start with a good code and fail
  // for their second byte. The empty file exists, so it is not replaced by the stored default.
  for (const char* bytes : {"", "7", "x", "1e308", "2\n", "Z2"}) {
    std::ofstream(m_install + "tksize.txt", std::ios::binary) << bytes;
    std::string out = host.Run(Lines{"insert_tk", "^C"});
    EXPECT_TRUE(Contains(out, u8"/<A2>:")) << out;
    EXPECT_TRUE(Contains(out, u8"\n文件" + m_install + u8"tksize.txt不能使用，将使用默认值")) << bytes << out;
  }
}

// Length 400 is below 420, so the margin is 5 and the inner border runs from (25, 5) to (400 - 5,
// 300 - 5). Only the code Z is remembered, not the sides, hence the second run has to ask for them
// again.
TEST_F(DrawingFrameTest, CustomSheetAsksItsSizeAgainOnEnter) {
  host.Run(Lines{"insert_tk", "z", "400", "300", "0,0"});
  EXPECT_EQ("Z", ReadFile(m_install + "tksize.txt"));
  Frame f = ReadFrame();
  ASSERT_EQ(2, f.polylines);
  EXPECT_TRUE(f.inner[0] == AcGePoint3d(25, 5, 0));
  EXPECT_TRUE(f.inner[2] == AcGePoint3d(395, 295, 0));
  EXPECT_DOUBLE_EQ(1.0, f.innerWidth);

  // Enter offers the custom sheet and asks its length; Enter there ends.
  std::string out = host.Run(Lines{"insert_tk", "", ""});
  EXPECT_TRUE(Contains(out, u8"/<Z>:")) << out;
  EXPECT_TRUE(Contains(out, u8"请输入图框的长度:")) << out;
  EXPECT_EQ(2, ReadFrame().polylines);
}

// Sides of no frame, of one whose inner border would not lie inside the
// outer one, or of one no drawing holds are asked again with their limits.
TEST_F(DrawingFrameTest, CustomSidesHaveBothBounds) {
  // 30 is the binding margin 25 plus the smallest margin 5. The limit itself is refused, which the
  // answer "30" checks.
  const char* const kLength = u8"图框的长度应大于30且不大于1000000,请重新输入!";
  const struct {
    std::vector<std::string> sides;  // answers, the refused one among them
    const char* refusal;
    AcGePoint3d innerTop;  // the inner border's upper right corner
  } cases[] = {
      {{"0", "400", "300"}, kLength, {395, 295, 0}},
      {{"1e-308", "400", "300"}, kLength, {395, 295, 0}},
      {{"30", "400", "300"}, kLength, {395, 295, 0}},
      {{"1e308", "400", "300"}, kLength, {395, 295, 0}},
      {{"400", "1000001", "300"}, u8"图框的宽度应大于10且不大于1000000,请重新输入!", {395, 295, 0}},
      {{"400", "10", "300"}, u8"图框的宽度应大于10且不大于1000000,请重新输入!", {395, 295, 0}},
      {{"420", "20", "300"}, u8"图框的宽度应大于20且不大于1000000,请重新输入!", {410, 290, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sides[0] + " " + c.sides[1]);
    // ReadFrame looks at the whole drawing, so the frame of the case before has to go first.
    host.Run(Lines{"ERASE", "ALL", ""});
    Lines lines{"insert_tk", "z"};
    // The refused answer is followed by a good one for the same question. In the last case length
    // 420 brings margin 10, so the width must exceed 20: "20" is refused and "300" taken.
    lines.insert(lines.end(), c.sides.begin(), c.sides.end());
    lines.push_back("0,0");
    const std::string out = host.Run(lines);
    EXPECT_EQ(1u, Count(out, c.refusal)) << out;
    Frame f = ReadFrame();
    ASSERT_EQ(2, f.polylines) << out;
    EXPECT_TRUE(f.inner[2] == c.innerTop) << f.inner[2].x << " " << f.inner[2].y;
  }
}

// With no scale source the command returns before its first prompt, so the answers given here
// never reach it.
TEST_F(DrawingFrameTest, NothingWithoutThePanel) {
  SetPanelUnitScaleSource(nullptr);
  std::string out = host.Run(Lines{"insert_tk", "", "0,0"});
  EXPECT_FALSE(Contains(out, u8"请选择图幅")) << out;
  EXPECT_EQ(0, ReadFrame().polylines);
}

TEST_F(DrawingFrameTest, TaketkStoresTheSheet) {
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "nil"));
  host.Run("(taketk 0 \"A3\")");
  EXPECT_EQ("A3;\r\n", ReadFile(m_install + "tkset.dat"));
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A3\""));
  host.Run("(taketk 0 \"1\")");
  // The file holds "1" as typed; the "A" is put in front on reading.
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A1\""));
  host.Run("(taketk 0)");  // no text: nothing written
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A1\""));
  // A real of 2e9 or more is not cast to int but becomes mode -1, which neither stores nor gives
  // back a size.
  EXPECT_FALSE(Contains(host.Run("(taketk 1e300)"), "A1"));  // no mode
}

TEST_F(DrawingFrameTest, AFullDiskKeepsBothFiles) {
  host.Run(Lines{"insert_tk", "3", "0,0"});
  host.Run("(taketk 0 \"A3\")");
  std::string out;
  {
    // The limit covers just the two writes in this block; the read with taketk 1 comes after it.
    FileSizeLimit full(0);
    out = host.Run(Lines{"insert_tk", "1", "0,0"});
    out += host.Run("(taketk 0 \"A1\")");
  }
  // The sheet file is kept and its failure told; the frame is drawn all the same.
  EXPECT_EQ("3", ReadFile(m_install + "tksize.txt"));
  // Two borders from the A3 run and two from the run whose sheet could not be remembered.
  EXPECT_EQ(4, ReadFrame().polylines) << out;
  EXPECT_TRUE(Contains(out, u8"文件" + m_install + u8"tksize.txt保存失败!")) << out;
  // The sheet stored for the LISP routines is kept, and the failure told.
  EXPECT_EQ("A3;\r\n", ReadFile(m_install + "tkset.dat"));
  EXPECT_TRUE(Contains(out, u8"文件" + m_install + u8"tkset.dat保存失败!")) << out;
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A3\""));
}

// The stored sheet for the outside routines: only a sheet the frame command
// knows is written and given back; a file holding anything else is named
// once and gives no size.
TEST_F(DrawingFrameTest, TaketkGivesOnlySheetsAndNamesAFileOfAnythingElse) {
  const std::string file = m_install + "tkset.dat";
  const std::string told = u8"\n文件" + file + u8"不能使用，将使用默认值";
  for (const char* content : {"Anan;\r\n", "A1e308;\r\n", "nan;\r\n", "1e308;\r\n", "A5;\r\n", ";\r\n", "",
                              "\r\n"}) {
    std::ofstream(file, std::ios::binary) << content;
    const std::string out = host.Run("(taketk 1)");
    EXPECT_TRUE(Contains(out, "nil")) << content << out;
    EXPECT_EQ(1u, Count(out, told)) << content << out;
  }
  // The writer takes what the reader gives back, and nothing else.
  const struct {
    const char* text;
    const char* back;  // nullptr: refused, the file kept
  } cases[] = {{"A0", "\"A0\""}, {"A4", "\"A4\""}, {"a2", "\"a2\""}, {"3", "\"A3\""}, {"Z", "\"Z\""},
               {"Anan", nullptr}, {"A1e308", nullptr}, {"A5", nullptr}, {"", nullptr}, {"A1;A2", nullptr},
               {"A10", nullptr}};
  for (const auto& c : cases) {
    // Stores a known size before each case, so that a refused text shows as a file still holding
    // "A1;".
    host.Run("(taketk 0 \"A1\")");
    const std::string out = host.Run(std::string("(taketk 0 \"") + c.text + "\")");
    const std::string back = host.Run("(taketk 1)");
    EXPECT_FALSE(Contains(back, told)) << c.text << back;
    if (c.back != nullptr) {
      EXPECT_TRUE(Contains(back, c.back)) << c.text << back;
    } else {
      EXPECT_TRUE(Contains(out, u8"不能使用，未保存")) << c.text << out;
      EXPECT_EQ("A1;\r\n", ReadFile(file)) << c.text;
    }
  }
}
