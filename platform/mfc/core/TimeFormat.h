// strftime of the Microsoft C runtime in its "C" locale, shared by CTime and
// COleDateTime (glibc's %c, %x and %X differ, and '#' is not glibc's).
#pragma once
#include <ctime>
#include <string>

// tm fields as the C library's (tm_year since 1900, tm_mon 0-11, tm_wday 0 = Sunday,
// tm_yday 0-365). Unknown codes print nothing.
std::string KdStrftime(const char* format, const struct tm& t);
