// CSolarDay: solar geometry of one place and date in decimal hours: equation
// of time, declination, sunrise and sunset in true solar and Beijing time,
// conversion between the two time bases, altitude and azimuth at a Beijing
// clock time, and the times of a given altitude.
//
// Construct with signed decimal degrees (north, east positive), call Calc,
// read the members. At latitudes where the sun neither rises nor sets the
// sunrise and sunset are NaN (IsPolar() tells, and IsPolarNight() or
// IsMidnightSun() which of the two); callers check before using.
#pragma once

#include <afxdisp.h>

class CSolarDay {
 public:
  CSolarDay(double latitudeDeg, double longitudeDeg, COleDateTime date);
  virtual ~CSolarDay() {}

  void Calc();
  // Decimal hours (true solar minus local mean time) for a month and day.
  static double EquationOfTime(int month, int day);
  double Declination(int dayOfYear);
  double SolarToBeijing(double solarHours);
  double BeijingToSolar();
  double HourAngle(double solarHours);
  double Altitude();
  double Azimuth();
  void GetAltitudeAzimuth(int hour, int minute, int second, double& altitude, double& azimuth);
  void TimesOfAltitude(double altitudeDeg);

  // True when the day has no sunrise (polar day or night); the four sunrise
  // and sunset members are then NaN.
  bool IsPolar() const;
  // The sun stays below the horizon all day (polar night) or above it all
  // day (midnight sun); both false on a day with a sunrise.
  bool IsPolarNight() const;
  bool IsMidnightSun() const;
  // True when TimesOfAltitude found no time (the sun never reaches it).
  bool AltitudeUnreached() const;

  double m_dNoonCorrection;
  double m_dLatitude;
  double m_dLongitude;
  double m_dDeclinationDeg;
  double m_dEquationOfTime;
  double m_dAzimuth;
  double m_dAltitude;
  double m_dBeijingTime;
  double m_dSunriseBeijing;
  double m_dSunsetBeijing;
  double m_dDeclination;
  double m_dSinDeclination;
  double m_dCosDeclination;
  double m_dSinLatitude;
  double m_dCosLatitude;
  COleDateTime m_date;
  double m_dHourAngle;
  double m_dSolarTime;
  double m_dSunriseSolar;
  double m_dSunsetSolar;
  double m_dAltitudeMorning;
  double m_dAltitudeAfternoon;
};
