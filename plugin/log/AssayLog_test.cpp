/*
 * Tests the general analysis log from the single record up to the numbered entries in a drawing.
 * The first tests work on a record alone: its chain item by item, damaged and older chains, detail
 * texts and list rows. Further on, entries are written through the logging functions into a fresh
 * drawing and checked through its dictionaries: a total counter with index strings, a dictionary
 * per kind with its own counter and records, and a named view for the entry. Much of it concerns
 * order and failure: counters recover from stored entries, and a write that cannot finish leaves
 * no trace.
 */
#include "AssayLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CheckListCtrl.h"
#include "DictStorage.h"
#include "AssayLogInference.h"
#include "AssayLogTestSupport.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "radove60.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace assaylog_test;

namespace {

// Neighbouring fields mostly get different values, so items out of order show in a dump. Total
// number 7 also returns in the view name and in the row map, and the empty related list has to
// survive as a count of 0.
CGeneralAssayLog SampleRecord() {
  CGeneralAssayLog r;
  r.m_nTotalNumber = 7;
  r.m_nKindNumber = 3;
  r.m_time = COleDateTime(2026, 12, 14, 9, 5, 30);
  r.m_para.m_strCity = "北京";
  r.m_para.m_nLonDeg = 116;
  r.m_para.m_nLonMin = 19;
  r.m_para.m_dLonSec = 1.5;
  r.m_para.m_nLatDeg = 39;
  r.m_para.m_nLatMin = 57;
  r.m_para.m_dLatSec = 0;
  r.m_para.m_date = COleDateTime(2026, 12, 22, 0, 0, 0);
  r.m_para.m_strSolarTerm = "冬至";
  r.m_para.m_nBeijingTime = 1;
  r.m_para.m_timeStart = COleDateTime(1899, 12, 30, 8, 0, 0);
  r.m_para.m_timeEnd = COleDateTime(1899, 12, 30, 16, 0, 0);
  r.m_para.m_nMinAltitudeOn = 0;
  r.m_para.m_dMinAltitude = 0;
  r.m_para.m_nUnitScale = 1;
  r.m_para.m_nStatMode = 1;
  r.m_para.m_nInterval = 5;
  r.m_strKind = "网格法等时线";
  // The constructor takes the low half first and the chain stores the high half first. The second
  // handle has all bits of its low half set, which as a signed 32-bit number is written as -1.
  r.m_analysed = Handles({AcDbHandle(0x2Au, 0u), AcDbHandle(0xFFFFFFFFu, 1u)});
  r.m_related = Handles({});
  r.m_extra = Handles({AcDbHandle(0x30u, 0u)});
  r.m_strViewName = "tamberview_7";
  r.m_strNorth = "北方向(度): 30.00";
  r.m_dFirst = 1.35;
  r.m_dSecond = 1;
  r.m_nStep = 30;
  return r;
}

// The panel snapshot of SampleRecord in chain order: place, date, solar term, time flag, start and
// end times, altitude limit and the statistics settings. Seconds of arc and the altitude are reals
// of group 40; the whole numbers travel as text in group 1.
const char* const kSampleParaItems =
    "1:北京\n1:116\n1:19\n40:1.5\n1:39\n1:57\n40:0\n1:2026\n1:12\n1:22\n1:冬至\n1:1\n"
    "1:8\n1:0\n1:0\n1:16\n1:0\n1:0\n1:0\n40:0\n1:1\n1:1\n1:5\n";

// Two records count as equal when they write the same chain, with reals compared to the six digits
// the dump prints. The layout flag is compared apart, because the reader derives it from whether a
// title is present.
void ExpectSameRecord(const CGeneralAssayLog& a, const CGeneralAssayLog& b) {
  Chain ca, cb;
  a.ToRb(&ca.head);
  b.ToRb(&cb.head);
  EXPECT_EQ(Dump(ca.head), Dump(cb.head));
  EXPECT_EQ(a.m_nOwnLayout, b.m_nOwnLayout);
}

// A block reference of the north arrow, rotated by the given degrees.
void AddNorthArrow(double degrees) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, AcDb::kForWrite);
  AcDbObjectId defId;
  // The first arrow creates the block definition; a second one finds it and adds another
  // reference, so two arrows in a drawing share one definition.
  if (blocks->getAt("TAMBER_NORTH_ANG", defId) != Acad::eOk) {
    AcDbBlockTableRecord* def = new AcDbBlockTableRecord();
    def->setName("TAMBER_NORTH_ANG");
    blocks->add(defId, def);
    // An object open for write cannot be opened again elsewhere, so definition and block table are
    // closed before the reference is added.
    def->close();
  }
  blocks->close();
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), defId);
  // setRotation takes radians: 30 degrees become about 0.5236.
  ref->setRotation(degrees * M_PI / 180.0);
  AcDbObjectId id;
  AddToDb(ref, id);
}

// Looks for the name alone and so also answers true for an entry that is no dictionary. The named
// objects dictionary has to be closed before the result goes back, or a later open for write would
// fail.
bool HasSubDict(const char* name) {
  AcDbDictionary* nod = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(nod, AcDb::kForRead);
  bool has = nod->has(name);
  nod->close();
  return has;
}

}  // namespace

