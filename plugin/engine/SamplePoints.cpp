/*
 * Lays points along curves, with the direction at each, and square grids over regions, checking
 * the expected count against a limit before laying anything. SampleBoundaryPoints adds up the
 * estimate for all curves, then runs SampleCurve on each, which collects positions and has
 * Directions fill a parallel list. BuildAreaGridPoints and AreaGridNodeCount share the same box
 * and step helpers, so the count agrees with the grid that is walked. Counts stay doubles until
 * they have been checked, because converting an oversized double to int is undefined.
 */
#include "SamplePoints.h"

#include <cmath>
#include <vector>

#include "GeomHelpers.h"
#include "Refusal.h"
#include "ShadowBuilding.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "gecurves.h"
#include "razod60.h"

namespace {

const double kHalfPi = 1.5707963267948966;

AcGePoint3d Flat(AcGePoint3d p) {
  p.z = 0;
  return p;
}

// The angle runs from a to b in the plan, so swapping the arguments turns it by half a turn.
double LineDirection(const AcGePoint3d& a, const AcGePoint3d& b) {
  ads_point pa = {a.x, a.y, 0}, pb = {b.x, b.y, 0};
  return NormalizeAngle(acutAngle(pa, pb));
}

// The tangent is the radius turned a quarter turn counter-clockwise, whichever way the arc itself
// is drawn. A point due east of the centre gets half pi.
double ArcDirection(const AcGePoint3d& centre, const AcGePoint3d& p) {
  return NormalizeAngle(LineDirection(centre, p) + kHalfPi);
}

void RefuseSpacing() { TellRefusal("采样点间距必须大于0。"); }

void RefuseCount() { TellRefusal(kTooManySamplesText); }

// A polyline as vertices and straight or arc pieces, all in the plane.
struct Piece {
  // The bulge is the tangent of a quarter of the arc's angle: 0 is straight, 1 a half circle, and
  // a negative value runs clockwise from a to b.
  AcGePoint3d a, b;
  double bulge;
};

double PolylineDirection(const AcGePoint3d& p, const AcGePoint3dArray& vertices,
                         const std::vector<Piece>& pieces) {
  // Vertices are tested before the pieces because a vertex lies on two pieces and would otherwise
  // take the direction of whichever matched first.
  if (IsPointInArray(p, vertices)) return -1;
  AcGeTol tol;
  tol.setEqualPoint(1e-6);
  const AcGePoint2d q(p.x, p.y);
  for (const Piece& s : pieces) {
    // Both loops split at the same bulge, so each piece is tried in just one of them. A nearly
    // straight piece has no usable circle centre.
    if (std::fabs(s.bulge) > 1e-10) continue;
    AcGeLineSeg2d seg(AcGePoint2d(s.a.x, s.a.y), AcGePoint2d(s.b.x, s.b.y));
    if (seg.isOn(q, tol)) return LineDirection(s.a, s.b);
  }
  for (const Piece& s : pieces) {
    if (std::fabs(s.bulge) <= 1e-10) continue;
    AcGeCircArc2d arc(AcGePoint2d(s.a.x, s.a.y), AcGePoint2d(s.b.x, s.b.y), s.bulge, true);
    if (arc.isOn(q, tol)) {
      AcGePoint2d c = arc.center();
      return ArcDirection(AcGePoint3d(c.x, c.y, 0), p);
    }
  }
  return -1;
}

// Pieces from each vertex to the next; a closed polyline also from the last
// back to the first.
std::vector<Piece> PiecesOf(const AcGePoint3dArray& v, const std::vector<double>& bulges,
                            bool closed) {
  std::vector<Piece> pieces;
  const int n = v.length();
  for (int i = 0; i < n; ++i) {
    if (i == n - 1 && !closed) break;
    // The bulge at index i belongs to the piece leaving vertex i, so bulges needs at least as many
    // entries as there are vertices. The modulo joins the last vertex to the first on a closed
    // polyline.
    pieces.push_back({v[i], v[(i + 1) % n], bulges[i]});
  }
  return pieces;
}

// Adds one direction per position for the kinds handled here and nothing for other entities.
// SampleBoundaryPoints relies on that difference in length to skip curves without a known
// direction.
void Directions(const AcDbEntity* ent, const AcGePoint3dArray& positions,
                CArray<double>& directions) {
  const int n = positions.length();
  if (const AcDbLine* line = AcDbLine::cast(ent)) {
    AcGePoint3d s = Flat(line->startPoint()), e = Flat(line->endPoint());
    double dir = LineDirection(s, e);
    for (int i = 0; i < n; ++i) {
      AcGePoint3d p = Flat(positions[i]);
      directions.Add(p.isEqualTo(s) || p.isEqualTo(e) ? -1 : dir);
    }
  } else if (const AcDbArc* arc = AcDbArc::cast(ent)) {
    AcGePoint3d s, e;
    arc->getStartPoint(s);
    arc->getEndPoint(e);
    s = Flat(s), e = Flat(e);
    AcGePoint3d c = Flat(arc->center());
    for (int i = 0; i < n; ++i) {
      AcGePoint3d p = Flat(positions[i]);
      directions.Add(p.isEqualTo(s) || p.isEqualTo(e) ? -1 : ArcDirection(c, p));
    }
  } else if (const AcDbCircle* circle = AcDbCircle::cast(ent)) {
    AcGePoint3d c = Flat(circle->center());
    // A circle has no ends, so even its start gets a tangent instead of -1.
    for (int i = 0; i < n; ++i) directions.Add(ArcDirection(c, Flat(positions[i])));
  } else if (const AcDbPolyline* pl = AcDbPolyline::cast(ent)) {
    AcGePoint3dArray vertices;
    std::vector<double> bulges;
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
      AcGePoint2d v;
      double b = 0;
      pl->getPointAt(i, v);
      pl->getBulgeAt(i, b);
      vertices.append(AcGePoint3d(v.x, v.y, 0));
      bulges.push_back(b);
    }
    std::vector<Piece> pieces = PiecesOf(vertices, bulges, pl->isClosed());
    for (int i = 0; i < n; ++i)
      directions.Add(PolylineDirection(Flat(positions[i]), vertices, pieces));
  } else if (const AcDbVertexOwnerPolyline* op = AcDbVertexOwnerPolyline::cast(ent)) {
    std::vector<AcGePoint3d> pts;
    std::vector<double> bulges;
    op->vertexData(pts, bulges);
    const bool straight = AcDb3dPolyline::cast(ent) != nullptr;
    // Padded with zeros so that PiecesOf can index a bulge for every vertex.
    bulges.resize(pts.size(), 0.0);
    AcGePoint3dArray vertices;
    for (size_t i = 0; i < pts.size(); ++i) {
      vertices.append(Flat(pts[i]));
      // A 3D polyline has only straight pieces, so any bulge values that came with it are cleared.
      if (straight) bulges[i] = 0;
    }
    std::vector<Piece> pieces = PiecesOf(vertices, bulges, op->isClosed());
    for (int i = 0; i < n; ++i)
      directions.Add(PolylineDirection(Flat(positions[i]), vertices, pieces));
  }
}

}  // namespace

