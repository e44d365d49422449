// Records of drawn result lines that the tip monitor here reads and the
// isochrones and the envelope inference above write, one definition each,
// written and read through DrawingRecords.h.
#pragma once

#include <afx.h>

#include "DrawingRecords.h"
#include "SettingsFiles.h"

// An isochrone's minutes ("TAMBER_MAPLINE", group 1070) under the key of its
// statistic: 10701 the day's total, 10702 the longest stretch. The runs draw
// levels between 0 and their period, a day at most (kMaxIsochroneMinutes).
constexpr int kIsochroneTotalKey = 10701;
constexpr int kIsochroneLongestKey = 10702;
extern const KdCodec<int> kIsochroneMinutesCodec;
extern const KdXdataItem<int> kIsochroneTotalRecord;
extern const KdXdataItem<int> kIsochroneLongestRecord;

// The record under the statistic's key; null for another key.
const KdXdataItem<int>* IsochroneMinutesRecord(int key);

// The minutes under one key: Missing, Read, or Damaged (minutes untouched,
// stored = the number as the line keeps it).
KdRecordRead ReadIsochroneMinutesUnder(const AcDbObjectId& id, int key, int& minutes, CString* stored = nullptr);
// The minutes under 10701, else under 10702 (key = the one read).
KdRecordRead ReadIsochroneMinutes(const AcDbObjectId& id, int& minutes, int* key = nullptr,
                                  CString* stored = nullptr);

// The mark of an envelope's extruded level outline ("kdblt" 10000, an empty
// text): the tip shows such an outline's height.
extern const KdXdataItem<KdMark> kLevelOutlineMark;
