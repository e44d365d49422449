// Helpers of the benchmarks that run samples on tiled sites in cadhost (not
// part of the plug-in): samples/site.dxf copied n x n times, a sample's lines,
// and the seconds one cadhost run takes.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "gemat3d.h"

namespace kdbench {

// The site drawing source copied n x n times, 100 m apart in x and 90 m in y,
// into path (the original stays in the 0,0 tile); answers the entities drawn.
inline int WriteTiledSite(const std::string& source, int n, const std::string& path) {
  kdhost::HostFixture host(source);
  AcDbDatabase* db = host.Database();
  AcDbBlockTable* table = nullptr;
  db->getBlockTable(table, AcDb::kForRead);
  AcDbBlockTableRecord* space = nullptr;
  table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
  table->close();
  std::vector<AcDbObjectId> ids;
  AcDbBlockTableRecordIterator* it = nullptr;
  space->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    ids.push_back(id);
  }
  delete it;
  int drawn = 0;
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* original = nullptr;
    if (acdbOpenObject(original, id, AcDb::kForRead) != Acad::eOk) continue;
    ++drawn;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i == 0 && j == 0) continue;
        AcDbEntity* copy = static_cast<AcDbEntity*>(original->clone());
        if (copy == nullptr) continue;
        copy->transformBy(AcGeMatrix3d::translation(AcGeVector3d(100.0 * i, 90.0 * j, 0)));
        AcDbObjectId copyId;
        if (space->appendAcDbEntity(copyId, copy) == Acad::eOk) {
          copy->close();
          ++drawn;
        } else {
          delete copy;
        }
      }
    original->close();
  }
  space->close();
  db->saveAs(path.c_str());
  return drawn;
}

inline std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Seconds cadhost (of the build folder) takes on the drawing with the script,
// run in dir with dir/registry.txt; negative past the limit.
inline double Time(const std::string& build, const std::string& dir, const std::string& drawing,
                   const std::vector<std::string>& script, int limit) {
  {
    std::ofstream out(dir + "/run.scr");
    for (const std::string& line : script) out << line << "\n";
  }
  const std::string command = "cd " + dir + " && timeout " + std::to_string(limit) + " " + build +
                              "/host/cadhost --registry " + dir + "/registry.txt --plugin " + build +
                              "/plugin/kdtamber.so --open " + drawing + " --script " + dir +
                              "/run.scr > " + dir + "/output.txt 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 124) return -1;
  if (rc != 0) std::printf("(cadhost ended with status %d: %s/output.txt)\n", rc, dir.c_str());
  return s;
}

// A scratch folder dir with a copy of the build's install folder, a registry
// naming it and sim-out/steps for the simulation's pictures.
inline void MakeRunFolder(const std::string& build, const std::string& dir) {
  std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/sim-out/steps && cp -r " + build + "/install " +
               dir + "/install")
                  .c_str());
  std::ofstream(dir + "/registry.txt") << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\""
                                       << dir << "/install/\"\n";
}

// The command line of a tiled-site benchmark:
//   [--limit S] [--only NAME,NAME] [--repeat R] [--keep] [--build DIR] [N ...]
struct Options {
  int limit = 900;        // seconds, past which a run is stopped
  int repeat = 1;         // runs of each, the least time taken
  bool keep = false;      // leave the run folder
  std::string build;      // the build whose programs run
  std::vector<int> sizes; // N of the N x N sites (default 10 20)
  std::vector<std::string> only;
};

inline Options ReadOptions(int argc, char** argv, const std::string& build) {
  Options o;
  o.build = build;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      o.keep = true;
    } else if (a == "--build" && i + 1 < argc) {
      o.build = argv[++i];
    } else if (a == "--repeat" && i + 1 < argc) {
      o.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--limit" && i + 1 < argc) {
      o.limit = std::atoi(argv[++i]);
    } else if (a == "--only" && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string c; std::getline(list, c, ',');) o.only.push_back(c);
    } else {
      o.sizes.push_back(std::atoi(a.c_str()));
    }
  }
  if (o.sizes.empty()) o.sizes = {10, 20};
  return o;
}

// The least of repeat timed runs (a run past the limit ends the repeats).
inline double LeastTime(const Options& o, const std::string& dir, const std::string& drawing,
                        const std::vector<std::string>& script) {
  double least = -1;
  for (int r = 0; r < o.repeat; ++r) {
    const double t = Time(o.build, dir, drawing, script, o.limit);
    if (t < 0) return -1;
    if (least < 0 || t < least) least = t;
  }
  return least;
}

// The printed table: a row per run (seconds, or ">limit" when stopped) with
// its ratio to the same run on the size before.
class Table {
 public:
  explicit Table(int limit) : m_limit(limit) {
    std::printf("%-8s %9s %-12s %10s %8s\n", "site", "entities", "run", "seconds", "ratio");
  }
  void Row(const std::string& site, int entities, const std::string& name, double s, const std::string& note = "") {
    char ratio[32] = "";
    auto before = m_previous.find(name);
    if (s > 0 && before != m_previous.end() && before->second > 0)
      std::snprintf(ratio, sizeof ratio, "%.2f", s / before->second);
    if (s < 0)
      std::printf("%-8s %9d %-12s %10s %8s\n", site.c_str(), entities, name.c_str(),
                  (">" + std::to_string(m_limit)).c_str(), "");
    else
      std::printf("%-8s %9d %-12s %10.2f %8s%s\n", site.c_str(), entities, name.c_str(), s, ratio, note.c_str());
    std::fflush(stdout);
    m_previous[name] = s;
  }
  // After the rows of the n x n site.
  void EndSize(int n) {
    if (m_previousSize > 0)
      std::printf("(ratio: %d x %d against %d x %d, %.1f x the buildings)\n", n, n, m_previousSize, m_previousSize,
                  double(n * n) / (m_previousSize * m_previousSize));
    m_previousSize = n;
  }

 private:
  int m_limit;
  std::map<std::string, double> m_previous;
  int m_previousSize = 0;
};

// The run folder removed, or named when kept.
inline void EndRuns(bool keep, const std::string& dir) {
  if (keep)
    std::printf("(drawings and the last run's script and output kept in %s)\n", dir.c_str());
  else
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace kdbench
