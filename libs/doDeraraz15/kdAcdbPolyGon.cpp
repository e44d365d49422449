/*
 * Holds a polygon as integer contours on a fixed grid and changes it through Clipper. Points are
 * checked by Holds, cleaned into counter-clockwise contours and stored in m_paths; a Boolean reads
 * the stored contours and replaces them by its result. A library result is computed in full before
 * it is assigned, so an exception leaves the old polygon in place. Drawing first rebuilds the
 * nesting of holes and cuts the outlines into pieces without holes, and only then opens the
 * database.
 */
#include <algorithm>
#include <cmath>
#include <polyclipping/clipper.hpp>

#include "ClipperCall.h"
#include "doDeraraz15.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using geregion::ClipperCall;

const double kScale = 1e6;
// Scaled coordinates stay below half of Clipper's range: the drawing's cuts
// and margins (one grid unit beyond a contour) must fit as well.
const double kMaxScaled = static_cast<double>(ClipperLib::hiRange) / 2;

// The comparison is strict: a scaled value equal to kMaxScaled is refused. This must hold before
// ToInt, whose conversion has no defined result beyond 64 bits.
bool HeldValue(double v) { return std::isfinite(v) && std::fabs(v) * kScale < kMaxScaled; }

inline cInt ToInt(double v) { return (cInt)std::llround(v * kScale); }
inline double ToReal(cInt v) { return (double)v / kScale; }

Paths& P(void* p) { return *static_cast<Paths*>(p); }

size_t PointCount(const Paths& ps) {
  size_t n = 0;
  for (const Path& p : ps) n += p.size();
  return n;
}

// A cleaned contour as non-zero filled polygons, outer ones counter-clockwise.
Paths Clean(const AcGePoint3dArray& pts) {
  Path path;
  for (int i = 0; i < pts.length(); ++i) path.push_back(IntPoint(ToInt(pts[i].x), ToInt(pts[i].y)));
  ClipperCall call(path.size());
  Paths out;
  call.Run([&] {
    // Cleaning comes before the size test, because dropping repeated and collinear points may
    // leave fewer than three; out then stays empty.
    ClipperLib::CleanPolygon(path);
    if (path.size() >= 3) {
      if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
      // Non-zero filling keeps both loops of a self-crossing contour, though they wind in opposite
      // directions: the bow tie (0,0), (2,2), (2,0), (0,2) gives two triangles of area 1 meeting
      // at (1,1).
      ClipperLib::SimplifyPolygon(path, out, ClipperLib::pftNonZero);
      ClipperLib::CleanPolygons(out);
    }
  });
  call.Finish();
  // Cleaning can shrink a contour to nothing. Dropping it here lets IsEmpty and NumContours rely
  // on the stored list alone.
  out.erase(std::remove_if(out.begin(), out.end(), [](const Path& p) { return p.size() < 3; }),
            out.end());
  return out;
}

// Execute answers false with nothing to clip too (every input empty or
// degenerate): the result is empty then.
Paths Run(ClipperLib::ClipType type, const Paths& a, const Paths& b) {
  ClipperCall call(PointCount(a) + PointCount(b));
  ClipperLib::Clipper c;
  Paths out;
  call.Run([&] {
    // Outer contours wind +1 and holes -1, so non-zero filling sees 0 inside a hole and leaves it
    // open.
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  });
  call.Finish();
  return out;
}

Path Rect(cInt x0, cInt y0, cInt x1, cInt y1) {
  return Path{IntPoint(x0, y0), IntPoint(x1, y0), IntPoint(x1, y1), IntPoint(x0, y1)};
}

