// The single-point analysis run (the LISP function ptanalyse, reached from
// the panel's c:spfx after its guards): obstructions (asked on the first run,
// then kept by the single-point window), one marker block, number text and
// result row per accepted pick, and one analysis-log entry per run.
//
// Drawing data per accepted point, on layer KD_RZ_SFX: the block reference
// "sptamber" (scale 2u, raised to the test height in metres) carrying
// ztamberlux keys 10001-10007 and 10701, and the number text (height 1.5u)
// carrying ztamberspbh 10001. USERI1 keeps the last number of the drawing.
#pragma once

#include <afx.h>

#include "Codec.h"
#include "dbid.h"

// Layer, block and extended-data names of the single-point results.
constexpr const char* kSinglePointLayer = "KD_RZ_SFX";
constexpr const char* kSinglePointBlock = "sptamber";
constexpr const char* kSinglePointApp = "ztamberlux";
constexpr const char* kSinglePointNumberApp = "ztamberspbh";

// A marker's record: the texts of keys 10001-10007 and the number 10701
// (group 1070, a 16-bit integer). The interval texts (cumulative and longest
// run, "h:mm(hh:mm - hh:mm ...)") hold times of the day, as the run's steps
// give them.
struct SinglePointMarkerRecord {
  CString cumulative, longest, unlit, span, periodStart, periodEnd, basis;
  int number = 0;
};
// Bytes: the marker's items as it keeps them (KdFormatAppItems): the seven
// texts, then the number.
extern const KdCodec<SinglePointMarkerRecord> kSinglePointMarkerCodec;
// Replaces the marker's record whole, when it reads back equal; false (why
// set, nothing written) otherwise.
bool WriteSinglePointMarker(const AcDbObjectId& marker, const SinglePointMarkerRecord& record, CString* why);
// The marker's record as the codec takes it (a key missing reads as an empty
// text); false with why when the codec refuses it.
bool ReadSinglePointMarker(const AcDbObjectId& marker, SinglePointMarkerRecord& record, CString& why);

// The run; RTNORM in every case.
int RunSinglePointAnalysis();

// The unlit minutes of the period: the span minus the minutes of a
// cumulative text "h:mm" (what key 10003 holds).
int UnlitMinutes(int span, const CString& cumulativeText);
