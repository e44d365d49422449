// CObject, run-time classes and the framework's exceptions.
#include "afx.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "headless.h"

// ---- Run-time classes ----
namespace {
// Guards the list head and the links between records; both registration and name lookup take it.
std::mutex g_classMutex;
// Head of the linked list of registered classes. It is constant-initialized, as is the mutex, so
// AFX_CLASSINIT objects constructed during static initialization in other source files find both
// ready.
CRuntimeClass* g_firstClass = nullptr;
}  // namespace

// The null base pointer is what ends every IsDerivedFrom walk, and schema 0xFFFF marks the class
// as not serializable.
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, NULL, NULL, NULL};
static AFX_CLASSINIT _init_CObject(&CObject::classCObject);

// Pushes the record onto the front of the list, so FromName meets the latest registration first if
// two classes share a name. Register each record once: pushing the current head again would link
// it to itself, and a search for an unknown name would never end.
AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* newClass) {
  std::lock_guard<std::mutex> lock(g_classMutex);
  newClass->m_pNextClass = g_firstClass;
  g_firstClass = newClass;
}

// Yields NULL for a class registered without a factory, so the result must be checked before use.
CObject* CRuntimeClass::CreateObject() {
  if (m_pfnCreateObject == NULL) return NULL;
  return (*m_pfnCreateObject)();
}

// Walks up the base links comparing record addresses, not names. A class counts as derived from
// itself, and a null base gives FALSE because the loop stops before comparing null.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != NULL; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

// Linear, case-sensitive search under the registration lock; a null or unregistered name gives
// NULL.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return NULL;
  std::lock_guard<std::mutex> lock(g_classMutex);
  for (CRuntimeClass* c = g_firstClass; c != NULL; c = c->m_pNextClass)
    if (strcmp(c->m_lpszClassName, className) == 0) return c;
  return NULL;
}

// Class record of the tagged object format: schema (WORD), name length (WORD), name.
void CRuntimeClass::Store(CArchive& ar) const {
  // The length excludes the terminator. Load accepts at most 63 characters, so names have to stay
  // within that to be read back.
  WORD nLen = (WORD)strlen(m_lpszClassName);
  ar << (WORD)m_wSchema << nLen;
  ar.Write(m_lpszClassName, nLen);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD wSchema, nLen;
  ar >> wSchema >> nLen;
  char name[64];
  // The length is tested before Read so that an oversized name cannot overrun the buffer; 63 is
  // the largest accepted, leaving one byte for the terminator. Either failure returns NULL with
  // *pwSchemaNum untouched, and a rejected length also leaves the name bytes unread in the
  // archive.
  if (nLen >= sizeof(name) || ar.Read(name, nLen) != nLen) return NULL;
  name[nLen] = '\0';
  // Set before the lookup, so the caller gets the stored schema even when the class name is not
  // registered.
  if (pwSchemaNum) *pwSchemaNum = wSchema;
  return FromName(name);
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

// GetRuntimeClass is virtual, so the walk starts at the object's actual class rather than at the
// static type of the pointer.
BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

void CObject::Serialize(CArchive&) {}

// ---- Exceptions ----
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete() {
  // The exception must live on the heap when the flag is set, and the caller must not touch it
  // after this call.
  if (m_bAutoDelete) delete this;
}

namespace {
// Shared tail of the GetErrorMessage overrides. nMaxError includes the terminator: a size of 5
// copies at most 4 bytes. The help context is cleared even when there is no buffer to fill.
BOOL CopyMessage(const CString& text, LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  strncpy(lpszError, text, nMaxError - 1);
  // strncpy writes no terminator when the text fills the space, so it is added by hand.
  lpszError[nMaxError - 1] = '\0';
  return TRUE;
}
}  // namespace

// The base class has no text of its own: it empties the buffer and returns FALSE, which makes
// ReportError use its fallback message.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = '\0';
  return FALSE;
}

namespace {
int (*g_reportBox)(LPCSTR, UINT) = nullptr;
}  // namespace

// Passing null returns ReportError to plain output through headless::OutLine.
void AfxSetErrorReportBox(int (*box)(LPCSTR, UINT)) { g_reportBox = box; }

// Gets the text from the virtual GetErrorMessage, then hands it to the installed box and returns
// that box's answer. With no box, the text is printed and the answer is OK. The second argument is
// ignored.
int CException::ReportError(UINT nType, UINT) {
  char text[512];
  if (!GetErrorMessage(text, sizeof text)) strcpy(text, "试图执行不支持的操作。");
  if (g_reportBox) return g_reportBox(text, nType);
  headless::OutLine(text);
  return 1;   // IDOK
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyMessage("内存不足。", lpszError, nMaxError, pnHelpContext);
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  static const char* const texts[] = {
      "没有发生错误。",
      "访问 %1 时发生未知错误。",
      "未找到 %1。",
      "%1 包含无效的路径。",
      "打开的文件太多，无法打开 %1。",
      "拒绝访问 %1。",
      "与 %1 关联的文件句柄无效。",
      "%1 是当前目录，无法删除。",
      "目录已满，无法创建 %1。",
      "在 %1 上定位失败。",
      "访问 %1 时报告了硬件 I/O 错误。",
      "访问 %1 时发生共享冲突。",
      "访问 %1 时发生锁定冲突。",
      "访问 %1 时磁盘已满。",
      "试图越过 %1 的结尾进行访问。",
  };
  // Causes outside the table fold into generic, which keeps the index in bounds. The table order
  // has to follow the cause enumeration, with endOfFile as the last entry.
  int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : generic;
  CString text(texts[cause]);
  text.Replace("%1", m_strFileName.IsEmpty() ? "未命名文件" : (LPCSTR)m_strFileName);
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  static const char* const texts[] = {
      "没有发生错误。",
      "读取 %1 时发生意外错误。",
      "试图在读取 %1 时写入。",
      "读取 %1 时遇到意外的文件结尾。",
      "试图在写入 %1 时读取。",
      "%1 的格式不正确。",
      "%1 包含意外的对象。",
      "%1 包含不正确的架构。",
  };
  // Same clamping as for file errors, here with badSchema as the last entry.
  int cause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : generic;
  CString text(texts[cause]);
  text.Replace("%1", m_strFileName.IsEmpty() ? "未命名文件" : (LPCSTR)m_strFileName);
  return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

// Several system codes share one cause, so the mapping cannot be reversed; ThrowOsError passes the
// original code along for that reason.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return generic;
  }
}

// Counterpart of OsErrorToException for errno values. The two number spaces differ: 5 is EIO here
// and gives hardIO, while system code 5 is ERROR_ACCESS_DENIED and gives accessDenied.
int CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case ENOTEMPTY:
    case EBUSY: return removeCurrentDir;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ENOSPC: return diskFull;
    default: return generic;
  }
}

// Returns normally for code 0, so a caller can pass a result straight in; any other code throws.
void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The errno value travels in the lOsError argument, so what an exception carries there may come
// from either number space.
void CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName) {
  if (nErrno != 0) AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

// These helpers throw pointers to heap objects, so a handler has to catch a pointer such as
// CException*; a catch by reference would not match. The handler then releases the object through
// Delete.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
