// Hatch: solid fill or a named pattern over boundary loops of lines and arcs
// (polyline loops with bulges).
#pragma once
#include <string>
#include <vector>
#include "dbmain.h"

// Holds a fill as a solid flag or pattern settings, plus a list of boundary loops, each a set of
// plane vertices with bulges. The setters for real numbers test the value first and answer
// eInvalidInput with the old one kept, so a refused call changes nothing. Loops are added, read
// and removed by position in one vector, and getArea, getGeomExtents and the DXF methods are const
// and leave them as they are.
class AcDbHatch : public AcDbEntity {
  // The macro's moveFrom asserts at compile time that move assignment is noexcept, so a new member
  // whose move may throw stops the build.
  ACDB_DECLARE_CONCRETE(AcDbHatch, "HATCH")
 public:
  enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
  enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
  // Values are bits to be combined: an external polyline loop is 1 | 2 = 3, the default of
  // Loop::type.
  enum HatchLoopType { kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10 };
  AcDbHatch() {}
  double elevation() const { return m_elevation; }
  Acad::ErrorStatus setElevation(double e) {
    if (!(acdbHoldsReal(e))) return Acad::eInvalidInput;
    m_elevation = e;
    return Acad::eOk;
  }
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  bool associative() const { return false; }
  // The argument is ignored: associative() answers false whatever was passed.
  Acad::ErrorStatus setAssociative(bool) { return Acad::eOk; }
  bool isSolidFill() const { return m_solid; }
  HatchPatternType patternType() const { return m_patternType; }
  const char* patternName() const { return m_pattern.c_str(); }
  Acad::ErrorStatus setPattern(HatchPatternType type, const char* name);
  double patternAngle() const { return m_angle; }
  Acad::ErrorStatus setPatternAngle(double a) {
    // Radians. Being finite is not enough, since the degrees must be finite too: 1e308 radians is
    // about 5.7e309 degrees, beyond the range of a double.
    if (!acdbHoldsAngle(a)) return Acad::eInvalidInput;
    m_angle = a;
    return Acad::eOk;
  }
  double patternScale() const { return m_scale; }
  // Above zero and finite.
  Acad::ErrorStatus setPatternScale(double s) {
    // Written as !(s > 0) so that NaN is refused along with 0 and negatives; infinity passes that
    // test and is stopped by the second.
    if (!(s > 0) || !acdbHoldsReal(s)) return Acad::eInvalidInput;
    m_scale = s;
    return Acad::eOk;
  }
  double patternSpace() const { return m_space; }
  Acad::ErrorStatus setPatternSpace(double s) {
    // Unlike the scale, zero and negative spacings are accepted.
    if (!(acdbHoldsReal(s))) return Acad::eInvalidInput;
    m_space = s;
    return Acad::eOk;
  }
  HatchStyle hatchStyle() const { return m_style; }
  Acad::ErrorStatus setHatchStyle(HatchStyle s) { m_style = s; return Acad::eOk; }
  // Loops as polylines (OCS 2D vertices with bulges).
  int numLoops() const { return int(m_loops.size()); }
  Acad::ErrorStatus appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices, const AcGeDoubleArray& bulges);
  Acad::ErrorStatus getLoopAt(int index, Adesk::Int32& loopType, AcGePoint2dArray& vertices, AcGeDoubleArray& bulges) const;
  Acad::ErrorStatus removeLoopAt(int index);
  Acad::ErrorStatus evaluateHatch(bool = false) { return Acad::eOk; }
  Acad::ErrorStatus getArea(double& area) const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  struct Loop {
    Adesk::Int32 type = kExternal | kPolyline;
    std::vector<AcGePoint2d> pts;
    // Bulges are tangents of a quarter of the arc's angle: 0 is a straight side, 1 a half circle.
    std::vector<double> bulges;
  };

 private:
  double m_elevation = 0, m_angle = 0, m_scale = 1, m_space = 1;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  bool m_solid = false;
  HatchPatternType m_patternType = kPreDefined;
  std::string m_pattern = "ANSI31";
  HatchStyle m_style = kNormal;
  std::vector<Loop> m_loops;
};
