// Several string values of one registry key written together.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "windows.h"

// Opens subKey under root (created when missing) and sets each (name, text)
// as REG_SZ, the registry file written once: either all are stored, or none
// and no key is left created.
LONG KdRegSetStrings(HKEY root, LPCSTR subKey,
                     const std::vector<std::pair<std::string, std::string>>& values);
