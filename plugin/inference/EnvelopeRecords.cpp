/*
 * Computes how high each grid cell over a set of plots may rise without blocking the sun from a
 * window. CPlotSet takes plots from the drawing with SetPlots, divides them with BuildCells and,
 * in CutForWindow, lowers heights below the sun rays of the selected steps. CEnvelopeWindow
 * chooses periods of the kind that call takes; its BuildMinuteLists must run before ChoosePeriods.
 * CGenerationList keeps many sets of heights over one shared grid. Lengths are in drawing units,
 * and the unit scale, in units per metre, converts areas and volumes to metres.
 */
#include "EnvelopeRecords.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "GeomHelpers.h"
#include "Meshing.h"
#include "Refusal.h"
#include "ResultLineRecords.h"
#include "RoofFaces.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "razod60.h"

namespace {
EnvelopeClock& ClockSlot() {
  static EnvelopeClock clock;
  return clock;
}
}  // namespace

CString TrimmedReal(double value) { return FormatHeightText(value); }

void SetEnvelopeClock(EnvelopeClock clock) { ClockSlot() = std::move(clock); }

// An empty clock means the system time, so passing one to SetEnvelopeClock undoes an earlier
// setting. The window constructors seed their draws from here, which makes a fixed clock give
// repeatable choices.
time_t EnvelopeNow() {
  const EnvelopeClock& clock = ClockSlot();
  return clock ? clock() : (time_t)CTime::GetCurrentTime().GetTime();
}

// ---- Cells ----

double PolygonArea(const AcGePoint3dArray& p) {
  // Shoelace sum over the edges, the last one closing back to the first point. The sign follows
  // the direction: (0,0), (2,0), (2,2), (0,2) gives 8 / 2 = 4 and the reverse order -4, which is
  // why callers take the absolute value.
  const int n = p.length();
  if (n == 0) return 0;
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    const AcGePoint3d& a = p[i - 1];
    const AcGePoint3d& b = p[i % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}

double CPlotCell::ComputeVolume(double s) {
  // Base and height are both in drawing units, hence the cube: 2000 by 3000 by 10000 at 1000 units
  // a metre is 6e10 / 1e9 = 60.
  m_dVolume = std::fabs(PolygonArea(m_points)) * m_dHeight / (s * s * s);
  return m_dVolume;
}

double CPlotCell::GetArea(double s) const { return std::fabs(PolygonArea(m_points)) / (s * s); }

AcGePoint2d CPlotCell::GetCentre() const {
  // Middle of the bounding rectangle, not the centre of gravity; for an L-shaped cell it can lie
  // outside the outline.
  if (m_points.isEmpty()) return AcGePoint2d(0, 0);
  double x0 = m_points[0].x, x1 = x0, y0 = m_points[0].y, y1 = y0;
  for (int i = 1; i < m_points.length(); ++i) {
    x0 = std::min(x0, m_points[i].x);
    x1 = std::max(x1, m_points[i].x);
    y0 = std::min(y0, m_points[i].y);
    y1 = std::max(y1, m_points[i].y);
  }
  return AcGePoint2d((x0 + x1) / 2, (y0 + y1) / 2);
}

double SumCellVolumes(CPlotCellArray& cells, double unitScale) {
  double v = 0;
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) v += cells[i].ComputeVolume(unitScale);
  return v;
}

int FindBestGeneration(const CEnvelopeGenerationArray& gens, CEnvelopeGeneration& best) {
  // The strict comparison below keeps the earliest of equal volumes. An empty array answers -1 and
  // leaves best as it was.
  int at = -1;
  for (INT_PTR i = 0; i < gens.GetSize(); ++i)
    if (at < 0 || gens[i].m_dVolume > gens[at].m_dVolume) at = (int)i;
  if (at >= 0) best = gens[at];
  return at;
}

// ---- Generation lists ----

size_t EnvelopeRecordBudget() {
  const char* text = std::getenv("KD_ENVELOPE_BUDGET");
  if (text == nullptr || *text == '\0') return kEnvelopeRecordBudget;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(text, &end, 10);
  // The variable can only lower the budget: trailing characters, as in "500k", or a number at or
  // above the built-in limit fall back to kEnvelopeRecordBudget.
  if (*end != '\0' || bytes >= kEnvelopeRecordBudget) return kEnvelopeRecordBudget;
  return (size_t)bytes;
}

void CGenerationList::Clear() {
  m_outlines.RemoveAll();
  m_max.clear();
  m_records.clear();
  m_bytes = 0;
}

