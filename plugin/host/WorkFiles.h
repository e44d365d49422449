// Files a process writes for its own use in the install folder and its work
// folders are made new, each with a mark beside it that the process holds
// while the file is its own (KdMakeMarked, platform/win32 kdfiles.h): the
// writers' files "<target>.<pid>.tmp" (CFileBeside), the envelope's working
// file "PlotInfo.<pid>.dat", the report's work copies and the names it takes
// (CTakenName). What a process that no longer holds its marks (a killed one,
// in this PID namespace or another) left is removed at the next start; a
// file without such a mark never is, whatever its name.
#pragma once

#include <afx.h>

#include <functional>
#include <string>
#include <vector>

// stem + "." + this process's id + ext, e.g. "PlotInfo.<pid>.dat": a name to
// take (CTakenName), not one unique by itself (two PID namespaces share ids).
CString ProcessFileName(const char* stem, const char* ext);

// Removes from the folder the files whose marks no process holds (a killed
// process's writers' files, work files and names taken while still empty),
// with their marks. Answers how many files went.
int RemoveEndedProcessFiles(const CString& folder);

// Removes the writers' files beside one file (a drawing, the registry file)
// whose marks no process holds; answers how many.
int RemoveEndedBesideFile(const CString& path);

// A name taken for a file this process fills, e.g. a numbered report: the
// first free one of nameOf(first) .. nameOf(last), created empty and
// exclusively with its mark (KdMakeMarked), so that a name a file has
// (whoever made it, whenever) is never written over and two processes never
// take one. Until Keep, the name is the run's work: the owner's end removes
// it on every way out (a return, an exception), and the mark "<name>.made"
// beside it, held while the name is, lets the next start remove the empty
// name of a process killed meanwhile (RemoveEndedProcessFiles). A name whose
// mark's name is taken (a file or a link there) passes to the next number.
// The caller writes the content over the name.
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
  // As Take, for a work file the caller fills ("<stem>.<pid>.<ext>",
  // "<stem>.<pid>-<n>.<ext>"): the file made is left open (fd, the caller
  // closes it) and its mark records that it was made, so the next start
  // removes the work file of a killed process whatever it holds and whatever
  // replaced it since (a save over it).
  int TakeOpen(const std::function<CString(int)>& nameOf, int first, int last, int& fd);
  const CString& Path() const { return m_path; }
  // The name holds its whole content now: it stays, its mark goes.
  void Keep() noexcept;

 private:
  int TakeName(const std::function<CString(int)>& nameOf, int first, int last, int* fd);

  CString m_path;
  std::string m_name;  // the file system's path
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
