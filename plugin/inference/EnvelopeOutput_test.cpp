// The envelope's drawn outputs: text widths, 3D faces, cell walls and the
// generation table in metre and millimetre drawings, and the report rows.
#include "EnvelopeOutput.h"
#include "TestDrawing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DxfCheck.h"
#include "EnvelopeTestSupport.h"
#include "PlotFile.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbgroup.h"
#include "headless.h"
#include "razod60.h"

namespace {

using Drawn = engine_test::LayerEntities;

// The command function takes no arguments, so the table to draw and its unit reach TableCmd
// through these globals.
CTableRows* g_rows = nullptr;
bool g_millimetre = false;
void TableCmd() { g_rows->DrawEnvelopeTable(g_millimetre, 5.0, 4.0); }

}  // namespace

TEST(EnvelopeTable, TextWidthsCountGbkBytes) {
  // Four GBK bytes make two characters: 2 * 1.4 * 4 = 11.2. The five single bytes of the next text
  // give 5 * 0.75 * 4 = 15.
  EXPECT_DOUBLE_EQ(11.2, CTableDrawer::EstimateTextWidth("代数", 4));
  EXPECT_DOUBLE_EQ(15.0, CTableDrawer::EstimateTextWidth("12.50", 4));
  EXPECT_DOUBLE_EQ(0.0, CTableDrawer::EstimateTextWidth("", 4));
}

TEST(EnvelopeFaces, MakeFaceAndCellWalls) {
  kdhost::HostFixture host;
  AcGePoint3dArray two;
  two.append(AcGePoint3d(0, 0, 0));
  two.append(AcGePoint3d(1, 0, 0));
  AcDbObjectId id;
  EXPECT_FALSE(MakeFace3D(two, 1, id));
  AddNewLayer("KD_RZ_BLT");
  CPlotCellArray cells;
  CPlotCell a(envelope_test::Rect(0, 0, 2, 2), 30);
  a.m_dHeight = 12;
  cells.Add(a);
  cells.Add(CPlotCell(envelope_test::Rect(2, 0, 4, 2), 20));
  // Two four-sided cells give 2 * 4 walls; the side they share at x = 2 is drawn once for each
  // cell.
  EXPECT_EQ(8, DrawCellWalls(cells));
  two.append(AcGePoint3d(1, 1, 0));
  for (int colour : {0, 256, 3}) ASSERT_TRUE(MakeFace3D(two, colour, id));
  Drawn d("KD_RZ_BLT");
  // Eight walls, then three triangles in the order they were added: indices 8, 9 and 10 were asked
  // for in colours 0, 256 and 3, so only the last keeps its own.
  ASSERT_EQ(11u, d.faces.size());
  std::vector<int> colours;
  for (auto* f : d.faces) colours.push_back(f->colorIndex());
  EXPECT_EQ(7, colours[0]);
  EXPECT_EQ(7, colours[9]);
  EXPECT_EQ(3, colours[10]);
  AcGePoint3d p;
  // Face 1 is the second wall of the first cell, from (2, 0) to (2, 2); its third vertex is the
  // far end raised to the cell's height of 12.
  d.faces[1]->getVertexAt(2, p);
  EXPECT_EQ(AcGePoint3d(2, 2, 12), p);
  d.faces[1]->getVertexAt(0, p);
  EXPECT_EQ(AcGePoint3d(2, 0, 0), p);
  d.Close();
  const std::string dxf = ::testing::TempDir() + "envelope_faces.dxf";
  ASSERT_EQ(Acad::eOk, host.Database()->dxfOut(dxf.c_str()));
  EXPECT_EQ("", KdDxfCheck(dxf));
}

