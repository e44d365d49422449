// What a person types into a window's field is what the system keeps. Each
// window is opened as a person opens it; its fields are the edits its dump
// shows. Each field is typed by keys with values at the edges, the window is
// closed by one of its routes (OK, 退出, the close box, its drawing closing,
// the host quitting), and the next run on the same install folder reopens it:
// - the field shows the value it showed before closing (as numbers when both
//   are numbers), or
// - the window refused the value visibly: it stayed open, told it once, the
//   field has the focus with its whole text selected, and no file of the
//   install folder changed; the next run shows the value from before.
// A route that discards (a cancel) shows the value from before, no file
// changed; routes that cannot stay open keep a value the window takes and
// the last saved one for a value it refuses. While typing, the field shows
// what was typed, or a refused key is told. Where a command uses the field,
// it runs right after the edit, before the route, and uses what the field
// shows or tells its refusal.
// Runs are chained: each run checks the previous case's reopening, then types
// its own case. KD_TYPED_FIELDS_FULL=1 types every value through every route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "Cadhost.h"
#include "TypedFieldsSupport.h"

namespace {

using namespace typed;

enum Kind {
  kCommit,   // commits; a refused value keeps the window open
  kDiscard,  // a cancel: nothing typed is kept
  kNoStay,   // cannot stay open (the drawing closing, quitting): commits what it can
};

struct Route {
  const char* name;
  std::vector<std::string> lines;
  Kind kind;
  bool closes = true;  // false: the window stays open; a refusal is a box
  const char* starts = nullptr;  // a button that starts a command: its first prompt
};

// What a command run right after an edit saw.
struct CommandRun {
  int field;
  std::string shown;    // the field's text once typed
  std::string opened;   // the window's dump as it opened
  std::string segment;  // what the command printed, with the window's dump after it
  std::string saved;    // the drawing it saved (DXF), when it saves one
};

struct Window {
  const char* name;
  const char* drawing;
  const char* title;                       // the window's name in scripts
  std::vector<std::string> drop;           // preamble lines left out (those setting this window)
  std::vector<std::string> open;           // what opens it
  std::vector<Route> routes;               // the first is the main route
  std::vector<int> derived;                // fields the window computes when it opens (kept nowhere)
  bool keeps;                              // keeps its values for the next run
  int shards;
  std::vector<std::string> prepare = {};   // the first run: values the fields start from
  bool modal = false;                      // a command line typed while it is open cancels it
  // A command run right after each edit (%S: a drawing it may save), and
  // whether it used what the field showed or refused it in a word: the
  // failure ("" none); without one a modeless window gets kCommandAfterEdit.
  std::vector<std::string> command = {};
  std::function<std::string(const CommandRun&)> used = nullptr;
};

// Right after each edit of a modeless window a command is typed with the
// cursor on the drawing, as a person goes on working: the host asks the
// window whether it keeps the focus (and the window takes its fields
// quietly) before the command runs.
const std::vector<std::string> kCommandAfterEdit = {"@mouse 1020,760", "redraw"};

// The control id of a grid's or property list's in-place editor.
const int kInPlaceEditor = 32767;

// Routes.
Route Button(const char* name, const char* id, Kind kind) {
  return {name, {std::string("@dlg %W click ") + id}, kind};
}
const Route kCloseBox = {"close box", {"@dlg %W close"}, kCommit};
const Route kCloseBoxDiscards = {"close box", {"@dlg %W close"}, kDiscard};
const Route kDrawingCloses = {"drawing closes", {"@close"}, kNoStay};
const Route kQuit = {"quit", {}, kNoStay};
const Route kQuitDiscards = {"quit", {}, kDiscard};

// The report's values as its sample sets them, saved where the window reads them.
std::vector<std::string> ReportValues() {
  std::vector<std::string> lines;
  for (const std::string& line : ReadLines(SourceFile("samples/report.scr")))
    if (line.rfind("@dlg CReportDlg set ", 0) == 0 || line.rfind("@dlg CReportDlg check ", 0) == 0 ||
        line == "@dlg CReportDlg click 422")
      lines.push_back(line);
  lines.push_back("@file %I/TamberReport.srp");
  lines.push_back("@dlg CReportDlg click 420");
  return lines;
}

// The envelope window with a generation, as its sample leaves it, the first
// chosen; with spacing, the grid's spacing it is found with.
std::vector<std::string> EnvelopeOpening(const char* spacing = nullptr) {
  std::vector<std::string> lines;
  for (const std::string& line : ReadLines(SourceFile("samples/envelope.scr"))) {
    if (spacing && line == "@dlg CEnvelopeDlg click 526") lines.push_back(std::string("@dlg CEnvelopeDlg set 584 ") + spacing);
    lines.push_back(line);
    if (line == "@timer") break;
  }
  lines.push_back("@dlg CEnvelopeDlg choose 530 #0");
  return lines;
}

// The plot-ratio window opened on it.
std::vector<std::string> PlotRatioOpening() {
  std::vector<std::string> lines = EnvelopeOpening();
  lines.push_back("@dlg CEnvelopeDlg click 546");
  return lines;
}

// The single-point window: the point (10,40) analysed again right after the
// edit by "spfx" typed on the command line, the mouse on the drawing as a
// person's is. A test height from 0 to 8848 m and a safety margin of whole
// minutes within a day either way are used as shown; any other is told once
// and no point is analysed.
std::string SinglePointUsed(const CommandRun& c) {
  const std::vector<std::vector<std::string>> before = ListRows(c.opened, "CSinglePointDlg", 279);
  const std::vector<std::vector<std::string>> after = ListRows(c.segment, "CSinglePointDlg", 279);
  const std::vector<std::string> boxes = Boxes(c.segment);
  double metres = 0;
  long long minutes = 0;
  const bool usable = c.field == 278 ? Number(c.shown, &metres) && metres >= 0 && metres <= 8848
                                     : Whole(c.shown, &minutes) && minutes >= -1440 && minutes <= 1440;
  if (!usable) {
    if (boxes.size() != 1) return "spfx told \"" + c.shown + "\" " + std::to_string(boxes.size()) + " times";
    if (after.size() != before.size()) return "spfx analysed a point at \"" + c.shown + "\"";
    return "";
  }
  if (!boxes.empty()) return "spfx refused \"" + c.shown + "\": " + boxes.front();
  if (after.size() != before.size() + 1 || after.front().size() != 4) return "spfx analysed no point";
  const std::vector<std::string>& row = after.front();
  if (c.field == 278) return SameValue(row[3], c.shown) ? "" : "the point was analysed at " + row[3];
  // The total shown is the lit minutes of the intervals with the margin, never below 0.
  const std::vector<double> numbers = Numbers(row[1]);
  if (numbers.size() < 2) return "no total in " + row[1];
  const long long total = (long long)numbers[0] * 60 + (long long)numbers[1];
  long long lit = 0;
  for (size_t i = 2; i + 3 < numbers.size(); i += 4)
    lit += (long long)(numbers[i + 2] * 60 + numbers[i + 3]) - (long long)(numbers[i] * 60 + numbers[i + 1]);
  const bool listed = numbers.size() > 2;
  if (listed ? total == std::max(0LL, lit + minutes) : total == 0 && minutes < 0) return "";
  return "the margin " + std::to_string(minutes) + " gave " + row[1];
}

// The envelope's plan drawn right after the edit: its labels are half the
// spacing the generation was found with (the edit's as the window opened),
// whatever the edit holds now.
std::string EnvelopePlanUsed(const CommandRun& c) {
  const std::vector<Control> opened = Dump(c.opened, "CEnvelopeDlg");
  const Control* spacing = Find(opened, 584);
  double metres = 0;
  if (!spacing || !Number(spacing->text, &metres)) return "no spacing as the window opened";
  const std::vector<double> heights = TextHeights(c.saved, "KD_RZ_BLT");
  if (heights.empty()) return "no plan drawn";
  for (double h : heights)
    if (h != metres * 0.5) return "a label " + std::to_string(h) + " high for a grid of " + spacing->text;
  return "";
}

const std::vector<Window>& Windows() {
  static const std::vector<Window> windows = {
      {"panel", "samples/site.dxf", "Ctamberdlg", {"@dlg Ctamberdlg "},
       {"@dlg Ctamberdlg check 439 1"},
       {{"quit", {"@dlg Ctamberdlg key tab"}, kNoStay}, kDrawingCloses},
       {}, true, 2},
      {"system_settings", "samples/site.dxf", "CSelDis", {"SetMPointDis", "@dlg CSelDis "},
       {"SetMPointDis", "@dlg CSelDis check 651 1", "@dlg CSelDis check 650 1", "@dlg CSelDis check 487 1"},
       {Button("OK", "IDOK", kCommit), Button(u8"取消", "IDCANCEL", kDiscard), kCloseBoxDiscards,
        {"drawing closes", {"@close"}, kDiscard}, kQuitDiscards},
       {}, true, 2},
      {"text_settings", "samples/site.dxf", "CSetFontDlg", {"STARTFONT", u8"@dlg 文字设置 "},
       {"STARTFONT"},
       {Button("OK", "IDOK", kCommit), Button(u8"退出", "IDCANCEL", kDiscard), kCloseBoxDiscards,
        {"drawing closes", {"@close"}, kDiscard}, kQuitDiscards},
       {}, true, 2},
      {"color_table", "samples/site.dxf", "CColorTableDlg", {},
       {"calvolume", "@dlg CEnvelopeDlg click 649"},
       {Button("OK", "IDOK", kCommit), Button(u8"取消", "IDCANCEL", kDiscard), kCloseBoxDiscards, kQuitDiscards},
       {}, true, 1, {}, true},
      {"window_define", "samples/site.dxf", "CWinDefineDlg", {},
       {"WINDEFINE", ""},
       {Button(u8"退出", "2", kCommit), kCloseBox, kDrawingCloses, kQuit,
        {u8"定义", {"@dlg %W click 3"}, kCommit, false, u8"选择窗户所在的建筑物"}},
       {635}, true, 3},
      {"window_layout", "samples/site.dxf", "CLayWindow", {},
       {"bzch"},
       {Button(u8"退出", "2", kCommit), kCloseBox, kDrawingCloses, kQuit,
        {u8"任意布置", {"@dlg %W click 484"}, kCommit, false, u8"选择窗户所在的建筑物"}},
       {635}, true, 3},
      {"height_inference", "samples/site.dxf", "CGdtsDlg", {},
       {"@menu 32845"},
       {Button(u8"退出", "2", kCommit), kCloseBox, kDrawingCloses, kQuit},
       {}, true, 2},
      {"position_inference", "samples/site.dxf", "CWztsDlg", {},
       {"jzwwzfx"},
       {Button(u8"退出", "2", kCommit), kCloseBox, kDrawingCloses, kQuit},
       {}, true, 3},
      {"line_compare", "samples/site.dxf", "CSetMLayParaDlg", {},
       {"@menu 32897"},
       {Button(u8"关闭", "510", kCommit), kCloseBox, kDrawingCloses, kQuit},
       {}, true, 3},
      {"point_compare", "samples/site.dxf", "CSetMLayParaPTDlg", {},
       {"@menu 32898"},
       {Button(u8"关闭", "510", kCommit), kCloseBox, kDrawingCloses, kQuit},
       {}, true, 2},
      // The first city of the first province, edited (编辑) and the tree kept (确定).
      // The panel keeps the place the city picker last gave it (no file
      // changes when a refusal keeps the picker from giving one).
      {"city", "samples/site.dxf", "CCityInputDlg", {"@dlg Ctamberdlg set 1021", "@dlg Ctamberdlg set 1023"},
       {"@dlg Ctamberdlg click 226", "@dlg CCityDlg choose 227 #0/#0", "@dlg CCityDlg click 32801"},
       {{"OK", {"@dlg %W click IDOK", "@dlg CCityDlg click IDOK"}, kCommit},
        {u8"取消", {"@dlg %W click IDCANCEL", "@dlg CCityDlg click IDOK"}, kDiscard},
        {"close box", {"@dlg %W close", "@dlg CCityDlg click IDOK"}, kDiscard}, kQuitDiscards},
       {}, true, 3, {}, true},
      {"plot_ratio", "samples/site.dxf", "CPlotRatioDlg", {},
       PlotRatioOpening(),
       {Button(u8"关闭", "2", kCommit), kCloseBox, kDrawingCloses, kQuit},
       {}, true, 4},
      {"report", "samples/site.dxf", "CReportDlg", {},
       {"tamberreport"},
       {{u8"存入文件", {"@file %I/TamberReport.srp", "@dlg %W click 420"}, kCommit, false},
        Button(u8"取消", "IDCANCEL", kDiscard), kCloseBoxDiscards, kQuitDiscards},
       {}, true, 9, ReportValues(), true},
      // Windows that keep their values while they are open only.
      {"single_point", "samples/site.dxf", "CSinglePointDlg", {},
       {"spfx", "ALL", "", "10,40", "", "@dlg CSinglePointDlg check 495 1"},
       {Button(u8"退出", "2", kCommit), kCloseBox},
       {}, false, 1, {}, false,
       {"@mouse 1020,760", "spfx", "10,40", "", "@dlg CSinglePointDlg dump"}, SinglePointUsed},
      {"building_height", "samples/site.dxf", "CJzwHeight", {},
       {"gjzg"},
       {Button(u8"退出", "2", kCommit), kCloseBox},
       {}, false, 1},
      // With a generation, its first chosen for the plan (labels of 1.5, not
      // the drawing's default text height).
      {"envelope", "samples/site.dxf", "CEnvelopeDlg", {},
       EnvelopeOpening("3"),
       {kCloseBox},
       {}, false, 1, {}, false,
       {"@dlg CEnvelopeDlg click 545", "100,100", "@save %S"}, EnvelopePlanUsed},
      {"simulation", "samples/site.dxf", "CSimulationDlg", {},
       {"kdEmluator", "@timer CSimulationDlg"},
       {kCloseBox},
       {}, false, 1},
  };
  return windows;
}

struct Shard {
  size_t window;
  int shard;
};

void PrintTo(const Shard& s, std::ostream* os) { *os << Windows()[s.window].name << "_" << s.shard; }

// Under the sanitizers a host runs several times slower: the cases are
// spread over more shards, so that each stays well within the test timeout.
int ShardsOf(const Window& w) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return w.shards * 4;
#else
  return w.shards;
#endif
}

