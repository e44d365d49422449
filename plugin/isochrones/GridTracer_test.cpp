#include "GridTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TamberNames.h"
#include "acedhost.h"
#include "dbents.h"
#include "razod60.h"

namespace {

typedef std::vector<std::vector<int>> Values;

// Node (i, j) at (j, i); -1 marks a node that is not analysed. The total and
// the longest lit minutes are set from their own tables (the longest one
// defaults to the total).
struct Grid {
  CSampleGrid grid;
  int rows = 0, columns = 0;
  CUIntArray colours;
  CLevelIdArray levels;

  explicit Grid(const Values& total, const Values& longest = Values(), int levelCount = 24) {
    rows = (int)total.size();
    columns = (int)total[0].size();
    for (int i = 0; i < rows; ++i) {
      CSampleRow row;
      row.SetSize(columns);
      for (int j = 0; j < columns; ++j) {
        CSamplePoint& p = row[j];
        p.m_pt.set(j, i, 0);
        if (total[i][j] < 0) continue;
        p.m_nRow = i;
        p.m_nCol = j;
        p.m_nTotalLit = total[i][j];
        p.m_nLongestLit = longest.empty() ? total[i][j] : longest[i][j];
      }
      grid.Add(row);
    }
    for (int h = 0; h < 24; ++h) colours.Add(100 + h);
    levels.SetSize(levelCount);
  }
  bool Trace(int i, int j, int interval = 60, int selector = kSelectorTotal) {
    return TraceGridIsochrones(&grid[i][j], selector, interval, &colours, &grid, rows, columns,
                               &levels);
  }
  void TraceAll(int interval = 60) {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) Trace(i, j, interval);
  }
  int Count(int li) const { return levels[li].length(); }
};

struct Seg {
  double x0, y0, x1, y1;
};

struct Line {
  AcGePoint3d a, b;
  int colour = -1;
  CString layer;
};

Line ReadLine(AcDbObjectId id) {
  Line l;
  AcDbLine* line = nullptr;
  if (acdbOpenObject(line, id, AcDb::kForRead) != Acad::eOk) return l;
  l.a = line->startPoint();
  l.b = line->endPoint();
  l.colour = line->colorIndex();
  line->close();
  GetEntData(id, 8, l.layer);
  return l;
}

// The level's lines, in drawing order, against the expected ends.
void ExpectLines(const AcDbObjectIdArray& ids, std::initializer_list<Seg> want, const char* what) {
  ASSERT_EQ((int)want.size(), ids.length()) << what;
  int k = 0;
  for (const Seg& s : want) {
    Line l = ReadLine(ids[k]);
    EXPECT_TRUE(l.a.isEqualTo(AcGePoint3d(s.x0, s.y0, 0), AcGeTol()) &&
                l.b.isEqualTo(AcGePoint3d(s.x1, s.y1, 0), AcGeTol()))
        << what << " #" << k << ": (" << l.a.x << "," << l.a.y << ")-(" << l.b.x << "," << l.b.y
        << ")";
    ++k;
  }
}

}  // namespace

TEST(GridTracer, DrawnLinesCarryLayerHourColourAndLevel) {
  kdhost::HostFixture host;
  for (int selector : {kSelectorTotal, kSelectorLongest}) {
    CIsochroneSegment seg = {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 2, 0), selector, 150, 7};
    AcDbObjectId id = DrawIsochroneSegment(seg);
    Line l = ReadLine(id);
    EXPECT_EQ(7, l.colour);
    EXPECT_STREQ(KD_RZ_SML, l.layer);
    int level = -1, other = -1;
    EXPECT_TRUE(GetXdata(id, TAMBER_MAPLINE, selector, 1070, level));
    EXPECT_EQ(150, level);
    EXPECT_FALSE(GetXdata(id, TAMBER_MAPLINE, 10701 + 10702 - selector, 1070, other));
  }
}

TEST(GridTracer, InterpolatesFromTheLowerEnd) {
  const AcGePoint3d p1(0, 0, 0), p2(4, 0, 0);
  struct Case {
    int level, w1, w2;
    bool ok;
    double x;
  } cases[] = {
      {60, 0, 120, true, 2},   {30, 0, 120, true, 1},   {120, 0, 120, true, 4},  // on p2
      {90, 120, 60, true, 2},  {60, 120, 60, true, 4},  {120, 120, 60, true, 0},
      {130, 0, 120, false, 0}, {59, 60, 120, false, 0}, {60, 60, 60, false, 0},
  };
  for (const Case& c : cases) {
    AcGePoint3d out(-9, -9, -9);
    EXPECT_EQ(c.ok, InterpolateLevelPoint(c.level, p1, p2, c.w1, c.w2, out)) << c.level;
    if (c.ok) {
      EXPECT_TRUE(out.isEqualTo(AcGePoint3d(c.x, 0, 0), AcGeTol())) << c.level << " " << out.x;
    }
  }
  // A level equal to the second end's value gives that end exactly.
  AcGePoint3d odd(0.1, 0.7, 0), out;
  ASSERT_TRUE(InterpolateLevelPoint(50, AcGePoint3d(3.3, 1.9, 0), odd, 120, 50, out));
  EXPECT_EQ(odd.x, out.x);
  EXPECT_EQ(odd.y, out.y);
}

