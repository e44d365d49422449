// Shadow-method duration regions: per-step shadow regions of the
// obstructions, the plane cut into micro-regions of uniform shadow history
// (shadow edges and a 35-unit grid), the duration and level of every
// micro-region, and the line sets that bound the ground below each level.
//
// Coordinates are the runs' internal ones: x and y in millimetres around the
// obstructions' centre, heights in metres, unit scale 1000. Regions made here
// are never added to the drawing; their owners delete them.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "AnalysisParams.h"
#include "GeRegion.h"
#include "RingTests.h"
#include "SegmentRoutines.h"
#include "ShadowBuilding.h"

class CMicroRegion {
 public:
  CMicroRegion() : m_pRegion(nullptr), m_ptInterior(0, 0, 0), m_nDuration(0), m_bInUse(1) {}
  AcDbRegion* m_pRegion;
  AcGePoint3d m_ptInterior;
  int m_nDuration;
  int m_bInUse;
};

class CIsochroneLevel {
 public:
  CIsochroneLevel() : m_nMinutes(0), m_regions(0, 8) {}
  void Init(int minutes) {
    m_nMinutes = minutes;
    m_regions.removeAll();
  }
  void Clear() { m_regions.removeAll(); }
  int m_nMinutes;
  CRegionPtrList m_regions;  // not owned: the micro-regions own them
};

// A closed lightweight polyline through the ring made into a region (the
// first one), or null.
AcDbRegion* MakeRegionFromRing(const AcGePoint3dArray& ring);
// Closed box test in plan; the int plays no part.
bool IsPointInBox(AcGePoint3d p, AcGePoint3d min, AcGePoint3d max, int unused = 0);
// Subtracts (dx, dy) from every point / from the point.
void OffsetRing(double dx, double dy, AcGePoint3dArray& ring);
void OffsetPoint(double dx, double dy, AcGePoint3d& p);

// Plan box of a segment or ring, for quick rejection in the pair and point
// loops.
struct CPlanBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The segment's box grown by margin on every side.
  void Set(const AcGePoint3d& a, const AcGePoint3d& b, double margin);
  void SetRing(const AcGePoint3dArray& ring);
  bool Meets(const CPlanBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
  bool Holds(const AcGePoint3d& p) const { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; }
};
// Items (segments or rings) filed under the cells of a grid that their boxes
// meet, so that the items whose boxes may meet a box or hold a point are
// found among its cells' items instead of among all of them.
class CItemCells {
 public:
  CItemCells(const AcGePoint3d& lo, double cw, double ch, int columns, int rows, int items)
      : m_lo(lo), m_cw(cw), m_ch(ch), m_columns(columns), m_rows(rows),
        m_cells(size_t(columns) * rows), m_seen(size_t(items), -1) {}
  // Files the item under every cell its box meets (again after the box grew).
  void File(int item, const CPlanBox& box);
  // The items above `after` filed under a cell that the box meets, each
  // once, in ascending order: every item whose box meets the box is among
  // them (the boxes' common points lie in such a cell).
  void Near(const CPlanBox& box, int after, std::vector<int>& out);
  // The items filed under the point's cell (ascending, each once if filed
  // once): every item whose box holds the point is among them.
  const std::vector<int>& At(const AcGePoint3d& p) const {
    return m_cells[size_t(Column(p.x)) * m_rows + Row(p.y)];
  }

 private:
  int Column(double x) const;
  int Row(double y) const;
  AcGePoint3d m_lo;
  double m_cw, m_ch;
  int m_columns, m_rows;
  std::vector<std::vector<int>> m_cells;
  std::vector<int> m_seen;
};
// IsPointInPolygonByRay for many points on one long ring: the ring's edges
// filed by horizontal slabs, and a point's crossings counted over the edges
// of its slab alone, by the same rule and arithmetic (an edge counts when one
// end lies above the point and the other not, and it meets the ray to the
// right), so the same answers. The edges that run through a slab are sorted
// left to right, so that those clear of the point are counted without a test.
// Short rings are tested as they are. The ring must outlive the object.
class CRingRay {
 public:
  explicit CRingRay(const AcGePoint3dArray& ring);
  bool Holds(const AcGePoint3d& point) const;

