// Automatic building names: the order, the numbers that skip names in use
// (case aside), the start name offered, naming all or the related ones and
// their labels.
#include "BuildingNaming.h"

#include <gtest/gtest.h>

#include "BuildingNames.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "dbents.h"

using namespace engine_test;

namespace {

CString NameOf(AcDbObjectId id) {
  CString name;
  ReadBuildingName(id, name);
  return name;
}

CBuildingRecord Read(AcDbObjectId id) {
  CBuildingRecord r;
  EXPECT_TRUE(r.ReadFromEntity(id));
  return r;
}

int LabelCount() {
  AcDbObjectIdArray ids;
  return GetObjIdArrOnLayer("KD_RZ_JZBG", ids, "TEXT");
}

class BuildingNamingTest : public StandInPanelTest {};

}  // namespace

TEST_F(BuildingNamingTest, NumbersSkipNamesInUseIgnoringCase) {
  AcDbObjectId used1 = AddBox(0, 100, 10, 110, 0, 10), used3 = AddBox(20, 100, 30, 110, 0, 10);
  WriteBuildingName(used1, "a-1");
  WriteBuildingName(used3, "A-3");
  // Naming order: the higher lowest point first; level ones left to right.
  AcDbObjectId low = AddBox(0, 0, 10, 10, 0, 10);
  AcDbObjectId right = AddBox(40, 50, 50, 60, 0, 10);
  AcDbObjectId left = AddBox(20, 50, 30, 60, 0, 10);
  CBuildingRecordArray all, unnamed;
  for (AcDbObjectId id : {used1, used3, low, right, left}) all.Add(Read(id));
  for (int i : {2, 3, 4}) unnamed.Add(all[i]);
  EXPECT_TRUE(IsBuildingNameUsed(all, "A-1"));
  EXPECT_FALSE(IsBuildingNameUsed(all, "A-2"));

  NameRelatedBuildings(unnamed, all, "A");
  EXPECT_EQ("A-2", NameOf(left));
  EXPECT_EQ("A-4", NameOf(right));
  EXPECT_EQ("A-5", NameOf(low));
  EXPECT_EQ("a-1", NameOf(used1));
  EXPECT_EQ(3, LabelCount());  // the newly named only
}

TEST_F(BuildingNamingTest, NamingAllLabelsEveryBuilding) {
  AcDbObjectId named = AddBox(0, 0, 10, 10, 0, 10);
  WriteBuildingName(named, "K-1");
  AcDbObjectId a = AddBox(20, 20, 30, 30, 0, 10), b = AddBox(20, 0, 30, 10, 0, 10);
  AcDbObjectIdArray ids;
  CBuildingRecordArray all;
  for (AcDbObjectId id : {named, a, b}) all.Add(Read(id));
  NameAllBuildings(all, "K");
  EXPECT_EQ("K-2", NameOf(a));
  EXPECT_EQ("K-3", NameOf(b));
  EXPECT_EQ(3, LabelCount());
  // Again: named buildings get a further label each time.
  for (INT_PTR i = 0; i < all.GetSize(); ++i) all[i].m_strName = NameOf(all[i].m_id);
  NameAllBuildings(all, "K");
  EXPECT_EQ(6, LabelCount());
  // A label sits at the outline's box centre with the name, middle centred.
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_JZBG", labels, "TEXT");
  CString text;
  GetEntData(labels[1], 1, text);
  AcGePoint3d at;
  GetEntData(labels[1], 11, at);
  EXPECT_EQ("K-2", text);
  EXPECT_DOUBLE_EQ(25, at.x);
  EXPECT_DOUBLE_EQ(25, at.y);
}

TEST_F(BuildingNamingTest, StartNameFromTheFirstNamedBuilding) {
  EXPECT_EQ("A", DefaultStartName());
  AcDbObjectId blank = AddBox(0, 0, 10, 10, 0, 10);
  WriteBuildingName(blank, " ");
  EXPECT_EQ("A", DefaultStartName());
  AcDbObjectId first = AddBox(20, 0, 30, 10, 0, 10);
  AddBox(40, 0, 50, 10, 0, 10);
  WriteBuildingName(first, "B-7");
  EXPECT_EQ("B", DefaultStartName());
  WriteBuildingName(first, "K12");
  EXPECT_EQ("K12", DefaultStartName());
  // Labels only for named outlines on the outline layer.
  AcDbObjectId elsewhere = AddBox(0, 50, 10, 60, 0, 10, "0");
  WriteBuildingName(elsewhere, "X-1");
  AcDbObjectIdArray ids;
  ids.append(elsewhere);
  ids.append(AddBox(20, 50, 30, 60, 0, 10));
  DrawBuildingNameLabels(ids);
  EXPECT_EQ(0, LabelCount());
}
