#include "SamplePointIsochrones.h"

#include "Refusal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "BoundaryInput.h"
#include "BuildingRecord.h"
#include "EngineNames.h"
#include "GridTracer.h"
#include "LineAnalysisFrame.h"
#include "MainDialog.h"
#include "ModuleResources.h"
#include "ParallelRun.h"
#include "PanelEntries.h"
#include "ParameterChecks.h"
#include "PartialIsochrones.h"
#include "RegionPhases.h"
#include "RegionPointIsochrones.h"
#include "SamplePoint.h"
#include "SettingsFiles.h"
#include "ShadowAnalysis.h"
#include "ShadowIsochrones.h"
#include "ShadowRings.h"
#include "TypedSizes.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "dbregion.h"
#include "ActVars.h"
#include "razod60.h"
#include "rxmfcapi.h"
#include "CommandLine.h"

namespace {

const char* const kIsoLayer = "KD_RZ_SML";
const char* const kNoData = "\n数据不足，无法生成日照等时线，程序退出!";

bool Broken() { return acedUsrBrk() != 0; }

double AreaOf(const AcDbRegion* region) {
  double area = 0;
  if (region == nullptr || region->getArea(area) != Acad::eOk) return 0;
  return area;
}

void GroupIds(const AcDbObjectIdArray& ids) {
  if (ids.length() < 2) return;
  GroupIsochroneIds(ids);
}

void Tag(const AcDbObjectId& id, int colour, int selector, int minutes) {
  SetLayer(id, kIsoLayer);
  SetEntData(id, 62, colour);
  WriteIsochroneMinutes(id, selector, minutes);
}

// Every ring of the region moved back by the centre, as tagged polylines
// grouped when more than one.
void DrawRings(AcDbRegion* region, const AcGePoint3d& centre, int colour, int selector,
               int minutes) {
  CRingList rings;
  if (region != nullptr) GetBrepLoopRings(region, rings);
  AcDbObjectIdArray ids;
  for (int r = 0; r < rings.length(); ++r) {
    OffsetRing(-centre.x, -centre.y, rings[r]);
    AcDbObjectId id;
    if (!CreatePline(rings[r], id, 0, 0.0)) continue;
    Tag(id, colour, selector, minutes);
    ids.append(id);
  }
  GroupIds(ids);
}

// Only the isochrone segments inside the area, one polyline each.
void DrawRingsInArea(AcDbRegion* region, const AcGePoint3dArray& area, const AcGePoint3d& centre,
                     int colour, int selector, int minutes) {
  CRingList rings;
  if (region != nullptr) GetBrepLoopRings(region, rings);
  AcDbObjectIdArray ids;
  for (int r = 0; r < rings.length(); ++r) {
    OffsetRing(-centre.x, -centre.y, rings[r]);
    CRingList pieces;
    CollectSegmentsInArea(rings[r], area, pieces);
    for (int k = 0; k < pieces.length(); ++k) {
      AcDbObjectId id;
      if (!DrawWidePolylineInArea(pieces[k], &id, area, 0.0)) continue;
      Tag(id, colour, selector, minutes);
      ids.append(id);
    }
  }
  GroupIds(ids);
}

// The step shadow regions and what the later steps take from them.
struct StepShadows {
  CRegionPtrList regions;  // U
  CRegionPtrList steps;    // one per time step: its region of U, or null
  AcArray<int> dark;       // one per time step: 1 when the sun is below the horizon
  std::vector<int> darkMinutes;  // those steps' minutes
  CSegmentList edges;
  CRingList rings;         // P
  AcArray<int> minutes;    // M
  ~StepShadows() {
    for (int i = 0; i < regions.length(); ++i) delete regions[i];
  }
};

// Unites the list into its first region (the others deleted); null for none.
// In blocks and pairwise (FoldPairwise): a step's n shadows cost n log n.
AcDbRegion* UniteInto(CRegionPtrList& list) {
  if (list.isEmpty()) return nullptr;
  FoldPairwise(size_t(list.length()), [&](size_t i, size_t j) {
    list[int(i)]->booleanOper(AcDb::kBoolUnite, list[int(j)]);
    delete list[int(j)];
    return true;
  });
  AcDbRegion* into = list[0];
  list.removeAll();
  return into;
}

bool BuildShadows(const CAnalysisParams& params, const CSolarStepArray& steps,
                  const CShadowBuildingList& buildings, const CRoofEdgeList& roofs,
                  const AcGePoint3dArray* area, StepShadows& out) {
  CPhaseProgress progress;
  progress.Open("分析建筑物...",
                double(steps.GetSize()) * double(buildings.length() + roofs.length()));
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    if (Broken()) return false;
    const CSolarStep& step = steps[s];
    // With the sun below the horizon nothing is lit: no region, and every
    // micro-region counts the step as shaded.
    out.dark.append(step.BelowHorizon() ? 1 : 0);
    if (step.BelowHorizon()) {
      for (int k = 0; k < buildings.length() + roofs.length(); ++k) progress.Tick();
      out.steps.append(nullptr);
      out.darkMinutes.push_back(int(step.m_dMinute));
      continue;
    }
    CRegionPtrList parts;
    for (int b = 0; b < buildings.length(); ++b) {
      progress.Tick();
      CRingList walls;
      if (GetWallShadows(params, buildings[b], step, walls))
        for (int w = 0; w < walls.length(); ++w)
          if (AcDbRegion* r = MakeRegionFromRing(walls[w])) parts.append(r);
      AcGePoint3dArray top;
      if (GetTopOutlineShadow(params.m_dUnitScale, buildings[b], params, step, top))
        if (AcDbRegion* r = MakeRegionFromRing(top)) parts.append(r);
    }
    for (int e = 0; e < roofs.length(); ++e) {
      progress.Tick();
      AcGePoint3dArray ring;
      if (GetRoofEdgeShadow(params.m_dUnitScale, params, roofs[e], step, ring))
        if (AcDbRegion* r = MakeRegionFromRing(ring)) parts.append(r);
    }
    AcDbRegion* region = UniteInto(parts);
    if (region != nullptr && area != nullptr) {
      if (AcDbRegion* cut = MakeRegionFromRing(*area)) {
        region->booleanOper(AcDb::kBoolIntersect, cut);
        delete cut;
      }
    }
    if (region != nullptr && region->isNull()) {
      delete region;
      region = nullptr;
    }
    out.steps.append(region);  // a step without shadow keeps its place
    if (region == nullptr) continue;
    const int minute = int(step.m_dMinute);
    CSegmentList edges;
    GetBrepEdgeSegments(region, edges);
    out.edges.append(edges);
    CRingList rings;
    GetBrepLoopRings(region, rings);
    for (int r = 0; r < rings.length(); ++r) {
      out.rings.append(rings[r]);
      out.minutes.append(minute);
    }
    out.regions.append(region);
  }
  return true;
}

