/*
 * Cuts the plan into small faces along step shadow edges and a grid, works out one duration for
 * each face at a point inside it, and gathers the faces into levels whose outlines become line
 * lists. BuildStepShadows collects regions, edges and rings step by step; Compute then arranges
 * the edges, forms the faces and assigns durations, each stage using the items, grid and faces
 * left by the one before. The level line methods come after that. The plain flag selects
 * exhaustive or engine-wide work, while the other path narrows candidates with grids and ring
 * slabs.
 */
#include "DurationRegions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "LitIntervals.h"
#include "ParallelRun.h"
#include "RegionPhases.h"
#include "SamplePoint.h"
#include "ShadowRings.h"
#include "acedads.h"
#include "dbents.h"
#include "dbpl.h"
#include "dbregion.h"
#include "razod60.h"
#include "rxmfcapi.h"

namespace {

// Points this close count as one when Arrange overlaps and crosses edges, and when NextLevelLines
// cancels a level's lines against the previous ones.
const double kSegmentTol = 0.02;
// The allowed difference between a piece's length and a cell side, used when a cell forms no face.
const double kSideTol = 1e-6;
// A face whose area is within this of the cell's is taken for the cell's own outline.
const double kCellAreaTol = 1e-5;

AcGeTol SegmentTol() {
  AcGeTol tol;
  tol.setEqualPoint(kSegmentTol);
  return tol;
}

// A null region or a failed query counts as area 0, so a positive minimum area rejects it like any
// sliver.
double AreaOf(const AcDbRegion* region) {
  double area = 0;
  if (region == nullptr || region->getArea(area) != Acad::eOk) return 0;
  return area;
}

// this := this (op) other; other deleted. False when the operation failed.
bool Fold(AcDbRegion* into, AcDbRegion* other, AcDb::BoolOperType op) {
  // The second region is used up whether or not the operation works, so a caller must not touch it
  // again. The first stays with the caller, who has to delete it after a failure.
  Acad::ErrorStatus es = into->booleanOper(op, other);
  delete other;
  return es == Acad::eOk;
}

void DeleteCurves(AcDbVoidPtrArray& curves) {
  for (int i = 0; i < curves.length(); ++i) delete static_cast<AcDbEntity*>(curves[i]);
  curves.removeAll();
}

bool BrokenByUser() { return acedUsrBrk() != 0; }

// The closed box from lo to hi, counter-clockwise from lo.
AcGePoint3dArray CellRing(const AcGePoint3d& lo, const AcGePoint3d& hi) {
  AcGePoint3dArray box;
  box.append(lo);
  box.append(AcGePoint3d(hi.x, lo.y, 0));
  box.append(hi);
  box.append(AcGePoint3d(lo.x, hi.y, 0));
  box.append(lo);
  return box;
}

// floor(v) held to 0 .. count-1 (before it is made an int).
int Clamped(double v, int count) {
  const double f = std::floor(v);
  // The negated test also sends NaN to 0. With count 5, -0.3 gives 0, 2.7 gives 2 and 9.1 gives 4.
  if (!(f > 0)) return 0;
  return f >= count - 1 ? count - 1 : int(f);
}



}  // namespace

void CItemCells::File(int item, const CPlanBox& box) {
  // Cells run column by column: column 2, row 3 of a grid with 10 rows is cell 23. Positions
  // outside the grid are held to its border cells, so an item is filed somewhere in any case.
  // Filing an item again leaves duplicates, which Near filters out.
  for (int c = Column(box.x0); c <= Column(box.x1); ++c)
    for (int r = Row(box.y0); r <= Row(box.y1); ++r) m_cells[size_t(c) * m_rows + r].push_back(item);
}

// Gives the items filed around the box with an index above `after`, once each and in rising order,
// so a pair loop meets its pairs in the order of a plain double loop. Found items are stamped with
// `after`; a second query with the same `after` would leave them out, so each query on one object
// needs its own value.
void CItemCells::Near(const CPlanBox& box, int after, std::vector<int>& out) {
  out.clear();
  for (int c = Column(box.x0); c <= Column(box.x1); ++c)
    for (int r = Row(box.y0); r <= Row(box.y1); ++r)
      for (int item : m_cells[size_t(c) * m_rows + r])
        if (item > after && m_seen[size_t(item)] != after) {
          m_seen[size_t(item)] = after;
          out.push_back(item);
        }
  std::sort(out.begin(), out.end());
}

int CItemCells::Column(double x) const { return Clamped((x - m_lo.x) / m_cw, m_columns); }
int CItemCells::Row(double y) const { return Clamped((y - m_lo.y) / m_ch, m_rows); }

// The slab of y, a slab of the ring's box.
int CRingRay::Slab(double y) const { return Clamped((y - m_box.y0) / m_height, m_slabs); }

CRingRay::CRingRay(const AcGePoint3dArray& ring) : m_ring(ring) {
  const int n = ring.length();
  // A short ring gets no slabs; Holds recognises it by the empty m_partial and tests the whole
  // ring instead.
  if (n <= kShort) return;
  m_box.SetRing(ring);
  // One slab for every four points: a ring of 401 points gets 100 slabs, so a query looks at a
  // small share of the edges.
  m_slabs = std::max(1, n / 4);
  // The lower bound keeps Slab from dividing by 0 when the ring has no height.
  m_height = std::max(1e-300, (m_box.y1 - m_box.y0) / m_slabs);
  m_partial.resize(size_t(m_slabs));
  m_through.resize(size_t(m_slabs));
  // A point is filed in a slab with its y a little beyond the slab's bounds at
  // most (the rounding of Slab): edges through the slab and that much beyond
  // it straddle every such point.
  const double dy = 1e-9 * m_height + 1e-12 * (std::fabs(m_box.y0) + std::fabs(m_box.y1) + 1);
  std::vector<std::vector<CThrough>> through{size_t(m_slabs)};
  for (int i = 0; i + 1 < n; ++i) {
    const AcGePoint3d& a = ring[i];
    const AcGePoint3d& b = ring[i + 1];
    const double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
    const int lo = Slab(ylo), hi = Slab(yhi);
    const double dx = 1e-9 * (std::fabs(a.x) + std::fabs(b.x) + 1);
    for (int k = lo; k <= hi; ++k) {
      const double s0 = m_box.y0 + k * m_height - dy, s1 = m_box.y0 + (k + 1) * m_height + dy;
      // An edge that ends within the widened slab has to be tested in full for each point. One
      // that passes right through is known to straddle the point's y, so only its x matters. For a
      // slab from 4 to 5, an edge from y 0 to 10 passes through and one from 4.5 to 10 does not. A
      // horizontal edge cannot pass through, so the divisions below never meet a zero height.
      if (!(ylo < s0 && yhi > s1)) {
        m_partial[size_t(k)].push_back(i);
        continue;
      }
      // The edge's x over the slab, widened beyond the rounding of Holds.
      const double x0 = a.x + (s0 - a.y) / (b.y - a.y) * (b.x - a.x);
      const double x1 = a.x + (s1 - a.y) / (b.y - a.y) * (b.x - a.x);
      through[size_t(k)].push_back({std::min(x0, x1) - dx, std::max(x0, x1) + dx, i});
    }
  }
  // The edges through a slab, left to right: where both their left and right
  // bounds rise in that order (so for the sides of a ring that does not cross
  // itself), the edges a point's x falls within are a run of them, and those
  // wholly to its right count without a test. Otherwise the slab's edges are
  // all tested.
  for (int k = 0; k < m_slabs; ++k) {
    std::vector<CThrough>& t = through[size_t(k)];
    std::sort(t.begin(), t.end(), [](const CThrough& u, const CThrough& v) { return u.x0 < v.x0; });
    bool ordered = true;
    // Holds runs two binary searches over these edges. The sort gives the rising x0 that
    // upper_bound needs; the rising x1 that lower_bound needs is checked here.
    for (size_t j = 1; j < t.size() && ordered; ++j) ordered = t[j - 1].x1 <= t[j].x1;
    if (ordered) {
      m_through[size_t(k)] = std::move(t);
    } else {
      for (const CThrough& e : t) m_partial[size_t(k)].push_back(e.edge);
    }
  }
}

bool CRingRay::Crosses(int i, const AcGePoint3d& point) const {
  const AcGePoint3d& a = m_ring[i];
  const AcGePoint3d& b = m_ring[i + 1];
  // The test is half-open in y: a vertex at the point's height counts as not above it. A ring
  // passing through such a vertex is therefore counted once, and a tip there not at all or twice.
  // Horizontal edges also leave here, before the division.
  if ((a.y > point.y) == (b.y > point.y)) return false;
  const double x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
  return x >= point.x;
}

