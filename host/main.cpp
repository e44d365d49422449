// cadhost: the headless CAD host.
//
//   cadhost [--registry FILE] [--plugin kdtamber.so] [--open DRAWING.dxf]...
//           [--script FILE.scr] [--save OUT.dxf] [--vars-log FILE]
//
// Opens the drawings (a new one when none is given), loads the plug-in
// (kInitAppMsg, then kLoadDwgMsg for every open drawing), runs the script,
// saves the current drawing, and quits (kPreQuitMsg, kUnloadDwgMsg per
// drawing, kQuitMsg, kUnloadAppMsg). Exit status: 0 done, 1 bad usage,
// 2 the plug-in did not load, 3 a drawing did not open, 4 the script is
// missing, 5 the drawing was not saved, 6 the script ran but some of its
// lines were refused, 7 the script ran but a failure box (a message box with
// the error icon) was shown or the plug-in told a failure on the command line.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <windows.h>

#include "acedhost.h"
#include "acdocman.h"
#include "headless.h"
#include "kdfiles.h"
#include "kdhostfailures.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: cadhost [--registry FILE] [--plugin MODULE.so] [--open DRAWING.dxf]...\n"
               "               [--script FILE.scr] [--save OUT.dxf] [--vars-log FILE]\n");
}

int Fail(int code, const std::string& gbkMessage) {
  std::fflush(stdout);
  std::fprintf(stderr, "cadhost: %s\n", headless::GbkToUtf8(gbkMessage).c_str());
  return code;
}

const char* const kProductKey = "HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux";

// How a registry file names the install folder.
std::string HowToNameTheFolder() {
  return std::string("add a line \"Path\"=\"/path/to/install/\" under [") + kProductKey + "]";
}

// The install folder the registry names for the plug-in: one line on standard
// error when it names none, or a folder that is missing or lacks a shipped
// file. False, with nothing said, when the registry file does not exist (yet):
// TellMissingRegistry says what became of it once the plug-in has loaded.
bool CheckInstallFolder() {
  static const char* const kShipped[] = {"citypos.dat", "lockpara.dat", "kdwinm.dxf", "kdwinmm.dxf", "sptamber.dxf",
                                         "tamber_north_ang.dxf", "tln.dxf", "tuqian.dxf", "TriAngle.dxf"};
  std::string file = RegGetStorageFile();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  std::string folder;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[4096];
    DWORD size = sizeof value, type = 0;
    if (RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      folder.assign(value, strnlen(value, size));
    RegCloseKey(key);
  }
  // The value is the system's (GBK): the file system gets it through KdPath,
  // standard error in UTF-8.
  const std::string native = KdPath(folder.c_str());
  const std::string shown = headless::GbkToUtf8(folder);
  std::string problem;
  if (folder.empty()) {
    problem = "names no install folder: " + HowToNameTheFolder();
  } else if (!std::filesystem::is_directory(native)) {
    problem = "names the install folder " + shown + ", which does not exist";
  } else {
    std::string missing;
    for (const char* name : kShipped)
      if (!std::filesystem::exists(std::filesystem::path(native) / name)) missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty()) problem = "names the install folder " + shown + ", which lacks " + missing;
  }
  if (!problem.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "cadhost: registry %s %s\n", file.c_str(), problem.c_str());
  }
  return true;
}

// A registry file that did not exist before the plug-in loaded: created by
// the plug-in (its keys without values) or still missing; either way it
// names no install folder.
void TellMissingRegistry() {
  const std::string file = RegGetStorageFile();
  std::error_code ec;
  std::fflush(stdout);
  if (std::filesystem::exists(file, ec))
    std::fprintf(stderr,
                 "cadhost: registry %s did not exist: the plug-in created it with empty keys, so it names no install "
                 "folder: %s in it, or give cadhost --registry FILE\n",
                 file.c_str(), HowToNameTheFolder().c_str());
  else
    std::fprintf(stderr,
                 "cadhost: registry %s does not exist, so it names no install folder: make it and %s, or give "
                 "cadhost --registry FILE\n",
                 file.c_str(), HowToNameTheFolder().c_str());
}

