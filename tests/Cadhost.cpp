/*
 * Builds a shell command that runs cadhost, starts it and hands back its combined output and exit
 * status. RunCadhost prepares a folder for the running test (install copy, registry file, script)
 * and passes the arguments to RunCadhostIn, which quotes them and runs them through Capture. The
 * limited, launcher and extra-argument variants only set a file-level variable, call RunCadhost
 * and clear it again, so runs must not overlap in one process. The remaining functions read and
 * rewrite sample scripts or pick values out of the output.
 */
#include "Cadhost.h"

#include "KdDirs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads to the end of the pipe before pclose, so a program with much output never blocks on a full
// pipe. An end by signal gives -1. When popen fails, exitCode is left as the caller set it.
std::string Capture(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// What RunCadhostIn puts before the command (RunCadhostLimited's limit).
std::string g_commandPrefix;
// What RunCadhost adds to cadhost's arguments (RunCadhostWith's).
std::vector<std::string> g_extraArgs;

}  // namespace

CadhostRun RunCadhostLimited(const std::vector<std::string>& script,
                             const std::vector<std::string>& open, unsigned long long bytes) {
  // Rounds down to whole megabytes; ulimit -v counts in kilobytes, so 1073741824 bytes become 1024
  // and then 1048576.
  const unsigned long long mb = bytes >> 20;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const char* name = "ASAN_OPTIONS";
#if defined(__SANITIZE_THREAD__)
  name = "TSAN_OPTIONS";
#endif
  // The assignment before the command replaces the variable for cadhost, so options already in the
  // environment are carried over in front of the limit.
  const char* old = std::getenv(name);
  g_commandPrefix = std::string(name) + "=" +
                    KdShellQuoted(std::string(old ? old : "") + ":hard_rss_limit_mb=" + std::to_string(mb)) + " ";
#else
  // Takes effect in the shell popen starts, not in the test process; the && keeps cadhost from
  // starting if the limit cannot be set.
  g_commandPrefix = "ulimit -v " + std::to_string(mb << 10) + " && ";
#endif
  CadhostRun run = RunCadhost(script, open);
  g_commandPrefix.clear();
  return run;
}

CadhostRun RunCadhostWith(const std::vector<std::string>& extraArgs, const std::vector<std::string>& script,
                          const std::vector<std::string>& open, const std::string& save, bool keepInstall) {
  g_extraArgs = extraArgs;
  CadhostRun run = RunCadhost(script, open, save, keepInstall);
  g_extraArgs.clear();
  return run;
}

CadhostRun RunCadhostThrough(const std::string& launcher, const std::vector<std::string>& script,
                             const std::vector<std::string>& open, const std::string& save, bool keepInstall) {
  // Left unquoted so that the shell splits the launcher into its program and arguments.
  g_commandPrefix = launcher + " ";
  CadhostRun run = RunCadhost(script, open, save, keepInstall);
  g_commandPrefix.clear();
  return run;
}

// Must be called from inside a running test, since the folder's name holds the process id and the
// current test's name.
CadhostRun RunCadhost(const std::vector<std::string>& script, const std::vector<std::string>& open,
                      const std::string& save, bool keepInstall) {
  CadhostRun run;
  fs::path dir = fs::path(testing::TempDir()) /
                 ("kd_e2e_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
  // Without keepInstall, whatever an earlier run left here goes, saved drawings included. With it,
  // only the registry file and the script are rewritten.
  if (!keepInstall || !fs::exists(dir / "install")) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(ShippedInstallFolder(), dir / "install", fs::copy_options::recursive);
  }
  run.install = (dir / "install").string() + "/";
  {
    // The block closes both streams, so their text is on disk before cadhost starts.
    std::ofstream reg(dir / "registry.txt");
    reg << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"" << run.install << "\"\n";
    std::ofstream scr(dir / "run.scr");
    for (const std::string& line : script) scr << line << "\n";
  }
  std::vector<std::string> args = {"--registry", (dir / "registry.txt").string(), "--plugin", PluginPath()};
  for (const std::string& d : open) args.insert(args.end(), {"--open", d});
  args.insert(args.end(), {"--script", (dir / "run.scr").string()});
  if (!save.empty()) args.insert(args.end(), {"--save", save});
  args.insert(args.end(), g_extraArgs.begin(), g_extraArgs.end());
  // Run in the private folder: files a script names without a folder land there.
  CadhostRun done = RunCadhostIn(dir.string(), args);
  run.output = done.output;
  run.exitCode = done.exitCode;
  return run;
}