const char* const kTooManySamplesText = "采样点间距过小或分析范围过大，采样点多于100万个，程序退出!";

// A NaN fails both comparisons and infinity exceeds a finite limit, so neither passes as a valid
// count.
bool SampleCountFits(double count, double limit) { return count >= 0 && count <= limit; }

double GridStepCount(double first, double end, double spacing) {
  if (!(first < end)) return 0;
  // A spacing below the values' resolution would never move the loop.
  if (!(first + spacing > first) || !(end + spacing > end)) return HUGE_VAL;
  // From 5 by 5, an end of 10.5 gives ceil(1.1) = 2 nodes, 5 and 10; an end of 10 gives 1, because
  // the end itself is excluded.
  return std::ceil((end - first) / spacing);
}

bool IsPointInArray(AcGePoint3d p, const AcGePoint3dArray& list) {
  for (int i = 0; i < list.length(); ++i)
    if (list[i].isEqualTo(p)) return true;
  return false;
}

namespace {

// The points along a curve of the given length and its one or two ends.
double PointsAlong(double length, double spacing) {
  // An upper bound that repeats the rounding in SampleCurve. The 2 covers the end point and the
  // second end point a 2D polyline receives. Length 10 at spacing 3 gives 4 + 2 = 6.
  return std::floor((0.9 * spacing + length) / spacing) + 2;
}

}  // namespace

double CurveSampleCount(const AcDbObjectIdArray& curves, double spacing) {
  if (!(spacing > 0)) return HUGE_VAL;
  double total = 0;
  for (int i = 0; i < curves.length(); ++i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, curves[i], AcDb::kForRead) != Acad::eOk || ent == nullptr) continue;
    const AcDbCurve* c = AcDbCurve::cast(ent);
    double endParam = 0, length = 0;
    if (c && c->getEndParam(endParam) == Acad::eOk &&
        c->getDistAtParam(endParam, length) == Acad::eOk)
      total += PointsAlong(length, spacing);
    ent->close();
  }
  return total;
}

