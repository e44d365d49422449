// Every committed input of every fuzz target: the seed corpora and the inputs
// that once found a fault. A fault ends this program.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

// The targets write every input to files of their install folder, truncating
// or replacing the previous one; on a disk file system each of those waits for
// the replaced data to be written out (milliseconds per input). A folder in
// memory, where the machine has one, keeps the same files without the waits.
class MemoryFolder {
 public:
  MemoryFolder() {
    char pattern[] = "/dev/shm/kd_fuzz_inputs_XXXXXX";
    if (access("/dev/shm", W_OK) != 0 || mkdtemp(pattern) == nullptr) return;
    m_dir = pattern;
    setenv("TMPDIR", m_dir.c_str(), 1);  // read by kdfuzz::InstallFolder
  }
  ~MemoryFolder() {
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
  }

 private:
  std::string m_dir;
};

}  // namespace

TEST(FuzzInputs, EveryCommittedInputOfEveryTarget) {
  const MemoryFolder memory;
  for (const std::string& name : kdfuzz::Names()) {
    kdfuzz::Target target = kdfuzz::Find(name);
    for (const char* kind : {"corpus", "regress"}) {
      fs::path dir = fs::path(KD_FUZZ_DIR) / kind / name;
      if (!fs::is_directory(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream is(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
        EXPECT_EQ(0, target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
      }
    }
    EXPECT_TRUE(fs::is_directory(fs::path(KD_FUZZ_DIR) / "corpus" / name)) << name << " has no seed corpus";
  }
}
