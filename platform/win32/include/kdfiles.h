// Files that processes make for their own use: the writers' files beside
// their targets ("<target>.<process id>.tmp", KdCreateBeside) and work files.
// Each is known by a mark made with it, "<file>.made", which its process
// holds locked while the file is its own: a marked file whose mark nobody
// holds (its process was killed, in whatever PID namespace) is a left-over
// that may be removed. A file without such a mark is never removed, whatever
// its name.
#pragma once

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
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

// Makes path (the file system's) new for this process's own use, with its
// mark "<path>.made" made new first and held locked: write only, closed on
// exec, never through a link, never over a file there; -1 with errno
// (EEXIST: the name or its mark's is taken) when it cannot, nothing made.
// A file made whole (kMadeFile) is its maker's whatever it comes to hold; a
// name taken (kTakenName, for a file another routine writes over it) only
// while it is empty.
enum KdMarkKind { kMadeFile, kTakenName };
int KdMakeMarked(const std::string& path, KdMarkKind kind = kMadeFile);
// The file made by KdMakeMarked is no longer this process's work (moved,
// removed, kept): its mark goes. Allocates nothing.
void KdDropMark(const std::string& path) noexcept;
// Whether path (the file system's) is a file this process made by
// KdMakeMarked and still holds as its work. Allocates nothing.
bool KdMarkedHere(const std::string& path) noexcept;
// A writer's file moved over its target (rename) or removed (unlink), its mark
// going with it; 0, or -1 with errno, as rename and unlink.
int KdMoveBeside(const std::string& temp, const std::string& target);
int KdRemoveBeside(const std::string& temp);

// Removes from folder (the file system's) the files whose marks nobody holds,
// with those marks (a zip library's file "<file>.XXXXXX" beside a made one
// too; a taken name only while empty); with target (a name), only the files
// beside it ("<target>.*"). Answers how many files and marks went.
int KdRemoveEndedMade(const std::string& folder, const std::string& target = std::string());

// Removes the writers' files beside path (a path as KdPath gives it) whose
// marks nobody holds; answers how many.
int KdRemoveEndedBeside(const std::string& path);

// A file read as a stream through a descriptor closed on exec (an ifstream's
// is not: a program started meanwhile by another thread would keep it).
class KdInStream : public std::istream {
 public:
  explicit KdInStream(const std::string& path)
      : std::istream(nullptr), m_file(std::fopen(path.c_str(), "rbe")), m_buf(m_file, std::ios::in) {
    rdbuf(&m_buf);  // unopened, it reads nothing
    if (!m_file) setstate(std::ios::failbit);  // as an ifstream that could not open
  }
  ~KdInStream() override {
    if (m_file) std::fclose(m_file);
  }
  KdInStream(const KdInStream&) = delete;
  KdInStream& operator=(const KdInStream&) = delete;

 private:
  FILE* m_file;
  __gnu_cxx::stdio_filebuf<char> m_buf;
};
