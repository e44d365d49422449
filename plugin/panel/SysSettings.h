// The nine analysis options of sysset.dat in the install folder: one item a
// line through the file library's Getline/Writeline. The one reader of the
// file: the engine's parameter builder and the panel's roof menu use it.
#pragma once

#include <afx.h>
#include <afxcoll.h>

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

// The ranges of the settings window: minimum continuous minutes within a
// day, at least one period, an angle of 0 to 89.99 degrees while its switch
// is on (any finite angle while it is off, as the window writes it).
const int kMaxMinRunMinutes = 1440;
const double kMaxIncidenceDeg = 89.99;

// Reads the file into out. False, with out untouched, when the file is
// missing (silently) or cannot be used: unreadable, fewer than nine items, a
// number item that is not a whole number within the window's range (the
// defaults are then used whole, and one line names the file). Switches: any
// text but "0" (case aside) is on.
bool ReadSysSettings(CSysSettings& out, const CString& path);

// The nine items as the settings window writes them.
void SysSettingsItems(const CSysSettings& in, CStringArray& items);
