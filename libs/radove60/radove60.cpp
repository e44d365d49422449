/*
 * Reads and writes text files by lines, stores objects through archives, splits strings, wraps
 * registry keys and looks up ini values. Stored files are written beside the target and moved over
 * it only when the writing succeeded. The two registry classes hold at most one open key: opening
 * closes the previous one first, and reading or writing values without a key answers 0 or FALSE.
 * An ini file is parsed when its object is made, and lookups then search the sections in memory.
 */
#include "radove60.h"

#include <kdfiles.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Lead byte of a two-byte character in encodings such as GBK. The second byte can have the value
// of an ASCII character, for example 0x7C, the vertical bar.
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::string FsPath(const CString& path) { return KdPath((LPCTSTR)path); }


// Reads the whole file; false when it cannot be opened.
bool ReadAll(const std::string& path, std::string& data) {
  FILE* f = fopen(path.c_str(), "rbe");
  if (!f) return false;
  data.clear();
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  // The loop ends both at the end of the file and on a read error; only ferror tells them apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

// Lines of a text, each without its LF or CR LF; a last line without an end
// counts, an empty text has no line.
void SplitLines(const std::string& data, CStringArray& lines) {
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    size_t next = end == std::string::npos ? data.size() : end + 1;
    if (end == std::string::npos) end = data.size();
    size_t len = end - pos;
    if (len > 0 && data[pos + len - 1] == '\r') --len;
    lines.Add(CString(data.substr(pos, len).c_str()));
    pos = next;
  }
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Whatever stat finds counts, a directory too.
int FileExist(CString path) {
  if (path.IsEmpty()) return 0;
  struct stat st;
  return stat(FsPath(path).c_str(), &st) == 0 ? 1 : 0;
}

int Getline(CString path, CStringArray& items) {
  items.RemoveAll();
  std::string data;
  if (path.IsEmpty() || !ReadAll(FsPath(path), data)) return 0;
  SplitLines(data, items);
  return 1;
}

int Writeline(CString path, const CStringArray& items) {
  if (path.IsEmpty()) return 0;
  std::string fs = FsPath(path);
  // Written beside the file and moved over it, so a failed write keeps the old file.
  std::string tmp;
  const int fd = KdCreateBeside(fs, &tmp);
  if (fd < 0) return 0;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    KdRemoveBeside(tmp);
    return 0;
  }
  bool ok = true;
  for (INT_PTR i = 0; i < items.GetSize() && ok; ++i) {
    const CString& item = items.GetAt(i);
    if (fwrite((LPCTSTR)item, 1, item.GetLength(), f) != (size_t)item.GetLength() ||
        fwrite("\r\n", 1, 2, f) != 2)
      ok = false;
  }
  // Buffered bytes may fail only here, on a full disk for instance, so flushing and closing count
  // as part of the write.
  if (fflush(f) != 0) ok = false;
  if (fclose(f) != 0) ok = false;
  if (!ok || KdMoveBeside(tmp, fs) != 0) {
    KdRemoveBeside(tmp);
    return 0;
  }
  return 1;
}

// Answers the number of lines, so 0 stands both for an empty file and for one that could not be
// read; Getline answers 1 for the first and 0 for the second.
int ReadData(const char* path, CStringArray& lines) {
  lines.RemoveAll();
  std::string data;
  if (!path || !*path || !ReadAll(KdPath(path), data)) return 0;
  SplitLines(data, lines);
  return (int)lines.GetSize();
}

// Empty parts are kept: a,,b split at the comma gives a, an empty part and b, and a trailing
// separator adds an empty last part. Only an empty text gives no parts.
void Str2StrArr(CString text, CStringArray& parts, char separator) {
  parts.RemoveAll();
  const unsigned char* s = (const unsigned char*)(LPCTSTR)text;
  int n = text.GetLength();
  if (n == 0) return;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    // The second byte of a two-byte character is skipped, so it cannot be taken for the separator.
    // A lead byte at the very end is treated as a plain byte.
    if (IsLead(s[i]) && i + 1 < n) {
      ++i;
      continue;
    }
    if ((char)s[i] == separator) {
      parts.Add(text.Mid(start, i - start));
      start = i + 1;
    }
  }
  parts.Add(text.Mid(start));
}

