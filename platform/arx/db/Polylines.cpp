// Polylines: light-weight (LWPOLYLINE) and old-style 2D and 3D (POLYLINE with
// VERTEX objects and a SEQEND).
#include <algorithm>
#include <cmath>
#include "DbInternal.h"

// Keeps polyline geometry in two forms and edits, transforms, explodes, measures and files it. The
// light-weight form holds its vertices as plain values in m_verts, in a plane given by a normal
// and one elevation. The old-style forms own vertex objects, which sit in a pending list until the
// polyline belongs to a database and are found by id afterwards. Readers go through vertexData,
// which joins both lists in order, so explode and extents work the same before and after adding. A
// 2D old-style polyline explodes by building a temporary light-weight one, so the arc arithmetic
// exists once. Transforms check their result first and change nothing when they refuse.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDb2dVertex, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDb3dPolylineVertex, AcDbEntity)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbVertexOwnerPolyline, AcDbCurve)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDb2dPolyline, AcDbVertexOwnerPolyline)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDb3dPolyline, AcDbVertexOwnerPolyline)

namespace {
// Exact comparison on purpose of a shortcut: for (0,0,1) the object and world axes coincide and
// callers skip the matrix. A normal that is off by a rounding error just takes the longer route
// through OcsToWcs or WcsToOcs.
bool IsZ(const AcGeVector3d& n) { return n.x == 0 && n.y == 0 && n.z == 1; }
AcGeVector3d XformNormal(const AcGeMatrix3d& m, const AcGeVector3d& n) {
  AcGeVector3d v = n;
  v.transformBy(m);
  // A matrix that flattens the normal to nothing gives no direction to normalize, so the old
  // normal is kept.
  if (v.length() < 1e-300) return n;
  v.normalize();
  if (m.det() < 0) v.negate();
  return v;
}
}  // namespace

