// The registry substitute: keys and values in memory, kept in one text file.
//
// File format (UTF-8, one line each, like a .reg export; a file that is not
// valid UTF-8 is read as GBK, the system's code page, and written back as
// UTF-8 at the next change):
//   [HKEY_LOCAL_MACHINE\Software\KELDARIX\TamberLux]
//   "Path"="/opt/kdtamber/install/"
//   "Count"=dword:00000001
//   "Blob"=hex(3):01,02,ff
// In names and strings '\\' and '"' are escaped with '\\', CR as "\\r" and LF
// as "\\n" (files of before had only the first two). A REG_SZ that is not GBK
// text is kept as hex(1), so that any value reads back byte for byte. Names
// compare without regard to ASCII case. The file is read again when another
// process has changed it, and written after every change by one routine: the
// text is formatted, parsed back with the reader's own parser and written (to
// a temporary file, then renamed) only when it reads back as the registry
// held; otherwise the change is refused and the file left as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <vector>

#include "headless.h"
#include "kdfiles.h"
#include "kdregistry.h"
#include "windows.h"

namespace {

inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// ASCII letters folded; the bytes of GBK double-byte characters kept.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (size_t i = 0; i < r.size(); ++i) {
    if (IsLead((unsigned char)r[i]) && i + 1 < r.size()) {
      ++i;
      continue;
    }
    if (r[i] >= 'A' && r[i] <= 'Z') r[i] = (char)(r[i] + 32);
  }
  return r;
}

struct Value {
  std::string name;   // as given (GBK)
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};

struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> children;   // by lower-case name
  std::vector<Value> values;                               // in creation order
  Value* FindValue(const std::string& n) {
    std::string l = Lower(n);
    for (Value& v : values)
      if (Lower(v.name) == l) return &v;
    return nullptr;
  }
};

struct Handle {
  int root;                         // index into the root table
  std::vector<std::string> path;    // lower-case components
};

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
const int kRootCount = 4;

std::recursive_mutex g_mutex;
std::string g_file;
bool g_fileSet = false;
Key g_roots[kRootCount];
bool g_loaded = false;
struct timespec g_loadedTime = {0, 0};
off_t g_loadedSize = -1;

std::string DefaultFile() {
  if (const char* env = getenv("KDTAMBER_REGISTRY"))
    if (*env) return env;
  std::string base;
  if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    base = "/tmp";
  return base + "/kdtamber/registry.txt";
}

const std::string& File() {
  if (!g_fileSet) {
    g_file = DefaultFile();
    g_fileSet = true;
  }
  return g_file;
}

std::vector<std::string> SplitPath(const char* p) {
  std::vector<std::string> parts;
  std::string cur;
  for (; p && *p; ++p) {
    if (IsLead((unsigned char)*p) && p[1]) {
      cur += *p++;
      cur += *p;
    } else if (*p == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// ---- The file's codec: one formatter and one parser ----
std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\r') {
      r += "\\r";
    } else if (c == '\n') {
      r += "\\n";
    } else {
      if (c == '\\' || c == '"') r += '\\';
      r += c;
    }
  }
  return r;
}

// Reads a quoted string at s[i] (which is '"'); i ends after the closing quote.
// "\\r" and "\\n" are CR and LF; a backslash before any other character
// stands for that character.
bool Unquote(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      out += s[i] == 'r' ? '\r' : s[i] == 'n' ? '\n' : s[i];
      ++i;
      continue;
    }
    out += s[i++];
  }
  if (i >= s.size()) return false;
  ++i;
  return true;
}

using Roots = Key[kRootCount];

void Clear(Roots& roots) {
  for (Key& k : roots) {
    k.children.clear();
    k.values.clear();
  }
}

Key* Walk(Roots& roots, int root, const std::vector<std::string>& path, bool create, bool* created = nullptr) {
  Key* k = &roots[root];
  for (const std::string& part : path) {
    std::string l = Lower(part);
    auto it = k->children.find(l);
    if (it == k->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = part;
      Key* raw = child.get();
      k->children[l] = std::move(child);
      k = raw;
      if (created) *created = true;
    } else {
      k = it->second.get();
    }
  }
  return k;
}

