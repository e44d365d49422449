// CFile over POSIX descriptors, CStdioFile over C streams, CMemFile in memory.
// Share modes have no effect here (no mandatory locks on Linux).
#include "afx.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

namespace {
// Reports a failed open through the caller's exception object instead of throwing; a null pError
// means the caller wants just the FALSE. The cause is derived from the Win32 code, so changing os
// to the path error changes both fields together.
void FillError(CFileException* pError, int err, LPCSTR name) {
  if (!pError) return;
  LONG os = (LONG)KdErrnoToWin32(err);
  if (err == ENOENT && name) {
    // A missing folder is a bad path on Windows, a missing file in a folder is not found.
    std::string path = KdPath(name);
    // Looks at the direct parent folder alone: for "/d/sub/x" it stats "/d/sub". A name without a
    // slash, or one directly under the root, keeps the plain translation of ENOENT.
    size_t slash = path.rfind('/');
    struct stat st;
    if (slash != std::string::npos && slash > 0 && ::stat(path.substr(0, slash).c_str(), &st) != 0)
      os = ERROR_PATH_NOT_FOUND;
  }
  pError->m_cause = CFileException::OsErrorToException(os);
  pError->m_lOsError = os;
  pError->m_strFileName = name;
}

// Counterpart of FillError for calls that have no exception parameter. It takes err by value, so
// callers can save errno first and clean up before throwing.
[[noreturn]] void ThrowErrno(int err, const CString& name) {
  AfxThrowFileException(CFileException::ErrnoToException(err), (LONG)KdErrnoToWin32(err), name);
}
}  // namespace

// ---- CFile ----
CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Open fills a local exception, and its fields are copied into the thrown one because e ends with
// this scope. A failed Open leaves no descriptor behind, which matters as the destructor does not
// run when a constructor throws.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// A descriptor is closed here just when m_bCloseOnDelete is set, which Open does. Errors from
// close are dropped, since a destructor has no way to report them.
CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) ::close(m_hFile);
  m_hFile = hFileNull;
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // Reopening drops the file held so far. Abort has to come before the name is stored, because it
  // empties m_strFileName.
  if (m_hFile != hFileNull) Abort();
  m_strFileName = lpszFileName;
  if (!lpszFileName || !*lpszFileName) {
    FillError(pError, ENOENT, lpszFileName);
    return FALSE;
  }
  int flags = 0;
  // The low two bits hold the access mode as a number, not as separate flags; the one value that
  // is none of the three modes is refused as EINVAL.
  switch (nOpenFlags & 3) {
    case modeRead: flags = O_RDONLY; break;
    case modeWrite: flags = O_WRONLY; break;
    case modeReadWrite: flags = O_RDWR; break;
    default: FillError(pError, EINVAL, lpszFileName); return FALSE;
  }
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  std::string path = KdPath(lpszFileName);
  struct stat st;
  // POSIX lets a directory be opened for reading and fails at the first read. The check turns that
  // into an access error at open time, as the framework's callers expect.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    FillError(pError, EACCES, lpszFileName);
    return FALSE;
  }
  // O_CLOEXEC keeps the descriptor out of programs started later through exec; the 0666
  // permissions are reduced by the process umask.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();  // memory is told as memory, not as a file that cannot be made
    FillError(pError, errno, lpszFileName);
    return FALSE;
  }
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

// Goes on after short reads and interrupted calls, so a result below nCount means that the end of
// the file was reached. Errors throw, and then the count read so far is lost to the caller.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  size_t done = 0;
  while (done < nCount) {
    ssize_t r = ::read(m_hFile, (char*)lpBuf + done, nCount - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, m_strFileName);
    }
    if (r == 0) break;
    done += (size_t)r;
  }
  return (UINT)done;
}

// The system may accept a part of the buffer; the loop sends the rest from where it stopped. On an
// exception some of the bytes may already be in the file.
void CFile::Write(const void* lpBuf, UINT nCount) {
  size_t done = 0;
  while (done < nCount) {
    ssize_t r = ::write(m_hFile, (const char*)lpBuf + done, nCount - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, m_strFileName);
    }
    done += (size_t)r;
  }
}

// Values of nFrom other than begin and current count from the end, so Seek(-5, end) in an 11-byte
// file gives 6.
LONG CFile::Seek(LONG lOff, UINT nFrom) {
  int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(m_hFile, lOff, whence);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, (LONG)KdErrnoToWin32(errno), m_strFileName);
  return (LONG)r;
}

DWORD CFile::GetLength() const {
  struct stat st;
  if (::fstat(m_hFile, &st) != 0) ThrowErrno(errno, m_strFileName);
  return (DWORD)st.st_size;
}

