// Files a process writes for its own use in the install folder and its work
// folders carry its id, so two processes never share one: the writers' files
// "<target>.<pid>.tmp" (CFileBeside) and work files "<stem>.<pid><ext>" (the
// envelope's "PlotInfo.<pid>.dat", the report's work copies), and so do the
// marks of the names it takes (CTakenName). What a process that no longer
// runs (a killed one) left is removed at the next start.
#pragma once

#include <afx.h>

#include <functional>
#include <string>
#include <vector>

// stem + "." + this process's id + ext, e.g. "PlotInfo.<pid>.dat".
CString ProcessFileName(const char* stem, const char* ext);

// The process id of a name "<stem>.<pid><ext>" for one of the stems, else 0.
long ProcessFilePid(const char* name, const std::vector<CString>& stems, const char* ext);

// Removes from the folder what processes that no longer run left there: the
// writers' files "<x>.<pid>.tmp", the work files "<stem>.<pid><ext>" of the
// stems, and the marks of names taken "<name>.<pid>-<take>.taken" (or, as
// they were once named, "<name>.<pid>.taken") with their names
// while still empty, or whatever they hold when the mark records a work file
// its process made (CTakenName::TakeOpen) and the name carries that process's
// id (unless a running process's mark names it too); this
// process's too, as it has made none when it starts. Answers how many files
// went.
int RemoveEndedProcessFiles(const CString& folder, const std::vector<CString>& stems = {}, const char* ext = "");

// Removes the writers' files beside one file (a drawing, the registry file) of
// processes that no longer run; answers how many.
int RemoveEndedBesideFile(const CString& path);

// A name taken for a file this process fills, e.g. a numbered report: the
// first free one of nameOf(first) .. nameOf(last), created empty and
// exclusively, so that a name a file has (whoever made it, whenever) is never
// written over and two processes never take one. Until Keep, the name is the
// run's work: the owner's end removes it on every way out (a return, an
// exception), and a mark "<name>.<pid>-<take>.taken" beside it tells whose it
// is, so that the empty name of a process killed meanwhile goes at the next
// start (RemoveEndedProcessFiles). Each take has a mark of its own, made new
// (never through a file or link of its name: another name is tried). The
// caller writes the content over the name.
class CTakenName {
 public:
  CTakenName() = default;
  ~CTakenName();
  CTakenName(const CTakenName&) = delete;
  CTakenName& operator=(const CTakenName&) = delete;

  // The number taken, Path() its name; 0 when every name is taken; -1 when a
  // name cannot be created for another reason (its folder missing, no right
  // to write), Path() the name tried. One name an owner.
  int Take(const std::function<CString(int)>& nameOf, int first, int last);
  // As Take, for a work file the caller fills, whose names carry this
  // process's id ("<stem>.<pid>.<ext>", "<stem>.<pid>-<n>.<ext>"): the file
  // made is left open (fd, the caller closes it) and its mark records that it
  // was made, so the next start removes the work file of a killed process
  // whatever it holds and whatever replaced it since (a save over it), and
  // never a file its mark was not written for.
  int TakeOpen(const std::function<CString(int)>& nameOf, int first, int last, int& fd);
  const CString& Path() const { return m_path; }
  // The name holds its whole content now: it stays, its mark goes.
  void Keep() noexcept;

 private:
  int TakeName(const std::function<CString(int)>& nameOf, int first, int last, int* fd);

  CString m_path;
  std::string m_name, m_mark;  // the file system's paths
  bool m_held = false;
};

// Files a run makes for its own use (work copies), removed when the owner
// goes, on every way out. Add a file before it is made.
class CMadeFiles {
 public:
  CMadeFiles() = default;
  ~CMadeFiles();
  CMadeFiles(const CMadeFiles&) = delete;
  CMadeFiles& operator=(const CMadeFiles&) = delete;
  void Add(const CString& path);

 private:
  std::vector<std::string> m_names;
};