// Strictly valid UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = (unsigned char)s[i];
    int n = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
    if (n < 0) return false;
    if (n > 0) {
      if (i + n >= s.size()) return false;
      const unsigned char d = (unsigned char)s[i + 1];
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
        return false;
      for (int k = 1; k <= n; ++k)
        if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// The file's text -> keys and values (lines it cannot take are passed over).
void ParseText(std::string text, Roots& roots) {
  Clear(roots);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // Names and strings are held in GBK: a UTF-8 file's are converted, a GBK
  // file's (not valid UTF-8) taken as they are, bytes that are no GBK text
  // becoming '?' as a UTF-8 file's bad bytes do (so a write reads back the same).
  const bool utf8 = IsUtf8(text);
  auto held = [utf8](const std::string& t) {
    return headless::Utf8ToGbk(utf8 ? t : headless::GbkToUtf8(t));
  };
  std::istringstream in(text);
  in.exceptions(std::ios::badbit);   // a line that found no memory throws, not ends the text
  std::string line;
  Key* cur = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t end = line.rfind(']');
      std::string full = held(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
      std::vector<std::string> parts = SplitPath(full.c_str());
      cur = nullptr;
      if (parts.empty()) continue;
      for (int r = 0; r < kRootCount; ++r)
        if (Lower(parts[0]) == Lower(kRootNames[r])) {
          parts.erase(parts.begin());
          cur = Walk(roots, r, parts, true);
          break;
        }
      continue;
    }
    if (!cur) continue;
    size_t i = 0;
    Value v;
    if (line[0] == '@') {
      i = 1;
    } else {
      std::string n;
      if (!Unquote(line, i, n)) continue;
      v.name = held(n);
    }
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    if (i < line.size() && line[i] == '"') {
      std::string s;
      if (!Unquote(line, i, s)) continue;
      s = held(s);
      v.type = REG_SZ;
      v.data.assign(s.begin(), s.end());
      v.data.push_back(0);
    } else if (line.compare(i, 6, "dword:") == 0) {
      DWORD d = (DWORD)strtoul(line.c_str() + i + 6, nullptr, 16);
      v.type = REG_DWORD;
      for (int b = 0; b < 4; ++b) v.data.push_back((BYTE)(d >> (8 * b)));
    } else if (line.compare(i, 4, "hex(") == 0 || line.compare(i, 4, "hex:") == 0) {
      v.type = REG_BINARY;
      if (line[i + 3] == '(') {
        v.type = (DWORD)strtoul(line.c_str() + i + 4, nullptr, 16);
        i = line.find(':', i);
        if (i == std::string::npos) continue;
      } else {
        i += 3;
      }
      ++i;
      std::stringstream ss(line.substr(i));
      ss.exceptions(std::ios::badbit);
      std::string byte;
      while (std::getline(ss, byte, ','))
        if (!byte.empty()) v.data.push_back((BYTE)strtoul(byte.c_str(), nullptr, 16));
    } else {
      continue;
    }
    if (Value* old = cur->FindValue(v.name))
      *old = v;
    else
      cur->values.push_back(v);
  }
}

void LoadFile() {
  KdInStream file(File());
  if (!file) {
    Clear(g_roots);
    return;
  }
  // Read whole; no memory for it throws (a stream would end the text short).
  std::string whole;
  try {
    whole.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    whole.clear();   // unreadable: as an empty file
  }
  ParseText(whole, g_roots);
}

// A REG_SZ written as a quoted string: one NUL at its end only, and GBK text
// that reads back the same through UTF-8.
bool WrittenAsText(const Value& v) {
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0 ||
      std::find(v.data.begin(), v.data.end() - 1, (BYTE)0) != v.data.end() - 1)
    return false;
  const std::string s(v.data.begin(), v.data.end() - 1);
  return headless::Utf8ToGbk(headless::GbkToUtf8(s)) == s;
}

