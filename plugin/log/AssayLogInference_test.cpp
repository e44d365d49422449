/*
 * These tests check that inference records survive the trip to a resbuf chain and back, that
 * damaged or cut chains are refused, and that the shown texts are right. Builders make records
 * with known values, RoundTrip writes, reads and writes again, and Dump turns chains into text for
 * comparison. The version in the title, or the lack of one, decides which form a record takes, so
 * several cases differ in that. The last group runs the writers against a headless host with a
 * main panel and reads the stored entries back from the dictionary.
 */
#include "AssayLogInference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CheckListCtrl.h"
#include "DictStorage.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace {

std::string U(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

// One line per item: texts as "1:text", reals as "40:" with "%g", which keeps six significant
// digits, so smaller differences do not show. Other types keep just their code. Integers and
// handle halves are stored as texts, which is why 120 appears as "1:120".
std::string Dump(const resbuf* rb) {
  std::string out;
  char buf[64];
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == 1)
      out += std::string("1:") + rb->resval.rstring + "\n";
    else if (rb->restype == 40) {
      snprintf(buf, sizeof buf, "40:%g\n", rb->resval.rreal);
      out += buf;
    } else {
      snprintf(buf, sizeof buf, "%d:?\n", rb->restype);
      out += buf;
    }
  }
  return out;
}

// Owns the list from head on and releases it at the end of the scope. Tests may relink head, but a
// copy would release the same items twice.
struct Chain {
  resbuf* head = nullptr;
  ~Chain() { acutRelRb(head); }
  int Length() const {
    int n = 0;
    for (const resbuf* rb = head; rb; rb = rb->rbnext) ++n;
    return n;
  }
};

// Low halves with a high half of 0. In a chain the high half comes first, so 0x10 dumps as "1:0"
// and "1:16".
AcDbHandleArray Handles(std::initializer_list<unsigned> lows) {
  AcDbHandleArray out;
  for (unsigned low : lows) out.append(AcDbHandle(low, 0u));
  return out;
}

AcGeDoubleArray Reals(std::initializer_list<double> values) {
  AcGeDoubleArray out;
  for (double v : values) out.append(v);
  return out;
}

// The common part; title "Keldar日照分析<version>", or the older layout.
void FillBase(CAssayLog& r, const char* kind, const char* version) {
  r.m_nTotalNumber = 3;
  r.m_nKindNumber = 1;
  r.m_time = COleDateTime(2026, 12, 14, 9, 5, 30);
  r.m_para.m_strCity = "北京";
  r.m_para.m_date = COleDateTime(2026, 12, 22, 0, 0, 0);
  r.m_strKind = kind;
  r.m_strViewName = "tamberview_3";
  // Without a version the title stays unset and m_nOwnLayout 0 marks the older base layout, whose
  // chain also needs DropTitle.
  if (version == nullptr) {
    r.m_nOwnLayout = 0;
  } else {
    r.m_strTitle = CString("Keldar日照分析") + version;
  }
}

std::string BaseDump(const CAssayLog& r) {
  Chain c;
  r.CAssayLog::ToRb(&c.head);
  return Dump(c.head);
}

// Header and snapshot; the block's lines follow.
std::string Prefix(const CAssayLog& r) {
  return U(r.GetHeaderText() + "\r\n" + r.m_para.FormatText());
}

// Both mode lists are filled although one is written, so a wrong choice shows in the dump. The
// array sizes follow the reader's rule: window mode has a count of 2 plus one handle in
// m_lists[4], sample-line mode two handles in m_lists[3] plus that one, so 3 results either way,
// and two heights match the two handles of m_lists[1].
CHeightAssayLog PresentHeight(bool windowMode) {
  CHeightAssayLog r;
  FillBase(r, "高度推算", "8.1");
  CHeightAssayParams& p = r.m_params;
  p.m_bWindowMode = windowMode;
  p.m_bFifth = true;
  p.m_lists[0] = Handles({0x10});
  p.m_lists[1] = Handles({0x20, 0x21});
  p.m_lists[2] = Handles({0x30});
  p.m_lists[3] = Handles({0x40, 0x41});
  p.m_lists[4] = Handles({0x50});
  p.m_dStep = 1.5;
  p.m_nStandard = 120;
  p.m_dMaxHeight = 60;
  p.m_dPrecision = 0.1;
  // Results: the count (window mode) or the size of list 4, plus the size of
  // list 5; the stored count is not read in sample-line mode.
  p.m_nResultCount = windowMode ? 2 : 7;
  p.m_results = windowMode ? Reals({10.25, 11, 12}) : Reals({1, 2, 3});
  p.m_heights = Reals({12.5, 30});
  return r;
}

