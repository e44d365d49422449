// Shadow outlines of building and roof records on a horizontal plane.
#include <cmath>

#include "BuildingRecord.h"
#include "ShadowRings.h"
#include "razod60.h"

namespace {
AcGePoint3d Flat(const AcGePoint3d& p) { return AcGePoint3d(p.x, p.y, 0); }
// The plan point moved by d x cot along the step's shadow azimuth.
AcGePoint3d Moved(const AcGePoint3d& p, double d, const CSolarStep& step) {
  return Polar(Flat(p), step.m_dShadowAzimuth, d * step.m_dCotAltitude);
}
// A plane within 1e-5 of the top counts as level with it, which avoids slivers of almost no
// length.
bool NoShadow(double planeHeight, double top) {
  return planeHeight > top || std::fabs(planeHeight - top) < 1e-5;
}
}  // namespace

// The ring runs a to b along the top's shadow and back from b to a along the lower edge, so its
// sides do not cross. A base above the plane is moved too, leaving a gap to the wall; otherwise
// the shadow starts at the wall itself.
bool CBuildingRecord::GetWallShadow(AcGePoint3d a, AcGePoint3d b, double planeHeight,
                                    const CSolarStep& step, AcGePoint3dArray& ring) const {
  ring.removeAll();
  const double top = m_dBase + m_dHeight;
  if (NoShadow(planeHeight, top)) return false;
  a = Flat(a), b = Flat(b);
  ring.append(Moved(a, top - planeHeight, step));
  ring.append(Moved(b, top - planeHeight, step));
  if (m_dBase > planeHeight) {
    ring.append(Moved(b, m_dBase - planeHeight, step));
    ring.append(Moved(a, m_dBase - planeHeight, step));
  } else {
    ring.append(b);
    ring.append(a);
  }
  ring.append(ring[0]);
  return true;
}

// The ring is closed only if outline is; no closing point is added here.
bool CBuildingRecord::GetTopShadow(double planeHeight, const CSolarStep& step,
                                   const AcGePoint3dArray& outline, AcGePoint3dArray& ring) const {
  ring.removeAll();
  if (outline.length() < 3) return false;
  const double top = m_dBase + m_dHeight;
  if (NoShadow(planeHeight, top)) return false;
  for (int i = 0; i < outline.length(); ++i) ring.append(Moved(outline[i], top - planeHeight, step));
  return !ring.isEmpty();
}

// Walls come first, in outline order, and the top last; the polygons may overlap and are not
// merged. A plane at or above the top returns before out is emptied, so read out only on true.
bool CBuildingRecord::GetShadowPolygons(double planeHeight, const CSolarStep& step,
                                        CPolygonList& out) const {
  if (NoShadow(planeHeight, m_dBase + m_dHeight)) return false;
  out.RemoveAll();
  const int n = m_outline.length();
  if (n < 2) return false;
  AcGePoint3dArray ring;
  if (n == 2) {
    if (GetWallShadow(m_outline[0], m_outline[1], planeHeight, step, ring) && !ring.isEmpty())
      out.Add(ring);
  } else {
    for (int i = 1; i < n; ++i)
      if (GetWallShadow(m_outline[i - 1], m_outline[i], planeHeight, step, ring)) out.Add(ring);
    if (GetTopShadow(planeHeight, step, m_outline, ring)) out.Add(ring);
  }
  return out.GetSize() > 0;
}

bool CRoofRecord::GetShadowOutline(double planeHeight, const CSolarStep& step,
                                   AcGePoint3dArray& out) const {
  out.removeAll();
  if (m_points.isEmpty()) return false;
  if (m_bLine) {
    if (m_points.length() > 2) return false;
    if (m_points.length() < 2) return false;
    AcGePoint3d p0 = m_points[0], p1 = m_points[1];
    if (planeHeight > p0.z && planeHeight > p1.z) return false;
    double d0 = p0.z - planeHeight, d1 = p1.z - planeHeight, dr = m_dRoofLevel - planeHeight;
    // A roof level between the two ends would make the band cross itself, so the lower end takes
    // its place: ends 35 and 40 with level 37 give 35.
    if ((d1 - dr) * (d0 - dr) < 0) dr = std::min(d0, d1);
    p0 = Flat(p0), p1 = Flat(p1);
    if (dr > 0) {
      out.append(Moved(p0, d0, step));
      out.append(Moved(p1, d1, step));
      out.append(Moved(p1, dr, step));
      out.append(Moved(p0, dr, step));
    } else if (d0 > 0 && d1 > 0) {
      out.append(Moved(p0, d0, step));
      out.append(Moved(p1, d1, step));
      out.append(p1);
      out.append(p0);
    } else {
      // An end at or below the plane leaves a triangle: the higher end's shadow, its foot and the
      // crossing. Heights 2 and -1 over a length of 10 cross at 10 x 2/3 = 6.67.
      AcGePoint3d x;
      ClipWallShadow(p0, p1, d0, d1, 0.0, &x);
      x = Flat(x);
      if (d0 > 0) {
        out.append(Moved(p0, d0, step));
        out.append(p0);
      } else {
        out.append(Moved(p1, d1, step));
        out.append(p1);
      }
      out.append(x);
    }
    out.append(out[0]);
    return out.length() >= 3;
  }
  double highest = m_points[0].z;
  for (int i = 1; i < m_points.length(); ++i) highest = std::max(highest, m_points[i].z);
  if (planeHeight > highest) return false;
  const int n = m_points.length();
  for (int i = 0; i < n; ++i) {
    const AcGePoint3d& v = m_points[i];
    double d = v.z - planeHeight;
    // The same cut and tolerance as in IsPointInSlopedShadow; change both together, or the drawn
    // outline and the point test will disagree.
    if (d > 0 || std::fabs(d) < 1e-5) {
      out.append(Moved(v, d, step));
    } else {
      AcGePoint3d x;
      if (i >= 1 && GetPlaneCrossing(m_points[i - 1], v, planeHeight, &x)) out.append(Flat(x));
      if (i + 1 < n && GetPlaneCrossing(v, m_points[i + 1], planeHeight, &x)) out.append(Flat(x));
    }
  }
  if (!out.isEmpty()) out.append(out[0]);
  // The closing point counts, so two different points are enough for true.
  return out.length() >= 3;
}
