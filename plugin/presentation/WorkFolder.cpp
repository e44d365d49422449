#include "WorkFolder.h"

#include <afxwin.h>

// Built with the platform's separator: the path is shown (Word, Notepad, messages).
CString WorkFolderPath(const CString& installPath) { return installPath + "TamberTemp/"; }

bool EnsureWorkFolder(const CString& folder) {
  CString bare = folder;
  bare.TrimRight("\\/");
  DWORD attributes = GetFileAttributes(bare);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (attributes == INVALID_FILE_ATTRIBUTES && CreateDirectory(bare, NULL)) return true;
  AfxMessageBox("无法创建文件夹 " + folder + " !", MB_OK | MB_ICONSTOP);
  return false;
}
