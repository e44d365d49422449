/*
 * Converts the period of a maximum-shadow outline between its stored text and its texts for the
 * two time bases, and picks the one to show.
 */
#include "MaxShadowRecord.h"

#include "DictStorage.h"

namespace {

std::string FormatRange(const MaxShadowRange& r) { return r.oneText ? r.beijing : r.beijing + "," + r.solar; }

bool ParseRange(const std::string& bytes, MaxShadowRange& r, CString& why) {
  if (!KdTextAsSaved(bytes, why)) return false;
  if (bytes.size() > kMaxXdataBytes) {
    why.Format("文字超过 %u 字节", unsigned(kMaxXdataBytes));
    return false;
  }
  const size_t comma = bytes.find(',');
  r.oneText = comma == std::string::npos;
  // Without a comma, substr(0, npos) takes the whole text. "8:00,7:45" gives "8:00" and "7:45"; a
  // second comma stays in solar, so formatting restores the same bytes.
  r.beijing = bytes.substr(0, comma);
  r.solar = r.oneText ? std::string() : bytes.substr(comma + 1);
  return true;
}

bool SameRange(const MaxShadowRange& a, const MaxShadowRange& b) {
  return a.oneText == b.oneText && a.beijing == b.beijing && (a.oneText || a.solar == b.solar);
}

}  // namespace

const KdCodec<MaxShadowRange> kMaxShadowRangeCodec = {"MaxShadow", ParseRange, FormatRange, SameRange};
const KdXdataItem<MaxShadowRange> kMaxShadowRecord = {"MaxShadow", 10000, 1000, kMaxShadowRangeCodec};

const std::string& MaxShadowText(const MaxShadowRange& range, bool beijing) {
  return beijing || range.oneText ? range.beijing : range.solar;
}
