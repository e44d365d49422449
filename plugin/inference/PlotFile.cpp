#include "PlotFile.h"

#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <random>

#include "FileBeside.h"
#include "PlotFileCommit.h"
#include "UnitsAndPaths.h"
#include "WorkFiles.h"
#include "acedads.h"
#include "acutads.h"

namespace {

const char* const kReadFail = "\n无法读文件!";

const char* const kBadNumber = "数值无效";
const char* const kOutOfRange = "数值超出范围";
const char* const kBadCount = "数目与内容不符";
const char* const kUnordered = "时段次序错误";
const char* const kIncomplete = "文件不完整";
const char* const kTooLarge = "文件过大";

// ---- Writing ----

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "%lld", v);
  out.append(buf, (size_t)n);
}

// "%f" as the system formats it everywhere (CString::Format).
void AppendPlain(std::string& out, double v) {
  CString text;
  text.Format("%f", v);
  out.append((const char*)text, (size_t)text.GetLength());
}

void AppendPoint(std::string& out, const AcGePoint3d& p) {
  AppendTrimmedReal(out, p.x);
  out += '#';
  AppendTrimmedReal(out, p.y);
}

void EndLine(std::string& out) { out += "\r\n"; }

void BaseLine(std::string& out, const AcGePoint3d& lo, const AcGePoint3d& hi, double height, bool cumulative) {
  out += "#BASE";
  for (double v : {lo.x, lo.y, hi.x, hi.y, height}) {
    out += '|';
    AppendPlain(out, v);
  }
  out += cumulative ? "|1" : "|0";
  EndLine(out);
}

void InterfaceLine(std::string& out, int plots, int buildings, int windows, double spacing, int minutes,
                   bool cumulative) {
  out += "#INTERFACE";
  for (int v : {plots, buildings, windows}) {
    out += '|';
    AppendInt(out, v);
  }
  out += '|';
  AppendPlain(out, spacing);
  out += '|';
  AppendInt(out, minutes);
  out += cumulative ? "|1" : "|0";
  EndLine(out);
}

void CountLine(std::string& out, int count) {
  out += "#PLOTCOUNT|";
  AppendInt(out, count);
  EndLine(out);
}

void RangeBlock(std::string& out, const CPlotOutlineArray& outlines, const CPlotHeightArray& heights) {
  out += "#PTARRBEGIN\r\n";
  for (INT_PTR i = 0; i < outlines.GetSize(); ++i) {
    const AcGePoint3dArray& pts = outlines[i];
    if (!pts.isEmpty()) {
      AppendInt(out, pts.length());
      out += '|';
      AppendTrimmedReal(out, heights[i]);
      for (int k = 0; k < pts.length(); ++k) {
        out += '|';
        AppendPoint(out, pts[k]);
      }
    }
    EndLine(out);
  }
  out += "#PTARREND\r\n";
}

void StepBlock(std::string& out, const CSolarStepArray& steps) {
  out += "#TAMBERBEGIN\r\n";
  for (INT_PTR i = 0; i < steps.GetSize(); ++i) {
    const CSolarStep& s = steps[i];
    if (i % 10 != 0) out += '|';
    AppendTrimmedReal(out, s.m_dShadowAzimuth);
    out += '#';
    AppendTrimmedReal(out, s.m_dCotAltitude);
    out += '#';
    AppendTrimmedReal(out, s.m_dMinute);
    out += '#';
    AppendTrimmedReal(out, s.m_dAltitude);
    if (i % 10 == 9 || i + 1 == steps.GetSize()) EndLine(out);
  }
  out += "#TAMBEREND\r\n";
}

void WindowBlocks(std::string& out, const CEnvelopeWindowArray& windows) {
  for (INT_PTR i = 0; i < windows.GetSize(); ++i) {
    const CEnvelopeWindow& w = windows[i];
    out += "#WINBEGIN|";
    AppendTrimmedReal(out, w.m_point.x);
    out += '|';
    AppendTrimmedReal(out, w.m_point.y);
    out += '|';
    AppendTrimmedReal(out, w.m_point.z);
    out += w.m_bCumulative ? "|1|" : "|0|";
    AppendInt(out, w.m_nStep);
    EndLine(out);
    for (INT_PTR k = 0; k < w.m_litIntervals.GetSize(); ++k) {
      if (k > 0) out += '|';
      AppendInt(out, w.m_litIntervals[k].m_nStart);
      out += '|';
      AppendInt(out, w.m_litIntervals[k].m_nEnd);
    }
    EndLine(out);
    out += "#WINEND\r\n";
  }
}

// Outline block of count cells, 5 to a line; a cell without points leaves an
// empty field.
template <class PointsOf>
void OutlineBlock(std::string& out, INT_PTR count, PointsOf pointsOf) {
  out += "#PTBEGIN\r\n";
  std::string line;
  for (INT_PTR i = 0; i < count; ++i) {
    const AcGePoint3dArray& pts = pointsOf(i);
    for (int k = 0; k < pts.length(); ++k) {
      if (k > 0) line += '*';
      AppendPoint(line, pts[k]);
    }
    line += '|';
    if (i % 5 == 4 || i + 1 == count) {
      while (!line.empty() && line.back() == '|') line.pop_back();
      while (!line.empty() && line.back() == '*') line.pop_back();
      out += line;
      EndLine(out);
      line.clear();
    }
  }
  out += "#PTEND\r\n";
}

// Height block of a generation, 20 cells to a line.
template <class HeightsOf>
void HeightBlock(std::string& out, int number, INT_PTR count, HeightsOf heightsOf) {
  out += "#PLOTBEGIN|";
  AppendInt(out, number);
  EndLine(out);
  for (INT_PTR i = 0; i < count; ++i) {
    if (i % 20 != 0) out += '|';
    double m, c;
    heightsOf(i, m, c);
    AppendTrimmedReal(out, m);
    out += '#';
    AppendTrimmedReal(out, c);
    if (i % 20 == 19 || i + 1 == count) EndLine(out);
  }
  out += "#PLOTEND\r\n";
}

void GenerationBlocks(std::string& out, int number, const CPlotCellArray& cells, bool withOutlines) {
  if (withOutlines) OutlineBlock(out, cells.GetSize(), [&](INT_PTR i) -> const AcGePoint3dArray& { return cells[i].m_points; });
  HeightBlock(out, number, cells.GetSize(), [&](INT_PTR i, double& m, double& c) {
    m = cells[i].m_dMaxHeight;
    c = cells[i].m_dHeight;
  });
}

// Generation g + 1 of a list, the first with the grid's outlines.
void GenerationListBlocks(std::string& out, const CGenerationList& gens, int g) {
  const std::vector<double>& heights = gens.Heights(g);
  const std::vector<double>& max = gens.MaxHeights(g);
  if (g == 0)
    OutlineBlock(out, (INT_PTR)heights.size(),
                 [&](INT_PTR i) -> const AcGePoint3dArray& { return gens.Outlines()[i]; });
  HeightBlock(out, g + 1, (INT_PTR)heights.size(), [&](INT_PTR i, double& m, double& c) {
    m = max[(size_t)i];
    c = heights[(size_t)i];
  });
}

// ---- Reading ----

// The lines of a file or of bytes, one at a time, CR LF or LF; a line
// longer than kPlotMaxLineBytes ends the reading (TooLong()) before it is held.
class CLineSource {
 public:
  explicit CLineSource(FILE* f) : m_f(f) {}
  explicit CLineSource(const std::string& bytes) : m_bytes(&bytes) {}
  // The next line (ends cut off, NUL-terminated, writable); false at the end.
  bool Next(char*& text, size_t& length) {
    if (!(m_f != nullptr ? FromFile() : FromBytes())) return false;
    ++m_line;
    size_t len = m_buf.size();
    while (len > 0 && (m_buf[len - 1] == '\n' || m_buf[len - 1] == '\r')) --len;
    m_buf.resize(len);
    m_buf.push_back('\0');
    text = m_buf.data();
    length = len;
    return true;
  }
  int Line() const { return m_line; }
  bool TooLong() const { return m_tooLong; }

 private:
  bool FromFile() {
    m_buf.clear();
    char chunk[65536];
    while (std::fgets(chunk, sizeof chunk, m_f) != nullptr) {
      const size_t n = std::strlen(chunk);
      if (m_buf.size() + n > kPlotMaxLineBytes) {
        m_tooLong = true;
        return false;
      }
      m_buf.insert(m_buf.end(), chunk, chunk + n);
      if (n > 0 && chunk[n - 1] == '\n') return true;
    }
    return !m_buf.empty();
  }
  bool FromBytes() {
    m_buf.clear();
    const std::string& b = *m_bytes;
    if (m_at >= b.size()) return false;
    size_t end = b.find('\n', m_at);
    end = end == std::string::npos ? b.size() : end + 1;
    if (end - m_at > kPlotMaxLineBytes) {
      m_tooLong = true;
      return false;
    }
    m_buf.assign(b.data() + m_at, b.data() + end);
    m_at = end;
    return true;
  }
  FILE* m_f = nullptr;
  const std::string* m_bytes = nullptr;
  size_t m_at = 0;
  std::vector<char> m_buf;
  int m_line = 0;
  bool m_tooLong = false;
};

// Splits text in place at sep (separators become NUL).
void SplitInPlace(char* text, char sep, std::vector<char*>& parts) {
  parts.clear();
  parts.push_back(text);
  for (char* p = text; *p != '\0'; ++p)
    if (*p == sep) {
      *p = '\0';
      parts.push_back(p + 1);
    }
}

