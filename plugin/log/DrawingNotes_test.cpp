/*
 * Runs the KDNOTES and KDLEGEND commands through a scripted host and reads the finished drawing
 * back by layer. The fixture points the registry at a temporary install folder, fills it with a
 * colour table and registers both commands. A test that needs a saved description or a legend file
 * writes it there before it runs the command. The command tests end by checking that the current
 * layer and the echo setting are back at their start values, except the one on the shipped legend.
 * The last test calls two text routines directly on a host of its own.
 */
#include "KdDirs.h"
#include "DrawingNotes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AsyDlg.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "accmd.h"
#include "acdb.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbents.h"
#include "dbhatch.h"
#include "dbsymtb.h"
#include "headless.h"
#include "radove60.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace drawing_notes;

namespace {

struct TextInfo {
  std::string text;  // UTF-8
  AcGePoint3d at;
  double height = 0;
};

// Texts come in the order GetObjIdArrOnLayer lists them, and the tests index the result by that
// order. An entity that cannot be opened is skipped, so a short list shows up in the size checks.
// Strings go from GBK to UTF-8 to match the u8 literals.
std::vector<TextInfo> TextsOn(const char* layer) {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(layer, ids, "TEXT");
  std::vector<TextInfo> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbText* t = nullptr;
    if (acdbOpenObject(t, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    out.push_back({headless::GbkToUtf8(t->textStringConst()), t->position(), t->height()});
    t->close();
  }
  return out;
}

// Gives -1 when the entity cannot be opened, which no expected colour index (0 to 256) can equal.
int Colour(const AcDbObjectId& id) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return -1;
  int c = e->colorIndex();
  e->close();
  return c;
}

// A legend block drawing: one square hatch per colour (256: by layer) and a
// text in LCFONT beside each, saved as tln.dxf in the folder; size scales
// the rows.
void WriteLegendDrawing(const std::string& folder, const std::vector<int>& colours,
                        double size = 1) {
  // The legend is built in a document of its own, so the texts and hatches never enter the drawing
  // under test. Document 0 is made active again at the end.
  AcApDocument* current = kdhost::NewDocument();
  AcDbDatabase* db = current->database();
  AcDbTextStyleTable* styles = nullptr;
  AcDbObjectId style;
  if (db->getTextStyleTable(styles, AcDb::kForWrite) == Acad::eOk) {
    AcDbTextStyleTableRecord* rec = new AcDbTextStyleTableRecord;
    rec->setName(kLegendStyle);
    rec->setFileName("arial.ttf");
    styles->add(style, rec);
    rec->close();
    styles->close();
  }
  for (size_t i = 0; i < colours.size(); ++i) {
    // Rows go downwards from y = 0: with size 1 the third one (i = 2) starts at -3 and its square
    // reaches up to -2, which leaves a gap of 0.5 to the row above.
    double y = -1.5 * size * (double)i;
    AcDbHatch* h = new AcDbHatch;
    h->setDatabaseDefaults(db);
    h->setPattern(AcDbHatch::kPreDefined, "SOLID");
    AcGePoint2dArray v;
    AcGeDoubleArray b;
    for (auto p : {AcGePoint2d(0, y), AcGePoint2d(2 * size, y), AcGePoint2d(2 * size, y + size),
                   AcGePoint2d(0, y + size)}) {
      // Each vertex needs its own bulge, and 0 makes the edge that follows it straight.
      v.append(p);
      b.append(0);
    }
    h->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, v, b);
    h->evaluateHatch();
    h->setColorIndex((Adesk::UInt16)colours[i]);
    AcDbObjectId id;
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_EQ(Acad::eOk, AddToDb(h, id, db));
    CString label;
    label.Format("%d小时", (int)i + 1);
    AcDbText* t = new AcDbText;
    t->setDatabaseDefaults(db);
    t->setPosition(AcGePoint3d(3 * size, y + 0.1 * size, 0));
    t->setHeight(0.8 * size);
    t->setTextString(label);
    t->setTextStyle(style);
    ASSERT_EQ(Acad::eOk, AddToDb(t, id, db));
  }
  std::string error;
  ASSERT_TRUE(kdhost::SaveDocument(current, folder + "tln.dxf", error)) << error;
  kdhost::CloseDocument(current);
  kdhost::ActivateDocument(0);
}

