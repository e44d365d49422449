// Application framework core on Linux: CObject and run-time classes, CString,
// exceptions, CFile/CStdioFile/CMemFile, CArchive, CTime/CTimeSpan.
//
// CString holds GBK bytes (code page 936) as the multibyte build does:
// GetLength counts bytes; searches, trims and case changes are lead-byte aware
// (bytes 0x81-0xFE start a two-byte character), so a trail byte is never taken
// for an ASCII character such as '\\' or '|'.
//
// Formatting (Format, AppendFormat, FormatV) follows the Microsoft C runtime of
// the time, not glibc:
//  - Format is a variadic template. Every argument is captured with its type
//    (CString and std::string become const char*), and the format is walked here;
//    each conversion is printed on its own with the argument converted to the
//    width the format asks for. So %d, %u, %x, %o and %c read 32 bits, %ld/%lu
//    read 32 bits (Windows long), %hd 16 bits, %I64d/%lld 64 bits, %Id pointer
//    width; a wider argument is truncated as the Windows stack would read it.
//  - %f/%e/%g start from 17 significant digits and round half up on them, as
//    that runtime did (%.0f of 2.5 is "3", %.2f of 0.125 is "0.13"; digits past
//    the 17th print as 0); %e/%E/%g/%G print three exponent digits (1.500000e+000).
//  - Infinities and NaNs print in the runtime's form: 1.#INF00, -1.#IND00, 1.#QNAN0.
//  - %s with a null pointer prints "(null)"; %p prints 16 upper-case hex digits.
//  - FormatV takes a va_list; there CString arguments cannot be recognised
//    (as on Windows, pass (LPCTSTR)str).
#pragma once

#include "windows.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
#define TRACE0(s) ((void)0)
#define TRACE1(s, a) ((void)0)
#define TRACE2(s, a, b) ((void)0)
#define AFXAPI
#define AFX_CDECL
#define AFX_EXT_CLASS
#define AFX_EXT_API
#define AFX_EXT_DATA
#define AFX_CLASS_EXPORT
#define AFX_API_EXPORT
#define AFX_DATA
#define AFX_INLINE inline
#define AFX_STATIC static
#define AFX_STATIC_DATA static
#define AFX_DATADEF
#define AFX_MANAGE_STATE(p) ((void)0)
#define DEBUG_NEW new
#define UNUSED(x) ((void)(x))
#define UNUSED_ALWAYS(x) ((void)(x))

class CArchive;
class CFile;
class CObject;
class CString;

// ---- POSITION for list and map iteration ----
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---- Run-time classes ----
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                       // 0xFFFF when not serialisable
  CObject* (*m_pfnCreateObject)();      // NULL when not dynamically creatable
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;          // registration list

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // Registered classes (IMPLEMENT_DYNAMIC/DYNCREATE/SERIAL) by exact name.
  static CRuntimeClass* FromName(LPCSTR className);
  void Store(CArchive& ar) const;
  static CRuntimeClass* Load(CArchive& ar, UINT* schemaNum);
};

struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* newClass);
};

#define RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass class##class_name; \
  virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define KD_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                 \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), wSchema, \
                                                 pfnNew, RUNTIME_CLASS(base_class_name), NULL}; \
  static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                          \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  KD_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)         \
  CObject* class_name::CreateObject() { return new class_name; } \
  KD_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                \
  CObject* class_name::CreateObject() { return new class_name; }                              \
  KD_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)   \
  CArchive& operator>>(CArchive& ar, class_name*& pOb) {                                      \
    pOb = (class_name*)ar.ReadObject(RUNTIME_CLASS(class_name));                              \
    return ar;                                                                                \
  }

#define VERSIONABLE_SCHEMA (0x80000000)

// ---- CObject ----
class CObject {
 public:
  static CRuntimeClass classCObject;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() {}
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  BOOL IsSerializable() const;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

 protected:
  CObject() {}
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define STATIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(object))
#define DYNAMIC_DOWNCAST(class_name, object) \
  ((object) != NULL && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : NULL)

// ---- Formatting machinery (see the header comment) ----
namespace kdfmt {
struct Arg {
  enum Kind { Int, UInt, Double, Str, Ptr } kind;
  unsigned long long bits;   // integer value (sign-extended for Int)
  double d;
  const char* s;
  const void* p;
};
template <typename T>
Arg Make(const T& v);
}  // namespace kdfmt

