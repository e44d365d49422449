/*
 * Reads the prompt from the command line window's first child and decides by the position of its
 * first colon.
 */
#include "HostCommandLine.h"

#include <afxwin.h>

#include "rxmfcapi.h"

bool IsHostCommandActive() {
  CWnd* cmdLine = acedGetAcadDockCmdLine();
  CWnd* prompt = cmdLine != nullptr ? cmdLine->GetWindow(GW_CHILD) : nullptr;
  if (prompt == nullptr) return true;
  CString text;
  prompt->GetWindowText(text);
  text.Trim();
  int colon = text.Find(':');
  // A trimmed "Command:" has length 8 and its first colon at 7, so it counts as idle.
  return !(colon >= 0 && colon == text.GetLength() - 1);
}