class NotesTest : public StandInPanelTest {
 protected:
  void SetUp() override {
    m_install = ::testing::TempDir() + "kd_notes_install/";
    CreateDirectory(m_install.c_str(), NULL);
    // The folder is shared by all tests of the fixture. A description or legend left by an earlier
    // one would change the default texts or defeat the test of the missing legend.
    std::remove((m_install + "zTamberAsy.dat").c_str());
    std::remove((m_install + "tln.dxf").c_str());
    std::ofstream colours(m_install + "clrchg.dat");
    // Line h holds colour 100 + h, so a result such as 103 tells at once that the entry of hour 3
    // was used.
    for (int h = 0; h < 24; ++h) colours << 100 + h << "\r\n";
    colours.close();
    ASSERT_TRUE(PointRegistryAt(m_install, ::testing::TempDir() + "kd_notes_registry.txt"));
    StandInPanelTest::SetUp();
    // The layout numbers follow from this height: the title is 5 high, the other rows 2.5, the
    // first row lies 7.5 below the title and the rest are 3.75 apart.
    m_panel.m_dTitleTextHeight = 5.0;
    acedRegCmds->addCommand("KD_NOTES_TEST", "KDNOTES", "KDNOTES", ACRX_CMD_MODAL, InsertDrawingNotes);
    acedRegCmds->addCommand("KD_NOTES_TEST", "KDLEGEND", "KDLEGEND", ACRX_CMD_MODAL, InsertLegend);
    // These are the values ExpectEndState looks for after a command has run.
    SetSysVar("CLAYER", "0");
    SetSysVar("CMDECHO", 1);
  }
  void TearDown() override {
    acedRegCmds->removeGroup("KD_NOTES_TEST");
    StandInPanelTest::TearDown();
  }
  // The texts the description dialog opens with.
  void Describe(const char* basis, const char* result) {
    CAnaDescDlg d;
    d.m_strCalcBasis = basis;
    d.m_strResult = result;
    ASSERT_TRUE(KdWriteSettingsFile(kAsyCodec, d.Texts(), CString(m_install.c_str()) + "zTamberAsy.dat"));
  }
  void ExpectEndState() {
    CString layer;
    GetSysVar("CLAYER", layer);
    EXPECT_EQ(std::string("0"), std::string(layer));
    EXPECT_EQ(1, GetSysVar("CMDECHO"));
  }

  std::string m_install;
};

TEST_F(NotesTest, EmptyDescriptionGivesTitleAndSevenLines) {
  // The script gives the command, the dialog button (1 is OK, 2 is Cancel) and then the insertion
  // point.
  m_host.Run({"KDNOTES", "@dlg CAnaDescDlg click 1", "10,20"});
  std::vector<TextInfo> texts = TextsOn(kNotesLayer);
  const char* expected[] = {u8"图面说明",         u8"分析软件:Keldar日照分析8.1版", u8"计算依据：",
                            u8"基础资料：",       u8"分析日照标准日：",           u8"现状情况：",
                            u8"所处位置：",       u8"分析结果："};
  ASSERT_EQ(8u, texts.size());
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], texts[i].text);
    EXPECT_NEAR(10, texts[i].at.x, 1e-9);
    // With the title at y = 20, row 1 stands at 12.5, row 2 at 8.75 and row 7 at -10.
    double y = i == 0 ? 20 : 20 - 7.5 - 3.75 * (i - 1);
    EXPECT_NEAR(y, texts[i].at.y, 1e-9);
    EXPECT_NEAR(i == 0 ? 5.0 : 2.5, texts[i].height, 1e-12);
  }
  ExpectEndState();
}