TEST(AssayLogKinds, ListsInTheirOrder) {
  CStringArray l1, l2;
  // The stray entry proves that the lists are cleared before they are filled: without that the
  // size would be 12, not 11.
  l1.Add("x");
  GetAssayKindLists(l1, l2);
  ASSERT_EQ(11, l1.GetSize());
  ASSERT_EQ(7, l2.GetSize());
  struct {
    int list, pos;
    const char* name;
  } cases[] = {{1, ASSAY_SHADOW, "阴影分析"},         {1, ASSAY_POINT, "单点分析"},
               {1, ASSAY_SINGLE_HOUR_ISO, "单时阴影法等时线"},
               {1, ASSAY_MAX_SHADOW, "最大阴影范围分析"}, {1, ASSAY_SHADOW_DIFF, "阴影差集"},
               {2, ASSAY_FACADE_ISO, "立面等时线"},   {2, ASSAY_WINDOW, "窗户分析"},
               {2, ASSAY_FACADE_AREA, "立面多点区域"}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.name), S(GetAssayKindName(c.list, c.pos))) << c.list << "," << c.pos;
    EXPECT_EQ(std::string(c.name), S(c.list == 1 ? l1[c.pos] : l2[c.pos]));
    // A value that no position can have, so a lookup that reports the list but leaves pos
    // untouched is noticed.
    int pos = -2;
    EXPECT_EQ(c.list, FindAssayKindList(c.name, &pos));
    EXPECT_EQ(c.pos, pos);
  }
  // The first list has positions 0 to 10, so 11 is one past its end, and there is no list 3. Both
  // give back no name instead of failing.
  EXPECT_EQ("", S(GetAssayKindName(1, 11)));
  EXPECT_EQ("", S(GetAssayKindName(3, 0)));
  // List number 0 means that the name is in neither list.
  EXPECT_EQ(0, FindAssayKindList("日照"));
}

// Pins the stored order to a literal text, because drawings saved earlier depend on it. A round
// trip alone would not notice a change made in writer and reader alike.
TEST(AssayLogRecord, ChainLayoutItemByItem) {
  CGeneralAssayLog r = SampleRecord();
  Chain chain;
  r.ToRb(&chain.head);
  // The general record writes its own six items first, starting with one extra handle, 0x30 as 0
  // and 48, and then the base part. Two analysed handles follow the kind as 0, 42 and 1, -1; the
  // closing 1:0 is the empty related list.
  const std::string expected =
      // extra handles, first real, second real, step
      std::string("1:1\n1:0\n1:48\n40:1.35\n40:1\n1:30\n") +
      // title, view name, north text, n, k, time
      "1:Keldar日照分析8.1\n1:tamberview_7\n1:北方向(度): 30.00\n1:7\n1:3\n"
      "1:2026\n1:12\n1:14\n1:9\n1:5\n1:30\n" +
      kSampleParaItems +
      // kind, flag, analysed (high before low, signed), related
      "1:网格法等时线\n1:1\n1:2\n1:0\n1:42\n1:1\n1:-1\n1:0\n";
  EXPECT_EQ(expected, Dump(chain.head));

  CGeneralAssayLog back;
  resbuf* cursor = chain.head;
  ASSERT_EQ(1, back.FromRb(&cursor));
  EXPECT_EQ(nullptr, cursor);
  ExpectSameRecord(r, back);
  EXPECT_EQ(1, back.m_nOwnLayout);
  // The low half left as -1 and must come back as 0xFFFFFFFF without touching the high half.
  EXPECT_EQ(AcDbHandle(0xFFFFFFFFu, 1u), back.m_analysed[1]);
  // The version is the number that stands in the title text.
  EXPECT_DOUBLE_EQ(8.1, back.GetVersion());
}

