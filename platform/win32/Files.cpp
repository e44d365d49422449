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
#include <list>
#include <mutex>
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

// Returns the length without the terminator when copied, or the size needed with it when not:
// "abc" gives 3 for a buffer of 4 and 4 for a buffer of 3, which is left untouched.
DWORD CopyOut(const std::string& s, DWORD bufferLength, LPSTR buffer) {
  if (!buffer || bufferLength < s.size() + 1) return (DWORD)s.size() + 1;   // size needed
  memcpy(buffer, s.c_str(), s.size() + 1);
  return (DWORD)s.size();
}

// Always FALSE, so that a caller can set the error and return in one statement.
BOOL Fail(int err) {
  SetLastError(KdErrnoToWin32(err));
  return FALSE;
}

// Follows symbolic links, so a link to nothing counts as absent.
bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}
}  // namespace

namespace {
const char kMarkTail[] = ".made";
// What a mark holds once its file is made, by kind.
const char kMadeText[] = "kdtamber made\n";
// The kind decides what a later clean-up may delete: a made file at any size, a taken one only
// while it is empty.
const char kTakenText[] = "kdtamber taken\n";
const size_t kRandomLength = 6;  // the X's of "<x>.XXXXXX"

// The marks this process holds, with the files they mark.
struct HeldMark {
  std::string file, mark;
  // The locked descriptor of the mark, or -1 while the file is still being made; lookups by path
  // skip such an entry.
  int fd;
};
std::mutex g_marksMx;
std::list<HeldMark> g_marks;  // a node each, made before its file: nothing allocates after

// The lock belongs to this opening of the file, not to the process, so a second open in the same
// process is refused as well. It lasts until the descriptor is closed, at the latest when its
// process ends. Without wait, a lock held elsewhere returns false at once.
bool LockMark(int fd, bool wait) {
  // Zeroed because these locks require l_pid to be 0; a start and length of 0 cover the whole
  // file.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether name is file's name followed by ".XXXXXX" (a zip library's file
// beside it).
bool ZipFileBeside(const std::string& name, const std::string& file) {
  // For the file "a.tmp", "a.tmp.Ab3xYz" fits: 5 + 1 + 6 characters, the last six letters or
  // digits.
  return name.size() == file.size() + 1 + kRandomLength && name.compare(0, file.size(), file) == 0 &&
         name[file.size()] == '.' &&
         std::all_of(name.end() - kRandomLength, name.end(), [](char c) { return isalnum((unsigned char)c) != 0; });
}

// Does not follow links, so a symbolic link is never taken for a plain file.
bool PlainFile(const std::string& path, off_t* size = nullptr) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}
}  // namespace

// Returns a descriptor open for writing on a newly created file, or -1 with errno set and nothing
// of its own left on disk. On success the mark stays open and locked until KdDropMark, which is
// how other processes see that the file is still in use.
int KdMakeMarked(const std::string& path, KdMarkKind kind) {
  std::list<HeldMark>::iterator held;
  {
    std::lock_guard<std::mutex> lock(g_marksMx);
    // The iterator stays valid without the mutex, since a list moves no nodes when other threads
    // add or erase theirs.
    held = g_marks.insert(g_marks.end(), HeldMark{path, path + kMarkTail, -1});
  }
  // The mark first, locked before anything is in it; what it holds is
  // written once the file is made, so that a mark whose maker died before
  // names no file that is not its own.
  const int mark = open(held->mark.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  int fd = -1;
  const char* text = kind == kMadeFile ? kMadeText : kTakenText;
  if (mark >= 0 && LockMark(mark, true) &&
      (fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)) >= 0 &&
      KdWriteAll(mark, text, std::strlen(text))) {
    std::lock_guard<std::mutex> lock(g_marksMx);
    held->fd = mark;
    return fd;
  }
  // Kept because the clean-up below can change errno, and KdCreateBeside decides by it whether to
  // try another name.
  const int error = errno;
  // Only reached with a file when the mark's text could not be written after it.
  if (fd >= 0) {
    close(fd);
    unlink(path.c_str());
  }
  // A descriptor here means the exclusive create succeeded, so the mark is this call's own. A mark
  // already there under that name is left alone.
  if (mark >= 0) {
    unlink(held->mark.c_str());
    close(mark);
  }
  {
    std::lock_guard<std::mutex> lock(g_marksMx);
    g_marks.erase(held);
  }
  errno = error;
  return -1;
}