struct RunEnd {
  void operator()() const { ShowMainPanelWindow(); }
};

}  // namespace

// ---- micro-regions ----

namespace {

// The point inside an odd number of the rings of each step: the minutes of
// the steps that shade it (a step's rings follow one another with its
// minute).
void ShadedMinutes(const AcGePoint3d& p, const CRingList& rings, const AcArray<int>& minutes,
                   std::vector<int>& out) {
  out.clear();
  for (int r = 0; r < rings.length();) {
    const int minute = minutes[r];
    int inside = 0;
    for (; r < rings.length() && minutes[r] == minute; ++r)
      if (kdPtInArea(p, rings[r], false)) ++inside;
    if (inside % 2 == 1) out.push_back(minute);
  }
}

// kdPtInArea(p, ring, false) for many points: a long ring's edges are filed
// by horizontal slabs (as far as the boundary band reaches), and a point's
// crossings are counted over the edges of its slab alone by the same rule
// and arithmetic; a point near an edge of its slab takes the full test. The
// same answers. The ring must outlive the object.
class CRingPoints {
 public:
  explicit CRingPoints(const AcGePoint3dArray& ring) : m_ring(ring) {
    int n = ring.length();
    if (n > 1 && GetDist2d(ring[0], ring[n - 1]) <= AcGeContext::gTol.equalPoint()) --n;
    m_n = n;
    if (n <= kShort) return;
    double y0 = ring[0].y, y1 = ring[0].y, reach = 0;
    for (int i = 0; i < n; ++i) {
      y0 = std::min(y0, ring[i].y), y1 = std::max(y1, ring[i].y);
      reach = std::max(reach, std::fabs(ring[i].x) + std::fabs(ring[i].y));
    }
    // Wider than kdPtInArea's band (1e-6) and the rounding of its distances.
    m_band = 2e-6 + 1e-9 * reach;
    m_y0 = y0;
    m_slabs = std::max(1, n / 4);
    m_height = std::max(1e-300, (y1 - y0) / m_slabs);
    m_edges.resize(size_t(m_slabs));
    for (int i = 0; i < n; ++i) {
      const AcGePoint3d& a = ring[i];
      const AcGePoint3d& b = ring[i == 0 ? n - 1 : i - 1];
      const int lo = Slab(std::min(a.y, b.y) - m_band), hi = Slab(std::max(a.y, b.y) + m_band);
      for (int k = lo; k <= hi; ++k) m_edges[k].push_back(i);
    }
  }
  bool Holds(const AcGePoint3d& p) const {
    if (m_n <= kShort) return kdPtInArea(p, m_ring, false);
    bool inside = false;
    for (int i : m_edges[Slab(p.y)]) {
      const AcGePoint3d& a = m_ring[i];
      const AcGePoint3d& b = m_ring[i == 0 ? m_n - 1 : i - 1];
      if (std::min(a.x, b.x) - m_band <= p.x && p.x <= std::max(a.x, b.x) + m_band &&
          std::min(a.y, b.y) - m_band <= p.y && p.y <= std::max(a.y, b.y) + m_band)
        return kdPtInArea(p, m_ring, false);
      if ((a.y > p.y) != (b.y > p.y)) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) inside = !inside;
      }
    }
    return inside;
  }

 private:
  static const int kShort = 32;
  int Slab(double y) const {
    const double f = std::floor((y - m_y0) / m_height);
    if (!(f > 0)) return 0;
    return f >= m_slabs - 1 ? m_slabs - 1 : int(f);
  }
  const AcGePoint3dArray& m_ring;
  int m_n = 0, m_slabs = 0;
  double m_y0 = 0, m_height = 1, m_band = 0;
  std::vector<std::vector<int>> m_edges;
};

