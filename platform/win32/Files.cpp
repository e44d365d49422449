// Paths, files and folders.
//
// KdPath makes a path of the system usable here: backslashes (outside GBK
// double-byte characters) become '/', and a path with non-ASCII bytes that
// are valid GBK is converted to UTF-8, the encoding of Linux file names.
// Paths handed back to the system (temporary folder, current folder, found
// file names) are converted the other way.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "headless.h"
#include "kdfiles.h"
#include "windows.h"

namespace {
bool HasHighBytes(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

DWORD CopyOut(const std::string& s, DWORD bufferLength, LPSTR buffer) {
  if (!buffer || bufferLength < s.size() + 1) return (DWORD)s.size() + 1;   // size needed
  memcpy(buffer, s.c_str(), s.size() + 1);
  return (DWORD)s.size();
}

BOOL Fail(int err) {
  SetLastError(KdErrnoToWin32(err));
  return FALSE;
}

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}
}  // namespace

namespace {
// The id of the last ".<pid>.tmp" at the end of name, and where it starts; 0
// when the name has none.
long TrailingBesidePid(const std::string& name, size_t* start) {
  static const char kTail[] = ".tmp";
  const size_t tail = sizeof kTail - 1;
  if (name.size() < tail + 2 || name.compare(name.size() - tail, tail, kTail) != 0) return 0;
  const size_t end = name.size() - tail;
  size_t b = end;
  while (b > 0 && name[b - 1] >= '0' && name[b - 1] <= '9') --b;
  if (b == end || end - b > 9 || b < 2 || name[b - 1] != '.') return 0;
  const long pid = std::strtol(name.c_str() + b, nullptr, 10);
  if (pid <= 0) return 0;
  *start = b - 1;
  return pid;
}

const size_t kRandomLength = 6;   // the X's of "<x>.XXXXXX"

// Whether name ends with ".XXXXXX" (six letters or digits).
bool RandomTail(const std::string& name) {
  const size_t n = name.size();
  return n > kRandomLength + 1 && name[n - kRandomLength - 1] == '.' &&
         std::all_of(name.end() - kRandomLength, name.end(), [](char c) { return isalnum((unsigned char)c) != 0; });
}

// The process id of one writer's suffix at the end of name: ".<pid>.tmp",
// followed by up to two ".XXXXXX" (another name taken beside a taken one, and
// the zip library's file beside it); start is where the suffix begins.
long TrailingWriterPid(const std::string& name, size_t* start) {
  std::string rest = name;
  for (int random = 0; random <= 2; ++random) {
    if (const long pid = TrailingBesidePid(rest, start)) return pid;
    if (random == 2 || !RandomTail(rest)) break;
    rest.resize(rest.size() - kRandomLength - 1);
  }
  return 0;
}
}  // namespace

bool KdProcessRuns(long pid) { return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM); }

long KdBesidePid(const std::string& name, const std::string& target) {
  size_t start = 0;
  const long pid = TrailingWriterPid(name, &start);
  if (pid == 0 || target.empty()) return pid;
  // The target's own file, or a writer's file of that file.
  std::string rest = name.substr(0, start);
  while (rest.size() > target.size()) {
    if (TrailingWriterPid(rest, &start) == 0) return 0;
    rest.resize(start);
  }
  return rest == target ? pid : 0;
}

int KdRemoveEndedBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder with its '/', so folder + name names a file of it.
  const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
  if (target.empty()) return 0;
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  std::vector<std::string> ended;
  while (struct dirent* e = readdir(d)) {
    const long pid = KdBesidePid(e->d_name, target);
    if (pid != 0 && pid != (long)getpid() && !KdProcessRuns(pid)) ended.push_back(folder + e->d_name);
  }
  closedir(d);
  int removed = 0;
  for (const std::string& p : ended) {
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(p.c_str()) == 0) ++removed;
  }
  return removed;
}

// UTF-8 file-system text to the system's GBK (unchanged when not convertible).
std::string KdSystemPath(const std::string& utf8) {
  if (!HasHighBytes(utf8)) return utf8;
  std::string gbk = headless::Utf8ToGbk(utf8);
  return headless::GbkToUtf8(gbk) == utf8 ? gbk : utf8;
}

