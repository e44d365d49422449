/*
 * Checks how drawing entities are read into building and roof records, and how those records
 * answer shade questions. Entities are drawn in a host fixture, read, and compared by outline,
 * circle, levels or the text the readers print between BeginCapture and EndCapture. The unit scale
 * is shared state, so a UnitScale guard must be standing before an entity is read and must go
 * before the next case. The later tests aim rays at boxes, walls and roofs at round distances, so
 * hit heights can be worked out by hand, and finally hold the per-step run against single tests.
 */
#include "BuildingRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ShadowBuilding.h"
#include "TestDrawing.h"
#include "UnitsAndPaths.h"
#include "acedhost.h"
#include "headless.h"

using namespace engine_test;
using engine_names::kBuildingLayer;
using engine_names::kRoofLayer;

namespace {
// A step whose sun stands due south (north angle pi/2) with the given cotangent.
CSolarStep SouthSun(double cot) {
  // The azimuth is the way the shadow falls, here +y, so whatever shades a point lies toward -y of
  // it. The cotangent is plan distance per unit of height: at 0.5 a ray has climbed 40 after 20 in
  // plan.
  CSolarStep s;
  s.m_dShadowAzimuth = M_PI / 2;
  s.m_dCotAltitude = cot;
  return s;
}

// Hands out the address of its own m_scale, so the object must outlive the reads that use it. The
// destructor puts back null, not an earlier source, so guards must not be nested.
class UnitScale {
 public:
  explicit UnitScale(int scale) : m_scale(scale) { SetPanelUnitScaleSource(&m_scale); }
  ~UnitScale() { SetPanelUnitScaleSource(nullptr); }

 private:
  int m_scale;
};
}  // namespace