size_t CGenerationList::RecordBytes(size_t cells, bool ownMax) {
  return sizeof(Record) + cells * sizeof(double) * (ownMax ? 2 : 1);
}

size_t CGenerationList::GridBytes(const CPlotOutlineArray& outlines) {
  size_t bytes = 0;
  for (INT_PTR i = 0; i < outlines.GetSize(); ++i) bytes += OutlineBytes(outlines[i]);
  return bytes;
}

size_t CGenerationList::Bytes() const { return m_bytes; }

void CGenerationList::SetGrid(const CPlotOutlineArray& outlines, const std::vector<double>& max) {
  // Stored heights refer to cells by index only, so records made for the former grid cannot
  // outlive it.
  Clear();
  m_outlines.Copy(outlines);
  m_max = max;
  m_bytes = GridBytes(outlines);
}

const std::vector<double>& CGenerationList::MaxHeights(int i) const {
  const Record& r = m_records[(size_t)i];
  // An empty max stands for the grid's shared limits. The index is not checked here; it must name
  // an existing record.
  return r.max.empty() ? m_max : r.max;
}

bool CGenerationList::AddHeights(std::vector<double> heights, std::vector<double> max, double volume) {
  if (heights.size() != (size_t)m_outlines.GetSize()) return false;
  if (!max.empty() && max.size() != heights.size()) return false;
  Record r;
  // Limits equal to the grid's are dropped, and MaxHeights then answers the shared copy. This has
  // to come before the byte count, which charges a record for limits of its own.
  if (max == m_max) max.clear();
  r.heights = std::move(heights);
  r.max = std::move(max);
  r.volume = volume;
  m_bytes += RecordBytes(r.heights.size(), !r.max.empty());
  m_records.push_back(std::move(r));
  return true;
}

