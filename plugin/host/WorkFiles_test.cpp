#include "WorkFiles.h"

#include "ProcessesAtOnceTesting.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TakeFirstFreeNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "kdtamber_firstfree_" + std::to_string(getpid()) + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::function<CString(int)> Names(const std::string& folder) const {
    return [folder](int n) {
      CString name;
      name.Format("%sreport(%d).doc", folder.c_str(), n);
      return name;
    };
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// Names a file or a folder has are passed by and left as they were; the first
// free one is made, empty; none free answers 0; a name that cannot be made
// for another reason answers -1 with that name.
TEST_F(TakeFirstFreeNameTest, TakesTheFirstNameNoFileHas) {
  struct Case {
    const char* what;
    std::vector<int> files, folders;
    int first, last, taken;
  } cases[] = {
      {"none there", {}, {}, 1, 5, 1},
      {"the first two files", {1, 2}, {}, 1, 5, 3},
      {"a gap is taken", {1, 3}, {}, 1, 5, 2},
      {"a folder of the name", {1}, {2}, 1, 5, 3},
      {"from a later first", {}, {}, 4, 5, 4},
      {"every name taken", {1, 2, 3}, {}, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (int n : c.files) std::ofstream(dir_ + "report(" + std::to_string(n) + ").doc") << "made before " << n;
    for (int n : c.folders) fs::create_directories(dir_ + "report(" + std::to_string(n) + ").doc");
    CString path;
    EXPECT_EQ(c.taken, TakeFirstFreeName(Names(dir_), c.first, c.last, path));
    if (c.taken > 0) {
      EXPECT_EQ(dir_ + "report(" + std::to_string(c.taken) + ").doc", std::string(path));
      EXPECT_TRUE(fs::is_regular_file((LPCSTR)path));
      EXPECT_EQ(0u, fs::file_size((LPCSTR)path));
    }
    for (int n : c.files) EXPECT_EQ("made before " + std::to_string(n), Read(dir_ + "report(" + std::to_string(n) + ").doc"));
  }
  CString path;
  EXPECT_EQ(-1, TakeFirstFreeName(Names(dir_ + "missing/"), 1, 5, path));
  EXPECT_EQ(dir_ + "missing/report(1).doc", std::string(path));
  EXPECT_FALSE(fs::exists(dir_ + "missing"));
}

// Processes taking names at once each get their own: as many files as takes,
// every number once.
TEST_F(TakeFirstFreeNameTest, ProcessesAtOnceNeverShareAName) {
  const int kProcesses = 8, kTakes = 25;
  const std::vector<int> codes = RunProcessesAtOnce(kProcesses, [&](int p) {
    for (int t = 0; t < kTakes; ++t) {
      CString path;
      const int n = TakeFirstFreeName(Names(dir_), 1, kProcesses * kTakes, path);
      if (n <= 0) return 1;
      std::ofstream(path, std::ios::app) << p << "." << t << "\n";
    }
    return 0;
  });
  for (int code : codes) EXPECT_EQ(0, code);
  std::set<std::string> writers;
  for (int n = 1; n <= kProcesses * kTakes; ++n) {
    const std::string text = Read(dir_ + "report(" + std::to_string(n) + ").doc");
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << n << ": " << text;
    writers.insert(text);
  }
  EXPECT_EQ(size_t(kProcesses * kTakes), writers.size());
}

}  // namespace
