// The obstruction table in the drawing and the text export, byte for byte.
#include "ObstructionTable.h"
#include "TestDrawing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DxfCheck.h"
#include "ObstructionDlg.h"
#include "OutsideProgram.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace {

CObstructionTable ModeOneTable() {
  CObstructionTable t;
  t.m_titles[0] = "遮挡建筑物";
  t.m_titles[1] = "受影面高度(米)";
  t.m_titles[2] = "被遮挡建筑物";
  const char* rows[][3] = {{"A-1", "1.35", "A-2,A-3"}, {"很长的建筑物名称ABC", "2", "没有被遮挡建筑物"}};
  for (auto& r : rows)
    for (int c = 0; c < 3; ++c) t.m_cells[c].Add(r[c]);
  return t;
}

using Drawn = engine_test::LayerEntities;

// Every TEXT of the layer as an outside reader (ezdxf) renders it from the
// saved file: its string and the middle of its capital height.
std::vector<std::pair<std::string, double>> RenderedMiddles(const std::string& dxf, const char* layer) {
  // Its results from standard output alone; standard error only tells why it
  // failed. It measures with its own fixed-width measure, whatever fonts and
  // packages the machine has.
  const KdOutsideRun read =
      KdRunEzdxfScript("from ezdxf import bbox\n"
                       "doc = ezdxf.readfile(sys.argv[1])\n"
                       "for e in doc.modelspace().query('TEXT'):\n"
                       "    if e.dxf.layer != sys.argv[2]: continue\n"
                       "    box = bbox.extents([e])\n"
                       "    print('%.9f %s' % (box.extmax.y - e.dxf.height / 2, e.dxf.text))\n",
                       {dxf, layer});
  EXPECT_EQ(0, read.status) << read.Report();
  std::vector<std::pair<std::string, double>> out;
  std::istringstream lines(read.out);
  std::string text;
  while (std::getline(lines, text)) {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) {
      ADD_FAILURE() << text << "\n" << read.Report();
      continue;
    }
    out.emplace_back(text.substr(blank + 1), atof(text.substr(0, blank).c_str()));
  }
  return out;
}


}  // namespace

TEST(ObstructionTableText, CellsAndEmptyTexts) {
  struct {
    double h;
    const char* want;
  } heights[] = {{1.35, "1.35"}, {2.0, "2"}, {0.0, "0"}, {12.3456, "12.346"}, {100, "100"}};
  for (auto& c : heights) EXPECT_EQ(c.want, FormatRowHeight(c.h)) << c.h;
  CObstructionRecord row;
  EXPECT_EQ("没有遮挡建筑物", RelatedNamesText(row));
  row.m_bObstructed = false;
  EXPECT_EQ("没有被遮挡建筑物", RelatedNamesText(row));
  CBuildingRecord a, b;
  a.m_strName = "A-1";
  b.m_strName = "楼B";
  row.m_related.Add(a);
  row.m_related.Add(b);
  EXPECT_EQ("A-1,楼B", RelatedNamesText(row));
}

TEST(ObstructionTableText, ExportLayoutCountsBytes) {
  CObstructionTable t = ModeOneTable();
  // The mode-1 first title is 10 bytes, rows still pad to 12; a cell longer
  // than its width goes unpadded; column 2 gets only the five blanks.
  auto blanks = [](int n) { return CString(' ', n); };
  const CString want = blanks(16) + "遮挡分析表\n" +
                       "遮挡建筑物" + blanks(5) + "受影面高度(米)" + blanks(5) + "被遮挡建筑物" + blanks(5) + "\n" +
                       "A-1" + blanks(9 + 5) + "1.35" + blanks(10 + 5) + "A-2,A-3" + blanks(5) + "\n" +
                       "很长的建筑物名称ABC" + blanks(5) + "2" + blanks(13 + 5) + "没有被遮挡建筑物" + blanks(5) + "\n";
  EXPECT_EQ(want, ObstructionExportText(t));

  const std::string path = ::testing::TempDir() + "kd_zdfx_export.txt";
  ASSERT_TRUE(WriteObstructionExport(path.c_str(), t));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  CString crlf = want;
  crlf.Replace("\n", "\r\n");
  EXPECT_EQ(std::string((const char*)crlf, crlf.GetLength()), bytes.str());
  EXPECT_FALSE(WriteObstructionExport((::testing::TempDir() + "no/such/folder/x.txt").c_str(), t));
}

