// Errors, clocks, threads, the shell and the C runtime routines of the Windows compilers.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "headless.h"
#include "windows.h"

// ---- Errors ----
namespace {
// One value per thread, so a failure on one thread cannot overwrite the code another is about to
// read. Calls in this file set it only on some failures and leave it alone on success, so it means
// something only right after a call that failed and sets it.
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// Several errno values share one Windows code, so the mapping cannot be reversed. A code not
// listed becomes ERROR_INVALID_PARAMETER, which keeps an unknown failure from reading as
// ERROR_SUCCESS.
DWORD KdErrnoToWin32(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// ---- Clocks ----
DWORD GetTickCount() { return (DWORD)GetTickCount64(); }

// The monotonic clock keeps differences valid when the wall clock is set. Nanoseconds are cut, not
// rounded: 2 s and 345678901 ns give 2345. GetTickCount keeps the low 32 bits of this, so it wraps
// after about 49.7 days and its values should be compared by unsigned subtraction.
ULONGLONG GetTickCount64() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (ULONGLONG)ts.tv_sec * 1000ULL + (ULONGLONG)(ts.tv_nsec / 1000000);
}

void Sleep(DWORD milliseconds) {
  // INFINITE is the largest DWORD; taken as a plain number it would end after some 49.7 days, so
  // it gets a loop that never returns.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
void FillSystemTime(LPSYSTEMTIME st, bool local) {
  int ms = 0;
  // Seconds and milliseconds come from one call, so the two cannot belong to different readings of
  // the clock.
  const long long secs = headless::Now(&ms);
  struct tm t;
  memset(&t, 0, sizeof t);
  if (local) {
    headless::LocalTime(secs, t);
  } else {
    const time_t tt = (time_t)secs;
    gmtime_r(&tt, &t);
  }
  // struct tm counts years from 1900 and months from 0, SYSTEMTIME from 0 and 1: March 2024 is
  // held as 124 and 2 and leaves as 2024 and 3. Weekdays need no shift, as both count from Sunday
  // as 0.
  st->wYear = (WORD)(t.tm_year + 1900);
  st->wMonth = (WORD)(t.tm_mon + 1);
  st->wDayOfWeek = (WORD)t.tm_wday;
  st->wDay = (WORD)t.tm_mday;
  st->wHour = (WORD)t.tm_hour;
  st->wMinute = (WORD)t.tm_min;
  st->wSecond = (WORD)t.tm_sec;
  st->wMilliseconds = (WORD)ms;
}
}  // namespace

void GetLocalTime(LPSYSTEMTIME st) { FillSystemTime(st, true); }
void GetSystemTime(LPSYSTEMTIME st) { FillSystemTime(st, false); }

// ---- Shell: recorded, never run ----
HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand) {
  std::string line = "[ShellExecute] ";
  // A null or empty operation is written as "open". Parameters and directory appear only when they
  // are not empty, so the shortest line is the operation and the quoted file.
  line += operation && *operation ? operation : "open";
  line += " \"";
  line += file ? file : "";
  line += "\"";
  if (parameters && *parameters) {
    line += " ";
    line += parameters;
  }
  if (directory && *directory) {
    line += " in \"";
    line += directory;
    line += "\"";
  }
  (void)showCommand;
  headless::OutLine(line);
  return (HINSTANCE)(uintptr_t)42;   // above 32: success
}

UINT WinExec(LPCSTR commandLine, UINT) {
  headless::OutLine(std::string("[WinExec] ") + (commandLine ? commandLine : ""));
  return 33;   // above 31: success
}

// Whatever module is named, NULL included, the answer is the same non-null constant; it serves as
// a token and not as a pointer to read through.
HMODULE GetModuleHandle(LPCSTR) { return (HMODULE)(uintptr_t)0x400000; }

