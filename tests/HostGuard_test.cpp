// cadhost's last guards: what a plug-in's callback throws (a monitor, a
// document reactor, a drawing's close, a load or unload message, a window's
// handler) and what a host command runs out of memory on end that act with a
// box; cadhost ends with its own status and saves the drawing. A save that
// cannot finish ends with status 5 and leaves the earlier file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileSizeLimitTesting.h"
#include "OutsideProgram.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;   // address space limits do not apply
#else
constexpr bool kSanitized = false;
#endif

std::string Temp(const std::string& name) { return ::testing::TempDir() + "hostguard_" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// LINE entities in a saved drawing whose start lies at y >= minY; -1 when
// it does not open.
int CountLines(const std::string& path, double minY = -1e300) {
  AcDbDatabase db(false, true);
  if (db.readDwgFile(path.c_str()) != Acad::eOk) return -1;
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return -1;
  int n = 0;
  for (AcDbObjectId id : ms->entityIds()) {
    AcDbEntity* e = nullptr;
    if (id.isErased() || acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* line = AcDbLine::cast(e))
      if (line->startPoint().y >= minY) ++n;
    e->close();
  }
  ms->close();
  return n;
}

// cadhost with the test plug-in; `throws` goes to KD_HOSTTEST_THROW, `prefix`
// before the command (a limit).
KdOutsideRun RunHost(const std::string& throws, const std::string& script, const std::string& save,
                     const std::string& prefix = "") {
  const std::string scr = Temp("script.scr");
  std::ofstream(scr) << script;
  std::remove(Temp("reg.txt").c_str());
  return KdRunOutside(prefix + "KD_HOSTTEST_THROW=" + KdShellQuoted(throws) + " " + KdShellQuoted(KD_CADHOST_PATH) +
                      " --registry " + KdShellQuoted(Temp("reg.txt")) + " --plugin " +
                      KdShellQuoted(KD_TESTPLUGIN_PATH) + " --script " + KdShellQuoted(scr) +
                      (save.empty() ? "" : " --save " + KdShellQuoted(save)));
}

void ExpectShown(const KdOutsideRun& run, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) EXPECT_NE(std::string::npos, run.out.find(t)) << t << "\n" << run.Report();
}

// Each kind of callback throws; every failure is a box, the script goes on
// after it, and the drawing saves. A failed load ends as a load that failed.
TEST(HostGuard, WhatACallbackThrowsEndsItWithABox) {
  const std::string out = Temp("callbacks.dxf");
  std::remove(out.c_str());
  KdOutsideRun run = RunHost("load,monitor,reactor,close,window,unload",
                             "tdraw\n0,0\n10,0\n"
                             "@hover 5,0\n"
                             "twin\n@dlg TThrow click 100\n"
                             "@new\n@close\n"
                             "tdraw\n0,5\n10,5\n",
                             out);
  EXPECT_EQ(7, run.status) << run.Report();
  ExpectShown(run, {u8"应用程序 cadhost_testplugin.so 的图形加载通知出错，已中止：注入 load",
                    u8"输入点监视器出错，已中止：注入 monitor", u8"操作出错，已中止。",
                    u8"文档通知出错，已中止：注入 reactor", u8"文档通知出错，已中止：注入 close",
                    u8"应用程序 cadhost_testplugin.so 的卸载出错，已中止：注入 unload"});
  EXPECT_EQ(2, CountLines(out)) << run.Report();

  KdOutsideRun init = RunHost("init", "tdraw\n0,0\n10,0\n", "");
  EXPECT_EQ(2, init.status) << init.Report();
  ExpectShown(init, {u8"应用程序 cadhost_testplugin.so 的加载出错，已中止：注入 init"});
}

// A host command typed at the prompt that runs out of memory ends with a box
// and is undone: no entity it erased stays erased. The script goes on and
// the drawing saves whole.
TEST(HostGuard, AHostCommandOutOfMemoryIsUndone) {
  const std::string out = Temp("erase.dxf");
  std::remove(out.c_str());
  std::string lines;
  for (int i = 0; i < 5; ++i) lines += "tdraw\n0," + std::to_string(i) + "\n1," + std::to_string(i) + "\n";
  KdOutsideRun run = RunHost("erase", lines + "erase\nall\n\ntdraw\n0,9\n1,9\n", out);
  EXPECT_EQ(7, run.status) << run.Report();
  ExpectShown(run, {u8"内存不足，命令 ERASE 已中止。"});
  EXPECT_EQ(6, CountLines(out)) << run.Report();

  if (kSanitized) return;
  // The same under a real limit: ERASE of ALL finds no memory left.
  std::remove(out.c_str());
  KdOutsideRun limited = RunHost("", "tmany\n20000\ntfill\n2\nerase\nall\n\ntfree\n", out, "ulimit -v 1048576 && ");
  EXPECT_EQ(7, limited.status) << limited.Report();
  ExpectShown(limited, {u8"内存不足，命令 ERASE 已中止。"});
  EXPECT_EQ(20000, CountLines(out)) << limited.Report();
}

