// For tests of a step that must stand whole or not at all: the step run with
// its n-th allocation failing, n growing until a run goes through.
#pragma once

#include <gtest/gtest.h>

#include <afxwin.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "accmd.h"
#include "dbid.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace failure_points {

// The allocation of the running step that fails (0: none); a test command
// arms it with Arm() and disarms with Disarm() around the body it tests.
inline long& FailAt() {
  static long at = 0;
  return at;
}
inline void Arm() { g_failIn = FailAt(); }
inline void Disarm() { g_failIn = 0; }

inline bool SaysNoMemory(const std::string& out) { return out.find(u8"内存不足") != std::string::npos; }

// Runs prepare() then run() for the failing points 1, 2, 4, 7, ... until a run
// that did not run short (ranShort(out): by default it says 内存不足); after
// each, check(failed, out). Answers the runs that failed.
inline int Sweep(const std::function<void()>& prepare, const std::function<std::string()>& run,
                 const std::function<void(bool, const std::string&)>& check,
                 const std::function<bool(const std::string&)>& ranShort = SaysNoMemory) {
  int failed = 0;
  for (FailAt() = 1; FailAt() < 1000000; FailAt() = FailAt() * 3 / 2 + 1) {
    prepare();
    const std::string out = run();
    Disarm();
    const bool short_ = ranShort(out);
    SCOPED_TRACE("failing allocation " + std::to_string(FailAt()));
    check(short_, out);
    if (!short_) break;
    ++failed;
  }
  FailAt() = 0;
  return failed;
}

// A command that runs the close route with the failing point armed: the
// routes of CloseSweep go through it so that the host guards what they throw.
inline std::function<void()>& Route() {
  static std::function<void()> route;
  return route;
}
inline void RunRouteArmed() {
  Arm();
  Route()();
  Disarm();
}

// A click on a window's button (id) run as a host command with the failing
// point armed, at every failing point; check(out) after each failed run.
// Answers the runs that failed.
inline int SweepButton(CWnd* wnd, int id, const std::function<std::string(const std::vector<std::string>&)>& run,
                       const std::function<void(const std::string&)>& check) {
  acedRegCmds->addCommand("KD_FP_TEST", "KDFPRUN", "KDFPRUN", ACRX_CMD_MODAL, RunRouteArmed);
  Route() = [wnd, id] { wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
  const int failed = Sweep([] {}, [&] { return run({"KDFPRUN"}); }, [&](bool, const std::string& out) { check(out); });
  Route() = nullptr;
  acedRegCmds->removeGroup("KD_FP_TEST");
  return failed;
}

struct CloseRoute {
  const char* name;
  std::function<void()> close;
};

// A drawn result and its analysis's log entry as one step: the step (a host
// command, `command`, that runs Route() = step armed) runs at every failing
// point, pending set once before the first. A step that fails leaves the
// earlier result (earlier(), read before each run) and the entry pending; the
// step that stands replaces it and writes the entry, once over all the runs.
// There are as many results (results()) as before.
inline void ExpectStepStandsWithItsEntry(const std::function<std::string(const std::string&)>& run,
                                         const std::string& command, const std::function<void()>& step,
                                         bool& pending, const std::function<int()>& entries,
                                         const std::function<AcDbObjectId()>& earlier,
                                         const std::function<size_t()>& results) {
  Route() = step;
  AcDbObjectId replaced;
  const int first = entries();
  const size_t count = results();
  pending = true;
  const int failed = Sweep([&] { replaced = earlier(); }, [&] { return run(command); },
                           [&](bool, const std::string& out) {
                             const bool stood = replaced.isErased();
                             EXPECT_EQ(first + (stood ? 1 : 0), entries()) << out;
                             EXPECT_EQ(count, results()) << out;
                             EXPECT_EQ(!stood, pending) << out;
                           });
  EXPECT_GE(failed, 2);
  EXPECT_EQ(first + 1, entries());
  Route() = nullptr;
}

// The three routes every modeless window closes by: its exit button, the
// close box, the unload.
template <class Dlg>
std::vector<CloseRoute> CloseRoutes(Dlg*& slot, int exitButton) {
  return {{"exit button", [&slot, exitButton] { slot->SendMessage(WM_COMMAND, MAKEWPARAM(exitButton, BN_CLICKED)); }},
          {"close box", [&slot] { slot->SendMessage(WM_CLOSE); }},
          {"unload", [] { DestroyModelessWindows(); }}};
}

// Each route closes a window (open() opens it with typed values over the
// settings file and answers the file's bytes before) through `command`, the
// host's command that runs RunRouteArmed, at every failing point: the file is
// then as it was or `whole` (what a close that does not run short writes);
// the window is gone and unregistered with the panel shown (the unload takes
// the panel too, made again after it), or stays whole and registered (then
// closed by closeAgain).
template <class Dlg>
void ExpectClosesWhole(const std::vector<CloseRoute>& routes, const std::function<std::string()>& open,
                       const std::function<std::string(const std::string&)>& run, const std::string& command,
                       const std::string& path, const std::string& whole, Dlg*& slot, CWnd* panel,
                       const std::function<void()>& closeAgain) {
  for (const CloseRoute& route : routes) {
    SCOPED_TRACE(route.name);
    Route() = route.close;
    std::string before;
    const int failed = Sweep([&] { before = open(); }, [&] { return run(command); },
                             [&](bool, const std::string& out) {
                               std::ifstream in(path, std::ios::binary);
                               const std::string now((std::istreambuf_iterator<char>(in)), {});
                               EXPECT_TRUE(now == before || now == whole) << out;
                               const bool unload = std::string(route.name) == "unload";
                               if (Dlg* dlg = slot) {
                                 EXPECT_TRUE(::IsWindow(dlg->m_hWnd)) << out;
                                 EXPECT_TRUE(IsModelessWindowRegistered(&slot)) << out;
                                 closeAgain();
                               } else {
                                 EXPECT_FALSE(IsModelessWindowRegistered(&slot)) << out;
                                 // The unload takes the main panel too.
                                 if (!unload) {
                                   EXPECT_TRUE(panel->IsWindowVisible()) << out;
                                 }
                               }
                               EXPECT_EQ(nullptr, slot);
                               if (unload) {
                                 EXPECT_EQ(nullptr, g_pMainDlg) << out;
                                 CreateMainDialog();
                               }
                             });
    EXPECT_GE(failed, 2);
  }
  Route() = nullptr;
}

}  // namespace failure_points
#endif
