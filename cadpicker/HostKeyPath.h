// "cadkeypath": the chosen host installation's key, which cadpicker records
// under HKEY_LOCAL_MACHINE Software\KELDARIX\TamberLux and the plug-in reads
// back (its menu restore accepts only that installation's profiles). The
// one parse and format of the value, for the writer here and the reader in
// the plug-in.
#pragma once

#include <afx.h>

#include <string>

// Bytes: "Software\Autodesk\AutoCAD\<release>\<installation>" as stored; the
// first three parts without regard to case, no part empty, "." or "..", no
// control character or '/'; backslashes at the end are dropped. False with
// why otherwise.
bool ParseHostKeyPath(const std::string& bytes, CString& path, CString& why);
std::string FormatHostKeyPath(const CString& path);
// Same key path: equal without regard to case, as the registry compares.
bool SameHostKeyPath(const CString& a, const CString& b);
