// Text and dimension tools around the panel's text style: STARTFONT,
// getstandtxthight, settextstyle, kdTamberMaketext (style and heights of
// kdfont.dat), c:kdDim and CHANGETEXTHIGH. The text-settings window and the
// text-height change live above this layer and are reached through the
// routines registered in DrawingToolHooks.h.
// Host commands take nothing and return nothing; LISP functions read their
// arguments with acedGetArgs, set their own result and answer a host result
// code.
#pragma once

#include <afx.h>

#include "Codec.h"

// First line of kdfont.dat: face;standard height;title height;style;
struct FontFile {
  CString face = "宋体";
  double standardHeight = 2.5;
  double titleHeight = 5.0;
  CString style = "TAMBERTXT";
};
// The limits of the file and of the text settings window, which refuses
// what the reader would refuse: heights 0 to what a drawing's texts and the
// tables measured from them hold, a style name of 1 to 255 bytes without ";".
const double kMaxFontStandardHeight = 1e6;
const double kMaxFontTitleHeight = 1e6;
const int kMaxFontStyleLength = 255;

// Every value within the limits above (a face without ";" as well; face and
// style whole GBK text, each lead byte followed by its trail byte).
bool FontFileWithinLimits(const FontFile& font);
// A height the file and the texts can use: finite, at most max, and above
// 0 as the file writes it (0.04 would be written 0.0: a text of no height).
bool FontHeightUsable(double height, double max);
// A height the window takes: usable, and kept whole by the file's one
// decimal (1.05 is not: it would be written 1.1).
bool FontHeightKept(double height, double max);
// A style name the host can create: 1 to kMaxFontStyleLength bytes of whole
// GBK text, no blank at either end, none of the characters a symbol name
// refuses (<>/\":;?*,=`| and control characters).
bool FontStyleNameUsable(const CString& style);
// Text in which every GBK lead byte (0x81-0xFE) is followed by a trail byte
// (0x40-0xFE but 0x7F): a lone lead byte would take the separator after it.
bool IsWholeGbkText(const CString& text);
// kdfont.dat: the first line "face;standard height;title height;style;" (CR
// LF), split lead-byte aware; at least four fields, heights numbers within
// the limits and above 0 as written (FontHeightUsable), face and style whole
// GBK text (the style at most kMaxFontStyleLength bytes); an empty face or
// style is kept empty (the reader's caller keeps its own). Heights compare as
// "%.1f" writes them.
extern const KdCodec<FontFile> kKdFontCodec;
// A height as the file holds it (one decimal).
double FontHeightAsWritten(double height);
// The first line as the window writes it: "face;height;title;style;"
// (without its line end).
CString FontFileLine(const FontFile& font);

enum class FontFileRead { Missing, Read, Damaged };
// The one reader of kdfont.dat of the install folder. Missing: font is left
// as it is (each reader has its own defaults for a missing file). Read: the
// four fields of the first line; an empty face or style keeps the value font
// holds. Damaged (unreadable, empty, fewer than four fields, or a height
// that is not a number within the limits, a style longer than they take):
// font = FontFile() whole, and with tell one line names the file.
FontFileRead ReadFontFile(FontFile& font, bool tell = true);

// Changes text heights.
void CHANGETEXTHIGH();
// Creates once and shows the text-settings window.
void STARTFONT();
// The panel's standard text height.
int getstandtxthight();
// Creates or makes current the panel's text style.
int settextstyle();
// Makes a text with the style of kdfont.dat.
int kdTamberMaketext();
// c:kdDim: horizontal or vertical linear dimension.
int c_kdDim();
