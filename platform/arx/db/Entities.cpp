// Simple entities: line, circle, arc, point, 3D face, solid, texts, attributes,
// block references and multiline text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "DbInternal.h"

namespace {
const double kPi = 3.14159265358979323846;
// The comparison is exact on purpose of the shortcut it guards: a normal that is off by one
// rounding step goes through the full matrix instead, which costs time but gives a matching
// result.
bool IsZ(const AcGeVector3d& n) { return n.x == 0 && n.y == 0 && n.z == 1; }
// Entities hold their points in world coordinates, while circles, arcs, solids, texts and block
// references are written to DXF in the plane system of their normal (the OCS). For a normal of
// exactly (0, 0, 1) the two systems coincide, so the point passes through unchanged and picks up
// no rounding.
AcGePoint3d ToOcs(const AcGePoint3d& p, const AcGeVector3d& n) { return IsZ(n) ? p : dbi::WcsToOcs(n) * p; }
AcGePoint3d ToWcs(const AcGePoint3d& p, const AcGeVector3d& n) { return IsZ(n) ? p : dbi::OcsToWcs(n) * p; }
double Norm2Pi(double a) {
  // fmod keeps the sign of its first argument, hence the correction below: -90 degrees stays -90
  // after fmod and becomes 270, while 450 degrees becomes 90 and needs no correction.
  a = std::fmod(a, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  return a;
}
// The normal after a transform (unit length).
AcGeVector3d XformNormal(const AcGeMatrix3d& m, const AcGeVector3d& n) {
  AcGeVector3d v = n;
  v.transformBy(m);
  // A matrix that flattens the normal to nothing leaves no direction to normalize, so the old
  // normal is kept rather than dividing by a length near zero.
  if (v.length() < 1e-300) return n;
  v.normalize();
  if (m.det() < 0) v.negate();
  return v;
}
// Angle in the OCS of n of a world direction.
double OcsAngle(const AcGeVector3d& dirWorld, const AcGeVector3d& n) {
  AcGeVector3d d = dirWorld;
  // The direction has to be in the plane system before atan2, because angles such as an arc's
  // start or a text's rotation are measured from the OCS x axis, not the world one.
  if (!IsZ(n)) d.transformBy(dbi::WcsToOcs(n));
  return Norm2Pi(std::atan2(d.y, d.x));
}
// Inverse of OcsAngle: builds the unit vector in the plane system and turns it into a world
// direction. Callers scale it by a radius, width or height, and add 90 degrees to the angle to get
// the "up" direction in the same plane.
AcGeVector3d OcsDir(double angle, const AcGeVector3d& n) {
  AcGeVector3d d(std::cos(angle), std::sin(angle), 0);
  if (!IsZ(n)) d.transformBy(dbi::OcsToWcs(n));
  return d;
}
}  // namespace

// Each entry ties a class to its parent for runtime type checks. The cast() calls further down
// depend on it, for instance when a block reference picks attributes out of a list of object ids.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbLine, AcDbCurve)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbCircle, AcDbCurve)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbArc, AcDbCurve)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbPoint, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbFace, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbSolid, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbText, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbAttribute, AcDbText)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbMText, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbSequenceEnd, AcDbEntity)

// ---- Line ----
Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& m) {
  // The matrix is tested before a field changes, so a refused transform leaves the entity as it
  // was. The other transformBy methods here begin the same way.
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  m_start.transformBy(m);
  m_end.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  e.addPoint(m_start);
  e.addPoint(m_end);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbLine");
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  // A line's end points go out in world coordinates even when its normal is tilted, unlike a
  // circle's centre, so reading them back needs no conversion either.
  f->writePoint3d(10, m_start);
  f->writePoint3d(11, m_end);
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDbLine")) {
    switch (it->code) {
      case 39: m_thickness = it->real; break;
      case 10: m_start = it->pt; break;
      case 11: m_end = it->pt; break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- Circle ----
Acad::ErrorStatus AcDbCircle::setRadius(double r) {
  // Written as !(r > 0) rather than r <= 0 so that NaN is refused too, since every comparison with
  // NaN is false. The other positive-value setters use the same form.
  if (!(r > 0) || !acdbHoldsReal(r)) return Acad::eInvalidInput;
  m_radius = r;
  return Acad::eOk;
}
double AcDbCircle::circumference() const { return 2 * kPi * m_radius; }
Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // A point on the circle, taken along the OCS x axis, is carried through the matrix with the
  // centre, and the new radius is their distance afterwards. With radius 2 and a uniform scale of
  // 3 the two end up 6 apart. It must be computed before the centre and normal change.
  AcGePoint3d p = m_center + OcsDir(0, m_normal) * m_radius;
  m_center.transformBy(m);
  p.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  m_radius = p.distanceTo(m_center);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getGeomExtents(AcDbExtents& e) const {
  // The caller's box is emptied first, so earlier contents never leak into the result.
  e = AcDbExtents();
  AcGeVector3d n = m_normal;
  // Extent of a circle in direction i: r * sqrt(1 - n_i^2).
  AcGeVector3d d(m_radius * std::sqrt(std::max(0.0, 1 - n.x * n.x)), m_radius * std::sqrt(std::max(0.0, 1 - n.y * n.y)),
                 m_radius * std::sqrt(std::max(0.0, 1 - n.z * n.z)));
  e.addPoint(m_center - d);
  e.addPoint(m_center + d);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbCircle");
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  f->writePoint3d(10, ToOcs(m_center, m_normal));
  f->writeDouble(40, m_radius);
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  // The centre is held in a local until the loop ends. It is stored relative to the normal, and
  // group 210 may come after group 10, so converting it on sight could use the wrong normal.
  AcGePoint3d c;
  for (const AcDbDxfItem* it : f->section("AcDbCircle")) {
    switch (it->code) {
      case 39: m_thickness = it->real; break;
      case 10: c = it->pt; break;
      case 40: m_radius = it->real; break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  m_center = ToWcs(c, m_normal);
  return Acad::eOk;
}

// ---- Arc ----
Acad::ErrorStatus AcDbArc::setRadius(double r) {
  if (!(r > 0) || !acdbHoldsReal(r)) return Acad::eInvalidInput;
  m_radius = r;
  return Acad::eOk;
}
double AcDbArc::totalAngle() const {
  // Both angles are reduced to one turn first, so arcs that cross zero work: from 350 to 20
  // degrees gives -330, and adding 360 yields a sweep of 30. Equal start and end angles count as a
  // full circle, not as an empty arc.
  double t = Norm2Pi(m_end) - Norm2Pi(m_start);
  if (t <= 0) t += 2 * kPi;
  return t;
}
Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // The end points are computed from the old centre, normal and radius, then moved as plain
  // points. Radius and angles are read back from them afterwards, so these two lines must stay
  // ahead of the changes below.
  AcGePoint3d s = m_center + OcsDir(m_start, m_normal) * m_radius;
  AcGePoint3d e = m_center + OcsDir(m_end, m_normal) * m_radius;
  m_center.transformBy(m);
  s.transformBy(m);
  e.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  m_radius = s.distanceTo(m_center);
  // A mirror keeps the normal and reverses the direction of travel.
  if (m.det() < 0) std::swap(s, e);
  m_start = OcsAngle(s - m_center, m_normal);
  m_end = OcsAngle(e - m_center, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  // Besides its two ends, the arc contributes those quarter points of its own plane that lie
  // inside the sweep. For an arc from 350 to 20 degrees, the point at 0 lies 10 degrees past the
  // start, less than the sweep of 30, and is added; the point at 90 lies 100 past it and is not.
  double a0 = Norm2Pi(m_start), sweep = totalAngle();
  e.addPoint(m_center + OcsDir(a0, m_normal) * m_radius);
  e.addPoint(m_center + OcsDir(a0 + sweep, m_normal) * m_radius);
  for (int k = 0; k < 8; ++k) {
    double q = k * kPi / 2;
    // Measuring from the start angle and wrapping into one turn reduces the test to a single
    // comparison, with no special case for arcs that run through zero.
    double d = Norm2Pi(q - a0);
    if (d < sweep) e.addPoint(m_center + OcsDir(q, m_normal) * m_radius);
  }
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbCircle");
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  f->writePoint3d(10, ToOcs(m_center, m_normal));
  f->writeDouble(40, m_radius);
  dbi::WriteNormal(f, m_normal);
  // An arc is written as a circle section followed by its own section with just the two angles.
  // Reading mirrors this split, so centre, radius, thickness and normal are looked up under the
  // circle's marker.
  f->writeSubclass("AcDbArc");
  f->writeAngle(50, m_start);
  f->writeAngle(51, m_end);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  AcGePoint3d c;
  for (const AcDbDxfItem* it : f->section("AcDbCircle")) {
    switch (it->code) {
      case 39: m_thickness = it->real; break;
      case 10: c = it->pt; break;
      case 40: m_radius = it->real; break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  for (const AcDbDxfItem* it : f->section("AcDbArc")) {
    if (it->code == 50) m_start = f->angleOf(*it);
    if (it->code == 51) m_end = f->angleOf(*it);
  }
  m_center = ToWcs(c, m_normal);
  return Acad::eOk;
}

// ---- Point ----
Acad::ErrorStatus AcDbPoint::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  m_pos.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  e.addPoint(m_pos);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbPoint");
  // Like a line, a point keeps world coordinates in DXF, so its normal plays no part in the
  // conversion of the position.
  f->writePoint3d(10, m_pos);
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPoint::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDbPoint")) {
    if (it->code == 10) m_pos = it->pt;
    if (it->code == 39) m_thickness = it->real;
    if (it->code == 210) m_normal = dbi::Vec(*it);
  }
  return Acad::eOk;
}

// ---- 3D face ----
AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3, bool e0,
                   bool e1, bool e2, bool e3) {
  m_pts[0] = p0;
  m_pts[1] = p1;
  m_pts[2] = p2;
  m_pts[3] = p3;
  // The arguments say "visible" but the mask stores "invisible", so each flag is inverted into its
  // bit. With only the second edge hidden, e1 is false and the mask becomes 2. Edge i owns bit i,
  // which the edge methods below rely on.
  m_invisible = (e0 ? 0 : 1) | (e1 ? 0 : 2) | (e2 ? 0 : 4) | (e3 ? 0 : 8);
}
AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, bool e0, bool e1, bool e2, bool e3)
    : AcDbFace(p0, p1, p2, p2, e0, e1, e2, e3) {}
Acad::ErrorStatus AcDbFace::getVertexAt(Adesk::UInt16 i, AcGePoint3d& p) const {
  if (i > 3) return Acad::eInvalidIndex;
  p = m_pts[i];
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::setVertexAt(Adesk::UInt16 i, const AcGePoint3d& p) {
  if (i > 3) return Acad::eInvalidIndex;
  m_pts[i] = p;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::isEdgeVisibleAt(Adesk::UInt16 i, bool& v) const {
  if (i > 3) return Acad::eInvalidIndex;
  // A clear bit means the edge is visible, hence the negation.
  v = !(m_invisible & (1 << i));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::makeEdgeInvisibleAt(Adesk::UInt16 i) {
  if (i > 3) return Acad::eInvalidIndex;
  m_invisible |= 1 << i;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::makeEdgeVisibleAt(Adesk::UInt16 i) {
  if (i > 3) return Acad::eInvalidIndex;
  m_invisible &= ~(1 << i);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  for (auto& p : m_pts) p.transformBy(m);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  for (const auto& p : m_pts) e.addPoint(p);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbFace");
  // Corner i goes out under group 10 + i, and reading subtracts 10 again to find the index; the
  // range test there keeps other codes from reaching the array.
  for (int i = 0; i < 4; ++i) f->writePoint3d(10 + i, m_pts[i]);
  f->writeInt16(70, m_invisible);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDbFace")) {
    if (it->code >= 10 && it->code <= 13) m_pts[it->code - 10] = it->pt;
    if (it->code == 70) m_invisible = int(it->integer);
  }
  return Acad::eOk;
}

// ---- Solid ----
AcDbSolid::AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) {
  m_pts[0] = p0;
  m_pts[1] = p1;
  m_pts[2] = p2;
  m_pts[3] = p3;
}
// As with the triangular face, the third corner is repeated to fill the fourth slot.
AcDbSolid::AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2) : AcDbSolid(p0, p1, p2, p2) {}
Acad::ErrorStatus AcDbSolid::getPointAt(Adesk::UInt16 i, AcGePoint3d& p) const {
  if (i > 3) return Acad::eInvalidIndex;
  p = m_pts[i];
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::setPointAt(Adesk::UInt16 i, const AcGePoint3d& p) {
  if (i > 3) return Acad::eInvalidIndex;
  m_pts[i] = p;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  for (auto& p : m_pts) p.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  for (const auto& p : m_pts) e.addPoint(p);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  // The section is named AcDbTrace, not AcDbSolid, and the reader looks for that same name;
  // changing one side alone would lose the corners on reading.
  f->writeSubclass("AcDbTrace");
  for (int i = 0; i < 4; ++i) f->writePoint3d(10 + i, ToOcs(m_pts[i], m_normal));
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  // Corners are collected in their stored form and converted after the loop, once the normal is
  // known. A corner absent from the section keeps the default point and is converted like the
  // rest.
  AcGePoint3d p[4];
  for (const AcDbDxfItem* it : f->section("AcDbTrace")) {
    if (it->code >= 10 && it->code <= 13) p[it->code - 10] = it->pt;
    if (it->code == 39) m_thickness = it->real;
    if (it->code == 210) m_normal = dbi::Vec(*it);
  }
  for (int i = 0; i < 4; ++i) m_pts[i] = ToWcs(p[i], m_normal);
  return Acad::eOk;
}

// ---- Text ----
AcDbText::AcDbText(const AcGePoint3d& position, const char* text, AcDbObjectId style, double height, double rotation)
    : m_position(position), m_alignment(position), m_rotation(rotation), m_height(height), m_text(text ? text : ""),
      m_style(style) {}

Acad::ErrorStatus AcDbText::setHeight(double h) {
  if (!(h > 0) || !acdbHoldsReal(h)) return Acad::eInvalidInput;
  m_height = h;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbText::setWidthFactor(double w) {
  if (!(w > 0) || !acdbHoldsReal(w)) return Acad::eInvalidInput;
  m_widthFactor = w;
  return Acad::eOk;
}
char* AcDbText::textString() const { return dbi::NewCopy(m_text); }
Acad::ErrorStatus AcDbText::setTextString(const char* s) {
  // An object that already lives in a database must be open for write before its text may change;
  // a free-standing one can be changed at will.
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  m_text = s ? s : "";
  return Acad::eOk;
}

static double TextWidth(const std::string& s, double height, double wf) {
  // A single-byte character is about 0.7 of the height wide, a double-byte one the full height.
  double w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A byte from 0x81 up is taken as the lead of a two-byte character, and its trail byte is
    // skipped so it is not measured as well. A lead byte at the very end has no partner and counts
    // as a single-byte character. Four ASCII letters at height 10 and factor 1 give 4 * 0.7 * 10 =
    // 28.
    if (c >= 0x81 && i + 1 < s.size()) {
      w += 1.0;
      ++i;
    } else {
      w += 0.7;
    }
  }
  return w * height * wf;
}

AcGePoint3d AcDbText::effectivePosition() const {
  // With default alignment the stored position is itself the insertion point. Align and fit texts
  // also return it directly, without going through the offsets below.
  if (isDefaultAlignment() || m_hmode == AcDb::kTextAlign || m_hmode == AcDb::kTextFit) return m_position;
  // The offsets are worked out in the text's own directions: dx moves back along the baseline by
  // half or all of the estimated width, dy moves across it. A right-justified text 28 wide starts
  // 28 before its alignment point.
  double w = TextWidth(m_text, m_height, m_widthFactor);
  double dx = 0, dy = 0;
  switch (m_hmode) {
    case AcDb::kTextCenter: case AcDb::kTextMid: dx = -w / 2; break;
    case AcDb::kTextRight: dx = -w; break;
    default: break;
  }
  // The standard font descends a third of the height below the baseline:
  // bottom justification puts the baseline that far above the point, and
  // "middle" centres the whole cell (descent to cap line) on it.
  const double descent = m_height / 3;
  switch (m_vmode) {
    case AcDb::kTextBottom: dy = descent; break;
    case AcDb::kTextVertMid: dy = -m_height / 2; break;
    case AcDb::kTextTop: dy = -m_height; break;
    default: break;
  }
  // This replaces whatever the vertical mode chose. The cell runs from a third of the height below
  // the baseline to the full height above it, so at height 9 it spans -3 to 9, its centre is 3
  // above the baseline, and dy is -3.
  if (m_hmode == AcDb::kTextMid) dy = (descent - m_height) / 2;
  // Both axes come from the rotation within the text's plane, so the offsets also hold for rotated
  // and tilted texts.
  AcGeVector3d xd = OcsDir(m_rotation, m_normal), yd = OcsDir(m_rotation + kPi / 2, m_normal);
  return m_alignment + xd * dx + yd * dy;
}

Acad::ErrorStatus AcDbText::adjustAlignment(const AcDbDatabase*) {
  // Stores the computed start point, so that position agrees with the alignment point after the
  // text, height or justification has changed. The database argument is not used.
  m_position = effectivePosition();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // Direction and height are turned into world vectors while the old normal and rotation are still
  // in place. After the transform the length of the "up" vector gives the new height, and the
  // direction gives the new rotation relative to the new normal.
  AcGeVector3d dir = OcsDir(m_rotation, m_normal);
  AcGeVector3d up = OcsDir(m_rotation + kPi / 2, m_normal) * m_height;
  m_position.transformBy(m);
  m_alignment.transformBy(m);
  dir.transformBy(m);
  up.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  // An "up" vector collapsed to zero length would leave a text of no height, so the old height is
  // kept in that case.
  if (up.length() > 0) m_height = up.length();
  m_rotation = OcsAngle(dir, m_normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getBoundingPoints(AcGePoint3dArray& points) const {
  double w = TextWidth(m_text, m_height, m_widthFactor);
  // The box spans the estimated width and the height above the baseline; the descent below it is
  // not included.
  AcGeVector3d xd = OcsDir(m_rotation, m_normal) * w, yd = OcsDir(m_rotation + kPi / 2, m_normal) * m_height;
  AcGePoint3d p = effectivePosition();
  // The array is emptied, then filled in the order upper left, upper right, lower left, lower
  // right, as seen along the text.
  points.setLogicalLength(0);
  points.append(p + yd);
  points.append(p + xd + yd);
  points.append(p);
  points.append(p + xd);
  return Acad::eOk;
}

// The extents of a text's box corners.
static Acad::ErrorStatus CornerExtents(const AcGePoint3dArray& corners, AcDbExtents& e) {
  e = AcDbExtents();
  for (int i = 0; i < corners.length(); ++i) e.addPoint(corners[i]);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& e) const {
  AcGePoint3dArray corners;
  getBoundingPoints(corners);
  return CornerExtents(corners, e);
}

// Shared writer for texts, attribute definitions and attributes. The caller passes the name of the
// section that follows the common text data; the derived classes then append their own groups,
// which therefore land in that second section.
void AcDbText::textOut(AcDbDxfFiler* f, const char* second) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbText");
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  // A justified text is placed by its alignment point; a start point that
  // overflows (a height near the largest double) is written as that point.
  AcGePoint3d start = effectivePosition();
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(start.z)) start = m_alignment;
  f->writePoint3d(10, ToOcs(start, m_normal));
  f->writeDouble(40, m_height);
  f->writeItem(1, m_text.c_str());
  if (m_rotation != 0) f->writeAngle(50, m_rotation);
  if (m_widthFactor != 1) f->writeDouble(41, m_widthFactor);
  if (m_oblique != 0) f->writeAngle(51, m_oblique);
  std::string style = dbi::RecordName(m_style);
  // A text whose style yields no record name still gets a style group, naming "Standard".
  f->writeItem(7, style.empty() ? "Standard" : style.c_str());
  if (m_generation) f->writeInt16(71, m_generation);
  if (m_hmode != AcDb::kTextLeft) f->writeInt16(72, m_hmode);
  // The alignment point is written for a justified text only; the reader takes its absence to mean
  // that the point equals the position.
  if (!isDefaultAlignment()) f->writePoint3d(11, ToOcs(m_alignment, m_normal));
  dbi::WriteNormal(f, m_normal);
  if (second) f->writeSubclass(second);
  // A plain text repeats its own marker and puts the vertical mode there as group 73. Attributes
  // and their definitions write it themselves as group 74, since their second section has another
  // name.
  if (second && std::strcmp(second, "AcDbText") == 0 && m_vmode != AcDb::kTextBase) f->writeInt16(73, m_vmode);
}

// Counterpart of textOut, taking the same section name. It gathers the common items first, then
// interprets them, and converts the points last, when the normal is certain to have been read.
void AcDbText::textIn(AcDbDxfFiler* f, const char* second) {
  AcDbEntity::dxfInFields(f);
  AcGePoint3d pos, al;
  bool hasAl = false;
  // The first AcDbText section (the second one of a TEXT carries only group 73).
  std::vector<const AcDbDxfItem*> items;
  bool inFirst = false, anyMarker = false;
  int textMarkers = 0;
  for (const AcDbDxfItem& it : f->items()) {
    if (it.code == 100) {
      anyMarker = true;
      // True only from the first AcDbText marker up to the next marker. The count lets the
      // repeated marker of a plain text be told apart, so that group 73 after it can be taken as
      // the vertical mode.
      inFirst = dbi::IEqual(it.str, "AcDbText") && ++textMarkers == 1;
      if (dbi::IEqual(it.str, "AcDbText") && textMarkers == 2 && second && std::strcmp(second, "AcDbText") == 0) {
        // vertical mode in the second section
      }
      continue;
    }
    if (inFirst) items.push_back(&it);
    else if (it.code == 73 && textMarkers == 2) m_vmode = dbi::EnumOr(it.integer, 0, 3, AcDb::kTextBase);
  }
  // Input with no section markers at all is read as one flat list. That is also why group 73 is
  // accepted in the switch below in this case only: with markers present it has already been
  // handled by position.
  if (!anyMarker)
    for (const AcDbDxfItem& it : f->items()) items.push_back(&it);
  for (const AcDbDxfItem* it : items) {
    switch (it->code) {
      case 39: m_thickness = it->real; break;
      case 10: pos = it->pt; break;
      case 40: m_height = it->real; break;
      case 1: m_text = it->str; break;
      case 50: m_rotation = f->angleOf(*it); break;
      case 41: m_widthFactor = it->real; break;
      case 51: m_oblique = f->angleOf(*it); break;
      case 7:
        if (f->database()) m_style = dbi::FindRecord(f->database()->textStyleTableId(), it->str);
        break;
      case 71: m_generation = int(it->integer); break;
      // Values outside the known range fall back to left justification instead of being stored as
      // an enum value that the switch statements do not know.
      case 72: m_hmode = dbi::EnumOr(it->integer, 0, 5, AcDb::kTextLeft); break;
      case 73: if (!anyMarker) m_vmode = dbi::EnumOr(it->integer, 0, 3, AcDb::kTextBase); break;
      case 11: al = it->pt; hasAl = true; break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  // For attributes and definitions the vertical mode sits in their own section under group 74, so
  // it is fetched separately from the common items.
  if (second && std::strcmp(second, "AcDbText") != 0)
    for (const AcDbDxfItem* it : f->section(second))
      if (it->code == 74) m_vmode = dbi::EnumOr(it->integer, 0, 3, AcDb::kTextBase);
  m_position = ToWcs(pos, m_normal);
  // Without group 11 the text is placed by its start point alone, so both points are set to the
  // same place.
  m_alignment = hasAl ? ToWcs(al, m_normal) : m_position;
}

Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* f) const {
  textOut(f, "AcDbText");
  return Acad::eOk;
}
Acad::ErrorStatus AcDbText::dxfInFields(AcDbDxfFiler* f) {
  textIn(f, "AcDbText");
  return Acad::eOk;
}

// ---- Attribute definition and attribute ----
static bool ValidTag(const char* t) {
  if (!t || !*t) return false;
  for (const char* p = t; *p; ++p)
    if (*p == ' ') return false;
  return true;
}

AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const char* text, const char* tag,
                                                 const char* prompt, AcDbObjectId style)
    : AcDbText(position, text, style), m_tag(tag ? tag : ""), m_prompt(prompt ? prompt : "") {}
char* AcDbAttributeDefinition::tag() const { return dbi::NewCopy(m_tag); }
char* AcDbAttributeDefinition::prompt() const { return dbi::NewCopy(m_prompt); }
Acad::ErrorStatus AcDbAttributeDefinition::setTag(const char* t) {
  if (!ValidTag(t)) return Acad::eInvalidInput;
  m_tag = t;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* f) const {
  textOut(f, "AcDbAttributeDefinition");
  // These groups must follow textOut, which has just opened the section they belong to; the reader
  // searches that section for the same codes.
  f->writeItem(3, m_prompt.c_str());
  f->writeItem(2, m_tag.c_str());
  f->writeInt16(70, m_flags);
  if (verticalMode() != AcDb::kTextBase) f->writeInt16(74, verticalMode());
  return Acad::eOk;
}
Acad::ErrorStatus AcDbAttributeDefinition::dxfInFields(AcDbDxfFiler* f) {
  textIn(f, "AcDbAttributeDefinition");
  for (const AcDbDxfItem* it : f->section("AcDbAttributeDefinition")) {
    if (it->code == 3) m_prompt = it->str;
    if (it->code == 2) m_tag = it->str;
    if (it->code == 70) m_flags = int(it->integer);
  }
  return Acad::eOk;
}

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const char* text, const char* tag, AcDbObjectId style)
    : AcDbText(position, text, style), m_tag(tag ? tag : "") {}
char* AcDbAttribute::tag() const { return dbi::NewCopy(m_tag); }
Acad::ErrorStatus AcDbAttribute::setTag(const char* t) {
  if (!ValidTag(t)) return Acad::eInvalidInput;
  m_tag = t;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& m) {
  if (!def) return Acad::eNullObjectPointer;
  // The attribute's own text and layer are saved first, because the assignment below overwrites
  // the text part of the object with the definition's.
  std::string text = textStringConst();
  AcDbObjectId layer = layerId();
  static_cast<AcDbText&>(*this) = static_cast<const AcDbText&>(*def);
  if (!layer.isNull()) setLayer(layer);
  // An attribute that already had a text keeps it; an empty one takes the definition's text as its
  // default.
  setTextString(text.empty() ? def->textStringConst() : text.c_str());
  m_tag = def->tagConst();
  // Only the invisible and constant settings are carried over, as bits 1 and 2: a definition with
  // both gives 3. Other bits the attribute had are cleared.
  m_flags = (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0);
  // The definition's placement is in block coordinates, so the copied geometry is moved by the
  // given matrix as the last step.
  return transformBy(m);
}
Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* f) const {
  textOut(f, "AcDbAttribute");
  f->writeItem(2, m_tag.c_str());
  f->writeInt16(70, m_flags);
  if (verticalMode() != AcDb::kTextBase) f->writeInt16(74, verticalMode());
  return Acad::eOk;
}
Acad::ErrorStatus AcDbAttribute::dxfInFields(AcDbDxfFiler* f) {
  textIn(f, "AcDbAttribute");
  for (const AcDbDxfItem* it : f->section("AcDbAttribute")) {
    if (it->code == 2) m_tag = it->str;
    if (it->code == 70) m_flags = int(it->integer);
  }
  return Acad::eOk;
}

// ---- Block reference ----
AcDbBlockReference::AcDbBlockReference(const AcDbBlockReference& o)
    : AcDbEntity(o), m_position(o.m_position), m_block(o.m_block), m_scale(o.m_scale), m_rotation(o.m_rotation),
      m_normal(o.m_normal) {
  // A copy carries copies of the attributes (added with it).
  for (AcDbObjectId id : o.liveAttributes())
    if (auto* a = AcDbAttribute::cast(dbi::Peek(id))) m_pending.push_back(static_cast<AcDbAttribute*>(a->clone()));
  // Attributes not yet in a database are cloned as well. Sharing the pointers would make both
  // destructors delete the same objects.
  for (AcDbAttribute* a : o.m_pending) m_pending.push_back(static_cast<AcDbAttribute*>(a->clone()));
}

// What both assignments take of a reference: its placement (the attributes
// stay this reference's).
class AcDbBlockReferenceFriend {
 public:
  static void AssignPlacement(AcDbBlockReference& to, const AcDbBlockReference& from) noexcept {
    to.m_position = from.m_position;
    to.m_block = from.m_block;
    to.m_scale = from.m_scale;
    to.m_rotation = from.m_rotation;
    to.m_normal = from.m_normal;
  }
};

AcDbBlockReference& AcDbBlockReference::operator=(const AcDbBlockReference& o) {
  if (this == &o) return *this;
  AcDbEntity::operator=(o);
  AcDbBlockReferenceFriend::AssignPlacement(*this, o);
  return *this;
}

AcDbBlockReference& AcDbBlockReference::operator=(AcDbBlockReference&& o) noexcept {
  if (this == &o) return *this;
  // The base assignment receives o as a base object, so the placement fields of the reference are
  // still intact when they are copied next.
  AcDbEntity::operator=(std::move(o));
  AcDbBlockReferenceFriend::AssignPlacement(*this, o);
  return *this;
}

AcDbBlockReference::~AcDbBlockReference() {
  // Attributes appended while the reference has no database belong to it until they are handed on,
  // so those still waiting are deleted here.
  for (AcDbAttribute* a : m_pending) delete a;
}

std::vector<AcDbObjectId> AcDbBlockReference::liveAttributes() const { return dbi::LiveIds(m_attributes); }

AcGeMatrix3d AcDbBlockReference::blockTransform() const {
  AcGePoint3d origin;
  // A block that cannot be found leaves the origin at its default, and the matrix is then built
  // from the reference's own placement.
  if (auto* btr = AcDbBlockTableRecord::cast(dbi::Peek(m_block))) origin = btr->origin();
  AcGeMatrix3d s;
  s(0, 0) = m_scale.sx;
  s(1, 1) = m_scale.sy;
  s(2, 2) = m_scale.sz;
  AcGeMatrix3d r = AcGeMatrix3d::rotation(m_rotation, AcGeVector3d::kZAxis);
  AcGeMatrix3d ocs = IsZ(m_normal) ? AcGeMatrix3d() : dbi::OcsToWcs(m_normal);
  // Read from right to left: the block's origin moves to zero, then come scale, rotation in the
  // plane, the turn into the world, and the move to the position. With origin (1, 0, 0), scale 2
  // and position (10, 0, 0), the block point (3, 0, 0) becomes 2, then 4, then 14 along x.
  return AcGeMatrix3d::translation(m_position.asVector()) * ocs * r * s *
         AcGeMatrix3d::translation(-origin.asVector());
}

Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& m) {
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  m.getCoordSystem(o, x, y, z);
  AcGePoint3d origin;
  if (auto* btr = AcDbBlockTableRecord::cast(dbi::Peek(m_block))) origin = btr->origin();
  // The inverse of blockTransform, which maps the block's origin to the position, so applying the
  // matrix to that origin yields the position directly.
  m_position = m * origin;
  m_scale.set(x.length(), y.length(), z.length());
  if (m_scale.sz == 0) return Acad::eInvalidInput;
  AcGeVector3d n = z / m_scale.sz;
  // A negative triple product means the axes are left-handed, which a rotation with positive
  // scales cannot express. The z scale and the normal are both negated: their product, the z axis,
  // stays the same, and the mirroring is held in the sign of the scale.
  if (x.crossProduct(y).dotProduct(z) < 0) {
    m_scale.sz = -m_scale.sz;
    n.negate();
  }
  m_normal = n;
  // The rotation is measured against the normal just stored, so it has to come after it.
  m_rotation = OcsAngle(x, m_normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attr) {
  AcDbObjectId id;
  return appendAttribute(id, attr);
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attr) {
  // The id is cleared first, so each early return, and the case without a database, leaves the
  // caller with a null id.
  id.setNull();
  if (!attr) return Acad::eNullObjectPointer;
  if (attr->isDBRO()) return Acad::eAlreadyInDb;
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (!db) {
    // With no database there is nothing to issue an id, so the pointer is kept and the reference
    // takes ownership of the attribute.
    m_pending.push_back(attr);
    return Acad::eOk;
  }
  // An attribute without a layer takes the reference's properties before it is added; one with a
  // layer keeps its own.
  if (attr->layerId().isNull()) attr->setPropertiesFrom(this);
  Acad::ErrorStatus es = db->addAcDbObject(id, attr);
  if (es != Acad::eOk) return es;
  attr->setOwnerId(objectId());
  m_attributes.push_back(id);
  // The sequence end object is created with the first attribute added to the database and its id
  // remembered, so later attributes reuse it. It is closed at once, while the attribute is left
  // open for the caller.
  if (m_seqend.isNull()) {
    auto* se = new AcDbSequenceEnd;
    se->setPropertiesFrom(this);
    AcDbObjectId sid;
    db->addAcDbObject(sid, se);
    se->setOwnerId(objectId());
    se->close();
    m_seqend = sid;
  }
  return Acad::eOk;
}

AcDbObjectIterator* AcDbBlockReference::attributeIterator() const { return new AcDbObjectIterator(liveAttributes()); }

// The attributes are objects of their own: each is checked as it would go.
bool AcDbBlockReference::transformKeepsValues(const AcGeMatrix3d& m) const {
  if (!dbi::HoldsMatrix(m)) return false;
  // The result is tried out on a scratch reference. It is given the same block because
  // setBlockTransform needs the block's origin to find the position, and it carries no attributes.
  AcDbBlockReference probe(m_position, m_block);
  if (probe.setBlockTransform(m * blockTransform()) == Acad::eOk) {
    const AcGeScale3d s = probe.scaleFactors();
    if (!acdbHoldsPoint(probe.position()) || !acdbHoldsReal(s.sx) || !acdbHoldsReal(s.sy) || !acdbHoldsReal(s.sz) ||
        !acdbHoldsAngle(probe.rotation()))
      return false;
  }
  for (AcDbObjectId id : liveAttributes())
    if (auto* a = AcDbAttribute::cast(dbi::Peek(id)))
      if (!a->transformKeepsValues(m)) return false;
  for (const AcDbAttribute* a : m_pending)
    if (!a->transformKeepsValues(m)) return false;
  return true;
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // The new matrix is multiplied on the left, so it acts in world space on the block as already
  // placed.
  Acad::ErrorStatus es = setBlockTransform(m * blockTransform());
  if (es != Acad::eOk) return es;
  for (AcDbObjectId id : liveAttributes())
    if (auto* a = AcDbAttribute::cast(dbi::Peek(id))) {
      // Attributes are reached by id rather than opened, so the notifications around the change
      // are issued here by hand.
      dbi::NotifyModify(a);
      a->transformBy(m);
      dbi::NotifyModified(a);
    }
  // Waiting attributes are not in a database and are moved without notifications.
  for (AcDbAttribute* a : m_pending) a->transformBy(m);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explode(AcDbVoidPtrArray& set) const {
  auto* btr = AcDbBlockTableRecord::cast(dbi::Peek(m_block));
  if (!btr) return Acad::eInvalidInput;
  AcGeMatrix3d m = blockTransform();
  for (AcDbObjectId id : btr->entityIds()) {
    if (id.isErased()) continue;
    auto* e = AcDbEntity::cast(dbi::Peek(id));
    if (!e) continue;
    AcDbEntity* c = nullptr;
    // Entities that cannot be copied under this transform are skipped and the rest still come
    // through. Attribute definitions are not filtered out, in contrast to getGeomExtents. The
    // copies are appended to whatever the array already holds, and pass to the caller.
    if (e->getTransformedCopy(m, c) != Acad::eOk) continue;
    set.append(c);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  auto* btr = AcDbBlockTableRecord::cast(dbi::Peek(m_block));
  AcGeMatrix3d m = blockTransform();
  if (btr)
    for (AcDbObjectId id : btr->entityIds()) {
      if (id.isErased()) continue;
      auto* e = AcDbEntity::cast(dbi::Peek(id));
      // Attribute definitions are templates inside the block; the reference's own attributes are
      // measured in their place further down.
      if (!e || AcDbAttributeDefinition::cast(e)) continue;
      AcDbEntity* c = nullptr;
      if (e->getTransformedCopy(m, c) != Acad::eOk) continue;
      AcDbExtents x;
      if (c->getGeomExtents(x) == Acad::eOk) ext.addExt(x);
      // The transformed copy exists just to be measured, so it is deleted whether or not it had
      // extents.
      delete c;
    }
  for (AcDbObjectId id : liveAttributes())
    if (auto* a = AcDbAttribute::cast(dbi::Peek(id))) {
      AcDbExtents x;
      if (a->getGeomExtents(x) == Acad::eOk) ext.addExt(x);
    }
  // An empty or missing block would give an invalid box, so the insertion point stands in for it.
  if (!ext.isValid()) ext.addPoint(m_position);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbBlockReference");
  if (!liveAttributes().empty()) f->writeInt16(66, 1);
  std::string name = dbi::RecordName(m_block);
  f->writeItem(2, name.c_str());
  f->writePoint3d(10, ToOcs(m_position, m_normal));
  // Scales of 1 and a rotation of 0 are left out, and the reader leaves a field untouched when its
  // group is missing.
  if (m_scale.sx != 1) f->writeDouble(41, m_scale.sx);
  if (m_scale.sy != 1) f->writeDouble(42, m_scale.sy);
  if (m_scale.sz != 1) f->writeDouble(43, m_scale.sz);
  if (m_rotation != 0) f->writeAngle(50, m_rotation);
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  AcGePoint3d p;
  for (const AcDbDxfItem* it : f->section("AcDbBlockReference")) {
    switch (it->code) {
      case 2:
        if (f->database()) m_block = dbi::FindRecord(f->database()->blockTableId(), it->str);
        break;
      case 10: p = it->pt; break;
      case 41: m_scale.sx = it->real; break;
      case 42: m_scale.sy = it->real; break;
      case 43: m_scale.sz = it->real; break;
      case 50: m_rotation = f->angleOf(*it); break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  m_position = ToWcs(p, m_normal);
  return Acad::eOk;
}

// ---- Multiline text ----
double AcDbMText::rotation() const { return OcsAngle(m_direction, m_normal); }
Acad::ErrorStatus AcDbMText::setRotation(double r) {
  if (!acdbHoldsAngle(r)) return Acad::eInvalidInput;
  m_direction = OcsDir(r, m_normal);
  return Acad::eOk;
}
char* AcDbMText::contents() const { return dbi::NewCopy(m_contents); }

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // Taken before direction and normal change. Normal cross direction points up across the lines,
  // and its transformed length gives the new character height.
  AcGeVector3d up = m_normal.crossProduct(m_direction) * m_height;
  m_location.transformBy(m);
  m_direction.transformBy(m);
  double s = m_direction.length();
  if (s > 0) m_direction /= s;
  up.transformBy(m);
  m_normal = XformNormal(m, m_normal);
  if (up.length() > 0) m_height = up.length();
  // The length of the transformed unit direction is the scale along the lines, so the frame width
  // grows with it: width 50 under a scale of 2 becomes 100.
  m_width *= s;
  return Acad::eOk;
}

// Plain lines of the contents (formatting codes \P split lines; other codes dropped).
static std::vector<std::string> MTextLines(const std::string& s) {
  // Starting with one empty line means the result is never empty, which getBoundingPoints relies
  // on when it subtracts one from the count.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Two-byte characters are handled before anything else, because their second byte can have the
    // value of a backslash or brace and would otherwise be taken as formatting.
    if (c >= 0x81 && i + 1 < s.size()) {
      lines.back() += s.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char k = s[i + 1];
      if (k == 'P') {
        lines.emplace_back();
        ++i;
        continue;
      }
      if (k == '\\' || k == '{' || k == '}') {
        lines.back() += k;
        ++i;
        continue;
      }
      size_t semi = s.find(';', i);
      // These codes carry an argument up to a semicolon, which is skipped with them. For
      // "{\\fArial;A\\PB}" the brace and font code vanish, A goes on the first line, and B on the
      // second.
      if (std::string("ACFHQTWpfc").find(k) != std::string::npos && semi != std::string::npos) {
        i = semi;
        continue;
      }
      // Remaining codes, and those whose semicolon is missing, lose the backslash and the letter
      // after it.
      ++i;
      continue;
    }
    if (c == '{' || c == '}') continue;
    lines.back() += char(c);
  }
  return lines;
}

Acad::ErrorStatus AcDbMText::explode(AcDbVoidPtrArray& set) const {
  std::vector<std::string> lines = MTextLines(m_contents);
  AcGeVector3d down = -m_normal.crossProduct(m_direction);
  // Baselines are five thirds of the height apart, times the spacing factor. At height 3 and
  // factor 1 the step is 5, and the baselines lie 3, 8 and 13 below the location.
  double step = m_height * 5.0 / 3.0 * m_spacing;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto* t = new AcDbText(m_location + down * (m_height + step * double(i)), lines[i].c_str(), m_style, m_height,
                           rotation());
    t->setNormal(m_normal);
    t->setPropertiesFrom(this);
    set.append(t);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getBoundingPoints(AcGePoint3dArray& points) const {
  std::vector<std::string> lines = MTextLines(m_contents);
  double w = m_width;
  // The frame width is a minimum: a line estimated wider than it widens the box.
  for (const auto& l : lines) w = std::max(w, TextWidth(l, m_height, 1));
  double h = m_height + m_height * 5.0 / 3.0 * m_spacing * double(lines.size() - 1);
  AcGeVector3d xd = m_direction * w, yd = m_normal.crossProduct(m_direction) * h;
  // The attachment values run 1 to 9 row by row from the top left. Value 6 gives column 2 and row
  // 1, so the corner lies a full width back and half a height up from the location.
  int col = (int(m_attach) - 1) % 3, row = (int(m_attach) - 1) / 3;
  AcGePoint3d topLeft = m_location - xd * (col * 0.5) + yd * (row * 0.5);
  points.setLogicalLength(0);
  points.append(topLeft);
  points.append(topLeft + xd);
  points.append(topLeft - yd);
  points.append(topLeft + xd - yd);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& e) const {
  AcGePoint3dArray corners;
  getBoundingPoints(corners);
  return CornerExtents(corners, e);
}

Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbMText");
  f->writePoint3d(10, m_location);
  f->writeDouble(40, m_height);
  f->writeDouble(41, m_width);
  f->writeInt16(71, m_attach);
  f->writeInt16(72, m_flow);
  // Contents in chunks of 250 bytes (never splitting a double-byte character).
  size_t i = 0;
  std::vector<std::string> chunks;
  while (m_contents.size() - i > 250) {
    size_t n = 0;
    // Stopping at 249 leaves room for one two-byte character, so a chunk is 249 or 250 bytes. For
    // 600 ASCII bytes the chunks are 249 and 249, and the remaining 102 go out under group 1.
    while (n < 249) {
      unsigned char c = static_cast<unsigned char>(m_contents[i + n]);
      n += (c >= 0x81) ? 2 : 1;
    }
    chunks.push_back(m_contents.substr(i, n));
    i += n;
  }
  for (const auto& c : chunks) f->writeItem(3, c.c_str());
  f->writeItem(1, m_contents.substr(i).c_str());
  std::string style = dbi::RecordName(m_style);
  f->writeItem(7, style.empty() ? "Standard" : style.c_str());
  dbi::WriteNormal(f, m_normal);
  f->writeVector3d(11, m_direction);
  f->writeInt16(73, 1);
  f->writeDouble(44, m_spacing);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  // Long contents arrive as several group 3 pieces, joined in order, with the group 1 piece put at
  // the end wherever it appeared.
  std::string pre, last;
  bool hasDir = false;
  double rot = 0;
  for (const AcDbDxfItem* it : f->section("AcDbMText")) {
    switch (it->code) {
      case 10: m_location = it->pt; break;
      case 40: m_height = it->real; break;
      case 41: m_width = it->real; break;
      case 71: m_attach = dbi::EnumOr(it->integer, 1, 9, kTopLeft); break;
      case 72: m_flow = dbi::EnumOr(it->integer, 1, 5, kLtoR); break;
      case 3: pre += it->str; break;
      case 1: last = it->str; break;
      case 7:
        if (f->database()) m_style = dbi::FindRecord(f->database()->textStyleTableId(), it->str);
        break;
      case 210: m_normal = dbi::Vec(*it); break;
      case 11: m_direction = dbi::Vec(*it); hasDir = true; break;
      case 50: rot = it->real; break;
      case 44: m_spacing = it->real; break;
      default: break;
    }
  }
  m_contents = pre + last;
  // A direction vector takes precedence over a rotation value. The rotation is applied only here
  // because it needs the final normal.
  if (!hasDir) m_direction = OcsDir(rot, m_normal);
  return Acad::eOk;
}
