/*
 * Turns the single-point marker's extended data into a record and back through one codec. Reading
 * fetches the object's items as bytes and hands them to the codec's parse step; comparing formats
 * both records and compares the bytes. Two parallel tables drive both directions, so entry i of
 * the key table must belong to entry i of the member table.
 */
#include "SinglePointRecords.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "DictStorage.h"
#include "DrawingRecords.h"
#include "SettingsFiles.h"
#include "TimeText.h"
#include "razod60.h"

const int kSinglePointMarkerTextKeys[7] = {10001, 10002, 10003, 10004, 10005, 10006, 10007};

CString SinglePointMarkerRecord::*const kSinglePointMarkerTexts[7] = {
    &SinglePointMarkerRecord::cumulative,  &SinglePointMarkerRecord::longest,
    &SinglePointMarkerRecord::unlit,       &SinglePointMarkerRecord::span,
    &SinglePointMarkerRecord::periodStart, &SinglePointMarkerRecord::periodEnd,
    &SinglePointMarkerRecord::basis};

namespace {

// The bytes are the marker's items as it keeps them (KdFormatAppItems).
std::string FormatMarker(const SinglePointMarkerRecord& r) {
  KdAppItems app{kSinglePointApp, {}};
  // For i = 2 this writes the unlit text under key 10003.
  for (int i = 0; i < 7; ++i)
    app.items.push_back({kSinglePointMarkerTextKeys[i], 1000, (const char*)(r.*kSinglePointMarkerTexts[i])});
  app.items.push_back({kSinglePointMarkerNumberKey, 1070, std::to_string(r.number)});
  return KdFormatAppItems({app});
}

// A key missing reads as an empty text (the number as 0), as markers of
// earlier runs hold them.
bool ParseMarker(const std::string& bytes, SinglePointMarkerRecord& r, CString& why) {
  std::vector<KdAppItems> apps;
  if (!KdParseAppItems(bytes, apps, why)) return false;
  const KdAppItems* marker = nullptr;
  for (const KdAppItems& a : apps) {
    // The name is compared without regard to case; one foreign application refuses the whole
    // marker.
    if (_stricmp(a.app.c_str(), kSinglePointApp) != 0) {
      why = "单点数据有其他应用的数据";
      return false;
    }
    marker = &a;
  }
  const KdAppItems none{};
  // With no items at all the loop still runs, giving empty texts and number 0.
  if (!marker) marker = &none;
  for (int i = 0; i < 7; ++i) {
    const KdKeyedItem* it = KdFindKeyedItem(*marker, kSinglePointMarkerTextKeys[i]);
    // An item under the right key but of another group counts as missing.
    r.*kSinglePointMarkerTexts[i] = it && it->group == 1000 ? it->value.c_str() : "";
  }
  const KdKeyedItem* number = KdFindKeyedItem(*marker, kSinglePointMarkerNumberKey);
  r.number = number && number->group == 1070 ? std::atoi(number->value.c_str()) : 0;
  // The interval texts hold times of the day.
  CUIntArray minutes;
  // The record is already filled when this refuses it, so its contents mean nothing after false.
  // The minutes are not used further.
  if (!ParseIntervalText(r.cumulative, minutes) || !ParseIntervalText(r.longest, minutes)) {
    why = "日照时间段不在一天之内";
    return false;
  }
  return true;
}

bool SameMarker(const SinglePointMarkerRecord& a, const SinglePointMarkerRecord& b) {
  return FormatMarker(a) == FormatMarker(b);
}

}  // namespace

const KdCodec<SinglePointMarkerRecord> kSinglePointMarkerCodec = {"ztamberlux", ParseMarker, FormatMarker,
                                                                   SameMarker};

bool ReadSinglePointMarker(const AcDbObjectId& marker, SinglePointMarkerRecord& record, CString& why) {
  std::string bytes;
  if (!KdReadAppItemsBytes(marker, {kSinglePointApp}, bytes)) {
    why = "单点标记无法读取";
    return false;
  }
  return kSinglePointMarkerCodec.parse(bytes, record, why);
}

// Looks for key 10001 alone, without parsing.
bool HasSinglePointMarker(const AcDbObjectId& marker) {
  CString text;
  return GetXdata(marker, kSinglePointApp, kSinglePointMarkerTextKeys[0], 1000, text) != 0;
}