// ShadedMinutes over the rings whose box holds the point alone, found among
// those filed under its cell of a grid over the boxes, each tested by its
// CRingPoints: the same parity per step, so the same minutes.
class CRingIndex {
 public:
  CRingIndex(const CRingList& rings, const AcArray<int>& minutes) : m_minutes(minutes) {
    const int n = rings.length();
    m_boxes.resize(size_t(n));
    m_step.resize(size_t(n));
    m_tests.reserve(size_t(n));
    CPlanBox all;
    for (int r = 0; r < n; ++r) {
      m_boxes[r].SetRing(rings[r]);
      m_tests.emplace_back(rings[r]);
      m_step[r] = r > 0 && minutes[r] == minutes[r - 1] ? m_step[r - 1] : r;
      if (r == 0) all = m_boxes[r];
      all.x0 = std::min(all.x0, m_boxes[r].x0), all.x1 = std::max(all.x1, m_boxes[r].x1);
      all.y0 = std::min(all.y0, m_boxes[r].y0), all.y1 = std::max(all.y1, m_boxes[r].y1);
    }
    const int side = std::max(1, int(std::sqrt(double(n))));
    const double bw = std::max(all.x1 - all.x0, 1e-9) / side, bh = std::max(all.y1 - all.y0, 1e-9) / side;
    m_cells.reset(new CItemCells(AcGePoint3d(all.x0, all.y0, 0), bw, bh, side, side, 0));
    for (int r = 0; r < n; ++r) m_cells->File(r, m_boxes[r]);
  }
  void Shaded(const AcGePoint3d& p, std::vector<int>& out) const {
    out.clear();
    int step = -1, inside = 0;
    for (int r : m_cells->At(p)) {
      if (!m_boxes[r].Holds(p) || !m_tests[r].Holds(p)) continue;
      if (m_step[r] != step) {
        if (inside % 2 == 1) out.push_back(m_minutes[step]);
        step = m_step[r], inside = 0;
      }
      ++inside;
    }
    if (inside % 2 == 1) out.push_back(m_minutes[step]);
  }

 private:
  const AcArray<int>& m_minutes;
  std::vector<CPlanBox> m_boxes;
  std::vector<int> m_step;  // the first ring of the ring's step
  std::vector<CRingPoints> m_tests;
  std::unique_ptr<CItemCells> m_cells;
};

// The regions (taken over) united into one, in order: neighbours a group at
// a time in one pass each, then the groups pairwise until one is left.
AcDbRegion* UniteInOrder(std::vector<AcDbRegion*>& regions) {
  // One pass over many neighbours at once slows down as they multiply; a
  // group of 16 keeps each pass short.
  const size_t group = 16;
  size_t kept = 0;
  for (size_t i = 0; i < regions.size(); i += group) {
    const size_t end = std::min(regions.size(), i + group);
    std::vector<const geregion::Region*> parts;
    for (size_t k = i; k < end; ++k) parts.push_back(&regions[k]->region());
    geregion::Region united;
    const bool once = geregion::UniteAll(parts, united) == geregion::Status::kOk;
    if (once) regions[i]->setRegion(united);
    for (size_t k = i + 1; k < end; ++k) {
      if (!once) regions[i]->booleanOper(AcDb::kBoolUnite, regions[k]);
      delete regions[k];
    }
    regions[kept++] = regions[i];
  }
  regions.resize(kept);
  while (regions.size() > 1) {
    size_t kept = 0;
    for (size_t i = 0; i < regions.size(); i += 2) {
      if (i + 1 < regions.size()) {
        regions[i]->booleanOper(AcDb::kBoolUnite, regions[i + 1]);
        delete regions[i + 1];
      }
      regions[kept++] = regions[i];
    }
    regions.resize(kept);
  }
  AcDbRegion* into = regions[0];
  regions.clear();
  return into;
}

// The regions split into clusters whose boxes (grown a little beyond the
// grid of the Boolean operations) meet those of the same cluster alone:
// regions of different clusters share no point, so the union of all is
// the faces of each cluster's union side by side. Each cluster keeps the
// regions' order.
std::vector<std::vector<AcDbRegion*>> Clusters(const std::vector<AcDbRegion*>& regions) {
  const int n = int(regions.size());
  std::vector<CPlanBox> boxes(static_cast<size_t>(n));
  CPlanBox all;
  for (int i = 0; i < n; ++i) {
    CPlanBox& b = boxes[i];
    bool first = true;
    for (const geregion::Face& f : regions[i]->region().faces())
      for (const geregion::Edge& e : f.outer.edges) {
        if (first) b.x0 = b.x1 = e.start.x, b.y0 = b.y1 = e.start.y, first = false;
        b.x0 = std::min(b.x0, e.start.x), b.x1 = std::max(b.x1, e.start.x);
        b.y0 = std::min(b.y0, e.start.y), b.y1 = std::max(b.y1, e.start.y);
      }
    const double grow = 1e-5 + 1e-9 * (std::fabs(b.x0) + std::fabs(b.x1) + std::fabs(b.y0) + std::fabs(b.y1));
    b.x0 -= grow, b.y0 -= grow, b.x1 += grow, b.y1 += grow;
    if (i == 0) all = b;
    all.x0 = std::min(all.x0, b.x0), all.x1 = std::max(all.x1, b.x1);
    all.y0 = std::min(all.y0, b.y0), all.y1 = std::max(all.y1, b.y1);
  }
  std::vector<int> root(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) root[i] = i;
  std::function<int(int)> find = [&](int i) { return root[i] == i ? i : root[i] = find(root[i]); };
  const int side = std::max(1, int(std::sqrt(double(n))));
  const double cw = std::max(all.x1 - all.x0, 1e-9) / side, ch = std::max(all.y1 - all.y0, 1e-9) / side;
  CItemCells cells(AcGePoint3d(all.x0, all.y0, 0), cw, ch, side, side, n);
  for (int i = 0; i < n; ++i) cells.File(i, boxes[i]);
  std::vector<int> near;
  for (int i = 0; i < n; ++i) {
    cells.Near(boxes[i], i, near);
    for (int j : near)
      if (boxes[i].Meets(boxes[j])) root[find(j)] = find(i);
  }
  std::vector<std::vector<AcDbRegion*>> out;
  std::vector<int> slot(size_t(n), -1);
  for (int i = 0; i < n; ++i) {
    int& k = slot[find(i)];
    if (k < 0) k = int(out.size()), out.emplace_back();
    out[k].push_back(regions[i]);
  }
  return out;
}

