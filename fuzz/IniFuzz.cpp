// The INI reader of the system (the file library's CIniFile, which reads
// kdsavemenutmp.ini): every section the input names reads within its pairs,
// and a key's own value is the first of its name in the section.
#include "FuzzTarget.h"

#include <string>

#include "radove60.h"

namespace {

// The names between '[' and ']' at the start of the input's lines, trimmed as
// the reader trims them.
std::vector<std::string> SectionNames(const uint8_t* data, size_t size) {
  std::vector<std::string> out;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find_first_of("\r\n", pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') continue;
    size_t close = line.find(']', open);
    if (close == std::string::npos) continue;
    std::string name = line.substr(open + 1, close - open - 1);
    size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
    out.push_back(b == std::string::npos ? std::string() : name.substr(b, e - b + 1));
  }
  return out;
}

}  // namespace

KD_FUZZ_TARGET(ini) {
  std::string path = kdfuzz::WriteInstallFile("fuzz.ini", data, size);
  CIniFile ini(path.c_str());
  for (const std::string& section : SectionNames(data, size)) {
    CStringArray keys, values;
    if (!ini.GetValue(section.c_str(), keys, values)) continue;
    KD_FUZZ_REQUIRE(keys.GetSize() == values.GetSize());
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
      INT_PTR first = 0;
      while (_stricmp(keys[first], keys[i]) != 0) ++first;
      KD_FUZZ_REQUIRE(ini.GetValue(section.c_str(), keys[i]) == values[first]);
    }
  }
  return 0;
}
