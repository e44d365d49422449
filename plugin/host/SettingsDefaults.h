// The word a settings reader gives when the file is there but cannot be used
// (cut short, a value out of its range, not the file's layout): its
// defaults are taken whole and one command-line line names the file. A file
// that is not there gives its defaults silently (a first run).
#pragma once

#include <afx.h>

// Prints "\n文件<path>有误，已使用默认设置！".
void ReportSettingsDefaults(const CString& path);
