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

// A process id that no process has now: a child's that has ended.
long EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace

// A name taken and not kept goes with its owner, whatever ends the run; one
// kept stays; a mark is there only while the name is held.
TEST_F(TakenNameTest, ANameNotKeptGoesOnEveryWayOut) {
  auto files = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  };
  {
    CTakenName taken;
    ASSERT_EQ(1, taken.Take(Names(dir_), 1, 5));
    const std::set<std::string> held = files();
    ASSERT_EQ(2u, held.size());
    EXPECT_EQ("report(1).doc", *held.begin());
    const std::string mark = *held.rbegin(), head = "report(1).doc." + std::to_string(getpid()) + "-";
    EXPECT_EQ(head, mark.substr(0, head.size()));
    EXPECT_EQ(".taken", mark.substr(mark.size() - 6));
  }
  EXPECT_TRUE(files().empty());
  try {
    CTakenName taken;
    ASSERT_EQ(1, taken.Take(Names(dir_), 1, 5));
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_TRUE(files().empty());
  {
    CTakenName taken;
    ASSERT_EQ(1, taken.Take(Names(dir_), 1, 5));
    std::ofstream((LPCSTR)taken.Path()) << "whole";
    taken.Keep();
  }
  EXPECT_EQ(std::set<std::string>{"report(1).doc"}, files());
  {
    CMadeFiles made;
    made.Add((dir_ + "work.1.doc").c_str());
    std::ofstream(dir_ + "work.1.doc") << "copy";
  }
  EXPECT_EQ(std::set<std::string>{"report(1).doc"}, files());
}

// The next start removes the name a killed process took and never filled,
// with its mark; a name filled, or marked by a running process too, stays.
TEST_F(TakenNameTest, ANameAKilledProcessTookGoesAtTheNextStart) {
  const pid_t child = fork();
  if (child == 0) {
    CTakenName taken;
    _exit(taken.Take(Names(dir_), 1, 5) == 1 ? 0 : 1);  // killed: no owner's end
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(0, WEXITSTATUS(status));
  const std::string dead = std::to_string(EndedPid());
  std::ofstream(dir_ + "report(2).doc") << "filled";
  std::ofstream(dir_ + "report(2).doc." + dead + ".taken");
  std::ofstream(dir_ + "report(3).doc");
  std::ofstream(dir_ + "report(3).doc." + dead + ".taken");
  std::ofstream(dir_ + "report(3).doc.1.taken");  // process 1 runs
  std::ofstream(dir_ + "report(4).doc");           // no mark: not a taken name
  EXPECT_EQ(4, RemoveEndedProcessFiles(dir_.c_str()));  // the child's name and mark, two dead marks
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"report(2).doc", "report(3).doc", "report(3).doc.1.taken", "report(4).doc"}),
            left);
}

// A work file a killed process made goes at the next start with its mark,
// whatever it holds and whatever replaced it since (a save over it); a file
// its mark was not written for stays: one planted at the name, and one put
// at a name that does not carry the mark's process id, even when the mark
// records the device and inode it has now (an inode freed and used again).
TEST_F(TakenNameTest, AWorkFileAKilledProcessMadeGoesAtTheNextStart) {
  const pid_t child = fork();
  if (child == 0) {
    CTakenName taken;
    int fd = -1;
    const auto work = [this](int n) { return CString(dir_.c_str()) + ProcessFileName("work", n == 1 ? ".doc" : "-2.doc"); };
    bool made = taken.TakeOpen(work, 1, 2, fd) == 1 && write(fd, "copy", 4) == 4 && close(fd) == 0;
    // Saved over: a new file moved over the name.
    const std::string path = KdPath(taken.Path()), saved = path + ".saved";
    std::ofstream(saved) << "saved";
    made = made && std::rename(saved.c_str(), path.c_str()) == 0;
    _exit(made ? 0 : 1);  // killed: no owner's end
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(0, WEXITSTATUS(status));
  const std::string dead = std::to_string(EndedPid());
  std::ofstream(dir_ + "report(2).doc") << "planted";
  std::ofstream(dir_ + "report(2).doc." + dead + "-1.taken");  // a take that failed on it, killed
  std::ofstream(dir_ + "report(3).doc") << "put after";
  struct stat st;
  ASSERT_EQ(0, stat((dir_ + "report(3).doc").c_str(), &st));
  std::ofstream(dir_ + "report(3).doc." + dead + "-2.taken")
      << "made " << (unsigned long long)st.st_dev << " " << (unsigned long long)st.st_ino << "\n";
  EXPECT_EQ(4, RemoveEndedProcessFiles(dir_.c_str()));  // the child's file and mark, two dead marks
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"report(2).doc", "report(3).doc"}), left);

  // Taken in this process: open, the file made new past a link of its name.
  fs::create_symlink(dir_ + "report(2).doc", dir_ + "report(1).doc");
  {
    CTakenName taken;
    int fd = -1;
    ASSERT_EQ(4, taken.TakeOpen(Names(dir_), 1, 5, fd));
    EXPECT_EQ(4, write(fd, "copy", 4));
    close(fd);
    EXPECT_EQ("copy", Read(dir_ + "report(4).doc"));
  }
  EXPECT_EQ("planted", Read(dir_ + "report(2).doc"));
  EXPECT_EQ("put after", Read(dir_ + "report(3).doc"));
  EXPECT_FALSE(fs::exists(dir_ + "report(4).doc"));
}

