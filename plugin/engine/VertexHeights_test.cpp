#include "VertexHeights.h"

#include <gtest/gtest.h>

#include "TestDrawing.h"
#include "acedhost.h"
#include "dbhatch.h"

namespace {

using engine_test::AddLine;
using engine_test::AddPline;

TEST(PickOutlineAndRoofEntities, Cases) {
  kdhost::HostFixture host;
  // Building outline 0..10 with elevation 10, thickness 20; a second outline far off.
  AddPline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 10, 20);
  // Two roof lines sharing the corner (10,10); the first reaches it twice.
  AddLine(AcGePoint3d(10, 10, 25), AcGePoint3d(10, 10, 28), 0, engine_names::kRoofLayer);
  AddLine(AcGePoint3d(10, 10, 40), AcGePoint3d(20, 10, 40), 0, engine_names::kRoofLayer);
  struct Case {
    double x, y;
    bool found;
    double height;
  } cases[] = {
      {10, 10, true, 28},  // highest matching vertex of the first roof line only
      {0, 0, true, 30},    // outline corner: elevation + thickness
      {20, 10, true, 40},  // roof vertex away from outlines
      {5, 5, false, -1},   // inside an outline, not on a vertex
      {50, 50, false, -1}, // nothing there
  };
  for (const Case& c : cases) {
    double h = -1;
    EXPECT_EQ(PickOutlineAndRoofEntities(AcGePoint3d(c.x, c.y, 7), &h), c.found) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(h, c.height) << c.x << "," << c.y;
  }
}

TEST(MakeSolidHatch, FillsTheBoundaryInTheColour) {
  kdhost::HostFixture host;
  AcDbObjectId boundary = AddPline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 0, 0, "0");
  AcDbObjectId id;
  MakeSolidHatch(boundary, 30, &id);
  AcDbHatch* hatch = nullptr;
  ASSERT_EQ(acdbOpenObject(hatch, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(hatch->colorIndex(), 30);
  EXPECT_STRCASEEQ(hatch->patternName(), "SOLID");
  hatch->close();
}

}  // namespace
