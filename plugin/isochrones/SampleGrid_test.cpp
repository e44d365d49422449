/*
 * Checks the node grid and the line clipping on small sites whose results can be worked out by
 * hand. The grid tests build their records in memory, since the grid reads just outline, base and
 * height. The clipping tests put real entities into the drawing and read the records back from
 * them, because crossings and containment go through the entity id. Each test sets up its own host
 * fixture before touching the drawing.
 */
#include "SampleGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestDrawing.h"
#include "acedhost.h"
#include "dbents.h"

using namespace engine_test;

namespace {

AcGePoint3dArray Points(std::initializer_list<AcGePoint3d> list) {
  AcGePoint3dArray a;
  for (const AcGePoint3d& p : list) a.append(p);
  return a;
}

// The record has no entity behind it, so it suits BuildSampleGrid but not the clipping. The
// outline is four corners without a repeated closing point.
CBuildingRecord Footprint(double x0, double y0, double x1, double y1, double base, double height) {
  CBuildingRecord b;
  b.m_outline = Points({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
  b.m_dBase = base;
  b.m_dHeight = height;
  return b;
}

// A failed read is reported here, but the test goes on with the record as it is.
CBuildingRecord Read(AcDbObjectId id) {
  CBuildingRecord b;
  EXPECT_TRUE(b.ReadFromEntity(id));
  return b;
}

AcGeLineSeg2d Seg(double x0, double y0, double x1, double y1) {
  return AcGeLineSeg2d(AcGePoint2d(x0, y0), AcGePoint2d(x1, y1));
}

// Describes a slot that the grid never placed: at the origin, with row and column -1.
bool IsDefault(const CSamplePoint& p) {
  return p.m_pt.isEqualTo(AcGePoint3d::kOrigin) && p.m_nRow == -1 && p.m_nCol == -1;
}

}  // namespace

TEST(SampleGrid, WindowPlacesNodesInsideTheBox) {
  kdhost::HostFixture host;
  // The slots field is the row's size, columns the part that was filled. For the box (0,0) to
  // (3,2) the nodes start at 1: x = 1 and 2 fit below 3 while three slots are reserved, and y = 1
  // alone fits below 2, giving one row.
  struct Case {
    AcGePoint3d a, b;
    int rows, columns, slots;
    double firstX, firstY;
  } cases[] = {
      {{0.5, 0.5, 0}, {3.5, 2.5, 0}, 2, 3, 3, 1, 1},
      {{0, 0, 0}, {3, 2, 0}, 1, 2, 3, 1, 1},  // no node on the box edges
      {{-2.5, -1.5, 0}, {0.5, 1.5, 0}, 3, 3, 3, -2, -1},  // negative box covered whole
      {{-3, -2, 0}, {0, 0, 0}, 1, 2, 3, -2, -1},  // no node on negative edges either
      {{3, 2, 0}, {0, 0, 0}, 1, 2, 3, 1, 1},  // corners in any order
      {{0.5, 0.5, 0}, {0.9, 3.5, 0}, 3, 0, 1, 0, 0},  // no column below maxX
  };
  for (const Case& c : cases) {
    CSampleGrid grid;
    CBuildingRecordArray none;
    // Starting from -7 shows that both counts are really written.
    int rows = -7, columns = -7;
    ASSERT_TRUE(BuildSampleGrid(4, 1.0, Points({c.a, c.b}), none, grid, rows, columns, 0));
    EXPECT_EQ(c.rows, rows) << c.a.x;
    EXPECT_EQ(c.columns, columns) << c.a.x;
    ASSERT_EQ(c.rows, grid.GetSize());
    for (int i = 0; i < rows; ++i) {
      ASSERT_EQ(c.slots, grid[i].GetSize());
      for (int j = 0; j < c.slots; ++j) {
        const CSamplePoint& p = grid[i][j];
        // Slots past the last column must be untouched, as with the 0.5 to 0.9 box, which has one
        // slot and no column.
        if (j >= columns) {
          EXPECT_TRUE(IsDefault(p)) << i << "," << j;
          continue;
        }
        EXPECT_TRUE(p.m_pt.isEqualTo(AcGePoint3d(c.firstX + j, c.firstY + i, 0), AcGeTol()))
            << i << "," << j;
        EXPECT_EQ(i, p.m_nRow);
        EXPECT_EQ(j, p.m_nCol);
        // The builder assigns no index, so the default must survive.
        EXPECT_EQ(-1, p.m_nIndex);
      }
    }
  }
}

// The first row would lie at y = 1, which is not below the box's top of 1. That is a valid empty
// result, so the answer is true with both counts 0.
TEST(SampleGrid, EmptyBoxGivesNoRows) {
  kdhost::HostFixture host;
  CSampleGrid grid;
  CBuildingRecordArray none;
  int rows = -1, columns = -1;
  ASSERT_TRUE(BuildSampleGrid(4, 1.0, Points({{0.2, 0.2, 0}, {3, 1, 0}}), none, grid, rows,
                              columns, 0));
  EXPECT_EQ(0, rows);
  EXPECT_EQ(0, columns);
  EXPECT_EQ(0, grid.GetSize());
}

TEST(SampleGrid, PolygonBoundaryLeavesOutsideNodesUnanalysed) {
  kdhost::HostFixture host;
  CBuildingRecordArray none;
  CSampleGrid grid;
  int rows = 0, columns = 0;
  // A right triangle (0,0) (4,0) (0,4) as four points (closing vertex repeated).
  AcGePoint3dArray tri = Points({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 0}});
  // The box from 0 to 4 gives nodes 1 to 3 both ways. The slanted side is x + y = 4, so (1,1) and
  // (2,1) are inside and (3,1) lies right on it.
  ASSERT_TRUE(BuildSampleGrid(1, 1.0, tri, none, grid, rows, columns, 0));
  ASSERT_EQ(3, rows);
  ASSERT_EQ(3, columns);
  EXPECT_EQ(0, grid[0][0].m_nRow);  // (1,1)
  EXPECT_EQ(1, grid[0][1].m_nCol);  // (2,1)
  EXPECT_EQ(-1, grid[0][2].m_nRow);  // (3,1) on the boundary counts as outside
  EXPECT_EQ(-1, grid[1][2].m_nRow);  // (3,2) outside
  EXPECT_EQ(-1, grid[2][2].m_nCol);  // (3,3) outside
  // An unanalysed node still knows its place.
  EXPECT_TRUE(grid[2][2].m_pt.isEqualTo(AcGePoint3d(3, 3, 0)));

  // Three points or fewer have no enclosing rectangle.
  CSampleGrid g2;
  EXPECT_FALSE(BuildSampleGrid(2, 1.0, Points({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}), none, g2, rows,
                               columns, 0));
  // A spacing of 0 is refused even though the window itself is valid.
  EXPECT_FALSE(BuildSampleGrid(4, 0.0, Points({{0, 0, 0}, {4, 4, 0}}), none, g2, rows, columns, 0));
}

// The footprint from (1.5, 0.5) to (2.5, 1.5) covers the node (2,1) alone, which is grid[0][1];
// its neighbours must stay analysed in each case. The offsets of 5e-6 and 1e-4 lie on either side
// of the band's 1e-5 tolerance.
TEST(SampleGrid, BuildingsCutOutNodesOnlyWhenThePlaneIsInTheirBand) {
  kdhost::HostFixture host;
  const double h = 3;  // plane height in metres, unit scale 1
  struct Case {
    double base, height;
    bool analysed;
  } cases[] = {
      {0, 10, false},          {3, 10, false},  // base on the plane
      {3 + 5e-6, 10, false},   {0, 3 - 5e-6, false},
      {3 + 1e-4, 10, true},    {0, 3 - 1e-4, true},  // wholly above / below
  };
  for (const Case& c : cases) {
    CBuildingRecordArray buildings;
    buildings.Add(Footprint(1.5, 0.5, 2.5, 1.5, c.base, c.height));
    CSampleGrid grid;
    int rows = 0, columns = 0;
    ASSERT_TRUE(BuildSampleGrid(4, 1.0, Points({{0.5, 0.5, 0}, {3.5, 2.5, 0}}), buildings, grid,
                                rows, columns, h));
    EXPECT_EQ(c.analysed, grid[0][1].m_nRow != -1) << c.base << " " << c.height;
    EXPECT_EQ(c.analysed ? 1 : -1, grid[0][1].m_nCol);
    EXPECT_EQ(0, grid[0][0].m_nRow);
    EXPECT_EQ(1, grid[1][1].m_nRow);
  }
  // A node on a building outline counts as inside.
  CBuildingRecordArray edge;
  // The nodes (2,1) and (3,1) lie on this footprint's top side y = 1, the first of them at a
  // corner, while (1,1) is clear of it.
  edge.Add(Footprint(2, 0, 4, 1, 0, 10));
  CSampleGrid grid;
  int rows = 0, columns = 0;
  ASSERT_TRUE(BuildSampleGrid(4, 1.0, Points({{0.5, 0.5, 0}, {3.5, 2.5, 0}}), edge, grid, rows,
                              columns, h));
  EXPECT_EQ(-1, grid[0][1].m_nRow);
  EXPECT_EQ(-1, grid[0][2].m_nRow);
  EXPECT_EQ(0, grid[0][0].m_nRow);
}

namespace {
struct Piece {
  double x0, y0, x1, y1;
};
// Order and direction of the pieces both count. The size is asserted first so that got[i] stays in
// range; a failure there leaves this helper, not the calling test.
void ExpectPieces(const CLineSeg2dArray& got, std::initializer_list<Piece> want, double tol,
                  const char* what) {
  ASSERT_EQ((INT_PTR)want.size(), got.GetSize()) << what;
  int i = 0;
  for (const Piece& w : want) {
    EXPECT_NEAR(w.x0, got[i].startPoint().x, tol) << what << " " << i;
    EXPECT_NEAR(w.y0, got[i].startPoint().y, tol) << what << " " << i;
    EXPECT_NEAR(w.x1, got[i].endPoint().x, tol) << what << " " << i;
    EXPECT_NEAR(w.y1, got[i].endPoint().y, tol) << what << " " << i;
    ++i;
  }
}
// Answers -999 when the polyline cannot be opened, a value no test expects, so the comparison
// fails visibly.
double Elevation(AcDbObjectId id) {
  AcDbPolyline* pl = nullptr;
  if (acdbOpenObject(pl, id, AcDb::kForRead) != Acad::eOk) return -999;
  double e = pl->elevation();
  pl->close();
  return e;
}
}  // namespace

TEST(SampleGrid, NetworkLinesStopAtBuildingsInTheBand) {
  kdhost::HostFixture host;
  CBuildingRecordArray buildings;
  AcDbObjectId box = AddBox(2, 2, 4, 4, 1.5, 10);
  buildings.Add(Read(box));
  buildings.Add(Read(AddBox(6, 2, 8, 4, 20, 10)));  // above the plane
  // This line crosses y = 3 at x = 10, yet the last piece below must run on to 12: an entity that
  // is neither circle nor lightweight polyline yields no crossings.
  AcDbObjectId line = AddLine({10, 0, 1}, {10, 9, 3}, 5, engine_names::kBuildingLayer);
  buildings.Add(Read(line));  // never cuts

  CLineSeg2dArray pieces;
  // The crossings at 2 and 4 split the segment into spans with midpoints 1, 3 and 8; the one at 3
  // lies in the box and is dropped.
  EXPECT_EQ(2, ClipSegmentByBuildings(Seg(0, 3, 12, 3), buildings, pieces, 2));
  ExpectPieces(pieces, {{0, 3, 2, 3}, {4, 3, 12, 3}}, 1e-9, "horizontal");
  EXPECT_DOUBLE_EQ(1.5, Elevation(box));  // elevation put back
  AcDbLine* sloped = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(sloped, line, AcDb::kForRead));
  EXPECT_EQ(1.0, sloped->startPoint().z);  // ends at two heights kept as they were
  EXPECT_EQ(3.0, sloped->endPoint().z);
  sloped->close();

