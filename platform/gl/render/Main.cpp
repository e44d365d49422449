// kdrender: the renderer of one GL context, in a process of its own. The GL
// layer starts it with a socket on descriptor 3, sends it the calls it
// recorded and reads back what they answer. An allocation that fails in here
// (in Mesa, LLVM or this program) loses the context: the answer says so and
// the program ends, so that nothing drawn after it is taken for a frame.
//
// Messages: the layer's [u32 n][n bytes of calls]; the answer
// [u8 status][u32 n][n bytes]. The first answer, before any message, is the
// start's [u8 KdRenderStart][u8 threads it took].
//
// Its one argument is the process id of the layer's process, which it ends
// with.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "Protocol.h"
#include "kdcountedalloc.h"
#include "kdfiles.h"

namespace {

bool Lost() { return kdcounted::Failed(); }

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t k = read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

// ---- The rasteriser's threads, decided before it loads ----
//
// The rasteriser starts its threads with its context and waits for them on
// every frame: one that never started is waited for forever. Each also
// reserves some 80 MB of address space (its stack and its allocator's
// arena). Pictures are the same whatever the number.

const int kMostThreads = 32;

// Whether n threads can run at once in this process: each waits until all
// were tried. Allocates nothing.
bool ThreadsStart(int n) {
  if (const char* fail = std::getenv("KD_GL_FAIL_THREAD_START"))
    if (*fail && std::strcmp(fail, "0") != 0) return false;
  static std::mutex gate;
  std::unique_lock<std::mutex> hold(gate);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t started[2 * kMostThreads + 2];
  int count = 0;
  for (; count < n; ++count) {
    auto wait = [](void*) -> void* {
      std::lock_guard<std::mutex> lock(gate);
      return nullptr;
    };
    if (pthread_create(&started[count], &attr, wait, nullptr) != 0) break;
  }
  pthread_attr_destroy(&attr);
  hold.unlock();
  for (int i = 0; i < count; ++i) pthread_join(started[i], nullptr);
  return count == n;
}

// The threads wanted (LP_NUM_THREADS when set, else the CPUs), given only
// when twice as many and two more can run at once and this process's
// address space is unlimited; else none. Set for the rasteriser in
// LP_NUM_THREADS while this process has no other thread.
int ChooseThreads() {
  int wanted = 0;
  const char* set = std::getenv("LP_NUM_THREADS");
  if (set && *set) {
    wanted = std::min(std::atoi(set), kMostThreads);
  } else {
    const unsigned cpus = std::thread::hardware_concurrency();
    wanted = cpus > 1 ? (int)std::min(cpus, (unsigned)kMostThreads) : 0;
  }
  struct rlimit room {};
  const bool limited = getrlimit(RLIMIT_AS, &room) != 0 || room.rlim_cur != RLIM_INFINITY;
  const int threads = wanted > 0 && !limited && ThreadsStart(2 * wanted + 2) ? wanted : 0;
  char value[16];
  std::snprintf(value, sizeof value, "%d", threads);
  setenv("LP_NUM_THREADS", value, 1);
  return threads;
}

bool Answer(int fd, uint8_t status, const std::vector<uint8_t>& data) {
  const uint32_t n = status == kAnswerOk ? (uint32_t)data.size() : 0;
  return WriteAll(fd, &status, 1) && WriteAll(fd, &n, 4) && (n == 0 || WriteAll(fd, data.data(), n));
}

}  // namespace

int main(int argc, char** argv) {
  KdSetProgramSignals();  // what the libraries write (a cache) fails, the renderer goes on
  const int fd = 3;
  // Ends with the GL layer's process: at its death, or now when it is gone
  // already (this process then has another parent). Whatever its id: it may
  // be the first process of its namespace.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc < 2 || std::to_string(getppid()) != argv[1]) return 1;
  // What the libraries print goes with the error output, never into answers.
  dup2(2, 1);
  // Tests: KD_RENDER_FAIL_ALLOC=n fails the n-th allocation counted from
  // the program's start, and with KD_RENDER_FAIL_STAYS=1 every one after it.
  if (const char* at = std::getenv("KD_RENDER_FAIL_ALLOC")) {
    const char* stays = std::getenv("KD_RENDER_FAIL_STAYS");
    kdcounted::FailFrom(std::atol(at), stays && std::strcmp(stays, "1") == 0);
  }
  // Tests: KD_RENDER_HANG=n, the n-th message is never answered;
  // KD_RENDER_KILLED=n, the program is killed as it takes the n-th.
  long hangAt = 0, killedAt = 0;
  if (const char* hang = std::getenv("KD_RENDER_HANG")) hangAt = std::atol(hang);
  if (const char* killed = std::getenv("KD_RENDER_KILLED")) killedAt = std::atol(killed);

  const uint8_t threads = (uint8_t)ChooseThreads();
  KdRenderEngine* engine = nullptr;
  uint8_t start = kRenderFailed;
  try {
    engine = new KdRenderEngine;
    start = (uint8_t)engine->Start();
  } catch (const std::bad_alloc&) {
    start = kRenderFailed;
  }
  if (Lost()) start = kRenderFailed;
  const uint8_t started[2] = {start, threads};
  if (!WriteAll(fd, started, 2) || start != kRenderReady) _exit(1);

  std::vector<uint8_t> calls, answer;
  for (long message = 1;; ++message) {
    uint32_t n = 0;
    if (!ReadAll(fd, &n, 4)) _exit(0);  // the layer is done with the context
    bool ok = true;
    try {
      calls.resize(n);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok && !ReadAll(fd, calls.data(), n)) _exit(0);
    if (message == killedAt) raise(SIGKILL);
    if (message == hangAt) pause();
    answer.clear();
    ok = ok && engine->Execute(calls.data(), n, answer, &Lost) && !Lost();
    // A lost context is not destroyed: its libraries may be left locked.
    if (!Answer(fd, ok ? kAnswerOk : kAnswerLost, answer) || !ok) _exit(1);
  }
}
