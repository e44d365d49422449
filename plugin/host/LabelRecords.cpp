#include "LabelRecords.h"

#include <cmath>
#include <cstdio>

#include "SettingsFiles.h"

namespace {

constexpr double kFullTurn = 2 * 3.14159265358979323846;

std::string FormatAngle(const double& radians) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", radians);
  return text;
}

bool ParseAngle(const std::string& bytes, double& out, CString& why) {
  if (!KdTextWithoutNul(bytes, why)) return false;
  if (!ParseRealField(bytes.c_str(), -kFullTurn, kFullTurn, out)) {
    why = "墙面角度不是一周之内的数";
    return false;
  }
  return true;
}

bool SameAngle(const double& a, const double& b) { return FormatAngle(a) == FormatAngle(b); }

// ---- Lit minutes of a label: "<total>,<longest>" ----

std::string FormatLitMinutes(const LitMinutes& m) {
  return kLitTotalRecord.codec.format(m.total) + "," + kLitLongestRecord.codec.format(m.longest);
}

// The bytes up to the next comma from `from` (to the end without one).
std::string Field(const std::string& bytes, size_t& from, bool last) {
  const size_t comma = last ? std::string::npos : bytes.find(',', from);
  std::string field = bytes.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
  from = comma == std::string::npos ? bytes.size() + 1 : comma + 1;
  return field;
}

bool ParseLitMinutesFrom(const std::string& bytes, size_t& from, bool last, LitMinutes& out, CString& why) {
  const std::string total = Field(bytes, from, false);
  if (from > bytes.size()) {
    why = "日照时间不全";
    return false;
  }
  const std::string longest = Field(bytes, from, last);
  return kLitTotalRecord.codec.parse(total, out.total, why) && kLitLongestRecord.codec.parse(longest, out.longest, why);
}

bool ParseLitMinutes(const std::string& bytes, LitMinutes& out, CString& why) {
  size_t from = 0;
  return ParseLitMinutesFrom(bytes, from, true, out, why);
}

bool SameLitMinutes(const LitMinutes& a, const LitMinutes& b) { return a.total == b.total && a.longest == b.longest; }

KeyedShorts LitItems(const LitMinutes& m) {
  return {{kLitTotalRecord.key, short(m.total)}, {kLitLongestRecord.key, short(m.longest)}};
}

// ---- A facade label: "<total>,<longest>,<angle>" ----

std::string FormatFacadeLabel(const FacadeLabelRecords& r) {
  return FormatLitMinutes(r.minutes) + "," + kFacadeAngleCodec.format(r.angle);
}

bool ParseFacadeLabel(const std::string& bytes, FacadeLabelRecords& out, CString& why) {
  size_t from = 0;
  if (!ParseLitMinutesFrom(bytes, from, false, out.minutes, why)) return false;
  if (from > bytes.size()) {
    why = "立面标注数据不全";
    return false;
  }
  return kFacadeAngleCodec.parse(bytes.substr(from), out.angle, why);
}

bool SameFacadeLabel(const FacadeLabelRecords& a, const FacadeLabelRecords& b) {
  return SameLitMinutes(a.minutes, b.minutes) && SameAngle(a.angle, b.angle);
}

CString HandleOf(AcDbObjectId id) {
  char text[32] = "?";
  if (!id.isNull()) id.handle().getIntoAsciiBuffer(text, sizeof text);
  return text;
}

// The message of a refused write: the label, the value and the reason.
void Refused(CString* why, AcDbObjectId label, const std::string& value, const CString& reason) {
  if (why)
    why->Format("标注<%s>的日照数据(%s)有误，未写入！(%s)", (const char*)HandleOf(label), value.c_str(),
                (const char*)reason);
}

}  // namespace

const KdXdataItem<int> kLitTotalRecord = {"tamberluxtime", 10701, 1070,
                                          KdWholeNumberCodec<kMinLitMinutes, kMaxLitMinutes>("tamberluxtime")};
const KdXdataItem<int> kLitLongestRecord = {"tamberluxtime", 10702, 1070,
                                            KdWholeNumberCodec<kMinLitMinutes, kMaxLitMinutes>("tamberluxtime")};
const KdCodec<LitMinutes> kLitMinutesCodec = {"tamberluxtime", ParseLitMinutes, FormatLitMinutes, SameLitMinutes};

const KdCodec<double> kFacadeAngleCodec = {"墙面角度", ParseAngle, FormatAngle, SameAngle};
const KdXdataItem<double> kLabelFacadeAngleRecord = {"tamberluxtime", kFacadeAngleItemKey, 1000, kFacadeAngleCodec};
const KdXdataItem<double> kIsochroneFacadeAngleRecord = {"TAMBER_MAPLINE", kFacadeAngleItemKey, 1000,
                                                         kFacadeAngleCodec};
