/*
 * Computes how many sunlit minutes windows and sampled points keep for trial heights of proposed
 * buildings, and compares them with reference minutes. TakeBaseline evaluates the places against
 * the existing buildings, drops those with no sun and starts m_refMinutes; TakeLineReferences then
 * appends points and references for the given proposed lines. TestHeights turns trial heights into
 * obstruction records and tests the stored places against them. Points, heights and reference
 * minutes are parallel arrays, with window pairs first and test points after them, so a change to
 * one must be matched in the others.
 */
#include "HeightPlaces.h"

#include <algorithm>
#include <cmath>

#include "DynamicRun.h"
#include "LitIntervals.h"
#include "Refusal.h"
#include "UnitsAndPaths.h"
#include "acedads.h"

namespace {
const char kNoSamplePoints[] = "没有得到采样点，请检查绘图单位是否与该图相匹配！";
// Proposed buildings around a proposed line stand this far above its plane
// when its free minutes are taken (metres).
const double kFreeRise = 0.2;

// EvaluatePoints refuses arrays of unequal size, so a point and its height must leave together.
void RemovePlace(CSamplePointArray& points, CHeightArray& heights, int index) {
  points.RemoveAt(index);
  heights.RemoveAt(index);
}
}  // namespace

// ---- Evaluation ----

bool CHeightPlaces::EvaluatePoints(const CBuildingRecordArray& buildings,
                                   const CRoofRecordArray& roofs, const CHeightArray& heights,
                                   CSamplePointArray& points) const {
  // A refusal comes before any point is touched, so the points keep whatever intervals they had.
  if (points.GetSize() == 0 || m_steps.GetSize() == 0 || points.GetSize() != heights.GetSize())
    return false;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) {
    CSamplePoint& p = points[i];
    p.m_pt.z = heights[i] * m_params.m_dUnitScale;
    // Shaded minutes are appended further down, and PreTestLine evaluates the same points twice;
    // without clearing, the first run would leak into the second.
    p.m_shadedMinutes.RemoveAll();
    p.m_litIntervals.RemoveAll();
  }
  if (m_bPlain) {
    for (INT_PTR k = 0; k < m_steps.GetSize(); ++k) {
      const CSolarStep& step = m_steps[k];
      // Rounds to the nearest whole minute: 479.6 becomes 480 and 479.4 becomes 479.
      const int minute = (int)(step.m_dMinute + 0.5);
      for (INT_PTR i = 0; i < points.GetSize(); ++i) {
        bool shaded = false;
        // The call stands left of the ||, so each building is asked even when the point is already
        // shaded. Swapping the operands would bring in short-circuiting.
        for (INT_PTR b = 0; b < buildings.GetSize(); ++b)
          shaded = buildings[b].IsPointShaded(points[i].m_pt, step) || shaded;
        for (INT_PTR r = 0; r < roofs.GetSize(); ++r)
          shaded = roofs[r].IsPointShaded(points[i].m_pt, step) || shaded;
        if (shaded) points[i].m_shadedMinutes.Add(minute);
      }
    }
  } else {
    // Per point the building and roof that shaded last are asked first.
    TestFacadePointsPerStep(buildings, roofs, m_steps, 0.0, 0.0, points);
  }
  for (INT_PTR i = 0; i < points.GetSize(); ++i) ComputeLitIntervals(m_params, m_steps, points[i]);
  return true;
}

// Lit intervals of 60-100 and 200-230 give 70 minutes when cumulative and 40 otherwise. A point
// with no lit interval gives 0.
int CHeightPlaces::PointMinutes(const CSamplePoint& point) const {
  int total = 0, longest = 0;
  for (INT_PTR i = 0; i < point.m_litIntervals.GetSize(); ++i) {
    const int length = point.m_litIntervals[i].m_nEnd - point.m_litIntervals[i].m_nStart;
    total += length;
    longest = std::max(longest, length);
  }
  return m_bCumulative ? total : longest;
}

bool CHeightPlaces::CollectMinutes(const CSamplePointArray& points, CArray<int, int>& out) const {
  out.RemoveAll();
  for (INT_PTR i = 0; i < points.GetSize(); ++i) out.Add(PointMinutes(points[i]));
  return points.GetSize() > 0;
}

// An index without a reference counts as not met, so a place that has lost its reference fails the
// test instead of passing unnoticed.
bool CHeightPlaces::MeetsStandard(const CSamplePoint& point, int index) const {
  if (index < 0 || index >= m_refMinutes.GetSize()) return false;
  return MeetsHeightStandard(m_refMinutes[index], PointMinutes(point), m_nControlMinutes);
}

