/*
 * Draws contour lines of a minutes statistic around one grid node at a time. TraceGridIsochrones
 * takes from CountLevelsToTrace the levels lying between the node and its higher link neighbours.
 * For each level it collects where the links are crossed, drawing corner segments between those
 * crossings, and then joins them to the crossings of neighbours in the same or a lower band,
 * closest pair first. A node of value zero has level 0 traced through node positions instead. Mark
 * lists in the grid nodes carry what was drawn from call to call.
 */
#include "GridTracer.h"

#include <cmath>

#include "DrawingRoutines.h"
#include "ResultLineRecords.h"
#include "TamberNames.h"
#include "acutads.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

const int kLinkDi[4] = {0, 1, 0, -1};
const int kLinkDj[4] = {1, 0, -1, 0};
// Link k is direction 2k, so even directions are links and odd ones diagonals. TraceGridIsochrones
// tests that parity and TraceZeroIsochrone uses fixed numbers, so the tables must keep this order.
const int kDirDi[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int kDirDj[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// Index in CSamplePoint::m_lists of mark list n (1 to 9).
inline CEngineUIntArray& Marks(CSamplePoint& p, int n) { return p.m_lists[n - 1]; }

double PlanAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  ads_point a = {from.x, from.y, from.z}, b = {to.x, to.y, to.z};
  return acutAngle(a, b);
}

CSamplePoint* Neighbour(const CGridTrace& t, const CSamplePoint& node, int di, int dj) {
  return t.NodeAt(node.m_nRow + di, node.m_nCol + dj);
}

// Fills list with the level's crossings on the links to higher neighbours and draws the corner
// segments joining them. twoSided means that two opposite links are crossed.
bool CollectCrossings(const CGridTrace& t, CSamplePoint& node, int level, int colour,
                      AcGePoint3dArray& list, bool& twoSided) {
  list.removeAll();
  twoSided = false;
  const int li = level / t.interval;
  if (li >= t.levels->GetSize()) return false;
  // List 9 only stops repeated drawing; the crossings are still collected, since later visits need
  // them.
  const bool draw = !ListContainsValue(Marks(node, 9), level);

  AcGePoint3d cE, cW, cN, cS;
  const bool hasE = FindLinkCrossing(t, node, 0, level, cE);
  const bool hasW = FindLinkCrossing(t, node, 2, level, cW);
  const bool hasN = FindLinkCrossing(t, node, 3, level, cN);
  const bool hasS = FindLinkCrossing(t, node, 1, level, cS);
  twoSided = (hasE && hasW) || (hasN && hasS);

  if (hasE || hasW) {
    const bool has[2] = {hasE, hasW};
    const AcGePoint3d* horiz[2] = {&cE, &cW};
    const bool hasV[2] = {hasN, hasS};
    const AcGePoint3d* vert[2] = {&cN, &cS};
    bool first = true;
    for (int h = 0; h < 2; ++h) {
      if (!has[h]) continue;
      list.append(*horiz[h]);
      for (int v = 0; v < 2; ++v) {
        if (!hasV[v]) continue;
        if (draw) {
          CIsochroneSegment seg = {*horiz[h], *vert[v], t.selector, level, colour};
          (*t.levels)[li].append(DrawIsochroneSegment(seg));
        }
        // With all four links crossed the outer loop runs twice and draws four segments, but the
        // vertical points must enter the list once, giving E, N, S, W.
        if (first) list.append(*vert[v]);
      }
      first = false;
    }
  } else {
    if (hasN) list.append(cN);
    if (hasS) list.append(cS);
  }
  if (list.length() == 0) return false;
  if (draw) Marks(node, 9).Add(static_cast<unsigned>(level));
  return true;
}

}  // namespace

CSamplePoint* CGridTrace::NodeAt(int i, int j) const {
  if (i < 0 || i >= rows || j < 0 || j >= columns || !grid) return nullptr;
  if (i >= grid->GetSize() || j >= (*grid)[i].GetSize()) return nullptr;
  CSamplePoint& p = (*grid)[i][j];
  if (p.m_nRow == -1 || p.m_nCol == -1) return nullptr;
  return &p;
}

int CGridTrace::Value(const CSamplePoint& node) const {
  return selector == kSelectorLongest ? node.m_nLongestLit : node.m_nTotalLit;
}

