// The window comparison table: the comparison grid as it stands (columns,
// filtered rows, time spans) drawn as a ruled table with a title on layer
// KD_RZ_WINFX at a picked upper-left corner, one hour colour per storey row.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <vector>

#include "SuperGridCtrl.h"

// The grid's contents as the table needs them.
struct CCompareTableWindow {
  CString name;                              // root row text
  std::vector<std::vector<CString>> rows;    // per storey: item text, sub-items
};
struct CCompareTableData {
  std::vector<CString> headers;
  std::vector<CCompareTableWindow> windows;
};

void ReadCompareTableData(CSuperGridCtrl& grid, CCompareTableData& out);
// Column widths in character cells (longest byte length + 4; column 0 counts
// storey texts with two blanks in front).
std::vector<int> CompareTableWidths(const CCompareTableData& data);
// The hour whose colour a storey row gets: -1 (colour 0) unless the row has
// a sub-item for every column after the first; else the whole hours of its
// last text.
int CompareRowHour(const std::vector<CString>& row, int columnCount);
// Draws the table with text height h and title height H at (x0, y0).
void DrawCompareTable(const CCompareTableData& data, double x0, double y0, double h, double H);

// Body of c:WincompareTable.
int WinCompareTableCommand();
