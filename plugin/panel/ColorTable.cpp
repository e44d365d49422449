/*
 * Holds the height colour bands between the settings file, the table the dialog edits and the list
 * used for drawing. Reading goes through ReadColorDefFile, which puts the default table in place
 * of a damaged file; LoadHeightColorTable stacks the result into height ranges and
 * CColorBandTable::Load copies it into an editable table. RebuildBands and RebalanceAfterEdit
 * change m_bands to fill m_dMaxHeight again, and SetH rounds what they store. Save checks that the
 * codec would take the table back before it writes.
 */
#include "ColorTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <afxwin.h>
#include <windows.h>

#include "FileBeside.h"
#include "kdnumtext.h"
#include "SettingsFiles.h"
#include "radove60.h"
#include "UnitsAndPaths.h"

namespace {

// Slack for comparing sums of heights, a hundredth of the 0.001 step that a cell can show.
const double kTol = 0.00001;

}  // namespace

CString ColorDefPath() { return InstallFilePath("colorDef.dat"); }

CString FormatBandHeight(double height) {
  CString s;
  s.Format("%.3f", height);
  // The zeros go before the point: "%.3f" prints a point, which stops the first trim, so 100.000
  // becomes "100." and then "100", not "1".
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

// The finite test is needed because an infinite height prints as "inf", which atof reads back as
// equal.
bool BandHeightKept(double height) { return std::isfinite(height) && std::atof(FormatBandHeight(height)) == height; }

CString ReadBandHeightText(const CString& text, double& height) {
  double v = 0;
  if (!KdReadRealText(text, v)) return "输入的层高不是数字！";  // the one reader of typed numbers
  if (!BandHeightKept(v)) return "层高最多三位小数！";
  height = v;
  return CString();
}

double ColorTableHeightAsWritten(double height) {
  if (!std::isfinite(height)) return height;
  CString text;
  text.Format("%f", height);
  return std::atof(text);
}

bool ReadColorDefFile(const CString& path, CColorBandArray& bands, double* maxHeight,
                      double* bandHeight, bool* hasBegin) {
  bands.RemoveAll();
  if (hasBegin) *hasBegin = false;
  ColorDefTable table;
  CString why;
  const KdFileRead read = KdReadSettingsFile(kColorDefCodec, path, table, &why);
  if (read == KdFileRead::Missing) return false;
  // The caller's heights are the starting values, so a file without a BEGIN line hands them back
  // unchanged.
  double m = maxHeight ? *maxHeight : 0, b = bandHeight ? *bandHeight : 0;
  bool begin = false;
  if (read == KdFileRead::Damaged) {
    // A bad value: the default table whole, told.
    ReportSettingsDefaults(path);
    // Drops whatever was read before the bad value, so that file and default bands are not mixed.
    // begin stays false because the heights come from no BEGIN line.
    table = ColorDefTable();
    DefaultHeightColorBands(kDefaultColorMaxHeight, kDefaultColorBandHeight, table.bands);
    m = kDefaultColorMaxHeight;
    b = kDefaultColorBandHeight;
  } else if (table.hasBegin) {
    m = table.maxHeight;
    b = table.bandHeight;
    begin = true;
  }
  for (const HeightColorBand& d : table.bands) {
    CColorBand band;
    band.nNumber = d.number;
    band.dHeight = d.height;
    band.nAci = d.colour;
    bands.Add(band);
  }
  if (maxHeight) *maxHeight = m;
  if (bandHeight) *bandHeight = b;
  if (hasBegin) *hasBegin = begin;
  return true;
}

bool LoadHeightColorTable(const CString& path, CColorEntryArray& entries) {
  entries.RemoveAll();
  CColorBandArray bands;
  double m = 0, b = 0;
  bool begin = false;
  if (!ReadColorDefFile(path, bands, &m, &b, &begin)) return false;
  double lower = 0.0;
  for (int i = 0; i < bands.GetSize(); ++i) {
    CColorEntry e;
    e.dLower = lower;
    e.dUpper = lower + bands[i].dHeight;
    e.nAci = bands[i].nAci;
    entries.Add(e);
    // The next band starts where this one ends: heights 3, 3, 4 give 0 to 3, 3 to 6 and 6 to 10.
    lower = e.dUpper;
  }
  return true;
}

void CColorBandTable::SetH(int row, double h) {
  // The row holds what its cell shows.
  m_bands[row - 1].dHeight = std::atof(FormatBandHeight(h));
}

void CColorBandTable::RemoveFrom(int row) {
  if (row <= Count()) m_bands.RemoveAt(row - 1, Count() - row + 1);
}

void CColorBandTable::AppendBand(int number, double height, int aci) {
  CColorBand b;
  b.nNumber = number;
  b.nAci = aci;
  m_bands.Add(b);
  SetH(Count(), height);
}

bool CColorBandTable::HeightsInRange() const { return ColorTableHeightsFit(m_dMaxHeight, m_dBandHeight); }

void CColorBandTable::RebuildBands() {
  // Must precede the division and the removal: heights out of range leave the old bands in place.
  if (!HeightsInRange()) return;
  std::vector<int> kept;
  for (int i = 0; i < Count(); ++i) kept.push_back(m_bands[i].nAci);
  m_bands.RemoveAll();
  // Cuts the quotient down, and the last band takes the rest: 10 by 3 gives n = 3, two bands of 3
  // and one of 4; 5 by 3 gives one band of 5.
  int n = (int)(m_dMaxHeight / m_dBandHeight);
  int prev = 1;
  double sum = 0;
  for (int i = 1; i <= n - 1; ++i) {
    int aci = i <= (int)kept.size() ? kept[i - 1] : prev + 5;
    AppendBand(i, m_dBandHeight, aci);
    prev = aci;
    sum += m_dBandHeight;
  }
  if (sum < m_dMaxHeight - kTol) {
    int aci = n >= 1 && n <= (int)kept.size() ? kept[n - 1] : prev + 5;
    AppendBand(Count() + 1, m_dMaxHeight - sum, aci);
  }
}

CString CColorBandTable::RebalanceAfterEdit(int e, double oldH, double newH) {
  const double m = m_dMaxHeight, b = m_dBandHeight;
  if (e < 1 || e > Count()) return CString();
  if (!HeightsInRange()) {
    SetH(e, oldH);
    return CString();
  }
  if (newH > m + kTol) {
    SetH(e, oldH);
    return "输入的层高大于最大高度！";
  }
  if (newH < kTol) {
    SetH(e, oldH);
    return "输入的层高小于或等于0！";
  }
  if (!(newH > oldH + kTol)) {
    double f = oldH - newH;
    SetH(e, newH);
    // Read after row e has its new height. If e is the last row this gives newH + oldH - newH, so
    // the last band gets its old height back.
    double L = H(Count()) + f;
    if (Count() == 1) {
      L = m - newH;
      AppendBand(2, L, m_bands[0].nAci + 5);
    } else {
      SetH(Count(), L);
    }
    // Splits the last band while it holds two whole bands: {3, 3, 4} with row 2 set to 1 gives L =
    // 6, which becomes 3 and 3.
    while (L > 2 * b - kTol) {
      SetH(Count(), b);
      L -= b;
      AppendBand(Count() + 1, L, m_bands[Count() - 1].nAci + 5);
    }
    return CString();
  }
  double S = oldH;
  for (int i = e + 1; i <= Count(); ++i) S += H(i);
  double D = newH - S;
  if (D < -kTol) {
    SetH(e, newH);
    double g = newH - oldH;
    // The growth g is taken from the end upwards: {3, 3, 3, 3} with row 1 set to 11 has g = 8,
    // drops rows 4 and 3, and leaves r = 1 of row 2, which is less than a band height and joins
    // row 1 as 12.
    while (Count() > e && g > H(Count()) + kTol) {
      g -= H(Count());
      RemoveFrom(Count());
    }
    double r = H(Count()) - g;
    if (std::fabs(r) < kTol) {
      RemoveFrom(Count());
    } else if (r < b - kTol && Count() > 1) {
      SetH(Count() - 1, H(Count() - 1) + r);
      RemoveFrom(Count());
    } else {
      SetH(Count(), r);
    }
  } else if (D <= kTol) {
    SetH(e, newH);
    RemoveFrom(e + 1);
  } else if (e >= 2) {
    int k = e - 1;
    // Takes the excess from the rows above: in {3, 3, 3, 3} with row 4 set to 10, D goes 7, 4, 1
    // and row 1 becomes 3 - 1 + 10 = 12.
    while (D > H(k) + kTol && k > 1) {
      D -= H(k);
      --k;
    }
    SetH(k, H(k) - D + newH);
    RemoveFrom(k + 1);
  } else {
    SetH(1, newH);
    RemoveFrom(2);
  }
  return CString();
}

ColorDefTable CColorBandTable::FileValue() const {
  ColorDefTable t;
  t.hasBegin = true;
  t.maxHeight = m_dMaxHeight;
  t.bandHeight = m_dBandHeight;
  for (int i = 0; i < m_bands.GetSize(); ++i) t.bands.push_back({m_bands[i].nNumber, m_bands[i].dHeight, m_bands[i].nAci});
  return t;
}

CString CColorBandTable::FileText() const { return kColorDefCodec.format(FileValue()).c_str(); }

bool CColorBandTable::WithinLimits() const { return KdTakesBack(kColorDefCodec, FileValue()); }

bool CColorBandTable::Save(const CString& path) const {
  // A table the reader would refuse is not written: the file keeps the old one.
  CString why;
  if (!KdTakesBack(kColorDefCodec, FileValue(), &why)) {
    const CString text = "高度颜色表超出范围(最大高度不超过100000，最多10000层)，未保存！\n" + why;
    ReportFileFailure(text, path);
    return false;
  }
  if (path.IsEmpty()) return true;  // no install folder: nothing is kept
  if (KdWriteSettingsFile(kColorDefCodec, FileValue(), path)) return true;
  ReportFileFailure("不能创建文件！", path);
  return false;
}

bool CColorBandTable::Load(const CString& path) {
  if (!FileExist(path)) {
    if (!WriteDefaultHeightColorTable(kDefaultColorMaxHeight, kDefaultColorBandHeight)) return false;
  }
  CColorBandArray bands;
  double m = m_dMaxHeight, b = m_dBandHeight;
  bool begin = false;
  if (!ReadColorDefFile(path, bands, &m, &b, &begin)) {
    ReportFileFailure("文件不能打开！", path);
    return false;
  }
  m_bands.RemoveAll();
  for (int i = 0; i < bands.GetSize(); ++i)
    AppendBand(bands[i].nNumber, bands[i].dHeight, bands[i].nAci);
  m_dMaxHeight = m;
  m_dBandHeight = b;
  return true;
}