void CFile::SetLength(DWORD dwNewLen) {
  if (::ftruncate(m_hFile, (off_t)dwNewLen) != 0) ThrowErrno(errno, m_strFileName);
}

DWORD CFile::GetPosition() const {
  off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, (LONG)KdErrnoToWin32(errno), m_strFileName);
  return (DWORD)r;
}

// Asks the system to bring the data to the device, not just out of the process. EINVAL and EROFS
// are passed over because they tell that the descriptor cannot be synced, as with a pipe.
void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno, m_strFileName);
}

// The members are reset before the exception goes out, so the object can be opened again and the
// destructor does not close the same number twice. The name is copied first because the exception
// still needs it.
void CFile::Close() {
  int err = 0;
  if (m_hFile != hFileNull && ::close(m_hFile) != 0) err = errno;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (err) ThrowErrno(err, name);
}

// Same reset as Close but without an exception, which lets Open and the failure paths call it
// freely.
void CFile::Abort() {
  if (m_hFile != hFileNull) ::close(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CString CFile::GetFileName() const {
  // Both separators count, and the later one wins: "a\b/c.txt" gives "c.txt". With neither present
  // both searches give -1, and Mid(0) returns the whole name.
  int i = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
  return m_strFileName.Mid(i + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // A dot in first place is part of the name, not the start of an extension: ".rc" stays ".rc",
  // while "a.tar.gz" gives "a.tar".
  return dot > 0 ? name.Left(dot) : name;
}

namespace {
// Shared by both GetStatus forms. A failed stat returns FALSE before rStatus is touched; given is
// the fallback for the full name when realpath cannot resolve the path.
BOOL StatusOf(const std::string& path, const char* given, CFileStatus& rStatus) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FALSE;
  rStatus.m_ctime = CTime((long long)st.st_ctime);
  rStatus.m_mtime = CTime((long long)st.st_mtime);
  rStatus.m_atime = CTime((long long)st.st_atime);
  rStatus.m_size = (LONG)st.st_size;
  rStatus.m_attribute = 0;
  if (S_ISDIR(st.st_mode)) rStatus.m_attribute |= CFile::directory;
  // Decided by the owner's write bit alone, not by whether this process may write.
  if (!(st.st_mode & S_IWUSR)) rStatus.m_attribute |= CFile::readOnly;
  rStatus.m_padding = 0;
  char real[PATH_MAX];
  // The full name goes back to the system in its own encoding.
  const std::string full = ::realpath(path.c_str(), real) != nullptr ? KdSystemPath(real) : std::string(given);
  // Longer paths are cut to the framework's MAX_PATH, as there.
  snprintf(rStatus.m_szFullName, MAX_PATH, "%.*s", MAX_PATH - 1, full.c_str());
  return TRUE;
}
}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  return StatusOf(KdPath(m_strFileName), m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
  if (!lpszFileName || !*lpszFileName) return FALSE;
  return StatusOf(KdPath(lpszFileName), lpszFileName, rStatus);
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  // POSIX rename replaces an existing target silently, so the target is looked up first. Both
  // failures carry the old name in the exception.
  std::string from = KdPath(lpszOldName), to = KdPath(lpszNewName);
  struct stat st;
  // As on Windows, renaming onto an existing file fails.
  if (::stat(to.c_str(), &st) == 0) ThrowErrno(EEXIST, lpszOldName);
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
  if (::unlink(KdPath(lpszFileName).c_str()) != 0) ThrowErrno(errno, lpszFileName);
}

// ---- CStdioFile ----
CStdioFile::CStdioFile() : m_pStream(NULL) {}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_pStream(NULL) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// fclose closes the descriptor together with the stream. Clearing m_hFile keeps the base
// destructor, which runs next, from closing that number again, when it may already belong to
// another file.
CStdioFile::~CStdioFile() {
  if (m_pStream != NULL && m_bCloseOnDelete) fclose(m_pStream);
  m_pStream = NULL;
  m_hFile = hFileNull;
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_pStream) Abort();
  // The stream modes of the framework: create -> "w" (or "a" without
  // truncation), write without create -> "a", else "r"; "+" when reading and
  // writing are both wanted.
  std::string mode;
  // Examples: modeCreate | modeWrite gives "w", modeCreate | modeReadWrite gives "w+", modeWrite
  // alone gives "a", modeReadWrite alone gives "r+".
  if (nOpenFlags & modeCreate)
    mode = (nOpenFlags & modeNoTruncate) ? "a" : "w";
  else if (nOpenFlags & modeWrite)
    mode = "a";
  else
    mode = "r";
  if ((mode[0] == 'r' && (nOpenFlags & modeReadWrite)) || (mode[0] != 'r' && !(nOpenFlags & modeWrite)))
    mode += '+';
  // Text is the default: leaving out both type flags turns on the line-end translation in Read and
  // Write.
  m_bText = !(nOpenFlags & typeBinary);
  // The file is truncated only once its stream is there, and one this call
  // made goes again when the stream cannot be had: a failure leaves the file
  // as it was.
  const bool truncate =
      (nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && (nOpenFlags & (modeWrite | modeReadWrite));
  struct stat st;
  const std::string path = lpszFileName ? KdPath(lpszFileName) : std::string();
  // Must be asked before CFile::Open, which may create the file; afterwards a new file could not
  // be told from an old one.
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (!CFile::Open(lpszFileName, (nOpenFlags | (truncate ? modeNoTruncate : 0)) & ~(UINT)typeText & ~(UINT)typeBinary,
                   pError))
    return FALSE;
  // From here on the stream owns m_hFile, and closing one closes the other. The "w" modes of
  // fdopen do not truncate, unlike those of fopen, so the ftruncate below has to do it.
  m_pStream = fdopen(m_hFile, mode.c_str());
  if (m_pStream == NULL || (truncate && ::ftruncate(m_hFile, 0) != 0)) {
    // Saved at once, because fclose, close and unlink may all change errno.
    const int err = errno;
    if (m_pStream != NULL) {
      fclose(m_pStream);  // closes m_hFile too
      m_pStream = NULL;
      m_hFile = hFileNull;
    }
    // Closes the descriptor when no stream was made. When there was one, m_hFile is already null
    // and this just clears the name and the flag.
    CFile::Abort();
    if (!existed) ::unlink(path.c_str());
    // A stream the C library could not allocate is memory, not the file.
    if (err == ENOMEM) throw std::bad_alloc();
    FillError(pError, err, lpszFileName);
    return FALSE;
  }
  return TRUE;
}

// Works on single bytes so that in text mode "\r\n" becomes one '\n' and counts once toward
// nCount: "x\r\ny" fills 3 bytes. A '\r' before something else is kept and the byte after it is
// pushed back.
UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  char* out = (char*)lpBuf;
  UINT n = 0;
  while (n < nCount) {
    int c = fgetc(m_pStream);
    if (c == EOF) break;
    if (m_bText && c == '\r') {
      int d = fgetc(m_pStream);
      if (d == '\n')
        c = '\n';
      else if (d != EOF)
        ungetc(d, m_pStream);
    }
    out[n++] = (char)c;
  }
  if (ferror(m_pStream)) {
    // The error flag of a stream stays set until cleared; left on, it would make later successful
    // reads throw as well.
    clearerr(m_pStream);
    ThrowErrno(EIO, m_strFileName);
  }
  return n;
}

// In text mode a '\n' goes out as "\r\n", so the file grows by more than nCount, and a caller's
// own "\r\n" becomes "\r\r\n". The bytes are buffered, so a full disk may show up as late as Flush
// or Close.
void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  const char* p = (const char*)lpBuf;
  for (UINT i = 0; i < nCount; ++i) {
    if (m_bText && p[i] == '\n' && fputc('\r', m_pStream) == EOF) ThrowErrno(ENOSPC, m_strFileName);
    if (fputc((unsigned char)p[i], m_pStream) == EOF) ThrowErrno(ENOSPC, m_strFileName);
  }
}

