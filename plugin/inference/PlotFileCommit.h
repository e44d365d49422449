// The one place the envelope's line files are written: the commits of their
// codecs (PlotFile.cpp hands them only bytes its codecs read back as the
// value written), the process-wide lock every file operation holds, and the
// flag set while a file is open.
#pragma once

#include <afx.h>

#include <atomic>
#include <mutex>
#include <string>

#include "Codec.h"

extern std::atomic<bool> g_bPlotFileBusy;

// The lock of every read and write of an envelope file.
std::mutex& PlotFileLock();

// g_bPlotFileBusy while it lives.
class CPlotFileBusy {
 public:
  CPlotFileBusy() { g_bPlotFileBusy = true; }
  ~CPlotFileBusy() { g_bPlotFileBusy = false; }
  CPlotFileBusy(const CPlotFileBusy&) = delete;
  CPlotFileBusy& operator=(const CPlotFileBusy&) = delete;
};

// The failure lines of the writes.
extern const char* const kPlotOpenFail;    // "\n无法打开文件!"
extern const char* const kPlotCreateFail;  // "\n无法创建文件!"
extern const char* const kPlotWriteFail;   // "\n无法写文件!"

// Both ask for the pass that only KdWriteChecked makes (Codec.h): the bytes
// are a codec's, read back as the value written.
// The bytes as the whole file, beside it and renamed over it; false (the
// previous file kept, failure set to its line) when that fails.
bool CommitPlotFileWhole(const KdRecordPass&, const CString& path, const std::string& bytes, const char*& failure);
// The bytes at the end of an existing file; a failed write, flush or close
// cuts the file back to its length before (no half block is left).
bool CommitPlotFileAppend(const KdRecordPass&, const CString& path, const std::string& bytes, const char*& failure);