// What cadhost says when memory stays short, prebuilt (UTF-8, whatever the
// strings' own code page) and written as it stands: saying it allocates
// nothing.
struct Step {
  const char* name;     // the box's words (GBK)
  const char* noMemory; // the line on standard error when not even the box could be shown
};
const Step kScript{"脚本", u8"cadhost: 内存不足，脚本已中止。\n"};
const Step kSave{"保存", u8"cadhost: 内存不足，保存已中止。\n"};
const Step kQuit{"退出", u8"cadhost: 内存不足，退出已中止。\n"};
const char kReportNoMemory[] = u8"cadhost: 内存不足，失败框未列出。\n";
const char kStartNoMemory[] = u8"cadhost: 内存不足，已中止。\n";

// The status a run ends with when memory runs out outside the guarded steps:
// that of the step under way (the script read, a drawing's open, the load).
int g_stepStatus = 4;

// Set once a line stood in for a box: the run ends as if a failure box was shown.
bool g_memoryShort = false;

void WriteAll(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(2, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// Once: the later steps would only say it again.
// Texts of boxes or lines, one a line of standard error, in UTF-8.
void PrintTextLines(const std::vector<std::string>& texts) {
  for (std::string text : texts) {
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "cadhost:   %s\n", headless::GbkToUtf8(text).c_str());
  }
}

void SayNoMemory(const char* line) {
  if (g_memoryShort) return;
  std::fflush(stdout);
  WriteAll(line, std::strlen(line));
  g_memoryShort = true;
}

// Runs a step of the host; an exception that leaves it (every call into the
// plug-in has its own guard, so this is the host's own failure) ends that
// step with a failure box naming it, or with the step's line when memory is
// too short for the box.
template <class F>
void LastGuard(const Step& step, F run) {
  try {
    try {
      run();
    } catch (const std::bad_alloc&) {
      ::MessageBox(NULL, (std::string("内存不足，") + step.name + "已中止。").c_str(), "cadhost", MB_OK | MB_ICONSTOP);
    } catch (const std::exception& e) {
      ::MessageBox(NULL, (std::string(step.name) + "出错，已中止：" + e.what()).c_str(), "cadhost", MB_OK | MB_ICONSTOP);
    } catch (...) {
      ::MessageBox(NULL, (std::string(step.name) + "出错，已中止。").c_str(), "cadhost", MB_OK | MB_ICONSTOP);
    }
  } catch (const std::bad_alloc&) {
    SayNoMemory(step.noMemory);
  }
}

// A save that did not finish, said without allocating when memory is short.
int SaveFailed(const std::string& path, bool hadDocument, const std::string& error) {
  try {
    return Fail(5, !hadDocument ? "没有打开的图形" : error.empty() ? "无法保存图形" : error);
  } catch (const std::bad_alloc&) {
    static const char kHead[] = u8"cadhost: 无法保存图形 \"";
    static const char kTail[] = u8"\": 内存不足\n";
    std::fflush(stdout);
    iovec parts[] = {{const_cast<char*>(kHead), sizeof kHead - 1},
                     {const_cast<char*>(path.data()), path.size()},
                     {const_cast<char*>(kTail), sizeof kTail - 1}};
    while (::writev(2, parts, 3) < 0 && errno == EINTR) {
    }
    return 5;
  }
}

}  // namespace

// Sanitizer builds: LeakSanitizer's stop-the-world tracer crashes now and then
// at this program's exit ("Tracer caught signal 11") on some machines, failing
// a run that did nothing wrong, so the host's own runs skip the leak check; the
// test programs load the plug-in in process and keep it.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

