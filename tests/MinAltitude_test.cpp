// The minimum solar altitude in cadhost, whatever the order in which the panel
// was set: a point, a line and an area in the open, the windows of a block's
// facade and the hour-by-hour shadows count no minute with the sun below it.
// The expected window comes from the sun's altitude computed here minute by
// minute, apart from the plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "TypedFieldsSupport.h"
#include "LabelRecords.h"
#include "acedhost.h"
#include "headless.h"
#include "razod60.h"

namespace {

const double kPi = 3.141592653589793;

// The sun's altitude, degrees, at a Beijing clock time (decimal hours) on
// 2027-01-20 (大寒) at 39°54' N 116°23' E: the day's declination and
// equation of time (-10.77 minutes), the hour angle from the true solar time.
double SunAltitude(double beijingHours) {
  const double day = 20, latitude = (39 + 54 / 60.0) * kPi / 180, longitude = 116 + 23 / 60.0;
  const double declination = 23.45 * std::sin((1 - day / 9500) * (day - 80.25) * kPi / 180) * kPi / 180;
  const double solar = beijingHours - (120 - longitude) / 15 + (-10.77 / 60);
  const double hourAngle = (solar - 12) * 15 * kPi / 180;
  return std::asin(std::sin(latitude) * std::sin(declination) +
                   std::cos(latitude) * std::cos(declination) * std::cos(hourAngle)) *
         180 / kPi;
}

// The Beijing minutes analysed above an altitude, as the window is clipped to
// sunrise and sunset: from the first whole minute with the sun above it to
// the minute before the last one; within [start, end] typed.
struct Window {
  int start, end;
};

Window WindowAbove(double degrees, int typedStart, int typedEnd) {
  int first = -1, last = -1;
  for (int m = 0; m < 24 * 60; ++m)
    if (SunAltitude(m / 60.0) > degrees) {
      if (first < 0) first = m;
      last = m;
    }
  // The crossings lie well inside their minutes: the plug-in's rounding of
  // seconds cannot move them across a whole minute.
  for (double edge : {first - 1.0, last + 0.0})
    for (double s : {1.0, 59.0}) EXPECT_NE(SunAltitude((edge * 60 + s) / 3600) > degrees,
                                           SunAltitude((edge * 60 + 60 - s) / 3600) > degrees)
        << "crossing near " << edge << " " << s;
  return {std::max(first, typedStart), std::min(last - 1, typedEnd)};
}

std::string Clock(int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
  return text;
}

std::string Span(int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
  return text;
}

// Every clock time "HH:MM" of a text, in minutes.
std::vector<int> ClockTimes(const std::string& text) {
  std::vector<int> found;
  static const std::regex clock("([0-9]{2}):([0-9]{2})");
  for (std::sregex_iterator i(text.begin(), text.end(), clock), e; i != e; ++i)
    found.push_back(std::stoi((*i)[1]) * 60 + std::stoi((*i)[2]));
  return found;
}

struct OrderCase {
  const char* name;
  std::vector<std::string> panel;  // the altitude and the times, in this order
  double degrees;                  // the altitude in force (0: sunrise and sunset only)
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

const std::string kOn = "@dlg Ctamberdlg check 439 1", kTen = "@dlg Ctamberdlg set 268 10",
                  kOff = "@dlg Ctamberdlg check 439 0", kStart = "@dlg Ctamberdlg set 201 07:00:00",
                  kEnd = "@dlg Ctamberdlg set 202 17:00:00";

class MinAltitude : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MinAltitude, EveryAnalysisKeepsToTheAltitudesTimes) {
  const OrderCase& c = GetParam();
  // Typed 07:00 to 17:00, wider than the sun above 10 degrees; with the
  // altitude set last the pickers show its times.
  const Window w = WindowAbove(c.degrees, 7 * 60, 17 * 60);
  const std::string saved = ::testing::TempDir() + "kd_minaltitude_" + c.name + ".dxf";
  std::vector<std::string> script = {
      "@dlg Ctamberdlg set 1021 \"39 54 00\"", "@dlg Ctamberdlg set 1023 \"116 23 00\"",
      "@dlg Ctamberdlg set 203 2027-01-01", u8"@dlg Ctamberdlg choose 222 大寒",
      u8"@dlg Ctamberdlg if 254 开始太阳时: click 254", "@dlg Ctamberdlg set 1020 10"};
  script.insert(script.end(), c.panel.begin(), c.panel.end());
  const std::vector<std::string> analyses = {
      // A point, a line and an area 1 km from the site, out of every shadow's reach.
      "LINE", "1000,1030", "1020,1030", "",
      "spfx", "ALL", "", "1000,1000", "", "@dlg CSinglePointDlg dump", "@dlg CSinglePointDlg close",
      "mlfx", "ALL", "", "5", "C", "1005,1029", "1006,1031", "", "1.35", "",
      "mpfx", "ALL", "", "2", "1000,1000", "1010,1010", "1.35", "",
      // Two windows of six storeys on the first block's south facade.
      "bzch", "@dlg CLayWindow check 285", "@dlg CLayWindow set 212 6", "@dlg CLayWindow set 213 3",
      "@dlg CLayWindow set 216 0.45", "@dlg CLayWindow set 214 0.9", "@dlg CLayWindow set 519 1.8",
      "@dlg CLayWindow set 215 1.5", "@dlg CLayWindow click 484", "10,40", "15,40", "25,40", "",
      "@dlg CLayWindow click 2",
      "chfx", "ALL", "", "ALL", "", "@dlg CWindowAnalysisDlg click 4", "@file minaltitude-windows.txt",
      "@dlg CWindowAnalysisDlg click 300", "@dlg CWindowAnalysisDlg close",
      // The shadows, then each of their times.
      "yyfx", "ALL", "", "0", "ssshow", "ALL", ""};
  script.insert(script.end(), analyses.begin(), analyses.end());
  for (int m = w.start; m <= w.end + 10; m += 10) script.push_back("");
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;