bool CGenerationList::Add(const CPlotCellArray& cells, double volume) {
  const size_t n = (size_t)cells.GetSize();
  // The first generation defines the grid. Later ones must repeat it point for point, with exactly
  // equal x and y, because only their heights and limits are stored; z is not compared.
  if (m_records.empty() && m_outlines.GetSize() == 0) {
    CPlotOutlineArray outlines;
    std::vector<double> max(n);
    outlines.SetSize((INT_PTR)n);
    for (size_t k = 0; k < n; ++k) {
      outlines[(INT_PTR)k] = cells[(INT_PTR)k].m_points;
      max[k] = cells[(INT_PTR)k].m_dMaxHeight;
    }
    const double scale = m_dUnitScale;
    SetGrid(outlines, max);
    m_dUnitScale = scale;
  } else {
    if (n != (size_t)m_outlines.GetSize()) return false;
    for (size_t k = 0; k < n; ++k) {
      const AcGePoint3dArray& a = cells[(INT_PTR)k].m_points;
      const AcGePoint3dArray& b = m_outlines[(INT_PTR)k];
      if (a.length() != b.length()) return false;
      for (int i = 0; i < a.length(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
  }
  std::vector<double> heights(n), max(n);
  for (size_t k = 0; k < n; ++k) {
    heights[k] = cells[(INT_PTR)k].m_dHeight;
    max[k] = cells[(INT_PTR)k].m_dMaxHeight;
  }
  return AddHeights(std::move(heights), std::move(max), volume);
}

bool CGenerationList::Cells(int i, CPlotCellArray& cells) const {
  cells.RemoveAll();
  if (i < 0 || i >= GetSize()) return false;
  const std::vector<double>& heights = Heights(i);
  const std::vector<double>& max = MaxHeights(i);
  cells.SetSize((INT_PTR)heights.size());
  for (size_t k = 0; k < heights.size(); ++k) {
    CPlotCell& cell = cells[(INT_PTR)k];
    cell.m_points = m_outlines[(INT_PTR)k];
    cell.m_dMaxHeight = max[k];
    cell.m_dHeight = heights[k];
    cell.ComputeVolume(m_dUnitScale);
  }
  return true;
}

bool CGenerationList::At(int i, CEnvelopeGeneration& out) const {
  if (!Cells(i, out.m_cells)) return false;
  out.m_dVolume = Volume(i);
  return true;
}

int CGenerationList::Best() const {
  int at = -1;
  for (int i = 0; i < GetSize(); ++i)
    if (at < 0 || Volume(i) > Volume(at)) at = i;
  return at;
}

void CGenerationList::ComputeVolumes(double unitScale) {
  // Kept because Cells uses the same scale later. The areas are worked out once, as every record
  // shares the outlines.
  m_dUnitScale = unitScale;
  std::vector<double> areas((size_t)m_outlines.GetSize());
  for (size_t k = 0; k < areas.size(); ++k) areas[k] = std::fabs(PolygonArea(m_outlines[(INT_PTR)k]));
  const double cube = unitScale * unitScale * unitScale;
  for (Record& r : m_records) {
    double volume = 0;
    for (size_t k = 0; k < r.heights.size() && k < areas.size(); ++k) volume += areas[k] * r.heights[k] / cube;
    r.volume = volume;
  }
}

bool CGenerationList::FromArray(const CEnvelopeGenerationArray& gens) {
  const double scale = m_dUnitScale;
  Clear();
  m_dUnitScale = scale;
  // All or nothing: the first generation sets the grid, and one that does not fit it empties the
  // list again.
  for (INT_PTR g = 0; g < gens.GetSize(); ++g)
    if (!Add(gens[g].m_cells, gens[g].m_dVolume)) {
      Clear();
      m_dUnitScale = scale;
      return false;
    }
  return true;
}

void CGenerationList::ToArray(CEnvelopeGenerationArray& gens) const {
  gens.RemoveAll();
  gens.SetSize(GetSize());
  for (int g = 0; g < GetSize(); ++g) At(g, gens[g]);
}

int FindBestGeneration(const CGenerationList& gens, CEnvelopeGeneration& best) {
  const int at = gens.Best();
  if (at >= 0) gens.At(at, best);
  return at;
}

// ---- The plot set ----

void CPlotSet::Clear() {
  m_cells.RemoveAll();
  m_steps.RemoveAll();
  m_maxHeights.RemoveAll();
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i) m_outlines[i].removeAll();
  m_outlines.RemoveAll();
  m_plotIds.removeAll();
}

namespace {

bool ParsePlotHeight(const std::string& bytes, double& out, CString& why) {
  // Text with a NUL is refused first, since the CString made from c_str() would end there and hide
  // the rest.
  if (!KdTextWithoutNul(bytes, why)) return false;
  CString text(bytes.c_str());
  text.Trim();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The whole trimmed text must be one number. Negating the "inside" test also refuses NaN, for
  // which both comparisons are false.
  if (text.IsEmpty() || end == nullptr || *end != '\0' || !(v >= kPlotMinHeightMetres && v <= kPlotMaxHeightMetres)) {
    why.Format("高度不是 %g ~ %g 米之间的数", kPlotMinHeightMetres, kPlotMaxHeightMetres);
    return false;
  }
  out = v;
  return true;
}

std::string FormatPlotHeight(const double& metres) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", metres);
  return text;
}

// Compared as stored, with six decimals, since a height read back has lost the digits beyond them:
// 10.1234561 and 10.1234564 are the same.
bool SamePlotHeight(const double& a, const double& b) { return FormatPlotHeight(a) == FormatPlotHeight(b); }

}  // namespace

const KdXdataItem<double> kPlotHeightRecord = {"PLOTHEIGHT", 10001, 1000,
                                               {"PLOTHEIGHT", ParsePlotHeight, FormatPlotHeight, SamePlotHeight}};

bool ReadPlotHeight(const AcDbObjectId& id, double& metres) {
  return KdReadXdataItem(kPlotHeightRecord, id, metres) == KdRecordRead::Read;
}

void AddEnvelopeRecordCodecs(std::vector<KdCodecEntry>& out) {
  // What c:DefPlot's prompt lets through: any real of the lowest to the
  // highest, the bounds and the reals next to them among them.
  out.push_back(KdMakeCodecEntry<double>(kPlotHeightRecord.codec, [](std::mt19937_64& random) {
    // Each kind has one chance in four, so the bounds and the values just above the lower one come
    // up regularly; a draw over the full range would hardly ever hit them.
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: return kPlotMinHeightMetres;
      case 1: return kPlotMaxHeightMetres;
      case 2: return std::uniform_real_distribution<double>(kPlotMinHeightMetres, 0.01)(random);
      default: return std::uniform_real_distribution<double>(kPlotMinHeightMetres, kPlotMaxHeightMetres)(random);
    }
  }));
  out.push_back(KdMakeCodecEntry<KdMark>(kLevelOutlineMark.codec, [](std::mt19937_64&) { return KdMark(); }));
}