// Damages a valid chain in three ways: cut short, one item of the wrong group, and right groups
// with values out of range. The reader must return 0 for each.
TEST(AssayLogRecord, BrokenChainsFailTheRead) {
  CGeneralAssayLog r = SampleRecord();
  Chain full;
  r.ToRb(&full.head);
  int length = 0;
  for (resbuf* rb = full.head; rb; rb = rb->rbnext) ++length;

  // Every truncation fails, and so does every item of the wrong group.
  for (int keep = 0; keep < length; ++keep) {
    // Both loops need a new chain per round, because they release or rewrite parts of it.
    Chain chain;
    r.ToRb(&chain.head);
    resbuf* rb = chain.head;
    if (keep == 0) {
      acutRelRb(chain.head);
      // The items are already released; a head left in place would be released again by the
      // destructor.
      chain.head = nullptr;
    } else {
      for (int i = 1; i < keep; ++i) rb = rb->rbnext;
      acutRelRb(rb->rbnext);
      // Without this the reader and the destructor would follow the link into the released tail.
      rb->rbnext = nullptr;
    }
    CGeneralAssayLog back;
    resbuf* cursor = chain.head;
    EXPECT_EQ(0, back.FromRb(&cursor)) << "kept " << keep;
  }
  for (int at = 0; at < length; ++at) {
    Chain chain;
    r.ToRb(&chain.head);
    resbuf* rb = chain.head;
    for (int i = 0; i < at; ++i) rb = rb->rbnext;
    // Flips the group, text to real or real to text, with a well-formed value in either case, so
    // the group code alone must cause the failure.
    if (rb->restype == 1) {
      // The text pointer shares a union with the real. It has to be released before the real
      // overwrites it, or the string would be lost.
      acutDelString(rb->resval.rstring);
      rb->restype = 40;
      rb->resval.rreal = 1.0;
    } else {
      rb->restype = 1;
      // Allocated with the library's own function, because acutRelRb later releases the string
      // along with the item.
      rb->resval.rstring = acutNewString("1");
    }
    CGeneralAssayLog back;
    resbuf* cursor = chain.head;
    EXPECT_EQ(0, back.FromRb(&cursor)) << "item " << at;
  }
  // Entry numbers outside 1..999999999 and reals that are not finite.
  const struct {
    // The lambdas capture nothing and so convert to plain function pointers. 0 and 1000000000 lie
    // just outside the two ends of the allowed range.
    const char* what;
    void (*spoil)(CGeneralAssayLog&);
  } values[] = {{"total 0", [](CGeneralAssayLog& g) { g.m_nTotalNumber = 0; }},
                {"total 1000000000", [](CGeneralAssayLog& g) { g.m_nTotalNumber = 1000000000; }},
                {"kind -5", [](CGeneralAssayLog& g) { g.m_nKindNumber = -5; }},
                {"first NaN", [](CGeneralAssayLog& g) { g.m_dFirst = std::nan(""); }},
                {"second inf", [](CGeneralAssayLog& g) { g.m_dSecond = HUGE_VAL; }}};
  for (const auto& v : values) {
    CGeneralAssayLog spoilt = SampleRecord();
    // Each case starts from a good sample and spoils one field, so the refusal can be traced to
    // that value.
    v.spoil(spoilt);
    Chain chain;
    spoilt.ToRb(&chain.head);
    CGeneralAssayLog back;
    resbuf* cursor = chain.head;
    EXPECT_EQ(0, back.FromRb(&cursor)) << v.what;
  }
}

TEST(AssayLogRecord, OlderLayoutAndHeaders) {
  CGeneralAssayLog r = SampleRecord();
  Chain chain;
  r.ToRb(&chain.head);
  // Drop title, view name and north text (items 7 to 9 of the general chain).
  resbuf* before = chain.head;
  // Five steps lead to the sixth item, the step value, which is the last one before the title.
  // This rests on the sample's single extra handle: one more would add two items and move the cut.
  for (int i = 1; i < 6; ++i) before = before->rbnext;
  resbuf* first = before->rbnext;
  resbuf* after = first->rbnext->rbnext->rbnext;
  // Ends the three removed items as a chain of their own. Otherwise the release below would also
  // free the total number and the items after it.
  first->rbnext->rbnext->rbnext = nullptr;
  // Closes the gap, so the step value is followed directly by the total number, as in the older
  // layout.
  before->rbnext = after;
  acutRelRb(first);

  CGeneralAssayLog old;
  resbuf* cursor = chain.head;
  ASSERT_EQ(1, old.FromRb(&cursor));
  // The missing title makes the reader clear the flag, while the numbers after it are still read
  // into their fields.
  EXPECT_EQ(0, old.m_nOwnLayout);
  EXPECT_EQ(7, old.m_nTotalNumber);
  EXPECT_EQ(3, old.m_nKindNumber);
  // The older layout has neither title nor north text, so its header lacks the software line and
  // the north line. The version is then reported as 0.
  EXPECT_EQ("分析类别: 网格法等时线\r\n分析时间: 26-12-14 09:05:30", S(old.GetHeaderText()));
  EXPECT_DOUBLE_EQ(0.0, old.GetVersion());

  EXPECT_EQ(
      "分析软件:Keldar日照分析8.1版\r\n分析类别: 网格法等时线\r\n分析时间: 26-12-14 09:05:30"
      "\r\n北方向(度): 30.00",
      S(r.GetHeaderText()));

  // The maker's name opens the own layout without regard to case; a short
  // first text is the older layout's entry number.
  for (const char* title : {"KELDAR日照分析8.1", "keldar 2000 x"}) {
    // The two titles share their opening name in different case, and what follows differs freely;
    // neither may push the record into the older layout.
    CGeneralAssayLog t = SampleRecord();
    t.m_strTitle = title;
    Chain c;
    t.ToRb(&c.head);
    CGeneralAssayLog back;
    resbuf* cur = c.head;
    EXPECT_EQ(1, back.FromRb(&cur)) << title;
    EXPECT_EQ(1, back.m_nOwnLayout) << title;
  }
}

