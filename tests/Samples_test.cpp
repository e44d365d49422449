// The sample scripts of samples/: each runs with every line taken, its result
// drawing passes the outside reader and holds the analysis's results on
// their layers and its log entry; each result drawing opens again with our
// own reader and saves what it holds (from then on to the same bytes); each
// gives the same results when run again on the same install folder after
// another planner changed every setting it relies on; and what each draws
// lies clear of the site and of the other outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "acedhost.h"
#include "dbdict.h"
#include "headless.h"
#include "razod60.h"

namespace fs = std::filesystem;

namespace {

// How a sample runs: on a drawing of samples/, or, when it continues another
// sample, on the drawing that one saved and in the folder it ran in.
struct SampleRun {
  const char* script;
  const char* drawing;
  const char* after;
};

const SampleRun kRuns[] = {
    {"along-line", "site.dxf", nullptr},
    {"area", "site.dxf", nullptr},
    {"demo", "site.dxf", nullptr},
    {"envelope", "site.dxf", nullptr},
    {"facade", "site.dxf", nullptr},
    {"facade-isochrones", "site.dxf", nullptr},
    {"height", "height-site.dxf", nullptr},
    {"isochrones", "site.dxf", nullptr},
    {"log", "site.dxf", nullptr},
    {"make-site", "site-outlines.dxf", nullptr},
    {"multifloor", "site.dxf", nullptr},
    {"obstruction", "site.dxf", nullptr},
    {"plotratio", nullptr, "envelope"},
    {"position-inference", "site.dxf", nullptr},
    {"report", "site.dxf", nullptr},
    {"shadows", "site.dxf", nullptr},
    {"simulation", "site.dxf", nullptr},
    {"single-point", "site.dxf", nullptr},
    {"windows", "site.dxf", nullptr},
};

void PrintTo(const SampleRun& s, std::ostream* os) { *os << s.script; }

const SampleRun& RunOf(const std::string& name) {
  for (const SampleRun& r : kRuns)
    if (name == r.script) return r;
  ADD_FAILURE() << "no sample " << name;
  return kRuns[0];
}

std::vector<std::string> SampleLines(const std::string& name) {
  return ReadLines(SourceFile("samples/" + name + ".scr"));
}

// A fresh install folder for the test and the folder around it, where the
// samples run; with the folders samples/README.md asks to make first.
std::string StartFolder() {
  CadhostRun run = RunCadhost({});
  const std::string dir = fs::path(run.install).parent_path().parent_path().string() + "/";
  fs::create_directories(dir + "sim-out/steps");
  return dir;
}

std::string VariablesLog(const std::string& dir, const std::string& name) { return dir + name + ".vars"; }

// One run of a sample in the test's folder (after the sample it continues),
// its result saved there as NAME-result.dxf. lines: the script, when not the
// file's own.
CadhostRun RunSample(const std::string& dir, const std::string& name, std::vector<std::string> lines = {}) {
  const SampleRun& r = RunOf(name);
  if (r.after) {
    EXPECT_EQ(0, RunSample(dir, r.after).exitCode) << r.after;
  }
  const std::string drawing = r.after ? dir + r.after + "-result.dxf" : SourceFile(std::string("samples/") + r.drawing);
  if (lines.empty()) lines = SampleLines(name);
  return RunCadhostWith({"--vars-log", VariablesLog(dir, name)}, lines, {drawing}, dir + name + "-result.dxf", true);
}

// ---- The person's own variables ----

// The lines a run took at the idle prompt (cadhost's --vars-log), each with
// the variables it left changed ("NAME before -> after").
struct IdleLine {
  std::string line;
  std::vector<std::string> changes;
};

std::vector<IdleLine> ReadVariablesLog(const std::string& path) {
  std::vector<IdleLine> out;
  for (const std::string& l : ReadLines(path)) {
    IdleLine idle;
    size_t tab = l.find('\t');
    idle.line = l.substr(0, tab);
    while (tab != std::string::npos) {
      const size_t next = l.find('\t', tab + 1);
      idle.changes.push_back(l.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1));
      tab = next;
    }
    out.push_back(idle);
  }
  return out;
}

