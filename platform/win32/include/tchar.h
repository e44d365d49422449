// Generic-text mappings of the multibyte build: TCHAR is char.
#pragma once
#include "windows.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define _tcslen strlen
#define _tcscpy strcpy
// The count is in bytes: a source of that length or more leaves no terminator, and the cut can
// fall between the two bytes of a GBK character.
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcsncat strncat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
// Bytes are searched, not characters, so looking for a backslash can hit a GBK trail byte 0x5C.
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcsspn strspn
#define _tcscspn strcspn
#define _tcspbrk strpbrk
#define _tcstok strtok
#define _tcsdup _strdup
#define _tcsupr _strupr
#define _tcslwr _strlwr
#define _tcstod strtod
#define _tcstol strtol
#define _tcstoul strtoul
#define _ttoi atoi
#define _ttol atol
#define _tstoi atoi
#define _tstof atof
#define _ttof atof
#define _ttoi64 _atoi64
#define _itot _itoa
#define _ltot _ltoa
#define _stprintf sprintf
#define _sntprintf snprintf
#define _vstprintf vsprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _stscanf sscanf
#define _tfopen fopen
// The is* routines take an unsigned char value or EOF: a GBK byte held in a signed char needs a
// cast first.
#define _istspace isspace
#define _istdigit isdigit
#define _istalpha isalpha
#define _istalnum isalnum
#define _totupper toupper
#define _totlower tolower
#define _taccess _access
#define _tmkdir _mkdir
#define _tremove remove
#define _trename rename
