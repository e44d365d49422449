// The multi-floor comparisons end to end: cadhost on the sample site opens
// both comparison windows from the panel's menu, picks buildings and a
// facade line through the windows' buttons, edits the storey fields, runs
// both comparisons, filters, places, deletes and re-picks comparison points,
// draws both tables and exports them; the saved drawing passes the DXF check
// and keeps the labels, the points and both log entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "ComparePoints.h"
#include "acedhost.h"
#include "dbdict.h"
#include "headless.h"
#include "razod60.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The lines a window dump prints after its "[window] name" line, up to the
// next line that is not part of it.
std::vector<std::string> Dump(const std::string& output, const std::string& window, int which) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (int i = 0; i <= which; ++i) {
    at = output.find("[window] " + window, i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return lines;
  }
  std::istringstream in(output.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) lines.push_back(line);
  return lines;
}

bool DumpHas(const std::vector<std::string>& dump, const std::string& line) {
  for (const std::string& l : dump)
    if (l == line) return true;
  return false;
}

class MultiFloorCompare : public ::testing::Test {
 protected:
  // The one run, made by the first test that needs it.
  void SetUp() override {
    if (ran_) return;
    ran_ = true;
    dir_ = ::testing::TempDir() + "kd_mfcompare/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string out = dir_;
    const std::vector<std::string> script = {
        // Beijing on the major-cold day, 08:00-16:00 Beijing time.
        "@dlg Ctamberdlg type 1021 39m54", "@dlg Ctamberdlg type 1023 116m23",
        "@dlg Ctamberdlg set 203 2027-01-01", u8"@dlg Ctamberdlg choose 222 大寒", "@dlg Ctamberdlg click 254",
        "@dlg Ctamberdlg set 201 08:00:00", "@dlg Ctamberdlg set 202 16:00:00",
        // A facade line in front of the first block's south side.
        "line", "2,39.5", "38,39.5", "",
        // Along-line window: a run without buildings is refused.
        "@menu 32897", "@dlg CSetMLayParaDlg click 509",
        // The two blocks as existing, the tower as proposed, the facade line.
        "@dlg CSetMLayParaDlg click 502", "R", "C", "-1,39", "81,60", "",
        "@dlg CSetMLayParaDlg click 504", "", "C", "9,-1", "31,16", "",
        "@dlg CSetMLayParaDlg click 505", "R", "C", "5,39.6", "6,39.4", "",
        "(SETMLAYPARASEL 9)",
        // Storeys: 3 of 3.3 m, sill 0.9, difference 0.45; spacing 4 m.
        "@dlg CSetMLayParaDlg set 494 3", "@dlg CSetMLayParaDlg set 495 3.3", "@dlg CSetMLayParaDlg set 497 0.9",
        "@dlg CSetMLayParaDlg set 496 0.45", "@dlg CSetMLayParaDlg set 520 4",
        "@dlg CSetMLayParaDlg click 509", "@dlg CSetMLayParaDlg dblclick 104 0", "@dlg CSetMLayParaDlg dump",
        u8"@dlg CSetMLayParaDlg choose 579 建后不满足", "@dlg CSetMLayParaDlg set 521 4",
        "@dlg CSetMLayParaDlg check 574 1", "@dlg CSetMLayParaDlg dblclick 104 0", "@dlg CSetMLayParaDlg dump",
        "@dlg CSetMLayParaDlg click 518", "0,-20",
        "@file " + out + "line.txt|type=1", "@dlg CSetMLayParaDlg click 517",
        "@file " + out + "line.xls|type=3", "@dlg CSetMLayParaDlg click 517",
        "@dlg CSetMLayParaDlg click 510",
        // Point window: the same buildings, three points, point 3 deleted
        // from the list and picked again with S.
        "@menu 32898",
        "@dlg CSetMLayParaPTDlg click 502", "R", "C", "-1,39", "81,60", "",
        "@dlg CSetMLayParaPTDlg click 504", "", "C", "9,-1", "31,16", "",
        "@dlg CSetMLayParaPTDlg click 508", "10,39", "25,39", "60,39", "",
        "@popup 32900", "@dlg CSetMLayParaPTDlg rclick 507 0", "@dlg CSetMLayParaPTDlg dump",
        "INSERTCMPPT", "S", "C", "59,38", "61,40", "", "", "@dlg CSetMLayParaPTDlg dump",
        "@dlg CSetMLayParaPTDlg click 509", "@dlg CSetMLayParaPTDlg dblclick 104 0", "@dlg CSetMLayParaPTDlg dump",
        "@dlg CSetMLayParaPTDlg click 518", "0,-60",
        "@file " + out + "point.txt|type=1", "@dlg CSetMLayParaPTDlg click 517",
        "@file " + out + "point.xls|type=3", "@dlg CSetMLayParaPTDlg click 517",
        "@dlg CSetMLayParaPTDlg close"};
    result_ = dir_ + "result.dxf";
    run_ = RunCadhost(script, {SourceFile("samples/site.dxf")}, result_);
  }
  static bool ran_;
  static std::string dir_, result_;
  static CadhostRun run_;
};
bool MultiFloorCompare::ran_ = false;
std::string MultiFloorCompare::dir_;
std::string MultiFloorCompare::result_;
CadhostRun MultiFloorCompare::run_;

