/*
 * Checks the window, facade and comparison log records from three sides: the result-buffer chain
 * they write and read back, the texts and list rows built from them, and the entries the writer
 * functions store in a drawing. The sample builders share one base filling, so an expected chain
 * is the record's own items plus a dump of its base part. The chain tests write a record, read it
 * into a fresh one, write that again and compare the dumps. The store test runs the writers
 * against a live panel first and then reads the entries back by kind and number, so the numbers it
 * expects depend on the order of those calls.
 */
#include "AssayLogRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CheckListCtrl.h"
#include "DictStorage.h"
#include "AssayLogTestSupport.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "radove60.h"
#include "razod60.h"

using namespace assaylog_test;

namespace {

// The common part of every sample record.
void FillBase(CAssayLog& r, const char* kind) {
  // The two numbers differ, so a reader that swapped them would show when the record is written
  // again. The 5 also comes back in the row map of the list test.
  r.m_nTotalNumber = 5;
  r.m_nKindNumber = 2;
  r.m_time = COleDateTime(2026, 12, 14, 9, 5, 30);
  r.m_para.m_strCity = "北京";
  r.m_para.m_nLonDeg = 116;
  r.m_para.m_nLatDeg = 39;
  r.m_para.m_date = COleDateTime(2026, 12, 22, 0, 0, 0);
  r.m_para.m_strSolarTerm = "冬至";
  r.m_para.m_nBeijingTime = 1;
  // A COleDateTime that carries just a time of day sits on 30 December 1899, the zero day of the
  // type, so 8:00 is the day fraction 1/3.
  r.m_para.m_timeStart = COleDateTime(1899, 12, 30, 8, 0, 0);
  r.m_para.m_timeEnd = COleDateTime(1899, 12, 30, 16, 0, 0);
  r.m_para.m_nUnitScale = 1;
  r.m_para.m_nStatMode = 1;
  r.m_para.m_nInterval = 5;
  r.m_strKind = kind;
  r.m_strViewName = "tamberview_5";
}

// The chain of the record's base part alone.
std::string BaseDump(const CAssayLog& r) {
  Chain c;
  // The qualified call runs the base class's own ToRb even when r is a derived record. Without it
  // the derived items could come along, and an expected string that adds them by hand would hold
  // them twice.
  r.CAssayLog::ToRb(&c.head);
  return Dump(c.head);
}

// One analysed handle, two extra ones and two window groups. Heights and numbers are parallel
// arrays: entry i of both describes one group, so the detail text pairs number 3 with 1.35 and
// number 12 with 1.50.
CWindowAssayLog SampleWindow() {
  CWindowAssayLog r;
  FillBase(r, "窗户分析");
  r.m_analysed = Handles({AcDbHandle(0x2Au, 0u)});
  r.m_extra = Handles({AcDbHandle(0x31u, 0u), AcDbHandle(0x32u, 0u)});
  r.m_dMinIncidence = 15;
  r.m_nLimitIncidence = 1;
  // The sum need not be the exact double nearest to 1.35; the dump prints reals with %g, six
  // significant digits, and still gives 40:1.35.
  r.m_heights.append(0.45 + 0.9);
  r.m_heights.append(1.5);
  r.m_numbers.append(3);
  r.m_numbers.append(12);
  return r;
}

// The wall points mix whole and fractional coordinates, so the chain shows 30.25 as it is while
// the text pads 10 to 10.00. The last two integers differ to make a swap visible.
CFacadeAssayLog SampleFacade() {
  CFacadeAssayLog r;
  FillBase(r, "立面多点区域");
  r.m_analysed = Handles({AcDbHandle(0x2Au, 0u), AcDbHandle(0x2Bu, 0u)});
  r.m_wall1 = AcGePoint3d(10, 20, 1.5);
  r.m_wall2 = AcGePoint3d(30.25, 20, 0);
  r.m_dBottom = 0;
  r.m_dTop = 18;
  r.m_dSpacing = 1;
  r.m_nStep = 60;
  r.m_nSecond = 1;
  r.m_nThird = 0;
  return r;
}

// The flag picks between the two comparison kinds: the line form has a spacing of 1.5 and integer
// A at 0, the point form a spacing of 0 and integer A at 7. The middle list stays empty, so the
// chain must carry a bare count of 0 between two filled lists.
CCompareAssayLog SampleCompare(bool line) {
  CCompareAssayLog r;
  FillBase(r, line ? "多层沿线比较" : "多层单点比较");
  CCompareAssayParams& p = r.m_params;
  p.m_lists[0] = Handles({AcDbHandle(0x40u, 0u)});
  p.m_lists[2] = Handles({AcDbHandle(0x41u, 0u), AcDbHandle(0x42u, 0u)});
  p.m_nA = line ? 0 : 7;
  p.m_nControlHours = 2;
  p.m_nStoreys = 6;
  p.m_dSpacing = line ? 1.5 : 0;
  p.m_dStoreyHeight = 3;
  p.m_dIndoorDiff = 0.45;
  p.m_dSill = 0.9;
  return r;
}

// Every proper prefix of a chain fails the read, and so does a chain whose
// item at `wrong` carries another group.
template <class Record>
void ExpectPrefixesFail(const Record& r) {
  Chain full;
  r.ToRb(&full.head);
  const int length = full.Length();
  // The loop stops one short of the full length, because the whole chain is valid and would read.
  // The record is written anew for each cut, since cutting releases part of the chain.
  for (int cut = 0; cut < length; ++cut) {
    Chain c;
    r.ToRb(&c.head);
    if (cut == 0) {
      acutRelRb(c.head);
      // Chain's destructor releases head again, so the pointer has to be cleared once the items
      // are gone. The reader then starts from a null cursor.
      c.head = nullptr;
    } else {
      resbuf* last = c.head;
      // Stops on the last item to keep: for a cut of 3 it takes two steps from the head, for a cut
      // of 1 none.
      for (int i = 1; i < cut; ++i) last = last->rbnext;
      acutRelRb(last->rbnext);
      // Ends the chain at the cut for the reader, and keeps the destructor from following the link
      // into items already released.
      last->rbnext = nullptr;
    }
    // A fresh record per cut keeps values from an earlier partial read out of the result. The
    // cursor is a separate pointer because FromRb moves it, while the chain still needs its head
    // for the release.
    Record back;
    resbuf* cursor = c.head;
    EXPECT_EQ(0, back.FromRb(&cursor)) << "cut at " << cut << " of " << length;
  }
}

}  // namespace

