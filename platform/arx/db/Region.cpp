// Region entity over geregion::Region, with its ACIS (SAT 7.0) filing.
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <sstream>
#include <utility>
#include <vector>
#include "DbInternal.h"

// Builds regions from curves, then combines, measures, transforms and explodes them, and files
// them in DXF as SAT text. The planar geometry sits in m_region, which does most of the work.
// m_sat holds SAT text read from a file: dxfInFields fills it, dxfOutFields prefers it to fresh
// text from toSat, and a change to the geometry must empty it or the old shape would be filed.
// toSat and fromSat rely on the same field positions in each record, so a change to one needs a
// matching change in the other.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbRegion, AcDbEntity)

namespace {

Acad::ErrorStatus ToStatus(geregion::Status s) {
  switch (s) {
    case geregion::Status::kOk: return Acad::eOk;
    case geregion::Status::kNotCoplanar: return Acad::eNonCoplanarGeometry;
    default: return Acad::eInvalidInput;
  }
}

// Appends the entity's curves to out. False means the type is not handled. True does not promise
// that anything was added, since a polyline with a single vertex adds nothing, so createFromCurves
// also tests for an empty list.
bool AddCurve(const AcDbEntity* e, std::vector<geregion::Curve>& out) {
  if (auto* l = AcDbLine::cast(e)) {
    out.push_back(geregion::Curve::line(l->startPoint(), l->endPoint()));
    return true;
  }
  if (auto* a = AcDbArc::cast(e)) {
    out.push_back(geregion::Curve::arc(a->center(), a->radius(), a->startAngle(), a->endAngle(), a->normal()));
    return true;
  }
  if (auto* c = AcDbCircle::cast(e)) {
    out.push_back(geregion::Curve::circle(c->center(), c->radius(), c->normal()));
    return true;
  }
  if (auto* pl = AcDbPolyline::cast(e)) {
    unsigned n = pl->numVerts();
    // With four vertices a closed polyline has four segments, the last running 3-0 through the
    // modulo below, and an open one has three. Testing n first keeps the unsigned n - 1 from
    // wrapping when there are no vertices.
    unsigned segs = pl->isClosed() ? n : (n ? n - 1 : 0);
    for (unsigned i = 0; i < segs && n > 1; ++i) {
      AcGePoint2d p, q;
      double b = 0;
      pl->getPointAt(i, p);
      pl->getPointAt((i + 1) % n, q);
      pl->getBulgeAt(i, b);
      if (p.isEqualTo(q)) continue;
      out.push_back(geregion::Curve::segment(p, q, b, pl->elevation(), pl->normal()));
    }
    return true;
  }
  if (auto* p2 = AcDb2dPolyline::cast(e)) {
    std::vector<AcGePoint3d> pts;
    std::vector<double> bulges;
    p2->vertexData(pts, bulges);
    // A bulge segment is given in the plane of the normal, so each point is first turned from
    // world into object coordinates, where its z is the elevation.
    AcGeMatrix3d w2o = dbi::WcsToOcs(p2->normal());
    size_t segs = p2->isClosed() ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
    for (size_t i = 0; i < segs && pts.size() > 1; ++i) {
      AcGePoint3d a = w2o * pts[i], b = w2o * pts[(i + 1) % pts.size()];
      if (a.isEqualTo(b)) continue;
      out.push_back(geregion::Curve::segment(AcGePoint2d(a.x, a.y), AcGePoint2d(b.x, b.y), bulges[i], a.z, p2->normal()));
    }
    return true;
  }
  if (auto* p3 = AcDb3dPolyline::cast(e)) {
    std::vector<AcGePoint3d> pts;
    std::vector<double> bulges;
    p3->vertexData(pts, bulges);
    size_t segs = p3->isClosed() ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
    for (size_t i = 0; i < segs && pts.size() > 1; ++i)
      if (!pts[i].isEqualTo(pts[(i + 1) % pts.size()]))
        out.push_back(geregion::Curve::line(pts[i], pts[(i + 1) % pts.size()]));
    return true;
  }
  return false;
}

}  // namespace

