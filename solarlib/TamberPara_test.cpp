/*
 * Checks the sun calculations of CTamberPara: place, date and time of day go in, and declination,
 * altitude, azimuth, sunrise, sundown and time windows come out. Each test builds its own objects,
 * so none relies on state left by another. Within a test the order counts, because SetDate and
 * SetTime change the object and later getters answer for the new state. Beijing time and true
 * solar time differ by the equation of time and by four minutes for each degree of longitude away
 * from 120° E, and the expected clock times rest on that shift.
 */
#include "TamberPara.h"

#include <gtest/gtest.h>
#include <headless.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const double PI = 3.141592653589793;

// Formats with seconds, so that a comparison is exact to the second and a failure shows readable
// times.
std::string Clock(const CTamberTime& t) { return std::string((LPCSTR)t.FormatTime(true)); }

}  // namespace

TEST(TamberPara, DefaultObject)
{
    CTamberPara para;
    unsigned short y, m, d;
    para.GetDate(y, m, d);
    EXPECT_EQ(y, 1987);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 22);
    // Angles come back in radians and are turned into degrees here; 34.6667 is 34°40′.
    EXPECT_NEAR(para.GetLatitude() * 180 / PI, 34.6667, 1e-4);
    EXPECT_NEAR(para.GetLongitude() * 180 / PI, 112.4333, 1e-4);
    EXPECT_EQ(para.GetTimeDiff(), 113);
    EXPECT_NEAR(para.Get_d() * 180 / PI, -23.375, 5e-4);

    CTamberTime t;
    para.GetSunriseSolarTime(t);
    EXPECT_EQ(Clock(t), "07:09:34");
    // From solar to Beijing time the shift is 30 min 16 s - 113 s = 28 min 23 s: 07:09:34 becomes
    // 07:37:57, and the sundown below goes from 16:50:25 to 17:18:48.
    para.GetSunriseTime(t);
    EXPECT_EQ(Clock(t), "07:37:57");
    // Sunrise and sundown mirror each other around solar noon. They add up to 23:59:59, not
    // 24:00:00, because both lose their fraction of a second by truncation.
    para.GetSundownSolarTime(t);
    EXPECT_EQ(Clock(t), "16:50:25");
    para.GetSundownTime(t);
    EXPECT_EQ(Clock(t), "17:18:48");

    // 12:00 Beijing is 12:00 + 113 s - 30 min 16 s true solar time.
    para.GetCurPekingTime(t);
    EXPECT_EQ(Clock(t), "12:00:00");
    para.GetCurSolarTime(t);
    EXPECT_EQ(Clock(t), "11:31:37");
    COleDateTime clock;
    para.GetCurSolarTime(clock);
    EXPECT_EQ(clock.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(clock.GetMinute(), 31);
}

TEST(TamberPara, EquationOfTime)
{
    struct Case { unsigned short month, day; short seconds; };
    // Seconds to add to mean time to get true solar time, so -151 puts the sun 2 min 31 s behind.
    // Both ends of the year are covered.
    const Case cases[] = {
        {1, 1, -151}, {12, 31, -151}, {1, 5, -269}, {1, 6, -328}, {1, 7, -349},
        {3, 1, -721}, {12, 22, 113},  {3, 21, -450}, {6, 30, -180}, {2, 1, -782},
    };
    CTamberPara para;
    for (const Case& c : cases)
    {
        // A refused date would leave the previous time difference in place, so the test stops here
        // rather than compare a stale value.
        ASSERT_TRUE(para.SetDate(1987, c.month, c.day));
        EXPECT_EQ(para.GetTimeDiff(), c.seconds) << c.month << "-" << c.day;
    }
}

TEST(TamberPara, TimeWindowAboveAltitude)
{
    CTamberPara para;
    // 100 and -10 are no usable altitudes and must give the same window as 10. The window is in
    // solar time, as its symmetry around 12:00 shows.
    for (double altitude : {10.0, 100.0, -10.0})
    {
        CTamberTime begin, end;
        para.CalValidTimeSeg(altitude, begin, end);
        EXPECT_EQ(Clock(begin), "08:07:43") << altitude;
        EXPECT_EQ(Clock(end), "15:52:16") << altitude;
    }
}