bool CRingRay::Holds(const AcGePoint3d& point) const {
  if (m_partial.empty()) return IsPointInPolygonByRay(point, m_ring);
  // This must come before the slab lookup, because Slab holds outside values to the end slabs. A
  // point above the ring would otherwise be counted against the through edges of the top slab.
  if (!m_box.Holds(point)) return false;
  const size_t k = size_t(Slab(point.y));
  int count = 0;
  for (int i : m_partial[k]) count += Crosses(i, point) ? 1 : 0;
  const std::vector<CThrough>& t = m_through[k];
  // Edges from `first` on end at or right of the point; those before `beyond`
  // start at or left of it; from `beyond` on they lie wholly right of it.
  const size_t first = size_t(std::lower_bound(t.begin(), t.end(), point.x,
                                               [](const CThrough& e, double x) { return e.x1 < x; }) -
                              t.begin());
  const size_t beyond = size_t(std::upper_bound(t.begin(), t.end(), point.x,
                                                [](double x, const CThrough& e) { return x < e.x0; }) -
                               t.begin());
  for (size_t j = first; j < beyond; ++j) count += Crosses(t[j].edge, point) ? 1 : 0;
  // With 6 edges, first 2 and beyond 3, edge 2 is tested above and edges 3, 4 and 5 are added here
  // without a test. An odd total means the point is inside.
  count += int(t.size() - std::max(first, beyond));
  return count % 2 == 1;
}

// Builds a plan region from the ring, dropping its z values. The result is null for fewer than
// three points or when creation fails, and otherwise belongs to the caller. If the ring yields
// several regions, the first is kept and the others are deleted.
AcDbRegion* MakeRegionFromRing(const AcGePoint3dArray& ring) {
  if (ring.length() < 3) return nullptr;
  AcDbPolyline* pline = new AcDbPolyline(ring.length());
  for (int i = 0; i < ring.length(); ++i)
    pline->addVertexAt(i, AcGePoint2d(ring[i].x, ring[i].y), 0.0, -1, -1);
  pline->setClosed(Adesk::kTrue);
  pline->setConstantWidth(0.0);
  AcDbVoidPtrArray curves, regions;
  curves.append(pline);
  Acad::ErrorStatus es = AcDbRegion::createFromCurves(curves, regions);
  // The polyline was never added to a database, so it has to be freed here, after a failure too.
  delete pline;
  AcDbRegion* first = nullptr;
  for (int i = 0; i < regions.length(); ++i) {
    AcDbRegion* r = static_cast<AcDbRegion*>(regions[i]);
    if (es == Acad::eOk && first == nullptr)
      first = r;
    else
      delete r;
  }
  return first;
}

bool IsPointInBox(AcGePoint3d p, AcGePoint3d min, AcGePoint3d max, int) {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
}

void OffsetRing(double dx, double dy, AcGePoint3dArray& ring) {
  for (int i = 0; i < ring.length(); ++i) OffsetPoint(dx, dy, ring[i]);
}

// The offset is taken away, not added: dx 5 turns x 12 into 7. OffsetRing does the same for each
// point.
void OffsetPoint(double dx, double dy, AcGePoint3d& p) {
  p.x -= dx;
  p.y -= dy;
}

void CPlanBox::Set(const AcGePoint3d& a, const AcGePoint3d& b, double margin) {
  x0 = std::min(a.x, b.x) - margin, x1 = std::max(a.x, b.x) + margin;
  y0 = std::min(a.y, b.y) - margin, y1 = std::max(a.y, b.y) + margin;
}

void CPlanBox::SetRing(const AcGePoint3dArray& ring) {
  // An empty ring leaves the box as it was.
  if (ring.isEmpty()) return;
  x0 = x1 = ring[0].x, y0 = y1 = ring[0].y;
  for (int i = 1; i < ring.length(); ++i) {
    x0 = std::min(x0, ring[i].x), x1 = std::max(x1, ring[i].x);
    y0 = std::min(y0, ring[i].y), y1 = std::max(y1, ring[i].y);
  }
}

// Allows one tolerance for each segment and a little for rounding: 0.02 gives 0.040000001. Arrange
// puts the whole margin on one box of a pair in phase two and half on both boxes in phase three,
// so the reach is the same.
double SegmentPairMargin(double tol) { return 2 * tol + 1e-9; }

const char* const kSiteTooLargeText = "\n分析范围过大，无法生成日照等时线，程序退出!";

bool ArrangementGrid(double width, double height, double cell, int& columns, int& rows) {
  const double nx = std::floor(width / cell) + 1, ny = std::floor(height / cell) + 1;
  // The limit is tested in double before the counts become ints, so a huge extent cannot overflow
  // them, and NaN fails the test. Width 100, height 60 and cell 35 give 3 columns and 2 rows;
  // Arrange then divides the extent evenly, into cells of 33.3 by 30.
  if (!(nx >= 1 && ny >= 1 && nx * ny <= kMaxArrangementCells)) return false;
  columns = int(nx);
  rows = int(ny);
  return true;
}

// Adds the crossing as a split point to each item that does not already end there. If it falls on
// an end of just one item, the other gets that exact end instead of the computed crossing, so the
// pieces of both share one identical vertex. If both items end there, nothing is added.
void SplitAtCrossing(CSegmentItem& a, CSegmentItem& b, const AcGePoint3d& x, const AcGeTol& tol) {
  auto endNear = [&x, &tol](const CSegmentItem& item) -> const AcGePoint3d* {
    if (x.isEqualTo(item.m_start, tol)) return &item.m_start;
    return x.isEqualTo(item.m_end, tol) ? &item.m_end : nullptr;
  };
  const AcGePoint3d* endA = endNear(a);
  const AcGePoint3d* endB = endNear(b);
  if (endA == nullptr) a.m_points.append(endB != nullptr ? *endB : x);
  if (endB == nullptr) b.m_points.append(endA != nullptr ? *endA : x);
}

bool CellTakesMidpoint(const AcGePoint3d& mid, const AcGePoint3d& a, const AcGePoint3d& b,
                       const AcGePoint3d box[5]) {
  // The box bounds are inclusive, so an edge along the side between two cells is taken by both,
  // and each can close its faces with it. The side tests then catch a midpoint that rounding has
  // put just outside the box.
  bool take = IsPointInBox(mid, a, b);
  for (int s = 0; !take && s < 4; ++s) take = IsPtOnLine(mid, box[s], box[s + 1]);
  return take;
}

void FileSubSegmentsByCell(const AcArray<CSegmentItem>& items, const AcGePoint3d& lo, double cw,
                           double ch, int columns, int rows,
                           std::vector<std::vector<std::pair<int, int>>>& out) {
  out.assign(size_t(columns) * rows, {});
  // Wider than the side test's reach (1e-6) and the rounding of the corners.
  const double near = 1e-5 + 1e-9 * (std::fabs(lo.x) + std::fabs(lo.y) + cw * columns + ch * rows);
  for (int i = 0; i < items.length(); ++i) {
    // Items merged into a later one in phase two are left out here, or their stretch would appear
    // twice.
    if (items[i].m_nKind == 0) continue;
    for (int k = 0; k + 1 < items[i].m_points.length(); ++k) {
      const AcGePoint3d mid = GetMidPt(items[i].m_points[k], items[i].m_points[k + 1]);
      // The reach can file a midpoint under more than one cell: with lo 0 and cells 35 wide, x
      // 35.000001 goes to columns 0 and 1. This is only a preselection; CellTakesMidpoint decides
      // when the faces are formed.
      const int c0 = std::max(0, int(std::floor((mid.x - near - lo.x) / cw)));
      const int c1 = std::min(columns - 1, int(std::floor((mid.x + near - lo.x) / cw)));
      const int r0 = std::max(0, int(std::floor((mid.y - near - lo.y) / ch)));
      const int r1 = std::min(rows - 1, int(std::floor((mid.y + near - lo.y) / ch)));
      for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) out[size_t(c) * rows + r].emplace_back(i, k);
    }
  }
}

namespace {

// The cells first .. last - 1, each from its filed sub-segments, on every core.
void FormCellFaces(const AcArray<CSegmentItem>& items,
                   const std::vector<std::vector<std::pair<int, int>>>& filed, const AcGePoint3d& lo,
                   double cw, double ch, int rows, int first, int last, std::vector<CCellFaces>& out) {
  // The slots are made before the parallel run, and each cell writes to its own slot alone, while
  // the items and the filed lists are only read. That is why no lock is needed.
  out.assign(size_t(std::max(0, last - first)), CCellFaces());
  RunPointsInParallel(last - first, 0, [&](INT_PTR from, INT_PTR to) {
    for (INT_PTR k = from; k < to; ++k) {
      const int cell = first + int(k);
      const AcGePoint3d a(lo.x + (cell / rows) * cw, lo.y + (cell % rows) * ch, 0), b(a.x + cw, a.y + ch, 0);
      const AcGePoint3d box[5] = {a, AcGePoint3d(b.x, a.y, 0), b, AcGePoint3d(a.x, b.y, 0), a};
      CCellFaces& cf = out[size_t(k)];
      std::vector<geregion::Curve> curves;
      for (const std::pair<int, int>& f : filed[size_t(cell)]) {
        const AcGePoint3d p = items[f.first].m_points[f.second], q = items[f.first].m_points[f.second + 1];
        if (!CellTakesMidpoint(GetMidPt(p, q), a, b, box)) continue;
        cf.pieces.emplace_back(p, q);
        curves.push_back(geregion::Curve::line(p, q));
      }
      // A cell counts as formed only with at least one curve, a successful build and at least one
      // face. The pieces are kept after a failure too, because FormMicroRegions measures them to
      // decide whether the cell may be passed over.
      cf.ok = !curves.empty() && geregion::FromCurves(curves, cf.faces) == geregion::Status::kOk &&
              !cf.faces.empty();
      if (!cf.ok) cf.faces.clear();
    }
  }, 1);
}

}  // namespace

