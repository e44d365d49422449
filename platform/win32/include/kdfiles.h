// Files that processes leave: the writers' files beside their targets
// ("<target>.<process id>.tmp", KdBesidePath in windows.h) and work files
// named after their process. Those of a process that no longer runs, a killed
// one, are left-overs that may be removed.
#pragma once

#include <string>

// True while a process of that id runs (one this process may not signal
// counts as running).
bool KdProcessRuns(long pid);

// The process id that a writer's file "<x>.<pid>.tmp" carries (a writer's
// file of such a file too, and the zip library's "<x>.<pid>.tmp.XXXXXX"), 0
// for any other name. With target (a name, no folder), only for the files
// beside that target.
long KdBesidePid(const std::string& name, const std::string& target = std::string());

// Removes the writers' files "<path>.<pid>.tmp" beside path (a path as KdPath
// gives it) of processes that no longer run; answers how many.
int KdRemoveEndedBeside(const std::string& path);
