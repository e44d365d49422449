/*
 * Loads and saves small settings files of the install folder and holds the format rules of two of
 * them. A loader hands out either a complete result or the defaults, with a notice when the file
 * exists but is unusable. Savers go through codecs, each a file name with a parse, a format and a
 * compare function, so the reader's limits also bind what is written. The record of notices
 * already given is the only state that changes between calls, and a mutex guards it.
 */
#include "SettingsFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <windows.h>

#include "FileBeside.h"
#include "UnitsAndPaths.h"
#include "aced.h"
#include "radove60.h"
#include "Failure.h"
#include "CommandLine.h"

namespace {

// Install folder + name; empty when the install folder is not recorded.
CString InstallFile(const char* name) { return InstallFilePath(name); }

}  // namespace

int ArchiveIntArray(CString path, CKdIntArray* values, int load) {
  if (!values || path.IsEmpty() || load != 1) return 0;
  values->RemoveAll();
  std::string bytes;
  if (!KdReadFileBytes(path, bytes)) return 0;
  // Values gather here first and reach *values only after the whole load succeeded. A count of 3
  // with one value behind it fails the load and leaves the caller an empty array.
  std::vector<int> read;
  const bool ok = KdArchiveLoad(bytes, [&](CArchive& ar) {
    int count = 0;
    ar >> count;
    for (int i = 0; i < count; ++i) {
      int v = 0;
      ar >> v;
      read.push_back(v);
    }
  });
  if (!ok) return 0;
  for (int v : read) values->Add(v);
  return 1;
}

namespace {

bool ParseLsthn(const std::string& bytes, int& out, CString& why) {
  int count = 0, first = 0;
  // The count, then as many values; the first is the duration.
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        ar >> count;
        // Values after the first are read and dropped, so a count larger than the data still fails
        // the load.
        for (int i = 0; i < count; ++i) {
          int v = 0;
          ar >> v;
          if (i == 0) first = v;
        }
      }) ||
      count < 1) {
    // Also reached when the archive reads well but its count is 0 or negative: there is no
    // duration to take.
    why = "文件不完整";
    return false;
  }
  if (first < 0 || first > kMaxIsochroneMinutes) {
    why = "时长超出一天";
    return false;
  }
  out = first;
  return true;
}

// Both numbers go out as 32-bit ints, as the parser reads them: 90 becomes 01 00 00 00 5A 00 00
// 00.
std::string FormatLsthn(const int& minutes) { return KdArchiveBytes([&](CArchive& ar) { ar << int(1) << minutes; }); }

bool SameLsthn(const int& a, const int& b) { return a == b; }

}  // namespace

const KdCodec<int> kLsthnCodec = {"lsthn.sbd", ParseLsthn, FormatLsthn, SameLsthn};

CString IsochroneHoursFile() { return InstallFile("lsthn.sbd"); }

int LoadDefaultIsochroneHours(int* out) {
  // Set first so that each early return leaves a defined value; out may be null when only the
  // answer matters.
  if (out) *out = 0;
  const CString path = IsochroneHoursFile();
  if (path.IsEmpty() || !FileExist(path)) return 0;
  int minutes = 0;
  if (KdReadSettingsFile(kLsthnCodec, path, minutes) != KdFileRead::Read) {
    ReportSettingsDefaults(path);
    return 0;
  }
  if (out) *out = minutes;
  return 1;
}

int SaveDefaultIsochroneHours(int value) {
  const CString path = IsochroneHoursFile();
  if (path.IsEmpty() || !KdTakesBack(kLsthnCodec, value)) return 0;  // the reader's limits
  if (KdWriteSettingsFile(kLsthnCodec, value, path)) return 1;
  ReportFileNotSaved(path);
  return 0;
}

void LoadHourColours(CUIntArray& out) {
  out.RemoveAll();
  CString path = InstallFile("clrchg.dat");
  CStringArray lines;
  if (!path.IsEmpty() && ReadData(path, lines) == 24) {
    for (int i = 0; i < 24; ++i) {
      int colour = 0;
      // A bad line leaves fewer than 24 colours in out. The size check below then clears them, so
      // read colours and defaults do not mix.
      if (!ParseIntField(lines[i], 0, 256, colour)) break;
      out.Add(UINT(colour));
    }
    if (out.GetSize() == 24) return;
    out.RemoveAll();
  }
  if (!path.IsEmpty() && FileExist(path)) ReportSettingsDefaults(path);
  // Hour 0 stands outside the loop: its own number would give index 0, which is ByBlock.
  out.Add(254);
  for (UINT h = 1; h < 24; ++h) out.Add(h);
}

namespace {

// Nothing but blanks from p on.
bool OnlyBlanksFrom(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  // A line feed is not among the blanks, so text with one after the number is refused.
  return *p == '\0';
}

}  // namespace