void CStdioFile::WriteString(LPCSTR lpsz) {
  if (lpsz) Write(lpsz, (UINT)strlen(lpsz));
}

// Keeps the '\n' in the buffer, as fgets does, and nMax includes the terminator. A longer line is
// returned in pieces by successive calls. With nMax of 1 there is no room for a character, and the
// NULL looks like the end of the file.
LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax) {
  if (!lpsz || nMax == 0) return NULL;
  UINT n = 0;
  while (n + 1 < nMax) {
    char c;
    if (Read(&c, 1) != 1) break;
    lpsz[n++] = c;
    if (c == '\n') break;
  }
  lpsz[n] = '\0';
  return n == 0 ? NULL : lpsz;
}

// Drops the '\n', so the flag is what tells an empty line from the end: "x\n\n" gives "x", then ""
// with TRUE, then FALSE. A last line without a line end still counts.
BOOL CStdioFile::ReadString(CString& rString) {
  std::string line;
  bool any = false;
  char c;
  while (Read(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    line += c;
  }
  rString = CString(line);
  return any;
}

// Offsets are bytes as stored in the file, so a "\r\n" counts two even in text mode. On a stream
// open for both, C requires such a call when going from reading to writing.
LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
  int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
  if (fseek(m_pStream, lOff, whence) != 0)
    AfxThrowFileException(CFileException::badSeek, (LONG)KdErrnoToWin32(errno), m_strFileName);
  return (LONG)ftell(m_pStream);
}

