// The window insolation table (LISP winmodi_drawtable): the result grid of the
// open window analysis window drawn as a table on KD_RZ_WINFX, one row per
// listed storey with its number, sill level, lit-time texts and its
// full-window lit intervals as red bars on an hour scale. The both-ends
// layout has left-end, right-end and full-window columns; the centre-point
// layout (DrawWindowTableCentre) the full-window column only.
//
// The layout state lives in the window (m_dTableColWidth, m_ptTableTop, ...);
// the routines below work on it. Point 0 of a line is the table's left edge,
// point j + 1 the right edge of column j.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "gepnt3d.h"

class CWindowAnalysisDlg;

// Layer of the window table and the window elevations.
extern const char* const KD_RZ_WINFX;

// Body of winmodi_drawtable; RTNORM in every case.
int DrawWindowTable();
// The centre-point layout; RTNORM.
int DrawWindowTableCentre();

// Top points 1..6 on the y of top point 0, x advanced by w0, w0 + w1, ...
void LayOutTableTop(CWindowAnalysisDlg& dlg);
// Every bottom point := its top point lowered by rowHeight.
void LowerTableLine(CWindowAnalysisDlg& dlg, double rowHeight);
// down: top line := bottom line; otherwise bottom line := top line.
void CopyTableLine(CWindowAnalysisDlg& dlg, bool down);
// Centre of cell 0..4 (the crossing of its diagonals); the origin otherwise.
void GetTableCellCentre(const CWindowAnalysisDlg& dlg, int column, AcGePoint3d& out);
// Largest '-' counts + 1 of sub-items 3, 4, 5 over every storey row (both ends).
void CountTableIntervals(CWindowAnalysisDlg& dlg);
// Largest '-' count + 1 of sub-item 3 into m_nMaxLeftIntervals (centre point).
void CountTableIntervalsCentre(CWindowAnalysisDlg& dlg);

// The hour scale of a period [s, e] (minutes of day): first hour H0 and an even
// number b of whole hours that covers the period.
struct CWindowHourScale {
  int m_nFirstHour;
  int m_nHours;
};
CWindowHourScale WindowTableHourScale(int startMinute, int endMinute);

// Colour of a storey from its full-window text: the hour colour of the
// duration before "(" (h:mm or whole minutes), 0 when that part is empty.
// Durations past the last colour take the last one.
int LitTextColour(const CString& fullText, const CUIntArray& hourColours);
