#include "PlotFileCommit.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "FileBeside.h"

std::atomic<bool> g_bPlotFileBusy(false);

const char* const kPlotOpenFail = "\n无法打开文件!";
const char* const kPlotCreateFail = "\n无法创建文件!";
const char* const kPlotWriteFail = "\n无法写文件!";

std::mutex& PlotFileLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// While it lives, a write past the file size limit fails with EFBIG on this
// thread instead of ending the process: SIGXFSZ is blocked for the calling
// thread alone and a signal raised meanwhile is taken off before the mask
// goes back (the process's handlers are never changed).
class CFileSizeSignalHold {
 public:
  CFileSizeSignalHold() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
  }
  ~CFileSizeSignalHold() {
    if (sigismember(&m_old, SIGXFSZ) == 0) {
      const timespec now = {0, 0};
      while (sigtimedwait(&m_set, nullptr, &now) == SIGXFSZ) {
      }
      pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
  }
  CFileSizeSignalHold(const CFileSizeSignalHold&) = delete;
  CFileSizeSignalHold& operator=(const CFileSizeSignalHold&) = delete;

 private:
  sigset_t m_set, m_old;
};

}  // namespace

bool CommitPlotFileWhole(const KdRecordPass&, const CString& path, const std::string& bytes, const char*& failure) {
  std::lock_guard<std::mutex> guard(PlotFileLock());
  CFileBeside out(path);
  CPlotFileBusy busy;
  if (!out.Open(CFile::typeBinary)) {
    failure = kPlotCreateFail;
    return false;
  }
  CFileSizeSignalHold hold;
  for (size_t at = 0; at < bytes.size(); at += 0x10000000)
    out.Write(bytes.data() + at, (UINT)std::min<size_t>(bytes.size() - at, 0x10000000));
  if (!out.Commit()) {
    failure = kPlotWriteFail;
    return false;
  }
  return true;
}

bool CommitPlotFileAppend(const KdRecordPass&, const CString& path, const std::string& bytes, const char*& failure) {
  std::lock_guard<std::mutex> guard(PlotFileLock());
  const std::string native = KdPath(path);
  FILE* f = std::fopen(native.c_str(), "r+be");
  if (f == nullptr) {
    failure = kPlotOpenFail;
    return false;
  }
  CPlotFileBusy busy;
  CFileSizeSignalHold hold;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long before = ok ? std::ftell(f) : -1;
  ok = ok && before >= 0;
  if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fflush(f) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    if (before >= 0) (void)truncate(native.c_str(), (off_t)before);
    failure = kPlotWriteFail;
  }
  return ok;
}
