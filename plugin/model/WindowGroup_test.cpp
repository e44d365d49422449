/*
 * Exercises window groups at two levels: the level arithmetic, comparison and copying that need no
 * drawing, and the text record a group keeps as extended data on its block reference. The drawing
 * tests first create a kdhost::HostFixture, because AddWindowBlock works on the current working
 * database. They write a record, or plant raw text with SetXdata to bypass the writer, then read
 * it back and check both the parsed values and what is left on the block. The header sits under
 * key 10000, the floor overrides under 10001 and upwards.
 */
#include "KdDirs.h"
#include "WindowGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "EntityEditing.h"
#include "TestDrawing.h"
#include "acedhost.h"
#include "acapdoc.h"
#include "acdocman.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using engine_test::AddEntity;

namespace {

// A block's rotation is the group's facing angle plus this quarter turn: facing 0.75 goes with
// rotation 0.75 + kHalfPi.
const double kHalfPi = 1.5707963267948966;

// The arguments follow the field order of the stored override text, so Floor(3, 3.3, 1.2, 1.5,
// 1.8) is "3|3.3|1.2|1.5|1.8".
CWindowGroupFloor Floor(int n, double height, double sill, double width, double winHeight) {
  CWindowGroupFloor f;
  f.m_nFloor = n;
  f.m_dFloorHeight = height;
  f.m_dSillHeight = sill;
  f.m_dWindowWidth = width;
  f.m_dWindowHeight = winHeight;
  return f;
}

// Takes the height difference before the floor height, while the stored header has them the other
// way round: Group(7, 0.45, 3, 0.9) is stored as "...|7|3|0.45|0.9|...". Application name and
// block id are not set here; a test that writes the group must set both.
CWindowGroup Group(int floors, double diff, double height, double sill) {
  CWindowGroup g;
  g.m_nFloorCount = floors;
  g.m_dHeightDiff = diff;
  g.m_dFloorHeight = height;
  g.m_dSillHeight = sill;
  g.m_dWindowWidth = 1.5;
  g.m_dWindowHeight = 1.8;
  return g;
}

// A window block reference on the window-group layer, turned by rotation.
AcDbObjectId AddWindowBlock(const AcGePoint3d& at, double rotation) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, AcDb::kForWrite);
  AcDbObjectId defId;
  // The definition is made by the first call in a database; later calls find it by name and share
  // it.
  if (blocks->getAt("kdwinm", defId) != Acad::eOk) {
    AcDbBlockTableRecord* def = new AcDbBlockTableRecord();
    def->setName("kdwinm");
    // Added to the table before it gets its line, so that the line is appended to a record that
    // already belongs to the database.
    blocks->add(defId, def);
    AcDbObjectId lineId;
    def->appendAcDbEntity(lineId, new AcDbLine(AcGePoint3d(-0.75, 0, 0), AcGePoint3d(0.75, 0, 0)));
    def->close();
  }
  // Closed on both paths, found or created, since an object left open for write blocks later
  // opens.
  blocks->close();
  AcDbBlockReference* ref = new AcDbBlockReference(at, defId);
  ref->setRotation(rotation);
  return AddEntity(ref, "KD_RZ_WINGRP");
}

// Returns the stored text itself, so a test can tell a record left alone from one rewritten with
// equal values.
CString Header(const AcDbObjectId& id) {
  CString s;
  GetXdata(id, "KD_TAMBERWIN", 10000, 1000, s);
  return s;
}

// The block's rotation (0 when the entity stores none).
double Rotation(const AcDbObjectId& id) {
  double r = 0;
  GetEntData(id, 50, r);
  return r;
}

// IsSameParams leaves out number, angle and insertion point, so they are checked apart. The record
// keeps nine decimals of the angle, so the 1e-12 tolerance suits angles such as 0.75 or 0.5, which
// that text holds exactly; kHalfPi would come back about 2e-10 off.
void ExpectSameGroup(const CWindowGroup& want, const CWindowGroup& got) {
  EXPECT_TRUE(want.IsSameParams(got));
  EXPECT_EQ(want.m_nNumber, got.m_nNumber);
  EXPECT_NEAR(want.m_dAngle, got.m_dAngle, 1e-12);
  EXPECT_TRUE(want.m_ptInsert.isEqualTo(got.m_ptInsert)) << got.m_ptInsert.x << "," << got.m_ptInsert.y;
}

}  // namespace

