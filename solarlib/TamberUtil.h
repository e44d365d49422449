// Free functions of the solar library: the two values of its registry key
// (read only), splitting a text into words at spaces, and message boxes with
// the library's caption.
#pragma once

#include "TamberExport.h"

#include <afx.h>
#include <afxcoll.h>

// HKEY_LOCAL_MACHINE "SOFTWARE\keldarix\tamber\3.00", values "TamberServer"
// and "TamberClient". False with out unchanged when the key or value is missing.
TAMBER_API bool tamberGetServer(CString& out);
TAMBER_API bool tamberGetClient(CString& out);

// Appends the space-separated words of text to out; returns out's new size.
TAMBER_API int tamberDecStr(CString text, CStringArray& out);

TAMBER_API void tamberInfo(CString text);
TAMBER_API void ForTestDll();
