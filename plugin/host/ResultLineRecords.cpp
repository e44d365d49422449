/*
 * Reads an isochrone's minutes back from an entity's xdata. A key picks one of two record
 * definitions with a common codec, the raw bytes under it are fetched, and the codec decides
 * whether they are a usable number; the combined read tries the keys in turn.
 */
#include "ResultLineRecords.h"

const KdCodec<int> kIsochroneMinutesCodec = KdWholeNumberCodec<0, kMaxIsochroneMinutes>("TAMBER_MAPLINE");
const KdXdataItem<int> kIsochroneTotalRecord = {"TAMBER_MAPLINE", kIsochroneTotalKey, 1070, kIsochroneMinutesCodec};
const KdXdataItem<int> kIsochroneLongestRecord = {"TAMBER_MAPLINE", kIsochroneLongestKey, 1070,
                                                  kIsochroneMinutesCodec};

const KdXdataItem<KdMark> kLevelOutlineMark = {"kdblt", 10000, 1000, KdMarkCodec("kdblt")};

const KdXdataItem<int>* IsochroneMinutesRecord(int key) {
  if (key == kIsochroneTotalKey) return &kIsochroneTotalRecord;
  if (key == kIsochroneLongestKey) return &kIsochroneLongestRecord;
  return nullptr;
}

KdRecordRead ReadIsochroneMinutesUnder(const AcDbObjectId& id, int key, int& minutes, CString* stored) {
  const KdXdataItem<int>* record = IsochroneMinutesRecord(key);
  if (record == nullptr) return KdRecordRead::Missing;
  std::string bytes;
  if (!KdReadXdataItemBytes(id, record->app, record->key, record->group, bytes)) return KdRecordRead::Missing;
  // Parsed into a local, so a damaged record cannot overwrite the caller's minutes.
  int value = 0;
  CString why;
  if (!record->codec.parse(bytes, value, why)) {
    if (stored) *stored = bytes.c_str();
    return KdRecordRead::Damaged;
  }
  minutes = value;
  return KdRecordRead::Read;
}

KdRecordRead ReadIsochroneMinutes(const AcDbObjectId& id, int& minutes, int* key, CString* stored) {
  for (int k : {kIsochroneTotalKey, kIsochroneLongestKey}) {
    const KdRecordRead read = ReadIsochroneMinutesUnder(id, k, minutes, stored);
    // Only a missing record moves on to the next key. A damaged total ends the search, so a good
    // longest value beside it is not taken in its place.
    if (read == KdRecordRead::Missing) continue;
    if (key) *key = k;
    return read;
  }
  return KdRecordRead::Missing;
}
