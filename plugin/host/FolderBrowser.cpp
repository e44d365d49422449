/*
 * Runs the shell's folder picker and follows the user's selection through its callback. The
 * constructor fills the BROWSEINFO and passes the object itself as lParam; the static callback
 * turns that back into the object and forwards each message to OnCallback. The handlers keep
 * m_strPath and the status line in step with the highlighted folder, and DoModal takes the final
 * path from the returned item list.
 */
#include "FolderBrowser.h"

#include <cstring>

namespace {
const int kStatusChars = 35;
}  // namespace

CFolderBrowser::CFolderBrowser(const char* initialFolder, UINT flags, CWnd* owner) : m_hWnd(NULL) {
  std::memset(&m_bi, 0, sizeof m_bi);
  std::memset(m_szDisplayName, 0, sizeof m_szDisplayName);
  std::memset(m_szPath, 0, sizeof m_szPath);
  if (initialFolder) m_strInitial = initialFolder;
  m_bi.hwndOwner = owner ? owner->GetSafeHwnd() : NULL;
  m_bi.pidlRoot = NULL;
  m_bi.pszDisplayName = m_szDisplayName;
  m_bi.lpszTitle = "当前选择";
  // The status flag is added whatever the caller passes, since the dialog has no status line to
  // write to without it.
  m_bi.ulFlags = flags | BIF_STATUSTEXT;
  m_bi.lpfn = &CFolderBrowser::BrowseCallback;
  m_bi.lParam = (LPARAM)this;
}

CFolderBrowser::~CFolderBrowser() {}

// For 40 two-byte characters the loop stops at i = 70, so the cut never falls inside a character;
// a path that ends within the limit comes back unchanged.
CString CFolderBrowser::StatusText(const CString& path) {
  // Characters, not bytes: a GBK character takes two.
  LPCSTR p = path;
  const int length = path.GetLength();
  int i = 0, chars = 0;
  while (i < length && chars < kStatusChars) {
    const unsigned char c = (unsigned char)p[i];
    i += (c >= 0x81 && c <= 0xFE && i + 1 < length) ? 2 : 1;
    ++chars;
  }
  if (i >= length) return path;
  return path.Left(i) + "...";
}

void CFolderBrowser::SetStatus(const CString& path) {
  if (m_hWnd) ::SendMessage(m_hWnd, BFFM_SETSTATUSTEXT, 0, (LPARAM)(LPCSTR)StatusText(path));
}

// OnSelChanged also writes m_strPath, so after a cancel GetPath can hold the last highlighted
// folder; rely on it only after IDOK.
INT_PTR CFolderBrowser::DoModal() {
  m_strPath = m_strInitial;
  LPITEMIDLIST pidl = ::SHBrowseForFolder(&m_bi);
  m_hWnd = NULL;
  INT_PTR answer = IDCANCEL;
  if (pidl) {
    if (::SHGetPathFromIDList(pidl, m_szPath)) {
      m_strPath = m_szPath;
      answer = IDOK;
    }
    ::CoTaskMemFree(pidl);
  }
  return answer;
}

void CFolderBrowser::OnInitialized() {
  if (!m_hWnd) return;
  ::SendMessage(m_hWnd, BFFM_SETSELECTION, TRUE, (LPARAM)(LPCSTR)m_strInitial);
  SetStatus(m_strInitial);
}

void CFolderBrowser::OnSelChanged(LPCITEMIDLIST pidl) {
  char path[MAX_PATH] = {0};
  // An item with no file system path leaves the previous path and status text standing.
  if (pidl && ::SHGetPathFromIDList(pidl, path)) {
    m_strPath = path;
    SetStatus(m_strPath);
  }
}

int CFolderBrowser::OnCallback(HWND hwnd, UINT uMsg, LPARAM lParam) {
  // Stored before the dispatch because SetStatus and OnInitialized do nothing without a window
  // handle.
  m_hWnd = hwnd;
  if (uMsg == BFFM_INITIALIZED)
    OnInitialized();
  else if (uMsg == BFFM_SELCHANGED)
    OnSelChanged((LPCITEMIDLIST)lParam);
  return 0;
}

int CALLBACK CFolderBrowser::BrowseCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData) {
  CFolderBrowser* self = (CFolderBrowser*)lpData;
  return self ? self->OnCallback(hwnd, uMsg, lParam) : 0;
}
