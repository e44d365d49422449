// Days without sunrise or sunset in cadhost: the panel first holds Beijing's
// sunrise and sunset on the day, then a place near the pole where the sun
// stays below the horizon (polar night) or above it (midnight sun). A single
// point and an area far from every building then get no sun at all, or the
// whole period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cadhost.h"
#include "LabelRecords.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

struct PolarCase {
  const char* name;
  const char* latitude;  // as typed into the panel's edit
  const char* term;
  const char* start;
  const char* end;
  const char* row;  // the single point's row
  int minutes;      // every area label's lit minutes
};

void PrintTo(const PolarCase& c, std::ostream* os) { *os << c.name; }

class PolarDay : public ::testing::TestWithParam<PolarCase> {};

TEST_P(PolarDay, SinglePointAndAreaGetNoneOrAllOfThePeriod) {
  const PolarCase& c = GetParam();
  const std::string saved = ::testing::TempDir() + "kd_polar_" + c.name + ".dxf";
  std::vector<std::string> script = {
      "@dlg Ctamberdlg set 1021 \"39 54 00\"",
      "@dlg Ctamberdlg set 1023 \"116 23 00\"",
      "@dlg Ctamberdlg set 203 2027-01-01",
      std::string("@dlg Ctamberdlg choose 222 ") + c.term,
      u8"@dlg Ctamberdlg if 254 开始太阳时: click 254",
      std::string("@dlg Ctamberdlg set 201 ") + c.start,
      std::string("@dlg Ctamberdlg set 202 ") + c.end,
      "@dlg Ctamberdlg set 1020 10",
      std::string("@dlg Ctamberdlg set 1021 \"") + c.latitude + "\"",
      // A point and a small area 1 km from the site, out of every shadow's reach.
      "spfx", "ALL", "", "1000,1000", "", "@dlg CSinglePointDlg dump", "@dlg CSinglePointDlg close",
      "mpfx", "ALL", "", "2", "1000,1000", "1010,1010", "1.35", "",
  };
  CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, saved);
  ASSERT_EQ(0, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(u8"该地该日太阳不升不落，日出日落时间保持不变。")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(std::string("    1 | ") + c.row + " | 1.35\n")) << run.output;

  EXPECT_EQ("", DxfCheck(saved));
  kdhost::HostFixture host(saved);
  AcDbObjectIdArray labels;
  GetObjIdArrOnLayer("KD_RZ_MFX", labels, "TEXT");
  ASSERT_GE(labels.length(), 16);
  for (int i = 0; i < labels.length(); ++i) {
    int total = -1;
    ASSERT_EQ(KdRecordRead::Read, KdReadXdataItem(kLitTotalRecord, labels[i], total));
    EXPECT_EQ(c.minutes, total) << "label " << i;
  }
}

const PolarCase kPolarCases[] = {
    {"night_80", "80 00 00", u8"冬至", "08:00:00", "16:00:00", "0:00 | 0:00", 0},
    {"night_next_to_the_pole", "89 59 59", u8"冬至", "08:00:00", "16:00:00", "0:00 | 0:00", 0},
    {"midnight_sun_80", "80 00 00", u8"夏至", "02:00:00", "22:00:00",
     "20:00(02:00 - 22:00) | 20:00(02:00 - 22:00)", 1200},
    {"midnight_sun_next_to_the_pole", "89 59 59", u8"夏至", "02:00:00", "22:00:00",
     "20:00(02:00 - 22:00) | 20:00(02:00 - 22:00)", 1200},
};

INSTANTIATE_TEST_SUITE_P(Polar, PolarDay, ::testing::ValuesIn(kPolarCases),
                         [](const ::testing::TestParamInfo<PolarCase>& info) { return std::string(info.param.name); });

}  // namespace
