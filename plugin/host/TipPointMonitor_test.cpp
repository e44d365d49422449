/*
 * Writes extended data onto entities in a headless drawing and compares the tooltip text built
 * from it with literals. Most checks ask for the text of one entity directly through Tip; the
 * first test also sends hover commands through the host, so the monitor held in the document data
 * has to deliver the same text. Tests that install a time basis reader or a unit scale source set
 * it back to null before they end, because both settings outlive the test.
 */
#include "TipPointMonitor.h"

#include <gtest/gtest.h>

#include "DocData.h"
#include "DocEvents.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "headless.h"
#include "razod60.h"

namespace {
// The line runs from (x,0) to (x,10), so a hover at (x,5) meets its middle. A failed add is
// recorded without stopping the test.
AcDbObjectId AddLine(double x) {
  AcDbObjectId id;
  EXPECT_EQ(Acad::eOk, AddToDb(new AcDbLine(AcGePoint3d(x, 0, 0), AcGePoint3d(x, 10, 0)), id));
  return id;
}
// The tip is GBK text, so it is converted before being compared with the UTF-8 literals.
std::string Tip(const AcDbObjectId& id) { return headless::GbkToUtf8(std::string((const char*)TipTextForEntity(id))); }
// TipTimeBasisReader is a plain function pointer that can carry no state, so Basis answers from
// this variable and a test switches basis by assigning it.
bool g_beijing = true;
bool Basis() { return g_beijing; }
}  // namespace

TEST(TipPointMonitor, HoverPrintsTheResultMeaning) {
  kdhost::HostFixture host;
  AcDbObjectId shadow = AddLine(0), point = AddLine(100);
  // Times are stored in minutes: 545 is 9 * 60 + 5, shown as 9:05. Below, 125 becomes 2 hours 05
  // and 61 becomes 1 hour 01, the minutes padded to two digits.
  SetXdata(shadow, "tambershadetime", 10701, 1070, 545);
  SetXdata(point, "tamberluxtime", 10701, 1070, 125);
  SetXdata(point, "tamberluxtime", 10702, 1070, 61);
  AcDbPolyline* outline = new AcDbPolyline;
  outline->addVertexAt(0, AcGePoint2d(200, 0));
  outline->addVertexAt(1, AcGePoint2d(220, 0));
  outline->addVertexAt(2, AcGePoint2d(220, 10));
  outline->setClosed(true);
  outline->setThickness(12.5);
  outline->setElevation(3.0);
  // The layer is added before the outline refers to it by name. The outline gets no extended data,
  // so its height and level come from its thickness and elevation, and the name stays blank.
  AddNewLayer("KD_RZ_LK");
  outline->setLayer("KD_RZ_LK");
  AcDbObjectId building;
  ASSERT_EQ(Acad::eOk, AddToDb(outline, building));

  EXPECT_EQ(u8"建筑物名称:\n建筑物高度: 12.500\n建筑物标高: 3.000", Tip(building));
  // Constructing with attach set to true is enough to enter the monitor in the current document
  // data; the destructor takes it out again, as the last check of this test shows.
  CTipPointMonitor* monitor = new CTipPointMonitor(true, host.Document());
  EXPECT_EQ(monitor, g_DocDataManager.Current().m_pMonitor);
  // The points lie on the shadow line, on the analysis line, on the outline's lower edge (x 200 to
  // 220) and on empty space. Nothing is asserted about the empty one.
  std::string out = host.Run("@hover 0,5\n@hover 100,5\n@hover 210,0\n@hover 500,500\n");
  EXPECT_NE(std::string::npos, out.find(u8"9:05的阴影图")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"该点累计日照时间为:2小时05分钟;最大连续日照时间为:1小时01分钟。")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"建筑物名称:\n建筑物高度: 12.500\n建筑物标高: 3.000")) << out;
  delete monitor;
  EXPECT_EQ(nullptr, g_DocDataManager.Current().m_pMonitor);
}

