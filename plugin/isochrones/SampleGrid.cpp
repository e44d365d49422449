/*
 * Lays a square grid of nodes over an analysis area, and cuts drawn lines where they run through
 * buildings. BuildSampleGrid bounds the area, checks the grid's size before laying anything, then
 * marks each node as analysed or not. ClipSegmentByBuildings gathers the crossings with the
 * outlines, sorts them along the segment and keeps the spans whose midpoint lies outside. Both
 * skip buildings whose height band misses the plane. The grid works from the outlines stored in
 * the records, while the clipping reads the drawing entities through the records' ids.
 */
#include "SampleGrid.h"

#include <cmath>
#include <vector>

#include "EntityEditing.h"
#include "SamplePoints.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "dbents.h"
#include "razod60.h"

namespace {

const double kBandTol = 1e-5;

// The axis-parallel rectangle around the points as a closed five-point ring
// (corners from the lower left, anticlockwise); empty for three points or fewer.
void EnclosingRectangle(const AcGePoint3dArray& points, AcGePoint3dArray& ring) {
  ring.removeAll();
  if (points.length() <= 3) return;
  double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (int i = 1; i < points.length(); ++i) {
    x0 = std::min(x0, points[i].x), x1 = std::max(x1, points[i].x);
    y0 = std::min(y0, points[i].y), y1 = std::max(y1, points[i].y);
  }
  ring.append(AcGePoint3d(x0, y0, 0));
  ring.append(AcGePoint3d(x1, y0, 0));
  ring.append(AcGePoint3d(x1, y1, 0));
  ring.append(AcGePoint3d(x0, y1, 0));
  ring.append(AcGePoint3d(x0, y0, 0));
}

// Needs at least one point, since the first one seeds all four limits.
void ExtentOf(const AcGePoint3d* pts, int n, double& minX, double& maxX, double& minY,
              double& maxY) {
  minX = maxX = pts[0].x;
  minY = maxY = pts[0].y;
  for (int i = 1; i < n; ++i) {
    minX = std::min(minX, pts[i].x), maxX = std::max(maxX, pts[i].x);
    minY = std::min(minY, pts[i].y), maxY = std::max(maxY, pts[i].y);
  }
}

}  // namespace

// A piece counts as a line until its kind is set.
COutlinePiece::COutlinePiece() : m_nKind(0) {}

// Both ends belong to the band, with a little slack for rounding; h must be in the record's own
// units. With base 0 and height 3 - 5e-6 a plane at 3 is still inside, being 5e-6 above the top;
// with height 3 - 1e-4 it is outside.
bool IsPlaneInHeightBand(const CBuildingRecord& building, double h) {
  double b = building.m_dBase;
  double t = b + building.m_dHeight;
  return (h > b || std::fabs(h - b) < kBandTol) && (h < t || std::fabs(t - h) < kBandTol);
}

