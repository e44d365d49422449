// The project's DXF check in tests: scripts/dxfcheck (an outside reader, Debian's
// python3-ezdxf) run on a file that the system wrote.
#pragma once

#include <string>

#include "OutsideProgram.h"

// "" when the file passes; otherwise what the check printed.
inline std::string KdDxfCheck(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 " + std::string(KD_SOURCE_DIR_VALUE) + "/scripts/dxfcheck " + KdShellQuoted(path);
  const KdOutsideRun run = KdRunOutside(command);
  if (run.status == 0) return "";
  return run.out.empty() && run.err.empty() ? "dxfcheck failed: " + command : run.Report();
}