bool IsKey(const char* field, const char* key) { return strcasecmp(field, key) == 0; }

// A plain decimal of at most 15 digits ("-12.375"): the digits as an
// integer divided by a power of ten, both exact, is strtod's rounding.
bool ParseShortDecimal(const char* p, double& value) {
  static const double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = *p == '-';
  if (negative) ++p;
  long long digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + (*p - '0');
      if (point) ++decimals;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (count == 0 || *p != '\0') return false;
  value = (double)digits / kTens[decimals];
  if (negative) value = -value;
  return true;
}

// A whole field as a finite number (blanks around it allowed).
bool ParseReal(const char* field, double& value) {
  while (*field == ' ' || *field == '\t') ++field;
  if (*field == '\0') return false;
  if (ParseShortDecimal(field, value)) return true;
  char* end = nullptr;
  value = std::strtod(field, &end);
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0' && std::isfinite(value);
}

// A whole field as an integer (the range checked before the cast).
bool ParseInt(const char* field, int& value) {
  double d;
  if (!ParseReal(field, d) || !(d >= INT_MIN && d <= INT_MAX) || d != std::floor(d)) return false;
  value = (int)d;
  return true;
}

}  // namespace

bool ReadPlotReal(const char* field, double& value) { return ParseReal(field, value); }

CString CPlotFileError::Text(const CString& path) const {
  if (reason.IsEmpty()) return CString();
  CString text;
  if (line > 0)
    text.Format("%s 第%d行: %s", (const char*)path, line, (const char*)reason);
  else
    text.Format("%s: %s", (const char*)path, (const char*)reason);
  return text;
}

const CPlotFileContents::Heights* CPlotFileContents::Find(int g) const {
  if (m_index.empty()) {
    for (const Heights& h : generations)
      if (h.number == g) return &h;
    return nullptr;
  }
  if (g < 1 || g >= (int)m_index.size() || m_index[(size_t)g] < 0) return nullptr;
  return &generations[(size_t)m_index[(size_t)g]];
}

bool CPlotFileContents::Cells(int g, CPlotCellArray& cells) const {
  cells.RemoveAll();
  const Heights* h = Find(g);
  // Without its block a generation has outlines but no heights.
  const size_t outlines = h != nullptr ? (size_t)h->outlines : (size_t)cellOutlines.GetSize();
  const size_t heights = h != nullptr ? h->max.size() : 0;
  if (heights != outlines) {
    acutPrintf("\nHeightArr size is not equal to ptArrArr!");
    return false;
  }
  cells.SetSize((INT_PTR)heights);
  for (size_t k = 0; k < heights; ++k) {
    CPlotCell& cell = cells[(INT_PTR)k];
    cell.m_points = cellOutlines[(INT_PTR)k];
    cell.m_dMaxHeight = h->max[k];
    cell.m_dHeight = h->current[k];
  }
  return true;
}

// One pass over the lines; every wanted section follows its own keywords, as
// if read alone, and checks its numbers.
class CPlotFileParser {
 public:
  enum Section {
    kBase = 1,
    kInterface = 2,
    kRanges = 4,
    kSteps = 8,
    kWindows = 16,
    kOutlines = 32,
    kHeights = 64,  // every generation, or the one asked for
    kCount = 128,
    kMaxGeneration = 256,
    kAll = 511,
    // The bytes are blocks on their own (a codec's), not a file: generation
    // numbers are not held to the blocks present.
    kAlone = 512,
  };

  CPlotFileParser(unsigned sections, int generation, CPlotFileContents& out, CPlotFileError& error)
      : m_want(sections), m_generation(generation), m_out(out), m_error(error) {
    m_unit = GetUnitScale();
  }

  bool Line(char* text, int line) {
    m_line = line;
    if (*text == '\0') return true;
    SplitInPlace(text, '|', m_fields);
    const std::vector<char*>& f = m_fields;
    const char* key = f[0];
    m_at = CPlotFileError::kBase;
    if ((m_want & kBase) && !m_out.hasBase && IsKey(key, "#BASE") && f.size() >= 7 && !Base(f)) return false;
    m_at = CPlotFileError::kInterface;
    if ((m_want & kInterface) && !m_out.hasInterface && IsKey(key, "#INTERFACE") && f.size() >= 7 && !Interface(f))
      return false;
    m_at = CPlotFileError::kCount;
    if ((m_want & kCount) && m_out.declaredGenerations < 0 && IsKey(key, "#PLOTCOUNT") && f.size() >= 2) {
      int n;
      if (!ParseInt(f[1], n)) return Fail(kBadNumber);
      if (n < 0) return Fail(kOutOfRange);
      m_out.declaredGenerations = n;
    }
    m_at = CPlotFileError::kRanges;
    if ((m_want & kRanges) && !Ranges(f)) return false;
    m_at = CPlotFileError::kSteps;
    if ((m_want & kSteps) && !Steps(f)) return false;
    m_at = CPlotFileError::kWindows;
    if ((m_want & kWindows) && !Windows(f)) return false;
    m_at = CPlotFileError::kOutlines;
    if ((m_want & (kOutlines | kHeights | kMaxGeneration)) && !Generations(f)) return false;
    return true;
  }

  // The end of the file: blocks still open are incomplete.
  bool Finish(int lines) {
    m_line = lines;
    m_at = m_rangesState == kInside ? CPlotFileError::kRanges
           : m_stepsState == kInside ? CPlotFileError::kSteps
                                      : CPlotFileError::kWindows;
    if (m_rangesState == kInside || m_stepsState == kInside || m_windowOpen) return Fail(kIncomplete);
    m_at = m_block == kHeightBlock ? CPlotFileError::kHeights : CPlotFileError::kOutlines;
    if (m_block != kNone) return Fail(kIncomplete);
    m_at = CPlotFileError::kFile;
    if (m_generation == 0 && (m_want & (kHeights | kMaxGeneration)) && !(m_want & kAlone)) {
      // No number beyond the blocks the file holds.
      if (m_out.maxGeneration > m_blocks) return FailFile(kBadCount);
      if ((m_want & kCount) && m_out.declaredGenerations >= 0 &&
          (m_blocks != m_out.declaredGenerations || m_out.maxGeneration != m_out.declaredGenerations))
        return FailFile(kIncomplete);
    }
    return BuildIndex();
  }
  // A line past kPlotMaxLineBytes: the file is refused there.
  bool LineTooLong(int line) {
    m_line = line;
    m_at = CPlotFileError::kFile;
    return Fail(kTooLarge);
  }

 private:
  enum BlockState { kBefore, kInside, kDone };
  enum Block { kNone, kOutlineBlock, kHeightBlock };

  bool Fail(const char* reason) {
    m_error.line = m_line;
    m_error.section = m_at;
    if (m_at == CPlotFileError::kHeights && !m_out.generations.empty())
      m_error.generation = m_out.generations.back().number;
    m_error.reason = reason;
    return false;
  }
  bool FailFile(const char* reason) {
    m_line = 0;
    return Fail(reason);
  }
  // Memory the reading is about to build, counted before it is made.
  bool Take(size_t bytes) {
    if (bytes > m_budget - m_taken) return Fail(kTooLarge);
    m_taken += bytes;
    return true;
  }
  // Room for one more height pair of h.
  bool HeightRoom(CPlotFileContents::Heights& h) {
    const size_t cap = h.max.capacity();
    if (h.max.size() < cap) return true;
    const size_t more = cap == 0 ? 64 : cap;
    if (!Take(more * 2 * sizeof(double))) return false;
    h.max.reserve(cap + more);
    h.current.reserve(cap + more);
    return true;
  }

  bool Coordinate(const char* field, double& v) {
    if (!ParseReal(field, v)) return Fail(kBadNumber);
    if (std::fabs(v) > kPlotMaxCoordinate) return Fail(kOutOfRange);
    return true;
  }
  // "x#y" with two finite coordinates; taken is false for another shape.
  bool Point(char* field, AcGePoint3d& p, bool& taken) {
    SplitInPlace(field, '#', m_parts);
    taken = m_parts.size() == 2;
    if (!taken) return true;
    char* y = m_parts[1];
    if (!Coordinate(m_parts[0], p.x) || !Coordinate(y, p.y)) return false;
    p.z = 0;
    return true;
  }
  // A height in drawing units: finite, at most the highest building; a
  // current height may lie below the ground as deep as a window's cut takes
  // it (a clearance under the lowest window a file holds).
  bool Height(const char* field, double& v, bool maximum) {
    if (!ParseReal(field, v)) return Fail(kBadNumber);
    const double limit = kPlotMaxHeightMetres * m_unit;
    if (v > limit || v < (maximum ? 0 : -(kPlotMaxCoordinate + limit))) return Fail(kOutOfRange);
    return true;
  }

