// The single-point table drawn from markers: hour axis, rows in number order,
// column widths, bars, colours, time-basis title, stars and note, millimetre
// drawings and the early ends.
#include "SinglePointTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysesEntries.h"
#include "DrawingRoutines.h"
#include "MainDialog.h"
#include "AnalysesTestSupport.h"
#include "PanelTestSupport.h"
#include "SinglePointRun.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbapserv.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace analyses_test;
using namespace engine_test;

namespace {

struct Marker {
  double x, y, z;
  int number;  // < 0: none
  const char* basis;  // nullptr: none
  const char* cumulative;
  const char* longest;
};

AcDbObjectId AddMarker(const Marker& m) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, AcDb::kForWrite);
  AcDbObjectId defId;
  if (blocks->getAt(kSinglePointBlock, defId) != Acad::eOk) {
    AcDbBlockTableRecord* def = new AcDbBlockTableRecord();
    def->setName(kSinglePointBlock);
    blocks->add(defId, def);
    AcDbObjectId circle;
    def->appendAcDbEntity(circle, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 0.5));
    def->close();
  }
  blocks->close();
  AcDbObjectId id = AddEntity(new AcDbBlockReference(AcGePoint3d(m.x, m.y, m.z), defId),
                              kSinglePointLayer);
  if (m.cumulative) SetXdata(id, kSinglePointApp, 10001, 1000, m.cumulative);
  if (m.longest) SetXdata(id, kSinglePointApp, 10002, 1000, m.longest);
  SetXdata(id, kSinglePointApp, 10005, 1000, "08:00");
  SetXdata(id, kSinglePointApp, 10006, 1000, "16:00");
  if (m.basis) SetXdata(id, kSinglePointApp, 10007, 1000, m.basis);
  if (m.number >= 0) SetXdata(id, kSinglePointApp, 10701, 1070, m.number);
  return id;
}

struct Ent {
  std::string type, text, linetype;
  AcGePoint3d a, b;  // line ends, text alignment point, polyline first and last vertex
  double height = 0, width = 0, ltscale = 1;
  int colour = 256;
};

// What the table drew: every entity on the layer but the markers.
std::vector<Ent> Drawn() {
  std::vector<Ent> out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer(kSinglePointLayer, ids);
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    Ent d;
    d.colour = e->colorIndex();
    d.ltscale = e->linetypeScale();
    char* lt = e->linetype();
    d.linetype = lt ? lt : "";
    acutDelString(lt);
    if (AcDbLine* l = AcDbLine::cast(e)) {
      d.type = "LINE", d.a = l->startPoint(), d.b = l->endPoint();
    } else if (AcDbText* t = AcDbText::cast(e)) {
      d.type = "TEXT", d.text = headless::GbkToUtf8(t->textStringConst()), d.height = t->height();
      d.a = t->horizontalMode() == AcDb::kTextLeft ? t->position() : t->alignmentPoint();
    } else if (AcDbPolyline* p = AcDbPolyline::cast(e)) {
      d.type = "PLINE";
      p->getPointAt(0, d.a);
      p->getPointAt(p->numVerts() - 1, d.b);
      p->getConstantWidth(d.width);
    }
    e->close();
    if (!d.type.empty()) out.push_back(d);
  }
  return out;
}

const Ent* FindText(const std::vector<Ent>& all, const std::string& text) {
  for (const Ent& e : all)
    if (e.type == "TEXT" && e.text == text) return &e;
  return nullptr;
}

std::vector<Ent> OfType(const std::vector<Ent>& all, const std::string& type) {
  std::vector<Ent> out;
  for (const Ent& e : all)
    if (e.type == type) out.push_back(e);
  return out;
}

void HrzbCommand() { c_hrzb(); }

class TableRun : public PanelHostTest {
 protected:
  TableRun() : PanelHostTest("table") {}
  void PrepareInstall() override { std::remove((install_ + "clrchg.dat").c_str()); }
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    g_pMainDlg->m_dTextHeight = 2.5;
    g_pMainDlg->m_dTitleTextHeight = 5.0;
    g_pMainDlg->m_nUnitScale = 1;
    g_pMainDlg->m_nStatMode = 0;
    acedRegCmds->addCommand("KD_TABLE_TEST", "KDHRZB", "KDHRZB", ACRX_CMD_MODAL, HrzbCommand);
  }
  std::string Draw(double x = 100, double y = 500) {
    char corner[64];
    std::snprintf(corner, sizeof corner, "%g,%g", x, y);
    return host_->Run(std::vector<std::string>{"KDHRZB", "ALL", "", corner});
  }
};

}  // namespace

