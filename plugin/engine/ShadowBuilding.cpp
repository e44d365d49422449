/*
 * Turns drawing entities into the obstructions used for shadow casting. A building is loaded as a
 * closed plan outline with base, height and top, plus a box around it turned to its longest edge;
 * roofs and walls become separate edges or sloped faces. Plan coordinates and heights are scaled
 * apart from each other: the Mm variants multiply only x and y by 1000. Loaded objects can then be
 * shifted to a local origin, and ComputeEdgeFacings adds the outward direction of the edges to
 * buildings already loaded.
 */
#include "ShadowBuilding.h"

#include <cmath>
#include <vector>

#include "BuildingRecord.h"
#include "EngineNames.h"
#include "GeomHelpers.h"
#include "RingTests.h"
#include "UnitsAndPaths.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"

using namespace engine_names;

namespace {
double Angle(const AcGePoint3d& a, const AcGePoint3d& b) {
  ads_point p = {a.x, a.y, a.z}, q = {b.x, b.y, b.z};
  return acutAngle(p, q);
}

// Longest edge's direction (first of equal ones), then the closing edge.
double LongestDirection(const AcGePoint3dArray& pts, std::vector<double>* angles) {
  // Starting below zero lets even a zero-length first edge set the direction.
  double longest = -1.0, dir = 0.0;
  for (int i = 0; i + 1 < pts.length(); ++i) {
    if (angles) angles->push_back(NormalizeAngle(Angle(pts[i], pts[i + 1])));
    double len = GetDist2d(pts[i], pts[i + 1]);
    if (len > longest) longest = len, dir = Angle(pts[i], pts[i + 1]);
  }
  // The closing edge wins only if it is strictly longer. It is not added to angles. On a ring that
  // is already closed its length is 0.
  if (pts.length() > 1 && GetDist2d(pts.first(), pts.last()) > longest)
    dir = Angle(pts.first(), pts.last());
  return dir;
}

void CloseRing(AcGePoint3dArray& pts) {
  if (!pts.isEmpty() && !pts.last().isEqualTo(pts.first())) pts.append(pts.first());
}

// True when the entity carries the unit mark and the drawing scale is 1000; Extract then divides
// that entity's heights by 1000.
bool Marked55(AcDbObjectId id) {
  return ReadUnitMark(id) && std::fabs(GetUnitScale() - 1000.0) < 1e-5;
}

// Farthest of the projections from a reference (first of equal ones).
int Farthest(const std::vector<AcGePoint3d>& pts, const AcGePoint3d& from) {
  // An empty list also gives 0, so callers must pass at least one point.
  int best = 0;
  double bestD = -1.0;
  for (int i = 0; i < (int)pts.size(); ++i) {
    double d = pts[i].distanceTo(from);
    if (d > bestD) bestD = d, best = i;
  }
  return best;
}
}  // namespace

CShadowBuilding::CShadowBuilding()
    : m_outline(0, 8),
      m_boxRing(0, 8),
      m_edgeFacings(0, 8),
      m_bLineLike(false),
      m_dElevationOffset(0.0),
      m_dBase(0.0),
      m_dHeight(0.0),
      m_dTop(0.0) {}

// The elevation offset must be set before this call, because m_dTop is computed here. Range checks
// run on the values as drawn. On failure the object may be partly filled and should not be used.
bool CShadowBuilding::LoadFromEntity(AcDbObjectId id) {
  m_id = id;
  m_outline.removeAll();
  if (!GetEntityBaseElevation(id, m_dBase) || !GetEntityHeight(id, m_dHeight)) return false;
  DivideEnt(id, m_outline, 8);
  // Fewer than two points make no building (the shadow routines read two).
  if (m_outline.length() < 2 || !PlanPointsInRange(id, m_outline, kBuildingKind)) return false;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  bool lineOrPolyline = AcDbLine::cast(ent) || AcDbPolyline::cast(ent) ||
                        AcDb2dPolyline::cast(ent) || AcDb3dPolyline::cast(ent);
  ent->close();
  if (lineOrPolyline && m_outline.length() == 2) {
    // A two-point line gets its midpoint, so (0,0), (4,0) becomes (0,0), (2,0), (4,0) and has four
    // points once closed.
    m_outline.insertAt(1, GetMidPt(m_outline[0], m_outline[1]));
    m_bLineLike = true;
  }
  m_dTop = m_dElevationOffset + m_dBase + m_dHeight;
  std::vector<double> angles;
  // Runs before CloseRing so that the closing edge stays out of angles; LongestDirection compares
  // its length separately.
  double dir = LongestDirection(m_outline, &angles);
  bool parallel = true;
  for (size_t i = 1; i < angles.size() && parallel; ++i) {
    double d = angles[i] - angles[i - 1];
    // Neighbouring edges are parallel when their angles are equal or half a turn apart, as when a
    // line doubles back on itself. An outline with a single edge never enters the loop and counts
    // as parallel.
    parallel = std::fabs(d) < 1e-6 || std::fabs(NormalizeAngle(d) - M_PI) < 1e-6;
  }
  CloseRing(m_outline);
  if (m_bLineLike || parallel) {
    // A shape without width has no useful box, so the outline itself stands in. For a two-point
    // line that is four points, and GetBoxShadows, which needs five, returns false for it.
    m_boxRing = m_outline;
    m_bLineLike = true;
  } else {
    GetOrientedBoxRing(*this, m_boxRing, dir);
  }
  return true;
}