// Whether a change is one the command sets on purpose (or the person's own
// setvar): the panel's text style
// made current for the texts the system writes (never put back); the
// single-point table's layer (hrzb), which its every end leaves current.
bool SetOnPurpose(const std::string& line, const std::string& change) {
  if (line.rfind("(setvar ", 0) == 0) return true;  // the person's own
  if (change.rfind("TEXTSTYLE ", 0) == 0) return true;
  std::string command = line.substr(0, line.find(' '));
  std::transform(command.begin(), command.end(), command.begin(), ::toupper);
  return command == "HRZB" && change.rfind("CLAYER ", 0) == 0 && change.find("-> KD_RZ_SFX") != std::string::npos;
}

// Every line of the log that left a variable changed that its command does not
// set on purpose, with that change.
std::string VariablesLeftChanged(const std::string& logPath) {
  std::string out;
  for (const IdleLine& l : ReadVariablesLog(logPath))
    for (const std::string& change : l.changes)
      if (!SetOnPurpose(l.line, change)) out += l.line + ": " + change + "\n";
  return out;
}

// The script with each command the run took at the idle prompt typed once
// more before it and cancelled at its first prompt (Esc at a pick, a
// selection or a modal window; a command that asks nothing runs twice).
std::vector<std::string> EachCommandCancelledFirst(const std::vector<std::string>& script,
                                                   const std::vector<IdleLine>& taken) {
  std::vector<std::string> out;
  size_t next = 0;
  for (const std::string& raw : script) {
    std::string t = raw;
    t.erase(0, t.find_first_not_of(" \t"));
    t.erase(t.find_last_not_of(" \t") + 1);
    if (next < taken.size() && !t.empty() && t[0] != ';' && t == taken[next].line) {
      ++next;
      if (t[0] != '@' && t[0] != '(' && t[0] != '^') {
        out.push_back(t);
        out.push_back("^C");
      }
    }
    out.push_back(raw);
  }
  return out;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where two files' bytes part (defined below).
std::string FirstDifference(const std::string& a, const std::string& b);

// Where two DXF texts part beyond the last digits of a real ("" when they hold
// the same groups and values, reals equal to 12 significant digits): a point
// turned into a plane's coordinates and back may move in its last bits.
std::string DxfDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
    if (!ga && !gb) return "";
    if (ga && gb && la == lb) continue;
    char *ea = nullptr, *eb = nullptr;
    const double x = ga ? std::strtod(la.c_str(), &ea) : 0, y = gb ? std::strtod(lb.c_str(), &eb) : 0;
    if (ga && gb && ea != la.c_str() && !*ea && eb != lb.c_str() && !*eb && std::isfinite(x) && std::isfinite(y) &&
        std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y)))
      continue;
    return "line " + std::to_string(line) + ": \"" + (ga ? la : "<end>") + "\" / \"" + (gb ? lb : "<end>") + "\"";
  }
}