TEST(GridTracer, ClosestPairTakesTheFirstOfEqualDistancesAndRefusesTouchingLists) {
  AcGePoint3dArray a, b;
  AcGePoint3d p, q;
  EXPECT_FALSE(TakeClosestCrossingPair(a, b, p, q));
  a.append(AcGePoint3d(0, 0, 0));
  a.append(AcGePoint3d(0, 2, 0));
  b.append(AcGePoint3d(1, 2, 0));
  b.append(AcGePoint3d(1, 0, 0));
  ASSERT_TRUE(TakeClosestCrossingPair(a, b, p, q));
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(q.isEqualTo(AcGePoint3d(1, 0, 0)));
  ASSERT_EQ(1, a.length());
  ASSERT_EQ(1, b.length());
  EXPECT_TRUE(a[0].isEqualTo(AcGePoint3d(0, 2, 0)));

  b.append(AcGePoint3d(5e-6, 2, 0));  // touches a's remaining point
  EXPECT_FALSE(TakeClosestCrossingPair(a, b, p, q));
  EXPECT_EQ(1, a.length());
  EXPECT_EQ(2, b.length());
}

TEST(GridTracer, ConnectionsAreMarkedBySector) {
  const double e = 1e-6;
  struct Case {
    double angle;
    int mine, theirs;  // mark lists 1..9, 0 for none
  } cases[] = {
      {0, 3, 7},
      {0.5, 2, 6},
      {M_PI / 2 - e, 2, 6},  // just below north falls into north-east
      {M_PI / 2, 1, 5},
      {M_PI / 2 + 5e-5, 1, 5},
      {2.0, 8, 4},
      {M_PI, 7, 3},
      {4.0, 6, 2},
      {3 * M_PI / 2, 5, 1},
      {5.5, 4, 8},
  };
  for (const Case& c : cases) {
    CSamplePoint node, nb;
    AcGePoint3d from(10, 10, 0), to(10 + 3 * std::cos(c.angle), 10 + 3 * std::sin(c.angle), 0);
    EXPECT_FALSE(MarkConnection(node, nb, from, to, 120)) << c.angle;
    for (int n = 1; n <= 9; ++n) {
      EXPECT_EQ(n == c.mine ? 1 : 0, node.m_lists[n - 1].GetSize()) << c.angle << " " << n;
      EXPECT_EQ(n == c.theirs ? 1 : 0, nb.m_lists[n - 1].GetSize()) << c.angle << " " << n;
    }
    EXPECT_TRUE(MarkConnection(node, nb, from, to, 120)) << c.angle;
    EXPECT_FALSE(MarkConnection(node, nb, from, to, 60)) << c.angle;  // another level
    // The way back from the neighbour is known too.
    EXPECT_TRUE(MarkConnection(nb, node, to, from, 120)) << c.angle;
  }
}

TEST(GridTracer, NodeBelowAllNeighboursGetsDiamondsOncePerLevel) {
  kdhost::HostFixture host;
  // Centre 30 minutes; east, west, north and south as given, corners 150.
  struct Case {
    int e, w, s, n;  // (1,2) (1,0) (0,1) (2,1)
    int selector;
    int at60, at120;
  } cases[] = {
      {150, 150, 150, 150, kSelectorTotal, 4, 4},
      {150, 150, 90, 150, kSelectorTotal, 4, 2},  // 120 only crosses E, W and the north link
      {150, 150, 150, 150, kSelectorLongest, 4, 4},
  };
  for (const Case& c : cases) {
    Values v = {{150, c.s, 150}, {c.w, 30, c.e}, {150, c.n, 150}};
    Values zero(3, std::vector<int>(3, 0));
    Grid g(c.selector == kSelectorLongest ? zero : v, c.selector == kSelectorLongest ? v : Values());
    ASSERT_TRUE(g.Trace(1, 1, 60, c.selector));
    EXPECT_EQ(0, g.Count(0));
    EXPECT_EQ(c.at60, g.Count(1));
    EXPECT_EQ(c.at120, g.Count(2));
    EXPECT_EQ(0, g.Count(3));
    for (int li = 1; li <= 2; ++li)
      for (int k = 0; k < g.Count(li); ++k) {
        int level = -1;
        EXPECT_TRUE(GetXdata(g.levels[li][k], TAMBER_MAPLINE, c.selector, 1070, level));
        EXPECT_EQ(li * 60, level);
        EXPECT_EQ(100 + li, ReadLine(g.levels[li][k]).colour);
      }
    // Visiting the node again draws nothing more.
    g.Trace(1, 1, 60, c.selector);
    EXPECT_EQ(c.at60, g.Count(1));
    EXPECT_EQ(c.at120, g.Count(2));
  }
  // The full diamond at 60: E-N, E-S, W-N, W-S with N = link to row i-1.
  Grid g({{150, 150, 150}, {150, 30, 150}, {150, 150, 150}});
  g.Trace(1, 1);
  ExpectLines(g.levels[1],
              {{1.25, 1, 1, 0.75}, {1.25, 1, 1, 1.25}, {0.75, 1, 1, 0.75}, {0.75, 1, 1, 1.25}},
              "diamond");
}

