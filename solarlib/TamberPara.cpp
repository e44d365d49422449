/*
 * Computes the sun's position and the times of sunrise and sunset from a place, a date and a time
 * of day. A change of place or date runs through SetDate(CTamberDate), which refreshes the date
 * values and then calls SetTime to refresh the rest. SetTime takes Beijing or true solar time,
 * derives the other, and works out hour angle, altitude and azimuth in that order. The Cal_
 * methods pass their results on through members, so each must run after those it reads from.
 */
#include "TamberPara.h"

#include <cmath>

namespace {

const double PI = 3.141592653589793;

// CalTimeDiff relies on the table having exactly two rows per month in calendar order, with
// neighbouring rows about 15 days apart.
struct EquationOfTimeRow
{
    short month;
    short day;
    short seconds;   // true solar time minus local mean time
};

// One row near each solar term, in calendar order.
const EquationOfTimeRow g_EquationOfTimeTable[24] = {
    {1, 6, -328},  {1, 20, -646}, {2, 4, -832},  {2, 19, -837}, {3, 6, -692},  {3, 21, -450},
    {4, 5, -181},  {4, 20, 53},   {5, 6, 199},   {5, 21, 211},  {6, 6, 92},    {6, 22, -74},
    {7, 7, -273},  {7, 23, -385}, {8, 8, -344},  {8, 24, -156}, {9, 8, 61},    {9, 23, 438},
    {10, 9, 748},  {10, 24, 940}, {11, 3, 979},  {11, 23, 831}, {12, 7, 537},  {12, 22, 113},
};

// Arccosine whose argument may leave [-1, 1] where the sun never reaches the
// asked altitude (polar night: above 1, the hour angle is 0) or never goes
// below it (polar day: below -1, the hour angle is pi).
double HourAngleAcos(double x)
{
    // NaN fails both comparisons below and would reach acos; it is treated like a sun that never
    // gets there, hour angle 0.
    if (std::isnan(x))
        return 0.0;
    if (x >= 1.0)
        return 0.0;
    if (x <= -1.0)
        return PI;
    return std::acos(x);
}

// Rounding can push a sine or cosine slightly past 1, where asin and acos return NaN.
double Clamp1(double x)
{
    if (x > 1.0)
        return 1.0;
    if (x < -1.0)
        return -1.0;
    return x;
}

}  // namespace

CTamberPara::CTamberPara()
    : m_Latitude(PI * 0.1925925925925926), m_Longitude(PI * 0.6246296296296296),
      m_iTimeDiff(0), m_d(0), m_t(0), m_h(0), m_A(0)
{
    SetDate(1987, 12, 22);
    SetTime(12, 0, 0, true);
}

CTamberPara::CTamberPara(double latitudeDeg, double longitudeDeg)
    : m_Latitude(PI * latitudeDeg * (1.0 / 180)), m_Longitude(PI * longitudeDeg * (1.0 / 180)),
      m_iTimeDiff(0), m_d(0), m_t(0), m_h(0), m_A(0)
{
    SetDate(1987, 12, 22);
    SetTime(12, 0, 0, true);
}

CTamberPara::CTamberPara(const CTamberPara& other) = default;

CTamberPara& CTamberPara::operator=(const CTamberPara& other) = default;

CTamberPara::~CTamberPara() {}

void CTamberPara::SetPos(double latitudeDeg, double longitudeDeg)
{
    m_Latitude = PI * latitudeDeg * (1.0 / 180);
    m_Longitude = PI * longitudeDeg * (1.0 / 180);
    // Sunrise, sunset and solar time depend on the place, so all is recomputed. The Beijing time
    // is what stays fixed, even if the time was last set as solar time.
    SetDate(m_Date);
}

bool CTamberPara::SetDate(COleDateTime date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return false;
    int year = date.GetYear(), month = date.GetMonth(), day = date.GetDay();
    // Must precede the casts: a year such as 67542 would wrap to 2006 in an unsigned short and be
    // accepted.
    if (year < 0 || year > 0xFFFF)
        return false;
    return SetDate(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                   static_cast<unsigned short>(day));
}

bool CTamberPara::SetDate(unsigned short year, unsigned short month, unsigned short day)
{
    // A refused date returns before any recalculation, so the object keeps its old date and
    // matching values.
    if (!m_Date.SetDate(year, month, day))
        return false;
    return SetDate(m_Date);
}

bool CTamberPara::SetDate(CTamberDate date)
{
    m_Date = date;
    // Declination and equation of time come first, because the sunrise, sunset and time
    // calculations below read them.
    Cal_d();
    CalTimeDiff();
    CalSunriseTime();
    CalSundownTime();
    // Keeps the Beijing time of day and recomputes solar time and angles for the new date or
    // place.
    SetTime(m_PekingTime, true);
    return true;
}

CTamberDate CTamberPara::GetDate() const { return m_Date; }

void CTamberPara::GetDate(unsigned short& year, unsigned short& month, unsigned short& day) const
{
    year = m_Date.GetYear();
    month = m_Date.GetMonth();
    day = m_Date.GetDay();
}

