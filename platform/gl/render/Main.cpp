// kdrender: the renderer of one GL context, in a process of its own. The GL
// layer starts it with a socket on descriptor 3, sends it the calls it
// recorded and reads back what they answer. An allocation that fails in here
// (in Mesa, LLVM or this program) loses the context: the answer says so and
// the program ends, so that nothing drawn after it is taken for a frame.
//
// Messages: the layer's [u32 n][n bytes of calls]; the answer
// [u8 status][u32 n][n bytes]. The first answer, before any message, is the
// start's [u8 KdRenderStart].
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Engine.h"
#include "Protocol.h"
#include "kdfiles.h"

namespace {

std::atomic<bool> g_allocationFailed{false};

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// KD_RENDER_FAIL_ALLOC=n (tests): the n-th allocation counted from the
// program's start fails, and with KD_RENDER_FAIL_STAYS=1 every one after it.
std::atomic<long> g_allocations{0};
long g_failAt = 0;
bool g_failStays = false;

bool FailHere() {
  if (g_failAt <= 0) return false;
  const long k = ++g_allocations;
  return k == g_failAt || (g_failStays && k > g_failAt);
}
#endif

bool Lost() { return g_allocationFailed.load(std::memory_order_relaxed); }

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

bool Answer(int fd, uint8_t status, const std::vector<uint8_t>& data) {
  const uint32_t n = status == kAnswerOk ? (uint32_t)data.size() : 0;
  return WriteAll(fd, &status, 1) && WriteAll(fd, &n, 4) && (n == 0 || WriteAll(fd, data.data(), n));
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Every allocation of the program and its libraries, so that one that fails
// is known.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

static void* Noted(void* p, size_t n) {
  if (!p && n) g_allocationFailed = true;
  return p;
}
static void* Refused() {
  g_allocationFailed = true;
  errno = ENOMEM;
  return nullptr;
}

void* malloc(size_t n) { return FailHere() ? Refused() : Noted(__libc_malloc(n), n); }
void* calloc(size_t k, size_t n) { return FailHere() ? Refused() : Noted(__libc_calloc(k, n), k * n); }
void* realloc(void* p, size_t n) {
  if (n && FailHere()) return Refused();
  return Noted(__libc_realloc(p, n), n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) { return FailHere() ? Refused() : Noted(__libc_memalign(a, n), n); }
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  void* p = memalign(a, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

int main() {
  KdWritesFailPastFileSizeLimit();  // what the libraries write (a cache) fails, the renderer goes on
  const int fd = 3;
  // Ends with the GL layer's process.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  // What the libraries print goes with the error output, never into answers.
  dup2(2, 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (const char* at = std::getenv("KD_RENDER_FAIL_ALLOC")) g_failAt = std::atol(at);
  if (const char* stays = std::getenv("KD_RENDER_FAIL_STAYS")) g_failStays = std::strcmp(stays, "1") == 0;
#endif
  // Tests: KD_RENDER_HANG=n, the n-th message is never answered;
  // KD_RENDER_KILLED=n, the program is killed as it takes the n-th.
  long hangAt = 0, killedAt = 0;
  if (const char* hang = std::getenv("KD_RENDER_HANG")) hangAt = std::atol(hang);
  if (const char* killed = std::getenv("KD_RENDER_KILLED")) killedAt = std::atol(killed);

  KdRenderEngine* engine = nullptr;
  uint8_t start = kRenderFailed;
  try {
    engine = new KdRenderEngine;
    start = (uint8_t)engine->Start();
  } catch (const std::bad_alloc&) {
    start = kRenderFailed;
  }
  if (Lost()) start = kRenderFailed;
  if (!WriteAll(fd, &start, 1) || start != kRenderReady) _exit(1);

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