// A command that fails with an entity open for read leaves it closed: a
// later MOVE of everything moves it too.
TEST(HostGuard, AFailedCommandLeavesNothingOpen) {
  const std::string out = Temp("read.dxf");
  std::remove(out.c_str());
  KdOutsideRun run = RunHost("", "tdraw\n0,0\n10,0\ntdraw\n0,1\n10,1\ntreadfail\nmove\nall\n\n0,0\n0,5\n", out);
  EXPECT_EQ(7, run.status) << run.Report();
  ExpectShown(run, {u8"内存不足，命令 TREADFAIL 已中止。", u8"找到 2 个"});
  EXPECT_EQ(2, CountLines(out, 5.0)) << run.Report();
}

// A save that cannot finish, for want of memory or because the write fails:
// status 5, a message, and the earlier file as it was.
TEST(HostGuard, ASaveThatCannotFinishKeepsTheEarlierFile) {
  const std::string out = Temp("kept.dxf");
  std::remove(out.c_str());
  KdOutsideRun first = RunHost("", "tdraw\n0,0\n10,0\n", out);
  ASSERT_EQ(0, first.status) << first.Report();
  const std::string before = ReadFile(out);
  ASSERT_FALSE(before.empty());

  {
    FileSizeLimit limit(before.size() / 2);   // cadhost inherits it, SIGXFSZ at its default
    KdOutsideRun full = RunHost("", "tdraw\n0,0\n10,0\ntdraw\n0,1\n10,1\n", out);
    EXPECT_EQ(5, full.status) << full.Report();
    EXPECT_NE(std::string::npos, full.err.find(u8"cadhost: 无法保存图形 \"" + out + "\"")) << full.Report();
  }
  EXPECT_TRUE(before == ReadFile(out)) << "the earlier file changed";
  for (const auto& e : std::filesystem::directory_iterator(::testing::TempDir()))
    EXPECT_NE(0u, e.path().filename().string().rfind("hostguard_kept.dxf.", 0)) << e.path() << " left";

  if (kSanitized) return;
  KdOutsideRun oom = RunHost("", "tmany\n20000\ntfill\n2\n", out, "ulimit -v 1048576 && ");
  EXPECT_EQ(5, oom.status) << oom.Report();
  EXPECT_NE(std::string::npos, oom.err.find(u8"内存不足")) << oom.Report();
  EXPECT_TRUE(before == ReadFile(out)) << "the earlier file changed";
}

// Every allocation failing from some point of a command on: the guards'
// boxes cannot be built either. cadhost ends with a line and a status, never
// a signal, and the earlier drawing stays as it was.
TEST(HostGuard, MemoryThatStaysShortEndsWithAStatusNotASignal) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers keep their own allocator";
  const std::string out = Temp("short.dxf");
  std::remove(out.c_str());
  KdOutsideRun first = RunHost("", "tdraw\n0,0\n10,0\n", out);
  ASSERT_EQ(0, first.status) << first.Report();
  const std::string before = ReadFile(out);

  // The allocation of the command from which on none succeeds.
  for (int from : {1, 2, 5, 20, 100, 1000}) {
    const std::string at = "from allocation " + std::to_string(from) + "\n";
    KdOutsideRun run = RunHost("", "tshort\n" + std::to_string(from) + "\ntdraw\n0,1\n10,1\n", out,
                               "LD_PRELOAD=" + KdShellQuoted(KD_FAILING_NEW_PRELOAD) + " ");
    EXPECT_EQ(std::string::npos, run.out.find("[no failing allocator]")) << at << run.Report();
    EXPECT_EQ(5, run.status) << at << run.Report();
    EXPECT_NE(std::string::npos, run.err.find(u8"内存不足")) << at << run.Report();
    EXPECT_TRUE(before == ReadFile(out)) << at << "the earlier file changed";
  }
}

// Memory short to the end of the quit, so that not even the box of the
// unload's failure can be built: the line standing for it counts as a failure
// box (status 7), and is told once however many of the quit's steps fail.
TEST(HostGuard, ALineStandingForABoxIsAFailureBox) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers keep their own allocator";
  KdOutsideRun run = RunHost("unloadshort", "tdraw\n0,0\n10,0\n", "",
                             "LD_PRELOAD=" + KdShellQuoted(KD_FAILING_NEW_PRELOAD) + " ");
  const size_t at = run.err.find(u8"出错框未能显示");
  ASSERT_NE(std::string::npos, at) << run.Report();
  EXPECT_EQ(std::string::npos, run.err.find(u8"出错框未能显示", at + 1)) << run.Report();
  EXPECT_EQ(7, run.status) << run.Report();
}

}  // namespace
