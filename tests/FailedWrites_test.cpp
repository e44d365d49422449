// Writes that fail, in cadhost: every settings file that cannot be written
// and every export that cannot be made is told once, in a failure box that
// names the file (so a script ends with status 7), and nothing else is said
// about it, in English or otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cadhost.h"

namespace fs = std::filesystem;

namespace {

// The failure boxes cadhost lists at its end, without its prefix.
std::vector<std::string> FailureBoxes(const std::string& output) {
  std::vector<std::string> boxes;
  std::istringstream in(output);
  std::string line;
  const std::string prefix = "cadhost:   ";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) boxes.push_back(line.substr(prefix.size()));
  return boxes;
}

// samples/multifloor.scr up to its along-line analysis, then the exports
// of the files named (both, into a folder that does not exist, by default).
std::vector<std::string> ExportsIntoAMissingFolder(const std::string& folder,
                                                  std::vector<std::string> files = {"line.txt|type=1",
                                                                                    "line.xls|type=3"}) {
  std::vector<std::string> script;
  for (const std::string& line : ReadLines(SourceFile("samples/multifloor.scr"))) {
    script.push_back(line);
    if (line == "@dlg CSetMLayParaDlg click 509") break;
  }
  for (std::string& file : files) file = folder + file;
  for (const std::string& file : files) {
    script.push_back("@file " + file);
    script.push_back("@dlg CSetMLayParaDlg click 517");
  }
  script.push_back("@dlg CSetMLayParaDlg click 510");
  return script;
}

}  // namespace

TEST(FailedWritesInCadhost, EachIsToldOnceNamingItsFile) {
  const std::string missing = testing::TempDir() + "kd_no_such_folder/";
  struct Case {
    const char* what;
    const char* blocked;  // an install file replaced by a folder, so it cannot be written
    std::vector<std::string> script;
    std::vector<std::string> boxes;  // after the install folder's path: "" for the missing folder
  } cases[] = {
      {"height inference settings", "gdts.dat", {"@menu 32845", "@dlg CGdtsDlg click 2"}, {u8"文件@gdts.dat保存失败!"}},
      {"position inference settings", "wzts.dat", {"jzwwzfx", "@dlg CWztsDlg close"}, {u8"文件@wzts.dat保存失败!"}},
      {"single-hour isochrone default, stored at unload", "lsthn.sbd", {""}, {u8"文件@lsthn.sbd保存失败!"}},
      {"last sheet of the drawing frame", "tksize.txt", {"insert_tk", "A0", "0,0"}, {u8"文件@tksize.txt保存失败!"}},
      {"exports into a missing folder", nullptr, ExportsIntoAMissingFolder(missing),
       {u8"创建文件失败! " + missing + "line.txt", u8"无法访问“" + missing + u8"line.xls” (无法写入文件)。"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CadhostRun fresh = RunCadhost({""});
    fs::remove_all(missing);
    if (c.blocked) {
      fs::remove(fresh.install + c.blocked);
      fs::create_directory(fresh.install + c.blocked);
    }
    const CadhostRun run = RunCadhost(c.script, {SourceFile("samples/site.dxf")}, "", true);
    EXPECT_EQ(7, run.exitCode) << run.output;
    std::vector<std::string> want;
    for (std::string box : c.boxes) {
      const size_t at = box.find('@');
      if (at != std::string::npos) box.replace(at, 1, fresh.install);
      want.push_back("[AutoCAD] " + box);
    }
    EXPECT_EQ(want, FailureBoxes(run.output)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(u8"写入文件失败")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("[ERROR]")) << run.output;
  }
}

// The spreadsheet writer's process ending otherwise than by its answer, in
// cadhost as a user's shell starts it: stopped at its start (its wait
// bounded), killed, or its file past a file size limit set on the host. The
// export is told once by its cause, naming the file, and nothing is left in
// the folder (the export removes an earlier file first).
TEST(FailedWritesInCadhost, TheSpreadsheetWritersEndIsToldByItsCause) {
  const std::string folder = testing::TempDir() + "kd_writer_ends/";
  const std::string file = folder + "line.xls";
  struct Case {
    const char* launcher;  // before cadhost
    const char* reason;
  } cases[] = {
      {"env KD_XLSX_SIGNAL=19 KD_XLSX_TIMEOUT=2", u8"写入进程无响应"},
      {"env KD_XLSX_SIGNAL=9", u8"写入进程被终止"},
      {"prlimit --fsize=4096 --", u8"文件超出大小限制"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const CadhostRun run =
        RunCadhostThrough(c.launcher, ExportsIntoAMissingFolder(folder, {"line.xls|type=3"}), {SourceFile("samples/site.dxf")});
    EXPECT_EQ(7, run.exitCode) << run.output;
    const std::vector<std::string> want = {u8"[AutoCAD] 无法访问“" + file + u8"” (" + c.reason + u8")。"};
    EXPECT_EQ(want, FailureBoxes(run.output)) << run.output;
    EXPECT_TRUE(fs::is_empty(folder));
  }
  fs::remove_all(folder);
}

// cadhost started by a parent that ignores SIGCHLD (some service managers
// and shells leave it so across the exec): the writer it starts is its own to
// wait for, and the workbook is written whole, exit 0.
TEST(FailedWritesInCadhost, AHostStartedWithSigchldIgnoredWritesTheWorkbook) {
  const std::string folder = testing::TempDir() + "kd_sigchld_ignored/";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const CadhostRun run = RunCadhostThrough("env --ignore-signal=CHLD",
                                           ExportsIntoAMissingFolder(folder, {"line.xls|type=3"}),
                                           {SourceFile("samples/site.dxf")});
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(FailureBoxes(run.output).empty()) << run.output;
  std::ifstream xls(folder + "line.xls", std::ios::binary);
  char zip[2] = {};
  xls.read(zip, 2);
  EXPECT_EQ("PK", std::string(zip, 2));
  fs::remove_all(folder);
}
