/*
 * Turns lit minutes, a wall angle and a facade key into the bytes a label keeps, reads them back,
 * and writes them to labels in the drawing. Parse, format and comparison functions are bundled
 * into codecs, and the record constants pair a codec with an application, key and group. The
 * helpers take keys and groups from those constants, so reading and writing stay in step. Both
 * writers pass value and codec to KdWriteChecked, whose callback receives the bytes and a pass for
 * the commit; a refusal ends in one message naming the label.
 */
#include "LabelRecords.h"

#include <cmath>
#include <cstdio>

#include "SettingsFiles.h"

namespace {

constexpr double kFullTurn = 2 * 3.14159265358979323846;

// Six decimals survive: 1.23456789 becomes "1.234568". A full turn, 6.2831853..., prints as
// "6.283185", just inside the limit, so ParseAngle still accepts it.
std::string FormatAngle(const double& radians) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", radians);
  return text;
}

bool ParseAngle(const std::string& bytes, double& out, CString& why) {
  // c_str() below ends at the first NUL, so bytes with one inside must be turned away first or
  // their tail would be ignored.
  if (!KdTextWithoutNul(bytes, why)) return false;
  if (!ParseRealField(bytes.c_str(), -kFullTurn, kFullTurn, out)) {
    why = "墙面角度不是一周之内的数";
    return false;
  }
  return true;
}

// Compares the stored text, not the doubles: 1.0000001 and 1.0000002 both print "1.000000" and
// count as the same. A plain == would call an angle changed merely because storing it dropped
// digits.
bool SameAngle(const double& a, const double& b) { return FormatAngle(a) == FormatAngle(b); }

// ---- Lit minutes of a label: 10701 and 10702 of "tamberluxtime" ----
// The bytes are the items as the label keeps them (KdFormatAppItems).

const char* const kLabelApp = "tamberluxtime";

// The total comes first, then the longest stretch; FormatFacadeLabel appends the angle behind
// these two.
std::vector<KdKeyedItem> LitItems(const LitMinutes& m) {
  return {{kLitTotalRecord.key, kLitTotalRecord.group, kLitTotalRecord.codec.format(m.total)},
          {kLitLongestRecord.key, kLitLongestRecord.group, kLitLongestRecord.codec.format(m.longest)}};
}

std::string FormatLitMinutes(const LitMinutes& m) { return KdFormatAppItems({{kLabelApp, LitItems(m)}}); }

// The application's items among the parsed ones; false (why set) when it is not there.
bool AppOf(const std::vector<KdAppItems>& apps, const char* name, const KdAppItems*& out, CString& why) {
  for (const KdAppItems& a : apps)
    if (_stricmp(a.app.c_str(), name) == 0) {
      // Points into the caller's vector, so apps has to outlive every use of out and must not be
      // resized meanwhile.
      out = &a;
      return true;
    }
  why.Format("没有%s的数据", name);
  return false;
}

// The item of the record read through its codec; false (why set) when it is missing.
template <class T>
bool ItemOf(const KdAppItems& app, const KdXdataItem<T>& record, T& out, CString& why) {
  const KdKeyedItem* it = KdFindKeyedItem(app, record.key);
  // A key stored under another group counts as missing: 10701 under group 1000 is not accepted
  // where 1070 is expected.
  if (!it || it->group != record.group) {
    why.Format("%s 缺少 %d", record.app, record.key);
    return false;
  }
  return record.codec.parse(it->value, out, why);
}

// Hands the found application back in label, so that ParseFacadeLabel can read the angle from it
// without a second search. On failure out may be half filled, for example with the total set and
// the longest stretch not.
bool ParseLitItems(const std::vector<KdAppItems>& apps, LitMinutes& out, const KdAppItems*& label, CString& why) {
  return AppOf(apps, kLabelApp, label, why) && ItemOf(*label, kLitTotalRecord, out.total, why) &&
         ItemOf(*label, kLitLongestRecord, out.longest, why);
}

bool ParseLitMinutes(const std::string& bytes, LitMinutes& out, CString& why) {
  std::vector<KdAppItems> apps;
  const KdAppItems* label = nullptr;
  return KdParseAppItems(bytes, apps, why) && ParseLitItems(apps, out, label, why);
}

bool SameLitMinutes(const LitMinutes& a, const LitMinutes& b) { return a.total == b.total && a.longest == b.longest; }

// ---- A facade label: the minutes and the angle (10703) of "tamberluxtime",
// and the empty facade key of "LMFLAG" ----

std::string FormatFacadeLabel(const FacadeLabelRecords& r) {
  std::vector<KdKeyedItem> label = LitItems(r.minutes);
  label.push_back({kLabelFacadeAngleRecord.key, kLabelFacadeAngleRecord.group, kFacadeAngleCodec.format(r.angle)});
  // The facade key is always written as empty text; FacadeLabelRecords has no field for it, so a
  // caller cannot supply another.
  return KdFormatAppItems({{kLabelApp, label},
                           {kFacadeKeyRecord.app, {{kFacadeKeyRecord.key, kFacadeKeyRecord.group,
                                                    kFacadeKeyRecord.codec.format(std::string())}}}});
}