TEST_F(NotesTest, ResultLinesStandRightOfTheirLabelInMillimetres) {
  m_panel.m_nUnitScale = 1000;
  // The result text has a padded line, a blank one and another padded one. The blanks around the
  // words are trimmed and the blank line makes no text, so 8 fixed texts and 2 result lines give
  // 10.
  Describe("规范", "  第一行\r\n   \r\n第三行  \r\n");
  m_host.Run({"KDNOTES", "@dlg CAnaDescDlg click 1", "0,0"});
  std::vector<TextInfo> texts = TextsOn(kNotesLayer);
  ASSERT_EQ(10u, texts.size());
  EXPECT_NEAR(5000, texts[0].height, 1e-9);
  EXPECT_EQ(u8"计算依据：规范", texts[2].text);
  // Rows 3750 apart below y0 = -7500.
  EXPECT_NEAR(-7500 - 3750, texts[2].at.y, 1e-6);
  // "分析结果：" is five double-byte characters 2500 high: 12500 wide.
  const double x = 1.2 * 12500;
  EXPECT_EQ(u8"第一行", texts[8].text);
  EXPECT_NEAR(x, texts[8].at.x, 1e-6);
  EXPECT_NEAR(texts[7].at.y, texts[8].at.y, 1e-6);
  EXPECT_EQ(u8"第三行", texts[9].text);
  EXPECT_NEAR(x, texts[9].at.x, 1e-6);
  // The blank second line draws nothing but still takes up its row, so the third line stands two
  // rows below the label.
  EXPECT_NEAR(texts[7].at.y - 2 * 3750, texts[9].at.y, 1e-6);
  EXPECT_NEAR(2500, texts[9].height, 1e-9);
}

TEST_F(NotesTest, CancelledDialogOrPointDrawsNothing) {
  // The three cases are a cancelled dialog, a cancelled point after OK and a cancelled legend
  // point. They run in one drawing, so anything a case leaves behind also fails those after it.
  for (std::vector<std::string> lines :
       {std::vector<std::string>{"KDNOTES", "@dlg CAnaDescDlg click 2"},
        std::vector<std::string>{"KDNOTES", "@dlg CAnaDescDlg click 1", "^C"},
        std::vector<std::string>{"KDLEGEND", "^C"}}) {
    SCOPED_TRACE(lines[0] + " " + lines.back());
    m_host.Run(lines);
    AcDbObjectIdArray ids;
    EXPECT_EQ(0, GetObjIdArrOnLayer(kNotesLayer, ids));
    EXPECT_EQ(0, GetObjIdArrOnLayer(kLegendLayer, ids));
    ExpectEndState();
  }
}

TEST_F(NotesTest, LegendHatchesTakeTheHourColours) {
  WriteLegendDrawing(m_install, {3, 0, 9, 256, 8});
  m_panel.m_nUnitScale = 1000;
  // Set so that the check at the end can tell that the insertion leaves the variable at 4.
  SetSysVar("INSUNITS", 4);
  m_host.Run(std::vector<std::string>{"KDLEGEND", "100,200"});
  AcDbObjectIdArray all, hatches, texts, inserts;
  GetObjIdArrOnLayer("*", all);
  GetObjIdArrOnLayer(kLegendLayer, hatches, "HATCH");
  GetObjIdArrOnLayer(kLegendLayer, texts, "TEXT");
  GetObjIdArrOnLayer("*", inserts, "INSERT");
  // No block reference may remain: the legend ends up as 5 hatches and 5 texts, 10 separate
  // entities.
  EXPECT_EQ(0, inserts.length());
  EXPECT_EQ(10, all.length());
  ASSERT_EQ(5, hatches.length());
  // Colours 3 and 8 become the entries of hours 3 and 8. Colours 0 and 9 both get the entry of
  // hour 0, and 256 (by layer) stays as it is.
  const int expected[] = {103, 100, 100, 256, 108};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], Colour(hatches[i])) << i;
  ASSERT_EQ(5, texts.length());
  // The first label is at (3, 0.1) with height 0.8 in the legend file. Scaled by 1000 and moved to
  // (100, 200) it must be at (3100, 300) with height 800.
  std::vector<TextInfo> info = TextsOn(kLegendLayer);
  // Inserted at the point with the unit factor as scale.
  EXPECT_NEAR(100 + 3000, info[0].at.x, 1e-6);
  EXPECT_NEAR(200 + 100, info[0].at.y, 1e-6);
  EXPECT_NEAR(800, info[0].height, 1e-6);
  EXPECT_TRUE(TextStyleExists(kLegendStyle));
  EXPECT_EQ(4, GetSysVar("INSUNITS"));
  ExpectEndState();
}