bool CPlotSet::SetPlots(const AcDbObjectIdArray& ids) {
  // An empty selection changes nothing, while any other one replaces the former plots even if some
  // of it is refused.
  if (ids.isEmpty()) return false;
  Clear();
  int refused = 0;
  for (int i = 0; i < ids.length(); ++i) {
    const AcDbObjectId id = ids[i];
    CString type;
    double height = 0;
    AcGePoint3dArray pts;
    // The tests stop at the first failure, so a null id reaches no entity call. The suffix test
    // accepts both POLYLINE and LWPOLYLINE.
    bool ok = !id.isNull() && GetEntData(id, 0, type) && type.GetLength() > 7 &&
              type.Right(8).CompareNoCase("POLYLINE") == 0 && IsClosedCurve(id) && ReadPlotHeight(id, height) &&
              DivideEnt(id, pts, 10) && pts.length() > 0;
    if (!ok) {
      ++refused;
      continue;
    }
    m_plotIds.append(id);
    m_maxHeights.Add(height * GetUnitScale());
    m_outlines.Add(pts);
  }
  if (refused == 0) return true;
  CString text;
  text.Format("有%d个地块无法分析!", refused);
  TellRefusal(text);
  return false;
}

bool CPlotSet::BuildCells(const CSolarStepArray& steps, double spacingMetres) {
  if (m_outlines.GetSize() != m_maxHeights.GetSize()) return false;
  m_dUnitScale = GetUnitScale();
  m_dSpacing = spacingMetres * m_dUnitScale;
  m_steps.Copy(steps);
  m_cells.RemoveAll();
  // The grid's size first: a spacing too fine for the plots would mesh for ever.
  double estimate = 0;
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i) {
    const AcGePoint3dArray& pts = m_outlines[i];
    if (pts.isEmpty()) continue;
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (int k = 1; k < pts.length(); ++k) {
      x0 = std::min(x0, pts[k].x), x1 = std::max(x1, pts[k].x);
      y0 = std::min(y0, pts[k].y), y1 = std::max(y1, pts[k].y);
    }
    // Counted over the bounding rectangle: 100 by 50 at a spacing of 10 gives 11 * 6 = 66 cells.
    estimate += (std::floor((x1 - x0) / m_dSpacing) + 1) * (std::floor((y1 - y0) / m_dSpacing) + 1);
  }
  // The negated form also refuses a NaN, which a zero spacing can produce in the estimate above.
  if (!(m_dSpacing > 0) || !(estimate <= kPlotMaxCells)) return false;
  // The plots' rectangle as the working file's base holds it.
  AcGePoint3d lo, hi;
  bool any = false;
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i)
    for (int k = 0; k < m_outlines[i].length(); ++k) {
      const AcGePoint3d& p = m_outlines[i][k];
      if (!any) lo = hi = p;
      any = true;
      lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
    }
  if (any && !(std::max(hi.x - lo.x, hi.y - lo.y) <= kPlotMaxSiteMetres * m_dUnitScale)) return false;
  for (INT_PTR i = 0; i < m_outlines.GetSize(); ++i) {
    CKdOutlineArray pieces;
    if (!MeshPolygonGrid(m_outlines[i], m_dSpacing, pieces)) return false;
    for (int k = 0; k < pieces.length(); ++k) {
      // The closing edge is implied: a repeated first point is dropped.
      AcGePoint3dArray pts = pieces[k];
      if (pts.length() > 1 && pts.first().isEqualTo(pts.last())) pts.removeAt(pts.length() - 1);
      m_cells.Add(CPlotCell(pts, m_maxHeights[i]));
    }
  }
  return m_cells.GetSize() > 0;
}

bool CPlotSet::SelectSteps(const CMinutePairArray& periods, CSelectedStepList& out) const {
  out.clear();
  // One pass over both lists, so steps and periods must run forward in time and each period must
  // start and end on a step's minute. With steps at 480, 490, 500 and 510, the period 480 to 500
  // yields the first three, the last marked endsPeriod; a start that no step has would hold up all
  // later periods.
  INT_PTR at = 0;
  bool open = false;
  for (INT_PTR i = 0; i < m_steps.GetSize() && at < periods.GetSize(); ++i) {
    const int minute = (int)m_steps[i].m_dMinute;
    const CMinutePair& p = periods[at];
    // A step with the sun below the horizon has no ray to keep free; when it
    // closes a period, the step before it does.
    const bool dark = m_steps[i].BelowHorizon();
    if (!open) {
      if (minute == p.m_nStart) {
        if (!dark) out.push_back({m_steps[i], false});
        open = true;
      }
      continue;
    }
    if (minute < p.m_nEnd) {
      if (!dark) out.push_back({m_steps[i], false});
    } else if (minute == p.m_nEnd) {
      // If the whole period was dark, the last entry belongs to an earlier period and already has
      // the mark, so setting it again changes nothing.
      if (!dark)
        out.push_back({m_steps[i], true});
      else if (!out.empty())
        out.back().endsPeriod = true;
      open = false;
      ++at;
    }
  }
  return !out.empty();
}

