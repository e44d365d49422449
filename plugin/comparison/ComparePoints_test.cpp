/*
 * Runs the comparison records against a test host: a circle stands in for the point's entity, and
 * the tests write its extended data through the writer or by hand, then read it back. They pin the
 * exact stored text, the refusal of records that would round or are damaged, and the replacement
 * of a record as a whole. The rest covers deep copies, the order by number, the storey tables of
 * the analysis lines and the number labels. Tests that touch the drawing set up their own host
 * fixture before creating an entity.
 */
#include "ComparePoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "BuildingNames.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

// The centre matters: a read takes the point's insertionPoint from this circle, not from the
// stored text.
AcDbObjectId Holder(AcGePoint3d at) {
  AcDbObjectId id;
  MakeCircle(at, 1.0, id);
  return id;
}

// The raw text of one item, so that a test sees the stored format and not the reader's view of it.
// It stays empty when the item does not exist.
CString Item(AcDbObjectId id, int key) {
  CString s;
  GetXdata(id, kCmpPtApp, key, 1000, s);
  return s;
}

}  // namespace

TEST(ComparePoints, WriteAndReadBack) {
  kdhost::HostFixture host;
  CCmpPt pt;
  pt.entityId = Holder(AcGePoint3d(10, 20, 0));
  pt.xdataApp = kCmpPtApp;
  pt.number = 6;
  pt.storeyCount = 3;
  pt.storeyHeight = 3.0;
  pt.indoorOutdoorDiff = 0.45;
  pt.sillHeight = 0.9;
  // Has to come before the edits below: it refills the storeys from the defaults and would wipe
  // them out.
  pt.RebuildStoreys();
  pt.storeys[2].storeyHeight = 3.3;
  pt.storeys[2].sillHeight = 1.2;
  pt.storeys[2].edited = 1;
  // The offset is added to the stored number: 6 + 1 gives the 7 expected below, while pt keeps 6.
  ASSERT_TRUE(WriteCmpPtXdata(pt, 1));
  EXPECT_STREQ("7|3|3.000|0.450|0.900", Item(pt.entityId, 20000));
  EXPECT_STREQ("2|3.300|1.200", Item(pt.entityId, 20001));
  // One storey is edited, so the record ends after item 20001.
  EXPECT_TRUE(Item(pt.entityId, 20002).IsEmpty());

  CCmpPt read;
  ASSERT_TRUE(ReadCmpPtXdata(pt.entityId, read));
  EXPECT_EQ(7, read.number);
  EXPECT_EQ(3, read.storeyCount);
  EXPECT_DOUBLE_EQ(0.45, read.indoorOutdoorDiff);
  // Neither the id nor the position is in the items; the reader takes both from the entity.
  EXPECT_EQ(pt.entityId, read.entityId);
  EXPECT_DOUBLE_EQ(10, read.insertionPoint.x);
  EXPECT_DOUBLE_EQ(20, read.insertionPoint.y);
  ASSERT_EQ(1, read.overrides.GetSize());
  // Merges the override into storey 2 and empties the list. The storey then has its own height but
  // edited 0, so a caller that wants it stored again has to set the flag first.
  read.RebuildStoreys();
  EXPECT_EQ(0, read.overrides.GetSize());
  ASSERT_EQ(3, read.storeys.GetSize());
  EXPECT_DOUBLE_EQ(3.0, read.storeys[1].storeyHeight);
  EXPECT_DOUBLE_EQ(3.3, read.storeys[2].storeyHeight);
  EXPECT_DOUBLE_EQ(1.2, read.storeys[2].sillHeight);
  EXPECT_EQ(0, read.storeys[2].edited);
}

