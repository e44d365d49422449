// For tests: while a FileSizeLimit lives, writes that would make a file pass
// the given size fail (EFBIG), as on a full disk. The test process catches
// SIGXFSZ with a handler that does nothing, as the programs' start leaves it
// ignored (KdSetProgramSignals); a program started meanwhile (cadhost)
// gets the limit with the signal at its default, as from a user's shell, so a
// program that does not ignore it dies by it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    struct sigaction caught {};
    caught.sa_handler = [](int) {};
    caught.sa_flags = SA_RESTART;
    sigemptyset(&caught.sa_mask);
    sigaction(SIGXFSZ, &caught, &oldAction);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &oldAction, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  rlimit old;
  struct sigaction oldAction;
};
