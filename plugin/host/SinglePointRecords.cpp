#include "SinglePointRecords.h"

#include <string>

#include "DictStorage.h"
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

std::string FormatMarker(const SinglePointMarkerRecord& r) {
  std::string bytes;
  for (auto text : kSinglePointMarkerTexts) {
    bytes += (const char*)(r.*text);
    bytes += '\n';
  }
  CString number;
  number.Format("%d", r.number);
  return bytes + (const char*)number;
}

bool ParseMarker(const std::string& bytes, SinglePointMarkerRecord& r, CString& why) {
  if (bytes.find('\0') != std::string::npos) {
    why = "文字中有空字符";
    return false;
  }
  size_t from = 0;
  for (auto text : kSinglePointMarkerTexts) {
    const size_t end = bytes.find('\n', from);
    if (end == std::string::npos) {
      why = "单点数据不全";
      return false;
    }
    r.*text = bytes.substr(from, end - from).c_str();
    from = end + 1;
  }
  if (!ParseIntField(bytes.substr(from).c_str(), -32768, 32767, r.number)) {
    why = "单点编号不是 -32768 ~ 32767 之间的整数";
    return false;
  }
  // The interval texts hold times of the day.
  CUIntArray minutes;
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
  for (int key : kSinglePointMarkerTextKeys) {
    CString text;
    GetXdata(marker, kSinglePointApp, key, 1000, text);
    if (text.Find('\n') >= 0) {
      why = "单点数据有误";
      return false;
    }
    bytes += (const char*)text;
    bytes += '\n';
  }
  int number = 0;
  GetXdata(marker, kSinglePointApp, kSinglePointMarkerNumberKey, 1070, number);
  bytes += std::to_string(number);
  return kSinglePointMarkerCodec.parse(bytes, record, why);
}

bool HasSinglePointMarker(const AcDbObjectId& marker) {
  CString text;
  return GetXdata(marker, kSinglePointApp, kSinglePointMarkerTextKeys[0], 1000, text) != 0;
}