// The window record puts its items on both sides of the base part: handles, two reals and a step
// before it, angle and groups after it. A handle takes two items, high half first, so 0x31 becomes
// 1:0 and 1:49. The sample leaves the reals and the step unset, and they are written as zeros.
TEST(AssayLogRecords, WindowChainItemByItem) {
  CWindowAssayLog r = SampleWindow();
  Chain chain;
  r.ToRb(&chain.head);
  const std::string expected =
      // extra handles, first real, second real, step
      std::string("1:2\n1:0\n1:49\n1:0\n1:50\n40:0\n40:0\n1:0\n") + BaseDump(r) +
      // angle, limit flag, heights, numbers
      "40:15\n1:1\n1:2\n40:1.35\n40:1.5\n1:2\n1:3\n1:12\n";
  EXPECT_EQ(expected, Dump(chain.head));

  CWindowAssayLog back;
  resbuf* cursor = chain.head;
  ASSERT_EQ(1, back.FromRb(&cursor));
  // A null cursor proves that the reader took the chain to its end; a return of 1 alone would not
  // show leftover items.
  EXPECT_EQ(nullptr, cursor);
  Chain again;
  back.ToRb(&again.head);
  // Comparing dumps covers the fields that reach the chain in one step, so a field added to the
  // writer but forgotten in the reader shows up here once the sample gives it a value of its own.
  EXPECT_EQ(Dump(chain.head), Dump(again.head));
  ExpectPrefixesFail(r);
}

// Here the facade's own twelve items all come first and the base part closes the chain, unlike the
// window record, which continues after it.
TEST(AssayLogRecords, FacadeChainItemByItem) {
  CFacadeAssayLog r = SampleFacade();
  Chain chain;
  r.ToRb(&chain.head);
  const std::string expected =
      // wall points, bottom, top, spacing, step, second and third integers
      std::string("40:10\n40:20\n40:1.5\n40:30.25\n40:20\n40:0\n40:0\n40:18\n40:1\n"
                  "1:60\n1:1\n1:0\n") +
      BaseDump(r);
  EXPECT_EQ(expected, Dump(chain.head));

  CFacadeAssayLog back;
  resbuf* cursor = chain.head;
  ASSERT_EQ(1, back.FromRb(&cursor));
  EXPECT_EQ(nullptr, cursor);
  EXPECT_EQ(AcGePoint3d(10, 20, 1.5), back.m_wall1);
  EXPECT_EQ(1, back.m_nSecond);
  Chain again;
  back.ToRb(&again.head);
  EXPECT_EQ(Dump(chain.head), Dump(again.head));
  ExpectPrefixesFail(r);
}

