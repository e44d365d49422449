// Points, vectors, matrices and the global tolerance.
#include <algorithm>
#include <cmath>
#include "gebasic.h"
#include "gecurves.h"

// Implements the arithmetic of 2D and 3D points and vectors and of 4x4 matrices, along with the
// shared constants and the global tolerance. Matrices act on column vectors: points take part in
// translation, while vectors use the upper 3x3 block. Most changes to a point or vector in space
// build a matrix and apply it through transformBy. Directions are normalized before they are
// compared, and a vector too short for the tolerance stays as it is, so callers that need a unit
// vector must test for that. Operations that need a plane rely on its axes, normal and paramOf.
AcGeTol AcGeContext::gTol;

// The identity of vector addition, which is the zero vector; the 3D constant of this name is the
// same.
const AcGeVector2d AcGeVector2d::kIdentity(0, 0);
const AcGeVector2d AcGeVector2d::kXAxis(1, 0);
const AcGeVector2d AcGeVector2d::kYAxis(0, 1);
const AcGePoint2d AcGePoint2d::kOrigin(0, 0);
const AcGeVector3d AcGeVector3d::kIdentity(0, 0, 0);
const AcGeVector3d AcGeVector3d::kXAxis(1, 0, 0);
const AcGeVector3d AcGeVector3d::kYAxis(0, 1, 0);
const AcGeVector3d AcGeVector3d::kZAxis(0, 0, 1);
const AcGePoint3d AcGePoint3d::kOrigin(0, 0, 0);
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

namespace {
const double kTwoPi = 6.28318530717958647692;
}  // namespace

// ---------------------------------------------------------------- Vector2d
double AcGeVector2d::length() const { return std::hypot(x, y); }
// atan2 returns a value in [-pi, pi] and this maps it to [0, 2pi): (0, -1) goes from -pi/2 to
// 3pi/2. A tiny negative angle can round up to 2pi, which is reset to 0.
double AcGeVector2d::angle() const {
  double a = std::atan2(y, x);
  if (a < 0) a += kTwoPi;
  if (a >= kTwoPi) a = 0;
  return a;
}
// Unsigned and in [0, pi], so it does not tell which way v turns from this vector.
double AcGeVector2d::angleTo(const AcGeVector2d& v) const {
  return std::fabs(std::atan2(x * v.y - y * v.x, dotProduct(v)));
}
AcGeVector2d AcGeVector2d::normal(const AcGeTol& tol) const {
  AcGeVector2d r(*this);
  return r.normalize(tol);
}
AcGeVector2d& AcGeVector2d::normalize(const AcGeTol& tol) {
  double l = length();
  // A vector within the tolerance has no dependable direction and is left unchanged, so the result
  // is not guaranteed to have unit length.
  if (l > tol.equalVector()) { x /= l; y /= l; }
  return *this;
}
AcGeVector2d& AcGeVector2d::rotateBy(double a) {
  double c = std::cos(a), s = std::sin(a);
  // Both components are computed before either is stored, because each needs the old x and y.
  double nx = c * x - s * y, ny = s * x + c * y;
  x = nx; y = ny;
  return *this;
}
// Reflects across the line through the origin along the given direction, by v' = 2(v.u)u - v.
// Mirroring (3, 1) across the X axis has d = 3 and gives (3, -1).
AcGeVector2d& AcGeVector2d::mirror(const AcGeVector2d& line) {
  AcGeVector2d u = line.normal();
  double d = dotProduct(u);
  x = 2 * d * u.x - x;
  y = 2 * d * u.y - y;
  return *this;
}
bool AcGeVector2d::isUnitLength(const AcGeTol& tol) const { return std::fabs(length() - 1) <= tol.equalVector(); }
bool AcGeVector2d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }
// The cross product of unit vectors is the sine of their angle, so opposite directions also count
// as parallel. A zero vector is parallel to nothing.
bool AcGeVector2d::isParallelTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  AcGeVector2d a = normal(tol), b = v.normal(tol);
  return std::fabs(a.x * b.y - a.y * b.x) <= tol.equalVector();
}
bool AcGeVector2d::isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  // Opposite unit vectors differ by a length of 2, so this separates them where isParallelTo does
  // not.
  return (normal(tol) - v.normal(tol)).length() <= tol.equalVector();
}
bool AcGeVector2d::isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return std::fabs(normal(tol).dotProduct(v.normal(tol))) <= tol.equalVector();
}
bool AcGeVector2d::isEqualTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