  bool Base(const std::vector<char*>& f) {
    double v[5];
    for (int i = 0; i < 4; ++i)
      if (!Coordinate(f[(size_t)i + 1], v[i])) return false;
    if (!Height(f[5], v[4], true)) return false;
    // The site's width as the window takes it, give or take the six decimals written.
    const double extent = std::max(v[2] - v[0], v[3] - v[1]);
    const double far = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]), std::fabs(v[3])});
    const double site = kPlotMaxSiteMetres * m_unit;
    if (v[2] < v[0] || v[3] < v[1] || extent > site + 1e-6 + 1e-15 * (far + site)) return Fail(kOutOfRange);
    m_out.baseMin.set(v[0], v[1], 0);
    m_out.baseMax.set(v[2], v[3], 0);
    m_out.baseHeight = v[4];
    m_out.baseCumulative = std::atoi(f.back()) == 1;
    m_out.hasBase = true;
    return true;
  }

  bool Interface(const std::vector<char*>& f) {
    int counts[3], minutes;
    double spacing;
    for (int i = 0; i < 3; ++i) {
      if (!ParseInt(f[(size_t)i + 1], counts[i])) return Fail(kBadNumber);
      if (counts[i] < 0 || counts[i] > kPlotMaxCount) return Fail(kOutOfRange);
    }
    if (!ParseReal(f[4], spacing) || !ParseInt(f[5], minutes)) return Fail(kBadNumber);
    if (!(spacing >= kEnvelopeMinSpacingMetres) || spacing > kPlotMaxSpacingMetres || minutes < 0 || minutes > kPlotMaxMinutes)
      return Fail(kOutOfRange);
    m_out.plotCount = counts[0];
    m_out.buildingCount = counts[1];
    m_out.windowCount = counts[2];
    m_out.spacing = spacing;
    m_out.minutes = minutes;
    m_out.cumulative = std::atoi(f.back()) == 1;
    m_out.hasInterface = true;
    return true;
  }

  bool Ranges(const std::vector<char*>& f) {
    if (m_rangesState == kBefore) {
      if (IsKey(f[0], "#PTARRBEGIN")) m_rangesState = kInside;
      return true;
    }
    if (m_rangesState == kDone) return true;
    if (IsKey(f[0], "#PTARREND")) {
      m_rangesState = kDone;
      m_out.hasRanges = m_out.rangeOutlines.GetSize() > 0;
      return true;
    }
    if (f.size() < 3) return true;
    int n;
    double height;
    if (!ParseInt(f[0], n) || !ParseReal(f[1], height)) return Fail(kBadNumber);
    if (n < 0 || n > (int)f.size() - 2) return Fail(kBadCount);
    if (height < 0 || height > kPlotMaxHeightMetres) return Fail(kOutOfRange);
    if (!Take(sizeof(AcGePoint3dArray) + sizeof(double) + (size_t)n * sizeof(AcGePoint3d))) return false;
    AcGePoint3dArray pts;
    for (int k = 0; k < n; ++k) {
      AcGePoint3d p;
      bool taken = false;
      if (!Point(f[(size_t)k + 2], p, taken)) return false;
      if (taken) pts.append(p);
    }
    // A plot without points is no plot (its line is written empty).
    if (pts.isEmpty()) return true;
    m_out.rangeOutlines.Add(pts);
    m_out.rangeHeights.Add(height);
    return true;
  }

  bool Steps(const std::vector<char*>& f) {
    if (m_stepsState == kBefore) {
      if (IsKey(f[0], "#TAMBERBEGIN")) m_stepsState = kInside;
      return true;
    }
    if (m_stepsState == kDone) return true;
    if (IsKey(f[0], "#TAMBEREND")) {
      m_stepsState = kDone;
      m_out.hasSteps = m_out.steps.GetSize() > 0;
      return true;
    }
    for (char* field : f) {
      SplitInPlace(field, '#', m_parts);
      if (m_parts.size() < 4) continue;
      CSolarStep s;
      if (!ParseReal(m_parts[0], s.m_dShadowAzimuth) || !ParseReal(m_parts[1], s.m_dCotAltitude) ||
          !ParseReal(m_parts[2], s.m_dMinute) || !ParseReal(m_parts[3], s.m_dAltitude))
        return Fail(kBadNumber);
      // The azimuth's bound is no decimal of six places: its rounding is taken.
      if (std::fabs(s.m_dShadowAzimuth) > kPlotMaxAzimuth + 1e-6 || std::fabs(s.m_dCotAltitude) > kPlotMaxCotangent ||
          s.m_dMinute < 0 || s.m_dMinute > kMinutesPerDay || std::fabs(s.m_dAltitude) > M_PI / 2 + 1e-9)
        return Fail(kOutOfRange);
      if (m_out.steps.GetSize() >= kPlotMaxSteps) return Fail(kBadCount);
      if (!Take(sizeof(CSolarStep))) return false;
      m_out.steps.Add(s);
    }
    return true;
  }

  bool Windows(const std::vector<char*>& f) {
    if (IsKey(f[0], "#WINBEGIN")) {
      if (f.size() < 6) return true;
      if (m_windowOpen) return Fail(kIncomplete);  // the last window has no end
      double x, y, z;
      int step;
      if (!Coordinate(f[1], x) || !Coordinate(f[2], y) || !Coordinate(f[3], z)) return false;
      if (!ParseInt(f[5], step)) return Fail(kBadNumber);
      if (step < 1 || step > kMinutesPerDay) return Fail(kOutOfRange);
      m_window = CEnvelopeWindow(AcGePoint3d(x, y, z), CMinutePairArray(), std::strcmp(f[4], "1") == 0, step);
      m_windowOpen = true;
      return true;
    }
    if (!m_windowOpen) return true;
    if (IsKey(f[0], "#WINEND")) {
      if (!Take(sizeof(CEnvelopeWindow))) return false;
      m_out.windows.Add(m_window);
      m_windowOpen = false;
      return true;
    }
    CMinutePairArray& lit = m_window.m_litIntervals;
    for (size_t k = 0; k + 1 < f.size(); k += 2) {
      int s, e;
      if (!ParseInt(f[k], s) || !ParseInt(f[k + 1], e)) return Fail(kBadNumber);
      if (s < 0 || e > kMinutesPerDay) return Fail(kOutOfRange);
      // Ascending and apart, as lit intervals are.
      if (e < s || (lit.GetSize() > 0 && s < lit[lit.GetSize() - 1].m_nEnd)) return Fail(kUnordered);
      if (lit.GetSize() >= kPlotMaxIntervals) return Fail(kBadCount);
      // The pair, twice (the window is copied), and its minute list.
      const size_t minutes = (size_t)((e - s) / m_window.m_nStep + 1);
      if (!Take(2 * sizeof(CMinutePair) + sizeof(std::vector<unsigned>) + minutes * sizeof(unsigned))) return false;
      CMinutePair pair(s, e);
      lit.Add(pair);
    }
    return true;
  }

  bool Generations(const std::vector<char*>& f) {
    if (m_stopped) return true;
    if (m_block == kNone) {
      if (IsKey(f[0], "#PTBEGIN")) {
        m_block = kOutlineBlock;
      } else if (IsKey(f[0], "#PLOTBEGIN") && f.size() >= 2) {
        int number = 0;
        const bool valid = ParseInt(f[1], number) && number >= 1;
        ++m_blocks;
        if (m_generation == 0) {
          // Every block counts: its number must be one.
          if (!valid) return Fail(kBadNumber);
          m_out.maxGeneration = std::max(m_out.maxGeneration, number);
          if ((m_want & kHeights) && !OpenHeights(number)) return false;
        } else if (valid && number == m_generation && !m_found) {
          m_found = true;
          if (!OpenHeights(number)) return false;
        }
      }
      return true;
    }
    if (m_block == kOutlineBlock) {
      if (IsKey(f[0], "#PTEND")) {
        m_block = kNone;
        return true;
      }
      for (char* field : f) {
        SplitInPlace(field, '*', m_cellParts);
        if (!Take(sizeof(AcGePoint3dArray) + m_cellParts.size() * sizeof(AcGePoint3d))) return false;
        AcGePoint3dArray pts;
        for (char* part : m_cellParts) {
          AcGePoint3d p;
          bool taken = false;
          if (!Point(part, p, taken)) return false;
          if (taken) pts.append(p);
        }
        if (m_out.cellOutlines.GetSize() >= kPlotMaxCells) return Fail(kBadCount);
        m_out.cellOutlines.Add(pts);
      }
      return true;
    }
    // Inside a height block.
    m_at = CPlotFileError::kHeights;
    CPlotFileContents::Heights& h = m_out.generations.back();
    if (IsKey(f[0], "#PLOTEND")) {
      h.outlines = (int)m_out.cellOutlines.GetSize();
      m_block = kNone;
      // One generation asked for: reading stops after its block.
      if (m_generation != 0) m_stopped = true;
      return true;
    }
    for (char* field : f) {
      SplitInPlace(field, '#', m_parts);
      if (m_parts.size() != 2) continue;
      double m, c;
      char* current = m_parts[1];
      if (!Height(m_parts[0], m, true) || !Height(current, c, false)) return false;
      if (h.max.size() >= (size_t)kPlotMaxCells) return Fail(kBadCount);
      if (!HeightRoom(h)) return false;
      h.max.push_back(m);
      h.current.push_back(c);
    }
    return true;
  }

  bool OpenHeights(int number) {
    if (!Take(2 * sizeof(CPlotFileContents::Heights))) return false;
    m_block = kHeightBlock;
    m_out.generations.emplace_back();
    CPlotFileContents::Heights& h = m_out.generations.back();
    h.number = number;
    // As many heights as the outlines, or the generation before.
    const size_t expected = m_out.generations.size() > 1 ? m_out.generations[m_out.generations.size() - 2].max.size()
                                                          : (size_t)m_out.cellOutlines.GetSize();
    if (expected > 0 && expected <= (size_t)kPlotMaxCells) {
      if (!Take(expected * 2 * sizeof(double))) return false;
      h.max.reserve(expected);
      h.current.reserve(expected);
    }
    return true;
  }

  // Generation number -> its first block (numbers are at most the blocks).
  bool BuildIndex() {
    std::vector<int>& index = m_out.m_index;
    int top = 0;
    for (const auto& h : m_out.generations) top = std::max(top, h.number);
    index.clear();
    if (top > m_blocks) return true;  // one generation asked for: found by its number
    if (!Take(((size_t)top + 1) * sizeof(int))) return false;
    index.assign((size_t)top + 1, -1);
    for (size_t i = 0; i < m_out.generations.size(); ++i) {
      const int n = m_out.generations[i].number;
      if (index[(size_t)n] < 0) index[(size_t)n] = (int)i;
    }
    return true;
  }

  unsigned m_want;
  int m_generation;
  CPlotFileContents& m_out;
  CPlotFileError& m_error;
  double m_unit = 1;
  int m_line = 0;
  CPlotFileError::Section m_at = CPlotFileError::kFile;
  std::vector<char*> m_fields, m_parts, m_cellParts;
  BlockState m_rangesState = kBefore, m_stepsState = kBefore;
  bool m_windowOpen = false;
  CEnvelopeWindow m_window;
  Block m_block = kNone;
  bool m_stopped = false;
  bool m_found = false;
  int m_blocks = 0;
  size_t m_taken = 0;
  size_t m_budget = PlotReadBudget();
};