// ---- Threads and events ----
namespace {
enum class Kind { Thread, Event };
// What a thread or event HANDLE points to. The mutex guards signaled and exitCode; kind and
// manualReset are set before the handle is given out and stay fixed, so they are read without it.
// Threads keep the manualReset default: once ended they stay signaled for every later wait.
struct KernelObject {
  Kind kind;
  std::mutex m;
  std::condition_variable cv;
  bool signaled = false;
  bool manualReset = true;
  DWORD exitCode = STILL_ACTIVE;
  std::thread thread;
  // One reference belongs to the handle, and a thread object has a second one for the running
  // thread.
  std::atomic<int> refs{1};
};

void Release(KernelObject* o) {
  if (--o->refs == 0) {
    // Destroying a std::thread that is still joinable ends the process, so it is detached before
    // the delete.
    if (o->thread.joinable()) o->thread.detach();
    delete o;
  }
}

std::atomic<DWORD> g_nextThreadId{1000};
thread_local DWORD t_threadId = 0;
}  // namespace

DWORD GetCurrentThreadId() {
  // Threads not made by CreateThread get their id at the first question; 0 stands for "none yet",
  // which is why the counter starts above it.
  if (t_threadId == 0) t_threadId = g_nextThreadId++;
  return t_threadId;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  if (flags & CREATE_SUSPENDED) {
    SetLastError(ERROR_INVALID_PARAMETER);   // not supported here
    return NULL;
  }
  KernelObject* o = new (std::nothrow) KernelObject;
  if (!o) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  o->kind = Kind::Thread;
  // The id is drawn before the start so that the caller's threadId and GetCurrentThreadId inside
  // the routine agree.
  DWORD id = g_nextThreadId++;
  // Both references must exist before the thread starts: a short routine can reach its Release
  // before this function returns, and with a count of 1 that would free the object while it is
  // still used below.
  o->refs = 2;   // the handle and the running thread
  // A thread the system cannot start (its limit reached, no memory) is a
  // failure to the caller, as CreateThread answers it, never the process's end.
  try {
    o->thread = std::thread([o, start, parameter, id]() {
      t_threadId = id;
      // What the routine lets out ends the thread, never the process: its
      // exit code then says why (memory as ERROR_NOT_ENOUGH_MEMORY).
      DWORD code = ERROR_NOT_ENOUGH_MEMORY;
      try {
        // Assigned only if the routine returns. After std::bad_alloc the code keeps its starting
        // value, which is why that handler is empty.
        code = start(parameter);
      } catch (const std::bad_alloc&) {
      } catch (...) {
        code = ERROR_UNHANDLED_EXCEPTION;
      }
      {
        // The exit code and the signal change under one lock, so whoever sees the thread as ended
        // also reads its final code and not STILL_ACTIVE.
        std::lock_guard<std::mutex> lock(o->m);
        o->exitCode = code;
        o->signaled = true;
      }
      o->cv.notify_all();
      // Has to come last: if the handle is already closed, this frees the object, its mutex and
      // its condition variable.
      Release(o);
    });
  } catch (const std::exception&) {
    // No thread started, so neither reference has an owner; Release would only bring the count
    // from 2 to 1 and leak the object.
    delete o;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  if (threadId) *threadId = id;
  // Nobody joins the thread: waiting goes through signaled and the condition variable, so the
  // std::thread is no longer needed.
  o->thread.detach();
  return (HANDLE)o;
}

// The name is ignored, so two events created with the same name are separate objects. The handle
// holds the only reference.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  KernelObject* o = new KernelObject;
  o->kind = Kind::Event;
  o->manualReset = manualReset != FALSE;
  o->signaled = initialState != FALSE;
  return (HANDLE)o;
}