namespace {
const int kBesideTries = 100;   // names tried beside a taken one

// Six letters or digits for another name; not secret, only unlikely taken.
std::string RandomName() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local unsigned long long state = 0;
  if (state == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state = ((unsigned long long)ts.tv_nsec << 20) ^ (unsigned long long)ts.tv_sec ^
            ((unsigned long long)getpid() << 40) ^ (unsigned long long)(uintptr_t)&state;
  }
  std::string out(kRandomLength, 'A');
  for (char& c : out) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    c = kChars[(state >> 33) % (sizeof kChars - 1)];
  }
  return out;
}
}  // namespace

int KdCreateBeside(const std::string& target, std::string* temp) {
  if (target.empty()) {
    errno = ENOENT;
    return -1;
  }
  KdRemoveEndedBeside(target);
  const std::string first = target + "." + std::to_string((long)getpid()) + ".tmp";
  std::string name = first;
  for (int i = 0;; ++i) {
    // Nothing allocates once the file is made.
    if (temp) *temp = name;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if ((errno != EEXIST && errno != ELOOP) || i + 1 >= kBesideTries) {
      if (temp) temp->clear();   // names no file of this write
      return -1;
    }
    name = first + "." + RandomName();
  }
}

int KdCreateBesideSystem(const char* target, std::string* temp) {
  if (!target || !*target) {
    errno = ENOENT;
    return -1;
  }
  const std::string path = KdPath(target);
  std::string made;
  const int fd = KdCreateBeside(path, &made);
  if (fd < 0 || !temp) return fd;
  // The suffix is ASCII: the same suffix names that file from the system's path.
  try {
    *temp = std::string(target) + made.substr(path.size());
  } catch (...) {
    ::close(fd);
    ::unlink(made.c_str());
    throw;
  }
  return fd;
}

std::string KdDescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string KdProgramBeside(const void* symbol, const char* name) {
  Dl_info info{};
  std::string dir = ".";
  if (dladdr(symbol, &info) != 0 && info.dli_fname) {
    dir = info.dli_fname;
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  return dir + "/" + name;
}

bool KdWriteAll(int fd, const void* data, size_t size) {
  const char* p = (const char*)data;
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    size -= (size_t)n;
  }
  return true;
}

std::string KdPath(const char* path) {
  std::string out;
  if (!path) return out;
  for (const unsigned char* p = (const unsigned char*)path; *p; ++p) {
    if (*p >= 0x81 && *p <= 0xFE && p[1]) {
      out += (char)p[0];
      out += (char)p[1];
      ++p;
    } else {
      out += *p == '\\' ? '/' : (char)*p;
    }
  }
  if (HasHighBytes(out)) {
    std::string utf8 = headless::GbkToUtf8(out);
    if (headless::Utf8ToGbk(utf8) == out) return utf8;
  }
  return out;
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) {
  std::string dir = "/tmp";
  if (const char* t = getenv("TMPDIR"))
    if (*t) dir = t;
  if (dir.back() != '/') dir += '/';
  return CopyOut(KdSystemPath(dir), bufferLength, buffer);
}