// ---- Light-weight polyline ----
Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double sw, double ew) {
  // A polyline outside a database can be edited freely; a database resident must be open for
  // write.
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!acdbHoldsReal(pt.x) || !acdbHoldsReal(pt.y) || !acdbHoldsReal(bulge) || !acdbHoldsReal(sw) || !acdbHoldsReal(ew))
    return Acad::eInvalidInput;
  // An index past the end appends instead of failing: index 10 on three vertices inserts at 3.
  if (index > m_verts.size()) index = unsigned(m_verts.size());
  Vertex v;
  v.pt = pt;
  v.bulge = bulge;
  // A negative width means "use the constant width". With m_constWidth 0.5, passing -1 and 2
  // stores 0.5 at the start and 2 at the end.
  v.startWidth = sw < 0 ? m_constWidth : sw;
  v.endWidth = ew < 0 ? m_constWidth : ew;
  m_verts.insert(m_verts.begin() + index, v);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int i) {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  m_verts.erase(m_verts.begin() + i);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint2d& pt) const {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  pt = m_verts[i].pt;
  return Acad::eOk;
}
// Vertices are stored flat in the OCS, so the shared elevation supplies z before the point is
// turned into world coordinates. The 2D overload returns the stored OCS point untouched.
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint3d& pt) const {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  AcGePoint3d p(m_verts[i].pt.x, m_verts[i].pt.y, m_elevation);
  pt = IsZ(m_normal) ? p : dbi::OcsToWcs(m_normal) * p;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int i, const AcGePoint2d& pt) {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  if (!acdbHoldsReal(pt.x) || !acdbHoldsReal(pt.y)) return Acad::eInvalidInput;
  m_verts[i].pt = pt;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int i, double& b) const {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  b = m_verts[i].bulge;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int i, double b) {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  m_verts[i].bulge = b;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int i, double& sw, double& ew) const {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  sw = m_verts[i].startWidth;
  ew = m_verts[i].endWidth;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int i, double sw, double ew) {
  if (i >= m_verts.size()) return Acad::eInvalidIndex;
  if (sw < 0 || ew < 0) return Acad::eInvalidInput;
  m_verts[i].startWidth = sw;
  m_verts[i].endWidth = ew;
  return Acad::eOk;
}
// The first start width is the candidate, and every start and end width must equal it exactly. On
// eNotApplicable w still holds that candidate, so callers must look at the status. An empty
// polyline answers with m_constWidth.
Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& w) const {
  w = m_verts.empty() ? m_constWidth : m_verts[0].startWidth;
  for (const Vertex& v : m_verts)
    if (v.startWidth != w || v.endWidth != w) return Acad::eNotApplicable;
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setConstantWidth(double w) {
  // Written as !(w >= 0) so that NaN is refused along with negative widths.
  if (!(w >= 0) || !acdbHoldsReal(w)) return Acad::eInvalidInput;
  // Kept beside the per-vertex widths because addVertexAt falls back on it for vertices added
  // later.
  m_constWidth = w;
  for (Vertex& v : m_verts) v.startWidth = v.endWidth = w;
  return Acad::eOk;
}
// Segment i runs from vertex i to the next. With four vertices, index 3 is the closing segment
// back to vertex 0 when closed and kEmpty when open. A single vertex answers kPoint whatever the
// index.
AcDbPolyline::SegType AcDbPolyline::segType(unsigned int i) const {
  if (m_verts.empty()) return kEmpty;
  if (m_verts.size() == 1) return kPoint;
  if (i >= m_verts.size() || (i == m_verts.size() - 1 && !m_closed)) return kEmpty;
  const AcGePoint2d& a = m_verts[i].pt;
  const AcGePoint2d& b = m_verts[(i + 1) % m_verts.size()].pt;
  // Tested before the bulge, so a segment of no length is kCoincident even if it carries one.
  if (a.isEqualTo(b)) return kCoincident;
  return m_verts[i].bulge != 0 ? kArc : kLine;
}
// Looks at every vertex, including the last of an open polyline, whose bulge belongs to no
// segment. A false answer therefore does not prove that an arc is drawn.
bool AcDbPolyline::isOnlyLines() const {
  for (const Vertex& v : m_verts)
    if (v.bulge != 0) return false;
  return true;
}
// With reuse, at most the first n vertices stay and the list never grows; without it n is ignored
// and all vertices go.
Acad::ErrorStatus AcDbPolyline::reset(bool reuse, unsigned int n) {
  if (!reuse) m_verts.clear();
  else if (n < m_verts.size()) m_verts.resize(n);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::reverseCurve() {
  size_t n = m_verts.size();
  if (n < 2) return Acad::eOk;
  std::vector<Vertex> r(n);
  size_t segs = m_closed ? n : n - 1;
  for (size_t i = 0; i < n; ++i) r[i].pt = m_verts[n - 1 - i].pt;
  // Segment i of the reversed polyline is segment (segs - 1 - i) of the original.
  for (size_t i = 0; i < segs; ++i) {
    // A vertex holds the data of the segment that leaves it, so bulges and widths cannot simply
    // follow their points. Open with three vertices, new segments 0 and 1 come from old 1 and 0.
    // Closed with four, new segments 0, 1, 2, 3 come from old 2, 1, 0, 3, the last being the
    // closing segment, which the added n keeps from going below zero.
    size_t src = m_closed ? (n - 2 - i + n) % n : n - 2 - i;
    // Walking an arc backwards turns the other way, hence the changed sign, and its start width
    // becomes its end width.
    r[i].bulge = -m_verts[src].bulge;
    r[i].startWidth = m_verts[src].endWidth;
    r[i].endWidth = m_verts[src].startWidth;
  }
  // Reversing points 0 1 2 3 gives 3 2 1 0; moving the last to the front gives 0 3 2 1. Segment
  // data moves with its vertex, so it stays right.
  if (m_closed) {
    // With the start vertex kept in place for a closed polyline, rotate.
    std::rotate(r.begin(), r.end() - 1, r.end());
  }
  m_verts.swap(r);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& m) {
  // Refused before anything is written, so a failed transform leaves the polyline as it was.
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  // Vertices to world, transform, back into the OCS of the new normal.
  std::vector<AcGePoint3d> pts;
  // World points are gathered while m_normal and m_elevation still have their old values, which
  // getPointAt depends on. Setting the new normal earlier would place them in the wrong plane.
  for (unsigned i = 0; i < numVerts(); ++i) {
    AcGePoint3d p;
    getPointAt(i, p);
    pts.push_back(m * p);
  }
  AcGeVector3d n = XformNormal(m, m_normal);
  AcGeVector3d d(1, 0, 0);
  double scale = 1;
  {
    // Widths scale by the stretch of the OCS X direction: a uniform doubling gives 2, so a width
    // of 0.5 becomes 1. A pure move or rotation gives 1.
    AcGeVector3d v = dbi::OcsToWcs(m_normal) * d;
    v.transformBy(m);
    scale = v.length();
  }
  AcGeMatrix3d toOcs = IsZ(n) ? AcGeMatrix3d() : dbi::WcsToOcs(n);
  double elev = m_elevation;
  for (size_t i = 0; i < pts.size(); ++i) {
    AcGePoint3d q = toOcs * pts[i];
    m_verts[i].pt.set(q.x, q.y);
    // There is one elevation for the whole polyline, so the z of the last vertex handled stands
    // for all.
    elev = q.z;
    m_verts[i].startWidth *= scale;
    m_verts[i].endWidth *= scale;
    if (m.det() < 0) m_verts[i].bulge = -m_verts[i].bulge;
  }
  if (!pts.empty()) m_elevation = elev;
  else {
    // With no vertices to measure, the OCS point (0, 0, elevation) is carried through instead.
    // Elevation 5 moved up by 3 along a Z normal becomes 8.
    AcGePoint3d o(0, 0, m_elevation);
    o = (IsZ(m_normal) ? o : dbi::OcsToWcs(m_normal) * o);
    m_elevation = (toOcs * (m * o)).z;
  }
  // Scaled with the vertex widths, so that vertices added later with a default width match the
  // rest.
  m_constWidth *= scale;
  m_normal = n;
  return Acad::eOk;
}

// Appends one new line or arc per segment to set, without clearing it. The pieces are in no
// database and belong to the caller, who must add or delete them. Fewer than two vertices produce
// nothing, and widths are not carried over.
Acad::ErrorStatus AcDbPolyline::explode(AcDbVoidPtrArray& set) const {
  unsigned n = numVerts();
  unsigned segs = m_closed ? n : (n ? n - 1 : 0);
  for (unsigned i = 0; i < segs && n > 1; ++i) {
    AcGePoint3d a, b;
    getPointAt(i, a);
    getPointAt((i + 1) % n, b);
    double bulge = m_verts[i].bulge;
    AcDbEntity* piece = nullptr;
    if (bulge == 0) {
      auto* l = new AcDbLine(a, b);
      l->setNormal(m_normal);
      l->setThickness(m_thickness);
      piece = l;
    } else {
      const AcGePoint2d& p = m_verts[i].pt;
      const AcGePoint2d& q = m_verts[(i + 1) % n].pt;
      // The bulge is the tangent of a quarter of the included angle. A bulge of 1 gives pi, a half
      // circle; with a chord of 2 the radius is 1 and h is 0, so the centre lies on the chord's
      // midpoint.
      double theta = 4 * std::atan(bulge);
      double chord = p.distanceTo(q);
      double r = chord / (2 * std::sin(std::fabs(theta) / 2));
      AcGeVector2d mid = (q - p) / 2;
      double h = r * std::cos(theta / 2);  // signed distance of centre from chord midpoint
      // The left-hand normal of the chord. A positive bulge puts the centre on this side for arcs
      // under a half circle. From (0,0) to (2,0) with a quarter-circle bulge of about 0.414, r is
      // about 1.414, h is 1 and the centre is (1,1).
      AcGeVector2d perp(-mid.y, mid.x);
      perp.normalize();
      AcGePoint2d c = p + mid + perp * (theta > 0 ? h : -h) * (std::fabs(theta) > 0 ? 1 : 1);
      // For |theta| > pi the centre is on the other side, which cos handles (h < 0).
      double sa = std::atan2(p.y - c.y, p.x - c.x), ea = std::atan2(q.y - c.y, q.x - c.x);
      // AcDbArc runs counterclockwise from start to end, so a clockwise segment is given with its
      // ends exchanged.
      if (theta < 0) std::swap(sa, ea);
      // The centre was found in OCS coordinates, but the arc takes it in world coordinates; the
      // angles stay relative to the OCS.
      AcGePoint3d cw(c.x, c.y, m_elevation);
      if (!IsZ(m_normal)) cw = dbi::OcsToWcs(m_normal) * cw;
      // atan2 answers from -pi to pi; negative angles are raised by a full turn, so -pi/2 is
      // passed as 3*pi/2.
      auto* arc = new AcDbArc(cw, m_normal, std::fabs(r), sa < 0 ? sa + 2 * M_PI : sa, ea < 0 ? ea + 2 * M_PI : ea);
      arc->setThickness(m_thickness);
      piece = arc;
    }
    piece->setPropertiesFrom(this);
    // Stored through an AcDbEntity pointer, the type getGeomExtents casts the void pointers back
    // to.
    set.append(piece);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  if (m_verts.empty()) return Acad::eInvalidExtents;
  AcDbVoidPtrArray pieces;
  // An arc can reach beyond its end points: a bulge of 1 from (0,0) to (2,0) dips to y = -1. The
  // pieces are exploded only to be measured and are deleted here. With straight segments alone the
  // vertices are enough.
  if (!isOnlyLines() && explode(pieces) == Acad::eOk) {
    for (int i = 0; i < pieces.length(); ++i) {
      auto* ent = static_cast<AcDbEntity*>(pieces[i]);
      AcDbExtents x;
      if (ent->getGeomExtents(x) == Acad::eOk) e.addExt(x);
      delete ent;
    }
  }
  for (unsigned i = 0; i < numVerts(); ++i) {
    AcGePoint3d p;
    getPointAt(i, p);
    e.addPoint(p);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbPolyline");
  f->writeInt32(90, std::int32_t(m_verts.size()));
  // Bit 1 is closed and bit 128 is m_plinegen, so a closed polyline with both writes 129.
  f->writeInt16(70, (m_closed ? 1 : 0) | (m_plinegen ? 128 : 0));
  double cw = 0;
  bool constant = getConstantWidth(cw) == Acad::eOk;
  // One width for all is written once as group 43, ahead of the vertices; otherwise each vertex
  // gets its own 40 and 41. The reader relies on this order.
  if (constant) f->writeDouble(43, cw);
  if (m_elevation != 0) f->writeDouble(38, m_elevation);
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  for (const Vertex& v : m_verts) {
    // Group 10 opens a vertex, and the widths and bulge that follow belong to it until the next
    // 10.
    f->writePoint2d(10, v.pt);
    if (!constant) {
      f->writeDouble(40, v.startWidth);
      f->writeDouble(41, v.endWidth);
    }
    if (v.bulge != 0) f->writeDouble(42, v.bulge);
  }
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}

// Rebuilds the vertices from the order of the groups. The count in group 90 is not used; each
// group 10 makes one vertex.
Acad::ErrorStatus AcDbPolyline::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  m_verts.clear();
  m_constWidth = 0;
  for (const AcDbDxfItem* it : f->section("AcDbPolyline")) {
    switch (it->code) {
      case 70: m_closed = it->integer & 1; m_plinegen = (it->integer & 128) != 0; break;
      case 43: m_constWidth = it->real; break;
      case 38: m_elevation = it->real; break;
      case 39: m_thickness = it->real; break;
      case 10: {
        Vertex v;
        v.pt.set(it->pt.x, it->pt.y);
        // Starts from the constant width read so far, which any 40 and 41 that follow then
        // override. A 43 arriving after the vertices would not reach them.
        v.startWidth = v.endWidth = m_constWidth;
        m_verts.push_back(v);
        break;
      }
      // Groups 40, 41 and 42 apply to the latest vertex; before the first group 10 there is none,
      // and they are ignored.
      case 40: if (!m_verts.empty()) m_verts.back().startWidth = it->real; break;
      case 41: if (!m_verts.empty()) m_verts.back().endWidth = it->real; break;
      case 42: if (!m_verts.empty()) m_verts.back().bulge = it->real; break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// ---- Vertices ----
Acad::ErrorStatus AcDb2dVertex::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbVertex");
  f->writeSubclass("AcDb2dVertex");
  f->writePoint3d(10, m_pos);
  // Widths and bulge are left out when zero, so their absence in a file stands for zero.
  if (m_sw != 0) f->writeDouble(40, m_sw);
  if (m_ew != 0) f->writeDouble(41, m_ew);
  if (m_bulge != 0) f->writeDouble(42, m_bulge);
  f->writeInt16(70, 0);
  return Acad::eOk;
}
Acad::ErrorStatus AcDb2dVertex::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  // Two subclass markers are written, but the data is looked up under the second, where
  // dxfOutFields puts it.
  for (const AcDbDxfItem* it : f->section("AcDb2dVertex")) {
    switch (it->code) {
      case 10: m_pos = it->pt; break;
      case 40: m_sw = it->real; break;
      case 41: m_ew = it->real; break;
      case 42: m_bulge = it->real; break;
      default: break;
    }
  }
  return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolylineVertex::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbVertex");
  f->writeSubclass("AcDb3dPolylineVertex");
  f->writePoint3d(10, m_pos);
  // The flags are a fixed value for this class and are not read back.
  f->writeInt16(70, 32);
  return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolylineVertex::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDb3dPolylineVertex"))
    if (it->code == 10) m_pos = it->pt;
  return Acad::eOk;
}

// ---- Old-style polylines ----
AcDbVertexOwnerPolyline::AcDbVertexOwnerPolyline(const AcDbVertexOwnerPolyline& o) : AcDbCurve(o), m_closed(o.m_closed) {
  // A copy carries copies of the vertices.
  for (AcDbObjectId id : o.liveVertices())
    if (auto* v = AcDbEntity::cast(dbi::Peek(id))) m_pending.push_back(static_cast<AcDbEntity*>(v->clone()));
  // Live vertices were cloned first and pending ones follow, the order in which Vertices reads
  // them. All clones are pending in the copy, whichever list they came from, because the copy is
  // not in a database yet.
  for (AcDbEntity* v : o.m_pending) m_pending.push_back(static_cast<AcDbEntity*>(v->clone()));
}
// Takes the curve data and the closed flag only. Copying the pending pointers would give them two
// owners, and both destructors would delete them.
AcDbVertexOwnerPolyline& AcDbVertexOwnerPolyline::operator=(const AcDbVertexOwnerPolyline& o) {
  if (this != &o) {
    AcDbCurve::operator=(o);
    m_closed = o.m_closed;
  }
  return *this;
}
// As the copy: the vertices stay this polyline's.
AcDbVertexOwnerPolyline& AcDbVertexOwnerPolyline::operator=(AcDbVertexOwnerPolyline&& o) noexcept {
  if (this != &o) {
    AcDbCurve::operator=(std::move(o));
    m_closed = o.m_closed;
  }
  return *this;
}
// Pending vertices belong to the polyline. Code that hands them to a database must take them out
// of m_pending, or they are deleted here as well.
AcDbVertexOwnerPolyline::~AcDbVertexOwnerPolyline() {
  for (AcDbEntity* v : m_pending) delete v;
}
std::vector<AcDbObjectId> AcDbVertexOwnerPolyline::liveVertices() const { return dbi::LiveIds(m_vertices); }
// Without a database the vertex is queued, the polyline owns it from then on, and id stays null
// although the result is eOk. With one, it takes the polyline's properties, is added, gets the
// polyline as owner and is listed. After any error the vertex is still the caller's.
Acad::ErrorStatus AcDbVertexOwnerPolyline::appendVertexObject(AcDbObjectId& id, AcDbEntity* v) {
  id.setNull();
  if (!v) return Acad::eNullObjectPointer;
  if (v->isDBRO()) return Acad::eAlreadyInDb;
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  AcDbDatabase* db = database();
  if (!db) {
    m_pending.push_back(v);
    return Acad::eOk;
  }
  v->setPropertiesFrom(this);
  // Added before m_vertices is touched, so a failed add leaves no dead id in the list.
  Acad::ErrorStatus es = db->addAcDbObject(id, v);
  if (es != Acad::eOk) return es;
  v->setOwnerId(objectId());
  m_vertices.push_back(id);
  return Acad::eOk;
}

// Vertex objects, pending or in the database, in order.
template <class V>
static std::vector<const V*> Vertices(const AcDbVertexOwnerPolyline& pl) {
  // V::cast gives null for an object of another class, so such entries are skipped rather than
  // returned as null.
  std::vector<const V*> r;
  for (AcDbObjectId id : pl.liveVertices())
    if (auto* v = V::cast(dbi::Peek(id))) r.push_back(v);
  for (AcDbEntity* e : pl.pendingVertices())
    if (auto* v = V::cast(e)) r.push_back(v);
  return r;
}
// Runs fn on every vertex of class V. Those in the database are wrapped in NotifyModify and
// NotifyModified, one vertex at a time; pending ones are known to nobody else and are changed
// directly.
template <class V>
static void ForVertices(AcDbVertexOwnerPolyline& pl, const std::function<void(V*)>& fn) {
  for (AcDbObjectId id : pl.liveVertices())
    if (auto* v = V::cast(dbi::Peek(id))) {
      dbi::NotifyModify(v);
      fn(v);
      dbi::NotifyModified(v);
    }
  for (AcDbEntity* e : pl.pendingVertices())
    if (auto* v = V::cast(e)) fn(v);
}

// Makes one pending vertex per point, its z replaced by the elevation. Bulges may be null or
// shorter than the points: with four points and two bulges, the last two vertices get 0.
AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType, AcGePoint3dArray& vertices, double elevation, bool closed, double sw,
                               double ew, AcGeDoubleArray* bulges)
    : m_elevation(elevation), m_defSw(sw), m_defEw(ew) {
  m_closed = closed;
  for (int i = 0; i < vertices.length(); ++i) {
    AcGePoint3d p = vertices[i];
    p.z = elevation;
    double b = (bulges && i < bulges->length()) ? (*bulges)[i] : 0;
    pendingVertices().push_back(new AcDb2dVertex(p, b, sw, ew));
  }
}
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* v) {
  AcDbObjectId id;
  return appendVertex(id, v);
}
Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& id, AcDb2dVertex* v) { return appendVertexObject(id, v); }

// The z stored in the vertex is ignored in favour of the polyline's elevation, which keeps all
// vertices in one plane whatever they hold themselves.
AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& v) const {
  AcGePoint3d p = v.position();
  p.z = m_elevation;
  return IsZ(m_normal) ? p : dbi::OcsToWcs(m_normal) * p;
}