TEST(TipPointMonitor, RulesTable) {
  kdhost::HostFixture host;
  // A row with text is stored as a string (group 1000); a row whose text is null stores minutes as
  // a 16-bit integer (group 1070).
  struct Case {
    const char* app;
    int key;
    short group;
    const char* text;
    int minutes;
    const char* expected;
  } cases[] = {
      {"TAMBER_MAPLINE", 10701, 1070, nullptr, 120, u8"累计日照时间为2小时的等时线"},
      {"TAMBER_MAPLINE", 10701, 1070, nullptr, 125, u8"累计日照时间为2小时05分钟的等时线"},
      {"TAMBER_MAPLINE", 10702, 1070, nullptr, 130, u8"连续日照时间为2小时10分钟的等时线"},
      {"tamberluxtime", 10701, 1070, nullptr, 90, u8"该点累计日照时间为:1小时30分钟。"},
      {"tambercone", 10000, 1000, u8"锥", 0, u8"锥"},
      {"maxShadow", 10000, 1000, "8:00,7:50", 0, "8:00"},
      {"ztamberlux", 10001, 1000, "3:20", 0, u8"该点计算标高为:0米,累计日照:3小时20分钟"},
      {"ztamberlux", 10001, 1000, "3:20(8:00-11:20)", 0,
       u8"该点计算标高为：0米,累计日照:3小时20分钟,时间段:8:00-11:20"},
      {"ztamberlux", 10001, 1000, "320", 0, ""},
      // Minutes no day holds: damage, no tip.
      {"TAMBER_MAPLINE", 10701, 1070, nullptr, -30, ""},
      {"TAMBER_MAPLINE", 10702, 1070, nullptr, 30000, ""},
      {"tamberluxtime", 10701, 1070, nullptr, -1, ""},
      {"tambershadetime", 10701, 1070, nullptr, 1441, ""},
  };
  double x = 0;
  for (const Case& c : cases) {
    // Each row gets a fresh line, so data left by an earlier row cannot influence its tip.
    AcDbObjectId id = AddLine(x += 10);
    if (c.text != nullptr) {
      SetXdata(id, c.app, c.key, c.group, headless::Utf8ToGbk(c.text).c_str());
    } else {
      SetXdata(id, c.app, c.key, c.group, c.minutes);
    }
    EXPECT_EQ(c.expected, Tip(id)) << c.app << " " << c.key;
  }
  // An entity without extended data gives an empty tip.
  EXPECT_EQ("", Tip(AddLine(500)));
}

TEST(TipPointMonitor, TimeBasisAndMillimetreElevation) {
  kdhost::HostFixture host;
  AcDbObjectId shadow = AddLine(0);
  SetXdata(shadow, "tambershadetime", 10701, 1070, 545);
  // The pair holds Beijing minutes first and solar minutes second: 600 is 10:00 and 575 is 9:35.
  // It takes precedence over the 545 stored above, which would read 9:05.
  SetXdata(shadow, "BjAndTamberTime", 10000, 1000, "600,575");
  SetTipTimeBasisReader(Basis);
  g_beijing = true;
  EXPECT_EQ(u8"北京时10:00的阴影图", Tip(shadow));
  g_beijing = false;
  EXPECT_EQ(u8"太阳时9:35的阴影图", Tip(shadow));
  // The other basis beyond the day, as a run far from 120 deg E writes it.
  SetXdata(shadow, "BjAndTamberTime", 10000, 1000, "1460,1020");
  // 1460 is 24 * 60 + 20 and is shown as 24:20, not wrapped round to 0:20.
  g_beijing = true;
  EXPECT_EQ(u8"北京时24:20的阴影图", Tip(shadow));
  // A time of the text beyond what a run writes shows no tip.
  for (const char* both : {"99999999999,575", "-511,575", "60x,575", "600,1951"}) {
    SetXdata(shadow, "BjAndTamberTime", 10000, 1000, both);
    // The basis is chosen so that the bad half is the one read: the first half in three of the
    // texts, the second in "600,1951".
    g_beijing = std::string(both).find("1951") == std::string::npos;
    EXPECT_EQ("", Tip(shadow)) << both;
  }
  SetTipTimeBasisReader(nullptr);

  int scale = 1000;
  // The source is the address of a local variable, so it has to be cleared before the test
  // returns. With 1000 units a metre, the point's z of 1500 is shown as 1.5.
  SetPanelUnitScaleSource(&scale);
  AcDbObjectId marker;
  ASSERT_EQ(Acad::eOk, AddToDb(new AcDbPoint(AcGePoint3d(0, 0, 1500)), marker));
  SetXdata(marker, "ztamberlux", 10001, 1000, "2:00");
  SetXdata(marker, "ztamberlux", 10002, 1000, "1:00");
  SetXdata(marker, "KDENTVER", 10001, 1000, "5.5");
  EXPECT_EQ(u8"该点计算标高为:1.5米,累计日照:2小时00分钟,最大连续日照:1:00", Tip(marker));
  SetPanelUnitScaleSource(nullptr);
}

