/*
 * Turns the time labels kept as xdata on shadow outlines and solar-cone entities into checked
 * values and back. The pair of minutes has its own parse, format and compare functions, bundled in
 * a codec that KdWriteChecked uses for writing; reading fetches the text and calls the same
 * parser. The two single-value records are only constants that the generic record functions work
 * from.
 */
#include "TimeLabelCodecs.h"

#include "DrawingRecords.h"
#include "SettingsFiles.h"
#include "razod60.h"

namespace {

const char* const kBothTimesApp = "BjAndTamberTime";
const int kBothTimesKey = 10000;

// "600" gives 600 for both times, "1460,1200" one each. After a refusal out may already hold the
// first number, so callers go by the return value.
bool ParseBothTimes(const std::string& bytes, ShadowBothTimes& out, CString& why) {
  const CString text(bytes.c_str());
  // The CString ends at the first zero byte, so a shorter length than the input's reveals one
  // inside it.
  if (bytes.size() != (size_t)text.GetLength()) {
    why = "文字中有空字符";
    return false;
  }
  const int comma = text.Find(',');
  bool sound;
  if (comma < 0) {
    sound = ParseIntField(text, kMinOtherBasisMinute, kMaxOtherBasisMinute, out.beijing);
    out.solar = out.beijing;
  } else {
    sound = ParseIntField(text.Left(comma), kMinOtherBasisMinute, kMaxOtherBasisMinute, out.beijing) &&
            ParseIntField(text.Mid(comma + 1), kMinOtherBasisMinute, kMaxOtherBasisMinute, out.solar);
  }
  if (!sound) why.Format("时刻不是 %d ~ %d 之间的整数", kMinOtherBasisMinute, kMaxOtherBasisMinute);
  return sound;
}

std::string FormatBothTimes(const ShadowBothTimes& t) {
  CString text;
  text.Format("%d,%d", t.beijing, t.solar);
  return std::string((const char*)text);
}

bool SameBothTimes(const ShadowBothTimes& a, const ShadowBothTimes& b) {
  return a.beijing == b.beijing && a.solar == b.solar;
}

}  // namespace

const KdCodec<ShadowBothTimes> kShadowBothTimesCodec = {"BjAndTamberTime", ParseBothTimes, FormatBothTimes,
                                                        SameBothTimes};

bool WriteShadowBothTimes(const AcDbObjectId& outline, const ShadowBothTimes& times, CString* why) {
  return KdWriteChecked<ShadowBothTimes>(
      kShadowBothTimesCodec, times,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        // Application, key and group have to match what ReadShadowBothTimes asks for, or written
        // texts would not be found again.
        return KdCommitXdataItem(pass, outline, kBothTimesApp, kBothTimesKey, 1000, bytes);
      },
      why);
}

bool ReadShadowBothTimes(const AcDbObjectId& outline, ShadowBothTimes& times, bool& present, CString& why) {
  CString text;
  present = GetXdata(outline, kBothTimesApp, kBothTimesKey, 1000, text);
  // times and why stay untouched here; present is what tells an absent text from a damaged one.
  if (!present) return false;
  return ParseBothTimes(std::string((const char*)text), times, why);
}

const KdXdataItem<int> kShadeTimeRecord = {"TamberShadeTime", 10701, 1070,
                                           KdWholeNumberCodec<kMinStepMinute, kMaxStepMinute>("TamberShadeTime")};

const KdXdataItem<std::string> kConeTextRecord = {"tambercone", 10000, 1000, KdTextCodec<kMaxXdataBytes>("tambercone")};
