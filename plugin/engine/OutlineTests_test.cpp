/*
 * Checks the outline tests on boxes and short rings, the name lookup with a map in place of the
 * building model, and the time conversion with a panel object filled in by hand. The conversion
 * test points the global g_pMainDlg at its own panel and has to clear it again at the end.
 */
#include "OutlineTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "MainDialog.h"
#include "SolarDay.h"
#include "TestDrawing.h"
#include "acedhost.h"

using namespace engine_test;

namespace {

AcGePoint3dArray Ring(std::vector<AcGePoint3d> pts) {
  AcGePoint3dArray a;
  for (auto& p : pts) a.append(p);
  return a;
}

AcGePoint3dArray Box(double x0, double y0, double x1, double y1, bool repeatFirst = false) {
  AcGePoint3dArray a = Ring({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
  if (repeatFirst) a.append(a[0]);
  return a;
}

}  // namespace

TEST(OutlineTests, PolylinesShareSegment) {
  // In the second case a's side on x = 0 is the implied closing one, from (0, 10) to (0, 0), so it
  // is found only if the routine closes the ring.
  struct Case {
    const char* name;
    AcGePoint3dArray a, b;
    bool expected;
  } cases[] = {
      {"part of one side shared", Box(0, 0, 10, 10), Box(10, 5, 20, 20), true},
      {"closing sides shared", Box(0, 0, 10, 10), Box(-10, 0, 0, 10), true},
      {"corner only", Box(0, 0, 10, 10), Box(10, 10, 20, 20), false},
      {"apart", Box(0, 0, 10, 10), Box(30, 30, 40, 40, true), false},
  };
  for (Case& c : cases) {
    int na = c.a.length(), nb = c.b.length();
    EXPECT_EQ(c.expected, PolylinesShareSegment(c.a, c.b)) << c.name;
    EXPECT_EQ(na, c.a.length()) << c.name;
    EXPECT_EQ(nb, c.b.length()) << c.name;
  }
}

TEST(OutlineTests, OutlinesTouch) {
  const AcGePoint3dArray big = Box(0, 0, 100, 100, true);
  const AcGePoint3dArray small = Box(40, 40, 60, 60, true);
  // The extents reach 1e-7 further than the points: 60 + 5e-8 is still in, 60 + 1e-6 is out. The
  // side on x = 60 from y = 30 to y = 70 has both ends outside the box and is found because it
  // lies along the edge.
  struct Case {
    const char* name;
    AcGePoint3dArray a, b;
    bool expected;
  } cases[] = {
      {"small inside large", small, big, true},
      {"large around small", big, small, false},
      {"large side across small extents", Ring({{0, 50, 0}, {100, 50, 0}, {100, 100, 0}, {0, 100, 0}, {0, 50, 0}}), small, true},
      {"vertex on the extents", Ring({{60 + 5e-8, 50, 0}, {80, 50, 0}, {80, 80, 0}}), small, true},
      {"vertex just beyond", Ring({{60 + 1e-6, 50, 0}, {80, 50, 0}, {80, 80, 0}}), small, false},
      {"side along an extents edge", Ring({{60, 30, 0}, {60, 70, 0}}), Box(40, 40, 60, 45), true},
      {"empty", AcGePoint3dArray(), small, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, OutlinesTouch(c.a, c.b)) << c.name;
}

TEST(OutlineTests, MatchBuildingName) {
  std::map<AcDbObjectId, CString> names;
  AcDbObjectIdArray ids;
  // Made-up ids serve as map keys only and are never opened.
  ids.append(AcDbObjectId(reinterpret_cast<AcDbStub*>(0x10)));
  ids.append(AcDbObjectId(reinterpret_cast<AcDbStub*>(0x20)));
  names[ids[0]] = "B2";
  names[ids[1]] = "A1";
  auto read = [&](const AcDbObjectId& id, CString& name) {
    auto it = names.find(id);
    if (it == names.end()) return false;
    name = it->second;
    return true;
  };
  EXPECT_TRUE(MatchBuildingName(ids, "a1", read));
  EXPECT_FALSE(MatchBuildingName(ids, "A12", read));
  EXPECT_FALSE(MatchBuildingName(AcDbObjectIdArray(), "A1", read));
}

TEST(OutlineTests, MinuteConversion) {
  kdhost::HostFixture host;
  g_pMainDlg = nullptr;
  int out = -5;
  EXPECT_FALSE(GetDialogTimeMinutes(720, out));
  EXPECT_FALSE(GetDialogTimeHours(720, out));
  EXPECT_EQ(-5, out);

  // At 120° E, a longitude that cancels the day's equation of time makes the
  // two clocks agree (the day's value is some minutes).
  const int month = 2, day = 11;
  double eotSeconds = CSolarDay::EquationOfTime(month, day) * 3600;
  // One second of time equals 15 arc seconds of longitude. With an equation of time of -60 s the
  // longitude would be 432000 + 900 = 432900, or 120° 15', whose extra minute offsets the 60 s.
  double lonArcSec = 120 * 3600 - eotSeconds * 15;
  int deg = int(lonArcSec / 3600), min = int((lonArcSec - deg * 3600) / 60);
  float sec = float(lonArcSec - deg * 3600 - min * 60);
  // The panel never gets a window, so the values set here are not overwritten from controls.
  Ctamberdlg panel;
  panel.m_editLatitude.SetDms(0, 40, 0, 0);
  panel.m_editLongitude.SetDms(0, deg, min, sec);
  panel.m_date.SetDate(2026, month, day);
  panel.m_timeStart.SetTime(8, 0, 0);
  g_pMainDlg = &panel;
  EXPECT_TRUE(GetDialogTimeMinutes(720, out));
  EXPECT_EQ(720, out);
  EXPECT_TRUE(GetDialogTimeHours(720, out));
  EXPECT_EQ(720, out);
  // On the 120° meridian on January 6 Beijing noon is 11:54:32 true solar time.
  panel.m_editLongitude.SetDms(0, 120, 0, 0);
  panel.m_date.SetDate(2026, 1, 6);
  EXPECT_TRUE(GetDialogTimeHours(720, out));
  EXPECT_EQ(714, out);
  // The offset is 5:28, so 11:54 solar is 11:59:28 Beijing time, and the way back does not return
  // to 720.
  EXPECT_TRUE(GetDialogTimeMinutes(714, out));
  EXPECT_EQ(719, out);  // seconds dropped
  // The panel is a local object, so the global must not keep pointing at it.
  g_pMainDlg = nullptr;
}