// The path must be spelled as it was given to KdMakeMarked, since it is compared as text. Without
// such a mark nothing happens.
void KdDropMark(const std::string& path) noexcept {
  std::lock_guard<std::mutex> lock(g_marksMx);
  for (auto it = g_marks.begin(); it != g_marks.end(); ++it)
    if (it->fd >= 0 && it->file == path) {
      // Gone from its name before it is unlocked: no one finds it unheld.
      unlink(it->mark.c_str());
      close(it->fd);
      g_marks.erase(it);
      return;
    }
}

bool KdMarkedHere(const std::string& path) noexcept {
  std::lock_guard<std::mutex> lock(g_marksMx);
  for (const HeldMark& m : g_marks)
    if (m.fd >= 0 && m.file == path) return true;
  return false;
}

// When the rename fails, the temporary file and its mark both stay, so the caller can still remove
// them with KdRemoveBeside.
int KdMoveBeside(const std::string& temp, const std::string& target) {
  const int moved = std::rename(temp.c_str(), target.c_str());
  if (moved == 0) KdDropMark(temp);
  return moved;
}

// Drops the mark even when the file could not be removed; errno and the result are those of the
// unlink.
int KdRemoveBeside(const std::string& temp) {
  const int removed = unlink(temp.c_str());
  const int error = errno;
  KdDropMark(temp);
  errno = error;
  return removed;
}

// Removes what ended processes left in folder. A lock goes with its process, so a mark that can be
// locked here has no live holder. An empty target takes in the marks of all files in the folder.
// Returns how many names were removed, marks included.
int KdRemoveEndedMade(const std::string& folder, const std::string& target) {
  const std::string base = folder.empty() || folder.back() == '/' ? (folder.empty() ? "./" : folder) : folder + "/";
  DIR* d = opendir(base.c_str());
  if (!d) return 0;
  // The names are gathered before anything is deleted, since a listing need not be reliable while
  // its folder changes, and the search for zip files goes through them again.
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  // The closing dot keeps target "v.avi" from matching the marks of "v.avi2".
  const std::string prefix = target.empty() ? std::string() : target + ".";
  const size_t tail = sizeof kMarkTail - 1;
  int removed = 0;
  for (const std::string& name : names) {
    if (name.size() <= tail || name.compare(name.size() - tail, tail, kMarkTail) != 0 ||
        name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string markPath = base + name;
    // Opened for writing although only read, because a write lock needs it. A symbolic link is
    // refused, and O_NONBLOCK keeps the open from waiting on something that is not a regular file.
    const int mark = open(markPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (mark < 0) continue;
    struct stat held, named;
    char text[32] = {};
    // Not held by its maker, still at its name (not one dropped meanwhile),
    // and one of ours by what it holds.
    const ssize_t n = LockMark(mark, false) && fstat(mark, &held) == 0 && S_ISREG(held.st_mode) &&
                              lstat(markPath.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
                              named.st_dev == held.st_dev
                          ? read(mark, text, sizeof text - 1)
                          : -1;
    // The length is compared too. The buffer has room for more than either text, so a file that
    // merely starts like one does not match.
    const bool made = n == (ssize_t)std::strlen(kMadeText) && std::strcmp(text, kMadeText) == 0;
    const bool taken = n == (ssize_t)std::strlen(kTakenText) && std::strcmp(text, kTakenText) == 0;
    // A mark holding anything else stays, along with the file it names.
    if (made || taken) {
      // "v.avi.123.tmp.made" stands for "v.avi.123.tmp".
      const std::string file = name.substr(0, name.size() - tail);
      off_t size = 0;
      if (PlainFile(base + file, &size) && (made || size == 0) && unlink((base + file).c_str()) == 0) ++removed;
      if (made)
        for (const std::string& other : names)
          if (ZipFileBeside(other, file) && PlainFile(base + other) && unlink((base + other).c_str()) == 0) ++removed;
      // Last, and still locked: if this process dies before here, the mark remains for a later
      // clean-up to find.
      if (unlink(markPath.c_str()) == 0) ++removed;
    }
    close(mark);
  }
  return removed;
}

// Splits "out/v.avi" into "out/" and "v.avi". A path that ends in a slash names no file and
// removes nothing.
int KdRemoveEndedBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string target = slash == std::string::npos ? path : path.substr(slash + 1);
  return target.empty() ? 0 : KdRemoveEndedMade(folder, target);
}

// UTF-8 file-system text to the system's GBK (unchanged when not convertible).
std::string KdSystemPath(const std::string& utf8) {
  // ASCII is the same in both encodings.
  if (!HasHighBytes(utf8)) return utf8;
  std::string gbk = headless::Utf8ToGbk(utf8);
  // Characters GBK lacks do not survive the way there and back, so such a name is returned in
  // UTF-8.
  return headless::GbkToUtf8(gbk) == utf8 ? gbk : utf8;
}

namespace {
const int kBesideTries = 100;   // names tried beside a taken one

// Six letters or digits for another name; not secret, only unlikely taken.
std::string RandomName() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One sequence per thread, so no lock is needed. The variable's own address goes into the seed
  // and sets threads running at the same time apart.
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
    // Drawn from the upper bits, because the low bits of such a multiply-and-add sequence repeat
    // after short periods.
    c = kChars[(state >> 33) % (sizeof kChars - 1)];
  }
  return out;
}
}  // namespace

