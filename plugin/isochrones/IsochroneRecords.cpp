/*
 * Feeds the round-trip test with random values for the isochrone records. Each entry pairs a
 * record's codec with a generator confined to values that the record's writer can produce, and the
 * caller's list is only appended to.
 */
#include "IsochroneRecords.h"

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>

#include "FacadeIsochrones.h"
#include "FacadeUnfold.h"
#include "LabelRecords.h"
#include "ResultLineRecords.h"
#include "acutads.h"

void AddIsochroneRecordCodecs(std::vector<KdCodecEntry>& out) {
  out.push_back(KdMakeCodecEntry<int>(kIsochroneMinutesCodec, [](std::mt19937_64& random) {
    return std::uniform_int_distribution<int>(0, kMaxIsochroneMinutes)(random);
  }));
  // The direction of a wall from one point to another, a hair below the X
  // axis among them (acutAngle then gives a full turn).
  out.push_back(KdMakeCodecEntry<double>(kFacadeAngleCodec, [](std::mt19937_64& random) {
    std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
    ads_point from = {coordinate(random), coordinate(random), 0}, to = {coordinate(random), coordinate(random), 0};
    // About one draw in four forces the case just below the axis. The start's y must be 0, because
    // added to an ordinary coordinate the 1e-300 would be lost in rounding.
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
      from[1] = 0;
      to[0] = from[0] + 1;
      to[1] = -1e-300;
    }
    return acutAngle(from, to);
  }));
  // Half the draws give the empty key; 64 bits need at most 16 hex digits, so 20 bytes suffice.
  out.push_back(KdMakeCodecEntry<std::string>(kFacadeKeyRecord.codec, [](std::mt19937_64& random) {
    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) return std::string();
    char key[20];
    std::snprintf(key, sizeof key, "%" PRIX64, uint64_t(random()));
    return std::string(key);
  }));
  out.push_back(KdMakeCodecEntry<KdMark>(kUnfoldedMark.codec, [](std::mt19937_64&) { return KdMark(); }));
}