TEST(WindowGroup, FloorAndSillLevels) {
  CWindowGroup plain = Group(5, 0.45, 3.0, 0.9);
  CWindowGroup taller = plain;  // floor 2 is 4.0 high
  CWindowGroupFloor f2 = Floor(2, 4.0, 0.9, 1.5, 1.8);
  taller.m_floors.Add(f2);
  CWindowGroup sill = plain;  // floor 3 has a 1.2 sill (and floor height 3.0)
  CWindowGroupFloor f3 = Floor(3, 3.0, 1.2, 1.5, 1.8);
  sill.m_floors.Add(f3);
  struct Case {
    const char* what;
    const CWindowGroup* group;
    int floor;
    double floorLevel, sillLevel;
  } cases[] = {
      {"floor 1", &plain, 1, 0.45, 1.35},
      {"floor 2", &plain, 2, 3.45, 4.35},
      {"floor 3", &plain, 3, 6.45, 7.35},
      {"floor 0 is floor 1", &plain, 0, 0.45, 0.45 + 0.9},
      {"negative floor", &plain, -2, 0.45, 0.45 + 0.9},
      {"floor above the count is the top", &plain, 9, 12.45, 13.35},
      {"override keeps its own floor's level", &taller, 2, 3.45, 4.35},
      {"floors above rise by 1.0", &taller, 3, 7.45, 8.35},
      {"top floor with override below", &taller, 5, 13.45, 14.35},
      {"sill override on its floor", &sill, 3, 6.45, 7.65},
      {"sill override elsewhere unchanged", &sill, 4, 9.45, 10.35},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.floorLevel, c.group->GetFloorLevel(c.floor), 1e-12) << c.what;
    EXPECT_NEAR(c.sillLevel, c.group->GetSillLevel(c.floor), 1e-12) << c.what;
  }
  // An override carries all its values: a missing one is 0, not the standard.
  CWindowGroup zeroSill = plain;
  // Floor 2 starts at 3.45 and adds a sill of 0; falling back to the standard 0.9 would give 4.35.
  CWindowGroupFloor bare = Floor(2, 3.0, 0, 0, 0);
  zeroSill.m_floors.Add(bare);
  EXPECT_NEAR(3.45, zeroSill.GetSillLevel(2), 1e-12);
}

TEST(WindowGroup, OverridesComparisonAndCopies) {
  CWindowGroup a = Group(7, 0.45, 3.0, 0.9);
  // Filled with nines so that a failed lookup that wrote anything would show.
  CWindowGroupFloor out = Floor(9, 9, 9, 9, 9);
  EXPECT_FALSE(a.FindFloor(1, out));
  EXPECT_EQ(9, out.m_nFloor);  // untouched
  CWindowGroupFloor f3 = Floor(3, 3.3, 1.2, 1.2, 1.8), f5 = Floor(5, 3.0, 0.9, 1.0, 1.5);
  // Shares number 3 with f3 but is added after it, so the lookup must stop at height 3.3 and not
  // reach 4.0.
  CWindowGroupFloor dup = Floor(3, 4.0, 0.5, 0.5, 1.0);
  a.m_floors.Add(f3);
  a.m_floors.Add(f5);
  a.m_floors.Add(dup);
  ASSERT_TRUE(a.FindFloor(3, out));
  EXPECT_DOUBLE_EQ(3.3, out.m_dFloorHeight);  // the first of that number
  // The standard width takes part in the maximum: the overrides have 1.2, 1.0 and 0.5, the group
  // 1.5.
  EXPECT_DOUBLE_EQ(1.5, a.GetMaxWindowWidth());  // all overrides narrower
  CWindowGroupFloor wide = Floor(6, 3, 0.9, 2.4, 1.8);
  // The wide override goes into a copy, because the checks below count on exactly three overrides
  // in a.
  CWindowGroup w = a;
  w.m_floors.Add(wide);
  EXPECT_DOUBLE_EQ(2.4, w.GetMaxWindowWidth());

  // Copies are deep; the modified mark is not carried.
  a.m_bModified = true;
  CWindowGroup copy(a);
  EXPECT_FALSE(copy.m_bModified);
  EXPECT_TRUE(copy.IsSameParams(a));
  // Changing the copy's override must leave the 1.2 in a; a shared array would change both.
  copy.m_floors[0].m_dSillHeight = 0.1;
  EXPECT_DOUBLE_EQ(1.2, a.m_floors[0].m_dSillHeight);
  EXPECT_FALSE(copy.IsSameParams(a));
  CWindowGroup target;
  // Assignment leaves the target's own mark alone. It is tried both ways: a marked target takes an
  // unmarked source, then an unmarked target takes the marked a.
  target.m_bModified = true;
  target = copy;
  EXPECT_TRUE(target.m_bModified);
  target.m_bModified = false;
  target = a;
  EXPECT_FALSE(target.m_bModified);
  // Self-assignment must not empty the overrides before copying them.
  target = target;
  EXPECT_EQ(3, target.m_floors.GetSize());

  // Number, angle, id and points are not compared; order and values are.
  CWindowGroup other = a;
  other.m_nNumber = 99;
  other.m_dAngle = 2;
  other.m_ptInsert.set(5, 5, 0);
  other.m_pt2.set(1, 1, 1);
  EXPECT_TRUE(a.IsSameParams(other));
  CWindowGroup swapped = a;
  // The same overrides in another order: lists are compared position by position, not as sets.
  swapped.m_floors[0] = f5;
  swapped.m_floors[1] = f3;
  EXPECT_FALSE(a.IsSameParams(swapped));
  // Each row changes one value on a fresh copy, so a failure names the member the comparison
  // misses. The step of 1e-9 shows that even a difference far below the stored decimals counts.
  struct Change {
    const char* what;
    void (*apply)(CWindowGroup&);
  } changes[] = {
      {"floor count", [](CWindowGroup& g) { g.m_nFloorCount++; }},
      {"difference", [](CWindowGroup& g) { g.m_dHeightDiff += 1e-9; }},
      {"floor height", [](CWindowGroup& g) { g.m_dFloorHeight = 3.1; }},
      {"sill", [](CWindowGroup& g) { g.m_dSillHeight = 1.0; }},
      {"width", [](CWindowGroup& g) { g.m_dWindowWidth = 1.6; }},
      {"window height", [](CWindowGroup& g) { g.m_dWindowHeight = 1.5; }},
      {"override count", [](CWindowGroup& g) { g.m_floors.RemoveAt(2); }},
      {"override number", [](CWindowGroup& g) { g.m_floors[1].m_nFloor = 4; }},
      {"override window height", [](CWindowGroup& g) { g.m_floors[1].m_dWindowHeight = 1.4; }},
  };
  for (const Change& c : changes) {
    CWindowGroup changed = a;
    c.apply(changed);
    EXPECT_FALSE(a.IsSameParams(changed)) << c.what;
  }
}

