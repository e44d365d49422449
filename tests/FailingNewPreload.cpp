// Preloaded into cadhost (LD_PRELOAD) by the host tests and scripts/failsweep:
// its allocations fail on demand, malloc, calloc and realloc as well as
// operator new (which takes its memory from malloc), in cadhost and in every
// library it loads, the loader's own allocations included. A failed malloc
// answers NULL (errno ENOMEM), as the system's does; nothing is served from a
// reserve a failure gave back.
//
// KdFailAllocationsFrom(n), looked up by the test plug-in, makes the n-th
// allocation after it and every later one fail. Script verbs do the same
// from a script; what they count starts with the next script line taken (the
// rest of the verb's own line, the host's turn before the next line, are
// not counted), and a count ends where the line that reads it is taken:
//
//   @failalloc N       the N-th allocation counted fails, once
//   @failalloc N on    that one and every later one, to the end of the
//                      process
//   @failalloc N burst K  that one and the ones after it, K in a row (a
//                      moment of memory short), then none
//   @failalloc N burst K line  the same, memory back at the latest when the
//                      next script line is taken after the one the burst
//                      began in (a moment within one act)
//   @failalloc off     none fails from here on; prints how many allocations
//                      failed since the last arming ("failalloc: N failed")
//                      and how many reserves of outside libraries (kdroom.h)
//                      failures took ("failalloc: N reserves taken"), if any
//   @failalloc count   does what off does, then prints the allocations
//                      counted since the last count
//                      and how far the mapped address space rose above what
//                      it was then, and what is mapped now ("failalloc: N
//                      allocations, peak +K kB, now M kB"; 0 for the
//                      first), and counts anew
//   @failspace MB      an address-space limit: what is mapped now and MB more
//   @failspace off     the limit the process started with
//   @failfiles on      every free file descriptor taken (no file, pipe or
//                      socket opens: EMFILE)
//   @failfiles off     given back
//
// At the end of the process it writes on standard error, without allocating,
// how many allocations it failed and how many the system refused
// and how many reserves failures took ("failalloc: at exit N failed, M
// refused, R reserves taken"), so that a point whose failure never happened
// can be told.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <headless.h>

#define KD_FAILING_MALLOC
#include "FailingNewTesting.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {

// Script lines taken so far (headless.h); null until this library's
// constructor ran, before which nothing is armed.
long (*g_linesBegun)() = nullptr;
long LinesBegun() { return g_linesBegun ? g_linesBegun() : 0; }

// The line of the verb that armed or started a count: allocations are
// counted from the next line taken on (-1: from now on).
std::atomic<long> g_armLine{-1};
std::atomic<bool> g_counting{false};
std::atomic<long> g_count{0};         // allocations counted since the count started
std::atomic<long> g_lastLine{0};      // the line during which the last one was counted
std::atomic<long> g_countAtLine{0};   // g_count when that line was taken
std::atomic<long> g_failed{0};        // allocations failed here since the last arming
std::atomic<long> g_failedInAll{0};   // ... since the process started
std::atomic<long> g_refused{0};       // allocations the system refused
std::atomic<long> g_reservesInAll{0}; // reserves taken since the process started

// A burst bounded by its line: the line it began in (-1: not begun).
std::atomic<bool> g_burstByLine{false};
std::atomic<long> g_burstLine{-1};

// True when this allocation is to fail.
bool Fails() {
  const bool counting = g_counting.load(std::memory_order_relaxed);
  if (!counting && g_failIn.load(std::memory_order_relaxed) <= 0) return false;
  const long line = LinesBegun();
  const long arm = g_armLine.load(std::memory_order_relaxed);
  if (arm >= 0 && line <= arm) return false;
  if (counting) {
    if (g_lastLine.exchange(line) != line) g_countAtLine.store(g_count.load());
    g_count.fetch_add(1);
    return false;
  }
  if (g_burstByLine.load(std::memory_order_relaxed)) {
    const long began = g_burstLine.load(std::memory_order_relaxed);
    if (began >= 0 && line != began) {
      // The next line is taken: memory is back.
      g_failBurst.store(0);
      g_failIn.store(0);
      g_burstByLine.store(false);
      return false;
    }
  }
  if (!KdFailNow()) return false;
  if (g_burstByLine.load(std::memory_order_relaxed)) {
    long none = -1;
    g_burstLine.compare_exchange_strong(none, line);
  }
  g_failed.fetch_add(1);
  g_failedInAll.fetch_add(1);
  return true;
}

void* Given(void* p) {
  if (!p) g_refused.fetch_add(1);
  return p;
}

}  // namespace

extern "C" void* malloc(size_t n) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return Given(__libc_malloc(n));
}

extern "C" void* calloc(size_t count, size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return Given(__libc_calloc(count, size));
}

