/*
 * Adds four codec entries, each pairing a record's codec with a generator of random values within
 * the limits its writer keeps to. The values come from the same limits, and where there is one the
 * same formatting function, as the runs use, so a changed limit reaches the test as well.
 */
#include "AnalysisRecordCodecs.h"

#include <random>
#include <string>

#include "LineAnalysis.h"
#include "ShadowAnalysis.h"
#include "SolarCone.h"
#include "StoreyLimits.h"
#include "TimeLabelCodecs.h"

namespace {

// Both ends are included.
int Whole(std::mt19937_64& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

}  // namespace

void AddAnalysisRecordCodecs(std::vector<KdCodecEntry>& out) {
  out.push_back(KdMakeCodecEntry<int>(kShadeTimeRecord.codec, [](std::mt19937_64& random) {
    return Whole(random, kMinStepMinute, kMaxStepMinute);
  }));
  // Either basis's period ends, the other basis beyond the day as converted.
  out.push_back(KdMakeCodecEntry<MaxShadowRange>(kMaxShadowRecord.codec, [](std::mt19937_64& random) {
    auto minute = [&] { return Whole(random, kMinOtherBasisMinute, kMaxOtherBasisMinute); };
    // Four separate declarators fix the order of the draws, so one seed gives the same range each
    // time.
    const int a = minute(), b = minute(), c = minute(), d = minute();
    return MaxShadowRangeOf(a, b, c, d);
  }));
  out.push_back(KdMakeCodecEntry<std::string>(kConeTextRecord.codec, [](std::mt19937_64& random) {
    const CString text =
        SolarConeStepText(Whole(random, 0, 1) == 1, Whole(random, kMinStepMinute, kMaxStepMinute), Whole(random, 0, 1) == 1);
    return std::string((const char*)text);
  }));
  out.push_back(KdMakeCodecEntry<double>(kAffectedHeightRecord.codec, [](std::mt19937_64& random) {
    return std::uniform_real_distribution<double>(0, kMaxPlaneHeight)(random);
  }));
}