CHeightAssayLog EarlierHeight(const char* version) {
  CHeightAssayLog r;
  FillBase(r, "高度推算", version);
  CHeightAssayOldParams& o = r.m_old;
  o.m_lists[0] = Handles({0x10});
  o.m_lists[2] = Handles({0x30, 0x31});
  o.m_dPlaneHeight = 1.35;
  o.m_dMaxHeight = 45;
  o.m_nStandard = 60;
  o.m_nFurther = 4;
  o.m_nPending = 1;
  o.m_strHeights = "21.3,33";
  return r;
}

CPosAssayLog PresentPos(const char* forward, const char* backward) {
  CPosAssayLog r;
  FillBase(r, "位置推算", "8.1");
  CPosAssayParams& p = r.m_params;
  p.m_entities = Handles({0x60, 0x61});
  p.m_strInterval = "1.0";
  p.m_strStandard = "120.0";
  p.m_strMaxShift = "30.0";
  p.m_strPrecision = "0.5";
  p.m_strDirection = "90.0";
  p.m_strTwoWay = "(双向)";
  p.m_strForward = forward;
  p.m_strBackward = backward;
  return r;
}

// Cuts the chain of r after every possible number of items, from none to one short of the whole,
// and expects each piece to fail. It does not drop the title items, so it suits records with their
// own layout, not the older one.
template <class Record>
void ExpectPrefixesFail(const Record& r) {
  Chain full;
  r.ToRb(&full.head);
  for (int cut = 0; cut < full.Length(); ++cut) {
    Chain c;
    r.ToRb(&c.head);
    if (cut == 0) {
      acutRelRb(c.head);
      c.head = nullptr;
    } else {
      resbuf* last = c.head;
      for (int i = 1; i < cut; ++i) last = last->rbnext;
      // last is now item number cut. Its tail is released and then unlinked, so that Chain does
      // not release it again.
      acutRelRb(last->rbnext);
      last->rbnext = nullptr;
    }
    Record back;
    resbuf* cursor = c.head;
    EXPECT_EQ(0, back.FromRb(&cursor)) << "cut at " << cut;
  }
}

// The chain of a record of the older base layout: without its first three
// items (title, view name, north text).
void DropTitle(Chain& chain) {
  // acutRelRb releases a whole list, so the first item is unlinked before it is released;
  // otherwise the rest of the chain would go too.
  for (int i = 0; i < 3; ++i) {
    resbuf* first = chain.head;
    chain.head = first->rbnext;
    first->rbnext = nullptr;
    acutRelRb(first);
  }
}

// Writes r, reads it into back and writes back again; equal dumps show that the values were kept.
// The cursor must end at null, which proves that no item was left unread. The result is the first
// chain's dump, for closer checks.
template <class Record>
std::string RoundTrip(const Record& r, Record& back) {
  Chain chain;
  r.ToRb(&chain.head);
  // ToRb also writes the three title items for an older record, but that layout is read without
  // them.
  if (!r.m_nOwnLayout) DropTitle(chain);
  resbuf* cursor = chain.head;
  EXPECT_EQ(1, back.FromRb(&cursor));
  EXPECT_EQ(nullptr, cursor);
  Chain again;
  back.ToRb(&again.head);
  if (!back.m_nOwnLayout) DropTitle(again);
  EXPECT_EQ(Dump(chain.head), Dump(again.head));
  return Dump(chain.head);
}

}  // namespace