// ---- The cut ----

namespace {

// Distance along the unit ray (px, py)+t(ux, uy) to its crossing with the
// segment a-b within the host's tolerance; false when they do not meet.
inline bool RayMeetsEdge(double px, double py, double ux, double uy, double ax, double ay, double bx,
                         double by, double& distance) {
  // Solves p + t*u = a + s*e with cross products. From (0,0) along (1,0) to the edge (5,-1)-(5,1):
  // denom = 2, t = 10 / 2 = 5 and s = 1 / 2. A negative t lies behind the window, and s outside 0
  // to 1 misses the edge.
  const double ex = bx - ax, ey = by - ay;
  const double denom = ux * ey - uy * ex;
  if (std::fabs(denom) < 1e-12) return false;
  const double wx = ax - px, wy = ay - py;
  const double t = (wx * ey - wy * ex) / denom;
  const double s = (wx * uy - wy * ux) / denom;
  const double tol = 1e-10;
  if (t < -tol || s < -tol || s > 1 + tol) return false;
  distance = std::hypot(t * ux, t * uy);
  return true;
}

inline void AddPeriod(CMinutePairArray& to, CMinutePair p) { to.Add(p); }

inline double PointAngle(double px, double py, double x, double y) {
  return NormalizeAngle(std::atan2(y - py, x - px));
}

// Smallest and largest angle from the window to the cell's points.
inline void CellAngleSpan(const AcGePoint3d& w, const AcGePoint3dArray& pts, double& amin, double& amax) {
  amin = amax = PointAngle(w.x, w.y, pts[0].x, pts[0].y);
  for (int k = 1; k < pts.length(); ++k) {
    const double a = PointAngle(w.x, w.y, pts[k].x, pts[k].y);
    amin = std::min(amin, a);
    amax = std::max(amax, a);
  }
}

}  // namespace

// Direct form of the cut, with steps outside and cells inside. A cell's height depends on no other
// cell, so CutForWindow can swap the two loops and still reach the same heights. Answers 1 when
// something was lowered, 2 when nothing was, and 0 with empty heights when there was nothing to
// test.
int ReferenceCutForWindow(const CPlotCellArray& cells, const CSelectedStepList& steps,
                          const AcGePoint3d& w, double unitScale, std::vector<double>& heights) {
  heights.clear();
  if (cells.GetSize() == 0 || steps.empty()) return 0;
  CPlotCellArray work;
  work.Copy(cells);
  // One millimetre of clearance, so a lowered top stays under the ray. The tests below compare
  // with h itself, so the same ray does not lower a cell twice.
  const double c = 0.001 * unitScale;
  bool lowered = false;
  for (size_t si = 0; si < steps.size(); ++si) {
    const CSolarStep& st = steps[si].step;
    // The shadow falls away from the sun, so half a turn more points from the window towards it.
    const double d = NormalizeAngle(st.m_dShadowAzimuth + M_PI);
    for (INT_PTR ci = 0; ci < work.GetSize(); ++ci) {
      CPlotCell& cell = work[ci];
      const int n = cell.m_points.length();
      bool crossed = false;
      for (int k = 1; k <= n; ++k) {
        const AcGePoint3d& a = cell.m_points[k - 1];
        const AcGePoint3d& b = cell.m_points[k % n];
        if (a.x == b.x && a.y == b.y) continue;
        double dist;
        if (!RayMeetsEdge(w.x, w.y, std::cos(d), std::sin(d), a.x, a.y, b.x, b.y, dist)) continue;
        crossed = true;
        // Height of the ray at this crossing: a window at z 1, distance 20 and cotangent 2 give 1
        // + 20 / 2 = 11, and at scale 1 a cell of 15 becomes 10.999.
        const double h = w.z + dist / st.m_dCotAltitude;
        if (h < cell.m_dHeight) {
          cell.m_dHeight = h - c;
          lowered = true;
        }
      }
      // A small cell can lie between two neighbouring rays and touch neither. With the former ray
      // at 100 degrees and this one at 95, the sun still passes a cell spanning 96 to 98, so the
      // lower of both ray heights at its centre applies. After a step that ended a period, the
      // time in between need not stay clear.
      if (!crossed && si > 0 && !steps[si - 1].endsPeriod && n > 0) {
        double amin, amax;
        CellAngleSpan(w, cell.m_points, amin, amax);
        const CSolarStep& prev = steps[si - 1].step;
        const double p = NormalizeAngle(prev.m_dShadowAzimuth + M_PI);
        if (amin > d && amax < p) {
          const AcGePoint2d m = cell.GetCentre();
          const double dist = std::hypot(m.x - w.x, m.y - w.y);
          const double h = std::min(w.z + dist / prev.m_dCotAltitude, w.z + dist / st.m_dCotAltitude);
          if (h < cell.m_dHeight) {
            cell.m_dHeight = h - c;
            lowered = true;
          }
        }
      }
    }
  }
  for (INT_PTR ci = 0; ci < work.GetSize(); ++ci) heights.push_back(work[ci].m_dHeight);
  return lowered ? 1 : 2;
}

