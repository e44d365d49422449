#include "PlotFile.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "UnitsAndPaths.h"
#include "acutads.h"
#include "acedads.h"

std::atomic<bool> g_bPlotFileBusy(false);

namespace {

std::mutex& FileLock() {
  static std::mutex lock;
  return lock;
}

// Busy from opening to closing, on every path.
class CBusyFile {
 public:
  explicit CBusyFile(FILE* f) : m_f(f) {
    if (m_f) g_bPlotFileBusy = true;
  }
  ~CBusyFile() {
    if (m_f) {
      fclose(m_f);
      g_bPlotFileBusy = false;
    }
  }
  FILE* get() const { return m_f; }

 private:
  FILE* m_f;
};

typedef std::vector<CString> Fields;

Fields Split(const CString& text, char sep) {
  Fields out;
  int from = 0;
  for (;;) {
    const int at = text.Find(sep, from);
    if (at < 0) {
      out.push_back(text.Mid(from));
      return out;
    }
    out.push_back(text.Mid(from, at - from));
    from = at + 1;
  }
}

// A whole field read as a number (blanks around it allowed).
bool Number(const CString& field, double& value) {
  CString t = field;
  t.Trim();
  if (t.IsEmpty()) return false;
  char* end = nullptr;
  value = std::strtod(t, &end);
  return end != nullptr && *end == '\0';
}

bool Integer(const CString& field, int& value) {
  double d;
  // Range first: a cast of a value outside int is undefined.
  if (!Number(field, d) || !(d >= INT_MIN && d <= INT_MAX) || d != std::floor(d)) return false;
  value = (int)d;
  return true;
}

bool IsKey(const CString& field, const char* key) { return field.CompareNoCase(key) == 0; }

CString PointText(const AcGePoint3d& p) { return TrimmedReal(p.x) + "#" + TrimmedReal(p.y); }

// "x#y" as a point (z 0); false unless two numeric parts.
bool ReadPoint(const CString& field, AcGePoint3d& p, bool& bad) {
  const Fields parts = Split(field, '#');
  if (parts.size() != 2) return false;
  if (!Number(parts[0], p.x) || !Number(parts[1], p.y)) {
    bad = true;
    return false;
  }
  p.z = 0;
  return true;
}

// Writes the lines under the lock: recreated unless appending.
bool WriteLines(const CString& path, const std::vector<CString>& lines, bool append) {
  std::lock_guard<std::mutex> guard(FileLock());
  if (!append) {
    std::remove(path);
    FILE* created = std::fopen(path, "wb");
    if (created == nullptr) {
      acutPrintf("\n无法创建文件!");
      return false;
    }
    std::fclose(created);
  }
  CBusyFile file(std::fopen(path, "r+b"));
  if (file.get() == nullptr) {
    acutPrintf("\n无法打开文件!");
    return false;
  }
  std::fseek(file.get(), 0, SEEK_END);
  bool ok = true;
  for (const CString& line : lines) {
    if (std::fputs(line, file.get()) < 0 || std::fputs("\r\n", file.get()) < 0) ok = false;
  }
  return ok;
}

// Every non-empty line of the file split at '|', under the lock.
bool ReadLines(const CString& path, std::vector<Fields>& lines, const char* failText) {
  std::lock_guard<std::mutex> guard(FileLock());
  lines.clear();
  CBusyFile file(std::fopen(path, "rb"));
  if (file.get() == nullptr) {
    acutPrintf(failText);
    return false;
  }
  std::string line;
  auto flush = [&]() {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) lines.push_back(Split(CString(line.c_str()), '|'));
    line.clear();
  };
  int ch;
  while ((ch = std::fgetc(file.get())) != EOF) {
    if (ch == '\n')
      flush();
    else
      line.push_back((char)ch);
  }
  flush();
  return true;
}

const char* const kOpenFail = "\n无法打开文件!";
const char* const kReadFail = "\n无法读文件!";

}  // namespace

CString WorkingFilePath() { return GetInstallPath() + "PlotInfo.dat"; }

bool CPlotFile::WriteInterface(int plots, int buildings, int windows, double spacing, int minutes,
                               bool cumulative, bool append) {
  CString line;
  line.Format("#INTERFACE|%d|%d|%d|%f|%d|%d", plots, buildings, windows, spacing, minutes,
              cumulative ? 1 : 0);
  return WriteLines(m_strPath, {line}, append);
}