TEST(AssayLogInference, PresentHeightChainInWindowMode) {
  CHeightAssayLog r = PresentHeight(true);
  CHeightAssayLog back;
  const std::string chain = RoundTrip(r, back);
  EXPECT_EQ(BaseDump(r) +
                // flags, lists 1 and 2, step, standard, maximum, precision
                "1:1\n1:1\n1:1\n1:0\n1:16\n1:2\n1:0\n1:32\n1:0\n1:33\n"
                "40:1.5\n1:120\n40:60\n40:0.1\n"
                // list 3 (window mode), list 5, count, results, heights
                "1:1\n1:0\n1:48\n1:1\n1:0\n1:80\n1:2\n40:10.25\n40:11\n40:12\n40:12.5\n40:30\n",
            chain);
  EXPECT_EQ(0, back.m_params.m_lists[3].length());
  EXPECT_EQ(3, back.m_params.m_results.length());
  EXPECT_EQ(2, back.m_params.m_heights.length());
  EXPECT_TRUE(back.UsesPresentBlock());
  ExpectPrefixesFail(r);

  // Highlighted and counted: lists 1, 2, 3 and 5.
  AcDbHandleArray handles;
  back.GetHighlightHandles(handles);
  EXPECT_EQ(5, handles.length());
}

TEST(AssayLogInference, SampleLineModeReadsResultsByListSizes) {
  CHeightAssayLog r = PresentHeight(false);
  CHeightAssayLog back;
  const std::string chain = RoundTrip(r, back);
  // List 4 in place of list 3; the stored count 7 is not what is read.
  EXPECT_NE(std::string::npos, chain.find("1:2\n1:0\n1:64\n1:0\n1:65\n1:1\n1:0\n1:80\n1:7\n"
                                          "40:1\n40:2\n40:3\n40:12.5\n40:30\n"));
  // Two handles in m_lists[3] and one in m_lists[4] give 3 results, then two heights follow;
  // taking the stored 7 would run past the end of the chain.
  EXPECT_EQ(3, back.m_params.m_results.length());
  EXPECT_EQ(2, back.m_params.m_heights.length());
  AcDbHandleArray handles;
  back.GetHighlightHandles(handles);
  EXPECT_EQ(1 + 2 + 2 + 1, handles.length());

  // Without list 5 its results and its list are left out.
  r.m_params.m_bFifth = false;
  // The array is cut to match m_lists[3] alone. With the third result left in, the reader would
  // take 1 and 2 as results, 3 and 12.5 as heights, and leave 30 unread.
  r.m_params.m_results = Reals({1, 2});
  RoundTrip(r, back);
  EXPECT_FALSE(back.m_params.m_bFifth);
  EXPECT_EQ(2, back.m_params.m_results.length());
}

TEST(AssayLogInference, HeightTextOfADefaultWindow) {
  CHeightAssayParams p;
  p.m_dStep = 1;
  p.m_nStandard = 120;
  p.m_dMaxHeight = 100;
  p.m_dPrecision = 0.1;
  p.m_heights = Reals({24.5, 30, 0});
  EXPECT_EQ(u8"\r\n采样间隔(米):1\r\n日照控制标准(分钟):120\r\n最大控制高度(米):100"
            u8"\r\n推算精度(米):0.1\r\n拟建建筑物可建高度(米):24.5, 30, 0",
            U(p.GetText()));
}

TEST(AssayLogInference, HeightVersionChoosesTheBlock) {
  struct Case {
    const char* version;  // nullptr: older base layout
    bool present;
  } cases[] = {{"8.1", true}, {"7.5", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "older layout");
    CHeightAssayLog r = c.present ? PresentHeight(true) : EarlierHeight(c.version);
    CHeightAssayLog back;
    const std::string chain = RoundTrip(r, back);
    EXPECT_EQ(c.present, back.UsesPresentBlock());
    if (!c.present) {
      EXPECT_EQ(std::string("1:1\n1:0\n1:16\n1:0\n1:2\n1:0\n1:48\n1:0\n1:49\n"
                            "40:1.35\n40:45\n1:60\n1:4\n1:1\n1:21.3,33\n"),
                chain.substr(chain.find("1:1\n1:0\n1:16\n1:0\n1:2\n")));
      EXPECT_EQ(Prefix(back) +
                    u8"\r\n受影面高度(米): 1.35\r\n最大控制高度(米): 45.00\r\n"
                    u8"日照时间控制标准(分钟): 60\r\n待定建筑:作为被遮挡物\r\n"
                    u8"指定建筑物最高可修建(米): 21.3,33\r\n\r\n",
                U(back.GetText()));
      AcDbHandleArray handles;
      back.GetHighlightHandles(handles);
      EXPECT_EQ(3, handles.length());
      // The older layout is left out, because ExpectPrefixesFail writes the title items that such
      // a chain must not have.
      if (c.version) ExpectPrefixesFail(r);
    }
  }
  CHeightAssayLog r = EarlierHeight("7.5");
  r.m_old.m_nPending = 0;
  EXPECT_NE(std::string::npos, U(r.GetText()).find(u8"\r\n待定建筑:不作为被遮挡物\r\n"));
}