std::vector<Shard> Shards() {
  std::vector<Shard> shards;
  for (size_t i = 0; i < Windows().size(); ++i)
    for (int s = 0; s < ShardsOf(Windows()[i]); ++s) shards.push_back({i, s});
  return shards;
}

std::string Replace(std::string line, const std::string& what, const std::string& with) {
  for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + with.size()))
    line.replace(at, what.size(), with);
  return line;
}

// Every character of a appears in b, in order.
bool Subsequence(const std::string& a, const std::string& b) {
  size_t at = 0;
  for (char ch : a) {
    at = b.find(ch, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Format(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

enum FieldKind { kNumber, kAngle, kText };

struct Field {
  int id;
  FieldKind kind;
  Range range;
  bool probed = false;  // its first value (which may show its range) typed
};

struct Case {
  size_t field;
  std::string value;
  size_t route;
  int pick = 0;  // 1: a value the main route took, -1: one it refused (chosen when the case comes);
                 // 2: the value, when the main route took it
};

// The values typed into a field: the edges of its range when known, then
// the values that catch codecs, set routines and rounding.
std::vector<std::string> Values(const Field& f) {
  std::vector<std::string> v;
  if (f.kind == kAngle) return {"116 23 59.999", "0 0 0", "90 0 0", "180 0 0", "181 0 0", "1 59 59.999", ""};
  if (f.kind == kText) return {u8"A€B", "", "?", "A<B", " A B ", "1.05"};
  v.push_back("1e308");  // first: a refusal box names the range
  if (f.range.known) {
    const double step = f.range.integer ? 1 : 0.001;
    for (double x : {f.range.min, f.range.max, f.range.min - step, f.range.max + step}) v.push_back(Format(x));
  }
  for (const char* x : {"0", "-0", "", "5.5", "1.05", "59.999", "1e-7", "0.0000001", "nan"}) v.push_back(x);
  // Texts that readers of numbers have read apart.
  for (const char* x : {".0", "-.0", "+1", " 1", "1.", "1e2", "0x10", u8"１", "1,5", "1 20"}) v.push_back(x);
  std::vector<std::string> unique;
  for (const std::string& x : v)
    if (std::find(unique.begin(), unique.end(), x) == unique.end()) unique.push_back(x);
  return unique;
}

class TypedFieldsTest : public ::testing::TestWithParam<Shard> {
 protected:
  const Window& W() { return Windows()[GetParam().window]; }

  // Where RunCadhost keeps this test's install folder.
  static std::string Install() {
    return ::testing::TempDir() + "kd_e2e_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/install";
  }

  std::string Line(const std::string& line) {
    return Replace(Replace(Replace(line, "%W", W().title), "%I", Install()), "%S", Saved());
  }
  // Where a command saves the drawing: beside the install folder, so that no file of it changes.
  static std::string Saved() { return Install() + "/../command.dxf"; }

  // The samples' preamble (the single-point sample up to its analysis)
  // without the lines that set this window.
  std::vector<std::string> Preamble() {
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(SourceFile("samples/single-point.scr"))) {
      if (line == "spfx") break;
      bool drop = false;
      for (const std::string& d : W().drop) drop = drop || line.rfind(d, 0) == 0;
      if (!drop) lines.push_back(line);
    }
    return lines;
  }

  // Types the value as a person does: the field reached (its text
  // selected), the keys; an empty value deletes the text.
  // Form 1 deletes the text first (printed before Marker(3)).
  std::vector<std::string> Typing(const Field& f, const std::string& value, int form) {
    const std::string prefix = std::string("@dlg ") + W().title + " ";
    const std::string id = std::to_string(f.id);
    if (value.empty()) return {Marker(3), prefix + "key delete " + id};
    if (form == 1) return {prefix + "key delete " + id, Marker(3), prefix + "type " + id + " " + Quoted(value)};
    return {Marker(3), prefix + "type " + id + " " + Quoted(value)};
  }

  CadhostRun Run(const std::vector<std::string>& body) {
    std::vector<std::string> script = Preamble();
    script.push_back(Marker(0));
    for (const std::string& line : W().open) script.push_back(Line(line));
    script.push_back(Marker(1));
    script.push_back(std::string("@dlg ") + W().title + " dump");
    script.insert(script.end(), body.begin(), body.end());
    CadhostRun run = RunCadhost(script, {SourceFile(W().drawing)}, "", started_);
    started_ = true;
    install_ = run.install;
    ++runs_;
    return run;
  }

  // A case that breaks the property: listed at the end, a line each.
  void Fail(const std::string& what) { failures_.push_back(what); }

  // What the next reopening must show.
  struct Expect {
    bool set = false;
    std::string label;  // the case
    int field = 0;
    std::string shown, other;  // other: also taken ("" none)
    bool either = false;
  };

  void CheckReopen(const std::vector<Control>& reopened, const Expect& e) {
    if (!e.set || !W().keeps) return;
    const Control* c = Find(reopened, e.field);
    if (!c) {
      Fail(e.label + ": the window did not open again");
      return;
    }
    if (SameValue(c->text, e.shown) || (e.either && SameValue(c->text, e.other))) return;
    Fail(e.label + ": reopened shows \"" + c->text + "\", expected \"" + e.shown + "\"" +
         (e.either ? " or \"" + e.other + "\"" : ""));
  }

  bool started_ = false;
  std::string install_;
  int runs_ = 0;
  std::vector<std::string> failures_;
};

TEST_P(TypedFieldsTest, ReopeningShowsWhatWasShownOrTheValueWasRefused) {
  const Window& w = W();
  const bool full = std::getenv("KD_TYPED_FIELDS_FULL") && *std::getenv("KD_TYPED_FIELDS_FULL") == '1';
  const unsigned seed = 20270120;
  std::mt19937 random(seed);
  printf("%s shard %d: seed %u%s\n", w.name, GetParam().shard, seed, full ? ", every value through every route" : "");

  // The first run: the window as it opens (its files written once), its fields.
  std::vector<std::string> prepare;
  for (const std::string& line : w.prepare) prepare.push_back(Line(line));
  prepare.push_back(Marker(7));
  prepare.push_back(std::string("@dlg ") + w.title + " dump");
  CadhostRun first = Run(prepare);
  std::vector<Control> shown = Dump(Between(first.output, 7), w.title);
  ASSERT_FALSE(shown.empty()) << first.output;
  std::vector<Field> fields;
  int index = 0;
  for (const Control& c : shown) {
    if (!c.Typable() || std::count(w.derived.begin(), w.derived.end(), c.id)) continue;
    if (index++ % ShardsOf(w) != GetParam().shard) continue;
    double x;
    FieldKind kind = Angle(c.text) && c.text.find(':') != std::string::npos ? kAngle
                     : Number(c.text, &x)                                  ? kNumber
                                                                           : kText;
    fields.push_back({c.id, kind, {}});
  }
  // A window of fewer fields than the sanitizers' shards leaves the last ones none.
  if (fields.empty() && GetParam().shard >= w.shards) return;
  ASSERT_FALSE(fields.empty()) << first.output;

  // Each field's values through the main route (its first value first: its
  // refusal may name the range), then the other routes.
  std::map<std::pair<int, std::string>, int> taken;  // main route: 1 taken, -1 refused
  // The same by the text the field showed (keys refused one by one leave
  // another text than the value typed).
  std::map<std::pair<int, std::string>, int> takenShown;
  std::vector<Case> cases;
  for (size_t i = 0; i < fields.size(); ++i) cases.push_back({i, Values(fields[i]).front(), 0});
  Expect expect;
  for (size_t k = 0; k < cases.size(); ++k) {
    if (cases[k].pick == 2 && taken[{fields[cases[k].field].id, cases[k].value}] != 1) continue;
    if (cases[k].pick && cases[k].pick != 2) {
      // A seeded choice among the values the main route took (or refused).
      std::vector<std::string> known;
      for (const std::string& v : Values(fields[cases[k].field]))
        if (taken.count({fields[cases[k].field].id, v}) && taken[{fields[cases[k].field].id, v}] == cases[k].pick)
          known.push_back(v);
      if (known.empty()) continue;
      cases[k].value = known[random() % known.size()];
    }
    const Case c = cases[k];
    Field& f = fields[c.field];
    const Route& route = w.routes[c.route];
    const std::string label = std::string(w.name) + " " + std::to_string(f.id) + " \"" + c.value + "\" " + route.name;
    const int form = (int)(k % 2);
    std::vector<std::string> body = {Marker(2)};
    for (const std::string& line : Typing(f, c.value, form)) body.push_back(line);
    body.push_back(std::string("@dlg ") + w.title + " dump");
    body.push_back(Marker(6));
    if (!w.command.empty())
      for (const std::string& line : w.command) body.push_back(Line(line));
    else if (!w.modal)
      body.insert(body.end(), kCommandAfterEdit.begin(), kCommandAfterEdit.end());
    body.push_back(Marker(4));
    for (const std::string& line : route.lines) body.push_back(Line(line));
    body.push_back(std::string("@dlg ") + w.title + " dump");
    body.push_back(std::string("@dlg ") + w.title + " focus");
    body.push_back(Marker(5));
    const auto before = Files(install_);
    std::remove(Saved().c_str());
    CadhostRun run = Run(body);
    const auto after = Files(install_);

    const std::vector<Control> reopened = Dump(Between(run.output, 1), w.title);
    CheckReopen(reopened, expect);
    expect = Expect();
    const Control* old = Find(reopened, f.id);
    if (!old) {
      Fail(label + ": the field is not in the window's dump:\n" + Between(run.output, 1).substr(0, 2000));
      continue;
    }
    const std::string typedSegment = Segment(run.output, 3, 6);
    const std::vector<Control> typedDump = Dump(typedSegment, w.title);
    const Control* typed = Find(typedDump, f.id);
    const std::string shownTyped = typed ? typed->text : "";
    if (w.used) {
      const std::string failure =
          w.used({f.id, shownTyped, Between(run.output, 1), Segment(run.output, 6, 4), ReadFile(Saved())});
      if (!failure.empty()) Fail(label + ": " + failure);
    }
    // What was typed, or told: a refused key leaves the keys before it (the
    // text shown holds the typed keys in order), a refused value the old text.
    if (!SameValue(shownTyped, c.value)) {
      const bool told = !Boxes(typedSegment).empty() || Beeped(typedSegment);
      const bool keysInOrder = Subsequence(shownTyped, c.value) || shownTyped == old->text ||
                               (f.kind == kAngle && told);
      if (!told || !keysInOrder)
        Fail(label + ": typing shows \"" + shownTyped + "\"" + (shownTyped == old->text ? " (as before)" : "") +
             (told ? " (a key was told)" : ", not told"));
    }

    const std::string routeSegment = Between(run.output, 4);
    std::vector<std::string> boxes;
    for (const std::string& box : Boxes(routeSegment))
      if (box.find(u8"成功") == std::string::npos) boxes.push_back(box);  // "数据成功保存!"
    const bool open = route.closes ? Dumped(routeSegment, w.title) && !route.lines.empty() : !boxes.empty();
    const std::vector<std::string> changed = Changed(before, after);
    auto unchanged = [&](const char* why) {
      if (!changed.empty()) {
        std::string names;
        for (const std::string& n : changed) names += " " + n;
        Fail(label + ": " + why + ", yet files changed:" + names);
      }
    };
    expect.set = true;
    expect.label = label;
    expect.field = f.id;
    if (route.kind == kCommit) {
      if (open) {
        // What one act of the window refuses none stores: neither its main
        // route nor, later, a route that cannot stay open.
        if (c.route != 0 && takenShown[{f.id, shownTyped}] == 1)
          Fail(label + ": refused \"" + shownTyped + "\", yet " + w.routes[0].name +
               " took it and the next start showed it");
        taken[{f.id, c.value}] = -1;
        takenShown[{f.id, shownTyped}] = -1;
        if (boxes.size() != 1) Fail(label + ": refused and told " + std::to_string(boxes.size()) + " times");
        const std::vector<Control> routeDump = Dump(routeSegment, w.title);
        const Control* now = Find(routeDump, f.id);
        const Focus focus = FocusOf(routeSegment, w.title);
        const int length = now ? GbkLength(now->text) : -1;
        if (focus.id != f.id || focus.selStart != 0 || focus.selEnd != length)
          Fail(label + ": refused, but the field is not selected (focus " + std::to_string(focus.id) + " sel=" +
               std::to_string(focus.selStart) + "," + std::to_string(focus.selEnd) + ")");
        unchanged("refused");
        expect.shown = old->text;
      } else {
        taken[{f.id, c.value}] = boxes.empty() ? 1 : -1;
        takenShown[{f.id, shownTyped}] = boxes.empty() ? 1 : -1;
        expect.shown = shownTyped;
        if (!boxes.empty()) {
          Fail(label + ": closed after telling \"" + boxes.front() + "\" (" + std::to_string(boxes.size()) + " boxes)");
          expect.other = old->text;  // told once above
          expect.either = true;
        }
      }
      if (route.starts && open && run.output.find(route.starts, run.output.find(Marker(4))) != std::string::npos)
        Fail(label + ": refused, yet the command started");
      if (!f.probed) {
        f.probed = true;
        f.range = RangeOf(boxes);
      }
    } else if (route.kind == kDiscard) {
      unchanged("discarded");
      expect.shown = old->text;
    } else {
      auto t = takenShown.find({f.id, shownTyped});
      if (t == takenShown.end()) {
        // Taken, or dropped with a word (a box while typing, closing or quitting).
        expect.shown = shownTyped;
        const bool told = !Boxes(typedSegment).empty() || Beeped(typedSegment) || !boxes.empty() ||
                          NotKept(routeSegment) || !Boxes(Between(run.output, 5)).empty() ||
                          NotKept(Between(run.output, 5));
        expect.either = told;
        expect.other = old->text;
      } else if (t->second > 0) {
        expect.shown = shownTyped;
      } else {
        unchanged("refused by the main route");
        expect.shown = old->text;
      }
    }

    // The field's next values once its first one has been typed.
    if (c.route == 0 && c.value == Values(f).front() && cases.size() < 100000) {
      if (!f.probed) f.probed = true;
      const std::vector<std::string> values = Values(f);
      std::vector<Case> more;
      for (size_t v = 1; v < values.size(); ++v) more.push_back({c.field, values[v], 0});
      for (size_t r = 1; r < w.routes.size(); ++r) {
        if (!w.keeps && w.routes[r].kind == kNoStay) continue;
        if (full) {
          for (const std::string& v : values) more.push_back({c.field, v, r});
        } else {
          // A closing that commits: a refused value; a cancel: a taken one;
          // one that cannot stay open: one of each. An act that stays open
          // (a button starting a command) also every value the main route
          // took: it must take each as well.
          if (w.routes[r].kind != kCommit) more.push_back({c.field, "", r, 1});
          if (w.routes[r].kind != kDiscard) more.push_back({c.field, "", r, -1});
          if (w.routes[r].kind == kCommit && !w.routes[r].closes)
            for (const std::string& v : values) more.push_back({c.field, v, r, 2});
        }
      }
      cases.insert(cases.begin() + k + 1, more.begin(), more.end());
    }
  }
  // The last case's reopening.
  CadhostRun last = Run({});
  CheckReopen(Dump(Between(last.output, 1), w.title), expect);
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  printf("%s shard %d: %zu fields, %d cases, %d runs, %.1f s of the hosts' processor time\n", w.name,
         GetParam().shard, fields.size(), runs_ - 2, runs_, cpu);
  std::string list;
  for (const std::string& f : failures_) list += "FAILURE " + f + "\n";
  EXPECT_TRUE(failures_.empty()) << failures_.size() << " cases break the property:\n" << list;
}

INSTANTIATE_TEST_SUITE_P(Windows, TypedFieldsTest, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                           return std::string(Windows()[info.param.window].name) + "_" +
                                  std::to_string(info.param.shard);
                         });

// The storey values of window groups live in the drawing: each text is typed
// into the window editor's 同层修改 (修改某层参数) or into a floor cell, the
// route taken, the edits saved (保存修改) and the drawing saved; the next run
// reopens the editor on the saved drawing. A text that is no number is never
// kept; a number is kept as typed or refused (told once, the dialog open); a
// cancel keeps nothing. Runs are chained like the windows' above.
struct StoreyCase {
  const char* what;
  std::vector<std::string> typing;  // %V: the text typed; %H: a floor height typed with it
  std::vector<std::string> route;
  int column;                       // the cell of floor row C1-1 the value shows in
  int edit = 0;                     // the dialog's edit typed into (0: the cell)
  bool floorNumber = false;         // the text is the floor number (the row takes %H)
  bool cancel = false;              // the dialog's 取消: nothing is kept
};

// 同层修改 with the edit's box ticked, the text typed into it.
std::vector<std::string> FloorTyping(const char* tick, int edit) {
  const std::string e = std::to_string(edit);
  std::vector<std::string> lines = {"@dlg CDlgEditWin click 633"};
  if (*tick) lines.push_back(std::string("@dlg CFloorParaDlg check ") + tick + " 1");
  lines.push_back("@dlg CFloorParaDlg key delete " + e);
  lines.push_back("@dlg CFloorParaDlg type " + e + " %V");
  lines.push_back("@dlg CFloorParaDlg dump");
  return lines;
}
// The dialog's button; a dump after it shows a dialog that refused.
std::vector<std::string> FloorRoute(const char* button) {
  return {std::string("@dlg CFloorParaDlg click ") + button, "@dlg CFloorParaDlg dump",
          "@dlg CFloorParaDlg click IDCANCEL"};
}
// Another cell of the row double clicked first: a refused text shows the
// cell's own value again, never the text that double click saved.
std::vector<std::string> CellTyping(int column) {
  const std::string c = std::to_string(column), other = column == 4 ? "2" : "4";
  return {"@dlg CDlgEditWin dblclick 103 1 " + other, "@dlg CDlgEditWin click 103 1 " + c,
          "@dlg CDlgEditWin edit 103 1 %V", "@dlg CDlgEditWin dump"};
}

// The cells of a dump's row that starts with label: a floor row of the
// editor ("C1-1 | 3 | 0.9 | 1.8 | 1.5"), a band of the colour grid ("2 | 3 | RGB(...)").
std::vector<std::string> DumpRow(const std::string& output, const std::string& label) {
  for (const std::string& line : Lines(output)) {
    if (line.rfind("    " + label + " | ", 0) == 0) return ListCells(line);
  }
  return {};
}

// The storey values of window groups live in the drawing: each text is typed
// into the window editor's 同层修改 (修改某层参数) or into a floor cell, the
// route taken, the edits saved (保存修改) with the drawing; the next run
// reopens the editor on the saved drawing. What the field showed is kept when
// it is a number the field takes; otherwise nothing changes and the refusal
// is told once (the dialog stays open); a cancel keeps nothing.
// One shard a field and route (the cases of one take a minute under the
// sanitizers).
std::vector<StoreyCase> StoreyCases() {
  return {
      {u8"同层修改 层高", FloorTyping("", 212), FloorRoute("IDOK"), 1, 212},
      {u8"同层修改 窗台高", FloorTyping("636", 213), FloorRoute("IDOK"), 2, 213},
      {u8"同层修改 窗高", FloorTyping("638", 519), FloorRoute("IDOK"), 3, 519},
      {u8"同层修改 窗宽", FloorTyping("637", 214), FloorRoute("IDOK"), 4, 214},
      {u8"同层修改 层号",
       {"@dlg CDlgEditWin click 633", "@dlg CFloorParaDlg key delete 486", "@dlg CFloorParaDlg type 486 %V",
        "@dlg CFloorParaDlg set 212 %H", "@dlg CFloorParaDlg dump"},
       FloorRoute("IDOK"), 1, 486, true},
      {u8"同层修改 层高 取消", FloorTyping("", 212), FloorRoute("IDCANCEL"), 1, 212, false, true},
      {u8"层高 cell", CellTyping(1), {}, 1},
      {u8"窗台高 cell", CellTyping(2), {}, 2},
      {u8"窗高 cell", CellTyping(3), {}, 3},
      {u8"窗宽 cell", CellTyping(4), {}, 4},
  };
}

class StoreyWindowsTypedFields : public ::testing::TestWithParam<int> {};

TEST_P(StoreyWindowsTypedFields, SavedDrawingShowsWhatWasTakenAndNeverWhatIsNoNumber) {
  // With the edges of the floor values' rule: a floor of 0, a negative
  // sill, a window 1 cm wide; digits past the record's three decimals and a
  // floor height it would keep as 0.
  const std::vector<std::string> texts = {".0", "-0", "-.0", "+1", " 1", "1.", "1e2", "0x10", u8"１",
                                          "1,5", "", "2.5", "1000.001", "nan", u8"€", "0", "-1", "0.01",
                                          "2.9996", "0.9996", "1.5004", "0.0004"};
  const std::vector<StoreyCase> windows = {StoreyCases()[GetParam()]};
  // The windows sample lays out two window groups of six storeys.
  std::vector<std::string> prepare;
  for (const std::string& line : ReadLines(SourceFile("samples/windows.scr"))) {
    prepare.push_back(line);
    if (line == "@dlg CLayWindow click 2") break;
  }
  const std::string dir = ::testing::TempDir() + "kd_e2e_" + std::to_string(::getpid()) + "_storeys_" +
                          std::to_string(GetParam());
  std::filesystem::create_directories(dir);
  const std::string drawing = dir + "/storeys.dxf";
  CadhostRun first = RunCadhost(prepare, {SourceFile("samples/site.dxf")}, drawing);
  ASSERT_EQ(0, first.exitCode) << first.output;

  const std::vector<std::string> opening = {"kdEditWin", "@dlg CDlgEditWin click 631", "ALL", "",
                                            "@dlg CDlgEditWin dblclick 103 0 0", "@dlg CDlgEditWin dump"};
  std::vector<std::string> failures;
  int runs = 0;
  for (const StoreyCase& w : windows) {
    for (const std::string& text : texts) {
      const std::string label = std::string(w.what) + " \"" + text + "\"";
      // The floor height typed with a floor number tells which row took it.
      const std::string height = Format(3 + 0.25 * (++runs % 40));
      std::vector<std::string> script = opening;
      script.push_back(Marker(1));
      for (const std::string& line : w.typing) script.push_back(Replace(Replace(line, "%V", Quoted(text)), "%H", height));
      script.push_back(Marker(2));
      script.insert(script.end(), w.route.begin(), w.route.end());
      script.push_back("@dlg CDlgEditWin click 567");
      CadhostRun run = RunCadhost(script, {drawing}, drawing, true);
      CadhostRun reopened = RunCadhost(opening, {drawing}, "", true);
      const std::vector<std::string> before = DumpRow(run.output, "C1-1");
      const std::vector<std::string> after = DumpRow(reopened.output, "C1-1");
      if (before.size() != 5 || after.size() != 5) {
        failures.push_back(label + ": no floor row C1-1:\n" + reopened.output.substr(0, 2000));
        continue;
      }
      // What the field showed once typed (a refused key leaves the others).
      const std::string typedSegment = Between(run.output, 1), routeSegment = Between(run.output, 2);
      std::string shown;
      if (w.edit) {
        const std::vector<Control> controls = Dump(typedSegment, "CFloorParaDlg");
        const Control* c = Find(controls, w.edit);
        shown = c ? c->text : "";
      } else {
        const std::vector<std::string> row = DumpRow(typedSegment, "C1-1");
        shown = row.size() == 5 ? row[w.column] : "";
      }
      std::vector<std::string> boxes = Boxes(typedSegment);
      for (const std::string& box : Boxes(routeSegment))
        if (box.find(u8"完成") == std::string::npos) boxes.push_back(box);
      const bool open = w.edit && Dumped(routeSegment, "CFloorParaDlg");
      double x;
      const bool number = w.floorNumber ? Number(shown, &x) && x == std::floor(x) && x >= 1 &&
                                              shown.find_first_of(".eE") == std::string::npos
                                        : Number(shown, &x);
      const std::string kept = w.floorNumber ? height : shown;
      const bool changed = before != after;
      const bool taken = changed && SameValue(after[w.column], kept);
      if (changed && !taken)
        failures.push_back(label + ": C1-1 became \"" + after[w.column] + "\" (was \"" + before[w.column] + "\")");
      if (taken && (!number || w.cancel))
        failures.push_back(label + ": kept as \"" + after[w.column] + "\"" + (w.cancel ? " by a cancel" : ""));
      if (!changed && !w.cancel && !(number && SameValue(before[w.column], kept))) {
        if (boxes.size() != 1)
          failures.push_back(label + ": not kept, told " + std::to_string(boxes.size()) + " times");
        if (w.edit && !open) failures.push_back(label + ": not kept, yet the dialog closed");
      }
      if (w.cancel && !boxes.empty()) failures.push_back(label + ": a cancel told \"" + boxes.front() + "\"");
    }
  }
  std::string list;
  for (const std::string& f : failures) list += "FAILURE " + f + "\n";
  printf("storey windows: %s, %zu texts, %d cases\n", windows[0].what, texts.size(), runs);
  EXPECT_TRUE(failures.empty()) << failures.size() << " cases break the property:\n" << list;
}

INSTANTIATE_TEST_SUITE_P(Storeys, StoreyWindowsTypedFields, ::testing::Range(0, int(StoreyCases().size())));

// The cells of a list's row in the window's dump ("1 | 3 | 3 | 840.0 | ..."),
// rows counted from 0 after the titles.
std::vector<std::string> ListRow(const std::string& text, const std::string& window, size_t row) {
  const size_t dump = text.rfind("[window] " + window + " ");
  if (dump == std::string::npos) return {};
  size_t n = 0;
  bool titles = true;
  for (const std::string& line : Lines(text.substr(dump))) {
    if (line.rfind("    ", 0) != 0) continue;
    if (titles) {
      titles = false;
      continue;
    }
    if (n++ == row) return ListCells(line);
  }
  return {};
}

// 容积率's table: a storey height typed into a cell and ended with Enter,
// then the export typed right after. The row shows the height typed, or
// the refusal is told once (not again by the export) and the row keeps
// its height.
TEST(PlotRatioTableTypedFields, ARowShowsTheHeightTypedOrTheRefusalIsToldOnce) {
  const std::vector<std::string> texts = {"0", "-2", "0.5", "31", "", ".", "12", "5", "3", "2.5"};
  std::vector<std::string> script = PlotRatioOpening();
  script.push_back("@dlg CPlotRatioDlg dump");
  for (size_t k = 0; k < texts.size(); ++k) {
    script.push_back(Marker((int)k));
    script.push_back("@dlg CPlotRatioDlg click 509 1 1");
    if (texts[k].empty())
      script.push_back("@dlg CPlotRatioDlg key delete 1001");
    else
      script.push_back("@dlg CPlotRatioDlg type 1001 " + Quoted(texts[k]));
    script.push_back("@dlg CPlotRatioDlg key enter");
    script.push_back("@file cancel");
    script.push_back("@dlg CPlotRatioDlg click 547");
    script.push_back("@dlg CPlotRatioDlg dump");
  }
  script.push_back(Marker((int)texts.size()));
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  std::vector<std::string> before = ListRow(run.output.substr(0, run.output.find("KDMARK0 dump")), "CPlotRatioDlg", 1);
  ASSERT_GE(before.size(), 3u) << run.output;
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string segment = Between(run.output, (int)k), label = "\"" + texts[k] + "\"";
    const std::vector<std::string> after = ListRow(segment, "CPlotRatioDlg", 1);
    ASSERT_GE(after.size(), 3u) << label << segment;
    const size_t boxes = Boxes(segment).size();
    if (boxes == 0) {
      EXPECT_TRUE(SameValue(texts[k], after[1])) << label << " shows " << after[1] << segment;
    } else {
      EXPECT_EQ(1u, boxes) << label << segment;
      EXPECT_EQ(before, after) << label << segment;
    }
    before = after;
  }
}

// jzg over several outlines: a negative height is refused (told once and
// asked again) as over one outline, whatever its size; the single-point
// analysis typed right after gives what the height typed next gives.
TEST(BuildingHeightTypedFields, ANegativeHeightOverSeveralOutlinesIsAskedAgain) {
  std::vector<std::string> preamble;
  for (const std::string& line : ReadLines(SourceFile("samples/single-point.scr"))) {
    if (line == "spfx") break;
    preamble.push_back(line);
  }
  auto run = [&](const std::vector<std::string>& answers) {
    std::vector<std::string> script = preamble;
    // Two outlines picked, then the heights.
    script.push_back(Marker(1));
    for (const char* line : {"jzg", "20,40", "65,52", ""}) script.push_back(line);
    script.insert(script.end(), answers.begin(), answers.end());
    for (const char* line : {"", "", "spfx", "ALL", "", "10,40", "35,40", "60,40", ""}) script.push_back(line);
    script.push_back(Marker(2));
    script.push_back("@dlg CSinglePointDlg dump");
    return RunCadhost(script, {SourceFile("samples/site.dxf")});
  };
  // The lines refused, the markers' included.
  auto refusedLines = [](const CadhostRun& r) {
    std::smatch m;
    static const std::regex count("cadhost: (\\d+) script lines? (was|were) refused");
    return std::regex_search(r.output, m, count) ? std::stoi(m[1]) : 0;
  };
  // The analysis window's dump, without the host's last line.
  auto analysis = [](const CadhostRun& r) {
    const std::string dump = Between(r.output, 2);
    return dump.substr(0, dump.find("cadhost:"));
  };
  const CadhostRun reference = run({"45"});
  const std::string points = analysis(reference);
  ASSERT_TRUE(Dumped(points, "CSinglePointDlg")) << reference.output;
  for (const char* negative : {"-45", "-0.001", "-1e8"}) {
    SCOPED_TRACE(negative);
    const CadhostRun refused = run({negative, "45"});
    EXPECT_EQ(refusedLines(reference) + 1, refusedLines(refused)) << refused.output;  // a refused line
    const std::string heights = Between(refused.output, 1);
    size_t told = 0;
    for (size_t at = heights.find(u8"值必须为正。"); at != std::string::npos; at = heights.find(u8"值必须为正。", at + 1))
      ++told;
    EXPECT_EQ(1u, told) << heights;
    EXPECT_EQ(points, analysis(refused));
  }
}

// Cells a person edits in place (a grid's, a property list's): a double
// click opens the cell's editor, the text is typed into it and the window is
// left by one of its routes. The value kept is the text typed when it is a
// number the window takes; otherwise the window told it once and kept the
// value from before (a route that commits then stays open, a refused line).
// A cancel keeps nothing.
struct CellWindow {
  const char* name;
  const char* title;
  std::vector<std::string> open;    // after the preparation
  int control, row, col;
  std::string label;                // the row's first cell in the dump
  std::vector<std::string> kept;    // lines that close it if open and show what it kept, the row `label`
  std::vector<Route> routes;        // the first commits
  int decimals = -1;                // the window shows its values with so many decimals (-1: as typed)
  const char* prepare = nullptr;    // a sample run first, up to its line
};

const std::vector<CellWindow>& CellWindows() {
  static const std::vector<CellWindow> windows = {
      {"colour_grid", "CColorTableDlg", {"calvolume", "@dlg CEnvelopeDlg click 649"}, 32930, 2, 1, "2",
       {"@dlg CColorTableDlg click IDCANCEL", "@dlg CEnvelopeDlg click 649", "@dlg CColorTableDlg dump",
        "@dlg CColorTableDlg click IDCANCEL"},
       {Button("OK", "IDOK", kCommit), Button(u8"取消", "IDCANCEL", kDiscard), kCloseBoxDiscards}},
      {"group_difference", "CWinGroupDiffDlg",
       {"kdEditWin", "@dlg CDlgEditWin click 631", "ALL", "", "@dlg CDlgEditWin click 634"}, 487, 1, 1, "C1",
       {"@dlg CWinGroupDiffDlg click IDCANCEL", "@dlg CDlgEditWin click 634", "@dlg CWinGroupDiffDlg dump",
        "@dlg CWinGroupDiffDlg click IDCANCEL"},
       {Button(u8"确定", "IDOK", kCommit), Button(u8"取消", "IDCANCEL", kDiscard), kCloseBoxDiscards}, 3,
       "@dlg CLayWindow click 2"},
  };
  return windows;
}

class CellFields : public ::testing::TestWithParam<size_t> {};

TEST_P(CellFields, KeptAsTypedOrToldOnceAndKeptAsBefore) {
  const CellWindow& w = CellWindows()[GetParam()];
  const bool full = std::getenv("KD_TYPED_FIELDS_FULL") && *std::getenv("KD_TYPED_FIELDS_FULL") == '1';
  const std::vector<std::string> texts = {"2.5", "0", "-1", "abc", "", "1e1", "0x10", "1,5", " 1", "+1",
                                          "1.", ".5", "nan", "4.1234", "10000.5", u8"１"};
  std::vector<std::string> prepare;
  if (w.prepare)
    for (const std::string& line : ReadLines(SourceFile("samples/windows.scr"))) {
      prepare.push_back(line);
      if (line == w.prepare) break;
    }
  const std::string prefix = std::string("@dlg ") + w.title + " ";
  const std::string cell = std::to_string(w.control) + " " + std::to_string(w.row) + " " + std::to_string(w.col);
  std::vector<std::string> failures;
  int cases = 0;
  for (size_t r = 0; r < w.routes.size(); ++r) {
    for (const std::string& text : texts) {
      if (r > 0 && !full && text != "2.5" && text != "abc") continue;
      const Route& route = w.routes[r];
      const std::string label = std::string(w.name) + " \"" + text + "\" " + route.name;
      ++cases;
      std::vector<std::string> script = prepare;
      script.insert(script.end(), w.open.begin(), w.open.end());
      script.push_back(prefix + "dump");
      script.push_back(Marker(1));
      script.push_back(prefix + "dblclick " + cell);
      // An empty text: the editor's text (selected as it opens) deleted.
      script.push_back(prefix + (text.empty() ? "key delete " : "type ") + std::to_string(kInPlaceEditor) +
                       (text.empty() ? "" : " " + Quoted(text)));
      script.push_back(Marker(2));
      for (const std::string& line : route.lines) script.push_back(Replace(line, "%W", w.title));
      script.push_back(prefix + "dump");
      script.push_back(Marker(3));
      script.insert(script.end(), w.kept.begin(), w.kept.end());
      const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
      const std::vector<std::string> before = DumpRow(run.output.substr(0, run.output.find("KDMARK1")), w.label);
      const std::vector<std::string> after = DumpRow(Between(run.output, 3), w.label);
      if (before.size() <= (size_t)w.col || after.size() <= (size_t)w.col) {
        failures.push_back(label + ": no row " + w.label + ":\n" + run.output.substr(0, 3000));
        continue;
      }
      const std::string routeSegment = Between(run.output, 2);
      const std::vector<std::string> boxes = Boxes(routeSegment);
      const bool open = Dumped(routeSegment, w.title);
      const std::string old = before[w.col], now = after[w.col];
      const bool changed = !SameValue(old, now);
      double x;
      const bool number = Number(text, &x);
      std::string shown = text;  // the text typed as the window shows it
      if (number && w.decimals >= 0) {
        char buf[64];
        snprintf(buf, sizeof buf, "%.*f", w.decimals, x);
        shown = buf;
      }
      if (changed && !(route.kind == kCommit && number && SameValue(now, shown)))
        failures.push_back(label + ": kept \"" + now + "\" (was \"" + old + "\")");
      if (route.kind == kCommit && !changed && !SameValue(old, shown)) {
        // Not kept: told once, the window open, a refused line.
        if (boxes.size() != 1) failures.push_back(label + ": not kept, told " + std::to_string(boxes.size()) + " times");
        if (!open) failures.push_back(label + ": not kept, yet the window closed");
        if (run.exitCode != 6) failures.push_back(label + ": not kept, yet cadhost ended with " + std::to_string(run.exitCode));
      }
      if (route.kind == kCommit && changed && (open || !boxes.empty()))
        failures.push_back(label + ": kept, yet " + (open ? "the window stayed open" : "a box was shown"));
    }
  }
  std::string list;
  for (const std::string& f : failures) list += "FAILURE " + f + "\n";
  printf("%s: %d cases\n", w.name, cases);
  EXPECT_TRUE(failures.empty()) << failures.size() << " cases break the property:\n" << list;
}

INSTANTIATE_TEST_SUITE_P(Cells, CellFields, ::testing::Range<size_t>(0, CellWindows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return CellWindows()[info.param].name; });

// A value an act of its window refuses (a button that starts a lay-out or an
// analysis) is never found in its file: typed, refused by the act (told),
// then the window left by each route: the cursor moving onto the drawing
// with a command typed (the keep-focus answer), 退出, the close box, or
// none; the host then quits with the window open. The file is as before,
// the quit names the field, and the next start shows the value from before.
struct ActRefusal {
  const char* name;
  const char* title;
  std::vector<std::string> open;
  const char* file;
  const char* act;  // the act's button
  int field;
  const char* text;
  const char* told;  // the act's message
};

const std::vector<ActRefusal>& ActRefusals() {
  static const std::vector<ActRefusal> cases = {
      {"height_step", "CGdtsDlg", {"@menu 32845"}, "gdts.dat", "601", 604, "0.0004", u8"采样间隔不能小于0.01米！"},
      {"height_standard", "CGdtsDlg", {"@menu 32845"}, "gdts.dat", "601", 571, "0", u8"日照控制标准必须大于0！"},
      {"position_spacing", "CWztsDlg", {"jzwwzfx"}, "wzts.dat", "601", 551, "0.0004", u8"沿线采样间隔不能小于0.01米！"},
      {"position_standard", "CWztsDlg", {"jzwwzfx"}, "wzts.dat", "601", 571, "0", u8"日照标准必须大于0!"},
      {"position_shift", "CWztsDlg", {"jzwwzfx"}, "wzts.dat", "601", 584, "0", u8"最大平移距离必须大于0！"},
      {"layout_floor", "CLayWindow", {"bzch"}, "WindowPara.dat", "484", 213, "3.0005", u8"层高最多三位小数!"},
      {"layout_width", "CLayWindow", {"bzch"}, "WindowPara.dat", "484", 215, "0.0004", u8"窗宽必须为大于等于 0.02 的实数!"},
      {"layout_window_height", "CLayWindow", {"bzch"}, "WindowPara.dat", "3", 519, "1.8000000001", u8"窗高最多九位小数!"},
      {"define_floor", "CWinDefineDlg", {"WINDEFINE", ""}, "defwindow.dat", "3", 213, "0", u8"层高必须为大于零的实数!"},
      {"define_width", "CWinDefineDlg", {"WINDEFINE", ""}, "defwindow.dat", "3", 215, "0.01", u8"窗宽必须为大于等于 0.02 的实数!"},
  };
  return cases;
}

class ActRefusedValues : public ::testing::TestWithParam<size_t> {};

TEST_P(ActRefusedValues, AreNeverFoundInTheFile) {
  const ActRefusal& c = ActRefusals()[GetParam()];
  const std::string dlg = std::string("@dlg ") + c.title + " ";
  const std::vector<std::pair<const char*, std::vector<std::string>>> routes = {
      {"keep-focus", {"@mouse 1020,760", "redraw"}},
      {u8"退出", {dlg + "click 2"}},
      {"close box", {dlg + "close"}},
      {"quit", {}},
  };
  std::vector<std::string> preamble;
  for (const std::string& line : ReadLines(SourceFile("samples/single-point.scr"))) {
    if (line == "spfx") break;
    preamble.push_back(line);
  }
  auto opening = [&] {
    std::vector<std::string> script = preamble;
    script.insert(script.end(), c.open.begin(), c.open.end());
    script.push_back(dlg + "dump");
    script.push_back(Marker(1));
    return script;
  };
  // The first run stores the window's values (退出).
  std::vector<std::string> first = opening();
  first.push_back(dlg + "click 2");
  const CadhostRun stored = RunCadhost(first, {SourceFile("samples/site.dxf")});
  const std::string file = ReadFile(stored.install + c.file);
  ASSERT_FALSE(file.empty()) << stored.output;
  const std::vector<Control> storedDump = Dump(stored.output, c.title);
  const Control* field = Find(storedDump, c.field);
  ASSERT_NE(nullptr, field) << stored.output;
  const std::string before = field->text;
  std::vector<std::string> failures;
  for (const auto& route : routes) {
    const std::string label = std::string(c.name) + " \"" + c.text + "\" " + route.first;
    std::vector<std::string> script = opening();
    script.push_back(dlg + "type " + std::to_string(c.field) + " " + Quoted(c.text));
    script.push_back(dlg + "click " + c.act);
    script.push_back(Marker(2));
    script.insert(script.end(), route.second.begin(), route.second.end());
    const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")}, "", true);
    const std::vector<Control> shownDump = Dump(run.output, c.title);
    const Control* shown = Find(shownDump, c.field);
    if (!shown || shown->text != before)
      failures.push_back(label + ": the start shows \"" + (shown ? shown->text : "") + "\", not \"" + before + "\"");
    if (Between(run.output, 1).find(c.told) == std::string::npos)
      failures.push_back(label + ": the act did not tell " + c.told);
    if (ReadFile(run.install + c.file) != file) failures.push_back(label + ": " + c.file + " changed");
    if (!NotKept(Segment(run.output, 2, 3))) failures.push_back(label + ": the quit did not name the field");
  }
  std::string list;
  for (const std::string& f : failures) list += "FAILURE " + f + "\n";
  EXPECT_TRUE(failures.empty()) << list;
}

INSTANTIATE_TEST_SUITE_P(Acts, ActRefusedValues, ::testing::Range<size_t>(0, ActRefusals().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return ActRefusals()[info.param].name; });

}  // namespace

