/*
 * Casts buildings, walls and roof parts along the sun's direction onto the analysis plane and
 * returns the shadow outlines. Heights are first taken relative to the plane, then turned by Cast
 * into a plan shift along the shadow azimuth. Parts below the plane throw no shadow, so the
 * functions reject them, replace them by the wall's foot or cut them where they meet the plane.
 * The ring functions empty their output before testing anything, and their return value has to be
 * checked before the rings are used.
 */
#include "ShadowRings.h"

#include <cmath>

#include "GeomHelpers.h"
#include "UnitsAndPaths.h"
#include "acutads.h"
#include "razod60.h"

namespace {
// The point moved along the step's shadow azimuth by h x scale x cot.
AcGePoint3d Cast(const AcGePoint3d& p, double h, double scale, const CSolarStep& step) {
  // A height of 10 with scale 1000 and cotangent 1.5 moves the point 15000 units. A negative
  // height would move it towards the sun, so callers deal with that case first.
  return Polar(p, step.m_dShadowAzimuth, h * scale * step.m_dCotAltitude);
}

double Angle(const AcGePoint3d& a, const AcGePoint3d& b) {
  ads_point p = {a.x, a.y, a.z}, q = {b.x, b.y, b.z};
  return acutAngle(p, q);
}

// Builds the closed shadow of one wall: top edge cast by the top height, then the lower edge back.
// A base above the plane is cast too, which leaves a gap between wall and shadow; otherwise the
// shadow starts at the wall's own foot. The caller must make sure the top is above the plane.
void WallRing(const CAnalysisParams& params, const CShadowBuilding& b, const CSolarStep& step,
              const AcGePoint3d& p, const AcGePoint3d& q, AcGePoint3dArray& ring) {
  const double s = params.m_dUnitScale;
  const double ht = b.m_dTop - params.m_dPlaneHeight;
  const double hb = b.m_dBase - params.m_dPlaneHeight;
  ring.removeAll();
  AcGePoint3d t0 = Cast(p, ht, s, step), t1 = Cast(q, ht, s, step);
  AcGePoint3d f0 = hb > 0 ? Cast(p, hb, s, step) : p, f1 = hb > 0 ? Cast(q, hb, s, step) : q;
  ring.append(t0);
  ring.append(t1);
  ring.append(f1);
  ring.append(f0);
  ring.append(t0);
}
}  // namespace

// Gives one ring per stored outline edge, so the outline must already be closed for its last wall
// to be included.
bool GetWallShadows(const CAnalysisParams& params, const CShadowBuilding& building,
                    const CSolarStep& step, CRingList& out) {
  out.removeAll();
  if (building.m_dTop - params.m_dPlaneHeight <= 0) return false;
  AcGePoint3dArray ring;
  for (int i = 0; i + 1 < building.m_outline.length(); ++i) {
    WallRing(params, building, step, building.m_outline[i], building.m_outline[i + 1], ring);
    out.append(ring);
  }
  return true;
}

// The result is closed only if the outline is; GetTopShadowRing adds the closing point itself.
bool GetTopOutlineShadow(double scale, const CShadowBuilding& building,
                         const CAnalysisParams& params, const CSolarStep& step,
                         AcGePoint3dArray& out) {
  out.removeAll();
  double h = building.m_dTop - params.m_dPlaneHeight;
  if (h <= 0 || building.m_outline.length() < 3) return false;
  for (int i = 0; i < building.m_outline.length(); ++i)
    out.append(Cast(building.m_outline[i], h, scale, step));
  return true;
}

bool GetTopShadowRing(const CAnalysisParams* params, CSolarStep step, CShadowBuilding building,
                      AcGePoint3dArray& out) {
  out.removeAll();
  if (params == nullptr) return false;
  double h = building.m_dTop - params->m_dPlaneHeight;
  if (h <= 0 || building.m_outline.length() < 3) return false;
  for (int i = 0; i < building.m_outline.length(); ++i)
    out.append(Cast(building.m_outline[i], h, params->m_dUnitScale, step));
  // The closing gap is measured against the scale: at 1000, ends less than 1 unit apart count as
  // already joined.
  if (out.last().distanceTo(out.first()) >= 0.001 * params->m_dUnitScale) out.append(out.first());
  return true;
}

// Gives five rings, the four walls of the box followed by its top. A box ring of any other length
// than five points is refused.
bool GetBoxShadows(const CAnalysisParams* params, CSolarStep step, CShadowBuilding building,
                   CRingList& out) {
  out.removeAll();
  if (params == nullptr) return false;
  double h = building.m_dTop - params->m_dPlaneHeight;
  if (!(h > 0) || building.m_boxRing.length() != 5) return false;
  AcGePoint3dArray ring;
  for (int i = 0; i < 4; ++i) {
    WallRing(*params, building, step, building.m_boxRing[i], building.m_boxRing[i + 1], ring);
    out.append(ring);
  }
  ring.removeAll();
  for (int i = 0; i < 5; ++i) ring.append(Cast(building.m_boxRing[i], h, params->m_dUnitScale, step));
  out.append(ring);
  return true;
}