TEST(AssayLogRecords, CompareChainItemByItem) {
  // The point form is used because its integer A is 7; the line form would write 0 there, which an
  // unread field could match by chance.
  CCompareAssayLog r = SampleCompare(false);
  Chain chain;
  r.ToRb(&chain.head);
  // The base part leads here. Each list starts with its count: 1:1 and handle 0x40 as 0 and 64,
  // then 1:0 for the empty list, then 1:2 with 65 and 66. The two unset texts still take an item
  // each, with nothing after the colon.
  const std::string expected =
      BaseDump(r) +
      // three lists, texts A and B, integer A, hours, storeys, four reals
      "1:1\n1:0\n1:64\n1:0\n1:2\n1:0\n1:65\n1:0\n1:66\n1:\n1:\n1:7\n1:2\n1:6\n"
      "40:0\n40:3\n40:0.45\n40:0.9\n";
  EXPECT_EQ(expected, Dump(chain.head));

  CCompareAssayLog back;
  resbuf* cursor = chain.head;
  ASSERT_EQ(1, back.FromRb(&cursor));
  EXPECT_EQ(nullptr, cursor);
  EXPECT_EQ(7, back.m_params.m_nA);
  Chain again;
  back.ToRb(&again.head);
  EXPECT_EQ(Dump(chain.head), Dump(again.head));
  ExpectPrefixesFail(r);

}