TEST(EnvelopeTable, ThreeGenerationsInMetresAndMillimetres) {
  for (bool mm : {false, true}) {
    SCOPED_TRACE(mm);
    kdhost::HostFixture host;
    // TableCmd passes its heights in metres, so one set of expected numbers, multiplied by u,
    // serves both drawings.
    const double u = mm ? 1000 : 1;
    CTableRows rows;
    rows.Add("1|60.00");
    rows.Add("2|58.50");
    rows.Add("3|61.25");
    g_rows = &rows;
    g_millimetre = mm;
    acedRegCmds->addCommand("KD_ENV_TEST", "ENVTABLE", "ENVTABLE", ACRX_CMD_MODAL, TableCmd);
    AddNewLayer("KD_RZ_BLT");
    // The second input answers the point prompt and puts the table's top left corner at (100,
    // 200).
    const std::string out = host.Run(std::vector<std::string>{"ENVTABLE", "100,200"});
    acedRegCmds->removeGroup("KD_ENV_TEST");
    Drawn d("KD_RZ_BLT");
    // One title, then two texts for each of four rows, headings included. The lines are two column
    // edges, the left edge and five horizontal rules.
    ASSERT_EQ(1u + 8, d.texts.size()) << out;
    ASSERT_EQ(2u + 1 + 5, d.lines.size());
    // Column lines at 20 and 88, four rows of 6.8.
    EXPECT_NEAR(100 + 20 * u, d.lines[0]->startPoint().x, 1e-9);
    EXPECT_NEAR(100 + 88 * u, d.lines[1]->startPoint().x, 1e-9);
    EXPECT_NEAR(200 - 4 * 6.8 * u, d.lines[1]->startPoint().y, 1e-9);
    EXPECT_NEAR(5 * u, d.texts[0]->height(), 1e-9);
    EXPECT_EQ(std::string(u8"包络体分析表"), headless::GbkToUtf8(d.texts[0]->textStringConst()));
    // The title's top is 1.5 of its height above the table and its baseline one height lower,
    // which leaves half a height.
    EXPECT_NEAR(200 + 0.5 * 5 * u, d.texts[0]->position().y, 1e-9);
    EXPECT_NEAR(100 + (88 * u - 12 * 5 * u * 2 / 3) / 2, d.texts[0]->position().x, 1e-9);
    EXPECT_EQ(std::string("61.25"), (const char*)d.texts[8]->textStringConst());
    EXPECT_NEAR(4 * u, d.texts[8]->height(), 1e-9);
    // Centred: "61.25" (15 wide at 4) in the second column.
    EXPECT_NEAR(100 + 20 * u + (68 * u - 15 * u) / 2, d.texts[8]->position().x, 1e-9);
    // Three rows down, then the gap of 1.4 and the text height of 4, together (6.8 + 4) / 2 = 5.4.
    EXPECT_NEAR(200 - 3 * 6.8 * u - (6.8 * u + 4 * u) / 2, d.texts[8]->position().y, 1e-9);
    d.Close();
  }
}

TEST(EnvelopeTable, MoreCellsThanTextsAndNoRows) {
  kdhost::HostFixture host;
  AddNewLayer("KD_RZ_BLT");
  CTableSpec spec;
  spec.rowCount = 2;
  spec.rowHeight = 5;
  spec.columnCount = 2;
  spec.columnWidths.Add(10);
  spec.columnWidths.Add(10);
  spec.texts.Add("a");
  spec.texts.Add("b");
  spec.texts.Add("c");
  spec.textHeight = 2;
  // The unset title still adds a text entity, while the fourth cell, having no text, adds none.
  CTableDrawer::DrawTable(spec);
  Drawn d("KD_RZ_BLT");
  EXPECT_EQ(1u + 3, d.texts.size());  // title and three cells
  d.Close();

  CTableRows empty;
  g_rows = &empty;
  acedRegCmds->addCommand("KD_ENV_TEST", "ENVTABLE", "ENVTABLE", ACRX_CMD_MODAL, TableCmd);
  // The corner is asked for before the rows are counted, so even the refusal needs a point.
  const std::string out = host.Run(std::vector<std::string>{"ENVTABLE", "0,0"});
  acedRegCmds->removeGroup("KD_ENV_TEST");
  EXPECT_NE(std::string::npos, out.find(u8"表格中没有数据！")) << out;
}

TEST(EnvelopeReport, RowsAndUnreadableGeneration) {
  const CString path = (::testing::TempDir() + "envelope_report.dat").c_str();
  CPlotFile file(path);
  CPlotCellArray cells;
  CPlotCell c(envelope_test::Rect(0, 0, 2, 3), 10);
  cells.Add(c);
  ASSERT_TRUE(file.WriteBase(AcGePoint3d(), AcGePoint3d(), 10, true, false));
  ASSERT_TRUE(file.WriteGeneration(1, cells, true, true));
  // The base is 2 by 3, so heights of 2.5 and 1 give 15 and 6; the first generation's 60 comes
  // from the height of 10 the cell was made with.
  cells[0].m_dHeight = 2.5;
  ASSERT_TRUE(file.WriteGeneration(2, cells, false, true));
  cells[0].m_dHeight = 1;
  ASSERT_TRUE(file.WriteGeneration(3, cells, false, true));
  CTableRows rows;
  ASSERT_TRUE(GenerationTableRows(path, 1, rows));
  const std::string out = (::testing::TempDir() + "envelope_report.txt");
  ASSERT_EQ(1, rows.WriteToFile(out.c_str()));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ("1|60.00\r\n2|15.00\r\n3|6.00\r\n", text.str());
  // A generation that cannot be read stops the rows with a message.
  std::ofstream(path, std::ios::app) << "#PLOTBEGIN|4\r\n1#2|3#4\r\n#PLOTEND\r\n";
  headless::BeginCapture();
  EXPECT_FALSE(GenerationTableRows(path, 1, rows));
  const std::string shown = headless::EndCapture();
  EXPECT_NE(std::string::npos, shown.find(u8"不能读第4代数据!")) << shown;
  std::remove(path);
  std::remove(out.c_str());
}