void WriteKey(std::ostream& out, const std::string& path, const Key& k) {
  out << "[" << headless::GbkToUtf8(path) << "]\n";
  for (const Value& v : k.values) {
    if (v.name.empty())
      out << "@=";
    else
      out << "\"" << Escape(headless::GbkToUtf8(v.name)) << "\"=";
    if (WrittenAsText(v)) {
      std::string s(v.data.begin(), v.data.end() - 1);
      out << "\"" << Escape(headless::GbkToUtf8(s)) << "\"\n";
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | ((DWORD)v.data[3] << 24);
      char buf[16];
      snprintf(buf, sizeof buf, "%08x", d);
      out << "dword:" << buf << "\n";
    } else {
      char buf[16];
      snprintf(buf, sizeof buf, "hex(%x):", (unsigned)v.type);
      out << buf;
      for (size_t i = 0; i < v.data.size(); ++i) {
        snprintf(buf, sizeof buf, "%s%02x", i ? "," : "", v.data[i]);
        out << buf;
      }
      out << "\n";
    }
  }
  out << "\n";
  for (const auto& c : k.children) WriteKey(out, path + "\\" + c.second->name, *c.second);
}

void MakeParentDirs(const std::string& file) {
  for (size_t i = 1; i < file.size(); ++i)
    if (file[i] == '/') mkdir(file.substr(0, i).c_str(), 0777);
}

void RememberStamp() {
  struct stat st;
  if (stat(File().c_str(), &st) == 0) {
    g_loadedTime = st.st_mtim;
    g_loadedSize = st.st_size;
  } else {
    g_loadedTime = {0, 0};
    g_loadedSize = -1;
  }
}

// Keys and values -> the file's text.
std::string FormatText(const Roots& roots) {
  std::ostringstream out;
  for (int r = 0; r < kRootCount; ++r) {
    const Key& root = roots[r];
    if (!root.values.empty()) {
      WriteKey(out, kRootNames[r], root);   // with its children
      continue;
    }
    for (const auto& c : root.children) WriteKey(out, std::string(kRootNames[r]) + "\\" + c.second->name, *c.second);
  }
  // A string stream goes bad only when its text finds no memory: never a
  // short text to write over the file.
  if (out.bad()) throw std::bad_alloc();
  return out.str();
}

bool SameKey(const Key& a, const Key& b) {
  if (a.name != b.name || a.values.size() != b.values.size() || a.children.size() != b.children.size())
    return false;
  for (size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i].name != b.values[i].name || a.values[i].type != b.values[i].type ||
        a.values[i].data != b.values[i].data)
      return false;
  for (auto i = a.children.begin(), j = b.children.begin(); i != a.children.end(); ++i, ++j)
    if (i->first != j->first || !SameKey(*i->second, *j->second)) return false;
  return true;
}

// The one write of the file: formatted, read back with the parser, and put in
// place only when it reads back as held. A change it refuses (a key name with
// a line break, a name that is not GBK text) is dropped from memory too, by
// reading the file again.
LONG Save() {
  const std::string text = FormatText(g_roots);
  {
    Roots back;
    ParseText(text, back);
    bool same = true;
    for (int r = 0; r < kRootCount && same; ++r) same = SameKey(g_roots[r], back[r]);
    if (!same) {
      LoadFile();
      RememberStamp();
      return ERROR_INVALID_PARAMETER;
    }
  }
  MakeParentDirs(File());
  std::string tmp;
  const int fd = KdCreateBeside(File(), &tmp);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  const bool written = KdWriteAll(fd, text.data(), text.size());
  if (close(fd) != 0 || !written) {
    KdRemoveBeside(tmp);
    return ERROR_ACCESS_DENIED;
  }
  if (KdMoveBeside(tmp, File()) != 0) {
    KdRemoveBeside(tmp);
    return ERROR_ACCESS_DENIED;
  }
  RememberStamp();
  return ERROR_SUCCESS;
}

// Loads the file the first time and whenever it changed on disk.
void Refresh() {
  struct stat st;
  bool exists = stat(File().c_str(), &st) == 0;
  if (g_loaded) {
    if (!exists && g_loadedSize < 0) return;
    if (exists && st.st_size == g_loadedSize && st.st_mtim.tv_sec == g_loadedTime.tv_sec &&
        st.st_mtim.tv_nsec == g_loadedTime.tv_nsec)
      return;
  }
  LoadFile();
  g_loaded = true;
  RememberStamp();
}

int RootIndex(HKEY key) {
  uintptr_t v = (uintptr_t)key;
  for (int r = 0; r < kRootCount; ++r)
    if (v == (uintptr_t)(ULONG_PTR)(LONG)(0x80000000 + r)) return r;
  return -1;
}