// Integer division: with an interval of 60, 119 minutes is band 1 and 120 is band 2. The interval
// must not be zero; TraceGridIsochrones refuses values below 1.
int CGridTrace::Band(const CSamplePoint& node) const { return Value(node) / interval; }

bool CGridTrace::IsHigher(const CSamplePoint& b, const CSamplePoint& a) const {
  // The second test lets a zero node see a neighbour of 30 minutes as higher at interval 60,
  // though both are in band 0; level 0 would otherwise not be traced there.
  return Band(b) > Band(a) || (Value(a) == 0 && Value(b) > 0);
}

bool ListContainsValue(const CArray<UINT, UINT>& list, int value) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (static_cast<int>(list[i]) == value) return true;
  return false;
}

AcDbObjectId DrawIsochroneSegment(CIsochroneSegment segment) {
  AcDbObjectId id;
  MakeLine(segment.start, segment.end, id, segment.colour);
  SetLayer(id, KD_RZ_SML);
  // A failed write leaves the line in place, and its id is returned all the same.
  WriteIsochroneMinutes(id, segment.selector, segment.level);
  return id;
}

bool WriteIsochroneMinutes(const AcDbObjectId& id, int selector, int minutes) {
  const KdXdataItem<int>* record = IsochroneMinutesRecord(selector);
  CString why;
  if (record != nullptr && KdWriteXdataItem(*record, id, minutes, &why)) return true;
  TellFailure(PrintedText("\n等时线<%s>的时长 %d 分钟数据有误，未写入！", (LPCSTR)HandleText(id), minutes));
  return false;
}

// Gives the first level above the node and how many levels reach its highest link neighbour. At
// interval 60, a node of 30 beside 150 yields 60 and 120 (first 60, count 2); a node of 0 beside
// 120 yields 0, 60 and 120, the extra one being level 0 itself.
bool CountLevelsToTrace(const CGridTrace& t, const CSamplePoint& node, int& count, int& first) {
  const int v = t.Value(node);
  const int base = v / t.interval;
  count = 0;
  first = v == 0 ? 0 : (base + 1) * t.interval;
  for (int k = 0; k < 4; ++k) {
    const CSamplePoint* nb = Neighbour(t, node, kLinkDi[k], kLinkDj[k]);
    if (!nb || !t.IsHigher(*nb, node)) continue;
    int n = t.Value(*nb) / t.interval - base + (v == 0 ? 1 : 0);
    count = std::max(count, n);
  }
  return count != 0;
}

bool InterpolateLevelPoint(int level, const AcGePoint3d& p1, const AcGePoint3d& p2, int w1, int w2,
                           AcGePoint3d& out) {
  if (level < std::min(w1, w2) || level > std::max(w1, w2) || w1 == w2) return false;
  if (level == w2) {
    out = p2;
    return true;
  }
  // Both orders of the ends measure from the lower one. For level 60 between 0 and 120 minutes, 4
  // units apart, t is 60 * 4 / 120 = 2.
  const AcGePoint3d& pa = w1 < w2 ? p1 : p2;
  const AcGePoint3d& pb = w1 < w2 ? p2 : p1;
  const int va = std::min(w1, w2), vb = std::max(w1, w2);
  double t = double(level - va) * GetDist2d(pa, pb) / double(vb - va);
  Polar(pa, PlanAngle(pa, pb), t, out);
  return true;
}

bool FindLinkCrossing(const CGridTrace& t, const CSamplePoint& node, int link, int level,
                      AcGePoint3d& out) {
  const CSamplePoint* nb = Neighbour(t, node, kLinkDi[link], kLinkDj[link]);
  if (!nb || !t.IsHigher(*nb, node)) return false;
  return InterpolateLevelPoint(level, node.m_pt, nb->m_pt, t.Value(node), t.Value(*nb), out);
}

bool CollectNodeCrossings(const CGridTrace& t, CSamplePoint& node, int level, int colour,
                          AcGePoint3dArray& crossings) {
  bool twoSided = false;
  return CollectCrossings(t, node, level, colour, crossings, twoSided);
}

bool CollectNeighbourCrossings(const CGridTrace& t, CSamplePoint& nb, int level, int colour,
                               AcGePoint3dArray& crossings, bool& twoSided) {
  return CollectCrossings(t, nb, level, colour, crossings, twoSided);
}

bool HasHigherNeighbour(const CGridTrace& t, const CSamplePoint& node) {
  for (int k = 0; k < 4; ++k) {
    const CSamplePoint* nb = Neighbour(t, node, kLinkDi[k], kLinkDj[k]);
    if (nb && t.IsHigher(*nb, node)) return true;
  }
  return false;
}