// Header fields are number, floor count, floor height, height difference, sill, window width,
// angle, window height and version. Lengths lose their trailing zeros, while the angle keeps nine
// decimals even when it is 0.
TEST(WindowGroup, StoredTexts) {
  CWindowGroup g = Group(7, 0.45, 3, 0.9);
  g.m_nNumber = 12;
  EXPECT_STREQ("12|7|3|0.45|0.9|1.5|0.000000000|1.8|8.0", FormatWindowGroupHeader(g));
  g.m_dAngle = -kHalfPi;
  // A whole number ending in zero: dropping trailing zeros must not turn 10 into 1.
  g.m_dFloorHeight = 10;
  g.m_dHeightDiff = 0;
  // The window height keeps more decimals than the three of the other lengths.
  g.m_dWindowHeight = 1.23456789012;
  EXPECT_STREQ("12|7|10|0|0.9|1.5|-1.570796327|1.23456789|8.0", FormatWindowGroupHeader(g));
  EXPECT_STREQ("3|3.3|1.2|1.5|1.8", FormatWindowGroupFloor(Floor(3, 3.3, 1.2, 1.5, 1.8)));
  EXPECT_STREQ("0|0|0|0|0", FormatWindowGroupFloor(CWindowGroupFloor()));
}

// The inner scope ends the first host before the second opens the saved file, so the group read at
// the end can only come from the DXF. The path and the written group are declared outside because
// both are needed after that.
TEST(WindowGroup, RoundTripThroughBlockAndDxf) {
  std::string path;
  CWindowGroup written = Group(7, 0.45, 3, 0.9);
  {
    kdhost::HostFixture host;
    written.m_strAppName = "KD_TAMBERWIN";
    written.m_nNumber = 12;
    written.m_dAngle = 0.75;
    written.m_ptInsert.set(10, 20, 0);
    CWindowGroupFloor f3 = Floor(3, 3.3, 1.2, 1.5, 1.8), f6 = Floor(6, 2.9, 0.6, 1.25, 2.1);
    written.m_floors.Add(f3);
    written.m_floors.Add(f6);
    written.m_idBlock = AddWindowBlock(written.m_ptInsert, written.m_dAngle + kHalfPi);
    ASSERT_TRUE(WriteWindowGroupXdata(written));
    EXPECT_STREQ("12|7|3|0.45|0.9|1.5|0.750000000|1.8|8.0", Header(written.m_idBlock));

    CWindowGroup read;
    ASSERT_TRUE(ReadWindowGroupXdata(written.m_idBlock, read));
    EXPECT_STREQ("KD_TAMBERWIN", read.m_strAppName);
    EXPECT_EQ(written.m_idBlock, read.m_idBlock);
    ExpectSameGroup(written, read);

    // A block turned since: the record's facing stands, and reading turns
    // nothing back.
    SetEntData(written.m_idBlock, 50, 1.0 + kHalfPi);
    ASSERT_TRUE(ReadWindowGroupXdata(written.m_idBlock, read));
    EXPECT_NEAR(0.75, read.m_dAngle, 1e-12);
    EXPECT_DOUBLE_EQ(1.0 + kHalfPi, Rotation(written.m_idBlock));
    // The rotation is put back in step with the header before the drawing is saved.
    SetEntData(written.m_idBlock, 50, written.m_dAngle + kHalfPi);

    path = testing::TempDir();
    if (path.empty() || path.back() != '/') path += '/';
    path += "window_group.dxf";
    std::string error;
    ASSERT_TRUE(kdhost::SaveDocument(host.Document(), path, error)) << error;
  }
  kdhost::HostFixture host(path);
  // The list belongs to the caller, hence the acutRelRb once the selection is made.
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 8, "KD_RZ_WINGRP", 0);
  ArxDbgSelSet ss;
  ASSERT_EQ(ArxDbgSelSet::kSelected, ss.allSelect(filter));
  acutRelRb(filter);
  AcDbObjectIdArray ids;
  ss.asArray(ids);
  ASSERT_EQ(1, ids.length());
  CWindowGroup back;
  ASSERT_TRUE(ReadWindowGroupXdata(ids[0], back));
  // The block id is not compared: the one in written belongs to the first host's database.
  ExpectSameGroup(written, back);
  EXPECT_EQ(12, GetMaxWindowNumber());
  EXPECT_TRUE(FindWindowBlockByNumber(12));
  EXPECT_FALSE(FindWindowBlockByNumber(11));

  EXPECT_EQ("", KdDxfCheck(path));
}

