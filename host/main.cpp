// cadhost: the headless CAD host.
//
//   cadhost [--registry FILE] [--plugin kdtamber.so] [--open DRAWING.dxf]...
//           [--script FILE.scr] [--save OUT.dxf]
//
// Opens the drawings (a new one when none is given), loads the plug-in
// (kInitAppMsg, then kLoadDwgMsg for every open drawing), runs the script,
// saves the current drawing, and quits (kPreQuitMsg, kUnloadDwgMsg per
// drawing, kQuitMsg, kUnloadAppMsg). Exit status: 0 done, 1 bad usage,
// 2 the plug-in did not load, 3 a drawing did not open, 4 the script is
// missing, 5 the drawing was not saved.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "acedhost.h"
#include "acdocman.h"
#include "headless.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: cadhost [--registry FILE] [--plugin MODULE.so] [--open DRAWING.dxf]...\n"
               "               [--script FILE.scr] [--save OUT.dxf]\n");
}

int Fail(int code, const std::string& gbkMessage) {
  std::fflush(stdout);
  std::fprintf(stderr, "cadhost: %s\n", headless::GbkToUtf8(gbkMessage).c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string registry, plugin, script, save;
  std::vector<std::string> drawings;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--registry" && value(registry)) continue;
    if (a == "--plugin" && value(plugin)) continue;
    if (a == "--script" && value(script)) continue;
    if (a == "--save" && value(save)) continue;
    if (a == "--open" && value(v)) {
      drawings.push_back(v);
      continue;
    }
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    Usage();
    return 1;
  }
  if (!registry.empty()) RegSetStorageFile(registry);

  // Read the script first: a missing script changes nothing.
  std::string error;
  if (!script.empty() && !kdhost::FeedScriptFile(script, error)) return Fail(4, error);

  for (const auto& d : drawings) {
    if (!kdhost::OpenDocument(d, error)) {
      kdhost::Quit();
      return Fail(3, error);
    }
  }
  if (drawings.empty()) kdhost::NewDocument();

  if (!plugin.empty() && !kdhost::LoadModule(plugin, error)) {
    kdhost::Quit();
    return Fail(2, error);
  }

  kdhost::Run();

  int status = 0;
  if (!save.empty()) {
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc || !kdhost::SaveDocument(doc, save, error)) status = Fail(5, doc ? error : "没有打开的图形");
  }
  kdhost::Quit();
  std::fflush(stdout);
  return status;
}