TEST(TamberPara, BeijingAndSolarTimeConvert)
{
    CTamberPara para;
    // The last argument tells the clock used: false for true solar time, true for Beijing time.
    para.SetTime(11, 31, 37, false);
    CTamberTime t;
    para.GetCurPekingTime(t);
    // One second of tolerance, since the conversion can lose a fraction to truncation.
    EXPECT_NEAR(t.GetTotalSecond(), 12 * 3600, 1);
    para.SetTime(CTamberTime(9, 0, 0), true);
    para.GetCurSolarTime(t);
    // 32400 + 113 - 1816 = 30697 s, which is 08:31:37 solar time.
    EXPECT_NEAR(t.GetTotalSecond(), 9 * 3600 + 113 - (30 * 60 + 16), 1);
    // The azimuth is negative before true noon, and at 08:31:37 the sun has been up since
    // 07:09:34.
    EXPECT_LT(para.Get_A(), 0);
    EXPECT_GT(para.Get_h(), 0);
}

TEST(TamberPara, AzimuthAroundTrueNoon)
{
    CTamberPara para;
    para.SetTime(12, 0, 0, false);
    // Exact comparison on purpose: noon must give zero itself, not a rounding remainder of either
    // sign.
    EXPECT_EQ(para.Get_A(), 0.0);
    // Noon altitude is 90° less the distance from latitude to declination: 90 - 34.6667 - 23.375 =
    // 31.958°.
    EXPECT_NEAR(para.Get_h() * 180 / PI, 90 - 34.6667 - 23.375, 1e-3);
    // One second to either side of noon must already flip the sign, so the azimuth may not be
    // flattened to zero near noon.
    para.SetTime(11, 59, 59, false);
    EXPECT_LT(para.Get_A(), 0);
    para.SetTime(12, 0, 1, false);
    EXPECT_GT(para.Get_A(), 0);

    // South of the declination the sun stands north at true noon.
    CTamberPara south(-40, 120);
    south.SetTime(12, 0, 0, false);
    EXPECT_EQ(south.Get_A(), PI);
}

TEST(TamberPara, InvalidDateKeepsEverything)
{
    CTamberPara para;
    CTamberTime before;
    para.GetSunriseTime(before);

    // Three kinds of refusal: a year out of range, a date object marked invalid, and a day that
    // 1987 does not have.
    EXPECT_FALSE(para.SetDate(COleDateTime(2051, 1, 1, 0, 0, 0)));
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(para.SetDate(invalid));
    EXPECT_FALSE(para.SetDate(1987, 2, 29));

    unsigned short y, m, d;
    para.GetDate(y, m, d);
    // Packs the date into one number, 1987 * 10000 + 12 * 100 + 22, so a single check covers all
    // three parts.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19871222);
    EXPECT_EQ(para.GetTimeDiff(), 113);
    CTamberTime after;
    para.GetSunriseTime(after);
    // The derived times must survive a refused date too, not just the date fields.
    EXPECT_TRUE(after == before);

    // A valid date is still accepted after the refusals, and in June the declination turns
    // positive.
    EXPECT_TRUE(para.SetDate(COleDateTime(2006, 6, 21, 8, 0, 0)));
    EXPECT_EQ(para.GetDate().GetMonth(), 6);
    EXPECT_GT(para.Get_d(), 0);
}

