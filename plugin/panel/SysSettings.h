// The nine analysis options of sysset.dat in the install folder: one item a
// line through the file library's Getline/Writeline. The one reader of the
// file: the engine's parameter builder and the panel's roof menu use it.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <climits>

#include "Codec.h"

struct CSysSettings {
  int nWindowRule = 0;          // 1: a window is fully lit when its centre is lit
  int nRoofMode = 0;            // 1 simplified roofs, 0 3D roofs
  int bMinRunCheck = 0;         // minimum continuous time in force
  int nMinRunMinutes = 0;
  int bMaxRunsCheck = 0;        // maximum number of periods in force
  int nMaxRuns = 2;
  int bIncidenceCheck = 0;      // minimum incidence angle in force
  double dMinIncidenceDeg = 0.0;
  int nDisplayMode = 1;         // multi-point display: 1 simplified, 0 exact
};

// install folder + "sysset.dat"; empty without an install folder.
CString SysSettingsPath();

// The limits of the file and of the settings window, which refuses what the
// reader would refuse: minimum continuous minutes within a day, at least one
// period, an angle of 0 to 89.99 degrees while its switch is on (any finite
// angle while it is off, as the window writes it); switches 0 or 1.
template <typename T>
struct SysSettingsRange {
  T lo, hi;
};
const SysSettingsRange<int> kMinRunLimits = {0, 1440};
const SysSettingsRange<int> kMaxRunsLimits = {1, INT_MAX};
const SysSettingsRange<double> kIncidenceLimits = {0.0, 89.99};
const int kMaxMinRunMinutes = kMinRunLimits.hi;
const double kMaxIncidenceDeg = kIncidenceLimits.hi;

// Every value within the limits above.
bool SysSettingsWithinLimits(const CSysSettings& s);
// The angle as the file holds it (two decimals).
double IncidenceAsWritten(double degrees);

// Reads the file into out. False, with out untouched, when the file is
// missing (silently) or cannot be used: unreadable, fewer than nine items, a
// switch item other than "0" or "1", a number item that is not a number
// within the limits (the defaults are then used whole, and one line names the
// file).
bool ReadSysSettings(CSysSettings& out, const CString& path);

// sysset.dat: the nine items one a line (CR LF), switches "0" or "1", numbers
// within the limits above; the angle compares as "%.2f" writes it.
extern const KdCodec<CSysSettings> kSysSetCodec;

// The nine items as the settings window writes them.
void SysSettingsItems(const CSysSettings& in, CStringArray& items);
