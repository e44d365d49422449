/*
 * Runs the text commands and LISP functions in a headless host and checks the drawing they leave
 * behind. The fixture loads the application on a scratch install folder and registers a style
 * reader that answers from file-level variables, so a test changes the panel's settings by
 * assigning them. Each test feeds input through host.Run or calls the file reader directly, then
 * opens the last entity or a style record to compare heights, names and rotation. The variables
 * outlive a test, so one that changes them has to put them back.
 */
#include "TextTools.h"

#include <cstdio>
#include <fstream>

#include "DrawingToolHooks.h"
#include "DrawingToolsTesting.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "dbdim.h"
#include "headless.h"

using namespace drawtools_test;

namespace {

// These values differ from the FontFile defaults (TAMBERTXT, 宋体, 2.5), so a result shows whether
// it came from the panel or from kdfont.dat.
CString g_style = "PANELTXT";
CString g_face = "黑体";
double g_height = 3.0;

bool ReadStyle(CString* style, CString* face, double* height) {
  *style = g_style;
  *face = g_face;
  *height = g_height;
  return true;
}

class TextToolsTest : public ::testing::Test {
 protected:
  // A failed load ends SetUp at the ASSERT: neither hook is registered and GoogleTest skips the
  // test body, though TearDown still runs.
  void SetUp() override {
    m_install = UseScratchInstallFolder();
    ASSERT_TRUE(kdhost::LoadApplication("drawtools", Entry));
    SetPanelUnitScaleSource(&m_unitScale);
    SetPanelTextStyleReader(ReadStyle);
  }
  // The scale source is the address of a fixture member. It has to be cleared while the fixture
  // still exists, or the next test would start with a pointer to a destroyed object.
  void TearDown() override {
    SetPanelTextStyleReader(nullptr);
    SetPanelUnitScaleSource(nullptr);
  }
  // Declared first, so the host exists before SetUp runs and is destroyed after the other members.
  kdhost::HostFixture host;
  std::string m_install;
  // With 1000 a height wrongly multiplied by the scale would give 5000 instead of 5.0 and fail at
  // once.
  int m_unitScale = 1000;
};

struct TextInfo {
  double height = 0;
  std::string style, text;
};

// Without a last entity, or when it is not a text, the result keeps height 0 and empty strings, so
// a text that was not made shows up as failed comparisons.
TextInfo LastText() {
  TextInfo info;
  AcDbObjectId id;
  AcDbText* text = nullptr;
  if (!GetLastEnt(id) || acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) return info;
  info.height = text->height();
  info.text = text->textStringConst();
  AcDbTextStyleTableRecord* style = nullptr;
  if (acdbOpenObject(style, text->textStyle(), AcDb::kForRead) == Acad::eOk) {
    // getName hands out the record's own string, so it is copied into info before the record is
    // closed.
    const char* name = nullptr;
    style->getName(name);
    info.style = name;
    style->close();
  }
  text->close();
  return info;
}

// Text height and font file of a style of the current drawing.
std::pair<double, std::string> StyleInfo(const char* name) {
  AcDbTextStyleTable* table = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getTextStyleTable(table, AcDb::kForRead);
  AcDbTextStyleTableRecord* record = nullptr;
  // Height -1 with an empty file name stands for a style that is not in the table; no real text
  // height equals it.
  std::pair<double, std::string> info{-1, ""};
  if (table->getAt(name, record, AcDb::kForRead) == Acad::eOk) {
    const char* file = nullptr;
    record->fileName(file);
    info = {record->textSize(), file ? file : ""};
    record->close();
  }
  table->close();
  return info;
}

// In radians; -1 when the last entity is missing or is not a rotated dimension, which neither
// expected value (0 and pi/2) can match.
double LastDimensionRotation() {
  AcDbObjectId id;
  AcDbRotatedDimension* dim = nullptr;
  if (!GetLastEnt(id) || acdbOpenObject(dim, id, AcDb::kForRead) != Acad::eOk) return -1;
  double rotation = dim->rotation();
  dim->close();
  return rotation;
}

}  // namespace

