// Test support: a private registry file whose "Path" names a test's install
// folder, so a test's panel reads and writes its own files.
#pragma once

#include <cstdio>
#include <string>

#include "radove60.h"

// registry: the registry file to use (replaced). False when the key cannot be opened.
inline bool PointRegistryAt(const std::string& install, const std::string& registry) {
  std::remove(registry.c_str());
  RegSetStorageFile(registry);
  CKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux")) return false;
  key.SetStringValue(install.c_str(), "Path");
  key.Close();
  return true;
}