bool CPlotFile::ReadInterface(int& plots, int& buildings, int& windows, double& spacing, int& minutes,
                              bool& cumulative) {
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kReadFail)) return false;
  for (const Fields& f : lines) {
    if (!IsKey(f[0], "#INTERFACE") || f.size() < 7) continue;
    int p, b, w, m;
    double s;
    if (!Integer(f[1], p) || !Integer(f[2], b) || !Integer(f[3], w) || !Number(f[4], s) ||
        !Integer(f[5], m))
      return false;
    plots = p;
    buildings = b;
    windows = w;
    spacing = s;
    minutes = m;
    cumulative = std::atoi(f.back()) == 1;
    return true;
  }
  return false;
}

bool CPlotFile::WriteBase(const AcGePoint3d& minPt, const AcGePoint3d& maxPt, double maxHeight,
                          bool cumulative, bool append) {
  CString line;
  line.Format("#BASE|%f|%f|%f|%f|%f|%d", minPt.x, minPt.y, maxPt.x, maxPt.y, maxHeight, cumulative ? 1 : 0);
  return WriteLines(m_strPath, {line}, append);
}

bool CPlotFile::ReadBase(AcGePoint3d& minPt, AcGePoint3d& maxPt, double& maxHeight, bool& cumulative) {
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kReadFail)) return false;
  for (const Fields& f : lines) {
    if (!IsKey(f[0], "#BASE") || f.size() < 7) continue;
    double v[5];
    for (int i = 0; i < 5; ++i)
      if (!Number(f[i + 1], v[i])) return false;
    minPt.set(v[0], v[1], 0);
    maxPt.set(v[2], v[3], 0);
    maxHeight = v[4];
    cumulative = std::atoi(f.back()) == 1;
    return true;
  }
  return false;
}

bool CPlotFile::WritePlotRanges(const CPlotOutlineArray& outlines, const CPlotHeightArray& heights,
                                bool append) {
  if (outlines.GetSize() == 0 || outlines.GetSize() != heights.GetSize()) return false;
  std::vector<CString> lines{"#PTARRBEGIN"};
  for (INT_PTR i = 0; i < outlines.GetSize(); ++i) {
    const AcGePoint3dArray& pts = outlines[i];
    if (pts.isEmpty()) {
      lines.push_back("");
      continue;
    }
    CString line;
    line.Format("%d|%f", pts.length(), heights[i]);
    line.TrimRight('0');
    line.TrimRight('.');
    for (int k = 0; k < pts.length(); ++k) line += "|" + PointText(pts[k]);
    lines.push_back(line);
  }
  lines.push_back("#PTARREND");
  return WriteLines(m_strPath, lines, append);
}

bool CPlotFile::ReadPlotRanges(CPlotOutlineArray& outlines, CPlotHeightArray& heights) {
  outlines.RemoveAll();
  heights.RemoveAll();
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kOpenFail)) return false;
  bool inside = false;
  for (const Fields& f : lines) {
    if (!inside) {
      inside = IsKey(f[0], "#PTARRBEGIN");
      continue;
    }
    if (IsKey(f[0], "#PTARREND")) break;
    if (f.size() < 3) continue;
    int n;
    double height;
    if (!Integer(f[0], n) || n < 0 || n > (int)f.size() - 2 || !Number(f[1], height)) {
      outlines.RemoveAll();
      heights.RemoveAll();
      return false;
    }
    AcGePoint3dArray pts;
    for (int k = 0; k < n; ++k) {
      AcGePoint3d p;
      bool bad = false;
      if (ReadPoint(f[k + 2], p, bad)) pts.append(p);
      if (bad) {
        outlines.RemoveAll();
        heights.RemoveAll();
        return false;
      }
    }
    outlines.Add(pts);
    heights.Add(height);
  }
  return outlines.GetSize() > 0;
}