// Fills two lists of equal length, world points and bulges, matched by index. ExplodeVertices
// reads bulges[i] for every point and depends on that.
void AcDb2dPolyline::vertexData(std::vector<AcGePoint3d>& pts, std::vector<double>& bulges) const {
  pts.clear();
  bulges.clear();
  for (const AcDb2dVertex* v : Vertices<AcDb2dVertex>(*this)) {
    pts.push_back(vertexPosition(*v));
    bulges.push_back(v->bulge());
  }
}

// The vertices are objects of their own: each is checked where it would go.
bool AcDb2dPolyline::transformKeepsValues(const AcGeMatrix3d& m) const {
  if (!dbi::HoldsMatrix(m)) return false;
  const AcGeMatrix3d toOcs = IsZ(XformNormal(m, m_normal)) ? AcGeMatrix3d() : dbi::WcsToOcs(XformNormal(m, m_normal));
  auto holds = [&](const AcDbEntity* e) {
    // Objects that are not AcDb2dVertex pass, since transformBy does not touch them either.
    const AcDb2dVertex* v = AcDb2dVertex::cast(e);
    if (!v) return true;
    AcGePoint3d p = v->position();
    p.z = m_elevation;
    p = IsZ(m_normal) ? p : dbi::OcsToWcs(m_normal) * p;
    // The same path transformBy takes: old OCS to world, through m, into the new OCS. A change to
    // one needs the same change in the other, or the check approves positions that are not the
    // ones stored.
    return acdbHoldsPoint(toOcs * (m * p));
  };
  for (AcDbObjectId id : liveVertices())
    if (!holds(AcDbEntity::cast(dbi::Peek(id)))) return false;
  for (const AcDbEntity* e : pendingVertices())
    if (!holds(e)) return false;
  return true;
}