bool TakeCellFaces(const AcArray<CSegmentItem>& items, const AcGePoint3d& lo, double cw, double ch,
                   int columns, int rows, const std::function<bool(int, const CCellFaces&)>& take) {
  std::vector<std::vector<std::pair<int, int>>> filed;
  FileSubSegmentsByCell(items, lo, cw, ch, columns, rows, filed);
  // Faces are formed 64 cells at a time in parallel, then handed to `take` one by one in cell
  // order: 130 cells make blocks of 64, 64 and 2. This holds only one block's faces at once, keeps
  // the order of the results fixed, and wastes at most the rest of a block when `take` refuses.
  const int cells = columns * rows, block = 64;
  std::vector<CCellFaces> formed;
  for (int first = 0; first < cells; first += block) {
    const int last = std::min(cells, first + block);
    FormCellFaces(items, filed, lo, cw, ch, rows, first, last, formed);
    for (int cell = first; cell < last; ++cell)
      if (!take(cell, formed[size_t(cell - first)])) return false;
  }
  return true;
}

AcDbRegion* NewRegion(const geregion::Region& face) {
  AcDbRegion* region = new AcDbRegion;
  region->setRegion(face);
  return region;
}

// Finds a point inside the first ring but outside the holes given by the others. The result is 0
// when none is found, and then the multi-ring search leaves `out` unchanged.
int RegionInteriorPoint(const CRingList& rings, AcGePoint3d& out) {
  if (rings.isEmpty()) return 0;
  if (rings.length() == 1) return GetPolygonInteriorPoint(out, rings[0]);
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
  GetPointListBounds(lo, hi, rings[0]);
  const double my = (lo.y + hi.y) / 2;
  // Crossings of the outer ring's middle line with every ring, each edge
  // taken half-open as GetPolygonInteriorPoint takes them.
  std::vector<double> hits;
  for (int r = 0; r < rings.length(); ++r) {
    for (int i = 0; i + 1 < rings[r].length(); ++i) {
      const AcGePoint3d& a = rings[r][i];
      const AcGePoint3d& b = rings[r][i + 1];
      if ((a.y > my) == (b.y > my)) continue;
      hits.push_back(a.x + (my - a.y) / (b.y - a.y) * (b.x - a.x));
    }
  }
  std::sort(hits.begin(), hits.end());
  // Sorted crossings pair up into stretches inside the region. With the outer ring crossed at 0
  // and 10 and a hole at 3 and 7, the first stretch runs from 0 to 3 and gives x 1.5. A stretch no
  // wider than 1e-9 is passed over, since its middle would practically lie on the boundary.
  for (size_t i = 0; i + 1 < hits.size(); i += 2) {
    if (hits[i + 1] - hits[i] > 1e-9) {
      out.set((hits[i] + hits[i + 1]) / 2, my, 0);
      return rings[0].length();
    }
  }
  return 0;
}

// Cuts each face out of the larger faces around it, so that nested faces no longer cover the same
// ground. The list keeps its length and order; the larger regions are changed in place.
void HoleNestedFaces(CRegionPtrList& faces, bool plain) {
  const int n = faces.length();
  if (n < 2) return;
  std::vector<AcGePoint3dArray> outer(n);
  std::vector<AcGePoint3d> inner(n, AcGePoint3d(0, 0, 0));
  std::vector<double> area(n);
  std::vector<CPlanBox> box(n);
  for (int i = 0; i < n; ++i) {
    CRingList rings;
    GetBrepLoopRings(faces[i], rings);
    if (!rings.isEmpty()) outer[i] = rings[0];
    GetPolygonInteriorPoint(inner[i], outer[i]);
    area[i] = AreaOf(faces[i]);
    box[i].SetRing(outer[i]);
  }
  std::vector<std::vector<int>> holes(n);
  // The nesting is worked out for all pairs before anything is cut, from outer rings and areas
  // that the cutting would change. The strict area comparison keeps two equal faces from cutting
  // each other.
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      if (b != a && area[b] < area[a] && (plain || box[a].Holds(inner[b])) &&
          IsPointInPolygonByRay(inner[b], outer[a]))
        holes[a].push_back(b);
  for (int a = 0; a < n; ++a) {
    for (int b : holes[a]) {
      // A clone is subtracted because the smaller face stays in the list as a face of its own.
      // With c in b in a, a loses both b and c directly, so it does not matter whether b has
      // already lost c.
      AcDbRegion* hole = static_cast<AcDbRegion*>(faces[b]->clone());
      faces[a]->booleanOper(AcDb::kBoolSubtract, hole);
      delete hole;
    }
  }
}

namespace {

// The engine's end test of its boundary-line searches.
bool SameLineEnds(const AcDbLine* line, const AcGePoint3d& a, const AcGePoint3d& b, double tol) {
  AcGeTol t;
  t.setEqualPoint(tol);
  const AcGePoint3d s = line->startPoint(), e = line->endPoint();
  // Either direction matches, so a side that two faces walk in opposite senses is still recognised
  // as the same.
  return (s.isEqualTo(a, t) && e.isEqualTo(b, t)) || (s.isEqualTo(b, t) && e.isEqualTo(a, t));
}

// Line indices filed by the plan cell (side: the tolerance) of their start.
// A line whose ends lie within tol of a and b starts in one of the nine
// cells around a or around b.
class CLineStartIndex {
 public:
  // The lower bound keeps Cell from dividing by 0 when the tolerance is 0.
  explicit CLineStartIndex(double tol) : m_cell(std::max(tol, 1e-9)) {}
  void Add(int k, const AcGePoint3d& start) { m_cells[Key(Cell(start.x), Cell(start.y))].push_back(k); }
  // The first line of the list (lowest index, not null) whose ends are a and
  // b within tol, as a search through the whole list finds it; -1 for none.
  int First(const CLineList& list, const AcGePoint3d& a, const AcGePoint3d& b, double tol) const {
    int best = -1;
    // Looking around both ends finds lines stored in either direction. Nine cells are enough only
    // while tol is no larger than the cell side, so pass the tolerance the index was built with.
    // Cells are visited in no order of index, hence the comparison with the best so far.
    for (const AcGePoint3d* p : {&a, &b}) {
      const long long cx = Cell(p->x), cy = Cell(p->y);
      for (long long dx = -1; dx <= 1; ++dx)
        for (long long dy = -1; dy <= 1; ++dy) {
          const auto it = m_cells.find(Key(cx + dx, cy + dy));
          if (it == m_cells.end()) continue;
          for (int k : it->second)
            if ((best < 0 || k < best) && list[k] != nullptr && SameLineEnds(list[k], a, b, tol)) best = k;
        }
    }
    return best;
  }

 private:
  // Capped in double before the cast: far points share the outermost cells.
  long long Cell(double v) const {
    const double f = std::floor(v / m_cell), most = 1e15;
    return !(f > -most) ? (long long)-most : (f < most ? (long long)f : (long long)most);
  }
  static long long Key(long long x, long long y) {
    // Different cells may share a key. That only adds candidates, which SameLineEnds then rejects.
    // The product is taken unsigned, where wrapping round is defined.
    return (long long)((unsigned long long)x * 73856093ULL ^ (unsigned long long)y * 19349663ULL);
  }
  double m_cell;
  std::unordered_map<long long, std::vector<int>> m_cells;
};

}  // namespace