int CPlotSet::CutForWindow(const AcGePoint3d& w, const CMinutePairArray& periods,
                           std::vector<double>& heights) const {
  // m_cells itself is not changed, so each window is cut from the same starting heights. When
  // there are steps to test, heights gets one entry per cell in m_cells order, also for answer 2.
  heights.clear();
  CSelectedStepList steps;
  if (m_cells.GetSize() == 0 || !SelectSteps(periods, steps)) return 0;
  const double c = 0.001 * m_dUnitScale;
  const size_t ns = steps.size();
  // Per step: the unit ray, its angle, 1 / cot and whether the sweep applies.
  std::vector<double> ux(ns), uy(ns), ang(ns), inv(ns);
  for (size_t s = 0; s < ns; ++s) {
    ang[s] = NormalizeAngle(steps[s].step.m_dShadowAzimuth + M_PI);
    ux[s] = std::cos(ang[s]);
    uy[s] = std::sin(ang[s]);
  }
  bool lowered = false;
  heights.resize(m_cells.GetSize());
  std::vector<double> ex, ey;
  for (INT_PTR ci = 0; ci < m_cells.GetSize(); ++ci) {
    const CPlotCell& cell = m_cells[ci];
    const int n = cell.m_points.length();
    double height = cell.m_dHeight;
    // The cell's angular span and centre distance from the window, once.
    double amin = 0, amax = 0, centreDist = 0;
    if (n > 0) {
      CellAngleSpan(w, cell.m_points, amin, amax);
      const AcGePoint2d m = cell.GetCentre();
      centreDist = std::hypot(m.x - w.x, m.y - w.y);
    }
    for (size_t s = 0; s < ns; ++s) {
      const CSolarStep& st = steps[s].step;
      bool crossed = false;
      for (int k = 1; k <= n; ++k) {
        const AcGePoint3d& a = cell.m_points[k - 1];
        const AcGePoint3d& b = cell.m_points[k % n];
        if (a.x == b.x && a.y == b.y) continue;
        double dist;
        if (!RayMeetsEdge(w.x, w.y, ux[s], uy[s], a.x, a.y, b.x, b.y, dist)) continue;
        crossed = true;
        const double h = w.z + dist / st.m_dCotAltitude;
        if (h < height) {
          height = h - c;
          lowered = true;
        }
      }
      // Same sweep as in ReferenceCutForWindow, with the angle span and centre distance taken from
      // before the step loop.
      if (!crossed && s > 0 && !steps[s - 1].endsPeriod && n > 0 && amin > ang[s] &&
          amax < ang[s - 1]) {
        const double h = std::min(w.z + centreDist / steps[s - 1].step.m_dCotAltitude,
                                  w.z + centreDist / st.m_dCotAltitude);
        if (h < height) {
          height = h - c;
          lowered = true;
        }
      }
    }
    heights[ci] = height;
  }
  return lowered ? 1 : 2;
}

// ---- Windows ----

CEnvelopeWindow::CEnvelopeWindow() : m_nStep(1), m_bCumulative(true) {
  m_randomA = m_randomB = (uint32_t)EnvelopeNow();
}