bool CPlotFile::WriteSteps(const CSolarStepArray& steps, bool append) {
  if (steps.GetSize() == 0) return false;
  std::vector<CString> lines{"#TAMBERBEGIN"};
  CString line;
  for (INT_PTR i = 0; i < steps.GetSize(); ++i) {
    const CSolarStep& s = steps[i];
    if (i % 10 != 0) line += "|";
    line += TrimmedReal(s.m_dShadowAzimuth) + "#" + TrimmedReal(s.m_dCotAltitude) + "#" +
            TrimmedReal(s.m_dMinute) + "#" + TrimmedReal(s.m_dAltitude);
    if (i % 10 == 9 || i + 1 == steps.GetSize()) {
      lines.push_back(line);
      line.Empty();
    }
  }
  lines.push_back("#TAMBEREND");
  return WriteLines(m_strPath, lines, append);
}

bool CPlotFile::ReadSteps(CSolarStepArray& steps) {
  steps.RemoveAll();
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kOpenFail)) return false;
  bool inside = false;
  for (const Fields& f : lines) {
    if (!inside) {
      inside = IsKey(f[0], "#TAMBERBEGIN");
      continue;
    }
    if (IsKey(f[0], "#TAMBEREND")) break;
    for (const CString& field : f) {
      const Fields parts = Split(field, '#');
      if (parts.size() < 4) continue;
      CSolarStep s;
      if (!Number(parts[0], s.m_dShadowAzimuth) || !Number(parts[1], s.m_dCotAltitude) ||
          !Number(parts[2], s.m_dMinute) || !Number(parts[3], s.m_dAltitude)) {
        steps.RemoveAll();
        return false;
      }
      steps.Add(s);
    }
  }
  return steps.GetSize() > 0;
}

bool CPlotFile::WriteWindows(const CEnvelopeWindowArray& windows, bool append) {
  if (windows.GetSize() == 0) return false;
  std::vector<CString> lines;
  for (INT_PTR i = 0; i < windows.GetSize(); ++i) {
    const CEnvelopeWindow& w = windows[i];
    CString head, flags;
    flags.Format(w.m_bCumulative ? "1|%d" : "0|%d", w.m_nStep);
    head = "#WINBEGIN|" + TrimmedReal(w.m_point.x) + "|" + TrimmedReal(w.m_point.y) + "|" +
           TrimmedReal(w.m_point.z) + "|" + flags;
    lines.push_back(head);
    CString intervals;
    for (INT_PTR k = 0; k < w.m_litIntervals.GetSize(); ++k) {
      CString pair;
      pair.Format("%d|%d", w.m_litIntervals[k].m_nStart, w.m_litIntervals[k].m_nEnd);
      if (k > 0) intervals += "|";
      intervals += pair;
    }
    lines.push_back(intervals);
    lines.push_back("#WINEND");
  }
  return WriteLines(m_strPath, lines, append);
}

bool CPlotFile::ReadWindows(CEnvelopeWindowArray& windows) {
  windows.RemoveAll();
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kOpenFail)) return false;
  bool open = false;
  CEnvelopeWindow w;
  auto refuse = [&]() {
    windows.RemoveAll();
    return false;
  };
  for (const Fields& f : lines) {
    if (IsKey(f[0], "#WINBEGIN")) {
      if (f.size() < 6) continue;
      double x, y, z;
      int step;
      if (!Number(f[1], x) || !Number(f[2], y) || !Number(f[3], z) || !Integer(f[5], step) || step < 1)
        return refuse();
      w = CEnvelopeWindow(AcGePoint3d(x, y, z), CMinutePairArray(), f[4] == "1", step);
      open = true;
      continue;
    }
    if (!open) continue;
    if (IsKey(f[0], "#WINEND")) {
      windows.Add(w);
      open = false;
      continue;
    }
    for (size_t k = 0; k + 1 < f.size(); k += 2) {
      int s, e;
      if (!Integer(f[k], s) || !Integer(f[k + 1], e) || e < s) return refuse();
      CMinutePair pair(s, e);
      w.m_litIntervals.Add(pair);
    }
  }
  return windows.GetSize() > 0;
}

