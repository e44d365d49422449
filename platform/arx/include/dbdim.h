// Rotated and aligned linear dimensions (the measurement and the text are kept;
// no dimension block is drawn).
#pragma once
#include <string>
#include "dbmain.h"

// Abstract base of the linear dimensions: it keeps the state both kinds share (text, its place and
// turn, style, normal, drawn block, dimension line point) and leaves the geometry to the derived
// classes. Those add the two extension line points and implement measurement() and drawnPieces().
// Both are declared under the same DXF name "DIMENSION"; dimType() separates them, with 1 for
// aligned and 0 for rotated. The checked setters return eInvalidInput and keep the old value when
// a point or angle is refused.
class AcDbDimension : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(AcDbDimension)
 public:
  AcGePoint3d textPosition() const { return m_textPos; }
  Acad::ErrorStatus setTextPosition(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_textPos = p;
    return Acad::eOk;
  }
  const char* dimensionText() const { return m_text.c_str(); }
  // Null is stored as an empty string, so dimensionText() always returns a valid pointer. That
  // pointer refers to m_text itself and must not be kept across another call of this setter.
  Acad::ErrorStatus setDimensionText(const char* t) { m_text = t ? t : ""; return Acad::eOk; }
  AcDbObjectId dimensionStyle() const { return m_style; }
  Acad::ErrorStatus setDimensionStyle(AcDbObjectId s) { m_style = s; return Acad::eOk; }
  AcGeVector3d normal() const { return m_normal; }
  // Stored as passed, without normalizing; a caller that needs a unit normal has to supply one.
  Acad::ErrorStatus setNormal(const AcGeVector3d& n) { m_normal = n; return Acad::eOk; }
  double textRotation() const { return m_textRotation; }
  Acad::ErrorStatus setTextRotation(double r) {
    if (!(acdbHoldsAngle(r))) return Acad::eInvalidInput;
    m_textRotation = r;
    return Acad::eOk;
  }
  virtual Acad::ErrorStatus measurement(double& value) const = 0;
  // Anonymous block ("*D<n>") holding the drawn dimension; made when the drawing
  // is saved if missing.
  AcDbObjectId dimBlockId() const { return m_block; }
  // Records the id and nothing more: no block is created, filled or released here, and changing
  // the geometry does not reset it.
  Acad::ErrorStatus setDimBlockId(AcDbObjectId b) { m_block = b; return Acad::eOk; }
  // Lines and text of the drawn dimension (new entities, world coordinates).
  virtual void drawnPieces(AcDbVoidPtrArray& pieces) const = 0;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcDbDimension() {}
  virtual int dimType() const = 0;
  // The dimension line point is kept in the base, but its public accessors are in the derived
  // classes.
  AcGePoint3d m_textPos, m_dimLinePoint;
  std::string m_text;
  AcDbObjectId m_style;
  AcDbObjectId m_block;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  double m_textRotation = 0;
  // The base has neither extension line points nor a rotation, so the derived class passes both
  // points and the direction in. The results go into the caller's array.
  void drawLinear(AcDbVoidPtrArray& pieces, const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGeVector3d& dir) const;
};

// Has no rotation field, unlike AcDbRotatedDimension: its direction is given by the two extension
// line points, so moving either of them can turn the dimension.
class AcDbAlignedDimension : public AcDbDimension {
  ACDB_DECLARE_CONCRETE(AcDbAlignedDimension, "DIMENSION")
 public:
  AcDbAlignedDimension() {}
  // Text and style have defaults, so three points are enough to build a dimension; the text
  // pointer may be null.
  AcDbAlignedDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2, const AcGePoint3d& dimLine,
                       const char* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
  AcGePoint3d xLine1Point() const { return m_x1; }
  Acad::ErrorStatus setXLine1Point(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_x1 = p;
    return Acad::eOk;
  }
  AcGePoint3d xLine2Point() const { return m_x2; }
  Acad::ErrorStatus setXLine2Point(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_x2 = p;
    return Acad::eOk;
  }
  AcGePoint3d dimLinePoint() const { return m_dimLinePoint; }
  // Writes the base's m_dimLinePoint, the same field the rotated dimension uses.
  Acad::ErrorStatus setDimLinePoint(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_dimLinePoint = p;
    return Acad::eOk;
  }
  double oblique() const { return m_oblique; }
  Acad::ErrorStatus setOblique(double a) {
    if (!(acdbHoldsAngle(a))) return Acad::eInvalidInput;
    m_oblique = a;
    return Acad::eOk;
  }
  Acad::ErrorStatus measurement(double& value) const override;
  void drawnPieces(AcDbVoidPtrArray& pieces) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  int dimType() const override { return 1; }
  AcGePoint3d m_x1, m_x2;
  double m_oblique = 0;
};

class AcDbRotatedDimension : public AcDbDimension {
  ACDB_DECLARE_CONCRETE(AcDbRotatedDimension, "DIMENSION")
 public:
  AcDbRotatedDimension() {}
  // The rotation comes first here, ahead of the points, while the aligned constructor starts with
  // the points.
  AcDbRotatedDimension(double rotation, const AcGePoint3d& xLine1, const AcGePoint3d& xLine2,
                       const AcGePoint3d& dimLine, const char* dimText = nullptr,
                       AcDbObjectId style = AcDbObjectId::kNull);
  AcGePoint3d xLine1Point() const { return m_x1; }
  Acad::ErrorStatus setXLine1Point(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_x1 = p;
    return Acad::eOk;
  }
  AcGePoint3d xLine2Point() const { return m_x2; }
  Acad::ErrorStatus setXLine2Point(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_x2 = p;
    return Acad::eOk;
  }
  AcGePoint3d dimLinePoint() const { return m_dimLinePoint; }
  Acad::ErrorStatus setDimLinePoint(const AcGePoint3d& p) {
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_dimLinePoint = p;
    return Acad::eOk;
  }
  double rotation() const { return m_rotation; }
  // Independent of the extension line points: moving them leaves the angle as it is.
  Acad::ErrorStatus setRotation(double r) {
    if (!(acdbHoldsAngle(r))) return Acad::eInvalidInput;
    m_rotation = r;
    return Acad::eOk;
  }
  double oblique() const { return m_oblique; }
  Acad::ErrorStatus setOblique(double a) {
    if (!(acdbHoldsAngle(a))) return Acad::eInvalidInput;
    m_oblique = a;
    return Acad::eOk;
  }
  Acad::ErrorStatus measurement(double& value) const override;
  void drawnPieces(AcDbVoidPtrArray& pieces) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& ext) const override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  int dimType() const override { return 0; }
  AcGePoint3d m_x1, m_x2;
  double m_rotation = 0, m_oblique = 0;
};
