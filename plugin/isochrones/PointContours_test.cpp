#include "PointContours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "SettingsFiles.h"
#include "TamberNames.h"
#include "acedhost.h"
#include "acutads.h"
#include "dbents.h"
#include "razod60.h"

namespace {

const char* const kPointLayer = "PTS";

int AllPoints() {
  resbuf* filter = acutBuildList(8, kPointLayer, RTNONE);
  ads_name ss;
  if (acedSSGet("X", nullptr, nullptr, filter, ss) == RTNORM) acedRetName(ss, RTPICKS);
  acutRelRb(filter);
  return RTNORM;
}

const TestLispFn kFns[] = {{"mapline", RunPointContours}, {"pts", AllPoints}};
AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void*) { return ServeLispTable(kFns, msg); }

// Every entity of the drawing erased.
void EraseAll() {
  ads_name ss;
  if (acedSSGet("X", nullptr, nullptr, nullptr, ss) != RTNORM) return;
  long n = 0;
  acedSSLength(ss, &n);
  for (long i = 0; i < n; ++i) {
    ads_name en;
    AcDbObjectId id;
    AcDbEntity* ent = nullptr;
    if (acedSSName(ss, i, en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk) continue;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
    ent->erase();
    ent->close();
  }
  acedSSFree(ss);
}

// The points' layer as a selection set.
struct Selection {
  ads_name name = {0, 0};
  Selection() {
    resbuf* filter = acutBuildList(8, kPointLayer, RTNONE);
    acedSSGet("X", nullptr, nullptr, filter, name);
    acutRelRb(filter);
  }
  ~Selection() { acedSSFree(name); }
};

struct Drawn {
  int level;
  double x0, y0, x1, y1;
};

class PointContoursTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kdhost::LoadApplication("contourtest", TestEntry)); }

  // A line ending at (x, y) (its group 11) carrying the minutes.
  void Add(double x, double y, int value, int key = 10701) {
    AddNewLayer(kPointLayer);
    AcDbLine* line = new AcDbLine(AcGePoint3d(x - 0.25, y - 0.25, 0), AcGePoint3d(x, y, 0));
    line->setLayer(kPointLayer);
    AcDbObjectId id;
    ASSERT_EQ(Acad::eOk, AddToDb(line, id));
    SetXdata(id, TAMBER_MAPLINE, key, 1070, value);
  }
  // Rows of values at y = row, x = column (-1: no point).
  void AddGrid(const std::vector<std::vector<int>>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        if (rows[r][c] >= 0) Add(double(c), double(r), rows[r][c]);
  }
  // Runs the LISP call; the symbol R gets its result.
  std::string Call(const std::string& args) {
    return m_host.Run("(setq r (mapline " + args + "))");
  }
  bool ResultIsT() {
    resbuf* rb = nullptr;
    if (acedGetSym("R", &rb) != RTNORM || rb == nullptr) return false;
    bool t = rb->restype == RTT;
    acutRelRb(rb);
    return t;
  }
  // The isochrone lines in drawing order, checked for layer, colour and key.
  std::vector<Drawn> Lines(int key = 10701) {
    CUIntArray colours;
    LoadHourColours(colours);
    std::vector<Drawn> out;
    resbuf* filter = acutBuildList(8, (const char*)KD_RZ_SML, RTNONE);
    ads_name ss;
    long n = 0;
    if (acedSSGet("X", nullptr, nullptr, filter, ss) == RTNORM) acedSSLength(ss, &n);
    acutRelRb(filter);
    for (long i = 0; i < n; ++i) {
      ads_name en;
      AcDbObjectId id;
      acedSSName(ss, i, en);
      acdbGetObjectId(id, en);
      AcDbLine* line = nullptr;
      if (acdbOpenObject(line, id, AcDb::kForRead) != Acad::eOk) continue;
      Drawn d = {-1, line->startPoint().x, line->startPoint().y, line->endPoint().x,
                 line->endPoint().y};
      const int colour = line->colorIndex();
      line->close();
      EXPECT_TRUE(GetXdata(id, TAMBER_MAPLINE, key, 1070, d.level));
      if (colours.GetSize() > d.level / 60) {
        EXPECT_EQ(int(colours[d.level / 60]), colour);
      }
      out.push_back(d);
    }
    if (n > 0) acedSSFree(ss);
    return out;
  }
  void Expect(const std::vector<Drawn>& want, const char* what) {
    std::vector<Drawn> got = Lines();
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      const Drawn &w = want[i], &g = got[i];
      EXPECT_EQ(w.level, g.level) << what << " #" << i;
      EXPECT_NEAR(w.x0, g.x0, 1e-9) << what << " #" << i;
      EXPECT_NEAR(w.y0, g.y0, 1e-9) << what << " #" << i;
      EXPECT_NEAR(w.x1, g.x1, 1e-9) << what << " #" << i;
      EXPECT_NEAR(w.y1, g.y1, 1e-9) << what << " #" << i;
    }
  }

  kdhost::HostFixture m_host;
};

