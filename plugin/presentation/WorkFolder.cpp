#include "WorkFolder.h"

#include <afxwin.h>

// Built with the platform's separator: the path is shown (Word, Notepad, messages).
CString WorkFolderPath(const CString& installPath) { return installPath + "TamberTemp/"; }

bool EnsureWorkFolder(const CString& folder) {
  CString bare = folder;
  bare.TrimRight("\\/");
  // Made first, looked at after: another process making it at once is no failure.
  if (CreateDirectory(bare, NULL)) return true;
  DWORD attributes = GetFileAttributes(bare);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  AfxMessageBox("无法创建文件夹 " + folder + " !", MB_OK | MB_ICONSTOP);
  return false;
}