bool DataIO(CString path, bool store, CObject* object) {
  if (!object || path.IsEmpty()) return false;
  // Stored beside the file and moved over it on success, so a failed store
  // keeps the previous file.
  const std::string fs = FsPath(path);
  std::string tmp;
  CFile file;
  if (store) {
    // The framework's file opens the one made beside, through its descriptor.
    const int fd = KdCreateBeside(fs, &tmp);
    if (fd < 0) return false;
    BOOL opened = FALSE;
    try {
      opened = file.Open(KdDescriptorPath(fd).c_str(), CFile::modeCreate | CFile::modeWrite);
    } catch (...) {
      close(fd);
      KdRemoveBeside(tmp);
      throw;
    }
    close(fd);
    if (!opened) {
      KdRemoveBeside(tmp);
      return false;
    }
  } else if (!file.Open(path, CFile::modeRead)) {
    return false;
  }
  bool ok = true;
  try {
    // Declared inside the try, so the archive is destroyed before a handler aborts the file.
    // Closing it writes out its buffer, which must happen before the file is flushed and closed.
    CArchive ar(&file, store ? CArchive::store : CArchive::load, 4096);
    object->Serialize(ar);
    ar.Close();
    if (store) file.Flush();
    file.Close();
  } catch (CException* e) {
    e->Delete();
    ok = false;
    file.Abort();
  } catch (...) {  // no memory: the file beside goes, the failure goes on
    file.Abort();
    if (store) KdRemoveBeside(tmp);
    throw;
  }
  if (store && (!ok || KdMoveBeside(tmp, fs) != 0)) {
    KdRemoveBeside(tmp);
    return false;
  }
  return ok;
}

// Changes the caller's string and returns it as well. A path ending in either slash stays as it
// is; an empty one becomes a single backslash.
CString ConfirmBackslash(CString& path) {
  int n = path.GetLength();
  if (n == 0 || (path[n - 1] != '\\' && path[n - 1] != '/')) path += "\\";
  return path;
}

CString GetTempPathA() {
  char buf[MAX_PATH + 1] = {0};
  DWORD n = GetTempPath(MAX_PATH, buf);
  // A result above MAX_PATH is the size that would be needed, not the length of a path in buf.
  if (n == 0 || n > MAX_PATH) return CString("/tmp/");
  return CString(buf);
}

// ---- CKey ----

CKey::CKey() : m_hKey(nullptr) {}
CKey::~CKey() { Close(); }

// Creates the key when it does not exist, unlike CKDRegistry::Open, which then fails.
int CKey::Open(HKEY root, LPCTSTR path) {
  Close();
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS)
    return 0;
  m_hKey = key;
  return 1;
}

void CKey::Close() {
  if (m_hKey) RegCloseKey(m_hKey);
  m_hKey = nullptr;
}

int CKey::GetStringValue(CString& out, LPCTSTR name) {
  if (!m_hKey) return 0;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
  // The first query gives only the type and size. The extra zero byte ends the string even when
  // the stored value has no terminator of its own.
  std::string buf(size + 1, '\0');
  DWORD got = size + 1;
  if (RegQueryValueEx(m_hKey, name, nullptr, &type, (LPBYTE)&buf[0], &got) != ERROR_SUCCESS)
    return 0;
  out = buf.c_str();
  return 1;
}

int CKey::SetStringValue(LPCTSTR value, LPCTSTR name) {
  if (!m_hKey || !value) return 0;
  // The size includes the terminating zero: abc is stored as 4 bytes.
  return RegSetValueEx(m_hKey, name, 0, REG_SZ, (const BYTE*)value,
                       (DWORD)strlen(value) + 1) == ERROR_SUCCESS
             ? 1
             : 0;
}

int CKey::GetRegEnumKey(CString& name, int index) {
  if (!m_hKey || index < 0) return 0;
  char buf[MAX_PATH + 1] = {0};
  if (RegEnumKey(m_hKey, (DWORD)index, buf, MAX_PATH) != ERROR_SUCCESS) return 0;
  name = buf;
  return 1;
}

// ---- CKDRegistry ----

CKDRegistry::CKDRegistry() : m_hRoot(HKEY_CURRENT_USER), m_hKey(nullptr) {}
CKDRegistry::~CKDRegistry() { Close(); }

// Affects later calls that take a path; a key already open stays open.
void CKDRegistry::SetHKey(HKEY root) { m_hRoot = root; }