  // The list is emptied before each call because the clipping appends to it and answers the total.
  pieces.RemoveAll();
  EXPECT_EQ(1, ClipSegmentByBuildings(Seg(0, 5, 12, 5), buildings, pieces, 2));
  ExpectPieces(pieces, {{0, 5, 12, 5}}, 0, "clear of everything");

  pieces.RemoveAll();
  // The first building reaches from 1.5 to 11.5 and the second starts at 20, so a plane at 15
  // passes between them.
  EXPECT_EQ(1, ClipSegmentByBuildings(Seg(0, 3, 12, 3), buildings, pieces, 15));
  ExpectPieces(pieces, {{0, 3, 12, 3}}, 0, "plane above the first building");

  // |dx| = |dy|: the crossings are sorted by y, so the pieces run upwards
  // whatever the segment's direction.
  pieces.RemoveAll();
  // The segment meets the box at the corners (4,2) and (2,4). Its middle span has the midpoint
  // (3,3), inside the box, so the two outer spans remain.
  EXPECT_EQ(2, ClipSegmentByBuildings(Seg(6, 0, 0, 6), buildings, pieces, 2));
  ExpectPieces(pieces, {{6, 0, 4, 2}, {2, 4, 0, 6}}, 1e-9, "diagonal");
}

TEST(SampleGrid, CircularBuildingsAreCutAtTheirChords) {
  kdhost::HostFixture host;
  AcDbCircle* c = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10);
  c->setThickness(10);
  CBuildingRecordArray buildings;
  buildings.Add(Read(AddEntity(c, engine_names::kBuildingLayer)));
  CLineSeg2dArray pieces;
  // y = 0 meets the division points at angles 0 and pi exactly; y = 5 crosses
  // chords between the points at 18 and 36 degrees (and 144, 162).
  EXPECT_EQ(2, ClipSegmentByBuildings(Seg(-20, 5, 20, 5), buildings, pieces, 1));
  double a = 18 * M_PI / 180, b = 36 * M_PI / 180;
  AcGePoint2d p(10 * std::cos(a), 10 * std::sin(a)), q(10 * std::cos(b), 10 * std::sin(b));
  // Finds where y = 5 meets the straight chord between the two division points, about 8.537.
  double xChord = p.x + (5 - p.y) * (q.x - p.x) / (q.y - p.y);
  // The true circle would be met at about 8.660. The check makes sure the two differ by far more
  // than the tolerance used below, so that cutting at the circle itself would fail the test.
  ASSERT_LT(xChord, std::sqrt(75.0) - 1e-3);  // inside the true circle
  ExpectPieces(pieces, {{-20, 5, -xChord, 5}, {xChord, 5, 20, 5}}, 1e-6, "circle");

  AcGePoint2dArray crossings;
  // The point put in beforehand shows that crossings are added to the list and that the answer is
  // its whole length: one old point and two new ones.
  crossings.append(AcGePoint2d(99, 99));
  EXPECT_EQ(3, CrossCircleOutline(Seg(-20, 5, 20, 5), buildings[0].m_id, crossings));
}