// An analysis uses what the panel shows, or names the field it cannot use.
// The degree edits cannot be emptied by keys, and an unusable minimum
// altitude is named (PanelLoop_test); an interval emptied and left takes its
// default, which the panel then shows.
TEST(PanelFieldsUsed, AnEmptiedIntervalIsShownAsTheDefaultTheAnalysisUses) {
  std::vector<std::string> script;
  for (const std::string& line : ReadLines(SourceFile("samples/single-point.scr"))) {
    if (line == "spfx") break;
    script.push_back(line);
  }
  script.push_back("@dlg Ctamberdlg key delete 1020");
  script.push_back("@dlg Ctamberdlg key tab");
  script.push_back(Marker(1));
  for (const char* line : {"spfx", "ALL", "", "10,40", ""}) script.push_back(line);
  script.push_back("@dlg CSinglePointDlg dump");
  script.push_back("@dlg Ctamberdlg dump");
  const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
  const std::string analysis = Between(run.output, 1);
  const std::vector<Control> panel = Dump(analysis, "Ctamberdlg");
  const Control* interval = Find(panel, 1020);
  ASSERT_NE(nullptr, interval) << analysis;
  EXPECT_EQ("5", interval->text) << analysis;
  // Every 5 minutes: 08:20 to 09:50 and 12:30 to 16:00 at (10,40).
  EXPECT_NE(std::string::npos, analysis.find("5:00(08:20 - 09:50 12:30 - 16:00)")) << analysis;
}