// A length the record would round (it keeps three decimals) is refused,
// nothing written; one it keeps reads back as the same value.
TEST(ComparePoints, ALengthTheRecordWouldRoundIsRefusedNeverStoredRounded) {
  kdhost::HostFixture host;
  const struct {
    double storey, diff, sill, ownStorey, ownSill;
    bool kept;
  } cases[] = {
      {2.9996, 0.45, 0.9, 3.3, 1.2, false}, {3.0, 0.4504, 0.9, 3.3, 1.2, false}, {3.0, 0.45, 0.9996, 3.3, 1.2, false},
      {3.0, 0.45, 0.9, 3.3004, 1.2, false}, {3.0, 0.45, 0.9, 3.3, 1e-4, false},  {2.999, 0.451, 0.999, 3.301, 0.001, true},
  };
  // Each of the first five rows has a single length with a fourth decimal, so a check that missed
  // that field would show up alone: 2.9996 would be stored as 3.000, and the sill 1e-4 as 0.000.
  // The last row uses three decimals throughout and must be accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.storey << " " << c.diff << " " << c.sill << " " << c.ownStorey << " "
                                    << c.ownSill);
    CCmpPt pt;
    pt.entityId = Holder(AcGePoint3d(10, 20, 0));
    pt.number = 6;
    pt.storeyCount = 3;
    pt.storeyHeight = c.storey;
    pt.indoorOutdoorDiff = c.diff;
    pt.sillHeight = c.sill;
    pt.RebuildStoreys();
    pt.storeys[2].storeyHeight = c.ownStorey;
    pt.storeys[2].sillHeight = c.ownSill;
    pt.storeys[2].edited = 1;
    CString why;
    EXPECT_EQ(c.kept, WriteCmpPtXdata(pt, 1, &why)) << (const char*)why;
    CCmpPt read;
    if (!c.kept) {
      // The reason has to mention the three decimals, so a refusal for some other cause does not
      // pass here.
      EXPECT_NE(-1, why.Find("三位")) << (const char*)why;
      EXPECT_FALSE(ReadCmpPtXdata(pt.entityId, read));
      continue;
    }
    ASSERT_TRUE(ReadCmpPtXdata(pt.entityId, read));
    // Compared exactly, not within a tolerance: the value parsed from the text must be the very
    // double that was written.
    EXPECT_EQ(c.storey, read.storeyHeight);
    EXPECT_EQ(c.diff, read.indoorOutdoorDiff);
    EXPECT_EQ(c.sill, read.sillHeight);
    ASSERT_EQ(1, read.overrides.GetSize());
    EXPECT_EQ(c.ownStorey, read.overrides[0].storeyHeight);
    EXPECT_EQ(c.ownSill, read.overrides[0].sillHeight);
  }
}

TEST(ComparePoints, ReadsStoredItemsAndRefusesBadOnes) {
  kdhost::HostFixture host;
  AcDbObjectId id = Holder(AcGePoint3d(0, 0, 0));
  // Written by hand to test the reader without the writer. The fields are number, storey count,
  // storey height, indoor-outdoor difference and sill; the override below holds storey, height and
  // sill.
  SetXdata(id, kCmpPtApp, 20000, 1000, "3|7|3.000|0.450|0.900");
  SetXdata(id, kCmpPtApp, 20001, 1000, "4|2.800|0.600");
  CCmpPt pt;
  ASSERT_TRUE(ReadCmpPtXdata(id, pt));
  EXPECT_EQ(3, pt.number);
  EXPECT_EQ(7, pt.storeyCount);
  EXPECT_DOUBLE_EQ(3.0, pt.storeyHeight);
  EXPECT_DOUBLE_EQ(0.9, pt.sillHeight);
  EXPECT_STREQ(kCmpPtApp, pt.xdataApp);
  ASSERT_EQ(1, pt.overrides.GetSize());
  // Without this, storey 4 would come out as 2.8 and 0.6, and the loop could not expect the
  // defaults throughout.
  pt.overrides.RemoveAll();
  pt.RebuildStoreys();
  ASSERT_EQ(7, pt.storeys.GetSize());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(i, pt.storeys[i].storeyNumber);
    EXPECT_DOUBLE_EQ(3.0, pt.storeys[i].storeyHeight);
    EXPECT_DOUBLE_EQ(0.9, pt.storeys[i].sillHeight);
  }

  CCmpPt none;
  // An entity without any item is told apart from one with a damaged record.
  EXPECT_EQ(kCmpPtNone, ReadCmpPtRecord(Holder(AcGePoint3d(5, 5, 0)), none));
}

