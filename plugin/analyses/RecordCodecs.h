// The codecs of the records the plug-in keeps in drawings, each with a
// generator of the values its writers can produce, for the round-trip
// property test (Codec.h).
#pragma once

#include <random>
#include <vector>

#include "Codec.h"
#include "SinglePointRun.h"
#include "TimeLabelCodecs.h"
#include "WindowGroup.h"

void AddRecordCodecs(std::vector<KdCodecEntry>& out);

// A pair of step minutes as a shadow run writes it: a panel of 0..180 deg E,
// any day of the year, a step minute of the day in either basis and the other
// basis's minute converted as the panel converts it.
ShadowBothTimes RandomShadowBothTimes(std::mt19937_64& random);
// A window group as the window editors let it through: lengths within
// kMaxWindowLength, floors and numbers within their limits, a facing angle of
// a turn, up to 600 overrides.
CWindowGroup RandomWindowGroup(std::mt19937_64& random);
// A single-point marker as the run writes it: lit intervals of the day in
// the run's basis, the period, the basis, a number of the 16-bit group.
SinglePointMarkerRecord RandomSinglePointMarker(std::mt19937_64& random);