// Resolves a handle to its root and path; false for an unknown handle.
bool Resolve(HKEY key, int& root, std::vector<std::string>& path) {
  int r = RootIndex(key);
  if (r >= 0) {
    root = r;
    path.clear();
    return true;
  }
  if (!key) return false;
  Handle* h = reinterpret_cast<Handle*>(key);
  root = h->root;
  path = h->path;
  return true;
}

HKEY NewHandle(int root, const std::vector<std::string>& path) {
  Handle* h = new Handle{root, {}};
  for (const std::string& p : path) h->path.push_back(Lower(p));
  return reinterpret_cast<HKEY>(h);
}

// Opens the key of a handle; sets err when the handle is bad or its key is gone.
Key* KeyOf(HKEY key, LONG& err) {
  int root;
  std::vector<std::string> path;
  if (!Resolve(key, root, path)) {
    err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  Key* k = Walk(g_roots, root, path, false);
  if (!k) err = ERROR_KEY_DELETED;
  return k;
}

}  // namespace

void RegSetStorageFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_file = path;
  g_fileSet = true;
  g_loaded = false;
  Clear(g_roots);
}

std::string RegGetStorageFile() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return File();
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = NULL;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  int root;
  std::vector<std::string> path;
  if (!Resolve(key, root, path)) return ERROR_INVALID_HANDLE;
  if (!Walk(g_roots, root, path, false)) return ERROR_KEY_DELETED;
  for (const std::string& p : SplitPath(subKey)) path.push_back(p);
  if (!Walk(g_roots, root, path, false)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(root, path);
  return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
  return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                    PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = NULL;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  int root;
  std::vector<std::string> path;
  if (!Resolve(key, root, path)) return ERROR_INVALID_HANDLE;
  if (!Walk(g_roots, root, path, false)) return ERROR_KEY_DELETED;
  for (const std::string& p : SplitPath(subKey)) path.push_back(p);
  bool created = false;
  Walk(g_roots, root, path, true, &created);
  if (created) {
    LONG err = Save();
    if (err != ERROR_SUCCESS) return err;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(root, path);
  return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
  return RegCreateKeyEx(key, subKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, result, NULL);
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  if (data && !cbData) return ERROR_INVALID_PARAMETER;
  LONG err = ERROR_SUCCESS;
  Key* k = KeyOf(key, err);
  if (!k) return err;
  Value* v = k->FindValue(name ? name : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  DWORD size = (DWORD)v->data.size();
  if (!cbData) return ERROR_SUCCESS;
  if (!data) {
    *cbData = size;
    return ERROR_SUCCESS;
  }
  if (*cbData < size) {
    *cbData = size;
    return ERROR_MORE_DATA;
  }
  if (size) memcpy(data, v->data.data(), size);
  *cbData = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  if (!data && cbData) return ERROR_INVALID_PARAMETER;
  LONG err = ERROR_SUCCESS;
  Key* k = KeyOf(key, err);
  if (!k) return err;
  Value nv;
  nv.name = name ? name : "";
  nv.type = type;
  if (cbData) nv.data.assign(data, data + cbData);
  if (Value* v = k->FindValue(nv.name)) {
    v->type = nv.type;
    v->data = nv.data;
  } else {
    k->values.push_back(nv);
  }
  return Save();
}

LONG KdRegSetStrings(HKEY root, LPCSTR subKey,
                     const std::vector<std::pair<std::string, std::string>>& values) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  int r;
  std::vector<std::string> path;
  if (!Resolve(root, r, path)) return ERROR_INVALID_HANDLE;
  if (!Walk(g_roots, r, path, false)) return ERROR_KEY_DELETED;
  for (const std::string& p : SplitPath(subKey)) path.push_back(p);
  // The first missing key on the path, taken away again on failure; all
  // else is allocated before the key changes and the undo allocates nothing.
  Key* parent = &g_roots[r];
  std::string firstNew;
  Key* k = nullptr;
  std::vector<Value> fresh;
  std::vector<Value*> old;
  size_t appended = 0;
  LONG err = ERROR_SUCCESS;
  bool reloaded = false;
  try {
    for (const std::string& p : path) {
      auto it = parent->children.find(Lower(p));
      if (it == parent->children.end()) {
        firstNew = Lower(p);
        break;
      }
      parent = it->second.get();
    }
    fresh.resize(values.size());
    old.assign(values.size(), nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
      fresh[i].name = values[i].first;
      fresh[i].data.assign(values[i].second.begin(), values[i].second.end());
      fresh[i].data.push_back(0);
    }
    k = Walk(g_roots, r, path, true);
    k->values.reserve(k->values.size() + values.size());
    for (size_t i = 0; i < values.size(); ++i) old[i] = k->FindValue(values[i].first);
    for (size_t i = 0; i < values.size(); ++i) {
      if (old[i]) {
        std::swap(old[i]->type, fresh[i].type);
        old[i]->data.swap(fresh[i].data);
      } else {
        k->values.push_back(std::move(fresh[i]));
        ++appended;
      }
    }
    err = Save();
    // A change the file cannot hold: Save has read the file again.
    reloaded = err == ERROR_INVALID_PARAMETER;
  } catch (const std::bad_alloc&) {
    err = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (err == ERROR_SUCCESS || reloaded) return err;
  if (k) k->values.resize(k->values.size() - appended);
  for (size_t i = 0; i < old.size(); ++i)
    if (old[i]) {
      std::swap(old[i]->type, fresh[i].type);
      old[i]->data.swap(fresh[i].data);
    }
  if (!firstNew.empty()) {
    auto it = parent->children.find(firstNew);
    if (it != parent->children.end()) parent->children.erase(it);
  }
  return err;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  int root;
  std::vector<std::string> path;
  if (!Resolve(key, root, path)) return ERROR_INVALID_HANDLE;
  if (!Walk(g_roots, root, path, false)) return ERROR_KEY_DELETED;
  std::vector<std::string> sub = SplitPath(subKey);
  if (sub.empty()) return ERROR_INVALID_PARAMETER;
  for (const std::string& p : sub) path.push_back(p);
  std::string last = Lower(path.back());
  path.pop_back();
  Key* parent = Walk(g_roots, root, path, false);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = parent->children.find(last);
  if (it == parent->children.end()) return ERROR_FILE_NOT_FOUND;
  if (!it->second->children.empty()) return ERROR_ACCESS_DENIED;   // subkeys must go first
  parent->children.erase(it);
  return Save();
}

LONG RegDeleteValue(HKEY key, LPCSTR name) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  LONG err = ERROR_SUCCESS;
  Key* k = KeyOf(key, err);
  if (!k) return err;
  std::string l = Lower(name ? name : "");
  for (size_t i = 0; i < k->values.size(); ++i) {
    if (Lower(k->values[i].name) == l) {
      k->values.erase(k->values.begin() + i);
      return Save();
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD, LPSTR cls, LPDWORD cchClass,
                  PFILETIME lastWrite) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  if (!name || !cchName) return ERROR_INVALID_PARAMETER;
  LONG err = ERROR_SUCCESS;
  Key* k = KeyOf(key, err);
  if (!k) return err;
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->children.begin();
  std::advance(it, index);
  const std::string& n = it->second->name;
  if (*cchName < n.size() + 1) return ERROR_MORE_DATA;
  memcpy(name, n.c_str(), n.size() + 1);
  *cchName = (DWORD)n.size();
  if (cls && cchClass && *cchClass) *cls = '\0';
  if (cchClass) *cchClass = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD cchName) {
  return RegEnumKeyEx(key, index, name, &cchName, NULL, NULL, NULL, NULL);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD cbData) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  Refresh();
  if (!name || !cchName) return ERROR_INVALID_PARAMETER;
  LONG err = ERROR_SUCCESS;
  Key* k = KeyOf(key, err);
  if (!k) return err;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[index];
  if (*cchName < v.name.size() + 1) return ERROR_MORE_DATA;
  memcpy(name, v.name.c_str(), v.name.size() + 1);
  *cchName = (DWORD)v.name.size();
  if (type) *type = v.type;
  if (cbData) {
    DWORD size = (DWORD)v.data.size();
    if (data) {
      if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
      }
      if (size) memcpy(data, v.data.data(), size);
    }
    *cbData = size;
  }
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  if (!key) return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<Handle*>(key);
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY) { return ERROR_SUCCESS; }