// A 3D vertex is already in world coordinates, so its transformed position is tested directly. One
// that fails refuses the whole transform.
bool AcDb3dPolyline::transformKeepsValues(const AcGeMatrix3d& m) const {
  if (!dbi::HoldsMatrix(m)) return false;
  auto holds = [&](const AcDbEntity* e) {
    const AcDb3dPolylineVertex* v = AcDb3dPolylineVertex::cast(e);
    return !v || acdbHoldsPoint(m * v->position());
  };
  for (AcDbObjectId id : liveVertices())
    if (!holds(AcDbEntity::cast(dbi::Peek(id)))) return false;
  for (const AcDbEntity* e : pendingVertices())
    if (!holds(e)) return false;
  return true;
}

Acad::ErrorStatus AcDb2dPolyline::transformBy(const AcGeMatrix3d& m) {
  // Checked for all vertices up front; stopping halfway would leave some moved and others not.
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  AcGeVector3d n = XformNormal(m, m_normal);
  AcGeMatrix3d toOcs = IsZ(n) ? AcGeMatrix3d() : dbi::WcsToOcs(n);
  double elev = m_elevation;
  bool flip = m.det() < 0;
  AcGeVector3d oldN = m_normal;
  double oldElev = m_elevation;
  ForVertices<AcDb2dVertex>(*this, [&](AcDb2dVertex* v) {
    AcGePoint3d p = v->position();
    p.z = oldElev;
    p = IsZ(oldN) ? p : dbi::OcsToWcs(oldN) * p;
    AcGePoint3d q = toOcs * (m * p);
    elev = q.z;
    v->setPosition(q);
    if (flip) v->setBulge(-v->bulge());
  });
  // The elevation and normal change only after the loop, because each vertex is converted with the
  // old pair.
  m_elevation = elev;
  m_normal = n;
  return Acad::eOk;
}

