/*
 * Checks the date class against fixed dates and against the solar-term table behind it. Dates are
 * compared as text through Ymd, and names after conversion by Utf8. Refusal cases start from a
 * known valid date, so a partly stored one would show. The table is tested through the public
 * methods alone: some years are rebuilt byte by byte, and the whole range is converted from term
 * to date and back.
 */
#include "TamberDate.h"

#include <gtest/gtest.h>
#include <headless.h>

#include <cstdio>
#include <string>

namespace {

// The library's strings hold GBK bytes while the expected texts are u8 literals, so both sides
// must be brought to UTF-8 before comparing.
std::string Utf8(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

std::string Ymd(const CTamberDate& d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return text;
}

}  // namespace

TEST(TamberDate, ValidityAndRangeChecks)
{
    EXPECT_EQ(Ymd(CTamberDate()), "1901-01-01");
    EXPECT_EQ(Ymd(CTamberDate(2004, 2, 29)), "2004-02-29");
    EXPECT_EQ(Ymd(CTamberDate(2000, 2, 29)), "2000-02-29");
    // The constructor cannot report a refusal; an invalid date shows only as the initial
    // 1901-01-01.
    EXPECT_EQ(Ymd(CTamberDate(2005, 2, 29)), "1901-01-01");

    struct Case { unsigned short y, m, d; };
    const Case refused[] = {
        {2004, 4, 31}, {2004, 1, 32}, {1900, 1, 1}, {2051, 1, 1},
        {2004, 0, 1},  {2004, 13, 1}, {2004, 1, 0}, {2005, 2, 29},
    };
    for (const Case& c : refused)
    {
        // A fresh date for each case keeps one failure from spoiling the next.
        CTamberDate date(2006, 11, 29);
        EXPECT_FALSE(date.SetDate(c.y, c.m, c.d)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(Ymd(date), "2006-11-29");
    }
    CTamberDate date;
    EXPECT_TRUE(date.SetDate(2050, 12, 31));
    EXPECT_EQ(Ymd(date), "2050-12-31");
    EXPECT_TRUE(CTamberDate::IsLeapYear(1904));
    EXPECT_FALSE(CTamberDate(1903, 5, 5).IsLeapYear());
}

TEST(TamberDate, DayOfYear)
{
    // The cases sit on both sides of the leap day: March 1 is day 61 in 2004 but day 60 in 2005,
    // and 2004-02-29 is itself day 60, with no extra day added yet.
    struct Case { unsigned short y, m, d, days; };
    const Case cases[] = {
        {2004, 3, 1, 61}, {2005, 3, 1, 60}, {2004, 12, 31, 366}, {2005, 12, 31, 365},
        {1901, 1, 1, 1},  {2004, 2, 29, 60}, {1987, 12, 22, 356},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTamberDate(c.y, c.m, c.d).CalDays(), c.days) << c.y << "-" << c.m << "-" << c.d;
}

TEST(TamberDate, SolarTermDates)
{
    // Covers both ends of the year range and both kinds of term: odd terms use the high nibble,
    // even ones the low nibble.
    struct Case { unsigned short year, term; const char* date; };
    const Case cases[] = {
        {2006, 24, "2006-12-22"}, {2006, 1, "2006-01-05"}, {1901, 1, "1901-01-06"},
        {2050, 4, "2050-02-18"},  {2000, 6, "2000-03-20"},
    };
    for (const Case& c : cases)
    {
        CTamberDate date;
        EXPECT_TRUE(date.SetDate(c.year, c.term));
        EXPECT_EQ(Ymd(date), c.date);
    }

    const Case refused[] = {{2006, 0, ""}, {2006, 25, ""}, {1900, 1, ""}, {2051, 1, ""}};
    for (const Case& c : refused)
    {
        CTamberDate date(2006, 11, 29);
        unsigned short month = 0, day = 0;
        EXPECT_FALSE(date.SetDate(c.year, c.term)) << c.year << " " << c.term;
        EXPECT_FALSE(date.GetMonthDay(c.year, c.term, month, day));
        EXPECT_EQ(Ymd(date), "2006-11-29");
        // The zero set above must survive, since GetMonthDay may not write its outputs when it
        // refuses.
        EXPECT_EQ(month, 0);
    }
}

TEST(TamberDate, TermOfStoredDate)
{
    CString name;
    CTamberDate solstice(2006, 12, 22);
    EXPECT_EQ(solstice.GetTermDay(), 24);
    EXPECT_TRUE(solstice.GetTermDay(name));
    EXPECT_EQ(Utf8(name), u8"冬至");

    CTamberDate before(2006, 12, 21);
    EXPECT_EQ(before.GetTermDay(), 0);
    EXPECT_FALSE(before.GetTermDay(name));
    EXPECT_EQ(Utf8(name), u8"今天不是节气");

    EXPECT_EQ(CTamberDate(2006, 1, 5).GetTermDay(), 1);
    // Day 15 is the border between the two nibbles and is compared with the second term, which in
    // June 2006 is on the 21st.
    EXPECT_EQ(CTamberDate(2006, 6, 15).GetTermDay(), 0);

    EXPECT_EQ(Utf8(tamberGetTermdayStr(TERM_XIAOHAN)), u8"小寒");
    EXPECT_EQ(Utf8(tamberGetTermdayStr(TERM_QINGMING)), u8"清明");
    EXPECT_EQ(Utf8(tamberGetTermdayStr(static_cast<TAMBER_TERMDAY>(0))), u8"今天不是节气");
    EXPECT_EQ(Utf8(tamberGetTermdayStr(static_cast<TAMBER_TERMDAY>(25))), u8"今天不是节气");
}

// The published rows of the table, rebuilt byte by byte from the term dates.
TEST(TamberDate, TableHoldsPublishedRows)
{
    struct Row { unsigned short year; unsigned char bytes[12]; };
    const Row rows[] = {
        {1901, {0x96, 0xb4, 0x96, 0xa6, 0x97, 0x97, 0x78, 0x79, 0x79, 0x69, 0x78, 0x77}},
        {1950, {0x95, 0xb4, 0x96, 0xa5, 0x96, 0x97, 0x78, 0x79, 0x78, 0x69, 0x78, 0x77}},
        {2000, {0x96, 0xb4, 0xa5, 0xb5, 0xa6, 0xa6, 0x87, 0x88, 0x88, 0x78, 0x87, 0x86}},
        {2006, {0xa5, 0xb4, 0x96, 0xa5, 0xa6, 0x96, 0x88, 0x88, 0x78, 0x78, 0x87, 0x87}},
        {2050, {0xa5, 0xc3, 0xa5, 0xb5, 0xa6, 0xa6, 0x87, 0x88, 0x78, 0x78, 0x87, 0x87}},
    };
    CTamberDate probe;
    for (const Row& row : rows)
        for (unsigned short month = 1; month <= 12; ++month)
        {
            unsigned short m1, d1, m2, d2;
            // ASSERT rather than EXPECT, because the month and day variables are uninitialised and
            // must not be read after a failed call.
            ASSERT_TRUE(probe.GetMonthDay(row.year, 2 * month - 1, m1, d1));
            ASSERT_TRUE(probe.GetMonthDay(row.year, 2 * month, m2, d2));
            EXPECT_EQ(m1, month);
            EXPECT_EQ(m2, month);
            // Reverses the decoding: in January 2006 the terms fall on days 5 and 20, giving ((15
            // - 5) << 4) | (20 - 15) = 0xa5.
            EXPECT_EQ(((15 - d1) << 4) | (d2 - 15), row.bytes[month - 1])
                << row.year << "-" << month;
        }
}

// Every term of every year lies where the table's layout allows and is found
// again from its date.
TEST(TamberDate, EveryTermRoundTrips)
{
    for (unsigned short year = 1901; year <= 2050; ++year)
        for (unsigned short term = 1; term <= 24; ++term)
        {
            CTamberDate date;
            ASSERT_TRUE(date.SetDate(year, term));
            // First terms must lie on days 3 to 9 and second terms on 18 to 24, so the two never
            // share a day. February 2050, byte 0xc3, reaches both lower limits, 3 and 18.
            if (term % 2)
                EXPECT_TRUE(date.GetDay() >= 3 && date.GetDay() <= 9) << year << " " << term;
            else
                EXPECT_TRUE(date.GetDay() >= 18 && date.GetDay() <= 24) << year << " " << term;
            EXPECT_EQ(date.GetTermDay(), term) << year;
        }
}

// Neither format pads with zeros, so January 5 appears as 1.5.
TEST(TamberDate, Format)
{
    CTamberDate date(2006, 11, 29);
    EXPECT_EQ(Utf8(date.FormatStr(false)), "2006.11.29");
    EXPECT_EQ(Utf8(date.FormatStr(true)), u8"2006 年 11 月 29 日");
    EXPECT_EQ(Utf8(CTamberDate(2006, 1, 5).FormatStr(false)), "2006.1.5");
}
