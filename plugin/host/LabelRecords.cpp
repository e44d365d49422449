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

}  // namespace

const KdXdataItem<int> kLitTotalRecord = {"tamberluxtime", 10701, 1070,
                                          KdWholeNumberCodec<kMinLitMinutes, kMaxLitMinutes>("tamberluxtime")};
const KdXdataItem<int> kLitLongestRecord = {"tamberluxtime", 10702, 1070,
                                            KdWholeNumberCodec<kMinLitMinutes, kMaxLitMinutes>("tamberluxtime")};

const KdCodec<double> kFacadeAngleCodec = {"墙面角度", ParseAngle, FormatAngle, SameAngle};
const KdXdataItem<double> kLabelFacadeAngleRecord = {"tamberluxtime", kFacadeAngleItemKey, 1000, kFacadeAngleCodec};
const KdXdataItem<double> kIsochroneFacadeAngleRecord = {"TAMBER_MAPLINE", kFacadeAngleItemKey, 1000,
                                                         kFacadeAngleCodec};