TEST(AssayLogInference, PresentHeightTextCutsHeightsToMillimetres) {
  CHeightAssayLog r = PresentHeight(true);
  EXPECT_EQ(Prefix(r) +
                u8"\r\n\r\n采样间隔(米):1.5\r\n日照控制标准(分钟):120\r\n最大控制高度(米):60"
                u8"\r\n推算精度(米):0.1\r\n拟建建筑物可建高度(米):12.5, 30\r\n\r\n",
            U(r.GetText()));
  // 12.3456 tells cutting from rounding, which would give 12.346. 0.0004 is cut to nothing, 100
  // must keep its own zeros, and 7.1 must not lose a thousandth to its binary fraction.
  struct Case {
    double value;
    const char* shown;
  } cases[] = {{12.3456, "12.345"}, {0.0004, "0"}, {100, "100"}, {7.1, "7.1"}, {-2.5, "-2.5"}};
  for (const Case& c : cases) {
    r.m_params.m_heights = Reals({c.value});
    const std::string text = U(r.m_params.GetText());
    EXPECT_EQ(std::string(u8"拟建建筑物可建高度(米):") + c.shown,
              text.substr(text.rfind(u8"拟建建筑物"))) << c.value;
  }
  r.m_params.m_heights.removeAll();
  const std::string none = U(r.m_params.GetText());
  EXPECT_EQ(u8"\r\n拟建建筑物可建高度(米):", none.substr(none.rfind("\r\n")));
}

TEST(AssayLogInference, HeightCopyKeepsOnlyTheSelectedBlock) {
  for (const char* version : {"8.1", "7.5"}) {
    SCOPED_TRACE(version);
    CHeightAssayLog r = PresentHeight(true);
    // Both blocks hold values, so the title set next decides alone which one is copied.
    r.m_old = EarlierHeight("7.5").m_old;
    r.m_strTitle = CString("Keldar日照分析") + version;
    const bool present = std::string(version) == "8.1";
    CHeightAssayLog assigned;
    assigned = r;
    CHeightAssayLog copied(r);
    for (const CHeightAssayLog* c : {&assigned, &copied}) {
      EXPECT_EQ(3, c->m_nTotalNumber);
      // The target's blocks start empty; the block that was not selected must still have its
      // defaults, such as an m_dPlaneHeight of 0.
      EXPECT_EQ(present ? 1 : 0, c->m_params.m_lists[0].length());
      EXPECT_EQ(present ? 0 : 1, c->m_old.m_lists[0].length());
      EXPECT_EQ(present ? 0.0 : 1.35, c->m_old.m_dPlaneHeight);
      EXPECT_EQ(U(r.GetText()), U(c->GetText()));
    }
  }
}

