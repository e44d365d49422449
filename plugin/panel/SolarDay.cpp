/*
 * Works out the sun's position and times for one place and date, with angles held in radians and
 * times in decimal hours. Calc must come first, since it stores the equation of time and the sines
 * and cosines that the other calculations read. Results also pass through members: HourAngle feeds
 * Altitude, Altitude feeds Azimuth, and each time conversion overwrites both working times. A time
 * that does not exist comes out of acos as NaN, and the query methods test for that instead of an
 * error code.
 */
#include "SolarDay.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "TimeText.h"

namespace {

const double kPi = 3.141592653589793;

struct EotRow {
  int month, day;
  double minutes;
};

// Two rows a month, near the days of the solar terms.
const EotRow kEot[24] = {
    {1, 6, -5.47},   {1, 20, -10.77}, {2, 4, -13.87},  {2, 19, -13.95}, {3, 6, -11.54},
    {3, 21, -7.53},  {4, 5, -3.02},   {4, 20, 0.88},   {5, 6, 3.32},    {5, 21, 3.52},
    {6, 6, 1.53},    {6, 22, -1.23},  {7, 7, -4.55},   {7, 23, -6.42},  {8, 8, -5.73},
    {8, 24, -2.60},  {9, 8, 1.02},    {9, 23, 7.30},   {10, 9, 12.47},  {10, 24, 15.67},
    {11, 3, 16.32},  {11, 23, 13.85}, {12, 7, 8.95},   {12, 22, 1.88},
};

}  // namespace

CSolarDay::CSolarDay(double latitudeDeg, double longitudeDeg, COleDateTime date)
    : m_dNoonCorrection(0),
      m_dLatitude(latitudeDeg * kPi * (1.0 / 180)),
      m_dLongitude(longitudeDeg * kPi * (1.0 / 180)),
      m_dDeclinationDeg(0),
      m_dEquationOfTime(0),
      m_dAzimuth(0),
      m_dAltitude(0),
      m_dBeijingTime(0),
      m_dSunriseBeijing(0),
      m_dSunsetBeijing(0),
      m_dDeclination(0),
      m_dSinDeclination(0),
      m_dCosDeclination(0),
      m_dSinLatitude(0),
      m_dCosLatitude(0),
      m_date(date),
      m_dHourAngle(0),
      m_dSolarTime(0),
      m_dSunriseSolar(0),
      m_dSunsetSolar(0),
      m_dAltitudeMorning(0),
      m_dAltitudeAfternoon(0) {}

void CSolarDay::Calc() {
  m_dEquationOfTime = EquationOfTime(m_date.GetMonth(), m_date.GetDay());
  Declination(m_date.GetDayOfYear());
  m_dSinLatitude = sin(m_dLatitude);
  m_dCosLatitude = cos(m_dLatitude);
  m_dSinDeclination = sin(m_dDeclination);
  m_dCosDeclination = cos(m_dDeclination);
  // Without a sunrise (polar day or night) acos has no value: NaN, told by IsPolar.
  m_dHourAngle = acos(-(tan(m_dDeclination) * tan(m_dLatitude)));
  // The hour angle turns into hours at 15 degrees each, taken before and after solar noon. For
  // Beijing on December 22 it is about 68.8 degrees, or 4.59 hours, giving sunrise near 7.41 and
  // sunset near 16.59.
  m_dSunriseSolar = m_dHourAngle / kPi * (-180) * (1.0 / 15) + 12;
  m_dSunriseBeijing = SolarToBeijing(m_dSunriseSolar);
  m_dSunsetSolar = m_dHourAngle / kPi * 180 * (1.0 / 15) + 12;
  m_dSunsetBeijing = SolarToBeijing(m_dSunsetSolar);
}

bool CSolarDay::IsPolar() const { return std::isnan(m_dSunriseSolar); }

// Without a sunrise the sign of the noon altitude, sin(90 - |lat - decl|),
// holds all day.
bool CSolarDay::IsPolarNight() const {
  return IsPolar() && m_dSinLatitude * m_dSinDeclination + m_dCosLatitude * m_dCosDeclination < 0;
}

bool CSolarDay::IsMidnightSun() const { return IsPolar() && !IsPolarNight(); }

// An altitude out of reach puts the acos argument outside -1 to 1, which makes both times NaN.
bool CSolarDay::AltitudeUnreached() const { return std::isnan(m_dAltitudeMorning); }