DWORD GetModuleFileName(HMODULE, LPSTR buffer, DWORD size) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) return 0;
  exe[n] = '\0';
  std::string s = KdSystemPath(exe);
  if (!buffer || size == 0) return 0;
  if (s.size() + 1 > size) {
    memcpy(buffer, s.c_str(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buffer, s.c_str(), s.size() + 1);
  return (DWORD)s.size();
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 0;
  return CopyOut(KdSystemPath(cwd), bufferLength, buffer);
}

BOOL SetCurrentDirectory(LPCSTR path) {
  if (!path || chdir(KdPath(path).c_str()) != 0) return Fail(path ? errno : EINVAL);
  return TRUE;
}

DWORD GetFileAttributes(LPCSTR path) {
  struct stat st;
  if (!path || stat(KdPath(path).c_str(), &st) != 0) {
    SetLastError(KdErrnoToWin32(path ? errno : EINVAL));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

BOOL PathFileExists(LPCSTR path) { return path && Exists(KdPath(path)); }

BOOL CopyFile(LPCSTR existing, LPCSTR newFile, BOOL failIfExists) {
  if (!existing || !newFile) return Fail(EINVAL);
  std::string from = KdPath(existing), to = KdPath(newFile);
  FILE* in = fopen(from.c_str(), "rb");
  if (!in) return Fail(errno);
  // Failing if it exists, the copy is made by an exclusive create: a file
  // made meanwhile is never written over.
  FILE* out = fopen(to.c_str(), failIfExists ? "wbx" : "wb");
  if (!out) {
    int err = errno;
    fclose(in);
    if (err == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    return Fail(err);
  }
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0)
    if (fwrite(buf, 1, n, out) != n) {
      ok = false;
      break;
    }
  if (ferror(in)) ok = false;
  fclose(in);
  if (fclose(out) != 0) ok = false;
  if (!ok) {
    remove(to.c_str());
    return Fail(ENOSPC);
  }
  return TRUE;
}

BOOL DeleteFile(LPCSTR path) {
  if (!path) return Fail(EINVAL);
  std::string p = KdPath(path);
  struct stat st;
  if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EACCES);
  if (unlink(p.c_str()) != 0) return Fail(errno);
  return TRUE;
}

BOOL MoveFile(LPCSTR existing, LPCSTR newFile) {
  if (!existing || !newFile) return Fail(EINVAL);
  std::string from = KdPath(existing), to = KdPath(newFile);
  if (!Exists(from)) return Fail(ENOENT);
  // Moved without replacing: a file made meanwhile under the new name is kept.
  int moved = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it: a hard link
    moved = link(from.c_str(), to.c_str());
    if (moved == 0) unlink(from.c_str());
  }
  if (moved == 0) return TRUE;
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (errno != EXDEV) return Fail(errno);
  if (!CopyFile(existing, newFile, TRUE)) return FALSE;
  unlink(from.c_str());
  return TRUE;
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path) return Fail(EINVAL);
  if (mkdir(KdPath(path).c_str(), 0777) != 0) {
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return Fail(errno);
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR path) {
  if (!path) return Fail(EINVAL);
  if (rmdir(KdPath(path).c_str()) != 0) return Fail(errno);
  return TRUE;
}

// ---- Finding files ----
namespace {
struct FindState {
  std::vector<WIN32_FIND_DATA> entries;
  size_t next = 0;
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

// Windows wildcard match, ignoring case; "*.*" also matches names without a dot.
bool Match(const char* pat, const char* name) {
  if (strcmp(pat, "*.*") == 0) return true;
  if (*pat == '\0') return *name == '\0';
  if (*pat == '*') {
    for (const char* n = name;; ++n) {
      if (Match(pat + 1, n)) return true;
      if (*n == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  if (*pat == '?' || Upper(*pat) == Upper(*name)) return Match(pat + 1, name + 1);
  return false;
}

bool CaseLess(const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
  return _stricmp(a.cFileName, b.cFileName) < 0;
}

void FillTime(FILETIME& ft, time_t t) {
  // 100-nanosecond intervals since 1601-01-01.
  unsigned long long v = ((unsigned long long)t + 11644473600ULL) * 10000000ULL;
  ft.dwLowDateTime = (DWORD)v;
  ft.dwHighDateTime = (DWORD)(v >> 32);
}
}  // namespace

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string p = KdPath(pattern);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string pat = KdSystemPath(slash == std::string::npos ? p : p.substr(slash + 1));
  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : KdErrnoToWin32(errno));
    return INVALID_HANDLE_VALUE;
  }
  FindState* state = new FindState;
  while (struct dirent* e = readdir(d)) {
    std::string name = KdSystemPath(e->d_name);
    if (name.size() >= MAX_PATH || !Match(pat.c_str(), name.c_str())) continue;
    WIN32_FIND_DATA fd;
    memset(&fd, 0, sizeof fd);
    struct stat st;
    std::string full = dir + "/" + e->d_name;
    if (stat(full.c_str(), &st) == 0) {
      fd.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
      if (!(st.st_mode & S_IWUSR)) fd.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
      fd.nFileSizeLow = (DWORD)st.st_size;
      fd.nFileSizeHigh = (DWORD)((unsigned long long)st.st_size >> 32);
      FillTime(fd.ftCreationTime, st.st_ctime);
      FillTime(fd.ftLastAccessTime, st.st_atime);
      FillTime(fd.ftLastWriteTime, st.st_mtime);
    }
    strcpy(fd.cFileName, name.c_str());
    state->entries.push_back(fd);
  }
  closedir(d);
  if (state->entries.empty()) {
    delete state;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(state->entries.begin(), state->entries.end(), CaseLess);
  *data = state->entries[state->next++];
  return (HANDLE)state;
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data) {
  if (!find || find == INVALID_HANDLE_VALUE || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FindState* state = (FindState*)find;
  if (state->next >= state->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = state->entries[state->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete (FindState*)find;
  return TRUE;
}
