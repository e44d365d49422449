// The codec of the comparison windows' settings files smlp.dat and mptcmp.dat
// (StoreyTableFiles.cpp), for the round-trip property test.
#pragma once

#include <vector>

#include "Codec.h"

void AddStoreySettingsCodecs(std::vector<KdCodecEntry>& out);
