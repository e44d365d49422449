#include "WorkFiles.h"

#include "ProcessesAtOnceTesting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TakenNameTest : public ::testing::Test {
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
TEST_F(TakenNameTest, TakesTheFirstNameNoFileHas) {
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
    CTakenName taken;
    EXPECT_EQ(c.taken, taken.Take(Names(dir_), c.first, c.last));
    const CString path = taken.Path();
    taken.Keep();
    if (c.taken > 0) {
      EXPECT_EQ(dir_ + "report(" + std::to_string(c.taken) + ").doc", std::string(path));
      EXPECT_TRUE(fs::is_regular_file((LPCSTR)path));
      EXPECT_EQ(0u, fs::file_size((LPCSTR)path));
    }
    for (int n : c.files) EXPECT_EQ("made before " + std::to_string(n), Read(dir_ + "report(" + std::to_string(n) + ").doc"));
  }
  CTakenName taken;
  EXPECT_EQ(-1, taken.Take(Names(dir_ + "missing/"), 1, 5));
  EXPECT_EQ(dir_ + "missing/report(1).doc", std::string(taken.Path()));
  EXPECT_FALSE(fs::exists(dir_ + "missing"));
}

// Processes taking names at once each get their own: as many files as takes,
// every number once.
TEST_F(TakenNameTest, ProcessesAtOnceNeverShareAName) {
  const int kProcesses = 8, kTakes = 25;
  const std::vector<int> codes = RunProcessesAtOnce(kProcesses, [&](int p) {
    for (int t = 0; t < kTakes; ++t) {
      CTakenName taken;
      if (taken.Take(Names(dir_), 1, kProcesses * kTakes) <= 0) return 1;
      std::ofstream((LPCSTR)taken.Path(), std::ios::app) << p << "." << t << "\n";
      taken.Keep();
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

namespace {

// Runs take in a child process that ends without its owner's end (as a killed
// one does); false when it failed.
bool TakenByAKilledProcess(const std::function<bool()>& take) {
  const pid_t child = fork();
  if (child == 0) _exit(take() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

}  // namespace

// A name taken and not kept goes with its owner, whatever ends the run; one
// kept stays; its mark is there only while the name is held.
TEST_F(TakenNameTest, ANameNotKeptGoesOnEveryWayOut) {
  {
    CTakenName taken;
    ASSERT_EQ(1, taken.Take(Names(dir_), 1, 5));
    EXPECT_EQ((std::set<std::string>{"report(1).doc", "report(1).doc.made"}), Files(dir_));
  }
  EXPECT_TRUE(Files(dir_).empty());
  try {
    CTakenName taken;
    ASSERT_EQ(1, taken.Take(Names(dir_), 1, 5));
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_TRUE(Files(dir_).empty());
  {
    CTakenName taken;
    ASSERT_EQ(1, taken.Take(Names(dir_), 1, 5));
    std::ofstream((LPCSTR)taken.Path()) << "whole";
    taken.Keep();
  }
  EXPECT_EQ(std::set<std::string>{"report(1).doc"}, Files(dir_));
  {
    CMadeFiles made;
    made.Add((dir_ + "work.1.doc").c_str());
    std::ofstream(dir_ + "work.1.doc") << "copy";
  }
  EXPECT_EQ(std::set<std::string>{"report(1).doc"}, Files(dir_));
}

// The next start removes what killed processes made by their marks, never
// by the shape of a name: a name taken and never filled goes with its mark
// (one filled stays, its mark goes); a work file made goes whatever it holds
// and whatever replaced it since (a save over it). A running process's
// names and marks stay, and so do a person's files whose names carry numbers
// (a dated copy, a file of a mark's name that is no mark, a link).
TEST_F(TakenNameTest, OnlyWhatAKilledProcessMadeGoesAtTheNextStart) {
  ASSERT_TRUE(TakenByAKilledProcess([&] { return (new CTakenName)->Take(Names(dir_), 1, 5) == 1; }));
  ASSERT_TRUE(TakenByAKilledProcess([&] {
    CTakenName* taken = new CTakenName;  // never ended
    if (taken->Take(Names(dir_), 1, 5) != 2) return false;
    std::ofstream((LPCSTR)taken->Path()) << "filled";
    return true;
  }));
  ASSERT_TRUE(TakenByAKilledProcess([&] {
    CTakenName* taken = new CTakenName;
    int fd = -1;
    const auto work = [this](int n) { return CString(dir_.c_str()) + ProcessFileName("work", n == 1 ? ".doc" : "-2.doc"); };
    if (taken->TakeOpen(work, 1, 2, fd) != 1 || write(fd, "copy", 4) != 4 || close(fd) != 0) return false;
    const std::string path = KdPath(taken->Path()), saved = path + ".saved";
    std::ofstream(saved) << "saved";
    return std::rename(saved.c_str(), path.c_str()) == 0;
  }));
  CTakenName running;
  ASSERT_EQ(3, running.Take(Names(dir_), 1, 5));
  const std::vector<std::string> persons = {"PlotInfo.20251217.dat", "kdTamber.sbd.20251217.tmp",
                                            "report.20251217.tmp",   "report(4).doc",
                                            "report(4).doc.made",    "report(4).doc.20251217-1.taken"};
  for (const std::string& n : persons) std::ofstream(dir_ + n) << "kept";
  fs::create_symlink(dir_ + "report(4).doc", dir_ + "PlotInfo.1.dat");
  const std::set<std::string> before = Files(dir_);
  EXPECT_EQ(5, RemoveEndedProcessFiles(dir_.c_str()));  // the empty name, the work file, three marks
  std::set<std::string> left = before;
  for (const char* gone : {"report(1).doc", "report(1).doc.made", "report(2).doc.made"}) left.erase(gone);
  for (auto it = left.begin(); it != left.end();)
    it = it->rfind("work.", 0) == 0 ? left.erase(it) : std::next(it);
  EXPECT_EQ(left, Files(dir_));
  EXPECT_TRUE(left.count("report(3).doc.made"));
  for (const std::string& n : persons) EXPECT_EQ("kept", Read(dir_ + n)) << n;
  EXPECT_EQ("filled", Read(dir_ + "report(2).doc"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ + "PlotInfo.1.dat")));
}

// Files and links planted at a name or at its mark's name are never followed
// nor written: the take passes to the next number; what they point at stays.
TEST_F(TakenNameTest, ALinkPlantedAtANameOrAMarkNameIsNotFollowed) {
  const std::string target = dir_ + "target.txt", missing = dir_ + "made-through-a-link.txt";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, dir_ + "report(1).doc");
  fs::create_symlink(missing, dir_ + "report(2).doc.made");
  fs::create_symlink(target, dir_ + "report(3).doc.made");
  {
    CTakenName taken;
    int fd = -1;
    ASSERT_EQ(4, taken.TakeOpen(Names(dir_), 1, 5, fd));
    EXPECT_EQ(4, write(fd, "copy", 4));
    close(fd);
    EXPECT_EQ("copy", Read(dir_ + "report(4).doc"));
  }
  EXPECT_FALSE(fs::exists(dir_ + "report(4).doc"));
  EXPECT_EQ("kept", Read(target));
  EXPECT_FALSE(fs::exists(missing));
  for (const char* link : {"report(1).doc", "report(2).doc.made", "report(3).doc.made"})
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ + link))) << link;
  EXPECT_FALSE(fs::exists(dir_ + "report(2).doc"));
}

// Two takes in one process each have a mark of their own: the second, passing
// by the first's name, leaves the first's mark, which stays until it keeps.
TEST_F(TakenNameTest, TwoTakesInOneProcessKeepTheirOwnMarks) {
  CTakenName first;
  ASSERT_EQ(1, first.Take(Names(dir_), 1, 5));
  {
    CTakenName second;
    ASSERT_EQ(2, second.Take(Names(dir_), 1, 5));
    EXPECT_TRUE(fs::exists(dir_ + "report(1).doc.made"));
    EXPECT_TRUE(fs::exists(dir_ + "report(2).doc.made"));
  }
  EXPECT_TRUE(fs::exists(dir_ + "report(1).doc.made"));
  EXPECT_FALSE(fs::exists(dir_ + "report(2).doc.made"));
  EXPECT_FALSE(fs::exists(dir_ + "report(2).doc"));
  first.Keep();
  EXPECT_FALSE(fs::exists(dir_ + "report(1).doc.made"));
}
