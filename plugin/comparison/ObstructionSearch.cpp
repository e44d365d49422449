/*
 * Finds which buildings or roofs shade which by comparing shadow rings with outlines, step by step
 * through the sunlit part of the run. Each of the three searches clears its output, checks its
 * input, drops the dark steps and copies the candidates that pass the wedge into a working list.
 * At each step a match is reported and taken out of that list, so steps must arrive in time order
 * and the list is rebuilt for the next chosen entity. Bounding circles reject distant pairs before
 * the costly ring test. Nothing is kept between calls.
 */
#include "ObstructionSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gelnsg3d.h"
#include "razod60.h"

namespace {

// Compares within the library's default point tolerance, so a crossing very near a vertex counts
// as the vertex itself.
bool IsEndPoint(const AcGePoint3d& p, const AcGeLineSeg3d& a, const AcGeLineSeg3d& b) {
  return p.isEqualTo(a.startPoint()) || p.isEqualTo(a.endPoint()) || p.isEqualTo(b.startPoint()) ||
         p.isEqualTo(b.endPoint());
}

// The circle passes through the box corners and so encloses the box: two disjoint circles prove
// the shapes disjoint, while meeting circles prove nothing. A box from (0,0) to (20,10) gives
// centre (10,5) and radius about 11.18.
AcGeCircArc2d BoxCircle(double x0, double y0, double x1, double y1) {
  AcGePoint2d c((x0 + x1) / 2, (y0 + y1) / 2);
  return AcGeCircArc2d(c, c.distanceTo(AcGePoint2d(x0, y0)));
}

// Widens the bounds and never resets them, so several rings can share one box. An empty ring
// leaves them as they were.
void Extend(const AcGePoint3dArray& ring, double& x0, double& y0, double& x1, double& y1) {
  for (int i = 0; i < ring.length(); ++i) {
    x0 = std::min(x0, ring[i].x), x1 = std::max(x1, ring[i].x);
    y0 = std::min(y0, ring[i].y), y1 = std::max(y1, ring[i].y);
  }
}

// Serves building and roof records alike. The copies keep the source order, which later decides
// ties within a step, and can be removed without touching the source.
template <class Record>
void GatherCandidates(const CArray<Record, const Record&>& source, const AcGeCircArc2d& circle,
                      const CSolarStepArray& steps, bool obstructedChosen, AcDbObjectId self,
                      CArray<Record, const Record&>& out) {
  out.RemoveAll();
  AcGePoint3d apex;
  double b1 = 0, b2 = 0;
  const bool wedge = GetSearchWedge(circle, steps, obstructedChosen, apex, b1, b2);
  for (INT_PTR i = 0; i < source.GetSize(); ++i) {
    // A null self switches the exclusion off.
    if (!self.isNull() && source[i].m_id == self) continue;
    if (wedge && !source[i].GetBlockedBearingRange(apex, b1, b2)) continue;
    out.Add(source[i]);
  }
}

// The first ring of the list, near enough to the circle, that overlaps the
// outline.
bool AnyRingOverlaps(const CPolygonList& rings, const std::vector<AcGeCircArc2d>& circles,
                     const AcGeCircArc2d& target, const AcGePoint3dArray& outline) {
  for (INT_PTR r = 0; r < rings.GetSize(); ++r) {
    // circles[r] must belong to rings[r]. This cheap test spares RingsOverlap, whose work grows
    // with the product of the two vertex counts.
    if (CirclesDisjoint(circles[r], target)) continue;
    if (RingsOverlap(outline, rings[r])) return true;
  }
  return false;
}

void RingCircles(const CPolygonList& rings, std::vector<AcGeCircArc2d>& out) {
  out.resize(rings.GetSize());
  for (INT_PTR r = 0; r < rings.GetSize(); ++r) out[r] = ShadowCircle(rings[r]);
}

// Candidates whose shadow on the plane falls on the chosen outline.
template <class Emit>
void FindShadingCandidates(const CBuildingRecord& chosen, double planeHeight,
                           CBuildingRecordArray& candidates, const CSolarStep& step,
                           CSearchMeter* meter, Emit emit) {
  CPolygonList rings;
  std::vector<AcGeCircArc2d> circles;
  for (INT_PTR k = 0; k < candidates.GetSize(); ++k) {
    if (meter) meter->Candidate();
    if (!candidates[k].GetShadowPolygons(planeHeight, step, rings)) continue;
    // Three tests of rising cost: the circle of the whole shadow, the circle of each ring, then
    // the rings themselves.
    if (CirclesDisjoint(ShadowCircle(rings), chosen.m_circle)) continue;
    RingCircles(rings, circles);
    if (!AnyRingOverlaps(rings, circles, chosen.m_circle, chosen.m_outline)) continue;
    emit(candidates[k]);
    // The reference given to emit points into this array, so the removal comes after it. Stepping
    // k back keeps the next candidate from being skipped: with P, Q, R and a match at 1, R moves
    // to 1 and the loop visits 1 again.
    candidates.RemoveAt(k--);
  }
}

// Candidates on whose outline the given shadow rings fall.
template <class Emit>
void FindShadedCandidates(const CPolygonList& rings, CBuildingRecordArray& candidates,
                          CSearchMeter* meter, Emit emit) {
  // One shadow serves all candidates of the step, so its circles are computed once, ahead of the
  // loop.
  const AcGeCircArc2d whole = ShadowCircle(rings);
  std::vector<AcGeCircArc2d> circles;
  RingCircles(rings, circles);
  for (INT_PTR k = 0; k < candidates.GetSize(); ++k) {
    if (meter) meter->Candidate();
    if (CirclesDisjoint(whole, candidates[k].m_circle)) continue;
    if (!AnyRingOverlaps(rings, circles, candidates[k].m_circle, candidates[k].m_outline)) continue;
    emit(candidates[k]);
    candidates.RemoveAt(k--);
  }
}

// The search of one chosen building over a prepared candidate list.
template <class Emit>
void SearchChosen(const CBuildingRecord& chosen, double planeHeight, CBuildingRecordArray& candidates,
                  const CSolarStepArray& steps, bool obstructedChosen, CSearchMeter* meter,
                  Emit emit) {
  if (meter) meter->Candidates(candidates.GetSize());
  if (candidates.GetSize() == 0) return;
  CPolygonList rings;
  // The loop goes on after the last candidate has left, so the meter still gets one Step per
  // sunlit step.
  for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
    if (meter) meter->Step();
    if (obstructedChosen) {
      FindShadingCandidates(chosen, planeHeight, candidates, steps[s], meter, emit);
    } else if (chosen.GetShadowPolygons(planeHeight, steps[s], rings)) {
      FindShadedCandidates(rings, candidates, meter, emit);
    }
  }
}

}  // namespace