TEST_F(MultiFloorCompare, RunsCleanlyThroughBothWindows) {
  // 6: the analysis clicked before anything was selected is refused; the
  // failure box of the deliberately wrong call (SETMLAYPARASEL 9) is named last.
  ASSERT_EQ(6, run_.exitCode) << run_.output;
  EXPECT_TRUE(Has(run_.output, u8"cadhost: 1 failure box was shown:\ncadhost:   [AutoCAD]  内部调用错误!\n"))
      << run_.output;
  const std::string& out = run_.output;
  EXPECT_FALSE(Has(out, "@dlg")) << out;
  EXPECT_FALSE(Has(out, "@popup")) << out;
  EXPECT_FALSE(Has(out, u8"未知命令")) << out;
  EXPECT_TRUE(Has(out, u8"请选择现状建筑物或拟建建筑物中的一种！")) << out;
  // The pick buttons type the LISP calls in capitals; the host finds them.
  EXPECT_TRUE(Has(out, u8"命令: (SETMLAYPARASEL 2)\n回车返回 / 选择建筑物:")) << out;
  EXPECT_TRUE(Has(out, u8"命令: (SETMPTPARASEL 3)\n回车返回 / 选择要追加的建筑物:")) << out;
  EXPECT_TRUE(Has(out, u8"内部调用错误!")) << out;
  EXPECT_TRUE(Has(out, u8"[window] CSetMLayParaDlg \"多层沿线比较分析(北京时,连续)\"")) << out;
  EXPECT_TRUE(Has(out, u8"[window] CSetMLayParaPTDlg \"多层单点比较分析(北京时,连续)\"")) << out;
}

