#include "ModelRecordCodecs.h"

#include <cstdio>
#include <string>

#include "BuildingNames.h"
#include "HeightLabel.h"
#include "ModelRecords.h"
#include "RoofFaces.h"
#include "StoreyLimits.h"

namespace {

KdMark AnyMark(std::mt19937_64&) { return KdMark(); }

// A typed name (the prompt takes up to 511 bytes, any but NUL, and ends at
// the line's end) or an automatic one, "<prefix>-<k>".
std::string RandomName(std::mt19937_64& random) {
  std::uniform_int_distribution<int> length(0, 511), byte(1, 255), kind(0, 1), k(1, 100000);
  std::string s(size_t(length(random)), 'A');
  for (char& c : s)
    do c = char(byte(random));
    while (c == '\r' || c == '\n');
  if (kind(random) == 0) s = s.substr(0, 64) + "-" + std::to_string(k(random));
  return s;
}

// A handle as the host prints it: hexadecimal digits of up to 64 bits.
std::string RandomHandle(std::mt19937_64& random) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX", (unsigned long long)random());
  return text;
}

// Faces write (0, 0, 0); ridge lines (0, base, roof level), stored levels of
// either sign up to those of a millimetre drawing.
AcGePoint3d RandomRoofPoint(std::mt19937_64& random) {
  std::uniform_real_distribution<double> level(-kMaxStoredRoofLevel, kMaxStoredRoofLevel);
  if (std::uniform_int_distribution<int>(0, 3)(random) == 0) return AcGePoint3d(0, 0, 0);
  const double base = level(random);
  return AcGePoint3d(0, base, level(random));
}

}  // namespace

void AddModelRecordCodecs(std::vector<KdCodecEntry>& out) {
  out.push_back(KdMakeCodecEntry<KdMark>(kUnitMarkRecord.codec, AnyMark));
  out.push_back(KdMakeCodecEntry<std::string>(kBuildingNameRecord.codec, RandomName));
  out.push_back(KdMakeCodecEntry<AcGePoint3d>(kRoofPointRecord.codec, RandomRoofPoint));
  out.push_back(KdMakeCodecEntry<KdMark>(kWallMarkRecord.codec, AnyMark));
  out.push_back(KdMakeCodecEntry<int>(kNumberTextRecord.codec, [](std::mt19937_64& random) {
    return std::uniform_int_distribution<int>(1, kMaxPointNumber)(random);
  }));
  out.push_back(KdMakeCodecEntry<std::string>(kBuildHandleRecord.codec, RandomHandle));
}
