// For tests: processes that start at once. RunProcessesAtOnce(n, body) forks
// n children that wait on a pipe and start together when it closes; each runs
// body(i) and exits with its answer. Gives each child's exit status, -1 where
// it did not exit normally.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

inline std::vector<int> RunProcessesAtOnce(int n, const std::function<int(int)>& body) {
  int go[2];
  if (pipe(go) != 0) return std::vector<int>(n, -1);
  std::vector<pid_t> children;
  for (int i = 0; i < n; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(2);  // all start when the pipe closes
      _exit(body(i));
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);
  std::vector<int> codes;
  for (pid_t child : children) {
    int status = 0;
    const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    codes.push_back(exited ? WEXITSTATUS(status) : -1);
  }
  return codes;
}