// Outer contours without holes covering the outer node with its holes.
void HoleFreePieces(const ClipperLib::PolyNode* outer, Paths& pieces) {
  if (outer->ChildCount() == 0) {
    pieces.push_back(outer->Contour);
    return;
  }
  Paths shape{outer->Contour};
  std::vector<cInt> cuts;
  for (const ClipperLib::PolyNode* hole : outer->Childs) {
    shape.push_back(hole->Contour);
    cInt lo = hole->Contour[0].X, hi = lo;
    for (const IntPoint& p : hole->Contour) {
      lo = std::min(lo, p.X);
      hi = std::max(hi, p.X);
    }
    // The cut runs through the middle of the hole's x extent, so the hole becomes a notch in the
    // pieces on both sides. A hole from x = 4 to 6 is cut at 4000000 + 2000000 / 2 = 5000000.
    cuts.push_back(lo + (hi - lo) / 2);
  }
  cInt x0 = outer->Contour[0].X, x1 = x0, y0 = outer->Contour[0].Y, y1 = y0;
  for (const IntPoint& p : outer->Contour) {
    x0 = std::min(x0, p.X);
    x1 = std::max(x1, p.X);
    y0 = std::min(y0, p.Y);
    y1 = std::max(y1, p.Y);
  }
  std::sort(cuts.begin(), cuts.end());
  // Holes centred on the same x share one cut; a duplicate would make a strip of no width.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // The outermost strips reach one grid step past the outline, so their outer borders do not
  // coincide with its edges. A square from 0 to 10 with one cut at 5 gets the edges -1, 5000000
  // and 10000001, that is, two strips.
  std::vector<cInt> edges{x0 - 1};
  for (cInt c : cuts)
    if (c > x0 && c < x1) edges.push_back(c);
  edges.push_back(x1 + 1);
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    Paths strip{Rect(edges[i], y0 - 1, edges[i + 1], y1 + 1)};
    ClipperLib::PolyTree tree;
    {
      ClipperCall call(PointCount(shape) + 4);
      ClipperLib::Clipper c;
      call.Run([&] {
        c.AddPaths(shape, ClipperLib::ptSubject, true);
        c.AddPaths(strip, ClipperLib::ptClip, true);
        c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      });
      call.Finish();
    }
    for (const ClipperLib::PolyNode* node : tree.Childs) HoleFreePieces(node, pieces);
  }
}

}  // namespace

kdAcdbPolyGon::kdAcdbPolyGon() : m_paths(new Paths), m_z(0) {}
kdAcdbPolyGon::~kdAcdbPolyGon() { delete static_cast<Paths*>(m_paths); }
kdAcdbPolyGon::kdAcdbPolyGon(const kdAcdbPolyGon& o) : m_paths(new Paths(P(o.m_paths))), m_z(o.m_z) {}

kdAcdbPolyGon& kdAcdbPolyGon::operator=(const kdAcdbPolyGon& o) {
  if (this != &o) {
    P(m_paths) = P(o.m_paths);
    m_z = o.m_z;
  }
  return *this;
}

bool kdAcdbPolyGon::Holds(const AcGePoint3dArray& pts) {
  for (int i = 0; i < pts.length(); ++i)
    if (!HeldValue(pts[i].x) || !HeldValue(pts[i].y)) return false;
  return true;
}

double kdAcdbPolyGon::MaxCoordinate() { return kMaxScaled / kScale; }

bool kdAcdbPolyGon::SetPoints(const AcGePoint3dArray& pts) {
  if (!Holds(pts)) return false;
  try {
    P(m_paths) = Clean(pts);
  } catch (const ClipperLib::clipperException&) {  // the library's refusal; nothing changed
    return false;
  }
  m_z = pts.length() > 0 ? pts[0].z : 0.0;
  return true;
}

bool kdAcdbPolyGon::AddPoints(const AcGePoint3dArray& pts) {
  // An empty polygon takes the height of the new points; otherwise m_z stays and their z is
  // ignored.
  if (IsEmpty()) return SetPoints(pts);
  if (!Holds(pts)) return false;
  try {
    P(m_paths) = Run(ClipperLib::ctUnion, P(m_paths), Clean(pts));
  } catch (const ClipperLib::clipperException&) {
    return false;
  }
  return true;
}

void kdAcdbPolyGon::Clear() { P(m_paths).clear(); }

bool kdAcdbPolyGon::BoolOper(int op, const kdAcdbPolyGon& other) {
  ClipperLib::ClipType type;
  switch (op) {
    case kDifference: type = ClipperLib::ctDifference; break;
    case kIntersection: type = ClipperLib::ctIntersection; break;
    case kXor: type = ClipperLib::ctXor; break;
    case kUnion: type = ClipperLib::ctUnion; break;
    default: return false;
  }
  // Copying also brings the other polygon's height, which Run would not; in the other cases this
  // polygon keeps its own.
  if (IsEmpty() && op == kUnion) {
    *this = other;
    return true;
  }
  try {
    P(m_paths) = Run(type, P(m_paths), P(other.m_paths));
  } catch (const ClipperLib::clipperException&) {
    return false;
  }
  return true;
}

