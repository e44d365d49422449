/*
 * Turns the nine analysis options into text lines and back. Reading splits the bytes into lines,
 * parses them into a struct, checks its ranges and only then hands it out; writing formats the
 * struct through SysSettingsItems. kSysSetCodec bundles parsing, formatting and comparing for the
 * shared settings-file functions. ParseSysSet and SysSettingsItems must agree on the order of the
 * items, since nothing in a line says which option it holds.
 */
#include "SysSettings.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "radove60.h"

namespace {
// A switch item: "0" or "1" (blanks around allowed).
bool Flag(const CString& item, int& out) { return ParseIntField(item, 0, 1, out); }
CString Int(int v) {
  CString s;
  s.Format("%d", v);
  return s;
}
}  // namespace

CString SysSettingsPath() {
  CString folder = GetInstallPath();
  return folder.IsEmpty() ? CString() : folder + "sysset.dat";
}

namespace {

// Fills a local struct, so out changes only after every check has passed. why is set before the
// checks, so each refusal carries the same text. Lines after the ninth are ignored.
bool ParseSysSet(const std::string& bytes, CSysSettings& out, CString& why) {
  CStringArray items;
  SettingsTextLines(bytes, items);
  CSysSettings s;
  why = "格式错误";
  if (items.GetSize() < 9) return false;
  // The angle is parsed over the whole double range because its limit depends on its switch: -1.00
  // passes when item 6 is "0", but SysSettingsWithinLimits refuses it when item 6 is "1".
  if (!Flag(items[0], s.nWindowRule) || !Flag(items[1], s.nRoofMode) || !Flag(items[2], s.bMinRunCheck) ||
      !Flag(items[4], s.bMaxRunsCheck) || !Flag(items[6], s.bIncidenceCheck) || !Flag(items[8], s.nDisplayMode) ||
      !ParseIntField(items[3], kMinRunLimits.lo, kMinRunLimits.hi, s.nMinRunMinutes) ||
      !ParseIntField(items[5], kMaxRunsLimits.lo, kMaxRunsLimits.hi, s.nMaxRuns) ||
      !ParseRealField(items[7], -DBL_MAX, DBL_MAX, s.dMinIncidenceDeg) || !SysSettingsWithinLimits(s))
    return false;
  out = s;
  return true;
}

std::string FormatSysSet(const CSysSettings& s) {
  CStringArray items;
  SysSettingsItems(s, items);
  return SettingsTextBytes(items);
}

// The angle has only two decimals in the file, so 30.001 and 30.004 count as the same setting.
bool SameSysSet(const CSysSettings& a, const CSysSettings& b) {
  return a.nWindowRule == b.nWindowRule && a.nRoofMode == b.nRoofMode && a.bMinRunCheck == b.bMinRunCheck &&
         a.nMinRunMinutes == b.nMinRunMinutes && a.bMaxRunsCheck == b.bMaxRunsCheck && a.nMaxRuns == b.nMaxRuns &&
         a.bIncidenceCheck == b.bIncidenceCheck && KdSameAsWritten(a.dMinIncidenceDeg, b.dMinIncidenceDeg, "%.2f") &&
         a.nDisplayMode == b.nDisplayMode;
}

}  // namespace

const KdCodec<CSysSettings> kSysSetCodec = {"sysset.dat", ParseSysSet, FormatSysSet, SameSysSet};

bool ReadSysSettings(CSysSettings& out, const CString& path) {
  if (path.IsEmpty() || !FileExist(path)) return false;
  if (KdReadSettingsFile(kSysSetCodec, path, out) == KdFileRead::Read) return true;
  ReportSettingsDefaults(path);
  return false;
}

double IncidenceAsWritten(double degrees) { return RealAsWritten(degrees, "%.2f"); }

// The finite test stands outside the switch condition, so nan or inf is refused even while the
// angle check is off.
bool SysSettingsWithinLimits(const CSysSettings& s) {
  auto flag = [](int v) { return v == 0 || v == 1; };
  return flag(s.nWindowRule) && flag(s.nRoofMode) && flag(s.bMinRunCheck) && flag(s.bMaxRunsCheck) &&
         flag(s.bIncidenceCheck) && flag(s.nDisplayMode) && s.nMinRunMinutes >= kMinRunLimits.lo &&
         s.nMinRunMinutes <= kMinRunLimits.hi && s.nMaxRuns >= kMaxRunsLimits.lo && s.nMaxRuns <= kMaxRunsLimits.hi &&
         std::isfinite(s.dMinIncidenceDeg) &&
         (!s.bIncidenceCheck || (s.dMinIncidenceDeg >= kIncidenceLimits.lo && s.dMinIncidenceDeg <= kIncidenceLimits.hi));
}

void SysSettingsItems(const CSysSettings& in, CStringArray& items) {
  items.RemoveAll();
  items.Add(in.nWindowRule != 0 ? "1" : "0");
  // Only exactly 1 gives "1" here: a roof mode of 2 is written as "0", whereas a window rule of 5
  // is written as "1".
  items.Add(in.nRoofMode == 1 ? "1" : "0");
  items.Add(in.bMinRunCheck != 0 ? "1" : "0");
  items.Add(Int(in.nMinRunMinutes));
  items.Add(in.bMaxRunsCheck != 0 ? "1" : "0");
  items.Add(Int(in.nMaxRuns));
  items.Add(in.bIncidenceCheck != 0 ? "1" : "0");
  CString angle;
  angle.Format("%.2f", in.dMinIncidenceDeg);
  items.Add(angle);
  items.Add(in.nDisplayMode != 0 ? "1" : "0");
}