TEST(GridTracer, ZeroNodesTraceLevelZeroThroughTheirPositions) {
  kdhost::HostFixture host;
  Grid g({{0, 0, 0}, {120, 120, 120}});
  g.TraceAll();
  ExpectLines(g.levels[0], {{0, 0, 1, 0}, {1, 0, 2, 0}}, "level 0");
  ExpectLines(g.levels[1], {{0, 0.5, 1, 0.5}, {1, 0.5, 2, 0.5}}, "level 60");
  ExpectLines(g.levels[2], {{0, 1, 1, 1}, {1, 1, 2, 1}}, "level 120 on the nodes");
  EXPECT_EQ(0, g.Count(3));
  EXPECT_EQ(100, ReadLine(g.levels[0][0]).colour);
  EXPECT_EQ(102, ReadLine(g.levels[2][0]).colour);
}

TEST(GridTracer, ZeroLineTakesADiagonalOnlyWhereNoLinkQualifies) {
  kdhost::HostFixture host;
  // Zeros on the diagonal, 120 off it.
  Grid g({{0, 120}, {120, 0}});
  ASSERT_TRUE(g.Trace(0, 0));
  ExpectLines(g.levels[0], {{0, 0, 1, 1}}, "diagonal");
  // A zero link neighbour found to the east: the zero node to the north-east
  // gets no diagonal although it borders a positive node.
  Grid h({{120, 120, 120}, {0, 0, 120}, {0, 0, 120}});
  ASSERT_TRUE(h.Trace(1, 0));
  ExpectLines(h.levels[0], {{0, 1, 1, 1}}, "link only");
}

TEST(GridTracer, ConnectionCrossingALowerNodesLinkIsNotDrawn) {
  kdhost::HostFixture host;
  // The 60 line from (0, 0.5) may go to (0.5, 1) but not across the link
  // (0,0)-(1,1) to (1.5, 0).
  Grid g({{0, 0, 120}, {120, 0, 120}});
  ASSERT_TRUE(g.Trace(0, 0));
  ExpectLines(g.levels[1], {{0, 0.5, 0.5, 1}}, "level 60");
  ExpectLines(g.levels[0], {{0, 0, 1, 0}}, "level 0");
}

TEST(GridTracer, TwoSidedNeighbourGetsTwoParallelConnections) {
  kdhost::HostFixture host;
  Grid g({{120, 120}, {0, 0}, {120, 120}});
  ASSERT_TRUE(g.Trace(1, 0));
  ExpectLines(g.levels[0], {{0, 1, 1, 1}}, "level 0");
  ExpectLines(g.levels[1], {{0, 0.5, 1, 0.5}, {0, 1.5, 1, 1.5}}, "level 60");
  ExpectLines(g.levels[2], {{0, 0, 1, 0}, {0, 2, 1, 2}}, "level 120");
  // One east mark per level (0, 60, 120): the parallel one is not marked.
  EXPECT_EQ(3, g.grid[1][0].m_lists[2].GetSize());
  EXPECT_EQ(3, g.grid[1][1].m_lists[6].GetSize());
}

TEST(GridTracer, RefusesNodesWithoutWorkAndStopsAtTheLevelTable) {
  kdhost::HostFixture host;
  Grid g({{-1, 70}, {60, 60}});
  EXPECT_FALSE(g.Trace(0, 0));      // not analysed
  EXPECT_FALSE(g.Trace(0, 1));      // no higher neighbour
  EXPECT_FALSE(g.Trace(1, 1));      // 70 is in the band of 60
  EXPECT_TRUE(g.Trace(1, 1, 10));   // but not with an interval of 10
  EXPECT_EQ(0, g.Count(7));  // the 70 crossing has no lower neighbour to join

  // A table of two entries holds levels 0 and 60: 60 is drawn, 120 stops the node.
  Grid small({{150, 150, 150}, {150, 30, 150}, {150, 150, 150}}, Values(), 2);
  EXPECT_FALSE(small.Trace(1, 1));
  EXPECT_EQ(4, small.Count(1));
  // An empty table draws nothing, not even level 0.
  Grid none({{0, 120}, {120, 0}}, Values(), 0);
  EXPECT_FALSE(none.Trace(0, 0));
}
