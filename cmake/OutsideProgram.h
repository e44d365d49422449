// Outside programs in tests (an outside reader, ffprobe, ...): their results
// are read from standard output alone; what they print on standard error
// (warnings of the machine's libraries among it) is kept for the failure
// message and never parsed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct KdOutsideRun {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when it could not run or was killed
  // For failure messages: the command's error output, then its output.
  std::string Report() const { return "stderr:\n" + err + "\nstdout:\n" + out; }
};

// A path or argument quoted for the shell.
inline std::string KdShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The Python of the outside readers: no PYTHON* variables, no user's packages, no
// current folder on the path, no compiled files left beside the scripts, UTF-8
// output whatever the locale. The readers' own settings are pinned in
// scripts/outsidereaders.py.
inline std::string KdPython() { return "/usr/bin/python3 -I -B -X utf8"; }

// Runs a shell command; standard error goes to a file of its own.
inline KdOutsideRun KdRunOutside(const std::string& command) {
  KdOutsideRun run;
  const char* tmp = std::getenv("TMPDIR");
  std::string errFile = std::string(tmp && *tmp ? tmp : "/tmp") + "/kd_outside_XXXXXX";
  int fd = mkstemp(&errFile[0]);
  if (fd < 0) {
    run.err = "cannot make a file for the standard error of " + command;
    return run;
  }
  close(fd);
  FILE* pipe = popen(("{ " + command + "\n} 2>" + KdShellQuoted(errFile)).c_str(), "r");
  if (pipe != nullptr) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    int st = pclose(pipe);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  } else {
    run.err = "cannot run " + command;
  }
  if (FILE* f = std::fopen(errFile.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) run.err.append(buf, n);
    std::fclose(f);
  }
  std::remove(errFile.c_str());
  return run;
}
