// Windows types and the Win32 calls the system uses, on Linux.
//
// Types keep their Windows widths (LP64 here): BOOL, LONG, DWORD and ULONG are
// 32 bits; the *_PTR types, WPARAM, LPARAM and LRESULT are 64 bits; handles are
// opaque pointers. TCHAR is char (multibyte build; texts are GBK).
//
// Paths: the system builds paths with backslashes, in GBK. Every routine here
// that opens, creates or removes a file turns its path into the file system's
// once, with KdPath; paths handed back are turned back with KdSystemPath.
//
// Registry: a file-backed substitute (see RegSetStorageFile).
// Window messages and user-interface constants join from winuser.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// ---- Basic types ----
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// A fixed type, since unsigned long is 64 bits under LP64: structures written to files and 32-bit
// wraparound depend on this width.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// Four bytes on Linux against two on Windows, so UTF-16 data cannot be read through this type.
typedef wchar_t WCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// Being a typedef and not a keyword, it cannot be combined as "unsigned __int64"; UINT64 or
// ULONGLONG serves there.
typedef int64_t __int64;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t LONG64;
typedef uint64_t DWORD64;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef UINT* PUINT;
typedef UINT* LPUINT;
typedef int* LPINT;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD LCID;
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;

typedef char TCHAR;
typedef unsigned char TBYTE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* PSTR;
typedef const char* PCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef char* PTSTR;
typedef const char* PCTSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;

#ifndef _T
// No L prefix is added, so a literal keeps its char type and fits LPCTSTR.
#define _T(x) x
#endif
#ifndef TEXT
#define TEXT(x) x
#endif
#ifndef _TEXT
#define _TEXT(x) x
#endif

#ifndef VOID
#define VOID void
#endif
#define CONST const
#define WINAPI
#define APIENTRY
#define CALLBACK
#define PASCAL
#define FAR
#define NEAR
#define __stdcall
#define __cdecl
#ifndef __declspec
#define __declspec(x)
#endif
#define DECLSPEC_IMPORT
#define UNREFERENCED_PARAMETER(p) ((void)(p))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define MAX_PATH 260
#define _MAX_PATH 260
// Room for a letter, a colon and the terminator; these sizes count bytes, the terminator among
// them.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#define INFINITE 0xFFFFFFFFu
// All bits set, not null: a handle from a routine that fails with this value must be compared with
// it, as a null test would take the failure for success.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Every bit is set, FILE_ATTRIBUTE_DIRECTORY included, so compare with this value before testing
// single bits; otherwise a failed query looks like a folder.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// ---- Handles (opaque pointers) ----
#define KD_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Each such line makes a struct of its own, so passing an HMENU where an HWND is expected does not
// compile, while either still converts to the untyped HANDLE.
KD_DECLARE_HANDLE(HWND);
KD_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
KD_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
KD_DECLARE_HANDLE(HMENU);
KD_DECLARE_HANDLE(HICON);
// The same type as HICON, so two overloads that differ only in these would be one function
// declared twice.
typedef HICON HCURSOR;
KD_DECLARE_HANDLE(HBITMAP);
KD_DECLARE_HANDLE(HFONT);
KD_DECLARE_HANDLE(HBRUSH);
KD_DECLARE_HANDLE(HPEN);
KD_DECLARE_HANDLE(HRGN);
KD_DECLARE_HANDLE(HPALETTE);
KD_DECLARE_HANDLE(HDC);
KD_DECLARE_HANDLE(HGLRC);
KD_DECLARE_HANDLE(HACCEL);
KD_DECLARE_HANDLE(HRSRC);
KD_DECLARE_HANDLE(HIMAGELIST);
KD_DECLARE_HANDLE(HTREEITEM);
KD_DECLARE_HANDLE(HDROP);
KD_DECLARE_HANDLE(HHOOK);
KD_DECLARE_HANDLE(HMONITOR);
// An untyped pointer: pens, brushes, fonts and bitmaps convert to it by themselves, but going back
// to the exact type needs a cast in C++.
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

// ---- Word and colour macros ----
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// Both halves are cut to 16 bits before joining, so a negative low half does not spill into the
// high one: MAKELONG(-2, 3) is 0x0003FFFE.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// The step through DWORD stops sign extension to 64 bits: MAKELONG(0, 0x8000) is a negative LONG,
// yet the result is 0x80000000 and not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short brings back the sign that LOWORD drops: a low word of 0xFFF6 gives -10, where
// LOWORD alone gives 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Red takes the lowest byte: RGB(1, 2, 3) is 0x00030201. In memory on a little-endian machine this
// is the reverse of RGBQUAD, which starts with blue.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The cast to WORD drops blue before the shift: 0x030201 becomes 0x0201, then 2.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// No min/max macros (they would break the standard headers): use std::min/max.

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// The sign bit alone decides, so S_FALSE (1) counts as success; a test for equality with S_OK
// would treat it otherwise.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// As a 64-bit long the constant is positive; the cast makes it the negative 32-bit value an
// HRESULT holds. Without it a comparison with an HRESULT could not match.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_NOTIMPL ((HRESULT)0x80004001L)

