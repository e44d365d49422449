#include "DrawingFrame.h"

#include <fstream>
#include <iterator>

#include "DrawingToolHooks.h"
#include "DrawingToolsTesting.h"
#include "FileSizeLimitTesting.h"
#include "UnitsAndPaths.h"

using namespace drawtools_test;

namespace {

int g_panelShown = 0;
void CountPanelShow() { ++g_panelShown; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

Frame ReadFrame() {
  Frame frame;
  AcDbObjectIdArray ids;
  GetSsFromLastEnt(AcDbObjectId::kNull, ids);
  for (int i = 0; i < ids.length(); ++i) {
    AcDbPolyline* pline = nullptr;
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

class DrawingFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_install = UseScratchInstallFolder();
    std::ifstream block(std::string(KD_SOURCE_DIR_VALUE) + "/install/tuqian.dxf", std::ios::binary);
    std::ofstream(m_install + "tuqian.dxf", std::ios::binary) << block.rdbuf();
    ASSERT_TRUE(kdhost::LoadApplication("drawtools", Entry));
    g_panelShown = 0;
    SetPanelUnitScaleSource(&m_unitScale);
    SetMainPanelShower(CountPanelShow);
  }
  void TearDown() override {
    SetMainPanelShower(nullptr);
    SetPanelUnitScaleSource(nullptr);
  }
  kdhost::HostFixture host;
  std::string m_install;
  int m_unitScale = 1;
};

}  // namespace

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

TEST_F(DrawingFrameTest, FirstUseDrawsAnA2FrameInMillimetres) {
  m_unitScale = 1000;
  std::string out = host.Run(Lines{"insert_tk", "", "100,200"});
  EXPECT_TRUE(Contains(out, u8"请选择图幅:自定义Z /A0 /A1 /A2 /A3 /A4 /<A2>:")) << out;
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
  EXPECT_EQ(2, g_panelShown);
}

// A last sheet no one wrote (empty, another letter): A2 is offered, and one
// line names the file.
TEST_F(DrawingFrameTest, DamagedLastSheetOffersA2AndIsTold) {
  for (const char* bytes : {"", "7", "x"}) {
    std::ofstream(m_install + "tksize.txt", std::ios::binary) << bytes;
    std::string out = host.Run(Lines{"insert_tk", "^C"});
    EXPECT_TRUE(Contains(out, u8"/<A2>:")) << out;
    EXPECT_TRUE(Contains(out, u8"\n文件" + m_install + u8"tksize.txt不能使用，将使用默认值")) << bytes << out;
  }
}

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
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A1\""));
  host.Run("(taketk 0)");  // no text: nothing written
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A1\""));
  EXPECT_FALSE(Contains(host.Run("(taketk 1e300)"), "A1"));  // no mode
}

TEST_F(DrawingFrameTest, AFullDiskKeepsBothFiles) {
  host.Run(Lines{"insert_tk", "3", "0,0"});
  host.Run("(taketk 0 \"A3\")");
  std::string out;
  {
    FileSizeLimit full(0);
    out = host.Run(Lines{"insert_tk", "1", "0,0"});
    out += host.Run("(taketk 0 \"A1\")");
  }
  // The sheet file is kept and its failure told; the frame is drawn all the same.
  EXPECT_EQ("3", ReadFile(m_install + "tksize.txt"));
  EXPECT_EQ(4, ReadFrame().polylines) << out;
  EXPECT_TRUE(Contains(out, u8"文件" + m_install + u8"tksize.txt保存失败!")) << out;
  // The sheet stored for the LISP routines is kept, and the failure told.
  EXPECT_EQ("A3;\r\n", ReadFile(m_install + "tkset.dat"));
  EXPECT_TRUE(Contains(out, u8"文件" + m_install + u8"tkset.dat保存失败!")) << out;
  EXPECT_TRUE(Contains(host.Run("(taketk 1)"), "\"A3\""));
}