namespace {
// Shared test of the three searches below: the neighbour in direction d must meet cond and have a
// higher link neighbour of its own, without which it has no crossings to join. row and column stay
// untouched on false.
template <class Condition>
bool FindNeighbour(const CGridTrace& t, const CSamplePoint& node, int d, int& row, int& column,
                   Condition cond) {
  if (d < 0 || d > 7) return false;
  const CSamplePoint* nb = Neighbour(t, node, kDirDi[d], kDirDj[d]);
  if (!nb || !cond(*nb) || !HasHigherNeighbour(t, *nb)) return false;
  row = nb->m_nRow;
  column = nb->m_nCol;
  return true;
}
}  // namespace

bool FindLowerNeighbour(const CGridTrace& t, const CSamplePoint& node, int d, int& row,
                        int& column) {
  return FindNeighbour(t, node, d, row, column,
                       [&](const CSamplePoint& nb) { return t.Band(nb) <= t.Band(node); });
}

bool FindSameBandNeighbour(const CGridTrace& t, const CSamplePoint& node, int d, int& row,
                           int& column) {
  return FindNeighbour(t, node, d, row, column,
                       [&](const CSamplePoint& nb) { return t.Band(nb) == t.Band(node); });
}

bool FindNeighbourBelowLevel(const CGridTrace& t, const CSamplePoint& node, int d, int level,
                             int& row, int& column) {
  return FindNeighbour(t, node, d, row, column,
                       [&](const CSamplePoint& nb) { return t.Value(nb) < level; });
}

// Moves the closest pair out of the lists, so a second call finds the next pair. On equal
// distances the first one found stays.
bool TakeClosestCrossingPair(AcGePoint3dArray& a, AcGePoint3dArray& b, AcGePoint3d& pa,
                             AcGePoint3d& pb) {
  if (a.length() == 0 || b.length() == 0) return false;
  double best = 0;
  bool have = false;
  for (int i = 0; i < a.length(); ++i) {
    for (int j = 0; j < b.length(); ++j) {
      double d = GetDist2d(a[i], b[j]);
      // Touching points end the search with both lists unchanged, though pa and pb may already
      // have been overwritten.
      if (std::fabs(d) < 0.00001) return false;
      if (!have || d < best) {
        best = d;
        pa = a[i];
        pb = b[j];
        have = true;
      }
    }
  }
  for (int i = 0; i < a.length(); ++i)
    if (a[i].isEqualTo(pa)) {
      a.removeAt(i);
      break;
    }
  for (int j = 0; j < b.length(); ++j)
    if (b[j].isEqualTo(pb)) {
      b.removeAt(j);
      break;
    }
  return true;
}

bool MarkConnection(CSamplePoint& node, CSamplePoint& nb, const AcGePoint3d& from,
                    const AcGePoint3d& to, int level) {
  const double a = PlanAngle(from, to);
  const double eps = 0.0001;
  // The two list numbers differ by 4, as the neighbour sees the connection in the opposite
  // direction. For a = 0.5 the node uses list 2 and the neighbour list 6, so the neighbour finds
  // the way back already marked.
  int mine = 0, theirs = 0;
  if (a < eps)
    mine = 3, theirs = 7;
  else if (a > 0 && a < M_PI / 2)
    mine = 2, theirs = 6;
  else if (std::fabs(a - M_PI / 2) < eps)
    mine = 1, theirs = 5;
  else if (a > M_PI / 2 && a < M_PI)
    mine = 8, theirs = 4;
  else if (std::fabs(a - M_PI) < eps)
    mine = 7, theirs = 3;
  else if (a > M_PI && a < 3 * M_PI / 2)
    mine = 6, theirs = 2;
  else if (std::fabs(a - 3 * M_PI / 2) < eps)
    mine = 5, theirs = 1;
  else if (a > 3 * M_PI / 2 && a < 2 * M_PI)
    mine = 4, theirs = 8;
  else
    return false;
  if (ListContainsValue(Marks(node, mine), level)) return true;
  Marks(node, mine).Add(static_cast<unsigned>(level));
  Marks(nb, theirs).Add(static_cast<unsigned>(level));
  return false;
}