double CSolarDay::EquationOfTime(int month, int day) {
  // The first pass returns a row's value unchanged for its own day and the day on either side
  // within the same month. Other days are interpolated below.
  for (int i = 0; i < 24; ++i)
    if (kEot[i].month == month && fabs((double)(kEot[i].day - day)) <= 1.1)
      return kEot[i].minutes * (1.0 / 60);
  int s = 0;
  // Stops at the month's first row and picks the segment's starting row: the one before it,
  // itself, or the month's second row. Row i + 1 exists because each month has two rows.
  for (int i = 0; i < 24; ++i) {
    if (kEot[i].month != month) continue;
    if (day < kEot[i].day)
      s = i - 1;
    else if (day >= kEot[i + 1].day)
      s = i + 1;
    else
      s = i;
    break;
  }
  // The table wraps round the year end: early January gives s = -1, which becomes row 23, and row
  // 23 is followed by row 0.
  const EotRow& cur = kEot[(s + 24) % 24];
  const EotRow& next = kEot[(s + 1) % 24];
  double dd = day - cur.day;
  // Counts across a month end as if months had 30 days, with 15 days to a segment. January 1 is 1
  // - 22 + 30 = 9 days after December 22, so the value is 1.88 - 7.35 * 9 / 15 = -2.53 minutes.
  if (dd < 0) dd += 30;
  double minutes = cur.minutes + (next.minutes - cur.minutes) * (dd * (1.0 / 15));
  return minutes * (1.0 / 60);
}

double CSolarDay::Declination(int n) {
  // Zero at n = 80.25, around March 21; day 356 gives about -23.4 degrees. The result is returned
  // in degrees and also kept in radians.
  m_dDeclinationDeg = 23.45 * sin((1 - n * (1.0 / 9500)) * (n - 80.25) * kPi * (1.0 / 180));
  m_dDeclination = m_dDeclinationDeg * kPi * (1.0 / 180);
  return m_dDeclinationDeg;
}

double CSolarDay::SolarToBeijing(double solarHours) {
  double lambda = m_dLongitude / kPi * 180;
  m_dSolarTime = solarHours;
  // Beijing time belongs to the meridian 120 degrees east, and 15 degrees make an hour. At
  // 116.3167 degrees on December 22, solar 12.0 becomes 12 + 0.2456 - 0.0313 = 12.2142. The result
  // is not wrapped into 0 to 24.
  m_dBeijingTime = (120 - lambda) * (1.0 / 15) + (solarHours - m_dEquationOfTime);
  return m_dBeijingTime;
}

double CSolarDay::BeijingToSolar() {
  double lambda = m_dLongitude / kPi * 180;
  m_dSolarTime = (m_dBeijingTime + m_dEquationOfTime) - (120 - lambda) * (1.0 / 15);
  return m_dSolarTime;
}

double CSolarDay::HourAngle(double solarHours) {
  // Zero at solar noon, negative before it. This replaces the sunrise hour angle left by Calc.
  m_dHourAngle = (solarHours - 12) * kPi * (1.0 / 12);
  return m_dHourAngle;
}

double CSolarDay::Altitude() {
  m_dAltitude = asin(cos(m_dHourAngle) * m_dCosLatitude * m_dCosDeclination +
                     m_dSinLatitude * m_dSinDeclination);
  return m_dAltitude;
}

double CSolarDay::Azimuth() {
  // Reads m_dAltitude, so Altitude must have run for the same hour angle. The angle is measured
  // from south and has no sign for morning or afternoon.
  double x = (sin(m_dAltitude) * m_dSinLatitude - m_dSinDeclination) /
             (cos(m_dAltitude) * m_dCosLatitude);
  // Near the meridian rounding can push x just past 1 or -1, where acos would give NaN, so fixed
  // angles are used there.
  if (fabs(fabs(x) - 1) < 1e-7)
    m_dAzimuth = x > 0 ? 5.6e-05 : kPi;
  else
    m_dAzimuth = acos(x);
  return m_dAzimuth;
}

void CSolarDay::GetAltitudeAzimuth(int hour, int minute, int second, double& altitude,
                                   double& azimuth) {
  // Noon plus half a second. The correction takes the clock second that contains noon, converts
  // its middle back to solar time and keeps the difference. Asking for exactly that second then
  // gives solar 12.0 and an hour angle of 0.
  const double noon = 12.00013888888889;
  double b0 = SolarToBeijing(noon);
  int h = 0, m = 0, s = 0;
  SplitHours(b0, &h, &m, &s);
  m_dBeijingTime = h + m * (1.0 / 60) + (s + 0.5) * (1.0 / 3600);
  m_dNoonCorrection = noon - BeijingToSolar();
  m_dBeijingTime = hour + minute * (1.0 / 60) + second * (1.0 / 3600);
  double t = BeijingToSolar();
  HourAngle(t + m_dNoonCorrection);
  altitude = Altitude();
  azimuth = Azimuth();
}

void CSolarDay::TimesOfAltitude(double a) {
  // Solves the altitude formula for the hour angle; altitude 0 gives sunrise and sunset again. For
  // 40 degrees in Beijing on December 22 the quotient is about 1.28, so both times are NaN.
  double h = acos((sin(kPi * a * (1.0 / 180)) - m_dSinLatitude * m_dSinDeclination) /
                  (m_dCosLatitude * m_dCosDeclination));
  m_dAltitudeMorning = h / kPi * (-180) * (1.0 / 15) + 12;
  m_dAltitudeAfternoon = h / kPi * 180 * (1.0 / 15) + 12;
}