bool RingsOverlap(const AcGePoint3dArray& a, const AcGePoint3dArray& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  // Vertex tests catch a ring lying wholly inside the other, where no edges cross. The edge tests
  // below catch two bars crossing like a plus sign, where neither has a vertex in the other.
  for (int i = 0; i < a.length(); ++i)
    if (kdPtInArea(a[i], b, false)) return true;
  for (int j = 0; j < b.length(); ++j)
    if (kdPtInArea(b[j], a, false)) return true;
  AcGeTol overlapTol;
  overlapTol.setEqualPoint(1e-7);
  // Edges join consecutive vertices only, so a closing edge takes part only when the ring repeats
  // its first point at the end.
  for (int i = 1; i < a.length(); ++i) {
    AcGeLineSeg3d ea(a[i - 1], a[i]);
    for (int j = 1; j < b.length(); ++j) {
      AcGeLineSeg3d eb(b[j - 1], b[j]);
      AcGeLinearEnt3d* shared = nullptr;
      if (ea.overlap(eb, shared, overlapTol)) {
        // A successful overlap hands back a newly allocated entity that the caller must free.
        delete shared;
        break;
      }
      AcGePoint3d p;
      // A crossing at an end of either edge is mere contact, so buildings that only touch at a
      // corner do not overlap.
      if (ea.intersectWith(eb, p) && !IsEndPoint(p, ea, eb)) return true;
    }
  }
  return false;
}

bool CirclesDisjoint(const AcGeCircArc2d& a, const AcGeCircArc2d& b) {
  // Touching circles are not disjoint: radii 5 and 3 with centres 8 apart go on to the exact test.
  return a.radius() + b.radius() < a.center().distanceTo(b.center());
}

AcGeCircArc2d ShadowCircle(const CPolygonList& rings) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (INT_PTR r = 0; r < rings.GetSize(); ++r) Extend(rings[r], x0, y0, x1, y1);
  // The bounds are still inverted when there was no vertex at all. Averaging the infinities would
  // give NaN, so an empty input becomes a zero circle at the origin.
  if (x0 > x1) return AcGeCircArc2d(AcGePoint2d(0, 0), 0);
  return BoxCircle(x0, y0, x1, y1);
}

