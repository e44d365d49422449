// Points, vectors and the 4x4 transformation matrix of the geometry library.
// Comparisons take an AcGeTol (default: the global AcGeContext::gTol); operator==
// on points and vectors is isEqualTo with the global tolerance.
// Angles are radians. Matrices act on column vectors: p' = M * p, so in
// A * B the transformation B is applied first.
#pragma once
#include "gegbl.h"

// Provides the value types the rest of the geometry is computed with: points and vectors in two
// and three dimensions and a 4x4 matrix, all holding plain public doubles. Points and vectors are
// separate types so that the operators can follow affine rules: point minus point gives a vector,
// point plus vector gives a point, and adding two points does not compile. A matrix acts on them
// through the free operator*, setToProduct or transformBy, and the overload chosen depends on
// whether the operand is a point or a vector. Default tolerances are evaluated at each call, so a
// comparison uses the value AcGeContext::gTol has at that moment. The classes name each other in
// their signatures, which is why they are declared ahead.
class AcGePoint2d;
class AcGeVector2d;
class AcGePoint3d;
class AcGeVector3d;
class AcGeMatrix3d;
class AcGePlane;
class AcGeLine3d;
class AcGeLine2d;

// A displacement in the plane, with no position of its own. Equality is tolerant and therefore not
// transitive: a == b and b == c do not imply a == c, so these values are unsuited as hash keys or
// for exact lookups.
class AcGeVector2d {
 public:
  // The default is the zero vector, not uninitialised memory, so sums can be accumulated from a
  // fresh object.
  constexpr AcGeVector2d() : x(0), y(0) {}
  constexpr AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}
  // Only declared here because the class is still incomplete inside its own body; the definitions
  // have to stand outside it.
  static const AcGeVector2d kIdentity;
  static const AcGeVector2d kXAxis;
  static const AcGeVector2d kYAxis;

  AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  AcGeVector2d operator-() const { return {-x, -y}; }
  AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
  // The divisor is not checked. With IEEE doubles a zero gives infinities or NaN, so rule it out
  // before the call.
  AcGeVector2d operator/(double s) const { return {x / s, y / s}; }
  AcGeVector2d& operator+=(const AcGeVector2d& v) { x += v.x; y += v.y; return *this; }
  AcGeVector2d& operator-=(const AcGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
  AcGeVector2d& operator*=(double s) { x *= s; y *= s; return *this; }
  AcGeVector2d& operator/=(double s) { x /= s; y /= s; return *this; }
  bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector2d& v) const { return !isEqualTo(v); }
  // There is no range check: 0 gives x and every other index gives y, so keep to 0 and 1.
  double operator[](int i) const { return i == 0 ? x : y; }
  double& operator[](int i) { return i == 0 ? x : y; }

  AcGeVector2d& set(double xx, double yy) { x = xx; y = yy; return *this; }
  AcGeVector2d& negate() { x = -x; y = -y; return *this; }
  double length() const;
  // Saves the square root when lengths are only compared: (3, 4) gives 25, to be tested against
  // the square of the limit, not the limit itself.
  double lengthSqrd() const { return x * x + y * y; }
  double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
  // Angle from the x axis, in [0, 2pi).
  double angle() const;
  // Unsigned angle between the two vectors, in [0, pi].
  double angleTo(const AcGeVector2d& v) const;
  // Const, so the result comes back as a new vector, whereas normalize changes this one in place.
  AcGeVector2d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector2d& normalize(const AcGeTol& tol = AcGeContext::gTol);
  AcGeVector2d& rotateBy(double angle);
  // The mirror line is given by a vector alone since a displacement has no position; the point
  // version needs a located AcGeLine2d.
  AcGeVector2d& mirror(const AcGeVector2d& line);
  bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  // Zero-length vectors are neither parallel nor perpendicular to anything.
  bool isParallelTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;

  double x, y;
};
// Allows the factor on the left, 2 * v as well as v * 2. Points have no such overload, so for them
// the factor goes on the right.
inline AcGeVector2d operator*(double s, const AcGeVector2d& v) { return v * s; }

