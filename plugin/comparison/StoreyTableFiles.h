// Storey table of the multi-floor comparison windows and their settings
// files (smlp.dat for the along-line window, mptcmp.dat for the point window).
//
// The windows are not here: these routines take the window's fields, its
// storey table and the texts of its four storey edits as plain values.
//
// Settings file, an archive (little-endian): double spacing, int32 control
// hours, int32 storey count, double storey height, double indoor/outdoor
// difference, double sill height, int32 R (written as 0); when 0 < R = count,
// R pairs of counted strings follow (read and discarded). A file that is
// short, longer than this layout, has an R other than 0 and the count, or
// holds any value outside the limits of StoreyLimits.h gives the defaults
// whole: nothing of it is kept. A missing file leaves the fields as they are.
// The file is written beside its place and moved there only when written
// whole; what it holds is always within the limits.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "FloorParaDlg.h"
#include "StoreyLimits.h"

// The storey fields and the two analysis parameters kept in the file.
struct CStoreySettings {
  double m_dSpacing = 1.0;
  int m_nControlHours = 2;
  int m_nStoreyCount = 7;
  double m_dStoreyHeight = 3.0;
  double m_dIndoorOutdoorDiff = 0.45;
  double m_dSillHeight = 0.9;
};

// Texts of the storey edits: 494 count, 495 storey height, 496 indoor/outdoor
// difference, 497 sill.
struct CStoreyEditTexts {
  CString m_strCount, m_strStoreyHeight, m_strIndoorOutdoor, m_strSill;
};

// Storey table with its edits and committed fields, as a window holds them.
struct CStoreyTableState {
  CStoreySettings m_fields;    // committed fields
  CStoreyEditTexts m_edits;    // what the edits show
  CStoreyRowArray m_rows;      // storey 1 first
  BYTE m_bRowsPending = 1;     // next recheck rebuilds whatever changed
  // The fields go into the comparison points' records, which keep a length
  // to three decimals: an edit with more is refused (CheckStoreyEdits).
  bool m_bRecorded = false;

  // Shows the committed fields in the edits.
  void ShowFields();
};

enum { IDC_STOREY_COUNT = 494, IDC_STOREY_HEIGHT = 495, IDC_INDOOR_OUTDOOR = 496,
       IDC_STOREY_SILL = 497 };

// A value as an edit shows it: 15 significant digits, 17 when 15 would not
// read back as the same value.
CString FormatStoreyNumber(double value);

// Whether every field is one a window can hold (StoreyLimits.h).
bool IsValidStoreySettings(const CStoreySettings& f);

// Rows (i, h, s, (i - 1) h + d + s) for i = 1..n.
void BuildUniformStoreyTable(int n, double h, double s, double d, CStoreyRowArray& rows);

// Checks the four edits in the order 494, 495, 496, 497: the first that is
// not a number (empty, another character than a digit, '+', '-' or '.', not
// read whole; a count that is not whole) gets the box "参数无效,请重新输入"; the first whose value is outside its limits
// gets a box naming that value and its limits; with m_bRecorded, the first
// length with more than three decimals gets "层高最多三位小数!",
// "室内外高差最多三位小数!" or "窗台高最多三位小数!". That edit shows its
// committed field again and its id is answered; 0 when all four are good.
int CheckStoreyEdits(CStoreyTableState& st);

// CheckStoreyEdits; when an edit is refused, its id and nothing else
// changed. Otherwise rebuilds the table when pending or when the storey
// height edit differs from the field, commits the edits to the fields and
// answers 0.
int RecheckStoreys(CStoreyTableState& st);

// Kill-focus handlers of the storey count (494), sill (497) and
// indoor/outdoor (496) edits: a refused edit changes nothing (its id is
// answered); otherwise each ends with RecheckStoreys, whose answer they
// return.
int OnKillFocusStoreyCount(CStoreyTableState& st);
int OnKillFocusSill(CStoreyTableState& st);
int OnKillFocusIndoorOutdoor(CStoreyTableState& st);

// The value of a storey edit's text (494..497) when a window may commit it:
// a number within the edit's limits, a whole one for the count.
bool StoreyEditValue(int id, const CString& text, double& value);

// Sill elevations of storeys 1..storeyCount (fewer when the table is
// shorter), storey 1 first: the heights an analysis line with a storey table
// of its own receives after every recheck of the along-line window.
void StoreyElevations(const CStoreyRowArray& rows, int storeyCount, CArray<double, double>& heights);

// Install folder + name; empty when no install folder is recorded.
CString StoreySettingsPath(const CString& fileName);

// Writes the file anew with the fields and R = 0; false, the previous file
// kept, when a field is outside its limits (nothing is written) or the file
// cannot be written whole.
bool SaveStoreySettings(const CString& path, const CStoreySettings& fields);

// What a window does at closing: commits the storey edits that hold a good
// value to the fields (the others keep the committed value, no box), then
// saves them.
bool SaveStoreySettings(const CString& path, CStoreyTableState& st);

enum StoreySettingsLoad {
  kStoreySettingsDefaults = 0,  // missing or damaged (a line names it): *fields holds the defaults
  kStoreySettingsRead = 1,      // read, no row texts: the caller rechecks
  kStoreySettingsRowTexts = 2,  // read, R = N texts skipped: no recheck
};
StoreySettingsLoad LoadStoreySettings(const CString& path, CStoreySettings& fields);

// What a window does at opening: reads the file, shows the fields, rechecks
// unless row texts were skipped, shows the fields again.
StoreySettingsLoad LoadStoreySettings(const CString& path, CStoreyTableState& st);