AcGeCircArc2d ShadowCircle(const AcGePoint3dArray& ring) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  Extend(ring, x0, y0, x1, y1);
  if (x0 > x1) return AcGeCircArc2d(AcGePoint2d(0, 0), 0);
  return BoxCircle(x0, y0, x1, y1);
}

bool GetSearchWedge(const AcGeCircArc2d& circle, const CSolarStepArray& steps, bool obstructedChosen,
                    AcGePoint3d& apex, double& bearing1, double& bearing2) {
  const INT_PTR n = steps.GetSize();
  if (n < 2) return false;
  // Only the first and last step count, hence the need for time order and for removing dark steps
  // beforehand.
  const double a1 = steps[0].m_dShadowAzimuth, a2 = steps[n - 1].m_dShadowAzimuth;
  const double s = std::sin(std::fabs(a1 - a2) / 2);
  // Written as a negation so that NaN also leaves here, along with a sine too small to divide by.
  if (!(s > 1e-12)) return false;
  // At this distance the two tangents from the apex to the circle open by exactly the azimuth
  // spread. With radius 10 and azimuths of 150 and 30 degrees, the half spread is 60 degrees and d
  // is about 11.55.
  const double d = circle.radius() / s;
  const double direction = (a1 + a2) / 2 + (obstructedChosen ? 0.0 : M_PI);
  apex.set(circle.center().x + d * std::cos(direction), circle.center().y + d * std::sin(direction), 0);
  // For an obstructed building the half turn makes the bearings look back from the apex across the
  // circle towards the sun. Azimuths 150 and 30 degrees give an apex at 90 degrees from the centre
  // and bearings 210 and 330. Otherwise the apex lies at 270 and the bearings stay 30 and 150.
  bearing1 = obstructedChosen ? a2 + M_PI : a2;
  bearing2 = obstructedChosen ? a1 + M_PI : a1;
  return true;
}

namespace {
// The steps with the sun above the horizon: at a step below it everything is
// dark and no building's shadow relates it to another.
void SunlitSteps(const CSolarStepArray& all, CSolarStepArray& out) {
  out.RemoveAll();
  for (INT_PTR s = 0; s < all.GetSize(); ++s)
    if (!all[s].BelowHorizon()) out.Add(all[s]);
}
}  // namespace

// Integer division rounds down: 5 chosen at 61 steps make 305 and a divisor of 3, while 3 at 20
// make 60 and are raised to 1, which also avoids a zero divisor.
int ProgressDivisor(int chosen, int steps) { return std::max(1, chosen * steps / 100); }

bool SearchObstructions(const CBuildingRecordArray& chosen, const CHeightArray& heights,
                        const CBuildingRecordArray& all, double unitScale,
                        const CSolarStepArray& allSteps, bool obstructedChosen, CRelatedLists& out,
                        CSearchMeter* meter) {
  out.RemoveAll();
  if (chosen.GetSize() == 0 || chosen.GetSize() != heights.GetSize() || all.GetSize() == 0 ||
      allSteps.GetSize() == 0)
    return false;
  CSolarStepArray steps;
  // With no sunlit step the list is empty; the search then still returns true, with nothing
  // related.
  SunlitSteps(allSteps, steps);
  CBuildingRecordArray candidates;
  for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
    CBuildingRecordArray found;
    // Gathered afresh for each chosen building, because the search before it removed its matches.
    // Other chosen buildings stay candidates.
    GatherCandidates(all, chosen[i].m_circle, steps, obstructedChosen, chosen[i].m_id, candidates);
    SearchChosen(chosen[i], heights[i] * unitScale, candidates, steps, obstructedChosen, meter,
                 [&](const CBuildingRecord& r) { found.Add(r); });
    // Added even when empty, so that out[i] always belongs to chosen[i].
    out.Add(found);
  }
  return true;
}