// Points 2k and 2k+1 are the two ends of window k, which is lit while both ends are. The result
// keeps the first end's position. An empty or odd input is refused before out is cleared.
bool CHeightPlaces::PairWindowPoints(const CSamplePointArray& in, CSamplePointArray& out) const {
  const INT_PTR n = in.GetSize();
  if (n == 0 || n % 2 != 0) return false;
  out.RemoveAll();
  for (INT_PTR k = 0; k + 1 < n; k += 2) {
    CSamplePoint window = in[k];
    IntersectLitIntervals(m_params, in[k].m_litIntervals, in[k + 1].m_litIntervals,
                          window.m_litIntervals);
    out.Add(window);
  }
  return out.GetSize() > 0;
}

bool CHeightPlaces::MergeWindowPairs(CSamplePointArray& points) const {
  const INT_PTR n = points.GetSize();
  if (n == 0 || n % 2 != 0) return false;
  // Runs from the last pair down so that each removal shifts only pairs already merged. With four
  // points, 2 and 3 merge first, then 0 and 1, leaving the windows at indexes 0 and 1.
  for (INT_PTR k = n / 2 - 1; k >= 0; --k) {
    // The intersection goes to a separate array because its destination is also one of its inputs.
    CMinutePairArray both;
    IntersectLitIntervals(m_params, points[2 * k].m_litIntervals,
                          points[2 * k + 1].m_litIntervals, both);
    points[2 * k].m_litIntervals.Copy(both);
    points.RemoveAt(2 * k + 1);
  }
  return true;
}

// Appends to out without clearing it, so the return value also counts points that were there
// before. The half width is scaled to drawing units but z is not; EvaluatePoints later sets z from
// the separate heights.
bool CHeightPlaces::BuildWindowPoints(const CArray<CWindowGroup, const CWindowGroup&>& groups,
                                      CSamplePointArray& out, bool centreRule) {
  for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
    const CWindowGroup& group = groups[g];
    const int floors = group.m_nFloorCount;
    std::vector<double> floorHeight(floors > 0 ? floors : 0, group.m_dFloorHeight);
    std::vector<double> sillHeight(floorHeight.size(), group.m_dSillHeight);
    for (INT_PTR f = 0; f < group.m_floors.GetSize(); ++f) {
      const int k = group.m_floors[f].m_nFloor;
      // Floor numbers start at 1. Numbers outside the group are skipped, and a later entry for the
      // same floor overrides an earlier one.
      if (k < 1 || k > floors) continue;
      floorHeight[k - 1] = group.m_floors[f].m_dFloorHeight;
      sillHeight[k - 1] = group.m_floors[f].m_dSillHeight;
    }
    const double half = group.m_dWindowWidth / 2 * GetUnitScale();
    // For the third floor i is 2: its own height of 3.0 and a sill of 0.9 give 6.9 with no height
    // difference, whatever the floors below measure.
    for (int i = 0; i < floors; ++i) {
      // The floor index times this floor's own height, not the sum below it.
      const double z = i * floorHeight[i] + sillHeight[i] + group.m_dHeightDiff;
      CSamplePoint p;
      if (centreRule) {
        p.m_pt = group.m_ptInsert;
        p.m_pt.z = z;
        out.Add(p);
        continue;
      }
      // The ends lie at right angles to the group's angle: angle 0 puts them at y - half and y +
      // half. They are added back to back, which the pairing by 2k and 2k+1 relies on.
      for (double side : {-1.0, 1.0}) {
        const double a = group.m_dAngle + side * M_PI / 2;
        p.m_pt.set(group.m_ptInsert.x + half * std::cos(a), group.m_ptInsert.y + half * std::sin(a),
                   z);
        out.Add(p);
      }
    }
  }
  return out.GetSize() > 0;
}

// Builds the existing obstructions plus the proposed ones at trial heights. Records are changed as
// copies, so the stored ones can serve the next trial. m_proposedRoofs is read with the building
// index and needs an entry for each building.
void CHeightPlaces::ObstructionSet(const std::vector<double>& heights,
                                   CBuildingRecordArray& buildings,
                                   CRoofRecordArray& roofs) const {
  buildings.Copy(m_existingBuildings);
  roofs.Copy(m_existingRoofs);
  const double scale = m_params.m_dUnitScale;
  for (size_t i = 0; i < heights.size() && i < m_proposedBuildings.size(); ++i) {
    // A negative height leaves the building out altogether, while 0 still adds it.
    if (heights[i] < 0) continue;
    for (INT_PTR k = 0; k < m_proposedBuildings[i].GetSize(); ++k) {
      CBuildingRecord b = m_proposedBuildings[i][k];
      b.m_dHeight = heights[i] * scale;
      buildings.Add(b);
    }
    for (INT_PTR k = 0; k < m_proposedRoofs[i].GetSize(); ++k) {
      CRoofRecord r = m_proposedRoofs[i][k];
      r.m_dRoofLevel = heights[i] * scale;
      roofs.Add(r);
    }
  }
}

