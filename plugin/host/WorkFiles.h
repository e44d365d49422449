// Files a process writes for its own use in the install folder and its work
// folders carry its id, so two processes never share one: the writers' files
// "<target>.<pid>.tmp" (CFileBeside) and work files "<stem>.<pid><ext>" (the
// envelope's "PlotInfo.<pid>.dat", the report's work copies). What a process
// that no longer runs (a killed one) left is removed at the next start.
#pragma once

#include <afx.h>

#include <vector>

// stem + "." + this process's id + ext, e.g. "PlotInfo.<pid>.dat".
CString ProcessFileName(const char* stem, const char* ext);

// The process id of a name "<stem>.<pid><ext>" for one of the stems, else 0.
long ProcessFilePid(const char* name, const std::vector<CString>& stems, const char* ext);

// Removes from the folder what processes that no longer run left there: the
// writers' files "<x>.<pid>.tmp" and the work files "<stem>.<pid><ext>" of the
// stems; this process's too, as it has made none when it starts. Answers how
// many files went.
int RemoveEndedProcessFiles(const CString& folder, const std::vector<CString>& stems = {}, const char* ext = "");

// Removes the writers' files beside one file (a drawing, the registry file) of
// processes that no longer run; answers how many.
int RemoveEndedBesideFile(const CString& path);

// A name held for this process as long as it runs (a report shown to its
// planner), without a file: the system lets it go when the process ends,
// however it ends. The same file named through another path form (relative,
// links) is the same name. 1 when the name is this process's (held before,
// or free and taken now, atomically), 0 when another running process holds
// it, -1 when it cannot be held (its folder missing).
int HoldNameWhileRunning(const CString& path);
// Lets every name this process holds go.
void ReleaseHeldNames();