// ---- CString ----
class CString {
 public:
  CString() {}
  CString(const CString& s) : m_str(s.m_str) {}
  CString(CString&& s) noexcept : m_str(std::move(s.m_str)) {}
  // A pointer made by MAKEINTRESOURCE loads that string resource, as the framework does.
  CString(LPCSTR psz) {
    if (psz != NULL && IS_INTRESOURCE(psz))
      LoadString((UINT)(uintptr_t)psz);
    else if (psz != NULL)
      m_str = psz;
  }
  CString(const unsigned char* psz) : m_str(psz ? (const char*)psz : "") {}
  CString(LPCSTR pch, int nLength) : m_str(pch ? pch : "", (pch && nLength > 0) ? nLength : 0) {}
  CString(char ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}
  CString(const std::string& s) : m_str(s) {}
  ~CString() {}

  // Size and access
  int GetLength() const { return (int)m_str.size(); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int nIndex) const { return m_str[nIndex]; }
  char operator[](int nIndex) const { return m_str[nIndex]; }
  void SetAt(int nIndex, char ch) { m_str[nIndex] = ch; }
  operator LPCSTR() const { return m_str.c_str(); }
  LPCSTR GetString() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  // Assignment and concatenation
  CString& operator=(const CString& s) { m_str = s.m_str; return *this; }
  CString& operator=(CString&& s) noexcept { m_str = std::move(s.m_str); return *this; }
  CString& operator=(LPCSTR psz) { m_str = psz ? psz : ""; return *this; }
  CString& operator=(const unsigned char* psz) { m_str = psz ? (const char*)psz : ""; return *this; }
  CString& operator=(char ch) { m_str.assign(1, ch); return *this; }
  CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
  CString& operator+=(LPCSTR psz) { if (psz) m_str += psz; return *this; }
  CString& operator+=(char ch) { m_str += ch; return *this; }
  void Append(LPCSTR psz) { *this += psz; }
  void Append(LPCSTR pch, int n) { if (pch && n > 0) m_str.append(pch, n); }
  void AppendChar(char ch) { m_str += ch; }

  friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, LPCSTR b) { CString r(a); r += b; return r; }
  friend CString operator+(LPCSTR a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
  friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

  // Comparison (byte order; CompareNoCase folds ASCII letters only)
  int Compare(LPCSTR psz) const;
  int CompareNoCase(LPCSTR psz) const;
  int Collate(LPCSTR psz) const { return Compare(psz); }
  int CollateNoCase(LPCSTR psz) const { return CompareNoCase(psz); }

  // Extraction (byte positions; out-of-range arguments are clamped)
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCSTR lpszCharSet) const;
  CString SpanExcluding(LPCSTR lpszCharSet) const;
  CString Tokenize(LPCSTR pszTokens, int& iStart) const;

  // Changes
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(char chOld, char chNew);
  int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
  int Remove(char chRemove);
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCSTR pstr);
  int Delete(int nIndex, int nCount = 1);
  CString& Trim();
  CString& Trim(char chTarget);
  CString& Trim(LPCSTR lpszTargets);
  CString& TrimLeft();
  CString& TrimLeft(char chTarget);
  CString& TrimLeft(LPCSTR lpszTargets);
  CString& TrimRight();
  CString& TrimRight(char chTarget);
  CString& TrimRight(LPCSTR lpszTargets);
  void AnsiToOem() {}
  void OemToAnsi() {}

  // Searching (lead-byte aware); -1 when not found
  int Find(char ch, int nStart = 0) const;
  int Find(LPCSTR lpszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR lpszCharSet) const;

  // Formatting (see the header comment)
  template <typename... Args>
  void Format(LPCSTR lpszFormat, const Args&... args) {
    kdfmt::Arg list[sizeof...(Args) + 1] = {kdfmt::Make(args)..., kdfmt::Arg{}};
    FormatArgs(lpszFormat, list, sizeof...(Args));
  }
  template <typename... Args>
  void Format(UINT nFormatID, const Args&... args) {
    CString fmt;
    fmt.LoadString(nFormatID);
    Format((LPCSTR)fmt, args...);
  }
  template <typename... Args>
  void AppendFormat(LPCSTR lpszFormat, const Args&... args) {
    CString s;
    s.Format(lpszFormat, args...);
    *this += s;
  }
  void FormatV(LPCSTR lpszFormat, va_list argList);
  void AppendFormatV(LPCSTR lpszFormat, va_list argList);
  void FormatArgs(LPCSTR lpszFormat, const kdfmt::Arg* args, int count);

  // String resources (see AfxSetResourceString); FALSE when the id is unknown.
  BOOL LoadString(UINT nID);

  // Buffer access: GetBuffer(n) gives at least n+1 writable bytes; the length
  // is fixed by ReleaseBuffer (-1: up to the first zero byte).
  LPSTR GetBuffer(int nMinBufLength = 0);
  LPSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPSTR LockBuffer() { return GetBuffer(0); }
  void UnlockBuffer() {}
  void FreeExtra() { m_str.shrink_to_fit(); }
  void Preallocate(int nLength) { if (nLength > 0) m_str.reserve(nLength); }
  int GetAllocLength() const { return (int)m_str.capacity(); }
  void Truncate(int nNewLength) { if (nNewLength >= 0 && nNewLength < GetLength()) m_str.resize(nNewLength); }

 private:
  std::string m_str;
};

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