// Returns a descriptor open for writing on a new file in the target's folder, where a rename can
// later replace the target in one step. The caller finishes with KdMoveBeside or KdRemoveBeside,
// which also drop the mark. temp may be null.
int KdCreateBeside(const std::string& target, std::string* temp) {
  if (target.empty()) {
    errno = ENOENT;
    return -1;
  }
  KdRemoveEndedBeside(target);
  // In process 123, "v.avi" gives "v.avi.123.tmp", and after a clash a name such as
  // "v.avi.123.tmp.Ab3xYz".
  const std::string first = target + "." + std::to_string((long)getpid()) + ".tmp";
  std::string name = first;
  for (int i = 0;; ++i) {
    // Nothing allocates once the file is made.
    if (temp) *temp = name;
    const int fd = KdMakeMarked(name);
    if (fd >= 0) return fd;
    // Only a taken name, of the file or of its mark, is worth another try; a missing folder would
    // fail the same way each time.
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
  // made begins with this converted path, so cutting off its length leaves the suffix. The length
  // of target would not do, as the two encodings differ in size.
  const std::string path = KdPath(target);
  std::string made;
  const int fd = KdCreateBeside(path, &made);
  if (fd < 0 || !temp) return fd;
  // The suffix is ASCII: the same suffix names that file from the system's path.
  try {
    *temp = std::string(target) + made.substr(path.size());
  } catch (...) {
    ::close(fd);
    // Without its name the caller could never remove the file, so it goes before the exception is
    // passed on.
    KdRemoveBeside(made);
    throw;
  }
  return fd;
}

// Opening this path reaches the descriptor's file even after a rename; it holds only in this
// process and while fd is open.
std::string KdDescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Looks in the folder of the executable or library that contains symbol, falling back to the
// current folder when that is unknown or has no slash.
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

// write may take only part of the data, so it is repeated from where it stopped. Size 0 succeeds
// without a call.
bool KdWriteAll(int fd, const void* data, size_t size) {
  const char* p = (const char*)data;
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, and callers report the failure by it.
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
    // The second byte of a GBK character can be 0x5C, the code of the backslash, so pairs are
    // copied whole. Testing p[1] keeps a lone lead byte at the end from swallowing the terminator.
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
    // Only bytes that come back unchanged were GBK; others, such as a path already in UTF-8, are
    // kept as they are.
    if (headless::Utf8ToGbk(utf8) == out) return utf8;
  }
  return out;
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) {
  std::string dir = "/tmp";
  if (const char* t = getenv("TMPDIR"))
    if (*t) dir = t;
  // Callers can append a file name directly.
  if (dir.back() != '/') dir += '/';
  return CopyOut(KdSystemPath(dir), bufferLength, buffer);
}

