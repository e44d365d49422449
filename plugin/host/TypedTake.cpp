/*
 * Reads single edits of a window as numbers, leaving the output untouched on a refusal, and prints
 * values that were not kept.
 */
#include "TypedTake.h"

#include <climits>

#include "acedads.h"
#include "kdnumtext.h"
#include "CommandLine.h"
#include "Refusal.h"

bool ReadEditReal(CWnd& window, int id, double& out, CString* why) {
  CString text;
  window.GetDlgItemText(id, text);
  if (KdReadRealText(text, out)) return true;
  if (why) *why = "请输入一个数字。";
  return false;
}

bool ReadEditWhole(CWnd& window, int id, int& out, CString* why) {
  CString text;
  window.GetDlgItemText(id, text);
  long long v = 0;
  // The range is checked before narrowing, so 2147483648 is refused instead of wrapping to a
  // negative int.
  if (KdReadWholeText(text, v) && v >= INT_MIN && v <= INT_MAX) {
    out = (int)v;
    return true;
  }
  if (why) *why = "请输入一个整数。";
  return false;
}

void PrintNotKept(const char* label, const CString& text, const CString& why) {
  TellRefusal(PrintedText("\n%s\"%s\"未保存：%s\n", label, (LPCSTR)text, (LPCSTR)why));
}