extern "C" void* realloc(void* p, size_t n) {
  if (p && n == 0) return __libc_realloc(p, 0);  // a free
  if (Fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return Given(__libc_realloc(p, n));
}

extern "C" void KdFailAllocationsFrom(long n) {
  g_armLine.store(-1);
  g_failStays.store(true);
  g_failIn.store(n);
}

namespace {

long Pages() {
  char text[64];
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = 0;
  return std::strtol(text, nullptr, 10);
}

// The highest mapped size seen since the last count, sampled every
// millisecond by a thread of its own, started by the first count (it
// allocates nothing).
std::atomic<long> g_peakPages{0};

void* Sample(void*) {
  const timespec pause{0, 1000000};
  for (;;) {
    const long now = Pages();
    long peak = g_peakPages.load();
    while (now > peak && !g_peakPages.compare_exchange_weak(peak, now)) {
    }
    nanosleep(&pause, nullptr);
  }
  return nullptr;
}

struct rlimit g_startLimit;

bool FailAlloc(const std::string& args, std::string& error) {
  std::istringstream in(args);
  std::string what, on, bound;
  long burst = 0;
  in >> what >> on;
  if (on == "burst" && !(in >> burst)) burst = 0;
  if (on == "burst" && burst > 0 && in >> bound && bound != "line") burst = 0;
  const bool counting = g_counting.load();
  if (what == "off" || what == "count") {
    g_counting.store(false);
    g_failStays.store(false);
    g_failBurst.store(0);
    g_failIn.store(0);
    g_burstByLine.store(false);
    headless::OutLine("failalloc: " + std::to_string(g_failed.exchange(0)) + " failed");
    const long taken = g_reservesGiven.exchange(0);
    g_reservesInAll.fetch_add(taken);
    if (taken)
      headless::OutLine("failalloc: " + std::to_string(taken) + " reserves taken");
  }
  if (what == "off") return true;
  if (what == "count") {
    static pthread_t sampler;
    static bool sampling = pthread_create(&sampler, nullptr, Sample, nullptr) == 0;
    const long line = LinesBegun();
    const long counted = !counting ? 0 : g_lastLine.load() == line ? g_countAtLine.load() : g_count.load();
    static long startPages = 0;
    const long now = Pages();
    const long peak = g_peakPages.exchange(now);
    const long rise = sampling && startPages && peak > startPages ? peak - startPages : 0;
    startPages = now;
    const long kb = sysconf(_SC_PAGESIZE) / 1024;
    headless::OutLine("failalloc: " + std::to_string(counted) + " allocations, peak +" + std::to_string(rise * kb) +
                      " kB, now " + std::to_string(now * kb) + " kB");
    g_count.store(0);
    g_countAtLine.store(0);
    g_lastLine.store(line);
    g_armLine.store(line);
    g_counting.store(true);
    return true;
  }
  char* end = nullptr;
  const long n = std::strtol(what.c_str(), &end, 10);
  std::string rest;
  if (what.empty() || *end || n < 1 || (!on.empty() && on != "on" && (on != "burst" || burst < 1)) || (in >> rest)) {
    error = "usage: @failalloc N [on | burst K [line]] | off | count";
    return false;
  }
  g_counting.store(false);
  g_reservesGiven.store(0);
  g_failed.store(0);
  g_armLine.store(LinesBegun());
  g_failStays.store(on == "on");
  g_failBurst.store(on == "burst" ? burst - 1 : 0);
  g_burstLine.store(-1);
  g_burstByLine.store(on == "burst" && bound == "line");
  g_failIn.store(n);
  return true;
}

bool FailSpace(const std::string& args, std::string& error) {
  struct rlimit limit = g_startLimit;
  if (args != "off") {
    char* end = nullptr;
    const double mb = std::strtod(args.c_str(), &end);
    if (args.empty() || *end || mb < 0) {
      error = "usage: @failspace MB | off";
      return false;
    }
    limit.rlim_cur = (rlim_t)((unsigned long long)Pages() * sysconf(_SC_PAGESIZE) +
                              (unsigned long long)(mb * (1 << 20)));
  }
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    error = "setrlimit failed";
    return false;
  }
  return true;
}

// The descriptors @failfiles holds.
std::vector<int> g_heldFiles;

bool FailFiles(const std::string& args, std::string& error) {
  if (args == "off") {
    for (int fd : g_heldFiles) ::close(fd);
    g_heldFiles.clear();
    return true;
  }
  if (args != "on") {
    error = "usage: @failfiles on | off";
    return false;
  }
  g_heldFiles.reserve(1 << 16);
  for (int fd; g_heldFiles.size() < g_heldFiles.capacity() && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
    g_heldFiles.push_back(fd);
  return true;
}

// Digits of n into buf (which ends at end), written backwards.
char* Digits(long n, char* end) {
  do {
    *--end = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  return end;
}

__attribute__((constructor)) void RegisterFailVerbs() {
  g_linesBegun = &headless::ScriptLinesBegun;
  getrlimit(RLIMIT_AS, &g_startLimit);
  headless::RegisterVerb("failalloc", FailAlloc);
  headless::RegisterVerb("failspace", FailSpace);
  headless::RegisterVerb("failfiles", FailFiles);
}

__attribute__((destructor)) void TellFailures() {
  char line[96];
  char* p = line;
  const auto put = [&](const char* s) { p = std::strcpy(p, s) + std::strlen(s); };
  char digits[24];
  put("failalloc: at exit ");
  digits[23] = 0;
  put(Digits(g_failedInAll.load(), digits + 23));
  put(" failed, ");
  put(Digits(g_refused.load(), digits + 23));
  put(" refused, ");
  put(Digits(g_reservesInAll.load() + g_reservesGiven.load(), digits + 23));
  put(" reserves taken\n");
  std::fflush(stderr);
  const ssize_t ignored = ::write(2, line, size_t(p - line));
  (void)ignored;
}

}  // namespace
#endif