BOOL CKDRegistry::Open(LPCTSTR path) {
  Close();
  HKEY key = nullptr;
  if (RegOpenKeyEx(m_hRoot, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return FALSE;
  m_hKey = key;
  return TRUE;
}

BOOL CKDRegistry::CreateKey(LPCTSTR path) {
  Close();
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(m_hRoot, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS)
    return FALSE;
  m_hKey = key;
  return TRUE;
}

BOOL CKDRegistry::DeleteKey(LPCTSTR path) {
  // Subkeys first: the registry removes only keys without subkeys.
  HKEY key = nullptr;
  if (RegOpenKeyEx(m_hRoot, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return FALSE;
  char name[MAX_PATH + 1];
  std::vector<std::string> subs;
  // The names are collected before anything is deleted, because deleting a subkey shifts the
  // indexes of the rest.
  for (DWORD i = 0; RegEnumKey(key, i, name, MAX_PATH) == ERROR_SUCCESS; ++i) subs.push_back(name);
  RegCloseKey(key);
  for (const std::string& sub : subs) {
    std::string full = std::string(path) + "\\" + sub;
    // The answer is not needed: a subkey that remains makes the removal of its parent below fail,
    // and that is reported.
    DeleteKey(full.c_str());
  }
  return RegDeleteKey(m_hRoot, path) == ERROR_SUCCESS;
}

BOOL CKDRegistry::Read(LPCTSTR name, CString& out) {
  if (!m_hKey) return FALSE;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return FALSE;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return FALSE;
  std::string buf(size + 1, '\0');
  DWORD got = size + 1;
  if (RegQueryValueEx(m_hKey, name, nullptr, &type, (LPBYTE)&buf[0], &got) != ERROR_SUCCESS)
    return FALSE;
  out = buf.c_str();
  return TRUE;
}

BOOL CKDRegistry::Write(LPCTSTR name, LPCTSTR value) {
  if (!m_hKey || !value) return FALSE;
  return RegSetValueEx(m_hKey, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1) ==
         ERROR_SUCCESS;
}

void CKDRegistry::Close() {
  if (m_hKey) RegCloseKey(m_hKey);
  m_hKey = nullptr;
}

// ---- CIniFile ----

CIniFile::CIniFile(CString path, bool) : m_path(path) { ReadFile(); }

BOOL CIniFile::ReadFile() {
  m_sections.clear();
  std::string data;
  if (m_path.IsEmpty() || !ReadAll(FsPath(m_path), data)) return FALSE;
  CStringArray lines;
  SplitLines(data, lines);
  Section* cur = nullptr;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    std::string line = Trim((LPCTSTR)lines[i]);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A heading without a closing bracket is ignored, so the pairs after it go to the section
      // before.
      if (close == std::string::npos) continue;
      m_sections.push_back(Section{Trim(line.substr(1, close - 1)), {}});
      cur = &m_sections.back();
      continue;
    }
    // The first equals sign divides the line: a=b=c gives the key a and the value b=c. Pairs
    // before the first heading are dropped.
    size_t eq = line.find('=');
    if (!cur || eq == std::string::npos) continue;
    cur->pairs.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return TRUE;
}

// Ignores case; with repeated names the first section in the file wins. The pointer leads into
// m_sections, so it is valid only until ReadFile runs again.
const CIniFile::Section* CIniFile::Find(const CString& section) const {
  for (const Section& s : m_sections)
    if (_stricmp(s.name.c_str(), (LPCTSTR)section) == 0) return &s;
  return nullptr;
}

// A missing section, a missing key and a key with no value all give an empty string.
CString CIniFile::GetValue(CString section, CString key) {
  const Section* s = Find(section);
  if (!s) return CString();
  for (const auto& kv : s->pairs)
    if (_stricmp(kv.first.c_str(), (LPCTSTR)key) == 0) return CString(kv.second.c_str());
  return CString();
}

// keys[i] and values[i] belong together, in file order and with repeated keys kept. Both are
// emptied first, so they are empty when the answer is false.
bool CIniFile::GetValue(CString section, CStringArray& keys, CStringArray& values) {
  keys.RemoveAll();
  values.RemoveAll();
  const Section* s = Find(section);
  if (!s || s->pairs.empty()) return false;
  for (const auto& kv : s->pairs) {
    keys.Add(CString(kv.first.c_str()));
    values.Add(CString(kv.second.c_str()));
  }
  return true;
}
