/*
 * Checks a stored key path part by part and hands it back with its letter case unchanged; the
 * format and compare functions complete the round trip the dialog makes before it records a path.
 */
#include "HostKeyPath.h"

bool ParseHostKeyPath(const std::string& bytes, CString& path, CString& why) {
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F || c == '/') {
      why = "键名中有控制字符或'/'";
      return false;
    }
  }
  std::string text = bytes;
  while (!text.empty() && text.back() == '\\') text.pop_back();
  const char* fixed[3] = {"Software", "Autodesk", "AutoCAD"};
  int parts = 0;
  for (size_t from = 0;; ++parts) {
    const size_t end = text.find('\\', from);
    const std::string part = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // The test parts < 3 comes first so that a longer path does not index past fixed.
    if (part.empty() || part == "." || part == ".." || (parts < 3 && CString(part.c_str()).CompareNoCase(fixed[parts]) != 0)) {
      why = "不是 Software\\Autodesk\\AutoCAD\\<版本>\\<安装> 的键名";
      return false;
    }
    if (end == std::string::npos) break;
    from = end + 1;
  }
  // The break skips ++parts, so a path of five parts arrives here with parts at 4.
  if (parts + 1 != 5) {
    why = "不是 Software\\Autodesk\\AutoCAD\\<版本>\\<安装> 的键名";
    return false;
  }
  path = text.c_str();
  return true;
}

std::string FormatHostKeyPath(const CString& path) { return (const char*)path; }

bool SameHostKeyPath(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }
