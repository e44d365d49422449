// Main of every test program: the build's folders reach the tests as
// environment variables (unless the caller set them), then GoogleTest runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string g_registry;
void RemoveRegistry() { std::remove(g_registry.c_str()); }
}  // namespace

int main(int argc, char** argv) {
  setenv("KD_SOURCE_DIR", KD_SOURCE_DIR_VALUE, 0);
  setenv("KD_BUILD_DIR", KD_BUILD_DIR_VALUE, 0);
  setenv("KD_SHARED_DIR", KD_SHARED_DIR_VALUE, 0);
  // Tests never touch the user's registry file, nor each other's when run in parallel.
  if (!getenv("KDTAMBER_REGISTRY")) {
    g_registry = std::string(KD_BUILD_DIR_VALUE) + "/test-registry-" + std::to_string(getpid()) + ".txt";
    setenv("KDTAMBER_REGISTRY", g_registry.c_str(), 1);
    atexit(RemoveRegistry);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