TEST(ComparePoints, DamagedRecordsAreRefusedWhole) {
  kdhost::HostFixture host;
  struct Case {
    const char* name;
    std::vector<const char*> items;  // 20000, 20001, ...
  } cases[] = {
      {"four fields", {"3|7|3.000|0.450"}},
      {"six fields", {"3|7|3.000|0.450|0.900|1"}},
      {"storey count 2000000000", {"3|2000000000|3.000|0.450|0.900"}},
      {"storey count above 200", {"3|201|3.000|0.450|0.900"}},
      {"negative storey count", {"3|-1|3.000|0.450|0.900"}},
      {"storey count not whole", {"3|7.5|3.000|0.450|0.900"}},
      {"number 0", {"0|7|3.000|0.450|0.900"}},
      {"number beyond the numbering", {"2147483647|7|3.000|0.450|0.900"}},
      {"number not a number", {"abc|7|3.000|0.450|0.900"}},
      {"number with text after it", {"3x|7|3.000|0.450|0.900"}},
      {"storey height 0", {"3|7|0.000|0.450|0.900"}},
      {"storey height below a millimetre", {"3|7|0.0004|0.450|0.900"}},
      {"storey height nan", {"3|7|nan|0.450|0.900"}},
      {"difference inf", {"3|7|3.000|inf|0.900"}},
      {"negative sill", {"3|7|3.000|0.450|-0.900"}},
      {"empty sill", {"3|7|3.000|0.450|"}},
      {"override of another shape", {"3|7|3.000|0.450|0.900", "bad"}},
      {"override beyond the storeys", {"3|7|3.000|0.450|0.900", "7|2.800|0.600"}},
      {"negative override storey", {"3|7|3.000|0.450|0.900", "-1|2.800|0.600"}},
      {"override height 0", {"3|7|3.000|0.450|0.900", "2|0|0.600"}},
      {"more overrides than storeys", {"3|1|3.000|0.450|0.900", "0|2.800|0.600", "0|2.800|0.600"}},
      {"overrides on a point without storeys", {"3|0|3.000|0.450|0.900", "0|2.800|0.600"}},
  };
  // The rows sit just past a limit where there is one: 201 storeys against 200, or an override of
  // storey 7 on a point whose seven storeys are 0 to 6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId id = Holder(AcGePoint3d(1, 2, 0));
    for (size_t i = 0; i < c.items.size(); ++i) SetXdata(id, kCmpPtApp, 20000 + (int)i, 1000, c.items[i]);
    CCmpPt pt;
    // A marker value: if the reader filled pt before it had checked the whole record, 42 would be
    // lost.
    pt.number = 42;
    EXPECT_EQ(kCmpPtDamaged, ReadCmpPtRecord(id, pt));
    EXPECT_FALSE(ReadCmpPtXdata(id, pt));
    EXPECT_EQ(42, pt.number);  // nothing of it taken
    EXPECT_EQ(0, pt.storeyCount);
    EXPECT_EQ(0, pt.overrides.GetSize());
  }
}

// A point's data is replaced whole: an override of an earlier record never
// outlives it, and a record that does not fit leaves the earlier one as it was.
TEST(ComparePoints, RecordsAreReplacedWhole) {
  kdhost::HostFixture host;
  CCmpPt pt;
  pt.entityId = Holder(AcGePoint3d(0, 0, 0));
  pt.xdataApp = kCmpPtApp;
  pt.number = 4;
  pt.storeyCount = 3;
  pt.storeyHeight = 3.0;
  pt.RebuildStoreys();
  // Overrides take consecutive items in storey order, whatever their storey: storey 0 goes to
  // 20001 and storey 2 to 20002, with storey 1 skipped.
  for (int i : {0, 2}) {
    pt.storeys[i].storeyHeight = 3.3;
    pt.storeys[i].edited = 1;
  }
  ASSERT_TRUE(WriteCmpPtXdata(pt, 0));
  EXPECT_STREQ("2|3.300|0.000", Item(pt.entityId, 20002));

  // The flag alone decides what is stored; storey 2 still holds 3.3 but leaves the record. Had the
  // old item 20002 survived, the read would find two overrides.
  pt.storeys[2].edited = 0;
  ASSERT_TRUE(WriteCmpPtXdata(pt, 0));
  CCmpPt read;
  ASSERT_TRUE(ReadCmpPtXdata(pt.entityId, read));
  ASSERT_EQ(1, read.overrides.GetSize());
  EXPECT_EQ(0, read.overrides[0].storeyNumber);

  // Another application's text fills the object's 16383 bytes with the
  // record as it is (the host counts 2 bytes a group and its text, 10 for a
  // number): the new one, two overrides longer, does not fit.
  const size_t record = (2 + 14) + (10 + 2 + 21) + (10 + 2 + 13);
  // The record takes 16 + 33 + 25 = 74 bytes, and the other application's name and number 14 + 12,
  // which leaves 16283 characters of filler. Two more overrides need 2 x 25 bytes and there are
  // none left.
  const std::string other(16383 - record - (2 + 12) - (10 + 2), 'x');
  ASSERT_TRUE(SetXdata(pt.entityId, "KD_OTHER_APP", 10000, 1000, other.c_str()));
  // Changed along with the overrides, so that a partly written record would be noticed by its
  // number.
  pt.number = 8;
  for (int i = 0; i < 3; ++i) pt.storeys[i].edited = 1;
  CString why;
  EXPECT_FALSE(WriteCmpPtXdata(pt, 0, &why));
  EXPECT_FALSE(why.IsEmpty());
  ASSERT_TRUE(ReadCmpPtXdata(pt.entityId, read));
  EXPECT_EQ(4, read.number);
  EXPECT_EQ(1, read.overrides.GetSize());
}

