/*
 * Checks the storage helpers from the result-buffer chain up to the drawing and the registry:
 * chains are written, compared as text and read back, while Xrecords and named views are stored,
 * looked up and removed in a headless host. The chain tests need no database; each test that
 * touches a drawing builds its own HostFixture, and the registry tests point the store at a
 * temporary file they delete first. Dump makes a chain comparable as one string, and Chain
 * releases it even when an ASSERT leaves the test early. Many out parameters start with junk
 * values, so that a reset on failure shows.
 */
#include "DictStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

namespace {

// (group, text or real) of every item of a chain.
std::string Dump(const resbuf* rb) {
  // Every item ends with a blank, so expected strings do too, and a null chain gives the empty
  // string. "%g" keeps six significant digits, enough for the short values used here but not for
  // exact bits. A text item must have its string.
  std::string out;
  char buf[64];
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == 1)
      out += std::string("1:") + rb->resval.rstring + " ";
    else if (rb->restype == 40) {
      snprintf(buf, sizeof buf, "40:%g ", rb->resval.rreal);
      out += buf;
    } else {
      snprintf(buf, sizeof buf, "%d:? ", rb->restype);
      out += buf;
    }
  }
  return out;
}

// Owns the chain from head on. Walk it with a separate cursor: a reader given &head would move it,
// and the items passed over would not be released. It must not be copied, as both copies would
// release the same items.
struct Chain {
  resbuf* head = nullptr;
  ~Chain() { acutRelRb(head); }
};

}  // namespace

TEST(RbChain, ItemEncodings) {
  struct Case {
    const char* name;
    void (*write)(resbuf**);
    const char* items;
  } cases[] = {
      {"int", [](resbuf** c) { WriteRbInt(-5, c); }, "1:-5 "},
      {"long", [](resbuf** c) { WriteRbLong(123456L, c); }, "1:123456 "},
      {"real", [](resbuf** c) { WriteRbReal(2.5, c); }, "40:2.5 "},
      {"point", [](resbuf** c) { WriteRbPoint(1, 2, 3, c); }, "40:1 40:2 40:3 "},
      {"pair", [](resbuf** c) { WriteRbLongPair(1, 2, c); }, "1:2 1:1 "},
      {"pairs", [](resbuf** c) {
         // The pair is (low 1, high 2): the count 1 comes first, then the high half 2, then the
         // low half 1.
         AcDbHandleArray a;
         a.append(AcDbHandle(1, 2));
         WriteRbPairArr(a, c);
       }, "1:1 1:2 1:1 "},
      {"high bit signed", [](resbuf** c) {
         // The low half 0xFFFFFFFF is printed as a signed 32-bit number, hence -1; the high half 0
         // stands before it.
         AcDbHandleArray a;
         a.append(AcDbHandle(0xFFFFFFFFu, 0));
         WriteRbPairArr(a, c);
       }, "1:1 1:0 1:-1 "},
      {"reals", [](resbuf** c) {
         AcGeDoubleArray a;
         a.append(0.5);
         a.append(-1);
         WriteRbRealArr(a, c);
       }, "1:2 40:0.5 40:-1 "},
      {"empty ints", [](resbuf** c) { WriteRbIntArr(AcGeIntArray(), c); }, "1:0 "},
      {"date mode 0", [](resbuf** c) { WriteRbDateTime(COleDateTime(2024, 12, 22, 8, 5, 9), c, 0); },
       "1:2024 1:12 1:22 1:8 1:5 1:9 "},
      {"date mode 1", [](resbuf** c) { WriteRbDateTime(COleDateTime(2024, 12, 22, 8, 5, 9), c, 1); },
       "1:2024 1:12 1:22 "},
      {"date mode 2", [](resbuf** c) { WriteRbDateTime(COleDateTime(2024, 12, 22, 8, 5, 9), c, 2); },
       "1:8 1:5 1:9 "},
  };
  for (const Case& c : cases) {
    Chain chain;
    // With an item already in the chain, a writer that replaced the head or put its items in front
    // would change the start of the dump.
    WriteRbString("head", &chain.head);  // writers append at the tail
    c.write(&chain.head);
    EXPECT_EQ(std::string("1:head ") + c.items, Dump(chain.head)) << c.name;
  }
}

