// A process this one started (the renderer, the spreadsheet writer), known by
// a process descriptor where the system gives one, so that it is signalled
// only while it is not reaped: the id of a reaped process may already name
// another one.
#pragma once

#include <sys/types.h>

struct KdChild {
  pid_t pid = -1;
  int handle = -1;  // its process descriptor, -1 where none
};

// The child of that id, just started.
KdChild KdChildOf(pid_t pid);
// Sends sig unless the child was reaped (by a wait here, or by the system
// for a parent that ignores SIGCHLD).
void KdSignalChild(const KdChild& child, int sig);
// waitpid of the child, going on after a signal (options: WNOHANG): its id
// once reaped (status set), 0 while it runs under WNOHANG, -1 when it cannot
// be waited for (reaped already). Its descriptor is closed once reaped.
pid_t KdWaitChild(KdChild& child, int* status, int options);
// Killed and reaped; the child is empty after.
void KdEndChild(KdChild& child);

#include <string>

// The text (GBK) telling that the program at path (the file system's) could
// not start for error (posix_spawn's: ENOENT missing, EACCES not executable).
std::string KdProgramNotStarted(const std::string& path, int error);