void CTamberPara::SetTime(CTamberTime time, bool beijing)
{
    if (beijing)
    {
        m_PekingTime = time;
        CalSolarTime();
    }
    else
    {
        m_SolarTime = time;
        CalPekingTime();
    }
    // The order matters: the altitude needs the hour angle, and the azimuth needs the altitude.
    Cal_t();
    Cal_h();
    Cal_A();
}

void CTamberPara::SetTime(int hour, int minute, int second, bool beijing)
{
    SetTime(CTamberTime(hour, minute, second), beijing);
}

double CTamberPara::GetLatitude() const { return m_Latitude; }
double CTamberPara::GetLongitude() const { return m_Longitude; }
double CTamberPara::Get_d() const { return m_d; }
double CTamberPara::Get_t() const { return m_t; }
double CTamberPara::Get_h() const { return m_h; }
double CTamberPara::Get_A() const { return m_A; }
short CTamberPara::GetTimeDiff() const { return m_iTimeDiff; }

void CTamberPara::GetCurPekingTime(CTamberTime& time) const { time = m_PekingTime; }
void CTamberPara::GetCurSolarTime(CTamberTime& time) const { time = m_SolarTime; }
void CTamberPara::GetCurPekingTime(COleDateTime& time) const { m_PekingTime.GetTime(time); }
void CTamberPara::GetCurSolarTime(COleDateTime& time) const { m_SolarTime.GetTime(time); }

void CTamberPara::GetSunriseTime(CTamberTime& time) const { time = m_SunriseTime; }
void CTamberPara::GetSundownTime(CTamberTime& time) const { time = m_SundownTime; }
void CTamberPara::GetSunriseSolarTime(CTamberTime& time) const { time = m_SunriseSolarTime; }
void CTamberPara::GetSundownSolarTime(CTamberTime& time) const { time = m_SundownSolarTime; }

void CTamberPara::CalValidTimeSeg(double altitudeDeg, CTamberTime& begin, CTamberTime& end) const
{
    // The sign is dropped and 90 is taken off until the value fits, so -30 counts as 30 and 100 as
    // 10.
    double a = std::fabs(altitudeDeg);
    while (a > 90)
        a -= 90;
    // Solves sin(a) = sin(d) sin(lat) + cos(d) cos(lat) cos(H) for H, the relation that Cal_h uses
    // the other way round.
    double H = HourAngleAcos((std::sin(PI * a * (1.0 / 180)) - std::sin(m_d) * std::sin(m_Latitude)) /
                             (std::cos(m_Latitude) * std::cos(m_d)));
    // 15 degrees of hour angle make one hour, evenly spread about noon: H = pi / 2 gives 6:00 to
    // 18:00.
    begin.SetTime(12 - H * 180 / PI * (1.0 / 15));
    end.SetTime(12 + H * 180 / PI * (1.0 / 15));
}

void CTamberPara::Print(CString path, bool full) const
{
    CStdioFile file;
    // output: read by other programs
    if (!file.Open(path, CFile::modeWrite | CFile::modeNoTruncate | CFile::typeText))
        return;
    file.SeekToEnd();

    CString line;
    auto put = [&](const CString& text) { file.WriteString(text); file.WriteString("\n"); };
    file.WriteString("\n");
    put("-----------------------------------");
    if (full)
    {
        line.Format("m_Latitude == %.6f", m_Latitude); put(line);
        line.Format("m_Longitude == %.6f", m_Longitude); put(line);
        line.Format("Year == %d", m_Date.GetYear()); put(line);
        line.Format("Month == %d", m_Date.GetMonth()); put(line);
        line.Format("Day == %d", m_Date.GetDay()); put(line);
        line.Format("m_iTimeDiff == %d", m_iTimeDiff); put(line);
        line.Format("m_d == %.6f", m_d); put(line);
        put("日出时间(北京时间) == " + m_SunriseTime.FormatTime(true));
        put("日落时间(北京时间) == " + m_SundownTime.FormatTime(true));
        put("日出时间(真太阳时) == " + m_SunriseSolarTime.FormatTime(true));
        put("日落时间(真太阳时) == " + m_SundownSolarTime.FormatTime(true));
    }
    line.Format("m_t == %.6f", m_t); put(line);
    line.Format("m_h == %.6f", m_h); put(line);
    line.Format("m_A == %.6f", m_A); put(line);
    put("北京时间 == " + m_PekingTime.FormatTime(full));
    line.Format("m_PekingTime(小时) == %.6f", m_PekingTime.GetTime()); put(line);
    put("真太阳时 == " + m_SolarTime.FormatTime(full));
    line.Format("m_SolarTime(小时) == %.6f", m_SolarTime.GetTime()); put(line);
    file.Close();
}

void CTamberPara::Cal_d()
{
    int n = m_Date.CalDays();
    // An approximation from the day of the year, with the inner angle in degrees. Day 356 gives
    // about 265.4 degrees, whose sine times 23.45 is about -23.4 degrees, stored in radians.
    m_d = std::sin((1 - n * (1.0 / 9500)) * (n - 80.25) * PI * (1.0 / 180)) * 23.45 * PI * (1.0 / 180);
}