TEST(RbChain, RecordReadsBackInWriterOrder) {
  Chain chain;
  AcDbHandleArray handles;
  handles.append(AcDbHandle(0x1A2Bu, 0));
  // The low half has its top bit set, so it travels as -2147483647 and must come back as the same
  // 32 bits. The differing halves would also expose a swapped order.
  handles.append(AcDbHandle(0x80000001u, 7));
  AcGeDoubleArray reals;
  reals.append(1.25);
  AcGeIntArray ints;
  ints.append(3);
  ints.append(-4);
  WriteRbString("日照", &chain.head);
  WriteRbInt(42, &chain.head);
  WriteRbLong(-7L, &chain.head);
  WriteRbPoint(1.5, -2, 3, &chain.head);
  WriteRbPairArr(handles, &chain.head);
  WriteRbRealArr(reals, &chain.head);
  WriteRbIntArr(ints, &chain.head);
  WriteRbDateTime(COleDateTime(2025, 1, 20, 0, 0, 0), &chain.head, 1);
  WriteRbDateTime(COleDateTime(2025, 1, 20, 16, 30, 0), &chain.head, 2);

  // The cursor is shared by all the reads below, each starting where the one before stopped. Their
  // order must follow the writes above exactly, including the modes of the two dates.
  resbuf* at = chain.head;
  CString text;
  int n = 0;
  long l = 0;
  AcGePoint3d p;
  AcDbHandleArray h2;
  AcGeDoubleArray r2;
  AcGeIntArray i2;
  COleDateTime date, time;
  ASSERT_EQ(1, ReadRbString(text, &at));
  EXPECT_STREQ("日照", (const char*)text);
  ASSERT_EQ(1, ReadRbInt(&n, &at));
  EXPECT_EQ(42, n);
  ASSERT_EQ(1, ReadRbLong(&l, &at));
  EXPECT_EQ(-7L, l);
  ASSERT_EQ(1, ReadRbPoint(p, &at));
  EXPECT_EQ(AcGePoint3d(1.5, -2, 3), p);
  ASSERT_EQ(1, ReadRbPairArr(h2, &at));
  ASSERT_EQ(2, h2.length());
  EXPECT_EQ(handles[0], h2[0]);
  EXPECT_EQ(handles[1], h2[1]);
  ASSERT_EQ(1, ReadRbRealArr(r2, &at));
  ASSERT_EQ(1, r2.length());
  EXPECT_EQ(1.25, r2[0]);
  ASSERT_EQ(1, ReadRbIntArr(i2, &at));
  ASSERT_EQ(2, i2.length());
  EXPECT_EQ(-4, i2[1]);
  ASSERT_EQ(1, ReadRbDateTime(date, &at, 1));
  EXPECT_EQ(COleDateTime(2025, 1, 20, 0, 0, 0), date);
  ASSERT_EQ(1, ReadRbDateTime(time, &at, 2));
  EXPECT_EQ(COleDateTime(1900, 1, 1, 16, 30, 0), time);
  // A null cursor shows that the readers together consumed every item; one left over would mean
  // that a reader took fewer items than its writer wrote.
  EXPECT_EQ(nullptr, at);
  EXPECT_EQ(0, ReadRbInt(&n, &at));  // at the end
}

TEST(RbChain, FailedReadsKeepTheCursor) {
  Chain chain;
  WriteRbReal(1, &chain.head);
  WriteRbReal(2, &chain.head);
  resbuf* at = chain.head;
  // The 9 makes the reset visible: a failed read sets the result to 0 and does not leave the old
  // value.
  int n = 9;
  EXPECT_EQ(0, ReadRbInt(&n, &at));
  EXPECT_EQ(0, n);
  EXPECT_EQ(chain.head, at);
  // A point is read whole or not at all. Two of the three reals are there, yet the result is the
  // origin, not (1, 2, 0), and the cursor is back at the first real.
  AcGePoint3d p(5, 5, 5);
  EXPECT_EQ(0, ReadRbPoint(p, &at));  // only two reals
  EXPECT_EQ(AcGePoint3d(0, 0, 0), p);
  EXPECT_EQ(chain.head, at);

  // A count of 3 with two elements: 0, the two read stay.
  Chain arr;
  WriteRbInt(3, &arr.head);
  WriteRbInt(10, &arr.head);
  WriteRbInt(11, &arr.head);
  AcGeIntArray ints;
  // The old element must go: a length of 2 after the read, not 3, shows that the array is emptied
  // before elements are added.
  ints.append(99);
  at = arr.head;
  EXPECT_EQ(0, ReadRbIntArr(ints, &at));
  ASSERT_EQ(2, ints.length());
  EXPECT_EQ(11, ints[1]);

  // Counts of zero or less give an empty array.
  Chain neg;
  WriteRbInt(-2, &neg.head);
  at = neg.head;
  AcGeDoubleArray reals;
  reals.append(1);
  EXPECT_EQ(1, ReadRbRealArr(reals, &at));
  EXPECT_EQ(0, reals.length());

  // A date cut short, and an impossible one.
  Chain date;
  // Year and month without a day fail at first; the 30 appended below completes the date to 30
  // February 2024, which has all its parts but does not exist.
  WriteRbInt(2024, &date.head);
  WriteRbInt(2, &date.head);
  COleDateTime dt;
  at = date.head;
  EXPECT_EQ(0, ReadRbDateTime(dt, &at, 1));
  WriteRbInt(30, &date.head);
  at = date.head;
  EXPECT_EQ(0, ReadRbDateTime(dt, &at, 1));
  // A year before the date type's range is set but would write back as -1.
  Chain early;
  // Year 21 is taken literally, not as 2021, and COleDateTime starts at year 100.
  for (int part : {21, 12, 22}) WriteRbInt(part, &early.head);
  at = early.head;
  EXPECT_EQ(0, ReadRbDateTime(dt, &at, 1));
}