// The regions (taken over) united into zone (null: their union alone): each
// cluster apart (UniteInOrder), the clusters' faces put together, which zone
// takes. Then zone is cleaned as a further union would clean it (slivers
// narrower than the grid of the Boolean operations, left between neighbours
// whose shared sides differ by rounding, close), as the one by one way's
// later unions clean it. The same ground as one by one, to that grid.
void UniteAllInto(AcDbRegion*& zone, std::vector<AcDbRegion*>& regions) {
  if (regions.empty()) return;
  std::vector<std::vector<AcDbRegion*>> clusters = Clusters(regions);
  regions.clear();
  AcDbRegion* united = nullptr;
  geregion::Region faces;
  for (std::vector<AcDbRegion*>& cluster : clusters) {
    AcDbRegion* one = UniteInOrder(cluster);
    if (united == nullptr) {
      united = one;
      faces = united->region();
      continue;
    }
    for (const geregion::Face& f : one->region().faces()) faces.addFace(f);
    delete one;
  }
  if (clusters.size() > 1) {
    faces.normalize();
    united->setRegion(faces);
  }
  if (zone == nullptr) {
    zone = united;
  } else {
    zone->booleanOper(AcDb::kBoolUnite, united);
    delete united;
  }
  geregion::Region cleaned;
  if (geregion::UniteAll({&zone->region()}, cleaned) == geregion::Status::kOk) zone->setRegion(cleaned);
}

}  // namespace

CSamplePointCells::~CSamplePointCells() {
  for (int i = 0; i < m_micro.length(); ++i) delete m_micro[i].m_pRegion;
}