// Leaves the outline of a group of adjoining faces: a side met for the second time cancels the
// first, so inner sides vanish. The lines belong to the caller, and cancelled ones remain as null
// entries. Pass an empty list, since several regions overwrite it without freeing what it held.
void RegionBoundaryLines(CRegionPtrList& regions, CLineList& out, double tol, bool plain) {
  if (plain) {
    GetRegionBoundaryLines(regions, 1, out, tol);
    return;
  }
  if (regions.isEmpty()) return;
  CLineList list;
  CLineStartIndex index(tol);
  CRingList rings;
  GetBrepLoopRings(regions[0], rings);
  for (int r = 0; r < rings.length(); ++r)
    for (int i = 0; i + 1 < rings[r].length(); ++i) {
      // The length is read before the append, so it is the index the new line is about to get.
      // Swapping these two statements would shift the whole index by one.
      index.Add(list.length(), rings[r][i]);
      list.append(new AcDbLine(rings[r][i], rings[r][i + 1]));
    }
  if (regions.length() == 1) {
    out.append(list);
    return;
  }
  for (int g = 1; g < regions.length(); ++g) {
    GetBrepLoopRings(regions[g], rings);
    for (int r = 0; r < rings.length(); ++r) {
      for (int i = 0; i + 1 < rings[r].length(); ++i) {
        const AcGePoint3d& a = rings[r][i];
        const AcGePoint3d& b = rings[r][i + 1];
        const int k = index.First(list, a, b, tol);
        if (k >= 0) {
          delete list[k];
          // The slot stays, as null, because removing it would shift the positions held in the
          // index. First passes over null slots, so a side met a third time is stored anew.
          list[k] = nullptr;
        } else {
          index.Add(list.length(), a);
          list.append(new AcDbLine(a, b));
        }
      }
    }
  }
  out = list;
}

// Makes b the lines found in just one of the two lists, leaving a as it is. With a holding s1 and
// s2 and b holding s2 and s3, b ends as a null slot, s3 and a copy of s1.
void CancelSharedBoundaryLines(const CLineList& a, CLineList& b, double tol, bool plain) {
  if (plain) {
    CancelSharedLines(a, b, tol);
    return;
  }
  // Only the lines b held on entry are indexed, so a copy appended from a cannot be cancelled by a
  // later line of a.
  const int existing = b.length();
  CLineStartIndex index(tol);
  for (int k = 0; k < existing; ++k)
    if (b[k] != nullptr) index.Add(k, b[k]->startPoint());
  for (int i = 0; i < a.length(); ++i) {
    if (a[i] == nullptr) continue;
    const AcGePoint3d s = a[i]->startPoint(), e = a[i]->endPoint();
    const int k = index.First(b, s, e, tol);
    if (k >= 0) {
      delete b[k];
      b[k] = nullptr;
    } else {
      b.append(new AcDbLine(s, e));
    }
  }
}

void FreeLines(CLineList& lines) {
  // Cancelled lines are null here, and deleting null does nothing.
  for (int i = 0; i < lines.length(); ++i) delete lines[i];
  lines.removeAll();
}

// ---- progress ----

void CPhaseProgress::Open(const char* text, double total) {
  // One position stands for this many ticks: a total of 1000 gives 10. Below a total of 200 the
  // divisor is 1, and the meter may stop short of 100 or reach it early.
  m_dDivisor = std::max(1.0, std::floor(total / 100.0));
  m_dCounter = 0;
  m_dNext = m_dDivisor;
  m_nPos = 0;
  acedSetStatusBarProgressMeter(text, 0, 100);
  acedSetStatusBarProgressMeterPos(0);
}

// The meter moves at every multiple of the divisor, up to 100.
void CPhaseProgress::Step() {
  m_dNext += m_dDivisor;
  if (m_nPos < 100) acedSetStatusBarProgressMeterPos(++m_nPos);
}

void CPhaseProgress::Advance(double count) {
  // Zero, negative and NaN counts are ignored, so the meter never runs back.
  if (!(count > 0)) return;
  m_dCounter += count;
  if (m_dCounter < m_dNext) return;
  // The multiples passed, each a position as a Tick would give it.
  const double passed = std::floor((m_dCounter - m_dNext) / m_dDivisor) + 1;
  m_dNext += passed * m_dDivisor;
  for (double k = 0; k < passed && m_nPos < 100; ++k) acedSetStatusBarProgressMeterPos(++m_nPos);
}

void CPhaseProgress::Close() { acedRestoreStatusBar(); }

// ---- step shadows ----

const char* const kSunBelowHorizonText = "\n分析时段内太阳始终在地平线以下，各处日照均为0，没有等时线可绘制。";

void CStepShadows::Free() {
  // m_steps points to these same regions, so they are deleted through this list alone and the
  // other is just emptied.
  for (int i = 0; i < m_regions.length(); ++i) delete m_regions[i];
  m_regions.removeAll();
  m_steps.removeAll();
  m_dark.removeAll();
  m_edges.removeAll();
  m_rings.removeAll();
  m_minutes.removeAll();
  m_holes.removeAll();
}

namespace {

// SortRingsByArea and MarkNestedRings in n log n: the areas worked out once
// and sorted stably (the same order as the engine's exchange sort), and each
// ring's interior point tested against the larger rings filed under its cell
// of a grid over the rings' boxes alone (a ring whose box misses the point
// cannot hold it): the same order and the same flags.
void SortAndMarkRings(CRingList& rings, AcArray<int>& flags) {
  const int n = rings.length();
  std::vector<std::pair<double, int>> order(n);
  for (int i = 0; i < n; ++i) order[i] = {std::fabs(GetPolygonArea(rings[i])), i};
  std::stable_sort(order.begin(), order.end(),
                   [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; });
  CRingList sorted;
  for (int i = 0; i < n; ++i) sorted.append(rings[order[i].second]);
  rings = sorted;
  flags.removeAll();
  for (int i = 0; i < n; ++i) flags.append(0);
  std::vector<CPlanBox> boxes(n);
  CPlanBox all;
  for (int i = 0; i < n; ++i) {
    boxes[i].SetRing(rings[i]);
    if (i == 0) all = boxes[i];
    all.x0 = std::min(all.x0, boxes[i].x0), all.y0 = std::min(all.y0, boxes[i].y0);
    all.x1 = std::max(all.x1, boxes[i].x1), all.y1 = std::max(all.y1, boxes[i].y1);
  }
  // About one cell for each ring: 400 rings give a grid of 20 by 20. The cap holds the grid to a
  // million cells.
  const int side = std::max(1, std::min(1000, int(std::sqrt(double(n)))));
  const double cw = std::max(1e-9, (all.x1 - all.x0) / side), ch = std::max(1e-9, (all.y1 - all.y0) / side);
  CItemCells cells(AcGePoint3d(all.x0, all.y0, 0), cw, ch, side, side, n);
  for (int i = 0; i < n; ++i) cells.File(i, boxes[i]);
  std::vector<int> near;
  std::vector<std::unique_ptr<CRingRay>> rays(n);
  // The rings are in rising order of area, so only later ones can contain ring i, and the last
  // needs no test.
  for (int i = 0; i + 1 < n; ++i) {
    AcGePoint3d p(0, 0, 0);
    GetPolygonInteriorPoint(p, rings[i]);
    CPlanBox at;
    at.x0 = at.x1 = p.x, at.y0 = at.y1 = p.y;
    cells.Near(at, i, near);
    for (int j : near) {
      if (!boxes[j].Holds(p)) continue;
      // The slabs are built on first use, so a ring that is never a candidate costs nothing.
      if (!rays[j]) rays[j].reset(new CRingRay(rings[j]));
      // Each larger ring around the point flips the flag: one makes the ring a hole, two make it
      // an outline again, such as an island in a hole.
      if (rays[j]->Holds(p)) flags[i] = 1 - flags[i];
    }
  }
}

}  // namespace