  // The point.
  const std::string lit = Span(w.end - w.start) + "(" + Clock(w.start) + " - " + Clock(w.end) + ")";
  EXPECT_NE(std::string::npos, run.output.find("    1 | " + lit + " | " + lit + " | 1.35\n")) << lit << run.output;

  // The shadows: one time every 10 minutes from the start, then the end.
  std::vector<int> shadowTimes;
  static const std::regex prompt(u8"\n *([0-9]+):([0-9]{2})\\(北京时\\)阴影区");
  for (std::sregex_iterator i(run.output.begin(), run.output.end(), prompt), e; i != e; ++i)
    shadowTimes.push_back(std::stoi((*i)[1]) * 60 + std::stoi((*i)[2]));
  std::vector<int> wantTimes;
  for (int m = w.start; m < w.end; m += 10) wantTimes.push_back(m);
  wantTimes.push_back(w.end);
  EXPECT_EQ(wantTimes, shadowTimes) << run.output;

  // The windows: every lit interval within the window; the upper storeys lit
  // at its start and at its end.
  std::ifstream in(run.install + "../minaltitude-windows.txt", std::ios::binary);
  ASSERT_TRUE(in) << run.install;
  std::stringstream table;
  table << in.rdbuf();
  const std::vector<int> times = ClockTimes(headless::GbkToUtf8(table.str().c_str()));
  ASSERT_FALSE(times.empty()) << table.str();
  EXPECT_EQ(w.start, *std::min_element(times.begin(), times.end()));
  EXPECT_EQ(w.end, *std::max_element(times.begin(), times.end()));

  // The line's and the area's points.
  EXPECT_EQ("", DxfCheck(saved));
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_MFX", labels, "TEXT");
  int line = 0, area = 0;
  for (int i = 0; i < labels.length(); ++i) {
    int total = -1;
    ASSERT_EQ(KdRecordRead::Read, KdReadXdataItem(kLitTotalRecord, labels[i], total));
    EXPECT_EQ(w.end - w.start, total) << "label " << i;
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, labels[i], AcDb::kForRead));
    AcDbText* text = AcDbText::cast(e);
    ASSERT_NE(nullptr, text);
    ++(text->position().y > 1020 ? line : area);
    e->close();
  }
  EXPECT_GE(line, 4);
  EXPECT_GE(area, 4);
}

const OrderCase kOrders[] = {
    {"altitude_then_times", {kOn, kTen, kStart, kEnd}, 10},
    {"times_then_altitude", {kStart, kEnd, kOn, kTen}, 10},
    {"switched_off", {kOn, kTen, kStart, kEnd, kOff}, 0},
};