bool BuildSampleGrid(int boundaryKind, double spacing, const AcGePoint3dArray& boundary,
                     const CBuildingRecordArray& buildings, CSampleGrid& grid, int& rows,
                     int& columns, double planeHeightMetres, bool* tooLarge) {
  rows = 0;
  columns = 0;
  if (tooLarge) *tooLarge = false;
  // A spacing that is not positive would never leave the row loop.
  if (!(spacing > 0.0) || boundary.length() == 0) return false;
  // The records' heights are compared in drawing units, so the plane is converted first: at a unit
  // scale of 1000, 1.35 m becomes 1350.
  const double hg = planeHeightMetres * GetUnitScale();
  const bool polygon = boundaryKind != 4;

  double minX, maxX, minY, maxY;
  if (!polygon) {
    // The two corners may come in either order, because ExtentOf sorts out the smaller and larger
    // values.
    AcGePoint3d corners[2] = {boundary.first(), boundary.last()};
    ExtentOf(corners, 2, minX, maxX, minY, maxY);
  } else {
    AcGePoint3dArray ring;
    EnclosingRectangle(boundary, ring);
    if (ring.length() < 5) return false;
    // The ring's first three corners already hold both extremes of x and of y.
    ExtentOf(ring.asArrayPtr(), 3, minX, maxX, minY, maxY);
  }

  const double s = spacing;
  const double x0 = FirstGridNode(minX, s);
  const double y0 = FirstGridNode(minY, s);
  // Every row holds n slots; the rows run while below maxY. Both counts are
  // bounded, each on its own (a flat box makes the product 0), before they
  // are cast or laid.
  const double nx = std::fmax(0.0, std::trunc((maxX - x0) / s) + 1);
  const double ny = GridStepCount(y0, maxY, s);
  if (!SampleCountFits(nx) || !SampleCountFits(ny) || !SampleCountFits(nx * ny)) {
    if (tooLarge) *tooLarge = true;
    return false;
  }
  const int n = int(nx), rowLimit = int(ny);

  // Outline boxes (grown by more than the boundary band) of the buildings
  // that span the plane: a node outside a box is outside that outline.
  struct Box {
    INT_PTR index;
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  for (INT_PTR b = 0; b < buildings.GetSize(); ++b) {
    const AcGePoint3dArray& o = buildings[b].m_outline;
    if (!IsPlaneInHeightBand(buildings[b], hg)) continue;
    Box box{b, 0, 0, 0, 0};
    if (o.length() > 0) {
      ExtentOf(o.asArrayPtr(), o.length(), box.x0, box.x1, box.y0, box.y1);
      double grow = 1e-5 + 1e-9 * (std::fabs(box.x0) + std::fabs(box.x1) + std::fabs(box.y0) +
                                   std::fabs(box.y1));
      box.x0 -= grow, box.y0 -= grow, box.x1 += grow, box.y1 += grow;
    }
    boxes.push_back(box);
  }

  CSampleRow slots;
  // One row buffer serves the whole grid. It can hold a slot more than is placed: from 0 to 3 at
  // spacing 1 the first node is 1, so n is trunc(2) + 1 = 3, but the node at 3 fails x < maxX and
  // two columns result.
  slots.SetSize(n);
  int row = 0;
  for (double y = y0; y < maxY && row <= rowLimit; y += s, ++row) {
    // A break leaves no partial grid behind: rows, columns and grid are all emptied, and tooLarge
    // stays false, which tells this end apart from a grid that is too big.
    if (acedUsrBrk()) {
      grid.RemoveAll();
      rows = columns = 0;
      return false;
    }
    int col = 0;
    // x grows by repeated addition, so rounding could allow one step too many; col < n keeps the
    // index inside the row.
    for (double x = x0; x < maxX && col < n; x += s, ++col) {
      CSamplePoint& node = slots[col];
      // The position is written even for nodes that end up unanalysed, and the -1 marks must be
      // set again because the buffer still holds the previous row's numbers.
      node.m_pt.set(x, y, 0);
      node.m_nRow = -1;
      node.m_nCol = -1;
      // The two tests treat edges in opposite ways: a node on the boundary counts as outside
      // (false), one on a building outline as inside (true), so both go unanalysed. A window needs
      // no such test, as the loops already stay within its box.
      if (polygon && !kdPtInArea(node.m_pt, boundary, false)) continue;
      bool inBuilding = false;
      for (size_t b = 0; b < boxes.size() && !inBuilding; ++b) {
        const Box& box = boxes[b];
        if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) continue;
        inBuilding = kdPtInArea(node.m_pt, buildings[box.index].m_outline, true);
      }
      if (inBuilding) continue;
      node.m_nRow = row;
      node.m_nCol = col;
    }
    grid.Add(slots);
    // The x loop runs alike in each row, so the last row's count holds for all; without any row it
    // stays 0.
    columns = col;
  }
  rows = row;
  return true;
}

// Pieces are appended, so the answer counts whatever the list held before as well. Crossings of
// all buildings go into one list, which lets overlapping or touching footprints be handled by the
// midpoint test alone.
int ClipSegmentByBuildings(AcGeLineSeg2d segment, const CBuildingRecordArray& buildings,
                           CLineSeg2dArray& pieces, double planeHeight) {
  const AcGePoint2d start = segment.startPoint(), end = segment.endPoint();
  const double dx = std::fabs(start.x - end.x), dy = std::fabs(start.y - end.y);

  AcGePoint2dArray crossings;
  for (INT_PTR b = 0; b < buildings.GetSize(); ++b) {
    if (!IsPlaneInHeightBand(buildings[b], planeHeight)) continue;
    CString type;
    GetEntData(buildings[b].m_id, 0, type);
    if (type.CompareNoCase("CIRCLE") == 0)
      CrossCircleOutline(segment, buildings[b].m_id, crossings);
    else
      CrossPolylineOutline(segment, buildings[b].m_id, crossings);
  }
  // An uncrossed segment is kept whole and in its own direction.
  if (crossings.length() == 0) {
    pieces.Add(segment);
    return static_cast<int>(pieces.GetSize());
  }

  AcGePoint3dArray sorted;
  for (int i = 0; i < crossings.length(); ++i)
    sorted.append(AcGePoint3d(crossings[i].x, crossings[i].y, 0));
  sorted.append(AcGePoint3d(start.x, start.y, 0));
  sorted.append(AcGePoint3d(end.x, end.y, 0));
  // Sorting by the axis with the larger extent keeps the order sound: on a vertical segment all x
  // are equal and could not order the points. With equal extents y decides, so pieces may run
  // against the segment's direction.
  if (dx - dy > 0)
    KdUtils::PtbSortX(sorted);
  else
    KdUtils::PtbSortY(sorted);

  // No crossing lies between two neighbours in the sorted list, so the midpoint speaks for the
  // whole span.
  for (int i = 0; i + 1 < sorted.length(); ++i) {
    const AcGePoint3d& p = sorted[i];
    const AcGePoint3d& q = sorted[i + 1];
    AcGePoint3d mid((p.x + q.x) / 2, (p.y + q.y) / 2, 0);
    bool inside = false;
    for (INT_PTR b = 0; b < buildings.GetSize() && !inside; ++b) {
      if (!IsPlaneInHeightBand(buildings[b], planeHeight)) continue;
      const AcDbObjectId id = buildings[b].m_id;
      // The containment test reads the outline at elevation 0; the entity's
      // own elevation goes back afterwards. An entity whose points are not all
      // at one height could not be put back as it was, so it is left alone.
      AcGePoint3dArray pts;
      bool haveZ = DivideEntZ(id, pts, 2) && pts.length() > 0;
      // The heights must match exactly, because the single value pts[0].z is what gets written
      // back.
      for (int k = 1; k < pts.length() && haveZ; ++k) haveZ = pts[k].z == pts[0].z;
      if (haveZ) SetEntityElevation(id, 0);
      inside = IsPtInArea(mid, id);
      if (haveZ) SetEntityElevation(id, pts[0].z);
    }
    if (!inside) pieces.Add(AcGeLineSeg2d(AcGePoint2d(p.x, p.y), AcGePoint2d(q.x, q.y)));
  }
  return static_cast<int>(pieces.GetSize());
}