void CTamberPara::CalTimeDiff()
{
    const int month = m_Date.GetMonth();
    const int day = m_Date.GetDay();
    // A date that has its own row takes that value directly; interpolation would give the same,
    // with dd = 0.
    for (const EquationOfTimeRow& row : g_EquationOfTimeTable)
    {
        if (row.month == month && row.day == day)
        {
            m_iTimeDiff = row.seconds;
            return;
        }
    }

    int s = 0;
    for (int i = 0; i < 24; ++i)
    {
        if (g_EquationOfTimeTable[i].month != month)
            continue;
        // Finds the last row not after the date, looking from the month's first row. January 1 to
        // 5 give -1, meaning the December 22 row of the year before.
        if (day < g_EquationOfTimeTable[i].day)
            s = i - 1;
        else if (i + 1 < 24 && day >= g_EquationOfTimeTable[i + 1].day)
            s = i + 1;
        else
            s = i;
        break;
    }

    // The table is read as a ring: after December 22 the next row is January 6.
    const EquationOfTimeRow& current = g_EquationOfTimeTable[s == -1 || s == 23 ? 23 : s];
    const EquationOfTimeRow& next = g_EquationOfTimeTable[s == -1 || s == 23 ? 0 : s + 1];
    int dd = day - current.day;
    // Across a month's end, months count as 30 days: January 2 after December 22 gives 2 - 22 + 30
    // = 10.
    if (dd < 0)
        dd += 30;
    // Linear over a fixed 15 days, in whole seconds cut toward zero. November 29 lies 6 days after
    // the row with 831: 831 + 6 * (537 - 831) / 15 = 831 - 117 = 714.
    m_iTimeDiff = static_cast<short>(current.seconds + (dd * (next.seconds - current.seconds)) / 15);
}

void CTamberPara::CalSunriseTime()
{
    // The hour angle at which the altitude is 0. For the default place and date it is about 72.6
    // degrees, or 4.84 hours, so the sun rises near 7:10 true solar time.
    double H0 = HourAngleAcos(-(std::tan(m_d) * std::tan(m_Latitude)));
    double s = H0 * (-180) / PI * (1.0 / 15) + 12;
    double lambda = m_Longitude * 180 / PI;
    m_SunriseSolarTime.SetTime(s);
    // Beijing time belongs to longitude 120, and places west of it lag by 4 minutes per degree.
    // The default place adds about 30 minutes and the equation of time takes off 113 seconds,
    // giving about 7:38.
    m_SunriseTime.SetTime((120 - lambda) * (1.0 / 15) + (s - m_iTimeDiff * (1.0 / 3600)));
}

void CTamberPara::CalSundownTime()
{
    // The same hour angle as for sunrise, added to noon instead of subtracted.
    double H0 = HourAngleAcos(-(std::tan(m_d) * std::tan(m_Latitude)));
    double s = H0 * 180 / PI * (1.0 / 15) + 12;
    double lambda = m_Longitude * 180 / PI;
    m_SundownSolarTime.SetTime(s);
    m_SundownTime.SetTime((120 - lambda) * (1.0 / 15) + (s - m_iTimeDiff * (1.0 / 3600)));
}

void CTamberPara::CalSolarTime()
{
    double lambda = m_Longitude * 180 / PI;
    // CalPekingTime is the exact reverse; a change to one formula must be made in the other too.
    m_SolarTime.SetTime(m_PekingTime.GetTime() + m_iTimeDiff * (1.0 / 3600) - (120 - lambda) * (1.0 / 15));
}

void CTamberPara::CalPekingTime()
{
    double lambda = m_Longitude * 180 / PI;
    m_PekingTime.SetTime(m_SolarTime.GetTime() - m_iTimeDiff * (1.0 / 3600) + (120 - lambda) * (1.0 / 15));
}

void CTamberPara::Cal_t()
{
    // Negative before true noon, 15 degrees per hour: 11:00 gives -15 degrees, in radians.
    m_t = (m_SolarTime.GetTime() - 12) * 15 * PI * (1.0 / 180);
}

void CTamberPara::Cal_h()
{
    double x = std::cos(m_t) * std::cos(m_Latitude) * std::cos(m_d) + std::sin(m_Latitude) * std::sin(m_d);
    m_h = std::asin(Clamp1(x));
}

void CTamberPara::Cal_A()
{
    const CTamberTime noon(12, 0, 0);
    // Noon is decided without the quotient below, whose divisor cos(m_h) nears 0 when the sun is
    // overhead. The sun then stands south (0) if the declination does not exceed the latitude,
    // otherwise north (pi).
    if (m_SolarTime == noon)
    {
        m_A = m_d <= m_Latitude ? 0 : PI;
        return;
    }
    double x = (std::sin(m_h) * std::sin(m_Latitude) - std::sin(m_d)) / (std::cos(m_h) * std::cos(m_Latitude));
    m_A = std::acos(Clamp1(x));
    // acos returns only 0 to pi and cannot tell east from west, so the morning side gets its sign
    // here.
    if (m_SolarTime < noon)
        m_A = -m_A;
}