// The scenarios take them from the build folder (their objects then hold no
// folder of their own); the other programs name them when they are compiled.
std::string CadhostPath() {
#ifdef KD_CADHOST_PATH
  return KD_CADHOST_PATH;
#else
  return KdBuildDir() + "/host/cadhost";
#endif
}

std::string PluginPath() {
#ifdef KD_PLUGIN_PATH
  return KD_PLUGIN_PATH;
#else
  return KdBuildDir() + "/plugin/kdtamber.so";
#endif
}

CadhostRun RunCadhostIn(const std::string& dir, const std::vector<std::string>& args) {
  std::string command = KdShellQuoted(CadhostPath());
  for (const std::string& a : args) command += " " + KdShellQuoted(a);
  CadhostRun run;
  // The cd happens in the child shell, so the test's own working folder stays put and relative
  // paths in args are resolved from dir.
  run.output = Capture("cd " + KdShellQuoted(dir) + " && " + g_commandPrefix + command + " 2>&1", &run.exitCode);
  return run;
}

// KD_SOURCE_DIR has to be set in the environment; there is no fallback.
std::string SourceFile(const std::string& name) { return std::string(std::getenv("KD_SOURCE_DIR")) + "/" + name; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the \r of a CRLF line end. Empty lines are kept, as in a script they are
    // answers too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> SampleScriptAnsweringFiles(const std::string& name, const std::string& path) {
  std::vector<std::string> lines = ReadLines(SourceFile(name));
  for (std::string& line : lines)
    if (line.rfind("@file ", 0) == 0) line = "@file " + path;
  return lines;
}

std::vector<std::string> ScriptOnMovedSite(const std::string& sample, double dx, double dy) {
  std::vector<std::string> script;
  char shift[64];
  // 17 significant digits bring back the same double when read.
  std::snprintf(shift, sizeof shift, "%.17g,%.17g", dx, dy);
  // The empty answer ends the selection, and the move then goes from 0,0 to the shift.
  if (dx != 0 || dy != 0) script = {"MOVE", "ALL", "", "0,0", shift};
  for (const std::string& line : ReadLines(SourceFile(sample))) {
    double x = 0, y = 0;
    int used = 0;
    // %n gives the characters consumed, so only a line that is wholly "x,y" is moved: with a shift
    // of 5,-3, "10,20" becomes "15,17", while "10,20,5" stops after 5 of 7 characters and stays as
    // it is.
    if (std::sscanf(line.c_str(), "%lf,%lf%n", &x, &y, &used) == 2 && used == (int)line.size()) {
      char moved[64];
      std::snprintf(moved, sizeof moved, "%.17g,%.17g", x + dx, y + dy);
      script.push_back(moved);
    } else {
      script.push_back(line);
    }
  }
  return script;
}

std::vector<int> ListBoxItemCounts(const std::string& output, int control) {
  const std::string mark = std::to_string(control) + " ListBox ";
  std::vector<int> counts;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(mark) == std::string::npos) continue;
    const size_t at = line.find("items=");
    // The 6 skips "items=", so "items=12" adds 12; a matching line without it adds nothing.
    if (at != std::string::npos) counts.push_back(std::atoi(line.c_str() + at + 6));
  }
  return counts;
}