CString NoSampleText(const AcDbObjectIdArray& curves, double spacing, double unitScale) {
  double longest = 0;
  for (int i = 0; i < curves.length(); ++i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, curves[i], AcDb::kForRead) != Acad::eOk || ent == nullptr) continue;
    const AcDbCurve* c = AcDbCurve::cast(ent);
    double endParam = 0, length = 0;
    if (c && c->getEndParam(endParam) == Acad::eOk && c->getDistAtParam(endParam, length) == Acad::eOk)
      longest = std::fmax(longest, length);
    ent->close();
  }
  // A scale of zero or less falls back to 1, which keeps the divisions below defined and reports
  // plain drawing units.
  const double scale = unitScale > 0 ? unitScale : 1.0;
  CString text;
  if (longest > 0 && spacing > longest && std::isfinite(spacing))
    text.Format("\n采样点间距(%g米)大于线长(%g米)，没有得到计算点!", spacing / scale, longest / scale);
  else
    text = "\n没有得到计算点，请检查图形单位的设置与当前图是否匹配!";
  return text;
}

bool SampleCurve(AcDbObjectId curve, double spacing, AcGePoint3dArray& positions,
                 CArray<double>& directions, double maxPoints) {
  positions.removeAll();
  directions.RemoveAll();
  // True with empty lists means nothing could be laid: bad spacing, an entity that did not open,
  // or one that is not a curve. False is kept for too many points.
  if (!(spacing > 0)) return true;
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, curve, AcDb::kForRead) != Acad::eOk || ent == nullptr) return true;
  const AcDbCurve* c = AcDbCurve::cast(ent);
  double endParam = 0, length = 0;
  bool fits = true;
  if (c && c->getEndParam(endParam) == Acad::eOk &&
      c->getDistAtParam(endParam, length) == Acad::eOk) {
    fits = SampleCountFits(PointsAlong(length, spacing), maxPoints);
    if (fits) {
      // A regular point is laid only if at least a tenth of the spacing remains before the end, so
      // the end point does not crowd it. At spacing 1, length 10.2 gives 11 points, 0 to 10, while
      // length 10.05 gives 10, 0 to 9.
      const int n = int((0.9 * spacing + length) / spacing);
      for (int k = 0; k < n; ++k) {
        AcGePoint3d p;
        if (c->getPointAtDist(k * spacing, p) == Acad::eOk) positions.append(p);
      }
      AcGePoint3d end;
      if (c->getPointAtParam(endParam, end) == Acad::eOk) positions.append(end);
      if (AcDb2dPolyline::cast(ent) && c->getEndPoint(end) == Acad::eOk) positions.append(end);
      // Must come after the last append, since each position needs its direction at the same
      // index.
      Directions(ent, positions, directions);
    }
  }
  ent->close();
  return fits;
}

bool SampleBoundaryPoints(const AcDbObjectIdArray& curves, const CArray<double>& anglesDeg,
                          CArray<CSamplePoint>& points, double spacing) {
  // Only the number of angles is checked. A mismatch returns before points is emptied, so the
  // caller's points survive.
  if (anglesDeg.GetSize() != curves.length()) return false;
  points.RemoveAll();
  if (!(spacing > 0)) {
    RefuseSpacing();
    return false;
  }
  // The sum over all curves is tested, so many short curves cannot pass the limit together. It
  // also bounds each single curve, which is why the result of SampleCurve is not looked at below.
  if (!SampleCountFits(CurveSampleCount(curves, spacing))) {
    RefuseCount();
    return false;
  }
  for (int i = 0; i < curves.length(); ++i) {
    AcGePoint3dArray positions;
    CArray<double> directions;
    SampleCurve(curves[i], spacing, positions, directions);
    if (positions.length() != directions.GetSize()) continue;
    // Heights are dropped before the closing test, so a curve that ends directly above its start
    // counts as closed.
    for (int k = 0; k < positions.length(); ++k) positions[k].z = 0;
    int count = positions.length();
    // Removes one repeated closing point. A lone point equals itself and is removed too. Only the
    // tail is cut, so positions and directions stay aligned.
    if (count > 0 && positions[0].isEqualTo(positions[count - 1])) --count;
    for (int k = 0; k < count; ++k) {
      CSamplePoint sp;
      sp.m_pt = positions[k];
      sp.m_dDirection = directions[k];
      sp.m_idSource = curves[i];
      points.Add(sp);
    }
  }
  return points.GetSize() > 0;
}

double FirstGridNode(double minimum, double spacing) {
  // With spacing 5, 12.3 gives 10 + 5 = 15 and -12.3 gives -15 + 5 = -10, because floor rounds
  // down for negative values too. The spacing must be positive; callers check that first.
  return std::floor(minimum / spacing) * spacing + spacing;
}