const KdXdataItem<std::string> kFacadeKeyRecord = {"LMFLAG", 10009, 1000, KdTextCodec<255>("LMFLAG")};
const KdCodec<FacadeLabelRecords> kFacadeLabelCodec = {"tamberluxtime", ParseFacadeLabel, FormatFacadeLabel,
                                                       SameFacadeLabel};
const KdXdataItem<int> kSinglePointNumberRecord = {"ztamberspbh", 10001, 1000,
                                                   KdWholeNumberCodec<-32768, 32767>("ztamberspbh")};

double FacadeAngleWithinTurn(double radians) {
  return std::fabs(radians) > kFullTurn ? std::fmod(radians, kFullTurn) : radians;
}

bool WriteLitMinutes(AcDbObjectId label, const LitMinutes& minutes, CString* why) {
  CString reason, commitWhy;
  const bool written = KdWriteChecked<LitMinutes>(
      kLitMinutesCodec, minutes,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        LitMinutes m;
        ParseLitMinutes(bytes, m, commitWhy);
        return KdCommitXdataItems(pass, label, kLitTotalRecord.app, KeyedTexts(), LitItems(m), &commitWhy);
      },
      &reason);
  if (!written) Refused(why, label, FormatLitMinutes(minutes), commitWhy.IsEmpty() ? reason : commitWhy);
  return written;
}

bool WriteFacadeLabelRecords(AcDbObjectId label, const FacadeLabelRecords& records, CString* why) {
  CString reason, commitWhy;
  const bool written = KdWriteChecked<FacadeLabelRecords>(
      kFacadeLabelCodec, records,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        FacadeLabelRecords r;
        ParseFacadeLabel(bytes, r, commitWhy);
        // The minutes replace the application's data whole; the angle after them.
        return KdCommitXdataItems(pass, label, kLitTotalRecord.app, KeyedTexts(), LitItems(r.minutes), &commitWhy) &&
               KdCommitXdataItem(pass, label, kLabelFacadeAngleRecord.app, kLabelFacadeAngleRecord.key,
                                 kLabelFacadeAngleRecord.group, kLabelFacadeAngleRecord.codec.format(r.angle),
                                 &commitWhy) &&
               KdCommitXdataItem(pass, label, kFacadeKeyRecord.app, kFacadeKeyRecord.key, kFacadeKeyRecord.group,
                                 kFacadeKeyRecord.codec.format(std::string()),
                                 &commitWhy);
      },
      &reason);
  if (!written) Refused(why, label, FormatFacadeLabel(records), commitWhy.IsEmpty() ? reason : commitWhy);
  return written;
}

void AddLabelRecordCodecs(std::vector<KdCodecEntry>& out) {
  auto minutes = [](std::mt19937_64& random) {
    return std::uniform_int_distribution<int>(kMinLitMinutes, kMaxLitMinutes)(random);
  };
  auto pair = [minutes](std::mt19937_64& random) {
    LitMinutes m;
    m.total = minutes(random);
    m.longest = minutes(random);
    return m;
  };
  // The facade run's acutAngle gives [0, 2 pi); the label writer takes any
  // angle and brings it within a turn.
  auto angle = [](std::mt19937_64& random) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: return std::uniform_real_distribution<double>(0, kFullTurn)(random);
      case 1: return FacadeAngleWithinTurn(std::uniform_real_distribution<double>(-1e9, 1e9)(random));
      case 2: return std::uniform_int_distribution<int>(0, 1)(random) ? kFullTurn : -kFullTurn;
      default: return std::uniform_real_distribution<double>(-kFullTurn, kFullTurn)(random);
    }
  };
  out.push_back(KdMakeCodecEntry<int>(kLitTotalRecord.codec, minutes));
  out.push_back(KdMakeCodecEntry<LitMinutes>(kLitMinutesCodec, pair));
  out.push_back(KdMakeCodecEntry<double>(kFacadeAngleCodec, angle));
  out.push_back(KdMakeCodecEntry<FacadeLabelRecords>(kFacadeLabelCodec, [pair, angle](std::mt19937_64& random) {
    FacadeLabelRecords r;
    r.minutes = pair(random);
    r.angle = angle(random);
    return r;
  }));
  // The run numbers from USERI1 (16 bits) on.
  out.push_back(KdMakeCodecEntry<int>(kSinglePointNumberRecord.codec, [](std::mt19937_64& random) {
    return std::uniform_int_distribution<int>(-32768, 32767)(random);
  }));
}