namespace {

// Plan distance from p to the segment a-b.
double PointSegmentDistance(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  const AcGeVector2d ab = b - a;
  const double len2 = ab.dotProduct(ab);
  // The projection is held to the segment, so beyond an end the distance is that to the end. A
  // segment of no length is treated as the point a.
  const double t = len2 > 0 ? std::max(0.0, std::min(1.0, (p - a).dotProduct(ab) / len2)) : 0.0;
  return p.distanceTo(a + ab * t);
}

// Whether the segments a-b and c-d cross or come within margin of each other.
bool SegmentsNear(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c, const AcGePoint2d& d,
                  double margin) {
  auto side = [](const AcGePoint2d& o, const AcGePoint2d& p, const AcGePoint2d& q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  // Strict signs find only true crossings. Touching, collinear and nearly meeting segments fall to
  // the end distances below, which suffice because two segments that do not cross are nearest at
  // an end of one of them.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return PointSegmentDistance(a, c, d) <= margin || PointSegmentDistance(b, c, d) <= margin ||
         PointSegmentDistance(c, a, b) <= margin || PointSegmentDistance(d, a, b) <= margin;
}

// Even-odd test of p against every loop of the region.
bool LoopsHold(const std::vector<std::vector<AcGePoint2d>>& loops, const AcGePoint2d& p) {
  bool in = false;
  // The index j starts at the last vertex, so the closing side is tested without the first point
  // being repeated. Taking all loops together makes a point in a hole come out as outside.
  for (const std::vector<AcGePoint2d>& l : loops)
    for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
      if ((l[i].y > p.y) != (l[j].y > p.y) &&
          p.x < l[j].x + (p.y - l[j].y) / (l[i].y - l[j].y) * (l[i].x - l[j].x))
        in = !in;
  return in;
}

// The regions (taken over) folded into the first, kGroupBlock at a time and
// then pairwise (FoldPairwise); null after a failed operation.
AcDbRegion* UniteInBlocks(std::vector<AcDbRegion*>& list) {
  const bool done = FoldPairwise(list.size(), [&list](size_t i, size_t j) {
    // The second region is deleted and its slot cleared whatever the outcome, so the cleanup after
    // a failed fold deletes only regions that still exist.
    const Acad::ErrorStatus es = list[i]->booleanOper(AcDb::kBoolUnite, list[j]);
    delete list[j];
    list[j] = nullptr;
    return es == Acad::eOk;
  }, kGroupBlock);
  if (done) return list[0];
  for (AcDbRegion* r : list) delete r;
  return nullptr;
}

}  // namespace

// Sorts the regions into groups that have nothing to do with each other, so each group can be
// united alone. Regions whose sides meet are joined first, then those lying within another. If 0
// crosses 2 and 3 lies within 1, the groups are {0, 2} and {1, 3}; members come in rising order.
std::vector<std::vector<int>> ApartGroups(const std::vector<const AcDbRegion*>& regions) {
  const int n = int(regions.size());
  // Every loop of every region in plan, with the regions' boxes and the sides.
  std::vector<std::vector<std::vector<AcGePoint2d>>> loops(static_cast<size_t>(n));
  std::vector<CPlanBox> boxes(static_cast<size_t>(n));
  std::vector<bool> has(static_cast<size_t>(n), false);
  struct CSide {
    AcGePoint2d a, b;
    int region;
  };
  std::vector<CSide> sides;
  CPlanBox all;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    if (regions[size_t(i)] == nullptr) continue;
    const geregion::Region& r = regions[size_t(i)]->region();
    for (const std::vector<AcGePoint3d>& pts : r.loopPoints(true)) {
      if (pts.size() < 2) continue;
      std::vector<AcGePoint2d> l;
      for (const AcGePoint3d& p : pts) l.emplace_back(p.x, p.y);
      for (size_t k = 0; k < l.size(); ++k) {
        sides.push_back({l[k], l[(k + 1) % l.size()], i});
        CPlanBox& b = boxes[size_t(i)];
        if (!has[size_t(i)]) b.x0 = b.x1 = l[k].x, b.y0 = b.y1 = l[k].y;
        has[size_t(i)] = true;
        b.x0 = std::min(b.x0, l[k].x), b.x1 = std::max(b.x1, l[k].x);
        b.y0 = std::min(b.y0, l[k].y), b.y1 = std::max(b.y1, l[k].y);
      }
      loops[size_t(i)].push_back(std::move(l));
    }
    if (!has[size_t(i)]) continue;
    if (!any) all = boxes[size_t(i)];
    any = true;
    all.x0 = std::min(all.x0, boxes[size_t(i)].x0), all.y0 = std::min(all.y0, boxes[size_t(i)].y0);
    all.x1 = std::max(all.x1, boxes[size_t(i)].x1), all.y1 = std::max(all.y1, boxes[size_t(i)].y1);
  }
  std::vector<int> parent(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) parent[size_t(i)] = i;
  // Each step also hangs i on its grandparent, which shortens the chain for later lookups.
  auto root = [&parent](int i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
  };
  auto join = [&](int i, int j) {
    const int a = root(i), b = root(j);
    // The lower index becomes the root, so a group is always represented by its first region.
    if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
  };
  if (any) {
    // Well beyond the Boolean operations' grid and the rounding of the sides.
    const double margin =
        1e-3 + 1e-9 * (std::fabs(all.x0) + std::fabs(all.y0) + std::fabs(all.x1) + std::fabs(all.y1));
    const AcGePoint3d lo(all.x0 - margin, all.y0 - margin, 0);
    const double w = all.x1 - all.x0 + 2 * margin, h = all.y1 - all.y0 + 2 * margin;
    // Sides that cross or come within the margin join their regions.
    {
      const int side = std::max(1, std::min(2000, int(std::sqrt(double(sides.size())))));
      CItemCells cells(lo, std::max(1e-9, w / side), std::max(1e-9, h / side), side, side, int(sides.size()));
      std::vector<CPlanBox> sb(sides.size());
      for (size_t k = 0; k < sides.size(); ++k) {
        sb[k].Set(AcGePoint3d(sides[k].a.x, sides[k].a.y, 0), AcGePoint3d(sides[k].b.x, sides[k].b.y, 0),
                  margin);
        cells.File(int(k), sb[k]);
      }
      std::vector<int> near;
      for (size_t k = 0; k < sides.size(); ++k) {
        cells.Near(sb[k], int(k), near);
        for (int m : near) {
          const CSide& u = sides[k];
          const CSide& v = sides[size_t(m)];
          // Pairs already in one group, even through a third region, are passed over before any
          // geometry is worked out. This saves most where many shadows overlap.
          if (u.region == v.region || root(u.region) == root(v.region) || !sb[k].Meets(sb[size_t(m)])) continue;
          if (SegmentsNear(u.a, u.b, v.a, v.b, margin)) join(u.region, v.region);
        }
      }
    }
    // A region within another, their sides apart: its first vertex lies
    // inside the other (among the pairs whose boxes meet).
    const int side = std::max(1, std::min(1000, int(std::sqrt(double(n)))));
    CItemCells cells(lo, std::max(1e-9, w / side), std::max(1e-9, h / side), side, side, n);
    for (int i = 0; i < n; ++i)
      if (has[size_t(i)]) cells.File(i, boxes[size_t(i)]);
    auto within = [&](int i, int j) {
      // The first loop and vertex exist here, because `has` is set only for a region with a loop
      // of two points or more.
      const AcGePoint2d& p = loops[size_t(i)][0][0];
      return boxes[size_t(j)].Holds(AcGePoint3d(p.x, p.y, 0)) && LoopsHold(loops[size_t(j)], p);
    };
    std::vector<int> near;
    for (int i = 0; i < n; ++i) {
      if (!has[size_t(i)]) continue;
      cells.Near(boxes[size_t(i)], i, near);
      for (int j : near)
        if (has[size_t(j)] && root(j) != root(i) && boxes[size_t(i)].Meets(boxes[size_t(j)]) &&
            (within(i, j) || within(j, i)))
          join(i, j);
    }
  }
  // Regions without sides (empty) go with the first region.
  std::vector<std::vector<int>> groups;
  std::vector<int> groupOf(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const int r = has[size_t(i)] ? root(i) : 0;
    const int top = root(r);
    if (groupOf[size_t(top)] < 0) {
      groupOf[size_t(top)] = int(groups.size());
      groups.emplace_back();
    }
    groups[size_t(groupOf[size_t(top)])].push_back(i);
  }
  return groups;
}

// Takes the regions over and returns their union, owned by the caller, or null for an empty list
// or a failed operation. The caller must not use the old pointers afterwards.
AcDbRegion* UniteApartGroups(CRegionPtrList& regions, bool plain) {
  if (regions.isEmpty()) return nullptr;
  const int n = regions.length();
  // With one or two regions there is nothing to gain from grouping, so the plain union does the
  // work.
  if (plain || n < 3) return UniteRegionList(regions);
  std::vector<const AcDbRegion*> view;
  std::vector<AcDbRegion*> owned;
  for (int i = 0; i < n; ++i) {
    owned.push_back(regions[i]);
    view.push_back(regions[i]);
  }
  const std::vector<std::vector<int>> groups = ApartGroups(view);
  // The list is emptied without deleting anything, as the pointers are now held in `owned`.
  regions.setLogicalLength(0);
  // Each group folded as the list would be; then the groups, apart, joined
  // in one pass.
  std::vector<AcDbRegion*> united;
  bool failed = false;
  for (const std::vector<int>& g : groups) {
    std::vector<AcDbRegion*> list;
    for (int i : g) list.push_back(owned[size_t(i)]);
    AcDbRegion* u = failed ? nullptr : UniteInBlocks(list);
    if (u == nullptr)
      failed = true;
    else
      united.push_back(u);
  }
  if (!failed && united.size() == 1) return united[0];
  AcDbRegion* out = nullptr;
  if (!failed) {
    std::vector<const geregion::Region*> parts;
    // These are pointers into the united regions, which must therefore live until UniteAll has
    // finished; they are deleted only below.
    for (AcDbRegion* u : united) parts.push_back(&u->region());
    geregion::Region joined;
    if (geregion::UniteAll(parts, joined) == geregion::Status::kOk) {
      out = new AcDbRegion;
      out->setRegion(joined);
    }
  }
  for (AcDbRegion* u : united) delete u;
  return out;
}

