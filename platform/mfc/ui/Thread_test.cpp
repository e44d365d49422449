// A worker thread reports progress to its window through the pump; stopping it
// waits without deadlock.
#include <gtest/gtest.h>

#include "afxmt.h"
#include "afxwin.h"
#include "headless.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const UINT WM_PROGRESS = WM_APP + 10;
const UINT WM_ASK = WM_APP + 11;

class CProgressWnd : public CWnd {
 public:
  std::vector<int> seen;
  std::thread::id handlerThread;
  afx_msg LRESULT OnProgress(WPARAM w, LPARAM) {
    seen.push_back((int)w);
    handlerThread = std::this_thread::get_id();
    return 0;
  }
  afx_msg LRESULT OnAsk(WPARAM w, LPARAM) {
    handlerThread = std::this_thread::get_id();
    return (LRESULT)w * 2;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
  ON_MESSAGE(WM_PROGRESS, OnProgress)
  ON_MESSAGE(WM_ASK, OnAsk)
END_MESSAGE_MAP()

struct Job {
  HWND target;
  std::atomic<bool> stop{false};
  std::atomic<int> done{0};
  LRESULT answer = 0;
};

UINT Worker(LPVOID p) {
  Job* job = (Job*)p;
  job->answer = ::SendMessage(job->target, WM_ASK, 21, 0);   // waits for the pump
  for (int i = 1; !job->stop; ++i) {
    ::PostMessage(job->target, WM_PROGRESS, i, 0);
    job->done = i;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 7;
}

TEST(WorkerThread, PostsProgressDeliveredByThePumpAndStopsWithoutDeadlock) {
  CProgressWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "Progress", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
  Job job;
  job.target = wnd.m_hWnd;
  CWinThread* t = AfxBeginThread(Worker, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(nullptr, t);
  t->m_bAutoDelete = FALSE;
  t->ResumeThread();

  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (wnd.seen.size() < 3 && std::chrono::steady_clock::now() < until) {
    headless::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(wnd.seen.size(), 3u);
  EXPECT_EQ(42, job.answer);
  EXPECT_EQ(std::this_thread::get_id(), wnd.handlerThread);   // handlers run on the window's thread
  for (size_t i = 0; i < wnd.seen.size(); ++i) EXPECT_EQ((int)i + 1, wnd.seen[i]);

  job.stop = true;
  EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(t->m_hThread, 5000));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
  EXPECT_EQ(7u, code);
  headless::Pump();
  EXPECT_EQ(job.done.load(), wnd.seen.back());   // every post arrived, in order
  delete t;

  // Posts to a window destroyed meanwhile are dropped.
  ::PostMessage(wnd.m_hWnd, WM_PROGRESS, 99, 0);
  wnd.DestroyWindow();
  headless::Pump();
  EXPECT_NE(99, wnd.seen.back());
}

TEST(SyncObjects, EventsAndLocks) {
  CEvent ev(FALSE, TRUE);
  CCriticalSection cs;
  std::atomic<int> counter{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      CSingleLock wait(&ev, TRUE);
      for (int i = 0; i < 1000; ++i) {
        CSingleLock lock(&cs, TRUE);
        counter = counter + 1;
      }
    });
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(ev.m_hObject, 10));
  ev.SetEvent();
  for (auto& th : threads) th.join();
  EXPECT_EQ(4000, counter.load());
  CMutex m;
  CSingleLock lock(&m);
  EXPECT_TRUE(lock.Lock(0));
  EXPECT_TRUE(lock.IsLocked());
  EXPECT_TRUE(lock.Unlock());

  // A wait with a limit: refused while another thread holds the mutex, taken
  // once it lets go within the limit.
  CEvent held(FALSE, TRUE), release(FALSE, TRUE);
  std::thread holder([&] {
    CSingleLock own(&m, TRUE);
    held.SetEvent();
    CSingleLock wait(&release, TRUE);
  });
  ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(held.m_hObject, INFINITE));
  EXPECT_FALSE(lock.Lock(20));
  release.SetEvent();
  EXPECT_TRUE(lock.Lock(10000));
  EXPECT_TRUE(lock.Unlock());
  holder.join();
}

// A window held by a thread-local object goes when its thread ends, after the
// thread's own objects of the window layer: its destruction must still find
// them whole (the frame of the host is destroyed this way at process exit).
TEST(WorkerThread, WindowOfAThreadLocalObjectIsDestroyedAtThreadEnd) {
  HWND made = NULL;
  std::thread t([&made] {
    thread_local CWnd holder;   // constructed before the thread first sends a message
    ASSERT_TRUE(holder.CreateEx(0, NULL, "tls", WS_POPUP, CRect(0, 0, 10, 10), NULL, 0));
    holder.SendMessage(WM_SETTEXT, 0, (LPARAM) "sent");
    made = holder.GetSafeHwnd();
  });
  t.join();
  ASSERT_NE((HWND)NULL, made);
  EXPECT_FALSE(::IsWindow(made));
}

}  // namespace
