/*
 * Reads the envelope's text format from a FILE or a string in one forward pass and fills
 * CPlotFileContents. CLineSource hands over one writable line at a time; CPlotFileParser cuts it
 * at '|' and offers the same fields to the handlers of the wanted sections, which remember from
 * line to line whether their block is open. A handler that returns false ends the pass with the
 * cause in CPlotFileError, so Finish runs only when no line was refused. It then checks for open
 * blocks and wrong counts and builds the number index that Find, and through it Cells, looks up.
 * Growing arrays are charged against a memory budget.
 */
#include "PlotFileParser.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "UnitsAndPaths.h"
#include "acutads.h"
#include "CommandLine.h"

namespace plot_file {

const char* const kIncomplete = "文件不完整";
const char* const kTooLarge = "文件过大";

}  // namespace plot_file

using plot_file::kIncomplete;
using plot_file::kTooLarge;

namespace {

const char* const kBadNumber = "数值无效";
const char* const kOutOfRange = "数值超出范围";
const char* const kBadCount = "数目与内容不符";
const char* const kUnordered = "时段次序错误";

// The lines of a file or of bytes, one at a time, CR LF or LF; a line
// longer than kPlotMaxLineBytes ends the reading (TooLong()) before it is held.
class CLineSource {
 public:
  explicit CLineSource(FILE* f) : m_f(f) {}
  // Only the address is kept, so the string must outlive the source.
  explicit CLineSource(const std::string& bytes) : m_bytes(&bytes) {}
  // The next line (ends cut off, NUL-terminated, writable); false at the end.
  bool Next(char*& text, size_t& length) {
    // text points into m_buf, which the next call refills, so nothing may keep the pointer past
    // the line. m_line grows only after a successful read; a line refused for its length is
    // therefore not counted yet.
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
    // fgets returns at most 65535 characters, so a longer line arrives in pieces and only a '\n'
    // ends it. The size is checked before a piece is added. A last line without '\n' still counts,
    // because the buffer is then not empty.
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
    // Copied because the parser writes NULs into the line and the source string is const.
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
  // There is always at least one part: an empty text gives one empty part, and a trailing
  // separator adds an empty one at the end. "1#2#" becomes "1", "2" and "".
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
      // Leading zeros count as digits too. With at most 15 of them the integer stays below 2^53
      // and decimals never passes the table's last index, 15. A longer number is left to strtod.
      if (++count > 15) return false;
      digits = digits * 10 + (*p - '0');
      if (point) ++decimals;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Anything unread, such as an exponent or a trailing blank, makes this fail with value
  // untouched, and ParseReal then tries strtod. "12." passes here, "." does not.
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
  // When strtod converts nothing, end stays at the field's first character, which is not NUL, so
  // the field is refused. isfinite turns away "inf", "nan" and overflow.
  return *end == '\0' && std::isfinite(value);
}

// A whole field as an integer (the range checked before the cast).
bool ParseInt(const char* field, int& value) {
  double d;
  // Going through a double means "3.0" and "1e3" are accepted as 3 and 1000, while "2.5" fails the
  // floor test. Casting a double outside int's range would be undefined, hence the order.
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
  // BuildIndex leaves the index empty when a number exceeds the blocks counted; the search by
  // number then takes over. Both ways return the first block when a number occurs twice.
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
  // The block's own outline count is the one in force at its #PLOTEND, not the total at the end of
  // the file. If 10 outlines came before it and more were added later, it still needs 10 heights,
  // which pair with the first 10 outlines. Without a block the call succeeds only if there are no
  // outlines either.
  const size_t heights = h != nullptr ? h->max.size() : 0;
  if (heights != outlines) {
    TellNote("\nHeightArr size is not equal to ptArrArr!");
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
class CPlotFileParser : public plot_file::Sections {
 public:
  // out should be fresh: hasBase, hasInterface and a declaredGenerations that is not negative make
  // Line skip those keywords, and the arrays are only appended to.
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
    // m_at is set ahead of each handler so that Fail can name the section. For the single-line
    // sections the first accepted line wins; later ones, and lines with too few fields, are passed
    // over without an error.
    m_at = CPlotFileError::kBase;
    if ((m_want & kBase) && !m_out.hasBase && IsKey(key, "#BASE") && f.size() >= 7 && !Base(f)) return false;
    m_at = CPlotFileError::kInterface;
    if ((m_want & kInterface) && !m_out.hasInterface && IsKey(key, "#INTERFACE") && f.size() >= 7 && !Interface(f))
      return false;
    m_at = CPlotFileError::kCount;
    if ((m_want & kCount) && m_out.declaredGenerations < 0 && IsKey(key, "#PLOTCOUNT") && f.size() >= 2) {
      int n;
      if (!ParseInt(f[1], n)) return Fail(kBadNumber);
      // A negative value in declaredGenerations means that no count has been read, so a negative
      // count must not be stored.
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
    // Inside a height block the last generation is the open one, so its number goes into the
    // error.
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
    // m_taken never exceeds m_budget, so the subtraction cannot wrap. Adding first and comparing
    // afterwards could overflow for a huge request.
    if (bytes > m_budget - m_taken) return Fail(kTooLarge);
    m_taken += bytes;
    return true;
  }
  // Room for one more height pair of h.
  bool HeightRoom(CPlotFileContents::Heights& h) {
    const size_t cap = h.max.capacity();
    if (h.max.size() < cap) return true;
    // Capacity starts at 64 pairs and then doubles. The first step charges 64 * 2 * 8 = 1024 bytes
    // for both arrays, and only the growth is charged, not each pair.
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
    // Another shape is no error: the call returns true with taken false and leaves p alone, so
    // callers must test taken before using p. This lets the empty part after a trailing separator
    // pass.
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
    // The allowance has a fixed part for the written decimals and one that grows with the distance
    // from the origin, where doubles are coarser: coordinates around 1e9 add about 1e-6.
    const double far = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]), std::fabs(v[3])});
    const double site = kPlotMaxSiteMetres * m_unit;
    if (v[2] < v[0] || v[3] < v[1] || extent > site + 1e-6 + 1e-15 * (far + site)) return Fail(kOutOfRange);
    m_out.baseMin.set(v[0], v[1], 0);
    m_out.baseMax.set(v[2], v[3], 0);
    m_out.baseHeight = v[4];
    m_out.baseCumulative = std::atoi(f.back()) == 1;
    // Set last, so a refused line never leaves the flag on.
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
      // The flag is raised only at the end marker and only if a plot was kept; an empty block ends
      // normally but leaves it off.
      m_out.hasRanges = m_out.rangeOutlines.GetSize() > 0;
      return true;
    }
    if (f.size() < 3) return true;
    int n;
    double height;
    if (!ParseInt(f[0], n) || !ParseReal(f[1], height)) return Fail(kBadNumber);
    // The count may be smaller than the fields present, and the rest is ignored. "2|0|0#0|10#0|"
    // has 5 fields, so 2 is held against 5 - 2 = 3 and the empty last field is never read.
    if (n < 0 || n > (int)f.size() - 2) return Fail(kBadCount);
    // Compared in metres, without m_unit, unlike the heights that Height checks in drawing units.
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
      // Skips the empty field behind a trailing '|'; parts after the fourth are ignored.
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
      // The window starts without intervals and collects them over the following lines; it reaches
      // out.windows only at #WINEND. Its step is at least 1 here, which the division below relies
      // on.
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
    // Fields are taken in pairs and an odd last one is left unread: "480|600|" gives the pair 480,
    // 600 and drops the empty field.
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
        // When one generation is asked for, blocks with other or unreadable numbers are passed
        // over, and only the first match is opened. If none matches, the reading still succeeds
        // and adds no generation.
        if (m_generation == 0) {
          // Every block counts: its number must be one.
          if (!valid) return Fail(kBadNumber);
          m_out.maxGeneration = std::max(m_out.maxGeneration, number);
          // If only the highest number is wanted, m_block stays kNone and the height lines pass by
          // unread.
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
        // Unlike in Ranges, an outline without points is kept, because Cells pairs outlines and
        // heights by their position.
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
    // This count only sizes the reservation. A block with more heights grows through HeightRoom,
    // and one with fewer is caught by Cells.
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
    // Slot 0 stays -1, as numbers start at 1. Blocks numbered 2, 1, 2 give -1, 1, 0: the second
    // block numbered 2 does not replace the first.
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
  // Kept apart because the loops nest: Generations walks m_fields, then m_cellParts, while Point
  // refills m_parts. Sharing one vector would overwrite the list being walked.
  std::vector<char*> m_fields, m_parts, m_cellParts;
  BlockState m_rangesState = kBefore, m_stepsState = kBefore;
  bool m_windowOpen = false;
  CEnvelopeWindow m_window;
  Block m_block = kNone;
  bool m_stopped = false;
  bool m_found = false;
  // Counts the #PLOTBEGIN lines met outside a block, including those not opened, until the wanted
  // generation has been read.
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
  // Next returns false both at the end and at an overlong line, so this must be asked before
  // Finish, or a reading cut short could pass as complete. The refused line was not counted, hence
  // the + 1.
  if (ok && lines.TooLong()) ok = parser.LineTooLong(lines.Line() + 1);
  if (ok) ok = parser.Finish(lines.Line());
  return ok;
}

namespace plot_file {

bool ParseFile(FILE* f, unsigned sections, int generation, CPlotFileContents& out, CPlotFileError& error) {
  CLineSource lines(f);
  return ParseLines(lines, sections, generation, out, error);
}

bool ParseBytes(const std::string& bytes, unsigned sections, int generation, CPlotFileContents& out,
                CPlotFileError& error) {
  CLineSource lines(bytes);
  return ParseLines(lines, sections, generation, out, error);
}

}  // namespace plot_file