// Takes the region over and adds one entry to each of the per-step lists and one per ring to
// m_rings, m_minutes and m_holes. Lists of the same kind must grow together, since they are read
// by a common index. The rings of a step go in side by side, smallest first, as AssignDurations
// needs them.
void AddStepRegion(CStepShadows& out, AcDbRegion* region, int minute) {
  CSegmentList edges;
  GetBrepEdgeSegments(region, edges);
  out.m_edges.append(edges);
  CRingList rings;
  GetBrepLoopRings(region, rings);
  AcArray<int> flags;
  if (rings.length() == 1) {
    // A single ring has nothing around it and cannot be a hole.
    flags.append(0);
  } else {
    SortAndMarkRings(rings, flags);
  }
  for (int r = 0; r < rings.length(); ++r) {
    out.m_rings.append(rings[r]);
    out.m_minutes.append(minute);
    out.m_holes.append(r < flags.length() ? flags[r] : 0);
  }
  out.m_regions.append(region);
  out.m_steps.append(region);
  out.m_dark.append(0);
}

// A step without shadow and a dark step both store a null region; only the m_dark entry tells them
// apart. The folds need that difference, because one lights the whole plan and the other none of
// it.
void AddEmptyStep(CStepShadows& out) {
  out.m_steps.append(nullptr);
  out.m_dark.append(0);
}

void AddDarkStep(CStepShadows& out) {
  out.m_steps.append(nullptr);
  out.m_dark.append(1);
}

bool CStepShadows::AllDark() const {
  for (int i = 0; i < m_dark.length(); ++i)
    if (m_dark[i] == 0) return false;
  // An empty list does not count as dark.
  return !m_dark.isEmpty();
}

bool CStepShadows::AnyDark() const { return m_dark.contains(1); }

// Adds one entry per step to m_steps and m_dark, whether it has a shadow, has none or is dark, so
// that their index stays the step's index. A user break returns false and leaves the steps built
// so far in `out`.
bool BuildStepShadows(const CAnalysisParams& params, const CSolarStepArray& steps,
                      const CShadowBuildingList& buildings, const CRoofEdgeList& roofs,
                      double minArea, CStepShadows& out, bool plain) {
  CPhaseProgress progress;
  progress.Open("分析建筑物...",
                double(steps.GetSize()) * double(buildings.length() + roofs.length()));
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    if (BrokenByUser()) return false;
    const CSolarStep& step = steps[s];
    if (step.BelowHorizon()) {
      // The obstacles of a dark step are ticked off unworked, or the meter would fall behind the
      // total given to Open.
      for (int k = 0; k < buildings.length() + roofs.length(); ++k) progress.Tick();
      AddDarkStep(out);
      continue;
    }
    CRegionPtrList buildingList, roofList;
    for (int b = 0; b < buildings.length(); ++b) {
      progress.Tick();
      CRingList walls;
      // A building without wall shadows at this step is passed over entirely; its top outline is
      // not tried either.
      if (!GetWallShadows(params, buildings[b], step, walls)) continue;
      CRegionPtrList wallRegions;
      for (int w = 0; w < walls.length(); ++w) {
        AcDbRegion* r = MakeRegionFromRing(walls[w]);
        if (r != nullptr && AreaOf(r) >= minArea)
          wallRegions.append(r);
        else
          delete r;
      }
      AcDbRegion* region = wallRegions.isEmpty() ? nullptr : UniteRegionList(wallRegions);
      AcGePoint3dArray top;
      if (GetTopOutlineShadow(params.m_dUnitScale, buildings[b], params, step, top)) {
        AcDbRegion* t = MakeRegionFromRing(top);
        if (t != nullptr && AreaOf(t) > minArea) {
          if (region == nullptr)
            region = t;
          else if (!Fold(region, t, AcDb::kBoolUnite)) {
            delete region;
            region = nullptr;
          }
        } else {
          delete t;
        }
      }
      if (region != nullptr) buildingList.append(region);
    }
    for (int e = 0; e < roofs.length(); ++e) {
      progress.Tick();
      AcGePoint3dArray ring;
      if (!GetWallSegmentShadow(params, roofs[e], step, ring)) continue;
      AcDbRegion* r = MakeRegionFromRing(ring);
      if (r != nullptr && AreaOf(r) >= minArea)
        roofList.append(r);
      else
        delete r;
    }
    AcDbRegion* a = UniteApartGroups(buildingList, plain);
    AcDbRegion* b = UniteApartGroups(roofList, plain);
    AcDbRegion* region = a != nullptr ? a : b;
    // Fold has already deleted b when it fails, so only a is left to free.
    if (a != nullptr && b != nullptr && !Fold(a, b, AcDb::kBoolUnite)) {
      delete a;
      region = nullptr;
    }
    // A union can succeed and still be empty; such a step is recorded as one without shadow.
    if (region != nullptr && region->isNull()) {
      delete region;
      region = nullptr;
    }
    if (region == nullptr)
      AddEmptyStep(out);
    else
      AddStepRegion(out, region, int(step.m_dMinute));
  }
  return true;
}

namespace {
// The steps the folds take: all but the last, the one when there is one.
int FoldedSteps(int count) { return count > 1 ? count - 1 : count; }
}  // namespace

// Gives the ground shaded at every folded step. A dark step shades everything and so drops out of
// the intersection, while a lit step without shadow leaves nothing. For the steps A, dark, B and C
// the result is A with B, since C is the last step and is not folded.
AcDbRegion* IntersectLitSteps(const CRegionPtrList& steps, const AcArray<int>& dark) {
  if (!dark.contains(1)) return IntersectRegions(steps);
  CRegionPtrList lit;
  for (int i = 0; i < FoldedSteps(steps.length()); ++i) {
    if (i < dark.length() && dark[i] != 0) continue;
    if (steps[i] == nullptr) {  // a step that lights everything
      // The clones gathered so far belong to this function and have to be freed before leaving
      // early.
      for (int k = 0; k < lit.length(); ++k) delete lit[k];
      return nullptr;
    }
    // Clones go into the fold, so the stored step regions stay as they are for later use.
    lit.append(static_cast<AcDbRegion*>(steps[i]->clone()));
  }
  return lit.isEmpty() ? nullptr : IntersectRegionList(lit);
}

AcDbRegion* UniteLitSteps(const CRegionPtrList& steps, const AcArray<int>& dark) {
  // A dark step shades the whole plan, so the union would have no boundary and no region can stand
  // for it; null is returned instead.
  for (int i = 0; i < FoldedSteps(steps.length()) && i < dark.length(); ++i)
    if (dark[i] != 0) return nullptr;
  return UniteRegions(steps);
}

AcDbRegion* ZeroMinuteRegion(const CStepShadows& shadows) {
  if (shadows.m_regions.isEmpty()) return nullptr;
  return IntersectLitSteps(shadows.m_steps, shadows.m_dark);
}

AcDbRegion* WholePeriodRegion(const CStepShadows& shadows) {
  if (shadows.m_regions.isEmpty()) return nullptr;
  return UniteLitSteps(shadows.m_steps, shadows.m_dark);
}

// ---- micro-regions ----

CDurationRegions::CDurationRegions(const CAnalysisParams& params, const CSolarStepArray& steps,
                                   int selector, int levelStep, int span)
    : m_params(params), m_steps(steps), m_nSelector(selector), m_nLevelStep(levelStep),
      m_nSpan(span), m_min(0, 0, 0), m_max(0, 0, 0) {
  // Makes one level for each multiple of the step up to the span: span 480 and step 60 give nine
  // levels, 0 to 480. The step must be above 0, or the loop would not end.
  for (int v = 0; v <= m_nSpan; v += m_nLevelStep) {
    CIsochroneLevel level;
    level.Init(v);
    m_levels.append(level);
  }
}

CDurationRegions::~CDurationRegions() {
  // The regions are freed through m_micro alone; the levels list the same pointers and must not
  // delete them.
  for (int i = 0; i < m_micro.length(); ++i) delete m_micro[i].m_pRegion;
  FreeLines(m_previous);
  FreeLines(m_current);
}

int CDurationRegions::LevelOf(int duration) const {
  // Level 0 is for a duration of exactly 0. With step 60, 1 to 59 give level 1 and 60 to 119 give
  // level 2. A duration outside the levels tried gets -1, and AssignDurations then lists its face
  // nowhere.
  if (duration == 0) return 0;
  const int last = LastLevel();
  for (int j = 1; j < last; ++j)
    if (j * m_nLevelStep - m_nLevelStep <= duration && duration < j * m_nLevelStep) return j;
  return -1;
}

DurationStatus CDurationRegions::Compute(const CStepShadows& shadows) {
  if (shadows.m_edges.isEmpty()) return kDurationsNoEdges;
  DurationStatus status = Arrange(shadows);
  if (status != kDurationsDone) return status;
  status = FormMicroRegions();
  if (status != kDurationsDone) return status;
  return AssignDurations(shadows);
}

