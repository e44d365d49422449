#include "SysSettings.h"

#include <cstdlib>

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
  if (Getline(path, items) != 1 || items.GetSize() < 9) return false;
  CSysSettings s;
  s.nWindowRule = Flag(items[0]);
  s.nRoofMode = Flag(items[1]);
  s.bMinRunCheck = Flag(items[2]);
  s.nMinRunMinutes = atoi((LPCSTR)items[3]);
  s.bMaxRunsCheck = Flag(items[4]);
  s.nMaxRuns = atoi((LPCSTR)items[5]);
  s.bIncidenceCheck = Flag(items[6]);
  s.dMinIncidenceDeg = atof((LPCSTR)items[7]);
  s.nDisplayMode = Flag(items[8]);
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
