// CTamberDate: a calendar date of 1901 to 2050 (the years of the solar-term
// table) with its day of the year and its solar terms. Every setter refuses a
// date outside that range or not in the calendar and keeps the stored one.
// Leap years are those divisible by 4, which is the Gregorian rule there.
#pragma once

#include "TamberExport.h"

#include <afx.h>

// The 24 solar terms in calendar order; term 2m - 1 is the first of month m,
// term 2m its second.
enum TAMBER_TERMDAY
{
    TERM_XIAOHAN = 1,   // 小寒
    TERM_DAHAN,         // 大寒
    TERM_LICHUN,        // 立春
    TERM_YUSHUI,        // 雨水
    TERM_JINGZHE,       // 惊蛰
    TERM_CHUNFEN,       // 春分
    TERM_QINGMING,      // 清明
    TERM_GUYU,          // 谷雨
    TERM_LIXIA,         // 立夏
    TERM_XIAOMAN,       // 小满
    TERM_MANGZHONG,     // 芒种
    TERM_XIAZHI,        // 夏至
    TERM_XIAOSHU,       // 小暑
    TERM_DASHU,         // 大暑
    TERM_LIQIU,         // 立秋
    TERM_CHUSHU,        // 处暑
    TERM_BAILU,         // 白露
    TERM_QIUFEN,        // 秋分
    TERM_HANLU,         // 寒露
    TERM_SHUANGJIANG,   // 霜降
    TERM_LIDONG,        // 立冬
    TERM_XIAOXUE,       // 小雪
    TERM_DAXUE,         // 大雪
    TERM_DONGZHI        // 冬至
};

class TAMBER_API CTamberDate
{
public:
    CTamberDate();                             // 1901-01-01
    // 1901-01-01, then the given date when it is valid.
    CTamberDate(unsigned short year, unsigned short month, unsigned short day);
    CTamberDate(const CTamberDate& other) = default;
    ~CTamberDate();
    CTamberDate& operator=(const CTamberDate& other);

    static bool IsLeapYear(int year);
    bool IsLeapYear() const;

    unsigned short GetYear() const;
    unsigned short GetMonth() const;
    unsigned short GetDay() const;

    bool SetDate(unsigned short year, unsigned short month, unsigned short day);
    bool SetDate(unsigned short year, unsigned short term);   // date of a solar term

    unsigned short CalDays() const;            // day of the year, 1 to 366
    unsigned short GetTermDay() const;         // term on the stored date, 0 when none
    bool GetTermDay(CString& name) const;
    bool GetMonthDay(unsigned short year, unsigned short term,
                     unsigned short& month, unsigned short& day) const;

    CString FormatStr(bool chinese) const;     // "2006 年 11 月 29 日" or "2006.11.29"

private:
    unsigned short m_nYear;
    unsigned short m_nMonth;
    unsigned short m_nDay;

    static const unsigned short m_nMinYear;    // 1901
    static const unsigned short m_nMaxYear;    // 2050
};

// Name of term n (1 to 24), otherwise "今天不是节气".
TAMBER_API CString tamberGetTermdayStr(TAMBER_TERMDAY n);
