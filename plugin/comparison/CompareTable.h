// A tree grid drawn into the drawing as a ruled table: the header row, then
// the child rows of every root row, the root's text in a merged cell at the
// left of its child rows, every child row in the colour of the hour of its
// deciding value. Columns are as wide as their longest text in bytes + 4
// characters; one character is h wide and a row 1.6 h high.
//
// The multi-floor comparison tables (MLSPDLGDRAWTABLE, MPTDLGDRAWTABLE) are
// drawn here; the window comparison table uses the same reading and widths.
#pragma once

#include <afx.h>

#include <vector>

#include "SuperGridCtrl.h"

struct CGridTableRoot {
  CString name;                            // root row text
  std::vector<std::vector<CString>> rows;  // child rows: item text, sub-items
};
struct CGridTable {
  std::vector<CString> headers;
  std::vector<CGridTableRoot> roots;
};

// Header texts (at most 255 bytes each) and every root with its children.
void ReadGridTable(CSuperGridCtrl& grid, CGridTable& out);
// Widths in characters: the longest of the header, the root texts (column
// 0), the child texts with two blanks in front and the sub-items, + 4.
std::vector<int> GridTableWidths(const CGridTable& data);
// Whole hours of a lit-time text: the part before the first "(", of that the
// part before the first ":", as a number.
int HourOfTimeText(const CString& text);
// The colour of an hour: the hour's colour of the table, the last one from 24
// hours on, 0 (by block) for a negative hour.
int HourColour(const CUIntArray& colours, int hour);

// The comparison table's deciding value of a child row: with 4 columns the
// "after" value (sub-item 1), with 2 the only value; -1 when the row lacks a
// value for a column or the layout is another.
int CompareTableRowHour(const std::vector<CString>& row, int columns);

struct CGridTableLayout {
  double x0 = 0, y0 = 0;  // upper-left corner
  double h = 1, H = 1;    // text height and title height, drawing units
  int mergeCells = 10;    // width of the merged root cell, in characters
  bool headerOffset = false;  // column 0 of the header shifted as the child rows
  CString title;
  // The hour deciding a child row's colour, -1 for colour 0.
  int (*rowHour)(const std::vector<CString>& row, int columns) = CompareTableRowHour;
};
void DrawGridTable(const CGridTable& data, const CGridTableLayout& layout);

// Bodies of MLSPDLGDRAWTABLE and MPTDLGDRAWTABLE.
void DrawLineCompareTable();
void DrawPointCompareTable();