// The pointer carries a 16-bit number and no address, so a routine given one must test
// IS_INTRESOURCE before reading it as text. A null pointer passes that test too.
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// ---- Geometry structures ----
typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagPOINTS { SHORT x; SHORT y; } POINTS;

// ---- Times ----
typedef struct _SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
// The two halves join as ((ULONGLONG)high << 32) | low. Casting the structure's address to a
// 64-bit pointer is not equivalent, as it is aligned to 4 bytes only.
typedef struct _FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;

// Milliseconds in 32 bits wrap after about 49.7 days. Unsigned subtraction of two readings
// survives one wrap: from 0xFFFFFFFB to 5 gives 10; comparing the readings directly does not.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);

// ---- Errors ----
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_UNHANDLED_EXCEPTION 574L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_BADKEY 1010L
#define ERROR_KEY_DELETED 1018L

DWORD GetLastError();
void SetLastError(DWORD error);
// The Win32 error code for a C library errno value.
DWORD KdErrnoToWin32(int err);

// ---- Registry (file-backed substitute) ----
typedef LONG LSTATUS;
typedef DWORD REGSAM;
// The cast to LONG sign-extends the value, giving 0xFFFFFFFF80000000 here. These roots are numbers
// shaped as handles: compare them with the macros and do not dereference them.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
// The low bits join KEY_QUERY_VALUE (1), KEY_ENUMERATE_SUB_KEYS (8) and KEY_NOTIFY (0x10);
// KEY_WRITE likewise joins KEY_SET_VALUE and KEY_CREATE_SUB_KEY.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// The registry lives in one file (UTF-8 text, written back after each change).
// Its path: RegSetStorageFile, else env KDTAMBER_REGISTRY, else
// $XDG_CONFIG_HOME/kdtamber/registry.txt (~/.config/kdtamber/registry.txt).
void RegSetStorageFile(const std::string& path);
std::string RegGetStorageFile();

// The Reg routines return their error code themselves, with ERROR_SUCCESS as 0, so a result used
// as a condition is true on failure, the opposite of the BOOL routines.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR cls, DWORD options,
                    REGSAM sam, LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition);
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
// In the Win32 contract cbData goes in as the buffer's size in bytes and comes back as the data's
// size, so it must be set again before each call.
LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD cbData);
// For REG_SZ the Win32 contract counts the terminator in cbData: "abc" is passed with 4.
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD cbData);
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
LONG RegDeleteValue(HKEY key, LPCSTR name);
// In the Win32 contract cchName is both capacity and resulting length, so a loop over index resets
// it each time; RegEnumKey takes the capacity by value.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved,
                  LPSTR cls, LPDWORD cchClass, PFILETIME lastWrite);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD cchName);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD cbData);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);

// ---- Files and folders ----
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080

// The system's path (GBK, backslashes) as the file system takes it: '\\'
// becomes '/' (a GBK trail byte 0x5C stays) and the text becomes UTF-8.
// Called once, where the path meets the file system: never on its result.
std::string KdPath(const char* path);
// A file-system path (UTF-8) as the system holds it (GBK); unchanged when it
// has characters outside GBK.
std::string KdSystemPath(const std::string& path);

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);   // ends with '/'
// The buffer comes before its size here, whereas GetTempPath and GetCurrentDirectory take the size
// first.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
DWORD GetFileAttributes(LPCSTR path);
BOOL PathFileExists(LPCSTR path);
BOOL CopyFile(LPCSTR existing, LPCSTR newFile, BOOL failIfExists);
BOOL DeleteFile(LPCSTR path);
BOOL MoveFile(LPCSTR existing, LPCSTR newFile);
BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES sa);
BOOL RemoveDirectory(LPCSTR path);

typedef struct _WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The size is high * 2^32 + low: 5 GiB (5368709120 bytes) is high 1 and low 1073741824. Reading
  // the low half alone is wrong from 4 GiB on.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  // By the Win32 contract this is the bare name, so the caller joins the searched folder to it
  // before opening the file.
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATA, *PWIN32_FIND_DATA, *LPWIN32_FIND_DATA;
// Pattern: a folder and a last component with '*' and '?' wildcards.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
// FindFirstFile has already delivered the first match, so a loop must use the data before calling
// this, as do/while does.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

