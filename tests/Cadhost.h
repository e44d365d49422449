// Runs cadhost with the built plug-in on a private copy of the shipped install folder
// and a private registry naming it, in the folder holding both, and answers
// what it printed.
#pragma once

#include <string>
#include <vector>
#include "DxfCheck.h"

struct CadhostRun {
  std::string output;   // standard output and error, UTF-8
  int exitCode = -1;
  std::string install;  // the private install folder (ends with '/')
};

// script: the script's lines. open: drawings to open. save: where to save ("" none).
// keepInstall: run again on the install folder a previous run of the same test left.
CadhostRun RunCadhost(const std::vector<std::string>& script,
                      const std::vector<std::string>& open = {},
                      const std::string& save = "", bool keepInstall = false);

// RunCadhost with the host's memory bounded: an address-space limit of the
// given bytes (under a sanitizer, which reserves far more address space than
// it uses, a resident-size limit of the same size instead). A host that
// passes it ends on a failed allocation or is stopped, never eats the machine.
CadhostRun RunCadhostLimited(const std::vector<std::string>& script,
                             const std::vector<std::string>& open, unsigned long long bytes);

// RunCadhost with cadhost started through a launcher put before it (such as
// "prlimit --nproc=1 --"), in the same shell.
CadhostRun RunCadhostThrough(const std::string& launcher, const std::vector<std::string>& script,
                             const std::vector<std::string>& open = {}, const std::string& save = "",
                             bool keepInstall = false);

// RunCadhost with these arguments added to cadhost's (such as "--vars-log FILE").
CadhostRun RunCadhostWith(const std::vector<std::string>& extraArgs, const std::vector<std::string>& script,
                          const std::vector<std::string>& open = {}, const std::string& save = "",
                          bool keepInstall = false);

// cadhost with these arguments, run in the folder dir (no install folder or
// registry of its own: the arguments name them).
CadhostRun RunCadhostIn(const std::string& dir, const std::vector<std::string>& args);

// A file of the source tree (samples, install) by its relative path.
// The built host and plug-in that the tests run.
std::string CadhostPath();
std::string PluginPath();

std::string SourceFile(const std::string& name);
// The lines of a script file, without their line ends.
std::vector<std::string> ReadLines(const std::string& path);

// The install folder as shipped (the source tree's, never the build's copy,
// which a run by hand may have left settings in).
inline std::string ShippedInstallFolder() { return SourceFile("install"); }

// A script of the source tree whose file-dialog answers ("@file ...") all
// name the given path instead.
std::vector<std::string> SampleScriptAnsweringFiles(const std::string& name, const std::string& path);

// A sample script run on the site moved by (dx, dy) first (MOVE ALL), every
// typed point "x,y" of it moved with the site.
std::vector<std::string> ScriptOnMovedSite(const std::string& sample, double dx, double dy);

// The item count of list box `control` in every dump of a window in output.
std::vector<int> ListBoxItemCounts(const std::string& output, int control);

// The DXF checker's verdict on a file: "" when clean, else its report.
inline std::string DxfCheck(const std::string& path) { return KdDxfCheck(path); }