// Every line through the parser; a line too long refuses the file.
static bool ParseLines(CLineSource& lines, unsigned sections, int generation, CPlotFileContents& out, CPlotFileError& error) {
  CPlotFileParser parser(sections, generation, out, error);
  char* text;
  size_t length;
  bool ok = true;
  while (ok && lines.Next(text, length)) ok = parser.Line(text, lines.Line());
  if (ok && lines.TooLong()) ok = parser.LineTooLong(lines.Line() + 1);
  if (ok) ok = parser.Finish(lines.Line());
  return ok;
}

// ---- The blocks' codecs ----

namespace {

// Equal as the file holds them: reals to the six decimals written.
bool Near(double a, double b) { return std::fabs(a - b) <= 5e-7 + 4e-16 * std::fabs(a); }

bool NearPoints(const AcGePoint3dArray& a, const AcGePoint3dArray& b) {
  if (a.length() != b.length()) return false;
  for (int i = 0; i < a.length(); ++i)
    if (!Near(a[i].x, b[i].x) || !Near(a[i].y, b[i].y)) return false;
  return true;
}

bool NearValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Near(a[i], b[i])) return false;
  return true;
}

// What the parser found of each block kind, for the readers and the codecs alike.
bool TakeBase(CPlotFileContents& c, CPlotBaseBlock& b) {
  if (!c.hasBase) return false;
  b.lo = c.baseMin;
  b.hi = c.baseMax;
  b.height = c.baseHeight;
  b.cumulative = c.baseCumulative;
  return true;
}

bool TakeInterface(CPlotFileContents& c, CPlotInterfaceBlock& b) {
  if (!c.hasInterface) return false;
  b.plots = c.plotCount;
  b.buildings = c.buildingCount;
  b.windows = c.windowCount;
  b.spacing = c.spacing;
  b.minutes = c.minutes;
  b.cumulative = c.cumulative;
  return true;
}

bool TakeCount(CPlotFileContents& c, CPlotCountBlock& b) {
  if (c.declaredGenerations < 0) return false;
  b.count = c.declaredGenerations;
  return true;
}

bool TakeRanges(CPlotFileContents& c, CPlotRangesBlock& b) {
  if (c.rangeOutlines.GetSize() == 0) return false;
  b.outlines.Copy(c.rangeOutlines);
  b.heightsMetres.Copy(c.rangeHeights);
  return true;
}

bool TakeSteps(CPlotFileContents& c, CPlotStepsBlock& b) {
  if (c.steps.GetSize() == 0) return false;
  b.steps.Copy(c.steps);
  return true;
}

bool TakeWindows(CPlotFileContents& c, CPlotWindowsBlock& b) {
  if (c.windows.GetSize() == 0) return false;
  b.windows.Copy(c.windows);
  return true;
}

// Bytes of a block kind through the file's parser, as blocks on their own.
template <class T, unsigned kSection, bool (*Take)(CPlotFileContents&, T&)>
bool ParseBlock(const std::string& bytes, T& out, CString& why) {
  CPlotFileContents c;
  CPlotFileError error;
  CLineSource lines(bytes);
  if (!ParseLines(lines, kSection | CPlotFileParser::kAlone, 0, c, error)) {
    why = error.reason;
    return false;
  }
  if (!Take(c, out)) {
    why = kIncomplete;
    return false;
  }
  return true;
}

// A whole working file as its readers take it.
bool ParseWholeWorkingFile(const std::string& bytes, std::string& out, CString& why) {
  CPlotFileContents c;
  CPlotFileError error;
  CLineSource lines(bytes);
  if (!ParseLines(lines, CPlotFileParser::kAll, 0, c, error)) {
    why = error.reason;
    return false;
  }
  out = bytes;
  return true;
}

const KdCodec<std::string>& WholeWorkingFileCodec() {
  static const KdCodec<std::string> codec = {"PlotInfo.dat", ParseWholeWorkingFile,
                                             [](const std::string& v) { return v; },
                                             [](const std::string& a, const std::string& b) { return a == b; }};
  return codec;
}

// One generation's blocks: the height block whole, and the outline block
// before it, when there is one, of as many cells.
bool TakeGeneration(CPlotFileContents& c, CPlotGenerationBlock& b) {
  if (c.generations.size() != 1) return false;
  CPlotFileContents::Heights& h = c.generations.front();
  const INT_PTR outlines = c.cellOutlines.GetSize();
  if (h.max.empty() || (outlines > 0 && (outlines != h.outlines || (size_t)outlines != h.max.size()))) return false;
  b.number = h.number;
  b.withOutlines = outlines > 0;
  b.outlines.Copy(c.cellOutlines);
  b.max = std::move(h.max);
  b.current = std::move(h.current);
  return true;
}

std::string FormatBase(const CPlotBaseBlock& b) {
  std::string text;
  BaseLine(text, b.lo, b.hi, b.height, b.cumulative);
  return text;
}

std::string FormatInterface(const CPlotInterfaceBlock& b) {
  std::string text;
  InterfaceLine(text, b.plots, b.buildings, b.windows, b.spacing, b.minutes, b.cumulative);
  return text;
}

std::string FormatCount(const CPlotCountBlock& b) {
  std::string text;
  CountLine(text, b.count);
  return text;
}

std::string FormatRanges(const CPlotRangesBlock& b) {
  std::string text;
  // A height for every outline: what has none is not written.
  if (b.outlines.GetSize() == b.heightsMetres.GetSize()) RangeBlock(text, b.outlines, b.heightsMetres);
  return text;
}

std::string FormatSteps(const CPlotStepsBlock& b) {
  std::string text;
  StepBlock(text, b.steps);
  return text;
}

std::string FormatWindows(const CPlotWindowsBlock& b) {
  std::string text;
  WindowBlocks(text, b.windows);
  return text;
}

std::string FormatGeneration(const CPlotGenerationBlock& b) {
  std::string text;
  if (b.withOutlines)
    OutlineBlock(text, b.outlines.GetSize(), [&](INT_PTR i) -> const AcGePoint3dArray& { return b.outlines[i]; });
  HeightBlock(text, b.number, (INT_PTR)std::min(b.max.size(), b.current.size()), [&](INT_PTR i, double& m, double& c) {
    m = b.max[(size_t)i];
    c = b.current[(size_t)i];
  });
  return text;
}

bool SameBase(const CPlotBaseBlock& a, const CPlotBaseBlock& b) {
  return Near(a.lo.x, b.lo.x) && Near(a.lo.y, b.lo.y) && Near(a.hi.x, b.hi.x) && Near(a.hi.y, b.hi.y) &&
         Near(a.height, b.height) && a.cumulative == b.cumulative;
}

bool SameInterface(const CPlotInterfaceBlock& a, const CPlotInterfaceBlock& b) {
  return a.plots == b.plots && a.buildings == b.buildings && a.windows == b.windows && Near(a.spacing, b.spacing) &&
         a.minutes == b.minutes && a.cumulative == b.cumulative;
}

bool SameCount(const CPlotCountBlock& a, const CPlotCountBlock& b) { return a.count == b.count; }

bool SameRanges(const CPlotOutlineArray& o, const CPlotHeightArray& h, const CPlotOutlineArray& p,
                const CPlotHeightArray& k) {
  if (o.GetSize() != p.GetSize() || h.GetSize() != k.GetSize() || o.GetSize() != h.GetSize()) return false;
  for (INT_PTR i = 0; i < o.GetSize(); ++i)
    if (!NearPoints(o[i], p[i]) || !Near(h[i], k[i])) return false;
  return true;
}

bool SameRangesBlock(const CPlotRangesBlock& a, const CPlotRangesBlock& b) {
  return SameRanges(a.outlines, a.heightsMetres, b.outlines, b.heightsMetres);
}

bool SameSteps(const CSolarStepArray& a, const CSolarStepArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    const CSolarStep &s = a[i], &t = b[i];
    if (!Near(s.m_dShadowAzimuth, t.m_dShadowAzimuth) || !Near(s.m_dCotAltitude, t.m_dCotAltitude) ||
        !Near(s.m_dMinute, t.m_dMinute) || !Near(s.m_dAltitude, t.m_dAltitude))
      return false;
  }
  return true;
}

bool SameStepsBlock(const CPlotStepsBlock& a, const CPlotStepsBlock& b) { return SameSteps(a.steps, b.steps); }

