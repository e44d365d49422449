// The other analyses on tiled sites (not run by ctest): samples/site.dxf
// copied N x N times (kdbench::WriteTiledSite), then, in cadhost end to end,
// each whole sample: along-line (mlfx), area (mpfx), obstruction (Zdfx), the
// 3D simulation (kdEmluator) and the envelope (calvolume). The samples' picks
// are at the original site's coordinates, in the 0,0 tile. Prints the seconds
// of each run less the time to open the site and set the panel ("load"), and
// for each size the ratio to the size before (4 x the buildings from 10 x 10
// to 20 x 20).
//
//   plugin_analyses_bench [--limit S] [--only NAME,NAME] [--repeat R] [--keep] [--build DIR]
//                         [N ...]                          (default 10 20)
//
// NAME is a sample's file name less .scr (along-line, area, obstruction,
// simulation, envelope). --repeat R runs each R times and takes the least
// time of the load and of the sample (default 1). A run longer than the limit (default 900 s) is
// stopped and shown as ">S". --keep leaves the drawings, run.scr and the
// install copy in the program's folder under /tmp (to rerun cadhost under
// perf). Uses the build's cadhost, plug-in and install folder (scripts/build
// kdtamber cadhost kd_install first).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TiledSite_bench.h"

namespace {

const std::string kSource = KD_SOURCE_DIR_VALUE;

struct Sample {
  std::string name;
  std::string command;             // the first line after the panel
  std::vector<std::string> panel;  // the lines before it
  std::vector<std::string> all;
};

Sample Read(const std::string& name, const std::string& command) {
  Sample s{name, command, {}, kdbench::Lines(kSource + "/samples/" + name + ".scr")};
  for (const std::string& line : s.all) {
    if (line == command) break;
    s.panel.push_back(line);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string build = KD_BUILD_DIR_VALUE;
  int limit = 900, repeat = 1;
  bool keep = false;
  std::vector<int> sizes;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      keep = true;
    } else if (a == "--build" && i + 1 < argc) {
      build = argv[++i];
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--limit" && i + 1 < argc) {
      limit = std::atoi(argv[++i]);
    } else if (a == "--only" && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string c; std::getline(list, c, ',');) only.push_back(c);
    } else {
      sizes.push_back(std::atoi(a.c_str()));
    }
  }
  if (sizes.empty()) sizes = {10, 20};

  std::vector<Sample> samples = {Read("along-line", "mlfx"), Read("area", "mpfx"),
                                 Read("obstruction", "Zdfx"), Read("simulation", "kdEmluator"),
                                 Read("envelope", "LINE")};
  if (!only.empty())
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [&](const Sample& s) {
                                   return std::find(only.begin(), only.end(), s.name) == only.end();
                                 }),
                  samples.end());

  const std::string dir = "/tmp/kdtamber_analyses_bench_" + std::to_string(getpid());
  kdbench::MakeRunFolder(build, dir);

  kdbench::Table table(limit);
  for (int n : sizes) {
    const std::string drawing = dir + "/site-" + std::to_string(n) + ".dxf";
    const int entities = kdbench::WriteTiledSite(kSource + "/samples/site.dxf", n, drawing);
    const std::string site = std::to_string(n) + "x" + std::to_string(n);
    for (const Sample& sample : samples) {
      double load = -1, total = -1;
      for (int r = 0; r < repeat; ++r) {
        const double l = kdbench::Time(build, dir, drawing, sample.panel, limit);
        const double t = kdbench::Time(build, dir, drawing, sample.all, limit);
        if (l >= 0 && (load < 0 || l < load)) load = l;
        if (t < 0) break;  // past the limit: once is enough
        if (total < 0 || t < total) total = t;
      }
      char note[32];
      std::snprintf(note, sizeof note, "   (load %.2f)", load);
      table.Row(site, entities, sample.name, total < 0 ? -1 : std::max(0.0, total - load), note);
    }
    table.EndSize(n);
  }
  kdbench::EndRuns(keep, dir);
  return 0;
}
