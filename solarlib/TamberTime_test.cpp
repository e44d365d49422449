/*
 * Pins down how CTamberTime stores, splits, compares and prints its seconds, and how
 * CTamberTimeSpan guards the order of its two ends. Formatted text leaves the classes as GBK and
 * is turned into UTF-8 before it is compared with the expected literals. Negative values, values
 * past 24 hours and input outside the usual ranges appear beside plain ones, since these are
 * ordinary contents of the class and not errors.
 */
#include "TamberTime.h"
#include "TamberTimeSpan.h"

#include <gtest/gtest.h>
#include <headless.h>

#include <string>

namespace {

std::string Utf8(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

// Gives the total directly, which lets the tests start from negative values and from values past
// one day.
CTamberTime Seconds(int total) { return CTamberTime(0, 0, total); }

}  // namespace

TEST(TamberTime, FormatTime)
{
    struct Case { int seconds; bool withSeconds; const char* text; };
    // 45296 is 12 * 3600 + 34 * 60 + 56. The negative rows have hour 0, so their minus can come
    // only from the total; 25:00 and 100:00 show that hours are not wrapped.
    const Case cases[] = {
        {5400, false, "01:30"},
        {45296, true, "12:34:56"},
        {9 * 3600 + 5 * 60, false, "09:05"},
        {9 * 3600 + 5 * 60 + 7, true, "09:05:07"},
        {-90, false, "-00:01"},
        {-90, true, "-00:01:30"},
        {25 * 3600, false, "25:00"},
        {100 * 3600, false, "100:00"},
        {0, true, "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(Seconds(c.seconds).FormatTime(c.withSeconds)), c.text) << c.seconds;
}

TEST(TamberTime, FormatAngleUsesChineseSigns)
{
    CTamberTime angle;
    angle.SetTime(23.45);
    EXPECT_EQ(angle.GetTotalSecond(), 84420);
    EXPECT_EQ(Utf8(angle.FormatAngle(true)), u8"23°27′0″");
    EXPECT_EQ(Utf8(angle.FormatAngle(false)), u8"23°27′");
    // GBK bytes of the degree, minute and second signs.
    EXPECT_EQ(std::string((LPCSTR)angle.FormatAngle(true)), "23\xA1\xE3" "27\xA1\xE4" "0\xA1\xE5");

    angle.SetTime(-0.5);
    // -0.5 is -1800 s: the degree part is 0, yet the sign must still appear.
    EXPECT_EQ(Utf8(angle.FormatAngle(true)), u8"-0°30′0″");
}

TEST(TamberTime, ConstructionTruncatesAndKeepsSign)
{
    CTamberTime t;
    EXPECT_EQ(t.GetTotalSecond(), 0);
    t.SetTime(0, 90, 0);
    EXPECT_EQ(t.GetTotalSecond(), 5400);
    t.SetTime(12.5);
    EXPECT_EQ(t.GetTotalSecond(), 45000);
    // -0.36 s truncates to 0, so a tiny negative value loses its sign.
    t.SetTime(-0.0001);
    EXPECT_EQ(t.GetTotalSecond(), 0);
    EXPECT_EQ(CTamberTime(1.9999999).GetTotalSecond(), 7199);
    EXPECT_EQ(CTamberTime(1, -30, 0).GetTotalSecond(), 1800);

    int h, m, s;
    Seconds(-90).GetTime(h, m, s);
    EXPECT_EQ(h, 0);
    // Each part carries the sign, and together they still add up: 0 - 60 - 30 = -90.
    EXPECT_EQ(m, -1);
    EXPECT_EQ(s, -30);
    EXPECT_EQ(Seconds(-3700).GetHour(), -1);
    // -3700 / 60 is -61.67 and truncates to -61; rounding down would give -62.
    EXPECT_EQ(Seconds(-3700).GetTotalMinute(), -61);
    EXPECT_DOUBLE_EQ(Seconds(5400).GetTime(), 1.5);
}

TEST(TamberTime, ClockTimeOnZeroDate)
{
    COleDateTime out;
    Seconds(45296).GetTime(out);
    ASSERT_EQ(out.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(out.GetYear(), 1899);
    EXPECT_EQ(out.GetMonth(), 12);
    EXPECT_EQ(out.GetDay(), 30);
    EXPECT_EQ(out.GetHour(), 12);
    EXPECT_EQ(out.GetMinute(), 34);
    EXPECT_EQ(out.GetSecond(), 56);

    // Just past each end of the day and further out: 86400 is hour 24, and the negative totals
    // give a negative second or minute.
    for (int bad : {86400, 90000, -1, -90})
    {
        COleDateTime invalid;
        Seconds(bad).GetTime(invalid);
        EXPECT_EQ(invalid.GetStatus(), COleDateTime::invalid) << bad;
    }
}

TEST(TamberTime, Operators)
{
    CTamberTime eight(8, 0, 0), nineThirty(9, 30, 0);
    EXPECT_EQ((eight - nineThirty).GetTotalSecond(), -5400);
    EXPECT_EQ((eight + nineThirty).GetTotalSecond(), 63000);
    EXPECT_TRUE(eight < nineThirty);
    EXPECT_TRUE(nineThirty > eight);
    EXPECT_FALSE(eight > eight);
    EXPECT_TRUE(eight == CTamberTime(0, 480, 0));
    CTamberTime copy(eight);
    // Assigning an object to itself must keep its value.
    copy = copy;
    EXPECT_EQ(copy.GetTotalSecond(), 28800);
}

TEST(TamberTimeSpan, KeepsBeginNotLaterThanEnd)
{
    CTamberTime eight(8, 0, 0), nine(9, 0, 0), half4(16, 30, 0);

    CTamberTimeSpan span(eight, half4);
    EXPECT_EQ(Utf8(span.FormatSpan()), "08:00-16:30");
    EXPECT_EQ(span.GetTimeSpan().GetTotalSecond(), 8 * 3600 + 1800);

    // After each refused call the whole span is compared, not just the answer, to show that
    // nothing was stored.
    EXPECT_FALSE(span.Set(nine, eight));
    EXPECT_EQ(Utf8(span.FormatSpan()), "08:00-16:30");
    EXPECT_FALSE(span.SetBeginTime(CTamberTime(17, 0, 0)));
    EXPECT_FALSE(span.SetEndTime(CTamberTime(7, 0, 0)));
    EXPECT_EQ(Utf8(span.FormatSpan()), "08:00-16:30");
    // Begin may equal end, so both ends can meet at 16:30.
    EXPECT_TRUE(span.SetBeginTime(half4));
    EXPECT_TRUE(span.SetEndTime(half4));

    EXPECT_TRUE(span.Set(eight, eight));
    EXPECT_EQ(span.GetTimeSpan().GetTotalSecond(), 0);

    CTamberTimeSpan reversed(nine, eight);
    // The constructor has no way to answer false, so a refused pair shows up as the default span.
    EXPECT_EQ(Utf8(reversed.FormatSpan()), "00:00-00:00");
    EXPECT_EQ(Utf8(CTamberTimeSpan().FormatSpan()), "00:00-00:00");
}