// The number of header fields tells the form of a record: seven lack the window height, eight have
// it, and a ninth holds the version. Reading accepts all of these without touching the drawing;
// only WriteWindowGroupXdata brings the text and the block's rotation up to date.
TEST(WindowGroup, OldRecordsAreReadAsTheyAreAndUpgradedWhenWritten) {
  kdhost::HostFixture host;
  // Seven fields: read with the window height 1.8 and the text's angle; the
  // drawing is left as it was until a command writes the group.
  AcDbObjectId seven = AddWindowBlock(AcGePoint3d(1, 2, 0), 0);
  SetXdata(seven, "KD_TAMBERWIN", 10000, 1000, "4|6|3.000|0.450|0.900|1.500|0.5");
  // Four fields, without a window height. The header's missing height is read as 1.8, but an
  // override's is read as 0.
  SetXdata(seven, "KD_TAMBERWIN", 10001, 1000, "2|3.6|0.9|1.5");
  CWindowGroup g;
  ASSERT_TRUE(ReadWindowGroupXdata(seven, g));
  EXPECT_STREQ("4|6|3.000|0.450|0.900|1.500|0.5", Header(seven));
  EXPECT_DOUBLE_EQ(0, Rotation(seven));
  EXPECT_DOUBLE_EQ(0.5, g.m_dAngle);
  EXPECT_DOUBLE_EQ(1.8, g.m_dWindowHeight);
  EXPECT_EQ(4, g.m_nNumber);
  EXPECT_EQ(6, g.m_nFloorCount);
  EXPECT_DOUBLE_EQ(0.45, g.m_dHeightDiff);
  EXPECT_TRUE(g.m_ptInsert.isEqualTo(AcGePoint3d(1, 2, 0)));
  ASSERT_EQ(1, g.m_floors.GetSize());
  EXPECT_DOUBLE_EQ(3.6, g.m_floors[0].m_dFloorHeight);
  EXPECT_DOUBLE_EQ(0, g.m_floors[0].m_dWindowHeight);
  CString item;
  GetXdata(seven, "KD_TAMBERWIN", 10001, 1000, item);
  EXPECT_STREQ("2|3.6|0.9|1.5", item);
  // Written by a command: this version's header, the block turned to the
  // facing; read again the same.
  ASSERT_TRUE(WriteWindowGroupXdata(g));
  // Rewritten from the parsed values: "3.000" becomes "3", the angle gets nine decimals, and the
  // assumed 1.8 and the version are now in the text.
  EXPECT_STREQ("4|6|3|0.45|0.9|1.5|0.500000000|1.8|8.0", Header(seven));
  // The block stood at 0; writing turned it to the facing of 0.5 plus the quarter turn.
  EXPECT_DOUBLE_EQ(0.5 + kHalfPi, Rotation(seven));
  CWindowGroup again;
  ASSERT_TRUE(ReadWindowGroupXdata(seven, again));
  ExpectSameGroup(g, again);

  // Eight fields keep their window height; the header stays as it is.
  AcDbObjectId eight = AddWindowBlock(AcGePoint3d(0, 0, 0), 0.25);
  SetXdata(eight, "KD_TAMBERWIN", 10000, 1000, "5|3|3|0.3|0.9|1.2|3.14159|1.5");
  // The group g still holds the override read from the seven-field record, so the size check below
  // shows that reading starts from an empty list.
  ASSERT_TRUE(ReadWindowGroupXdata(eight, g));
  EXPECT_STREQ("5|3|3|0.3|0.9|1.2|3.14159|1.5", Header(eight));
  EXPECT_DOUBLE_EQ(1.5, g.m_dWindowHeight);
  EXPECT_DOUBLE_EQ(3.14159, g.m_dAngle);
  EXPECT_DOUBLE_EQ(0.25, Rotation(eight));
  EXPECT_EQ(0, g.m_floors.GetSize());  // emptied before reading

  // Another version in the ninth field: the text's angle, nothing rewritten.
  AcDbObjectId other = AddWindowBlock(AcGePoint3d(0, 0, 0), 2.0);
  SetXdata(other, "KD_TAMBERWIN", 10000, 1000, "6|3|3|0.3|0.9|1.2|0.25|1.5|7.9");
  ASSERT_TRUE(ReadWindowGroupXdata(other, g));
  EXPECT_DOUBLE_EQ(0.25, g.m_dAngle);
  EXPECT_DOUBLE_EQ(2.0, Rotation(other));
  EXPECT_STREQ("6|3|3|0.3|0.9|1.2|0.25|1.5|7.9", Header(other));
  // A short override gives floor 0 with zeros; items are read up to the
  // first missing key.
  SetXdata(other, "KD_TAMBERWIN", 10001, 1000, "3|x");
  SetXdata(other, "KD_TAMBERWIN", 10002, 1000, "abc|3.2|1|1.5|2");
  ASSERT_TRUE(ReadWindowGroupXdata(other, g));
  ASSERT_EQ(2, g.m_floors.GetSize());
  EXPECT_EQ(0, g.m_floors[0].m_nFloor);
  EXPECT_DOUBLE_EQ(0, g.m_floors[0].m_dFloorHeight);
  EXPECT_EQ(0, g.m_floors[1].m_nFloor);  // unparsable number reads as 0
  EXPECT_DOUBLE_EQ(3.2, g.m_floors[1].m_dFloorHeight);
  EXPECT_DOUBLE_EQ(2, g.m_floors[1].m_dWindowHeight);
}

