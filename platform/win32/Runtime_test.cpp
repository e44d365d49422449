#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "PlantedBesideTesting.h"
#include "ProcessesAtOnceTesting.h"
#include "headless.h"
#include "kdfiles.h"
#include "windows.h"

namespace {

TEST(Runtime, WindowsTypeWidths) {
  EXPECT_EQ(sizeof(BOOL), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(LPARAM), sizeof(void*));
  EXPECT_EQ(sizeof(DWORD_PTR), sizeof(void*));
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
  EXPECT_EQ(MAKELONG(1, 2), 0x20001);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
}

TEST(Runtime, NumberTextRoutines) {
  char buf[80];
  EXPECT_STREQ(_itoa(-42, buf, 10), "-42");
  EXPECT_STREQ(_itoa(-1, buf, 16), "ffffffff");
  EXPECT_STREQ(itoa(255, buf, 2), "11111111");
  EXPECT_STREQ(_ltoa(-7L, buf, 10), "-7");
  EXPECT_STREQ(_i64toa(-(1LL << 40), buf, 10), "-1099511627776");
  EXPECT_EQ(_atoi64("123456789012"), 123456789012LL);
  EXPECT_STREQ(_gcvt(100.0, 3, buf), "100.");
  EXPECT_STREQ(_gcvt(3.14159, 3, buf), "3.14");
  EXPECT_STREQ(_gcvt(1234567.0, 3, buf), "1.23e+006");
  EXPECT_EQ(_stricmp("ABC", "abd"), -1);
  EXPECT_EQ(_strnicmp("ABCx", "abcy", 3), 0);
  char up[] = "ab\xB0\x61z";
  EXPECT_STREQ(_strupr(up), "AB\xB0\x61Z");
  EXPECT_EQ(lstrlen(NULL), 0);
  lstrcpyn(buf, "abcdef", 4);
  EXPECT_STREQ(buf, "abc");
}

TEST(Runtime, PathsAndFiles) {
  EXPECT_EQ(KdPath("a\\b\\c.txt"), "a/b/c.txt");
  // A GBK character with the trail byte 0x5C stays whole (and becomes UTF-8).
  EXPECT_EQ(KdPath("d\\\xB0\xB2\\x"), "d/\xE5\xAE\x89/x");
  char tmp[MAX_PATH];
  DWORD n = GetTempPath(MAX_PATH, tmp);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(tmp[n - 1], '/');
  EXPECT_GT(GetTempPath(1, tmp), 1u);   // size needed

  std::string dirName = ::testing::TempDir() + "kdrtXXXXXX";
  char* dir = &dirName[0];
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string d = dir;
  std::string sub = d + "\\sub";
  EXPECT_TRUE(CreateDirectory(sub.c_str(), NULL));
  EXPECT_FALSE(CreateDirectory(sub.c_str(), NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory((d + "\\no\\deeper").c_str(), NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributes(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  std::string a = sub + "\\a.dat", b = sub + "\\B.dat";
  FILE* f = fopen(KdPath(a.c_str()).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  EXPECT_TRUE(PathFileExists(a.c_str()));
  EXPECT_EQ(_access(a.c_str(), 0), 0);
  EXPECT_TRUE(CopyFile(a.c_str(), b.c_str(), TRUE));
  EXPECT_FALSE(CopyFile(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));

  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile((sub + "\\*.dat").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string names = fd.cFileName;
  while (FindNextFile(h, &fd)) names += std::string(",") + fd.cFileName;
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  FindClose(h);
  EXPECT_EQ(names, "a.dat,B.dat");
  EXPECT_EQ(FindFirstFile((sub + "\\*.txt").c_str(), &fd), INVALID_HANDLE_VALUE);

  EXPECT_TRUE(DeleteFile(a.c_str()));
  EXPECT_FALSE(DeleteFile(a.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFile(b.c_str()));
  EXPECT_TRUE(RemoveDirectory(sub.c_str()));
  rmdir(dir);
}

// A process id that no process has now: a child's that has ended.
long EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return (long)child;
}

// The writers' files of a target that ended processes left go when the
// target is written again; the running ones', this process's and other
// names stay.
// Processes copying (failing if it exists) or moving their own file to one
// name at once: exactly one of them makes it, and it holds that one's bytes.
TEST(Runtime, OnlyOneOfProcessesCopyingOrMovingToOneNameMakesIt) {
  std::string dirName = ::testing::TempDir() + "kdrtXXXXXX";
  ASSERT_NE(mkdtemp(&dirName[0]), nullptr);
  const std::string d = dirName + "/", target = d + "target.dat";
  const int kRounds = 20, kProcesses = 6;
  for (bool move : {false, true}) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(move ? "move" : "copy") + " round " + std::to_string(round));
      unlink(target.c_str());
      for (int p = 0; p < kProcesses; ++p) {
        FILE* f = fopen((d + "from" + std::to_string(p)).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fprintf(f, "process %d", p);
        fclose(f);
      }
      const std::vector<int> codes = RunProcessesAtOnce(kProcesses, [&](int p) {
        const std::string from = d + "from" + std::to_string(p);
        const BOOL made = move ? MoveFile(from.c_str(), target.c_str()) : CopyFile(from.c_str(), target.c_str(), TRUE);
        return made ? 0 : 1;
      });
      int made = -1, count = 0;
      for (int p = 0; p < kProcesses; ++p) {
        if (codes[p] == 0) {
          made = p;
          ++count;
        }
      }
      ASSERT_EQ(1, count);
      FILE* f = fopen(target.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      char text[64] = "";
      const size_t n = fread(text, 1, sizeof text - 1, f);
      fclose(f);
      EXPECT_EQ("process " + std::to_string(made), std::string(text, n));
      if (move) {
        EXPECT_NE(0, access((d + "from" + std::to_string(made)).c_str(), F_OK));
      }
    }
  }
  ASSERT_EQ(0, system(("rm -rf '" + dirName + "'").c_str()));
}

// A writer's file beside target made by a child process, which answers its
// name and ends at once (killed: its file never moved nor removed), or, with
// hold, keeps running until the answer's pipe closes.
struct BesideWriter {
  std::string made;
  int keep = -1;  // the pipe the holding child waits on
  pid_t pid = -1;
  BesideWriter(const std::string& target, bool hold) {
    int answer[2], wait[2];
    if (pipe2(answer, O_CLOEXEC) != 0 || pipe2(wait, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(wait[1]);
      std::string name;
      const int fd = KdCreateBeside(target, &name);
      if (fd >= 0) (void)!write(answer[1], name.data(), name.size());
      close(answer[1]);
      char b;
      if (hold) (void)!read(wait[0], &b, 1);
      _exit(0);
    }
    close(answer[1]);
    close(wait[0]);
    keep = wait[1];
    char text[4096];
    ssize_t n;
    while ((n = read(answer[0], text, sizeof text)) > 0) made.append(text, (size_t)n);
    close(answer[0]);
    if (!hold) End();
  }
  void End() {
    if (keep >= 0) close(keep);
    keep = -1;
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~BesideWriter() { End(); }
};

// The writers' files of a target whose marks no process holds (killed
// writers', whatever their names) go when the target is written again, with
// the zip library's file beside one; a running writer's stay, and so do a
// person's files and links whose names carry numbers, and a file or link
// of a mark's name that is no mark.
TEST(Runtime, WritersFilesOfEndedProcessesGoAtTheNextWrite) {
  std::string folderName = ::testing::TempDir() + "kdendedXXXXXX";
  char* folder = &folderName[0];
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = std::string(folder) + "/";
  const std::string dead = std::to_string(EndedPid());
  const std::vector<std::string> persons = {
      "t.txt.20251217.tmp", "t.txt." + dead + ".tmp", "t.txt.1.tmp", "t.txt.99.tmp", "t.txt.99.tmp.made",
      "t.txt." + dead + ".tmp.Ab3xY9"};
  for (const std::string& n : persons) {
    FILE* f = fopen((dir + n).c_str(), "wbe");
    ASSERT_NE(f, nullptr);
    fputs("kept", f);
    fclose(f);
  }
  ASSERT_EQ(0, symlink((dir + "t.txt.99.tmp").c_str(), (dir + "t.txt.42.tmp").c_str()));
  BesideWriter running(dir + "t.txt", true), killed(dir + "t.txt", false);
  ASSERT_FALSE(killed.made.empty());
  ASSERT_FALSE(running.made.empty());
  ASSERT_NE(killed.made, running.made);
  FILE* zip = fopen((killed.made + ".Qr5tU7").c_str(), "wbe");
  ASSERT_NE(zip, nullptr);
  fclose(zip);
  std::string made;
  const int fd = KdCreateBeside(dir + "t.txt", &made);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const std::string& gone : {killed.made, killed.made + ".made", killed.made + ".Qr5tU7"})
    EXPECT_NE(0, access(gone.c_str(), F_OK)) << gone;
  for (const std::string& stays : {running.made, running.made + ".made", made, made + ".made"})
    EXPECT_EQ(0, access(stays.c_str(), F_OK)) << stays;
  for (const std::string& n : persons) EXPECT_EQ("kept", planted::Slurp(dir + n)) << n;
  struct stat link;
  EXPECT_EQ(0, lstat((dir + "t.txt.42.tmp").c_str(), &link));
  EXPECT_EQ(0, KdRemoveBeside(made));
  EXPECT_NE(0, access((made + ".made").c_str(), F_OK));  // its mark goes with it
  running.End();  // ended now: its file goes at the next write
  KdRemoveEndedBeside(dir + "t.txt");
  EXPECT_NE(0, access(running.made.c_str(), F_OK));
  EXPECT_NE(0, access((running.made + ".made").c_str(), F_OK));
  ASSERT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

// A writer's file is a new one whatever holds its name: a file or a link
// planted there, or another write of this process.
TEST(Runtime, AWritersFileIsAlwaysMadeNew) {
  planted::WritesPastHeldNames(
      "t.txt",
      [](const std::string& target) {
        std::string made;
        const int fd = KdCreateBeside(target, &made);
        if (fd < 0) return false;
        const bool ok = KdWriteAll(fd, "written", 7) && close(fd) == 0;
        return ok && KdMoveBeside(made, target) == 0;
      },
      [](const std::string& target) { EXPECT_EQ("written", planted::Slurp(target)); });
  std::string folderName = ::testing::TempDir() + "kdtakesXXXXXX";
  ASSERT_NE(mkdtemp(&folderName[0]), nullptr);
  const std::string target = folderName + "/t.txt";
  std::string first, second;
  const int a = KdCreateBeside(target, &first), b = KdCreateBeside(target, &second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(target + "." + std::to_string((long)getpid()) + ".tmp", first);
  EXPECT_NE(first, second);
  EXPECT_EQ(0, second.rfind(first + ".", 0)) << second;
  EXPECT_TRUE(KdWriteAll(a, "a", 1) && KdWriteAll(b, "bb", 2));
  close(a);
  close(b);
  EXPECT_EQ("a", planted::Slurp(first));
  EXPECT_EQ("bb", planted::Slurp(second));
  KdRemoveBeside(first);
  KdRemoveBeside(second);
  // No folder: nothing made, no name given.
  std::string none = "x";
  errno = 0;
  EXPECT_EQ(-1, KdCreateBeside(folderName + "/no/t.txt", &none));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ("", none);
  EXPECT_EQ(0, rmdir(folderName.c_str()));
}

// Whatever form names the target (relative to the current folder, with "./"
// or "..", absolute, Chinese), the next write of it removes what killed
// writes of it left. A bare name once looked for ".<name>" in the folder.
TEST(Runtime, WritersFilesOfEndedProcessesGoWhateverFormTheTargetsPathTakes) {
  std::string folderName = ::testing::TempDir() + "kdformsXXXXXX";
  char* folder = &folderName[0];
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = std::string(folder) + "/";
  const std::string base = dir.substr(dir.rfind('/', dir.size() - 2) + 1);  // "kdformsXXXXXX/"
  ASSERT_EQ(0, mkdir((dir + "sub").c_str(), 0755));
  char was[4096];
  ASSERT_NE(getcwd(was, sizeof was), nullptr);
  ASSERT_EQ(0, chdir(folder));
  const std::string chinese = "\xe5\x9b\xbe\xe5\xbd\xa2 \xe4\xb8\x80.dxf";  // "图形 一.dxf"
  struct Case {
    std::string file;    // in the folder
    std::string target;  // as the writer names it
    bool system;         // named by the system's path (GBK)
  } cases[] = {
      {"b.dxf", "b.dxf", false},
      {"b.dxf", "./b.dxf", false},
      {"b.dxf", "sub/../b.dxf", false},
      {"b.dxf", "../" + base + "b.dxf", false},
      {"b.dxf", dir + "b.dxf", false},
      {"points.txt", "points.txt", true},
      {chinese, chinese, false},
      {chinese, KdSystemPath(chinese), true},
      {chinese, "./" + KdSystemPath(chinese), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string left = BesideWriter(dir + c.file, false).made;
    ASSERT_FALSE(left.empty());
    std::string made;
    const int fd = c.system ? KdCreateBesideSystem(c.target.c_str(), &made) : KdCreateBeside(c.target, &made);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(c.target + "." + std::to_string((long)getpid()) + ".tmp", made);
    EXPECT_EQ(0, KdRemoveBeside(c.system ? KdPath(made.c_str()) : made));
    EXPECT_NE(0, access(left.c_str(), F_OK));
    EXPECT_NE(0, access((left + ".made").c_str(), F_OK));
  }
  ASSERT_EQ(0, chdir(was));
  rmdir((dir + "sub").c_str());
  EXPECT_EQ(0, rmdir(folder));
}

TEST(Runtime, ShellExecuteIsRecordedOnly) {
  headless::BeginCapture();
  HINSTANCE r = ShellExecute(NULL, "open", "C:\\kd\\tamberhelp.chm", NULL, NULL, SW_SHOWNORMAL);
  std::string out = headless::EndCapture();
  EXPECT_GT((INT_PTR)r, 32);
  EXPECT_EQ(out, "[ShellExecute] open \"C:\\kd\\tamberhelp.chm\"\n");
}

DWORD WINAPI Worker(LPVOID p) {
  auto* counter = static_cast<std::atomic<int>*>(p);
  Sleep(10);
  return (DWORD)++*counter;
}

TEST(Runtime, ThreadsAndEvents) {
  std::atomic<int> counter{41};
  DWORD id = 0;
  HANDLE t = CreateThread(NULL, 0, Worker, &counter, 0, &id);
  ASSERT_NE(t, (HANDLE)NULL);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(t));
  HANDLE e = CreateEvent(NULL, FALSE, FALSE, NULL);
  EXPECT_EQ(WaitForSingleObject(e, 5), (DWORD)WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);   // auto reset
  CloseHandle(e);
  DWORD t0 = GetTickCount();
  Sleep(20);
  EXPECT_GE(GetTickCount() - t0, 15u);
}

// What a thread's routine lets out ends that thread, not the process; the
// exit code says why.
TEST(Runtime, AThreadsFailureEndsTheThreadOnly) {
  const struct {
    LPTHREAD_START_ROUTINE routine;
    DWORD code;
  } cases[] = {
      {[](LPVOID) -> DWORD { throw std::bad_alloc(); }, (DWORD)ERROR_NOT_ENOUGH_MEMORY},
      {[](LPVOID) -> DWORD { throw std::runtime_error("x"); }, (DWORD)ERROR_UNHANDLED_EXCEPTION},
      {[](LPVOID) -> DWORD { throw 7; }, (DWORD)ERROR_UNHANDLED_EXCEPTION},
  };
  for (const auto& c : cases) {
    HANDLE t = CreateThread(NULL, 0, c.routine, NULL, 0, NULL);
    ASSERT_NE(t, (HANDLE)NULL);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(c.code, code);
    CloseHandle(t);
  }
}

}  // namespace