DurationStatus CDurationRegions::Arrange(const CStepShadows& shadows) {
  const double unit = m_params.m_dUnitScale;
  const AcGeTol tol = SegmentTol();
  CPhaseProgress progress;

  // Phase one: the edges as items and their grown box.
  progress.Open("分析<一>...", shadows.m_edges.length());
  m_items.removeAll();
  for (int i = 0; i < shadows.m_edges.length(); ++i) {
    progress.Tick();
    CSegmentItem item;
    item.SetSegment(shadows.m_edges[i].startPoint(), shadows.m_edges[i].endPoint());
    if (i == 0) m_min = m_max = item.m_start;
    const AcGePoint3d ends[2] = {item.m_start, item.m_end};
    for (const AcGePoint3d& p : ends) {
      m_min.x = std::min(m_min.x, p.x), m_min.y = std::min(m_min.y, p.y);
      m_max.x = std::max(m_max.x, p.x), m_max.y = std::max(m_max.y, p.y);
    }
    m_items.append(item);
  }
  // The box grows by one unit on each side, so the outermost shadow edges lie inside the frame of
  // grid lines and the ground around them can close into faces.
  m_min.x -= unit, m_min.y -= unit, m_max.x += unit, m_max.y += unit;
  if (!ArrangementGrid(m_max.x - m_min.x, m_max.y - m_min.y, 35.0 * unit, m_nColumns, m_nRows))
    return kDurationsTooLarge;

  // Phase two: overlapping edges collapse into the later item.
  // Pairs whose boxes are apart cannot overlap; the fast path skips them
  // (the boxes are taken as the pairs come, since the items grow).
  // The fast path finds those pairs among the items filed under the cells
  // of the grid (an item grown is filed again), and the meter counts items.
  const double margin = SegmentPairMargin(kSegmentTol);
  int n = m_items.length();
  const double cellW = (m_max.x - m_min.x) / m_nColumns, cellH = (m_max.y - m_min.y) / m_nRows;
  std::vector<int> near;
  if (!m_bPlain) {
    CItemCells cells(m_min, cellW, cellH, m_nColumns, m_nRows, n);
    for (int i = 0; i < n; ++i) {
      CPlanBox b;
      b.Set(m_items[i].m_start, m_items[i].m_end, 0);
      cells.File(i, b);
    }
    progress.Open("分析<二>...", n);
    for (int i = 0; i < n; ++i) {
      progress.Tick();
      CPlanBox bi;
      bi.Set(m_items[i].m_start, m_items[i].m_end, margin);
      cells.Near(bi, i, near);
      for (int j : near) {
        CPlanBox bj;
        bj.Set(m_items[j].m_start, m_items[j].m_end, 0);
        if (!bi.Meets(bj)) continue;
        AcGeLineSeg3d si(m_items[i].m_start, m_items[i].m_end);
        AcGeLineSeg3d sj(m_items[j].m_start, m_items[j].m_end);
        AcGeLinearEnt3d* common = nullptr;
        if (sj.overlap(si, common, tol)) {
          delete common;
          // Kind 0 retires item i from all later phases, and j takes over its extent. For edges
          // from 0 to 10 and from 8 to 20 on one line, the later item ends up running from 0 to
          // 20. Item i is still compared with the remaining items, so each one overlapping it
          // grows as well.
          m_items[i].m_nKind = 0;
          m_items[j].SpanWith(m_items[i]);
          bj.Set(m_items[j].m_start, m_items[j].m_end, 0);
          // Item j may now reach into cells it was not filed under, where a later i has to find
          // it. The current loop is undisturbed, as `near` holds a copy of the indices.
          cells.File(j, bj);
        }
      }
    }
  }
  if (m_bPlain) progress.Open("分析<二>...", double(n - 2) * double(n - 1) / 2.0);
  for (int i = 0; i < n && m_bPlain; ++i) {
    CPlanBox bi;
    bi.Set(m_items[i].m_start, m_items[i].m_end, margin);
    for (int j = i + 1; j < n; ++j) {
      progress.Tick();
      if (!m_bPlain) {
        CPlanBox bj;
        bj.Set(m_items[j].m_start, m_items[j].m_end, 0);
        if (!bi.Meets(bj)) continue;
      }
      AcGeLineSeg3d si(m_items[i].m_start, m_items[i].m_end);
      AcGeLineSeg3d sj(m_items[j].m_start, m_items[j].m_end);
      AcGeLinearEnt3d* common = nullptr;
      if (sj.overlap(si, common, tol)) {
        delete common;
        m_items[i].m_nKind = 0;
        m_items[j].SpanWith(m_items[i]);
      }
    }
  }

  // The grid lines.
  const double width = m_max.x - m_min.x, height = m_max.y - m_min.y;
  const double cw = width / m_nColumns, ch = height / m_nRows;
  // Both borders are included, so 2 rows need 3 lines. The grid lines come in after phase two and
  // are therefore never merged with shadow edges.
  for (int k = 0; k <= m_nRows; ++k) {
    CSegmentItem item;
    const double y = m_min.y + k * ch;
    item.SetSegment(AcGePoint3d(m_min.x, y, 0), AcGePoint3d(m_max.x, y, 0));
    m_items.append(item);
  }
  for (int k = 0; k <= m_nColumns; ++k) {
    CSegmentItem item;
    const double x = m_min.x + k * cw;
    item.SetSegment(AcGePoint3d(x, m_min.y, 0), AcGePoint3d(x, m_max.y, 0));
    m_items.append(item);
  }

  // Phase three: crossings split both items.
  n = m_items.length();
  std::vector<CPlanBox> boxes(n);
  // From here on the items only gain split points and their ends stay put, so boxes and cells are
  // worked out once and hold for the whole phase.
  for (int i = 0; i < n; ++i) boxes[i].Set(m_items[i].m_start, m_items[i].m_end, margin / 2);
  progress.Open("分析<三>...", double(n - 2) * double(n - 1) / 2.0);
  // The fast path takes the pairs whose boxes meet from the grid's cells,
  // in the same order.
  std::vector<int> all;
  CItemCells cells(m_min, cw, ch, m_nColumns, m_nRows, m_bPlain ? 0 : n);
  for (int i = 0; i < n && !m_bPlain; ++i)
    if (m_items[i].m_nKind != 0) cells.File(i, boxes[i]);
  for (int i = 0; i < n; ++i) {
    if (m_items[i].m_nKind == 0) continue;
    if (m_bPlain) {
      all.clear();
      for (int j = i + 1; j < n; ++j) all.push_back(j);
    } else {
      cells.Near(boxes[i], i, all);
    }
    for (int j : all) {
      if (m_items[j].m_nKind == 0) continue;
      if (!m_bPlain && !boxes[i].Meets(boxes[j])) continue;
      progress.Tick();
      if (BrokenByUser()) return kDurationsBreak;
      AcGeLineSeg3d si(m_items[i].m_start, m_items[i].m_end);
      AcGeLineSeg3d sj(m_items[j].m_start, m_items[j].m_end);
      AcGePoint3d x;
      if (!si.intersectWith(sj, x, tol)) continue;
      SplitAtCrossing(m_items[i], m_items[j], x, tol);
    }
  }

  // Phase four: split points in order along every item.
  progress.Open("分析<四>...", n);
  for (int i = 0; i < n; ++i) {
    progress.Tick();
    // Crossings were added in the order the pairs came up. They must lie in order along the item,
    // because each two neighbouring points are taken as one piece when the cells are formed.
    if (m_items[i].m_nKind != 0) m_items[i].SortPoints();
  }
  return kDurationsDone;
}

