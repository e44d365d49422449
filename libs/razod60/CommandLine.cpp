/*
 * Formats printf-style arguments into a string, which is printed through acutPrintf or, by
 * PrintedText, handed back to the caller. The printing functions come from one macro and share
 * Print, so they differ in name alone.
 */
#include "CommandLine.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "acedads.h"

namespace {

std::string Formatted(const char* format, va_list ap) {
  if (format == nullptr) return std::string();
  va_list again;
  // The measuring pass uses up ap, so the writing pass needs a copy taken beforehand.
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  std::string s;
  if (n > 0) {
    s.resize((size_t)n + 1);
    std::vsnprintf(&s[0], s.size(), format, again);
    s.resize((size_t)n);
  }
  va_end(again);
  return s;
}

// The one print of these kinds.
void Print(const char* format, va_list ap) {
  const std::string text = Formatted(format, ap);
  // Passed as an argument to "%s", so a percent sign in the finished text is not formatted a
  // second time.
  if (!text.empty()) acutPrintf("%s", text.c_str());
}

}  // namespace

#define KD_PRINT_KIND(name)        \
  void name(const char* format, ...) { \
    va_list ap;                    \
    va_start(ap, format);          \
    Print(format, ap);             \
    va_end(ap);                    \
  }

KD_PRINT_KIND(TellNote)
KD_PRINT_KIND(TellProgress)
KD_PRINT_KIND(TellResult)
KD_PRINT_KIND(TellPrompt)

CString PrintedText(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = Formatted(format, ap);
  va_end(ap);
  return CString(text.c_str());
}
