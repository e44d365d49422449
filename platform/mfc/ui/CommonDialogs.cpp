// Common dialogs and the folder picker, answered from the script.
#include "WndImpl.h"

#include "afxdlgs.h"
#include "headless.h"

#include <cstring>
#include <cstdlib>

using namespace kdui;

namespace {

// An answer counts as cancel when it is empty, "cancel" or "none", compared after Lower so case
// does not matter. The file, font and folder dialogs and the colour dialog all use this test.
bool IsCancel(const std::string& s) {
  std::string l = Lower(s);
  return l.empty() || l == "cancel" || l == "none";
}
bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
bool FolderExists(const std::string& path) {
  DWORD a = GetFileAttributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
// Gives the index just past the last separator of either kind, or 0 when there is none:
// "C:\d\a.txt" gives 5. A path ending in a separator gives its own length, which is still valid
// for substr.
size_t NameStart(const std::string& p) {
  size_t s = p.find_last_of("\\/");
  return s == std::string::npos ? 0 : s + 1;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

// ============================ Open and save ============================
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  memset(&m_ofn, 0, sizeof m_ofn);
  m_szFileName[0] = m_szFileTitle[0] = 0;
  m_ofn.lStructSize = sizeof m_ofn;
  // The record points into this object's own buffers, so those pointers hold only while the dialog
  // object lives.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  if (lpszDefExt) {
    // The extension is copied into a member first because the record keeps only a pointer to it.
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName) {
    strncpy(m_szFileName, lpszFileName, MAX_PATH - 1);
    m_szFileName[MAX_PATH - 1] = 0;
  }
  if (lpszFilter) {
    // "Text (*.txt)|*.txt||" becomes the zero-separated list of the system's record.
    m_strFilter = lpszFilter;
    LPSTR p = m_strFilter.GetBuffer(0);
    // Steps by whole characters so that a '|' byte inside a multibyte character is not taken for a
    // separator. The fallback of 1 keeps the loop moving when KdCharLen gives 0.
    for (; *p; p += KdCharLen(p) ? KdCharLen(p) : 1)
      if (*p == '|') *p = 0;
    // The length is passed explicitly because the text now contains zeros; measuring it by the
    // first zero would cut the filter down to its first entry.
    m_strFilter.ReleaseBuffer(m_strFilter.GetLength());
    m_ofn.lpstrFilter = m_strFilter;
  }
}

// Turns one scripted answer into the state a real dialog would leave in m_ofn. The file buffer,
// offsets and filter index are written only after every check has passed, so a cancelled call
// leaves them as they were.
INT_PTR CFileDialog::DoModal() {
  std::string title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? "打开" : "另存为");
  std::string filter;
  if (m_ofn.lpstrFilter) {
    const char* p = m_ofn.lpstrFilter;
    int k = 0;
    // Entries alternate between description and pattern, and an empty entry ends the list. Only
    // the odd ones are kept, so "Text", "*.txt", "Logs", "*.log" shows as "*.txt;*.log".
    while (*p) {
      if (k % 2 == 1) filter += (filter.empty() ? "" : ";") + std::string(p);
      p += strlen(p) + 1;
      ++k;
    }
  }
  std::string line = std::string("[file dialog] ") + (m_bOpenFileDialog ? "Open" : "Save As") + " \"" + title + "\"";
  if (!filter.empty()) line += " (" + filter + ")";
  std::string answer;
  bool given = headless::TakeAnswer(headless::Answer::FileDialog, answer);
  if (!given || IsCancel(answer)) {
    headless::OutLine(line + " -> cancel");
    return IDCANCEL;
  }
  std::vector<std::string> paths;
  size_t a = 0;
  // Splits the answer at '|' and drops empty pieces. With no further separator b becomes the size,
  // so a ends one past it and the loop stops.
  while (a <= answer.size()) {
    size_t b = answer.find('|', a);
    if (b == std::string::npos) b = answer.size();
    if (b > a) paths.push_back(answer.substr(a, b - a));
    a = b + 1;
  }
  // "type=N" among the answers chooses the N-th file type (1-based) of the filter;
  // otherwise the dialog's initial type stays chosen (the first when none was set).
  DWORD chosenType = m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1;
  // The index stays put after an erase because the next entry has moved into its place. A number
  // below 1 is ignored, yet its entry is still removed so it cannot pass for a path.
  for (size_t i = 0; i < paths.size();) {
    if (paths[i].rfind("type=", 0) == 0) {
      int n = atoi(paths[i].c_str() + 5);
      if (n >= 1) chosenType = (DWORD)n;
      paths.erase(paths.begin() + i);
    } else {
      ++i;
    }
  }
  // An answer holding nothing but "type=" entries names no file, so it is treated as cancel.
  if (paths.empty()) {
    headless::OutLine(line + " -> cancel");
    return IDCANCEL;
  }
  if (paths.size() > 1 && !(m_ofn.Flags & OFN_ALLOWMULTISELECT)) paths.resize(1);
  for (auto& p : paths) {
    // Only saving adds the default extension, and the dot is searched for from the name onwards:
    // with "txt", "C:\v1.2\report" becomes "C:\v1.2\report.txt" despite the dot in the folder.
    if (!m_bOpenFileDialog && m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt && p.find('.', NameStart(p)) == std::string::npos)
      p += std::string(".") + m_ofn.lpstrDefExt;
    if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !FileExists(p)) {
      headless::OutLine(line + " -> cancel (file not found: " + p + ")");
      return IDCANCEL;
    }
  }
  std::string buffer;
  // One file is stored as its full path and two zeros. Several are stored as the folder of the
  // first path, a zero, each bare name with its zero, and a closing zero: "C:\d", "a.txt",
  // "b.txt", "".
  if (paths.size() == 1) {
    buffer = paths[0];
    buffer += '\0';
  } else {
    size_t s = NameStart(paths[0]);
    std::string dir = paths[0].substr(0, s ? s - 1 : 0);
    buffer = dir + '\0';
    for (auto& p : paths) buffer += p.substr(NameStart(p)) + '\0';
  }
  buffer += '\0';
  // The size already includes both closing zeros, so a single path may have at most nMaxFile - 2
  // characters.
  if (buffer.size() > m_ofn.nMaxFile) {
    headless::OutLine(line + " -> cancel (the names do not fit the buffer)");
    return IDCANCEL;
  }
  memcpy(m_ofn.lpstrFile, buffer.data(), buffer.size());
  const std::string& first = paths[0];
  size_t name = NameStart(first);
  // For several files this lies one past the folder's terminator, for a single one it never
  // exceeds the string length. GetPathName and GetNextPathName tell the two layouts apart by this.
  // "C:\d\a.txt" gives 5 either way, but the first string is then 4 or 10 long.
  m_ofn.nFileOffset = (WORD)(paths.size() == 1 ? name : strlen(m_ofn.lpstrFile) + 1);
  size_t dot = first.rfind('.');
  // A dot before the name belongs to a folder and gives 0, as does a name without one. For
  // "C:\d\a.txt" the dot is at 6 and the result is 7.
  m_ofn.nFileExtension = (WORD)((dot != std::string::npos && dot >= name) ? dot + 1 : 0);
  if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle) {
    // This title keeps the extension, unlike the result of GetFileTitle.
    strncpy(m_ofn.lpstrFileTitle, first.c_str() + name, m_ofn.nMaxFileTitle - 1);
    m_ofn.lpstrFileTitle[m_ofn.nMaxFileTitle - 1] = 0;
  }
  m_ofn.nFilterIndex = chosenType;
  std::string shown;
  for (auto& p : paths) shown += (shown.empty() ? "" : "|") + p;
  if (chosenType > 1) shown += " (type " + std::to_string(chosenType) + ")";
  headless::OutLine(line + " -> " + shown);
  return IDOK;
}
CString CFileDialog::GetPathName() const {
  // In the multiple layout the buffer starts with the folder alone, so the first full path has to
  // be assembled by the iterator.
  if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > strlen(m_ofn.lpstrFile)) {
    POSITION pos = GetStartPosition();
    return GetNextPathName(pos);
  }
  return CString(m_ofn.lpstrFile);
}
CString CFileDialog::GetFileName() const {
  CString p = GetPathName();
  // ReverseFind gives -1 when nothing is found, so without any separator Mid starts at 0 and
  // returns the whole string.
  int s = std::max(p.ReverseFind('\\'), p.ReverseFind('/'));
  return p.Mid(s + 1);
}
CString CFileDialog::GetFileExt() const {
  CString n = GetFileName();
  // Only the last dot counts: "a.tar.gz" has the extension "gz", and GetFileTitle returns "a.tar".
  int d = n.ReverseFind('.');
  return d < 0 ? CString() : n.Mid(d + 1);
}
CString CFileDialog::GetFileTitle() const {
  CString n = GetFileName();
  int d = n.ReverseFind('.');
  return d < 0 ? n : n.Left(d);
}
CString CFileDialog::GetFolderPath() const {
  CString p = GetPathName();
  int s = std::max(p.ReverseFind('\\'), p.ReverseFind('/'));
  return s < 0 ? CString() : p.Left(s);
}
// The position is a plain pointer into the file buffer, so it is valid only until the buffer is
// rewritten. An empty buffer gives NULL.
POSITION CFileDialog::GetStartPosition() const { return m_ofn.lpstrFile[0] ? (POSITION)m_ofn.lpstrFile : NULL; }
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* p = (const char*)pos;
  size_t dirLen = strlen(m_ofn.lpstrFile);
  if (m_ofn.nFileOffset <= dirLen) {   // a single name
    pos = NULL;
    return CString(m_ofn.lpstrFile);
  }
  // On the first call the position is the start of the buffer, where the folder stands, so it is
  // skipped. Later positions already point at a name.
  if (p == m_ofn.lpstrFile) p += dirLen + 1;
  CString path = CString(m_ofn.lpstrFile) + "\\" + p;
  const char* next = p + strlen(p) + 1;
  // The empty string after the last name ends the walk.
  pos = *next ? (POSITION)next : NULL;
  return path;
}