// A header of six fields, a block without a record and a null id are all refused by the reader.
// For the writer, a block without a record is an ordinary target; it fails only when the block
// itself is missing or erased.
TEST(WindowGroup, UnusableBlocksAreRejected) {
  kdhost::HostFixture host;
  AcDbObjectId six = AddWindowBlock(AcGePoint3d(0, 0, 0), 0);
  SetXdata(six, "KD_TAMBERWIN", 10000, 1000, "1|6|3|0.45|0.9|1.5");
  AcDbObjectId none = AddWindowBlock(AcGePoint3d(0, 0, 0), 0);
  for (AcDbObjectId id : {six, none, AcDbObjectId()}) {
    // Filled beforehand to show what a refused read touches: the overrides are emptied and the
    // application name is set, but number and floor count stay.
    CWindowGroup g = Group(4, 0.3, 2.8, 0.8);
    g.m_nNumber = 77;
    CWindowGroupFloor f = Floor(2, 3, 1, 1, 1);
    g.m_floors.Add(f);
    EXPECT_FALSE(ReadWindowGroupXdata(id, g));
    EXPECT_EQ(0, g.m_floors.GetSize());
    EXPECT_STREQ("KD_TAMBERWIN", g.m_strAppName);
    EXPECT_EQ(77, g.m_nNumber);
    EXPECT_EQ(4, g.m_nFloorCount);
  }
  EXPECT_STREQ("1|6|3|0.45|0.9|1.5", Header(six));  // not upgraded
  // The six-field header carries number 1, yet a record the reader refuses does not count towards
  // the maximum.
  EXPECT_EQ(0, GetMaxWindowNumber());

  // The writer answers what happened: no block, an erased block.
  CWindowGroup g = Group(4, 0.3, 2.8, 0.8);
  g.m_strAppName = "KD_TAMBERWIN";
  EXPECT_FALSE(WriteWindowGroupXdata(g));
  g.m_idBlock = none;
  EXPECT_TRUE(WriteWindowGroupXdata(g));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, none, AcDb::kForWrite));
  // Erasing leaves the id non-null, so the writer has to notice that the block can no longer be
  // opened.
  ent->erase();
  ent->close();
  EXPECT_FALSE(WriteWindowGroupXdata(g));
}

