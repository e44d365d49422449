// The render model of the 3D views: vectors, meshes of flat faces built from
// drawing entities, their drawing with OpenGL, and the builders that turn
// outlines and faces into meshes.
#pragma once

#include <vector>

#include "dbid.h"
#include "geall.h"

class CVector3d {
 public:
  double x = 0, y = 0, z = 0;
  CVector3d() {}
  CVector3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  void SetZero() { x = y = z = 0; }
  void Set(double ax, double ay, double az) { x = ax, y = ay, z = az; }
  void CopyTo(double out[3]) const { out[0] = x, out[1] = y, out[2] = z; }
  CVector3d operator+(const CVector3d& o) const { return CVector3d(x + o.x, y + o.y, z + o.z); }
  CVector3d operator-(const CVector3d& o) const { return CVector3d(x - o.x, y - o.y, z - o.z); }
  CVector3d operator*(double k) const { return CVector3d(x * k, y * k, z * k); }
  CVector3d& operator+=(const CVector3d& o) { x += o.x, y += o.y, z += o.z; return *this; }
  CVector3d& operator*=(double k) { x *= k, y *= k, z *= k; return *this; }
  CVector3d& operator/=(double k) { x /= k, y /= k, z /= k; return *this; }
  double Length() const;
  double Distance(const CVector3d& o) const { return (*this - o).Length(); }
  // this = a x b.
  void Cross(const CVector3d& a, const CVector3d& b);
  // Unit length; a length below 1e-7 gives the zero vector.
  void Normalize();
};

struct CRenderFace {
  int kind = 7;                 // 7 quads (four vertices), 4 triangles (three)
  int index[4] = {0, 0, 0, 0};  // into the mesh's vertices
  double plane[4] = {0, 0, 0, 0};
  CVector3d normal;
  CVector3d colour;             // red, green, blue 0 .. 255
};

class CRenderMesh {
 public:
  AcDbObjectId m_nSource;  // the entity the mesh was built from
  bool m_bTwoSided = false;
  bool m_bVisible = true;
  std::vector<CVector3d> m_vertices;
  std::vector<CRenderFace> m_faces;

  // Appends a face; normal = unit (B - A) x (C - B), plane (B - A) x (C - A) through A.
  void AddFace(const CVector3d& colour, int i0, int i1, int i2, int i3, int kind);
  void Clear() { m_vertices.clear(); m_faces.clear(); }
  // Draws the faces (the current GL context); nothing when hidden or empty.
  void Draw() const;
};

// glVertex3d, or a point at infinity (w = 0) when not finite.
void GlVertex(double x, double y, double z, bool finite);
// The host's VIEWDIR; the plan view (0, 0, 1) becomes (0, -1, 1).
void GetViewDirection(CVector3d& out);
// The entity's colour by the host's colour table; by layer or none: (201, 201, 201).
void GetEntityRGB(const AcDbObjectId& id, CVector3d& colour);
// Plan extents of the points; false below 2 points.
bool GetPointsExtents(const AcGePoint3dArray& points, double minXY[2], double maxXY[2]);
// The segment meets an edge of the ring (closing edge included) other than at its own ends.
bool SegmentCrossesPolygon(const AcGePoint3d& start, const AcGePoint3d& end, const AcGePoint3dArray& ring);
// Ear cutting in plan; the outline is consumed, three points per triangle are appended.
void TriangulatePolygon(AcGePoint3dArray& outline, AcGePoint3dArray& triangles);
// Extruded closed outline (a building): no bottom, top (128, 223, 255), sides in the colour.
bool AddOutlineToMesh(AcGePoint3dArray& outline, double base, double height, const CVector3d& colour,
                      CRenderMesh& mesh);
// Extruded closed outline moved by minus the centre (an envelope cell), all faces in the colour.
bool AddPlotOutlineToMesh(const AcGePoint3dArray& outline, const AcGePoint3d& centre, const CVector3d& colour,
                          double height, CRenderMesh& mesh);
// One planar face: a wall (both sides, 3 or 4 points) or a roof face.
bool AddWallToMesh(const AcGePoint3dArray& points, const CVector3d& colour, CRenderMesh& mesh, bool isWall);
