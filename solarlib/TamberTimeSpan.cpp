/*
 * Holds a begin and an end time and checks each new pair before storing it, so a refused change
 * leaves the span as it was.
 */
#include "TamberTimeSpan.h"

CTamberTimeSpan::CTamberTimeSpan() {}

// The result of Set is not passed on: a reversed pair leaves both members at their default,
// 00:00:00.
CTamberTimeSpan::CTamberTimeSpan(CTamberTime begin, CTamberTime end) { Set(begin, end); }

CTamberTimeSpan::CTamberTimeSpan(const CTamberTimeSpan& other)
    : m_BeginTime(other.m_BeginTime), m_EndTime(other.m_EndTime) {}

CTamberTimeSpan& CTamberTimeSpan::operator=(const CTamberTimeSpan& other)
{
    m_BeginTime = other.m_BeginTime;
    m_EndTime = other.m_EndTime;
    return *this;
}

CTamberTimeSpan::~CTamberTimeSpan() {}

bool CTamberTimeSpan::Set(CTamberTime begin, CTamberTime end)
{
    // Checked before either member is written, so no half-changed span can arise. Equal times pass
    // and give an empty span.
    if (begin > end)
        return false;
    m_BeginTime = begin;
    m_EndTime = end;
    return true;
}

bool CTamberTimeSpan::SetBeginTime(CTamberTime begin)
{
    // Compared with the end now stored, so the order of calls matters: to move 08:00-09:00 to
    // 10:00-11:00, set the end first or use Set.
    if (begin > m_EndTime)
        return false;
    m_BeginTime = begin;
    return true;
}

bool CTamberTimeSpan::SetEndTime(CTamberTime end)
{
    if (m_BeginTime > end)
        return false;
    m_EndTime = end;
    return true;
}

CTamberTime CTamberTimeSpan::GetBeginTime() const { return m_BeginTime; }
CTamberTime CTamberTimeSpan::GetEndTime() const { return m_EndTime; }
CTamberTime CTamberTimeSpan::GetTimeSpan() const { return m_EndTime - m_BeginTime; }

CString CTamberTimeSpan::FormatSpan() const
{
    // Seconds are cut off, not rounded: 08:00:59 shows as 08:00.
    return m_BeginTime.FormatTime(false) + "-" + m_EndTime.FormatTime(false);
}