INSTANTIATE_TEST_SUITE_P(Orders, MinAltitude, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The place and day of the cases above, in Beijing time.
const std::vector<std::string> kPlace = {
    "@dlg Ctamberdlg set 1021 \"39 54 00\"", "@dlg Ctamberdlg set 1023 \"116 23 00\"",
    "@dlg Ctamberdlg set 203 2027-01-01", u8"@dlg Ctamberdlg choose 222 大寒",
    u8"@dlg Ctamberdlg if 254 开始太阳时: click 254"};

// The start and end pickers of each of the panel's dumps.
std::vector<std::vector<std::string>> PickerTimes(const std::string& output) {
  std::vector<std::vector<std::string>> times;
  for (const auto& dump : typed::Dumps(output, "Ctamberdlg")) times.push_back(typed::Shown(dump, {201, 202}));
  return times;
}

// The altitude typed and not taken yet (the focus still on its edit), then
// the times set: whatever act comes next, the times set last are used (a
// point in the open is lit 10:00-12:00, well within the sun above 10
// degrees), stored, and shown at the next start with the altitude.
TEST(MinAltitudeTaken, TimesSetAfterATypedAltitudeStand) {
  const struct {
    const char* route;
    std::vector<std::string> lines;
  } routes[] = {
      {"a single point", {"spfx", "ALL", "", "1000,1000", "", "@dlg CSinglePointDlg dump",
                          "@dlg CSinglePointDlg close"}},
      {"the cursor leaving", {"@mouse 1020,760", "redraw"}},
      {"the quit", {}},
  };
  const std::vector<std::string> set = {kOn, "@dlg Ctamberdlg type 268 10", "@dlg Ctamberdlg set 201 10:00:00",
                                        "@dlg Ctamberdlg set 202 12:00:00"};
  const std::vector<std::string> times = {"10:00:00", "12:00:00"};
  for (const auto& r : routes) {
    SCOPED_TRACE(r.route);
    std::vector<std::string> script = kPlace;
    script.insert(script.end(), set.begin(), set.end());
    script.insert(script.end(), r.lines.begin(), r.lines.end());
    script.push_back("@dlg Ctamberdlg dump");
    CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
    ASSERT_EQ(0, run.exitCode) << run.output;
    ASSERT_FALSE(PickerTimes(run.output).empty()) << run.output;
    EXPECT_EQ(times, PickerTimes(run.output).back()) << run.output;
    if (!r.lines.empty() && r.lines.front() == "spfx") {
      EXPECT_NE(std::string::npos, run.output.find(" | 2:00(10:00 - 12:00) | 2:00(10:00 - 12:00) | ")) << run.output;
    }
    CadhostRun next = RunCadhost({"@dlg Ctamberdlg dump"}, {}, "", true);
    ASSERT_EQ(0, next.exitCode) << next.output;
    const std::vector<typed::Control> shown = typed::Dump(next.output, "Ctamberdlg");
    EXPECT_EQ(times, typed::Shown(shown, {201, 202})) << next.output;
    EXPECT_EQ(std::vector<std::string>{"10.000"}, typed::Shown(shown, {268})) << next.output;
  }
}

// An altitude entered whole (its edit left as Tab leaves it) moves the
// pickers to its times at once, as a later act would: nothing moves them again.
TEST(MinAltitudeTaken, AnAltitudeLeftShowsItsTimesAtOnce) {
  std::vector<std::string> script = kPlace;
  for (const std::string& line : {kOn, std::string("@dlg Ctamberdlg dump"), kTen, std::string("@dlg Ctamberdlg dump"),
                                  std::string("@mouse 1020,760"), std::string("redraw"),
                                  std::string("@dlg Ctamberdlg dump")})
    script.push_back(line);
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  ASSERT_EQ(0, run.exitCode) << run.output;
  const std::vector<std::vector<std::string>> times = PickerTimes(run.output);
  ASSERT_EQ(3u, times.size()) << run.output;
  EXPECT_NE(times[0], times[1]) << "the sunrise's times, then 10 degrees'\n" << run.output;
  EXPECT_EQ(times[1], times[2]) << run.output;
}

}  // namespace
