#include "SolarBaseTable.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <sstream>

#include "AnalysesTestSupport.h"
#include "FileSizeLimitTesting.h"
#include "ProcessesAtOnceTesting.h"
#include "PresentationEntries.h"
#include "WorkFolder.h"
#include "headless.h"

namespace {

const double kPi = 3.14159265358979323846;

std::string U(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

CSolarStep Step(double minute, double azimuth, double altitudeDeg) {
  CSolarStep s;
  s.m_dMinute = minute;
  s.m_dShadowAzimuth = azimuth;
  s.m_dAltitude = altitudeDeg * kPi / 180.0;
  s.m_dCotAltitude = 1.0 / std::tan(s.m_dAltitude);
  return s;
}

std::string Pad(std::string gbkText, size_t width) {
  while (gbkText.size() < width) gbkText += ' ';
  return gbkText;
}

}  // namespace

// Columns: clock minute truncated, A = 270 - azimuth, zenith angle,
// SA = A + 180 wrapped once, pole x cot(altitude); padding counts GBK bytes.
TEST(SolarBaseRow, WorkedCases) {
  struct Case {
    CSolarStep step;
    int second;
    double pole;
    const char* t;
    const char* a;
    const char* h;
    const char* sa;
    const char* l;
  } cases[] = {
      {Step(720.9, 0.0, 45.0), 0, 1.0, "12:00", "270°0′0″", "45°0′0″", "90°0′0″", "1.000"},
      {Step(545, kPi, 30.0), 30, 2.0, "09:05", "90°0′0″", "60°0′0″", "270°0′0″", "3.464"},
      {Step(600, -kPi / 2, 60.0), 0, 1.5, "10:00", "360°0′0″", "30°0′0″", "180°0′0″", "0.866"},
  };
  for (const Case& c : cases) {
    std::string want = Pad(c.t, 8) + Pad(c.a, 16) + Pad(c.h, 16) + Pad(c.sa, 16) + Pad(c.l, 16);
    EXPECT_EQ(headless::GbkToUtf8(want), U(FormatSolarBaseRow(c.step, c.second, c.pole))) << c.t;
  }
  // Angles are truncated to the second.
  CString row = FormatSolarBaseRow(Step(600, 0.0, 45.0 + 0.9 / 3600), 0, 1.0);
  EXPECT_EQ(u8"44°59′59″", U(row.Mid(24, 16)).substr(0, strlen(u8"44°59′59″")));
}

TEST(SolarBaseTable, HeaderLinesAndBlankLines) {
  CSolarBaseHeader hd;
  hd.nLonDeg = 116; hd.nLonMin = 23; hd.dLonSec = 17.5;
  hd.nLatDeg = 39; hd.nLatMin = 54; hd.dLatSec = 27.0;
  hd.nYear = 2026; hd.nMonth = 1; hd.nDay = 20;
  hd.nStartMinBj = 480; hd.nEndMinBj = 960; hd.nStartSecBj = 0;
  hd.strSolarTerm = "大寒";
  hd.dPoleHeight = 2.5;
  CSolarStepArray steps;
  steps.Add(Step(480, 0.0, 45.0));
  std::string text = U(FormatSolarBaseTable(hd, steps));
  std::string want = u8"经度：116°23′17.500″\n\n纬度：39°54′27.000″\n\n分析日：2026年1月20日\n\n"
                     u8"分析时段(北京时间)：08:00 - 16:00\n\n节气：大寒\n\n杆高(m)：2.500\n\n"
                     u8"T -- 时刻(北京时间)\n\nh -- 天顶角\n\nA -- 太阳方位角\n\nSA -- 投影方向角\n\n"
                     u8"L -- 影长(m)\n\nT       A            h            SA           L      \n\n";
  ASSERT_EQ(want, text.substr(0, want.size()));
  EXPECT_EQ(U(FormatSolarBaseRow(steps[0], 0, 2.5)) + "\n\n", text.substr(want.size()));
}

namespace {

std::string Listing(const std::string& folder) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names += e.path().filename().string() + "\n";
  return names;
}

}  // namespace

