#include "WorkFiles.h"

#include <kdfiles.h>
#include <fcntl.h>
#include <unistd.h>
#include <windows.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <set>
#include <cstdlib>
#include <cstring>
#include <string>

CString ProcessFileName(const char* stem, const char* ext) {
  CString name;
  name.Format("%s.%ld%s", stem, (long)getpid(), ext);
  return name;
}

long ProcessFilePid(const char* name, const std::vector<CString>& stems, const char* ext) {
  for (const CString& stem : stems) {
    const size_t n = (size_t)stem.GetLength();
    if (std::strncmp(name, stem, n) != 0 || name[n] != '.') continue;
    const char* digits = name + n + 1;
    size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9') ++count;
    if (count == 0 || count > 9 || std::strcmp(digits + count, ext) != 0) continue;
    return std::strtol(digits, nullptr, 10);
  }
  return 0;
}

namespace {

const char kTakenTail[] = ".taken";

// The process id of a mark "<name>.<pid>-<take>.taken" (or, as marks were
// once named, "<name>.<pid>.taken") and the name it marks, else 0.
long TakenMarkPid(const char* file, std::string& name) {
  const size_t length = std::strlen(file), tail = sizeof kTakenTail - 1;
  if (length <= tail || std::strcmp(file + length - tail, kTakenTail) != 0) return 0;
  auto digitsBefore = [file](size_t end) {
    size_t at = end;
    while (at > 0 && file[at - 1] >= '0' && file[at - 1] <= '9' && end - at < 20) --at;
    return at;
  };
  size_t end = length - tail, at = digitsBefore(end);
  if (at == end || end - at > 19) return 0;
  if (at > 0 && file[at - 1] == '-') {  // the take's number after the process id
    end = at - 1;
    at = digitsBefore(end);
  }
  if (at == end || end - at > 9 || at < 2 || file[at - 1] != '.') return 0;
  name.assign(file, at - 1);
  return std::strtol(file + at, nullptr, 10);
}

// A mark of its own for each take: two takes of one process never share one.
std::string TakenMark(const std::string& name) {
  static std::atomic<unsigned long> takes{0};
  return name + "." + std::to_string((long)getpid()) + "-" + std::to_string(++takes) + kTakenTail;
}

// Marks tried for one name before the take gives up: a file or link of each
// name tried is left alone.
const int kMarkTries = 100;

// What a work file's mark holds once its process has made the file: from
// then on the file of its name is that process's, whatever replaced it since
// (a save over it). Marks of earlier versions followed it with the file's
// device and inode, which a save changes; they are read as the same.
const char kMadeRecord[] = "made\n";

// Whether an ended process's mark says it made a work file of its name: the
// mark records it, and the name carries the mark's process id as a work
// file's does ("<stem>.<pid>.<ext>", "<stem>.<pid>-<n>.<ext>"), a name no
// other process makes. A file that is no plain one is never taken for it.
bool MadeBy(const std::string& mark, long pid, const std::string& name, const std::string& path) {
  const std::string id = "." + std::to_string(pid);
  bool named = false;
  for (size_t at = name.find(id); !named && at != std::string::npos; at = name.find(id, at + 1)) {
    const char next = name.c_str()[at + id.size()];
    named = next == '.' || next == '-';
  }
  struct stat st;
  if (!named || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[sizeof kMadeRecord - 1];
  const ssize_t n = read(fd, text, sizeof text);
  close(fd);
  return n == (ssize_t)sizeof text && std::memcmp(text, "made", 4) == 0 && (text[4] == '\n' || text[4] == ' ');
}

bool EmptyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

int RemoveEndedProcessFiles(const CString& folder, const std::vector<CString>& stems, const char* ext) {
  if (folder.IsEmpty()) return 0;
  CString base = folder;
  if (base.Right(1) != "\\" && base.Right(1) != "/") base += "/";
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(base + "*", &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  std::vector<CString> ended;
  std::set<std::string> endedNames, heldNames, madeNames;  // of taken names' marks
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name;
    long pid = KdBesidePid(data.cFileName);
    if (pid == 0) pid = ProcessFilePid(data.cFileName, stems, ext);
    if (pid == 0 && (pid = TakenMarkPid(data.cFileName, name)) != 0) {
      const bool ended = pid == (long)getpid() || !KdProcessRuns(pid);
      (ended ? endedNames : heldNames).insert(name);
      if (ended && MadeBy(KdPath(base + data.cFileName), pid, name, KdPath(base + name.c_str())))
        madeNames.insert(name);
    }
    if (pid != 0 && (pid == (long)getpid() || !KdProcessRuns(pid))) ended.push_back(base + data.cFileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
  // A name an ended process took and never filled, no running one holding it.
  for (const std::string& name : endedNames)
    if (!heldNames.count(name) && (madeNames.count(name) || EmptyFile(KdPath(base + name.c_str()))))
      ended.push_back(base + name.c_str());
  int removed = 0;
  for (const CString& path : ended)
    if (DeleteFile(path)) ++removed;
  return removed;
}

int RemoveEndedBesideFile(const CString& path) { return path.IsEmpty() ? 0 : KdRemoveEndedBeside(KdPath(path)); }

CTakenName::~CTakenName() {
  if (!m_held) return;
  std::remove(m_name.c_str());
  std::remove(m_mark.c_str());
}

int CTakenName::Take(const std::function<CString(int)>& nameOf, int first, int last) {
  return TakeName(nameOf, first, last, nullptr);
}

int CTakenName::TakeOpen(const std::function<CString(int)>& nameOf, int first, int last, int& fd) {
  fd = -1;
  return TakeName(nameOf, first, last, &fd);
}

int CTakenName::TakeName(const std::function<CString(int)>& nameOf, int first, int last, int* made) {
  if (m_held) return -1;
  for (long long number = first; number <= last; ++number) {  // last may be INT_MAX
    m_path = nameOf((int)number);
    m_name = KdPath(m_path);
    // The mark first: a process killed at any point leaves its name marked.
    // It is made new, never opened through a file or link of its name.
    int mark = -1;
    for (int tries = 0; mark < 0 && tries < kMarkTries; ++tries) {
      m_mark = TakenMark(m_name);
      mark = open(m_mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (mark < 0 && errno != EEXIST) break;
    }
    if (mark < 0) {
      if (errno == ENOMEM) throw std::bad_alloc();
      return -1;
    }
    const int fd = open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int err = errno;
    if (fd >= 0) {
      m_held = true;
      if (made == nullptr) {
        close(mark);
        close(fd);
        return (int)number;
      }
      // A work file: its mark records that the file was made, written only now.
      const bool recorded = KdWriteAll(mark, kMadeRecord, sizeof kMadeRecord - 1);
      close(mark);
      if (!recorded) {
        close(fd);
        return -1;  // the owner's end removes the name and its mark
      }
      *made = fd;
      return (int)number;
    }
    close(mark);
    std::remove(m_mark.c_str());
    if (err == ENOMEM) throw std::bad_alloc();
    if (err != EEXIST) return -1;
  }
  return 0;
}

void CTakenName::Keep() noexcept {
  if (!m_held) return;
  std::remove(m_mark.c_str());
  m_held = false;
}

CMadeFiles::~CMadeFiles() {
  for (const std::string& name : m_names) std::remove(name.c_str());
}

void CMadeFiles::Add(const CString& path) { m_names.push_back(KdPath(path)); }