// Polar night, polar day and altitudes the sun never reaches give defined
// times instead of an arccosine outside its domain.
TEST(TamberPara, PolarDayAndNightAreDefined)
{
    // At 120° E the longitude part of the shift is zero, which leaves only the equation of time
    // between solar and Beijing time.
    CTamberPara para(80, 120);
    CTamberTime rise, set, begin, end;

    ASSERT_TRUE(para.SetDate(1987, 12, 22));   // polar night: no daylight
    para.GetSunriseSolarTime(rise);
    para.GetSundownSolarTime(set);
    // No daylight is expressed as an empty day: rise and set both fall on solar noon, so their
    // difference is zero.
    EXPECT_EQ(rise.GetTotalSecond(), 12 * 3600);
    EXPECT_EQ(set.GetTotalSecond(), 12 * 3600);
    para.GetSunriseTime(rise);
    para.GetSundownTime(set);
    // Solar noon in Beijing time: 43200 - 113 = 43087 s, or 11:58:07.
    EXPECT_NEAR(rise.GetTotalSecond(), 12 * 3600 - 113, 1);
    EXPECT_TRUE(rise == set);
    EXPECT_LT(para.Get_h(), 0);

    ASSERT_TRUE(para.SetDate(1987, 6, 22));    // polar day: the whole day
    para.GetSunriseSolarTime(rise);
    para.GetSundownSolarTime(set);
    EXPECT_EQ(rise.GetTotalSecond(), 0);
    // The end of the day is 24:00:00, not wrapped to 0, so that the length of the day stays a full
    // 24 hours.
    EXPECT_NEAR(set.GetTotalSecond(), 24 * 3600, 1);
    // At 80° N the midnight sun stands at 80 + 23.4 - 90 = 13.4°, above the 5° asked for, so the
    // window is the whole day.
    para.CalValidTimeSeg(5, begin, end);       // lowest altitude is about 13.4°
    EXPECT_EQ(begin.GetTotalSecond(), 0);
    EXPECT_NEAR(end.GetTotalSecond(), 24 * 3600, 1);
    // The noon altitude is 90 - 80 + 23.4 = 33.4°; 40° is never reached and the window shrinks to
    // noon.
    para.CalValidTimeSeg(40, begin, end);      // highest is about 33.4°
    EXPECT_EQ(begin.GetTotalSecond(), 12 * 3600);
    EXPECT_EQ(end.GetTotalSecond(), 12 * 3600);

    CTamberPara mid;                           // 34.67° N in winter: at most about 32°
    mid.CalValidTimeSeg(60, begin, end);
    EXPECT_EQ(begin.GetTotalSecond(), 12 * 3600);
    EXPECT_EQ(end.GetTotalSecond(), 12 * 3600);

    // The pole is the limiting latitude and must still give the defined times of a day without
    // light.
    CTamberPara pole(90, 0);
    pole.GetSunriseSolarTime(rise);
    pole.GetSundownSolarTime(set);
    EXPECT_EQ(rise.GetTotalSecond(), 12 * 3600);
    EXPECT_EQ(set.GetTotalSecond(), 12 * 3600);
}

TEST(TamberPara, PrintAppendsToExistingFileOnly)
{
    // mkdtemp replaces the six X in place, so it needs a writable buffer and not a constant.
    std::string folderName = ::testing::TempDir() + "tamberparaXXXXXX";
  char* folder = &folderName[0];
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/dump.txt";
    { std::ofstream(path) << "head"; }

    CTamberPara para;
    // The file gets both dumps in turn: first the one with true, then the one with false. The
    // checks below look for parts of each.
    para.Print(path.c_str(), true);
    para.Print(path.c_str(), false);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // Text mode: lines end in CR LF, as the framework writes text files.
    std::string dump = headless::GbkToUtf8(text.str());
    // rfind with position 0 tries only the start of the text, so this means "begins with". The
    // file ended without a line break, and Print must supply one before its rule.
    EXPECT_EQ(dump.rfind("head\r\n---", 0), 0u);
    // Drops the CR of each pair and keeps the LF, so the checks below can be written with plain
    // line breaks.
    for (size_t at; (at = dump.find("\r\n")) != std::string::npos;)
        dump.erase(at, 1);
    const std::string rule = "-----------------------------------";
    EXPECT_EQ(dump.rfind("head\n" + rule + "\nm_Latitude == 0.605047\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("m_iTimeDiff == 113\n"), std::string::npos);
    EXPECT_NE(dump.find(u8"日出时间(北京时间) == 07:37:57\n"), std::string::npos);
    EXPECT_NE(dump.find(u8"北京时间 == 12:00:00\n"), std::string::npos);
    EXPECT_NE(dump.find(u8"\n" + rule + "\nm_t == "), std::string::npos);
    EXPECT_NE(dump.find(u8"北京时间 == 12:00\nm_PekingTime(小时) == 12.000000\n"), std::string::npos);
    // 11 + 31/60 + 37/3600 = 11.526944 hours: the decimal value keeps the 37 seconds that the
    // clock text leaves out.
    EXPECT_NE(dump.find(u8"真太阳时 == 11:31\nm_SolarTime(小时) == 11.526944\n"), std::string::npos);

    const std::string missing = std::string(folder) + "/missing.txt";
    para.Print(missing.c_str(), true);
    // Printing to a file that does not exist must not create it.
    EXPECT_NE(access(missing.c_str(), F_OK), 0);

    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}
