// The id index answers as a walk of the list does: the first index of a
// repeated id, -1 for one not listed, the null id among the rest.
#include "IdIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

AcDbObjectId Id(int n) { return AcDbObjectId(reinterpret_cast<AcDbStub*>(std::intptr_t(n) * 16)); }

}  // namespace

TEST(IdIndex, FindsTheFirstIndexAsTheListDoes) {
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    AcDbObjectIdArray ids;
    const int n = round * 5, spread = 1 + round * 3;  // repeats when spread < n
    for (int i = 0; i < n; ++i) ids.append(Id((int)(random() % spread)));
    const CIdIndex index(ids);
    for (int v = 0; v <= spread; ++v) {
      EXPECT_EQ(ids.find(Id(v)), index.Find(Id(v))) << "round " << round << " id " << v;
      EXPECT_EQ(ids.contains(Id(v)), index.Contains(Id(v)));
    }
  }
  EXPECT_EQ(-1, CIdIndex().Find(AcDbObjectId()));
}

// Appending the new picks: the list and the count of repeats are those of the
// plain walk that asks the growing list for each pick.
TEST(IdIndex, AppendNewIdsAsThePlainWalk) {
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    AcDbObjectIdArray list, picked;
    const int spread = 1 + round;
    for (int i = 0; i < round; ++i) list.append(Id((int)(random() % spread)));
    for (int i = 0; i < 2 * round; ++i) picked.append(Id((int)(random() % (2 * spread))));
    AcDbObjectIdArray plain = list;
    int plainRepeats = 0;
    for (int i = 0; i < picked.length(); ++i) {
      if (plain.contains(picked[i]))
        ++plainRepeats;
      else
        plain.append(picked[i]);
    }
    const int repeats = AppendNewIds(list, picked);
    EXPECT_EQ(plainRepeats, repeats) << "round " << round;
    ASSERT_EQ(plain.length(), list.length()) << "round " << round;
    for (int i = 0; i < list.length(); ++i) EXPECT_EQ(plain[i], list[i]) << "round " << round << " at " << i;
  }
}
