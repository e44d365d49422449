// Every committed input of every fuzz target: the seed corpora and the inputs
// that once found a fault. A fault ends this program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

TEST(FuzzInputs, EveryCommittedInputOfEveryTarget) {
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