namespace {

// The marks of a name held by this process.
std::vector<std::string> MarksOf(const std::string& dir, const std::string& name) {
  std::vector<std::string> marks;
  const std::string head = name + "." + std::to_string(getpid());
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string file = e.path().filename().string();
    if (file.rfind(head, 0) == 0 && !fs::is_symlink(e.symlink_status())) marks.push_back(file);
  }
  return marks;
}

}  // namespace

// Two takes in one process each have a mark of their own: the second, passing
// by the first's name, leaves the first's mark, which stays until it keeps.
TEST_F(TakenNameTest, TwoTakesInOneProcessKeepTheirOwnMarks) {
  CTakenName first;
  ASSERT_EQ(1, first.Take(Names(dir_), 1, 5));
  {
    CTakenName second;
    ASSERT_EQ(2, second.Take(Names(dir_), 1, 5));
    EXPECT_EQ(1u, MarksOf(dir_, "report(1).doc").size());
    EXPECT_EQ(1u, MarksOf(dir_, "report(2).doc").size());
  }
  EXPECT_EQ(1u, MarksOf(dir_, "report(1).doc").size());
  EXPECT_TRUE(MarksOf(dir_, "report(2).doc").empty());
  EXPECT_FALSE(fs::exists(dir_ + "report(2).doc"));
  first.Keep();
  EXPECT_TRUE(MarksOf(dir_, "report(1).doc").empty());
}

// Links planted at the names the next marks take (and at the names marks had
// before they were numbered a take) are never followed: the take makes a mark
// of another name, the links and what they point at stay as they were.
TEST_F(TakenNameTest, ALinkPlantedAtAMarkNameIsNotFollowed) {
  const std::string target = dir_ + "target.txt", missing = dir_ + "made-through-a-link.txt";
  std::ofstream(target) << "kept";
  long last = 0;  // the number of this process's last take
  {
    CTakenName probe;
    ASSERT_EQ(1, probe.Take(Names(dir_), 1, 5));
    const std::vector<std::string> marks = MarksOf(dir_, "report(1).doc");
    ASSERT_EQ(1u, marks.size());
    const size_t dash = marks[0].rfind('-');
    if (dash != std::string::npos) last = std::stol(marks[0].substr(dash + 1));
  }
  const std::string pid = std::to_string(getpid());
  std::vector<std::string> links;
  for (int n = 1; n <= 2; ++n) {
    const std::string name = "report(" + std::to_string(n) + ").doc." + pid;
    links.push_back(name + ".taken");
    for (long take = last + 1; take <= last + 10; ++take) links.push_back(name + "-" + std::to_string(take) + ".taken");
  }
  for (size_t k = 0; k < links.size(); ++k) fs::create_symlink(k % 2 ? target : missing, dir_ + links[k]);
  {
    CTakenName taken;
    EXPECT_EQ(1, taken.Take(Names(dir_), 1, 5));
    EXPECT_EQ(1u, MarksOf(dir_, "report(1).doc").size());
  }
  EXPECT_EQ("kept", Read(target));
  EXPECT_FALSE(fs::exists(missing));
  for (const std::string& link : links) EXPECT_TRUE(fs::is_symlink(dir_ + link)) << link;
}