TEST(AssayLogRecord, DetailTextsPerKind) {
  CGeneralAssayLog r = SampleRecord();
  // The kind name decides which of the three values are printed and under what label. Most rows
  // fill in values that must not appear: the analysis along a line has a height of 1.35 but prints
  // just its spacing, and the last kind prints none of its three.
  struct {
    const char* kind;
    double first, second;
    int step;
    const char* tail;  // after header and snapshot
  } cases[] = {
      {"网格法等时线", 1.35, 1, 30,
       "\r\n受影面高度(米): 1.35\r\n采样点间距(米): 1.00\r\n等时线阶差(分钟): 30\r\n\r\n"},
      {"单时阴影法等时线", 1.35, 0, 120, "\r\n受影面高度(米): 1.35\r\n所求等时线小时数(小时): 2.0\r\n\r\n"},
      {"多点沿线分析", 1.35, 2.5, 0, "\r\n采样点间距(米): 2.50\r\n\r\n"},
      {"阴影法局部等时线", 0, 0, 60, "\r\n受影面高度(米): 0.00\r\n等时线阶差(分钟): 60\r\n\r\n"},
      {"阴影差集", 1.35, 0, 0, "\r\n\r\n"},
      {"多层单点分析", 1.35, 2, 3, "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    // The kind has to be set before the expected header is built, because the header contains its
    // name.
    r.m_strKind = c.kind;
    r.m_dFirst = c.first;
    r.m_dSecond = c.second;
    r.m_nStep = c.step;
    const std::string h = S(r.GetHeaderText()) + "\r\n" + S(r.m_para.FormatText());
    EXPECT_EQ(h + c.tail, S(r.GetKindText())) << c.kind;
  }
}

TEST(AssayLogRecord, ListRows) {
  kdhost::HostFixture host;
  LogListHost listWindow;
  ASSERT_TRUE(listWindow.Open());
  CDialog& dlg = listWindow.dlg;
  CCheckListCtrl& list = listWindow.list;

  CArray<int, int> rowMap;
  CGeneralAssayLog none = SampleRecord();
  // Empties the handle arrays, so the record counts nothing and shows the padded zero.
  none.m_analysed.setLogicalLength(0);
  none.m_extra.setLogicalLength(0);
  EXPECT_EQ(0, none.FillListRow(&list, &rowMap));
  CGeneralAssayLog three = SampleRecord();  // two analysed, one extra
  // A number different from the first record's 7, so the row map shows which row belongs to which
  // entry.
  three.m_nTotalNumber = 9;
  EXPECT_EQ(1, three.FillListRow(&list, &rowMap));
  // The three counts passed in are added up, 4 + 5 + 6 = 15, in place of the record's own lists.
  // The call gets no row map and leaves it at two entries.
  EXPECT_EQ(2, three.FillListRowCounts(&list, 4, 5, 6));

  // The first cell is the row index plus one, not the entry's number: entries 7 and 9 show as 1
  // and 2.
  struct {
    int row;
    const char* cells[4];
  } rows[] = {{0, {"1", "网格法等时线", "26-12-14 09:05:30", "  0"}},
              {1, {"2", "网格法等时线", "26-12-14 09:05:30", "3"}},
              {2, {"3", "网格法等时线", "26-12-14 09:05:30", "15"}}};
  for (const auto& r : rows)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(std::string(r.cells[c]), S(list.GetItemText(r.row, c))) << r.row << "," << c;
      // The count column gets check state 2 and the other three 0. The two data values of a cell
      // hold its own row and column.
      EXPECT_EQ(c == 3 ? 2 : 0, list.GetCellCheck(r.row, c));
      EXPECT_EQ(r.row, list.GetCells(r.row)[c].nData1);
      EXPECT_EQ(c, list.GetCells(r.row)[c].nData2);
    }
  // Three rows but two map entries, since the third row was added without the map.
  ASSERT_EQ(2, rowMap.GetSize());
  EXPECT_EQ(7, rowMap[0]);
  EXPECT_EQ(9, rowMap[1]);
  dlg.DestroyWindow();
}

TEST(AssayLogRecord, NorthTextAndAngle) {
  kdhost::HostFixture host;
  // Starts at a value that no case expects, so the -1 below must have been written by the call.
  double angle = 5;
  CGeneralAssayLog r;
  // None: kept at 90.
  EXPECT_EQ(0, GetNorthAngle(angle));
  // -1 marks an angle that could not be told and comes together with the return value 0.
  EXPECT_EQ(-1.0, angle);
  EXPECT_EQ(0, r.UpdateNorthText());
  // The fallback is printed without decimals, while a measured angle has two, as in 30.00.
  EXPECT_EQ("北方向(度): 90", S(r.m_strNorth));
  // One.
  AddNorthArrow(30);
  EXPECT_EQ(1, GetNorthAngle(angle));
  // The angle has gone from degrees to radians and back, so an exact comparison could fail by
  // rounding.
  EXPECT_NEAR(30.0, angle, 1e-9);
  EXPECT_EQ(1, r.UpdateNorthText());
  EXPECT_EQ("北方向(度): 30.00", S(r.m_strNorth));
  // Two: the text stays as it was.
  AddNorthArrow(45);
  // Two arrows give no definite direction, and the function answers as it does for none.
  EXPECT_EQ(0, GetNorthAngle(angle));
  EXPECT_EQ(-1.0, angle);
  EXPECT_EQ(0, r.UpdateNorthText());
  // UpdateNorthText still tells the two cases apart: with no arrow it writes 90, with two it
  // leaves the earlier text alone. The 30.00 comes from the call before.
  EXPECT_EQ("北方向(度): 30.00", S(r.m_strNorth));
}

// A free name is used as it is. A taken one gets a suffix that starts at 2 and grows until the
// name is free, so an existing view is not replaced.
TEST(AssayLogRecord, UniqueViewNames) {
  kdhost::HostFixture host;
  CString name;
  MakeUniqueViewName(name, "tamberview_7");
  EXPECT_EQ("tamberview_7", S(name));
  ASSERT_EQ(1, SaveNamedView("tamberview_7"));
  MakeUniqueViewName(name, "tamberview_7");
  EXPECT_EQ("tamberview_7_2", S(name));
  ASSERT_EQ(1, SaveNamedView("tamberview_7_2"));

  CGeneralAssayLog r;
  r.m_nTotalNumber = 7;
  // SaveView starts from the total number, tamberview_7. That name and its _2 form are taken by
  // now, so it settles on _3, saves the view and keeps the name in the record for a later delete.
  EXPECT_EQ(1, r.SaveView());
  EXPECT_EQ("tamberview_7_3", S(r.m_strViewName));
  EXPECT_EQ(1, HasNamedView("tamberview_7_3", nullptr));
}