// Multibyte helpers of code page 936.
inline bool KdIsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// Length in bytes of the character at p (1 or 2; 0 at the terminator).
int KdCharLen(const char* p);

// String table for LoadString (the window layer fills it from the resources).
void AfxSetResourceString(UINT nID, LPCSTR text);
BOOL AfxLoadString(UINT nID, LPSTR buffer, UINT maxBuf);
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
// The iSubString-th field of a string split at chSep; FALSE past the last one.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');

namespace kdfmt {
template <typename T>
Arg Make(const T& v) {
  Arg a{};
  typedef typename std::decay<T>::type D;
  if constexpr (std::is_same<D, CString>::value) {
    a.kind = Arg::Str;
    a.s = (LPCSTR)v;
  } else if constexpr (std::is_same<D, std::string>::value) {
    a.kind = Arg::Str;
    a.s = v.c_str();
  } else if constexpr (std::is_same<D, char*>::value || std::is_same<D, const char*>::value ||
                       std::is_same<D, unsigned char*>::value ||
                       std::is_same<D, const unsigned char*>::value) {
    a.kind = Arg::Str;
    a.s = (const char*)v;
    a.p = (const void*)v;
  } else if constexpr (std::is_array<T>::value) {
    a.kind = Arg::Str;
    a.s = (const char*)&v[0];
    a.p = (const void*)&v[0];
  } else if constexpr (std::is_floating_point<D>::value) {
    a.kind = Arg::Double;
    a.d = (double)v;
  } else if constexpr (std::is_enum<D>::value) {
    a.kind = Arg::Int;
    a.bits = (unsigned long long)(long long)v;
  } else if constexpr (std::is_integral<D>::value) {
    if constexpr (std::is_signed<D>::value) {
      a.kind = Arg::Int;
      a.bits = (unsigned long long)(long long)v;
    } else {
      a.kind = Arg::UInt;
      a.bits = (unsigned long long)v;
    }
  } else if constexpr (std::is_pointer<D>::value || std::is_null_pointer<D>::value) {
    a.kind = Arg::Ptr;
    a.p = (const void*)v;
    a.s = (const char*)(const void*)v;
    a.bits = (unsigned long long)(uintptr_t)(const void*)v;
  } else {
    static_assert(std::is_pointer<D>::value, "CString::Format: unsupported argument type");
  }
  return a;
}
}  // namespace kdfmt

// ---- Exceptions (thrown as pointers; catch (CException* e) { e->Delete(); }) ----
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  void Delete();
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
  // Shows the error text in a message box of the given type (the window layer's
  // AfxMessageBox, with the error icon unless the type names an icon; printed
  // as a line when no window layer is loaded).
  virtual int ReportError(UINT nType = 0, UINT nMessageID = 0);
  BOOL m_bAutoDelete;
};
// The window layer hands the core its message box for ReportError.
void AfxSetErrorReportBox(int (*box)(LPCSTR text, UINT type));

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException() {}
};

