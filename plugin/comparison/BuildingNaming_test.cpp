// Automatic building names: the order, the numbers that skip names in use
// (case aside), the start name offered, naming all or the related ones and
// their labels.
#include "BuildingNaming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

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

// A record whose outline's lowest point is (x, y), tagged by its name.
CBuildingRecord Keyed(double x, double y, const char* tag) {
  CBuildingRecord r;
  r.m_strName = tag;
  r.m_outline.append(AcGePoint3d(x + 3, y + 1, 0));
  r.m_outline.append(AcGePoint3d(x, y + 2, 0));
  r.m_outline.append(AcGePoint3d(x + 1, y, 0));
  return r;
}

CString Tags(const CBuildingRecordArray& records) {
  CString tags;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) tags += records[i].m_strName + " ";
  return tags;
}

// The order of the adjacent exchanges.
CString SortedTags(CBuildingRecordArray records, bool plain) {
  SortBuildingsForNaming(records, plain);
  return Tags(records);
}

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

// The sort by keys gives the adjacent exchanges' order: many equal levels and
// equal x (equal keys keep their order), and levels within 1e-7 of each
// other, where the exchanges are no strict order and the sort is theirs.
TEST(BuildingNamingOrder, SameOrderAsTheAdjacentExchanges) {
  std::mt19937 random(64);
  for (int round = 0; round < 40; ++round) {
    const bool nearLevels = round % 4 == 3;
    CBuildingRecordArray records;
    const int n = 1 + round * 3;
    for (int i = 0; i < n; ++i) {
      double y = 90.0 * (random() % 5) + 10.0 * (random() % 3);
      if (nearLevels && random() % 3 == 0) y += 1e-8 * (random() % 20);
      const double x = 100.0 * (random() % 4) + (random() % 2);
      records.Add(Keyed(x, y, std::to_string(i).c_str()));
    }
    EXPECT_EQ(SortedTags(records, true), SortedTags(records, false)) << "round " << round;
  }
  // Levels 0.5e-7 apart: the exchanges put the left one first, unlike y
  // descending.
  CBuildingRecordArray near;
  near.Add(Keyed(10, 0.5e-7, "right"));
  near.Add(Keyed(0, 0, "left"));
  EXPECT_EQ("left right ", SortedTags(near, false));
  // A level not a number: no exchange passes it.
  CBuildingRecordArray odd;
  for (double y : {0.0, std::nan(""), 2.0, 3.0}) odd.Add(Keyed(0, y, std::to_string(odd.GetSize()).c_str()));
  EXPECT_EQ("0 1 3 2 ", SortedTags(odd, false));
}
