/*
 * Tests and reshapes plain texts and hands a trimmed command line to WinExec, with no state kept
 * between calls.
 */
#include "vuruve60.h"

CString StrTrim0(CString text) {
  // Without this check a whole number would lose its zeros too: "100" would become "1".
  if (text.Find('.') < 0) return text;
  int n = text.GetLength();
  while (n > 0 && text[n - 1] == '0') --n;
  if (n > 0 && text[n - 1] == '.') --n;
  return text.Left(n);
}

int StrArrFindStr(const CStringArray& list, CString text, int start, bool noCase) {
  if (start < 0) start = 0;
  for (INT_PTR i = start; i < list.GetSize(); ++i) {
    const CString& item = list.GetAt(i);
    if (noCase ? item.CompareNoCase(text) == 0 : item.Compare(text) == 0) return (int)i;
  }
  return -1;
}

bool IsNumStr(CString text) {
  const char* s = (LPCTSTR)text;
  int n = text.GetLength();
  int i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // The digit count matters at the end: "-" or "." passes the loop but has no digit.
  int digits = 0, points = 0;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      ++digits;
    else if (s[i] == '.' && points == 0)
      ++points;
    else
      return false;
  }
  return digits > 0;
}

BOOL CmdExec(CString commandLine, BOOL, UINT show) {
  commandLine.Trim();
  if (commandLine.IsEmpty()) return FALSE;
  // WinExec signals success by a value above 31.
  return WinExec((LPCTSTR)commandLine, show) > 31 ? TRUE : FALSE;
}
