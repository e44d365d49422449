// cadpicker: the start-up configuration program on the headless session.
//
//   cadpicker [--registry FILE] [--script FILE]
//
// The script's lines are what the user does in the dialog (the window
// layer's verbs: @dlg, @answer, ...); when they run out, the open dialog is
// cancelled. Exit status: 0 (also after a registry failure, as the program
// does), 1 bad usage, 4 the script is missing.
#include "kdfiles.h"
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>

#include "HostSelectDlg.h"
#include "headless.h"

namespace {

CHostSelectApp theApp;
std::deque<std::string> g_script;  // GBK lines

BOOL NextScriptLine() {
  while (!g_script.empty()) {
    std::string line = g_script.front();
    g_script.pop_front();
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == ';') continue;
    line = line.substr(a);
    if (line[0] != '@') {
      headless::OutLine("cadpicker: not a dialog action: " + line);
      continue;
    }
    std::string error;
    if (!headless::RunVerb(line.substr(1), error)) headless::OutLine(line + ": " + error);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  std::string registry, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--registry" || a == "--script") && i + 1 < argc) {
      (a == "--registry" ? registry : script) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "usage: cadpicker [--registry FILE] [--script FILE]\n");
    return a == "--help" || a == "-h" ? 0 : 1;
  }
  if (!registry.empty()) RegSetStorageFile(registry);
  if (!script.empty()) {
    KdInStream in(script);  // input: written by other programs
    if (!in) {
      std::fprintf(stderr, "cadpicker: cannot open the script \"%s\"\n", script.c_str());
      return 4;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = line.substr(3);
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      g_script.push_back(headless::Utf8ToGbk(line));
    }
  }
  AfxRegisterScriptVerbs();
  AfxSetModalLoopHook(NextScriptLine);
  theApp.InitInstance();
  AfxResetWindows();
  std::fflush(stdout);
  return 0;
}