int kdAcdbPolyGon::CreateToPolyline(AcDbObjectIdArray& ids, const AcGeVector2d& shift) const {
  if (IsEmpty()) return 0;
  Paths pieces;
  try {
    // The stored list does not say which hole belongs to which outline. A union of the polygon
    // with nothing gives the same area as a tree: outlines at the top, holes below them, islands
    // below the holes.
    ClipperLib::PolyTree tree;
    {
      ClipperCall call(PointCount(P(m_paths)));
      ClipperLib::Clipper c;
      call.Run([&] {
        c.AddPaths(P(m_paths), ClipperLib::ptSubject, true);
        c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      });
      call.Finish();
    }
    // Outer contours at every depth (islands inside holes included).
    std::vector<const ClipperLib::PolyNode*> stack(tree.Childs.begin(), tree.Childs.end());
    while (!stack.empty()) {
      const ClipperLib::PolyNode* outer = stack.back();
      stack.pop_back();
      HoleFreePieces(outer, pieces);
      for (const ClipperLib::PolyNode* hole : outer->Childs)
        for (const ClipperLib::PolyNode* island : hole->Childs) stack.push_back(island);
    }
    // Unions of touching shadows can leave repeated points and zero-width
    // spikes (a vertex whose two edges run back on each other): drop them.
    ClipperCall call(PointCount(pieces));
    call.Run([&] { ClipperLib::CleanPolygons(pieces); });
    call.Finish();
  } catch (const ClipperLib::clipperException&) {
    return -1;
  }
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return 0;
  AcDbBlockTable* bt = nullptr;
  if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbBlockTableRecord* ms = nullptr;
  Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
  bt->close();
  if (es != Acad::eOk) return 0;
  int made = 0;
  for (const Path& piece : pieces) {
    if (piece.size() < 3) continue;
    AcDbPolyline* pl = new AcDbPolyline((unsigned)piece.size());
    // The shift is added after the return to drawing units, so it is neither rounded to the grid
    // nor bound by its range.
    for (size_t i = 0; i < piece.size(); ++i)
      pl->addVertexAt((unsigned)i, AcGePoint2d(ToReal(piece[i].X) + shift.x, ToReal(piece[i].Y) + shift.y));
    pl->setDatabaseDefaults(db);
    pl->setElevation(m_z);
    pl->setClosed(true);
    AcDbObjectId id;
    // A polyline the database refused still belongs to this function and is deleted; an accepted
    // one is only closed.
    if (ms->appendAcDbEntity(id, pl) != Acad::eOk) {
      delete pl;
      continue;
    }
    pl->close();
    ids.append(id);
    ++made;
  }
  ms->close();
  return made;
}

bool kdAcdbPolyGon::IsEmpty() const { return P(m_paths).empty(); }

double kdAcdbPolyGon::Area() const {
  double a = 0;
  // Clipper's area is signed, so clockwise holes subtract themselves: a 10 by 10 square with a 2
  // by 2 hole gives 100 - 4 = 96. The sum is in square grid steps, hence the division by the scale
  // twice.
  for (const Path& p : P(m_paths)) a += ClipperLib::Area(p);
  return a / (kScale * kScale);
}

int kdAcdbPolyGon::NumContours() const { return (int)P(m_paths).size(); }

void kdAcdbPolyGon::GetContour(int index, AcGePoint3dArray& pts) const {
  pts.setLogicalLength(0);
  if (index < 0 || index >= NumContours()) return;
  for (const IntPoint& p : P(m_paths)[index]) pts.append(AcGePoint3d(ToReal(p.X), ToReal(p.Y), m_z));
}

bool kdAcdbPolyGon::IsHole(int index) const {
  if (index < 0 || index >= NumContours()) return false;
  return !ClipperLib::Orientation(P(m_paths)[index]);
}
