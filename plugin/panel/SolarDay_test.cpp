#include "SolarDay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct EotCase {
  int month, day;
  double minutes;
};

TEST(SolarDay, EquationOfTimeRowsAndSegments) {
  const EotCase cases[] = {
      {1, 5, -5.47},  {1, 6, -5.47},   {1, 7, -5.47},               // within a day of row 0
      {12, 21, 1.88}, {12, 22, 1.88},  {12, 23, 1.88},              // row 23
      {1, 1, 1.88 + (-5.47 - 1.88) * 9 / 15},                       // from December 22 across the year end
      {12, 31, 1.88 + (-5.47 - 1.88) * 9 / 15},
      {3, 1, -13.95 + (-11.54 + 13.95) * 12 / 15},                  // -12.022
      {6, 7, 1.53},                                                  // one day after a row
      {6, 8, 1.53 + (-1.23 - 1.53) * 2 / 15},                        // two days after: interpolated
      {11, 3, 16.32},                                                // the November row is on the 3rd
      {3, 21, -7.53},
  };
  for (const EotCase& c : cases)
    EXPECT_NEAR(c.minutes / 60, CSolarDay::EquationOfTime(c.month, c.day), 1e-12)
        << c.month << "-" << c.day;
  EXPECT_NEAR(-12.022, CSolarDay::EquationOfTime(3, 1) * 60, 1e-9);
}

// Beijing, winter solstice 1987: the day the panel opens on.
TEST(SolarDay, SolsticeWindowAndTimeBases) {
  double lon = 116 + 19 / 60.0;
  CSolarDay day(39 + 57 / 60.0, lon, COleDateTime(1987, 12, 22, 0, 0, 0));
  day.Calc();
  ASSERT_FALSE(day.IsPolar());
  EXPECT_NEAR(1.88 / 60, day.m_dEquationOfTime, 1e-12);
  // Symmetric about true solar noon.
  EXPECT_NEAR(24.0, day.m_dSunriseSolar + day.m_dSunsetSolar, 1e-12);
  double shift = (120 - lon) / 15 - 1.88 / 60;
  EXPECT_NEAR(day.m_dSunriseSolar + shift, day.m_dSunriseBeijing, 1e-9);
  EXPECT_NEAR(day.m_dSunsetSolar + shift, day.m_dSunsetBeijing, 1e-9);
  // A short winter day: about 9 h 10 min from sunrise to sunset.
  EXPECT_NEAR(9.17, day.m_dSunsetSolar - day.m_dSunriseSolar, 0.01);
  // After Calc the working times hold the sunset.
  EXPECT_DOUBLE_EQ(day.m_dSunsetSolar, day.m_dSolarTime);
  EXPECT_DOUBLE_EQ(day.m_dSunsetBeijing, day.m_dBeijingTime);

  // Converter pairs of the panel's check (true solar <-> Beijing).
  struct Pair {
    double solar, beijing;
  } pairs[] = {{9 + 0.5 / 3600, 9.21436}, {12.0, 12.21436 - 0.5 / 3600}};
  for (const Pair& p : pairs) {
    EXPECT_NEAR(p.beijing, day.SolarToBeijing(p.solar), 1e-5);
    EXPECT_NEAR(p.solar, day.BeijingToSolar(), 1e-12);
  }
  day.m_dBeijingTime = 9 + 0.5 / 3600;
  EXPECT_NEAR(8.78592, day.BeijingToSolar(), 1e-5);
}

TEST(SolarDay, NoonOfLuoyangAndTheAzimuthAtNoon) {
  CSolarDay day(34.6667, 112.4333, COleDateTime(2003, 6, 22, 0, 0, 0));
  day.Calc();
  EXPECT_NEAR(12.525, day.SolarToBeijing(12.0), 1e-4);
  // The clock second holding true solar noon has hour angle 0; the sun
  // stands south of the zenith.
  int h = 0, m = 0, s = 0;
  double b0 = day.SolarToBeijing(12.00013888888889);
  h = (int)(b0 + 1.0 / 7200);
  m = (int)((b0 - h) * 60);
  s = (int)((b0 - h - m / 60.0) * 3600);
  double altitude = 0, azimuth = 0;
  day.GetAltitudeAzimuth(h, m, s, altitude, azimuth);
  EXPECT_NEAR(0.0, day.m_dHourAngle, 1e-12);
  EXPECT_DOUBLE_EQ(5.6e-05, azimuth);
  EXPECT_NEAR((90 - 34.6667 + day.m_dDeclinationDeg) * M_PI / 180, altitude, 1e-9);
  // An hour later the sun has moved west of south.
  day.GetAltitudeAzimuth(h + 1, m, s, altitude, azimuth);
  EXPECT_GT(azimuth, 0.3);
  EXPECT_LT(altitude, (90 - 34.6667 + day.m_dDeclinationDeg) * M_PI / 180);
}

TEST(SolarDay, AltitudeTimesAndPolarDays) {
  CSolarDay day(39.95, 116.3167, COleDateTime(1987, 12, 22, 0, 0, 0));
  day.Calc();
  day.TimesOfAltitude(0.0);
  EXPECT_NEAR(day.m_dSunriseSolar, day.m_dAltitudeMorning, 1e-9);
  EXPECT_NEAR(day.m_dSunsetSolar, day.m_dAltitudeAfternoon, 1e-9);
  day.TimesOfAltitude(40.0);  // above the winter noon altitude of about 26.6 degrees
  EXPECT_TRUE(day.AltitudeUnreached());

  CSolarDay polar(75.0, 20.0, COleDateTime(2003, 6, 22, 0, 0, 0));
  polar.Calc();
  EXPECT_TRUE(polar.IsPolar());
}

// Which of the two a day without a sunrise is: the sun below the horizon
// all day or above it all day, in either hemisphere and next to the pole.
TEST(SolarDay, PolarNightAndMidnightSun) {
  const double nearPole = 89 + 59 / 60.0 + 59 / 3600.0;
  struct Case {
    double latitude;
    int month, day;
    bool night, midnightSun;
  } cases[] = {
      {80, 12, 22, true, false},        {nearPole, 12, 22, true, false}, {80, 6, 22, false, true},
      {nearPole, 6, 22, false, true},   {-80, 12, 22, false, true},      {-80, 6, 22, true, false},
      {39.9, 12, 22, false, false},     {60, 12, 22, false, false},
  };
  for (const Case& c : cases) {
    CSolarDay day(c.latitude, 116.38, COleDateTime(2026, c.month, c.day, 0, 0, 0));
    day.Calc();
    EXPECT_EQ(c.night, day.IsPolarNight()) << c.latitude << " " << c.month;
    EXPECT_EQ(c.midnightSun, day.IsMidnightSun()) << c.latitude << " " << c.month;
    double altitude = 0, azimuth = 0;
    day.GetAltitudeAzimuth(12, 0, 0, altitude, azimuth);
    if (c.night) {
      EXPECT_LT(altitude, 0);
    }
    day.GetAltitudeAzimuth(0, 30, 0, altitude, azimuth);
    if (c.midnightSun) {
      EXPECT_GT(altitude, 0);
    }
  }
}

}  // namespace