bool GetBoxSweepShadow(const CAnalysisParams* params, CSolarStep step, CShadowBuilding building,
                       AcGePoint3dArray& out) {
  out.removeAll();
  if (params == nullptr) return false;
  const double az = step.m_dShadowAzimuth;
  double Lt = (building.m_dTop - params->m_dPlaneHeight) * step.m_dCotAltitude * params->m_dUnitScale;
  double Lb = (building.m_dBase - params->m_dPlaneHeight) * params->m_dUnitScale * step.m_dCotAltitude;
  if (building.m_dTop - params->m_dPlaneHeight <= 0) return false;
  AcGePoint3dArray B;
  // The box is rebuilt along the shadow azimuth instead of using m_boxRing, so that two of its
  // sides run with the shadow.
  GetOrientedBoxRing(building, B, az);
  // The size is checked before the corners are read.
  if (B.length() < 4) return false;
  AcGePoint3d s = Polar(B[0], az, Lt), s2 = Polar(B[1], az, Lt);
  AcGePoint3d f3 = B[3], f2 = B[2];
  if (building.m_dBase - params->m_dPlaneHeight > 0) {
    f3 = Polar(B[3], az, Lb);
    f2 = Polar(B[2], az, Lb);
  }
  // Corners 0 and 3 are one box depth apart along the azimuth. With depth 4 and a top shift of 10,
  // the shadow reaches past the front side and is returned; with a shift of 3 it stays within the
  // box, and out is empty although the result is true.
  if (f3.distanceTo(B[0]) < s.distanceTo(B[0])) {
    out.append(s);
    out.append(s2);
    out.append(f2);
    out.append(f3);
    out.append(s);
  }
  return true;
}

namespace {
void RoofHeights(const CAnalysisParams& params, const CRoofEdge& e, double& h1, double& h2,
                 double& m) {
  double R = e.m_dBase + e.m_dHeight;
  h1 = R + e.m_dStartRise - params.m_dPlaneHeight;
  h2 = R + e.m_dEndRise - params.m_dPlaneHeight;
  m = R - params.m_dPlaneHeight;
  // A roof level strictly between the two end heights is lowered to the smaller one, or the
  // shadow's outline would cross itself. Ends at 8 and 12 with a roof level of 10 give m = 8.
  if ((m > h1 && m < h2) || (m > h2 && m < h1)) m = std::min(h1, h2);
}
}  // namespace

// Unlike GetWallSegmentShadow, this leaves the outline of a plain edge open, without repeating the
// first point. Sloped faces are passed on and come back closed.
bool GetRoofEdgeShadow(double scale, const CAnalysisParams& params, const CRoofEdge& edge,
                       const CSolarStep& step, AcGePoint3dArray& out) {
  out.removeAll();
  if (edge.m_bSloped) return GetSlopedFaceShadow(params, edge, step, out);
  if (edge.m_start.isEqualTo(edge.m_end)) return false;
  const double a = Angle(edge.m_start, edge.m_end), az = step.m_dShadowAzimuth;
  // An edge that runs along the shadow azimuth, in either direction, casts a shadow without width
  // and is left out.
  if (std::fabs(a - az) < 1e-5 || std::fabs(a + M_PI - az) < 1e-5 || std::fabs(a - M_PI - az) < 1e-5)
    return false;
  if (edge.m_nKind == 1) {
    if (edge.m_dHeight <= 0) return false;
    double ht = edge.m_dHeight + edge.m_dBase - params.m_dPlaneHeight;
    if (ht <= 0) return false;
    out.append(Cast(edge.m_start, ht, scale, step));
    out.append(Cast(edge.m_end, ht, scale, step));
    if (edge.m_dBase > 0) {
      double hb = edge.m_dBase - params.m_dPlaneHeight;
      out.append(Cast(edge.m_end, hb, scale, step));
      out.append(Cast(edge.m_start, hb, scale, step));
    } else {
      out.append(edge.m_end);
      out.append(edge.m_start);
    }
    return true;
  }
  if (edge.m_nKind == 2) {
    double h1, h2, m;
    RoofHeights(params, edge, h1, h2, m);
    if (h1 > 0) out.append(Cast(edge.m_start, h1, scale, step));
    if (h2 > 0) out.append(Cast(edge.m_end, h2, scale, step));
    if (m > 0) {
      out.append(Cast(edge.m_end, m, scale, step));
      out.append(Cast(edge.m_start, m, scale, step));
    }
    // Points at or below the plane were not added, and fewer than three enclose no area; out may
    // still hold them when this is false.
    return out.length() >= 3;
  }
  return false;
}