// A text item that is no whole number of its type, or a real that is not
// finite, is no item: 0, the cursor kept (an int beyond its type would wrap
// in the cast).
TEST(RbChain, DamagedNumbersAreNoItems) {
  // The first two texts lie just one outside the range of int at either end; the others are far
  // too large, empty, blank, or have characters that a decimal whole number cannot have.
  for (const char* text : {"2147483648", "-2147483649", "99999999999", "12abc", "", " ", "0x10", "1.5", "nan"}) {
    Chain chain;
    WriteRbString(text, &chain.head);
    resbuf* at = chain.head;
    int n = 9;
    EXPECT_EQ(0, ReadRbInt(&n, &at)) << text;
    EXPECT_EQ(0, n) << text;
    EXPECT_EQ(chain.head, at) << text;
  }
  // Twenty nines exceed even a 64-bit long, so the case holds whether long has 32 or 64 bits.
  for (const char* text : {"99999999999999999999", "5 6", "abc"}) {
    Chain chain;
    WriteRbString(text, &chain.head);
    resbuf* at = chain.head;
    long l = 9;
    EXPECT_EQ(0, ReadRbLong(&l, &at)) << text;
    EXPECT_EQ(chain.head, at) << text;
  }
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Chain chain;
    WriteRbReal(v, &chain.head);
    resbuf* at = chain.head;
    double d = 9;
    EXPECT_EQ(0, ReadRbReal(&d, &at)) << v;
    EXPECT_EQ(chain.head, at);
  }
  // The extremes of the type and blanks around a number read.
  Chain good;
  for (const char* text : {"2147483647", "-2147483648", " 42 "}) WriteRbString(text, &good.head);
  resbuf* at = good.head;
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(1, ReadRbInt(&a, &at));
  EXPECT_EQ(1, ReadRbInt(&b, &at));
  EXPECT_EQ(1, ReadRbInt(&c, &at));
  EXPECT_EQ(2147483647, a);
  // Written as a subtraction because 2147483648 does not fit in an int, so the minimum has no
  // plain int literal.
  EXPECT_EQ(-2147483647 - 1, b);
  EXPECT_EQ(42, c);
}