// Processes writing tables at once into one work folder: each table gets a
// number of its own, none is written over another.
TEST(SolarBaseDataFile, ProcessesWritingAtOnceEachGetTheirOwnFile) {
  const std::string dir = ::testing::TempDir() + "kd_basedata_" + std::to_string(getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const int kProcesses = 6, kTables = 40;
  const std::vector<int> codes = RunProcessesAtOnce(kProcesses, [&](int p) {
    bool ok = true;
    for (int t = 0; t < kTables; ++t) {
      CString text, path;
      text.Format("process %d table %d", p, t);
      ok = WriteSolarBaseDataFile(dir.c_str(), text, path) && ok;
    }
    return ok ? 0 : 1;
  });
  for (int code : codes) EXPECT_EQ(0, code);
  std::set<std::string> texts;
  for (int i = 1; i <= kProcesses * kTables; ++i) {
    std::ifstream in(dir + "tamberData" + std::to_string(i) + ".txt", std::ios::binary);
    texts.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_EQ(size_t(kProcesses * kTables), texts.size());
  EXPECT_EQ(0u, texts.count(""));
  EXPECT_EQ(size_t(kProcesses * kTables), size_t(std::distance(std::filesystem::directory_iterator(dir), {})));
  std::filesystem::remove_all(dir);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

// Whichever allocation of a table's write fails, the failure goes on as
// memory and no file is left: no empty name taken, nothing beside it.
TEST(SolarBaseDataFile, AFailedAllocationLeavesNoFile) {
  const std::string dir = ::testing::TempDir() + "kd_basedata_short_" + std::to_string(getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  int failed = 0;
  for (long at = 1; at < 10000; ++at) {
    CString path;
    bool written = false;
    g_failIn = at;
    try {
      written = WriteSolarBaseDataFile(dir.c_str(), "table\n", path);
    } catch (const std::bad_alloc&) {
      ++failed;
    }
    const bool ranThrough = g_failIn.exchange(0) > 0;
    const auto files = std::distance(std::filesystem::directory_iterator(dir), {});
    EXPECT_EQ(written ? 1 : 0, files) << at;
    if (ranThrough) {
      EXPECT_TRUE(written);
      break;
    }
    if (written) std::filesystem::remove((LPCSTR)path);
  }
  EXPECT_GE(failed, 3);
  std::filesystem::remove_all(dir);
}
#endif

// Processes making the missing work folder at once each have it: none of
// them takes the folder another made meanwhile for a failure.
TEST(WorkFolder, ProcessesMakingItAtOnceEachGetIt) {
  const std::string dir = ::testing::TempDir() + "kd_workfolder_" + std::to_string(getpid()) + "/";
  const int kRounds = 30, kProcesses = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::vector<int> codes =
        RunProcessesAtOnce(kProcesses, [&](int) { return EnsureWorkFolder(WorkFolderPath(dir.c_str())) ? 0 : 1; });
    const long failed = std::count_if(codes.begin(), codes.end(), [](int code) { return code != 0; });
    ASSERT_EQ(0, failed) << "round " << round;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "TamberTemp"));
  }
  std::filesystem::remove_all(dir);
}

// The command on a real panel: the pole height prompt, the numbered files
// (a second run leaves the first), CR LF line ends, and Notepad.
class SolarBaseDataRun : public analyses_test::MultiPointRunTest {
 protected:
  SolarBaseDataRun() : MultiPointRunTest("solarbase", true) {}
  void SetUp() override {
    MultiPointRunTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, system(("rm -rf " + install_ + "TamberTemp && mkdir -p " + install_ + "TamberTemp").c_str()));
    acedRegCmds->addCommand("KD_BASEDATA_TEST", "KDBASEDATA", "KDBASEDATA", ACRX_CMD_MODAL,
                            TAMBERBASEDATA);
  }
  void TearDown() override {
    acedRegCmds->removeGroup("KD_BASEDATA_TEST");
    MultiPointRunTest::TearDown();
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

TEST_F(SolarBaseDataRun, WritesNumberedFilesAndOpensNotepad) {
  std::string out = Run({"KDBASEDATA", ""});
  EXPECT_NE(out.find(u8"输入杆高(m)<1.0>:"), std::string::npos);
  EXPECT_NE(out.find("notepad.exe"), std::string::npos);
  out = Run({"KDBASEDATA", "1e308", "2"});  // a height no level holds is asked again
  EXPECT_NE(out.find(u8"高度和标高不能大于10000000米!"), std::string::npos) << out;
  std::string first = Read(install_ + "TamberTemp/tamberData1.txt");
  std::string second = Read(install_ + "TamberTemp/tamberData2.txt");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(headless::GbkToUtf8(first).find(u8"杆高(m)：1.000\r\n\r\n"), std::string::npos);
  EXPECT_NE(headless::GbkToUtf8(second).find(u8"杆高(m)：2.000\r\n\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\n\r\n08:00   "), std::string::npos);
  // Esc at the prompt ends the command: no table, no Notepad.
  out = Run({"KDBASEDATA", "^C"});
  EXPECT_FALSE(std::ifstream(install_ + "TamberTemp/tamberData3.txt").good());
  EXPECT_EQ(out.find("notepad.exe"), std::string::npos);
  // One row per step of the run: 12 header lines + the steps, each with a blank line.
  size_t lines = 0;
  for (size_t p = first.find("\r\n"); p != std::string::npos; p = first.find("\r\n", p + 1)) ++lines;
  EXPECT_EQ((size_t)(12 + analyses_test::PanelSteps().GetSize()) * 2, lines);
}

// A fresh install has no work folder: it is made. A folder that cannot be
// made and a file that cannot be written are reported by name; then nothing
// is left and Notepad does not start.
TEST_F(SolarBaseDataRun, WorkFolderIsMadeAndFailuresAreReported) {
  const std::string work = install_ + "TamberTemp";
  ASSERT_EQ(0, system(("rm -rf " + work).c_str()));
  std::string out = Run({"KDBASEDATA", "1"});
  EXPECT_TRUE(std::ifstream(work + "/tamberData1.txt").good()) << out;
  EXPECT_NE(out.find("notepad.exe"), std::string::npos) << out;

  ASSERT_EQ(0, system(("rm -rf " + work + " && touch " + work).c_str()));
  out = Run({"KDBASEDATA", "1"});
  EXPECT_NE(out.find(u8"无法创建文件夹 " + work), std::string::npos) << out;
  EXPECT_EQ(out.find("notepad.exe"), std::string::npos) << out;

  ASSERT_EQ(0, system(("rm -rf " + work + " && mkdir " + work).c_str()));
  {
    FileSizeLimit full(100);
    out = Run({"KDBASEDATA", "1"});
  }
  EXPECT_NE(out.find(u8"无法写入文件 " + work), std::string::npos) << out;
  EXPECT_EQ(out.find("notepad.exe"), std::string::npos) << out;
  EXPECT_EQ("", Listing(work));

  // A pole of no height is asked again.
  out = Run({"KDBASEDATA", "0", "-2", "3"});
  EXPECT_NE(headless::GbkToUtf8(Read(work + "/tamberData1.txt")).find(u8"杆高(m)：3.000"), std::string::npos) << out;
}
