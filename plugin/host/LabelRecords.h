// Records of result labels and isochrones read by several layers (the tip
// monitor here, the analyses, the isochrones and the log above), one
// definition each, written and read through DrawingRecords.h.
#pragma once

#include <random>
#include <vector>

#include "DrawingRecords.h"

// Minutes of a day that a lit duration holds.
constexpr int kMinLitMinutes = 0;
constexpr int kMaxLitMinutes = 24 * 60;

// A sample point's or label's lit minutes ("tamberluxtime"): the day's total
// (10701) and the longest stretch (10702), whole numbers of group 1070.
extern const KdXdataItem<int> kLitTotalRecord;
extern const KdXdataItem<int> kLitLongestRecord;

// Both items of a label, written together. The bytes are the items as the
// label keeps them (KdFormatAppItems): the two of "tamberluxtime", each value
// as its item's codec takes it.
struct LitMinutes {
  int total = 0;
  int longest = 0;
};
extern const KdCodec<LitMinutes> kLitMinutesCodec;
// Replaces the label's "tamberluxtime" data whole with 10701 and 10702 when
// both read back; false (nothing written, why names the label and the
// minutes) otherwise.
bool WriteLitMinutes(AcDbObjectId label, const LitMinutes& minutes, CString* why);

// The angle of the wall a facade result or isochrone stands on, in radians
// ("%f"; at most a full turn either way), key 10703 of "tamberluxtime" on
// facade labels and of "TAMBER_MAPLINE" on facade isochrones.
constexpr int kFacadeAngleItemKey = 10703;
extern const KdCodec<double> kFacadeAngleCodec;
extern const KdXdataItem<double> kLabelFacadeAngleRecord;     // "tamberluxtime"
extern const KdXdataItem<double> kIsochroneFacadeAngleRecord;  // "TAMBER_MAPLINE"
// The same direction within a full turn: an angle beyond a turn either way
// loses whole turns (fmod, exact); one within a turn is kept as it is.
double FacadeAngleWithinTurn(double radians);

// The facade key ("LMFLAG" 10009, a text of at most 255 bytes): empty on a
// facade label, which the unfold selects by it; on a facade picture's entity
// empty, or the handle text of the wall's first network line.
extern const KdXdataItem<std::string> kFacadeKeyRecord;

// What a facade label carries: its lit minutes, then the wall angle after
// them ("tamberluxtime" 10701, 10702, 10703), then the empty facade key
// ("LMFLAG" 10009). The bytes are these items as the label keeps them.
struct FacadeLabelRecords {
  LitMinutes minutes;
  double angle = 0;
};
extern const KdCodec<FacadeLabelRecords> kFacadeLabelCodec;
// Writes them when all read back (each application's data replaced whole,
// in one write); false (nothing written, why names the label and the value)
// otherwise.
bool WriteFacadeLabelRecords(AcDbObjectId label, const FacadeLabelRecords& records, CString* why);

// The number text of a single-point result: "ztamberspbh" 10001, the point's
// number in decimal, of the 16-bit range its marker holds it in.
extern const KdXdataItem<int> kSinglePointNumberRecord;

// The codecs above with generators over their writers' range, for the
// round-trip property test.
void AddLabelRecordCodecs(std::vector<KdCodecEntry>& out);
