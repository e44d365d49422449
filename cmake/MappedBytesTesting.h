// For tests: the bytes this process has mapped, as an address-space limit
// counts them.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>

inline size_t MappedBytes() {
  unsigned long long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return (size_t)pages * (size_t)sysconf(_SC_PAGESIZE);
}