// Takes world points with a bulge for each and appends new entities, owned by the caller, to set.
// Points in one plane across the normal go through a temporary AcDbPolyline, so arcs come out as
// arcs.
static Acad::ErrorStatus ExplodeVertices(const AcDbEntity* owner, const std::vector<AcGePoint3d>& pts,
                                         const std::vector<double>& bulges, bool closed, const AcGeVector3d& normal,
                                         AcDbVoidPtrArray& set) {
  // Same as a light-weight polyline through the OCS points.
  AcDbPolyline pl;
  AcGeMatrix3d toOcs = IsZ(normal) ? AcGeMatrix3d() : dbi::WcsToOcs(normal);
  bool planar = true;
  double elev = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    AcGePoint3d q = toOcs * pts[i];
    // The first point sets the height and the others may differ by at most 1e-9. Heights 0, 0 and
    // 0.5 count as not planar.
    if (i == 0) elev = q.z;
    else if (std::fabs(q.z - elev) > 1e-9) planar = false;
    pl.addVertexAt(unsigned(i), AcGePoint2d(q.x, q.y), bulges[i]);
  }
  if (!planar) {
    // A light-weight polyline has a single elevation and cannot hold such points, so they are
    // joined by straight lines in world coordinates and the bulges are dropped.
    size_t segs = closed ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
    for (size_t i = 0; i < segs && pts.size() > 1; ++i) {
      auto* l = new AcDbLine(pts[i], pts[(i + 1) % pts.size()]);
      l->setPropertiesFrom(owner);
      set.append(l);
    }
    return Acad::eOk;
  }
  pl.setElevation(elev);
  pl.setNormal(normal);
  pl.setClosed(closed);
  // Set before exploding, since AcDbPolyline::explode gives each piece the properties of the
  // polyline it is called on.
  pl.setPropertiesFrom(owner);
  return pl.explode(set);
}

