// Aligned and rotated linear dimensions.
#include <cmath>
#include <cstdio>
#include "DbInternal.h"

// Measures, moves, stores and draws linear dimensions between two points. The base class handles
// the DXF groups both kinds share, and each kind adds its points and angles after calling it. For
// drawing, each kind chooses a direction and passes it to drawLinear, which makes plain lines and
// a text. AcDbDatabase::dxfOut puts those pieces into an anonymous block for a dimension that has
// no live one.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbDimension, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbAlignedDimension, AcDbDimension)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbRotatedDimension, AcDbDimension)

namespace {
const double kPi = 3.14159265358979323846;
}

Acad::ErrorStatus AcDbDimension::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbDimension");
  f->writeItem(2, dbi::RecordName(m_block).c_str());
  f->writePoint3d(10, m_dimLinePoint);
  f->writePoint3d(11, m_textPos);
  // CreateByDxfName picks the class from the low three bits, which 32 leaves alone: a type of 1 is
  // written as 33, and 33 & 7 gives 1 again.
  f->writeInt16(70, dimType() | 32);
  f->writeItem(1, m_text.c_str());
  if (m_textRotation != 0) f->writeAngle(53, m_textRotation);
  std::string style = dbi::RecordName(m_style);
  f->writeItem(3, style.empty() ? "Standard" : style.c_str());
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}

// Group 70 is not read here, since it already chose the class before the object was made. Block
// and style are stored by name, so they resolve only with a database whose records are already
// there.
Acad::ErrorStatus AcDbDimension::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDbDimension")) {
    switch (it->code) {
      case 2:
        if (f->database()) m_block = dbi::FindRecord(f->database()->blockTableId(), it->str);
        break;
      case 10: m_dimLinePoint = it->pt; break;
      case 11: m_textPos = it->pt; break;
      case 1: m_text = it->str; break;
      case 53: m_textRotation = f->angleOf(*it); break;
      case 3:
        if (f->database()) m_style = dbi::FindRecord(f->database()->dimStyleTableId(), it->str);
        break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  return Acad::eOk;
}

AcDbAlignedDimension::AcDbAlignedDimension(const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& dl,
                                           const char* text, AcDbObjectId style)
    : m_x1(x1), m_x2(x2) {
  m_dimLinePoint = dl;
  // The text starts at the midpoint of the measured points: (0,0) and (10,4) give (5,2).
  m_textPos = AcGePoint3d((x1.x + x2.x) / 2, (x1.y + x2.y) / 2, (x1.z + x2.z) / 2);
  // A null text becomes empty, which makes drawLinear show the measured value.
  m_text = text ? text : "";
  m_style = style;
}

