// The codec of the report parameter files (.srp; ReportDlg.cpp), for the
// round-trip property test.
#pragma once

#include <vector>

#include "Codec.h"

void AddReportParamCodec(std::vector<KdCodecEntry>& out);
