// CTamberTime: a signed count of seconds, used both for a time of day (seconds
// since midnight, never wrapped) and for an angle (seconds of arc). Its parts
// (hours or degrees, minutes, seconds) come from integer division, so each part
// carries the sign of the value.
#pragma once

#include "TamberExport.h"

#include <afx.h>
#include <afxdisp.h>

class TAMBER_API CTamberTime
{
public:
    CTamberTime();
    CTamberTime(double hours);                 // truncated toward zero
    CTamberTime(int hour, int minute, int second);
    CTamberTime(const CTamberTime& other);
    CTamberTime& operator=(const CTamberTime& other);
    ~CTamberTime();

    void SetTime(int hour, int minute, int second);
    void SetTime(double value);                // decimal hours or degrees

    void GetTime(int& hour, int& minute, int& second) const;
    // The clock time on the zero date (1899-12-30); invalid below 0 or from 24 h.
    void GetTime(COleDateTime& out) const;
    double GetTime() const;                    // decimal hours (or degrees)

    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetTotalMinute() const;
    int GetTotalSecond() const;

    CString FormatTime(bool withSeconds) const;   // 09:05, 12:34:56, -00:01:30
    CString FormatAngle(bool withSeconds) const;  // 23°27′, 23°27′0″ (GBK signs)

    bool operator==(CTamberTime other) const;
    bool operator<(CTamberTime other) const;
    bool operator>(CTamberTime other) const;

private:
    int m_nTotalSecond;
};

TAMBER_API CTamberTime operator+(CTamberTime a, CTamberTime b);
TAMBER_API CTamberTime operator-(CTamberTime a, CTamberTime b);