bool SameWindows(const CEnvelopeWindowArray& a, const CEnvelopeWindowArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    const CEnvelopeWindow &w = a[i], &v = b[i];
    if (!Near(w.m_point.x, v.m_point.x) || !Near(w.m_point.y, v.m_point.y) || !Near(w.m_point.z, v.m_point.z) ||
        w.m_bCumulative != v.m_bCumulative || w.m_nStep != v.m_nStep ||
        w.m_litIntervals.GetSize() != v.m_litIntervals.GetSize())
      return false;
    for (INT_PTR k = 0; k < w.m_litIntervals.GetSize(); ++k)
      if (w.m_litIntervals[k].m_nStart != v.m_litIntervals[k].m_nStart ||
          w.m_litIntervals[k].m_nEnd != v.m_litIntervals[k].m_nEnd)
        return false;
  }
  return true;
}

bool SameWindowsBlock(const CPlotWindowsBlock& a, const CPlotWindowsBlock& b) {
  return SameWindows(a.windows, b.windows);
}

bool SameGeneration(const CPlotGenerationBlock& a, const CPlotGenerationBlock& b) {
  if (a.number != b.number || a.withOutlines != b.withOutlines || a.outlines.GetSize() != b.outlines.GetSize())
    return false;
  for (INT_PTR i = 0; i < a.outlines.GetSize(); ++i)
    if (!NearPoints(a.outlines[i], b.outlines[i])) return false;
  return NearValues(a.max, b.max) && NearValues(a.current, b.current);
}

// Generation g + 1 of a list, the first with the grid's outlines.
CPlotGenerationBlock GenerationListBlock(const CGenerationList& gens, int g) {
  CPlotGenerationBlock b;
  b.number = g + 1;
  b.max = gens.MaxHeights(g);
  b.current = gens.Heights(g);
  b.withOutlines = g == 0;
  if (b.withOutlines) {
    b.outlines.SetSize((INT_PTR)b.current.size());
    for (INT_PTR i = 0; i < b.outlines.GetSize(); ++i) b.outlines[i] = gens.Outlines()[i];
  }
  return b;
}

}  // namespace

const KdCodec<CPlotBaseBlock>& PlotBaseCodec() {
  static const KdCodec<CPlotBaseBlock> codec = {
      "PlotInfo.dat #BASE", ParseBlock<CPlotBaseBlock, CPlotFileParser::kBase, TakeBase>, FormatBase, SameBase};
  return codec;
}

const KdCodec<CPlotInterfaceBlock>& PlotInterfaceCodec() {
  static const KdCodec<CPlotInterfaceBlock> codec = {
      "PlotInfo.dat #INTERFACE", ParseBlock<CPlotInterfaceBlock, CPlotFileParser::kInterface, TakeInterface>,
      FormatInterface, SameInterface};
  return codec;
}

const KdCodec<CPlotCountBlock>& PlotCountCodec() {
  static const KdCodec<CPlotCountBlock> codec = {
      "PlotInfo.dat #PLOTCOUNT", ParseBlock<CPlotCountBlock, CPlotFileParser::kCount, TakeCount>, FormatCount,
      SameCount};
  return codec;
}

const KdCodec<CPlotRangesBlock>& PlotRangesCodec() {
  static const KdCodec<CPlotRangesBlock> codec = {
      "PlotInfo.dat #PTARRBEGIN", ParseBlock<CPlotRangesBlock, CPlotFileParser::kRanges, TakeRanges>, FormatRanges,
      SameRangesBlock};
  return codec;
}

const KdCodec<CPlotStepsBlock>& PlotStepsCodec() {
  static const KdCodec<CPlotStepsBlock> codec = {
      "PlotInfo.dat #TAMBERBEGIN", ParseBlock<CPlotStepsBlock, CPlotFileParser::kSteps, TakeSteps>, FormatSteps,
      SameStepsBlock};
  return codec;
}

const KdCodec<CPlotWindowsBlock>& PlotWindowsCodec() {
  static const KdCodec<CPlotWindowsBlock> codec = {
      "PlotInfo.dat #WINBEGIN", ParseBlock<CPlotWindowsBlock, CPlotFileParser::kWindows, TakeWindows>, FormatWindows,
      SameWindowsBlock};
  return codec;
}

const KdCodec<CPlotGenerationBlock>& PlotGenerationCodec() {
  static const KdCodec<CPlotGenerationBlock> codec = {
      "PlotInfo.dat #PLOTBEGIN",
      ParseBlock<CPlotGenerationBlock, CPlotFileParser::kOutlines | CPlotFileParser::kHeights, TakeGeneration>,
      FormatGeneration, SameGeneration};
  return codec;
}

CPlotGenerationBlock GenerationBlockOf(int number, const CPlotCellArray& cells, bool withOutlines) {
  CPlotGenerationBlock b;
  b.number = number;
  b.withOutlines = withOutlines;
  if (withOutlines) b.outlines.SetSize(cells.GetSize());
  b.max.reserve((size_t)cells.GetSize());
  b.current.reserve((size_t)cells.GetSize());
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
    if (withOutlines) b.outlines[i] = cells[i].m_points;
    b.max.push_back(cells[i].m_dMaxHeight);
    b.current.push_back(cells[i].m_dHeight);
  }
  return b;
}

// ---- CPlotFile ----

bool CPlotFile::Read(unsigned sections, int generation, CPlotFileContents& out, const char* openFail) {
  out = CPlotFileContents();
  m_error = CPlotFileError();
  std::lock_guard<std::mutex> guard(PlotFileLock());
  FILE* f = std::fopen(KdPath(m_strPath).c_str(), "rb");
  if (f == nullptr) {
    Tell(openFail);
    return false;
  }
  bool ok = true;
  {
    CPlotFileBusy busy;
    CLineSource lines(f);
    ok = ParseLines(lines, sections, generation, out, m_error);
    std::fclose(f);
  }
  if (!ok) {
    Tell("\n" + m_error.Text(m_strPath));
    out = CPlotFileContents();
  }
  return ok;
}

void CPlotFile::Tell(const CString& text) const {
  if (m_tell)
    m_tell(text);
  else
    acutPrintf("%s", (const char*)text);
}

// Written only when the bytes read back as the value; a value they do not is
// told with why, the file as it was.
template <class T>
bool CPlotFile::Write(const KdCodec<T>& codec, const T& value, bool append) {
  const char* failure = nullptr;
  CString why;
  const bool ok = KdWriteChecked<T>(
      codec, value,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        return append ? CommitPlotFileAppend(pass, m_strPath, bytes, failure)
                      : CommitPlotFileWhole(pass, m_strPath, bytes, failure);
      },
      &why);
  if (ok) return true;
  Tell(failure != nullptr ? CString(failure) : "\n" + why);
  return false;
}

bool CPlotFile::WriteInterface(int plots, int buildings, int windows, double spacing, int minutes,
                               bool cumulative, bool append) {
  CPlotInterfaceBlock b;
  b.plots = plots;
  b.buildings = buildings;
  b.windows = windows;
  b.spacing = spacing;
  b.minutes = minutes;
  b.cumulative = cumulative;
  return Write(PlotInterfaceCodec(), b, append);
}

bool CPlotFile::ReadInterface(int& plots, int& buildings, int& windows, double& spacing, int& minutes,
                              bool& cumulative) {
  CPlotFileContents c;
  CPlotInterfaceBlock b;
  if (!Read(CPlotFileParser::kInterface, 0, c, kReadFail) || !TakeInterface(c, b)) return false;
  plots = b.plots;
  buildings = b.buildings;
  windows = b.windows;
  spacing = b.spacing;
  minutes = b.minutes;
  cumulative = b.cumulative;
  return true;
}

bool CPlotFile::WriteBase(const AcGePoint3d& minPt, const AcGePoint3d& maxPt, double maxHeight, bool cumulative,
                          bool append) {
  CPlotBaseBlock b;
  b.lo = minPt;
  b.hi = maxPt;
  b.height = maxHeight;
  b.cumulative = cumulative;
  return Write(PlotBaseCodec(), b, append);
}

bool CPlotFile::ReadBase(AcGePoint3d& minPt, AcGePoint3d& maxPt, double& maxHeight, bool& cumulative) {
  CPlotFileContents c;
  CPlotBaseBlock b;
  if (!Read(CPlotFileParser::kBase, 0, c, kReadFail) || !TakeBase(c, b)) return false;
  minPt = b.lo;
  maxPt = b.hi;
  maxHeight = b.height;
  cumulative = b.cumulative;
  return true;
}

bool CPlotFile::WritePlotRanges(const CPlotOutlineArray& outlines, const CPlotHeightArray& heights, bool append) {
  if (outlines.GetSize() == 0 || outlines.GetSize() != heights.GetSize()) return false;
  CPlotRangesBlock b;
  b.outlines.Copy(outlines);
  b.heightsMetres.Copy(heights);
  return Write(PlotRangesCodec(), b, append);
}

bool CPlotFile::ReadPlotRanges(CPlotOutlineArray& outlines, CPlotHeightArray& heights) {
  outlines.RemoveAll();
  heights.RemoveAll();
  CPlotFileContents c;
  CPlotRangesBlock b;
  if (!Read(CPlotFileParser::kRanges, 0, c, kPlotOpenFail) || !TakeRanges(c, b)) return false;
  outlines.Copy(b.outlines);
  heights.Copy(b.heightsMetres);
  return true;
}

bool CPlotFile::WriteSteps(const CSolarStepArray& steps, bool append) {
  if (steps.GetSize() == 0) return false;
  CPlotStepsBlock b;
  b.steps.Copy(steps);
  return Write(PlotStepsCodec(), b, append);
}

