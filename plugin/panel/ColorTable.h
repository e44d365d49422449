// The height colour table colorDef.dat: the bands of the envelope colours by
// height, their file form, the reader that turns the file into colour bands
// for drawing, and the band table that the colour table dialog edits
// (rebuild from a maximum height and a band height, rebalance after one band
// was edited).
//
// File: lines ended by CR LF, fields split at '|'. "BEGIN|max|band" (written
// by the dialog only) and "COLORBEGIN|number|height|colour"; the first field
// is compared without case; other first fields are skipped.
// A COLORBEGIN line without its colour field takes 1 + 5 (number - 1), the
// default table's colour for that number. Colour indexes beyond 255 that the
// plus-5 rule gives are kept as they are.
// A file with a bad value gives the default table whole (100 and 3): no
// band at all (an empty file among them), a line of fewer than three fields, a band
// number outside 1..kMaxHeightColorBands, a height that is not a number from
// 0 to kMaxColorTableHeight, a colour outside 0..kMaxColorIndex, more bands
// than kMaxHeightColorBands, or a BEGIN line whose band height is not above 0
// and not above its maximum height, or that would make too many bands.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "SettingsFiles.h"

// The default table, written when the file is missing.
const double kDefaultColorMaxHeight = 100.0;
const double kDefaultColorBandHeight = 3.0;
// kMaxColorTableHeight, kMaxColorIndex, ColorTableHeightsFit and the file's
// codec kColorDefCodec: SettingsFiles.h.
// A height as a BEGIN line holds it ("%f").
double ColorTableHeightAsWritten(double height);

// One colour band as drawn: heights lower to upper, host colour index.
struct CColorEntry {
  double dLower = 0.0;
  double dUpper = 0.0;
  int nAci = 0;
};
typedef CArray<CColorEntry, const CColorEntry&> CColorEntryArray;

// One row of the table: band number, height, colour index.
struct CColorBand {
  int nNumber = 0;
  double dHeight = 0.0;
  int nAci = 0;
};
typedef CArray<CColorBand, const CColorBand&> CColorBandArray;

// install folder + "colorDef.dat".
CString ColorDefPath();

// "%.3f" less trailing '0's and then a trailing '.' (3.000 -> "3", 2.5 -> "2.5").
CString FormatBandHeight(double height);
// A band height kept whole by the grid's three decimals (1.0005 is not).
bool BandHeightKept(double height);
// A band height typed into the grid: empty with *height set when it is a
// number of at most three decimals, else the refusal to show.
CString ReadBandHeightText(const CString& text, double& height);

// Reads the file through kColorDefCodec; a file it refuses gives the default
// table (100 and 3) whole and one line naming it. hasBegin is set when a BEGIN
// line gave maxHeight and bandHeight. False when the file cannot be opened.
bool ReadColorDefFile(const CString& path, CColorBandArray& bands, double* maxHeight,
                      double* bandHeight, bool* hasBegin);

// The bands as colour entries: band 1 from 0, each next one from the previous
// upper height. Empty when the file is missing or unreadable.
bool LoadHeightColorTable(const CString& path, CColorEntryArray& entries);

// The panel's codecs (colorDef.dat as the colour table window writes it) for
// the round-trip property test.
void AddPanelCodecs(std::vector<KdCodecEntry>& out);

// The table the dialog's grid shows.
class CColorBandTable {
 public:
  double m_dMaxHeight = 100.0;
  double m_dBandHeight = 3.0;
  CColorBandArray m_bands;

  // Rebuilds the bands from the two heights, keeping the colours by number;
  // nothing when they would make more than kMaxHeightColorBands bands.
  void RebuildBands();
  // Band row (1-based) edited from oldHeight to newHeight. Answers the
  // message to show when the value is refused (the row keeps oldHeight), or
  // an empty text.
  CString RebalanceAfterEdit(int row, double oldHeight, double newHeight);
  void AppendBand(int number, double height, int aci);
  // Reads the table; a missing file is first written as the default table
  // (100 and 3, in the install folder). "文件不能打开！" when unreadable.
  bool Load(const CString& path);
  // "BEGIN" line and one "COLORBEGIN" line a band, through kColorDefCodec;
  // messages on failure. A table the reader would refuse is not written (a
  // box with the reason, naming the file).
  bool Save(const CString& path) const;
  // The table as the file's value, its text, and whether the reader takes it.
  ColorDefTable FileValue() const;
  CString FileText() const;
  bool WithinLimits() const;

 private:
  bool HeightsInRange() const;
  double H(int row) const { return m_bands[row - 1].dHeight; }
  void SetH(int row, double h);
  int Count() const { return (int)m_bands.GetSize(); }
  void RemoveFrom(int row);  // drops rows row.. end
};