bool CSamplePointCells::Arrange(const CSegmentList& edges, double unit, double tol) {
  AcGeTol gtol;
  gtol.setEqualPoint(tol);
  const double margin = SegmentPairMargin(tol);
  CPhaseProgress progress;
  AcArray<CSegmentItem> items;
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);

  progress.Open("分析<一>...", edges.length());
  for (int i = 0; i < edges.length(); ++i) {
    progress.Tick();
    CSegmentItem item;
    item.SetSegment(edges[i].startPoint(), edges[i].endPoint());
    if (i == 0) lo = hi = item.m_start;
    for (const AcGePoint3d& p : {item.m_start, item.m_end}) {
      lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
      hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
    }
    items.append(item);
  }
  lo.x -= unit, lo.y -= unit, hi.x += unit, hi.y += unit;
  int columns = 0, rows = 0;
  const double width = hi.x - lo.x, height = hi.y - lo.y;
  if (!ArrangementGrid(width, height, 20.0 * unit, columns, rows)) {
    m_bTooLarge = true;
    return false;
  }

  // Phase two: an item overlapping a later one merges into it. Pairs whose
  // boxes are apart cannot overlap; the fast path takes the pairs whose
  // boxes meet from the cells of the arrangement's grid (an item grown is
  // filed again), in the same order, and moves the meter over the others.
  int n = items.length();
  const double cw = width / columns, ch = height / rows;
  progress.Open("分析<二>...", double(n - 2) * double(n - 1) / 2.0);
  auto overlapInto = [&](int i, int j) {
    AcGeLineSeg3d si(items[i].m_start, items[i].m_end), sj(items[j].m_start, items[j].m_end);
    AcGeLinearEnt3d* common = nullptr;
    if (!sj.overlap(si, common, gtol)) return false;
    delete common;
    items[i].m_nKind = 0;
    items[j].SpanWith(items[i]);
    return true;
  };
  if (m_bPlain) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        progress.Tick();
        overlapInto(i, j);
      }
  } else {
    CItemCells cells(lo, cw, ch, columns, rows, n);
    for (int i = 0; i < n; ++i) {
      CPlanBox b;
      b.Set(items[i].m_start, items[i].m_end, 0);
      cells.File(i, b);
    }
    std::vector<int> near;
    for (int i = 0; i < n; ++i) {
      CPlanBox bi;
      bi.Set(items[i].m_start, items[i].m_end, margin);
      cells.Near(bi, i, near);
      int last = i;  // the pairs (i, up to last) are counted
      for (int j : near) {
        CPlanBox bj;
        bj.Set(items[j].m_start, items[j].m_end, 0);
        if (!bi.Meets(bj)) continue;
        progress.Advance(j - last);
        last = j;
        if (!overlapInto(i, j)) continue;
        bj.Set(items[j].m_start, items[j].m_end, 0);
        cells.File(j, bj);
      }
      progress.Advance(n - 1 - last);
    }
  }

  for (int k = 0; k <= rows; ++k) {
    CSegmentItem item;
    item.SetSegment(AcGePoint3d(lo.x, lo.y + k * ch, 0), AcGePoint3d(hi.x, lo.y + k * ch, 0));
    items.append(item);
  }
  for (int k = 0; k <= columns; ++k) {
    CSegmentItem item;
    item.SetSegment(AcGePoint3d(lo.x + k * cw, lo.y, 0), AcGePoint3d(lo.x + k * cw, hi.y, 0));
    items.append(item);
  }

  // Phase three: crossings split both items, pair by pair in order (the
  // order in which an item gains its points decides ties when they are
  // sorted); the fast path skips pairs whose boxes are apart.
  n = items.length();
  std::vector<CPlanBox> boxes(n);
  for (int i = 0; i < n; ++i) boxes[i].Set(items[i].m_start, items[i].m_end, margin / 2);
  progress.Open("分析<三>...", double(n - 2) * double(n - 1) / 2.0);
  // The meter counts the pairs of items in use; the fast path takes the
  // pairs whose boxes meet from the grid's cells, in the same order, and
  // moves the meter over the others (used[k]: items in use below k).
  std::vector<int> used(size_t(n) + 1, 0), near;
  for (int i = 0; i < n; ++i) used[i + 1] = used[i] + (items[i].m_nKind != 0 ? 1 : 0);
  CItemCells cells(lo, cw, ch, columns, rows, m_bPlain ? 0 : n);
  for (int i = 0; i < n && !m_bPlain; ++i)
    if (items[i].m_nKind != 0) cells.File(i, boxes[i]);
  for (int i = 0; i < n; ++i) {
    if (items[i].m_nKind == 0) continue;
    if (m_bPlain) {
      near.clear();
      for (int j = i + 1; j < n; ++j) near.push_back(j);
    } else {
      cells.Near(boxes[i], i, near);
    }
    int last = i;  // the pairs (i, up to last) are counted
    for (int j : near) {
      if (items[j].m_nKind == 0) continue;
      if (!m_bPlain && !boxes[i].Meets(boxes[j])) continue;
      progress.Advance(used[j + 1] - used[last + 1]);
      last = j;
      if (Broken()) return false;
      AcGeLineSeg3d si(items[i].m_start, items[i].m_end), sj(items[j].m_start, items[j].m_end);
      AcGePoint3d x;
      if (!si.intersectWith(sj, x, gtol)) continue;
      SplitAtCrossing(items[i], items[j], x, gtol);
    }
    progress.Advance(used[n] - used[last + 1]);
  }

  progress.Open("分析<四>...", n);
  for (int i = 0; i < n; ++i) {
    progress.Tick();
    if (items[i].m_nKind != 0) items[i].SortPoints();
  }

  // Phase five: each cell's sub-segments (in item order) make its regions,
  // each recorded with its first ring and that ring's interior point. The
  // fast path files every sub-segment under the cells its midpoint may
  // belong to before the exact test, and forms the faces of a block of cells
  // on every core.
  auto record = [this](AcDbRegion* region) {
    CRingList rings;
    GetBrepLoopRings(region, rings);
    if (rings.isEmpty()) {
      delete region;
      return;
    }
    CMicroRegion micro;
    micro.m_pRegion = region;
    GetPolygonInteriorPoint(micro.m_ptInterior, rings[0]);
    m_micro.append(micro);
    m_first.append(rings[0]);
  };
  progress.Open("分析<五>...", m_bPlain ? double(columns) * rows * n : double(columns) * rows);
  if (!m_bPlain) {
    return TakeCellFaces(items, lo, cw, ch, columns, rows, [&](int, const CCellFaces& cf) {
      progress.Tick();
      if (Broken()) return false;
      for (const geregion::Region& face : cf.faces) record(NewRegion(face));
      return true;
    });
  }
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      const AcGePoint3d a(lo.x + c * cw, lo.y + r * ch, 0), b(a.x + cw, a.y + ch, 0);
      const AcGePoint3d box[5] = {a, AcGePoint3d(b.x, a.y, 0), b, AcGePoint3d(a.x, b.y, 0), a};
      AcDbVoidPtrArray lines;
      for (int i = 0; i < n; ++i) {
        const CSegmentItem& item = items[i];
        if (item.m_nKind == 0) continue;
        for (int k = 0; k + 1 < item.m_points.length(); ++k) {
          progress.Tick();
          if (Broken()) {
            for (int l = 0; l < lines.length(); ++l) delete static_cast<AcDbLine*>(lines[l]);
            return false;
          }
          const AcGePoint3d p = item.m_points[k], q = item.m_points[k + 1];
          if (CellTakesMidpoint(GetMidPt(p, q), a, b, box)) lines.append(new AcDbLine(p, q));
        }
      }
      AcDbVoidPtrArray regions;
      AcDbRegion::createFromCurves(lines, regions);
      for (int l = 0; l < lines.length(); ++l) delete static_cast<AcDbLine*>(lines[l]);
      for (int i = 0; i < regions.length(); ++i) record(static_cast<AcDbRegion*>(regions[i]));
    }
  }
  return true;
}

