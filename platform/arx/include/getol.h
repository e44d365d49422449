// AcGeTol: the two tolerances of the geometry library. Two points are equal when
// their distance is at most equalPoint; two vectors when their difference is
// at most equalVector long (directions compare by the angle-like measures in
// gevec3d.h). The global tolerance AcGeContext::gTol starts at 1e-10 / 1e-12.
#pragma once

class AcGeTol {
 public:
  constexpr AcGeTol() : m_point(1e-10), m_vector(1e-12) {}
  double equalPoint() const { return m_point; }
  double equalVector() const { return m_vector; }
  void setEqualPoint(double v) { m_point = v; }
  void setEqualVector(double v) { m_vector = v; }

 private:
  double m_point;
  double m_vector;
};
