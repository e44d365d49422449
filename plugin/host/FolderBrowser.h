// CFolderBrowser: the shell's folder picker with an initial folder and the
// chosen path shown in the status line (paths beyond 35 characters shortened
// to their first 35 followed by "...").
#pragma once

#include <afxdlgs.h>

class CFolderBrowser {
 public:
  CFolderBrowser(const char* initialFolder = NULL, UINT flags = 0, CWnd* owner = NULL);
  virtual ~CFolderBrowser();

  // 1 (IDOK) when a folder was chosen, 2 (IDCANCEL) otherwise.
  virtual INT_PTR DoModal();
  CString GetPath() const { return m_strPath; }

  // The status-line form of a path.
  static CString StatusText(const CString& path);

 protected:
  virtual void OnInitialized();
  virtual void OnSelChanged(LPCITEMIDLIST pidl);
  virtual int OnCallback(HWND hwnd, UINT uMsg, LPARAM lParam);
  static int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
  void SetStatus(const CString& path);

  BROWSEINFO m_bi;
  CString m_strInitial;
  CString m_strPath;
  char m_szDisplayName[MAX_PATH];
  char m_szPath[MAX_PATH];
  HWND m_hWnd;
};