TEST_F(PointContoursTest, ArgumentsAreCheckedInOrder) {
  AddGrid({{0, 120}, {0, 120}});
  const struct {
    const char* args;
    int n;
  } cases[] = {
      {"", 1},
      {"5 60 10701 1", 2},
      {"(pts)", 3},
      {"(pts) 60.0 10701 1", 4},
      {"(pts) 9 10701 1", 5},
      {"(pts) 60", 6},
      {"(pts) 60 10701.0 1", 7},
      {"(pts) 60 10703 1", 8},
      {"(pts) 60 10702", 9},
      {"(pts) 60 10701 \"1\"", 10},
      {"(pts) 60 10701 0", 11},
      {"(pts) 60 10701 -0.5", 11},
  };
  for (const auto& c : cases) {
    std::string out = Call(c.args);
    const std::string usage = "\n " + std::to_string(c.n) +
                              u8"-函数 <TamberMapLine> 用法：f(ss, i>=10, i=10701 or 10702, "
                              u8"double or short > 0) \n";
    EXPECT_NE(std::string::npos, out.find(usage)) << c.args << ": " << out;
    EXPECT_FALSE(ResultIsT()) << c.args;
  }
  EXPECT_TRUE(Lines().empty());
  // Arguments after the fourth are ignored; a real cell size is taken.
  std::string out = Call("(pts) 60 10701 1.0 \"extra\"");
  EXPECT_TRUE(ResultIsT());
  EXPECT_NE(std::string::npos, out.find(u8"\n正在绘等时线...")) << out;
  EXPECT_EQ(4u, Lines().size());
}

// An entity whose minutes no day holds, or that a cell size puts more than
// 100000 cells from the first one (the rows and columns are ints, the row
// table spans them), is named with a message, nil and nothing drawn; within
// those bounds the grid is laid.
TEST_F(PointContoursTest, ValuesAndPointsBeyondTheirReachAreRefused) {
  const struct {
    const char* name;
    double x;  // a fifth entity at (x, 0) with the minutes; x 0: none
    int minutes;
    const char* cell;
    const char* refusal;  // nullptr: contoured
  } cases[] = {
      {"cell 1e-9 over 1 m", 0, 0, "1e-9", u8"网格间距 1e-009 过小，第 2 个实体距第一个超过 100000 格或坐标无效"},
      {"cell 1e-9 over 3 m (beyond an int)", 3, 60, "1e-9", u8"网格间距 1e-009 过小，第 2 个实体距第一个超过 100000 格"},
      {"a point 1e6 cells away", 1e6, 60, "1", u8"网格间距 1 过小，第 5 个实体距第一个超过 100000 格"},
      {"a point 1e300 away", 1e300, 60, "1", u8"第 5 个实体距第一个超过 100000 格"},
      {"minutes below 0", 3, -1, "1", u8"第 5 个实体的时长 -1 分钟不在 0 ~ 1440 之内，未绘制等时线。"},
      {"minutes beyond a day", 3, 1441, "1", u8"第 5 个实体的时长 1441 分钟不在 0 ~ 1440 之内"},
      {"minutes 32767", 3, 32767, "1", u8"第 5 个实体的时长 32767 分钟"},
      {"a whole day", 3, 1440, "1", nullptr},
      {"cell 1e-4 over 1 m", 0, 0, "1e-4", nullptr},
      {"a point 99999 cells away", 99999, 60, "1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EraseAll();
    AddGrid({{0, 120}, {0, 120}});
    if (c.x != 0) Add(c.x, 0, c.minutes);
    const std::string out = Call(std::string("(pts) 60 10701 ") + c.cell);
    if (c.refusal != nullptr) {
      EXPECT_NE(std::string::npos, out.find(c.refusal)) << out.substr(0, 300);
      EXPECT_FALSE(ResultIsT());
      EXPECT_TRUE(Lines().empty());
    } else {
      EXPECT_EQ(std::string::npos, out.find(u8"未绘制等时线")) << out.substr(0, 300);
      EXPECT_TRUE(ResultIsT());
    }
  }
}

// A 2 x 2 cell with no three equal corners is cut at the diagonals' crossing
// (value the corners' mean) into four triangles.
TEST_F(PointContoursTest, CellOfFourTrianglesAroundItsCentre) {
  AddGrid({{0, 120}, {0, 120}});
  Call("(pts) 60 10701 1");
  EXPECT_TRUE(ResultIsT());
  Expect({{60, 0.5, 0.5, 0.5, 0},  // (C, M, W): C to the crossing of M-W
          {120, 1, 0, 1, 1},       // (C, W, V): the edge on the level
          {60, 0.5, 0.5, 0.5, 1},  // (C, V, U)
          {0, 0, 1, 0, 0}},        // (C, U, M)
         "cell");
}

TEST_F(PointContoursTest, FlatAndThreeEqualCorners) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> grid;
    std::vector<Drawn> want;
  } cases[] = {
      {"four equal on a level", {{60, 60}, {60, 60}}, {}},
      // m = w = v = 60, u = 0: only (U, M, V); its equal corners give the diagonal.
      {"three equal on a level", {{60, 60}, {0, 60}}, {{60, 0, 0, 1, 1}}},
      // m = w = u = 30 off level: (V, W, U) from V = 90 gives one crossing line.
      {"three equal off level", {{30, 30}, {30, 90}}, {{60, 1, 0.5, 0.5, 1}}},
  };
  for (const auto& c : cases) {
    EraseAll();
    AddGrid(c.grid);
    Call("(pts) 60 10701 1");
    Expect(c.want, c.what);
    EraseAll();
  }
}