TEST(AssayLogRecords, DetailTexts) {
  kdhost::HostFixture host;
  // One snapshot text serves all four cases, because FillBase gives the samples the same m_para.
  const std::string snapshot = S(SampleWindow().m_para.FormatText());
  // Header and full text come from separately built samples of the same values; params is the part
  // spelled out by hand. Window and facade print lengths with two decimals, the comparisons with
  // three, and the point comparison has no spacing line.
  struct {
    const char* name;
    std::string header;
    std::string text;
    std::string params;
  } cases[] = {
      {"window limited", S(SampleWindow().GetHeaderText()), S(SampleWindow().GetText()),
       "最小有效大阳入射角: 15.00\r\n2 组窗: \r\nC3 窗高(米): 1.35\r\nC12 窗高(米): 1.50"},
      {"facade", S(SampleFacade().GetHeaderText()), S(SampleFacade().GetText()),
       "投影壁第一点: (10.00 , 20.00 , 1.50)\r\n投影壁第二点: (30.25 , 20.00 , 0.00)"
       "\r\n投影壁底标高(米): 0.00\r\n投影壁顶标高(米): 18.00\r\n网格间距(米): 1.00"
       "\r\n等时线阶差(分钟): 60"},
      {"line comparison", S(SampleCompare(true).GetHeaderText()), S(SampleCompare(true).GetText()),
       "采样点间距(米):1.500\r\n控制小时数:2\r\n层数：6\r\n层高(米)：3.000"
       "\r\n室内外高差（米）：0.450\r\n窗台离室内地坪（米）：0.900"},
      {"point comparison", S(SampleCompare(false).GetHeaderText()),
       S(SampleCompare(false).GetText()),
       "控制小时数:2\r\n层数：6\r\n层高(米)：3.000"
       "\r\n室内外高差（米）：0.450\r\n窗台离室内地坪（米）：0.900"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.header + "\r\n" + snapshot + "\r\n" + c.params + "\r\n\r\n", c.text) << c.name;

  // No angle limit; heights and numbers of different counts: one box, the
  // common length listed.
  CWindowAssayLog odd = SampleWindow();
  // The angle stays at 15 in the record; the cleared flag alone turns the text into "not limited".
  odd.m_nLimitIncidence = 0;
  // Leaves two heights against one number. The text lists the shorter length, so the group count
  // is 1 and the height 1.50 must not appear.
  odd.m_numbers.removeLast();
  // The capture encloses just the GetText call, so the error text counted below can come from
  // nothing else.
  headless::BeginCapture();
  const std::string text = S(odd.GetText());
  const std::string shown = headless::EndCapture();
  EXPECT_NE(std::string::npos, text.find("\r\n最小有效大阳入射角:未限定\r\n1 组窗: \r\nC3 窗高(米): 1.35\r\n\r\n"));
  EXPECT_EQ(std::string::npos, text.find("1.50"));
  const size_t box = shown.find("Error!!!");
  EXPECT_NE(std::string::npos, box);
  // Searching on from box + 1 proves that the message was shown once. Were it missing, box + 1
  // would wrap to 0 and this check would still pass, leaving the one above to report it.
  EXPECT_EQ(std::string::npos, shown.find("Error!!!", box + 1));

  // No groups: the angle line alone.
  CWindowAssayLog none = SampleWindow();
  // Both arrays are emptied so that their lengths still agree. GetParamText then ends right after
  // the angle, without a line break.
  none.m_heights.removeAll();
  none.m_numbers.removeAll();
  EXPECT_EQ("最小有效大阳入射角: 15.00", S(none.GetParamText()));
}

TEST(AssayLogRecords, ListRowsAndHighlightLists) {
  kdhost::HostFixture host;
  LogListHost listWindow;
  ASSERT_TRUE(listWindow.Open());
  CDialog& dlg = listWindow.dlg;
  CCheckListCtrl& list = listWindow.list;

  CWindowAssayLog window = SampleWindow();     // 1 analysed + 2 extra
  // Adds to the count in the list row, 1 + 2 + 1 = 4, but must stay out of the highlight handles.
  window.m_related = Handles({AcDbHandle(0x77u, 0u)});
  CFacadeAssayLog facade = SampleFacade();     // 2 analysed
  CFacadeAssayLog bare = SampleFacade();
  bare.m_analysed.removeAll();
  CCompareAssayLog compare = SampleCompare(true);  // 1 + 0 + 2 in its lists
  compare.m_analysed = Handles({AcDbHandle(0x99u, 0u)});  // not counted
  CArray<int, int> rowMap;
  // FillListRow returns the index of the row it appended, so these calls must run in the order of
  // the tables below.
  EXPECT_EQ(0, window.FillListRow(&list, &rowMap));
  EXPECT_EQ(1, facade.FillListRow(&list, &rowMap));
  EXPECT_EQ(2, bare.FillListRow(&list, &rowMap));
  EXPECT_EQ(3, compare.FillListRow(&list, &rowMap));
  // A record without handles shows its zero with two leading spaces, unlike the other counts. The
  // comparison's 3 comes from its own lists, 1 + 0 + 2.
  const char* counts[] = {"4", "2", "  0", "3"};
  const char* kinds[] = {"窗户分析", "立面多点区域", "立面多点区域", "多层沿线比较"};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(std::string(counts[row]), S(list.GetItemText(row, 3))) << row;
    EXPECT_EQ(std::string(kinds[row]), S(list.GetItemText(row, 1))) << row;
    // The map leads from a row to the record's total number, which FillBase sets to 5 in all four
    // samples.
    EXPECT_EQ(5, rowMap[row]);
  }
  // The rows are checked by now; the highlight lists below come from the records alone.
  dlg.DestroyWindow();

  struct {
    const char* name;
    AcDbHandleArray got;
    AcDbHandleArray want;
  } cases[] = {
      {"window", AcDbHandleArray(), Handles({AcDbHandle(0x2Au, 0u), AcDbHandle(0x31u, 0u), AcDbHandle(0x32u, 0u)})},
      {"facade", AcDbHandleArray(), Handles({AcDbHandle(0x2Au, 0u), AcDbHandle(0x2Bu, 0u)})},
      {"compare", AcDbHandleArray(), Handles({AcDbHandle(0x40u, 0u), AcDbHandle(0x41u, 0u), AcDbHandle(0x42u, 0u)})},
  };
  // The window yields its analysed handle followed by the extra ones. The comparison yields its
  // three lists in order, without the 0x99 in its base list.
  window.GetHighlightHandles(cases[0].got);
  facade.GetHighlightHandles(cases[1].got);
  compare.GetHighlightHandles(cases[2].got);
  for (const auto& c : cases) {
    // A fatal check, since the loop below indexes both arrays by the wanted length.
    ASSERT_EQ(c.want.length(), c.got.length()) << c.name;
    for (int i = 0; i < c.want.length(); ++i) EXPECT_EQ(c.want[i], c.got[i]) << c.name << i;
  }
}