// The chords lie within the true circle, so a line is cut slightly inside it: at radius 10 the
// line y = 5 is cut at x of about 8.537, not 8.660. A division into fewer than three points
// answers 0 and leaves the list as it was.
int CrossCircleOutline(AcGeLineSeg2d segment, AcDbObjectId circle, AcGePoint2dArray& crossings) {
  AcGePoint3dArray pts;
  DividePlineAll(circle, pts, 20);
  if (pts.length() > 0 && !pts.last().isEqualTo(pts.first())) pts.append(pts.first());
  if (pts.length() < 3) return 0;
  for (int k = 0; k + 1 < pts.length(); ++k) {
    AcGeLineSeg2d chord(AcGePoint2d(pts[k].x, pts[k].y), AcGePoint2d(pts[k + 1].x, pts[k + 1].y));
    AcGePoint2d ip;
    if (segment.intersectWith(chord, ip)) crossings.append(ip);
  }
  return crossings.length();
}

// An entity that cannot be split answers 0, whatever the list already holds.
int CrossPolylineOutline(AcGeLineSeg2d segment, AcDbObjectId entity, AcGePoint2dArray& crossings) {
  COutlinePieceArray pieces;
  if (!SplitPolylinePieces(entity, pieces)) return 0;
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) CrossOutlinePiece(segment, pieces[i], crossings);
  return crossings.length();
}

// An arc can be met twice, so up to two points are added. A kind other than 0 or 1 adds nothing
// and answers 0 instead of the list's count.
int CrossOutlinePiece(AcGeLineSeg2d segment, COutlinePiece piece, AcGePoint2dArray& crossings) {
  if (piece.m_nKind == 0) {
    AcGePoint2d ip;
    if (segment.intersectWith(piece.m_line, ip)) crossings.append(ip);
  } else if (piece.m_nKind == 1) {
    int count = 0;
    AcGePoint2d p1, p2;
    if (piece.m_arc.intersectWith(segment, count, p1, p2)) {
      if (count >= 1) crossings.append(p1);
      if (count == 2) crossings.append(p2);
    }
  } else {
    return 0;
  }
  return crossings.length();
}

// The list is emptied first, so a refusal leaves no old pieces in it. Once the entity is open,
// each way out has to close it, or later attempts to open it for writing would fail.
bool SplitPolylinePieces(AcDbObjectId id, COutlinePieceArray& pieces) {
  pieces.RemoveAll();
  if (id.isNull() || id.isErased() || !id.isValid()) return false;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  AcDbPolyline* pl = AcDbPolyline::cast(ent);
  if (!pl) {
    ent->close();
    return false;
  }
  const unsigned n = pl->numVerts();
  for (unsigned i = 0; i < n; ++i) {
    AcDbPolyline::SegType type = pl->segType(i);
    // Segments of no length or without a shape give no piece, so piece numbers need not match
    // vertex numbers.
    if (type != AcDbPolyline::kLine && type != AcDbPolyline::kArc) continue;
    AcGePoint2d a, b;
    double bulge = 0.0;
    pl->getPointAt(i, a);
    // The modulo joins the last vertex to the first: with four vertices, i = 3 leads to vertex 0.
    pl->getPointAt((i + 1) % n, b);
    pl->getBulgeAt(i, bulge);
    COutlinePiece piece;
    if (type == AcDbPolyline::kLine) {
      piece.m_nKind = 0;
      piece.m_line.set(a, b);
    } else {
      piece.m_nKind = 1;
      piece.m_arc.set(a, b, bulge, true);
    }
    pieces.Add(piece);
  }
  ent->close();
  return true;
}