TEST_F(MultiFloorCompare, GridsFollowTheStoreyFieldsAndTheFilter) {
  ASSERT_EQ(6, run_.exitCode) << run_.output;
  // Storey height 3.3 left by moving to the next field: the table follows.
  std::vector<std::string> line = Dump(run_.output, "CSetMLayParaDlg", 0);
  EXPECT_TRUE(DumpHas(line, u8"    层(绝对高) ● 编号 | 建设前(小时) | 建设后(小时) | 差值(小时)")) << run_.output;
  EXPECT_TRUE(DumpHas(line, "    F1(1.35):  |  |  | ")) << run_.output;
  EXPECT_TRUE(DumpHas(line, "    F2(4.65):  |  |  | ")) << run_.output;
  EXPECT_TRUE(DumpHas(line, "    F3(7.95):  |  |  | ")) << run_.output;
  // Ten points every 4 m along the 36 m line; all lit the whole span before.
  int rows = 0;
  for (const std::string& l : line)
    if (l.rfind("    ", 0) == 0 && l.find(" |  8:00 | ") != std::string::npos) ++rows;
  EXPECT_EQ(10, rows) << run_.output;
  // Filter "建后不满足" with 4 hours and the periods: rows with times after
  // the durations, every after value below 4:00.
  std::vector<std::string> filtered = Dump(run_.output, "CSetMLayParaDlg", 1);
  int shown = 0;
  for (const std::string& l : filtered) {
    if (l.rfind("    ", 0) != 0 || l.find("F1(") != std::string::npos || l.find(" | ") == std::string::npos) continue;
    std::vector<std::string> cells;
    std::string rest = l.substr(4);
    for (size_t at; (at = rest.find(" | ")) != std::string::npos; rest = rest.substr(at + 3)) cells.push_back(rest.substr(0, at));
    cells.push_back(rest);
    if (cells.size() != 4 || cells[0].empty() || cells[0].find_first_not_of("0123456789") != std::string::npos)
      continue;
    ++shown;
    EXPECT_EQ("8:00(08:00 - 16:00)", cells[1].substr(1)) << l;
    EXPECT_LT(atoi(cells[2].c_str()), 4) << l;
  }
  EXPECT_GT(shown, 0) << run_.output;
  // The point list: the deleted point in three values, picked again in two.
  std::vector<std::string> deleted = Dump(run_.output, "CSetMLayParaPTDlg", 0);
  EXPECT_TRUE(DumpHas(deleted, "    2 | (25.000,39.000, 0.000)")) << run_.output;
  EXPECT_FALSE(DumpHas(deleted, "    3 | (60.000,39.000)")) << run_.output;
  std::vector<std::string> again = Dump(run_.output, "CSetMLayParaPTDlg", 1);
  EXPECT_TRUE(DumpHas(again, "    3 | (60.000,39.000)")) << run_.output;
  EXPECT_TRUE(DumpHas(again, "    1 | (10.000,39.000)")) << run_.output;
  std::vector<std::string> point = Dump(run_.output, "CSetMLayParaPTDlg", 2);
  EXPECT_TRUE(DumpHas(point, "    F1:(1.35)  |  |  | ")) << run_.output;
  EXPECT_TRUE(DumpHas(point, "    F7:(19.35)  |  |  | ")) << run_.output;
}

TEST_F(MultiFloorCompare, ExportsAndTheSavedDrawing) {
  ASSERT_EQ(6, run_.exitCode) << run_.output;
  EXPECT_TRUE(Has(ReadFile(dir_ + "line.txt"), "多层沿线比较分析"));
  EXPECT_TRUE(Has(ReadFile(dir_ + "point.txt"), "多层单点比较分析"));
  EXPECT_GT(fs::file_size(dir_ + "line.xls"), 0u);
  EXPECT_GT(fs::file_size(dir_ + "point.xls"), 0u);
  EXPECT_EQ("", DxfCheck(result_));

  kdhost::HostFixture host(result_);
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, host.Database()->getNamedObjectsDictionary(nod, AcDb::kForRead));
  for (const char* kind : {"多层沿线比较", "多层单点比较"}) EXPECT_TRUE(nod->has(kind)) << headless::GbkToUtf8(kind);
  nod->close();
  // Ten number labels and their circles; the table's texts and lines.
  AcDbObjectIdArray circles, texts, lines;
  GetObjIdArrOnLayer("KD_RZ_DIMLINECMP", circles, "CIRCLE");
  GetObjIdArrOnLayer("KD_RZ_DIMLINECMP", texts, "TEXT");
  GetObjIdArrOnLayer("KD_RZ_DIMLINECMP", lines, "LINE");
  EXPECT_EQ(10, circles.length());
  EXPECT_GT(texts.length(), 10);
  EXPECT_GT(lines.length(), 4);
  // Three comparison points with their records.
  AcDbObjectIdArray inserts;
  GetObjIdArrOnLayer("KD_RZ_DCDDCMP", inserts, "INSERT");
  ASSERT_EQ(3, inserts.length());
  for (int i = 0; i < 3; ++i) {
    CCmpPt pt;
    ASSERT_TRUE(ReadCmpPtXdata(inserts[i], pt));
    EXPECT_EQ(i + 1, pt.number);
  }
}