TEST(WindowGroup, DamagedRecordsAreSkippedWhole) {
  kdhost::HostFixture host;
  // Counts and numbers beyond what a record can mean, and numbers that are
  // not finite: refused with a line, nothing taken, nothing upgraded.
  struct Case { const char* header; const char* floor; } cases[] = {
      {"1|2000000000|3|0.45|0.9|1.5|0.5", ""},
      {"1|0|3|0.45|0.9|1.5|0.5", ""},
      {"1|-3|3|0.45|0.9|1.5|0.5", ""},
      {"1|6|nan|0.45|0.9|1.5|0.5", ""},
      {"1|6|inf|0.45|0.9|1.5|0.5", ""},
      {"1|6|3|1e400|0.9|1.5|0.5", ""},
      {"1|6|3|0.45|0.9|-1.5|0.5", ""},
      {"99999999999|6|3|0.45|0.9|1.5|0.5", ""},
      {"1|6|3|0.45|nan|1.5|0.5", ""},
      {"1|6|3|0.45|0.9|1.5|inf", ""},
      {"1|6|3|0.45|0.9|1.5|0.5|nan", ""},
      {"1|6|3|0.45|0.9|1.5|0.5", "2|inf|0.9|1.5"},
      {"1|6|3|0.45|0.9|1.5|0.5", "2000000000|3|0.9|1.5"},
      {"1|6|3|0.45|0.9|1.5|0.5", "2|3|0.9|1.5|nan"},
      {"1|6|3|0.45|0.9|1.5|0.5", "2|3|0.9|20000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " / " + c.floor);
    AcDbObjectId id = AddWindowBlock(AcGePoint3d(0, 0, 0), 0.25);
    SetXdata(id, "KD_TAMBERWIN", 10000, 1000, c.header);
    // Rows without an override text get no key 10001 at all, so only their header is tested.
    if (*c.floor) SetXdata(id, "KD_TAMBERWIN", 10001, 1000, c.floor);
    CWindowGroup g = Group(4, 0.3, 2.8, 0.8);
    g.m_nNumber = 77;
    // The capture surrounds just the read, so the line found in it was printed by the reader.
    headless::BeginCapture();
    EXPECT_FALSE(ReadWindowGroupXdata(id, g));
    const std::string out = headless::EndCapture();
    EXPECT_NE(std::string::npos, out.find(u8"的窗户组数据有误，已跳过！")) << out;
    EXPECT_EQ(77, g.m_nNumber);
    EXPECT_EQ(4, g.m_nFloorCount);
    EXPECT_DOUBLE_EQ(2.8, g.m_dFloorHeight);
    EXPECT_EQ(0, g.m_floors.GetSize());
    // The stored text and the rotation of 0.25 must survive, so the user still has the record as
    // it was.
    EXPECT_STREQ(c.header, Header(id));
    EXPECT_DOUBLE_EQ(0.25, Rotation(id));
  }
  // An override of a floor above the count is no damage: it is ignored by
  // the readers of the floors.
  AcDbObjectId above = AddWindowBlock(AcGePoint3d(0, 0, 0), 0);
  SetXdata(above, "KD_TAMBERWIN", 10000, 1000, "3|6|3|0.45|0.9|1.5|0|1.8|8.0");
  // Floor 8 of a six-floor group: the reader keeps the override.
  SetXdata(above, "KD_TAMBERWIN", 10001, 1000, "8|3.3|0.9|1.5|1.8");
  CWindowGroup g;
  EXPECT_TRUE(ReadWindowGroupXdata(above, g));
  EXPECT_EQ(1, g.m_floors.GetSize());
}

// Three overrides are written, then one. The survivor moves from the third key to 10001, so if the
// old 10002 and 10003 stayed behind, the reader would carry on into them and return three.
TEST(WindowGroup, RewriteWithFewerOverrides) {
  kdhost::HostFixture host;
  CWindowGroup g = Group(5, 0.45, 3, 0.9);
  g.m_strAppName = "KD_TAMBERWIN";
  g.m_nNumber = 3;
  g.m_idBlock = AddWindowBlock(AcGePoint3d(0, 0, 0), kHalfPi);
  for (int n = 1; n <= 3; ++n) {
    CWindowGroupFloor f = Floor(n, 3 + n * 0.1, 0.9, 1.5, 1.8);
    g.m_floors.Add(f);
  }
  ASSERT_TRUE(WriteWindowGroupXdata(g));
  g.m_floors.RemoveAt(0, 2);
  // The record is replaced whole: no stale override stays behind.
  ASSERT_TRUE(WriteWindowGroupXdata(g));
  CWindowGroup back;
  ASSERT_TRUE(ReadWindowGroupXdata(g.m_idBlock, back));
  ASSERT_EQ(1, back.m_floors.GetSize());
  EXPECT_EQ(3, back.m_floors[0].m_nFloor);
  EXPECT_TRUE(g.IsSameParams(back));
}

// The window blocks of the install folder span the window width (X scale)
// along their X axis: metres in kdwinm, millimetres in kdwinmm.
TEST(WindowGroup, WindowBlocksSpanTheWindowWidth) {
  kdhost::HostFixture host;
  struct Case {
    const char* name;
    double width;  // drawing units of an X scale of 1.5
  } cases[] = {{"kdwinm", 1.5}, {"kdwinmm", 1500}};
  for (const Case& c : cases) {
    std::string path = KdSourceDir() + "/install/" + c.name + ".dxf";
    // In the form name=path, INSERT takes the definition from the file, even if the drawing
    // already has a block of that name.
    std::string spec = std::string(c.name) + "=" + path;
    ads_point at = {10, 20, 0};
    // After the point come X scale, Y scale and the rotation in degrees.
    ASSERT_EQ(RTNORM, acedCommand(RTSTR, "_.INSERT", RTSTR, spec.c_str(), RTPOINT, at, RTREAL, 1.5,
                                  RTREAL, 1.0, RTREAL, 90.0, 0))
        << c.name;
    ads_name last;
    ASSERT_EQ(RTNORM, acdbEntLast(last));
    AcDbObjectId id;
    acdbGetObjectId(id, last);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, id, AcDb::kForRead));
    AcDbExtents box;
    Acad::ErrorStatus es = ent->getGeomExtents(box);
    // Closed before the result is asserted, because a failing ASSERT leaves the function at once.
    ent->close();
    ASSERT_EQ(Acad::eOk, es) << c.name;
    // Turned a quarter turn: the width runs along Y, centred on the point.
    EXPECT_NEAR(20 - c.width / 2, box.minPoint().y, 1e-9) << c.name;
    EXPECT_NEAR(20 + c.width / 2, box.maxPoint().y, 1e-9) << c.name;
    EXPECT_NEAR(10, (box.minPoint().x + box.maxPoint().x) / 2, 1e-9) << c.name;
  }
}

