// CTamberTimeSpan: a period of the day from a begin to an end time. The begin
// is never later than the end; setters that would break that answer false and
// change nothing.
#pragma once

#include "TamberExport.h"
#include "TamberTime.h"

class TAMBER_API CTamberTimeSpan
{
public:
    CTamberTimeSpan();                          // 00:00:00 to 00:00:00
    CTamberTimeSpan(CTamberTime begin, CTamberTime end);
    CTamberTimeSpan(const CTamberTimeSpan& other);
    CTamberTimeSpan& operator=(const CTamberTimeSpan& other);
    ~CTamberTimeSpan();

    bool Set(CTamberTime begin, CTamberTime end);
    bool SetBeginTime(CTamberTime begin);
    bool SetEndTime(CTamberTime end);

    CTamberTime GetBeginTime() const;
    CTamberTime GetEndTime() const;
    CTamberTime GetTimeSpan() const;            // end - begin

    CString FormatSpan() const;                 // "08:00-16:30"

private:
    CTamberTime m_BeginTime;
    CTamberTime m_EndTime;
};