TEST(SinglePointTableRules, HourAxis) {
  struct Case {
    bool ok;
    int start, end, a, b;
  } cases[] = {
      {true, 10, 14, 9, 15},  // 10:20 - 13:40
      {true, 7, 17, 7, 17},   // 7:50 - 16:10
      {true, 8, 15, 8, 16},   // odd span widened
      {true, 24, 0, 9, 15},   // no interval data
      {false, 0, 0, 9, 15},
      {true, 9, 16, 9, 17},
  };
  for (const Case& c : cases) {
    int a = 0, b = 0;
    SinglePointTableAxis(c.ok, c.start, c.end, a, b);
    EXPECT_EQ(c.a, a) << c.start << "-" << c.end;
    EXPECT_EQ(c.b, b) << c.start << "-" << c.end;
  }
}

TEST(SinglePointTableRules, TextsAndBases) {
  EXPECT_EQ(5, ResultTextHours("5:30(08:00 - 13:30)"));
  EXPECT_EQ(12, ResultTextHours("12:05"));
  EXPECT_EQ(0, ResultTextHours(""));
  EXPECT_EQ(1, MarkerTimeBasis(false, ""));
  EXPECT_EQ(1, MarkerTimeBasis(true, "beijingtime"));
  EXPECT_EQ(2, MarkerTimeBasis(true, "TAMBERTIME"));
  EXPECT_EQ(0, MarkerTimeBasis(true, "other"));
}

