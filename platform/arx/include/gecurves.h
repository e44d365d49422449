// Curves and planes of the geometry library: unbounded lines, rays and line
// segments (2D and 3D), circular arcs (2D and 3D) and the plane.
//
// Parameters: a line or ray is p + t * v with v as given (a ray has t >= 0);
// a segment runs from t = 0 at its start to t = 1 at its end. An arc's
// parameter is the angle from its reference vector, counter-clockwise about
// its normal (clockwise for a clockwise 2D arc), from startAng to endAng.
//
// Tolerances: isOn, intersections and overlaps take an AcGeTol (default the
// global one). A point is on an entity when it is at most equalPoint from it.
// Two linear entities are parallel when their directions are parallel within
// equalVector, or when both are bounded and each one's ends lie within
// equalPoint of the other's line (so nearly collinear segments computed from
// rounded coordinates are collinear). Parallel entities never intersect; a
// collinear pair may overlap.
#pragma once
#include "gebasic.h"

// Represents lines, rays, segments, circular arcs and planes as small copyable objects that answer
// geometric questions within a tolerance. The linear entities share one form, a kind tag with a
// point and a vector, so the base class carries the queries and the derived classes add mainly
// constructors, set and copy. Arcs keep a centre, a radius, a reference direction and two angles,
// and compute their end points from these on request. The 2D and 3D families run side by side
// without a common base. Results come back through reference parameters with a bool beside them,
// or as new objects from copy and overlap. The linear classes are declared ahead because the
// queries mention them before their definitions.
class AcGeLine2d;
class AcGeLine3d;
class AcGeLineSeg2d;
class AcGeLineSeg3d;

class AcGeEntity2d {
 public:
  // Needed because copy and overlap hand out base class pointers: deleting a ray through such a
  // pointer is defined only with a virtual destructor.
  virtual ~AcGeEntity2d() = default;
};
// Adds no members; it gives linear entities and arcs a common type below the entity root.
class AcGeCurve2d : public AcGeEntity2d {};
class AcGeEntity3d {
 public:
  virtual ~AcGeEntity3d() = default;
};
// The 3D counterpart, which leaves out AcGePlane: a plane derives from the entity class directly
// because it is a surface.
class AcGeCurve3d : public AcGeEntity3d {};

// ---------------------------------------------------------------- 2D linear
class AcGeLinearEnt2d : public AcGeCurve2d {
 public:
  // The tag is set at construction, and the set methods of the derived classes leave it alone. It
  // records how far the parameter may run, which the point and vector cannot tell.
  enum Kind { kLine, kRay, kSegment };
  Kind kind() const { return m_kind; }

