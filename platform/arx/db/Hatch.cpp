// Hatch entity: loops kept as polyline boundaries (vertices with bulges).
#include <cmath>
#include "DbInternal.h"

// Each loop holds two parallel vectors, pts and bulges, which must keep the same length. Bulge i
// shapes the edge from point i to the next one, wrapping round at the end. Points are 2D in the
// plane given by m_normal and lie at m_elevation along it.
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbHatch, AcDbEntity)

Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const char* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  m_patternType = type;
  m_pattern = name;
  // The solid state follows from the pattern name, and dxfOutFields uses it to leave out angle and
  // scale.
  m_solid = dbi::IEqual(m_pattern, "SOLID");
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 type, const AcGePoint2dArray& v, const AcGeDoubleArray& b) {
  if (v.length() < 2) return Acad::eInvalidInput;
  Loop l;
  // The polyline bit is forced on because the loop is stored as vertices whatever the caller
  // passed. Missing bulges become 0, a straight edge, and surplus ones are ignored.
  l.type = type | kPolyline;
  for (int i = 0; i < v.length(); ++i) {
    l.pts.push_back(v[i]);
    l.bulges.push_back(i < b.length() ? b[i] : 0.0);
  }
  // A closing vertex equal to the first is dropped: loops are closed.
  if (l.pts.size() > 2 && l.pts.front().isEqualTo(l.pts.back())) {
    // Both vectors shrink together. A square given as five points with the first repeated keeps
    // four, and the size check means at least two points remain.
    l.pts.pop_back();
    l.bulges.pop_back();
  }
  m_loops.push_back(l);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getLoopAt(int i, Adesk::Int32& type, AcGePoint2dArray& v, AcGeDoubleArray& b) const {
  if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
  const Loop& l = m_loops[size_t(i)];
  type = l.type;
  v.setLogicalLength(0);
  b.setLogicalLength(0);
  for (size_t k = 0; k < l.pts.size(); ++k) {
    v.append(l.pts[k]);
    b.append(l.bulges[k]);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeLoopAt(int i) {
  if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
  // Later loops move down by one. Removing loop 0 makes the next loop the first, which getArea
  // always counts as positive.
  m_loops.erase(m_loops.begin() + i);
  return Acad::eOk;
}

// Signed area, positive for counter-clockwise loops. s collects twice the area: the cross products
// give the straight-edged polygon, and each bulged edge adds its circular segment. For a circle as
// two vertices (0,0) and (2,0) with bulges of 1, the cross products are 0 and each edge adds pi,
// so the result is 2 pi / 2 = pi.
static double LoopArea(const AcDbHatch::Loop& l) {
  double s = 0;
  size_t n = l.pts.size();
  for (size_t i = 0; i < n; ++i) {
    const AcGePoint2d& a = l.pts[i];
    const AcGePoint2d& b = l.pts[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
    double bu = l.bulges[i];
    if (bu != 0) {
      // A bulge is the tangent of a quarter of the arc's angle, so 1 gives theta = pi. With chord
      // 2 the radius is then 2 / (2 * sin(pi/2)) = 1. A negative bulge gives a negative theta and
      // subtracts its segment.
      double theta = 4 * std::atan(bu);
      double c = a.distanceTo(b);
      double r = c / (2 * std::sin(std::fabs(theta) / 2));
      s += r * r * (theta - std::sin(theta));
    }
  }
  return s / 2;
}

Acad::ErrorStatus AcDbHatch::getArea(double& area) const {
  // Outer loops minus the loops inside them, by orientation-free absolute sums:
  // the first (external) loop counts positive, the others negative.
  area = 0;
  for (size_t i = 0; i < m_loops.size(); ++i) {
    double a = std::fabs(LoopArea(m_loops[i]));
    // A 4 by 4 first loop with a 1 by 1 loop not marked external gives 16 - 1 = 15.
    area += (i == 0 || (m_loops[i].type & kExternal)) ? a : -a;
  }
  if (area < 0) area = -area;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::transformBy(const AcGeMatrix3d& m) {
  // This test comes before any member is changed, so a refused transform leaves the hatch as it
  // was.
  if (!transformKeepsValues(m)) return Acad::eInvalidInput;
  AcGeVector3d n = m_normal;
  n.transformBy(m);
  if (n.length() == 0) return Acad::eCannotScaleNonUniformly;
  n.normalize();
  bool flip = m.det() < 0;
  if (flip) n.negate();
  // Points go from the old plane to world coordinates, through m, and into the new plane. Both
  // matrices have to be built while m_normal still holds the old normal.
  AcGeMatrix3d from = dbi::OcsToWcs(m_normal), to = dbi::WcsToOcs(n);
  // Collected separately because the old m_elevation is needed for each point; without points the
  // elevation stays as it is.
  double elev = m_elevation;
  for (Loop& l : m_loops)
    for (size_t i = 0; i < l.pts.size(); ++i) {
      AcGePoint3d p = to * (m * (from * AcGePoint3d(l.pts[i].x, l.pts[i].y, m_elevation)));
      l.pts[i].set(p.x, p.y);
      elev = p.z;
      if (flip) l.bulges[i] = -l.bulges[i];
    }
  // The pattern scale follows the stretch of the hatch's own x axis: scaling by 2 doubles it,
  // while a rotation or a move leaves the vector's length at 1.
  AcGeVector3d u(1, 0, 0);
  u = from * u;
  u.transformBy(m);
  m_scale *= u.length();
  m_elevation = elev;
  m_normal = n;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getGeomExtents(AcDbExtents& e) const {
  e = AcDbExtents();
  AcGeMatrix3d from = dbi::OcsToWcs(m_normal);
  for (const Loop& l : m_loops)
    for (const auto& p : l.pts) e.addPoint(from * AcGePoint3d(p.x, p.y, m_elevation));
  // A hatch without loops adds no point, so the box stays invalid and the error is returned.
  return e.isValid() ? Acad::eOk : Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbHatch::dxfOutFields(AcDbDxfFiler* f) const {
  AcDbEntity::dxfOutFields(f);
  f->writeSubclass("AcDbHatch");
  f->writePoint3d(10, AcGePoint3d(0, 0, m_elevation));
  f->writeVector3d(210, m_normal);
  f->writeItem(2, m_pattern.c_str());
  f->writeInt16(70, m_solid ? 1 : 0);
  f->writeInt16(71, 0);
  f->writeInt32(91, std::int32_t(m_loops.size()));
  for (const Loop& l : m_loops) {
    // Loops read from edge paths keep the type from the file, without the polyline bit. They are
    // written as vertices, so the bit has to be set here.
    f->writeInt32(92, l.type | kPolyline);
    bool hasBulge = false;
    // One curved edge is enough to write group 42 for all vertices of the loop; group 72 tells the
    // reader whether they are there.
    for (double b : l.bulges) hasBulge = hasBulge || b != 0;
    f->writeInt16(72, hasBulge ? 1 : 0);
    f->writeInt16(73, 1);
    f->writeInt32(93, std::int32_t(l.pts.size()));
    for (size_t i = 0; i < l.pts.size(); ++i) {
      f->writePoint2d(10, l.pts[i]);
      if (hasBulge) f->writeDouble(42, l.bulges[i]);
    }
    f->writeInt32(97, 0);
  }
  f->writeInt16(75, m_style);
  f->writeInt16(76, m_patternType);
  if (!m_solid) {
    f->writeAngle(52, m_angle);
    f->writeDouble(41, m_scale);
    f->writeInt16(77, 0);
    f->writeInt16(78, 0);
  }
  f->writeInt32(98, 0);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  m_loops.clear();
  auto items = f->section("AcDbHatch");
  size_t i = 0;
  // The index is moved by hand because case 91 consumes a whole run of items at once.
  while (i < items.size()) {
    const AcDbDxfItem* it = items[i];
    switch (it->code) {
      case 10: m_elevation = it->pt.z; break;
      case 210: m_normal = dbi::Vec(*it); break;
      case 2: m_pattern = it->str; break;
      case 70: m_solid = it->integer & 1; break;
      case 75: m_style = dbi::EnumOr(it->integer, 0, 2, kNormal); break;
      case 76: m_patternType = dbi::EnumOr(it->integer, 0, 2, kPreDefined); break;
      case 52: m_angle = f->angleOf(*it); break;
      case 41: m_scale = it->real; break;
      case 91: {
        // Boundary paths.
        long count = long(it->integer);
        ++i;
        // The item limit ends the loop early when the stated count is larger than the data.
        for (long p = 0; p < count && i < items.size(); ++p) {
          while (i < items.size() && items[i]->code != 92) ++i;
          if (i >= items.size()) break;
          Loop l;
          l.type = Adesk::Int32(items[i]->integer);
          ++i;
          if (l.type & kPolyline) {
            while (i < items.size() && items[i]->code != 93) ++i;
            long nv = i < items.size() ? long(items[i]->integer) : 0;
            ++i;
            // v counts vertices while i steps over items, and a 42 sets the bulge of the latest
            // vertex. For two vertices stored as 10, 42, 10, 42, the loop ends right after the
            // second 10, so the last 42 is picked up after it.
            for (long v = 0; v < nv && i < items.size(); ++i) {
              if (items[i]->code == 10) {
                l.pts.emplace_back(items[i]->pt.x, items[i]->pt.y);
                l.bulges.push_back(0);
                ++v;
              } else if (items[i]->code == 42 && !l.bulges.empty()) {
                l.bulges.back() = items[i]->real;
              }
            }
            if (i < items.size() && items[i]->code == 42 && !l.bulges.empty()) l.bulges.back() = items[i++]->real;
          } else {
            // Edge paths: lines (1) and arcs (2) become polyline vertices.
            while (i < items.size() && items[i]->code != 93) ++i;
            long ne = i < items.size() ? long(items[i]->integer) : 0;
            ++i;
            for (long e = 0; e < ne && i < items.size(); ++e) {
              while (i < items.size() && items[i]->code != 72) ++i;
              if (i >= items.size()) break;
              int kind = int(items[i++]->integer);
              if (kind == 1) {
                AcGePoint2d a;
                for (int k = 0; k < 2 && i < items.size(); ++i)
                  if (items[i]->code == 10) { a.set(items[i]->pt.x, items[i]->pt.y); ++k; ++i; break; }
                // Just the start point is stored: the loop is closed, so an edge ends where the
                // next one starts.
                l.pts.push_back(a);
                l.bulges.push_back(0);
              } else if (kind == 2) {
                AcGePoint2d c;
                double r = 0, sa = 0, ea = 0;
                int ccw = 1;
                // Reads one arc's groups, stopping at the next edge, the end of the edges or the
                // next path.
                for (; i < items.size() && items[i]->code != 72 && items[i]->code != 97 && items[i]->code != 92; ++i) {
                  if (items[i]->code == 10) c.set(items[i]->pt.x, items[i]->pt.y);
                  if (items[i]->code == 40) r = items[i]->real;
                  if (items[i]->code == 50) sa = f->angleOf(*items[i]);
                  if (items[i]->code == 51) ea = f->angleOf(*items[i]);
                  if (items[i]->code == 73) ccw = int(items[i]->integer);
                }
                double sweep = ea - sa;
                // Brings an arc across angle zero to a positive sweep: from 3 pi/2 to pi/2 the
                // difference is -pi, which becomes pi and gives a bulge of tan(pi/4) = 1.
                if (sweep <= 0) sweep += 2 * 3.14159265358979323846;
                if (!ccw) {
                  // Clockwise arcs carry mirrored angles, so a stored start of 0.5 lies at -0.5;
                  // the sweep keeps its size and the bulge turns negative.
                  sa = -sa;
                }
                l.pts.emplace_back(c.x + r * std::cos(sa), c.y + r * std::sin(sa));
                l.bulges.push_back(std::tan((ccw ? sweep : -sweep) / 4));
              }
            }
          }
          m_loops.push_back(l);
          while (i < items.size() && items[i]->code != 92 && items[i]->code != 75) ++i;
        }
        // i already stands on the next unread item, so the increment below must be skipped or that
        // item would be lost.
        continue;
      }
      default: break;
    }
    ++i;
  }
  return Acad::eOk;
}
