/*
 * Prints the notice on every call, keeping no memory of earlier ones.
 */
#include "SettingsDefaults.h"

#include "acedads.h"

void ReportSettingsDefaults(const CString& path) {
  acutPrintf("\n文件<%s>有误，已使用默认设置！", (LPCSTR)path);
}
