#include "ModelessRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// A stand-in for a modeless window: a global pointer that its destroy routine
// clears and that unregisters itself when it goes.
struct FakeWindow {
  static int destroyed;
  ~FakeWindow() { ++destroyed; }
};
int FakeWindow::destroyed = 0;
FakeWindow* g_pFirst = nullptr;
FakeWindow* g_pSecond = nullptr;

void Open(FakeWindow*& pointer) {
  pointer = new FakeWindow;
  FakeWindow** where = &pointer;
  RegisterModelessWindow(where, [where] {
    UnregisterModelessWindow(where);  // the window's own close path
    delete *where;
    *where = nullptr;
  });
}
}  // namespace

TEST(ModelessRegistry, DestroysEveryWindowOnceAndClearsPointers) {
  FakeWindow::destroyed = 0;
  Open(g_pFirst);
  Open(g_pSecond);
  EXPECT_EQ(2, ModelessWindowCount());
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pFirst));

  // A window that closed on its own is no longer destroyed at unload.
  FakeWindow* closed = nullptr;
  Open(closed);
  UnregisterModelessWindow(&closed);
  delete closed;
  closed = nullptr;

  int before = FakeWindow::destroyed;
  EXPECT_EQ(2, DestroyModelessWindows());
  EXPECT_EQ(before + 2, FakeWindow::destroyed);
  EXPECT_EQ(nullptr, g_pFirst);
  EXPECT_EQ(nullptr, g_pSecond);
  EXPECT_EQ(0, ModelessWindowCount());
  EXPECT_EQ(0, DestroyModelessWindows());  // a second unload is harmless
}

TEST(ModelessRegistry, StopsAndJoinsWorkerThreads) {
  std::atomic<bool> stop{false};
  std::thread worker([&stop] {
    while (!stop) std::this_thread::yield();
  });
  RegisterWorkerThread(&worker, [&] {
    stop = true;
    if (worker.joinable()) worker.join();
  });
  EXPECT_EQ(1, WorkerThreadCount());
  EXPECT_EQ(1, StopWorkerThreads());
  EXPECT_FALSE(worker.joinable());
  EXPECT_EQ(0, StopWorkerThreads());
}