 private:
  struct CThrough {
    double x0, x1;  // its x over the slab, widened
    int edge;
  };
  static const int kShort = 32;
  int Slab(double y) const;
  bool Crosses(int edge, const AcGePoint3d& point) const;
  const AcGePoint3dArray& m_ring;
  CPlanBox m_box;
  int m_slabs = 0;
  double m_height = 1;
  std::vector<std::vector<int>> m_partial;        // per slab: edges tested
  std::vector<std::vector<CThrough>> m_through;   // per slab: edges through it, left to right
};
// The most cells an arrangement's grid may have: a million cells of 35 m
// cover a square of 35 km, far beyond any site, and stay within what the
// cell table and its int indices hold.
const double kMaxArrangementCells = 1e6;
// Columns and rows of the grid of cells of the given size over the box
// (int(width / cell) + 1 each); false when the counts are not finite or make
// more than kMaxArrangementCells cells.
bool ArrangementGrid(double width, double height, double cell, int& columns, int& rows);
// The message of a run whose arrangement's grid would be too large.
extern const char* const kSiteTooLargeText;

// Segments whose boxes, each grown by half of this, are apart can neither
// overlap nor cross within the equal-point tolerance tol.
double SegmentPairMargin(double tol);
// Both items split at their crossing x. Where x is an end of one of them
// (within the tolerance), that one stays whole and the other is split at
// that end itself, so that the pieces meet exactly and no piece is left
// loose (an end a tolerance short of the line it stops at).
void SplitAtCrossing(CSegmentItem& a, CSegmentItem& b, const AcGePoint3d& x, const AcGeTol& tol);
// Whether a sub-segment's midpoint belongs to the cell a-b (box: its closed
// outline): in the closed box or on one of its sides.
bool CellTakesMidpoint(const AcGePoint3d& mid, const AcGePoint3d& a, const AcGePoint3d& b,
                       const AcGePoint3d box[5]);
// The sub-segments (item, k) of the items in use, in item order, filed under
// every cell (index column x rows + row of the grid from lo) that their
// midpoint may belong to; CellTakesMidpoint decides.
void FileSubSegmentsByCell(const AcArray<CSegmentItem>& items, const AcGePoint3d& lo, double cw,
                           double ch, int columns, int rows,
                           std::vector<std::vector<std::pair<int, int>>>& out);

// One cell's pieces (the filed sub-segments whose midpoint it takes, in
// filing order) and the faces that createFromCurves makes of them (ok false
// when it makes none).
struct CCellFaces {
  std::vector<std::pair<AcGePoint3d, AcGePoint3d>> pieces;
  std::vector<geregion::Region> faces;
  bool ok = false;
};
// Every cell of the grid from lo in order (index column x rows + row), its
// faces formed from the sub-segments filed under it, a block of cells at a
// time on every core (pure geometry: the same faces as createFromCurves on
// the cell's lines); take(cell, faces) answers false to stop there. False
// when it stopped.
bool TakeCellFaces(const AcArray<CSegmentItem>& items, const AcGePoint3d& lo, double cw, double ch,
                   int columns, int rows, const std::function<bool(int, const CCellFaces&)>& take);
// A region entity holding the face (the caller owns it).
AcDbRegion* NewRegion(const geregion::Region& face);