// Any group the writer is handed: when it writes, the reader takes the record
// back with the values written (exactly: a length with more decimals than the
// text keeps is refused, not rounded); when the reader would refuse the
// record, nothing is written and the block keeps the record it had. Three
// rounds in four give lengths with the record's decimals.
TEST(WindowGroup, WhatTheWriterWritesTheReaderTakesBackEqual) {
  kdhost::HostFixture host;
  // A small valid record that goes back on the block before each round, as the state a refusal
  // must preserve.
  CWindowGroup kept = Group(3, 0.3, 3, 0.9);
  kept.m_strAppName = "KD_TAMBERWIN";
  kept.m_nNumber = 1;
  kept.m_dAngle = 0.5;
  kept.m_idBlock = AddWindowBlock(AcGePoint3d(0, 0, 0), kept.m_dAngle + kHalfPi);
  ASSERT_TRUE(WriteWindowGroupXdata(kept));
  const CString keptHeader = Header(kept.m_idBlock);
  // A fixed seed makes every run try the same groups, so a reported round number can be
  // reproduced.
  unsigned seed = 4711;
  auto next = [&](double lo, double hi) {
    // The unsigned product wraps by design. Sixteen of its middle bits are scaled to lo..hi, both
    // ends included.
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * double((seed >> 8) & 0xFFFF) / 65535.0;
  };
  const double kHalfMillimetre = 0.0005 + 1e-9;  // the text keeps three decimals
  int written = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    const bool kept3 = round % 4 != 3;
    auto length = [&](double lo, double hi, double scale = 1000) {
      const double v = next(lo, hi);
      // With scale 1000 a value of 3.14159 becomes 3.142, which the text holds; an unrounded value
      // normally has decimals the writer must refuse.
      return kept3 ? std::round(v * scale) / scale : v;
    };
    // The ranges reach past what a record accepts, zero floors and negative heights among them, so
    // that refusals come up as well.
    CWindowGroup g = Group(int(next(0, 1100)), length(-11000, 11000), length(-100, 11000), length(-11000, 11000));
    g.m_strAppName = "KD_TAMBERWIN";
    g.m_idBlock = kept.m_idBlock;
    g.m_nNumber = int(next(0, 2000));
    g.m_dAngle = next(0, 6);
    g.m_dWindowWidth = length(-100, 11000);
    if (round % 3 == 0) {
      const int number = int(next(0, 11000));
      const double height = length(0, 11000), sill = length(-11000, 11000), width = length(0, 11000);
      // The override's window height is rounded to nine decimals instead of three, since its text
      // keeps more of them.
      CWindowGroupFloor f = Floor(number, height, sill, width, length(0, 11000, 1e9));
      g.m_floors.Add(f);
    }
    ClearEntityXdataApp(kept.m_idBlock, "KD_TAMBERWIN");
    ASSERT_TRUE(WriteWindowGroupXdata(kept));
    headless::BeginCapture();
    const bool ok = WriteWindowGroupXdata(g);
    CWindowGroup back;
    // Read even after a refusal: the block must then still give the kept record.
    const bool read = ReadWindowGroupXdata(kept.m_idBlock, back);
    const std::string out = headless::EndCapture();
    ASSERT_TRUE(read) << "round " << round << ": " << out;
    if (!ok) {
      ++refused;
      EXPECT_STREQ(keptHeader, Header(kept.m_idBlock)) << "round " << round;
      continue;
    }
    ++written;
    // This is the exact test; the looser comparisons after it help to show which value differs.
    EXPECT_TRUE(g.IsSameParams(back)) << "round " << round;
    EXPECT_EQ(g.m_nNumber, back.m_nNumber);
    EXPECT_EQ(g.m_nFloorCount, back.m_nFloorCount);
    EXPECT_NEAR(g.m_dHeightDiff, back.m_dHeightDiff, kHalfMillimetre);
    EXPECT_NEAR(g.m_dFloorHeight, back.m_dFloorHeight, kHalfMillimetre);
    EXPECT_NEAR(g.m_dSillHeight, back.m_dSillHeight, kHalfMillimetre);
    EXPECT_NEAR(g.m_dWindowWidth, back.m_dWindowWidth, kHalfMillimetre);
    ASSERT_EQ(g.m_floors.GetSize(), back.m_floors.GetSize());
    for (INT_PTR i = 0; i < g.m_floors.GetSize(); ++i) {
      EXPECT_EQ(g.m_floors[i].m_nFloor, back.m_floors[i].m_nFloor);
      EXPECT_NEAR(g.m_floors[i].m_dFloorHeight, back.m_floors[i].m_dFloorHeight, kHalfMillimetre);
      EXPECT_NEAR(g.m_floors[i].m_dSillHeight, back.m_floors[i].m_dSillHeight, kHalfMillimetre);
      EXPECT_NEAR(g.m_floors[i].m_dWindowWidth, back.m_floors[i].m_dWindowWidth, kHalfMillimetre);
    }
  }
  // Without a fair number of both outcomes the loop would say little about one half of the rule.
  EXPECT_GT(written, 20);
  EXPECT_GT(refused, 20);
}

