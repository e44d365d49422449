// The codecs of the building model's drawing records (unit mark, building
// name, roof point, wall mark, number labels, height labels' building) with
// generators over their writers' range, for the round-trip property test.
#pragma once

#include <vector>

#include "Codec.h"

void AddModelRecordCodecs(std::vector<KdCodecEntry>& out);