// A point inside the face of the rings (the first its outer ring, the others
// its holes): the middle of the first stretch of the outer ring's middle
// line inside it; the answer of GetPolygonInteriorPoint for one ring. 0 when
// the line finds no stretch.
int RegionInteriorPoint(const CRingList& rings, AcGePoint3d& out);
// The faces that createFromCurves makes of one cell's lines: a face that
// holds another (an island of lines touching nothing else, which the face
// around it does not leave out) loses it, so that every point of the cell
// lies in one face.
// Plain: every pair tested; otherwise a pair whose outer box misses the
// other's point is passed over (the same faces either way).
void HoleNestedFaces(CRegionPtrList& faces, bool plain = false);

// The engine's GetRegionBoundaryLines (mode 1: the lines into out, nulls
// kept) and CancelSharedLines, each line looked up among those whose start
// lies in the cells around the ends instead of through the whole list; the
// same first match, so the same lines. Plain: the engine's own routines.
void RegionBoundaryLines(CRegionPtrList& regions, CLineList& out, double tol, bool plain);
void CancelSharedBoundaryLines(const CLineList& a, CLineList& b, double tol, bool plain);

// Status-bar meter of one phase, moved every 1/100 of its work.
class CPhaseProgress {
 public:
  void Open(const char* text, double total);
  void Tick() {
    if (++m_dCounter == m_dNext) Step();
  }
  // As many Ticks at once: the meter passes the same positions.
  void Advance(double count);
  static void Close();

 private:
  void Step();
  double m_dDivisor = 1;
  double m_dCounter = 0;
  double m_dNext = 1;  // the count at which the meter moves next
  int m_nPos = 0;
};

// What the step shadows leave for the later phases.
class CStepShadows {
 public:
  CStepShadows() {}
  ~CStepShadows() { Free(); }
  CStepShadows(const CStepShadows&) = delete;
  CStepShadows& operator=(const CStepShadows&) = delete;
  void Free();

  // Whether the sun is below the horizon at every step / at some step.
  bool AllDark() const;
  bool AnyDark() const;

  CRegionPtrList m_regions;  // one per step that casts a shadow, in step order
  CRegionPtrList m_steps;    // one per time step: its region in m_regions, or null
  AcArray<int> m_dark;       // one per time step: 1 when the sun is below the horizon
  CSegmentList m_edges;      // every boundary edge of those regions
  CRingList m_rings;         // ring table: the rings,
  AcArray<int> m_minutes;    // the step minute of each ring
  AcArray<int> m_holes;      // and 1 for a hole ring
};

// Records one step's shadow region (taken over): its edges, its rings with
// their hole flags (rings ordered by area, a ring inside an odd number of
// larger ones is a hole) and the step minute.
void AddStepRegion(CStepShadows& out, AcDbRegion* region, int minute);
// Records a time step that casts no shadow.
void AddEmptyStep(CStepShadows& out);
// Records a time step with the sun below the horizon: it lights nothing, as
// if its shadow were the whole plane; it has no region, edges or rings.
void AddDarkStep(CStepShadows& out);

// The message of a run whose every step has the sun below the horizon: all
// ground gets 0 minutes, so there is no line to draw.
extern const char* const kSunBelowHorizonText;

// The regions apart: groups (indices in ascending order, the groups by their
// first index) of the regions whose sides cross or come within a small margin
// of each other, or that lie one within the other, directly or through
// others. Regions of different groups share no point. A null or empty region
// goes with the first.
std::vector<std::vector<int>> ApartGroups(const std::vector<const AcDbRegion*>& regions);
// The largest group that UniteApartGroups folds one region at a time.
const size_t kGroupBlock = 16;
// The regions of the list united (the list emptied, the regions taken over;
// null for none or a failed operation). Each group of ApartGroups is folded
// alone, in list order, one region at a time up to kGroupBlock and pairwise
// beyond (FoldPairwise), and the groups' unions joined in one pass: a fold
// meets no region of another group and the groups' rings are the same to
// the last bit in the final pass, so for groups up to kGroupBlock the same
// region as the plain fold; beyond, crossings may move by the grid of the
// Boolean operations. The cost grows with the groups' sizes times their log
// instead of the list's square. Plain: UniteRegionList on the whole list.
AcDbRegion* UniteApartGroups(CRegionPtrList& regions, bool plain = false);