namespace {

// A main panel in a fresh host with its own install folder.
class AssayLogRecordStore : public PanelHostTest {
 protected:
  AssayLogRecordStore() : PanelHostTest("assaylogrecords") {}

  // A line in model space, for ids that turn into handles.
  AcDbObjectId AddLine(double y) {
    AcDbObjectId id;
    AddToDb(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0)), id);
    return id;
  }
};

// Records keep handles because an object id holds just for the session in which the drawing is
// open, while a handle is saved with the drawing.
AcDbHandle HandleOf(AcDbObjectId id) {
  AcDbHandle h;
  IdToHandle(&h, id);
  return h;
}

}  // namespace

// Four writers run one after another in a single drawing, so they take total numbers 1 to 4, while
// each entry is number 1 of its own kind.
TEST_F(AssayLogRecordStore, WritersStoreWholeEntries) {
  const CString facadeKind = GetAssayKindName(2, ASSAY_FACADE_AREA);
  const AcDbObjectId b1 = AddLine(0), b2 = AddLine(5);
  AcDbHandleArray analysed;
  analysed.append(HandleOf(b1));
  headless::BeginCapture();
  ASSERT_EQ(1, WriteFacadeAssayLog(analysed, AcDbHandleArray(), facadeKind, g_pMainDlg,
                                   AcGePoint3d(1, 2, 3), AcGePoint3d(4, 5, 6), 5, 20, 1.5, 60,
                                   1, 0));

  // The source holds object ids and the record holds handles. Obstructions end up in m_analysed
  // and windows in m_extra, as the read-back below shows.
  CWindowAssaySource window;
  window.m_obstructions.append(b1);
  window.m_windows.append(b2);
  window.m_dMinIncidence = 10;
  window.m_nLimitIncidence = 1;
  // A group is a number and two lengths that the writer adds up: 0.45 + 0.9 is stored as the
  // height 1.35, and 0.3 + 1.0 as 1.3.
  window.m_groups.Add({4, 0.45, 0.9});
  window.m_groups.Add({5, 0.3, 1.0});
  ASSERT_EQ(1, WriteWindowAssayLog(GetAssayKindName(2, ASSAY_WINDOW), g_pMainDlg, &window));

  // Both comparison writers get this one source, which has a spacing and a further integer. Each
  // must store the value its kind uses and leave the other at 0.
  CCompareAssaySource cmp;
  cmp.m_lists[0].append(b1);
  cmp.m_lists[2].append(b2);
  cmp.m_nFurther = 9;
  cmp.m_nControlHours = 2;
  cmp.m_nStoreys = 6;
  cmp.m_dSpacing = 1.5;
  cmp.m_dStoreyHeight = 3;
  cmp.m_dIndoorDiff = 0.45;
  cmp.m_dSill = 0.9;
  ASSERT_EQ(1, WriteLineCompareAssayLog(GetAssayKindName(2, ASSAY_LINE_COMPARE), g_pMainDlg, &cmp));
  ASSERT_EQ(1,
            WritePointCompareAssayLog(GetAssayKindName(2, ASSAY_POINT_COMPARE), g_pMainDlg, &cmp));

  // Without the panel or the window nothing is written.
  EXPECT_EQ(0, WriteFacadeAssayLog(analysed, AcDbHandleArray(), facadeKind, nullptr,
                                   AcGePoint3d(), AcGePoint3d(), 0, 1, 1, 60, 0, 0));
  EXPECT_EQ(0, WriteWindowAssayLog(GetAssayKindName(2, ASSAY_WINDOW), g_pMainDlg, nullptr));
  EXPECT_EQ(0, WriteLineCompareAssayLog(GetAssayKindName(2, ASSAY_LINE_COMPARE), nullptr, &cmp));
  EXPECT_EQ(0, WritePointCompareAssayLog(GetAssayKindName(2, ASSAY_POINT_COMPARE), g_pMainDlg,
                                         nullptr));
  headless::EndCapture();
  // Still 4 after the refused calls, so a refusal uses up no number. The strings under "1" to "4"
  // lead from a total number to the kind and the number within it.
  EXPECT_EQ("4", DictText("Log_TotalCmdNumber", "Log_TotalCmdNumber"));
  EXPECT_EQ("立面多点区域,1", DictText("Log_TotalCmdNumber", "1"));
  EXPECT_EQ("窗户分析,1", DictText("Log_TotalCmdNumber", "2"));
  EXPECT_EQ("多层沿线比较,1", DictText("Log_TotalCmdNumber", "3"));
  EXPECT_EQ("多层单点比较,1", DictText("Log_TotalCmdNumber", "4"));

  CFacadeAssayLog f;
  ASSERT_TRUE(ReadEntry("立面多点区域", 1, f));
  EXPECT_EQ(1, f.m_nTotalNumber);
  // The view name is built from the total number, not from the number within the kind.
  EXPECT_EQ("tamberview_1", S(f.m_strViewName));
  EXPECT_EQ(AcGePoint3d(1, 2, 3), f.m_wall1);
  EXPECT_EQ(AcGePoint3d(4, 5, 6), f.m_wall2);
  EXPECT_DOUBLE_EQ(5, f.m_dBottom);
  EXPECT_DOUBLE_EQ(20, f.m_dTop);
  EXPECT_DOUBLE_EQ(1.5, f.m_dSpacing);
  EXPECT_EQ(60, f.m_nStep);
  EXPECT_EQ(1, f.m_nSecond);
  ASSERT_EQ(1, f.m_analysed.length());
  EXPECT_EQ(HandleOf(b1), f.m_analysed[0]);
  EXPECT_EQ(0, f.m_related.length());

  CWindowAssayLog w;
  ASSERT_TRUE(ReadEntry("窗户分析", 1, w));
  // Total number 2 although it is entry 1 of its kind, since the facade entry was written before
  // it.
  EXPECT_EQ(2, w.m_nTotalNumber);
  ASSERT_EQ(1, w.m_analysed.length());
  EXPECT_EQ(HandleOf(b1), w.m_analysed[0]);
  ASSERT_EQ(1, w.m_extra.length());
  EXPECT_EQ(HandleOf(b2), w.m_extra[0]);
  EXPECT_EQ(0, w.m_related.length());
  EXPECT_EQ(0, w.m_nStep);
  EXPECT_DOUBLE_EQ(10, w.m_dMinIncidence);
  EXPECT_EQ(1, w.m_nLimitIncidence);
  ASSERT_EQ(2, w.m_heights.length());
  // The stored height is a rounded sum, so the comparison allows the few units in the last place
  // that EXPECT_DOUBLE_EQ grants.
  EXPECT_DOUBLE_EQ(1.35, w.m_heights[0]);
  EXPECT_DOUBLE_EQ(1.3, w.m_heights[1]);
  ASSERT_EQ(2, w.m_numbers.length());
  EXPECT_EQ(4, w.m_numbers[0]);
  EXPECT_EQ(5, w.m_numbers[1]);

  // The line comparison keeps the spacing, the point comparison the further
  // integer; the base lists stay empty.
  CCompareAssayLog line, point;
  ASSERT_TRUE(ReadEntry("多层沿线比较", 1, line));
  ASSERT_TRUE(ReadEntry("多层单点比较", 1, point));
  EXPECT_DOUBLE_EQ(1.5, line.m_params.m_dSpacing);
  EXPECT_EQ(0, line.m_params.m_nA);
  EXPECT_DOUBLE_EQ(0, point.m_params.m_dSpacing);
  EXPECT_EQ(9, point.m_params.m_nA);
  // Covers what both comparison kinds take over from the shared source. The middle list was left
  // empty there and must not shift the third one.
  for (const CCompareAssayLog* r : {&line, &point}) {
    EXPECT_EQ(0, r->m_analysed.length());
    EXPECT_EQ(0, r->m_related.length());
    EXPECT_EQ(2, r->m_params.m_nControlHours);
    EXPECT_EQ(6, r->m_params.m_nStoreys);
    EXPECT_DOUBLE_EQ(0.9, r->m_params.m_dSill);
    ASSERT_EQ(1, r->m_params.m_lists[0].length());
    EXPECT_EQ(0, r->m_params.m_lists[1].length());
    EXPECT_EQ(HandleOf(b2), r->m_params.m_lists[2][0]);
  }
  // The spacing line depends on the kind of comparison: the stored line entry prints it, and the
  // point entry has no such line.
  EXPECT_NE(std::string::npos, S(line.GetText()).find("采样点间距(米):1.500"));
  EXPECT_EQ(std::string::npos, S(point.GetText()).find("采样点间距"));
}
