// A file written whole or not at all. The bytes go to a temporary file beside
// the target ("<target>.<process id>.tmp", another name when that one is
// taken: KdCreateBeside); Commit flushes and closes it and
// moves it over the target. When anything fails (open, a write, the flush, the
// close, the move) the previous file stays as it was, the temporary file is
// removed and Commit answers FALSE; a writer then tells the user and lists or
// logs nothing as written.
//
//   CFileBeside out(path);
//   if (!out.Open(CFile::typeText)) ...
//   out.WriteString("a|b\n");          // typeText: "\n" is written as CR LF
//   if (!out.Commit()) AfxMessageBox(...);
//
// Write and WriteString keep going quietly after a failure (so a loop needs no
// check of its own); the failure is reported by Commit. An object destroyed
// without Commit abandons its temporary file.
#pragma once

#include <afx.h>

#include <functional>
#include <string>

class CFileBeside {
 public:
  explicit CFileBeside(const CString& target);
  ~CFileBeside();
  CFileBeside(const CFileBeside&) = delete;
  CFileBeside& operator=(const CFileBeside&) = delete;

  // CFile::typeText or CFile::typeBinary.
  BOOL Open(UINT nType = CFile::typeBinary);
  void Write(const void* data, UINT size);
  void WriteString(LPCSTR text);
  BOOL Commit();
  // Commit that takes the target's name only while no file holds it (an
  // atomic create: of two processes making the same new file, one gets it);
  // FALSE with Taken() when the name was taken, the temporary file removed.
  BOOL CommitNew();
  BOOL Taken() const { return m_bTaken; }

  BOOL Failed() const { return m_bFailed; }
  const CString& Target() const { return m_strTarget; }
  // The open temporary file, for writers that need the framework's file (an
  // archive); its exceptions are the caller's to catch (then call Fail()).
  CStdioFile& File() { return m_file; }
  void Fail() { m_bFailed = TRUE; }

 private:
  void Abandon();
  BOOL Finish(bool replace);

  CString m_strTarget;
  std::string m_target, m_temp;  // the file system's paths
  CStdioFile m_file;
  BOOL m_bOpen = FALSE;
  BOOL m_bFailed = FALSE;
  BOOL m_bTaken = FALSE;
};

// Writes the bytes as the whole file (through CFileBeside); FALSE on failure,
// the previous file kept.
BOOL WriteFileWhole(const CString& target, const void* data, size_t size);

// Stores through a framework archive (buffer of bufferSize bytes) into a file
// written whole; FALSE when the archive, a write, the flush, the close or the
// move failed (the previous file kept).
BOOL StoreArchiveWhole(const CString& target, const std::function<void(CArchive&)>& store, UINT bufferSize = 4096);

// The failure box of a file that could not be saved: "文件<path>保存失败!"
// with the error icon.
void ReportFileNotSaved(const CString& path);
// A failure box with a writer's own text, naming the file on a line of its
// own: text + "\n" + path, with the error icon.
void ReportFileFailure(const char* text, const CString& path);
