/*
 * Turns measured curves and window groups into flat plan points that carry their receiving height
 * separately, then filters, moves and tests them in plan. Both builders empty the output array
 * first and create points through MakePoint, so z is 0 whatever the source holds. Points, outlines
 * and circle centres are all moved through Polar, which keeps points and buildings in step for the
 * same angle and distance. OutlinesIntersect moves the proposed edges as it compares them and
 * leaves both record arrays unchanged.
 */
#include "ShiftPoints.h"

#include <algorithm>
#include <cmath>

#include "GeomHelpers.h"
#include "Refusal.h"
#include "SamplePoints.h"
#include "UnitsAndPaths.h"
#include "acutads.h"
#include "razod60.h"

namespace {
const double kHalfPi = 1.5707963267948966;

CShiftPoint MakePoint(const AcGePoint3d& at, double height) {
  CShiftPoint p;
  p.m_pt = AcGePoint3d(at.x, at.y, 0.0);
  p.m_dHeight = height;
  return p;
}

// The edges of a ring: consecutive points, plus the closing edge when the
// ends differ; degenerate edges skipped.
template <class F>
void ForEachEdge(const AcGePoint3dArray& ring, F f) {
  const int n = ring.length();
  for (int i = 0; i + 1 < n; ++i)
    if (ring[i] != ring[i + 1]) f(ring[i], ring[i + 1]);
  if (n > 2 && ring[n - 1] != ring[0]) f(ring[n - 1], ring[0]);
}
}  // namespace

bool MeasureCurvesToShiftPoints(const AcDbObjectIdArray& curves, const CArray<double, double>& heights,
                                double spacing, CShiftPointArray& out) {
  out.RemoveAll();
  if (curves.length() == 0 || curves.length() != (int)heights.GetSize()) return false;
  // The count is checked before any curve is measured, so an oversized request ends with a message
  // and an empty array. A spacing of 0 or less skips the check.
  if (spacing > 0 && !SampleCountFits(CurveSampleCount(curves, spacing))) {
    TellRefusal(kTooManySamplesText);
    return false;
  }
  for (int i = 0; i < curves.length(); ++i) {
    AcGePoint3dArray pts;
    // A curve that cannot be measured is passed over together with its height, since both share
    // index i; the call fails only when no point results at all.
    if (!MeasurePline(curves[i], pts, spacing)) continue;
    if (pts.length() > 1 && pts[pts.length() - 1] == pts[0]) pts.removeLast();
    for (int k = 0; k < pts.length(); ++k) out.Add(MakePoint(pts[k], heights[i]));
  }
  return out.GetSize() > 0;
}

double WindowFloorReceivingHeight(const CWindowGroup& group, int k) {
  double floorHeight = group.m_dFloorHeight, sill = group.m_dSillHeight;
  for (INT_PTR j = 0; j < group.m_floors.GetSize(); ++j) {
    const CWindowGroupFloor& f = group.m_floors[j];
    // Floor numbers start at 1 and k at 0. The loop runs on after a match, so the last override
    // for a floor wins.
    if (f.m_nFloor >= 1 && f.m_nFloor <= group.m_nFloorCount && f.m_nFloor - 1 == k) {
      floorHeight = f.m_dFloorHeight;
      sill = f.m_dSillHeight;
    }
  }
  // All k floors below are taken at this floor's own height: k = 2 at 4 m with sill 0.9 and
  // difference 0.45 gives 9.35.
  return k * floorHeight + sill + group.m_dHeightDiff;
}

void WindowGroupsToShiftPoints(const CWindowGroupArray& groups, bool centreRule, CShiftPointArray& out) {
  out.RemoveAll();
  const double unit = GetUnitScale();
  for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
    const CWindowGroup& group = groups[g];
    for (int k = 0; k < group.m_nFloorCount; ++k) {
      const double height = WindowFloorReceivingHeight(group, k);
      if (centreRule) {
        out.Add(MakePoint(group.m_ptInsert, height));
        continue;
      }
      // Half the width in drawing units: 1.5 at unit scale 1000 gives 750 to either side.
      const double w = group.m_dWindowWidth * unit * 0.5;
      out.Add(MakePoint(Polar(group.m_ptInsert, group.m_dAngle - kHalfPi, w), height));
      out.Add(MakePoint(Polar(group.m_ptInsert, group.m_dAngle + kHalfPi, w), height));
    }
  }
}

bool OffsetShiftPoints(CShiftPointArray& points, double angle, double distance) {
  if (points.GetSize() == 0) return false;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) points[i].m_pt = Polar(points[i].m_pt, angle, distance);
  return true;
}

int DropShiftPointsBeyondRange(CShiftPointArray& points, bool pairs, int first) {
  CBeyondRangePoints beyond;
  const int named = DropShiftPointsBeyondRange(points, pairs, first, beyond);
  beyond.Tell();
  return named;
}

int DropShiftPointsBeyondRange(CShiftPointArray& points, bool pairs, int first, CBeyondRangePoints& beyond) {
  const INT_PTR step = pairs ? 2 : 1;
  int named = 0;
  INT_PTR kept = 0;
  for (INT_PTR i = 0; i < points.GetSize(); i += step) {
    const INT_PTR end = std::min(i + step, points.GetSize());
    bool inRange = true;
    // There is no early exit, so both points of a pair are tested and each one beyond the limit is
    // counted and noted.
    for (INT_PTR k = i; k < end; ++k)
      if (!beyond.InRange(points[k].m_pt, first + int(k))) {
        inRange = false;
        ++named;
      }
    if (!inRange) continue;
    // Kept points slide down over dropped ones in their old order. With pairs (0,1), (2,3) and
    // (4,5) and point 2 beyond, 4 and 5 move to 2 and 3.
    for (INT_PTR k = i; k < end; ++k, ++kept)
      if (kept != k) points[kept] = points[k];
  }
  points.SetSize(kept);
  return named;
}

void OffsetBuildingRecords(CBuildingRecordArray& records, double angle, double distance) {
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    CBuildingRecord& r = records[i];
    for (int k = 0; k < r.m_outline.length(); ++k) r.m_outline[k] = Polar(r.m_outline[k], angle, distance);
    AcGePoint2d centre;
    Polar(r.m_circle.center(), angle, distance, centre);
    r.m_circle.setCenter(centre);
  }
}

bool OutlinesIntersect(const CBuildingRecordArray& existing, const CBuildingRecordArray& proposed,
                       double angle, double distance) {
  if (existing.GetSize() == 0 || proposed.GetSize() == 0) return false;
  bool found = false;
  for (INT_PTR e = 0; e < existing.GetSize() && !found; ++e) {
    ForEachEdge(existing[e].m_outline, [&](const AcGePoint3d& a1, const AcGePoint3d& a2) {
      for (INT_PTR p = 0; p < proposed.GetSize() && !found; ++p) {
        ForEachEdge(proposed[p].m_outline, [&](const AcGePoint3d& b1, const AcGePoint3d& b2) {
          // ForEachEdge cannot be stopped from inside, so the remaining edges are passed over here
          // once a crossing is known.
          if (found) return;
          if (IntersectLines(a1, a2, Polar(b1, angle, distance), Polar(b2, angle, distance), nullptr, true))
            found = true;
        });
      }
    });
  }
  return found;
}
