#include "kdchild.h"

#include <errno.h>
#include <signal.h>
extern "C" {  // the C library's header of this version declares them without
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include "windows.h"

KdChild KdChildOf(pid_t pid) {
  KdChild child;
  child.pid = pid;
  // Made while it cannot have been reaped here; a system without process
  // descriptors asks the wait below instead.
  child.handle = pid > 0 ? pidfd_open(pid, 0) : -1;
  return child;
}

void KdSignalChild(const KdChild& child, int sig) {
  if (child.pid <= 0) return;
  if (child.handle >= 0) {
    pidfd_send_signal(child.handle, sig, nullptr, 0);
    return;
  }
  // Not reaped while a wait that leaves it waitable finds it.
  siginfo_t info{};
  if (waitid(P_PID, (id_t)child.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
    kill(child.pid, sig);
}

pid_t KdWaitChild(KdChild& child, int* status, int options) {
  if (child.pid <= 0) return -1;
  pid_t waited;
  while ((waited = waitpid(child.pid, status, options)) < 0 && errno == EINTR) {
  }
  if (waited != 0) {
    if (child.handle >= 0) close(child.handle);
    child.handle = -1;
    child.pid = -1;
  }
  return waited;
}

void KdEndChild(KdChild& child) {
  KdSignalChild(child, SIGKILL);
  KdWaitChild(child, nullptr, 0);
  if (child.handle >= 0) close(child.handle);
  child = KdChild();
}

std::string KdProgramNotStarted(const std::string& path, int error) {
  const char* cause = error == ENOENT ? "找不到程序" : error == EACCES ? "程序不可执行" : "程序无法运行";
  return "无法启动“" + KdSystemPath(path) + "” (" + cause + ")。";
}
