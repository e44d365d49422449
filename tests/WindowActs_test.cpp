// Every act of a modeless window that writes under the document's lock, run
// while a command waits at a prompt: whole, with a layer it writes locked, and
// with an allocation failing inside it. The drawing, header included (scripts/
// sweeps.py compares it), is that of the run without the act or of the run
// with it whole, without it when the act was told aborted; the command that
// waits stands either way.
// KD_WINDOW_ACTS_FULL=1 fails every allocation of the act in turn; CI fails a
// few spread over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "Cadhost.h"
#include "KdDirs.h"
#include "acedhost.h"
#include "razod60.h"

namespace {

struct WindowAct {
  const char* name;
  std::vector<std::string> open;  // opens the window (and picks what it acts on)
  std::string act;                // the window's act
  const char* locked;             // a layer it writes, locked; null: none
  std::vector<const char*> lockedBefore;  // layers locked in every run (what the act changes)
  std::vector<std::string> (*prepare)() = nullptr;  // made into the site drawing first (what the act needs)
};

void PrintTo(const WindowAct& a, std::ostream* os) { *os << a.name; }

// The windows sample's lay-out: two window groups of six storeys.
std::vector<std::string> LaidOutWindows() {
  std::vector<std::string> lines;
  for (const std::string& line : ReadLines(SourceFile("samples/windows.scr"))) {
    lines.push_back(line);
    if (line == "@dlg CLayWindow click 2") break;
  }
  return lines;
}

// Found by the handlers that take the document's lock for writing: the
// building-height window's 修改, the layer manager's buttons (全部解锁
// here) and the window editor's 保存修改 (a sill changed).
const WindowAct kActs[] = {
    {"building_height", {"gjzg", "@dlg CJzwHeight click 243", "20,0", "", "@dlg CJzwHeight set 245 50"},
     "@dlg CJzwHeight click 244", "KD_RZ_LK", {}},
    {"layer_unlock_all", {"TCGL"}, "@dlg CLayerMgrDlg click 275", nullptr, {"KD_RZ_LK", "KD_RZ_JZBG"}},
    {"window_editor_save",
     {"kdEditWin", "@dlg CDlgEditWin click 631", "ALL", "", "@dlg CDlgEditWin dblclick 103 0 0",
      "@dlg CDlgEditWin dblclick 103 1 4", "@dlg CDlgEditWin click 103 1 2", "@dlg CDlgEditWin edit 103 1 1.2"},
     "@dlg CDlgEditWin click 567", "KD_RZ_WINGRP", {}, LaidOutWindows},
};

struct Waiting {
  const char* name;
  std::vector<std::string> begin;  // the command up to the prompt that waits
  std::vector<std::string> end;    // its answers after the act
};

const Waiting kWaiting[] = {
    {"LINE", {"LINE", "100,100"}, {"110,100", ""}},
    {"spfx", {"spfx", "ALL", "", "100,60"}, {"110,60", ""}},
};

// The single-point sample's settings (the panel, the clock), before its spfx.
std::vector<std::string> Settings() {
  std::vector<std::string> lines = ReadLines(SourceFile("samples/single-point.scr"));
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "spfx") {
      lines.resize(i);
      break;
    }
  return lines;
}

// The script: the settings, the window opened, the command up to its prompt,
// `during` while it waits, its answers after.
std::vector<std::string> Script(const WindowAct& a, const Waiting& w, const std::vector<std::string>& during,
                                const std::string& saved) {
  std::vector<std::string> s = Settings();
  s.insert(s.end(), a.open.begin(), a.open.end());
  s.insert(s.end(), w.begin.begin(), w.begin.end());
  s.insert(s.end(), during.begin(), during.end());
  s.insert(s.end(), w.end.begin(), w.end.end());
  s.push_back("@save " + saved);
  return s;
}

// The drawing saved with the layers locked.
std::string Locked(const std::string& drawing, const std::vector<const char*>& layers, const std::string& saved) {
  kdhost::HostFixture host(drawing);
  for (const char* layer : layers) EXPECT_TRUE(CKDLayer::SetIsLocked(layer, true)) << layer;
  host.Run({"@save " + saved});
  return saved;
}

std::string Preload() { return "env LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so"); }

// The sanitizers keep their own allocator: the failing one is not preloaded
// there, so only the whole and the locked runs are made.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFailing = false;
#else
constexpr bool kFailing = true;
#endif

const std::string kRefused = u8"已锁定，命令未执行！";

class WindowActs : public ::testing::TestWithParam<WindowAct> {};

