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

// Reads the file into out. False, with out untouched, when the file is
// missing, unreadable or holds fewer than nine items. Switches: any text but
// "0" (case aside) is on; numbers are read as atoi/atof read them.
bool ReadSysSettings(CSysSettings& out, const CString& path);

// The nine items as the settings window writes them.
void SysSettingsItems(const CSysSettings& in, CStringArray& items);