Acad::ErrorStatus AcDb2dPolyline::explode(AcDbVoidPtrArray& set) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> bulges;
  vertexData(pts, bulges);
  return ExplodeVertices(this, pts, bulges, m_closed, m_normal, set);
}

Acad::ErrorStatus AcDb2dPolyline::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  std::vector<AcGePoint3d> pts;
  std::vector<double> bulges;
  vertexData(pts, bulges);
  if (pts.empty()) return Acad::eInvalidExtents;
  AcDbVoidPtrArray pieces;
  explode(pieces);
  // The pieces exist only to be measured, arcs included, and are deleted one by one. The vertices
  // added afterwards cover a polyline of one vertex, which has no pieces.
  for (int i = 0; i < pieces.length(); ++i) {
    auto* ent = static_cast<AcDbEntity*>(pieces[i]);
    AcDbExtents x;
    if (ent->getGeomExtents(x) == Acad::eOk) e.addExt(x);
    delete ent;
  }
  for (const auto& p : pts) e.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDb2dPolyline");
  f->writeInt16(66, 1);
  // The elevation travels as the z of a point whose x and y are zero; dxfInFields reads back just
  // that z. Vertices are not written here, as each has its own dxfOutFields.
  f->writePoint3d(10, AcGePoint3d(0, 0, m_elevation));
  if (m_thickness != 0) f->writeDouble(39, m_thickness);
  f->writeInt16(70, m_closed ? 1 : 0);
  if (m_defSw != 0) f->writeDouble(40, m_defSw);
  if (m_defEw != 0) f->writeDouble(41, m_defEw);
  dbi::WriteNormal(f, m_normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDb2dPolyline")) {
    switch (it->code) {
      case 10: m_elevation = it->pt.z; break;
      case 39: m_thickness = it->real; break;
      case 70: m_closed = it->integer & 1; break;
      case 40: m_defSw = it->real; break;
      case 41: m_defEw = it->real; break;
      case 210: m_normal = dbi::Vec(*it); break;
      default: break;
    }
  }
  return Acad::eOk;
}