TEST(AssayLogInference, PositionChainAndText) {
  CPosAssayLog r = PresentPos("12", "");
  CPosAssayLog back;
  const std::string chain = RoundTrip(r, back);
  // Handles 0x60 and 0x61 dump as 96 and 97. The empty backward text is still stored as a bare
  // "1:" item, because the reader takes the texts by position.
  EXPECT_EQ(headless::GbkToUtf8(BaseDump(r)) +
                u8"1:2\n1:0\n1:96\n1:0\n1:97\n1:1.0\n1:120.0\n1:30.0\n1:0.5\n1:90.0\n"
                u8"1:(双向)\n1:12\n1:\n",
            headless::GbkToUtf8(chain));
  ExpectPrefixesFail(r);

  const std::string block =
      u8"\r\n沿线采样间隔(米):1.0\r\n日照控制标准(分钟):120.0\r\n最大平移距离(米):30.0\r\n"
      u8"推算精度(米):0.5\r\n平移方向:90.0(双向)\r\n";
  struct Case {
    const char* forward;
    const char* backward;
    const char* tail;
  } cases[] = {
      {"", "", ""},
      {"12", "", u8"正向平移距离:12\r\n"},
      {"", "8.5", u8"反向平移距离:8.5\r\n"},
      {"12", "8.5", u8"正向平移距离:12\r\n反向平移距离:8.5\r\n"},
  };
  for (const Case& c : cases) {
    CPosAssayLog p = PresentPos(c.forward, c.backward);
    EXPECT_EQ(Prefix(p) + "\r\n" + block + c.tail + "\r\n\r\n", U(p.GetText())) << c.tail;
  }
}

TEST(AssayLogInference, DamagedHeightBlocksAreRefusedWhole) {
  // Each case damages one value of a sound window-mode block as it would be
  // stored; the read fails and the block read into keeps what it held.
  const double nan = NAN, inf = INFINITY;
  // damage changes a value before the block is written; item and text replace a stored item
  // instead, for values that ToRb cannot produce from the block, such as a flag of 2.
  struct Case {
    const char* name;
    std::function<void(CHeightAssayParams&)> damage;
    int item = -1;            // or: the text of this chain item replaced
    const char* text = "";
  } cases[] = {
      {"step nan", [&](CHeightAssayParams& p) { p.m_dStep = nan; }},
      {"maximum inf", [&](CHeightAssayParams& p) { p.m_dMaxHeight = inf; }},
      {"maximum beyond the edit", [](CHeightAssayParams& p) { p.m_dMaxHeight = 1e9; }},
      {"precision nan", [&](CHeightAssayParams& p) { p.m_dPrecision = nan; }},
      {"standard negative", [](CHeightAssayParams& p) { p.m_nStandard = -1; }},
      {"result count negative", [](CHeightAssayParams& p) { p.m_nResultCount = -1; }},
      {"result count beyond the chain", [](CHeightAssayParams& p) { p.m_nResultCount = 2000000000; }},
      {"plane height nan", [&](CHeightAssayParams& p) { p.m_results[1] = nan; }},
      {"buildable height nan", [&](CHeightAssayParams& p) { p.m_heights[0] = nan; }},
      {"buildable height negative", [](CHeightAssayParams& p) { p.m_heights[1] = -5; }},
      {"mode 2", nullptr, 0, "2"},
      {"handle count negative", nullptr, 2, "-1"},
  };
  // Item 0 is the mode flag, item 2 the handle count of m_lists[0] after both flags. The result
  // count of 2000000000 is within its own range and fails against the chain length, before any
  // result is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHeightAssayParams damaged = PresentHeight(true).m_params;
    if (c.damage) c.damage(damaged);
    Chain chain;
    damaged.ToRb(&chain.head);
    if (c.item >= 0) {
      resbuf* rb = chain.head;
      for (int i = 0; i < c.item; ++i) rb = rb->rbnext;
      // The chain owns its strings, so the old one is released and the new one comes from
      // acutNewString, which acutRelRb can release later.
      acutDelString(rb->resval.rstring);
      rb->resval.rstring = acutNewString(c.text);
    }
    // The target starts in the other mode, so a block taken over in part would show: the damaged
    // chain comes from a window-mode block.
    CHeightAssayParams back = PresentHeight(false).m_params;
    resbuf* cursor = chain.head;
    EXPECT_EQ(0, back.FromRb(&cursor));
    EXPECT_FALSE(back.m_bWindowMode);
    EXPECT_EQ(3, back.m_results.length());
    EXPECT_EQ(2, back.m_heights.length());
    EXPECT_EQ(1.5, back.m_dStep);
  }

  // The earlier block and the earlier position block: non-finite reals.
  CHeightAssayOldParams old;
  old.m_dPlaneHeight = nan;
  Chain oldChain;
  old.ToRb(&oldChain.head);
  CHeightAssayOldParams oldBack;
  oldBack.m_nStandard = 99;
  resbuf* cursor = oldChain.head;
  EXPECT_EQ(0, oldBack.FromRb(&cursor));
  EXPECT_EQ(99, oldBack.m_nStandard);

  CPosAssayLog pos;
  FillBase(pos, "位置推算", "7.5");
  Chain posChain;
  // The chain is put together by hand, since CPosAssayLog::ToRb writes the present form even under
  // a title of 7.5.
  pos.CAssayLog::ToRb(&posChain.head);
  for (int i = 0; i < 3; ++i) WriteRbPairArr(Handles({}), &posChain.head);
  // The infinity is the second real, so the first has already been read when the read fails;
  // m_dReal1 would be 1 instead of 42 if values were taken as they come.
  for (double v : {1.0, inf, 3.0}) WriteRbReal(v, &posChain.head);
  for (int v : {4, 5}) WriteRbInt(v, &posChain.head);
  WriteRbString("a", &posChain.head);
  WriteRbInt(6, &posChain.head);
  WriteRbString("b", &posChain.head);
  WriteRbString("c", &posChain.head);
  CPosAssayLog posBack;
  posBack.m_params.m_dReal1 = 42;
  cursor = posChain.head;
  EXPECT_EQ(0, posBack.FromRb(&cursor));
  EXPECT_EQ(42, posBack.m_params.m_dReal1);
}