// A saved drawing opens again with our own reader and saves what it holds;
// that save opens and saves to the same bytes. "" when so, else what went wrong.
std::string ReopenedAndSavedAgain(const std::string& path) {
  const std::string saves[2] = {path + ".again1.dxf", path + ".again2.dxf"};
  std::string fault, from = path;
  for (const std::string& to : saves) {
    AcDbDatabase db(false, true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    if (db.dxfIn(from.c_str()) != Acad::eOk) fault = from + " does not open again: " + db.lastDxfError();
    else if (db.dxfOut(to.c_str()) != Acad::eOk) fault = from + " does not save again: " + db.lastDxfError();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    if (!fault.empty()) break;
    from = to;
  }
  if (fault.empty()) {
    const std::string first = DxfDifference(Slurp(path), Slurp(saves[0]));
    if (!first.empty()) fault = "saved again it holds other groups, " + first;
    else if (Slurp(saves[0]) != Slurp(saves[1]))
      fault = "the second save differs, " + FirstDifference(Slurp(saves[0]), Slurp(saves[1]));
  }
  for (const std::string& s : saves) fs::remove(s);
  return fault;
}

// ---- Every sample draws its results ----

struct Layer {
  const char* name;
  const char* types;
  int atLeast;
};

struct Sample {
  const char* script;
  std::vector<Layer> layers;
  std::vector<const char*> logEntries;  // names in the named-object dictionary
  const char* shows;                    // a text the run prints (UTF-8)
  std::vector<const char*> exports;     // files written in the folder cadhost runs in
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
     {"网格法等时线", "单时阴影法等时线", "阴影法全部等时线", "阴影法局部等时线"},
     "",
     {}},
    {"facade-isochrones", {{"KD_RZ_SML", "LINE", 1}, {"KD_RZ_SML_NETWORK", "TEXT", 1}}, {"立面等时线"}, "", {}},
    {"windows",
     {{"KD_RZ_WINGRP", "INSERT", 2}, {"KD_RZ_WINFX", "TEXT", 10}, {"KD_RZ_WINFX", "LINE", 1}},
     {"窗户分析"},
     "",
     {"windows.txt", "windows.xls"}},
    {"log", {{"KD_RZ_SFX", "INSERT", 1}}, {"单点分析", "Log_TotalCmdNumber"}, u8"分析类别: 单点分析", {}},
    // The plots are outlines of their own: the four buildings stay buildings.
    {"envelope",
     {{"KD_RZ_LK", "LWPOLYLINE", 4}, {"KD_RZ_PLOT", "LWPOLYLINE", 2}, {"KD_RZ_BLT", "3DFACE", 1}},
     {},
     u8"输出完成!",
     {"project.dat"}},
    {"multifloor",
     {{"KD_RZ_DIMLINECMP", "CIRCLE", 10}, {"KD_RZ_DIMLINECMP", "LINE", 4}, {"KD_RZ_DCDDCMP", "INSERT", 3}},
     {"多层沿线比较", "多层单点比较"},
     u8"[window] CSetMLayParaPTDlg \"多层单点比较分析(北京时,连续)\"",
     {"multifloor-line.txt", "multifloor-line.xls", "multifloor-point.txt", "multifloor-point.xls"}},
    {"report", {}, {}, "[Word] visible: ", {u8"install/TamberTemp/某规划设计院日照分析报告书.doc"}},
    {"simulation", {}, {}, u8"[图形打包] 生成AVI文件完毕!", {"sim-out/picture.bmp", "sim-out/day.avi"}},
    {"make-site", {{"KD_RZ_LK", "LWPOLYLINE", 4}, {"KD_RZ_WD", "REGION", 2}, {"KD_RZ_JZBG", "TEXT", 4}}, {}, "", {}},
};