// The bytes of a chain give the chain back item for item (texts with colons,
// every bit of a real); bytes that no chain gives are refused, so that the
// bytes of a chain are one, and so is a text with a line end, which a saved
// drawing writes as a blank.
TEST(RbChain, ChainBytesAreExactAndStrict) {
  resbuf* chain = nullptr;
  // The text contains the separator itself; its length of 5, written in front, tells a reader
  // where it ends, so no escaping is needed.
  WriteRbString("a:1 2", &chain);
  WriteRbString("", &chain);
  // Negative zero equals zero in a comparison, so the bits and the signbit check below are what
  // prove that the sign survives.
  WriteRbReal(-0.0, &chain);
  WriteRbReal(1.0 / 3, &chain);
  const std::string bytes = ChainBytes(chain);
  EXPECT_EQ("1:5:a:1 2\n1:0:\n40:8000000000000000\n40:3fd5555555555555\n", bytes);
  resbuf* back = nullptr;
  ASSERT_TRUE(BytesChain(bytes, &back));
  EXPECT_EQ(bytes, ChainBytes(back));
  EXPECT_TRUE(std::signbit(back->rbnext->rbnext->resval.rreal));
  acutRelRb(back);
  acutRelRb(chain);

  resbuf* empty = nullptr;
  // No bytes are a valid, empty chain: the answer is true with a null chain, so callers must tell
  // failure by the return value and not by the pointer.
  EXPECT_TRUE(BytesChain("", &empty));
  EXPECT_EQ(nullptr, empty);
  // A group the log's Xrecords never hold is written, and refused.
  resbuf* point = acutNewRb(10);
  point->resval.rpoint[0] = point->resval.rpoint[1] = point->resval.rpoint[2] = 1;
  EXPECT_EQ("10:?\n", ChainBytes(point));
  acutRelRb(point);
  // Each entry breaks one rule: leading zeros or a plus sign, a length too long or too short for
  // its text, a missing or extra line end, an unsupported group, hex digits in upper case or of
  // the wrong number, or a NUL, CR or LF within a text. The explicit size 6 is needed because a
  // plain literal would end at the NUL. In "1:5:a:1\n2\n" the length is right, so the LF alone
  // causes the refusal.
  const std::string refused[] = {"01:1:a\n", "1:01:a\n", "1:2:a\n", "1:1:a", "1:1:ab\n", "+1:1:a\n",
                                 "1:1:a\n\n", "10:?\n", "40:3FD5555555555555\n", "40:3fd555555555555\n",
                                 "40:3fd5555555555555x\n", std::string("1:1:\0\n", 6), "1:9999999999:a\n",
                                 "1:5:a:1\n2\n", "1:3:a\rb\n"};
  for (const std::string& bytes : refused) {
    resbuf* out = nullptr;
    EXPECT_FALSE(BytesChain(bytes, &out)) << bytes;
    EXPECT_EQ(nullptr, out) << bytes;
  }
}