TEST(ComparePoints, RecordsCopyDeepAndOrder) {
  CCmpPt a;
  EXPECT_EQ(-1, a.number);
  a.number = 2;
  a.storeyCount = 2;
  a.RebuildStoreys();
  // Copy construction is tested here and assignment on CCompareRecord below; in both, a change to
  // the copy must not reach the source's arrays.
  CCmpPt b(a);
  b.number = 5;
  b.storeys[0].sillHeight = 1.0;
  EXPECT_DOUBLE_EQ(0.0, a.storeys[0].sillHeight);
  EXPECT_TRUE(IdLess(a, b));
  EXPECT_TRUE(IdGreater(b, a));
  // The order is strict, as a sort predicate has to be.
  EXPECT_FALSE(IdLess(a, a));

  CCompareRecord r;
  EXPECT_EQ(-1, r.number);
  EXPECT_EQ(1, r.valid);
  r.afterValues.Add(120);
  r.afterTexts.Add("(08:00 - 10:00)");
  CCompareRecord c;
  c = r;
  c.afterValues[0] = 60;
  c.afterTexts[0] = "x";
  EXPECT_EQ(120, r.afterValues[0]);
  EXPECT_STREQ("(08:00 - 10:00)", r.afterTexts[0]);
}

TEST(ComparePoints, StoreyTablesAndDefinedLines) {
  kdhost::HostFixture host;
  AcDbObjectId A = Holder(AcGePoint3d(0, 0, 0)), B = Holder(AcGePoint3d(1, 0, 0)),
               C = Holder(AcGePoint3d(2, 0, 0));
  struct Case {
    std::vector<AcDbObjectId> defined, kept;
  } cases[] = {{{B}, {B}}, {{C, A}, {A, C}}, {{}, {}}};
  // The second row defines C before A but expects A, C: the order of the lines wins. The last row
  // defines nothing, so the list ends up empty.
  for (const Case& c : cases) {
    AcDbObjectIdArray lines, defined;
    lines.append(A);
    lines.append(B);
    lines.append(C);
    for (auto id : c.defined) defined.append(id);
    EXPECT_EQ((int)c.kept.size(), KeepDefinedLines(lines, defined));
    std::vector<AcDbObjectId> got;
    for (int i = 0; i < lines.length(); ++i) got.push_back(lines[i]);
    EXPECT_EQ(c.kept, got);
  }

  CStoreyParaArray tables;
  // A is entered twice, on both sides of B, to show that the removal takes out all tables of a
  // line and not just the first.
  for (AcDbObjectId id : {A, B, A}) {
    CStoreyParaRecord t;
    t.objectId = id;
    t.heights.Add(1.35);
    tables.Add(t);
  }
  RemoveStoreyPara(tables, A);
  AcDbObjectIdArray ids;
  // C is already in the list and must be gone afterwards: collecting replaces the contents instead
  // of adding to them.
  ids.append(C);
  CollectStoreyParaIds(tables, ids);
  ASSERT_EQ(1, ids.length());
  EXPECT_EQ(B, ids[0]);
}

TEST(ComparePoints, NumberLabelsContinueTheNumbering) {
  kdhost::HostFixture host;
  const char* layer = "KD_CMP_NUM";
  int largest = -1;
  EXPECT_EQ(0, GetMaxNumberLabel(layer, &largest));

  AddNewLayer(layer);
  // Labels are drawn on the current layer, so it has to be this one before the drawing starts.
  SetSysVar("CLAYER", layer);
  CCompareRecordArray records;
  // The largest number is in the middle, so taking the first or last label would not give 12.
  for (int n : {3, 12, 7}) {
    CCompareRecord r;
    r.number = n;
    r.position.set(n * 10.0, 5, 0);
    records.Add(r);
  }
  DrawNumberLabels(records, 2.0);
  EXPECT_EQ(1, GetMaxNumberLabel(layer, &largest));
  EXPECT_EQ(12, largest);

  AcDbObjectIdArray texts, circles;
  GetObjIdArrOnLayer(layer, texts, "TEXT");
  GetObjIdArrOnLayer(layer, circles, "CIRCLE");
  ASSERT_EQ(3, texts.length());
  EXPECT_EQ(3, circles.length());
  int h = -1, v = -1;
  // Groups 72 and 73 are the horizontal and vertical justification: 1 is centred, 2 is middle. A
  // text justified this way is placed by its group 11 point, which is why that one is checked for
  // x = 3 x 10.
  GetEntData(texts[0], 72, h);
  GetEntData(texts[0], 73, v);
  EXPECT_EQ(1, h);
  EXPECT_EQ(2, v);
  AcGePoint3d at;
  GetEntData(texts[0], 11, at);
  EXPECT_DOUBLE_EQ(30.0, at.x);
  double r = 0;
  GetEntData(circles[0], 40, r);
  // A tenth of the label height 2.0.
  EXPECT_DOUBLE_EQ(0.2, r);
  EXPECT_EQ(0, SetTextMiddleCentre(circles[0]));
}