TEST_F(PointContoursTest, SharedSegmentsAreDrawnOnce) {
  // Column 1 lies on 120 in both cells and both row pairs; row 1 lies on 60
  // between the row pairs.
  AddGrid({{0, 120, 0}, {0, 120, 0}, {0, 120, 0}});
  Call("(pts) 60 10701 1");
  int at120 = 0;
  for (const Drawn& d : Lines())
    if (d.level == 120) ++at120;
  EXPECT_EQ(2, at120);  // (1,0)-(1,1) and (1,1)-(1,2)
  EraseAll();

  AddGrid({{0, 0}, {60, 60}, {120, 120}});
  Call("(pts) 60 10701 1");
  int at60 = 0;
  for (const Drawn& d : Lines())
    if (d.level == 60) ++at60;
  EXPECT_EQ(1, at60);
}

TEST_F(PointContoursTest, StitchingTriangleJoinsRowsOfDifferentLength) {
  // Row 1 starts right of row 0: the triangle (A[1], A[0], B[0]).
  AddGrid({{0, 0}, {-1, 120}});
  Call("(pts) 60 10701 1");
  Expect({{0, 1, 0, 0, 0}, {60, 1, 0.5, 0.5, 0.5}}, "left stitch");
}

TEST_F(PointContoursTest, NothingToTraceStillAnswersT) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> grid;
    int key;
  } cases[] = {
      {"single row", {{0, 60, 120, 60}}, 10701},
      {"values under the other key", {{0, 120}, {0, 120}}, 10702},
  };
  for (const auto& c : cases) {
    AddGrid(c.grid);
    std::string out = Call(std::string("(pts) 60 ") + std::to_string(c.key) + " 1");
    EXPECT_TRUE(ResultIsT()) << c.what;
    EXPECT_NE(std::string::npos, out.find(u8"正在绘等时线...")) << c.what;
    EXPECT_TRUE(Lines(c.key).empty()) << c.what;
    EraseAll();
  }
}

TEST_F(PointContoursTest, LoadingTruncatesTowardZeroAndShiftsToZero) {
  Add(0, 0, 10);
  Add(-0.5, 0, 20);    // column 0 before the shift
  Add(-1.5, 0.9, 30);  // column -1, row 0
  Add(2.7, -1.2, 40);  // column 2, row -1
  const double cell = 1;
  {
    Selection ss;
    CGridPointArray points;
    ASSERT_TRUE(LoadGridPoints(ss.name, 10701, &cell, &points));
    const int want[][3] = {{1, 1, 10}, {1, 1, 20}, {0, 1, 30}, {3, 0, 40}};
    ASSERT_EQ(4, points.GetSize());
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(want[i][0], points[i].m_nColumn) << i;
      EXPECT_EQ(want[i][1], points[i].m_nRow) << i;
      EXPECT_EQ(want[i][2], points[i].m_nValue) << i;
      EXPECT_EQ(1, points[i].m_bValid);
    }
  }
  // One entity without the key's value: nothing is loaded.
  Add(1, 1, 50, 10702);
  Selection ss;
  CGridPointArray points;
  EXPECT_FALSE(LoadGridPoints(ss.name, 10701, &cell, &points));
  EXPECT_EQ(0, points.GetSize());
}

