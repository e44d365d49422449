/*
 * Builds the text of the envelope files in a string the caller owns; nothing is opened or written
 * to disk, and no value is checked. Fields are split by '|', and the parts of a field by '#', or
 * '*' between an outline's points. The three ways a generation can be held (cells, a block, a
 * list) reach the same two templates through small accessors, so their bytes have one layout. An
 * outline and a height pair belong together by position alone.
 */
#include "PlotFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The longest 64-bit value, -9223372036854775808, takes 20 characters and the terminator, so 24
// bytes hold any v and n is never a truncated length.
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

// z is dropped: (60.25, 40, 3) gives "60.25#40".
void AppendPoint(std::string& out, const AcGePoint3d& p) {
  AppendTrimmedReal(out, p.x);
  out += '#';
  AppendTrimmedReal(out, p.y);
}

void EndLine(std::string& out) { out += "\r\n"; }

}  // namespace

namespace plot_file {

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

// heights[i] is read for each outline with points, so heights must run parallel to outlines.
void RangeBlock(std::string& out, const CPlotOutlineArray& outlines, const CPlotHeightArray& heights) {
  out += "#PTARRBEGIN\r\n";
  for (INT_PTR i = 0; i < outlines.GetSize(); ++i) {
    const AcGePoint3dArray& pts = outlines[i];
    if (!pts.isEmpty()) {
      // The point count leads the line so that a reader can compare it with the fields that
      // follow: a rectangle gives "4|30|0#0|60.25#0|60.25#40|0#40".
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
    // Ten steps to a line; the second test closes a shorter last line. Twelve steps give lines of
    // 10 and 2, and no steps give none.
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
    // Written without intervals too, so a window takes one interval line, if a blank one, before
    // #WINEND.
    EndLine(out);
    out += "#WINEND\r\n";
  }
}

}  // namespace plot_file

namespace {

// Outline block of count cells, 5 to a line; a cell without points leaves an
// empty field.
template <class PointsOf>
void OutlineBlock(std::string& out, INT_PTR count, PointsOf pointsOf) {
  out += "#PTBEGIN\r\n";
  // Gathered apart from out so that trimming stops at this line's own text. Trailing empty cells
  // go with it: three outlines and two empty cells build "a|b|c|||" and are written "a|b|c".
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
    // Must set both values: the maximum goes before the '#', the current height after it.
    heightsOf(i, m, c);
    AppendTrimmedReal(out, m);
    out += '#';
    AppendTrimmedReal(out, c);
    if (i % 20 == 19 || i + 1 == count) EndLine(out);
  }
  out += "#PLOTEND\r\n";
}

}  // namespace

namespace plot_file {

void GenerationBlocks(std::string& out, int number, const CPlotCellArray& cells, bool withOutlines) {
  // The spelled-out return type keeps this a reference; a deduced one would copy each cell's
  // points.
  if (withOutlines) OutlineBlock(out, cells.GetSize(), [&](INT_PTR i) -> const AcGePoint3dArray& { return cells[i].m_points; });
  HeightBlock(out, number, cells.GetSize(), [&](INT_PTR i, double& m, double& c) {
    m = cells[i].m_dMaxHeight;
    c = cells[i].m_dHeight;
  });
}

void GenerationBlocks(std::string& out, const CPlotGenerationBlock& b) {
  if (b.withOutlines)
    OutlineBlock(out, b.outlines.GetSize(), [&](INT_PTR i) -> const AcGePoint3dArray& { return b.outlines[i]; });
  // The shorter vector sets the count, so neither is indexed past its end.
  HeightBlock(out, b.number, (INT_PTR)std::min(b.max.size(), b.current.size()), [&](INT_PTR i, double& m, double& c) {
    m = b.max[(size_t)i];
    c = b.current[(size_t)i];
  });
}

// Generation g + 1 of a list, the first with the grid's outlines.
void GenerationListBlocks(std::string& out, const CGenerationList& gens, int g) {
  const std::vector<double>& heights = gens.Heights(g);
  const std::vector<double>& max = gens.MaxHeights(g);
  if (g == 0)
    OutlineBlock(out, (INT_PTR)heights.size(),
                 [&](INT_PTR i) -> const AcGePoint3dArray& { return gens.Outlines()[i]; });
  // The current heights set the count; max must be at least as long.
  HeightBlock(out, g + 1, (INT_PTR)heights.size(), [&](INT_PTR i, double& m, double& c) {
    m = max[(size_t)i];
    c = heights[(size_t)i];
  });
}

}  // namespace plot_file

// ---- Trimmed reals ----

void AppendTrimmedReal(std::string& out, double value) {
  // Not-a-number fails the comparison below and infinity exceeds it, so both go to TrimmedReal.
  const double a = std::fabs(value);
  // Below a million the sixth decimal is found from value x 1e6 unless it
  // lies near a half; there, and above, the system's "%f" decides.
  if (a < 1e6) {
    const double scaled = a * 1e6;
    const double whole = std::floor(scaled);
    const double frac = scaled - whole;
    // Below 1e12 the product is off by less than 1e-4, so outside this margin the rounding
    // direction is certain.
    if (std::fabs(frac - 0.5) > 1e-3) {
      // Rounding up may carry into the whole part: 999999.9999999 becomes 1000000000000 millionths
      // and prints "1000000".
      long long n = (long long)whole + (frac > 0.5 ? 1 : 0);
      // The sign bit, not value < 0, keeps the minus of -0.0, as "%f" does.
      if (std::signbit(value)) out += '-';
      AppendInt(out, n / 1000000);
      int f = (int)(n % 1000000);
      if (f != 0) {
        char digits[7];
        // Six places filled from the right keep leading zeros: f = 50 gives "000050", trimmed to
        // ".00005".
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
