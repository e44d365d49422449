// Polygon library: a planar polygon (any number of contours, holes included)
// with Boolean operations, drawn as closed polylines.
//
// The polygon lives in memory; it reaches the drawing only through
// CreateToPolyline. Coordinates are in plan (x, y) at one height, the height of
// the first point given to SetPoints. Booleans run through Clipper on a fixed
// grid of 1e-6 drawing units; every input contour is cleaned (repeated and
// collinear points removed, self-crossings resolved, orientation made
// counter-clockwise) before it is used.
//
// Range: Clipper takes integer coordinates up to hiRange (2^62 - 1); a point
// enters the grid only when it is finite and its scaled coordinates stay below
// half of that (about 2.3e12 drawing units from the origin), so the cuts and
// margins of the drawing stay within the range too. A point beyond it is
// refused: the call answers false and the polygon keeps what it held. A
// refusal of the library itself (its exception) is answered the same way.
// Memory running short is no answer: std::bad_alloc leaves the call, the
// polygon unchanged and nothing drawn.
//
// Drawing: every outer contour becomes one closed lightweight polyline. An
// outer contour with holes is first cut by vertical lines through the holes
// into pieces without holes, so the drawn polylines, taken as filled areas,
// cover exactly the polygon (pieces may touch along the cuts).
#pragma once

#include <vector>

#include "dball.h"
#include "geall.h"

class kdAcdbPolyGon {
public:
  enum BoolOperType { kDifference = 0, kIntersection = 1, kXor = 2, kUnion = 3 };

  kdAcdbPolyGon();
  ~kdAcdbPolyGon();
  kdAcdbPolyGon(const kdAcdbPolyGon& other);
  kdAcdbPolyGon& operator=(const kdAcdbPolyGon& other);

  // Whether every point lies within the range the Booleans take (see above).
  static bool Holds(const AcGePoint3dArray& pts);
  // The largest |x| or |y| a point may have, in drawing units.
  static double MaxCoordinate();

  // Replaces the polygon by one closed contour through the points (a repeated
  // first point is allowed). Fewer than three distinct points give an empty
  // polygon. False (the polygon unchanged) for points it does not hold.
  bool SetPoints(const AcGePoint3dArray& pts);
  // Adds a contour to the polygon (united with what is there); false as SetPoints.
  bool AddPoints(const AcGePoint3dArray& pts);
  void Clear();

  // this = this op other; op 3 union, 0 difference (this minus other),
  // 1 intersection, 2 exclusive or. False (this unchanged) for an unknown
  // operation or a failure of the library.
  bool BoolOper(int op, const kdAcdbPolyGon& other);

  // Draws the polygon as closed polylines in model space (current layer and
  // defaults), every vertex moved by shift; appends their ids and answers how
  // many were made, -1 when the library failed (nothing drawn).
  int CreateToPolyline(AcDbObjectIdArray& ids, const AcGeVector2d& shift = AcGeVector2d(0, 0)) const;

  bool IsEmpty() const;
  double Area() const;
  double Elevation() const { return m_z; }
  // Contours: outer ones counter-clockwise, holes clockwise.
  int NumContours() const;
  void GetContour(int index, AcGePoint3dArray& pts) const;
  bool IsHole(int index) const;

private:
  void* m_paths;  // ClipperLib::Paths
  double m_z;
};