CEnvelopeWindow::CEnvelopeWindow(const AcGePoint3d& point, const CMinutePairArray& lit, bool cumulative,
                                 int step)
    : m_point(point), m_nStep(step), m_bCumulative(cumulative) {
  m_randomA = m_randomB = (uint32_t)EnvelopeNow();
  m_litIntervals.Copy(lit);
}

CEnvelopeWindow::CEnvelopeWindow(const CEnvelopeWindow& o)
    : m_point(o.m_point), m_nStep(o.m_nStep), m_bCumulative(o.m_bCumulative),
      m_randomA(o.m_randomA), m_randomB(o.m_randomB), m_minuteLists(o.m_minuteLists) {
  m_litIntervals.Copy(o.m_litIntervals);
}

CEnvelopeWindow& CEnvelopeWindow::operator=(const CEnvelopeWindow& o) {
  if (this == &o) return *this;
  m_point = o.m_point;
  m_nStep = o.m_nStep;
  m_bCumulative = o.m_bCumulative;
  m_litIntervals.Copy(o.m_litIntervals);
  m_minuteLists = o.m_minuteLists;
  return *this;
}

void CEnvelopeWindow::BuildMinuteLists() {
  // An invalid interval still gets a list, an empty one, so that both arrays share one index. 480
  // to 500 with step 8 gives 480, 488 and 496; the end is listed only when the step divides the
  // length.
  m_minuteLists.clear();
  for (INT_PTR i = 0; i < m_litIntervals.GetSize(); ++i) {
    const CMinutePair& p = m_litIntervals[i];
    std::vector<unsigned> list;
    // Only an interval of the day has minutes (at most one per minute).
    if (m_nStep > 0 && p.m_nStart >= 0 && p.m_nStart <= p.m_nEnd && p.m_nEnd <= kMinutesPerDay) {
      const int n = (p.m_nEnd - p.m_nStart) / m_nStep;
      for (int k = 0; k <= n; ++k) list.push_back((unsigned)(p.m_nStart + k * m_nStep));
    }
    m_minuteLists.push_back(list);
  }
}

unsigned CEnvelopeWindow::Draw(uint32_t& state, unsigned n) {
  // The product wraps modulo 2^32. The upper 16 bits are used because the low bits of such a
  // generator repeat quickly, so a result is below 65536 whatever n is.
  state = state * 1194211693u + 12345u;
  return n == 0 ? 0 : (state >> 16) % n;
}

