/*
 * Stores a checked date and converts between dates and solar terms, using one packed byte per
 * month. Both setters test everything before they store anything, so a refused call leaves the old
 * date whole. GetMonthDay goes from term to date and GetTermDay from date to term; both read the
 * same byte through TermByte and must decode its nibbles alike.
 */
#include "TamberDate.h"

#include "SolarTermTable.h"
#include "TamberNames.h"

namespace {

const unsigned char g_DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Does no range check: the year must lie in 1901 to 2050 and the month in 1 to 12, which both
// callers ensure. December 2006 reads index 105 * 12 + 11 = 1271.
unsigned char TermByte(unsigned short year, unsigned short month)
{
    return g_SolarTermDays[(year - SOLAR_TERM_FIRST_YEAR) * 12 + (month - 1)];
}

}  // namespace

const unsigned short CTamberDate::m_nMinYear = SOLAR_TERM_FIRST_YEAR;
const unsigned short CTamberDate::m_nMaxYear = SOLAR_TERM_LAST_YEAR;

CTamberDate::CTamberDate() : m_nYear(m_nMinYear), m_nMonth(1), m_nDay(1) {}

CTamberDate::CTamberDate(unsigned short year, unsigned short month, unsigned short day)
    : m_nYear(m_nMinYear), m_nMonth(1), m_nDay(1)
{
    SetDate(year, month, day);
}

CTamberDate::~CTamberDate() {}

CTamberDate& CTamberDate::operator=(const CTamberDate& other)
{
    m_nYear = other.m_nYear;
    m_nMonth = other.m_nMonth;
    m_nDay = other.m_nDay;
    return *this;
}

bool CTamberDate::IsLeapYear(int year) { return year % 4 == 0; }

bool CTamberDate::IsLeapYear() const { return IsLeapYear(m_nYear); }

unsigned short CTamberDate::GetYear() const { return m_nYear; }
unsigned short CTamberDate::GetMonth() const { return m_nMonth; }
unsigned short CTamberDate::GetDay() const { return m_nDay; }

bool CTamberDate::SetDate(unsigned short year, unsigned short month, unsigned short day)
{
    if (year < m_nMinYear || year > m_nMaxYear || month < 1 || month > 12 || day < 1)
        return false;
    unsigned short last = g_DaysInMonth[month - 1];
    if (month == 2 && IsLeapYear(year))
        ++last;
    if (day > last)
        return false;
    m_nYear = year;
    m_nMonth = month;
    m_nDay = day;
    return true;
}

bool CTamberDate::SetDate(unsigned short year, unsigned short term)
{
    unsigned short month, day;
    if (!GetMonthDay(year, term, month, day))
        return false;
    m_nYear = year;
    m_nMonth = month;
    m_nDay = day;
    return true;
}

unsigned short CTamberDate::CalDays() const
{
    unsigned short days = 0;
    for (int month = 1; month < m_nMonth; ++month)
        days += g_DaysInMonth[month - 1];
    days += m_nDay;
    // The table counts 28 days for February, so a leap year adds one from March on: 2004-03-01 is
    // 31 + 28 + 1 + 1 = 61.
    if (m_nMonth >= 3 && IsLeapYear())
        ++days;
    return days;
}

unsigned short CTamberDate::GetTermDay() const
{
    unsigned char bits = TermByte(m_nYear, m_nMonth);
    // The day decides which nibble is compared. For 2006-12-22 the byte is 0x87, so the second
    // term is on 15 + 7 = 22 and the result is 2 * 12 = 24.
    if (m_nDay < 15)
        return m_nDay == 15 - (bits >> 4) ? 2 * m_nMonth - 1 : 0;
    return m_nDay == 15 + (bits & 0x0F) ? 2 * m_nMonth : 0;
}

bool CTamberDate::GetTermDay(CString& name) const
{
    unsigned short term = GetTermDay();
    name = tamberGetTermdayStr(static_cast<TAMBER_TERMDAY>(term));
    return term != 0;
}

bool CTamberDate::GetMonthDay(unsigned short year, unsigned short term,
                              unsigned short& month, unsigned short& day) const
{
    if (year < m_nMinYear || year > m_nMaxYear || term < 1 || term > 24)
        return false;
    // Terms 23 and 24 both give month 12. The outputs are written only from here on, so a refused
    // call leaves them untouched.
    unsigned short m = (term - 1) / 2 + 1;
    unsigned char bits = TermByte(year, m);
    month = m;
    day = term % 2 ? 15 - (bits >> 4) : 15 + (bits & 0x0F);
    return true;
}

CString CTamberDate::FormatStr(bool chinese) const
{
    CString text;
    text.Format(chinese ? "%d 年 %d 月 %d 日" : "%d.%d.%d", m_nYear, m_nMonth, m_nDay);
    return text;
}

CString tamberGetTermdayStr(TAMBER_TERMDAY n)
{
    // GetTermDay's 0 for a day without a term fails this test and gets the fallback text.
    if (n >= 1 && n <= 24)
        return g_strTermNames[n - 1];
    return g_strNoTermDay;
}