namespace {

// A main panel in a fresh host with its own install folder.
class AssayLogStore : public PanelHostTest {
 protected:
  AssayLogStore() : PanelHostTest("assaylog") {}

  // Writes one entry through the point analysis wrapper, whatever kind is named, with a single
  // handle and no related ones. The result is held until the capture is closed, so a refused write
  // does not leave it open.
  int Write(const char* kind, double height = 1.35) {
    headless::BeginCapture();
    int ok = LogPointAnalysis(Handles({AcDbHandle(0x2Au, 0u)}), AcDbHandleArray(), kind,
                              g_pMainDlg, height);
    headless::EndCapture();
    return ok;
  }
};

}  // namespace

// Follows one drawing through its entries, and each step builds on the numbers before it. The
// total runs 1 to 6 over both kinds, while each kind counts for itself.
TEST_F(AssayLogStore, CountersIndexStringsViewsAndDeletion) {
  const char* const A = "单点分析";
  const char* const B = "阴影分析";
  // The first entry creates both dictionaries.
  ASSERT_EQ(1, Write(A));
  // The index dictionary keeps the total counter under its own name and the index strings under
  // the total numbers. A kind's dictionary holds the counter NO_Number beside the records, whose
  // keys are the numbers within the kind.
  EXPECT_EQ("1", DictText("Log_TotalCmdNumber", "Log_TotalCmdNumber"));
  EXPECT_EQ("1", DictText(A, "NO_Number"));
  EXPECT_EQ("单点分析,1", DictText("Log_TotalCmdNumber", "1"));
  CGeneralAssayLog e1;
  ASSERT_TRUE(ReadEntry(A, 1, e1));
  EXPECT_EQ(1, e1.m_nTotalNumber);
  EXPECT_EQ(1, e1.m_nKindNumber);
  EXPECT_EQ("tamberview_1", S(e1.m_strViewName));
  EXPECT_EQ("北方向(度): 90", S(e1.m_strNorth));
  EXPECT_EQ(A, S(e1.m_strKind));
  EXPECT_DOUBLE_EQ(1.35, e1.m_dFirst);
  EXPECT_EQ(1, e1.m_analysed.length());
  EXPECT_EQ(1, HasNamedView("tamberview_1", nullptr));

  // Another kind: its own counter starts at 1 while the total goes on.
  ASSERT_EQ(1, Write(B));
  // The first entry of the second kind is number 2 in total but 1 in its kind.
  EXPECT_EQ("2", DictText("Log_TotalCmdNumber", "Log_TotalCmdNumber"));
  EXPECT_EQ("1", DictText(B, "NO_Number"));
  EXPECT_EQ("阴影分析,1", DictText("Log_TotalCmdNumber", "2"));
  ASSERT_EQ(1, Write(A));
  EXPECT_EQ("单点分析,2", DictText("Log_TotalCmdNumber", "3"));

  // Deleting entry 2 removes its record and view only; numbers are not reused.
  CGeneralAssayLog e2;
  ASSERT_TRUE(ReadEntry(B, 1, e2));
  // The record is found by kind and number within the kind; the view goes by its name, so the
  // entry has to be read before it is deleted.
  EXPECT_EQ(1, DeleteAssayLogEntry(B, e2.m_nKindNumber, e2.m_strViewName));
  EXPECT_FALSE(ReadEntry(B, 1, e2));
  EXPECT_EQ(0, HasNamedView("tamberview_2", nullptr));
  // The index string and both counters outlive the deletion. That is why the next entry of this
  // kind becomes 2 and the next total 4, with the freed numbers left unused.
  EXPECT_EQ("阴影分析,1", DictText("Log_TotalCmdNumber", "2"));
  EXPECT_EQ("1", DictText(B, "NO_Number"));
  ASSERT_EQ(1, Write(B));
  EXPECT_EQ("4", DictText("Log_TotalCmdNumber", "Log_TotalCmdNumber"));
  EXPECT_EQ("阴影分析,2", DictText("Log_TotalCmdNumber", "4"));
  CGeneralAssayLog e3, e4;
  EXPECT_TRUE(ReadEntry(A, 1, e1));
  EXPECT_TRUE(ReadEntry(A, 2, e3));
  EXPECT_EQ(3, e3.m_nTotalNumber);
  ASSERT_TRUE(ReadEntry(B, 2, e4));
  EXPECT_EQ(4, e4.m_nTotalNumber);
  EXPECT_EQ("tamberview_4", S(e4.m_strViewName));

  // A damaged counter goes on after the highest record there: nothing stored
  // is overwritten, no index number repeats.
  SetDictString(A, "NO_Number", "abc", nullptr);
  ASSERT_EQ(1, Write(A));
  EXPECT_EQ("单点分析,3", DictText("Log_TotalCmdNumber", "5"));
  EXPECT_EQ("3", DictText(A, "NO_Number"));
  ASSERT_TRUE(ReadEntry(A, 1, e1));
  EXPECT_EQ(1, e1.m_nTotalNumber);
  // Now the total counter is emptied, and the number has to come from the highest index string, 5,
  // which makes the new total 6.
  SetDictString("Log_TotalCmdNumber", "Log_TotalCmdNumber", "", nullptr);
  // A readable counter can be wrong as well: taking 1 + 1 would overwrite record 2. The stored
  // records 1 to 3 win, and the new entry is 4.
  SetDictString(A, "NO_Number", "1", nullptr);  // behind its records
  ASSERT_EQ(1, Write(A));
  EXPECT_EQ("单点分析,3", DictText("Log_TotalCmdNumber", "5"));
  EXPECT_EQ("单点分析,4", DictText("Log_TotalCmdNumber", "6"));
  CGeneralAssayLog e5;
  // The third record of the kind is still the one with total number 5, so the later write did not
  // touch it.
  ASSERT_TRUE(ReadEntry(A, 3, e5));
  EXPECT_EQ(5, e5.m_nTotalNumber);
}