bool CPlotFile::ReadSteps(CSolarStepArray& steps) {
  steps.RemoveAll();
  CPlotFileContents c;
  CPlotStepsBlock b;
  if (!Read(CPlotFileParser::kSteps, 0, c, kPlotOpenFail) || !TakeSteps(c, b)) return false;
  steps.Copy(b.steps);
  return true;
}

bool CPlotFile::WriteWindows(const CEnvelopeWindowArray& windows, bool append) {
  if (windows.GetSize() == 0) return false;
  CPlotWindowsBlock b;
  b.windows.Copy(windows);
  return Write(PlotWindowsCodec(), b, append);
}

bool CPlotFile::ReadWindows(CEnvelopeWindowArray& windows) {
  windows.RemoveAll();
  CPlotFileContents c;
  CPlotWindowsBlock b;
  if (!Read(CPlotFileParser::kWindows, 0, c, kPlotOpenFail) || !TakeWindows(c, b)) return false;
  windows.Copy(b.windows);
  return true;
}

bool CPlotFile::WriteGeneration(int number, const CPlotCellArray& cells, bool withOutlines, bool append) {
  if (cells.GetSize() == 0) return false;
  return Write(PlotGenerationCodec(), GenerationBlockOf(number, cells, withOutlines), append);
}

bool CPlotFile::ReadGeneration(int number, CPlotCellArray& cells) {
  cells.RemoveAll();
  CPlotFileContents c;
  if (!Read(CPlotFileParser::kOutlines | CPlotFileParser::kHeights, number, c, kPlotOpenFail)) return false;
  return c.Cells(number, cells);
}

bool CPlotFile::ReadMaxGeneration(int& number) {
  number = 0;
  CPlotFileContents c;
  if (!Read(CPlotFileParser::kMaxGeneration, 0, c, kPlotOpenFail)) return false;
  number = c.maxGeneration;
  return true;
}

bool CPlotFile::WriteGenerationCount(int count, bool append) {
  CPlotCountBlock b;
  b.count = count;
  return Write(PlotCountCodec(), b, append);
}

bool CPlotFile::ReadAll(CPlotFileContents& contents) { return Read(CPlotFileParser::kAll, 0, contents, kPlotOpenFail); }

// ---- The working file ----

namespace {
const char* const kWorkingStem = "PlotInfo";
}

CString WorkingFilePath() { return GetInstallPath() + ProcessFileName(kWorkingStem, ".dat"); }

int RemoveStaleWorkingFiles(const CString& folder) { return RemoveEndedProcessFiles(folder, {kWorkingStem}, ".dat"); }

bool ReadGenerationVolumes(CPlotFile& file, double unitScale, CStringArray& rows, int& failed) {
  rows.RemoveAll();
  failed = 0;
  CPlotFileContents c;
  if (!file.ReadAll(c)) return false;
  CPlotCellArray cells;
  for (int g = 1; g <= c.maxGeneration; ++g) {
    if (!c.Cells(g, cells) || cells.GetSize() == 0) {
      rows.RemoveAll();
      failed = g;
      return false;
    }
    CString row;
    row.Format("%d|%.2f", g, SumCellVolumes(cells, unitScale));
    rows.Add(row);
  }
  return true;
}

bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CGenerationList& gens, int& failed) {
  failed = 0;
  // Each block through its codec into the file's bytes, then the file whole.
  std::string text;
  const auto add = [&](const std::string& bytes) {
    text += bytes;
    return true;
  };
  CString why;
  CPlotBaseBlock base;
  base.lo = minPt;
  base.hi = maxPt;
  base.height = maxHeight;
  base.cumulative = cumulative;
  if (!KdWriteChecked<CPlotBaseBlock>(PlotBaseCodec(), base, add, &why)) {
    acutPrintf("\n%s", (const char*)why);
    return false;
  }
  for (int g = 0; g < gens.GetSize(); ++g) {
    if (gens.Heights(g).empty() ||
        !KdWriteChecked<CPlotGenerationBlock>(PlotGenerationCodec(), GenerationListBlock(gens, g), add, &why)) {
      if (!why.IsEmpty()) acutPrintf("\n%s", (const char*)why);
      failed = g + 1;
      return false;
    }
  }
  // The file as a whole reads back too, then replaces the old one.
  const char* failure = nullptr;
  if (KdWriteChecked<std::string>(
          WholeWorkingFileCodec(), text,
          [&](const std::string& bytes, const KdRecordPass& pass) { return CommitPlotFileWhole(pass, path, bytes, failure); },
          &why))
    return true;
  acutPrintf(failure != nullptr ? failure : (const char*)("\n" + why));
  return false;
}

bool RewriteWorkingFile(const CString& path, const AcGePoint3d& minPt, const AcGePoint3d& maxPt,
                        double maxHeight, bool cumulative, const CEnvelopeGenerationArray& gens, int& failed) {
  CGenerationList list;
  if (!list.FromArray(gens)) {
    failed = 1;
    return false;
  }
  return RewriteWorkingFile(path, minPt, maxPt, maxHeight, cumulative, list, failed);
}

std::string GenerationBlockText(int number, const CPlotCellArray& cells, bool withOutlines) {
  std::string text;
  GenerationBlocks(text, number, cells, withOutlines);
  return text;
}

// ---- Projects ----

