/*
 * Checks that a file written through CFileBeside is either replaced completely or left as it was,
 * with no temporary file remaining. The fixture gives each test an emptied folder; the tests then
 * make the write fail through a size limit, a missing folder, a missing Commit or a failed
 * allocation. After each failure the old text and the number of folder entries are compared.
 */
#include "FileBeside.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "FileSizeLimitTesting.h"
#include "PlantedBesideTesting.h"

namespace {

class FileBesideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = ::testing::TempDir() + "kdtamber_beside_" + std::to_string(getpid()) + "/";
    std::string cmd = "rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Skips names that begin with a dot, which drops "." and ".."; a result of 1 therefore means the
  // target stands alone, with no temporary file beside it.
  int Entries() {
    int n = 0;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
    }
    return n;
  }
  std::string dir_;
};

}  // namespace

TEST_F(FileBesideTest, ReplacesTheFileWholeAndWritesTextLinesWithCrLf) {
  std::ofstream(dir_ + "a.txt") << "old";
  CFileBeside out((dir_ + "a.txt").c_str());
  ASSERT_TRUE(out.Open(CFile::typeText));
  out.WriteString("1|2\n3\n");
  EXPECT_EQ("old", Read("a.txt"));  // nothing changes before the commit
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ("1|2\r\n3\r\n", Read("a.txt"));
  EXPECT_EQ(1, Entries());
  // WriteFileWhole opens with the default binary type, so the newline stays one byte here, unlike
  // in the text file above.
  EXPECT_TRUE(WriteFileWhole((dir_ + "b.bin").c_str(), "x\ny", 3));
  EXPECT_EQ("x\ny", Read("b.bin"));
}

TEST(FileBeside, WritesPastANameHeldBesideItsTarget) {
  planted::WritesPastHeldNames(
      "a.txt",
      [](const std::string& target) {
        CFileBeside out(target.c_str());
        if (!out.Open(CFile::typeText)) return false;
        out.WriteString("1|2\n");
        return out.Commit() != FALSE;
      },
      [](const std::string& target) { EXPECT_EQ("1|2\r\n", planted::Slurp(target)); });
}

TEST_F(FileBesideTest, AFailedWriteKeepsThePreviousFileAndLeavesNothingBehind) {
  std::ofstream(dir_ + "a.txt") << "old";
  std::string big(100000, 'x');
  {
    // The limit lives only in this block, so the checks after it run without it. One string of
    // 100000 bytes already exceeds the 4096 allowed.
    FileSizeLimit limit(4096);
    CFileBeside out((dir_ + "a.txt").c_str());
    ASSERT_TRUE(out.Open());
    for (int i = 0; i < 10; ++i) out.WriteString(big.c_str());
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Commit());
  }
  EXPECT_EQ("old", Read("a.txt"));
  EXPECT_EQ(1, Entries());
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(WriteFileWhole((dir_ + "a.txt").c_str(), big.data(), big.size()));
  }
  EXPECT_EQ("old", Read("a.txt"));
  EXPECT_EQ(1, Entries());
}

TEST_F(FileBesideTest, AnUnwritableFolderOrAnAbandonedWriteChangesNothing) {
  CFileBeside missing((dir_ + "no/such/a.txt").c_str());
  EXPECT_FALSE(missing.Open());
  missing.WriteString("x");
  EXPECT_FALSE(missing.Commit());

  std::ofstream(dir_ + "a.txt") << "old";
  {
    // The block ends without Commit, so the destructor has to abandon the temporary file before
    // the checks below.
    CFileBeside out((dir_ + "a.txt").c_str());
    ASSERT_TRUE(out.Open());
    out.WriteString("new");
  }
  EXPECT_EQ("old", Read("a.txt"));
  EXPECT_EQ(1, Entries());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

// Whichever allocation of a whole write fails (the beside name, the open, a
// write, the move), the failure goes on as memory and leaves the previous file
// as it was and nothing beside it.
TEST_F(FileBesideTest, AFailedAllocationAtAnyPointKeepsThePreviousFileAndLeavesNothing) {
  int failed = 0;
  // Each pass lets one more allocation succeed before the failing one, until a pass finishes
  // without reaching it; 10000 only bounds the search.
  for (long at = 1; at < 10000; ++at) {
    std::ofstream(dir_ + "a.txt") << "old";
    bool done = false;
    g_failIn = at;
    try {
      CFileBeside out((dir_ + "a.txt").c_str());
      if (out.Open(CFile::typeText)) out.WriteString("new\n");
      done = out.Commit() != FALSE;
    } catch (const std::bad_alloc&) {
      ++failed;
    }
    // Disarms the counter before the checks, which allocate too. A value still above zero means
    // the write ended before the chosen allocation was reached.
    const bool ranThrough = g_failIn.exchange(0) > 0;
    EXPECT_EQ(1, Entries()) << at;
    // A failure may also surface as a FALSE from Commit instead of an exception, so the expected
    // text follows done, not the catch.
    EXPECT_EQ(done ? "new\r\n" : "old", Read("a.txt")) << at;
    if (ranThrough) {
      EXPECT_TRUE(done);
      break;
    }
  }
  // Guards against a loop that proves nothing: at least three of the failures must have come
  // through as bad_alloc.
  EXPECT_GE(failed, 3);
}
#endif