// The scratch folder holds no kdfont.dat here, so the struct defaults show through: mode 0 takes
// the title height 5.0, mode 1.0 the standard height 2.5. The calls also cover a point with two
// and with three coordinates.
TEST_F(TextToolsTest, MaketextHeightsByModeWithoutFontFile) {
  host.Run(u8"(kdTamberMaketext '(10.0 20.0) \"mc\" \"标题\" 0)");
  TextInfo title = LastText();
  EXPECT_EQ("标题", title.text);
  EXPECT_DOUBLE_EQ(5.0, title.height);  // no unit scale
  EXPECT_EQ("TAMBERTXT", title.style);
  host.Run("(kdTamberMaketext '(10.0 20.0 0.0) \"mc\" \"正文\" 1.0 0.5)");
  EXPECT_DOUBLE_EQ(2.5, LastText().height);
  // Command echo has to be on after both calls, so a routine that turns it off must turn it on
  // again.
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
}

TEST_F(TextToolsTest, MaketextCreatesTheStyleOfTheFontFile) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the host reads it.
  std::ofstream(m_install + "kdfont.dat") << "仿宋;3.5;7;MYSTYLE;\r\n";
  host.Run("(kdTamberMaketext '(0.0 0.0) \"bl\" \"x\" 0)");
  TextInfo text = LastText();
  EXPECT_DOUBLE_EQ(7.0, text.height);
  EXPECT_EQ("MYSTYLE", text.style);
  std::pair<double, std::string> style = StyleInfo("MYSTYLE");
  // The style record gets the standard height 3.5 although the text that caused its creation has
  // the title height 7.
  EXPECT_DOUBLE_EQ(3.5, style.first);
  EXPECT_EQ("仿宋", style.second);

  // A mode beyond any whole number is not the title's 0 (no conversion of it).
  host.Run("(kdTamberMaketext '(0.0 0.0) \"bl\" \"x\" 1e30)");
  EXPECT_DOUBLE_EQ(3.5, LastText().height);
  // Cut toward zero, -0.5 becomes 0 and selects the title height.
  host.Run("(kdTamberMaketext '(0.0 0.0) \"bl\" \"x\" -0.5)");
  EXPECT_DOUBLE_EQ(7.0, LastText().height);
}

// A height that is not a number within the text window's limits, a style
// longer than it takes or an empty file: the defaults whole, one line naming
// the file (and kdTamberMaketext, which reads the file for every text, quiet).
TEST_F(TextToolsTest, DamagedFontFileGivesTheDefaultsWhole) {
  const std::string path = m_install + "kdfont.dat";
  const std::string told = headless::GbkToUtf8("\n文件") + path + headless::GbkToUtf8("不能使用，将使用默认值\n");
  // Limits are tried from both sides: 1000000 with a 255-byte style is read, while 1000000.1 or
  // 256 bytes is refused. 0.05 prints as 0.1 and passes; 0.04 prints as 0.0 and does not.
  struct {
    std::string line;
    bool read;
    double standard, title;
  } cases[] = {
      {"宋体;nan;-5;TAMBERTXT;", false, 2.5, 5.0},
      {"宋体;2.5;-5;TAMBERTXT;", false, 2.5, 5.0},
      {"宋体;1e308;3.5;TAMBERTXT;", false, 2.5, 5.0},
      {"宋体;2.5;1e38;TAMBERTXT;", false, 2.5, 5.0},
      {"宋体;inf;3.5;S;", false, 2.5, 5.0},
      {"宋体;;3.5;S;", false, 2.5, 5.0},
      {"宋体;2.5x;3.5;S;", false, 2.5, 5.0},
      {"宋体;2.5;3.5;" + std::string(256, 'S') + ";", false, 2.5, 5.0},
      {"", false, 2.5, 5.0},
      // Fewer than four fields.
      {"宋体;2.5;5.0", false, 2.5, 5.0},
      {"Arial;4", false, 2.5, 5.0},
      {"宋体", false, 2.5, 5.0},
      // Heights beyond what a drawing's texts and their tables hold.
      {"宋体;1e30;3.5;S;", false, 2.5, 5.0},
      {"宋体;2.5;1e30;S;", false, 2.5, 5.0},
      {"宋体;1000000.1;3.5;S;", false, 2.5, 5.0},
      {"黑体;1e52;1e37;S;", false, 2.5, 5.0},
      {"黑体;1000000;1000000;" + std::string(255, 'S') + ";", true, 1e6, 1e6},
      // A height written as 0.0 makes texts of no height.
      {"黑体;0;5;S;", false, 2.5, 5.0},
      {"黑体;2.5;0.04;S;", false, 2.5, 5.0},
      {"黑体;0.05;0.1;S;", true, 0.05, 0.1},
  };
  for (const auto& c : cases) {
    // Binary mode puts exactly these bytes on disk. The empty case writes no line end either, so
    // it tests a file of length zero and not one with a blank first line.
    std::ofstream(path, std::ios::binary) << c.line << (c.line.empty() ? "" : "\r\n");
    FontFile font;
    // Neither X nor 3.5 is a default, so the checks below prove that a damaged file resets the
    // whole struct, including fields that were sound in the file.
    font.face = "X";
    font.titleHeight = 3.5;
    kdhost::BeginCapture();
    EXPECT_EQ(c.read ? FontFileRead::Read : FontFileRead::Damaged, ReadFontFile(font)) << c.line;
    EXPECT_EQ(c.read ? "" : told, kdhost::EndCapture()) << c.line;
    EXPECT_EQ(c.standard, font.standardHeight) << c.line;
    EXPECT_EQ(c.title, font.titleHeight) << c.line;
    EXPECT_EQ(c.read ? CString("黑体") : CString("宋体"), font.face) << c.line;
  }
  std::ofstream(path, std::ios::binary) << "宋体;nan;-5;TAMBERTXT;\r\n";
  const std::string out = host.Run("(kdTamberMaketext '(10.0 20.0) \"mc\" \"x\" 0)");
  EXPECT_EQ(std::string::npos, out.find(told)) << out;
  EXPECT_DOUBLE_EQ(5.0, LastText().height);
  std::remove(path.c_str());
  // A missing file leaves the caller's 3.5 alone, where a damaged one would have set 5.0.
  FontFile kept;
  kept.titleHeight = 3.5;
  EXPECT_EQ(FontFileRead::Missing, ReadFontFile(kept));
  EXPECT_EQ(3.5, kept.titleHeight);
}