namespace {

// The box of the grid's region: kind 4 two corners, else the oriented box
// ring of a ring of more than three points. False when there is none.
bool AreaGridBox(int regionKind, const AcGePoint3dArray& region, double& minX, double& maxX,
                 double& minY, double& maxY) {
  if (regionKind == 4) {
    if (region.length() < 2) return false;
    minX = std::fmin(region[0].x, region[1].x), maxX = std::fmax(region[0].x, region[1].x);
    minY = std::fmin(region[0].y, region[1].y), maxY = std::fmax(region[0].y, region[1].y);
    return true;
  }
  // A closed triangle already takes four points, the first being repeated at the end.
  if (region.length() <= 3) return false;
  CShadowBuilding ring;
  ring.m_outline = region;
  AcGePoint3dArray box;
  GetOrientedBoxRing(ring, box, 0);
  if (box.length() < 3) return false;
  minX = maxX = box[0].x, minY = maxY = box[0].y;
  // Three successive corners of a rectangle with sides along the axes hold both extremes of each
  // axis, so the fourth is not read.
  for (int i = 1; i < 3; ++i) {
    minX = std::fmin(minX, box[i].x), maxX = std::fmax(maxX, box[i].x);
    minY = std::fmin(minY, box[i].y), maxY = std::fmax(maxY, box[i].y);
  }
  return true;
}

void AreaGridSteps(double spacing, double minX, double maxX, double minY, double maxY,
                   double& nx, double& ny) {
  nx = GridStepCount(FirstGridNode(minX, spacing), maxX, spacing);
  ny = GridStepCount(FirstGridNode(minY, spacing), maxY, spacing);
}

}  // namespace

double AreaGridNodeCount(int regionKind, double spacing, const AcGePoint3dArray& region) {
  if (!(spacing > 0)) return HUGE_VAL;
  double minX, maxX, minY, maxY, nx, ny;
  if (!AreaGridBox(regionKind, region, minX, maxX, minY, maxY)) return 0;
  AreaGridSteps(spacing, minX, maxX, minY, maxY, nx, ny);
  // Each axis on its own: a flat box still walks its long axis.
  if (!SampleCountFits(nx) || !SampleCountFits(ny)) return HUGE_VAL;
  return nx == 0 || ny == 0 ? 0 : nx * ny;
}

bool BuildAreaGridPoints(int regionKind, double spacing, const AcGePoint3dArray& region,
                         const CBuildingRecordArray& buildings, CArray<CSamplePoint>& points,
                         double planeHeightMetres) {
  if (!(spacing > 0)) {
    RefuseSpacing();
    return false;
  }
  // Converts the plane height from metres to drawing units, to be compared with each building's
  // base and top.
  const double h = planeHeightMetres * GetUnitScale();
  double minX, maxX, minY, maxY;
  const bool corners = regionKind == 4;
  if (!AreaGridBox(regionKind, region, minX, maxX, minY, maxY)) return false;
  double nx, ny;
  AreaGridSteps(spacing, minX, maxX, minY, maxY, nx, ny);
  if (!SampleCountFits(nx) || !SampleCountFits(ny) || !SampleCountFits(nx == 0 || ny == 0 ? 0 : nx * ny)) {
    RefuseCount();
    return false;
  }
  const double x0 = FirstGridNode(minX, spacing);
  const double y0 = FirstGridNode(minY, spacing);
  // The counts bound the loops too, against a sum that rounds short of the end.
  const int columns = int(nx), rows = int(ny);
  int i = 0;
  for (double x = x0; x < maxX && i <= columns; x += spacing, ++i) {
    // A break leaves the points of the columns already walked in the list, so callers must go by
    // the return value.
    if (acedUsrBrk()) return false;
    int j = 0;
    for (double y = y0; y < maxY && j <= rows; y += spacing, ++j) {
      AcGePoint3d p(x, y, 0);
      // For two corners the box is the region itself; a ring fills only part of its box, so its
      // nodes need the area test.
      if (!corners && !kdPtInArea(p, region, false)) continue;
      bool covered = false;
      for (int b = 0; b < buildings.GetSize() && !covered; ++b) {
        const CBuildingRecord& r = buildings[b];
        // Both limits are inclusive: a building from 0 to 3 covers planes at 0 and at 3, but not
        // one at 3.1. The search stops at the first building that covers the node.
        covered = kdPtInArea(p, r.m_outline, true) && r.m_dBase <= h && h <= r.m_dBase + r.m_dHeight;
      }
      if (covered) continue;
      // Direction 0 and a null source stay as constructed, since a grid node belongs to no curve.
      CSamplePoint sp;
      sp.m_pt = p;
      points.Add(sp);
    }
  }
  return true;
}
