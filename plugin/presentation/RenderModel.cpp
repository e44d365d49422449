/*
 * Turns plan outlines into prism and wall meshes and draws them with OpenGL. The prism builders
 * store the n base vertices first and the n top ones after them, so base corner i lies under
 * corner n + i, and faces refer to both by index. They turn outlines counter-clockwise first,
 * because the face windings that give outward normals rely on it. Outlines above four points are
 * cut into triangles by ear clipping, whose corners come back as points and are matched to vertex
 * indices by position. Vertices must be in the mesh before a face is added, and drawing needs a
 * current GL context.
 */
#include "RenderModel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "acedads.h"
#include "acui.h"
#include "razod60.h"
#include "wgl.h"

double CVector3d::Length() const { return std::sqrt(x * x + y * y + z * z); }

void CVector3d::Cross(const CVector3d& a, const CVector3d& b) {
  Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A vector shorter than 1e-7 becomes zero instead of being divided, so a degenerate face gets a
// zero normal.
void CVector3d::Normalize() {
  double len = Length();
  if (len < 1e-7)
    SetZero();
  else
    *this /= len;
}

// Reads the first three vertices at once, so they must exist already; i3 is only stored, and
// triangles pass 0. Counter-clockwise corners seen from the front give a normal towards the
// viewer. The plane keeps the unnormalised cross product: (0,0,5), (1,0,5), (1,1,5) give normal
// (0,0,1) and plane 0, 0, 1, -5, which is zero for points on the face.
void CRenderMesh::AddFace(const CVector3d& colour, int i0, int i1, int i2, int i3, int kind) {
  CRenderFace f;
  f.kind = kind;
  f.index[0] = i0, f.index[1] = i1, f.index[2] = i2, f.index[3] = i3;
  const CVector3d& a = m_vertices[i0];
  const CVector3d& b = m_vertices[i1];
  const CVector3d& c = m_vertices[i2];
  f.normal.Cross(b - a, c - b);
  f.normal.Normalize();
  CVector3d p;
  p.Cross(b - a, c - a);
  f.plane[0] = p.x, f.plane[1] = p.y, f.plane[2] = p.z;
  f.plane[3] = -(p.x * a.x + p.y * a.y + p.z * a.z);
  f.colour = colour;
  m_faces.push_back(f);
}

namespace {
GLubyte ColourByte(double v) { return (GLubyte)std::min(255.0, std::max(0.0, v)); }
}  // namespace

void CRenderMesh::Draw() const {
  if (!m_bVisible || m_faces.empty()) return;
  for (const CRenderFace& f : m_faces) {
    glColor3ub(ColourByte(f.colour.x), ColourByte(f.colour.y), ColourByte(f.colour.z));
    // Quads and triangles may alternate within a mesh, so every face has its own begin-end pair.
    glBegin(f.kind == 7 ? GL_QUADS : GL_TRIANGLES);
    glNormal3d(f.normal.x, f.normal.y, f.normal.z);
    int n = f.kind == 7 ? 4 : 3;
    for (int k = 0; k < n; ++k) {
      const CVector3d& v = m_vertices[f.index[k]];
      GlVertex(v.x, v.y, v.z, true);
    }
    glEnd();
  }
}

// With w = 0 the vertex is the point at infinity in the direction (x, y, z).
void GlVertex(double x, double y, double z, bool finite) {
  if (finite)
    glVertex3d(x, y, z);
  else
    glVertex4d(x, y, z, 0.0);
}

// A failed read leaves the plan view (0, 0, 1), which is then tilted to (0, -1, 1) just as a plan
// view that was read.
void GetViewDirection(CVector3d& out) {
  resbuf rb;
  out.Set(0, 0, 1);
  if (acedGetVar("VIEWDIR", &rb) == RTNORM) out.Set(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
  if (out.x == 0 && out.y == 0 && out.z == 1) out.Set(0, -1, 1);
}

// Group 62 holds the colour index and 256 means by layer. That value and an unreadable colour both
// give a fixed light grey; the layer's own colour is not looked up.
void GetEntityRGB(const AcDbObjectId& id, CVector3d& colour) {
  int index = 256;
  if (!GetEntData(id, 62, index) || index == 256) {
    colour.Set(201, 201, 201);
    return;
  }
  CAcUiColorComboBox table;
  COLORREF c = table.GetColorFromIndex(index);
  colour.Set(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool GetPointsExtents(const AcGePoint3dArray& points, double minXY[2], double maxXY[2]) {
  // The outputs stay untouched when there are fewer than two points.
  if (points.length() < 2) return false;
  minXY[0] = maxXY[0] = points[0].x;
  minXY[1] = maxXY[1] = points[0].y;
  for (int i = 1; i < points.length(); ++i) {
    minXY[0] = std::min(minXY[0], points[i].x);
    minXY[1] = std::min(minXY[1], points[i].y);
    maxXY[0] = std::max(maxXY[0], points[i].x);
    maxXY[1] = std::max(maxXY[1], points[i].y);
  }
  return true;
}

namespace {

const double kPointTol = 1e-6;

bool NearPlan(double x, double y, const AcGePoint3d& p) { return std::hypot(x - p.x, y - p.y) <= kPointTol; }

double Cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The segment [s, e] meets [p, q] at a point that is neither s nor e.
bool MeetsAwayFromEnds(const AcGePoint3d& s, const AcGePoint3d& e, const AcGePoint3d& p, const AcGePoint3d& q) {
  double rx = e.x - s.x, ry = e.y - s.y;
  double qx = q.x - p.x, qy = q.y - p.y;
  double d = Cross2(rx, ry, qx, qy);
  double wx = p.x - s.x, wy = p.y - s.y;
  double len2 = rx * rx + ry * ry;
  if (len2 == 0) return false;
  // The bound grows with both lengths, so it limits the sine of the angle between the segments,
  // whatever the drawing's units. A [p, q] of zero length falls through to the parallel case.
  if (std::fabs(d) > 1e-12 * std::sqrt(len2 * (qx * qx + qy * qy))) {
    double t = Cross2(wx, wy, qx, qy) / d;
    double u = Cross2(wx, wy, rx, ry) / d;
    const double eps = 1e-12;
    if (t < -eps || t > 1 + eps || u < -eps || u > 1 + eps) return false;
    double x = s.x + t * rx, y = s.y + t * ry;
    return !NearPlan(x, y, s) && !NearPlan(x, y, e);
  }
  // Parallel: only collinear overlaps meet.
  if (std::fabs(Cross2(wx, wy, rx, ry)) > kPointTol * std::sqrt(len2)) return false;
  // Positions of p and q along [s, e], 0 at s and 1 at e, clipped below to the shared stretch.
  double t0 = (wx * rx + wy * ry) / len2;
  double t1 = ((q.x - s.x) * rx + (q.y - s.y) * ry) / len2;
  double lo = std::max(0.0, std::min(t0, t1)), hi = std::min(1.0, std::max(t0, t1));
  if (lo > hi) return false;
  // The middle is needed when both ends coincide: for (0,0)-(4,0) against itself lo and hi are s
  // and e, and only (2,0) shows the overlap.
  for (double t : {lo, (lo + hi) / 2, hi}) {
    double x = s.x + t * rx, y = s.y + t * ry;
    if (!NearPlan(x, y, s) && !NearPlan(x, y, e)) return true;
  }
  return false;
}

// Point b lies on the segment from a to c (plan, host tolerance).
bool OnSegment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) {
  AcGePoint3d pa(a.x, a.y, 0), pb(b.x, b.y, 0), pc(c.x, c.y, 0);
  return AcGeLineSeg3d(pa, pc).isOn(pb);
}

// Shoelace sum, positive for counter-clockwise: (0,0), (1,0), (1,1), (0,1) gives 2 / 2 = 1.
double SignedArea(const AcGePoint3dArray& pts) {
  double s = 0;
  int n = pts.length();
  for (int i = 0; i < n; ++i) {
    const AcGePoint3d& a = pts[i];
    const AcGePoint3d& b = pts[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

void MakeCounterClockwise(AcGePoint3dArray& pts) {
  if (SignedArea(pts) <= 0) pts.reverse();
}

// Index of p among the first n points (1e-6 or the host tolerance), -1 when absent.
int FindPoint(const AcGePoint3dArray& pts, int n, const AcGePoint3d& p, bool hostTol) {
  for (int i = 0; i < n; ++i) {
    if (hostTol ? pts[i].isEqualTo(p) : NearPlan(p.x, p.y, pts[i]) && std::fabs(p.z - pts[i].z) <= kPointTol)
      return i;
  }
  return -1;
}

// Triangles of the outline mapped to point indices; triangles with a corner not found are left out.
std::vector<std::array<int, 3>> TriangleIndices(const AcGePoint3dArray& pts, bool hostTol) {
  // Triangulation consumes its outline, so it works on a copy and pts stays whole for the index
  // search.
  AcGePoint3dArray work(pts), tris;
  TriangulatePolygon(work, tris);
  std::vector<std::array<int, 3>> out;
  for (int t = 0; t + 2 < tris.length(); t += 3) {
    std::array<int, 3> idx;
    bool all = true;
    for (int k = 0; k < 3; ++k) {
      idx[k] = FindPoint(pts, pts.length(), tris[t + k], hostTol);
      all = all && idx[k] >= 0;
    }
    if (all) out.push_back(idx);
  }
  return out;
}

void AddSides(CRenderMesh& mesh, int n, const CVector3d& colour) {
  for (int j = 1; j <= n; ++j) {
    // The last side closes the ring: with n = 4 and j = 4 it is 3, 0, 4, 7. Base edge first, then
    // the top edge backwards, faces outward on a counter-clockwise ring.
    int jj = j == n ? 0 : j;
    mesh.AddFace(colour, j - 1, jj, n + jj, n + j - 1, 7);
  }
}

}  // namespace

bool SegmentCrossesPolygon(const AcGePoint3d& start, const AcGePoint3d& end, const AcGePoint3dArray& ring) {
  int n = ring.length();
  for (int i = 0; i < n; ++i)
    if (MeetsAwayFromEnds(start, end, ring[i], ring[(i + 1) % n])) return true;
  return false;
}

// Cuts one ear per pass and appends its three points to triangles, in the outline's winding. The
// outline is used up: empty on success, otherwise holding what could not be cut, while the
// triangles already found stay.
void TriangulatePolygon(AcGePoint3dArray& outline, AcGePoint3dArray& triangles) {
  for (;;) {
    int n = outline.length();
    if (n > 1 && outline[n - 1].isEqualTo(outline[0])) {
      outline.removeLast();
      --n;
    }
    if (n < 3) return;
    if (n == 3) {
      triangles.append(outline[0]);
      triangles.append(outline[1]);
      triangles.append(outline[2]);
      outline.setLogicalLength(0);
      return;
    }
    bool cut = false;
    for (int a = 0; a < outline.length() && !cut; ++a) {
      // Drop middle points of straight runs.
      while (outline.length() > 3) {
        int m = outline.length();
        // A corner on a straight run would make a triangle without area.
        if (!OnSegment(outline[a % m], outline[(a + 1) % m], outline[(a + 2) % m])) break;
        outline.removeAt((a + 1) % m);
      }
      int m = outline.length();
      if (m <= 3) {
        // Counts as progress, so the next pass emits the last triangle instead of stopping for
        // want of an ear.
        cut = true;  // step 2 on what remains
        break;
      }
      const AcGePoint3d& pa = outline[a % m];
      const AcGePoint3d& pb = outline[(a + 1) % m];
      const AcGePoint3d& pc = outline[(a + 2) % m];
      // The edges meeting at pa and pc touch the diagonal only at its ends, which does not count
      // as crossing.
      if (SegmentCrossesPolygon(pc, pa, outline)) continue;
      AcGePoint3d mid((pa.x + pc.x) / 2, (pa.y + pc.y) / 2, (pa.z + pc.z) / 2);
      // Across a reflex corner the diagonal can cross no edge and still run outside the outline,
      // so its midpoint is tested too.
      if (!kdPtInArea(mid, outline, false)) continue;
      triangles.append(pa);
      triangles.append(pb);
      triangles.append(pc);
      outline.removeAt((a + 1) % m);
      cut = true;
    }
    if (!cut) return;  // no ear: the remainder stays
  }
}

bool AddOutlineToMesh(AcGePoint3dArray& outline, double base, double height, const CVector3d& colour,
                      CRenderMesh& mesh) {
  bool closing = false;
  AcGePoint3d closingPoint;
  int len = outline.length();
  if (len > 1 && outline[len - 1].distanceTo(outline[0]) <= kPointTol) {
    closing = true;
    closingPoint = outline[len - 1];
    outline.removeLast();
  }
  // Its destructor appends the removed closing point on every return, the early one included.
  struct PutBack {
    AcGePoint3dArray& pts;
    bool on;
    AcGePoint3d p;
    ~PutBack() {
      if (on) pts.append(p);
    }
  } putBack{outline, closing, closingPoint};
  int n = outline.length();
  // Refused before the mesh is cleared, so its old content stays. Two points pass and give two
  // opposite side faces without a top.
  if (n < 2) return false;
  MakeCounterClockwise(outline);
  mesh.Clear();
  for (int i = 0; i < n; ++i) mesh.m_vertices.push_back(CVector3d(outline[i].x, outline[i].y, base));
  for (int i = 0; i < n; ++i) mesh.m_vertices.push_back(CVector3d(outline[i].x, outline[i].y, base + height));
  const CVector3d top(128, 223, 255);
  if (n == 3) {
    mesh.AddFace(top, 3, 4, 5, 0, 4);
  } else if (n == 4) {
    mesh.AddFace(top, 4, 5, 6, 7, 7);
  } else {
    AcGePoint3dArray tops;
    // Carries the same height as the top vertices; the offset n below then turns triangle 0, 1, 2
    // of a five-point outline into 5, 6, 7.
    for (int i = 0; i < n; ++i) tops.append(AcGePoint3d(outline[i].x, outline[i].y, base + height));
    for (const auto& t : TriangleIndices(tops, false)) mesh.AddFace(top, n + t[0], n + t[1], n + t[2], 0, 4);
  }
  AddSides(mesh, n, colour);
  return true;
}

bool AddPlotOutlineToMesh(const AcGePoint3dArray& outline, const AcGePoint3d& centre, const CVector3d& colour,
                          double height, CRenderMesh& mesh) {
  AcGePoint3dArray pts(outline);
  int len = pts.length();
  if (len > 1 && pts[len - 1].distanceTo(pts[0]) <= kPointTol) pts.removeLast();
  int n = pts.length();
  if (n < 2) return false;
  MakeCounterClockwise(pts);
  mesh.Clear();
  // Places the prism relative to centre in plan, with its foot at z = 0; centre.z is not used.
  for (int i = 0; i < n; ++i) mesh.m_vertices.push_back(CVector3d(pts[i].x - centre.x, pts[i].y - centre.y, 0));
  for (int i = 0; i < n; ++i)
    mesh.m_vertices.push_back(CVector3d(pts[i].x - centre.x, pts[i].y - centre.y, height));
  std::vector<std::array<int, 3>> tris;
  if (n > 4) {
    // Triangulated once in plan; only the indices are kept, and they serve both bottom and top.
    AcGePoint3dArray flat;
    for (int i = 0; i < n; ++i) flat.append(AcGePoint3d(pts[i].x, pts[i].y, 0));
    tris = TriangleIndices(flat, false);
  }
  // Bottom faces run backwards so that their normals point down.
  if (n == 3)
    mesh.AddFace(colour, 2, 1, 0, 0, 4);
  else if (n == 4)
    mesh.AddFace(colour, 3, 2, 1, 0, 7);
  else
    for (const auto& t : tris) mesh.AddFace(colour, t[2], t[1], t[0], 0, 4);
  if (n == 3)
    mesh.AddFace(colour, 3, 4, 5, 0, 4);
  else if (n == 4)
    mesh.AddFace(colour, 4, 5, 6, 7, 7);
  else
    for (const auto& t : tris) mesh.AddFace(colour, n + t[0], n + t[1], n + t[2], 0, 4);
  AddSides(mesh, n, colour);
  return true;
}

// Unlike the prism builders it clears the mesh first, so a refusal for too few points leaves it
// empty. Points keep their own heights.
bool AddWallToMesh(const AcGePoint3dArray& points, const CVector3d& colour, CRenderMesh& mesh, bool isWall) {
  mesh.Clear();
  AcGePoint3dArray pts(points);
  int len = pts.length();
  if (len > 1 && pts[len - 1].isEqualTo(pts[0])) pts.removeLast();
  int n = pts.length();
  if (n < 2) return false;
  if (isWall) {
    if (n != 3 && n != 4) return false;
    for (int i = 0; i < n; ++i) mesh.m_vertices.push_back(CVector3d(pts[i].x, pts[i].y, pts[i].z));
    // The same corners in both orders give two faces with opposite normals, one for each side of
    // the wall.
    if (n == 3) {
      mesh.AddFace(colour, 0, 1, 2, 0, 4);
      mesh.AddFace(colour, 2, 1, 0, 0, 4);
    } else {
      mesh.AddFace(colour, 0, 1, 2, 3, 7);
      mesh.AddFace(colour, 3, 2, 1, 0, 7);
    }
    return true;
  }
  MakeCounterClockwise(pts);
  for (int i = 0; i < n; ++i) mesh.m_vertices.push_back(CVector3d(pts[i].x, pts[i].y, pts[i].z));
  if (n == 3)
    mesh.AddFace(colour, 0, 1, 2, 0, 4);
  else if (n == 4)
    mesh.AddFace(colour, 0, 1, 2, 3, 7);
  else
    for (const auto& t : TriangleIndices(pts, true)) mesh.AddFace(colour, t[0], t[1], t[2], 0, 4);
  // Two points, or an outline yielding no triangle, leave vertices but no face and answer false.
  return !mesh.m_faces.empty();
}