TEST_F(TextToolsTest, PanelStyleAndHeight) {
  EXPECT_TRUE(Contains(host.Run("(getstandtxthight)"), "3.0"));
  host.Run("(settextstyle)");  // missing: created
  EXPECT_TRUE(TextStyleExists("PANELTXT"));
  EXPECT_DOUBLE_EQ(3.0, StyleInfo("PANELTXT").first);

  g_height = 4.0;
  // Moves the current style away, so the TEXTSTYLE check below proves that settextstyle made
  // PANELTXT current again.
  SetSysVar("TEXTSTYLE", "Standard");
  host.Run("(settextstyle)");  // exists: only made current
  EXPECT_DOUBLE_EQ(3.0, StyleInfo("PANELTXT").first);
  CString current;
  GetSysVar("TEXTSTYLE", current);
  EXPECT_EQ(CString("PANELTXT"), current);
  host.Run("(settextstyle 0)");  // with an argument: recreated
  EXPECT_DOUBLE_EQ(4.0, StyleInfo("PANELTXT").first);
  g_height = 3.0;

  SetPanelUnitScaleSource(nullptr);  // no panel: no value
  EXPECT_FALSE(Contains(host.Run("(getstandtxthight)"), "3.0"));
}

// The runs depend on each other, because the command remembers the last direction and the prompt
// offers the other one as its keyword. Enter first keeps horizontal (0), V turns to vertical,
// Enter then keeps vertical while H is offered, and H returns to the starting direction.
TEST_F(TextToolsTest, DimensionDirectionDefaultFollowsTheLastKeyword) {
  std::string out = host.Run(Lines{"kdDim", "0,0", "10,5", "", "5,-5"});
  EXPECT_TRUE(Contains(out, u8"垂直(V) / 水平:")) << out;
  EXPECT_DOUBLE_EQ(0.0, LastDimensionRotation());
  host.Run(Lines{"kdDim", "0,0", "10,5", "V", "15,2"});
  // The expected value is pi/2 rounded to seven decimals, hence a tolerance instead of an exact
  // comparison.
  EXPECT_NEAR(1.5707963, LastDimensionRotation(), 1e-6);
  out = host.Run(Lines{"kdDim", "0,0", "10,5", "", "15,2"});
  EXPECT_TRUE(Contains(out, u8"水平(H) / 垂直:")) << out;
  EXPECT_NEAR(1.5707963, LastDimensionRotation(), 1e-6);
  host.Run(Lines{"kdDim", "0,0", "10,5", "H", "5,-5"});  // back to horizontal
  EXPECT_DOUBLE_EQ(0.0, LastDimensionRotation());
}
