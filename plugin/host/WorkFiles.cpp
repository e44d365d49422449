/*
 * Takes file names by creating each file together with its mark, and removes files whose marks
 * were left behind. Take and TakeOpen both go through TakeName, which sets m_held; from then on
 * either Keep drops the mark and leaves the file, or the destructor removes it. CMadeFiles only
 * lists paths and removes them at its own end.
 */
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

int RemoveEndedProcessFiles(const CString& folder) {
  if (folder.IsEmpty()) return 0;
  return KdRemoveEndedMade(KdPath(folder));
}

int RemoveEndedBesideFile(const CString& path) { return path.IsEmpty() ? 0 : KdRemoveEndedBeside(KdPath(path)); }

CTakenName::~CTakenName() {
  if (!m_held) return;
  KdRemoveBeside(m_name);
}

int CTakenName::Take(const std::function<CString(int)>& nameOf, int first, int last) {
  return TakeName(nameOf, first, last, nullptr);
}

int CTakenName::TakeOpen(const std::function<CString(int)>& nameOf, int first, int last, int& fd) {
  // Set first, so that after a failed take the caller holds no descriptor to close.
  fd = -1;
  return TakeName(nameOf, first, last, &fd);
}

int CTakenName::TakeName(const std::function<CString(int)>& nameOf, int first, int last, int* made) {
  // Taking again before Keep would overwrite m_name and lose the name still held.
  if (m_held) return -1;
  for (long long number = first; number <= last; ++number) {  // last may be INT_MAX
    m_path = nameOf((int)number);
    m_name = KdPath(m_path);
    // Made new with its mark, never through a file or link of its name or
    // its mark's: a name taken either way passes to the next number.
    const int fd = KdMakeMarked(m_name, made ? kMadeFile : kTakenName);
    if (fd >= 0) {
      m_held = true;
      if (made) {
        *made = fd;
      } else {
        close(fd);
      }
      return (int)number;
    }
    // Only EEXIST and ELOOP move on to the next number; lack of memory is thrown so that it is not
    // mistaken for a folder problem.
    if (errno == ENOMEM) throw std::bad_alloc();
    if (errno != EEXIST && errno != ELOOP) return -1;
  }
  // Also the answer when first is above last, as no name is tried then.
  return 0;
}

void CTakenName::Keep() noexcept {
  if (!m_held) return;
  KdDropMark(m_name);
  m_held = false;
}

CMadeFiles::~CMadeFiles() {
  for (const std::string& name : m_names) KdRemoveBeside(name);
}

void CMadeFiles::Add(const CString& path) { m_names.push_back(KdPath(path)); }