// Points are taken as they are, each with its own z, since this polyline has no plane. The new
// vertices wait in the pending list.
AcDb3dPolyline::AcDb3dPolyline(AcDb::Poly3dType, AcGePoint3dArray& vertices, bool closed) {
  m_closed = closed;
  for (int i = 0; i < vertices.length(); ++i) pendingVertices().push_back(new AcDb3dPolylineVertex(vertices[i]));
}
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDb3dPolylineVertex* v) {
  AcDbObjectId id;
  return appendVertex(id, v);
}
Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* v) { return appendVertexObject(id, v); }

void AcDb3dPolyline::vertexData(std::vector<AcGePoint3d>& pts, std::vector<double>& bulges) const {
  pts.clear();
  bulges.clear();
  for (const AcDb3dPolylineVertex* v : Vertices<AcDb3dPolylineVertex>(*this)) {
    pts.push_back(v->position());
    // Segments here are always straight; the zeros keep the two lists the same length.
    bulges.push_back(0);
  }
}

Acad::ErrorStatus AcDb3dPolyline::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  ForVertices<AcDb3dPolylineVertex>(*this, [&](AcDb3dPolylineVertex* v) { v->setPosition(m * v->position()); });
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::explode(AcDbVoidPtrArray& set) const {
  std::vector<AcGePoint3d> pts;
  std::vector<double> bulges;
  vertexData(pts, bulges);
  size_t segs = m_closed ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
  // Closed with three points, i = 2 joins the last point to the first. A single closed point would
  // count one segment, which the size test turns away.
  for (size_t i = 0; i < segs && pts.size() > 1; ++i) {
    auto* l = new AcDbLine(pts[i], pts[(i + 1) % pts.size()]);
    l->setPropertiesFrom(this);
    set.append(l);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  std::vector<AcGePoint3d> pts;
  std::vector<double> bulges;
  vertexData(pts, bulges);
  if (pts.empty()) return Acad::eInvalidExtents;
  // Straight segments never leave the box of their end points, so nothing needs exploding.
  for (const auto& p : pts) e.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDb3dPolyline");
  f->writeInt16(66, 1);
  f->writePoint3d(10, AcGePoint3d(0, 0, 0));
  // Bit 8 is always set and bit 1 means closed, giving 8 or 9. The reader looks at bit 1 alone.
  f->writeInt16(70, 8 | (m_closed ? 1 : 0));
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  for (const AcDbDxfItem* it : f->section("AcDb3dPolyline"))
    if (it->code == 70) m_closed = it->integer & 1;
  return Acad::eOk;
}
