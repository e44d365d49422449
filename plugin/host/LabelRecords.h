// Records of result labels and isochrones read by several layers (the tip
// monitor here, the analyses, the isochrones and the log above), one
// definition each, written and read through DrawingRecords.h.
#pragma once

#include "DrawingRecords.h"

// Minutes of a day that a lit duration holds.
constexpr int kMinLitMinutes = 0;
constexpr int kMaxLitMinutes = 24 * 60;

// A sample point's or label's lit minutes ("tamberluxtime"): the day's total
// (10701) and the longest stretch (10702), whole numbers of group 1070.
extern const KdXdataItem<int> kLitTotalRecord;
extern const KdXdataItem<int> kLitLongestRecord;

// The angle of the wall a facade result or isochrone stands on, in radians
// ("%f"; at most a full turn either way), key 10703 of "tamberluxtime" on
// facade labels and of "TAMBER_MAPLINE" on facade isochrones.
constexpr int kFacadeAngleItemKey = 10703;
extern const KdCodec<double> kFacadeAngleCodec;
extern const KdXdataItem<double> kLabelFacadeAngleRecord;     // "tamberluxtime"
extern const KdXdataItem<double> kIsochroneFacadeAngleRecord;  // "TAMBER_MAPLINE"