DWORD GetModuleFileName(HMODULE, LPSTR buffer, DWORD size) {
  char exe[4096];
  // readlink adds no terminator, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) return 0;
  exe[n] = '\0';
  std::string s = KdSystemPath(exe);
  if (!buffer || size == 0) return 0;
  // Unlike CopyOut, a short buffer gets the cut path and the result is the buffer's size: with
  // size 4, three bytes and the terminator.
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
  // Goes by the owner's write bit, not by whether this process may write.
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

BOOL PathFileExists(LPCSTR path) { return path && Exists(KdPath(path)); }

BOOL CopyFile(LPCSTR existing, LPCSTR newFile, BOOL failIfExists) {
  if (!existing || !newFile) return Fail(EINVAL);
  std::string from = KdPath(existing), to = KdPath(newFile);
  FILE* in = fopen(from.c_str(), "rbe");
  if (!in) return Fail(errno);
  // Failing if it exists, the copy is made by an exclusive create: a file
  // made meanwhile is never written over.
  FILE* out = fopen(to.c_str(), failIfExists ? "wbxe" : "wbe");
  if (!out) {
    // Read before fclose, which can change errno.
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
  // The last buffered bytes are written only here, so a full disk may not show before.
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
  // Refused up front so that a folder gives the access error; a link to a folder is refused as
  // well.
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
    // link fails with EEXIST on a taken name, so this way replaces nothing either. Both names
    // exist for a moment, until the old one is unlinked.
    moved = link(from.c_str(), to.c_str());
    if (moved == 0) unlink(from.c_str());
  }
  if (moved == 0) return TRUE;
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (errno != EXDEV) return Fail(errno);
  // Across file systems the data has to be copied, and the source goes only once the copy is
  // complete. CopyFile converts paths itself, so it gets the original ones.
  if (!CopyFile(existing, newFile, TRUE)) return FALSE;
  unlink(from.c_str());
  return TRUE;
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path) return Fail(EINVAL);
  if (mkdir(KdPath(path).c_str(), 0777) != 0) {
    // For mkdir this means a missing parent folder, which Windows reports as a path rather than a
    // file not found.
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
// What a find handle points to: the whole listing, taken by FindFirstFile, and the next entry to
// hand out. Later changes to the folder do not show.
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
    // Tries the rest of the pattern at each position, the end included, so '*' can stand for
    // nothing. For "*.avi" and "v.avi" it succeeds once "v" is skipped.
    for (const char* n = name;; ++n) {
      if (Match(pat + 1, n)) return true;
      if (*n == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  // Works byte by byte, so a two-byte GBK character takes two '?'.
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

// Wildcards count only after the last slash; the folder before it is opened literally. On success
// the caller owns the handle and must pass it to FindClose.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string p = KdPath(pattern);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  // Back in GBK, because the names are compared in that encoding.
  std::string pat = KdSystemPath(slash == std::string::npos ? p : p.substr(slash + 1));
  DIR* d = opendir(dir.c_str());
  if (!d) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : KdErrnoToWin32(errno));
    return INVALID_HANDLE_VALUE;
  }
  FindState* state = new FindState;
  while (struct dirent* e = readdir(d)) {
    std::string name = KdSystemPath(e->d_name);
    // Longer names are left out, which the strcpy below relies on.
    if (name.size() >= MAX_PATH || !Match(pat.c_str(), name.c_str())) continue;
    WIN32_FIND_DATA fd;
    memset(&fd, 0, sizeof fd);
    struct stat st;
    // Built from the name as the file system has it; the converted one might not open.
    std::string full = dir + "/" + e->d_name;
    // An entry that cannot be examined, such as a link to nothing, is still listed, with zero
    // attributes, size and times.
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
  // readdir promises no order, so sorting is what makes the results come by name.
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
  // The handle stays open at the end of the list and still needs FindClose.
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