// Like LoadFromEntity, but with plan points multiplied by 1000 after the range check, heights left
// as read, and no special handling of lines.
bool CShadowBuilding::LoadFromEntityMm(AcDbObjectId id) {
  m_id = id;
  m_outline.removeAll();
  if (!GetEntityBaseElevation(id, m_dBase) || !GetEntityHeight(id, m_dHeight)) return false;
  DivideEnt(id, m_outline, 8);
  if (m_outline.length() < 2 || !PlanPointsInRange(id, m_outline, kBuildingKind)) return false;
  for (int i = 0; i < m_outline.length(); ++i) ScalePointToMm(&m_outline[i]);
  m_dTop = m_dElevationOffset + m_dBase + m_dHeight;
  // Measured after scaling and before closing; the direction is needed for the box below.
  double dir = LongestDirection(m_outline, nullptr);
  CloseRing(m_outline);
  GetOrientedBoxRing(*this, m_boxRing, dir);
  return true;
}

// Subtracts the offset, so (dx, dy) becomes the new origin: x = 105 with dx = 100 gives 5. Edge
// facings are angles and need no change.
void CShadowBuilding::Translate(double dx, double dy) {
  for (int i = 0; i < m_outline.length(); ++i) m_outline[i].x -= dx, m_outline[i].y -= dy;
  for (int i = 0; i < m_boxRing.length(); ++i) m_boxRing[i].x -= dx, m_boxRing[i].y -= dy;
}

bool CShadowBuilding::ContainsPoint(AcGePoint3d point, bool flag) const {
  return kdPtInArea(point, m_outline, flag);
}

// Builds a closed five-point rectangle around the outline with one side along angle. Outlines of
// up to three points are copied unchanged, so callers must check the length of the result.
void GetOrientedBoxRing(const CShadowBuilding& building, AcGePoint3dArray& out, double angle) {
  out.removeAll();
  const AcGePoint3dArray& o = building.m_outline;
  const int n = o.length();
  if (n == 0) return;
  if (n <= 3) {
    out = o;
    return;
  }
  // Projects the outline on a line through its first point and finds both extremes. The point
  // farthest from any start is one end of the spread, and the point farthest from that end is the
  // other.
  auto extent = [&o, n](double dir, AcGePoint3d& far1, AcGePoint3d& far2) {
    AcGePoint3d a = o[0], b = Polar(a, dir, 100000);
    std::vector<AcGePoint3d> proj(n);
    for (int i = 0; i < n; ++i) ProjectPointOntoLine(o[i], a, b, &proj[i]);
    far1 = proj[Farthest(proj, proj[0])];
    far2 = proj[Farthest(proj, far1)];
  };
  AcGePoint3d Q, P, D, C;
  extent(angle, Q, P);
  double L = P.distanceTo(Q);
  extent(angle + M_PI / 2, D, C);
  double W = C.distanceTo(D);
  AcGePoint3d E = Polar(P, angle + M_PI / 2, 10000), F = Polar(Q, angle + M_PI / 2, 10000);
  AcGePoint3d G = Polar(C, angle, 10000), H = Polar(D, angle, 10000);
  AcGePoint3d k[5];
  // The lines through the extremes are crossed in an order that goes round the box, so k[0] and
  // k[2] are opposite corners.
  GetIpt(P, E, C, G, k[0], true);
  GetIpt(P, E, D, H, k[1], true);
  GetIpt(Q, F, D, H, k[2], true);
  GetIpt(Q, F, C, G, k[3], true);
  k[4] = k[0];
  AcGePoint3d M;
  if (!IntersectLines(k[0], k[2], k[1], k[3], &M, true)) M = GetMidPt(k[0], k[2]);
  double Dg = k[0].distanceTo(k[2]);
  // A full diagonal from the centre against angle ends outside the box, so the way there crosses
  // the rear side.
  AcGePoint3d X = Polar(M, angle + M_PI, Dg);
  AcGePoint3d O = M;
  for (int i = 0; i < 4; ++i)
    if (IntersectLines(M, X, k[i], k[i + 1], &O, true)) break;
  AcGePoint3d O2 = Polar(O, angle, L);
  // Corners 0 and 1 lie on the rear side, 2 and 3 on the side that angle points to;
  // GetBoxSweepShadow depends on this order. For a 4 by 2 rectangle at the origin and angle 0, O
  // is (0,1) and O2 is (4,1), giving (0,2), (0,0), (4,0), (4,2).
  out.append(Polar(O, angle + M_PI / 2, W / 2));
  out.append(Polar(O, angle - M_PI / 2, W / 2));
  out.append(Polar(O2, angle - M_PI / 2, W / 2));
  out.append(Polar(O2, angle + M_PI / 2, W / 2));
  out.append(out[0]);
}

