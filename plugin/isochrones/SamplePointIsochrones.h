// Sample-point shadow-method isochrones (CMDMAPLINE and, restricted to a
// region the user chooses, DIVMAPLINE): the plane is cut into micro-regions
// by the step shadows' edges and a 20 m grid; each micro-region's interior
// point is tested against every step's shadow rings, and the isochrone of v
// minutes is the outline of the all-day shadow united with the micro-regions
// lit for less than v. Polylines on KD_RZ_SML, coloured by hour, tagged with
// their minutes (TAMBER_MAPLINE, 10701 or 10702, group 1070), grouped per
// value. No log entry.
//
// Coordinates stay in drawing units around the obstructions' centre; heights
// are metres; shadows are height x unit scale x cot(altitude) long.
#pragma once

#include <functional>
#include <vector>

#include "AnalysisParams.h"
#include "DurationRegions.h"

// Body of CMDMAPLINE (runs the panel's guards itself).
void RunSamplePointIsochrones();

// The interval adjusted to the level step and the Beijing end cut (in both
// time bases) until the span is a multiple of L; false (after the message)
// when the span is below L. span gets S.
bool AdjustSamplePointPeriod(CAnalysisParams& params, int levelStep, int& span);

// One run of either command; inRegion asks for the analysis region. plain:
// the plain loops instead of the fast ones (the same lines), for the
// benchmarks that time the two.
void RunSamplePointIsochronesIn(bool inRegion, bool plain = false);

// Micro-regions of the arrangement with the overlap pass and their
// durations; what the run's later steps use.
class CSamplePointCells {
 public:
  CSamplePointCells() {}
  ~CSamplePointCells();
  CSamplePointCells(const CSamplePointCells&) = delete;
  CSamplePointCells& operator=(const CSamplePointCells&) = delete;

  // Edges cut by a grid of cell (20 x unit) after the box grew by unit on
  // each side; every region a cell's pieces make is recorded. False on a
  // user break, or (m_bTooLarge) when the grid would be too large.
  bool Arrange(const CSegmentList& edges, double unit, double tol);
  // The larger of two micro-regions one of whose interior point lies in
  // the other (b on equal areas) leaves use. False on a user break.
  bool Overlaps();
  // Durations of the micro-regions in use from the step rings (inside an odd
  // number of one step's rings: shaded at that step) and the steps with the
  // sun below the horizon (m_darkMinutes: shaded everywhere). False on a
  // user break.
  bool Durations(const CRingList& rings, const AcArray<int>& minutes, int startMin, int endMin,
                 int step, bool total);
  // Ascending by duration.
  void Sort();
  // The levels v = L, 2L, ... up to span: the micro-regions below v are
  // visited in order (each deleted after its visit), those in use with a
  // duration from v - L on are united into zone (the all-day shadow; null
  // for none), and draw(v, whether any was) follows. The fast path unites a
  // level's regions cluster by cluster and then with zone, the plain one one
  // by one. False
  // on a user break (that level is not drawn).
  bool UniteLevels(AcDbRegion*& zone, int L, int span, const std::function<void(int, bool)>& draw);

  AcArray<CMicroRegion> m_micro;
  CRingList m_first;  // the first ring of each micro-region
  std::vector<int> m_darkMinutes;  // steps with the sun below the horizon
  // The plain pair and point loops instead of the fast ones (pairs and
  // rings found through grids, cell filing, every core); both give the same
  // micro-regions and the same meter.
  bool m_bPlain = false;
  bool m_bTooLarge = false;  // the grid had more cells than kMaxArrangementCells
};