// Two Beijing-time markers picked out of order, intervals within 10:20 -
// 13:40: rows in number order, the 9:00 - 15:00 axis, the measured columns,
// bars and colours by the longest run.
TEST_F(TableRun, BeijingTable) {
  AddMarker({10, 20, 1.35, 2, "BeiJingTime", "3:20(10:20 - 13:40)", "3:20(10:20 - 13:40)"});
  AddMarker({0, 0, 1.35, 1, nullptr, "2:00(10:20 - 11:20 12:40 - 13:40)", "1:00(10:20 - 11:20)"});
  SetSysVar("CMDECHO", 1);
  std::string out = Draw();
  EXPECT_TRUE(Has(out, u8"请选择单点日照分析点:")) << out;
  EXPECT_TRUE(Has(out, u8"请点取表左上角位置:")) << out;
  const std::vector<Ent> all = Drawn();
  const double P[2] = {100, 500};
  // th 2.5: W0..W3 = 10, 22, 22, 18; W4 = int(33 x 0.7 x 2.5) + 4 = 61;
  // W5 = max(35, int(19 x 1.75) + 4) = 37; W6 = 30; W7 = 6 x 3 + 2 = 20.
  const double edges[] = {0, 10, 32, 54, 72, 133, 170, 200, 220};
  const double bottom = P[1] - (8 + 2 * 6);
  int verticals = 0;
  for (double e : edges)
    for (const Ent& l : OfType(all, "LINE"))
      if (std::fabs(l.a.x - (P[0] + e)) < 1e-9 && std::fabs(l.b.x - l.a.x) < 1e-9 &&
          std::fabs(l.a.y - P[1]) < 1e-9 && std::fabs(l.b.y - bottom) < 1e-9)
        ++verticals;
  EXPECT_EQ(9, verticals);

  const Ent* title = FindText(all, u8"日  照  分  析  表 (北京时)");
  ASSERT_NE(nullptr, title);
  EXPECT_DOUBLE_EQ(P[0] + 110, title->a.x);
  EXPECT_DOUBLE_EQ(P[1] + 6, title->a.y);
  EXPECT_DOUBLE_EQ(5.0, title->height);
  const Ent* unit = FindText(all, u8"(单位:小时)");
  ASSERT_NE(nullptr, unit);
  EXPECT_DOUBLE_EQ(P[0] + 210, unit->a.x);
  EXPECT_DOUBLE_EQ(P[1] + 4.5, unit->a.y);
  const Ent* header = FindText(all, u8"X 坐标(m)");
  ASSERT_NE(nullptr, header);
  EXPECT_DOUBLE_EQ(P[0] + 21, header->a.x);
  EXPECT_DOUBLE_EQ(P[1] - 4, header->a.y);
  EXPECT_DOUBLE_EQ(2.6, header->height);
  EXPECT_EQ(nullptr, FindText(all, u8"注：表中带 * 的为太阳时,其余为北京时!"));

  // Hour axis: labels at the odd hours of 9..15, dotted grid lines.
  const double x0 = P[0] + 201, y1 = P[1] - 8;
  const char* labels[] = {"10:00", "12:00", "14:00"};
  for (int k = 0; k < 3; ++k) {
    const Ent* l = FindText(all, labels[k]);
    ASSERT_NE(nullptr, l) << labels[k];
    EXPECT_DOUBLE_EQ(x0 + (2 * k + 1) * 3, l->a.x);
    EXPECT_DOUBLE_EQ(y1 + 4.3, l->a.y);
    EXPECT_DOUBLE_EQ(1.0, l->height);
  }
  EXPECT_EQ(nullptr, FindText(all, "9:00"));
  int grid = 0;
  for (const Ent& l : OfType(all, "LINE"))
    if (l.colour == 251) {
      ++grid;
      EXPECT_STRCASEEQ("dot", l.linetype.c_str());
      EXPECT_DOUBLE_EQ(0.05, l.ltscale);
      EXPECT_DOUBLE_EQ(bottom, l.a.y);
      EXPECT_DOUBLE_EQ(y1, l.b.y);
    }
  EXPECT_EQ(7, grid);

  // Rows: number 1 first; colours of the longest run's hours.
  const Ent* one = FindText(all, "1");
  const Ent* two = FindText(all, "2");
  ASSERT_TRUE(one && two);
  EXPECT_DOUBLE_EQ(y1 - 1.2 * 2.5, one->a.y);
  EXPECT_DOUBLE_EQ(y1 - 3.6 * 2.5, two->a.y);
  EXPECT_EQ(1, one->colour);
  EXPECT_EQ(3, two->colour);
  const Ent* z = FindText(all, "1.350");
  ASSERT_NE(nullptr, z);
  EXPECT_DOUBLE_EQ(P[0] + 63, z->a.x);
  ASSERT_NE(nullptr, FindText(all, "10.000"));
  ASSERT_NE(nullptr, FindText(all, "08:00-16:00"));
  EXPECT_EQ(nullptr, FindText(all, "08:00-16:00*"));

  // Bars: 0.05 per minute from 9:00.
  std::vector<Ent> bars = OfType(all, "PLINE");
  ASSERT_EQ(3u, bars.size());
  struct Bar {
    double from, to, y;
  } want[] = {{80, 140, y1 - 3}, {220, 280, y1 - 3}, {80, 280, y1 - 9}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(x0 + want[k].from * 0.05, bars[k].a.x) << k;
    EXPECT_DOUBLE_EQ(x0 + want[k].to * 0.05, bars[k].b.x) << k;
    EXPECT_DOUBLE_EQ(want[k].y, bars[k].a.y) << k;
    EXPECT_DOUBLE_EQ(3.0, bars[k].width);
    EXPECT_EQ(1, bars[k].colour);
  }
  // The last row's bottom line crosses the full width, the first one stops
  // at the chart.
  int rowLines = 0;
  for (const Ent& l : OfType(all, "LINE")) {
    if (std::fabs(l.a.y - (y1 - 6)) < 1e-9 && std::fabs(l.b.y - l.a.y) < 1e-9) {
      EXPECT_DOUBLE_EQ(P[0] + 200, l.b.x);
      ++rowLines;
    }
    if (std::fabs(l.a.y - bottom) < 1e-9 && std::fabs(l.b.y - bottom) < 1e-9) {
      EXPECT_DOUBLE_EQ(P[0] + 220, l.b.x);
      ++rowLines;
    }
  }
  EXPECT_EQ(2, rowLines);

  // State after the command.
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ(kSinglePointLayer, layer);
  EXPECT_EQ(1, GetSysVar("CMDECHO"));

  // The table with its dotted grid saves clean.
  std::string path = ::testing::TempDir() + "kd_single_point_table.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

// One true-solar marker among Beijing ones: no title suffix, stars on its
// three time cells, the note under the table, the wider period column, and a
// star counted in the measured width.
TEST_F(TableRun, MixedBasesStarTheSolarRow) {
  AddMarker({0, 0, 1.35, 1, "BeiJingTime", "2:00(10:20 - 11:20 12:40 - 13:40)", "1:00(10:20 - 11:20)"});
  AddMarker({5, 0, 1.35, 2, "TamberTime", "2:00(10:00 - 11:00 12:00 - 13:00)", "10:00(08:00 - 18:00)"});
  Draw();
  const std::vector<Ent> all = Drawn();
  EXPECT_NE(nullptr, FindText(all, "2:00(10:00 - 11:00 12:00 - 13:00)*"));
  EXPECT_NE(nullptr, FindText(all, "10:00(08:00 - 18:00)*"));
  EXPECT_NE(nullptr, FindText(all, "08:00-16:00*"));
  EXPECT_NE(nullptr, FindText(all, "2:00(10:20 - 11:20 12:40 - 13:40)"));
  EXPECT_NE(nullptr, FindText(all, "08:00-16:00"));
  // The star counts: W4 = int(34 x 1.75) + 4 = 63, W5 = int(21 x 1.75) + 4 =
  // 40; W6 = 12.4 th = 31; V = 10+22+22+18+63+40+31.
  const double V = 206, total = V + 20;
  const Ent* title = FindText(all, u8"日  照  分  析  表");
  ASSERT_NE(nullptr, title);
  EXPECT_DOUBLE_EQ(100 + total / 2, title->a.x);
  const Ent* period = FindText(all, "08:00-16:00*");
  EXPECT_DOUBLE_EQ(100 + V - 15.5, period->a.x);
  const Ent* note = FindText(all, u8"注：表中带 * 的为太阳时,其余为北京时!");
  ASSERT_NE(nullptr, note);
  EXPECT_DOUBLE_EQ(100, note->a.x);
  EXPECT_DOUBLE_EQ(500 - 8 - 12 - 5, note->a.y);
  EXPECT_DOUBLE_EQ(2.5, note->height);
}

// All markers in true solar time: the suffix, no stars, no note.
TEST_F(TableRun, SolarTitleWithoutStars) {
  AddMarker({0, 0, 1.35, 1, "tambertime", "2:00(10:20 - 12:20)", "2:00(10:20 - 12:20)"});
  Draw();
  const std::vector<Ent> all = Drawn();
  EXPECT_NE(nullptr, FindText(all, u8"日  照  分  析  表 (太阳时)"));
  EXPECT_NE(nullptr, FindText(all, "2:00(10:20 - 12:20)"));
  EXPECT_EQ(nullptr, FindText(all, u8"注：表中带 * 的为太阳时,其余为北京时!"));
}

// Cumulative statistics colour by the total: 5:30 takes the colour of 5; 25
// hours or more take the last colour of the list. A marker without interval
// text has no bar; a wide axis from 7:50 - 16:10.
TEST_F(TableRun, CumulativeColoursAndMissingIntervals) {
  g_pMainDlg->m_nStatMode = 1;
  std::ofstream colours(install_ + "clrchg.dat");
  for (int h = 0; h < 24; ++h) colours << (100 + h) << "\r\n";
  colours.close();
  AddMarker({0, 0, 1.35, 1, nullptr, "5:30(07:50 - 13:20)", "1:00(07:50 - 08:50)"});
  AddMarker({0, 5, 1.35, 2, nullptr, "25:00(08:00 - 16:10)", "25:00(08:00 - 16:10)"});
  AddMarker({0, 9, 1.35, 3, nullptr, nullptr, nullptr});
  Draw();
  std::remove((install_ + "clrchg.dat").c_str());
  const std::vector<Ent> all = Drawn();
  EXPECT_EQ(105, FindText(all, "1")->colour);
  EXPECT_EQ(123, FindText(all, "2")->colour);
  EXPECT_EQ(100, FindText(all, "3")->colour);
  EXPECT_EQ(2u, OfType(all, "PLINE").size());
  // Axis 7:00 - 17:00: labels at 8, 10, .., 16.
  for (const char* l : {"8:00", "10:00", "12:00", "14:00", "16:00"})
    EXPECT_NE(nullptr, FindText(all, l)) << l;
  EXPECT_EQ(nullptr, FindText(all, "17:00"));
}

// A millimetre drawing: "(mm)" headers, every size a thousand times larger,
// Z still in metres.
TEST_F(TableRun, MillimetreDrawing) {
  g_pMainDlg->m_nUnitScale = 1000;
  AddMarker({10000, 20000, 1.35, 1, nullptr, "3:20(10:20 - 13:40)", "3:20(10:20 - 13:40)"});
  Draw(0, 0);
  const std::vector<Ent> all = Drawn();
  EXPECT_NE(nullptr, FindText(all, u8"X 坐标(mm)"));
  EXPECT_NE(nullptr, FindText(all, u8"Y 坐标(mm)"));
  EXPECT_NE(nullptr, FindText(all, u8"Z 标高(m)"));
  EXPECT_NE(nullptr, FindText(all, "1.350"));
  EXPECT_NE(nullptr, FindText(all, "10000.000"));
  const Ent* title = FindText(all, u8"日  照  分  析  表 (北京时)");
  ASSERT_NE(nullptr, title);
  EXPECT_DOUBLE_EQ(5000, title->height);
  EXPECT_DOUBLE_EQ(6000, title->a.y);
  std::vector<Ent> bars = OfType(all, "PLINE");
  ASSERT_EQ(1u, bars.size());
  EXPECT_DOUBLE_EQ(3000, bars[0].width);
  // x0 = (V + 1) x 1000 with V = 10+22+22+18+37+37+30 = 176 (the columns
  // are measured at th, before the scale).
  EXPECT_DOUBLE_EQ(177000 + 80 * 50, bars[0].a.x);
}

// A marker whose interval texts hold times beyond the day is named and left
// out: the table of the others keeps its 9:00 - 15:00 axis; with no other
// marker nothing is drawn.
TEST_F(TableRun, MarkersWithTimesBeyondTheDayAreLeftOut) {
  AddMarker({0, 0, 1.35, 1, nullptr, "3:20(10:20 - 13:40)", "3:20(10:20 - 13:40)"});
  const AcDbObjectId damaged[] = {
      AddMarker({0, 5, 1.35, 2, nullptr, "9:00(0:00-35791394:00)", "1:00(8:00 - 9:00)"}),
      AddMarker({0, 9, 1.35, 3, nullptr, "9:00(0:00-40000000:00)", nullptr}),
      AddMarker({0, 13, 1.35, 4, nullptr, "1:00(8:00 - 9:00)", "16:30(7:30 - 24:30)"}),
  };
  const std::string out = Draw();
  for (const AcDbObjectId& id : damaged) {
    const std::string line = u8"单点日照分析点<" + std::string(HandleText(id)) + u8">的日照时间数据有误，已跳过！";
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
  }
  std::vector<Ent> all = Drawn();
  EXPECT_NE(nullptr, FindText(all, "1"));
  for (const char* number : {"2", "3", "4"}) EXPECT_EQ(nullptr, FindText(all, number)) << number;
  for (const char* l : {"10:00", "12:00", "14:00"}) EXPECT_NE(nullptr, FindText(all, l)) << l;
  EXPECT_EQ(nullptr, FindText(all, "16:00"));
  EXPECT_EQ(1u, OfType(all, "PLINE").size());

  AcDbObjectIdArray erase;
  GetObjIdArrOnLayer(kSinglePointLayer, erase);
  for (int i = 0; i < erase.length(); ++i)
    if (std::find(std::begin(damaged), std::end(damaged), erase[i]) == std::end(damaged)) {
      AcDbEntity* e = nullptr;
      ASSERT_EQ(Acad::eOk, acdbOpenObject(e, erase[i], AcDb::kForWrite));
      e->erase();
      e->close();
    }
  const std::string alone = host_->Run(std::vector<std::string>{"KDHRZB", "ALL", ""});
  EXPECT_FALSE(Has(alone, u8"请点取表左上角位置:")) << alone;
  EXPECT_TRUE(Drawn().empty());
}

// Ends without a table: no panel, nothing selected, Esc at the corner.
TEST_F(TableRun, EarlyEnds) {
  AddMarker({0, 0, 1.35, 1, nullptr, "3:20(10:20 - 13:40)", "3:20(10:20 - 13:40)"});
  SetSysVar("CMDECHO", 1);
  std::string out = host_->Run(std::vector<std::string>{"KDHRZB", ""});
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
  out = host_->Run(std::vector<std::string>{"KDHRZB", "ALL", "", "^C"});
  EXPECT_TRUE(Has(out, u8"请点取表左上角位置:")) << out;
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(1, GetSysVar("CMDECHO"));

  DestroyMainDialog();
  EXPECT_EQ(RTERROR, RunSinglePointTable());
  EXPECT_TRUE(Drawn().empty());
}

// Column widths are measured from texts of the panel's height: the largest
// height the text settings take, and one beyond any whole-number type, give
// a table of finite measures.
TEST_F(TableRun, TextHeightsBeyondAnyWholeNumberMeasureFinitely) {
  for (double th : {1e6, 1e30}) {
    SCOPED_TRACE(th);
    g_pMainDlg->m_dTextHeight = th;
    g_pMainDlg->m_dTitleTextHeight = th;
    AddMarker({10, 20, 1.35, 1, nullptr, "3:20(10:20 - 13:40)", "3:20(10:20 - 13:40)"});
    Draw(0, 0);
    const std::vector<Ent> bars = OfType(Drawn(), "PLINE");
    ASSERT_FALSE(bars.empty());
    EXPECT_TRUE(std::isfinite(bars.back().a.x));
    EXPECT_GT(bars.back().a.x, 0);
  }
}