bool ParseFacadeLabel(const std::string& bytes, FacadeLabelRecords& out, CString& why) {
  std::vector<KdAppItems> apps;
  const KdAppItems* label = nullptr;
  const KdAppItems* flag = nullptr;
  std::string key;
  // The order matters: each || stops at the first failure, so label and flag are dereferenced only
  // after the step that sets them has succeeded.
  if (!KdParseAppItems(bytes, apps, why) || !ParseLitItems(apps, out.minutes, label, why) ||
      !ItemOf(*label, kLabelFacadeAngleRecord, out.angle, why) || !AppOf(apps, kFacadeKeyRecord.app, flag, why) ||
      !ItemOf(*flag, kFacadeKeyRecord, key, why))
    return false;
  // The key's record also serves entities whose key may hold text, so its codec cannot demand
  // emptiness; that rule belongs to facade labels and is checked here.
  if (!key.empty()) {
    why = "立面标注的立面标记不是空文字";
    return false;
  }
  return true;
}

bool SameFacadeLabel(const FacadeLabelRecords& a, const FacadeLabelRecords& b) {
  return SameLitMinutes(a.minutes, b.minutes) && SameAngle(a.angle, b.angle);
}

CString HandleOf(AcDbObjectId id) {
  char text[32] = "?";
  // A null id has no handle to ask for, so the message then shows "?".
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

// Has to stand above the two angle records, which are initialised from it: constants within one
// source file are initialised in the order they are written.
const KdCodec<double> kFacadeAngleCodec = {"墙面角度", ParseAngle, FormatAngle, SameAngle};
// Group 1000 is a string in extended data, so the angle is stored as its "%f" text, unlike the
// minutes, which are integers of group 1070.
const KdXdataItem<double> kLabelFacadeAngleRecord = {"tamberluxtime", kFacadeAngleItemKey, 1000, kFacadeAngleCodec};
const KdXdataItem<double> kIsochroneFacadeAngleRecord = {"TAMBER_MAPLINE", kFacadeAngleItemKey, 1000,
                                                         kFacadeAngleCodec};
const KdXdataItem<std::string> kFacadeKeyRecord = {"LMFLAG", 10009, 1000, KdTextCodec<255>("LMFLAG")};
const KdCodec<FacadeLabelRecords> kFacadeLabelCodec = {"tamberluxtime", ParseFacadeLabel, FormatFacadeLabel,
                                                       SameFacadeLabel};
const KdXdataItem<int> kSinglePointNumberRecord = {"ztamberspbh", 10001, 1000,
                                                   KdWholeNumberCodec<-32768, 32767>("ztamberspbh")};

double FacadeAngleWithinTurn(double radians) {
  // fmod keeps the sign: 7.0 becomes about 0.716815 and -7.0 about -0.716815. The comparison is
  // strict, so exactly one turn stays a turn instead of becoming 0.
  return std::fabs(radians) > kFullTurn ? std::fmod(radians, kFullTurn) : radians;
}

bool WriteLitMinutes(AcDbObjectId label, const LitMinutes& minutes, CString* why) {
  CString reason, commitWhy;
  const bool written = KdWriteChecked<LitMinutes>(
      kLitMinutesCodec, minutes,
      [&](const std::string& bytes, const KdRecordPass& pass) { return KdCommitAppItems(pass, label, bytes, &commitWhy); },
      &reason);
  // There are two places for a reason: commitWhy is filled by the commit, reason by the checked
  // write around it. The commit's own text wins when there is one, being closer to the cause.
  if (!written)
    Refused(why, label, std::to_string(minutes.total) + "," + std::to_string(minutes.longest),
            commitWhy.IsEmpty() ? reason : commitWhy);
  return written;
}

bool WriteFacadeLabelRecords(AcDbObjectId label, const FacadeLabelRecords& records, CString* why) {
  CString reason, commitWhy;
  // The angle is taken as it is, not reduced here. A caller holding 7.0 has to pass it through
  // FacadeAngleWithinTurn first, because ParseAngle refuses anything beyond a turn.
  const bool written = KdWriteChecked<FacadeLabelRecords>(
      kFacadeLabelCodec, records,
      [&](const std::string& bytes, const KdRecordPass& pass) { return KdCommitAppItems(pass, label, bytes, &commitWhy); },
      &reason);
  if (!written)
    Refused(why, label,
            std::to_string(records.minutes.total) + "," + std::to_string(records.minutes.longest) + "," +
                kFacadeAngleCodec.format(records.angle),
            commitWhy.IsEmpty() ? reason : commitWhy);
  return written;
}

void AddLabelRecordCodecs(std::vector<KdCodecEntry>& out) {
  auto minutes = [](std::mt19937_64& random) {
    return std::uniform_int_distribution<int>(kMinLitMinutes, kMaxLitMinutes)(random);
  };
  // The generators leave this function inside out, so they hold their helpers by value; references
  // to these locals would dangle.
  auto pair = [minutes](std::mt19937_64& random) {
    LitMinutes m;
    m.total = minutes(random);
    m.longest = minutes(random);
    return m;
  };
  // The facade run's acutAngle gives [0, 2 pi); the label writer takes any
  // angle and brings it within a turn.
  auto angle = [](std::mt19937_64& random) {
    // Four equally likely cases: a plain direction, a far larger angle brought back by fmod,
    // exactly one turn either way, and the whole accepted range. The exact turns need their own
    // case because a continuous distribution practically never lands on its limits.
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
