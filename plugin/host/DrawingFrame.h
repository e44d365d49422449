// Drawing frame: c:insert_tk draws a sheet frame (outer border, inner border
// with the binding margin, title block tuqian.dwg of the install folder) and
// remembers the sheet in tksize.txt; taketk stores and gives back a sheet
// size in tkset.dat for outside LISP routines.
// LISP functions read their arguments with acedGetArgs, set their own result
// and answer a host result code.
#pragma once

#include <afx.h>

#include <vector>

#include "Codec.h"

// Sizes of one sheet before the unit scale.
struct SheetSize {
  double length;     // x
  double width;      // y
  double lineWidth;  // constant width of the inner border
  double margin;     // inner border to outer border at top, right and bottom
};

// Sheet 0..4 (A0..A4) of the table; anything else gives A2.
SheetSize StandardSheet(int code);
// A custom sheet: line width and margin follow the length.
SheetSize CustomSheet(double length, double width);

// A code tksize.txt may hold: '0'..'4' (A0..A4) or 'Z' (custom).
bool IsLastSheetCode(char code);
// Last sheet code in tksize.txt, a file of exactly one such byte: 0..4, or
// 'Z' for custom, or -1 when unreadable or any other content (one line names
// the file); a missing file is first created holding "2".
int ReadLastSheet(const CString& path);
// A size tkset.dat may hold: "A0".."A4" (or "a0".."a4"), "0".."4", "Z" or "z",
// the sheets of the frame command. taketk writes nothing else.
bool IsSheetSettingText(const CString& text);
// The size stored in tkset.dat (the first ';' field of its first line, "A"
// put before a lone "0".."4"); false when there is none. A file whose field
// is no such size (or empty) is named by one line.
bool ReadSheetSetting(const CString& path, CString& size);

// tksize.txt: exactly one byte, a code IsLastSheetCode takes.
extern const KdCodec<char> kTksizeCodec;
// tkset.dat: the first ';' field of the first line, a size IsSheetSettingText
// takes; written as "<size>;" and CR LF.
extern const KdCodec<CString> kTksetCodec;
void AddDrawingFrameCodecs(std::vector<KdCodecEntry>& out);

// (taketk 0 "text") writes tkset.dat (a text that is no sheet size is
// refused with a line); (taketk 1) gives the stored size.
int taketk();
// c:insert_tk: inserts the drawing frame.
int c_insert_tk();