// Step shadows of all obstructions, step by step. False on a user break
// (what was built stays in out). Minimum area: minArea. Plain: the
// obstructions' shadows of a step united as one list (UniteApartGroups).
bool BuildStepShadows(const CAnalysisParams& params, const CSolarStepArray& steps,
                      const CShadowBuildingList& buildings, const CRoofEdgeList& roofs,
                      double minArea, CStepShadows& out, bool plain = false);

// The region whose boundary is the 0-minute isochrone / the whole-period
// outline over the time steps but the last (a step without shadow counts);
// null when it is empty or a Boolean operation fails. A dark step shades
// everything: it takes nothing from the intersection (null when every step
// is dark: the whole plane has 0 minutes) and leaves no ground lit the whole
// period.
AcDbRegion* ZeroMinuteRegion(const CStepShadows& shadows);
AcDbRegion* WholePeriodRegion(const CStepShadows& shadows);
// The same folds over one entry per time step (null: no shadow) with the
// steps' dark flags (1: the sun below the horizon).
AcDbRegion* IntersectLitSteps(const CRegionPtrList& steps, const AcArray<int>& dark);
AcDbRegion* UniteLitSteps(const CRegionPtrList& steps, const AcArray<int>& dark);

enum DurationStatus {
  kDurationsDone,
  kDurationsNoEdges,     // no shadow edge at all
  kDurationsUnformable,  // a cell whose lines form no region
  kDurationsTooLarge,    // a grid of more cells than kMaxArrangementCells
  kDurationsBreak,       // user break
};

// Micro-regions with their durations and levels, and the level line sets.
class CDurationRegions {
 public:
  // selector 10701: total lit minutes, 10702: the longest lit run.
  CDurationRegions(const CAnalysisParams& params, const CSolarStepArray& steps, int selector,
                   int levelStep, int span);
  ~CDurationRegions();
  CDurationRegions(const CDurationRegions&) = delete;
  CDurationRegions& operator=(const CDurationRegions&) = delete;

  // Arrangement, micro-regions, durations and levels.
  DurationStatus Compute(const CStepShadows& shadows);

  // Index of the last level (levels 0 .. LastLevel hold v = 0, L, ..., <= S).
  int LastLevel() const { return m_levels.length() - 1; }
  // Level index of a duration; -1 for none (at least (last - 1) x L).
  int LevelOf(int duration) const;

  // Level 0's boundary (start) and then, level by level, the boundary of
  // all micro-regions below j x L. The lists hold new lines (null entries
  // skipped) owned by this object.
  void StartLevelLines();
  void NextLevelLines(int j);
  const CLineList& CurrentLines() const { return m_current; }

  const AcArray<CMicroRegion>& MicroRegions() const { return m_micro; }
  const AcArray<CIsochroneLevel>& Levels() const { return m_levels; }
  int CellColumns() const { return m_nColumns; }
  int CellRows() const { return m_nRows; }

  // The plain pair and cell loops instead of the fast ones (box tests,
  // sub-segments filed by cell); both give the same micro-regions.
  bool m_bPlain = false;

 private:
  DurationStatus Arrange(const CStepShadows& shadows);
  DurationStatus FormMicroRegions();
  DurationStatus AssignDurations(const CStepShadows& shadows);

  const CAnalysisParams& m_params;
  const CSolarStepArray& m_steps;
  int m_nSelector;
  int m_nLevelStep;
  int m_nSpan;
  AcArray<CSegmentItem> m_items;
  AcGePoint3d m_min, m_max;
  int m_nColumns = 0, m_nRows = 0;
  AcArray<CMicroRegion> m_micro;
  AcArray<CIsochroneLevel> m_levels;
  CLineList m_previous, m_current;
};

void FreeLines(CLineList& lines);