BOOL SetEvent(HANDLE event) {
  KernelObject* o = (KernelObject*)event;
  if (!o || o->kind != Kind::Event) return FALSE;
  {
    // The lock is needed even for one bool: without it the change could fall between a waiter's
    // test and its sleep, and the notification would be lost.
    std::lock_guard<std::mutex> lock(o->m);
    o->signaled = true;
  }
  // All waiters wake even for an auto-reset event; the first to take the lock clears the signal in
  // WaitForSingleObject, and the others find it false and sleep on. Setting an event twice before
  // any wait still releases just one waiter.
  o->cv.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  KernelObject* o = (KernelObject*)event;
  if (!o || o->kind != Kind::Event) return FALSE;
  std::lock_guard<std::mutex> lock(o->m);
  o->signaled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  KernelObject* o = (KernelObject*)handle;
  if (!o || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(o->m);
  // Tested before sleeping and after each wake, so an object already signaled returns at once, a
  // spurious wake is ignored, and a wait of 0 ms is a plain poll.
  auto ready = [o] { return o->signaled; };
  if (milliseconds == INFINITE)
    o->cv.wait(lock, ready);
  else if (!o->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
    return WAIT_TIMEOUT;
  // Still under the lock that saw the signal, so exactly one waiter consumes an auto-reset event.
  // A timeout has returned before this and changes nothing.
  if (o->kind == Kind::Event && !o->manualReset) o->signaled = false;
  return WAIT_OBJECT_0;
}

// Does not wait: while the routine runs, the answer is TRUE with STILL_ACTIVE as the code.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  KernelObject* o = (KernelObject*)thread;
  if (!o || o->kind != Kind::Thread || !exitCode) return FALSE;
  std::lock_guard<std::mutex> lock(o->m);
  *exitCode = o->exitCode;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Gives up only the handle's reference. A thread still running holds its own, so closing its
  // handle early neither stops it nor frees the object under it.
  Release((KernelObject*)handle);
  return TRUE;
}

// Increment and decrement return the new value, so of several threads counting down just one sees
// 0; InterlockedExchange returns the old one.
LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// ---- C runtime routines ----
int lstrlen(LPCSTR s) { return s ? (int)strlen(s) : 0; }
// A null source counts as empty text here and in lstrcat; the destination must be valid and large
// enough, as its size is not known.
LPSTR lstrcpy(LPSTR dst, LPCSTR src) { return strcpy(dst, src ? src : ""); }
// maxCount includes the terminator: "abcdef" with 4 copies while i < 3 and gives "abc". With
// maxCount 0 or less the buffer is left untouched, not even terminated.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int maxCount) {
  if (!dst || maxCount <= 0) return dst;
  int i = 0;
  for (; src && i < maxCount - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}
LPSTR lstrcat(LPSTR dst, LPCSTR src) { return strcat(dst, src ? src : ""); }
// The sign of strcmp is reduced to -1, 0 or 1, and null compares equal to "".
int lstrcmp(LPCSTR a, LPCSTR b) {
  int r = strcmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
int lstrcmpi(LPCSTR a, LPCSTR b) {
  int r = _stricmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

namespace {
// Folds ASCII letters only and ignores the locale, so bytes from 0x80 up compare as they are.
inline int LowerByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}

int _stricmp(const char* a, const char* b) {
  const unsigned char* p = (const unsigned char*)a;
  const unsigned char* q = (const unsigned char*)b;
  for (;; ++p, ++q) {
    int d = LowerByte(*p) - LowerByte(*q);
    // With d at 0, a zero in p means both strings ended together. If only one ends, d is already
    // non-zero: "abc" against "ab" returns 'c' - 0 = 99.
    if (d != 0 || *p == 0) return d;
  }
}

int _strnicmp(const char* a, const char* b, size_t n) {
  const unsigned char* p = (const unsigned char*)a;
  const unsigned char* q = (const unsigned char*)b;
  for (; n > 0; --n, ++p, ++q) {
    int d = LowerByte(*p) - LowerByte(*q);
    if (d != 0 || *p == 0) return d;
  }
  return 0;
}

int stricmp(const char* a, const char* b) { return _stricmp(a, b); }
int strnicmp(const char* a, const char* b, size_t n) { return _strnicmp(a, b, n); }

// Multibyte (code page 936) comparison ignoring ASCII case; double-byte
// characters compare as units.
int _mbsicmp(const unsigned char* a, const unsigned char* b) {
  for (;;) {
    unsigned ca, cb;
    // A lead byte counts only with a byte after it; a lone one before the terminator is taken as a
    // single byte, so the pointer never steps past the end.
    if (*a >= 0x81 && *a <= 0xFE && a[1]) {
      ca = (a[0] << 8) | a[1];
      a += 2;
    } else {
      // Single bytes move to the high half to rank by first byte alongside double-byte characters:
      // 'A' becomes 0x6100, below 0xB0A1. At the end the pointer stays put and yields 0, which
      // sorts before everything else.
      ca = (unsigned)LowerByte(*a) << 8;
      if (*a) ++a;
    }
    if (*b >= 0x81 && *b <= 0xFE && b[1]) {
      cb = (b[0] << 8) | b[1];
      b += 2;
    } else {
      cb = (unsigned)LowerByte(*b) << 8;
      if (*b) ++b;
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

char* _strupr(char* s) {
  for (unsigned char* p = (unsigned char*)s; p && *p; ++p) {
    // A double-byte character is skipped whole, because its second byte can have the value of an
    // ASCII letter: in B0 61 the 61 must stay, or the character would change.
    if (*p >= 0x81 && *p <= 0xFE && p[1]) {
      ++p;
      continue;
    }
    if (*p >= 'a' && *p <= 'z') *p = (unsigned char)(*p - 32);
  }
  return s;
}

char* _strlwr(char* s) {
  for (unsigned char* p = (unsigned char*)s; p && *p; ++p) {
    if (*p >= 0x81 && *p <= 0xFE && p[1]) {
      ++p;
      continue;
    }
    if (*p >= 'A' && *p <= 'Z') *p = (unsigned char)(*p + 32);
  }
  return s;
}

char* strupr(char* s) { return _strupr(s); }
char* strlwr(char* s) { return _strlwr(s); }

char* _strrev(char* s) {
  if (!s) return s;
  size_t n = strlen(s);
  for (size_t i = 0; i < n / 2; ++i) std::swap(s[i], s[n - 1 - i]);
  return s;
}

// The copy comes from malloc, so the caller releases it with free.
char* _strdup(const char* s) { return s ? strdup(s) : nullptr; }

__int64 _atoi64(const char* s) { return s ? strtoll(s, nullptr, 10) : 0; }

namespace {
// Writes the digits of v, lowest first into tmp and then reversed into buffer, which the caller
// must size. The longest case, 64 bits in base 2, needs 64 places of tmp. A radix outside 2 to 36
// gives empty text.
char* ToRadix(unsigned long long v, bool negative, char* buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  char tmp[72];
  int n = 0;
  // do-while, so that 0 still produces the one digit "0".
  do {
    int d = (int)(v % (unsigned)radix);
    tmp[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    v /= (unsigned)radix;
  } while (v);
  char* p = buffer;
  if (negative) *p++ = '-';
  while (n) *p++ = tmp[--n];
  *p = '\0';
  return buffer;
}
}  // namespace

// As the Windows runtime: a negative value is signed in base 10 only.
char* _itoa(int value, char* buffer, int radix) {
  // Negating in unsigned 64-bit arithmetic avoids overflow for the smallest int: -2147483648
  // becomes 2147483648 and gets its sign from ToRadix. In other bases the 32-bit pattern is
  // written, so -1 in base 16 is "ffffffff".
  if (radix == 10 && value < 0) return ToRadix(0ULL - (unsigned long long)(long long)value, true, buffer, radix);
  return ToRadix((unsigned int)value, false, buffer, radix);
}
char* itoa(int value, char* buffer, int radix) { return _itoa(value, buffer, radix); }
// long is 32 bits on Windows.
char* _ltoa(long value, char* buffer, int radix) { return _itoa((int)(int32_t)value, buffer, radix); }
char* ltoa(long value, char* buffer, int radix) { return _ltoa(value, buffer, radix); }
char* _ultoa(unsigned long value, char* buffer, int radix) { return ToRadix((uint32_t)value, false, buffer, radix); }
char* _i64toa(__int64 value, char* buffer, int radix) {
  if (radix == 10 && value < 0) return ToRadix(0ULL - (unsigned long long)value, true, buffer, radix);
  return ToRadix((unsigned long long)value, false, buffer, radix);
}

// The runtime's _gcvt: %.*g with a three-digit exponent, and a trailing
// point kept ("100." for 100 with 3 digits).
char* _gcvt(double value, int digits, char* buffer) {
  if (!buffer) return buffer;
  if (digits < 1) digits = 1;
  char tmp[512];
  // Formatting in exponent form first yields the exponent after rounding: 9.996 with 3 digits
  // becomes "1.00e+01", so exp10 is 1 and not 0.
  snprintf(tmp, sizeof tmp, "%.*e", digits - 1, value);
  char* e = strchr(tmp, 'e');
  int exp10 = e ? atoi(e + 1) : 0;
  if (exp10 < -1 || exp10 >= digits) {
    // Exponent form: mantissa without trailing zeros, exponent with three digits.
    std::string m(tmp, e ? (size_t)(e - tmp) : strlen(tmp));
    if (m.find('.') != std::string::npos) {
      while (!m.empty() && m.back() == '0') m.pop_back();
    }
    snprintf(buffer, 512, "%se%c%03d", m.c_str(), exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
  } else {
    // Decimals are what remains of the digits after the integer part: 3.14159 with 3 digits has
    // exp10 0 and gets 2, "3.14"; 100 has exp10 2 and gets 0, so the point is added below.
    snprintf(tmp, sizeof tmp, "%.*f", std::max(0, digits - 1 - exp10), value);
    std::string s = tmp;
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
    } else {
      s += '.';
    }
    strcpy(buffer, s.c_str());
  }
  return buffer;
}

int _access(const char* path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  // Mode 0 asks only whether the path exists; bit 2 asks for writing and bit 4 for reading, so 6
  // needs both. The execute right is never tested.
  int m = F_OK;
  if (mode & 2) m |= W_OK;
  if (mode & 4) m |= R_OK;
  return access(KdPath(path).c_str(), m);
}

int _mkdir(const char* path) { return path ? mkdir(KdPath(path).c_str(), 0777) : -1; }
int _rmdir(const char* path) { return path ? rmdir(KdPath(path).c_str()) : -1; }
int _unlink(const char* path) { return path ? unlink(KdPath(path).c_str()) : -1; }
int _isnan(double x) { return std::isnan(x) ? 1 : 0; }
int _finite(double x) { return std::isfinite(x) ? 1 : 0; }

// Cuts the path from both ends: "C:\kd\a.tar.gz" gives "C:", "\kd\", "a.tar" and ".gz". Null
// outputs are skipped; the others must be large enough for their part.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  std::string p = path ? path : "";
  std::string dr, di, fn, ex;
  if (p.size() >= 2 && p[1] == ':') {
    dr = p.substr(0, 2);
    p = p.substr(2);
  }
  size_t slash = p.find_last_of("\\/");
  if (slash != std::string::npos) {
    di = p.substr(0, slash + 1);
    p = p.substr(slash + 1);
  }
  // Searched only after the folder is cut off, so a dot in a folder's name does not start an
  // extension.
  size_t dot = p.rfind('.');
  if (dot != std::string::npos) {
    ex = p.substr(dot);
    p = p.substr(0, dot);
  }
  fn = p;
  if (drive) strcpy(drive, dr.c_str());
  if (dir) strcpy(dir, di.c_str());
  if (fname) strcpy(fname, fn.c_str());
  if (ext) strcpy(ext, ex.c_str());
}

// Joins what _splitpath separates, adding a colon, backslash or dot only where one is lacking:
// "C", "\kd", "a", "txt" give "C:\kd\a.txt". Only the first character of drive is used.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  std::string r;
  if (drive && *drive) {
    r += drive[0];
    r += ':';
  }
  if (dir && *dir) {
    r += dir;
    if (r.back() != '\\' && r.back() != '/') r += '\\';
  }
  if (fname) r += fname;
  if (ext && *ext) {
    if (*ext != '.') r += '.';
    r += ext;
  }
  // Copied out at the end, so path may be the same buffer as one of the parts.
  strcpy(path, r.c_str());
}