TEST(DictStorage, XrecordsCreatedReplacedAndRemoved) {
  kdhost::HostFixture host;
  AcDbDatabase* db = host.Database();
  // A non-null junk pointer, never followed, so that the null below can come only from the call.
  resbuf* out = reinterpret_cast<resbuf*>(1);
  EXPECT_EQ(0, GetDictXrecord("KD_LOG", "1", &out, db));
  EXPECT_EQ(nullptr, out);
  int n = 5;
  EXPECT_EQ(0, GetDictInt("KD_LOG", "NO_Number", &n, db));
  EXPECT_EQ(0, n);

  Chain first;
  WriteRbString("a", &first.head);
  WriteRbReal(2, &first.head);
  ASSERT_EQ(1, SetDictXrecordChain("KD_LOG", "1", first.head, db));
  EXPECT_EQ("1:a 40:2 ", Dump(first.head));  // the caller's chain is untouched

  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, db->getNamedObjectsDictionary(nod, AcDb::kForRead));
  AcDbObject* obj = nullptr;
  ASSERT_EQ(Acad::eOk, nod->getAt("KD_LOG", obj, AcDb::kForRead));
  // getAt has opened the sub-dictionary by itself, so the parent can be closed now. The
  // sub-dictionary has to be closed as well before the next store, since an object open for read
  // cannot be opened for write.
  nod->close();
  AcDbDictionary* sub = AcDbDictionary::cast(obj);
  ASSERT_NE(nullptr, sub);
  AcDbObjectId firstId;
  // Kept to compare with the id after the second store: replacing the contents must not replace
  // the Xrecord, or ids held elsewhere would go stale.
  ASSERT_EQ(Acad::eOk, sub->getAt("1", firstId));
  sub->close();

  Chain second;
  WriteRbInt(7, &second.head);
  ASSERT_EQ(1, SetDictXrecordChain("KD_LOG", "1", second.head, db));
  // The chain read is the caller's own, so a Chain takes it over and releases it.
  Chain read;
  ASSERT_EQ(1, GetDictXrecord("KD_LOG", "1", &read.head, db));
  EXPECT_EQ("1:7 ", Dump(read.head));
  ASSERT_EQ(Acad::eOk, db->getNamedObjectsDictionary(nod, AcDb::kForRead));
  ASSERT_EQ(Acad::eOk, nod->getAt("KD_LOG", obj, AcDb::kForRead));
  nod->close();
  AcDbObjectId secondId;
  ASSERT_EQ(Acad::eOk, AcDbDictionary::cast(obj)->getAt("1", secondId));
  // obj and the cast pointer are the same object, so one close is enough.
  obj->close();
  EXPECT_EQ(firstId, secondId);  // the same Xrecord

  ASSERT_EQ(1, SetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", -3, db));
  EXPECT_EQ(1, GetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", &n, db));
  EXPECT_EQ(-3, n);
  ASSERT_EQ(1, SetDictString("Log_TotalCmdNumber", "1", "单点分析,1", db));
  CString text = "x";
  EXPECT_EQ(1, GetDictString("Log_TotalCmdNumber", "1", text, db));
  EXPECT_STREQ("单点分析,1", (const char*)text);
  // A first item that is not text.
  EXPECT_EQ(1, SetDictXrecordChain("KD_LOG", "2", first.head->rbnext, db));
  EXPECT_EQ(0, GetDictInt("KD_LOG", "2", &n, db));
  EXPECT_EQ(0, GetDictString("KD_LOG", "2", text, db));
  EXPECT_TRUE(text.IsEmpty());

  EXPECT_EQ(1, RemoveDictEntry("KD_LOG", "1", db));
  EXPECT_EQ(0, GetDictXrecord("KD_LOG", "1", &out, db));
  EXPECT_EQ(0, RemoveDictEntry("KD_LOG", "1", db));
  EXPECT_EQ(0, RemoveDictEntry("NO_SUCH", "1", db));
  // The record starts with a real, so the int read answers 0 and the sum is 1. That the entry
  // outlives the removal of "1" is shown by the chain read below.
  EXPECT_EQ(1, GetDictInt("KD_LOG", "2", &n, db) + 1);  // the dictionary stays
  Chain still;
  EXPECT_EQ(1, GetDictXrecord("KD_LOG", "2", &still.head, db));
}

TEST(DictStorage, IdsHandlesAndHighlight) {
  kdhost::HostFixture host;
  AcDbDatabase* db = host.Database();
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForRead));
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(Acad::eOk, bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite));
  bt->close();
  AcDbObjectIdArray ids;
  for (int i = 0; i < 2; ++i) {
    AcDbLine* line = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0));
    AcDbObjectId id;
    // The database owns the line after the append, but the line stays open for write until it is
    // closed; it must not be deleted here.
    ASSERT_EQ(Acad::eOk, ms->appendAcDbEntity(id, line));
    line->close();
    ids.append(id);
  }
  ms->close();

  ads_name ss;
  ASSERT_EQ(RTNORM, acedSSGet("X", nullptr, nullptr, nullptr, ss));
  AcDbObjectIdArray picked;
  // A leftover null id: the length of 2 after the call shows that earlier contents are dropped,
  // not added to.
  picked.append(AcDbObjectId());
  EXPECT_EQ(1, SSToIdArr(picked, ss));
  EXPECT_EQ(2, picked.length());
  acedSSFree(ss);
  EXPECT_EQ(0, SSToIdArr(picked, ss));  // freed: no length
  EXPECT_EQ(0, picked.length());

  AcDbObjectIdArray withNull = ids;
  withNull.append(AcDbObjectId());
  AcDbHandleArray handles;
  EXPECT_EQ(1, IdArrToHandleArr(handles, withNull));
  ASSERT_EQ(2, handles.length());
  // Converting back skips this handle and counts it, giving two ids and the answer 1. It also
  // makes the array three long, which the append check further down relies on.
  handles.append(AcDbHandle(0xFFFFFF, 0));  // no such object
  AcDbObjectIdArray back;
  EXPECT_EQ(1, HandleArrToIdArr(back, handles));
  ASSERT_EQ(2, back.length());
  EXPECT_EQ(ids[0], back[0]);
  EXPECT_EQ(ids[1], back[1]);

  // The 1 counts the null id at the end; both lines before it are highlighted all the same.
  EXPECT_EQ(1, HighlightIdArr(withNull));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, ids[1], AcDb::kForRead));
  EXPECT_TRUE(ent->isHighlighted());
  ent->close();
  EXPECT_EQ(0, UnhighlightIdArr(ids));
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, ids[1], AcDb::kForRead));
  EXPECT_FALSE(ent->isHighlighted());
  ent->close();

  AcDbHandleArray more;
  EXPECT_EQ(3, AppendPairArr(more, handles));
  ClearPairArr(more);
  EXPECT_EQ(0, more.length());

  CStringArray names;
  names.Add("KD_RZ_SML");
  names.Add("日照");
  // The answer is a found flag, not a position: the names at index 0 and index 1 both give 1.
  EXPECT_EQ(1, FindInStrArr(names, "kd_rz_sml", 0));
  EXPECT_EQ(0, FindInStrArr(names, "kd_rz_sml", 1));
  EXPECT_EQ(1, FindInStrArr(names, "日照", 1));
  // Mode 2 ignores case like mode 0, and "KD" still fails because a whole item must match, not its
  // beginning.
  EXPECT_EQ(0, FindInStrArr(names, "KD", 2));
}