// Tries the left-hand normal with a probe point just beside the edge's middle and turns it round
// if the probe is inside. For the bottom edge (0,0)-(4,0) of a square the probe above is inside,
// so the result is 3π/2, pointing down. The probe distance follows the unit scale: 1 drawing unit
// at 1000.
double GetEdgeOutwardAngle(AcGePoint3d a, AcGePoint3d b, const AcGePoint3dArray& polygon,
                           int unitScale) {
  double alpha = Angle(a, b) + M_PI / 2;
  AcGePoint3d t = Polar(GetMidPt(a, b), alpha, unitScale * 0.001);
  if (kdPtInArea(t, polygon, false)) alpha += M_PI;
  while (alpha >= 2 * M_PI) alpha -= 2 * M_PI;
  return alpha;
}

// ids[i] and buildings[i] must describe the same object. A skipped entity leaves its building
// without new facings but keeps the pairing. Facings are appended, not replaced, with the angle in
// x. roofEdges is only emptied, and the return value is 0 in all cases.
int ComputeEdgeFacings(const AcDbObjectIdArray& ids, CRoofEdgeList& roofEdges, int unitScale,
                       CShadowBuildingList& buildings) {
  roofEdges.removeAll();
  for (int i = 0; i < ids.length() && i < buildings.length(); ++i) {
    CString layer;
    if (!GetEntData(ids[i], 8, layer)) continue;
    AcGePoint3dArray pts;
    DivideEntZ(ids[i], pts, 8);
    if (pts.length() < 2) continue;
    if (IsPlineClosed(ids[i]) && !pts.last().isEqualTo(pts.first())) pts.append(pts[0]);
    for (int j = 0; j + 1 < pts.length(); ++j)
      buildings[i].m_edgeFacings.append(
          AcGePoint3d(GetEdgeOutwardAngle(pts[j], pts[j + 1], pts, unitScale), 0, 0));
  }
  return 0;
}

CRoofEdge::CRoofEdge()
    : m_nKind(1),
      m_start(0, 0, 0),
      m_end(0, 0, 0),
      m_dStartRise(0.0),
      m_dEndRise(0.0),
      m_dBase(0.0),
      m_dHeight(0.0),
      m_bSloped(false),
      m_points(0, 8) {}

void CRoofEdge::Free() {
  m_points.removeAll();
  m_points.setPhysicalLength(0);
}

// GetSlopedFaceShadow reads only m_points, so for a sloped face only those are shifted; other
// edges move by their two ends.
void CRoofEdge::Translate(double dx, double dy) {
  if (m_bSloped) {
    for (int i = 0; i < m_points.length(); ++i) m_points[i].x -= dx, m_points[i].y -= dy;
  } else {
    m_start.x -= dx, m_start.y -= dy;
    m_end.x -= dx, m_end.y -= dy;
  }
}

