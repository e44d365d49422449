// Work files of processes in cadhost: two hosts on one install folder making
// Word reports at once each get their own, and what killed hosts left in the
// install folder, its work folder, beside the drawing and beside the registry
// file goes at the next start, while running hosts' files stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Cadhost.h"
#include "KdDirs.h"
#include "OutsideProgram.h"
#include "OfficeFileChecks.h"
#include "kdfiles.h"

namespace fs = std::filesystem;

namespace {

// cadhost started on the registry of a folder RunCadhost made, with a script
// of its own, in that folder; Finish answers its output and exit status.
struct Host {
  FILE* pipe = nullptr;
  void Start(const fs::path& dir, const std::string& name, const std::vector<std::string>& script,
             const std::string& open = "", const std::string& launcher = "") {
    const fs::path file = dir / (name + ".scr");
    {
      std::ofstream out(file);
      for (const std::string& line : script) out << line << "\n";
    }
    const std::string command = "cd '" + dir.string() + "' && " + launcher + " '" + CadhostPath() + "' --registry '" +
                                (dir / "registry.txt").string() + "' --plugin '" + PluginPath() + "' --script '" +
                                file.string() + "'" + (open.empty() ? "" : " --open '" + open + "'") + " 2>&1";
    pipe = popen(command.c_str(), "r");
  }
  CadhostRun Finish() {
    CadhostRun run;
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
};

// Three reports of one client, by units <client>1 .. <client>3.
std::vector<std::string> ThreeReports(const std::string& client) {
  std::vector<std::string> s = {"tamberreport",
                                u8"@dlg 日照分析报告书 set 353 " + client,
                                u8"@dlg 日照分析报告书 set 357 10 00 01",
                                u8"@dlg 日照分析报告书 set 367 200002",
                                u8"@dlg 日照分析报告书 set 244 1.5",
                                u8"@dlg 日照分析报告书 click 422",
                                u8"@dlg 日照分析报告书 check 388 1",
                                u8"@dlg 日照分析报告书 check 387 1"};
  std::string title = u8"日照分析报告书";
  for (int i = 1; i <= 3; ++i) {
    const std::string unit = client + std::to_string(i);
    s.push_back("@dlg " + title + " set 430 " + unit);
    title = unit + u8"日照分析报告书";
    s.push_back("@dlg " + title + " click 3");
  }
  s.push_back("@dlg " + title + " click IDCANCEL");
  return s;
}

// One report of a client for a unit, after which the host stays as long as
// its planner looks at the report (pumps for up to stayMs).
std::vector<std::string> OneReport(const std::string& client, const std::string& unit, int stayMs) {
  std::vector<std::string> s = ThreeReports(client);
  s.resize(8);  // the fields of the client, not the three units
  s.push_back(u8"@dlg 日照分析报告书 set 430 " + unit);
  s.push_back("@dlg " + unit + u8"日照分析报告书 click 3");
  s.push_back("@dlg " + unit + u8"日照分析报告书 click IDCANCEL");
  for (int left = stayMs; left > 0; left -= 60000)  // a pump lasts at most a minute
    s.push_back("@pump " + std::to_string(left < 60000 ? left : 60000));
  return s;
}

// A process id that no process has now: a child's that has ended.
std::string EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return std::to_string(child);
}

void Touch(const fs::path& p) { std::ofstream(p) << "left"; }

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// cadhost started in dir on its registry with a script file, as a child of
// this process (its id answered), its output to out.
pid_t StartCadhost(const fs::path& dir, const fs::path& script, int out, const std::string& open = "") {
  const std::string cadhost = CadhostPath(), plugin = PluginPath(), registry = (dir / "registry.txt").string();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(out, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<const char*> argv = {cadhost.c_str(), "--registry", registry.c_str(),
                                     "--plugin", plugin.c_str(), "--script", script.c_str()};
    if (!open.empty()) argv.insert(argv.end(), {"--open", open.c_str()});
    argv.push_back(nullptr);
    execv(cadhost.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  return child;
}

}  // namespace

TEST(WorkFilesInCadhost, TwoHostsMakeTheirReportsAtOnce) {
  const CadhostRun first = RunCadhost({""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path dir = fs::path(first.install).parent_path().parent_path();
  const std::string work = first.install + "TamberTemp/";
  const std::string clients[2] = {u8"委托甲", u8"委托乙"};
  // Each round reports for the same units again: a report made before is
  // never written over, the next takes the next number.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string tail = round == 1 ? u8"日照分析报告书.doc" : u8"日照分析报告书(" + std::to_string(round) + ").doc";
    Host hosts[2];
    for (int h = 0; h < 2; ++h) hosts[h].Start(dir, "host" + std::to_string(h), ThreeReports(clients[h]));
    for (int h = 0; h < 2; ++h) {
      const CadhostRun run = hosts[h].Finish();
      EXPECT_EQ(0, run.exitCode) << run.output;
      for (int i = 1; i <= 3; ++i) {
        const std::string unit = clients[h] + std::to_string(i);
        // Shown as the platform writes paths.
        EXPECT_NE(std::string::npos, run.output.find("[Word] visible: " + work + unit + tail)) << run.output;
        const oleauto::OfficeContent read = oleauto::ReadOfficeFile(work + unit + tail);
        ASSERT_TRUE(read.ok) << unit << "\n" << read.text;
        EXPECT_TRUE(read.Has("field m_szOwner: " + unit)) << read.text;
        EXPECT_TRUE(read.Has("field m_szCompany: " + clients[h])) << read.text;
        EXPECT_EQ(2u, read.Starting("field m_szScheme").size()) << read.text;
      }
    }
    // Only the reports: no work copy outlives its run.
    EXPECT_EQ(6 * round, std::distance(fs::directory_iterator(work), fs::directory_iterator()));
  }
}

// What a killed host made goes at the next start, known by the marks it held
// (in the install folder, its work folder, beside the drawing and the
// registry file); a running host's files stay, and so do a person's files
// whose names carry numbers (a dated copy of the envelope's working file, of
// a settings file, a report's), a link, old marks and files beside a file
// this start does not open.
TEST(WorkFilesInCadhost, WhatKilledHostsLeftGoesAtTheNextStart) {
  const CadhostRun first = RunCadhost({""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path install = first.install, dir = install.parent_path().parent_path(), work = install / "TamberTemp";
  fs::create_directories(work);
  fs::copy_file(SourceFile("samples/site.dxf"), dir / "site.dxf");
  const std::string dead = EndedPid();
  const std::vector<fs::path> persons = {
      install / "PlotInfo.20251217.dat", install / "kdTamber.sbd.20251217.tmp", work / "report.20251217.tmp",
      install / ("lsthn.sbd." + dead + ".tmp"), install / ("PlotInfo." + dead + ".dat"),
      work / ("XTamberRpt3." + dead + ".doc"), work / (u8"规划院日照分析报告书(5).doc." + dead + ".taken"),
      work / u8"规划院日照分析报告书(5).doc", dir / ("site.dxf." + dead + ".tmp"),
      dir / ("registry.txt." + dead + ".tmp")};
  for (const auto& p : persons) Touch(p);
  fs::create_symlink(install / "PlotInfo.20251217.dat", install / ("PlotInfo." + dead + "-2.dat"));
  // Made by a host killed before it ended any of them.
  int answer[2];
  ASSERT_EQ(0, pipe2(answer, O_CLOEXEC));
  const pid_t killed = fork();
  if (killed == 0) {
    std::string made, all;
    const auto beside = [&](const fs::path& target) {
      const int fd = KdCreateBeside(target.string(), &made);
      all += made + "\n";
      return fd >= 0;
    };
    const std::string id = std::to_string(getpid());
    const fs::path working = install / ("PlotInfo." + id + ".dat"), copy = work / ("TamberRptHeader." + id + ".doc");
    bool ok = KdMakeMarked(working.string()) >= 0 && KdMakeMarked(copy.string()) >= 0 &&
              KdMakeMarked((work / u8"规划院日照分析报告书(2).doc").string(), kTakenName) >= 0 &&
              KdMakeMarked((work / u8"规划院日照分析报告书(3).doc").string(), kTakenName) >= 0;
    all += working.string() + "\n" + copy.string() + "\n" + (work / u8"规划院日照分析报告书(2).doc").string() + "\n";
    std::ofstream(copy) << "filled";
    std::ofstream(work / u8"规划院日照分析报告书(3).doc") << "filled";  // stays: filled before the kill
    ok = ok && beside(install / "kdTamber.sbd") && beside(working) && beside(dir / "site.dxf") &&
         beside(dir / "registry.txt") && beside(work / u8"规划院日照分析报告书.doc");
    Touch(made + ".a1B2c3");  // the zip library's file beside the last
    all += made + ".a1B2c3\n";
    ok = ok && beside(dir / "other.dxf");  // beside no file of this start: stays
    _exit(ok && write(answer[1], all.data(), all.size()) == (ssize_t)all.size() ? 0 : 1);
  }
  close(answer[1]);
  std::string listed;
  char buffer[4096];
  for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) listed.append(buffer, (size_t)n);
  close(answer[0]);
  int status = 0;
  waitpid(killed, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<fs::path> gone;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) gone.push_back(line);
  const fs::path besideOther = gone.back();
  gone.pop_back();
  // Held by a running host (this process).
  const fs::path held = work / u8"规划院日照分析报告书(4).doc";
  ASSERT_LE(0, KdMakeMarked(held.string(), kTakenName));
  const CadhostRun run = RunCadhost({""}, {(dir / "site.dxf").string()}, "", true);
  ASSERT_EQ(0, run.exitCode) << run.output;
  for (const auto& p : gone) {
    EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(p.string() + ".made")) << p;
  }
  for (const auto& p : persons) EXPECT_EQ("left", Text(p.string())) << p;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(install / ("PlotInfo." + dead + "-2.dat"))));
  EXPECT_EQ("filled", Text((work / u8"规划院日照分析报告书(3).doc").string()));
  EXPECT_FALSE(fs::exists(work / u8"规划院日照分析报告书(3).doc.made"));
  for (const auto& p : {held, fs::path(held.string() + ".made"), besideOther, fs::path(besideOther.string() + ".made")})
    EXPECT_TRUE(fs::exists(p)) << p;
  KdRemoveBeside(held.string());
}

// Two hosts each the first process of a PID namespace of its own, on one
// install folder: the second's start leaves the first's working file while
// the first's envelope window is open, though both have process id 1; once
// the first has ended, nothing of it is left.
TEST(WorkFilesInCadhost, HostsInPidNamespacesOfTheirOwnKeepEachOthersFiles) {
  const std::string pid1 = "unshare -p -f --mount-proc";
  if (std::system((pid1 + " true >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "unshare refused: a PID namespace needs root or CAP_SYS_ADMIN here";
  const CadhostRun first = RunCadhost({""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path install = first.install, dir = install.parent_path().parent_path();
  fs::copy_file(SourceFile("samples/site.dxf"), dir / "site.dxf");
  std::vector<std::string> script;
  for (const std::string& line : ReadLines(SourceFile("samples/envelope.scr"))) {
    script.push_back(line);
    if (line == "@pump until CEnvelopeDlg 526 enabled") break;  // the first search stopped
  }
  script.push_back("@pump 6000");
  Host stays;
  stays.Start(dir, "stays", script, (dir / "site.dxf").string(), pid1);
  const fs::path working = install / "PlotInfo.1.dat";
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !fs::exists(working) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(working)) << stays.Finish().output;
  const CadhostRun second = RunCadhostThrough(pid1, {""}, {}, "", true);
  EXPECT_EQ(0, second.exitCode) << second.output;
  EXPECT_TRUE(fs::exists(working));
  EXPECT_TRUE(fs::exists(working.string() + ".made"));
  const CadhostRun run = stays.Finish();
  EXPECT_EQ(0, run.exitCode) << run.output;
  for (const auto& e : fs::directory_iterator(install))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("PlotInfo.")) << e.path();
}

// The sample report killed while it reads its last template, the work copies
// of the header, the appendix and the pages filled and saved over by then:
// the next start removes every file the killed host made in the work folder.
TEST(WorkFilesInCadhost, WorkCopiesOfAKilledReportGoAtTheNextStart) {
  const CadhostRun first = RunCadhost({""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path install = first.install, dir = install.parent_path().parent_path(), work = install / "TamberTemp";
  fs::copy_file(SourceFile("samples/site.dxf"), dir / "site.dxf");
  const fs::path script = dir / "report.scr", body = install / "TamberReport.srb";
  fs::copy_file(SourceFile("samples/report.scr"), script);
  // The body's template, read last, is a pipe: the host waits at it.
  fs::remove(body);
  ASSERT_EQ(0, mkfifo(body.c_str(), 0600));
  const int out = open((dir / "killed.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_LE(0, out);
  const pid_t host = StartCadhost(dir, script, out, (dir / "site.dxf").string());
  close(out);
  int writer = -1;
  bool ended = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       writer < 0 && !ended && std::chrono::steady_clock::now() < end;) {
    writer = open(body.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // once the host has it open
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ended = waitpid(host, nullptr, WNOHANG) == host;
  }
  if (!ended) {
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
  }
  if (writer >= 0) close(writer);
  fs::remove(body);
  fs::copy_file(SourceFile("install/TamberReport.srb"), body);
  ASSERT_LE(0, writer) << "the host never read the body's template";
  const std::string id = "." + std::to_string(host);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
  for (const char* made : {"TamberRptHeader", "TamberRptAppend", "TamberRptBody"})
    EXPECT_NE(left.end(), std::find(left.begin(), left.end(), made + id + ".doc")) << made;
  const CadhostRun next = RunCadhost({""}, {}, "", true);
  ASSERT_EQ(0, next.exitCode) << next.output;
  for (const auto& e : fs::directory_iterator(work)) ADD_FAILURE() << e.path() << " left";
}

// Two hosts report for the same unit at once with different clients: the
// report one host shows its planner is never written over by the other's;
// the other gets a document of its own, and so does a later one.
TEST(WorkFilesInCadhost, TwoHostsReportForTheSameUnitAtOnce) {
  const CadhostRun first = RunCadhost({""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path dir = fs::path(first.install).parent_path().parent_path();
  const std::string work = first.install + "TamberTemp/", unit = u8"规划院";
  const std::string plain = work + unit + u8"日照分析报告书.doc", own = work + unit + u8"日照分析报告书(2).doc";
  // The first host makes its report and stays while its planner reads it.
  const fs::path script = dir / "stays.scr";
  {
    std::ofstream out(script);
    for (const std::string& line : OneReport(u8"委托甲", unit, 120000)) out << line << "\n";
  }
  int pipeFds[2];
  ASSERT_EQ(0, pipe2(pipeFds, O_CLOEXEC));
  const pid_t stays = StartCadhost(dir, script, pipeFds[1]);
  close(pipeFds[1]);
  std::string shown;
  char buffer[4096];
  ssize_t n;
  auto shownWhole = [&] {
    const size_t at = shown.find("[Word] visible: ");
    return at != std::string::npos && shown.find('\n', at) != std::string::npos;
  };
  while (!shownWhole() && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0) shown.append(buffer, (size_t)n);
  EXPECT_NE(std::string::npos, shown.find("[Word] visible: " + plain)) << shown;
  // Meanwhile the second.
  Host second;
  second.Start(dir, "second", OneReport(u8"委托乙", unit, 0));
  const CadhostRun run = second.Finish();
  kill(stays, SIGKILL);
  waitpid(stays, nullptr, 0);
  close(pipeFds[0]);
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("[Word] visible: " + own)) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("[Word] visible: " + plain)) << run.output;
  const oleauto::OfficeContent mine = oleauto::ReadOfficeFile(plain), theirs = oleauto::ReadOfficeFile(own);
  ASSERT_TRUE(mine.ok) << mine.text;
  ASSERT_TRUE(theirs.ok) << theirs.text;
  EXPECT_TRUE(mine.Has(u8"field m_szCompany: 委托甲")) << mine.text;
  EXPECT_TRUE(theirs.Has(u8"field m_szCompany: 委托乙")) << theirs.text;
  // Once the first host has ended, its report stays: the next takes the next number.
  const CadhostRun later = RunCadhost(OneReport(u8"委托丙", unit, 0), {}, "", true);
  EXPECT_EQ(0, later.exitCode) << later.output;
  const std::string third = work + unit + u8"日照分析报告书(3).doc";
  EXPECT_NE(std::string::npos, later.output.find("[Word] visible: " + third)) << later.output;
  EXPECT_TRUE(oleauto::ReadOfficeFile(plain).Has(u8"field m_szCompany: 委托甲"));
  EXPECT_TRUE(oleauto::ReadOfficeFile(third).Has(u8"field m_szCompany: 委托丙"));
}

namespace {

// What a run printed after "[Word] visible: " (the report it shows), or "".
std::string ShownReport(const std::string& output) {
  const std::string mark = "[Word] visible: ";
  const size_t at = output.find(mark);
  if (at == std::string::npos) return std::string();
  const size_t end = output.find('\n', at);
  return output.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
}

// Every file under a folder by its relative path, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (!e.is_regular_file()) {
      out[rel + "/"] = "";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

}  // namespace

// Pairs of hosts make the sample report for the same reporting unit at once,
// each with its own client: each shows a report of its own that holds its
// client, and no report of an earlier pair is written over.
TEST(WorkFilesInCadhost, PairsMakingTheSampleReportAtOnceKeepTheirClients) {
  const CadhostRun first = RunCadhost({""});
  ASSERT_EQ(0, first.exitCode) << first.output;
  const fs::path dir = fs::path(first.install).parent_path().parent_path();
  const std::string clientLine = u8"@dlg CReportDlg set 353 某房地产开发有限公司";
  const std::vector<std::string> sample = ReadLines(SourceFile("samples/report.scr"));
  ASSERT_EQ(1, std::count(sample.begin(), sample.end(), clientLine));
  std::map<std::string, std::string> shown;  // report -> client
  const int kPairs = 6;
  for (int pair = 0; pair < kPairs; ++pair) {
    Host hosts[2];
    std::string clients[2];
    for (int h = 0; h < 2; ++h) {
      clients[h] = u8"委托方" + std::to_string(pair) + "-" + std::to_string(h);
      std::vector<std::string> script = sample;
      std::replace(script.begin(), script.end(), clientLine, u8"@dlg CReportDlg set 353 " + clients[h]);
      const fs::path site = dir / ("site" + std::to_string(h) + ".dxf");
      fs::copy_file(SourceFile("samples/site.dxf"), site, fs::copy_options::overwrite_existing);
      hosts[h].Start(dir, "pair" + std::to_string(h), script, site.string());
    }
    for (int h = 0; h < 2; ++h) {
      SCOPED_TRACE("pair " + std::to_string(pair) + " host " + std::to_string(h));
      const CadhostRun run = hosts[h].Finish();
      EXPECT_EQ(0, run.exitCode) << run.output;
      const std::string report = ShownReport(run.output);
      ASSERT_NE("", report) << run.output;
      EXPECT_EQ(0u, shown.count(report)) << report << " shown before for " << shown[report];
      shown[report] = clients[h];
    }
  }
  EXPECT_EQ(size_t(2 * kPairs), shown.size());
  for (const auto& r : shown) {
    const oleauto::OfficeContent read = oleauto::ReadOfficeFile(r.first);
    ASSERT_TRUE(read.ok) << r.first << "\n" << read.text;
    EXPECT_TRUE(read.Has("field m_szCompany: " + r.second)) << r.first << "\n" << read.text;
  }
}

// A registry naming no install folder: a run that opens and confirms the
// settings windows (locks, system and text settings, the panel, the report)
// leaves the folder it runs in, the planner's project folder, as it was.
TEST(WorkFilesInCadhost, NoInstallFolderLeavesTheCurrentFolderAsItWas) {
  const fs::path dir = fs::path(testing::TempDir()) / ("kd_noinstall_" + std::to_string(getpid()));
  const fs::path project = dir / u8"项目";
  fs::remove_all(dir);
  fs::create_directories(project);
  fs::copy_file(SourceFile("samples/site.dxf"), project / "site.dxf");
  std::ofstream(project / "notes.txt") << "the planner's own";
  std::ofstream(dir / "registry.txt") << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n";
  {
    std::ofstream scr(dir / "run.scr");
    for (const std::string& line : ReadLines(SourceFile("samples/report.scr"))) scr << line << "\n";
  }
  const std::map<std::string, std::string> before = FolderFiles(project);
  const CadhostRun run =
      RunCadhostIn(project.string(), {"--registry", (dir / "registry.txt").string(), "--plugin", PluginPath(),
                                      "--open", (project / "site.dxf").string(), "--script", (dir / "run.scr").string()});
  EXPECT_NE(std::string::npos, run.output.find("names no install folder")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("[window] CReportDlg ")) << run.output;  // the script ran through
  const std::map<std::string, std::string> after = FolderFiles(project);
  for (const auto& f : after) EXPECT_TRUE(before.count(f.first)) << f.first << " is new";
  for (const auto& f : before) {
    auto it = after.find(f.first);
    EXPECT_TRUE(it != after.end() && it->second == f.second) << f.first << " is gone or changed";
  }
  fs::remove_all(dir);
}

// The envelope's working file goes with its window at the quit even when
// every allocation fails from before the quit to the end of the process.
TEST(WorkFilesInCadhost, TheEnvelopeWorkingFileGoesWhenMemoryStaysShortToTheEnd) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#endif
  // The sample up to its first generation shown, its window open.
  std::vector<std::string> script = ReadLines(SourceFile("samples/envelope.scr"));
  const auto shown = std::find(script.begin(), script.end(), "@dlg CEnvelopeDlg choose 530 #0");
  ASSERT_NE(script.end(), shown);
  script.erase(shown + 1, script.end());
  script.push_back("@failalloc 1 on");  // counted from the next line on
  script.push_back("@dlg CEnvelopeDlg dump");
  const std::string preload = "LD_PRELOAD=" + KdShellQuoted(KdBuildDir() + "/tests/libfailing_new_preload.so");
  const CadhostRun run = RunCadhostThrough(preload, script, {SourceFile("samples/site.dxf")});
  EXPECT_NE(std::string::npos, run.output.find(u8"内存不足")) << run.output;
  for (const auto& f : fs::directory_iterator(run.install))
    EXPECT_EQ(std::string::npos, f.path().filename().string().find("PlotInfo.")) << f.path();
}