// A counter outside the numbers' range (one at the top of the int range
// would overflow) is passed over: the entry follows the highest record, with
// its view, and the log window lists it. A record numbered at the top of the
// range leaves no number: the entry is refused with a line.
TEST_F(AssayLogStore, CountersOutOfTheirRangeArePassedOver) {
  const char* const A = "单点分析";
  const char* const T = "Log_TotalCmdNumber";
  ASSERT_EQ(1, Write(A));
  int n = 1;
  // The two ends of the int range, the first number above the allowed range and a negative one.
  // Both counters are spoilt together, so both have to be recovered from what is stored.
  for (const char* counter : {"2147483647", "-2147483648", "1000000000", "-1"}) {
    SetDictString(T, T, counter, nullptr);
    SetDictString(A, "NO_Number", counter, nullptr);
    ASSERT_EQ(1, Write(A)) << counter;
    // The recovered numbers simply go on from the entries present: 2, 3, 4 and 5.
    const std::string number = std::to_string(++n);
    EXPECT_EQ(number, DictText(T, T)) << counter;
    EXPECT_EQ(number, DictText(A, "NO_Number")) << counter;
    EXPECT_EQ("单点分析," + number, DictText(T, number.c_str())) << counter;
    CGeneralAssayLog e;
    ASSERT_TRUE(ReadEntry(A, n, e)) << counter;
    EXPECT_EQ(n, e.m_nTotalNumber);
    EXPECT_EQ("tamberview_" + number, S(e.m_strViewName));
  }
  // An entry under the largest allowed key is enough to make the highest number 999999999; the one
  // after it would leave the range.
  ASSERT_EQ(1, SetDictString(A, "999999999", "单点分析", nullptr));
  headless::BeginCapture();
  EXPECT_EQ(0, LogPointAnalysis(Handles({AcDbHandle(0x2Au, 0u)}), AcDbHandleArray(), A, g_pMainDlg, 1.0));
  const std::string out = headless::EndCapture();
  // The test's text is GBK and the captured output UTF-8, so it is converted before the search.
  EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("\n分析日志的编号已用完，本次分析未记入日志！"))) << out;
  // The total counter still stands at 5 and there is no index string for 6, so the refusal came
  // without a partial write.
  EXPECT_EQ(std::to_string(n), DictText(T, T));
  EXPECT_EQ("<none>", DictText(T, std::to_string(n + 1).c_str()));
}

TEST_F(AssayLogStore, WrappersPassTheirArguments) {
  // The lists differ in length, one analysed handle against two extra, so the stored lengths show
  // which list went where.
  const AcDbHandleArray an = Handles({AcDbHandle(1u, 0u)});
  const AcDbHandleArray ex = Handles({AcDbHandle(2u, 0u), AcDbHandle(3u, 0u)});
  const AcDbHandleArray re = Handles({AcDbHandle(4u, 0u)});
  Ctamberdlg* p = g_pMainDlg;
  // Expected fields for each wrapper. The line analysis stores its extra handles; the area, part
  // and grid functions take the same list, but their entries end up with none. The spacing and
  // step columns are 0 where the wrapper has no such argument.
  struct {
    const char* kind;
    std::function<int()> write;
    int extra, related;
    double first, second;
    int step;
  } cases[] = {
      {"阴影分析", [&] { return LogShadowAnalysis(an, re, "阴影分析", p, 1.5); }, 0, 1, 1.5, 0, 0},
      {"单点分析", [&] { return LogPointAnalysis(an, re, "单点分析", p, 1.5); }, 0, 1, 1.5, 0, 0},
      {"多点沿线分析", [&] { return LogLineAnalysis(an, ex, re, "多点沿线分析", p, 1.5, 2); }, 2,
       1, 1.5, 2, 0},
      {"多点区域分析", [&] { return LogAreaAnalysis(an, ex, re, "多点区域分析", p, 1.5, 2); }, 0,
       1, 1.5, 2, 0},
      {"单时阴影法等时线",
       [&] { return LogSingleHourIsochrone(an, re, "单时阴影法等时线", p, 1.5, 120); }, 0, 1, 1.5,
       0, 120},
      {"阴影法局部等时线",
       [&] { return LogPartIsochrone(an, ex, re, "阴影法局部等时线", p, 1.5, 30); }, 0, 1, 1.5, 0,
       30},
      {"阴影法全部等时线",
       [&] { return LogFullIsochrone(an, re, "阴影法全部等时线", p, 1.5, 30); }, 0, 1, 1.5, 0, 30},
      {"网格法等时线", [&] { return LogGridIsochrone(an, ex, re, "网格法等时线", p, 1.5, 2, 30); },
       0, 1, 1.5, 2, 30},
      {"最大阴影范围分析",
       [&] { return WriteLogEntryWithEmptyList(an, re, "最大阴影范围分析", p, 1.5); }, 0, 1, 1.5, 0,
       0},
  };
  for (const auto& c : cases) {
    headless::BeginCapture();
    ASSERT_EQ(1, c.write()) << c.kind;
    headless::EndCapture();
    CGeneralAssayLog e;
    // The kinds in the table are all different, so each entry is number 1 of its own dictionary.
    ASSERT_TRUE(ReadEntry(c.kind, 1, e)) << c.kind;
    EXPECT_EQ(1, e.m_analysed.length()) << c.kind;
    EXPECT_EQ(c.extra, e.m_extra.length()) << c.kind;
    EXPECT_EQ(c.related, e.m_related.length()) << c.kind;
    EXPECT_DOUBLE_EQ(c.first, e.m_dFirst) << c.kind;
    EXPECT_DOUBLE_EQ(c.second, e.m_dSecond) << c.kind;
    EXPECT_EQ(c.step, e.m_nStep) << c.kind;
  }
  // Without the panel nothing is written.
  EXPECT_EQ(0, LogShadowAnalysis(an, re, "阴影差集", nullptr, 1.5));
  // Even the kind's dictionary must be absent: the null panel is noticed before anything is
  // created.
  EXPECT_FALSE(HasSubDict("阴影差集"));
}