// Plain mode evaluates all places in one batch; the other mode goes place by place and stops at
// the first failure. Both work on copies, because evaluation writes into the points. With 3
// windows, test point 0 uses reference 3.
bool CHeightPlaces::TestPlaces(const CBuildingRecordArray& buildings,
                               const CRoofRecordArray& roofs) const {
  const int windows = WindowCount();
  if (m_bPlain) {
    bool ok = true;
    if (windows > 0) {
      CSamplePointArray points, merged;
      points.Copy(m_windowPoints);
      EvaluatePoints(buildings, roofs, m_windowPointHeights, points);
      PairWindowPoints(points, merged);
      for (int k = 0; k < windows; ++k) ok = MeetsStandard(merged[k], k) && ok;
    }
    if (m_testPoints.GetSize() > 0) {
      CSamplePointArray points;
      points.Copy(m_testPoints);
      EvaluatePoints(buildings, roofs, m_testPointHeights, points);
      for (INT_PTR j = 0; j < points.GetSize(); ++j)
        ok = MeetsStandard(points[j], windows + (int)j) && ok;
    }
    return ok;
  }
  CSamplePointArray one;
  CHeightArray height;
  for (int k = 0; k < windows; ++k) {
    one.RemoveAll();
    height.RemoveAll();
    for (int e = 0; e < 2; ++e) {
      one.Add(m_windowPoints[2 * k + e]);
      height.Add(m_windowPointHeights[2 * k + e]);
    }
    EvaluatePoints(buildings, roofs, height, one);
    MergeWindowPairs(one);
    // After the merge, one[0] carries the intersection of both ends.
    if (!MeetsStandard(one[0], k)) return false;
  }
  for (INT_PTR j = 0; j < m_testPoints.GetSize(); ++j) {
    one.RemoveAll();
    height.RemoveAll();
    one.Add(m_testPoints[j]);
    height.Add(m_testPointHeights[j]);
    EvaluatePoints(buildings, roofs, height, one);
    if (!MeetsStandard(one[0], windows + (int)j)) return false;
  }
  return true;
}

// ---- The search's host ----

bool CHeightPlaces::TakeBaseline() {
  m_refMinutes.RemoveAll();
  m_testPoints.RemoveAll();
  m_testPointHeights.RemoveAll();
  m_proposedLinePoints.RemoveAll();
  m_proposedLinePointHeights.RemoveAll();
  m_lineSamples.assign(m_proposedLineIds.length(), CSamplePointArray());
  m_bProposedLines = false;
  CArray<int, int> minutes;
  if (TwoEnds()) {
    CSamplePointArray points, windows;
    points.Copy(m_windowPoints);
    EvaluatePoints(m_existingBuildings, m_existingRoofs, m_windowPointHeights, points);
    if (!PairWindowPoints(points, windows)) return false;
    CollectMinutes(windows, minutes);
    // Minutes are per window but points are per end, so both ends go, the higher index first so
    // that 2k stays valid. A window dropped here is not restored by a later call.
    for (INT_PTR k = minutes.GetSize() - 1; k >= 0; --k) {
      if (minutes[k] != 0) continue;
      RemovePlace(m_windowPoints, m_windowPointHeights, (int)(2 * k + 1));
      RemovePlace(m_windowPoints, m_windowPointHeights, (int)(2 * k));
      minutes.RemoveAt(k);
    }
    m_refMinutes.Append(minutes);
    return true;
  }
  // These are references to the members, so removing a sunless place below shrinks the stored
  // arrays, not a copy.
  CSamplePointArray& places = m_bWindowMode ? m_windowPoints : m_existingLinePoints;
  CHeightArray& heights = m_bWindowMode ? m_windowPointHeights : m_existingLinePointHeights;
  CSamplePointArray points;
  points.Copy(places);
  if (!EvaluatePoints(m_existingBuildings, m_existingRoofs, heights, points)) return false;
  CollectMinutes(points, minutes);
  for (INT_PTR k = minutes.GetSize() - 1; k >= 0; --k) {
    if (minutes[k] != 0) continue;
    RemovePlace(places, heights, (int)k);
    minutes.RemoveAt(k);
  }
  m_refMinutes.Append(minutes);
  m_testPoints.Copy(places);
  m_testPointHeights.Copy(heights);
  return true;
}