bool CPlotFile::WriteGeneration(int number, const CPlotCellArray& cells, bool withOutlines, bool append) {
  if (cells.GetSize() == 0) return false;
  std::vector<CString> lines;
  if (withOutlines) {
    lines.push_back("#PTBEGIN");
    CString line;
    for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
      const AcGePoint3dArray& pts = cells[i].m_points;
      CString cell;
      for (int k = 0; k < pts.length(); ++k) cell += PointText(pts[k]) + "*";
      cell.TrimRight('*');
      line += cell + "|";
      if (i % 5 == 4 || i + 1 == cells.GetSize()) {
        line.TrimRight('|');
        line.TrimRight('*');
        lines.push_back(line);
        line.Empty();
      }
    }
    lines.push_back("#PTEND");
  }
  CString head;
  head.Format("#PLOTBEGIN|%d", number);
  lines.push_back(head);
  CString line;
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
    if (i % 20 != 0) line += "|";
    line += TrimmedReal(cells[i].m_dMaxHeight) + "#" + TrimmedReal(cells[i].m_dHeight);
    if (i % 20 == 19 || i + 1 == cells.GetSize()) {
      lines.push_back(line);
      line.Empty();
    }
  }
  lines.push_back("#PLOTEND");
  return WriteLines(m_strPath, lines, append);
}

bool CPlotFile::ReadGeneration(int number, CPlotCellArray& cells) {
  cells.RemoveAll();
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kOpenFail)) return false;
  CPlotOutlineArray outlines;
  std::vector<double> first, second;
  enum { kNone, kOutlines, kHeights } block = kNone;
  bool bad = false;
  for (const Fields& f : lines) {
    if (block == kNone) {
      if (IsKey(f[0], "#PTBEGIN")) {
        block = kOutlines;
      } else if (IsKey(f[0], "#PLOTBEGIN") && f.size() >= 2 && std::atoi(f[1]) == number) {
        block = kHeights;
      }
      continue;
    }
    if (block == kOutlines) {
      if (IsKey(f[0], "#PTEND")) {
        block = kNone;
        continue;
      }
      for (const CString& field : f) {
        AcGePoint3dArray pts;
        for (const CString& part : Split(field, '*')) {
          AcGePoint3d p;
          if (ReadPoint(part, p, bad)) pts.append(p);
        }
        outlines.Add(pts);
      }
    } else {
      if (IsKey(f[0], "#PLOTEND")) break;
      for (const CString& field : f) {
        const Fields parts = Split(field, '#');
        if (parts.size() != 2) continue;
        double m, c;
        if (!Number(parts[0], m) || !Number(parts[1], c)) {
          bad = true;
          continue;
        }
        first.push_back(m);
        second.push_back(c);
      }
    }
    if (bad) return false;
  }
  if (first.size() != second.size() || first.size() != (size_t)outlines.GetSize()) {
    acutPrintf("\nHeightArr size is not equal to ptArrArr!");
    return false;
  }
  for (size_t k = 0; k < first.size(); ++k) {
    CPlotCell cell(outlines[(INT_PTR)k], first[k]);
    cell.m_dHeight = second[k];
    cells.Add(cell);
  }
  return true;
}

bool CPlotFile::ReadMaxGeneration(int& number) {
  number = 0;
  std::vector<Fields> lines;
  if (!ReadLines(m_strPath, lines, kOpenFail)) return false;
  for (const Fields& f : lines)
    if (IsKey(f[0], "#PLOTBEGIN") && f.size() >= 2) number = std::max(number, std::atoi(f[1]));
  return true;
}

bool ReadGenerationVolumes(CPlotFile& file, double unitScale, CStringArray& rows, int& failed) {
  rows.RemoveAll();
  failed = 0;
  int n = 0;
  if (!file.ReadMaxGeneration(n)) return false;
  for (int g = 1; g <= n; ++g) {
    CPlotCellArray cells;
    if (!file.ReadGeneration(g, cells) || cells.GetSize() == 0) {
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
                        double maxHeight, bool cumulative, const CEnvelopeGenerationArray& gens, int& failed) {
  const CString temp = path + ".new";
  CPlotFile file(temp);
  failed = 0;
  bool ok = file.WriteBase(minPt, maxPt, maxHeight, cumulative, false);
  for (INT_PTR g = 0; ok && g < gens.GetSize(); ++g) {
    ok = file.WriteGeneration((int)g + 1, gens[g].m_cells, g == 0, true);
    if (!ok) failed = (int)g + 1;
  }
  if (ok) {
    std::lock_guard<std::mutex> guard(FileLock());
    std::remove(path);
    ok = std::rename(temp, path) == 0;
  }
  if (!ok) std::remove(temp);
  return ok;
}