// Thrown by a DDV check after it has told the user what is wrong.
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException() {}
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none, generic, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
    removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation,
    diskFull, endOfFile
  };
  static constexpr int genericException = 1;
  explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = NULL)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
  static int OsErrorToException(LONG lOsError);   // Win32 error code to cause
  static int ErrnoToException(int nErrno);
  static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = NULL);
  static void ThrowErrno(int nErrno, LPCSTR lpszFileName = NULL);
  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  static constexpr int genericException = 1;
  explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = NULL)
      : m_cause(cause), m_strFileName(lpszArchiveName) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = NULL);
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = NULL);

// TRY/CATCH as the framework defines them: an exception caught by CATCH is
// deleted when the block ends unless it is thrown again.
struct AFX_EXCEPTION_LINK {
  CException* m_pException = nullptr;
  ~AFX_EXCEPTION_LINK() {
    if (m_pException) m_pException->Delete();
  }
};
#define TRY { AFX_EXCEPTION_LINK _afxExceptionLink; try {
#define CATCH(class, e) } catch (class* e) { _afxExceptionLink.m_pException = e;
#define AND_CATCH(class, e) } catch (class* e) { _afxExceptionLink.m_pException = e;
#define END_CATCH } }
#define CATCH_ALL(e) } catch (CException* e) { _afxExceptionLink.m_pException = e;
#define AND_CATCH_ALL(e) } catch (CException* e) { _afxExceptionLink.m_pException = e;
#define END_CATCH_ALL } }
#define THROW(e) throw e
#define THROW_LAST() do { _afxExceptionLink.m_pException = nullptr; throw; } while (0)
#define DELETE_EXCEPTION(e) do { if (e) (e)->Delete(); } while (0)

// ---- CTimeSpan / CTime (seconds; local time) ----
class CTimeSpan {
 public:
  CTimeSpan() : m_timeSpan(0) {}
  CTimeSpan(long long time) : m_timeSpan(time) {}
  CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
      : m_timeSpan(nSecs + 60LL * (nMins + 60LL * (nHours + 24LL * lDays))) {}
  LONG GetDays() const { return (LONG)(m_timeSpan / (24 * 3600)); }
  LONG GetTotalHours() const { return (LONG)(m_timeSpan / 3600); }
  int GetHours() const { return (int)(GetTotalHours() - GetDays() * 24); }
  LONG GetTotalMinutes() const { return (LONG)(m_timeSpan / 60); }
  int GetMinutes() const { return (int)(GetTotalMinutes() - GetTotalHours() * 60); }
  LONG GetTotalSeconds() const { return (LONG)m_timeSpan; }
  int GetSeconds() const { return (int)(GetTotalSeconds() - GetTotalMinutes() * 60); }
  long long GetTimeSpan() const { return m_timeSpan; }
  // %D days, %H hours, %M minutes, %S seconds, %% percent.
  CString Format(LPCSTR pFormat) const;
  CTimeSpan operator-(CTimeSpan t) const { return CTimeSpan(m_timeSpan - t.m_timeSpan); }
  CTimeSpan operator+(CTimeSpan t) const { return CTimeSpan(m_timeSpan + t.m_timeSpan); }
  CTimeSpan& operator+=(CTimeSpan t) { m_timeSpan += t.m_timeSpan; return *this; }
  CTimeSpan& operator-=(CTimeSpan t) { m_timeSpan -= t.m_timeSpan; return *this; }
  bool operator==(CTimeSpan t) const { return m_timeSpan == t.m_timeSpan; }
  bool operator!=(CTimeSpan t) const { return m_timeSpan != t.m_timeSpan; }
  bool operator<(CTimeSpan t) const { return m_timeSpan < t.m_timeSpan; }
  bool operator>(CTimeSpan t) const { return m_timeSpan > t.m_timeSpan; }
  bool operator<=(CTimeSpan t) const { return m_timeSpan <= t.m_timeSpan; }
  bool operator>=(CTimeSpan t) const { return m_timeSpan >= t.m_timeSpan; }

 private:
  long long m_timeSpan;
};

class CTime {
 public:
  static CTime GetCurrentTime();
  CTime() : m_time(0) {}
  CTime(long long time) : m_time(time) {}
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  CTime(const SYSTEMTIME& st, int nDST = -1);
  long long GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;   // 1 = Sunday
  BOOL GetAsSystemTime(SYSTEMTIME& st) const;
  CString Format(LPCSTR pFormat) const;       // strftime codes, local time
  CString FormatGmt(LPCSTR pFormat) const;
  CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
  CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
  CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
  CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
  CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
  bool operator==(CTime t) const { return m_time == t.m_time; }
  bool operator!=(CTime t) const { return m_time != t.m_time; }
  bool operator<(CTime t) const { return m_time < t.m_time; }
  bool operator>(CTime t) const { return m_time > t.m_time; }
  bool operator<=(CTime t) const { return m_time <= t.m_time; }
  bool operator>=(CTime t) const { return m_time >= t.m_time; }