bool CEnvelopeWindow::ChoosePeriods(int R, CMinutePairArray& periods) {
  // Needs BuildMinuteLists to have run and the intervals to be in time order. A false return
  // leaves periods empty.
  periods.RemoveAll();
  const INT_PTR count = m_litIntervals.GetSize();
  if (R < m_nStep || count == 0 || m_minuteLists.empty() || m_nStep <= 0) return false;
  const CMinutePairArray& iv = m_litIntervals;
  auto len = [&](INT_PTR i) { return (long long)iv[i].m_nEnd - iv[i].m_nStart; };
  const int step = m_nStep;
  long long total = 0;
  int shortCount = 0;
  INT_PTR longest = 0;
  for (INT_PTR i = 0; i < count; ++i) {
    total += len(i);
    if (len(i) < R) ++shortCount;
    if (len(i) > len(longest)) longest = i;
  }
  if (m_bCumulative) {
    if (total <= R) {
      periods.Copy(iv);
    } else {
      std::vector<unsigned> all;
      for (const auto& list : m_minuteLists) all.insert(all.end(), list.begin(), list.end());
      if (all.empty()) return false;
      const int m = (int)all[Draw(m_randomB, (unsigned)all.size())];
      const int H1 = R / 2, H2 = R - H1;
      INT_PTR ci = 0;
      for (INT_PTR i = 0; i < count; ++i)
        if (iv[i].m_nStart <= m && m <= iv[i].m_nEnd) {
          ci = i;
          break;
        }
      long long before = m - iv[ci].m_nStart;
      for (INT_PTR i = 0; i < ci; ++i) before += len(i);
      int ps = 0, pe = 0;
      // Too little lit time before m, so the choice begins at the first interval instead. For
      // 480-540 and 600-720 with R = 90 and step 10, the first interval gives 60 and the end is
      // 600 + 30 = 630.
      if (before <= H1) {
        ps = iv[0].m_nStart;
        long long acc = 0;
        INT_PTR k = count - 1;
        for (INT_PTR i = 0; i < count; ++i) {
          if (acc + len(i) >= R) {
            k = i;
            break;
          }
          acc += len(i);
        }
        pe = (int)(iv[k].m_nStart + ((R - acc) / step) * step);
      } else {
        long long after = (long long)iv[ci].m_nEnd - m;
        for (INT_PTR i = ci + 1; i < count; ++i) after += len(i);
        // The mirror case at the other end: counting back from 720, the same figures start at 630.
        if (after <= H2) {
          pe = (int)all.back();
          long long acc = 0;
          INT_PTR k = 0;
          for (INT_PTR i = count - 1; i >= 0; --i) {
            if (acc + len(i) >= R) {
              k = i;
              break;
            }
            acc += len(i);
          }
          ps = (int)(iv[k].m_nEnd - ((R - acc) / step) * step);
        } else {
          // Enough on both sides: walk out from m, using up H1 to the left and H2 to the right.
          // With the same figures and m = 610, its own interval covers 10 of the 45 minutes on the
          // left and 35 remain for the one before, so ps = 540 - 30 = 510; on the right pe = 610 +
          // 40 = 650.
          long long rem = H1;
          INT_PTR k = 0;
          for (INT_PTR i = ci; i >= 0; --i) {
            const long long piece = i == ci ? (long long)m - iv[ci].m_nStart : len(i);
            k = i;
            if (rem - piece <= 0) break;
            rem -= piece;
          }
          ps = (int)(k == ci ? m - (rem / step) * step : iv[k].m_nEnd - (rem / step) * step);
          rem = H2;
          for (INT_PTR i = ci; i < count; ++i) {
            const long long piece = i == ci ? (long long)iv[ci].m_nEnd - m : len(i);
            k = i;
            if (rem - piece <= 0) break;
            rem -= piece;
          }
          pe = (int)(k == ci ? m + (rem / step) * step : iv[k].m_nStart + (rem / step) * step);
        }
      }
      INT_PTR si = 0, ei = 0;
      for (INT_PTR i = 0; i < count; ++i) {
        if (iv[i].m_nStart <= ps && ps <= iv[i].m_nEnd) si = i;
        if (iv[i].m_nStart <= pe && pe <= iv[i].m_nEnd) ei = i;
      }
      if (si == ei) {
        AddPeriod(periods, CMinutePair(ps, pe));
      } else {
        // The chosen stretch is split at the gaps between intervals: 510 to 650 becomes 510-540
        // and 600-650, with any interval in between kept whole.
        AddPeriod(periods, CMinutePair(ps, iv[si].m_nEnd));
        for (INT_PTR i = si + 1; i < ei; ++i) AddPeriod(periods, iv[i]);
        AddPeriod(periods, CMinutePair(iv[ei].m_nStart, pe));
      }
    }
  } else if (shortCount == count) {
    // One unbroken interval is wanted here, but none is long enough, so the longest is taken
    // whole.
    AddPeriod(periods, iv[longest]);
  } else {
    std::vector<INT_PTR> eligible;
    for (INT_PTR i = 0; i < count; ++i)
      if (len(i) >= R) eligible.push_back(i);
    const INT_PTR k = eligible[Draw(m_randomB, (unsigned)eligible.size())];
    if (k >= (INT_PTR)m_minuteLists.size() || m_minuteLists[k].empty()) return false;
    const std::vector<unsigned>& list = m_minuteLists[k];
    const int L = (int)list.size();
    const int pos = (int)Draw(m_randomA, (unsigned)L);
    const int S = R / step, half = S / 2;
    // The window needs S + 1 entries, because list[S] is read below.
    if (S >= L) return false;
    // A window of S steps around pos, pushed back inside the list at either end. For 480 to 600 by
    // 10 and R = 60 there are 13 entries, S = 6 and half = 3: pos 2 gives 480-540, pos 6 gives
    // 510-570 and pos 11 gives 540-600.
    if (pos <= half)
      AddPeriod(periods, CMinutePair((int)list[0], (int)list[S]));
    else if (S - half >= L - pos)
      AddPeriod(periods, CMinutePair((int)list[L - 1 - S], (int)list[L - 1]));
    else
      AddPeriod(periods, CMinutePair((int)list[pos - half], (int)list[pos + S - half]));
  }
  // SelectSteps takes both ends of a period, so the last one gives up a step: 480-540 by 10
  // becomes 480-530, which holds six steps rather than seven.
  periods[periods.GetSize() - 1].m_nEnd -= step;
  return true;
}
