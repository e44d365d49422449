// Files a process writes for its own use in the install folder and its work
// folders carry its id, so two processes never share one: the writers' files
// "<target>.<pid>.tmp" (CFileBeside) and work files "<stem>.<pid><ext>" (the
// envelope's "PlotInfo.<pid>.dat", the report's work copies). What a process
// that no longer runs (a killed one) left is removed at the next start.
#pragma once

#include <afx.h>

#include <functional>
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

// Takes the first free name of nameOf(first) .. nameOf(last) by creating the
// file empty and exclusively: a name a file has (whoever made it, whenever)
// is never written over, and two processes never take the same one. Answers
// the number taken with path its name; 0 when every name is taken; -1 when a
// name cannot be created for another reason (its folder missing, no right to
// write), path the name tried. The caller writes the file's content over it
// (or deletes it) as its own.
int TakeFirstFreeName(const std::function<CString(int)>& nameOf, int first, int last, CString& path);