bool CSamplePointCells::Overlaps() {
  const int n = m_micro.length();
  CPhaseProgress progress;
  progress.Open("预处理...", n);
  if (m_bPlain) {
    for (int a = 0; a < n; ++a) {
      progress.Tick();
      for (int b = 0; b < n; ++b) {
        if (Broken()) return false;
        if (a == b || m_micro[a].m_pRegion == nullptr || m_micro[b].m_pRegion == nullptr) continue;
        if (!kdPtInArea(m_micro[b].m_ptInterior, m_first[a], false)) continue;
        const double areaA = AreaOf(m_micro[a].m_pRegion), areaB = AreaOf(m_micro[b].m_pRegion);
        if (areaA > areaB)
          m_micro[a].m_bInUse = 0;
        else
          m_micro[b].m_bInUse = 0;
      }
    }
    return true;
  }
  // Only a ring's box can hold a point inside it; each pair clears a flag
  // that no other pair sets again, so the pairs may come in any order. The
  // boxes are filed in the buckets of a grid over them all.
  std::vector<CPlanBox> boxes(n);
  std::vector<double> areas(n);
  CPlanBox all;
  bool any = false;
  for (int a = 0; a < n; ++a) {
    boxes[a].SetRing(m_first[a]);
    areas[a] = AreaOf(m_micro[a].m_pRegion);
    if (m_micro[a].m_pRegion == nullptr || m_first[a].isEmpty()) continue;
    if (!any) all = boxes[a];
    all.x0 = std::min(all.x0, boxes[a].x0), all.x1 = std::max(all.x1, boxes[a].x1);
    all.y0 = std::min(all.y0, boxes[a].y0), all.y1 = std::max(all.y1, boxes[a].y1);
    any = true;
  }
  if (!any) return true;
  const int side = std::max(1, int(std::sqrt(double(n))));
  const double bw = std::max(all.x1 - all.x0, 1e-9) / side, bh = std::max(all.y1 - all.y0, 1e-9) / side;
  auto column = [&](double x) { return std::min(side - 1, std::max(0, int((x - all.x0) / bw))); };
  auto row = [&](double y) { return std::min(side - 1, std::max(0, int((y - all.y0) / bh))); };
  std::vector<std::vector<int>> buckets(size_t(side) * side);
  for (int a = 0; a < n; ++a) {
    if (m_micro[a].m_pRegion == nullptr || m_first[a].isEmpty()) continue;
    for (int c = column(boxes[a].x0); c <= column(boxes[a].x1); ++c)
      for (int r = row(boxes[a].y0); r <= row(boxes[a].y1); ++r) buckets[size_t(c) * side + r].push_back(a);
  }
  for (int b = 0; b < n; ++b) {
    progress.Tick();
    if (Broken()) return false;
    if (m_micro[b].m_pRegion == nullptr) continue;
    const AcGePoint3d& p = m_micro[b].m_ptInterior;
    if (!all.Holds(p)) continue;
    for (int a : buckets[size_t(column(p.x)) * side + row(p.y)]) {
      if (a == b || !boxes[a].Holds(p)) continue;
      if (!kdPtInArea(p, m_first[a], false)) continue;
      if (areas[a] > areas[b])
        m_micro[a].m_bInUse = 0;
      else
        m_micro[b].m_bInUse = 0;
    }
  }
  return true;
}

bool CSamplePointCells::Durations(const CRingList& rings, const AcArray<int>& minutes,
                                  int startMin, int endMin, int step, bool total) {
  CAnalysisPointRecord record;
  record.m_nStartMin = startMin;
  record.m_nEndMin = endMin;
  record.m_nStep = step;
  const int n = m_micro.length();
  // The point tests are pure geometry: the fast path runs them on every
  // core, a block of micro-regions at a time, over the rings whose box
  // holds the point alone.
  std::unique_ptr<CRingIndex> index;
  if (!m_bPlain) index.reset(new CRingIndex(rings, minutes));
  const int block = m_bPlain ? 1 : 1024;
  std::vector<std::vector<int>> shaded(block);
  CPhaseProgress progress;
  progress.Open("计算...", n);
  for (int first = 0; first < n; first += block) {
    const int last = std::min(n, first + block);
    if (!m_bPlain) {
      RunPointsInParallel(last - first, 0, [&](INT_PTR from, INT_PTR to) {
        for (INT_PTR k = from; k < to; ++k) {
          const CMicroRegion& micro = m_micro[first + int(k)];
          if (micro.m_bInUse) index->Shaded(micro.m_ptInterior, shaded[k]);
        }
      });
    }
    for (int m = first; m < last; ++m) {
      progress.Tick();
      if (Broken()) return false;
      CMicroRegion& micro = m_micro[m];
      if (!micro.m_bInUse) continue;
      std::vector<int>& steps = shaded[m - first];
      if (m_bPlain) ShadedMinutes(micro.m_ptInterior, rings, minutes, steps);
      record.m_pt = micro.m_ptInterior;
      record.m_events.RemoveAll();
      for (int minute : steps) {
        CMinutePair pair(1, minute);
        record.m_events.Add(pair);
      }
      for (int minute : m_darkMinutes) {
        CMinutePair pair(1, minute);
        record.m_events.Add(pair);
      }
      record.ComputeDurations(true);
      micro.m_nDuration = total ? record.m_nTotalLit : record.m_nLongestLit;
    }
  }
  return true;
}

void CSamplePointCells::Sort() {
  // Stable order keeps the first ring beside its micro-region.
  std::vector<int> order(m_micro.length());
  for (int i = 0; i < m_micro.length(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](int x, int y) {
    return m_micro[x].m_nDuration < m_micro[y].m_nDuration;
  });
  AcArray<CMicroRegion> micro;
  CRingList first;
  for (int i : order) {
    micro.append(m_micro[i]);
    first.append(m_first[i]);
  }
  m_micro = micro;
  m_first = first;
}

