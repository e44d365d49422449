/*
 * Checks the number-text, list-search and command helpers against fixed inputs; the command test
 * reads the recorded text back through the headless capture.
 */
#include "vuruve60.h"

#include <gtest/gtest.h>

#include "headless.h"

TEST(StrTrim0, TrimsZerosThenPoint) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"10.050", "10.05"},
      {"-0.000", "-0"}, {"3.", "3"},    {"", ""},       {"0.100", "0.1"},
  };
  for (const Case& c : cases) EXPECT_STREQ((LPCTSTR)StrTrim0(c.in), c.out) << c.in;
}

TEST(StrArrFindStr, FindsFromStartWithCaseRule) {
  CStringArray a;
  a.Add("KD_RZ_LK");
  a.Add("0");
  a.Add("kd_rz_lk");
  EXPECT_EQ(StrArrFindStr(a, "KD_RZ_LK"), 0);
  // Start 1 skips the exact match at 0, and entry 2 differs in case, so the exact search finds
  // nothing.
  EXPECT_EQ(StrArrFindStr(a, "KD_RZ_LK", 1), -1);
  EXPECT_EQ(StrArrFindStr(a, "KD_RZ_LK", 1, true), 2);
  EXPECT_EQ(StrArrFindStr(a, "missing"), -1);
  EXPECT_EQ(StrArrFindStr(CStringArray(), "0"), -1);
}

TEST(IsNumStr, AcceptsOnlyDecimalNumbers) {
  struct Case { const char* in; bool ok; } cases[] = {
      {"100081", true}, {"-1.5", true}, {"+3", true}, {"0.", true},
      {"", false},      {"-", false},   {"1.2.3", false}, {"12a", false}, {"1 2", false},
      {"\xD6\xD0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNumStr(c.in), c.ok) << c.in;
}

TEST(CmdExec, RecordsWithoutRunning) {
  headless::BeginCapture();
  BOOL ok = CmdExec("notepad.exe C:\\tmp\\a.txt");
  // Ending the capture hands back the text, so this has to come before the search in it.
  std::string out = headless::EndCapture();
  EXPECT_TRUE(ok);
  EXPECT_NE(out.find("notepad.exe"), std::string::npos);
  // Trimming leaves an empty text, which is refused before WinExec is reached.
  EXPECT_FALSE(CmdExec("   "));
}