void TraceZeroIsochrone(const CGridTrace& t, CSamplePoint& node, int colour) {
  if (t.levels->GetSize() == 0) return;
  bool found[8] = {};
  auto tryDirection = [&](int d) {
    int r = 0, c = 0;
    if (!FindSameBandNeighbour(t, node, d, r, c)) return;
    CSamplePoint& nb = (*t.grid)[r][c];
    // Band 0 also holds values from 1 to interval - 1, and level 0 must not run through those
    // nodes.
    if (t.Value(nb) != 0) return;
    // Set before the mark check, so a link drawn earlier still suppresses the diagonals beside it.
    found[d] = true;
    if (MarkConnection(node, nb, node.m_pt, nb.m_pt, 0)) return;
    CIsochroneSegment seg = {node.m_pt, nb.m_pt, t.selector, 0, colour};
    (*t.levels)[0].append(DrawIsochroneSegment(seg));
  };
  // The order matters: a diagonal is tried only after both links beside it, and only when neither
  // was found.
  tryDirection(0);
  tryDirection(2);
  if (!found[0] && !found[2]) tryDirection(1);
  tryDirection(4);
  if (!found[4] && !found[2]) tryDirection(3);
  tryDirection(6);
  if (!found[4] && !found[6]) tryDirection(5);
  if (!found[0] && !found[6]) tryDirection(7);
}

bool TraceGridIsochrones(CSamplePoint* node, int selector, int interval, CUIntArray* hourColours,
                         CSampleGrid* grid, int rows, int columns, CLevelIdArray* levels) {
  if (!node || !grid || !levels || !hourColours || interval < 1) return false;
  if (node->m_nRow == -1 || node->m_nCol == -1) return false;
  const CGridTrace t = {selector, interval, hourColours, grid, rows, columns, levels};
  const int v = t.Value(*node);
  int count = 0, first = 0;
  if (!CountLevelsToTrace(t, *node, count, first)) return false;

  for (int k = 0; k < count; ++k) {
    const int level = first + k * interval;
    const int hour = level / 60;
    const int colour = hour < hourColours->GetSize() ? static_cast<int>((*hourColours)[hour]) : 256;
    const int li = level / interval;
    // Levels rise with k, so the lower ones drawn before this exit stay drawn.
    if (li >= levels->GetSize()) return false;
    if (level == 0 && v == 0) {
      TraceZeroIsochrone(t, *node, colour);
      continue;
    }
    AcGePoint3dArray nodeCrossings;
    if (!CollectNodeCrossings(t, *node, level, colour, nodeCrossings)) continue;

    for (int d = 0; d < 8; ++d) {
      int r = 0, c = 0;
      if (!FindLowerNeighbour(t, *node, d, r, c)) continue;
      CSamplePoint& nb = (*grid)[r][c];
      AcGePoint3dArray b;
      bool twoSided = false;
      if (!CollectNeighbourCrossings(t, nb, level, colour, b, twoSided)) continue;
      // A fresh copy per direction, because TakeClosestCrossingPair removes the points it uses.
      AcGePoint3dArray a = nodeCrossings;
      AcGePoint3d prevP, prevQ;
      for (int pass = 0; pass < 2; ++pass) {
        AcGePoint3d p, q;
        if (TakeClosestCrossingPair(a, b, p, q)) {
          // The second line normally falls in the sector just marked, where MarkConnection would
          // report it as known; being parallel to the first lets it through without a mark.
          bool parallel = pass == 1 && IsParallel2Line(p, q, prevP, prevQ, AcGeContext::gTol);
          bool draw = parallel || !MarkConnection(*node, nb, p, q, level);
          // A connection must not cut the line from this node to a neighbour below the level, as
          // the level does not pass between two lower nodes. With nodes (0, 0) and (1, 1) both
          // lower, a connection from (0, 0.5) to (1.5, 0) is dropped. A mark made above stays even
          // then.
          for (int k2 = 0; k2 < 8 && draw; ++k2) {
            int mr = 0, mc = 0;
            AcGePoint3d ip;
            if (FindNeighbourBelowLevel(t, *node, k2, level, mr, mc) &&
                GetIpt(p, q, node->m_pt, (*grid)[mr][mc].m_pt, ip, false))
              draw = false;
          }
          if (draw) {
            CIsochroneSegment seg = {p, q, selector, level, colour};
            (*levels)[li].append(DrawIsochroneSegment(seg));
          }
          prevP = p;
          prevQ = q;
        }
        if (!(twoSided && d % 2 == 0)) break;
      }
    }
  }
  return true;
}