namespace {

// The message of the section a project was refused in.
CString ProjectSectionMessage(const CPlotFileError& e) {
  CString message;
  switch (e.section) {
    case CPlotFileError::kInterface: message = "不能读包络体推算界面上的参数!"; break;
    case CPlotFileError::kRanges: message = "不能导入地块的范围信息!"; break;
    case CPlotFileError::kSteps: message = "不能读太阳信息!"; break;
    case CPlotFileError::kOutlines: message = "导入第一代数据出错!"; break;
    case CPlotFileError::kHeights:
      if (e.generation <= 1)
        message = "导入第一代数据出错!";
      else
        message.Format("导入第%d代数据出错!", e.generation);
      break;
    default: message = "文件导入不成功!"; break;
  }
  return message;
}

// The project in bytes; false with the message and, when a line or the
// whole was refused, why in error.
bool ParseProject(const std::string& bytes, CEnvelopeProjectData& out, CString& message, CPlotFileError& error) {
  out = CEnvelopeProjectData();
  error = CPlotFileError();
  if (bytes.size() > PlotMaxProjectBytes()) {
    error.reason = kTooLarge;
    message = "文件导入不成功!";
    return false;
  }
  CPlotFileContents c;
  {
    CLineSource lines(bytes);
    if (!ParseLines(lines, CPlotFileParser::kAll, 0, c, error)) {
      message = ProjectSectionMessage(error);
      return false;
    }
  }
  if (!c.hasBase) {
    message = "文件导入不成功!";
    return false;
  }
  if (!c.hasInterface) {
    message = "不能读包络体推算界面上的参数!";
    return false;
  }
  if (c.rangeOutlines.GetSize() == 0) {
    message = "不能导入地块的范围信息!";
    return false;
  }
  if (c.windows.GetSize() == 0) {
    message = "文件导入不成功!";
    return false;
  }
  if (c.steps.GetSize() == 0) {
    message = "不能读太阳信息!";
    return false;
  }
  if (c.maxGeneration == 0) {
    message = "导入工程至少要包含一代信息!";
    return false;
  }
  // Every generation over the one grid of outlines; the heights move over.
  for (int g = 1; g <= c.maxGeneration; ++g) {
    CPlotFileContents::Heights* h = const_cast<CPlotFileContents::Heights*>(c.Find(g));
    const bool whole = h != nullptr && !h->max.empty() && h->max.size() == (size_t)h->outlines &&
                       h->max.size() == (size_t)c.cellOutlines.GetSize();
    if (whole && g == 1) out.generations.SetGrid(c.cellOutlines, h->max);
    if (!whole || !out.generations.AddHeights(std::move(h->current), std::move(h->max), 0)) {
      out.generations.Clear();
      if (g == 1)
        message = "导入第一代数据出错!";
      else
        message.Format("导入第%d代数据出错!", g);
      return false;
    }
  }
  out.generations.ComputeVolumes(GetUnitScale());
  out.baseMin = c.baseMin;
  out.baseMax = c.baseMax;
  out.baseHeight = c.baseHeight;
  out.cumulative = c.baseCumulative;
  out.plots = c.plotCount;
  out.buildings = c.buildingCount;
  out.windows = c.windowCount;
  out.spacing = c.spacing;
  out.minutes = c.minutes;
  out.outlines.Copy(c.rangeOutlines);
  out.heightsMetres.Copy(c.rangeHeights);
  out.steps.Copy(c.steps);
  out.envelopeWindows.Copy(c.windows);
  for (INT_PTR i = 0; i < out.envelopeWindows.GetSize(); ++i) out.envelopeWindows[i].BuildMinuteLists();
  return true;
}

bool ParseProjectCodec(const std::string& bytes, CEnvelopeProjectData& out, CString& why) {
  CPlotFileError error;
  if (ParseProject(bytes, out, why, error)) return true;
  if (!error.reason.IsEmpty()) why += "\n" + error.Text("工程文件");
  return false;
}

std::string FormatProject(const CEnvelopeProjectData& p) {
  std::string text;
  const CGenerationList& gens = p.generations;
  BaseLine(text, p.baseMin, p.baseMax, p.baseHeight, p.cumulative);
  InterfaceLine(text, p.plots, p.buildings, p.windows, p.spacing, p.minutes, p.cumulative);
  CountLine(text, gens.GetSize());
  RangeBlock(text, p.outlines, p.heightsMetres);
  StepBlock(text, p.steps);
  WindowBlocks(text, p.envelopeWindows);
  for (int g = 0; g < gens.GetSize(); ++g) GenerationListBlocks(text, gens, g);
  return text;
}

bool SameProject(const CEnvelopeProjectData& a, const CEnvelopeProjectData& b) {
  if (!Near(a.baseMin.x, b.baseMin.x) || !Near(a.baseMin.y, b.baseMin.y) || !Near(a.baseMax.x, b.baseMax.x) ||
      !Near(a.baseMax.y, b.baseMax.y) || !Near(a.baseHeight, b.baseHeight) || a.cumulative != b.cumulative)
    return false;
  if (a.plots != b.plots || a.buildings != b.buildings || a.windows != b.windows || !Near(a.spacing, b.spacing) ||
      a.minutes != b.minutes)
    return false;
  if (!SameRanges(a.outlines, a.heightsMetres, b.outlines, b.heightsMetres) || !SameSteps(a.steps, b.steps) ||
      !SameWindows(a.envelopeWindows, b.envelopeWindows))
    return false;
  const CGenerationList &g = a.generations, &h = b.generations;
  if (g.GetSize() != h.GetSize() || g.Outlines().GetSize() != h.Outlines().GetSize()) return false;
  for (INT_PTR i = 0; i < g.Outlines().GetSize(); ++i)
    if (!NearPoints(g.Outlines()[i], h.Outlines()[i])) return false;
  for (int i = 0; i < g.GetSize(); ++i)
    if (!NearValues(g.Heights(i), h.Heights(i)) || !NearValues(g.MaxHeights(i), h.MaxHeights(i))) return false;
  return true;
}

// The whole file, no larger than limit, under the lock.
bool ReadWholeFile(const CString& path, size_t limit, std::string& bytes, bool& tooLarge) {
  bytes.clear();
  tooLarge = false;
  std::lock_guard<std::mutex> guard(PlotFileLock());
  FILE* f = std::fopen(KdPath(path).c_str(), "rb");
  if (f == nullptr) return false;
  CPlotFileBusy busy;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok && (unsigned long)size > limit) {
    tooLarge = true;
    ok = false;
  }
  if (ok) {
    bytes.resize((size_t)size);
    ok = std::fread(&bytes[0], 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace

const KdCodec<CEnvelopeProjectData>& EnvelopeProjectCodec() {
  static const KdCodec<CEnvelopeProjectData> codec = {"包络体工程文件", ParseProjectCodec, FormatProject, SameProject};
  return codec;
}

bool ExportEnvelopeProject(const CString& workingPath, const CString& projectPath, const CEnvelopeProjectHead& head,
                           CString& message, const std::function<void(int)>& progress) {
  auto step = [&](int n) {
    if (progress) progress(n);
  };
  auto fail = [&](const char* text, const CPlotFile* file) {
    message = text;
    if (file != nullptr && !file->Error().reason.IsEmpty()) message += "\n" + file->Error().Text(file->Path());
    return false;
  };
  step(1);
  CEnvelopeProjectData project;
  {
    CPlotFile working(workingPath);
    CPlotFileContents c;
    if (!working.ReadAll(c) || !c.hasBase) return fail("不能导出地块等基础信息!", &working);
    project.baseMin = c.baseMin;
    project.baseMax = c.baseMax;
    project.baseHeight = c.baseHeight;
    project.cumulative = c.baseCumulative;
    project.plots = head.plots;
    project.buildings = head.buildings;
    project.windows = head.windows;
    project.spacing = head.spacing;
    project.minutes = head.minutes;
    if (head.outlines == nullptr || head.heightsMetres == nullptr || head.outlines->GetSize() == 0 ||
        head.outlines->GetSize() != head.heightsMetres->GetSize())
      return fail("不能导出地块的范围信息!", nullptr);
    project.outlines.Copy(*head.outlines);
    project.heightsMetres.Copy(*head.heightsMetres);
    step(2);
    if (head.steps == nullptr || head.steps->GetSize() == 0) return fail("不能写太阳信息!", nullptr);
    project.steps.Copy(*head.steps);
    step(3);
    if (head.envelopeWindows == nullptr || head.envelopeWindows->GetSize() == 0)
      return fail("不能导出窗户信息!", nullptr);
    project.envelopeWindows.Copy(*head.envelopeWindows);
    step(4);
    step(5);
    // Every generation, or none: a project missing one is no project.
    for (int g = 1; g <= c.maxGeneration; ++g) {
      CPlotFileContents::Heights* h = const_cast<CPlotFileContents::Heights*>(c.Find(g));
      const bool whole = h != nullptr && !h->max.empty() && h->max.size() == (size_t)h->outlines &&
                         h->max.size() <= (size_t)c.cellOutlines.GetSize();
      if (whole && g == 1) {
        CPlotOutlineArray grid;
        grid.SetSize((INT_PTR)h->max.size());
        for (INT_PTR i = 0; i < grid.GetSize(); ++i) grid[i] = c.cellOutlines[i];
        project.generations.SetGrid(grid, h->max);
      }
      if (!whole || !project.generations.AddHeights(std::move(h->current), std::move(h->max), 0)) {
        message.Format("不能导出每代信息!\n不能从 %s 文件中读第%d代信息!", (const char*)workingPath, g);
        return false;
      }
    }
  }
  // Written only when the bytes read back as this project with the import's own reading.
  const char* failure = nullptr;
  CString why;
  if (!KdWriteChecked<CEnvelopeProjectData>(
          EnvelopeProjectCodec(), project,
          [&](const std::string& bytes, const KdRecordPass& pass) {
            return CommitPlotFileWhole(pass, projectPath, bytes, failure);
          },
          &why)) {
    if (failure != nullptr) acutPrintf(failure);
    message.Format("导出工程失败!\n%s\n%s", (const char*)projectPath, (const char*)why);
    return false;
  }
  step(6);
  return true;
}

bool ReadEnvelopeProject(const CString& path, double unitScale, CEnvelopeProjectData& out, CString& message) {
  out = CEnvelopeProjectData();
  std::string bytes;
  bool tooLarge = false;
  if (!ReadWholeFile(path, PlotMaxProjectBytes(), bytes, tooLarge)) {
    message = "文件导入不成功!";
    if (tooLarge) {
      CPlotFileError e;
      e.reason = kTooLarge;
      message += "\n" + e.Text(path);
    } else {
      message += "\n";
      message += path;
    }
    return false;
  }
  CPlotFileError error;
  const bool ok = ParseProject(bytes, out, message, error);
  bytes = std::string();
  if (!ok) {
    if (!error.reason.IsEmpty()) {
      message += "\n" + error.Text(path);
    } else if (message.Find(path) < 0) {
      message += "\n";
      message += path;
    }
    out = CEnvelopeProjectData();
    return false;
  }
  if (unitScale != out.generations.m_dUnitScale) out.generations.ComputeVolumes(unitScale);
  return true;
}

CEnvelopeProjectData RandomEnvelopeProject(std::mt19937_64& random) {
  const double unit = GetUnitScale();
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const double top = kPlotMaxHeightMetres * unit;
  CEnvelopeProjectData p;
  // The plots' rectangle: drawing coordinates, at most the largest site.
  const double x0 = real(-1e7, 1e7) * unit, y0 = real(-1e7, 1e7) * unit;
  const double w = real(0, kPlotMaxSiteMetres) * unit, h = real(0, kPlotMaxSiteMetres) * unit;
  p.baseMin.set(x0, y0, 0);
  p.baseMax.set(x0 + w, y0 + h, 0);
  p.baseHeight = real(0, top);
  p.cumulative = whole(0, 1) == 1;
  p.plots = whole(0, kPlotMaxCount);
  p.buildings = whole(0, kPlotMaxCount);
  p.windows = whole(0, kPlotMaxCount);
  p.spacing = real(kEnvelopeMinSpacingMetres, kPlotMaxSpacingMetres);
  p.minutes = whole(0, kPlotMaxMinutes);
  auto outline = [&](int points) {
    AcGePoint3dArray pts;
    for (int k = 0; k < points; ++k) pts.append(AcGePoint3d(x0 + real(0, 1) * w, y0 + real(0, 1) * h, 0));
    return pts;
  };
  for (int i = whole(1, 4); i > 0; --i) {
    p.outlines.Add(outline(whole(3, 8)));
    p.heightsMetres.Add(real(0, kPlotMaxHeightMetres));
  }
  for (int i = whole(1, 60); i > 0; --i) {
    CSolarStep st;
    st.m_dShadowAzimuth = real(-kPlotMaxAzimuth, kPlotMaxAzimuth);
    st.m_dCotAltitude = real(-kPlotMaxCotangent, kPlotMaxCotangent);
    st.m_dMinute = real(0, kMinutesPerDay);
    st.m_dAltitude = real(-M_PI / 2, M_PI / 2);
    p.steps.Add(st);
  }
  for (int i = whole(1, 5); i > 0; --i) {
    CMinutePairArray lit;
    int at = 0;
    for (int k = whole(0, 12); k > 0 && at <= kMinutesPerDay; --k) {
      const int start = whole(at, kMinutesPerDay), end = whole(start, kMinutesPerDay);
      CMinutePair pair(start, end);
      lit.Add(pair);
      at = end;
    }
    CEnvelopeWindow window(AcGePoint3d(real(-1e7, 1e7) * unit, real(-1e7, 1e7) * unit, real(0, top)), lit,
                           whole(0, 1) == 1, whole(1, kMinutesPerDay));
    window.BuildMinuteLists();
    p.envelopeWindows.Add(window);
  }
  const int cells = whole(1, 30);
  CPlotOutlineArray grid;
  std::vector<double> max;
  for (int k = 0; k < cells; ++k) {
    grid.Add(outline(whole(3, 5)));
    max.push_back(real(0, top));
  }
  p.generations.SetGrid(grid, max);
  for (int g = whole(1, 5); g > 0; --g) {
    std::vector<double> heights, own;
    const bool mine = whole(0, 3) == 0;
    for (int k = 0; k < cells; ++k) {
      own.push_back(mine ? real(0, top) : max[(size_t)k]);
      // Below the maximum: by the clearance under a ray at most below the
      // ground, or under a window as deep as a file holds one.
      heights.push_back(whole(0, 7) == 0 ? real(-(kPlotMaxCoordinate + top), own.back()) : real(-0.001 * unit, own.back()));
    }
    p.generations.AddHeights(std::move(heights), std::move(own), 0);
  }
  p.generations.ComputeVolumes(unit);
  return p;
}

namespace {

// Random blocks over what the search and the window write (drawing units at
// the current unit scale).
class CRandomBlocks {
 public:
  explicit CRandomBlocks(std::mt19937_64& random) : m_random(random), m_unit(GetUnitScale()) {}
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
  int Whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
  // A coordinate of any size a file holds, from near the origin to the largest.
  double Coordinate(double room) {
    const double far = std::min(kPlotMaxCoordinate - room, std::pow(10.0, Real(-3, 12)));
    return Real(-far, far);
  }
  // The corner and size of a site the window takes.
  void Site(double& x0, double& y0, double& w, double& h) {
    const double site = kPlotMaxSiteMetres * m_unit;
    w = Whole(0, 9) == 0 ? site : Real(0, site);
    h = Whole(0, 9) == 0 ? site : Real(0, site);
    x0 = Coordinate(site);
    y0 = Coordinate(site);
  }
  AcGePoint3dArray Outline(double x0, double y0, double w, double h, int points) {
    AcGePoint3dArray pts;
    for (int k = 0; k < points; ++k) pts.append(AcGePoint3d(x0 + Real(0, 1) * w, y0 + Real(0, 1) * h, 0));
    return pts;
  }
  // A height up to the highest plot; a current one below it, down to a
  // clearance under a window as deep as a file holds one.
  double MaxHeight() { return Whole(0, 9) == 0 ? Top() : Real(0, Top()); }
  double CurrentHeight(double max) {
    switch (Whole(0, 3)) {
      case 0: return max;
      case 1: return Real(-(kPlotMaxCoordinate + Top()), max);
      default: return Real(-0.001 * m_unit, max);
    }
  }
  double Top() const { return kPlotMaxHeightMetres * m_unit; }
  double Unit() const { return m_unit; }

 private:
  std::mt19937_64& m_random;
  double m_unit;
};

CPlotBaseBlock RandomBase(std::mt19937_64& random) {
  CRandomBlocks r(random);
  double x0, y0, w, h;
  r.Site(x0, y0, w, h);
  CPlotBaseBlock b;
  b.lo.set(x0, y0, 0);
  b.hi.set(x0 + w, y0 + h, 0);
  b.height = r.MaxHeight();
  b.cumulative = r.Whole(0, 1) == 1;
  return b;
}

CPlotInterfaceBlock RandomInterface(std::mt19937_64& random) {
  CRandomBlocks r(random);
  CPlotInterfaceBlock b;
  b.plots = r.Whole(0, kPlotMaxCount);
  b.buildings = r.Whole(0, kPlotMaxCount);
  b.windows = r.Whole(0, kPlotMaxCount);
  b.spacing = r.Whole(0, 9) == 0 ? kEnvelopeMinSpacingMetres : r.Real(kEnvelopeMinSpacingMetres, kPlotMaxSpacingMetres);
  b.minutes = r.Whole(0, kPlotMaxMinutes);
  b.cumulative = r.Whole(0, 1) == 1;
  return b;
}

CPlotCountBlock RandomCount(std::mt19937_64& random) {
  CPlotCountBlock b;
  b.count = CRandomBlocks(random).Whole(0, INT_MAX);
  return b;
}

CPlotRangesBlock RandomRanges(std::mt19937_64& random) {
  CRandomBlocks r(random);
  double x0, y0, w, h;
  r.Site(x0, y0, w, h);
  CPlotRangesBlock b;
  for (int i = r.Whole(1, 4); i > 0; --i) {
    b.outlines.Add(r.Outline(x0, y0, w, h, r.Whole(1, 40)));
    b.heightsMetres.Add(r.Real(0.001, kPlotMaxHeightMetres));
  }
  return b;
}

CPlotStepsBlock RandomSteps(std::mt19937_64& random) {
  CRandomBlocks r(random);
  CPlotStepsBlock b;
  for (int i = r.Whole(0, 9) == 0 ? kPlotMaxSteps : r.Whole(1, 60); i > 0; --i) {
    CSolarStep st;
    st.m_dShadowAzimuth = r.Real(-kPlotMaxAzimuth, kPlotMaxAzimuth);
    st.m_dCotAltitude = r.Real(-kPlotMaxCotangent, kPlotMaxCotangent);
    st.m_dMinute = r.Real(0, kMinutesPerDay);
    st.m_dAltitude = r.Real(-M_PI / 2, M_PI / 2);
    b.steps.Add(st);
  }
  return b;
}

CPlotWindowsBlock RandomWindows(std::mt19937_64& random) {
  CRandomBlocks r(random);
  CPlotWindowsBlock b;
  for (int i = r.Whole(1, 5); i > 0; --i) {
    CMinutePairArray lit;
    int at = 0;
    for (int k = r.Whole(0, 12); k > 0 && at <= kMinutesPerDay; --k) {
      const int start = r.Whole(at, kMinutesPerDay), end = r.Whole(start, kMinutesPerDay);
      CMinutePair pair(start, end);
      lit.Add(pair);
      at = end;
    }
    // A storey's elevation, within the levels the drawing's readers take.
    const double level = 1e7 * r.Unit();
    CEnvelopeWindow window(AcGePoint3d(r.Coordinate(0), r.Coordinate(0), r.Real(-level, level)), lit,
                           r.Whole(0, 1) == 1, r.Whole(1, kMinutesPerDay));
    b.windows.Add(window);
  }
  return b;
}

CPlotGenerationBlock RandomGeneration(std::mt19937_64& random) {
  CRandomBlocks r(random);
  double x0, y0, w, h;
  r.Site(x0, y0, w, h);
  CPlotGenerationBlock b;
  b.number = r.Whole(0, 3) == 0 ? r.Whole(1, INT_MAX) : r.Whole(1, 100);
  b.withOutlines = r.Whole(0, 1) == 1;
  for (int k = r.Whole(1, 60); k > 0; --k) {
    if (b.withOutlines) b.outlines.Add(r.Outline(x0, y0, w, h, r.Whole(1, 6)));
    b.max.push_back(r.MaxHeight());
    b.current.push_back(r.CurrentHeight(b.max.back()));
  }
  return b;
}

}  // namespace

void AddEnvelopeCodecs(std::vector<KdCodecEntry>& entries) {
  entries.push_back(KdMakeCodecEntry<CEnvelopeProjectData>(EnvelopeProjectCodec(), RandomEnvelopeProject));
  entries.push_back(KdMakeCodecEntry<CPlotBaseBlock>(PlotBaseCodec(), RandomBase));
  entries.push_back(KdMakeCodecEntry<CPlotInterfaceBlock>(PlotInterfaceCodec(), RandomInterface));
  entries.push_back(KdMakeCodecEntry<CPlotCountBlock>(PlotCountCodec(), RandomCount));
  entries.push_back(KdMakeCodecEntry<CPlotRangesBlock>(PlotRangesCodec(), RandomRanges));
  entries.push_back(KdMakeCodecEntry<CPlotStepsBlock>(PlotStepsCodec(), RandomSteps));
  entries.push_back(KdMakeCodecEntry<CPlotWindowsBlock>(PlotWindowsCodec(), RandomWindows));
  entries.push_back(KdMakeCodecEntry<CPlotGenerationBlock>(PlotGenerationCodec(), RandomGeneration));
}

// ---- Trimmed reals ----

void AppendTrimmedReal(std::string& out, double value) {
  const double a = std::fabs(value);
  // Below a million the sixth decimal is found from value x 1e6 unless it
  // lies near a half; there, and above, the system's "%f" decides.
  if (a < 1e6) {
    const double scaled = a * 1e6;
    const double whole = std::floor(scaled);
    const double frac = scaled - whole;
    if (std::fabs(frac - 0.5) > 1e-3) {
      long long n = (long long)whole + (frac > 0.5 ? 1 : 0);
      if (std::signbit(value)) out += '-';
      AppendInt(out, n / 1000000);
      int f = (int)(n % 1000000);
      if (f != 0) {
        char digits[7];
        int len = 6;
        for (int i = 5; i >= 0; --i) {
          digits[i] = (char)('0' + f % 10);
          f /= 10;
        }
        while (len > 0 && digits[len - 1] == '0') --len;
        out += '.';
        out.append(digits, (size_t)len);
      }
      return;
    }
  }
  const CString text = TrimmedReal(value);
  out.append((const char*)text, (size_t)text.GetLength());
}
