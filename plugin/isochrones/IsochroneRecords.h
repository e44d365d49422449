// The isochrones' drawing records for the round-trip property test.
#pragma once

#include <vector>

#include "Codec.h"

// The records with generators over their writers' range: the minutes (levels
// of 0 to a day), the facade angle (a wall's acutAngle, 0 to a full turn),
// the facade key (empty, or a handle's text) and the unfolded mark.
void AddIsochroneRecordCodecs(std::vector<KdCodecEntry>& out);