TEST(AssayLogInference, EarlierPositionEntriesListAllThreeLists) {
  for (const char* version : {"7.5", (const char*)nullptr}) {
    SCOPED_TRACE(version ? version : "older layout");
    CPosAssayLog r;
    FillBase(r, "位置推算", version);
    Chain chain;
    r.CAssayLog::ToRb(&chain.head);
    if (!version) DropTitle(chain);
    // The earlier form by hand: three lists, three reals, two ints, a text, an int and two texts.
    // The distinct values show an item that lands in the wrong field.
    WriteRbPairArr(Handles({0x10}), &chain.head);
    WriteRbPairArr(Handles({}), &chain.head);
    WriteRbPairArr(Handles({0x30, 0x31}), &chain.head);
    for (double v : {1.0, 2.0, 3.0}) WriteRbReal(v, &chain.head);
    WriteRbInt(4, &chain.head);
    WriteRbInt(5, &chain.head);
    WriteRbString("a", &chain.head);
    WriteRbInt(6, &chain.head);
    WriteRbString("b", &chain.head);
    WriteRbString("c", &chain.head);

    CPosAssayLog back;
    resbuf* cursor = chain.head;
    ASSERT_EQ(1, back.FromRb(&cursor));
    EXPECT_EQ(nullptr, cursor);
    const CPosAssayParams& p = back.m_params;
    ASSERT_EQ(3, p.m_entities.length());
    EXPECT_EQ(AcDbHandle(0x31u, 0u), p.m_entities[2]);
    EXPECT_EQ(3.0, p.m_dReal3);
    EXPECT_EQ(6, p.m_nInt3);
    EXPECT_EQ("c", std::string((LPCSTR)p.m_strText3));
    EXPECT_TRUE(p.m_strInterval.IsEmpty());
    // No block lines.
    EXPECT_EQ(Prefix(back) + "\r\n\r\n", U(back.GetText()));

    // The earlier form is not complete without its last text.
    resbuf* last = chain.head;
    while (last->rbnext->rbnext) last = last->rbnext;
    acutRelRb(last->rbnext);
    last->rbnext = nullptr;
    CPosAssayLog cut;
    cursor = chain.head;
    EXPECT_EQ(0, cut.FromRb(&cursor));
  }
}