// The single-point marker and the maximum shadow read through their codecs:
// a marker whose record the codec refuses shows no tip, though its first text
// alone would make one; the maximum shadow's two texts by the basis.
TEST(TipPointMonitor, RecordsReadThroughTheirCodecs) {
  kdhost::HostFixture host;
  const struct {
    const char* cumulative;
    const char* longest;  // nullptr: none
    const char* expected;
  } markers[] = {
      {"3:20(8:00-11:20)", "2:00", u8"该点计算标高为：0米,累计日照:3小时20分钟,时间段:8:00-11:20,最大连续日照:2:00"},
      {"3:20", nullptr, u8"该点计算标高为:0米,累计日照:3小时20分钟"},
      {"3:20(8:00-11:20)", "2:00(7:00 - 24:01)", ""},
      {"3:20(8:00-11:20)", "2:00(5:75 - 9:00)", ""},
      {"3:20(8:00-11:20)", "2:00\n1", ""},
  };
  double x = 0;
  for (const auto& c : markers) {
    AcDbObjectId id = AddLine(x += 10);
    SetXdata(id, "ztamberlux", 10001, 1000, c.cumulative);
    // Key 10002 is optional: without it the tip simply lacks the longest-duration clause. When it
    // is present but refused, as with 24:01 or minute 75, the whole tip is empty, even though the
    // cumulative text is good.
    if (c.longest) SetXdata(id, "ztamberlux", 10002, 1000, c.longest);
    EXPECT_EQ(c.expected, Tip(id)) << c.cumulative << " / " << (c.longest ? c.longest : "-");
  }

  SetTipTimeBasisReader(Basis);
  const struct {
    const char* text;
    const char* beijing;
    const char* solar;
  } ranges[] = {{"a,b", "a", "b"}, {"a", "a", "a"}, {"a,b,c", "a", "b,c"}, {",b", "", "b"}};
  for (const auto& r : ranges) {
    AcDbObjectId id = AddLine(x += 10);
    SetXdata(id, "MaxShadow", 10000, 1000, r.text);
    g_beijing = true;
    EXPECT_EQ(r.beijing, Tip(id)) << r.text;
    g_beijing = false;
    EXPECT_EQ(r.solar, Tip(id)) << r.text;
  }
  SetTipTimeBasisReader(nullptr);
}

TEST(TipPointMonitor, EachNewDocumentGetsOne) {
  kdhost::HostFixture host;
  CDocData& data = g_DocDataManager.Current();
  // Any monitor already present is removed first, so the one found after OnDocumentCreated must
  // come from that call. The next check relies on the destructor having cleared the pointer.
  if (data.m_pMonitor != nullptr) delete data.m_pMonitor;
  ASSERT_EQ(nullptr, data.m_pMonitor);
  OnDocumentCreated(host.Document());
  CTipPointMonitor* monitor = g_DocDataManager.Current().m_pMonitor;
  ASSERT_NE(nullptr, monitor);
  EXPECT_EQ(host.Document(), monitor->m_pDocument);
  delete monitor;
  EXPECT_EQ(nullptr, g_DocDataManager.Current().m_pMonitor);
}
