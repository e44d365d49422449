// Entity data, keyed extended data, layers and creation on a headless drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "acedhost.h"
#include "razod60.h"
#include "DxfCheck.h"

namespace {

// Checks entity groups, keyed extended data, layers and host variables by writing through the
// library and reading back. Each test gets its own host drawing from the fixture. The extended
// data test also saves to a temporary DXF file and loads it into a second database, where
// ModelSpace finds the entity again. Layer and variable checks run in sequence on one drawing, so
// each expected value depends on the calls before it.
std::string TempPath(const char* name) {
  std::string dir = testing::TempDir();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

// Ids of model space of a database, in order.
AcDbObjectIdArray ModelSpace(AcDbDatabase* db) {
  AcDbObjectIdArray ids;
  AcDbBlockTable* bt = nullptr;
  // A failure here gives an empty list, which the caller's length check reports.
  if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return ids;
  AcDbBlockTableRecord* ms = nullptr;
  bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
  // The table can be closed as soon as the record has been fetched; the record stays open by
  // itself.
  bt->close();
  if (!ms) return ids;
  AcDbBlockTableRecordIterator* it = nullptr;
  ms->newIterator(it);
  for (; it && !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    ids.append(id);
  }
  // The iterator is allocated by newIterator and belongs to the caller.
  delete it;
  ms->close();
  return ids;
}

class Drawing : public testing::Test {
protected:
  kdhost::HostFixture host;
};

}  // namespace

TEST_F(Drawing, EntityDataReadsAndWritesGroups) {
  AcDbObjectId line;
  ASSERT_TRUE(MakeLine(AcGePoint3d(0, 0, 1), AcGePoint3d(10, 0, 1), line));
  CString s;
  AcGePoint3d p;
  int colour = 0;
  double d = 0;
  ASSERT_TRUE(GetEntData(line, 0, s));
  EXPECT_STREQ((LPCTSTR)s, "LINE");
  // Group 11 is a line's end point, with its height.
  ASSERT_TRUE(GetEntData(line, 11, p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(10, 0, 1)));
  ASSERT_TRUE(GetEntData(line, 62, colour));
  EXPECT_EQ(colour, 256);  // by layer
  EXPECT_FALSE(GetEntData(line, 40, d));  // a line has no height
  EXPECT_FALSE(GetEntData(AcDbObjectId::kNull, 0, s));

  ASSERT_TRUE(SetEntData(line, 62, 3));
  // Now the group is really in the list, so the by-layer default no longer applies.
  ASSERT_TRUE(GetEntData(line, 62, colour));
  EXPECT_EQ(colour, 3);
  ASSERT_TRUE(SetEntData(line, 10, AcGePoint3d(1, 2, 3)));
  ASSERT_TRUE(GetEntData(line, 10, p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 2, 3)));
  ASSERT_TRUE(SetEntData(line, 48, 0.05));  // linetype scale
  ASSERT_TRUE(GetEntData(line, 48, d));
  EXPECT_DOUBLE_EQ(d, 0.05);
  ASSERT_TRUE(SetEntThickness(line, 4.5));
  ASSERT_TRUE(GetEntData(line, 39, d));
  EXPECT_DOUBLE_EQ(d, 4.5);

  ASSERT_TRUE(SetLayer(line, "KD_RZ_LK"));
  ASSERT_TRUE(GetLayerFromObjId(line, s));
  EXPECT_STREQ((LPCTSTR)s, "KD_RZ_LK");
  AcDbObjectIdArray onLayer;
  // The lower-case name must still find the layer.
  EXPECT_EQ(GetObjIdArrOnLayer("kd_rz_lk", onLayer), 1);
  // The third argument limits the kind of entity, and the line on that layer is no TEXT.
  EXPECT_EQ(GetObjIdArrOnLayer("KD_RZ_LK", onLayer, "TEXT"), 0);
}