 private:
  long long m_time;
};

// ---- Files ----
struct CFileStatus {
  CTime m_ctime;
  CTime m_mtime;
  CTime m_atime;
  LONG m_size;
  BYTE m_attribute;
  BYTE m_padding;
  char m_szFullName[MAX_PATH];
};

// Paths given to CFile and CStdioFile may use '\\' as separator (mapped to '/').
class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = (int)0x8000
  };
  enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                   directory = 0x10, archive = 0x20 };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  static constexpr int hFileNull = -1;

  CFile();
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);   // throws CFileException*
  ~CFile() override;

  // FALSE on failure, with *pError filled when given.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);   // throws on failure
  virtual LONG Seek(LONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  DWORD SeekToEnd() { return (DWORD)Seek(0, end); }
  virtual DWORD GetLength() const;
  virtual void SetLength(DWORD dwNewLen);
  virtual DWORD GetPosition() const;
  virtual void Flush();
  virtual void Close();
  virtual void Abort();
  virtual BOOL IsOpen() const { return m_hFile != hFileNull; }
  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFilePath() const { return m_strFileName; }
  BOOL GetStatus(CFileStatus& rStatus) const;

  static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);   // throws CFileException*
  static void Remove(LPCSTR lpszFileName);                      // throws CFileException*
  static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);

  int m_hFile;

 protected:
  CString m_strFileName;
  BOOL m_bCloseOnDelete;
};

// Text mode (the default): "\n" is written as "\r\n" (so a "\r\n" in the text
// becomes "\r\r\n", as the runtime does); reading accepts "\r\n" or "\n".
// Opening for writing without modeCreate appends, as the framework's stream mode "a".
class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile();
  CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);   // throws CFileException*
  ~CStdioFile() override;

  BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  DWORD GetLength() const override;
  DWORD GetPosition() const override;
  void Flush() override;
  void Close() override;
  void Abort() override;
  BOOL IsOpen() const override { return m_pStream != NULL; }

  virtual void WriteString(LPCSTR lpsz);
  // Up to nMax-1 bytes, keeping the '\n'; NULL at end of file.
  virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
  // One line without its end; FALSE at end of file with nothing read.
  virtual BOOL ReadString(CString& rString);

  FILE* m_pStream;

 private:
  bool m_bText = true;
};

// A file in memory (used for archives built in memory).
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT nGrowBytes = 1024);
  CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;
  void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  BYTE* Detach();   // caller owns the bytes (free with free())

  BOOL Open(LPCSTR, UINT, CFileException* = NULL) override { return FALSE; }
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  DWORD GetLength() const override { return (DWORD)m_nFileSize; }
  void SetLength(DWORD dwNewLen) override;
  DWORD GetPosition() const override { return (DWORD)m_nPosition; }
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }
  BOOL IsOpen() const override { return TRUE; }

 private:
  void Grow(size_t nNewSize);
  BYTE* m_lpBuffer = nullptr;
  size_t m_nBufferSize = 0;
  size_t m_nFileSize = 0;
  size_t m_nPosition = 0;
  UINT m_nGrowBytes;
  bool m_bAutoDelete = true;
};