// The extended data of one object holds at most 16383 bytes (2 per item and
// its text, 8 for a number). A group whose record fills them exactly is
// written and read back; one byte more is refused before anything is written,
// and the block keeps its previous record whole, header and overrides.
TEST(WindowGroup, RecordPastTheSizeOneObjectHoldsIsRefusedWhole) {
  kdhost::HostFixture host;
  CWindowGroup kept = Group(3, 0.3, 3, 0.9);
  kept.m_strAppName = "KD_TAMBERWIN";
  kept.m_nNumber = 1;
  kept.m_idBlock = AddWindowBlock(AcGePoint3d(0, 0, 0), kHalfPi);
  CWindowGroupFloor first = Floor(2, 3.3, 0.9, 1.5, 1.8);
  kept.m_floors.Add(first);
  ASSERT_TRUE(WriteWindowGroupXdata(kept));

  // Overrides "nnn|3|0.9|1.5|1.8" take 10 + 2 + 17 bytes, "nnnn|..." one more.
  CWindowGroup big = Group(1000, 0.3, 3, 0.9);
  big.m_strAppName = "KD_TAMBERWIN";
  big.m_nNumber = 2;
  big.m_idBlock = kept.m_idBlock;
  // The application name takes 2 + 12 bytes. The header takes 10 for its key and 2 plus 40
  // characters for its text, which makes 66 in all.
  const int fixed = (2 + 12) + (10 + 2 + FormatWindowGroupHeader(big).GetLength());
  // The remaining 16317 bytes hold 562 overrides of 29 bytes and leave 19 over. Giving 19 of the
  // overrides a four-digit floor number uses those up, so the record comes to exactly 16383.
  const int n = (16383 - fixed) / 29, longer = 16383 - fixed - 29 * n;
  ASSERT_LT(longer, n);
  for (int i = 0; i < n; ++i) {
    CWindowGroupFloor f = Floor(i < longer ? 1000 + i : 100 + i, 3, 0.9, 1.5, 1.8);
    big.m_floors.Add(f);
  }
  // The last override must be one of the short ones, because past lengthens it by a digit below.
  ASSERT_EQ(17, FormatWindowGroupFloor(big.m_floors[n - 1]).GetLength());

  CString why;
  ASSERT_TRUE(WriteWindowGroupXdata(big, &why)) << (const char*)why;
  CWindowGroup back;
  ASSERT_TRUE(ReadWindowGroupXdata(big.m_idBlock, back));
  EXPECT_TRUE(big.IsSameParams(back));
  EXPECT_EQ(2, back.m_nNumber);

  ASSERT_TRUE(WriteWindowGroupXdata(kept));
  // Copied while big still fits exactly; big itself grows only when its turn comes in the loop.
  CWindowGroup past(big);
  past.m_floors[n - 1].m_nFloor = 1000 + n;  // one byte more
  for (CWindowGroup* g : {&past, &big}) {
    if (g == &big) {
      CWindowGroupFloor f = Floor(9999, 3, 0.9, 1.5, 1.8);
      for (int i = 0; i < 100; ++i) big.m_floors.Add(f);
    }
    // Emptied so that the reason from the previous pass cannot satisfy the search for the limit.
    why.Empty();
    EXPECT_FALSE(WriteWindowGroupXdata(*g, &why));
    EXPECT_NE(-1, why.Find("16383")) << (const char*)why;
    CWindowGroup now;
    ASSERT_TRUE(ReadWindowGroupXdata(kept.m_idBlock, now));
    EXPECT_TRUE(kept.IsSameParams(now));
    EXPECT_EQ(1, now.m_nNumber);
  }
}
