// The period of a maximum-shadow outline ("MaxShadow" 10000, group 1000),
// written by the maximum shadow range and shown by the tip in the panel's
// time basis.
#pragma once

#include <string>

#include "DrawingRecords.h"

// Bytes: "<Beijing text>,<true-solar text>", parted at the first ','; a text
// without ',' is one text for either basis (oneText, held in beijing).
struct MaxShadowRange {
  std::string beijing;
  std::string solar;
  bool oneText = false;
};
extern const KdCodec<MaxShadowRange> kMaxShadowRangeCodec;
extern const KdXdataItem<MaxShadowRange> kMaxShadowRecord;

// The text of the range in the basis (Beijing time when beijing is set).
const std::string& MaxShadowText(const MaxShadowRange& range, bool beijing);
