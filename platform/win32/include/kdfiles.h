// Files that processes leave: the writers' files beside their targets
// ("<target>.<process id>.tmp", KdCreateBeside) and work files named after
// their process. Those of a process that no longer runs, a killed one, are
// left-overs that may be removed.
#pragma once

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include <string>

// A write past a file size limit a user or a container set fails with EFBIG,
// told as any failed write (the earlier file kept), instead of ending the
// process by SIGXFSZ. The signal is ignored, as the programs this one starts
// inherit. False when it cannot be set.
inline bool KdWritesFailPastFileSizeLimit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

// Called first in the main of each program of the system (cadhost, kdrender,
// the spreadsheet writer), before any thread starts: the dispositions it
// relies on, whatever its parent left across the exec. SIGXFSZ ignored
// (above); SIGCHLD at its default, so that the programs it starts stay its
// own to wait for (ignored, the system reaps them and their end is lost).
// False when one cannot be set.
inline bool KdSetProgramSignals() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  return KdWritesFailPastFileSizeLimit() && sigaction(SIGCHLD, &byDefault, nullptr) == 0;
}

// Waits at most timeoutMs for fd to be ready for events (POLLIN, POLLOUT),
// going on after a signal; false when the time ran out or poll failed.
inline bool KdPollReady(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int k = poll(&p, 1, timeoutMs);
    if (k < 0 && errno == EINTR) continue;
    return k > 0;
  }
}

// Creates the file a writer fills before moving it over target (the file
// system's path, as KdPath gives it), and answers its descriptor (write only,
// closed on exec), -1 with errno when it cannot. The name is
// "<target>.<process id>.tmp", so two processes writing one file never share
// it; when that name is taken (a file or a link planted there, another write
// of this process) "<target>.<process id>.tmp.XXXXXX". The file is always a
// new one: a link is never followed, a file already there never truncated.
// What killed writes of target left goes first (KdRemoveEndedBeside). temp
// gets the name made (empty when none was).
int KdCreateBeside(const std::string& target, std::string* temp);
// The same from the system's path (GBK, as CFile takes it): temp gets the
// system's name of the file made (the suffix is ASCII).
int KdCreateBesideSystem(const char* target, std::string* temp);
// A name that opens the file of an open descriptor of this process
// ("/proc/self/fd/N"), for a library or a framework file that takes names.
std::string KdDescriptorPath(int fd);
// Writes all size bytes to fd; false with errno when it cannot (ENOSPC when
// nothing more is taken).
bool KdWriteAll(int fd, const void* data, size_t size);

// The path of the program name in the folder of the shared library (or
// program) that holds symbol, for a helper program built beside it; in the
// current folder when that cannot be told.
std::string KdProgramBeside(const void* symbol, const char* name);

// True while a process of that id runs (one this process may not signal
// counts as running).
bool KdProcessRuns(long pid);

// The process id that a writer's file "<x>.<pid>.tmp" carries (a writer's
// file of such a file too, another name "<x>.<pid>.tmp.XXXXXX" and the zip
// library's "<x>.<pid>.tmp.XXXXXX" or "<x>.<pid>.tmp.XXXXXX.XXXXXX"), 0
// for any other name. With target (a name, no folder), only for the files
// beside that target.
long KdBesidePid(const std::string& name, const std::string& target = std::string());

// Removes the writers' files "<path>.<pid>.tmp" beside path (a path as KdPath
// gives it) of processes that no longer run; answers how many.
int KdRemoveEndedBeside(const std::string& path);
