#include "SysSettings.h"

#include <cfloat>
#include <climits>

#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "radove60.h"

namespace {
int Flag(const CString& item) { return item.CompareNoCase("0") != 0 ? 1 : 0; }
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

bool ReadSysSettings(CSysSettings& out, const CString& path) {
  if (path.IsEmpty() || !FileExist(path)) return false;
  CStringArray items;
  CSysSettings s;
  bool ok = Getline(path, items) == 1 && items.GetSize() >= 9;
  if (ok) {
    s.nWindowRule = Flag(items[0]);
    s.nRoofMode = Flag(items[1]);
    s.bMinRunCheck = Flag(items[2]);
    s.bMaxRunsCheck = Flag(items[4]);
    s.bIncidenceCheck = Flag(items[6]);
    s.nDisplayMode = Flag(items[8]);
    ok = ParseIntField(items[3], 0, kMaxMinRunMinutes, s.nMinRunMinutes) &&
         ParseIntField(items[5], 1, INT_MAX, s.nMaxRuns) &&
         ParseRealField(items[7], -DBL_MAX, DBL_MAX, s.dMinIncidenceDeg) &&
         (!s.bIncidenceCheck || (s.dMinIncidenceDeg >= 0 && s.dMinIncidenceDeg <= kMaxIncidenceDeg));
  }
  if (!ok) {
    ReportSettingsDefaults(path);
    return false;
  }
  out = s;
  return true;
}

void SysSettingsItems(const CSysSettings& in, CStringArray& items) {
  items.RemoveAll();
  items.Add(in.nWindowRule != 0 ? "1" : "0");
  items.Add(in.nRoofMode == 1 ? "1" : "0");
  items.Add(Int(in.bMinRunCheck));
  items.Add(Int(in.nMinRunMinutes));
  items.Add(Int(in.bMaxRunsCheck));
  items.Add(Int(in.nMaxRuns));
  items.Add(Int(in.bIncidenceCheck));
  CString angle;
  angle.Format("%.2f", in.dMinIncidenceDeg);
  items.Add(angle);
  items.Add(in.nDisplayMode != 0 ? "1" : "0");
}
