// The single-point marker's record ("ztamberlux" on the marker block),
// read by the tip here, the analysis log's routines, the single-point table
// and the run that writes it: one codec for all of them.
#pragma once

#include <afx.h>

#include "Codec.h"
#include "dbid.h"

constexpr const char* kSinglePointApp = "ztamberlux";

// A marker's record: the texts of keys 10001-10007 and the number 10701
// (group 1070, a 16-bit integer). The interval texts (cumulative and longest
// run, "h:mm(hh:mm - hh:mm ...)") hold times of the day, as the run's steps
// give them.
struct SinglePointMarkerRecord {
  CString cumulative, longest, unlit, span, periodStart, periodEnd, basis;
  int number = 0;
};
// The keys of the seven texts, in the record's order, and of the number.
extern const int kSinglePointMarkerTextKeys[7];
extern CString SinglePointMarkerRecord::*const kSinglePointMarkerTexts[7];
constexpr int kSinglePointMarkerNumberKey = 10701;

// Bytes: the marker's items as it keeps them (KdFormatAppItems): the seven
// texts, then the number.
extern const KdCodec<SinglePointMarkerRecord> kSinglePointMarkerCodec;

// The marker's record as the codec takes it (a key missing reads as an empty
// text, a missing number as 0); false with why when the codec refuses it.
bool ReadSinglePointMarker(const AcDbObjectId& marker, SinglePointMarkerRecord& record, CString& why);
// Whether the object carries a marker's record at all (its first text).
bool HasSinglePointMarker(const AcDbObjectId& marker);