// ---- CArchive ----
// The framework's binary layout: little-endian fixed-width numbers; bool and
// int/UINT/long as 4 bytes (Windows long); char/BYTE 1; short/WORD 2;
// float 4; double 8; long long 8; CString with its length prefix. Every read
// is bounded by the file: a short file throws CArchiveException* endOfFile.
class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };
  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const;
  CFile* GetFile() const { return m_pFile; }
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

  UINT Read(void* lpBuf, UINT nMax);                     // bytes read (fewer at the end)
  void EnsureRead(void* lpBuf, UINT nCount);             // throws endOfFile when short
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  void Close();
  void Abort();

  // Text lines: WriteString writes the bytes as they are; ReadString stops at
  // "\n", "\r\n" or "\r" and drops the line end.
  void WriteString(LPCSTR lpsz);
  LPSTR ReadString(LPSTR lpsz, UINT nMax);
  BOOL ReadString(CString& rString);

  void WriteCount(DWORD dwCount);
  DWORD ReadCount();
  // Bytes a loading archive can still read (buffered and left in the file).
  unsigned long long BytesLeft() const;

  // Objects with run-time class information (the framework's tags).
  void WriteObject(const CObject* pOb);
  CObject* ReadObject(const CRuntimeClass* pClass);
  void WriteClass(const CRuntimeClass* pClassRef);
  CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL,
                           UINT* pSchema = NULL, DWORD* pObTag = NULL);

  CArchive& operator<<(BYTE by) { return PutRaw(&by, 1); }
  CArchive& operator<<(char ch) { return PutRaw(&ch, 1); }
  CArchive& operator<<(signed char ch) { return PutRaw(&ch, 1); }
  CArchive& operator<<(WORD w);
  CArchive& operator<<(short w) { return *this << (WORD)w; }
  CArchive& operator<<(int i) { return *this << (DWORD)i; }
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(long l) { return *this << (DWORD)(int32_t)l; }
  CArchive& operator<<(unsigned long l) { return *this << (DWORD)l; }
  CArchive& operator<<(long long ll);
  CArchive& operator<<(unsigned long long ll) { return *this << (long long)ll; }
  CArchive& operator<<(bool b) { return *this << (DWORD)(b ? 1 : 0); }
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(LPCSTR psz) { return *this << CString(psz); }
  CArchive& operator<<(const CObject* pOb) { WriteObject(pOb); return *this; }

  CArchive& operator>>(BYTE& by) { return GetRaw(&by, 1); }
  CArchive& operator>>(char& ch) { return GetRaw(&ch, 1); }
  CArchive& operator>>(signed char& ch) { return GetRaw(&ch, 1); }
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(short& w) { WORD v; *this >> v; w = (short)v; return *this; }
  CArchive& operator>>(int& i) { DWORD v; *this >> v; i = (int)v; return *this; }
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(long& l) { DWORD v; *this >> v; l = (int32_t)v; return *this; }
  CArchive& operator>>(unsigned long& l) { DWORD v; *this >> v; l = v; return *this; }
  CArchive& operator>>(long long& ll);
  CArchive& operator>>(unsigned long long& ll) { long long v; *this >> v; ll = (unsigned long long)v; return *this; }
  CArchive& operator>>(bool& b) { DWORD v; *this >> v; b = v != 0; return *this; }
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  CArchive& operator>>(CString& s);
  CArchive& operator>>(CObject*& pOb) { pOb = ReadObject(NULL); return *this; }

  CString m_strFileName;

 private:
  CArchive& PutRaw(const void* p, UINT n) { Write(p, n); return *this; }
  CArchive& GetRaw(void* p, UINT n) { EnsureRead(p, n); return *this; }
  void FillBuffer(UINT nBytesNeeded);
  void CheckMode(bool wantLoad) const;

  UINT m_nMode;
  CFile* m_pFile;
  std::vector<BYTE> m_buf;
  size_t m_cur = 0;    // next byte in m_buf
  size_t m_max = 0;    // end of valid bytes in m_buf (loading)
  bool m_eof = false;  // the file has no more bytes (loading)
  UINT m_nObjectSchema = (UINT)-1;
  // Object and class maps of the tagged object format.
  std::vector<const void*> m_loadArray;   // index -> object or class (0: NULL)
  std::vector<bool> m_loadIsClass;
  std::map<const void*, DWORD> m_storeMap;
  DWORD m_nMapCount = 1;
};

CArchive& operator<<(CArchive& ar, const SIZE& s);
CArchive& operator<<(CArchive& ar, const POINT& p);
CArchive& operator<<(CArchive& ar, const RECT& r);
CArchive& operator>>(CArchive& ar, SIZE& s);
CArchive& operator>>(CArchive& ar, POINT& p);
CArchive& operator>>(CArchive& ar, RECT& r);
CArchive& operator<<(CArchive& ar, CTime t);
CArchive& operator>>(CArchive& ar, CTime& t);
CArchive& operator<<(CArchive& ar, CTimeSpan t);
CArchive& operator>>(CArchive& ar, CTimeSpan& t);
