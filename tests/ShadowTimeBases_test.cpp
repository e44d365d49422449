// Shadow outlines of the hour-by-hour shadows far from the 120 deg E meridian
// in cadhost: the minute of the other time basis lies beyond the day (17:00
// true solar time at 10 deg E is 24:20 Beijing time; 02:00 Beijing time at
// 0 deg E is before 0:00 true solar time). ssshow, in either basis, takes
// every outline the run drew and steps through each of its times; the table
// of single points takes the marker of a point the run measured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cadhost.h"

namespace {

struct ShadowCase {
  const char* name;
  const char* latitude;   // as typed into the panel's edits
  const char* longitude;
  bool runInSolarTime;    // the run's basis
  bool showInSolarTime;   // the basis ssshow reads in
  const char* start;
  const char* end;
  int steps;              // the prompts of ssshow: one per distinct step
  const char* lastPrompt; // the prompt of the last step
};

void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Clicks the start-time label until it shows the basis.
std::string Basis(bool solar) {
  return solar ? u8"@dlg Ctamberdlg if 254 开始北京时: click 254" : u8"@dlg Ctamberdlg if 254 开始太阳时: click 254";
}

class ShadowTimeBases : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowTimeBases, StepDisplayTakesEveryOutlineOfTheRun) {
  const ShadowCase& c = GetParam();
  std::vector<std::string> script = {
      std::string("@dlg Ctamberdlg set 1021 \"") + c.latitude + "\"",
      std::string("@dlg Ctamberdlg set 1023 \"") + c.longitude + "\"",
      "@dlg Ctamberdlg set 203 2027-01-01",
      u8"@dlg Ctamberdlg choose 222 夏至",
      Basis(c.runInSolarTime),
      std::string("@dlg Ctamberdlg set 201 ") + c.start,
      std::string("@dlg Ctamberdlg set 202 ") + c.end,
      "@dlg Ctamberdlg set 1020 60",
      "yyfx", "ALL", "", "0",
      // A point 1 km from the site, out of every shadow's reach.
      "spfx", "ALL", "", "1000,1000", "", "@dlg CSinglePointDlg close",
      Basis(c.showInSolarTime),
      "hrzb", "ALL", "", "2000,2000",
      "ssshow", "ALL", "",
  };
  for (int i = 0; i < c.steps; ++i) script.push_back("");
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"的时刻数据有误")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find(u8"的日照时间数据有误")) << run.output;
  const std::string prompt = u8"阴影区。回车显示下一时刻阴影";
  EXPECT_EQ(size_t(c.steps), Count(run.output, prompt)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(std::string(c.lastPrompt) + prompt)) << run.output;
}

// Sunset ends the runs at 39 deg 54 min N; at the pole the sun never sets.
const ShadowCase kShadowCases[] = {
    {"east_10_solar_shown_in_beijing", "39 54 00", "10 00 00", true, false, "06:00:00", "20:00:00", 15,
     u8"\n 26:45(北京时)"},
    {"east_10_solar_shown_in_solar", "39 54 00", "10 00 00", true, true, "06:00:00", "20:00:00", 15,
     u8"\n 19:24(太阳时)"},
    {"pole_east_0_beijing_shown_in_solar", "90 00 00", "0 00 00", false, true, "00:00:00", "23:00:00", 24,
     u8"\n 14:58(太阳时)"},
    {"pole_east_180_beijing_shown_in_solar", "90 00 00", "180 00 00", false, true, "00:00:00", "23:00:00", 24,
     u8"\n 26:58(太阳时)"},
    {"pole_east_0_solar_shown_in_beijing", "90 00 00", "0 00 00", true, false, "00:00:00", "23:00:00", 24,
     u8"\n 31:01(北京时)"},
    {"pole_east_180_solar_shown_in_beijing", "90 00 00", "180 00 00", true, false, "00:00:00", "23:00:00", 24,
     u8"\n 19:00(北京时)"},
};

INSTANTIATE_TEST_SUITE_P(Edges, ShadowTimeBases, ::testing::ValuesIn(kShadowCases),
                         [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.name); });

}  // namespace