// samples/multifloor.scr up to its along-line run, with lines changed
// (each line equal to a key replaced by its value, the first time only) and
// lines added after the run's click.
std::vector<std::string> AlongLineRun(const std::vector<std::pair<std::string, std::string>>& changes,
                                      const std::vector<std::string>& after) {
  std::vector<std::string> out;
  std::vector<bool> done(changes.size(), false);
  for (const std::string& line : ReadLines(SourceFile("samples/multifloor.scr"))) {
    std::string l = line;
    for (size_t c = 0; c < changes.size(); ++c)
      if (!done[c] && l == changes[c].first) {
        l = changes[c].second;
        done[c] = true;
        break;
      }
    out.push_back(l);
    if (l == "@dlg CSetMLayParaDlg click 509") {
      out.insert(out.end(), after.begin(), after.end());
      break;
    }
  }
  for (size_t c = 0; c < changes.size(); ++c) EXPECT_TRUE(done[c]) << changes[c].first;
  return out;
}

std::string Tail(const std::string& out) { return out.substr(out.size() > 3000 ? out.size() - 3000 : 0); }

// The rows of the along-line grid's dump that hold a point's results.
int PointRows(const std::vector<std::string>& dump) {
  int rows = 0;
  for (const std::string& l : dump)
    if (l.rfind("    ", 0) == 0 && l.find(" | ") != std::string::npos && l.find("F1(") == std::string::npos &&
        l.find(u8"层(绝对高)") == std::string::npos)
      ++rows;
  return rows;
}

TEST(MultiFloorCompareWork, PointStoreysBeyondTheCapAreRefusedBeforeTheRun) {
  // A 10 km facade line, a point every 0.1 m, 200 storeys, both schemes:
  // 100001 points, 4e7 point-storeys of values and texts.
  const std::vector<std::string> script =
      AlongLineRun({{"38,39.5", "10002,39.5"},
                    {"81,60", "10081,60"},
                    {"@dlg CSetMLayParaDlg set 494 3", "@dlg CSetMLayParaDlg set 494 200"},
                    {"@dlg CSetMLayParaDlg set 520 4", "@dlg CSetMLayParaDlg set 520 0.1"}},
                   {"@dlg CSetMLayParaDlg dump", "@dlg CSetMLayParaDlg close"});
  const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 1ull << 30);
  EXPECT_EQ(6, run.exitCode) << Tail(run.output);
  // Told once, in its box.
  const std::string refusal = u8"计算点过多：点数×楼层数×方案数多于100万个，请减少点数或楼层数!";
  const size_t at = run.output.find(refusal);
  ASSERT_NE(std::string::npos, at) << Tail(run.output);
  EXPECT_EQ(std::string::npos, run.output.find(refusal, at + 1)) << Tail(run.output);
  // Nothing laid, numbered or logged.
  EXPECT_FALSE(Has(run.output, u8"正在分析，请等候")) << Tail(run.output);
  EXPECT_EQ(0, PointRows(Dump(run.output, "CSetMLayParaDlg", 0))) << Tail(run.output);
}

TEST(MultiFloorCompareWork, EscEndsTheRunAndKeepsTheWindow) {
  // The sample's run with the break key pressed while it computes: progress
  // shown, no result taken, the window still answers.
  const std::vector<std::string> script =
      AlongLineRun({}, {"@break", "@dlg CSetMLayParaDlg dump", "@dlg CSetMLayParaDlg close"});
  const CadhostRun run = RunCadhostLimited(script, {SourceFile("samples/site.dxf")}, 1ull << 30);
  EXPECT_EQ(0, run.exitCode) << Tail(run.output);
  EXPECT_TRUE(Has(run.output, u8"[进度] 正在分析,请等候...")) << Tail(run.output);
  EXPECT_EQ(0, PointRows(Dump(run.output, "CSetMLayParaDlg", 0))) << Tail(run.output);
  EXPECT_TRUE(Has(run.output, "[window] CSetMLayParaDlg")) << Tail(run.output);
}

}  // namespace