bool FirstReportOfSettingsFile(const CString& path) {
  // Keyed by the file's bytes, so that a file damaged anew is told again.
  std::string bytes;
  // A file that cannot be opened leaves bytes empty and so gets the same key as an empty file.
  if (FILE* f = std::fopen(KdPath(path).c_str(), "rbe")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  const size_t key = std::hash<std::string>()(bytes);
  static std::mutex guard;
  // One entry for each path, holding the hash last told. Bytes that change from A to B and back to
  // A are told three times, since B replaced A.
  static std::map<std::string, size_t> told;
  // Taken after the file is read, so slow reads do not hold up other threads. Lookup and store
  // share the lock, so two threads with the same key cannot both answer true.
  std::lock_guard<std::mutex> lock(guard);
  auto at = told.find((LPCSTR)path);
  if (at != told.end() && at->second == key) return false;
  told[(LPCSTR)path] = key;
  return true;
}

void ReportSettingsDefaults(const CString& path) {
  // Asking already records the file as told, so ask only when the notice follows.
  if (FirstReportOfSettingsFile(path)) TellNote("\n文件%s不能使用，将使用默认值\n", (LPCSTR)path);
}

bool ParseIntField(const char* text, long lo, long hi, int& out) {
  if (!text) return false;
  char* end = nullptr;
  // strtol reports overflow through errno and does not reset it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // No digits leave end at text; "12abc" stops at the a and fails the blank check. 99999999999
  // fails by ERANGE where long has 32 bits, and by hi where it has 64.
  if (end == text || errno == ERANGE || !OnlyBlanksFrom(end) || v < lo || v > hi) return false;
  // The limits are long but out is int, so callers must pass limits that fit an int.
  out = int(v);
  return true;
}

bool ParseRealField(const char* text, double lo, double hi, double& out) {
  if (!text) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan". The finite test is needed for NaN, which compares false
  // with both limits and would otherwise pass.
  if (end == text || !OnlyBlanksFrom(end) || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The checks are negated comparisons so that a NaN height fails them too, and the quotient is
// bounded before it is cast to int.
bool DefaultHeightColorBands(double maxHeight, double bandHeight, std::vector<DefaultHeightColorBand>& out) {
  out.clear();
  // A band height of zero or less would give no end of bands.
  if (!(bandHeight > 0) || !(maxHeight >= 0) || !(maxHeight / bandHeight < kMaxHeightColorBands + 1)) return false;
  // The cast drops the fraction and the last band takes the rest: 10 and 3 give n = 3, heights 3,
  // 3 and 10 - 6 = 4, colours 1, 6 and 11. A maximum below the band height gives n = 0, which
  // still answers true.
  int n = int(maxHeight / bandHeight);
  double used = 0;
  for (int i = 1; i <= n; ++i) {
    out.push_back({i, i < n ? bandHeight : maxHeight - used, 1 + 5 * (i - 1)});
    used += bandHeight;
  }
  return true;
}

bool ColorTableHeightsFit(double maxHeight, double bandHeight) {
  // Lets a band equal to the maximum pass despite rounding. The quotient may go up to just under
  // 10001 because the band count is its whole part.
  const double tol = 0.00001;
  return std::isfinite(maxHeight) && std::isfinite(bandHeight) && bandHeight > tol &&
         bandHeight <= maxHeight + tol && maxHeight <= kMaxColorTableHeight &&
         maxHeight / bandHeight < kMaxHeightColorBands + 1;
}

namespace {

// Empty fields are kept: "A||B" gives three, and a line without a bar gives one, the line itself.
std::vector<std::string> SplitBars(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    out.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

bool SameNoCase(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }

// A band height as the table holds it in the file.
CString ColorDefHeightText(double height, bool grid) {
  CString s;
  if (!grid) {
    s.Format("%f", height);
    return s;
  }
  s.Format("%.3f", height);
  // Two trims in this order: 3.500 becomes 3.5, and 10.000 becomes "10." and then 10. The point
  // stops the first trim, so the zero of 10 survives.
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}

bool ParseColorDef(const std::string& text, ColorDefTable& out, CString& why) {
  // Filled in place of out, which is assigned once at the end; a refused text leaves the caller's
  // table as it was.
  ColorDefTable t;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = SplitBars(line);
    if (fields.size() < 3) {
      why = "行不完整";
      return false;
    }
    if (SameNoCase(fields[0], "COLORBEGIN")) {
      HeightColorBand b;
      // Without this test the 10001st band would fail the number check below and be reported as
      // out of order.
      if (t.bands.size() >= size_t(kMaxHeightColorBands)) {
        why = "层数超过10000";
        return false;
      }
      if (!ParseIntField(fields[1].c_str(), 1, kMaxHeightColorBands, b.number) ||
          b.number != int(t.bands.size()) + 1) {
        why = "层号应从1起依次排列";
        return false;
      }
      if (!ParseRealField(fields[2].c_str(), 0, kMaxColorTableHeight, b.height)) {
        why = "层高超出范围";
        return false;
      }
      // Set before the optional fourth field is looked at, so a three-field line keeps it: band 3
      // gets 11. A trailing bar makes an empty fourth field, which is refused and not defaulted.
      b.colour = 1 + 5 * (b.number - 1);
      if (fields.size() > 3 && !ParseIntField(fields[3].c_str(), 0, kMaxColorIndex, b.colour)) {
        why = "颜色超出范围";
        return false;
      }
      t.bands.push_back(b);
    } else if (SameNoCase(fields[0], "BEGIN")) {
      if (t.hasBegin) {
        why = "BEGIN行重复";
        return false;
      }
      if (!ParseRealField(fields[1].c_str(), 0, kMaxColorTableHeight, t.maxHeight) ||
          !ParseRealField(fields[2].c_str(), 0, kMaxColorTableHeight, t.bandHeight) ||
          !ColorTableHeightsFit(t.maxHeight, t.bandHeight)) {
        why = "最大高度或层高超出范围";
        return false;
      }
      t.hasBegin = true;
    }
  }
  // No band at all (empty, one byte, only cut lines): nothing to draw with.
  if (t.bands.empty()) {
    why = "没有颜色层";
    return false;
  }
  // Checked after the loop because the BEGIN line may stand anywhere among the bands.
  if (t.hasBegin) {
    // The window keeps the bands summing to the maximum, each height as its
    // grid shows it (three decimals): off by up to a millimetre a band, and
    // edits may add to that, never half a band.
    double total = 0;
    for (const HeightColorBand& b : t.bands) total += b.height;
    // With three bands and a BEGIN line of 10 and 3 this is 0.003 + 1.5 = 1.503: a total of 9
    // passes, a total of 8 does not.
    const double tol = 0.001 * double(t.bands.size()) + 0.5 * t.bandHeight;
    if (std::fabs(total - t.maxHeight) > tol) {
      why = "各层高度之和与最大高度不符";
      return false;
    }
  }
  out = t;
  return true;
}

std::string FormatColorDef(const ColorDefTable& t) {
  std::string text;
  CString line;
  if (t.hasBegin) {
    line.Format("BEGIN|%f|%f\r\n", t.maxHeight, t.bandHeight);
    text += (LPCSTR)line;
  }
  for (const HeightColorBand& b : t.bands) {
    // A height of 4 is written as 4.000000 without a BEGIN line and as 4 with one.
    line.Format("COLORBEGIN|%d|%s|%d\r\n", b.number, (LPCSTR)ColorDefHeightText(b.height, t.hasBegin), b.colour);
    text += (LPCSTR)line;
  }
  return text;
}

// Heights are compared as the text they are written as, so a third beside a BEGIN line still
// equals the 0.333 read back.
bool SameColorDef(const ColorDefTable& a, const ColorDefTable& b) {
  if (a.hasBegin != b.hasBegin || a.bands.size() != b.bands.size()) return false;
  if (a.hasBegin && (!KdSameAsWritten(a.maxHeight, b.maxHeight, "%f") ||
                     !KdSameAsWritten(a.bandHeight, b.bandHeight, "%f")))
    return false;
  for (size_t i = 0; i < a.bands.size(); ++i) {
    const HeightColorBand &x = a.bands[i], &y = b.bands[i];
    if (x.number != y.number || x.colour != y.colour ||
        ColorDefHeightText(x.height, a.hasBegin) != ColorDefHeightText(y.height, a.hasBegin))
      return false;
  }
  return true;
}

}  // namespace

const KdCodec<ColorDefTable> kColorDefCodec = {"colorDef.dat", ParseColorDef, FormatColorDef, SameColorDef};

bool WriteDefaultHeightColorTable(double maxHeight, double bandHeight) {
  CString path = InstallFile("colorDef.dat");
  ColorDefTable table;
  // A maximum below the band height gets past this with no bands; the parser's rule against an
  // empty table then stops the write.
  if (path.IsEmpty() || !DefaultHeightColorBands(maxHeight, bandHeight, table.bands)) {
    TellFailure("默认文件创建失败！");
    return false;
  }
  // Through the codec: a table it would not read back is not written.
  CString why;
  if (!KdWriteNewSettingsFile(kColorDefCodec, table, path, &why)) {  // a table written meanwhile is kept
    ReportFileFailure("默认文件创建失败！", path);
    return false;
  }
  return true;
}

void SettingsTextLines(const std::string& bytes, CStringArray& lines) {
  lines.RemoveAll();
  size_t pos = 0;
  // A final line end adds no empty line, since pos then equals the size: "a\r\nb" and "a\r\nb\r\n"
  // both give two lines.
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    size_t len = end - pos;
    if (len > 0 && bytes[pos + len - 1] == '\r') --len;
    lines.Add(CString(bytes.substr(pos, len).c_str()));
    pos = next;
  }
}

std::string SettingsTextBytes(const CStringArray& items) {
  std::string text;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    text += (LPCSTR)items[i];
    text += "\r\n";
  }
  return text;
}

double RealAsWritten(double value, const char* format) {
  if (!std::isfinite(value)) return value;
  CString text;
  // The format must take exactly one double. With "%.2f", 2.346 becomes "2.35" and comes back as
  // 2.35.
  text.Format(format, value);
  return std::atof(text);
}