bool SearchOneBuilding(const CBuildingRecord& building, double planeHeight,
                       const CBuildingRecordArray& others, const CSolarStepArray& allSteps,
                       bool obstructedChosen, CBuildingRecordArray& out, CSearchMeter* meter) {
  // Cleared before others is read, so out must not be the same array as others.
  out.RemoveAll();
  if (planeHeight < 0) return false;
  if (allSteps.GetSize() == 0) return false;
  CSolarStepArray steps;
  SunlitSteps(allSteps, steps);
  CBuildingRecordArray candidates;
  GatherCandidates(others, building.m_circle, steps, obstructedChosen, building.m_id, candidates);
  SearchChosen(building, planeHeight, candidates, steps, obstructedChosen, meter,
               [&](const CBuildingRecord& r) { out.Add(r); });
  // An empty others also ends here, with true and an empty out, unlike in SearchObstructions.
  return true;
}

bool SearchRelatedIds(const CBuildingRecordArray& chosenBuildings, const CHeightArray& buildingHeights,
                      const CRoofRecordArray& chosenRoofs, const CHeightArray& roofHeights,
                      const CBuildingRecordArray& others, const CRoofRecordArray& roofs,
                      double unitScale, const CSolarStepArray& allSteps, bool obstructedChosen,
                      AcDbObjectIdArray& out, CSearchMeter* meter) {
  out.removeAll();
  if (chosenBuildings.GetSize() + chosenRoofs.GetSize() == 0 ||
      chosenBuildings.GetSize() != buildingHeights.GetSize() ||
      chosenRoofs.GetSize() != roofHeights.GetSize() || allSteps.GetSize() == 0)
    return false;
  if (others.GetSize() == 0 && roofs.GetSize() == 0) return false;
  CSolarStepArray steps;
  SunlitSteps(allSteps, steps);
  auto emit = [&](const CBuildingRecord& r) { out.append(r.m_id); };
  CBuildingRecordArray candidates;
  for (INT_PTR i = 0; i < chosenBuildings.GetSize(); ++i) {
    const CBuildingRecord& chosen = chosenBuildings[i];
    const double h = buildingHeights[i] * unitScale;
    // The null id excludes nobody, so a chosen building that is also in others is tested against
    // itself.
    GatherCandidates(others, chosen.m_circle, steps, obstructedChosen, AcDbObjectId(), candidates);
    if (!obstructedChosen) {
      SearchChosen(chosen, h, candidates, steps, false, meter, emit);
      continue;
    }
    CRoofRecordArray roofCandidates;
    GatherCandidates(roofs, chosen.m_circle, steps, true, AcDbObjectId(), roofCandidates);
    if (candidates.GetSize() == 0 && roofCandidates.GetSize() == 0) continue;
    AcGePoint3dArray ring;
    for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
      if (meter) meter->Step();
      // Buildings go before roofs within a step, so ids first found at the same step come in that
      // order.
      FindShadingCandidates(chosen, h, candidates, steps[s], meter, emit);
      for (INT_PTR k = 0; k < roofCandidates.GetSize(); ++k) {
        if (meter) meter->Candidate();
        if (!roofCandidates[k].GetShadowOutline(h, steps[s], ring)) continue;
        if (CirclesDisjoint(ShadowCircle(ring), chosen.m_circle)) continue;
        if (!RingsOverlap(chosen.m_outline, ring)) continue;
        out.append(roofCandidates[k].m_id);
        roofCandidates.RemoveAt(k--);
      }
    }
  }
  // Chosen roofs act only as casters. With obstructed chosen they are not searched, and a choice
  // of roofs alone gives true with no ids.
  if (obstructedChosen) return true;
  for (INT_PTR i = 0; i < chosenRoofs.GetSize(); ++i) {
    const CRoofRecord& roof = chosenRoofs[i];
    const double h = roofHeights[i] * unitScale;
    GatherCandidates(others, roof.m_circle, steps, false, AcDbObjectId(), candidates);
    if (candidates.GetSize() == 0) continue;
    AcGePoint3dArray ring;
    for (INT_PTR s = 0; s < steps.GetSize(); ++s) {
      if (meter) meter->Step();
      if (!roof.GetShadowOutline(h, steps[s], ring)) continue;
      // The roof's shadow is the same for all candidates of this step, so its circle is taken
      // once.
      const AcGeCircArc2d circle = ShadowCircle(ring);
      for (INT_PTR k = 0; k < candidates.GetSize(); ++k) {
        if (meter) meter->Candidate();
        if (CirclesDisjoint(circle, candidates[k].m_circle)) continue;
        if (!RingsOverlap(candidates[k].m_outline, ring)) continue;
        out.append(candidates[k].m_id);
        candidates.RemoveAt(k--);
      }
    }
  }
  return true;
}
