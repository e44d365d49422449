// Every drawing record's codec: random values over its writers' range are
// formatted and read back equal; random bytes near what the writers write,
// when the codec takes them, format and read back equal too.
#include "RecordCodecs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A formatted value with a few bytes changed, cut or doubled.
std::string Mutated(std::string bytes, std::mt19937_64& random) {
  static const char kBytes[] = "0123456789-+.,|:()\n eE\xB0";
  std::uniform_int_distribution<int> pick(0, sizeof kBytes - 2);
  const int changes = int(random() % 4) + 1;
  for (int i = 0; i < changes && !bytes.empty(); ++i) {
    const size_t at = random() % bytes.size();
    switch (random() % 3) {
      case 0: bytes[at] = kBytes[pick(random)]; break;
      case 1: bytes.erase(at, 1); break;
      default: bytes.insert(at, 1, kBytes[pick(random)]); break;
    }
  }
  return bytes;
}

}  // namespace

TEST(RecordCodecs, RandomValuesAndBytesReadBackEqual) {
  std::vector<KdCodecEntry> entries;
  AddRecordCodecs(entries);
  ASSERT_FALSE(entries.empty());
  std::mt19937_64 random(55);
  for (const KdCodecEntry& e : entries) {
    for (int i = 0; i < 3000; ++i) {
      CString why;
      ASSERT_TRUE(e.roundTripRandomValue(random, why)) << e.name << ": " << (const char*)why;
    }
  }
  // Bytes near the writers' own.
  std::mt19937_64 values(56);
  std::vector<std::string> seeds;
  for (int i = 0; i < 200; ++i) {
    seeds.push_back(kShadowBothTimesCodec.format(RandomShadowBothTimes(values)));
    seeds.push_back(kWindowGroupCodec.format(RandomWindowGroup(values)));
    seeds.push_back(kSinglePointMarkerCodec.format(RandomSinglePointMarker(values)));
  }
  for (const KdCodecEntry& e : entries)
    for (const std::string& seed : seeds)
      for (int i = 0; i < 20; ++i) {
        CString why;
        ASSERT_TRUE(e.roundTripBytes(Mutated(seed, random), why)) << e.name << ": " << (const char*)why;
      }
}

// The other basis of a step reaches beyond the day on both sides, within
// what the reader takes: 17:00 true solar time at 10 deg E is after 24:00
// Beijing time, early Beijing times at 0 deg E come before 0:00 true solar
// time.
TEST(RecordCodecs, ShadowTimesOfTheOtherBasisLeaveTheDay) {
  std::mt19937_64 random(57);
  int below = 0, above = 0;
  for (int i = 0; i < 20000; ++i) {
    const ShadowBothTimes t = RandomShadowBothTimes(random);
    for (int m : {t.beijing, t.solar}) {
      ASSERT_GE(m, kMinOtherBasisMinute);
      ASSERT_LE(m, kMaxOtherBasisMinute);
      below += m < 0;
      above += m > 24 * 60;
    }
  }
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
  ShadowBothTimes back;
  CString why;
  EXPECT_TRUE(kShadowBothTimesCodec.parse("1460,1020", back, why)) << (const char*)why;
  EXPECT_EQ(1460, back.beijing);
  EXPECT_FALSE(kShadowBothTimesCodec.parse("1460,", back, why));
  EXPECT_FALSE(kShadowBothTimesCodec.parse(std::to_string(kMaxOtherBasisMinute + 1) + ",0", back, why));
  EXPECT_FALSE(kShadowBothTimesCodec.parse(std::string("0,") + std::to_string(kMinOtherBasisMinute - 1), back, why));
}