// A command typed right after a window's edit, the cursor moved onto the
// drawing, uses what the window shows: the same rows as with a line typed at
// the idle prompt between the edit and the command.
TEST(CommandAfterEdit, UsesWhatTheWindowShows) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;  // before the cursor is moved (a click moves it)
    std::string edit;
    std::vector<std::string> command;
    const char* row;  // the point's row of the single-point window
  };
  const std::vector<Case> cases = {
      // 安全值 100 minutes: (60,40), lit 08:00-15:00, counts 7:00 + 1:40.
      {u8"单点分析 安全值",
       {"spfx", "ALL", "", "10,40", "60,40", "", "@dlg CSinglePointDlg check 495 1"},
       "@dlg CSinglePointDlg set 496 100",
       {"spfx", "60,40", ""},
       "3 | 8:40(08:00 - 15:00)"},
      // The panel's interval of 5 minutes at (10,40).
      {u8"面板 间隔", {}, "@dlg Ctamberdlg set 1020 5", {"spfx", "ALL", "", "10,40", ""},
       "5:00(08:20 - 09:50 12:30 - 16:00)"},
  };
  std::vector<std::string> preamble;
  for (const std::string& line : ReadLines(SourceFile("samples/single-point.scr"))) {
    if (line == "spfx") break;
    preamble.push_back(line);
  }
  for (const Case& c : cases) {
    // The cursor brought onto the drawing after the edit or before it (the
    // command line is then what makes the host ask), and with a line typed
    // at the idle prompt between.
    const std::string mouse = "@mouse 1020,760";
    for (const auto& order : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{}, {mouse}}, {{mouse}, {}}, {{}, {mouse, "(+ 1 1)"}}}) {
      SCOPED_TRACE(std::string(c.what) + (order.first.empty() ? " / after the edit: " : " / before the edit") +
                   (order.second.empty() ? "" : order.second.back()));
      std::vector<std::string> script = preamble;
      script.insert(script.end(), c.setup.begin(), c.setup.end());
      script.insert(script.end(), order.first.begin(), order.first.end());
      script.push_back(c.edit);
      script.insert(script.end(), order.second.begin(), order.second.end());
      script.push_back(Marker(1));
      script.insert(script.end(), c.command.begin(), c.command.end());
      script.push_back("@dlg CSinglePointDlg dump");
      const CadhostRun run = RunCadhost(script, {SourceFile("samples/site.dxf")});
      EXPECT_NE(std::string::npos, run.output.find("cadhost: 1 script line was refused")) << run.output;  // the marker
      EXPECT_NE(std::string::npos, Between(run.output, 1).find(c.row)) << Between(run.output, 1);
    }
  }
}