TEST_F(PointContoursTest, TrianglesCrossedByALevel) {
  CUIntArray colours;
  LoadHourColours(colours);
  auto P = [](double x, double y, int v) {
    CGridPoint g;
    g.m_pt.set(x, y, 0);
    g.m_nValue = v;
    g.m_bValid = 1;
    return g;
  };
  const struct {
    const char* what;
    int va, vb, vc;
    std::vector<Drawn> want;
  } cases[] = {
      // a = (0,0), b = (2,0), c = (0,2)
      {"vertex on the level, others on both sides", 60, 0, 120, {{60, 0, 0, 1, 1}}},
      {"two vertices on the level", 60, 0, 60, {{60, 0, 0, 0, 2}}},
      {"flat on a level", 60, 60, 60, {{60, 2, 0, 0, 2}}},
      {"flat off level", 50, 50, 50, {}},
      // Level 0 at a alone: its opposite edge is flat at 130, no line.
      {"two levels across", 0, 130, 130, {{60, 120.0 / 130, 0, 0, 120.0 / 130}, {120, 240.0 / 130, 0, 0, 240.0 / 130}}},
  };
  for (const auto& c : cases) {
    EraseAll();
    AcGePoint3dArray l0, l1;
    TraceGridContours(P(0, 0, c.va), P(2, 0, c.vb), P(0, 2, c.vc), 10701, 60, 1, &l0, &l1,
                      &colours);
    Expect(c.want, c.what);
    EXPECT_EQ(0, l0.length()) << c.what;
    EXPECT_EQ(int(2 * c.want.size()), l1.length()) << c.what;
  }
}

TEST(PointContourSteps, LevelsAndInsideInterpolation) {
  const struct {
    int x1, x2, x3, step, count, first;
  } levels[] = {
      {0, 60, 120, 60, 3, 0}, {10, 50, 110, 60, 1, 60}, {61, 62, 63, 60, 0, 120},
      {60, 60, 60, 60, 1, 60},
  };
  for (const auto& c : levels) {
    int first = -99;
    EXPECT_EQ(c.count, LevelsInRange(c.x1, c.x2, c.x3, c.step, first)) << c.x1;
    EXPECT_EQ(c.first, first) << c.x1;
  }
  const AcGePoint3d a(0, 0, 0), b(4, 0, 0);
  const struct {
    int level, w1, w2;
    bool ok;
    double x;
  } edges[] = {{60, 0, 120, true, 2}, {60, 120, 0, true, 2}, {0, 0, 120, false, 0},
               {120, 0, 120, false, 0}, {60, 60, 60, false, 0}, {130, 0, 120, false, 0}};
  for (const auto& c : edges) {
    AcGePoint3d out;
    EXPECT_EQ(c.ok, InterpolateInsideEdge(c.level, a, b, c.w1, c.w2, out)) << c.level;
    if (c.ok) {
      EXPECT_NEAR(c.x, out.x, 1e-9);
    }
  }
  AcGePoint3dArray l0, l1;
  l1.append(AcGePoint3d(0, 0, 0));
  l1.append(AcGePoint3d(1, 1, 0));
  l1.append(AcGePoint3d(5, 5, 0));
  EXPECT_TRUE(SegmentAlreadyDrawn(AcGePoint3d(1, 1, 0), AcGePoint3d(0, 0, 0), &l0, &l1));
  EXPECT_FALSE(SegmentAlreadyDrawn(AcGePoint3d(1, 1, 0), AcGePoint3d(5, 5, 0), &l0, &l1));
}

TEST(PointContourSteps, SortsByRowThenColumn) {
  CGridPointArray p;
  const int rc[][2] = {{2, 1}, {0, 3}, {1, 0}, {0, 1}, {1, 2}, {0, 0}};
  for (const auto& x : rc) {
    CGridPoint g;
    g.m_nRow = x[0];
    g.m_nColumn = x[1];
    p.Add(g);
  }
  SortPointsByRow(p, 0, 5);
  SortRowByColumn(p, 0, 2);
  SortRowByColumn(p, 3, 4);
  const int want[][2] = {{0, 0}, {0, 1}, {0, 3}, {1, 0}, {1, 2}, {2, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(want[i][0], p[i].m_nRow);
    EXPECT_EQ(want[i][1], p[i].m_nColumn);
  }
}

}  // namespace