// A write that fails at any step leaves the drawing as it was: no record, no
// counters, no index string, no dictionary it created, no named view.
TEST_F(AssayLogStore, FailedWriteIsRolledBack) {
  // Two obstacles stop the write at different steps. Whatever had been stored before the failure
  // must be taken back, including a named view.
  const char* const A = "单点分析";
  struct {
    const char* name;
    void (*obstruct)();
  } cases[] = {
      // The total counter's key is taken by a dictionary: a late step fails.
      {"total counter",
       [] {
         AcDbDictionary* nod = nullptr;
         acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(
             nod, AcDb::kForWrite);
         AcDbDictionary* total = new AcDbDictionary;
         AcDbObjectId id;
         // The writer needs to keep a string under this dictionary's own name, and the nested
         // dictionary placed there next is in its way.
         nod->setAt("Log_TotalCmdNumber", total, id);
         nod->close();
         AcDbDictionary* blocker = new AcDbDictionary;
         total->setAt("Log_TotalCmdNumber", blocker, id);
         // The objects are closed again here; left open, they would block the writer's access and
         // the failure would have another cause.
         blocker->close();
         total->close();
       }},
      // The kind's name is taken by an Xrecord: the record cannot be stored.
      {"record",
       [] {
         AcDbDictionary* nod = nullptr;
         acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(
             nod, AcDb::kForWrite);
         AcDbXrecord* rec = new AcDbXrecord;
         AcDbObjectId id;
         // The kind's name now belongs to a record, so no dictionary for the kind can be opened or
         // created under it.
         nod->setAt("单点分析", rec, id);
         rec->close();
         nod->close();
       }},
  };
  for (const auto& c : cases) {
    // A new drawing removes the obstacle of the case before.
    kdhost::NewDocument();
    // The comma operator runs the obstacle first and then looks for the dictionary. In the first
    // case it exists before the write and has to stay; in the second it does not exist and must
    // not be left behind.
    const bool totalBefore = (c.obstruct(), HasSubDict("Log_TotalCmdNumber"));
    EXPECT_EQ(0, Write(A)) << c.name;
    EXPECT_EQ(totalBefore, HasSubDict("Log_TotalCmdNumber")) << c.name;
    EXPECT_EQ("<none>", DictText("Log_TotalCmdNumber", "1")) << c.name;
    EXPECT_EQ("<none>", DictText(A, "NO_Number")) << c.name;
    EXPECT_EQ("<none>", DictText(A, "1")) << c.name;
    EXPECT_EQ(0, HasNamedView("tamberview_1", nullptr)) << c.name;
  }
  // Once the key is free again the next entry is number 1.
  kdhost::NewDocument();
  cases[0].obstruct();
  EXPECT_EQ(0, Write(A));
  // Removes the blocking dictionary while the one around it stays. The next write then works with
  // an index dictionary that exists but has no counter.
  RemoveDictEntry("Log_TotalCmdNumber", "Log_TotalCmdNumber", nullptr);
  EXPECT_EQ(1, Write(A));
  EXPECT_EQ("单点分析,1", DictText("Log_TotalCmdNumber", "1"));
  EXPECT_EQ("1", DictText(A, "NO_Number"));
}