TEST(DictStorage, RegistrySettings) {
  std::string registry = ::testing::TempDir() + "kdtamber_dictstorage_registry.txt";
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  int v = 9;
  EXPECT_EQ(0, GetSettingInt("xpos", &v));
  EXPECT_EQ(0, v);
  EXPECT_EQ(1, SetSettingInt("xpos", -120));
  EXPECT_EQ(1, GetSettingInt("xpos", &v));
  EXPECT_EQ(-120, v);
  CString text;
  // Reading through the full key shows where the setting lives and that the int is stored as
  // decimal text.
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, "Software\\keldarix\\tamberlux\\setting", "xpos", text));
  EXPECT_STREQ("-120", (const char*)text);
  // A value that is no whole int is none.
  for (const char* bad : {"99999999999", "12px", ""}) {
    // Written as raw text, because SetSettingInt could not produce these values.
    ASSERT_TRUE(WriteSettingString("xpos", bad));
    v = 9;
    EXPECT_EQ(0, GetSettingInt("xpos", &v)) << bad;
    EXPECT_EQ(0, v) << bad;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp

// One allocation failing at each point of a setting's first write: the value
// is stored, or nothing is and no empty key is left.
TEST(DictStorage, ASettingWriteThatFailsLeavesNoEmptyKey) {
  std::string registry = ::testing::TempDir() + "kdtamber_dictstorage_failing.txt";
  int failures = 0;
  for (long k = 1; k < 10000; ++k) {
    SCOPED_TRACE(k);
    // Each round needs an empty store, or the 42 of an earlier round would count as stored by this
    // one.
    std::remove(registry.c_str());
    RegSetStorageFile(registry);
    // Armed directly before the write and disarmed directly after it, since the checks that follow
    // allocate too and must not be the ones to fail. A count of 0 afterwards means that the
    // failure took place.
    g_failIn = k;
    bool ok = false;
    try {
      ok = SetSettingInt("xpos", 42) == 1;
    } catch (const std::bad_alloc&) {
    }
    const bool failed = g_failIn.load() == 0;
    g_failIn = 0;
    int v = 0;
    const bool stored = GetSettingInt("xpos", &v) == 1 && v == 42;
    // Holds both ways: success is reported only with the value readable, and a failed or
    // interrupted write leaves none behind.
    EXPECT_EQ(ok, stored);
    CKDRegistry reg;
    reg.SetHKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(stored, reg.Open("Software\\keldarix\\tamberlux\\setting") != FALSE);
    // The write finished before its k-th allocation, so every allocation point has been tried; the
    // loop limit merely stops a run that never gets there.
    if (!failed) break;
    ++failures;
  }
  // If the failing allocator were not active, the loop would end in its first round with 0
  // failures and prove nothing.
  EXPECT_GT(failures, 2);
}
#endif

TEST(DictStorage, NamedViews) {
  kdhost::HostFixture host;
  EXPECT_EQ(0, SaveNamedView(""));
  EXPECT_EQ(0, HasNamedView("tamberview_1", nullptr));
  EXPECT_EQ(0, RestoreNamedView("tamberview_1"));
  EXPECT_EQ(0, DeleteNamedView("tamberview_1"));
  EXPECT_EQ(1, SaveNamedView("tamberview_1"));
  // The null database above and the host's own must reach the same view table, so both forms are
  // used.
  EXPECT_EQ(1, HasNamedView("tamberview_1", host.Database()));

  // Captures what the host prints: a save under an existing name answers 0 and must leave the
  // capture empty.
  kdhost::BeginCapture();
  EXPECT_EQ(0, SaveNamedView("tamberview_1"));  // runs no command
  EXPECT_EQ("", kdhost::EndCapture());

  EXPECT_EQ(1, RestoreNamedView("tamberview_1"));
  EXPECT_EQ(1, DeleteNamedView("tamberview_1"));
  EXPECT_EQ(0, HasNamedView("tamberview_1", nullptr));
}
