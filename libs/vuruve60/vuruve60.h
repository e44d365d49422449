// Tool library: number texts, string lists and running an outside program.
//
// CmdExec never starts a process on this platform: the command line is handed
// to the shell substitute, which records it on standard output.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

// A number text without the trailing zeros after its decimal point and
// without a trailing point: "1.500" -> "1.5", "2.000" -> "2", "-0.0" -> "-0".
// A text without a point comes back unchanged ("100" stays "100").
CString StrTrim0(CString text);

// Index of the first entry from start on that equals text (exactly, or
// without regard to case when noCase is set); -1 when there is none.
int StrArrFindStr(const CStringArray& list, CString text, int start = 0, bool noCase = false);

// True for a decimal number text: optional sign, digits with at most one
// decimal point, at least one digit, nothing else (no blanks).
bool IsNumStr(CString text);

// Runs a command line ("notepad.exe path"): recorded, never run.
// TRUE when the command line was accepted (not empty).
BOOL CmdExec(CString commandLine, BOOL wait = FALSE, UINT show = SW_SHOWNORMAL);
