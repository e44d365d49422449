#include "WorkFiles.h"

#include <kdfiles.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

int RemoveEndedProcessFiles(const CString& folder, const std::vector<CString>& stems, const char* ext) {
  if (folder.IsEmpty()) return 0;
  CString base = folder;
  if (base.Right(1) != "\\" && base.Right(1) != "/") base += "/";
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(base + "*", &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  std::vector<CString> ended;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    long pid = KdBesidePid(data.cFileName);
    if (pid == 0) pid = ProcessFilePid(data.cFileName, stems, ext);
    if (pid != 0 && (pid == (long)getpid() || !KdProcessRuns(pid))) ended.push_back(base + data.cFileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
  int removed = 0;
  for (const CString& path : ended)
    if (DeleteFile(path)) ++removed;
  return removed;
}

int RemoveEndedBesideFile(const CString& path) { return path.IsEmpty() ? 0 : KdRemoveEndedBeside(KdPath(path)); }

namespace {

// The names this process holds, by their full path (the folder resolved),
// with the socket that holds each.
std::map<std::string, int>& HeldNames() {
  static std::map<std::string, int> held;
  return held;
}

// The folder resolved (links, "." and ".."), the name kept; empty when the
// folder does not exist.
std::string ResolvedPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string resolved = std::string(real) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
  free(real);
  return resolved;
}

}  // namespace

int HoldNameWhileRunning(const CString& path) {
  const std::string key = ResolvedPath(KdPath(path));
  if (key.empty()) return -1;
  if (HeldNames().count(key)) return 1;
  // An abstract socket address of the path's hash: binding it is atomic, and
  // the system frees it when the process ends, however it ends.
  unsigned long long hash = 14695981039346656037ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char name[64];
  const int length = std::snprintf(name, sizeof name, "kdtamber-name-%016llx", hash);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name, (size_t)length);  // sun_path[0] = 0: no file
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) == 0) {
    HeldNames()[key] = fd;
    return 1;
  }
  const int error = errno;
  close(fd);
  return error == EADDRINUSE ? 0 : -1;
}

void ReleaseHeldNames() {
  for (const auto& held : HeldNames()) close(held.second);
  HeldNames().clear();
}