TEST_F(NotesTest, MissingLegendFileInsertsNothing) {
  std::string out = m_host.Run(std::vector<std::string>{"KDLEGEND", "0,0"});
  EXPECT_NE(std::string::npos, out.find(u8"未找到所需文件，操作失败!\n" + m_install + "tln.dwg")) << out;
  AcDbObjectIdArray all;
  EXPECT_EQ(0, GetObjIdArrOnLayer("*", all));
  ExpectEndState();
}

TEST_F(NotesTest, UnreadableLegendLeavesTheDrawingAlone) {
  std::ofstream(m_install + "tln.dxf") << "not a drawing\n";
  // The polyline is there to show side effects: after the failed insertion it must be the sole
  // entity, with the same id and still on layer 0.
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(10, 0));
  pl->addVertexAt(2, AcGePoint2d(10, 10));
  AcDbObjectId id;
  ASSERT_EQ(Acad::eOk, AddToDb(pl, id));
  m_host.Run(std::vector<std::string>{"KDLEGEND", "0,0"});
  AcDbObjectIdArray all;
  GetObjIdArrOnLayer("*", all);
  ASSERT_EQ(1, all.length());
  EXPECT_EQ(id, all[0]);
  CString layer;
  GetLayerFromObjId(id, layer);
  EXPECT_EQ(std::string("0"), std::string(layer));
  ExpectEndState();
}

TEST_F(NotesTest, ShippedLegendHasEightHourHatches) {
  std::ifstream shipped(KdSourceDir() + "/install/tln.dxf", std::ios::binary);
  ASSERT_TRUE(shipped.good());
  // Copied in binary mode so the bytes stay the same. The temporary stream closes at the end of
  // the statement, before the command reads the file.
  std::ofstream(m_install + "tln.dxf", std::ios::binary) << shipped.rdbuf();
  m_host.Run(std::vector<std::string>{"KDLEGEND", "0,0"});
  AcDbObjectIdArray hatches;
  GetObjIdArrOnLayer(kLegendLayer, hatches, "HATCH");
  ASSERT_EQ(8, hatches.length());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(101 + i, Colour(hatches[i])) << i;
  // The inserted legend is saved again so that the DXF check covers the command's result as well
  // as the shipped file.
  std::string path = ::testing::TempDir() + "kd_legend_inserted.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(m_host.Document(), path, error)) << error;
  for (std::string file : {KdSourceDir() + "/install/tln.dxf", path})
    EXPECT_EQ("", KdDxfCheck(file));
}

TEST(NotesRoutines, TextNearPointAndTextBox) {
  kdhost::HostFixture host;
  AcDbObjectId id;
  AddTextNearPoint("12.5", AcGePoint3d(10, 20, 7), id, 2);
  ASSERT_FALSE(id.isNull());
  AcDbText* t = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(t, id, AcDb::kForRead));
  // The text is placed 3 to the right of the point and 0.5 above it, and the point's height 7 is
  // dropped.
  EXPECT_EQ(AcGePoint3d(13, 20.5, 0), t->position());
  EXPECT_EQ(2, t->height());
  t->close();

  ads_name name;
  ASSERT_EQ(Acad::eOk, acdbGetAdsName(name, id));
  double w = -1;
  EXPECT_EQ(1, GetTextBoxWidth(name, w));
  // "12.5" has 4 characters, each 0.6 of the height 2 wide, which gives 4.8.
  EXPECT_NEAR(4 * 0.6 * 2, w, 1e-9);

  AcDbObjectId line;
  ASSERT_TRUE(MakeLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), line));
  ASSERT_EQ(Acad::eOk, acdbGetAdsName(name, line));
  // Starting from -1 shows that the routine itself writes 0 for an entity that is not a text.
  w = -1;
  EXPECT_EQ(0, GetTextBoxWidth(name, w));
  EXPECT_EQ(0, w);
}

}  // namespace
