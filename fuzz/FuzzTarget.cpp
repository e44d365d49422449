/*
 * Keeps the table of fuzz targets and gives them their input files and extended data. Registrars
 * fill the table while static objects are constructed, and a runner then looks targets up by name.
 * File targets write their bytes below one folder per process, whose first use also switches the
 * registry to a file naming it. Drawing targets can instead turn their bytes into a resbuf chain
 * and set that on an entity.
 */
#include "FuzzTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <windows.h>

#include "acutads.h"
#include "dbmain.h"

namespace kdfuzz {
namespace {

// A function-local static is built on first call, so registrars in other source files can use it
// whatever the order of static initialization.
std::map<std::string, Target>& Registry() {
  static std::map<std::string, Target> r;
  return r;
}

std::set<std::string>& Drawing() {
  static std::set<std::string> d;
  return d;
}

}  // namespace

Registrar::Registrar(const char* name, Target target, bool drawing) {
  Registry()[name] = target;
  if (drawing) Drawing().insert(name);
}

bool IsDrawingTarget(const std::string& name) { return Drawing().count(name) != 0; }

// Answers null for an unregistered name, so check before calling.
Target Find(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const auto& e : Registry()) out.push_back(e.first);
  return out;
}

const std::string& InstallFolder() {
  static const std::string folder = [] {
    // TMPDIR counts only at the first call; later changes do not move the folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kd_fuzz_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    std::string dir = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string("/tmp");
    std::string install = dir + "/install/";
    mkdir(install.c_str(), 0700);
    std::string registry = dir + "/registry.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // registry is pointed at it.
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"" << install << "\"\n";
    RegSetStorageFile(registry);
    return install;
  }();
  return folder;
}

std::string WriteInstallFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = InstallFolder() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

// The caller owns the returned chain and releases it with acutRelRb.
resbuf* XdataChain(const char* app, const char* otherApp, const uint8_t* data, size_t size) {
  resbuf* head = acutBuildList(1001, app, RTNONE);
  resbuf* tail = head;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const char kind = line[0];
    // Skips the letter and one separator: "r 2.5" gives "2.5". A bare "r" gives an empty value,
    // read as 0.
    const std::string value = line.size() > 2 ? line.substr(2) : std::string();
    resbuf* rb = nullptr;
    switch (kind) {
      case 'k':
      case 'i':
        rb = acutNewRb(1070);
        // The cast keeps 16 bits: 70000 becomes 4464.
        rb->resval.rint = (short)atoi(value.c_str());
        break;
      case 'l':
        rb = acutNewRb(1071);
        rb->resval.rlong = atoi(value.c_str());
        break;
      case 's':
        rb = acutNewRb(1000);
        rb->resval.rstring = acutNewString(value.c_str());
        break;
      case 'a':
        rb = acutNewRb(1001);
        rb->resval.rstring = acutNewString(otherApp);
        break;
      case 'r':
        rb = acutNewRb(1040);
        rb->resval.rreal = atof(value.c_str());
        break;
      case 'p': {
        rb = acutNewRb(1010);
        std::istringstream xyz(value);
        for (int i = 0; i < 3; ++i) {
          // Missing coordinates stay 0: "p 1 2" gives (1, 2, 0).
          double v = 0;
          xyz >> v;
          rb->resval.rpoint[i] = v;
        }
        break;
      }
      default:
        // Continues the line loop, so a null rb is never linked.
        continue;
    }
    tail->rbnext = rb;
    tail = rb;
  }
  return head;
}

bool SetXdataChain(AcDbObjectId id, const char* app, const char* otherApp, const resbuf* chain) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || obj == nullptr) return false;
  // A 1001 item with nothing after it removes that application's data. Without this, old otherApp
  // data would survive a chain that does not name it.
  resbuf* clear = acutBuildList(1001, app, 1001, otherApp, RTNONE);
  bool set = obj->setXData(clear) == Acad::eOk;
  acutRelRb(clear);
  if (chain != nullptr) set = obj->setXData(chain) == Acad::eOk;
  obj->close();
  return set;
}

}  // namespace kdfuzz
