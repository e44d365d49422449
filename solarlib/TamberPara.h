// CTamberPara: the sun for a place, a date and a time of day. Date values
// (declination, equation of time in whole seconds, sunrise and sunset in
// Beijing and in true solar time) follow every change of place or date; the
// hour angle, altitude and azimuth follow every change of time. Angles are in
// radians; the azimuth is measured from south, negative before true noon.
//
// Where the sun never rises (polar night) or never sets (polar day), the
// arccosine of the sunrise hour angle is taken at the end of its range: polar
// night gives sunrise = sunset = 12:00 true solar time (no daylight), polar day
// sunrise 00:00 and sunset 24:00 true solar time (the whole day). CalValidTimeSeg
// does the same for an altitude that the sun never reaches (12:00 to 12:00) or
// never leaves below (00:00 to 24:00).
#pragma once

#include "TamberExport.h"
#include "TamberDate.h"
#include "TamberTime.h"

#include <afx.h>
#include <afxdisp.h>

class TAMBER_API CTamberPara
{
public:
    CTamberPara();                              // 34°40′ N, 112°26′ E, 1987-12-22, 12:00 Beijing
    CTamberPara(double latitudeDeg, double longitudeDeg);
    CTamberPara(const CTamberPara& other);
    CTamberPara& operator=(const CTamberPara& other);
    ~CTamberPara();

    void SetPos(double latitudeDeg, double longitudeDeg);

    bool SetDate(COleDateTime date);
    bool SetDate(unsigned short year, unsigned short month, unsigned short day);
    bool SetDate(CTamberDate date);
    CTamberDate GetDate() const;
    void GetDate(unsigned short& year, unsigned short& month, unsigned short& day) const;

    void SetTime(CTamberTime time, bool beijing);
    void SetTime(int hour, int minute, int second, bool beijing);

    double GetLatitude() const;
    double GetLongitude() const;
    double Get_d() const;
    double Get_t() const;
    double Get_h() const;
    double Get_A() const;
    short GetTimeDiff() const;

    void GetCurPekingTime(CTamberTime& time) const;
    void GetCurSolarTime(CTamberTime& time) const;
    void GetCurPekingTime(COleDateTime& time) const;
    void GetCurSolarTime(COleDateTime& time) const;

    void GetSunriseTime(CTamberTime& time) const;
    void GetSundownTime(CTamberTime& time) const;
    void GetSunriseSolarTime(CTamberTime& time) const;
    void GetSundownSolarTime(CTamberTime& time) const;

    // True solar times at which the altitude equals altitudeDeg (|a| folded
    // into 0..90); the object is not changed.
    void CalValidTimeSeg(double altitudeDeg, CTamberTime& begin, CTamberTime& end) const;

    // Appends a text dump to an existing file; a missing file is left missing.
    void Print(CString path, bool full) const;

private:
    void Cal_d();
    void CalTimeDiff();
    void CalSunriseTime();
    void CalSundownTime();
    void CalSolarTime();
    void CalPekingTime();
    void Cal_t();
    void Cal_h();
    void Cal_A();

    double m_Latitude;
    double m_Longitude;
    CTamberDate m_Date;
    short m_iTimeDiff;
    double m_d;
    double m_t;
    double m_h;
    double m_A;
    CTamberTime m_PekingTime;
    CTamberTime m_SolarTime;
    CTamberTime m_SunriseTime;
    CTamberTime m_SundownTime;
    CTamberTime m_SunriseSolarTime;
    CTamberTime m_SundownSolarTime;
};