TEST(BuildingRecord, OutlinesComeOutClosedAndCounterClockwise) {
  kdhost::HostFixture host;
  CBuildingRecord cw;
  // Drawn clockwise, so the reader has to turn it round, and the closing repeat makes five points
  // of four corners.
  ASSERT_TRUE(cw.ReadFromEntity(AddPline({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, true, 0, 30)));
  ASSERT_EQ(5, cw.m_outline.length());
  EXPECT_TRUE(cw.m_outline[0].isEqualTo(cw.m_outline[4]));
  EXPECT_TRUE(cw.m_outline[1].isEqualTo(AcGePoint3d(20, 0, 0)));  // reversed
  EXPECT_NEAR(10.0, cw.m_circle.center().x, 1e-12);
  EXPECT_NEAR(std::hypot(10, 5), cw.m_circle.radius(), 1e-12);

  CBuildingRecord ccw;
  ASSERT_TRUE(ccw.ReadFromEntity(AddBox(0, 0, 20, 10, 0, 30)));
  EXPECT_TRUE(ccw.m_outline[1].isEqualTo(AcGePoint3d(20, 0, 0)));

  // An open outline whose last vertex repeats the first, with a doubled vertex.
  CBuildingRecord dup;
  // Five vertices shrink to three corners plus the closing point: the third is 0.000001 from the
  // second and is merged, and the last is 0.000004 from the first and serves as the closing
  // repeat.
  ASSERT_TRUE(dup.ReadFromEntity(
      AddPline({{0, 0}, {10, 0}, {10, 0.000001}, {10, 10}, {0, 0.000004}}, false, 0, 30)));
  EXPECT_EQ(4, dup.m_outline.length());

  CBuildingRecord one;
  EXPECT_FALSE(one.ReadFromEntity(AddPline({{0, 0}, {0.000001, 0}}, false, 0, 30)));

  CBuildingRecord wall;
  // A line with thickness gives two points and no closing repeat; its circle has the segment as
  // diameter.
  ASSERT_TRUE(wall.ReadFromEntity(AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 30, kBuildingLayer)));
  EXPECT_EQ(2, wall.m_outline.length());
  EXPECT_NEAR(5.0, wall.m_circle.center().x, 1e-12);
  EXPECT_NEAR(5.0, wall.m_circle.radius(), 1e-12);
  EXPECT_EQ(30.0, wall.m_dHeight);

  AcDb3dPolyline* p3 = new AcDb3dPolyline;
  p3->appendVertex(new AcDb3dPolylineVertex(AcGePoint3d(0, 0, 0)));
  p3->appendVertex(new AcDb3dPolylineVertex(AcGePoint3d(5, 0, 3)));
  AcDbObjectId id3 = AddEntity(p3, kRoofLayer);
  CBuildingRecord r3;
  EXPECT_FALSE(r3.ReadFromEntity(id3));
  AcDbObjectIdArray sel, buildings, roofs;
  sel.append(id3);
  sel.append(AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, kRoofLayer));
  sel.append(AddRegion({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, "OTHER"));
  sel.append(AddRegion({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, kRoofLayer));
  // Layer counts as well as type: the region on OTHER comes out as the second building, though a
  // region is also a form a roof can take.
  EXPECT_TRUE(SplitRoofEntities(sel, buildings, roofs));
  EXPECT_EQ(2, buildings.length());
  EXPECT_EQ(2, roofs.length());
  EXPECT_EQ(sel[2], buildings[1]);
}

TEST(BuildingRecord, HeightsHonourTheUnitMark) {
  kdhost::HostFixture host;
  // elevation and thickness are stored values; the wanted ones are in drawing units. At scale 1000
  // an unmarked 3 is taken as metres and becomes 3000, while a marked 3000 stays. At scale 1 the
  // mark changes nothing.
  struct Case {
    const char* name;
    int scale;
    double elevation, thickness;
    bool marked;
    double wantBase, wantHeight;
  } cases[] = {
      {"metre drawing", 1, 3, 24, false, 3, 24},
      {"millimetre drawing marked 5.5", 1000, 3000, 24000, true, 3000, 24000},
      {"millimetre drawing, old metre values", 1000, 3, 24, false, 3000, 24000},
      {"marked in a metre drawing", 1, 3, 24, true, 3, 24},
  };
  for (const Case& c : cases) {
    UnitScale unit(c.scale);
    AcDbObjectId id = AddBox(0, 0, 10, 10, c.elevation, c.thickness);
    if (c.marked) MarkDrawingUnits(id);
    CBuildingRecord r;
    ASSERT_TRUE(r.ReadFromEntity(id)) << c.name;
    EXPECT_DOUBLE_EQ(c.wantBase, r.m_dBase) << c.name;
    EXPECT_DOUBLE_EQ(c.wantHeight, r.m_dHeight) << c.name;
  }
  AcDbObjectId text;
  ASSERT_TRUE(MakeText(AcGePoint3d(0, 0, 0), "A", 1, 0, text));
  double v = 0;
  EXPECT_FALSE(GetEntityBaseElevation(text, v));
  EXPECT_FALSE(GetEntityHeight(text, v));
}

// Heights and bases beyond 1e7 m (after the unit mark; ten kilometres in a
// millimetre drawing read as metres) are refused by the readers, naming the
// outline; the record is not made.
TEST(BuildingRecord, LevelsBeyondTheLimitAreRefusedByName) {
  kdhost::HostFixture host;
  // The limit itself passes, and it is applied in metres: at scale 1000 a marked 1e10 is 1e7 m and
  // is read, 1.1e10 is 1.1e7 m and is refused. An unmarked 1.1e7 already means metres, so it is
  // refused too.
  struct Case {
    const char* name;
    int scale;
    double elevation, thickness;
    bool marked;
    const char* refused;  // u8"高度", u8"基底标高" or nullptr
  } cases[] = {
      {"10 km in millimetres, read as metres", 1, 0, 1e7, false, nullptr},
      {"as deep", 1, 0, -1e7, false, nullptr},
      {"1e12 high", 1, 0, 1e12, false, u8"高度"},
      {"just over the limit", 1, 0, 1.0000001e7, false, u8"高度"},
      {"1e10 high", 1, 0, 1e10, false, u8"高度"},
      {"1e20 below", 1, 0, -1e20, false, u8"高度"},
      {"base 1e10", 1, 1e10, 20, false, u8"基底标高"},
      {"millimetres marked", 1000, 0, 1e10, true, nullptr},
      {"millimetres marked, beyond", 1000, 0, 1.1e10, true, u8"高度"},
      {"millimetres, old metre values beyond", 1000, 0, 1.1e7, false, u8"高度"},
  };
  for (const Case& c : cases) {
    UnitScale unit(c.scale);
    AcDbObjectId id = AddBox(0, 0, 10, 10, c.elevation, c.thickness);
    if (c.marked) MarkDrawingUnits(id);
    char handle[32] = "";
    id.handle().getIntoAsciiBuffer(handle, sizeof handle);
    headless::BeginCapture();
    CBuildingRecord r;
    const bool read = r.ReadFromEntity(id);
    // Starting from -1 shows whether a refused read leaves its output alone.
    double h = -1, b = -1;
    const bool height = GetEntityHeight(id, h);
    const bool base = GetEntityBaseElevation(id, b);
    const std::string out = headless::EndCapture();
    EXPECT_EQ(c.refused == nullptr, read) << c.name;
    if (c.refused == nullptr) {
      EXPECT_TRUE(height && base) << c.name;
      EXPECT_EQ("", out) << c.name;
      continue;
    }
    // One value fails per refused case: with base 1e10 and thickness 20 the height still reads,
    // yet the record is not made.
    EXPECT_EQ(std::string(c.refused) == u8"高度", !height) << c.name;
    EXPECT_EQ(std::string(c.refused) == u8"基底标高", !base) << c.name;
    EXPECT_EQ(-1, height ? b : h) << c.name;  // the refused value is not given
    const std::string line = std::string(u8"建筑物<") + handle + u8">的" + c.refused + u8"超出±10000000米，数据有误，已跳过！";
    EXPECT_NE(std::string::npos, out.find(line)) << c.name << "\n" << out;
  }
}

// A plan coordinate beyond 1e11 drawing units, and a roof level beyond 1e7 m
// (after the unit mark), is refused by every reader of it, naming the
// entity: outlines by both engines' building readers, roofs by both roof
// readers. The record is not made; the others of the selection are.
TEST(BuildingRecord, PlanAndRoofValuesBeyondTheLimitsAreRefusedByEveryReader) {
  kdhost::HostFixture host;
  const char* roof = kRoofLayer;
  enum Kind { kBox, kRoofLine, kRoofFace };
  // Plan coordinates are held to the limit in drawing units, so 4.4e9 passes at scale 1000. Levels
  // are held to it in metres, so a marked 1e10 passes there as 1e7.
  struct Case {
    const char* name;
    Kind kind;
    int scale;
    bool marked;
    AcGePoint3d far;    // box: a vertex (x, y); line: its end; face: a corner
    // z is the roof level and y a base level, and both are limited: y at -1e10 is refused although
    // z is 30.
    AcGePoint3d level;  // a roof line's KD_RZ_WDDG point
    const char* refused;  // the line's record and value, or nullptr
  } cases[] = {
      {"vertex at 1e11", kBox, 1, false, {1e11, 10, 0}, {}, nullptr},
      {"vertex at -1e11 in y", kBox, 1, false, {10, -1e11, 0}, {}, nullptr},
      {"vertex just past 1e11", kBox, 1, false, {1.0000001e11, 10, 0}, {}, u8"建筑物<%s>的平面坐标超出±100000000000"},
      {"vertex at 9e14", kBox, 1, false, {9e14, 10, 0}, {}, u8"建筑物<%s>的平面坐标超出±100000000000"},
      {"survey millimetres", kBox, 1000, false, {5e8, 4.4e9, 0}, {}, nullptr},
      {"vertex at 1e16", kBox, 1, false, {1e16, 10, 0}, {}, u8"建筑物<%s>的平面坐标超出±100000000000"},
      {"vertex at 1e308 in y", kBox, 1, false, {10, 1e308, 0}, {}, u8"建筑物<%s>的平面坐标超出±100000000000"},
      {"vertex at -1e307", kBox, 1, false, {-1e307, 10, 0}, {}, u8"建筑物<%s>的平面坐标超出±100000000000"},
      {"roof line 10 km up", kRoofLine, 1, false, {10, 0, 1e7}, {0, 0, 1e7}, nullptr},
      {"roof line end 1e12 up", kRoofLine, 1, false, {10, 0, 1e12}, {0, 0, 30}, u8"屋顶<%s>的标高超出±10000000米"},
      {"roof level 1e12", kRoofLine, 1, false, {10, 0, 35}, {0, 0, 1e12}, u8"屋顶<%s>的标高超出±10000000米"},
      {"roof base -1e10", kRoofLine, 1, false, {10, 0, 35}, {0, -1e10, 30}, u8"屋顶<%s>的标高超出±10000000米"},
      {"roof line marked, 10 km in millimetres", kRoofLine, 1000, true, {10, 0, 1e10}, {0, 0, 1e10}, nullptr},
      {"roof line marked, beyond", kRoofLine, 1000, true, {10, 0, 1.1e10}, {0, 0, 30}, u8"屋顶<%s>的标高超出±10000000米"},
      {"roof line end at 1e300", kRoofLine, 1, false, {1e300, 0, 35}, {0, 0, 30}, u8"屋顶<%s>的平面坐标超出±100000000000"},
      {"roof face 1e12 up", kRoofFace, 1, false, {10, 10, 1e12}, {}, u8"屋顶<%s>的标高超出±10000000米"},
      {"roof face at 1e16", kRoofFace, 1, false, {1e16, 10, 20}, {}, u8"屋顶<%s>的平面坐标超出±100000000000"},
      {"roof face within", kRoofFace, 1, false, {10, 10, 20}, {}, nullptr},
  };
  for (const Case& c : cases) {
    UnitScale unit(c.scale);
    AcDbObjectId id;
    if (c.kind == kBox) {
      id = AddPline({{0, 0}, {c.far.x, c.far.y}, {0, 10}}, true, 0, 18);
    } else if (c.kind == kRoofLine) {
      id = AddLine(AcGePoint3d(0, 0, 35), c.far, 0, roof);
      SetRoofHeight(id, c.level);
    } else {
      // A plane through the far corner.
      const double z = c.far.z;
      id = AddRegion({{0, 0, z}, {c.far.x, 0, z}, {c.far.x, c.far.y, z}}, roof);
    }
    ASSERT_FALSE(id.isNull()) << c.name;
    if (c.marked) MarkDrawingUnits(id);
    char handle[32] = "";
    id.handle().getIntoAsciiBuffer(handle, sizeof handle);
    AcDbObjectIdArray ids;
    ids.append(id);
    // Each reader of the entity, with what it says.
    std::vector<std::pair<bool, std::string>> reads;
    // Captures each reader's output by itself, so a message from one cannot hide the silence of
    // another.
    auto read = [&reads](const std::function<bool()>& f) {
      headless::BeginCapture();
      const bool made = f();
      reads.push_back({made, headless::EndCapture()});
    };
    CRoofEdgeList edges;
    if (c.kind == kBox) {
      read([&] { CBuildingRecord r; return r.ReadFromEntity(id); });
      read([&] { CShadowBuilding b; return b.LoadFromEntity(id); });
      read([&] { CShadowBuilding b; return b.LoadFromEntityMm(id); });
    } else {
      read([&] { CRoofRecord r; return r.ReadFromEntity(id); });
      read([&] { return ExtractIrregularRoofs(ids, edges) > 0; });
      read([&] { return ExtractIrregularRoofsMm(ids, edges) > 0; });
    }
    char line[256] = "";
    if (c.refused) std::snprintf(line, sizeof line, c.refused, handle);
    for (size_t k = 0; k < reads.size(); ++k) {
      EXPECT_EQ(c.refused == nullptr, reads[k].first) << c.name << ", reader " << k;
      if (c.refused)
        EXPECT_NE(std::string::npos, reads[k].second.find(std::string(line) + u8"，数据有误，已跳过！"))
            << c.name << ", reader " << k << "\n" << reads[k].second;
      else
        EXPECT_EQ("", reads[k].second) << c.name << ", reader " << k;
    }
  }
}

// Calculation points beyond the plan limit (either axis, either sign, not a
// number) are named by their number and taken out; the others keep their order.
TEST(BuildingRecord, PointsBeyondThePlanLimitAreNamedAndDropped) {
  kdhost::HostFixture host;
  const double nan = std::nan("");
  // The limit is inclusive for both signs, so the second and last points stay. The third is just
  // over in x, the fifth is over in y and the sixth is not a number.
  const AcGePoint3d at[] = {{10, 40, 0},   {1e11, -1e11, 0}, {1.0000001e11, 0, 0}, {5e8, 4.4e9, 1},
                            {0, -2e11, 0}, {nan, 0, 0},      {-1e11, 1e11, 0}};
  CSamplePointArray points;
  for (const AcGePoint3d& p : at) {
    CSamplePoint s;
    s.m_pt = p;
    points.Add(s);
  }
  headless::BeginCapture();
  // Answers the number dropped and closes up the array. The numbers printed are places in the
  // original array counted from 1, so indices 2, 4 and 5 are told as 3, 5 and 6.
  EXPECT_EQ(3, DropPointsBeyondRange(points));
  const std::string out = headless::EndCapture();
  ASSERT_EQ(4, points.GetSize());
  const int kept[] = {0, 1, 3, 6};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(at[kept[k]], points[k].m_pt) << k;
  // One line for all of them.
  EXPECT_EQ(u8"\n计算点<3>、<5>、<6>共3个超出可计算的范围，已跳过！", out) << out;
}

// The points beyond the limit of one run are told in one line: one point by
// itself, up to five by number, more by the first five and their count.
TEST(BuildingRecord, PointsBeyondThePlanLimitAreToldOnce) {
  kdhost::HostFixture host;
  const struct {
    int beyond;  // points beyond, numbered 1, 3, 5...; one within between each
    const char* line;
  } cases[] = {
      {0, ""},
      {1, u8"\n计算点<1>超出可计算的范围，已跳过！"},
      {2, u8"\n计算点<1>、<3>共2个超出可计算的范围，已跳过！"},
      {5, u8"\n计算点<1>、<3>、<5>、<7>、<9>共5个超出可计算的范围，已跳过！"},
      {6, u8"\n计算点<1>、<3>、<5>、<7>、<9>等共6个超出可计算的范围，已跳过！"},
      {1000000, u8"\n计算点<1>、<3>、<5>、<7>、<9>等共1000000个超出可计算的范围，已跳过！"},
  };
  for (const auto& c : cases) {
    CBeyondRangePoints beyond;
    headless::BeginCapture();
    int within = 0;
    // Even i lies beyond and is numbered i + 1, so the numbers told are odd. For beyond = 2 the
    // loop feeds points 1 to 4, and 1 and 3 are out.
    for (int i = 0; i < 2 * c.beyond; ++i) {
      const bool far = i % 2 == 0;
      const bool in = beyond.InRange(AcGePoint3d(far ? -2e11 : 10, 0, 0), i + 1);
      EXPECT_EQ(!far, in) << i;
      within += in ? 1 : 0;
    }
    EXPECT_EQ(c.beyond, beyond.Count());
    beyond.Tell();
    EXPECT_EQ(c.line, headless::EndCapture()) << c.beyond;
    // Told: a second Tell says nothing.
    headless::BeginCapture();
    beyond.Tell();
    EXPECT_EQ("", headless::EndCapture());
    EXPECT_EQ(c.beyond, within);
  }
}

TEST(BuildingRecord, BlockedBearingRange) {
  CBuildingRecord r;
  // Distance 10 and radius 5 give asin(5 / 10), 30 degrees to either side of bearing 0.
  r.m_circle = AcGeCircArc2d(AcGePoint2d(10, 0), 5);  // seen from the origin: +-30 degrees
  const double d = M_PI / 180;
  // A range runs from a up to b and may wrap through 0, so 350 to 10 degrees crosses the blocked
  // sector. 100 to 320 stops short of 330 and stays free.
  struct Case {
    double a, b;
    bool want;
  } cases[] = {
      {20 * d, 40 * d, true},   {31 * d, 90 * d, false}, {150 * d, 200 * d, false},
      {350 * d, 10 * d, true},  {-10 * d, 5 * d, true},  {100 * d, 320 * d, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, r.GetBlockedBearingRange(AcGePoint3d(0, 0, 0), c.a, c.b)) << c.a / d << ".." << c.b / d;
  // At 1 from the centre there is no tangent angle to work with; even this range, pointing away
  // from the centre, counts as blocked.
  EXPECT_TRUE(r.GetBlockedBearingRange(AcGePoint3d(9, 0, 0), 3, 3.1));  // inside the circle
}

TEST(BuildingRecord, RoofRecords) {
  kdhost::HostFixture host;
  AcDbObjectId line = AddLine(AcGePoint3d(-10, -20, 35), AcGePoint3d(10, -20, 40), 0, kRoofLayer);
  SetRoofHeight(line, AcGePoint3d(0, 0, 30));
  CRoofRecord r;
  ASSERT_TRUE(r.ReadFromEntity(line));
  EXPECT_EQ(1, r.m_bLine);
  EXPECT_EQ(30.0, r.m_dRoofLevel);
  EXPECT_EQ(40.0, r.m_points[1].z);
  // Half the plan length of 20; counting the rise of 5 between the ends would give about 10.3.
  EXPECT_NEAR(10.0, r.m_circle.radius(), 1e-12);

  CRoofRecord bare;
  EXPECT_TRUE(bare.ReadFromEntity(AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 0, kRoofLayer)));
  EXPECT_EQ(0.0, bare.m_dRoofLevel);
  CRoofRecord other;
  EXPECT_FALSE(other.ReadFromEntity(AddRegion({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, "OTHER")));

  CRoofRecord face;
  ASSERT_TRUE(face.ReadFromEntity(AddRegion({{0, 0, 10}, {10, 0, 10}, {10, 10, 20}, {0, 10, 20}}, kRoofLayer)));
  EXPECT_EQ(0, face.m_bLine);
  EXPECT_EQ(5, face.m_points.length());  // closed ring with heights
  EXPECT_NEAR(5.0, face.m_circle.center().y, 1e-9);
}

// A box x -10..10, y -30..-20 south of the origin.
TEST(PointTests, BoxBuildingSouthOfAPoint) {
  kdhost::HostFixture host;
  CBuildingRecord box, raised;
  ASSERT_TRUE(box.ReadFromEntity(AddBox(-10, -30, 10, -20, 0, 30)));
  ASSERT_TRUE(raised.ReadFromEntity(AddBox(-10, -30, 10, -20, 10, 20)));
  // A ray's height at a wall is the point's z plus distance / cot. From the origin the near wall
  // is 20 away: cot 1 gives 20, under the top at 30, and cot 0.5 gives 40, over it. The raised box
  // starts at 10, and cot 4 gives 5 at its near wall and 7.5 at its far one, so the ray passes
  // beneath.
  struct Case {
    const char* name;
    const CBuildingRecord* rec;
    AcGePoint3d pt;
    // Zero means a vertical ray, which shades a point inside the outline and not one outside.
    double cot;
    bool want;
  } cases[] = {
      {"ray meets the near wall at 20", &box, {0, 0, 0}, 1.0, true},
      {"ray passes over the building", &box, {0, 0, 0}, 0.5, false},
      {"point at the top height", &box, {0, 0, 30}, 1.0, false},
      {"point above the building", &box, {0, 0, 31}, 1.0, false},
      {"ray through a corner only", &box, {10, 0, 0}, 1.0, false},
      {"point on the near wall: the far wall shades", &box, {0, -20, 0}, 1.0, true},
      {"point inside", &box, {0, -25, 0}, 1.0, true},
      {"vertical ray inside", &box, {0, -25, 0}, 0.0, true},
      {"vertical ray outside", &box, {0, 0, 0}, 0.0, false},
      {"ray under a raised building", &raised, {0, 0, 0}, 4.0, false},
      {"ray into a raised building's wall", &raised, {0, 0, 0}, 1.0, true},
      {"north of the point nothing shades", &box, {0, -50, 0}, 1.0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, c.rec->IsPointShaded(c.pt, SouthSun(c.cot))) << c.name;

  // The reach form: the wall at 20 is beyond a reach of 15.
  EXPECT_TRUE(box.IsPointShadedWithinReach(AcGePoint3d(0, 0, 99), 0, M_PI / 2, 1.0, 25));
  // The starting height is the second argument, not the point's z: the call above passes z 99 over
  // a box 30 high and still expects shade.
  EXPECT_FALSE(box.IsPointShadedWithinReach(AcGePoint3d(0, 0, 0), 0, M_PI / 2, 1.0, 15));
}

TEST(PointTests, WallAndRoofRecords) {
  kdhost::HostFixture host;
  CBuildingRecord wall;
  ASSERT_TRUE(wall.ReadFromEntity(AddLine(AcGePoint3d(-10, -20, 0), AcGePoint3d(10, -20, 0), 30, kBuildingLayer)));
  EXPECT_TRUE(wall.IsPointShaded(AcGePoint3d(0, 0, 0), SouthSun(1.0)));
  // Unlike the box, a wall has no far side to catch a ray that starts on it.
  EXPECT_FALSE(wall.IsPointShaded(AcGePoint3d(0, -20, 0), SouthSun(1.0)));  // on the wall
  EXPECT_FALSE(wall.IsPointShaded(AcGePoint3d(0, 0, 0), SouthSun(0.5)));

  AcDbObjectId ridge = AddLine(AcGePoint3d(-10, -20, 35), AcGePoint3d(10, -20, 40), 0, kRoofLayer);
  SetRoofHeight(ridge, AcGePoint3d(0, 0, 30));
  AcDbObjectId ridge2 = AddLine(AcGePoint3d(-10, -20, 35), AcGePoint3d(10, -20, 40), 0, kRoofLayer);
  SetRoofHeight(ridge2, AcGePoint3d(0, 0, 37));
  CRoofRecord r, high;
  ASSERT_TRUE(r.ReadFromEntity(ridge));
  ASSERT_TRUE(high.ReadFromEntity(ridge2));
  // The line is at 37.5 above (0, -20); the band starts at the roof level
  // 30, or at the lower end 35 when the level lies between the ends.
  struct Case {
    const CRoofRecord* rec;
    double h;  // the ray's height at the line
    bool want;
  } cases[] = {{&r, 33, true}, {&r, 29, false}, {&r, 38, false}, {&high, 36, true}, {&high, 34, false}};
  // With cot = 20 / h the ray is h up after the 20 to the line, so h compares directly with the
  // band: 30 to 37.5 for r, 35 to 37.5 for high.
  for (const Case& c : cases)
    EXPECT_EQ(c.want, c.rec->IsPointShaded(AcGePoint3d(0, 0, 0), SouthSun(20.0 / c.h))) << c.h;

  CRoofRecord face;
  // The face follows z = y + 40. From (0, -10, 0) at cot 1 the ray meets it 15 away, at y -25 and
  // z 15. From the origin at cot 0.2 it is already 100 up at the near edge and passes over.
  ASSERT_TRUE(face.ReadFromEntity(
      AddRegion({{-10, -30, 10}, {10, -30, 10}, {10, -20, 20}, {-10, -20, 20}}, kRoofLayer)));
  EXPECT_TRUE(face.IsPointShaded(AcGePoint3d(0, -10, 0), SouthSun(1.0)));
  EXPECT_FALSE(face.IsPointShaded(AcGePoint3d(0, -10, 25), SouthSun(1.0)));  // face below the point
  EXPECT_FALSE(face.IsPointShaded(AcGePoint3d(0, 0, 0), SouthSun(0.2)));
  EXPECT_TRUE(face.IsPointShadedWithinReach(AcGePoint3d(0, -10, 0), 0, M_PI / 2, 1.0, 15));
  EXPECT_FALSE(face.IsPointShadedWithinReach(AcGePoint3d(0, -10, 0), 0, M_PI / 2, 1.0, 5));
}

TEST(PointTests, FacadeIncidenceLimit) {
  kdhost::HostFixture host;
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  CBuildingRecord far;
  // A low, distant box that does not shade the point, so the minutes listed come from the
  // incidence limit alone.
  ASSERT_TRUE(far.ReadFromEntity(AddBox(1000, 1000, 1010, 1010, 0, 1)));
  buildings.Add(far);
  CSolarStepArray steps;
  const double d = M_PI / 180;
  // Facade facing south (facade angle 0: its direction is -pi/2).
  double azimuths[] = {-M_PI / 2 + 5 * d, -M_PI / 2 + 15 * d, M_PI / 2 - 5 * d, 0.0};
  // With a limit of 10 degrees the first azimuth is 5 off the facade direction and the third 5 off
  // its opposite, so 600 and 610 are listed; 15 and 90 off are not. A limit of 0 switches the rule
  // off.
  for (int i = 0; i < 4; ++i) {
    CSolarStep s = SouthSun(1.0);
    s.m_dShadowAzimuth = azimuths[i];
    s.m_dMinute = 600 + i * 5;
    steps.Add(s);
  }
  for (double limit : {10.0, 0.0}) {
    CSamplePointArray pts;
    pts.Add(CSamplePoint());
    TestFacadePointsPerStep(buildings, roofs, steps, limit, 0.0, pts);
    std::vector<int> got;
    for (INT_PTR i = 0; i < pts[0].m_shadedMinutes.GetSize(); ++i) got.push_back(pts[0].m_shadedMinutes[i]);
    EXPECT_EQ(limit > 0 ? (std::vector<int>{600, 610}) : std::vector<int>{}, got) << limit;
  }
}

// The per-step run agrees with the single tests on a small site.
TEST(PointTests, PerStepRunMatchesSingleTests) {
  kdhost::HostFixture host;
  CBuildingRecordArray buildings;
  CRoofRecordArray roofs;
  for (int i = 0; i < 6; ++i) {
    CBuildingRecord b;
    ASSERT_TRUE(b.ReadFromEntity(AddBox(i * 30 - 90, -40 - i * 7, i * 30 - 72, -25 - i * 7, i % 3 * 4, 20 + i * 6)));
    buildings.Add(b);
  }
  AcDbObjectId ridge = AddLine(AcGePoint3d(-30, -10, 25), AcGePoint3d(0, -12, 28), 0, kRoofLayer);
  SetRoofHeight(ridge, AcGePoint3d(0, 0, 20));
  CRoofRecord r;
  ASSERT_TRUE(r.ReadFromEntity(ridge));
  roofs.Add(r);
  CSolarStepArray steps;
  for (int k = 0; k <= 48; ++k) {
    CSolarStep s;
    // Over 49 steps the azimuth swings 1.2 radians to either side of pi/2, while the cotangent
    // falls from 2.3 to 0.8 at the middle and rises again.
    double t = -1 + k / 24.0;  // -1 .. 1
    s.m_dShadowAzimuth = M_PI / 2 - t * 1.2;
    s.m_dCotAltitude = 0.8 + 1.5 * t * t;
    s.m_dMinute = 480 + k * 10;
    steps.Add(s);
  }
  CSamplePointArray pts;
  for (int x = -100; x <= 100; x += 20)
    for (int y = -30; y <= 60; y += 15) {
      CSamplePoint p;
      p.m_pt.set(x, y, (x + 100) % 7);
      pts.Add(p);
    }
  // Limit 0 keeps the incidence rule out, since IsPointShaded is given no facade to apply it to.
  TestFacadePointsPerStep(buildings, roofs, steps, 0.0, 0.0, pts);
  int shadedTotal = 0;
  for (INT_PTR i = 0; i < pts.GetSize(); ++i) {
    std::vector<int> want, got;
    for (INT_PTR k = 0; k < steps.GetSize(); ++k) {
      bool shaded = r.IsPointShaded(pts[i].m_pt, steps[k]);
      for (INT_PTR b = 0; b < buildings.GetSize() && !shaded; ++b)
        shaded = buildings[b].IsPointShaded(pts[i].m_pt, steps[k]);
      if (shaded) want.push_back((int)steps[k].m_dMinute);
    }
    for (INT_PTR k = 0; k < pts[i].m_shadedMinutes.GetSize(); ++k) got.push_back(pts[i].m_shadedMinutes[k]);
    // Compared as ordered lists, so the run must give its minutes in step order and without
    // repeats.
    EXPECT_EQ(want, got) << pts[i].m_pt.x << "," << pts[i].m_pt.y;
    shadedTotal += (int)want.size();
  }
  // Guards against both sides agreeing merely because nothing was shaded.
  EXPECT_GT(shadedTotal, 50);
}