TEST_F(Drawing, KeyedXdataHoldsAllKindsUnderOneApplication) {
  AcDbObjectId line;
  ASSERT_TRUE(MakeLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), line));
  ASSERT_TRUE(SetXdata(line, "KD_RZ_WDDG", 10001, 1000, "5.5"));
  ASSERT_TRUE(SetXdata(line, "KD_RZ_WDDG", 10701, 1070, 480));
  ASSERT_TRUE(SetXdata(line, "KD_RZ_WDDG", 10002, 1040, 12.25));
  ASSERT_TRUE(SetXdata(line, "KD_RZ_WDDG", 10101, 1010, AcGePoint3d(1, 2, 3)));
  // The same key as above under another application; both values must live side by side.
  ASSERT_TRUE(SetXdata(line, "TAMBER_MAPLINE", 10701, 1070, 60));
  // Rewriting a key replaces its value only.
  ASSERT_TRUE(SetXdata(line, "KD_RZ_WDDG", 10701, 1070, 490));
  // Values that do not fit: a 16-bit group, a key out of range.
  EXPECT_FALSE(SetXdata(line, "KD_RZ_WDDG", 10703, 1070, 70000));
  EXPECT_FALSE(SetXdata(line, "KD_RZ_WDDG", 40000, 1000, "x"));

  CString s;
  int i = 0;
  double d = 0;
  AcGePoint3d p;
  EXPECT_TRUE(GetXdata(line, "KD_RZ_WDDG", 10001, 1000, s));
  EXPECT_STREQ((LPCTSTR)s, "5.5");
  EXPECT_TRUE(GetXdata(line, "KD_RZ_WDDG", 10701, 1070, i));
  EXPECT_EQ(i, 490);
  EXPECT_TRUE(GetXdata(line, "KD_RZ_WDDG", 10002, 1040, d));
  EXPECT_DOUBLE_EQ(d, 12.25);
  EXPECT_TRUE(GetXdata(line, "KD_RZ_WDDG", 10101, 1010, p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 2, 3)));
  // Still 60, so rewriting the key to 490 above stayed within its own application.
  EXPECT_TRUE(GetXdata(line, "TAMBER_MAPLINE", 10701, 1070, i));
  EXPECT_EQ(i, 60);
  // Missing key, missing application, value of another kind.
  EXPECT_FALSE(GetXdata(line, "KD_RZ_WDDG", 10702, 1070, i));
  EXPECT_FALSE(GetXdata(line, "jzwname", 10001, 1000, s));
  // Key 10001 holds a string, and asking for it as 1070 must fail rather than convert.
  EXPECT_FALSE(GetXdata(line, "KD_RZ_WDDG", 10001, 1070, i));

  // The layout survives a DXF round trip.
  std::string path = TempPath("razod60_xdata.dxf");
  ASSERT_EQ(host.Database()->dxfOut(path.c_str()), Acad::eOk);
  AcDbDatabase back(false, true);
  ASSERT_EQ(back.dxfIn(path.c_str()), Acad::eOk) << back.lastDxfError();
  AcDbObjectIdArray ids = ModelSpace(&back);
  // The test made one line, so ids[0] can only be that line.
  ASSERT_EQ(ids.length(), 1);
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenObject(obj, ids[0], AcDb::kForRead), Acad::eOk);
  // Bound to the loaded database, since the object belongs to it and not to the host's drawing.
  ArxDbgAppXdata xd("KD_RZ_WDDG", &back);
  ASSERT_EQ(xd.getXdata(obj), Acad::eOk);
  // The data has been copied into xd, so the object can be closed before the values are read.
  obj->close();
  EXPECT_TRUE(xd.getString(10001, s));
  EXPECT_STREQ((LPCTSTR)s, "5.5");
  EXPECT_TRUE(xd.getInteger(10701, i));
  EXPECT_EQ(i, 490);
  EXPECT_TRUE(xd.getReal(10002, d));
  EXPECT_DOUBLE_EQ(d, 12.25);
  EXPECT_TRUE(xd.getPoint(10101, p));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 2, 3)));

  EXPECT_EQ("", KdDxfCheck(path));
}

TEST_F(Drawing, LayersAndHostVariables) {
  ASSERT_EQ(AddNewLayer("KD_RZ_SHADE"), 0);
  CString layer;
  ASSERT_TRUE(GetSysVar("CLAYER", layer));
  // Adding a layer also makes it current.
  EXPECT_STREQ((LPCTSTR)layer, "KD_RZ_SHADE");
  ASSERT_TRUE(CKDLayer::MakeLayer("KD_RZ_SML", 151, "continuous", -3));
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ((LPCTSTR)layer, "KD_RZ_SML");
  CStringArray names;
  ASSERT_TRUE(KdUtils::GetSymTable(names));
  // Layer 0 plus the two layers made above.
  EXPECT_EQ(names.GetSize(), 3);
  EXPECT_TRUE(SetLayerOnOff("*", true));
  EXPECT_TRUE(CKDLayer::SetIsLocked("KD_RZ_SHADE", true));
  EXPECT_FALSE(CKDLayer::SetIsLocked("NOPE", true));

  // Set0 answers the layer and silences the echo; Set1 puts both back.
  SetSysVar("CMDECHO", 1);
  CString saved = Set0();
  EXPECT_STREQ((LPCTSTR)saved, "KD_RZ_SML");
  EXPECT_EQ(GetSysVar("CMDECHO"), 0);
  EXPECT_EQ(GetSysVar("OSMODE"), 0);
  // Moves away from the saved layer, otherwise Set1 would have nothing to put back.
  AddNewLayer("0");
  Set1(saved);
  GetSysVar("CLAYER", layer);
  EXPECT_STREQ((LPCTSTR)layer, "KD_RZ_SML");
  EXPECT_EQ(GetSysVar("CMDECHO"), 1);
  EXPECT_EQ(GetSysVar("OSMODE"), 4133);

  SetSysVar("OSMODE", 7);
  CString state = SaveVar();
  SetSysVar("OSMODE", 0);
  // Both variables change after the state was taken, so RestoreVar has to bring back each one.
  SetSysVar("PICKBOX", 9);
  RestoreVar(state);
  EXPECT_EQ(GetSysVar("OSMODE"), 7);
  EXPECT_EQ(GetSysVar("PICKBOX"), 3);
  // An unknown variable name is refused.
  EXPECT_FALSE(SetSysVar("NO_SUCH_VAR", 1));
}
