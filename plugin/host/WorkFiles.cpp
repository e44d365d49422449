#include "WorkFiles.h"

#include <kdfiles.h>
#include <fcntl.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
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

int TakeFirstFreeName(const std::function<CString(int)>& nameOf, int first, int last, CString& path) {
  for (long long number = first; number <= last; ++number) {  // last may be INT_MAX
    path = nameOf((int)number);
    const int fd = open(KdPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return (int)number;
    }
    if (errno != EEXIST) return -1;
  }
  return 0;
}