TEST(ObstructionTableDrawing, GeometryInMetresAndMillimetres) {
  for (double u : {1.0, 1000.0}) {
    kdhost::HostFixture host;
    CObstructionTable t = ModeOneTable();
    // Column characters: at least 12, 14, 12; the long cells widen 0 and 2.
    EXPECT_EQ(19, TableColumnChars(t, 0));
    EXPECT_EQ(14, TableColumnChars(t, 1));
    EXPECT_EQ(16, TableColumnChars(t, 2));
    const double th = 4 * u, rh = 6 * u;
    const double w0 = TableColumnWidth(19, th), w1 = TableColumnWidth(14, th), w2 = TableColumnWidth(16, th);
    AcDbObjectIdArray none;
    EXPECT_EQ(0, GetObjIdArrOnLayer("0", none));  // the measuring texts are erased
    AddNewLayer("KD_RZ_ZDFX");
    DrawObstructionTable(t, AcGePoint3d(100, 200, 0), u);
    Drawn d("KD_RZ_ZDFX");
    ASSERT_EQ(1u + 3 + 2 * 3, d.texts.size());
    ASSERT_EQ(1u + 1 + 2 + 4, d.lines.size());
    const double x3 = 100 + w0 + w1 + w2;
    EXPECT_NEAR(4 * u, d.texts[0]->height(), 1e-9);
    EXPECT_EQ(std::string(u8"遮挡分析表"), headless::GbkToUtf8(d.texts[0]->textStringConst()));
    EXPECT_NEAR((100 + x3) / 2, d.texts[0]->alignmentPoint().x, 1e-9);
    EXPECT_NEAR(200 + 2 * u + rh / 2, d.texts[0]->alignmentPoint().y, 1e-9);
    // Header titles middle-centred in the first row.
    EXPECT_NEAR(100 + w0 / 2, d.texts[1]->alignmentPoint().x, 1e-9);
    EXPECT_NEAR(200 - rh / 2, d.texts[1]->alignmentPoint().y, 1e-9);
    // The last row's names: left on the baseline th/2 below the row's
    // middle, 2u from the column's left.
    AcDbText* names = d.texts.back();
    EXPECT_EQ(AcDb::kTextLeft, names->horizontalMode());
    EXPECT_EQ(AcDb::kTextBase, names->verticalMode());
    EXPECT_NEAR(100 + w0 + w1 + 2 * u, names->position().x, 1e-9);
    EXPECT_NEAR(200 - 3 * rh + rh / 2 - th / 2, names->position().y, 1e-9);
    // Top line across, verticals down to the last row's line.
    EXPECT_NEAR(x3, d.lines[0]->endPoint().x, 1e-9);
    AcDbLine* last = d.lines.back();
    EXPECT_NEAR(x3, last->startPoint().x, 1e-9);
    EXPECT_NEAR(200, last->startPoint().y, 1e-9);
    EXPECT_NEAR(200 - 3 * rh, last->endPoint().y, 1e-9);
    d.Close();
  }
}

TEST(ObstructionTableDrawing, EveryCellIsRenderedInTheMiddleOfItsRow) {
  for (double u : {1.0, 1000.0}) {
    SCOPED_TRACE(u);
    const std::string dxf = ::testing::TempDir() + "kd_zdfx_table.dxf";
    {
      kdhost::HostFixture host;
      AddNewLayer("KD_RZ_ZDFX");
      SetSysVar("CLAYER", "KD_RZ_ZDFX");
      DrawObstructionTable(ModeOneTable(), AcGePoint3d(100, 200, 0), u);
      ASSERT_EQ(Acad::eOk, host.Database()->dxfOut(dxf.c_str()));
    }
    EXPECT_EQ("", KdDxfCheck(dxf));
    const double rh = 6 * u;
    std::vector<std::pair<std::string, double>> texts = RenderedMiddles(dxf, "KD_RZ_ZDFX");
    ASSERT_EQ(1u + 3 + 2 * 3, texts.size());
    EXPECT_NEAR(200 + 2 * u + rh / 2, texts[0].second, 1e-6 * u) << texts[0].first;
    for (size_t i = 1; i < texts.size(); ++i) {
      const int row = (int)(i - 1) / 3;  // header, then the two rows
      EXPECT_NEAR(200 - row * rh - rh / 2, texts[i].second, 1e-6 * u) << texts[i].first;
    }
  }
}