TEST_P(WindowActs, ActBesideAWaitingCommandIsWholeOrLeavesNothing) {
  const WindowAct& a = GetParam();
  const bool full = std::getenv("KD_WINDOW_ACTS_FULL") != nullptr;
  const std::string base = ::testing::TempDir() + "kd_acts_" + a.name;
  std::string site = SourceFile("samples/site.dxf");
  if (a.prepare != nullptr) {
    const std::string prepared = base + "_prepared.dxf";
    std::remove(prepared.c_str());
    const CadhostRun p = RunCadhost(a.prepare(), {site}, prepared);
    ASSERT_EQ(0, p.exitCode) << p.output;
    site = prepared;
  }
  const std::string source = Locked(site, a.lockedBefore, base + "_source.dxf");
  for (const Waiting& w : kWaiting) {
    SCOPED_TRACE(w.name);
    const std::string without = base + "_without.dxf", whole = base + "_whole.dxf", run = base + "_run.dxf";
    for (const std::string& f : {without, whole}) std::remove(f.c_str());
    const CadhostRun r0 = RunCadhost(Script(a, w, {}, without), {source});
    ASSERT_EQ(0, r0.exitCode) << r0.output;
    // Whole, the allocations of the act counted.
    const CadhostRun r1 =
        kFailing ? RunCadhostThrough(Preload(), Script(a, w, {"@failalloc count", a.act, "@failalloc count"}, whole),
                                     {source})
                 : RunCadhost(Script(a, w, {a.act}, whole), {source});
    ASSERT_EQ(0, r1.exitCode) << r1.output;
    ASSERT_FALSE(KdDrawingDifference(without, whole).empty()) << "the act changed nothing\n" << r1.output;
    long allocations = 0;
    if (kFailing) {
      std::smatch m;
      const std::string counted = r1.output.substr(r1.output.find("failalloc: 0 allocations") + 1);
      ASSERT_TRUE(std::regex_search(counted, m, std::regex("failalloc: ([0-9]+) allocations"))) << r1.output;
      allocations = std::stol(m[1]);
      ASSERT_GT(allocations, 4) << r1.output;
    }

    // With the layer it writes locked: refused, told once, nothing left of it.
    if (a.locked != nullptr) {
      std::vector<const char*> layers = a.lockedBefore;
      layers.push_back(a.locked);
      const std::string lockedSource = Locked(site, layers, base + "_locked_source.dxf");
      const std::string lockedWithout = base + "_locked_without.dxf";
      std::remove(lockedWithout.c_str());
      std::remove(run.c_str());
      const CadhostRun l0 = RunCadhost(Script(a, w, {}, lockedWithout), {lockedSource});
      ASSERT_EQ(0, l0.exitCode) << l0.output;
      const CadhostRun l1 = RunCadhost(Script(a, w, {a.act}, run), {lockedSource});
      const std::string refusal = u8"图层" + std::string(a.locked) + kRefused;
      const size_t told = l1.output.find(refusal);
      EXPECT_NE(std::string::npos, told) << l1.output;
      EXPECT_EQ(std::string::npos, l1.output.find(kRefused, told + refusal.size())) << l1.output;
      EXPECT_EQ("", KdDrawingDifference(lockedWithout, run)) << l1.output;
      std::remove(lockedWithout.c_str());
      std::remove(lockedSource.c_str());
    }

    // One allocation failing inside the act: whole or nothing of it, and
    // nothing of it when it was told aborted (with a status that says so).
    // One that fails before the act's handler, while the prompt reads its
    // line, fails the command that waits (its box tells it), not the act:
    // passed over.
    std::vector<long> points;
    if (kFailing && full) {
      for (long k = 1; k <= allocations; ++k) points.push_back(k);
    } else if (kFailing) {
      for (long k : {1L, allocations / 4, allocations / 2, 3 * allocations / 4, allocations - 1})
        if (k >= 1 && (points.empty() || points.back() != k)) points.push_back(k);
    }
    for (long k : points) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations));
      std::remove(run.c_str());
      const CadhostRun f = RunCadhostThrough(
          Preload(), Script(a, w, {"@failalloc " + std::to_string(k), a.act, "@failalloc off"}, run), {source});
      if (f.output.find(u8"内存不足，命令 ") != std::string::npos) continue;
      const std::string asWithout = KdDrawingDifference(without, run);
      const std::string asWhole = KdDrawingDifference(whole, run);
      EXPECT_TRUE(asWithout.empty() || asWhole.empty())
          << "without the act: " << asWithout << "\nwith it whole: " << asWhole << f.output;
      if (f.output.find(u8"操作已中止") != std::string::npos) {
        EXPECT_EQ("", asWithout) << "told aborted, its change standing\n" << f.output;
        EXPECT_NE(0, f.exitCode) << f.output;
      }
    }
    for (const std::string& f : {without, whole, run}) std::remove(f.c_str());
  }
  std::remove(source.c_str());
  if (a.prepare != nullptr) std::remove((base + "_prepared.dxf").c_str());
}

INSTANTIATE_TEST_SUITE_P(Acts, WindowActs, ::testing::ValuesIn(kActs),
                         [](const ::testing::TestParamInfo<WindowAct>& info) { return std::string(info.param.name); });

}  // namespace
