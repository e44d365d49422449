// The codecs of the records that the shadow, cone and along-line runs keep
// in drawings, each with a generator of the values their writers produce,
// for the round-trip property test (Codec.h).
#pragma once

#include <vector>

#include "Codec.h"

// TamberShadeTime (a step minute of the day in the run's basis), MaxShadow
// (the period text over either basis's minutes), tambercone (a step's text)
// and shadowh (a plane height the prompt takes).
void AddAnalysisRecordCodecs(std::vector<KdCodecEntry>& out);
