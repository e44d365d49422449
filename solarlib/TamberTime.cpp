/*
 * Keeps a time or an angle as one signed total of seconds and works out its parts only when asked.
 * The setters fold their input into that total; the getters divide it again, and both formatters
 * build on the getters. Sums and differences go back through SetTime as plain seconds, so nothing
 * is wrapped at 24 hours or refused for being negative.
 */
#include "TamberTime.h"

#include <cstdlib>

CTamberTime::CTamberTime() : m_nTotalSecond(0) {}

CTamberTime::CTamberTime(double hours) { SetTime(hours); }

CTamberTime::CTamberTime(int hour, int minute, int second) { SetTime(hour, minute, second); }

CTamberTime::CTamberTime(const CTamberTime& other) : m_nTotalSecond(other.m_nTotalSecond) {}

CTamberTime& CTamberTime::operator=(const CTamberTime& other)
{
    if (this != &other)
        m_nTotalSecond = other.m_nTotalSecond;
    return *this;
}

CTamberTime::~CTamberTime() {}

void CTamberTime::SetTime(int hour, int minute, int second)
{
    // The parts need not be in their usual range: 0, 90, 0 gives 5400 s, and 1, -30, 0 gives 1800
    // s.
    m_nTotalSecond = (hour * 60 + minute) * 60 + second;
}

void CTamberTime::SetTime(double value)
{
    // The cast drops the fraction toward zero: 1.9999999 h is 7199.99964 s and becomes 7199, while
    // -0.0001 h is -0.36 s and becomes 0. The product must fit an int.
    m_nTotalSecond = static_cast<int>(value * 3600.0);
}

void CTamberTime::GetTime(int& hour, int& minute, int& second) const
{
    hour = GetHour();
    minute = GetMinute();
    second = GetSecond();
}

void CTamberTime::GetTime(COleDateTime& out) const
{
    out.SetDateTime(1899, 12, 30, GetHour(), GetMinute(), GetSecond());
}

double CTamberTime::GetTime() const { return m_nTotalSecond * (1.0 / 3600); }

// Division and remainder truncate toward zero, so -90 s gives hour 0, minute -1 and second -30.
// The sign of a short negative time therefore can't be read from its hour.
int CTamberTime::GetHour() const { return m_nTotalSecond / 3600; }
int CTamberTime::GetMinute() const { return (m_nTotalSecond % 3600) / 60; }
int CTamberTime::GetSecond() const { return m_nTotalSecond % 60; }
int CTamberTime::GetTotalMinute() const { return m_nTotalSecond / 60; }
int CTamberTime::GetTotalSecond() const { return m_nTotalSecond; }

CString CTamberTime::FormatTime(bool withSeconds) const
{
    // The parts are made positive here, and the sign is put once in front at the end; otherwise
    // each negative part would bring its own minus.
    unsigned hour = static_cast<unsigned>(std::abs(GetHour()));
    unsigned minute = static_cast<unsigned>(std::abs(GetMinute()));
    unsigned second = static_cast<unsigned>(std::abs(GetSecond()));

    // Pads to at least two digits without cutting longer hours: 9 becomes 09, and 100 stays 100.
    CString format = hour < 10 ? "0%u" : "%u";
    format += minute < 10 ? ":0%u" : ":%u";
    CString text;
    if (withSeconds)
    {
        format += second < 10 ? ":0%u" : ":%u";
        text.Format(format, hour, minute, second);
    }
    else
        text.Format(format, hour, minute);
    // Tests the total, not the hour, which is 0 for -90 s. Without seconds, -30 s still shows its
    // sign as -00:00.
    if (m_nTotalSecond < 0)
        text = "-" + text;
    return text;
}

CString CTamberTime::FormatAngle(bool withSeconds) const
{
    // Same scheme as FormatTime but without padding: 84420 s gives 23, 27 and 0.
    int degree = std::abs(GetHour());
    int minute = std::abs(GetMinute());
    int second = std::abs(GetSecond());

    CString text;
    if (withSeconds)
        text.Format("%d°%d′%d″", degree, minute, second);
    else
        text.Format("%d°%d′", degree, minute);
    if (m_nTotalSecond < 0)
        text = "-" + text;
    return text;
}

bool CTamberTime::operator==(CTamberTime other) const { return m_nTotalSecond == other.m_nTotalSecond; }
bool CTamberTime::operator<(CTamberTime other) const { return m_nTotalSecond < other.m_nTotalSecond; }
bool CTamberTime::operator>(CTamberTime other) const { return m_nTotalSecond > other.m_nTotalSecond; }

CTamberTime operator+(CTamberTime a, CTamberTime b)
{
    CTamberTime sum;
    sum.SetTime(0, 0, a.GetTotalSecond() + b.GetTotalSecond());
    return sum;
}

CTamberTime operator-(CTamberTime a, CTamberTime b)
{
    CTamberTime difference;
    // May go below zero: 08:00 less 09:30 is -5400 s.
    difference.SetTime(0, 0, a.GetTotalSecond() - b.GetTotalSecond());
    return difference;
}