// ---------------------------------------------------------------- Point2d
double AcGePoint2d::distanceTo(const AcGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }
// Points are compared with the point tolerance, while vectors use the vector tolerance.
bool AcGePoint2d::isEqualTo(const AcGePoint2d& p, const AcGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}
AcGePoint2d& AcGePoint2d::rotateBy(double a, const AcGePoint2d& w) {
  // Moves to an offset from w, rotates that and adds w back, so w stays fixed.
  AcGeVector2d v = *this - w;
  v.rotateBy(a);
  *this = w + v;
  return *this;
}
AcGePoint2d& AcGePoint2d::scaleBy(double f, const AcGePoint2d& w) {
  *this = w + (*this - w) * f;
  return *this;
}
AcGePoint2d& AcGePoint2d::mirror(const AcGeLine2d& line) {
  // The foot is the midpoint between the point and its image, so going the same distance past it
  // gives the mirror image.
  AcGePoint2d foot = line.closestPointTo(*this);
  *this = foot + (foot - *this);
  return *this;
}

// ---------------------------------------------------------------- Vector3d
AcGeVector3d::AcGeVector3d(const AcGePlane& plane, const AcGeVector2d& v) {
  // The plane's origin is fetched because the call supplies it, but it is not added: a direction
  // has no position.
  AcGePoint3d o;
  AcGeVector3d u, w;
  plane.getCoordSystem(o, u, w);
  *this = u * v.x + w * v.y;
}
double AcGeVector3d::length() const { return std::sqrt(x * x + y * y + z * z); }
double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
  // atan2 stays accurate near 0 and pi, where an arc cosine of the dot product would lose digits.
  // The result is in [0, pi].
  return std::atan2(crossProduct(v).length(), dotProduct(v));
}
double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const {
  AcGeVector3d c = crossProduct(v);
  double a = std::atan2(c.length(), dotProduct(v));
  // The reference decides the sense of rotation. From +x to -y the cross product points along -z,
  // so with reference +z the angle pi/2 becomes 3pi/2.
  if (c.dotProduct(reference) < 0) a = kTwoPi - a;
  // Subtracting a tiny angle can round to 2pi, which must read as 0 to stay in [0, 2pi).
  if (a >= kTwoPi) a = 0;
  return a;
}
AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const {
  AcGeVector3d r(*this);
  return r.normalize(tol);
}
// Discards the error flag, so a caller that must detect a degenerate vector needs the overload
// that returns it.
AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol) {
  AcGeError e;
  return normalize(tol, e);
}
AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol, AcGeError& flag) {
  double l = length();
  // Reports the degenerate case and keeps the components, which avoids dividing by a length near
  // zero.
  if (l <= tol.equalVector()) {
    flag = AcGe::kDegenerateGeometry;
    return *this;
  }
  flag = AcGe::kOk;
  x /= l; y /= l; z /= l;
  return *this;
}
// The vector is normalized first because acgeArbitraryXAxis compares its components with a fixed
// limit.
AcGeVector3d AcGeVector3d::perpVector() const { return acgeArbitraryXAxis(normal()); }
AcGeVector3d& AcGeVector3d::rotateBy(double a, const AcGeVector3d& axis) {
  return transformBy(AcGeMatrix3d::rotation(a, axis));
}
AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
  *this = m * *this;
  return *this;
}
AcGeVector3d& AcGeVector3d::setToProduct(const AcGeMatrix3d& m, const AcGeVector3d& v) {
  *this = m * v;
  return *this;
}
// The argument is the normal of the mirror plane, unlike the 2D version, which takes the direction
// of the mirror line.
AcGeVector3d& AcGeVector3d::mirror(const AcGeVector3d& n) {
  AcGeVector3d u = n.normal();
  *this -= u * (2 * dotProduct(u));
  return *this;
}
// Removes the component along the normal, leaving the part that lies in the plane.
AcGeVector3d AcGeVector3d::orthoProject(const AcGeVector3d& planeNormal) const {
  AcGeVector3d u = planeNormal.normal();
  return *this - u * dotProduct(u);
}
// Slides the vector along dir until it is perpendicular to n. For (1, 0, 2) with n = (0, 0, 1) and
// dir = (1, 0, 1) the factor is 2 and the result is (-1, 0, 0). The lengths of n and dir cancel
// out.
AcGeVector3d AcGeVector3d::project(const AcGeVector3d& n, const AcGeVector3d& dir) const {
  double dn = dir.dotProduct(n);
  // When dir runs within the plane it can never reach it, and the vector is returned unchanged.
  if (std::fabs(dn) <= 1e-300) return *this;
  return *this - dir * (dotProduct(n) / dn);
}
AcGeVector2d AcGeVector3d::convert2d(const AcGePlane& plane) const {
  AcGePoint3d o;
  AcGeVector3d u, v;
  plane.getCoordSystem(o, u, v);
  // paramOf works on points, so the vector is mapped as the difference of two points and the
  // plane's origin cancels.
  AcGePoint2d a = plane.paramOf(o + *this), b = plane.paramOf(o);
  return a - b;
}
unsigned int AcGeVector3d::largestElement() const {
  double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  // Ties go to the lower index.
  if (ax >= ay && ax >= az) return 0;
  return ay >= az ? 1 : 2;
}
bool AcGeVector3d::isUnitLength(const AcGeTol& tol) const { return std::fabs(length() - 1) <= tol.equalVector(); }
bool AcGeVector3d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }
bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return normal(tol).crossProduct(v.normal(tol)).length() <= tol.equalVector();
}
bool AcGeVector3d::isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return (normal(tol) - v.normal(tol)).length() <= tol.equalVector();
}
bool AcGeVector3d::isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  if (isZeroLength(tol) || v.isZeroLength(tol)) return false;
  return std::fabs(normal(tol).dotProduct(v.normal(tol))) <= tol.equalVector();
}
bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

