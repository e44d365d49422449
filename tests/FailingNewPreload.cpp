// Preloaded into cadhost (LD_PRELOAD) by the host tests and scripts/failsweep:
// its allocations fail on demand. KdFailAllocationsFrom(n), looked up by the
// test plug-in, makes the n-th allocation after it and every later one throw
// std::bad_alloc. Script verbs do the same from a script, at the line where
// they stand:
//
//   @failalloc N       the N-th allocation after the line fails, once
//   @failalloc N on    that one and every later one
//   @failalloc off     none fails from here on; prints how many reserves of
//                      outside libraries (kdroom.h) failures took since the
//                      last arming ("failalloc: N reserves taken"), if any
//   @failalloc count   prints the allocations since the last count
//                      ("failalloc: N allocations", 0 for the first), and
//                      counts anew
//   @failspace MB      an address-space limit: what is mapped now and MB more
//   @failspace off     the limit the process started with
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

#include <headless.h>

#include "FailingNewTesting.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void KdFailAllocationsFrom(long n) {
  g_failStays.store(true);
  g_failIn.store(n);
}

namespace {

const long kCounting = LONG_MAX / 2;
long g_countFrom = 0;  // g_failIn when the count started; 0: not counting
struct rlimit g_startLimit;

bool FailAlloc(const std::string& args, std::string& error) {
  std::istringstream in(args);
  std::string what, on;
  in >> what >> on;
  if (what == "off") {
    g_failStays.store(false);
    g_failIn.store(0);
    g_countFrom = 0;
    if (const long taken = g_reservesGiven.exchange(0))
      headless::OutLine("failalloc: " + std::to_string(taken) + " reserves taken");
    return true;
  }
  if (what == "count") {
    const long counted = g_countFrom ? g_countFrom - g_failIn.load() : 0;
    g_failIn.store(0);
    headless::OutLine("failalloc: " + std::to_string(counted) + " allocations");
    g_failStays.store(false);
    g_failIn.store(kCounting);
    g_countFrom = kCounting;
    return true;
  }
  char* end = nullptr;
  const long n = std::strtol(what.c_str(), &end, 10);
  if (what.empty() || *end || n < 1 || (!on.empty() && on != "on")) {
    error = "usage: @failalloc N [on] | off | count";
    return false;
  }
  g_countFrom = 0;
  g_reservesGiven.store(0);
  g_failStays.store(on == "on");
  g_failIn.store(n);
  return true;
}

unsigned long long MappedBytes() {
  unsigned long long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * (unsigned long long)sysconf(_SC_PAGESIZE);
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
    limit.rlim_cur = (rlim_t)(MappedBytes() + (unsigned long long)(mb * (1 << 20)));
  }
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    error = "setrlimit failed";
    return false;
  }
  return true;
}

__attribute__((constructor)) void RegisterFailVerbs() {
  getrlimit(RLIMIT_AS, &g_startLimit);
  headless::RegisterVerb("failalloc", FailAlloc);
  headless::RegisterVerb("failspace", FailSpace);
}

}  // namespace
#endif
