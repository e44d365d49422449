/*
 * Checks CString formatting, searching, editing, buffer access and the string resource table
 * against fixed expected results. F and ViaFormatV reach the formatter through the typed template
 * and through a va_list, and Hex shows the bytes so that GBK text can be compared exactly. Many
 * inputs hold two-byte characters whose trail byte equals an ASCII character, which a plain byte
 * search would match. The resource test writes to a table shared by the whole process, so its ids
 * must not clash with those of other tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "afx.h"

namespace {

std::string Hex(const CString& s) {
  std::string r;
  char buf[4];
  for (int i = 0; i < s.GetLength(); ++i) {
    // The cast keeps each byte at two digits, which fit buf with the terminator; a signed 0xD5
    // would be widened and print as FFFFFFD5.
    snprintf(buf, sizeof buf, "%02X", (unsigned char)s[i]);
    r += buf;
  }
  return r;
}

// The result is copied through a C string, so it would end at the first zero byte.
template <typename... Args>
std::string F(const char* fmt, Args... args) {
  CString s;
  s.Format(fmt, args...);
  return std::string((LPCTSTR)s);
}

// These are plain C variadic arguments without type capture, so strings must be passed as char
// pointers.
std::string ViaFormatV(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  CString s;
  s.FormatV(fmt, ap);
  va_end(ap);
  return std::string((LPCTSTR)s);
}

TEST(StringFormat, IntegerConversionsReadWindowsWidths) {
  EXPECT_EQ(F("%d|%i|%u|%x|%X|%o|%c|%s", -5, 7, -1, 255, 255, 8, 'A', "str"),
            "-5|7|4294967295|ff|FF|10|A|str");
  // long is 32 bits on Windows: a 64-bit Linux long is read as its low half.
  EXPECT_EQ(F("%ld %lu", (long)-3, (unsigned long)0x100000005UL), "-3 5");
  // The low 32 bits of 0x1FFFFFFFF are all ones, which reads as -1.
  EXPECT_EQ(F("%d", (long long)0x1FFFFFFFFLL), "-1");
  EXPECT_EQ(F("%I64d %I64u %lld", 1LL << 40, ~0ULL, -(1LL << 40)),
            "1099511627776 18446744073709551615 -1099511627776");
  // Only 16 bits are kept: 70000 - 65536 = 4464.
  EXPECT_EQ(F("%hd", 70000), "4464");
  EXPECT_EQ(F("%05d|%+d|% d|%-4d|%#x|%#o|%.3d", -42, 5, 5, 7, 255, 8, 7), "-0042|+5| 5|7   |0xff|010|007");
  // Each star takes its number from the argument before the value: width 5 for 42, width 4 for 1,
  // precision 2 for 3.14159.
  EXPECT_EQ(F("%*d|%-*d|%.*f", 5, 42, 4, 1, 2, 3.14159), "   42|1   |3.14");
}

TEST(StringFormat, StringsAndCStringArguments) {
  CString name("abc");
  EXPECT_EQ(F("%s-%s", name, "x"), "abc-x");
  EXPECT_EQ(F("%-8s|%8s|%.2s", "ab", "cd", "xyz"), "ab      |      cd|xy");
  // The cast makes this a string argument; kdfmt::Make would file a bare nullptr under Ptr.
  EXPECT_EQ(F("%s", (const char*)nullptr), "(null)");
  EXPECT_EQ(F("100%% %s", std::string("done")), "100% done");
  // The format may be the string being formatted.
  CString self("v=%d");
  // The format pointer refers to this string's own bytes, so the result must be complete before
  // they are overwritten.
  self.Format(self, 3);
  EXPECT_EQ(std::string(self), "v=3");
  CString appended("a");
  appended.AppendFormat("%d%s", 1, name);
  EXPECT_EQ(std::string(appended), "a1abc");
  EXPECT_EQ(ViaFormatV("%d %ld %s %.1f %I64d", 1, 2L, "s", 0.25, 1LL << 33), "1 2 s 0.3 8589934592");
}

TEST(StringFormat, FloatingPointAsTheWindowsRuntime) {
  // Rounding works on 17 significant digits. 0.125 is an exact half and gives 0.13, while 2.675 is
  // stored as about 2.6749999999999998 and gives 2.67.
  struct Case {
    const char* fmt;
    double v;
    const char* want;
  } cases[] = {
      {"%f", 1.5, "1.500000"},
      {"%5.2f", 3.14159, " 3.14"},
      {"%06.3f", 3.14159, "03.142"},
      {"%.3f", -0.0004, "-0.000"},
      {"%f", -0.0, "-0.000000"},
      {"%e", 1.5, "1.500000e+000"},
      {"%E", 12345.678, "1.234568E+004"},
      {"%.2e", 0.000123456, "1.23e-004"},
      {"%e", 0.0, "0.000000e+000"},
      {"%g", 1e-5, "1e-005"},
      {"%G", 1e20, "1E+020"},
      {"%g", 100000.0, "100000"},
      {"%g", 1e6, "1e+006"},
      {"%g", 0.0001, "0.0001"},
      {"%g", 2.5, "2.5"},
      {"%#g", 2.5, "2.50000"},
      {"%lf", 2.0, "2.000000"},
      // Halves round away from zero on the decimal digits.
      {"%.0f", 2.5, "3"},
      {"%.0f", 0.5, "1"},
      {"%.2f", 0.125, "0.13"},
      {"%.1f", 0.25, "0.3"},
      {"%.2f", 0.005, "0.01"},
      {"%.2f", 9.996, "10.00"},
      // Below the half in binary stays below.
      {"%.2f", 2.675, "2.67"},
      {"%.2f", 1e-3, "0.00"},
      {"%.3f", 123456789.0, "123456789.000"},
      // Beyond 17 significant digits the runtime prints zeros.
      {"%.20f", 0.1, "0.10000000000000001000"},
      {"%f", 1e23, "99999999999999992000000.000000"},
  };
  // The format and value are added to the message because a failure would not otherwise show which
  // row it came from.
  for (const Case& c : cases) EXPECT_EQ(F(c.fmt, c.v), c.want) << c.fmt << " " << c.v;
}

TEST(StringFormat, InfinityAndNanInTheRuntimeForm) {
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(F("%f", inf), "1.#INF00");
  EXPECT_EQ(F("%f", -inf), "-1.#INF00");
  EXPECT_EQ(F("%.2f", inf), "1.#J");
  EXPECT_EQ(F("%g", inf), "1.#INF");
  EXPECT_EQ(F("%f", std::numeric_limits<double>::quiet_NaN()), "1.#QNAN0");
  EXPECT_EQ(F("%f", -std::numeric_limits<double>::quiet_NaN()), "-1.#IND00");
}

// GBK characters whose trail byte is an ASCII '\\' (0x5C) or '|' (0x7C).
const char kTrail5C[] = "\xD5\x5C";
const char kTrail7C[] = "\xB0\x7C";

TEST(StringSearch, TrailBytesAreNeverAsciiCharacters) {
  CString s = CString("A") + kTrail5C + "\\B";   // bytes: 41 D5 5C 5C 42
  EXPECT_EQ(s.GetLength(), 5);
  // Index 2 is also 5C, but it is the trail byte of the character at 1; the real backslash is at
  // 3.
  EXPECT_EQ(s.Find('\\'), 3);
  EXPECT_EQ(s.Find("\\"), 3);
  EXPECT_EQ(s.Find("\\", 1), 3);
  EXPECT_EQ(s.ReverseFind('\\'), 3);
  EXPECT_EQ(s.FindOneOf("|\\"), 3);
  EXPECT_EQ(s.Find(kTrail5C), 1);

  CString r = s;
  EXPECT_EQ(r.Replace("\\", "/"), 1);
  EXPECT_EQ(Hex(r), "41D55C2F42");
  r = s;
  EXPECT_EQ(r.Replace('\\', '/'), 1);
  EXPECT_EQ(Hex(r), "41D55C2F42");
  r = s;
  EXPECT_EQ(r.Remove('\\'), 1);
  EXPECT_EQ(Hex(r), "41D55C42");

  CString t = CString(kTrail7C) + "|x||" + kTrail7C;
  int pos = 0;
  std::vector<std::string> tokens;
  // pos is tested after each call: the last token sets it to 9 in this 8-byte string, and only the
  // call after that gives -1. Runs of '|' yield no empty tokens.
  for (CString tok = t.Tokenize("|", pos); pos != -1; tok = t.Tokenize("|", pos)) tokens.push_back((LPCTSTR)tok);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], kTrail7C);
  EXPECT_EQ(tokens[1], "x");
  EXPECT_EQ(tokens[2], kTrail7C);

  CString trail = CString("ab") + kTrail5C;
  // The final 5C belongs to D5 5C, so nothing may be trimmed.
  EXPECT_EQ(trail.TrimRight('\\').GetLength(), 4);
  EXPECT_EQ(trail.SpanExcluding("\\"), trail);
}

TEST(StringSearch, FindAndTokenizeEdges) {
  CString s("abcabc");
  EXPECT_EQ(s.Find('c', 3), 5);
  EXPECT_EQ(s.Find('c', 6), -1);
  // A negative start counts as 0, so the first 'c' is found.
  EXPECT_EQ(s.Find('c', -4), 2);
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.Find("bc", 2), 4);
  EXPECT_EQ(s.Find("x"), -1);
  EXPECT_EQ(s.FindOneOf("xc"), 2);

  CString t("%First Second#Third");
  int pos = 0;
  EXPECT_EQ(std::string(t.Tokenize("% #", pos)), "First");
  EXPECT_EQ(std::string(t.Tokenize("% #", pos)), "Second");
  EXPECT_EQ(std::string(t.Tokenize("% #", pos)), "Third");
  // The third token left pos at 20, one past the length of 19, so this call only reports the end.
  EXPECT_EQ(std::string(t.Tokenize("% #", pos)), "");
  EXPECT_EQ(pos, -1);
  pos = 0;
  CString onlyDelims(";;;");
  EXPECT_TRUE(onlyDelims.Tokenize(";", pos).IsEmpty());
  EXPECT_EQ(pos, -1);
}

TEST(StringEdit, ExtractionClampsItsArguments) {
  CString s("hello");
  EXPECT_EQ(std::string(s.Mid(1, 3)), "ell");
  // The start is raised to 0 but the count stays 3.
  EXPECT_EQ(std::string(s.Mid(-2, 3)), "hel");
  EXPECT_EQ(std::string(s.Mid(3, 100)), "lo");
  EXPECT_EQ(std::string(s.Mid(3)), "lo");
  EXPECT_EQ(std::string(s.Mid(9)), "");
  EXPECT_EQ(std::string(s.Mid(2, -1)), "");
  EXPECT_EQ(std::string(s.Mid(1, 0x7FFFFFFF)), "ello");
  EXPECT_EQ(std::string(s.Left(-1)), "");
  EXPECT_EQ(std::string(s.Left(2)), "he");
  EXPECT_EQ(std::string(s.Left(99)), "hello");
  EXPECT_EQ(std::string(s.Right(2)), "lo");
  EXPECT_EQ(std::string(s.Right(99)), "hello");
  EXPECT_EQ(std::string(s.SpanIncluding("leh")), "hell");
  EXPECT_EQ(std::string(s.SpanExcluding("lo")), "he");
}

TEST(StringEdit, TrimCaseReverseInsertDelete) {
  CString s(" \t ab c \r\n");
  // Trimming changes the object in place, so each check works on its own copy of s.
  EXPECT_EQ(std::string(CString(s).Trim()), "ab c");
  EXPECT_EQ(std::string(CString(s).TrimLeft()), "ab c \r\n");
  EXPECT_EQ(std::string(CString(s).TrimRight()), " \t ab c");
  EXPECT_EQ(std::string(CString("xxaxx").Trim('x')), "a");
  EXPECT_EQ(std::string(CString("abcba").Trim("ab")), "c");
  EXPECT_EQ(std::string(CString("   ").Trim()), "");

  // Case changes touch ASCII letters only, not the trail byte 0x61 of a GBK character.
  CString mixed = CString("ab") + "\xB0\x61" + "Z";
  EXPECT_EQ(Hex(CString(mixed).MakeUpper()), "4142B0615A");
  EXPECT_EQ(Hex(CString(mixed).MakeLower()), "6162B0617A");
  // The literal is split because 'b' is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(Hex(CString("a\xB0\xA1" "b").MakeReverse()), "62B0A161");
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
  EXPECT_NE(CString("\xB0\x41").CompareNoCase("\xB0\x61"), 0);
  EXPECT_GT(CString("b").Compare("a"), 0);
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE(CString("a") == "a");
  EXPECT_TRUE("b" != CString("a"));

  CString e("abc");
  EXPECT_EQ(e.Insert(1, "XY"), 5);
  EXPECT_EQ(e.Insert(99, '!'), 6);
  EXPECT_EQ(e.Insert(-3, '<'), 7);
  EXPECT_EQ(std::string(e), "<aXYbc!");
  // "<aXYbc!" loses three bytes from index 1 and becomes "<bc!"; the next call clamps its count
  // and leaves "<b".
  EXPECT_EQ(e.Delete(1, 3), 4);
  EXPECT_EQ(e.Delete(2, 99), 2);
  EXPECT_EQ(e.Delete(9, 1), 2);
  EXPECT_EQ(std::string(e), "<b");
}

TEST(StringBuffer, GetBufferAndReleaseBuffer) {
  CString s("abc");
  char* p = s.GetBuffer(10);
  strcpy(p, "hello wor");
  // The explicit length wins over the terminator, so the rest of the copied text is dropped.
  s.ReleaseBuffer(5);
  EXPECT_EQ(std::string(s), "hello");
  // Asking for 0 keeps the five bytes, so one can be edited in place.
  p = s.GetBuffer(0);
  p[0] = 'j';
  s.ReleaseBuffer();
  EXPECT_EQ(std::string(s), "jello");
  p = s.GetBufferSetLength(2);
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_EQ(std::string(s), "je");
  CString repeated('-', 3), counted("abcdef", 2);
  EXPECT_EQ(std::string(repeated + counted), "---ab");
}

TEST(StringResources, LoadStringAndSubStrings) {
  AfxSetResourceString(61001, "Hello %1 and %2");
  CString s;
  EXPECT_TRUE(s.LoadString(61001));
  // The unknown id must also clear the text that the line above loaded.
  EXPECT_FALSE(s.LoadString(61002));
  EXPECT_TRUE(s.IsEmpty());
  AfxSetResourceString(61003, "res");
  // The pointer carries the id itself, and the constructor loads the string instead of reading
  // from that address.
  EXPECT_EQ(std::string(CString(MAKEINTRESOURCE(61003))), "res");
  AfxFormatString2(s, 61001, "A", "B");
  EXPECT_EQ(std::string(s), "Hello A and B");
  CString part;
  std::string full = std::string("a|") + kTrail7C + "|c";
  EXPECT_TRUE(AfxExtractSubString(part, full.c_str(), 1, '|'));
  EXPECT_EQ(std::string(part), kTrail7C);
  EXPECT_TRUE(AfxExtractSubString(part, full.c_str(), 2, '|'));
  EXPECT_EQ(std::string(part), "c");
  // The string has fields 0 to 2; the 7C inside the two-byte character does not separate.
  EXPECT_FALSE(AfxExtractSubString(part, full.c_str(), 3, '|'));
}

}  // namespace