// A record that its own reader would not take back is refused whole before
// anything is written: no record, counter, index string, dictionary or view,
// and a line says so. The next entry is number 1.
TEST_F(AssayLogStore, RecordsThatWouldNotReadBackAreRefusedWhole) {
  const AcDbHandleArray an = Handles({AcDbHandle(0x2Au, 0u)});
  // kind is the dictionary that must not appear, and record is the name that the message puts in
  // brackets: the log record, the index string or the height record.
  struct {
    const char* name;
    const char* kind;
    const char* record;  // the record the line names
    std::function<int()> write;
  } cases[] = {
      {"receiving height not finite", "单点分析", "分析日志记录",
       [&] { return LogPointAnalysis(an, AcDbHandleArray(), "单点分析", g_pMainDlg, INFINITY); }},
      {"kind the index string cannot hold", "单点,分析", "分析日志索引",
       [&] { return LogPointAnalysis(an, AcDbHandleArray(), "单点,分析", g_pMainDlg, 1.35); }},
      {"interval the panel refuses", "单点分析", "分析日志记录",
       [&] {
         // The panel is shared by the cases, so the interval is put back before the lambda
         // returns; left at 500, it would make the later writes fail too. The result is kept in ok
         // meanwhile.
         g_pMainDlg->m_strInterval = "500";
         const int ok = LogPointAnalysis(an, AcDbHandleArray(), "单点分析", g_pMainDlg, 1.35);
         g_pMainDlg->m_strInterval = "5";
         return ok;
       }},
      {"more plane heights than its lists", "高度推算", "高度推算日志记录",
       [] {
         CHeightAssaySource window;
         window.m_nWindowMode = 1;
         // The count says one result while the list holds two.
         window.m_nResultCount = 1;
         window.m_results.append(3.0);
         window.m_results.append(4.5);
         return WriteHeightAssayLog("高度推算", g_pMainDlg, &window);
       }},
  };
  for (const auto& c : cases) {
    // Each case gets an empty drawing, so a dictionary found afterwards can come from its own
    // write alone.
    kdhost::NewDocument();
    headless::BeginCapture();
    EXPECT_EQ(0, c.write()) << c.name;
    const std::string out = headless::EndCapture();
    // Matches the message up to the colon after the record's name; the reason that follows is left
    // open.
    const std::string line = headless::GbkToUtf8((CString("\n分析日志的记录有误(") + c.record + ": ").GetString());
    EXPECT_NE(std::string::npos, out.find(line)) << c.name << out;
    EXPECT_NE(std::string::npos, out.find(headless::GbkToUtf8("本次分析未记入日志！"))) << c.name << out;
    EXPECT_FALSE(HasSubDict("Log_TotalCmdNumber")) << c.name;
    EXPECT_FALSE(HasSubDict(c.kind)) << c.name;
    EXPECT_EQ(0, HasNamedView("tamberview_1", nullptr)) << c.name;
  }
  // Goes into the drawing of the last refused case, and number 1 shows that the refusal used up
  // nothing there.
  ASSERT_EQ(1, Write("单点分析"));
  EXPECT_EQ("单点分析,1", DictText("Log_TotalCmdNumber", "1"));
  EXPECT_EQ("1", DictText("单点分析", "NO_Number"));
}

TEST_F(AssayLogStore, EntriesSurviveDxfSaveAndLoad) {
  // With an arrow at 15 degrees the north text differs from the fallback of 90, so a lost text
  // would be noticed after loading.
  AddNorthArrow(15);
  ASSERT_EQ(1, Write("单点分析", 1.35));
  headless::BeginCapture();
  ASSERT_EQ(1, LogGridIsochrone(Handles({AcDbHandle(0x2Au, 0u)}), AcDbHandleArray(),
                                Handles({AcDbHandle(0xFFFFFFFFu, 0x7Fu)}), "网格法等时线",
                                g_pMainDlg, 1.35, 1, 30));
  headless::EndCapture();
  // The reference records are read from the drawing before it is saved, so the comparison is
  // between stored entry and loaded entry.
  CGeneralAssayLog w1, w2;
  ASSERT_TRUE(ReadEntry("单点分析", 1, w1));
  ASSERT_TRUE(ReadEntry("网格法等时线", 1, w2));
  EXPECT_EQ("北方向(度): 15.00", S(w2.m_strNorth));

  std::string path = ::testing::TempDir();
  // TempDir may or may not end in a slash, depending on the platform and environment.
  if (path.empty() || path.back() != '/') path += '/';
  path += "assay_log.dxf";
  std::string error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;

  // From here on the dictionaries and views are read from the loaded drawing.
  kdhost::HostFixture reopened(path);
  CGeneralAssayLog r1, r2;
  ASSERT_TRUE(ReadEntry("单点分析", 1, r1));
  ASSERT_TRUE(ReadEntry("网格法等时线", 1, r2));
  ExpectSameRecord(w1, r1);
  ExpectSameRecord(w2, r2);
  // The detail text is built from the fields, so comparing it also covers what a user would read
  // in the reopened drawing.
  EXPECT_EQ(S(w2.GetKindText()), S(r2.GetKindText()));
  EXPECT_EQ("2", DictText("Log_TotalCmdNumber", "Log_TotalCmdNumber"));
  EXPECT_EQ("网格法等时线,1", DictText("Log_TotalCmdNumber", "2"));
  // The views are checked as well, because an entry names its view and would point to nothing if
  // the file had dropped it.
  EXPECT_EQ(1, HasNamedView("tamberview_1", nullptr));
  EXPECT_EQ(1, HasNamedView("tamberview_2", nullptr));

  EXPECT_EQ("", KdDxfCheck(path));
}
