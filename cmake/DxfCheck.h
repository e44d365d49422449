// The project's DXF check in tests: scripts/dxfcheck (an outside reader, Debian's
// python3-ezdxf) run on a file that the system wrote; and scripts of the tests
// that read a saved file with the same reader; drawings compared as the sweeps
// over the samples compare them (scripts/sweeps.py).
#pragma once

#include "KdDirs.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "OutsideProgram.h"

// The command that checks path.
inline std::string KdDxfCheckCommand(const std::string& path) {
  return KdPython() + " " + KdShellQuoted(KdSourceDir() + "/scripts/dxfcheck") + " " +
         KdShellQuoted(path);
}

// "" when the file passes; otherwise what the check printed.
inline std::string KdDxfCheck(const std::string& path) {
  const std::string command = KdDxfCheckCommand(path);
  const KdOutsideRun run = KdRunOutside(command);
  if (run.status == 0) return "";
  return run.out.empty() && run.err.empty() ? "dxfcheck failed: " + command : run.Report();
}

// scripts/sweeps.py (what the sweeps over the samples share) with these arguments.
inline KdOutsideRun KdRunSweeps(const std::vector<std::string>& args) {
  std::string command = KdPython() + " " + KdShellQuoted(KdSourceDir() + "/scripts/sweeps.py");
  for (const std::string& a : args) command += " " + KdShellQuoted(a);
  return KdRunOutside(command);
}

// "" when two drawings hold the same header, entities, records, dictionaries
// and objects, handles, the handle seed and dates aside (as the failure sweep
// compares them); otherwise what differs.
inline std::string KdDrawingDifference(const std::string& a, const std::string& b) {
  const KdOutsideRun run = KdRunSweeps({"same", a, b});
  if (run.status == 0) return "";
  return run.status == 1 && !run.out.empty() ? run.out : run.Report();
}

// Runs a Python script with the module ezdxf as the check has it (its defaults
// and its own fixed-width text measure, whatever the machine's settings and
// packages: scripts/outsidereaders.py), named ezdxf; sys.argv[1..] are args.
// before (e.g. "cd DIR && VAR=x ") stands before the command.
inline KdOutsideRun KdRunEzdxfScript(const std::string& script, const std::vector<std::string>& args,
                                     const std::string& before = "") {
  const char* tmp = std::getenv("TMPDIR");
  std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/kd_ezdxf_XXXXXX";
  const int fd = mkstemp(&file[0]);
  if (fd < 0) {
    KdOutsideRun failed;
    failed.err = "cannot make a file for the script";
    return failed;
  }
  close(fd);
  std::string folder = "'";  // the scripts' folder as a Python string
  for (char c : KdSourceDir() + "/scripts")
    folder += c == '\\' || c == '\'' ? std::string("\\") + c : std::string(1, c);
  folder += "'";
  std::ofstream(file) << "import sys\n"
                      << "sys.path.insert(0, " << folder << ")\n"
                      << "import outsidereaders\n"
                      << "ezdxf = outsidereaders.ezdxf()\n"
                      << script;
  std::string command = before + KdPython() + " " + KdShellQuoted(file);
  for (const std::string& a : args) command += " " + KdShellQuoted(a);
  const KdOutsideRun run = KdRunOutside(command);
  std::remove(file.c_str());
  return run;
}
