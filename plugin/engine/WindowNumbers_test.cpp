/*
 * Checks the window number lookups and the facade angles against small drawings. Each test starts
 * its own host fixture, adds entities to it and then calls the engine on them. ReadNumber is the
 * reader handed to the lookups; it takes back what AddGroup stored, so the two must use the same
 * data arguments.
 */
#include "WindowNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestDrawing.h"
#include "acedhost.h"
#include "dbents.h"

using namespace engine_test;

namespace {

const double kPi = 3.14159265358979323846;

// A window-group stand-in: a point insert on the layer, its number as data.
AcDbObjectId AddGroup(int number, const char* layer, bool withData) {
  AcDbBlockReference* ref = new AcDbBlockReference;
  AcDbObjectId id = AddEntity(ref, layer);
  if (withData) SetXdata(id, "KD_TAMBERWIN", 1, 1070, number);
  return id;
}

bool ReadNumber(const AcDbObjectId& id, int& number) {
  return GetXdata(id, "KD_TAMBERWIN", 1, 1070, number);
}

// Brings an angle into one turn, since equal directions may differ by whole turns. fmod keeps the
// sign, so -pi/2 stays negative and the added turn makes it 3pi/2.
double Norm(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

}  // namespace

TEST(WindowNumbers, LargestNumberAndLookup) {
  kdhost::HostFixture host;
  EXPECT_EQ(0, NextFreeWindowNumber(ReadNumber));
  AddGroup(3, "KD_RZ_WINGRP", true);
  // The largest number is added neither first nor last, so a lookup that just takes an end of the
  // list fails.
  AddGroup(7, "KD_RZ_WINGRP", true);
  AddGroup(5, "KD_RZ_WINGRP", true);
  AddGroup(40, "KD_RZ_WINGRP", false);  // no window data
  AddGroup(50, "OTHER", true);          // another layer
  EXPECT_EQ(7, NextFreeWindowNumber(ReadNumber));
  EXPECT_TRUE(FindWindowBlockByNumber(5, ReadNumber));
  EXPECT_FALSE(FindWindowBlockByNumber(4, ReadNumber));
  EXPECT_FALSE(FindWindowBlockByNumber(50, ReadNumber));
}

TEST(WindowNumbers, FacadeAngles) {
  kdhost::HostFixture host;
  struct Case {
    const char* name;
    AcDbObjectId id;
    AcGePoint3d point;
    double wall, normal;
  };
  AcDbObjectId right = AddLine({0, 0, 0}, {10, 0, 0}, 0, "0");
  AcDbObjectId left = AddLine({10, 0, 0}, {0, 0, 0}, 0, "0");
  AcDbObjectId ccw = AddPline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true, 0, 0, "0");
  AcDbObjectId cw = AddPline({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, true, 0, 0, "0");
  AcDbCircle* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5);
  AcDbObjectId round = AddEntity(circle, "0");
  // A square whose top side bows inwards (concave arc, centre above the outline).
  AcDbPolyline* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(10, 0));
  // The bulge belongs to the side that leaves this vertex, (10,10) to (0,10). Being negative it
  // runs clockwise, so the middle dips to y = 10 - 1.25 = 8.75.
  pl->addVertexAt(2, AcGePoint2d(10, 10), -0.25);
  pl->addVertexAt(3, AcGePoint2d(0, 10));
  pl->setClosed(true);
  AcDbObjectId concave = AddEntity(pl, "0");
  double sag = 5 * 0.25;  // bulge x half chord
  const Case cases[] = {
      {"line left to right", right, {5, 0, 0}, 0, kPi / 2},
      {"line right to left", left, {5, 0, 0}, kPi, 3 * kPi / 2},
      {"ccw rectangle bottom", ccw, {5, 0, 0}, 0, 3 * kPi / 2},
      {"cw rectangle bottom", cw, {5, 0, 0}, 0, 3 * kPi / 2},  // reversed travel
      {"circle", round, {0, 5, 0}, 0, kPi / 2},
      {"concave arc", concave, {5, 10 - sag, 0}, kPi, kPi / 2},  // normal turned
  };
  for (const Case& c : cases) {
    // -1 normalises to about 5.28, which matches no expected angle, so an output left unset fails
    // its case.
    double wall = -1, normal = -1;
    EXPECT_TRUE(DivideCurveForWindows(c.id, c.point, wall, normal)) << c.name;
    EXPECT_NEAR(c.wall, Norm(wall), 1e-9) << c.name;
    EXPECT_NEAR(c.normal, Norm(normal), 1e-9) << c.name;
  }
  // A point 0.01 off the bottom side lies on no piece: the call still answers true and both 9s
  // must survive.
  double wall = 9, normal = 9;
  EXPECT_TRUE(DivideCurveForWindows(ccw, AcGePoint3d(5, 0.01, 0), wall, normal));
  EXPECT_EQ(9, wall);
  EXPECT_EQ(9, normal);
}