Acad::ErrorStatus AcDbAlignedDimension::measurement(double& v) const {
  v = m_x1.distanceTo(m_x2);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAlignedDimension::transformBy(const AcGeMatrix3d& m) {
  // Refused before any point moves, so a failed call leaves the dimension as it was.
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  m_x1.transformBy(m);
  m_x2.transformBy(m);
  m_dimLinePoint.transformBy(m);
  m_textPos.transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAlignedDimension::getGeomExtents(AcDbExtents& e) const {
  // Starts from an empty box, so whatever e held before does not count.
  e = AcDbExtents();
  e.addPoint(m_x1);
  e.addPoint(m_x2);
  e.addPoint(m_dimLinePoint);
  e.addPoint(m_textPos);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAlignedDimension::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbDimension::dxfOutFields(f);
  f->writeSubclass("AcDbAlignedDimension");
  f->writePoint3d(13, m_x1);
  f->writePoint3d(14, m_x2);
  if (m_oblique != 0) f->writeAngle(52, m_oblique);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAlignedDimension::dxfInFields(AcDbDxfFiler* f) {
  AcDbDimension::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDbAlignedDimension")) {
    if (it->code == 13) m_x1 = it->pt;
    if (it->code == 14) m_x2 = it->pt;
    if (it->code == 52) m_oblique = f->angleOf(*it);
  }
  return Acad::eOk;
}

// The rotation is in radians and gives the direction along which the distance is measured,
// whatever the slope between the points.
AcDbRotatedDimension::AcDbRotatedDimension(double rotation, const AcGePoint3d& x1, const AcGePoint3d& x2,
                                           const AcGePoint3d& dl, const char* text, AcDbObjectId style)
    : m_x1(x1), m_x2(x2), m_rotation(rotation) {
  m_dimLinePoint = dl;
  m_textPos = AcGePoint3d((x1.x + x2.x) / 2, (x1.y + x2.y) / 2, (x1.z + x2.z) / 2);
  m_text = text ? text : "";
  m_style = style;
}

Acad::ErrorStatus AcDbRotatedDimension::measurement(double& v) const {
  AcGeVector3d d = m_x2 - m_x1;
  // Projects the span onto the rotation direction, leaving z out. From (0,0) to (3,4) this is 3 at
  // rotation 0 and 4 at a quarter turn, where the aligned kind gives 5. The absolute value makes
  // the order of the points irrelevant.
  v = std::fabs(d.x * std::cos(m_rotation) + d.y * std::sin(m_rotation));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRotatedDimension::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // The angle is carried through the matrix as a direction and read back with atan2, so a
  // translation or uniform scale leaves it alone. A quarter turn takes (1,0) to (0,1), and
  // rotation 0 becomes half of pi.
  AcGeVector3d dir(std::cos(m_rotation), std::sin(m_rotation), 0);
  dir.transformBy(m);
  m_rotation = std::atan2(dir.y, dir.x);
  m_x1.transformBy(m);
  m_x2.transformBy(m);
  m_dimLinePoint.transformBy(m);
  m_textPos.transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRotatedDimension::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  e.addPoint(m_x1);
  e.addPoint(m_x2);
  e.addPoint(m_dimLinePoint);
  e.addPoint(m_textPos);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRotatedDimension::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbDimension::dxfOutFields(f);
  f->writeSubclass("AcDbAlignedDimension");
  f->writePoint3d(13, m_x1);
  f->writePoint3d(14, m_x2);
  if (m_oblique != 0) f->writeAngle(52, m_oblique);
  // Must come before the AcDbRotatedDimension marker, because dxfInFields looks for the rotation
  // in the AcDbAlignedDimension section.
  f->writeAngle(50, m_rotation);
  f->writeSubclass("AcDbRotatedDimension");
  return Acad::eOk;
}

// This class derives from AcDbDimension, not from the aligned kind, so it reads the points and the
// oblique angle itself.
Acad::ErrorStatus AcDbRotatedDimension::dxfInFields(AcDbDxfFiler* f) {
  AcDbDimension::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDbAlignedDimension")) {
    if (it->code == 13) m_x1 = it->pt;
    if (it->code == 14) m_x2 = it->pt;
    if (it->code == 52) m_oblique = f->angleOf(*it);
    if (it->code == 50) m_rotation = f->angleOf(*it);
  }
  return Acad::eOk;
}

// Extension lines from the measured points to the dimension line through the
// dimension-line point along dir, the dimension line, and the text.
void AcDbDimension::drawLinear(AcDbVoidPtrArray& pieces, const AcGePoint3d& x1, const AcGePoint3d& x2,
                               const AcGeVector3d& dir) const {
  // Unit length is needed for the projection below, so dir must not be zero. onLine gives the foot
  // of the perpendicular: with the line through (0,5) along (1,0), the point (2,0) lands on (2,5).
  AcGeVector3d d = dir.normal();
  auto onLine = [&](const AcGePoint3d& p) { return m_dimLinePoint + d * (p - m_dimLinePoint).dotProduct(d); };
  AcGePoint3d a = onLine(x1), b = onLine(x2);
  // The pieces are new objects that pass to the caller, which must hand them on or delete them, as
  // dxfOut does.
  pieces.append(new AcDbLine(x1, a));
  pieces.append(new AcDbLine(x2, b));
  pieces.append(new AcDbLine(a, b));
  double value = 0;
  measurement(value);
  char buf[64];
  // Four significant digits: 12.3456 becomes "12.35".
  std::snprintf(buf, sizeof buf, "%.4g", value);
  std::string text = m_text.empty() ? std::string(buf) : m_text;
  // The first "<>" in the user's text stands for the value, so "L=<> mm" becomes "L=12.35 mm";
  // text without it replaces the value altogether.
  size_t at = text.find("<>");
  if (at != std::string::npos) text.replace(at, 2, buf);
  auto* t = new AcDbText(m_textPos, text.c_str(), AcDbObjectId::kNull, 2.5, std::atan2(d.y, d.x));
  // A text with these modes is placed by its alignment point, so that is set as well as the
  // position.
  t->setHorizontalMode(AcDb::kTextCenter);
  t->setVerticalMode(AcDb::kTextVertMid);
  t->setAlignmentPoint(m_textPos);
  pieces.append(t);
}

void AcDbAlignedDimension::drawnPieces(AcDbVoidPtrArray& pieces) const {
  AcGeVector3d dir = m_x2 - m_x1;
  // Coinciding points give no direction, and drawLinear cannot normalise a zero vector, so the X
  // axis stands in.
  if (dir.length() == 0) dir = AcGeVector3d::kXAxis;
  drawLinear(pieces, m_x1, m_x2, dir);
}

void AcDbRotatedDimension::drawnPieces(AcDbVoidPtrArray& pieces) const {
  drawLinear(pieces, m_x1, m_x2, AcGeVector3d(std::cos(m_rotation), std::sin(m_rotation), 0));
}