bool CSamplePointCells::UniteLevels(AcDbRegion*& zone, int L, int span,
                                    const std::function<void(int, bool)>& draw) {
  CPhaseProgress progress;
  progress.Open("绘制...", m_micro.length());
  int next = 0;
  for (int v = L; v <= span; v += L) {
    std::vector<AcDbRegion*> level;  // the fast path's regions to unite
    bool added = false, broken = false;
    for (; next < m_micro.length() && m_micro[next].m_nDuration < v; ++next) {
      progress.Tick();
      if (Broken()) {
        broken = true;
        break;
      }
      CMicroRegion& micro = m_micro[next];
      if (micro.m_pRegion == nullptr) continue;
      if (micro.m_bInUse && micro.m_nDuration >= v - L) {
        added = true;
        if (!m_bPlain) {
          level.push_back(micro.m_pRegion);
          micro.m_pRegion = nullptr;
          continue;
        }
        if (zone == nullptr)
          zone = static_cast<AcDbRegion*>(micro.m_pRegion->clone());
        else
          zone->booleanOper(AcDb::kBoolUnite, micro.m_pRegion);
      }
      delete micro.m_pRegion;
      micro.m_pRegion = nullptr;
    }
    if (!broken) UniteAllInto(zone, level);
    for (AcDbRegion* region : level) delete region;
    if (broken) return false;
    draw(v, added);
  }
  return true;
}

// ---- the run ----

bool AdjustSamplePointPeriod(CAnalysisParams& params, int levelStep, int& span) {
  const int L = levelStep;
  if (L < params.m_nStep)
    params.m_nStep = L;
  else
    while (L % params.m_nStep != 0) ++params.m_nStep;
  if (params.m_nEndMinBj - params.m_nStartMinBj < L) {
    TellRefusal("\n有效日照时段太小，无法绘制日照等时线!", {});
    return false;
  }
  while ((params.m_nEndMinBj - params.m_nStartMinBj) % L != 0) --params.m_nEndMinBj;
  span = params.m_nEndMinBj - params.m_nStartMinBj;
  return true;
}

void RunSamplePointIsochrones() { RunSamplePointIsochronesIn(false); }

