// The INI reader: every section, key and value of any input reads within the
// buffers, and a value written reads back.
#include "FuzzTarget.h"

#include <cstring>

#include <windows.h>

namespace {

// The names of a double-null list.
std::vector<std::string> Names(const char* list, DWORD n) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < n && list[i];) {
    out.emplace_back(list + i);
    i += DWORD(out.back().size()) + 1;
  }
  return out;
}

}  // namespace

KD_FUZZ_TARGET(ini) {
  std::string path = kdfuzz::WriteInstallFile("fuzz.ini", data, size);
  static char buf[4096], small[8];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
  KD_FUZZ_REQUIRE(n < sizeof buf);
  for (const std::string& section : Names(buf, n)) {
    static char keys[4096];
    DWORD k = GetPrivateProfileString(section.c_str(), nullptr, "", keys, sizeof keys, path.c_str());
    KD_FUZZ_REQUIRE(k < sizeof keys);
    for (const std::string& key : Names(keys, k)) {
      char value[512];
      DWORD v = GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value, path.c_str());
      KD_FUZZ_REQUIRE(v < sizeof value && value[v] == '\0');
      GetPrivateProfileString(section.c_str(), key.c_str(), "", small, sizeof small, path.c_str());
      KD_FUZZ_REQUIRE(std::strlen(small) < sizeof small);
      GetPrivateProfileInt(section.c_str(), key.c_str(), 0, path.c_str());
    }
  }
  // A value written reads back.
  KD_FUZZ_REQUIRE(WritePrivateProfileString("kdfuzz", "key", "value 1", path.c_str()));
  char back[32];
  GetPrivateProfileString("kdfuzz", "key", "", back, sizeof back, path.c_str());
  KD_FUZZ_REQUIRE(std::strcmp(back, "value 1") == 0);
  return 0;
}
