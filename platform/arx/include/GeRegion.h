// Planar regions: the geometry behind the host's region entity.
//
// Model. A Region lies in a plane given by a unit normal and an elevation (the
// signed distance of the plane from the origin along the normal). Its loops
// are held in 2D coordinates of the plane's object coordinate system: the
// axes of AcGeMatrix3d::planeToWorld(normal) (arbitrary-axis rule), shifted by
// elevation * normal, so a region in a plane parallel to XY with normal +Z
// has plane coordinates equal to world x and y. A Region is a list of Faces;
// a Face is an outer Loop and its hole Loops; a Loop is a closed chain of
// Edges, each a straight segment (bulge 0) or a circular arc given by its
// bulge (tan of a quarter of the included angle, positive counter-clockwise).
// Copying a Region clones it. Plane coordinates with the elevation are the
// object coordinates of the normal, so an edge in world terms is
// Curve::segment(edge.start, edge.end, edge.bulge, elevation(), normal()).
//
// Boundary order (normalize(), applied to every result): outer loops run
// counter-clockwise, holes clockwise, seen from the normal; each loop starts
// at its lowest-left vertex (smallest x, then smallest y); the holes of a face
// and the faces of a region are sorted by their first vertex the same way.
//
// Booleans run through Clipper on integer coordinates: plane coordinates are
// shifted by a common whole-unit origin (centre of the operands' extents) and
// scaled by kClipperScale = 1e6, so they resolve 1e-6 drawing units and keep
// coordinates up to about 1e12 units from that origin. Arcs become chords whose
// distance from the arc is at most kChordDeviation = 1e-3 drawing units (at
// least one chord per quarter turn, at most 1024 per full turn); Boolean
// results therefore hold straight edges only. Each input is cleaned (simplified
// with even-odd filling, oriented, near-duplicate vertices removed) first.
#pragma once
#include <vector>
#include "gecurves.h"

namespace geregion {

constexpr double kClipperScale = 1e6;
constexpr double kChordDeviation = 1e-3;
// Points closer than this (drawing units) are one vertex when curves are
// joined into faces, and planarity is checked against it.
constexpr double kJoinTolerance = 1e-6;

enum class Status {
  kOk = 0,
  kInvalidInput,   // nothing bounded, degenerate or unusable input
  kNotCoplanar,    // curves or regions not in one plane
};

enum class BoolOp { kUnite = 0, kIntersect = 1, kSubtract = 2 };  // the host's kBool* order

// How a Boolean nests its result's loops: by the indexed containment, or
// through Clipper's own tree (the same faces, slower; the tests compare the
// two).
enum class Nesting { kIndexed, kClipperTree };

struct Edge {
  AcGePoint2d start;
  AcGePoint2d end;
  double bulge = 0.0;
  bool isArc() const { return bulge != 0.0; }
  // Arc data (meaningless for a straight edge): centre, radius, included angle
  // (signed, positive counter-clockwise), and the edge's length.
  AcGePoint2d center() const;
  double radius() const;
  double sweep() const;
  double length() const;
  // The point halfway along the edge.
  AcGePoint2d midPoint() const;
};

struct Loop {
  std::vector<Edge> edges;  // edges[i].end == edges[i + 1].start, last.end == first.start
  double signedArea() const;  // positive counter-clockwise, arcs exact
  double perimeter() const;
  // Vertices in order (edge start points); with chords, arcs add their chord points.
  std::vector<AcGePoint2d> vertices(bool chords = false) const;
};

struct Face {
  Loop outer;
  std::vector<Loop> holes;
  double area() const;  // outer minus holes
};

class Region {
 public:
  Region();  // empty, in the XY plane
  Region(const AcGeVector3d& normal, double elevation);

  const AcGeVector3d& normal() const { return m_normal; }
  double elevation() const { return m_elevation; }
  void setPlane(const AcGeVector3d& normal, double elevation);
  AcGePlane plane() const;
  // Plane coordinates to world and back (the point is projected onto the plane).
  AcGePoint3d toWorld(const AcGePoint2d& p) const;
  AcGePoint2d toPlane(const AcGePoint3d& p) const;
  AcGeMatrix3d planeToWorld() const;

  const std::vector<Face>& faces() const { return m_faces; }
  std::vector<Face>& faces() { return m_faces; }
  void addFace(const Face& f) { m_faces.push_back(f); }
  void clear() { m_faces.clear(); }
  bool isEmpty() const { return m_faces.empty(); }

  double area() const;
  double perimeter() const;
  // Sorts loops and faces into the boundary order described above.
  void normalize();
  // Maps the region by m. A similarity keeps arcs; any other transform turns
  // them into chords. A transform that flattens the plane is refused.
  Status transformBy(const AcGeMatrix3d& m);

  // The boundary walk in world coordinates: one closed point list per loop
  // (first point not repeated), face by face, outer loop first.
  std::vector<std::vector<AcGePoint3d>> loopPoints(bool chords = false) const;

  // This region becomes this (op) other; other becomes empty, as with the
  // host. An empty result leaves this region empty. Regions in different
  // planes give kNotCoplanar and change nothing. Memory running short throws
  // std::bad_alloc, both regions unchanged (see ClipperCall.h).
  Status booleanOper(BoolOp op, Region& other, Nesting nesting = Nesting::kIndexed);

 private:
  AcGeVector3d m_normal;
  double m_elevation;
  std::vector<Face> m_faces;
};

// A curve handed to FromCurves, in world coordinates. Arcs and circles use
// the object coordinate system of their normal: angles are measured from the
// arbitrary-axis x direction, counter-clockwise about the normal.
struct Curve {
  enum Kind { kLine, kArc, kCircle };
  Kind kind = kLine;
  AcGePoint3d start, end;                // kLine
  AcGePoint3d center;                    // kArc, kCircle
  AcGeVector3d normal = AcGeVector3d::kZAxis;
  double radius = 0.0;
  double startAngle = 0.0, endAngle = 0.0;  // kArc; end < start wraps past 2pi

  static Curve line(const AcGePoint3d& a, const AcGePoint3d& b);
  static Curve arc(const AcGePoint3d& c, double r, double startAngle, double endAngle,
                   const AcGeVector3d& n = AcGeVector3d::kZAxis);
  static Curve circle(const AcGePoint3d& c, double r, const AcGeVector3d& n = AcGeVector3d::kZAxis);
  // A polyline segment in the OCS of n at the given elevation (bulge as stored).
  static Curve segment(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, double elevation,
                       const AcGeVector3d& n = AcGeVector3d::kZAxis);
};

// Finds the closed faces that the curves form: the curves are split at their
// crossings and touching points; every bounded face of each connected set of
// curves becomes one region (a loop nested in another, without contact, makes
// a region of its own and no hole). Dangling pieces are ignored. Curves that
// bound nothing give kInvalidInput and no region; curves not in one plane give
// kNotCoplanar. The plane normal is taken pointing to +Z (else +Y, else +X).
Status FromCurves(const std::vector<Curve>& curves, std::vector<Region>& out);

// Unites all the regions (one Clipper pass, not pairwise) into out, which
// takes the plane of the first non-empty region.
Status UniteAll(const std::vector<const Region*>& regions, Region& out, Nesting nesting = Nesting::kIndexed);

}  // namespace geregion