void RunSamplePointIsochronesIn(bool inRegion, bool plain) {
  PanelBackAtEnd back;
  if (confirmtamberstart() != RTNORM) return;
  if (checktamberpara() != RTNORM) return;

  // Level step.
  CString prompt;
  prompt.Format("\n等时线阶差(10 ~ 60)(分钟)<%d>:", 60);
  acedInitGet(6, nullptr);
  int L = 60;
  int rc = acedGetInt(prompt, &L);
  if (rc == RTNONE) L = 60;
  else if (rc != RTNORM) return ShowMainPanelWindow();
  L = ClampLevelStep(L);

  // Parameters, period, steps.
  CAnalysisParams params;
  if (!GetAnalysisParams(params)) {
    AfxMessageBox("\n 设置基础参数出错!", MB_OK | MB_ICONSTOP);
    return ShowMainPanelWindow();
  }
  const double tol = params.m_dUnitScale * 0.001;
  int span = 0;
  if (!AdjustSamplePointPeriod(params, L, span)) return ShowMainPanelWindow();
  CSolarStepArray steps;
  if (!BuildSolarStepTable(params, steps)) {
    AfxMessageBox("\n 设置太阳位置参数错误!", MB_OK | MB_ICONSTOP);
    return ShowMainPanelWindow();
  }
  CUIntArray colours;
  LoadHourColours(colours);

  // Selection.
  AcDbObjectIdArray selected;
  {
    // Roofs in the form the settings say, as every other run takes them.
    resbuf* filter = BuildObstructionFilter(params.m_bSimplifiedRoofs);
    ArxDbgSelSet set;
    ArxDbgSelSet::SelSetStatus status =
        set.userSelect("\n回车退出 / 请选择遮挡建筑物及屋顶:", nullptr, filter);
    acutRelRb(filter);
    if (status == ArxDbgSelSet::kSelected) set.asArray(selected);
  }
  if (selected.isEmpty()) {
    TellRefusal("\n没有选择遮挡建筑物!", {});
    return ShowMainPanelWindow();
  }

  // Receiving plane.
  double plane = 0.0;
  rc = GetTypedReal(TypedSize::kPlaneHeight, "\n受影面高度(米)<0.0>:", plane);
  if (rc == RTNONE) plane = 0.0;
  else if (rc != RTNORM) return ShowMainPanelWindow();
  params.m_dPlaneHeight = plane;

  // Region.
  AcGePoint3dArray area;
  if (inRegion) {
    const int kind = InputAnalysisRegion(area);
    if (kind == kRegionNone) return ShowMainPanelWindow();
    if (kind == kRegionRectangle && area.length() >= 2) {
      const AcGePoint3d p = area[0], q = area[1];
      MakeRectangleRing(p, q, area);
    }
  }

  TIME_0();
  TellProgress("\n开始分析，请稍候......\n");
  const int selector = (g_pMainDlg != nullptr && g_pMainDlg->m_nStatMode == 0) ? 10702 : 10701;

  // Obstructions.
  AcDbObjectIdArray buildingIds, roofIds;
  SplitRoofEntities(selected, buildingIds, roofIds);
  CShadowBuildingList buildings;
  for (int i = 0; i < buildingIds.length(); ++i) {
    CShadowBuilding b;
    if (b.LoadFromEntity(buildingIds[i])) buildings.append(b);
  }
  CRoofEdgeList scratch, roofs;
  ComputeEdgeFacings(buildingIds, scratch, int(params.m_dUnitScale), buildings);
  ExtractIrregularRoofs(roofIds, roofs);
  if (buildings.isEmpty() && roofs.isEmpty()) {
    AfxMessageBox("\n提取建筑物参数错误，程序结束!", MB_OK | MB_ICONSTOP);
    return ShowMainPanelWindow();
  }

  // Unit check over the outlines and the roof ends.
  AcGePoint3dArray all;
  for (int i = 0; i < buildings.length(); ++i) all.append(buildings[i].m_outline);
  for (int i = 0; i < roofs.length(); ++i) {
    if (roofs[i].m_bSloped) all.append(roofs[i].m_points);
    all.append(roofs[i].m_start);
    all.append(roofs[i].m_end);
  }
  AcGePoint3d lo(0, 0, 0), hi(0, 0, 0);
  GetPointListBounds(lo, hi, all);
  const AcGePoint3d centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
  if ((hi.x - lo.x > 10000 || hi.y - lo.y > 10000) && params.m_dUnitScale < 999) {
    const int answer = AfxMessageBox(kDrawingUnitWarning, MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL);
    if (answer == IDNO)
      params.m_dUnitScale = 1000;
    else if (answer != IDYES)
      return ShowMainPanelWindow();
  }
  const double unit = params.m_dUnitScale;

  // Around the centre.
  for (int i = 0; i < roofs.length(); ++i) roofs[i].Translate(centre.x, centre.y);
  for (int i = 0; i < buildings.length(); ++i) buildings[i].Translate(centre.x, centre.y);
  OffsetRing(centre.x, centre.y, area);

  // Layer.
  ActVars layerBack;
  RunEnd end;
  if (!CKDLayer::MakeLayer(kIsoLayer, 7, "continuous", -3.0)) {
    AfxMessageBox("\n创建图层错误!", MB_OK | MB_ICONSTOP);
    return end();
  }

  // Step shadows.
  StepShadows shadows;
  if (!BuildShadows(params, steps, buildings, roofs, inRegion ? &area : nullptr, shadows)) {
    CPhaseProgress::Close();
    return end();
  }
  if (!shadows.dark.isEmpty() && !shadows.dark.contains(0)) {
    CPhaseProgress::Close();
    TellResult("%s", kSunBelowHorizonText);
    return end();
  }

  // The all-day shadow Z; its outline is the 0-minute line.
  AcDbRegion* zone = nullptr;
  {
    {
      ActVars vars;
      vars.KeepSettings();
      KdUndoInit();
      KdUndoBegin();
      if (shadows.regions.isEmpty()) {
        KdUndoEnd();
        CPhaseProgress::Close();
        AfxMessageBox(kNoData, MB_OK | MB_ICONSTOP);
        return end();
      }
      // Shaded at every step but the last (shade at the end minute shortens no
      // lit run); a step without shadow leaves it empty.
      zone = IntersectLitSteps(shadows.steps, shadows.dark);
      if (!inRegion) DrawRings(zone, centre, IsochroneHourColour(colours, 0), selector, 0);
      KdUndoEnd();
    }
  }
  struct ZoneOwner {
    AcDbRegion*& z;
    ~ZoneOwner() { delete z; }
  } zoneOwner{zone};

  // Micro-regions.
  if (shadows.edges.isEmpty()) {
    CPhaseProgress::Close();
    AfxMessageBox(kNoData, MB_OK | MB_ICONSTOP);
    return end();
  }
  CSamplePointCells cells;
  cells.m_bPlain = plain;
  cells.m_darkMinutes = shadows.darkMinutes;
  if (!cells.Arrange(shadows.edges, unit, tol)) {
    CPhaseProgress::Close();
    if (cells.m_bTooLarge) AfxMessageBox(kSiteTooLargeText, MB_OK | MB_ICONSTOP);
    return end();
  }
  if (inRegion && !ConfirmMicroRegionCount(cells.m_micro.length())) {
    CPhaseProgress::Close();
    return end();
  }
  // Durations in the steps' own basis: in true solar time the step minutes
  // are shifted, so the period's ends are the first and last step minutes.
  const int first = steps.GetSize() > 0 ? int(steps[0].m_dMinute) : params.m_nStartMinBj;
  const int last = steps.GetSize() > 0 ? int(steps[steps.GetSize() - 1].m_dMinute) : params.m_nEndMinBj;
  if (!cells.Overlaps() ||
      !cells.Durations(shadows.rings, shadows.minutes, first, last, params.m_nStep, selector == 10701)) {
    CPhaseProgress::Close();
    return end();
  }
  cells.Sort();

  // Levels.
  bool broken = false;
  {
    ActVars vars;
    vars.KeepSettings();
    KdUndoInit();
    KdUndoBegin();
    broken = !cells.UniteLevels(zone, L, span, [&](int v, bool added) {
      if (!inRegion) {
        DrawRings(zone, centre, IsochroneHourColour(colours, v), selector, v);
      } else if (added) {
        if (AcDbRegion* cut = MakeRegionFromRing(area)) {
          zone->booleanOper(AcDb::kBoolIntersect, cut);
          delete cut;
        }
        OffsetRing(-centre.x, -centre.y, area);
        DrawRingsInArea(zone, area, centre, IsochroneHourColour(colours, v), selector, v);
        OffsetRing(centre.x, centre.y, area);
      }
    });
    CPhaseProgress::Close();
    KdUndoEnd();
  }
  colours.RemoveAll();
  if (!broken) TIME_1(true);
  end();
}