// ---- INI files (GBK text; section and key names case-insensitive) ----
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                              LPSTR buffer, DWORD size, LPCSTR fileName);
// The result is unsigned: a defaultValue of -1 returned through it reads as 4294967295 until cast
// back to int.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// In the Win32 contract a null value removes the key and a null key removes the whole section, so
// a null passed by mistake loses settings.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// ---- Shell: recorded to standard output, never runs anything ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
HINSTANCE ShellExecute(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, INT showCommand);
UINT WinExec(LPCSTR commandLine, UINT showCommand);

// ---- Modules ----
HMODULE GetModuleHandle(LPCSTR name);

// ---- Threads and synchronisation (real threads) ----
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID);
#define WAIT_OBJECT_0 0x00000000L
// WAIT_OBJECT_0 is 0, so a successful wait reads as false; compare results with these constants by
// name.
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
// A thread that itself returns 259 cannot be told from a running one by its exit code; waiting on
// its handle with a timeout of 0 can tell.
#define STILL_ACTIVE 259L
#define CREATE_SUSPENDED 0x00000004
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// In the Win32 contract a manual-reset event stays set until ResetEvent, while an automatic one
// lets a single waiter through and clears itself.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
BOOL CloseHandle(HANDLE handle);
DWORD GetCurrentThreadId();
// Win32 returns the new value here and from InterlockedDecrement, but the old one from
// InterlockedExchange; a count dropping from 1 thus gives 0 to its last owner.
LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);

// ---- C runtime routines of the Windows compilers ----
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// In the Win32 contract maxCount includes the terminator: 4 with "abcdef" stores "abc", where
// strncpy would store four letters and no terminator.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int maxCount);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, size_t n);
// A GBK trail byte can have the value of an ASCII letter, so case may be folded only character by
// character, not byte by byte.
int _mbsicmp(const unsigned char* a, const unsigned char* b);
char* _strupr(char* s);
char* _strlwr(char* s);
char* strupr(char* s);
char* strlwr(char* s);
char* _strrev(char* s);
char* _strdup(const char* s);
__int64 _atoi64(const char* s);
// No buffer size is passed, so the caller provides for the longest text: 33 bytes in radix 2, 12
// in radix 10 (-2147483648 and its terminator).
char* _itoa(int value, char* buffer, int radix);
char* itoa(int value, char* buffer, int radix);
// long has 64 bits here, so buffers sized for Windows are too small: radix 10 can need 21 bytes
// and radix 2 needs 65.
char* _ltoa(long value, char* buffer, int radix);
char* ltoa(long value, char* buffer, int radix);
char* _ultoa(unsigned long value, char* buffer, int radix);
char* _i64toa(__int64 value, char* buffer, int radix);
char* _gcvt(double value, int digits, char* buffer);
int _access(const char* path, int mode);
int _mkdir(const char* path);
int _rmdir(const char* path);
int _unlink(const char* path);
int _isnan(double x);
int _finite(double x);
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
// The C routine returns the full length wanted and terminates what fits: size 4 with "abcdef"
// stores "abc" and returns 6. Truncation shows as a result not below the size, not as -1.
#define _snprintf snprintf
#define _vsnprintf vsnprintf
#define _strtoi64 strtoll
#define _strtoui64 strtoull

// ---- Device-independent bitmaps ----
#ifndef BI_RGB
#define BI_RGB 0L
#pragma pack(push, 2)
// The packing puts bfSize at offset 2 and makes the structure 14 bytes, as bitmap files have it;
// natural alignment would give 16 and shift every later field.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // By the bitmap format a positive height means rows stored bottom first, a negative one top
  // first, so take the absolute value before computing sizes.
  LONG biHeight;
  WORD biPlanes;
  // Rows are padded to 4 bytes: ((width * bits + 31) / 32) * 4, so 5 pixels of 24 bits take 16
  // bytes, not 15.
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first entry of a table that runs on past the structure: 256 colours need 40 + 256 * 4 =
  // 1064 bytes, more than sizeof(BITMAPINFO).
  RGBQUAD bmiColors[1];
} BITMAPINFO;
typedef struct tagPALETTEENTRY {
  // Red comes first, unlike RGBQUAD, so entries are converted field by field and not copied as
  // memory.
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;
#endif
#define DIB_RGB_COLORS 0

#if __has_include("winuser.h")
#include "winuser.h"
#endif