int Main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 1;
  }
  std::string registry, plugin, script, save, varsLog;
  std::vector<std::string> drawings;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    bool known = a == "--registry" || a == "--plugin" || a == "--script" || a == "--save" || a == "--open" ||
                 a == "--vars-log";
    if (a == "--registry" && value(registry)) continue;
    if (a == "--plugin" && value(plugin)) continue;
    if (a == "--script" && value(script)) continue;
    if (a == "--save" && value(save)) continue;
    if (a == "--vars-log" && value(varsLog)) continue;
    if (a == "--open" && value(v)) {
      drawings.push_back(v);
      continue;
    }
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    if (known)
      std::fprintf(stderr, "cadhost: option %s needs a value\n", a.c_str());
    else if (a.rfind("-", 0) == 0)
      std::fprintf(stderr, "cadhost: unknown option %s\n", a.c_str());
    else
      std::fprintf(stderr, "cadhost: unexpected argument %s\n", a.c_str());
    Usage();
    return 1;
  }
  if (!registry.empty()) RegSetStorageFile(registry);

  // Read the script first: a missing script changes nothing.
  std::string error;
  if (!script.empty() && !kdhost::FeedScriptFile(script, error)) return Fail(4, error);

  if (!varsLog.empty() && !kdhost::WatchPersonsVariables(varsLog))
    return Fail(1, "cannot write " + varsLog);

  g_stepStatus = 3;
  for (const auto& d : drawings) {
    if (!kdhost::OpenDocument(d, error)) {
      kdhost::Quit();
      return Fail(3, error);
    }
  }
  if (drawings.empty()) kdhost::NewDocument();

  g_stepStatus = 2;
  const bool registryExisted = plugin.empty() || CheckInstallFolder();
  if (!plugin.empty() && !kdhost::LoadModule(plugin, error)) {
    kdhost::Quit();
    return Fail(2, error);
  }
  if (!registryExisted) TellMissingRegistry();
  g_stepStatus = 7;

  // The host's last guard: what leaves the loop ends the script with a box,
  // and the drawing is still saved.
  LastGuard(kScript, [] { kdhost::Run(); });

  int status = 0;
  if (!save.empty()) {
    AcApDocument* doc = acDocManager->curDocument();
    bool saved = false;
    error.clear();
    LastGuard(kSave, [&] { saved = doc && kdhost::SaveDocument(doc, save, error); });
    if (!saved) status = SaveFailed(save, doc != nullptr, error);
  }
  LastGuard(kQuit, [] { kdhost::Quit(); });
  std::fflush(stdout);
  if (int refused = kdhost::RefusedLines()) {
    std::fprintf(stderr, "cadhost: %d script line%s refused\n", refused, refused == 1 ? " was" : "s were");
    if (status == 0) status = 6;
  }
  try {
    std::vector<std::string> failures = headless::FailureBoxes();
    if (!failures.empty()) {
      std::fprintf(stderr, "cadhost: %zu failure box%s shown:\n", failures.size(), failures.size() == 1 ? " was" : "es were");
      PrintTextLines(failures);
      if (status == 0) status = 7;
    }
  } catch (const std::bad_alloc&) {
    SayNoMemory(kReportNoMemory);
  }
  // Failures the plug-in told on the command line count as boxes do.
  try {
    const std::vector<std::string> told = kdhost::FailuresTold();
    if (!told.empty()) {
      std::fprintf(stderr, "cadhost: %zu failure%s told on the command line:\n", told.size(),
                   told.size() == 1 ? " was" : "s were");
      PrintTextLines(told);
      if (status == 0) status = 7;
    }
  } catch (const std::bad_alloc&) {
    SayNoMemory(kReportNoMemory);
    if (status == 0) status = 7;
  }
  // Boxes memory was too short to build, each told by a line instead.
  if (const long unshown = headless::UnshownFailureBoxes()) {
    std::fprintf(stderr, u8"cadhost: %ld failure box%s could not be shown (内存不足)\n", unshown,
                 unshown == 1 ? "" : "es");
    if (status == 0) status = 7;
  }
  if (g_memoryShort && status == 0) status = 7;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: a file size limit fails the write, told naming its
  // file, and never ends the host nor the processes it starts; the processes
  // it starts are its own to wait for, whatever its parent ignores.
  KdSetProgramSignals();
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    SayNoMemory(kStartNoMemory);
    return g_stepStatus;
  }
}