// Derives a repeatable X axis from a normal, so that equal normals give equal coordinate systems.
// It expects a unit vector, since the components are compared with an absolute limit.
AcGeVector3d acgeArbitraryXAxis(const AcGeVector3d& n) {
  const double lim = 1.0 / 64.0;
  // Close to the Z axis the product with Z would be nearly zero, so Y is used there. For n = (0,
  // 0, 1) the result is (1, 0, 0), and for n = (1, 0, 0) it is (0, 1, 0).
  AcGeVector3d ax = (std::fabs(n.x) < lim && std::fabs(n.y) < lim) ? AcGeVector3d::kYAxis.crossProduct(n)
                                                                   : AcGeVector3d::kZAxis.crossProduct(n);
  return ax.normal();
}

// ---------------------------------------------------------------- Point3d
AcGePoint3d::AcGePoint3d(const AcGePlane& plane, const AcGePoint2d& p) { *this = plane.evalPoint(p); }
AcGePoint3d& AcGePoint3d::set(const AcGePlane& plane, const AcGePoint2d& p) {
  *this = plane.evalPoint(p);
  return *this;
}
AcGePoint3d& AcGePoint3d::setToProduct(const AcGeMatrix3d& m, const AcGePoint3d& p) {
  *this = m * p;
  return *this;
}
double AcGePoint3d::distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
bool AcGePoint3d::isEqualTo(const AcGePoint3d& p, const AcGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}
AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
  *this = m * *this;
  return *this;
}
AcGePoint3d& AcGePoint3d::rotateBy(double a, const AcGeVector3d& axis, const AcGePoint3d& w) {
  return transformBy(AcGeMatrix3d::rotation(a, axis, w));
}
AcGePoint3d& AcGePoint3d::mirror(const AcGePlane& plane) { return transformBy(AcGeMatrix3d::mirroring(plane)); }
AcGePoint3d& AcGePoint3d::scaleBy(double f, const AcGePoint3d& w) {
  *this = w + (*this - w) * f;
  return *this;
}
// Projects at right angles to the plane, while project follows a given direction.
AcGePoint3d AcGePoint3d::orthoProject(const AcGePlane& plane) const { return plane.closestPointTo(*this); }
AcGePoint3d AcGePoint3d::project(const AcGePlane& plane, const AcGeVector3d& dir) const {
  AcGeVector3d n = plane.normal();
  double dn = dir.dotProduct(n);
  // Scaling the limit by the length of dir makes this a test of the angle alone. A direction
  // parallel to the plane leaves the point where it is.
  if (std::fabs(dn) <= AcGeContext::gTol.equalVector() * dir.length()) return *this;
  return *this - dir * (plane.signedDistanceTo(*this) / dn);
}
AcGePoint2d AcGePoint3d::convert2d(const AcGePlane& plane) const { return plane.paramOf(*this); }

AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) {
  const auto& e = m.entry;
  double x = e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3];
  double y = e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3];
  double z = e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3];
  double w = e[3][0] * p.x + e[3][1] * p.y + e[3][2] * p.z + e[3][3];
  // Affine matrices give w = 1 and skip the division. With w = 0 there is no finite point, and the
  // undivided coordinates are returned.
  if (w != 1.0 && w != 0.0) return {x / w, y / w, z / w};
  return {x, y, z};
}
// The fourth column is left out, so translation does not affect directions.
AcGeVector3d operator*(const AcGeMatrix3d& m, const AcGeVector3d& v) {
  const auto& e = m.entry;
  return {e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z, e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z,
          e[2][0] * v.x + e[2][1] * v.y + e[2][2] * v.z};
}

// ---------------------------------------------------------------- Matrix3d
AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}
AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  // The product is gathered in a separate matrix, so the compound forms below can assign it back
  // to one of their operands. In a product the right-hand matrix is applied to a point first.
  AcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}
AcGeMatrix3d& AcGeMatrix3d::operator*=(const AcGeMatrix3d& m) { return *this = *this * m; }
// Multiplying on the left makes the new transformation act after the existing one; postMultBy
// makes it act before.
AcGeMatrix3d& AcGeMatrix3d::preMultBy(const AcGeMatrix3d& left) { return *this = left * *this; }
AcGeMatrix3d& AcGeMatrix3d::postMultBy(const AcGeMatrix3d& right) { return *this = *this * right; }
AcGeMatrix3d& AcGeMatrix3d::setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b) { return *this = a * b; }
bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
  // Compares entry by entry with one absolute tolerance, so the translation is held to the vector
  // tolerance too.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalVector()) return false;
  return true;
}
double AcGeMatrix3d::det() const {
  // Laplace expansion over 2x2 minors of the first two rows.
  const auto& m = entry;
  // The s terms are minors of the first two rows, and the c terms those of the last two.
  double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  // Each s is paired with the c over the two remaining columns, and the signs follow from the
  // column positions. The identity has s0 = c5 = 1 and the rest 0, giving 1.
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}
bool AcGeMatrix3d::inverse(AcGeMatrix3d& inv, double tol) const {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = entry[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int p = c;
    // Taking the largest remaining entry as pivot limits rounding error and handles a zero on the
    // diagonal.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // The limit is absolute, so a matrix with very small scaling can count as singular too. inv
    // has not been written yet and keeps its contents.
    if (std::fabs(a[p][c]) <= tol) return false;
    if (p != c)
      for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
    double d = a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] /= d;
    // Rows above and below the pivot are both cleared, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0.0) continue;
      double f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  // Results are copied out after the work is finished, so inv may be this same matrix.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) inv.entry[i][j] = a[i][j + 4];
  return true;
}
AcGeMatrix3d AcGeMatrix3d::inverse() const { return inverse(AcGeContext::gTol); }
AcGeMatrix3d AcGeMatrix3d::inverse(const AcGeTol& tol) const {
  AcGeMatrix3d r;
  // A singular matrix yields the identity without any signal. Callers that must know should test
  // isSingular or use the overload returning bool.
  if (!inverse(r, tol.equalVector())) r.setToIdentity();
  return r;
}
AcGeMatrix3d& AcGeMatrix3d::invert() { return *this = inverse(); }
bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const {
  AcGeMatrix3d r;
  return !inverse(r, tol.equalVector());
}
AcGeMatrix3d& AcGeMatrix3d::transposeIt() {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(entry[i][j], entry[j][i]);
  return *this;
}
AcGeMatrix3d AcGeMatrix3d::transpose() const {
  AcGeMatrix3d r(*this);
  return r.transposeIt();
}
bool AcGeMatrix3d::isScaledOrtho(const AcGeTol& tol) const {
  AcGeVector3d c[3];
  // The columns are the images of the three axes, so their lengths are the scale factors.
  for (int j = 0; j < 3; ++j) c[j].set(entry[0][j], entry[1][j], entry[2][j]);
  for (int j = 0; j < 3; ++j)
    if (c[j].isZeroLength(tol)) return false;
  return c[0].isPerpendicularTo(c[1], tol) && c[1].isPerpendicularTo(c[2], tol) &&
         c[0].isPerpendicularTo(c[2], tol) && entry[3][0] == 0 && entry[3][1] == 0 && entry[3][2] == 0;
}
bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const {
  if (!isScaledOrtho(tol)) return false;
  double l0 = AcGeVector3d(entry[0][0], entry[1][0], entry[2][0]).length();
  double l1 = AcGeVector3d(entry[0][1], entry[1][1], entry[2][1]).length();
  double l2 = AcGeVector3d(entry[0][2], entry[1][2], entry[2][2]).length();
  // The allowed difference grows with the scale, because rounding errors in the column lengths do
  // too.
  double t = tol.equalVector() * std::max(1.0, l0);
  return std::fabs(l0 - l1) <= t && std::fabs(l0 - l2) <= t;
}
// Returns the largest of the three axis scales, which matters when they differ.
double AcGeMatrix3d::scale() const {
  double s = 0;
  for (int j = 0; j < 3; ++j)
    s = std::max(s, AcGeVector3d(entry[0][j], entry[1][j], entry[2][j]).length());
  return s;
}
// Replaces just the fourth column and keeps the rotation and scaling.
AcGeMatrix3d& AcGeMatrix3d::setTranslation(const AcGeVector3d& v) {
  entry[0][3] = v.x; entry[1][3] = v.y; entry[2][3] = v.z;
  return *this;
}
AcGeVector3d AcGeMatrix3d::translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
// Writes the axes as columns, so the matrix takes local coordinates to the space in which the axes
// are given. The axes are not checked or normalized.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y,
                                           const AcGeVector3d& z) {
  setToIdentity();
  for (int i = 0; i < 3; ++i) {
    entry[i][0] = x[i];
    entry[i][1] = y[i];
    entry[i][2] = z[i];
    entry[i][3] = o[i];
  }
  return *this;
}
void AcGeMatrix3d::getCoordSystem(AcGePoint3d& o, AcGeVector3d& x, AcGeVector3d& y, AcGeVector3d& z) const {
  for (int i = 0; i < 3; ++i) {
    x[i] = entry[i][0];
    y[i] = entry[i][1];
    z[i] = entry[i][2];
    o[i] = entry[i][3];
  }
}
AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  setToIdentity();
  return setTranslation(v);
}
AcGeMatrix3d& AcGeMatrix3d::setToRotation(double a, const AcGeVector3d& axis, const AcGePoint3d& c) {
  setToIdentity();
  // The formula below requires a unit axis.
  AcGeVector3d u = axis.normal();
  double co = std::cos(a), si = std::sin(a), t = 1 - co;
  entry[0][0] = t * u.x * u.x + co;
  entry[0][1] = t * u.x * u.y - si * u.z;
  entry[0][2] = t * u.x * u.z + si * u.y;
  entry[1][0] = t * u.x * u.y + si * u.z;
  entry[1][1] = t * u.y * u.y + co;
  entry[1][2] = t * u.y * u.z - si * u.x;
  entry[2][0] = t * u.x * u.z - si * u.y;
  entry[2][1] = t * u.y * u.z + si * u.x;
  entry[2][2] = t * u.z * u.z + co;
  AcGeVector3d cv = c.asVector();
  // Choosing the translation c - R*c keeps c fixed. A half turn about Z through (1, 0, 0) has R*c
  // = (-1, 0, 0), so the translation is (2, 0, 0) and c maps back to itself.
  return setTranslation(cv - (*this * cv));
}
AcGeMatrix3d& AcGeMatrix3d::setToScaling(double s, const AcGePoint3d& c) {
  setToIdentity();
  entry[0][0] = entry[1][1] = entry[2][2] = s;
  // Keeps c in place: for s = 3 and c = (2, 0, 0) the translation is -4, and 3 * 2 - 4 = 2.
  return setTranslation(c.asVector() * (1 - s));
}
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePlane& plane) {
  setToIdentity();
  AcGeVector3d n = plane.normal();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) entry[i][j] = (i == j ? 1.0 : 0.0) - 2 * n[i] * n[j];
  AcGeVector3d o = plane.pointOnPlane().asVector();
  // Accounts for a plane away from the origin. For z = 3 the translation is 6, so a point at z = 5
  // lands at 1.
  return setTranslation(n * (2 * o.dotProduct(n)));
}
// Maps x to 2p - x, so p is the midpoint between a point and its image.
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& p) {
  setToIdentity();
  entry[0][0] = entry[1][1] = entry[2][2] = -1;
  return setTranslation(p.asVector() * 2);
}
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGeLine3d& line) {
  // Half-turn about the line.
  return setToRotation(3.14159265358979323846, line.direction(), line.pointOnLine());
}
AcGeMatrix3d& AcGeMatrix3d::setToProjection(const AcGePlane& plane, const AcGeVector3d& dir) {
  setToIdentity();
  AcGeVector3d n = plane.normal();
  double dn = dir.dotProduct(n);
  // A direction within the plane cannot reach it, so the matrix stays the identity.
  if (std::fabs(dn) <= AcGeContext::gTol.equalVector()) return *this;
  double d = plane.pointOnPlane().asVector().dotProduct(n);
  // p' = p - dir * (n.p - d) / dn
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) entry[i][j] -= dir[i] * n[j] / dn;
  // Supplies the constant part of the formula. For the plane z = 1 and dir = (1, 0, 1), the point
  // (0, 0, 3) maps to x = -3 + 1 = -2 and z = 1.
  for (int i = 0; i < 3; ++i) entry[i][3] = dir[i] * d / dn;
  return *this;
}
AcGeMatrix3d& AcGeMatrix3d::setToAlignCoordSys(const AcGePoint3d& fo, const AcGeVector3d& fx,
                                               const AcGeVector3d& fy, const AcGeVector3d& fz,
                                               const AcGePoint3d& to, const AcGeVector3d& tx,
                                               const AcGeVector3d& ty, const AcGeVector3d& tz) {
  AcGeMatrix3d from, dest;
  from.setCoordSystem(fo, fx, fy, fz);
  dest.setCoordSystem(to, tx, ty, tz);
  // The inverse takes a point to coordinates in the first system, and dest places those
  // coordinates in the second. If the first system is singular, its inverse is the identity and
  // the result is dest.
  return *this = dest * from.inverse();
}
AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
  AcGeVector3d z = normal.normal();
  AcGeVector3d x = acgeArbitraryXAxis(z);
  AcGeVector3d y = z.crossProduct(x);
  return setCoordSystem(AcGePoint3d::kOrigin, x, y, z);
}
AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGePlane& plane) {
  AcGePoint3d o;
  AcGeVector3d u, v;
  plane.getCoordSystem(o, u, v);
  // The plane's axes are used as stored, so they may be scaled or skewed.
  return setCoordSystem(o, u, v, plane.normal());
}
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) {
  setToPlaneToWorld(normal);
  return transposeIt();  // orthonormal, no translation
}
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGePlane& plane) {
  setToPlaneToWorld(plane);
  // A transpose would not do here, because the plane may have an origin offset and axes that are
  // not orthonormal.
  return invert();
}
// These factories fill a temporary and return a copy, since the setters return a reference to that
// temporary.
AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) { return AcGeMatrix3d().setToTranslation(v); }
AcGeMatrix3d AcGeMatrix3d::rotation(double a, const AcGeVector3d& axis, const AcGePoint3d& c) {
  return AcGeMatrix3d().setToRotation(a, axis, c);
}
AcGeMatrix3d AcGeMatrix3d::scaling(double s, const AcGePoint3d& c) { return AcGeMatrix3d().setToScaling(s, c); }
AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePlane& p) { return AcGeMatrix3d().setToMirroring(p); }
AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePoint3d& p) { return AcGeMatrix3d().setToMirroring(p); }
AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGeLine3d& l) { return AcGeMatrix3d().setToMirroring(l); }
AcGeMatrix3d AcGeMatrix3d::alignCoordSys(const AcGePoint3d& fo, const AcGeVector3d& fx, const AcGeVector3d& fy,
                                         const AcGeVector3d& fz, const AcGePoint3d& to, const AcGeVector3d& tx,
                                         const AcGeVector3d& ty, const AcGeVector3d& tz) {
  return AcGeMatrix3d().setToAlignCoordSys(fo, fx, fy, fz, to, tx, ty, tz);
}
AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& n) { return AcGeMatrix3d().setToWorldToPlane(n); }
AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGePlane& p) { return AcGeMatrix3d().setToWorldToPlane(p); }
AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& n) { return AcGeMatrix3d().setToPlaneToWorld(n); }
AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGePlane& p) { return AcGeMatrix3d().setToPlaneToWorld(p); }