// A position in the plane. It shares its layout with AcGeVector2d but is a distinct type, and
// asVector makes the change explicit where a position has to be treated as a displacement from the
// origin.
class AcGePoint2d {
 public:
  constexpr AcGePoint2d() : x(0), y(0) {}
  constexpr AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
  static const AcGePoint2d kOrigin;

  AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  // The displacement that leads from p to this point, so the order matters: (5, 3) - (2, 1) is (3,
  // 2), and swapping the operands reverses it. The two-point constructors of the linear entities
  // take their direction this way, as p2 - p1.
  AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  AcGePoint2d& operator+=(const AcGeVector2d& v) { x += v.x; y += v.y; return *this; }
  AcGePoint2d& operator-=(const AcGeVector2d& v) { x -= v.x; y -= v.y; return *this; }
  // Multiplies the coordinates, which is a scaling about the origin. For another fixed point use
  // scaleBy with wrtPoint.
  AcGePoint2d operator*(double s) const { return {x * s, y * s}; }
  AcGePoint2d operator/(double s) const { return {x / s, y / s}; }
  bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint2d& p) const { return !isEqualTo(p); }
  double operator[](int i) const { return i == 0 ? x : y; }
  double& operator[](int i) { return i == 0 ? x : y; }

  AcGePoint2d& set(double xx, double yy) { x = xx; y = yy; return *this; }
  AcGeVector2d asVector() const { return {x, y}; }
  double distanceTo(const AcGePoint2d& p) const;
  bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint2d& rotateBy(double angle, const AcGePoint2d& wrtPoint = AcGePoint2d::kOrigin);
  AcGePoint2d& scaleBy(double factor, const AcGePoint2d& wrtPoint = AcGePoint2d::kOrigin);
  AcGePoint2d& mirror(const AcGeLine2d& line);
  // Each coordinate reads only its own counterpart, so p may be this same point.
  AcGePoint2d& setToSum(const AcGePoint2d& p, const AcGeVector2d& v) { x = p.x + v.x; y = p.y + v.y; return *this; }

  double x, y;
};

// A displacement in space. Methods returning a reference change the vector itself, while const
// ones return a new value; copy first when the old value is still needed.
class AcGeVector3d {
 public:
  constexpr AcGeVector3d() : x(0), y(0), z(0) {}
  constexpr AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // The vector of the plane's coordinate system with the given 2D coordinates.
  AcGeVector3d(const AcGePlane& plane, const AcGeVector2d& v);
  static const AcGeVector3d kIdentity;
  static const AcGeVector3d kXAxis;
  static const AcGeVector3d kYAxis;
  static const AcGeVector3d kZAxis;

  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGeVector3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGeVector3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  AcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  AcGeVector3d& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
  bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }
  // Index 0 gives x, 1 gives y and anything else gives z, without a range check.
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  AcGeVector3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }
  // The sum is complete in a temporary before it is assigned, so a or b may be this vector.
  AcGeVector3d& setToSum(const AcGeVector3d& a, const AcGeVector3d& b) { *this = a + b; return *this; }
  AcGeVector3d& setToProduct(const AcGeMatrix3d& m, const AcGeVector3d& v);
  AcGeVector3d& setToProduct(const AcGeVector3d& v, double s) { *this = v * s; return *this; }
  AcGeVector3d& negate() { x = -x; y = -y; z = -z; return *this; }
  double length() const;
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  // The order of the operands sets the sign: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and the reverse
  // is (0, 0, -1). The length is the product of both lengths and the sine of the angle, so
  // parallel vectors give zero and the result is not a unit vector in general.
  // AcGeCircArc3d::yAxis relies on this handedness.
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Unsigned angle, in [0, pi].
  double angleTo(const AcGeVector3d& v) const;
  // Angle from this vector to v counter-clockwise about reference, in [0, 2pi).
  double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
  // The unit vector; a zero-length vector (within tol.equalVector) gives itself.
  AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);
  // The tolerance has no default here because a parameter without one follows it; callers who want
  // the outcome in flag have to pass both.
  AcGeVector3d& normalize(const AcGeTol& tol, AcGeError& flag);
  // A vector perpendicular to this one (the arbitrary-axis x direction for it).
  AcGeVector3d perpVector() const;
  AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
  AcGeVector3d& transformBy(const AcGeMatrix3d& m);
  AcGeVector3d& mirror(const AcGeVector3d& normalToPlane);
  AcGeVector3d orthoProject(const AcGeVector3d& planeNormal) const;
  AcGeVector3d project(const AcGeVector3d& planeNormal, const AcGeVector3d& projectDirection) const;
  AcGeVector2d convert2d(const AcGePlane& plane) const;
  unsigned int largestElement() const;
  bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  // Parallel: the cross product of the unit vectors is at most tol.equalVector
  // long. Zero-length vectors are neither parallel nor perpendicular.
  bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  // Simply drops z, so (1, 2, 3) becomes (1, 2). The overload taking a plane works with that
  // plane's axes instead.
  AcGeVector2d convert2d() const { return {x, y}; }

  double x, y, z;
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