void ScalePointToMm(AcGePoint3d* p) { p->x *= 1000.0, p->y *= 1000.0; }
void ScalePointToMetres(AcGePoint3d* p) { p->x *= 0.001, p->y *= 0.001; }

namespace {
// Sorts entities into three cases: lines on the roof layer become roof edges of kind 2, regions
// there become sloped faces, and the rest become one wall of kind 1 per edge. Entities that fail a
// read or range check are skipped without stopping the run.
int Extract(const AcDbObjectIdArray& ids, CRoofEdgeList& out, bool mm) {
  out.removeAll();
  auto plan = [mm](AcGePoint3d p) {
    if (mm) ScalePointToMm(&p);
    return p;
  };
  auto flat = [](AcGePoint3d p) { return AcGePoint3d(p.x, p.y, 0); };
  for (int k = 0; k < ids.length(); ++k) {
    AcDbObjectId id = ids[k];
    CString layer, type;
    if (!GetEntData(id, 8, layer)) continue;
    GetEntData(id, 0, type);
    bool onRoof = layer.CompareNoCase(kRoofLayer) == 0;
    double div = Marked55(id) ? 1000.0 : 1.0;
    if (onRoof && type.CompareNoCase("LINE") == 0) {
      AcGePoint3d h(0, 0, 0), s(0, 0, 0), e(0, 0, 0);
      if (!ReadRoofPoint(id, h)) continue;
      GetEntData(id, 10, s);
      GetEntData(id, 11, e);
      AcGePoint3dArray ends;
      ends.append(s), ends.append(e);
      if (!RoofValuesInRange(id, ends, {h.y, h.z})) continue;
      CRoofEdge item;
      item.m_nKind = 2;
      item.m_start = flat(plan(s));
      item.m_end = flat(plan(e));
      // h.y is the base level and h.z the roof level, and the rises are measured from the roof
      // level. With h.y = 3, h.z = 10 and a start z of 12, the base is 3, the height 7 and the
      // start rise 2.
      item.m_dStartRise = (s.z - h.z) / div;
      item.m_dEndRise = (e.z - h.z) / div;
      item.m_dBase = h.y / div;
      item.m_dHeight = (h.z - h.y) / div;
      out.append(item);
    } else if (onRoof && type.CompareNoCase("REGION") == 0) {
      AcGePoint3dArray pts;
      if (!GetRegionBoundary(id, pts) || !RoofValuesInRange(id, pts)) continue;
      CRoofEdge item;
      item.m_nKind = 2;
      item.m_bSloped = true;
      // z stays as drawn here, since plan changes only x and y; GetSlopedFaceShadow divides it by
      // the unit scale later.
      for (int i = 0; i < pts.length(); ++i) item.m_points.append(plan(pts[i]));
      item.m_start = flat(item.m_points.first());
      item.m_end = flat(item.m_points.last());
      out.append(item);
    } else {
      double t = 0.0;
      // An entity without a thickness gets height 0, and GetRoofEdgeShadow then gives no shadow
      // for it.
      if (!GetEntData(id, 39, t)) t = 0.0;
      AcGePoint3dArray pts;
      DivideEntZ(id, pts, 8);
      if (pts.length() < 2) continue;
      if (!StoredLevelsInRange(id, {pts[0].z}, kBuildingKind, "基底标高") ||
          !StoredLevelsInRange(id, {t}, kBuildingKind, "高度") || !PlanPointsInRange(id, pts, kBuildingKind))
        continue;
      if (IsPlineClosed(id) && !pts.last().isEqualTo(pts.first())) pts.append(pts[0]);
      // The first vertex's elevation is the base for all walls of this entity.
      double e = pts[0].z;
      for (int i = 0; i + 1 < pts.length(); ++i) {
        CRoofEdge item;
        item.m_nKind = 1;
        item.m_start = flat(plan(pts[i]));
        item.m_end = flat(plan(pts[i + 1]));
        item.m_dBase = e / div;
        item.m_dHeight = t / div;
        out.append(item);
      }
    }
  }
  return out.length();
}
}  // namespace

int ExtractIrregularRoofs(const AcDbObjectIdArray& ids, CRoofEdgeList& out) {
  return Extract(ids, out, false);
}

int ExtractIrregularRoofsMm(const AcDbObjectIdArray& roofIds, CRoofEdgeList& out) {
  return Extract(roofIds, out, true);
}
