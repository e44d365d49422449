// The build's folders in tests: cmake/test_main.cpp sets them in the
// environment before any test runs (unless the caller set them).
#pragma once

#include <cstdlib>
#include <string>

inline std::string KdSourceDir() {
  const char* s = std::getenv("KD_SOURCE_DIR");
  return s != nullptr ? s : "";
}

inline std::string KdBuildDir() {
  const char* s = std::getenv("KD_BUILD_DIR");
  return s != nullptr ? s : "";
}