namespace {

// Gives each test an installation folder, a registry file, a headless host and a main panel, so
// that the writers have a panel to read and a drawing to write to.
class InferenceWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = ::testing::TempDir() + "kdtamber_loginference_install/";
    ASSERT_EQ(0, system(("mkdir -p " + install_).c_str()));
    std::ofstream(install_ + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
    ASSERT_TRUE(PointRegistryAt(install_, ::testing::TempDir() + "kdtamber_loginference_registry.txt"));
    host_ = new kdhost::HostFixture();
    headless::BeginCapture();
    ASSERT_TRUE(CreateMainDialog());
    headless::EndCapture();
  }
  void TearDown() override {
    // The panel goes before the host it was created under. host_ starts null, so the delete also
    // holds when SetUp stopped early.
    DestroyMainDialog();
    delete host_;
  }
  AcDbObjectId AddLine(double y) {
    AcDbObjectId id;
    AddToDb(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0)), id);
    return id;
  }
  AcDbHandle HandleOf(AcDbObjectId id) {
    AcDbHandle h;
    IdToHandle(&h, id);
    return h;
  }
  // True if the entry exists and its record takes up the whole chain; leftover items count as a
  // failure. Keys are the entry numbers as text, from "1" on.
  template <class Record>
  bool ReadEntry(const char* kind, const char* key, Record& out) {
    Chain chain;
    if (!GetDictXrecord(kind, key, &chain.head, nullptr)) return false;
    resbuf* cursor = chain.head;
    return out.FromRb(&cursor) == 1 && cursor == nullptr;
  }
  std::string install_;
  kdhost::HostFixture* host_ = nullptr;
};

}  // namespace

TEST_F(InferenceWriters, HeightWriterStoresTheWindowsValues) {
  AcDbObjectId ids[5];
  for (int i = 0; i < 5; ++i) ids[i] = AddLine(i);
  CHeightAssaySource window;
  window.m_nWindowMode = 1;
  window.m_dStep = 2;
  window.m_nStandard = 60;
  window.m_dMaxHeight = 50;
  window.m_dPrecision = 0.5;
  // One result for the count of 1, with none added by m_lists[4], which is emptied below, and one
  // height for the one handle in m_lists[1]: the arrays must fit these or the entry would not read
  // back.
  window.m_nResultCount = 1;
  window.m_results = Reals({3});
  window.m_heights = Reals({24.75});
  for (int i = 0; i < 5; ++i) window.m_lists[i].append(ids[i]);
  window.m_lists[4].setLogicalLength(0);  // no proposed line: the flag is set all the same
  const CString kind = GetAssayKindName(2, ASSAY_HEIGHT);
  headless::BeginCapture();
  ASSERT_EQ(1, WriteHeightAssayLog(kind, g_pMainDlg, &window));
  // Both refused calls must leave no entry behind; the last check of the test looks for an index
  // "2".
  EXPECT_EQ(0, WriteHeightAssayLog(kind, g_pMainDlg, nullptr));
  EXPECT_EQ(0, WriteHeightAssayLog(kind, nullptr, &window));
  headless::EndCapture();

  CHeightAssayLog back;
  ASSERT_TRUE(ReadEntry("高度推算", "1", back));
  EXPECT_TRUE(back.UsesPresentBlock());
  EXPECT_TRUE(back.m_params.m_bFifth);
  EXPECT_EQ(0, back.m_params.m_lists[4].length());
  // The block's chain: list 3 (window mode), then the empty proposed-line
  // list (count 0), the count, the plane heights and the buildable heights.
  Chain block;
  back.m_params.ToRb(&block.head);
  const AcDbHandle w = HandleOf(ids[2]);
  // The handle halves are taken from the drawing, as its handles are not known beforehand. The
  // lone "1:0" near the end is the empty m_lists[4], the "1:1" after it the result count.
  const std::string tail = "40:2\n1:60\n40:50\n40:0.5\n1:1\n1:" + std::to_string(w.high()) + "\n1:" +
                           std::to_string(w.low()) + "\n1:0\n1:1\n40:3\n40:24.75\n";
  const std::string chain = Dump(block.head);
  // Without this, a shorter chain would wrap the unsigned difference and make substr throw.
  ASSERT_GE(chain.size(), tail.size());
  EXPECT_EQ(tail, chain.substr(chain.size() - tail.size()));
  EXPECT_EQ("1:1\n1:1\n", chain.substr(0, 8));
  EXPECT_EQ(0, back.m_analysed.length());
  EXPECT_EQ(0, back.m_related.length());
  EXPECT_EQ(HandleOf(ids[2]), back.m_params.m_lists[2][0]);
  EXPECT_NE(std::string::npos, U(back.GetText()).find(u8"可建高度(米):24.75\r\n\r\n"));
  CString index;
  ASSERT_TRUE(GetDictString("Log_TotalCmdNumber", "1", index, nullptr));
  EXPECT_EQ(u8"高度推算,1", U(index));
  EXPECT_FALSE(GetDictString("Log_TotalCmdNumber", "2", index, nullptr));
}

