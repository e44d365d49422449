// The sample scripts of samples/: each runs on the bundled site with every line
// taken, and its result drawing passes the outside reader and holds the
// analysis's results on their layers and its log entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "dbdict.h"
#include "headless.h"
#include "razod60.h"

namespace {

struct Layer {
  const char* name;
  const char* types;
  int atLeast;
};

struct Sample {
  const char* script;
  std::vector<Layer> layers;
  std::vector<const char*> logEntries;  // names in the named-object dictionary
  const char* shows = "";               // a text the run prints (UTF-8)
  std::vector<const char*> exports;     // files written beside the install folder
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.script; }

const Sample kSamples[] = {
    {"single-point",
     {{"KD_RZ_SFX", "INSERT", 3}, {"KD_RZ_SFX", "TEXT", 3}},
     {"单点分析"},
     "  279 SysListView32 \"\" rows=3\n",
     {"points.txt"}},
    {"along-line", {{"KD_RZ_MFX", "TEXT", 20}}, {"多点沿线分析"}, "", {}},
    {"area", {{"KD_RZ_MFX", "TEXT", 100}}, {"多点区域分析"}, "", {}},
    {"facade", {{"KD_RZ_MFX", "TEXT", 100}}, {"立面多点区域"}, "", {}},
    {"shadows", {{"KD_RZ_SHADE", "*POLYLINE", 10}}, {"阴影分析", "最大阴影范围分析"}, "", {}},
    {"isochrones",
     {{"KD_RZ_SML", "LINE", 1}, {"KD_RZ_SML_NETWORK", "LINE", 1}, {"KD_RZ_SML", "*POLYLINE", 100}},
     {"网格法等时线", "单时阴影法等时线", "阴影法全部等时线", "阴影法局部等时线"}, "", {}},
    {"facade-isochrones", {{"KD_RZ_SML", "LINE", 1}, {"KD_RZ_SML_NETWORK", "TEXT", 1}}, {"立面等时线"}, "", {}},
    {"windows",
     {{"KD_RZ_WINGRP", "INSERT", 2}, {"KD_RZ_WINFX", "TEXT", 10}, {"KD_RZ_WINFX", "LINE", 1}},
     {"窗户分析"},
     "",
     {"windows.txt", "windows.xls"}},
    {"log", {{"KD_RZ_SFX", "INSERT", 1}}, {"单点分析", "Log_TotalCmdNumber"}, u8"分析类别: 单点分析", {}},
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class SampleScript : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleScript, RunsOnTheSiteAndDrawsItsResults) {
  const Sample& s = GetParam();
  std::string source = std::getenv("KD_SOURCE_DIR");
  std::vector<std::string> script = ReadLines(source + "/samples/" + s.script + ".scr");
  ASSERT_FALSE(script.empty()) << s.script;
  std::string result = ::testing::TempDir() + "kd_sample_" + s.script + ".dxf";
  CadhostRun run = RunCadhost(script, {source + "/samples/site.dxf"}, result);
  ASSERT_EQ(0, run.exitCode) << run.output;  // every line taken
  EXPECT_NE(std::string::npos, run.output.find(s.shows)) << run.output;
  EXPECT_EQ("", DxfCheck(result));
  for (const char* name : s.exports) {
    std::ifstream file(run.install + "../" + name, std::ios::binary);
    std::string head(2, '\0');
    EXPECT_TRUE(file.read(&head[0], 2)) << name;
    // A workbook is a zip archive.
    if (std::string(name).find(".xls") != std::string::npos) {
      EXPECT_EQ("PK", head) << name;
    }
  }

  kdhost::HostFixture host(result);
  for (const Layer& l : s.layers) {
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer(l.name, ids, l.types);
    EXPECT_GE(ids.length(), l.atLeast) << l.name << " " << l.types;
  }
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, host.Database()->getNamedObjectsDictionary(nod, AcDb::kForRead));
  for (const char* entry : s.logEntries) EXPECT_TRUE(nod->has(entry)) << headless::GbkToUtf8(entry);
  nod->close();
}

std::string Name(const ::testing::TestParamInfo<Sample>& info) {
  std::string n = info.param.script;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleScript, ::testing::ValuesIn(kSamples), Name);

}  // namespace