// All curves are gathered before any region is made, so one unsupported entity fails the whole
// call and leaves regions as it was. The new regions are handed over through the array; nothing
// here frees them or adds them to a database.
Acad::ErrorStatus AcDbRegion::createFromCurves(const AcDbVoidPtrArray& curveSegments, AcDbVoidPtrArray& regions) {
  std::vector<geregion::Curve> curves;
  for (int i = 0; i < curveSegments.length(); ++i) {
    // The array holds untyped pointers and this cast is unchecked, so each entry must really be
    // the address of an AcRxObject.
    auto* obj = static_cast<AcRxObject*>(curveSegments[i]);
    auto* ent = AcDbCurve::cast(obj);
    if (!ent || !AddCurve(ent, curves)) return Acad::eInvalidInput;
  }
  if (curves.empty()) return Acad::eInvalidInput;
  std::vector<geregion::Region> out;
  Acad::ErrorStatus es = ToStatus(geregion::FromCurves(curves, out));
  if (es != Acad::eOk) return es;
  if (out.empty()) return Acad::eInvalidInput;
  for (auto& r : out) {
    auto* reg = new AcDbRegion;
    reg->m_region = r;
    regions.append(reg);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::booleanOper(AcDb::BoolOperType op, AcDbRegion* other) {
  if (!other || other == this) return Acad::eInvalidInput;
  if (isDBRO() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (other->isDBRO() && !other->isWriteEnabled()) return Acad::eNotOpenForWrite;
  // dxfOutFields writes m_sat whenever it has text, so text left here would file the shape from
  // before the operation.
  m_sat.clear();
  other->m_sat.clear();
  // The operation passes through as a bare number, so both enumerations must give the same value
  // to the same operation.
  return ToStatus(m_region.booleanOper(geregion::BoolOp(int(op)), other->m_region));
}

// The answer comes from m_region alone. After dxfInFields has kept a body it could not read,
// m_region is a default region, and area, perimeter and plane describe that, not the text in
// m_sat.
Acad::ErrorStatus AcDbRegion::getArea(double& area) const {
  area = m_region.area();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::getPerimeter(double& p) const {
  p = m_region.perimeter();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::getPlane(AcGePlane& plane) const {
  plane = m_region.plane();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::transformBy(const AcGeMatrix3d& m) {
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  m_sat.clear();
  return m_region.transformBy(m) == geregion::Status::kOk ? Acad::eOk : Acad::eCannotScaleNonUniformly;
}

// Appends one new line or arc for each edge of the outer loops and holes, carrying this entity's
// properties. The region itself stays unchanged.
Acad::ErrorStatus AcDbRegion::explode(AcDbVoidPtrArray& set) const {
  const double pi = 3.14159265358979323846;
  for (const auto& face : m_region.faces()) {
    std::vector<const geregion::Loop*> loops{&face.outer};
    for (const auto& h : face.holes) loops.push_back(&h);
    for (const auto* loop : loops)
      for (const auto& e : loop->edges) {
        AcDbEntity* piece;
        if (!e.isArc()) {
          piece = new AcDbLine(m_region.toWorld(e.start), m_region.toWorld(e.end));
        } else {
          AcGePoint2d c = e.center();
          double a1 = std::atan2(e.start.y - c.y, e.start.x - c.x), a2 = std::atan2(e.end.y - c.y, e.end.x - c.x);
          // An arc entity runs counterclockwise about its normal, so a clockwise edge is given
          // with its ends exchanged: one going from 90 degrees down to 0 becomes the arc from 0 to
          // 90. Negative angles from atan2 then get a full turn, -90 becoming 270.
          if (e.sweep() < 0) std::swap(a1, a2);
          if (a1 < 0) a1 += 2 * pi;
          if (a2 < 0) a2 += 2 * pi;
          piece = new AcDbArc(m_region.toWorld(c), m_region.normal(), e.radius(), a1, a2);
        }
        piece->setPropertiesFrom(this);
        set.append(piece);
      }
  }
  return Acad::eOk;
}

// The box passed in is discarded first. Without loop points nothing is added, the box stays
// invalid and the call fails.
Acad::ErrorStatus AcDbRegion::getGeomExtents(AcDbExtents& ext) const {
  ext = AcDbExtents();
  for (const auto& loop : m_region.loopPoints(true))
    for (const auto& p : loop) ext.addPoint(p);
  return ext.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

// ---- SAT ----
namespace {

std::string Num(double v) {
  char b[40];
  // Seventeen significant digits let a double come back unchanged when the text is read.
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}
std::string P3(const AcGePoint3d& p) { return Num(p.x) + " " + Num(p.y) + " " + Num(p.z); }
std::string V3(const AcGeVector3d& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }
// -1 gives $-1, the null pointer of SAT, so callers pass -1 where there is no next record.
std::string Ref(long i) { return "$" + std::to_string(i); }

}  // namespace

// Works in two passes: the first only hands out record numbers, the second writes the records in
// that same order. References point forward as well as back, so the numbers must be known before
// any text is made, and a record added or moved in one pass needs the same in the other.
std::string AcDbRegion::toSat(const geregion::Region& r) {
  std::vector<std::string> rec;
  const AcGeVector3d n = r.normal();
  // Record numbers: 0 body, 1 lump, 2 shell, then per face: face, plane-surface,
  // per loop: loop, then five records per edge (coedge, edge, vertex, point, curve).
  struct LoopRef {
    const geregion::Loop* loop;
    long index;
  };
  std::vector<long> faceIndex;
  std::vector<std::vector<LoopRef>> faceLoops;
  long next = 3;
  for (const auto& f : r.faces()) {
    faceIndex.push_back(next);
    next += 2;
    std::vector<LoopRef> loops;
    std::vector<const geregion::Loop*> ls{&f.outer};
    for (const auto& h : f.holes) ls.push_back(&h);
    for (const auto* l : ls) {
      loops.push_back({l, next});
      // For a single square face, the face is 3, its surface 4, its loop 5 and its edges take 6 to
      // 25, so a second face would start at 26.
      next += 1 + 5 * long(l->edges.size());
    }
    faceLoops.push_back(loops);
  }
  bool empty = r.faces().empty();
  // A region without faces is filed as a lone body with a null lump, which fromSat reads back as
  // an empty region.
  rec.push_back("body $-1 -1 $-1 " + std::string(empty ? "$-1" : "$1") + " $-1 $-1 #");
  if (!empty) {
    rec.push_back("lump $-1 -1 $-1 $-1 $2 $0 #");
    rec.push_back("shell $-1 -1 $-1 $-1 $-1 " + Ref(faceIndex[0]) + " $-1 $1 #");
  }
  for (size_t fi = 0; fi < r.faces().size(); ++fi) {
    long fIdx = faceIndex[fi];
    long nextFace = fi + 1 < faceIndex.size() ? faceIndex[fi + 1] : -1;
    rec.push_back("face $-1 -1 $-1 " + Ref(nextFace) + " " + Ref(faceLoops[fi][0].index) + " $2 $-1 " + Ref(fIdx + 1) +
                  " forward single #");
    AcGePoint3d root = r.toWorld(AcGePoint2d(0, 0));
    AcGeVector3d u = r.toWorld(AcGePoint2d(1, 0)) - root;
    rec.push_back("plane-surface $-1 -1 $-1 " + P3(root) + " " + V3(n) + " " + V3(u) + " forward_v I I I I #");
    const auto& loops = faceLoops[fi];
    for (size_t li = 0; li < loops.size(); ++li) {
      const auto& L = loops[li];
      long nextLoop = li + 1 < loops.size() ? loops[li + 1].index : -1;
      long m = long(L.loop->edges.size());
      // Gives the first record of edge e, counted around the loop. The second modulo is needed
      // because % keeps the sign: in a four-edge loop at record 5, base(-1) is 6 + 5 * 3 = 21 and
      // base(4) is 6 again.
      auto base = [&](long e) { return L.index + 1 + 5 * ((e % m + m) % m); };
      rec.push_back("loop $-1 -1 $-1 " + Ref(nextLoop) + " " + Ref(base(0)) + " " + Ref(fIdx) + " #");
      for (long e = 0; e < m; ++e) {
        const auto& edge = L.loop->edges[size_t(e)];
        long b = base(e);
        AcGePoint3d s = r.toWorld(edge.start), t = r.toWorld(edge.end);
        double p1 = 0, p2;
        std::string curve;
        if (!edge.isArc()) {
          AcGeVector3d d = t - s;
          p2 = d.length();
          if (p2 > 0) d /= p2;
          curve = "straight-curve $-1 -1 $-1 " + P3(s) + " " + V3(d) + " I I #";
        } else {
          AcGePoint3d c = r.toWorld(edge.center());
          double sw = edge.sweep();
          // The parameter grows from 0 at the start point, counterclockwise about the written
          // normal. A clockwise edge therefore gets the reversed normal and a positive p2: a sweep
          // of -pi is filed as -n with 0 to pi, and fromSat recovers the sign from the normal.
          AcGeVector3d en = sw > 0 ? n : -n;
          p2 = std::fabs(sw);
          curve = "ellipse-curve $-1 -1 $-1 " + P3(c) + " " + V3(en) + " " + V3(s - c) + " 1 I I #";
        }
        rec.push_back("coedge $-1 -1 $-1 " + Ref(base(e + 1)) + " " + Ref(base(e - 1)) + " $-1 " + Ref(b + 1) +
                      " forward " + Ref(L.index) + " $-1 #");
        // The end of an edge refers to the vertex of the next edge, so the edges of a loop must be
        // stored in order, each beginning where the one before it ends.
        rec.push_back("edge $-1 -1 $-1 " + Ref(b + 2) + " " + Num(p1) + " " + Ref(base(e + 1) + 2) + " " + Num(p2) + " " +
                      Ref(b) + " " + Ref(b + 4) + " forward @7 unknown #");
        rec.push_back("vertex $-1 -1 $-1 " + Ref(b + 1) + " " + Ref(b + 3) + " #");
        rec.push_back("point $-1 -1 $-1 " + P3(s) + " #");
        rec.push_back(curve);
      }
    }
  }
  std::ostringstream os;
  os << "700 " << rec.size() << " 1 0\n";
  os << "@8 kdtamber @12 ACIS 7.0 NT @24 Mon Jan 01 00:00:00 2001\n";
  os << "1 9.9999999999999995e-07 1e-10\n";
  for (const auto& line : rec) os << line << "\n";
  os << "End-of-ACIS-data\n";
  // A string stream goes bad only when its text finds no memory.
  if (os.bad()) throw std::bad_alloc();
  return os.str();
}

// Follows the pointers from the body through lump, shell, face, loop and coedge down to the
// points. When it returns false, out may be partly filled, so the caller must discard it.
bool AcDbRegion::fromSat(const std::string& sat, geregion::Region& out) {
  std::istringstream is(sat);
  is.exceptions(std::ios::badbit);   // no memory for a token throws, not ends the record
  std::string line;
  // Header: three lines; then records ended by '#'.
  for (int i = 0; i < 3; ++i)
    if (!std::getline(is, line)) return false;
  std::vector<std::vector<std::string>> recs;
  std::vector<std::string> cur;
  std::string tok;
  while (is >> tok) {
    if (tok == "End-of-ACIS-data") break;
    if (tok == "#") {
      recs.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(tok);
  }
  // Gives the record number in a pointer field, or -1 when the field is missing, null, out of
  // range or has no dollar sign. A result of 0 or more can therefore index recs without another
  // test.
  auto ref = [&](const std::vector<std::string>& r, size_t i) -> long {
    if (i >= r.size() || r[i].empty() || r[i][0] != '$') return -1;
    long v = std::strtol(r[i].c_str() + 1, nullptr, 10);
    return (v >= 0 && size_t(v) < recs.size()) ? v : -1;
  };
  // A number that is not finite ("inf", "1e999") makes the body unreadable.
  bool finite = true;
  auto num = [&](const std::vector<std::string>& r, size_t i) -> double {
    double v = i < r.size() ? std::strtod(r[i].c_str(), nullptr) : 0.0;
    if (!std::isfinite(v)) {
      finite = false;
      return 0.0;
    }
    return v;
  };
  auto pt = [&](const std::vector<std::string>& r, size_t i) {
    return AcGePoint3d(num(r, i), num(r, i + 1), num(r, i + 2));
  };
  auto is_ = [&](long i, const char* type) { return i >= 0 && !recs[size_t(i)].empty() && recs[size_t(i)][0] == type; };
  if (recs.empty() || !is_(0, "body")) return false;
  out = geregion::Region();
  long lump = ref(recs[0], 4);
  if (lump < 0) return true;  // empty region
  if (!is_(lump, "lump")) return false;
  long shell = ref(recs[size_t(lump)], 5);
  if (!is_(shell, "shell")) return false;
  long face = ref(recs[size_t(shell)], 6);
  bool planeSet = false;
  // Every face, loop and coedge is met once: a chain that comes back to one
  // it has passed (but a loop's to its start) runs in circles.
  std::vector<char> met(recs.size(), 0);
  auto once = [&](long i) { return !std::exchange(met[size_t(i)], 1); };
  while (face >= 0) {
    if (!is_(face, "face") || !once(face)) return false;
    const auto& F = recs[size_t(face)];
    long surf = ref(F, 8);
    if (is_(surf, "plane-surface") && !planeSet) {
      const auto& S = recs[size_t(surf)];
      AcGePoint3d root = pt(S, 4);
      AcGeVector3d n = pt(S, 7).asVector();
      if (n.length() == 0) return false;
      n.normalize();
      // The plane is held as a unit normal and its distance from the origin: root (3, 4, 5) with
      // normal (0, 0, 2) gives (0, 0, 1) and 5. It is set before the edges are read because
      // toPlane works from it.
      out.setPlane(n, n.dotProduct(root.asVector()));
      planeSet = true;
    }
    geregion::Face gf;
    bool first = true;
    long loop = ref(F, 5);
    while (loop >= 0) {
      if (!is_(loop, "loop") || !once(loop)) return false;
      geregion::Loop gl;
      long start = ref(recs[size_t(loop)], 5), co = start;
      do {
        if (!is_(co, "coedge") || !once(co)) return false;
        const auto& C = recs[size_t(co)];
        long e = ref(C, 7);
        if (!is_(e, "edge")) return false;
        const auto& E = recs[size_t(e)];
        long v1 = ref(E, 4), v2 = ref(E, 6), curve = ref(E, 9);
        if (!is_(v1, "vertex") || !is_(v2, "vertex")) return false;
        long p1 = ref(recs[size_t(v1)], 5), p2 = ref(recs[size_t(v2)], 5);
        if (!is_(p1, "point") || !is_(p2, "point")) return false;
        geregion::Edge ge;
        ge.start = out.toPlane(pt(recs[size_t(p1)], 4));
        ge.end = out.toPlane(pt(recs[size_t(p2)], 4));
        if (is_(curve, "ellipse-curve")) {
          const auto& K = recs[size_t(curve)];
          AcGeVector3d en = pt(K, 7).asVector();
          // The size of the sweep comes from the edge's parameters, its sign from comparing the
          // arc's normal with the plane's. The bulge is the tangent of a quarter of the sweep, so
          // a half circle gives 1, or -1 when clockwise.
          double sweep = std::fabs(num(E, 7) - num(E, 5));
          if (en.dotProduct(out.normal()) < 0) sweep = -sweep;
          ge.bulge = std::tan(sweep / 4);
        }
        // A reversed coedge runs along its edge backwards, which also turns the direction of an
        // arc, hence the change of sign.
        if (C.size() > 8 && C[8] == "reversed") {
          std::swap(ge.start, ge.end);
          ge.bulge = -ge.bulge;
        }
        gl.edges.push_back(ge);
        co = ref(C, 4);
      } while (co >= 0 && co != start);
      // The first loop is taken as the outer boundary, matching the order in which toSat writes
      // them.
      if (first) gf.outer = gl;
      else gf.holes.push_back(gl);
      first = false;
      loop = ref(recs[size_t(loop)], 4);
    }
    out.addFace(gf);
    face = ref(F, 4);
  }
  // num puts 0 in place of a value that is not finite and the walk goes on, so the verdict falls
  // only here.
  return finite;
}

namespace {
// The host's obfuscation of SAT lines in DXF files.
std::string Encode(const std::string& s) {
  std::string r;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') r += ' ';
    else if (c == '_') r += '@';
    else if (c == '@') r += '_';
    else if (c >= 0x41 && c <= 0x5E) {
      // This range is mirrored: 'A' becomes '^' and 'B' becomes ']'. The '^' made from 'A' gets a
      // space after it, which Decode drops through its skip flag.
      r += char(0x5E - (c - 0x41));
      if (c == 'A') r += ' ';
    } else {
      r += char(c ^ 0x5F);
    }
  }
  return r;
}
std::string Decode(const std::string& s) {
  std::string r;
  bool skip = false;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (skip) {
      skip = false;
      continue;
    }
    if (c == ' ') r += ' ';
    else if (c == 0x40) r += '_';
    else if (c == 0x5F) r += '@';
    else if (c >= 0x41 && c <= 0x5E) {
      r += char(0x41 + (0x5E - c));
      skip = c == 0x5E;
    } else {
      r += char(c ^ 0x5F);
    }
  }
  return r;
}
}  // namespace

Acad::ErrorStatus AcDbRegion::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbModelerGeometry");
  f->writeInt16(70, 1);
  // Text kept from reading goes out again as it stands; records are built from m_region only when
  // there is none.
  std::istringstream is(m_sat.empty() ? toSat(m_region) : m_sat);
  is.exceptions(std::ios::badbit);
  std::string line;
  while (std::getline(is, line)) {
    // Lines of at most about 200 characters, broken between tokens.
    while (line.size() > 200) {
      // The space at the cut is left out. dxfInFields joins group 1 items with a line break, which
      // separates tokens just as the space did.
      size_t cut = line.rfind(' ', 200);
      if (cut == std::string::npos || cut == 0) cut = 200;
      f->writeItem(1, Encode(line.substr(0, cut)).c_str());
      line = line.substr(cut + 1);
    }
    f->writeItem(1, Encode(line).c_str());
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  std::string sat;
  for (const AcDbDxfItem* it : f->section("AcDbModelerGeometry")) {
    // Group 1 starts a new line of text, while group 3 continues the line before it with no break.
    if (it->code == 1) sat += (sat.empty() ? "" : "\n") + Decode(it->str);
    if (it->code == 3) sat += Decode(it->str);
  }
  geregion::Region r;
  // A body this reader cannot take is kept as it was read and written back
  // so (the region holds no loops here); nothing of the file is lost.
  const bool read = sat.empty() || fromSat(sat, r);
  m_region = read ? r : geregion::Region();
  m_sat = sat.empty() ? std::string() : sat + "\n";
  return read ? Acad::eOk : Acad::eBadDxfSequence;
}