class SampleScript : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleScript, RunsAndDrawsItsResults) {
  const Sample& s = GetParam();
  const std::string dir = StartFolder();
  CadhostRun run = RunSample(dir, s.script);
  const std::string result = dir + s.script + "-result.dxf";
  ASSERT_EQ(0, run.exitCode) << run.output;  // every line taken
  EXPECT_NE(std::string::npos, run.output.find(s.shows)) << run.output;
  EXPECT_EQ("", DxfCheck(result));
  for (const char* name : s.exports) {
    const std::string head = Slurp(dir + name).substr(0, 2);
    EXPECT_EQ(2u, head.size()) << name;
    // Workbooks and documents are zip archives.
    const std::string n = name;
    if (n.find(".xls") != std::string::npos || n.find(".doc") != std::string::npos) {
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
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleScript, ::testing::ValuesIn(kSamples), Name);

// ---- Every sample gives the same results on every run ----

// Another planner's run on the same install folder: every panel value, the
// height and position windows' settings and side (after an analysis, which
// stores them), the window lay-out and definition and the multi-floor storeys
// changed, and report parameters of their own saved as the install folder's
// TamberReport.srp (which the report window loads when it opens).
std::vector<std::string> AnotherPlannersRun() {
  return {"LINE", "10,-1", "30,-1", "",
          "bzch", "@dlg CLayWindow set 212 3", "@dlg CLayWindow set 213 2.8", "@dlg CLayWindow set 216 0.3",
          "@dlg CLayWindow set 214 1", "@dlg CLayWindow set 519 1.5", "@dlg CLayWindow set 215 1.2",
          "@dlg CLayWindow check 287", "@dlg CLayWindow click 2",
          "WINDEFINE", "@dlg CWinDefineDlg set 212 5", "@dlg CWinDefineDlg set 213 2.8",
          "@dlg CWinDefineDlg set 216 0.3", "@dlg CWinDefineDlg set 214 1", "@dlg CWinDefineDlg set 215 2",
          "@dlg CWinDefineDlg set 519 1.5", "^C", "@dlg CWinDefineDlg close",
          "jzwwzfx", u8"@dlg CWztsDlg if 604 现状窗户： click 604",
          "@dlg CWztsDlg click 565", "R", "20,0", "", "@dlg CWztsDlg click 592", "R", "ALL", "",
          "@dlg CWztsDlg click 602", "R", "15,40", "", "1.35", "", "@dlg CWztsDlg click 603", "R", "20,-1", "", "",
          "", "@dlg CWztsDlg set 571 90", "@dlg CWztsDlg set 551 2", "@dlg CWztsDlg set 584 20",
          "@dlg CWztsDlg set 597 10", "@dlg CWztsDlg check 598 0", "@dlg CWztsDlg click 601",
          "@dlg CWztsDlg click 604", "@dlg CWztsDlg click 2",
          "@menu 32897", "@dlg CSetMLayParaDlg set 494 5", "@dlg CSetMLayParaDlg set 495 2.8",
          "@dlg CSetMLayParaDlg set 497 1", "@dlg CSetMLayParaDlg set 496 0.3", "@dlg CSetMLayParaDlg set 520 2",
          "@dlg CSetMLayParaDlg click 510",
          "@menu 32898", "@dlg CSetMLayParaPTDlg set 494 5", "@dlg CSetMLayParaPTDlg set 495 2.8",
          "@dlg CSetMLayParaPTDlg set 497 1", "@dlg CSetMLayParaPTDlg set 496 0.3", "@dlg CSetMLayParaPTDlg close",
          "@open " + SourceFile("samples/height-site.dxf"),
          "@menu 32845", u8"@dlg CGdtsDlg if 606 窗户： click 606",
          "@dlg CGdtsDlg click 592", "R", "C", "-1,-1", "101,13", "",
          "@dlg CGdtsDlg click 565", "R", "C", "-1,-46", "101,-32", "",
          "@dlg CGdtsDlg click 594", "R", "20,-2", "", "",
          "@dlg CGdtsDlg set 604 2", "@dlg CGdtsDlg set 571 90", "@dlg CGdtsDlg set 602 60",
          "@dlg CGdtsDlg click 601", "@dlg CGdtsDlg click 606", "@dlg CGdtsDlg click 2",
          "@dlg Ctamberdlg set 1021 \"30 05 00\"", "@dlg Ctamberdlg set 1023 \"100 05 00\"",
          u8"@dlg Ctamberdlg choose 222 冬至", u8"@dlg Ctamberdlg if 254 开始北京时: click 254",
          "@dlg Ctamberdlg set 201 09:30:00", "@dlg Ctamberdlg set 202 14:30:00", "@dlg Ctamberdlg set 1020 5",
          "@dlg Ctamberdlg check 436", "@dlg Ctamberdlg check 438", "@dlg Ctamberdlg check 439 1",
          "@dlg Ctamberdlg set 268 10",
          "tamberreport", u8"@dlg CReportDlg set 430 另一单位", u8"@dlg CReportDlg set 353 别的公司",
          u8"@dlg CReportDlg set 356 别的地址", "@dlg CReportDlg set 357 200001", "@dlg CReportDlg set 367 300002",
          "@dlg CReportDlg check 383 1", "@dlg CReportDlg check 384 1", u8"@dlg CReportDlg set 394 别的目的",
          "@dlg CReportDlg check 380 1", u8"@dlg CReportDlg set 393 别的说明", "@dlg CReportDlg click 422",
          u8"@dlg CReportDlg set 236 上海", "@dlg CReportDlg set 243 60", "@dlg CReportDlg set 244 3",
          "@dlg CReportDlg check 385 1", "@dlg CReportDlg check 392 1", "@dlg CReportDlg check 399",
          u8"@dlg CReportDlg set 397 别的结论", "@dlg CReportDlg set 209 2030-05-05",
          "@file install/TamberReport.srp", "@dlg CReportDlg click 420", "@dlg CReportDlg click IDCANCEL",
          "SetMPointDis", "@dlg CSelDis check 239", "@dlg CSelDis check 651 1", "@dlg CSelDis set 521 30",
          "@dlg CSelDis check 650 1", "@dlg CSelDis set 539 1", "@dlg CSelDis check 487 1",
          "@dlg CSelDis set 486 10", "@dlg CSelDis check 237", "@dlg CSelDis click IDOK",
          "STARTFONT", u8"@dlg 文字设置 set 211 4", u8"@dlg 文字设置 set 230 6", u8"@dlg 文字设置 set 231 OTHERTXT",
          u8"@dlg 文字设置 click IDOK",
          "@menu 32870", u8"@dlg 锁定/解锁参数 check 503 0 1", u8"@dlg 锁定/解锁参数 check 503 1 1",
          u8"@dlg 锁定/解锁参数 check 503 2 1", u8"@dlg 锁定/解锁参数 check 503 3 1", u8"@dlg 锁定/解锁参数 check 503 4 1",
          u8"@dlg 锁定/解锁参数 check 503 5 1", u8"@dlg 锁定/解锁参数 check 503 6 1", u8"@dlg 锁定/解锁参数 check 503 7 1",
          u8"@dlg 锁定/解锁参数 click IDOK"};
}

// What a planner sees of a run: the printed lines without the defaults that
// prompts remember between runs.
std::string Seen(const std::string& output) {
  std::string out;
  for (size_t i = 0; i < output.size();) {
    const size_t close = output.find_first_of("<>\n", i + 1);
    if (output[i] == '<' && close != std::string::npos && output[close] == '>') {
      out += "<>";
      i = close + 1;
    } else {
      out += output[i++];
    }
  }
  return out;
}

// Every file a run leaves in the folder it runs in (the result drawing, the
// exports, the simulation's pictures, the report in the install folder's
// TamberTemp/), by path relative to it, with its bytes; the install folder's
// settings aside.
std::map<std::string, std::string> WrittenFiles(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), dir).string();
    if (rel.rfind("install/", 0) == 0 && rel.rfind("install/TamberTemp/", 0) != 0) continue;
    out[rel] = Slurp(entry.path().string());
  }
  return out;
}