DWORD CStdioFile::GetLength() const {
  // Bytes still in the stream's buffer are unknown to fstat; without the flush the length would
  // come out short.
  fflush(m_pStream);
  return CFile::GetLength();
}

DWORD CStdioFile::GetPosition() const {
  long r = ftell(m_pStream);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, (LONG)KdErrnoToWin32(errno), m_strFileName);
  return (DWORD)r;
}

// Hands the buffer to the system but does not call fsync, unlike CFile::Flush.
void CStdioFile::Flush() {
  if (m_pStream && fflush(m_pStream) != 0) ThrowErrno(errno, m_strFileName);
}

void CStdioFile::Close() {
  int err = 0;
  // fclose writes out what is still buffered, so this is where a late write error appears.
  // CFile::Close must not follow, as the descriptor is already gone.
  if (m_pStream != NULL && fclose(m_pStream) != 0) err = errno;
  m_pStream = NULL;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (err) ThrowErrno(err, name);
}

void CStdioFile::Abort() {
  if (m_pStream != NULL) fclose(m_pStream);
  m_pStream = NULL;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

// ---- CMemFile ----
CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes ? nGrowBytes : 1024) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
  // Attach begins with Close, which frees m_lpBuffer when m_bAutoDelete is set, so both members
  // must already hold valid values at this point.
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  if (m_bAutoDelete) free(m_lpBuffer);
}

// The buffer stays the caller's: m_bAutoDelete is off, so neither Close nor the destructor frees
// it. With nGrowBytes of 0 the size is fixed.
void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  Close();
  m_lpBuffer = lpBuffer;
  m_nBufferSize = nBufferSize;
  // A growable attached buffer starts empty; a fixed one holds its bytes.
  m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  m_bAutoDelete = false;
}

// Hands the buffer over and leaves an empty file behind. Read GetLength first, since the size is
// reset here; a buffer that Grow allocated comes from realloc and has to be released with free.
BYTE* CMemFile::Detach() {
  BYTE* p = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
  return p;
}

// Enlarges the capacity in steps of m_nGrowBytes, leaving the file size alone: with steps of 4, a
// need of 11 bytes takes a capacity of 8 to 12.
void CMemFile::Grow(size_t nNewSize) {
  if (nNewSize <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  size_t size = m_nBufferSize;
  while (size < nNewSize) size += m_nGrowBytes;
  // An attached buffer may not come from malloc, so it must not go to realloc; a new block is
  // allocated and the content copied below. From then on the file works on its own copy and the
  // caller's buffer no longer follows.
  BYTE* p = (BYTE*)realloc(m_bAutoDelete ? m_lpBuffer : nullptr, size);
  if (!p) AfxThrowMemoryException();
  if (!m_bAutoDelete && m_lpBuffer) memcpy(p, m_lpBuffer, m_nFileSize);
  m_lpBuffer = p;
  m_nBufferSize = size;
  m_bAutoDelete = true;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  // Also keeps the subtraction below from wrapping around when a Seek has gone past the end.
  if (m_nPosition >= m_nFileSize) return 0;
  size_t n = std::min((size_t)nCount, m_nFileSize - m_nPosition);
  memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return (UINT)n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  // Grows before anything else changes, so an exception leaves position, size and content as they
  // were.
  Grow(m_nPosition + nCount);
  // Fills the gap left by a Seek past the end: with size 8 and position 10, bytes 8 and 9 become
  // zero, and one written byte makes the size 11.
  if (m_nPosition > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition += nCount;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

// A position past the end is allowed and allocates nothing until Write. The sum is made in 64 bits
// so that a negative result is noticed before the conversion to size_t.
LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
  long long base = nFrom == begin ? 0 : nFrom == current ? (long long)m_nPosition : (long long)m_nFileSize;
  long long pos = base + lOff;
  if (pos < 0) AfxThrowFileException(CFileException::badSeek);
  m_nPosition = (size_t)pos;
  return (LONG)pos;
}

// Shrinking keeps the allocated capacity and pulls the position back to the new end; growing adds
// zeros.
void CMemFile::SetLength(DWORD dwNewLen) {
  Grow(dwNewLen);
  if (dwNewLen > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
  m_nFileSize = dwNewLen;
  if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
}

// Throws the content away. With a null buffer and m_bAutoDelete on, the next Write allocates
// afresh if m_nGrowBytes is not 0.
void CMemFile::Close() {
  if (m_bAutoDelete) free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
}