// With the roof level above the plane the shadow is the strip between the roof line and that
// level. Otherwise it reaches back to the edge itself, or shrinks to a triangle when only one end
// is above the plane.
bool GetWallSegmentShadow(const CAnalysisParams& params, const CRoofEdge& edge,
                          const CSolarStep& step, AcGePoint3dArray& out) {
  out.removeAll();
  if (edge.m_bSloped) return GetSlopedFaceShadow(params, edge, step, out);
  double h1, h2, m;
  RoofHeights(params, edge, h1, h2, m);
  if (h1 <= 0 && h2 <= 0) return false;
  const double s = params.m_dUnitScale;
  AcGePoint3d A = Cast(edge.m_start, h1, s, step), B = Cast(edge.m_end, h2, s, step);
  if (m > 0) {
    out.append(A);
    out.append(B);
    out.append(Cast(edge.m_end, m, s, step));
    out.append(Cast(edge.m_start, m, s, step));
    out.append(A);
  } else if (h1 > 0 && h2 > 0) {
    out.append(A);
    out.append(B);
    out.append(edge.m_end);
    out.append(edge.m_start);
    out.append(A);
  } else {
    AcGePoint3d X;
    // The heights are already relative to the plane, so the level is 0. With h1 = 4, h2 = -2 and a
    // length of 6, X lies 4 from the start, and the triangle covers only that stretch.
    ClipWallShadow(edge.m_start, edge.m_end, h1, h2, 0, &X);
    if (h1 > 0) {
      out.append(A);
      out.append(edge.m_start);
      out.append(X);
      out.append(A);
    } else {
      out.append(B);
      out.append(edge.m_end);
      out.append(X);
      out.append(B);
    }
  }
  return true;
}

// Clips the face at the plane while walking round it: vertices on or above it are cast, and one
// below is replaced by the points where its neighbouring edges cross the plane.
bool GetSlopedFaceShadow(const CAnalysisParams& params, const CRoofEdge& edge,
                         const CSolarStep& step, AcGePoint3dArray& out) {
  out.removeAll();
  if (!edge.m_bSloped || edge.m_points.isEmpty()) return false;
  const double s = GetUnitScale();
  const AcGePoint3dArray& v = edge.m_points;
  const int n = v.length();
  for (int i = 0; i < n; ++i) {
    // Vertex z is in drawing units and the plane height is not, so z is divided by the scale here
    // and the plane height multiplied by it for the crossings below.
    double h = v[i].z / s - params.m_dPlaneHeight;
    if (h > 0 || std::fabs(h) < 0.00001) {
      out.append(Cast(v[i], h, params.m_dUnitScale, step));
    } else {
      AcGePoint3d x;
      // The crossing towards the previous vertex comes first, to keep the points in ring order. It
      // already lies on the plane and needs no cast.
      if (i >= 1 && GetPlaneCrossing(v[i - 1], v[i], params.m_dPlaneHeight * s, &x)) out.append(x);
      if (i + 1 < n && GetPlaneCrossing(v[i], v[i + 1], params.m_dPlaneHeight * s, &x)) out.append(x);
    }
  }
  if (!out.isEmpty()) out.append(out.first());
  return out.length() > 2;
}

// Finds where a straight line from height h1 at p1 to h2 at p2 reaches level. Exact matches return
// the end itself, without rounding. A level outside the two heights gives a point beyond the
// segment, so callers should pass one between them.
bool ClipWallShadow(AcGePoint3d p1, AcGePoint3d p2, double h1, double h2, double level,
                    AcGePoint3d* out) {
  if (p1.isEqualTo(p2)) {
    *out = p1;
    return true;
  }
  if (level == h1) {
    *out = p1;
    return true;
  }
  if (level == h2) {
    *out = p2;
    return true;
  }
  double d = h1 - h2;
  double L = p1.distanceTo(p2);
  if (d > 0) {
    *out = p2 + (p1 - p2).normal() * ((level - h2) * L / d);
  } else if (d < 0) {
    *out = p1 + (p2 - p1).normal() * ((level - h1) * L / std::fabs(d));
  } else {
    *out = p1;  // equal heights other than the level: no point reaches it
  }
  return true;
}

// Gives the crossing only when level is strictly between the two ends; otherwise out is left
// alone. A horizontal edge is always rejected here, which also keeps the division below from
// dividing by zero.
bool GetPlaneCrossing(AcGePoint3d a, AcGePoint3d b, double level, AcGePoint3d* out) {
  AcGePoint3d lo = b, hi = a;
  if (a.z < b.z) lo = a, hi = b;
  if (level <= lo.z || level >= hi.z) return false;
  // The plan distance is shared out in proportion to height: from z 0 to 10 over 20 units, level 4
  // lies 8 units from the lower end.
  double d = GetDist2d(lo, hi);
  AcGePoint3d base(lo.x, lo.y, 0);
  *out = Polar(base, Angle(lo, hi), (level - lo.z) * d / (hi.z - lo.z));
  out->z = level;
  return true;
}