// Where two files' bytes part: the line (1-based) and both lines.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = from == std::string::npos ? 0 : from + 1;
  const size_t line = (size_t)std::count(a.begin(), a.begin() + (long)start, '\n') + 1;
  auto lineAt = [&](const std::string& s) { return s.substr(start, std::min<size_t>(80, s.find('\n', start) - start)); };
  return "line " + std::to_string(line) + ": \"" + lineAt(a) + "\" / \"" + lineAt(b) + "\"";
}

class SampleTwice : public ::testing::TestWithParam<SampleRun> {};

// The second run, on the install folder after another planner's run, prints
// the same and writes the same bytes: drawing, exports, pictures and report
// (the samples pin the host's clock, so dates are the same too; the envelope
// search runs as far as the script lets it). The first run's drawing opens
// again and saves what it holds.
TEST_P(SampleTwice, GivesTheSameResultsAfterAnotherPlannersRun) {
  const SampleRun& s = GetParam();
  const std::string dir = StartFolder();
  CadhostRun first = RunSample(dir, s.script);
  ASSERT_EQ(0, first.exitCode) << first.output;
  // The person's variables after each line are as before it.
  EXPECT_EQ("", VariablesLeftChanged(VariablesLog(dir, s.script)));
  fs::remove(VariablesLog(dir, s.script));
  const std::map<std::string, std::string> written = WrittenFiles(dir);
  ASSERT_TRUE(written.count(std::string(s.script) + "-result.dxf"));
  EXPECT_EQ("", ReopenedAndSavedAgain(dir + s.script + "-result.dxf"));

  CadhostRun other = RunCadhost(AnotherPlannersRun(), {SourceFile("samples/site.dxf")}, "", true);
  ASSERT_EQ(0, other.exitCode) << other.output;

  CadhostRun second = RunSample(dir, s.script);
  ASSERT_EQ(0, second.exitCode) << second.output;
  fs::remove(VariablesLog(dir, s.script));
  // A report made again for the same unit takes the next number, the first
  // one kept: it is compared with the first.
  std::string secondSeen = Seen(second.output);
  const std::string plain = u8"日照分析报告书.doc", next = u8"日照分析报告书(2).doc";
  for (size_t at; (at = secondSeen.find(next)) != std::string::npos;) secondSeen.replace(at, next.size(), plain);
  EXPECT_EQ(Seen(first.output), secondSeen);
  std::map<std::string, std::string> again = WrittenFiles(dir);
  for (auto it = again.begin(); it != again.end();) {
    const size_t at = it->first.find(next);
    if (at == std::string::npos) {
      ++it;
      continue;
    }
    const std::string name = it->first.substr(0, at) + plain;
    EXPECT_EQ(written.count(name) ? written.at(name) : "", it->second) << it->first << " differs from " << name;
    it = again.erase(it);
  }
  for (const auto& file : written) {
    auto it = again.find(file.first);
    if (it == again.end()) {
      ADD_FAILURE() << file.first << " is gone";
    } else if (it->second != file.second) {
      ADD_FAILURE() << file.first << " differs, " << FirstDifference(file.second, it->second);
    }
  }
  for (const auto& file : again) EXPECT_TRUE(written.count(file.first)) << file.first << " is new";
}