  // The bool has to be tested before intPnt is used, since parallel entities have no crossing to
  // report.
  bool intersectWith(const AcGeLinearEnt2d& line, AcGePoint2d& intPnt,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // A collinear stretch of positive length (more than equalPoint) shared with
  // line; the new entity (a segment when either is bounded) belongs to the caller.
  bool overlap(const AcGeLinearEnt2d& line, AcGeLinearEnt2d*& overlap,
               const AcGeTol& tol = AcGeContext::gTol) const;
  bool isOn(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Also hands back the parameter of the point. A double variable as second argument selects this
  // overload, so a tolerance cannot be passed in that place as a plain number.
  bool isOn(const AcGePoint2d& pnt, double& param, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeLinearEnt2d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeLinearEnt2d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isColinearTo(const AcGeLinearEnt2d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  // For a ray or a segment this is the start; for a line it is merely the point it was defined
  // with, so equal lines may answer differently.
  AcGePoint2d pointOnLine() const { return m_p; }
  // Differs from m_v, whose length sets the scale of the parameter: the segment from (0, 0) to (3,
  // 4) holds (3, 4) and has the direction (0.6, 0.8).
  AcGeVector2d direction() const;  // unit
  void getLine(AcGeLine2d& line) const;
  AcGePoint2d closestPointTo(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // The inverse of evalPoint for points on the entity, measured in lengths of m_v: on the segment
  // from (0, 0) to (10, 0) the point (5, 0) has the parameter 0.5.
  double paramOf(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // The parameter is not limited to the entity's range. For the segment from (0, 0) to (10, 0), a
  // value of 2 gives (20, 0), beyond its end.
  AcGePoint2d evalPoint(double param) const { return m_p + m_v * param; }
  bool isEqualTo(const AcGeLinearEnt2d& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool operator==(const AcGeLinearEnt2d& o) const { return isEqualTo(o); }
  bool operator!=(const AcGeLinearEnt2d& o) const { return !isEqualTo(o); }
  // Moves only the point; the direction and the parameter scale stay, so a parameter still marks
  // the corresponding place. The return type is the base class, so members of a derived class
  // cannot be chained after it.
  AcGeLinearEnt2d& translateBy(const AcGeVector2d& v) { m_p += v; return *this; }
  AcGeLinearEnt2d& rotateBy(double angle, const AcGePoint2d& wrtPoint = AcGePoint2d::kOrigin);
  AcGeLinearEnt2d& scaleBy(double factor, const AcGePoint2d& wrtPoint = AcGePoint2d::kOrigin);
  // Lets code holding a base reference duplicate an entity without testing kind(). The overrides
  // allocate with new, so the caller has to delete the result.
  virtual AcGeLinearEnt2d* copy() const = 0;

 protected:
  // Protected, so that each derived class passes its own tag. The vector is stored without
  // normalising, because its length is the unit of the parameter.
  AcGeLinearEnt2d(Kind k, const AcGePoint2d& p, const AcGeVector2d& v) : m_kind(k), m_p(p), m_v(v) {}
  Kind m_kind;
  AcGePoint2d m_p;
  AcGeVector2d m_v;
};

class AcGeLine2d : public AcGeLinearEnt2d {
 public:
  AcGeLine2d() : AcGeLinearEnt2d(kLine, AcGePoint2d::kOrigin, AcGeVector2d::kXAxis) {}
  AcGeLine2d(const AcGePoint2d& pnt, const AcGeVector2d& vec) : AcGeLinearEnt2d(kLine, pnt, vec) {}
  // Places p1 at parameter 0 and p2 at parameter 1. Coinciding points leave a zero vector, which
  // has no direction, so they should be kept apart.
  AcGeLine2d(const AcGePoint2d& p1, const AcGePoint2d& p2) : AcGeLinearEnt2d(kLine, p1, p2 - p1) {}
  static const AcGeLine2d kXAxis;
  static const AcGeLine2d kYAxis;
  AcGeLine2d& set(const AcGePoint2d& pnt, const AcGeVector2d& vec) { m_p = pnt; m_v = vec; return *this; }
  AcGeLine2d& set(const AcGePoint2d& p1, const AcGePoint2d& p2) { m_p = p1; m_v = p2 - p1; return *this; }
  AcGeLinearEnt2d* copy() const override { return new AcGeLine2d(*this); }
};

// A half-line. Reversing its vector gives a different ray from the same point, while a line would
// still cover the same points.
class AcGeRay2d : public AcGeLinearEnt2d {
 public:
  AcGeRay2d() : AcGeLinearEnt2d(kRay, AcGePoint2d::kOrigin, AcGeVector2d::kXAxis) {}
  AcGeRay2d(const AcGePoint2d& pnt, const AcGeVector2d& vec) : AcGeLinearEnt2d(kRay, pnt, vec) {}
  // The second point fixes the direction and the place of parameter 1; the ray continues past it.
  AcGeRay2d(const AcGePoint2d& p1, const AcGePoint2d& p2) : AcGeLinearEnt2d(kRay, p1, p2 - p1) {}
  AcGeRay2d& set(const AcGePoint2d& pnt, const AcGeVector2d& vec) { m_p = pnt; m_v = vec; return *this; }
  AcGeRay2d& set(const AcGePoint2d& p1, const AcGePoint2d& p2) { m_p = p1; m_v = p2 - p1; return *this; }
  AcGeLinearEnt2d* copy() const override { return new AcGeRay2d(*this); }
};

class AcGeLineSeg2d : public AcGeLinearEnt2d {
 public:
  AcGeLineSeg2d() : AcGeLinearEnt2d(kSegment, AcGePoint2d::kOrigin, AcGeVector2d::kXAxis) {}
  AcGeLineSeg2d(const AcGePoint2d& p1, const AcGePoint2d& p2) : AcGeLinearEnt2d(kSegment, p1, p2 - p1) {}
  // Here the vector is the whole way from start to end, not just a direction: (1, 1) with (3, 0)
  // ends at (4, 1). Passing a unit vector makes a segment of length 1.
  AcGeLineSeg2d(const AcGePoint2d& pnt, const AcGeVector2d& vec) : AcGeLinearEnt2d(kSegment, pnt, vec) {}
  AcGeLineSeg2d& set(const AcGePoint2d& p1, const AcGePoint2d& p2) { m_p = p1; m_v = p2 - p1; return *this; }
  AcGeLineSeg2d& set(const AcGePoint2d& pnt, const AcGeVector2d& vec) { m_p = pnt; m_v = vec; return *this; }
  AcGePoint2d startPoint() const { return m_p; }
  // Computed from the start and the vector, so p1 + (p2 - p1) can differ from the original p2 in
  // the last bits. Compare end points with a tolerance.
  AcGePoint2d endPoint() const { return m_p + m_v; }
  AcGePoint2d midPoint() const { return m_p + m_v * 0.5; }
  double length() const { return m_v.length(); }
  void getBisector(AcGeLine2d& line) const;
  // 0 gives the start and 1 the end; for (0, 0) to (8, 0) a coefficient of 0.25 gives (2, 0).
  // Values outside that range extrapolate.
  AcGePoint2d baryComb(double blendCoeff) const { return evalPoint(blendCoeff); }
  AcGeLinearEnt2d* copy() const override { return new AcGeLineSeg2d(*this); }
};

// ---------------------------------------------------------------- 3D linear
class AcGeLinearEnt3d : public AcGeCurve3d {
 public:
  // The same names as in the 2D class, but a separate nested type.
  enum Kind { kLine, kRay, kSegment };
  Kind kind() const { return m_kind; }

  // The single common point; skew entities farther apart than equalPoint
  // have none.
  bool intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& intPnt,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // AcGePlane offers the same query with the roles exchanged.
  bool intersectWith(const AcGePlane& plane, AcGePoint3d& intPnt,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // As in the 2D class, the result arrives as a base class pointer to a separate entity; read its
  // kind() to learn which one it is.
  bool overlap(const AcGeLinearEnt3d& line, AcGeLinearEnt3d*& overlap,
               const AcGeTol& tol = AcGeContext::gTol) const;
  bool isOn(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isOn(const AcGePoint3d& pnt, double& param, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isOn(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isColinearTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d pointOnLine() const { return m_p; }
  AcGeVector3d direction() const;  // unit
  void getLine(AcGeLine3d& line) const;
  void getPerpPlane(const AcGePoint3d& pnt, AcGePlane& plane) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Skew entities have a different nearest point on each side, so both are handed back: one as the
  // result, the other in pntOnOther.
  AcGePoint3d closestPointTo(const AcGeLinearEnt3d& other, AcGePoint3d& pntOnOther,
                             const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const;
  double paramOf(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Unbounded like the 2D version; a caller that needs a point of a ray or segment has to check
  // the parameter itself.
  AcGePoint3d evalPoint(double param) const { return m_p + m_v * param; }
  bool isEqualTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool operator==(const AcGeLinearEnt3d& o) const { return isEqualTo(o); }
  bool operator!=(const AcGeLinearEnt3d& o) const { return !isEqualTo(o); }
  AcGeLinearEnt3d& transformBy(const AcGeMatrix3d& m);
  AcGeLinearEnt3d& translateBy(const AcGeVector3d& v) { m_p += v; return *this; }
  AcGeLinearEnt3d& rotateBy(double angle, const AcGeVector3d& axis,
                            const AcGePoint3d& wrtPoint = AcGePoint3d::kOrigin);
  AcGeLinearEnt3d& mirror(const AcGePlane& plane);
  AcGeLinearEnt3d& scaleBy(double factor, const AcGePoint3d& wrtPoint = AcGePoint3d::kOrigin);
  // Keeps the concrete type behind a base pointer; the overrides return a new object that the
  // caller deletes.
  virtual AcGeLinearEnt3d* copy() const = 0;

 protected:
  AcGeLinearEnt3d(Kind k, const AcGePoint3d& p, const AcGeVector3d& v) : m_kind(k), m_p(p), m_v(v) {}
  Kind m_kind;
  AcGePoint3d m_p;
  // Kept at the given length, so anything that rescales it also changes what a parameter value
  // means.
  AcGeVector3d m_v;
};

class AcGeLine3d : public AcGeLinearEnt3d {
 public:
  AcGeLine3d() : AcGeLinearEnt3d(kLine, AcGePoint3d::kOrigin, AcGeVector3d::kXAxis) {}
  // The length of the vector matters for parameters even on an unbounded line: with (0, 0, 2) from
  // the origin, parameter 1 is the point (0, 0, 2), two units away.
  AcGeLine3d(const AcGePoint3d& pnt, const AcGeVector3d& vec) : AcGeLinearEnt3d(kLine, pnt, vec) {}
  AcGeLine3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeLinearEnt3d(kLine, p1, p2 - p1) {}
  static const AcGeLine3d kXAxis;
  static const AcGeLine3d kYAxis;
  static const AcGeLine3d kZAxis;
  AcGeLine3d& set(const AcGePoint3d& pnt, const AcGeVector3d& vec) { m_p = pnt; m_v = vec; return *this; }
  // Renews point and vector together, so nothing of the former line remains.
  AcGeLine3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2) { m_p = p1; m_v = p2 - p1; return *this; }
  AcGeLinearEnt3d* copy() const override { return new AcGeLine3d(*this); }
};

class AcGeRay3d : public AcGeLinearEnt3d {
 public:
  AcGeRay3d() : AcGeLinearEnt3d(kRay, AcGePoint3d::kOrigin, AcGeVector3d::kXAxis) {}
  AcGeRay3d(const AcGePoint3d& pnt, const AcGeVector3d& vec) : AcGeLinearEnt3d(kRay, pnt, vec) {}
  // As in 2D, p2 lies at parameter 1 and does not end the ray.
  AcGeRay3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeLinearEnt3d(kRay, p1, p2 - p1) {}
  AcGeRay3d& set(const AcGePoint3d& pnt, const AcGeVector3d& vec) { m_p = pnt; m_v = vec; return *this; }
  AcGeRay3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2) { m_p = p1; m_v = p2 - p1; return *this; }
  AcGeLinearEnt3d* copy() const override { return new AcGeRay3d(*this); }
};

class AcGeLineSeg3d : public AcGeLinearEnt3d {
 public:
  AcGeLineSeg3d() : AcGeLinearEnt3d(kSegment, AcGePoint3d::kOrigin, AcGeVector3d::kXAxis) {}
  AcGeLineSeg3d(const AcGePoint3d& p1, const AcGePoint3d& p2) : AcGeLinearEnt3d(kSegment, p1, p2 - p1) {}
  // The vector spans the whole segment, so its length becomes length().
  AcGeLineSeg3d(const AcGePoint3d& pnt, const AcGeVector3d& vec) : AcGeLinearEnt3d(kSegment, pnt, vec) {}
  AcGeLineSeg3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2) { m_p = p1; m_v = p2 - p1; return *this; }
  AcGeLineSeg3d& set(const AcGePoint3d& pnt, const AcGeVector3d& vec) { m_p = pnt; m_v = vec; return *this; }
  AcGePoint3d startPoint() const { return m_p; }
  AcGePoint3d endPoint() const { return m_p + m_v; }
  // The same point as evalPoint(0.5).
  AcGePoint3d midPoint() const { return m_p + m_v * 0.5; }
  double length() const { return m_v.length(); }
  // In space the points equally far from both ends fill a plane, hence a plane here where the 2D
  // class gives a line.
  void getBisector(AcGePlane& plane) const;
  AcGePoint3d baryComb(double blendCoeff) const { return evalPoint(blendCoeff); }
  AcGeLinearEnt3d* copy() const override { return new AcGeLineSeg3d(*this); }
};

// ---------------------------------------------------------------- plane
class AcGePlane : public AcGeEntity3d {
 public:
  AcGePlane();  // the XY plane
  // Axes of a plane given by a normal follow the arbitrary-axis rule.
  AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal);
  // The origin is the middle argument, between the points that give the two axis directions. The
  // three points must not lie on one line, or they fix no plane.
  AcGePlane(const AcGePoint3d& pntU, const AcGePoint3d& org, const AcGePoint3d& pntV);
  AcGePlane(const AcGePoint3d& org, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis);
  // For example 0, 0, 1, -5 stands for z - 5 = 0, the horizontal plane at height 5. At least one
  // of a, b and c must be nonzero, since together they form the normal.
  AcGePlane(double a, double b, double c, double d);  // ax + by + cz + d = 0
  static const AcGePlane kXYPlane;
  static const AcGePlane kYZPlane;
  static const AcGePlane kZXPlane;

  AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& normal);
  AcGePlane& set(const AcGePoint3d& pntU, const AcGePoint3d& org, const AcGePoint3d& pntV);
  AcGePlane& set(const AcGePoint3d& org, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis);
  AcGePlane& set(double a, double b, double c, double d);

  AcGeVector3d normal() const { return m_normal; }
  AcGePoint3d pointOnPlane() const { return m_origin; }
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& axis1, AcGeVector3d& axis2) const;
  void getCoefficients(double& a, double& b, double& c, double& d) const;
  // The sign tells the two sides of the plane apart; distanceTo leaves that information out.
  double signedDistanceTo(const AcGePoint3d& pnt) const;
  double distanceTo(const AcGePoint3d& pnt) const;
  bool isOn(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& pnt) const;
  bool intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& pnt,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // Two planes that cross share a whole line, so the result is an AcGeLine3d, whose point is just
  // one of many possible.
  bool intersectWith(const AcGePlane& other, AcGeLine3d& line,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGePlane& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGePlane& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCoplanarTo(const AcGePlane& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGePlane& other, const AcGeTol& tol = AcGeContext::gTol) const;
  // Takes plane coordinates, (s, t) standing for origin + s * u + t * v; paramOf goes the other
  // way.
  AcGePoint3d evalPoint(const AcGePoint2d& param) const;
  AcGePoint2d paramOf(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePlane& transformBy(const AcGeMatrix3d& m);

 private:
  // Also the zero of the plane's own coordinates. Two planes covering the same points can thus
  // give different 2D coordinates when their origins or axes differ.
  AcGePoint3d m_origin;
  // The normal is stored beside the two axes, so a change to the orientation has to renew all
  // three together.
  AcGeVector3d m_u, m_v, m_normal;
};

// ---------------------------------------------------------------- arcs
class AcGeCircArc2d : public AcGeCurve2d {
 public:
  AcGeCircArc2d();  // unit circle at the origin
  AcGeCircArc2d(const AcGePoint2d& cent, double radius);
  // The angles count from refVec, not from the x axis, and in the sense of the arc. About the
  // origin with radius 1 and the default reference, 0 to pi/2 ends at (0, 1), but at (0, -1) when
  // clockwise.
  AcGeCircArc2d(const AcGePoint2d& cent, double radius, double startAngle, double endAngle,
                const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false);
  // The middle point decides which of the two arcs between the ends is meant. Points on one line
  // have no circle through them.
  AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& point, const AcGePoint2d& endPoint);
  // With bulgeFlag the value is the bulge (tan of a quarter of the included
  // angle, negative for clockwise), else the included angle itself.
  AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& endPoint, double value,
                bool bulgeFlag = true);

  AcGeCircArc2d& set(const AcGePoint2d& cent, double radius);
  AcGeCircArc2d& set(const AcGePoint2d& cent, double radius, double startAngle, double endAngle,
                     const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false);
  AcGeCircArc2d& set(const AcGePoint2d& startPoint, const AcGePoint2d& point, const AcGePoint2d& endPoint);
  // A bulge of 1 means an included angle of pi, as tan(pi/4) is 1: from (0, 0) to (2, 0) that is a
  // half circle of radius 1. A bulge of 0 describes a straight line, for which no radius exists.
  AcGeCircArc2d& set(const AcGePoint2d& startPoint, const AcGePoint2d& endPoint, double value,
                     bool bulgeFlag = true);
  AcGeCircArc2d& setCenter(const AcGePoint2d& c) { m_center = c; return *this; }
  // Angles and centre stay, so the ends slide along their radii: about the origin, a start at (1,
  // 0) moves to (2, 0) when the radius goes from 1 to 2.
  AcGeCircArc2d& setRadius(double r) { m_radius = r; return *this; }
  // Whatever is passed, the stored pair has to keep the order and span noted at m_start, because
  // length() subtracts the two without checking.
  AcGeCircArc2d& setAngles(double startAngle, double endAngle);
  // Turns the whole arc about its centre, since both angles are measured from this vector.
  AcGeCircArc2d& setRefVec(const AcGeVector2d& v);

  AcGePoint2d center() const { return m_center; }
  double radius() const { return m_radius; }
  double startAng() const { return m_start; }
  double endAng() const { return m_end; }
  bool isClockWise() const { return m_cw; }
  AcGeVector2d refVec() const { return m_ref; }
  // Evaluated at each call, so it follows changes of centre, radius, angles and reference vector.
  AcGePoint2d startPoint() const { return evalPoint(m_start); }
  AcGePoint2d endPoint() const { return evalPoint(m_end); }
  bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const;
  // The parameter is an angle, not a fraction of the arc. With centre (0, 0), radius 2 and the x
  // axis as reference, pi/2 gives (0, 2), or (0, -2) for a clockwise arc.
  AcGePoint2d evalPoint(double param) const;
  double paramOf(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Radius times swept angle: radius 2 from 0 to pi/2 gives pi. The result is positive for
  // clockwise arcs too, because the angles grow along the arc in either sense.
  double length() const { return m_radius * (m_end - m_start); }

  // Crossings with a line, ray or segment: 0, 1 (tangent within equalPoint) or
  // 2 points, p1 before p2 along the linear entity.
  bool intersectWith(const AcGeLinearEnt2d& line, int& intn, AcGePoint2d& p1, AcGePoint2d& p2,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // Crossings with another arc; coincident circles give none.
  bool intersectWith(const AcGeCircArc2d& arc, int& intn, AcGePoint2d& p1, AcGePoint2d& p2,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint2d closestPointTo(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Concerns the arc itself, so a point of the circle outside the swept angles is not on it,
  // though isInside accepts that point.
  bool isOn(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Inside the full circle (boundary within equalPoint included).
  bool isInside(const AcGePoint2d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeCircArc2d& translateBy(const AcGeVector2d& v) { m_center += v; return *this; }

  // Whether the angle (from refVec, in the arc's sense) lies in [start, end].
  bool isOnAngle(double param, double angTol) const;

 private:
  AcGePoint2d m_center;
  double m_radius;
  // Because the end stays above the start, an arc passing the reference direction runs beyond 2pi:
  // from 3pi/2 round to pi/2 it may be held as 3pi/2 to 5pi/2, not as 3pi/2 to pi/2.
  double m_start, m_end;  // end > start, end - start <= 2pi
  AcGeVector2d m_ref;     // unit
  // Reverses the sense in which angles are counted; the angles themselves still increase from
  // start to end.
  bool m_cw;
};

// An arc in space, placed by a centre, a unit normal and a unit reference vector. It needs no
// clockwise flag, because reversing the normal reverses the sense of rotation.
class AcGeCircArc3d : public AcGeCurve3d {
 public:
  AcGeCircArc3d();  // unit circle at the origin in the XY plane
  AcGeCircArc3d(const AcGePoint3d& cent, const AcGeVector3d& nrm, double radius);
  // The reference vector comes before the radius and the angles here, while the 2D constructor
  // takes it after them.
  AcGeCircArc3d(const AcGePoint3d& cent, const AcGeVector3d& nrm, const AcGeVector3d& refVec,
                double radius, double startAngle, double endAngle);
  // Three points fix the plane as well as the circle, so no normal is passed; they must not be
  // collinear.
  AcGeCircArc3d(const AcGePoint3d& startPoint, const AcGePoint3d& pnt, const AcGePoint3d& endPoint);

  AcGeCircArc3d& set(const AcGePoint3d& cent, const AcGeVector3d& nrm, double radius);
  AcGeCircArc3d& set(const AcGePoint3d& cent, const AcGeVector3d& nrm, const AcGeVector3d& refVec,
                     double radius, double startAngle, double endAngle);
  AcGeCircArc3d& set(const AcGePoint3d& startPoint, const AcGePoint3d& pnt, const AcGePoint3d& endPoint);
  AcGeCircArc3d& setAngles(double startAngle, double endAngle);
  AcGeCircArc3d& setRadius(double r) { m_radius = r; return *this; }
  // Shifts the arc parallel to itself, since normal, reference vector and angles remain.
  AcGeCircArc3d& setCenter(const AcGePoint3d& c) { m_center = c; return *this; }

  AcGePoint3d center() const { return m_center; }
  AcGeVector3d normal() const { return m_normal; }
  AcGeVector3d refVec() const { return m_ref; }
  double radius() const { return m_radius; }
  double startAng() const { return m_start; }
  double endAng() const { return m_end; }
  AcGePoint3d startPoint() const { return evalPoint(m_start); }
  AcGePoint3d endPoint() const { return evalPoint(m_end); }
  void getPlane(AcGePlane& plane) const;
  AcGePoint3d evalPoint(double param) const;
  double paramOf(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Relies on the end angle being the larger one; a full circle of radius 1 gives 2pi.
  double length() const { return m_radius * (m_end - m_start); }
  bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isOn(const AcGePoint3d& pnt, const AcGeTol& tol = AcGeContext::gTol) const;
  // Crossings with a linear entity lying in the arc's plane, or piercing it.
  bool intersectWith(const AcGeLinearEnt3d& line, int& intn, AcGePoint3d& p1, AcGePoint3d& p2,
                     const AcGeTol& tol = AcGeContext::gTol) const;
  // A similarity transform keeps the arc; others are not supported (the arc
  // is left unchanged and false is answered).
  bool transformBy(const AcGeMatrix3d& m);

 private:
  // Completes a right-handed frame in which parameter pi/2 points along this vector: normal (0, 0,
  // 1) and reference (1, 0, 0) give (0, 1, 0). It needs no normalising as long as both stored
  // vectors are unit length and perpendicular.
  AcGeVector3d yAxis() const { return m_normal.crossProduct(m_ref); }
  AcGePoint3d m_center;
  AcGeVector3d m_normal;  // unit
  AcGeVector3d m_ref;     // unit, perpendicular to the normal
  double m_radius;
  // The same rule as in 2D. Angles are counted counter-clockwise as seen with the normal pointing
  // at the viewer.
  double m_start, m_end;  // end > start, end - start <= 2pi
};
