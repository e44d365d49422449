// Main of every test program: the build's folders reach the tests as
// environment variables (unless the caller set them), then GoogleTest runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string g_registry;
std::string g_tempDir;
void Cleanup() {
  if (!g_registry.empty()) std::remove(g_registry.c_str());
  std::error_code ec;
  if (!g_tempDir.empty()) std::filesystem::remove_all(g_tempDir, ec);
}
}  // namespace

int main(int argc, char** argv) {
  setenv("KD_SOURCE_DIR", KD_SOURCE_DIR_VALUE, 0);
  setenv("KD_BUILD_DIR", KD_BUILD_DIR_VALUE, 0);
  // Tests never touch the user's registry file, nor each other's when run in parallel.
  if (!getenv("KDTAMBER_REGISTRY")) {
    g_registry = std::string(KD_BUILD_DIR_VALUE) + "/test-registry-" + std::to_string(getpid()) + ".txt";
    setenv("KDTAMBER_REGISTRY", g_registry.c_str(), 1);
  }
  // A temporary folder of its own (the system and the tests keep fixed file
  // names there, and CTest runs the cases of one program side by side).
  // It lies in the caller's TMPDIR (scripts/test gives the suite one of its own).
  const char* tmp = getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kdtest-XXXXXX";
  if (mkdtemp(&dir[0]) != nullptr) {
    g_tempDir = dir;
    setenv("TMPDIR", dir.c_str(), 1);
    setenv("TEST_TMPDIR", (g_tempDir + "/").c_str(), 1);
  }
  atexit(Cleanup);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