TEST(SampleGrid, PolylinePiecesAndCrossings) {
  kdhost::HostFixture host;
  // A square whose top edge bulges out as a half circle of radius 1.
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(2, 0));
  // A bulge of 1 makes the side from (2,2) to (0,2) a half circle about (1,2), with its top at
  // (1,3).
  pl->addVertexAt(2, AcGePoint2d(2, 2), 1.0);
  pl->addVertexAt(3, AcGePoint2d(0, 2));
  pl->setClosed(true);
  AcDbObjectId id = AddEntity(pl, "0");
  COutlinePieceArray pieces;
  ASSERT_TRUE(SplitPolylinePieces(id, pieces));
  ASSERT_EQ(4, pieces.GetSize());
  EXPECT_EQ(0, pieces[0].m_nKind);
  EXPECT_EQ(1, pieces[2].m_nKind);
  EXPECT_TRUE(pieces[2].m_arc.center().isEqualTo(AcGePoint2d(1, 2)));

  AcGePoint2dArray crossings;
  // The line x = 1 meets the bottom side at (1,0) and the arc at (1,3). The full circle would also
  // be met at (1,1), but that point is not on the arc, so the count is 2.
  EXPECT_EQ(2, CrossPolylineOutline(Seg(1, -1, 1, 5), id, crossings));
  EXPECT_NEAR(3.0, std::max(crossings[0].y, crossings[1].y), 1e-9);  // arc top
  COutlinePiece other;
  // An unknown kind answers 0 and must leave the two earlier crossings in place.
  other.m_nKind = 2;
  EXPECT_EQ(0, CrossOutlinePiece(Seg(1, -1, 1, 5), other, crossings));
  EXPECT_EQ(2, crossings.length());

  // Not a lightweight polyline, or no entity at all.
  AcDbObjectId line = AddLine({0, 0, 0}, {1, 1, 0}, 0, "0");
  EXPECT_FALSE(SplitPolylinePieces(line, pieces));
  // The four pieces of the square are gone, since even a refused split empties the list first.
  EXPECT_EQ(0, pieces.GetSize());
  EXPECT_FALSE(SplitPolylinePieces(AcDbObjectId(), pieces));
  EXPECT_EQ(2, crossings.length());
  // The answer is 0 for an entity that cannot be split, although the list still holds two points.
  EXPECT_EQ(0, CrossPolylineOutline(Seg(0, 0, 1, 1), line, crossings));
}