std::string RunName(const ::testing::TestParamInfo<SampleRun>& info) {
  std::string n = info.param.script;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTwice, ::testing::ValuesIn(kRuns), RunName);

class SampleCancelled : public ::testing::TestWithParam<SampleRun> {};

// Each command of the sample typed again and cancelled at its first prompt
// (a pick, a selection, a modal window's Escape): the person's variables
// after it are as before it, and the sample's own lines after that too.
TEST_P(SampleCancelled, LeavesThePersonsVariablesAsBefore) {
  const SampleRun& s = GetParam();
  const std::string dir = StartFolder();
  ASSERT_EQ(0, RunSample(dir, s.script).exitCode);
  const std::vector<IdleLine> taken = ReadVariablesLog(VariablesLog(dir, s.script));
  const std::vector<std::string> script = EachCommandCancelledFirst(SampleLines(s.script), taken);
  ASSERT_GT(script.size(), SampleLines(s.script).size());  // commands were found
  CadhostRun run = RunSample(dir, s.script, script);
  EXPECT_GE(run.exitCode, 0) << run.output;  // no signal
  EXPECT_EQ("", VariablesLeftChanged(VariablesLog(dir, s.script)));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleCancelled, ::testing::ValuesIn(kRuns), RunName);

// The plug-in's commands and the commands of its LISP functions (c:NAME), as
// the entry point registers them.
std::vector<std::string> PluginCommands() {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& l : ReadLines(SourceFile("plugin/host/entry/EntryPoint.cpp"))) {
    const size_t open = l.find("{\""), close = open == std::string::npos ? open : l.find('"', open + 2);
    if (close == std::string::npos || l.compare(0, 5, "    {") != 0) continue;
    std::string name = l.substr(open + 2, close - open - 2);
    const bool lisp = name.rfind("c:", 0) == 0;
    if (lisp) name = name.substr(2);
    else if (l.compare(close + 1, 3, ", k") != 0) continue;  // a LISP function that is no command
    if (seen.insert(name).second) out.push_back(name);
  }
  return out;
}

