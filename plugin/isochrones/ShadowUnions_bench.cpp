// The shadow runs on tiled sites (not run by ctest): samples/site.dxf copied
// N x N times, 100 m apart in x and 90 m in y, each size written as a DXF by
// this program; then, in cadhost end to end as a planner runs them, every
// isochrone command of samples/isochrones.scr and yyfx and kdMSR of
// samples/shadows.scr, each alone after the sample's panel lines. Prints the
// seconds of each run less the time to open the site and set the panel
// (itself printed as "load"), and for each size the ratio to the size before
// (4 x the buildings from 10 x 10 to 20 x 20).
//
//   plugin_shadows_bench [--limit S] [--only CMD,CMD] [--repeat R] [--keep] [--build DIR]
//                        [N ...]                           (default 10 20)
//
// A run longer than the limit (default 900 s) is stopped and shown as ">S".
// --repeat R takes the least time of R runs (default 1). --keep leaves the
// tiled drawings in the program's folder under /tmp.
// Uses the build's cadhost, plug-in and install folder (scripts/build
// kdtamber cadhost kd_install first).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../analyses/TiledSite_bench.h"

namespace {

const std::string kSource = KD_SOURCE_DIR_VALUE;

using kdbench::Lines;

struct Sample {
  std::vector<std::string> panel;                      // the lines before the first command
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;  // command, its lines
};

// The sample split at the given commands: what comes before the first, and
// each command with the lines up to the next.
Sample Split(const std::string& file, const std::vector<std::string>& commands) {
  Sample s;
  for (const std::string& line : Lines(file)) {
    bool command = false;
    for (const std::string& c : commands) command = command || line == c;
    if (command)
      s.runs.push_back({line, {line}});
    else if (s.runs.empty())
      s.panel.push_back(line);
    else
      s.runs.back().second.push_back(line);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const kdbench::Options o = kdbench::ReadOptions(argc, argv, KD_BUILD_DIR_VALUE);
  const std::vector<std::string>& only = o.only;

  const Sample iso = Split(kSource + "/samples/isochrones.scr",
                           {"dsx", "LOCMAPLINE", "NEWTIMELINE", "PARTMAPLINE", "CMDMAPLINE", "DIVMAPLINE"});
  const Sample shadows = Split(kSource + "/samples/shadows.scr", {"yyfx", "kdMSR"});
  struct Run {
    std::string name;
    const std::vector<std::string>* panel;
    const std::vector<std::string>* lines;
  };
  std::vector<Run> runs;
  for (const auto& r : iso.runs) runs.push_back({r.first, &iso.panel, &r.second});
  for (const auto& r : shadows.runs) runs.push_back({r.first, &shadows.panel, &r.second});
  if (!only.empty()) {
    std::vector<Run> kept;
    for (const Run& r : runs)
      for (const std::string& o : only)
        if (r.name == o) kept.push_back(r);
    runs = kept;
  }

  const std::string dir = "/tmp/kdtamber_shadows_bench_" + std::to_string(getpid());
  kdbench::MakeRunFolder(o.build, dir);

  kdbench::Table table(o.limit);
  for (int n : o.sizes) {
    const std::string drawing = dir + "/site-" + std::to_string(n) + ".dxf";
    const int entities = kdbench::WriteTiledSite(kSource + "/samples/site.dxf", n, drawing);
    const std::string site = std::to_string(n) + "x" + std::to_string(n);
    const double load = kdbench::LeastTime(o, dir, drawing, shadows.panel);
    std::printf("%-8s %9d %-12s %10.2f\n", site.c_str(), entities, "load", load);
    std::fflush(stdout);
    for (const Run& r : runs) {
      std::vector<std::string> script = *r.panel;
      script.insert(script.end(), r.lines->begin(), r.lines->end());
      const double total = kdbench::LeastTime(o, dir, drawing, script);
      table.Row(site, entities, r.name, total < 0 ? -1 : std::max(0.0, total - load));
    }
    table.EndSize(n);
  }
  kdbench::EndRuns(o.keep, dir);
  return 0;
}
