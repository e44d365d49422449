// The codecs of the analysis log's Xrecords (every record class, the
// counters, the index strings) with generators over their writers' range,
// for the round-trip property test.
#pragma once

#include <random>
#include <vector>

#include "AssayLogInference.h"
#include "AssayLogRecords.h"
#include "Codec.h"

// Random records as their writers fill them, over the range of the panel's
// and the windows' values.
CGeneralAssayLog RandomGeneralAssayLog(std::mt19937_64& random);
CHeightAssayLog RandomHeightAssayLog(std::mt19937_64& random);

void AddAssayLogCodecs(std::vector<KdCodecEntry>& out);