// The window points of the highest window group the window editors take
// (1000 floors of 10000 m, sill and height difference of 10000 m) are
// logged and read back.
TEST_F(InferenceWriters, HeightWriterTakesTheTopOfTheHighestWindowGroup) {
  CHeightAssaySource window;
  window.m_nWindowMode = 1;
  window.m_nResultCount = 2;
  // top is 9990000 + 20000 = 10010000, the very bound the reader allows, so the test fails as soon
  // as the check excludes its end. bottom checks that results may be negative.
  const double top = 999 * 10000.0 + 10000 + 10000, bottom = -20000;
  window.m_results = Reals({bottom, top});
  const CString kind = GetAssayKindName(2, ASSAY_HEIGHT);
  headless::BeginCapture();
  ASSERT_EQ(1, WriteHeightAssayLog(kind, g_pMainDlg, &window));
  headless::EndCapture();
  CHeightAssayLog back;
  ASSERT_TRUE(ReadEntry("高度推算", "1", back));
  ASSERT_EQ(2, back.m_params.m_results.length());
  EXPECT_EQ(bottom, back.m_params.m_results[0]);
  EXPECT_EQ(top, back.m_params.m_results[1]);
}

TEST_F(InferenceWriters, PositionWriterTakesTheModesList) {
  AcDbObjectId ids[5];
  for (int i = 0; i < 5; ++i) ids[i] = AddLine(i);
  // skipped is an index into m_lists: mode 1 takes m_lists[1] and leaves out m_lists[2], mode 0
  // the reverse.
  struct Case {
    int mode;
    int twoWay;
    int skipped;  // the list the mode leaves out
    const char* twoWayText;
  } cases[] = {{1, 1, 2, u8"(双向)"}, {0, 0, 1, u8"(单向)"}};
  int entry = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CPosAssaySource window;
    for (int i = 0; i < 5; ++i) window.m_lists[i].append(ids[i]);
    window.m_nMode = c.mode;
    window.m_dInterval = 1.24;
    window.m_dStandard = 120;
    window.m_dMaxShift = 30;
    window.m_dPrecision = 0.5;
    window.m_dDirection = 45;
    window.m_nTwoWay = c.twoWay;
    window.m_strForward = "10";
    headless::BeginCapture();
    ASSERT_EQ(1, WritePosAssayLog(GetAssayKindName(2, ASSAY_POSITION), g_pMainDlg, &window));
    headless::EndCapture();
    CPosAssayLog back;
    CString key;
    // Both cases write to the same drawing, so the second entry gets the key "2".
    key.Format("%d", ++entry);
    ASSERT_TRUE(ReadEntry("位置推算", key, back));
    const CPosAssayParams& p = back.m_params;
    ASSERT_EQ(4, p.m_entities.length());
    int at = 0;
    for (int i = 0; i < 5; ++i) {
      if (i == c.skipped) continue;
      EXPECT_EQ(HandleOf(ids[i]), p.m_entities[at++]) << i;
    }
    ASSERT_EQ(4, back.m_analysed.length());
    ASSERT_EQ(4, back.m_related.length());
    EXPECT_EQ(p.m_entities[3], back.m_related[3]);
    EXPECT_EQ("1.2", std::string((LPCSTR)p.m_strInterval));
    EXPECT_EQ("45.0", std::string((LPCSTR)p.m_strDirection));
    EXPECT_EQ(c.twoWayText, U(p.m_strTwoWay));
    EXPECT_EQ("10", std::string((LPCSTR)p.m_strForward));
  }
}