// Every command of the plug-in, on the site with the panel set as the
// single-point sample sets it, ended at its first prompt by Esc and by Enter
// (a command that asks nothing runs whole; a modal window is cancelled), and
// the settings windows left by 确定, 取消 and the close box: the
// person's variables after each are as before it, whether they are the
// host's defaults or a person's own (echo off, other snaps, ortho on, other
// pick box and aperture, angles clockwise).
TEST(PersonsVariables, EveryCommandEndedAtItsFirstPromptLeavesThemAsBefore) {
  const std::vector<std::string> commands = PluginCommands();
  ASSERT_GT(commands.size(), 100u);  // the table was read
  std::vector<std::string> setup = SampleLines("single-point");
  setup.erase(std::find(setup.begin(), setup.end(), "spfx"), setup.end());
  const std::vector<std::vector<std::string>> starts = {
      {},
      {"(setvar \"CMDECHO\" 0)", "(setvar \"OSMODE\" 1)", "(setvar \"ORTHOMODE\" 1)", "(setvar \"PICKBOX\" 5)",
       "(setvar \"APERTURE\" 7)", "(setvar \"ANGDIR\" 1)"}};
  for (const std::vector<std::string>& start : starts) {
    std::vector<std::string> script = setup;
    script.insert(script.end(), start.begin(), start.end());
    for (const std::string& c : commands) script.insert(script.end(), {c, "^C", "^C", c, "", "^C", "^C"});
    // The settings windows, each way out.
    for (const char* way : {"click IDOK", "click IDCANCEL", "close"})
      script.insert(script.end(), {"STARTFONT", std::string(u8"@dlg 文字设置 ") + way, "SetMPointDis",
                                   std::string("@dlg CSelDis ") + way, "@menu 32870",
                                   std::string(u8"@dlg 锁定/解锁参数 ") + way});
    const std::string log = fs::path(testing::TempDir()) / "every-command.vars";
    CadhostRun run = RunCadhostWith({"--vars-log", log}, script, {SourceFile("samples/site.dxf")});
    EXPECT_GE(run.exitCode, 0) << run.output;  // no signal
    EXPECT_EQ("", VariablesLeftChanged(log)) << (start.empty() ? "defaults" : "a person's own");
  }
}

TEST(Samples, EverySampleScriptIsRun) {
  std::set<std::string> files, listed;
  for (const auto& entry : fs::directory_iterator(SourceFile("samples")))
    if (entry.path().extension() == ".scr") files.insert(entry.path().stem().string());
  for (const SampleRun& r : kRuns) listed.insert(r.script);
  EXPECT_EQ(files, listed);
}

// ---- What samples draw lies clear of the site and of each other ----

// An output: what the script lines from first to last draw (the first line
// at or after the previous output's last).
struct Output {
  const char* script;
  const char* first;
  const char* last;
  const char* what;
  bool onSite;  // drawn on the site's own buildings or plots
};

const Output kOutputs[] = {
    {"windows", "@dlg CWindowAnalysisDlg click 301", "100,60", "window table", false},
    {"windows", "@dlg CWindowAnalysisDlg click 303", "-150,0", "window elevation", false},
    {"obstruction", "@dlg CZdfxDlg click 626", "100,60", "obstruction table", false},
    {"envelope", "@dlg CEnvelopeDlg click 531", "@dlg CEnvelopeDlg click 531", "envelope walls", true},
    {"envelope", "@dlg CEnvelopeDlg click 545", "100,100", "envelope plan", false},
    {"envelope", "@dlg CEnvelopeDlg click 4", "180,100", "envelope table", false},
    {"plotratio", "@dlg CPlotRatioDlg click 525", "300,100", "plot-ratio table", false},
    {"plotratio", "@dlg CPlotRatioDlg click 587", "Q", "height contours", true},
    {"plotratio", "@dlg CPlotRatioDlg click 588", "530,100", "height legend", false},
    {"multifloor", "@dlg CSetMLayParaDlg click 518", "150,60", "along-line comparison table", false},
    {"multifloor", "@dlg CSetMLayParaPTDlg click 518", "150,-60", "point comparison table", false},
};

// The script with a save before and after each of its outputs:
// DIR/NAME-K-before.dxf and DIR/NAME-K-after.dxf, K the output's index.
std::vector<std::string> ScriptSavingOutputs(const std::string& dir, const std::string& name) {
  std::vector<std::string> lines = SampleLines(name), out;
  size_t at = 0;
  for (size_t k = 0; k < sizeof kOutputs / sizeof kOutputs[0]; ++k) {
    if (name != kOutputs[k].script) continue;
    const std::string save = "@save " + dir + name + "-" + std::to_string(k);
    auto first = std::find(lines.begin() + at, lines.end(), kOutputs[k].first);
    EXPECT_NE(lines.end(), first) << kOutputs[k].what;
    auto last = std::find(first, lines.end(), kOutputs[k].last);
    EXPECT_NE(lines.end(), last) << kOutputs[k].what;
    if (last == lines.end()) break;
    out.insert(out.end(), lines.begin() + at, first);
    out.push_back(save + "-before.dxf");
    out.insert(out.end(), first, last + 1);
    out.push_back(save + "-after.dxf");
    at = last + 1 - lines.begin();
  }
  out.insert(out.end(), lines.begin() + at, lines.end());
  return out;
}

struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(const AcDbExtents& e) {
    x0 = std::min(x0, e.minPoint().x), y0 = std::min(y0, e.minPoint().y);
    x1 = std::max(x1, e.maxPoint().x), y1 = std::max(y1, e.maxPoint().y);
  }
  bool Empty() const { return x0 > x1; }
  bool Meets(const Box& o) const { return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}

// The plan box of the entities of a drawing that another drawing lacks
// (none: all of them).
Box NewEntitiesBox(const std::string& drawing, const std::string& without = "") {
  std::set<std::string> old;
  if (!without.empty()) {
    kdhost::HostFixture host(without);
    AcDbObjectIdArray ids;
    GetObjIdArrOnLayer("*", ids);
    for (int i = 0; i < ids.length(); ++i) {
      char handle[32] = "";
      ids[i].handle().getIntoAsciiBuffer(handle, sizeof handle);
      old.insert(handle);
    }
  }
  kdhost::HostFixture host(drawing);
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("*", ids);
  Box box;
  for (int i = 0; i < ids.length(); ++i) {
    char handle[32] = "";
    ids[i].handle().getIntoAsciiBuffer(handle, sizeof handle);
    if (old.count(handle)) continue;
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents ext;
    if (e->getGeomExtents(ext) == Acad::eOk) box.Add(ext);
    e->close();
  }
  return box;
}

TEST(SampleOutputs, LieClearOfTheSiteAndOfEachOther) {
  const std::string dir = StartFolder();
  // Each sample with outputs once, the ones continued first (plotratio after envelope).
  for (const char* name : {"windows", "obstruction", "envelope", "plotratio", "multifloor"}) {
    const SampleRun& r = RunOf(name);
    if (r.after) continue;  // run with the sample that continues it
    ASSERT_EQ(0, RunSample(dir, name, ScriptSavingOutputs(dir, name)).exitCode) << name;
    for (const SampleRun& next : kRuns)
      if (next.after && std::string(next.after) == name) {
        const std::string drawing = dir + name + "-result.dxf";
        ASSERT_EQ(0, RunCadhost(ScriptSavingOutputs(dir, next.script), {drawing}, "", true).exitCode) << next.script;
      }
  }
  const Box site = NewEntitiesBox(SourceFile("samples/site.dxf"));
  std::map<std::string, std::vector<std::pair<const Output*, Box>>> bySite;  // outputs sharing a drawing
  for (size_t k = 0; k < sizeof kOutputs / sizeof kOutputs[0]; ++k) {
    const Output& o = kOutputs[k];
    const std::string save = dir + o.script + "-" + std::to_string(k);
    const Box box = NewEntitiesBox(save + "-after.dxf", save + "-before.dxf");
    EXPECT_FALSE(box.Empty()) << o.what;
    if (!o.onSite) {
      EXPECT_FALSE(box.Meets(site)) << o.what << " " << box << " covers the site " << site;
    }
    const SampleRun& r = RunOf(o.script);
    bySite[r.after ? r.after : r.script].push_back({&o, box});
  }
  for (const auto& drawing : bySite)
    for (size_t i = 0; i < drawing.second.size(); ++i)
      for (size_t j = i + 1; j < drawing.second.size(); ++j) {
        const auto &a = drawing.second[i], &b = drawing.second[j];
        if (a.first->onSite && b.first->onSite) continue;  // both on the buildings they belong to
        EXPECT_FALSE(a.second.Meets(b.second))
            << a.first->what << " " << a.second << " and " << b.first->what << " " << b.second;
      }
}

}  // namespace