DurationStatus CDurationRegions::FormMicroRegions() {
  const double cw = (m_max.x - m_min.x) / m_nColumns, ch = (m_max.y - m_min.y) / m_nRows;
  CPhaseProgress progress;
  progress.Open("分析<五>...", double(m_nColumns) * m_nRows * (m_bPlain ? m_items.length() : 1));
  // What one cell's lines made (ok: at least one face): every face becomes
  // a micro-region, but a face of the whole cell's area beside others. No
  // face at all ends the run, unless the cell holds just three of its sides.
  auto take = [&](int cell, bool ok, CRegionPtrList& faces, const std::vector<double>& lengths) {
    // This undoes the numbering by columns: with 3 rows, cell 7 is column 2, row 1.
    const int c = cell / m_nRows, r = cell % m_nRows;
    const AcGePoint3d lo(m_min.x + c * cw, m_min.y + r * ch, 0);
    AcDbRegion* box = MakeRegionFromRing(CellRing(lo, lo + AcGeVector3d(cw, ch, 0)));
    const double cellArea = AreaOf(box);
    delete box;
    if (!ok) {
      int widths = 0, heights = 0;
      for (double len : lengths) {
        if (std::fabs(len - cw) <= kSideTol) ++widths;
        else if (std::fabs(len - ch) <= kSideTol) ++heights;
      }
      // Three sides of a cell enclose nothing, so a cell with just these is passed over instead of
      // ending the run. In a cell of 33 by 30, the lengths 33, 30 and 30 make one width and two
      // heights and are accepted.
      return lengths.size() == 3 && ((widths == 1 && heights == 2) || (widths == 2 && heights == 1));
    }
    HoleNestedFaces(faces, m_bPlain);
    const bool single = faces.length() == 1;
    for (int i = 0; i < faces.length(); ++i) {
      AcDbRegion* region = faces[i];
      // Beside other faces, one of full cell size is the cell's outline and would cover them
      // again. Alone, it is a cell that no edge divides, and it is kept.
      if (!single && std::fabs(AreaOf(region) - cellArea) <= kCellAreaTol) {
        delete region;
        continue;
      }
      CMicroRegion micro;
      micro.m_pRegion = region;
      CRingList rings;
      GetBrepLoopRings(region, rings);
      // Shadow edges run along the borders of a face and not through it, so this one point can
      // stand for the whole face when its duration is worked out.
      RegionInteriorPoint(rings, micro.m_ptInterior);
      m_micro.append(micro);
    }
    return true;
  };

  if (!m_bPlain) {
    // The faces of a block of cells on every core.
    DurationStatus status = kDurationsDone;
    // TakeCellFaces only reports that it was stopped, so the reason is put in `status` before
    // false is returned.
    TakeCellFaces(m_items, m_min, cw, ch, m_nColumns, m_nRows, [&](int cell, const CCellFaces& cf) {
      progress.Tick();
      if (BrokenByUser()) {
        status = kDurationsBreak;
        return false;
      }
      CRegionPtrList faces;
      for (const geregion::Region& face : cf.faces) faces.append(NewRegion(face));
      std::vector<double> lengths;
      for (const auto& piece : cf.pieces) lengths.push_back(piece.first.distanceTo(piece.second));
      if (take(cell, cf.ok, faces, lengths)) return true;
      status = kDurationsUnformable;
      return false;
    });
    return status;
  }

  // The plain path looks through every item for each cell, which is why its meter total is
  // multiplied by the item count. Cells come in the same order as on the other path.
  for (int c = 0; c < m_nColumns; ++c) {
    for (int r = 0; r < m_nRows; ++r) {
      const AcGePoint3d lo(m_min.x + c * cw, m_min.y + r * ch, 0);
      const AcGePoint3d hi(lo.x + cw, lo.y + ch, 0);
      const AcGePoint3dArray box = CellRing(lo, hi);
      const AcGePoint3d side[5] = {box[0], box[1], box[2], box[3], box[4]};
      AcDbVoidPtrArray lines;
      for (int i = 0; i < m_items.length(); ++i) {
        progress.Tick();
        if (BrokenByUser()) {
          DeleteCurves(lines);
          return kDurationsBreak;
        }
        const CSegmentItem& item = m_items[i];
        if (item.m_nKind == 0) continue;
        for (int k = 0; k + 1 < item.m_points.length(); ++k) {
          const AcGePoint3d a = item.m_points[k], b = item.m_points[k + 1];
          if (CellTakesMidpoint(GetMidPt(a, b), lo, hi, side)) lines.append(new AcDbLine(a, b));
        }
      }
      AcDbVoidPtrArray regions;
      Acad::ErrorStatus es = AcDbRegion::createFromCurves(lines, regions);
      const bool ok = es == Acad::eOk && !regions.isEmpty();
      CRegionPtrList faces;
      for (int i = 0; i < regions.length(); ++i) {
        if (ok) faces.append(static_cast<AcDbRegion*>(regions[i]));
        else delete static_cast<AcDbRegion*>(regions[i]);
      }
      std::vector<double> lengths;
      for (int i = 0; i < lines.length(); ++i) {
        const AcDbLine* line = static_cast<AcDbLine*>(lines[i]);
        lengths.push_back(line->startPoint().distanceTo(line->endPoint()));
      }
      // The lengths have been copied by now, so the lines can go before `take` judges the cell,
      // and no exit below has to free them.
      DeleteCurves(lines);
      if (!take(c * m_nRows + r, ok, faces, lengths)) return kDurationsUnformable;
    }
  }
  return kDurationsDone;
}

DurationStatus CDurationRegions::AssignDurations(const CStepShadows& shadows) {
  CPhaseProgress progress;
  progress.Open("计算...", m_micro.length());
  // The rings filed, in order, under every cell of the grid that their box
  // meets: a point is tested against the rings of its cell alone, not every
  // ring of the run (a ring whose box misses the point cannot hold it; the
  // rings of a step stay together, so the hole rule below sees the same
  // rings of the step that hold the point).
  const int rings = shadows.m_rings.length();
  const double cw = (m_max.x - m_min.x) / m_nColumns, ch = (m_max.y - m_min.y) / m_nRows;
  auto column = [&](double x) { return Clamped((x - m_min.x) / cw, m_nColumns); };
  auto row = [&](double y) { return Clamped((y - m_min.y) / ch, m_nRows); };
  std::vector<CPlanBox> boxes(rings);
  std::vector<std::vector<int>> filed(m_bPlain ? 0 : size_t(m_nColumns) * m_nRows);
  for (int r = 0; r < rings && !m_bPlain; ++r) {
    boxes[r].SetRing(shadows.m_rings[r]);
    for (int c = column(boxes[r].x0); c <= column(boxes[r].x1); ++c)
      for (int w = row(boxes[r].y0); w <= row(boxes[r].y1); ++w) filed[size_t(c) * m_nRows + w].push_back(r);
  }
  std::vector<int> all;
  if (m_bPlain)
    for (int r = 0; r < rings; ++r) all.push_back(r);
  // Ring indexes are made when a point first needs them, and are then shared by all later points.
  std::vector<std::unique_ptr<CRingRay>> rays(m_bPlain ? 0 : rings);
  for (int m = 0; m < m_micro.length(); ++m) {
    progress.Tick();
    if (BrokenByUser()) return kDurationsBreak;
    CMicroRegion& micro = m_micro[m];
    CSamplePoint point;
    point.m_pt = micro.m_ptInterior;
    bool inHole = false;
    int remembered = -1;
    const std::vector<int>& candidates =
        m_bPlain ? all : filed[size_t(column(micro.m_ptInterior.x)) * m_nRows + row(micro.m_ptInterior.y)];
    for (int r : candidates) {
      if (!m_bPlain && !boxes[r].Holds(micro.m_ptInterior)) continue;
      const int minute = shadows.m_minutes[r];
      // Once a hole of a step holds the point, the step's remaining rings are larger ones around
      // it and are passed over. For a point in a courtyard, the hole comes first and the outer
      // ring no longer adds the minute. A point on an island in the hole has its minute added by
      // the island's ring before the hole is reached. This relies on the rings of a step standing
      // together, smallest first.
      if (inHole && minute == remembered) continue;
      remembered = minute;
      inHole = false;
      if (m_bPlain ? !IsPointInPolygonByRay(micro.m_ptInterior, shadows.m_rings[r])
                   : !(rays[r] ? rays[r] : rays[r] = std::make_unique<CRingRay>(shadows.m_rings[r]))
                          ->Holds(micro.m_ptInterior))
        continue;
      if (shadows.m_holes[r] != 0)
        inHole = true;
      else
        point.m_shadedMinutes.Add(minute);
    }
    ComputeLitIntervals(m_params, m_steps, point);
    micro.m_nDuration = m_nSelector == 10701 ? point.m_nTotalLit : point.m_nLongestLit;
    const int level = LevelOf(micro.m_nDuration);
    // A face goes into one level at most. Without a level it still stays in m_micro, which frees
    // it in the end.
    if (level >= 0) m_levels[level].m_regions.append(micro.m_pRegion);
  }
  return kDurationsDone;
}

// Begins the run of level outlines with level 0; it has to come before NextLevelLines, which
// builds on m_current. Lines of an earlier run are freed first.
void CDurationRegions::StartLevelLines() {
  FreeLines(m_previous);
  FreeLines(m_current);
  if (m_levels.isEmpty()) return;
  RegionBoundaryLines(m_levels[0].m_regions, m_current, 0.2, m_bPlain);
}

void CDurationRegions::NextLevelLines(int j) {
  FreeLines(m_previous);
  // The pointers move to m_previous, so m_current is emptied without deleting them. Freeing them
  // here would leave m_previous pointing at deleted lines.
  m_previous = m_current;
  m_current.removeAll();
  if (j >= 0 && j < m_levels.length())
    RegionBoundaryLines(m_levels[j].m_regions, m_current, kSegmentTol, m_bPlain);
  // The sides shared with the previous outline cancel and its other sides are copied in, so
  // m_current grows into the outline of all levels taken so far. Calling this for 1, 2 and 3 in
  // turn outlines levels 0 to 3 together, which is why no level may be left out or repeated.
  CancelSharedBoundaryLines(m_previous, m_current, kSegmentTol, m_bPlain);
}