// Measures a line once and keeps the samples for later calls; an empty entry is measured again.
// Callers get copies, so heights and lit intervals never reach the stored samples.
bool CHeightPlaces::LinePoints(int line, CSamplePointArray& points, CHeightArray& heights) {
  if ((int)m_lineSamples.size() != m_proposedLineIds.length())
    m_lineSamples.assign(m_proposedLineIds.length(), CSamplePointArray());
  CSamplePointArray& samples = m_lineSamples[line];
  if (samples.GetSize() == 0) {
    AcDbObjectIdArray one;
    one.append(m_proposedLineIds[line]);
    if (!MeasureCurvesToSamplePoints(one, samples, m_dSampleSpacing)) {
      TellRefusal(kNoSamplePoints);
      return false;
    }
  }
  points.Copy(samples);
  heights.RemoveAll();
  for (INT_PTR i = 0; i < points.GetSize(); ++i) heights.Add(m_proposedLineHeights[line]);
  return true;
}

void CHeightPlaces::OwnRecords(int line, CBuildingRecordArray& out) const {
  const int owner = m_lineOwners[line];
  for (INT_PTR k = 0; k < m_proposedBuildings[owner].GetSize(); ++k) {
    CBuildingRecord b = m_proposedBuildings[owner][k];
    b.m_dHeight = m_dMaxHeight * m_params.m_dUnitScale;
    out.Add(b);
  }
}

// Takes the reference minutes of a line without existing buildings or roofs. Other undecided
// buildings rise just above the line, for example to 10.2 for a line at 10 with scale 1, and the
// line's own building stands at maximum height. Points with no sun are removed from points and
// heights, keeping both aligned with minutes.
void CHeightPlaces::FreeMinutes(int line, const std::vector<bool>& undecided,
                                CSamplePointArray& points, CHeightArray& heights,
                                CArray<int, int>& minutes) const {
  CBuildingRecordArray free;
  const double rise = (m_proposedLineHeights[line] + kFreeRise) * m_params.m_dUnitScale;
  for (size_t i = 0; i < m_proposedBuildings.size(); ++i) {
    if (!undecided[i] || (int)i == m_lineOwners[line]) continue;
    for (INT_PTR k = 0; k < m_proposedBuildings[i].GetSize(); ++k) {
      CBuildingRecord b = m_proposedBuildings[i][k];
      b.m_dHeight = rise;
      free.Add(b);
    }
  }
  OwnRecords(line, free);
  EvaluatePoints(free, CRoofRecordArray(), heights, points);
  CollectMinutes(points, minutes);
  for (INT_PTR k = minutes.GetSize() - 1; k >= 0; --k) {
    if (minutes[k] != 0) continue;
    RemovePlace(points, heights, (int)k);
    minutes.RemoveAt(k);
  }
}

// Returns -1 when the line gives no samples, 0 when a point falls short and 1 when all pass. A
// line whose points have no free sun at all also passes, as nothing is left to judge.
int CHeightPlaces::PreTestLine(int line, const std::vector<bool>& undecided) {
  CSamplePointArray points;
  CHeightArray heights;
  if (!LinePoints(line, points, heights)) return -1;
  CArray<int, int> free, lit;
  FreeMinutes(line, undecided, points, heights, free);
  if (points.GetSize() == 0) return 1;
  CBuildingRecordArray buildings;
  buildings.Copy(m_existingBuildings);
  OwnRecords(line, buildings);
  // Evaluates the points already trimmed by FreeMinutes, so free[k] and lit[k] belong to the same
  // point.
  EvaluatePoints(buildings, m_existingRoofs, heights, points);
  CollectMinutes(points, lit);
  if (free.GetSize() != lit.GetSize()) return 0;
  for (INT_PTR k = 0; k < lit.GetSize(); ++k)
    if (!MeetsHeightStandard(free[k], lit[k], m_nControlMinutes)) return 0;
  return 1;
}

// Must follow TakeBaseline, which empties the arrays extended here; a second call alone would add
// the lines twice. If it returns false, start again from TakeBaseline, because earlier lines may
// already have added references without their test points.
bool CHeightPlaces::TakeLineReferences(const std::vector<int>& lines,
                                       const std::vector<bool>& undecided) {
  m_proposedLinePoints.RemoveAll();
  m_proposedLinePointHeights.RemoveAll();
  for (int line : lines) {
    CSamplePointArray points;
    CHeightArray heights;
    if (!LinePoints(line, points, heights)) return false;
    CArray<int, int> free;
    FreeMinutes(line, undecided, points, heights, free);
    m_proposedLinePoints.Append(points);
    m_proposedLinePointHeights.Append(heights);
    m_refMinutes.Append(free);
  }
  m_bProposedLines = !lines.empty();
  m_testPoints.Append(m_proposedLinePoints);
  m_testPointHeights.Append(m_proposedLinePointHeights);
  return true;
}

// Takes one unscaled height per proposed building, in the order of m_proposedBuildings; negative
// values leave a building out.
bool CHeightPlaces::TestHeights(const std::vector<double>& heights) {
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  ObstructionSet(heights, buildings, roofs);
  return TestPlaces(buildings, roofs);
}