// A position in space. The plane overloads translate between world coordinates and the 2D
// coordinates of an AcGePlane, whose origin and axes define what such a pair means.
class AcGePoint3d {
 public:
  constexpr AcGePoint3d() : x(0), y(0), z(0) {}
  constexpr AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // The point of the plane with the given plane coordinates.
  AcGePoint3d(const AcGePlane& plane, const AcGePoint2d& p);
  static const AcGePoint3d kOrigin;

  AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  // Runs from p to this point: (4, 2, 1) - (1, 2, 0) is (3, 0, 1).
  AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGePoint3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  AcGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }
  AcGePoint3d operator/(double s) const { return {x / s, y / s, z / s}; }
  // Scales about the world origin, so a point elsewhere moves as well; scaleBy accepts another
  // centre.
  AcGePoint3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  AcGePoint3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }
  AcGePoint3d& set(const AcGePlane& plane, const AcGePoint2d& p);
  // Goes through a temporary, so p may be this point.
  AcGePoint3d& setToSum(const AcGePoint3d& p, const AcGeVector3d& v) { *this = p + v; return *this; }
  AcGePoint3d& setToProduct(const AcGeMatrix3d& m, const AcGePoint3d& p);
  AcGeVector3d asVector() const { return {x, y, z}; }
  double distanceTo(const AcGePoint3d& p) const;
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d& transformBy(const AcGeMatrix3d& m);
  AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis,
                        const AcGePoint3d& wrtPoint = AcGePoint3d::kOrigin);
  AcGePoint3d& mirror(const AcGePlane& plane);
  AcGePoint3d& scaleBy(double factor, const AcGePoint3d& wrtPoint = AcGePoint3d::kOrigin);
  // Perpendicular projection onto the plane.
  AcGePoint3d orthoProject(const AcGePlane& plane) const;
  // Projection onto the plane along a direction; a direction parallel to the
  // plane leaves the point unchanged.
  AcGePoint3d project(const AcGePlane& plane, const AcGeVector3d& projectDirection) const;
  // Plane coordinates of the point (projected onto the plane first).
  AcGePoint2d convert2d(const AcGePlane& plane) const;
  // Ignores z and uses the world x and y. It agrees with the plane overload only when that plane's
  // origin and axes match the world's.
  AcGePoint2d convert2d() const { return {x, y}; }

  double x, y, z;
};
// Two overloads, because a translation moves a position but has no meaning for a displacement.
// Converting with asVector before the product therefore selects a different operation, not just a
// different type.
AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p);
AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v);

// A transformation stored by row, then column. With column vectors the translation stands in the
// last column, entry[0][3] to entry[2][3], and the linear part in the upper left 3x3 block. Code
// that exchanges raw entries with a row-vector convention has to transpose them.
class AcGeMatrix3d {
 public:
  // Being the neutral element of the product, a default matrix can serve as the starting value
  // when transformations are accumulated.
  constexpr AcGeMatrix3d() : entry{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}  // identity
  static const AcGeMatrix3d kIdentity;

