/*
 * Pins down the numeric edges of the geometry helpers with inputs small enough to check by hand.
 * The cases sit on either side of each limit: angles close to a full turn, lines shorter than the
 * degenerate limits, and a crossing outside one segment. No state is shared between the tests.
 */
#include "GeomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kPi = 3.141592653589793;
}

TEST(GeomHelpers, NormalizeAngle) {
  struct { double in, out; } cases[] = {
      {-kPi / 2, 3 * kPi / 2}, {2 * kPi, 0.0}, {4 * kPi + 0.1, 0.1}, {0.0, 0.0},
      {-1e-7, 0.0},            {kPi, kPi},     {2 * kPi - 1e-7, 0.0}, {-4 * kPi - 0.5, 2 * kPi - 0.5}};
  // Wrapping alone would turn -1e-7 into about 6.283, so that case passes only when values close
  // to a full turn become 0.
  for (const auto& c : cases) EXPECT_NEAR(c.out, NormalizeAngle(c.in), 1e-9) << c.in;
  // Far-off angles end within a turn; infinite or undefined ones end too.
  for (double far : {1e300, -1e300, 1e20, -3e9 - 0.25}) {
    // Near 1e20 neighbouring doubles lie further apart than 2 pi, so subtracting single turns
    // would never change the value.
    double a = NormalizeAngle(far);
    EXPECT_TRUE(a >= 0 && a < 2 * kPi) << far;
  }
  EXPECT_TRUE(std::isnan(NormalizeAngle(INFINITY)));
  EXPECT_TRUE(std::isnan(NormalizeAngle(-INFINITY)));
  EXPECT_TRUE(std::isnan(NormalizeAngle(NAN)));
}

TEST(GeomHelpers, FeetOfPerpendiculars) {
  AcGePoint3d out;
  AcGePoint3d a(1, 1, 0);
  ProjectPointOntoLine(AcGePoint3d(5, 5, 0), a, a, &out);
  EXPECT_TRUE(out == a);
  FootOfPerpendicular(AcGePoint3d(5, 5, 0), a, AcGePoint3d(1, 1 + 1e-5, 0), &out);
  EXPECT_TRUE(out == a);  // |b - a|^2 = 1e-10 is below the 1e-9 limit
  // The same 1e-10 is above the 1e-12 limit here, so the line counts as x = 1 and the foot is (1,
  // 5).
  ProjectPointOntoLine(AcGePoint3d(5, 5, 0), a, AcGePoint3d(1, 1 + 1e-5, 0), &out);
  EXPECT_NEAR(5.0, out.y, 1e-9);
  ProjectPointOntoLine(AcGePoint3d(3, 7, 2), AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), &out);
  EXPECT_TRUE(out == AcGePoint3d(3, 0, 0));
}

TEST(GeomHelpers, IntersectBoundedAndUnbounded) {
  AcGePoint3d hit;
  AcGePoint3d a1(0, 0, 0), a2(1, 0, 0), b1(2, -1, 0), b2(2, 1, 0);
  // The lines cross at x = 2, beyond the end of a1-a2 at x = 1.
  EXPECT_FALSE(IntersectLines(a1, a2, b1, b2, &hit, true));
  ASSERT_TRUE(IntersectLines(a1, a2, b1, b2, &hit, false));
  EXPECT_TRUE(hit == AcGePoint3d(2, 0, 0));
  EXPECT_FALSE(IntersectLines(a1, a2, AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), &hit, false));
}

TEST(GeomHelpers, BoundingRectangle) {
  AcGePoint3dArray out;
  // The buffer is freed by the call even when it is refused, so the test must not delete it.
  EXPECT_FALSE(BoundingRectangle(new AcGePoint3d[1]{AcGePoint3d(1, 2, 3)}, 1, out));
  AcGePoint3d* pts = new AcGePoint3d[3]{AcGePoint3d(1, 5, 9), AcGePoint3d(-2, 3, 0),
                                        AcGePoint3d(4, -1, 0)};
  // This stale point must be gone afterwards: the result has length 4, not 5.
  out.append(AcGePoint3d(99, 99, 99));
  ASSERT_TRUE(BoundingRectangle(pts, 3, out));
  ASSERT_EQ(4, out.length());
  EXPECT_TRUE(out[0] == AcGePoint3d(-2, 5, 0));
  EXPECT_TRUE(out[1] == AcGePoint3d(4, 5, 0));
  EXPECT_TRUE(out[2] == AcGePoint3d(4, -1, 0));
  EXPECT_TRUE(out[3] == AcGePoint3d(-2, -1, 0));
}
