// INI files as the Win32 profile calls read and write them: GBK text, section
// and key names compared without regard to ASCII case, the first match wins,
// values trimmed and stripped of one pair of enclosing quotes. A file name
// without a folder is taken from the current folder (there is no Windows
// folder here). Written lines end with "\r\n".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kdfiles.h"
#include "windows.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b) {
  return _mbsicmp((const unsigned char*)a.c_str(), (const unsigned char*)b) == 0;
}

std::vector<std::string> ReadLines(const std::string& path, bool& exists) {
  std::vector<std::string> lines;
  KdInStream in(path);
  exists = (bool)in;
  // A line that finds no memory throws (the stream would end the file there,
  // and a write would then drop the rest); a read error ends it as before.
  in.exceptions(std::ios::badbit);
  std::string line;
  try {
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  } catch (const std::ios_base::failure&) {
  }
  return lines;
}

// "[name]" -> name; false when the line is not a section header.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  // The closing bracket at a character boundary (a GBK trail byte may be 0x5D).
  size_t end = std::string::npos;
  for (size_t i = 1; i < t.size(); ++i) {
    unsigned char c = (unsigned char)t[i];
    if (c >= 0x81 && c <= 0xFE && i + 1 < t.size()) {
      ++i;
    } else if (c == ']') {
      end = i;
      break;
    }
  }
  name = Trim(t.substr(1, end == std::string::npos ? std::string::npos : end - 1));
  return true;
}

// "key=value" -> key, value; false for other lines (comments included).
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

// Copies a list of names, each ended by a zero byte, with a final zero byte.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD pos = 0;
  for (const std::string& n : names) {
    if (pos + n.size() + 1 > size - 1) {
      // Truncated: as much as fits, then two zero bytes; answers size - 2.
      size_t room = size - 1 - pos;
      if (room > 0) {
        memcpy(buffer + pos, n.data(), room - 1 < n.size() ? room - 1 : n.size());
        buffer[size - 2] = '\0';
      }
      buffer[size - 1] = '\0';
      return size - 2;
    }
    memcpy(buffer + pos, n.c_str(), n.size() + 1);
    pos += (DWORD)n.size() + 1;
  }
  buffer[pos] = '\0';
  return pos;
}

DWORD CopyValue(const std::string& v, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (v.size() + 1 > size) {
    memcpy(buffer, v.data(), size - 1);
    buffer[size - 1] = '\0';
    return size - 1;
  }
  memcpy(buffer, v.c_str(), v.size() + 1);
  return (DWORD)v.size();
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName) {
  bool exists;
  std::vector<std::string> lines = ReadLines(KdPath(fileName ? fileName : ""), exists);
  if (section == NULL) {
    std::vector<std::string> names;
    std::string n;
    for (const std::string& l : lines)
      if (SectionName(l, n)) names.push_back(n);
    return CopyList(names, buffer, size);
  }
  bool inSection = false, seen = false;
  std::vector<std::string> keys;
  for (const std::string& l : lines) {
    std::string n, k, v;
    if (SectionName(l, n)) {
      if (seen && inSection) break;   // only the first section of that name
      inSection = SameName(n, section);
      seen = seen || inSection;
      continue;
    }
    if (!inSection || !KeyValue(l, k, v)) continue;
    if (key == NULL) {
      keys.push_back(k);
      continue;
    }
    if (SameName(k, key)) {
      if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
      return CopyValue(v, buffer, size);
    }
  }
  if (key == NULL) return CopyList(keys, buffer, size);
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && def.back() == ' ') def.pop_back();
  SetLastError(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  char buf[256];
  const char marker[] = "\x01\x02";
  GetPrivateProfileString(section, key, marker, buf, sizeof buf, fileName);
  if (strcmp(buf, marker) == 0) return (UINT)defaultValue;
  const char* p = buf;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Unsigned: a long run of digits wraps instead of overflowing.
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + unsigned(*p++ - '0');
  return (UINT)(negative ? 0 - v : v);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = KdPath(fileName);
  bool exists;
  std::vector<std::string> lines = ReadLines(path, exists);
  // The first section of that name: its header line and the end of its lines.
  long start = -1, end = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string n;
    if (SectionName(lines[i], n)) {
      if (start >= 0) {
        end = (long)i;
        break;
      }
      if (SameName(n, section)) start = (long)i;
    }
  }
  if (start >= 0 && end < 0) end = (long)lines.size();
  if (key == NULL) {
    if (start < 0) return TRUE;
    lines.erase(lines.begin() + start, lines.begin() + end);
  } else {
    long found = -1;
    for (long i = start + 1; start >= 0 && i < end; ++i) {
      std::string k, v;
      if (KeyValue(lines[i], k, v) && SameName(k, key)) {
        found = i;
        break;
      }
    }
    if (value == NULL) {
      if (found >= 0) lines.erase(lines.begin() + found);
    } else if (found >= 0) {
      lines[found] = std::string(key) + "=" + value;
    } else if (start >= 0) {
      long at = end;
      while (at > start + 1 && Trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + at, std::string(key) + "=" + value);
    } else {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(std::string(key) + "=" + value);
    }
  }
  // Written beside and moved over: a write that fails, or finds no memory
  // for the text, leaves the file as it was.
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  std::string tmp;
  const int fd = KdCreateBeside(path, &tmp);
  if (fd < 0) {
    SetLastError(KdErrnoToWin32(errno));
    return FALSE;
  }
  const bool written = KdWriteAll(fd, text.data(), text.size());
  if (close(fd) != 0 || !written) {
    KdRemoveBeside(tmp);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (KdMoveBeside(tmp, path) != 0) {
    const int error = errno;
    KdRemoveBeside(tmp);
    SetLastError(KdErrnoToWin32(error));
    return FALSE;
  }
  return TRUE;
}