  AcGeMatrix3d& setToIdentity();
  // The product is not commutative. With T moving by (1, 0, 0) and S doubling about the origin, S
  // * T takes the point (1, 0, 0) to 2 and then to x = 4, while T * S takes it to 2 and then to x
  // = 3.
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& operator*=(const AcGeMatrix3d& m);
  // The new factor acts after the transformations already held in this matrix; with postMultBy it
  // acts before them.
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left);   // this = left * this
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right); // this = this * right
  AcGeMatrix3d& setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b);
  bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
  bool operator!=(const AcGeMatrix3d& m) const { return !isEqualTo(m); }
  bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
  // Row and column must lie in 0 to 3; there is no check. Both are unsigned, so a negative
  // argument turns into a huge index.
  double operator()(unsigned int row, unsigned int col) const { return entry[row][col]; }
  double& operator()(unsigned int row, unsigned int col) { return entry[row][col]; }

  // Inverse; a singular matrix gives the identity (inverse(tol, m) reports it).
  AcGeMatrix3d inverse() const;
  AcGeMatrix3d inverse(const AcGeTol& tol) const;
  // The overload to use when a singular matrix has to be noticed, since an identity returned by
  // inverse() cannot be told from the true inverse of an identity. Its tolerance is a bare double,
  // not an AcGeTol.
  bool inverse(AcGeMatrix3d& inv, double tol) const;
  AcGeMatrix3d& invert();
  bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeMatrix3d& transposeIt();
  AcGeMatrix3d transpose() const;
  double det() const;
  bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
  double scale() const;  // largest scale factor of the linear part

  AcGeMatrix3d& setTranslation(const AcGeVector3d& v);
  AcGeVector3d translation() const;
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                               const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                      AcGeVector3d& zAxis) const;

  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToScaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToMirroring(const AcGePlane& plane);
  AcGeMatrix3d& setToMirroring(const AcGePoint3d& point);
  // A mirror in a line equals a half turn about it and so keeps right-handed axes right-handed,
  // unlike a mirror in a plane or a point.
  AcGeMatrix3d& setToMirroring(const AcGeLine3d& line);
  // Flattens space onto the plane. Points along projectDir share one image, so such a matrix has
  // no inverse.
  AcGeMatrix3d& setToProjection(const AcGePlane& plane, const AcGeVector3d& projectDir);
  // Maps the coordinate system "from" onto "to" (axes taken as given).
  AcGeMatrix3d& setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                   const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                   const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                   const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
  // World to the plane's coordinates. With a normal only, the plane goes
  // through the origin and its axes follow the arbitrary-axis rule (as an
  // entity's object coordinate system does); with a plane, its own axes.
  AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
  AcGeMatrix3d& setToWorldToPlane(const AcGePlane& plane);
  // The reverse of setToWorldToPlane for the same normal. Both have to use the same overload,
  // normal or plane, or the axes and origin will not match.
  AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
  AcGeMatrix3d& setToPlaneToWorld(const AcGePlane& plane);

  // The static builders return a value, so they can be composed in one expression, with the
  // rightmost factor acting first. The argument separates this one from the member translation(),
  // which reads the matrix.
  static AcGeMatrix3d translation(const AcGeVector3d& v);
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d scaling(double scale, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d mirroring(const AcGePlane& plane);
  static AcGeMatrix3d mirroring(const AcGePoint3d& point);
  static AcGeMatrix3d mirroring(const AcGeLine3d& line);
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                    const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                    const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                    const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
  static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal);
  static AcGeMatrix3d worldToPlane(const AcGePlane& plane);
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
  static AcGeMatrix3d planeToWorld(const AcGePlane& plane);

  // Indexed [row][col], in agreement with operator().
  double entry[4][4];
};

// The arbitrary-axis rule of the host's object coordinate systems: the x axis
// of the system whose z axis is the given unit normal.
AcGeVector3d acgeArbitraryXAxis(const AcGeVector3d& normal);
