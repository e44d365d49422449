// Codecs of the time labels kept on shadow outlines and solar-cone rays, read
// by every layer (the tip monitor here, the step displays and the analyses
// above).
//
// A shadow outline carries its step minute in the run's time basis
// (TamberShadeTime 10701, group 1070) and the text "<Beijing>,<true solar>"
// (BjAndTamberTime 10000, group 1000). The minute of the other basis is the
// step minute moved by the place's time difference and held as it is, never
// wrapped into the day: 17:00 true solar time at 10 deg E is Beijing minute
// 1460, 02:00 Beijing time at 0 deg E is true-solar minute -360 or so.
#pragma once

#include <afx.h>

#include <string>

#include "Codec.h"
#include "DrawingRecords.h"
#include "dbid.h"

// Minutes of a step in the run's basis: the panel's clock times, a day.
constexpr int kMinStepMinute = 0;
constexpr int kMaxStepMinute = 24 * 60;
// Minutes of a step in the other basis: the day moved by the time difference
// of the panel's longitudes (0..180 deg E: 4 h to 8 h from the 120 deg E
// meridian, either way) and the equation of time (within half an hour, with
// the conversion's rounding).
constexpr int kOtherBasisSlack = 30;
constexpr int kMinOtherBasisMinute = kMinStepMinute - 8 * 60 - kOtherBasisSlack;
constexpr int kMaxOtherBasisMinute = kMaxStepMinute + 8 * 60 + kOtherBasisSlack;

// The two minutes of a BjAndTamberTime text. Each lies within the other
// basis's range (either may be the run's own). A text without a comma is one
// number in both bases.
struct ShadowBothTimes {
  int beijing = 0;
  int solar = 0;
};
extern const KdCodec<ShadowBothTimes> kShadowBothTimesCodec;

// The text "%d,%d" of the two minutes, formatted, read back and stored on the
// outline only when it reads back equal; false (nothing stored, why set)
// otherwise.
bool WriteShadowBothTimes(const AcDbObjectId& outline, const ShadowBothTimes& times, CString* why = nullptr);
// The outline's BjAndTamberTime text: false when it has none (present false)
// or when the text is not two minutes within range (present true, why set).
bool ReadShadowBothTimes(const AcDbObjectId& outline, ShadowBothTimes& times, bool& present, CString& why);

// The step minute of a shadow outline in the run's basis (TamberShadeTime
// 10701, group 1070): a whole number of the day.
extern const KdXdataItem<int> kShadeTimeRecord;

// The text of a solar-cone face or ray (tambercone 10000, group 1000), shown
// by the tip as stored.
extern const KdXdataItem<std::string> kConeTextRecord;
