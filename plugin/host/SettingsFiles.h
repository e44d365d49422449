// Small settings files of the install folder: the remembered single-hour
// isochrone duration (lsthn.sbd), the 24 hour colours (clrchg.dat) and the
// default height colour table (colorDef.dat; its reader is the panel's colour
// table).
//
// lsthn.sbd is an archive: int32 count, then count int32 values, little-endian.
// A missing file gives the defaults silently; a short or corrupt one gives
// them with one line naming it and leaves no half-read array. Without an
// install folder nothing is read or written.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "Codec.h"

#include <vector>

typedef CArray<int, int> CKdIntArray;

// load 1: reads the count and the values into *values (emptied first; emptied
// again when the file is short or corrupt); 1 on success. Nothing else is
// done (0): lsthn.sbd is written through kLsthnCodec.
int ArchiveIntArray(CString path, CKdIntArray* values, int load);

// The remembered duration is in minutes of one day.
const int kMaxIsochroneMinutes = 1440;
// lsthn.sbd: the archive's count (at least 1) and values; the first value,
// 0..kMaxIsochroneMinutes, is the duration; written as count 1 and it.
extern const KdCodec<int> kLsthnCodec;
// *out = the first value of lsthn.sbd; 0 and answer 0 when there is none,
// and when the file cannot be used or its value lies outside
// 0..kMaxIsochroneMinutes (then one line names the file).
int LoadDefaultIsochroneHours(int* out);
// lsthn.sbd of the install folder; empty without one.
CString IsochroneHoursFile();
// 0 without an install folder, for a value outside 0..kMaxIsochroneMinutes
// (nothing written), and when the file cannot be written: then the failure
// box "文件<path>保存失败!" is shown.
int SaveDefaultIsochroneHours(int value);

// 24 colour indices by hour from clrchg.dat: exactly 24 lines, each a whole
// number 0..256 (a colour index, ByBlock or ByLayer). Any other file (missing,
// another number of lines, a line that is not such a number) gives the
// defaults whole: 254 for hour 0 and the hour's number for hours 1..23 (a
// file that exists told by one line).
void LoadHourColours(CUIntArray& out);

// A settings file that exists but cannot be used (unreadable, short, or a
// value out of its range), whose defaults are taken instead: one whole line
// on the command line, "\n文件<path>不能使用，将使用默认值\n", once a run for
// the same bytes of the file (read again as they are, it is not told again);
// the run goes on. A missing file takes its defaults silently and is not told.
void ReportSettingsDefaults(const CString& path);

// The lines of a text file's bytes as Getline gives them: each without its LF
// or CR LF, a last line without an end counted, a NUL ending its line's text.
void SettingsTextLines(const std::string& bytes, CStringArray& lines);
// Items written one a line, each ended by CR LF (as Writeline writes them).
std::string SettingsTextBytes(const CStringArray& items);

// A real as a settings file holds it once written with the printf format
// (e.g. "%.2f") and read back; a value that is not finite is returned as is.
double RealAsWritten(double value, const char* format);
// True the first time a run tells of the file with its present bytes (then
// remembered); false when it was told already.
bool FirstReportOfSettingsFile(const CString& path);

// A text field that is a number and nothing else (blanks around it allowed):
// a whole number, or a finite real, within lo..hi. False otherwise (out kept).
bool ParseIntField(const char* text, long lo, long hi, int& out);
bool ParseRealField(const char* text, double lo, double hi, double& out);

// Height colour tables hold at most this many bands.
const int kMaxHeightColorBands = 10000;

// One band of a height colour table.
struct HeightColorBand {
  int number;
  double height;
  int colour;
};
typedef HeightColorBand DefaultHeightColorBand;

// Heights in metres; colours up to what the plus-5 rule gives for the most bands.
const double kMaxColorTableHeight = 100000.0;
const int kMaxColorIndex = 65535;

// The two heights of a BEGIN line as the reader and the colour table window
// take them: finite, a band above 0 and not above the maximum, a maximum not
// above kMaxColorTableHeight, at most kMaxHeightColorBands bands.
bool ColorTableHeightsFit(double maxHeight, double bandHeight);

// colorDef.dat as a value: the BEGIN line (the colour table window's) and the bands.
struct ColorDefTable {
  bool hasBegin = false;
  double maxHeight = 0;
  double bandHeight = 0;
  std::vector<HeightColorBand> bands;
};
// colorDef.dat: lines ended by CR LF, fields split at '|', the first compared
// without case. "BEGIN|max|band" ("%f", the window's, at most once) and
// "COLORBEGIN|number|height|colour": numbers 1, 2, 3 ... in order, heights
// 0..kMaxColorTableHeight, colours 0..kMaxColorIndex (a missing colour is
// 1 + 5 (number - 1)), 1 to kMaxHeightColorBands bands; with a BEGIN line the
// heights sum to its maximum (within a millimetre a band and half a band).
// A line of fewer than three fields refuses the file; other lines are
// skipped. Heights are written as the window's grid shows them ("%.3f" less
// trailing zeros) when there is a BEGIN line, else "%f" (the default table).
extern const KdCodec<ColorDefTable> kColorDefCodec;

// The host's codecs (colorDef.dat as the default writer makes it, kdfont.dat)
// for the round-trip property test.
void AddHostCodecs(std::vector<KdCodecEntry>& out);
// The default table: n = whole part of maxHeight / bandHeight bands of
// bandHeight, the last taking what is left of maxHeight, colours
// 1 + 5 (i - 1). False (and no band) when bandHeight is not above 0, maxHeight
// is below 0, or n would exceed kMaxHeightColorBands.
bool DefaultHeightColorBands(double maxHeight, double bandHeight, std::vector<DefaultHeightColorBand>& out);

// Writes colorDef.dat where there is none (a table another process wrote
// meanwhile is kept): the default table's bands as lines
// "COLORBEGIN|i|height|colour", CR LF line ends. Answers false after
// "默认文件创建失败！": printed when there is no table to write, in a failure box
// naming the file when it cannot be written.
bool WriteDefaultHeightColorTable(double maxHeight, double bandHeight);

