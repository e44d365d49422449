// The project's DXF check in tests: scripts/dxfcheck (an outside reader, Debian's
// python3-ezdxf) run on a file that the system wrote.
#pragma once

#include <cstdio>
#include <string>

// "" when the file passes; otherwise what the check printed.
inline std::string KdDxfCheck(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string command =
      "/usr/bin/python3 " + std::string(KD_SOURCE_DIR_VALUE) + "/scripts/dxfcheck " + quoted + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = pclose(pipe);
  if (status == 0) return "";
  return out.empty() ? "dxfcheck failed: " + command : out;
}