// ============================ Colour ============================
CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  memset(&m_cc, 0, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.lpCustColors = GetSavedCustomColors();
  m_cc.Flags = dwFlags;
  // Black is 0 and so does not set the flag, though rgbResult still receives it.
  if (clrInit) m_cc.Flags |= CC_RGBINIT;
  m_cc.rgbResult = clrInit;
}
COLORREF* CColorDialog::GetSavedCustomColors() {
  // One static array serves all colour dialogs, so custom colours carry over from one to the next.
  static COLORREF custom[16] = {0};
  return custom;
}
INT_PTR CColorDialog::DoModal() {
  std::string answer;
  bool given = headless::TakeAnswer(headless::Answer::Color, answer);
  int r, g, b;
  unsigned hex;
  if (given && !IsCancel(answer)) {
    // Accepts "255,128,0" or "#ff8000", which give the same colour. The comma expression ends in
    // true so that a blue of 0 does not make the condition fail.
    if (sscanf(answer.c_str(), "%d,%d,%d", &r, &g, &b) == 3 || (sscanf(answer.c_str(), "#%x", &hex) == 1 &&
                                                               (r = (hex >> 16) & 255, g = (hex >> 8) & 255, b = hex & 255, true))) {
      m_cc.rgbResult = RGB(r, g, b);
      headless::OutLine("[color dialog] -> " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
      return IDOK;
    }
    headless::OutLine("[color dialog] -> cancel (not a colour: " + answer + ")");
    return IDCANCEL;
  }
  headless::OutLine("[color dialog] -> cancel");
  return IDCANCEL;
}

// ============================ Font ============================
CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  memset(&m_cf, 0, sizeof m_cf);
  memset(&m_lf, 0, sizeof m_lf);
  m_cf.lStructSize = sizeof m_cf;
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = dwFlags;
  if (lplfInitial) {
    // The caller's font is copied, and DoModal changes only the copy in m_lf.
    m_lf = *lplfInitial;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
}
INT_PTR CFontDialog::DoModal() {
  std::string answer;
  if (!headless::TakeAnswer(headless::Answer::Font, answer) || IsCancel(answer)) {
    headless::OutLine("[font dialog] -> cancel");
    return IDCANCEL;
  }
  // The answer is a face name with an optional size, as in "Arial,12". A missing, unreadable or
  // non-positive size becomes 9 points.
  std::string face = answer;
  int points = 9;
  size_t comma = answer.find(',');
  if (comma != std::string::npos) {
    face = answer.substr(0, comma);
    points = atoi(answer.c_str() + comma + 1);
    if (points <= 0) points = 9;
  }
  strncpy(m_lf.lfFaceName, face.c_str(), sizeof m_lf.lfFaceName - 1);
  // Converts points to pixels at 96 per inch, adding 36, half of 72, to round before the division
  // truncates. The negative sign asks for character height: 10 points give -996 / 72 = -13.
  m_lf.lfHeight = -(points * 96 + 36) / 72;
  if (!m_lf.lfWeight) m_lf.lfWeight = FW_NORMAL;
  // iPointSize is in tenths of a point.
  m_cf.iPointSize = points * 10;
  headless::OutLine("[font dialog] -> " + face + "," + std::to_string(points));
  return IDOK;
}

// ============================ Folder picker ============================
namespace {
// Gives the caller's browse callback a real window to send its BFFM messages to while the picker
// runs.
class CFolderPickerWnd : public CWnd {
 public:
  std::string selection;
  afx_msg LRESULT OnStatus(WPARAM, LPARAM l) {
    headless::OutLine(std::string("[folder dialog] status: ") + (l ? (const char*)l : ""));
    return 0;
  }
  afx_msg LRESULT OnSelect(WPARAM w, LPARAM l) {
    // A non-zero w means that l is path text; with zero it would be an item list, which is not
    // taken.
    if (w && l) selection = (const char*)l;
    return 0;
  }
  afx_msg LRESULT OnEnableOk(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFolderPickerWnd, CWnd)
  ON_MESSAGE(BFFM_SETSTATUSTEXTA, OnStatus)
  ON_MESSAGE(BFFM_SETSELECTIONA, OnSelect)
  ON_MESSAGE(BFFM_ENABLEOK, OnEnableOk)
END_MESSAGE_MAP()

LPITEMIDLIST MakeIdList(const std::string& path) {
  // Allocated with malloc because IMalloc::Free, CoTaskMemFree and ILFree all release with free.
  LPITEMIDLIST p = (LPITEMIDLIST)malloc(path.size() + 1);
  memcpy(p->path, path.c_str(), path.size() + 1);
  return p;
}
}  // namespace

void* IMalloc::Alloc(SIZE_T cb) { return malloc(cb); }
void IMalloc::Free(void* pv) { free(pv); }

// Returns a list the caller must free, or NULL on cancel or when the folder does not exist. The
// picker window exists before the first callback and is destroyed after the last, so its handle is
// valid in both.
LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO bi) {
  std::string title = bi && bi->lpszTitle ? bi->lpszTitle : "";
  headless::OutLine("[folder dialog] \"" + title + "\"");
  CFolderPickerWnd picker;
  picker.CreateEx(0, "SHBrowseForFolder", title.c_str(), WS_POPUP, 0, 0, 300, 300, bi ? bi->hwndOwner : NULL, NULL);
  if (bi && bi->lpfn) bi->lpfn(picker.m_hWnd, BFFM_INITIALIZED, 0, bi->lParam);
  std::string answer;
  LPITEMIDLIST result = NULL;
  if (headless::TakeAnswer(headless::Answer::FolderDialog, answer) && !IsCancel(answer)) {
    while (answer.size() > 1 && (answer.back() == '/' || answer.back() == '\\')) answer.pop_back();
    if (FolderExists(answer)) {
      LPITEMIDLIST sel = MakeIdList(answer);
      if (bi && bi->lpfn) bi->lpfn(picker.m_hWnd, BFFM_SELCHANGED, (LPARAM)sel, bi->lParam);
      result = sel;
      // Trailing separators were removed above, so "C:\data\" yields "data" here and not an empty
      // name.
      if (bi && bi->pszDisplayName) strcpy(bi->pszDisplayName, answer.c_str() + NameStart(answer));
      headless::OutLine("[folder dialog] -> " + answer);
    } else {
      headless::OutLine("[folder dialog] -> cancel (folder not found: " + answer + ")");
    }
  } else {
    headless::OutLine("[folder dialog] -> cancel");
  }
  picker.DestroyWindow();
  return result;
}
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pidl || !pszPath) return FALSE;
  // strncpy pads with zeros up to the given count, so pszPath must have room for MAX_PATH
  // characters even when the path is short.
  strncpy(pszPath, pidl->path, MAX_PATH - 1);
  pszPath[MAX_PATH - 1] = 0;
  return TRUE;
}
HRESULT SHGetMalloc(LPMALLOC* ppMalloc) {
  // Every caller gets the same static object, which holds for the life of the program.
  static IMalloc shell;
  *ppMalloc = &shell;
  return S_OK;
}
void CoTaskMemFree(LPVOID pv) { free(pv); }
void ILFree(LPITEMIDLIST pidl) { free(pidl); }
